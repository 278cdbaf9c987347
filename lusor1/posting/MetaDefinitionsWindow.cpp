/*
 * Shows the meta definitions of one document type on five tabs and lets the user add, change,
 * delete, copy and paste them. A tree on the left picks the type; its signal hands the type to the
 * logic object and reloads the lists. Buttons and keys meet in one request handler, which passes
 * deletions to the logic class and additions and changes to the record forms. Three of the tabs
 * exchange their record with the form through a global variable, and the outcome comes back in the
 * global response, so it has to be read before another window runs.
 */
#include "MetaDefinitionsWindow.h"

#include "AmountTypeForm.h"
#include "ConditionKindForm.h"
#include "DescriptionTypeForm.h"
#include "DocumentTypeTree.h"
#include "MetaDefinitionForm.h"
#include "MetaWindows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/import/BusyNote.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

// The two tabs of meta definitions: their kind for the form and the copy, and their table.
struct DefinitionTab {
    // The form and the copy procedure number the same two tabs differently: extra actions are 2
    // and 0, posting parameters 5 and 1. Mixing them up would address the wrong kind of
    // definition.
    int formKind;
    int copyKind;
    const char *table;
    // One column name serves three tables: the definitions, their value lists and the table of
    // uses. removeDefinition() relies on that when it builds its statements.
    const char *id;
    const char *uses;
    const char *usedRefused;
};

// Every tab but ExtraActions gives the parameter row, so callers first make sure they are on one
// of the two definition tabs.
const DefinitionTab &definitionTab(MetaDefinitions::Tab tab)
{
    static const DefinitionTab action{2, 0, "QJD_RODZAJ_WART_DOD_DEKR", "ID_RODZAJU_WART", "QJS_WART_DOD_DEKR",
                                      "Nie można usunąć definicji, która użyta|została w definicjach dekretów!"};
    static const DefinitionTab parameter{5, 1, "QJD_OBIEKTY_INNE", "ID_OBIEKTU", "QJS_DEFINICJA_INNE",
                                         "Nie można usunąć definicji, która użyta została|w definicjach ustawień parametrów!"};
    return tab == MetaDefinitions::ExtraActions ? action : parameter;
}

// Entry 0 belongs to extra actions and entry 1 to posting parameters, the order removeDefinition()
// picks by.
const QString kValueTables[] = {QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("QJD_FUNKCJE_INNE")};

// The tabs that offer copy and paste; the other three have neither the buttons nor any effect of
// the keys.
bool isDefinitionTab(int tab) { return tab == MetaDefinitions::ExtraActions || tab == MetaDefinitions::PostingParameters; }

} // namespace

// A type of 0 stands for no selection: the window then empties its lists and ignores requests.
void MetaDefinitions::select(qint64 type, const QString &postingKinds)
{
    m_type = type;
    m_postingKinds = postingKinds;
}

// The procedure wants the source's kind as well as its id, so the kind is looked up first, under
// the same guard; if the lookup fails, the procedure is not called.
bool MetaDefinitions::rebuildTypes()
{
    return ui::sqlGuard([&] {
        const auto kind = db().scalar(QStringLiteral("SELECT ID_TYPU_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {m_source});
        db().call(QStringLiteral("pr_qj_IniTypyDok"), {m_source, kind.toLongLong(), vessa::GGG_MODUL_KASY, vessa::GGG_MODUL_FAKTURY});
    });
}

// Runs as the second server step of a refresh, after rebuildTypes() has succeeded.
bool MetaDefinitions::attachTypesToSchemas()
{
    return ui::sqlGuard([&] { db().call(QStringLiteral("pr_qjs_AktualizujTypyDok"), {m_source}); });
}

// True means stop. A count that could not be read also answers true, so nothing is deleted while
// its use is unknown. The ids must match the placeholders one for one, which is why a caller with
// two placeholders passes the id twice.
bool MetaDefinitions::refuseWhenUsed(const QString &countSql, const QVariantList &ids, const QString &message)
{
    qint64 uses = 0;
    if (!ui::sqlGuard([&] { uses = db().scalar(countSql, ids).toLongLong(); }))
        return true;
    if (uses > 0) {
        ormit::MSG_OST(message);
        return true;
    }
    return false;
}

// Unlike the other removals, this one names the schemas that stand in the way and leaves the
// deletion to the condition form, run with a delete request. Success is therefore read from the
// global response and not from a statement.
bool MetaDefinitions::removeConditionKind(qint64 id)
{
    QStringList schemas;
    if (!ui::sqlGuard([&] {
            // A schema may use the condition in several groups; DISTINCT lists it once. Two
            // schemas A and B end the message with "Schematy: A, B".
            const auto rows = db().select(
                QStringLiteral("SELECT DISTINCT S.NAZWA_SCHEMATU FROM QJS_WARUNEK_DEKR W JOIN QJS_GRUPA_WARUNKOW G ON G.ID_GRUPY = W.ID_GRUPY "
                               "JOIN QJS_DEFINICJA_DEKRETU D ON D.ID_DEFINICJI = G.ID_DEFINICJI "
                               "JOIN QJS_SCHEMAT_KSIEGOWANIA S ON S.ID_SCHEMATU = D.ID_SCHEMATU WHERE W.ID_RODZAJU_WARUNKU = ? ORDER BY 1"),
                {id});
            for (const QVariantList &row : rows.rows)
                schemas << row[0].toString().trimmed();
        }))
        return false;
    if (!schemas.isEmpty()) {
        ormit::MSG_INF(QStringLiteral("Wybranego warunku nie można usunąć, ponieważ|został on zdefiniowany w schematach księgowania!|")
                       + QStringLiteral("Schematy: ") + schemas.join(QStringLiteral(", ")));
        return false;
    }
    if (!ui::askYes(QStringLiteral("Czy napewno chcesz usunąć definicję warunku?")))
        return false;
    // Emptied first, so no value from an earlier edit travels along. The record and the request
    // must both be in place before the form is called, since it takes no arguments.
    QJDRWD = ConditionKindRecord{};
    QJDRWD.id = id;
    vessa::GLOBALREQUEST = vessa::DeleteRecord;
    DEFWARUNKU_UPDATE();
    return vessa::GLOBALRESPONSE == vessa::RequestCompleted;
}

// The use is checked before the question, so the user is not asked to confirm a deletion that
// would then be refused.
bool MetaDefinitions::removeAmountType(qint64 id)
{
    if (refuseWhenUsed(QStringLiteral("SELECT COUNT(*) FROM QJS_DEFINICJA_DEKRETU WHERE ID_TYPU_KWOTY = ?"), {id},
                       QStringLiteral("Nie można usunąć typu kwoty, który użyty|został w definicjach dekretów!")))
        return false;
    if (!ui::askYes(QStringLiteral("Czy napewno chcesz usunąć typ kwoty?")))
        return false;
    return ui::sqlGuard([&] { db().exec(QStringLiteral("DELETE FROM QJD_TYP_KWOTY WHERE ID_TYPU_KWOTY = ?"), {id}); });
}

// A description type can be used in two tables, and the two counts are added in one select: none
// in posting definitions and two in document types make 2, which refuses the deletion.
bool MetaDefinitions::removeDescriptionType(qint64 id)
{
    if (refuseWhenUsed(QStringLiteral("SELECT (SELECT COUNT(*) FROM QJS_DEFINICJA_DEKRETU WHERE ID_TYPU_OPISU = ?) + "
                                      "(SELECT COUNT(*) FROM QJS_TYP_DOK WHERE ID_TYPU_OPISU = ?)"),
                       {id, id}, QStringLiteral("Nie można usunąć typu opisu, który użyty|został w schematach księgowania!")))
        return false;
    if (!ui::askYes(QStringLiteral("Czy napewno chcesz usunąć typ opisu?")))
        return false;
    return ui::sqlGuard([&] { db().exec(QStringLiteral("DELETE FROM QJD_TYP_OPISU WHERE ID_TYPU_OPISU = ?"), {id}); });
}

// Table and column names come from the fixed texts of definitionTab(), because a statement cannot
// bind them; the id itself is always bound.
bool MetaDefinitions::removeDefinition(Tab tab, qint64 id)
{
    const DefinitionTab &t = definitionTab(tab);
    if (refuseWhenUsed(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(t.uses), QLatin1String(t.id)), {id},
                       QString::fromUtf8(t.usedRefused)))
        return false;
    if (!ui::askYes(QStringLiteral("Czy napewno chcesz usunąć definicję?")))
        return false;
    // The definition's value list goes with it.
    return ui::sqlGuard([&] {
        // Both deletes belong to one transaction, committed after the second, so a definition is
        // not left without its list. The list rows go first, while the definition they belong to
        // still exists.
        platform::sql::Transaction transaction(db());
        db().exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(kValueTables[tab == ExtraActions ? 0 : 1], QLatin1String(t.id)), {id});
        db().exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(t.table), QLatin1String(t.id)), {id});
        transaction.commit();
    });
}

// The source is the id remembered by the copy command and the target is the type selected now. An
// id of 0 means nothing has been copied yet.
bool MetaDefinitions::paste(Tab tab, qint64 currentId)
{
    if (m_copied == 0) {
        ormit::MSG_INF(QStringLiteral("Proszę określić źródło definicji!"));
        return false;
    }
    if (m_copied == currentId) {
        ormit::MSG_INF(QStringLiteral("Brak możliwości skopiowania definicji między|tym samym typem dokumentów!"));
        return false;
    }
    const bool copied = ui::sqlGuard([&] {
        // This takes the copy numbering, 0 or 1, not the form's 2 or 5.
        db().call(QStringLiteral("KB_LusorPowielDefinicjeMetaLusor"), {m_copied, m_type, definitionTab(tab).copyKind});
    });
    // A successful paste uses up the copy, so another one needs a new copy command. After a
    // failure the id stays and the paste can be repeated.
    if (copied)
        m_copied = 0;
    return copied;
}

// The window.

namespace {

// The first column of each select is the row's id and has no MetaColumn; the rest must match the
// column list in number and order. Each select has one placeholder, for the document type.
struct TabSpec {
    const char *title;
    QList<MetaColumn> columns;
    const char *sql;
};

// The order of the entries must follow MetaDefinitions::Tab, because the window uses the tab
// number to index both the lists and the tab widget.
QList<TabSpec> tabSpecs()
{
    using C = MetaColumn;
    // Columns without a heading that end in 0 are there for their values: request() reads
    // TYP_DEKRETU of a condition as currentValue(7). Value numbers do not count the id, so
    // inserting or moving a column here means changing the numbers in request() too.
    return {
        {"Definicje warunków",
         {{QStringLiteral("Nazwa"), QStringLiteral("NAZWA"), QStringLiteral("@s48"), 30},
          {QStringLiteral("DD"), QStringLiteral("DOST_DEKR"), QStringLiteral("@n1"), 3, C::Box,
           QStringLiteral("Warunek dostępny dla definicji dekretów")},
          {QStringLiteral("SM"), QStringLiteral("DOST_MPK"), QStringLiteral("@n1"), 3, C::Box},
          {QStringLiteral("PD"), QStringLiteral("DOST_PAR_DOK"), QStringLiteral("@n3"), 3, C::Box},
          {QStringLiteral("PV"), QStringLiteral("DOST_PAR_VAT"), QStringLiteral("@n3"), 3, C::Box},
          {QStringLiteral("MWW"), QStringLiteral("TYP_FPD"), QStringLiteral("@s4"), 5, C::Text,
           QStringLiteral("Metoda wprowadzania wartości dla warunku")},
          {QStringLiteral("Nazwa zmiennej"), QStringLiteral("NAZWA_ZMIENNEJ"), QStringLiteral("@s48"), 30},
          {QString(), QStringLiteral("TYP_DEKRETU"), QStringLiteral("@s30"), 0}},
         "SELECT ID_RODZAJU_WARUNKU, NAZWA, DOST_DEKR, DOST_MPK, DOST_PAR_DOK, DOST_PAR_VAT, TYP_FPD, NAZWA_ZMIENNEJ, TYP_DEKRETU "
         "FROM QJD_RODZAJ_WARUNKU_DEKR WHERE ID_TYPU_DOK = ? ORDER BY ID_TYPU_DOK, ID_RODZAJU_WARUNKU"},
        {"Typy kwot",
         {{QStringLiteral("Nazwa typu"), QStringLiteral("NAZWA"), QStringLiteral("@s100"), 30},
          {QStringLiteral("Formuła SQL"), QStringLiteral("FORMULA_SQL"), QStringLiteral("@s255"), 60},
          {QString(), QStringLiteral("OPIS"), QStringLiteral("@s200"), 0},
          {QString(), QStringLiteral("FORMULA_SQL_WAL"), QStringLiteral("@s255"), 0},
          {QString(), QStringLiteral("TYP_DEKRETU"), QStringLiteral("@s30"), 0}},
         "SELECT ID_TYPU_KWOTY, NAZWA, FORMULA_SQL, OPIS, FORMULA_SQL_WAL, TYP_DEKRETU FROM QJD_TYP_KWOTY WHERE ID_TYPU_DOK = ? "
         "ORDER BY ID_TYPU_DOK, ID_TYPU_KWOTY"},
        {"Typy opisów",
         {{QStringLiteral("Nazwa typu"), QStringLiteral("NAZWA"), QStringLiteral("@s50"), 30},
          {QStringLiteral("Formuła SQL"), QStringLiteral("FORMULA"), QStringLiteral("@s255"), 60},
          {QString(), QStringLiteral("TYPY_DEKRETOW"), QStringLiteral("@s255"), 0}},
         "SELECT ID_TYPU_OPISU, NAZWA, FORMULA, TYPY_DEKRETOW FROM QJD_TYP_OPISU WHERE ID_TYPU_DOK = ? ORDER BY ID_TYPU_DOK, ID_TYPU_OPISU"},
        {"Akcje dodatkowe",
         {{QStringLiteral("Nazwa"), QStringLiteral("NAZWA"), QStringLiteral("@s48"), 25},
          {QStringLiteral("Typ FPD"), QStringLiteral("TYP_FPD"), QStringLiteral("@s4"), 6},
          {QStringLiteral("Funkcja PD"), QStringLiteral("FUNKCJA_PD"), QStringLiteral("@s98"), 25},
          {QStringLiteral("Typ FZD"), QStringLiteral("TYP_FZD"), QStringLiteral("@s4"), 6},
          {QStringLiteral("Funkcja ZD"), QStringLiteral("FUNKCJA_ZD"), QStringLiteral("@s98"), 25},
          {QStringLiteral("Nagłówka"), QStringLiteral("RODZ_DLA_NAGLOWKA"), QStringLiteral("@s19"), 8, C::YesNo, QStringLiteral("Dotyczy")},
          {QStringLiteral("Pozycji"), QStringLiteral("RODZ_DLA_POZYCJI"), QStringLiteral("@s19"), 8, C::YesNo, QStringLiteral("Dotyczy")}},
         "SELECT ID_RODZAJU_WART, NAZWA, TYP_FPD, SUBSTR(FUNKCJA_PD, 1, 98), TYP_FZD, SUBSTR(FUNKCJA_ZD, 1, 98), RODZ_DLA_NAGLOWKA, "
         "RODZ_DLA_POZYCJI FROM QJD_RODZAJ_WART_DOD_DEKR WHERE ID_TYPU_DOK = ? ORDER BY ID_TYPU_DOK, ID_RODZAJU_WART"},
        {"Parametry księgowania",
         {{QStringLiteral("Nazwa"), QStringLiteral("NAZWA"), QStringLiteral("@s48"), 30},
          {QStringLiteral("Typ FPD"), QStringLiteral("TYP_FPD"), QStringLiteral("@s4"), 6},
          {QStringLiteral("Funkcja PD"), QStringLiteral("FUNKCJA_PD"), QStringLiteral("@s98"), 40},
          {QString(), QStringLiteral("DOTYCZY"), QStringLiteral("@n3"), 0}},
         "SELECT ID_OBIEKTU, NAZWA, TYP_FPD, SUBSTR(FUNKCJA_PD, 1, 98), DOTYCZY FROM QJD_OBIEKTY_INNE WHERE ID_TYPU_DOK = ? "
         "ORDER BY ID_TYPU_DOK, DOTYCZY, ID_OBIEKTU"},
    };
}

} // namespace

// The logic object is held by reference and must outlive the window.
MetaDefinitionsWindow::MetaDefinitionsWindow(MetaDefinitions &logic, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("MetaLusor"), std::move(services), parent), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Lusor 2 - Metadefinicje"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Metadefinicje"), this);
    auto *splitter = new QSplitter(this);
    m_tree = std::make_unique<DocumentTypeTree>(logic.source());
    m_tabs = new QTabWidget(splitter);
    const QList<TabSpec> specs = tabSpecs();
    for (int tab = 0; tab < specs.size(); ++tab) {
        // The list has to exist before buildTab() is called, which puts m_lists[tab] on the new
        // page.
        m_lists[tab] = new MetaList(specs[tab].columns, m_tabs);
        m_lists[tab]->setQuery(QString::fromUtf8(specs[tab].sql));
        m_tabs->addTab(buildTab(tab), QString::fromUtf8(specs[tab].title));
    }
    m_lists[MetaDefinitions::AmountTypes]->sortByHeader(QStringLiteral("MetaLusor"), 1);
    m_lists[MetaDefinitions::DescriptionTypes]->sortByHeader(QStringLiteral("MetaLusor"), 2);
    m_treeView = new DocumentTypeTreeView(*m_tree, splitter);
    // The tree view was created after the tabs, so it is moved to the left here. The stretch
    // factor below then applies to the tabs, now at index 1, and they take the extra width.
    splitter->insertWidget(0, m_treeView);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({320, 700});
    layout->addWidget(splitter, 1);
    // The handler for tab changes is connected further down, so the first list is set by hand.
    setList(m_lists[0]);

    QPushButton *refresh = actionButton(QStringLiteral("Odśwież metadefinicje"), QKeySequence(Qt::Key_F10), [this] { refreshClicked(); });
    // exec() waits until the menu is closed; only then is the menu handed to deleteLater(), so
    // repeated use does not pile up menus under the window.
    m_legend = actionButton(QString(), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        QMenu *menu = legendMenu();
        menu->exec(m_legend->mapToGlobal(QPoint(0, 0)));
        menu->deleteLater();
    });
    m_legend->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    addButtonRow(layout, {refresh, m_legend});

    // The keys take the same path as the buttons. They also work while the buttons are disabled,
    // which is why request() checks the type and the row again.
    bindKey(QKeySequence(Qt::Key_Insert), [this] { request(ui::InsertRequest); });
    bindKey(QKeySequence(Qt::Key_F2), [this] { request(ui::ChangeRequest); });
    bindKey(QKeySequence(Qt::Key_Delete), [this] { request(ui::DeleteRequest); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copyClicked(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_V), [this] { pasteClicked(); });
    // The copied id does not say which table it came from. Forgetting it on a tab change keeps an
    // extra action's id from being pasted as a posting parameter.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        m_logic.forgetCopy();
        setList(m_lists[tab]);
    });
    // The copied id survives a change of type; that is what makes it possible to paste a
    // definition into another document type.
    connect(m_treeView, &DocumentTypeTreeView::typeSelected, this, [this](qint64 id, const QString &kinds) {
        m_logic.select(id, kinds);
        loadLists();
    });
    // The tree made its first selection before the signal was connected, so it is handed over
    // here.
    m_logic.select(m_tree->selectedTypeId(), m_tree->selectedPostingKinds());
    loadLists();
    resize(1040, 580);
}

// Defined here, where DocumentTypeTree is a complete type, as the unique_ptr member needs for
// destroying it.
MetaDefinitionsWindow::~MetaDefinitionsWindow() = default;

QWidget *MetaDefinitionsWindow::buildTab(int tab)
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_lists[tab], 1);
    auto *row = new QHBoxLayout;
    const char *texts[] = {"Dodaj", "Popraw", "Usuń"};
    const char *keys[] = {"Ins", "F2", "Del"};
    // The same order as the texts and keys above. m_buttons is filled in this order as well, and
    // requestButtonOf() finds a button as request minus one.
    const int requests[] = {ui::InsertRequest, ui::ChangeRequest, ui::DeleteRequest};
    for (int i = 0; i < 3; ++i) {
        auto *button = new QPushButton(QString::fromUtf8(texts[i]), page);
        button->setToolTip(QString::fromLatin1(keys[i]));
        button->setAutoDefault(false);
        // The request is captured by value, because the loop variable is gone by the time the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, r = requests[i]] { request(r); });
        m_buttons[tab][i] = button;
        row->addWidget(button);
    }
    // These two buttons are not kept in m_buttons, so loadLists() does not disable them; their
    // handlers check the selection themselves.
    if (isDefinitionTab(tab)) {
        auto *copy = new QPushButton(QStringLiteral("Kopiuj"), page);
        copy->setToolTip(QStringLiteral("Ctrl+C"));
        auto *paste = new QPushButton(QStringLiteral("Wklej"), page);
        paste->setToolTip(QStringLiteral("Ctrl+V"));
        for (QPushButton *button : {copy, paste}) {
            button->setAutoDefault(false);
            row->addWidget(button);
        }
        connect(copy, &QPushButton::clicked, this, [this] { copyClicked(); });
        connect(paste, &QPushButton::clicked, this, [this] { pasteClicked(); });
    }
    row->addStretch();
    layout->addLayout(row);
    return page;
}

QPushButton *MetaDefinitionsWindow::requestButtonOf(int tab, int request) const
{
    // The range check keeps the index between 0 and 2; any other request gives a null pointer.
    return request >= ui::InsertRequest && request <= ui::DeleteRequest ? m_buttons[tab][request - 1] : nullptr;
}

// Loads all five lists at once, not just the visible one, so changing tabs needs no query. Without
// a selected type the lists are emptied and the edit buttons disabled.
void MetaDefinitionsWindow::loadLists()
{
    const bool typeSelected = m_logic.selectedType() != 0;
    for (int tab = 0; tab < 5; ++tab) {
        if (typeSelected)
            m_lists[tab]->load({m_logic.selectedType()});
        else
            m_lists[tab]->clearRows();
        for (QPushButton *button : m_buttons[tab])
            button->setEnabled(typeSelected);
    }
}

// Works on the visible tab. A deletion leaves the switch and ends in the common reload, whether or
// not it was carried out; the two definition tabs reload for themselves when adding or changing.
void MetaDefinitionsWindow::request(int request)
{
    const int tab = m_tabs->currentIndex();
    if (m_logic.selectedType() == 0 || request < ui::InsertRequest || request > ui::DeleteRequest)
        return;
    MetaList *list = m_lists[tab];
    const qint64 id = list->currentId();
    // Adding needs no marked row, while changing and deleting do.
    if (request != ui::InsertRequest && id == 0)
        return;
    const qint64 type = m_logic.selectedType();
    const QString kinds = m_logic.selectedPostingKinds();
    switch (tab) {
    case MetaDefinitions::ConditionKinds:
        if (request == ui::DeleteRequest) {
            m_logic.removeConditionKind(id);
            break;
        }
        // The record does not follow the column order: the texts from columns 5 to 7 come before
        // the flags from columns 1 to 4.
        QJDRWD = ConditionKindRecord{{id, type, list->currentValue(0).toString()}, list->currentValue(5).toString(),
                                     list->currentValue(6).toString(), list->currentValue(7).toString(),
                                     list->currentValue(1).toInt(), list->currentValue(2).toInt(), list->currentValue(3).toInt(),
                                     list->currentValue(4).toInt()};
        if (request == ui::InsertRequest)
            QJDRWD = ConditionKindRecord{{0, type, {}}, {}, {}, {}, 0, 0, 0, 0};
        vessa::GLOBALREQUEST = request;
        DEFWARUNKU_UPDATE();
        if (request == ui::InsertRequest && vessa::GLOBALRESPONSE == vessa::RequestCompleted)
            list->load({});
        if (vessa::GLOBALRESPONSE == vessa::RequestCompleted)
            list->setCurrentId(QJDRWD.id);
        break;
    case MetaDefinitions::AmountTypes:
        if (request == ui::DeleteRequest) {
            m_logic.removeAmountType(id);
            break;
        }
        // The record takes the description, column 2, before the formula, column 1; swapping them
        // to match the list would exchange the two texts. A new record carries nothing but the
        // type.
        QJDTK = request == ui::InsertRequest
                    ? AmountTypeRecord{{0, type, {}}, {}, {}, {}, {}}
                    : AmountTypeRecord{{id, type, list->currentValue(0).toString()}, list->currentValue(2).toString(),
                                       list->currentValue(1).toString(), list->currentValue(3).toString(), list->currentValue(4).toString()};
        vessa::GLOBALREQUEST = request;
        QJDTYPKWOTY_UPD(type, kinds);
        break;
    case MetaDefinitions::DescriptionTypes:
        if (request == ui::DeleteRequest) {
            m_logic.removeDescriptionType(id);
            break;
        }
        // Here the record follows the columns: name, formula, posting kinds. Both this form and
        // the one for amounts also receive the type's posting kinds as an argument.
        QJDTO = request == ui::InsertRequest ? DescriptionTypeRecord{{0, type, {}}, {}, {}}
                                             : DescriptionTypeRecord{{id, type, list->currentValue(0).toString()},
                                                                     list->currentValue(1).toString(), list->currentValue(2).toString()};
        // The form takes the kind of request from this global, so it is set directly before the
        // call.
        vessa::GLOBALREQUEST = request;
        QJDTYPOPISU_UPD(type, kinds);
        break;
    default: {
        const auto definitionTabId = MetaDefinitions::Tab(tab);
        if (request == ui::DeleteRequest) {
            m_logic.removeDefinition(definitionTabId, id);
            break;
        }
        // This form gets everything as arguments and answers with the saved id, so no global
        // record is involved. An insert passes 0 and not the marked row's id.
        const qint64 saved = MetaDefinicja_Upd(type, request == ui::InsertRequest ? 0 : id, definitionTab(definitionTabId).formKind, request);
        // Reloaded even when nothing was saved; the marked row is set only for a real id.
        list->load({});
        if (saved != 0)
            list->setCurrentId(saved);
        // Returns instead of breaking, as the reload and the marking below have already been done
        // here.
        return;
    }
    }
    const qint64 saved = tab == MetaDefinitions::AmountTypes ? QJDTK.id : tab == MetaDefinitions::DescriptionTypes ? QJDTO.id : id;
    list->load({});
    // After a deletion there is no row left to mark, and after a cancelled form nothing is marked
    // anew.
    if (request != ui::DeleteRequest && vessa::GLOBALRESPONSE == vessa::RequestCompleted)
        list->setCurrentId(saved);
}

// Only remembers the id; the server is not involved until the paste. With no marked row the
// earlier copy stays in force.
void MetaDefinitionsWindow::copyClicked()
{
    const int tab = m_tabs->currentIndex();
    if (isDefinitionTab(tab) && m_lists[tab]->currentId() != 0)
        m_logic.copy(m_lists[tab]->currentId());
}

// No marked row is required, so a definition can be pasted into a type whose list is still empty:
// the current id is then 0 and cannot equal the copied one.
void MetaDefinitionsWindow::pasteClicked()
{
    const int tab = m_tabs->currentIndex();
    if (!isDefinitionTab(tab) || m_logic.selectedType() == 0)
        return;
    if (m_logic.paste(MetaDefinitions::Tab(tab), m_lists[tab]->currentId()))
        m_lists[tab]->load({});
}

// The order matters: the types are rebuilt first, then the tree is read again at the same index,
// then the types are attached to the schemas, and the lists come last. A failed server step ends
// the refresh there. The busy note lasts until the method returns.
void MetaDefinitionsWindow::refreshClicked()
{
    BusyNote note(QStringLiteral("Trwa odświeżanie metadefinicji ....."), this);
    if (!m_logic.rebuildTypes())
        return;
    m_treeView->reload(m_tree->selectedIndex());
    if (!m_logic.attachTypesToSchemas())
        return;
    loadLists();
}

QMenu *MetaDefinitionsWindow::legendMenu()
{
    auto *menu = new QMenu(this);
    const QString legend = QStringLiteral("FPD-Funkcja Pobierająca Dane|typy:|     FPD-Funkcja|     FBL-Funkcja Budująca Listę|     "
                                          "P-Wartość Użytkownika|     LZ-Lista Zmiennych|     LW-Lista Wartości|-|FZD-Funkcja Zapisujaca "
                                          "Dane|typy:|     Z-zmienna|     F-funkcja (procedura)");
    // Each part between bars becomes one entry and a lone "-" a separator. The leading spaces are
    // kept and indent the types under their heading.
    for (const QString &item : legend.split(QLatin1Char('|'))) {
        if (item == QStringLiteral("-"))
            menu->addSeparator();
        else
            menu->addAction(item);
    }
    return menu;
}

// A source of 0 comes from the exported command. metaWindowSource() gets the address, so it can
// put another source in its place, and a false answer keeps the window from opening.
void MetaLusor(qint64 source)
{
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current() || !metaWindowSource(&source))
        return;
    // Declared before the window, so it is destroyed after it and the window's reference stays
    // valid.
    MetaDefinitions logic(source);
    MetaDefinitionsWindow window(logic, windowServices());
    window.run();
}

namespace {
// The schema browser opens it for its source; the host for the current one.
const ExportRegistrar windowExport(QStringLiteral("METALUSOR"), [] { MetaLusor(0); });
} // namespace

} // namespace lusor1
