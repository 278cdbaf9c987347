#pragma once

#include "SourceDocumentBrowser.h"

namespace lusor1 {

// The window "Dokumenty magazynowe": warehouse documents marked under browser
// 202, kept to the chosen warehouses.
class WarehouseDocumentBrowser : public SourceDocumentBrowser {
    Q_OBJECT
public:
    explicit WarehouseDocumentBrowser(Services services, QWidget *parent = nullptr);

    enum Column { Number, Date, Contractor, Net, Gross, TradeNumber, TradeDate, Remarks, Distinction, InvoiceDue, Warehouse, Posted };

    // The tree of the firm's types as the rows arrive (NAZWA, RODZAJ,
    // SYGNATURA, KOLEJNOSC, ID_TYPU), with addresses, then the fixed nodes.
    static QList<TreeNode> typeTree(const QList<QVariantList> &types);

    // The warehouses the list is kept to, and the name shown for them.
    void chooseWarehouses(const QList<qint64> &ids);
    QList<qint64> warehouses() const { return m_warehouses; }
    QString warehouseName() const;
    void warehouseClicked();

protected:
    QList<TreeNode> BudujDrzewo(bool *failed) override;
    SqlCondition nodeConditionOf(int node) const override;
    SqlCondition runExtraFilter(bool *confirmed) override;
    SqlCondition ownCondition() const override;

private:
    QList<qint64> m_warehouses;
    QString m_warehouseName;
    QLineEdit *m_nameEntry = nullptr;
};

void DOKUMENTMAGAZYNOWY_BRW();

} // namespace lusor1
