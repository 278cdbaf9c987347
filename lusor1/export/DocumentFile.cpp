/*
 * Describes the five tables of the document exchange file: their fields and their keys. Each
 * layout is built on the first call and then shared by reference for the rest of the program. The
 * field lists also drive the export, which makes its SELECT from the field names and fills records
 * by position, so a name must exist as a column of the matching staging table. The first field of
 * each layout is also the one its rows are sorted by.
 */
#include "DocumentFile.h"

#include "lusor1/import/TradeExchangeFields.h"
#include "lusor1/import/TradeExchangeLayouts.h"

namespace lusor1::documentfile {

using namespace tradefile::fields;

// The single header row of the batch. Its ID_TRANSAKCJI is the value by which the export picks the
// rows of the other four tables.
const ExchangeLayout &transakcja()
{
    static const ExchangeLayout layout(QStringLiteral("Transakcja"), QStringLiteral("TRA_EX"),
                                       {id("ID_TRANSAKCJI"), text("NAZWA", 51), number("DATA"), number("CZAS"), number("KONTEKST")},
                                       {{"PK_TRANSAKCJA", {"ID_TRANSAKCJI"}, ExchangeKey::Primary, {"ID_TRANSAKCJI"}}});
    return layout;
}

const ExchangeLayout &nagDok()
{
    // A text wider than its field here is cut by fillRecord without an error, so a staging column
    // that grows needs its width raised here too. The second key joins the batch id and the
    // document id.
    static const ExchangeLayout layout(
        QStringLiteral("Nag_Dok"), QStringLiteral("QJ_DOK_EX"),
        {id("ID_NAG_DOK"),        id("ID_TRANSAKCJI"),     id("ID_FIRMY"),          id("ID_LATA_OBROT"),
         text("KOD_TYPU_DOK", 21), id("ID_PACZKA"),        id("KOD_KONTRAHENTA"),   fixed("NR_DOK_ORG", 20),
         number("DATA_DOK_ORG"),   number("DATA_OPER_GOSP"), number("DATA_WPLYWU"), number("DATA_OKRESU"),
         number("DATA_BIEZACA"),   number("TERMIN_PLATNOSCI"), text("OPIS", 51),   text("SYM_WALUTY", 4),
         number("MNOZNIK"),        amount("KURS_WALUTY", 8), text("SYMBOL_KARTOTEKI", 11), text("NR_DOK_KORYG", 21),
         flag("CZY_KOREKTA"),      text("KOD_PACZKI", 21),  fixed("TYP_DOKUMENTU", 1), id("ID_DOKUMENTU_NOX"),
         flag("MP"),               fixed("TYP_KARTOTEKI", 1), id("ID_KARTOTEKI"),   amount("KWOTA_DOKUMENTU"),
         amount("KWOTA_DOKUMENTU_W"), id("ID_DOKUMENTU_TELVO")},
        {primary("PK_NAG_DOK", "ID_NAG_DOK"), byParent("NAG_DOK_IDTRANS_IDDOK", "ID_TRANSAKCJI", "ID_NAG_DOK")});
    return layout;
}

// The settlements as the trade file carries them, with more keys.
const ExchangeLayout &rozliczenie()
{
    // The fields are taken over from the trade file's layout, so a change there changes this table
    // as well, and the columns named in the keys below must remain among them. The two middle keys
    // hold the same pair of ids in both orders, for lookups from the financial or from the trade
    // document.
    static const ExchangeLayout layout(
        QStringLiteral("Rozliczenie"), QStringLiteral("QJ_RZL_EX"), tradefile::rozliczenie().fields(),
        {primary("PK_ROZLICZENIE", "ID_ROZLICZENIA"),
         byParent("ROZLICZENIE_IDF_IDH", "ID_DOKUMENTU_FINANSOWEGO", "ID_DOKUMENTU_HANDLOWEGO"),
         byParent("ROZLICZENIE_IDH_IDF", "ID_DOKUMENTU_HANDLOWEGO", "ID_DOKUMENTU_FINANSOWEGO"),
         byParent("ROZLICZENIE_IDTRANS_IDQJNAGDOK", "ID_TRANSAKCJI", "QJ_ID_NAG_DOK")});
    return layout;
}

const ExchangeLayout &kontrahent()
{
    // ID_KARTOTEKI, also a field of nagDok, is paired with the batch id in the second key, so an
    // entry can be sought within one batch.
    static const ExchangeLayout layout(
        QStringLiteral("Kontrahent"), QStringLiteral("QJ_KON_EX"),
        {id("ID_KONTRAHENTA"),        id("ID_TRANSAKCJI"),      id("ID_GRUPY"),           id("ID_FIRMY"),
         id("ID_TABELI_ODSETEK"),     id("ID_RACHUNKU"),        id("ID_KLASYFIKACJI"),    text("SYM_KRAJU", 4),
         text("NAZWA", 51),           text("NAZWA_PELNA", 201), number("ODBIORCA"),       number("DOSTAWCA"),
         text("NIP", 31),             text("REGON", 21),        number("PLATNIK_VAT"),    amount("LIMIT_KUPIECKI", 4),
         text("FORMA_PLATNOSCI", 31), number("TERMIN_NALEZNOSCI"), number("TERMIN_ZOBOWIAZAN"), number("PRIORYTET"),
         text("KOD_KRESKOWY", 21),    number("DRUKUJ_OSTRZEZENIE"), number("POKAZUJ_OSTRZEZENIE"), text("OSTRZEZENIE", 501),
         text("UWAGI", 501),          number("KOD_KONTRAHENTA"), text("KOD_POCZTOWY", 21), text("MIEJSCOWOSC", 51),
         text("ULICA_LOKAL", 51),     text("ADRES_WWW", 51),    id("SEMAFOR"),            number("FLAGA_STANU"),
         text("NIPL", 31),            text("DOS_KOD", 6),       number("ZGODA_NA_PRZETWARZANIE"), text("KTO_WPISAL", 51),
         text("KTO_POPRAWIL", 51),    text("WYROZNIK", 51),     id("ID_KARTOTEKI")},
        {primary("PK_QJ_KONTRAHENT", "ID_KONTRAHENTA"), byParent("KONTRAHENT_IDTRANS_IDKARTOT", "ID_TRANSAKCJI", "ID_KARTOTEKI"),
         byParent("KONTRAHNET_SYM_KRAJU", "SYM_KRAJU", "ID_KONTRAHENTA")});
    return layout;
}

// The employees as the trade file carries them, with their card-file entry.
const ExchangeLayout &pracownik()
{
    // The extra field is appended last, so the trade layout's own fields keep their positions and
    // its first field still sets the sort order of the export.
    static const ExchangeLayout layout(
        QStringLiteral("Pracownik"), QStringLiteral("QJ_PRAC_EX"), tradefile::pracownik().fields() + QList{id("ID_KARTOTEKI")},
        {primary("PK_QJ_PRAC", "ID_PRACOWNIKA"), byParent("PRACOWNIK_IDTRANS_IDKARTOT", "ID_TRANSAKCJI", "ID_KARTOTEKI")});
    return layout;
}

// The pointers stay valid because the layouts are function-local statics.
// DocumentFileExport::write keeps its own list with sources and progress shares, so a table added
// here must be added there too.
QList<const ExchangeLayout *> allTables() { return {&transakcja(), &nagDok(), &rozliczenie(), &kontrahent(), &pracownik()}; }

} // namespace lusor1::documentfile
