/*
 * Tests the filters behind the document windows: joining SQL conditions, working out date ranges
 * and periods, and the dialogs that turn settings into conditions. The plain tests need no
 * database; those on the demonstration firm run each condition and compare its row count with
 * hand-written SQL. Dialog settings live in globals (GLO_ZAKRES_*, GLO_FILTR_DOK_HANDL, GLOFM,
 * FF8) that a dialog reads when it is built and writes when it is confirmed, so tests set them
 * first and build the dialog afterwards. Dates are whole day numbers throughout, and 0 means no
 * date.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "lusor1/common/WindowServices.h"
#include "lusor1/source_docs/DisplayRangeDialog.h"
#include "lusor1/source_docs/FilterControls.h"
#include "lusor1/source_docs/FinancialFilterDialog.h"
#include "lusor1/source_docs/IssueDateRangeDialog.h"
#include "lusor1/source_docs/TradeFilterDialog.h"
#include "lusor1/source_docs/WarehouseFilterDialog.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimer>

using namespace lusor1;
using platform::text::Date;
using platform::text::Decimal;
using testsupport::dialogs;

namespace {

// The current year as Date::today() gives it. split() takes null for the parts that are not
// wanted.
int yearNow()
{
    int year = 0;
    Date::split(Date::today(), &year, nullptr, nullptr);
    return year;
}

// One expected outcome: the position chosen in the range dialog and the day numbers it has to
// produce, with 0 where the choice leaves that end open.
struct ChoiceDates {
    int position;
    int start;
    int end;
};

// Each choice of the range dialog, opened on the library-wide range, gives its dates.
void expectChoiceDates(std::initializer_list<ChoiceDates> cases)
{
    // A new range is opened for each case, so the dates of one choice cannot carry over into the
    // next.
    for (const ChoiceDates &c : cases) {
        DisplayRange range;
        range.openLibraryRange();
        range.choose(c.position);
        EXPECT_EQ(range.start(), c.start) << c.position;
        EXPECT_EQ(range.end(), c.end) << c.position;
    }
}

} // namespace

TEST(SourceConditionsTest, JoiningKeepsTextAndValuesInOrder)
{
    // A blank second part leaves the first with its trailing space cut off. An empty first part
    // returns the second untouched, so " y" keeps its space, while a first part made of spaces
    // counts as blank and gives "y".
    const struct {
        const char *first;
        const char *second;
        const char *joined;
    } cases[] = {{"", "", ""}, {"x ", "", "x"}, {"x", "y", "x AND y"}, {"", " y", " y"}, {"  ", "y", "y"}};
    for (const auto &c : cases)
        EXPECT_EQ(DODAJKOMPONENTFILTRA(QString::fromLatin1(c.first), QString::fromLatin1(c.second)), QString::fromLatin1(c.joined))
            << c.first << "|" << c.second;

    // The values have to follow the order of the question marks, the first condition's before the
    // second's. literalText() writes them into the text and doubles the quote in O'Brien.
    const SqlCondition joined = DODAJKOMPONENTFILTRA(SqlCondition{QStringLiteral("A.X=?"), {1}}, SqlCondition{QStringLiteral("A.Y=?"), {QStringLiteral("O'Brien")}});
    EXPECT_EQ(joined.values, (QVariantList{1, QStringLiteral("O'Brien")}));
    EXPECT_EQ(joined.literalText(), QStringLiteral("A.X=1 AND A.Y='O''Brien'"));
    // A text of spaces alone counts as no condition, so joining it adds no dangling AND.
    EXPECT_TRUE(DODAJKOMPONENTFILTRA(SqlCondition{}, SqlCondition{QStringLiteral("  "), {}}).isEmpty());
}

TEST(SourceConditionsTest, IssueDateFragmentByBrowser)
{
    // Browser 201 and the fallback for 0 use the issue date column, the other three use A.DATA.
    // The blank after "<=" is part of the expected text, since the strings are compared exactly.
    const struct {
        int browser;
        const char *fragment;
    } cases[] = {{201, "A.DATA_WYSTAWIENIA>=80000 AND A.DATA_WYSTAWIENIA<= 80030"},
                 {202, "A.DATA>=80000 AND A.DATA<= 80030"},
                 {203, "A.DATA>=80000 AND A.DATA<= 80030"},
                 {204, "A.DATA>=80000 AND A.DATA<= 80030"},
                 {0, "A.DATA_WYSTAWIENIA>=80000 AND A.DATA_WYSTAWIENIA<= 80030"}};
    for (const auto &c : cases)
        EXPECT_EQ(issueDateFragment(c.browser, 80000, 80030), QString::fromLatin1(c.fragment)) << c.browser;
}

// Resets the library-wide range before each test, because confirm() writes it and the tests read
// mode 0 as "nothing confirmed". No firm is signed in here, so the dates proposed count from
// today.
class DisplayRangeTest : public testsupport::ZqTest {
protected:
    void SetUp() override
    {
        ZqTest::SetUp();
        GLO_ZAKRES_TRYB = GLO_ZAKRES_OD = GLO_ZAKRES_DO = 0;
        GLO_ZAKRES_OPIS.clear();
    }
};

TEST_F(DisplayRangeTest, EachChoiceSetsItsDates)
{
    // Read once, so that the expected dates come from the same day, month and year.
    const int today = Date::today();
    const int year = yearNow();
    int month = 0;
    Date::split(today, nullptr, &month, nullptr);
    // The last week is today and the six days before it. Months and quarters are offsets from
    // their first entry: January + 11 is December, FirstQuarter + 1 is April to June. The "older
    // than" choice starts out at 60 days and has no start date.
    expectChoiceDates({
        {DisplayRange::FullRange, 0, 0},
        {DisplayRange::Today, today, today},
        {DisplayRange::LastWeek, today - 6, today},
        {DisplayRange::ThisMonth, firstDayOfMonth(year, month), lastDayOfMonth(year, month)},
        {DisplayRange::ThisYear, Date::fromYmd(year, 1, 1), Date::fromYmd(year, 12, 31)},
        {DisplayRange::January + 11, Date::fromYmd(year, 12, 1), Date::fromYmd(year, 12, 31)},
        {DisplayRange::FirstQuarter + 1, Date::fromYmd(year, 4, 1), Date::fromYmd(year, 6, 30)},
        {DisplayRange::OlderThan, 0, today - 60},
    });
    // December is checked by itself, as the month whose successor lies in the next year.
    EXPECT_EQ(lastDayOfMonth(2013, 12), Date::fromYmd(2013, 12, 31));

    // A month or quarter of the year entered earlier.
    DisplayRange range;
    range.openLibraryRange();
    EXPECT_EQ(range.choice(), QStringLiteral("pełny zakres"));
    // The year is set before the month is chosen, and January + 1 is then February of 2012, a leap
    // year, ending on the 29th.
    range.setYear(2012);
    range.choose(DisplayRange::January + 1);
    EXPECT_EQ(range.start(), Date::fromYmd(2012, 2, 1));
    EXPECT_EQ(range.end(), Date::fromYmd(2012, 2, 29));
    // A date typed by hand no longer fits the month, so the choice moves to the free range by
    // itself.
    range.typeEnd(Date::fromYmd(2012, 3, 5));
    EXPECT_EQ(range.choice(), QStringLiteral("dowolny zakres"));
}

TEST_F(DisplayRangeTest, ConfirmRefusesAStartAfterTheEndAndOtherwiseSetsTheLibraryRange)
{
    DisplayRange range;
    range.openLibraryRange();
    // The start is ten days after the end. The refusal has to leave the global mode at 0, so a bad
    // range does not reach other windows.
    range.typeStart(80040);
    range.typeEnd(80030);
    dialogs().expectMessage(QStringLiteral("Data od nie może być większa od daty do!"));
    EXPECT_FALSE(range.confirm());
    EXPECT_EQ(GLO_ZAKRES_TRYB, 0);

    // Equal dates are accepted and mean a single day.
    range.typeEnd(80040);
    ASSERT_TRUE(range.confirm());
    EXPECT_EQ(GLO_ZAKRES_TRYB, int(DisplayRange::AnyRange));
    EXPECT_EQ(GLO_ZAKRES_OD, 80040);
    EXPECT_EQ(GLO_ZAKRES_DO, 80040);

    // "starsze niż" reopened later counts the days from the stored end.
    range.choose(DisplayRange::OlderThan);
    range.setDays(10);
    ASSERT_TRUE(range.confirm());
    GLO_ZAKRES_DO -= 1; // as if confirmed a day earlier
    DisplayRange reopened;
    reopened.openLibraryRange();
    EXPECT_TRUE(reopened.daysShown());
    // The end was stored as today - 10 and moved back one day, so counting from today to the
    // stored end gives 11.
    EXPECT_EQ(reopened.days(), 11);
}

// Covers the periods of the trade filter, which are worked out apart from DisplayRange: its last
// week spans a difference of 7 days, where the range dialog's spans 6.
TEST(TradeFilterPeriodsTest, PeriodsOfTheFilterDialog)
{
    const int today = Date::today();
    int from = 0, to = 0;
    applyTradePeriod(QStringLiteral("ostatni tydzień"), &from, &to);
    EXPECT_EQ(to - from, 7);
    // The free period keeps dates that are already there, here those left by the call above, and
    // supplies today when they are 0, as the next step shows.
    applyTradePeriod(QStringLiteral("inny"), &from, &to);
    EXPECT_EQ(to, today);
    EXPECT_EQ(from, today - 7);
    from = to = 0;
    applyTradePeriod(QStringLiteral("inny"), &from, &to);
    EXPECT_EQ(from, today);
    applyTradePeriod(QStringLiteral("grudzień"), &from, &to);
    EXPECT_EQ(from, Date::fromYmd(yearNow(), 12, 1));
    EXPECT_EQ(to, Date::fromYmd(yearNow(), 12, 31));
}

// Keeps the lower bound from passing the upper one: raising "from" to 100 pulls "to" up to 100,
// and lowering "to" to 50 then pulls "from" down to 50. The bound just entered wins.
TEST(WarehouseAmountsTest, TheBoundsFollowEachOther)
{
    WarehouseFilterSettings s;
    s.KWOTAOD = Decimal(100);
    acceptAmountFrom(s);
    EXPECT_EQ(s.KWOTADO, Decimal(100));
    s.KWOTADO = Decimal(50);
    acceptAmountTo(s);
    EXPECT_EQ(s.KWOTAOD, Decimal(50));
}

// The filters' conditions run on the engines over the demonstration data.
class SourceFiltersTest : public testsupport::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        useDemoFirm();
    }
    // Counts the firm's rows that meet a condition built by a filter. The firm id is bound first
    // because its question mark comes first, and the parentheses keep an OR in the condition from
    // escaping the firm restriction.
    int rows(const QString &table, const SqlCondition &condition)
    {
        const QString where = condition.isEmpty() ? QStringLiteral("1=1") : condition.text;
        // Both parts are filled in by one arg() call. Chained calls would scan the inserted
        // condition again and could take a percent sign followed by a digit for a placeholder.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 A WHERE A.ID_FIRMY=? AND (%2)").arg(table, where),
                           QVariantList{vessa::DANE_ID_FIRMY} + condition.values)
            .toInt();
    }
    int rows(const QString &table, const QString &where)
    {
        // The counterpart for reference conditions written out in the test, with no values of
        // their own to bind.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 A WHERE A.ID_FIRMY=? AND (%2)").arg(table, where), {vessa::DANE_ID_FIRMY}).toInt();
    }
};

// Signed in to the demonstration firm's 2013 years after it ended, the
// ranges proposed count from the year's working date, 31 December 2013: each
// choice of the range dialog, the trade filter's periods and the issue-date
// dialog's dates.
TEST_F(SourceFiltersTest, ProposedRangesLieInTheYearSignedInTo)
{
    const int lastDay = Date::fromYmd(2013, 12, 31);
    // The expected dates below rest on this working date, so the test stops here if signing in set
    // another one.
    ASSERT_EQ(vessa::DANE_DATA_BIEZACA, lastDay);
    // This fixture's SetUp() does not touch the range globals, so the test clears what an earlier
    // one may have confirmed.
    GLO_ZAKRES_TRYB = GLO_ZAKRES_OD = GLO_ZAKRES_DO = 0;
    GLO_ZAKRES_OPIS.clear();
    expectChoiceDates({
        {DisplayRange::AnyRange, lastDay, lastDay},
        {DisplayRange::Today, lastDay, lastDay},
        {DisplayRange::LastWeek, lastDay - 6, lastDay},
        {DisplayRange::ThisMonth, Date::fromYmd(2013, 12, 1), lastDay},
        {DisplayRange::ThisYear, Date::fromYmd(2013, 1, 1), lastDay},
        {DisplayRange::January + 2, Date::fromYmd(2013, 3, 1), Date::fromYmd(2013, 3, 31)},
        {DisplayRange::FirstQuarter + 1, Date::fromYmd(2013, 4, 1), Date::fromYmd(2013, 6, 30)},
        {DisplayRange::OlderThan, 0, lastDay - 60},
    });

    // A month takes its year from the working date as well, so "marzec" gives March 2013 and not
    // March of the current year.
    int from = 0, to = 0;
    applyTradePeriod(QStringLiteral("marzec"), &from, &to);
    EXPECT_EQ(from, Date::fromYmd(2013, 3, 1));
    EXPECT_EQ(to, Date::fromYmd(2013, 3, 31));
    applyTradePeriod(QStringLiteral("bieżący dzień"), &from, &to);
    EXPECT_EQ(from, lastDay);

    // Passing 0 for both dates makes the dialog propose its own, which here is the working date
    // twice.
    IssueDateRangeDialog issued(0, 0, windowServices());
    EXPECT_EQ(dayOf(issued.startEdit()), lastDay);
    EXPECT_EQ(dayOf(issued.endEdit()), lastDay);
}

// A year typed digit by digit moves the dates only once it is a year they can
// stand in; a range without a date is refused with a word and changes nothing.
TEST_F(DisplayRangeTest, TypingTheYearKeepsTheDatesAndARangeWithoutThemIsRefused)
{
    DisplayRange range;
    range.openLibraryRange();
    range.setYear(2012);
    range.choose(DisplayRange::January + 2);
    // The values the year box passes through while 2013 is typed. The dates may not follow 2, 20
    // or 201, and at 2013 they have to be March again with its full length.
    for (int typed : {2, 20, 201, 2013})
        range.setYear(typed);
    EXPECT_EQ(range.start(), Date::fromYmd(2013, 3, 1));
    EXPECT_EQ(range.end(), Date::fromYmd(2013, 3, 31));
    EXPECT_EQ(range.year(), 2013);

    // Once without a start and once without an end; each alone is enough for confirm() to refuse.
    for (const auto &[start, end] : {std::pair{0, Date::fromYmd(2013, 3, 31)}, std::pair{Date::fromYmd(2013, 3, 1), 0}}) {
        DisplayRange typed;
        typed.openLibraryRange();
        typed.typeStart(start);
        typed.typeEnd(end);
        dialogs().expectMessage(QStringLiteral("Zakres dat nie ma daty od lub daty do."));
        EXPECT_FALSE(typed.confirm());
        EXPECT_EQ(GLO_ZAKRES_TRYB, 0);
    }
    // "starsze niż" has no start of its own, "pełny zakres" no dates at all.
    for (int position : {int(DisplayRange::OlderThan), int(DisplayRange::FullRange)}) {
        // Both choices lack at least one date and are still confirmed, so the check for missing
        // dates depends on the choice and not on the zeros alone.
        DisplayRange whole;
        whole.openLibraryRange();
        whole.choose(position);
        EXPECT_TRUE(whole.confirm()) << position;
        EXPECT_EQ(GLO_ZAKRES_TRYB, position);
    }
}

TEST_F(SourceFiltersTest, TradeFilterSettingsSelectTheirDocuments)
{
    const QString trade = QStringLiteral("DOKUMENT_HANDLOWY");
    const int all = rows(trade, QStringLiteral("1=1"));
    TradeFilterSettings s;
    // Settings left at their defaults have to add nothing, so an untouched filter does not narrow
    // the list.
    EXPECT_TRUE(tradeFilterCondition(s, vessa::DANE_ID_FIRMY).isEmpty());

    // The settings hold list positions, not column values: position 1 means 'Netto' for the
    // summing and ROZLICZONY=2 for the settlement.
    s.TRYB_SUMOWANIA = 1;
    s.STAN_TRANSAKCJI = 1;
    EXPECT_EQ(rows(trade, tradeFilterCondition(s, vessa::DANE_ID_FIRMY)), rows(trade, QStringLiteral("A.OBLICZANIE_WG_CEN='Netto' AND A.ROZLICZONY=2")));

    // Posted in the ledger and not posted there part the firm's documents.
    s = {};
    // Gives the firm's sales documents a ledger header, so that both the posted and the not posted
    // side have documents.
    db().exec(QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, NOX_ID_DOKUMENTU, NOX_TYP_DOKUMENTU) "
                             "SELECT ID_FIRMY, ?, ID_DOKUMENTU_HANDLOWEGO, 'h' FROM DOKUMENT_HANDLOWY WHERE ID_FIRMY=? AND TYP_DOKUMENTU='S'"),
              {vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_FIRMY});
    // A header with no document id. If the filter used NOT IN over a list holding this NULL, the
    // comparison would be unknown for documents outside the list and none would count as not
    // posted.
    db().exec(QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, NOX_TYP_DOKUMENTU) VALUES (?, ?, 'h')"),
              {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE});
    s.ZAKSIEGOWANYXV = 2;
    const int posted = rows(trade, tradeFilterCondition(s, vessa::DANE_ID_FIRMY));
    s.ZAKSIEGOWANYXV = 3;
    const int notPosted = rows(trade, tradeFilterCondition(s, vessa::DANE_ID_FIRMY));
    EXPECT_EQ(posted, rows(trade, QStringLiteral("A.ID_DOKUMENTU_HANDLOWEGO IN (SELECT NOX_ID_DOKUMENTU FROM NAG_DOK WHERE "
                                                  "NOX_TYP_DOKUMENTU='h' AND NOX_ID_DOKUMENTU IS NOT NULL)")));
    // At least the sales documents are posted; others may have had a header before the test added
    // its own, so equality is not asked for.
    EXPECT_GE(posted, rows(trade, QStringLiteral("A.TYP_DOKUMENTU='S'")));
    EXPECT_GT(notPosted, 0);
    // Each document has to fall on exactly one side, so the two counts add up to the whole.
    EXPECT_EQ(posted + notPosted, all);

    s = {};
    // Equal own dates have to select a single day, and position 2 of the second setting stands for
    // the value 0 in its column.
    s.ZAKRESOKRES = QStringLiteral("inny");
    s.ZAKRESDATAOD = db().scalar(QStringLiteral("SELECT MIN(DATA_SPRZEDAZY) FROM DOKUMENT_HANDLOWY")).toInt();
    s.ZAKRESDATADO = s.ZAKRESDATAOD;
    s.TROJSTRONNYUE = 2;
    EXPECT_EQ(rows(trade, tradeFilterCondition(s, vessa::DANE_ID_FIRMY)),
              rows(trade, QStringLiteral("A.DATA_SPRZEDAZY=%1 AND A.TROJSTRONNY_UE=0").arg(s.ZAKRESDATAOD)));
}

TEST_F(SourceFiltersTest, TypedTextIsBoundAndMatchesAsTyped)
{
    const qint64 warehouse = db().scalar(QStringLiteral("SELECT MIN(ID_MAGAZYNU) FROM MAGAZYN WHERE ID_FIRMY=?"), {vessa::DANE_ID_FIRMY}).toLongLong();
    // Four numbers that differ in the quote, the percent sign, the letter X and the underscore,
    // the characters that a LIKE pattern or a pasted text would treat wrongly.
    for (const QString &number : {QStringLiteral("MM'1/2013"), QStringLiteral("MM%2/2013"), QStringLiteral("MMX2/2013"),
                                  QStringLiteral("mm_3/2013")})
        db().exec(QStringLiteral("INSERT INTO DOKUMENT_MAGAZYNOWY (ID_MAGAZYNU, ID_FIRMY, NUMER, DATA) VALUES (?, ?, ?, 80000)"),
                  {warehouse, vessa::DANE_ID_FIRMY, number});
    const QString table = QStringLiteral("DOKUMENT_MAGAZYNOWY");
    // Wildcards count as plain characters: "%" finds MM%2/2013 alone and "_" finds mm_3/2013
    // alone. Case is ignored, so "MM" finds the four and "x2" finds MMX2/2013. The last text is
    // looked for as typed and finds nothing.
    const struct {
        const char *typed;
        int found;
    } cases[] = {{"MM'", 1}, {"%", 1}, {"_", 1}, {"MM", 4}, {"x2", 1}, {"') OR 1=1 --", 0}};
    for (const auto &c : cases) {
        WarehouseFilterSettings s;
        s.NUMER_DOK = QString::fromUtf8(c.typed);
        EXPECT_EQ(rows(table, warehouseFilterCondition(s, vessa::DANE_ID_FIRMY, Date::today())), c.found) << c.typed;
    }

    // The linked tables of the filter: lines, copy codes, orders and production orders.
    const qint64 document = db().scalar(QStringLiteral("SELECT ID_DOK_MAGAZYNOWEGO FROM DOKUMENT_MAGAZYNOWY WHERE NUMER='MMX2/2013'")).toLongLong();
    // Builds the chain that the filter follows, in the order the ids are needed: an order, its
    // line, the document line that refers to it, and then a copy code on that document line.
    const qint64 order = db().insertReturningId(QStringLiteral("INSERT INTO ZAMOWIENIE (NUMER) VALUES ('ZAM/7') RETURNING ID_ZAMOWIENIA"));
    const qint64 orderLine =
        db().insertReturningId(QStringLiteral("INSERT INTO POZYCJA_ZAMOWIENIA (ID_ZAMOWIENIA) VALUES (?) RETURNING ID_POZYCJI_ZAMOWIENIA"), {order});
    const qint64 line = db().insertReturningId(QStringLiteral("INSERT INTO POZYCJA_DOKUMENTU_MAGAZYNOWEGO (ID_DOK_MAGAZYNOWEGO, OPIS, NR_SERII, "
                                                              "ID_POZ_ZAM) VALUES (?, 'Śruba 100%', 'S-1', ?) RETURNING ID_POZ_DOK_MAG"),
                                               {document, orderLine});
    db().exec(QStringLiteral("INSERT INTO KOD_EGZEMPLARZA (ID_POZYCJI_DOK_MAG, KOD_EGZEMPLARZA) VALUES (?, 'EGZ-001')"), {line});
    WarehouseFilterSettings s;
    // The four texts reach the document through different tables and have to hold together. The
    // percent sign is plain text again, and "s-1" and "zam/7" match although they were stored in
    // capitals.
    s.UWAGI_POZYCJI = QStringLiteral("100%");
    s.NR_SERII = QStringLiteral("s-1");
    s.KOD_EGZEMPLARZOWY = QStringLiteral("EGZ");
    s.NUMER_ZAM = QStringLiteral("zam/7");
    EXPECT_EQ(rows(table, warehouseFilterCondition(s, vessa::DANE_ID_FIRMY, Date::today())), 1);
    s.KOD_EGZEMPLARZOWY = QStringLiteral("001"); // a copy code matches at its beginning only
    EXPECT_EQ(rows(table, warehouseFilterCondition(s, vessa::DANE_ID_FIRMY, Date::today())), 0);

    s = {};
    // The flag switches the amount range on. Position 2 of the invoicing setting asks for
    // documents linked to neither an invoice nor an advance invoice, hence the two NULL checks.
    s.FLAGAKWOTA = 1;
    s.KWOTAOD = Decimal::fromText(u"750");
    s.KWOTADO = Decimal::fromText(u"800");
    s.FAKTUROWANE = 2;
    EXPECT_EQ(rows(table, warehouseFilterCondition(s, vessa::DANE_ID_FIRMY, Date::today())),
              rows(table, QStringLiteral("A.WARTOSC_NETTO BETWEEN 750 AND 800 AND A.ID_DOKUMENTU_HANDLOWEGO IS NULL AND A.ID_FZAL_ORG IS NULL")));
}

TEST_F(SourceFiltersTest, FinancialFilterKindsCurrencyAndTexts)
{
    const QString table = QStringLiteral("DOKUMENT_FINANSOWY");
    const qint64 desk = db().scalar(QStringLiteral("SELECT MIN(ID_KASY) FROM KASY_FIRMY WHERE ID_FIRMY=?"), {vessa::DANE_ID_FIRMY}).toLongLong();
    FinancialFilterSettings s;
    // The words for "all" and "none" and a number made of blanks each have to leave the condition
    // empty.
    s.TYP = QStringLiteral("wszystkie");
    s.TYP_KWOT = QStringLiteral("brak");
    s.NUMER = QStringLiteral("   ");
    EXPECT_TRUE(financialFilterCondition(s, vessa::DANE_ID_FIRMY).isEmpty());

    // The kinds chosen are joined with OR, and the desk restricts the cash part alone. A desk
    // applied to the whole would drop the documents of kind 'i'.
    s.WSZYSTKIE = 1;
    s.KASOWE = QStringLiteral("kasowe");
    s.IDKASY = desk;
    s.INNE = QStringLiteral("inne");
    EXPECT_EQ(rows(table, financialFilterCondition(s, vessa::DANE_ID_FIRMY)),
              rows(table, QStringLiteral("(A.RODZAJ_OPERACJI='k' AND A.ID_RACHUNKU_KASY=%1) OR A.RODZAJ_OPERACJI='i'").arg(desk)));

    s = {};
    // The amount range and PLN are wide enough to let each outflow through, so the count has to
    // equal that of the direction alone. Changing the currency to EUR then has to empty it, which
    // shows that the currency takes part.
    s.TYP = QStringLiteral("wypływ");
    s.CZY_WALUTA = 1;
    s.SYM_WAL = QStringLiteral("PLN");
    s.TYP_KWOT = QStringLiteral("kwota");
    s.KWOTA_OD = Decimal(0);
    s.KWOTA_DO = Decimal(1000000);
    EXPECT_EQ(rows(table, financialFilterCondition(s, vessa::DANE_ID_FIRMY)), rows(table, QStringLiteral("A.KIERUNEK='y'")));
    s.SYM_WAL = QStringLiteral("EUR");
    EXPECT_EQ(rows(table, financialFilterCondition(s, vessa::DANE_ID_FIRMY)), 0);

    s = {};
    // The number matches from its beginning and the title anywhere, both without regard to case,
    // Polish letters included.
    s.NUMER = QStringLiteral("kp/");
    s.TYTULEM = QStringLiteral("zapłata");
    EXPECT_EQ(rows(table, financialFilterCondition(s, vessa::DANE_ID_FIRMY)),
              rows(table, QStringLiteral("A.NUMER LIKE 'KP/%' AND UPPER(A.TYTULEM) LIKE '%ZAPŁATA%'")));
    // Guards against two conditions that agree merely because both find nothing.
    EXPECT_GT(rows(table, financialFilterCondition(s, vessa::DANE_ID_FIRMY)), 0);
}

// Goes through the four ways to leave the dialog. Closing and clearing both give an empty
// fragment, and writesReferences() tells them apart: true after closing, false after clearing.
TEST_F(DisplayRangeTest, IssueDateDialogAnswersByItsButton)
{
    // The browser number decides the date column of the fragment, here A.DATA. The fixture does
    // not reset it, so the test sets it back to 0 at its end.
    GLO_ID_BROWSERA = 202;
    IssueDateRangeDialog confirmed(80000, 80030, windowServices());
    confirmed.saveClicked();
    EXPECT_EQ(confirmed.fragment(), QStringLiteral("A.DATA>=80000 AND A.DATA<= 80030"));
    EXPECT_TRUE(confirmed.writesReferences());

    IssueDateRangeDialog closed(80000, 80030, windowServices());
    closed.cancelClicked();
    EXPECT_TRUE(closed.fragment().isEmpty());
    EXPECT_TRUE(closed.writesReferences());
    EXPECT_EQ(closed.start(), 0);

    // Closed by the title bar: as "Zamknij", both dates become 0.
    IssueDateRangeDialog titleBar(80000, 80030, windowServices());
    // Queued before the dialog runs, since runIssueDateRange() blocks until it is closed. The
    // dates are passed by pointer and come back as 0.
    QTimer::singleShot(0, &titleBar, [&titleBar] { EXPECT_TRUE(titleBar.close()); });
    int start = 80000, end = 80030;
    EXPECT_TRUE(runIssueDateRange(titleBar, &start, &end).isEmpty());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);

    IssueDateRangeDialog cleared(0, 0, windowServices());
    // With no firm signed in, the date proposed for 0 is today and not a year's working date.
    EXPECT_EQ(dayOf(cleared.startEdit()), Date::today());
    cleared.clearClicked();
    EXPECT_EQ(vessa::GLOBALRESPONSE, int(vessa::RequestCompleted));
    EXPECT_TRUE(cleared.fragment().isEmpty());
    EXPECT_FALSE(cleared.writesReferences());
    GLO_ID_BROWSERA = 0;
}

TEST_F(SourceFiltersTest, TradeFilterTakesOwnDatesOfEitherGroupOnlyInOrder)
{
    const int today = Date::today();
    // The sale dates and the receipt dates follow the same rules on different columns, so one loop
    // runs the same steps over both.
    const struct {
        bool sale;
        const char *column;
    } cases[] = {{true, "A.DATA_SPRZEDAZY"}, {false, "A.DATA_WPLYWU"}};
    for (const auto &c : cases) {
        // Fills the fields of one group and leaves the other at its defaults, so a condition on
        // the wrong column would show in the text compared below.
        auto ownDates = [&c](int from, int to) {
            TradeFilterSettings s;
            (c.sale ? s.ZAKRESOKRES : s.WPLYWOKRES) = QStringLiteral("inny");
            (c.sale ? s.ZAKRESDATAOD : s.WPLYWDATAOD) = from;
            (c.sale ? s.ZAKRESDATADO : s.WPLYWDATADO) = to;
            return s;
        };
        // Set before the dialog is built, because the dialog takes its starting values from this
        // global.
        GLO_FILTR_DOK_HANDL = ownDates(today, today - 1);
        {
            TradeFilterDialog dialog(windowServices());
            dialogs().expectMessage(QStringLiteral("Data od nie może być większa od daty do!"));
            dialog.saveClicked();
            // No message left pending means that the refusal was really shown, and the empty
            // result means that the reversed dates did not become a condition.
            EXPECT_EQ(dialogs().pendingCount(), 0) << c.column;
            EXPECT_TRUE(dialog.result().isEmpty()) << c.column;
            dialog.cancelClicked();
        }
        GLO_FILTR_DOK_HANDL = ownDates(today - 1, today);
        TradeFilterDialog dialog(windowServices());
        dialog.saveClicked();
        EXPECT_EQ(dialog.result().literalText(), QStringLiteral("%1 between %2 and %3").arg(QLatin1String(c.column)).arg(today - 1).arg(today));
    }
}

TEST_F(SourceFiltersTest, DialogsRememberOnlyConfirmedSettings)
{
    GLO_FILTR_DOK_HANDL = {};
    {
        TradeFilterDialog dialog(windowServices());
        dialog.summingList()->setCurrentIndex(1);
        dialog.choosePeriod(true, 1); // "bieżący dzień": the working date of the year signed in to
        dialog.saveClicked();
        // The single argument fills both places of %1, as the current day is a range that starts
        // and ends on the same date.
        EXPECT_EQ(dialog.result().literalText(),
                  QStringLiteral("A.OBLICZANIE_WG_CEN='Netto' AND A.DATA_SPRZEDAZY between %1 and %1").arg(vessa::DANE_DATA_BIEZACA));
    }
    {
        TradeFilterDialog dialog(windowServices());
        // A second dialog is built to see what the first one stored when it was saved.
        EXPECT_EQ(dialog.summingList()->currentIndex(), 1);
        EXPECT_EQ(dialog.salePeriodList()->currentText(), QStringLiteral("bieżący dzień"));
        dialog.fiscalList()->setCurrentIndex(2);
        dialog.cancelClicked();
    }
    // The list stood at position 2 when the dialog was cancelled, so 0 here shows that the change
    // stayed in the dialog.
    EXPECT_EQ(GLO_FILTR_DOK_HANDL.FISKALNY, 0);

    GLOFM = {};
    {
        WarehouseFilterDialog dialog(windowServices());
        // Both numbers are saved, but the next dialog brings back the document number alone.
        dialog.documentNumberEdit()->setText(QStringLiteral("WZ"));
        dialog.orderNumberEdit()->setText(QStringLiteral("ZAM/1"));
        dialog.saveClicked();
    }
    {
        WarehouseFilterDialog dialog(windowServices());
        EXPECT_EQ(dialog.documentNumberEdit()->text(), QStringLiteral("WZ"));
        EXPECT_TRUE(dialog.orderNumberEdit()->text().isEmpty()) << "the order number is not remembered";
        dialog.clearClicked();
        EXPECT_TRUE(dialog.documentNumberEdit()->text().isEmpty());
    }

    FF8 = {};
    FinancialFilterDialog dialog(windowServices());
    // Choosing the second button opens the cash box, and ticking that opens the list of desks.
    // Going back to the first button has to undo both and return the list to its first entry, or a
    // hidden desk would still narrow the result.
    dialog.kindsGroup()->button(1)->click();
    EXPECT_TRUE(dialog.cashBox()->isEnabled());
    dialog.cashBox()->setChecked(true);
    EXPECT_TRUE(dialog.cashList()->isEnabled());
    dialog.cashList()->setCurrentIndex(1);
    dialog.kindsGroup()->button(0)->click();
    EXPECT_FALSE(dialog.cashBox()->isChecked());
    EXPECT_FALSE(dialog.cashList()->isEnabled());
    EXPECT_EQ(dialog.cashList()->currentIndex(), 0);
    dialog.saveClicked();
    // Saving after the way back gives no condition, which shows that the desk chosen in between
    // left nothing behind.
    EXPECT_TRUE(dialog.result().isEmpty());
}

// The filters' amounts show as every amount field of the program does, with a
// decimal comma whatever the locale, and read back what they show.
TEST_F(SourceFiltersTest, FilterAmountsShowAsAmountsAndReadBackUnchanged)
{
    const Decimal from = Decimal::fromText(u"1234.5"), to = Decimal::fromText(u"98765.43");
    // Takes either dialog type as a temporary, which lives until the call ends, so saving inside
    // the lambda still acts on a living dialog.
    const auto showsAndSaves = [](auto &&dialog) {
        EXPECT_EQ(dialog.amountFromEdit()->text(), QStringLiteral("1 234,50"));
        EXPECT_EQ(dialog.amountToEdit()->text(), QStringLiteral("98 765,43"));
        dialog.saveClicked();
    };
    GLOFM = {};
    // The amount condition is switched on along with the amounts, as it would be for a filter
    // confirmed earlier; the financial filter does this through TYP_KWOT.
    GLOFM.FLAGAKWOTA = 1;
    GLOFM.KWOTAOD = from;
    GLOFM.KWOTADO = to;
    showsAndSaves(WarehouseFilterDialog(windowServices()));
    // The field showed 1 234,50 for a stored 1234.5. Reading it back has to give an equal number,
    // with the grouping space and the added zero making no difference.
    EXPECT_EQ(GLOFM.KWOTAOD, from);
    EXPECT_EQ(GLOFM.KWOTADO, to);

    FF8 = {};
    FF8.TYP_KWOT = QStringLiteral("kwota");
    FF8.KWOTA_OD = from;
    FF8.KWOTA_DO = to;
    showsAndSaves(FinancialFilterDialog(windowServices()));
    EXPECT_EQ(FF8.KWOTA_OD, from);
    EXPECT_EQ(FF8.KWOTA_DO, to);
}
