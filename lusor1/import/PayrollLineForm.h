#pragma once

#include "platform/ui/RecordForm.h"

#include <QString>

class QLineEdit;
class QToolButton;

namespace lusor1 {

// The values of one posting line of a payroll configuration.
struct PayrollLineValues {
    QString aggregate;
    QString debit;
    QString credit;
    QString description;
};

// One G_POZ_DOK line being changed, without widgets. Lines of a header that
// share a non-empty aggregate share their accounts and description.
class PayrollLineEditor {
public:
    PayrollLineEditor(qint64 line, qint64 header) : m_line(line), m_header(header) {}

    // Reads the line and whether another line shares its aggregate (nothing is copied then).
    bool open();
    const PayrollLineValues &values() const { return m_values; }
    // The accounts and the description follow another line's.
    bool locked() const { return m_locked; }

    // The aggregate as typed: when another line carries it, that line's
    // accounts and description are copied and locked; else they are unlocked
    // and kept.
    void setAggregate(const QString &aggregate);
    void setDebit(const QString &account) { m_values.debit = account; }
    void setCredit(const QString &account) { m_values.credit = account; }
    void setDescription(const QString &description) { m_values.description = description; }

    // An account as typed: kept when the chart accepts it (or it is empty),
    // else the chart-of-accounts picker opens at it and its choice replaces it.
    static QString checkedAccount(const QString &typed);
    // The picker opened at the text; the text itself when nothing was chosen.
    static QString pickAccount(const QString &at);

    // "Zapisz": at least one account; then the line alone is written. False
    // when the form stays open (its message was shown).
    bool save();

private:
    qint64 m_line;
    qint64 m_header;
    PayrollLineValues m_values;
    bool m_locked = false;
};

// The form "Pozycje definicji/ Popraw".
class PayrollLineForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    PayrollLineForm(PayrollLineEditor &editor, Services services, QWidget *parent = nullptr);

    QLineEdit *aggregateEntry() const { return m_aggregate; }
    QLineEdit *debitEntry() const { return m_debit; }
    QLineEdit *creditEntry() const { return m_credit; }
    QLineEdit *descriptionEntry() const { return m_description; }
    // What accepting an entry does.
    void aggregateAccepted();
    void accountAccepted(QLineEdit *entry);

protected:
    SaveResult save() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showValues();
    void takeValues();

    PayrollLineEditor &m_editor;
    QLineEdit *m_aggregate = nullptr;
    QLineEdit *m_debit = nullptr;
    QLineEdit *m_credit = nullptr;
    QLineEdit *m_description = nullptr;
    QToolButton *m_debitButton = nullptr;
    QToolButton *m_creditButton = nullptr;
    QToolButton *m_descriptionButton = nullptr;
};

// Changes one posting line of the header; 1 when the line was saved.
int UP_DEFINICJE(qint64 line, qint64 header);

} // namespace lusor1
