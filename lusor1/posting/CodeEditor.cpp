/*
 * Builds a SQL text editor on QScintilla, with a find-and-replace dialog and a relay that turns
 * its events into signals. Scintilla counts lines and columns from 0 and raw positions in UTF-8
 * bytes, while the line numbers that callers and users give start at 1, so the methods convert at
 * their edges. The dialog holds no text of its own: it calls back into findNextText and
 * replaceAll, and a match travels between the two as the editor's selection. File errors come back
 * as text from loadFile and saveFile, and the import and export commands show them.
 */
#include "CodeEditor.h"

#include "platform/files/DatabaseFiles.h"
#include "platform/files/SavedFile.h"
#include "platform/ui/Dialogs.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciprinter.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QStringDecoder>

namespace lusor1 {

namespace {

// The style hint makes Qt fall back to a fixed-pitch font where Courier New is not installed, so
// columns still line up.
QFont editorFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// The find and find-and-replace dialog of one editor.
class FindDialog : public QDialog {
public:
    // The editor is the parent, so the dialog cannot outlive the m_editor it calls. m_replacement
    // stays null in the plain find dialog; the two buttons that read it are created under the same
    // replace flag.
    FindDialog(CodeEditor *editor, bool replace) : QDialog(editor), m_editor(editor)
    {
        setWindowTitle(replace ? QStringLiteral("Zamień") : QStringLiteral("Szukaj"));
        auto *form = new QFormLayout(this);
        m_text = new QLineEdit(this);
        form->addRow(QStringLiteral("Szukaj:"), m_text);
        if (replace) {
            m_replacement = new QLineEdit(this);
            form->addRow(QStringLiteral("Zamień na:"), m_replacement);
        }
        m_case = new QCheckBox(QStringLiteral("Uwzględniaj wielkość liter"), this);
        form->addRow(m_case);
        m_status = new QLabel(this);
        form->addRow(m_status);
        auto *buttons = new QDialogButtonBox(this);
        auto *next = buttons->addButton(QStringLiteral("Znajdź następny"), QDialogButtonBox::ActionRole);
        connect(next, &QPushButton::clicked, this, [this] { report(m_editor->findNextText(m_text->text(), m_case->isChecked())); });
        if (replace) {
            auto *one = buttons->addButton(QStringLiteral("Zamień"), QDialogButtonBox::ActionRole);
            connect(one, &QPushButton::clicked, this, [this] {
                // The first click, with nothing selected, just searches. The match is then the
                // selection, so the next click replaces it and moves on to the following one.
                if (m_editor->hasSelectedText())
                    m_editor->replaceSelectedText(m_replacement->text());
                report(m_editor->findNextText(m_text->text(), m_case->isChecked()));
            });
            auto *all = buttons->addButton(QStringLiteral("Zamień wszystko"), QDialogButtonBox::ActionRole);
            connect(all, &QPushButton::clicked, this, [this] {
                const int count = m_editor->replaceAll(m_text->text(), m_replacement->text(), m_case->isChecked());
                m_status->setText(QStringLiteral("Zamieniono: %1").arg(count));
            });
        }
        buttons->addButton(QStringLiteral("Zamknij"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
        form->addRow(buttons);
        // A selection within one line becomes the search text. One that spans lines is passed
        // over, because a QLineEdit holds a single line.
        if (m_editor->hasSelectedText() && !m_editor->selectedText().contains(QLatin1Char('\n')))
            m_text->setText(m_editor->selectedText());
    }

private:
    void report(bool found) { m_status->setText(found ? QString() : QStringLiteral("Nie znaleziono tekstu.")); }

    CodeEditor *m_editor;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_replacement = nullptr;
    QCheckBox *m_case = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace

CodeEditor::CodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    auto *lexer = new QsciLexerSQL(this);
    // With a lexer set, its styles decide the font of the text, so the font goes to the lexer as
    // well as to the widget and the margins.
    lexer->setDefaultFont(editorFont());
    lexer->setFont(editorFont());
    setLexer(lexer);
    // The text is kept as UTF-8, and the byte arithmetic in insertAtCaret depends on it.
    setUtf8(true);
    setFont(editorFont());
    setMarginsFont(editorFont());
    setMarginType(0, QsciScintilla::NumberMargin);
    // The margin is as wide as this sample text, which gives room for five-digit line numbers.
    setMarginWidth(0, QStringLiteral("00000"));
    setMarginLineNumbers(0, true);
    setWrapMode(QsciScintilla::WrapNone);
    // This sets the line end for newly typed lines; line ends already in a loaded text are not
    // converted.
    setEolMode(QsciScintilla::EolUnix);
    setBraceMatching(QsciScintilla::SloppyBraceMatch);
    setAutoIndent(true);
    setTabWidth(4);
}

void CodeEditor::showCaretIn(QLabel *label)
{
    auto show = [this, label](int line, int index) {
        label->setText(QStringLiteral("Linia %1  Kol %2").arg(line + 1).arg(index + 1));
    };
    connect(this, &QsciScintilla::cursorPositionChanged, label, show);
    show(0, 0);
}

void CodeEditor::selectWholeLine(int line)
{
    const int count = lines();
    if (line < 1 || line > count)
        return;
    const int length = int(SendScintilla(SCI_GETLENGTH));
    const int start = count == 1 ? 0 : int(SendScintilla(SCI_POSITIONFROMLINE, line - 1));
    const int end = line == count ? length : int(SendScintilla(SCI_POSITIONFROMLINE, line));
    SendScintilla(SCI_SETSEL, start, end);
}

void CodeEditor::goToLine(int line)
{
    // The number is clamped to the text: with 10 lines, 25 puts the caret on index 9 and 0 puts it
    // on index 0.
    setCursorPosition(qBound(0, line - 1, qMax(0, lines() - 1)), 0);
    ensureLineVisible(line - 1);
}

// A selection is replaced by the text. insertAt leaves the caret in front of what it inserted, so
// the caret is moved behind it by the UTF-8 length: "zł" moves it 3 bytes, not 2.
void CodeEditor::insertAtCaret(const QString &text)
{
    if (hasSelectedText())
        removeSelectedText();
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    insertAt(text, line, index);
    SendScintilla(SCI_GOTOPOS, SendScintilla(SCI_GETCURRENTPOS) + long(text.toUtf8().size()));
}

// error must not be null, since the failure paths write to it unchecked. The editor's text is
// replaced at the very end, so a failed load leaves it unchanged.
bool CodeEditor::loadFile(const QString &path, QString *error)
{
    if (const QString fault = platform::files::databaseFileFault(path); !fault.isEmpty()) {
        *error = QStringLiteral("Nie można odczytać pliku %1: %2.").arg(path, fault);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Nie można odczytać pliku %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held for a next call. hasError means something only after the conversion to QString has run.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        // A lone byte 0xB3, for example, is no valid UTF-8 but is "ł" in Windows-1250. Plain ASCII
        // text never gets here, as it is valid UTF-8.
        QStringDecoder windows("windows-1250");
        text = windows(bytes);
    }
    setText(text);
    return true;
}

// A file that was read as Windows-1250 changes its encoding when it is saved again.
bool CodeEditor::saveFile(const QString &path, QString *error) const
{
    return platform::files::saveFile(path, text().toUtf8(), error);
}

void CodeEditor::importFromFile()
{
    const QString path = platform::ui::openFileName(QStringLiteral("Otwórz plik"), QStringLiteral("*.txt"), kEditorFileFilter);
    QString error;
    // An empty path means that the dialog was cancelled, which is no error. The focus returns to
    // the editor in either case.
    if (!path.isEmpty() && !loadFile(path, &error))
        platform::ui::warning(error);
    setFocus();
}

void CodeEditor::exportToFile(const QString &caption, const QString &savedMessage)
{
    const QString path = platform::ui::saveFileName(caption, QStringLiteral("*.txt"), kEditorFileFilter);
    if (!path.isEmpty()) {
        QString error;
        if (saveFile(path, &error))
            platform::ui::information(savedMessage + path);
        else
            platform::ui::warning(error);
    }
    setFocus();
}

void CodeEditor::printWithPreview(const QString &title)
{
    // The preview may ask for the pages more than once, so each request gets its own painter. The
    // lambda may hold the local printer by reference because exec returns before the printer goes
    // out of scope. Long lines, unwrapped on screen, wrap at words on paper.
    QsciPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setWrapMode(QsciScintilla::WrapWord);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(title);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &printer](QPrinter *target) {
        QPainter painter(target);
        printer.printRange(this, painter);
    });
    preview.exec();
}

bool CodeEditor::printToPdf(const QString &path, const QString &title) const
{
    QsciPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(title);
    printer.setWrapMode(QsciScintilla::WrapWord);
    // printRange takes a non-const editor, hence the cast; it returns 0 on failure.
    return printer.printRange(const_cast<CodeEditor *>(this)) != 0;
}

// The dialog is modeless, so the text can be edited while it is open, and it deletes itself on
// closing.
void CodeEditor::showFind(bool replace)
{
    auto *dialog = new FindDialog(this, replace);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

bool CodeEditor::findNextText(const QString &text, bool caseSensitive)
{
    if (text.isEmpty())
        return false;
    // The search starts at the caret, which the last match left at its end, so repeated calls step
    // through the matches and wrap round to the start of the text.
    return findFirst(text, false, caseSensitive, false, true);
}

// The search runs once from the top without wrapping and goes on behind each replacement, so it
// ends even when the replacement contains the search text: "a" to "aa" turns "aba" into "aabaa"
// and returns 2. The undo action groups it all into one undo step.
int CodeEditor::replaceAll(const QString &text, const QString &replacement, bool caseSensitive)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    beginUndoAction();
    setCursorPosition(0, 0);
    bool found = findFirst(text, false, caseSensitive, false, false, true, 0, 0);
    while (found) {
        replace(replacement);
        ++count;
        found = findNext();
    }
    endUndoAction();
    return count;
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Ctrl; other combinations with G go on to Scintilla. The dialog
    // offers the caret's line, counted from 1, and cancelling leaves the caret alone.
    if (event->key() == Qt::Key_G && event->modifiers() == Qt::ControlModifier) {
        bool ok = false;
        int line = 0, index = 0;
        getCursorPosition(&line, &index);
        const int chosen = QInputDialog::getInt(this, QStringLiteral("Przejdź do linii"), QStringLiteral("Numer linii:"), line + 1, 1,
                                                qMax(1, lines()), 1, &ok);
        if (ok)
            goToLine(chosen);
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

// Two filters are needed because keys arrive at the editor itself while mouse presses arrive at
// the viewport of its scroll area. The editor owns the relay.
EditorEventRelay::EditorEventRelay(CodeEditor *editor) : QObject(editor), m_editor(editor)
{
    connect(editor, &QsciScintilla::textChanged, this, &EditorEventRelay::change);
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
}

bool EditorEventRelay::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && watched == m_editor) {
        const auto *key = static_cast<QKeyEvent *>(event);
        emit keyUp(key->key(), int(key->modifiers()));
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_editor->viewport()) {
        emit mouseDown(int(static_cast<QMouseEvent *>(event)->button()));
    }
    // The relay only watches: the base class returns false, so the editor still handles the event.
    return QObject::eventFilter(watched, event);
}

} // namespace lusor1
