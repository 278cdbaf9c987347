#pragma once

#include "AnnexWindow.h"

#include "kesta4/vat7/ReturnInHand.h"

#include "platform/ui/RecordForm.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace kesta4::declarations {

// Rows of the notice of bad-debt relief per attachment of the printed form.
inline constexpr int kVatZdRowsPerAttachment = 8;

// The amount of the annex: "-1 234 567,89".
QString formatVatZdAmount(const platform::text::Decimal &amount);

// The head of the annex from the return's boxes, as the return's VAT-ZD
// button sets it before the window opens: the NIP (ZD1, box 1), box 4 as the
// month (ZD4) of a monthly return or the quarter (ZD5) of a quarterly one, the
// year (ZD6, box 5), the taxpayer's kind and name (ZD8 and ZD9, boxes 8 and 9).
void vatZdHeadFromReturn(vat7::ReturnInHand &hand, bool quarterly);
// After the window: the return's box saying whether the annex goes with it
// ("1" with rows, "2" without) and its box of the number of sheets (ZD7, empty without rows).
void vatZdCountIntoReturn(vat7::ReturnInHand &hand, const QString &field, const QString &countField);

// The VAT-ZD annex window's logic over the return in hand, without widgets:
// a working copy of the rows, numbered 1 to n, written back into the return
// when the user keeps them and before a print. From the menu it is the annex
// of the return in hand: opening puts the return's head into it, keeping sets
// the return's boxes of the annex as its window's button does.
class VatZdRows {
public:
    // The row editor: the request (1 add, 2 change) and the row it edits; 1 when the row was accepted.
    using Editor = std::function<int(int request, vat7::VatZdEntry &row)>;
    explicit VatZdRows(Editor editor, AnnexRoad road = AnnexRoad::ReturnWindow) : m_editor(std::move(editor)), m_keeping(road) {}

    void open();
    const QList<vat7::VatZdEntry> &rows() const { return m_rows; }
    // Attachments the rows need: a part-filled one counts whole.
    int attachments() const;
    QString header(int field) const;

    // The index of the new row, -1 when the editor added nothing.
    int add();
    // False when nothing was selected (told) or the editor changed nothing.
    bool change(int index);
    // After "Tak": the index to select next; -1 when nothing was removed.
    int remove(int index);
    // ZD9 as typed: refused (told) beyond 255 characters.
    bool setName(const QString &name);

    // The totals of columns f and g, in whole złoty rounded half away from zero.
    void totals();
    // The rows into the return, with the attachment count.
    void writeBack();
    // True when the return holds the rows as the window lists them.
    bool taken() const;

    // Whether the return differs from what the window was opened on, and
    // what closing does with that: see AnnexKeeping. Keeping writes the rows back first.
    bool changed() const { return m_keeping.changed(); }
    bool keep();
    void drop() { m_keeping.drop(); }

private:
    void rowsChanged();

    Editor m_editor;
    QList<vat7::VatZdEntry> m_rows;
    AnnexKeeping m_keeping;
};

// Closing with the name typed and not yet taken, rows the return does not
// hold yet or the return changed asks whether to keep them, as the other annex
// windows do: "Tak" takes them (and from the menu stores the return), "Nie"
// closes with the return as it was.
class VatZdWindow : public platform::ui::RecordForm {
    Q_OBJECT
public:
    // Which attachment to print of N (N > 1); 0 when the user chose none.
    using AttachmentChoice = std::function<int(int count)>;

    VatZdWindow(VatZdRows &logic, Services services, QWidget *parent = nullptr);

    void setPage(int page);
    int page() const;
    void addClicked();
    void changeClicked();
    void removeClicked();
    void printClicked();
    void setAttachmentChoice(AttachmentChoice choice) { m_choice = std::move(choice); }

    QTableWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *removeButton() const { return m_remove; }
    QLineEdit *nameEntry() const { return m_name; }
    QLineEdit *totalBase() const { return m_total10; }
    QLineEdit *totalTax() const { return m_total11; }

protected:
    SaveResult save() override;
    bool hasUnsavedEdits() const override;
    void dropEdits() override;

private:
    void showRows(int select);
    void showTotals();
    void buttonStates();
    bool commit();
    int selectedRow() const;
    int chooseAttachment(int count);

    VatZdRows &m_logic;
    QStackedWidget *m_pages = nullptr;
    QRadioButton *m_page1 = nullptr;
    QRadioButton *m_page2 = nullptr;
    QTableWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_total10 = nullptr;
    QLineEdit *m_total11 = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_print = nullptr;
    QList<QLabel *> m_rowKeys;
    AttachmentChoice m_choice;
};

// The window over the return in hand, from the road given.
void runVatZdWindow(AnnexRoad road);
// The return's own VAT-ZD button.
void VAT_ZD(const QString &period);

} // namespace kesta4::declarations
