#pragma once

#include "platform/ui/Window.h"

namespace lusor1 {

class CodeEditor;

// The stored text of a procedure, read through the signed-in user's VAZ_D rows
// (KB_DecryptSP). On an error the text read so far and the driver's text in error.
QString loadProcedureText(const QString &name, QString *error);

// The server's syntax check of the editor's text: every statement prepared,
// none run. Shows "Nie wykryto błędów!" or the driver's text with its line selected.
void checkProcedureText(CodeEditor *editor);

// The line number of a check's message "Linia <n>: …": the characters from the
// sixth up to the first ":"; 0 when there is none.
int errorLineOf(const QString &message);

// EDYTORPROCEDUR: the schema's procedure in a code editor, checked by the
// server and stored back as a replacement, which marks the schema edited by hand.
class ProcedureEditorWindow : public platform::ui::Window {
    Q_OBJECT
public:
    ProcedureEditorWindow(QString procedure, qint64 schema, const QString &caption, Services services, QWidget *parent = nullptr);

    void checkClicked();
    void saveClicked(); // "Zapisz i zamknij (F10)"
    void escapePressed();
    void importClicked();
    void exportClicked();
    void printClicked();

    CodeEditor *editor() const { return m_editor; }
    bool isChanged() const { return m_changed; }

private:
    // "alter procedure NAME rest" of the text, or empty when its header names another procedure.
    QString alterStatement(const QString &text) const;

    QString m_procedure;
    qint64 m_schema;
    CodeEditor *m_editor = nullptr;
    bool m_changed = false;
};

void EDYTORPROCEDUR(const QString &procedure, qint64 schema, const QString &caption);

} // namespace lusor1
