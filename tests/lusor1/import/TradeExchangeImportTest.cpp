/*
 * Imports trade exchange files into the staging tables and checks what arrives, what is refused
 * and what the user is told. A test builds a file from SmallFile records or with writeTradeMonth,
 * runs TradeExchangeImport on it through the fixture's import(), then reads the QJ_ tables back
 * with number() and row(). The fixture keeps the batch ids of the last run and the recorded
 * progress, while messages go to scripted dialogs, whose expected texts must be queued before the
 * import runs. Damaged or odd files are made by changing a good file's bytes or by opening it as
 * an SQLite database.
 */
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/import/TradeExchangeImport.h"
#include "lusor1/import/TradeExchangeLayouts.h"
#include "server/demo/Demo.h"

#include "TradeFileFixture.h"
#include "RecordingProgress.h"
#include "support/Fixtures.h"
#include "support/ScratchFiles.h"
#include "support/ScriptedDialogs.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using namespace lusor1;
using platform::files::ExchangeRecord;
using platform::text::Decimal;
using testsupport::dialogs;
namespace tf = lusor1::tradefile;

// Both SmallFile::write and the fixture's import() default to this password, so a test passes
// another one just where it wants the two to differ.
const QString kPassword = platform::files::defaultExchangePassword();

using testsupport::RecordingProgress;

// Records of a small file, added table by table, then written.
class SmallFile {
public:
    // The returned reference stays good while further records are added: the vector holds
    // pointers, so its growth moves those and not the records themselves.
    ExchangeRecord &add(const platform::files::ExchangeLayout &layout)
    {
        m_records.push_back(std::make_unique<ExchangeRecord>(layout));
        return *m_records.back();
    }
    // The table list decides both which tables the file gets and which records go into it. A
    // record whose table is left out is skipped without a word, which is how a file lacking
    // Nag_Dok is made from an otherwise full set.
    void write(const QString &path, QList<const platform::files::ExchangeLayout *> tables = tf::allTables(),
               const QString &password = kPassword) const
    {
        auto writer = tf::newFile(path, password, tables);
        // Layouts are matched by address, not by content, so a record must have been added with
        // the very object that the list points to.
        for (const auto &r : m_records)
            if (tables.contains(&r->layout()))
                writer->append(*r);
        writer->commit();
    }

private:
    // Kept in the order of adding, which is also the order of writing. The record numbers in the
    // expected refusals rest on it: a VAT record added after the one of addOneOfEach is "rekord
    // 2".
    std::vector<std::unique_ptr<ExchangeRecord>> m_records;
};

// One transaction with one document of two lines and a VAT row, a contractor
// with a contact and an account, a settlement, a bank, a tax office with an
// account, an employee with an office, an account and an address, a currency
// and a country.
void addOneOfEach(SmallFile &f, qint64 transaction, qint64 document, bool withCurrencyAndCountry)
{
    // Ids are derived from the two arguments so that two calls can share a file. With transaction
    // 5 and document 9001 the lines are 90011 and 90012, the contractor 305, the bank 17, the tax
    // office 46 and the employee 75; the expected values further down come from these sums.
    ExchangeRecord &t = f.add(tf::transakcja());
    t.set("ID_TRANSAKCJI", transaction);
    t.set("NAZWA", QStringLiteral("Paczka %1").arg(transaction));
    t.set("DATA", 41000);
    t.set("CZAS", 100);
    ExchangeRecord &d = f.add(tf::nagDok());
    d.set("ID_NAG_DOK", document);
    d.set("ID_TRANSAKCJI", transaction);
    d.set("ID_FIRMY", 3);
    d.set("ID_LATA_OBROT", 4);
    d.set("KOD_KONTRAHENTA", 17);
    d.set("NR_DOK_ORG", "FV/1");
    d.set("OPIS", "Faktura 'pilna'");
    d.set("SYM_WALUTY", "EUR");
    // The units are counted at eight decimals: 432150000 stands for 4.32150000.
    d.set("KURS_WALUTY", Decimal::fromUnits(432150000, 8));
    // Larger than 32 bits can hold, so a narrowing anywhere between file and staging table would
    // show in the value read back.
    d.set("ID_DOKUMENTU_NOX", 7000000000LL);
    // The first line debits 201-1 and the second credits 700, each with 123.45, so the document
    // balances.
    for (int i = 1; i <= 2; ++i) {
        ExchangeRecord &p = f.add(tf::pozDok());
        p.set("ID_POZ_DOK", document * 10 + i);
        p.set("ID_NAG_DOK", document);
        p.set(i == 1 ? "KONTO_WN" : "KONTO_MA", i == 1 ? "201-1" : "700");
        p.set(i == 1 ? "KWOTA_WN" : "KWOTA_MA", Decimal::fromUnits(12345, 2));
        p.set("TRESC_POZ_DOK", "Towar 'A'");
        p.set("KOD_KONTRAHENTA", 17);
    }
    ExchangeRecord &v = f.add(tf::vat());
    // Some ids are the same constant at each call (here 1, likewise for the contact and the
    // accounts). In a file of two transactions they repeat, and just the parent's key tells whose
    // record it is.
    v.set("ID_VAT", 1);
    v.set("ID_NAG_DOK", document);
    v.set("ID_STAWKI", 2);
    v.set("NAZWA", "Sklep 'Ewa'");
    v.set("ADRES", "ul. 'Polna' 1");
    // The apostrophes are there to be looked at after the import: NAZWA, ADRES, OPIS and
    // TRESC_POZ_DOK are expected back with double quotes, while NIP, UWAGI and NAZWISKO are
    // expected unchanged.
    v.set("NIP", "O'1");
    v.set("KW_NETTO", Decimal::fromUnits(10037, 2));
    ExchangeRecord &k = f.add(tf::kontrahent());
    k.set("ID_KONTRAHENTA", 300 + transaction);
    k.set("ID_TRANSAKCJI", transaction);
    k.set("NAZWA", "Bar 'U Zbyszka'");
    k.set("NAZWA_PELNA", "Bar 'U Zbyszka' s.c.");
    k.set("UWAGI", "it's");
    // Set as a floating-point number; eleven digits are well below 2^53, so the value is exact and
    // can be compared as the integer 85010112345 once staged.
    k.set("PESEL", 85010112345.0);
    k.set("KOD_KONTRAHENTA", 17);
    ExchangeRecord &c = f.add(tf::kontakt());
    c.set("ID_KONTAKTU", 1);
    c.set("ID_KONTRAHENTA", 300 + transaction);
    c.set("NAZWISKO", "O'Brien");
    ExchangeRecord &a = f.add(tf::rachunekKontr());
    a.set("ID_RACHUNKU", 1);
    a.set("ID_KONTRAHENTA", 300 + transaction);
    // No bank of the file has this id, as banks are numbered 12 plus the transaction. The import
    // must still accept the account, so this reference is not one of those whose target has to be
    // in the file.
    a.set("ID_BANKU", 12);
    a.set("NUMER_RACHUNKU", "11 2222");
    ExchangeRecord &s = f.add(tf::rozliczenie());
    s.set("ID_ROZLICZENIA", transaction);
    s.set("ID_TRANSAKCJI", transaction);
    // Names the document by its id in the file, which the import replaces; the staged settlement
    // is expected to hold NULL here.
    s.set("QJ_ID_NAG_DOK", document);
    s.set("KWOTA", Decimal::fromUnits(12345, 2));
    ExchangeRecord &b = f.add(tf::banki());
    b.set("ID_BANKU", 12 + transaction);
    b.set("ID_TRANSAKCJI", transaction);
    b.set("NAZWA", "Bank");
    ExchangeRecord &u = f.add(tf::urzedy());
    // The office's account and the employee's office below repeat this sum; change it in one place
    // and the import would meet a reference to an office that the file lacks.
    u.set("ID_URZEDU", 41 + transaction);
    u.set("ID_TRANSAKCJI", transaction);
    u.set("TYP_URZEDU", "US");
    ExchangeRecord &ua = f.add(tf::rachunekUrzedu());
    ua.set("ID_RACHUNKU", 1);
    ua.set("ID_URZEDU", 41 + transaction);
    ua.set("NUMER_RACHUNKU", "22 3333");
    ExchangeRecord &e = f.add(tf::pracownik());
    e.set("ID_PRACOWNIKA", 70 + transaction);
    e.set("ID_TRANSAKCJI", transaction);
    e.set("NAZWISKO", "Nowak");
    ExchangeRecord &eo = f.add(tf::urzedyPrac());
    eo.set("ID_URZEDY_PRAC", 1);
    eo.set("ID_PRAC", 70 + transaction);
    eo.set("ID_URZEDU", 41 + transaction);
    eo.set("TYP_URZEDU", "US");
    ExchangeRecord &ea = f.add(tf::rachunekPracownika());
    ea.set("ID_RACHUNKU", 1);
    ea.set("ID_PRACOWNIKA", 70 + transaction);
    ea.set("SYM_WALUTY", "PLN");
    ExchangeRecord &ad = f.add(tf::adresyPracownika());
    ad.set("ID_ADRESY_PRAC", 1);
    ad.set("ID_PRACOWNIKA", 70 + transaction);
    ad.set("ULICA", "Polna");
    // A second call for the same file passes false, so that the file has a single currency and a
    // single country record, the latter tied to the first transaction.
    if (!withCurrencyAndCountry)
        return;
    // The currency is given no transaction, unlike the country below. This matches how they are
    // staged: a currency once for the whole database, a country once for each batch.
    ExchangeRecord &w = f.add(tf::waluty());
    w.set("SYM_WALUTY", "EUR");
    w.set("SYM_KRAJU", "DE");
    w.set("MNOZNIK_WALUTY", 100);
    ExchangeRecord &kr = f.add(tf::kraje());
    kr.set("SYM_KRAJU", "DE");
    kr.set("NAZWA", "Niemcy");
    kr.set("ID_TRANSAKCJI", int(transaction));
}

// Transaction 5 with document 9001. The tests that add bad records to this set rely on 5 being the
// one transaction and 9001 the one document present.
SmallFile oneOfEach()
{
    SmallFile f;
    addOneOfEach(f, 5, 9001, true);
    return f;
}

class TradeExchangeImportTest : public testsupport::DbTest, public testsupport::ScratchFiles {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // The source must exist already, since the batch row refers to it; the lowest id gives the
        // same choice at each run on the same data.
        m_source = db().scalar(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH")).toInt();
    }

    // Makes a new reader for each run but hands it the same progress recorder, which is not
    // cleared here. The batch list is replaced whether the run succeeded or not, so it never shows
    // ids from an earlier import.
    bool import(const QString &file, const QString &password = kPassword)
    {
        TradeExchangeImport reader(db(), progress, {password, server::demo::kDemoFirm, m_source});
        const bool ok = reader.run(file);
        batches = reader.batches();
        return ok;
    }

    // A NULL result reads as 0, so an expectation of 0 cannot tell the two apart.
    qint64 number(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values).toLongLong(); }
    // Gives the first row, or an empty list when there is none. Comparing that list with expected
    // values fails cleanly, but code that indexes into it must check its size first.
    QVariantList row(const QString &sql, const QVariantList &values = {})
    {
        const auto rows = db().select(sql, values);
        return rows.isEmpty() ? QVariantList{} : rows.rows.first();
    }
    // Counts batches of context 1 regardless of firm and source, so a batch staged under the wrong
    // one would be noticed too.
    qint64 stagedBatches() { return number(QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE KONTEKST = 1")); }

    RecordingProgress progress;
    QList<qint64> batches;
    int m_source = 0;
};

using TradeExchangeLayoutsTest = testsupport::ZqTest;

// A field of a wrong width or a field left out shows in the record size.
TEST_F(TradeExchangeLayoutsTest, LayoutsHaveTheProductsRecordSizes)
{
    const struct {
        const platform::files::ExchangeLayout &layout;
        int bytes;
        int fields;
    } cases[] = {
        {tf::transakcja(), 69, 4},       {tf::rozliczenie(), 152, 12},   {tf::nagDok(), 290, 27},
        {tf::pozDok(), 234, 14},          {tf::vat(), 452, 19},           {tf::kontrahent(), 2029, 43},
        {tf::kontakt(), 599, 11},         {tf::rachunekKontr(), 190, 8},  {tf::banki(), 417, 11},
        {tf::urzedy(), 355, 15},          {tf::rachunekUrzedu(), 189, 8}, {tf::pracownik(), 544, 28},
        {tf::urzedyPrac(), 37, 5},        {tf::rachunekPracownika(), 294, 9}, {tf::adresyPracownika(), 477, 19},
        {tf::waluty(), 47, 5},            {tf::kraje(), 60, 4},
    };
    // The field count is checked beside the size because two mistakes in widths can cancel out and
    // leave the size right.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout.table().toStdString());
        EXPECT_EQ(c.layout.recordSize(), c.bytes);
        EXPECT_EQ(c.layout.fieldCount(), c.fields);
    }
    // Equals the number of cases above, so a table added to the list without a case of its own
    // fails here.
    EXPECT_EQ(tf::allTables().size(), 17);
}

TEST_F(TradeExchangeImportTest, MonthOfTradeArrivesAsOneBatchOfBalancedDocuments)
{
    const QString file = path(QStringLiteral("marzec.exv"));
    // The writer of the month reports how many records it put into the file, and the expected row
    // counts below are taken from that rather than repeated as literals.
    const testsupport::TradeFileCounts counts = testsupport::writeTradeMonth(file, kPassword);
    ASSERT_TRUE(import(file));
    ASSERT_EQ(batches.size(), 1);
    const qint64 batch = batches.first();
    EXPECT_EQ(row(QStringLiteral("SELECT NAZWA, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch}),
              (QVariantList{QStringLiteral("Dokumenty handlowe 03/2013"), 1, server::demo::kDemoFirm, m_source}));

    // Lines, VAT rows, contacts and the like carry no batch id of their own and are reached
    // through their parent. Each of these subselects has one placeholder for the batch.
    const QString documents = QStringLiteral("(SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)");
    const QString contractors = QStringLiteral("(SELECT ID_KONTRAHENTA FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?)");
    const QString employees = QStringLiteral("(SELECT ID_PRACOWNIKA FROM QJ_PRACOWNIK WHERE ID_TRANSAKCJI = ?)");
    // Pairs a count with its expected value; the last two look for offenders and expect none. The
    // balance check tolerates 0.001 for sums kept in floating point, yet a difference of one grosz
    // (0.01) still exceeds it. The account check takes the debit account, or the credit one when
    // the debit side is empty or NULL.
    const struct {
        QString sql;
        qint64 expected;
    } staged[] = {
        {QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), counts.documents},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE ID_NAG_DOK IN ") + documents, counts.lines},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_VAT WHERE ID_NAG_DOK IN ") + documents, counts.vatRows},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_ROZLICZENIE WHERE ID_TRANSAKCJI = ?"), counts.settlements},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), counts.contractors},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_KONTAKT WHERE ID_KONTRAHENTA IN ") + contractors, 6},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_RACHUNEK_KONTRAHENTA WHERE ID_KONTRAHENTA IN ") + contractors, 6},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_BANKI WHERE ID_TRANSAKCJI = ?"), 2},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_RACHUNEK_URZEDU WHERE ID_TRANSAKCJI = ?"), 1},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_ADRESY_PRACOWNIKA WHERE ID_PRACOWNIKA IN ") + employees, 1},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_KRAJE WHERE ID_TRANSAKCJI = ?"), 2},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? AND SYM_WALUTY = 'EUR' AND KURS_WALUTY = 4.3215"), counts.euroDocuments},
        // Debit equals credit on every document, on leaf accounts of the demonstration chart.
        {QStringLiteral("SELECT COUNT(*) FROM (SELECT ID_NAG_DOK FROM QJ_POZ_DOK WHERE ID_NAG_DOK IN %1 GROUP BY ID_NAG_DOK "
                        "HAVING ABS(SUM(KWOTA_WN) - SUM(KWOTA_MA)) > 0.001) UNBALANCED").arg(documents),
         0},
        {QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE ID_NAG_DOK IN %1 AND COALESCE(NULLIF(KONTO_WN, ''), KONTO_MA) "
                        "NOT IN (SELECT NR_KONTA FROM WARTOSCI_KONT WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 AND CZY_KONIEC = 1)")
             .arg(documents),
         0},
    };
    for (const auto &s : staged) {
        SCOPED_TRACE(s.sql.toStdString());
        // Binds the batch as often as the statement has question marks, so a statement may use it
        // more than once without changing this loop.
        EXPECT_EQ(number(s.sql, QVariantList(s.sql.count(QLatin1Char('?')), batch)), s.expected);
    }
    // Counted without a batch, as a currency may have been staged by an earlier import and is not
    // staged again.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_WALUTY WHERE SYM_WALUTY IN ('PLN', 'EUR')")), 2);
    // Keeps the month from shrinking to a size at which the checks above would prove little.
    EXPECT_GT(counts.documents, 300);

    EXPECT_EQ(progress.opened, QStringList{QStringLiteral("ZQ-Telvo: Informacja / Proszę czekać. Trwa kopiowanie danych.")});
    // Only the start and the end of the progress are fixed. The steps between 12 and 70 may vary
    // with the documents, and are held by the sorted check below to never going backwards.
    EXPECT_EQ(progress.values.mid(0, 3), (QList<int>{0, 2, 12}));
    EXPECT_EQ(progress.values.mid(progress.values.size() - 6), (QList<int>{70, 80, 85, 90, 98, 100}));
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    EXPECT_EQ(progress.closed, 1);
}

TEST_F(TradeExchangeImportTest, RecordsBecomeRowsWithNewIdsAndTheFilesValues)
{
    const QString file = path(QStringLiteral("jeden.exv"));
    oneOfEach().write(file);
    ASSERT_TRUE(import(file));
    ASSERT_EQ(batches.size(), 1);
    const qint64 t = batches.first();

    const QVariantList doc = row(QStringLiteral("SELECT ID_NAG_DOK, OPIS, NR_DOK_ORG, ID_FIRMY, ID_LATA_OBROT, KOD_KONTRAHENTA, "
                                                "ID_DOKUMENTU_NOX FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"),
                                 {t});
    ASSERT_EQ(doc.size(), 7);
    // The id given at staging, not the file's 9001; the lines and the VAT row are looked up by it,
    // which proves that their references were changed along with the header.
    const qint64 d = doc[0].toLongLong();
    // The header keeps the file's firm 3 and ID_LATA_OBROT 4, although the batch itself belongs to
    // the importing firm. The document number comes back padded with blanks, so the comparison has
    // to include them.
    EXPECT_EQ(doc.mid(1), (QVariantList{QStringLiteral("Faktura \"pilna\""), QStringLiteral("FV/1                "), 3, 4, 17,
                                        7000000000LL}));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK WHERE ID_NAG_DOK = ? AND TRESC_POZ_DOK = 'Towar \"A\"'"), {d}), 2);
    EXPECT_EQ(row(QStringLiteral("SELECT NAZWA, ADRES, NIP, ID_STAWKI FROM QJ_VAT WHERE ID_NAG_DOK = ?"), {d}),
              (QVariantList{QStringLiteral("Sklep \"Ewa\""), QStringLiteral("ul. \"Polna\" 1"), QStringLiteral("O'1"), 2}));

    const QVariantList contractor =
        row(QStringLiteral("SELECT ID_KONTRAHENTA, NAZWA, NAZWA_PELNA, UWAGI, PESEL FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), {t});
    ASSERT_EQ(contractor.size(), 5);
    EXPECT_EQ(contractor.mid(1), (QVariantList{QStringLiteral("Bar \"U Zbyszka\""), QStringLiteral("Bar \"U Zbyszka\" s.c."),
                                               QStringLiteral("it's"), 85010112345LL}));
    // The contractor also gets a new id in place of the file's 305, and its contact and account
    // must follow it.
    const QVariant k = contractor[0];
    EXPECT_EQ(row(QStringLiteral("SELECT NAZWISKO FROM QJ_KONTAKT WHERE ID_KONTRAHENTA = ?"), {k}), QVariantList{QStringLiteral("O'Brien")});
    // The bank id is copied as it stands, 12, with no bank of that id in the batch.
    EXPECT_EQ(row(QStringLiteral("SELECT NUMER_RACHUNKU, ID_BANKU FROM QJ_RACHUNEK_KONTRAHENTA WHERE ID_KONTRAHENTA = ?"), {k}),
              (QVariantList{QStringLiteral("11 2222"), 12}));

    EXPECT_TRUE(row(QStringLiteral("SELECT KWOTA, QJ_ID_NAG_DOK FROM QJ_ROZLICZENIE WHERE ID_TRANSAKCJI = ?"), {t}).value(1).isNull())
        << "the file's document id means nothing here";
    // Banks and offices keep the file's id beside the staged one: 12 + 5 = 17 here and 41 + 5 = 46
    // below.
    EXPECT_EQ(number(QStringLiteral("SELECT ID_BANKU FROM QJ_BANKI WHERE ID_TRANSAKCJI = ?"), {t}), 17);
    // The office's account points at the office's new key, ID_QJ_URZEDU, whereas the employee's
    // office below goes on naming the file's id 46. The blanks after "US" differ too: two in
    // QJ_URZEDY, one in QJ_URZEDY_PRAC.
    EXPECT_EQ(row(QStringLiteral("SELECT R.NUMER_RACHUNKU, U.ID_URZEDU, U.TYP_URZEDU FROM QJ_RACHUNEK_URZEDU R JOIN QJ_URZEDY U "
                                 "ON U.ID_QJ_URZEDU = R.ID_URZEDU AND U.ID_TRANSAKCJI = R.ID_TRANSAKCJI WHERE R.ID_TRANSAKCJI = ?"),
                  {t}),
              (QVariantList{QStringLiteral("22 3333"), 46, QStringLiteral("US  ")}));
    // The column naming the employee is a parameter because QJ_URZEDY_PRAC calls it ID_PRAC and
    // the other tables ID_PRACOWNIKA.
    const QString ofEmployee = QStringLiteral(" WHERE %1 = (SELECT ID_PRACOWNIKA FROM QJ_PRACOWNIK WHERE ID_TRANSAKCJI = ?)");
    EXPECT_EQ(row(QStringLiteral("SELECT ID_URZEDU, TYP_URZEDU FROM QJ_URZEDY_PRAC") + ofEmployee.arg(QStringLiteral("ID_PRAC")), {t}),
              (QVariantList{46, QStringLiteral("US ")}));
    EXPECT_EQ(row(QStringLiteral("SELECT SYM_WALUTY FROM QJ_RACHUNEK_PRACOWNIKA") + ofEmployee.arg(QStringLiteral("ID_PRACOWNIKA")), {t}),
              QVariantList{QStringLiteral("PLN")});
    EXPECT_EQ(row(QStringLiteral("SELECT ULICA FROM QJ_ADRESY_PRACOWNIKA") + ofEmployee.arg(QStringLiteral("ID_PRACOWNIKA")), {t}),
              QVariantList{QStringLiteral("Polna")});
    // The multiplier is MNOZNIK_WALUTY in the file and MNOZNIK_WALUT in the staging table, so this
    // also checks that the two names are matched up.
    EXPECT_EQ(row(QStringLiteral("SELECT SYM_KRAJU, MNOZNIK_WALUT FROM QJ_WALUTY WHERE SYM_WALUTY = 'EUR'")),
              (QVariantList{QStringLiteral("DE"), 100}));
    EXPECT_EQ(row(QStringLiteral("SELECT NAZWA FROM QJ_KRAJE WHERE SYM_KRAJU = 'DE' AND ID_TRANSAKCJI = ?"), {t}),
              QVariantList{QStringLiteral("Niemcy")});
}

TEST_F(TradeExchangeImportTest, EachTransactionOfTheFileTakesOnlyItsOwnRecords)
{
    SmallFile f;
    // Both sets share contact, VAT and account ids, so a join on the wrong key would give a batch
    // the other's records, or both.
    addOneOfEach(f, 1, 101, true);
    addOneOfEach(f, 2, 202, false);
    const QString file = path(QStringLiteral("dwie.exv"));
    f.write(file);
    ASSERT_TRUE(import(file));
    ASSERT_EQ(batches.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const qint64 t = batches[i];
        // The highest key comes first: batches[0] is "Paczka 2" and batches[1] is "Paczka 1".
        EXPECT_EQ(row(QStringLiteral("SELECT NAZWA FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {t}),
                  QVariantList{QStringLiteral("Paczka %1").arg(2 - i)})
            << "in the order of the transaction key, highest first";
        const QString ofBatch = QStringLiteral(" WHERE ID_TRANSAKCJI = ?");
        for (const char *table : {"QJ_NAG_DOK", "QJ_ROZLICZENIE", "QJ_KONTRAHENT", "QJ_BANKI", "QJ_URZEDY", "QJ_PRACOWNIK"})
            EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table) + ofBatch, {t}), 1) << table;
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_POZ_DOK P JOIN QJ_NAG_DOK N ON N.ID_NAG_DOK = P.ID_NAG_DOK "
                                        "WHERE N.ID_TRANSAKCJI = ?"),
                         {t}),
                  2);
    }
    // Hence batches[1], and not batches[0], is the file's transaction 1 that holds the country.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_KRAJE WHERE SYM_KRAJU = 'DE' AND ID_TRANSAKCJI = ?"), {batches[1]}), 1)
        << "the country record belongs to the first transaction of the file";
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_KRAJE")), 1);
}

TEST_F(TradeExchangeImportTest, CurrencyIsStagedOnceAndCountryOncePerBatch)
{
    const QString file = path(QStringLiteral("jeden.exv"));
    oneOfEach().write(file);
    ASSERT_TRUE(import(file));
    // The second import recognises the documents and asks before staging them; answer 1 lets it go
    // on.
    dialogs().expectMessage(QStringLiteral("Czy zaimportować je ponownie?"), 1);
    ASSERT_TRUE(import(file));
    EXPECT_EQ(stagedBatches(), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_WALUTY WHERE SYM_WALUTY = 'EUR'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_KRAJE WHERE SYM_KRAJU = 'DE'")), 2);
}

TEST_F(TradeExchangeImportTest, FileWithoutDocumentsStagesItsMasterDataAndJumpsTo80)
{
    SmallFile f;
    ExchangeRecord &t = f.add(tf::transakcja());
    t.set("ID_TRANSAKCJI", 1);
    ExchangeRecord &k = f.add(tf::kontrahent());
    k.set("ID_KONTRAHENTA", 1);
    k.set("ID_TRANSAKCJI", 1);
    const QString file = path(QStringLiteral("bez.exv"));
    f.write(file);
    ASSERT_TRUE(import(file));
    // With no documents the progress goes from 12 straight to 80, without the 70 that a file with
    // documents reaches first.
    EXPECT_EQ(progress.values, (QList<int>{0, 2, 12, 80, 85, 90, 98, 100}));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?"), {batches.value(0)}), 1);
}

TEST_F(TradeExchangeImportTest, BadFilesAreRefusedBeforeTheProgressWithNothingStaged)
{
    const QString good = path(QStringLiteral("dobry.exv"));
    oneOfEach().write(good);

    // Adds the bad record after a complete good set, so the file is sound but for that one change
    // and the refusal can be put down to it.
    auto variant = [&](const QString &name, const std::function<void(SmallFile &)> &change,
                       QList<const platform::files::ExchangeLayout *> tables = tf::allTables()) {
        SmallFile f = oneOfEach();
        change(f);
        const QString file = path(name);
        f.write(file, tables);
        return file;
    };
    // Changes a copy of the good file by SQL, past the writer. The checks inside are EXPECT and
    // not ASSERT, since the lambda returns a value and ASSERT needs a void function.
    auto tamper = [&](const QString &name, const QString &sql) {
        const QString file = path(name);
        QFile::copy(good, file);
        {
            // The inner scope ends the query and the connection object before removeDatabase is
            // called; Qt warns of a connection still in use otherwise, and the file could stay
            // open.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
            raw.setDatabaseName(file);
            EXPECT_TRUE(raw.open());
            QSqlQuery query(raw);
            EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tamper"));
        return file;
    };
    QList<const platform::files::ExchangeLayout *> withoutDocuments = tf::allTables();
    // The set still holds its document record, but write() skips it because its table is not in
    // the list.
    withoutDocuments.removeOne(&tf::nagDok());
    const QString text = path(QStringLiteral("tekst.exv"));
    put(text, "NAG_DOK;1;2;3\n");
    const QString truncated = path(QStringLiteral("ucięty.exv"));
    put(truncated, contents(good).left(int(contents(good).size() * 2 / 3)));
    const QString assets = path(QStringLiteral("srodki.exv"));
    {
        // Right password and a valid table, so that the kind of file is the one thing left to
        // refuse.
        platform::files::ExchangeFileWriter w(assets, QStringLiteral("Środki trwałe"), kPassword);
        w.createTable(tf::transakcja());
        w.commit();
    }

    // Each message is a fragment of the expected text. A bad record may break more than one rule:
    // document -4 is out of range and also absent from the file, and the range is what must be
    // told.
    const struct {
        QString file;
        QString password;
        const char *message;
    } cases[] = {
        {text, kPassword, "nie jest plikiem wymiany"},
        {good, QStringLiteral("qwer12"), "innym hasłem właściciela"},
        {assets, kPassword, "innego rodzaju"},
        {variant(QStringLiteral("bez_nag.exv"), [](SmallFile &) {}, withoutDocuments), kPassword, "nie zawiera tabeli „Nag_Dok”"},
        {tamper(QStringLiteral("dlugi.exv"), QStringLiteral("UPDATE Nag_Dok SET OPIS = '%1'").arg(QString(51, QLatin1Char('x')))),
         kPassword, "tabela „Nag_Dok”, rekord 1: tekst pola OPIS jest dłuższy niż 50 znaków"},
        {variant(QStringLiteral("ujemny.exv"), [](SmallFile &f) { f.add(tf::vat()).set("ID_NAG_DOK", -4); }), kPassword,
         "tabela „VAT”, rekord 2: identyfikator ID_NAG_DOK (-4) jest spoza zakresu"},
        {variant(QStringLiteral("duzy.exv"),
                 [](SmallFile &f) {
                     ExchangeRecord &d = f.add(tf::nagDok());
                     d.set("ID_NAG_DOK", 1);
                     d.set("ID_TRANSAKCJI", 5);
                     // 2 to the 40th is 1099511627776, past the limit of 2147483647 that the
                     // message states. It would not fit a 32-bit column, so the file has to be
                     // refused and the value not cut.
                     d.set("ID_FIRMY", qint64(1) << 40);
                 }),
         kPassword, "identyfikator ID_FIRMY (1099511627776) jest spoza zakresu od 0 do 2147483647"},
        {variant(QStringLiteral("obcy.exv"),
                 [](SmallFile &f) {
                     ExchangeRecord &d = f.add(tf::nagDok());
                     d.set("ID_NAG_DOK", 1);
                     d.set("ID_TRANSAKCJI", 6);
                 }),
         kPassword, "transakcji 6 nie ma w tabeli „Transakcja”"},
        {variant(QStringLiteral("pesel.exv"), [](SmallFile &f) { f.add(tf::kontrahent()).set("PESEL", 1.5); }), kPassword,
         "nie jest numerem PESEL"},
        // A record whose parent the file lacks would be left out of the batch: the file is refused.
        {variant(QStringLiteral("sierota.exv"),
                 [](SmallFile &f) {
                     // The good set has two lines, which makes this one record 3; its parent 9999
                     // is not the file's 9001.
                     ExchangeRecord &p = f.add(tf::pozDok());
                     p.set("ID_POZ_DOK", 99999);
                     p.set("ID_NAG_DOK", 9999);
                 }),
         kPassword, "tabela „Poz_Dok”, rekord 3: rekordu ID_NAG_DOK = 9999 nie ma w tabeli „Nag_Dok” pliku."},
        {variant(QStringLiteral("adres.exv"),
                 [](SmallFile &f) {
                     // The set's employee is 75 (70 + 5), so 12 has no parent, and the address is
                     // the second one in its table.
                     ExchangeRecord &a = f.add(tf::adresyPracownika());
                     a.set("ID_ADRESY_PRAC", 2);
                     a.set("ID_PRACOWNIKA", 12);
                 }),
         kPassword,
         "tabela „Adresy_pracownika”, rekord 2: rekordu ID_PRACOWNIKA = 12 nie ma w tabeli „Pracownik” pliku."},
        {truncated, kPassword, "uszkodzony"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        dialogs().expectMessage(QString::fromUtf8(c.message), 2);
        EXPECT_FALSE(import(c.file, c.password));
        // Shows that the queued message did appear; a refusal for another reason would leave it
        // pending.
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_TRUE(progress.opened.isEmpty());
        EXPECT_EQ(stagedBatches(), 0);
    }
}

// An exchange file holds its amounts as typed whole numbers of grosze. A
// program that writes the file in a table of no strict types may leave text,
// a fraction of a grosz or nothing in an amount's cell, or more than its
// field holds: each refuses the file, naming the table, record and field, and
// nothing is staged.
TEST_F(TradeExchangeImportTest, AnAmountCellThatIsNoAmountRefusesTheFile)
{
    const QString good = path(QStringLiteral("dobry.exv"));
    oneOfEach().write(good);
    // SQLite's CREATE TABLE AS SELECT carries over the affinity of a plain column, but the unary
    // plus turns this one into an expression without any. The amount's cells then keep whatever is
    // stored: '1e3' stays text where a numeric column would turn it into 1000.
    QStringList columns;
    for (const auto &field : tf::pozDok().fields())
        columns << (field.name == QLatin1String("KWOTA_WN") ? QStringLiteral("+KWOTA_WN AS KWOTA_WN") : field.name);
    // The last value is a whole number but too large for the field, so it is told with another
    // message than the four that are no whole numbers.
    const struct {
        const char *name;
        const char *value;
        const char *told;
    } cases[] = {
        {"letters", "'abc'", "tabela „Poz_Dok”, rekord 1: pole KWOTA_WN nie jest liczbą całkowitą"},
        {"a third decimal", "4200.505", "tabela „Poz_Dok”, rekord 1: pole KWOTA_WN nie jest liczbą całkowitą"},
        {"an exponent", "'1e3'", "tabela „Poz_Dok”, rekord 1: pole KWOTA_WN nie jest liczbą całkowitą"},
        {"blank", "NULL", "tabela „Poz_Dok”, rekord 1: pole KWOTA_WN nie jest liczbą całkowitą"},
        {"beyond its field", "1000000000000000", "tabela „Poz_Dok”, rekord 1: wartość pola KWOTA_WN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("kwota.exv"));
        // QFile::copy does not overwrite an existing file, and each case uses the same name.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(good, file));
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("untyped"));
            raw.setDatabaseName(file);
            ASSERT_TRUE(raw.open());
            QSqlQuery query(raw);
            // The table is rebuilt under another name and renamed back, so the import finds
            // Poz_Dok with the same columns in the same order. The update changes both lines, and
            // the first is the one reported.
            for (const QString &sql : {QStringLiteral("CREATE TABLE UNTYPED AS SELECT %1 FROM Poz_Dok").arg(columns.join(QLatin1Char(','))),
                                       QStringLiteral("DROP TABLE Poz_Dok"), QStringLiteral("ALTER TABLE UNTYPED RENAME TO Poz_Dok"),
                                       QStringLiteral("UPDATE Poz_Dok SET KWOTA_WN = %1").arg(QLatin1String(c.value))})
                EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("untyped"));
        dialogs().expectMessage(QString::fromUtf8(c.told), 2);
        EXPECT_FALSE(import(file));
        EXPECT_EQ(dialogs().pendingCount(), 0);
        EXPECT_EQ(stagedBatches(), 0);
        // Clears the dialogs so that the next case starts with nothing queued or shown.
        dialogs().reset();
    }
}

// Whatever a damaged file holds, the import copies it whole or refuses it with a message.
TEST_F(TradeExchangeImportTest, DamagedFilesAreCopiedWholeOrRefused)
{
    struct CountingDialogs : platform::ui::Dialogs {
        // Counts the message and answers 2, the answer given for "Nie" elsewhere. Once a copy has
        // been staged, a question about importing the same documents again is thus declined and
        // counts as a refusal with one message.
        int message(const platform::ui::MessageRequest &) override { return ++shown, 2; }
        QString file(const platform::ui::FileRequest &) override { return {}; }
        int shown = 0;
    } counting;
    const QString good = path(QStringLiteral("dobry.exv"));
    oneOfEach().write(good);
    const QByteArray original = contents(good);
    const QString damaged = path(QStringLiteral("uszkodzony.exv"));
    // The fixed seed repeats the same damage at each run, so a failure can be reproduced.
    QRandomGenerator random(3110);
    int copied = 0;
    platform::ui::Dialogs::setInstance(&counting);
    for (int n = 0; n < 30; ++n) {
        QByteArray bytes = original;
        // One to four flips of a single bit at random places; bounded(4) gives 0 to 3.
        for (int flips = 1 + random.bounded(4); flips > 0; --flips) {
            const int at = random.bounded(int(bytes.size()));
            bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
        }
        put(damaged, bytes);
        const int before = counting.shown;
        if (import(damaged)) {
            ++copied;
            // A successful copy must be silent and hold its one document. A refusal must show
            // exactly one message, so neither a silent failure nor a chain of warnings passes.
            EXPECT_EQ(counting.shown, before);
            EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?"), {batches.value(0)}), 1);
        } else {
            EXPECT_EQ(counting.shown, before + 1);
        }
    }
    // The counting object is local to this test, so the shared dialogs have to be put back before
    // it goes out of scope.
    platform::ui::Dialogs::setInstance(&dialogs());
    // Each refused file must have left no batch behind, or this total would exceed the number
    // copied.
    EXPECT_EQ(stagedBatches(), copied);
}

TEST_F(TradeExchangeImportTest, FailedInsertLeavesNothingOfTheFileAndWarns)
{
    const QString file = path(QStringLiteral("jeden.exv"));
    oneOfEach().write(file);
    // The file itself is good, so the import gets past its checks and fails while inserting. The
    // zero counts below then show that the inserts were undone together, in tables before and
    // after the contact alike.
    db().exec(QStringLiteral("DROP TABLE QJ_KONTAKT"));
    dialogs().expectMessage(QStringLiteral("QJ_KONTAKT"));
    EXPECT_FALSE(import(file));
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().message.caption, QStringLiteral("ZQ-Telvo:Ostrzeżenie"));
    EXPECT_EQ(stagedBatches(), 0);
    for (const char *table : {"QJ_NAG_DOK", "QJ_POZ_DOK", "QJ_ROZLICZENIE", "QJ_KONTRAHENT"})
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
    // The progress is closed after a failure as well, and never reports completion.
    EXPECT_EQ(progress.closed, 1);
    EXPECT_FALSE(progress.values.contains(100));
}

// Into a database in use, whose staging the server counted empty once a
// transfer had emptied it: the import's unit counts the staged headers again
// once it holds a few hundred of them, so that the check of each later line's
// and register row's document reads it by key, not all the headers staged
// before it (as the session's plan made for an empty table would).
TEST_F(TradeExchangeImportTest, IntoStagingCountedEmptyTheChecksOfLaterRowsReadTheirDocumentByKey)
{
    if (!onPostgres())
        GTEST_SKIP() << "SQLite's checks of keys go by key whatever it counted";
    const QString file = path(QStringLiteral("rok.exv"));
    const testsupport::TradeFileCounts counts = testsupport::writeTradeMonth(file, kPassword, 2000);
    // Deleting the transactions is meant to take the staged headers along; the planner's count of
    // 0 asserted below depends on it.
    db().exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_TRANSAKCJI IN (SELECT ID_TRANSAKCJI FROM QJ_NAG_DOK)"));
    db().refreshStatistics({QStringLiteral("QJ_NAG_DOK"), QStringLiteral("QJ_POZ_DOK"), QStringLiteral("QJ_VAT")});
    ASSERT_EQ(db().plannerCount(QStringLiteral("QJ_NAG_DOK")), 0);

    // Read inside one unit around the import: the server counts the unit's own scans.
    platform::sql::Transaction around(db());
    ASSERT_TRUE(import(file));
    // PostgreSQL's view covers the current transaction, so it has to be read before the commit.
    // SEQ_SCAN counts reads of the whole table and IDX_SCAN those through an index.
    const auto scans =
        db().select(QStringLiteral("SELECT SEQ_SCAN, IDX_SCAN FROM PG_STAT_XACT_USER_TABLES WHERE RELID = CAST('QJ_NAG_DOK' AS REGCLASS)"));
    const qint64 whole = scans.value(0, 0).toLongLong(), byKey = scans.value(0, 1).toLongLong();
    // One check of the document for each line and each VAT row. Half of them is the limit, which
    // leaves room for the rows checked before the headers are counted again: of 6000 checks, more
    // than 3000 must go by key.
    const qint64 checked = counts.lines + counts.vatRows;
    EXPECT_GT(byKey, checked / 2) << "whole reads " << whole;
    EXPECT_LT(whole, checked / 2) << "reads by key " << byKey;
    around.commit();
}

TEST_F(TradeExchangeImportTest, ExportedProcedureImportsForTheCurrentFirmAndSource)
{
    const QString file = path(QStringLiteral("jeden.exv"));
    oneOfEach().write(file);
    // The exported procedure takes just the path; it finds the source in this global, where the
    // fixture's import() passes it as an argument.
    GLO_ID_ZRODLA = m_source;
    const auto *procedure = exports().find(QStringLiteral("IMPORT_TEKST"));
    ASSERT_NE(procedure, nullptr);
    dialogs().expectMessage(QStringLiteral("Zaimportowano 1 dokument, odrzucono 0."));
    // The trailing blanks must be dropped by the procedure, or the file would not be found.
    procedure->call({file + QStringLiteral("   ")});
    const QString countTransactions =
        QStringLiteral("SELECT COUNT(*) FROM TRANSAKCJA WHERE KONTEKST = 1 AND ID_FIRMY = ? AND ID_QJ_ZRDANYCH = ?");
    EXPECT_EQ(number(countTransactions, {server::demo::kDemoFirm, m_source}), 1);

    // The same file again: asked first, naming the earlier transaction; "Nie" stages nothing.
    dialogs().expectMessage(QStringLiteral("Dokumenty z tego pliku (1 dokument) zostały już zaimportowane w transakcji „"), 2);
    procedure->call({file});
    EXPECT_EQ(number(countTransactions, {server::demo::kDemoFirm, m_source}), 1);
    // "Tak" stages them again.
    dialogs().expectMessage(QStringLiteral("Czy zaimportować je ponownie?"), 1);
    dialogs().expectMessage(QStringLiteral("Zaimportowano 1 dokument, odrzucono 0."));
    procedure->call({file});
    EXPECT_EQ(number(countTransactions, {server::demo::kDemoFirm, m_source}), 2);
    EXPECT_EQ(dialogs().pendingCount(), 0);
    // The global outlives the test, so it is set back to 0 for those that follow.
    GLO_ID_ZRODLA = 0;
}

} // namespace
