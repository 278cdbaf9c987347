/*
 * Checks the database side of VAT returns: the views that date register rows by payment, the
 * procedures for deferred purchases and for the sales coefficient, and the demonstration data. The
 * first three tests write small registers for firm 1 with amounts chosen so that a wrong row shows
 * in the sum, then compare the results with figures worked out by hand. The last one loads the
 * demonstration firms and checks that their registers are complete enough for the same views and
 * procedures. Months are passed everywhere as one integer date, which rows and queries must build
 * in the same way.
 */
#include "support/Fixtures.h"

#include "server/demo/Demo.h"

#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

using platform::text::Date;
using platform::text::Decimal;
using testsupport::DbTest;

namespace {

// A month is stood for by its second day. Periods are matched with equality, so a date built with
// another day would find none of these rows.
int period(int year, int month) { return Date::fromYmd(year, month, 2); }

class VatReturnsServerTest : public DbTest {
protected:
    // Adds one register row for firm 1. A paid value of 0 is stored as NULL in DATA_OKRESU_MK,
    // which means no payment month, and the amounts travel as text so that no binary fraction
    // creeps in.
    void addRow(const char *type, int group, int rate, int when, const char *net, int mp = 0, int paid = 0, int deduction = 0,
                const char *tax = "0")
    {
        db().exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU, MP, "
                                 "DATA_OKRESU_MK, ODLICZENIE) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {group, rate, QString::fromLatin1(type), when, QString::fromLatin1(net), QString::fromLatin1(tax), mp,
                   paid ? QVariant(paid) : QVariant(), deduction});
    }
    // Stores one opening figure of firm 1, found later by its group and code, such as ZNR and n41.
    void addOpening(const char *group, const char *code, const char *amount)
    {
        db().exec(QStringLiteral("INSERT INTO DEKLARACJE_POCZ (ID_FIRMY, TYP_WSKAZNIKA, TYP_KWOTY, KWOTA) VALUES (1, ?, ?, ?)"),
                  {QString::fromLatin1(group), QString::fromLatin1(code), QString::fromLatin1(amount)});
    }
    // Rounds to two places, so a sum that comes back with a different scale or a tiny fraction
    // still compares equal to the expected amount.
    Decimal sum(const QString &sql, const QVariantList &values)
    {
        return Decimal::fromVariant(db().scalar(sql, values)).rounded(2);
    }
};

} // namespace

// A cash-method row counts in the month it was paid, and not while unpaid.
TEST_F(VatReturnsServerTest, CashMethodViewsDateRowsByPayment)
{
    const int april = period(2013, 4);
    const int may = period(2013, 5);
    // Within each register the amounts double from row to row, so a sum tells exactly which rows
    // were counted: 9000 can only be 1000 + 8000, and 15000 is all four purchases.
    addRow("S", 101, 11, april, "100");
    addRow("S", 101, 11, april, "200", 1, may);
    addRow("S", 101, 11, april, "400", 1);
    addRow("Z", 130, 11, april, "1000");
    addRow("Z", 130, 11, april, "2000", 1, may);
    addRow("Z", 130, 11, april, "4000", 1);
    addRow("Z", 130, 11, april, "8000", 0, may);
    // For sales, VAT_VIEW_MPS keeps 100 in April, moves the 200 row to May and drops the unpaid
    // 400. For purchases, VAT_VIEW_MPS and VAT_VIEW_DPZ move only rows with MP set, so the 8000
    // row stays in April despite its payment month. VAT_VIEW_MPZ goes by payment whatever MP says:
    // May has 2000 + 8000, and April loses even the plain 1000 row. VAT_VIEW_DPZ shows no sales.
    const struct {
        const char *view;
        const char *type;
        int period;
        int net;
    } cases[] = {
        {"VAT", "Z", april, 15000},         {"VAT_VIEW_MPS", "S", april, 100}, {"VAT_VIEW_MPS", "S", may, 200},
        {"VAT_VIEW_MPS", "Z", april, 9000}, {"VAT_VIEW_MPS", "Z", may, 2000},  {"VAT_VIEW_DPZ", "Z", april, 9000},
        {"VAT_VIEW_DPZ", "Z", may, 2000},   {"VAT_VIEW_DPZ", "S", april, 0},   {"VAT_VIEW_MPZ", "Z", april, 0},
        {"VAT_VIEW_MPZ", "Z", may, 10000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sum(QStringLiteral("SELECT COALESCE(SUM(KW_NETTO),0) FROM %1 WHERE ID_FIRMY = 1 AND TYP_REJESTRU = ? AND DATA_OKRESU = ?")
                          .arg(QLatin1String(c.view)),
                      {QString::fromLatin1(c.type), c.period}),
                  Decimal(c.net))
            << c.view << " " << c.type << " " << Date::toIso(c.period).toStdString();
    // Each view stands in for the table in any query: the same columns.
    const auto table = db().select(QStringLiteral("SELECT * FROM VAT WHERE KW_NETTO = 2000"));
    for (const char *view : {"VAT_VIEW_MPS", "VAT_VIEW_DPZ", "VAT_VIEW_MPZ"}) {
        // The 2000 row has MP set and was paid in May, so it must appear once in each of the three
        // views.
        const auto rows = db().select(QStringLiteral("SELECT * FROM %1 WHERE KW_NETTO = 2000").arg(QLatin1String(view)));
        ASSERT_EQ(rows.size(), 1) << view;
        EXPECT_EQ(rows.columns.size(), table.columns.size()) << view;
        // The view puts the payment month into DATA_OKRESU itself, so a query written for the
        // table needs no change.
        EXPECT_EQ(rows.value(0, rows.columnIndex(QStringLiteral("DATA_OKRESU"))).toInt(), may) << view;
    }
}

// Deferred purchases of a category: from the previous month or quarter, or the
// firm's opening figures for its first return; columns 6 and 7 carry this
// period's deferred purchases on.
TEST_F(VatReturnsServerTest, UnsettledPurchasesOfACategory)
{
    // Group 11 feeds category 1 and group 13 feeds category 3 in the cases below. Category 2 has
    // no group here and must give zeros.
    db().exec(QStringLiteral("INSERT INTO VAT_GRUPY (ID_GRUPY, TYP, ID_STAWKI, NR_POZYCJI, ID_VAT_GRUPY_NAG) VALUES (11, 'Z', 0, '49', 1)"));
    db().exec(QStringLiteral("INSERT INTO VAT_GRUPY (ID_GRUPY, TYP, ID_STAWKI, NR_POZYCJI, ID_VAT_GRUPY_NAG) VALUES (13, 'Z', 0, '53', 1)"));
    // The codes n41 and n42 are the opening net and tax of category 1. Category 3 gets only a net
    // figure, n45, so its tax has to come out as 0.00.
    addOpening("ZNR", "n41", "100");
    addOpening("ZNR", "n42", "22");
    addOpening("ZNR", "n45", "7");
    // Only rows with ODLICZENIE = 2 count as deferred. The 9000 row of March has 0 there and must
    // stay out, which is why March gives 300 and not 9300.
    addRow("Z", 11, 1, period(2002, 11), "50", 0, 0, 2, "11");
    addRow("Z", 11, 1, period(2003, 2), "500", 0, 0, 2, "110");
    addRow("Z", 11, 1, period(2003, 3), "300", 0, 0, 2, "66");
    addRow("Z", 11, 1, period(2003, 3), "9000", 0, 0, 0, "1980");
    addRow("Z", 13, 1, period(2003, 2), "40", 0, 0, 2, "8.8");
    // A previous period of 0 means there is no earlier return, so the opening figures are used. In
    // the quarterly case the previous quarter ends in December 2002 and holds the 50 of November,
    // while the current one adds February and March: 500 + 300 = 800 net and 110 + 66 = 176 tax.
    const struct {
        int category;
        int previous;
        int quarterly;
        const char *net;
        const char *tax;
        const char *nextNet;
        const char *nextTax;
    } cases[] = {
        {1, 0, 0, "100.00", "22.00", "300.00", "66.00"},
        {1, period(2003, 2), 0, "500.00", "110.00", "300.00", "66.00"},
        {1, period(2002, 12), 1, "50.00", "11.00", "800.00", "176.00"},
        {3, period(2003, 2), 0, "40.00", "8.80", "0.00", "0.00"},
        {3, 0, 0, "7.00", "0.00", "0.00", "0.00"},
        {2, period(2003, 2), 0, "0.00", "0.00", "0.00", "0.00"},
    };
    for (const auto &c : cases) {
        const auto row = db().call(QStringLiteral("OBLICZ_ZAKUPY_NIE_ROZLICZONE"), {1, period(2003, 3), c.category, c.previous, c.quarterly});
        ASSERT_EQ(row.size(), 1);
        // Indexes 3 and 4 hold the net and tax brought forward, 5 and 6 those carried on.
        // Comparing text also fixes the two decimal places.
        const QStringList got{row.value(0, 3).toString(), row.value(0, 4).toString(), row.value(0, 5).toString(), row.value(0, 6).toString()};
        EXPECT_EQ(got, (QStringList{QString::fromLatin1(c.net), QString::fromLatin1(c.tax), QString::fromLatin1(c.nextNet),
                                    QString::fromLatin1(c.nextTax)}))
            << c.category << " " << c.previous;
    }
    // A category the procedure does not know is an error, unlike category 2, which is valid but
    // empty.
    EXPECT_THROW(db().call(QStringLiteral("OBLICZ_ZAKUPY_NIE_ROZLICZONE"), {1, period(2003, 3), 5, 0, 0}), platform::sql::SqlError);

    // The first quarter of 2004 runs to April; the second is May and June.
    addRow("Z", 11, 1, period(2004, 3), "30", 0, 0, 2, "6.6");
    // April is the month that tells the two quarters apart. Counted in the second quarter, it
    // would leave 30.00 for the first and carry 70.00 on from the second.
    addRow("Z", 11, 1, period(2004, 4), "70", 0, 0, 2, "15.4");
    const auto first = db().call(QStringLiteral("OBLICZ_ZAKUPY_NIE_ROZLICZONE"), {1, period(2004, 3), 1, 0, 1});
    EXPECT_EQ(first.value(0, 5).toString(), QStringLiteral("100.00"));
    // The quarter ending in March 2004 is now the previous one and must again give 30 + 70 = 100,
    // so April is neither lost nor counted twice.
    const auto second = db().call(QStringLiteral("OBLICZ_ZAKUPY_NIE_ROZLICZONE"), {1, period(2004, 6), 1, period(2004, 3), 1});
    EXPECT_EQ(second.value(0, 3).toString(), QStringLiteral("100.00"));
    EXPECT_EQ(second.value(0, 5).toString(), QStringLiteral("0.00"));
}

// Taxed over total net sales of the month and the five before; a month without
// sales in the register takes the firm's opening figures.
TEST_F(VatReturnsServerTest, SalesCoefficientOfSixMonths)
{
    const int june = period(2003, 6);
    // June gives 600 taxed out of 600 + 400 = 1000. The 1000 in group 15 belongs to neither sum;
    // in the total it would pull the result far below the expected one.
    addRow("S", 8, 1, june, "600");
    addRow("S", 1, 4, june, "400");
    addRow("S", 15, 10, june, "1000");
    addRow("S", 8, 1, period(2003, 5), "100");
    // May has sales of its own, so the 9999 pair must not be used; it is large enough to push the
    // result close to 1. The second pair stands in for a month without sales.
    addOpening("PDO", "pn1", "9999");
    addOpening("PDO", "on1", "9999");
    addOpening("PDO", "pn2", "50");
    addOpening("PDO", "on2", "100");
    // Taxed sales are 600 + 100 + 50 = 750 and the total is 1000 + 100 + 100 = 1200, which gives
    // 0.6250 with four decimal places. Months with neither sales nor opening figures add nothing.
    EXPECT_EQ(db().call(QStringLiteral("OBLICZ_WSPOLCZ_SPRZEDAZY"), {1, june}).value(0, 0).toString(), QStringLiteral("0.6250"));
    // Nothing was entered for firm 2, so the total is zero, and the answer is 0.0000 instead of a
    // failed division.
    EXPECT_EQ(db().call(QStringLiteral("OBLICZ_WSPOLCZ_SPRZEDAZY"), {2, june}).value(0, 0).toString(), QStringLiteral("0.0000"));
}

// The demonstration firms give every box of the 2013 forms an amount.
TEST_F(VatReturnsServerTest, TheDemonstrationRegistersFillEveryMonthOf2013)
{
    useDemoFirm();
    const struct {
        const char *type;
        int group;
        int rate;
    } lines[] = {{"S", 101, 11}, {"S", 101, 12}, {"S", 101, 8},   {"S", 101, 4},   {"S", 101, 3},   {"S", 101, 13}, {"S", 103, 3},
                 {"S", 105, 10}, {"D", 151, 3},  {"D", 153, 3},   {"N", 170, 11},  {"N", 174, 11},  {"Z", 130, 11}, {"Z", 132, 11},
                 {"Z", 136, 13}, {"Z", 137, 11}, {"Z", 138, 11},  {"Z", 141, 11}};
    // No year is given, so the rows with ID_NAG_DOK set must cover exactly twelve periods in the
    // whole register. A missing month fails, and so does a thirteenth period from another year.
    for (const auto &l : lines)
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT DATA_OKRESU) FROM VAT WHERE ID_FIRMY = ? AND TYP_REJESTRU = ? "
                                             "AND ID_GRUPY = ? AND ID_STAWKI = ? AND ID_NAG_DOK IS NOT NULL"),
                              {server::demo::kDemoFirm, QString::fromLatin1(l.type), l.group, l.rate})
                      .toInt(),
                  12)
            << l.type << " " << l.group << " " << l.rate;
    // Counts rows of firm 1 dated before 2014 with no lower limit, so the 2003 rows are included
    // and the exact counts below rely on their not carrying these marks. The condition goes into
    // the SQL as text and must be a literal written here.
    const auto marked = [&](const char *condition) {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM VAT WHERE ID_FIRMY = 1 AND DATA_OKRESU < ? AND %1").arg(QLatin1String(condition)),
                           {platform::text::Date::fromYmd(2014, 1, 1)})
            .toInt();
    };
    EXPECT_EQ(marked("ID_GRUPY = 101 AND ID_STAWKI = 3 AND ID_VAT_GRUPY_ZNACZNIK = 1"), 1);
    EXPECT_EQ(marked("ID_GRUPY = 105 AND ID_VAT_GRUPY_ZNACZNIK = 2"), 12);
    EXPECT_EQ(marked("ID_GRUPY = 151 AND ZNACZNIK_1 = 1"), 12);
    EXPECT_EQ(marked("ID_GRUPY = 130 AND ODLICZENIE = 1"), 12);
    // A lower bound, not an exact count: more corrections with a negative net may be added without
    // breaking the test.
    EXPECT_GE(marked("KW_NETTO < 0"), 2);
    EXPECT_EQ(marked("ID_GRUPY IN (172, 176)"), 2);
    EXPECT_EQ(marked("MP = 1"), 2);

    const auto firm = db().select(QStringLiteral("SELECT KWARTALNY_VAT, MP, METODA_KASOWA FROM FIRMA WHERE ID_FIRMY = ?"),
                                  {server::demo::kCashMethodFirm});
    // Must stop the test when the firm is missing, because the next line reads the first row
    // directly.
    ASSERT_EQ(firm.size(), 1);
    EXPECT_EQ(firm.rows[0], (QVariantList{1, 1, 1}));
    // The small taxpayer's first quarter: the register counts by invoice, the cash view by payment.
    const QString quarterSales = QStringLiteral("SELECT COALESCE(SUM(KW_NETTO),0) FROM %1 WHERE ID_FIRMY = ? AND TYP_REJESTRU = 'S' "
                                                "AND DATA_OKRESU IN (?, ?, ?)");
    const QVariantList quarter{server::demo::kCashMethodFirm, period(2013, 1), period(2013, 2), period(2013, 3)};
    // The view gives 3130 less than the register for the same three months: the net effect of
    // moving rows to their payment month and leaving out unpaid ones.
    EXPECT_EQ(sum(quarterSales.arg(QStringLiteral("VAT")), quarter), Decimal(10660));
    EXPECT_EQ(sum(quarterSales.arg(QStringLiteral("VAT_VIEW_MPS")), quarter), Decimal(7530));

    // 2003 for the oldest forms: every group of the first set in every month, and the opening figures.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM VAT WHERE ID_FIRMY = 1 AND ID_GRUPY < 100 AND DATA_OKRESU BETWEEN ? AND ?"),
                          {period(2003, 1), period(2003, 12)})
                  .toInt(),
              12 * 12);
    const int february = period(2003, 2);
    // With January named as the previous month, the figures come from its register rows: 200 net
    // and 44 tax.
    const auto deferred = db().call(QStringLiteral("OBLICZ_ZAKUPY_NIE_ROZLICZONE"), {1, february, 3, period(2003, 1), 0});
    EXPECT_EQ(deferred.value(0, 3).toString(), QStringLiteral("200.00"));
    EXPECT_EQ(deferred.value(0, 4).toString(), QStringLiteral("44.00"));
    // The same category with no previous period gives 2000.00, a figure different enough from
    // 200.00 to show that the opening amounts were read.
    EXPECT_EQ(db().call(QStringLiteral("OBLICZ_ZAKUPY_NIE_ROZLICZONE"), {1, period(2003, 1), 3, 0, 0}).value(0, 3).toString(),
              QStringLiteral("2000.00"));
    // The six months ending in January 2003 reach back to August 2002, before the year of
    // registers counted above.
    EXPECT_EQ(db().call(QStringLiteral("OBLICZ_WSPOLCZ_SPRZEDAZY"), {1, period(2003, 1)}).value(0, 0).toString(), QStringLiteral("0.8080"));

    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NAZWA_WARTOSCI FROM OPCJE_SYSTEMOWE WHERE ID_FIRMY = 1 AND ID_LATA_OBROT = 1 "
                                         "AND ID_OPCJE = 226"))
                  .toString(),
              QStringLiteral("80"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NAZWISKO FROM WLASCICIELE WHERE ID_FIRMY = 1")).toString(), QStringLiteral("KOWALSKI"));
    // An exact count, so adding or removing a template row means changing this number too.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DEKLARACJE_WZORZEC")).toInt(), 10);
}
