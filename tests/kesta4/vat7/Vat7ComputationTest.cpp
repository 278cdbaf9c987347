#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"
#include "kesta4/vat7/Vat7Computation.h"
#include "server/demo/Demo.h"

#include <QMap>

using namespace kesta4::vat7;
using testsupport::dialogs;

namespace {

constexpr int kFirm = 7;
constexpr int kDash = 13; // the rate named "--"
constexpr int kNoPayment = -99;
constexpr int kToday = 77820; // 20 January 2014

// A register row of the firm, dated months before the return's period (its
// last month for a quarter).
struct Row {
    const char *reg;
    int group;
    int rate;
    const char *net;
    const char *tax = "0";
    int monthsBack = 0;
    int deduction = -1; // -1 empty
    int mark = 0;
    int wdt = 0;
    int mp = 0;
    int paidMonthsBack = kNoPayment;
};

using Boxes = QList<std::pair<const char *, const char *>>;

class Vat7ComputationTest : public testsupport::DbTest {
protected:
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

    qint64 storeReturn(int templateId, const QString &kind, int period, int lp, const QMap<QString, QString> &fields)
    {
        const qint64 id = db().insertReturningId(
            QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2) "
                           "VALUES (?, ?, ?, ?, ?) RETURNING ID_DEKLARACJE_NAG"),
            {templateId, kFirm, period, lp, kind});
        for (auto it = fields.begin(); it != fields.end(); ++it)
            db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) "
                                     "VALUES (?, 0, ?, ?)"),
                      {id, it.key(), it.value()});
        return id;
    }

    ComputeResult compute(const char *name, int period, ReturnInHand &hand, int answer = 2, int dashRate = kDash,
                          int firm = kFirm)
    {
        ComputeContext context;
        context.firm = firm;
        context.today = kToday;
        context.dashRate = dashRate;
        context.askMethod = [this, answer](int, const QString &kind, const QString &registerType) {
            m_asked << kind + QLatin1Char(':') + registerType;
            return answer;
        };
        return computeReturn(db(), hand, *vatTemplateNamed(QString::fromLatin1(name)), period, context);
    }

    static void expectBoxes(const ReturnInHand &hand, const Boxes &expected, const char *what)
    {
        for (const auto &[box, value] : expected)
            EXPECT_EQ(hand.amount(QString::fromLatin1(box)), Decimal::fromText(QString::fromLatin1(value)))
                << what << ", box " << box << " holds " << hand.text(QString::fromLatin1(box)).toStdString();
    }

    QStringList m_asked;
};

const int kMarch2013 = periodOf(2013, 3);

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
const Boxes kPartD14 = {{"44", "0"}, {"45", "0"}, {"46", "400"}, {"47", "78"}, {"48", "741"}, {"49", "170"}, {"52", "248"}};
// 15: one rate per row, only rate 10 left out (80.20 in 32), no "--" sales in 41.
const Boxes kPartC15 = {
    {"20", "101"}, {"21", "60"}, {"22", "40"}, {"23", "30"}, {"24", "30"}, {"25", "2"}, {"26", "0"}, {"27", "0"},
    {"28", "0"}, {"29", "0"}, {"30", "0"}, {"31", "120"}, {"32", "80"}, {"33", "120"}, {"34", "23"}, {"35", "70"},
    {"36", "16"}, {"37", "60"}, {"38", "14"}, {"39", "60"}, {"40", "14"}, {"41", "10"}, {"42", "2"}, {"45", "653"},
    {"46", "55"},
};

TEST_F(Vat7ComputationTest, MonthlyTemplatesOverOneMonthOfEveryKindOfRow)
{
    addRows(kMarch2013, kMonth);
    struct Case {
        const char *computation;
        Boxes partC;
        Boxes partD;
        Boxes settlement;
        Boxes marks; // texts
    } cases[] = {
        {"OBLICZ_VAT7_17", kPartC1617, kPartD, {{"58", "37"}, {"60", "0"}, {"65", "0"}},
         {{"66", "0"}, {"69", "1"}, {"70", "2"}, {"73", "2"}, {"74", "0"}, {"79", "77820"}, {"80", ""}, {"86", ""}}},
        {"OBLICZ_VAT7_16", kPartC1617, kPartD, {{"58", "37"}, {"60", "0"}, {"65", "0"}},
         {{"66", "0"}, {"69", "0"}, {"70", "1"}, {"71", "2"}, {"72", "2"}, {"77", "77820"}, {"78", ""}, {"84", ""}}},
        {"OBLICZ_VAT7_15", kPartC15, kPartD, {{"58", "0"}, {"60", "193"}, {"65", "193"}},
         {{"69", "0"}, {"70", "1"}, {"71", "2"}, {"72", "2"}, {"77", "77820"}, {"84", ""}}},
        // 14 empties nothing after its date box: 74 onward and 71 keep what they held.
        {"OBLICZ_VAT7_14", kPartC14, kPartD14, {{"55", "0"}, {"57", "193"}, {"62", "193"}},
         {{"63", "0"}, {"65", "0"}, {"66", "1"}, {"67", "2"}, {"68", "2"}, {"73", "77820"}, {"71", "stare"}, {"80", "stare"}}},
    };
    for (const Case &c : cases) {
        ReturnInHand hand;
        hand.startNew(17);
        hand.GLO_PROPORCJA_NALICZONEGO = 40;
        hand.setText(QStringLiteral("80"), QStringLiteral("stare"));
        hand.setText(QStringLiteral("84"), QStringLiteral("stare"));
        hand.setText(QStringLiteral("71"), QStringLiteral("stare"));
        const ComputeResult result = compute(c.computation, kMarch2013, hand);
        EXPECT_TRUE(result.messages.isEmpty()) << c.computation;
        expectBoxes(hand, c.partC, c.computation);
        expectBoxes(hand, c.partD, c.computation);
        expectBoxes(hand, c.settlement, c.computation);
        for (const auto &[box, text] : c.marks)
            EXPECT_EQ(hand.text(QString::fromLatin1(box)), QString::fromLatin1(text)) << c.computation << ", box " << box;
    }
    EXPECT_TRUE(m_asked.isEmpty()) << "no cash-method rows, no question";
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
    hand.GLO_PROPORCJA_NALICZONEGO = 80;
    const ComputeResult result = compute("OBLICZ_VAT7_17", kMarch2013, hand, 2, kDash, server::demo::kDemoFirm);
    // The firm keeps cash-method purchases (in April): the question comes all the same.
    EXPECT_EQ(m_asked, QStringList{QStringLiteral("VAT-7:Z")});
    EXPECT_FALSE(result.cashMethodPurchases);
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
        m_asked.clear();
        ReturnInHand hand;
        hand.startNew(17);
        compute("OBLICZ_VAT7K_17", periodOf(2013, 3), hand, c.answer, kDash, server::demo::kCashMethodFirm);
        EXPECT_EQ(m_asked, c.asked);
        expectBoxes(hand, c.expected, c.answer == 1 ? "cash method" : "ordinary");
    }
}

// One box from a few rows: the rounding of the period, the proportion, the
// rate named "--" missing.
TEST_F(Vat7ComputationTest, RoundingAndProportionOfOneBox)
{
    const int nov2005 = periodOf(2005, 11);
    const int dec2005 = periodOf(2005, 12);
    const QList<Row> tenDimes(10, Row{"S", 101, 4, "0.10"});
    struct Case {
        const char *name;
        const char *computation;
        int period;
        QList<Row> rows;
        int proportion;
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
    };
    for (const Case &c : cases) {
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
    ReturnInHand hand;
    hand.startNew(17);
    compute("OBLICZ_VAT7_17", kMarch2013, hand);
    EXPECT_EQ(hand.amount(QStringLiteral("41")), Decimal(11));
}

struct Stored {
    int templateId;
    const char *kind;
    int daysBack;
    int lp;
    QMap<QString, QString> fields;
};

TEST_F(Vat7ComputationTest, CarriesThePreviousReturn)
{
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
        QMap<QString, QString> typed; // boxes the user filled before
        const char *carried;
        QMap<QString, QString> signer;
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
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ"));
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_NAG"));
        for (const Stored &s : c.stored)
            storeReturn(s.templateId, QString::fromLatin1(s.kind), june2013 - s.daysBack, s.lp, s.fields);
        ReturnInHand hand;
        hand.startNew(17);
        for (auto it = c.typed.begin(); it != c.typed.end(); ++it)
            hand.setText(it.key(), it.value());
        if (c.outdated)
            dialogs().expectMessage(QStringLiteral("nieaktualnego wzorca"));
        compute(c.computation, june2013, hand);
        const Decimal carried = Decimal::fromText(QString::fromLatin1(c.carried));
        EXPECT_EQ(hand.amount(QStringLiteral("47")), carried) << c.name;
        // An empty register: the whole carried surplus goes on.
        EXPECT_EQ(hand.amount(QStringLiteral("60")), carried) << c.name;
        EXPECT_EQ(hand.amount(QStringLiteral("65")), carried) << c.name;
        EXPECT_EQ(hand.amount(QStringLiteral("58")), Decimal()) << c.name;
        for (auto it = c.signer.begin(); it != c.signer.end(); ++it)
            EXPECT_EQ(hand.text(it.key()), it.value()) << c.name << ", box " << it.key().toStdString();
    }
}

TEST_F(Vat7ComputationTest, CashMethodRegistersWhenTheUserChoosesThem)
{
    db().exec(QStringLiteral("INSERT INTO FIRMA (ID_FIRMY, NAZWA, METODA_KASOWA) VALUES (?, 'Firma', 0)"), {kFirm});
    // Purchases: bought from a cash-method seller in February, paid in March;
    // the same in March, unpaid; an ordinary one; an import of services, unpaid.
    addRows(kMarch2013, {{"Z", 130, 11, "100.00", "23.00", 1, 0, 0, 0, 1, 0},
                         {"Z", 130, 11, "50.00", "11.50", 0, 0, 0, 0, 1},
                         {"Z", 130, 11, "10.00", "2.30", 0, 0},
                         {"Z", 138, 11, "60.00", "13.80", 0, 0, 0, 0, 1}});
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
    addRows(kMarch2013, {{"Z", 130, 11, "100.00", "23.00", 3, 0, 0, 0, 1, 2},
                         {"Z", 130, 11, "10.00", "2.30", 0, 0},
                         {"Z", 130, 11, "5.00", "1.15", 1, 0, 0, 0, 0, 1}});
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
    hand.startNew(16);
    hand.GLO_MALY_PODATNIK = true;
    compute("OBLICZ_VAT7K_16", kMarch2013, hand);
    EXPECT_TRUE(m_asked.isEmpty());
    expectBoxes(hand, {{"29", "200"}, {"30", "46"}, {"51", "15"}}, "small taxpayer");
}

TEST_F(Vat7ComputationTest, GroupsOfTheOtherEraAreLeftOutWithAWarning)
{
    addRows(kMarch2013, {{"S", 1, 4, "50.00"}, {"S", 101, 4, "7.00"}});
    ReturnInHand hand;
    hand.startNew(17);
    dialogs().expectMessage(QStringLiteral("dotyczy okresów przed 05-2004. Zapisy te zostaną pominięte w deklaracji."));
    compute("OBLICZ_VAT7_16", kMarch2013, hand);
    EXPECT_EQ(hand.amount(QStringLiteral("20")), Decimal(7));

    const int march2003 = periodOf(2003, 3);
    addRows(march2003, {{"S", 101, 4, "50.00"}});
    dialogs().expectMessage(QStringLiteral("dotyczy okresów po 05-2004."));
    compute("OBLICZ_VAT7_15", march2003, hand);
    EXPECT_EQ(hand.amount(QStringLiteral("20")), Decimal(50)) << "the box rules read what they name";
}

// Template 14 carries box 62 and the signer 69, 70, 72 of any template; the
// monthly return after November 2008 reads that last return of template 13 by
// its own numbers.
TEST_F(Vat7ComputationTest, TemplateFourteenCarriesThePreviousReturn)
{
    const int dec2008 = periodOf(2008, 12);
    const int jan2009 = periodOf(2009, 1);
    const int sep2008 = periodOf(2008, 9);
    const int nov2008 = periodOf(2008, 11);
    struct Case {
        const char *name;
        const char *computation;
        int period;
        int storedTemplate;
        const char *storedKind;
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
    };
    for (const Case &c : cases) {
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_POZ"));
        db().exec(QStringLiteral("DELETE FROM DEKLARACJE_NAG"));
        storeReturn(c.storedTemplate, QString::fromLatin1(c.storedKind), c.storedPeriod, 1, c.fields);
        ReturnInHand hand;
        hand.startNew(14);
        if (c.outdated)
            dialogs().expectMessage(QStringLiteral("nieaktualnego wzorca. W celu uzyskania poprawnych danych należy ją"));
        const ComputeResult result = compute(c.computation, c.period, hand);
        EXPECT_EQ(result.messages.size(), c.outdated ? 1 : 0) << c.name;
        const Decimal carried = Decimal::fromText(QString::fromLatin1(c.carried));
        for (const char *box : {"44", "52", "57", "62"})
            EXPECT_EQ(hand.amount(QString::fromLatin1(box)), carried) << c.name << ", box " << box;
        for (auto it = c.signer.begin(); it != c.signer.end(); ++it)
            EXPECT_EQ(hand.text(it.key()), it.value()) << c.name << ", box " << it.key().toStdString();
    }
}

// A small taxpayer's quarter of template 14 reads the sales rows and row 2
// by payment; intra-community supplies and purchases stay on the register.
// The month never reads by payment.
TEST_F(Vat7ComputationTest, TemplateFourteenSmallTaxpayerQuarter)
{
    const int dec2008 = periodOf(2008, 12);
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
        hand.GLO_MALY_PODATNIK = c.small;
        compute(c.computation, dec2008, hand);
        expectBoxes(hand, c.expected, c.small ? "small taxpayer" : "ordinary");
    }
    EXPECT_TRUE(m_asked.isEmpty());
}

// A failing statement is said as the line's read error with the driver's
// text; the boxes of the line keep what they held and the rest goes on.
TEST_F(Vat7ComputationTest, FailingStatementsAreShownAndTheRunGoesOn)
{
    storeReturn(16, QStringLiteral("VAT-7"), shiftPeriod(kMarch2013, -1), 1, {{"65", "30"}, {"73", "Jan"}});
    db().exec(onPostgres() ? QStringLiteral("DROP TABLE VAT CASCADE") : QStringLiteral("DROP TABLE VAT"));
    ReturnInHand hand;
    hand.startNew(16);
    hand.setText(QStringLiteral("20"), QStringLiteral("77"));
    hand.setText(QStringLiteral("41"), QStringLiteral("5.40"));
    dialogs().expectMessage(QStringLiteral("Błąd odczytu (1).|Błąd odczytu (2).|Błąd odczytu (2a).|Błąd odczytu (3)."));
    const ComputeResult result = compute("OBLICZ_VAT7_16", kMarch2013, hand);
    ASSERT_EQ(result.messages.size(), 1);
    for (const char *label : {"(11).", "(1z).", "(2z).", "(f5)."})
        EXPECT_TRUE(result.messages[0].contains(QLatin1String(label))) << label;
    EXPECT_GT(result.messages[0].split(QLatin1Char('|')).last().size(), 0) << "the driver's text closes the message";
    EXPECT_EQ(hand.amount(QStringLiteral("20")), Decimal(77));
    EXPECT_EQ(hand.amount(QStringLiteral("41")), Decimal(5)) << "rounded after the lines all the same";
    EXPECT_EQ(hand.amount(QStringLiteral("47")), Decimal(30));
    EXPECT_EQ(hand.text(QStringLiteral("73")), QStringLiteral("Jan"));

    // The previous return cannot be read: its surplus is not taken for 0.
    db().exec(QStringLiteral("DROP TABLE DEKLARACJE_POZ"));
    hand.setText(QStringLiteral("47"), QStringLiteral("12"));
    hand.setText(QStringLiteral("73"), QString());
    dialogs().expectMessage(QStringLiteral("Nie udało się odczytać poprzedniej deklaracji"));
    dialogs().expectMessage(QStringLiteral("Błąd odczytu (1)."));
    compute("OBLICZ_VAT7_16", kMarch2013, hand);
    EXPECT_EQ(hand.amount(QStringLiteral("47")), Decimal(12));
    EXPECT_EQ(hand.text(QStringLiteral("73")), QString());
}

TEST_F(Vat7ComputationTest, EveryComputationIsExportedAndTheSignerBoxesAreTheTemplates)
{
    for (const VatTemplate &t : vatTemplates())
        EXPECT_NE(kesta4::exports().find(t.name), nullptr) << t.name.toStdString();
    ReturnInHand hand;
    hand.startNew(17);
    for (const char *box : {"73", "74", "75", "76", "78"})
        hand.setText(QString::fromLatin1(box), QStringLiteral("x"));
    clearSigner(hand, *vatTemplateOf(17, QStringLiteral("VAT-7")));
    EXPECT_EQ(hand.text(QStringLiteral("73")), QStringLiteral("x")) << "73 of template 17 is the VAT-ZD notice";
    EXPECT_EQ(hand.text(QStringLiteral("74")), QStringLiteral("x"));
    for (const char *box : {"75", "76", "78"})
        EXPECT_TRUE(hand.text(QString::fromLatin1(box)).isEmpty()) << box;
}

} // namespace
