/*
 * Describes the tables of the exchange file as field lists with keys, and starts writers for files
 * made of them. Each table function builds its layout as a local static on the first call and
 * returns that same object afterwards, so layouts can be passed round by address. allTables()
 * gathers those addresses, and newFile() walks such a list and creates the tables before the
 * caller gets the writer. Record builders set values by the field names spelled here, so a renamed
 * field must be renamed there too. Tables refer to one another through id and code fields.
 */
#include "TradeExchangeLayouts.h"

#include "TradeExchangeFields.h"

namespace lusor1::tradefile {

using namespace fields;

// newFile() hands this string to each writer it makes, between the path and the password, so a
// change here changes what new files carry.
QString family() { return QStringLiteral("ZQ-Nox: dokumenty"); }

// The id of this record is what the ID_TRANSAKCJI field of documents, contractors, banks, offices
// and employees refers to.
const ExchangeLayout &transakcja()
{
    // This key is written out in full: its name, its field, its kind, and the field once more in a
    // second list. The other layouts get their keys from primary() and byParent().
    static const ExchangeLayout layout(QStringLiteral("Transakcja"), QStringLiteral("TRA_EX"),
                                       {id("ID_TRANSAKCJI"), text("NAZWA", 51), number("DATA"), number("CZAS")},
                                       {{"PK_TRANSAKCJA", {"ID_TRANSAKCJI"}, ExchangeKey::Primary, {"ID_TRANSAKCJI"}}});
    return layout;
}

// The only key is on the row's own id. The document ids and the transaction id are plain fields
// here, so finding the settlements of one document has no key to lean on.
const ExchangeLayout &rozliczenie()
{
    static const ExchangeLayout layout(
        QStringLiteral("ROZLICZENIE"), QStringLiteral("QJ_RZL_EX"),
        {id("ID_ROZLICZENIA"), id("ID_DOKUMENTU_FINANSOWEGO"), id("ID_DOKUMENTU_HANDLOWEGO"), id("ID_TRANSAKCJI"),
         text("NUMER_DOKUMENTU_FINANSOWEGO", 31), text("NUMER_DOKUMENTU_HANDLOWEGO", 31), number("DATA_ROZLICZENIA"),
         amount("KWOTA"), amount("KWOTA_W"), id("QJ_ID_NAG_DOK"), id("ID_ROZRACHUNKU_FINANSOWEGO"),
         id("ID_ROZRACHUNKU_HANDLOWEGO")},
        {primary("PK_ROZLICZENIE", "ID_ROZLICZENIA")});
    return layout;
}

// Two keys serve two ways in: one finds a document by its id, the other takes the transaction
// first and the document second. Documents 12 and 15 of transaction 7 have the pairs (7, 12) and
// (7, 15) in the second.
const ExchangeLayout &nagDok()
{
    // KURS_WALUTY is declared with 8, the scale of Invoice's default rate, where 100000000 units
    // stand for 1.00000000; keep the two in step. KOD_KONTRAHENTA takes the contractor's code, not
    // the ID_KONTRAHENTA that keys the contractor table.
    static const ExchangeLayout layout(
        QStringLiteral("Nag_Dok"), QStringLiteral("QJ_DOK_EX"),
        {id("ID_NAG_DOK"), id("ID_TRANSAKCJI"), id("ID_FIRMY"), id("ID_LATA_OBROT"), text("KOD_TYPU_DOK", 21),
         id("ID_PACZKA"), id("KOD_KONTRAHENTA"), fixed("NR_DOK_ORG", 20), number("DATA_DOK_ORG"),
         number("DATA_OPER_GOSP"), number("DATA_WPLYWU"), number("DATA_OKRESU"), number("DATA_BIEZACA"),
         number("TERMIN_PLATNOSCI"), text("OPIS", 51), text("SYM_WALUTY", 4), number("MNOZNIK"),
         amount("KURS_WALUTY", 8), text("SYMBOL_KARTOTEKI", 11), text("NR_DOK_KORYG", 21), flag("CZY_KOREKTA"),
         text("KOD_PACZKI", 21), fixed("TYP_DOKUMENTU", 1), id("ID_DOKUMENTU_NOX"), flag("MP"), flag("TROJSTRONNY_UE"),
         text("NR_PODSTAWY", 31)},
        {primary("PK_NAG_DOK", "ID_NAG_DOK"), byParent("NAG_DOK_IDTRANS_IDDOK", "ID_TRANSAKCJI", "ID_NAG_DOK")});
    return layout;
}

// Both sides of a posting have their own account, amounts and currency in one row, and
// postingRecord() fills the amounts of one side only. The single key starts with the document, so
// lines are reached through their header.
const ExchangeLayout &pozDok()
{
    static const ExchangeLayout layout(
        QStringLiteral("Poz_Dok"), QStringLiteral("QJ_POZ_EX"),
        {id("ID_POZ_DOK"), id("ID_NAG_DOK"), text("KONTO_MA", 51), text("KONTO_WN", 51), amount("KWOTA_MA"),
         amount("KWOTA_WN"), amount("KWOTA_MA_W"), amount("KWOTA_WN_W"), text("SYM_WALUTY_WN", 4), text("SYM_WALUTY_MA", 4),
         flag("CZY_VAT"), text("TRESC_POZ_DOK", 51), id("ID_ROZRACHUNKU_NOX"), id("KOD_KONTRAHENTA")},
        {byParent("POZ_DOK_IDDOK_IDPOZ", "ID_NAG_DOK", "ID_POZ_DOK")});
    return layout;
}

// The contractor's name, address and tax number are repeated in the row beside the code, so a
// register row can be read without the contractor table. ID_NAG_DOK ties it to its document and
// leads the key.
const ExchangeLayout &vat()
{
    static const ExchangeLayout layout(
        QStringLiteral("VAT"), QStringLiteral("QJ_VAT_EX"),
        {id("ID_VAT"), id("ID_FIRMY"), id("ID_LATA_OBROT"), id("ID_GRUPY"), id("ID_STAWKI"), id("ID_NAG_DOK"),
         id("ID_AUT_NAG"), number("DATA_OKRESU"), text("TYP_REJESTRU", 2), id("KOD_KONTRAHENTA"),
         text("SYMBOL_KARTOTEKI", 11), text("NAZWA", 201), text("ADRES", 101), text("NIP", 21), number("CZY_INC"),
         amount("KW_NETTO"), amount("KW_BRUTTO"), amount("KW_PODATKU"), number("CZY_SPRZEDAZ_ART21D")},
        {byParent("QJ_VAT_ID_DOK", "ID_NAG_DOK", "ID_VAT")});
    return layout;
}

// A contractor has two identifiers that must not be mixed up. ID_KONTRAHENTA is the key and the
// parent id in contacts and bank accounts; KOD_KONTRAHENTA is the number that document headers and
// VAT rows carry.
const ExchangeLayout &kontrahent()
{
    // PESEL is a real number in this table but text in the employee table, so a value can't be
    // carried from one to the other without conversion.
    static const ExchangeLayout layout(
        QStringLiteral("Kontrahent"), QStringLiteral("QJ_KON_EX"),
        {id("ID_KONTRAHENTA"),
         id("ID_TRANSAKCJI"),
         id("ID_GRUPY"),
         id("ID_FIRMY"),
         id("ID_TABELI_ODSETEK"),
         id("ID_RACHUNKU"),
         id("ID_KLASYFIKACJI"),
         text("SYM_KRAJU", 4),
         text("NAZWA", 51),
         text("NAZWA_PELNA", 201),
         flag("ODBIORCA"),
         flag("DOSTAWCA"),
         text("NIP", 31),
         text("REGON", 21),
         flag("PLATNIK_VAT"),
         amount("LIMIT_KUPIECKI", 4),
         text("FORMA_PLATNOSCI", 31),
         number("TERMIN_NALEZNOSCI"),
         number("TERMIN_ZOBOWIAZAN"),
         number("PRIORYTET"),
         text("KOD_KRESKOWY", 21),
         flag("DRUKUJ_OSTRZEZENIE"),
         flag("POKAZUJ_OSTRZEZENIE"),
         text("OSTRZEZENIE", 501),
         text("UWAGI", 501),
         number("KOD_KONTRAHENTA"),
         text("KOD_POCZTOWY", 21),
         text("MIEJSCOWOSC", 51),
         text("ULICA_LOKAL", 51),
         text("ADRES_WWW", 51),
         id("SEMAFOR"),
         flag("FLAGA_STANU"),
         text("NIPL", 31),
         text("DOS_KOD", 6),
         flag("ZGODA_NA_PRZETWARZANIE"),
         text("KTO_WPISAL", 51),
         text("KTO_POPRAWIL", 51),
         text("WYROZNIK", 51),
         flag("KONTRAHENTUE"),
         realField(QStringLiteral("PESEL")),
         text("DOKUMENT_TOZSAMOSCI_NAZWA", 51),
         text("DOKUMENT_TOZSAMOSCI_NUMER", 31),
         text("DOKUMENT_WYDANY_PRZEZ", 101)},
        {primary("PK_QJ_KONTRAHENT", "ID_KONTRAHENTA")});
    return layout;
}

// The key pairs the contractor with the contact's own id, so one contractor can have several
// contacts.
const ExchangeLayout &kontakt()
{
    static const ExchangeLayout layout(
        QStringLiteral("Kontakt"), QStringLiteral("QJ_KONTAKT_EX"),
        {id("ID_KONTAKTU"), id("ID_KONTRAHENTA"), text("NAZWISKO", 51), text("IMIE", 51), text("TYTUL", 21),
         text("STANOWISKO", 51), text("TEL", 51), text("TEL_KOM", 51), text("FAX", 51), text("E_MAIL", 51),
         text("UWAGI", 201)},
        {byParent("QJ_KONTAKT_ID_KONTRH", "ID_KONTRAHENTA", "ID_KONTAKTU")});
    return layout;
}

// An account belongs to its contractor through ID_KONTRAHENTA and names its bank through ID_BANKU.
// The account tables of offices and employees also call their id ID_RACHUNKU, so the field name
// alone does not tell which table is meant.
const ExchangeLayout &rachunekKontr()
{
    static const ExchangeLayout layout(QStringLiteral("Rachunek_kontr"), QStringLiteral("QJ_RACH_EX"),
                                       {id("ID_RACHUNKU"), id("ID_KONTRAHENTA"), text("NUMER_RACHUNKU", 101),
                                        text("SYM_WALUTY", 4), id("ID_BANKU"), text("LK", 3), flag("AKTYWNY"),
                                        text("NAZWA", 51)},
                                       {byParent("QJ_RACHUNEK_ID_KONTRH", "ID_KONTRAHENTA", "ID_RACHUNKU")});
    return layout;
}

// The three account tables point here with their ID_BANKU.
const ExchangeLayout &banki()
{
    static const ExchangeLayout layout(
        QStringLiteral("Banki"), QStringLiteral("QJ_BANKI_EX"),
        {id("ID_BANKU"), id("ID_TRANSAKCJI"), text("SYMBOL", 11), text("NAZWA", 101), text("NUMER_BANKU", 9),
         text("MIEJSCOWOSC", 51), text("ULICA_LOKAL", 51), text("KOD_POCZTOWY", 21), text("TEL", 51), text("E_MAIL", 51),
         text("ADRES_WWW", 51)},
        {primary("PK_QJ_BANKI", "ID_BANKU")});
    return layout;
}

// An office has three separate account fields, while its accounts point back to it through
// ID_URZEDU. TYP_URZEDU is declared with 4 here and with 3 in urzedyPrac(), so the two
// declarations are not interchangeable.
const ExchangeLayout &urzedy()
{
    static const ExchangeLayout layout(
        QStringLiteral("Urzedy"), QStringLiteral("QJ_URZEDY_EX"),
        {id("ID_URZEDU"), id("ID_TRANSAKCJI"), text("NAZWA", 61), text("KOD_POCZTOWY", 19), text("MIEJSCOWOSC", 51),
         text("ULICA_LOKAL", 51), text("TELEFON", 51), text("E_MAIL", 51), fixed("TYP_URZEDU", 4), id("ID_RACHUNKU"),
         id("ID_RACHUNKU_PD"), id("ID_RACHUNKU_VAT"), id("SEMAFOR"), flag("FLAGA_STANU"), text("DOS_KOD", 6)},
        {primary("PK_QJ_URZEDY", "ID_URZEDU")});
    return layout;
}

// NUMER_RACHUNKU is declared with 100 here and with 101 in the account tables of contractors and
// employees.
const ExchangeLayout &rachunekUrzedu()
{
    static const ExchangeLayout layout(QStringLiteral("Rachunek_urzedu"), QStringLiteral("QJ_RACH_URZ_EX"),
                                       {id("ID_RACHUNKU"), id("ID_URZEDU"), id("ID_BANKU"), text("SYM_WALUTY", 4),
                                        text("NUMER_RACHUNKU", 100), flag("AKTYWNY"), text("NAZWA", 51), text("LK", 3)},
                                       {byParent("QJ_RACH_ID_URZ", "ID_URZEDU", "ID_RACHUNKU")});
    return layout;
}

// Accounts and addresses refer to an employee as ID_PRACOWNIKA, but urzedyPrac() names the same
// link ID_PRAC. PESEL and NIP are text, which keeps leading zeros.
const ExchangeLayout &pracownik()
{
    static const ExchangeLayout layout(
        QStringLiteral("Pracownik"), QStringLiteral("QJ_PRAC_EX"),
        {id("ID_PRACOWNIKA"),        id("ID_TRANSAKCJI"),       id("ID_FIRMY"),           number("KOD_PRACOWNIKA"),
         text("NAZWISKO", 41),       text("NAZWISKO_RODOWE", 41), text("IMIE_1", 31),    text("IMIE_2", 31),
         text("IMIE_OJCA", 31),      text("IMIE_MATKI", 31),    text("NAZWISKO_MATKI", 41), text("MIEJSCE_URODZ", 21),
         number("DATA_URODZENIA"),   text("PLEC", 11),          text("PESEL", 21),        text("NIP", 21),
         text("DOWOD", 21),          text("WYDANY", 51),        number("DATA_WYDANIA"),   text("PASZPORT", 21),
         id("ID_RACHUNKU"),          text("NR_EWIDENCYJNY", 31), id("SEMAFOR"),           flag("FLAGA_STANU"),
         id("ID_ZUS"),               id("ID_US"),               id("ID_UZYTKOWNIKA"),     text("DOS_KOD", 6)},
        {primary("PK_QJ_PRAC", "ID_PRACOWNIKA")});
    return layout;
}

// Joins an employee to an office. DATA_OD is outside the key, so several rows may tie the same
// pair from different dates.
const ExchangeLayout &urzedyPrac()
{
    static const ExchangeLayout layout(QStringLiteral("Urzedy_prac"), QStringLiteral("QJ_URZEDYP_EX"),
                                       {id("ID_URZEDY_PRAC"), id("ID_PRAC"), id("ID_URZEDU"), fixed("TYP_URZEDU", 3),
                                        number("DATA_OD")},
                                       {byParent("QJ_URZEDYP_ID_PRAC", "ID_PRAC", "ID_URZEDY_PRAC")});
    return layout;
}

// AKTYWNY is a number and SYM_WALUTY a fixed field here, where the other two account tables use a
// flag and a text field.
const ExchangeLayout &rachunekPracownika()
{
    static const ExchangeLayout layout(QStringLiteral("Rachunek_pracownika"), QStringLiteral("QJ_RACH_PRAC_EX"),
                                       {id("ID_RACHUNKU"), id("ID_PRACOWNIKA"), fixed("SYM_WALUTY", 4), id("ID_BANKU"),
                                        text("NUMER_RACHUNKU", 101), text("LK", 3), number("AKTYWNY"),
                                        text("WLASCICIEL_RACHUNKU", 101), text("NAZWA", 51)},
                                       {byParent("QJ_RACH_ID_PRAC", "ID_PRACOWNIKA", "ID_RACHUNKU")});
    return layout;
}

// An employee may have several addresses, told apart by TYP_ADRESU and DATA_OD; the key orders
// them by neither, only by employee and row id.
const ExchangeLayout &adresyPracownika()
{
    static const ExchangeLayout layout(
        QStringLiteral("Adresy_pracownika"), QStringLiteral("QJ_ADR_PRAC_EX"),
        {id("ID_ADRESY_PRAC"), number("DATA_OD"), text("WOJEWODZTWO", 31), text("POWIAT", 41), text("GMINA", 41),
         text("MIEJSCOWOSC", 41), text("KOD_POCZTOWY", 21), text("POCZTA", 41), text("ULICA", 41), text("NR_DOMU", 11),
         text("NR_LOKALU", 11), text("TELEFON", 51), text("FAKS", 51), text("E_MAIL", 51), text("SKRYTKA", 11),
         number("AKTYWNY"), id("ID_PRACOWNIKA"), text("SYM_KRAJU", 4), fixed("TYP_ADRESU", 2)},
        {byParent("QJ_ADR_PRAC_PRACOWNIK", "ID_PRACOWNIKA", "ID_ADRESY_PRAC")});
    return layout;
}

// The currency symbol itself is the key, with no id field beside it, so a symbol identifies one
// row. Documents and accounts name a currency by that symbol.
const ExchangeLayout &waluty()
{
    static const ExchangeLayout layout(QStringLiteral("Waluty"), QStringLiteral("QJ_WALUTY_EX"),
                                       {fixed("SYM_WALUTY", 4), fixed("SYM_KRAJU", 4), text("NAZWA", 31), number("NUMER"),
                                        number("MNOZNIK_WALUTY")},
                                       {primary("PK_QJ_WALUTY", "SYM_WALUTY")});
    return layout;
}

// Keyed by the country symbol, as currencies are by theirs. ID_TRANSAKCJI is declared as a number
// here, not with id() as in the other tables that have it.
const ExchangeLayout &kraje()
{
    static const ExchangeLayout layout(QStringLiteral("Kraje"), QStringLiteral("QJ_KRAJE_EX"),
                                       {fixed("SYM_KRAJU", 4), text("NAZWA", 51), flag("KRAJUE"), number("ID_TRANSAKCJI")},
                                       {primary("PK_QJ_KRAJE", "SYM_KRAJU")});
    return layout;
}

// The order differs from that of the declarations: the accounts of offices and employees come
// before their owners. A new layout must be added here as well, or files made with the default
// list will lack its table.
QList<const ExchangeLayout *> allTables()
{
    return {&transakcja(), &rozliczenie(), &nagDok(),        &pozDok(), &vat(),         &kontrahent(),
            &kontakt(),    &rachunekKontr(), &banki(),       &rachunekUrzedu(), &urzedy(), &waluty(),
            &kraje(),      &rachunekPracownika(), &pracownik(), &urzedyPrac(), &adresyPracownika()};
}

// The writer is returned uncommitted and the caller owns it. An empty list creates no tables at
// all, and each pointer is dereferenced, so none may be null.
std::unique_ptr<ExchangeFileWriter> newFile(const QString &path, const QString &password, const QList<const ExchangeLayout *> &tables)
{
    auto writer = std::make_unique<ExchangeFileWriter>(path, family(), password);
    for (const ExchangeLayout *layout : tables)
        writer->createTable(*layout);
    return writer;
}

} // namespace lusor1::tradefile
