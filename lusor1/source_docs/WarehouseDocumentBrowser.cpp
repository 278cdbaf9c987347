/*
 * Lists warehouse documents in a window and narrows them by a tree of document types, by chosen
 * warehouses and by an extra filter, each expressed as an SQL condition with bound values. The
 * constructor builds the controls and then calls chooseWarehouses, which stores the ids, finds the
 * caption and has the filter applied again. BudujDrzewo reads the type rows and typeTree turns
 * them into nodes, whose conditions nodeConditionOf later hands out by index. The warehouse list
 * is the shared state: chooseWarehouses writes it and ownCondition reads it.
 */
#include "WarehouseDocumentBrowser.h"

#include "WarehouseFilterDialog.h"
#include "WarehousePicker.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace lusor1 {

namespace {

const QString kAmount = QStringLiteral("@n-15.2");
const QString kDate = QStringLiteral("@d6-");

// The column list must keep the order of the Column enum, because the enum values serve as indexes
// into it: Number is 0 and Posted is 11, the twelfth entry. That last entry has no title and zero
// width; it is there to carry the posted flag named by postedColumn.
SourceBrowserSetup warehouseSetup()
{
    using W = WarehouseDocumentBrowser;
    SourceBrowserSetup s(WarehouseBrowser, QStringLiteral("DokumentMagazynowy_Brw"), QStringLiteral("Dokumenty magazynowe"),
                         QStringLiteral("Dokumenty magazynowe"), QStringLiteral("DOKUMENT_MAGAZYNOWY A"), QStringLiteral("A.ID_DOK_MAGAZYNOWEGO"));
    s.columns = {
        {QStringLiteral("Numer"), QStringLiteral("A.NUMER"), 15, QStringLiteral("@s30")},
        {QStringLiteral("Data"), QStringLiteral("A.DATA"), 11, kDate, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Kontrahent"), QStringLiteral("A.KONTRAHENT"), 27, QStringLiteral("@s50")},
        {QStringLiteral("Wartość netto"), QStringLiteral("A.WARTOSC_NETTO"), 14, kAmount},
        {QStringLiteral("Wartość brutto"), QStringLiteral("A.WARTOSC_BRUTTO"), 14, kAmount},
        {QStringLiteral("Numer dokumentu handlowego"), QStringLiteral("A.NUMERDH"), 25, QStringLiteral("@s30")},
        {QStringLiteral("Data dok. handl."), QStringLiteral("A.DATADH"), 13, kDate, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("Uwagi"), QStringLiteral("A.UWAGI"), 30, QStringLiteral("@s255")},
        {QStringLiteral("Wyróżnik"), QStringLiteral("A.WYROZNIK"), 15, QStringLiteral("@s20")},
        {QStringLiteral("Data do wystawienia faktury"), QStringLiteral("A.DATA_DH_WYMAGANA"), 12, kDate},
        {QStringLiteral("Magazyn"), QStringLiteral("A.MAGAZYN"), 30, QStringLiteral("@s50")},
        {QString(), QStringLiteral("A.DOK_ZAKSIEGOWANY"), 0, QStringLiteral("@n1")},
    };
    s.sortOrders = {QStringLiteral("A.NUMER"), QStringLiteral("A.DATA"), QStringLiteral("A.KONTRAHENT"), QStringLiteral("A.WARTOSC_NETTO")};
    // Pairs with sortOrders by position, so both lists must change together: the fourth order,
    // A.WARTOSC_NETTO, belongs to Net.
    s.sortColumns = {W::Number, W::Date, W::Contractor, W::Net};
    s.dateColumn = QStringLiteral("A.DATA");
    s.postedColumn = W::Posted;
    return s;
}

const QString kPackaging = QStringLiteral("Opakowania");

TreeNode node(const QString &name, int level, const QString &condition, const QVariantList &values = {})
{
    TreeNode n;
    n.name = name;
    n.level = level;
    n.definition = {condition, values};
    return n;
}

// Gives the fixed nodes that go in front of the first type of an order number. Levels decide the
// nesting: orders 2 and 4 add just a level 3 node, which continues the level 2 group opened by
// order 1 or 3. An order outside 1 to 5 gets no heading.
QList<TreeNode> groupNodes(int order, const QString &kind)
{
    switch (order) {
    case 1:
        return {node(kind, 2, QStringLiteral("A.PRZYCHOD=1")),
                node(QStringLiteral("Dokumenty pierwotne"), 3, QStringLiteral("A.TRYBREJESTRACJI<>10 and A.DOK_KOREKTY is null"))};
    case 2:
    case 4:
        return {node(QStringLiteral("Dokumenty korygujące"), 3, QStringLiteral("A.DOK_KOREKTY=1"))};
    case 3:
        // The deferred receipts come before the level 2 issue heading so that they still fall
        // under the receipts group above it.
        return {node(QStringLiteral("Przychód odłożony w czasie"), 3, QStringLiteral("A.TRYBREJESTRACJI=10")),
                node(kind, 2, QStringLiteral("A.ROZCHOD=1")),
                node(QStringLiteral("Dokumenty pierwotne"), 3, QStringLiteral("A.DOK_KOREKTY is null"))};
    case 5:
        // The brackets hold the "or" together when the condition is joined to others with "and".
        return {node(kind, 2, QStringLiteral("(A.RODZAJ_DOKUMENTU='REM' or A.RODZAJ_DOKUMENTU='BO')"))};
    default:
        return {};
    }
}

} // namespace

WarehouseDocumentBrowser::WarehouseDocumentBrowser(Services services, QWidget *parent)
    : SourceDocumentBrowser(warehouseSetup(), std::move(services), parent)
{
    // The help of the trade window serves all three.
    setHelpTopic(QStringLiteral("DokumentHandlowy_Brw"));
    auto *button = new QPushButton(QStringLiteral("Magazyny"), this);
    button->setAutoDefault(false);
    m_nameEntry = new QLineEdit(this);
    m_nameEntry->setReadOnly(true);
    m_nameEntry->setMaxLength(49);
    m_nameEntry->setMinimumWidth(160);
    // Positions 2 and 3 keep the button and the name it controls side by side.
    toolRow()->insertWidget(2, button);
    toolRow()->insertWidget(3, m_nameEntry);
    connect(button, &QPushButton::clicked, this, &WarehouseDocumentBrowser::warehouseClicked);

    // The firm's first warehouse.
    qint64 first = 0;
    platform::ui::sqlGuard([&] {
        first = db().scalar(QStringLiteral("SELECT MIN(ID_MAGAZYNU) FROM MAGAZYN WHERE ID_FIRMY=?"), {vessa::DANE_ID_FIRMY}).toLongLong();
    });
    // The name entry must exist by now, since chooseWarehouses writes to it. A firm without
    // warehouses gives a null minimum, read as 0, and so an empty list.
    chooseWarehouses(first != 0 ? QList<qint64>{first} : QList<qint64>{});
}

// Expects rows sorted by order number. Headings are added when the number changes, so unsorted
// rows would repeat them.
QList<TreeNode> WarehouseDocumentBrowser::typeTree(const QList<QVariantList> &types)
{
    QList<TreeNode> tree{node(QStringLiteral("Wszystko"), 1, QStringLiteral("A.TRYBREJESTRACJI in(0,10) and A.RODZAJ_DOKUMENTU<>'RO'"))};
    int previousOrder = 0;
    for (const DocumentTypeRow &type : documentTypeRows(types)) {
        if (type.order != previousOrder) {
            tree << groupNodes(type.order, type.kind);
            previousOrder = type.order;
        }
        // Order 5 has a level 2 heading with nothing between, so its types sit at level 3; types
        // of orders 1 to 4 follow a level 3 node and sit at level 4.
        TreeNode own = node(type.signature + QLatin1Char('-') + type.name, type.order == 5 ? 3 : 4, QStringLiteral("A.ID_TYPU=?"), {type.id});
        own.signature = type.signature;
        tree << own;
    }
    // Runs before the fixed branches are appended, so it numbers the "Wszystko" branch alone. The
    // three packaging nodes then share one fixed address.
    assignAddresses(tree, 1, int(tree.size()), warehouseAddressLength);
    for (TreeNode packaging : {node(QStringLiteral("Rozliczenie opakowań"), 1, QStringLiteral("A.RODZAJ_DOKUMENTU='RO'")),
                               node(QStringLiteral("Zafakturowane"), 2, QStringLiteral("(A.RODZAJ_DOKUMENTU='RO' and A.ID_FAKTURY_RO>0)")),
                               node(QStringLiteral("Niezafakturowane"), 2, QStringLiteral("(A.RODZAJ_DOKUMENTU='RO' and A.ID_FAKTURY_RO=0)"))}) {
        packaging.address = kPackaging;
        tree << packaging;
    }
    tree << node(QStringLiteral("Dokumenty nierejestrowane"), 1, QStringLiteral("A.TRYBREJESTRACJI=1"));
    return tree;
}

QList<TreeNode> WarehouseDocumentBrowser::BudujDrzewo(bool *failed)
{
    // The sort by KOLEJNOSC is what typeTree relies on to group the types, and KOLEJNOSC>0 ensures
    // that the first row differs from its starting order of 0.
    return typeTree(readTypes(QStringLiteral("SELECT NAZWA, RODZAJ, SYGNATURA, KOLEJNOSC, ID_TYPU FROM TYP_DOKUMENTU_MAGAZYNOWEGO "
                                        "WHERE ID_FIRMY=? AND KOLEJNOSC>0 AND RODZAJ<>'Zamówienie' ORDER BY KOLEJNOSC, ID_TYPU"),
                              failed));
}

// An index outside the tree gives an empty condition. A level 1 node stands on its own definition,
// while a deeper one is worked out from the whole node list and its addresses. The level is
// compared by absolute value, so its sign does not matter.
SqlCondition WarehouseDocumentBrowser::nodeConditionOf(int node) const
{
    const QList<TreeNode> &nodes = treeNodes();
    if (node < 0 || node >= nodes.size())
        return {};
    if (std::abs(nodes[node].level) <= 1)
        return nodes[node].definition;
    return nodeCondition(nodes, node, warehouseAddressLength);
}

SqlCondition WarehouseDocumentBrowser::runExtraFilter(bool *confirmed) { return warehouseFilter(0, confirmed); }

SqlCondition WarehouseDocumentBrowser::ownCondition() const
{
    // An empty list cannot be written as "in ()", which is not valid SQL, so the condition falls
    // back to the warehouses of the firm.
    if (m_warehouses.isEmpty())
        return {QStringLiteral("A.ID_MAGAZYNU in (select M.ID_MAGAZYNU from MAGAZYN M where M.ID_FIRMY=?)"), {vessa::DANE_ID_FIRMY}};
    QStringList marks;
    QVariantList values;
    for (qint64 id : m_warehouses) {
        marks << QStringLiteral("?");
        values << id;
    }
    // One mark is written per id, in the same order as the values: ids 3 and 5 give "A.ID_MAGAZYNU
    // in (?,?)" with 3 and 5 bound.
    return {QStringLiteral("A.ID_MAGAZYNU in (%1)").arg(marks.join(QLatin1Char(','))), values};
}

QString WarehouseDocumentBrowser::warehouseName() const { return m_warehouseName; }

void WarehouseDocumentBrowser::chooseWarehouses(const QList<qint64> &ids)
{
    // Stored before UstawFiltr is called, because ownCondition builds its part from this member.
    m_warehouses = ids;
    if (ids.size() > 1) {
        m_warehouseName = QStringLiteral("Zaznaczone magazyny");
    } else if (ids.size() == 1) {
        platform::ui::sqlGuard([&] {
            m_warehouseName = db().scalar(QStringLiteral("SELECT NAZWA FROM MAGAZYN WHERE ID_MAGAZYNU=?"), {ids.first()}).toString().trimmed();
        });
    } else {
        m_warehouseName = QStringLiteral("Brak magazynów firmy");
    }
    m_nameEntry->setText(m_warehouseName);
    UstawFiltr();
}

void WarehouseDocumentBrowser::warehouseClicked()
{
    const QString chosen = MAGAZYN_BRW();
    // Leaving the picker without a completed response keeps the present warehouses and the present
    // list.
    if (vessa::GLOBALRESPONSE != vessa::RequestCompleted || chosen.isEmpty())
        return;
    QList<qint64> ids;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    // The picker answers with text such as "(3,5)"; taking the runs of digits gives 3 and 5
    // without parsing the brackets and commas.
    for (auto it = number.globalMatch(chosen); it.hasNext();)
        ids << it.next().captured().toLongLong();
    chooseWarehouses(ids);
}

void DOKUMENTMAGAZYNOWY_BRW() { openSourceBrowser<WarehouseDocumentBrowser>(windowServices()); }

namespace {
const ExportRegistrar warehouseBrowserExport(QStringLiteral("DOKUMENTMAGAZYNOWY_BRW"), [] { DOKUMENTMAGAZYNOWY_BRW(); });
} // namespace

} // namespace lusor1
