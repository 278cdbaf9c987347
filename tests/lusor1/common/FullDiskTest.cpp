/*
 * Runs four kinds of writer through one function type that takes a path and returns success. For
 * each, an old file is put on the disk, the disk is filled, the writer runs, and the disk is
 * emptied before the results are read. The dialog script expects the warning and records it, so
 * that its text and kind can be examined afterwards.
 */
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/QueueFiles.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/common/XmlWriters.h"
#include "lusor1/import/ImportLog.h"
#include "lusor1/posting/CodeEditor.h"

#include "platform/runtime/Queue.h"

#include <QDir>

#include <functional>

using testsupport::dialogs;

namespace {

// The smallest record the queue writer takes: one text column, described by a static list so that
// the returned reference stays valid.
struct Line {
    QString text;
    static const QList<platform::runtime::QueueField<Line>> &queueFields()
    {
        static const QList<platform::runtime::QueueField<Line>> fields{platform::runtime::textField("TEKST", &Line::text)};
        return fields;
    }
};

} // namespace

class FullDiskTest : public testsupport::DbTest {};

// A small file is buffered whole and meets the full disk only at the last
// flush: every writer of the library says so in a warning, names the file and
// the system's reason, and the old file stays as it was.
TEST_F(FullDiskTest, EveryWriterKeepsTheOldFileAndSaysWhy)
{
    useDemoFirm();
    // Gives the import log a row to save; a log without rows might have nothing to flush.
    db().exec(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) VALUES ('FV/1', 'Okres zamknięty', 1)"));
    const struct {
        const char *name;
        const char *message;
        std::function<bool(const QString &path)> write;
    } cases[] = {
        {"queue file", "Nie można zapisać pliku",
         [](const QString &path) {
             return lusor1::EXPORTQUEUETOFILE(platform::runtime::Queue<Line>{{QStringLiteral("kontrahent")}}, path);
         }},
        {"XML file", "Wystąpił błąd zapisu do pliku.",
         [](const QString &path) { return lusor1::SQL2XMLWRITER(QStringLiteral("pr_xml_Przyklad (1)"), path) == lusor1::XmlWritten; }},
        {"procedure text", "Nie można zapisać pliku",
         [](const QString &path) {
             lusor1::CodeEditor editor;
             editor.setText(QStringLiteral("SELECT 1 AS A;"));
             QString error;
             const bool saved = editor.saveFile(path, &error);
             // saveFile hands its reason back as text, so the warning is raised here to let this
             // case go through the same checks as the others.
             if (!saved)
                 platform::ui::warning(error);
             return saved;
         }},
        {"import log", "Nie można zapisać pliku",
         [](const QString &path) { return lusor1::ImportLogWindow(lusor1::windowServices()).saveTo(path); }},
    };
    for (const auto &c : cases) {
        // A new disk for each writer keeps the files of one case out of the list checked for the
        // next.
        testsupport::FullDisk disk;
        const QString file = disk.path(QStringLiteral("plik.txt"));
        disk.put(QStringLiteral("plik.txt"), "stara treść\r\n");
        disk.fill();
        dialogs().expectMessage(QString::fromUtf8(c.message));
        const bool written = c.write(file);
        // Emptied before the checks, because a failing ASSERT leaves the test at once and would
        // otherwise leave the disk full.
        disk.empty();
        EXPECT_FALSE(written) << c.name;
        ASSERT_FALSE(dialogs().shown().isEmpty()) << c.name;
        const platform::ui::MessageRequest &told = dialogs().shown().last().message;
        EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(file))) << c.name;
        EXPECT_TRUE(told.text.contains(disk.reason())) << c.name << ": " << told.text.toStdString();
        EXPECT_EQ(told.kind, platform::ui::MessageKind::Warning) << c.name;
        EXPECT_EQ(disk.contents(QStringLiteral("plik.txt")), QByteArray("stara treść\r\n")) << c.name;
        // No second name may appear, so a writer that left its partly written text beside the
        // target would fail here.
        EXPECT_EQ(disk.written(), QStringList{QStringLiteral("plik.txt")}) << c.name;
        // Drops the recorded warning; otherwise a writer that said nothing could pass on the
        // message of the one before.
        dialogs().reset();
    }
}
