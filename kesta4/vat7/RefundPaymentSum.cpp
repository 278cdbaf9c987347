/*
 * Sums the payments made up to a chosen day for one month's purchase invoices and keeps the lines
 * behind that sum for display and print. The period sets the default day, and both go to the
 * server, which returns the sums and leaves detail rows under the user's number. Those rows are
 * read back, cut into fields and put in GLO_ZAPLATY_Q, which the window and the print share, so
 * each reading replaces what both of them see.
 */
#include "RefundPaymentSum.h"

#include "kesta4/common/QueryService.h"
#include "kesta4/vat7_print/PaymentListReport.h"
#include "product/kesta1/ReportParameters.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

namespace kesta4::vat7 {

using platform::text::Date;

namespace {

const char *const kMonthNames[] = {"Styczeń", "Luty",     "Marzec",   "Kwiecień", "Maj",         "Czerwiec",
                                   "Lipiec",  "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};

} // namespace

QString shownDay(const QString &day)
{
    const int number = day.trimmed().toInt();
    return number > 0 ? Date::toQDate(number).toString(QStringLiteral("dd-MM-yyyy")) : QString();
}

QString shownAmount(const QString &amount, bool blankWhenZero)
{
    // Rounding comes before the zero test, so 0.004 counts as zero and is blank when blanks are
    // asked for.
    const Decimal value = Decimal::fromText(amount.trimmed()).rounded(2);
    return blankWhenZero && value.isZero() ? QString() : value.format(2);
}

RefundPaymentSum::RefundPaymentSum(platform::sql::Database &db, int firm, int user, int period)
    : m_db(db), m_firm(firm), m_user(user), m_period(period), m_day(defaultDay(period)), m_periods(periodsOf(period))
{
    // A period given by any day of its month picks that month.
    int year = 0, month = 0, day = 0;
    if (Date::split(period, &year, &month, &day) && !m_periods.isEmpty())
        m_current = month - 1;
    // The period moves to its list entry's day number: 17 March becomes 2 March, so the server
    // gets the same value whichever day was passed in.
    if (m_current >= 0)
        m_period = m_periods[m_current].DATA_OKRESU;
    if (m_current < 0 && !m_periods.isEmpty())
        choosePeriod(0);
}

int RefundPaymentSum::defaultDay(int period)
{
    int year = 0, month = 0, day = 0;
    if (!Date::split(period, &year, &month, &day) || year == 0)
        return 0;
    // December rolls into the next year: a period in December 2024 gives 25 January 2025, one in
    // March 2024 gives 25 April 2024.
    return month == 12 ? Date::fromYmd(year + 1, 1, 25) : Date::fromYmd(year, month + 1, 25);
}

QList<VatPeriodEntry> RefundPaymentSum::periodsOf(int period)
{
    int year = 0, month = 0, day = 0;
    QList<VatPeriodEntry> periods;
    if (!Date::split(period, &year, &month, &day) || year == 0)
        return periods;
    for (int m = 1; m <= 12; ++m)
        periods.append({QString::fromUtf8(kMonthNames[m - 1]), Date::fromYmd(year, m, 2)});
    return periods;
}

PaymentListEntry RefundPaymentSum::entryOf(const QStringList &texts)
{
    const QString t1 = texts.value(0), t2 = texts.value(1), t5 = texts.value(4);
    PaymentListEntry e;
    // The first two texts start with a day number of five characters, followed by the document's
    // number: "80123FV/7" gives P2 "80123" and P1 "FV/7".
    e.P1 = t1.mid(5, 30).trimmed();
    e.P2 = t1.left(5).trimmed();
    e.P3 = t2.mid(5, 30).trimmed();
    e.P4 = t2.left(5).trimmed();
    e.P5 = texts.value(2);
    e.P6 = texts.value(3);
    e.P8 = texts.value(5).left(19);
    e.P9 = texts.value(6);
    // On a payment line the fifth text is a day number, not a contractor, so P10 stays empty.
    if (e.P8 == QLatin1String("A")) {
        e.P7 = shownDay(t5);
        return e;
    }
    // Contractor, "***", description; a text without the mark is the contractor alone.
    const qsizetype mark = t5.indexOf(QLatin1String("***"));
    e.P10 = (mark < 0 ? t5 : t5.left(mark)).left(100);
    // In "Hurtownia***papier" the mark is at 9, so P10 is "Hurtownia" and P7 starts at 12 with
    // "papier".
    e.P7 = mark < 0 ? QString() : t5.mid(mark + 3, 50);
    return e;
}

QString RefundPaymentSum::periodName() const
{
    return m_current >= 0 ? m_periods[m_current].NAZWA_OKRESU : QString();
}

void RefundPaymentSum::choosePeriod(int index)
{
    // A list widget reports row -1 when it has no current row; the period and the day then stay as
    // they were.
    if (index < 0 || index >= m_periods.size())
        return;
    m_current = index;
    m_period = m_periods[index].DATA_OKRESU;
    m_day = defaultDay(m_period);
}

bool RefundPaymentSum::calculate()
{
    m_error.clear();
    m_gross = m_vat = Decimal();
    m_calculated = false;
    m_listRead = false;
    GLO_ZAPLATY_Q().clear();
    const PaymentSums sums = OBLICZ_SUME_ZAPLAT(m_db, m_firm, m_period, m_day, m_user);
    if (sums.failed()) {
        m_error = sums.error;
        return false;
    }
    if (!fillList())
        return false;
    // The sums are set only after the list has been read, so a failure at either step leaves them
    // at zero.
    m_gross = sums.gross;
    m_vat = sums.vat;
    m_calculated = true;
    return true;
}

bool RefundPaymentSum::setShowPayments(bool show)
{
    m_showPayments = show;
    // Before a successful calculation there is nothing to read again; the flag is kept and the
    // next calculate() applies it.
    return !m_calculated || fillList();
}

bool RefundPaymentSum::fillList()
{
    QList<PaymentListEntry> &list = GLO_ZAPLATY_Q();
    list.clear();
    m_listRead = false;
    // The sequence the server gave keeps every payment under its invoice.
    const QueryAnswer rows = query(m_db,
                                   QStringLiteral("SELECT TEKST1, TEKST2, TEKST3, TEKST4, TEKST5, TEKST6, TEKST7 FROM KOMUNIKAT "
                                                  "WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = 'L_ZAPLAT' ORDER BY ID_ZASOBU, ID_KOMUNIKATU"),
                                   {m_user});
    if (rows.failed()) {
        m_error = rows.error();
        return false;
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList texts;
        for (int c = 0; c < 7; ++c)
            texts << rows.text(c, r);
        const PaymentListEntry entry = entryOf(texts);
        if (!m_showPayments && entry.P8 == QLatin1String("A"))
            continue;
        list.append(entry);
    }
    m_listRead = true;
    return true;
}

QStringList RefundPaymentSum::printDescription() const
{
    return {QStringLiteral("Okres dla VAT: ") + periodName(), QStringLiteral("Zapłaty do dnia: ") + shownDay(QString::number(m_day))};
}

bool RefundPaymentSum::print()
{
    // After a failed call there is no list to print.
    if (!m_calculated || !m_listRead)
        return false;
    vessa::DANE_OPIS_PRN = printDescription();
    // The description is in place before the parameters are asked for, so a refusal has to take it
    // out again.
    if (kesta1::PARAM_PRN_BRO(2) != 1) {
        vessa::DANE_OPIS_PRN.clear();
        return false;
    }
    vat7_print::Prn_Raport_Lista_zaplat(kRefundPaymentTitle);
    return true;
}

} // namespace kesta4::vat7
