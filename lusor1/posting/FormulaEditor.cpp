/*
 * Lets the user write a formula beside a tree of variables, functions and operators whose code can
 * be inserted at the caret. EDYTORFORMULNOWY prepares the setup, sourceVariableTree reads the
 * variables from the database, and runFormulaEditor shows the window and hands back its result.
 * The window keeps its nodes in a flat list; each tree item carries its index in that list, and
 * the handlers work through this index. The result starts as the caller's value and is replaced
 * only by a save within the length limit.
 */
#include "FormulaEditor.h"

#include "CodeEditor.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

// A fixed leaf of the tree. The texts are UTF-8 literals because the Polish letters do not fit
// Latin-1; entries() converts them with fromUtf8.
struct Entry {
    const char *shown;
    // Must not be empty: a node without code counts as a folder and could not be inserted.
    const char *inserted;
    const char *description;
};

const Entry kFunctions[] = {
    {"Ustal analitykę",
     "dbo.KB_LusorUstalAnalityke('KONTO',@id_lata_obrot,@id_firmy,@kod_kontrahenta,@kod_platnika,0,'KOD',@id_magazynu,"
     "@id_magazynu_skojarzonego,@id_kasy,@id_rachunku,@kod_pracownika,@id_urzedu,@id_kategorii,@id_qj_zrdanych)",
     "Funkcja ustala numer analityczny zawarty w koncie pod znakiem 'x', na podstawie zmiennych i parametrów. KONTO-numer "
     "konta ze znakiem x (analityką), w postaci wyrażenia lub zmiennej; KOD-kod rodzaju analityki ('KON'-kontrahent, "
     "'PLA'-płatnik, 'PRA'-pracownik, 'URZ'-urząd, 'MAG' magazyn, 'MGS' magazyn skojarzony (dla MP źródłowy, dla MW "
     "docelowy)'KAS' kasa, 'KAT'-kategoria asortymentowa, 'RNK'-rachunek bankowy, 'BEZ'-bez analityki)"},
    {"Okres z daty", "dbo.KB_OkresTelvoaZDaty(DATA)",
     "Funkcja wylicza na podstawie podanej daty wartość okresu.Parametr DATA może być liczbą, zmienną lub funkcją, "
     "zawierającą datę w postaci liczby 5-cio cyfrowej, właściwej dla środowiska Telvoa.  Zwracana data posiada ten sam "
     "format"},
    {"Ustal konto odchyłki", "dbo.KB_LusorUstalKontoOdchylki(@id_qj_zrdanych,KOD)",
     "Funkcja zwraca numer zdefiniowanego konta dla rodzaju odchyłki. KOD-dowolna wartość ze zbioru: 'netto(+); konto wn', "
     "'netto(-); konto wn', 'netto(+); konto ma', netto(-); konto ma'"},
    {"Podaj kurs waluty", "dbo.fn_qj_ZwrocKursWaluty(@NrBanku,@SymbolWaluty,@Data,@Rodzaj)",
     "Funkcja pobiera kurs waluty z tabeli kursów. @NrBanku-numer banku, @SymbolWaluty-symbol waluty, @Data-data notowania, "
     "@Rodzaj- 1-kurs zakupu, 2-kurs sprzedaży, 3-kurs średni"},
};

const Entry kOperators[] = {
    {"AND", "AND ()", ""}, {"OR", "OR ()", ""},       {"=", "=", ""},   {">", ">", ""},
    {"<", "<", ""},        {"LIKE", "LIKE '%%'", ""}, {"IN", "IN ()", ""}, {"CASE", "CASE ? WHEN ? THEN ? ELSE ? END", ""},
};

// Builds one folder and its leaves from the half-open range begin to end. The folder has level -1,
// top depth and collapsed, and must come first, because fillTree finds a leaf's parent among the
// nodes before it.
QList<ObjectTreeNode> entries(const char *folder, int folderIcon, int icon, const Entry *begin, const Entry *end)
{
    QList<ObjectTreeNode> nodes{{QString::fromUtf8(folder), folderIcon, -1, {}, {}, true}};
    for (const Entry *e = begin; e != end; ++e)
        nodes.append({QString::fromUtf8(e->shown), icon, 2, QString::fromUtf8(e->inserted), QString::fromUtf8(e->description), true});
    return nodes;
}

QIcon iconFor(const QString &file)
{
    // No icon files ship with the library: the folder kinds get the style's own pictures.
    QStyle *style = QApplication::style();
    const QString name = file.toLower();
    // The folder test comes first, so a name that also contains "fn" or "operator" still gets the
    // directory picture. The name was lowered before, so "~Folder_po.ico" matches too.
    if (name.contains(QLatin1String("folder")) || name.contains(QLatin1String("kategoria")) || name.contains(QLatin1String("poladodatkowe")))
        return style->standardIcon(QStyle::SP_DirIcon);
    if (name.contains(QLatin1String("fn")) || name.contains(QLatin1String("operator")))
        return style->standardIcon(QStyle::SP_ArrowRight);
    return style->standardIcon(QStyle::SP_FileIcon);
}

} // namespace

QList<ObjectTreeNode> functionNodes(int folderIcon, int icon)
{
    return entries("Funkcje", folderIcon, icon, std::begin(kFunctions), std::end(kFunctions));
}

QList<ObjectTreeNode> operatorNodes(int folderIcon, int icon)
{
    return entries("Operatory", folderIcon, icon, std::begin(kOperators), std::end(kOperators));
}

// The order matters here: the base class reads procedureName before setup is moved away, and
// m_nodes and m_result copy from m_setup, which is declared ahead of them in the class.
FormulaEditorWindow::FormulaEditorWindow(Setup setup, Services services, QWidget *parent)
    : ui::Window(setup.procedureName, std::move(services), parent), m_setup(std::move(setup)), m_nodes(m_setup.nodes),
      m_result(m_setup.initialResult)
{
    setWindowTitle(QStringLiteral("Edytor formuł"));
    setMinimumSize(370, 250);
    auto *layout = new QVBoxLayout(this);

    auto *toolbar = new QHBoxLayout;
    auto addButton = [&](const QString &text, const QString &tip, void (FormulaEditorWindow::*handler)()) {
        auto *button = new QPushButton(text, this);
        button->setToolTip(tip);
        // Qt makes push buttons inside a dialog auto-default, which would let Enter press them;
        // the toolbar buttons opt out.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        toolbar->addWidget(button);
        return button;
    };
    layout->addLayout(toolbar);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    m_tree = new QTreeWidget(splitter);
    m_tree->setHeaderLabel(QStringLiteral("Lista dostępnych obiektów"));
    m_tree->setRootIsDecorated(true);
    m_editor = new CodeEditor(splitter);
    // Adding the tree first fixes the positions: index 0 is the tree, index 1 the editor. The
    // stretch factor below therefore gives extra width to the editor.
    splitter->addWidget(m_tree);
    splitter->addWidget(m_editor);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    m_hint = new QLabel(this);
    m_hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    layout->addWidget(m_hint);
    layout->addWidget(m_description);
    auto *status = new QHBoxLayout;
    auto *caret = new QLabel(this);
    m_editor->showCaretIn(caret);
    status->addWidget(caret);
    status->addStretch(1);
    status->addWidget(new QLabel(QStringLiteral("Dekretowanie dokumentów"), this));
    layout->addLayout(status);

    // The find buttons act on the editor; the rest on the window.
    auto *find = new QPushButton(QStringLiteral("Szukaj"), this);
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, m_editor, [this] { m_editor->showFind(false); });
    toolbar->addWidget(find);
    auto *replace = new QPushButton(QStringLiteral("Zamień"), this);
    replace->setAutoDefault(false);
    connect(replace, &QPushButton::clicked, m_editor, [this] { m_editor->showFind(true); });
    toolbar->addWidget(replace);
    addButton(QStringLiteral("Importuj"), QStringLiteral("Importuj z pliku tekstowego"), &FormulaEditorWindow::importClicked);
    addButton(QStringLiteral("Eksportuj"), QStringLiteral("Eksportuj do pliku tekstowego"), &FormulaEditorWindow::exportClicked);
    addButton(QStringLiteral("Zapisz"), QStringLiteral("Zapisz i zamknij (F10)"), &FormulaEditorWindow::saveClicked);
    addButton(QStringLiteral("Drukuj"), {}, &FormulaEditorWindow::printClicked);
    toolbar->addStretch(1);

    m_editor->setText(m_setup.formula.trimmed());
    m_editor->setCursorPosition(0, 0);
    auto *relay = new EditorEventRelay(m_editor);
    // Connected only after the formula has been loaded, so that filling the editor does not count
    // as a change and Esc on an untouched formula closes without a question.
    connect(relay, &EditorEventRelay::change, this, [this] { m_changed = true; });

    fillTree(m_setup.icons);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) { selectNode(indexOf(current)); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { activateNode(indexOf(item)); });
    // The filter sees Enter and Space before the tree does, so eventFilter can give them their own
    // meaning instead of the tree's default handling.
    m_tree->installEventFilter(this);

    keepOwnKeys(m_editor);
    keepOwnKeys(m_tree);
    bindKey(QKeySequence(Qt::Key_Escape), [this] { escapePressed(); });
    bindKey(QKeySequence(Qt::Key_F10), [this] { saveClicked(); });
    // Bound to the window, so it selects the formula's text even when the tree has the focus, and
    // then moves the focus to the editor.
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
        m_editor->selectAll();
        m_editor->setFocus();
    });
    // Cancelled is the starting response; saveClicked is the handler that closes with Completed.
    setResponse(ui::Cancelled);
    setWindowTitle(m_setup.title);
    m_editor->setFocus();
}

FormulaEditorWindow::~FormulaEditorWindow() = default;

// Turns the flat node list into nested items. For levels 1, -2, 3, -2 the second -2 has depth 2
// and takes parents[0], the first node, as its parent; the list is then cut to one entry and the
// new item appended, so later nodes of depth 3 go below it.
void FormulaEditorWindow::fillTree(const QStringList &icons)
{
    QList<QTreeWidgetItem *> parents; // by depth
    for (int i = 0; i < m_nodes.size(); ++i) {
        const ObjectTreeNode &node = m_nodes[i];
        const int depth = qMax(1, qAbs(node.POZIOM));
        // A node whose depth skips a level, such as 3 directly after 1, finds no parent in the
        // list and becomes a top-level item.
        QTreeWidgetItem *parent = depth > 1 && parents.size() >= depth - 1 ? parents[depth - 2] : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, node.NAZWA.left(49));
        // Icon numbers start at 1 and the list at 0. A number outside the list yields an empty
        // name, for which iconFor returns the file picture.
        item->setIcon(0, iconFor(icons.value(node.IKONA - 1)));
        item->setData(0, Qt::UserRole, i);
        if (!node.AKTYWNOSC)
            item->setForeground(0, QColor(Qt::gray));
        parents = parents.mid(0, depth - 1);
        parents.append(item);
        // Keeps m_items parallel to m_nodes, one item per node at the same index; spacePressed and
        // item() rely on this.
        m_items.append(item);
    }
    // Expansion waits for a second pass, when every item already has its children.
    for (int i = 0; i < m_nodes.size(); ++i)
        m_items[i]->setExpanded(m_nodes[i].POZIOM > 0);
}

QTreeWidgetItem *FormulaEditorWindow::item(int index) const { return m_items.value(index); }

int FormulaEditorWindow::indexOf(const QTreeWidgetItem *item) const
{
    // Without an item the answer is -1, which the node handlers reject by their range check.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void FormulaEditorWindow::selectNode(int index)
{
    if (index < 0 || index >= m_nodes.size())
        return;
    const ObjectTreeNode &node = m_nodes[index];
    m_hint->setText(node.KODFORMULY);
    m_description->setText(node.OPIS);
    QPalette palette = m_description->palette();
    // An unusable node shows its description in red; for a variable from sourceVariableTree that
    // text is the reason it cannot be used.
    palette.setColor(QPalette::WindowText, node.AKTYWNOSC ? QColor(Qt::black) : QColor(Qt::red));
    m_description->setPalette(palette);
}

void FormulaEditorWindow::activateNode(int index)
{
    if (index < 0 || index >= m_nodes.size())
        return;
    ObjectTreeNode &node = m_nodes[index];
    // Folders are sorted out before the usability check, so an unusable folder is ignored by
    // spacePressed rather than answered with the warning.
    if (node.isFolder()) {
        spacePressed(index);
        return;
    }
    // With warnOnUnusableLeaf off, an unusable leaf is inserted like any other.
    if (!node.AKTYWNOSC && m_setup.warnOnUnusableLeaf) {
        ui::warning(kOnlyForLines);
        return;
    }
    m_editor->insertAtCaret(node.KODFORMULY);
}

void FormulaEditorWindow::spacePressed(int index)
{
    if (index < 0 || index >= m_nodes.size())
        return;
    ObjectTreeNode &node = m_nodes[index];
    if (!node.isFolder() || !node.AKTYWNOSC)
        return;
    // Only the sign flips: -2 becomes 2 and the folder opens, 2 becomes -2 and it closes. The
    // depth, taken from the absolute value, stays the same.
    node.POZIOM = -node.POZIOM;
    m_items[index]->setExpanded(node.POZIOM > 0);
}

bool FormulaEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int index = indexOf(m_tree->currentItem());
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            activateNode(index);
            // The key is consumed even when no item is current, so it does not reach the tree.
            return true;
        }
        if (key == Qt::Key_Space) {
            spacePressed(index);
            return true;
        }
    }
    return ui::Window::eventFilter(watched, event);
}

void FormulaEditorWindow::escapePressed()
{
    // m_changed is not reset once set, so typing a character and deleting it again still brings
    // the question.
    if (!m_changed || ui::askYes(QStringLiteral("Czy chcesz wyjść bez zapisu?"))) {
        closeWith(ui::Cancelled);
        return;
    }
    m_editor->setFocus();
}

void FormulaEditorWindow::saveClicked()
{
    const QString text = m_editor->text();
    // Exactly 1000 characters are accepted, 1001 are refused. After a refusal the window stays
    // open with the text intact and m_result unchanged.
    if (text.size() > kMaxLength) {
        ui::warning(QStringLiteral("Długość formuły nie może przekraczać 1000 znaków"));
        return;
    }
    m_result = text;
    closeWith(ui::Completed);
}

void FormulaEditorWindow::importClicked() { m_editor->importFromFile(); }

void FormulaEditorWindow::exportClicked()
{
    m_editor->exportToFile(QStringLiteral("Zapisz formułę do pliku"), QStringLiteral("Formuła została zapisana do pliku |"));
}

void FormulaEditorWindow::printClicked()
{
    // The titles of formulaEditorTitle end in a blank, which is cut off for the printout.
    m_editor->printWithPreview(windowTitle().trimmed());
    m_editor->setFocus();
}

QString formulaEditorTitle(const QString &mode)
{
    // Works on a copy, since remove() changes the string in place. Only trailing blanks go, so
    // "NAG  " matches "NAG" while " NAG" gets the general title.
    const QString trimmed = QString(mode).remove(QRegularExpression(QStringLiteral(" +$")));
    if (trimmed == QLatin1String("POZ"))
        return QStringLiteral("Edytor formuł (tryb: definicja dla pozycji dokumentu) ");
    if (trimmed == QLatin1String("NAG"))
        return QStringLiteral("Edytor formuł (tryb: definicja dla nagłówka dokumentu) ");
    return QStringLiteral("Edytor formuł ");
}

// Builds three levels: the open root "Zmienne" at 1, each group collapsed at -2 and its variables
// at 3. The nodes are appended in display order, each group directly followed by its variables, as
// fillTree needs. Only SqlError is caught; a group whose variables cannot be read remains as an
// empty folder.
QList<ObjectTreeNode> sourceVariableTree(platform::sql::Database &db, const QString &mode, int source)
{
    const bool header = QString(mode).remove(QRegularExpression(QStringLiteral(" +$"))) == QLatin1String("NAG");
    QList<ObjectTreeNode> nodes{{QStringLiteral("Zmienne"), 1, 1, {}, {}, true}};
    platform::sql::Rows groups;
    try {
        groups = db.select(QStringLiteral("SELECT NAZWA, OPIS, KOD_GRUPY FROM QJD_DEF_ZMIENNEJ_GRUPA WHERE ID_QJ_ZRDANYCH = ? "
                                          "ORDER BY KOD_TREE"),
                           {source});
    } catch (const platform::sql::SqlError &) {
        // A failed query leaves its part of the tree empty.
    }
    for (const auto &group : groups.rows) {
        const QString code = group[2].toString();
        nodes.append({group[0].toString().left(49), code == QLatin1String("UZY") ? 2 : 1, -2, {}, group[1].toString().left(255), true});
        platform::sql::Rows variables;
        try {
            variables = db.select(QStringLiteral("SELECT NAZWA_SQL, LOKALIZACJA, OPIS FROM QJD_DEFINICJA_ZMIENNEJ "
                                                 "WHERE ID_QJ_ZRDANYCH = ? AND KOD_GRUPY = ?"),
                                  {source, code});
        } catch (const platform::sql::SqlError &) {
        }
        for (const auto &variable : variables.rows) {
            const QString name = variable[0].toString().left(30);
            // In header mode a variable located at "POZ" stays visible but unusable, with the
            // reason in place of its description. In other modes every variable is usable.
            const bool lineOnly = header && variable[1].toString().left(30).trimmed() == QLatin1String("POZ");
            nodes.append({name.left(49), 3, 3, name, lineOnly ? kOnlyForLines : variable[2].toString().left(500), !lineOnly});
        }
    }
    return nodes + functionNodes(4, 4) + operatorNodes(5, 5);
}

// The window is a local object, so its result is copied out before it is destroyed. After a cancel
// this is still initialResult.
QString runFormulaEditor(FormulaEditorWindow::Setup setup)
{
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    FormulaEditorWindow window(std::move(setup), windowServices());
    window.run();
    return window.result();
}

QString EDYTORFORMULNOWY(const QString &mode, const QString &formula)
{
    FormulaEditorWindow::Setup setup;
    setup.procedureName = QStringLiteral("EdytorFormulNowy");
    setup.title = formulaEditorTitle(mode);
    setup.formula = formula;
    // Kept untrimmed, although the editor shows the formula trimmed: for " a " a cancel returns "
    // a ", while saving the untouched text returns "a".
    setup.initialResult = formula;
    // The position gives the number used in the nodes: 1 the general folder, 2 the "UZY" group, 3
    // a variable, 4 functions and 5 operators.
    setup.icons = {QStringLiteral("~folder.ico"), QStringLiteral("~Folder_po.ico"), QStringLiteral("~sql.ico"),
                   QStringLiteral("~fn.ico"), QStringLiteral("~Operator.ico")};
    // Without a current database the editor still opens, with an empty "Zmienne" folder and the
    // fixed functions and operators.
    if (platform::sql::Database *database = platform::sql::Database::current())
        setup.nodes = sourceVariableTree(*database, mode, GLO_ID_ZRODLA_SCHEMATOW);
    else
        setup.nodes = QList<ObjectTreeNode>{{QStringLiteral("Zmienne"), 1, 1, {}, {}, true}} + functionNodes(4, 4) + operatorNodes(5, 5);
    return runFormulaEditor(std::move(setup));
}

namespace {
const ExportRegistrar formulaEditorExport(QStringLiteral("EDYTORFORMULNOWY"), {QStringLiteral("Tryb"), QStringLiteral("Formuła")},
                                          [](const QStringList &arguments) {
                                              // Arguments are taken by position, the mode first
                                              // and the formula second; value() turns a missing
                                              // one into an empty string.
                                              return EDYTORFORMULNOWY(arguments.value(0), arguments.value(1));
                                          });
} // namespace

} // namespace lusor1
