/*
 * Copies accounting dictionaries between the SQL database and a password-opened exchange file: the
 * fiscal year, chart of accounts, document types, journals, VAT rates and groups, VAT automata and
 * user report sets. Exports run inside exporting() and write their tables through one FileExport,
 * which is committed last. Imports first open the file and check its tables, then insert rows
 * inside the single transaction of importing(). Records are read by field position, so the SELECT
 * lists, the layouts and the value(n) numbers have to change together. Row ownership on import
 * comes from m_target, not from the file. The free functions at the end wrap these methods for
 * callers that pass a direction and text arguments.
 */
#include "DictionaryExchange.h"

#include "DefinitionsFile.h"
#include "ExchangeRows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportGlobals.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

#include <memory>

namespace lusor1 {

int GLO_SLOWNIK_LATA = 1;
int GLO_SLOWNIK_PLAN_KONT = 1;
int GLO_SLOWNIK_TYPY_DOK = 1;
int GLO_SLOWNIK_PACZKA = 1;
int GLO_SLOWNIK_VAT = 1;
int GLO_SLOWNIK_AUTOMATY_VAT = 1;
int GLO_SLOWNIK_RAPORTY = 1;

namespace {

using platform::files::ExchangeFile;
using platform::files::ExchangeFileError;
using platform::files::ExchangeFileWriter;
using platform::files::ExchangeLayout;
using platform::files::ExchangeReader;
using platform::files::ExchangeRecord;
using platform::sql::Database;
using platform::sql::SqlError;
namespace df = definitionsfile;

// Works on its own copy of the path. Only spaces at the end are removed, so blanks inside the path
// or before it stay, and a path of nothing but spaces becomes empty.
QString withoutTrailingBlanks(QString path)
{
    while (path.endsWith(QLatin1Char(' ')))
        path.chop(1);
    return path;
}

// One export: the member's tables made anew in the file, the others kept.
class FileExport {
public:
    // The dictionary's entries are counted into *written, from 0.
    FileExport(Database &db, const QString &path, const QString &password, int *written)
        : m_db(db), m_writer(withoutTrailingBlanks(path), df::family(), password, ExchangeFileWriter::KeepOtherTables),
          m_written(written)
    {
        *m_written = 0;
    }

    // Hands writeTable a callback that adds one to the counter. A dictionary written with two
    // calls, such as the chart, therefore counts the entries of both tables: 40 synthetic accounts
    // and 300 accounts give 340.
    void write(const ExchangeLayout &layout, const QString &sql, const QVariantList &values = {})
    {
        writeTable(m_writer, m_db, layout, sql, values, [this] { ++*m_written; });
    }
    // Rows that belong to an entry written apart (an automaton's lines, a
    // report's lines and formulas): the import counts entries, so these are not.
    void writeParts(const ExchangeLayout &layout, const QString &sql, const QVariantList &values = {})
    {
        writeTable(m_writer, m_db, layout, sql, values, [] {});
    }

    // Has to be the last step of an export: an exception while a table is being written leaves the
    // work function before this call is reached.
    void commit() { m_writer.commit(); }

private:
    Database &m_db;
    ExchangeFileWriter m_writer;
    // Points at the counter of the DictionaryExchange that started the export, which has to
    // outlive this object.
    int *m_written;
};

// Runs an export and turns file and SQL errors into a warning and false. Whatever work() returns
// is ignored, so success means only that it did not throw; exceptions of other types pass through
// to the caller.
template<typename Work>
bool exporting(Work work)
{
    try {
        work();
        return true;
    } catch (const ExchangeFileError &e) {
        platform::ui::warning(e.text());
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
    }
    return false;
}

// The file opened for an import, with the member's tables present; the user
// is told why not otherwise.
std::unique_ptr<ExchangeFile> openForImport(const QString &path, const QString &password,
                                            const QList<const ExchangeLayout *> &tables, const QString &missingTable)
{
    std::unique_ptr<ExchangeFile> file;
    try {
        file = std::make_unique<ExchangeFile>(withoutTrailingBlanks(path), df::family(), password);
    } catch (const ExchangeFileError &e) {
        platform::ui::warning(e.text());
        return nullptr;
    }
    // The tables are checked before the caller starts a transaction, so a file lacking one of them
    // is refused without a single change to the database. The same message is shown whichever
    // table is absent.
    for (const ExchangeLayout *table : tables)
        if (!file->hasTable(table->table())) {
            platform::ui::information(missingTable);
            return nullptr;
        }
    return file;
}

// One import as one unit of work: work() answers false when it refused (and
// said why); an SQL error is shown after the member's prefix. Either way
// nothing of the import stays.
template<typename Work>
bool importing(Database &db, const QString &prefix, Work work)
{
    try {
        // Declared inside the try block so that it is destroyed before a catch handler runs: the
        // error message then waits for the user with the transaction already ended. A refusal
        // message shown by work() itself, as in importChart, appears while the transaction is
        // still open.
        platform::sql::Transaction transaction(db);
        if (!work())
            return false;
        // Reached only when work() returned true. A new import has to return false, or throw, to
        // have its rows discarded.
        transaction.commit();
        return true;
    } catch (const SqlError &e) {
        platform::ui::information(prefix + e.text());
    } catch (const ExchangeFileError &e) {
        platform::ui::warning(e.text());
    }
    return false;
}

// One text per importable dictionary, shown by openForImport when the file lacks a table that
// dictionary needs.
const QString kMissingChart = QStringLiteral("W wybranym pliku brakuje definicji planu kont.");
const QString kMissingTypes = QStringLiteral("W wybranym pliku brakuje definicji typów dokumentów.");
const QString kMissingJournals = QStringLiteral("W wybranym pliku brakuje definicji dzienników.");
const QString kMissingAutomata = QStringLiteral("W wybranym pliku brakuje definicji automatów VAT.");
const QString kMissingReports = QStringLiteral("W wybranym pliku brakuje definicji raportów użytkownika.");

// Numbers from 1: the prefix ETYKIETA_ with count 3 gives ETYKIETA_1, ETYKIETA_2 and ETYKIETA_3. A
// count of 0 gives an empty list.
QStringList numbered(const QString &prefix, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << prefix + QString::number(i);
    return names;
}

} // namespace

DictionaryExchange::DictionaryExchange(Database &db, Target target) : m_db(db), m_target(std::move(target)) {}

// --- exports ----------------------------------------------------------------

bool DictionaryExchange::exportYear(const QString &path)
{
    return exporting([&] {
        FileExport file(m_db, path, m_target.password, &m_written);
        // Writes only the year held in m_target. The fourth value is a constant 0 that keeps the
        // later columns in their positions.
        file.write(df::lataObrotowe(),
                   QStringLiteral("SELECT DATA_ZAMKNIECIA, ZAMKNIETY_OKRES, ID_LATA_OBROT, 0, KONIEC_ROKU, POCZATEK_ROKU, "
                                  "ROK_OBROTOWY, ZAMKNIETE_BO, STATUS FROM LATA_OBROTOWE WHERE ID_LATA_OBROT = ?"),
                   {m_target.year});
        file.commit();
    });
}

// With forTrade the %1 in the query becomes empty and the layout without CZY_MPK is used;
// otherwise CZY_MPK follows as the eleventh column. Query and layout are chosen by the same flag
// and have to keep the same number of columns. importChart reads the layout that is written when
// forTrade is false.
bool DictionaryExchange::exportChart(const QString &path, bool forTrade)
{
    return exporting([&] {
        FileExport file(m_db, path, m_target.password, &m_written);
        file.write(forTrade ? df::kontaSyntetyczne() : df::kontaSyntetyczneTelvo(),
                   QStringLiteral("SELECT CZY_BLOKADA, CZY_DWUSALDOWE, CZY_ROZRACH, CZY_WALUTOWE, CZY_WIELOLETNIE, CZY_ZEROWE_SALDO, "
                                  "0, ID_LATA_OBROT, NR_KONTA_SYN, TYP_KONTA%1 FROM KONTA_SYNT "
                                  "WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY NR_KONTA_SYN")
                       .arg(forTrade ? QString() : QStringLiteral(", CZY_MPK")),
                   {m_target.firm, m_target.year});
        file.write(df::wartosciKont(),
                   QStringLiteral("SELECT CZY_KONIEC, ID_KARTOTEKI, CZY_AKTYWNE, SYMBOL_KARTOTEKI, ID_FIRMY, ID_LATA_OBROT, "
                                  "NAZWA_KONTA, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL FROM WARTOSCI_KONT "
                                  "WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY NR_KONTA"),
                   {m_target.firm, m_target.year});
        file.commit();
    });
}

// Filtered by firm alone, since document types are not kept per year. The file also carries
// ID_TYP_DOK and ID_UZYT, but importDocumentTypes reads neither.
bool DictionaryExchange::exportDocumentTypes(const QString &path)
{
    return exporting([&] {
        FileExport file(m_db, path, m_target.password, &m_written);
        file.write(df::typyDokumentow(),
                   QStringLiteral("SELECT CZY_AKTYWNY, CZY_KOREKTA, CZY_ZLOZONY, 0, ID_TYP_DOK, ID_UZYT, NAZ_TYP_DOK_UZ, SYM_TYP_DOK, "
                                  "SYM_TYP_DOK_UZ, ID_RODZAJE_ROZRACH, DOMYSLNY_OPIS, DOMYSLNY_SLOWNIK FROM TYP_DOK "
                                  "WHERE ID_FIRMY = ? ORDER BY ID_TYP_DOK"),
                   {m_target.firm});
        file.commit();
    });
}

// Journals belong to a firm and a year, so both filter the rows. The leading constant 0 holds
// position 0; without it the positions 1, 2, 6 and 7 that importJournals reads would shift.
bool DictionaryExchange::exportJournals(const QString &path)
{
    return exporting([&] {
        FileExport file(m_db, path, m_target.password, &m_written);
        file.write(df::paczka(),
                   QStringLiteral("SELECT 0, CZY_AKTYWNA, DATA, ID_LATA_OBROT, ID_PACZKA, ID_UZYT, KOD_PACZKI, OPIS_PACZKI "
                                  "FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY ID_PACZKA"),
                   {m_target.firm, m_target.year});
        file.commit();
    });
}

// Neither query has a firm or year condition, so the rates and groups are written whole, whatever
// m_target holds. Both tables add to the count.
bool DictionaryExchange::exportVat(const QString &path)
{
    return exporting([&] {
        FileExport file(m_db, path, m_target.password, &m_written);
        file.write(df::vatStawki(), QStringLiteral("SELECT CZY_AKTYWNA, DATA_DO, DATA_OD, ID_STAWKI, NAZWA, OPIS, WARTOSC "
                                                   "FROM VAT_STAWKI ORDER BY ID_STAWKI"));
        file.write(df::vatGrupy(), QStringLiteral("SELECT ID_GRUPY, TYP, ID_STAWKI, NR_POZYCJI, SKROT, OPIS, ID_VAT_GRUPY_NAG "
                                                  "FROM VAT_GRUPY ORDER BY ID_GRUPY"));
        file.commit();
    });
}

bool DictionaryExchange::exportVatAutomata(const QString &path)
{
    return exporting([&] {
        FileExport file(m_db, path, m_target.password, &m_written);
        file.write(df::automatyVatNag(),
                   QStringLiteral("SELECT CZY_GLOBALNY, CZY_OPTYMAL, ID_AUT_NAG, ID_FIRMY, ID_UZYT, KONTO, KWOTA, NAZWA, OPIS, "
                                  "CZY_AKTYWNY, TYP, ID_LATA_OBROT FROM VAT_AUT_NAG WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                                  "ORDER BY ID_AUT_NAG"),
                   {m_target.firm, m_target.year});
        // The join limits the lines to the automata selected above. They keep the ID_AUT_NAG of
        // the exporting database, which importVatAutomata uses to find the lines of a header.
        file.writeParts(df::automatyVatPoz(),
                   QStringLiteral("SELECT p.CECHA1, p.CECHA2, p.CECHA3, p.CECHA4, p.ID_AUT_NAG, p.ID_AUT_POZ, p.ID_GRUPY, "
                                  "p.ID_RODZ_KWOT, p.ID_STAWKI, p.KONTO_MA, p.KONTO_WN, p.OPIS_POZYCJI FROM VAT_AUT_POZ p "
                                  "INNER JOIN VAT_AUT_NAG n ON n.ID_AUT_NAG = p.ID_AUT_NAG "
                                  "WHERE n.ID_FIRMY = ? AND n.ID_LATA_OBROT = ? ORDER BY p.ID_AUT_POZ"),
                   {m_target.firm, m_target.year});
        file.commit();
    });
}

// Writes formulas, lines and headers of the firm's report sets, tied together by the exporting
// database's identifiers; only the headers are counted. The header query yields 55 values: 12
// columns, two constants, ETYKIETA_0, then ETYKIETA_1 to ETYKIETA_20 and CZY_BO_1 to CZY_BO_20.
// The import inserts positions 1 to 54 in the same order, so a column added here has to be added
// at the same place in the layout.
bool DictionaryExchange::exportReportSets(const QString &path)
{
    return exporting([&] {
        FileExport file(m_db, path, m_target.password, &m_written);
        file.writeParts(df::zestawPozFormula(),
                   QStringLiteral("SELECT f.ID_ZESTAW_POZ_FORMULA, f.ID_ZESTAW_POZ, f.FORMULA, f.NR_KOLUMNY FROM ZESTAW_POZ_FORMULA f "
                                  "INNER JOIN ZESTAW_POZ p ON f.ID_ZESTAW_POZ = p.ID_ZESTAW_POZ "
                                  "INNER JOIN ZESTAW_NAG n ON p.ID_ZESTAW_NAG = n.ID_ZESTAW_NAG WHERE n.ID_FIRMY = ? "
                                  "ORDER BY f.ID_ZESTAW_POZ_FORMULA"),
                   {m_target.firm});
        file.writeParts(df::zestawPoz(),
                   QStringLiteral("SELECT p.ID_ZESTAW_NAG, p.ID_ZESTAW_POZ, p.LP, p.NAZWA, p.SYMBOL, p.POZIOM, p.IKONA, p.TYP "
                                  "FROM ZESTAW_POZ p INNER JOIN ZESTAW_NAG n ON p.ID_ZESTAW_NAG = n.ID_ZESTAW_NAG "
                                  "WHERE n.ID_FIRMY = ? ORDER BY p.ID_ZESTAW_POZ"),
                   {m_target.firm});
        // The variant and the group belong to the exporting database: not carried.
        file.write(df::zestawNag(),
                   QStringLiteral("SELECT ID_ZESTAW_NAG, NAZWA, OPIS, TYP, SEKWENCJA_OKRESOW, ILOSC_KOLUMN, CZY_ROZNE_DEFINICJE, "
                                  "METODA_WYLICZANIA, DATA_OD, DATA_DO, DATA_DO_P, DATA_OD_P, '', 0, ETYKIETA_0, %1, %2 "
                                  "FROM ZESTAW_NAG WHERE ID_FIRMY = ? ORDER BY ID_ZESTAW_NAG")
                       .arg(numbered(QStringLiteral("ETYKIETA_"), 20).join(QStringLiteral(", ")),
                            numbered(QStringLiteral("CZY_BO_"), 20).join(QStringLiteral(", "))),
                   {m_target.firm});
        file.commit();
    });
}

// --- imports ----------------------------------------------------------------

bool DictionaryExchange::yearHasPostings()
{
    // LIMIT 1 is enough because only the existence of a line matters, not how many there are.
    return !m_db.select(QStringLiteral("SELECT 1 FROM POZ_DOK p INNER JOIN NAG_DOK n ON n.ID_NAG_DOK = p.ID_NAG_DOK "
                                       "WHERE n.ID_FIRMY = ? AND n.ID_LATA_OBROT = ? LIMIT 1"),
                        {m_target.firm, m_target.year})
                .isEmpty();
}

// Inserts synthetic accounts and then accounts into the target firm and year. Existing accounts
// are not looked up, so m_skipped stays 0, and a row the database rejects undoes the whole import,
// including any deletion done for replaceExisting.
bool DictionaryExchange::importChart(const QString &path, bool replaceExisting)
{
    // Reset before the file is opened, so a refused file leaves both counts at 0. After a failure
    // further on, m_inserted still holds the rows tried before the error although they were rolled
    // back; use the counts only when the method returned true.
    m_inserted = m_skipped = 0;
    const auto file = openForImport(path, m_target.password, {&df::kontaSyntetyczneTelvo(), &df::wartosciKont()}, kMissingChart);
    if (!file)
        return false;
    return importing(m_db, QString(), [&] {
        if (replaceExisting) {
            // Asked before anything is deleted and inside the transaction, because postings of the
            // year rely on the accounts about to be removed.
            if (yearHasPostings()) {
                platform::ui::information(QStringLiteral("Nie można usunąć planu kont. W bieżącym roku obrotowym istnieją "
                                                         "pozycje dokumentów lub bilansu otwarcia."));
                return false;
            }
            // Accounts carry the number of their synthetic account, so they are deleted before the
            // synthetic accounts, and inserted after them below.
            m_db.exec(QStringLiteral("DELETE FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?"), {m_target.firm, m_target.year});
            m_db.exec(QStringLiteral("DELETE FROM KONTA_SYNT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?"), {m_target.firm, m_target.year});
        }
        ExchangeReader synthetic = file->reader(df::kontaSyntetyczneTelvo());
        ExchangeRecord s(df::kontaSyntetyczneTelvo());
        while (synthetic.next(s)) {
            // Positions 6 and 7 of the record, the constant 0 and the exporting year, are passed
            // over; the firm and year of m_target take their place.
            m_db.exec(QStringLiteral("INSERT INTO KONTA_SYNT (CZY_BLOKADA, CZY_DWUSALDOWE, CZY_ROZRACH, CZY_WALUTOWE, CZY_WIELOLETNIE, "
                                     "CZY_ZEROWE_SALDO, ID_FIRMY, ID_LATA_OBROT, NR_KONTA_SYN, TYP_KONTA, CZY_MPK) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {s.value(0), s.value(1), s.value(2), s.value(3), s.value(4), s.value(5), m_target.firm, m_target.year,
                       s.value(8), s.value(9), s.value(10)});
            ++m_inserted;
        }
        ExchangeReader accounts = file->reader(df::wartosciKont());
        ExchangeRecord a(df::wartosciKont());
        while (accounts.next(a)) {
            // Positions 4 and 5 are the exporting firm and year and are replaced in the same way.
            // ID_KARTOTEKI is inserted with the value it has in the file.
            m_db.exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (CZY_KONIEC, ID_KARTOTEKI, CZY_AKTYWNE, SYMBOL_KARTOTEKI, ID_FIRMY, "
                                     "ID_LATA_OBROT, NAZWA_KONTA, NR_KONTA, NR_KONTA_SYN, POZIOM_ANAL) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {a.value(0), a.value(1), a.value(2), a.value(3), m_target.firm, m_target.year, a.value(6), a.value(7),
                       a.value(8), a.value(9)});
            ++m_inserted;
        }
        return true;
    });
}

bool DictionaryExchange::importDocumentTypes(const QString &path)
{
    m_inserted = m_skipped = 0;
    const auto file = openForImport(path, m_target.password, {&df::typyDokumentow()}, kMissingTypes);
    if (!file)
        return false;
    return importing(m_db, QStringLiteral("Typy dokumentów "), [&] {
        ExchangeReader types = file->reader(df::typyDokumentow());
        ExchangeRecord t(df::typyDokumentow());
        while (types.next(t)) {
            // A type counts as present when the firm has one of the same name, ignoring case:
            // "Faktura" in the file is skipped if "FAKTURA" exists. The query also sees rows
            // inserted earlier in this transaction, so a name repeated in the file goes in once.
            if (!m_db.select(QStringLiteral("SELECT 1 FROM TYP_DOK WHERE ID_FIRMY = ? AND UPPER(NAZ_TYP_DOK_UZ) = UPPER(?)"),
                             {m_target.firm, t.value(6)})
                     .isEmpty()) {
                ++m_skipped;
                continue;
            }
            // No ID_TYP_DOK is given, so the new row does not take over the identifier from the
            // file. The importing user becomes its ID_UZYT.
            m_db.exec(QStringLiteral("INSERT INTO TYP_DOK (CZY_AKTYWNY, CZY_KOREKTA, CZY_ZLOZONY, ID_FIRMY, ID_UZYT, NAZ_TYP_DOK_UZ, "
                                     "SYM_TYP_DOK, SYM_TYP_DOK_UZ, ID_RODZAJE_ROZRACH, DOMYSLNY_OPIS, DOMYSLNY_SLOWNIK) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {t.value(0), t.value(1), t.value(2), m_target.firm, m_target.user, t.value(6), t.value(7), t.value(8),
                       t.text(9).trimmed(), t.value(10), t.value(11)});
            ++m_inserted;
        }
        return true;
    });
}

bool DictionaryExchange::importJournals(const QString &path)
{
    m_inserted = m_skipped = 0;
    const auto file = openForImport(path, m_target.password, {&df::paczka()}, kMissingJournals);
    if (!file)
        return false;
    return importing(m_db, QStringLiteral("Dzienniki "), [&] {
        ExchangeReader journals = file->reader(df::paczka());
        ExchangeRecord j(df::paczka());
        while (journals.next(j)) {
            // The code is compared within the target firm and year, so the same journal code in
            // another year does not stop the import.
            if (!m_db.select(QStringLiteral("SELECT 1 FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                                            "AND UPPER(KOD_PACZKI) = UPPER(?)"),
                             {m_target.firm, m_target.year, j.value(6)})
                     .isEmpty()) {
                ++m_skipped;
                continue;
            }
            // The date is taken from the file unchanged, even when the target year differs from
            // the exported one.
            m_db.exec(QStringLiteral("INSERT INTO PACZKA (ID_FIRMY, CZY_AKTYWNA, DATA, ID_LATA_OBROT, ID_UZYT, KOD_PACZKI, OPIS_PACZKI) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {m_target.firm, j.value(1), j.value(2), m_target.year, m_target.user, j.value(6), j.value(7)});
            ++m_inserted;
        }
        return true;
    });
}

bool DictionaryExchange::importVatAutomata(const QString &path)
{
    m_inserted = m_skipped = 0;
    const auto file = openForImport(path, m_target.password, {&df::automatyVatNag(), &df::automatyVatPoz()}, kMissingAutomata);
    if (!file)
        return false;
    return importing(m_db, QStringLiteral("Automaty VAT "), [&] {
        ExchangeReader headers = file->reader(df::automatyVatNag());
        // Opened on a key that begins with ID_AUT_NAG, so that lines.start() can select the lines
        // of one header at a time.
        ExchangeReader lines = file->reader(df::automatyVatPoz(), QStringLiteral("KEY_WG_IDAUTNAG_IDAUTPOZ"), {QStringLiteral("ID_AUT_NAG")});
        ExchangeRecord h(df::automatyVatNag());
        ExchangeRecord l(df::automatyVatPoz());
        while (headers.next(h)) {
            if (!m_db.select(QStringLiteral("SELECT 1 FROM VAT_AUT_NAG WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND UPPER(NAZWA) = UPPER(?)"),
                             {m_target.firm, m_target.year, h.value(7)})
                     .isEmpty()) {
                // Skipping a header skips its lines too, since they are only read after the header
                // has been inserted. An existing automaton is therefore never extended or changed.
                ++m_skipped;
                continue;
            }
            // The amount travels as decimal text with a cast to NUMERIC(15,2), which avoids a
            // detour through binary floating point. The returned identifier is needed for the
            // lines.
            const qint64 header = m_db.insertReturningId(
                QStringLiteral("INSERT INTO VAT_AUT_NAG (CZY_GLOBALNY, CZY_OPTYMAL, ID_FIRMY, ID_UZYT, KONTO, KWOTA, NAZWA, OPIS, "
                               "CZY_AKTYWNY, TYP, ID_LATA_OBROT) VALUES (?, ?, ?, ?, ?, CAST(? AS NUMERIC(15,2)), ?, ?, ?, ?, ?) "
                               "RETURNING ID_AUT_NAG"),
                {h.value(0), h.value(1), m_target.firm, m_target.user, h.value(5), h.decimal(6).toString(), h.value(7), h.value(8),
                 h.value(9), h.text(10).trimmed(), m_target.year});
            ++m_inserted;
            // The lines are looked up by the header's identifier in the file but stored under the
            // new one: with 12 in the file and 57 returned by the insert, the lines marked 12 are
            // saved with ID_AUT_NAG 57. Their ID_GRUPY and ID_STAWKI are not translated, so they
            // have to refer to the same groups and rates in the target database.
            lines.start({h.integer(2)});
            while (lines.next(l))
                m_db.exec(QStringLiteral("INSERT INTO VAT_AUT_POZ (CECHA1, CECHA2, CECHA3, CECHA4, ID_AUT_NAG, ID_GRUPY, ID_RODZ_KWOT, "
                                         "ID_STAWKI, KONTO_MA, KONTO_WN, OPIS_POZYCJI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {l.value(0), l.value(1), l.value(2), l.value(3), header, l.value(6), l.value(7), l.value(8), l.value(9),
                           l.value(10), l.value(11)});
        }
        return true;
    });
}

// Imports report sets on three levels: header, line, formula. Identifiers from the file serve only
// to find the children, while the rows are stored under identifiers returned by the database. Only
// headers count as inserted or skipped.
bool DictionaryExchange::importReportSets(const QString &path)
{
    m_inserted = m_skipped = 0;
    const auto file = openForImport(path, m_target.password, {&df::zestawNag(), &df::zestawPoz(), &df::zestawPozFormula()},
                                    kMissingReports);
    if (!file)
        return false;
    // The prefix names the statement that failed: header, line or formula.
    QString prefix = QStringLiteral("Raporty użytkownika (n) ");
    const ExchangeLayout &nag = df::zestawNag();
    // ID_FIRMY takes the place of field 0, the header's old identifier, and the other columns are
    // named after the layout's fields. Those names therefore have to match the columns of
    // ZESTAW_NAG.
    QStringList headerColumns{QStringLiteral("ID_FIRMY")};
    for (int i = 1; i < nag.fieldCount(); ++i)
        headerColumns << nag.field(i).name;
    const QString insertHeader = QStringLiteral("INSERT INTO ZESTAW_NAG (%1) VALUES (%2) RETURNING ID_ZESTAW_NAG")
                                     .arg(headerColumns.join(QStringLiteral(", ")),
                                          platform::sql::placeholders(headerColumns.size()));
    const int kindField = nag.index(QStringLiteral("TYP"));
    return importing(m_db, QString(), [&]() -> bool {
        // This inner try exists to put the current prefix before an SQL error. File errors are not
        // caught here and reach importing() as they are.
        try {
            ExchangeReader headers = file->reader(nag);
            ExchangeReader lines = file->reader(df::zestawPoz(), QStringLiteral("KEY_WG_IDZESTAWNAG_LP"), {QStringLiteral("ID_ZESTAW_NAG")});
            ExchangeReader formulas =
                file->reader(df::zestawPozFormula(), QStringLiteral("KEY_WG_IDZESTAWPOZ_NRKOLUMNY"), {QStringLiteral("ID_ZESTAW_POZ")});
            ExchangeRecord h(nag);
            ExchangeRecord l(df::zestawPoz());
            ExchangeRecord f(df::zestawPozFormula());
            while (headers.next(h)) {
                // Set again for each header, because the previous set may have left the line or
                // formula prefix behind.
                prefix = QStringLiteral("Raporty użytkownika (n) ");
                const QString kind = h.text(kindField);
                // Only the exact kinds BT and WK are kept; any other value, an empty one included,
                // is stored as UZ. The record is changed before its values are collected, so the
                // insert picks up the new kind.
                if (kind != QLatin1String("BT") && kind != QLatin1String("WK"))
                    h.set(kindField, QStringLiteral("UZ"));
                if (!m_db.select(QStringLiteral("SELECT 1 FROM ZESTAW_NAG WHERE ID_FIRMY = ? AND UPPER(NAZWA) = UPPER(?)"),
                                 {m_target.firm, h.value(1)})
                         .isEmpty()) {
                    ++m_skipped;
                    continue;
                }
                // The order has to follow headerColumns: the firm first, then fields 1 to the
                // last.
                QVariantList values{m_target.firm};
                for (int i = 1; i < nag.fieldCount(); ++i)
                    values << h.value(i);
                const qint64 set = m_db.insertReturningId(insertHeader, values);
                ++m_inserted;
                lines.start({h.integer(0)});
                while (lines.next(l)) {
                    // Repeated for every line, since the formulas of the line before switched the
                    // prefix to (f).
                    prefix = QStringLiteral("Raporty użytkownika (p) ");
                    const qint64 line = m_db.insertReturningId(
                        QStringLiteral("INSERT INTO ZESTAW_POZ (ID_ZESTAW_NAG, LP, NAZWA, SYMBOL, POZIOM, IKONA, TYP) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING ID_ZESTAW_POZ"),
                        {set, l.value(2), l.value(3), l.value(4), l.value(5), l.value(6), l.text(7).trimmed()});
                    // The database made the line's formula rows; the file fills them in.
                    prefix = QStringLiteral("Raporty użytkownika (f) ");
                    // Formulas are found by the line's identifier in the file, while the update
                    // below addresses the new line. A column number for which the new line has no
                    // formula row updates nothing and raises no error.
                    formulas.start({l.integer(1)});
                    while (formulas.next(f))
                        m_db.exec(QStringLiteral("UPDATE ZESTAW_POZ_FORMULA SET FORMULA = ? WHERE ID_ZESTAW_POZ = ? AND NR_KOLUMNY = ?"),
                                  {f.value(2), line, f.value(3)});
                }
            }
            return true;
        } catch (const SqlError &e) {
            // importing() was given an empty prefix, so the text added here appears once. The
            // exception still leaves the work function and the whole import is rolled back, not
            // just the failing set.
            throw SqlError(prefix + e.text());
        }
    });
}

// --- exported members -------------------------------------------------------

namespace {

// Built anew for each call from the global session values, so a change of firm, year, user or file
// password takes effect at the next exchange. The initialisers are positional: firm, year, user,
// password.
DictionaryExchange currentExchange()
{
    return DictionaryExchange(db(), {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYT, GLO_HASLO_PLIKU_WYMIANY});
}

using Member = bool (DictionaryExchange::*)(const QString &);

// Direction 0 exports and 1 imports; any other number does nothing, without a message. The bool
// result is dropped, since the exchange methods show their errors to the user themselves.
void byDirection(int direction, const QString &file, Member exporter, Member importer)
{
    DictionaryExchange exchange = currentExchange();
    if (direction == 0)
        (exchange.*exporter)(file);
    else if (direction == 1)
        (exchange.*importer)(file);
}

} // namespace

void EXPORT_LATA(const QString &file) { currentExchange().exportYear(file); }

// The recipient matters only for an export. An empty or non-numeric text converts to 0 and selects
// the trade layout, as "0" does; "1" selects the layout with CZY_MPK.
void EXP_IMP_PLAN_KONT(int direction, const QString &recipient, const QString &file)
{
    if (direction == 0)
        currentExchange().exportChart(file, recipient.trimmed().toInt() == 0);
    else if (direction == 1)
        currentExchange().importChart(file);
}

void EXP_IMP_TYPY_DOK(int direction, const QString &file)
{
    byDirection(direction, file, &DictionaryExchange::exportDocumentTypes, &DictionaryExchange::importDocumentTypes);
}

void EXP_IMP_PACZKA(int direction, const QString &file)
{
    byDirection(direction, file, &DictionaryExchange::exportJournals, &DictionaryExchange::importJournals);
}

void EXPORT_VAT(const QString &file) { currentExchange().exportVat(file); }

void EXP_IMP_AUTOMATY_VAT(int direction, const QString &file)
{
    byDirection(direction, file, &DictionaryExchange::exportVatAutomata, &DictionaryExchange::importVatAutomata);
}

void EXP_IMP_RAPORTY_UZYTKOWNIKA(int direction, const QString &file)
{
    byDirection(direction, file, &DictionaryExchange::exportReportSets, &DictionaryExchange::importReportSets);
}

namespace {

// These names have to stay above the registrars: statics of one source file are initialised from
// top to bottom, and the registrars use them in their constructors.
const QString kFile = QStringLiteral("Plik");
const QString kDirection = QStringLiteral("Kierunek");

// A missing or non-numeric direction becomes 0, which means export; " 1 " is trimmed and means
// import.
int directionOf(const QStringList &a) { return a.value(0).trimmed().toInt(); }

// The lambda reads its arguments by position, in the order of the names registered beside it.
// value() gives an empty string for an argument that was not passed, and the empty result is
// returned whether or not the export succeeded.
const ExportRegistrar exportYear(QStringLiteral("EXPORT_LATA"), {kFile}, [](const QStringList &a) {
    EXPORT_LATA(a.value(0));
    return QString();
});
// The only registration here with three arguments: the recipient sits between direction and file,
// so the file is argument 2 instead of 1.
const ExportRegistrar exportChart(QStringLiteral("EXP_IMP_PLAN_KONT"), {kDirection, QStringLiteral("Odbiorca"), kFile},
                                  [](const QStringList &a) {
                                      EXP_IMP_PLAN_KONT(directionOf(a), a.value(1), a.value(2));
                                      return QString();
                                  });
const ExportRegistrar exportTypes(QStringLiteral("EXP_IMP_TYPY_DOK"), {kDirection, kFile}, [](const QStringList &a) {
    EXP_IMP_TYPY_DOK(directionOf(a), a.value(1));
    return QString();
});
const ExportRegistrar exportJournals(QStringLiteral("EXP_IMP_PACZKA"), {kDirection, kFile}, [](const QStringList &a) {
    EXP_IMP_PACZKA(directionOf(a), a.value(1));
    return QString();
});
const ExportRegistrar exportVat(QStringLiteral("EXPORT_VAT"), {kFile}, [](const QStringList &a) {
    EXPORT_VAT(a.value(0));
    return QString();
});
const ExportRegistrar exportAutomata(QStringLiteral("EXP_IMP_AUTOMATY_VAT"), {kDirection, kFile}, [](const QStringList &a) {
    EXP_IMP_AUTOMATY_VAT(directionOf(a), a.value(1));
    return QString();
});
const ExportRegistrar exportReports(QStringLiteral("EXP_IMP_RAPORTY_UZYTKOWNIKA"), {kDirection, kFile}, [](const QStringList &a) {
    EXP_IMP_RAPORTY_UZYTKOWNIKA(directionOf(a), a.value(1));
    return QString();
});

} // namespace

} // namespace lusor1
