#pragma once

#include "platform/ui/Window.h"

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStandardItemModel;
class QTreeView;

namespace platform::ui {
class InPlaceEditor;
}

// The company's global parameters: groups in a tree, definitions with their
// editor kind, and one value per firm and parameter.
namespace lusor1 {

// The window "Ustawienia konfiguracyjne firmy"; returns through GLOBALRESPONSE.
void PARAMGLOFIRMY();
// The stored value of a parameter for the current firm; empty when there is none.
QString POBIERZPARAMGLO(const QString &code);

struct ParameterGroup {
    QString name;
    int level = 0;
    QString code;
};

struct CompanyParameter {
    QString name;
    QString value; // shown: the edited, unsaved value or the stored one
    QString code;
    QString kind;  // "C" drop list of allowed values, "E" entry, anything else read-only
    QString picture;
    QString allowedValues;
    QString defaultValue;
    bool isEditable() const { return kind == QLatin1String("C") || kind == QLatin1String("E"); }
};

struct EditedValue {
    QString code;
    QString value;
};

// What the window does, without its widgets.
class CompanyParameters {
public:
    static inline const QString kAllGroups = QStringLiteral("0");

    void loadGroups();
    // Lists the parameters of a group ("0": all of them).
    void setFilter(const QString &groupCode);
    const QString &filter() const { return m_filter; }
    void loadParameters();
    QString description(const QString &code) const;

    // Keeps a new value of the parameter at that row until it is saved; false
    // when the parameter cannot be edited.
    bool storeValue(int row, const QString &value);
    // Writes every edited value of the firm in one transaction; they stay
    // kept, so saving again writes them again.
    void save();

    const QList<ParameterGroup> &groups() const { return m_groups; }
    const QList<CompanyParameter> &parameters() const { return m_parameters; }
    const QList<EditedValue> &editedValues() const { return m_edited; }

private:
    const EditedValue *edited(const QString &code) const;

    QList<ParameterGroup> m_groups;        // the group tree, in tree order
    QList<CompanyParameter> m_parameters;  // the parameters of the filter
    QList<EditedValue> m_edited;           // edited and not yet saved, one per code
    QString m_filter = kAllGroups;
};

class CompanyParametersWindow : public platform::ui::Window {
    Q_OBJECT
public:
    static inline const QString kHelpTopic = QStringLiteral("05_20_parametry_globalne_pracy_firmy.htm");

    explicit CompanyParametersWindow(Services services, QWidget *parent = nullptr);
    ~CompanyParametersWindow() override;

    CompanyParameters &logic() { return m_logic; }
    QTreeView *groupTree() const { return m_groupTree; }
    QTreeView *parameterList() const { return m_parameterList; }
    QLineEdit *searchEntry() const { return m_search; }
    QPlainTextEdit *descriptionText() const { return m_description; }
    platform::ui::InPlaceEditor *valueEditor() const { return m_editor; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *historyButton() const { return m_history; }
    QSplitter *splitter() const { return m_splitter; }

    // Opens the value editor over the parameter's row; false when it cannot be edited.
    bool editValue(int row);
    void chooseGroup(const QString &groupCode);
    void apply();
    // The value column shows a drop list's item text for the stored value.
    static QString shownValue(const CompanyParameter &parameter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void fillGroupTree();
    void fillParameterList();
    void showDescription();
    void locate(const QString &text);
    void updateSelectionColours();

    CompanyParameters m_logic;
    QStandardItemModel *m_groupModel = nullptr;
    QStandardItemModel *m_parameterModel = nullptr;
    QTreeView *m_groupTree = nullptr;
    QSplitter *m_splitter = nullptr;
    QLineEdit *m_search = nullptr;
    QTreeView *m_parameterList = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLabel *m_graphic = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_history = nullptr;
    platform::ui::InPlaceEditor *m_editor = nullptr;
};

} // namespace lusor1
