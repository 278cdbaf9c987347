/*
 * Edits one G_POZ_DOK posting line of a payroll configuration. PayrollLineEditor holds the line's
 * four values and does the database work; PayrollLineForm copies them to and from its entries.
 * Lines of a header that carry the same non-empty aggregate share accounts and description, so
 * accepting an aggregate may overwrite both and disable their controls. The editor has to be
 * opened before the form is built, because the form's constructor already shows the editor's
 * values. UP_DEFINICJE runs that sequence and reports whether the line was saved.
 */
#include "PayrollLineForm.h"

#include "lusor1/common/WindowServices.h"
#include "product/fanvor/Dictionaries.h"
#include "product/trabon/Trabon.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

// The widths of the table's columns: a stored value is never cut.
constexpr int kAggregateWidth = 20;
constexpr int kAccountWidth = 60;
constexpr int kDescriptionWidth = 50;

} // namespace

bool PayrollLineEditor::open()
{
    // Only a failure here makes open() return false, since without the line there is nothing to
    // edit.
    const bool read = ui::sqlGuard(
        [&] {
            const auto row = db().select(QStringLiteral("SELECT OPIS_TELVO, KONTO_MA, KONTO_WN, AGREGAT FROM G_POZ_DOK WHERE ID_G_POZ_DOK = ?"),
                                         {m_line});
            // PayrollLineValues is filled in its member order (aggregate, debit, credit,
            // description), which is the reverse of the SELECT's columns, hence the indexes 3, 2,
            // 1, 0. Changing either order means changing both.
            m_values = {row.value(0, 3).toString().trimmed(), row.value(0, 2).toString().trimmed(), row.value(0, 1).toString().trimmed(),
                        row.value(0, 0).toString().trimmed()};
        },
        ui::warning);
    if (!read)
        return false;
    const QString aggregate = m_values.aggregate;
    // Any other line of the header with the same aggregate locks this one; an empty aggregate
    // never does. The result of this guard is not checked, so if the query fails the line still
    // opens, unlocked.
    ui::sqlGuard(
        [&] {
            m_locked = !aggregate.isEmpty()
                       && !db().select(QStringLiteral("SELECT 1 FROM G_POZ_DOK WHERE ID_G_NAG_DOK = ? AND RTRIM(AGREGAT) = ? "
                                                      "AND ID_G_POZ_DOK <> ?"),
                                       {m_header, aggregate, m_line})
                               .isEmpty();
        },
        ui::warning);
    return true;
}

void PayrollLineEditor::setAggregate(const QString &aggregate)
{
    // Trimmed before it is cut, so leading blanks do not use up the 20 characters. The trimmed
    // text is also what the RTRIM comparison below needs to match a stored value with trailing
    // blanks.
    m_values.aggregate = aggregate.trimmed().left(kAggregateWidth);
    // Cleared before the lookup, so an empty aggregate, one no other line carries, or a failed
    // query all leave the accounts and description editable with their present values.
    m_locked = false;
    if (m_values.aggregate.isEmpty())
        return;
    ui::sqlGuard(
        [&] {
            // When several lines carry the aggregate, the one with the lowest id supplies the
            // values. The line being edited is left out, or it would match its own stored
            // aggregate and lock itself.
            const auto other = db().select(QStringLiteral("SELECT KONTO_WN, KONTO_MA, OPIS_TELVO FROM G_POZ_DOK WHERE ID_G_NAG_DOK = ? "
                                                          "AND RTRIM(AGREGAT) = ? AND ID_G_POZ_DOK <> ? ORDER BY ID_G_POZ_DOK"),
                                           {m_header, m_values.aggregate, m_line});
            if (other.isEmpty())
                return;
            m_locked = true;
            m_values.debit = other.value(0, 0).toString().trimmed();
            m_values.credit = other.value(0, 1).toString().trimmed();
            m_values.description = other.value(0, 2).toString().trimmed();
        },
        ui::warning);
}

QString PayrollLineEditor::checkedAccount(const QString &typed)
{
    const QString account = typed.trimmed();
    if (account.isEmpty())
        return account;
    // Only an answer of 0 accepts the account. Starting from 1 means that a failed call or an
    // empty answer is treated as a refusal and leads to the picker.
    int result = 1;
    ui::sqlGuard(
        [&] {
            const auto answer = db().call(QStringLiteral("SZUKAJ_KONTA"), {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, account, 10});
            if (!answer.isEmpty())
                result = answer.value(0, 0).toInt();
        },
        ui::warning);
    return result == 0 ? account : pickAccount(account);
}

QString PayrollLineEditor::pickAccount(const QString &at)
{
    // The picker takes its input and returns its choice through globals of the trabon namespace.
    // They must be set before the call, and the number is cleared afterwards so that this choice
    // does not stay behind in the shared variable.
    trabon::DANE_NUMER_KONTA = at;
    trabon::DANE_STATUS_WYBORU = 1;
    trabon::FLAGA_POKAZ_B_WYBIERZ = 1;
    trabon::TRABON();
    const QString chosen = trabon::DANE_NUMER_KONTA.trimmed().left(kAccountWidth);
    trabon::DANE_NUMER_KONTA.clear();
    // A cancelled picker leaves the typed account for the user to correct.
    return chosen.isEmpty() ? at : chosen;
}

bool PayrollLineEditor::save()
{
    // Blanks alone do not count as an account. The check also covers accounts copied from another
    // line, so a locked line with both accounts empty is refused as well.
    if (m_values.debit.trimmed().isEmpty() && m_values.credit.trimmed().isEmpty()) {
        ui::information(QStringLiteral("Proszę wypełnić przynajmniej jedno konto."));
        return false;
    }
    return ui::sqlGuard(
        [&] {
            db().exec(QStringLiteral("UPDATE G_POZ_DOK SET KONTO_MA = ?, KONTO_WN = ?, OPIS_TELVO = ?, AGREGAT = ? WHERE ID_G_POZ_DOK = ?"),
                      {m_values.credit.trimmed(), m_values.debit.trimmed(), m_values.description.trimmed(), m_values.aggregate.trimmed(),
                       m_line});
        },
        ui::warning);
}

// ---------------------------------------------------------------------------

PayrollLineForm::PayrollLineForm(PayrollLineEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("Up_Definicje"), std::move(services), parent), m_editor(editor)
{
    // The form keeps a reference to the editor, which therefore has to outlive it. The entries are
    // limited to the column widths, so typed text cannot exceed what the table holds.
    setWindowTitle(QStringLiteral("Pozycje definicji/ Popraw"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Pozycje definicji"), this);
    const auto entry = [this](int width, const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setMaxLength(width);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto button = [this](const QString &tip) {
        auto *b = new QToolButton(this);
        b->setText(QStringLiteral("..."));
        b->setToolTip(tip);
        return b;
    };
    m_aggregate = entry(kAggregateWidth, "AGGREGATE");
    m_debit = entry(kAccountWidth, "DEBIT");
    m_credit = entry(kAccountWidth, "CREDIT");
    m_description = entry(kDescriptionWidth, "DESCRIPTION");
    m_debitButton = button(QStringLiteral("Plan kont"));
    m_creditButton = button(QStringLiteral("Plan kont"));
    m_descriptionButton = button(QStringLiteral("Słownik opisów"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Agregat"), this), 0, 0);
    grid->addWidget(m_aggregate, 0, 1);
    const auto accountGroup = [this](const QString &title, QLineEdit *account, QToolButton *picker) {
        auto *group = new QGroupBox(title, this);
        auto *row = new QHBoxLayout(group);
        row->addWidget(new QLabel(QStringLiteral("Konto"), group));
        row->addWidget(account, 1);
        row->addWidget(picker);
        return group;
    };
    grid->addWidget(accountGroup(QStringLiteral("Dt"), m_debit, m_debitButton), 1, 0, 1, 3);
    grid->addWidget(accountGroup(QStringLiteral("Ct"), m_credit, m_creditButton), 2, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Opis pozycji"), this), 3, 0);
    grid->addWidget(m_description, 3, 1);
    grid->addWidget(m_descriptionButton, 3, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    addSaveCancel(layout);
    resize(520, 260);

    // editingFinished comes both on Enter and when the focus leaves, even if nothing was typed.
    // The isModified test limits the work to text the user changed; setText resets that flag, so
    // values put in by code do not trigger a lookup.
    connect(m_aggregate, &QLineEdit::editingFinished, this, [this] {
        if (m_aggregate->isModified())
            aggregateAccepted();
    });
    connect(m_debit, &QLineEdit::editingFinished, this, [this] {
        if (m_debit->isModified())
            accountAccepted(m_debit);
    });
    connect(m_credit, &QLineEdit::editingFinished, this, [this] {
        if (m_credit->isModified())
            accountAccepted(m_credit);
    });
    // The picker button skips checkedAccount, as the account comes from the chart itself or is the
    // text that was already there. The editor is then updated at once, because setText does not
    // cause editingFinished.
    connect(m_debitButton, &QToolButton::clicked, this, [this] {
        m_debit->setText(PayrollLineEditor::pickAccount(m_debit->text()));
        takeValues();
    });
    connect(m_creditButton, &QToolButton::clicked, this, [this] {
        m_credit->setText(PayrollLineEditor::pickAccount(m_credit->text()));
        takeValues();
    });
    connect(m_descriptionButton, &QToolButton::clicked, this, [this] {
        // An empty result keeps the present description. A chosen one is cut to 50 characters, the
        // width of the column.
        const QString chosen = fanvor::OPISY_DOKUMENTOW(QStringLiteral("P"), QString());
        if (!chosen.isEmpty())
            m_description->setText(chosen.left(kDescriptionWidth));
        takeValues();
    });
    m_descriptionButton->installEventFilter(this);
    showValues();
}

void PayrollLineForm::showValues()
{
    const auto &values = m_editor.values();
    m_aggregate->setText(values.aggregate);
    m_debit->setText(values.debit);
    m_credit->setText(values.credit);
    m_description->setText(values.description);
    // The aggregate entry is left out on purpose: it stays enabled in a locked line, since
    // changing the aggregate is how the user unlocks the rest.
    for (QWidget *control : {static_cast<QWidget *>(m_debit), static_cast<QWidget *>(m_credit), static_cast<QWidget *>(m_description),
                             static_cast<QWidget *>(m_debitButton), static_cast<QWidget *>(m_creditButton),
                             static_cast<QWidget *>(m_descriptionButton)})
        control->setEnabled(!m_editor.locked());
}

void PayrollLineForm::takeValues()
{
    // The aggregate is not taken here because it must go through setAggregate, which looks for a
    // line to copy from.
    m_editor.setDebit(m_debit->text());
    m_editor.setCredit(m_credit->text());
    m_editor.setDescription(m_description->text());
}

void PayrollLineForm::aggregateAccepted()
{
    // Typed accounts and description go to the editor first. Otherwise showValues, called below,
    // would put back the older values when the new aggregate is not shared.
    takeValues();
    m_editor.setAggregate(m_aggregate->text());
    m_aggregate->setModified(false);
    showValues();
}

void PayrollLineForm::accountAccepted(QLineEdit *entry)
{
    entry->setText(PayrollLineEditor::checkedAccount(entry->text()));
    entry->setModified(false);
    takeValues();
}

ui::RecordForm::SaveResult PayrollLineForm::save()
{
    // An aggregate still marked as modified has not been looked up yet, so it is accepted now,
    // before writing; the values of a line sharing it then replace the ones just taken.
    takeValues();
    if (m_aggregate->isModified())
        aggregateAccepted();
    if (!m_editor.save())
        return SaveResult::refused(m_debit->isEnabled() ? m_debit : nullptr);
    return SaveResult::saved();
}

bool PayrollLineForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the description's button opens the dictionary only while there is no description.
    if (watched == m_descriptionButton && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt reports the main Enter key and the keypad's as different keys. Returning true
        // consumes the press before the button or the form sees it; a mouse click still opens the
        // dictionary.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_description->text().isEmpty())
            return true;
    }
    return ui::RecordForm::eventFilter(watched, event);
}

int UP_DEFINICJE(qint64 line, qint64 header)
{
    // Declared before the form so that it is destroyed after it, as the form refers to it until
    // its end.
    PayrollLineEditor editor(line, header);
    if (!editor.open())
        return 0;
    PayrollLineForm form(editor, windowServices());
    return form.run() == ui::Completed ? 1 : 0;
}

} // namespace lusor1
