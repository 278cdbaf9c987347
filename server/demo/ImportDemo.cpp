// The demonstration firm's dictionaries, partners and a year of module
// documents (2013), half of them posted into the ledger, and its data sources
// besides the trade product's: payroll and text files.
#include "Demo.h"

#include "server/schema/Schema.h"
#include "server/posting/SourceKinds.h"

#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

namespace server::demo {

namespace {

using platform::sql::Database;
using platform::text::Date;
using platform::text::Decimal;

// Amounts are computed as whole grosze and become decimals only when bound to a statement, so sums
// stay exact: 145830 is passed on as 1458.30.
QString money(qint64 grosze) { return Decimal::fromUnits(grosze, 2).toString(); }

// Fixes the year at 2013, the one that kDemoYear stands for. The result is a day number, so adding
// 14 to it gives the date two weeks later.
int day(int month, int dayOfMonth) { return Date::fromYmd(2013, month, dayOfMonth); }

// Rates and groups get explicit ids because other code names them by number: the groups below
// refer to rates, the trade documents carry rate ids in their lines, and the VAT automata use
// both. An id changed here has to be changed in all those places, vatOf included.
void fillDictionaries(Database &db)
{
    const struct {
        int id;
        const char *name;
        const char *description;
        // Percentage as text. The rates 0%, ZW, NP and -- all hold 0, so the value alone can't
        // tell them apart; the id or the name has to.
        const char *rate;
        int active;
    } rates[] = {
        {1, "22%", "Stawka podstawowa 22%", "22", 0},  {2, "7%", "Stawka obniżona 7%", "7", 0},
        {3, "0%", "Stawka 0%", "0", 1},                 {4, "ZW", "Zwolnione", "0", 1},
        {5, "3%", "Stawka 3%", "3", 0},                 {6, "17%", "Stawka 17%", "17", 0},
        {7, "12%", "Stawka 12%", "12", 0},              {8, "5%", "Stawka obniżona 5%", "5", 1},
        {9, "6%", "Stawka 6%", "6", 0},                 {10, "NP", "Nie podlega", "0", 1},
        {11, "23%", "Stawka podstawowa 23%", "23", 1}, {12, "8%", "Stawka obniżona 8%", "8", 1},
        {13, "--", "Bez stawki", "0", 1},
    };
    for (const auto &r : rates)
        db.exec(QStringLiteral("INSERT INTO VAT_STAWKI (ID_STAWKI, NAZWA, OPIS, WARTOSC, DATA_OD, DATA_DO, CZY_AKTYWNA) "
                               "VALUES (?, ?, ?, ?, 0, 0, ?)"),
                {r.id, QString::fromUtf8(r.name), QString::fromUtf8(r.description), QString::fromLatin1(r.rate), r.active});

    const struct {
        int id;
        const char *type;
        // A rate id from the table above: 4 is ZW, 3 is 0%, 10 is NP. The value 0 matches none of
        // the seeded rates and is used where the group isn't tied to one.
        int rate;
        // Empty for groups 15 and 16 and for the whole of set 2; only the other groups of set 1
        // carry a number here.
        const char *box;
        const char *shortName;
        int set;
    } groups[] = {
        {1, "S", 4, "19", "Sprzedaż zwolniona", 1},
        {2, "S", 3, "20", "Eksport towarów 0%", 1},
        {4, "S", 3, "22", "Sprzedaż krajowa 0%", 1},
        {5, "S", 0, "25", "Sprzedaż - pozostałe stawki", 1},
        {7, "S", 2, "30", "Sprzedaż 7%", 1},
        {8, "S", 1, "32", "Sprzedaż 22%", 1},
        {9, "S", 0, "34", "Częściowe zaniechanie poboru", 1},
        {11, "Z", 0, "49", "Środki trwałe - sprzedaż opodatkowana", 1},
        {12, "Z", 0, "51", "Środki trwałe - sprzedaż mieszana", 1},
        {13, "Z", 0, "53", "Pozostałe - sprzedaż opodatkowana", 1},
        {14, "Z", 0, "55", "Pozostałe - sprzedaż mieszana", 1},
        {15, "S", 10, "", "Sprzedaż niepodlegająca", 1},
        {16, "Z", 10, "", "Zakup niepodlegający", 1},
        {101, "S", 0, "", "Sprzedaż krajowa", 2},
        {103, "S", 3, "", "Eksport towarów", 2},
        {105, "S", 0, "", "Dostawa poza terytorium kraju", 2},
        {109, "S", 0, "", "Sprzedaż - pozostałe", 2},
        {130, "Z", 0, "", "Nabycie pozostałe", 2},
        {132, "Z", 0, "", "Nabycie środków trwałych", 2},
        {134, "Z", 0, "", "Kasy rejestrujące - do odliczenia", 2},
        {135, "Z", 0, "", "Kasy rejestrujące - do zwrotu", 2},
        {136, "Z", 0, "", "Odwrotne obciążenie", 2},
        {137, "Z", 0, "", "Odwrotne obciążenie - środki trwałe", 2},
        {138, "Z", 0, "", "Import usług", 2},
        {139, "Z", 0, "", "Import usług - środki trwałe", 2},
        {140, "Z", 0, "", "Nabycie - pozostałe", 2},
        {141, "Z", 0, "", "Import towarów art. 33a", 2},
        {151, "D", 3, "", "Wewnątrzwspólnotowa dostawa towarów", 2},
        {153, "D", 3, "", "Dostawa w transakcji trójstronnej", 2},
        {170, "N", 0, "", "Wewnątrzwspólnotowe nabycie towarów", 2},
        {172, "N", 0, "", "WNT - środki trwałe", 2},
        {174, "N", 0, "", "WNT - transakcja trójstronna", 2},
        {176, "N", 0, "", "WNT - nowe środki transportu", 2},
    };
    // The short name is bound twice, so SKROT and OPIS hold the same text.
    for (const auto &g : groups)
        db.exec(QStringLiteral("INSERT INTO VAT_GRUPY (ID_GRUPY, TYP, ID_STAWKI, NR_POZYCJI, SKROT, OPIS, ID_VAT_GRUPY_NAG) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {g.id, QString::fromLatin1(g.type), g.rate, QString::fromLatin1(g.box), QString::fromUtf8(g.shortName),
                 QString::fromUtf8(g.shortName), g.set});

    db.exec(QStringLiteral("INSERT INTO TRYB_PRACY (PRGKOD, STATUS) VALUES (3, 0)"));
    for (const char *right : {"5_2_3", "5_3_3"})
        db.exec(QStringLiteral("INSERT INTO UPRAWNIENIA_UZYTKOWNIKA (ID_UZYTKOWNIKA, KOD_UPRAWNIENIA) VALUES (?, ?)"),
                {kDemoUser, QString::fromLatin1(right)});

    // The start date of both the tax office and the address lies before the 2013 documents and
    // also before the December 2003 return among the demonstration declarations.
    const int from2000 = Date::fromYmd(2000, 1, 1);
    db.exec(QStringLiteral("INSERT INTO URZEDY (ID_URZEDU, NAZWA, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, TYP_URZEDU, KOD_URZEDU) "
                           "VALUES (1, ?, '00-950', 'Warszawa', 'ul. Lindleya 14', 'US', '1471')"),
            {QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście")});
    db.exec(QStringLiteral("INSERT INTO URZEDY_FIRMY (ID_FIRMY, ID_URZEDU, TYP_URZEDU, DATA_OD) VALUES (?, 1, 'US', ?)"),
            {kDemoFirm, from2000});
    db.exec(QStringLiteral("INSERT INTO ADRESY_FIRMY (ID_FIRMY, TYP_ADRESU, DATA_OD, WOJEWODZTWO, POWIAT, GMINA, ULICA, NR_DOMU, "
                           "NR_LOKALU, MIEJSCOWOSC, KOD_POCZTOWY, POCZTA) "
                           "VALUES (?, 'S', ?, 'mazowieckie', 'Warszawa', 'Warszawa', ?, '10', '5', 'Warszawa', '00-001', 'Warszawa')"),
            {kDemoFirm, from2000, QStringLiteral("Marszałkowska")});
    // The office was inserted with the literal id 1, so its identity has to be moved on before
    // another office is added with a generated one.
    for (const QString &sql : schema::resyncIdentitySql(db.engine(), QStringLiteral("URZEDY"), QStringLiteral("ID_URZEDU")))
        db.exec(sql);
}

// The contractor's code also serves as its row id. The documents rely on this: one number finds
// the contractor by ID_KONTRAHENTA in one statement, by KOD_KONTRAHENTA in another, and forms the
// ending of account 201-1. Giving a contractor a code that differs from its id would break that
// link.
void fillPartners(Database &db)
{
    const struct {
        int code;
        const char *name;
        const char *fullName;
        // Entries 3 and 4 share one number on purpose of the data: a company and its branch, so a
        // lookup by NIP can return two rows.
        const char *nip;
        const char *country;
        const char *postCode;
        const char *town;
        const char *street;
        // 1 marks a customer and 0 a supplier. The insert derives DOSTAWCA as 1 minus this value,
        // so a contractor here is one or the other and cannot be both.
        int customer;
    } contractors[] = {
        {1, "Hurtownia Wisła", "Hurtownia Wisła Sp. z o.o.", "526-000-12-46", "PL", "00-120", "Warszawa", "ul. Złota 5", 1},
        {2, "Sklep Pod Lipą", "Sklep Pod Lipą Anna Nowak", "951-000-33-11", "PL", "30-001", "Kraków", "ul. Długa 12", 1},
        {3, "Fabryka Mebli Dąb", "Fabryka Mebli Dąb S.A.", "777-000-21-10", "PL", "60-101", "Poznań", "ul. Leśna 3", 0},
        {4, "Dąb Serwis", "Fabryka Mebli Dąb S.A. Oddział Serwis", "777-000-21-10", "PL", "60-102", "Poznań", "ul. Leśna 5", 0},
        {5, "Müller GmbH", "Müller Handels GmbH", "DE123456789", "DE", "10115", "Berlin", "Friedrichstraße 10", 1},
        {6, "Novák s.r.o.", "Novák a syn s.r.o.", "CZ12345678", "CZ", "11000", "Praha", "Národní 20", 0},
    };
    for (const auto &c : contractors) {
        const QString nip = QString::fromLatin1(c.nip);
        // The comparable form of the number for NIPL: punctuation is dropped, letters stay.
        // 526-000-12-46 becomes 5260001246, while DE123456789 keeps its country prefix and is
        // unchanged.
        QString digits;
        for (QChar ch : nip)
            if (ch.isLetterOrNumber())
                digits += ch;
        db.exec(QStringLiteral("INSERT INTO KONTRAHENT (ID_KONTRAHENTA, ID_FIRMY, KOD_KONTRAHENTA, NAZWA, NAZWA_PELNA, NIP, NIPL, "
                               "SYM_KRAJU, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL, ODBIORCA, DOSTAWCA, PLATNIK_VAT) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                {c.code, kDemoFirm, c.code, QString::fromUtf8(c.name), QString::fromUtf8(c.fullName), nip, digits,
                 QString::fromLatin1(c.country), QString::fromLatin1(c.postCode), QString::fromUtf8(c.town),
                 QString::fromUtf8(c.street), c.customer, 1 - c.customer});
    }
    db.exec(QStringLiteral("INSERT INTO PRACOWNIK (ID_PRACOWNIKA, ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, IMIE_1, DATA_URODZENIA, PLEC, "
                           "PESEL, NR_EWIDENCYJNY) VALUES (1, ?, 1, 'Zieliński', 'Marek', ?, ?, '75031512345', 'P/001')"),
            {kDemoFirm, Date::fromYmd(1975, 3, 15), QStringLiteral("Mężczyzna")});
    db.exec(QStringLiteral("INSERT INTO PRACOWNIK (ID_PRACOWNIKA, ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, IMIE_1, DATA_URODZENIA, PLEC, "
                           "PESEL, NR_EWIDENCYJNY) VALUES (2, ?, 2, 'Wójcik', 'Ewa', ?, 'Kobieta', '82110723456', 'P/002')"),
            {kDemoFirm, Date::fromYmd(1982, 11, 7)});
    // Contractors 1 to 6 and employees 1 and 2 were given explicit ids, so both identities are
    // moved past them before generated ids are used.
    for (const auto &[table, column] : {std::pair{"KONTRAHENT", "ID_KONTRAHENTA"}, std::pair{"PRACOWNIK", "ID_PRACOWNIKA"}})
        for (const QString &sql : schema::resyncIdentitySql(db.engine(), QString::fromLatin1(table), QString::fromLatin1(column)))
            db.exec(sql);
}

// Ids of the dictionaries the earlier steps seeded; 0 where one is missing.
struct Dictionaries {
    // Held by reference, so the database object must outlive this one.
    Database &db;
    // MIN over no rows yields SQL NULL, and a null value converts to 0; that is how a missing
    // dictionary entry turns into 0 instead of an error.
    qint64 id(const QString &sql, const QVariantList &values = {}) const { return db.scalar(sql, values).toLongLong(); }
    // MIN makes the query return a single row even when a signature occurs more than once, and
    // picks the lowest id in that case. The three lookups that follow work the same way on their
    // own tables.
    qint64 tradeType(const char *signature) const
    {
        return id(QStringLiteral("SELECT MIN(ID_TYPU) FROM TYP_DOKUMENTU_HANDLOWEGO WHERE ID_FIRMY = ? AND SYGNATURA = ?"),
                  {kDemoFirm, QString::fromLatin1(signature)});
    }
    qint64 warehouseType(const char *signature) const
    {
        return id(QStringLiteral("SELECT MIN(ID_TYPU) FROM TYP_DOKUMENTU_MAGAZYNOWEGO WHERE ID_FIRMY = ? AND SYGNATURA = ?"),
                  {kDemoFirm, QString::fromLatin1(signature)});
    }
    qint64 financialType(const char *signature) const
    {
        return id(QStringLiteral("SELECT MIN(ID_TYPU) FROM TYP_DOKUMENTU_FINANSOWEGO WHERE ID_FIRMY = ? AND SYGNATURA = ?"),
                  {kDemoFirm, QString::fromLatin1(signature)});
    }
    qint64 ledgerType(const char *symbol) const
    {
        return id(QStringLiteral("SELECT MIN(ID_TYP_DOK) FROM TYP_DOK WHERE ID_FIRMY = ? AND SYM_TYP_DOK_UZ = ?"),
                  {kDemoFirm, QString::fromLatin1(symbol)});
    }
    // Unlike the document types, a journal is looked up within the accounting year as well as the
    // firm, so the same code in another year isn't picked up.
    qint64 journal(const char *code) const
    {
        return id(QStringLiteral("SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = ?"),
                  {kDemoFirm, kDemoYear, QString::fromLatin1(code)});
    }
};

struct Line {
    // Id in VAT_STAWKI, not a percentage: 11 stands for 23%, 12 for 8%, 8 for 5% and 3 for 0%.
    int rate;
    qint64 net; // grosze
};

// Describes a document that is repeated in every month. The number is only a stem, which addTrade
// completes with month and year, so FV/1 becomes FV/1/01/2013 in January.
struct TradeDocument {
    const char *signature;
    const char *number;
    int dayOfMonth;
    // Used as row id, as contractor code and as the ending of the receivables account, which works
    // because fillPartners keeps id and code equal.
    int contractor;
    QList<Line> lines;
    const char *kind; // 'S' sale or 'Z' purchase
    // Non-zero stores 1 in DOK_KOREKTY; zero stores NULL. The amounts of a correction are given as
    // negative lines, since nothing reverses the sign later.
    int correction;
    // Stored as TRYBREJESTRACJI. Any value other than 0 also keeps the document out of the ledger,
    // even in a month that is posted.
    int registration;
};

// Rounds to whole grosze with halves going away from zero. A net of 150 at 23% scales to 3450,
// plus 50 is 3500, giving 35. For -150 the 50 is subtracted and the result is -35; adding it there
// would give -34, and a correction would no longer cancel the VAT of the invoice it reverses.
qint64 vatOf(int rate, qint64 net)
{
    // Knows only the rate ids the documents here use with a non-zero percentage. Any other id
    // counts as 0%, so a line with a further taxed rate needs its percentage added here, or it's
    // stored without VAT.
    const int percent = rate == 11 ? 23 : rate == 12 ? 8 : rate == 8 ? 5 : 0;
    const qint64 scaled = net * percent;
    return (scaled >= 0 ? scaled + 50 : scaled - 50) / 100;
}

// Writes the module documents of 2013 and posts those of the first half year.
class ModuleDocuments {
public:
    explicit ModuleDocuments(Database &db) : m_db(db), m_dictionaries{db} {}

    // The ids shared by all months are looked up once, before the first document. A missing one
    // stays 0 and is written as such, with no error raised here.
    void fill()
    {
        // The lowest id matters here: step 700 adds a second source of the same kind for the
        // exchange file. Running earlier and taking MIN both keep these documents on the trade
        // product's own source.
        m_source = m_dictionaries.id(QStringLiteral("SELECT MIN(ID_QJ_ZRDANYCH) FROM QJ_ZRDANYCH WHERE ID_FIRMY = ? "
                                                    "AND ID_TYPU_QJ_ZRDANYCH = ?"),
                                     {kDemoFirm, int(posting::KindNW)});
        m_warehouse = m_dictionaries.id(QStringLiteral("SELECT MIN(ID_MAGAZYNU) FROM MAGAZYN WHERE ID_FIRMY = ?"), {kDemoFirm});
        m_cashDesk = m_dictionaries.id(QStringLiteral("SELECT MIN(ID_KASY) FROM KASY_FIRMY WHERE ID_FIRMY = ?"), {kDemoFirm});
        m_account = m_dictionaries.id(QStringLiteral("SELECT MIN(ID_RACHUNKU) FROM RACHUNEK_FIRMY WHERE ID_FIRMY = ?"), {kDemoFirm});
        for (int month = 1; month <= 12; ++month)
            fillMonth(month);
    }

private:
    // The order inside a month is fixed by its data: trade documents come first because the
    // payments need their gross values and the settlement entries they create, and the cash report
    // and bank statement come before the payments that store their ids.
    void fillMonth(int month)
    {
        // January to June reach the ledger. For July to December the same module documents are
        // written, but flagged as not posted and without ledger rows.
        const bool posted = month <= 6;
        // Cleared so that a month never carries the history id of the one before it. A posted
        // month then gets a single TRANSAKCJA_INFO row, which all its ledger headers share.
        m_history = 0;
        if (posted)
            m_history = m_db.insertReturningId(
                QStringLiteral("INSERT INTO TRANSAKCJA_INFO (ID_FIRMY, UZYTKOWNIK, NAZWA, DATA, CZAS, KONTEKST) "
                               "VALUES (?, 'ADM', ?, ?, 3600001, 0) RETURNING ID_TRANSAKCJA_INFO"),
                {kDemoFirm, QStringLiteral("Dokumenty ZQ-NOX %1/2013").arg(month, 2, 10, QLatin1Char('0')), day(month, 28)});
        const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        // Only the first line of FV/1 varies with the month. In January it is 101000 grosze net,
        // with 23230 VAT; the second line adds 20000 and 1600. The document's gross value is
        // therefore 145830, or 1458.30.
        const QList<TradeDocument> trade{
            {"FV", "FV/1", 3, 1, {{11, 100000 + month * 1000}, {12, 20000}}, "S", 0, 0},
            {"FV", "FV/2", 8, 2, {{11, 50000}, {8, 10000}}, "S", 0, 0},
            {"FVk", "FVk/1", 12, 1, {{11, -10000}}, "S", 1, 0},
            {"FZ", "FZ/1", 10, 3, {{11, 80000}}, "Z", 0, 0},
            {"FZ", "FZ/2", 15, 4, {{12, 30000}}, "Z", 0, 1},
            {"FUE", "FUE/1", 20, 5, {{3, 120000}}, "S", 0, 0},
        };
        // Kept for the payments further down, each of which pays its invoice in full.
        qint64 firstSaleGross = 0, secondSaleGross = 0, firstPurchaseGross = 0;
        for (const TradeDocument &d : trade) {
            const qint64 gross = addTrade(d, month, mm, posted);
            // The invoices to be paid are recognised by their number stem. If a stem in the list
            // above is renamed without changing it here, the gross stays 0 and the payment is
            // written with a zero amount.
            if (QLatin1String(d.number) == QLatin1String("FV/1"))
                firstSaleGross = gross;
            else if (QLatin1String(d.number) == QLatin1String("FV/2"))
                secondSaleGross = gross;
            else if (QLatin1String(d.number) == QLatin1String("FZ/1"))
                firstPurchaseGross = gross;
        }
        // The receipt has the net value and the day of FZ/1. In a posted month the invoice debits
        // account 300 with 80000 and this receipt credits it with the same amount, so the two
        // cancel out. Changing one amount alone leaves a balance on 300.
        addWarehouse("PZ", QStringLiteral("PZ/1/%1/2013").arg(mm), month, 10, 80000, "REM", 1, posted);
        addWarehouse("WZ", QStringLiteral("WZ/1/%1/2013").arg(mm), month, 3, 75000, "WZ", 0, posted);
        // Passes false regardless of the month, so the RO issues stay unposted even from January
        // to June.
        addWarehouse("WZ", QStringLiteral("RO/1/%1/2013").arg(mm), month, 21, 12000, "RO", 0, false);

        // Dated the 28th, a day that exists in every month, February included. The documents
        // attached to the two reports fall on the 9th, 16th, 25th and 26th, inside the period from
        // the 1st to the 28th.
        const qint64 cashReport = m_db.insertReturningId(
            QStringLiteral("INSERT INTO RAPORT_KAS_BANK (ID_RACH_KAS, RODZAJ, NUMER, DATA, DATA_OD, DATA_DO) "
                           "VALUES (?, 'k', ?, ?, ?, ?) RETURNING ID_RAP"),
            {m_cashDesk, QStringLiteral("RK/%1/2013").arg(mm), day(month, 28), day(month, 1), day(month, 28)});
        // Same table as the cash report. ID_RACH_KAS holds a cash desk id for kind k and a bank
        // account id for kind b, so the two columns have to be read together.
        const qint64 statement = m_db.insertReturningId(
            QStringLiteral("INSERT INTO RAPORT_KAS_BANK (ID_RACH_KAS, RODZAJ, NUMER, DATA, DATA_OD, DATA_DO) "
                           "VALUES (?, 'b', ?, ?, ?, ?) RETURNING ID_RAP"),
            {m_account, QStringLiteral("WB/%1/2013").arg(mm), day(month, 28), day(month, 1), day(month, 28)});
        // The title is also data: addFinancial takes its third word as the number of the invoice
        // to settle, here FV/2/01/2013 in January. Rewording the text in a way that moves the
        // number would leave the invoice unsettled.
        addFinancial("KP", "k", "w", cashReport, month, 9, 2, secondSaleGross, QStringLiteral("Zapłata za FV/2/%1/2013").arg(mm), posted,
                     "100", "201-2", true);
        // An advance of 50.00 that names no invoice, hence no settlement; only the document and,
        // in a posted month, its ledger entry are written.
        addFinancial("KW", "k", "y", cashReport, month, 16, 4, 5000, QStringLiteral("Zaliczka na zakup"), posted, "202",
                     "100", false);
        addFinancial("BP", "b", "w", statement, month, 25, 1, firstSaleGross, QStringLiteral("Zapłata za FV/1/%1/2013").arg(mm),
                     posted, "130", "201-1", true);
        addFinancial("BW", "b", "y", statement, month, 26, 3, firstPurchaseGross,
                     QStringLiteral("Zapłata za FZ/1/%1/2013").arg(mm), posted, "202", "130", true);
    }

    // The document's gross value.
    qint64 addTrade(const TradeDocument &d, int month, const QString &mm, bool posted)
    {
        // VAT is rounded per line and then added up, so the header totals equal the sum of the
        // rows stored below. Computing it once on the total net could differ by a grosz.
        qint64 net = 0, vat = 0;
        for (const Line &line : d.lines) {
            net += line.net;
            vat += vatOf(line.rate, line.net);
        }
        const qint64 gross = net + vat;
        const int issued = day(month, d.dayOfMonth);
        const QString number = QStringLiteral("%1/%2/2013").arg(QLatin1String(d.number), mm);
        // FZ/2 has registration 1 and therefore stays out of the ledger in all twelve months,
        // while the other trade documents follow the month.
        const bool isPosted = posted && d.registration == 0;
        // The returned id links the item rows and is later stored in the ledger header as the
        // module document's id. The contractor's name is copied by a subselect, so the partners
        // must have been filled before.
        const qint64 id = m_db.insertReturningId(
            QStringLiteral("INSERT INTO DOKUMENT_HANDLOWY (ID_FIRMY, ID_TYPU, ID_KONTRAHENTA, NUMER, DATA_WYSTAWIENIA, DATA_SPRZEDAZY, "
                           "DATA_WPLYWU, TERMIN_PLATNOSCI, FORMA_PLATNOSCI, KONTRAHENT, WARTOSC_NETTO, WARTOSC_BRUTTO, POZOSTALO, "
                           "SYM_WAL, MAGAZYN, DOK_ZAKSIEGOWANY, TRYBREJESTRACJI, TYP_DOKUMENTU, DOK_KOREKTY, OBLICZANIE_WG_CEN, "
                           "ROZLICZONY, TROJSTRONNY_UE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'przelew', "
                           "(SELECT NAZWA FROM KONTRAHENT WHERE ID_KONTRAHENTA = ?), ?, ?, 0, 'PLN', 'Magazyn 1', ?, ?, ?, ?, "
                           "'Netto', 2, 0) RETURNING ID_DOKUMENTU_HANDLOWEGO"),
            {kDemoFirm, m_dictionaries.tradeType(d.signature), d.contractor, number, issued, issued, issued, issued + 14,
             d.contractor, money(net), money(gross), isPosted ? 1 : 0, d.registration, QString::fromLatin1(d.kind),
             d.correction ? QVariant(1) : QVariant()});
        for (const Line &line : d.lines)
            m_db.exec(QStringLiteral("INSERT INTO POZYCJA_DOKUMENTU_HANDLOWEGO (ID_DOKUMENTU_HANDLOWEGO, ID_STAWKI, WARTOSC_NETTO, "
                                     "WARTOSC_VAT, WARTOSC_BRUTTO, ID_MAGAZYNU) VALUES (?, ?, ?, ?, ?, ?)"),
                      {id, line.rate, money(line.net), money(vatOf(line.rate, line.net)),
                       money(line.net + vatOf(line.rate, line.net)), m_warehouse});
        // The gross value is returned for unposted documents too, because the payments of the
        // second half year are written with real amounts.
        if (!isPosted)
            return gross;
        const bool sale = QLatin1String(d.kind) == QLatin1String("S");
        // For a sale this gives the contractor's own account, such as 201-1, the same one the KP
        // and BP payments credit. Purchases are credited to plain 202 below, which is also what
        // the KW and BW payments debit.
        const QString partner = QStringLiteral("%1-%2").arg(sale ? QStringLiteral("201") : QStringLiteral("202")).arg(d.contractor);
        // The kind h together with the document id points from the ledger entry back to the trade
        // document; warehouse entries use M and financial ones f.
        const qint64 ledger = addLedgerHeader(sale ? "FS" : "FZ", sale ? "SPR" : "ZAK", d.contractor, number, issued, "h", id,
                                              QStringLiteral("%1 %2").arg(sale ? QStringLiteral("Sprzedaż") : QStringLiteral("Zakup"), number));
        // Both branches balance because gross is net plus VAT. For FV/1 in January, 1458.30 on the
        // debit side stands against 1210.00 on 700 and 248.30 on 221-1. A correction keeps the
        // same sides and carries negative amounts.
        if (sale) {
            addLedgerLine(ledger, partner, QString(), gross, QStringLiteral("Należność"));
            addLedgerLine(ledger, QString(), QStringLiteral("700"), net, QStringLiteral("Sprzedaż towarów"));
            // The intra-Community invoice FUE/1 has a 0% rate, so it gets no VAT line instead of
            // one with a zero amount.
            if (vat != 0)
                addLedgerLine(ledger, QString(), QStringLiteral("221-1"), vat, QStringLiteral("VAT należny"));
        } else {
            addLedgerLine(ledger, QStringLiteral("300"), QString(), net, QStringLiteral("Zakup towarów"));
            if (vat != 0)
                addLedgerLine(ledger, QStringLiteral("221-2"), QString(), vat, QStringLiteral("VAT naliczony"));
            addLedgerLine(ledger, QString(), QStringLiteral("202"), gross, QStringLiteral("Zobowiązanie"));
        }
        // The entry names its contractor by row id, the ledger header by code.
        m_db.exec(QStringLiteral("INSERT INTO ROZRACHUNEK (ID_FIRMY, ID_NAG_DOK_F, ID_KONTRAHENTA, TYP_KARTOTEKI, NR_DOK, DATA_DOK, "
                                 "TERMIN_PLATNOSCI, STRONA, KWOTA) SELECT ?, ?, K.ID_KONTRAHENTA, 'K', ?, ?, ?, ?, ? FROM KONTRAHENT K "
                                 "WHERE K.ID_FIRMY = ? AND K.KOD_KONTRAHENTA = ?"),
                  {kDemoFirm, ledger, number, issued, issued + 14, sale ? QStringLiteral("WN") : QStringLiteral("MA"), money(gross),
                   kDemoFirm, d.contractor});
        return gross;
    }

    // Here receipt is 1 for goods coming in and 0 for goods going out. It fills PRZYCHOD, its
    // complement fills ROZCHOD, and it also selects the accounts of the ledger line.
    void addWarehouse(const char *signature, const QString &number, int month, int dayOfMonth, qint64 net, const char *kind,
                      int receipt, bool posted)
    {
        const int date = day(month, dayOfMonth);
        // Stock documents carry no VAT, so the same amount is stored as net and gross.
        const qint64 id = m_db.insertReturningId(
            QStringLiteral("INSERT INTO DOKUMENT_MAGAZYNOWY (ID_MAGAZYNU, ID_FIRMY, ID_TYPU, NUMER, DATA, KONTRAHENT, WARTOSC_NETTO, "
                           "WARTOSC_BRUTTO, MAGAZYN, DOK_ZAKSIEGOWANY, RODZAJ_DOKUMENTU, PRZYCHOD, ROZCHOD, WYCENA) "
                           "VALUES (?, ?, ?, ?, ?, '', ?, ?, 'Magazyn 1', ?, ?, ?, ?, 'Z') RETURNING ID_DOK_MAGAZYNOWEGO"),
            {m_warehouse, kDemoFirm, m_dictionaries.warehouseType(signature), number, date, money(net), money(net),
             posted ? 1 : 0, QString::fromLatin1(kind), receipt, 1 - receipt});
        if (!posted)
            return;
        // Contractor 0 means none: the stock documents are written without a partner.
        const qint64 ledger = addLedgerHeader("PK", "PK", 0, number, date, "M", id, QStringLiteral("Dokument magazynowy %1").arg(number));
        // One ledger line carries both sides. A receipt moves the value from 300 to stock account
        // 330-1; an issue moves it from 330-1 to 730, the account the budget step later reads as
        // an expense.
        if (receipt)
            addLedgerLine(ledger, QStringLiteral("330-1"), QStringLiteral("300"), net, QStringLiteral("Przyjęcie do magazynu"));
        else
            addLedgerLine(ledger, QStringLiteral("730"), QStringLiteral("330-1"), net, QStringLiteral("Wydanie z magazynu"));
    }

    // Writes the payment and, if posted, its ledger entry and settlement. The caller supplies both
    // accounts, so the direction is only stored and does not swap debit and credit; a new call has
    // to keep them consistent.
    void addFinancial(const char *signature, const char *operation, const char *direction, qint64 report, int month, int dayOfMonth,
                      int contractor, qint64 amountGrosze, const QString &title, bool posted, const char *debit, const char *credit,
                      bool settles)
    {
        const int date = day(month, dayOfMonth);
        // Built from signature, day and month without zero padding, such as KP/9/1/2013. It's
        // unique only as long as a signature occurs once a day.
        const QString number = QStringLiteral("%1/%2/%3/2013").arg(QLatin1String(signature)).arg(dayOfMonth).arg(month);
        // Decides everything that differs between cash and bank: the desk or account id, the
        // ledger type and journal (RK in KAS or WB in BAN), and the cash flag of the settlement.
        const bool cash = QLatin1String(operation) == QLatin1String("k");
        const qint64 id = m_db.insertReturningId(
            QStringLiteral("INSERT INTO DOKUMENT_FINANSOWY (ID_FIRMY, ID_RAP, ID_TYPU, NUMER, SYGNATURA, DATA, PLATNIK, SYM_WAL, "
                           "TYTULEM, RODZAJ_OPERACJI, KIERUNEK, KWOTA, KWOTA_WAL, ID_RACHUNKU_KASY, DOK_ZAKSIEGOWANY) "
                           "VALUES (?, ?, ?, ?, ?, ?, (SELECT NAZWA FROM KONTRAHENT WHERE ID_KONTRAHENTA = ?), '', ?, ?, ?, ?, 0, ?, ?) "
                           "RETURNING ID_DOKUMENTU_FINANSOWEGO"),
            {kDemoFirm, report, m_dictionaries.financialType(signature), number, QString::fromLatin1(signature), date, contractor,
             title, QString::fromLatin1(operation), QString::fromLatin1(direction), money(amountGrosze), cash ? m_cashDesk : m_account,
             posted ? 1 : 0});
        // Unposted months stop here. Their invoices have no ROZRACHUNEK row either, so there would
        // be nothing to settle.
        if (!posted)
            return;
        const qint64 ledger = addLedgerHeader(cash ? "RK" : "WB", cash ? "KAS" : "BAN", contractor, number, date, "f", id, title);
        addLedgerLine(ledger, QString::fromLatin1(debit), QString::fromLatin1(credit), amountGrosze, title);
        if (!settles)
            return;
        // The payment settles the invoice it names.
        const QString invoice = title.section(QLatin1Char(' '), 2, 2);
        // Finds the entry that addTrade wrote for the invoice, by its full number. The result is 0
        // when there is none, and the payment then remains without a settlement instead of
        // pointing to a missing row.
        const qint64 entry = m_dictionaries.id(QStringLiteral("SELECT MIN(ID_ROZRACHUNKU) FROM ROZRACHUNEK WHERE ID_FIRMY = ? AND NR_DOK = ?"),
                                               {kDemoFirm, invoice});
        if (entry)
            m_db.exec(QStringLiteral("INSERT INTO ROZLICZENIE (ID_ROZRACHUNKU, DATA_ROZLICZENIA, KWOTA, GOTOWKA) VALUES (?, ?, ?, ?)"),
                      {entry, date, money(amountGrosze), cash ? 1 : 0});
    }

    // Shared by the three kinds of module document. It writes only the header; the caller adds
    // lines under the returned id and is responsible for making them balance.
    qint64 addLedgerHeader(const char *type, const char *journal, int contractor, const QString &number, int date,
                           const char *moduleKind, qint64 moduleId, const QString &description)
    {
        // Split only to get the first day of the month for DATA_OKRESU: 25 March becomes 1 March,
        // the date under which step 10 stored that period.
        int year = 0, month = 0, dom = 0;
        Date::split(date, &year, &month, &dom);
        return m_db.insertReturningId(
            QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, ID_TYP_DOK, ID_PACZKA, KON_ID, NR_DOK_ORG, NR_EWIDENCYJNY, "
                           "DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_KSIEG, DATA_OKRESU, OPIS_DOK, CZY_RK, "
                           "ID_TRANSAKCJA_INFO, ID_ZRODLA_DANYCH, NOX_ID_DOKUMENTU, NOX_TYP_DOKUMENTU, SYM_WALUTY) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, 'PLN') RETURNING ID_NAG_DOK"),
            {kDemoFirm, kDemoYear, m_dictionaries.ledgerType(type), m_dictionaries.journal(journal), contractor, number,
             QStringLiteral("%1/%2").arg(++m_entryNumber), date, date, date, date, Date::fromYmd(year, month, 1),
             description.left(50), m_history, m_source, moduleId, QString::fromLatin1(moduleKind)});
    }

    // An empty account means that the line has no such side: the account is stored as NULL and its
    // amount as 0. With both accounts given, the same amount goes on both sides and the line
    // balances by itself.
    void addLedgerLine(qint64 header, const QString &debit, const QString &credit, qint64 amountGrosze, const QString &text)
    {
        m_db.exec(QStringLiteral("INSERT INTO POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, TRESC_POZ_DOK) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  {header, debit.isEmpty() ? QVariant() : QVariant(debit), credit.isEmpty() ? QVariant() : QVariant(credit),
                   money(debit.isEmpty() ? 0 : amountGrosze), money(credit.isEmpty() ? 0 : amountGrosze), text});
    }

    Database &m_db;
    Dictionaries m_dictionaries;
    // This and the next three ids are set once by fill and stay the same for all months.
    qint64 m_source = 0;
    qint64 m_warehouse = 0;
    qint64 m_cashDesk = 0;
    qint64 m_account = 0;
    // The history row of the month being written; it's 0 in months that are not posted, when no
    // ledger header reads it.
    qint64 m_history = 0;
    int m_entryNumber = 0;
};

void fillDocuments(Database &db) { ModuleDocuments(db).fill(); }

// The example schema books every sales invoice as a domestic sale: the
// trade product's intra-Community invoice ("FUE") goes in as an
// intra-Community delivery, whose register gives it the group of such
// deliveries; the transfer adds its buyer's country.
void postIntraCommunityDeliveries(Database &db, qint64 source)
{
    // Finds the FUE document type in the source's schemas for the year, with the object and
    // function that set its register type. The function is stored with its apostrophes, so the
    // bound value includes them. No match means no rows, and the schema is left as it was.
    const auto target = db.select(QStringLiteral("SELECT Q.ID_SCHEMATU, Q.ID_QJS_TYP_DOK, O.ID_OBIEKTU, O.DOTYCZY, F.ID_FUNKCJI "
                                                 "FROM QJS_SCHEMAT_KSIEGOWANIA S JOIN QJS_TYP_DOK Q ON Q.ID_SCHEMATU = S.ID_SCHEMATU "
                                                 "JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = Q.ID_TYPU_DOK "
                                                 "JOIN QJD_OBIEKTY_INNE O ON O.ID_TYPU_DOK = T.ID_TYPU_DOK AND O.NAZWA_ZMIENNEJ_O = ? "
                                                 "JOIN QJD_FUNKCJE_INNE F ON F.ID_OBIEKTU = O.ID_OBIEKTU AND F.NAZWA_ZMIENNEJ_F = ? "
                                                 "WHERE S.ID_QJ_ZRDANYCH = ? AND S.ID_LATA_OBROT = ? AND RTRIM(T.TYP_DOKUMENTU) = 'FUE' "
                                                 "ORDER BY S.ID_SCHEMATU"),
                                  {QStringLiteral("@vat_typ_rejestru"), QStringLiteral("'D'"), source, kDemoYear});
    for (const auto &row : target.rows) {
        // COALESCE keeps the document type already set when the firm has no WDT type, so the
        // column isn't overwritten with NULL.
        db.exec(QStringLiteral("UPDATE QJS_TYP_DOK SET ID_XV_TYP_DOK = COALESCE((SELECT MIN(ID_TYP_DOK) FROM TYP_DOK WHERE ID_FIRMY = ? "
                               "AND SYM_TYP_DOK_UZ = 'WDT'), ID_XV_TYP_DOK) WHERE ID_QJS_TYP_DOK = ?"),
                {kDemoFirm, row[1]});
        // The select returns DOTYCZY before ID_FUNKCJI while the insert lists them the other way
        // round, hence row[4] ahead of row[3].
        db.exec(QStringLiteral("INSERT INTO QJS_DEFINICJA_INNE (ID_SCHEMATU, ID_QJS_TYP_DOK, ID_OBIEKTU, ID_FUNKCJI, DOTYCZY, WARTOSC, OPIS, "
                               "CZY_NEGACJA, MIEJSCE_WYWOLANIA) VALUES (?, ?, ?, ?, ?, '', ?, 0, 2)"),
                {row[0], row[1], row[2], row[4], row[3], QStringLiteral("Dostawa wewnątrzwspólnotowa")});
    }
}

// Payroll and text-file sources deliver finished postings on their own
// databases; each is the default of its kind. Sources that post through a
// schema get their import views, and the trade product's source its example
// schema for the year.
void fillSources(Database &db)
{
    const struct {
        int kind;
        const char *name;
        const char *description;
    } sources[] = {
        {posting::KindPW, "Płace", "Listy płac z programu płacowego"},
        {posting::KindTX, "Pliki tekstowe", "Dokumenty z plików tekstowych"},
    };
    // Stored with CZY_ZADEKRETOWANE 1, which keeps both sources out of the following query; it
    // wants only those with 0.
    for (const auto &s : sources)
        db.exec(QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, "
                               "CZY_WSPOLNA_BAZA, CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) VALUES (?, ?, ?, ?, 1, 0, 0, 1, 0)"),
                {s.kind, kDemoFirm, QString::fromUtf8(s.name), QString::fromUtf8(s.description)});

    const auto unposted = db.select(QStringLiteral("SELECT ID_QJ_ZRDANYCH, ID_TYPU_QJ_ZRDANYCH FROM QJ_ZRDANYCH WHERE ID_FIRMY = ? "
                                                   "AND CZY_ZADEKRETOWANE = 0 AND ID_TYPU_QJ_ZRDANYCH IN (?, ?, ?) ORDER BY ID_QJ_ZRDANYCH"),
                                    {kDemoFirm, int(posting::KindNW), int(posting::KindTW), int(posting::KindXML)});
    for (const auto &row : unposted.rows) {
        const qint64 source = row[0].toLongLong();
        db.call(QStringLiteral("pr_qj_GenWidokiImp"), {source});
        db.call(QStringLiteral("KB_LusorIniRodzajowAnalityk"), {source, row[1].toInt(), kDemoYear});
        // A source that already has a schema for the year is left alone, so neither a second
        // schema nor a second register definition is added to it.
        const bool hasSchema = db.scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ? "
                                                        "AND ID_LATA_OBROT = ?"),
                                         {source, kDemoYear})
                                   .toInt()
                               > 0;
        if (row[1].toInt() == posting::KindNW && !hasSchema) {
            db.call(QStringLiteral("HX_ZALOZ_ZRD_SCHEMAT"), {source, kDemoYear, 1, kDemoUser});
            // Has to follow the call that creates the schema, because it looks up that schema's
            // rows by source and year.
            postIntraCommunityDeliveries(db, source);
        }
    }
    // Placed after the loop so that one delete covers the messages of every source handled above.
    db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = 'HX_ZAKL_SCH'"), {kDemoUser});

    // The payroll's documents are booked in the payroll journal: the list as "LP", the contracts as "UM",
    // each kind with its template's lines, as the payroll configuration makes them.
    const struct {
        int kind;
        const char *type;
    } payrollKinds[] = {{1, "LP"}, {6, "UM"}};
    for (const auto &k : payrollKinds) {
        // The subqueries have no MIN, so the PLA journal and the document type must each be unique
        // for the firm, or the statement fails. If one is missing, its column becomes NULL.
        const qint64 header = db.insertReturningId(
            QStringLiteral("INSERT INTO G_NAG_DOK (ID_G_TYPY_DOK, ID_PACZKA, ID_TYP_DOK, ID_FIRMY, ID_LATA_OBROT) "
                           "SELECT ?, (SELECT ID_PACZKA FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = 'PLA'), "
                           "(SELECT ID_TYP_DOK FROM TYP_DOK WHERE ID_FIRMY = ? AND SYM_TYP_DOK_UZ = ?), ?, ? RETURNING ID_G_NAG_DOK"),
            {k.kind, kDemoFirm, kDemoYear, kDemoFirm, QString::fromLatin1(k.type), kDemoFirm, kDemoYear});
        // Copies the lines of the template, the header of the same kind under firm 0 and year 0.
        // The new header belongs to kDemoFirm, so the search can't return it. Without a template
        // nothing is copied and the header stays empty.
        db.exec(QStringLiteral("INSERT INTO G_POZ_DOK (ID_G_NAG_DOK, KONTO_WN, KONTO_MA, AGREGAT, OPIS_PELT, OPIS_TELVO) "
                               "SELECT ?, KONTO_WN, KONTO_MA, AGREGAT, OPIS_PELT, OPIS_TELVO FROM G_POZ_DOK WHERE ID_G_NAG_DOK = "
                               "(SELECT MIN(ID_G_NAG_DOK) FROM G_NAG_DOK WHERE ID_FIRMY = 0 AND ID_LATA_OBROT = 0 AND ID_G_TYPY_DOK = ?) "
                               "ORDER BY ID_G_POZ_DOK"),
                {header, k.kind});
    }
}

// The four steps here run from 300 to 303, and the later ones build on the earlier. The VAT
// automata at 600 also need the groups and rates written by this one.
const DemoStepRegistrar dictionariesStep({300, QStringLiteral("Stawki i grupy VAT, tryb pracy, uprawnienia, urząd, adres firmy"),
                                          fillDictionaries});
const DemoStepRegistrar partnersStep({301, QStringLiteral("Kontrahenci i pracownicy"), fillPartners});
const DemoStepRegistrar sourcesStep({302, QStringLiteral("Źródła danych płac i plików tekstowych, dziennik płac, widoki importu"),
                                     fillSources});
// Must come after the partners of 301: names are read from their rows, and the settlement entry is
// an insert from a select on KONTRAHENT, which would add nothing without them. It must also
// precede step 721, which classifies the ledger lines written here.
const DemoStepRegistrar documentsStep({303, QStringLiteral("Dokumenty handlowe, magazynowe i finansowe 2013 z księgowaniami"),
                                       fillDocuments});

} // namespace

} // namespace server::demo
