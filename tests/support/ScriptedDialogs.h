#pragma once

#include "platform/ui/Dialogs.h"

#include <QList>
#include <QString>

#include <functional>

namespace testsupport {

// Answers the program's dialogs from a script and records what it showed.
// A dialog nobody expected fails the running test.
class ScriptedDialogs : public platform::ui::Dialogs {
public:
    struct Shown {
        bool isFile = false;
        bool isPreview = false;
        platform::ui::MessageRequest message;
        platform::ui::FileRequest file;
        platform::ui::PreviewRequest preview;
        QString text() const { return isPreview ? preview.title : isFile ? file.caption : message.text; }
    };

    // The next message must contain the text; it is answered with the 1-based button.
    void expectMessage(const QString &textContains, int answer = 1);
    // The same, and whileShown runs as the message is shown, before it is answered.
    void expectMessage(const QString &textContains, int answer, std::function<void()> whileShown);
    // The next file dialog is answered with the path (empty = cancelled).
    void expectFile(const QString &answer);
    // The next dialog is the print preview; the user prints from it or closes it.
    void expectPreview(bool print);

    int message(const platform::ui::MessageRequest &request) override;
    QString file(const platform::ui::FileRequest &request) override;
    bool preview(const platform::ui::PreviewRequest &request) override;

    const QList<Shown> &shown() const { return m_shown; }
    QStringList shownTexts() const;
    int pendingCount() const { return int(m_expected.size()); }
    void reset();

private:
    struct Expected {
        bool isFile = false;
        bool isPreview = false;
        QString text;
        int answer = 1;
        QString path;
        std::function<void()> whileShown;
    };
    QList<Expected> m_expected;
    QList<Shown> m_shown;
};

// A file dialog's filter list as Qt's own dialog reads it: each entry with the
// patterns it applies.
QList<std::pair<QString, QStringList>> qtFilterEntries(const QString &filter);
// The entries of a file dialog's filter list that Qt reads without a name or
// without a file pattern of their own ("Pliki wymiany (ZQ-NOX)" filters on a
// file named ZQ-NOX); each entry as Qt shows it, with the patterns it applies.
QStringList filterFaults(const QString &filter);

// The instance the tests install for the whole run.
ScriptedDialogs &dialogs();

} // namespace testsupport
