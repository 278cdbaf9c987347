/*
 * Gathers what a declaration needs to know about the taxpayer from the firm, owner, address and
 * tax office tables. readTaxpayer reads the firm row first, because its ownership form decides
 * whether the owner or the company supplies the names, numbers and address. USTAL_DANE_PODATNIKA
 * puts the result into the shared taxpayer block and shows the collected errors afterwards.
 */
#include "TaxpayerData.h"

#include "kesta4/common/QueryService.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"
#include "platform/ui/Picture.h"

namespace kesta4::declarations {

using platform::sql::Database;
using platform::text::Date;

namespace {

// The identification line carries PESEL or REGON from the forms that ask for it:
// the VAT-UE statements of 2010 on, the other forms from December 2008 on.
bool carriesIdentityNumber(int period, const QString &kind)
{
    // The period is day 2 of its month, so comparing with day 1 by "greater than" includes the
    // named month: 2 December 2008 passes, 2 November 2008 does not.
    return kind == QLatin1String("VAT-UE") ? period > Date::fromYmd(2010, 1, 1) : period > Date::fromYmd(2008, 12, 1);
}

// dd-mm-yyyy; empty for no date.
QString dayText(int day) { return day > 0 ? platform::ui::formatByPicture(day, QStringLiteral("@d6-")) : QString(); }

// Both address queries share this list, and the fields are later read by position, 0 for
// WOJEWODZTWO to 8 for POCZTA. A change of order here must be repeated there.
const QString kAddressColumns = QStringLiteral(
    "SELECT WOJEWODZTWO, POWIAT, GMINA, ULICA, NR_DOMU, NR_LOKALU, MIEJSCOWOSC, KOD_POCZTOWY, POCZTA FROM ");

} // namespace

TaxpayerBlock readTaxpayer(Database &db, int firm, int period, const QString &kind, QStringList *failures)
{
    TaxpayerBlock t;
    // Errors are only collected here, so one failed statement does not stop the following ones. A
    // null failures list drops the texts.
    auto ask = [&](const QString &sql, const QVariantList &values) {
        QueryAnswer answer = query(db, sql, values);
        if (answer.failed() && failures)
            failures->append(answer.error());
        return answer;
    };
    auto upper = [](const QString &text, int width) { return text.trimmed().toUpper().left(width); };
    auto plain = [](const QString &text, int width) { return text.trimmed().left(width); };

    const QueryAnswer company = ask(QStringLiteral("SELECT NIP, RODZAJ_PLATNIKA, NAZWA_PELNA, STRUKT_WL_FIRMY, REGON, NAZWA FROM FIRMA "
                                                   "WHERE ID_FIRMY = ?"),
                                    {firm});
    t.GLO_PODATNIK_NIP = plain(company.text(0), 13);
    // Only the exact kind "osoba fizyczna", in whatever letter case, gives 2; everything else
    // gives 1, including a missing firm row.
    t.GLO_PODATNIK_RODZAJ = company.text(1).trimmed().toLower() == QLatin1String("osoba fizyczna") ? 2 : 1;
    const bool withNumber = carriesIdentityNumber(period, kind);
    // Addresses are judged on day 1 of the month: for 2 March an address valid from 1 March
    // counts, one valid from 2 March does not.
    const int addressFrom = period - 1;

    QueryAnswer address;
    if (company.text(3).trimmed().toLower() == QStringLiteral("działalność gospodarcza")) {
        // A firm with several owners is represented by the one with the highest ID_WLASC.
        const QueryAnswer owner = ask(QStringLiteral("SELECT ID_WLASC, NAZWISKO, IMIE_1, IMIE_2, DATA_UR, PESEL FROM WLASCICIELE "
                                                     "WHERE ID_FIRMY = ? ORDER BY ID_WLASC DESC LIMIT 1"),
                                      {firm});
        const QString born = dayText(int(owner.integer(4)));
        QString line = owner.text(1).trimmed() + QLatin1Char(' ') + owner.text(2).trimmed() + QLatin1Char(' ') + owner.text(3).trimmed()
                       + QStringLiteral("   ur.") + born;
        if (withNumber)
            line += QStringLiteral(", PESEL ") + owner.text(5).trimmed();
        // The cut to 150 characters comes last, so a long name can push out the end of the line,
        // where the birth date and PESEL stand. This line is upper-cased; the company's line below
        // keeps its letter case.
        t.GLO_PODATNIK_OPIS = line.toUpper().left(150);
        t.GLO_PODATNIK_PESEL = plain(owner.text(5), 20);
        t.GLO_PODATNIK_IMIE = upper(owner.text(2), 50);
        t.GLO_PODATNIK_NAZWISKO = upper(owner.text(1), 50);
        t.GLO_PODATNIK_DATA_UR = born;
        t.GLO_PODATNIK_ID_WLASC = owner.integer(0);
        // The owner's address is looked up by the ID just read, so the owner query has to come
        // first. The newest address already in force wins.
        address = ask(kAddressColumns + QStringLiteral("ADRESY_WLASC WHERE ID_WLASC = ? AND TYP_ADRESU = 'M' AND DATA_OD <= ? "
                                                       "ORDER BY DATA_OD DESC LIMIT 1"),
                      {t.GLO_PODATNIK_ID_WLASC, addressFrom});
    } else {
        QString line = company.text(2).trimmed();
        if (withNumber)
            line += QStringLiteral(", REGON ") + company.text(4).trimmed();
        t.GLO_PODATNIK_OPIS = line.left(150);
        t.GLO_PODATNIK_REGON = plain(company.text(4), 20);
        t.GLO_PODATNIK_NAZWA_SKROCONA = plain(company.text(5), 50);
        t.GLO_PODATNIK_NAZWA_PELNA = plain(company.text(2), 200);
        address = ask(kAddressColumns + QStringLiteral("ADRESY_FIRMY WHERE ID_FIRMY = ? AND TYP_ADRESU = 'S' AND DATA_OD <= ? "
                                                       "ORDER BY DATA_OD DESC LIMIT 1"),
                      {firm, addressFrom});
    }
    t.GLO_PODATNIK_KRAJ = QStringLiteral("POLSKA");
    t.GLO_PODATNIK_WOJEWODZTWO = upper(address.text(0), 40);
    t.GLO_PODATNIK_POWIAT = upper(address.text(1), 40);
    t.GLO_PODATNIK_GMINA = upper(address.text(2), 40);
    t.GLO_PODATNIK_ULICA = upper(address.text(3), 40);
    t.GLO_PODATNIK_NR_DOMU = plain(address.text(4), 10);
    t.GLO_PODATNIK_NR_LOKALU = plain(address.text(5), 10);
    t.GLO_PODATNIK_MIEJSCOWOSC = upper(address.text(6), 40);
    t.GLO_PODATNIK_KOD_POCZTOWY = plain(address.text(7), 10);
    t.GLO_PODATNIK_POCZTA = upper(address.text(8), 40);

    // The office is judged on the period itself, day 2, not on day 1 as the address is. When two
    // entries start on the same day, the one with the higher ID_URZEDY_FIRMY wins.
    const QueryAnswer office = ask(QStringLiteral("SELECT U.NAZWA FROM URZEDY_FIRMY F JOIN URZEDY U ON U.ID_URZEDU = F.ID_URZEDU "
                                                  "WHERE F.ID_FIRMY = ? AND F.TYP_URZEDU = 'US' AND F.DATA_OD <= ? "
                                                  "ORDER BY F.DATA_OD DESC, F.ID_URZEDY_FIRMY DESC LIMIT 1"),
                                   {firm, period});
    t.GLO_PODATNIK_URZAD = plain(office.text(0), 150);
    return t;
}

void USTAL_DANE_PODATNIKA(int period, const QString &kind)
{
    // Cleared before the database is looked for, so without a connection the block is empty and
    // does not keep the data of an earlier call.
    taxpayer() = {};
    Database *db = Database::current();
    if (!db)
        return;
    QStringList failures;
    taxpayer() = readTaxpayer(*db, vessa::DANE_ID_FIRMY, period, kind, &failures);
    // The boxes come after the block is filled, one for each failed statement.
    for (const QString &failure : failures)
        ormit::MSG_OST(failure);
}

} // namespace kesta4::declarations
