#pragma once

#include "platform/ui/BrowseWindow.h"
#include "platform/ui/RecordForm.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// A journal or a document type offered by the configuration.
struct PayrollChoice {
    qint64 id = 0;
    QString code;
    QString name;
};

// The configuration of one payroll document kind for the current firm and
// fiscal year, without widgets.
class PayrollConfiguration {
public:
    explicit PayrollConfiguration(int kind) : m_kind(kind) {}

    // Reads the kind's header of the firm's year, creating it with the
    // template's lines on first use. False when the window must close (its
    // messages were shown; no firm or year closes it silently).
    bool open();
    // The journals of the firm's year and the firm's document types, active
    // only; the stored choice first, then the default option, then the first.
    bool loadJournals();
    bool loadTypes();

    int kind() const { return m_kind; }
    qint64 header() const { return m_header; }
    // Only contracts have lines the user may change.
    bool linesEditable() const { return m_kind != 1; }

    const QList<PayrollChoice> &journals() const { return m_journals; }
    const QList<PayrollChoice> &types() const { return m_types; }
    int journalIndex() const { return m_journalIndex; }
    int typeIndex() const { return m_typeIndex; }
    void setJournalIndex(int index) { m_journalIndex = index; }
    void setTypeIndex(int index) { m_typeIndex = index; }

    // "Zapisz": the journal and type in hand (0 for an empty list). False when
    // the update failed (its text was shown).
    bool save();

private:
    bool createFromTemplate();
    bool load(QList<PayrollChoice> &list, int &index, const QString &sql, const QVariantList &values, int codeWidth,
              int nameWidth, qint64 stored, int option, const QString &lookupSql, const QVariantList &lookupValues);

    int m_kind;
    qint64 m_header = 0;
    qint64 m_storedJournal = 0;
    qint64 m_storedType = 0;
    QList<PayrollChoice> m_journals;
    QList<PayrollChoice> m_types;
    int m_journalIndex = -1;
    int m_typeIndex = -1;
};

// The window "Definicja schematów księgowania dokumentów z programu ZQ-PELT".
class PayrollConfigurationWindow : public platform::ui::RecordForm {
    Q_OBJECT
public:
    PayrollConfigurationWindow(PayrollConfiguration &logic, const QString &headerText, Services services,
                               QWidget *parent = nullptr);

    QComboBox *journalList() const { return m_journal; }
    QComboBox *typeList() const { return m_type; }
    QPushButton *changeButton() const { return m_change; }
    platform::ui::BrowseList *lines() const { return m_lines; }
    QLineEdit *descriptionEntry() const { return m_description; }
    // "Popraw" on the selected line.
    void changeLine();
    void journalDictionary();
    void typeDictionary();

protected:
    SaveResult save() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets(const QString &headerText);
    static void fill(QComboBox *list, const QList<PayrollChoice> &choices, int index);

    PayrollConfiguration &m_logic;
    QComboBox *m_journal = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_description = nullptr;
    QToolButton *m_descriptionButton = nullptr;
    platform::ui::BrowseList *m_lines = nullptr;
    QPushButton *m_change = nullptr;
};

// The window "Konfiguracja importu z programu ZQ-PELT": the payroll kinds.
class PayrollKindsWindow : public platform::ui::BrowseWindow {
    Q_OBJECT
public:
    explicit PayrollKindsWindow(Services services, QWidget *parent = nullptr);

    platform::ui::BrowseList *list() const { return m_list; }
    QComboBox *orderList() const { return m_order; }
    QToolButton *directionButton() const { return m_direction; }
    void request(int request) override;
    // The order of the list's key: symbol or name, ascending or descending.
    static QString orderOf(int column, bool descending);

private:
    void reorder();

    platform::ui::BrowseList *m_list = nullptr;
    QComboBox *m_order = nullptr;
    QToolButton *m_direction = nullptr;
    bool m_descending = false;
};

void DEFINICJE_KSIEG_PELT();
// kind: the id of G_TYPY_DOK as text; header: the text shown at the top.
void KONFIGURACJA_PELT(const QString &kind, const QString &header);

} // namespace lusor1
