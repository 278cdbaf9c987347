// Intra-community trade of the first quarter of 2014: deliveries (one of them
// triangular), acquisitions and services in several countries and months,
// with the VAT-UE(2) filed for that quarter and its VAT-UEK. The filed
// statement misses a delivery and a service and declared one acquisition too
// high, so the correction the register gives today is the one stored.
#include "Demo.h"

#include "platform/text/Date.h"

namespace server::demo {

namespace {

using platform::sql::Database;
using platform::text::Date;

// One register row in plain C strings, so the table below is a constant array. The amount stays
// text until it is bound, which means no floating-point rounding touches it on the way to SQL.
struct EuEntry {
    const char *type;
    int group;
    int rate;
    int month;
    const char *country;
    const char *nip;
    const char *net;
    int mark;
    int groupMarker; // -1 = none
};

const EuEntry kEntries[] = {
    {"D", 151, 3, 1, "DE", "DE123456789", "10000.40", 1, -1},
    {"D", 151, 3, 2, "DE", "DE123456789", "5000.10", 1, -1},
    {"D", 151, 3, 3, "FR", "FR40303265045", "2500.50", 1, -1},
    {"D", 153, 3, 3, "DE", "DE123456789", "1200.00", 1, -1},
    {"N", 170, 11, 2, "CZ", "CZ12345678", "3000.00", 0, -1},
    {"N", 170, 11, 3, "IT", "IT00743110157", "800.49", 0, -1},
    {"N", 174, 11, 3, "CZ", "CZ12345678", "400.00", 0, -1},
    {"S", 105, 11, 1, "SK", "SK2020123456", "1500.50", 0, 2},
    {"S", 105, 11, 3, "AT", "ATU12345678", "700.00", 0, 2},
};

// Field numbers and values of the stored statement and correction.
struct StoredRow {
    const char *field;
    const char *value;
};
// Each value is country, number, whole amount and a 0 or 1, joined by exclamation marks. Against
// the entries above, FR 2501 and AT 700 are absent, and IT reads 900 instead of 800.
const StoredRow kStatementRows[] = {
    {"z10001", "DE!DE123456789!15001!0"}, {"z10002", "DE!DE123456789!1200!1"}, {"z50001", "CZ!CZ12345678!3000!0"},
    {"z50002", "CZ!CZ12345678!400!1"},    {"z50003", "IT!IT00743110157!900!0"}, {"z80001", "SK!SK2020123456!1501!0"},
};
// Rows come in pairs, the state before and then the state after. An added row has the empty value
// "!!0!0" as its first half, as for FR and AT; the IT pair goes from 900 to 800.
const StoredRow kCorrectionRows[] = {
    {"z10001", "!!0!0"}, {"z10002", "FR!FR40303265045!2501!0"}, {"z50001", "IT!IT00743110157!900!0"},
    {"z50002", "IT!IT00743110157!800!0"}, {"z80001", "!!0!0"}, {"z80002", "AT!ATU12345678!700!0"},
};

void fillEuTrade(Database &db)
{
    // Net is bound to both KW_NETTO and KW_BRUTTO because the tax is a literal 0. A groupMarker of
    // -1 becomes a null QVariant, so the column holds NULL and not -1.
    for (const EuEntry &e : kEntries)
        db.exec(QStringLiteral("INSERT INTO VAT (ID_FIRMY, ID_GRUPY, ID_STAWKI, TYP_REJESTRU, DATA_OKRESU, KW_NETTO, KW_PODATKU, "
                               "KW_BRUTTO, SYM_WALUTY, NIP, KOD_KRAJU, ZNACZNIK_1, ID_VAT_GRUPY_ZNACZNIK, MP, OPIS) "
                               "VALUES (?, ?, ?, ?, ?, ?, 0, ?, 'PLN', ?, ?, ?, ?, 0, ?)"),
                {kDemoFirm, e.group, e.rate, QString::fromLatin1(e.type), Date::fromYmd(2014, e.month, 2), QString::fromLatin1(e.net),
                 QString::fromLatin1(e.net), QString::fromLatin1(e.nip), QString::fromLatin1(e.country), e.mark,
                 e.groupMarker < 0 ? QVariant() : QVariant(e.groupMarker),
                 QStringLiteral("Obrót wewnątrzwspólnotowy, rejestr %1").arg(QLatin1String(e.type))});

    const QString nip = db.scalar(QStringLiteral("SELECT NIP FROM FIRMA WHERE ID_FIRMY = ?"), {kDemoFirm}).toString();
    // Both declarations carry the last month of the quarter as their period, on day 2 like the
    // register rows.
    const int period = Date::fromYmd(2014, 3, 2);
    // The row arrays have different lengths, so each entry keeps a pointer together with its
    // count; std::size must be taken here, while the array type is still known.
    const struct {
        int lp;
        const char *kind;
        int correction;
        int created;
        const StoredRow *rows;
        int rowCount;
    } filed[] = {{1, "VAT-UE", 0, Date::fromYmd(2014, 4, 10), kStatementRows, int(std::size(kStatementRows))},
                 {2, "VAT-UEK", 1, Date::fromYmd(2014, 5, 6), kCorrectionRows, int(std::size(kCorrectionRows))}};
    for (const auto &f : filed) {
        // The header goes in first because its returned id is the key that ties all the field rows
        // below to this declaration.
        const qint64 id = db.insertReturningId(
            QStringLiteral("INSERT INTO DEKLARACJE_NAG (ID_DEKLARACJE_WZORZEC, ID_FIRMY, DATA_OKRESU, LP, INFO_2, STATUS_2, "
                           "DATA_SYSTEMOWA, ID_UZYT, DATA_SYSTEMOWA_P, ID_UZYT_P, BLOKADA, STATUS_1, STATUS_1_DATA, INFO_1, "
                           "ID_DOKUMENTU_PODSTAWOWEGO) VALUES (42, ?, ?, ?, ?, ?, ?, 'ADM', 0, '', '', 0, 0, ?, 0) "
                           "RETURNING ID_DEKLARACJE_NAG"),
            {kDemoFirm, period, f.lp, QString::fromLatin1(f.kind), f.correction, f.created,
             f.correction ? QStringLiteral("Korekta: dostawa do Francji, usługa w Austrii, nabycie z Włoch")
                          : QStringLiteral("Informacja podsumowująca za I kwartał 2014")});
        // Every header box of the form: a quarterly statement has no month and the quarter in box 5.
        QHash<int, QString> boxes{{1, nip},
                                  {4, QStringLiteral("  ")},
                                  {5, QStringLiteral("01")},
                                  {6, QStringLiteral("2014")},
                                  {7, QStringLiteral("Urząd Skarbowy Warszawa-Śródmieście")},
                                  {8, QStringLiteral("1")},
                                  {9, QStringLiteral("Telvo Demo Sp. z o.o.")},
                                  {10, QStringLiteral("POLSKA")},
                                  {23, QStringLiteral("Anna")},
                                  {24, QStringLiteral("Zielińska")},
                                  {25, QStringLiteral("22 555 01 01")},
                                  {26, QString::number(f.created)}};
        // Boxes 2 and 3 are left out, so 24 header rows are written: 1 and 4 to 26.
        QList<int> numbers{1};
        for (int n = 4; n <= 26; ++n)
            numbers << n;
        // Boxes 11 to 22 have no entry in the hash, so value() gives a null string for them and
        // COALESCE makes it an empty one. The row exists even when the box is blank.
        for (int n : numbers)
            db.exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) "
                                   "VALUES (?, 0, ?, COALESCE(?, ''))"),
                    {id, QString::number(n), boxes.value(n)});
        // These rows share the table with the boxes; NR_POLA is text, so "z10001" and "26" can
        // stand side by side.
        for (int i = 0; i < f.rowCount; ++i)
            db.exec(QStringLiteral("INSERT INTO DEKLARACJE_POZ (ID_DEKLARACJE_NAG, NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA) VALUES (?, 0, ?, ?)"),
                    {id, QString::fromLatin1(f.rows[i].field), QString::fromLatin1(f.rows[i].value)});
    }
}

// Constructing this object at program start hands the step over, so fillEuTrade needs no direct
// call in the code here.
const DemoStepRegistrar euTradeStep({550, QStringLiteral("Obrót wewnątrzwspólnotowy I kwartału 2014, VAT-UE i VAT-UEK"), fillEuTrade});

} // namespace

} // namespace server::demo
