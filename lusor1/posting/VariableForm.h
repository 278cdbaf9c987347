#pragma once

#include "platform/ui/RecordForm.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace lusor1 {

// One row of QJD_DEFINICJA_ZMIENNEJ: a posting variable of a data source.
struct VariableRecord {
    qint64 source = 0;                       // ID_QJ_ZRDANYCH
    QString name = QStringLiteral("@");      // NAZWA_SQL
    QString sqlType = QStringLiteral("tekst"); // TYP_SQL
    int size = 50;                           // ROZMIAR
    int precision = 0;                       // PRECYZJA
    int scale = 0;                           // SKALA
    QString location = QStringLiteral("NAG"); // LOKALIZACJA
    int predefined = 0;                      // PREDEF
    int alwaysLoad = 0;                      // CZY_LADOWAC
    QString method = QStringLiteral("SQL");  // MET_POB_WAR
    QString formula;                         // FORMULA_SQL
    QString description;                     // OPIS
    QString group = QStringLiteral("UZY");   // KOD_GRUPY
};

extern VariableRecord QJDDZ;

// The first rule a variable name breaks, as the message the user sees; empty when it breaks none.
QString variableNameProblem(const QString &name);

// The variable's rules and its save, without widgets.
class VariableEditor {
public:
    // request: vessa insert, change, delete or view.
    VariableEditor(int request, const VariableRecord &record);

    int request() const { return m_request; }
    bool viewOnly() const;
    VariableRecord &record() { return m_record; }

    struct States {
        bool size = true, precision = false, scale = false;
        bool formulaEditable = true, alwaysLoadEnabled = true;
        bool locked = false; // a predefined variable
    };
    // The field-state rule after the data type or the method was accepted;
    // "SYS" sets CZY_LADOWAC.
    States applyStates();

    bool save();
    bool remove();

private:
    int m_request;
    QString m_loadedName;
    VariableRecord m_record;
    States m_states;
};

// The window "Definicja zmiennej".
class VariableForm : public platform::ui::RecordForm {
    Q_OBJECT
public:
    VariableForm(VariableEditor &editor, Services services, QWidget *parent = nullptr);

    QLineEdit *nameEntry() const { return m_name; }
    QComboBox *typeList() const { return m_type; }
    QRadioButton *sqlMethod() const { return m_sql; }
    QRadioButton *systemMethod() const { return m_system; }
    QCheckBox *alwaysLoadCheck() const { return m_alwaysLoad; }
    QSpinBox *sizeEntry() const { return m_size; }
    QSpinBox *precisionEntry() const { return m_precision; }

protected:
    SaveResult save() override;

private:
    void take();
    void showStates();

    VariableEditor &m_editor;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_predefined = nullptr;
    QComboBox *m_type = nullptr;
    QGroupBox *m_server = nullptr;
    QSpinBox *m_size = nullptr;
    QSpinBox *m_precision = nullptr;
    QSpinBox *m_scale = nullptr;
    QComboBox *m_location = nullptr;
    QRadioButton *m_sql = nullptr;
    QRadioButton *m_system = nullptr;
    QCheckBox *m_alwaysLoad = nullptr;
    QPlainTextEdit *m_formula = nullptr;
    QPlainTextEdit *m_description = nullptr;
};

// The exported form: GLOBALREQUEST insert, change, delete or view on QJDDZ.
void DEFZMIENNEJ_UPDATE();

} // namespace lusor1
