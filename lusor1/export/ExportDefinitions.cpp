/*
 * Lists the export definitions stored in the database and runs the chosen one. A definition leads
 * either to code built into the program or, for other XML kinds, to a server procedure named after
 * its code; one that fits neither is answered with a message. The file name starts as the
 * definition's default, may be changed on the way, and goes into the export history once the file
 * is written. The window keeps its table rows parallel to its list of definitions, so a row number
 * is enough to find one.
 */
#include "ExportDefinitions.h"

#include "BudgetReportXml.h"
#include "ExportLog.h"
#include "TextExports.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/StepLocatorList.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/common/XmlWriters.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::sql::Database;
using platform::sql::SqlError;

// Derives the server procedure from the definition's code: "FAKTURY" gives "pr_FAKTURY". The whole
// name is cut to 30 characters, so at most 27 of the code count and longer codes that differ only
// after that share a procedure. An empty result means the code was refused.
QString exportProcedureName(const QString &code)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9_]+$"));
    const QString clippedCode = clipped(code);
    if (!identifier.match(clippedCode).hasMatch())
        return {};
    return (QStringLiteral("pr_") + clippedCode).left(30);
}

QList<ExportDefinition> exportDefinitions(Database &db, bool xml, bool text)
{
    QStringList kinds;
    if (text)
        kinds << QStringLiteral("TXT");
    if (xml)
        kinds << QStringLiteral("XML");
    QList<ExportDefinition> result;
    // With both kinds switched off there is nothing to ask for, and an empty IN list would not be
    // valid SQL.
    if (kinds.isEmpty())
        return result;
    // One placeholder per kind, so the count always matches the values bound below.
    const QString places = kinds.size() == 2 ? QStringLiteral("?, ?") : QStringLiteral("?");
    QVariantList values;
    for (const QString &kind : kinds)
        values << kind;
    const auto rows = db.select(QStringLiteral("SELECT KOD_DEFINICJI, WERSJA, KOD_TYPU, NAZWA, PRGKOD, NAZWA_PLIKU, CZY_KOD_WLASNY "
                                               "FROM XV_DEFINICJA_EKSPORTU WHERE PRGKOD = 1 AND KOD_TYPU IN (%1) ORDER BY KOD_DEFINICJI")
                                    .arg(places),
                                values);
    // The values are read by position, so this order and the SELECT list must change together.
    for (const QVariantList &row : rows.rows)
        result.append({clipped(row[0].toString()), clipped(row[1].toString()), clipped(row[2].toString()), clipped(row[3].toString()),
                       row[4].toInt(), clipped(row[5].toString()), row[6].toInt() == 1});
    return result;
}

// Records who exported what, for which firm and to which file. A database error is shown and
// answered with false, not thrown, so it cannot undo an export whose file already exists.
bool addExportHistory(Database &db, const QString &code, const QString &fileName)
{
    try {
        const QString user = db.scalar(QStringLiteral("SELECT IDENTYFIKATOR FROM UZYTKOWNIK_XV WHERE ID_UZYTKOWNIKA = ?"),
                                       {vessa::DANE_ID_UZYTKOWNIKA_NR})
                                 .toString()
                                 .left(30);
        db.call(QStringLiteral("pr_xv_DodajLogEksportu"), {code, user, vessa::DANE_ID_FIRMY, fileName});
        return true;
    } catch (const SqlError &error) {
        ormit::MSG_OST(error.text());
        return false;
    }
}

namespace {

// The XML file of an XML export, proposed from the default name; empty when cancelled.
QString chooseXmlFile(const QString &proposed)
{
    return ui::saveFileName(QStringLiteral("Zapisz plik"), proposed, QString::fromUtf8(kXmlFileFilter));
}

// Writes the file of the definition; fileName then holds what was written.
bool exportFile(const ExportDefinition &d, QString &fileName)
{
    // Own-code definitions that match no built-in export, and text ones without own code, fall
    // through to the message at the end.
    if (d.ownCode && d.kind == QLatin1String("TXT")) {
        if (isBuiltInTextExport(d.code))
            return runBuiltInTextExport(d.code, fileName);
    } else if (d.ownCode && d.kind == QLatin1String("XML")) {
        if (d.code == QLatin1String(kBudgetPackageCode)) {
            fileName = chooseXmlFile(fileName);
            // A cancelled file dialog gives an empty name and ends the export before the budget
            // call.
            return !fileName.isEmpty() && SPRBUDZETPARAMS(d.code, fileName) == 1;
        }
    } else if (d.kind == QLatin1String("XML")) {
        // The code names the server procedure: anything but an identifier could
        // smuggle SQL into the call, so it is refused before the file is asked for.
        const QString procedure = exportProcedureName(d.code);
        if (procedure.isEmpty()) {
            ui::warning(QStringLiteral("Kod definicji „%1” nie może być nazwą procedury eksportu.|"
                                       "Dozwolone są litery, cyfry i znak podkreślenia.")
                            .arg(d.code));
            return false;
        }
        fileName = chooseXmlFile(fileName);
        XmlFileCount elements;
        // The empty name is tested first, so a cancelled dialog never starts the procedure. Any
        // result other than XmlWritten counts as failure.
        if (fileName.isEmpty() || SQL2XMLWRITER(procedure, {vessa::DANE_ID_FIRMY}, fileName, &elements) != XmlWritten)
            return false;
        ui::information(xmlFileWritten(elements, fileName));
        return true;
    }
    ui::information(QStringLiteral("Eksport „%1” nie jest wykonywany przez program.").arg(d.name));
    return false;
}

} // namespace

bool runExportDefinition(const ExportDefinition &definition)
{
    QString fileName = definition.defaultFile;
    if (!exportFile(definition, fileName))
        return false;
    // The answer is ignored on purpose of the result: the export counts as done even when the
    // history entry fails, since the file is there.
    addExportHistory(db(), definition.code, fileName);
    return true;
}

ExportDefinitionsWindow::ExportDefinitionsWindow(Database &db, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("EksportyDoPliku"), std::move(services), parent), m_db(db)
{
    setWindowTitle(QStringLiteral("ZQ-Telvo - Eksporty"));
    setHelpTopic(QStringLiteral("ZrodlaDanych_Brw"));
    setMinimumSize(506, 371); // 337 by 212 dialog units

    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Eksporty danych do pliku"), this);
    auto *topLine = new QFrame(this);
    topLine->setFrameShape(QFrame::HLine);
    layout->addWidget(topLine);

    m_list = new StepLocatorList(0, {QStringLiteral("Format"), QStringLiteral("Wersja"), QStringLiteral("Nazwa eksportu")}, this);
    m_list->setColumnWidth(0, 70);
    m_list->setColumnWidth(1, 55);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { runCurrent(); });
    layout->addWidget(m_list, 1);

    auto *switches = new QHBoxLayout;
    m_xml = new QCheckBox(QStringLiteral("Eksporty XML"), this);
    m_xml->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_text = new QCheckBox(QStringLiteral("Eksporty tekstowe"), this);
    m_text->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    for (QCheckBox *box : {m_xml, m_text}) {
        // Checked before the signal is connected, so building the window does not trigger a reload
        // for each box.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &ExportDefinitionsWindow::reload);
        switches->addWidget(box);
    }
    switches->addStretch(1);
    layout->addLayout(switches);
    auto *bottomLine = new QFrame(this);
    bottomLine->setFrameShape(QFrame::HLine);
    layout->addWidget(bottomLine);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_history = new QPushButton(QStringLiteral("Historia eksportów"), this);
    m_history->setToolTip(QStringLiteral("Ctrl+H"));
    m_run = new QPushButton(QStringLiteral("Wykonaj eksport"), this);
    m_run->setToolTip(QStringLiteral("F3"));
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setToolTip(QStringLiteral("Esc"));
    connect(m_history, &QPushButton::clicked, this, &ExportDefinitionsWindow::showHistory);
    connect(m_run, &QPushButton::clicked, this, [this] { runCurrent(); });
    connect(close, &QPushButton::clicked, this, [this] { closeWith(ui::Completed); });
    for (QPushButton *button : {m_history, m_run, close})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { showHistory(); });
    bindKey(QKeySequence(Qt::Key_F3), [this] { runCurrent(); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { closeWith(ui::Completed); });

    // Has to come after the list and both check boxes exist, because reload reads the boxes and
    // fills the list.
    reload();
    resize(640, 420);
}

void ExportDefinitionsWindow::reload()
{
    // Emptied before the query, so after a database error the window shows no rows instead of
    // stale ones.
    m_definitions.clear();
    ui::sqlGuard([&] { m_definitions = exportDefinitions(m_db, m_xml->isChecked(), m_text->isChecked()); });
    m_list->setRowCount(int(m_definitions.size()));
    for (int r = 0; r < m_definitions.size(); ++r) {
        const ExportDefinition &d = m_definitions[r];
        auto *format = new QTableWidgetItem(d.kind);
        format->setIcon(style()->standardIcon(d.kind == QLatin1String("TXT") ? QStyle::SP_FileIcon : QStyle::SP_FileDialogContentsView));
        format->setData(Qt::UserRole, d.code);
        m_list->setItem(r, 0, format);
        m_list->setItem(r, 1, new QTableWidgetItem(d.version));
        m_list->setItem(r, 2, new QTableWidgetItem(d.name));
    }
    if (!m_definitions.isEmpty())
        m_list->selectRow(0);
}

// The pointer leads into m_definitions and holds only until the next reload, which replaces that
// list. It is null when no row is selected.
const ExportDefinition *ExportDefinitionsWindow::current() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_definitions.size() ? &m_definitions[row] : nullptr;
}

void ExportDefinitionsWindow::showHistory()
{
    if (const ExportDefinition *d = current())
        LOGEKSPORTUDOPLIKU(d->code);
}

// Answers false both when nothing is selected and when the export was cancelled or failed.
bool ExportDefinitionsWindow::runCurrent()
{
    const ExportDefinition *d = current();
    if (!d)
        return false;
    // A copy: the export's own windows may come back to this list.
    const ExportDefinition definition = *d;
    return runExportDefinition(definition);
}

void EKSPORTYDOPLIKU()
{
    ExportDefinitionsWindow window(db(), windowServices());
    window.run();
}

namespace {
const ExportRegistrar exportDefinitionsWindow(QStringLiteral("EKSPORTYDOPLIKU"), [] { EKSPORTYDOPLIKU(); });
} // namespace

} // namespace lusor1
