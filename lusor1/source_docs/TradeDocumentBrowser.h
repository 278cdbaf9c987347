#pragma once

#include "SourceDocumentBrowser.h"

namespace lusor1 {

// The window "Lista dokumentów handlowych": trade documents marked under browser 201.
class TradeDocumentBrowser : public SourceDocumentBrowser {
    Q_OBJECT
public:
    explicit TradeDocumentBrowser(Services services, QWidget *parent = nullptr);

    enum Column { Number, IssueDate, Contractor, Net, Vat, Gross, Remaining, Receipt, Remarks, Currency, NetCurrency,
                  GrossCurrency, RemainingCurrency, SaleDate, Warehouse, Fiscal, Distinction, Posted };

    // The tree of the firm's document types as the rows arrive (NAZWA,
    // TYP_DOKUMENTU, SYGNATURA, KOLEJNOSC, ID_TYPU), with addresses, before the fixed nodes.
    static QList<TreeNode> typeTree(const QList<QVariantList> &types);
    // The two nodes that follow the types.
    static QList<TreeNode> fixedNodes();

protected:
    QList<TreeNode> BudujDrzewo(bool *failed) override;
    SqlCondition runExtraFilter(bool *confirmed) override;
};

void DOKUMENTHANDLOWY_BRW();

} // namespace lusor1
