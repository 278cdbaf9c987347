#pragma once

#include "SourceFilterDialog.h"

#include "platform/text/Decimal.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace lusor1 {

// The settings of the warehouse-document filter.
struct WarehouseFilterSettings {
    int WYCENA = 0;      // 0 any, 1 purchase prices, 2 sale prices
    int FAKTUROWANE = 0; // 0 any, 1 invoiced, 2 not invoiced
    int FLAGAKWOTA = 0;
    int BRUTTO = 0;
    platform::text::Decimal KWOTAOD;
    platform::text::Decimal KWOTADO;
    QString UWAGI_POZYCJI;
    QString NR_SERII;
    QString KOD_EGZEMPLARZOWY;
    QString NUMER_DOK;
    QString NUMER_DOK_HAN;
    QString NUMER_ZLE;
    QString NUMER_ZAM; // never remembered
    int DO_ZAFAKTUROWANIA = 0; // 0 all, 1 invoiced, 2 to be invoiced, 3 overdue
    int ZAKSIEGOWANYXV = 0;    // 0 all, 1 sent, 2 posted in the ledger, 3 not posted
};

// The last confirmed settings (the order number is not kept).
extern WarehouseFilterSettings GLOFM;

// The condition of the settings on DOKUMENT_MAGAZYNOWY (alias A); today is the
// day the overdue test compares with.
SqlCondition warehouseFilterCondition(const WarehouseFilterSettings &settings, int firm, int today);
// The rules of the two amount entries.
void acceptAmountFrom(WarehouseFilterSettings &settings);
void acceptAmountTo(WarehouseFilterSettings &settings);
// As tradeFilter; exported as FILTRDOKMAG.
SqlCondition warehouseFilter(int silent, bool *confirmed = nullptr);

// The window "Filtr dokumentów magazynowych".
class WarehouseFilterDialog : public SourceFilterDialog<WarehouseFilterSettings> {
    Q_OBJECT
public:
    WarehouseFilterDialog(Services services, QWidget *parent = nullptr);

    QLineEdit *documentNumberEdit() const { return m_number; }
    QLineEdit *orderNumberEdit() const { return m_order; }
    QLineEdit *amountFromEdit() const { return m_from; }
    QLineEdit *amountToEdit() const { return m_to; }

protected:
    void showSettings() override;
    void takeControls() override;
    SqlCondition condition() const override;
    void remember() override;

private:
    QComboBox *m_valuation = nullptr;
    QComboBox *m_invoiced = nullptr;
    QCheckBox *m_amount = nullptr;
    QGroupBox *m_amountFrame = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QCheckBox *m_gross = nullptr;
    QLineEdit *m_itemText = nullptr;
    QLineEdit *m_serial = nullptr;
    QLineEdit *m_copyCode = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_tradeNumber = nullptr;
    QLineEdit *m_productionNumber = nullptr;
    QLineEdit *m_order = nullptr;
    QButtonGroup *m_toInvoice = nullptr;
};

} // namespace lusor1
