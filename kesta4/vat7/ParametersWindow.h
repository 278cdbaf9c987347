#pragma once

#include "platform/sql/Database.h"
#include "platform/ui/RecordForm.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QSpinBox;

// The window in which a new declaration is started: the kind, the period and
// the deduction proportion (or, for a VAT-UEK, the statement it corrects); then
// the template in force is computed and its entry window opened.
namespace kesta4::vat7 {

struct PeriodChoice {
    QString name;
    int day = 0;
};

struct CorrectionChoice {
    QString name;
    qint64 id = 0;
    int templateId = 0;
};

// Why a VAT-UE stored with these month, quarter and year boxes cannot be
// corrected as chosen (monthly or quarterly); empty when it can.
QString storedVatUePeriodRefusal(const QString &month, const QString &quarter, const QString &year, bool monthlyChosen);

// The window's logic without widgets, over the library's return in hand.
class DeclarationParameters {
public:
    // Family "VAT-7" or "VAT-UE"; the period passed in as a day number. A
    // return for a quarter or a month is proposed as asked, else as the firm settles.
    DeclarationParameters(platform::sql::Database &db, QString family, int period, std::optional<bool> quarterly = std::nullopt);

    const QString &family() const { return m_family; }
    bool isVatUe() const;
    // The kinds offered for the family, in the window's order.
    QStringList kinds() const;
    const QString &kind() const { return m_kind; }
    void setKind(const QString &kind);
    bool monthly() const { return m_monthly; }
    void setMonthly(bool monthly);
    bool monthlyShown() const { return isVatUe(); }
    bool monthlyEnabled() const;
    int year() const { return m_year; }
    void setYear(int year);
    const QList<PeriodChoice> &periods() const { return m_periods; }
    int currentPeriod() const { return m_current; }
    void choosePeriod(int index);
    int chosenPeriod() const;
    QString title() const { return m_title; }
    QString periodPrompt() const;

    bool proportionShown() const { return m_proportionShown; }
    int proportion() const;
    void setProportion(int percent);

    bool correctionsShown() const { return isVatUe(); }
    bool correctionsEnabled() const;
    const QList<CorrectionChoice> &corrections() const { return m_corrections; }
    int currentCorrection() const { return m_currentCorrection; }
    void chooseCorrection(int index);

    // "Wykonaj": the checks (a refusal is told and false returned), the
    // template, the header boxes and the computation. Afterwards window()
    // names the entry window to open (empty: none belongs to the template).
    bool execute(const std::function<void(int percent)> &progress = {});
    const QString &window() const { return m_window; }
    const QStringList &windowArguments() const { return m_arguments; }
    // Opens the entry window by its name; a window that is not there yet is said so.
    void openWindow() const;

private:
    void setUpKind();
    void fillPeriods();
    void periodChosen();
    void readCorrections();
    QString option(int option);
    bool executeVat7(const std::function<void(int)> &progress);
    bool executeVatUe(const std::function<void(int)> &progress);

    platform::sql::Database &m_db;
    QString m_family;
    int m_passedPeriod;
    QString m_kind;
    bool m_monthly = true;
    int m_year = 0;
    QList<PeriodChoice> m_periods;
    int m_current = -1;
    QString m_title;
    bool m_proportionShown = false;
    int m_proportion = 100; // taken into the new return when it is made
    QList<CorrectionChoice> m_corrections;
    int m_currentCorrection = -1;
    QString m_window;
    QStringList m_arguments;
};

// The header boxes of a new VAT-7 return from the taxpayer block: templates 12
// to 17 in the later layout, templates 1 and 11 in theirs.
void fillVat7Header(int templateId, const QString &kind, int period);

class ParametersWindow : public platform::ui::RecordForm {
    Q_OBJECT
public:
    ParametersWindow(DeclarationParameters &logic, Services services, QWidget *parent = nullptr);

    QRadioButton *kindButton(const QString &kind) const;
    QCheckBox *monthlyBox() const { return m_monthly; }
    QSpinBox *yearBox() const { return m_year; }
    QListWidget *periodList() const { return m_periods; }
    QSpinBox *proportionBox() const { return m_proportion; }
    QListWidget *correctionList() const { return m_corrections; }
    QProgressBar *progress() const { return m_progress; }

    void redisplay();

protected:
    SaveResult save() override;

private:
    void takeValues();

    DeclarationParameters &m_logic;
    QList<QRadioButton *> m_kinds;
    QCheckBox *m_monthly = nullptr;
    QSpinBox *m_year = nullptr;
    QLabel *m_periodPrompt = nullptr;
    QListWidget *m_periods = nullptr;
    QLabel *m_proportionPrompt = nullptr;
    QSpinBox *m_proportion = nullptr;
    QLabel *m_correctionPrompt = nullptr;
    QListWidget *m_corrections = nullptr;
    QLabel *m_wait = nullptr;
    QProgressBar *m_progress = nullptr;
    bool m_showing = false;
};

// Family ("VAT-7", "VAT-UE") and the period as the text of its day number.
// The family "VAT-7" or "VAT-UE"; a kind of the VAT-7 family ("VAT-7D",
// "VAT-7K") proposes that kind.
void PARAM_VAT7(const QString &family, const QString &period);
// The same, proposing a return for a quarter or for a month (a register's view).
void PARAM_VAT7(const QString &family, const QString &period, std::optional<bool> quarterly);

} // namespace kesta4::vat7
