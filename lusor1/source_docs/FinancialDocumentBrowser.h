#pragma once

#include "SourceDocumentBrowser.h"

namespace lusor1 {

// The window "Dokumenty finansowe": financial documents marked under browser 203.
class FinancialDocumentBrowser : public SourceDocumentBrowser {
    Q_OBJECT
public:
    explicit FinancialDocumentBrowser(Services services, QWidget *parent = nullptr);

    enum Column { Report, Number, Type, Date, Payer, Inflow, Outflow, Kind, Currency, InflowCurrency, OutflowCurrency, Statement,
                  Title, Posted };

    // The fixed operation-kind tree.
    static QList<TreeNode> operationTree();

protected:
    QList<TreeNode> BudujDrzewo(bool *failed) override;
    SqlCondition nodeConditionOf(int node) const override;
    SqlCondition runExtraFilter(bool *confirmed) override;
};

void DOKUMENTFINANSOWY_BRW();

} // namespace lusor1
