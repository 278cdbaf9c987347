// The demonstration firm's VAT automata and user report sets: what the
// definitions export carries besides the chart, types and journals.
#include "Demo.h"

#include "platform/text/Date.h"

namespace server::demo {

using platform::sql::Database;

namespace {

// Each automaton becomes one VAT_AUT_NAG header, whose returned id ties its two VAT_AUT_POZ lines
// to it. The line array has a fixed size of two and the inner loop writes both slots, so an
// automaton added with a single line would still produce a second row, with group and rate 0.
void fillVatAutomata(Database &db)
{
    const struct {
        const char *name;
        const char *description;
        const char *account;
        // Kept as decimal text and cast to NUMERIC(15,2) by the insert, so the C++ side holds no
        // binary floating-point amount.
        const char *amount;
        const char *kind;
        struct Line {
            const char *debit, *credit, *description, *feature;
            // Ids of the VAT groups and rates seeded by the step with order 300: 101 is domestic
            // sales, 132 the purchase of fixed assets, 11 the 23% rate. Renumbering there has to
            // be repeated here.
            int group, rate;
        } lines[2];
    } automata[] = {
        {"Sprzedaż 23%", "Sprzedaż krajowa w stawce podstawowej", "201", "0.00", "S",
         {{"201", "700", "Netto sprzedaży", "KRAJ", 101, 11}, {"201", "221-1", "VAT należny", "KRAJ", 101, 11}}},
        {"Zakup 'środki trwałe'", "Nabycie środków trwałych – odliczenie w miesiącu", "202", "1500.50", "Z",
         {{"300", "202", "Netto zakupu", "ST", 132, 11}, {"221-2", "202", "VAT naliczony 'ST'", "ST", 132, 11}}},
    };
    for (const auto &a : automata) {
        const qint64 header = db.insertReturningId(
            QStringLiteral("INSERT INTO VAT_AUT_NAG (ID_FIRMY, ID_LATA_OBROT, ID_UZYT, KONTO, KWOTA, NAZWA, OPIS, CZY_GLOBALNY, "
                           "CZY_OPTYMAL, CZY_AKTYWNY, TYP) VALUES (?, ?, 'ADM', ?, CAST(? AS NUMERIC(15,2)), ?, ?, 0, 1, 1, ?) "
                           "RETURNING ID_AUT_NAG"),
            {kDemoFirm, kDemoYear, QString::fromLatin1(a.account), QString::fromLatin1(a.amount), QString::fromUtf8(a.name),
             QString::fromUtf8(a.description), QString::fromLatin1(a.kind)});
        for (const auto &l : a.lines)
            db.exec(QStringLiteral("INSERT INTO VAT_AUT_POZ (ID_AUT_NAG, CECHA1, CECHA2, CECHA3, CECHA4, ID_GRUPY, ID_RODZ_KWOT, "
                                   "ID_STAWKI, KONTO_WN, KONTO_MA, OPIS_POZYCJI) VALUES (?, ?, '', '', '', ?, 1, ?, ?, ?, ?)"),
                    {header, QString::fromLatin1(l.feature), l.group, l.rate, QString::fromLatin1(l.debit),
                     QString::fromLatin1(l.credit), QString::fromUtf8(l.description)});
    }
}

// Works in two passes: the set headers first, collecting their ids, then the lines, which find
// their header through the set's position. Formulas are keyed by line id, so each line has to
// return its id before they can be written.
void fillReportSets(Database &db)
{
    const int yearStart = platform::text::Date::fromYmd(2013, 1, 1);
    const int yearEnd = platform::text::Date::fromYmd(2013, 12, 31);
    const struct {
        const char *name;
        const char *kind;
        int columns;
        const char *mainLabel;
        // Three slots whatever the number of columns; an unused one is nullptr and is stored as an
        // empty label.
        const char *labels[3];
    } sets[] = {
        {"Rachunek wyników 'porównawczy'", "UZ", 2,
         "Rachunek zysków i strat w wariancie porównawczym sporządzony dla potrzeb zarządu firmy, obejmujący przychody "
         "netto ze sprzedaży, koszty działalności operacyjnej, pozostałe przychody i koszty operacyjne, przychody i koszty "
         "finansowe oraz wynik finansowy brutto i netto za bieżący rok obrotowy w układzie miesięcznym",
         {"Bieżący rok", "Poprzedni rok", nullptr}},
        {"Wykonanie budżetu", "BT", 3, "Wykonanie planu finansowego jednostki", {"Plan", "Wykonanie", "Różnica"}},
    };
    const struct {
        // Zero-based position in sets, used as an index into ids, so placing a new set before an
        // existing one shifts the values needed here.
        int set;
        int number;
        const char *symbol;
        const char *name;
        int level;
        const char *kind;
        // The first entry belongs to column 1; nullptr means that the line has no formula in that
        // column.
        const char *formulas[3];
    } lines[] = {
        {0, 1, "A", "Przychody netto ze sprzedaży i zrównane z nimi", 1, "S", {"OBROTY_MA('7*')", "OBROTY_MA('7*';-1)", nullptr}},
        {0, 2, "A.I",
         "Przychody netto ze sprzedaży produktów, towarów i materiałów, w tym od jednostek powiązanych, z uwzględnieniem "
         "dotacji przedmiotowych, opustów, rabatów i innych zmniejszeń, bez podatku od towarów i usług oraz podatku "
         "akcyzowego, wykazane zgodnie z zasadami przyjętymi w polityce rachunkowości jednostki 'Kowalski Handel' "
         "na dzień bilansowy",
         2, "P", {"OBROTY_MA('700')", "OBROTY_MA('700';-1)", nullptr}},
        {0, 3, "B", "Koszty działalności operacyjnej", 1, "S", {"OBROTY_WN('4*')", "OBROTY_WN('4*';-1)", nullptr}},
        {1, 1, "1", "Dochody", 1, "P", {"PLAN('D')", "WYKONANIE('D')", "[1]-[2]"}},
        {1, 2, "2", "Wydatki", 1, "P", {"PLAN('W')", "WYKONANIE('W')", "[1]-[2]"}},
    };
    QList<qint64> ids;
    for (const auto &s : sets) {
        QVariantList labels;
        for (const char *label : s.labels)
            labels << QString::fromUtf8(label ? label : "");
        // Thirteen placeholders take ten values listed here and the three appended labels, which
        // is why the label loop turns nullptr into an empty string instead of skipping it. The
        // bounds ending in _P are bound end first, following the column list.
        ids << db.insertReturningId(
            QStringLiteral("INSERT INTO ZESTAW_NAG (ID_FIRMY, NAZWA, OPIS, TYP, SEKWENCJA_OKRESOW, ILOSC_KOLUMN, CZY_ROZNE_DEFINICJE, "
                           "METODA_WYLICZANIA, DATA_OD, DATA_DO, DATA_DO_P, DATA_OD_P, WARIANT, ID_ZESTAW_GRUPA, ETYKIETA_0, "
                           "ETYKIETA_1, ETYKIETA_2, ETYKIETA_3, CZY_BO_1) VALUES (?, ?, ?, ?, 'M', ?, 1, 0, ?, ?, ?, ?, '', 0, ?, ?, ?, ?, 1) "
                           "RETURNING ID_ZESTAW_NAG"),
            QVariantList{kDemoFirm, QString::fromUtf8(s.name), QStringLiteral("Zestaw firmy demonstracyjnej"),
                         QString::fromLatin1(s.kind), s.columns, yearStart, yearEnd, yearEnd - 365, yearStart - 365,
                         QString::fromUtf8(s.mainLabel)}
                + labels);
    }
    for (const auto &l : lines) {
        const qint64 line = db.insertReturningId(
            QStringLiteral("INSERT INTO ZESTAW_POZ (ID_ZESTAW_NAG, LP, NAZWA, SYMBOL, POZIOM, IKONA, TYP) VALUES (?, ?, ?, ?, ?, 1, ?) "
                           "RETURNING ID_ZESTAW_POZ"),
            {ids[l.set], l.number, QString::fromUtf8(l.name), QString::fromLatin1(l.symbol), l.level, QString::fromLatin1(l.kind)});
        // The table numbers columns from 1, so formulas[0] goes to NR_KOLUMNY 1. This is an
        // update, not an insert: it takes effect where a row for the line and column already
        // exists, and otherwise changes nothing and raises no error.
        for (int column = 0; column < 3; ++column)
            if (l.formulas[column])
                db.exec(QStringLiteral("UPDATE ZESTAW_POZ_FORMULA SET FORMULA = ? WHERE ID_ZESTAW_POZ = ? AND NR_KOLUMNY = ?"),
                        {QString::fromLatin1(l.formulas[column]), line, column + 1});
    }
}

void fillDefinitions(Database &db)
{
    fillVatAutomata(db);
    fillReportSets(db);
}

// Order 600 comes after the firm and year of step 10 and after step 300, whose VAT group and rate
// ids the automata use.
const DemoStepRegistrar definitionsStep({600, QStringLiteral("Automaty VAT i zestawy raportów użytkownika"), fillDefinitions});

} // namespace

} // namespace server::demo
