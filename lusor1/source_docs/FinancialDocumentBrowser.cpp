/*
 * Builds the list window for the financial documents of the current firm. financialSetup()
 * describes the columns, sort orders and base condition once, and the constructor hands that
 * description to SourceDocumentBrowser. The base class gets the rest through three overrides:
 * BudujDrzewo() supplies the tree of operation kinds, nodeConditionOf() the SQL condition of a
 * node, and runExtraFilter() the condition chosen in the filter dialog. The columns, the node
 * conditions and that filter refer to the document table by the alias A, so the alias set in the
 * setup must stay as it is.
 */
#include "FinancialDocumentBrowser.h"

#include "FinancialFilterDialog.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"

namespace lusor1 {

namespace {

// An amount of a side: the document's amount when its direction counts on that side.
QString sideAmount(const char *direction, const char *amount)
{
    // Direction 'c' counts on both sides, so such a document shows its amount as inflow and as
    // outflow. For example, sideAmount("w", "KWOTA") shows A.KWOTA for 'w' and 'c' and 0 for 'y'.
    // Both arguments become part of the SQL text unescaped, so pass constants only.
    return QStringLiteral("CASE WHEN A.KIERUNEK IN ('%1','c') THEN A.%2 ELSE 0 END").arg(QLatin1String(direction), QLatin1String(amount));
}

SourceBrowserSetup financialSetup()
{
    using F = FinancialDocumentBrowser;
    const QString amount = QStringLiteral("@n-15.2");
    SourceBrowserSetup s(FinancialBrowser, QStringLiteral("DokumentFinansowy_Brw"), QStringLiteral("Dokumenty finansowe"),
                         QStringLiteral("Dokumenty finansowe"), QStringLiteral("DOKUMENT_FINANSOWY A"), QStringLiteral("A.ID_DOKUMENTU_FINANSOWEGO"));
    // The order must match the enum Column, because the sort columns and the posted column below
    // are given as those numbers. The last entry, without title or width, is there for F::Posted.
    s.columns = {
        {QStringLiteral("R"), QStringLiteral("CASE WHEN COALESCE(A.ID_RAP,0)>0 THEN 'R' ELSE '' END"), 3, QStringLiteral("@s1"), {},
         QStringLiteral("RAPORT")},
        {QStringLiteral("Numer"), QStringLiteral("A.NUMER"), 17, QStringLiteral("@s30")},
        {QStringLiteral("Typ"), QStringLiteral("A.SYGNATURA"), 5, QStringLiteral("@s5")},
        {QStringLiteral("Data"), QStringLiteral("A.DATA"), 11, QStringLiteral("@d6-")},
        {QStringLiteral("Nazwa płatnika"), QStringLiteral("A.PLATNIK"), 25, QStringLiteral("@s71")},
        {QStringLiteral("Wpływ"), sideAmount("w", "KWOTA"), 14, amount, {}, QStringLiteral("WPLYW")},
        {QStringLiteral("Wypływ"), sideAmount("y", "KWOTA"), 14, amount, {}, QStringLiteral("WYPLYW")},
        {QStringLiteral("Rodzaj"),
         QStringLiteral("CASE A.RODZAJ_OPERACJI WHEN 'k' THEN 'kasowa' WHEN 'b' THEN 'bankowa' WHEN 'c' THEN 'kompensata' "
                        "WHEN 'i' THEN 'inna' ELSE '' END"),
         11, QStringLiteral("@s20"), {}, QStringLiteral("RODZAJ")},
        {QStringLiteral("Wal."), QStringLiteral("A.SYM_WAL"), 5, QStringLiteral("@s3")},
        {QStringLiteral("Wpływ wal."), sideAmount("w", "KWOTA_WAL"), 14, amount, {}, QStringLiteral("WPLYW_WAL")},
        {QStringLiteral("Wypływ wal."), sideAmount("y", "KWOTA_WAL"), 14, amount, {}, QStringLiteral("WYPLYW_WAL")},
        {QStringLiteral("Nr wyciągu"), QStringLiteral("A.NR_WYCIAGU"), 15, QStringLiteral("@s50")},
        {QStringLiteral("Tytułem"), QStringLiteral("A.TYTULEM"), 30, QStringLiteral("@s200")},
        {QString(), QStringLiteral("A.DOK_ZAKSIEGOWANY"), 0, QStringLiteral("@n1")},
    };
    // The firm's id is written into the text when the window is built, so a window already open
    // keeps the firm it started with.
    s.condition = QStringLiteral("A.ID_FIRMY = %1").arg(vessa::DANE_ID_FIRMY);
    s.sortOrders = {QStringLiteral("A.NUMER"), QStringLiteral("A.DATA"), QStringLiteral("A.PLATNIK"), QStringLiteral("A.KWOTA")};
    // Goes with sortOrders position by position. The fourth order sorts by A.KWOTA, the amount
    // itself, whichever side it is shown on.
    s.sortColumns = {F::Number, F::Date, F::Payer, F::Inflow};
    s.dateColumn = QStringLiteral("A.DATA");
    s.dateLocatesToday = true;
    s.postedColumn = F::Posted;
    return s;
}

} // namespace

FinancialDocumentBrowser::FinancialDocumentBrowser(Services services, QWidget *parent)
    : SourceDocumentBrowser(financialSetup(), std::move(services), parent)
{
    // The help of the trade window serves all three.
    setHelpTopic(QStringLiteral("DokumentHandlowy_Brw"));
}

QList<TreeNode> FinancialDocumentBrowser::operationTree()
{
    struct Fixed {
        const char *name;
        int level;
        const char *where; // on TYP_DOKUMENTU_FINANSOWEGO; none for "Wszystko"
    };
    // Order matters: a node hangs under the nearest earlier node of a lower level, so "Kasa
    // przyjmie" at level 2 belongs to "Kasowe" at level 1.
    static const Fixed fixedNodes[] = {
        {"Wszystko", 0, nullptr},
        {"Kasowe", 1, "RODZAJ_OPERACJI='k'"},
        {"Kasa przyjmie", 2, "RODZAJ_OPERACJI='k' and SYGNATURA='KP'"},
        {"Kasa wyda", 2, "RODZAJ_OPERACJI='k' and SYGNATURA='KW'"},
        {"Bankowe", 1, "RODZAJ_OPERACJI='b'"},
        {"Przelew obcy", 2, "RODZAJ_OPERACJI='b' and SYGNATURA='PO'"},
        {"Przelew własny", 2, "RODZAJ_OPERACJI='b' and SYGNATURA='PW'"},
        {"Bank przyjmie", 2, "RODZAJ_OPERACJI='b' and SYGNATURA='BP'"},
        {"Bank wypłaci", 2, "RODZAJ_OPERACJI='b' and SYGNATURA='BW'"},
        {"Kompensaty", 1, "RODZAJ_OPERACJI='c'"},
        {"Inne", 1, "RODZAJ_OPERACJI='i'"},
        {"Inny wpływ", 2, "RODZAJ_OPERACJI='i' and KIERUNEK='w'"},
        {"Inny wypływ", 2, "RODZAJ_OPERACJI='i' and KIERUNEK='y'"},
    };
    QList<TreeNode> tree;
    for (const Fixed &fixed : fixedNodes) {
        TreeNode n;
        // The names hold Polish letters and need UTF-8, while the conditions are plain ASCII.
        n.name = QString::fromUtf8(fixed.name);
        n.level = fixed.level;
        // Without a condition the definition stays empty, so "Wszystko" does not narrow the list.
        if (fixed.where)
            n.definition.text = QStringLiteral("A.ID_TYPU in (select ID_TYPU from TYP_DOKUMENTU_FINANSOWEGO where %1)")
                                    .arg(QLatin1String(fixed.where));
        tree << n;
    }
    return tree;
}

QList<TreeNode> FinancialDocumentBrowser::BudujDrzewo(bool *failed)
{
    // The tree is fixed and reads no database, so building it cannot fail; the caller may pass
    // null.
    if (failed)
        *failed = false;
    return operationTree();
}

SqlCondition FinancialDocumentBrowser::nodeConditionOf(int node) const
{
    // The conditions of the level-2 nodes hold their parent's kind themselves.
    return treeNodes().value(node).definition;
}

// Silent is 0 here, so the dialog is shown instead of reusing the remembered settings.
SqlCondition FinancialDocumentBrowser::runExtraFilter(bool *confirmed) { return financialFilter(0, confirmed); }

void DOKUMENTFINANSOWY_BRW() { openSourceBrowser<FinancialDocumentBrowser>(windowServices()); }

namespace {
const ExportRegistrar financialBrowserExport(QStringLiteral("DOKUMENTFINANSOWY_BRW"), [] { DOKUMENTFINANSOWY_BRW(); });
} // namespace

} // namespace lusor1
