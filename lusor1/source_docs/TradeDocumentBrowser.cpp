/*
 * Builds the window that lists trade documents and the tree of document kinds used to narrow it.
 * tradeSetup hands the columns, sort orders and firm condition to the shared
 * SourceDocumentBrowser, while BudujDrzewo supplies the tree. It reads the firm's document types
 * sorted by KOLEJNOSC, typeTree turns them into a flat list whose nesting lies in levels and
 * addresses, and fixedNodes adds two top-level nodes at the end. A node carries only its own SQL
 * fragment on alias A with the values for its "?", and is meant to be combined with the fragments
 * of its ancestors.
 */
#include "TradeDocumentBrowser.h"

#include "TradeFilterDialog.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

namespace lusor1 {

namespace {

using platform::ui::BrowseColumn;

const QString kAmount = QStringLiteral("@n-15.2");
const QString kDate = QStringLiteral("@d6-");

SourceBrowserSetup tradeSetup()
{
    SourceBrowserSetup s(TradeBrowser, QStringLiteral("DokumentHandlowy_Brw"), QStringLiteral("Lista dokumentów handlowych"),
                         QStringLiteral("Dokumenty handlowe"), QStringLiteral("DOKUMENT_HANDLOWY A"), QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO"));
    // The columns stand in the order of TradeDocumentBrowser::Column, because sortColumns and
    // postedColumn refer to them through that enum. A column inserted here needs its enum value at
    // the same place, or those references shift to a neighbour.
    s.columns = {
        {QStringLiteral("Numer"), QStringLiteral("A.NUMER"), 15, QStringLiteral("@s30")},
        {QStringLiteral("Data"), QStringLiteral("A.DATA_WYSTAWIENIA"), 11, kDate},
        {QStringLiteral("Kontrahent"), QStringLiteral("A.KONTRAHENT"), 25, QStringLiteral("@s50")},
        {QStringLiteral("Wartość netto"), QStringLiteral("A.WARTOSC_NETTO"), 14, kAmount},
        {QStringLiteral("Wartość VAT"), QStringLiteral("A.WARTOSC_BRUTTO - A.WARTOSC_NETTO"), 13, kAmount, {}, QStringLiteral("WARTOSC_VAT")},
        {QStringLiteral("Wartość brutto"), QStringLiteral("A.WARTOSC_BRUTTO"), 14, kAmount},
        {QStringLiteral("Pozostało"), QStringLiteral("A.POZOSTALO"), 14, kAmount},
        {QStringLiteral("Nr paragonu/podstawy"), QStringLiteral("A.NUMER_PARAGONU"), 20, QStringLiteral("@s30")},
        {QStringLiteral("Uwagi"), QStringLiteral("A.UWAGI"), 30, QStringLiteral("@s255")},
        {QStringLiteral("Wal."), QStringLiteral("A.SYM_WAL"), 5, QStringLiteral("@s3")},
        {QStringLiteral("Wartość netto wal."), QStringLiteral("A.WARTOSC_NETTO_WAL"), 14, kAmount},
        {QStringLiteral("Wartość brutto wal."), QStringLiteral("A.WARTOSC_BRUTTO_WAL"), 14, kAmount},
        {QStringLiteral("Pozostało wal."), QStringLiteral("A.POZOSTALO_WAL"), 13, kAmount},
        {QStringLiteral("Data sprzedaży"), QStringLiteral("A.DATA_SPRZEDAZY"), 11, kDate},
        {QStringLiteral("Magazyn"), QStringLiteral("A.MAGAZYN"), 15, QStringLiteral("@s50")},
        {QStringLiteral("F."), QStringLiteral("CASE WHEN A.FISKALNY_OK=1 THEN 'F' ELSE '' END"), 3, QStringLiteral("@s1"), {}, QStringLiteral("FISKALNY")},
        {QStringLiteral("Wyróźnik"), QStringLiteral("A.WYROZNIK"), 15, QStringLiteral("@s20")},
        {QString(), QStringLiteral("A.DOK_ZAKSIEGOWANY"), 0, QStringLiteral("@n1")},
    };
    // The firm's id is written into the text while the window is being constructed, so this
    // condition keeps the firm that was current then.
    s.condition = QStringLiteral("A.ID_FIRMY = %1").arg(vessa::DANE_ID_FIRMY);
    // Pairs with sortColumns by position: A.WARTOSC_NETTO is fourth here and Net is fourth there.
    s.sortOrders = {QStringLiteral("A.NUMER"), QStringLiteral("A.DATA_WYSTAWIENIA"), QStringLiteral("A.KONTRAHENT"),
                    QStringLiteral("A.WARTOSC_NETTO")};
    s.sortColumns = {TradeDocumentBrowser::Number, TradeDocumentBrowser::IssueDate, TradeDocumentBrowser::Contractor,
                     TradeDocumentBrowser::Net};
    s.dateColumn = QStringLiteral("A.DATA_WYSTAWIENIA");
    s.dateLocatesToday = true;
    s.postedColumn = TradeDocumentBrowser::Posted;
    return s;
}

struct NodeText {
    const char *name;
    int level;
    const char *condition;
    bool kindBound; // the condition's "?" is the group's TYP_DOKUMENTU
};

// Group nodes that open each KOLEJNOSC.
QList<NodeText> groupNodes(int order)
{
    // The nodes come just before the first type of the given KOLEJNOSC, so a group shows up only
    // when the firm has such a type. Orders without a case add no group, and their types continue
    // under the nodes already open.
    switch (order) {
    case 1:
        return {{"Sprzedaż", 2, "A.TYP_DOKUMENTU=?", true}, {"Dokumenty pierwotne", 3, "A.DOK_KOREKTY is null", false}};
    case 2:
    case 4:
        return {{"Dokumenty korygujące", 3, "A.DOK_KOREKTY=1", false}};
    case 3:
        // The two advance-payment nodes are level 3 and so still belong to the level 2 node before
        // them; "Zakup" then opens a new level 2 branch for the types that follow.
        return {{"Dokumenty zaliczkowe", 3, "A.ID_FZAL_ORG>0", false},
                {"Dokumenty niezaliczkowe", 3, "A.ID_FZAL_ORG=0", false},
                {"Zakup", 2, "A.TYP_DOKUMENTU=?", true},
                {"Dokumenty pierwotne", 3, "A.DOK_KOREKTY is null and A.TRYBREJESTRACJI<>10", false}};
    case 101:
        // "Dokumenty nieobrotowe" goes back to level 1 because it tests TRYBREJESTRACJI=2. Below
        // "Wszystko", which admits 0, 3 and 10, the joined condition could match no document.
        return {{"Zakup odłożony w czasie", 3, "A.TRYBREJESTRACJI=10", false},
                {"Dokumenty nieobrotowe", 1, "A.TRYBREJESTRACJI=2 AND A.DOK_KOREKTY is null AND A.TYP_DOKUMENTU=?", true}};
    default:
        return {};
    }
}

// Sub-nodes of a type by its signature; "?" is the type's id.
QList<NodeText> subNodes(const QString &signature)
{
    // The type itself stands at level 4, so level 5 refines the type and level 6 refines the level
    // 5 node just before it. For FV the second "Zaliczkowa" therefore means advance invoices among
    // the domestic ones in foreign currency, and its short condition relies on its ancestors for
    // the rest.
    if (signature == QLatin1String("FV"))
        return {{"Zaliczkowa", 5, "A.ID_FZAL_ORG>0 and A.ID_TYPU=?", true},
                {"Krajowa w walucie", 5, "A.DOK_WAL=1 and A.DOK_WAL_KRAJOWY=1", false},
                {"Zaliczkowa", 6, "A.ID_FZAL_ORG>0", false}};
    if (signature == QLatin1String("FVk"))
        return {{"Korekta walutowa", 5, "A.DOK_WAL=1 and A.DOK_KOREKTY=1", false},
                {"Krajowa w walucie", 6, "A.DOK_WAL_KRAJOWY=1", false},
                {"Wewnętrzna", 5, "A.WEWNETRZNY=1", false}};
    if (signature == QLatin1String("FZ"))
        return {{"Krajowa w walucie", 5, "A.DOK_WAL=1 and A.DOK_WAL_KRAJOWY=1", false},
                {"Powiązane z SAD", 5,
                 "A.ID_DOKUMENTU_HANDLOWEGO in (select M.ID_DOKUMENTU_HANDLOWEGO from DOKUMENT_MAGAZYNOWY M where M.ID_SADU>0)", false}};
    if (signature == QLatin1String("FZk"))
        return {{"FZUE-korekta", 5, "A.DOK_WAL=1", false}};
    if (signature == QLatin1String("FW") || signature == QLatin1String("FUE"))
        return {{"Zaliczkowa", 5, "A.ID_FZAL_ORG>0", false}};
    return {};
}

TreeNode node(const NodeText &entry, const QVariant &bound)
{
    TreeNode n;
    n.name = QString::fromUtf8(entry.name);
    n.level = entry.level;
    n.definition.text = QString::fromLatin1(entry.condition);
    // The value is added only for fragments that contain "?", since the number of values must
    // equal the number of placeholders. Callers pass the kind for group nodes and the type's id
    // for sub-nodes.
    if (entry.kindBound)
        n.definition.values << bound;
    return n;
}

} // namespace

TradeDocumentBrowser::TradeDocumentBrowser(Services services, QWidget *parent)
    : SourceDocumentBrowser(tradeSetup(), std::move(services), parent)
{
}

QList<TreeNode> TradeDocumentBrowser::typeTree(const QList<QVariantList> &types)
{
    QList<TreeNode> tree;
    TreeNode all;
    all.name = QStringLiteral("Wszystko");
    all.definition.text = QStringLiteral("(A.TRYBREJESTRACJI in (0,3,10))");
    tree << all;
    int previousOrder = 0;
    for (const DocumentTypeRow &type : documentTypeRows(types)) {
        // Skipped before the order is compared, so a DRS row neither opens a group nor lends its
        // kind to one.
        if (type.signature == QLatin1String("DRS"))
            continue;
        // Works only on rows sorted by order: a KOLEJNOSC that came back later would open its
        // group a second time. For an FV row of order 1 with id 7 the list grows by "Sprzedaż"
        // (2), "Dokumenty pierwotne" (3), the FV type (4) and its sub-nodes (5, 5, 6), with 7
        // bound to the type and to the first "Zaliczkowa".
        if (type.order != previousOrder) {
            for (const NodeText &entry : groupNodes(type.order))
                tree << node(entry, type.kind);
            previousOrder = type.order;
        }
        TreeNode own;
        own.name = type.signature + QLatin1Char('-') + type.name;
        // FN sits directly below a level 1 node, without the level 2 and 3 groups that the other
        // types have above them.
        own.level = type.signature == QLatin1String("FN") ? 2 : 4;
        own.definition = {QStringLiteral("A.ID_TYPU=?"), {type.id}};
        own.signature = type.signature;
        tree << own;
        for (const NodeText &entry : subNodes(type.signature))
            tree << node(entry, type.id);
    }
    // Addresses depend on the sequence and levels of the nodes, so they are given once the list is
    // complete. Inserting a node afterwards would leave it without one.
    assignAddresses(tree, 0, int(tree.size()), tradeAddressLength);
    return tree;
}

QList<TreeNode> TradeDocumentBrowser::fixedNodes()
{
    TreeNode unregistered;
    unregistered.name = QStringLiteral("Dokumenty nierejestrowane");
    unregistered.definition.text = QStringLiteral("A.TRYBREJESTRACJI=1");
    TreeNode templates;
    templates.name = QStringLiteral("Szablony dokumentów seryjnych");
    templates.definition.text = QStringLiteral("A.TRYBREJESTRACJI=4 and A.DOK_KOREKTY is null");
    return {unregistered, templates};
}

QList<TreeNode> TradeDocumentBrowser::BudujDrzewo(bool *failed)
{
    // The SELECT list must keep the column order that documentTypeRows expects, and ORDER BY
    // KOLEJNOSC is what keeps a group's types together. Without any rows the tree still has
    // "Wszystko" and the two fixed nodes.
    return typeTree(readTypes(QStringLiteral("SELECT NAZWA, TYP_DOKUMENTU, SYGNATURA, KOLEJNOSC, ID_TYPU FROM TYP_DOKUMENTU_HANDLOWEGO "
                                        "WHERE ID_FIRMY=? AND KOLEJNOSC>0 AND AKTYWNY=1 ORDER BY KOLEJNOSC, ID_TYPU"),
                              failed)) + fixedNodes();
}

SqlCondition TradeDocumentBrowser::runExtraFilter(bool *confirmed) { return tradeFilter(0, confirmed); }

void DOKUMENTHANDLOWY_BRW() { openSourceBrowser<TradeDocumentBrowser>(windowServices()); }

namespace {
const ExportRegistrar tradeBrowserExport(QStringLiteral("DOKUMENTHANDLOWY_BRW"), [] { DOKUMENTHANDLOWY_BRW(); });
} // namespace

} // namespace lusor1
