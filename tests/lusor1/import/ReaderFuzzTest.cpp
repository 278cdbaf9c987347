// Damaged files for both readers, from a fixed seed and a fixed number of
// cases: never a crash, never a half-written batch, and every refusal told
// with the file (and line) it concerns.
#include "ReaderFixtures.h"
#include "ReaderTestSupport.h"

#include "support/ScriptedDialogs.h"

#include "lusor1/common/TextUtilities.h"
#include "lusor1/import/PayrollReader.h"
#include "lusor1/import/TextFolderReader.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// With six kinds of damage taken in turn, 40 cases give the first four kinds seven turns each and
// the last two six.
constexpr int kCases = 40;

// Answers every question (mostly "Kontynuuj") and keeps what was shown.
class AnsweringDialogs : public platform::ui::Dialogs {
public:
    // Takes over as the program's dialogs for as long as it lives, so it must exist before the
    // reader runs; the destructor hands back to the scripted dialogs. The generator is the test's
    // own, held by reference, so an answer drawn here also shifts the damage of later cases.
    explicit AnsweringDialogs(std::mt19937 &random) : m_random(random) { Dialogs::setInstance(this); }
    ~AnsweringDialogs() override { Dialogs::setInstance(&testsupport::dialogs()); }
    int message(const platform::ui::MessageRequest &request) override
    {
        shown << request;
        // A number is drawn only for a two-button question, and about one in five of those is
        // answered 2; everything else gets 1.
        return request.buttons.size() == 2 && m_random() % 5 == 0 ? 2 : 1;
    }
    QString file(const platform::ui::FileRequest &) override { return {}; }

    QList<platform::ui::MessageRequest> shown;

private:
    std::mt19937 &m_random;
};

// Count has to stay last: the tests choose a kind as i % Count, so case 8 gets 8 % 6 = 2,
// HugeField.
enum class Damage { TruncatedLines, WrongCodePage, HugeField, BinaryNoise, MissingFile, EmptyFolder, Count };

const char *damageName(Damage d)
{
    // Indexed by the enum value, so the order must follow Damage; Count has no entry.
    static const char *names[] = {"truncated lines", "wrong code page", "100000-character field", "binary noise",
                                  "missing file", "empty folder"};
    return names[int(d)];
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Damages one file of the folder (or the folder itself); mazovia tells the files' code page.
QString damage(const QString &folder, Damage kind, bool mazovia, std::mt19937 &random)
{
    QDir dir(folder);
    // Sorted by name, so the same random number picks the same file on every run.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty())
        return {};
    const QString file = dir.filePath(files[random() % files.size()]);
    QByteArray bytes = readAll(file);
    // split gives at least one element even for an empty file, so the modulo by lines.size() below
    // is defined. A CR stays at the end of its line.
    QList<QByteArray> lines = bytes.split('\n');
    switch (kind) {
    case Damage::TruncatedLines:
        for (int i = 0; i < 3; ++i) {
            QByteArray &line = lines[random() % lines.size()];
            // Keeps 0 to size - 1 bytes, so a non-empty line loses at least its last byte; an
            // empty one is kept away from the modulo by zero. The same line may be drawn more than
            // once.
            line.truncate(line.isEmpty() ? 0 : qsizetype(random() % line.size()));
        }
        bytes = lines.join('\n');
        break;
    // Decoded by its real code page and encoded anew, a Polish letter takes two bytes, while
    // digits and semicolons keep their one.
    case Damage::WrongCodePage:
        // Written by a program that knew only UTF-8.
        bytes = (mazovia ? lusor1::MAZOVIATOWINDOWS(bytes) : platform::text::fromWindows1250(bytes)).toUtf8();
        break;
    case Damage::HugeField: {
        QByteArray &line = lines[random() % lines.size()];
        // The field grows just before the first semicolon at or after a random place, or at the
        // line's end when none follows; qMax keeps the modulo off zero for an empty line.
        const qsizetype at = line.indexOf(';', qsizetype(random() % qMax<qsizetype>(1, line.size())));
        const QByteArray field = random() % 2 ? QByteArray(100000, '7') : QByteArray(100000, 'A');
        line.insert(at < 0 ? line.size() : at, field);
        bytes = lines.join('\n');
        break;
    }
    case Damage::BinaryNoise: {
        QByteArray noise(1 + random() % 4096, Qt::Uninitialized);
        for (char &c : noise)
            c = char(random() % 256);
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random() % bytes.size());
        // Overwrites up to the file's end and may run past it: 300 bytes of noise at 900 in a file
        // of 1000 replace 100 and leave 1200.
        bytes.replace(at, qMin<qsizetype>(noise.size(), bytes.size() - at), noise);
        break;
    }
    case Damage::MissingFile:
        QFile::remove(file);
        // Returns here because writeAll below would create the file again.
        return file;
    case Damage::EmptyFolder:
        for (const QString &name : files)
            QFile::remove(dir.filePath(name));
        return folder;
    case Damage::Count:
        break;
    }
    writeAll(file, bytes);
    return file;
}

} // namespace

class ReaderFuzzTest : public ReaderTest {
protected:
    // A refusal names its file: a faulty line with its number, a missing file by its name.
    void expectToldWhere(const QList<platform::ui::MessageRequest> &shown, const platform::files::LineErrors &errors)
    {
        // The error list may be empty here, but silence is a failure. A two-button request is
        // taken as the question about a faulty line and must name both file and line.
        ASSERT_FALSE(shown.isEmpty()) << "nothing staged and nothing said";
        for (const auto &error : errors.list()) {
            EXPECT_FALSE(error.file.isEmpty());
            EXPECT_FALSE(error.message.isEmpty());
        }
        for (const auto &request : shown) {
            if (request.buttons.size() == 2) {
                EXPECT_TRUE(request.text.contains(QStringLiteral("Plik \"")) && request.text.contains(QStringLiteral("błąd w linii nr: ")))
                    << request.text.toStdString();
            }
        }
    }
};

TEST_F(ReaderFuzzTest, DamagedPayrollFilesNeverLeaveHalfABatch)
{
    std::mt19937 random(20261214);
    for (int i = 0; i < kCases; ++i) {
        const auto kind = Damage(i % int(Damage::Count));
        SCOPED_TRACE(std::to_string(i) + ": " + damageName(kind));
        QTemporaryDir folder;
        const auto fixture = fixtures::writePayroll(folder.path(), {8, 3, 1, unsigned(i)});
        damage(folder.path(), kind, true, random);

        AnsweringDialogs answers(random);
        lusor1::PayrollReader reader(db());
        const qint64 batch = reader.read({fixture.listPostings, fixture.contractPostings});
        if (batch == 0) {
            expectNothingStaged();
            expectToldWhere(answers.shown, reader.errors());
            if (!reader.errors().isEmpty()) {
                EXPECT_TRUE(answers.shown.last().text.contains(QStringLiteral("Plik \"")));
            }
        } else {
            EXPECT_TRUE(reader.errors().isEmpty());
            // Both postings files were passed, so a complete batch holds two documents.
            EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_TRANSAKCJI = ?"), {batch}), 2);
            EXPECT_EQ(count(QStringLiteral("TRANSAKCJA")), 1);
            // The next case counts whole tables, so this batch, and its staged rows with it, must
            // be gone by then.
            db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
        }
    }
}

TEST_F(ReaderFuzzTest, DamagedTextFoldersNeverLeaveHalfABatch)
{
    std::mt19937 random(20261215);
    const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
    for (int i = 0; i < kCases; ++i) {
        const auto kind = Damage(i % int(Damage::Count));
        SCOPED_TRACE(std::to_string(i) + ": " + damageName(kind));
        QTemporaryDir folder;
        fixtures::writeTextFolder(folder.path(), {12, 4, unsigned(i)});
        damage(folder.path(), kind, false, random);

        AnsweringDialogs answers(random);
        lusor1::TextFolderReader reader(db());
        const auto result = reader.ReadTextFolder(folder.path(), lusor1::TextFolderKind::Full);
        if (result.batch == 0) {
            EXPECT_EQ(count(QStringLiteral("TRANSAKCJA")), 0);
            expectNothingStaged();
            expectToldWhere(answers.shown, reader.errors());
        } else {
            // Every work header became a staged document but those refused for
            // a line left out, and a staged document has every line of it.
            EXPECT_EQ(count(QStringLiteral("QJ_NAG_DOK"), QStringLiteral("ID_TRANSAKCJI = ?"), {result.batch}),
                      count(QStringLiteral("QJ_TXT_NAGDOK"), QStringLiteral("ID_UZYTKOWNIKA = ?"), {user}) - result.refusedDocuments);
            // ID_DOKUMENTU_NOX carries the work header's id, which ties the two sides together:
            // with 12 intact headers and one refused, 11 documents of three lines give 33 on both
            // sides.
            EXPECT_EQ(count(QStringLiteral("QJ_POZ_DOK")),
                      count(QStringLiteral("QJ_TXT_POZDOK P"),
                            QStringLiteral("P.ID_UZYTKOWNIKA = ? AND P.ID_NAG_DOK IN (SELECT ID_DOKUMENTU_NOX FROM QJ_NAG_DOK "
                                           "WHERE ID_TRANSAKCJI = ?)"),
                            {user, result.batch}));
            db().exec(QStringLiteral("DELETE FROM TRANSAKCJA"));
        }
    }
}
