#pragma once

#include "PostingRun.h"

#include "platform/ui/RecordForm.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace lusor1 {

// The window "Dekretacja dokumentów" before a posting run: the number of
// documents, the transaction's name, date and time and the posting schema of
// the current source and year; confirming creates the transaction, or only
// describes it where the run makes it.
class PostingSchemaChoice : public platform::ui::RecordForm {
    Q_OBJECT
public:
    enum class Confirming { Creates, Describes };
    PostingSchemaChoice(int count, Services services, QWidget *parent = nullptr, Confirming confirming = Confirming::Creates);

    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *schemaList() const { return m_schemas; }
    QDateEdit *dateEdit() const { return m_date; }
    QTimeEdit *timeEdit() const { return m_time; }
    // Fills the list again and shows the schema (after the schema browser chose one).
    void showSchema(int schema);
    void pickFromBrowser();

    // After a confirmed choice.
    int schema() const { return m_chosenSchema; }
    int transaction() const { return m_transaction; }
    const NewTransaction &described() const { return m_described; }

protected:
    SaveResult save() override;

private:
    void fillSchemas();

    QLineEdit *m_name = nullptr;
    QComboBox *m_schemas = nullptr;
    QDateEdit *m_date = nullptr;
    QTimeEdit *m_time = nullptr;
    Confirming m_confirming;
    int m_chosenSchema = 0;
    int m_transaction = 0;
    NewTransaction m_described;
    int m_defaultSchema = 0; // the source's DOMYSLNY schema
};

// Shows the count, lets the user choose; 1 with schema and transaction
// filled, 0 (and nothing made) when cancelled.
int ImportDokumentow_Pre(int count, int *schema, int *transaction);
// The same before a posting run that makes the transaction itself: 1 with the
// schema and the transaction described.
int choosePostingSchema(int count, int *schema, NewTransaction *transaction);

// The window "Zakres dat" of the import buffer: the issue-date condition of
// the confirmed range; "Zamknij" answers "" and sets both dates to 0.
QString FILTROKRESOW_IMP(int *start, int *end);

} // namespace lusor1
