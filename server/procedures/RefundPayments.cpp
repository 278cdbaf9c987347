// The payments of the purchase invoices of a VAT period made up to a day: what
// a taxpayer asking for a VAT refund shows. The sums come back as one row; the
// list is left in the user's KOMUNIKAT rows of context 'L_ZAPLAT', one row per
// invoice ("S") followed by one row per payment of it ("A"), numbered in
// ID_ZASOBU so that a payment is read under its own invoice.
#include "server/Procedures.h"

namespace server {

namespace {

using platform::text::Decimal;

const QString kContext = QStringLiteral("L_ZAPLAT");

Decimal amountOf(const QVariant &value) { return Decimal::fromVariant(value).rounded(2); }

// A day number (5 places) and a number (30 places) in one text.
QString dayAndNumber(const QVariant &day, const QVariant &number)
{
    return QStringLiteral("%1%2").arg(day.toInt(), 5, 10, QLatin1Char('0')).arg(number.toString().left(30), -30);
}

// (firm, period, day, user): the gross and the VAT paid on the firm's purchase
// invoices of the period. A settlement counts when it was made before the day,
// or in cash. The VAT paid is the invoice's VAT in proportion to the part of
// its gross that was paid.
Rows refundPayments(ProcedureCall &call)
{
    const qint64 firm = call.integer(0);
    const qint64 period = call.integer(1);
    const qint64 day = call.integer(2);
    const qint64 user = call.integer(3);
    auto &db = call.db();

    db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = ?"), {user, kContext});

    const Rows invoices = db.select(
        QStringLiteral("SELECT N.ID_NAG_DOK, N.NR_DOK_ORG, N.DATA_DOK_ORG, N.NR_EWIDENCYJNY, N.DATA_KSIEG, N.OPIS_DOK, "
                       "MIN(V.NAZWA), SUM(V.KW_BRUTTO), SUM(V.KW_PODATKU) FROM VAT V JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK "
                       "WHERE V.ID_FIRMY = ? AND V.TYP_REJESTRU = 'Z' AND V.DATA_OKRESU = ? "
                       "GROUP BY N.ID_NAG_DOK, N.NR_DOK_ORG, N.DATA_DOK_ORG, N.NR_EWIDENCYJNY, N.DATA_KSIEG, N.OPIS_DOK "
                       "ORDER BY N.DATA_KSIEG, N.ID_NAG_DOK"),
        {firm, period});

    const QString insert = QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, ID_ZASOBU, TEKST1, TEKST2, TEKST3, "
                                          "TEKST4, TEKST5, TEKST6, TEKST7) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Decimal paidSum, vatSum;
    int sequence = 0;
    for (const QVariantList &invoice : invoices.rows) {
        const Rows payments = db.select(
            QStringLiteral("SELECT R.DATA_ROZLICZENIA, R.KWOTA FROM ROZLICZENIE R "
                           "JOIN ROZRACHUNEK RR ON RR.ID_ROZRACHUNKU = R.ID_ROZRACHUNKU "
                           "WHERE RR.ID_FIRMY = ? AND RR.ID_NAG_DOK_F = ? AND (R.DATA_ROZLICZENIA < ? OR R.GOTOWKA = 1) "
                           "ORDER BY R.DATA_ROZLICZENIA, R.ID_ROZLICZENIA"),
            {firm, invoice.value(0), day});
        const Decimal gross = amountOf(invoice.value(7));
        const Decimal vat = amountOf(invoice.value(8));
        Decimal paid;
        for (const QVariantList &payment : payments.rows)
            paid += amountOf(payment.value(1));
        // More paid than the invoice asks (an overpayment) still pays the invoice once.
        if (gross.sign() > 0 && paid > gross)
            paid = gross;
        const Decimal paidVat = gross.isZero() ? Decimal() : (vat * paid).divided(gross, 2);
        paidSum += paid;
        vatSum += paidVat;

        db.exec(insert, {user, kContext, ++sequence, dayAndNumber(invoice.value(2), invoice.value(1)),
                         dayAndNumber(invoice.value(4), invoice.value(3)), gross.toString(2), paid.toString(2),
                         invoice.value(6).toString() + QStringLiteral("***") + invoice.value(5).toString(),
                         QStringLiteral("S"), paidVat.toString(2)});
        for (const QVariantList &payment : payments.rows)
            db.exec(insert, {user, kContext, ++sequence, QString(), QString(), QString(), amountOf(payment.value(1)).toString(2),
                             QString::number(payment.value(0).toInt()), QStringLiteral("A"), QString()});
    }
    return singleRow({QStringLiteral("SUMA_ZAPLAT"), QStringLiteral("SUMA_ZAPLAT_VAT")},
                     {paidSum.toString(2), vatSum.toString(2)});
}

const ProcedureRegistrar refundPaymentsProcedure({QStringLiteral("OBLICZ_SUME_ZAPLAT"),
                                                  {QStringLiteral("id_firmy"), QStringLiteral("data_okresu"),
                                                   QStringLiteral("na_dzien"), QStringLiteral("id_uzytkownika")},
                                                  refundPayments});

} // namespace

} // namespace server
