/*
 * Edits the settings of a declaration print and keeps them in vessa's globals.
 * DeclarationPrintSettings carries them: current reads the globals, setValues fills the fields,
 * values collects them again, check judges them and apply writes them back. The window's accept
 * goes through save, so the dialog ends as accepted only after the check has passed and the
 * globals are written; a cancelled dialog leaves them as they were.
 */
#include "DeclarationPrintParameters.h"

#include "product/vessa/Vessa.h"

#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace morlen {

// Takes the globals as they stand, without checking them, so the result may hold values that check
// refuses.
DeclarationPrintSettings DeclarationPrintSettings::current()
{
    DeclarationPrintSettings s;
    s.copies = vessa::GGG_NUMCOPY;
    s.xpos = vessa::DEKLARACJE_XPOS;
    s.ypos = vessa::DEKLARACJE_YPOS;
    s.toScreen = vessa::DANE_DRUKARKA_EKRAN != 0;
    s.overprint = vessa::DEKLARACJE_NADRUK != 0;
    s.pdf = vessa::GGG_EMAILPDFSAVEAS;
    return s;
}

void DeclarationPrintSettings::apply() const
{
    vessa::GGG_NUMCOPY = copies;
    vessa::DEKLARACJE_XPOS = xpos;
    vessa::DEKLARACJE_YPOS = ypos;
    vessa::DANE_DRUKARKA_EKRAN = toScreen ? 1 : 0;
    vessa::DEKLARACJE_NADRUK = overprint ? 1 : 0;
    // The PDF target survives only with screen output; for the printer 0 is stored, even when
    // apply is called without check.
    vessa::GGG_EMAILPDFSAVEAS = toScreen ? pdf : 0;
}

QString DeclarationPrintSettings::check(QString *field) const
{
    // The names passed here must equal the object names given to the widgets in the constructor,
    // because save finds the widget to focus by them.
    const auto fail = [field](const char *name, const QString &message) {
        if (field)
            *field = QString::fromLatin1(name);
        return message;
    };
    // The tests stop at the first problem, so one message names one field. Copies of 1 and 99
    // pass, 0 and 100 do not.
    if (copies < 1 || copies > kMaxCopies)
        return fail("copies", QStringLiteral("Liczba kopii musi wynosić od 1 do %1.").arg(kMaxCopies));
    if (xpos < 0 || xpos > kMaxOffset)
        return fail("xpos", QStringLiteral("Przesunięcie w poziomie musi wynosić od 0 do %1 mm.").arg(kMaxOffset));
    if (ypos < 0 || ypos > kMaxOffset)
        return fail("ypos", QStringLiteral("Przesunięcie w pionie musi wynosić od 0 do %1 mm.").arg(kMaxOffset));
    if (pdf < 0 || pdf > 2)
        return fail("pdf", QStringLiteral("Nieznany sposób zapisu PDF."));
    if (pdf != 0 && !toScreen)
        return fail("pdf", QStringLiteral("Plik PDF powstaje zamiast podglądu: wybierz wydruk na ekran."));
    return {};
}

DeclarationPrintParametersWindow::DeclarationPrintParametersWindow(const QString &kind, QWidget *parent)
    : platform::ui::Window(QStringLiteral("Param_Prn_Deklar"), {}, parent)
{
    setWindowTitle(QStringLiteral("Parametry wydruku deklaracji ") + kind.trimmed());
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("copies"));
    // The box admits 0 although check does not, so a stored or typed 0 stays visible and is
    // refused with a message, not silently raised to 1.
    m_copies->setRange(0, DeclarationPrintSettings::kMaxCopies);
    m_xpos = new QSpinBox(this);
    m_xpos->setObjectName(QStringLiteral("xpos"));
    // Negative offsets can be entered for the same reason: -5 is refused when saving, where a
    // range starting at 0 would turn it into 0 unnoticed.
    m_xpos->setRange(-DeclarationPrintSettings::kMaxOffset, DeclarationPrintSettings::kMaxOffset);
    m_xpos->setSuffix(QStringLiteral(" mm"));
    m_ypos = new QSpinBox(this);
    m_ypos->setObjectName(QStringLiteral("ypos"));
    m_ypos->setRange(-DeclarationPrintSettings::kMaxOffset, DeclarationPrintSettings::kMaxOffset);
    m_ypos->setSuffix(QStringLiteral(" mm"));
    form->addRow(QStringLiteral("Liczba &kopii:"), m_copies);
    form->addRow(QStringLiteral("Przesunięcie w &poziomie:"), m_xpos);
    form->addRow(QStringLiteral("Przesunięcie w pi&onie:"), m_ypos);
    auto *output = new QHBoxLayout;
    // Both radio buttons have the window as parent, which makes them exclusive in Qt: checking one
    // unchecks the other.
    m_screen = new QRadioButton(QStringLiteral("&Ekran"), this);
    m_screen->setObjectName(QStringLiteral("screen"));
    m_printer = new QRadioButton(QStringLiteral("&Drukarka"), this);
    m_printer->setObjectName(QStringLiteral("printer"));
    output->addWidget(m_screen);
    output->addWidget(m_printer);
    form->addRow(QStringLiteral("Wydruk na:"), output);
    m_overprint = new QCheckBox(QStringLiteral("&Nadruk na formularzu"), this);
    m_overprint->setObjectName(QStringLiteral("overprint"));
    form->addRow(QString(), m_overprint);
    m_pdf = new QComboBox(this);
    m_pdf->setObjectName(QStringLiteral("pdf"));
    m_pdf->addItems({QStringLiteral("Podgląd wydruku"), QStringLiteral("Zapisz jako PDF"), QStringLiteral("Wyślij jako PDF")});
    form->addRow(QStringLiteral("P&DF:"), m_pdf);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The printer resets the PDF list to the preview and locks it; going back to the screen
    // unlocks it. This has to be connected before setValues runs below, or a stored printer choice
    // would leave the list open.
    connect(m_printer, &QRadioButton::toggled, m_pdf, [this](bool printer) {
        if (printer)
            m_pdf->setCurrentIndex(0);
        m_pdf->setEnabled(!printer);
    });
    setValues(DeclarationPrintSettings::current());
}

DeclarationPrintSettings DeclarationPrintParametersWindow::values() const
{
    DeclarationPrintSettings s;
    s.copies = m_copies->value();
    s.xpos = m_xpos->value();
    s.ypos = m_ypos->value();
    s.toScreen = m_screen->isChecked();
    s.overprint = m_overprint->isChecked();
    s.pdf = m_pdf->currentIndex();
    return s;
}

void DeclarationPrintParametersWindow::setValues(const DeclarationPrintSettings &settings)
{
    m_copies->setValue(settings.copies);
    m_xpos->setValue(settings.xpos);
    m_ypos->setValue(settings.ypos);
    (settings.toScreen ? m_screen : m_printer)->setChecked(true);
    m_overprint->setChecked(settings.overprint);
    // Comes after the output choice, because a switch to the printer sets the list to 0. A stored
    // value beyond the three entries is clamped: 5 selects 2.
    m_pdf->setCurrentIndex(qBound(0, settings.pdf, 2));
}

// The globals are touched only once the whole set has passed, so a refused set changes none of
// them.
bool DeclarationPrintParametersWindow::save()
{
    const DeclarationPrintSettings settings = values();
    QString field;
    const QString problem = settings.check(&field);
    if (!problem.isEmpty()) {
        platform::ui::warning(problem);
        if (QWidget *widget = findChild<QWidget *>(field))
            widget->setFocus();
        return false;
    }
    settings.apply();
    return true;
}

void DeclarationPrintParametersWindow::accept()
{
    // When save refuses, the window stays open with the entered values, ready for correction.
    if (save())
        platform::ui::Window::accept();
}

// The result tells only whether to print; the settings themselves reach the caller through the
// globals.
int PARAM_PRN_DEKLAR(const QString &kind)
{
    DeclarationPrintParametersWindow window(kind);
    return window.run() == QDialog::Accepted ? 1 : 2;
}

} // namespace morlen
