/*
 * Edits one annex of the return in hand in a window built from an AnnexSpec. AnnexFields checks
 * what was typed and writes it straight into that shared return, while AnnexKeeping holds
 * snapshots to tell whether anything changed and to store or undo it. Text travels from a control
 * through accept() into the return, and back through show(), which also records what was shown so
 * that later typing can be detected. The snapshot is taken first, then open() makes its proposals,
 * then the controls are filled.
 */
#include "AnnexWindow.h"

#include "AnnexCaptions.h"
#include "TaxpayerData.h"

#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/DeclarationStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "product/morlen/DeclarationPrintParameters.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kesta4::declarations {

using platform::text::Decimal;
using vat7::returnInHand;

// Expects digits with an optional leading minus and does not check them; empty text stays empty.
QString formatWholeAmount(const QString &digits)
{
    QString text = digits.trimmed();
    const bool negative = text.startsWith(QLatin1Char('-'));
    // The minus is set aside so that it does not count as a digit: "-123" would otherwise become
    // "- 123".
    if (negative)
        text.remove(0, 1);
    // Working from the right keeps the remaining positions valid: "1234567" gets a blank at 4,
    // then at 1, giving "1 234 567". Stopping at 0 avoids a leading blank for "123".
    for (int at = text.size() - 3; at > 0; at -= 3)
        text.insert(at, QLatin1Char(' '));
    return negative ? QLatin1Char('-') + text : text;
}

std::optional<QString> parseWholeAmount(const QString &typed)
{
    QString text = typed;
    text.remove(QLatin1Char(' '));
    // The no-break space, as text pasted from elsewhere may contain it.
    text.remove(QChar(0xA0));
    // Empty text is a valid answer that clears the field, distinct from nullopt for a refusal.
    if (text.isEmpty())
        return QString();
    // Eighteen digits always fit a signed 64-bit integer. A lone minus, a decimal comma or a point
    // is refused.
    static const QRegularExpression whole(QStringLiteral("^-?\\d{1,18}$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    return text;
}

QString wholeZloty(const QString &amount)
{
    // A blank amount stays blank and does not turn into a number.
    if (amount.trimmed().isEmpty())
        return {};
    return Decimal::fromText(amount.trimmed()).rounded(0).toString(0);
}

QStringList taxpayerIdentity()
{
    // The order of the four values is fixed, because refresh() writes them to consecutive fields.
    // A taxpayer of kind 2 without a surname is treated as a firm.
    const TaxpayerBlock &t = taxpayer();
    if (t.GLO_PODATNIK_RODZAJ == 2 && !t.GLO_PODATNIK_NAZWISKO.isEmpty())
        return {t.GLO_PODATNIK_NAZWISKO, t.GLO_PODATNIK_IMIE, t.GLO_PODATNIK_DATA_UR, t.GLO_PODATNIK_PESEL};
    // The empty third value keeps REGON in the fourth place and clears a birth date left from an
    // earlier refresh.
    return {t.GLO_PODATNIK_NAZWA_PELNA, t.GLO_PODATNIK_NAZWA_SKROCONA, QString(), t.GLO_PODATNIK_REGON};
}

QList<AnnexFieldSpec> refundRequestIdentity()
{
    using F = AnnexFieldSpec;
    // Field 1 is for display only and is filled by refresh(); the others may be typed over. Only
    // the birth date has a limit of its own, the rest use the stored width.
    return {
        {1, QStringLiteral("1. Numer Identyfikacji Podatkowej"), F::Display},
        {4, QString::fromUtf8(captions::kFullName4), F::Entry},
        {5, QString::fromUtf8(captions::kShortName5), F::Entry},
        {6, QStringLiteral("6. Data urodzenia **"), F::Entry, 20},
        {7, QStringLiteral("7. REGON*/ PESEL **"), F::Entry},
    };
}

// Built together with AnnexFields, so m_found is the return before open() proposes anything. The
// store is written only from the menu, for a return with an id and a stored state; keep() relies
// on this flag before it dereferences stored().
AnnexKeeping::AnnexKeeping(AnnexRoad road)
    : m_road(road),
      m_storesTheReturn(road == AnnexRoad::Menu && returnInHand().GLO_ID_DEKLARACJE_NAG != 0 && returnInHand().stored()),
      m_found(returnInHand()), m_proposed(m_found)
{
}

AnnexKeeping::~AnnexKeeping()
{
    // Proposals the user neither kept nor was asked about stay out of a stored return.
    if (m_storesTheReturn)
        returnInHand() = m_found;
}

void AnnexKeeping::opened() { m_proposed = returnInHand(); }

// Compares with the state after the proposals, so they alone do not count as a change.
bool AnnexKeeping::changed() const { return !returnInHand().holdsSameAs(m_proposed); }

bool AnnexKeeping::keep()
{
    vat7::ReturnInHand &hand = returnInHand();
    // Example: a field is 5 in the store and was 7, unstored, when the window opened, and the user
    // changes another field from 1 to 2. The store gets 5 and 2, while the return in hand ends
    // with 7 and 2.
    if (m_storesTheReturn) {
        // The store gets the window's changes alone, not what else the return in hand held unstored.
        vat7::ReturnInHand toStore = m_found;
        // First back to what the store holds, then the window's changes on top; the order lets the
        // window win where both touch the same field.
        toStore.takeChanges(m_found, *m_found.stored());
        toStore.takeChanges(m_found, hand);
        if (!toStore.holdsSameAs(*m_found.stored())) {
            // A refusal leaves before the return in hand or the snapshots are touched, so the user
            // can go on editing or try again.
            if (!vat7::saveByItsTemplate(toStore).saved())
                return false;
            // That stays in the return in hand, unstored.
            vat7::ReturnInHand kept = toStore;
            kept.takeChanges(*m_found.stored(), m_found);
            // Applied last, so a field that was unstored before and also edited in the window
            // keeps the window's value.
            kept.takeChanges(m_found, hand);
            hand = kept;
        }
        // From here on drop() and the destructor go back to this kept state, not to the one at
        // opening.
        m_found = hand;
    }
    m_proposed = hand;
    return true;
}

// Over a stored return the proposals are undone too; otherwise they stay and only later changes
// are lost.
void AnnexKeeping::drop() { returnInHand() = m_storesTheReturn ? m_found : m_proposed; }

QString AnnexFields::value(int field) const
{
    return returnInHand().annex(m_spec.annex, field);
}

const AnnexFieldSpec *AnnexFields::fieldSpec(int field) const
{
    // The pointer leads into this object's own copy of the definition and is valid as long as the
    // object is.
    for (const AnnexFieldSpec &f : m_spec.fields)
        if (f.field == field)
            return &f;
    return nullptr;
}

bool AnnexFields::accept(int field, const QString &typed)
{
    const AnnexFieldSpec *f = fieldSpec(field);
    const vat7::AnnexFieldDefinition *stored = vat7::annexField(m_spec.annex, field);
    // A field missing from the definition or from the annex is refused without a message.
    if (!f || !stored)
        return false;
    QString text = typed;
    if (f->kind == AnnexFieldSpec::Amount) {
        const auto amount = parseWholeAmount(typed);
        if (!amount) {
            ormit::MSG_INF(QStringLiteral("Pole „%1” musi zawierać kwotę w pełnych złotych.").arg(f->caption));
            return false;
        }
        // Stored without blanks, so the limit below counts digits and sign only: "1 234 567"
        // counts as 7 characters.
        text = *amount;
    }
    const int limit = f->limit > 0 ? f->limit : stored->width;
    if (text.size() > limit) {
        ormit::MSG_INF(QStringLiteral("Pole „%1” może zawierać najwyżej %2 znaków (wpisano %3).")
                           .arg(f->caption)
                           .arg(limit)
                           .arg(text.size()));
        return false;
    }
    // One character replaces one, so the length checked above still holds.
    if (f->kind == AnnexFieldSpec::LongText)
        text = ormit::ZAMIEN_ZNAK(text, QStringLiteral("'"), QStringLiteral("\""));
    returnInHand().setAnnex(m_spec.annex, field, text);
    return true;
}

void AnnexFields::chooseReason(int index)
{
    // The index counts from 0 in the reasons; one outside them, or an annex without a reason
    // field, changes nothing.
    if (m_spec.reasonField && index >= 0 && index < m_spec.reasons.size())
        returnInHand().setAnnex(m_spec.annex, m_spec.reasonField, m_spec.reasons[index]);
}

void AnnexFields::open()
{
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    if (m_spec.computed)
        m_spec.computed(returnInHand(), false);
    // Must follow the computed fill, or the window's own proposals would count as the user's
    // changes.
    m_keeping.opened();
}

void AnnexFields::refresh()
{
    // The taxpayer block has to be set for the period before taxpayer() is read below.
    USTAL_DANE_PODATNIKA(m_period, QStringLiteral("VAT-7"));
    vat7::ReturnInHand &r = returnInHand();
    r.setAnnex(m_spec.annex, m_spec.nipField, taxpayer().GLO_PODATNIK_NIP);
    const QStringList identity = taxpayerIdentity();
    // With the first identity field at 4, the values go to fields 4, 5, 6 and 7, replacing
    // whatever was typed there.
    for (int i = 0; i < identity.size(); ++i)
        r.setAnnex(m_spec.annex, m_spec.firstIdentityField + i, identity[i]);
    if (m_spec.computed)
        m_spec.computed(r, true);
}

bool AnnexFields::print()
{
    // Any answer but 1 means no print, and the caller gets false.
    if (morlen::PARAM_PRN_DEKLAR(m_spec.annex) != 1)
        return false;
    if (m_spec.print)
        m_spec.print();
    return true;
}

AnnexWindow::AnnexWindow(AnnexFields &logic, Services services, QWidget *parent)
    : RecordForm(logic.definition().procedureName, std::move(services), parent), m_logic(logic)
{
    const AnnexSpec &definition = logic.definition();
    setCloseQuestion(QStringLiteral("Czy zachować zmiany w załączniku %1?").arg(definition.symbol));
    // The annex's own form and the return it goes with, as the return's form and period name it.
    setWindowTitle(vat7::documentName(definition.symbol, returnInHand()));
    auto *outer = new QHBoxLayout(this);
    auto *form = new QVBoxLayout;
    outer->addLayout(form, 1);

    auto *symbol = new QLabel(definition.symbol, this);
    QFont big = symbol->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    symbol->setFont(big);
    auto *title = new QLabel(definition.title, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *head = new QHBoxLayout;
    head->addWidget(symbol);
    head->addWidget(title, 1);
    form->addLayout(head);
    form->addWidget(new QLabel(QStringLiteral("* - dotyczy podmiotów niebędących osobami fizycznymi      "
                                              "** - dotyczy podmiotów będących osobami fizycznymi"),
                               this));

    auto *fields = new QFormLayout;
    form->addLayout(fields, 1);
    for (const AnnexFieldSpec &f : definition.fields) {
        QWidget *control = nullptr;
        if (f.kind == AnnexFieldSpec::LongText) {
            auto *edit = new QPlainTextEdit(this);
            keepOwnKeys(edit);
            control = edit;
            if (f.field == definition.reasonField) {
                auto *row = new QWidget(this);
                auto *rowLayout = new QVBoxLayout(row);
                rowLayout->setContentsMargins(0, 0, 0, 0);
                m_reasons = new QComboBox(row);
                // The reasons are long sentences: the list is as wide as the form, not as the longest one.
                m_reasons->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                m_reasons->setMinimumContentsLength(40);
                // The empty first entry stands for no choice and shifts the list by one: entry 1
                // is reasons[0].
                m_reasons->addItem(QString());
                // Only the list shows shortened reasons; the field receives the full text.
                for (const QString &reason : definition.reasons)
                    m_reasons->addItem(reason.left(255));
                // activated comes from the user's choice alone, also when the same entry is picked
                // again, so a reason edited since can be restored.
                connect(m_reasons, &QComboBox::activated, this, [this](int index) {
                    if (index <= 0)
                        return;
                    m_logic.chooseReason(index - 1);
                    show(m_logic.definition().reasonField);
                });
                rowLayout->addWidget(edit);
                rowLayout->addWidget(m_reasons);
                edit->setMaximumHeight(70);
                fields->addRow(f.caption, row);
            } else {
                fields->addRow(f.caption, edit);
            }
        } else {
            auto *edit = new QLineEdit(this);
            if (f.kind == AnnexFieldSpec::Display) {
                edit->setReadOnly(true);
                edit->setFont(QFont(QStringLiteral("Courier New")));
            }
            if (f.kind == AnnexFieldSpec::Amount)
                edit->setAlignment(Qt::AlignRight);
            control = edit;
            if (f.kind == AnnexFieldSpec::Amount) {
                auto *row = new QHBoxLayout;
                row->addWidget(edit);
                row->addWidget(new QLabel(QStringLiteral("zł"), this));
                fields->addRow(f.caption, row);
            } else {
                fields->addRow(f.caption, edit);
            }
        }
        control->setObjectName(QStringLiteral("%1%2").arg(definition.annex).arg(f.field));
        // The edit itself is watched and registered, not the row around it, because typed() and
        // show() cast the registered widget to its edit class.
        control->installEventFilter(this);
        m_controls.insert(f.field, control);
    }

    auto *panel = new QVBoxLayout;
    outer->addLayout(panel);
    auto button = [this, panel](const QString &key, const QString &caption) {
        panel->addWidget(new QLabel(key, this), 0, Qt::AlignHCenter);
        auto *b = new QPushButton(caption, this);
        // In a dialog an auto-default button could be pressed by Enter while the user types in a
        // field.
        b->setAutoDefault(false);
        panel->addWidget(b);
        return b;
    };
    m_print = button(QStringLiteral("F3"), QStringLiteral("Drukuj"));
    m_refresh = button(QStringLiteral("Ctrl+S"), QStringLiteral("Odśwież"));
    m_refresh->setToolTip(QStringLiteral("Odśwież pola wyliczane i dane firmy"));
    m_close = button(QStringLiteral("Esc"), QStringLiteral("Zamknij"));
    panel->addStretch(1);
    connect(m_print, &QPushButton::clicked, this, &AnnexWindow::printClicked);
    connect(m_refresh, &QPushButton::clicked, this, &AnnexWindow::refreshClicked);
    connect(m_close, &QPushButton::clicked, this, [this] { closeWith(platform::ui::Completed); });
    bindKey(QKeySequence(Qt::Key_F3), [this] { printClicked(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { refreshClicked(); });
    setMinimumSize(780, 560);

    // The proposals come before the first display, so the controls show them and are not taken as
    // edited.
    m_logic.open();
    redisplay();
}

QString AnnexWindow::typed(int field) const
{
    // An unknown field gives a null control, both casts fail and the result is empty text.
    QWidget *control = m_controls.value(field);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *edit = qobject_cast<QPlainTextEdit *>(control))
        return edit->toPlainText();
    return {};
}

// Within this class the name hides QWidget::show().
void AnnexWindow::show(int field)
{
    const AnnexFieldSpec *f = m_logic.fieldSpec(field);
    QString value = m_logic.value(field);
    if (f && f->kind == AnnexFieldSpec::Amount)
        value = formatWholeAmount(value);
    QWidget *control = m_controls.value(field);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value);
    else if (auto *edit = qobject_cast<QPlainTextEdit *>(control))
        edit->setPlainText(value);
    // Read back from the control, not taken from the value, because a control may alter text, such
    // as line ends, and the field would then look edited at once.
    m_shown.insert(field, typed(field));
}

bool AnnexWindow::edited(int field) const
{
    const AnnexFieldSpec *f = m_logic.fieldSpec(field);
    // An amount is compared as formatted: "1234" is shown as "1 234" and counts as edited only
    // once that text differs.
    return f && f->kind != AnnexFieldSpec::Display && typed(field) != m_shown.value(field);
}

void AnnexWindow::redisplay()
{
    // Overwrites every control, so text typed but not yet taken must go through commit() first.
    for (const AnnexFieldSpec &f : m_logic.definition().fields)
        show(f.field);
}

bool AnnexWindow::commit()
{
    // Only what the user typed is checked: a field shown as it stands is not taken back.
    for (const AnnexFieldSpec &f : m_logic.definition().fields) {
        // Needed besides the focus handling, since a shortcut such as F3 leaves the focus in the
        // field being typed into.
        if (!edited(f.field))
            continue;
        if (!m_logic.accept(f.field, typed(f.field))) {
            // Fields accepted before this one stay in the return; the refused one keeps its typed
            // text for correction.
            m_controls.value(f.field)->setFocus();
            return false;
        }
        // Shows the value as it was taken, with amounts regrouped and quotes replaced, and ends
        // the field's edited state.
        show(f.field);
    }
    return true;
}

void AnnexWindow::printClicked()
{
    // The print reads the return and not the controls, so nothing is printed while a field is
    // refused.
    if (commit())
        m_logic.print();
}

void AnnexWindow::refreshClicked()
{
    if (!commit())
        return;
    m_logic.refresh();
    redisplay();
}

bool AnnexWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A field is taken when the focus leaves it within the window, not when a
    // message or question box takes the focus.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason) {
        // A refused field keeps its text and stays edited, so the next commit() checks it again.
        // show() changes m_shown only, which leaves this iteration valid.
        for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
            if (it.value() == watched && edited(it.key()) && m_logic.accept(it.key(), typed(it.key())))
                show(it.key());
    }
    // The event goes on to the base class, so the control still handles its loss of focus.
    return RecordForm::eventFilter(watched, event);
}

platform::ui::RecordForm::SaveResult AnnexWindow::save()
{
    // keep() runs only once every field is taken; a refusal by either one refuses the save.
    return commit() && m_logic.keep() ? SaveResult::saved() : SaveResult::refused();
}

bool AnnexWindow::hasUnsavedEdits() const
{
    // Text not yet taken is only in the controls, so changed() alone would miss it.
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        if (edited(it.key()))
            return true;
    return m_logic.changed();
}

void AnnexWindow::dropEdits() { m_logic.drop(); }

void runAnnexWindow(const AnnexSpec &definition, int period, AnnexRoad road)
{
    if (!vat7::kindForEntry(returnInHand(), {QStringLiteral("załącznik %1").arg(definition.symbol), definition.templates,
                                             vat7::kAnnexedKinds}))
        return;
    // The taxpayer's data of the return's own period, whatever period the caller names.
    AnnexFields logic(definition, returnInHand().period != 0 ? returnInHand().period : period, road);
    // The window refers to logic, so it is declared second and destroyed first; the destructor
    // inside logic then puts back a stored return whose changes were not kept.
    AnnexWindow window(logic, windowServices());
    window.run();
}

} // namespace kesta4::declarations
