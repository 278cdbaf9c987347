/*
 * Runs the VAT-7, VAT-7K and VAT-7D computations over small registers and compares the boxes with
 * figures worked out by hand. A test adds register rows and earlier returns to the database,
 * prepares a ReturnInHand and calls compute(), which supplies the firm, the dates and a scripted
 * answer about the cash method. The computation reads the register, carries the previous return
 * in, rounds, settles, and fills the boxes of that same object. Expected messages must be
 * announced before the run. Boxes are compared by number, and the same number can mean different
 * things on different templates.
 */
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/Vat7Computation.h"
#include "server/demo/Demo.h"

#include "platform/text/Date.h"

#include <QMap>

#include <algorithm>

using namespace kesta4::vat7;
using platform::text::Date;
using testsupport::dialogs;

namespace {

constexpr int kFirm = 7;
constexpr int kDash = 13; // the rate named "--"
// Stands for an empty payment month. 0 cannot serve, because it means paid in the month of the
// return itself.
constexpr int kNoPayment = -99;
// Both day numbers reappear in the boxes: kToday as 77820 in the date box of templates 12 to 17,
// kWorkingDate in box 72 of the oldest forms. Distinct values show which of the two a form takes.
constexpr int kToday = 77820; // 20 January 2014
constexpr int kWorkingDate = 77790;
const int kMarch2013 = periodOf(2013, 3);

// A register row of the firm, dated months before the return's period (its
// last month for a quarter).
struct Row {
    const char *reg;
    // Numbers from 101 up are groups used since May 2004, small ones such as 8 or 13 belong to the
    // older forms. A group of the other era brings a warning.
    int group;
    int rate;
    const char *net;
    const char *tax = "0";
    int monthsBack = 0;
    // 0 or empty deducts the whole tax, 1 deducts it by the proportion, and rows marked 2 stay out
    // of the purchase boxes.
    int deduction = -1; // -1 empty
    // Picks rows out for an extra box: on templates 16 and 17 mark 2 brings 40.00 into box 22,
    // mark 1 brings 30.00 into 24, and mark 3 brings 60.00 and 13.80 into 39 and 40.
    int mark = 0;
    // From template 13 on, box 31 (30 on 13 and 14) counts only rows of register D that carry this
    // mark. Template 12 takes them without it: 120 + 7 = 127.
    int wdt = 0;
    // Marks a row that the cash method counts by the month of payment instead of the month of the
    // register.
    int mp = 0;
    // Counted back from the period of the return like monthsBack: 0 is paid in that month, 2 is
    // paid two months earlier.
    int paidMonthsBack = kNoPayment;
};

using Boxes = QList<std::pair<const char *, const char *>>;

// A stored return, some days before the period of the computation.
struct Stored {
    int templateId;
    const char *kind;
    // In days, not months, because the tests probe limits such as 99 and 100 days.
    int daysBack;
    // The running number among returns of one period; when two are stored, the higher one is the
    // correction and wins.
    int lp;
    QMap<QString, QString> fields;
};

// The boxes of a computation over rows of every kind, with the proportion 40.
struct EveryKindCase {
    const char *computation;
    Boxes partC;
    Boxes partD;
    Boxes settlement;
    Boxes marks; // texts
};

class Vat7ComputationTest : public testsupport::DbTest {
protected:
    // Dates each row back from the given period, so the same list can serve a month and a quarter.
    // Negative deductions and kNoPayment are written as database nulls, which the computation has
    // to tell apart from 0.
    void addRows(int period, const QList<Row> &rows, int firm = kFirm)
    {
        for (const Row &r : rows)
            db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU, "
                                     "ODLICZENIE, ID_VAT_GRUPY_ZNACZNIK, ZNACZNIK_1, MP, DATA_OKRESU_MK) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {firm, r.group, r.rate, QString::fromLatin1(r.reg), shiftPeriod(period, -r.monthsBack),
                       QString::fromLatin1(r.net), QString::fromLatin1(r.tax), r.deduction < 0 ? QVariant() : QVariant(r.deduction),
                       r.mark, r.wdt, r.mp,
                       r.paidMonthsBack == kNoPayment ? QVariant() : QVariant(shiftPeriod(period, -r.paidMonthsBack))});
    }

    // Stores a return as a head and one row for each box, with annex number 0 for the main form.
    // The kind goes into INFO_2, which decides whether a later return accepts this one as its
    // predecessor.
    qint64 storeReturn(int templateId, const QString &kind, int period, int lp, const QMap<QString, QString> &fields,
                       int firm = kFirm)
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) "
                           "VALUES (?, ?, ?, ?, ?) RETURNING ID_DEKLARACJE_NAG"),
            {templateId, firm, period, lp, kind});
        for (auto it = fields.begin(); it != fields.end(); ++it)
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) "
                                     "VALUES (?, 0, ?, ?)"),
                      {id, it.key(), it.value()});
        return id;
    }

    // Runs one computation by its exported name with a fixed context. The default answer 2 chooses
    // the ordinary register, so a test of the cash method has to pass 1. A dashRate of 0 plays a
    // database without a rate named "--".
    ComputeResult compute(const char *name, int period, ReturnInHand &hand, int answer = 2, int dashRate = kDash,
                          int firm = kFirm)
    {
        ComputeContext context;
        context.firm = firm;
        context.today = kToday;
        context.dashRate = dashRate;
        context.workingDate = kWorkingDate;
        context.fiscalYearStart = m_fiscalYearStart;
        // Writes down each question as kind and register, for instance "VAT-7K:S", so a test can
        // check both whether the user was asked and in which order. The list grows from run to run
        // until a test clears it.
        context.askMethod = [this, answer](int, const QString &kind, const QString &registerType) {
            m_asked << kind + QLatin1Char(':') + registerType;
            return answer;
        };
        // The template is dereferenced at once, so the name must be one of the known templates.
        return computeReturn(db(), hand, *vatTemplateNamed(QString::fromLatin1(name)), period, context);
    }

    // Only these returns are stored, before the period.
    void storeOnly(int period, const QList<Stored> &stored)
    {
        // Earlier returns would otherwise be found as predecessors in the next case.
        clearReturns();
        for (const Stored &s : stored)
            storeReturn(s.templateId, QString::fromLatin1(s.kind), period - s.daysBack, s.lp, s.fields);
    }

    void clearReturns()
    {
        // Boxes go before their heads, so no box is left without its return between the two
        // statements.
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ"));
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_NAG"));
    }

    // Runs one case on a fresh return with the proportion 40. The return is always started as
    // template 17; the boxes that get filled depend on the name of the computation.
    void computeEveryKind(const EveryKindCase &c, const Boxes &held)
    {
        ReturnInHand hand;
        hand.startNew(17);
        hand.GLO_PROPORCJA_NALICZONEGO = 40;
        // Old contents put in before the run show which boxes the computation empties and which it
        // leaves alone.
        for (const auto &[box, text] : held)
            hand.setText(QString::fromLatin1(box), QString::fromLatin1(text));
        const ComputeResult result = compute(c.computation, kMarch2013, hand);
        EXPECT_TRUE(result.messages.isEmpty()) << c.computation;
        for (const Boxes *part : {&c.partC, &c.partD, &c.settlement})
            expectBoxes(hand, *part, c.computation);
        // Compared as texts, because an empty box and a box holding 0 would be the same amount.
        for (const auto &[box, text] : c.marks)
            EXPECT_EQ(hand.text(QString::fromLatin1(box)), QString::fromLatin1(text)) << c.computation << ", box " << box;
    }

    // The groups of the oldest forms by the box they feed, as the first group
    // set numbers them; group 6 of a later set also feeds box 30.
    void seedOldGroups()
    {
        // Groups 6 and 7 share box 30 but belong to sets 2 and 1, which one of the rule cases
        // relies on. Group 15 feeds no box at all.
        const struct {
            int id;
            const char *type;
            const char *box;
            int set;
        } groups[] = {{1, "S", "19", 1}, {2, "S", "20", 1}, {4, "S", "22", 1},  {5, "S", "25", 1},  {6, "S", "30", 2},
                      {7, "S", "30", 1}, {8, "S", "32", 1}, {9, "S", "34", 1},  {11, "Z", "49", 1}, {12, "Z", "51", 1},
                      {13, "Z", "53", 1}, {14, "Z", "55", 1}, {15, "S", "", 1}};
        for (const auto &g : groups)
            db().exec(QStringLiteral("INSERT INTO VAT_GRUPY (ID_GRUPY, TYP, ID_STAWKI, NR_POZYCJI, ID_VAT_GRUPY_NAG) VALUES (?, ?, 0, ?, ?)"),
                      {g.id, QString::fromLatin1(g.type), QString::fromLatin1(g.box), g.set});
    }

    // Fills both rate lists of the oldest forms and selects a rate in each by its id. The
    // selection is kept as a position in the list: id 5 sits at position 2 and gives 3%, id 6 at
    // position 3 and gives 17%.
    static void chooseRates(ReturnInHand &hand, int first, int second)
    {
        const QList<VatRateChoice> rates{{QStringLiteral("22%"), 1}, {QStringLiteral("7%"), 2}, {QStringLiteral("3%"), 5},
                                         {QStringLiteral("17%"), 6}};
        for (VatRateQueue *queue : {&hand.GLO_STAWKI_Q1, &hand.GLO_STAWKI_Q2}) {
            queue->entries = rates;
            // Stays at -1, nothing selected, when the id is not in the list.
            queue->current = -1;
        }
        for (int i = 0; i < rates.size(); ++i) {
            if (rates[i].ID == first)
                hand.GLO_STAWKI_Q1.current = i;
            if (rates[i].ID == second)
                hand.GLO_STAWKI_Q2.current = i;
        }
    }

    // Compares amounts, so "0" matches a box that holds 0.00 and the number of decimals does not
    // matter. On a mismatch the box's own text is printed, since a text box may hold something
    // other than a number.
    static void expectBoxes(const ReturnInHand &hand, const Boxes &expected, const char *what)
    {
        for (const auto &[box, value] : expected)
            EXPECT_EQ(hand.amount(QString::fromLatin1(box)), Decimal::fromText(QString::fromLatin1(value)))
                << what << ", box " << box << " holds " << hand.text(QString::fromLatin1(box)).toStdString();
    }

    // Questions asked so far, filled by the askMethod callback in compute().
    QStringList m_asked;
    // Read by the tests of templates 1 and 11, where the first month of the fiscal year is treated
    // apart. GoogleTest builds a new fixture for each test, so it starts from 0 again.
    int m_fiscalYearStart = 0;
};


// One month of every kind of row the boxes tell apart, with amounts whose
// rounding shows: halves, negatives, fractions the proportion leaves.
const QList<Row> kMonth = {
    {"S", 101, 4, "100.50"},
    {"S", 105, 10, "40.00", "0", 0, -1, 2},
    {"S", 105, kDash, "0.20"},
    {"S", 101, 3, "30.00", "0", 0, -1, 1},
    {"S", 101, 8, "10.00", "0.50"},
    {"S", 101, 5, "2.00", "0.06"},
    {"S", 101, 12, "-10.50", "-0.84"},
    {"S", 101, 11, "1000.00", "230.00"},
    {"S", 101, 1, "0.49", "0.11"},
    {"D", 151, 3, "120.00", "0", 0, -1, 0, 1},
    {"D", 151, 3, "7.00"},
    {"D", 151, 10, "9.00", "0", 0, -1, 0, 1},
    {"D", 153, 3, "30.00"},
    {"S", 103, 3, "80.00"},
    {"S", 103, kDash, "0.20"},
    {"N", 170, 11, "100.00", "23.00"},
    {"N", 174, 11, "20.00", "4.60"},
    {"Z", 141, 11, "70.00", "16.10"},
    {"Z", 138, 11, "60.00", "13.80", 0, -1, 3},
    {"Z", 136, kDash, "10.40", "2.39"},
    {"Z", 132, 11, "300.00", "69.00", 0, 0},
    {"Z", 132, 11, "100.00", "23.00", 0, 1},
    {"Z", 132, 10, "50.00", "11.50", 0, 0},
    {"Z", 132, 11, "20.00", "4.60", 0, 2},
    {"Z", 130, 11, "400.00", "92.00", 0, 0},
    {"Z", 130, 11, "100.00", "23.00"},
    {"Z", 130, 11, "0.99", "0.23", 0, 1},
    {"S", 101, 11, "999.00", "99.00", 1}, // the month before
};

// Worked by hand from kMonth with the proportion 40.
// 16 and 17: rows 4-6 sum two rates each, "--" stays out of 31-40 and its
// sales (0.20 + 0.20) join 41: 10.40 + 0.40 = 10.80 -> 11. Box 21 takes the
// triangular acquisition (group 174) too: 40 + 0.20 + 20 = 60.20.
const Boxes kPartC1617 = {
    {"20", "101"}, {"21", "60"}, {"22", "40"}, {"23", "30"}, {"24", "30"}, {"25", "12"}, {"26", "1"}, {"27", "-11"},
    {"28", "-1"}, {"29", "1000"}, {"30", "230"}, {"31", "120"}, {"32", "80"}, {"33", "120"}, {"34", "23"}, {"35", "70"},
    {"36", "16"}, {"37", "60"}, {"38", "14"}, {"39", "60"}, {"40", "14"}, {"41", "11"}, {"42", "2"}, {"43", "0"},
    {"44", "0"}, {"45", "1653"}, {"46", "285"},
};
// Fixed assets 300 + 100 (tax 69 + 23 x 40% = 78.20); other purchases
// 400 + 100 + 0.99 + 60 + 100 + 10.40 + 70 = 741.39 and
// 92 + 23 + 0.092 + 13.80 + 23 + 2.39 + 16.10 = 170.382.
const Boxes kPartD = {{"47", "0"}, {"48", "0"}, {"49", "400"}, {"50", "78"}, {"51", "741"}, {"52", "170"}, {"55", "248"}};
// 14: the rows of 15 without 2a and 11a, numbered lower; the purchases in
// 46-49, tax due 43 = 23 + 16 + 14 + 2, deductible 52 = 78 + 170.
const Boxes kPartC14 = {
    {"20", "101"}, {"21", "60"}, {"22", "30"}, {"23", "30"}, {"24", "2"}, {"25", "0"}, {"26", "0"}, {"27", "0"},
    {"28", "0"}, {"29", "0"}, {"30", "120"}, {"31", "80"}, {"32", "120"}, {"33", "23"}, {"34", "70"}, {"35", "16"},
    {"36", "60"}, {"37", "14"}, {"38", "10"}, {"39", "2"}, {"40", "0"}, {"41", "0"}, {"42", "653"}, {"43", "55"},
};
// The amounts of kPartD, each three numbers lower: 49 there is 46 here, and 55 is 52.
const Boxes kPartD14 = {{"44", "0"}, {"45", "0"}, {"46", "400"}, {"47", "78"}, {"48", "741"}, {"49", "170"}, {"52", "248"}};
// 13: no group 174 and no row 2a of 15; supplies outside the country (105)
// from the sales register only: 40.20; import of services 138 and 139 in
// 34/35; other purchases without 141: 671.39 and 154.282.
const Boxes kPartC13 = {
    {"20", "101"}, {"21", "40"}, {"22", "30"}, {"23", "30"}, {"24", "2"}, {"25", "0"}, {"26", "0"}, {"27", "0"},
    {"28", "0"},   {"29", "0"},  {"30", "120"}, {"31", "80"}, {"32", "100"}, {"33", "23"}, {"34", "60"}, {"35", "14"},
    {"36", "10"},  {"37", "2"},  {"38", "0"},  {"39", "0"},  {"40", "543"}, {"41", "39"},
};
// Box 50 adds the two tax boxes, 78 + 154 = 232. It is 16 less than on template 14, which also
// counts the 16.10 of group 141.
const Boxes kPartD13 = {{"42", "0"}, {"43", "0"}, {"44", "400"}, {"45", "78"}, {"46", "671"}, {"47", "154"}, {"50", "232"}};
// 12: every box truncated (100.50 -> 100, 13.80 -> 13); intra-community
// supply without the mark (127), acquisition net with 174 (120); the
// proportion scales the net too: 300 + 40 and 670.40 + 0.396.
const Boxes kPartC12 = {
    {"20", "100"}, {"21", "30"}, {"22", "2"},  {"23", "0"},  {"24", "0"},  {"25", "0"},  {"26", "0"}, {"27", "0"},
    {"28", "127"}, {"29", "80"}, {"30", "120"}, {"31", "23"}, {"32", "60"}, {"33", "13"}, {"34", "10"}, {"35", "2"},
    {"36", "0"},   {"37", "0"},  {"38", "38"},
};
const Boxes kPartD12 = {{"39", "0"}, {"40", "0"}, {"41", "340"}, {"42", "78"}, {"43", "670"}, {"44", "154"},
                        {"47", "232"}, {"61", "0"}, {"62", "0"}};
// 15: one rate per row, only rate 10 left out (80.20 in 32), no "--" sales in 41.
const Boxes kPartC15 = {
    {"20", "101"}, {"21", "60"}, {"22", "40"}, {"23", "30"}, {"24", "30"}, {"25", "2"}, {"26", "0"}, {"27", "0"},
    {"28", "0"}, {"29", "0"}, {"30", "0"}, {"31", "120"}, {"32", "80"}, {"33", "120"}, {"34", "23"}, {"35", "70"},
    {"36", "16"}, {"37", "60"}, {"38", "14"}, {"39", "60"}, {"40", "14"}, {"41", "10"}, {"42", "2"}, {"45", "653"},
    {"46", "55"},
};

// The settlement of template 17 follows from its parts: 1 - 1 + 230 + 23 + 16 + 14 + 2 = 285 tax
// due, less 248 deductible, leaves 37 to pay in box 58. Boxes 22, 24, 39 and 40 show portions of
// other rows and enter no total. Template 15 does not read rate 11 for its sales boxes, so only 55
// is due and 248 - 55 = 193 goes on as surplus.
TEST_F(Vat7ComputationTest, MonthlyTemplatesOverOneMonthOfEveryKindOfRow)
{
    addRows(kMarch2013, kMonth);
    // Boxes 80 and 84 are filled with "stare" before the run; where a case expects them empty, the
    // computation must have cleared them.
    const EveryKindCase cases[] = {
        {"OBLICZ_VAT7_17", kPartC1617, kPartD, {{"58", "37"}, {"60", "0"}, {"65", "0"}},
         {{"66", "0"}, {"69", "1"}, {"70", "2"}, {"73", "2"}, {"74", "0"}, {"79", "77820"}, {"80", ""}, {"86", ""}}},
        {"OBLICZ_VAT7_16", kPartC1617, kPartD, {{"58", "37"}, {"60", "0"}, {"65", "0"}},
         {{"66", "0"}, {"69", "0"}, {"70", "1"}, {"71", "2"}, {"72", "2"}, {"77", "77820"}, {"78", ""}, {"84", ""}}},
        {"OBLICZ_VAT7_15", kPartC15, kPartD, {{"58", "0"}, {"60", "193"}, {"65", "193"}},
         {{"69", "0"}, {"70", "1"}, {"71", "2"}, {"72", "2"}, {"77", "77820"}, {"84", ""}}},
        // 14 empties nothing after its date box: 74 onward and 71 keep what they held.
        {"OBLICZ_VAT7_14", kPartC14, kPartD14, {{"55", "0"}, {"57", "193"}, {"62", "193"}},
         {{"63", "0"}, {"65", "0"}, {"66", "1"}, {"67", "2"}, {"68", "2"}, {"73", "77820"}, {"71", "stare"}, {"80", "stare"}}},
        {"OBLICZ_VAT7_13", kPartC13, kPartD13, {{"53", "0"}, {"55", "193"}, {"59", "193"}},
         {{"57", "0"}, {"58", "0"}, {"60", "0"}, {"63", "1"}, {"64", "2"}, {"65", "2"}, {"70", "77820"}, {"71", "stare"}}},
        {"OBLICZ_VAT7_12", kPartC12, kPartD12, {{"50", "0"}, {"52", "194"}, {"55", "194"}},
         {{"57", "0"}, {"60", "1"}, {"63", "2"}, {"64", "2"}, {"68", "77820"}, {"71", "stare"}}},
    };
    // The rows stay in place for all six computations, so differences between the cases come from
    // the templates alone.
    for (const EveryKindCase &c : cases)
        computeEveryKind(c, {{"80", "stare"}, {"84", "stare"}, {"71", "stare"}});
    EXPECT_TRUE(m_asked.isEmpty()) << "no cash-method rows, no question";
    // Computing only fills the return in memory; nothing may be stored before the user saves it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_NAG")).toInt(), 0);
}

// The demonstration register, March 2013, worked by hand from its monthly rows:
// 21 = 400 (group 105) + 200 (group 174 of the acquisitions);
// 41 = 500 (group 136 at "--") + 300 (137) + 400 ("--" sales), 42 = 115 + 69;
// other purchases 4000 + 1000 + 600 + 1000 + 500 + 700 with tax
// 920 + 230 x 80% + 138 + 230 + 115 + 161.
TEST_F(Vat7ComputationTest, DemonstrationRegisterOfMarch)
{
    useDemoFirm();
    ReturnInHand hand;
    hand.startNew(17);
    // With this proportion the tax of 230 on the partly deductible purchase counts as 184, and box
    // 52 comes to 1748.
    hand.GLO_PROPORCJA_NALICZONEGO = 80;
    const ComputeResult result = compute("OBLICZ_VAT7_17", kMarch2013, hand, 2, kDash, server::demo::kDemoFirm);
    // The firm keeps cash-method purchases (in April): the question comes all the same.
    EXPECT_EQ(m_asked, QStringList{QStringLiteral("VAT-7:Z")});
    // The question was answered with 2, so the ordinary purchase register was read.
    EXPECT_FALSE(result.cashMethodPurchases);
    // The tax due is 50 + 160 + 2300 + 230 + 161 + 138 + 184 = 3223 and the deductible tax 759 +
    // 1748 = 2507, which leaves 716 to pay in box 58.
    expectBoxes(hand,
                {{"20", "500"},  {"21", "600"},  {"22", "400"},   {"23", "300"},  {"24", "300"},  {"25", "1000"}, {"26", "50"},
                 {"27", "2000"}, {"28", "160"},  {"29", "10000"}, {"30", "2300"}, {"31", "1200"}, {"32", "800"},  {"33", "1200"},
                 {"34", "230"},  {"35", "700"},  {"36", "161"},   {"37", "600"},  {"38", "138"},  {"39", "600"},  {"40", "138"},
                 {"41", "1200"}, {"42", "184"},  {"45", "20100"}, {"46", "3223"}, {"49", "3300"}, {"50", "759"},  {"51", "7800"},
                 {"52", "1748"}, {"55", "2507"}, {"58", "716"},   {"60", "0"},    {"65", "0"}},
                "demo");
    EXPECT_EQ(hand.text(QStringLiteral("69")), QStringLiteral("1"));
}

// The small taxpayer of the demonstration, first quarter of 2013, worked by
// hand from its rows. By payment: sales at 23% of January and February (March's
// is paid in April) 3010 + 3020, tax 692.30 + 694.60; at 8% three times 500/40;
// purchases of group 130 paid in January and February 2 x 1200/276, fixed
// assets 3 x 400/92. Ordinary registers: every row of the quarter, the unpaid
// ones of February too.
TEST_F(Vat7ComputationTest, DemonstrationSmallTaxpayerQuarter)
{
    // Both answers lead through the same two questions, sales before purchases. By payment the tax
    // on sales is 692.30 + 694.60 = 1386.90, rounded to 1387; with the 120 at 8% that makes 1507
    // due, and less 276 + 552 = 828 it leaves 679.
    useDemoFirm();
    struct Case {
        int answer;
        QStringList asked;
        Boxes expected;
    } cases[] = {
        {1,
         {QStringLiteral("VAT-7K:S"), QStringLiteral("VAT-7K:Z")},
         {{"27", "1500"}, {"28", "120"}, {"29", "6030"}, {"30", "1387"}, {"46", "1507"}, {"49", "1200"}, {"50", "276"},
          {"51", "2400"}, {"52", "552"}, {"55", "828"}, {"58", "679"}}},
        {2,
         {QStringLiteral("VAT-7K:S"), QStringLiteral("VAT-7K:Z")},
         {{"27", "1500"}, {"28", "120"}, {"29", "9160"}, {"30", "2107"}, {"49", "1200"}, {"50", "276"}, {"51", "3680"},
          {"52", "846"}}},
    };
    for (const Case &c : cases) {
        // Otherwise the questions of the first case would still be on the list in the second.
        m_asked.clear();
        ReturnInHand hand;
        hand.startNew(17);
        // March stands for the first quarter, because a quarter is named by its last month.
        compute("OBLICZ_VAT7K_17", periodOf(2013, 3), hand, c.answer, kDash, server::demo::kCashMethodFirm);
        EXPECT_EQ(m_asked, c.asked);
        expectBoxes(hand, c.expected, c.answer == 1 ? "cash method" : "ordinary");
    }
}

// One box from a few rows: the rounding of the period, the proportion, the
// rate named "--" missing.
TEST_F(Vat7ComputationTest, RoundingAndProportionOfOneBox)
{
    // November and December 2005 lie on either side of the change from cutting to rounding:
    // 1234.99 gives 1234 before it, 1234.50 gives 1235 after it. March 2005 serves the older
    // templates.
    const int nov2005 = periodOf(2005, 11);
    const int dec2005 = periodOf(2005, 12);
    const int mar2005 = periodOf(2005, 3);
    // Ten rows of 0.10 must add up to exactly 1.00. Cutting follows the sum, so the slightest loss
    // in adding would show as 0.
    const QList<Row> tenDimes(10, Row{"S", 101, 4, "0.10"});
    // At the proportion 50 template 12 halves net and tax to 50 and 11, while template 13 keeps
    // the net of 100 and halves only the tax.
    const QList<Row> halfDeducted{{"Z", 130, 1, "100.00", "22.00", 0, 1}};
    // The proportional half shows where rounding happens: 0.75 x 40% + 0.50 x 40% = 0.30 + 0.20 =
    // 0.50, which rounds to 1, while rounding each row first would give 0. A proportion of 150
    // still deducts 23.00, not 34.50. The period of the return decides between cutting and
    // rounding, not the month of the row: a November row in the quarter of December 2005 is
    // rounded.
    struct Case {
        const char *name;
        const char *computation;
        int period;
        QList<Row> rows;
        int proportion;
        // 0 when no rate is named "--". A row at rate 0 is then the one left out, so of 5.00 at
        // rate 0 and 3.00 at rate 13 only the 3.00 reaches box 32.
        int dashRate;
        const char *box;
        const char *expected;
    } cases[] = {
        {"truncated before December 2005", "OBLICZ_VAT7_15", nov2005, {{"S", 101, 4, "1234.99"}}, 100, kDash, "20", "1234"},
        {"negative truncated", "OBLICZ_VAT7_15", nov2005, {{"S", 101, 4, "-10.99"}}, 100, kDash, "20", "-10"},
        {"ten dimes make one zloty, not 0.9999", "OBLICZ_VAT7_15", nov2005, tenDimes, 100, kDash, "20", "1"},
        {"half rounds up from December 2005", "OBLICZ_VAT7_15", dec2005, {{"S", 101, 4, "1234.50"}}, 100, kDash, "20", "1235"},
        {"below half rounds down", "OBLICZ_VAT7_15", dec2005, {{"S", 101, 4, "1234.49"}}, 100, kDash, "20", "1234"},
        {"negative half away from zero", "OBLICZ_VAT7_15", dec2005, {{"S", 101, 4, "-10.50"}}, 100, kDash, "20", "-11"},
        {"quarter truncated", "OBLICZ_VAT7K_15", nov2005, {{"S", 101, 4, "10.99", "0", 2}}, 100, kDash, "20", "10"},
        {"100.60 in 2013", "OBLICZ_VAT7_17", kMarch2013, {{"S", 101, 4, "100.60"}}, 100, kDash, "20", "101"},
        {"-100.60 in 2013", "OBLICZ_VAT7_17", kMarch2013, {{"S", 101, 4, "-100.60"}}, 100, kDash, "20", "-101"},
        {"tax by proportion 40", "OBLICZ_VAT7_16", kMarch2013, {{"Z", 132, 11, "100.00", "100.00", 0, 1}}, 40, kDash, "50", "40"},
        {"tax in full", "OBLICZ_VAT7_16", kMarch2013, {{"Z", 132, 11, "100.00", "100.00", 0, 0}}, 40, kDash, "50", "100"},
        {"proportion 0 keeps the net", "OBLICZ_VAT7_17", kMarch2013, {{"Z", 130, 11, "100.00", "23.00", 0, 1}}, 0, kDash, "51", "100"},
        {"proportion 0 drops the tax", "OBLICZ_VAT7_17", kMarch2013, {{"Z", 130, 11, "100.00", "23.00", 0, 1}}, 0, kDash, "52", "0"},
        {"a proportion above 100 deducts the whole tax, no more", "OBLICZ_VAT7_17", kMarch2013,
         {{"Z", 130, 11, "100.00", "23.00", 0, 1}}, 150, kDash, "52", "23"},
        {"a proportional half rounds once, at the end", "OBLICZ_VAT7_17", kMarch2013,
         {{"Z", 130, 11, "1.00", "0.75", 0, 1}, {"Z", 130, 11, "1.00", "0.50", 0, 1}}, 40, kDash, "52", "1"},
        {"means of transport are fixed assets from 16 on", "OBLICZ_VAT7_16", kMarch2013, {{"N", 176, 11, "80.00", "18.40"}}, 100,
         kDash, "49", "80"},
        {"but not in 15", "OBLICZ_VAT7_15", kMarch2013, {{"N", 176, 11, "80.00", "18.40"}}, 100, kDash, "49", "0"},
        {"no rate named --: rate 0 is left out of export", "OBLICZ_VAT7_16", kMarch2013,
         {{"S", 103, 0, "5.00"}, {"S", 103, kDash, "3.00"}}, 100, 0, "32", "3"},
        {"no rate named --: nothing joins 41", "OBLICZ_VAT7_16", kMarch2013,
         {{"S", 101, kDash, "3.00"}, {"Z", 136, 11, "1.00", "0.23"}}, 100, 0, "41", "1"},
        {"13 truncates before December 2005", "OBLICZ_VAT7_13", nov2005, {{"S", 101, 4, "1234.99"}}, 100, kDash, "20", "1234"},
        {"13 rounds from December 2005", "OBLICZ_VAT7_13", dec2005, {{"S", 101, 4, "1234.50"}}, 100, kDash, "20", "1235"},
        {"13: the quarter of December 2005 rounds", "OBLICZ_VAT7K_13", dec2005, {{"S", 101, 4, "1234.50", "0", 1}}, 100, kDash,
         "20", "1235"},
        {"12 truncates in every period", "OBLICZ_VAT7_12", dec2005, {{"S", 101, 4, "1234.99"}}, 100, kDash, "20", "1234"},
        {"12 truncates negatives towards zero", "OBLICZ_VAT7_12", mar2005, {{"S", 101, 4, "-1234.99"}}, 100, kDash, "20", "-1234"},
        {"12 scales the net by the proportion", "OBLICZ_VAT7_12", mar2005, halfDeducted, 50, kDash, "43", "50"},
        {"12 scales the tax", "OBLICZ_VAT7_12", mar2005, halfDeducted, 50, kDash, "44", "11"},
        {"13 keeps the net whole", "OBLICZ_VAT7_13", mar2005, halfDeducted, 50, kDash, "46", "100"},
        {"13 scales the tax", "OBLICZ_VAT7_13", mar2005, halfDeducted, 50, kDash, "47", "11"},
        {"12: a deduction mark of 2 counts nowhere", "OBLICZ_VAT7_12", mar2005, {{"Z", 130, 1, "100.00", "22.00", 0, 2}}, 50,
         kDash, "43", "0"},
        {"12: the triangular acquisition counts in the net of row 8", "OBLICZ_VAT7_12", mar2005, {{"N", 174, 1, "20.00", "4.40"}},
         100, kDash, "30", "20"},
        {"13: it does not", "OBLICZ_VAT7_13", mar2005, {{"N", 174, 1, "20.00", "4.40"}}, 100, kDash, "32", "0"},
        {"12: the cash registers' tax to deduct in 57", "OBLICZ_VAT7_12", mar2005, {{"Z", 134, 1, "100.00", "22.99"}}, 100, kDash,
         "61", "22"},
        {"12: the cash registers' tax to refund in 58", "OBLICZ_VAT7_12", mar2005, {{"Z", 135, 1, "50.00", "7.50"}}, 100, kDash,
         "62", "7"},
        {"12: group 134 counts among no purchases", "OBLICZ_VAT7_12", mar2005, {{"Z", 134, 1, "100.00", "22.99"}}, 100, kDash,
         "44", "0"},
        {"12: the buyer's tax of a month from the purchase register only", "OBLICZ_VAT7_12", mar2005,
         {{"S", 136, 1, "10.00", "2.20"}}, 100, kDash, "34", "0"},
        {"12: of a quarter from every register", "OBLICZ_VAT7K_12", mar2005, {{"S", 136, 1, "10.00", "2.20"}}, 100, kDash, "34",
         "10"},
        {"13: outside the country counts from the sales register only", "OBLICZ_VAT7_13", mar2005, {{"Z", 105, 10, "40.00"}},
         100, kDash, "21", "0"},
    };
    for (const Case &c : cases) {
        // Each case needs the register to itself, since its expected value is a single box.
        db().exec(QStringLiteral("DELETE FROM VAT"));
        addRows(c.period, c.rows);
        ReturnInHand hand;
        hand.startNew(15);
        hand.GLO_PROPORCJA_NALICZONEGO = c.proportion;
        compute(c.computation, c.period, hand, 2, c.dashRate);
        EXPECT_EQ(hand.amount(QString::fromLatin1(c.box)), Decimal::fromText(QString::fromLatin1(c.expected))) << c.name;
    }
}

// A quarter sums its three months, and rounds the reverse charge before the
// "--" sales join it: 10.40 -> 10, + 0.40 -> 10 (a month would give 11).
TEST_F(Vat7ComputationTest, QuarterSumsItsThreeMonths)
{
    // The last row lies three months back, just before the quarter, and must not count. Sales of
    // the quarter are 100.00 + 100.60 = 200.60, hence 201, and the tax 46.14, hence 46. The month
    // alone gives 101 and 23.
    const QList<Row> rows = {
        {"Z", 136, kDash, "10.40", "2.39", 2}, {"S", 105, kDash, "0.40", "0", 1}, {"S", 101, 11, "100.00", "23.00", 2},
        {"S", 101, 11, "100.60", "23.14", 0},  {"S", 101, 11, "500.00", "115.00", 3},
    };
    addRows(kMarch2013, rows);
    struct Case {
        const char *computation;
        Boxes expected;
    } cases[] = {
        {"OBLICZ_VAT7K_17", {{"21", "0"}, {"29", "201"}, {"30", "46"}, {"41", "10"}, {"42", "2"}}},
        {"OBLICZ_VAT7K_16", {{"21", "0"}, {"29", "201"}, {"30", "46"}, {"41", "10"}, {"42", "2"}}},
        {"OBLICZ_VAT7K_15", {{"21", "0"}, {"29", "0"}, {"30", "0"}, {"41", "10"}, {"42", "2"}}},
        {"OBLICZ_VAT7_17", {{"21", "0"}, {"29", "101"}, {"30", "23"}, {"41", "0"}, {"42", "0"}}},
    };
    for (const Case &c : cases) {
        ReturnInHand hand;
        hand.startNew(17);
        compute(c.computation, kMarch2013, hand);
        expectBoxes(hand, c.expected, c.computation);
    }
    // The same rows in one month: 10.40 + 0.40 rounded once.
    db().exec(QStringLiteral("UPDATE VAT SET DATA_OKRESU = ?"), {kMarch2013});
    // Moves the rows into March, the 500.00 too, so only box 41 is compared after this. There
    // 10.40 + 0.40 = 10.80 now gives 11.
    ReturnInHand hand;
    hand.startNew(17);
    compute("OBLICZ_VAT7_17", kMarch2013, hand);
    EXPECT_EQ(hand.amount(QStringLiteral("41")), Decimal(11));
}

// Only the return directly before, of the same kind and of a template the computation can read,
// passes on its surplus and its signer. Templates number these boxes differently, so the box read
// depends on the template stored: 17 takes the signer's names from 73 and 74 of a 16, but from 75
// and 76 of a 17.
TEST_F(Vat7ComputationTest, CarriesThePreviousReturn)
{
    // Distances are taken from shifted periods, because months differ in length and returns are
    // stored by day number.
    const int june2013 = periodOf(2013, 6);
    const int may = shiftPeriod(june2013, -1);
    const int daysToMay = june2013 - may;
    const int daysToApril = june2013 - shiftPeriod(june2013, -2);
    const int daysToMarch = june2013 - shiftPeriod(june2013, -3);
    const int daysToDecember = june2013 - shiftPeriod(june2013, -6);
    const QMap<QString, QString> signer17{{"65", "12.34"}, {"75", "Jan"}, {"76", "Kowalski"}, {"78", "111"}};
    struct Case {
        const char *name;
        const char *computation;
        QList<Stored> stored;
        // A name typed before the run stays: "Anna" in 75 is kept, while the blank boxes 76 and 78
        // are filled from the earlier return.
        QMap<QString, QString> typed; // boxes the user filled before
        const char *carried;
        QMap<QString, QString> signer;
        // True where a message about an outdated template is due. The amount is carried all the
        // same, as the 3 taken from template 13.
        bool outdated;
    } cases[] = {
        {"17 from 17, the correction wins, typed names stay", "OBLICZ_VAT7_17",
         {{17, "VAT-7", daysToMay, 1, signer17},
          {17, "VAT-7", daysToMay, 2, {{"65", "20.50"}, {"75", "Ewa"}, {"76", "Nowak"}, {"78", "222"}}}},
         {{"75", "Anna"}}, "20.50", {{"75", "Anna"}, {"76", "Nowak"}, {"78", "222"}}, false},
        {"17 from 16 reads the boxes of 16", "OBLICZ_VAT7_17",
         {{16, "VAT-7", daysToMay, 1, {{"65", "7"}, {"73", "Jan"}, {"74", "Kowalski"}, {"75", "x"}, {"76", "333"}}}}, {}, "7",
         {{"75", "Jan"}, {"76", "Kowalski"}, {"78", "333"}}, false},
        {"17 takes nothing from 15", "OBLICZ_VAT7_17", {{15, "VAT-7", daysToMay, 1, {{"65", "9"}, {"75", "Jan"}}}}, {}, "0",
         {{"75", ""}, {"76", ""}, {"78", ""}}, false},
        {"two months back is too far", "OBLICZ_VAT7_17", {{17, "VAT-7", daysToApril, 1, signer17}}, {}, "0", {{"75", ""}}, false},
        {"a quarterly return of the month before is not taken", "OBLICZ_VAT7_17", {{17, "VAT-7K", daysToMay, 1, signer17}}, {},
         "0", {{"75", ""}}, false},
        {"16 from 14 reads 62, 69, 70, 72", "OBLICZ_VAT7_16",
         {{14, "VAT-7", daysToMay, 1, {{"62", "5.55"}, {"65", "1"}, {"69", "Jan"}, {"70", "Kowalski"}, {"72", "444"}}}}, {},
         "5.55", {{"73", "Jan"}, {"74", "Kowalski"}, {"76", "444"}}, false},
        {"16 from 13 says the template is outdated", "OBLICZ_VAT7_16", {{13, "VAT-7", daysToMay, 1, {{"65", "3"}}}}, {}, "3",
         {{"73", ""}}, true},
        {"15 from 17 reads the numbers of 15", "OBLICZ_VAT7_15",
         {{17, "VAT-7", daysToMay, 1, {{"65", "4"}, {"73", "A"}, {"75", "B"}}}}, {}, "4", {{"73", "A"}}, false},
        {"a quarter from the quarter before", "OBLICZ_VAT7K_17",
         {{17, "VAT-7K", daysToMarch, 1, {{"65", "8"}, {"75", "Ola"}}}, {17, "VAT-7", daysToMay, 1, {{"65", "99"}}}}, {}, "8",
         {{"75", "Ola"}}, false},
        {"a quarter two quarters back is too far", "OBLICZ_VAT7K_16", {{16, "VAT-7K", daysToDecember, 1, {{"65", "8"}}}}, {}, "0",
         {{"73", ""}}, false},
    };
    for (const Case &c : cases) {
        storeOnly(june2013, c.stored);
        ReturnInHand hand;
        hand.startNew(17);
        for (auto it = c.typed.begin(); it != c.typed.end(); ++it)
            hand.setText(it.key(), it.value());
        // The expectation holds part of the message and has to be set before the run that shows
        // it.
        if (c.outdated)
            dialogs().expectMessage(QStringLiteral("nieaktualnego wzorca"));
        compute(c.computation, june2013, hand);
        const Decimal carried = Decimal::fromText(QString::fromLatin1(c.carried));
        // Box 47 takes the surplus in, and 60 and 65 pass it on. With no sales there is nothing to
        // set it against, so 58 stays 0.
        EXPECT_EQ(hand.amount(QStringLiteral("47")), carried) << c.name;
        // An empty register: the whole carried surplus goes on.
        EXPECT_EQ(hand.amount(QStringLiteral("60")), carried) << c.name;
        EXPECT_EQ(hand.amount(QStringLiteral("65")), carried) << c.name;
        EXPECT_EQ(hand.amount(QStringLiteral("58")), Decimal()) << c.name;
        for (auto it = c.signer.begin(); it != c.signer.end(); ++it)
            EXPECT_EQ(hand.text(it.key()), it.value()) << c.name << ", box " << it.key().toStdString();
    }
}

// The choice applies to rows marked in MP. By the cash method they count in the month of payment,
// by the ordinary register in the month they are entered, and rows without the mark count by the
// register either way while the firm itself is not on the cash method.
TEST_F(Vat7ComputationTest, CashMethodRegistersWhenTheUserChoosesThem)
{
    // The firm's own mark METODA_KASOWA starts at 0 and is switched on later, for the quarters.
    db().exec(QStringLiteral("INSERT INTO FIRMA (ID_FIRMY, NAZWA, METODA_KASOWA) VALUES (?, 'Firma', 0)"), {kFirm});
    // Purchases: bought from a cash-method seller in February, paid in March;
    // the same in March, unpaid; an ordinary one; an import of services, unpaid.
    addRows(kMarch2013, {{"Z", 130, 11, "100.00", "23.00", 1, 0, 0, 0, 1, 0},
                         {"Z", 130, 11, "50.00", "11.50", 0, 0, 0, 0, 1},
                         {"Z", 130, 11, "10.00", "2.30", 0, 0},
                         {"Z", 138, 11, "60.00", "13.80", 0, 0, 0, 0, 1}});
    // By payment 100 + 10 + 60 = 170 with tax 23 + 2.30 + 13.80 = 39.10, so 39. The unpaid import
    // of services counts nevertheless. By the register the February row drops out and the unpaid
    // 50 comes in: 120, with tax 27.60, so 28. A closed question, answer 0, works like the
    // ordinary register.
    struct Case {
        int answer;
        const char *net;
        const char *tax;
    } monthly[] = {{1, "170", "39"}, {2, "120", "28"}, {0, "120", "28"}};
    for (const Case &c : monthly) {
        m_asked.clear();
        ReturnInHand hand;
        hand.startNew(17);
        const ComputeResult result = compute("OBLICZ_VAT7_17", kMarch2013, hand, c.answer);
        EXPECT_EQ(m_asked, QStringList{QStringLiteral("VAT-7:Z")});
        EXPECT_EQ(result.cashMethodPurchases, c.answer == 1);
        expectBoxes(hand, {{"51", c.net}, {"52", c.tax}}, "monthly");
    }

    // A quarter always asks about purchases; a firm on the cash method reads every paid purchase.
    db().exec(QStringLiteral("DELETE FROM VAT"));
    // The first row was entered in December and paid in January, the second is of March and
    // unpaid, the third was entered and paid in February.
    addRows(kMarch2013, {{"Z", 130, 11, "100.00", "23.00", 3, 0, 0, 0, 1, 2},
                         {"Z", 130, 11, "10.00", "2.30", 0, 0},
                         {"Z", 130, 11, "5.00", "1.15", 1, 0, 0, 0, 0, 1}});
    // An ordinary firm by payment counts all three: 115 and 26.45, so 26. A firm on the cash
    // method leaves out the unpaid 10: 105 and 24.15, so 24. By the register the December row lies
    // outside the quarter: 15 and 3.45, so 3.
    struct Quarter {
        int cashFirm;
        int answer;
        const char *net;
        const char *tax;
    } quarters[] = {{0, 1, "115", "26"}, {1, 1, "105", "24"}, {1, 2, "15", "3"}};
    for (const Quarter &q : quarters) {
        db().exec(QStringLiteral("UPDATE FIRMA SET METODA_KASOWA = ?"), {q.cashFirm});
        m_asked.clear();
        ReturnInHand hand;
        hand.startNew(17);
        compute("OBLICZ_VAT7K_17", kMarch2013, hand, q.answer);
        EXPECT_EQ(m_asked, QStringList{QStringLiteral("VAT-7K:Z")});
        expectBoxes(hand, {{"51", q.net}, {"52", q.tax}}, "quarterly");
    }

    // Cash-method sales: asked first; a sale of December paid in January counts, one unpaid does not.
    addRows(kMarch2013, {{"S", 101, 11, "200.00", "46.00", 3, -1, 0, 0, 1, 2}, {"S", 101, 11, "300.00", "69.00", 0, -1, 0, 0, 1}});
    m_asked.clear();
    ReturnInHand hand;
    hand.startNew(17);
    const ComputeResult result = compute("OBLICZ_VAT7K_17", kMarch2013, hand, 1);
    EXPECT_EQ(m_asked, (QStringList{QStringLiteral("VAT-7K:S"), QStringLiteral("VAT-7K:Z")}));
    EXPECT_TRUE(result.cashMethodSales);
    expectBoxes(hand, {{"29", "200"}, {"30", "46"}}, "cash-method sales");

    // A small taxpayer's quarter of template 16 reads its sales by payment, unasked.
    m_asked.clear();
    // The same object is used again with template 16. Here the small taxpayer's mark settles the
    // matter for sales, while purchases stay on the register, hence 15 in box 51.
    hand.startNew(16);
    hand.GLO_MALY_PODATNIK = true;
    compute("OBLICZ_VAT7K_16", kMarch2013, hand);
    EXPECT_TRUE(m_asked.isEmpty());
    expectBoxes(hand, {{"29", "200"}, {"30", "46"}, {"51", "15"}}, "small taxpayer");
}

// A group from the wrong side of May 2004 always warns, but the warning does not change what the
// box rules read. Group 1 feeds no box of template 16 and is left out, whereas group 101 in March
// 2003 still reaches box 20 of template 15.
TEST_F(Vat7ComputationTest, GroupsOfTheOtherEraAreLeftOutWithAWarning)
{
    addRows(kMarch2013, {{"S", 1, 4, "50.00"}, {"S", 101, 4, "7.00"}});
    ReturnInHand hand;
    hand.startNew(17);
    dialogs().expectMessage(QStringLiteral("dotyczy okresów przed 05-2004. Zapisy te zostaną pominięte w deklaracji."));
    compute("OBLICZ_VAT7_16", kMarch2013, hand);
    // Only the 7.00 of group 101; with the 50.00 of group 1 it would be 57.
    EXPECT_EQ(hand.amount(QStringLiteral("20")), Decimal(7));

    const int march2003 = periodOf(2003, 3);
    addRows(march2003, {{"S", 101, 4, "50.00"}});
    dialogs().expectMessage(QStringLiteral("dotyczy okresów po 05-2004."));
    compute("OBLICZ_VAT7_15", march2003, hand);
    EXPECT_EQ(hand.amount(QStringLiteral("20")), Decimal(50)) << "the box rules read what they name";
}

// Rows that fall under no box are all named: a purchase of a group of before
// May 2004 by the era's warning, a sale without a group (0 or none) by its
// own, each register by its type with the documents of its rows (their
// numbers and days, the first five of a long list) and what they hold.
TEST_F(Vat7ComputationTest, RowsWithoutAGroupAreNamedAsLeftOut)
{
    const int april2013 = periodOf(2013, 4);
    addRows(april2013, {{"S", 101, 11, "12000.00", "2760.00"}, {"Z", 13, 11, "500.00", "115.00"}});
    // Adds a document head with a number and a day, which the warning uses to name the rows.
    const auto document = [&](const char *number, int day) {
        return db().insertReturningId(QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, NR_DOK_ORG, DATA_DOK_ORG) VALUES (?, ?, ?) "
                                                     "RETURNING ID_NAG_DOK"),
                                      {kFirm, QString::fromLatin1(number), day});
    };
    // Adds a register row at rate 11. Document and group are variants, so that an empty one can be
    // written as null, which must be treated like group 0.
    const auto row = [&](const QVariant &documentId, const QVariant &group, const char *type, int period, const char *net, const char *tax) {
        db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_NAG_DOK, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU) "
                                 "VALUES (?, ?, ?, 11, ?, ?, ?, ?)"),
                  {kFirm, documentId, group, QString::fromLatin1(type), period, QString::fromLatin1(net), QString::fromLatin1(tax)});
    };
    // Two rows hang on this invoice, one with group 0 and one with none, and the warning may name
    // it only once.
    const qint64 invoice = document("FV/7/2013", Date::fromYmd(2013, 4, 12));
    row(invoice, 0, "S", april2013, "600.00", "138.00");
    row(invoice, QVariant(), "S", april2013, "400.00", "92.00");
    row(QVariant(), QVariant(), "S", april2013, "10.00", "2.30");
    // Entered after FV/7/2013 but dated ten days earlier, so the warning must list it first.
    row(document("FV/2/2013", Date::fromYmd(2013, 4, 2)), 0, "S", april2013, "1.00", "0.23");
    row(document("U/1/2013", Date::fromYmd(2013, 4, 5)), 0, "U", april2013, "100.00", "23.00");
    ReturnInHand hand;
    hand.startNew(17);
    // The era's warning comes before the one about absent groups, and the expectations are set in
    // that order.
    dialogs().expectMessage(QStringLiteral("dotyczy okresów przed 05-2004. Zapisy te zostaną pominięte w deklaracji."));
    dialogs().expectMessage(kGroupsMissingText
                            + QStringLiteral("|Rejestr sprzedaży (S): FV/2/2013 z 02-04-2013, FV/7/2013 z 12-04-2013, zapis bez dokumentu; "
                                             "razem netto 1 011,00, VAT 232,53.|Rejestr U: U/1/2013 z 05-04-2013; razem netto 100,00, "
                                             "VAT 23,00."));
    compute("OBLICZ_VAT7_17", april2013, hand);
    // The 1011.00 of sales without a group are only named in the warning and enter no box.
    EXPECT_EQ(hand.amount(QStringLiteral("29")), Decimal(12000));
    EXPECT_EQ(dialogs().pendingCount(), 0);
    // Each register opens with one bar, so two bars mean two registers, S and U. The purchase of
    // group 13 has a group and must not be named here.
    EXPECT_EQ(dialogs().shown().last().text().count(QLatin1Char('|')), 2);

    // Before May 2004 a row without a group is named all the same; of many documents the first five by their days.
    const int march2003 = periodOf(2003, 3);
    addRows(march2003, {{"S", 8, 1, "50.00", "11.00"}});
    // Numbers run against the days, Z/8 on 1 March down to Z/1 on 8 March, so sorting by number
    // instead of by day would show. Eight rows of 5.00 and 1.10 make 40.00 and 8.80, and after the
    // five named documents three others are left.
    for (int day = 1; day <= 8; ++day)
        row(document(QByteArray("Z/%1").replace("%1", QByteArray::number(9 - day)).constData(), Date::fromYmd(2003, 3, day)), 0, "Z",
            march2003, "5.00", "1.10");
    dialogs().expectMessage(kGroupsMissingText
                            + QStringLiteral("|Rejestr zakupów (Z): Z/8 z 01-03-2003, Z/7 z 02-03-2003, Z/6 z 03-03-2003, "
                                             "Z/5 z 04-03-2003, Z/4 z 05-03-2003 i 3 innych; razem netto 40,00, VAT 8,80."));
    compute("OBLICZ_VAT7_15", march2003, hand);
    EXPECT_EQ(dialogs().pendingCount(), 0);
    EXPECT_EQ(dialogs().shown().last().text().count(QLatin1Char('|')), 1);
}

// Templates 12 to 14 carry the previous return with their own change-over
// months: after November 2008 template 14 reads the numbers of 13, after
// August 2005 template 13 those of 12, after April 2004 template 12 those of
// 11, without a word. A monthly return says when the previous one was stored
// on an older template. Templates 12 and 13 take a previous return of either
// kind and never say so in a quarter.
TEST_F(Vat7ComputationTest, OlderTemplatesCarryThePreviousReturn)
{
    // The months are picked around the change-overs: a return of the month right after one reads
    // the old numbers silently, one of a later month reads the current numbers and shows the
    // message.
    const int dec2005 = periodOf(2005, 12);
    const int jun2004 = periodOf(2004, 6);
    const int dec2008 = periodOf(2008, 12);
    const int jan2009 = periodOf(2009, 1);
    const int sep2008 = periodOf(2008, 9);
    const int nov2008 = periodOf(2008, 11);
    struct Case {
        const char *name;
        const char *computation;
        int period;
        // Together with the period this decides which boxes are read. For the same carried amount
        // two candidate boxes often hold different values, such as 59 = 5 and 62 = 99, so a wrong
        // choice shows.
        int storedTemplate;
        const char *storedKind;
        // Given as a day, so the limits can be tested exactly: for a quarter 99 days back is still
        // found and 100 is not, for a month 40 is too far.
        int storedPeriod;
        QMap<QString, QString> fields;
        const char *carried;
        QMap<QString, QString> signer;
        bool outdated;
    } cases[] = {
        {"after November 2008 the numbers of 13, no message", "OBLICZ_VAT7_14", dec2008, 13, "VAT-7", nov2008,
         {{"59", "5"}, {"62", "99"}, {"66", "Jan"}, {"67", "Kowalski"}, {"69", "111"}, {"70", "x"}}, "5",
         {{"69", "Jan"}, {"70", "Kowalski"}, {"72", "111"}}, false},
        {"from 14", "OBLICZ_VAT7_14", jan2009, 14, "VAT-7", dec2008,
         {{"59", "5"}, {"62", "7"}, {"69", "Ewa"}, {"70", "Nowak"}, {"72", "222"}}, "7",
         {{"69", "Ewa"}, {"70", "Nowak"}, {"72", "222"}}, false},
        {"from 13 of another month: the message, 62 all the same", "OBLICZ_VAT7_14", jan2009, 13, "VAT-7", dec2008,
         {{"59", "5"}, {"62", "3"}}, "3", {{"69", ""}}, true},
        {"from 16 counts as current", "OBLICZ_VAT7_14", jan2009, 16, "VAT-7", dec2008, {{"62", "4"}, {"65", "9"}}, "4", {}, false},
        {"a quarter after a quarter of 13", "OBLICZ_VAT7K_14", dec2008, 13, "VAT-7K", sep2008, {{"59", "1"}, {"62", "8"}}, "8",
         {}, true},
        {"13 after August 2005 reads the numbers of 12, no message", "OBLICZ_VAT7_13", periodOf(2005, 9), 12, "VAT-7",
         periodOf(2005, 8), {{"55", "5"}, {"59", "99"}, {"65", "Jan"}, {"66", "Kowalski"}, {"67", "111"}, {"69", "x"}}, "5",
         {{"66", "Jan"}, {"67", "Kowalski"}, {"69", "111"}}, false},
        {"13 from 12 of another month: the message, 59 all the same", "OBLICZ_VAT7_13", periodOf(2005, 11), 12, "VAT-7",
         periodOf(2005, 10), {{"55", "1"}, {"59", "3"}, {"66", "Ewa"}}, "3", {{"66", "Ewa"}}, true},
        {"13 from 13", "OBLICZ_VAT7_13", periodOf(2005, 11), 13, "VAT-7", periodOf(2005, 10), {{"59", "4"}}, "4", {}, false},
        {"13 from 17 counts as current", "OBLICZ_VAT7_13", periodOf(2005, 11), 17, "VAT-7", periodOf(2005, 10), {{"59", "2"}}, "2",
         {}, false},
        {"a VAT-7K of September before a VAT-7 of October", "OBLICZ_VAT7_13", periodOf(2005, 10), 13, "VAT-7K", periodOf(2005, 9),
         {{"59", "6"}}, "6", {}, false},
        {"a quarter after the VAT-7 of August 2005 reads 59, no message", "OBLICZ_VAT7K_13", periodOf(2005, 9), 12, "VAT-7",
         periodOf(2005, 8), {{"55", "1"}, {"59", "7"}, {"66", "Ola"}}, "7", {{"66", "Ola"}}, false},
        {"a quarter finds a return 99 days back", "OBLICZ_VAT7K_13", dec2005, 13, "VAT-7K", dec2005 - 99, {{"59", "8"}}, "8", {},
         false},
        {"but not one 100 days back", "OBLICZ_VAT7K_13", dec2005, 13, "VAT-7K", dec2005 - 100, {{"59", "8"}}, "0", {}, false},
        {"a month finds none 40 days back", "OBLICZ_VAT7_13", dec2005, 13, "VAT-7", dec2005 - 40, {{"59", "8"}}, "0", {}, false},
        {"12 after April 2004 reads 68, 70 and 71, and no telephone", "OBLICZ_VAT7_12", periodOf(2004, 5), 11, "VAT-7",
         periodOf(2004, 4), {{"55", "9"}, {"68", "5"}, {"65", "x"}, {"70", "Jan"}, {"71", "Kowalski"}, {"67", "222"}}, "5",
         {{"65", "Jan"}, {"66", "Kowalski"}, {"67", ""}}, false},
        {"12 from 11 of another month: the message, 55 and 65-67 all the same", "OBLICZ_VAT7_12", jun2004, 11, "VAT-7",
         periodOf(2004, 5), {{"55", "3"}, {"68", "1"}, {"65", "Ewa"}, {"67", "333"}}, "3", {{"65", "Ewa"}, {"67", "333"}}, true},
        {"12 from 13 counts as current", "OBLICZ_VAT7_12", jun2004, 13, "VAT-7", periodOf(2004, 5), {{"55", "4"}}, "4", {}, false},
        {"a quarter of June 2004 finds that of March, 92 days back", "OBLICZ_VAT7K_12", jun2004, 11, "VAT-7K", periodOf(2004, 3),
         {{"55", "4"}, {"65", "Ala"}}, "4", {{"65", "Ala"}}, false},
    };
    // An empty register: what is carried in goes on whole; templates 12 and
    // 13 find no active row and show no input tax.
    const QMap<QByteArray, std::pair<QStringList, const char *>> carriedBoxes{
        {"14", {{"44", "52", "57", "62"}, nullptr}}, {"13", {{"42", "55", "59"}, "50"}}, {"12", {{"39", "52", "55"}, "47"}}};
    // Each case has one stored return and an empty register, so a surplus in the boxes can only
    // come from that return.
    for (const Case &c : cases) {
        clearReturns();
        storeReturn(c.storedTemplate, QString::fromLatin1(c.storedKind), c.storedPeriod, 1, c.fields);
        ReturnInHand hand;
        hand.startNew(14);
        if (c.outdated)
            dialogs().expectMessage(QStringLiteral("nieaktualnego wzorca. W celu uzyskania poprawnych danych należy ją"));
        const ComputeResult result = compute(c.computation, c.period, hand);
        // Counts the messages too, so a silent case fails if any text is said.
        EXPECT_EQ(result.messages.size(), c.outdated ? 1 : 0) << c.name;
        const Decimal carried = Decimal::fromText(QString::fromLatin1(c.carried));
        // Looked up by the last two characters of the computation's name, so OBLICZ_VAT7_14 and
        // OBLICZ_VAT7K_14 share one entry.
        const auto &[boxesCarried, noInput] = carriedBoxes.value(QByteArray(c.computation).right(2));
        for (const QString &box : boxesCarried)
            EXPECT_EQ(hand.amount(box), carried) << c.name << ", box " << box.toStdString();
        // Template 14 has no such box in the table and skips this check.
        if (noInput) {
            EXPECT_EQ(hand.amount(QString::fromLatin1(noInput)), Decimal()) << c.name;
        }
        for (auto it = c.signer.begin(); it != c.signer.end(); ++it)
            EXPECT_EQ(hand.text(it.key()), it.value()) << c.name << ", box " << it.key().toStdString();
    }
}

// A small taxpayer's quarter of template 14 reads the sales rows and row 2
// by payment; intra-community supplies and purchases stay on the register.
// The month never reads by payment.
TEST_F(Vat7ComputationTest, TemplateFourteenSmallTaxpayerQuarter)
{
    // The sale of 200.00 was entered in September, before the quarter, and paid in October; the
    // 300.00 is of December and unpaid. A small taxpayer therefore shows 200 in box 28, any other
    // firm 300.
    const int dec2008 = periodOf(2008, 12);
    // The purchase was entered in November, so the quarter counts its 100.00 and the month of
    // December does not, which gives 0 in box 48.
    addRows(dec2008, {{"S", 101, 1, "200.00", "44.00", 3, -1, 0, 0, 1, 2},
                      {"S", 101, 1, "300.00", "66.00", 0, -1, 0, 0, 1},
                      {"S", 105, 10, "50.00", "0", 0, -1, 0, 0, 1},
                      {"D", 151, 3, "120.00", "0", 0, -1, 0, 1, 1},
                      {"Z", 130, 1, "100.00", "22.00", 1, 0, 0, 0, 1}});
    struct Case {
        const char *computation;
        bool small;
        Boxes expected;
    } cases[] = {
        {"OBLICZ_VAT7K_14", true, {{"21", "0"}, {"28", "200"}, {"29", "44"}, {"30", "120"}, {"48", "100"}, {"49", "22"}}},
        {"OBLICZ_VAT7K_14", false, {{"21", "50"}, {"28", "300"}, {"29", "66"}, {"30", "120"}, {"48", "100"}, {"49", "22"}}},
        {"OBLICZ_VAT7_14", true, {{"21", "50"}, {"28", "300"}, {"29", "66"}, {"30", "120"}, {"48", "0"}}},
    };
    for (const Case &c : cases) {
        ReturnInHand hand;
        hand.startNew(14);
        // The month is run with this mark set as well, to show that only the quarterly computation
        // looks at it.
        hand.GLO_MALY_PODATNIK = c.small;
        compute(c.computation, dec2008, hand);
        expectBoxes(hand, c.expected, c.small ? "small taxpayer" : "ordinary");
    }
    EXPECT_TRUE(m_asked.isEmpty());
}

// Without a taxed row above 0 (purchases of 130 and 132, exempt rows, nets of
// 0, groups of the old era) templates 12 and 13 show no input tax; what it
// settled stands.
TEST_F(Vat7ComputationTest, TemplatesTwelveAndThirteenShowNoInputTaxWithoutActivity)
{
    // From December 2005 on template 13 rounds while 12 cuts, but 2.20 gives 2 both ways, so the
    // two expect the same figures.
    const int dec2005 = periodOf(2005, 12);
    const QList<Row> idle = {{"Z", 130, 1, "100.00", "22.00", 0, 0},
                             {"Z", 132, 1, "10.00", "2.20", 0, 0},
                             {"S", 101, 4, "50.00"},
                             {"S", 101, 1, "0.00", "0.00"},
                             {"S", 109, 1, "30.00", "6.60"}};
    // The surplus of 10 and the tax of 2 and 22 make 34. Idle, the input tax box shows 0, yet the
    // 34 still goes on to the next period. One taxed sale of 10.00 with 2.20 is enough for the box
    // to show 34, and 34 - 2 = 32 goes on.
    struct Case {
        const char *computation;
        int storedTemplate;
        const char *carriedField;
        bool active;
        Boxes expected;
    } cases[] = {
        {"OBLICZ_VAT7_13", 13, "59", false, {{"42", "10"}, {"45", "2"}, {"47", "22"}, {"50", "0"}, {"53", "0"}, {"55", "34"}, {"59", "34"}}},
        {"OBLICZ_VAT7_13", 13, "59", true, {{"41", "2"}, {"50", "34"}, {"55", "32"}, {"59", "32"}}},
        {"OBLICZ_VAT7_12", 12, "55", false, {{"39", "10"}, {"42", "2"}, {"44", "22"}, {"47", "0"}, {"50", "0"}, {"52", "34"}, {"55", "34"}}},
        {"OBLICZ_VAT7_12", 12, "55", true, {{"38", "2"}, {"47", "34"}, {"52", "32"}, {"55", "32"}}},
    };
    for (const Case &c : cases) {
        db().exec(QStringLiteral("DELETE FROM VAT"));
        clearReturns();
        // The stored return is of the computation's own template, so no message about an outdated
        // one comes in between.
        storeReturn(c.storedTemplate, QStringLiteral("VAT-7"), shiftPeriod(dec2005, -1), 1, {{c.carriedField, "10"}});
        addRows(dec2005, idle);
        // Added to the idle rows, not instead of them, so the sale is the only difference between
        // the two cases.
        if (c.active)
            addRows(dec2005, {{"S", 101, 1, "10.00", "2.20"}});
        ReturnInHand hand;
        hand.startNew(c.storedTemplate);
        compute(c.computation, dec2005, hand);
        expectBoxes(hand, c.expected, c.active ? "active" : "idle");
    }
}

// A quarter of 2004 sums the months of its groups: the first January to
// April, the second May and June; later quarters their three months. The
// first quarter's rows are of the new groups, so template 12 warns of them.
TEST_F(Vat7ComputationTest, QuartersOf2004SumTheMonthsOfTheirGroups)
{
    seedOldGroups();
    const int sep2004 = periodOf(2004, 9);
    // The amounts are powers of two, so a sum tells exactly which months went into it: 15 = 1 + 2
    // + 4 + 8 is January to April, 48 = 16 + 32 is May and June, 448 = 64 + 128 + 256 is July to
    // September.
    struct Case {
        const char *computation;
        int group;
        // The last month of the quarter, 3, 6 or 9, which names its period.
        int month;
        const char *box;
        const char *expected;
        const char *message;
    } cases[] = {
        {"OBLICZ_VAT7K_12", 101, 3, "26", "15", "dotyczy okresów po 05-2004"},
        {"OBLICZ_VAT7K_12", 101, 6, "26", "48", nullptr},
        {"OBLICZ_VAT7K_12", 101, 9, "26", "448", nullptr},
        {"OBLICZ_VAT7K_11", 8, 3, "32", "15", "za poprzedni kwartał/miesiąc."},
        {"OBLICZ_VAT7K_11", 8, 6, "32", "48", "za poprzedni kwartał/miesiąc."},
        {"OBLICZ_VAT7K_11", 8, 9, "32", "448", "za poprzedni kwartał/miesiąc."},
    };
    // No return is stored, which the oldest form reports in each quarter. Template 12 says nothing
    // of it and warns only of new groups in the first quarter.
    for (const Case &c : cases) {
        db().exec(QStringLiteral("DELETE FROM VAT"));
        // 1, 2, 4 … 256 złoty in January to September.
        for (int month = 1; month <= 9; ++month)
            addRows(sep2004, {{"S", c.group, 1, QByteArray::number(1 << (month - 1)).constData(), "0", 9 - month}});
        ReturnInHand hand;
        hand.startNew(12);
        // Only part of the text is expected, and nothing at all for the last two quarters of
        // template 12.
        if (c.message)
            dialogs().expectMessage(QString::fromUtf8(c.message));
        compute(c.computation, periodOf(2004, c.month), hand);
        expectBoxes(hand, {{c.box, c.expected}}, c.computation);
    }
}

// A small taxpayer's quarter of template 13 follows the firm's mark as it
// stands at the run, not the library's copy; the month never reads by payment.
TEST_F(Vat7ComputationTest, TemplateThirteenReadsTheFirmsMarkOnEachRun)
{
    // The mark is kept in two places, the firm's MP in the database and GLO_MALY_PODATNIK in the
    // return. The cases set them against each other, and the quarter has to follow the database:
    // 200 by payment with MP = 1, 300 by the register with MP = 0.
    const int dec2005 = periodOf(2005, 12);
    db().exec(QStringLiteral("INSERT INTO FIRMA (ID_FIRMY, NAZWA, MP) VALUES (?, 'Firma', 1)"), {kFirm});
    // As in the test of template 14, the 200.00 counts only by payment and the 300.00 only by the
    // register.
    addRows(dec2005, {{"S", 101, 1, "200.00", "44.00", 3, -1, 0, 0, 1, 2},
                      {"S", 101, 1, "300.00", "66.00", 0, -1, 0, 0, 1},
                      {"D", 151, 3, "120.00", "0", 0, -1, 0, 1, 1},
                      {"Z", 130, 1, "100.00", "22.00", 1, 0, 0, 0, 1}});
    struct Case {
        const char *computation;
        int firmMark;
        bool libraryMark;
        Boxes expected;
    } cases[] = {
        {"OBLICZ_VAT7K_13", 1, false, {{"28", "200"}, {"29", "44"}, {"30", "120"}, {"46", "100"}, {"47", "22"}}},
        {"OBLICZ_VAT7K_13", 0, true, {{"28", "300"}, {"29", "66"}, {"30", "120"}, {"46", "100"}, {"47", "22"}}},
        {"OBLICZ_VAT7_13", 1, true, {{"28", "300"}, {"29", "66"}, {"30", "120"}, {"46", "0"}}},
    };
    for (const Case &c : cases) {
        // Changed between the runs, so a mark read once and kept would give the second case the
        // result of the first.
        db().exec(QStringLiteral("UPDATE FIRMA SET MP = ? WHERE ID_FIRMY = ?"), {c.firmMark, kFirm});
        ReturnInHand hand;
        hand.startNew(13);
        hand.GLO_MALY_PODATNIK = c.libraryMark;
        compute(c.computation, dec2005, hand);
        expectBoxes(hand, c.expected, c.computation);
    }
    EXPECT_TRUE(m_asked.isEmpty());
}

// The demonstration register of 2003 on the oldest forms, worked by hand: the
// first month of the year takes the deferred purchases from the opening
// figures (1000/220, 500/110, 2000/440, 300/66) and the coefficient 0.8080
// from them; 57 = (110 + 88) x 0.808 = 159.98, 58 = (66 + 132) x 8500 / 10500
// = 160.29. February carries January's 632 and its deferred 200/44, with the
// coefficient 0.8065: 57 = 88 x 0.8065 = 70.97, 58 = 132 x 8500 / 10500.
TEST_F(Vat7ComputationTest, TemplatesOneAndElevenOverTheDemonstrationYear2003)
{
    useDemoFirm();
    // January 2003 is thereby the first month of the fiscal year, in which the deferred purchases
    // come from the opening figures and no earlier return is expected.
    m_fiscalYearStart = platform::text::Date::fromYmd(2003, 1, 1);
    const int jan2003 = periodOf(2003, 1);
    // January and February have the same sales and purchases, so one list serves both. The net
    // adds up to 2000 + 1500 + 500 + 200 + 300 + 1000 + 5000 = 10500 and the tax to 6 + 51 + 70 +
    // 1100 = 1227; box 20a is a part of 20 and is not added again.
    const Boxes sales = {{"19", "2000"}, {"20", "1500"}, {"20a", "1500"}, {"22", "500"}, {"25", "200"}, {"26", "6"},
                         {"28", "300"},  {"29", "51"},   {"30", "1000"},  {"31", "70"},  {"32", "5000"}, {"33", "1100"},
                         {"34", "0"},    {"35", "0"},    {"36", "0"},     {"37", "10500"}, {"38", "1227"}, {"49", "800"},
                         {"50", "176"},  {"51", "400"},  {"52", "88"},    {"53", "3200"}, {"54", "704"}, {"55", "600"},
                         {"56", "132"}};
    ReturnInHand hand;
    hand.startNew(11);
    chooseRates(hand, 5, 6);
    const ComputeResult january = compute("OBLICZ_VAT7", jan2003, hand, 2, kDash, server::demo::kDemoFirm);
    EXPECT_TRUE(january.messages.isEmpty()) << "no return is expected before the first month of the year";
    expectBoxes(hand, sales, "January");
    // The deductible tax in 59 is 220 + 440 + 176 + 704 + 159 + 160 = 1859. Less the 1227 due, 632
    // remains, and it goes through 64 and 66 to 68, the box from which February takes it.
    expectBoxes(hand,
                {{"39", "0"}, {"41", "1000"}, {"42", "220"}, {"43", "500"}, {"44", "110"}, {"45", "2000"}, {"46", "440"},
                 {"47", "300"}, {"48", "66"}, {"41a", "0"}, {"45a", "200"}, {"46a", "44"}, {"57", "159"}, {"58", "160"},
                 {"59", "1859"}, {"60", "0"}, {"63", "0"}, {"64", "632"}, {"66", "632"}, {"67", "0"}, {"68", "632"}, {"69", "2"}},
                "January");
    EXPECT_EQ(hand.text(QStringLiteral("24")), QStringLiteral("3%"));
    EXPECT_EQ(hand.text(QStringLiteral("27")), QStringLiteral("17%"));
    // The oldest forms write the working date here, not today's date as the later templates do.
    EXPECT_EQ(hand.text(QStringLiteral("72")), QString::number(kWorkingDate));

    // February looks for its predecessor in the database, so January has to be stored first. Its
    // box 68 is taken from the computed return, which makes the two months one chain.
    storeReturn(11, QStringLiteral("VAT-7"), jan2003, 1,
                {{"68", hand.text(QStringLiteral("68"))}, {"39", "0"}, {"70", "Jan"}, {"71", "Kowalski"}}, server::demo::kDemoFirm);
    ReturnInHand february;
    february.startNew(1);
    chooseRates(february, 5, 6);
    const ComputeResult result = compute("OBLICZ_VAT7", periodOf(2003, 2), february, 2, kDash, server::demo::kDemoFirm);
    EXPECT_TRUE(result.messages.isEmpty());
    expectBoxes(february, sales, "February");
    // Now 632 + 44 + 176 + 704 + 70 + 106 = 1732, and less 1227 leaves 505. The 200 and 44 in 45
    // and 46 are what January put into 45a and 46a.
    expectBoxes(february,
                {{"39", "632"}, {"41", "0"}, {"42", "0"}, {"45", "200"}, {"46", "44"}, {"45a", "200"}, {"46a", "44"},
                 {"57", "70"}, {"58", "106"}, {"59", "1732"}, {"60", "0"}, {"64", "505"}, {"68", "505"}},
                "February");
    EXPECT_EQ(february.text(QStringLiteral("70")), QStringLiteral("Jan"));
    EXPECT_EQ(february.text(QStringLiteral("71")), QStringLiteral("Kowalski"));
}

// The rules of the oldest forms, each on a few rows of June 2003 after a
// stored return of May (carried 68 = 5.50, its own carry-in 39 = 12.25).
TEST_F(Vat7ComputationTest, TemplatesOneAndElevenRules)
{
    seedOldGroups();
    const int jun2003 = periodOf(2003, 6);
    m_fiscalYearStart = platform::text::Date::fromYmd(2003, 1, 1);
    // One plain taxed sale, enough to make June a month with sales.
    const Row taxedSale{"S", 8, 1, "100.00", "22.00"};
    struct Case {
        const char *name;
        // Whether May has sales decides which box of its return is carried in: with a sale in May
        // it is 68, that is 5.50, without one it is 39, that is 12.25.
        QList<Row> rows; // of June; monthsBack 1 for May
        // Boxes the user fills before the run. In the case of the cash registers, 12.25 + 30 =
        // 42.25 is deductible, less 22 leaves 20.25, and the 7 in box 65 brings it to 27.25.
        QMap<QString, QString> typed;
        // The rate chosen in the second list. When both lists point at rate 5, the sale of 200.00
        // is shown in both rows and counted twice, so 37 holds 400.
        int secondRate;
        // Box 63 may fall below 0: 22 - 12.25 = 9.75 is payable, and less 50 and 30 it becomes
        // -70.25.
        Boxes expected;
    } cases[] = {
        {"amounts are truncated, the carry-in is not",
         {{"S", 1, 4, "1234.99"}, {"S", 4, 3, "-10.50"}, {"S", 8, 1, "10.00", "2.20", 1}},
         {},
         6,
         {{"19", "1234"}, {"22", "-10"}, {"39", "5.50"}}},
        {"after a month without sales its own carry-in comes on", {taxedSale}, {}, 6, {{"39", "12.25"}}},
        {"a month without sales deducts nothing",
         {{"S", 7, 2, "0.00", "70.00"}, {"S", 8, 1, "-100.00", "-22.00"}, {"Z", 13, 1, "100.00", "22.00"}},
         {{"40", "9"}},
         6,
         {{"38", "48"}, {"54", "22"}, {"57", "0"}, {"58", "0"}, {"59", "0"}, {"60", "48"}, {"64", "0"}, {"68", "0"}}},
        {"a box number of two group sets: the first set's group",
         {{"S", 6, 2, "999.00", "69.93"}, {"S", 7, 2, "100.00", "7.00"}},
         {},
         6,
         {{"30", "100"}, {"31", "7"}}},
        {"sales marked 20a count there whatever their group", {{"S", 8, 1, "100.00", "22.00", 0, -1, 1}}, {}, 6,
         {{"20", "0"}, {"20a", "100"}, {"32", "100"}, {"37", "100"}}},
        {"both rate lists on one rate", {{"S", 5, 5, "200.00", "6.00"}}, {}, 5,
         {{"25", "200"}, {"26", "6"}, {"28", "200"}, {"29", "6"}, {"37", "400"}, {"38", "12"}}},
        {"row 7 counts in no total", {{"S", 9, 1, "50.00", "11.00"}, taxedSale}, {}, 6,
         {{"34", "50"}, {"35", "11"}, {"37", "100"}, {"38", "22"}}},
        {"exempt sales below 0: the whole tax of mixed purchases", {{"S", 1, 4, "-50.00"}, taxedSale, {"Z", 14, 1, "60.00", "13.20"}},
         {}, 6, {{"56", "13"}, {"58", "13"}}},
        {"no sales total: no share of mixed purchases",
         {taxedSale, {"S", 8, 1, "-100.00", "-22.00"}, {"Z", 14, 1, "60.00", "13.20"}},
         {},
         6,
         {{"37", "0"}, {"58", "0"}}},
        {"cash registers and waivers above the payable make 63 negative", {taxedSale}, {{"61", "50"}, {"62", "30"}}, 6,
         {{"59", "12.25"}, {"60", "9.75"}, {"63", "-70.25"}}},
        {"cash registers refunded join the carried surplus", {taxedSale}, {{"40", "30"}, {"65", "7"}}, 6,
         {{"59", "42.25"}, {"60", "0"}, {"64", "20.25"}, {"66", "27.25"}, {"68", "27.25"}, {"40", "30"}, {"65", "7"}}},
    };
    for (const Case &c : cases) {
        db().exec(QStringLiteral("DELETE FROM VAT"));
        clearReturns();
        // The two boxes hold different amounts so that the result shows which one was read.
        storeReturn(11, QStringLiteral("VAT-7"), shiftPeriod(jun2003, -1), 1, {{"68", "5.50"}, {"39", "12.25"}});
        addRows(jun2003, c.rows);
        ReturnInHand hand;
        hand.startNew(11);
        chooseRates(hand, 5, c.secondRate);
        for (auto it = c.typed.begin(); it != c.typed.end(); ++it)
            hand.setText(it.key(), it.value());
        const ComputeResult result = compute("OBLICZ_VAT7", jun2003, hand);
        // May is stored in each case, so the message about an absent previous return may not
        // appear.
        EXPECT_TRUE(result.messages.isEmpty()) << c.name;
        expectBoxes(hand, c.expected, c.name);
    }
}

// No previous return: the month says so except in the first month of the
// fiscal year, the quarter always; either kind within the window counts.
TEST_F(Vat7ComputationTest, TemplatesOneAndElevenSayWhenThereIsNoPreviousReturn)
{
    // An old form needs its predecessor for the surplus, so a lack of it is reported. Returns of
    // either kind are accepted: 40 days back is too far for a month, 99 days back is near enough
    // for a quarter.
    seedOldGroups();
    const int jun2003 = periodOf(2003, 6);
    const QString monthly = QStringLiteral("Brak deklaracji VAT-7 za poprzedni miesiąc.");
    const QString quarterly = QStringLiteral("Brak deklaracji VAT-7/VAT-7K za poprzedni kwartał/miesiąc.");
    struct Case {
        const char *name;
        const char *computation;
        int period;
        // One day less than a period is the first of that month, so periodOf(2003, 4) - 1 starts
        // the fiscal year on 1 April and makes April its first month.
        int fiscalYearStart;
        const char *storedKind; // nullptr: none
        int storedPeriod;
        QString message;
    } cases[] = {
        {"a month without one", "OBLICZ_VAT7", jun2003, periodOf(2003, 1), nullptr, 0, monthly},
        {"the first month of the year", "OBLICZ_VAT7", periodOf(2003, 1), periodOf(2003, 1) - 1, nullptr, 0, QString()},
        {"the first month of a fiscal year from April", "OBLICZ_VAT7", periodOf(2003, 4), periodOf(2003, 4) - 1, nullptr, 0,
         QString()},
        {"40 days back is too far", "OBLICZ_VAT7", jun2003, periodOf(2003, 1), "VAT-7", jun2003 - 40, monthly},
        {"a VAT-7K of May counts", "OBLICZ_VAT7", jun2003, periodOf(2003, 1), "VAT-7K", periodOf(2003, 5), QString()},
        {"a quarter at the start of the year all the same", "OBLICZ_VAT7K_11", periodOf(2003, 3), periodOf(2003, 1) - 1, nullptr, 0,
         quarterly},
        {"a quarter after a VAT-7 of the month before", "OBLICZ_VAT7K_11", jun2003, periodOf(2003, 1), "VAT-7", periodOf(2003, 5),
         QString()},
        {"a quarter finds one 99 days back", "OBLICZ_VAT7K_11", jun2003, periodOf(2003, 1), "VAT-7K", jun2003 - 99, QString()},
    };
    for (const Case &c : cases) {
        clearReturns();
        // Boxes 68 and 39 both hold 3, so it does not matter here which one is carried in; the
        // register is empty.
        if (c.storedKind)
            storeReturn(11, QString::fromLatin1(c.storedKind), c.storedPeriod, 1, {{"68", "3"}, {"39", "3"}});
        m_fiscalYearStart = c.fiscalYearStart;
        ReturnInHand hand;
        hand.startNew(11);
        chooseRates(hand, 5, 6);
        if (!c.message.isEmpty())
            dialogs().expectMessage(c.message);
        const ComputeResult result = compute(c.computation, c.period, hand);
        // The whole text is compared here, because the month and the quarter word it differently.
        EXPECT_EQ(result.messages, c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.name;
        // 3 only when a return was stored and accepted. One that is too far back brings the
        // message and leaves 0.
        EXPECT_EQ(hand.amount(QStringLiteral("39")), Decimal(c.storedKind && c.message.isEmpty() ? 3 : 0)) << c.name;
    }
}

// A failing server procedure or group table: the lines and calls say so with
// the driver's text, their boxes keep what they held, the rest is computed.
TEST_F(Vat7ComputationTest, TemplatesOneAndElevenShowWhatFailed)
{
    seedOldGroups();
    m_fiscalYearStart = periodOf(2003, 1) - 1;
    const int jan2003 = periodOf(2003, 1);
    // Three rows for three paths: a sale through group 8, a purchase through group 12 and a sale
    // marked for box 20a, which is found by its mark and needs no group table.
    addRows(jan2003, {{"S", 8, 1, "100.00", "22.00"}, {"Z", 12, 1, "40.00", "8.80"}, {"S", 2, 3, "30.00", "0", 0, -1, 1}});
    struct Case {
        const char *name;
        // The drops add up: in the second case DEKLARACJE_POCZ is still gone, so the line "a1."
        // fails again beside the lines that need the groups.
        const char *dropped; // one more table each case
        QStringList said;
        // Boxes whose line failed still hold the 9 put in before the run.
        Boxes kept;
        // Totals are worked out with what the boxes hold, kept values included: in the second case
        // 19 and 32 keep 9 each, so 37 shows 18.
        Boxes computed;
    } cases[] = {
        {"the opening figures cannot be read", "DEKLARACJE_POCZ",
         {QStringLiteral("a1."), QStringLiteral("a2.Błąd odczytu."), QStringLiteral("a3.Błąd odczytu."),
          QStringLiteral("a4.Błąd odczytu."), QStringLiteral("57.Błąd odczytu.")},
         {{"41", "9"}, {"42", "9"}, {"44", "9"}, {"48a", "9"}},
         {{"32", "100"}, {"37", "130"}, {"52", "8"}, {"57", "0"}, {"59", "9"}}},
        {"nor the groups", "VAT_GRUPY",
         {QStringLiteral("19.Błąd odczytu."), QStringLiteral("20.Błąd odczytu."), QStringLiteral("25.Błąd odczytu."),
          QStringLiteral("55.Błąd odczytu."), QStringLiteral("a1.")},
         {{"19", "9"}, {"32", "9"}, {"52", "9"}},
         {{"20a", "30"}, {"37", "18"}}},
    };
    for (const Case &c : cases) {
        // PostgreSQL refuses to drop a table that other objects depend on unless CASCADE is given.
        db().exec(QStringLiteral("DROP TABLE %1%2").arg(QLatin1String(c.dropped), onPostgres() ? QStringLiteral(" CASCADE") : QString()));
        ReturnInHand hand;
        hand.startNew(11);
        chooseRates(hand, 5, 6);
        // Set to 9 so that a box left alone can be told from one set to 0.
        for (const char *box : {"19", "32", "41", "42", "44", "48a", "52"})
            hand.setText(QString::fromLatin1(box), QStringLiteral("9"));
        dialogs().expectMessage(c.said.first());
        const ComputeResult result = compute("OBLICZ_VAT7", jan2003, hand);
        // The failures are gathered into one message with its lines parted by bars, so the user is
        // not shown a window for each.
        ASSERT_EQ(result.messages.size(), 1) << c.name;
        for (const QString &text : c.said)
            EXPECT_TRUE(result.messages[0].contains(text)) << c.name << ": " << text.toStdString();
        const QStringList lines = result.messages[0].split(QLatin1Char('|'));
        EXPECT_GT(lines.last().size(), 0) << "the driver's text closes the message";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith(QLatin1String("a1.")) && l.size() > 3; }))
            << "a1. carries the driver's text";
        expectBoxes(hand, c.kept, c.name);
        expectBoxes(hand, c.computed, c.name);
    }
}

// A VAT-7D sums the quarter on the lines of the VAT-7 of its generation:
// the month's rows of every kind in the quarter's last month give the boxes
// of the monthly VAT-7. The advances of January and February (100 + 50.25;
// March's does not count) are set against the tax due.
TEST_F(Vat7ComputationTest, VatSevenDOverAQuarterOfEveryKindOfRow)
{
    // The last row of kMonth is dropped: it is dated a month back, which a month ignores but a
    // quarter would add to the sales.
    addRows(kMarch2013, kMonth.mid(0, kMonth.size() - 1));
    // January and February make 150.25. The 999.00 of March would stand out in box 59 if it were
    // counted.
    for (const auto &[month, amount] : {std::pair{1, "100.00"}, {2, "50.25"}, {3, "999.00"}})
        db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALICZKA (ID_FIRMY, TYP_DEKLARACJI, DATA_OKRESU, KWOTA) VALUES (?, 'VAT-7D', ?, ?)"),
                  {kFirm, periodOf(2013, month), QString::fromLatin1(amount)});
    // On templates 16 and 17 the 37 due is covered by the advances and 150.25 - 37 = 113.25 is
    // overpaid. On 14 and 15 nothing is due, so the whole 150.25 is overpaid and the surplus of
    // 193 goes on beside it.
    const EveryKindCase cases[] = {
        {"OBLICZ_VAT7D_17", kPartC1617, kPartD,
         {{"58", "37"}, {"59", "150.25"}, {"60", "0"}, {"61", "0"}, {"62", "113.25"}, {"66", "0"}, {"71", "0"}},
         {{"63", "2"}, {"72", "0"}, {"75", "1"}, {"76", "2"}, {"80", "2"}, {"81", "0"}, {"86", "77820"}}},
        {"OBLICZ_VAT7D_16", kPartC1617, kPartD,
         {{"58", "37"}, {"59", "150.25"}, {"60", "0"}, {"61", "0"}, {"62", "113.25"}, {"66", "0"}, {"71", "0"}},
         {{"72", "0"}, {"75", "0"}, {"76", "1"}, {"77", "2"}, {"79", "2"}, {"84", "77820"}}},
        {"OBLICZ_VAT7D_15", kPartC15, kPartD,
         {{"58", "0"}, {"59", "150.25"}, {"61", "0"}, {"62", "150.25"}, {"66", "193"}, {"71", "193"}},
         {{"76", "1"}, {"79", "2"}, {"84", "77820"}}},
        {"OBLICZ_VAT7D_14", kPartC14, kPartD14,
         {{"55", "0"}, {"56", "150.25"}, {"57", "0"}, {"58", "0"}, {"59", "150.25"}, {"63", "193"}, {"68", "193"}},
         {{"60", "2"}, {"69", "0"}, {"72", "1"}, {"73", "2"}, {"75", "2"}, {"80", "77820"}}},
    };
    // Nothing is put into the boxes beforehand, since here only the computed values matter.
    for (const EveryKindCase &c : cases)
        computeEveryKind(c, {});
    EXPECT_TRUE(m_asked.isEmpty());
}

// The previous VAT-7D of less than 100 days before, the latest correction:
// its carried surplus, its overpayment credited to the advances and its
// signer, by the numbers of the template it was stored on. Template 17 takes
// nothing from one older than template 16.
TEST_F(Vat7ComputationTest, VatSevenDCarriesThePreviousVatSevenD)
{
    // The two periods are 92 days apart, inside the limit of less than 100 days.
    const int jun2013 = periodOf(2013, 6);
    const int mar2013 = periodOf(2013, 3);
    struct Case {
        const char *name;
        const char *computation;
        QList<Stored> stored;
        const char *carried;
        // The overpayment of the earlier return, kept apart from its carried surplus because the
        // two settle differently.
        const char *credited;
        QMap<QString, QString> signer;
        bool outdated;
    } cases[] = {
        {"17 after 17, the correction wins", "OBLICZ_VAT7D_17",
         {{17, "VAT-7D", jun2013 - mar2013, 1, {{"71", "5"}, {"62", "1"}, {"82", "Jan"}}},
          {17, "VAT-7D", jun2013 - mar2013, 2, {{"71", "20.50"}, {"62", "3"}, {"82", "Ewa"}, {"83", "Nowak"}, {"85", "222"}}}},
         "20.50", "3", {{"82", "Ewa"}, {"83", "Nowak"}, {"85", "222"}}, false},
        {"17 after 16 reads its signer boxes", "OBLICZ_VAT7D_17",
         {{16, "VAT-7D", jun2013 - mar2013, 1, {{"71", "7"}, {"62", "2"}, {"80", "Jan"}, {"81", "Kowalski"}, {"83", "333"}}}}, "7",
         "2", {{"82", "Jan"}, {"83", "Kowalski"}, {"85", "333"}}, false},
        {"17 takes nothing from 15", "OBLICZ_VAT7D_17", {{15, "VAT-7D", jun2013 - mar2013, 1, {{"71", "9"}, {"62", "4"}, {"80", "Jan"}}}},
         "0", "0", {{"82", ""}}, false},
        {"16 after 14 reads 68, 59 and 76, 77, 79", "OBLICZ_VAT7D_16",
         {{14, "VAT-7D", jun2013 - mar2013, 1, {{"68", "6"}, {"59", "1.50"}, {"71", "99"}, {"76", "Ola"}, {"77", "Lis"}, {"79", "444"}}}},
         "6", "1.50", {{"80", "Ola"}, {"81", "Lis"}, {"83", "444"}}, false},
        {"15 after 13 says the template is outdated", "OBLICZ_VAT7D_15",
         {{13, "VAT-7D", jun2013 - mar2013, 1, {{"71", "3"}, {"62", "1"}}}}, "3", "1", {}, true},
        {"14 reads 68 and 59 of any template", "OBLICZ_VAT7D_14",
         {{17, "VAT-7D", jun2013 - mar2013, 1, {{"68", "4"}, {"59", "2"}, {"71", "99"}, {"76", "Ala"}}}}, "4", "2", {{"76", "Ala"}},
         false},
        {"a VAT-7K is no previous VAT-7D", "OBLICZ_VAT7D_17", {{17, "VAT-7K", jun2013 - mar2013, 1, {{"71", "8"}, {"62", "8"}}}}, "0",
         "0", {}, false},
        {"100 days back is too far", "OBLICZ_VAT7D_16", {{16, "VAT-7D", 100, 1, {{"71", "8"}, {"62", "8"}}}}, "0", "0", {}, false},
    };
    for (const Case &c : cases) {
        storeOnly(jun2013, c.stored);
        ReturnInHand hand;
        hand.startNew(17);
        if (c.outdated)
            dialogs().expectMessage(QStringLiteral("(dotyczy kwot z przeniesiena z poprzedniego okresu)"));
        compute(c.computation, jun2013, hand);
        // Template 14 numbers these four boxes three lower than the later ones: 44, 57, 59 and 68
        // instead of 47, 60, 62 and 71.
        const bool fourteen = QByteArray(c.computation).endsWith("14");
        const QString carriedIn = fourteen ? QStringLiteral("44") : QStringLiteral("47");
        const QString credited = fourteen ? QStringLiteral("57") : QStringLiteral("60");
        const QString overpayment = fourteen ? QStringLiteral("59") : QStringLiteral("62");
        const QString carriedOut = fourteen ? QStringLiteral("68") : QStringLiteral("71");
        // An empty register: the surplus carried in goes on, the credit is all overpaid.
        for (const QString &box : {carriedIn, carriedOut})
            EXPECT_EQ(hand.amount(box), Decimal::fromText(QString::fromLatin1(c.carried))) << c.name << ", box " << box.toStdString();
        for (const QString &box : {credited, overpayment})
            EXPECT_EQ(hand.amount(box), Decimal::fromText(QString::fromLatin1(c.credited))) << c.name << ", box " << box.toStdString();
        for (auto it = c.signer.begin(); it != c.signer.end(); ++it)
            EXPECT_EQ(hand.text(it.key()), it.value()) << c.name << ", box " << it.key().toStdString();
    }
}

// Tax due 1000 against the advances of the quarter's first two months and
// the previous quarter's overpayment.
TEST_F(Vat7ComputationTest, VatSevenDAdvancesAndCreditSettleTheTaxDue)
{
    // Tax of exactly 1000 keeps the settlement easy to follow in the cases below.
    const int jun2013 = periodOf(2013, 6);
    addRows(jun2013, {{"S", 101, 11, "4347.83", "1000.00"}});
    // 300 + 300 + 300 = 900 leaves 100 to pay, and 600 + 300 + 300 = 1200 leaves 200 overpaid. A
    // negative advance of 50 adds to the debt: 1050. Null pointers stand for a quarter without
    // advances and without an earlier return.
    struct Case {
        const char *april;
        const char *may;
        const char *credited;
        const char *toPay;
        const char *overpaid;
    } cases[] = {
        {"300", "300", "300", "100", "0"}, {"600", "300", "300", "0", "200"}, {nullptr, nullptr, nullptr, "1000", "0"},
        {"-50", "0", "0", "1050", "0"},
    };
    for (const Case &c : cases) {
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_ZALICZKA"));
        clearReturns();
        // An advance of 700 for June is stored each time as well and must not count, being in the
        // last month of the quarter.
        if (c.april)
            for (const auto &[month, amount] : {std::pair{4, c.april}, {5, c.may}, {6, "700"}})
                db().exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALICZKA (ID_FIRMY, TYP_DEKLARACJI, DATA_OKRESU, KWOTA) "
                                         "VALUES (?, 'VAT-7D', ?, ?)"),
                          {kFirm, periodOf(2013, month), QString::fromLatin1(amount)});
        // Box 71 is 0, so only the overpayment in 62 is carried over and no surplus blurs the
        // result.
        if (c.credited)
            storeReturn(17, QStringLiteral("VAT-7D"), periodOf(2013, 3), 1, {{"71", "0"}, {"62", c.credited}});
        ReturnInHand hand;
        hand.startNew(17);
        compute("OBLICZ_VAT7D_17", jun2013, hand);
        expectBoxes(hand, {{"58", "1000"}, {"61", c.toPay}, {"62", c.overpaid}}, c.toPay);
    }
}

// A line that cannot be read shows 0 on a VAT-7D, not what the box held; the
// message names every line and the driver's text.
TEST_F(Vat7ComputationTest, VatSevenDLinesThatCannotBeReadShowZero)
{
    // Without the register table each line of the computation fails.
    db().exec(onPostgres() ? QStringLiteral("DROP TABLE VAT CASCADE") : QStringLiteral("DROP TABLE VAT"));
    ReturnInHand hand;
    hand.startNew(16);
    // A VAT-7D clears these, whereas the monthly VAT-7 keeps what its boxes held when a line
    // cannot be read.
    for (const char *box : {"20", "29", "30", "41", "50"})
        hand.setText(QString::fromLatin1(box), QStringLiteral("77"));
    dialogs().expectMessage(QStringLiteral("Błąd odczytu (1).|Błąd odczytu (2).|Błąd odczytu (2a)."));
    const ComputeResult result = compute("OBLICZ_VAT7D_16", kMarch2013, hand);
    ASSERT_EQ(result.messages.size(), 1);
    for (const char *label : {"(11).", "(1z).", "(2z).", "(f5)."})
        EXPECT_TRUE(result.messages[0].contains(QLatin1String(label))) << label;
    EXPECT_GT(result.messages[0].split(QLatin1Char('|')).last().size(), 0);
    expectBoxes(hand, {{"20", "0"}, {"29", "0"}, {"30", "0"}, {"41", "0"}, {"50", "0"}}, "read errors");
}

// Computed for the signed-in firm, a VAT-7D deducts by the firm's option
// for the year (80 in the demonstration), whatever was typed last.
TEST_F(Vat7ComputationTest, VatSevenDOfTheSignedInFirmDeductsByItsOption)
{
    useDemoFirm();
    const int quarter = quarterPeriod(2013, 1);
    // The exported function works on this shared return and on the signed-in firm, not on a
    // context handed in as compute() does.
    ReturnInHand &inHand = returnInHand();
    inHand.startNew(16);
    // A wrong value on purpose: the run has to replace it with the firm's 80.
    inHand.GLO_PROPORCJA_NALICZONEGO = 0;
    OBLICZ_VAT7D_16(quarter);
    EXPECT_EQ(inHand.GLO_PROPORCJA_NALICZONEGO, 80);
    ReturnInHand byHand;
    byHand.startNew(16);
    byHand.GLO_PROPORCJA_NALICZONEGO = 80;
    // compute() takes the proportion from the return itself, so this run at 80 is the measure for
    // the one above.
    compute("OBLICZ_VAT7D_16", quarter, byHand, 2, kDash, server::demo::kDemoFirm);
    EXPECT_EQ(inHand.amount(QStringLiteral("52")), byHand.amount(QStringLiteral("52")));
    // The counter-check: at 0 the deductible tax differs, so the equality above really depends on
    // the proportion.
    byHand.GLO_PROPORCJA_NALICZONEGO = 0;
    compute("OBLICZ_VAT7D_16", quarter, byHand, 2, kDash, server::demo::kDemoFirm);
    EXPECT_NE(inHand.amount(QStringLiteral("52")), byHand.amount(QStringLiteral("52")));
    // The shared return outlives the test, so it is not left holding the computed boxes.
    inHand.startNew(17);
    inHand.GLO_PROPORCJA_NALICZONEGO = 100;

    // The option is limited to 100, so 150 gives 100, and without a stored option the proportion
    // is 0.
    struct Case {
        const char *stored; // nullptr: none
        int expected;
    } cases[] = {{"150", 100}, {nullptr, 0}, {"35", 35}};
    for (const Case &c : cases) {
        db().exec(QStringLiteral("DELETE FROM OPCJE_SYSTEMOWE WHERE ID_OPCJE = 226"));
        if (c.stored)
            db().exec(QStringLiteral("INSERT INTO OPCJE_SYSTEMOWE (ID_FIRMY, ID_LATA_OBROT, ID_OPCJE, NAZWA_WARTOSCI) VALUES (?, ?, 226, ?)"),
                      {server::demo::kDemoFirm, server::demo::kDemoYear, QString::fromLatin1(c.stored)});
        EXPECT_EQ(firmProportion(db(), server::demo::kDemoFirm, server::demo::kDemoYear, nullptr), c.expected);
    }
}

// A failing statement is said as the line's read error with the driver's
// text; the boxes of the line keep what they held and the rest goes on.
TEST_F(Vat7ComputationTest, FailingStatementsAreShownAndTheRunGoesOn)
{
    // The earlier return is kept in other tables, so it can still be carried in after the register
    // is dropped.
    storeReturn(16, QStringLiteral("VAT-7"), shiftPeriod(kMarch2013, -1), 1, {{"65", "30"}, {"73", "Jan"}});
    db().exec(onPostgres() ? QStringLiteral("DROP TABLE VAT CASCADE") : QStringLiteral("DROP TABLE VAT"));
    ReturnInHand hand;
    hand.startNew(16);
    hand.setText(QStringLiteral("20"), QStringLiteral("77"));
    // 5.40 shows that a kept box is still rounded: its line fails, but the rounding after the
    // lines turns it into 5.
    hand.setText(QStringLiteral("41"), QStringLiteral("5.40"));
    // Expects only the opening lines; the labels further on are looked for in the returned
    // message.
    dialogs().expectMessage(QStringLiteral("Błąd odczytu (1).|Błąd odczytu (2).|Błąd odczytu (2a).|Błąd odczytu (3)."));
    const ComputeResult result = compute("OBLICZ_VAT7_16", kMarch2013, hand);
    ASSERT_EQ(result.messages.size(), 1);
    for (const char *label : {"(11).", "(1z).", "(2z).", "(f5)."})
        EXPECT_TRUE(result.messages[0].contains(QLatin1String(label))) << label;
    EXPECT_GT(result.messages[0].split(QLatin1Char('|')).last().size(), 0) << "the driver's text closes the message";
    // Unlike a VAT-7D, which would show 0 here.
    EXPECT_EQ(hand.amount(QStringLiteral("20")), Decimal(77));
    EXPECT_EQ(hand.amount(QStringLiteral("41")), Decimal(5)) << "rounded after the lines all the same";
    EXPECT_EQ(hand.amount(QStringLiteral("47")), Decimal(30));
    EXPECT_EQ(hand.text(QStringLiteral("73")), QStringLiteral("Jan"));

    // The previous return cannot be read: its surplus is not taken for 0.
    db().exec(QStringLiteral("DROP TABLE DEKLARACJE_POZ"));
    // A typed value shows whether the box is touched: 12 must stay, because a surplus that could
    // not be read is unknown and not 0.
    hand.setText(QStringLiteral("47"), QStringLiteral("12"));
    hand.setText(QStringLiteral("73"), QString());
    // Two messages now, first the one about the previous return and then the read errors of the
    // register.
    dialogs().expectMessage(QStringLiteral("Nie udało się odczytać poprzedniej deklaracji"));
    dialogs().expectMessage(QStringLiteral("Błąd odczytu (1)."));
    compute("OBLICZ_VAT7_16", kMarch2013, hand);
    EXPECT_EQ(hand.amount(QStringLiteral("47")), Decimal(12));
    EXPECT_EQ(hand.text(QStringLiteral("73")), QString());
}

// Two checks over the table of templates: which computations can be called by name from outside,
// and which boxes count as the signer's.
TEST_F(Vat7ComputationTest, EveryComputationIsExportedAndTheSignerBoxesAreTheTemplates)
{
    // The expectation works in both directions: a VAT-7D computation must not be among the
    // exports, any other must.
    for (const VatTemplate &t : vatTemplates())
        EXPECT_EQ(kesta4::exports().find(t.name) != nullptr, t.kind != kKindVat7D) << t.name.toStdString();
    ReturnInHand hand;
    hand.startNew(17);
    for (const char *box : {"73", "74", "75", "76", "78"})
        hand.setText(QString::fromLatin1(box), QStringLiteral("x"));
    // Empties only the signer's boxes of the given template. On template 17 these are 75, 76 and
    // 78, while on 16 the names stand in 73 and 74, so clearing by the wrong numbers would wipe
    // other answers.
    clearSigner(hand, *vatTemplateOf(17, QStringLiteral("VAT-7")));
    EXPECT_EQ(hand.text(QStringLiteral("73")), QStringLiteral("x")) << "73 of template 17 is the VAT-ZD notice";
    EXPECT_EQ(hand.text(QStringLiteral("74")), QStringLiteral("x"));
    for (const char *box : {"75", "76", "78"})
        EXPECT_TRUE(hand.text(QString::fromLatin1(box)).isEmpty()) << box;
}

} // namespace
