/*
 * Shows the stored text of a procedure in a read-only code editor, from which it can be checked by
 * the server or printed. The constructor builds the window and reads the text once, so later
 * changes on the server do not appear until the window is opened again. PODGLADSQLOLD turns away
 * an empty name and otherwise runs the window; the registered export leads to the same function.
 * Reading and checking are the functions declared in ProcedureEditor.h.
 */
#include "ProcedurePreview.h"

#include "CodeEditor.h"
#include "ProcedureEditor.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"

#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

ProcedurePreviewWindow::ProcedurePreviewWindow(const QString &procedure, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("PodgladSQLOLD"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("Podglad procedury"));
    auto *layout = new QVBoxLayout(this);
    m_editor = new CodeEditor(this);
    layout->addWidget(m_editor, 1);
    auto *caret = new QLabel(this);
    m_editor->showCaretIn(caret);
    layout->addWidget(caret);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto addButton = [&](const QString &text, const QString &tip) {
        auto *button = new QPushButton(text, this);
        button->setToolTip(tip);
        // In a dialog Qt makes push buttons auto-default, and Enter could then press one of them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("Sprawdź poprawność"), QStringLiteral("Ctrl+S")), &QPushButton::clicked, this,
            &ProcedurePreviewWindow::checkClicked);
    connect(addButton(QStringLiteral("Drukuj"), {}), &QPushButton::clicked, this,
            [this] { m_editor->printWithPreview(windowTitle()); });
    buttons->addStretch(1);
    connect(addButton(QStringLiteral("Zamknij"), QStringLiteral("Esc")), &QPushButton::clicked, this, &QDialog::reject);

    QString error;
    m_editor->setText(loadProcedureText(procedure, &error));
    m_editor->setReadOnly(true);
    m_editor->setCursorPosition(0, 0);
    // Told only after the text is in place: a failed read does not stop the window from opening
    // with whatever was read.
    if (!error.isEmpty())
        ui::information(error);
    keepOwnKeys(m_editor);
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { checkClicked(); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { reject(); });
}

void ProcedurePreviewWindow::checkClicked() { checkProcedureText(m_editor); }

void PODGLADSQLOLD(const QString &procedure, qint64 /*schema: the preview writes nothing back*/)
{
    if (procedure.trimmed().isEmpty()) {
        ui::information(QStringLiteral("Brak procedury!"));
        return;
    }
    ProcedurePreviewWindow window(procedure, windowServices());
    window.run();
}

namespace {
const ExportRegistrar previewExport(QStringLiteral("PODGLADSQLOLD"), {QStringLiteral("Procedura"), QStringLiteral("Schemat")},
                                    [](const QStringList &arguments) {
                                        // A missing name arrives as an empty string and ends in
                                        // the "Brak procedury!" message. The answer is empty
                                        // because a preview has no result.
                                        PODGLADSQLOLD(arguments.value(0).trimmed(), arguments.value(1).trimmed().toLongLong());
                                        return QString();
                                    });
} // namespace

} // namespace lusor1
