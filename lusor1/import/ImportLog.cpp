/*
 * Shows the import log of one firm and lets it be printed or saved as text. The rows are picked by
 * the firm and a run key, where key 0 stands for rows that belong to no run; one pair of helpers
 * builds that condition and its values for the browse list, the print and the file alike. The list
 * reads the rows itself, while printing and saving read them again through logRows, so both cover
 * the whole set and not just the current row. Moving the bar fetches the refusal text of that row
 * into the box below. Closing is the point where saving happens, if the box for it is ticked.
 */
#include "ImportLog.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/export/ErrorListReport.h"
#include "product/kesta1/ReportParameters.h"
#include "product/vessa/Vessa.h"

#include "platform/files/SavedFile.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Codepage.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace {

using platform::sql::SqlError;

// The last name chosen, offered again while the library stays loaded.
thread_local QString t_logFileName;

// The window's rows: those of one transfer's run, or those of no transfer.
QString rowsOf(qint64 run, const QString &alias)
{
    // With key 0 the column is tested by IS NULL, as an equality never matches NULL in SQL. The
    // alias goes before both columns: "A." and run 7 give "A.ID_FIRMY = ? AND A.ID_PRZEBIEGU = ?",
    // while the plain select passes an empty alias.
    return run != 0 ? QStringLiteral("%1ID_FIRMY = ? AND %1ID_PRZEBIEGU = ?").arg(alias)
                    : QStringLiteral("%1ID_FIRMY = ? AND %1ID_PRZEBIEGU IS NULL").arg(alias);
}

// Must give as many values, in the same order, as rowsOf leaves question marks: firm and run for a
// run, the firm alone for key 0.
QVariantList rowsOfValues(qint64 run)
{
    return run != 0 ? QVariantList{vessa::DANE_ID_FIRMY, run} : QVariantList{vessa::DANE_ID_FIRMY};
}

// The column order is relied on by position: 0 the document number, 1 the message, 2 the details,
// which only saveTo uses. Sorting by the key keeps the same order as the list's default.
platform::sql::Rows logRows(qint64 run)
{
    return db().select(QStringLiteral("SELECT NUMER_DOKUMENTU, KOMUNIKAT, SZCZEGOLY FROM QJ_LOG_IMPORTU WHERE ") + rowsOf(run, QString())
                           + QStringLiteral(" ORDER BY ID_LOG_IMPORTU"),
                       rowsOfValues(run));
}

} // namespace

// "import" becomes "import.log", and "a.log.txt" stays as it is because the ending is looked for
// anywhere in the name. A blank name turns into the bare ".log" first, which is how the last test
// knows it.
QString importLogFileName(const QString &chosen)
{
    QString name = chosen.trimmed();
    if (!name.contains(QLatin1String(".log")))
        name += QLatin1String(".log");
    if (name == QLatin1String(".log"))
        name = QStringLiteral("log_importu.log");
    return name;
}

ImportLogWindow::ImportLogWindow(Services services, qint64 transferRun, QWidget *parent)
    : platform::ui::Window(QStringLiteral("LogImportu"), std::move(services), parent), m_run(transferRun)
{
    setWindowTitle(QStringLiteral("Informacje z procesu importu"));
    setHelpTopic(QStringLiteral("ZrodlaDanych_Brw"));
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, QStringLiteral("Informacje/błędy w procesie importu"), this);
    m_list = new platform::ui::BrowseList(this, &db());
    m_list->setSource(QStringLiteral("QJ_LOG_IMPORTU A"), QStringLiteral("A.ID_LOG_IMPORTU"),
                      {{QStringLiteral("Dokument"), QStringLiteral("A.NUMER_DOKUMENTU"), 30, QStringLiteral("@s49")},
                       {QStringLiteral("Informacja/błąd"), QStringLiteral("A.KOMUNIKAT"), 80, QStringLiteral("@s254")}});
    m_list->setDefaultOrder(QStringLiteral("A.ID_LOG_IMPORTU"));
    m_list->setFilter(rowsOf(m_run, QStringLiteral("A.")), rowsOfValues(m_run), platform::ui::FilterAuthor::Program);
    // The message takes the rest of the width, so it is read whole.
    m_list->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);
    m_detail = new QPlainTextEdit(this);
    m_detail->setReadOnly(true);
    // Five text lines at most, so a long refusal scrolls and the list keeps its room.
    m_detail->setMaximumHeight(m_detail->fontMetrics().lineSpacing() * 5);
    m_detail->setToolTip(QStringLiteral("Szczegóły odmowy bazy danych"));
    layout->addWidget(m_detail);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showDetail(); });
    // Sets the first state by hand: without it the empty box would stay visible until the bar
    // first moves.
    showDetail();
    m_save = new QCheckBox(QStringLiteral("Zapisz te informacje do pliku"), this);
    layout->addWidget(m_save);
    auto *buttons = new QHBoxLayout;
    auto *print = new QPushButton(QStringLiteral("Drukuj"), this);
    connect(print, &QPushButton::clicked, this, &ImportLogWindow::printClicked);
    buttons->addWidget(print);
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setToolTip(QStringLiteral("Esc"));
    connect(close, &QPushButton::clicked, this, &ImportLogWindow::closeClicked);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Esc takes the same way as the button, so a ticked save box is honoured there too.
    bindKey(QKeySequence(Qt::Key_Escape), [this] { closeClicked(); });
    resize(1000, 520);
}

// Without a current row (id 0), or when the row keeps no details, the text stays empty and the box
// is hidden.
void ImportLogWindow::showDetail()
{
    QString detail;
    if (const qint64 row = m_list->currentId())
        platform::ui::sqlGuard([&] {
            detail = db().scalar(QStringLiteral("SELECT SZCZEGOLY FROM QJ_LOG_IMPORTU WHERE ID_LOG_IMPORTU = ?"), {row}).toString();
        });
    m_detail->setPlainText(detail);
    m_detail->setVisible(!detail.isEmpty());
}

// The shared queue is emptied before the rows are read, so records of an earlier report never mix
// with these. Number and message are cut to 30 and 300 characters; the report runs only when the
// print parameters return 1.
void ImportLogWindow::printClicked()
{
    LibraryQueue &queue = libraryQueue(QStringLiteral("BDOK"));
    queue.free();
    try {
        const auto rows = logRows(m_run);
        for (const auto &row : rows.rows)
            queue.records << QVariantList{row[0].toString().trimmed().left(30), row[1].toString().trimmed().left(300)};
    } catch (const SqlError &e) {
        platform::ui::showFailure(e);
        return;
    }
    if (kesta1::PARAM_PRN_BRO(2) == 1)
        Prn_Raport_Bledne_Dok(QStringLiteral("Informacje/błędy z procesu importu"));
}

// The rows are read before the file is opened, so a failed query leaves the file untouched.
bool ImportLogWindow::saveTo(const QString &fileName)
{
    platform::sql::Rows rows;
    try {
        rows = logRows(m_run);
    } catch (const SqlError &e) {
        platform::ui::showFailure(e);
        return false;
    }
    platform::files::SavedFile file(fileName);
    if (file.open()) {
        for (const auto &row : rows.rows) {
            // The database's own text of a refusal follows its row, indented.
            QString text = row[0].toString() + QStringLiteral("  ") + row[1].toString();
            // A row "12", "Brak konta" with a detail line "X" gives "12  Brak konta", then "X"
            // indented by four spaces on a line of its own; empty detail lines are left out.
            for (const QString &line : row[2].toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                text += QStringLiteral("\r\n    ") + line;
            if (!file.write(platform::text::toWindows1250(text) + "\r\n"))
                break;
        }
        if (file.commit())
            return true;
    }
    platform::ui::warning(file.error());
    return false;
}

void ImportLogWindow::closeClicked()
{
    if (m_save->isChecked()) {
        const QString chosen =
            platform::ui::saveFileName(QStringLiteral("Zapisz log"), t_logFileName, QStringLiteral("Plik tekstowy (*.log)"));
        // Only a non-empty choice replaces the remembered name; it is kept as the dialog gave it,
        // and the ending is added on the way to saveTo.
        if (!chosen.isEmpty())
            t_logFileName = chosen;
        saveTo(importLogFileName(t_logFileName));
    }
    closeWith(platform::ui::Completed);
}

// Does nothing without an open database. The window gets no run key here, so it lists the rows
// that belong to no transfer.
void LOGIMPORTU()
{
    if (!platform::sql::Database::current())
        return;
    ImportLogWindow window(windowServices());
    window.run();
}

namespace {
const ExportRegistrar exportLog(QStringLiteral("LOGIMPORTU"), LOGIMPORTU);
} // namespace

} // namespace lusor1
