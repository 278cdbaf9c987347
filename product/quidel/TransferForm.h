#pragma once

#include "platform/sql/Database.h"
#include "platform/text/Decimal.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;

// The settlements library's tax payment transfer of a stored return, as the
// declarations register opens it: a new transfer to the firm's tax office, or
// the one the return already has.
namespace quidel {

struct Transfer {
    qint64 id = 0;
    qint64 declaration = 0;
    int office = 0;
    platform::text::Decimal amount;
    int day = 0;
    QString title;
};

class TransferForm : public QDialog {
    Q_OBJECT
public:
    // A new transfer (id 0) of the proposed amount, or the stored one of that id.
    TransferForm(platform::sql::Database &db, int firm, qint64 transferId, qint64 declarationId,
                 const platform::text::Decimal &proposed = {}, QWidget *parent = nullptr);
    // Checks and stores in one unit of work; false (told) when the transfer cannot be saved.
    bool save();
    const Transfer &transfer() const { return m_transfer; }
    QLineEdit *amountEntry() const { return m_amount; }
    QLineEdit *titleEntry() const { return m_title; }

    void accept() override;

private:
    platform::sql::Database &m_db;
    int m_firm;
    Transfer m_transfer;
    QLabel *m_office = nullptr;
    QLineEdit *m_amount = nullptr;
    QDateEdit *m_date = nullptr;
    QLineEdit *m_title = nullptr;
};

// mode 1; GLOBALREQUEST 1 adds a transfer (of the proposed amount), 2 changes
// transferId. 1 when saved, 2 otherwise.
int UP_PRZELEW(int mode, qint64 transferId, qint64 declarationId, const platform::text::Decimal &proposed = {});

} // namespace quidel
