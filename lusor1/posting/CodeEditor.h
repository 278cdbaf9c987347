#pragma once

#include <Qsci/qsciscintilla.h>

#include <QString>

class QStatusBar;
class QLabel;

namespace lusor1 {

// The text editor of the formula and procedure editors: SQL colouring, line
// numbers, find and replace, go to line (Ctrl+G), text files in and out, print
// preview and PDF. What the editor does to its text reaches the window as
// signals (EditorEventRelay), not as a queue of events.
class CodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit CodeEditor(QWidget *parent = nullptr);

    // The caret's line and column, "Linia n Kol m", kept in the label.
    void showCaretIn(QLabel *label);

    // Selects whole line n (from 1): a one-line text whole, the last line to the end of the text.
    void selectWholeLine(int line);
    void goToLine(int line);
    void insertAtCaret(const QString &text);

    // The text files of the editors: read whole (UTF-8, or Windows-1250 when
    // the bytes are no UTF-8) and written whole as UTF-8 through a temporary
    // file. False with the reason in error when the file cannot be read or written.
    bool loadFile(const QString &path, QString *error);
    bool saveFile(const QString &path, QString *error) const;

    // The editors' "Importuj" and "Eksportuj": the file dialog, then the file;
    // a failure is shown, and the export is confirmed with savedMessage and the file name.
    void importFromFile();
    void exportToFile(const QString &caption, const QString &savedMessage);

    // Print preview, from which the text goes to a printer or a PDF file.
    void printWithPreview(const QString &title);
    bool printToPdf(const QString &path, const QString &title) const;

    // The find and the find-and-replace dialogs.
    void showFind(bool replace);
    // One step of them; false when the text was not found.
    bool findNextText(const QString &text, bool caseSensitive);
    int replaceAll(const QString &text, const QString &replacement, bool caseSensitive);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The editor's events as the windows take them: "Change" of the text, "KeyUp"
// and "MouseDown" with their parameters.
class EditorEventRelay : public QObject {
    Q_OBJECT
public:
    explicit EditorEventRelay(CodeEditor *editor);

signals:
    void change();
    void keyUp(int key, int modifiers);
    void mouseDown(int button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CodeEditor *m_editor;
};

// The filter of the editors' file dialogs.
inline const QString kEditorFileFilter = QStringLiteral("Plik tekstowy (*.txt)|Plik SQL (*.sql)");

} // namespace lusor1
