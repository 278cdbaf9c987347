#pragma once

#include "DeclarationStorage.h"
#include "FormTemplates.h"
#include "ReturnInHand.h"

#include "kesta4/common/LibraryFrame.h"

#include "platform/sql/Database.h"
#include "platform/ui/RecordForm.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The entry window of a declaration: the official form's pages as tabs, each
// box an entry bound to its box of the return in hand, and the side panel of
// "Oblicz", "Odśwież", the pickers, the annexes, "Drukuj" and "Zapisz". One
// frame serves every template; a template is a table (EntryTemplate).
namespace kesta4::vat7 {

enum class BoxControl {
    Display, // shown, not typed (NIP, period)
    Text,    // one line of text
    Amount,  // a whole number of up to 14 digits, shown in groups of three
    Choice,  // radio buttons, values "1", "2", …
    Check,   // "1" ticked, "0" not
    Date,    // held as the text of its day number, shown dd-mm-yyyy
    Count,   // a whole number of up to 3 digits
};

struct FormBox {
    QString field;
    BoxControl control = BoxControl::Amount;
    QString caption;          // above the control; amounts show the box number
    QStringList choices;      // Choice: the captions of values "1", "2", …
    int width = 255;          // Text: the characters it takes
    QString tip;
    QString quarterlyCaption; // the caption of a quarterly return, when it differs
};

struct FormRow {
    enum Kind { Heading, Note, Boxes, Header, ColumnHeads };
    Kind kind = Boxes;
    QString text;          // the heading, the note or the row's label; column heads "base|tax"
    QList<FormBox> boxes;  // amounts: the base column, then the tax column
    bool taxColumnOnly = false;
};
using FormPage = QList<FormRow>;

inline FormRow heading(const QString &text) { return {FormRow::Heading, text, {}}; }
inline FormRow note(const QString &text) { return {FormRow::Note, text, {}}; }
inline FormRow columnHeads(const QString &base, const QString &tax) { return {FormRow::ColumnHeads, base + QLatin1Char('|') + tax, {}}; }

struct AnnexButton {
    QString caption;   // "VAT-ZZ"
    QKeySequence key;
    QString field;     // the box that enables it
    bool whenTwo = false; // enabled when the box is 2; otherwise when it is not 2
    // Opens the annex window on the library's return in hand.
    std::function<void(int period, const QString &kind)> open;
    QString countField; // VAT-ZD: the box of the number of annexes; empty for the others
};

// The derived boxes of "Odśwież", by box name. Empty names leave a step out.
struct RefreshRule {
    QString outputNet;
    QStringList outputNetTerms;
    QString taxDue;
    QStringList taxDueTerms;
    QString taxDueLess;
    QString deductible;
    QStringList deductibleTerms;
    QString registers; // cash registers, to deduct: capped by the margin
    QString abandoned; // abandoned collection: capped by the margin
    bool floorOnBox = false; // the second test looks at the box after its cap, not at the margin
    QString payable;
    QString registersRefund;
    QString surplus;
    QString refund;
    QStringList refundParts;
    bool refundIsSumOfParts = false; // the refund is the sum of its parts before its cap
    QString partsWarning;            // shown when the parts exceed the refund
    QString carried;
};

// Taxpayer block → box, filled by "Odśwież".
struct TaxpayerBox {
    QString field;
    QString TaxpayerBlock::*member = nullptr; // null: the taxpayer kind as "1" or "2"
};

struct EntryTemplate {
    QString procedure;       // the exported name, its settings key and the error manager's name
    int templateId = 0;
    QString taxpayerKind = kFamilyVat7; // what the taxpayer block is read for
    QString title;           // "Deklaracja VAT-7"; the quarterly kind adds its suffix
    QString formTitle;       // beside the symbol
    QList<FormPage> pages;
    QStringList pageTitles;
    QList<AnnexButton> annexes;
    RefreshRule refresh;
    QList<TaxpayerBox> taxpayerBoxes;
    bool periodBoxes = true; // boxes 4 and 5 from the period on "Odśwież"
    QString officeBox;       // the box the office picker fills; empty = no picker
    QStringList addressBoxes; // country, then province … post office; empty = no picker
    QString addressButtonBox; // the box the address button sits beside
    QString firstFocus;
    // The computation of the return for the kind; false when it could not run.
    std::function<bool(platform::sql::Database &, ReturnInHand &, int period, const QString &kind)> compute;
    QString saver;           // storage layout name
    QString print;           // the print's exported name
    QString overprint;       // empty: the plain print whatever the overprint setting says
    bool liveRefundSum = false; // typing a refund part sets the refund to their sum
};

// What the window asks of other windows; tests put answers in their place.
struct EntryPickers {
    std::function<int()> office;                   // a URZEDY_FIRMY id, 0 = none chosen
    std::function<QString(int office)> officeName;
    std::function<int()> firmAddress;              // an ADRESY_FIRMY id, 0 = none
    std::function<int(qint64 owner)> ownerAddress; // an ADRESY_WLASC id, 0 = none
    static EntryPickers standard();
};

// The window's logic without widgets. It owns its return in hand: the annex
// windows work on it through the library's return while they are open, a print
// gets a copy.
class DeclarationEntry {
public:
    DeclarationEntry(const EntryTemplate &definition, ReturnInHand hand, int period, QString kind, bool stored,
                     platform::sql::Database &db, EntryPickers pickers = EntryPickers::standard());

    const EntryTemplate &definition() const { return m_def; }
    ReturnInHand &hand() { return m_hand; }
    const ReturnInHand &hand() const { return m_hand; }
    int period() const { return m_period; }
    const QString &kind() const { return m_kind; }
    bool quarterly() const;
    QString symbol() const;
    QString title() const;
    // True when closing needs no question.
    bool saved() const { return m_saved; }

    const FormBox *box(const QString &field) const;
    // The box as its control shows it.
    QString shown(const QString &field) const;
    // What the user typed, as shown: refused with a message naming the box
    // (nothing changed) when the box cannot take it. Typing a refund part sets
    // the refund to their sum where the template says so.
    bool accept(const QString &field, const QString &typed);

    bool annexEnabled(const AnnexButton &annex) const;

    void compute();
    void refresh();
    // Saves the return; the window closes only when it succeeded.
    SaveResult save();
    // True when a box changed.
    bool pickOffice();
    bool pickAddress();
    void openAnnex(const AnnexButton &annex);
    void print();

private:
    const EntryTemplate &m_def;
    ReturnInHand m_hand;
    int m_period;
    QString m_kind;
    bool m_saved;
    platform::sql::Database &m_db;
    EntryPickers m_pickers;
};

// The entry window over its logic.
class DeclarationEntryWindow : public platform::ui::RecordForm {
    Q_OBJECT
public:
    DeclarationEntryWindow(DeclarationEntry &logic, Services services, QWidget *parent = nullptr);

    QWidget *control(const QString &field) const { return m_controls.value(field); }
    QTabWidget *pages() const { return m_pages; }
    QPushButton *button(const QString &caption) const;
    QPushButton *annexButton(const QString &caption) const { return m_annexButtons.value(caption); }
    QPushButton *officeButton() const { return m_office; }
    QPushButton *addressButton() const { return m_address; }

    // Every control into its box; false at the first one refused (it takes the focus).
    bool commit();
    void redisplay();
    void setPage(int page);

    void computeClicked();
    void refreshClicked();
    void printClicked();
    void officeClicked();
    void addressClicked();
    void annexClicked(const AnnexButton &annex);

protected:
    SaveResult save() override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPage(const FormPage &page);
    QWidget *buildBox(const FormBox &box, QWidget *parent);
    QPushButton *sideButton(const QString &key, const QString &caption, const QString &tip = {});
    QString typed(const QString &field) const;
    void showBox(const QString &field);
    bool takeBox(const QString &field);
    void annexStates();
    void focusNext();

    DeclarationEntry &m_logic;
    QTabWidget *m_pages = nullptr;
    QList<QRadioButton *> m_pageChoice;
    QHash<QString, QWidget *> m_controls;
    QHash<QString, QButtonGroup *> m_choices;
    QHash<QString, QString> m_shown; // what each entry showed: an untouched entry is not taken back
    QHash<QString, QPushButton *> m_annexButtons;
    QList<QPushButton *> m_sideButtons;
    QPushButton *m_office = nullptr;
    QPushButton *m_address = nullptr;
    QLabel *m_symbol = nullptr;
    bool m_closing = false;
};

// Runs the entry window of the definition on the library's return in hand
// (what the computation or a load left there); the return goes back there when
// the window closes, stored or not.
void runEntryWindow(const EntryTemplate &definition, int period, const QString &kind, bool stored);

// The computation of templates 14 to 17 for a VAT-7 or VAT-7K return of the signed-in firm.
bool computeVat7(platform::sql::Database &db, ReturnInHand &hand, int templateId, int period, const QString &kind);

} // namespace kesta4::vat7
