#pragma once

#include "platform/ui/Window.h"

#include <functional>

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace kesta1 {

// The print parameters of an ordinary report: copies, screen or printer, and
// on the screen the preview or a PDF file.
class ReportParametersWindow : public platform::ui::Window {
    Q_OBJECT
public:
    explicit ReportParametersWindow(QWidget *parent = nullptr);
    // Stores the settings in the data library's print globals.
    void store() const;
    void accept() override;

private:
    QSpinBox *m_copies = nullptr;
    QRadioButton *m_screen = nullptr;
    QRadioButton *m_printer = nullptr;
    QComboBox *m_pdf = nullptr;
};

// The print-parameters dialog of the reports that are not declarations (the
// callers pass 2): 1 when the user chose to print, 2 otherwise.
int PARAM_PRN_BRO(int kind);
// What the dialog answers instead of opening its window; an empty function restores the window.
void setReportParametersAnswer(std::function<int(int kind)> answer);

} // namespace kesta1
