#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

void ScriptedDialogs::expectMessage(const QString &textContains, int answer)
{
    m_expected.append({false, false, textContains, answer, {}});
}

void ScriptedDialogs::expectFile(const QString &answer)
{
    m_expected.append({true, false, {}, 0, answer});
}

void ScriptedDialogs::expectPreview(bool print)
{
    m_expected.append({false, true, {}, print ? 1 : 0, {}});
}

int ScriptedDialogs::message(const platform::ui::MessageRequest &request)
{
    Shown shown;
    shown.message = request;
    m_shown.append(shown);
    const int cancel = request.buttons.isEmpty() ? 1 : int(request.buttons.size());
    if (m_expected.isEmpty() || m_expected.first().isFile || m_expected.first().isPreview) {
        ADD_FAILURE() << "Unexpected message box \"" << request.caption.toStdString() << "\": " << request.text.toStdString();
        return cancel;
    }
    const Expected expected = m_expected.takeFirst();
    EXPECT_TRUE(request.text.contains(expected.text))
        << "Message \"" << request.text.toStdString() << "\" does not contain \"" << expected.text.toStdString() << "\"";
    return expected.answer;
}

QString ScriptedDialogs::file(const platform::ui::FileRequest &request)
{
    Shown shown;
    shown.isFile = true;
    shown.file = request;
    m_shown.append(shown);
    if (m_expected.isEmpty() || !m_expected.first().isFile) {
        ADD_FAILURE() << "Unexpected file dialog: " << request.caption.toStdString();
        return {};
    }
    return m_expected.takeFirst().path;
}

bool ScriptedDialogs::preview(const platform::ui::PreviewRequest &request)
{
    Shown shown;
    shown.isPreview = true;
    shown.preview = request;
    m_shown.append(shown);
    if (m_expected.isEmpty() || !m_expected.first().isPreview) {
        ADD_FAILURE() << "Unexpected print preview: " << request.title.toStdString();
        return false;
    }
    return m_expected.takeFirst().answer == 1;
}

QStringList ScriptedDialogs::shownTexts() const
{
    QStringList texts;
    for (const Shown &shown : m_shown)
        texts << shown.text();
    return texts;
}

void ScriptedDialogs::reset()
{
    m_expected.clear();
    m_shown.clear();
}

ScriptedDialogs &dialogs()
{
    static ScriptedDialogs instance;
    return instance;
}

} // namespace testsupport
