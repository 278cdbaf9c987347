#include "Dialogs.h"

#include "platform/runtime/Runtime.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {

namespace {
Dialogs *g_instance = nullptr;

QtDialogs &realDialogs()
{
    static QtDialogs dialogs;
    return dialogs;
}

QString qtFilter(const QString &filter)
{
    // "Pliki XML (*.xml)|Wszystkie (*.*)" → Qt's ";;" list.
    QString result = filter;
    result.replace(QLatin1Char('|'), QLatin1String(";;"));
    return result;
}
// A message box is as wide as its text, and a short text left the window
// manager too little room for the caption ("Infor…acja"): the box is made at
// least as wide as the caption with the title bar's buttons beside it.
void keepCaptionWhole(QMessageBox &box)
{
    auto *layout = qobject_cast<QGridLayout *>(box.layout());
    if (!layout)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleBarButtons = 8 * QFontMetrics(titleFont).height();
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + titleBarButtons;
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), layout->rowCount(), 0, 1,
                    layout->columnCount());
}

} // namespace

bool Dialogs::preview(const PreviewRequest &request) { return showPrintPreview(request); }

Dialogs &Dialogs::instance() { return g_instance ? *g_instance : realDialogs(); }

void Dialogs::setInstance(Dialogs *dialogs) { g_instance = dialogs; }

QString displayText(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return result;
}

QStringList splitButtons(const QString &buttons)
{
    return buttons.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

int QtDialogs::message(const MessageRequest &request)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.caption);
    box.setText(displayText(request.text));
    switch (request.kind) {
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageKind::Warning:
    case MessageKind::Stop:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    const QStringList labels = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    QList<QAbstractButton *> buttons;
    for (const QString &label : labels)
        buttons << box.addButton(label, QMessageBox::AcceptRole);
    const int def = qBound(1, request.defaultButton, int(buttons.size()));
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons[def - 1]));
    box.setEscapeButton(buttons.last());
    keepCaptionWhole(box);
    box.exec();
    const int index = int(buttons.indexOf(box.clickedButton()));
    return index < 0 ? 0 : index + 1;
}

QString QtDialogs::file(const FileRequest &request)
{
    QWidget *parent = QApplication::activeWindow();
    switch (request.mode) {
    case FileRequest::Open:
        return QFileDialog::getOpenFileName(parent, request.caption, request.path, qtFilter(request.filter));
    case FileRequest::Save:
        return QFileDialog::getSaveFileName(parent, request.caption, request.path, qtFilter(request.filter));
    case FileRequest::Directory:
        return QFileDialog::getExistingDirectory(parent, request.caption, request.path);
    }
    return {};
}

void information(const QString &text)
{
    Dialogs::instance().message({MessageKind::Information, kCaptionInformation, text, {}, 1});
}

void warning(const QString &text)
{
    Dialogs::instance().message({MessageKind::Warning, kCaptionWarning, text, {}, 1});
}

int question(const QString &text, const QString &buttons, int defaultButton)
{
    return Dialogs::instance().message({MessageKind::Question, kCaptionQuestion, text, splitButtons(buttons), defaultButton});
}

void stop(const QString &text)
{
    const int choice = Dialogs::instance().message(
        {MessageKind::Stop, kCaptionWarning,
         text + QStringLiteral("||Czy zakończyć pracę programu?"),
         {QStringLiteral("&Zakończ program"), QStringLiteral("&Kontynuuj")}, 2});
    if (choice == 1)
        runtime::requestProgramEnd();
}

QString openFileName(const QString &caption, const QString &path, const QString &filter)
{
    return Dialogs::instance().file({FileRequest::Open, caption, path, filter});
}

QString saveFileName(const QString &caption, const QString &path, const QString &filter)
{
    return Dialogs::instance().file({FileRequest::Save, caption, path, filter});
}

QString directoryName(const QString &caption, const QString &path)
{
    return Dialogs::instance().file({FileRequest::Directory, caption, path, {}});
}

} // namespace platform::ui
