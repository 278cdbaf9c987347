// What the oldest VAT-7 forms (templates 1 and 11) ask of the server: the
// purchases whose deduction was put off to a later period, and the share of
// taxed sales in the sales of the last six months.
#include "server/Procedures.h"

#include "platform/text/Date.h"

namespace server {

namespace {

using platform::text::Date;
using platform::text::Decimal;

int shiftedPeriod(int period, int months)
{
    int year = 0, month = 0, day = 0;
    Date::split(period, &year, &month, &day);
    const int index = year * 12 + month - 1 + months;
    return Date::fromYmd(index / 12, index % 12 + 1, 2);
}

// The periods summed for a month, or for the quarter that ends with it. The
// groups changed in May 2004: the first quarter of 2004 takes April in and
// the second is May and June, as the returns of those quarters sum them.
QVariantList periodsOf(int period, bool quarterly)
{
    if (!quarterly)
        return {period};
    const int march2004 = Date::fromYmd(2004, 3, 2);
    const int june2004 = Date::fromYmd(2004, 6, 2);
    if (period == march2004)
        return {shiftedPeriod(period, -2), shiftedPeriod(period, -1), period, shiftedPeriod(period, 1)};
    if (period == june2004)
        return {shiftedPeriod(period, -1), period};
    return {shiftedPeriod(period, -2), shiftedPeriod(period, -1), period};
}

using platform::sql::placeholders;

Decimal amountOf(const QVariant &value) { return Decimal::fromVariant(value).rounded(2); }

// Purchase categories of section D.2: taxed purchases of fixed assets (1) and
// of other goods (3) used for taxed sales only, and the same used for taxed
// and exempt sales (2, 4). Each is the purchase group that feeds its box on
// the oldest form, and its opening figures (net, tax) of the firm.
struct Category {
    const char *box;
    const char *openingNet;
    const char *openingTax;
};
constexpr Category kCategories[] = {{"49", "n41", "n42"}, {"51", "n43", "n44"}, {"53", "n45", "n46"}, {"55", "n47", "n48"}};

// A purchase row whose deduction is put off to the next period.
constexpr int kDeductionDeferred = 2;

// (firm, period, category 1-4, previous period or 0, quarterly 0/1): one row whose
// columns 4 and 5 are the net and tax of the category's purchases deferred from
// the previous period (its quarter), or the firm's opening figures when there is
// no previous period; columns 6 and 7 are the net and tax deferred from this
// period (quarter) to the next.
Rows unsettledPurchases(ProcedureCall &call)
{
    const int firm = int(call.integer(0));
    const int period = int(call.integer(1));
    const qint64 category = call.integer(2);
    const int previous = int(call.integer(3));
    const bool quarterly = call.integer(4) != 0;
    if (category < 1 || category > 4)
        throw platform::sql::SqlError(QStringLiteral("Nieznana kategoria zakupów: %1.").arg(category));
    const Category &c = kCategories[category - 1];

    auto deferred = [&](int end) {
        const QVariantList periods = periodsOf(end, quarterly);
        QVariantList values{firm, QString::fromLatin1(c.box), kDeductionDeferred};
        values += periods;
        const Rows sums = call.db().select(
            QStringLiteral("SELECT COALESCE(SUM(V.KW_NETTO),0), COALESCE(SUM(V.KW_PODATKU),0) FROM VAT V "
                           "WHERE V.ID_FIRMY = ? AND V.TYP_REJESTRU = 'Z' AND V.ID_GRUPY IN "
                           "(SELECT G.ID_GRUPY FROM VAT_GRUPY G WHERE G.NR_POZYCJI = ?) "
                           "AND V.ODLICZENIE = ? AND V.DATA_OKRESU IN (%1)")
                .arg(placeholders(periods.size())),
            values);
        return std::pair{amountOf(sums.value(0, 0)), amountOf(sums.value(0, 1))};
    };

    std::pair<Decimal, Decimal> brought;
    if (previous != 0) {
        brought = deferred(previous);
    } else {
        const Rows opening = call.db().select(QStringLiteral("SELECT TYP_KWOTY, KWOTA FROM DEKLARACJE_POCZ WHERE ID_FIRMY = ? "
                                                             "AND TYP_WSKAZNIKA = 'ZNR' AND TYP_KWOTY IN (?, ?)"),
                                              {firm, QString::fromLatin1(c.openingNet), QString::fromLatin1(c.openingTax)});
        for (const QVariantList &row : opening.rows)
            (row.value(0).toString() == QLatin1String(c.openingNet) ? brought.first : brought.second) = amountOf(row.value(1));
    }
    const auto carried = deferred(period);
    return singleRow({QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("NETTO"),
                      QStringLiteral("PODATEK"), QStringLiteral("NETTO_NASTEPNY"), QStringLiteral("PODATEK_NASTEPNY")},
                     {1, 1, 1, brought.first.toString(2), brought.second.toString(2), carried.first.toString(2),
                      carried.second.toString(2)});
}

// Exempt and not-taxable rates (ZW, NP).
constexpr int kRateExempt = 4;
constexpr int kRateNotTaxable = 10;

// (firm, period): one row whose first column is the taxed net sales of the
// period and the five months before it divided by their total net sales, a
// fraction of 1 with four places (0 without sales). A month before the period
// with no sales in the register takes the firm's opening figures of that month.
Rows salesCoefficient(ProcedureCall &call)
{
    const int firm = int(call.integer(0));
    const int period = int(call.integer(1));
    Decimal taxed, total;
    for (int monthsBack = 0; monthsBack <= 5; ++monthsBack) {
        const int month = shiftedPeriod(period, -monthsBack);
        const Rows sums = call.db().select(
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN ID_STAWKI <> ? THEN KW_NETTO ELSE 0 END),0), "
                           "COALESCE(SUM(KW_NETTO),0) FROM VAT WHERE ID_FIRMY = ? AND TYP_REJESTRU = 'S' "
                           "AND DATA_OKRESU = ? AND COALESCE(ID_STAWKI,0) <> ?"),
            {kRateExempt, firm, month, kRateNotTaxable});
        if (monthsBack == 0 || sums.value(0, 0).toInt() > 0) {
            taxed += amountOf(sums.value(0, 1));
            total += amountOf(sums.value(0, 2));
            continue;
        }
        const Rows opening = call.db().select(QStringLiteral("SELECT TYP_KWOTY, KWOTA FROM DEKLARACJE_POCZ WHERE ID_FIRMY = ? "
                                                             "AND TYP_WSKAZNIKA = 'PDO' AND TYP_KWOTY IN (?, ?)"),
                                              {firm, QStringLiteral("pn%1").arg(monthsBack), QStringLiteral("on%1").arg(monthsBack)});
        for (const QVariantList &row : opening.rows)
            (row.value(0).toString().startsWith(QLatin1String("pn")) ? taxed : total) += amountOf(row.value(1));
    }
    const Decimal coefficient = total.isZero() ? Decimal() : taxed.divided(total, 4);
    return singleRow({QStringLiteral("WSPOLCZYNNIK")}, {coefficient.toString(4)});
}

const ProcedureRegistrar unsettledPurchasesProcedure({QStringLiteral("OBLICZ_ZAKUPY_NIE_ROZLICZONE"),
                                                      {QStringLiteral("id_firmy"), QStringLiteral("data_okresu"),
                                                       QStringLiteral("kategoria"), QStringLiteral("poprzedni_okres"),
                                                       QStringLiteral("kwartalnie")},
                                                      unsettledPurchases});
const ProcedureRegistrar salesCoefficientProcedure({QStringLiteral("OBLICZ_WSPOLCZ_SPRZEDAZY"),
                                                    {QStringLiteral("id_firmy"), QStringLiteral("data_okresu")},
                                                    salesCoefficient});

} // namespace

} // namespace server
