#pragma once

#include "platform/ui/Window.h"

#include <QList>
#include <QString>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::sql {
class Database;
}

namespace lusor1 {

class CodeEditor;

// One node of the object tree, in display order.
struct ObjectTreeNode {
    QString NAZWA;      // shown, at most 49 characters
    int IKONA = 1;
    int POZIOM = 1;     // depth by its absolute value; negative collapsed
    QString KODFORMULY; // inserted at the caret; empty for a folder
    QString OPIS;
    bool AKTYWNOSC = true;
    bool isFolder() const { return KODFORMULY.isEmpty(); }
};

inline const QString kOnlyForLines =
    QStringLiteral("Zmienna może być użyta tylko w przypadku definiowania dekretów dla pozycji dokumentu!");

// The four server functions and the eight operators of every formula tree, each under its folder.
QList<ObjectTreeNode> functionNodes(int folderIcon, int icon);
QList<ObjectTreeNode> operatorNodes(int folderIcon, int icon);

// The window of both formula editors: the object tree beside the formula's
// text, "Zapisz" (F10) returning at most 1000 characters, the Esc question once
// the text has changed, text files in and out, find, replace and print.
class FormulaEditorWindow : public platform::ui::Window {
    Q_OBJECT
public:
    struct Setup {
        QString procedureName;
        QString title;
        QString formula;        // shown with its outer blanks removed
        QString initialResult;  // what a cancel returns
        bool warnOnUnusableLeaf = true;
        QList<ObjectTreeNode> nodes;
        QStringList icons;      // icon file names by number, from 1
    };
    FormulaEditorWindow(Setup setup, Services services, QWidget *parent = nullptr);
    ~FormulaEditorWindow() override;

    static constexpr int kMaxLength = 1000;

    // The handlers as the user reaches them.
    void selectNode(int index);
    void activateNode(int index); // double-click or Enter
    void spacePressed(int index);
    void escapePressed();
    void saveClicked();
    void importClicked();
    void exportClicked();
    void printClicked();

    const QList<ObjectTreeNode> &nodes() const { return m_nodes; }
    QString result() const { return m_result; }
    bool isChanged() const { return m_changed; }
    CodeEditor *editor() const { return m_editor; }
    QTreeWidget *tree() const { return m_tree; }
    QLabel *hint() const { return m_hint; }
    QLabel *description() const { return m_description; }
    QTreeWidgetItem *item(int index) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillTree(const QStringList &icons);
    int indexOf(const QTreeWidgetItem *item) const;

    Setup m_setup;
    QList<ObjectTreeNode> m_nodes;
    QList<QTreeWidgetItem *> m_items;
    QString m_result;
    bool m_changed = false;
    CodeEditor *m_editor = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_description = nullptr;
};

// Runs the window modally with the shared request and response cleared; answers its result.
QString runFormulaEditor(FormulaEditorWindow::Setup setup);

// The tree of EDYTORFORMULNOWY: the variable groups of the source, the functions, the operators.
QList<ObjectTreeNode> sourceVariableTree(platform::sql::Database &db, const QString &mode, int source);
// Its title by mode (each with its trailing blank).
QString formulaEditorTitle(const QString &mode);

// The formula editor with the object tree of the current source
// (GLO_ID_ZRODLA_SCHEMATOW); returns the saved text, or the formula unchanged
// when cancelled, and sets GLOBALRESPONSE.
QString EDYTORFORMULNOWY(const QString &mode, const QString &formula);

} // namespace lusor1
