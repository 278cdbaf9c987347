/*
 * Checks how an EU VAT statement and its correction are worked out from the VAT register, running
 * the real computation against a test database. The main fixture clears stored declarations and
 * inserts a small fixed register; a test then starts a form, may save an earlier statement through
 * store(), computes, and compares rows, boxes and messages. computeVatUe fills the parts from the
 * register, while computeVatUek sets a stored statement against the register and yields
 * before/after rows. Month lists, rounding and pairing are also tested without a database, and a
 * last fixture compares a computed correction with the one the demonstration firm filed.
 */
#include "support/Fixtures.h"

#include "kesta4/vatue/VatUeComputation.h"
#include "kesta4/vatue/VatUeCounts.h"
#include "kesta4/vatue/VatUeStorage.h"
#include "kesta4/vat7/FormTemplates.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

using namespace kesta4::vatue;
using kesta4::EuCorrectionRow;
using kesta4::EuStatementRow;
using kesta4::SaveContext;
using kesta4::vat7::periodOf;
using platform::text::Date;

namespace {

// Rounds to two decimals, so expected amounts are built alike whether written as "1234" or
// "100.50".
Decimal money(const char *text) { return Decimal::fromText(QString::fromLatin1(text)).rounded(2); }

EuStatementRow row(const char *kod, const char *nip, const char *amount, bool triangular = false)
{
    return {QString::fromLatin1(kod), QString::fromLatin1(nip), money(amount), triangular};
}

// One register entry: register type, group, rate, month, country, number, net, mark 1, group marker (-1 = none).
struct Entry {
    const char *type;
    int group;
    int rate;
    int year;
    int month;
    const char *kod;
    const char *nip;
    const char *net;
    // The two defaults let an ordinary delivery stop after its net amount: it is then marked 1 and
    // has no group marker.
    int mark = 1;
    int groupMarker = -1;
};

// The intra-community entries of the second half of 2005 that every case below reads.
const Entry kRegister[] = {
    {"D", 151, 3, 2005, 7, "DE", "DE111", "1000.25"},
    {"D", 151, 3, 2005, 8, "DE", "DE111", "234.25"},
    {"D", 153, 3, 2005, 9, "DE", "DE111", "100"},            // triangular
    {"D", 151, 3, 2005, 9, "AT", "AT999", "-12.70"},
    {"D", 151, 3, 2005, 9, "FR", "FR000", "500", 0},         // not marked: no delivery
    {"D", 151, 10, 2005, 9, "FR", "FR000", "500"},           // rate 10: left out
    {"D", 151, 3, 2005, 6, "DE", "DE111", "7000"},           // before the quarter
    {"N", 170, 11, 2005, 8, "FR", "FR1", "499.60", 0},
    {"N", 174, 11, 2005, 9, "FR", "FR1", "50.40", 0},        // triangular acquisition
    {"S", 105, 11, 2005, 9, "SK", "SK5", "10.50", 0, 2},
    {"S", 105, 11, 2005, 9, "SK", "SK5", "1000", 0},         // no marker: no service
    {"S", 106, 11, 2005, 9, "SK", "SK6", "1000", 0, 2},      // another group
    {"D", 151, 3, 2005, 10, "DE", "DE111", "1000.25"},
    {"D", 151, 3, 2005, 11, "DE", "DE111", "234.25"},
    {"D", 151, 3, 2005, 12, "AT", "AT999", "-12.70"},
    {"D", 151, 3, 2005, 12, "LT", "LT12345678901234567890", "1"}, // a number longer than the part's field
};

// Starts each case with the demo firm, no stored declarations and the kRegister rows. The
// declarations must go because the computation takes signatories from earlier statements, and a
// leftover one could fill boxes that a case expects empty.
class VatUeComputationTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
        for (const char *table : {"DEKLARACJE_POZ", "DEKLARACJE_NAG"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        for (const Entry &e : kRegister)
            add(e);
    }

    void add(const Entry &e)
    {
        // A group marker below 0 is stored as NULL. The number is cut to 20 characters: the
        // 22-character LT entry goes in as LT and 18 digits, which is still one more than the 19
        // characters the computed row keeps.
        db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KOD_KRAJU, NIP, "
                                 "ZNACZNIK_1, ID_VAT_GRUPY_ZNACZNIK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {server::demo::kDemoFirm, e.group, e.rate, QString::fromLatin1(e.type), periodOf(e.year, e.month),
                   QString::fromLatin1(e.net), QString::fromLatin1(e.kod), QString::fromLatin1(e.nip).left(20), e.mark,
                   e.groupMarker < 0 ? QVariant() : QVariant(e.groupMarker)});
    }

    // Both dates are the same fixed day, so the date box can be compared exactly and does not
    // depend on the clock.
    SaveContext context() const { return {server::demo::kDemoFirm, QStringLiteral("ADM"), Date::fromYmd(2006, 1, 20), Date::fromYmd(2006, 1, 20)}; }

    // A stored statement of the template and period with its boxes and rows.
    qint64 store(int templateId, int period, const QList<std::pair<int, QString>> &boxes, const QList<EuStatementRow> &deliveries = {},
                 const QList<EuStatementRow> &acquisitions = {})
    {
        // Saving goes through saveVatUe, so the computation later reads rows and boxes as the
        // program writes them. A failed save is reported without stopping the test, and the id
        // returned is the one the form holds after the save.
        VatUeDeclaration d;
        d.form.startNew(templateId);
        for (const auto &[n, value] : boxes)
            d.setBox(n, value);
        d.rows.GWDT = deliveries;
        d.rows.GWNT = acquisitions;
        const VatUeLayout &layout = *vatUeLayoutNamed(templateId == kTemplate41 ? QStringLiteral("ZAPISZ_VATUE_41") : QStringLiteral("ZAPISZ_VATUE_42"));
        EXPECT_TRUE(saveVatUe(db(), d, layout, period, context()).saved());
        return d.form.GLO_ID_DEKLARACJE_NAG;
    }
};

// Flattens the pairs into the alternating before, after order of the correction lists. A
// default-constructed row stands for the side that does not exist: an addition has it first, a
// removal second.
QList<EuCorrectionRow> pairsOf(const QList<std::pair<EuStatementRow, EuStatementRow>> &list)
{
    QList<EuCorrectionRow> pairs;
    for (const auto &[before, after] : list)
        pairs << EuCorrectionRow{kBefore, before} << EuCorrectionRow{kAfter, after};
    return pairs;
}

} // namespace

TEST(VatUeMonths, QuartersMonthsAndTheAccessionExceptions)
{
    // The list has four slots, and spare ones repeat the last month. March 2004 uses the fourth
    // slot for April, so the June 2004 quarter holds June in April's place and April is not
    // declared twice. A monthly choice fills the four slots with the one month, without the March
    // or June 2004 exceptions.
    const struct {
        int year, month;
        bool monthly;
        QList<std::pair<int, int>> months; // year, month
    } cases[] = {
        {2005, 9, false, {{2005, 7}, {2005, 8}, {2005, 9}, {2005, 9}}},
        {2006, 3, false, {{2006, 1}, {2006, 2}, {2006, 3}, {2006, 3}}},
        {2004, 3, false, {{2004, 1}, {2004, 2}, {2004, 3}, {2004, 4}}},
        {2004, 6, false, {{2004, 6}, {2004, 5}, {2004, 6}, {2004, 6}}},
        {2004, 6, true, {{2004, 6}, {2004, 6}, {2004, 6}, {2004, 6}}},
        {2010, 2, true, {{2010, 2}, {2010, 2}, {2010, 2}, {2010, 2}}},
    };
    for (const auto &c : cases) {
        QList<int> expected;
        for (const auto &[y, m] : c.months)
            expected << periodOf(y, m);
        EXPECT_EQ(monthList(periodOf(c.year, c.month), c.monthly), expected) << c.year << "-" << c.month;
    }
    // The two numbers lie 92 apart, the days from 1 March to 1 June, so a period is the day number
    // of the first of its month. The look-back limits in days elsewhere rest on this.
    EXPECT_EQ(periodOf(2004, 3), 74209);
    EXPECT_EQ(periodOf(2004, 6), 74301);
    // The switch falls between November and December 2005: on template 41 the third quarter cuts
    // -12.70 to -12, and the fourth rounds it to -13.
    EXPECT_EQ(roundingOf(periodOf(2005, 11)), Rounding::Truncate);
    EXPECT_EQ(roundingOf(periodOf(2005, 12)), Rounding::HalfAwayFromZero);
}

// The register rows summed into the parts, per template, period and month choice.
TEST_F(VatUeComputationTest, TheRegisterIsSummedPerCountryAndNumber)
{
    // Amounts are summed first and rounded once. DE111 has 1000.25 + 234.25 = 1234.50, which gives
    // 1234 when cut and 1235 when rounded; rounding the entries one by one would give 1234 both
    // times. Triangular entries form a row of their own after the ordinary one for the same
    // number. September fills two slots of the quarter's month list, yet its 100 is counted once.
    const struct {
        const char *what;
        int templateId;
        int month;
        bool monthly;
        QList<EuStatementRow> deliveries, acquisitions, services;
    } cases[] = {
        {"41, III kwartał 2005: obcięte", 41, 9, false,
         {row("AT", "AT999", "-12"), row("DE", "DE111", "1234"), row("DE", "DE111", "100", true)},
         {row("FR", "FR1", "499"), row("FR", "FR1", "50", true)},
         {}},
        {"41, IV kwartał 2005: zaokrąglone", 41, 12, false,
         {row("AT", "AT999", "-13"), row("DE", "DE111", "1235"), row("LT", "LT12345678901234567", "1")},
         {},
         {}},
        {"42 kwartalna: zawsze zaokrąglone, usługi", 42, 9, false,
         {row("AT", "AT999", "-13"), row("DE", "DE111", "1235"), row("DE", "DE111", "100", true)},
         {row("FR", "FR1", "500"), row("FR", "FR1", "50", true)},
         {row("SK", "SK5", "11")}},
        {"42 miesięczna: tylko wrzesień", 42, 9, true,
         {row("AT", "AT999", "-13"), row("DE", "DE111", "100", true)},
         {row("FR", "FR1", "50", true)},
         {row("SK", "SK5", "11")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VatUeDeclaration d;
        d.form.startNew(c.templateId);
        // The leftover row tells a list that was replaced from one that was not touched. Template
        // 42 must drop it and put its own services there.
        d.rows.GWSU = {row("XX", "old", "1")};
        const ComputeResult result = computeVatUe(db(), d, c.templateId, periodOf(2005, c.month), c.monthly, context());
        EXPECT_EQ(d.rows.GWDT, c.deliveries);
        EXPECT_EQ(d.rows.GWNT, c.acquisitions);
        // Template 41 has no services and leaves that list alone.
        EXPECT_EQ(d.rows.GWSU, c.templateId == 41 ? QList<EuStatementRow>{row("XX", "old", "1")} : c.services);
        // Just the fourth-quarter case has the LT row as its third delivery, and shortening that
        // number must produce one message. The size is tested first because the index would be out
        // of range on a shorter list.
        const bool cut = c.deliveries.size() == 3 && c.deliveries[2].KOD == QLatin1String("LT");
        EXPECT_EQ(result.messages.size(), cut ? 1 : 0) << result.messages.join(QLatin1Char('|')).toStdString();
        // The same content sits in different boxes on the two templates: 19 and 24 on template 41
        // are 20 and 26 on template 42. The date box holds the day as a plain number.
        EXPECT_EQ(d.box(c.templateId == 41 ? 19 : 20), QStringLiteral("0"));
        EXPECT_EQ(d.box(c.templateId == 41 ? 24 : 26), QString::number(context().today));
    }
}

// The signatory boxes come from the newest statement less than 40 days back
// (template 42: else less than 100), and only into empty boxes.
TEST_F(VatUeComputationTest, SignatoryBoxesComeFromThePreviousStatementWhenEmpty)
{
    // Counted between the firsts of the months, August is 31 days before September and 92 before
    // November; June is 61 days before August. These gaps fall on different sides of the 40-day
    // and 100-day limits.
    store(41, periodOf(2005, 8), {{21, QStringLiteral("Jan")}, {22, QStringLiteral("Kowalski")}, {23, QStringLiteral("22 111")}});
    store(42, periodOf(2005, 6), {{23, QStringLiteral("Ewa")}, {24, QStringLiteral("Nowak")}, {25, QStringLiteral("58 222")}});

    VatUeDeclaration d;
    d.form.startNew(41);
    // One box is filled beforehand to show that the boxes are decided one by one: 21 keeps its
    // text while 22 and 23 are still taken from August.
    d.setBox(21, QStringLiteral("Anna"));
    computeVatUe(db(), d, 41, periodOf(2005, 9), false, context());
    EXPECT_EQ(d.box(21), QStringLiteral("Anna"));
    EXPECT_EQ(d.box(22), QStringLiteral("Kowalski"));
    EXPECT_EQ(d.box(23), QStringLiteral("22 111"));

    // Nothing within 40 days of November; for August template 42 looks 100 days back and finds June's.
    VatUeDeclaration old;
    // August's 92 days would pass a 100-day limit, so the empty box also shows that template 41
    // has no second, longer look-back.
    old.form.startNew(41);
    computeVatUe(db(), old, 41, periodOf(2005, 11), false, context());
    EXPECT_EQ(old.box(22), QString());
    VatUeDeclaration monthly;
    monthly.form.startNew(42);
    computeVatUe(db(), monthly, 42, periodOf(2005, 8), true, context());
    EXPECT_EQ(monthly.box(23), QStringLiteral("Ewa"));
    EXPECT_EQ(monthly.box(24), QStringLiteral("Nowak"));
    EXPECT_EQ(monthly.box(25), QStringLiteral("58 222"));
}

TEST_F(VatUeComputationTest, AFailedQueryGivesNoRowsAndAMessage)
{
    // Renaming the table makes the register query fail. It is renamed back right after the
    // computation, before any check, so that later work finds the table again.
    db().exec(QStringLiteral("ALTER TABLE VAT RENAME TO VAT_X"));
    VatUeDeclaration d;
    d.form.startNew(42);
    // A row from before the call must not survive a failed query, or it would pass for a computed
    // one.
    d.rows.GWDT = {row("DE", "DE1", "1")};
    const ComputeResult result = computeVatUe(db(), d, 42, periodOf(2005, 9), false, context());
    db().exec(QStringLiteral("ALTER TABLE VAT_X RENAME TO VAT"));
    EXPECT_FALSE(result.messages.isEmpty());
    EXPECT_TRUE(d.rows.GWDT.isEmpty());
    EXPECT_EQ(d.box(20), QStringLiteral("0"));
}

// A correction pairs the stored rows with today's register, part by part.
TEST_F(VatUeComputationTest, ACorrectionPairsWhatWasDeclaredWithWhatIsNow)
{
    // The fixture's entries lie in 2005, so in this quarter the current side consists of the
    // entries below. The period is past the rounding switch, so CZ1's 40.50 becomes 41.
    const int period = periodOf(2006, 9);
    const Entry now[] = {
        {"D", 151, 3, 2006, 9, "AT", "AT1", "100"},   // unchanged
        {"D", 151, 3, 2006, 9, "DE", "DE1", "1200"},  // changed
        {"D", 153, 3, 2006, 9, "IT", "IT1", "70"},    // now triangular
        {"D", 151, 3, 2006, 9, "CZ", "CZ1", "40.50"}, // new
        {"N", 170, 11, 2006, 8, "FR", "FR1", "500", 0},
    };
    for (const Entry &e : now)
        add(e);
    // FR1 is stored with the 500 that the register still gives, so the acquisitions must yield no
    // pair. DE1 is stored twice but stands once in the register, which tests that a current row is
    // used up by the first stored row it meets.
    const qint64 stored = store(41, period,
                                {{1, QStringLiteral("5260001246")}, {4, QStringLiteral("03")}, {5, QStringLiteral("2006")},
                                 {9, QStringLiteral("Firma z bazy")}, {21, QStringLiteral("Jan")}},
                                {row("AT", "AT1", "100"), row("DE", "DE1", "1000"), row("DE", "DE1", "300"), row("IT", "IT1", "70")},
                                {row("FR", "FR1", "500")});

    VatUeDeclaration d;
    d.form.startNew(41);
    d.setBox(9, QStringLiteral("z okna"));
    const ComputeResult result = computeVatUek(db(), d, 41, period, stored, false, context());
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(QLatin1Char('|')).toStdString();
    const EuStatementRow none;
    // Stored rows come first in their own order, then the current rows that found no partner. The
    // 1200 pairs with DE1's 1000, so the 300 is a removal. IT1 has equal amounts, but its
    // triangular flag changed, so it is a removal and an addition instead of an unchanged row. AT1
    // did not change and is absent.
    EXPECT_EQ(d.rows.GWDTK, pairsOf({{row("DE", "DE1", "1000"), row("DE", "DE1", "1200")},
                                     {row("DE", "DE1", "300"), none},
                                     {row("IT", "IT1", "70"), none},
                                     {none, row("CZ", "CZ1", "41")},
                                     {none, row("IT", "IT1", "70", true)}}));
    EXPECT_TRUE(d.rows.GWNTK.isEmpty());
    EXPECT_EQ(d.rows.GWDTB.size(), 4);
    EXPECT_EQ(d.box(9), QStringLiteral("Firma z bazy"));
    EXPECT_EQ(d.box(4), QStringLiteral("03"));
    EXPECT_EQ(d.box(21), QStringLiteral("Jan"));
    EXPECT_EQ(d.box(24), QString::number(context().today));
    // Ten before/after rows fill one template-41 correction form.
    EXPECT_EQ(correctionForms(d.rows, 41), 1);

    // Nothing stored to read: every current row is an addition and the caller's boxes stay.
    VatUeDeclaration unknown;
    unknown.form.startNew(41);
    unknown.setBox(9, QStringLiteral("z okna"));
    computeVatUek(db(), unknown, 41, period, stored + 1000, false, context());
    EXPECT_EQ(unknown.box(9), QStringLiteral("z okna"));
    // The four current deliveries (AT, DE, CZ, IT) each bring an empty before row, hence eight
    // rows.
    EXPECT_EQ(unknown.rows.GWDTK.size(), 2 * 4);
    EXPECT_EQ(unknown.rows.GWNTK, pairsOf({{none, row("FR", "FR1", "500")}}));
}

TEST(VatUePairing, ServicesPairOnCodeAndNumberAloneAndEqualAmountsGiveNothing)
{
    // SK5 is flagged triangular here and not in the stored list. With the last argument false the
    // flag is ignored, so the two rows match and their equal amounts leave no pair.
    QList<EuStatementRow> current{row("SK", "SK5", "11", true), row("SK", "SK6", "5")};
    QList<EuCorrectionRow> pairs;
    // SK6 is stored twice with 5. The first takes the current row out of the list, so the second
    // finds none and becomes a removal.
    pairPart({row("SK", "SK5", "11"), row("SK", "SK6", "5"), row("SK", "SK6", "5")}, current, pairs, false);
    EXPECT_EQ(pairs, pairsOf({{row("SK", "SK6", "5"), EuStatementRow{}}}));
    EXPECT_TRUE(current.isEmpty());

    current = {row("DE", "DE1", "101")};
    // pairs still holds the SK6 result at this point, yet the expected list has the DE1 pair
    // alone: the call replaces the list and does not append. Amounts are compared as they stand,
    // so 100.50 and 101 count as a change.
    pairPart({row("DE", "DE1", "100.50")}, current, pairs, true);
    EXPECT_EQ(pairs, pairsOf({{row("DE", "DE1", "100.50"), row("DE", "DE1", "101")}}));
}

namespace {

// Unlike the fixture above, this one leaves the demo firm's declarations and register in place,
// because they are what is being compared.
class VatUeDemoTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
    // Finds a filing of March 2014 by its kind, which the header keeps in INFO_2.
    qint64 filed(const char *kind)
    {
        return db().scalar(QStringLiteral("SELECT ID_DEKLARACJE_NAG FROM DEKLARACJE_NAG WHERE ID_FIRMY = ? AND DATA_OKRESU = ? AND INFO_2 = ?"),
                           {server::demo::kDemoFirm, periodOf(2014, 3), QString::fromLatin1(kind)})
            .toLongLong();
    }
};

} // namespace

// The demonstration firm's register of the first quarter of 2014 gives, against
// its filed VAT-UE, exactly the VAT-UEK it filed; its statement loads whole.
TEST_F(VatUeDemoTest, TheFiledCorrectionIsWhatTheRegisterGivesToday)
{
    // The day must be that of the filed correction, because box 26, which takes the computation's
    // date, is compared with the stored one.
    const SaveContext context{server::demo::kDemoFirm, QStringLiteral("ADM"), Date::fromYmd(2014, 5, 6), Date::fromYmd(2014, 5, 6)};
    VatUeDeclaration computed;
    computed.form.startNew(42);
    const ComputeResult result = computeVatUek(db(), computed, 42, periodOf(2014, 3), filed("VAT-UE"), false, context);
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join(QLatin1Char('|')).toStdString();

    VatUeDeclaration stored;
    // The id has to be in the form before loading, and the layout must match the kind of filing
    // being read.
    stored.form.GLO_ID_DEKLARACJE_NAG = filed("VAT-UEK");
    const kesta4::LoadResult load = loadVatUe(db(), stored, *vatUeLayoutNamed(QStringLiteral("WCZYTAJ_VATUEK_42")));
    ASSERT_TRUE(load.loaded) << load.message.toStdString();
    EXPECT_EQ(computed.rows.GWDTK, stored.rows.GWDTK);
    EXPECT_EQ(computed.rows.GWNTK, stored.rows.GWNTK);
    EXPECT_EQ(computed.rows.GWSUK, stored.rows.GWSUK);
    EXPECT_EQ(computed.rows.GWDTK.size(), 2);
    EXPECT_EQ(computed.box(26), stored.box(26));
    EXPECT_EQ(computed.box(24), QStringLiteral("Zielińska"));

    VatUeDeclaration statement;
    statement.form.GLO_ID_DEKLARACJE_NAG = filed("VAT-UE");
    ASSERT_TRUE(loadVatUe(db(), statement, *vatUeLayoutNamed(QStringLiteral("WCZYTAJ_VATUE_42"))).loaded);
    EXPECT_EQ(statement.rows.GWNT.size(), 3);
    // The box comes back with its two trailing blanks, so code comparing such loaded values must
    // allow for padding. The three acquisitions fit into the six rows of template 42's own form,
    // which is why no annex B page is needed.
    EXPECT_EQ(statement.box(5), QStringLiteral("01  "));
    EXPECT_EQ(annexPages(statement.rows, QStringLiteral("B"), 42), 0);
}
