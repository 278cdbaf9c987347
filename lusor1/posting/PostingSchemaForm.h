#pragma once

#include "ProcedureGeneration.h"

#include "platform/ui/RecordForm.h"

#include <QList>
#include <QString>
#include <QVariantList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace platform::ui {
class BrowseList;
}

namespace lusor1 {

// What the schema form does with one posting schema, without widgets.
class PostingSchemaEditor {
public:
    struct Category {
        QString name;
        QString tree;
    };
    // A WHERE text of the document-type list with the values of its "?".
    struct Filter {
        QString text;
        QVariantList values;
    };
    enum class Outcome { Saved, Refused, Failed };

    PostingSchemaEditor(int request, const PostingSchemaRecord &schema);

    int request() const { return m_request; }
    PostingSchemaRecord &schema() { return m_schema; }
    const QString &nameAtOpening() const { return m_nameAtOpening; }

    // The document categories of the schema (types whose tree code has 8 characters). Throws SqlError.
    QList<Category> categories() const;
    // The schema's types under the category, narrowed to those with or without definitions.
    Filter typeFilter(const QString &categoryTree, bool withDefinitions, bool withoutDefinitions) const;

    // "Kopiuj" and "Wklej" of a type's definitions; a new category forgets the copy.
    void copyType(qint64 schemaType) { m_copiedType = schemaType; }
    void forgetCopiedType() { m_copiedType = 0; }
    qint64 copiedType() const { return m_copiedType; }
    bool pasteType(qint64 schemaType);
    // "Powiel": the definition of the tab (0 postings, 1..3 parameters) copied within its type.
    bool duplicateDefinition(int tab, qint64 definition, qint64 schemaType);
    // The conditions of a definition as text ("" for none).
    QString conditionsText(int tab, qint64 definition);

    // "Zapisz i wygeneruj procedurę": refused with the name to fix, failed when
    // the generation did not succeed (the form stays open either way).
    Outcome save();
    // "Procedura dekretująca": the same steps with mode 1, then the editor on
    // the generated procedure; the form stays open.
    Outcome editProcedure();
    // "Anuluj" of a new schema: the row the browser made goes with everything under it.
    bool cancel();
    // The delete request: asks, then removes the schema with its procedure.
    bool remove();
    // The source's import views, made once when the form first opens for it.
    void prepareImportViews();

private:
    Outcome prepareAndGenerate(int mode);
    bool writeRow();

    int m_request;
    PostingSchemaRecord m_schema;
    QString m_nameAtOpening;
    qint64 m_copiedType = 0;
};

// "Lusor 2 - Schemat księgowania".
class PostingSchemaForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    PostingSchemaForm(PostingSchemaEditor &editor, Services services, QWidget *parent = nullptr);

    PostingSchemaEditor &editor() { return m_editor; }
    QLineEdit *nameEntry() const { return m_name; }
    QLineEdit *descriptionEntry() const { return m_description; }
    QComboBox *categoryList() const { return m_categories; }
    QCheckBox *withDefinitionsCheck() const { return m_withDefinitions; }
    QCheckBox *withoutDefinitionsCheck() const { return m_withoutDefinitions; }
    QCheckBox *showConditionsCheck() const { return m_showConditions; }
    QPlainTextEdit *conditionsBox() const { return m_conditions; }
    platform::ui::BrowseList *typeList() const { return m_types; }
    platform::ui::BrowseList *definitionList(int tab) const;
    QTabBar *tabs() const { return m_tabs; }
    QPushButton *button(const QString &text) const;

    void applyTypeFilter();
    void tabChanged(int tab);
    void definitionRequest(int request);
    void duplicateClicked();
    void mapClicked();
    void pasteClicked();
    void procedureClicked();
    void generatorClicked();
    void showConditions();

protected:
    SaveResult save() override;
    void reject() override;

private:
    void typeSelected();
    void updateButtons();
    void takeFields();
    qint64 selectedType() const;

    PostingSchemaEditor &m_editor;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QComboBox *m_categories = nullptr;
    QCheckBox *m_withDefinitions = nullptr;
    QCheckBox *m_withoutDefinitions = nullptr;
    QCheckBox *m_showConditions = nullptr;
    QPlainTextEdit *m_conditions = nullptr;
    platform::ui::BrowseList *m_types = nullptr;
    platform::ui::BrowseList *m_postings = nullptr;
    platform::ui::BrowseList *m_parameters = nullptr;
    QTabBar *m_tabs = nullptr;
    QList<QPushButton *> m_buttons;
    QList<PostingSchemaEditor::Category> m_categoryRows;
};

// The exported form: GLOBALREQUEST insert, change, delete or view on the
// schema in QJSSK; completed only after a successful save.
void UPD_SCHEMATKSIEGOWANIA();

} // namespace lusor1
