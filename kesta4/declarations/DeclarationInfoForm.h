#pragma once

#include "platform/sql/Database.h"
#include "platform/ui/RecordForm.h"

#include <QString>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kesta4::declarations {

// Whether the declaration was sent and when, its description, its lock.
struct DeclarationStatus {
    bool sent = false;
    int sentDate = 0; // day number, 0 when not sent
    QString description;
    bool locked = false;
    bool operator==(const DeclarationStatus &other) const = default;
};

// What the window "Informacje" reads and writes, without widgets.
class DeclarationInfo {
public:
    DeclarationInfo(platform::sql::Database &db, qint64 id) : m_db(db), m_id(id) {}

    // Reads the declaration; false (the warning shown) when the read failed.
    // A declaration that is not there reads as an empty one.
    bool read();
    qint64 id() const { return m_id; }
    const QString &templateType() const { return m_templateType; }
    const DeclarationStatus &original() const { return m_original; }

    // Locking and unlocking need the right of the family; false (told) without it.
    bool mayChangeLock() const;
    // One update, and the unlock in the log, in one unit of work; false
    // (the warning shown) when the database refused.
    bool save(DeclarationStatus status);

private:
    platform::sql::Database &m_db;
    qint64 m_id;
    QString m_templateType;
    DeclarationStatus m_original;
};

class DeclarationInfoForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    DeclarationInfoForm(DeclarationInfo &logic, Services services, QWidget *parent = nullptr);

    QCheckBox *sentBox() const { return m_sent; }
    QDateEdit *dateEntry() const { return m_date; }
    QPushButton *calendarButton() const { return m_calendar; }
    QLineEdit *descriptionEntry() const { return m_description; }
    QCheckBox *lockBox() const { return m_lock; }
    bool saved() const { return m_saved; }

protected:
    SaveResult save() override;

private:
    void sentToggled();
    void lockToggled(bool checked);
    void calendarClicked();

    DeclarationInfo &m_logic;
    QCheckBox *m_sent = nullptr;
    QDateEdit *m_date = nullptr;
    QPushButton *m_calendar = nullptr;
    QLineEdit *m_description = nullptr;
    QCheckBox *m_lock = nullptr;
    bool m_saved = false;
};

// The window for one declaration: 1 after "Zapisz", 0 when cancelled or not opened.
int UP_DEKLARACJA_INFO(qint64 id);

} // namespace kesta4::declarations
