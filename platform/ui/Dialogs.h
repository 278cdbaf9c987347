#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::settings {
class INIClass;
}

namespace platform::ui {

inline const QString kCaptionWarning = QStringLiteral("ZQ-Telvo: Ostrzeżenie");
inline const QString kCaptionInformation = QStringLiteral("ZQ-Telvo: Informacja");
inline const QString kCaptionQuestion = QStringLiteral("ZQ-Telvo: Pytanie");
inline const QString kButtonsYesNo = QStringLiteral("&Tak|&Nie");

enum class MessageKind { Information, Warning, Question, Error, Stop };

struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    QString caption;
    QString text;        // "|" starts a new line; asWritten() keeps a text's own "|"
    QStringList buttons; // "&Tak", "&Nie"; empty = a single OK
    int defaultButton = 1;
    // Esc and the close box choose no button (answer 0) rather than the last one:
    // where every button does something, Esc means going back.
    bool escapeChoosesNone = false;
    QString detail; // shown on request in a scrolling field, as it is: lines end with "\n"
};

struct FileRequest {
    enum Mode { Open, Save, Directory };
    Mode mode = Open;
    QString caption;
    QString path;   // folder or proposed file
    QString filter; // "Pliki XML (*.xml)|Wszystkie pliki (*.*)": each entry a name with its patterns
};

// The print preview of captured pages: answers whether the user chose to print.
struct PreviewRequest {
    QString title;
    int pageCount = 0;
    std::function<QImage(int page, double dotsPerInch)> render; // page counts from 0
    int zoomPercent = 120;
    settings::INIClass *settings = nullptr; // keeps the preview's window state
};

// Every message box, question, file dialog and the stop window go through here,
// so that tests can answer them from a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen button, 1-based (0 when the box was closed without one).
    virtual int message(const MessageRequest &request) = 0;
    // The chosen path; empty when cancelled.
    virtual QString file(const FileRequest &request) = 0;
    // True when the user chose to print from the preview.
    virtual bool preview(const PreviewRequest &request);

    static Dialogs &instance();
    // nullptr restores the real dialogs. The caller keeps ownership.
    static void setInstance(Dialogs *dialogs);
};

// Real Qt dialogs.
class QtDialogs : public Dialogs {
public:
    int message(const MessageRequest &request) override;
    QString file(const FileRequest &request) override;
};

bool showPrintPreview(const PreviewRequest &request); // the real preview window

QString displayText(const QString &text); // "|" → line break
// The text with its own "|" kept as written in a message's text (an SQL
// statement's "||" quoted in a refusal), not read as line breaks.
QString asWritten(const QString &text);
QString qtNameFilter(const QString &filter); // "A (*.a)|B (*.b)" → Qt's "A (*.a);;B (*.b)"
QStringList splitButtons(const QString &buttons); // "&Tak|&Nie" → {"&Tak", "&Nie"}

void information(const QString &text);
void warning(const QString &text);
// With a detail the user opens on request (MessageRequest::detail).
void warning(const QString &text, const QString &detail);
// 1-based button of "&Tak|&Nie" (or the given list).
int question(const QString &text, const QString &buttons = kButtonsYesNo, int defaultButton = 1);
inline bool askYes(const QString &text, int defaultButton = 1) { return question(text, kButtonsYesNo, defaultButton) == 1; }

// The runtime's stop window: the text, then end the program or go on. Ending
// hands over to the program-end handler; nothing ends here on its own.
void stop(const QString &text);
void stop(const QString &text, const QString &detail);

QString openFileName(const QString &caption, const QString &path = {}, const QString &filter = {});
QString saveFileName(const QString &caption, const QString &path = {}, const QString &filter = {});
QString directoryName(const QString &caption, const QString &path = {});

} // namespace platform::ui
