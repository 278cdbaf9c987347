// What the VAT returns read besides the ledger: the owner and the firm's
// options, a second firm (a small taxpayer settling quarterly on the cash
// method), and a year (2013) of VAT register rows of both, so that every box
// of the VAT-7, VAT-7K, VAT-7D and VAT-UE forms of that year gets an amount;
// beside them 2003 for the oldest forms, with the first firm's opening figures.
#include "Demo.h"

#include "server/schema/Schema.h"

#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

namespace server::demo {

namespace {

using platform::sql::Database;
using platform::text::Date;
using platform::text::Decimal;

QString money(qint64 grosze) { return Decimal::fromUnits(grosze, 2).toString(); }

int vatPeriod(int year, int month)
{
    if (month > 12) {
        ++year;
        month -= 12;
    }
    return Date::fromYmd(year, month, 2);
}

void resync(Database &db, const char *table, const char *column)
{
    for (const QString &sql : schema::resyncIdentitySql(db.engine(), QString::fromLatin1(table), QString::fromLatin1(column)))
        db.exec(sql);
}

void fillOwnersAndOptions(Database &db)
{
    const int from2000 = Date::fromYmd(2000, 1, 1);
    db.exec(QStringLiteral("INSERT INTO WLASCICIELE (ID_WLASC, ID_FIRMY, NAZWISKO, IMIE_1, IMIE_2, DATA_UR, PESEL) "
                           "VALUES (1, ?, 'KOWALSKI', 'JAN', 'PIOTR', ?, '70050712347')"),
            {kDemoFirm, Date::fromYmd(1970, 5, 7)});
    db.exec(QStringLiteral("INSERT INTO ADRESY_WLASC (ID_WLASC, TYP_ADRESU, DATA_OD, WOJEWODZTWO, POWIAT, GMINA, ULICA, NR_DOMU, "
                           "NR_LOKALU, MIEJSCOWOSC, KOD_POCZTOWY, POCZTA) "
                           "VALUES (1, 'M', ?, 'mazowieckie', 'Warszawa', 'Warszawa', ?, '10', '5', 'Warszawa', '00-001', 'Warszawa')"),
            {from2000, QStringLiteral("Marszałkowska")});
    resync(db, "WLASCICIELE", "ID_WLASC");

    db.exec(QStringLiteral("INSERT INTO FIRMA (ID_FIRMY, NAZWA, NAZWA_PELNA, NIP, REGON, RODZAJ_PLATNIKA, STRUKT_WL_FIRMY, "
                           "KWARTALNY_VAT, MP, METODA_KASOWA, NOX, KORD2000, PELT) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1, 1, 0, 0, 0)"),
            {kCashMethodFirm, QStringLiteral("Beta Sp. z o.o."), QStringLiteral("Beta Spółka z ograniczoną odpowiedzialnością"),
             QStringLiteral("5260250274"), QStringLiteral("012345675"), QStringLiteral("osoba prawna"),
             QStringLiteral("spółka z o.o.")});
    db.exec(QStringLiteral("INSERT INTO LATA_OBROTOWE (ID_LATA_OBROT, ID_FIRMY, ROK_OBROTOWY, POCZATEK_ROKU, KONIEC_ROKU, "
                           "DATA_ZAMKNIECIA, ZAMKNIETY_OKRES, ZAMKNIETE_BO, STATUS) VALUES (?, ?, '2013', ?, ?, 0, 0, 0, 'O')"),
            {kCashMethodYear, kCashMethodFirm, Date::fromYmd(2013, 1, 1), Date::fromYmd(2013, 12, 31)});
    db.exec(QStringLiteral("INSERT INTO ADRESY_FIRMY (ID_FIRMY, TYP_ADRESU, DATA_OD, WOJEWODZTWO, POWIAT, GMINA, ULICA, NR_DOMU, "
                           "NR_LOKALU, MIEJSCOWOSC, KOD_POCZTOWY, POCZTA) "
                           "VALUES (?, 'S', ?, 'mazowieckie', 'Warszawa', 'Warszawa', 'Nowy Świat', '20', '', 'Warszawa', '00-029', "
                           "'Warszawa')"),
            {kCashMethodFirm, from2000});
    db.exec(QStringLiteral("INSERT INTO URZEDY_FIRMY (ID_FIRMY, ID_URZEDU, TYP_URZEDU, DATA_OD) VALUES (?, 1, 'US', ?)"),
            {kCashMethodFirm, from2000});
    resync(db, "FIRMA", "ID_FIRMY");
    resync(db, "LATA_OBROTOWE", "ID_LATA_OBROT");

    // Payroll document type and journal, settlement period, proportion, where e-declarations go.
    const struct {
        int firm;
        int year;
        int option;
        const char *value;
    } options[] = {
        {kDemoFirm, kDemoYear, 177, "LP"},
        {kDemoFirm, kDemoYear, 178, "PLA"},
        {kDemoFirm, kDemoYear, 193, "miesięczna"},
        {kDemoFirm, kDemoYear, 226, "80"},
        {kDemoFirm, kDemoYear, 306, "do bazy"},
        {kCashMethodFirm, kCashMethodYear, 193, "kwartalna"},
        {kCashMethodFirm, kCashMethodYear, 226, "100"},
        {kCashMethodFirm, kCashMethodYear, 306, "do pliku"},
    };
    for (const auto &o : options)
        db.exec(QStringLiteral("INSERT INTO OPCJE_SYSTEMOWE (ID_FIRMY, ID_LATA_OBROT, ID_OPCJE, NAZWA_WARTOSCI) VALUES (?, ?, ?, ?)"),
                {o.firm, o.year, o.option, QString::fromUtf8(o.value)});
}

// One register row of a month: register, group, rate, net and tax in grosze,
// the contractor (code of KONTRAHENT), the deduction mode and the marks.
struct RegisterRow {
    const char *type;
    int group;
    int rate;
    qint64 net;
    qint64 tax;
    int contractor;
    int deduction = 0;
    int mark = 0;
    int wdt = 0;
};

// Every box query of the 2013 forms finds rows: domestic sales at each rate,
// exempt, 0% and "--", export, supplies abroad (services of art. 100 marked 2),
// intra-community supplies and acquisitions (triangular ones too), purchases
// deducted in full and by proportion, fixed assets, reverse charge, import of
// services and of goods under art. 33a.
const RegisterRow kMonthlyRows[] = {
    {"S", 101, 11, 1000000, 230000, 1},
    {"S", 101, 12, 200000, 16000, 2},
    {"S", 101, 8, 100000, 5000, 2},
    {"S", 101, 4, 50000, 0, 1},
    {"S", 101, 3, 30000, 0, 1},
    {"S", 101, 13, 40000, 0, 2},
    {"S", 103, 3, 80000, 0, 5},
    {"S", 105, 10, 40000, 0, 5, 0, 2},
    {"D", 151, 3, 120000, 0, 5, 0, 0, 1},
    {"D", 153, 3, 30000, 0, 5},
    {"N", 170, 11, 100000, 23000, 6},
    {"N", 174, 11, 20000, 4600, 6},
    {"Z", 130, 11, 400000, 92000, 3},
    {"Z", 130, 11, 100000, 23000, 4, 1},
    {"Z", 132, 11, 300000, 69000, 3},
    {"Z", 136, 13, 50000, 11500, 3},
    {"Z", 137, 11, 30000, 6900, 4},
    {"Z", 138, 11, 60000, 13800, 5},
    {"Z", 141, 11, 70000, 16100, 6},
};

const RegisterRow kOldFormRows[] = {
    {"S", 1, 4, 200000, 0, 1},
    {"S", 2, 3, 150000, 0, 5, 0, 1},
    {"S", 4, 3, 50000, 0, 2},
    {"S", 5, 5, 20000, 600, 2},
    {"S", 5, 6, 30000, 5100, 1},
    {"S", 7, 2, 100000, 7000, 2},
    {"S", 8, 1, 500000, 110000, 1},
    {"Z", 11, 1, 80000, 17600, 3},
    {"Z", 12, 1, 40000, 8800, 4},
    {"Z", 13, 1, 300000, 66000, 3},
    {"Z", 14, 1, 60000, 13200, 4},
    {"Z", 13, 1, 20000, 4400, 3, 2},
};

struct DocumentKind {
    const char *type;
    const char *ledgerType;
    const char *journal;
};
constexpr DocumentKind kDocumentKinds[] = {{"S", "FS", "SPR"}, {"D", "WDT", "SPR"}, {"N", "WNT", "ZAK"}, {"Z", "FZ", "ZAK"}};

class Register {
public:
    explicit Register(Database &db) : m_db(db) {}

    // Rows of 2013 of the first firm belong to a ledger document; others stand alone.
    void add(int firm, int month, const RegisterRow &row, int paidMonth = 0, bool cashMethod = false, int year = 2013)
    {
        const int period = vatPeriod(year, month);
        const qint64 header = firm == kDemoFirm && year == 2013 ? ledgerHeader(month, row) : 0;
        const auto partner = m_db.select(QStringLiteral("SELECT NAZWA_PELNA, NIP, SYM_KRAJU, MIEJSCOWOSC FROM KONTRAHENT "
                                                        "WHERE ID_FIRMY = ? AND KOD_KONTRAHENTA = ?"),
                                         {kDemoFirm, row.contractor});
        const QString country = partner.value(0, 2).toString().left(2);
        m_db.exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_LATA_OBROT, ID_NAG_DOK, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, "
                                 "KW_NETTO, KW_PODATKU, KW_BRUTTO, KW_NETTO_W, KW_PODATKU_W, KW_BRUTTO_W, SYM_WALUTY, ID_KONTR, "
                                 "NAZWA, ADRES, NIP, KOD_KRAJU, ODLICZENIE, ID_VAT_GRUPY_ZNACZNIK, ZNACZNIK_1, MP, DATA_OKRESU_MK, "
                                 "MARZA, OPIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 'PLN', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                  {firm, year != 2013 ? QVariant() : QVariant(firm == kDemoFirm ? kDemoYear : kCashMethodYear),
                   header ? QVariant(header) : QVariant(), row.group, row.rate, QString::fromLatin1(row.type), period,
                   money(row.net), money(row.tax), money(row.net + row.tax),
                   row.contractor, partner.value(0, 0), partner.value(0, 3), partner.value(0, 1),
                   country == QLatin1String("PL") ? QVariant() : QVariant(country), row.deduction, row.mark, row.wdt,
                   cashMethod ? 1 : 0, paidMonth ? QVariant(vatPeriod(year, paidMonth)) : QVariant(),
                   QStringLiteral("Rejestr %1, grupa %2").arg(QLatin1String(row.type)).arg(row.group)});
    }

private:
    qint64 ledgerHeader(int month, const RegisterRow &row)
    {
        const DocumentKind *kind = &kDocumentKinds[0];
        for (const DocumentKind &k : kDocumentKinds)
            if (QLatin1String(k.type) == QLatin1String(row.type))
                kind = &k;
        const int date = Date::fromYmd(2013, month, 10 + (m_number % 15));
        const QString number = QStringLiteral("%1/%2/%3/2013").arg(QLatin1String(kind->ledgerType)).arg(++m_number).arg(month);
        return m_db.insertReturningId(
            QStringLiteral("INSERT INTO NAG_DOK (ID_FIRMY, ID_LATA_OBROT, ID_TYP_DOK, ID_PACZKA, KON_ID, NR_DOK_ORG, DATA_DOK_ORG, "
                           "DATA_OPER_GOSP, DATA_WPLYWU, DATA_KSIEG, DATA_OKRESU, OPIS_DOK, CZY_KOREKTA, SYM_WALUTY) "
                           "VALUES (?, ?, (SELECT MIN(ID_TYP_DOK) FROM TYP_DOK WHERE ID_FIRMY = ? AND SYM_TYP_DOK_UZ = ?), "
                           "(SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = ?), "
                           "?, ?, ?, ?, ?, ?, ?, ?, ?, 'PLN') RETURNING ID_NAG_DOK"),
            {kDemoFirm, kDemoYear, kDemoFirm, QString::fromLatin1(kind->ledgerType), kDemoFirm, kDemoYear,
             QString::fromLatin1(kind->journal), row.contractor, number, date, date, date, date, Date::fromYmd(2013, month, 1),
             QStringLiteral("Dokument VAT %1").arg(number), row.net < 0 ? 1 : 0});
    }

    Database &m_db;
    int m_number = 0;
};

void fillVatRegister(Database &db)
{
    Register vat(db);
    for (int month = 1; month <= 12; ++month) {
        for (RegisterRow row : kMonthlyRows) {
            // Row 3a (art. 129) in March; services from VAT taxpayers (row 11a) in March.
            if (month == 3 && row.group == 101 && row.rate == 3)
                row.mark = 1;
            if (month == 3 && row.group == 138)
                row.mark = 3;
            vat.add(kDemoFirm, month, row);
        }
    }
    // A correction of June's sale at 23%, a WNT of a fixed asset and a new means of transport in September.
    vat.add(kDemoFirm, 6, {"S", 101, 11, -100000, -23000, 1});
    vat.add(kDemoFirm, 6, {"Z", 130, 11, -50000, -11500, 3});
    vat.add(kDemoFirm, 9, {"N", 172, 11, 250000, 57500, 6});
    vat.add(kDemoFirm, 9, {"N", 176, 11, 80000, 18400, 6});
    // Cash-method rows of the first firm: a sale paid the next month and a purchase still unpaid.
    vat.add(kDemoFirm, 4, {"S", 101, 11, 200000, 46000, 2}, 5, true);
    vat.add(kDemoFirm, 4, {"Z", 130, 11, 100000, 23000, 4}, 0, true);

    // 2003 for the oldest forms, whose boxes follow the groups of the first set:
    // exempt, export and domestic 0% (row 20a marked), 3% and 17% for the two
    // free-rate rows, 7% and 22%, purchases of fixed assets and of other goods for
    // taxed and for mixed sales, and a purchase whose deduction waits a month.
    for (int month = 1; month <= 12; ++month)
        for (const RegisterRow &row : kOldFormRows)
            vat.add(kDemoFirm, month, row, 0, false, 2003);
    const struct {
        const char *group;
        const char *code;
        const char *amount;
    } opening[] = {
        {"PDO", "pn1", "9000"}, {"PDO", "pn2", "8500"}, {"PDO", "pn3", "8000"}, {"PDO", "pn4", "9500"}, {"PDO", "pn5", "7000"},
        {"PDO", "on1", "11000"}, {"PDO", "on2", "10500"}, {"PDO", "on3", "10000"}, {"PDO", "on4", "11500"}, {"PDO", "on5", "9000"},
        {"ZNR", "n41", "1000"}, {"ZNR", "n42", "220"}, {"ZNR", "n43", "500"}, {"ZNR", "n44", "110"},
        {"ZNR", "n45", "2000"}, {"ZNR", "n46", "440"}, {"ZNR", "n47", "300"}, {"ZNR", "n48", "66"},
    };
    for (const auto &o : opening)
        db.exec(QStringLiteral("INSERT INTO DEKLARACJE_POCZ (ID_FIRMY, TYP_WSKAZNIKA, TYP_KWOTY, KWOTA) VALUES (?, ?, ?, ?)"),
                {kDemoFirm, QString::fromLatin1(o.group), QString::fromLatin1(o.code), QString::fromLatin1(o.amount)});

    // The small taxpayer on the cash method: sales and purchases counted when paid,
    // most in their month or the next, one of each quarter still unpaid at the year's end.
    for (int month = 1; month <= 12; ++month) {
        const int paid = month % 3 == 0 ? month + 1 : month;
        vat.add(kCashMethodFirm, month, {"S", 101, 11, 300000 + month * 1000, 69000 + month * 230, 1}, paid, true);
        vat.add(kCashMethodFirm, month, {"S", 101, 12, 50000, 4000, 2}, month, true);
        vat.add(kCashMethodFirm, month, {"Z", 130, 11, 120000, 27600, 3}, paid, true);
        vat.add(kCashMethodFirm, month, {"Z", 132, 11, 40000, 9200, 4}, month, true);
        if (month % 3 == 2) {
            vat.add(kCashMethodFirm, month, {"S", 101, 11, 10000, 2300, 2}, 0, true);
            vat.add(kCashMethodFirm, month, {"Z", 130, 11, 8000, 1840, 3}, 0, true);
        }
    }
}

const DemoStepRegistrar ownersStep({500, QStringLiteral("Właściciel, opcje firmy, druga firma (mały podatnik, metoda kasowa)"),
                                    fillOwnersAndOptions});
const DemoStepRegistrar vatRegisterStep({501, QStringLiteral("Rejestry VAT 2013 obu firm, rejestr 2003 i dane początkowe"),
                                         fillVatRegister});

} // namespace

} // namespace server::demo
