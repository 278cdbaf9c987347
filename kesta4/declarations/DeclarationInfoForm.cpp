/*
 * Shows and changes the sent mark, sending date, description and lock of one declaration.
 * UP_DEKLARACJA_INFO reads the row into a DeclarationInfo and runs a form over it. The form fills
 * its widgets from the status read, and on saving gathers them into a new DeclarationStatus for
 * the logic to write. The logic compares that with the status it read, so read() has to succeed
 * before the form is built.
 */
#include "DeclarationInfoForm.h"

#include "DeclarationRegister.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/common/QueryService.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta4::declarations {

namespace ui = platform::ui;
using platform::sql::SqlError;
using platform::text::Date;

bool DeclarationInfo::read()
{
    const QueryAnswer a = query(m_db,
                                QStringLiteral("SELECT A.STATUS_1, A.STATUS_1_DATA, A.INFO_1, A.BLOKADA, B.TYP FROM DEKLARACJE_NAG A "
                                               "JOIN DEKLARACJE_WZORZEC B ON A.ID_DEKLARACJE_WZORZEC = B.ID_DEKLARACJE_WZORZEC "
                                               "WHERE A.ID_DEKLARACJE_NAG = ?"),
                                {m_id});
    if (a.failed()) {
        ui::warning(a.error());
        return false;
    }
    m_original.sent = a.integer(0) == 1;
    m_original.sentDate = int(a.integer(1));
    m_original.description = a.text(2);
    // BLOKADA holds text, not a flag: save() writes the user's id there, and anything but blanks
    // counts as locked.
    m_original.locked = !a.text(3).trimmed().isEmpty();
    m_templateType = a.text(4).trimmed().left(19);
    return true;
}

bool DeclarationInfo::mayChangeLock() const { return holdsLockRight(m_templateType); }

bool DeclarationInfo::save(DeclarationStatus status)
{
    // The status is a copy, so clearing the date here keeps the stored pair consistent (not sent
    // means day 0) without touching the caller's.
    if (!status.sent)
        status.sentDate = 0;
    return ui::sqlGuard(
        [&] {
            platform::sql::Transaction transaction(m_db);
            m_db.exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET STATUS_1 = ?, STATUS_1_DATA = ?, INFO_1 = ?, BLOKADA = ? "
                                     "WHERE ID_DEKLARACJE_NAG = ?"),
                      {status.sent ? 1 : 0, status.sentDate, status.description.left(100),
                       status.locked ? vessa::DANE_ID_UZYT.left(8) : QString(), m_id});
            // Unlocking alone is logged; setting a lock or editing the other fields is not. The
            // comparison is with the state found by read(), not with the row as it is now.
            if (m_original.locked && !status.locked) {
                // The log call reports failure through the runtime's error code, so an older error
                // is cleared first. Throwing leaves before the commit, so an unlock that could not
                // be logged is not kept.
                platform::runtime::clearError();
                ormit::LOG_ADD(m_id, QStringLiteral("X"), QStringLiteral("X"),
                               QStringLiteral("Odblokowanie deklaracji %1, id:%2").arg(m_templateType).arg(m_id));
                if (platform::runtime::errorCode() != platform::runtime::NoError)
                    throw SqlError(platform::runtime::fileErrorMessage());
            }
            transaction.commit();
        },
        ui::warning);
}

DeclarationInfoForm::DeclarationInfoForm(DeclarationInfo &logic, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("Up_Deklaracja_Info"), std::move(services), parent), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Informacje"));
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_sent = new QCheckBox(QStringLiteral("Deklaracje wysłano do US"), this);
    m_sent->setObjectName(QStringLiteral("WYSLANO_DO_US"));
    form->addRow(m_sent);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("DATA_WYSLANIA"));
    m_date->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    m_calendar = new QPushButton(QStringLiteral("..."), this);
    m_calendar->setObjectName(QStringLiteral("B_DATA_WYSLANIA"));
    m_calendar->setAutoDefault(false);
    m_calendar->setFixedWidth(32);
    m_calendar->setToolTip(QStringLiteral("Kalendarz"));
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_date);
    dateRow->addWidget(m_calendar);
    dateRow->addStretch();
    form->addRow(QStringLiteral("Data wysłania"), dateRow);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("OPIS"));
    // Matches the 100 characters save() keeps of the description, so what the user typed is not
    // cut there.
    m_description->setMaxLength(100);
    form->addRow(QStringLiteral("Opis"), m_description);
    m_lock = new QCheckBox(QStringLiteral("Zablokowanie deklaracji"), this);
    m_lock->setObjectName(QStringLiteral("BLOKADA"));
    m_lock->setToolTip(QStringLiteral("Ustawienie możliwości lub braku możliwości modyfikacji i usuwania deklaracji"));
    form->addRow(m_lock);
    layout->addLayout(form);
    addSaveCancel(layout);

    const DeclarationStatus &s = m_logic.original();
    m_sent->setChecked(s.sent);
    // An unsent declaration has day 0, which is no date to show; today is offered instead and is
    // stored only if the sent box gets ticked.
    m_date->setDate(Date::toQDate(s.sentDate != 0 ? s.sentDate : Date::today()));
    m_description->setText(s.description);
    m_lock->setChecked(s.locked);
    // Called once by hand because the signal is not connected yet, so the setChecked above could
    // not set the enabled state of the date and its button.
    sentToggled();
    connect(m_sent, &QCheckBox::toggled, this, [this] { sentToggled(); });
    // clicked, unlike toggled, comes from the user's action and not from setChecked, so the right
    // is not asked for when code sets the box.
    connect(m_lock, &QCheckBox::clicked, this, [this](bool checked) { lockToggled(checked); });
    connect(m_calendar, &QPushButton::clicked, this, [this] { calendarClicked(); });
}

void DeclarationInfoForm::sentToggled()
{
    m_date->setEnabled(m_sent->isChecked());
    m_calendar->setEnabled(m_sent->isChecked());
}

void DeclarationInfoForm::lockToggled(bool checked)
{
    if (!m_logic.mayChangeLock()) {
        // Puts the box back to its state before the click; the blocker keeps that correction from
        // being signalled as another change.
        const QSignalBlocker blocker(m_lock);
        m_lock->setChecked(!checked);
    }
}

void DeclarationInfoForm::calendarClicked()
{
    const QPoint below = m_calendar->mapToGlobal(QPoint(0, m_calendar->height()));
    // The calendar opens under the button with the current day number. An answer that is empty or
    // no number becomes 0, and the date stays as it was.
    const int day = ormit::KALENDARZ(below.x(), below.y(), QString::number(Date::fromQDate(m_date->date()))).toInt();
    if (day > 0)
        m_date->setDate(Date::toQDate(day));
}

DeclarationInfoForm::SaveResult DeclarationInfoForm::save()
{
    DeclarationStatus status;
    status.sent = m_sent->isChecked();
    status.sentDate = status.sent ? Date::fromQDate(m_date->date()) : 0;
    status.description = m_description->text();
    status.locked = m_lock->isChecked();
    // The caller re-reads its list even when the database refused the change.
    m_logic.save(status);
    m_saved = true;
    return SaveResult::saved();
}

int UP_DEKLARACJA_INFO(qint64 id)
{
    vessa::GLOBALREQUEST = 0;
    // Set before the early returns, so that a caller finds a cancelled response when no window was
    // opened.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    platform::sql::Database *db = platform::sql::Database::current();
    if (id == 0 || !db)
        return 0;
    // Declared before the form, which keeps a reference to it, and so destroyed after it.
    DeclarationInfo logic(*db, id);
    if (!logic.read())
        return 0;
    DeclarationInfoForm form(logic, windowServices());
    form.run();
    return form.saved() ? 1 : 0;
}

namespace {
const ExportRegistrar infoExport(QStringLiteral("UP_DEKLARACJA_INFO"), {QStringLiteral("Numer deklaracji")},
                                 [](const QStringList &arguments) {
                                     // A missing or non-numeric argument converts to 0, for which
                                     // no window opens. The result is dropped: callers by name get
                                     // an empty text.
                                     UP_DEKLARACJA_INFO(arguments.value(0).trimmed().toLongLong());
                                     return QString();
                                 });
} // namespace

} // namespace kesta4::declarations
