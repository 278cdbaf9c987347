/*
 * Checks that saving either replaces a file completely or leaves the old one as it was, with a
 * sentence that says why. The steps under test are open, write and commit, with the error read
 * from the same object afterwards; the one-step function gives the same kind of result through its
 * error argument. One test makes the saves fail for lack of room on a small disk. The other uses a
 * scratch folder for replacing, cancelling, dropping and refused paths.
 */
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/ScratchFiles.h"

#include "platform/files/SavedFile.h"

#include <QDir>

#include <functional>

using platform::files::SavedFile;

class SavedFileTest : public testsupport::ZqTest, protected testsupport::ScratchFiles {};

// The final flush is where a small file meets a full disk, a write part way
// where a large one outgrows the room left: the old file stays, nothing is
// reported as saved, and the sentence names the file and the system's reason.
TEST_F(SavedFileTest, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    // 100 bytes with the line end, so the 2000 writes of the last case come to 200000 bytes
    // against a room of 16384.
    const QByteArray line = QByteArray(99, 'x') + '\n';
    const struct {
        const char *name;
        std::function<bool(const QString &path, QString *error)> save;
        // Left at 0 for the first three cases, whose contents are only a few bytes long; any room
        // left could let them succeed.
        qint64 room = 0;
    } cases[] = {
        {"one step", [](const QString &path, QString *error) { return platform::files::saveFile(path, "nowy plik\r\n", error); }},
        {"line by line",
         [](const QString &path, QString *error) {
             SavedFile file(path);
             // The chain stops at the first step that fails, so commit is not reached after a
             // failed write. The error is copied out before the object goes away with the lambda.
             const bool saved = file.open() && file.write("pierwsza\r\n") && file.write("druga\r\n") && file.commit();
             *error = file.error();
             return saved;
         }},
        {"through the device",
         [](const QString &path, QString *error) {
             SavedFile file(path);
             // Writes past SavedFile's own write(), so a byte count is compared here, and commit
             // still has to report a loss that the device's buffer hid.
             const bool saved = file.open() && file.device().write("bajty", 5) == 5 && file.commit();
             *error = file.error();
             return saved;
         }},
        {"outgrowing the room left",
         [&line](const QString &path, QString *error) {
             SavedFile file(path);
             bool saved = file.open();
             // Ends at the first refused write; the commit below is tried only when all the writes
             // were accepted.
             for (int i = 0; saved && i < 2000; ++i)
                 saved = file.write(line);
             saved = saved && file.commit();
             *error = file.error();
             return saved;
         },
         16384},
    };
    for (const auto &c : cases) {
        testsupport::FullDisk disk;
        // The old file has to be stored before the disk is filled, while there is room for it.
        disk.put(QStringLiteral("stary.txt"), "stara treść\r\n");
        disk.fillLeaving(c.room);
        QString error;
        const bool saved = c.save(disk.path(QStringLiteral("stary.txt")), &error);
        disk.empty();
        EXPECT_FALSE(saved) << c.name;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można zapisać pliku „%1”: ")
                                         .arg(QDir::toNativeSeparators(disk.path(QStringLiteral("stary.txt"))))))
            << c.name << ": " << error.toStdString();
        // Start and end are checked apart and may share the colon, so words between the path and
        // the system's reason are allowed but not required.
        EXPECT_TRUE(error.endsWith(QStringLiteral(": %1.").arg(disk.reason()))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(disk.contents(QStringLiteral("stary.txt")), QByteArray("stara treść\r\n")) << c.name;
        // The listing holds the old file alone, so a partly written temporary file left on the
        // disk would fail here.
        EXPECT_EQ(disk.written(), QStringList{QStringLiteral("stary.txt")}) << c.name << ": nothing else is left behind";
    }
}

TEST_F(SavedFileTest, AFileIsWrittenWholeOrNotAtAll)
{
    QString error;
    ASSERT_TRUE(platform::files::saveFile(path(QStringLiteral("a.txt")), "pierwszy", &error)) << error.toStdString();
    // The second text is shorter than the first, so an overwrite in place that left the old tail
    // would show in the contents.
    ASSERT_TRUE(platform::files::saveFile(path(QStringLiteral("a.txt")), "drugi", &error));
    EXPECT_EQ(contents(path(QStringLiteral("a.txt"))), QByteArray("drugi"));

    {
        SavedFile cancelled(path(QStringLiteral("a.txt")));
        ASSERT_TRUE(cancelled.open());
        cancelled.write("trzeci");
        // The reason given here becomes the end of the error sentence, and the commit that follows
        // must fail without replacing that reason.
        cancelled.cancel(QStringLiteral("przerwano"));
        EXPECT_FALSE(cancelled.commit());
        EXPECT_EQ(cancelled.error(),
                  QStringLiteral("Nie można zapisać pliku „%1”: przerwano.").arg(QDir::toNativeSeparators(path(QStringLiteral("a.txt")))));
    }
    {
        // The block ends the object's life before the contents are checked, so this covers what
        // destruction does with an uncommitted write.
        SavedFile dropped(path(QStringLiteral("a.txt")));
        ASSERT_TRUE(dropped.open());
        dropped.write("czwarty"); // never committed
    }
    EXPECT_EQ(contents(path(QStringLiteral("a.txt"))), QByteArray("drugi"));

    // The first row leaves its reason empty because the system words it; contains() then holds for
    // any text, and only the start of the sentence is checked.
    const struct {
        QString path;
        const char *reason;
    } refused[] = {
        {path(QStringLiteral("brak/folderu/a.txt")), ""},
        {dir.path(), "to jest folder"},
        {QString(), "nie podano nazwy pliku"},
    };
    for (const auto &r : refused) {
        EXPECT_FALSE(platform::files::saveFile(r.path, "x", &error)) << r.path.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Nie można zapisać pliku „"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(r.reason))) << error.toStdString();
    }
    // Hidden files are listed as well, so a temporary file with a hidden name would be noticed
    // after the cancelled, dropped and refused saves.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
}
