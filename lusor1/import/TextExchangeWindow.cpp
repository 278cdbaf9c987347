/*
 * Drives the text exchange of master data and documents through one window of four stacked pages:
 * page 1 exports, and pages 2 to 4 gather the file, the match fields and the overwrite choice for
 * an import. nextClicked picks the work from the page shown. A chart import runs straight from
 * page 2, while the other kinds go on to runStagedImport, which loads the file and then steps
 * through it in MasterImportRunWindow. The two file names live outside the window, so they outlast
 * it and are shared by later ones. EXPIMP_TXT opens the window and is registered by name at the
 * end.
 */
#include "TextExchangeWindow.h"

#include "BusyNote.h"
#include "ChartImport.h"
#include "TextExchangeExport.h"
#include "TextImportResults.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/TextUtilities.h"
#include "lusor1/common/WindowServices.h"
#include "product/fanvor/Fanvor.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Queue.h"
#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lusor1 {

namespace {

// Shared by the chart import and the staged import; the latter appends its line counts to it.
const QString kImported = QStringLiteral("Plik został zaimportowany.");

// The picture beside the header: a sheet of lines and an arrow out of it or into it.
QPixmap exchangePicture(bool import)
{
    // Import and export differ just in the arrow, so the sheet is drawn the same way for both.
    QPixmap pixmap(72, 72);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(8, 6, 40, 54);
    for (int y = 16; y <= 48; y += 8)
        p.drawLine(14, y, 42, y);
    p.setPen(QPen(QColor(30, 110, 200), 4, Qt::SolidLine, Qt::RoundCap));
    // The arrow runs along y = 50. For import it goes from x = 68 to 34 and ends over the sheet,
    // which spans x = 8 to 48; for export the ends are swapped.
    const int from = import ? 68 : 34, to = import ? 34 : 68;
    p.drawLine(from, 50, to, 50);
    // The head strokes must lead back towards the arrow's start, hence the sign: for import they
    // run from x = 34 to 42, for export from x = 68 to 60.
    const int tip = import ? 1 : -1;
    p.drawLine(to, 50, to + tip * 8, 42);
    p.drawLine(to, 50, to + tip * 8, 58);
    return pixmap;
}

// Builds a box of radio buttons whose group ids are the positions in choices. The callers cast
// checkedId to ExportKind or ImportKind, so the order of the captions has to follow the enum's
// values. At least one choice is required, since button 0 is checked without a test.
QGroupBox *optionGroup(const QString &caption, const QStringList &choices, QButtonGroup *group, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QRadioButton(choices[i], box);
        group->addButton(button, i);
        layout->addWidget(button);
    }
    group->button(0)->setChecked(true);
    return box;
}

// A group of a file name entry and its browse button.
struct FileGroup {
    // Plain pointers without ownership: the box belongs to its Qt parent, and the entry and button
    // belong to the box.
    QGroupBox *box;
    QLineEdit *entry;
    QToolButton *browse;
};

// The entry starts with the given name, cut to maxLength if it is longer. The caller connects the
// browse button and adds the box to a layout.
FileGroup fileGroup(const QString &caption, const QString &name, int maxLength, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QHBoxLayout(box);
    auto *entry = new QLineEdit(name, box);
    entry->setMaxLength(maxLength);
    layout->addWidget(entry, 1);
    auto *browse = new QToolButton(box);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Wybierz"));
    layout->addWidget(browse);
    return {box, entry, browse};
}

} // namespace

// The static lives as long as the program, so a window opened later starts with the name the last
// one left. It is returned by reference because the window's textChanged handler writes into it.
QString &textExchangeExportName()
{
    static QString name;
    return name;
}

// Kept apart from the export name, so that a file to read is not offered as a file to write.
QString &textExchangeImportName()
{
    static QString name;
    return name;
}

// ---------------------------------------------------------------------------

MasterImportRunWindow::MasterImportRunWindow(MasterDataImport &import, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Import_txt_etap3"), std::move(services), parent), m_import(import)
{
    // Stages 1 and 2 are shown by the BusyNote in runStagedImport. The import is held by reference
    // and must already be loaded and outlive this window.
    setWindowTitle(QStringLiteral("Import danych - etap 3/3"));
    auto *layout = new QVBoxLayout(this);
    m_counter = new QLabel(m_import.progressText(), this);
    layout->addWidget(m_counter);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    layout->addWidget(new QLabel(QStringLiteral("Aktualnie importowany jest:"), this));
    m_current = new QLabel(this);
    m_current->setMinimumWidth(360);
    layout->addWidget(m_current);
    m_timer = new QTimer(this);
    // An interval of 0 fires whenever the event loop has nothing else to do. The import thus
    // advances one step at a time, while repainting and the Escape key still get their turn.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &MasterImportRunWindow::tick);
    m_timer->start();
    bindKey(QKeySequence(Qt::Key_Escape), [this] { reject(); });
}

// Does one step of the import and shows where it stands. A false from step means there is nothing
// left to do: the timer is stopped before the window closes as completed, so no further step is
// attempted. The result tells whether the run goes on.
bool MasterImportRunWindow::tick()
{
    if (!m_import.step()) {
        m_timer->stop();
        closeWith(platform::ui::Completed);
        return false;
    }
    m_current->setText(m_import.current());
    m_counter->setText(m_import.progressText());
    m_bar->setValue(m_import.percent());
    return true;
}

// Asks before breaking off a running import. The timer's state tells whether one is running: once
// tick has stopped it, closing needs no question.
void MasterImportRunWindow::reject()
{
    if (!m_timer->isActive()) {
        platform::ui::Window::reject();
        return;
    }
    // The message box runs its own event loop, in which the timer would go on firing and importing
    // behind the question. It is therefore stopped first and started again if the user decides to
    // continue.
    m_timer->stop();
    platform::ui::MessageRequest question;
    question.kind = platform::ui::MessageKind::Question;
    question.caption = QStringLiteral("ZQ-Telvo:  Pytanie");
    question.text = QStringLiteral("Czy chcesz przerwać proces importu?|Przerwanie procesu importu spowoduje|zaimportowanie tylko "
                                   "części rekordów. ");
    question.buttons = platform::ui::splitButtons(platform::ui::kButtonsYesNo);
    // The second button is the default, so a hasty Enter does not break off the import; answer 1
    // does.
    question.defaultButton = 2;
    if (platform::ui::Dialogs::instance().message(question) == 1) {
        // Nothing is rolled back here: records handled by earlier steps stay, as the question
        // warns.
        m_interrupted = true;
        closeWith(platform::ui::Cancelled);
        return;
    }
    m_timer->start();
}

// ---------------------------------------------------------------------------

TextExchangeWindow::TextExchangeWindow(QString mode, Services services, QWidget *parent)
    : platform::ui::Window(QStringLiteral("ExpImp_TXT"), std::move(services), parent), m_mode(std::move(mode)),
      m_openResults(WYNIK_IMPORTU_TXT)
{
    // Any mode other than "import" gives the export window. Both sets of pages are built either
    // way; showPage at the end picks the first one.
    const bool import = m_mode == QLatin1String("import");
    setHelpTopic(QStringLiteral("12_02_eksport_definicji.htm"));
    const QString header = import ? QStringLiteral("Import z plików tekstowych") : QStringLiteral("Eksport do plików tekstowych");
    setWindowTitle(header);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    platform::ui::addHeading(texts, header, this);
    texts->addWidget(new QLabel(import ? QStringLiteral("Importowanie wybranych danych do bieżącej firmy")
                                       : QStringLiteral("Eksportowanie wybranych danych bieżącej firmy"),
                                this));
    texts->addWidget(new QLabel(import ? QStringLiteral("z pliku zewnętrznego") : QStringLiteral("do pliku zewnętrznego"), this));
    top->addLayout(texts, 1);
    m_picture = new QLabel(this);
    m_picture->setPixmap(exchangePicture(import));
    m_picture->setVisible(vessa::GGG_PARAMETR_UZ_GRAFIKA != 0);
    top->addWidget(m_picture);
    layout->addLayout(top);

    // The order in which pages are added is their number: page() and showPage count from 1, the
    // stack from 0. nextClicked depends on these numbers, so a new page in between shifts its
    // cases.
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    // Page 1: export.
    auto *exportPage = new QWidget(m_pages);
    auto *exportLayout = new QVBoxLayout(exportPage);
    m_exportKinds = new QButtonGroup(this);
    exportLayout->addWidget(optionGroup(QStringLiteral("Rodzaj eksportu"),
                                        {QStringLiteral("Plan kont"), QStringLiteral("Kontrahenci"), QStringLiteral("Pracownicy"),
                                         QStringLiteral("Środki trwałe"), QStringLiteral("Dokumenty")},
                                        m_exportKinds, exportPage));
    const FileGroup exportFile = fileGroup(QStringLiteral("Plik eksportu"), textExchangeExportName(), 255, exportPage);
    m_exportGroup = exportFile.box;
    m_exportName = exportFile.entry;
    exportLayout->addWidget(m_exportGroup);
    m_wait = new QLabel(QStringLiteral("Proszę czekać..."), exportPage);
    m_wait->setVisible(false);
    exportLayout->addWidget(m_wait);
    exportLayout->addStretch(1);
    m_pages->addWidget(exportPage);

    // Page 2: import.
    auto *importPage = new QWidget(m_pages);
    auto *importLayout = new QVBoxLayout(importPage);
    m_importKinds = new QButtonGroup(this);
    // The order differs from the export list: employees come before contractors here. The ids of
    // the two groups are therefore not interchangeable.
    importLayout->addWidget(optionGroup(QStringLiteral("Rodzaj importu"),
                                        {QStringLiteral("Plan kont"), QStringLiteral("Pracownicy"), QStringLiteral("Kontrahenci"),
                                         QStringLiteral("Środki trwałe")},
                                        m_importKinds, importPage));
    const FileGroup importFile = fileGroup(QStringLiteral("Plik do zaimportowania"), textExchangeImportName(), 300, importPage);
    m_importName = importFile.entry;
    importLayout->addWidget(importFile.box);
    importLayout->addStretch(1);
    m_pages->addWidget(importPage);

    // Page 3: the match fields.
    auto *matchPage = new QWidget(m_pages);
    auto *matchLayout = new QVBoxLayout(matchPage);
    auto *matchGroup = new QGroupBox(QStringLiteral("Rekordy uzgadniaj wg:"), matchPage);
    auto *grid = new QGridLayout(matchGroup);
    grid->addWidget(new QLabel(QStringLiteral("Dostępne pola"), matchGroup), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Wybrane pola"), matchGroup), 0, 2);
    m_available = new QListWidget(matchGroup);
    m_chosen = new QListWidget(matchGroup);
    grid->addWidget(m_available, 1, 0);
    grid->addWidget(m_chosen, 1, 2);
    auto *moves = new QVBoxLayout;
    auto *right = new QToolButton(matchGroup);
    right->setArrowType(Qt::RightArrow);
    auto *left = new QToolButton(matchGroup);
    left->setArrowType(Qt::LeftArrow);
    moves->addStretch(1);
    moves->addWidget(right);
    moves->addWidget(left);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1);
    matchLayout->addWidget(matchGroup);
    m_pages->addWidget(matchPage);

    // Page 4: what happens to matched records.
    auto *overwritePage = new QWidget(m_pages);
    auto *overwriteLayout = new QVBoxLayout(overwritePage);
    auto *overwriteGroup = new QGroupBox(overwritePage);
    auto *overwriteChoices = new QVBoxLayout(overwriteGroup);
    // Both buttons share one parent, which makes them exclude each other without a button group.
    // runStagedImport reads m_overwrite alone; m_skip is its opposite.
    m_overwrite = new QRadioButton(QStringLiteral("Nadpisz rekordy uzgodnione"), overwriteGroup);
    m_skip = new QRadioButton(QStringLiteral("Pomiń rekordy uzgodnione"), overwriteGroup);
    m_overwrite->setChecked(true);
    overwriteChoices->addWidget(m_overwrite);
    overwriteChoices->addWidget(m_skip);
    overwriteLayout->addWidget(overwriteGroup);
    overwriteLayout->addStretch(1);
    m_pages->addWidget(overwritePage);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *next = new QPushButton(QStringLiteral("Dalej"), this);
    next->setToolTip(QStringLiteral("Ctrl + ->"));
    buttons->addWidget(next);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setToolTip(QStringLiteral("Esc"));
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // idClicked comes from the user's clicks and not from setChecked, which is why setExportKind
    // calls exportKindChanged itself.
    connect(m_exportKinds, &QButtonGroup::idClicked, this, [this] { exportKindChanged(); });
    // textChanged also fires for setText and clear, so browsing, or clearing an entry after a
    // success, updates the kept name too. The entries were filled before this connection, so
    // building the window changes nothing.
    connect(m_exportName, &QLineEdit::textChanged, this, [](const QString &text) { textExchangeExportName() = text; });
    connect(m_importName, &QLineEdit::textChanged, this, [](const QString &text) { textExchangeImportName() = text; });
    connect(exportFile.browse, &QToolButton::clicked, this, &TextExchangeWindow::exportBrowseClicked);
    connect(importFile.browse, &QToolButton::clicked, this, &TextExchangeWindow::importBrowseClicked);
    connect(right, &QToolButton::clicked, this, &TextExchangeWindow::moveRight);
    connect(left, &QToolButton::clicked, this, &TextExchangeWindow::moveLeft);
    connect(next, &QPushButton::clicked, this, &TextExchangeWindow::nextClicked);
    connect(close, &QPushButton::clicked, this, [this] { closeWith(platform::ui::Completed); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { nextClicked(); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { closeWith(platform::ui::Completed); });

    showPage(import ? 2 : 1);
    if (!import)
        exportKindChanged();
}

int TextExchangeWindow::page() const { return m_pages->currentIndex() + 1; }
// Pages not shown get an Ignored size policy, which takes them out of the stack's size hint.
void TextExchangeWindow::showPage(int page)
{
    // Only the page shown counts for the window's size: a short page leaves no gap.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(i == page - 1 ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                          i == page - 1 ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_pages->setCurrentIndex(page - 1);
    // The size policies have just changed; the layout is recalculated now so that sizeHint below
    // already fits the new page.
    if (layout())
        layout()->activate();
    // The width stays as the user has it; just the height follows the page.
    resize(width(), sizeHint().height());
}

// Selects a kind from code with the same effects as a click, including the new caption and the
// possible clearing of the name.
void TextExchangeWindow::setExportKind(ExportKind kind)
{
    m_exportKinds->button(kind)->setChecked(true);
    exportKindChanged();
}

TextExchangeWindow::ExportKind TextExchangeWindow::exportKind() const { return ExportKind(m_exportKinds->checkedId()); }

void TextExchangeWindow::setImportKind(ImportKind kind) { m_importKinds->button(kind)->setChecked(true); }

// Documents go to a folder, the other kinds to a single file, so the caption follows the kind.
void TextExchangeWindow::exportKindChanged()
{
    const bool documents = exportKind() == ExportDocuments;
    m_exportGroup->setTitle(documents ? QStringLiteral("Katalog eksportu") : QStringLiteral("Plik eksportu"));
    // A file name is no folder.
    const QString name = clipped(m_exportName->text());
    // A dot fourth from the end is taken as the start of a three-letter extension: in "plan.txt"
    // (8 characters) position 4 is the dot and the entry is cleared, while "C:\dane" has "d" at
    // position 3 and stays. The length test keeps at() within the text.
    if (documents && name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('.'))
        m_exportName->clear();
}

void TextExchangeWindow::exportBrowseClicked()
{
    // The button does nothing when the mode reads as a number other than 0.
    if (platform::runtime::numberFromText(m_mode) != 0)
        return;
    if (exportKind() == ExportDocuments) {
        const QString folder = platform::ui::directoryName(QStringLiteral("Wybierz katalog plików"), m_exportName->text());
        // An empty answer leaves the entry as it was.
        if (!folder.isEmpty())
            m_exportName->setText(folder);
        return;
    }
    const QString file = platform::ui::saveFileName(QStringLiteral("Zapisz plik jako"), m_exportName->text(),
                                                    QStringLiteral("Pliki tekstowe (*.txt)"));
    // The extension is added here so the user sees it; runExport applies withTextExtension again
    // because the name may also be typed by hand.
    if (!file.isEmpty())
        m_exportName->setText(withTextExtension(file));
}

void TextExchangeWindow::importBrowseClicked()
{
    const QString file = platform::ui::openFileName(QStringLiteral("Wybierz plik wymiany"), m_importName->text(),
                                                    QStringLiteral("Pliki wymiany (*.txt)|Wszystkie pliki (*)"));
    if (!file.isEmpty())
        m_importName->setText(file);
}

// takeItem releases the item from one list and addItem gives it to the other, so it keeps the
// column name stored in it. Items are appended, so the order of choosing is the order in which
// runStagedImport passes the columns on.
void TextExchangeWindow::moveRight()
{
    const int row = m_available->currentRow();
    if (row < 0)
        return;
    m_chosen->addItem(m_available->takeItem(row));
    // Keeps a row selected so that repeated clicks move one field after another. Taking row 2 of 3
    // leaves 2 rows, and min(2, 1) selects row 1; after the last item the result is -1, no
    // selection, and the next click returns early.
    m_available->setCurrentRow(std::min(row, m_available->count() - 1));
}

// The reverse of moveRight. The field goes to the end of the available list, not back to its
// former place.
void TextExchangeWindow::moveLeft()
{
    const int row = m_chosen->currentRow();
    if (row < 0)
        return;
    m_available->addItem(m_chosen->takeItem(row));
    m_chosen->setCurrentRow(std::min(row, m_chosen->count() - 1));
}

// Override cursors are stacked, so a call with true needs exactly one with false on every way out,
// early returns included.
void TextExchangeWindow::setWaiting(bool on)
{
    m_wait->setVisible(on);
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The work that follows blocks the event loop, so the label and cursor are painted now.
        // User input is left out, otherwise a second click on the next button could start the same
        // work again from here.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

// Runs the action of the page shown, for the button and for Ctrl+Right alike. Page 3 insists on at
// least one match field before it lets the user on; the default case is page 4.
void TextExchangeWindow::nextClicked()
{
    switch (page()) {
    case 1: runExport(); break;
    case 2: importPageNext(); break;
    case 3:
        if (m_chosen->count() == 0) {
            platform::ui::information(QStringLiteral("Proszę wybrać co najmniej jedno pole, według którego będą uzgadniane rekordy."));
            return;
        }
        showPage(4);
        break;
    default: runStagedImport(); break;
    }
}

void TextExchangeWindow::runExport()
{
    const ExportKind kind = exportKind();
    const QString name = clipped(m_exportName->text());
    if (name.isEmpty()) {
        platform::ui::information(kind == ExportDocuments ? QStringLiteral("Proszę wybrać katalog eksportu.")
                                                          : QStringLiteral("Proszę wybrać plik eksportu."));
        return;
    }
    setWaiting(true);
    // For documents a 0 from DOKUMENTY_PRZEG ends the export before the exporter is made. The
    // waiting state has to be taken back here, as the common call below is not reached.
    if (kind == ExportDocuments && fanvor::DOKUMENTY_PRZEG(QStringLiteral("1")) == 0) {
        setWaiting(false);
        return;
    }
    TextExchangeExport exporter(db(), vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYTKOWNIKA_NR);
    bool written = false;
    switch (kind) {
    case ExportChart: written = exporter.chartOfAccounts(withTextExtension(name)); break;
    case ExportContractors: written = exporter.contractors(withTextExtension(name)); break;
    case ExportEmployees: written = exporter.employees(withTextExtension(name)); break;
    case ExportAssets: written = exporter.fixedAssets(withTextExtension(name)); break;
    // The name goes in without an extension because it is a folder; the files inside have the
    // fixed names of their record layouts.
    case ExportDocuments: written = exporter.documents(name); break;
    }
    setWaiting(false);
    // A failed export was told; the names stay for another try.
    if (!written)
        return;
    // Through textChanged this also empties the names kept between windows.
    m_exportName->clear();
    m_importName->clear();
    platform::ui::information(QStringLiteral("Zakończono eksport danych."));
}

// Maps the chosen import kind to the one the staged import works with. Contractors are the default
// case; the chart of accounts has no kind of its own here, as importPageNext finishes it before
// asking.
MasterKind TextExchangeWindow::masterKind() const
{
    switch (ImportKind(m_importKinds->checkedId())) {
    case ImportEmployees: return MasterKind::Employees;
    case ImportAssets: return MasterKind::Assets;
    default: break;
    }
    return MasterKind::Contractors;
}

void TextExchangeWindow::importPageNext()
{
    const QString name = clipped(m_importName->text());
    if (name.isEmpty()) {
        platform::ui::information(QStringLiteral("Proszę wybrać plik importowy."));
        return;
    }
    // The chart needs neither match fields nor an overwrite choice, so it is imported at once and
    // the window stays on page 2. The name is cleared only after a success, so another try can
    // start from it.
    if (m_importKinds->checkedId() == ImportChart) {
        setWaiting(true);
        const ChartImportResult result = ChartImport(db()).run(name);
        setWaiting(false);
        if (result == ChartImportResult::Imported) {
            platform::ui::information(kImported);
            m_importName->clear();
        }
        return;
    }
    // The fields depend on the kind, which may have changed since the last visit; both lists are
    // therefore rebuilt and an earlier choice is dropped.
    m_available->clear();
    m_chosen->clear();
    for (const MatchField &field : availableMatchFields(masterKind())) {
        auto *item = new QListWidgetItem(field.label, m_available);
        // The user sees the label, while the import needs the column; it travels with the item
        // between the lists.
        item->setData(Qt::UserRole, field.column);
    }
    // With a first row selected, the right arrow works without a prior click in the list.
    m_available->setCurrentRow(0);
    showPage(3);
}

// Collects the choices of pages 2 to 4, loads the file and then imports it step by step. The
// import object lives on this stack frame, which outlasts the run window that refers to it.
void TextExchangeWindow::runStagedImport()
{
    QStringList chosen;
    for (int i = 0; i < m_chosen->count(); ++i)
        chosen << m_chosen->item(i)->data(Qt::UserRole).toString();
    const MasterKind kind = masterKind();
    MasterDataImport import(db(), kind, chosen, m_overwrite->isChecked());
    bool loaded = false;
    {
        // The block limits the note's life to stages 1 and 2, so it is gone before the stage 3
        // window opens. The observer holds a reference to the note and must not be called once the
        // block has ended.
        BusyNote note(QStringLiteral("Trwa wczytywanie pliku do pamięci..."), this, QStringLiteral("Import danych - etap 1/3"));
        import.setStageObserver([&note](int stage) {
            if (stage == 2)
                note.setText(QStringLiteral("Import danych - etap 2/3"), QStringLiteral("Trwa wczytywanie danych do bufora..."));
        });
        loaded = import.load(clipped(m_importName->text()));
    }
    // A file that could not be read was told; the name stays for another try.
    if (!loaded) {
        showPage(2);
        return;
    }
    // When m_runStage is set, it takes the place of the progress window and has to carry the
    // import through itself.
    if (m_runStage) {
        m_runStage(import);
    } else {
        MasterImportRunWindow stage(import, windowServices(), this);
        // The result of run is not used: an interrupted import goes on to the same summary, with
        // the counts the import reached.
        stage.run();
    }
    // Polish needs three forms of the noun after a number: 1 linię, 2 linie, 5 linii.
    const auto lines = [](qint64 count) {
        return countedNoun(count, QStringLiteral("linię"), QStringLiteral("linie"), QStringLiteral("linii"));
    };
    // The refused lines were told one by one as they were found; the end tells the file imported.
    const QString counts = QStringLiteral("|Zaimportowano %1, odrzucono %2.").arg(lines(import.done()), lines(import.refused()));
    // The pointer to the report is added just when at least one line was refused.
    platform::ui::information(kImported + counts
                              + (import.refused() > 0 ? QStringLiteral("|Odrzucone linie z przyczynami wymienia „Raport z importu”.")
                                                      : QString()));
    // Opens the results for the kind read at the start of this method; an empty m_openResults
    // skips the step.
    if (m_openResults)
        m_openResults(importContext(kind));
    // Back to page 2 with nothing left of this run, ready for another file.
    m_importName->clear();
    m_available->clear();
    m_chosen->clear();
    showPage(2);
}

// Does nothing without a current database or with company id 0, since the window's imports and
// exports work on both.
void EXPIMP_TXT(const QString &mode)
{
    if (!platform::sql::Database::current() || vessa::DANE_ID_FIRMY == 0)
        return;
    TextExchangeWindow window(mode, windowServices());
    window.run();
}

namespace {
// A static object, so the registration happens during start-up, before anything can call the name.
// A missing argument is not "import" and so opens the export window; the empty result stands for a
// procedure that returns nothing.
const ExportRegistrar exportExchange(QStringLiteral("EXPIMP_TXT"), {QStringLiteral("Tryb")}, [](const QStringList &a) {
    EXPIMP_TXT(a.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
