// Settlements of the first firm's purchase invoices of 2013, so that the
// refund payment sum finds invoices paid in full, in part, in cash, after the
// day asked for, and not at all.
#include "Demo.h"

#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

namespace server::demo {

namespace {

using platform::sql::Database;
using platform::text::Date;
using platform::text::Decimal;

struct Payment {
    int monthsAfter; // after the invoice's month
    int day;
    int percent; // of the gross
    bool cash = false;
};

// One pattern per invoice of a month, in turn.
const QList<QList<Payment>> kPatterns = {
    {{1, 8, 100}},
    {{1, 12, 50}, {2, 6, 50}},
    {{0, 20, 100, true}},
    {},
    {{0, 28, 30}, {1, 15, 30}, {3, 10, 40}},
    {{1, 24, 100}},
    {},
};

int dayOf(int month, const Payment &p)
{
    const int index = 2013 * 12 + month - 1 + p.monthsAfter;
    return Date::fromYmd(index / 12, index % 12 + 1, p.day);
}

void fillSettlements(Database &db)
{
    for (int month = 1; month <= 12; ++month) {
        const auto invoices = db.select(
            // The entry names its contractor by row id, the ledger header by code.
            QStringLiteral("SELECT N.ID_NAG_DOK, (SELECT MIN(K.ID_KONTRAHENTA) FROM KONTRAHENT K WHERE K.ID_FIRMY = N.ID_FIRMY "
                           "AND K.KOD_KONTRAHENTA = N.KON_ID), N.NR_DOK_ORG, N.DATA_DOK_ORG, SUM(V.KW_BRUTTO) FROM VAT V "
                           "JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK WHERE V.ID_FIRMY = ? AND V.TYP_REJESTRU = 'Z' "
                           "AND V.DATA_OKRESU = ? GROUP BY N.ID_NAG_DOK, N.ID_FIRMY, N.KON_ID, N.NR_DOK_ORG, N.DATA_DOK_ORG "
                           "ORDER BY N.ID_NAG_DOK"),
            {kDemoFirm, Date::fromYmd(2013, month, 2)});
        int pattern = 0;
        for (const QVariantList &invoice : invoices.rows) {
            const Decimal gross = Decimal::fromVariant(invoice.value(4)).rounded(2);
            if (gross.sign() <= 0)
                continue;
            const qint64 entry = db.insertReturningId(
                QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_NAG_DOK_F, ID_KONTRAHENTA, TYP_KARTOTEKI, NR_DOK, DATA_DOK, "
                               "TERMIN_PLATNOSCI, STRONA, KWOTA) VALUES (?, ?, ?, 'K', ?, ?, ?, 'MA', ?) RETURNING ID_ROZRACHUNKU"),
                {kDemoFirm, invoice.value(0), invoice.value(1), invoice.value(2), invoice.value(3), invoice.value(3).toInt() + 14,
                 gross.toString(2)});
            Decimal left = gross;
            const QList<Payment> &payments = kPatterns[pattern++ % kPatterns.size()];
            for (qsizetype i = 0; i < payments.size(); ++i) {
                const Payment &p = payments[i];
                const Decimal amount = i + 1 == payments.size() ? left : (gross * Decimal(p.percent)).divided(Decimal(100), 2);
                left -= amount;
                db.exec(QStringLiteral("INSERT INTO ROZLICZENIE (ID_ROZRACHUNKU, DATA_ROZLICZENIA, KWOTA, GOTOWKA) VALUES (?, ?, ?, ?)"),
                        {entry, dayOf(month, p), amount.toString(2), p.cash ? 1 : 0});
            }
        }
    }
}

const DemoStepRegistrar settlementsStep({546, QStringLiteral("Rozrachunki i zapłaty faktur zakupu 2013"), fillSettlements});

} // namespace

} // namespace server::demo
