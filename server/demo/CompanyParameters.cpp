// The demonstration firm's global parameters: a two-level tree of groups,
// parameters edited with a drop list, with an entry and read-only ones, and
// the firm's own values of a few of them.
#include "Demo.h"

namespace server::demo {

namespace {

// A node of the tree. No parent is stored: the place follows from treeKey, where a child's key is
// its parent's plus a dot and two digits, so 02.01 (VAT) lies under 02 (PODAT). The level must
// equal the number of parts in the key. The pointers refer to string literals, so nothing has to
// be freed.
struct Group {
    const char *code;
    const char *name;
    int level;
    const char *treeKey;
};

// Parents stand before their children, and with two-digit parts a plain text sort of the keys
// gives the same order.
const Group kGroups[] = {
    {"OGOLNE", "Ustawienia ogólne", 1, "01"},
    {"KSIEG", "Księgowanie", 2, "01.01"},
    {"DOKUM", "Dokumenty księgowe", 2, "01.02"},
    {"PODAT", "Podatki", 1, "02"},
    {"VAT", "Podatek VAT", 2, "02.01"},
    {"PIT", "Podatek dochodowy", 2, "02.02"},
    {"IMPEX", "Import i eksport", 1, "03"},
    {"IMPORT", "Import dokumentów", 2, "03.01"},
};

// Fields stand in the order of the columns that fillCompanyParameters writes. An empty text means
// that the parameter has no such property.
struct Parameter {
    const char *code;
    const char *name;
    const char *kind; // "C" drop list, "E" entry, "L" shown only
    // Empty for the parameters that are shown only.
    const char *picture;
    // Filled for drop lists alone: pairs of a shown text and, after #, the value it stands for,
    // all parted by |. In "Tak|#T|Nie|#N" the user sees Tak or Nie, and T or N is the value.
    const char *allowed;
    // For a drop list this is one of the values of allowed without its #, such as M for
    // "Miesięczny|#M|Kwartalny|#K".
    const char *defaultValue;
    const char *description;
    // Must be a code from kGroups. A group with subgroups may hold parameters of its own, as
    // OGOLNE does, or none, as PODAT.
    const char *group;
};

// The code is the key by which kFirmValues refers to a definition, so renaming one here means
// renaming it there as well.
const Parameter kParameters[] = {
    {"FIRMA_KOD_POCZTOWY", "Kod pocztowy siedziby firmy", "E", "@P##-###P", "", "",
     "Kod pocztowy siedziby podatnika, drukowany w nagłówkach zestawień i deklaracji.", "OGOLNE"},
    {"FIRMA_WERSJA_DANYCH", "Wersja struktury danych firmy", "L", "", "", "",
     "Numer wersji struktury danych, nadawany przy aktualizacji programu. Parametru nie można zmieniać.", "OGOLNE"},
    {"KSIEG_AUTO_NUMERACJA", "Automatyczna numeracja zapisów w dzienniku", "C", "@s3", "Tak|#T|Nie|#N", "T",
     "Gdy włączona, kolejne zapisy w dzienniku otrzymują numery nadawane przez program w ramach roku obrotowego.", "KSIEG"},
    {"KSIEG_KONTROLA_BILANSU", "Kontrola zgodności stron Wn i Ma", "C", "@s3", "Tak|#T|Nie|#N", "T",
     "Dokument, w którym suma stron Wn różni się od sumy stron Ma, nie zostanie przeniesiony do dziennika.", "KSIEG"},
    {"KSIEG_DNI_ZAMKNIECIA", "Liczba dni na zamknięcie miesiąca", "E", "@n3", "", "10",
     "Po tylu dniach od końca miesiąca program ostrzega przed księgowaniem dokumentów w zamkniętym okresie.", "KSIEG"},
    {"DOK_PREFIKS_NUMERU", "Prefiks numeru polecenia księgowania", "E", "@s10", "", "PK",
     "Tekst poprzedzający numer dokumentu PK tworzonego przy imporcie, np. PK/2013/0001.", "DOKUM"},
    {"DOK_DOMYSLNY_OPIS", "Domyślny opis dokumentu księgowego", "E", "@s50", "", "Dokument księgowy",
     "Opis nadawany nowemu dokumentowi, gdy źródło danych nie podaje własnego.", "DOKUM"},
    {"VAT_OKRES_ROZLICZENIA", "Okres rozliczenia VAT", "C", "@s1", "Miesięczny|#M|Kwartalny|#K", "M",
     "Miesięczny: deklaracja VAT-7. Kwartalny: deklaracja VAT-7K (mały podatnik).", "VAT"},
    {"VAT_METODA_KASOWA", "Metoda kasowa rozliczania VAT", "C", "@s1", "Tak|#T|Nie|#N", "N",
     "Przy metodzie kasowej obowiązek podatkowy powstaje z dniem zapłaty; deklaracja liczona jest z rejestrów kasowych.", "VAT"},
    {"VAT_PROPORCJA", "Proporcja odliczenia VAT (%)", "E", "@n3", "", "100",
     "Wskaźnik proporcji z art. 90 ustawy o VAT, stosowany do zakupów związanych ze sprzedażą opodatkowaną i zwolnioną.", "VAT"},
    {"PIT_FORMA_OPODATKOWANIA", "Forma opodatkowania", "C", "@s10",
     "Skala podatkowa|#SKALA|Podatek liniowy 19%|#LINIOWY|Ryczałt ewidencjonowany|#RYCZALT", "SKALA",
     "Forma opodatkowania dochodu właściciela, według której liczone są zaliczki na podatek dochodowy.", "PIT"},
    {"PIT_ZALICZKI", "Okres wpłat zaliczek", "C", "@s1", "Miesięczne|#M|Kwartalne|#K", "M",
     "Zaliczki kwartalne mogą wpłacać mali podatnicy i podatnicy rozpoczynający działalność.", "PIT"},
    {"IMP_DATA_KSIEGOWANIA", "Data księgowania importowanych dokumentów", "C", "@s1",
     "Data wystawienia|#W|Data sprzedaży|#S|Data operacji|#O", "W",
     "Która z dat dokumentu źródłowego staje się datą księgowania dokumentu w buforze.", "IMPORT"},
    {"IMP_KONTO_ROZRACHUNKOW", "Konto rozrachunków z odbiorcami", "E", "@s20", "", "200",
     "Konto syntetyczne, na którym księgowane są należności z importowanych faktur sprzedaży.", "IMPORT"},
    {"IMP_WERSJA_FORMATU", "Wersja formatu plików wymiany", "L", "", "", "2",
     "Wersja formatu plików wymiany obsługiwana przez tę instalację. Informacja tylko do odczytu.", "IMPORT"},
};

// The value is text whatever the parameter's kind, so a number of days is kept as "15"; for a drop
// list it is the part after #, not the shown text.
struct Value {
    const char *code;
    const char *value;
};

// Each parameter but DOK_DOMYSLNY_OPIS has a value here, which leaves that one with its
// definition's default alone. Several values repeat the default, while others differ from it:
// KSIEG_DNI_ZAMKNIECIA is 15 against 10, PIT_FORMA_OPODATKOWANIA is LINIOWY against SKALA.
const Value kFirmValues[] = {
    {"FIRMA_KOD_POCZTOWY", "00-950"},
    {"FIRMA_WERSJA_DANYCH", "13.2"},
    {"KSIEG_AUTO_NUMERACJA", "T"},
    {"KSIEG_KONTROLA_BILANSU", "T"},
    {"KSIEG_DNI_ZAMKNIECIA", "15"},
    {"DOK_PREFIKS_NUMERU", "PK"},
    {"VAT_OKRES_ROZLICZENIA", "M"},
    {"VAT_METODA_KASOWA", "N"},
    {"VAT_PROPORCJA", "100"},
    {"PIT_FORMA_OPODATKOWANIA", "LINIOWY"},
    {"PIT_ZALICZKI", "M"},
    {"IMP_DATA_KSIEGOWANIA", "W"},
    {"IMP_KONTO_ROZRACHUNKOW", "201"},
    {"IMP_WERSJA_FORMATU", "2"},
};

// Writes groups, then definitions, then values, so that a row naming a group or a parameter comes
// after the one it names. These are plain inserts with no look at what is already there, so the
// tables must not yet hold these rows.
void fillCompanyParameters(platform::sql::Database &db)
{
    for (const Group &g : kGroups)
        db.exec(QStringLiteral("INSERT INTO XV_PARAM_GRUPY (KOD_GRUPY, NAZWA_GRUPY, POZIOM, KOD_TREE) VALUES (?,?,?,?)"),
                {QString::fromUtf8(g.code), QString::fromUtf8(g.name), g.level, QString::fromUtf8(g.treeKey)});
    // The bound values are matched to the question marks by position. fromUtf8 is needed for the
    // Polish letters in the names and descriptions.
    for (const Parameter &p : kParameters)
        db.exec(QStringLiteral("INSERT INTO XV_PARAM_DEFINICJE (KOD_PARAM, NAZWA_PARAM, KONTROLKA, MASKA, DOST_WARTOSCI, "
                               "DOM_WARTOSC, OPIS, KOD_GRUPY) VALUES (?,?,?,?,?,?,?,?)"),
                {QString::fromUtf8(p.code), QString::fromUtf8(p.name), QString::fromUtf8(p.kind), QString::fromUtf8(p.picture),
                 QString::fromUtf8(p.allowed), QString::fromUtf8(p.defaultValue), QString::fromUtf8(p.description),
                 QString::fromUtf8(p.group)});
    // Only the values carry a firm's number; groups and definitions are written without one and so
    // are not tied to the demonstration firm.
    for (const Value &v : kFirmValues)
        db.exec(QStringLiteral("INSERT INTO XV_PARAM_WARTOSCI (ID_FIRMY, KOD_PARAM, WARTOSC) VALUES (?,?,?)"),
                {kDemoFirm, QString::fromUtf8(v.code), QString::fromUtf8(v.value)});
}

// Constructed during static initialisation, it passes on the fill function with its number and
// title. Nothing else in the anonymous namespace calls that function, so without this object the
// parameters would not be filled.
const DemoStepRegistrar companyParametersStep({110, QStringLiteral("Parametry globalne firmy"), fillCompanyParameters});

} // namespace

} // namespace server::demo
