/*
 * Declares the shape of the thirteen tables in a definitions exchange file; no row is read or
 * written here. Each table function builds its layout once, on the first call, from a table name,
 * a short code, an ordered field list and keys, and from then on hands out the same object by
 * reference. Callers share these objects and must not delete them. Rows of different tables belong
 * together through ID columns of the same name, as in the report sets, where header, position and
 * formula form a chain. allTables() gathers the layouts for code that handles the whole file,
 * while defaultExportName() only composes a path.
 */
#include "DefinitionsFile.h"

#include "product/ormit/Ormit.h"

#include <QDir>

namespace lusor1::definitionsfile {

namespace {

using namespace platform::files;

// These one-line helpers tie a storage type to a short word, so the tables below read as column
// lists. Changing the type behind one of them changes every column declared with it, in all tables
// at once, and with that the layout of the file.
ExchangeField flag(const QString &name) { return byteField(name); }
ExchangeField number(const QString &name) { return longField(name); }
ExchangeField small(const QString &name) { return shortField(name); }
ExchangeField text(const QString &name, int bytes) { return cstringField(name, bytes); }
ExchangeField fixed(const QString &name, int bytes) { return stringField(name, bytes); }
// An identifier held as a decimal of 19 digits instead of a long, enough for any positive 64-bit
// value. Only the two VAT automata tables use it; the other tables keep their identifiers in
// number().
ExchangeField id(const QString &name) { return decimalDigitsField(name, 19); }

// The three key helpers differ only in the kind: Primary, Unique or Duplicates. The names in the
// list must be spelled exactly like fields of the same layout, because nothing but the text
// connects a key to its columns.
ExchangeKey primary(const QString &name, const QStringList &fields) { return {name, fields, ExchangeKey::Primary, {}}; }
ExchangeKey unique(const QString &name, const QStringList &fields) { return {name, fields, ExchangeKey::Unique, {}}; }
ExchangeKey duplicates(const QString &name, const QStringList &fields) { return {name, fields, ExchangeKey::Duplicates, {}}; }

// Shared by both synthetic account tables, so they cannot drift apart. They agree in the first ten
// fields; with costCentre set, CZY_MPK follows as the eleventh and last, which leaves the order of
// the others untouched.
QList<ExchangeField> syntheticAccountFields(bool costCentre)
{
    QList<ExchangeField> fields{flag("CZY_BLOKADA"),    flag("CZY_DWUSALDOWE"),   flag("CZY_ROZRACH"),
                                flag("CZY_WALUTOWE"),   flag("CZY_WIELOLETNIE"),  flag("CZY_ZEROWE_SALDO"),
                                number("ID_FIRMY"),     number("ID_LATA_OBROT"), small("NR_KONTA_SYN"),
                                text("TYP_KONTA", 2)};
    if (costCentre)
        fields << flag("CZY_MPK");
    return fields;
}

} // namespace

QString family() { return QStringLiteral("ZQ-Telvo: definicje"); }

// The year's own identifier is the primary key. The two further keys start with ID_FIRMY and admit
// duplicates, so neither enforces that a firm has a given ROK_OBROTOWY only once.
const ExchangeLayout &lataObrotowe()
{
    static const ExchangeLayout layout(
        QStringLiteral("Lata_obrotowe"), QStringLiteral("LAT_EX"),
        {number("DATA_ZAMKNIECIA"), number("ZAMKNIETY_OKRES"), number("ID_LATA_OBROT"), number("ID_FIRMY"), number("KONIEC_ROKU"),
         number("POCZATEK_ROKU"), text("ROK_OBROTOWY", 51), number("ZAMKNIETE_BO"), fixed("STATUS", 1)},
        {primary("PK_LATA_OBROTOWE", {"ID_LATA_OBROT"}), duplicates("KEY_WG_IDFIRMY_IDLATAOBROT", {"ID_FIRMY", "ID_LATA_OBROT"}),
         duplicates("KEY_WG_ID_FIRMY_ROK_OBROTOWY", {"ID_FIRMY", "ROK_OBROTOWY"})});
    return layout;
}

const ExchangeLayout &kontaSyntetyczne()
{
    static const ExchangeLayout layout(QStringLiteral("Konta_syntetyczne"), QStringLiteral("KOS_EX"), syntheticAccountFields(false),
                                       {primary("PK_KONTA_SYNT", {"ID_FIRMY", "ID_LATA_OBROT", "NR_KONTA_SYN"})});
    return layout;
}

// Uses the same key name and key columns as kontaSyntetyczne(); the two layouts differ in table
// name, short code and the extra CZY_MPK field.
const ExchangeLayout &kontaSyntetyczneTelvo()
{
    static const ExchangeLayout layout(QStringLiteral("Konta_syntetyczne_telvo"), QStringLiteral("KOSF_EX"),
                                       syntheticAccountFields(true),
                                       {primary("PK_KONTA_SYNT", {"ID_FIRMY", "ID_LATA_OBROT", "NR_KONTA_SYN"})});
    return layout;
}

// An account is identified by firm, year and full number together, so the same NR_KONTA may occur
// again in another year. NR_KONTA_SYN repeats the key column of the synthetic account tables and
// has the same short type there.
const ExchangeLayout &wartosciKont()
{
    static const ExchangeLayout layout(
        QStringLiteral("Wartosci_kont"), QStringLiteral("WAK_EX"),
        {flag("CZY_KONIEC"), number("ID_KARTOTEKI"), flag("CZY_AKTYWNE"), text("SYMBOL_KARTOTEKI", 11), number("ID_FIRMY"),
         number("ID_LATA_OBROT"), text("NAZWA_KONTA", 101), text("NR_KONTA", 51), small("NR_KONTA_SYN"), number("POZIOM_ANAL")},
        {primary("PK_WARTOSCI_KONT", {"ID_FIRMY", "ID_LATA_OBROT", "NR_KONTA"})});
    return layout;
}

// ID_TYP_DOK alone is the primary key although the row also carries ID_FIRMY, so one file cannot
// hold the same identifier for two firms.
const ExchangeLayout &typyDokumentow()
{
    static const ExchangeLayout layout(
        QStringLiteral("Typy_dokumentow"), QStringLiteral("TYP_EX"),
        {flag("CZY_AKTYWNY"), flag("CZY_KOREKTA"), flag("CZY_ZLOZONY"), number("ID_FIRMY"), number("ID_TYP_DOK"),
         text("ID_UZYT", 9), text("NAZ_TYP_DOK_UZ", 51), text("SYM_TYP_DOK", 7), text("SYM_TYP_DOK_UZ", 7),
         fixed("ID_RODZAJE_ROZRACH", 1), text("DOMYSLNY_OPIS", 51), text("DOMYSLNY_SLOWNIK", 11)},
        {primary("PK_TYP_DOK", {"ID_TYP_DOK"})});
    return layout;
}

const ExchangeLayout &paczka()
{
    static const ExchangeLayout layout(QStringLiteral("Paczka"), QStringLiteral("PAC_EX"),
                                       {number("ID_FIRMY"), flag("CZY_AKTYWNA"), number("DATA"), number("ID_LATA_OBROT"),
                                        number("ID_PACZKA"), text("ID_UZYT", 9), text("KOD_PACZKI", 7), text("OPIS_PACZKI", 100)},
                                       {primary("PK_PACZKA", {"ID_PACZKA"})});
    return layout;
}

const ExchangeLayout &vatStawki()
{
    static const ExchangeLayout layout(QStringLiteral("VAT_Stawki"), QStringLiteral("VST_EX"),
                                       {flag("CZY_AKTYWNA"), number("DATA_DO"), number("DATA_OD"), number("ID_STAWKI"),
                                        text("NAZWA", 6), text("OPIS", 51), decimalDigitsField("WARTOSC", 5, 2)},
                                       {primary("PK_VAT_STAWKI", {"ID_STAWKI"})});
    return layout;
}

// ID_STAWKI is also the primary key of vatStawki(), and both declare it with number(), so the
// values compare without conversion.
const ExchangeLayout &vatGrupy()
{
    static const ExchangeLayout layout(QStringLiteral("VAT_Grupy"), QStringLiteral("VGR_EX"),
                                       {number("ID_GRUPY"), fixed("TYP", 1), number("ID_STAWKI"), text("NR_POZYCJI", 11),
                                        text("SKROT", 41), text("OPIS", 151), number("ID_VAT_GRUPY_NAG")},
                                       {primary("PK_VAT_GRUPY", {"ID_GRUPY"})});
    return layout;
}

// ID_FIRMY and ID_LATA_OBROT are 19-digit decimals here but longs in the year and account tables.
// Code that carries them from one table to the other has to allow for both types. ID_UZYT is
// narrower too: 7 bytes against 9 in typyDokumentow() and paczka().
const ExchangeLayout &automatyVatNag()
{
    static const ExchangeLayout layout(
        QStringLiteral("Automaty_VAT_nag"), QStringLiteral("VAN_EX"),
        {flag("CZY_GLOBALNY"), flag("CZY_OPTYMAL"), id("ID_AUT_NAG"), id("ID_FIRMY"), text("ID_UZYT", 7), text("KONTO", 61),
         decimalDigitsField("KWOTA", 15, 2), text("NAZWA", 31), text("OPIS", 101), flag("CZY_AKTYWNY"), fixed("TYP", 1),
         id("ID_LATA_OBROT")},
        {primary("PK_VAT_AUTOMATY_NAG", {"ID_AUT_NAG"})});
    return layout;
}

// Positions hang on their header through ID_AUT_NAG. FK_ID_AUT_NAG admits duplicates because one
// header may have many positions, while the pair of header and position is unique.
const ExchangeLayout &automatyVatPoz()
{
    static const ExchangeLayout layout(
        QStringLiteral("Automaty_VAT_poz"), QStringLiteral("VAP_EX"),
        {text("CECHA1", 6), text("CECHA2", 6), text("CECHA3", 6), text("CECHA4", 6), id("ID_AUT_NAG"), id("ID_AUT_POZ"),
         id("ID_GRUPY"), id("ID_RODZ_KWOT"), id("ID_STAWKI"), text("KONTO_MA", 61), text("KONTO_WN", 61), text("OPIS_POZYCJI", 51)},
        {primary("PK_VAT_AUTOMATY_POZ", {"ID_AUT_POZ"}), duplicates("FK_ID_AUT_NAG", {"ID_AUT_NAG"}),
         unique("KEY_WG_IDAUTNAG_IDAUTPOZ", {"ID_AUT_NAG", "ID_AUT_POZ"})});
    return layout;
}

const ExchangeLayout &zestawNag()
{
    // The lambda runs once, when the static is initialised, because the numbered columns come from
    // loops and do not fit a plain initialiser. The result has 55 fields: 15 written out, then 20
    // labels, then 20 flags.
    static const ExchangeLayout layout = [] {
        QList<ExchangeField> fields{number("ID_ZESTAW_NAG"),      text("NAZWA", 51),         text("OPIS", 101),
                                    fixed("TYP", 2),              text("SEKWENCJA_OKRESOW", 21), number("ILOSC_KOLUMN"),
                                    number("CZY_ROZNE_DEFINICJE"), number("METODA_WYLICZANIA"), number("DATA_OD"),
                                    number("DATA_DO"),            number("DATA_DO_P"),       number("DATA_OD_P"),
                                    text("WARIANT", 51),          number("ID_ZESTAW_GRUPA"), text("ETYKIETA_0", 501)};
        // The numbers run from 1 to 20 without a leading zero, giving ETYKIETA_1 to ETYKIETA_20.
        // ETYKIETA_0 stands apart above because it is 501 bytes wide, not 31.
        for (int i = 1; i <= 20; ++i)
            fields << text(QStringLiteral("ETYKIETA_%1").arg(i), 31);
        for (int i = 1; i <= 20; ++i)
            fields << flag(QStringLiteral("CZY_BO_%1").arg(i));
        return ExchangeLayout(QStringLiteral("Zestaw_nag_ei"), QStringLiteral("ZEN_EX"), fields,
                              {primary("PK_ZESTAW_NAG", {"ID_ZESTAW_NAG"})});
    }();
    return layout;
}

// LP is indexed within a set but may repeat there, so it gives an order, not an identity;
// ID_ZESTAW_POZ identifies the row.
const ExchangeLayout &zestawPoz()
{
    static const ExchangeLayout layout(
        QStringLiteral("Zestaw_poz_ei"), QStringLiteral("ZEP_EX"),
        {number("ID_ZESTAW_NAG"), number("ID_ZESTAW_POZ"), number("LP"), text("NAZWA", 501), text("SYMBOL", 7), number("POZIOM"),
         flag("IKONA"), fixed("TYP", 1)},
        {primary("PK_ZESTAW_POZ", {"ID_ZESTAW_POZ"}), duplicates("FK_ID_ZESTAW_NAG", {"ID_ZESTAW_NAG"}),
         duplicates("KEY_WG_IDZESTAWNAG_LP", {"ID_ZESTAW_NAG", "LP"})});
    return layout;
}

// The unique key allows one formula at most for each position and column number.
const ExchangeLayout &zestawPozFormula()
{
    static const ExchangeLayout layout(
        QStringLiteral("Zestaw_poz_formula_ei"), QStringLiteral("ZEF_EX"),
        {number("ID_ZESTAW_POZ_FORMULA"), number("ID_ZESTAW_POZ"), text("FORMULA", 4001), number("NR_KOLUMNY")},
        {primary("PK_ZESTAW_SKLADOWE", {"ID_ZESTAW_POZ_FORMULA"}), duplicates("FK_ID_ZESTAW_POZ", {"ID_ZESTAW_POZ"}),
         unique("KEY_WG_IDZESTAWPOZ_NRKOLUMNY", {"ID_ZESTAW_POZ", "NR_KOLUMNY"})});
    return layout;
}

// Kept by hand, so a new layout must be added here as well. Headers stand before the tables that
// refer to them: the year before accounts, rates before groups, automata headers before positions,
// and report sets before positions and formulas.
QList<const ExchangeLayout *> allTables()
{
    return {&lataObrotowe(), &kontaSyntetyczne(), &kontaSyntetyczneTelvo(), &wartosciKont(), &typyDokumentow(),
            &paczka(),       &vatStawki(),        &vatGrupy(),              &automatyVatNag(), &automatyVatPoz(),
            &zestawNag(),    &zestawPoz(),        &zestawPozFormula()};
}

// The firm's name is cleaned first and cut afterwards, so the 10 characters are counted on the
// cleaned text. A cleaned name ABCDEFGHIJKL at noon, clock 4320001, gives
// slow_ABCDEFGHIJ_4320001.exv in the folder. A shorter name is not padded, and whether such a file
// already exists is not looked up.
QString defaultExportName(const QString &folder, const QString &firmName, int clock)
{
    return QDir(folder).filePath(QStringLiteral("slow_%1_%2.exv").arg(ormit::CLEARFORFILENAME(firmName).left(10)).arg(clock));
}

} // namespace lusor1::definitionsfile
