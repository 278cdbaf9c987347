#pragma once

#include "kesta4/vat7/ReturnInHand.h"

#include "platform/ui/RecordForm.h"

class QLineEdit;
class QPushButton;

namespace kesta4::declarations {

// The separator between the values of a stored VAT-ZD row: no text of a row may hold it.
inline const QString kVatZdSeparator = QStringLiteral("!.:!");

// One VAT-ZD row being edited, without widgets: filled from a settlement or a
// contractor the user picks, and checked before it is taken.
class VatZdRowEdit {
public:
    explicit VatZdRowEdit(vat7::VatZdEntry &row) : m_row(row) {}
    vat7::VatZdEntry &row() { return m_row; }

    // The settlements browser, then the settlement marked in it: name, invoice
    // number, dates and (for a contractor's card) the NIP. False when nothing was chosen.
    bool fromSettlement();
    bool fillFromSettlement(qint64 settlement);
    // The contractor browser, then the contractor marked in it: name and NIP.
    bool fromContractor();
    bool fillFromContractor(qint64 contractor);

    enum class Refused { Nothing, Name, Nip, Document, Date, Due, Base, Tax };
    // What "Zapisz" refuses, told to the user: an empty text or amount, a text
    // beyond its field or holding the row separator, then whatever the
    // e-declaration would refuse of the row, in its words.
    Refused check() const;

private:
    // The row as the e-declaration that carries the annex judges it.
    Refused eDeclarationCheck() const;

    vat7::VatZdEntry &m_row;
};

class VatZdRowEditor : public platform::ui::RecordForm {
    Q_OBJECT
public:
    VatZdRowEditor(int request, VatZdRowEdit &logic, Services services, QWidget *parent = nullptr);

    QLineEdit *nameEntry() const { return m_name; }
    QLineEdit *nipEntry() const { return m_nip; }
    QLineEdit *documentEntry() const { return m_document; }
    QLineEdit *dateEntry() const { return m_date; }
    QLineEdit *dueEntry() const { return m_due; }
    QLineEdit *baseEntry() const { return m_base; }
    QLineEdit *taxEntry() const { return m_tax; }
    QPushButton *settlementButton() const { return m_settlements; }
    QPushButton *contractorButton() const { return m_contractors; }
    bool saved() const { return m_saved; }

    void settlementClicked();
    void contractorClicked();
    void redisplay();
    // The entries into the row; false (told, focus on it) for a date or amount that is none.
    bool commit();

protected:
    SaveResult save() override;

private:
    void calendar(QLineEdit *entry);

    VatZdRowEdit &m_logic;
    QLineEdit *m_lp = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_nip = nullptr;
    QLineEdit *m_document = nullptr;
    QLineEdit *m_date = nullptr;
    QLineEdit *m_due = nullptr;
    QLineEdit *m_base = nullptr;
    QLineEdit *m_tax = nullptr;
    QPushButton *m_settlements = nullptr;
    QPushButton *m_contractors = nullptr;
    bool m_saved = false;
};

// The row editor: request 1 adds, 2 changes; 1 when the row was taken (the
// row then holds it), 0 otherwise. One editor at a time in the library: a
// second call brings the open one to the front and answers 0.
int VAT_ZD_UPDATE(int request, vat7::VatZdEntry &row);

} // namespace kesta4::declarations
