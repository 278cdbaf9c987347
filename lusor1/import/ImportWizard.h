#pragma once

#include "PayrollReader.h"

#include "platform/ui/Window.h"

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace lusor1 {

struct WizardSource {
    qint64 id = 0; // 0: the blank entry
    QString text;  // "NAZWA OPIS"
    QString name;  // NAZWA
    bool posted = false;
    bool shared = false;
    QString kind;     // SKROT
    QString kindName; // NAZWA of the kind
};

struct WizardSchema {
    qint64 id = 0;
    QString name;
};

struct WizardDefinition {
    qint64 id = 0;
    QString name;
};

// What the window shows for a source: the default transaction name (after the
// source: "Import ze źródła „Plik wymiany”"; the kind's own name for a source
// without a name) and the groups and controls of its kind. known is false for
// a kind the wizard does not know (nothing changes then).
struct SourceLayout {
    bool known = false;
    QString transactionName;
    // The reader names the batch itself: the field shows that name and cannot be edited.
    bool readersName = false;
    // Why the date and time cannot be edited: the reader or a later step dates
    // the batch itself. Empty: the batch takes the fields' date and time.
    QString datedBy;
    bool schema = false;
    bool files = false;
    bool documents = false;
    QString fileLabel;
    QString secondLabel; // empty: hidden
    bool definitions = false;
    bool contracts = false;
};

// The file button's dialog of a kind; none for kinds without one.
struct WizardFileDialog {
    enum Kind { None, OpenFile, Folder };
    Kind kind = None;
    QString title;
    QString filter;
};

// What the user chose in the window besides the source.
struct WizardInput {
    QString file;          // the file or folder entry
    PayrollFiles payroll;  // set only by the payroll dialogs
    qint64 definition = 0; // bank-statement definition
    bool setPosted = false;
    bool skipPosted = false;
    int date = 0;
    int time = 0;
};

// The import wizard without its widgets: the lists, the layout per source
// kind, the checks of "Wykonaj" and the reader each kind starts.
class ImportWizard {
public:
    // Results of the wizard: nothing imported, an import ran, open the buffer
    // browser, open the quick posting; Refused: a check failed and the window stays.
    enum Result { Nothing = 0, Imported = 1, OpenBuffer = 2, OpenQuickPosting = 3, Refused = -1 };

    // The source list with its blank entry, the current source selected.
    void fillSources();
    void fillSchemas();
    void fillDefinitions();

    const QList<WizardSource> &sources() const { return m_sources; }
    int currentIndex() const { return m_current; }
    const WizardSource &current() const { return m_sources[m_current]; }
    // Picking an entry: the blank one keeps the current source.
    void pickSource(int index);

    const QList<WizardSchema> &schemas() const { return m_schemas; }
    int schemaIndex() const;
    void pickSchema(int index);
    const QList<WizardDefinition> &definitions() const { return m_definitions; }
    int definitionIndex() const { return m_definition; }
    void pickDefinition(int index) { m_definition = index; }
    qint64 chosenDefinition() const { return m_definitions.value(m_definition).id; }

    // Quick posting's source, schema and batch name, as the simplified mode
    // picks them: the current source when it is one of the mode's, else the
    // mode's default (or newest) source; the current schema when it is one of
    // that source's, else the first of its list; the source's batch name
    // when none is set. False when the mode has no source.
    bool settleQuickPosting();

    static SourceLayout layoutFor(const WizardSource &source);
    // Whether a transaction name is one an import proposed for some source
    // (a kind's name, or a buffer posting's source name), not one the user typed.
    static bool isProposedName(const QString &name);
    // The transaction name that posting a source's buffered documents proposes:
    // "Import ze źródła „Sprzedaż z pliku”".
    static QString bufferTransactionName(const QString &sourceName);
    static WizardFileDialog fileDialogFor(const QString &kind);
    // The name the current source's reader gives its batch when it names it
    // itself (the bank statement: after the file and the chosen definition).
    QString readersName(const QString &file) const;
    // "zadekretowane" and "baza wspólna" and their opposites; kind name " - " code.
    static QString kindText(const WizardSource &source);
    static QString postedText(const WizardSource &source);
    static QString sharedText(const WizardSource &source);

    // The checks of the picked source (checks 1 to 5): empty when it passes.
    QString sourceFault() const;
    // The input of a posted source on a separate database: empty when it is there.
    QString inputFault(const WizardInput &input) const;

    // "Wykonaj": the checks, then the kind's work. Told the wait state for the readers that show it.
    Result execute(const WizardInput &input, const std::function<void(bool)> &waiting = {});
    // The schema list must take the focus (check 5 failed).
    bool schemaWanted() const { return m_schemaWanted; }
    // The file entry must take the focus (a file missing from the folder).
    bool fileWanted() const { return m_fileWanted; }

private:
    bool ensureImportViews();
    Result copyOwnDocuments(const WizardInput &input);
    Result readSeparate(const WizardInput &input, const std::function<void(bool)> &waiting);

    QList<WizardSource> m_sources{WizardSource{}};
    int m_current = 0;
    QList<WizardSchema> m_schemas{WizardSchema{}};
    QList<WizardDefinition> m_definitions;
    int m_definition = 0;
    bool m_schemaWanted = false;
    bool m_fileWanted = false;
};

// The window "Import transakcji".
class ImportWizardWindow : public platform::ui::Window {
    Q_OBJECT
public:
    explicit ImportWizardWindow(Services services, QWidget *parent = nullptr);

    ImportWizard &wizard() { return m_wizard; }
    int result() const { return m_result; }

    QComboBox *sourceList() const { return m_sourceList; }
    QComboBox *schemaList() const { return m_schemaList; }
    QComboBox *definitionList() const { return m_definitionList; }
    QLineEdit *nameEntry() const { return m_name; }
    QDateEdit *dateEntry() const { return m_date; }
    QTimeEdit *timeEntry() const { return m_time; }
    QLineEdit *fileEntry() const { return m_file; }
    QGroupBox *fileGroup() const { return m_fileGroup; }
    QGroupBox *documentsGroup() const { return m_documentsGroup; }
    QLabel *fileLabel() const { return m_fileLabel; }
    QLabel *secondLabel() const { return m_secondLabel; }
    QLabel *contractsFile() const { return m_contracts; }
    QLabel *documentsInfo(int row) const { return m_info.value(row); }
    QLabel *kindDisplay() const { return m_kind; }
    QCheckBox *setPostedBox() const { return m_setPosted; }
    QCheckBox *skipPostedBox() const { return m_skipPosted; }
    // What the payroll dialogs chose.
    PayrollFiles &payrollFiles() { return m_payroll; }

    void sourcePicked(int index);
    void sourceButtonClicked();
    void fileButtonClicked();
    void contractsButtonClicked();
    // Rows: 0 trade, 1 financial, 2 cash reports.
    void pickDocuments(int row);
    void clearDocuments(int row);
    void executeClicked();
    void cancelClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyLayout();
    void showReadersName();
    void fillSchemaList();
    void showCount(int row, bool chosen);
    // Where a file dialog of the current source starts: the entry's file or
    // folder, else the folder last chosen for the source, else the folder of
    // the demonstration exchange file.
    QString dialogStart(const QString &entry) const;
    void rememberFolder(const QString &chosen, bool isFolder);
    QString folderKey() const;

    ImportWizard m_wizard;
    int m_result = 0;
    PayrollFiles m_payroll;
    QComboBox *m_sourceList = nullptr;
    QComboBox *m_schemaList = nullptr;
    QLabel *m_schemaLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QDateEdit *m_date = nullptr;
    QTimeEdit *m_time = nullptr;
    QLabel *m_kind = nullptr;
    QLabel *m_posted = nullptr;
    QLabel *m_shared = nullptr;
    QGroupBox *m_fileGroup = nullptr;
    QLabel *m_fileLabel = nullptr;
    QLineEdit *m_file = nullptr;
    QPushButton *m_fileButton = nullptr;
    QLabel *m_secondLabel = nullptr;
    QComboBox *m_definitionList = nullptr;
    QLabel *m_contracts = nullptr;
    QPushButton *m_contractsButton = nullptr;
    QGroupBox *m_documentsGroup = nullptr;
    QList<QLabel *> m_info;
    QCheckBox *m_setPosted = nullptr;
    QCheckBox *m_skipPosted = nullptr;
    QLabel *m_wait = nullptr;
};

// The exported wizard; its result as above (0 to 3).
int LADUJ_PLIK_TXT();

} // namespace lusor1
