/*
 * Runs the export or import of a firm's dictionaries for one accounting year through a single
 * window with two modes. The check boxes write their state into global flags, and the run reads
 * those flags, not the boxes, to choose its steps. execute leads to runExport or runImport; both
 * first pass confirmRun, then hand each chosen dictionary to a DictionaryExchange, tick it when
 * done, advance the bar and gather a line for the closing summary. A dictionary that fails does
 * not stop the ones after it. The chart of accounts has its own import path, because it may
 * replace existing data and asks first.
 */
#include "DefinitionsExchangeWindow.h"

#include "DefinitionsFile.h"
#include "DictionaryExchange.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/common/CountTexts.h"
#include "lusor1/import/ImportGlobals.h"
#include "product/vessa/Vessa.h"

#include "platform/files/ExchangeFile.h"
#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace lusor1 {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

// Indexed by Dictionary, like kCaptions and kUnits below. The order of the three tables and of the
// enumeration must stay the same, or a box would switch one dictionary and be labelled and counted
// as another.
int *const kFlags[] = {&GLO_SLOWNIK_LATA, &GLO_SLOWNIK_PLAN_KONT,    &GLO_SLOWNIK_TYPY_DOK, &GLO_SLOWNIK_PACZKA,
                       &GLO_SLOWNIK_VAT,  &GLO_SLOWNIK_AUTOMATY_VAT, &GLO_SLOWNIK_RAPORTY};
const char *const kCaptions[] = {"Rok obrotowy", "Plan kont",    "Typy dokumentów",    "Dzienniki",
                                 "Słowniki VAT", "Automaty VAT", "Raporty użytkownika"};

// The entries each dictionary is counted in, both ways (one, few, many).
const char *const kUnits[][3] = {{"rok obrotowy", "lata obrotowe", "lat obrotowych"},
                                 {"konto", "konta", "kont"},
                                 {"typ dokumentu", "typy dokumentów", "typów dokumentów"},
                                 {"dziennik", "dzienniki", "dzienników"},
                                 {"pozycję słowników VAT", "pozycje słowników VAT", "pozycji słowników VAT"},
                                 {"automat VAT", "automaty VAT", "automatów VAT"},
                                 {"raport", "raporty", "raportów"}};

// Puts the number with the noun form it needs, for example dictionary 1 with "konto", "konta" or
// "kont".
QString entries(int dictionary, qint64 count)
{
    const auto &unit = kUnits[dictionary];
    return countedNoun(count, QString::fromUtf8(unit[0]), QString::fromUtf8(unit[1]), QString::fromUtf8(unit[2]));
}

// The folder set for the user comes first; the system's documents folder stands in when none is
// set.
QString documentsFolder()
{
    return vessa::GGG_CUDOCUMENTS.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                            : vessa::GGG_CUDOCUMENTS;
}

// Ties the wait cursor to a scope, so it is restored on an early return or an exception too. Qt
// stacks override cursors, which is why each set needs its own restore.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

DefinitionsExchangeWindow::DefinitionsExchangeWindow(Database &db, bool import, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Export_Slownikow"), std::move(services), parent), m_db(db), m_import(import)
{
    setWindowTitle(import ? QStringLiteral("Import definicji") : QStringLiteral("Eksport definicji"));
    // The import's window is shaped otherwise than the export's.
    if (import)
        setGeometryKey(QStringLiteral("Import_Slownikow"));
    setHelpTopic(QStringLiteral("12_02_eksport_definicji.htm"));
    // The password and the flags are globals that outlive the window, so each opening sets them
    // anew. The flags get their real start values from applyChoiceRules at the end.
    GLO_HASLO_PLIKU_WYMIANY = platform::files::defaultExchangePassword();
    for (int *flag : kFlags)
        *flag = 1;

    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, import ? QStringLiteral("Import definicji do ZQ-Telvo") : QStringLiteral("Eksport definicji z ZQ-Telvo"),
                             this);
    layout->addWidget(new QLabel(import ? QStringLiteral("Importowanie wybranych danych do bieżącej firmy")
                                        : QStringLiteral("Eksportowanie wybranych danych bieżącej firmy"),
                                 this));
    layout->addWidget(new QLabel(import ? QStringLiteral("i bieżącego roku obrotowego z pliku zewnętrznego")
                                        : QStringLiteral("i bieżącego roku obrotowego do pliku zewnętrznego"),
                                 this));

    m_recipientGroup = new QGroupBox(QStringLiteral("Odbiorca eksportu"), this);
    auto *recipients = new QVBoxLayout(m_recipientGroup);
    for (const QString &text : {QStringLiteral("do programu ZQ-Nox"), QStringLiteral("do programu ZQ-Telvo")}) {
        auto *button = new QRadioButton(text, m_recipientGroup);
        // Taken before the button is appended, so the first button stands for 0 and the second for
        // 1.
        const int value = int(m_recipients.size());
        connect(button, &QRadioButton::toggled, this, [this, value](bool on) {
            // A change of choice sends toggled twice, once from the button going off and once from
            // the one going on; only the latter counts. Choosing the current recipient again does
            // not reset the boxes.
            if (on && m_recipient != value) {
                m_recipient = value;
                applyChoiceRules();
            }
        });
        recipients->addWidget(button);
        m_recipients << button;
    }
    m_recipients[0]->setChecked(true);
    layout->addWidget(m_recipientGroup);

    auto *chosen = new QGroupBox(QStringLiteral("Wybrane słowniki"), this);
    auto *grid = new QGridLayout(chosen);
    const QPixmap tickPicture = style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
    for (int d = 0; d < DictionaryCount; ++d) {
        auto *box = new QCheckBox(QString::fromUtf8(kCaptions[d]), chosen);
        // The flag follows each click at once, so execute finds it up to date without reading the
        // boxes.
        connect(box, &QCheckBox::toggled, this, [this, d](bool on) { choiceChanged(Dictionary(d), on); });
        auto *tick = new QLabel(chosen);
        tick->setPixmap(tickPicture);
        // Stays hidden until markDone reports success for this dictionary.
        tick->hide();
        grid->addWidget(box, d, 0);
        grid->addWidget(tick, d, 1);
        // Appended in the order of the enumeration, which lets m_choices and m_ticks be indexed by
        // Dictionary.
        m_choices << box;
        m_ticks << tick;
    }
    layout->addWidget(chosen);

    auto *fileGroup = new QGroupBox(import ? QStringLiteral("Plik importu") : QStringLiteral("Plik eksportu"), this);
    auto *fileRow = new QHBoxLayout(fileGroup);
    m_file = new QLineEdit(fileGroup);
    // The limit holds for names set by the program too: the field cuts a longer text to 300
    // characters.
    m_file->setMaxLength(300);
    m_file->setMinimumWidth(420);
    auto *browse = new QToolButton(fileGroup);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] { chooseFile(); });
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    layout->addWidget(fileGroup);

    m_waiting = new QLabel(QStringLiteral("Proszę czekać..."), this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    layout->addWidget(m_waiting);
    layout->addWidget(m_progress);
    showWorking(false);
    // Room the hidden rows leave goes below the form, not between its lines.
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    m_execute = new QPushButton(QStringLiteral("Wykonaj"), this);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    connect(m_execute, &QPushButton::clicked, this, [this] { execute(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addStretch();
    buttons->addWidget(m_execute);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    bindKey(QKeySequence(Qt::Key_F10), [this] { execute(); });

    // Has to come after the loop above, since it indexes m_choices by dictionary.
    applyChoiceRules();
    // Only an export gets a suggested name, made from the folder, the firm's name and the current
    // time; an import has to be pointed at an existing file.
    if (!import)
        m_file->setText(QDir::toNativeSeparators(
            definitionsfile::defaultExportName(documentsFolder(), vessa::DANE_NAZWA_FIRMY, platform::text::Time::now())));
}

// 0 selects the first recipient, any other number the second. The button's toggled signal then
// does the rest, as with a click.
void DefinitionsExchangeWindow::setRecipient(int recipient) { m_recipients.value(recipient == 0 ? 0 : 1)->setChecked(true); }

QString DefinitionsExchangeWindow::fileName() const { return m_file->text().trimmed(); }

void DefinitionsExchangeWindow::setFileName(const QString &name) { m_file->setText(name); }

void DefinitionsExchangeWindow::choiceChanged(Dictionary d, bool chosen) { *kFlags[d] = chosen ? 1 : 0; }

// Sets which boxes can be used and which start ticked, and overwrites what the user ticked before.
// In an export to the first recipient Year and Vat are on and VatAutomata and ReportSets off and
// disabled; for the second it is the reverse. Chart, DocumentTypes and Journals are on for both.
void DefinitionsExchangeWindow::applyChoiceRules()
{
    auto set = [this](Dictionary d, bool enabled, bool ticked) {
        m_choices[d]->setEnabled(enabled);
        m_choices[d]->setChecked(ticked);
    };
    if (m_import) {
        m_recipientGroup->hide();
        // The import has no step for these two. Their hidden boxes are unticked below, which sets
        // their flags to 0 and keeps them from passing as a choice in confirmRun.
        m_choices[Year]->hide();
        m_choices[Vat]->hide();
        for (QCheckBox *box : std::as_const(m_choices)) {
            box->setEnabled(true);
            // An import starts with nothing ticked, so the user names each dictionary that is to
            // be brought in.
            box->setChecked(false);
        }
    } else {
        set(Chart, true, true);
        set(DocumentTypes, true, true);
        set(Journals, true, true);
        const bool forTrade = m_recipient == 0;
        set(Year, forTrade, forTrade);
        set(Vat, forTrade, forTrade);
        set(VatAutomata, !forTrade, !forTrade);
        set(ReportSets, !forTrade, !forTrade);
    }
    // A box already in its state sends no change: the flags follow the boxes here.
    for (int d = 0; d < DictionaryCount; ++d)
        choiceChanged(Dictionary(d), m_choices[d]->isChecked());
}

void DefinitionsExchangeWindow::chooseFile()
{
    platform::ui::FileRequest request;
    if (m_import) {
        // The dialog starts at the name already entered, or in the documents folder when the field
        // is empty.
        request = {platform::ui::FileRequest::Open, QStringLiteral("Wybierz plik wymiany"), fileName().isEmpty() ? documentsFolder() : fileName(),
                   QStringLiteral("Pliki wymiany (*.exv)|Wszystkie pliki (*)")};
    } else {
        request = {platform::ui::FileRequest::Save, QStringLiteral("Zapisz plik jako"), fileName(), QStringLiteral("Pliki wymiany (*.exv)")};
    }
    QString chosen = platform::ui::Dialogs::instance().file(request);
    // An empty answer means no file was chosen; the field keeps its text.
    if (chosen.isEmpty())
        return;
    // Only an export adds the extension: "plan" becomes "plan.exv", while "PLAN.EXV" stays as it
    // is. An import must keep the exact name of the file picked.
    if (!m_import && !chosen.endsWith(QLatin1String(".exv"), Qt::CaseInsensitive))
        chosen += QStringLiteral(".exv");
    m_file->setText(QDir::toNativeSeparators(chosen));
}

void DefinitionsExchangeWindow::execute()
{
    if (m_import)
        runImport();
    else
        runExport();
}

void DefinitionsExchangeWindow::showWorking(bool working)
{
    m_waiting->setVisible(working);
    m_progress->setVisible(working);
}

void DefinitionsExchangeWindow::advance(int percent)
{
    // Capped at the bar's upper end, 100, whatever the shares add up to.
    m_progress->setValue(std::min(100, m_progress->value() + percent));
    // Lets the window repaint during a long run. User input is held back, so a click on the button
    // or F10 cannot start a second run inside the first.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void DefinitionsExchangeWindow::markDone(Dictionary d, bool succeeded) { m_ticks[d]->setVisible(succeeded); }

// Common gate of both runs: a file name, at least one chosen dictionary, then the user's consent.
// False means that nothing may be started; in the first two cases the user has been told why.
bool DefinitionsExchangeWindow::confirmRun(const QString &noFile, const QString &question)
{
    if (fileName().isEmpty()) {
        platform::ui::information(noFile);
        return false;
    }
    bool anyChosen = false;
    // Reads the global flags, the same ones the steps test later.
    for (int *flag : kFlags)
        anyChosen = anyChosen || *flag == 1;
    if (!anyChosen) {
        platform::ui::information(QStringLiteral("Proszę wybrać co najmniej jeden słownik."));
        return false;
    }
    // Marks of an earlier run are removed before the question, so they are gone even when the user
    // answers no.
    for (QLabel *tick : std::as_const(m_ticks))
        tick->hide();
    m_progress->setValue(0);
    return platform::ui::askYes(question);
}

void DefinitionsExchangeWindow::runExport()
{
    // Read once, so the question, the steps and the summary all use the same name.
    const QString file = fileName();
    if (!confirmRun(QStringLiteral("Proszę wybrać plik eksportu."),
                    QStringLiteral("Czy chcesz wykonać eksport definicji do pliku: %1 ?").arg(file)))
        return;

    showWorking(true);
    DictionaryExchange exchange(m_db, {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYT, GLO_HASLO_PLIKU_WYMIANY});
    // Steps in the order they are run, each with its share of the bar: 10 + 40 + 5 times 10 makes
    // 100. The lambdas hold references to exchange and file, so the table must not outlive this
    // function.
    const struct {
        Dictionary dictionary;
        int share;
        std::function<bool()> run;
    } steps[] = {
        {Year, 10, [&] { return exchange.exportYear(file); }},
        {Chart, 40, [&] { return exchange.exportChart(file, m_recipient == 0); }},
        {DocumentTypes, 10, [&] { return exchange.exportDocumentTypes(file); }},
        {Journals, 10, [&] { return exchange.exportJournals(file); }},
        {Vat, 10, [&] { return exchange.exportVat(file); }},
        {VatAutomata, 10, [&] { return exchange.exportVatAutomata(file); }},
        {ReportSets, 10, [&] { return exchange.exportReportSets(file); }},
    };
    // One line per chosen dictionary with the rows it wrote, and how many were written and refused.
    QStringList lines;
    int exported = 0;
    int failed = 0;
    {
        // The inner block ends before the summary, so the message is shown with the normal cursor.
        BusyCursor busy;
        for (const auto &step : steps) {
            if (*kFlags[step.dictionary] == 1) {
                const bool done = step.run();
                markDone(step.dictionary, done);
                const QString name = QString::fromUtf8(kCaptions[step.dictionary]);
                if (done) {
                    ++exported;
                    // written() is read right after the step it belongs to, before another
                    // dictionary uses the same exchange.
                    lines << QStringLiteral("%1: zapisano %2.").arg(name, entries(step.dictionary, exchange.written()));
                } else {
                    ++failed;
                    lines << QStringLiteral("%1: nie wyeksportowano z powodu błędu.").arg(name);
                }
            }
            // Advances for dictionaries that were not chosen as well, so the bar ends at 100
            // whatever was ticked.
            advance(step.share);
        }
    }
    showWorking(false);
    // The bar character separates the lines of the message. The dictionary lines are appended
    // after arg has run, so a percent sign in them cannot be taken for a placeholder.
    platform::ui::information(QStringLiteral("Zakończono eksport słowników.|Wyeksportowano %1 do pliku %2, odrzucono %3.|")
                                  .arg(countedNoun(exported, "słownik", "słowniki", "słowników"), file)
                                  .arg(failed)
                              + lines.join(QLatin1Char('|')));
}

void DefinitionsExchangeWindow::runImport()
{
    const QString file = fileName();
    if (!confirmRun(QStringLiteral("Proszę wybrać plik importu."),
                    QStringLiteral("Czy chcesz wykonać importu wybranych słowników do programu ZQ-Telvo w bieżącym roku "
                                   "obrotowym?")))
        return;

    showWorking(true);
    DictionaryExchange exchange(m_db, {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYT, GLO_HASLO_PLIKU_WYMIANY});
    // One line per chosen dictionary, and how many were imported, skipped and refused.
    QStringList lines;
    // One counter per ImportOutcome, indexed by its number, so the values must lie between 0 and
    // 2.
    int outcomes[3] = {};
    // Counts an outcome and adds its line. It has to be called right after the dictionary's
    // import, because inserted() and skipped() are read from the shared exchange.
    const auto tell = [&](Dictionary d, ImportOutcome outcome) {
        ++outcomes[int(outcome)];
        const QString name = QString::fromUtf8(kCaptions[d]);
        if (outcome == ImportOutcome::Imported)
            lines << QStringLiteral("%1: dodano %2, pominięto już istniejących: %3.")
                         .arg(name, entries(d, exchange.inserted()))
                         .arg(exchange.skipped());
        else if (outcome == ImportOutcome::Skipped)
            lines << QStringLiteral("%1: pominięto, bieżący plan kont pozostał bez zmian.").arg(name);
        else
            lines << QStringLiteral("%1: nie zaimportowano z powodu błędu.").arg(name);
    };
    // Handled outside the table below because it has three outcomes where the other steps answer
    // just yes or no.
    if (GLO_SLOWNIK_PLAN_KONT == 1)
        tell(Chart, importChart(exchange));
    // Stands outside the condition, so the bar moves even without a chart: 40 here and 10 + 10 +
    // 20 + 20 below make 100.
    advance(40);
    const struct {
        Dictionary dictionary;
        int share;
        std::function<bool()> run;
    } steps[] = {
        {DocumentTypes, 10, [&] { return exchange.importDocumentTypes(file); }},
        {Journals, 10, [&] { return exchange.importJournals(file); }},
        {VatAutomata, 20, [&] { return exchange.importVatAutomata(file); }},
        {ReportSets, 20, [&] { return exchange.importReportSets(file); }},
    };
    for (const auto &step : steps) {
        if (*kFlags[step.dictionary] == 1) {
            // Lives for one step, so each import sets and restores the cursor on its own.
            BusyCursor busy;
            const bool done = step.run();
            markDone(step.dictionary, done);
            // These steps yield Imported or Failed; Skipped can come from importChart alone.
            tell(step.dictionary, done ? ImportOutcome::Imported : ImportOutcome::Failed);
        }
        advance(step.share);
    }
    showWorking(false);
    const int imported = outcomes[int(ImportOutcome::Imported)];
    QString summary = QStringLiteral("Zaimportowano %1, pominięto %2, odrzucono %3.")
                          .arg(countedNoun(imported, "słownik", "słowniki", "słowników"))
                          .arg(outcomes[int(ImportOutcome::Skipped)])
                          .arg(outcomes[int(ImportOutcome::Failed)]);
    platform::ui::information(summary + QLatin1Char('|') + lines.join(QLatin1Char('|')));
}

// Looks for an existing chart first, asks before replacing it, and only then imports. Failed
// covers both an error in the lookup and a failed import; in the first case nothing has been
// changed.
DefinitionsExchangeWindow::ImportOutcome DefinitionsExchangeWindow::importChart(DictionaryExchange &exchange)
{
    bool hasChart = false;
    // sqlGuard is given the warning dialog for the error text; its false answer ends the import
    // here, since hasChart would then be unknown.
    if (!platform::ui::sqlGuard(
            [&] {
                // One row is enough to know that the firm has a chart in this year, hence the
                // LIMIT 1.
                hasChart = !m_db.select(QStringLiteral("SELECT 1 FROM KONTA_SYNT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? LIMIT 1"),
                                        {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE})
                                .isEmpty();
            },
            platform::ui::warning))
        return ImportOutcome::Failed;
    // Answers count from 1, so 1 is "Usuń"; any other answer leaves the chart untouched. Without
    // an existing chart the question is not asked.
    if (hasChart
        && platform::ui::question(QStringLiteral("W planie kont bieżącego roku obrotowego istnieją zapisy. Czy chcesz usunąć bieżący "
                                                 "plan kont ?"),
                                  QStringLiteral("Usuń|Anuluj"))
               != 1)
        return ImportOutcome::Skipped;
    // The chart goes only together with the file's chart taking its place.
    BusyCursor busy;
    // hasChart tells the exchange that a chart is there to be replaced; at this point the user has
    // agreed to it.
    const bool done = exchange.importChart(fileName(), hasChart);
    markDone(Chart, done);
    return done ? ImportOutcome::Imported : ImportOutcome::Failed;
}

// Opens the window for the current firm, or does nothing, without a message, when none is set. The
// mode is compared without outer blanks and case: " Import " opens the import, and any other text,
// an empty one included, the export.
void EXPORT_SLOWNIKOW(const QString &mode)
{
    if (vessa::DANE_ID_FIRMY == 0)
        return;
    DefinitionsExchangeWindow window(db(), mode.trimmed().compare(QLatin1String("import"), Qt::CaseInsensitive) == 0,
                                     windowServices());
    window.run();
}

namespace {
// Returns an empty string in either mode; the outcome is shown to the user in the window's own
// messages.
const ExportRegistrar exportDefinitions(QStringLiteral("EXPORT_SLOWNIKOW"), {QStringLiteral("Tryb")}, [](const QStringList &a) {
    EXPORT_SLOWNIKOW(a.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
