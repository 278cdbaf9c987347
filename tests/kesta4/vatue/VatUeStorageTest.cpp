/*
 * Checks that EU sales statements and their corrections survive storage: a declaration is built in
 * memory, saved, read back and compared, with direct SQL looking at the rows in between. The
 * fixture empties the declaration tables before each test and supplies builders that the storage
 * tests share. Saving writes the new header id into the declaration, and that id is the key for
 * later saves, loads and SQL checks. The last two tests need no database: they pin the counts of
 * annex pages and correction forms, and the text format of amounts.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/vatue/VatUeCounts.h"
#include "kesta4/vatue/VatUeStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

using namespace kesta4::vatue;
using kesta4::EuCorrectionRow;
using kesta4::EuStatementRow;
using kesta4::EuStatementRows;
using kesta4::SaveContext;
using kesta4::SaveOutcome;
using kesta4::SaveResult;
using platform::text::Date;

namespace {

Decimal money(const char *text) { return Decimal::fromText(QString::fromLatin1(text)).rounded(2); }

// The four values are in the order of the stored text: DE, DE123456789, 150.5 and true end up in
// the database as DE!DE123456789!150.5!1, while a false flag ends the text with 0.
EuStatementRow row(const char *kod, const char *nip, const char *amount, bool triangular = false)
{
    return {QString::fromUtf8(kod), QString::fromUtf8(nip), money(amount), triangular};
}

// Turns a flat list into correction rows whose status depends on position alone. The status is
// taken from the list size before the append, so the first row gets statusAt(0) and the next
// statusAt(1); an empty row must therefore be passed wherever one side of a pair has no data.
QList<EuCorrectionRow> pairs(const QList<EuStatementRow> &rows)
{
    QList<EuCorrectionRow> list;
    for (const EuStatementRow &r : rows)
        list.append({statusAt(list.size()), r});
    return list;
}

// Fixture for the storage tests. Its helpers go around the code under test with plain SQL, so a
// mistake made alike in saving and loading still shows up in the stored text.
class VatUeStorageTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        // Empty tables let the tests expect LP to begin at 1 and count headers exactly.
        // LOG_OPERACJI is not emptied here, so log entries have to be counted as a difference.
        for (const char *table : {"DEKLARACJE_POZ", "DEKLARACJE_NAG", "EDEKLARACJE_DOKUMENT"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }

    SaveContext context() const
    {
        // The two dates differ on purpose: with equal ones, a save that stamped the wrong date
        // would still pass.
        return {server::demo::kDemoFirm, QStringLiteral("ADM"), Date::fromYmd(2014, 1, 20), Date::fromYmd(2014, 1, 15)};
    }

    // A declaration with every header box told apart and rows that try the value format.
    VatUeDeclaration declaration(const VatUeLayout &layout)
    {
        VatUeDeclaration d;
        d.form.startNew(layout.templateId);
        // Boxes 4 and 5 get 03 and 2013; the others carry their own number, so two swapped boxes
        // cannot compare equal. The text also holds an apostrophe, the row separator and Polish
        // letters, which must come back unchanged from a header box.
        for (int n : headerBoxes(layout.templateId))
            d.setBox(n, n == 4 ? QStringLiteral("03") : n == 5 ? QStringLiteral("2013") : QStringLiteral("Pole %1: O'Brien ! Łódź").arg(n));
        // The first two deliveries share a contractor and differ in amount and flag, so merging
        // rows by number would be noticed. The third is negative.
        const QList<EuStatementRow> deliveries{row("DE", "DE123456789", "150"), row("DE", "DE123456789", "150.5", true),
                                               row("FR", "FR12345678901", "-12.25")};
        const QList<EuStatementRow> acquisitions{row("CZ", "CZ699001234", "0.5", true)};
        const QList<EuStatementRow> services{row("SK", "SK2020123456", "1000000")};
        if (layout.kind == Kind::Statement) {
            d.rows.GWDT = deliveries;
            d.rows.GWNT = acquisitions;
            if (layout.templateId == kTemplate42)
                d.rows.GWSU = services;
        } else {
            // A removed contractor and an added one: each pair has an empty side.
            d.rows.GWDTK = pairs({deliveries[0], deliveries[1], deliveries[2], EuStatementRow{}});
            // The empty side takes a position of its own: the added contractor is stored as
            // z50002, after an empty z50001. Dropping the empty row would move the contractor to
            // the other side of the pair.
            d.rows.GWNTK = pairs({EuStatementRow{}, acquisitions[0]});
            if (layout.templateId == kTemplate42)
                d.rows.GWSUK = pairs({services[0], row("SK", "SK2020123456", "999")});
        }
        return d;
    }

    // Takes the declaration by reference because a save changes it: a first save fills in the id,
    // and too long codes are cut in place. Unless told otherwise, declarations fall into the first
    // quarter of 2013 and so share one numbering.
    SaveResult save(VatUeDeclaration &d, const VatUeLayout &layout, int period = kesta4::vat7::quarterPeriod(2013, 1))
    {
        return saveVatUe(db(), d, layout, period, context());
    }

    // Reads one stored position by its field name, which is a plain number such as 23 for a header
    // box, or z and five digits for a contractor row.
    QString stored(qint64 id, const QString &field)
    {
        return db().scalar(QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = ?"), {id, field})
            .toString();
    }
    int count(const char *sql, const QVariantList &values = {}) { return db().scalar(QString::fromLatin1(sql), values).toInt(); }
    // The column name is put into the SQL text, since a placeholder can bind only values; pass
    // column literals here, not data.
    QVariant header(qint64 id, const char *column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_NAG = ?").arg(QLatin1String(column)), {id});
    }
};

} // namespace

// Save, forget, load: each kind of each template gives back its boxes and its
// rows in their order; the rows are stored in the fixed value format.
TEST_F(VatUeStorageTest, EveryKindGivesBackWhatItStored)
{
    // Row names start with z1 for deliveries, z5 for acquisitions and z8 for services, followed by
    // the position from 1, so z10004 is the fourth delivery. Statement 41 has 22 boxes plus 3
    // deliveries and 1 acquisition; correction 42 has 24 boxes plus 4, 2 and 2 rows. An empty row
    // is stored as !!0!0 and counts too.
    const struct {
        const char *saver;
        int rows; // header boxes + contractor rows
        const char *field;
        const char *value;
        int logEntries;
    } cases[] = {
        {"ZAPISZ_VATUE_41", 22 + 4, "z10002", "DE!DE123456789!150.5!1", 0},
        {"ZAPISZ_VATUEK_41", 22 + 6, "z10004", "!!0!0", 0},
        {"ZAPISZ_VATUE_42", 24 + 5, "z80001", "SK!SK2020123456!1000000!0", 1},
        {"ZAPISZ_VATUEK_42", 24 + 8, "z50002", "CZ!CZ699001234!0.5!1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saver);
        const VatUeLayout &layout = *vatUeLayoutNamed(QString::fromLatin1(c.saver));
        VatUeDeclaration saved = declaration(layout);
        // The log keeps earlier entries, so only the growth during this save is compared: none for
        // template 41, one for template 42.
        const int logBefore = count("SELECT COUNT(*) FROM LOG_OPERACJI WHERE KATEGORIA = 'X'");
        const SaveResult result = save(saved, layout);
        ASSERT_TRUE(result.saved()) << result.message.toStdString();
        const qint64 id = saved.form.GLO_ID_DEKLARACJE_NAG;
        ASSERT_NE(id, 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ?", {id}), c.rows);
        EXPECT_EQ(stored(id, QString::fromLatin1(c.field)), QString::fromUtf8(c.value));
        // The third delivery is the same in all four cases, which also shows that a negative
        // amount keeps its sign.
        EXPECT_EQ(stored(id, QStringLiteral("z10003")), QStringLiteral("FR!FR12345678901!-12.25!0"));
        EXPECT_EQ(header(id, "INFO_2").toString(), kindText(layout.kind));
        EXPECT_EQ(header(id, "STATUS_2").toInt(), layout.kind == Kind::Correction ? 1 : 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOG_OPERACJI WHERE KATEGORIA = 'X'") - logBefore, c.logEntries);

        // Starts from a new object holding only the ids, so the boxes and rows compared below can
        // come only from the database.
        VatUeDeclaration loaded;
        loaded.form.GLO_ID_DEKLARACJE_NAG = id;
        loaded.form.GLO_ID_DEKLARACJE_WZORZEC = layout.templateId;
        const kesta4::LoadResult load = loadVatUe(db(), loaded, layout);
        ASSERT_TRUE(load.loaded) << load.message.toStdString();
        // A load may succeed and still carry a warning, as it does when rows are skipped, so
        // silence is checked separately from success.
        EXPECT_TRUE(load.message.isEmpty());
        for (int n : headerBoxes(layout.templateId))
            EXPECT_EQ(loaded.box(n), saved.box(n)) << "box " << n;
        // The lists of the other kind are empty in the saved declaration, so these comparisons
        // also catch a loader that fills the wrong set.
        EXPECT_EQ(loaded.rows.GWDT, saved.rows.GWDT);
        EXPECT_EQ(loaded.rows.GWNT, saved.rows.GWNT);
        EXPECT_EQ(loaded.rows.GWSU, saved.rows.GWSU);
        // "Było" and "Jest" come back by position although they are not stored.
        EXPECT_EQ(loaded.rows.GWDTK, saved.rows.GWDTK);
        EXPECT_EQ(loaded.rows.GWNTK, saved.rows.GWNTK);
        EXPECT_EQ(loaded.rows.GWSUK, saved.rows.GWSUK);
    }
}

TEST_F(VatUeStorageTest, StatementsAndCorrectionsShareOneNumberingAndASavedOneKeepsItsNumber)
{
    const VatUeLayout &statement = *vatUeLayoutNamed(QStringLiteral("ZAPISZ_VATUE_42"));
    const VatUeLayout &correction = *vatUeLayoutNamed(QStringLiteral("ZAPISZ_VATUEK_42"));
    VatUeDeclaration first = declaration(statement), second = declaration(statement), fix = declaration(correction),
                     otherPeriod = declaration(statement);
    ASSERT_TRUE(save(first, statement).saved());
    ASSERT_TRUE(save(second, statement).saved());
    ASSERT_TRUE(save(fix, correction).saved());
    // Same template, next quarter: its LP must start again at 1, although the first quarter has
    // already reached 3.
    ASSERT_TRUE(save(otherPeriod, statement, kesta4::vat7::quarterPeriod(2013, 2)).saved());
    EXPECT_EQ(header(first.form.GLO_ID_DEKLARACJE_NAG, "LP").toInt(), 1);
    EXPECT_EQ(header(second.form.GLO_ID_DEKLARACJE_NAG, "LP").toInt(), 2);
    EXPECT_EQ(header(fix.form.GLO_ID_DEKLARACJE_NAG, "LP").toInt(), 3);
    EXPECT_EQ(header(otherPeriod.form.GLO_ID_DEKLARACJE_NAG, "LP").toInt(), 1);
    // Dated by the day it was made, not by the signed-in working date.
    EXPECT_EQ(header(first.form.GLO_ID_DEKLARACJE_NAG, "DATA_SYSTEMOWA").toInt(), context().today);

    // Saving again replaces the rows only and stamps the change.
    const qint64 id = first.form.GLO_ID_DEKLARACJE_NAG;
    // Three deliveries shrink to one. The final count of 24 boxes and 3 rows, down from 29
    // positions in total, proves that the old z10002 and z10003 were removed and not left behind
    // the overwritten z10001.
    first.rows.GWDT = {row("IT", "IT00743110157", "77")};
    ASSERT_TRUE(save(first, statement).saved());
    EXPECT_EQ(first.form.GLO_ID_DEKLARACJE_NAG, id);
    EXPECT_EQ(header(id, "LP").toInt(), 1);
    EXPECT_EQ(header(id, "DATA_SYSTEMOWA_P").toInt(), context().today);
    EXPECT_EQ(header(id, "ID_UZYT_P").toString(), QStringLiteral("ADM"));
    EXPECT_EQ(stored(id, QStringLiteral("z10001")), QStringLiteral("IT!IT00743110157!77!0"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ?", {id}), 24 + 3);
}

// Refusals and failures leave the database and the declaration as they were.
TEST_F(VatUeStorageTest, ASaveThatCannotGoWholeChangesNothing)
{
    const VatUeLayout &layout = *vatUeLayoutNamed(QStringLiteral("ZAPISZ_VATUE_41"));
    VatUeDeclaration d = declaration(layout);
    ASSERT_TRUE(save(d, layout).saved());
    const qint64 id = d.form.GLO_ID_DEKLARACJE_NAG;
    const QString before = stored(id, QStringLiteral("z10001"));

    // Locked by the register.
    db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = 'ADM' WHERE ID_DEKLARACJE_NAG = ?"), {id});
    // This changed delivery stays in the declaration for the rest of the test, so any later save
    // that slipped through would alter z10001.
    d.rows.GWDT = {row("IT", "IT1", "1")};
    SaveResult result = save(d, layout);
    EXPECT_EQ(result.outcome, SaveOutcome::Locked);
    EXPECT_EQ(result.message, QStringLiteral("Nie można zapisać zmian. Deklaracja jest zablokowana."));
    EXPECT_EQ(stored(id, QStringLiteral("z10001")), before);
    // The first save leaves the change stamp unset, which reads as 0; a non-zero value would mean
    // the header was touched.
    EXPECT_EQ(header(id, "DATA_SYSTEMOWA_P").toInt(), 0);
    EXPECT_EQ(d.form.GLO_ID_DEKLARACJE_NAG, id);
    // The lock must go before the next steps, or they would end as Locked and never show the
    // outcomes they are meant to test.
    db().exec(QStringLiteral("UPDATE DEKLARACJE_NAG SET BLOKADA = '' WHERE ID_DEKLARACJE_NAG = ?"), {id});

    // A part beyond what the numbering brings back, and a separator in a number.
    VatUeDeclaration tooMany = d;
    tooMany.rows.GWNT = QList<EuStatementRow>(kMostRowsInPart + 1, row("DE", "DE1", "1"));
    result = save(tooMany, layout);
    EXPECT_EQ(result.outcome, SaveOutcome::Refused);
    EXPECT_TRUE(result.message.contains(QStringLiteral("9999"))) << result.message.toStdString();
    VatUeDeclaration separator = d;
    // With the separator inside the number the row would read DE!DE1!2!1!0, five fields instead of
    // four, and could not be split back correctly.
    separator.rows.GWDT = {row("DE", "DE1!2", "1")};
    EXPECT_EQ(save(separator, layout).outcome, SaveOutcome::Refused);
    EXPECT_EQ(stored(id, QStringLiteral("z10001")), before);

    // The database fails after the header was stamped: nothing of the save stays.
    db().exec(QStringLiteral("ALTER TABLE DEKLARACJE_POZ RENAME TO DEKLARACJE_POZ_X"));
    result = save(d, layout);
    VatUeDeclaration fresh = declaration(layout);
    const SaveResult freshResult = save(fresh, layout);
    db().exec(QStringLiteral("ALTER TABLE DEKLARACJE_POZ_X RENAME TO DEKLARACJE_POZ"));
    EXPECT_EQ(result.outcome, SaveOutcome::Failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Błąd zapisu do bazy. "))) << result.message.toStdString();
    EXPECT_EQ(header(id, "DATA_SYSTEMOWA_P").toInt(), 0);
    EXPECT_EQ(stored(id, QStringLiteral("z10001")), before);
    EXPECT_EQ(freshResult.outcome, SaveOutcome::Failed);
    // The id must go back to 0 along with the database, or the next save would take this
    // declaration for one already stored. The single header counted below is the one from the
    // start of the test.
    EXPECT_EQ(fresh.form.GLO_ID_DEKLARACJE_NAG, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DEKLARACJE_NAG"), 1);
}

// A code or number longer than its field is cut, saved and told; box 23 is cut to 255.
TEST_F(VatUeStorageTest, LongCodesAndNumbersAreCutWithAWarning)
{
    const VatUeLayout &layout = *vatUeLayoutNamed(QStringLiteral("ZAPISZ_VATUE_42"));
    VatUeDeclaration d = declaration(layout);
    // The code is cut from 3 characters to 2 and the number from 22 to 19, while the amount stays
    // whole.
    d.rows.GWSU = {row("DEU", "DE12345678901234567890", "5")};
    d.setBox(23, QString(264, QLatin1Char('x')));
    const SaveResult result = save(d, layout);
    ASSERT_TRUE(result.saved());
    EXPECT_TRUE(result.message.contains(QStringLiteral("skrócono"))) << result.message.toStdString();
    const qint64 id = d.form.GLO_ID_DEKLARACJE_NAG;
    EXPECT_EQ(stored(id, QStringLiteral("z80001")), QStringLiteral("DE!DE12345678901234567!5!0"));
    // The cut is made in the declaration as well, so what the user holds matches what was stored.
    EXPECT_EQ(d.rows.GWSU.first().NIP, QStringLiteral("DE12345678901234567"));
    EXPECT_EQ(stored(id, QStringLiteral("23")).size(), 255);
}

// Stored rows of a wrong format are passed over and named; the rest loads.
TEST_F(VatUeStorageTest, RowsOfAWrongFormatAreSkippedWithAWarning)
{
    const VatUeLayout &layout = *vatUeLayoutNamed(QStringLiteral("ZAPISZ_VATUE_41"));
    VatUeDeclaration d = declaration(layout);
    ASSERT_TRUE(save(d, layout).saved());
    const qint64 id = d.form.GLO_ID_DEKLARACJE_NAG;
    // Without separators the text cannot be split into four fields. The row is left out and the
    // list closes up, so the first and third deliveries become neighbours.
    db().exec(QStringLiteral("UPDATE DEKLARACJE_POZ SET WARTOSC_POLA = 'DE-bez-separatora' WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = 'z10002'"),
              {id});
    // An amount without its leading zero is not a wrong format: .75 must load as 0.75.
    db().exec(QStringLiteral("UPDATE DEKLARACJE_POZ SET WARTOSC_POLA = 'CZ!CZ1!.75!1' WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA = 'z50001'"),
              {id});
    VatUeDeclaration loaded;
    loaded.form.GLO_ID_DEKLARACJE_NAG = id;
    const kesta4::LoadResult result = loadVatUe(db(), loaded, layout);
    ASSERT_TRUE(result.loaded);
    EXPECT_TRUE(result.message.contains(QStringLiteral("DE-bez-separatora"))) << result.message.toStdString();
    EXPECT_EQ(loaded.rows.GWDT, (QList<EuStatementRow>{d.rows.GWDT[0], d.rows.GWDT[2]}));
    EXPECT_EQ(loaded.rows.GWNT, (QList<EuStatementRow>{row("CZ", "CZ1", "0.75", true)}));

    // Another kind's loader does not take it.
    VatUeDeclaration other;
    other.form.GLO_ID_DEKLARACJE_NAG = id;
    // The id belongs to a statement, so the correction loader must refuse it even though the
    // template is the same. The layout is found here by its loading name, whereas the other tests
    // use the saving one.
    EXPECT_FALSE(loadVatUe(db(), other, *vatUeLayoutNamed(QStringLiteral("WCZYTAJ_VATUEK_41"))).loaded);
}

TEST(VatUeCounts, AnnexPagesAndCorrectionForms)
{
    // Default rows are enough, because only the length of each list affects the page count.
    const auto statement = [](int deliveries, int acquisitions, int services) {
        EuStatementRows rows;
        rows.GWDT = QList<EuStatementRow>(deliveries);
        rows.GWNT = QList<EuStatementRow>(acquisitions);
        rows.GWSU = QList<EuStatementRow>(services);
        return rows;
    };
    // Pages are counted only for rows that do not fit on the main form. In template 41 it holds 12
    // deliveries and an annex page 53 more, so 65 need one page and 66 need two. Template 42 holds
    // 6, 6 and 5 rows. An unknown template, a lower-case part letter, or part C in template 41
    // gives 0.
    const struct {
        EuStatementRows rows;
        const char *part;
        int templateId;
        int pages;
    } annexes[] = {
        {statement(12, 0, 0), "A", 41, 0}, {statement(13, 0, 0), "A", 41, 1}, {statement(65, 0, 0), "A", 41, 1},
        {statement(66, 0, 0), "A", 41, 2}, {statement(0, 9, 0), "B", 41, 0},  {statement(0, 10, 0), "B", 41, 1},
        {statement(6, 6, 5), "A", 42, 0},  {statement(6, 6, 5), "B", 42, 0},  {statement(6, 6, 5), "C", 42, 0},
        {statement(0, 0, 6), "C", 42, 1},  {statement(0, 0, 60), "C", 41, 0}, {statement(60, 0, 0), "a", 41, 0},
        {statement(60, 0, 0), "A", 11, 0},
    };
    for (const auto &c : annexes)
        EXPECT_EQ(annexPages(c.rows, QString::fromLatin1(c.part), c.templateId), c.pages)
            << c.part << " " << c.templateId << " " << c.rows.GWDT.size() << "/" << c.rows.GWNT.size() << "/" << c.rows.GWSU.size();

    const auto correction = [](int deliveries, int acquisitions, int services) {
        EuStatementRows rows;
        rows.GWDTK = QList<EuCorrectionRow>(deliveries);
        rows.GWNTK = QList<EuCorrectionRow>(acquisitions);
        rows.GWSUK = QList<EuCorrectionRow>(services);
        return rows;
    };
    // Lengths count single rows, two to a pair. Template 42 takes 8 service rows, or 4 pairs, on a
    // form, so a ninth row opens a second one. Parts are not added together: 12 deliveries with 4
    // acquisitions fit one form in template 41, while 14 deliveries alone need two. No rows means
    // no form.
    const struct {
        EuStatementRows rows;
        int templateId;
        int forms;
    } forms[] = {
        {correction(0, 0, 0), 42, 0}, {correction(6, 10, 0), 42, 2}, {correction(0, 0, 8), 42, 1},
        {correction(0, 0, 9), 42, 2}, {correction(12, 4, 0), 41, 1}, {correction(14, 0, 0), 41, 2},
    };
    for (const auto &c : forms)
        EXPECT_EQ(correctionForms(c.rows, c.templateId), c.forms) << c.templateId << " " << c.rows.GWDTK.size();
}

TEST(VatUeValues, AmountsAreWrittenPlainAndReadBack)
{
    // Trailing zeros and a bare decimal point are dropped, so 150.00 becomes 150 and 150.50
    // becomes 150.5. The longest amount must stay in plain digits, with no exponent and no lost
    // hundredths.
    const struct {
        const char *amount;
        const char *text;
    } cases[] = {{"150.00", "150"}, {"150.50", "150.5"}, {"-12.25", "-12.25"}, {"0.00", "0"}, {"-0.50", "-0.5"}, {"1234567890123.45", "1234567890123.45"}};
    for (const auto &c : cases) {
        EXPECT_EQ(amountText(money(c.amount)), QString::fromLatin1(c.text));
        const auto back = parseRowValue(QStringLiteral("DE!1!%1!0").arg(amountText(money(c.amount))));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->KWOTA, money(c.amount));
    }
    // A row with three fields is rejected, and so is one with four fields whose amount is not a
    // number.
    EXPECT_FALSE(parseRowValue(QStringLiteral("DE!1!5")).has_value());
    EXPECT_FALSE(parseRowValue(QStringLiteral("DE!1!x!0")).has_value());
}
