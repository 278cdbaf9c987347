#pragma once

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

// The VAT-ZD annex window's logic over the return in hand, without widgets:
// a working copy of the rows, numbered 1 to n, written back into the return
// when the window closes and before a print.
class VatZdRows {
public:
    // The row editor: the request (1 add, 2 change) and the row it edits; 1 when the row was accepted.
    using Editor = std::function<int(int request, vat7::VatZdEntry &row)>;
    explicit VatZdRows(Editor editor) : m_editor(std::move(editor)) {}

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

private:
    void rowsChanged();

    Editor m_editor;
    QList<vat7::VatZdEntry> m_rows;
};

// Closing with the name typed and not yet taken asks whether to keep it, as
// the other annex windows do; the rows go into the return whenever it closes.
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
    void done(int result) override;
    SaveResult save() override;
    bool hasUnsavedEdits() const override;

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

void VAT_ZD(const QString &period);

} // namespace kesta4::declarations
