/*
 * Lets the user set copies, output and PDF target of a report and keeps them in vessa's print
 * globals. PARAM_PRN_BRO returns an installed answer if there is one, else it runs the window: the
 * constructor fills the fields from the globals and accept writes them back before closing.
 * Cancelling leaves the globals as they were.
 */
#include "ReportParameters.h"

#include "product/vessa/Vessa.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kesta1 {

namespace {
std::function<int(int)> &scriptedAnswer()
{
    static std::function<int(int)> answer;
    return answer;
}
} // namespace

ReportParametersWindow::ReportParametersWindow(QWidget *parent)
    : platform::ui::Window(QStringLiteral("Param_Prn_Bro"), {}, parent)
{
    setWindowTitle(QStringLiteral("Parametry wydruku"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("copies"));
    m_copies->setRange(1, 99);
    // A stored count outside the range is pulled to its nearest end: 0 becomes 1, 150 becomes 99.
    m_copies->setValue(qBound(1, vessa::GGG_NUMCOPY, 99));
    form->addRow(QStringLiteral("Liczba &kopii:"), m_copies);
    auto *output = new QHBoxLayout;
    m_screen = new QRadioButton(QStringLiteral("&Ekran"), this);
    m_printer = new QRadioButton(QStringLiteral("&Drukarka"), this);
    output->addWidget(m_screen);
    output->addWidget(m_printer);
    form->addRow(QStringLiteral("Wydruk na:"), output);
    m_pdf = new QComboBox(this);
    m_pdf->addItems({QStringLiteral("Podgląd wydruku"), QStringLiteral("Zapisz jako PDF"), QStringLiteral("Wyślij jako PDF")});
    form->addRow(QStringLiteral("P&DF:"), m_pdf);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A PDF target goes with screen output only, so the printer resets the list to the preview and
    // locks it. The connection is made before the output is first set, so a stored printer choice
    // locks the list at opening too.
    connect(m_printer, &QRadioButton::toggled, m_pdf, [this](bool printer) {
        if (printer)
            m_pdf->setCurrentIndex(0);
        m_pdf->setEnabled(!printer);
    });
    (vessa::DANE_DRUKARKA_EKRAN ? m_screen : m_printer)->setChecked(true);
    m_pdf->setCurrentIndex(qBound(0, vessa::GGG_EMAILPDFSAVEAS, 2));
}

void ReportParametersWindow::store() const
{
    vessa::GGG_NUMCOPY = m_copies->value();
    vessa::DANE_DRUKARKA_EKRAN = m_screen->isChecked() ? 1 : 0;
    // With the printer chosen 0 is stored, whatever the locked list shows.
    vessa::GGG_EMAILPDFSAVEAS = m_screen->isChecked() ? m_pdf->currentIndex() : 0;
}

void ReportParametersWindow::accept()
{
    store();
    platform::ui::Window::accept();
}

int PARAM_PRN_BRO(int kind)
{
    if (scriptedAnswer())
        return scriptedAnswer()(kind);
    ReportParametersWindow window;
    // Closing the window in any way other than accepting it counts as 2.
    return window.run() == QDialog::Accepted ? 1 : 2;
}

void setReportParametersAnswer(std::function<int(int)> answer) { scriptedAnswer() = std::move(answer); }

} // namespace kesta1
