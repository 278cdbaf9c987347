/*
 * Declares the settings of the financial-document filter, the function that turns them into a
 * condition, and the dialog that edits them. The settings are plain data and pass by value between
 * FF8 and the dialog's copy, so edits reach FF8 only through save(). financialFilter() is the
 * entry point for callers, who need not create the dialog themselves.
 */
#pragma once

#include "SourceMarking.h"

#include "platform/text/Decimal.h"
#include "platform/ui/RecordForm.h"

#include <QList>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace lusor1 {

// The settings of the financial-document filter.
struct FinancialFilterSettings {
    QString TYP;           // "wszystkie", "wpływ", "wypływ"
    QString NUMER;
    // Used only by the dialog, which empties the four kind texts when it is 0.
    int WSZYSTKIE = 0;     // 0 all kinds, 1 chosen kinds
    QString KASOWE;        // "kasowe" when ticked
    QString BANKOWE;       // "bankowe"
    QString KOMPENSATY;    // "kompensaty"
    QString INNE;          // "inne"
    qint64 IDKASY = 0;     // 0 = all
    qint64 IDRACHUNKU = 0; // 0 = all
    QString TYTULEM;
    QString NR_WYCIAGU;
    QString NR_KONTA_PLATNIK;
    QString TYP_KWOT;      // "brak", "kwota"
    // Both bounds count only while TYP_KWOT is "kwota", and they belong to the range.
    platform::text::Decimal KWOTA_OD;
    platform::text::Decimal KWOTA_DO;
    // At 1 the filter is limited to the currency in SYM_WAL.
    int CZY_WALUTA = 0;
    QString SYM_WAL;
    QString UWAGI;
    int ZAKSIEGOWANYXV = 0; // 0 all, 1 sent, 2 posted in the ledger, 3 not posted
};

// The last confirmed settings.
extern FinancialFilterSettings FF8;

// Depends only on its arguments, so it can be called without a window.
SqlCondition financialFilterCondition(const FinancialFilterSettings &settings, int firm);

// An entry of the "Kasa" and "Konto" lists.
struct FilterChoice {
    QString name;
    qint64 id = 0;
};

// The window "Filtr dokumentów finansowych".
class FinancialFilterDialog : public platform::ui::RecordForm {
    Q_OBJECT
public:
    FinancialFilterDialog(Services services, QWidget *parent = nullptr);

    // Changes made through this reference do not reach the controls by themselves, and the next
    // takeControls() overwrites them.
    FinancialFilterSettings &settings() { return m_settings; }
    // Empty until save() has run, and empty again after clearClicked().
    SqlCondition result() const { return m_result; }
    void clearClicked();

    QComboBox *directionList() const { return m_direction; }
    QLineEdit *numberEdit() const { return m_number; }
    QButtonGroup *kindsGroup() const { return m_allKinds; }
    QCheckBox *cashBox() const { return m_cash; }
    QCheckBox *otherBox() const { return m_other; }
    QComboBox *cashList() const { return m_cashDesks; }
    QComboBox *accountList() const { return m_accounts; }
    QComboBox *amountList() const { return m_amountKind; }
    QLineEdit *amountFromEdit() const { return m_from; }
    QLineEdit *amountToEdit() const { return m_to; }
    QCheckBox *currencyBox() const { return m_currency; }
    QLineEdit *currencyEdit() const { return m_currencySymbol; }
    QLineEdit *titleEdit() const { return m_title; }

protected:
    SaveResult save() override;

private:
    void showSettings();
    void takeControls();
    static int entryOf(const QList<FilterChoice> &list, qint64 id);

    FinancialFilterSettings m_settings;
    SqlCondition m_result;
    // Same order as the entries of the combo box, so its index finds the id.
    QList<FilterChoice> m_cashChoices;
    QList<FilterChoice> m_accountChoices;
    QComboBox *m_direction = nullptr;
    QLineEdit *m_number = nullptr;
    QButtonGroup *m_allKinds = nullptr;
    QCheckBox *m_cash = nullptr;
    QCheckBox *m_bank = nullptr;
    QCheckBox *m_compensation = nullptr;
    QCheckBox *m_other = nullptr;
    QComboBox *m_cashDesks = nullptr;
    QComboBox *m_accounts = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_statement = nullptr;
    QLineEdit *m_payerAccount = nullptr;
    QComboBox *m_amountKind = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QCheckBox *m_currency = nullptr;
    QLineEdit *m_currencySymbol = nullptr;
    QLineEdit *m_remarks = nullptr;
    QButtonGroup *m_posted = nullptr;
    // True while showSettings() fills the controls; their change signals are then ignored.
    bool m_showing = false;
};

// As tradeFilter; exported as FILTRDOKFIN.
SqlCondition financialFilter(int silent, bool *confirmed = nullptr);

} // namespace lusor1
