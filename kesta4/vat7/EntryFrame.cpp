/*
 * Runs the entry window of a declaration form that an EntryTemplate describes. runEntryWindow
 * copies the library's return in hand into a DeclarationEntry, which holds the rules for boxes,
 * sums and storing, and a DeclarationEntryWindow builds its controls from the template's pages.
 * Text typed into a control goes through takeBox() to DeclarationEntry::accept(), and showBox()
 * and redisplay() bring the held values back to the screen. The template's procedures work on the
 * library's global return, so lent() swaps the window's own return and contractor rows in for the
 * length of a call. Actions that read the boxes call commit() first, and when the window closes
 * the return goes back to the library.
 */
#include "EntryFrame.h"

#include "Vat7Computation.h"

#include "kesta4/common/BusyCursor.h"
#include "kesta4/common/Exports.h"
#include "kesta4/common/QueryService.h"
#include "kesta4/declarations/AnnexWindow.h"
#include "kesta4/declarations/DeclarationPickers.h"
#include "kesta4/declarations/TaxpayerData.h"
#include "kesta4/declarations/VatZdAnnex.h"
#include "product/kesta4c/OwnerAddressPicker.h"
#include "product/morlen/DeclarationPrintParameters.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/ExportTable.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Picture.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kesta4::vat7 {

using platform::sql::Database;
using platform::text::Date;
namespace ui = platform::ui;

namespace {

// One picture serves both directions: shown() writes dates with it and accept() reads them back
// with it, so the two must change together.
const QString kDatePicture = QStringLiteral("@d6-");

// Numbers go into amount boxes as amounts and into text boxes as plain text,
// whole złoty without decimals as the computation writes them.
void setNumber(ReturnInHand &hand, const QString &box, const Decimal &value)
{
    // setAmount() answers whether the box took the value as an amount; a box that did not gets the
    // number as text below.
    if (hand.setAmount(box, value))
        return;
    // 1250.00 equals its rounded value and is written "1250"; 1250.40 does not and is written
    // "1250.40".
    const Decimal whole = value.rounded(0);
    hand.setText(box, whole == value ? whole.toString(0) : value.toString(2));
}

// An empty list of boxes gives zero, so a template without refund parts compares as having parts
// of nothing.
Decimal total(const ReturnInHand &hand, const QStringList &boxes)
{
    Decimal sum;
    for (const QString &box : boxes)
        sum += hand.amount(box);
    return sum;
}

// For messages about a wrong entry: the whole caption as the window shows it, or the field name
// where the box has none.
QString boxNumber(const FormBox &box) { return box.caption.isEmpty() ? box.field : box.caption; }

// The number the form prints on the box ("61." → "61").
QString printedNumber(const FormBox &box)
{
    // A caption without a dot (-1) or beginning with one (0) has no number before it, so the field
    // name is used instead.
    const qsizetype dot = box.caption.indexOf(QLatin1Char('.'));
    return dot > 0 ? box.caption.left(dot) : box.field;
}

// An amount as the user reads it in a message: whole złoty in groups of three, grosze only where there are some.
QString amountText(const Decimal &amount) { return amount.format(amount.rounded(0) == amount ? 0 : 2); }

// The library's return in hand and contractor rows hold this window's while
// a procedure that works on the library's is running.
class LentReturn {
public:
    // The contents are swapped, not copied: while this object lives, the window's members hold
    // what the library had. Code running in that time must reach the window's return through
    // returnInHand() and euStatementRows(), not through the members.
    LentReturn(ReturnInHand &own, EuStatementRows &rows) : m_own(own), m_rows(rows)
    {
        std::swap(returnInHand(), m_own);
        std::swap(euStatementRows(), m_rows);
    }
    // The second swap gives the window its return back with whatever the procedure changed in it,
    // and the library its former one. Being a destructor, it also runs when the procedure leaves
    // by an exception.
    ~LentReturn()
    {
        std::swap(returnInHand(), m_own);
        std::swap(euStatementRows(), m_rows);
    }
    // A copy would swap a second time on its own destruction and leave both sides with the wrong
    // return.
    LentReturn(const LentReturn &) = delete;
    LentReturn &operator=(const LentReturn &) = delete;

private:
    // References to the caller's objects, which must stay alive and in place until the destructor
    // has swapped them back.
    ReturnInHand &m_own;
    EuStatementRows &m_rows;
};

const QString kNoPrintYet = QStringLiteral("Wydruk deklaracji nie jest jeszcze dostępny w tej wersji programu.|(%1)");

} // namespace

// The pickers are held as functions, so the logic calls them without knowing the windows behind
// them. For the office, firm address and owner address an answer of 0 means nothing was chosen;
// pickOffice() and pickAddress() rely on it.
EntryPickers EntryPickers::standard()
{
    EntryPickers p;
    p.office = declarations::WYBIERZ_URZAD_DEKLAR;
    // The first two arguments are fixed here, so that the logic can ask for a name with the
    // office's id alone.
    p.officeName = [](int office) { return ormit::USTAL_URZAD_SKARBOWY(1, 0, office); };
    p.firmAddress = declarations::WYBIERZ_ADRES_DEKLAR;
    p.ownerAddress = kesta4c::WYBIERZ_ADRES_WLASCICIELA;
    p.annexPage = chooseAnnexPage;
    return p;
}

// Puts a grey key hint and its button into the panel. The hint is text only: the caller must bind
// the key itself, and keep the two in agreement.
QPushButton *addSideButton(QWidget *owner, QBoxLayout *panel, const QString &key, const QString &caption, const QString &tip)
{
    auto *keyLabel = new QLabel(key, owner);
    keyLabel->setStyleSheet(QStringLiteral("color: gray"));
    panel->addWidget(keyLabel, 0, Qt::AlignHCenter);
    auto *b = new QPushButton(caption, owner);
    // In a dialog Qt lets Enter press an auto-default button; with both settings off, Enter in a
    // box does not set off one of these actions.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setToolTip(tip);
    panel->addWidget(b);
    return b;
}

// Answers the chosen annex counted from 1, or 0 when the menu is dismissed. A count below 1 adds
// no entries, so nothing can be chosen and the answer is 0 too.
int chooseAnnexPage(int count)
{
    QMenu menu;
    for (int k = 1; k <= count; ++k)
        menu.addAction(QStringLiteral("%1 załącznik").arg(k))->setData(k);
    // exec() waits for the choice and returns null when the user clicks elsewhere or presses Esc.
    const QAction *chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

namespace {

QString listAmount(const Decimal &value)
{
    // 12345.6 becomes "12345.60" and then "12345,60"; the part before the comma goes through
    // formatWholeAmount() and ",60" is put back behind it unchanged.
    QString amount = value.toString(2).replace(QLatin1Char('.'), QLatin1Char(','));
    const qsizetype comma = amount.indexOf(QLatin1Char(','));
    return declarations::formatWholeAmount(amount.left(comma)) + amount.mid(comma);
}

// One list of contractor rows: the leading cells grey, then code, number, amount and the mark.
void fillList(QTableWidget *list, QStringList leading, const QList<EuStatementRow> &rows, const QStringList &numbers,
              const QStringList &statuses, bool withFlag, const QString &amountHeading)
{
    QStringList headings = leading;
    headings << QStringLiteral("Kod kraju") << QStringLiteral("Numer identyfikacyjny VAT kontrahenta") << amountHeading;
    if (withFlag)
        headings << QStringLiteral("Trans. trójstronne");
    // One leading column for contractor rows (the number), two for correction rows (the number and
    // the before or after mark). The columns below are counted from it.
    const int lead = int(leading.size());
    list->setColumnCount(int(headings.size()));
    list->setHorizontalHeaderLabels(headings);
    list->setRowCount(int(rows.size()));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    for (int r = 0; r < rows.size(); ++r) {
        const EuStatementRow &row = rows[r];
        // value() gives an empty string beyond the end of the list, so a row without a number gets
        // a blank cell.
        QStringList cells = {numbers.value(r)};
        if (lead > 1)
            cells << statuses.value(r);
        // The mark is added to the cells even when the list has no column for it. The loop below
        // runs over the headings, so without withFlag the last cell is simply not used: with one
        // leading column, 5 cells meet 4 headings.
        cells << row.KOD << row.NIP << listAmount(row.KWOTA)
              << (row.CZY_TROJSTRONNA ? QStringLiteral("☑") : QStringLiteral("☐"));
        for (int c = 0; c < headings.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c < lead) {
                // The text colour is set together with the grey, so that the cell stays readable
                // under a palette whose own text is light.
                item->setBackground(QColor(192, 192, 192));
                item->setForeground(Qt::black);
            }
            // The amount is the third column after the leading ones: with one leading column that
            // is column 3, after number, country code and VAT number.
            item->setTextAlignment(c == lead + 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
            // The table takes ownership of the item and deletes the one it replaces, which lets
            // redisplay() fill the same list again and again.
            list->setItem(r, c, item);
        }
    }
    list->resizeColumnsToContents();
    // The VAT number column takes the width the others leave. The column has to exist before its
    // mode is set, so this stays behind setColumnCount().
    list->horizontalHeader()->setSectionResizeMode(lead + 1, QHeaderView::Stretch);
}

} // namespace

// Shows correction rows in pairs: an even index is the row as it was ("Było"), the odd one after
// it the row as it is ("Jest"). The rows passed must therefore begin with the first row of a pair,
// or the marks are exchanged.
void showCorrectionRows(QTableWidget *list, const QList<EuCorrectionRow> &rows, bool withFlag, const QString &amountHeading)
{
    QList<EuStatementRow> plain;
    QStringList numbers;
    QStringList statuses;
    for (int k = 0; k < rows.size(); ++k) {
        plain << rows[k].row;
        const bool before = k % 2 == 0;
        // The pair's number stands on its first row only: indexes 0 and 1 give "1" and a blank,
        // indexes 2 and 3 give "2" and a blank.
        numbers << (before ? QString::number(k / 2 + 1) : QString());
        statuses << (before ? QStringLiteral("Było") : QStringLiteral("Jest"));
    }
    fillList(list, {QString(), QString()}, plain, numbers, statuses, withFlag, amountHeading);
}

// Numbers the rows upwards from first, so that a list continuing another can go on with its
// numbers: first 11 gives 11, 12, 13. The empty list of marks is not read, because there is one
// leading column.
void showContractorRows(QTableWidget *list, const QList<EuStatementRow> &rows, bool withFlag, int first,
                        const QString &amountHeading)
{
    QStringList numbers;
    for (int r = 0; r < rows.size(); ++r)
        numbers << QString::number(first + r);
    fillList(list, {QStringLiteral("Lp.")}, rows, numbers, {}, withFlag, amountHeading);
}

bool computeVat7(Database &db, ReturnInHand &hand, int templateId, int period, const QString &kind)
{
    // Whatever the kind, anything but VAT-7K after trimming is looked up as VAT-7. When that pair
    // of template and kind is unknown, the answer is false and the return is untouched.
    const VatTemplate *tmpl = vatTemplateOf(templateId, kind.trimmed() == kKindVat7K ? kKindVat7K : kKindVat7);
    if (!tmpl)
        return false;
    BusyCursor busy;
    computeReturn(db, hand, *tmpl, period, signedInComputeContext());
    return true;
}

// ---------------------------------------------------------------------------
// The logic

DeclarationEntry::DeclarationEntry(const EntryTemplate &definition, ReturnInHand hand, int period, QString kind, bool stored,
                                   Database &db, EntryPickers pickers)
    : m_def(definition), m_hand(std::move(hand)), m_rows(euStatementRows()), m_period(period), m_kind(std::move(kind)),
      m_saved(stored), m_db(db), m_pickers(std::move(pickers))
{
    // Opened on a stored return: what it holds is what its store holds.
    if (stored)
        m_hand.markStored();
    // What dropEdits() goes back to. It is copied after markStored(), so that a stored return
    // taken back from here still counts as stored.
    m_kept = m_hand;
    m_keptRows = m_rows;
    if (m_def.correctionRows > 0) {
        // A form shows the same stretch of all three parts, so the longest part decides how many
        // forms there are.
        qsizetype largest = 0;
        for (int part = 0; part < 3; ++part)
            largest = std::max(largest, correctionRows(part).size());
        // Rounds up: 9 rows at 4 a form give (9 + 3) / 4 = 3 forms. No rows give 0 forms and
        // current form 0, the case redisplay() treats as empty.
        m_forms = int((largest + m_def.correctionRows - 1) / m_def.correctionRows);
        m_form = m_forms > 0 ? 1 : 0;
    }
}

// Both halves are needed. The flag falls on a computation, a refresh, a chosen rate or a VAT-ZD
// visit, while accept() leaves it alone, so edits typed into boxes count through asStored().
bool DeclarationEntry::saved() const { return m_saved && m_hand.asStored(); }

// Goes back to the state at opening or at the last successful save, contractor rows included.
// runEntryWindow() then hands that state to the library.
void DeclarationEntry::dropEdits()
{
    m_hand = m_kept;
    m_rows = m_keptRows;
}

bool DeclarationEntry::quarterly() const { return isQuarterlyKind(m_kind); }

// A template with a symbol of its own serves one kind of declaration; an empty one marks the form
// shared by VAT-7 and VAT-7K, where the kind decides.
QString DeclarationEntry::symbol() const
{
    if (!m_def.symbol.isEmpty())
        return m_def.symbol;
    return quarterly() ? kKindVat7K : kKindVat7;
}

// The part numbers are those the template's rows carry in FormRow::part: 1 and 2 name their lists,
// and any other number falls to GWDT.
const QList<EuStatementRow> &DeclarationEntry::partRows(int part) const
{
    return part == 2 ? m_rows.GWSU : part == 1 ? m_rows.GWNT : m_rows.GWDT;
}

// Takes the same part numbers as partRows(), but gives rows kept in pairs of before and after.
const QList<EuCorrectionRow> &DeclarationEntry::correctionRows(int part) const
{
    return part == 2 ? m_rows.GWSUK : part == 1 ? m_rows.GWNTK : m_rows.GWDTK;
}

void DeclarationEntry::chooseForm(int form)
{
    // A form out of range is ignored and the current one stays. A combo box without a choice
    // reports index -1, which arrives here as form 0.
    if (form >= 1 && form <= m_forms)
        m_form = form;
}

void DeclarationEntry::lent(const std::function<void(const EntryCall &)> &hook)
{
    // The lending ends with this method, so once lent() returns the callers can read m_hand with
    // the hook's changes in it.
    LentReturn lending(m_hand, m_rows);
    hook(EntryCall{m_db, m_period, m_kind, m_pickers});
}

QString DeclarationEntry::title() const { return m_kind.trimmed() == kKindVat7K ? m_def.title + QLatin1Char('K') : m_def.title; }

// Gives null for a field the form does not show, although the return may still hold a value for
// it. The pointer leads into the template's own pages, so it is good as long as the template is.
const FormBox *DeclarationEntry::box(const QString &field) const
{
    for (const FormPage &page : m_def.pages)
        for (const FormRow &row : page)
            for (const FormBox &b : row.boxes)
                if (b.field == field)
                    return &b;
    return nullptr;
}

QString DeclarationEntry::shown(const QString &field) const
{
    const FormBox *b = box(field);
    const QString value = m_hand.text(field);
    // A field without a box on this form has no control to say how it is written, so its text
    // comes back untouched.
    if (!b)
        return value;
    switch (b->control) {
    // An empty amount is shown empty and not as 0, so the user can tell a box nobody filled from a
    // zero.
    case BoxControl::Amount:
        if (value.trimmed().isEmpty())
            return {};
        // Whole złoty on the form; the pennies stay in the box until the user types over it.
        return declarations::formatWholeAmount(m_hand.amount(field).rounded(0).toString(0));
    case BoxControl::Date: {
        // A date is held as a day number in text. Empty or unreadable text converts to 0 and, like
        // a negative number, is shown as an empty date.
        const int day = value.trimmed().toInt();
        return day > 0 ? ui::formatByPicture(day, kDatePicture) : QString();
    }
    default: return value.trimmed();
    }
}

// Checks typed text by the kind of its box and writes it into the return. On false the user has
// been told why, except when the form has no such box; takeBox() then keeps the focus on the
// control.
bool DeclarationEntry::accept(const QString &field, const QString &typed)
{
    const FormBox *b = box(field);
    if (!b)
        return false;
    QString value = typed;
    switch (b->control) {
    case BoxControl::Amount:
    case BoxControl::Count: {
        const std::optional<QString> whole = declarations::parseWholeAmount(typed);
        // The minus is taken out before counting, so an amount may have 14 digits and a sign. A
        // count has at most 3 digits and is refused with a minus.
        const int digits = b->control == BoxControl::Amount ? 14 : 3;
        if (!whole || QString(*whole).remove(QLatin1Char('-')).size() > digits
            || (b->control == BoxControl::Count && whole->startsWith(QLatin1Char('-')))) {
            ui::information(QStringLiteral("Pole %1: wpisz liczbę całkowitą (najwyżej %2 cyfr).").arg(boxNumber(*b)).arg(digits));
            return false;
        }
        value = *whole;
        break;
    }
    case BoxControl::Date: {
        // "--" is a date with its separators left and no digits; like an empty entry it clears the
        // box.
        if (typed.trimmed().isEmpty() || typed.trimmed() == QLatin1String("--")) {
            value.clear();
            break;
        }
        // The date is turned into the day number that shown() expects, so the return does not hold
        // the date as typed.
        const QVariant day = ui::valueFromPicture(typed.trimmed(), kDatePicture);
        if (!day.isValid() || day.toInt() <= 0) {
            ui::information(QStringLiteral("Pole %1: wpisz datę w postaci dd-mm-rrrr.").arg(boxNumber(*b)));
            return false;
        }
        value = QString::number(day.toInt());
        break;
    }
    case BoxControl::Text:
        // Measured before any trimming, so blanks at either end count towards the width.
        if (typed.size() > b->width) {
            ui::information(QStringLiteral("Pole %1: najwyżej %2 znaków.").arg(boxNumber(*b)).arg(b->width));
            return false;
        }
        break;
    // The remaining kinds arrive in their stored form from typed(), such as a radio's number or a
    // tick's 1 or 0, and need no conversion.
    default: break;
    }
    // The return has the last word on its own box, even after the checks above have passed.
    if (!m_hand.setText(field, value)) {
        ui::information(QStringLiteral("Pole %1: niepoprawna wartość.").arg(boxNumber(*b)));
        return false;
    }
    const RefreshRule &r = m_def.refresh;
    // Names the boxes this one entry changed besides its own, so that takeBox() can show them
    // anew. Names left from an earlier entry must go first.
    m_alsoChanged.clear();
    // The refund follows its parts while the user types: parts of 300 and 200 make it 500 as soon
    // as either is left.
    if (m_def.liveRefundSum && r.refundParts.contains(field)) {
        setNumber(m_hand, r.refund, total(m_hand, r.refundParts));
        m_alsoChanged << r.refund;
    }
    // Runs after the refund sum, so a template's limits see the refund already brought up to date.
    if (m_def.typedLimits)
        m_alsoChanged << m_def.typedLimits(m_hand, field);
    return true;
}

// An annex tied to no box can be opened at any time. Otherwise whenTwo asks for the value 2 in the
// box, and its absence for any value but 2, so two annexes can share a box and exclude each other.
bool DeclarationEntry::annexEnabled(const AnnexButton &annex) const
{
    if (annex.field.isEmpty())
        return true;
    const bool two = m_hand.amount(annex.field) == Decimal(2);
    return annex.whenTwo ? two : !two;
}

void DeclarationEntry::compute()
{
    if (!m_def.compute)
        return;
    // Falls before the computation runs, so the return counts as unsaved even when the computed
    // amounts come out the same.
    m_saved = false;
    lent(m_def.compute);
}

// Writes the period and the taxpayer's data anew and settles the sums again. It does not read the
// VAT registers itself as compute() does through its hook, unless a template's own sums do.
void DeclarationEntry::refresh()
{
    m_saved = false;
    BusyCursor busy;
    if (m_def.periodBoxes) {
        // For a quarterly return box 4 takes the quarter, and only from a month that ends one:
        // month 6 gives "02", while month 5 leaves the box as it is.
        const int month = monthOfPeriod(m_period);
        // The month as the new return wrote it ("03" on the later forms).
        if (!quarterly())
            m_hand.setText(QStringLiteral("4"), box4Text(m_def.templateId, m_kind, m_period));
        else if (month % 3 == 0)
            m_hand.setText(QStringLiteral("4"), QStringLiteral("%1").arg(month / 3, 2, 10, QLatin1Char('0')));
        m_hand.setText(QStringLiteral("5"), QString::number(yearOfPeriod(m_period)));
    }
    // Fills the block that taxpayer() gives, so it has to run before the loop below copies it into
    // the boxes.
    declarations::USTAL_DANE_PODATNIKA(m_period, m_def.taxpayerKind);
    const TaxpayerBlock &t = taxpayer();
    // A box with no member named in the template takes the taxpayer's kind as a number.
    for (const TaxpayerBox &b : m_def.taxpayerBoxes)
        m_hand.setText(b.field, b.member ? t.*b.member : QString::number(t.GLO_PODATNIK_RODZAJ));
    // Settled last, when the period and taxpayer boxes are in place. The warning after it judges
    // the settled amounts; here it only informs, while save() refuses to store on the same
    // condition.
    settleSums(SumsRun::Refresh);
    if (const QString warning = partsWarning(); !warning.isEmpty())
        ormit::MSG_OST(warning);
}

// Empty when the template has no such warning or the parts fit into the refund: parts of 300 and
// 200 against a refund of 400 give the warning, against 500 they do not.
QString DeclarationEntry::partsWarning() const
{
    const RefreshRule &r = m_def.refresh;
    return !r.partsWarning.isEmpty() && total(m_hand, r.refundParts) > m_hand.amount(r.refund) ? r.partsWarning : QString();
}

// Lists what differs between the return before settling and now, one line per box, for the
// question save() puts to the user. An empty list means the settlement changed nothing worth
// asking about.
QStringList DeclarationEntry::settledChanges(const ReturnInHand &before) const
{
    QStringList lines;
    // Collects the fields the form shows, so that the last loop names only those the user cannot
    // see.
    QSet<QString> onForm;
    const auto line = [&lines](const QString &number, const QString &was, const QString &now) {
        lines << QStringLiteral("poz.%1: %2 → %3").arg(number, was, now);
    };
    for (const FormPage &page : m_def.pages)
        for (const FormRow &row : page)
            for (const FormBox &b : row.boxes) {
                onForm.insert(b.field);
                if (b.control == BoxControl::Amount) {
                    // Amounts are compared as numbers, so "100" against "100.00" is no change;
                    // other boxes are compared as trimmed text.
                    const Decimal was = before.amount(b.field);
                    const Decimal now = m_hand.amount(b.field);
                    if (was != now)
                        line(printedNumber(b), amountText(was), amountText(now));
                } else if (before.text(b.field).trimmed() != m_hand.text(b.field).trimmed()) {
                    line(printedNumber(b), before.text(b.field).trimmed(), m_hand.text(b.field).trimmed());
                }
            }
    // A box the form does not show would be stored unseen: it is named too.
    for (const BoxDefinition &d : boxDefinitions())
        if (!onForm.contains(d.field) && before.text(d.field).trimmed() != m_hand.text(d.field).trimmed())
            line(d.field, before.text(d.field).trimmed(), m_hand.text(d.field).trimmed());
    return lines;
}

// Works out the dependent boxes in the order the form derives them, each step using boxes settled
// by the ones before it, so the order must stay. An empty box name in the rule means the template
// has no such step.
void DeclarationEntry::settleSums(SumsRun run)
{
    // A template with sums of its own replaces all of the steps below, including the final settle
    // hook.
    if (m_def.refreshSums) {
        lent([&](const EntryCall &call) { m_def.refreshSums(call, run); });
        return;
    }

    const RefreshRule &r = m_def.refresh;
    auto v = [this](const QString &box) { return m_hand.amount(box); };
    auto set = [this](const QString &box, const Decimal &value) { setNumber(m_hand, box, value); };
    if (!r.outputNet.isEmpty())
        set(r.outputNet, total(m_hand, r.outputNetTerms));
    // The tax due may have one box taken off it: terms of 900 and 150 with 50 to take off give
    // 1000.
    if (!r.taxDue.isEmpty())
        set(r.taxDue, total(m_hand, r.taxDueTerms) - (r.taxDueLess.isEmpty() ? Decimal() : v(r.taxDueLess)));
    if (!r.deductible.isEmpty())
        set(r.deductible, total(m_hand, r.deductibleTerms));
    // Decides the two sides of the form: above zero there is tax to pay, at zero or below a
    // surplus. Tax due 1000 and deductible 700 give 300.
    const Decimal margin = v(r.taxDue) - v(r.deductible);
    const Decimal zero;
    if (!r.registers.isEmpty() && r.capRegisters) {
        // The deduction for cash registers cannot exceed the margin: with a margin of 300 an entry
        // of 500 becomes 300.
        if (v(r.registers) > margin)
            set(r.registers, margin);
        // With a margin of -200 the cap above has turned 0 into -200, and this brings it back to
        // 0. floorOnBox chooses what is tested: the box itself, or the margin, in which case a
        // negative entry under a positive margin stays.
        if ((r.floorOnBox ? v(r.registers) : margin) < zero)
            set(r.registers, zero);
    }
    if (!r.abandoned.isEmpty() && r.capRegisters) {
        // The abandoned tax may take only what the registers left: margin 300 less registers 200
        // leaves 100. It must therefore come after the registers are capped.
        const Decimal left = margin - v(r.registers);
        if (v(r.abandoned) > left)
            set(r.abandoned, left);
        if ((r.floorOnBox ? v(r.abandoned) : left) < zero)
            set(r.abandoned, zero);
    }
    // With margin 300, registers 200 and abandoned 60 the tax to pay is 40. Without a positive
    // margin it is zero, whatever the deductions.
    if (!r.payable.isEmpty())
        set(r.payable, margin > zero ? margin - v(r.registers) - v(r.abandoned) : zero);
    // The sign is turned: a margin of -200 gives a surplus of 200 plus the registers' refund. A
    // margin of exactly zero counts here, so the refund for registers alone can make a surplus.
    if (!r.surplus.isEmpty())
        set(r.surplus, -margin >= zero ? -margin + v(r.registersRefund) : zero);
    // The refund is either summed from its parts or kept as entered, and then held down to the
    // surplus: 500 against a surplus of 200 becomes 200.
    if (!r.refund.isEmpty()) {
        if (r.refundIsSumOfParts)
            set(r.refund, total(m_hand, r.refundParts));
        if (r.refundCapped && v(r.refund) > v(r.surplus))
            set(r.refund, v(r.surplus));
    }
    // Each part is held to the refund on its own, not their sum: with a refund of 400, parts of
    // 300 and 200 both stay. That excess is what partsWarning() looks for.
    if (r.partsCapped)
        for (const QString &part : r.refundParts)
            if (v(part) > v(r.refund))
                set(part, v(r.refund));
    // Comes after the refund has been capped; surplus 500 less refund 200 leaves 300 to carry
    // forward.
    if (!r.carried.isEmpty())
        set(r.carried, v(r.surplus) - v(r.refund));
    // The template's own step comes last and so starts from boxes already settled by the rule. It
    // is told whether a refresh or a save is running.
    if (m_def.settle)
        lent([&](const EntryCall &call) { m_def.settle(call, run); });
}

// Checks the period, settles the sums, asks about visible changes and only then stores. A refusal
// or a "Nie" along the way leaves the boxes as the user typed them, since the settlement is worked
// out on the return itself and then taken back.
SaveResult DeclarationEntry::save()
{
    SaveResult result;
    // A return stored without its month or quarter and year belongs to no period.
    if (m_def.periodBoxes && (m_hand.text(QStringLiteral("4")).trimmed().isEmpty() || m_hand.text(QStringLiteral("5")).trimmed().isEmpty())) {
        result = {SaveOutcome::Refused, QStringLiteral("Deklaracja nie ma okresu: %1 i rok (pola 4 i 5) są puste.|"
                                                       "Okres wpisuje „Odśwież”; deklarację za wybrany okres zakłada się w oknie „%2”.")
                                            .arg(quarterly() ? QStringLiteral("kwartał") : QStringLiteral("miesiąc"),
                                                 QStringLiteral("Deklaracja VAT-7, VAT-7D, VAT-7K"))};
        showSaveResult(result);
        return result;
    }
    // No box is stored disagreeing with the boxes it follows from; a refused or declined save leaves them as they were.
    const ReturnInHand beforeSums = m_hand;
    // The guard holds result by reference and reads it when save() leaves, so it judges the final
    // outcome and not the state at this point.
    const auto keepOnRefusal = qScopeGuard([&] {
        if (!result.saved())
            m_hand = beforeSums;
    });
    settleSums(SumsRun::Save);
    // A box the sums left at its amount keeps its text, as the computation or the user wrote it.
    for (const FormPage &page : m_def.pages)
        for (const FormRow &row : page)
            for (const FormBox &b : row.boxes)
                if (b.control == BoxControl::Amount && m_hand.amount(b.field) == beforeSums.amount(b.field))
                    m_hand.setText(b.field, beforeSums.text(b.field));
    // Every box the settlement changes is named as the window shows it and as it would be stored.
    const QStringList settled = settledChanges(beforeSums);
    // Shared by the refusal and the question below; both use it only when settled has lines.
    const QString changes = QStringLiteral("Rozliczenie zmienia kwoty widoczne w oknie (w oknie → po rozliczeniu):|")
                            + settled.join(QLatin1Char('|'));
    // What "Odśwież" would warn of is not stored: the user corrects the boxes first.
    if (const QString warning = partsWarning(); !warning.isEmpty()) {
        // The warning rests on the settled amounts, while the guard puts the typed ones back. The
        // message therefore lists the differences and says that the window still shows the amounts
        // as entered.
        result = {SaveOutcome::Refused,
                  warning
                      + (settled.isEmpty() ? QString()
                                           : QLatin1Char('|') + changes
                                                 + QStringLiteral("|Okno nadal pokazuje kwoty wpisane, bez rozliczenia."))
                      + QStringLiteral("|Deklaracja nie została zapisana: popraw kwoty i zapisz ją ponownie.")};
        ormit::MSG_OST(result.message);
        return result;
    }
    // The return is stored as the window shows it, or as the question showed it once the user agrees; "Nie" stores nothing.
    if (!settled.isEmpty() && !ui::askYes(changes + QStringLiteral("|Zapisać deklarację z kwotami po rozliczeniu?"), 2)) {
        // An empty message: the user has just answered the question and needs no further
        // explanation.
        result = {SaveOutcome::Refused, {}};
        return result;
    }
    // A template with a save of its own bypasses the table of layouts, and with it the refund
    // request warning and the VAT-7 result message.
    if (m_def.save) {
        lent([&](const EntryCall &call) { result = m_def.save(call); });
    } else {
        const StorageLayout *layout = layoutNamed(m_def.saver);
        if (!layout)
            return {SaveOutcome::Refused, QStringLiteral("Brak zapisu deklaracji tego wzorca.")};
        // This warning does not stop the save; the return is stored after the user has read it.
        if (const QString warning = refundRequestWarning(m_hand, m_kind); !warning.isEmpty())
            ormit::MSG_OST(warning);
        {
            // The inner block ends the busy cursor before the result is shown, so the message does
            // not appear under an hourglass.
            BusyCursor busy;
            result = saveReturn(m_db, m_hand, *layout, m_period, m_kind, SaveContext::signedIn());
        }
        showVat7SaveResult(m_db, result, *layout, m_hand);
    }
    if (result.saved()) {
        m_saved = true;
        // The VAT-7 storage marks it itself; a template's own save does not.
        m_hand.markStored();
        // A successful save moves the point dropEdits() returns to, so later edits can be dropped
        // without undoing what was stored.
        m_kept = m_hand;
        m_keptRows = m_rows;
    }
    return result;
}

// Asks for a tax office and writes it into its box. False means the box was not touched: no such
// box, nothing chosen, a failed query or a missing row.
bool DeclarationEntry::pickOffice()
{
    if (m_def.officeBox.isEmpty())
        return false;
    const int office = m_pickers.office();
    if (office == 0)
        return false;
    // Two ways of naming the office: by default the picker's own name for it, otherwise a line put
    // together from the office's row in the database.
    if (!m_def.officeFromRow) {
        m_hand.setText(m_def.officeBox, m_pickers.officeName(office));
        return true;
    }
    // The chosen id belongs to the firm's list of offices, URZEDY_FIRMY, so the name and address
    // are reached through the join to URZEDY.
    const QueryAnswer row = query(m_db,
                                  QStringLiteral("SELECT U.NAZWA, U.ULICA_LOKAL, U.KOD_POCZTOWY, U.MIEJSCOWOSC FROM URZEDY_FIRMY F "
                                                 "JOIN URZEDY U ON U.ID_URZEDU = F.ID_URZEDU WHERE F.ID_URZEDY_FIRMY = ?"),
                                  {office});
    // A failed query is reported, while a row that is not there ends quietly; the two must be told
    // apart before the columns are read.
    if (row.failed()) {
        ui::warning(row.error());
        return false;
    }
    if (!row.hasRow())
        return false;
    // The name, two blanks, the street, the postcode and the town.
    const auto part = [&row](int column) { return row.text(column).trimmed(); };
    m_hand.setText(m_def.officeBox,
                   part(0) + QStringLiteral("  ") + part(1) + QLatin1Char(' ') + part(2) + QLatin1Char(' ') + part(3));
    return true;
}

bool DeclarationEntry::pickAddress()
{
    // The box list has to be the country followed by the nine columns read below; a template with
    // any other number has no address to fill.
    if (m_def.addressBoxes.size() != 10)
        return false;
    const QueryAnswer structure =
        m_def.addressAsStored
            ? QueryAnswer()
            : query(m_db, QStringLiteral("SELECT STRUKT_WL_FIRMY FROM FIRMA WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
    if (structure.failed())
        ui::warning(structure.error());
    QString table;
    QString key;
    int chosen = 0;
    // A firm run by a natural person uses the addresses of its owner, other firms their own. With
    // addressAsStored the question is not asked and the firm's addresses are used.
    if (!m_def.addressAsStored && structure.text(0).trimmed().toLower() == QStringLiteral("działalność gospodarcza")) {
        // When the firm has several owners entered, the one with the highest ID_WLASC is taken.
        const QueryAnswer owner = query(m_db,
                                        QStringLiteral("SELECT ID_WLASC FROM WLASCICIELE WHERE ID_FIRMY = ? "
                                                       "ORDER BY ID_WLASC DESC LIMIT 1"),
                                        {vessa::DANE_ID_FIRMY});
        if (owner.failed()) {
            ui::warning(owner.error());
            return false;
        }
        if (!owner.hasRow()) {
            ui::information(QStringLiteral("Firma prowadzona przez osobę fizyczną nie ma wpisanego właściciela.|"
                                           "Wpisz właściciela w danych firmy, aby wybrać jego adres."));
            return false;
        }
        // Set before the picker opens, so the owner stays noted in the taxpayer's data even if no
        // address is chosen.
        taxpayer().GLO_PODATNIK_ID_WLASC = owner.integer(0);
        chosen = m_pickers.ownerAddress(owner.integer(0));
        table = QStringLiteral("ADRESY_WLASC");
        key = QStringLiteral("ID_ADRESY_WLASC");
    } else {
        chosen = m_pickers.firmAddress();
        table = QStringLiteral("ADRESY_FIRMY");
        key = QStringLiteral("ID_ADRESY_FIRMY");
    }
    if (chosen == 0)
        return false;
    // Table and key names cannot be bound as SQL parameters, so they are put into the text from
    // the fixed pairs set above; the chosen id is bound.
    const QueryAnswer address = query(m_db,
                                      QStringLiteral("SELECT WOJEWODZTWO, POWIAT, GMINA, ULICA, NR_DOMU, NR_LOKALU, MIEJSCOWOSC, "
                                                     "KOD_POCZTOWY, POCZTA FROM %1 WHERE %2 = ?")
                                          .arg(table, key),
                                      {chosen});
    if (address.failed()) {
        ui::warning(address.error());
        return false;
    }
    if (!address.hasRow())
        return false;
    // House and flat numbers and the postcode as stored, the names in capitals.
    static const bool capitals[] = {true, true, true, true, false, false, true, false, true};
    const bool asStored = m_def.addressAsStored;
    m_hand.setText(m_def.addressBoxes[0], asStored ? QStringLiteral("Polska") : QStringLiteral("POLSKA"));
    // The order of the selected columns is the order of the boxes, shifted by one for the country:
    // column 3, ULICA, goes to addressBoxes[4]. Columns 4, 5 and 7 keep their case. A change to
    // the query, the box list or the capitals must be made in all three.
    for (int i = 0; i < 9; ++i) {
        const QString text = address.text(i).trimmed();
        m_hand.setText(m_def.addressBoxes[i + 1], capitals[i] && !asStored ? text.toUpper() : text);
    }
    return true;
}

void DeclarationEntry::openAnnex(const AnnexButton &annex)
{
    if (!annex.open)
        return;
    // A count box marks the VAT-ZD annex, the one that exchanges data with the return itself.
    const bool vatZd = !annex.countField.isEmpty();
    if (vatZd)
        declarations::vatZdHeadFromReturn(m_hand, quarterly());
    // The head is copied before the annex opens and the count after it closes, when m_hand is the
    // window's own return again and holds the annex's changes.
    lent(annex.open);
    if (vatZd) {
        m_saved = false;
        declarations::vatZdCountIntoReturn(m_hand, annex.field, annex.countField);
    }
}

void DeclarationEntry::openPayments()
{
    if (m_def.payments)
        lent(m_def.payments);
}

// Takes a rate from the line's queue, writes its name into the box and has the template read the
// line's sums at that rate. False means no such rate list, an index outside the queue, or sums
// that could not be read.
bool DeclarationEntry::chooseRate(const QString &field, int index)
{
    const FormBox *b = box(field);
    if (!b || b->control != BoxControl::RateList)
        return false;
    VatRateQueue &queue = b->rateQueue == 2 ? m_hand.GLO_STAWKI_Q2 : m_hand.GLO_STAWKI_Q1;
    if (index < 0 || index >= queue.entries.size())
        return false;
    m_saved = false;
    queue.current = index;
    // A copy, because queue refers into m_hand: during lent() that object holds the library's
    // return, and the reference would lead to another list of rates.
    const VatRateChoice rate = queue.entries[index];
    m_hand.setText(field, rate.NAZWA);
    // Without sums to read, the name of the rate is all there is to set, and that is a success.
    if (!m_def.rateSums)
        return true;
    bool read = false;
    lent([&](const EntryCall &call) { read = m_def.rateSums(call, rate, b->rateQueue); });
    return read;
}

void DeclarationEntry::pressBoxButton(const BoxButton &button)
{
    if (button.press)
        lent(button.press);
}

void DeclarationEntry::print()
{
    // A template prints either through its own function or through a procedure found by name in
    // the export table, handled further down.
    if (m_def.printReturn) {
        // The symbol is padded with blanks to 32 characters. Any answer but 1 from the parameter
        // dialog gives up printing.
        if (morlen::PARAM_PRN_DEKLAR(symbol().leftJustified(32)) != 1)
            return;
        // The print reads a copy: what the window holds is not shared.
        m_def.printReturn(ReturnInHand(m_hand), m_kind, vessa::DEKLARACJE_NADRUK != 0);
        return;
    }
    // Looked up before the dialog opens, so the user is not asked for parameters of a print that
    // does not exist.
    if (!exports().find(m_def.print)) {
        ui::information(kNoPrintYet.arg(m_def.print));
        return;
    }
    if (morlen::PARAM_PRN_DEKLAR(symbol().leftJustified(32)) != 1)
        return;
    // The dialog has just set whether the form is overprinted.
    const QString name = !m_def.overprint.isEmpty() && vessa::DEKLARACJE_NADRUK != 0 ? m_def.overprint : m_def.print;
    // Looked up again, since the overprint may be a different procedure with its own name and may
    // be absent although the plain print is there.
    const platform::runtime::ExportedProcedure *procedure = exports().find(name);
    if (!procedure) {
        ui::information(kNoPrintYet.arg(name));
        return;
    }
    // The print reads a copy: what the window holds is not shared.
    ReturnInHand copy = m_hand;
    EuStatementRows rows = m_rows;
    // The local copies are lent instead of the window's members, so anything the print changes in
    // the return or the rows goes away with them.
    LentReturn lending(copy, rows);
    // A correction is printed one form at a time and gets its number and the count, such as "2"
    // and "3"; other forms get the kind of the return.
    if (m_def.correctionRows > 0)
        procedure->call({QString::number(m_form), QString::number(m_forms)});
    else
        procedure->call({m_kind});
}

// ---------------------------------------------------------------------------
// The window

DeclarationEntryWindow::DeclarationEntryWindow(DeclarationEntry &logic, Services services, QWidget *parent)
    : RecordForm(logic.definition().procedure, std::move(services), parent), m_logic(logic)
{
    const EntryTemplate &def = logic.definition();
    setWindowTitle(logic.title());
    setHelpTopic(QStringLiteral("10_04_deklaracja_vat7.htm"));
    setCloseQuestion(QStringLiteral("Czy chcesz zapisać deklarację?"));
    auto *outer = new QHBoxLayout(this);
    m_pages = new QTabWidget(this);
    for (int i = 0; i < def.pages.size(); ++i)
        m_pages->addTab(buildPage(def.pages[i]), def.pageTitles.value(i, QStringLiteral("Strona %1").arg(i + 1)));
    outer->addWidget(m_pages, 1);

    auto *panel = new QVBoxLayout;
    outer->addLayout(panel);
    // Pages can be changed by radio button, by Ctrl with a digit and by tab. setPage() and the tab
    // widget's signal keep the radio buttons and the tabs in step.
    auto *pageGroup = new QButtonGroup(this);
    for (int i = 0; i < def.pages.size(); ++i) {
        panel->addWidget(new QLabel(QStringLiteral("Ctrl+%1").arg(i + 1), this), 0, Qt::AlignHCenter);
        auto *choice = new QRadioButton(QStringLiteral("%1 strona").arg(i + 1), this);
        pageGroup->addButton(choice, i);
        panel->addWidget(choice);
        m_pageChoice << choice;
        // Qt numbers the digit keys one after another, so i = 2 gives Ctrl+3. The scheme holds for
        // nine pages.
        bindKey(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), [this, i] { setPage(i); });
    }
    connect(pageGroup, &QButtonGroup::idClicked, this, &DeclarationEntryWindow::setPage);
    // Follows a tab the user clicked. Checking a radio from code does not raise idClicked, so this
    // does not call setPage() back.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 0 && page < m_pageChoice.size())
            m_pageChoice[page]->setChecked(true);
    });
    auto side = [this, panel](const QString &key, const QString &caption, const QString &tip = {}) {
        QPushButton *b = addSideButton(this, panel, key, caption, tip);
        m_sideButtons << b;
        return b;
    };
    for (const AnnexButton &annex : def.annexes) {
        QPushButton *b = side(annex.key.toString(QKeySequence::NativeText), annex.caption);
        m_annexButtons.insert(annex.caption, b);
        // annex is captured by reference to the element in the template's list, so the template
        // must outlive the window and its list must not change meanwhile.
        connect(b, &QPushButton::clicked, this, [this, &annex] { annexClicked(annex); });
        // The key does not go through the button, so the button's disabled state has to be asked
        // for here, or a greyed annex would still open.
        bindKey(annex.key, [this, &annex] {
            if (m_annexButtons.value(annex.caption)->isEnabled())
                annexClicked(annex);
        });
    }
    panel->addSpacing(8);
    QPushButton *print = side(QStringLiteral("F3"), QStringLiteral("Drukuj"));
    // A correction is not computed again here: its pairs come from the parameters window.
    QPushButton *compute =
        def.compute ? side(QStringLiteral("Ctrl+O"), QStringLiteral("Oblicz"), QStringLiteral("Oblicz na podstawie rejestrów VAT")) : nullptr;
    QPushButton *refresh =
        side(QStringLiteral("Ctrl+S"), QStringLiteral("Odśwież"), QStringLiteral("Odśwież pola wyliczane i dane firmy"));
    if (def.payments) {
        QPushButton *payments = side(QStringLiteral("Ctrl+Z"), QStringLiteral("Zapłaty"));
        connect(payments, &QPushButton::clicked, this, &DeclarationEntryWindow::paymentsClicked);
        bindKey(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { paymentsClicked(); });
    }
    panel->addStretch(1);
    QPushButton *saveButton = side(QStringLiteral("F10"), QStringLiteral("Zapisz"));
    QPushButton *cancel = side(QStringLiteral("Esc"), QStringLiteral("Anuluj"), def.cancelTip);
    connect(print, &QPushButton::clicked, this, &DeclarationEntryWindow::printClicked);
    if (compute)
        connect(compute, &QPushButton::clicked, this, &DeclarationEntryWindow::computeClicked);
    connect(refresh, &QPushButton::clicked, this, &DeclarationEntryWindow::refreshClicked);
    connect(saveButton, &QPushButton::clicked, this, &DeclarationEntryWindow::saveClicked);
    connect(cancel, &QPushButton::clicked, this, &DeclarationEntryWindow::cancelClicked);
    bindKey(QKeySequence(Qt::Key_F3), [this] { printClicked(); });
    // Bound even when the form has no "Oblicz" button; DeclarationEntry::compute() returns at once
    // for a template without a computation.
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { computeClicked(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { refreshClicked(); });

    // Within a 1280×800 screen: the pages scroll, the button column stays whole.
    resize(1180, 740);
    setPage(0);
    // Besides filling the controls this records in m_shown what each of them shows. Edits are
    // recognised against that record, so it must be made before the user can type.
    redisplay();
    annexStates();
    if (QWidget *first = m_controls.value(def.firstFocus))
        first->setFocus(Qt::OtherFocusReason);
}

// Finds a side button by its visible text, the first one if two agree, and gives null when there
// is none. Renaming a caption changes what callers must ask for.
QPushButton *DeclarationEntryWindow::button(const QString &caption) const
{
    for (QPushButton *b : m_sideButtons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Lays a page out on a grid of three columns: the label, which takes the spare width, and two
// columns for amounts. line is the next free grid row, so every kind of row has to move it on by
// what it used.
QWidget *DeclarationEntryWindow::buildPage(const FormPage &page)
{
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto *sheet = new QWidget(area);
    auto *grid = new QGridLayout(sheet);
    grid->setColumnStretch(0, 1);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    int line = 0;
    for (const FormRow &row : page) {
        switch (row.kind) {
        case FormRow::Heading: {
            auto *label = new QLabel(row.text, sheet);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            label->setStyleSheet(QStringLiteral("background: #d9d9d9; padding: 3px"));
            grid->addWidget(label, line++, 0, 1, 3);
            break;
        }
        case FormRow::Note: {
            auto *label = new QLabel(row.text, sheet);
            label->setWordWrap(true);
            QFont small = label->font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            label->setFont(small);
            grid->addWidget(label, line++, 0, 1, 3);
            break;
        }
        case FormRow::ColumnHeads: {
            const QStringList heads = row.text.split(QLatin1Char('|'));
            // "Netto|Podatek" puts its two heads over columns 1 and 2; further parts of the text
            // are not shown.
            for (int i = 0; i < heads.size() && i < 2; ++i) {
                auto *label = new QLabel(heads[i], sheet);
                label->setAlignment(Qt::AlignCenter);
                label->setWordWrap(true);
                grid->addWidget(label, line, 1 + i);
            }
            ++line;
            break;
        }
        case FormRow::Rows: {
            auto *list = new QTableWidget(sheet);
            // Room for at most 12 rows, the rest being scrolled to: 5 rows ask for 170 pixels, 30
            // rows for 352.
            list->setMinimumHeight(40 + 26 * std::min(row.rowCount, 12));
            grid->addWidget(list, line++, 0, 1, 3);
            // Only the empty list is made here; redisplay() fills it from the part and row count
            // of the template's row kept beside it.
            m_lists.append({&row, list});
            break;
        }
        case FormRow::Header: {
            auto *head = new QHBoxLayout;
            m_symbol = new QLabel(m_logic.symbol(), sheet);
            QFont big = m_symbol->font();
            big.setBold(true);
            big.setPointSizeF(big.pointSizeF() * 1.8);
            m_symbol->setFont(big);
            head->addWidget(m_symbol);
            auto *title = new QLabel(row.text, sheet);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            title->setWordWrap(true);
            head->addWidget(title, 1);
            for (const FormBox &b : row.boxes)
                head->addWidget(buildBox(b, sheet));
            grid->addLayout(head, line++, 0, 1, 3);
            break;
        }
        case FormRow::Boxes: {
            // The first box decides how the whole line is laid out; a row without boxes is treated
            // as one of text.
            const BoxControl first = row.boxes.isEmpty() ? BoxControl::Text : row.boxes.first().control;
            if (first == BoxControl::RateList) {
                // A line at a rate of the user's choice: the rate beside the label, then net and tax.
                auto *lead = new QHBoxLayout;
                auto *label = new QLabel(row.text, sheet);
                label->setWordWrap(true);
                lead->addWidget(label, 1);
                lead->addWidget(buildBox(row.boxes.first(), sheet));
                grid->addLayout(lead, line, 0);
                // The rate itself sits beside the label, so at most two boxes follow it, in the
                // net and tax columns.
                for (int i = 1; i < row.boxes.size() && i < 3; ++i)
                    grid->addWidget(buildBox(row.boxes[i], sheet), line, i);
                ++line;
                break;
            }
            const bool amounts = first == BoxControl::Amount;
            if (amounts) {
                auto *label = new QLabel(row.text, sheet);
                label->setWordWrap(true);
                grid->addWidget(label, line, 0);
                if (row.boxes.size() > 2) {
                    // Parts of one amount side by side under the two columns.
                    auto *parts = new QHBoxLayout;
                    for (const FormBox &b : row.boxes)
                        parts->addWidget(buildBox(b, sheet));
                    grid->addLayout(parts, line++, 1, 1, 2);
                    break;
                }
                // A single box marked taxColumnOnly goes to column 2, to stand under the tax head;
                // otherwise boxes fill the columns from 1.
                int column = row.boxes.size() == 1 && row.taxColumnOnly ? 2 : 1;
                for (const FormBox &b : row.boxes)
                    grid->addWidget(buildBox(b, sheet), line, column++);
                ++line;
            } else {
                if (!row.text.isEmpty()) {
                    auto *label = new QLabel(row.text, sheet);
                    label->setWordWrap(true);
                    grid->addWidget(label, line++, 0, 1, 3);
                }
                // Text boxes get twice the stretch of the others, as they hold names and addresses
                // more often than short values.
                auto *boxes = new QHBoxLayout;
                for (const FormBox &b : row.boxes)
                    boxes->addWidget(buildBox(b, sheet), b.control == BoxControl::Text ? 2 : 1);
                grid->addLayout(boxes, line++, 0, 1, 3);
            }
            break;
        }
        }
    }
    // The empty row after the last one takes the spare height, which keeps a short page together
    // at the top.
    grid->setRowStretch(line, 1);
    area->setWidget(sheet);
    return area;
}

// Makes the caption and control of one box, with the buttons that belong to it, and enters the
// control in m_controls. The choice of control must match what typed() and showBox() can read and
// write.
QWidget *DeclarationEntryWindow::buildBox(const FormBox &b, QWidget *parent)
{
    const EntryTemplate &def = m_logic.definition();
    auto *cell = new QWidget(parent);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const QString caption = m_logic.quarterly() && !b.quarterlyCaption.isEmpty() ? b.quarterlyCaption : b.caption;
    QWidget *control = nullptr;
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    if (b.control == BoxControl::Amount) {
        // The box number beside its entry, as the form prints it.
        auto *number = new QLabel(caption, cell);
        number->setMinimumWidth(28);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(number);
    } else if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, cell);
        label->setWordWrap(true);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        layout->addWidget(label);
    }
    switch (b.control) {
    // The choice of form only changes which rows are shown. It leaves before the box is entered in
    // m_controls, so commit() and the check for unsaved edits pass it by.
    case BoxControl::FormNumber: {
        m_formNumber = new QComboBox(cell);
        for (int form = 1; form <= m_logic.formCount(); ++form)
            m_formNumber->addItem(QString::number(form));
        row->addWidget(m_formNumber);
        row->addWidget(new QLabel(QStringLiteral("/ %1").arg(m_logic.formCount()), cell));
        row->addStretch(1);
        // Connected after the items are added: the first item added becomes current and would
        // otherwise set off redisplay() while the page is still being built.
        connect(m_formNumber, &QComboBox::currentIndexChanged, this, [this](int index) {
            m_logic.chooseForm(index + 1);
            redisplay();
        });
        layout->addLayout(row);
        return cell;
    }
    case BoxControl::Choice: {
        auto *group = new QButtonGroup(cell);
        for (int i = 0; i < b.choices.size(); ++i) {
            auto *radio = new QRadioButton(b.choices[i], cell);
            // Buttons are numbered from 1, and that number is the value the box stores: the second
            // choice writes "2".
            group->addButton(radio, i + 1);
            row->addWidget(radio);
        }
        row->addStretch(1);
        m_choices.insert(b.field, group);
        connect(group, &QButtonGroup::idClicked, this, [this, field = b.field] { takeBox(field); });
        // The first radio stands for the whole group in m_controls, taking the focus, name and
        // tip; the value is read through m_choices.
        control = group->buttons().value(0);
        break;
    }
    case BoxControl::RateList: {
        auto *rates = new QComboBox(cell);
        const VatRateQueue &queue = b.rateQueue == 2 ? m_logic.hand().GLO_STAWKI_Q2 : m_logic.hand().GLO_STAWKI_Q1;
        for (const VatRateChoice &rate : queue.entries)
            rates->addItem(rate.NAZWA);
        rates->setMinimumWidth(90);
        row->addWidget(rates);
        row->addStretch(1);
        // activated comes only from the user, so setting the index in showBox() does not choose a
        // rate.
        connect(rates, &QComboBox::activated, this, [this, field = b.field](int index) { rateChosen(field, index); });
        control = rates;
        break;
    }
    case BoxControl::Check: {
        auto *check = new QCheckBox(b.choices.value(0), cell);
        row->addWidget(check, 1);
        // toggled also comes when code changes the tick, which is why showBox() blocks the signals
        // while setting it.
        connect(check, &QCheckBox::toggled, this, [this, field = b.field] { takeBox(field); });
        control = check;
        break;
    }
    default: {
        auto *edit = new QLineEdit(cell);
        switch (b.control) {
        case BoxControl::Display:
            edit->setReadOnly(true);
            edit->setFont(QFont(QStringLiteral("Courier New")));
            edit->setMinimumWidth(60);
            break;
        case BoxControl::Amount:
            // Whole złoty: a minus, up to 14 digits and the blanks between groups.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?[0-9 ]{0,19}$")), edit));
            edit->setAlignment(Qt::AlignRight);
            edit->setFixedWidth(150);
            break;
        case BoxControl::Count:
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,3}$")), edit));
            edit->setAlignment(Qt::AlignRight);
            edit->setMaximumWidth(60);
            break;
        case BoxControl::Date:
            // Half a date, such as "12-0", has to pass the pattern: Qt holds editingFinished back
            // while a validator is not satisfied, and accept() would never get to refuse it with a
            // message.
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,2}(-[0-9]{0,2}(-[0-9]{0,4})?)?$")), edit));
            edit->setPlaceholderText(QStringLiteral("dd-mm-rrrr"));
            edit->setMaximumWidth(110);
            break;
        default: edit->setMaxLength(b.width); break;
        }
        // An edit whose width was limited above keeps to it and is followed by blank space; one
        // still at Qt's default maximum takes the whole line.
        row->addWidget(edit, edit->maximumWidth() < QWIDGETSIZE_MAX ? 0 : 1);
        if (edit->maximumWidth() < QWIDGETSIZE_MAX)
            row->addStretch(1);
        connect(edit, &QLineEdit::editingFinished, this, [this, field = b.field] { takeBox(field); });
        control = edit;
        break;
    }
    }
    control->setObjectName(QStringLiteral("V%1").arg(b.field));
    if (!b.tip.isEmpty())
        control->setToolTip(b.tip);
    if (b.field == def.officeBox) {
        m_office = new QPushButton(QStringLiteral("…"), cell);
        m_office->setToolTip(QStringLiteral("Urzędy skarbowe podatnika"));
        m_office->setAutoDefault(false);
        m_office->setFixedWidth(28);
        row->addWidget(m_office);
        connect(m_office, &QPushButton::clicked, this, &DeclarationEntryWindow::officeClicked);
    }
    // A template may give a box buttons of its own. The button is captured by reference, which
    // again relies on the template outliving the window.
    for (const BoxButton &button : def.boxButtons) {
        if (button.field != b.field)
            continue;
        auto *press = new QPushButton(QStringLiteral("…"), cell);
        press->setToolTip(button.tip);
        press->setAutoDefault(false);
        press->setFixedWidth(28);
        // Placed directly behind the control, ahead of any blank stretch already in the line.
        row->insertWidget(row->indexOf(control) + 1, press);
        m_boxButtons.insert(b.field, press);
        connect(press, &QPushButton::clicked, this, [this, &button] { boxButtonClicked(button); });
    }
    if (b.field == def.addressButtonBox) {
        m_address = new QPushButton(QStringLiteral("Adres…"), cell);
        m_address->setToolTip(QStringLiteral("Adres podatnika"));
        m_address->setAutoDefault(false);
        row->addWidget(m_address);
        connect(m_address, &QPushButton::clicked, this, &DeclarationEntryWindow::addressClicked);
    }
    layout->addLayout(row);
    // From here on the box takes part in redisplay(), commit() and hasUnsavedEdits(), which all go
    // through this map.
    m_controls.insert(b.field, control);
    return cell;
}

QString DeclarationEntryWindow::typed(const QString &field) const
{
    if (QButtonGroup *group = m_choices.value(field)) {
        const int id = group->checkedId();
        // With no radio checked the stored text is given back. A value the choices do not know is
        // shown with none checked, and this keeps it from looking like an edit that empties the
        // box.
        return id > 0 ? QString::number(id) : m_logic.hand().text(field).trimmed();
    }
    QWidget *control = m_controls.value(field);
    if (auto *check = qobject_cast<QCheckBox *>(control))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    // Reached by rate lists and by fields without a control; rates are taken through rateChosen()
    // instead.
    return {};
}

void DeclarationEntryWindow::showBox(const QString &field)
{
    const QString value = m_logic.shown(field);
    // Remembers the text put on the screen. takeBox() and hasUnsavedEdits() compare with it, so a
    // control must not be changed from code without renewing it.
    m_shown.insert(field, value);
    if (QButtonGroup *group = m_choices.value(field)) {
        // No radio checked for an empty or unknown value.
        group->setExclusive(false);
        // Setting radios from code does not raise idClicked, so no signal has to be blocked here.
        for (QAbstractButton *b : group->buttons())
            b->setChecked(QString::number(group->id(b)) == value);
        group->setExclusive(true);
        return;
    }
    QWidget *control = m_controls.value(field);
    if (auto *rates = qobject_cast<QComboBox *>(control)) {
        const FormBox *b = m_logic.box(field);
        const VatRateQueue &queue = b && b->rateQueue == 2 ? m_logic.hand().GLO_STAWKI_Q2 : m_logic.hand().GLO_STAWKI_Q1;
        const QSignalBlocker quiet(rates);
        // An index of -1 leaves the list without a choice when the queue's current entry is not
        // among its items.
        rates->setCurrentIndex(queue.current < rates->count() ? queue.current : -1);
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        const QSignalBlocker quiet(check);
        check->setChecked(value == QLatin1String("1"));
        // An empty box is shown without a tick, and typed() reads that as "0". Recording the tick
        // and not the stored text keeps such a box from counting as edited.
        m_shown.insert(field, check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(value);
        // Brings the beginning of a long text into view; setText() leaves the cursor at the end.
        edit->setCursorPosition(0);
    }
}

// Shows the held values in all boxes and lists again. Text typed but not yet taken is overwritten,
// so callers that must keep it call commit() first.
void DeclarationEntryWindow::redisplay()
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        showBox(it.key());
    const int perForm = m_logic.definition().correctionRows;
    for (const auto &[row, list] : m_lists) {
        if (perForm > 0) {
            // Cuts out the current form's rows: with 4 a form, form 2 starts at row 4. Form 0 has
            // no place in this reckoning, so its rows are cleared below.
            QList<EuCorrectionRow> rows = m_logic.correctionRows(row->part).mid(qsizetype(perForm) * (m_logic.currentForm() - 1), perForm);
            if (m_logic.currentForm() == 0)
                rows.clear();
            // The last form or a shorter part is filled up with blank rows, so that each form
            // shows the same number of lines.
            while (rows.size() < perForm)
                rows.append(EuCorrectionRow{});
            showCorrectionRows(list, rows, row->withFlag, row->text);
            continue;
        }
        // Always the form's number of lines: the rows beyond are the annexes'.
        QList<EuStatementRow> rows = m_logic.partRows(row->part).mid(0, row->rowCount);
        while (rows.size() < row->rowCount)
            rows.append(EuStatementRow{});
        showContractorRows(list, rows, row->withFlag, 1, row->text);
    }
}

QTableWidget *DeclarationEntryWindow::partList(int part) const
{
    for (const auto &[row, list] : m_lists)
        if (row->part == part)
            return list;
    return nullptr;
}

// Takes one box when its control shows something else than what was put there.
bool DeclarationEntryWindow::takeBox(const QString &field)
{
    const FormBox *b = m_logic.box(field);
    // A rate list takes its choice at once.
    if (!b || b->control == BoxControl::Display || b->control == BoxControl::RateList)
        return true;
    const QString text = typed(field);
    // An untouched box is not passed to accept(). An amount is shown without its grosze, and
    // taking the shown text back would lose them from the return.
    if (text == m_shown.value(field))
        return true;
    // The refused text stays in the control for correction, and m_shown keeps the old value, so
    // the next commit() tries the box again.
    if (!m_logic.accept(field, text)) {
        if (QWidget *control = m_controls.value(field))
            control->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Shows the accepted value in the form's own way, which may differ from what was typed, for
    // example in the grouping of digits.
    showBox(field);
    for (const QString &changed : m_logic.alsoChanged())
        if (changed != field)
            showBox(changed);
    // The box that was changed may be the one an annex depends on, so the annex buttons are
    // enabled or greyed anew.
    for (const AnnexButton &annex : m_logic.definition().annexes)
        if (annex.field == field)
            annexStates();
    return true;
}

// Takes what is still waiting in the controls, since an action can be started from the keyboard
// while a box has the focus. It stops at the first refused box, and the callers then give up their
// action.
bool DeclarationEntryWindow::commit()
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        if (!takeBox(it.key()))
            return false;
    return true;
}

void DeclarationEntryWindow::annexStates()
{
    for (const AnnexButton &annex : m_logic.definition().annexes)
        if (QPushButton *b = m_annexButtons.value(annex.caption))
            b->setEnabled(m_logic.annexEnabled(annex));
}

void DeclarationEntryWindow::setPage(int page)
{
    if (page < 0 || page >= m_pages->count())
        return;
    // When the page changes, the tab widget's signal checks the radio; when the page is already
    // the current one no signal comes, so the radio is checked here as well.
    m_pages->setCurrentIndex(page);
    m_pageChoice[page]->setChecked(true);
}

void DeclarationEntryWindow::focusNext() { focusNextChild(); }

void DeclarationEntryWindow::computeClicked()
{
    m_logic.compute();
    redisplay();
}

void DeclarationEntryWindow::refreshClicked()
{
    // The sums are worked out from the return, so what was typed has to be in it first; a refused
    // box leaves everything as it stands.
    if (!commit())
        return;
    m_logic.refresh();
    redisplay();
}

void DeclarationEntryWindow::printClicked()
{
    if (commit())
        m_logic.print();
}

void DeclarationEntryWindow::officeClicked()
{
    if (m_logic.pickOffice())
        showBox(m_logic.definition().officeBox);
    // The focus moves on whether or not an office was chosen; without a control for the template's
    // next field it goes to the next one in order.
    if (QWidget *next = m_controls.value(m_logic.definition().officeFocus))
        next->setFocus(Qt::OtherFocusReason);
    else
        focusNext();
}

void DeclarationEntryWindow::paymentsClicked()
{
    if (commit())
        m_logic.openPayments();
}

void DeclarationEntryWindow::rateChosen(const QString &field, int index)
{
    if (!m_logic.chooseRate(field, index))
        ui::Dialogs::instance().message({ui::MessageKind::Warning, QStringLiteral("Generowanie deklaracji"),
                                         QStringLiteral("Błąd odczytu!"), {}, 1});
    // Puts the list back to the queue's current entry, so a choice that was not accepted does not
    // stay on the screen.
    showBox(field);
    // The line's net and tax follow the rate's box.
    for (const FormPage &page : m_logic.definition().pages)
        for (const FormRow &row : page)
            if (!row.boxes.isEmpty() && row.boxes.first().field == field)
                for (const FormBox &other : row.boxes)
                    showBox(other.field);
}

void DeclarationEntryWindow::addressClicked()
{
    if (m_logic.pickAddress())
        for (const QString &field : m_logic.definition().addressBoxes)
            showBox(field);
    focusNext();
}

void DeclarationEntryWindow::annexClicked(const AnnexButton &annex)
{
    if (!commit())
        return;
    // The typed boxes are in the return by now, and the VAT-ZD head is copied from them.
    m_logic.openAnnex(annex);
    // Opening VAT-ZD can change its answer box and its count, and the answer box may also govern
    // which annexes can be opened.
    if (!annex.countField.isEmpty()) {
        showBox(annex.field);
        showBox(annex.countField);
        annexStates();
    }
}

void DeclarationEntryWindow::boxButtonClicked(const BoxButton &button)
{
    if (!commit())
        return;
    m_logic.pressBoxButton(button);
    showBox(button.field);
}

// SaveResult is here the form's own type, not the storage's of the same name; of the logic's
// result only saved or not saved passes on.
platform::ui::RecordForm::SaveResult DeclarationEntryWindow::save()
{
    if (!commit())
        return SaveResult::refused();
    return m_logic.save().saved() ? SaveResult::saved() : SaveResult::refused();
}

// A new return counts as unsaved until it is stored, even if nothing was typed into it.
bool DeclarationEntryWindow::hasUnsavedEdits() const
{
    if (!m_logic.saved())
        return true;
    // A box typed into and not yet left is an edit too.
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const FormBox *b = m_logic.box(it.key());
        // Display boxes cannot be typed into, and for a rate list typed() has no text, so
        // comparing either with m_shown would say nothing about an edit.
        if (b && b->control != BoxControl::Display && b->control != BoxControl::RateList && typed(it.key()) != m_shown.value(it.key()))
            return true;
    }
    return false;
}

void DeclarationEntryWindow::dropEdits() { m_logic.dropEdits(); }

bool DeclarationEntryWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A lone Alt is only a modifier here: it neither saves nor closes.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt)
        return true;
    return RecordForm::eventFilter(watched, event);
}

void DeclarationEntryWindow::changeEvent(QEvent *event)
{
    RecordForm::changeEvent(event);
    ormit::askBeforeMaximise(*this, event, m_maximiseQuestion);
}

// Maps each amount box to the label of its row, so the net and tax boxes of one line share a
// caption. Other kinds of boxes and rows without a label are left out.
QHash<QString, QString> rowCaptions(const EntryTemplate &definition)
{
    QHash<QString, QString> captions;
    for (const FormPage &page : definition.pages)
        for (const FormRow &row : page)
            if (row.kind == FormRow::Boxes && !row.text.isEmpty())
                for (const FormBox &box : row.boxes)
                    if (box.control == BoxControl::Amount)
                        captions.insert(box.field, row.text);
    return captions;
}

void runEntryWindow(const EntryTemplate &definition, int period, const QString &kind, bool stored)
{
    // Set before anything else, so that the early returns below leave the answer at cancelled.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    Database *db = Database::current();
    if (!db) {
        ormit::MSG_OST(QStringLiteral("Brak połączenia z bazą danych."));
        return;
    }
    // A VAT-7 form serves both kinds: the return's own kind and period decide, not the caller's.
    const QStringList kinds = definition.symbol.isEmpty() ? QStringList{kKindVat7, kKindVat7K} : QStringList{definition.symbol};
    // The checks are made on the library's return before it is copied; without a value the window
    // is not opened at all.
    const std::optional<QString> kindInHand = kindForEntry(
        returnInHand(), {QStringLiteral("okno „%1”").arg(definition.title), {definition.templateId}, kinds});
    if (!kindInHand)
        return;
    // The period of the return in hand goes before the caller's unless it is 0. On the form of
    // both kinds the kind found above does too, unless it is empty. DeclarationEntry works on a
    // copy from here on.
    DeclarationEntry logic(definition, returnInHand(), returnInHand().period != 0 ? returnInHand().period : period,
                           definition.symbol.isEmpty() && !kindInHand->isEmpty() ? *kindInHand : kind, stored, *db);
    // A correction of nothing opens no empty form.
    if (logic.nothingToCorrect()) {
        ui::information(QStringLiteral("Brak danych do deklaracji VAT-UEK. Nie nastąpiły zmiany we wskazanym okresie w stosunku do "
                                       "wybranej deklaracji VAT-UE."));
        return;
    }
    {
        // The window keeps a reference to logic, so it is closed and destroyed in its own block
        // before logic is read for the last time.
        DeclarationEntryWindow window(logic, windowServices());
        window.run();
    }
    // The return stays in hand after the window: as saved, or as "Nie" left it.
    returnInHand() = logic.hand();
    // The contractor rows go back together with the return, since the two belong to the same
    // declaration.
    euStatementRows() = logic.rows();
}

} // namespace kesta4::vat7
