/*
 * Tests the staging of an exchange file into the database, from the file through to the rows, the
 * progress bar and the messages. The fixture writes a small file to a temporary folder, runs the
 * import on it and keeps the batch ids that come back. The tests then look up the staged rows by
 * those ids. Expected numbers such as row counts and bar positions follow from the records in
 * writeFile, so a change there has to be carried into the tests.
 */
#include "lusor1/import/AssetExchangeImport.h"

#include "RecordingProgress.h"

#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/import/ImportGlobals.h"
#include "product/vessa/Vessa.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace lusor1;
using platform::files::ExchangeRecord;
using platform::text::Decimal;
using testsupport::dialogs;
namespace af = lusor1::assetfile;

// Shared by writeFile and import, so the two agree unless a test passes another password on
// purpose.
const QString kPassword = platform::files::defaultExchangePassword();

using testsupport::RecordingProgress;

// Two transactions; two assets; transaction 7 has a document with two lines
// and one without lines, transaction 9 one document of one line.
class AssetExchangeImportTest : public testsupport::DbTest {
protected:
    // The base set-up comes first because the demo firm needs its database. A fatal failure here
    // keeps the test body from running without a usable folder.
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("srodki.exv"));
    }

    // Writes to the same path on every call, so a test can swap the file between imports. Without
    // documents the lines are left out too, as they would have no parent.
    void writeFile(bool withDocuments = true, const QString &password = kPassword)
    {
        auto writer = af::newFile(m_path, password);
        for (qint64 t : {9, 7}) {
            ExchangeRecord r(af::transakcja());
            r.set("ID_TRANSAKCJI", t);
            // The file's key is repeated in the name so that a staged batch can be recognised by
            // its text, whatever id it was given.
            r.set("NAZWA", QStringLiteral("Amortyzacja %1").arg(t));
            r.set("DATA", 41000 + t);
            r.set("CZAS", 100);
            writer->append(r);
        }
        const struct {
            qint64 id;
            const char *number;
            // The apostrophes check that text reaches the database intact; they would end a
            // literal early in SQL put together from strings.
            const char *name;
        } assets[] = {{1, "ST/1", "Samochód 'służbowy'"}, {2, "ST/2", "Komputer"}};
        for (const auto &a : assets) {
            ExchangeRecord r(af::majatek());
            r.set("ID_MAJATEK", a.id);
            r.set("NRINWENT", a.number);
            r.set("NAZWA", QString::fromUtf8(a.name));
            // Units and scale: 1234567 with 2 decimals is 12345.67, the value the first test looks
            // for.
            r.set("WARTOSC", Decimal::fromUnits(1234567, 2));
            r.set("ID_FIRMY", 3);
            r.set("POLE2", "drugie");
            r.set("POLE3", "trzecie");
            r.set("PRZERWA_SEZONOWA_POD", "XII");
            writer->append(r);
        }
        if (withDocuments) {
            const struct {
                qint64 id, transaction;
                const char *description;
            } documents[] = {{11, 7, "Odpis 'styczeń'"}, {12, 7, "Bez pozycji"}, {21, 9, "Odpis luty"}};
            for (const auto &d : documents) {
                ExchangeRecord r(af::nagDok());
                r.set("ID_NAG_DOK", d.id);
                r.set("ID_TRANSAKCJI", d.transaction);
                r.set("ID_FIRMY", 3);
                r.set("ID_LATA_OBROT", 4);
                // All three documents share this number, which the failing-insert test relies on.
                r.set("NR_DOK_ORG", "AM/1");
                r.set("OPIS", QString::fromUtf8(d.description));
                // Set to 1 here, while the staged documents are expected to hold 0.
                r.set("TROJSTRONNY_UE", 1);
                writer->append(r);
            }
            const struct {
                qint64 id, document;
                const char *debit;
                // Amounts are in hundredths: 2550 becomes 25.50.
                qint64 amount;
            } lines[] = {{1, 11, "401", 10000}, {2, 11, "402", 2550}, {3, 21, "401", 700}};
            for (const auto &l : lines) {
                ExchangeRecord r(af::pozDok());
                r.set("ID_POZ_DOK", l.id);
                r.set("ID_NAG_DOK", l.document);
                r.set("KONTO_WN", l.debit);
                r.set("KONTO_MA", "071");
                r.set("KWOTA_WN", Decimal::fromUnits(l.amount, 2));
                r.set("KWOTA_MA", Decimal::fromUnits(l.amount, 2));
                writer->append(r);
            }
        }
        writer->commit();
    }

    // The batch ids are copied after a failed run as well, so they describe the latest attempt
    // only.
    bool import(RecordingProgress &progress)
    {
        AssetExchangeImport run(db(), progress, {kPassword, vessa::DANE_ID_FIRMY, 5});
        const bool done = run.run(m_path);
        m_batches = run.batches();
        return done;
    }
    qint64 count(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values).toLongLong(); }
    // Counts staged transactions, one per batch, by the context value the import gives them.
    qint64 staged() { return count(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE KONTEKST = 40")); }

    QTemporaryDir m_dir;
    QString m_path;
    QList<qint64> m_batches;
};

TEST_F(AssetExchangeImportTest, EachTransactionGetsEveryAssetAndOnlyItsOwnDocuments)
{
    writeFile();
    RecordingProgress progress;
    ASSERT_TRUE(import(progress));
    // Fatal, because the code below indexes both batches.
    ASSERT_EQ(m_batches.size(), 2);
    // Transactions in the order of their key: descending.
    const auto batch = [&](int i) {
        return db().select(QStringLiteral("SELECT NAZWA, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"),
                           {m_batches[i]});
    };
    EXPECT_EQ(batch(0).value(0, 0).toString(), QStringLiteral("Amortyzacja 9"));
    EXPECT_EQ(batch(1).value(0, 0).toString(), QStringLiteral("Amortyzacja 7"));
    EXPECT_EQ(batch(0).value(0, 1).toInt(), 40);
    // The 5 is the last option passed by the import helper.
    EXPECT_EQ(batch(0).value(0, 3).toInt(), 5);

    for (qint64 b : m_batches) {
        // Both assets appear under each batch, since asset records in the file name no
        // transaction.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJ_MAJATEK WHERE ID_TRANSAKCJI = ?"), {b}), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJ_MAJATEK WHERE ID_TRANSAKCJI = ? AND NAZWA = ? AND POLE2 = 'drugie' "
                                       "AND POLE3 = 'trzecie' AND WARTOSC = 12345.67 AND PRZERWA_SEZONOWA_POD = 'XII'"),
                        {b, QStringLiteral("Samochód 'służbowy'")}),
                  1);
    }
    // Sums up each document as description:line count:firm:flag. The line count comes from a
    // subquery, so a document without lines still shows up, with 0.
    const auto documents = [&](qint64 b) {
        QStringList texts;
        for (const auto &row : db().select(QStringLiteral("SELECT D.OPIS, (SELECT COUNT(*) FROM QJ_POZ_DOK P WHERE P.ID_NAG_DOK = D.ID_NAG_DOK), "
                                                          "D.ID_FIRMY, D.TROJSTRONNY_UE FROM QJ_NAG_DOK D WHERE D.ID_TRANSAKCJI = ? "
                                                          "ORDER BY D.ID_NAG_DOK"),
                                           {b})
                                   .rows)
            texts << QStringLiteral("%1:%2:%3:%4").arg(row[0].toString()).arg(row[1].toInt()).arg(row[2].toInt()).arg(row[3].toInt());
        return texts;
    };
    EXPECT_EQ(documents(m_batches[1]), (QStringList{QStringLiteral("Odpis 'styczeń':2:3:0"), QStringLiteral("Bez pozycji:0:3:0")}));
    EXPECT_EQ(documents(m_batches[0]), (QStringList{QStringLiteral("Odpis luty:1:3:0")}));
    // Only the second line of document 11 has 25.50, so one match shows that it hangs under a
    // document of the right batch.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK D ON D.ID_NAG_DOK = P.ID_NAG_DOK "
                                   "WHERE D.ID_TRANSAKCJI = ? AND P.KWOTA_WN = 25.50 AND P.KONTO_MA = '071'"),
                    {m_batches[1]}),
              1);

    EXPECT_EQ(progress.opened, QStringList{QStringLiteral("ZQ-Telvo: Informacja / Proszę czekać. Trwa kopiowanie danych.")});
    // Each batch restarts at 2 and 22. The remaining 78 points are shared by the file's three
    // documents, 26 each, counted across batches: 22 + 26 = 48 in the first, then 74 and 100 in
    // the second. The last 100 comes at the end of the run.
    EXPECT_EQ(progress.values, (QList<int>{0, 2, 22, 48, 2, 22, 74, 100, 100}));
    EXPECT_EQ(progress.closed, 1);
}

TEST_F(AssetExchangeImportTest, NoDocumentsLeavesTheBarAt22UntilTheEnd)
{
    writeFile(false);
    RecordingProgress progress;
    ASSERT_TRUE(import(progress));
    EXPECT_EQ(progress.values, (QList<int>{0, 2, 22, 2, 22, 100}));
    // Two assets in each of two batches.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJ_MAJATEK")), 4);
}

// "Import środków trwałych" ends saying what it staged: the file's
// documents, and its assets once (every batch holds each of them).
TEST_F(AssetExchangeImportTest, TheMenusImportTellsWhatItStaged)
{
    writeFile();
    // The menu's import takes only a path, so the password has to be in this global before the
    // call.
    lusor1::GLO_HASLO_PLIKU_WYMIANY = kPassword;
    dialogs().expectMessage(QStringLiteral("Zaimportowano 3 dokumenty i 2 środki trwałe."));
    EXPECT_TRUE(lusor1::IMPORT_VASPIA(m_path));
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(dialogs().shown().last().message.kind, platform::ui::MessageKind::Information);
    EXPECT_EQ(staged(), 2);
}

TEST_F(AssetExchangeImportTest, FilesThatCannotBeReadOrStagedLeaveNothing)
{
    RecordingProgress progress;
    // No file at all.
    dialogs().expectMessage(QString());
    EXPECT_FALSE(import(progress));
    // Another owner's password.
    writeFile(true, QStringLiteral("inne"));
    dialogs().expectMessage(QString());
    EXPECT_FALSE(import(progress));
    // Neither failure got as far as opening the bar, so the recorder is still unused for the third
    // attempt.
    EXPECT_TRUE(progress.opened.isEmpty());
    // A failing insert in the second transaction: the first batch goes too.
    writeFile();
    // Transaction 9 has one document and passes. Transaction 7 then brings the same number for
    // firm 3 and breaks the index, after a whole batch has been staged.
    db().exec(QStringLiteral("CREATE UNIQUE INDEX TEST_ONE_DOCUMENT ON QJ_NAG_DOK (NR_DOK_ORG) WHERE ID_FIRMY = 3"));
    dialogs().expectMessage(QString());
    EXPECT_FALSE(import(progress));
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QJ_MAJATEK")), 0);
    // One recorder served all three attempts, so the single close belongs to the last: the bar is
    // closed on failure too.
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(progress.values.mid(0, 5), (QList<int>{0, 2, 22, 48, 2})); // the first batch was done when the second failed
}

} // namespace
