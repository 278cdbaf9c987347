/*
 * Builds a small exchange file through one writer, in a fixed order: a transaction record, then
 * for every contractor in the table its own record, an invoice, three posting lines and a VAT
 * record, and last a commit. The records are tied by the transaction number, the invoice id and
 * the contractor code, so a changed id has to change in all of them. Apart from that, one folder
 * string held for the whole process is the fallback where import dialogs open, while the folder a
 * user last chose is read from and kept in the settings.
 */
#include "DemoExchangeFile.h"

#include "TradeFileRecords.h"

#include "platform/settings/INIClass.h"
#include "platform/text/Date.h"

#include <QFileInfo>

namespace lusor1 {

namespace {

using platform::text::Date;
using platform::text::Decimal;

// Against the demonstration firm's contractors (see the demo's partners).
const tradefile::Contractor kContractors[] = {
    {111, 11, "Piekarnia Kłos", "Piekarnia Kłos Jan Wróbel", "899-273-66-45", "50-079", "Wrocław", "ul. Ruska 7", "PL"},
    {112, 12, "Hurtownia Wisła", "Hurtownia Wisła Sp. z o.o.", "5260001246", "00-120", "Warszawa", "ul. Złota 5", "PL"},
    {113, 13, "Sklep Pod Lipą", "Sklep Pod Lipą Anna Nowak", "951-000-33-11", "30-002", "Kraków", "ul. Długa 14", "PL"},
    {114, 14, "Müller GmbH", "Müller Handels GmbH", "", "10115", "Berlin", "Friedrichstraße 10", "DE"},
    {115, 15, "Fabryka Mebli Dąb", "Fabryka Mebli Dąb S.A.", "7770002110", "60-101", "Poznań", "ul. Leśna 3", "PL"},
};

constexpr int kTransaction = 1;
// Domestic sales at 23 %, the group and rate of 2013 (VAT_GRUPY, VAT_STAWKI).
constexpr int kDomesticSales = 101;
constexpr int kRate23 = 11;

} // namespace

QString demoExchangeFileName() { return QStringLiteral("demo-wymiana.exv"); }

namespace {
QString &demoFolder()
{
    // Created on first use and shared by the setter and the getter; it stays empty until the host
    // sets it.
    static QString folder;
    return folder;
}
} // namespace

void setDemoExchangeFolder(const QString &folder) { demoFolder() = folder; }

QString demoExchangeFolder() { return demoFolder(); }

QString dialogStartFolder(const platform::settings::INIClass *settings, const QString &section, const QString &key)
{
    // Null settings count as nothing remembered. A remembered folder that has since been removed,
    // or a path that now names a file, fails the isDir test and gives way to the demonstration
    // folder.
    const QString remembered = settings ? settings->fetch(section, key) : QString();
    return !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : demoExchangeFolder();
}

void rememberDialogFolder(platform::settings::INIClass *settings, const QString &section, const QString &key, const QString &chosen,
                          bool isFolder)
{
    if (settings)
        settings->update(section, key, isFolder ? chosen : QFileInfo(chosen).absolutePath());
}

bool writeDemoExchangeFile(const QString &path, const QString &password, QString *error)
{
    namespace tf = tradefile;
    try {
        auto writer = tf::newFile(path, password);
        writer->append(tf::transactionRecord(kTransaction, QStringLiteral("Sprzedaż 03/2013 (demonstracja)"), Date::fromYmd(2013, 4, 2),
                                             3600001));

        qint64 line = 0;
        int number = 0;
        for (const tf::Contractor &c : kContractors) {
            writer->append(tf::contractorRecord(c, kTransaction));

            // Raised before use, so ids run from 1. The third contractor gets FS/D3/03/2013, dated
            // 7 March 2013, with net 3000.00, VAT 690.00 and gross 3690.00.
            ++number;
            tf::Invoice doc;
            doc.id = number;
            doc.transaction = kTransaction;
            doc.contractor = c.code;
            doc.number = QStringLiteral("FS/D%1/03/2013").arg(number);
            doc.day = Date::fromYmd(2013, 3, 4 + number);
            doc.period = Date::fromYmd(2013, 3, 1);
            doc.description = QStringLiteral("Sprzedaż towarów");
            doc.sourceId = 8000000000LL + doc.id;
            writer->append(tf::invoiceRecord(doc));

            const Decimal net = Decimal::fromUnits(100000 * number, 2);
            const Decimal vat = (net * Decimal::fromUnits(23, 2)).rounded(2);
            // The debit of net plus VAT equals the two credits, so the posting of an invoice
            // balances. An empty account marks the side a line does not use.
            const struct {
                const char *debit;
                const char *credit;
                Decimal amount;
                const char *text;
            } lines[] = {{"201", "", net + vat, "Należność"}, {"", "700", net, "Sprzedaż 23%"}, {"", "221-1", vat, "VAT należny 23%"}};
            for (const auto &l : lines)
                writer->append(tf::postingRecord(++line, doc.id, QString::fromLatin1(l.debit), QString::fromLatin1(l.credit), l.amount,
                                                 l.amount, QStringLiteral("PLN"), QString::fromUtf8(l.text) + QLatin1Char(' ') + doc.number));
            writer->append(tf::vatRecord(doc.id, doc, c, kDomesticSales, kRate23, net, vat));
        }
        writer->commit();
        return true;
    } catch (const platform::files::ExchangeFileError &e) {
        // The reason is optional. Other exception types are not caught here and reach the caller.
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace lusor1
