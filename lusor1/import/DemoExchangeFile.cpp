#include "DemoExchangeFile.h"

#include "TradeExchangeLayouts.h"

#include "platform/text/Date.h"

namespace lusor1 {

namespace {

using platform::files::ExchangeRecord;
using platform::text::Date;
using platform::text::Decimal;

struct DemoContractor {
    int code;
    const char *name;
    const char *fullName;
    const char *nip;
    const char *postCode;
    const char *town;
    const char *street;
    const char *country;
};

// Against the demonstration firm's contractors (see the demo's partners).
const DemoContractor kContractors[] = {
    {11, "Piekarnia Kłos", "Piekarnia Kłos Jan Wróbel", "899-273-66-45", "50-079", "Wrocław", "ul. Ruska 7", "PL"},
    {12, "Hurtownia Wisła", "Hurtownia Wisła Sp. z o.o.", "5260001246", "00-120", "Warszawa", "ul. Złota 5", "PL"},
    {13, "Sklep Pod Lipą", "Sklep Pod Lipą Anna Nowak", "951-000-33-11", "30-002", "Kraków", "ul. Długa 14", "PL"},
    {14, "Müller GmbH", "Müller Handels GmbH", "", "10115", "Berlin", "Friedrichstraße 10", "DE"},
    {15, "Fabryka Mebli Dąb", "Fabryka Mebli Dąb S.A.", "7770002110", "60-101", "Poznań", "ul. Leśna 3", "PL"},
};

constexpr int kTransaction = 1;

} // namespace

QString demoExchangeFileName() { return QStringLiteral("demo-wymiana.exv"); }

bool writeDemoExchangeFile(const QString &path, const QString &password, QString *error)
{
    namespace tf = tradefile;
    try {
        auto writer = tf::newFile(path, password);
        ExchangeRecord batch(tf::transakcja());
        batch.set("ID_TRANSAKCJI", kTransaction);
        batch.set("NAZWA", "Sprzedaż 03/2013 (demonstracja)");
        batch.set("DATA", Date::fromYmd(2013, 4, 2));
        batch.set("CZAS", 3600001);
        writer->append(batch);

        qint64 line = 0;
        int number = 0;
        for (const DemoContractor &c : kContractors) {
            ExchangeRecord r(tf::kontrahent());
            r.set("ID_KONTRAHENTA", 100 + c.code);
            r.set("ID_TRANSAKCJI", kTransaction);
            r.set("ID_FIRMY", 1);
            r.set("SYM_KRAJU", c.country);
            r.set("NAZWA", QString::fromUtf8(c.name));
            r.set("NAZWA_PELNA", QString::fromUtf8(c.fullName));
            r.set("ODBIORCA", 1);
            r.set("DOSTAWCA", 0);
            r.set("NIP", c.nip);
            r.set("PLATNIK_VAT", 1);
            r.set("FORMA_PLATNOSCI", "przelew");
            r.set("TERMIN_NALEZNOSCI", 14);
            r.set("KOD_KONTRAHENTA", c.code);
            r.set("KOD_POCZTOWY", c.postCode);
            r.set("MIEJSCOWOSC", QString::fromUtf8(c.town));
            r.set("ULICA_LOKAL", QString::fromUtf8(c.street));
            r.set("KONTRAHENTUE", QString::fromLatin1(c.country) == QLatin1String("PL") ? 0 : 1);
            r.set("PESEL", 0.0);
            writer->append(r);

            ++number;
            const qint64 document = number;
            const int day = Date::fromYmd(2013, 3, 4 + number);
            const Decimal net = Decimal::fromUnits(100000 * number, 2);
            const Decimal vat = (net * Decimal::fromUnits(23, 2)).rounded(2);
            const QString documentNumber = QStringLiteral("FS/D%1/03/2013").arg(number);
            ExchangeRecord doc(tf::nagDok());
            doc.set("ID_NAG_DOK", document);
            doc.set("ID_TRANSAKCJI", kTransaction);
            doc.set("ID_FIRMY", 1);
            doc.set("ID_LATA_OBROT", 1);
            doc.set("KOD_TYPU_DOK", "FS");
            doc.set("KOD_PACZKI", "SPR");
            doc.set("KOD_KONTRAHENTA", c.code);
            doc.set("NR_DOK_ORG", documentNumber);
            doc.set("DATA_DOK_ORG", day);
            doc.set("DATA_OPER_GOSP", day);
            doc.set("DATA_WPLYWU", day);
            doc.set("DATA_OKRESU", Date::fromYmd(2013, 3, 1));
            doc.set("DATA_BIEZACA", day);
            doc.set("TERMIN_PLATNOSCI", day + 14);
            doc.set("OPIS", "Sprzedaż towarów");
            doc.set("SYM_WALUTY", "PLN");
            doc.set("MNOZNIK", 1);
            doc.set("KURS_WALUTY", Decimal::fromUnits(100000000, 8));
            doc.set("SYMBOL_KARTOTEKI", "KONTRAH");
            doc.set("TYP_DOKUMENTU", "S");
            doc.set("ID_DOKUMENTU_NOX", 8000000000LL + document);
            doc.set("TROJSTRONNY_UE", 0);
            writer->append(doc);

            const struct {
                const char *debit;
                const char *credit;
                Decimal amount;
                const char *text;
            } lines[] = {{"201", "", net + vat, "Należność"}, {"", "700", net, "Sprzedaż 23%"}, {"", "221-1", vat, "VAT należny 23%"}};
            for (const auto &l : lines) {
                ExchangeRecord p(tf::pozDok());
                const bool debit = *l.debit != 0;
                p.set("ID_POZ_DOK", ++line);
                p.set("ID_NAG_DOK", document);
                p.set("KONTO_WN", l.debit);
                p.set("KONTO_MA", l.credit);
                p.set(debit ? "KWOTA_WN" : "KWOTA_MA", l.amount);
                p.set(debit ? "KWOTA_WN_W" : "KWOTA_MA_W", l.amount);
                p.set(debit ? "SYM_WALUTY_WN" : "SYM_WALUTY_MA", "PLN");
                p.set("CZY_VAT", QString::fromLatin1(l.text).startsWith(QLatin1String("VAT")) ? 1 : 0);
                p.set("TRESC_POZ_DOK", QString::fromUtf8(l.text) + QLatin1Char(' ') + documentNumber);
                writer->append(p);
            }
            ExchangeRecord v(tf::vat());
            v.set("ID_VAT", document);
            v.set("ID_FIRMY", 1);
            v.set("ID_LATA_OBROT", 1);
            v.set("ID_GRUPY", 1);
            v.set("ID_STAWKI", 1);
            v.set("ID_NAG_DOK", document);
            v.set("DATA_OKRESU", Date::fromYmd(2013, 3, 1));
            v.set("TYP_REJESTRU", "S");
            v.set("KOD_KONTRAHENTA", c.code);
            v.set("SYMBOL_KARTOTEKI", "KONTRAH");
            v.set("NAZWA", QString::fromUtf8(c.fullName));
            v.set("ADRES", QString::fromUtf8(c.street) + QStringLiteral(", ") + QString::fromUtf8(c.town));
            v.set("NIP", c.nip);
            v.set("KW_NETTO", net);
            v.set("KW_PODATKU", vat);
            v.set("KW_BRUTTO", net + vat);
            writer->append(v);
        }
        writer->commit();
        return true;
    } catch (const platform::files::ExchangeFileError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace lusor1
