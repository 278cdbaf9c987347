/*
 * Checks how a staged batch of documents is written to an exchange file, and the window that makes
 * such a batch from marked settlements. DocumentFileExportTest imports a generated trade file to
 * get its batch, exports it with DocumentFileExport, then reads the result directly or sends it
 * through the import again. DocumentExportWindowTest marks settlements in the database and drives
 * DocumentExportWindow from the confirmation to the file. Both fixtures use the same password for
 * writing and reading. Expected dialogs are queued before the call that shows them, in the order
 * in which they appear.
 */
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/export/DocumentExportWindow.h"
#include "lusor1/export/DocumentFile.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/export/DocumentFileExport.h"
#include "lusor1/import/TradeExchangeImport.h"
#include "lusor1/import/TradeExchangeLayouts.h"
#include "lusor1/import/TradeFileFixture.h"
#include "product/vessa/Vessa.h"

#include <QLabel>

namespace {

using lusor1::DocumentFileExport;
using platform::files::ExchangeFile;
using platform::files::ExchangeRecord;
using testsupport::dialogs;
namespace df = lusor1::documentfile;

// Shared by the generated source file, the imports, the exports and the readers, which have to
// agree on it to open one another's files.
const QString kPassword = platform::files::defaultExchangePassword();

// Keeps what an import or export reports instead of showing it, so a test can look at the last
// percentage and at how often the progress was closed.
class RecordingProgress : public lusor1::ImportProgress {
public:
    void open(const QString &, const QString &text) override { opened << text; }
    void setProgress(int percent) override { values << percent; }
    void close() override { ++closed; }

    QStringList opened;
    QList<int> values;
    int closed = 0;
};

// Compares each table's record size in bytes with a fixed number. Adding, dropping or resizing a
// field in a layout shows up here, with the table's name in the failure.
TEST(DocumentFileTest, LayoutsHaveTheRecordSizesOfTheFile)
{
    const std::pair<const platform::files::ExchangeLayout *, int> cases[] = {
        {&df::transakcja(), 73}, {&df::nagDok(), 295}, {&df::rozliczenie(), 152}, {&df::kontrahent(), 1868}, {&df::pracownik(), 554}};
    for (const auto &[layout, bytes] : cases)
        EXPECT_EQ(layout->recordSize(), bytes) << layout->table().toStdString();
}

// A month of the trade product's documents read into a staged batch.
class DocumentFileExportTest : public testsupport::DbTest, public testsupport::ScratchFiles {
protected:
    // Builds the batch by the real route: a trade file is generated and then imported. A failed
    // ASSERT here keeps the test body from running, so the tests can count on a valid batch.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        const QString source = path(QStringLiteral("miesiac.exv"));
        testsupport::writeTradeMonth(source, kPassword, 12);
        // Hides the fixture's member of the same name on purpose of counting: the import's calls
        // land here, and the member holds the export's calls alone.
        RecordingProgress progress;
        lusor1::TradeExchangeImport import(db(), progress, {kPassword, vessa::DANE_ID_FIRMY, 1});
        ASSERT_TRUE(import.run(source));
        ASSERT_FALSE(import.batches().isEmpty());
        batch = import.batches().first();
        // Puts apostrophes into the description of the document with the lowest id. The doubled
        // quotes are SQL escapes, so the stored text is Faktura 'pilna'. The export has to carry
        // it unchanged, and the import turns its apostrophes into double quotes.
        db().exec(QStringLiteral("UPDATE QJ_NAG_DOK SET OPIS = 'Faktura ''pilna''' WHERE ID_NAG_DOK = "
                                 "(SELECT MIN(ID_NAG_DOK) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)"),
                  {batch});
    }

    // Counts the batch's rows in one staging table. A table name cannot be bound as a parameter,
    // so it is put into the text of the query; the callers pass literals. The batch id is bound.
    qint64 staged(const char *table)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_TRANSAKCJI = ?").arg(QString::fromLatin1(table)), {batch})
            .toLongLong();
    }

    // Id of the imported transaction, 0 until SetUp() has got that far.
    qint64 batch = 0;
    RecordingProgress progress;
};

TEST_F(DocumentFileExportTest, WritesTheBatchInFiveTables)
{
    // Leaves the batch without employees, to show that an empty table is still created in the
    // file: "Pracownik" is listed below with a count of 0.
    db().exec(QStringLiteral("DELETE FROM QJ_PRACOWNIK WHERE ID_TRANSAKCJI = ?"), {batch});
    const QString file = path(QStringLiteral("dla_nox.exv"));
    ASSERT_TRUE(DocumentFileExport(db(), progress, kPassword).write(file, batch));
    EXPECT_EQ(progress.values.last(), 100);
    // Reaching 100 is not enough: the progress must also be closed, and once only.
    EXPECT_EQ(progress.closed, 1);

    const ExchangeFile written(file, lusor1::tradefile::family(), kPassword);
    // Compared as an ordered list, so both the names and their alphabetical order count.
    EXPECT_EQ(written.tables(), (QStringList{"Kontrahent", "Nag_Dok", "Pracownik", "Rozliczenie", "Transakcja"}));
    EXPECT_EQ(written.count(QStringLiteral("Nag_Dok")), staged("QJ_NAG_DOK"));
    EXPECT_EQ(written.count(QStringLiteral("Rozliczenie")), staged("QJ_ROZLICZENIE"));
    EXPECT_EQ(written.count(QStringLiteral("Kontrahent")), staged("QJ_KONTRAHENT"));
    EXPECT_EQ(written.count(QStringLiteral("Pracownik")), 0);
    // Without these two, the comparisons above would also hold for an empty batch, as 0 equals 0.
    EXPECT_GT(staged("QJ_NAG_DOK"), 0);
    EXPECT_GT(staged("QJ_ROZLICZENIE"), 0);

    auto batches = written.reader(df::transakcja());
    ExchangeRecord t(df::transakcja());
    ASSERT_TRUE(batches.next(t));
    EXPECT_EQ(t.integer(QStringLiteral("ID_TRANSAKCJI")), batch);
    EXPECT_EQ(t.text(QStringLiteral("NAZWA")), db().scalar(QStringLiteral("SELECT NAZWA FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch}).toString());

    // Every document as staged: its number, description, dates and amounts.
    const auto rows = db().select(QStringLiteral("SELECT ID_NAG_DOK, NR_DOK_ORG, OPIS, DATA_DOK_ORG, KURS_WALUTY, KWOTA_DOKUMENTU "
                                                 "FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK"),
                                  {batch});
    auto documents = written.reader(df::nagDok());
    ExchangeRecord d(df::nagDok());
    // Rows and file records advance together, without a search by id. The query sorts by
    // ID_NAG_DOK, so the file has to hold the documents in that order too.
    for (const QVariantList &row : rows.rows) {
        ASSERT_TRUE(documents.next(d));
        EXPECT_EQ(d.integer(QStringLiteral("ID_NAG_DOK")), row[0].toLongLong());
        // Trimmed on both sides, so blanks that pad the number do not count as a difference.
        EXPECT_EQ(d.text(QStringLiteral("NR_DOK_ORG")).trimmed(), row[1].toString().trimmed());
        EXPECT_EQ(d.text(QStringLiteral("OPIS")), row[2].toString());
        EXPECT_EQ(d.integer(QStringLiteral("DATA_DOK_ORG")), row[3].toLongLong());
        // The database value is rounded to the places kept in the file before comparing: 8 for the
        // exchange rate, 2 for the amount.
        EXPECT_EQ(d.decimal(QStringLiteral("KURS_WALUTY")), platform::text::Decimal::fromVariant(row[4]).rounded(8));
        EXPECT_EQ(d.decimal(QStringLiteral("KWOTA_DOKUMENTU")), platform::text::Decimal::fromVariant(row[5]).rounded(2));
    }
    // No record may follow the last row, which rules out duplicates that the loop would not see.
    EXPECT_FALSE(documents.next(d));
    // A successful export shows no dialog; the confirmation is left to the window.
    EXPECT_TRUE(dialogs().shownTexts().isEmpty());
}

// What the trade product gets is what its own file would have staged: the
// file read back through the trade exchange-file import gives the same batch.
TEST_F(DocumentFileExportTest, TheFileReadsBackThroughTheTradeImportAsTheSameBatch)
{
    const QString file = path(QStringLiteral("powrot.exv"));
    ASSERT_TRUE(DocumentFileExport(db(), progress, kPassword).write(file, batch));
    RecordingProgress readProgress;
    lusor1::TradeExchangeImport import(db(), readProgress, {kPassword, vessa::DANE_ID_FIRMY, 1});
    // The documents came from a staged batch of the same source: the import asks before staging them again.
    dialogs().expectMessage(QStringLiteral("zostały już zaimportowane w transakcji"), 1);
    // The queued answer 1 lets the import stage the documents a second time. If it fails, the
    // dialogs shown are added to the failure.
    ASSERT_TRUE(import.run(file)) << dialogs().shownTexts().join(u'\n').toStdString();
    ASSERT_EQ(import.batches().size(), 1);
    const qint64 back = import.batches().first();

    // What has to match in each table. The rows' own ids serve for sorting and are not compared:
    // both batches lie in the same tables, so those ids differ.
    const struct {
        const char *table;
        const char *columns;
        const char *order;
    } tables[] = {
        {"QJ_NAG_DOK",
         "KOD_TYPU_DOK, KOD_KONTRAHENTA, NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, "
         "TERMIN_PLATNOSCI, OPIS, SYM_WALUTY, MNOZNIK, KURS_WALUTY, SYMBOL_KARTOTEKI, NR_DOK_KORYG, CZY_KOREKTA, KOD_PACZKI, "
         "TYP_DOKUMENTU, ID_DOKUMENTU_NOX, MP",
         "ID_NAG_DOK"},
        {"QJ_ROZLICZENIE",
         "ID_DOKUMENTU_FINANSOWEGO, ID_DOKUMENTU_HANDLOWEGO, NUMER_DOKUMENTU_FINANSOWEGO, NUMER_DOKUMENTU_HANDLOWEGO, "
         "DATA_ROZLICZENIA, KWOTA, KWOTA_W",
         "ID_ROZLICZENIA"},
        {"QJ_KONTRAHENT", "NAZWA, NAZWA_PELNA, NIP, REGON, KOD_KONTRAHENTA, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, ODBIORCA, DOSTAWCA",
         "ID_KONTRAHENTA"},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table);
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ID_TRANSAKCJI = ? ORDER BY %3")
                                .arg(QString::fromLatin1(t.columns), QString::fromLatin1(t.table), QString::fromLatin1(t.order));
        const auto before = db().select(sql, {batch});
        const auto after = db().select(sql, {back});
        // Two empty results would compare as equal, so the original must have rows. The equal
        // sizes then keep the loop below within both results.
        ASSERT_GT(before.size(), 0);
        ASSERT_EQ(after.size(), before.size());
        // Splits the column list of the query, so it must be separated by a comma and one blank
        // throughout, also where a literal continues on the next line. Otherwise names[column]
        // would no longer match the column selected.
        const QStringList names = QString::fromLatin1(t.columns).split(QStringLiteral(", "));
        for (int row = 0; row < before.size(); ++row)
            for (int column = 0; column < names.size(); ++column) {
                // Compared as text, which gives one rule for numbers, dates and strings. For the
                // first document's OPIS, Faktura 'pilna' becomes Faktura "pilna" before the
                // comparison.
                QString expected = before.value(row, column).toString();
                // The import keeps descriptions and names free of apostrophes.
                if (names[column] == QLatin1String("OPIS") || names[column].startsWith(QLatin1String("NAZWA")))
                    expected.replace(QLatin1Char('\''), QLatin1Char('"'));
                EXPECT_EQ(after.value(row, column).toString(), expected) << names[column].toStdString() << ", row " << row;
            }
    }
    // The lowest id of the new batch is the document that SetUp() changed. Its text is checked
    // against a literal here, independently of the replacement in the loop.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OPIS FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? ORDER BY ID_NAG_DOK LIMIT 1"), {back}).toString(),
              QStringLiteral("Faktura \"pilna\""));
}

TEST_F(DocumentFileExportTest, AFailedExportLeavesNoFileAndTheOldOneAlone)
{
    const QString existing = path(QStringLiteral("stary.exv"));
    put(existing, "poprzedni plik");
    // One failure for each side: a batch that does not exist with a good path, and a good batch
    // with a path whose folder is missing. The -1 stands for the fixture's batch, filled in at the
    // call.
    const struct {
        QString file;
        qint64 batch;
        const char *message;
    } cases[] = {
        {existing, 999999, "Nie ma transakcji nr 999999."},
        {path(QStringLiteral("brak/katalogu/plik.exv")), -1, "Nie można zapisać pliku wymiany"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        dialogs().expectMessage(QString::fromUtf8(c.message));
        EXPECT_FALSE(DocumentFileExport(db(), progress, kPassword).write(c.file, c.batch < 0 ? batch : c.batch));
        EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Warning) << "a failure is no information";
    }
    // The first case named this file as its target, so its old content shows that nothing was
    // written over it.
    EXPECT_EQ(contents(existing), QByteArray("poprzedni plik"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("brak/katalogu/plik.exv"))));
    // Hidden files are counted as well, so a temporary file left behind under a hidden name would
    // be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // the source month and the old file
    // Both failed exports must have closed their progress too.
    EXPECT_EQ(progress.closed, 2);
}

// A disk that fills up, at once or part way through the file, is told in the
// words of the program's other writers, not in SQLite's English; the old file
// stays and nothing else is left beside it.
TEST_F(DocumentFileExportTest, AFullDiskIsToldInPolishAndKeepsTheOldFile)
{
    // With 0 bytes left the very first write fails; with 8192 the file can be started but not
    // finished. Each pass gets a disk of its own.
    for (const qint64 room : {qint64(0), qint64(8192)}) {
        SCOPED_TRACE(room);
        testsupport::FullDisk disk;
        const QString file = disk.path(QStringLiteral("nox.exv"));
        // The old file is put there before the disk is filled, while there is still room for it.
        disk.put(QStringLiteral("nox.exv"), "poprzedni plik");
        disk.fillLeaving(room);
        // The message names the target as the platform writes paths, hence the native separators.
        dialogs().expectMessage(QDir::toNativeSeparators(file));
        const bool written = DocumentFileExport(db(), progress, kPassword).write(file, batch);
        disk.empty();
        EXPECT_FALSE(written);
        // last() must not be called on an empty list, so a missing dialog ends the test here.
        ASSERT_FALSE(dialogs().shown().isEmpty());
        const platform::ui::MessageRequest &told = dialogs().shown().last().message;
        EXPECT_EQ(told.kind, platform::ui::MessageKind::Warning);
        // The message has to close with the disk's own reason after a colon and with a full stop,
        // which shuts out a database error text at its end.
        EXPECT_TRUE(told.text.endsWith(QStringLiteral(": %1.").arg(disk.reason()))) << told.text.toStdString();
        EXPECT_EQ(disk.contents(QStringLiteral("nox.exv")), QByteArray("poprzedni plik"));
        // Any name beside the old file would be a leftover of the broken export.
        EXPECT_EQ(disk.written(), QStringList{QStringLiteral("nox.exv")});
        // Clears the script, so the second pass looks at its own dialog and not at the first
        // one's.
        dialogs().reset();
    }
}

} // namespace

namespace {

using lusor1::DocumentExportWindow;

// Supplies three settlements of the demonstration firm, marked for the current user as if picked
// in the browser with id 30.
class DocumentExportWindowTest : public testsupport::DbTest, public testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // The window is given no password of its own, so it is set globally here to the one with
        // which the test opens the file.
        lusor1::GLO_HASLO_PLIKU_WYMIANY = kPassword;
        const auto settlements = db().select(QStringLiteral("SELECT ID_ROZRACHUNKU FROM ROZRACHUNEK WHERE ID_FIRMY = ? AND TYP_KARTOTEKI = 'K' "
                                                            "ORDER BY ID_ROZRACHUNKU LIMIT 3"),
                                             {vessa::DANE_ID_FIRMY});
        // The tests expect exactly three documents in the window's text and in the file, so fewer
        // settlements would make their numbers meaningless.
        ASSERT_EQ(settlements.size(), 3);
        for (const QVariantList &row : settlements.rows)
            db().exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) VALUES (?, 30, ?, '')"),
                      {vessa::DANE_ID_UZYTKOWNIKA_NR, row[0]});
    }

    // Counts the transactions of all firms; taken before and after, it shows whether a refused
    // export left a batch behind.
    qint64 batches() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA")).toLongLong(); }
};

TEST_F(DocumentExportWindowTest, ABatchOfTheChosenSettlementsGoesToTheFileWithItsContext)
{
    DocumentExportWindow window(db(), lusor1::windowServices());
    EXPECT_TRUE(window.batchName().startsWith(QStringLiteral("Transakcja z dnia ")));
    // Reads the marks from the database into the window; until then execute() treats the choice as
    // empty, as the next test shows.
    window.countChosen();
    EXPECT_EQ(window.chosenText()->text(), QStringLiteral("Ilość wybranych dokumentów: 3"));
    // The apostrophes must come through both the insert into the database and the file unchanged.
    window.setBatchName(QStringLiteral("Rozrachunki 'pilne'"));
    window.setMode(1);
    const QString file = path(QStringLiteral("nox.exv"));
    window.setFileName(file);
    // The answer 1 agrees to the export; the second dialog is the success message.
    dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport wybranych rozrachunków?"), 1);
    dialogs().expectMessage(QStringLiteral("Operacja została wykonana."));
    window.execute();
    // 0 means that no batch was made, and the queries below need a real id.
    ASSERT_NE(window.lastBatch(), 0);
    const auto batch = db().select(QStringLiteral("SELECT NAZWA, KONTEKST FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {window.lastBatch()});
    EXPECT_EQ(batch.value(0, 0).toString(), QStringLiteral("Rozrachunki 'pilne'"));
    // Mode 1, the export to a file, marks its batch with context 101; mode 0 further down gives
    // 100. The file carries the same number as the database.
    EXPECT_EQ(batch.value(0, 1).toInt(), 101);

    const ExchangeFile written(file, lusor1::tradefile::family(), kPassword);
    EXPECT_EQ(written.count(QStringLiteral("Nag_Dok")), 3);
    // Settlements may share a contractor, so three documents guarantee one record at least, not
    // three.
    EXPECT_GE(written.count(QStringLiteral("Kontrahent")), 1);
    auto rows = written.reader(df::transakcja());
    ExchangeRecord t(df::transakcja());
    ASSERT_TRUE(rows.next(t));
    EXPECT_EQ(t.integer(QStringLiteral("KONTEKST")), 101);
    EXPECT_EQ(t.text(QStringLiteral("NAZWA")), QStringLiteral("Rozrachunki 'pilne'"));

    // Straight to the shared database: no file, although a name was entered before.
    QFile::remove(file);
    window.setMode(0);
    dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport"), 1);
    dialogs().expectMessage(QStringLiteral("Operacja została wykonana."));
    window.execute();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT KONTEKST FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {window.lastBatch()}).toInt(), 100);
}

// Takes the obstacles in the order in which execute() meets them: confirmation, choice, file name,
// writing. Each step removes one obstacle and runs into the next.
TEST_F(DocumentExportWindowTest, NothingIsMadeWithoutChoiceFileOrWritableFolder)
{
    DocumentExportWindow window(db(), lusor1::windowServices());
    const qint64 before = batches();
    dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport"), 1);
    dialogs().expectMessage(QStringLiteral("Proszę wybrać dokumenty."));
    // The marks are already in the database, but countChosen() has not been called, so the window
    // still asks for documents.
    window.execute();

    window.countChosen();
    window.setMode(1);
    dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport"), 1);
    dialogs().expectMessage(QStringLiteral("Proszę wybrać ścieżkę do pliku."));
    window.execute();

    // The folder does not exist, so this failure comes from the writing itself, after the choice
    // and the name have been accepted.
    window.setFileName(path(QStringLiteral("brak/katalogu/nox.exv")));
    dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport"), 1);
    dialogs().expectMessage(QStringLiteral("Nie można zapisać pliku wymiany"));
    window.execute();
    // Even the attempt that got as far as writing must leave no transaction in the database and no
    // id in the window.
    EXPECT_EQ(batches(), before);
    EXPECT_EQ(window.lastBatch(), 0);

    // Answered with 2, the confirmation ends the export at once: the failure message of the
    // previous step is not expected again.
    dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport"), 2);
    window.execute();

    // Clearing the choice leaves the marks but asks for documents again.
    window.clearChoice();
    EXPECT_EQ(window.chosenText()->text(), QStringLiteral("Nie wybrano żadnego dokumentu"));
    dialogs().expectMessage(QStringLiteral("Czy chcesz wykonać eksport"), 1);
    dialogs().expectMessage(QStringLiteral("Proszę wybrać dokumenty."));
    window.execute();
    EXPECT_EQ(batches(), before);
}

} // namespace
