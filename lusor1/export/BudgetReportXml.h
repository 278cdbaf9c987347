#pragma once

#include "platform/ui/Window.h"

#include <QString>
#include <QVariantList>

#include <functional>

class QCheckBox;
class QPushButton;

namespace lusor1 {

// The reports of a package, in the order the package procedure takes their flags.
inline constexpr const char *kBudgetReports[] = {"Rb-27S", "Rb-27ZZ", "Rb-28S", "Rb-50D", "Rb-50W", "Rb-N", "Rb-Z"};
inline constexpr int kBudgetReportCount = 7;

// The window "Paczka sprawozdań": the reports to put in one package;
// "Zatwierdź" has the package procedure of the definition write the file.
class BudgetPackageWindow : public platform::ui::Window {
    Q_OBJECT
public:
    BudgetPackageWindow(const QString &code, const QString &fileName, Services services, QWidget *parent = nullptr);

    QCheckBox *reportBox(int i) const { return m_boxes[i]; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The firm, then a 0 or 1 per report.
    QVariantList packageArguments() const;
    // 1 when the package was written; 0 from the start and after "Anuluj".
    int result() const { return m_result; }

    void confirm();

private:
    QString m_code;
    QString m_fileName;
    QCheckBox *m_boxes[kBudgetReportCount] = {};
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_result = 0;
};

// Opens the package window for the definition code and the chosen file: 1
// when the report package was written, 0 when cancelled or not written.
int SPRBUDZETPARAMS(const QString &code, const QString &fileName);

// Tests drive the package window instead of running it; an empty driver restores the window.
void setBudgetPackageDriver(std::function<void(BudgetPackageWindow &)> driver);

// One budget report: the server validates it, the viewer shows its messages
// and the file is written only when the viewer says to go on. The seven values
// after the file name go to both server procedures unchanged, after the firm
// and the user. True when the file was written.
bool EXPORTXMLSPRBUDZET(const QString &fileName, qint64 firstNumber, qint64 secondNumber, const QString &firstText, int firstFlag,
                        qint64 thirdNumber, int secondFlag, const QString &secondText);

} // namespace lusor1
