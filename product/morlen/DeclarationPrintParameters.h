#pragma once

#include "platform/ui/Window.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

// The declarations-parameters library: the print settings of the declaration prints.
namespace morlen {

// What the declaration prints read: copies, the position of the report body on
// the sheet, screen or printer, overprint, and the PDF target.
struct DeclarationPrintSettings {
    int copies = 1;        // GGG_NUMCOPY
    int xpos = 0;          // DEKLARACJE_XPOS, millimetres from the sheet's left edge
    int ypos = 0;          // DEKLARACJE_YPOS, millimetres from its top edge
    bool toScreen = true;  // DANE_DRUKARKA_EKRAN
    bool overprint = false; // DEKLARACJE_NADRUK
    int pdf = 0;           // GGG_EMAILPDFSAVEAS: 0 preview, 1 save as PDF, 2 mail as PDF

    static constexpr int kMaxCopies = 99;
    static constexpr int kMaxOffset = 100;

    static DeclarationPrintSettings current();
    void apply() const;
    // An empty text when the settings can be used; else the message, and the
    // name of the field to put right in *field.
    QString check(QString *field = nullptr) const;
};

class DeclarationPrintParametersWindow : public platform::ui::Window {
    Q_OBJECT
public:
    explicit DeclarationPrintParametersWindow(const QString &kind, QWidget *parent = nullptr);

    DeclarationPrintSettings values() const;
    void setValues(const DeclarationPrintSettings &settings);
    // Checks and stores the settings; false (with the message shown) when they cannot be used.
    bool save();

    void accept() override;

private:
    QSpinBox *m_copies = nullptr;
    QSpinBox *m_xpos = nullptr;
    QSpinBox *m_ypos = nullptr;
    QRadioButton *m_screen = nullptr;
    QRadioButton *m_printer = nullptr;
    QCheckBox *m_overprint = nullptr;
    QComboBox *m_pdf = nullptr;
};

// The print-parameters dialog of a declaration of the kind: 1 when the user
// chose to print (the settings are stored), 2 otherwise.
int PARAM_PRN_DEKLAR(const QString &kind);

} // namespace morlen
