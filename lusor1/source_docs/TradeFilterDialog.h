#pragma once

#include "SourceFilterDialog.h"

#include <QString>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QDateEdit;

namespace lusor1 {

// The settings of the trade-document filter.
struct TradeFilterSettings {
    int FISKALNY = 0;        // 0 any, 1 fiscal, 2 non-fiscal
    int STAN_TRANSAKCJI = 0; // 0 any, 1 settled, 2 partly, 3 unsettled
    int TRYB_SUMOWANIA = 0;  // 0 any, 1 net, 2 gross
    QString ZAKRESOKRES;
    int ZAKRESDATAOD = 0;
    int ZAKRESDATADO = 0;
    QString WPLYWOKRES;
    int WPLYWDATAOD = 0;
    int WPLYWDATADO = 0;
    int TROJSTRONNYUE = 0;  // 0 all, 1 triangular, 2 not
    int POTWIERDZONYUE = 0; // 0 all, 1 confirmed, 2 not
    int ZAKSIEGOWANYXV = 0; // 0 all, 1 sent from the trade product, 2 posted in the ledger, 3 not posted
};

// The last confirmed settings, for the lifetime of the library.
extern TradeFilterSettings GLO_FILTR_DOK_HANDL;

// The period list of both date groups.
const QStringList &tradeFilterPeriods();
// A period chosen in a group sets its dates; "inny" leaves the choice of dates to the user.
void applyTradePeriod(const QString &period, int *from, int *to);
// The condition of the settings on DOKUMENT_HANDLOWY (alias A).
SqlCondition tradeFilterCondition(const TradeFilterSettings &settings, int firm);
// The dialog (silent 0) or the condition of the remembered settings (silent 1).
// confirmed: whether the user confirmed (always true when silent).
// Exported as FILTRDOKHANDL, the condition as SQL text.
SqlCondition tradeFilter(int silent, bool *confirmed = nullptr);

// The window "Filtr dokumentów handlowych".
class TradeFilterDialog : public SourceFilterDialog<TradeFilterSettings> {
    Q_OBJECT
public:
    TradeFilterDialog(Services services, QWidget *parent = nullptr);

    void choosePeriod(bool sale, int index);

    QComboBox *fiscalList() const { return m_fiscal; }
    QComboBox *summingList() const { return m_summing; }
    QComboBox *salePeriodList() const { return m_periods[0].list; }

protected:
    TradeFilterSettings cleared() const override;
    void showSettings() override;
    void takeControls() override;
    QWidget *refusal() override;
    SqlCondition condition() const override;

private:
    QComboBox *m_fiscal = nullptr;
    QComboBox *m_settlement = nullptr;
    QComboBox *m_summing = nullptr;
    // The sale and the receipt dates: each group's period list and its own dates.
    struct PeriodControls {
        QComboBox *list = nullptr;
        QDateEdit *from = nullptr;
        QDateEdit *to = nullptr;
    };
    PeriodControls m_periods[2];
    QButtonGroup *m_triangular = nullptr;
    QButtonGroup *m_confirmed = nullptr;
};

} // namespace lusor1
