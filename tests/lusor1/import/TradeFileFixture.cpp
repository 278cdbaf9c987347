/*
 * Fills an exchange file with one repeatable month of trade data for March 2013 and returns
 * tallies of what it appended. Control runs from writeTradeMonth through a transaction record and
 * the master data to the invoices, and ends with a commit. Invoice properties come from the loop
 * index by remainders, so the same count gives the same amounts, currencies and links. Records
 * refer to each other by literal or computed ids, and running counters held by the writer object
 * number the documents, postings, VAT rows and settlements.
 */
#include "TradeFileFixture.h"

#include "lusor1/import/TradeFileRecords.h"
#include "platform/text/Date.h"

namespace testsupport {

namespace {

using platform::files::ExchangeFileWriter;
using platform::files::ExchangeRecord;
using platform::text::Date;
using platform::text::Decimal;
namespace tf = lusor1::tradefile;

// Takes hundredths, so money(10000) is 100.00.
Decimal money(qint64 grosze) { return Decimal::fromUnits(grosze, 2); }

// Row order matters: the row at index k - 1 has id 500 + k and code k. The contact and bank
// account records compute 500 + k instead of reading the id here, and invoices use k alone, so a
// reordered or inserted row would break those links.
const tf::Contractor kContractors[] = {
    {501, 1, "Hurtownia Lipa", "Hurtownia Spożywcza \"Lipa\" Sp. z o.o.", "5261040828", {}, "Warszawa", "ul. Lipowa 4", "PL", true},
    {502, 2, "Żak i Syn", "Żak i Syn s.c. Handel Artykułami Biurowymi", "7740001454", {}, "Płock", "ul. Tumska 12", "PL", false},
    {503, 3, "Delta Trade", "Delta Trade GmbH", "DE811220003", {}, "Berlin", "Unter den Linden 5", "DE", true},
    {504, 4, "Mleczarnia Łąka", "Spółdzielnia Mleczarska Łąka", "7251801126", {}, "Łódź", "ul. Piotrkowska 90", "PL", false},
    {505, 5, "Kowalski", "Jan Kowalski Usługi Transportowe", "9512200308", {}, "Radom", "ul. Żeromskiego 3", "PL", true},
    {506, 6, "Papiernik", "Papiernik S.A.", "6340197450", {}, "Kraków", "ul. Długa 1", "PL", false},
};

// An invoice uses the first one, two or three entries, never a later one on its own. The percent
// becomes a factor through two decimal places, 23 giving 0.23.
const struct {
    int id;
    int percent;
} kRates[] = {{1, 23}, {2, 8}, {3, 5}};

// Meant for one write per object, since the id counters and tallies start at zero with the object
// and are not reset between calls.
class MonthWriter {
public:
    MonthWriter(const QString &path, const QString &password) : m_writer(tf::newFile(path, password)) {}

    TradeFileCounts write(int invoices)
    {
        // The records below carry 7 as their transaction id, so this value and theirs must change
        // together.
        m_writer->append(tf::transactionRecord(7, QStringLiteral("Dokumenty handlowe 03/2013"), Date::fromYmd(2013, 4, 2), 3600001));

        masterData();
        // With a count of zero the loop is skipped, and the file still gets its transaction and
        // master data, with only the contractor tally above zero.
        for (int i = 0; i < invoices; ++i)
            invoice(i);
        m_writer->commit();
        return m_counts;
    }

private:
    // Of the records written here only contractors are tallied; contacts, banks, offices, employee
    // data, currencies and countries leave the counts untouched.
    void masterData()
    {
        for (int k = 1; k <= 6; ++k) {
            const tf::Contractor &c = kContractors[k - 1];
            ExchangeRecord r = tf::contractorRecord(c, 7);
            // Four decimal places, so the limit is 25000.0000.
            r.set("LIMIT_KUPIECKI", Decimal::fromUnits(250000000, 4));
            m_writer->append(r);
            ++m_counts.contractors;

            ExchangeRecord contact(tf::kontakt());
            contact.set("ID_KONTAKTU", 900 + k);
            contact.set("ID_KONTRAHENTA", 500 + k);
            contact.set("NAZWISKO", "Nowak");
            contact.set("IMIE", "Anna");
            contact.set("TEL", QStringLiteral("22 555 01 %1").arg(k, 2, 10, QLatin1Char('0')));
            m_writer->append(contact);

            ExchangeRecord account(tf::rachunekKontr());
            account.set("ID_RACHUNKU", 800 + k);
            account.set("ID_KONTRAHENTA", 500 + k);
            // The last two digits are k padded with a zero, which keeps the six numbers distinct:
            // k = 3 ends in 2803.
            account.set("NUMER_RACHUNKU", QStringLiteral("PL61 1090 1014 0000 0712 1981 28%1").arg(k, 2, 10, QLatin1Char('0')));
            account.set("SYM_WALUTY", "PLN");
            // Alternates between the two banks appended after this loop: odd k gets bank 2, even k
            // gets bank 1.
            account.set("ID_BANKU", 1 + k % 2);
            account.set("AKTYWNY", 1);
            m_writer->append(account);
        }
        const char *banks[][2] = {{"PKO", "Bank Polski"}, {"ING", "Bank Śląski"}};
        for (int b = 1; b <= 2; ++b) {
            ExchangeRecord r(tf::banki());
            r.set("ID_BANKU", b);
            r.set("ID_TRANSAKCJI", 7);
            r.set("SYMBOL", banks[b - 1][0]);
            r.set("NAZWA", banks[b - 1][1]);
            m_writer->append(r);
        }
        // Office 41 is referred to by the office account and by the employee's office record
        // below.
        ExchangeRecord office(tf::urzedy());
        office.set("ID_URZEDU", 41);
        office.set("ID_TRANSAKCJI", 7);
        office.set("NAZWA", "Urząd Skarbowy Warszawa-Śródmieście");
        office.set("MIEJSCOWOSC", "Warszawa");
        office.set("TYP_URZEDU", "US");
        m_writer->append(office);
        ExchangeRecord officeAccount(tf::rachunekUrzedu());
        officeAccount.set("ID_RACHUNKU", 61);
        officeAccount.set("ID_URZEDU", 41);
        officeAccount.set("ID_BANKU", 1);
        officeAccount.set("SYM_WALUTY", "PLN");
        officeAccount.set("NUMER_RACHUNKU", "71 1010 1010 0165 7922 2300 0000");
        officeAccount.set("AKTYWNY", 1);
        m_writer->append(officeAccount);

        // Employee 71 is the key that the office, account and address records below repeat.
        ExchangeRecord employee(tf::pracownik());
        employee.set("ID_PRACOWNIKA", 71);
        employee.set("ID_TRANSAKCJI", 7);
        employee.set("ID_FIRMY", 1);
        employee.set("KOD_PRACOWNIKA", 1);
        employee.set("NAZWISKO", "Wiśniewska");
        employee.set("IMIE_1", "Ewa");
        employee.set("DATA_URODZENIA", Date::fromYmd(1980, 5, 17));
        m_writer->append(employee);
        ExchangeRecord employeeOffice(tf::urzedyPrac());
        employeeOffice.set("ID_URZEDY_PRAC", 1);
        employeeOffice.set("ID_PRAC", 71);
        employeeOffice.set("ID_URZEDU", 41);
        employeeOffice.set("TYP_URZEDU", "US");
        employeeOffice.set("DATA_OD", Date::fromYmd(2010, 1, 1));
        m_writer->append(employeeOffice);
        ExchangeRecord employeeAccount(tf::rachunekPracownika());
        employeeAccount.set("ID_RACHUNKU", 1);
        employeeAccount.set("ID_PRACOWNIKA", 71);
        employeeAccount.set("SYM_WALUTY", "PLN");
        employeeAccount.set("NUMER_RACHUNKU", "12 1020 1026 0000 1502 0001 2345");
        employeeAccount.set("AKTYWNY", 1);
        m_writer->append(employeeAccount);
        ExchangeRecord address(tf::adresyPracownika());
        address.set("ID_ADRESY_PRAC", 1);
        address.set("ID_PRACOWNIKA", 71);
        address.set("MIEJSCOWOSC", "Warszawa");
        address.set("ULICA", "Marszałkowska");
        address.set("NR_DOMU", "10");
        address.set("SYM_KRAJU", "PL");
        address.set("TYP_ADRESU", "Z");
        address.set("AKTYWNY", 1);
        m_writer->append(address);

        // Covers both currencies an invoice can have; the country list after it covers both
        // country codes in the contractor table.
        const char *currencies[][3] = {{"PLN", "PL", "złoty polski"}, {"EUR", "DE", "euro"}};
        for (const auto &c : currencies) {
            ExchangeRecord r(tf::waluty());
            r.set("SYM_WALUTY", c[0]);
            r.set("SYM_KRAJU", c[1]);
            r.set("NAZWA", QString::fromUtf8(c[2]));
            r.set("MNOZNIK_WALUTY", 1);
            m_writer->append(r);
        }
        const char *countries[][2] = {{"PL", "Polska"}, {"DE", "Niemcy"}};
        for (const auto &c : countries) {
            ExchangeRecord r(tf::kraje());
            r.set("SYM_KRAJU", c[0]);
            r.set("NAZWA", c[1]);
            r.set("KRAJUE", 1);
            r.set("ID_TRANSAKCJI", 7);
            m_writer->append(r);
        }
    }

    // Appends one posting under the next line id, a series that runs across all documents. Callers
    // fill either debit or credit and leave the other empty. The amount is in PLN and foreign is
    // in the document's currency, so the two are equal for PLN documents.
    void line(qint64 document, const QString &debit, const QString &credit, const Decimal &amount, const Decimal &foreign,
              const QString &currency, const QString &text)
    {
        m_writer->append(tf::postingRecord(++m_lineId, document, debit, credit, amount, foreign, currency, text));
        ++m_counts.lines;
    }

    // Appends one invoice with its postings and VAT rows and, for some sales, a payment and its
    // settlement. Index 0 alone yields two documents, five postings, one VAT row and one
    // settlement.
    void invoice(int i)
    {
        // Indexes 0 and 1 of each three are sales and index 2 is a purchase. The number of rates
        // below uses the same remainder, so purchases always carry three rates and sales one or
        // two.
        const bool sale = i % 3 != 2;
        const bool euro = i % 7 == 3;
        const int k = 1 + i % 6;
        // Payments draw from the same counter, so the id drifts from the index: invoice 0 takes 1,
        // its payment 2, and invoice 1 takes 3.
        const qint64 id = ++m_documentId;
        const int day = Date::fromYmd(2013, 3, 1 + i % 31);
        const QString currency = euro ? QStringLiteral("EUR") : QStringLiteral("PLN");
        // Eight decimal places: 4.3215 for EUR and 1 for PLN.
        const Decimal rate = euro ? Decimal::fromUnits(432150000, 8) : Decimal::fromUnits(100000000, 8);
        const QString number = QStringLiteral("%1/%2/03/2013").arg(sale ? QStringLiteral("FS") : QStringLiteral("FZ")).arg(i + 1);

        Decimal grossPln, grossForeign;
        const int rates = 1 + i % 3;
        QList<std::pair<Decimal, Decimal>> netAndVat; // PLN
        QList<std::pair<Decimal, Decimal>> foreign;
        for (int r = 0; r < rates; ++r) {
            // Spreads net amounts between 100.00 and 9099.99 without randomness. Index 1 gives
            // 179.19 for the first rate and 1226.48 for the second.
            const Decimal net = money(10000 + (i * 7919 + r * 104729) % 900000);
            const Decimal netPln = euro ? (net * rate).rounded(2) : net;
            // VAT in PLN is taken from the already rounded PLN net, not converted from foreign
            // VAT. For index 3, 337.57 EUR becomes 1458.81 PLN with VAT 335.53, while the EUR VAT
            // is 77.64.
            const Decimal vatPln = (netPln * Decimal::fromUnits(kRates[r].percent, 2)).rounded(2);
            const Decimal vatForeign = euro ? (net * Decimal::fromUnits(kRates[r].percent, 2)).rounded(2) : vatPln;
            netAndVat << std::pair{netPln, vatPln};
            foreign << std::pair{net, vatForeign};
            // Gross is the sum of the rounded parts, so the contractor posting equals the net and
            // VAT postings exactly. Converting the gross instead could differ: index 3 sums to
            // 1794.34 PLN, but 415.21 EUR at the rate rounds to 1794.33.
            grossPln += netPln + vatPln;
            grossForeign += net + vatForeign;
        }

        tf::Invoice doc;
        doc.id = id;
        doc.transaction = 7;
        doc.sale = sale;
        doc.contractor = k;
        doc.number = number;
        doc.day = day;
        doc.period = Date::fromYmd(2013, 3, 1);
        doc.description = sale ? QStringLiteral("Sprzedaż towarów") : QStringLiteral("Zakup towarów");
        doc.currency = currency;
        doc.rate = rate;
        // Settlements find documents by this offset id, so the same offset must be used here, in
        // the payment record and in the settlement.
        doc.sourceId = 7000000000LL + id;
        m_writer->append(tf::invoiceRecord(doc));
        ++m_counts.documents;
        m_counts.euroDocuments += euro ? 1 : 0;

        // Sales post to 201 and purchases to 202, with the contractor code as suffix: index 2
        // posts to 202-3.
        const QString contractorAccount = QStringLiteral("%1-%2").arg(sale ? 201 : 202).arg(k);
        if (sale)
            line(id, contractorAccount, {}, grossPln, grossForeign, currency, QStringLiteral("Należność ") + number);
        else
            line(id, {}, contractorAccount, grossPln, grossForeign, currency, QStringLiteral("Zobowiązanie ") + number);
        // Each rate adds two postings opposite the contractor's side and one VAT row, so an
        // invoice has 1 + 2 * rates postings.
        for (int r = 0; r < rates; ++r) {
            const auto [net, vatAmount] = netAndVat[r];
            const QString rateText = QStringLiteral("%1%").arg(kRates[r].percent);
            if (sale) {
                line(id, {}, QStringLiteral("700"), net, foreign[r].first, currency, QStringLiteral("Sprzedaż ") + rateText);
                line(id, {}, QStringLiteral("221-1"), vatAmount, foreign[r].second, currency, QStringLiteral("VAT należny ") + rateText);
            } else {
                line(id, QStringLiteral("330-1"), {}, net, foreign[r].first, currency, QStringLiteral("Zakup ") + rateText);
                line(id, QStringLiteral("221-2"), {}, vatAmount, foreign[r].second, currency, QStringLiteral("VAT naliczony ") + rateText);
            }
            m_writer->append(tf::vatRecord(++m_vatId, doc, kContractors[k - 1], 1, kRates[r].id, net, vatAmount));
            ++m_counts.vatRows;
        }

        // Every fourth sale is paid by a bank transfer that settles it.
        if (sale && i % 4 == 0) {
            const qint64 receipt = ++m_documentId;
            ExchangeRecord r(tf::nagDok());
            r.set("ID_NAG_DOK", receipt);
            r.set("ID_TRANSAKCJI", 7);
            r.set("ID_FIRMY", 1);
            r.set("ID_LATA_OBROT", 1);
            r.set("KOD_TYPU_DOK", "WB");
            r.set("KOD_PACZKI", "BAN");
            r.set("KOD_KONTRAHENTA", k);
            r.set("NR_DOK_ORG", QStringLiteral("WB/%1/03").arg(i + 1));
            // Three days after the invoice, which can fall in April: an invoice of 31 March is
            // paid on 3 April, while the period below stays March.
            r.set("DATA_DOK_ORG", day + 3);
            r.set("DATA_OPER_GOSP", day + 3);
            r.set("DATA_OKRESU", Date::fromYmd(2013, 3, 1));
            r.set("OPIS", QStringLiteral("Wpłata za ") + number);
            r.set("SYM_WALUTY", currency);
            r.set("MNOZNIK", 1);
            r.set("KURS_WALUTY", rate);
            r.set("TYP_DOKUMENTU", "B");
            r.set("ID_DOKUMENTU_NOX", 7000000000LL + receipt);
            m_writer->append(r);
            ++m_counts.documents;
            m_counts.euroDocuments += euro ? 1 : 0;
            line(receipt, QStringLiteral("130"), {}, grossPln, grossForeign, currency, QStringLiteral("Wpłata ") + number);
            // Credits the account the invoice debited with the same gross in both currencies,
            // bringing that invoice's balance to zero.
            line(receipt, {}, contractorAccount, grossPln, grossForeign, currency, QStringLiteral("Rozliczenie ") + number);

            ExchangeRecord s(tf::rozliczenie());
            s.set("ID_ROZLICZENIA", ++m_settlementId);
            s.set("ID_DOKUMENTU_FINANSOWEGO", 7000000000LL + receipt);
            s.set("ID_DOKUMENTU_HANDLOWEGO", 7000000000LL + id);
            s.set("ID_TRANSAKCJI", 7);
            s.set("NUMER_DOKUMENTU_FINANSOWEGO", QStringLiteral("WB/%1/03").arg(i + 1));
            s.set("NUMER_DOKUMENTU_HANDLOWEGO", number);
            s.set("DATA_ROZLICZENIA", day + 3);
            s.set("KWOTA", grossPln);
            s.set("KWOTA_W", grossForeign);
            // Holds the invoice's plain id, unlike the two document fields above, which use the
            // offset ids.
            s.set("QJ_ID_NAG_DOK", id);
            m_writer->append(s);
            ++m_counts.settlements;
        }
    }

    std::unique_ptr<ExchangeFileWriter> m_writer;
    // Documents and euroDocuments include payments as well as invoices.
    TradeFileCounts m_counts;
    qint64 m_documentId = 0;
    qint64 m_lineId = 0;
    qint64 m_vatId = 0;
    qint64 m_settlementId = 0;
};

} // namespace

TradeFileCounts writeTradeMonth(const QString &path, const QString &password, int invoices)
{
    // The counts are returned by value, so they outlive the temporary writer, which has committed
    // by then.
    return MonthWriter(path, password).write(invoices);
}

} // namespace testsupport
