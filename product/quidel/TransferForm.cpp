/*
 * Edits one tax transfer in a modal dialog and stores it in PRZELEW. The entry function turns the
 * global request into either a new transfer or a stored one, and the constructor fills m_transfer
 * from the matching source before building the widgets from it. Saving goes the other way: the
 * entries are checked, copied back into m_transfer and written in a transaction. The dialog closes
 * as accepted once that write has succeeded.
 */
#include "TransferForm.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quidel {

using platform::text::Date;
using platform::text::Decimal;

TransferForm::TransferForm(platform::sql::Database &db, int firm, qint64 transferId, qint64 declarationId, const Decimal &proposed,
                           QWidget *parent)
    : QDialog(parent), m_db(db), m_firm(firm)
{
    setObjectName(QStringLiteral("UP_PRZELEW"));
    setWindowTitle(QStringLiteral("Przelew podatku"));
    m_transfer.id = transferId;
    m_transfer.declaration = declarationId;
    m_transfer.day = Date::today();
    // A stored transfer takes its values from its own row, so the proposed amount is ignored. If
    // no row has that id, office stays 0 and save() refuses it.
    if (transferId != 0) {
        const auto row = db.select(QStringLiteral("SELECT ID_URZEDU, KWOTA, DATA, TYTUL FROM PRZELEW WHERE ID_PRZELEWU = ?"), {transferId});
        if (!row.rows.isEmpty()) {
            m_transfer.office = row.rows[0][0].toInt();
            m_transfer.amount = Decimal::fromVariant(row.rows[0][1]).rounded(2);
            m_transfer.day = row.rows[0][2].toInt();
            m_transfer.title = row.rows[0][3].toString();
        }
    } else {
        m_transfer.amount = proposed.rounded(2);
        // Picks the tax office whose start date is the latest one not after today; on equal dates
        // the higher id wins. An office of 0 is tolerated here and refused in save().
        m_transfer.office = db.scalar(QStringLiteral("SELECT ID_URZEDU FROM URZEDY_FIRMY WHERE ID_FIRMY = ? AND TYP_URZEDU = 'US' AND DATA_OD <= ? "
                                                     "ORDER BY DATA_OD DESC, ID_URZEDY_FIRMY DESC LIMIT 1"),
                                      {firm, Date::today()})
                                .toInt();
        const auto head = db.select(QStringLiteral("SELECT INFO_2, DATA_OKRESU FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?"), {declarationId});
        if (!head.rows.isEmpty()) {
            int y = 0, m = 0, d = 0;
            Date::split(head.rows[0][1].toInt(), &y, &m, &d);
            // The month is padded to two digits: INFO_2 "ABC" with a period date in March 2024
            // gives "ABC 03/2024".
            m_transfer.title = QStringLiteral("%1 %2/%3").arg(head.rows[0][0].toString().trimmed()).arg(m, 2, 10, QLatin1Char('0')).arg(y);
        }
    }
    auto *layout = new QFormLayout(this);
    // The office is a plain label, so the user can see it but not change it here.
    m_office = new QLabel(db.scalar(QStringLiteral("SELECT NAZWA FROM URZEDY WHERE ID_URZEDU = ?"), {m_transfer.office}).toString(), this);
    m_amount = new QLineEdit(m_transfer.amount.format(2), this);
    m_date = new QDateEdit(Date::toQDate(m_transfer.day), this);
    m_date->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    m_date->setCalendarPopup(true);
    m_title = new QLineEdit(m_transfer.title, this);
    m_title->setMaxLength(140);
    layout->addRow(QStringLiteral("Urząd skarbowy"), m_office);
    layout->addRow(QStringLiteral("Kwota"), m_amount);
    layout->addRow(QStringLiteral("Data"), m_date);
    layout->addRow(QStringLiteral("Tytuł"), m_title);
    auto *save = new QPushButton(QStringLiteral("Zapisz (F10)"), this);
    save->setShortcut(QKeySequence(Qt::Key_F10));
    auto *cancel = new QPushButton(QStringLiteral("Anuluj (Esc)"), this);
    layout->addRow(save, cancel);
    // Goes to the overridden accept(), so the button cannot close the dialog without saving first.
    connect(save, &QPushButton::clicked, this, &TransferForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TransferForm::save()
{
    // Accepts the amount as people type it: "1 234,50" becomes "1234.50" before parsing.
    const QString typed = m_amount->text().remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<Decimal> amount = Decimal::parse(typed);
    if (!amount || amount->sign() <= 0) {
        platform::ui::information(QStringLiteral("Proszę podać kwotę przelewu większą od zera."));
        m_amount->setFocus();
        return false;
    }
    // The office cannot be entered in this dialog, so the message sends the user to the firm's
    // settings instead of to a field.
    if (m_transfer.office == 0) {
        platform::ui::information(QStringLiteral("Proszę określić domyślny urząd skarbowy dla firmy."));
        return false;
    }
    m_transfer.amount = amount->rounded(2);
    m_transfer.day = Date::fromQDate(m_date->date());
    m_transfer.title = m_title->text().trimmed();
    try {
        platform::sql::Transaction work(m_db);
        // Id 0 means not stored yet. The returned id is kept in m_transfer, so a second save() on
        // the same form updates that row instead of adding another. The update leaves firm,
        // declaration and office as they were stored.
        if (m_transfer.id == 0)
            m_transfer.id = m_db.insertReturningId(
                QStringLiteral("INSERT INTO PRZELEW (ID_FIRMY, ID_DEKLARACJE_NAG, ID_URZEDU, KWOTA, DATA, TYTUL) VALUES (?, ?, ?, ?, ?, ?) "
                               "RETURNING ID_PRZELEWU"),
                {m_firm, m_transfer.declaration, m_transfer.office, m_transfer.amount.toString(), m_transfer.day, m_transfer.title});
        else
            m_db.exec(QStringLiteral("UPDATE PRZELEW SET KWOTA = ?, DATA = ?, TYTUL = ? WHERE ID_PRZELEWU = ?"),
                      {m_transfer.amount.toString(), m_transfer.day, m_transfer.title, m_transfer.id});
        work.commit();
    } catch (const platform::sql::SqlError &error) {
        platform::ui::warning(error.text());
        return false;
    }
    return true;
}

// A refused or failed save leaves the dialog open with the user's entries, ready to be corrected.
void TransferForm::accept()
{
    if (save())
        QDialog::accept();
}

int UP_PRZELEW(int mode, qint64 transferId, qint64 declarationId, const Decimal &proposed)
{
    platform::sql::Database *db = platform::sql::Database::current();
    // The request is read and then cleared before the checks, so an early return does not leave it
    // behind for the next call on this thread.
    const bool change = vessa::GLOBALREQUEST == 2;
    vessa::GLOBALREQUEST = 0;
    if (mode != 1 || !db || declarationId == 0 || (change && transferId == 0))
        return 2;
    // Without request 2 the given transfer id is dropped: request 1 with id 7 still opens a new
    // transfer.
    TransferForm form(*db, vessa::DANE_ID_FIRMY, change ? transferId : 0, declarationId, proposed);
    return form.exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace quidel
