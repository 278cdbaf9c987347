/*
 * Runs the formula editor with a tree of building blocks for posting formulas and returns the text
 * the editor gives back. The mode, such as POZ or NAG_MPK, picks the window title and one entry in
 * a table of groups. documentTypeTree walks that entry and has a TreeBuilder append the nodes of
 * each group, some from fixed tables and some read from the database for the document type. The
 * tree is a flat list shaped by order and level numbers, so a parent must be appended before its
 * children.
 */
#include "OlderFormulaEditor.h"

#include "lusor1/common/Exports.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QRegularExpression>

namespace lusor1 {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

// The numbers are places, counted from 1, in the icon list that EDYTORFORMUL sets: Operator is 4
// and the fourth icon there is ~Operator.ico. Reordering that list means changing these numbers
// too. Place 6 has no name here because no node built in this code uses it.
enum Icon { Category = 1, Function = 2, ExtraFields = 3, Operator = 4, Amount = 5, HeaderVariable = 7 };

// These two texts become the descriptions of the group headings, one for the header groups and one
// for the item groups.
const QString kHeaderText = QStringLiteral("Zmienne należące do tej grupy mogą być używane zarówno w przypadku definiowania dekretów "
                                           "dla nagłówka jak i dla pozycji importowanego dokumentu");
const QString kItemText = QStringLiteral("Zmienne należące do tej grupy mogą być używane tylko w przypadku definiowania dekretów "
                                         "dla pozycji importowanego dokumentu");

// Each entry holds the caption, the variable put into the formula and a description, which may be
// empty. The texts contain Polish letters and are converted with fromUtf8. The order here is the
// order in the tree, and the header and item groups both show the full list.
const char *const kSystemVariables[][3] = {
    {"Identyfikator lata obrotowego", "@id_lata_obrot", ""},
    {"Identyfikator firmy", "@id_firmy", "Pole ID_FIRMY z tabeli FIRMA"},
    {"Identyfikator źródła danych", "@id_qj_zrdanych", ""},
    {"Identyfikator transakcji", "@id_transakcji", ""},
    {"Identyfikator dokumentu oryginalnego", "@d_id_dokumentu_oryg", ""},
    {"Identyfikator dodanego dokumentu", "@id_nag_dok", ""},
    {"Identyfikator urzędu", "@id_urzedu", ""},
    {"Identyfikator klasyfikacji kontrahenta", "@id_klasyfikacji", ""},
    {"Identyfikator klasyfikacji płatnika", "@id_klasyfikacji_platnik", ""},
    {"Identyfikator grupy kontrahenta", "@id_grupy", ""},
    {"Identyfikator grupy płatnika", "@id_grupy_platnik", ""},
    {"Identyfikator kasy", "@id_kasy", ""},
    {"Identyfikator rachunku", "@id_rachunku", ""},
    {"Numer dokumentu", "@d_numer", ""},
    {"Wyróżnik dokumentu", "@d_wyroznik", ""},
    {"Data wystawienia dokumentu", "@d_data_wystawienia", ""},
    {"Data sprzedaży", "@d_data_sprzedazy", ""},
    {"Termin płatności", "@d_termin_plat", ""},
    {"Forma płatności", "@d_forma_platnosci", ""},
    {"Symbol waluty", "@d_sym_wal", ""},
    {"Typ dokumentu Telvo", "@xv_kod_dokumentu", ""},
    {"Kod dziennika", "@kod_paczki", ""},
    {"Identyfikator dziennika", "@xv_id_paczka", ""},
    {"Kod kontrahenta", "@kod_kontrahenta", ""},
    {"Nazwa kontrahenta (skrócona)", "@nazwa1", ""},
    {"Nazwa kontrahenta (pełna)", "@nazwa", ""},
    {"Nazwa płatnika (skrócona)", "@nazwa1_platnik", ""},
    {"Nazwa płatnika (pełna)", "@nazwa_platnik", ""},
    {"Adres kontrahenta", "@adres", ""},
    {"Adres płatnika", "@adres_platnik", ""},
    {"NIP kontrahenta", "@nip", ""},
    {"NIP płatnika", "@nip_platnik", ""},
    {"Kod płatnika", "@kod_platnika", ""},
    {"Kod pracownika", "@kod_pracownika", ""},
    {"Typ dokumentu", "@typ_dokumentu", ""},
    {"Opis dokumentu", "@d_opis", ""},
    {"Typ płatnika", "@d_typ_platnika", "u-urząd, k-kontrahent, p-pracownik"},
    {"Konto Wn dla nagłówka", "@konto_wn_dok", "Dotyczy tworzenia dekretów z kwot pochodzących z nagłówka dokumentu"},
    {"Konto Ma dla nagłówka", "@konto_ma_dok", "Dotyczy tworzenia dekretów z kwot pochodzących z nagłówka dokumentu"},
};

enum class Group { HeaderVariables, ItemVariables, HeaderAmounts, ItemAmounts, Functions, Operators };

// What one mode offers. costCentre selects the table from which the condition variables are read.
struct ModeGroups {
    const char *mode;
    bool costCentre;
    QList<std::pair<Group, bool>> groups; // the group and whether it is usable
};

// The order of the groups is their order in the tree. A group marked false still shows its
// heading, so in NAG mode the user sees that item variables exist but cannot open them. The
// cost-centre modes have no amount groups at all. The table is built on the first call and lives
// on, so references to its entries stay valid.
const QList<ModeGroups> &modeGroups()
{
    static const QList<ModeGroups> table{
        {"POZ",
         false,
         {{Group::HeaderVariables, true}, {Group::ItemVariables, true}, {Group::HeaderAmounts, true}, {Group::ItemAmounts, true},
          {Group::Functions, true}, {Group::Operators, true}}},
        {"NAG",
         false,
         {{Group::HeaderVariables, true}, {Group::ItemVariables, false}, {Group::HeaderAmounts, true}, {Group::ItemAmounts, false},
          {Group::Functions, true}, {Group::Operators, true}}},
        {"POZ_MPK",
         true,
         {{Group::HeaderVariables, true}, {Group::ItemVariables, true}, {Group::Functions, true}, {Group::Operators, true}}},
        {"NAG_MPK",
         true,
         {{Group::HeaderVariables, true}, {Group::ItemVariables, false}, {Group::Functions, true}, {Group::Operators, true}}},
    };
    return table;
}

// Removes trailing spaces only: "NAG   " matches NAG, while " NAG" or "nag" matches no mode.
QString trimmedMode(const QString &mode) { return QString(mode).remove(QRegularExpression(QStringLiteral(" +$"))); }

// Collects the nodes of one tree. The absolute value of a level is the depth, and a negative one
// is given to headings under which children are appended: -1 for a usable group, -2 for a set of
// extra fields, then 3 for the single fields.
class TreeBuilder {
public:
    TreeBuilder(Database &db, int documentType, bool costCentre) : m_db(db), m_type(documentType), m_costCentre(costCentre) {}

    // The root is there from the start, so even a failed first read leaves a valid tree.
    QList<ObjectTreeNode> nodes{{QStringLiteral("Obiekty systemu"), Category, 0, {}, {}, true}};

    // Functions and operators bring complete node lists of their own, so usable has no effect on
    // them. The other groups get a heading from the table below and then their children.
    void add(Group group, bool usable)
    {
        static const struct {
            Group group;
            const char *shown;
            bool header;
        } heads[] = {
            {Group::HeaderVariables, "Zmienne dotyczące nagłówka", true}, {Group::ItemVariables, "Zmienne dotyczące pozycji", false},
            {Group::HeaderAmounts, "Kwoty dotyczące nagłówka", true},     {Group::ItemAmounts, "Kwoty dotyczące pozycji", false},
        };
        if (group == Group::Functions) {
            nodes += functionNodes(Category, Function);
            return;
        }
        if (group == Group::Operators) {
            nodes += operatorNodes(Category, Operator);
            return;
        }
        for (const auto &head : heads) {
            if (head.group != group)
                continue;
            // An unusable group gets the plain level 1 and ends here, with no children and no
            // database read.
            nodes.append({QString::fromUtf8(head.shown), Category, usable ? -1 : 1, {}, head.header ? kHeaderText : kItemText, usable});
            if (!usable)
                return;
            if (group == Group::HeaderVariables || group == Group::ItemVariables)
                addVariables(head.header);
            else
                addAmounts(head.header);
        }
    }

private:
    // Appends a heading and its ten numbered fields. The prefix dokument_pole gives the variables
    // @dokument_pole1 to @dokument_pole10.
    void addExtraFields(const char *shown, const char *prefix)
    {
        nodes.append({QString::fromUtf8(shown), ExtraFields, -2, {}, {}, true});
        for (int i = 1; i <= 10; ++i)
            nodes.append({QStringLiteral("Pole nr %1").arg(i), ExtraFields, 3, QStringLiteral("@%1%2").arg(QLatin1String(prefix)).arg(i), {}, true});
    }

    void addVariables(bool header)
    {
        addExtraFields("Pola dodatkowe dokumentu", "dokument_pole");
        addExtraFields("Pola dodatkowe kontrahenta", "kontrahent_pole");
        // Article fields describe a document item, so they are offered only in the item group.
        if (!header)
            addExtraFields("Pola dodatkowe artykułu", "artykul_pole");
        for (const auto &variable : kSystemVariables)
            nodes.append({QString::fromUtf8(variable[0]), HeaderVariable, 2, QString::fromUtf8(variable[1]),
                          QString::fromUtf8(variable[2]), true});
        // Table name and filter cannot be bound as values, so they are put into the statement
        // text. Both come from fixed literals here, while the document type is bound.
        const QString table = m_costCentre ? QStringLiteral("QJD_RODZAJ_WARUNKU_MPK") : QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR");
        // The header filter takes every posting type that contains NAG; the item filter takes
        // exactly POZ.
        const QString kind = header ? QStringLiteral("TYP_DEKRETU LIKE '%NAG%'") : QStringLiteral("TYP_DEKRETU = 'POZ'");
        for (const auto &row : m_db.select(QStringLiteral("SELECT NAZWA, NAZWA_ZMIENNEJ FROM %1 WHERE ID_TYPU_DOK = ? AND %2").arg(table, kind),
                                           {m_type})
                                   .rows)
            nodes.append({row[0].toString().left(49), Amount, 2, row[1].toString().left(255), {}, true});
    }

    // Unlike a condition kind, which contributes a variable name, an amount type contributes its
    // stored SQL formula as the text of the node. The posting type must equal NAG or POZ exactly.
    // Names are limited to 49 characters, formulas and descriptions to 255.
    void addAmounts(bool header)
    {
        for (const auto &row : m_db.select(QStringLiteral("SELECT NAZWA, FORMULA_SQL, OPIS FROM QJD_TYP_KWOTY WHERE ID_TYPU_DOK = ? "
                                                          "AND TYP_DEKRETU = ?"),
                                           {m_type, header ? QStringLiteral("NAG") : QStringLiteral("POZ")})
                                   .rows)
            nodes.append({row[0].toString().left(49), Amount, 2, row[1].toString().left(255), row[2].toString().left(255), true});
    }

    Database &m_db;
    int m_type;
    bool m_costCentre;
};

} // namespace

// Builds the tree for one mode. The guard surrounds the whole loop: if a read fails, the groups
// after it are left out, but the nodes gathered so far are still returned and the editor can open
// with them.
QList<ObjectTreeNode> documentTypeTree(Database &db, const QString &mode, int documentType)
{
    const QString wanted = trimmedMode(mode);
    for (const ModeGroups &entry : modeGroups()) {
        if (wanted != QLatin1String(entry.mode))
            continue;
        TreeBuilder builder(db, documentType, entry.costCentre);
        platform::ui::sqlGuard(
            [&] {
                for (const auto &[group, usable] : entry.groups)
                    builder.add(group, usable);
            },
            platform::ui::information);
        return builder.nodes;
    }
    // An unknown mode gets the bare root, the same node a TreeBuilder starts with.
    return {{QStringLiteral("Obiekty systemu"), Category, 0, {}, {}, true}};
}

// Compares the mode in the same way as documentTypeTree, so title and tree agree on it. An unknown
// mode gets the general title.
QString olderFormulaEditorTitle(const QString &mode)
{
    static const struct {
        const char *mode;
        const char *title;
    } titles[] = {
        {"POZ", "Edytor formuł (tryb: definicja dekretu dla pozycji dokumentu) "},
        {"NAG", "Edytor formuł (tryb: definicja dekretu dla nagłówka dokumentu) "},
        {"POZ_MPK", "Edytor formuł (tryb: definicja schematu MPK dla pozycji dokumentu) "},
        {"NAG_MPK", "Edytor formuł (tryb: definicja schematu MPK dla nagłówka dokumentu) "},
    };
    const QString wanted = trimmedMode(mode);
    for (const auto &t : titles)
        if (wanted == QLatin1String(t.mode))
            return QString::fromUtf8(t.title);
    return QStringLiteral("Edytor formuł ");
}

// Puts title, icons and tree together and runs the editor.
QString EDYTORFORMUL(const QString &mode, int documentType, const QString &formula)
{
    FormulaEditorWindow::Setup setup;
    setup.procedureName = QStringLiteral("EdytorFormul");
    setup.title = olderFormulaEditorTitle(mode);
    setup.formula = formula;
    setup.warnOnUnusableLeaf = false;
    setup.icons = {QStringLiteral("~kategoria.ico"), QStringLiteral("~fn.ico"), QStringLiteral("~PolaDodatkowe.ico"),
                   QStringLiteral("~Operator.ico"), QStringLiteral("~suma.ico"), QStringLiteral("~PozycjeDok.ico"),
                   QStringLiteral("~NaglowekDok.ico")};
    // Without a database no nodes are set, yet the editor still runs on the given formula.
    if (Database *database = Database::current())
        setup.nodes = documentTypeTree(*database, mode, documentType);
    return runFormulaEditor(std::move(setup));
}

namespace {
const ExportRegistrar olderFormulaEditorExport(QStringLiteral("EDYTORFORMUL"),
                                               {QStringLiteral("Tryb"), QStringLiteral("Typ dokumentu"), QStringLiteral("Formuła")},
                                               [](const QStringList &arguments) {
                                                   // The formula is passed on exactly as given, spaces
                                                   // included. Only the document type is trimmed, and
                                                   // it becomes 0 when missing or not a number.
                                                   return EDYTORFORMUL(arguments.value(0), arguments.value(1).trimmed().toInt(),
                                                                       arguments.value(2));
                                               });
} // namespace

} // namespace lusor1
