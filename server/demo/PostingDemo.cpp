// The demonstration firm's ledger dictionaries (document types, journals, the
// chart of accounts), its warehouses, cash desk and bank account, cost-centre
// and budget dictionaries, the trade product's document types, and its data
// source of the trade product with the meta layer built for it.
#include "Demo.h"

#include "platform/text/Date.h"
#include "server/posting/MetaLayer.h"
#include "server/posting/SourceKinds.h"
#include "server/schema/Schema.h"

namespace server::demo {

namespace {

using platform::sql::Database;

// Runs after rows have been written with ids chosen by hand. Such inserts can leave the table's id
// generator behind, so the next generated id could collide with an existing row. The table and
// column names are passed as Latin-1, which suits plain ASCII identifiers only.
void resync(Database &db, const char *table, const char *column)
{
    // The statements depend on the database engine and may be more than one, so they are executed
    // one by one in the order returned.
    for (const QString &sql : schema::resyncIdentitySql(db.engine(), QString::fromLatin1(table), QString::fromLatin1(column)))
        db.exec(sql);
}

// Journals go in first because the second loop finds each one again by its code when it links a
// document type to it. Everything is written for kDemoFirm, and the journals also for kDemoYear.
void fillLedgerTypesAndJournals(Database &db)
{
    // The day is bound as an integer, not as a date string. It is spelled out here while the year
    // id comes from kDemoYear, so moving the demo to another year means looking at both.
    const int yearStart = platform::text::Date::fromYmd(2013, 1, 1);
    const struct {
        const char *code;
        const char *description;
    } journals[] = {{"SPR", "Sprzedaż"}, {"ZAK", "Zakupy"},        {"KAS", "Kasa"},
                    {"BAN", "Bank"},     {"PK", "Polecenia księgowania"}, {"PLA", "Płace"},
                    {"BO", "Bilans otwarcia"}};
    // Codes are plain ASCII and go through fromLatin1. Descriptions carry Polish letters and need
    // fromUtf8, since fromLatin1 would garble them. The same split holds for the other tables in
    // this code.
    for (const auto &j : journals)
        db.exec(QStringLiteral("INSERT INTO PACZKA (ID_FIRMY, ID_LATA_OBROT, KOD_PACZKI, OPIS_PACZKI, CZY_AKTYWNA, DATA, ID_UZYT) "
                               "VALUES (?, ?, ?, ?, 1, ?, 'ADM')"),
                {kDemoFirm, kDemoYear, QString::fromLatin1(j.code), QString::fromUtf8(j.description), yearStart});

    // The journal field must repeat a code from the journals array above. Several types may share
    // one journal: FZ, FR, WNT and SAD all go to ZAK.
    const struct {
        const char *user;
        const char *system;
        const char *name;
        const char *journal;
        int correction;
    } types[] = {
        {"FS", "FAS", "Faktura sprzedaży", "SPR", 0},
        {"FZ", "FAZ", "Faktura zakupu", "ZAK", 0},
        {"FR", "FAR", "Faktura VAT RR", "ZAK", 0},
        {"WDT", "WDT", "Wewnątrzwspólnotowa dostawa towarów", "SPR", 0},
        {"WNT", "WNT", "Wewnątrzwspólnotowe nabycie towarów", "ZAK", 0},
        {"SAD", "SAD", "Dokument odprawy celnej SAD", "ZAK", 0},
        {"RK", "RK", "Raport kasowy", "KAS", 0},
        {"WB", "WB", "Wyciąg bankowy", "BAN", 0},
        {"PK", "PK", "Polecenie księgowania", "PK", 0},
        {"LP", "LP", "Lista płac", "PLA", 0},
        {"UM", "UM", "Umowa cywilnoprawna", "PLA", 0},
        {"BO", "BO", "Bilans otwarcia", "BO", 0},
    };
    for (const auto &t : types) {
        // The row's fields are bound in a different order from the struct: system comes before
        // user, so the first entry stores FAS in SYM_TYP_DOK and FS in SYM_TYP_DOK_UZ. The name is
        // bound twice, as the type's name and as its default description. The returned id is
        // needed for the journal link that follows.
        const qint64 type = db.insertReturningId(
            QStringLiteral("INSERT INTO TYP_DOK (ID_FIRMY, SYM_TYP_DOK, SYM_TYP_DOK_UZ, NAZ_TYP_DOK_UZ, CZY_AKTYWNY, CZY_KOREKTA, CZY_ZLOZONY, "
                           "ID_UZYT, ID_RODZAJE_ROZRACH, DOMYSLNY_OPIS, DOMYSLNY_SLOWNIK) VALUES (?, ?, ?, ?, 1, ?, 0, 'ADM', '', ?, '') "
                           "RETURNING ID_TYP_DOK"),
            {kDemoFirm, QString::fromLatin1(t.system), QString::fromLatin1(t.user), QString::fromUtf8(t.name), t.correction,
             QString::fromUtf8(t.name)});
        // The journal's id is looked up inside the insert by firm, year and code, so the first
        // loop need not remember ids. A code that matches no journal selects no rows, and the type
        // would then stay without a link and without an error.
        db.exec(QStringLiteral("INSERT INTO PACZKA_TYPDOK (ID_PACZKA, ID_TYP_DOK) SELECT ID_PACZKA, ? FROM PACZKA "
                               "WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = ?"),
                {type, kDemoFirm, kDemoYear, QString::fromLatin1(t.journal)});
    }
}

// Joins two lists by synthetic number: for each synthetic account it writes the account's settings
// to KONTA_SYNT, then its level 1 row in WARTOSCI_KONT, then a level 2 row for each matching
// analytic. An analytic whose number is absent from the synthetic list would never be written.
void fillChartOfAccounts(Database &db)
{
    const struct {
        int number;
        const char *name;
        const char *kind;
        int settlements;
        // Null means the analytic accounts are not tied to a card file, as with 221 and 330.
        const char *card; // SYMBOL_KARTOTEKI of its analytic accounts
    } synthetic[] = {
        {100, "Kasa", "A", 0, nullptr},
        {130, "Rachunek bankowy", "A", 0, nullptr},
        {201, "Rozrachunki z odbiorcami", "R", 1, "KONTRAH"},
        {202, "Rozrachunki z dostawcami", "R", 1, "KONTRAH"},
        {221, "Rozrachunki z tytułu podatku VAT", "R", 0, nullptr},
        {231, "Rozrachunki z pracownikami", "R", 1, "PRACOWN"},
        {300, "Rozliczenie zakupu", "A", 0, nullptr},
        {330, "Towary", "A", 0, nullptr},
        {401, "Amortyzacja", "K", 0, nullptr},
        {402, "Zużycie materiałów i energii", "K", 0, nullptr},
        {404, "Wynagrodzenia", "K", 0, nullptr},
        {490, "Rozliczenie kosztów", "K", 0, nullptr},
        {700, "Sprzedaż towarów", "P", 0, nullptr},
        {730, "Wartość sprzedanych towarów w cenach zakupu", "K", 0, nullptr},
        {751, "Przychody finansowe", "P", 0, nullptr},
        {860, "Wynik finansowy", "W", 0, nullptr},
    };
    // One level 2 account. The suffix becomes the part after the dash in the account number, and
    // card is the id stored in ID_KARTOTEKI, with 0 where the synthetic account names no card
    // file.
    struct Analytic {
        int synthetic;
        QString suffix;
        QString name;
        int card;
    };
    QList<Analytic> analytics;
    // Suffix and card id are the same number, so 201-3 and 202-3 both point to KONTRAH card 3,
    // once as a customer and once as a supplier. The loop gives twelve accounts.
    for (int code = 1; code <= 6; ++code) {
        analytics << Analytic{201, QString::number(code), QStringLiteral("Odbiorca %1").arg(code), code};
        analytics << Analytic{202, QString::number(code), QStringLiteral("Dostawca %1").arg(code), code};
    }
    analytics << Analytic{221, QStringLiteral("1"), QStringLiteral("VAT należny"), 0}
              << Analytic{221, QStringLiteral("2"), QStringLiteral("VAT naliczony"), 0}
              << Analytic{231, QStringLiteral("1"), QStringLiteral("Pracownik 1"), 1}
              << Analytic{231, QStringLiteral("2"), QStringLiteral("Pracownik 2"), 2}
              << Analytic{330, QStringLiteral("1"), QStringLiteral("Magazyn 1"), 0}
              << Analytic{330, QStringLiteral("2"), QStringLiteral("Magazyn 2"), 0};

    for (const auto &s : synthetic) {
        // Must be known before the level 1 row is written, because that row's CZY_KONIEC depends
        // on it.
        bool hasAnalytics = false;
        for (const Analytic &a : analytics)
            hasAnalytics = hasAnalytics || a.synthetic == s.number;
        // The settlements flag fills three columns: CZY_ROZRACH, CZY_WIELOLETNIE and
        // CZY_DWUSALDOWE. CZY_MPK comes from integer division, so every account from 400 to 499
        // gets 1: 490 / 100 is 4, while 330 / 100 is 3 and gives 0.
        db.exec(QStringLiteral("INSERT INTO KONTA_SYNT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA_SYN, TYP_KONTA, CZY_ROZRACH, CZY_WIELOLETNIE, "
                               "CZY_WALUTOWE, CZY_ZEROWE_SALDO, CZY_DWUSALDOWE, CZY_MPK, CZY_BLOKADA) VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 0)"),
                {kDemoFirm, kDemoYear, s.number, QString::fromLatin1(s.kind), s.settlements, s.settlements, s.settlements,
                 s.number / 100 == 4 ? 1 : 0});
        // CZY_KONIEC is 0 when analytics follow and 1 otherwise, so 201 is not a final account but
        // 100 is. The card symbol is already set at this level for 201, 202 and 231, with card id
        // 0. Without a symbol an empty QVariant is bound instead of an empty string.
        db.exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, NAZWA_KONTA, "
                               "SYMBOL_KARTOTEKI, ID_KARTOTEKI, CZY_KONIEC, CZY_AKTYWNE) VALUES (?, ?, ?, ?, 1, ?, ?, 0, ?, 1)"),
                {kDemoFirm, kDemoYear, QString::number(s.number), s.number, QString::fromUtf8(s.name),
                 s.card ? QVariant(QString::fromLatin1(s.card)) : QVariant(), hasAnalytics ? 0 : 1});
        for (const Analytic &a : analytics) {
            if (a.synthetic != s.number)
                continue;
            // The account number is built from both parts, so 221 with suffix 2 becomes 221-2.
            // NR_KONTA_SYN still holds the bare 221, which ties the row to its synthetic account.
            // Level 2 is the deepest level here, hence CZY_KONIEC is fixed at 1.
            db.exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (ID_FIRMY, ID_LATA_OBROT, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL, NAZWA_KONTA, "
                                   "SYMBOL_KARTOTEKI, ID_KARTOTEKI, CZY_KONIEC, CZY_AKTYWNE) VALUES (?, ?, ?, ?, 2, ?, ?, ?, 1, 1)"),
                    {kDemoFirm, kDemoYear, QStringLiteral("%1-%2").arg(s.number).arg(a.suffix), s.number, a.name,
                     s.card ? QVariant(QString::fromLatin1(s.card)) : QVariant(), a.card});
        }
    }
}

// Places get fixed ids, and the generators are then brought into line with them. The cost-centre
// tree and the split schema instead use ids returned by the database, so their inserts must keep
// their order.
void fillPlacesAndCostCentres(Database &db)
{
    // The ids are given explicitly, so the table must not already hold rows 1 and 2.
    db.exec(QStringLiteral("INSERT INTO MAGAZYN (ID_MAGAZYNU, ID_FIRMY, SYMBOL, NAZWA, WYROZNIK_SYNCHRONIZACJI, LOKALIZACJA) VALUES "
                           "(1, ?, 'MAG1', 'Magazyn 1', '', 'Warszawa, Marszałkowska 10'), (2, ?, 'MAG2', 'Magazyn 2', '', 'Radom')"),
            {kDemoFirm, kDemoFirm});
    db.exec(QStringLiteral("INSERT INTO KASY_FIRMY (ID_KASY, ID_FIRMY, NAZWA) VALUES (1, ?, 'Kasa główna')"), {kDemoFirm});
    db.exec(QStringLiteral("INSERT INTO RACHUNEK_FIRMY (ID_RACHUNKU, ID_FIRMY, NAZWA, NUMER_RACHUNKU) "
                           "VALUES (1, ?, 'Rachunek podstawowy', '61 1090 1014 0000 0712 1981 2874')"),
            {kDemoFirm});
    // These calls have to follow the inserts above, because each generator is to be set according
    // to the rows already present.
    resync(db, "MAGAZYN", "ID_MAGAZYNU");
    resync(db, "KASY_FIRMY", "ID_KASY");
    resync(db, "RACHUNEK_FIRMY", "ID_RACHUNKU");

    // Ten rows result, two positions for each of the five indicators. Indicator 3 with position B
    // gets the code W3-B.
    for (int number = 1; number <= 5; ++number)
        for (const char *code : {"A", "B"})
            db.exec(QStringLiteral("INSERT INTO MPK_SLOWNIK_WSKAZNIK (ID_FIRMY, NR_WSKAZNIKA, KOD, NAZWA) VALUES (?, ?, ?, ?)"),
                    {kDemoFirm, number, QStringLiteral("W%1-%2").arg(number).arg(QLatin1String(code)),
                     QStringLiteral("Wskaźnik %1, pozycja %2").arg(number).arg(QLatin1String(code))});
    // The top of the tree has parent 0. It must be inserted before the two departments, since they
    // store its returned id as their parent.
    const qint64 root = db.insertReturningId(QStringLiteral("INSERT INTO MPK_DRZEWO_ELEMENT (ID_FIRMY, ID_NADRZEDNEGO, KOD, NAZWA) "
                                                            "VALUES (?, 0, 'FIRMA', 'Cała firma') RETURNING ID_ELEMENTU"),
                                             {kDemoFirm});
    const qint64 trade = db.insertReturningId(QStringLiteral("INSERT INTO MPK_DRZEWO_ELEMENT (ID_FIRMY, ID_NADRZEDNEGO, KOD, NAZWA) "
                                                             "VALUES (?, ?, 'HANDEL', 'Dział handlowy') RETURNING ID_ELEMENTU"),
                                              {kDemoFirm, root});
    const qint64 office = db.insertReturningId(QStringLiteral("INSERT INTO MPK_DRZEWO_ELEMENT (ID_FIRMY, ID_NADRZEDNEGO, KOD, NAZWA) "
                                                              "VALUES (?, ?, 'ADMIN', 'Administracja') RETURNING ID_ELEMENTU"),
                                               {kDemoFirm, root});
    const qint64 automaton = db.insertReturningId(QStringLiteral("INSERT INTO MPK_SCHEMAT_NAG (ID_FIRMY, NAZWA) VALUES (?, 'Podział 50/50') "
                                                                 "RETURNING ID_MPK_SCHEMAT_NAG"),
                                                  {kDemoFirm});
    // Each department takes 50 percent, so the two lines add up to 100; another department here
    // would need different shares. The node is stored as a path from the root, joined by a
    // semicolon: with root 1 and trade 2 the text is "1;2".
    for (const qint64 node : {trade, office})
        db.exec(QStringLiteral("INSERT INTO MPK_SCHEMAT_POZ (ID_MPK_SCHEMAT_NAG, PROCENT, DRZEWO_ZBIOR_ID) VALUES (?, 50, ?)"),
                {automaton, QStringLiteral("%1;%2").arg(root).arg(node)});

    // Symbols are kept as text because a leading zero matters, as in 031. Rows have no parent
    // column; only the type and level place them, although the level 2 symbols begin with their
    // level 1 symbol, as 75023 does with 750. Unlike the other dictionaries here, these rows carry
    // no firm id.
    const struct {
        const char *type;
        int level;
        const char *symbol;
        const char *name;
    } budget[] = {
        {"w", 1, "750", "Administracja publiczna"},
        {"w", 2, "75023", "Urzędy gmin"},
        {"w", 3, "421", "Zakup materiałów i wyposażenia"},
        {"w", 3, "430", "Zakup usług pozostałych"},
        {"w", 4, "0", "Bez dodatkowej cyfry"},
        {"d", 1, "756", "Dochody od osób prawnych i fizycznych"},
        {"d", 2, "75615", "Wpływy z podatku od nieruchomości"},
        {"d", 3, "031", "Podatek od nieruchomości"},
        {"d", 4, "0", "Bez dodatkowej cyfry"},
    };
    for (const auto &b : budget)
        db.exec(QStringLiteral("INSERT INTO BT_KLASYFIKACJA_SLOWNIK (TYP, POZIOM, SYMBOL, NAZWA) VALUES (?, ?, ?, ?)"),
                {QString::fromLatin1(b.type), b.level, QString::fromLatin1(b.symbol), QString::fromUtf8(b.name)});
}

// The trade product's document types. "DRS" and the order type are not posted.
void fillTradeProductTypes(Database &db)
{
    // Signatures differ by letter case alone in no pair, but a correction adds a small k to the
    // base signature, as FV and FVk show, so case and spelling must be kept. The order value is
    // not unique: four sales types share 1.
    const struct {
        const char *name;
        const char *kind;
        const char *signature;
        int order;
    } trade[] = {
        {"Faktura VAT", "S", "FV", 1},           {"Faktura VAT korygująca", "S", "FVk", 2},
        {"Faktura zaliczkowa", "S", "FN", 1},    {"Faktura walutowa", "S", "FW", 1},
        {"Faktura wewnątrzwspólnotowa", "S", "FUE", 1},
        {"Faktura zakupu", "Z", "FZ", 3},        {"Faktura zakupu korygująca", "Z", "FZk", 4},
        {"Paragon", "S", "PA", 101},             {"Dokument rozchodu sprzedaży", "S", "DRS", 5},
    };
    for (const auto &t : trade)
        db.exec(QStringLiteral("INSERT INTO TYP_DOKUMENTU_HANDLOWEGO (ID_FIRMY, NAZWA, TYP_DOKUMENTU, SYGNATURA, KOLEJNOSC, AKTYWNY) "
                               "VALUES (?, ?, ?, ?, ?, 1)"),
                {kDemoFirm, QString::fromUtf8(t.name), QString::fromLatin1(t.kind), QString::fromLatin1(t.signature), t.order});
    // REM and BO share order 5, so the order value cannot serve as a key. The group text holds
    // Polish letters, which is why it is converted with fromUtf8 below, unlike the one-letter kind
    // of the trade types.
    const struct {
        const char *name;
        const char *group;
        const char *signature;
        int order;
    } warehouse[] = {
        {"Przyjęcie zewnętrzne", "Przychód", "PZ", 1},   {"Korekta przyjęcia zewnętrznego", "Przychód", "PZk", 2},
        {"Wydanie zewnętrzne", "Rozchód", "WZ", 3},      {"Korekta wydania zewnętrznego", "Rozchód", "WZk", 4},
        {"Remanent", "Remanent", "REM", 5},              {"Bilans otwarcia magazynu", "Remanent", "BO", 5},
        {"Zamówienie od odbiorcy", "Zamówienie", "ZO", 6},
    };
    for (const auto &t : warehouse)
        db.exec(QStringLiteral("INSERT INTO TYP_DOKUMENTU_MAGAZYNOWEGO (ID_FIRMY, NAZWA, RODZAJ, SYGNATURA, KOLEJNOSC) VALUES (?, ?, ?, ?, ?)"),
                {kDemoFirm, QString::fromUtf8(t.name), QString::fromUtf8(t.group), QString::fromLatin1(t.signature), t.order});
    // Operation and direction are separate one-letter codes, so both are needed to tell rows
    // apart: KP and KW share operation k and differ only in direction, w against y. KOM is the
    // only row with direction c. This table gets no order value.
    const struct {
        const char *name;
        const char *operation;
        const char *signature;
        const char *direction;
    } finance[] = {
        {"Kasa przyjmie", "k", "KP", "w"},       {"Kasa wypłaci", "k", "KW", "y"},     {"Przelew otrzymany", "b", "PO", "w"},
        {"Przelew wychodzący", "b", "PW", "y"},  {"Bank przyjmie", "b", "BP", "w"},    {"Bank wypłaci", "b", "BW", "y"},
        {"Kompensata", "c", "KOM", "c"},         {"Inne wpływy", "i", "IW", "w"},      {"Inne wydatki", "i", "IY", "y"},
    };
    for (const auto &t : finance)
        db.exec(QStringLiteral("INSERT INTO TYP_DOKUMENTU_FINANSOWEGO (ID_FIRMY, NAZWA, RODZAJ_OPERACJI, SYGNATURA, KIERUNEK) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {kDemoFirm, QString::fromUtf8(t.name), QString::fromLatin1(t.operation), QString::fromLatin1(t.signature),
                 QString::fromLatin1(t.direction)});
}

// The trade product shares this database and delivers its documents unposted.
void fillTradeProductSource(Database &db)
{
    // The new id is kept because both meta layer calls below work on this source. The kind is cast
    // to a plain integer for binding, and the same kind is passed to buildDocumentTypes, so the
    // two must stay equal.
    const qint64 source = db.insertReturningId(
        QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA, "
                       "CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) VALUES (?, ?, 'ZQ-NOX', "
                       "'Dokumenty handlowe, magazynowe i finansowe', 0, 1, 0, 1, 0) RETURNING ID_QJ_ZRDANYCH"),
        {int(posting::KindNW), kDemoFirm});
    // The source row has to exist before this call, as its id is the key the meta layer is built
    // for.
    posting::buildDocumentTypes(db, int(source), posting::KindNW, true, true);
    posting::buildVariables(db, int(source));
}

// The fill functions are local to this file and nothing here calls them directly; constructing
// these namespace-scope objects during static initialization is what hands them over. A new fill
// function needs its own registrar, or it will not run.
const DemoStepRegistrar ledgerStep({200, QStringLiteral("Typy dokumentów i dzienniki księgi"), fillLedgerTypesAndJournals});
const DemoStepRegistrar chartStep({201, QStringLiteral("Plan kont"), fillChartOfAccounts});
const DemoStepRegistrar placesStep({202, QStringLiteral("Magazyny, kasa, rachunek, MPK, klasyfikacja budżetowa"), fillPlacesAndCostCentres});
const DemoStepRegistrar tradeTypesStep({203, QStringLiteral("Typy dokumentów handlowych, magazynowych i finansowych"),
                                        fillTradeProductTypes});
// The number leaves a gap after 203 and places the source behind the document type dictionaries of
// the same product.
const DemoStepRegistrar sourceStep({210, QStringLiteral("Źródło danych ZQ-NOX z metabazą"), fillTradeProductSource});

} // namespace

} // namespace server::demo
