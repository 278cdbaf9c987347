#pragma once

#include "platform/ui/Window.h"

#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace lusor1 {

// One staged contractor of a transaction with its proposed ledger contractor.
struct ReconciliationRow {
    qint64 uzg = 0;
    qint64 imported = 0;
    qint64 ledger = 0;
    QString importedName;
    QString importedNip;
    QString ledgerName;
    QString ledgerNip;
    QString nipl; // the imported contractor's NIP as the matching key
    qint64 code = 0;
    int statusAsRead = 0;
    int status = 0; // in the window: undecided 3, 4, 5 shown rejected as 7, 9, 11
    bool highlighted() const { return statusAsRead == 5 || statusAsRead == 10 || statusAsRead == 11; }
    bool tickable() const { return status >= 6; }
    bool ticked() const { return status == 6 || status == 8 || status == 10; }
    // "Popraw": another ledger contractor with the same NIP.
    bool swappable() const { return status == 5 || status == 10 || status == 11; }
};

// What the reconciliation window does, without widgets.
class ContractorReconciliation {
public:
    enum Mode { Unmatched = 1, Matched = 2, New = 3 };
    struct Counts {
        int all = 0;
        int fresh = 0;
        int consistent = 0;
        int inconsistent = 0;
    };
    struct Candidate {
        qint64 id = 0;
        QString text; // "name; locality; street"
        QString name;
    };
    struct Detail {
        QString label;
        QString imported;
        QString ledger;
    };

    ContractorReconciliation(qint64 transaction, qint64 source, qint64 firm);

    qint64 transaction() const { return m_transaction; }
    // The counts of the transaction's rows. Throws SqlError.
    static Counts counts(qint64 transaction);

    // Reads the rows of the mode; false when a statement failed (shown).
    bool load(Mode mode);
    Mode mode() const { return m_mode; }
    QList<ReconciliationRow> &rows() { return m_rows; }
    // Something changed since the last load or save.
    bool changed() const { return m_changed; }

    void toggle(int row);
    void markAll();
    void unmarkAll();
    void invert();

    // The firm's ledger contractors with the row's NIP. Throws SqlError.
    QList<Candidate> candidates(int row) const;
    // The row takes that ledger contractor; refused with a message when it is
    // not one of the firm's with the row's NIP.
    bool choose(int row, qint64 ledger);
    // Locality, postcode, street, REGON and country code of both sides.
    QList<Detail> details(int row) const;

    // The statuses and matches of every row, with the source's remembered
    // matches, in one transaction; false (nothing saved) when a statement failed.
    bool save();

private:
    qint64 m_transaction;
    qint64 m_source;
    qint64 m_firm;
    Mode m_mode = Unmatched;
    QList<ReconciliationRow> m_rows;
    bool m_changed = false;
};

// "Uzgodnienie kontrahentów".
class ContractorReconciliationWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ContractorReconciliationWindow(ContractorReconciliation &logic, Services services, QWidget *parent = nullptr);

    ContractorReconciliation &logic() { return m_logic; }
    QComboBox *modeList() const { return m_mode; }
    QTableWidget *list() const { return m_list; }
    QTableWidget *detailGrid() const { return m_details; }
    QComboBox *candidateList() const { return m_candidates; }
    QPushButton *swapButton() const { return m_swap; }
    QPushButton *saveButton() const { return m_save; }

    void reload();
    void toggleCurrent();
    void swapClicked();
    void candidateChosen(int index);
    void saveClicked();
    // "Zamknij": asks "Czy zapisać zmiany ?" after a change; false when the window stays.
    bool closeClicked();

protected:
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRows();
    void showDetails();
    void updateButtons();

    ContractorReconciliation &m_logic;
    QComboBox *m_mode = nullptr;
    QTableWidget *m_list = nullptr;
    QTableWidget *m_details = nullptr;
    QComboBox *m_candidates = nullptr;
    QPushButton *m_swap = nullptr;
    QPushButton *m_save = nullptr;
    bool m_closing = false;
};

// "Raport": the counts of a reconciliation, closed by "Dalej" or a click.
class ReconciliationCountsWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ReconciliationCountsWindow(const ContractorReconciliation::Counts &counts, Services services, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// Reconciles the transaction's contractors on the server, then shows the counts and the window.
void startContractorReconciliation(qint64 transaction);

void IMPORT_KONTRAHENTA(qint64 transaction);
void POKAZ_ILOSC(qint64 transaction);
// The firm's ledger contractors of the NIP; the chosen one's id, or the given id when none was chosen.
QString POKAZ_NIP(const QString &nipl, const QString &id);

// Tests see the reconciliation's windows opened instead of running them; an empty handler restores the windows.
using ReconciliationWindowHandler = std::function<void(const QString &procedure, qint64 transaction)>;
void setReconciliationWindowHandler(ReconciliationWindowHandler handler);

} // namespace lusor1
