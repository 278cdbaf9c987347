/*
 * Edits the text of a schema's generating procedure and writes it back to the server. The window
 * loads the text once while it is built; from then on a change in the editor sets m_changed, which
 * decides whether saving writes and whether Escape asks. Checking sends the text as typed, while
 * saving first rebuilds it into an ALTER statement. Server errors from both end in showFault,
 * which selects the line the message names, and the window stays open.
 */
#include "ProcedureEditor.h"

#include "CodeEditor.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::sql::SqlError;

namespace {

constexpr int kMaxText = 159999;

// Qt stacks override cursors, so each one set must be restored once; the destructor does this also
// when an SqlError leaves the block.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// The text comes in pieces through the user's rows of VAZ_D, joined in ID order. On an SqlError
// the text is empty and *error is set; otherwise *error is left untouched, so the caller must
// start with an empty string.
QString loadProcedureText(const QString &name, QString *error)
{
    auto &database = db();
    const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
    QString text;
    try {
        // Rows left from an earlier load would otherwise be joined to this text.
        database.exec(QStringLiteral("DELETE FROM VAZ_D WHERE ID_UZYTKOWNIKA = ?"), {user});
        database.call(QStringLiteral("KB_DecryptSP"), {name, 0, user});
        for (const auto &row :
             database.select(QStringLiteral("SELECT P1 FROM VAZ_D WHERE ID_UZYTKOWNIKA = ? ORDER BY ID"), {user}).rows)
            text += row[0].toString();
    } catch (const SqlError &e) {
        *error = e.text();
    }
    return text.left(kMaxText);
}

int errorLineOf(const QString &message)
{
    const qsizetype colon = message.indexOf(QLatin1Char(':'));
    if (colon < 5)
        return 0;
    bool ok = false;
    const int line = message.mid(5, colon - 5).trimmed().toInt(&ok);
    return ok ? line : 0;
}

namespace {
// The refusal, and the line it names selected; a statement it quotes keeps its "||".
void showFault(CodeEditor *editor, const QString &text)
{
    ui::warning(ui::asWritten(text));
    if (const int line = errorLineOf(text))
        editor->selectWholeLine(line);
    editor->setFocus();
}
} // namespace

void checkProcedureText(CodeEditor *editor)
{
    try {
        // The cursor is restored before the catch block runs, so the warning appears with the
        // normal one.
        WaitCursor wait;
        db().call(QStringLiteral("ZQ_ProceduraSprawdz"), {editor->text()});
    } catch (const SqlError &e) {
        showFault(editor, e.text());
        return;
    }
    ui::information(QStringLiteral("Nie wykryto błędów!"));
    editor->setFocus();
}

ProcedureEditorWindow::ProcedureEditorWindow(QString procedure, qint64 schema, const QString &caption, Services services,
                                             QWidget *parent)
    : ui::Window(QStringLiteral("EdytorProcedur"), std::move(services), parent), m_procedure(std::move(procedure)), m_schema(schema)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *toolbar = new QHBoxLayout;
    layout->addLayout(toolbar);
    m_editor = new CodeEditor(this);
    layout->addWidget(m_editor, 1);
    auto *caret = new QLabel(this);
    m_editor->showCaretIn(caret);
    layout->addWidget(caret);

    const struct {
        const char *tip;
        void (ProcedureEditorWindow::*handler)();
    } buttons[] = {
        {"Importuj z pliku tekstowego", &ProcedureEditorWindow::importClicked},
        {"Eksportuj do pliku tekstowego", &ProcedureEditorWindow::exportClicked},
        {"Sprawdź poprawność", &ProcedureEditorWindow::checkClicked},
        {"Zapisz i zamknij (F10)", &ProcedureEditorWindow::saveClicked},
        {"Drukuj", &ProcedureEditorWindow::printClicked},
    };
    auto addButton = [&](const QString &text, const QString &tip) {
        auto *button = new QPushButton(text, this);
        button->setToolTip(tip);
        button->setAutoDefault(false);
        toolbar->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("Szukaj"), QStringLiteral("Szukaj")), &QPushButton::clicked, this,
            [this] { m_editor->showFind(false); });
    connect(addButton(QStringLiteral("Zamień"), QStringLiteral("Zamień")), &QPushButton::clicked, this,
            [this] { m_editor->showFind(true); });
    for (const auto &b : buttons) {
        // The button's label is the first word of its tip: "Zapisz i zamknij (F10)" gives
        // "Zapisz".
        const QString tip = QString::fromUtf8(b.tip);
        const QString text = tip == QLatin1String("Sprawdź poprawność") ? QStringLiteral("Sprawdź") : tip.section(QLatin1Char(' '), 0, 0);
        connect(addButton(text, tip), &QPushButton::clicked, this, b.handler);
    }
    toolbar->addStretch(1);
    // Room for a procedure's lines; the settings file keeps what the user makes of it.
    resize(980, 640);

    QString error;
    {
        // The text is set before the change relay is connected, so that loading does not count as
        // an edit. After a failed load the window still opens, with an empty editor.
        WaitCursor wait;
        m_editor->setText(loadProcedureText(m_procedure, &error));
        m_editor->setCursorPosition(0, 0);
    }
    if (!error.isEmpty())
        ui::information(error);
    auto *relay = new EditorEventRelay(m_editor);
    connect(relay, &EditorEventRelay::change, this, [this] { m_changed = true; });

    keepOwnKeys(m_editor);
    bindKey(QKeySequence(Qt::Key_Escape), [this] { escapePressed(); });
    bindKey(QKeySequence(Qt::Key_F10), [this] { saveClicked(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
        m_editor->selectAll();
        m_editor->setFocus();
    });
    m_editor->setFocus();
}

void ProcedureEditorWindow::checkClicked() { checkProcedureText(m_editor); }

// Turns the typed text into an ALTER of this procedure, or answers an empty string when the header
// does not name it. Everything up to the name is replaced, comments in front and "dbo." included:
// for the procedure Gen, "CREATE PROC dbo.Gen @a int AS" becomes "alter procedure Gen @a int AS".
// The name is read whole and compared without regard to case, so "GEN" passes and "Gen2" is
// refused.
QString ProcedureEditorWindow::alterStatement(const QString &text) const
{
    // The header after any comments: the name in it must be this procedure's.
    static const QRegularExpression header(
        QStringLiteral("^(?:\\s+|--[^\\n]*(?:\\n|$)|/\\*.*?\\*/)*(?:create|alter)\\s+proc(?:edure)?\\s+(?:dbo\\.)?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = header.match(text);
    if (!match.hasMatch() || match.captured(1).compare(m_procedure, Qt::CaseInsensitive) != 0)
        return {};
    QString rest = text.mid(match.capturedEnd());
    if (rest.startsWith(QLatin1Char(' ')))
        rest.remove(0, 1);
    return QStringLiteral("alter procedure ") + m_procedure + QLatin1Char(' ') + rest;
}

void ProcedureEditorWindow::saveClicked()
{
    const QString text = m_editor->text();
    // Unchanged text skips the question and the server and closes as accepted. Answering no closes
    // the window and drops the edits; a wrong header or a server error keeps it open.
    if (m_changed) {
        if (!ui::askYes(QStringLiteral("Czy decydujesz się na nadpisanie procedury generującej?"))) {
            reject();
            return;
        }
        const QString statement = alterStatement(text.trimmed());
        if (statement.isEmpty()) {
            ui::warning(QStringLiteral("Tekst nie jest procedurą %1: musi zaczynać się od „CREATE PROCEDURE %1”.").arg(m_procedure));
            m_editor->setFocus();
            return;
        }
        try {
            WaitCursor wait;
            auto &database = db();
            // The new procedure and the schema's status go in one transaction, so that neither is
            // kept without the other.
            platform::sql::Transaction transaction(database);
            database.call(QStringLiteral("ZQ_ProceduraZmien"), {statement});
            database.exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET STATUS = 1 WHERE ID_SCHEMATU = ?"), {m_schema});
            transaction.commit();
        } catch (const SqlError &e) {
            // Nothing was replaced: the text stays for the user to mend.
            showFault(m_editor, e.text());
            return;
        }
    }
    accept();
}

void ProcedureEditorWindow::escapePressed()
{
    if (!m_changed || ui::askYes(QStringLiteral("Czy chcesz wyjść bez zapisu?"))) {
        reject();
        return;
    }
    m_editor->setFocus();
}

void ProcedureEditorWindow::importClicked() { m_editor->importFromFile(); }

void ProcedureEditorWindow::exportClicked()
{
    m_editor->exportToFile(QStringLiteral("Zapisz procedurę do pliku"), QStringLiteral("Procedura została zapisana do pliku |"));
}

void ProcedureEditorWindow::printClicked()
{
    m_editor->printWithPreview(windowTitle());
    m_editor->setFocus();
}

void EDYTORPROCEDUR(const QString &procedure, qint64 schema, const QString &caption)
{
    // Trimming serves only this test. The name goes on as given and alterStatement compares it in
    // full, so callers must pass it without padding, as the registrar below does.
    if (procedure.trimmed().isEmpty()) {
        ui::information(QStringLiteral("Brak procedury!"));
        return;
    }
    ProcedureEditorWindow window(procedure, schema, caption, windowServices());
    window.run();
}

namespace {
const ExportRegistrar procedureEditorExport(QStringLiteral("EDYTORPROCEDUR"),
                                            {QStringLiteral("Procedura"), QStringLiteral("Schemat"), QStringLiteral("Tytuł")},
                                            [](const QStringList &arguments) {
                                                // QStringList::value gives an empty string for a
                                                // missing argument: without a procedure the user
                                                // gets "Brak procedury!", and a missing or
                                                // non-numeric schema becomes 0.
                                                EDYTORPROCEDUR(arguments.value(0).trimmed(), arguments.value(1).trimmed().toLongLong(),
                                                               arguments.value(2));
                                                return QString();
                                            });
} // namespace

} // namespace lusor1
