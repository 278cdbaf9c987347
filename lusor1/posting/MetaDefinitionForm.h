#pragma once

#include "platform/ui/RecordForm.h"

#include <QString>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lusor1 {

// The fields of a meta definition as the form edits them.
struct MetaDefinitionFields {
    QString name;         // NAZWA
    QString description;  // OPIS
    int forLines = 1;     // RODZ_DLA_POZYCJI
    int forHeaders = 1;   // RODZ_DLA_NAGLOWKA
    int actionKind = 0;   // 0 set a variable (TYP_FZD "Z"), 1 call a procedure ("F")
    int declareVariable = 0;
    QString fzdText;      // FUNKCJA_ZD or NAZWA_ZMIENNEJ_O
    int retrieval = 0;    // index of the data-retrieval kind
    QString sql;          // SQL
    QString fpdFunction;  // FUNKCJA_PD
};

// What the meta-definition form does, without widgets: loading, the rules of
// its two options, the checks of "Zatwierdź" and the save through the server.
class MetaDefinitionEditor {
public:
    enum Retrieval { FPD, FBL, P, LW, B, LZ };
    enum class Focus { None, Name, Fzd, Fpd, Sql, ValueList, VariableList };
    static constexpr int kActionKind = 2;
    static constexpr int kParameterKind = 5;
    static const QString kMarker;

    // kind 2 extra action or 5 posting parameter; request 1 add, 2 change.
    MetaDefinitionEditor(qint64 documentType, qint64 definition, int kind, int request);

    // Drops the user's work rows, reads a changed definition and copies its
    // list into work rows. False when a statement failed.
    bool load();
    MetaDefinitionFields &fields() { return m_fields; }
    qint64 documentType() const { return m_type; }
    qint64 definition() const { return m_definition; }
    int kind() const { return m_kind; }
    static QString retrievalCode(int retrieval);
    QString fpdCode() const { return retrievalCode(m_fields.retrieval); }

    // A data-retrieval kind chosen: with a list in the work rows the user is
    // asked first; false when the former kind was kept.
    bool chooseRetrieval(int retrieval);
    // An action kind chosen; calling a procedure turns FPD into FBL.
    void chooseActionKind(int actionKind);
    // The SQL formula from the formula window; the list is built by the server's cursor procedure.
    void setFormula(const QString &formula);

    struct ControlStates {
        bool fpd = true, sql = false, valueList = false, variableList = false;
        bool declareVariable = true, noParameterRadio = false, fpdRadio = true;
        QString fzdPrompt;
    };
    ControlStates states() const;

    // "Zatwierdź". A refusal is shown and names the field; nothing is written.
    bool save(Focus *focus = nullptr);
    // The id the server gave the saved definition; 0 before a save.
    qint64 savedId() const { return m_savedId; }
    // The call of a procedure with the user's value marked by "<parametr>", commas put right.
    static QString tidyMarker(const QString &call);

private:
    bool hasWorkRows(bool *failed = nullptr);
    int uses();

    qint64 m_type;
    qint64 m_definition;
    int m_kind;
    int m_request;
    MetaDefinitionFields m_fields;
    int m_loadedAction = 0;
    int m_loadedRetrieval = 0;
    int m_previousRetrieval = 0;
    qint64 m_savedId = 0;
};

// The window "Metadefinicja".
class MetaDefinitionForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    MetaDefinitionForm(MetaDefinitionEditor &editor, Services services, QWidget *parent = nullptr);

    QLineEdit *nameEntry() const { return m_name; }
    QLineEdit *fzdEntry() const { return m_fzd; }
    QLineEdit *sqlEntry() const { return m_sql; }
    QLineEdit *fpdEntry() const { return m_fpd; }
    QCheckBox *linesCheck() const { return m_lines; }
    QCheckBox *headersCheck() const { return m_headers; }
    QRadioButton *retrievalRadio(int retrieval) const;
    QRadioButton *actionRadio(int actionKind) const;
    QPushButton *formulaButton() const { return m_formulaButton; }
    QPushButton *valueListButton() const { return m_valueList; }
    QLabel *fzdPrompt() const { return m_fzdPrompt; }
    // The controls after the editor's state.
    void showStates();

protected:
    SaveResult save() override;
    // Whichever way the form closes, the user's work rows go with it.
    void done(int result) override;

private:
    void take();
    void showFields();

    MetaDefinitionEditor &m_editor;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QCheckBox *m_lines = nullptr;
    QCheckBox *m_headers = nullptr;
    QButtonGroup *m_action = nullptr;
    QCheckBox *m_declare = nullptr;
    QLabel *m_fzdPrompt = nullptr;
    QLineEdit *m_fzd = nullptr;
    QButtonGroup *m_retrieval = nullptr;
    QLineEdit *m_sql = nullptr;
    QLineEdit *m_fpd = nullptr;
    QPushButton *m_fzdEditor = nullptr;
    QPushButton *m_formulaButton = nullptr;
    QPushButton *m_fpdEditor = nullptr;
    QPushButton *m_valueList = nullptr;
    QPushButton *m_variableList = nullptr;
};

// The form of one meta definition (request 1 add, 2 change); the caller
// reloads its list afterwards. Answers the saved definition's id, 0 when nothing was saved.
qint64 MetaDefinicja_Upd(qint64 documentType, qint64 definition, int kind, int request);

} // namespace lusor1
