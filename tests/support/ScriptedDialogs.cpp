/*
 * Stands in for the user at the program's dialogs. Tests queue their answers in one list, in the
 * order the dialogs will open; each dialog call first records its request, then takes the head of
 * that list if it is of the same kind. Otherwise the running test fails, the caller gets a
 * fallback answer and the head stays queued for a later dialog. The filter functions at the end
 * let Qt parse a file dialog's filter and judge what it made of it.
 */
#include "ScriptedDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>

#include <gtest/gtest.h>

namespace testsupport {

void ScriptedDialogs::expectMessage(const QString &textContains, int answer)
{
    m_expected.append({false, false, textContains, answer, {}, {}});
}

void ScriptedDialogs::expectMessage(const QString &textContains, int answer, std::function<void()> whileShown)
{
    m_expected.append({false, false, textContains, answer, {}, std::move(whileShown)});
}

void ScriptedDialogs::expectFile(const QString &answer)
{
    m_expected.append({true, false, {}, 0, answer, {}});
}

void ScriptedDialogs::expectPreview(bool print)
{
    m_expected.append({false, true, {}, print ? 1 : 0, {}, {}});
}

int ScriptedDialogs::message(const platform::ui::MessageRequest &request)
{
    Shown shown;
    shown.message = request;
    m_shown.append(shown);
    // Answers count from 1, so the fallback is the last button: three buttons give 3, none give 1.
    const int cancel = request.buttons.isEmpty() ? 1 : int(request.buttons.size());
    if (m_expected.isEmpty() || m_expected.first().isFile || m_expected.first().isPreview) {
        ADD_FAILURE() << "Unexpected message box \"" << request.caption.toStdString() << "\": " << request.text.toStdString();
        return cancel;
    }
    // Taken off before whileShown runs, so a dialog opened from there meets the next expectation.
    // A wrong text fails the test but still uses up the entry and returns its answer.
    const Expected expected = m_expected.takeFirst();
    EXPECT_TRUE(request.text.contains(expected.text))
        << "Message \"" << request.text.toStdString() << "\" does not contain \"" << expected.text.toStdString() << "\"";
    if (expected.whileShown)
        expected.whileShown();
    return expected.answer;
}

QString ScriptedDialogs::file(const platform::ui::FileRequest &request)
{
    Shown shown;
    shown.isFile = true;
    shown.file = request;
    m_shown.append(shown);
    if (request.mode != platform::ui::FileRequest::Directory) {
        const QStringList faults = filterFaults(request.filter);
        EXPECT_TRUE(faults.isEmpty()) << "file dialog \"" << request.caption.toStdString() << "\" filters on "
                                      << faults.join(QStringLiteral("; ")).toStdString();
    }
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
    // expectPreview() stores 1 for printing and 0 for closing.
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
    // Expectations still waiting are dropped without a failure, so pendingCount() has to be read
    // before this.
    m_expected.clear();
    m_shown.clear();
}

QList<std::pair<QString, QStringList>> qtFilterEntries(const QString &filter)
{
    // Qt's own dialog reads the list and applies each entry's patterns to its model.
    QFileDialog dialog;
    // Qt's own widget dialog holds the QFileSystemModel looked up below. Without a model each
    // entry comes back with no patterns, which filterFaults() reports.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(platform::ui::qtNameFilter(filter));
    auto *model = dialog.findChild<QFileSystemModel *>();
    QList<std::pair<QString, QStringList>> entries;
    for (const QString &entry : dialog.nameFilters()) {
        dialog.selectNameFilter(entry);
        entries.append({entry, model ? model->nameFilters() : QStringList()});
    }
    return entries;
}

QStringList filterFaults(const QString &filter)
{
    if (filter.isEmpty())
        return {};
    QStringList faults;
    for (const auto &[entry, patterns] : qtFilterEntries(filter)) {
        // An entry that is nothing but its patterns has no name: "*.txt" with the pattern "*.txt"
        // is a fault, while "Text (*.txt)" with the same pattern passes.
        const bool named = !patterns.isEmpty() && patterns.join(QLatin1Char(' ')) != entry.trimmed();
        const bool filePatterns = std::all_of(patterns.begin(), patterns.end(), [](const QString &pattern) {
            return pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('.'));
        });
        if (!named || !filePatterns)
            faults << QStringLiteral("„%1” → %2").arg(entry, patterns.join(QLatin1Char(' ')));
    }
    return faults;
}

ScriptedDialogs &dialogs()
{
    // Lives from the first call on, so expectations and records carry over between tests until
    // reset().
    static ScriptedDialogs instance;
    return instance;
}

} // namespace testsupport
