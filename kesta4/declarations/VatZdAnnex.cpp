/*
 * Runs the VAT-ZD annex: a list of debtors' invoices with its head, totals and attachment count,
 * edited in a two-page window. VatZdRows keeps a working copy of the rows, while the head, totals
 * and count are written straight into the return in hand. VatZdWindow shows that state and calls
 * commit before row changes, printing and saving, so that the typed name is stored first. The
 * working rows reach the return through writeBack, on saving or printing. runVatZdWindow checks
 * the return, then ties the two classes together for the menu and for the return's window.
 */
#include "VatZdAnnex.h"

#include "AnnexCaptions.h"
#include "VatZdPrint.h"
#include "VatZdRowEditor.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/Vat7EntryWindows.h"
#include "kesta4/vat7d/Vat7dEntryWindows.h"
#include "product/morlen/DeclarationPrintParameters.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kesta4::declarations {

using platform::text::Decimal;
using vat7::kAnnexZD;
using vat7::returnInHand;
using vat7::VatZdEntry;

// The amount is first turned into text with two decimals, then put through the same picture for
// the list columns and the totals.
QString formatVatZdAmount(const Decimal &amount)
{
    return platform::report::formatValue(amount.toString(2), QStringLiteral("@n-19.2"));
}

// Box 4 of the return holds the month or the quarter, depending on its kind. The annex has a box
// for each, so the value goes to 5 for a quarterly return and to 4 otherwise. The other box is
// emptied so that no earlier value stays there. The year moves from the return's box 5 to the
// annex's box 6.
void vatZdHeadFromReturn(vat7::ReturnInHand &hand, bool quarterly)
{
    hand.setAnnex(kAnnexZD, 1, hand.text(QStringLiteral("1")).trimmed());
    const QString box4 = hand.text(QStringLiteral("4")).trimmed();
    hand.setAnnex(kAnnexZD, 4, quarterly ? QString() : box4);
    hand.setAnnex(kAnnexZD, 5, quarterly ? box4 : QString());
    hand.setAnnex(kAnnexZD, 6, hand.text(QStringLiteral("5")).trimmed());
    hand.setAnnex(kAnnexZD, 8, hand.text(QStringLiteral("8")).trimmed());
    hand.setAnnex(kAnnexZD, 9, hand.text(QStringLiteral("9")).trimmed());
}

// Answers "1" with the count when there are rows, "2" and an empty count when there are none. The
// rows are read from GVZDQ and the count from annex field 7, so both must be up to date before the
// call.
void vatZdCountIntoReturn(vat7::ReturnInHand &hand, const QString &field, const QString &countField)
{
    const bool rows = !hand.GVZDQ.isEmpty();
    hand.setText(field, rows ? QStringLiteral("1") : QStringLiteral("2"));
    hand.setText(countField, rows ? hand.annex(kAnnexZD, 7).trimmed() : QString());
}

namespace {

// The VAT-ZD button of the window of the return in hand; null when its form has none.
const vat7::AnnexButton *vatZdButtonOf(const vat7::ReturnInHand &hand)
{
    const int templateId = hand.GLO_ID_DEKLARACJE_WZORZEC;
    const vat7::EntryTemplate &form =
        hand.kind.trimmed() == vat7::kKindVat7D ? vat7d::vat7dEntryTemplate(templateId) : vat7::vat7EntryTemplate(templateId);
    // The button is recognised by having a count field, not by its name; the first such button is
    // taken. Giving another annex button a count field would therefore change the result.
    for (const vat7::AnnexButton &button : form.annexes)
        if (!button.countField.isEmpty())
            return &button;
    return nullptr;
}

} // namespace

// Prepares the working copy before the window reads anything. Rows are renumbered from 1 whatever
// numbers they were stored with, and the count is written with two digits, so 3 attachments become
// "03". The totals are left as stored until a row changes. m_keeping.opened() comes last, once the
// head and count are in place.
void VatZdRows::open()
{
    vat7::ReturnInHand &hand = returnInHand();
    // From the menu no button of the return's window has put the return's head into the annex.
    if (m_keeping.road() == AnnexRoad::Menu && hand.GLO_ID_DEKLARACJE_WZORZEC != 0)
        vatZdHeadFromReturn(hand, vat7::isQuarterlyKind(hand.kind.trimmed()));
    m_rows = hand.GVZDQ;
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i].LP = i + 1;
    hand.setAnnex(kAnnexZD, 7, QStringLiteral("%1").arg(attachments(), 2, 10, QLatin1Char('0')));
    m_keeping.opened();
}

// Division rounded up. If N rows fit on an attachment, N rows need 1, N + 1 rows need 2, and an
// empty list gives 0.
int VatZdRows::attachments() const
{
    return int((m_rows.size() + kVatZdRowsPerAttachment - 1) / kVatZdRowsPerAttachment);
}

QString VatZdRows::header(int field) const
{
    return returnInHand().annex(kAnnexZD, field);
}

// Returns the index of the new row, or -1 when the editor is not confirmed with 1. The editor
// starts with today as both document date and payment date.
int VatZdRows::add()
{
    VatZdEntry row;
    row.DATA_DOK = platform::text::Date::today();
    row.TERMIN_PLATNOSCI = row.DATA_DOK;
    row.LP = int(m_rows.size()) + 1;
    if (m_editor(1, row) != 1)
        return -1;
    // Set again because the editor received the row by reference and may have changed the number.
    row.LP = int(m_rows.size()) + 1;
    m_rows.append(row);
    rowsChanged();
    return int(m_rows.size()) - 1;
}

// The editor works on a copy, so cancelling leaves the list as it was. The position number is
// restored from the old row before the copy replaces it.
bool VatZdRows::change(int index)
{
    if (index < 0 || index >= m_rows.size()) {
        ormit::MSG_INF(QStringLiteral("Proszę wskazać pozycję."));
        return false;
    }
    VatZdEntry row = m_rows[index];
    if (m_editor(2, row) != 1)
        return false;
    row.LP = m_rows[index].LP;
    m_rows[index] = row;
    rowsChanged();
    return true;
}

// Returns the row to select next: the one that moved into the gap, or the new last one. With three
// rows, removing index 0 gives 0 and removing index 2 gives 1. The result -1 has two meanings,
// nothing removed or list now empty, so the caller has to compare sizes.
int VatZdRows::remove(int index)
{
    if (index < 0 || index >= m_rows.size()) {
        ormit::MSG_INF(QStringLiteral("Proszę wskazać pozycję."));
        return -1;
    }
    if (!platform::ui::askYes(QStringLiteral("Czy chcesz usunąć wybraną pozycję ?")))
        return -1;
    m_rows.removeAt(index);
    // Only the rows behind the gap need a new number.
    for (int i = index; i < m_rows.size(); ++i)
        m_rows[i].LP = i + 1;
    rowsChanged();
    return m_rows.isEmpty() ? -1 : int(qMin<qsizetype>(index, m_rows.size() - 1));
}

// A name over 255 characters is refused with a message and the stored one stays. An accepted name
// goes straight into the return, not into the working copy.
bool VatZdRows::setName(const QString &name)
{
    if (name.size() > 255) {
        ormit::MSG_INF(QStringLiteral("Pole „9. Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia, PESEL**” może "
                                      "zawierać najwyżej 255 znaków (wpisano %1).")
                           .arg(name.size()));
        return false;
    }
    returnInHand().setAnnex(kAnnexZD, 9, name);
    return true;
}

void VatZdRows::totals()
{
    Decimal base, tax;
    for (const VatZdEntry &row : m_rows) {
        base += row.KWOTA_KOREKTY_PODSTAWY;
        tax += row.KWOTA_KOREKTY_PODATKU;
    }
    returnInHand().setAnnex(kAnnexZD, 10, base.rounded(0).toString());
    returnInHand().setAnnex(kAnnexZD, 11, tax.rounded(0).toString());
}

// Follows an added, changed or removed row. Only the totals and the count go to the return here;
// the rows themselves wait in m_rows for writeBack.
void VatZdRows::rowsChanged()
{
    totals();
    // The count follows the rows at once: the return may be saved before the window closes.
    returnInHand().setAnnex(kAnnexZD, 7, QStringLiteral("%1").arg(attachments(), 2, 10, QLatin1Char('0')));
}

// Puts the rows and the matching count into the return together. Both keep and printing rely on
// it, as they go on to work from the return.
void VatZdRows::writeBack()
{
    returnInHand().GVZDQ = m_rows;
    returnInHand().setAnnex(kAnnexZD, 7, QStringLiteral("%1").arg(attachments(), 2, 10, QLatin1Char('0')));
}

// Tells whether the return already holds the same rows in the same order. The comparison uses a
// copy with the number made equal, so the return itself is not touched.
bool VatZdRows::taken() const
{
    const QList<VatZdEntry> &held = returnInHand().GVZDQ;
    if (held.size() != m_rows.size())
        return false;
    // The window numbers the rows itself: a number alone is no change.
    for (qsizetype i = 0; i < held.size(); ++i) {
        VatZdEntry row = held[i];
        row.LP = m_rows[i].LP;
        if (!(row == m_rows[i]))
            return false;
    }
    return true;
}

// writeBack has to come first, because the answer and count for the return are taken from GVZDQ
// and annex field 7. They are set here only on the menu road with a return loaded, and only if its
// form has a button with a count field.
bool VatZdRows::keep()
{
    writeBack();
    vat7::ReturnInHand &hand = returnInHand();
    if (m_keeping.road() == AnnexRoad::Menu && hand.GLO_ID_DEKLARACJE_WZORZEC != 0)
        if (const vat7::AnnexButton *button = vatZdButtonOf(hand))
            vatZdCountIntoReturn(hand, button->field, button->countField);
    return m_keeping.keep();
}

namespace {
QLabel *boldLabel(const QString &text, QWidget *parent, double scale = 1.0)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

// Read-only rather than disabled, so the text can still be selected and copied.
QLineEdit *shown(const QString &text, QWidget *parent, bool fixedPitch = true)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    if (fixedPitch)
        edit->setFont(QFont(QStringLiteral("Courier New")));
    return edit;
}
} // namespace

// Builds both pages and the side panel, then fills them from the logic. The logic is held by
// reference and must outlive the window.
VatZdWindow::VatZdWindow(VatZdRows &logic, Services services, QWidget *parent)
    : RecordForm(QStringLiteral("VAT_ZD"), std::move(services), parent), m_logic(logic)
{
    setCloseQuestion(QStringLiteral("Czy zachować zmiany w załączniku VAT-ZD?"));
    // Must run before the widgets are made: they read the head fields through header(), and open()
    // may have just filled these.
    m_logic.open();
    setWindowTitle(vat7::documentName(QStringLiteral("Zawiadomienie VAT-ZD"), returnInHand()));

    auto *outer = new QHBoxLayout(this);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    auto *first = new QWidget(m_pages);
    auto *firstLayout = new QVBoxLayout(first);
    firstLayout->addWidget(boldLabel(QStringLiteral("VAT-ZD"), first, 1.5));
    firstLayout->addWidget(boldLabel(QStringLiteral("ZAWIADOMIENIE O SKORYGOWANIU PODSTAWY OPODATKOWANIA"), first));
    firstLayout->addWidget(boldLabel(QStringLiteral("ORAZ KWOTY PODATKU NALEŻNEGO"), first));
    firstLayout->addWidget(new QLabel(
        QStringLiteral("Załącznik do deklaracji dla podatku od towarów i usług: VAT-7, VAT-7K i VAT-7D."), first));
    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("1. Numer Identyfikacji Podatkowej podatnika"), shown(m_logic.header(1), first));
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("za"), first));
    period->addWidget(new QLabel(QStringLiteral("4. Miesiąc"), first));
    period->addWidget(shown(m_logic.header(4), first));
    period->addWidget(new QLabel(QStringLiteral("lub"), first));
    period->addWidget(new QLabel(QStringLiteral("5. Kwartał"), first));
    period->addWidget(shown(m_logic.header(5), first));
    period->addWidget(new QLabel(QStringLiteral("6. Rok"), first));
    period->addWidget(shown(m_logic.header(6), first));
    head->addRow(period);
    firstLayout->addLayout(head);
    firstLayout->addWidget(boldLabel(QStringLiteral("A. DANE PODATNIKA (WIERZYCIELA)"), first));
    firstLayout->addWidget(boldLabel(QStringLiteral("A.1. DANE IDENTYFIKACYJNE"), first));
    auto *kind = new QHBoxLayout;
    kind->addWidget(new QLabel(QStringLiteral("8. Rodzaj podatnika"), first));
    auto *firm = new QRadioButton(QString::fromUtf8(captions::kZdNotNaturalPerson), first);
    auto *person = new QRadioButton(QStringLiteral("2. osoba fizyczna"), first);
    // Shows the taxpayer kind carried over from the return. Both buttons are disabled, and a value
    // other than 1 or 2 leaves both unchecked.
    firm->setChecked(m_logic.header(8).trimmed() == QLatin1String("1"));
    person->setChecked(m_logic.header(8).trimmed() == QLatin1String("2"));
    firm->setEnabled(false);
    person->setEnabled(false);
    kind->addWidget(firm);
    kind->addWidget(person);
    firstLayout->addLayout(kind);
    firstLayout->addWidget(new QLabel(QString::fromUtf8(captions::kZdDebtorName), first));
    // The only box on this page that can be edited. Its text stays in the widget until commit()
    // passes it to the logic.
    m_name = new QLineEdit(m_logic.header(9), first);
    firstLayout->addWidget(m_name);
    firstLayout->addWidget(new QLabel(QStringLiteral("* - dotyczy podmiotów niebędących osobami fizycznymi"), first));
    firstLayout->addWidget(new QLabel(QStringLiteral("** - dotyczy podmiotów będących osobami fizycznymi"), first));
    firstLayout->addStretch(1);
    m_pages->addWidget(first);

    auto *second = new QWidget(m_pages);
    auto *secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(boldLabel(QStringLiteral("B. DANE IDENTYFIKACYJNE DŁUŻNIKA ORAZ INFORMACJE DOTYCZĄCE KWOT "), second));
    secondLayout->addWidget(boldLabel(QStringLiteral("KOREKT PODSTAWY OPODATKOWANIA ORAZ PODATKU NALEŻNEGO"), second));
    m_list = new QTableWidget(0, 8, second);
    // The form's long headings on two lines, each column as wide as its heading.
    m_list->setHorizontalHeaderLabels({QStringLiteral("(a) Lp."), QStringLiteral("(b) Nazwa podatnika\n(dłużnika)"),
                                       QStringLiteral("(c) NIP"), QStringLiteral("(d) Nr faktury"),
                                       QStringLiteral("(d) Data wystawienia\nfaktury"),
                                       QStringLiteral("(e) Data upływu\nterminu płatności"),
                                       QStringLiteral("(f) Kwota korekty\npodstawy opodatkowania"),
                                       QStringLiteral("(g) Kwota korekty\npodatku należnego")});
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setStyleSheet(QStringLiteral("QTableWidget::item:selected:active { background: #808080; color: white; }"
                                         "QTableWidget::item:selected:!active { background: #C0C0C0; color: black; }"));
    // The same conditions as for the F2 key, so a double click does nothing the button would not
    // allow.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_change->isVisible() && m_change->isEnabled())
            changeClicked();
    });
    secondLayout->addWidget(m_list, 1);
    auto *total = new QHBoxLayout;
    total->addWidget(new QLabel(QStringLiteral("Ogółem kwoty"), second), 1);
    m_total10 = shown(QString(), second, false);
    m_total10->setToolTip(QStringLiteral("Suma kwot z kolumny (f)"));
    m_total11 = shown(QString(), second, false);
    m_total11->setToolTip(QStringLiteral("Suma kwot z kolumny (g)"));
    m_total10->setAlignment(Qt::AlignRight);
    m_total11->setAlignment(Qt::AlignRight);
    total->addWidget(m_total10);
    total->addWidget(m_total11);
    secondLayout->addLayout(total);
    m_pages->addWidget(second);

    auto *panel = new QVBoxLayout;
    outer->addLayout(panel);
    panel->addWidget(new QLabel(QStringLiteral("nr strony"), this));
    m_page1 = new QRadioButton(QStringLiteral("1 strona"), this);
    m_page2 = new QRadioButton(QStringLiteral("2 strona"), this);
    auto *pageGroup = new QButtonGroup(this);
    pageGroup->addButton(m_page1, 1);
    pageGroup->addButton(m_page2, 2);
    panel->addWidget(new QLabel(QStringLiteral("Ctrl+1"), this));
    panel->addWidget(m_page1);
    panel->addWidget(new QLabel(QStringLiteral("Ctrl+2"), this));
    panel->addWidget(m_page2);
    // idClicked is sent for clicks by the user, not for setChecked, so setPage can check the
    // buttons without calling itself again.
    connect(pageGroup, &QButtonGroup::idClicked, this, &VatZdWindow::setPage);
    // Makes a button with its key label beside it. Labels of row actions are remembered in
    // m_rowKeys so that setPage can hide them together with their buttons. Auto-default is off so
    // that Enter in a dialog does not press one of them.
    auto button = [this, panel](const QString &key, const QString &caption, bool rowAction) {
        auto *row = new QHBoxLayout;
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        auto *keyLabel = new QLabel(key, this);
        row->addWidget(b);
        row->addWidget(keyLabel);
        panel->addLayout(row);
        if (rowAction)
            m_rowKeys << keyLabel;
        return b;
    };
    m_add = button(QStringLiteral("Ins"), QStringLiteral("Dodaj"), true);
    m_change = button(QStringLiteral("F2"), QStringLiteral("Popraw"), true);
    m_remove = button(QStringLiteral("Del"), QStringLiteral("Usuń"), true);
    m_print = button(QStringLiteral("F3"), QStringLiteral("Drukuj"), false);
    auto *close = button(QStringLiteral("Esc"), QStringLiteral("Zamknij"), false);
    panel->addStretch(1);
    connect(m_add, &QPushButton::clicked, this, &VatZdWindow::addClicked);
    connect(m_change, &QPushButton::clicked, this, &VatZdWindow::changeClicked);
    connect(m_remove, &QPushButton::clicked, this, &VatZdWindow::removeClicked);
    connect(m_print, &QPushButton::clicked, this, &VatZdWindow::printClicked);
    connect(close, &QPushButton::clicked, this, [this] { closeWith(platform::ui::Completed); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { setPage(1); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_2), [this] { setPage(2); });
    // The row keys test visibility because the bindings exist on both pages while the row buttons
    // show only on page 2. F3 has no such test and prints from either page.
    bindKey(QKeySequence(Qt::Key_Insert), [this] { if (m_add->isVisible()) addClicked(); });
    bindKey(QKeySequence(Qt::Key_F2), [this] { if (m_change->isVisible() && m_change->isEnabled()) changeClicked(); });
    bindKey(QKeySequence(Qt::Key_Delete), [this] { if (m_remove->isVisible() && m_remove->isEnabled()) removeClicked(); });
    bindKey(QKeySequence(Qt::Key_F3), [this] { printClicked(); });
    resize(1200, 600);

    // Selects the first row if there is one. setPage comes last, since it decides which of the
    // finished buttons and labels are visible.
    showRows(m_logic.rows().isEmpty() ? -1 : 0);
    showTotals();
    setPage(1);
}

// A number other than 2 shows page 1. The radio button is set here too, so that it agrees with the
// page after Ctrl+1 or Ctrl+2, or when commit() turns back to the name.
void VatZdWindow::setPage(int page)
{
    (page == 2 ? m_page2 : m_page1)->setChecked(true);
    m_pages->setCurrentIndex(page == 2 ? 1 : 0);
    const bool rows = page == 2;
    for (QWidget *w : {static_cast<QWidget *>(m_add), static_cast<QWidget *>(m_change), static_cast<QWidget *>(m_remove)})
        w->setVisible(rows);
    for (QLabel *key : m_rowKeys)
        key->setVisible(rows);
    buttonStates();
}

int VatZdWindow::page() const
{
    return m_pages->currentIndex() + 1;
}

// Changing and removing depend on the list having rows, not on a selection; the handlers deal with
// a missing selection themselves.
void VatZdWindow::buttonStates()
{
    const bool any = !m_logic.rows().isEmpty();
    m_change->setEnabled(any);
    m_remove->setEnabled(any);
}

// Rebuilds the whole list from the working rows. An index outside the list, such as -1, clears the
// selection.
void VatZdWindow::showRows(int select)
{
    const auto &rows = m_logic.rows();
    m_list->setRowCount(int(rows.size()));
    const auto date = [](int day) { return platform::report::formatValue(day, QStringLiteral("@d6-b")); };
    for (int r = 0; r < rows.size(); ++r) {
        const VatZdEntry &row = rows[r];
        const QStringList cells{QString::number(row.LP), row.NAZWA_PODATNIKA, row.NIP, row.NR_DOK, date(row.DATA_DOK),
                                date(row.TERMIN_PLATNOSCI), formatVatZdAmount(row.KWOTA_KOREKTY_PODSTAWY),
                                formatVatZdAmount(row.KWOTA_KOREKTY_PODATKU)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // The number, dates and amounts are aligned right; name, NIP and invoice number stay
            // left.
            if (c == 0 || c >= 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one that was in the cell
            // before.
            m_list->setItem(r, c, item);
        }
    }
    if (select >= 0 && select < rows.size())
        m_list->selectRow(select);
    else
        m_list->clearSelection();
    buttonStates();
}

// Reads the totals back from annex fields 10 and 11 rather than adding up the rows, so the window
// shows the rounded amounts held in the return.
void VatZdWindow::showTotals()
{
    m_total10->setText(formatVatZdAmount(Decimal::fromText(m_logic.header(10))));
    m_total11->setText(formatVatZdAmount(Decimal::fromText(m_logic.header(11))));
}

// Moves the typed name into the return. An unchanged name is not checked again, so only an edited
// one can be refused. After a refusal the name page comes to the front with the cursor in the box,
// and the caller must stop.
bool VatZdWindow::commit()
{
    if (m_name->text() == m_logic.header(9))
        return true;
    if (m_logic.setName(m_name->text()))
        return true;
    setPage(1);
    m_name->setFocus();
    return false;
}

int VatZdWindow::selectedRow() const
{
    const auto selected = m_list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// A name that is refused stops the action before the row editor opens. The new row is selected
// afterwards.
void VatZdWindow::addClicked()
{
    if (!commit())
        return;
    const int added = m_logic.add();
    if (added < 0)
        return;
    showRows(added);
    showTotals();
}

void VatZdWindow::changeClicked()
{
    if (!commit())
        return;
    // Without a selection this is -1, which change() answers with its message and false.
    const int row = selectedRow();
    if (!m_logic.change(row))
        return;
    showRows(row);
    showTotals();
}

void VatZdWindow::removeClicked()
{
    if (!commit())
        return;
    const int row = selectedRow();
    if (row < 0) {
        // Called only for its message; with -1 nothing is removed.
        m_logic.remove(row);
        return;
    }
    const qsizetype before = m_logic.rows().size();
    const int next = m_logic.remove(row);
    // The size shows whether a row went. The returned -1 cannot, as it stands both for a declined
    // question and for removing the last remaining row.
    if (m_logic.rows().size() == before)
        return;
    showRows(next);
    showTotals();
}

// Returns the chosen attachment number from 1 to count, or 0 when the menu is closed without a
// choice. If m_choice is set, it answers in place of the menu.
int VatZdWindow::chooseAttachment(int count)
{
    if (m_choice)
        return m_choice(count);
    QMenu menu(this);
    for (int n = 1; n <= count; ++n)
        menu.addAction(QStringLiteral("%1 załącznik").arg(n))->setData(n);
    const QAction *chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

void VatZdWindow::printClicked()
{
    if (!commit())
        return;
    // Edited rows go into the return before printing, even though nothing has been saved yet. From
    // then on taken() finds no difference, so it cannot by itself tell that edits are unsaved.
    m_logic.writeBack();
    int count = m_logic.attachments();
    int attachment = 1;
    // An empty list counts 0 attachments but is printed as attachment 1 of 1. The choice is
    // offered only from two attachments up, and a number outside the range ends the printing.
    if (count <= 1) {
        count = 1;
    } else {
        attachment = chooseAttachment(count);
        if (attachment < 1 || attachment > count)
            return;
    }
    if (morlen::PARAM_PRN_DEKLAR(kAnnexZD) == 1)
        PRN_VAT_ZD(attachment, count);
}

platform::ui::RecordForm::SaveResult VatZdWindow::save()
{
    // The order matters: keep() is not reached when the name is refused, so the window stays
    // unsaved with the name to correct.
    return commit() && m_logic.keep() ? SaveResult::saved() : SaveResult::refused();
}

bool VatZdWindow::hasUnsavedEdits() const
{
    // Three places can hold an edit: the name box before commit, the working rows before
    // writeBack, and what has already gone into the return, for which changed() is asked.
    return m_name->text() != m_logic.header(9) || !m_logic.taken() || m_logic.changed();
}

// The name, totals and count enter the return while the window is open, so forgetting the widgets
// would not be enough; the logic does the dropping.
void VatZdWindow::dropEdits() { m_logic.drop(); }

// Stops without a window when the return in hand is not of a kind and template that takes the
// annex.
void runVatZdWindow(AnnexRoad road)
{
    if (!vat7::kindForEntry(vat7::returnInHand(), {QStringLiteral("załącznik VAT-ZD"), {17}, vat7::kAnnexedKinds}))
        return;
    // The logic is declared before the window so that it is destroyed after it. The row editor is
    // passed in as a function, called with 1 for a new row and 2 for a change.
    VatZdRows logic([](int request, VatZdEntry &row) { return VAT_ZD_UPDATE(request, row); }, road);
    VatZdWindow window(logic, windowServices());
    window.run();
}

void VAT_ZD(const QString &period)
{
    // The period shown comes from the return in hand, so the argument has no effect.
    Q_UNUSED(period);
    runVatZdWindow(AnnexRoad::ReturnWindow);
}

namespace {
// The export declares a period argument, but the handler ignores it just as VAT_ZD does. The menu
// road is what makes open() fill the head and keep() set the return's answer and count.
const ExportRegistrar vatZdExport(QStringLiteral("VAT_ZD"), {QStringLiteral("Okres")}, [](const QStringList &) {
    runVatZdWindow(AnnexRoad::Menu);
    return QString();
});
} // namespace

} // namespace kesta4::declarations
