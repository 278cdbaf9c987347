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
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QTableWidget;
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
    FormNumber, // a correction's form in view, "k / N"; not a box
    RateList,   // the rate chosen from one of the two rate lists (rateQueue 1 or 2); holds its name
};

struct FormBox {
    QString field;
    BoxControl control = BoxControl::Amount;
    QString caption;          // above the control; amounts show the box number
    QStringList choices;      // Choice: the captions of values "1", "2", …
    int width = 255;          // Text: the characters it takes
    QString tip;
    QString quarterlyCaption; // the caption of a quarterly return, when it differs
    int rateQueue = 0;        // RateList: which of the return's two rate lists
};

struct FormRow {
    enum Kind { Heading, Note, Boxes, Header, ColumnHeads, Rows };
    Kind kind = Boxes;
    QString text;          // the heading, the note or the row's label; column heads "base|tax"; Rows: the amount heading
    QList<FormBox> boxes;  // amounts: the base column, then the tax column
    bool taxColumnOnly = false;
    // Rows: a list of the contractor rows of a part (0 deliveries, 1 acquisitions,
    // 2 services), padded to the lines of the form; not typed into.
    int part = -1;
    int rowCount = 0;
    bool withFlag = false;
};
using FormPage = QList<FormRow>;

inline FormRow heading(const QString &text) { return {FormRow::Heading, text, {}}; }
inline FormRow note(const QString &text) { return {FormRow::Note, text, {}}; }
inline FormRow columnHeads(const QString &base, const QString &tax) { return {FormRow::ColumnHeads, base + QLatin1Char('|') + tax, {}}; }

struct EntryPickers;

// What a hook of a template is given. Hooks run while the library's return in
// hand and contractor rows are the window's own, so the library's procedures
// work on them as they are.
struct EntryCall {
    platform::sql::Database &db;
    int period = 0;
    QString kind;
    const EntryPickers &pickers;
};

struct AnnexButton {
    QString caption;   // "VAT-ZZ"
    QKeySequence key;
    QString field;     // the box that enables it; empty = always enabled
    bool whenTwo = false; // enabled when the box is 2; otherwise when it is not 2
    std::function<void(const EntryCall &)> open;
    QString countField; // VAT-ZD: the box of the number of annexes; empty for the others
};

// Who runs the sums of the boxes that follow from others. "Odśwież" also
// reads what boxes follow from outside the return (the quarter's advances)
// and proposes amounts (the whole excess to refund); a save only brings the
// boxes up to date with those they follow from, so that none is stored
// disagreeing with them.
enum class SumsRun { Refresh, Save };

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
    bool refundCapped = true;        // the refund is at most the surplus
    QString partsWarning;            // shown when the parts exceed the refund
    QString carried;
    bool capRegisters = true; // false: the cash-register and abandonment boxes are read as typed, not capped
    bool partsCapped = false; // each refund part is cut to the refund, without a message
};

// A button beside a box that runs the template's action (the advances of a
// quarter beside the box of the advances paid).
struct BoxButton {
    QString field;
    QString tip;
    std::function<void(const EntryCall &)> press;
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
    QString symbol;          // the form's symbol; empty: the VAT-7 kind's
    QString title;           // "Deklaracja VAT-7"; the VAT-7K kind adds its suffix
    QString formTitle;       // beside the symbol
    QList<FormPage> pages;
    QStringList pageTitles;
    QList<AnnexButton> annexes;
    RefreshRule refresh;
    // What a template adds to the sums after the rule's steps; empty: nothing.
    std::function<void(const EntryCall &, SumsRun)> settle;
    QList<BoxButton> boxButtons;
    QList<TaxpayerBox> taxpayerBoxes;
    bool periodBoxes = true; // boxes 4 and 5 from the period on "Odśwież"
    QString officeBox;       // the box the office picker fills; empty = no picker
    QStringList addressBoxes; // country, then province … post office; empty = no picker
    QString addressButtonBox; // the box the address button sits beside
    QString firstFocus;
    std::function<void(const EntryCall &)> compute;
    // The save; empty: the VAT-7 storage layout named by `saver`.
    std::function<SaveResult(const EntryCall &)> save;
    QString saver;
    QString print;           // the print's exported name
    QString overprint;       // empty: the plain print whatever the overprint setting says
    // The print of a copy of the return with the kind, overprinted when asked;
    // empty: the exported procedures `print` and `overprint` on the library's return.
    std::function<void(const ReturnInHand &copy, const QString &kind, bool overprint)> printReturn;
    bool liveRefundSum = false; // typing a refund part sets the refund to their sum
    // A correction: the part lists show the before/after pairs of one form of
    // `correctionRows` rows at a time, and a print is of the form in view.
    int correctionRows = 0;
    // The older forms.
    QString cancelTip;            // the tooltip of "Anuluj"
    bool officeFromRow = false;   // the office picker writes the office's name, address text, postcode and town
    QString officeFocus;          // the box that takes the focus after the office picker; empty: the next control
    bool addressAsStored = false; // the firm's own addresses only, country "Polska", copied as stored
    // The sums where the refresh rule cannot tell them; "Odśwież" runs them after the taxpayer block.
    std::function<void(const EntryCall &, SumsRun)> refreshSums;
    // Limits on a typed box, run after it was taken; answers the boxes it changed.
    std::function<QStringList(ReturnInHand &hand, const QString &field)> typedLimits;
    // "Zapłaty": the refund payment sum of the period; no button when empty.
    std::function<void(const EntryCall &)> payments;
    // A rate chosen in a rate list: its sums into the line's boxes; false when they could not be read.
    std::function<bool(const EntryCall &, const VatRateChoice &rate, int queue)> rateSums;
};

// What the window asks of other windows; tests put answers in their place.
struct EntryPickers {
    std::function<int()> office;                   // a URZEDY_FIRMY id, 0 = none chosen
    std::function<QString(int office)> officeName;
    std::function<int()> firmAddress;              // an ADRESY_FIRMY id, 0 = none
    std::function<int(qint64 owner)> ownerAddress; // an ADRESY_WLASC id, 0 = none
    std::function<int(int count)> annexPage;       // which of the annex pages, 1 to count; 0 = none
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
    // The contractor rows of a VAT-UE statement.
    EuStatementRows &rows() { return m_rows; }
    const EuStatementRows &rows() const { return m_rows; }
    const QList<EuStatementRow> &partRows(int part) const;
    const QList<EuCorrectionRow> &correctionRows(int part) const;
    // A correction's forms: how many the largest part fills, and the one in view (1 to N; 0 when none).
    int formCount() const { return m_forms; }
    // A correction whose period changed nothing against the corrected return.
    bool nothingToCorrect() const { return m_def.correctionRows > 0 && m_forms == 0; }
    int currentForm() const { return m_form; }
    void chooseForm(int form);
    int period() const { return m_period; }
    const QString &kind() const { return m_kind; }
    bool quarterly() const;
    QString symbol() const;
    QString title() const;
    // True when what the window holds is stored as it stands: closing needs no question.
    bool saved() const;
    // "Nie" at closing: the return and rows go back to what the window last
    // saved, or else to what it was opened on (a stored return as stored).
    void dropEdits();

    const FormBox *box(const QString &field) const;
    // The box as its control shows it.
    QString shown(const QString &field) const;
    // What the user typed, as shown: refused with a message naming the box
    // (nothing changed) when the box cannot take it. Typing a refund part sets
    // the refund to their sum where the template says so.
    bool accept(const QString &field, const QString &typed);
    // The boxes besides the typed one that the last accepted box changed.
    const QStringList &alsoChanged() const { return m_alsoChanged; }

    bool annexEnabled(const AnnexButton &annex) const;

    void compute();
    void refresh();
    // Saves the return with the boxes that follow from others brought up to
    // date. A return "Odśwież" would warn of is refused with that warning; a
    // save that would store any box otherwise than the window shows it lists
    // those boxes and stores only when the user agrees. A refused or declined
    // save leaves every box as it was. The window closes only when it succeeded.
    SaveResult save();
    // True when a box changed.
    bool pickOffice();
    bool pickAddress();
    void openAnnex(const AnnexButton &annex);
    // The saved flag stays as it is.
    void pressBoxButton(const BoxButton &button);
    void print();
    void openPayments();
    // The entry of the rate list becomes current and its name the box; its sums
    // are read into the line. False when they could not be read (the name stays).
    bool chooseRate(const QString &field, int index);

private:
    // Runs a hook with the library's return and rows being the window's own.
    void lent(const std::function<void(const EntryCall &)> &hook);
    // The boxes that follow from others, from the boxes as they stand.
    void settleSums(SumsRun run);
    // The warning "Odśwież" gives about the refund's parts for the boxes as they stand; empty when none.
    QString partsWarning() const;
    // "poz.61: 700 → 600" for each box that differs from `before`, in the form's order, then those the form does not show.
    QStringList settledChanges(const ReturnInHand &before) const;

    const EntryTemplate &m_def;
    ReturnInHand m_hand;
    EuStatementRows m_rows;
    int m_period;
    QString m_kind;
    bool m_saved;
    // What "Nie" goes back to: the return and rows as the window opened them, then as last saved.
    ReturnInHand m_kept;
    EuStatementRows m_keptRows;
    platform::sql::Database &m_db;
    EntryPickers m_pickers;
    int m_forms = 0;
    int m_form = 0;
    QStringList m_alsoChanged;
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
    QPushButton *boxButton(const QString &field) const { return m_boxButtons.value(field); }
    QTableWidget *partList(int part) const;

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
    void paymentsClicked();
    void rateChosen(const QString &field, int index);
    // What is asked before the window maximises (1 lay out again, 2 drop, else maximise).
    void setMaximiseQuestion(std::function<int()> question) { m_maximiseQuestion = std::move(question); }
    void boxButtonClicked(const BoxButton &button);

protected:
    SaveResult save() override;
    bool hasUnsavedEdits() const override;
    void dropEdits() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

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
    QHash<QString, QPushButton *> m_boxButtons;
    QList<std::pair<const FormRow *, QTableWidget *>> m_lists;
    QComboBox *m_formNumber = nullptr;
    QList<QPushButton *> m_sideButtons;
    QPushButton *m_office = nullptr;
    QPushButton *m_address = nullptr;
    QLabel *m_symbol = nullptr;
    std::function<int()> m_maximiseQuestion;
};

// A button of the side panel with its key in grey above it; Enter is left to the fields.
QPushButton *addSideButton(QWidget *owner, QBoxLayout *panel, const QString &key, const QString &caption,
                           const QString &tip = {});

// Fills a list with contractor rows numbered from `first`: country code,
// VAT number, amount ("-1 234,56") and, where the part has it, the triangular mark.
void showContractorRows(QTableWidget *list, const QList<EuStatementRow> &rows, bool withFlag, int first,
                        const QString &amountHeading = QStringLiteral("Kwota transakcji w zł"));
// The rows of one correction form: "Było" rows numbered by pair, "Jest" rows
// unnumbered, by their position whatever the rows say.
void showCorrectionRows(QTableWidget *list, const QList<EuCorrectionRow> &rows, bool withFlag, const QString &amountHeading);

// The row captions of a form's amount boxes, by field ("20" → the label of the
// row of box 20): the window shows them, and the plain print writes them in
// the rows' label cells, so that both read the same.
QHash<QString, QString> rowCaptions(const EntryTemplate &definition);

// Runs the entry window of the definition on the library's return in hand and
// contractor rows (what the computation or a load left there); they go back
// there when the window closes, as saved or as "Nie" left them.
void runEntryWindow(const EntryTemplate &definition, int period, const QString &kind, bool stored);

// The computation of templates 14 to 17 for a VAT-7 or VAT-7K return of the signed-in firm.
bool computeVat7(platform::sql::Database &db, ReturnInHand &hand, int templateId, int period, const QString &kind);
// Which of the annex pages, from a menu at the mouse; 0 when none was chosen.
int chooseAnnexPage(int count);

} // namespace kesta4::vat7
