#include "Dialogs.h"

#include "platform/runtime/Runtime.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QTemporaryDir>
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

// Icons and type names from the file's name alone. Qt's own provider finds
// the type of a file without a known extension (the database's -wal and -shm)
// by reading it, and closing that read ends SQLite's locks on the database.
class FileNameIconProvider : public QFileIconProvider {
public:
    FileNameIconProvider()
        : m_file(QFileIconProvider::icon(QFileIconProvider::File)), m_folder(QFileIconProvider::icon(QFileIconProvider::Folder)),
          m_drive(QFileIconProvider::icon(QFileIconProvider::Drive))
    {
        setOptions(DontUseCustomDirectoryIcons);
    }
    using QFileIconProvider::icon;
    // Called from the file model's own thread too: only the ready icons.
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return m_drive;
        return info.isDir() ? m_folder : m_file;
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir() || info.isRoot())
            return QFileIconProvider::type(info);
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QIcon m_file;
    QIcon m_folder;
    QIcon m_drive;
};

QString emptyFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zq-telvo-dialog-XXXXXX"));
    return folder.isValid() ? folder.path() : QDir::rootPath();
}

} // namespace

QString qtNameFilter(const QString &filter)
{
    QString result = filter;
    result.replace(QLatin1Char('|'), QLatin1String(";;"));
    return result;
}

bool Dialogs::preview(const PreviewRequest &request) { return showPrintPreview(request); }

Dialogs &Dialogs::instance() { return g_instance ? *g_instance : realDialogs(); }

void Dialogs::setInstance(Dialogs *dialogs) { g_instance = dialogs; }

namespace {
// Stands for a "|" of the text itself; a noncharacter, which no text a user
// or a file gives holds.
constexpr QChar kWrittenBar(0xFDD0);
} // namespace

QString displayText(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('|'), QLatin1Char('\n'));
    result.replace(kWrittenBar, QLatin1Char('|'));
    return result;
}

QString asWritten(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('|'), kWrittenBar);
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
    if (!request.detail.isEmpty())
        box.setDetailedText(request.detail);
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
    if (request.escapeChoosesNone) {
        // Qt's box ignores Esc without an escape button: a hidden one answers "none".
        QPushButton *none = box.addButton(QStringLiteral("Wróć"), QMessageBox::RejectRole);
        none->hide();
        box.setEscapeButton(none);
    } else {
        box.setEscapeButton(buttons.last());
    }
    keepCaptionWhole(box);
    box.exec();
    const int index = int(buttons.indexOf(box.clickedButton()));
    return index < 0 ? 0 : index + 1;
}

QString QtDialogs::file(const FileRequest &request)
{
    static FileNameIconProvider icons;
    static QString lastFolder;

    // The dialog starts in a folder with nothing in it: its file model lists the
    // start folder at once, before the icon provider below is in place.
    QFileDialog dialog(QApplication::activeWindow(), request.caption, emptyFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    switch (request.mode) {
    case FileRequest::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileRequest::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case FileRequest::Directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!request.filter.isEmpty() && request.mode != FileRequest::Directory)
        dialog.setNameFilter(qtNameFilter(request.filter));

    // The path is a folder, a proposed file or a bare name ("*.txt").
    const QString path = request.path.trimmed();
    const QFileInfo info(path);
    QString folder = lastFolder.isEmpty() ? QDir::currentPath() : lastFolder;
    QString name;
    if (!path.isEmpty() && info.isDir()) {
        folder = info.absoluteFilePath();
    } else if (!path.isEmpty()) {
        if (path.contains(QLatin1Char('/')) && info.absoluteDir().exists())
            folder = info.absolutePath();
        name = info.fileName();
    }
    dialog.setDirectory(folder);
    if (!name.isEmpty())
        dialog.selectFile(name);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    lastFolder = request.mode == FileRequest::Directory ? chosen : QFileInfo(chosen).absolutePath();
    return chosen;
}

void information(const QString &text)
{
    Dialogs::instance().message({MessageKind::Information, kCaptionInformation, text, {}, 1});
}

void warning(const QString &text)
{
    warning(text, {});
}

void warning(const QString &text, const QString &detail)
{
    MessageRequest request{MessageKind::Warning, kCaptionWarning, text, {}, 1};
    request.detail = detail;
    Dialogs::instance().message(request);
}

int question(const QString &text, const QString &buttons, int defaultButton)
{
    return Dialogs::instance().message({MessageKind::Question, kCaptionQuestion, text, splitButtons(buttons), defaultButton});
}

void stop(const QString &text)
{
    stop(text, {});
}

void stop(const QString &text, const QString &detail)
{
    MessageRequest request{MessageKind::Stop, kCaptionWarning, text + QStringLiteral("||Czy zakończyć pracę programu?"),
                           {QStringLiteral("&Zakończ program"), QStringLiteral("&Kontynuuj")}, 2};
    request.detail = detail;
    if (Dialogs::instance().message(request) == 1)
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
