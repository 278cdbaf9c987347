/*
 * Tests the tables that describe a source: its tree of document types, the amounts and conditions
 * hanging on them, and its variables. The database tests call the server's procedures and read the
 * tables back, for a first build, for an update after changes and for other kinds of source. The
 * remaining tests need no database: they check that the built-in definitions name just variables
 * that exist, and that stored kind lists survive being read and written again.
 */
#include "PostingFixture.h"

#include "server/posting/BufferModel.h"
#include "platform/text/KindLists.h"
#include "server/posting/MetaLayer.h"

#include <QRegularExpression>
#include <QSet>

using platform::sql::SqlError;
using testsupport::PostingTest;
namespace posting = server::posting;

class MetaLayerTest : public PostingTest {
protected:
    // One row of the type tree. The tree field is a path with four characters for each level, so a
    // node on level 2 has 12: the base's, its category's and its own.
    struct Node {
        qint64 id = 0;
        QString signature;
        QString parent;
        int level = 0;
        QString tree;
        QString postingKinds;
        QString analytics;
    };
    // Because each step of the path has the same width, sorting by its text puts a parent before
    // its children, and the base node comes first. The selected columns must stay in the order of
    // Node's fields, which are filled by position.
    QList<Node> tree(qint64 source)
    {
        QList<Node> nodes;
        for (const auto &row : db().select(QStringLiteral("SELECT ID_TYPU_DOK, TYP_DOKUMENTU, TYP_NADRZEDNY, POZIOM, TREE, TYPY_DEKRETOW, ANALITYKA "
                                                          "FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? ORDER BY TREE"),
                                           {source})
                                   .rows)
            nodes << Node{row[0].toLongLong(), row[1].toString(), row[2].toString(), row[3].toInt(),
                          row[4].toString(), row[5].toString(), row[6].toString()};
        return nodes;
    }
    // Keeps the order of the given nodes, so callers can compare both the content and the order of
    // a category in one go.
    static QStringList signaturesUnder(const QList<Node> &nodes, const QString &parent)
    {
        QStringList list;
        for (const Node &n : nodes)
            if (n.parent == parent && n.level == 2)
                list << n.signature;
        return list;
    }
    // Inserts just the source's own row; building its type tree is left to the procedure under
    // test.
    qint64 newSource(int kind)
    {
        return db().insertReturningId(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, CZY_WSPOLNA_BAZA) "
                                                     "VALUES (?, 1, 'Nowe', 1) RETURNING ID_QJ_ZRDANYCH"),
                                      {kind});
    }
};

TEST_F(MetaLayerTest, TheTradeProductsTypesFormTheSourcesTree)
{
    const QList<Node> nodes = tree(source());
    // Stops the test here, as first() must not be called on an empty list.
    ASSERT_FALSE(nodes.isEmpty());
    const Node &base = nodes.first();
    EXPECT_EQ(base.signature, QStringLiteral("0"));
    EXPECT_EQ(base.tree, QStringLiteral("0001"));
    EXPECT_EQ(base.level, 0);

    // These are full lists in tree order, so an added, missing or moved type fails the comparison.
    EXPECT_EQ(signaturesUnder(nodes, QStringLiteral("1H")), (QStringList{"FV", "FN", "FW", "FUE", "FVk", "FZ", "FZk", "PA"}));
    EXPECT_EQ(signaturesUnder(nodes, QStringLiteral("1M")), (QStringList{"PZ", "PZk", "WZ", "WZk", "REM", "BO"}));
    EXPECT_EQ(signaturesUnder(nodes, QStringLiteral("1F")), (QStringList{"KP", "KW", "PO", "PW", "BP", "BW", "KOM", "IW", "IY"}));

    QHash<QString, Node> bySignature;
    QSet<QString> numbers;
    for (const Node &n : nodes) {
        EXPECT_EQ(n.tree.size(), 4 * (n.level + 1)) << n.signature.toStdString();
        // The last four characters are the node's own number. It must be unique in the whole
        // source and not just under one parent, and the update test relies on that when it expects
        // the next number to be the highest plus one.
        EXPECT_FALSE(numbers.contains(n.tree.right(4))) << "number used twice: " << n.tree.toStdString();
        numbers.insert(n.tree.right(4));
        if (n.level == 1) {
            EXPECT_EQ(n.parent, QStringLiteral("0"));
            EXPECT_TRUE(n.tree.startsWith(base.tree));
        }
        bySignature.insert(n.signature, n);
    }
    for (const Node &n : nodes)
        if (n.level == 2) {
            // A parent that is not in the map comes back as an empty Node, whose empty path cannot
            // equal the eight characters taken from the child. A wrong parent name therefore fails
            // here too.
            const Node parent = bySignature.value(n.parent);
            EXPECT_EQ(n.tree.left(8), parent.tree) << n.signature.toStdString();
        }

    // A posting kind is stored as its label and its code with a bar after each, so this text ends
    // in a bar. The analytics text further down has no bar after its closing #BEZ entry.
    EXPECT_EQ(bySignature.value(QStringLiteral("FV")).postingKinds, QStringLiteral("Dekret dla nagłówka|#NAG|Dekret dla pozycji dokumentu|#POZ|"));
    EXPECT_TRUE(platform::text::kindListHas(bySignature.value(QStringLiteral("FZ")).postingKinds, QStringLiteral("PKO")));
    EXPECT_EQ(bySignature.value(QStringLiteral("KP")).postingKinds, QStringLiteral("Dekret dla nagłówka|#NAG|"));
    EXPECT_EQ(bySignature.value(QStringLiteral("KP")).analytics,
              QStringLiteral("Analityka kasy|#KAS|Analityka kontrahenta|#KON|Analityka płatnika|#PLA|Analityka pracownika|#PRA|(Bez analityki)|#BEZ"));

    // A list condition takes its values from the firm's warehouses, as documents carry them.
    const qint64 warehouse = meta(QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), QStringLiteral("ID_RODZAJU_WARUNKU"),
                                  bySignature.value(QStringLiteral("FV")).id, QStringLiteral("Magazyn"));
    const auto values = db().select(QStringLiteral("SELECT ID_WARTOSCI_IMP, NAZWA FROM QJD_WARUNEK_DEKR WHERE ID_RODZAJU_WARUNKU = ? "
                                                   "ORDER BY ID_WARUNKU"),
                                    {warehouse});
    // Ordering by the condition's id gives the values a fixed order, and the exact count comes
    // first because the checks below read rows 0 and 1.
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values.value(0, 0).toString(), QStringLiteral("1"));
    EXPECT_EQ(values.value(1, 1).toString(), QStringLiteral("Magazyn 2"));
}

TEST_F(MetaLayerTest, AnUpdateAddsWhatIsMissingKeepsWhatExistsAndLogsOnlyWhatItDid)
{
    // The schema has to exist before the update, since the test also checks that the new document
    // type reaches schemas made earlier.
    const qint64 schema = addSchema(QStringLiteral("Aktualizacja"));
    const QList<Node> before = tree(source());
    const qint64 sales = documentType(QStringLiteral("FV"));
    // Three changes prepare the update: a shortened list of kinds that must be kept, a deleted
    // amount type that must come back, and a new trade document type FX that must be added.
    db().exec(QStringLiteral("UPDATE QJD_TYP_DOK SET TYPY_DEKRETOW = 'Dekret dla nagłówka|#NAG|' WHERE ID_TYPU_DOK = ?"), {sales});
    db().exec(QStringLiteral("DELETE FROM QJD_TYP_KWOTY WHERE ID_TYPU_DOK = ? AND NAZWA = 'Wartość VAT pozycji'"), {sales});
    db().exec(QStringLiteral("INSERT INTO TYP_DOKUMENTU_HANDLOWEGO (ID_FIRMY, NAZWA, TYP_DOKUMENTU, SYGNATURA, KOLEJNOSC, AKTYWNY) "
                             "VALUES (1, 'Faktura eksportowa', 'S', 'FX', 7, 1)"));
    // Reads each node's own number out of its path. SUBSTR counts from 1, so a node on level 2 is
    // read from character 2 * 4 + 1 = 9 for four characters.
    const int lastNumber = db().scalar(QStringLiteral("SELECT MAX(CAST(SUBSTR(TREE, POZIOM * 4 + 1, 4) AS INTEGER)) FROM QJD_TYP_DOK "
                                                      "WHERE ID_QJ_ZRDANYCH = ?"),
                                       {source()})
                               .toInt();

    db().select(QStringLiteral("call KB_LusorAktualizujStrukturyQJD(%1, 0, 1)").arg(source()));

    const QList<Node> after = tree(source());
    for (const Node &old : before) {
        // Nodes are matched by id, not by position, because the new type shifts those that follow
        // it. Both id and path must stay as they were.
        auto it = std::find_if(after.begin(), after.end(), [&](const Node &n) { return n.id == old.id; });
        ASSERT_NE(it, after.end()) << old.signature.toStdString();
        EXPECT_EQ(it->tree, old.tree);
    }
    // The shortened list is still there: the update fills in missing rows but does not reset a
    // value that was edited.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPY_DEKRETOW FROM QJD_TYP_DOK WHERE ID_TYPU_DOK = ?"), {sales}).toString(),
              QStringLiteral("Dekret dla nagłówka|#NAG|"));
    // Exactly 1 shows that the deleted amount type came back and was not added twice.
    EXPECT_EQ(count(QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_DOK = ? AND NAZWA = 'Wartość VAT pozycji'"), {sales}), 1);
    const qint64 added = documentType(QStringLiteral("FX"));
    ASSERT_GT(added, 0);
    const QString tree1H = scalar(QStringLiteral("SELECT TREE FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? AND TYP_DOKUMENTU = '1H'"), {source()}).toString();
    // The new path is that of category 1H followed by the next free number, padded with zeros to
    // four digits. If the last number were 27, the path would end in 0028.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TREE FROM QJD_TYP_DOK WHERE ID_TYPU_DOK = ?"), {added}).toString(),
              tree1H + QStringLiteral("%1").arg(lastNumber + 1, 4, 10, QLatin1Char('0')));
    EXPECT_GT(count(QStringLiteral("QJD_TYP_KWOTY"), QStringLiteral("ID_TYPU_DOK = ?"), {added}), 0);
    // The new type must have one row for each schema of the source, so the two counts have to
    // agree.
    EXPECT_EQ(count(QStringLiteral("QJS_TYP_DOK"), QStringLiteral("ID_TYPU_DOK = ?"), {added}), count(QStringLiteral("QJS_SCHEMAT_KSIEGOWANIA"),
                                                                                                       QStringLiteral("ID_QJ_ZRDANYCH = ?"), {source()}));
    EXPECT_GT(schemaType(schema, QStringLiteral("FX")), 0);

    const auto log = db().select(QStringLiteral("SELECT WPIS, ILOSC FROM QJD_TABELA_AKTUALIZACJI ORDER BY ID_WPISU"));
    // At least two entries are expected, as the update restored an amount type besides adding the
    // document type. The first entry counts just FX, not the types that were there before.
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.value(0, 0).toString(), QStringLiteral("Dodano typy dokumentów"));
    EXPECT_EQ(log.value(0, 1).toInt(), 1);

    // Structures that are up to date leave an empty log.
    db().select(QStringLiteral("call pr_qj_AktualizujStrukturyQJD(%1)").arg(source()));
    // The count covers the whole table, so the second run must also have cleared what the first
    // one logged.
    EXPECT_EQ(count(QStringLiteral("QJD_TABELA_AKTUALIZACJI")), 0);
}

TEST_F(MetaLayerTest, EachKindWithSchemasGetsItsOwnTypesAndOtherKindsAreRefused)
{
    // The two switches select parts of the tree for a KindTW source. The KindXML case passes 0 for
    // both and still expects the full set of types.
    const struct {
        int kind;
        int cash;
        int invoice;
        QStringList types; // level 2, in tree order
    } cases[] = {
        {posting::KindTW, 1, 0, {"KP", "KW", "BP", "BW"}},
        {posting::KindTW, 0, 1, {"FS", "FSK", "FZ", "FZK", "PAR", "PZ", "WZ"}},
        {posting::KindXML, 0, 0, {"FS", "FSK", "FZ", "FZK", "PAR", "PZ", "WZ", "KP", "KW", "BP", "BW"}},
    };
    for (const auto &c : cases) {
        // A fresh source for each case keeps the types of the two KindTW cases from mixing.
        const qint64 src = newSource(c.kind);
        db().select(QStringLiteral("call pr_qj_IniTypyDok(%1, %2, %3, %4)").arg(src).arg(c.kind).arg(c.cash).arg(c.invoice));
        QStringList types;
        int categories = 0;
        for (const Node &n : tree(src)) {
            if (n.level == 2)
                types << n.signature;
            categories += n.level == 1 ? 1 : 0;
        }
        EXPECT_EQ(types, c.types) << c.kind;
        // The cash switch brings one category, the invoice switch two, and KindXML three by
        // itself. The second case, with cash 0 and invoice 1, therefore expects 0 + 2 + 0 = 2.
        EXPECT_EQ(categories, (c.cash ? 1 : 0) + (c.invoice ? 2 : 0) + (c.kind == posting::KindXML ? 3 : 0)) << c.kind;
    }
    const qint64 payroll = newSource(posting::KindPW);
    try {
        // Both switches are on, so the refusal has to come from the kind of source and not from an
        // empty selection.
        db().select(QStringLiteral("call pr_qj_IniTypyDok(%1, %2, 1, 1)").arg(payroll).arg(int(posting::KindPW)));
        ADD_FAILURE() << "a payroll source got a type tree";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("nie ma schematów księgowania"))) << e.text().toStdString();
    }
    // A refused source must not be left with part of a tree.
    EXPECT_EQ(count(QStringLiteral("QJD_TYP_DOK"), QStringLiteral("ID_QJ_ZRDANYCH = ?"), {payroll}), 0);
}

TEST_F(MetaLayerTest, VariablesAreTheBufferModelsColumnsAndTheProceduresOwnValues)
{
    // Of these two variables @moja is the user's own, with PREDEF 0, and must survive. @stara is
    // marked as predefined but belongs to no model, so it must disappear.
    db().exec(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (ID_QJ_ZRDANYCH, NAZWA_SQL, TYP_SQL, LOKALIZACJA, PREDEF, MET_POB_WAR, FORMULA_SQL, "
                             "KOD_GRUPY) VALUES (?, '@moja', 'tekst', 'NAG', 0, 'SQL', '@d_numer', 'UZY'), "
                             "(?, '@stara', 'tekst', 'NAG', 1, 'SYS', '', 'NAG')"),
              {source(), source()});
    // Gives a predefined variable a wrong type, which the run has to put right.
    db().exec(QStringLiteral("UPDATE QJD_DEFINICJA_ZMIENNEJ SET TYP_SQL = 'logiczny' WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = '@d_netto'"), {source()});
    db().select(QStringLiteral("call pr_qjd_IniDefZmiennych(%1)").arg(source()));

    // Holds predefined variables only, so @moja is not among them. The six texts for each name are
    // in the order of the expected list built below.
    QHash<QString, QStringList> stored;
    for (const auto &row : db().select(QStringLiteral("SELECT NAZWA_SQL, TYP_SQL, ROZMIAR, SKALA, LOKALIZACJA, MET_POB_WAR, CZY_LADOWAC "
                                                      "FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? AND PREDEF = 1"),
                                       {source()})
                               .rows)
        stored.insert(row[0].toString(), {row[1].toString(), row[2].toString(), row[3].toString(), row[4].toString(), row[5].toString(),
                                          row[6].toString()});
    QSet<QString> expected;
    using V = posting::BufferView;
    for (V view : {V::Header, V::Line, V::CostLine, V::Vat})
        for (const posting::BufferColumn &column : posting::bufferColumns(view, QStringLiteral("NW"))) {
            expected.insert(column.variable);
            // Only text columns have a size; for other types 0 is expected, whatever the column
            // itself says.
            EXPECT_EQ(stored.value(column.variable),
                      (QStringList{column.typeWord(), QString::number(column.type == posting::ValueType::Text ? column.size : 0),
                                   QString::number(column.scale()), posting::bufferLocation(view), QStringLiteral("SYS"), QStringLiteral("1")}))
                << column.variable.toStdString();
        }
    // Arguments and slots of the posting procedure are added by name alone; their types are not
    // compared here.
    for (const auto *list : {&posting::procedureArguments(), &posting::procedureSlots()})
        for (const posting::ProcedureVariable &v : *list)
            expected.insert(v.name);
    // Comparing whole sets finds both a missing variable and a leftover such as @stara.
    EXPECT_EQ(QSet<QString>(stored.keyBegin(), stored.keyEnd()), expected);
    for (const posting::SystemVariable &v : posting::systemVariables())
        EXPECT_TRUE(stored.contains(v.variable)) << v.variable.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT FORMULA_SQL FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = '@moja'"), {source()})
                  .toString(),
              QStringLiteral("@d_numer"));
    QStringList groups;
    for (const auto &row : db().select(QStringLiteral("SELECT KOD_GRUPY FROM QJD_DEF_ZMIENNEJ_GRUPA WHERE ID_QJ_ZRDANYCH = ? ORDER BY KOD_TREE"),
                                       {source()})
                               .rows)
        groups << row[0].toString();
    // The user's own group UZY is listed as well, last in the order of KOD_TREE.
    EXPECT_EQ(groups, (QStringList{"NAG", "POZ", "PKO", "VAT", "SYS", "UZY"}));
}

// The meta layer is data: every name its formulas, conditions and actions use
// must be a variable the source has, and every target a value the posting
// procedure sets.
TEST(MetaLayerData, NamesUsedByTheMetaLayerAreVariablesOfTheSource)
{
    const QRegularExpression variable(QStringLiteral("@[A-Za-z0-9_]+"));
    // A name is known if it is a column of the buffer model for NW or a variable of the posting
    // procedure.
    auto known = [](const QString &name) {
        return posting::findBufferVariable(QStringLiteral("NW"), name).has_value() || posting::isProcedureVariable(name);
    };
    // Stricter than the check above: a target must be a slot, so buffer columns and the
    // procedure's arguments do not count.
    auto isSlot = [](const QString &name) {
        for (const posting::ProcedureVariable &slot : posting::procedureSlots())
            if (slot.name == name)
                return true;
        return false;
    };
    // Looks up each @name found in the formula. A formula without any, such as a plain constant,
    // passes.
    auto checkFormula = [&](const QString &formula, const QString &where) {
        for (auto it = variable.globalMatch(formula); it.hasNext();)
            EXPECT_TRUE(known(it.next().captured())) << where.toStdString() << ": " << formula.toStdString();
    };
    using F = posting::Family;
    // The families are listed by hand, so a new one is checked only after it has been added here.
    for (F family : {F::SalesInvoice, F::PurchaseInvoice, F::Receipt, F::Warehouse, F::Cash, F::Bank, F::OtherFinance}) {
        const posting::FamilyMeta &m = posting::familyMeta(family);
        for (const QString &code : m.analyticKinds)
            EXPECT_FALSE(platform::text::kindName(code).isEmpty()) << code.toStdString();
        for (const auto &a : m.amountTypes) {
            // The blank keeps the two formulas apart. Joined directly, a name ending the first
            // could run on into the second, so that @a and b would be read as @ab.
            checkFormula(a.formula + QLatin1Char(' ') + a.currencyFormula, a.name);
            // An amount type tied to a posting kind outside its family's own list fails here;
            // descriptions get the same check below.
            EXPECT_TRUE(m.postingKinds.contains(a.postingKind)) << a.name.toStdString();
        }
        for (const auto &d : m.descriptionTypes) {
            checkFormula(d.formula, d.name);
            for (const QString &kind : d.postingKinds)
                EXPECT_TRUE(m.postingKinds.contains(kind)) << d.name.toStdString();
        }
        for (const auto &c : m.conditionKinds) {
            EXPECT_TRUE(known(c.variable)) << c.name.toStdString();
            // A condition of type P needs no list of values. Any other must bring fixed values of
            // its own or name a source that supplies them.
            EXPECT_TRUE(c.valueType == QLatin1String("P") || !c.values.isEmpty() || c.source != posting::ValueSource::Fixed) << c.name.toStdString();
        }
        for (const auto &a : m.actionKinds) {
            EXPECT_TRUE(isSlot(a.target)) << a.name.toStdString();
            for (const auto &v : a.values)
                checkFormula(v.value, a.name);
        }
        for (const auto &p : m.parameterObjects) {
            EXPECT_TRUE(isSlot(p.target)) << p.name.toStdString();
            EXPECT_TRUE(p.appliesTo >= 1 && p.appliesTo <= 3) << p.name.toStdString();
            for (const auto &v : p.values)
                checkFormula(v.value, p.name);
        }
    }
    for (const posting::SystemVariable &v : posting::systemVariables()) {
        // System variables taken from the header are left out; the others must be variables of the
        // posting procedure.
        if (v.source != posting::SystemVariable::Header) {
            EXPECT_TRUE(posting::isProcedureVariable(v.variable)) << v.variable.toStdString();
        }
    }
}

TEST(KindLists, StoredListsReadBackInTheirOwnOrder)
{
    // An analytic list ends in the #BEZ entry, which reading leaves out of the codes and writing
    // puts back. The list with KAS and MAG therefore gives two codes and still returns to its full
    // text.
    const struct {
        QString list;
        bool analytic;
        QStringList codes;
    } cases[] = {
        {QStringLiteral("Dekret dla nagłówka|#NAG|Dekret dla pozycji kosztowej|#PKO|"), false, {"NAG", "PKO"}},
        {QStringLiteral("Analityka kontrahenta|#KON|(Bez analityki)|#BEZ"), true, {"KON"}},
        {QStringLiteral("(Bez analityki)|#BEZ"), true, {}},
        {QStringLiteral("Analityka kasy|#KAS|Analityka magazynu|#MAG|(Bez analityki)|#BEZ"), true, {"KAS", "MAG"}},
        {QString(), false, {}},
    };
    for (const auto &c : cases) {
        QStringList codes;
        for (const platform::text::KindItem &item : platform::text::parseKindList(c.list, c.analytic))
            codes << item.code;
        EXPECT_EQ(codes, c.codes) << c.list.toStdString();
        // Writes the parsed items back with the function that fits the list's type, and expects
        // the stored text again.
        EXPECT_EQ(c.analytic ? platform::text::analyticListText(platform::text::parseKindList(c.list, true)) : platform::text::kindListText(platform::text::parseKindList(c.list, false)),
                  c.list.isEmpty() && c.analytic ? QStringLiteral("(Bez analityki)|#BEZ") : c.list);
    }
    // The same texts can be built from bare codes, with the labels looked up and, for analytics,
    // the closing #BEZ entry added.
    EXPECT_EQ(platform::text::kindListText(QStringList{"NAG", "PKO"}), QStringLiteral("Dekret dla nagłówka|#NAG|Dekret dla pozycji kosztowej|#PKO|"));
    EXPECT_EQ(platform::text::analyticListText(QStringList{"KON"}), QStringLiteral("Analityka kontrahenta|#KON|(Bez analityki)|#BEZ"));
}
