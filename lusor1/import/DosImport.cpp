/*
 * Moves the four DBF files of the DOS program into the staging tables as one batch within one
 * transaction. DosImport::run opens all files, creates the batch and lets Run::stage read
 * contractors, register rows and posting lines into memory, keyed by contractor code or header
 * record number. The last pass goes through the headers and stages each accepted document with its
 * lines and VAT rows, which is why it has to come after the others. VAT groups are then filled in
 * and the work is committed; an SqlError or DosFileError before that leaves nothing of the batch.
 */
#include "DosImport.h"

#include "lusor1/common/CountTexts.h"
#include "DosFiles.h"
#include "ImportGlobals.h"
#include "TradeExchangeImport.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/TextUtilities.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/sql/RowStatement.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace lusor1 {

using namespace dosfiles;
using platform::sql::Database;
using platform::sql::SqlError;
using platform::text::Decimal;

namespace {

// Each of the four features fills this many characters of the key, the width of RE_WY1 to RE_WY4
// in the register file.
constexpr int kFeatureWidth = 10;

// Blanks and apostrophes out.
QString squeezed(const QString &text) { return OPUSC_SKOBKI(OPUSC_SPACJE(text)); }

QString lettersAndDigits(const QString &text)
{
    QString kept;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            kept += c;
    return kept;
}

// The whole part of a number, cut towards zero.
qint64 wholePart(const Decimal &value)
{
    // The units are the number without its point: 23.50 is 2350 units at 2 places, and 2350 / 100
    // gives 23. Integer division cuts negative values towards zero as well, so -2.50 gives -2.
    qint64 scale = 1;
    for (int i = 0; i < value.places(); ++i)
        scale *= 10;
    return value.units() / scale;
}

// A record number or entry number; 0 (no record) when out of range.
int wholeInt(const Decimal &value)
{
    // A number field lets through up to 13 digits before the point, more than an int holds, so the
    // range is tested before the cast.
    const qint64 whole = wholePart(value);
    return whole > INT_MAX || whole < INT_MIN ? 0 : int(whole);
}

// The header record a line or register row names. One NAG_XV.DBF does not
// hold refuses the files: any of its documents may be the one that lacks the row.
int headerLink(const DosTable &table, int field, const DosTable &headers)
{
    // recordNumber has already refused anything below 1, and the count bounds it from above, so
    // the result fits an int. The count includes deleted records, since the link is a physical
    // position in the header file.
    const qint64 record = table.recordNumber(field);
    if (record > headers.recordCount())
        table.fault(field, QStringLiteral("brak w pliku NAG_XV.DBF rekordu"));
    return int(record);
}

// The VAT rate id of a register row's rate value; 0 for a value outside the table.
int rateIdOf(const Decimal &value, const QString &rateText)
{
    // Keyed by the whole rate, with the negative values standing for special rates. A rate of
    // 23.00 gives id 11 and 8.00 gives 12.
    static const QHash<qint64, int> kRates{{-2, 10}, {-1, 4}, {22, 1}, {7, 2}, {3, 5}, {17, 6},
                                           {12, 7},  {5, 8},  {6, 9},  {23, 11}, {8, 12}};
    // Zero alone does not tell which rate is meant, so the text beside it decides: one containing
    // "NP" in any case gives 10, any other 3.
    if (value.isZero())
        return rateText.contains(QLatin1String("NP"), Qt::CaseInsensitive) ? 10 : 3;
    // Tested before the lookup, which would otherwise cut 22.50 to 22 and return the id of another
    // rate.
    if (value.rounded(0) != value)
        return 0;
    return kRates.value(wholePart(value), 0);
}

// Turns the system symbol of a document type into a register letter. Symbols outside the list, an
// empty one among them, give a single blank, so the letter always takes one place in the VAT key.
QString registerLetterOf(const QString &systemSymbol)
{
    const QString symbol = clipped(systemSymbol).toUpper();
    if (symbol == QLatin1String("FAZ") || symbol == QLatin1String("FAR"))
        return QStringLiteral("Z");
    if (symbol == QLatin1String("FAS"))
        return QStringLiteral("S");
    if (symbol == QLatin1String("WDT"))
        return QStringLiteral("D");
    if (symbol == QLatin1String("WNT"))
        return QStringLiteral("N");
    return QStringLiteral(" ");
}

QString amountText(const Decimal &value) { return value.toString(2); }

// Runs a statement kept for the connection with the values; the first column
// of its first row when it returns rows.
QVariant runPrepared(Database &db, const QString &sql, const QVariantList &values)
{
    return db.rowStatement(sql).run(values);
}

// The rows of one insert sent a hundred at a time: on a server one round trip
// per row would cost more than all the rest of the import. Columns of the
// same value in every row take it from our own literal, not a bound value.
class BatchedInsert {
public:
    // The fixed literals go into the SQL text as they stand, so they must be constants of the code
    // and never file data. Only the bound columns count towards the width by which pending values
    // are cut into rows.
    BatchedInsert(Database &db, const QString &table, const QStringList &columns, const QList<QPair<QString, QString>> &fixed = {})
        : m_db(db), m_width(int(columns.size()))
    {
        QStringList names = columns, values(columns.size(), QStringLiteral("?"));
        for (const auto &[column, literal] : fixed) {
            names << column;
            values << literal;
        }
        const QString row = QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
        const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, names.join(QStringLiteral(", ")));
        // Two statements are enough for any number of rows, one for a single row and one for a
        // full hundred, so few texts need to be prepared and kept.
        m_single = head + row;
        m_full = head + QStringList(kRows, row).join(QLatin1Char(','));
    }

    // The row must hold exactly one value per bound column, in their order: values are kept in one
    // flat list and a full batch is recognised by its length alone.
    void add(const QVariantList &row)
    {
        m_pending += row;
        if (m_pending.size() == kRows * m_width)
            flush();
    }

    // Must be called once after the last add, because nothing is sent on destruction. With 250
    // rows, add sends two full batches and this call sends the remaining 50 one by one. An empty
    // list sends nothing.
    void flush()
    {
        const bool full = m_pending.size() == kRows * m_width;
        for (qsizetype start = 0; start < m_pending.size(); start += full ? m_pending.size() : m_width)
            runPrepared(m_db, full ? m_full : m_single, m_pending.mid(start, full ? m_pending.size() : m_width));
        m_pending.clear();
    }

private:
    static constexpr int kRows = 100;
    Database &m_db;
    int m_width;
    QString m_single, m_full;
    QVariantList m_pending;
};

// What the VAT rows copy from their contractor, kept in memory so that staging a row needs no
// query.
struct StagedContractor {
    QString fullName;
    QString nip;
    QString address;
};

struct WorkLine {
    int entry = 0;
    QString debitAccount, creditAccount;
    Decimal debit, credit;
    QString text;
};

// A register row held until its document's header is read. For a rateless row only the three
// amounts and the flag are filled in.
struct WorkVatRow {
    QString contractor;
    QString features[4];
    Decimal net, tax, gross;
    int rate = 0;
    bool rateless = false; // amounts without a rate: the row cannot be staged
};

// Appended to the reason given by DosTable. Which of the two is used depends on the error's kind:
// a file that is locked or cut short asks for the DOS program to be closed, a wrong structure says
// the file is damaged.
const QString kOpenFailure = QStringLiteral(" Błąd otwarcia pliku %1. Prawdopodobnie pliki ZQ-Telvo DOS nie są zamknięte.");
const QString kDamagedFile = QStringLiteral(" Błąd otwarcia pliku %1. Plik jest uszkodzony albo nie jest plikiem programu ZQ-Telvo DOS.");

} // namespace

// Letter, rate id and four features padded or cut to 10 characters. Letter S with rate 11 gives 43
// characters and with rate 1 gives 42, so a two-digit rate cannot be confused with a one-digit
// rate followed by a feature that starts with a digit. The same key finds the firm's VAT schema
// row later, so changing its form would cut the link to stored rows.
QString dosVatKey(const QString &registerLetter, int rateId, const QString (&features)[4])
{
    QString key = registerLetter + QString::number(rateId);
    for (const QString &feature : features)
        key += feature.leftJustified(kFeatureWidth, QLatin1Char(' '), true);
    return key;
}

// One import: the four files held open, the rows of the first passes kept by
// their header's record number for the header pass. Throws SqlError and
// DosFileError; the caller's transaction undoes what was written.
class DosImport::Run {
public:
    // Keeps references to its arguments, so the database, the progress window and the target must
    // outlive the run.
    Run(Database &db, ImportProgress &progress, const Target &target) : m_db(db), m_progress(progress), m_target(target) {}

    // Opens the files in the order the DOS program's users know; the first
    // that fails is the message, and no further file is opened.
    QString open(const QString &folder)
    {
        // The two arrays run in parallel: the table at an index is opened with the layout at the
        // same index. Tables already open stay so until the run is destroyed.
        const DosLayout *layouts[] = {&nagXv(), &pozXv(), &rejXv(), &kKontr()};
        std::unique_ptr<DosTable> *tables[] = {&m_headers, &m_lines, &m_register, &m_contractors};
        for (int i = 0; i < 4; ++i) {
            try {
                *tables[i] = std::make_unique<DosTable>(findInFolder(folder, layouts[i]->fileName), *layouts[i]);
            } catch (const DosFileError &e) {
                const QString &ending = e.kind() == DosFileError::Kind::Damaged ? kDamagedFile : kOpenFailure;
                return clipped(e.text()) + ending.arg(layouts[i]->fileName);
            }
        }
        return {};
    }

    // The DOS program's source of the firm stands in for none given or one of another kind.
    qint64 dosSource() const
    {
        const QVariant kind = m_db.scalar(QStringLiteral("SELECT T.SKROT FROM QJ_ZRDANYCH S JOIN QJ_TYP_ZRDANYCH T "
                                                         "ON T.ID_TYPU_QJ_ZRDANYCH = S.ID_TYPU_QJ_ZRDANYCH WHERE S.ID_QJ_ZRDANYCH = ?"),
                                          {m_target.source});
        // A given source whose kind is not found is kept as it is; one of a kind other than "ND"
        // is replaced. Zero leads straight to the firm's own source.
        if (m_target.source != 0 && (kind.isNull() || kind.toString().trimmed() == QLatin1String("ND")))
            return m_target.source;
        // The source marked as default comes first, then the lowest id. Without any row the
        // missing value converts to 0.
        return m_db
            .scalar(QStringLiteral("SELECT S.ID_QJ_ZRDANYCH FROM QJ_ZRDANYCH S JOIN QJ_TYP_ZRDANYCH T "
                                   "ON T.ID_TYPU_QJ_ZRDANYCH = S.ID_TYPU_QJ_ZRDANYCH WHERE S.ID_FIRMY = ? AND T.SKROT = 'ND' "
                                   "ORDER BY S.DOMYSLNE DESC, S.ID_QJ_ZRDANYCH LIMIT 1"),
                    {m_target.firm})
            .toLongLong();
    }

    // Runs inside the caller's transaction, so a failed import also brings back the log rows
    // deleted here. The returned id ties together the contractors, employees and documents staged
    // afterwards.
    qint64 createBatch()
    {
        // The log tells of this import only; a transfer's rows are its own.
        m_db.exec(QStringLiteral("DELETE FROM QJ_LOG_IMPORTU WHERE ID_FIRMY = ? AND ID_PRZEBIEGU IS NULL"), {m_target.firm});
        const BatchStamp when = m_target.stamp.orElse({m_today, platform::text::Time::now()});
        return m_db.insertReturningId(QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                                                     "VALUES (?, ?, ?, ?, ?, ?) RETURNING ID_TRANSAKCJI"),
                                      {m_target.name.isEmpty() ? QStringLiteral("ZQ-NOX DOS") : m_target.name, when.date, when.time,
                                       int(ContextDosFiles), m_target.firm, dosSource()});
    }

    // The order matters: headers need the contractors to accept VAT rows, the register rows and
    // lines to stage with each document, and the periods to date it. The first passes take the
    // progress to 36 percent, and the header pass spreads the other 64 over the lines.
    void stage(qint64 batch)
    {
        m_batch = batch;
        show(2);
        readContractors();
        show(12);
        show(14);
        readRegister();
        show(24);
        show(26);
        readLines();
        show(36);
        readPeriods();
        readHeaders();
    }

    void show(int percent)
    {
        // Called for every staged line, but the window is touched only when the whole percentage
        // changes. The initial -1 lets the first 0 through.
        if (percent != m_shown)
            m_progress.setProgress(m_shown = percent);
    }

    const Counts &counts() const { return m_counts; }

private:
    void readContractors()
    {
        DosTable &t = *m_contractors;
        for (int r = 0; r < t.recordCount(); ++r) {
            // Deleted records and those without a short name are left out of staging altogether,
            // so a register row naming such a code refuses its document.
            if (!t.read(r) || squeezed(t.text(KontrShortName)).isEmpty())
                continue;
            const QString kind = t.text(KontrKind).trimmed().toUpper();
            const QString place = t.mazovia(KontrTown);
            // The town field holds the postal code, one separating character and the town: from
            // "50-079 Wrocław" the first six characters give the code, and the text from position
            // 7 gives the town.
            const QString postalCode = OPUSC_SKOBKI(place.left(6));
            const QString town = clipped(place.mid(7, 49));
            QString street = OPUSC_SKOBKI(t.mazovia(KontrStreet)).left(50);
            // The street prefix is dropped, so "ul. Ruska 7" is stored as "Ruska 7".
            if (street.left(3).toUpper() == QLatin1String("UL."))
                street = street.mid(3).trimmed();
            const QString codeText = OPUSC_SKOBKI(t.text(KontrCode));
            // The code is read twice: as text for the link with register rows, and as a number for
            // the code column. Reading the number also refuses a code that is not made of digits.
            const qint64 code = t.code(KontrCode);
            const QString nip = OPUSC_SKOBKI(t.text(KontrNip)).left(13);
            const QString shortName = OPUSC_SKOBKI(t.mazovia(KontrShortName)).left(50);

            // Employees share this file with the contractors. They go to their own table and are
            // not added to m_staged, so a VAT row cannot name one. One without a code is skipped.
            if (kind == QLatin1String("P")) {
                if (code == 0)
                    continue;
                addEmployee(t, code, shortName, nip, postalCode, town, street);
                continue;
            }
            // A second form of the NIP without separators, at most ten characters: "899-273-66-45"
            // becomes "8992736645". A lone "0" counts as no number.
            QString nipl = lettersAndDigits(t.text(KontrNip)).left(10);
            if (nipl == QLatin1String("0"))
                nipl.clear();
            // "W" sets both roles, "O" only the recipient and "D" only the supplier; another kind
            // leaves both at 0.
            const bool recipient = kind == QLatin1String("O") || kind == QLatin1String("W");
            const bool supplier = kind == QLatin1String("D") || kind == QLatin1String("W");
            const QString fullName = OPUSC_SKOBKI(t.mazovia(KontrFullName)).left(100);
            // The new id is asked back because the bank account below is stored under it.
            const QVariant id = runPrepared(
                m_db,
                QStringLiteral("INSERT INTO QJ_KONTRAHENT (ID_TRANSAKCJI, ID_GRUPY, ID_FIRMY, ID_TABELI_ODSETEK, ID_RACHUNKU, "
                               "ID_KLASYFIKACJI, SYM_KRAJU, NAZWA, NAZWA_PELNA, ODBIORCA, DOSTAWCA, NIP, REGON, PLATNIK_VAT, "
                               "LIMIT_KUPIECKI, FORMA_PLATNOSCI, TERMIN_NALEZNOSCI, TERMIN_ZOBOWIAZAN, PRIORYTET, KOD_KRESKOWY, "
                               "DRUKUJ_OSTRZEZENIE, POKAZUJ_OSTRZEZENIE, OSTRZEZENIE, UWAGI, KOD_KONTRAHENTA, KOD_POCZTOWY, "
                               "MIEJSCOWOSC, ULICA_LOKAL, ADRES_WWW, NIPL, DOS_KOD, ZGODA_NA_PRZETWARZANIE, KTO_WPISAL, "
                               "KTO_POPRAWIL, WYROZNIK) VALUES (?, 0, ?, 0, 0, 0, 'PL', ?, ?, ?, ?, ?, ?, ?, 0, '', 0, 0, 0, '', "
                               "0, 0, '', '', ?, ?, ?, ?, '', ?, ?, 0, '', '', '') RETURNING ID_KONTRAHENTA"),
                {m_batch, m_target.firm, shortName, fullName, int(recipient), int(supplier), nip,
                 lettersAndDigits(t.text(KontrRegon)).left(20), int(t.text(KontrVatPayer).trimmed().toUpper() == QLatin1String("T")),
                 code, postalCode, town, street, nipl, codeText});
            m_db.wroteRows(QStringLiteral("QJ_KONTRAHENT")); // the checks of its accounts read it
            const QString bank = clipped(t.text(KontrBank));
            // A blank account field adds no row.
            if (!OPUSC_SPACJE(bank).isEmpty())
                runPrepared(m_db,
                            QStringLiteral("INSERT INTO QJ_RACHUNEK_KONTRAHENTA (ID_KONTRAHENTA, NUMER_RACHUNKU, SYM_WALUTY, ID_BANKU, "
                                           "LK, AKTYWNY, NAZWA) VALUES (?, ?, 'PLN', 0, '', 1, '')"),
                            {id, OPUSC_SKOBKI(bank)});
            // A code given to two records names the first of them.
            const QString key = OPUSC_SPACJE(codeText);
            // Both records are in the staging table by now; this map decides whose name, NIP and
            // address the VAT rows carry. The key has blanks and apostrophes removed, as the
            // register's code has, or the two would not meet.
            if (!m_staged.contains(key))
                m_staged.insert(key, {fullName, nip, postalCode + QLatin1Char(' ') + town + QStringLiteral(", ") + street});
        }
    }

    void addEmployee(const DosTable &t, qint64 code, const QString &name, const QString &nip, const QString &postalCode,
                     const QString &town, const QString &street)
    {
        // The surname is taken to stand first: everything up to the first blank is the surname,
        // the rest the first name. A name without a blank becomes the surname and leaves the first
        // name empty.
        const qsizetype blank = name.indexOf(QLatin1Char(' '));
        const QString surname = blank >= 0 ? name.left(blank).left(40) : name.left(40);
        const QString firstName = blank >= 0 ? name.mid(blank + 1, 30) : QString();
        // The file has no field for sex, so it is derived from the last letter of the surname: A
        // gives "Kobieta", anything else "Mężczyzna".
        const QString sex = surname.right(1).toUpper() == QLatin1String("A") ? QStringLiteral("Kobieta") : QStringLiteral("Mężczyzna");
        const QVariant id = runPrepared(
            m_db,
            QStringLiteral("INSERT INTO QJ_PRACOWNIK (ID_TRANSAKCJI, KOD_PRACOWNIKA, ID_FIRMY, NAZWISKO, NAZWISKO_RODOWE, IMIE_1, "
                           "IMIE_2, IMIE_OJCA, IMIE_MATKI, MIEJSCE_URODZ, DATA_URODZENIA, PLEC, PESEL, NIP) "
                           "VALUES (?, ?, ?, ?, '', ?, '', '', '', '', 0, ?, '', ?) RETURNING ID_PRACOWNIKA"),
            {m_batch, code, m_target.firm, surname, firstName, sex, nip});
        m_db.wroteRows(QStringLiteral("QJ_PRACOWNIK")); // the checks of its addresses read it
        // The contractor file has no date for an address, so it is valid from the day of the
        // import.
        runPrepared(m_db,
                    QStringLiteral("INSERT INTO QJ_ADRESY_PRACOWNIKA (ID_PRACOWNIKA, DATA_OD, KOD_POCZTOWY, MIEJSCOWOSC, ULICA, "
                                   "TYP_ADRESU, TELEFON) VALUES (?, ?, ?, ?, ?, 'M', ?)"),
                    {id, m_today, postalCode, town.left(40), street.left(40), OPUSC_SKOBKI(t.text(KontrPhone)).left(50)});
    }

    void readRegister()
    {
        // The work table is shared between users; only the rows this user's last import left are
        // replaced.
        m_db.exec(QStringLiteral("DELETE FROM LUSORDOS_VAT_SQL WHERE ID_UZYT_NR = ?"), {m_target.user});
        BatchedInsert workRows(m_db, QStringLiteral("LUSORDOS_VAT_SQL"),
                               {QStringLiteral("UCHWYT"), QStringLiteral("ID_UZYT_NR"), QStringLiteral("RE_KAR"), QStringLiteral("RE_WY1"),
                                QStringLiteral("RE_WY2"), QStringLiteral("RE_WY3"), QStringLiteral("RE_WY4"), QStringLiteral("RE_NET"),
                                QStringLiteral("RE_POD"), QStringLiteral("RE_BRU"), QStringLiteral("ZBIOR_ELEMENTOW"),
                                QStringLiteral("ID_STAWKI")},
                               {{QStringLiteral("OKRES"), QStringLiteral("'0'")}});
        DosTable &t = *m_register;
        for (int r = 0; r < t.recordCount(); ++r) {
            if (!t.read(r))
                continue;
            const QString rateText = t.text(RejRateText);
            const Decimal rate = t.number(RejRate);
            WorkVatRow row;
            row.net = t.number(RejNet).rounded(2);
            row.tax = t.number(RejTax).rounded(2);
            row.gross = t.number(RejGross).rounded(2);
            // A zero rate with some text beside it is still a rate. Only a blank text together
            // with zero means that none was given.
            const bool rateless = clipped(rateText).isEmpty() && rate.isZero();
            if (rateless && row.net.isZero() && row.tax.isZero() && row.gross.isZero())
                continue; // an unused slot of the register
            // Read after the unused slots are passed over, so whatever number such a slot holds
            // cannot refuse the file. It comes before the rateless branch because that row too
            // must be tied to its document.
            const int header = headerLink(t, RejHeader, *m_headers);
            if (rateless) {
                // A row the register cannot take: its document goes with it.
                row.rateless = true;
                // Kept for refusedForVatRows, which names it in the log, but not written to the
                // work table.
                m_vatRows[header] << row;
                continue;
            }
            // A rate outside the table gives 0 and does not refuse the document; refusal depends
            // on the rateless flag and the contractor.
            row.rate = rateIdOf(rate, rateText);
            t.code(RejContractor); // refuses a code that is none, as the contractors' own
            row.contractor = squeezed(t.text(RejContractor));
            for (int f = 0; f < 4; ++f)
                row.features[f] = OPUSC_SKOBKI(t.mazovia(RejFeature1 + f));
            // The key has no register letter here, because the letter depends on the document
            // type, which is known only from the header. stageVatRows builds the full key.
            workRows.add({header, m_target.user, row.contractor, row.features[0], row.features[1], row.features[2], row.features[3],
                          amountText(row.net), amountText(row.tax), amountText(row.gross), dosVatKey(QString(), row.rate, row.features),
                          row.rate});
            m_vatRows[header] << row;
        }
        workRows.flush();
    }

    void readLines()
    {
        m_db.exec(QStringLiteral("DELETE FROM LUSORDOS_POZDOK_SQL WHERE ID_UZYT_NR = ?"), {m_target.user});
        BatchedInsert workRows(m_db, QStringLiteral("LUSORDOS_POZDOK_SQL"),
                               {QStringLiteral("UCHWYT"), QStringLiteral("ID_UZYT_NR"), QStringLiteral("F_NUM_DEK"),
                                QStringLiteral("F_KON_WN"), QStringLiteral("F_SUM_WN"), QStringLiteral("F_KON_MA"),
                                QStringLiteral("F_SUM_MA"), QStringLiteral("F_OPI_DEK"), QStringLiteral("F_R_DOK"),
                                QStringLiteral("F_R_OPI"), QStringLiteral("F_R_DAT"), QStringLiteral("F_W_SUM_WN"),
                                QStringLiteral("F_W_SUM_MA")});
        DosTable &t = *m_lines;
        for (int r = 0; r < t.recordCount(); ++r) {
            if (!t.read(r))
                continue;
            WorkLine line;
            line.debit = t.number(PozDebit).rounded(2);
            line.credit = t.number(PozCredit).rounded(2);
            // A line without amounts is dropped before its header number is checked. A document
            // whose lines are all like this therefore has none in m_workLines and counts as one
            // without lines.
            if (line.debit.isZero() && line.credit.isZero())
                continue;
            line.entry = wholeInt(t.number(PozEntry));
            // An account is kept only on the side that has an amount, so a line of 100.00 debit
            // and 0.00 credit loses whatever stood in the credit account.
            line.debitAccount = line.debit.isZero() ? QString() : squeezed(t.text(PozDebitAccount));
            line.creditAccount = line.credit.isZero() ? QString() : squeezed(t.text(PozCreditAccount));
            line.text = OPUSC_SKOBKI(t.mazovia(PozText));
            // Checked before the line is stored, so each key of m_workLines is a record number
            // within the header file.
            const int header = headerLink(t, PozHeader, *m_headers);
            workRows.add({header, m_target.user, line.entry, line.debitAccount, amountText(line.debit), line.creditAccount,
                          amountText(line.credit), line.text, OPUSC_SKOBKI(t.mazovia(PozDocument)),
                          OPUSC_SKOBKI(t.mazovia(PozDocumentText)), t.date(PozDate),
                          amountText(t.number(PozCurrencyDebit).rounded(2)), amountText(t.number(PozCurrencyCredit).rounded(2))});
            m_workLines[header] << line;
            // The total by which readHeaders measures its progress. It includes lines of documents
            // that may still be refused or deleted.
            ++m_lineCount;
        }
        workRows.flush();
        // In the order of their entry numbers; lines of one number as they came.
        for (QList<WorkLine> &lines : m_workLines)
            std::stable_sort(lines.begin(), lines.end(), [](const WorkLine &a, const WorkLine &b) { return a.entry < b.entry; });
    }

    void readHeaders()
    {
        DosTable &t = *m_headers;
        int staged = 0;
        for (int r = 0; r < t.recordCount(); ++r) {
            if (!t.read(r)) {
                ++m_counts.deleted;
                continue;
            }
            // Links count records from 1 while the table reads from 0, hence r + 1. Finding an
            // entry here also means that the line count is above zero and the list is not empty.
            const auto found = m_workLines.constFind(r + 1);
            if (found == m_workLines.cend()) {
                ++m_counts.withoutLines;
                continue;
            }
            const QString number = squeezed(t.mazovia(NagNumber));
            // Decided before the first insert for this document, so a refused one leaves nothing
            // in the staging tables but its log rows.
            if (refusedForVatRows(r + 1, number))
                continue;
            ++m_counts.imported;
            const QList<WorkLine> &lines = *found;
            const QString symbol = squeezed(t.mazovia(NagType)).left(6);
            const qint64 contractor = t.code(NagContractor);
            const Journal journal = journalOf(symbol);
            // Header rows go in one at a time because the lines and VAT rows need the returned id
            // at once. The issue date also serves as the operation date, the description comes
            // from the line with the lowest entry number, and a negative amount marks the document
            // as a correction.
            const QVariant document = runPrepared(
                m_db,
                QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, "
                               "KOD_KONTRAHENTA, NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, "
                               "TERMIN_PLATNOSCI, OPIS, SYM_WALUTY, MNOZNIK, KURS_WALUTY, SYMBOL_KARTOTEKI, NR_DOK_KORYG, "
                               "CZY_KOREKTA, KOD_PACZKI, TYP_DOKUMENTU, ID_DOKUMENTU_NOX, MP) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PLN', 1, 0, ?, '', ?, ?, '', 0, 0) "
                               "RETURNING ID_NAG_DOK"),
                {m_batch, m_target.firm, m_target.year, symbol, journal.id, contractor, number,
                 t.date(NagDate), t.date(NagDate), t.date(NagReceived), periodOf(t.date(NagDate)), t.date(NagDate), t.date(NagDue),
                 lines.first().text.left(50), OPUSC_SKOBKI(t.text(NagCard)).left(10), int(t.number(NagAmount).sign() < 0),
                 journal.code});
            m_db.wroteRows(QStringLiteral("QJ_NAG_DOK")); // the checks of its lines and register rows read it
            for (const WorkLine &line : lines) {
                // The currency is set only on a side with an amount. These rows are collected and
                // may reach the database some documents later, after the header they point to.
                m_stagedLines.add({document, line.debitAccount, line.creditAccount, amountText(line.debit), amountText(line.credit),
                                   line.debit.isZero() ? QString() : QStringLiteral("PLN"),
                                   line.credit.isZero() ? QString() : QStringLiteral("PLN"), line.text.left(50)});
                // Widened to 64 bits before multiplying. With 50 of 200 lines staged this shows 36
                // + 16 = 52 percent. Lines of passed-over documents are not counted, so the end
                // may stay below 100.
                show(36 + int(64 * qint64(++staged) / m_lineCount));
            }
            const QString letter = registerLetter(symbol);
            stageVatRows(r + 1, document, letter, vatPeriodOf(letter, t.date(NagDate), t.date(NagReceived)));
        }
        // Sends the incomplete last batches. This has to happen before run() sets the VAT groups,
        // which works on rows already in the table.
        m_stagedLines.flush();
        m_stagedVat.flush();
    }

    // A document is staged with every register row of it or not at all: a
    // row the register cannot take (its contractor not in K_KONTR.DBF, or
    // amounts without a rate) refuses its document, each such row named in
    // the import log.
    bool refusedForVatRows(int header, const QString &number)
    {
        // The loop does not stop at the first bad row, so that the log names them all. A document
        // without register rows passes.
        bool unknownContractor = false, rateless = false;
        for (const WorkVatRow &row : m_vatRows.value(header)) {
            if (row.rateless) {
                rateless = true;
                log(number, QStringLiteral("Odrzucono dokument z zapisem rejestru VAT (netto %1, VAT %2) bez stawki VAT.")
                                .arg(row.net.format(2), row.tax.format(2)));
            } else if (!m_staged.contains(row.contractor)) {
                unknownContractor = true;
                log(number, QStringLiteral("Odrzucono dokument z zapisem rejestru VAT (netto %1, VAT %2) kontrahenta o kodzie „%3”, "
                                           "którego nie ma w pliku K_KONTR.DBF.")
                                .arg(row.net.format(2), row.tax.format(2), row.contractor));
            }
        }
        // A document is counted once however many rows are bad; when both reasons apply, the
        // unknown contractor takes precedence.
        if (unknownContractor)
            ++m_counts.refusedUnknownContractor;
        else if (rateless)
            ++m_counts.refusedWithoutRate;
        return unknownContractor || rateless;
    }

    void stageVatRows(int header, const QVariant &document, const QString &letter, int period)
    {
        for (const WorkVatRow &row : m_vatRows.value(header)) {
            // Used without a test for a missing entry, which holds because refusedForVatRows has
            // turned away documents with a code not in the map. Calling this without that check
            // first would break it.
            const StagedContractor &contractor = *m_staged.constFind(row.contractor);
            const QString key = dosVatKey(letter, row.rate, row.features);
            // m_keys spares the database a repeated insert for a combination already met in this
            // run. One the firm has from an earlier import is left untouched, including a VAT
            // group given to it; a new one starts with group 0.
            if (!m_keys.contains(key)) {
                runPrepared(m_db,
                            QStringLiteral("INSERT INTO LUSORDOS_SCHEMAT_VAT (ID_FIRMY, ZBIOR_ELEMENTOW, ID_STAWKI, ID_GRUPY, "
                                           "TYP_REJESTRU, CECHA1, CECHA2, CECHA3, CECHA4) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?) "
                                           "ON CONFLICT (ID_FIRMY, ZBIOR_ELEMENTOW) DO NOTHING"),
                            {m_target.firm, key, row.rate, letter, row.features[0], row.features[1], row.features[2],
                             row.features[3]});
                m_keys.insert(key);
            }
            m_stagedVat.add({m_target.firm, m_target.year, row.rate, document, letter, period, contractor.fullName.left(100),
                             contractor.address.left(100), contractor.nip.left(20), amountText(row.net), amountText(row.gross),
                             amountText(row.tax), row.features[0], row.features[1], row.features[2], row.features[3], key});
        }
    }

    struct Journal {
        QVariant id = 0; // PACZKA.ID_PACZKA; 0 without one
        QString code;
    };

    // The journal the document type is booked in this fiscal year; none (0, empty) without one.
    Journal journalOf(const QString &symbol)
    {
        const auto known = m_journals.constFind(symbol);
        if (known != m_journals.cend())
            return *known;
        // Where a type belongs to several journals of the year, the one with the lowest id is
        // taken.
        const auto row = m_db.select(QStringLiteral("SELECT P.ID_PACZKA, P.KOD_PACZKI FROM PACZKA_TYPDOK I "
                                                    "JOIN TYP_DOK T ON T.ID_TYP_DOK = I.ID_TYP_DOK "
                                                    "JOIN PACZKA P ON P.ID_PACZKA = I.ID_PACZKA "
                                                    "WHERE P.ID_LATA_OBROT = ? AND T.ID_FIRMY = ? "
                                                    "AND UPPER(T.SYM_TYP_DOK_UZ) = UPPER(?) ORDER BY P.ID_PACZKA LIMIT 1"),
                                     {m_target.year, m_target.firm, symbol});
        Journal journal;
        if (!row.isEmpty()) {
            journal.id = row.value(0, 0);
            journal.code = clipped(row.value(0, 1).toString());
        }
        // A type without a journal is remembered too, so it is not looked up again for each of its
        // documents.
        m_journals.insert(symbol, journal);
        return journal;
    }

    // The ledger periods of the fiscal year, by their first day.
    void readPeriods()
    {
        for (const auto &row : m_db.select(QStringLiteral("SELECT DATA_OKRESU FROM OKRESY_OBROTOWE WHERE ID_LATA_OBROT = ? "
                                                          "AND DATA_OKRESU > 0 ORDER BY DATA_OKRESU"),
                                           {m_target.year})
                                   .rows) {
            // A month's period starts on its first day; the closing balance's (the year's last day) holds no document.
            int year = 0, month = 0, day = 0;
            if (platform::text::Date::split(row[0].toInt(), &year, &month, &day) && day == 1)
                m_periods << row[0].toInt();
        }
    }

    // The ledger period that holds the day, as the other readers place a document; 0 before the first.
    int periodOf(int day) const
    {
        // Finds the first period that starts after the day and steps one back. With periods from 1
        // March and 1 April, 15 March gives 1 March, and 1 April gives itself. A day after the
        // last start falls into the last period, whatever its distance.
        const auto after = std::upper_bound(m_periods.cbegin(), m_periods.cend(), day);
        return after == m_periods.cbegin() ? 0 : *(after - 1);
    }

    // The VAT period of a document's register rows, as the DOS VAT schema sets
    // it: the month of the receipt for purchases and acquisitions, of the issue
    // otherwise (the 2nd of the month); -1 (none) without that date, so that
    // the transfer places the rows by the document.
    static int vatPeriodOf(const QString &letter, int issued, int received)
    {
        // A purchase issued on 28 February and received on 4 March goes to 2 March; a sale with
        // the same dates goes to 2 February.
        const bool byReceipt = letter == QLatin1String("Z") || letter == QLatin1String("N");
        int year = 0, month = 0, day = 0;
        if (!platform::text::Date::split(byReceipt ? received : issued, &year, &month, &day))
            return -1;
        return platform::text::Date::fromYmd(year, month, 2);
    }

    // Written within the import's transaction, so these rows survive only if the import is
    // committed. Both texts are cut to a fixed length before they are bound.
    void log(const QString &number, const QString &text)
    {
        runPrepared(m_db, QStringLiteral("INSERT INTO QJ_LOG_IMPORTU (NUMER_DOKUMENTU, KOMUNIKAT, ID_FIRMY) VALUES (?, ?, ?)"),
                    {number.isEmpty() ? QStringLiteral("") : number.left(49), text.left(254), m_target.firm});
    }

    QString registerLetter(const QString &symbol)
    {
        const auto known = m_letters.constFind(symbol);
        if (known != m_letters.cend())
            return *known;
        // A type the firm does not have yields no symbol and so the blank letter. The answer is
        // kept either way, one query per symbol.
        const QString letter = registerLetterOf(
            runPrepared(m_db,
                        QStringLiteral("SELECT SYM_TYP_DOK FROM TYP_DOK WHERE ID_FIRMY = ? AND UPPER(SYM_TYP_DOK_UZ) = UPPER(?) "
                                       "ORDER BY ID_TYP_DOK LIMIT 1"),
                        {m_target.firm, symbol})
                .toString());
        m_letters.insert(symbol, letter);
        return letter;
    }

    Database &m_db;
    ImportProgress &m_progress;
    const Target &m_target;
    const int m_today = platform::text::Date::today();
    std::unique_ptr<DosTable> m_headers, m_lines, m_register, m_contractors;
    qint64 m_batch = 0;
    int m_shown = -1;
    Counts m_counts;
    QHash<QString, StagedContractor> m_staged; // by the code without blanks
    QHash<int, QList<WorkLine>> m_workLines;   // by header record number
    QHash<int, QList<WorkVatRow>> m_vatRows;
    qint64 m_lineCount = 0;
    QHash<QString, Journal> m_journals;
    QHash<QString, QString> m_letters;
    QList<int> m_periods;
    QSet<QString> m_keys;
    static QPair<QString, QString> zero(const char *column) { return {QLatin1String(column), QStringLiteral("0")}; }
    // Initialised from m_db, so it must stay declared after it. It lives as long as the run, so
    // rows of many documents share one batch; the same goes for the VAT rows below.
    BatchedInsert m_stagedLines{m_db,
                                QStringLiteral("QJ_POZ_DOK"),
                                {QStringLiteral("ID_NAG_DOK"), QStringLiteral("KONTO_WN"), QStringLiteral("KONTO_MA"),
                                 QStringLiteral("KWOTA_WN"), QStringLiteral("KWOTA_MA"), QStringLiteral("SYM_WALUTY_WN"),
                                 QStringLiteral("SYM_WALUTY_MA"), QStringLiteral("TRESC_POZ_DOK")},
                                {zero("KWOTA_WN_W"), zero("KWOTA_MA_W"), zero("CZY_VAT")}};
    BatchedInsert m_stagedVat{m_db,
                              QStringLiteral("QJ_VAT"),
                              {QStringLiteral("ID_FIRMY"), QStringLiteral("ID_LATA_OBROT"), QStringLiteral("ID_STAWKI"),
                               QStringLiteral("ID_NAG_DOK"), QStringLiteral("TYP_REJESTRU"), QStringLiteral("DATA_OKRESU"), QStringLiteral("NAZWA"),
                               QStringLiteral("ADRES"), QStringLiteral("NIP"), QStringLiteral("KW_NETTO"), QStringLiteral("KW_BRUTTO"),
                               QStringLiteral("KW_PODATKU"), QStringLiteral("CECHA1"), QStringLiteral("CECHA2"),
                               QStringLiteral("CECHA3"), QStringLiteral("CECHA4"), QStringLiteral("ZBIOR_ELEMENTOW")},
                              {zero("ID_GRUPY"), zero("ID_AUT_NAG"), zero("KOD_KONTRAHENTA"),
                               {QStringLiteral("SYMBOL_KARTOTEKI"), QStringLiteral("''")}, zero("CZY_INC"),
                               zero("CZY_SPRZEDAZ_ART21D")}};
};

DosImport::DosImport(Database &db, ImportProgress &progress, Target target) : m_db(db), m_progress(progress), m_target(target) {}

bool DosImport::run(const QString &folder)
{
    // Cleared first, so that after a failed import the object does not still show the batch and
    // counts of an earlier one.
    m_batch = 0;
    m_counts = {};
    Run run(m_db, m_progress, m_target);
    // All four files are opened before the transaction begins, so a missing or damaged file ends
    // the import with the database unchanged.
    if (const QString failure = run.open(folder); !failure.isEmpty()) {
        platform::ui::warning(failure);
        return false;
    }

    QString failure;
    QString caption = platform::ui::kCaptionWarning;
    qint64 batch = 0;
    // Tells the end of this method whether there is a progress window to close: a failure in
    // creating the batch comes before it is opened.
    bool opened = false;
    try {
        // Lives inside the outer try, so by the time a failure is shown to the user the
        // transaction has ended and does not wait for the dialog.
        platform::sql::Transaction work(m_db);
        try {
            batch = run.createBatch();
        } catch (const SqlError &) {
            // The exception is passed on to the outer handler, which takes its text; only the
            // caption of the message changes here.
            caption = QStringLiteral("ZQ-Telvo:Ostrzeżenie"); // as the DOS import always said it
            throw;
        }
        m_progress.open(platform::ui::kCaptionInformation, QStringLiteral("Proszę czekać. Trwa kopiowanie danych."));
        opened = true;
        run.show(0);
        run.stage(batch);
        // The files carry no VAT group: a combination the firm has given one
        // takes it, the rest the common rule's, as every road into the register.
        m_db.exec(QStringLiteral("UPDATE QJ_VAT SET ID_GRUPY = (SELECT S.ID_GRUPY FROM LUSORDOS_SCHEMAT_VAT S WHERE S.ID_FIRMY = ? "
                                 "AND S.ZBIOR_ELEMENTOW = QJ_VAT.ZBIOR_ELEMENTOW) WHERE ID_NAG_DOK IN "
                                 "(SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?) AND EXISTS (SELECT 1 FROM LUSORDOS_SCHEMAT_VAT S "
                                 "WHERE S.ID_FIRMY = ? AND S.ZBIOR_ELEMENTOW = QJ_VAT.ZBIOR_ELEMENTOW AND S.ID_GRUPY <> 0)"),
                  {m_target.firm, batch, m_target.firm});
        // Comes after the update, which has already given its group to each row whose combination
        // has a group other than 0 in the firm's schema.
        m_db.call(QStringLiteral("QJ_USTAL_GRUPY_VAT"), {batch});
        work.commit();
        refreshStagingStatistics(m_db, {QStringLiteral("LUSORDOS_SCHEMAT_VAT")});
    } catch (const SqlError &e) {
        failure = e.text();
    } catch (const DosFileError &e) {
        failure = e.text();
    }
    if (opened) {
        if (failure.isEmpty())
            run.show(100);
        m_progress.close();
    }
    if (!failure.isEmpty()) {
        platform::ui::MessageRequest request;
        request.kind = platform::ui::MessageKind::Warning;
        request.caption = caption;
        request.text = failure;
        platform::ui::Dialogs::instance().message(request);
        return false;
    }
    // Set only on this path, so a batch id other than 0 means a committed import.
    m_batch = batch;
    m_counts = run.counts();
    return true;
}

QString DosImport::Counts::summary() const
{
    // "Odrzucono" only for documents refused for their rows; those with nothing to stage are passed over.
    QString text = QStringLiteral("Zaimportowano %1, pominięto %2 (bez dekretów) i %3 (usunięte w pliku NAG_XV.DBF).")
                       .arg(countedNoun(imported, "dokument", "dokumenty", "dokumentów"))
                       .arg(withoutLines)
                       .arg(deleted);
    // A refusal adds its sentence only when it occurred, and the hint about the details follows if
    // either kind did. An import without refusals gives the first sentence alone.
    if (refusedUnknownContractor > 0)
        text += QStringLiteral("|Odrzucono %1 z zapisem rejestru VAT kontrahenta spoza pliku K_KONTR.DBF.")
                    .arg(countedNoun(refusedUnknownContractor, "dokument", "dokumenty", "dokumentów"));
    if (refusedWithoutRate > 0)
        text += QStringLiteral("|Odrzucono %1 z zapisem rejestru VAT bez stawki VAT.")
                    .arg(countedNoun(refusedWithoutRate, "dokument", "dokumenty", "dokumentów"));
    if (refusedUnknownContractor > 0 || refusedWithoutRate > 0)
        text += QStringLiteral("|Szczegóły w oknie „Informacje z procesu importu”.");
    return text;
}

void IMPORT_LUSOR_DOS(const QString &folder, const QString &transactionName, BatchStamp stamp)
{
    Database *db = Database::current();
    // Without a current database connection the call ends without any message.
    if (!db)
        return;
    const auto progress = newProgressWindow(QStringLiteral("IMPORT_LUSOR_DOS"));
    DosImport import(*db, *progress,
                     {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, vessa::DANE_ID_UZYTKOWNIKA_NR, GLO_ID_ZRODLA, transactionName,
                      stamp});
    // A failed run has already shown its own message, so the summary follows only a success.
    if (import.run(folder))
        platform::ui::information(import.counts().summary());
}

namespace {
// A static object, so the import is registered under its name when the program is loaded. It
// passes on the folder alone, an empty one if no argument came, and leaves the batch name and
// stamp to their defaults.
const ExportRegistrar importExport(QStringLiteral("IMPORT_LUSOR_DOS"), {QStringLiteral("Katalog")}, [](const QStringList &arguments) {
    IMPORT_LUSOR_DOS(arguments.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
