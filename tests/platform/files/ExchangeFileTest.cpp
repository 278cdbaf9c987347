/*
 * Tests the exchange file container from both ends: a writer stores typed records under a family
 * name and an owner's password, and a reader hands them back in key order. The fixture writes a
 * small known file, and a test either reads it, rewrites it, or changes a copy through plain
 * SQLite before opening it again. Nothing appears under the target name until the writer commits,
 * so setup that forgets the commit has no file to read. Refusals arrive as ExchangeFileError and
 * are checked by a fragment of their Polish text, so rewording a message means changing the tables
 * of cases here.
 */
#include "platform/files/ExchangeFile.h"
#include "platform/settings/PasswordHash.h"

#include "support/Fixtures.h"
#include "support/ScratchFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using namespace platform::files;
using platform::text::Decimal;

const QString kFamily = QStringLiteral("Testowe pliki");
const QString kPassword = QStringLiteral("abcd12");

// A table with a field of every type; the key sorts the first field from the highest.
const ExchangeLayout &sample()
{
    // The number given to decimalField is a size in bytes: 8 bytes make DECIMAL(15, 2) in the
    // messages checked below. decimalDigitsField takes digits instead, so MARZA is DECIMAL(6, 2)
    // in 4 bytes. OPIS keeps one of its 11 places back and holds 10 characters. The last list of a
    // key names its descending fields.
    static const ExchangeLayout layout(
        QStringLiteral("Probka"), QStringLiteral("PRB_EX"),
        {decimalField(QStringLiteral("ID"), 10), longField(QStringLiteral("GRUPA")), byteField(QStringLiteral("FLAGA")),
         shortField(QStringLiteral("KROTKA")), realField(QStringLiteral("RZECZ")), decimalField(QStringLiteral("KWOTA"), 8, 2),
         decimalField(QStringLiteral("KURS"), 8, 8), decimalDigitsField(QStringLiteral("MARZA"), 6, 2), cstringField(QStringLiteral("OPIS"), 11), stringField(QStringLiteral("NUMER"), 6)},
        {{QStringLiteral("PK_PROBKA"), {QStringLiteral("ID")}, ExchangeKey::Primary, {QStringLiteral("ID")}},
         {QStringLiteral("PROBKA_GRUPA_ID"), {QStringLiteral("GRUPA"), QStringLiteral("ID")}, ExchangeKey::Duplicates, {}}});
    return layout;
}

// A second table with no keys, which the sample file holds empty; it shows whether writing or
// rewriting one table affects its neighbour.
const ExchangeLayout &other()
{
    static const ExchangeLayout layout(QStringLiteral("Inna"), QStringLiteral("INN_EX"), {longField(QStringLiteral("N"))});
    return layout;
}

// The values sit at the edges of their fields: KWOTA uses all 15 digits (-1234567890123.45) and
// MARZA is the largest DECIMAL(6, 2), 9999.99. KURS is 432150000 units at 8 places, that is
// 4.32150000. The text must stay within 10 characters or append refuses the record.
ExchangeRecord sampleRecord(qint64 id, int group, const QString &text)
{
    ExchangeRecord r(sample());
    r.set("ID", id);
    r.set("GRUPA", group);
    r.set("FLAGA", 1);
    r.set("KROTKA", -300);
    r.set("RZECZ", 85010112345.0);
    r.set("KWOTA", Decimal::fromUnits(-123456789012345, 2));
    r.set("KURS", Decimal::fromUnits(432150000, 8));
    r.set("MARZA", Decimal::fromUnits(999999, 2));
    r.set("OPIS", text);
    r.set("NUMER", "F/1");
    return r;
}

// Reads on from where the reader stands to the end of its range and collects field 0, so the
// layout must begin with an integer field. A damaged record throws out of next() and passes
// through here to the caller.
QList<qint64> ids(ExchangeReader &reader)
{
    QList<qint64> result;
    ExchangeRecord r(reader.layout());
    while (reader.next(r))
        result << r.integer(0);
    return result;
}

class ExchangeFileTest : public testsupport::ZqTest, public testsupport::ScratchFiles {
protected:
    // Groups come from i % 2, so IDs 1, 3 and 5 land in group 1 and IDs 2 and 4 in group 0; the
    // key tests count on this split. The text carries Polish letters so that the character
    // conversion is exercised too.
    QString writeSample(const QString &name = QStringLiteral("a.exv"))
    {
        const QString file = path(name);
        ExchangeFileWriter w(file, kFamily, kPassword);
        w.createTable(sample());
        for (int i = 1; i <= 5; ++i)
            w.append(sampleRecord(i, i % 2, QStringLiteral("Zażółć %1").arg(i)));
        w.createTable(other());
        w.commit();
        return file;
    }

    // Changes the stored file behind the container's back.
    void tamper(const QString &file, const QStringList &statements)
    {
        {
            // The inner block ends the query and the connection object before removeDatabase runs;
            // Qt warns and leaves queries broken if a connection is removed while still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            for (const QString &sql : statements)
                EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
    }

    // Hidden files are listed as well, so a temporary file with a leading dot would not go
    // unnoticed.
    QStringList leftovers() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(ExchangeFileTest, WritesAndReadsEveryTypeExactlyInKeyOrder)
{
    const QString file = writeSample();
    ExchangeFile f(file, kFamily, kPassword);
    // Inna comes first although Probka was created first, so the list does not follow the order of
    // creation.
    EXPECT_EQ(f.tables(), (QStringList{QStringLiteral("Inna"), QStringLiteral("Probka")}));
    // Table names are found regardless of case: the file holds Probka.
    EXPECT_TRUE(f.hasTable(QStringLiteral("PROBKA")));
    EXPECT_EQ(f.count(QStringLiteral("Probka")), 5);

    ExchangeReader all = f.reader(sample());
    // With no key named, the reader follows the primary key, whose ID is descending.
    EXPECT_EQ(ids(all), (QList<qint64>{5, 4, 3, 2, 1}));

    // The last argument names the leading key fields that start() fixes to a value. Within the
    // group the records follow ID upwards, since this key has no descending fields. A second
    // start() moves the same reader to another group.
    ExchangeReader byGroup = f.reader(sample(), QStringLiteral("PROBKA_GRUPA_ID"), {QStringLiteral("GRUPA")});
    byGroup.start({1});
    EXPECT_EQ(ids(byGroup), (QList<qint64>{1, 3, 5}));
    byGroup.start({0});
    EXPECT_EQ(ids(byGroup), (QList<qint64>{2, 4}));

    ExchangeReader one = f.reader(sample());
    ExchangeRecord r(sample());
    ASSERT_TRUE(one.next(r));
    EXPECT_EQ(r.integer("KROTKA"), -300);
    EXPECT_EQ(r.real("RZECZ"), 85010112345.0);
    EXPECT_EQ(r.decimal("KWOTA").toString(), QStringLiteral("-1234567890123.45"));
    EXPECT_EQ(r.decimal("KURS").toString(), QStringLiteral("4.32150000"));
    EXPECT_EQ(r.text("OPIS"), QStringLiteral("Zażółć 5"));
    EXPECT_EQ(r.text("NUMER"), QStringLiteral("F/1   ")) << "blank-padded to its width";
    EXPECT_EQ(r.decimal("MARZA").toString(), QStringLiteral("9999.99"));
    // The bytes of each field in layout order, from the 10 of ID to the 6 of NUMER.
    EXPECT_EQ(sample().recordSize(), 10 + 4 + 1 + 2 + 8 + 8 + 8 + 4 + 11 + 6);
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("a.exv")}) << "no temporary file stays";
    EXPECT_TRUE(QFileInfo(file).permissions() & QFile::ReadOther) << "other programs read the file too";
}

TEST_F(ExchangeFileTest, OpeningRefusesWhatIsNoFileOfTheFamilyOrOwner)
{
    const QString good = writeSample();
    const QString text = path(QStringLiteral("tekst.exv"));
    put(text, "To nie jest plik wymiany, tylko zwykły tekst.\n");
    const QString plainDb = path(QStringLiteral("baza.exv"));
    QFile::copy(good, plainDb);
    // What remains is a sound SQLite database that lacks the container's own table, so being
    // readable by the engine is not enough to be accepted.
    tamper(plainDb, {QStringLiteral("DROP TABLE ZQ_EXCHANGE")});
    const QString newer = path(QStringLiteral("nowszy.exv"));
    QFile::copy(good, newer);
    tamper(newer, {QStringLiteral("UPDATE ZQ_EXCHANGE SET VALUE = '2' WHERE NAME = 'FORMAT_VERSION'")});
    const QString truncated = path(QStringLiteral("ucięty.exv"));
    put(truncated, contents(good).left(int(contents(good).size() / 2)));
    const QString empty = path(QStringLiteral("pusty.exv"));
    // SQLite takes a file of zero length for a new, empty database, so this case has to be refused
    // by the container's own checks.
    put(empty, {});
    // Its owner's hash asks for 20 million rounds: about ten seconds of work, were it computed.
    const QString heavy = path(QStringLiteral("ciężki.exv"));
    QFile::copy(good, heavy);
    // The replacement finds its text only while the writer stores 120000 rounds. If that count
    // changes, nothing is replaced, the file opens with the right password and the case fails;
    // adjust both updates and the last message below together.
    tamper(heavy, {QStringLiteral("UPDATE ZQ_EXCHANGE SET VALUE = replace(VALUE, '$120000$', '$20000000$') WHERE NAME = 'OWNER_PASSWORD'")});
    // Every thousand grouped alike, the first group of a long count too.
    const QString heavier = path(QStringLiteral("cięższy.exv"));
    QFile::copy(good, heavier);
    tamper(heavier, {QStringLiteral("UPDATE ZQ_EXCHANGE SET VALUE = replace(VALUE, '$120000$', '$2000000000$') WHERE NAME = 'OWNER_PASSWORD'")});

    const struct {
        QString file;
        QString family;
        QString password;
        const char *message;
    } cases[] = {
        {path(QStringLiteral("brak.exv")), kFamily, kPassword, "Nie ma pliku wymiany"},
        {text, kFamily, kPassword, "nie jest plikiem wymiany"},
        {empty, kFamily, kPassword, "nie jest plikiem wymiany"},
        {plainDb, kFamily, kPassword, "nie jest plikiem wymiany"},
        {good, QStringLiteral("Środki trwałe"), kPassword, "innego rodzaju („Testowe pliki”)"},
        {newer, kFamily, kPassword, "nowszej wersji formatu (2)"},
        {good, kFamily, QStringLiteral("abcd13"), "innym hasłem właściciela"},
        {truncated, kFamily, kPassword, "uszkodzony"},
        {heavy, kFamily, kPassword, "ciężki.exv” żąda 20\u00a0000\u00a0000 powtórzeń skrótu hasła właściciela"},
        {heavier, kFamily, kPassword, "żąda 2\u00a0000\u00a0000\u00a0000 powtórzeń skrótu hasła właściciela; ten program zapisuje 120\u00a0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The counter is read before and after each opening. The difference may not exceed one
        // ordinary hash, which shows that the files asking for 20 million rounds or more are
        // turned away before the hashing, not after it.
        const qint64 before = platform::settings::hashIterationsComputed();
        try {
            ExchangeFile f(c.file, c.family, c.password);
            ADD_FAILURE() << "opened";
        } catch (const ExchangeFileError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
        EXPECT_LE(platform::settings::hashIterationsComputed() - before, platform::settings::kHashIterations);
    }
}

TEST_F(ExchangeFileTest, PasswordIsStoredOnlyAsSaltedHash)
{
    const QString a = writeSample(QStringLiteral("a.exv"));
    const QString b = writeSample(QStringLiteral("b.exv"));
    EXPECT_FALSE(contents(a).contains(kPassword.toUtf8()));
    // Both files have the same family and password, so only the salt can make their hashes differ.
    // The 60 bytes must reach past the text the two files share; a shorter cut would be found in
    // the other file as well.
    const QByteArray hashA = contents(a).mid(contents(a).indexOf("pbkdf2"), 60);
    EXPECT_FALSE(hashA.isEmpty());
    EXPECT_FALSE(contents(b).contains(hashA)) << "each file gets its own salt";
}

TEST_F(ExchangeFileTest, WriterRefusesValuesThatDoNotFitTheirFields)
{
    // Numbers lie just past the limit where there is one: 256 for a byte, 2147483648 for a LONG,
    // 10000.00 for DECIMAL(6, 2), and 16 digits for KWOTA, which holds 15. The shift starts from a
    // qint64 because the result does not fit an int.
    const struct {
        const char *field;
        std::function<void(ExchangeRecord &)> set;
        const char *message;
    } cases[] = {
        {"OPIS", [](ExchangeRecord &r) { r.set("OPIS", "jedenaście z"); }, "dłuższy niż 10 znaków"},
        {"NUMER", [](ExchangeRecord &r) { r.set("NUMER", "1234567"); }, "dłuższy niż 6 znaków"},
        {"OPIS", [](ExchangeRecord &r) { r.set("OPIS", QStringLiteral("€ i ✓")); }, "spoza strony kodowej"},
        {"OPIS", [](ExchangeRecord &r) { r.set("OPIS", QStringLiteral("a") + QChar(0) + QStringLiteral("b")); }, "znak o kodzie 0"},
        {"FLAGA", [](ExchangeRecord &r) { r.set("FLAGA", 256); }, "FLAGA (256)"},
        {"KROTKA", [](ExchangeRecord &r) { r.set("KROTKA", 40000); }, "KROTKA (40000)"},
        {"GRUPA", [](ExchangeRecord &r) { r.set("GRUPA", qint64(1) << 31); }, "GRUPA (2147483648)"},
        {"KWOTA", [](ExchangeRecord &r) { r.set("KWOTA", Decimal::fromUnits(1000000000000000, 2)); }, "KWOTA (10000000000000.00)"},
        {"MARZA", [](ExchangeRecord &r) { r.set("MARZA", Decimal(10000)); }, "MARZA (10000.00) nie mieści się w polu typu DECIMAL(6, 2)"},
        {"RZECZ", [](ExchangeRecord &r) { r.set("RZECZ", std::numeric_limits<double>::infinity()); }, "RZECZ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        ExchangeFileWriter w(path(QStringLiteral("a.exv")), kFamily, kPassword);
        w.createTable(sample());
        ExchangeRecord r = sampleRecord(1, 1, QStringLiteral("x"));
        // Setting the value stands outside the try block: a record accepts what does not fit, and
        // the refusal has to come from append.
        c.set(r);
        try {
            w.append(r);
            ADD_FAILURE() << "written";
        } catch (const ExchangeFileError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
    }
    EXPECT_TRUE(leftovers().isEmpty()) << "writers never committed leave nothing";
}

TEST_F(ExchangeFileTest, FailedWriteLeavesTheEarlierFileWhole)
{
    const QString file = writeSample();
    const QByteArray before = contents(file);
    {
        // The block destroys the uncommitted writer before the file and the directory are
        // compared.
        ExchangeFileWriter w(file, kFamily, kPassword);
        w.createTable(sample());
        w.append(sampleRecord(1, 1, QStringLiteral("x")));
        // Only the ID repeats; the group differs, and the group key allows duplicates anyway, so
        // the primary key alone causes the refusal.
        EXPECT_THROW(w.append(sampleRecord(1, 2, QStringLiteral("y"))), ExchangeFileError) << "primary key repeated";
    }
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("a.exv")});
}

TEST_F(ExchangeFileTest, RewritingOneTableKeepsTheOthersOnlyWhenAsked)
{
    const QString file = writeSample();
    {
        // Inna is replaced, going from no records to one, while Probka is carried over with its
        // five.
        ExchangeFileWriter w(file, kFamily, kPassword, ExchangeFileWriter::KeepOtherTables);
        w.createTable(other());
        ExchangeRecord r(other());
        r.set("N", 9);
        w.append(r);
        w.commit();
    }
    {
        ExchangeFile f(file, kFamily, kPassword);
        EXPECT_EQ(f.count(QStringLiteral("Probka")), 5);
        EXPECT_EQ(f.count(QStringLiteral("Inna")), 1);
    }
    // Keeping tables means taking over an existing file, so the constructor already refuses one of
    // another family.
    EXPECT_THROW(ExchangeFileWriter(file, QStringLiteral("Inne pliki"), kPassword, ExchangeFileWriter::KeepOtherTables), ExchangeFileError);
    {
        // Without the option the new file holds just what this writer created, so Probka
        // disappears.
        ExchangeFileWriter w(file, kFamily, kPassword);
        w.createTable(other());
        w.commit();
    }
    ExchangeFile f(file, kFamily, kPassword);
    EXPECT_FALSE(f.hasTable(QStringLiteral("Probka")));
}

TEST_F(ExchangeFileTest, ReaderRefusesMissingTablesOtherLayoutsAndDamagedRecords)
{
    const QString file = writeSample();
    const ExchangeLayout wider(QStringLiteral("Probka"), QStringLiteral("PRB_EX"),
                               {decimalField(QStringLiteral("ID"), 10), cstringField(QStringLiteral("OPIS"), 21)});
    const ExchangeLayout missing(QStringLiteral("Brak"), QStringLiteral("BRK_EX"), {longField(QStringLiteral("N"))});
    {
        ExchangeFile f(file, kFamily, kPassword);
        EXPECT_THROW(f.reader(missing), ExchangeFileError);
        try {
            // The layouts are compared when the reader is made, before any record is read.
            f.reader(wider);
            ADD_FAILURE();
        } catch (const ExchangeFileError &e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("pole OPIS jest typu CSTRING(11), a powinno być CSTRING(21)"))) << e.what();
        }
    }
    // Records are numbered in reading order, not by ID. The primary key gives 5, 4, 3, 2, 1, so ID
    // 5 is record 1, ID 4 is record 2 and ID 3 is record 3. The value x'41' is a blob, refused for
    // its type although its byte is a plain letter.
    const struct {
        const char *sql;
        const char *message;
    } damage[] = {
        {"UPDATE Probka SET OPIS = 'o wiele za długi opis' WHERE ID = 3", "rekord 3: tekst pola OPIS jest dłuższy niż 10 znaków"},
        {"UPDATE Probka SET FLAGA = -1 WHERE ID = 5", "rekord 1: wartość pola FLAGA (-1)"},
        {"UPDATE Probka SET OPIS = x'41' WHERE ID = 4", "rekord 2: pole OPIS nie jest tekstem"},
    };
    for (const auto &d : damage) {
        SCOPED_TRACE(d.message);
        const QString copy = path(QStringLiteral("kopia.exv"));
        // QFile::copy does not overwrite, so the copy of the previous round must go first.
        QFile::remove(copy);
        QFile::copy(file, copy);
        // STRICT tables refuse wrong types; a damaged file may still hold them.
        tamper(copy, {QStringLiteral("PRAGMA writable_schema=ON"),
                      QStringLiteral("UPDATE sqlite_schema SET sql = replace(sql, ') STRICT', ')') WHERE name = 'Probka'")});
        // A separate call opens a new connection, which reads the altered schema; the connection
        // that edited it would still work with the strict table it had loaded.
        tamper(copy, {QString::fromUtf8(d.sql)});
        ExchangeFile f(copy, kFamily, kPassword);
        ExchangeReader reader = f.reader(sample());
        try {
            ids(reader);
            ADD_FAILURE() << "read";
        } catch (const ExchangeFileError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(d.message))) << e.what();
        }
    }
}

// Another version of a table: fields added, widths changed, fields dropped.
TEST_F(ExchangeFileTest, ReadingByNameTakesOtherVersionsOfALayoutWhenTheValuesFit)
{
    const QString file = writeSample();
    // Against the stored table GRUPA shrinks from LONG to byte, OPIS and KWOTA widen, NOWE and
    // NOWY are added and the other fields are dropped. The primary key has no descending field
    // here.
    const ExchangeLayout newer(QStringLiteral("Probka"), QStringLiteral("PRB_EX"),
                               {decimalField(QStringLiteral("ID"), 10), byteField(QStringLiteral("GRUPA")),
                                cstringField(QStringLiteral("OPIS"), 31), longField(QStringLiteral("NOWE")),
                                stringField(QStringLiteral("NOWY"), 3), decimalField(QStringLiteral("KWOTA"), 10, 2)},
                               {{QStringLiteral("PK_PROBKA"), {QStringLiteral("ID")}, ExchangeKey::Primary, {}}});
    {
        ExchangeFile exact(file, kFamily, kPassword);
        // Exact matching is the default; reading by name has to be asked for before the reader is
        // made.
        EXPECT_THROW(exact.reader(newer), ExchangeFileError);
    }
    ExchangeFile f(file, kFamily, kPassword);
    f.setFieldMatch(ExchangeFile::FieldMatch::ByName);
    ExchangeReader reader = f.reader(newer);
    ExchangeRecord r(newer);
    // The order comes from the layout asked for, not from the one written: IDs now run from 1 to
    // 5.
    for (int id = 1; id <= 5; ++id) {
        ASSERT_TRUE(reader.next(r));
        EXPECT_EQ(r.integer("ID"), id);
        EXPECT_EQ(r.integer("GRUPA"), id % 2);
        EXPECT_EQ(r.text("OPIS"), QStringLiteral("Zażółć %1").arg(id));
        // Fields the file lacks are filled in, numbers with zero and a STRING with blanks to its
        // width.
        EXPECT_EQ(r.integer("NOWE"), 0);
        EXPECT_EQ(r.text("NOWY"), QStringLiteral("   "));
        EXPECT_EQ(r.decimal("KWOTA"), Decimal::fromUnits(-123456789012345, 2));
    }
    EXPECT_FALSE(reader.next(r));

    // The first two depend on the values and surface while reading: -300 is no byte, and "Zażółć
    // 1" has 8 characters against 5. The other three are refused by type, whatever the values;
    // KWOTA fails because its decimal places differ, not its width.
    const struct {
        ExchangeField field;
        const char *message;
    } misfits[] = {
        {byteField(QStringLiteral("KROTKA")), "rekord 1: wartość pola KROTKA (-300) nie mieści się"},
        {cstringField(QStringLiteral("OPIS"), 6), "rekord 1: tekst pola OPIS jest dłuższy niż 5 znaków"},
        {decimalField(QStringLiteral("KWOTA"), 8, 4), "pole KWOTA jest typu DECIMAL(15, 2), a powinno być DECIMAL(15, 4)"},
        {longField(QStringLiteral("OPIS")), "pole OPIS jest typu CSTRING(11), a powinno być LONG"},
        {longField(QStringLiteral("RZECZ")), "pole RZECZ jest typu REAL, a powinno być LONG"},
    };
    for (const auto &m : misfits) {
        SCOPED_TRACE(m.message);
        const ExchangeLayout narrower(QStringLiteral("Probka"), QStringLiteral("PRB_EX"), {decimalField(QStringLiteral("ID"), 10), m.field});
        try {
            ExchangeReader misfit = f.reader(narrower);
            ids(misfit);
            ADD_FAILURE() << "read";
        } catch (const ExchangeFileError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(m.message))) << e.what();
        }
    }
}

// Damaged containers (bits flipped, tails cut off) are refused, told in
// Polish, or read; never a crash.
TEST_F(ExchangeFileTest, CorruptedContainersNeverCrash)
{
    const QString file = path(QStringLiteral("wzor.exv"));
    {
        ExchangeFileWriter w(file, kFamily, kPassword);
        w.createTable(sample());
        for (int i = 1; i <= 300; ++i)
            w.append(sampleRecord(i, i % 7, QStringLiteral("Opis %1").arg(i)));
        w.commit();
    }
    const QByteArray original = contents(file);
    // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
    QRandomGenerator random(20131);
    const QString damaged = path(QStringLiteral("uszkodzony.exv"));
    int refused = 0;
    constexpr int kCases = 120;
    for (int n = 0; n < kCases; ++n) {
        QByteArray bytes = original;
        // Every fourth case, 30 of the 120, loses its tail; the other 90 get one to eight flipped
        // bits.
        if (n % 4 == 3) {
            bytes.truncate(random.bounded(int(bytes.size())));
        } else {
            for (int flips = 1 + random.bounded(8); flips > 0; --flips) {
                const int at = random.bounded(int(bytes.size()));
                bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
            }
        }
        put(damaged, bytes);
        try {
            ExchangeFile f(damaged, kFamily, kPassword);
            ExchangeReader reader = f.reader(sample());
            ids(reader);
            // The second pass reads by another key, which can meet damage the first did not. In
            // the intact file group 3 holds 43 of the 300 records.
            ExchangeReader byGroup = f.reader(sample(), QStringLiteral("PROBKA_GRUPA_ID"), {QStringLiteral("GRUPA")});
            byGroup.start({3});
            ids(byGroup);
        } catch (const ExchangeFileError &e) {
            // Only ExchangeFileError is caught, so another kind of exception fails the test.
            // Reading through without one is allowed, since a flipped bit may hit something that
            // is not checked or not read.
            EXPECT_FALSE(e.text().isEmpty());
            // In Polish alone: none of the engine's English findings.
            static const QRegularExpression engine(QStringLiteral("malformed|database|page|btree|error|\\*\\*\\*"),
                                                   QRegularExpression::CaseInsensitiveOption);
            EXPECT_FALSE(e.text().contains(engine)) << e.text().toStdString();
            ++refused;
        }
    }
    // At least 31 refusals are needed, one more than the number of shortened files, so the test
    // cannot pass if no flipped bit is ever noticed.
    EXPECT_GT(refused, kCases / 4);
}

} // namespace
