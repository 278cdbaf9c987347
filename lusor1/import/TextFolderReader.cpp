/*
 * Loads a folder of semicolon-separated Windows-1250 text files into per-user work tables and has
 * a server procedure turn the rows into one batch. A table of layouts says how each field is read
 * and which column it fills; a finish function adds what depends on several fields. ReadTextFolder
 * empties the work tables, passes the files one by one to readFile, calls the server and drops
 * documents that lost a line, all in one transaction. Order matters: nag_dok.txt gives the
 * document ids that later files are checked against, and poz_dok.txt the posting lines that
 * rozrach.txt names.
 */
#include "TextFolderReader.h"

#include "ImportGlobals.h"

#include "LineFields.h"

#include "lusor1/common/CountTexts.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/TextUtilities.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/BatchInsert.h"
#include "platform/sql/Database.h"
#include "platform/sql/RowStatement.h"
#include "platform/text/Codepage.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/LineFaultBoxes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace lusor1 {

using platform::files::LineReader;
using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;
using platform::text::Date;

namespace {

// Every field is read as at most this many characters.
constexpr int kFieldWidth = 255;

// Picks the LineFields reader in valueOf. The key kinds differ in the key range they are held to
// and in whether a blank is accepted.
enum class Kind {
    Digits, // the digits of the text; empty gives 0
    DocumentKey, // a document's id in the set: digits only, above 0
    EmployeeKey, // an employee's code: digits only, above 0
    Code,        // a contractor's code: digits only; blank or 0 for none
    LineId,      // a posting line's id in the set: digits only; blank or 0 for none
    LineKey,     // the posting line a settlement names: digits only, above 0
    Number, // a whole number
    Byte,   // a whole number 0-255
    Day,    // a day number written as a whole number
    Amount,
    Date,   // DD?MM?YYYY
    Text,
    Quoted, // text whose apostrophes become backquotes
};

// One column of a layout. n counts the line's fields from 1; width matters to Text and Quoted
// only. account is 0 unless an amount is tied to an account: {4, Kind::Amount, "KWOTA_MA", 0, 2}
// makes field 4 obligatory when field 2 is filled.
struct Field {
    int n;
    Kind kind;
    const char *column;
    int width = 0;
    int account = 0; // an amount: the field of the account it is posted to, which wants it
};

// One work row: the layout's columns and their values.
struct Row {
    // Held by reference, so the list must outlive the row; readFile keeps it for the whole file
    // and makes a new Row for each line.
    const QStringList &columns;
    QVariantList values;
    // The name must be among the layout's columns: indexOf gives -1 for an unknown one, which is
    // no valid index into values. A column set by a finish function therefore has to stand in
    // fields or extraColumns.
    void set(const char *column, const QVariant &value) { values[columns.indexOf(QLatin1String(column))] = value; }
    QVariant get(const char *column) const { return values[columns.indexOf(QLatin1String(column))]; }
};

// Fills what the generic fields cannot; false skips the line without a message.
using Finish = bool (*)(LineFields &, Row &);

// How one file maps to one work table. fieldCount is the largest number of fields a line may have,
// not the size of fields: vat.txt allows 28 yet lists none, because its finish function reads them
// all.
struct Layout {
    const char *file;
    const char *table;
    int fieldCount;
    std::vector<Field> fields;
    QStringList extraColumns; // set by finish
    Finish finish = nullptr;
    // The order is a contract with readFile: the user is value 0, the line number value 1, field i
    // value i + 2, and the extra columns come last.
    QStringList columns() const
    {
        QStringList names{QStringLiteral("ID_UZYTKOWNIKA"), QStringLiteral("NR_LINII")};
        for (const Field &field : fields)
            names << QLatin1String(field.column);
        return names + extraColumns;
    }
};

// Reads one field as its kind asks. A fault is not returned but stays with f, where readFile looks
// for it once the whole line has been read, so the value given back for a bad field must not be
// stored.
QVariant valueOf(LineFields &f, const Field &field)
{
    switch (field.kind) {
    case Kind::Digits:
        return f.digits(field.n);
    case Kind::DocumentKey:
        return f.key(field.n, kBigintKey);
    case Kind::EmployeeKey:
        return f.key(field.n, kIntegerKey);
    case Kind::Code:
    case Kind::LineId:
        return f.key(field.n, kIntegerKey, KeyUse::Optional);
    case Kind::LineKey:
        return f.key(field.n, kIntegerKey);
    case Kind::Number:
        return f.number(field.n);
    case Kind::Byte:
        return f.number(field.n, 0, 255);
    case Kind::Day:
        return f.number(field.n, 0, 2994626);
    case Kind::Amount: {
        // An account without its amount would reach the ledger as a posting of nothing.
        platform::files::AmountForm form = LineFields::textAmount();
        // With account 2 a filled KONTO_MA makes the amount obligatory, while a line with both
        // blank passes. Amounts whose account is 0, such as KWOTA_MA_W, are not tied to another
        // field.
        form.required = field.account > 0 && !f.raw(field.account).trimmed().isEmpty();
        return f.amount(field.n, QLatin1String(field.column), form).toString(2);
    }
    case Kind::Date:
        return f.date(field.n);
    case Kind::Text:
        return f.text(field.n, field.width);
    case Kind::Quoted:
        return ormit::ZAMIEN_ZNAK(f.text(field.n, field.width), QStringLiteral("'"), QStringLiteral("`"));
    }
    // Not reached for the kinds listed above, each of which returns from the switch; a kind added
    // without its own case would end here and store a null.
    return {};
}

// Takes the first five characters of the field as the version. Blank is accepted and gives 0, "12"
// gives 12, and "1.2" is a fault because the text must be a whole number. WERSJA is set even then,
// but readFile does not store a faulty row.
bool finishVersion(LineFields &f, Row &row)
{
    const QString version = f.raw(1).left(5).trimmed();
    bool ok = version.isEmpty();
    const int number = ok ? 0 : version.toInt(&ok);
    if (!ok)
        f.fail(1, QStringLiteral("\"%1\" nie jest numerem wersji.").arg(shownValue(version)));
    row.set("WERSJA", number);
    return true;
}

// Completes a contractor: an empty country becomes PL, and NIPL is derived from field 6, the same
// field that fills NIP. The text is taken from the raw field, at most 30 characters, and cut to
// ten after the conversion.
bool finishContractor(LineFields &f, Row &row)
{
    if (row.get("SYM_KRAJU").toString().isEmpty())
        row.set("SYM_KRAJU", QStringLiteral("PL"));
    // A lone "0" left by the conversion counts as no number at all, so NIPL is stored empty.
    QString nipl = ormit::OPUSC_ALFANUMERYCZNE(f.raw(6).left(30)).left(10);
    if (nipl == QLatin1String("0"))
        nipl.clear();
    row.set("NIPL", nipl);
    return true;
}

// Brings PLEC to one of two words. Either exact word stays, "0" becomes Kobieta and "1" Mężczyzna.
// Anything else, blank included, is decided by the last letter of the first name: "Anna" gives
// Kobieta, "Jan" and an empty name give Mężczyzna. It needs IMIE_1 and PLEC already in the row.
bool finishEmployee(LineFields &, Row &row)
{
    static const QString woman = QStringLiteral("Kobieta"), man = QStringLiteral("Mężczyzna");
    const QString sex = row.get("PLEC").toString();
    if (sex == woman || sex == man)
        return true;
    if (sex == QLatin1String("0"))
        row.set("PLEC", woman);
    else if (sex == QLatin1String("1"))
        row.set("PLEC", man);
    else
        row.set("PLEC", row.get("IMIE_1").toString().endsWith(QLatin1Char('a'), Qt::CaseInsensitive) ? woman : man);
    return true;
}

// A settlement is a receivable (WN) or a payable (MA); any other side could be neither.
bool finishSettlement(LineFields &f, Row &row)
{
    // Tested on the raw field rather than on the column's value, then written back in upper case:
    // " wn" is stored as "WN". The fault text shows the side as the file wrote it.
    const QString side = f.raw(7).trimmed().toUpper();
    if (side != QLatin1String("WN") && side != QLatin1String("MA"))
        f.fail(7, QStringLiteral("\"%1\" nie jest stroną rozrachunku (WN lub MA).").arg(shownValue(f.raw(7).trimmed())));
    row.set("STRONA", side);
    return true;
}

// Finds a VAT rate's id by its text, with the percent sign optional: "23" and "23%" both match an
// entry "23%". An unknown text gives 0, which finishVat takes as no rate. The loop does not stop
// at a match, so of several equal entries the last one decides.
int rateId(const QString &text)
{
    const QString upper = text.trimmed().toUpper();
    int id = 0;
    for (const vessa::VatRate &rate : vessa::GGG_STAWKI_VAT) {
        const QString entry = clipped(rate.text);
        if (upper == entry || upper + QLatin1Char('%') == entry)
            id = rate.id;
    }
    return id;
}

// Register type S and the rate decide the group; for Z the rate and the fixed-asset flag.
int computedGroup(QChar type, int rate, bool fixedAsset, bool exportSale)
{
    // exportSale matters for type S with rate 3 alone: 2 for an export sale, 4 otherwise. Rates 5,
    // 6 and 7 share group 5, and a rate not listed gives 0.
    if (type == QLatin1Char('S')) {
        switch (rate) {
        case 1: return 8;
        case 2: return 7;
        case 4: return 1;
        case 10: return 15;
        case 3: return exportSale ? 2 : 4;
        case 5: case 6: case 7: return 5;
        default: return 0;
        }
    }
    // For Z, rate 10 comes before the fixed-asset flag: it gives 16 whatever the flag says. Any
    // other rate gives 11 for a fixed asset and 13 without the flag.
    if (type == QLatin1Char('Z'))
        return rate == 10 ? 16 : (fixedAsset ? 11 : 13);
    // The register types U, N and D have no group of their own here.
    return 0;
}

// A vat.txt line in either layout, read by the new one: the old layout lacks
// field 4 and fields 25-28.
bool finishVat(LineFields &line, Row &row)
{
    // Tells the layouts apart. In the old one the contractor code is field 4 and the name field 5;
    // in the new one field 4 is the group and field 5 the code. So a fifth field of digits alone
    // points to the new layout, and so does a line of more than 23 fields, as the old layout has
    // no more than that.
    const QString fifth = line.raw(5).trimmed();
    // A line with the new layout's extra fields keeps it whatever its
    // contractor code holds: read as the old one, it would take field 4 as the code.
    const bool fifthIsNumber = (!fifth.isEmpty() && std::all_of(fifth.begin(), fifth.end(), [](QChar c) { return c.isDigit(); }))
                               || line.count() > 23;
    QStringList fields;
    // Collects 28 entries whatever the line's length, so the shift below works on a list of known
    // size.
    for (int n = 1; n <= 28; ++n)
        fields << line.raw(n);
    if (!fifthIsNumber) {
        // Opens an empty field 4 at index 3, which moves the old code from 4 to 5 and the old last
        // field from 23 to 24. Cutting the list to 24 leaves fields 25 to 28 without a value. The
        // empty field 4 then reads as group 0, so the group of an old line is computed.
        fields.insert(3, QString());
        fields = fields.mid(0, 24);
    }
    // From here on the values are read through f, in the new numbering. The line's own field count
    // goes with it, since readFile still compares that count with the layout after a fault has
    // been copied back.
    LineFields f(fields, 28, line.count());

    // Only the first letter counts, in either case. The test for an empty type has to stand first,
    // because QString::contains finds an empty string in any text and would let a blank register
    // through.
    const QString type = f.raw(3).trimmed().left(1).toUpper();
    if (type.isEmpty() || !QStringLiteral("SZUND").contains(type))
        return false;
    // Field 1 is the rate's text, not its id; an unknown rate is no fault but gives 0 and takes
    // the group away further down.
    const int rate = rateId(f.raw(1));
    int group = int(f.digits(4));
    int art21d = int(f.digits(16));
    // The table below holds the groups of before May 2004: the server gives
    // a computed group of a later period the group of its register and rate.
    row.set("GRUPA_WYLICZONA", group == 0 ? 1 : 0);
    // Group 0 in the file asks for a computed one. GRUPA_WYLICZONA has to be set before this
    // block, since group is overwritten in it and would no longer tell where the value came from.
    if (group == 0) {
        const bool exportSale = f.raw(15).trimmed() == QLatin1String("1");
        group = computedGroup(type.at(0), rate, f.raw(14).trimmed() == QLatin1String("1"), exportSale);
        // On a computed group the mark survives only for a type S export sale at rate 3 with "1"
        // in field 16. With a group given in the file, the digits of field 16 go in as they stand.
        art21d = type == QLatin1String("S") && rate == 3 && exportSale && f.raw(16).trimmed() == QLatin1String("1") ? 1 : 0;
    }
    // Without a known rate no group is kept, not even one the file gave. GRUPA_WYLICZONA is left
    // as it was.
    if (rate == 0)
        group = 0;

    // Stays -1 when month and year are both 0 or blank. Otherwise the period is stored as the day
    // number of the second day of its month: month 5 and year 2004 give 2 May 2004.
    int period = -1; // not set
    const qint64 month = f.number(12, 0, 12), year = f.number(13, 0, 9999);
    if (month != 0 || year != 0) {
        // Giving just one of the two does not pass as "not set": month 5 without a year has year
        // 0, which is below 1801, and is a fault of field 12.
        period = Date::fromYmd(int(year), int(month), 2);
        if (period <= 0 || year < 1801)
            f.fail(12, QStringLiteral("okres %1-%2 nie jest miesiącem.").arg(month).arg(year));
    }

    // Each column named in the layout's extraColumns must be set in this function, as vat.txt has
    // no generic fields. Faults met on the way collect in f, and reading goes on to the end of the
    // line.
    row.set("ID_STAWKI", rate);
    row.set("ID_NAG_DOK", f.key(2, kBigintKey));
    row.set("TYP_REJESTRU", type);
    row.set("ID_GRUPY", group);
    row.set("KOD_KONTRAHENTA", f.key(5, kIntegerKey, KeyUse::Optional));
    row.set("NAZWA", f.text(6, 100));
    row.set("ADRES", f.text(7, 100));
    row.set("NIP", f.text(8, 20));
    row.set("KW_NETTO", f.amount(9, QStringLiteral("KW_NETTO")).toString(2));
    row.set("KW_BRUTTO", f.amount(10, QStringLiteral("KW_BRUTTO")).toString(2));
    row.set("KW_PODATKU", f.amount(11, QStringLiteral("KW_PODATKU")).toString(2));
    row.set("DATA_OKRESU", period);
    row.set("CZY_SPRZEDAZ_ART21D", art21d);
    // Fields 17 to 20 in order: i = 0 reads field 17 into WYROZNIK1, i = 3 reads field 20 into
    // WYROZNIK4.
    const char *marks[] = {"WYROZNIK1", "WYROZNIK2", "WYROZNIK3", "WYROZNIK4"};
    for (int i = 0; i < 4; ++i)
        row.set(marks[i], f.text(17 + i, kFieldWidth));
    row.set("KW_NETTO_W", f.amount(21, QStringLiteral("KW_NETTO_W")).toString(2));
    row.set("KW_BRUTTO_W", f.amount(22, QStringLiteral("KW_BRUTTO_W")).toString(2));
    row.set("KW_PODATKU_W", f.amount(23, QStringLiteral("KW_PODATKU_W")).toString(2));
    row.set("SYM_WAL", f.text(24, kFieldWidth));
    row.set("KW_NABYCIA", f.amount(25, QStringLiteral("KW_NABYCIA")).toString(2));
    row.set("MARZA", f.number(26));
    row.set("ODLICZENIE", f.number(27));
    row.set("OPIS", f.text(28, kFieldWidth));
    // The caller looks for faults in its own object, so one found in f would go unnoticed without
    // this copy. For an old line the number shown is shifted: a bad amount in its field 8 is
    // reported as field 9.
    if (!f.ok())
        line = f; // the fault as the new layout numbers its fields
    return true;
}

// The values are indexes into layouts(), so their order must be that of the push_back calls there.
// A new file has to be added at the same place in both.
enum FileId { Ver, NagDok, PozDok, Vat, Kontrah, Prac, BtKlasyf, BtKlasyfWielowym, Mpk, Majatek, PracAdresy, Rozrach };

// Built on the first call and not changed afterwards, so the references readFile takes into it
// stay valid. Each entry gives file, table, largest field count, generic fields, extra columns and
// finish function.
const std::vector<Layout> &layouts()
{
    static const std::vector<Layout> all = [] {
        std::vector<Layout> l;
        // No generic field: the single value is read and checked by finishVersion.
        l.push_back({"ver.txt", "QJ_TXT_VER", 1, {}, {QStringLiteral("WERSJA")}, finishVersion});
        // The ids in field 1 become the set of known documents, so this file has to be read before
        // those that refer to it.
        l.push_back({"nag_dok.txt", "QJ_TXT_NAGDOK", 13,
                     {{1, Kind::DocumentKey, "ID_NAG_DOK"}, {2, Kind::Code, "KOD_KONTRAHENTA"}, {3, Kind::Text, "NR_DOK_ORG", 20},
                      {4, Kind::Date, "DATA_DOK_ORG"}, {5, Kind::Date, "DATA_OPER_GOSP"}, {6, Kind::Date, "DATA_WPLYWU"},
                      {7, Kind::Date, "TERMIN_PLATNOSCI"}, {8, Kind::Quoted, "OPIS", 50}, {9, Kind::Text, "NR_DOK_KORYG", 20},
                      {10, Kind::Digits, "CZY_KOREKTA"}, {11, Kind::Text, "KOD_TYPU_DOK", 20},
                      {12, Kind::Text, "KOD_PACZKI", 20}, {13, Kind::Date, "DATA_KSIEGOWANIA"}}});
        // The last number of an amount is its account field: KWOTA_MA belongs to field 2, KWOTA_WN
        // to field 3. The id in field 11 is what field 1 of rozrach.txt refers to; a line without
        // one is stored but cannot carry a settlement.
        l.push_back({"poz_dok.txt", "QJ_TXT_POZDOK", 12,
                     {{1, Kind::DocumentKey, "ID_NAG_DOK"}, {2, Kind::Text, "KONTO_MA", 50}, {3, Kind::Text, "KONTO_WN", 50},
                      {4, Kind::Amount, "KWOTA_MA", 0, 2}, {5, Kind::Amount, "KWOTA_WN", 0, 3}, {6, Kind::Amount, "KWOTA_MA_W"},
                      {7, Kind::Amount, "KWOTA_WN_W"}, {8, Kind::Text, "SYM_WALUTY_MA", 3},
                      {9, Kind::Text, "SYM_WALUTY_WN", 3}, {10, Kind::Quoted, "TRESC_POZ_DOK", 100},
                      {11, Kind::LineId, "ID_POZ_DOK"}, {12, Kind::Text, "ZNACZNIK_TRANSAKCJI", 30}}});
        // The field positions depend on which of two layouts the line has, so nothing is read
        // generically and finishVat fills all the columns listed here.
        l.push_back({"vat.txt", "QJ_TXT_VAT", 28, {},
                     QStringList{"ID_STAWKI", "ID_NAG_DOK", "TYP_REJESTRU", "ID_GRUPY", "KOD_KONTRAHENTA", "NAZWA", "ADRES",
                                 "NIP", "KW_NETTO", "KW_BRUTTO", "KW_PODATKU", "DATA_OKRESU", "CZY_SPRZEDAZ_ART21D",
                                 "WYROZNIK1", "WYROZNIK2", "WYROZNIK3", "WYROZNIK4", "KW_NETTO_W", "KW_BRUTTO_W",
                                 "KW_PODATKU_W", "SYM_WAL", "KW_NABYCIA", "MARZA", "ODLICZENIE", "OPIS", "GRUPA_WYLICZONA"},
                     finishVat});
        // Field 6 is used twice: as NIP with its text kept, and by finishContractor as the source
        // of NIPL.
        l.push_back({"kontrah.txt", "QJ_TXT_KONTRAHENT", 13,
                     {{1, Kind::Text, "SYM_KRAJU", 3}, {2, Kind::Text, "NAZWA", 50}, {3, Kind::Text, "NAZWA_PELNA", 100},
                      {4, Kind::Digits, "ODBIORCA"}, {5, Kind::Digits, "DOSTAWCA"}, {6, Kind::Text, "NIP", 30},
                      {7, Kind::Text, "REGON", 20}, {8, Kind::Digits, "PLATNIK_VAT"}, {9, Kind::Code, "KOD_KONTRAHENTA"},
                      {10, Kind::Text, "KOD_POCZTOWY", 20}, {11, Kind::Text, "MIEJSCOWOSC", 50},
                      {12, Kind::Text, "ULICA_LOKAL", 50}, {13, Kind::Text, "ADRES_WWW", 50}},
                     {QStringLiteral("NIPL")},
                     finishContractor});
        // PLEC is read as plain text first; finishEmployee then replaces it with one of its two
        // words.
        l.push_back({"prac.txt", "QJ_TXT_PRACOWNIK", 16,
                     {{1, Kind::EmployeeKey, "KOD_PRACOWNIKA"}, {2, Kind::Text, "NAZWISKO", 40},
                      {3, Kind::Text, "NAZWISKO_RODOWE", 40}, {4, Kind::Text, "IMIE_1", 30}, {5, Kind::Text, "IMIE_2", 30},
                      {6, Kind::Text, "IMIE_OJCA", 30}, {7, Kind::Text, "IMIE_MATKI", 30}, {8, Kind::Text, "MIEJSCE_URODZ", 20},
                      {9, Kind::Date, "DATA_URODZENIA"}, {10, Kind::Text, "PLEC", 20}, {11, Kind::Text, "PESEL", 20},
                      {12, Kind::Text, "NIP", 20}, {13, Kind::Text, "DOWOD", 20}, {14, Kind::Text, "WYDANY", 50},
                      {15, Kind::Date, "DATA_WYDANIA"}, {16, Kind::Text, "NR_EWIDENCYJNY", 30}},
                     {},
                     finishEmployee});
        l.push_back({"bt_klasyf.txt", "QJ_TXT_BT_DANE", 10,
                     {{1, Kind::Number, "ID_POZ_DOK"}, {2, Kind::Text, "KLASYFIKACJA", 30}, {3, Kind::Amount, "KWOTA"},
                      {4, Kind::Text, "TYP", 1}, {5, Kind::Byte, "WYDATEK"}, {6, Kind::Byte, "KOSZT"},
                      {7, Kind::Byte, "ZAANGAZOWANIE"}, {8, Kind::Byte, "DOCHOD"}, {9, Kind::Byte, "WPLYW"},
                      {10, Kind::Byte, "SRODKI_PIENIEZNE"}}});
        l.push_back({"bt_klasyf_wielowym.txt", "QJ_TXT_SLOW_DANE", 3,
                     {{1, Kind::Number, "ID_POZ_DOK"}, {2, Kind::Text, "KOD_KARTOTEKI", 10},
                      {3, Kind::Text, "SYMBOL_KARTOTEKI", 10}}});
        l.push_back({"mpk.txt", "QJ_TXT_MPK_DANE", 9,
                     {{1, Kind::Number, "ID_POZ_DOK"}, {2, Kind::Text, "STRONA", 2}, {3, Kind::Amount, "KWOTA"},
                      {4, Kind::Text, "DRZEWO", 30}, {5, Kind::Text, "WSKAZNIK_KOD_1", 30}, {6, Kind::Text, "WSKAZNIK_KOD_2", 30},
                      {7, Kind::Text, "WSKAZNIK_KOD_3", 30}, {8, Kind::Text, "WSKAZNIK_KOD_4", 30},
                      {9, Kind::Text, "WSKAZNIK_KOD_5", 30}}});
        // Six fields are allowed but five are stored: a sixth does not count as one too many, and
        // its content is not read.
        l.push_back({"majatek.txt", "QJ_TXT_MAJATEK", 6,
                     {{1, Kind::Text, "NRINWENT", 39}, {2, Kind::Byte, "TYP"}, {3, Kind::Text, "NAZWA", 99},
                      {4, Kind::Day, "DPRZYJ"}, {5, Kind::Day, "DZAKUP"}}});
        l.push_back({"prac_adresy.txt", "QJ_TXT_ADRESY_PRACOWNIKA", 18,
                     {{1, Kind::Date, "DATA_OD"}, {2, Kind::Text, "WOJEWODZTWO", 29}, {3, Kind::Text, "POWIAT", 39},
                      {4, Kind::Text, "GMINA", 39}, {5, Kind::Text, "MIEJSCOWOSC", 39}, {6, Kind::Text, "KOD_POCZTOWY", 19},
                      {7, Kind::Text, "POCZTA", 39}, {8, Kind::Text, "ULICA", 39}, {9, Kind::Text, "NR_DOMU", 9},
                      {10, Kind::Text, "NR_LOKALU", 9}, {11, Kind::Text, "TELEFON", 49}, {12, Kind::Text, "FAKS", 49},
                      {13, Kind::Text, "E_MAIL", 49}, {14, Kind::Text, "SKRYTKA", 9}, {15, Kind::Byte, "AKTYWNY"},
                      {16, Kind::Text, "SYM_KRAJU", 2}, {17, Kind::Text, "TYP_ADRESU", 1},
                      {18, Kind::EmployeeKey, "KOD_PRACOWNIKA"}}});
        // Field 1 names a line of poz_dok.txt, not a document; the document is found through
        // tieToPostingLine. finishSettlement puts the checked side over the STRONA read here.
        l.push_back({"rozrach.txt", "QJ_TXT_ROZRACH", 14,
                     {{1, Kind::LineKey, "ID_QJ_TXT_POZDOK"}, {2, Kind::Text, "SYMBOL", 30}, {3, Kind::Text, "OPIS", 50},
                      {4, Kind::Text, "RODZAJ", 1}, {5, Kind::Date, "DATA_DOK"}, {6, Kind::Date, "TERMIN_PLAT"},
                      {7, Kind::Text, "STRONA", 2}, {8, Kind::Amount, "KWOTA"}, {9, Kind::Amount, "KWOTA_WAL"},
                      {10, Kind::Text, "SYM_WAL", 3}, {11, Kind::Byte, "CZY_KOREKTA"}, {12, Kind::Byte, "APLIKACJA_STATUS"},
                      {13, Kind::Text, "ZNACZNIK_TRANSAKCJI", 30}, {14, Kind::Text, "NR_DOK", 30}},
                     {},
                     finishSettlement});
        return l;
    }();
    return all;
}

QString fileName(int layout) { return QString::fromLatin1(layouts()[layout].file); }

// A directory that happens to bear the file's name does not count as the file.
bool present(const QString &folder, int layout)
{
    return QFileInfo(platform::files::findInFolder(folder, fileName(layout))).isFile();
}

// Files the set needs, in the order the wizard tests them.
QList<int> requiredFiles(const QString &folder, TextFolderKind kind)
{
    // An opening balance has no nag_dok.txt; its set is the posting lines and their settlements
    // alone.
    if (kind == TextFolderKind::OpeningBalance)
        return {PozDok, Rozrach};
    QList<int> files;
    // ver.txt itself is optional, but its presence makes rozrach.txt obligatory. The test does not
    // look inside: with a blank version rozrach.txt must still exist, though ReadTextFolder then
    // does not read it.
    if (present(folder, Ver))
        files << Rozrach;
    return files << NagDok << PozDok << Vat << Kontrah << Prac;
}

// The document a line of poz_dok.txt or vat.txt belongs to, read as
// nag_dok.txt writes it; for a line of rozrach.txt the posting line it names,
// whose document the reader then looks up.
struct LineDocument {
    // Stays -1 for files that name no document, and for rozrach.txt until the posting line has
    // been looked up. The header check and noteDroppedLine both pass over a negative id.
    qint64 id = -1;     // -1: none that the set can hold
    QString unreadable; // why the line's document cannot be told; empty when it can
    qint64 postingLine = 0;
};

// Only these files can cost a document one of its lines. For the others documentOf gives an empty
// answer, and a faulty line there does not refuse a document.
bool namesDocument(int layout) { return layout == PozDok || layout == Vat || layout == Rozrach; }

int documentField(int layout) { return layout == Vat ? 2 : 1; }

// Reads the key a line hangs on, separately from the row's values, so the document is known even
// when another field of the line is faulty. A key that cannot be read comes back as unreadable,
// which stops the import; a good key of rozrach.txt is returned as postingLine with id still -1.
LineDocument documentOf(int layout, const LineFields &line)
{
    if (!namesDocument(layout))
        return {};
    const int n = documentField(layout);
    const KeyValue key = readKey(line.raw(n).left(kFieldWidth), layout == Rozrach ? kIntegerKey : kBigintKey);
    if (!key.fault.isEmpty())
        return {-1, LineFields::fieldFault(n, key.fault)};
    if (layout == Rozrach)
        return {-1, {}, key.value};
    return {key.value, {}};
}

// The id a line of poz_dok.txt gives itself, 0 when it gives none or it cannot be read.
qint64 postingLineId(const LineFields &line)
{
    // An unreadable id may quietly become 0 here, because the same field is also read as
    // Kind::LineId, which is where its fault is raised. Notes under 0 are ignored by
    // notePostingLine.
    const KeyValue key = readKey(line.raw(11).left(kFieldWidth), kIntegerKey, KeyUse::Optional);
    return key.fault.isEmpty() ? key.value : 0;
}

// The document of a line too long to read, from the head the reader kept;
// unreadable when the head does not hold the document's field whole.
LineDocument documentOfCutLine(int layout, const QByteArray &head)
{
    if (!namesDocument(layout))
        return {};
    const int n = documentField(layout);
    // Field n is whole only if a separator closes it, hence at least n semicolons. In vat.txt,
    // with n = 2, the head "23;150;S" gives document 150, while "23;15" is refused: the id might
    // go on as 1500.
    if (head.count(';') < n)
        return {-1, QStringLiteral("linia jest za długa.")};
    return documentOf(layout, LineFields(platform::text::fromWindows1250(head), n, kFieldWidth));
}

// A row of the import log; a line of no document is logged under an empty number.
void logImport(Database &db, const QString &number, const QString &text)
{
    // Callers without a document pass QString(), which COALESCE stores as empty text instead of
    // NULL. The number is cut to 49 characters and the text to 254 before they are bound.
    db.rowStatement(QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) VALUES (COALESCE(?, ''), ?, ?)"))
        .run({number.left(49), text.left(254), vessa::DANE_ID_FIRMY});
}

void showWarning(const QString &caption, const QString &text)
{
    platform::ui::Dialogs::instance().message({platform::ui::MessageKind::Warning, caption, text, {}, 1});
}

} // namespace

TextFolderReader::TextFolderReader(Database &db) : m_db(db) {}

// Taken from the layouts, so a table added there is also emptied at the start of each import.
const QStringList &TextFolderReader::workTables()
{
    static const QStringList tables = [] {
        QStringList t;
        for (const Layout &layout : layouts())
            t << QString::fromLatin1(layout.table);
        return t;
    }();
    return tables;
}

// Gives the message to show, or an empty string when the folder will do. Only the first absent
// file is named. It touches no data, so it can be asked before an import is started.
QString TextFolderReader::checkFolder(const QString &folder, TextFolderKind kind)
{
    if (folder.trimmed().isEmpty())
        return QStringLiteral("Proszę wybrać katalog plików tekstowych.");
    for (int file : requiredFiles(folder, kind))
        if (!present(folder, file))
            return QStringLiteral("Podany katalog plików nie zawiera pliku ") + fileName(file);
    return {};
}

// Runs one whole import. How it ended is told in the result: refused, failed, interrupted,
// unknownDocument or headerStepFailed, or a batch other than 0. Returns taken after readFile gave
// false leave before any commit, so neither the deletions nor the rows of that run are committed.
TextFolderResult TextFolderReader::ReadTextFolder(const QString &folder, TextFolderKind kind, const QString &transactionName,
                                                  BatchStamp stamp)
{
    TextFolderResult result;
    // State gathered in an earlier run is cleared first: document and posting line ids left from
    // another folder would make lines of this one look known, refused or repeated.
    m_kind = kind;
    m_errors.clear();
    m_version.clear();
    m_droppedLines.clear();
    m_refusedHeaders.clear();
    m_readHeaders.clear();
    m_postingLines.clear();
    // Checked before the transaction starts, so a wrong folder leaves the work rows of the
    // previous import in place.
    const QString refusal = checkFolder(folder, kind);
    if (!refusal.isEmpty()) {
        platform::ui::warning(refusal);
        result.refused = true;
        return result;
    }
    try {
        Transaction transaction(m_db);
        // All of the user's rows go, also of files absent this time.
        for (const QString &table : workTables())
            m_db.exec(QStringLiteral("DELETE FROM %1 WHERE ID_UZYTKOWNIKA = ?").arg(table), {vessa::DANE_ID_UZYTKOWNIKA_NR});
        // The log tells of this import only; a transfer's rows are its own.
        m_db.exec(QStringLiteral("DELETE FROM QJ_LOG_IMPORTU WHERE ID_FIRMY = ? AND ID_PRZEBIEGU IS NULL"), {vessa::DANE_ID_FIRMY});

        QList<int> files;
        // The order of the lists is needed by readFile: settlements look up posting lines, and
        // posting lines and register rows look up headers. Swapping two of them would make good
        // lines look as if they belonged to nothing.
        if (kind == TextFolderKind::OpeningBalance) {
            files << PozDok << Rozrach;
        } else {
            files << NagDok << PozDok << Vat << Kontrah << Prac;
            // These files may be absent without a message; each is read only when the folder has
            // it.
            for (int optional : {BtKlasyf, BtKlasyfWielowym, Mpk, Majatek, PracAdresy})
                if (present(folder, optional))
                    files << optional;
        }
        // Read ahead of the rest because the version found in it decides whether rozrach.txt is
        // read at all.
        if (kind == TextFolderKind::Full && present(folder, Ver) && !readFile(folder, Ver, result))
            return result;
        for (int file : files)
            if (!readFile(folder, file, result))
                return result;
        // Last, when poz_dok.txt has filled m_postingLines. A missing or blank version leaves the
        // settlements unread.
        if (kind == TextFolderKind::Full && !m_version.isEmpty() && !readFile(folder, Rozrach, result))
            return result;

        const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
        if (kind == TextFolderKind::OpeningBalance) {
            // This step must succeed before the batch is made. Any rows it returns are ignored;
            // only its failure counts.
            callServer(QStringLiteral("pr_qj_GenNagBOTxt"), {user}, result, true);
            if (result.headerStepFailed) {
                transaction.commit(); // the work rows stay for a look; no batch
                return result;
            }
        }
        const BatchStamp when = stamp.orElse({Date::today(), platform::text::Time::now()});
        // The last argument tells the procedure that this is an opening balance. The batch number
        // and the count of lines without a header come back through result; after an error batch
        // stays 0.
        callServer(QStringLiteral("QJ_TXT_DO_QJ"),
                   {vessa::DANE_ID_FIRMY, user, transactionName, when.date, when.time, GLO_ID_ZRODLA,
                    kind == TextFolderKind::OpeningBalance ? 1 : 0},
                   result, false);
        // Batch 0 means that nothing was staged, so there is nothing to refuse or count. Refusing
        // goes before counting, so that the summary gives what is left in the batch.
        if (result.batch != 0) {
            refuseDocumentsWithDroppedLines(result);
            // Settlements have no batch number in this query; they are counted through their
            // posting line and its document.
            const auto held = m_db.select(QStringLiteral("SELECT (SELECT COUNT(*) FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?), "
                                                         "(SELECT COUNT(*) FROM QJ_KONTRAHENT WHERE ID_TRANSAKCJI = ?), "
                                                         "(SELECT COUNT(*) FROM QJ_PRACOWNIK WHERE ID_TRANSAKCJI = ?), "
                                                         "(SELECT COUNT(*) FROM QJ_NAG_DOK N JOIN QJ_POZ_DOK P ON P.ID_NAG_DOK = N.ID_NAG_DOK "
                                                         "JOIN QJ_ROZRACHUNEK R ON R.ID_POZ_DOK = P.ID_POZ_DOK WHERE N.ID_TRANSAKCJI = ?)"),
                                          {result.batch, result.batch, result.batch, result.batch});
            result.documents = held.value(0, 0).toLongLong();
            result.contractors = held.value(0, 1).toLongLong();
            result.employees = held.value(0, 2).toLongLong();
            result.settlements = held.value(0, 3).toLongLong();
        }
        // Reached also with batch 0: the work rows and the log of the faulty lines are then kept
        // although no batch was made.
        transaction.commit();
        refreshStagingStatistics(m_db, {QStringLiteral("QJ_ROZRACHUNEK")});
    } catch (const SqlError &error) {
        // An SqlError from the statements above ends here; errors of the two server procedures do
        // not, as callServer handles those itself. The batch number is taken back so the caller
        // does not go on with it.
        showWarning(platform::ui::kCaptionInformation, error.text());
        result.failed = true;
        result.batch = 0;
        return result;
    }
    // The summary is shown here only when something was left out; after a clean run the caller has
    // to tell the result itself.
    if (result.batch != 0 && !result.droppedSummary().isEmpty())
        showWarning(platform::ui::kCaptionWarning, result.summary() + QLatin1Char('|') + result.droppedSummary());
    return result;
}

// Settlements are named only when there are some, joined to the documents by a comma. The nouns
// are given in three forms because Polish inflects them by number; for contractors and employees
// the second and third happen to be the same.
QString TextFolderResult::summary() const
{
    QString held = documentCount(documents);
    if (settlements > 0)
        held += QStringLiteral(", ") + countedNoun(settlements, "rozrachunek", "rozrachunki", "rozrachunków");
    return QStringLiteral("Zaimportowano %1, %2 i %3.")
        .arg(held, countedNoun(contractors, "kontrahenta", "kontrahentów", "kontrahentów"),
             countedNoun(employees, "pracownika", "pracowników", "pracowników"));
}

// One sentence for each kind of loss that occurred. An empty result means nothing was left out,
// and ReadTextFolder relies on that to decide whether to warn; so the pointer to the log window is
// added only after the emptiness test.
QString TextFolderResult::droppedSummary() const
{
    QStringList lines;
    if (refusedDocuments > 0)
        lines << QStringLiteral("Odrzucono %1 z pominiętym wierszem pliku poz_dok.txt, vat.txt lub rozrach.txt.")
                     .arg(countedNoun(refusedDocuments, "dokument", "dokumenty", "dokumentów"));
    if (faultyLines > 0)
        lines << QStringLiteral("Pominięto %1 z błędami.").arg(countedNoun(faultyLines, "wiersz", "wiersze", "wierszy"));
    if (skippedVatLines > 0)
        lines << QStringLiteral("Pominięto %1 pliku vat.txt bez typu rejestru S, Z, U, N lub D.")
                     .arg(countedNoun(skippedVatLines, "wiersz", "wiersze", "wierszy"));
    if (withoutHeader > 0)
        lines << QStringLiteral("Pominięto %1 plików tekstowych bez dokumentu lub pracownika, którego dotyczą.")
                     .arg(countedNoun(withoutHeader, "wiersz", "wiersze", "wierszy"));
    if (ofRefusedHeaders > 0)
        lines << QStringLiteral("Pominięto %1 plików poz_dok.txt, vat.txt i rozrach.txt dokumentów z błędem w pliku nag_dok.txt.")
                     .arg(countedNoun(ofRefusedHeaders, "wiersz", "wiersze", "wierszy"));
    if (lines.isEmpty())
        return {};
    lines << QStringLiteral("Szczegóły w oknie „Informacje z procesu importu”.");
    return lines.join(QLatin1Char('|'));
}

// Records where an id of poz_dok.txt stands and whether its row was kept. readFile calls it for
// lines of all files; elsewhere than in poz_dok.txt the id is 0 and nothing happens.
void TextFolderReader::notePostingLine(qint64 id, qint64 document, int line, bool stored)
{
    if (id <= 0)
        return;
    const auto known = m_postingLines.find(id);
    if (known == m_postingLines.end())
        m_postingLines.insert(id, {document, line, 0, stored});
    else if (known->repeatedAt == 0)
        known->repeatedAt = line;
}

// A settlement belongs to exactly one line of poz_dok.txt, and so to its document.
const TextFolderReader::PostingLine *TextFolderReader::tieToPostingLine(qint64 postingLine, qint64 &document, QString &unreadable) const
{
    // On success sets document and returns the posting line; otherwise fills unreadable, returns
    // null and leaves document alone. An id that is absent or repeated cannot be tied to one
    // document, and readFile stops the import for it.
    const auto line = m_postingLines.constFind(postingLine);
    if (line == m_postingLines.constEnd()) {
        unreadable = LineFields::fieldFault(1, QStringLiteral("pozycji o identyfikatorze %1 nie ma w pliku poz_dok.txt.").arg(postingLine));
        return nullptr;
    }
    if (line->repeatedAt != 0) {
        unreadable = LineFields::fieldFault(1, QStringLiteral("pozycja o identyfikatorze %1 występuje w pliku poz_dok.txt więcej niż raz "
                                                              "(linie nr: %2 i %3).")
                                                   .arg(postingLine)
                                                   .arg(line->line)
                                                   .arg(line->repeatedAt));
        return nullptr;
    }
    document = line->document;
    // Points into m_postingLines, so no entry may be inserted while it is in use. That holds
    // during rozrach.txt, where notePostingLine gets id 0.
    return &*line;
}

// The document of a nag_dok.txt line left out, when its id can be read.
void TextFolderReader::noteRefusedHeader(const QByteArray &bytes, int line)
{
    // Lets lines of this document be left out quietly later on. If the id itself cannot be read
    // nothing is noted, and in a full import the first line that refers to the document then stops
    // the import as one without a header.
    const KeyValue key = readKey(LineFields(platform::text::fromWindows1250(bytes), 1, kFieldWidth).raw(1), kBigintKey);
    if (key.fault.isEmpty() && !m_refusedHeaders.contains(key.value))
        m_refusedHeaders.insert(key.value, line);
}

void TextFolderReader::noteDroppedLine(qint64 document, int layout, int line)
{
    if (document >= 0 && !m_droppedLines.contains(document))
        m_droppedLines.insert(document, {layout, line});
}

// The work rows stay as the files held them; the batch loses the documents.
void TextFolderReader::refuseDocumentsWithDroppedLines(TextFolderResult &result)
{
    // A document with a missing line would be staged incomplete, so it is removed whole. This can
    // only be done after the server has made the batch, as its rows are found by batch number and
    // the document's id in the files.
    for (auto it = m_droppedLines.cbegin(); it != m_droppedLines.cend(); ++it) {
        const QVariantList key{result.batch, it.key()};
        const auto staged = m_db.select(QStringLiteral("SELECT NR_DOK_ORG FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? AND ID_DOKUMENTU_NOX = ?"), key);
        if (staged.isEmpty())
            continue; // no document of that id: its rows are left out with the others of their kind
        m_db.exec(QStringLiteral("DELETE FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ? AND ID_DOKUMENTU_NOX = ?"), key);
        // The document number was fetched before the deletion, since the log entry is written
        // under it.
        logImport(m_db, staged.value(0, 0).toString().trimmed(),
                  QStringLiteral("Odrzucono dokument o identyfikatorze %1: pominięto jego wiersz w pliku %2, linia %3.")
                      .arg(QString::number(it.key()), fileName(it->layout), QString::number(it->line)));
        ++result.refusedDocuments;
    }
}

void TextFolderReader::callServer(const QString &procedure, const QVariantList &arguments, TextFolderResult &result,
                                  bool headerStep)
{
    // Errors are caught here and not passed on, so ReadTextFolder goes on to its commit and the
    // work rows are kept. A failed header step is flagged for the caller; a failed batch step
    // shows as batch 0.
    try {
        const auto rows = m_db.call(procedure, arguments);
        // The first row of the answer holds the batch number and the number of lines the server
        // left out for want of a header.
        if (!headerStep && !rows.isEmpty()) {
            result.batch = rows.value(0, 0).toLongLong();
            result.withoutHeader = rows.value(0, 1).toInt();
        }
    } catch (const SqlError &error) {
        // The procedure ran under its own savepoint: the work rows are untouched.
        showWarning(platform::ui::kCaptionInformation, error.text());
        if (headerStep)
            result.headerStepFailed = true;
    }
}

// Reads one file into its work table. False ends the whole import: the file cannot be read, a
// line's document cannot be told, or the user stops. A merely faulty line is logged, noted against
// its document and skipped, and reading goes on. Each line passes the same stages: values,
// document, fault, header, then storing.
bool TextFolderReader::readFile(const QString &folder, int index, TextFolderResult &result)
{
    const Layout &layout = layouts()[index];
    const QStringList columns = layout.columns();
    LineReader reader(platform::files::findInFolder(folder, fileName(index)));
    if (!reader.open()) {
        // The wizard found the file a moment ago; it has gone or cannot be read.
        m_errors.add(fileName(index), 0, reader.errorText());
        showWarning(platform::ui::kCaptionWarning, reader.errorText());
        result.failed = true;
        return false;
    }
    platform::sql::BatchInsert rows(m_db, QString::fromLatin1(layout.table), columns);
    const int user = vessa::DANE_ID_UZYTKOWNIKA_NR;
    QByteArray bytes;
    while (reader.next(bytes)) {
        // The progress callback is optional and is called at every 5000th line only.
        if (m_progress && reader.lineNumber() % 5000 == 0)
            m_progress(fileName(index), reader.lineNumber());
        QString fault;
        // Values start as null, so a column that neither a field nor the finish function sets is
        // stored as NULL.
        Row row{columns, QVariantList(columns.size())};
        bool keep = true;
        LineDocument document;
        qint64 lineId = 0; // poz_dok.txt: the id the line gives itself
        // No values are read from an overlong line; the kept head serves only to find the document
        // and the posting line it belongs to. The line is then treated like any other faulty one.
        if (reader.lineTooLong()) {
            fault = QStringLiteral("linia jest za długa.");
            document = documentOfCutLine(index, reader.tooLongHead());
            // Eleven semicolons close field 11. With fewer the id might be cut short, so it stays
            // 0 and is not recorded.
            if (index == PozDok && reader.tooLongHead().count(';') >= 11)
                lineId = postingLineId(LineFields(platform::text::fromWindows1250(reader.tooLongHead()), 11, kFieldWidth));
        } else {
            const QString line = platform::text::fromWindows1250(bytes);
            // Blank lines are no fault and leave no trace; this skips them before a missing key
            // could be reported.
            if (line.trimmed().isEmpty())
                continue;
            LineFields f(line, layout.fieldCount, kFieldWidth);
            row.values[0] = user;
            row.values[1] = reader.lineNumber();
            // The shift by 2 leaves room for the user and the line number that columns() puts in
            // front.
            for (qsizetype i = 0; i < qsizetype(layout.fields.size()); ++i)
                row.values[i + 2] = valueOf(f, layout.fields[i]);
            // After the generic fields, because finish functions read values already in the row,
            // as finishEmployee does with IMIE_1.
            if (layout.finish)
                keep = layout.finish(f, row);
            // Comes after finish, which may have replaced f for vat.txt. That does no harm: the
            // field put into an old line is the fourth, so the document's id is field 2 in both
            // layouts.
            document = documentOf(index, f);
            if (index == PozDok)
                lineId = postingLineId(f);
            // finishVat is the only finish function that returns false. The row is not stored, but
            // the loss is noted, so the document will be refused even though the line is not
            // counted as faulty.
            if (!keep && index == Vat) {
                ++result.skippedVatLines;
                logImport(m_db, QString(),
                          QStringLiteral("vat.txt, linia %1: pominięto zapis rejestru VAT dokumentu o identyfikatorze %2 – typ rejestru "
                                         "„%3” nie jest żadnym z S, Z, U, N, D.")
                              .arg(reader.lineNumber())
                              .arg(f.raw(2).trimmed(), f.raw(3).trimmed()));
                noteDroppedLine(document.id, index, reader.lineNumber());
            }
            // The field count is tested after the other faults and replaces their text: with 14
            // fields in nag_dok.txt instead of 13, a bad date further on is only a result of the
            // shift.
            if (!f.ok())
                fault = f.error();
            // A separator in an unquoted value shifts the fields after it.
            if (f.count() > layout.fieldCount)
                fault = platform::files::fieldCountFault(f.count(), layout.fieldCount) + QLatin1Char('.');
            // Kept as text, for only its being empty matters later. If the file has several lines,
            // the last one read decides.
            if (index == Ver)
                m_version = f.raw(1).left(5).trimmed();
        }
        const PostingLine *settled = nullptr; // rozrach.txt: the posting line the settlement names
        // Only for a readable key. The lookup fills in the document, so the checks below treat a
        // settlement like any other line of that document.
        if (index == Rozrach && document.unreadable.isEmpty())
            settled = tieToPostingLine(document.postingLine, document.id, document.unreadable);
        // A full import must have the header of each document mentioned, either read or refused.
        // Other kinds pass over this test; an opening balance reads no nag_dok.txt, so
        // m_readHeaders is empty there.
        if (document.unreadable.isEmpty() && document.id >= 0 && m_kind == TextFolderKind::Full
            && !m_readHeaders.contains(document.id) && !m_refusedHeaders.contains(document.id))
            document.unreadable = LineFields::fieldFault(
                documentField(index), QStringLiteral("dokumentu o identyfikatorze %1 nie ma w pliku nag_dok.txt.").arg(document.id));
        // Tested before the ordinary fault, since a line with both must stop the import: the user
        // cannot choose to go on when it is unknown which document is incomplete.
        if (!document.unreadable.isEmpty()) {
            // Any document might have lost this line (also a register row passed
            // over for its type): none of them is staged.
            m_errors.add(fileName(index), reader.lineNumber(), document.unreadable);
            showWarning(platform::ui::kCaptionWarning,
                        document.unreadable + QStringLiteral("|Plik \"%1\" - błąd w linii nr: %2|").arg(fileName(index)).arg(reader.lineNumber())
                            + (index == Rozrach ? QStringLiteral("Nie można ustalić, do której pozycji dokumentu należy ten rozrachunek: "
                                                                 "nie zaimportowano żadnego dokumentu z katalogu.")
                                                : QStringLiteral("Nie można ustalić, do którego dokumentu należy ta linia: nie zaimportowano "
                                                                 "żadnego dokumentu z katalogu.")));
            result.unknownDocument = true;
            return false;
        }
        if (!fault.isEmpty()) {
            m_errors.add(fileName(index), reader.lineNumber(), fault);
            logImport(m_db, QString(),
                      QStringLiteral("%1, linia %2: pominięto linię z błędem – %3").arg(fileName(index)).arg(reader.lineNumber()).arg(fault));
            // The count is raised first, so the first faulty line is passed as number 1. It runs
            // across all files of the import, not per file.
            const int answer = platform::ui::tellLineFault(
                ++result.faultyLines,
                {platform::ui::MessageKind::Warning, platform::ui::kCaptionInformation,
                 fault + QStringLiteral("|Plik \"%1\" - błąd w linii nr: %2").arg(fileName(index)).arg(reader.lineNumber()),
                 {QStringLiteral("&Kontynuuj"), QStringLiteral("&Przerwij")}, 1},
                QStringLiteral("Kolejne błędne linie nie będą pokazywane pojedynczo: wymienia je okno „Informacje z procesu importu”."));
            // Only button 1, Kontynuuj, goes on. Any other answer ends the import without a batch.
            if (answer != 1) {
                result.interrupted = true;
                return false;
            }
            noteDroppedLine(document.id, index, reader.lineNumber());
            // A faulty header makes the lines of its document superfluous. For an overlong line
            // the head is used, as the line's bytes were not taken from it.
            if (index == NagDok)
                noteRefusedHeader(reader.lineTooLong() ? reader.tooLongHead() : bytes, reader.lineNumber());
            // Recorded as not stored, so that a settlement naming this line is still recognised
            // and left out instead of stopping the import as one without a posting line.
            notePostingLine(lineId, document.id, reader.lineNumber(), false);
            continue;
        }
        if (keep && index == NagDok) {
            // Only headers without a fault get here. A good line outweighs a faulty one with the
            // same id: lines are dropped below only if the document was refused and not also read.
            m_readHeaders.insert(row.values[columns.indexOf(QLatin1String("ID_NAG_DOK"))].toLongLong());
        } else if (keep && (index == PozDok || index == Vat || index == Rozrach) && m_refusedHeaders.contains(document.id)
                   && !m_readHeaders.contains(document.id)) {
            // Its document is in nag_dok.txt, on a line left out: the server
            // would call the document missing.
            logImport(m_db, QString(),
                      QStringLiteral("%1, linia %2: pominięto wiersz – dokument o identyfikatorze %3 pominięto z powodu błędu w "
                                     "pliku nag_dok.txt, linia %4.")
                          .arg(fileName(index))
                          .arg(reader.lineNumber())
                          .arg(document.id)
                          .arg(m_refusedHeaders.value(document.id)));
            ++result.ofRefusedHeaders;
            // The posting line is noted although it is dropped, so that settlements can still be
            // tied to their document and left out for the same reason.
            notePostingLine(lineId, document.id, reader.lineNumber(), false);
            continue;
        } else if (settled && !settled->stored) {
            // Its posting line was left out as faulty: the document goes, told as such, and the settlement with it.
            continue;
        }
        // Done for stored lines as well, since rozrach.txt can only be checked against ids
        // recorded here.
        notePostingLine(lineId, document.id, reader.lineNumber(), keep);
        if (keep)
            rows.add(row.values);
    }
    // Writes the rows still waiting in the batch; without it the end of the file could be missing
    // when the server procedure runs.
    rows.flush();
    // next() also returns false when reading breaks off, so the end of the loop does not prove
    // that the file was read whole. A text here means it was not, and the import ends as failed.
    if (!reader.errorText().isEmpty()) {
        m_errors.add(fileName(index), 0, reader.errorText());
        showWarning(platform::ui::kCaptionWarning, reader.errorText());
        result.failed = true;
        return false;
    }
    return true;
}

} // namespace lusor1
