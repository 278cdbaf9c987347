#pragma once

#include "platform/ui/Window.h"

#include <QList>
#include <QString>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace platform::sql {
class Database;
}

namespace lusor1 {

class ImportProgress;

// A VAT group the user may give a combination.
struct DosVatGroup {
    int id = 0;
    QString type; // register type of the group: S, Z, D, N
    QString text; // as the list shows it
};

// A VAT combination of the firm met by the DOS import, with its group.
struct DosVatCombination {
    qint64 recordId = 0; // LUSORDOS_SCHEMAT_VAT.ID_REKORDU
    QString type;        // register letter, a blank when the document type had none
    QString features[4];
    int rateId = 0;
    int group = 0; // 0 = none yet
    QString key;
    bool marked = false;
};

// What the VAT schema window does, without widgets: the firm's combinations,
// their marks, giving marked ones a group, deleting them, and applying the
// groups to the VAT rows of one DOS batch.
class DosVatSchema {
public:
    DosVatSchema(platform::sql::Database &db, int firm);

    // The groups, then the combinations; false when a statement failed (shown).
    bool load();
    bool loadCombinations();
    const QList<DosVatGroup> &groups() const { return m_groups; }
    const QList<DosVatCombination> &combinations() const { return m_combinations; }
    // The list text of a group; empty for a group not in the list.
    QString groupText(int group) const;

    void toggle(int row);

    // Gives the group to the marked combinations in list order, unmarking
    // each. The first combination whose register or rate the group does not
    // fit stops it with a message: those before keep the group, it and those
    // after are left as they were. False when it stopped or a statement failed.
    bool assign(int group);
    // Deletes the marked combinations after the question; true when deleted.
    bool deleteMarked();
    // Gives the VAT rows of the batch the groups of their combinations and the
    // VAT period of their document (2nd day of the month of the issue date for
    // sales and deliveries, of the receipt date for purchases and
    // acquisitions), after the question, in one transaction. True when applied.
    bool apply(qint64 transaction, const QString &name, ImportProgress &progress);

    // The message when the group does not fit the register type and rate; empty when it fits.
    static QString assignmentFault(const QString &type, int rateId, int group);
    static QString registerName(const QString &type);
    static QString rateName(int rateId);

private:
    platform::sql::Database &m_db;
    int m_firm;
    QList<DosVatGroup> m_groups;
    QList<DosVatCombination> m_combinations;
};

// "Schemat VAT (Import dokumentów z ZQ-NOX dla DOS)".
class DosVatSchemaWindow : public platform::ui::Window {
    Q_OBJECT
public:
    // transaction 0 = none; only a batch of context 20 can take the schema.
    DosVatSchemaWindow(DosVatSchema &logic, qint64 transaction, int context, const QString &name, Services services,
                       QWidget *parent = nullptr);
    ~DosVatSchemaWindow() override;

    QTableWidget *combinationList() const { return m_list; }
    QListWidget *groupList() const { return m_groups; }
    QLabel *transactionText() const { return m_transactionText; }
    QPushButton *applyButton() const { return m_apply; }

    void toggleCurrent();
    void assignClicked();
    void deleteClicked();
    void applyClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCombinations();

    DosVatSchema &m_logic;
    qint64 m_transaction;
    QString m_name;
    QTableWidget *m_list = nullptr;
    QListWidget *m_groups = nullptr;
    QLabel *m_transactionText = nullptr;
    QPushButton *m_apply = nullptr;
    std::unique_ptr<ImportProgress> m_progress;
};

// The exported window procedure: the batch, its context and its name.
void SCHEMAT_VAT(qint64 transaction, int context, const QString &name);

} // namespace lusor1
