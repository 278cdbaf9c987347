/*
 * Reads the export history of one definition from XV_LOG_EKSPORTU and shows it in a window with
 * one line per export. exportLog runs the query and turns the result into ExportLogRow values; the
 * window's constructor calls it once and splits each timestamp into a date and a time column, so
 * the list shows the history as it stood when the window was opened. LOGEKSPORTUDOPLIKU opens the
 * window on the current database, and the registrar at the end makes it callable by name.
 */
#include "ExportLog.h"

#include "lusor1/common/CloseButton.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/StepLocatorList.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QFrame>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::sql::Database;

namespace {

// PostgreSQL hands a timestamp over as such, SQLite as the text it keeps.
QDateTime timestampOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    // Cutting to 19 characters drops fractions of a second: "2024-03-05 14:07:09.123" is read as
    // 14:07:09. Text of another shape, such as one with a "T" in the middle, fails here and goes
    // to the ISO attempt below. If that fails too, the date is invalid and both of its columns
    // stay blank.
    QDateTime at = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return at.isValid() ? at : QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

QList<ExportLogRow> exportLog(Database &db, const QString &code)
{
    // ID_LOG settles the order of exports that carry the same timestamp.
    const auto rows = db.select(QStringLiteral("SELECT ID_LOG, DATA_EKSPORTU, UZYTKOWNIK, PLIK FROM XV_LOG_EKSPORTU "
                                               "WHERE KOD_DEFINICJI = ? AND ID_FIRMY = ? ORDER BY DATA_EKSPORTU, ID_LOG"),
                                {clipped(code), vessa::DANE_ID_FIRMY});
    QList<ExportLogRow> result;
    for (const QVariantList &row : rows.rows)
        result.append({row[0].toLongLong(), timestampOf(row[1]), clipped(row[2].toString()), clipped(row[3].toString())});
    return result;
}

// The short forms of the Polish regional settings the users know, not the
// locale library's "d.MM.y", which drops the leading zero.
QString exportLogDate(const QDateTime &at) { return at.date().toString(QStringLiteral("dd-MM-yyyy")); }

QString exportLogTime(const QDateTime &at) { return at.time().toString(QStringLiteral("HH:mm")); }

ExportLogWindow::ExportLogWindow(Database &db, const QString &code, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("LogEksportuDoPliku"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("ZQ-Telvo - Historia eksportów"));
    setHelpTopic(QStringLiteral("ZrodlaDanych_Brw"));
    setMinimumSize(506, 371); // 337 by 212 dialog units

    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Historia eksportów"), this);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    m_list = new StepLocatorList(
        0, {QStringLiteral("Data"), QStringLiteral("Czas"), QStringLiteral("Użytkownik"), QStringLiteral("Lokalizacja pliku")}, this);
    m_list->setColumnWidth(0, 80);
    m_list->setColumnWidth(1, 55);
    m_list->setColumnWidth(2, 90);
    layout->addWidget(m_list, 1);

    QList<ExportLogRow> rows;
    // The rows are assigned only after the query has succeeded, so a failed one leaves an empty
    // list and the table is built with no lines.
    ui::sqlGuard([&] { rows = exportLog(db, code); });
    m_list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ExportLogRow &row = rows[r];
        const QString cells[] = {exportLogDate(row.at), exportLogTime(row.at), row.user, row.file};
        for (int c = 0; c < 4; ++c) {
            auto *cell = new QTableWidgetItem(cells[c]);
            if (c < 2)
                cell->setTextAlignment(Qt::AlignCenter);
            // A long path may not fit the column, so the tooltip repeats it whole.
            if (c == 3)
                cell->setToolTip(row.file);
            m_list->setItem(r, c, cell);
        }
    }
    // The query sorts ascending, so the line selected at the start is the oldest export.
    if (!rows.isEmpty())
        m_list->selectRow(0);

    addCloseRow(*this, layout);
    resize(760, 420);
}

void LOGEKSPORTUDOPLIKU(const QString &code)
{
    ExportLogWindow window(db(), code, windowServices());
    window.run();
}

namespace {
const ExportRegistrar exportLogWindow(QStringLiteral("LOGEKSPORTUDOPLIKU"), {QStringLiteral("KodDefinicji")},
                                      [](const QStringList &arguments) {
                                          // value(0) gives an empty code when the caller passes no
                                          // argument, where an index would be out of range.
                                          LOGEKSPORTUDOPLIKU(arguments.value(0));
                                          return QString();
                                      });
} // namespace

} // namespace lusor1
