/*
 * Copies a trade exchange file into the staging tables in two passes: checkFile() reads the
 * records and refuses a bad file before any write, then Copier turns each transaction of the file
 * into a new batch. steps() gives the parent tables with their children, and copyOf() tells how a
 * record becomes a row. New ids travel in an array indexed by Parent, so a parent row has to be
 * inserted before its children are collected. Rows without children wait in RowInsert and are
 * flushed at the end of each step. run() does all this in one database transaction, after asking
 * about documents already posted or staged.
 */
#include "TradeExchangeImport.h"

#include "ImportGlobals.h"
#include "TradeExchangeLayouts.h"
#include "lusor1/common/CountTexts.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "platform/files/ExchangeFile.h"
#include "platform/sql/BatchInsert.h"
#include "platform/sql/Database.h"
#include "platform/sql/RowStatement.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"
#include "product/vessa/Vessa.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <optional>

namespace lusor1 {

namespace {

using namespace platform::files;
using platform::sql::Database;
using platform::sql::SqlError;

// The new rows whose ids the rows copied after them carry.
enum Parent { Batch, Document, Contractor, Office, Employee, ParentCount };

// How the records of one table become rows of a staging table.
struct TableCopy {
    const ExchangeLayout &layout;
    QString target;
    QStringList skipped;                      // fields not copied
    QList<std::pair<QString, Parent>> parents; // columns set to a new parent id
    Parent makes = ParentCount;               // the parent this row is to its children
    QString returning;                        // its generated id column
    QString linkField;                        // a child's field naming its parent record
    QStringList quoteFree;                    // descriptions: apostrophes become double quotes
    QStringList clipped;                      // blank-padded symbols going into 3-character columns
    QHash<QString, QString> renamed;          // field → column of another name
};

// Finds the rule by the address of the layout, so the layout functions must return the same object
// on every call.
const TableCopy &copyOf(const ExchangeLayout &layout)
{
    using namespace tradefile;
    const QString idT = QStringLiteral("ID_TRANSAKCJI");
    // Built once, so the addresses of the entries stay fixed; Copier keys its inserts by them. A
    // parent column that is also a field of the layout must be in skipped as well, or the INSERT
    // would name it twice. For QJ_NAG_DOK the file's ID_NAG_DOK is dropped, the database generates
    // a new one that is read back, and ID_TRANSAKCJI is filled with the batch id.
    static const QList<TableCopy> copies{
        {rozliczenie(), "QJ_ROZLICZENIE", {"ID_ROZLICZENIA", idT, "QJ_ID_NAG_DOK"}, {{idT, Batch}}},
        {nagDok(), "QJ_NAG_DOK", {"ID_NAG_DOK", idT}, {{idT, Batch}}, Document, "ID_NAG_DOK", {}, {"OPIS"}},
        {pozDok(), "QJ_POZ_DOK", {"ID_POZ_DOK", "ID_NAG_DOK", "KOD_KONTRAHENTA"}, {{"ID_NAG_DOK", Document}}, ParentCount, {},
         "ID_NAG_DOK", {"TRESC_POZ_DOK"}},
        {vat(), "QJ_VAT", {"ID_VAT", "ID_NAG_DOK"}, {{"ID_NAG_DOK", Document}}, ParentCount, {}, "ID_NAG_DOK", {"NAZWA", "ADRES"}},
        {kontrahent(), "QJ_KONTRAHENT", {"ID_KONTRAHENTA", idT}, {{idT, Batch}}, Contractor, "ID_KONTRAHENTA", {},
         {"NAZWA", "NAZWA_PELNA"}},
        {kontakt(), "QJ_KONTAKT", {"ID_KONTAKTU", "ID_KONTRAHENTA"}, {{"ID_KONTRAHENTA", Contractor}}, ParentCount, {},
         "ID_KONTRAHENTA"},
        {rachunekKontr(), "QJ_RACHUNEK_KONTRAHENTA", {"ID_RACHUNKU", "ID_KONTRAHENTA"}, {{"ID_KONTRAHENTA", Contractor}},
         ParentCount, {}, "ID_KONTRAHENTA"},
        {banki(), "QJ_BANKI", {idT}, {{idT, Batch}}},
        {urzedy(), "QJ_URZEDY", {idT}, {{idT, Batch}}, Office, "ID_QJ_URZEDU"},
        {rachunekUrzedu(), "QJ_RACHUNEK_URZEDU", {"ID_RACHUNKU", "ID_URZEDU"}, {{"ID_URZEDU", Office}, {idT, Batch}},
         ParentCount, {}, "ID_URZEDU"},
        {pracownik(), "QJ_PRACOWNIK", {"ID_PRACOWNIKA", idT}, {{idT, Batch}}, Employee, "ID_PRACOWNIKA"},
        {urzedyPrac(), "QJ_URZEDY_PRAC", {"ID_URZEDY_PRAC", "ID_PRAC"}, {{"ID_PRAC", Employee}}, ParentCount, {}, "ID_PRAC"},
        {rachunekPracownika(), "QJ_RACHUNEK_PRACOWNIKA", {"ID_RACHUNKU", "ID_PRACOWNIKA"}, {{"ID_PRACOWNIKA", Employee}},
         ParentCount, {}, "ID_PRACOWNIKA", {}, {"SYM_WALUTY"}},
        {adresyPracownika(), "QJ_ADRESY_PRACOWNIKA", {"ID_ADRESY_PRAC", "ID_PRACOWNIKA"}, {{"ID_PRACOWNIKA", Employee}},
         ParentCount, {}, "ID_PRACOWNIKA"},
        {waluty(), "QJ_WALUTY", {}, {}, ParentCount, {}, {}, {}, {"SYM_WALUTY", "SYM_KRAJU"}, {{"MNOZNIK_WALUTY", "MNOZNIK_WALUT"}}},
        {kraje(), "QJ_KRAJE", {idT}, {{idT, Batch}}, ParentCount, {}, {}, {}, {"SYM_KRAJU"}},
    };
    for (const TableCopy &copy : copies)
        if (&copy.layout == &layout)
            return copy;
    throw std::logic_error("no copy rule for an exchange table");
}

// A parent table of the file with the tables whose records hang on it, and the
// progress reached when all its records are copied.
struct Step {
    const ExchangeLayout &layout;
    QList<const ExchangeLayout *> children;
    // A negative value makes report() do nothing, so the last percentage of the documents stays on
    // show.
    int progressAfter; // documents report their own progress
};

// The percentages have to rise with the order: the documents fill the stretch from 12 to 70
// between the first step and the 80 of the third. Steps need no ids from each other, only the
// batch id, while children need the id of the parent in their own step.
QList<Step> steps()
{
    using namespace tradefile;
    return {{rozliczenie(), {}, 12},
            {nagDok(), {&pozDok(), &vat()}, -1},
            {kontrahent(), {&kontakt(), &rachunekKontr()}, 80},
            {banki(), {}, 85},
            {urzedy(), {&rachunekUrzedu()}, 90},
            {pracownik(), {&urzedyPrac(), &rachunekPracownika(), &adresyPracownika()}, 98},
            {waluty(), {}, 98},
            {kraje(), {}, 98}};
}

// Ids the staging tables keep in 64-bit columns; every other id of the file
// must fit a 32-bit column.
const QSet<QString> &wideIds()
{
    // Matched by field name alone, so an entry widens the range in each table with a field of that
    // name. 3000000000 passes in ID_BANKU but is refused in an id field not listed here, where
    // 2147483647 is the largest.
    static const QSet<QString> ids{"ID_DOKUMENTU_NOX",           "ID_ROZRACHUNKU_NOX",        "ID_DOKUMENTU_FINANSOWEGO",
                                   "ID_DOKUMENTU_HANDLOWEGO",    "ID_ROZRACHUNKU_FINANSOWEGO", "ID_ROZRACHUNKU_HANDLOWEGO",
                                   "SEMAFOR",                    "ID_BANKU",                  "ID_URZEDU",
                                   "ID_RACHUNKU_PD",             "ID_RACHUNKU_VAT",           "ID_ZUS",
                                   "ID_US",                      "ID_UZYTKOWNIKA"};
    return ids;
}

// The largest eleven-digit number. A double holds whole numbers of this size exactly, so the range
// test in checkFile() and the conversion to qint64 in collect() lose no digit.
constexpr double kLargestPesel = 99999999999.0;

// Inserts into a staging table from the records of one exchange table. Rows
// that others hang on are inserted at once to read their new id; the others
// wait and go in many to a statement (one round trip for a batch of lines).
class RowInsert {
public:
    // With 50, of 120 added rows two full batches go out and the last 20 wait for flush().
    static constexpr int kBatch = 50;

    // Picks the fields in the same order and with the same skip test as columnsOf(), so that
    // values and columns line up; change the two together. The copy rule and the single-row
    // statement are held by reference and must outlive this object.
    RowInsert(Database &db, const TableCopy &copy)
        : m_copy(copy), m_one(db.rowStatement(insertOne(copy))), m_batch(db, copy.target, columnsOf(copy), kBatch)
    {
        const ExchangeLayout &layout = copy.layout;
        for (int i = 0; i < layout.fieldCount(); ++i) {
            const QString &name = layout.field(i).name;
            if (copy.skipped.contains(name))
                continue;
            m_fields << i;
            // The first match wins: a field listed in both quoteFree and clipped would only have
            // its apostrophes replaced. Real fields count as whole numbers because checkFile()
            // lets no fraction through.
            m_kinds << (copy.quoteFree.contains(name) ? QuoteFree
                        : copy.clipped.contains(name) ? Clipped
                        : layout.field(i).type == ExchangeType::Real ? WholeNumber
                                                                      : Plain);
        }
    }

    // The new row's id; the row goes in at once. Throws SqlError.
    qint64 insert(const ExchangeRecord &record, const qint64 (&ids)[ParentCount])
    {
        collect(record, ids);
        const QVariant id = m_one.run(m_row);
        // Tables with children all name a returning column. Stopping here keeps children from
        // being written with parent id 0, which a null id would turn into.
        if (!m_copy.returning.isEmpty() && id.isNull())
            throw SqlError(QStringLiteral("Wstawienie do %1 nie zwróciło identyfikatora wiersza.").arg(m_copy.target));
        return id.toLongLong();
    }

    // The row waits for a full batch or flush(). Throws SqlError.
    void add(const ExchangeRecord &record, const qint64 (&ids)[ParentCount])
    {
        collect(record, ids);
        m_batch.add(m_row);
    }

    void flush() { m_batch.flush(); }

    // Removes trailing blanks only: "PL " becomes "PL", while a leading blank stays. checkFile()
    // and Copier::isNew() use it too, so that they measure and look up the very text that is
    // stored.
    static QString clippedText(const QString &text)
    {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        return text.left(end);
    }

private:
    enum Kind { Plain, QuoteFree, Clipped, WholeNumber };
    void collect(const ExchangeRecord &record, const qint64 (&ids)[ParentCount])
    {
        // One list is reused for all rows and emptied first. The parent ids go in before the
        // fields, the order in which columnsOf() names them.
        QVariantList &values = m_row;
        values.clear();
        for (const auto &[column, parent] : m_copy.parents)
            values << ids[parent];
        for (int i = 0; i < m_fields.size(); ++i) {
            const int field = m_fields[i];
            switch (m_kinds[i]) {
            case QuoteFree:
                // The text typ 'A' is stored as typ "A"; the copy is changed, not the record.
                values << QString(record.text(field)).replace(QLatin1Char('\''), QLatin1Char('"'));
                break;
            case Clipped:
                values << clippedText(record.text(field));
                break;
            case WholeNumber:
                values << qint64(record.real(field));
                break;
            case Plain:
                values << record.value(field);
                break;
            }
        }
    }

    // Parent columns first, then the fields not skipped, under their new name if they have one:
    // MNOZNIK_WALUTY of the file goes into MNOZNIK_WALUT. Both the single and the batch insert
    // take their columns from here, and collect() must deliver values in this order.
    static QStringList columnsOf(const TableCopy &copy)
    {
        QStringList columns;
        for (const auto &[column, parent] : copy.parents)
            columns << column;
        for (const auto &field : copy.layout.fields())
            if (!copy.skipped.contains(field.name))
                columns << copy.renamed.value(field.name, field.name);
        return columns;
    }

    // For QJ_URZEDY the statement begins with ID_TRANSAKCJI, the parent column, and ends in
    // RETURNING ID_QJ_URZEDU, which gives insert() the id for the office's accounts.
    static QString insertOne(const TableCopy &copy)
    {
        const QStringList columns = columnsOf(copy);
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(copy.target, columns.join(QStringLiteral(", ")), platform::sql::placeholders(columns.size()));
        if (!copy.returning.isEmpty())
            sql += QStringLiteral(" RETURNING ") + copy.returning;
        return sql;
    }

    const TableCopy &m_copy;
    QList<int> m_fields;
    QList<Kind> m_kinds;
    QVariantList m_row;
    platform::sql::RowStatement &m_one;
    platform::sql::BatchInsert m_batch;
};

// Checks every record of the file before anything is written: ids in range,
// each record of a transaction that the file holds, unique primary keys, and
// values that fit the staging columns. Throws ExchangeFileError.
QHash<qint64, qint64> checkFile(const ExchangeFile &file)
{
    // Filled while the transaction table is read and consulted by the tables after it, so
    // allTables() has to list that table before those with an ID_TRANSAKCJI.
    QSet<qint64> transactions;
    QHash<qint64, qint64> documents; // file transaction → documents
    // A record hangs on its parent record (a line on its document, an
    // address on its employee); one whose parent the file lacks would be
    // left out of the batch without a word, so the file is refused.
    QHash<const ExchangeLayout *, const ExchangeLayout *> parentOf;
    for (const Step &step : steps())
        for (const ExchangeLayout *child : step.children)
            parentOf.insert(child, &step.layout);
    QHash<const ExchangeLayout *, QSet<qint64>> parentIds;
    struct Link {
        const ExchangeLayout *child;
        qint64 row;
        qint64 parent;
    };
    // Links are gathered during the pass and tested after it, so a child table may be read before
    // its parent table.
    QList<Link> links;
    for (const ExchangeLayout *layout : tradefile::allTables()) {
        // A table the file lacks is passed over, but the document table is opened regardless;
        // earlierImport() and documentsInLedger() read it without asking hasTable() either.
        if (layout != &tradefile::nagDok() && !file.hasTable(layout->table()))
            continue;
        const ExchangeKey *primary = layout->key({});
        // Only a key of a single field is tested for repeats; -1 turns the test off for a table
        // with a composite key or none.
        const int primaryField = primary && primary->fields.size() == 1 ? layout->index(primary->fields.first()) : -1;
        const int transactionField = layout == &tradefile::transakcja() ? -1 : layout->indexOf(QStringLiteral("ID_TRANSAKCJI"));
        // The transaction table has no copy rule, and copyOf() would throw for it:
        // copyTransaction() writes its row itself.
        const TableCopy *copy = layout == &tradefile::transakcja() ? nullptr : &copyOf(*layout);
        ExchangeReader reader = file.reader(*layout);
        ExchangeRecord record(*layout);
        // Only neighbouring records are compared: with keys 5, 7, 7 the third record is refused.
        // The test therefore depends on the reader delivering the records in key order.
        std::optional<QVariant> previousKey;
        qint64 row = 0;
        while (reader.next(record)) {
            ++row;
            // Throws, so nothing after a call to it runs for that record. Records are counted from
            // 1 within each table.
            auto refuse = [&](const QString &what) {
                throw ExchangeFileError(
                    QStringLiteral("%1, tabela „%2”, rekord %3: %4.").arg(file.describe(), layout->table()).arg(row).arg(what));
            };
            for (int i = 0; i < layout->fieldCount(); ++i) {
                const ExchangeField &f = layout->field(i);
                // A decimal field without places is taken for an id; amounts, which have places,
                // are not range-checked. Zero is allowed, as the value of an id that is not set
                // would be, and -1 is refused.
                if (f.type == ExchangeType::Decimal && f.places == 0) {
                    const qint64 largest = wideIds().contains(f.name) ? std::numeric_limits<qint64>::max()
                                                                      : std::numeric_limits<qint32>::max();
                    const qint64 value = record.integer(i);
                    if (value < 0 || value > largest)
                        refuse(QStringLiteral("identyfikator %1 (%2) jest spoza zakresu od 0 do %3").arg(f.name).arg(value).arg(largest));
                }
                // Refuses negative numbers, more than eleven digits and fractions such as 12.5.
                // NaN fails as well, since it is unequal even to itself.
                if (f.type == ExchangeType::Real) {
                    const double value = record.real(i);
                    if (value < 0 || value > kLargestPesel || value != std::floor(value))
                        refuse(QStringLiteral("pole %1 (%2) nie jest numerem PESEL").arg(f.name, QString::number(value, 'g', 17)));
                }
                // Measured after clipping, so "EUR  " passes with 3 characters and "EURO" is
                // refused.
                if (copy && copy->clipped.contains(f.name) && RowInsert::clippedText(record.text(i)).size() > 3)
                    refuse(QStringLiteral("symbol %1 („%2”) jest dłuższy niż 3 znaki").arg(f.name, record.text(i)));
            }
            if (primaryField >= 0) {
                const QVariant key = record.value(primaryField);
                if (previousKey && *previousKey == key)
                    refuse(QStringLiteral("powtórzony klucz %1 (%2)").arg(layout->field(primaryField).name, key.toString()));
                previousKey = key;
            }
            // The id is read from the first field here and in run(), so ID_TRANSAKCJI has to stay
            // the first field of the transaction layout.
            if (layout == &tradefile::transakcja())
                transactions.insert(record.integer(0));
            else if (transactionField >= 0 && !transactions.contains(record.integer(transactionField)))
                refuse(QStringLiteral("transakcji %1 nie ma w tabeli „Transakcja” pliku").arg(record.integer(transactionField)));
            // Counts per file transaction, starting at 0 on first use. A transaction without
            // documents gets no entry, and run() then reads 0 for it.
            if (layout == &tradefile::nagDok())
                ++documents[record.integer(transactionField)];
            // Relies on a parent table having its own id as first field, as copyChildren() does.
            if (copy && copy->makes != ParentCount)
                parentIds[layout].insert(record.integer(0));
            if (copy && parentOf.contains(layout))
                links.append({layout, row, record.integer(layout->index(copy->linkField))});
        }
    }
    for (const Link &link : std::as_const(links)) {
        const ExchangeLayout *parent = parentOf.value(link.child);
        // If the file lacks the whole parent table, the set is empty and the first child record is
        // refused.
        if (!parentIds.value(parent).contains(link.parent))
            throw ExchangeFileError(QStringLiteral("%1, tabela „%2”, rekord %3: rekordu %4 = %5 nie ma w tabeli „%6” pliku.")
                                        .arg(file.describe(), link.child->table())
                                        .arg(link.row)
                                        .arg(copyOf(*link.child).linkField)
                                        .arg(link.parent)
                                        .arg(parent->table()));
    }
    // Otherwise a file without transactions would run through the copy loop zero times and be
    // reported as imported.
    if (transactions.isEmpty())
        throw ExchangeFileError(QStringLiteral("%1 nie zawiera żadnej transakcji.").arg(file.describe()));
    return documents;
}

// The staged transaction of the source that already holds documents of the
// file (same number and issue date): "„name” z dd-mm-rrrr" and how many of
// them; empty when none.
QString earlierImport(Database &db, const ExchangeFile &file, qint64 source, int *repeated)
{
    const ExchangeLayout &layout = tradefile::nagDok();
    const int numberField = layout.index(QStringLiteral("NR_DOK_ORG"));
    const int dateField = layout.index(QStringLiteral("DATA_DOK_ORG"));
    // Number and date together identify a document. Numbers are trimmed here and in the staged
    // rows, so blank padding on one side does not hide a match.
    QSet<QPair<QString, qint64>> inFile;
    ExchangeReader reader = file.reader(layout);
    ExchangeRecord record(layout);
    while (reader.next(record))
        inFile.insert({record.text(numberField).trimmed(), record.integer(dateField)});
    // Leaves *repeated as it was; the caller sets it beforehand and reads it only when a text
    // comes back.
    if (inFile.isEmpty())
        return {};
    const auto staged = db.select(QStringLiteral("SELECT H.NR_DOK_ORG, H.DATA_DOK_ORG, T.NAZWA, T.DATA FROM QJ_NAG_DOK H "
                                                 "JOIN TRANSAKCJA T ON T.ID_TRANSAKCJI = H.ID_TRANSAKCJI "
                                                 "WHERE T.ID_QJ_ZRDANYCH = ? ORDER BY T.DATA DESC, T.ID_TRANSAKCJI DESC"),
                                  {source});
    QString earlier;
    *repeated = 0;
    for (const auto &row : staged.rows) {
        if (!inFile.contains({row[0].toString().trimmed(), row[1].toLongLong()}))
            continue;
        // The rows come newest first, so the first match names the latest batch; further matches
        // only raise the count.
        if (earlier.isEmpty())
            earlier = QStringLiteral("„%1” z %2")
                          .arg(row[2].toString().trimmed(),
                               platform::text::Date::toQDate(row[3].toInt()).toString(QStringLiteral("dd-MM-yyyy")));
        ++*repeated;
    }
    return earlier;
}

// The numbers of the file's documents that a transfer of the source already
// put into the firm's ledger, as the transfer knows them: by the source
// document's id and kind.
QStringList documentsInLedger(Database &db, const ExchangeFile &file, qint64 firm, qint64 source)
{
    // Posted documents with a null or zero source id are left out: they identify nothing, and a
    // zero would match each file document of the same kind whose id is also 0.
    const auto posted = db.select(QStringLiteral("SELECT NOX_ID_DOKUMENTU, UPPER(NOX_TYP_DOKUMENTU) FROM NAG_DOK WHERE ID_FIRMY = ? "
                                                 "AND ID_ZRODLA_DANYCH = ? AND COALESCE(NOX_ID_DOKUMENTU, 0) <> 0"),
                                  {firm, source});
    QSet<QPair<qint64, QString>> inLedger;
    for (const auto &row : posted.rows)
        inLedger.insert({row[0].toLongLong(), row[1].toString().trimmed()});
    QStringList numbers;
    // With nothing posted from this source there is nothing to compare, so the file is not read.
    if (inLedger.isEmpty())
        return numbers;
    const ExchangeLayout &layout = tradefile::nagDok();
    const int idField = layout.index(QStringLiteral("ID_DOKUMENTU_NOX"));
    const int kindField = layout.index(QStringLiteral("TYP_DOKUMENTU"));
    const int numberField = layout.index(QStringLiteral("NR_DOK_ORG"));
    ExchangeReader reader = file.reader(layout);
    ExchangeRecord record(layout);
    // The kind is trimmed and put in capitals as on the ledger side, so "fs " in the file matches
    // "FS". The numbers come back in the order of the file.
    while (reader.next(record))
        if (inLedger.contains({record.integer(idField), record.text(kindField).trimmed().toUpper()}))
            numbers << record.text(numberField).trimmed();
    return numbers;
}

// The first numbers of a list, short enough for a question.
QString listed(const QStringList &numbers)
{
    // Ten numbers are shown in full; of twelve the first ten appear, followed by the ellipsis.
    constexpr int kListed = 10;
    QString text = numbers.mid(0, kListed).join(QStringLiteral(", "));
    if (numbers.size() > kListed)
        text += QStringLiteral(", …");
    return text;
}

} // namespace

// Keeps its readers and inserts for the whole file, so they are set up once and serve all its
// transactions. The file, database, progress and target are references that the caller keeps
// alive. It writes inside the caller's database transaction and never commits.
class TradeExchangeImport::Copier {
public:
    Copier(const ExchangeFile &file, Database &db, ImportProgress &progress, const Target &target)
        : m_file(file), m_db(db), m_progress(progress), m_target(target)
    {
    }

    // One file transaction into one new batch; returns the batch id. Throws SqlError.
    qint64 copyTransaction(const ExchangeRecord &transaction, qint64 documents)
    {
        // Holds the current parent of each kind: ids[Batch] stays for the whole call, while
        // ids[Document] is overwritten by each document, so the children must be collected before
        // the next parent is inserted.
        qint64 ids[ParentCount] = {};
        const auto &t = tradefile::transakcja();
        const BatchStamp when = m_target.stamp.orElse(
            {int(transaction.integer(t.index(QStringLiteral("DATA")))), int(transaction.integer(t.index(QStringLiteral("CZAS"))))});
        ids[Batch] = m_db.insertReturningId(
            QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                           "VALUES (?, ?, ?, ?, ?, ?) RETURNING ID_TRANSAKCJI"),
            {m_target.name.isEmpty() ? transaction.text(t.index(QStringLiteral("NAZWA"))) : m_target.name, when.date, when.time,
             int(ContextTradeExchange), m_target.firm, m_target.source});
        report(2);
        // The file's own id only selects records; the rows written carry ids[Batch] instead.
        const qint64 fileTransaction = transaction.integer(t.index(QStringLiteral("ID_TRANSAKCJI")));

        for (const Step &step : steps()) {
            const TableCopy &copy = copyOf(step.layout);
            if (!m_file.hasTable(step.layout.table())) {
                report(step.progressAfter);
                continue;
            }
            // A table without ID_TRANSAKCJI cannot be split by transaction, so it is read from the
            // start for each one.
            const bool perTransaction = step.layout.indexOf(QStringLiteral("ID_TRANSAKCJI")) >= 0;
            ExchangeReader &reader = readerOf(step.layout, perTransaction ? QStringLiteral("ID_TRANSAKCJI") : QString());
            reader.start(perTransaction ? QVariantList{fileTransaction} : QVariantList{});
            ExchangeRecord record(step.layout);
            const bool isDocuments = &step.layout == &tradefile::nagDok();
            qint64 done = 0;
            while (reader.next(record)) {
                if (!isNew(copy, record, ids[Batch]))
                    continue;
                if (copy.makes != ParentCount) {
                    // The id must be known before copyChildren(), whose rows take it from ids.
                    ids[copy.makes] = insertOf(copy).insert(record, ids);
                    // The checks of its children's keys read it.
                    m_db.wroteRows(copy.target);
                    copyChildren(step, record, ids);
                } else {
                    insertOf(copy).add(record, ids);
                }
                // Multiplied before dividing, so that integer division keeps the steps: document
                // 50 of 100 gives 12 + 2900 / 100 = 41, and the last one 70. checkFile() counted
                // the same records, so documents is not 0 once one has been read.
                if (isDocuments)
                    report(int(12 + 58 * ++done / documents));
            }
            // Writes the partly filled batches. After the last step nothing else does, as run()
            // commits without flushing, and isNew() finds the currencies of an earlier transaction
            // only once they are in the database.
            flushAll();
            report(step.progressAfter);
        }
        // A file that names the journal only by its code gets the firm's journal of that code
        // for the document's year: the checks and the transfer know a journal by its id.
        m_db.exec(QStringLiteral("UPDATE QJ_NAG_DOK SET ID_PACZKA = (SELECT MIN(P.ID_PACZKA) FROM PACZKA P WHERE P.ID_FIRMY = ? "
                                 "AND P.ID_LATA_OBROT = QJ_NAG_DOK.ID_LATA_OBROT AND P.KOD_PACZKI = RTRIM(QJ_NAG_DOK.KOD_PACZKI)) "
                                 "WHERE ID_TRANSAKCJI = ? AND COALESCE(ID_PACZKA, 0) = 0 AND COALESCE(RTRIM(KOD_PACZKI), '') <> ''"),
                  {m_target.firm, ids[Batch]});
        return ids[Batch];
    }

private:
    // Skips negative values and repeats, so a long run of documents updates the window only when
    // the whole percentage changes. The value may also fall: a second transaction starts again at
    // 2.
    void report(int percent)
    {
        if (percent >= 0 && percent != m_shown)
            m_progress.setProgress(m_shown = percent);
    }

    // Finds the children by the parent's id in the file and writes them with its new id: if
    // document 7 of the file was staged as 1500, the lines with ID_NAG_DOK 7 are stored with 1500.
    void copyChildren(const Step &step, const ExchangeRecord &parent, const qint64 (&ids)[ParentCount])
    {
        // Every parent table of the file has its own id as its first field.
        const QVariant parentId = parent.integer(0);
        for (const ExchangeLayout *child : step.children) {
            if (!m_file.hasTable(child->table()))
                continue;
            const TableCopy &copy = copyOf(*child);
            ExchangeReader &reader = readerOf(*child, copy.linkField);
            reader.start({parentId});
            ExchangeRecord record(*child);
            while (reader.next(record))
                insertOf(copy).add(record, ids);
        }
    }

    // A currency is staged once for all batches, a country once per batch.
    bool isNew(const TableCopy &copy, const ExchangeRecord &record, qint64 batch)
    {
        // Looks up the clipped symbol, the form in which it is stored; the padded one from the
        // file need not match.
        if (&copy.layout == &tradefile::waluty())
            return m_db.select(QStringLiteral("SELECT 1 FROM QJ_WALUTY WHERE SYM_WALUTY = ?"),
                               {RowInsert::clippedText(record.text(QStringLiteral("SYM_WALUTY")))})
                .isEmpty();
        if (&copy.layout == &tradefile::kraje())
            return m_db.select(QStringLiteral("SELECT 1 FROM QJ_KRAJE WHERE SYM_KRAJU = ? AND ID_TRANSAKCJI = ?"),
                               {RowInsert::clippedText(record.text(QStringLiteral("SYM_KRAJU"))), batch})
                .isEmpty();
        return true;
    }

    // The key and the match field count only when the reader is first opened; later calls for the
    // layout get the same reader, so they must ask for the same match field. Callers then restart
    // it with start().
    ExchangeReader &readerOf(const ExchangeLayout &layout, const QString &matchField)
    {
        auto it = m_readers.find(&layout);
        if (it == m_readers.end()) {
            // Without a key under the empty name, the first declared key orders the records; with
            // no keys at all the key name passed is empty.
            const ExchangeKey *key = layout.key({});
            if (!key && !layout.keys().isEmpty())
                key = &layout.keys().first();
            it = m_readers.emplace(&layout, m_file.reader(layout, key ? key->name : QString(),
                                                          matchField.isEmpty() ? QStringList{} : QStringList{matchField}))
                     .first;
        }
        return it->second;
    }

    // The map is ordered by address, so the tables go in no particular order. That is enough
    // because no waiting row is a parent of another.
    void flushAll()
    {
        for (auto &[copy, insert] : m_inserts)
            insert.flush();
    }

    // try_emplace builds the RowInsert, and with it the single-row statement, only on the first
    // request for a table.
    RowInsert &insertOf(const TableCopy &copy)
    {
        return m_inserts.try_emplace(&copy, m_db, copy).first->second;
    }

    const ExchangeFile &m_file;
    Database &m_db;
    ImportProgress &m_progress;
    const Target &m_target;
    // A std::map keeps its elements in place when others are added. copyTransaction() depends on
    // it: it holds a reference to the parent's reader while copyChildren() opens more.
    std::map<const ExchangeLayout *, ExchangeReader> m_readers;
    std::map<const TableCopy *, RowInsert> m_inserts;
    // Matches the 0 that run() shows before the copy starts.
    int m_shown = 0;
};

TradeExchangeImport::TradeExchangeImport(Database &db, ImportProgress &progress, Target target)
    : m_db(db), m_progress(progress), m_target(std::move(target))
{
}

bool TradeExchangeImport::run(const QString &path)
{
    // Emptied first, so a refused or failed run does not leave the batch ids of an earlier one.
    m_batches.clear();
    m_fileRefused = false;
    std::unique_ptr<ExchangeFile> file;
    QHash<qint64, qint64> documents;
    try {
        // A path from a fixed-width field may end in blanks, which are not part of the file name.
        QString name = path;
        while (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        file = std::make_unique<ExchangeFile>(name, tradefile::family(), m_target.password);
        // Files of the family written by other versions (the ledger's own
        // document export among them) differ in fields the batch can do without.
        file->setFieldMatch(ExchangeFile::FieldMatch::ByName);
        documents = checkFile(*file);
    } catch (const ExchangeFileError &e) {
        platform::ui::warning(e.text());
        m_fileRefused = true;
        return false;
    }
    // A file read twice would stage its documents twice: the user decides.
    try {
        // Declining either question returns false with m_fileRefused still false: the file itself
        // was readable, so the caller is not told to ask for another.
        const QStringList posted = documentsInLedger(m_db, *file, m_target.firm, m_target.source);
        if (!posted.isEmpty()
            && !platform::ui::askYes(QStringLiteral("Dokumenty z tego pliku (%1) zostały już zaksięgowane: %2.|"
                                                    "Czy zaimportować je ponownie?")
                                         .arg(lusor1::documentCount(posted.size()), listed(posted)),
                                     2))
            return false;
        int repeated = 0;
        const QString earlier = earlierImport(m_db, *file, m_target.source, &repeated);
        if (!earlier.isEmpty()
            && !platform::ui::askYes(QStringLiteral("Dokumenty z tego pliku (%1) zostały już zaimportowane w transakcji %2.|"
                                                    "Czy zaimportować je ponownie?")
                                         .arg(lusor1::documentCount(repeated), earlier),
                                     2))
            return false;
    } catch (const SqlError &e) {
        platform::ui::showFailure(e);
        return false;
    } catch (const ExchangeFileError &e) {
        platform::ui::warning(e.text());
        m_fileRefused = true;
        return false;
    }

    // Opened after the questions. From here on both catch blocks below only note the failure, so
    // that control reaches close().
    m_progress.open(platform::ui::kCaptionInformation, QStringLiteral("Proszę czekać. Trwa kopiowanie danych."));
    m_progress.setProgress(0);
    // Handed to m_batches only after success, as the ids of a batch that was rolled back name no
    // row.
    QList<qint64> batches;
    QString failure;
    try {
        // Covers all transactions of the file: if the second one fails, leaving the block without
        // commit() undoes the first batch too.
        platform::sql::Transaction work(m_db);
        Copier copier(*file, m_db, m_progress, m_target);
        ExchangeReader transactions = file->reader(tradefile::transakcja());
        ExchangeRecord transaction(tradefile::transakcja());
        // value() gives 0 for a transaction without documents; the division by it in
        // copyTransaction() is then never reached.
        while (transactions.next(transaction))
            batches << copier.copyTransaction(transaction, documents.value(transaction.integer(0)));
        work.commit();
        refreshStagingStatistics(m_db);
    } catch (const SqlError &e) {
        failure = e.text();
    } catch (const ExchangeFileError &e) {
        failure = e.text();
    }
    if (failure.isEmpty())
        m_progress.setProgress(100);
    // Closed before the warning, so that the modal window and the wait cursor are gone when the
    // user has to answer it.
    m_progress.close();
    if (!failure.isEmpty()) {
        platform::ui::Dialogs::instance().message(
            {platform::ui::MessageKind::Warning, QStringLiteral("ZQ-Telvo:Ostrzeżenie"), failure, {}, 1});
        return false;
    }
    m_batches = batches;
    m_documentCount = 0;
    // The sum of what checkFile() counted; each of those documents was staged, or the run would
    // have failed.
    for (qint64 count : std::as_const(documents))
        m_documentCount += count;
    return true;
}

namespace {

// A window that exists between open() and close(). Outside that span setProgress() and close() do
// nothing, so closing twice is allowed and the destructor can call close() regardless.
class ProgressWindow : public ImportProgress {
public:
    explicit ProgressWindow(QString name) : m_name(std::move(name)) {}
    void open(const QString &caption, const QString &text) override
    {
        m_window = std::make_unique<QWidget>(nullptr, Qt::Dialog);
        m_window->setObjectName(m_name);
        m_window->setWindowTitle(caption);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->addWidget(new QLabel(text, m_window.get()));
        m_done = new QLabel(m_window.get());
        layout->addWidget(m_done);
        m_bar = new QProgressBar(m_window.get());
        m_bar->setRange(0, 100);
        layout->addWidget(m_bar);
        // Set before show(), because Qt applies a changed modality only when the window is shown
        // again.
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->show();
        // Qt stacks override cursors, so each open() needs its own close(); a second open()
        // without one would leave a wait cursor behind.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    void setProgress(int percent) override
    {
        if (!m_window)
            return;
        // Only %1 is replaced and the last percent sign is text: 41 gives "Wykonano 41%".
        m_done->setText(QStringLiteral("Wykonano %1%").arg(percent));
        m_bar->setValue(percent);
        // The copy runs in the thread that paints, so the window repaints only here. Leaving out
        // user input keeps clicks and keys from starting something in the middle of the import.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void close() override
    {
        if (!m_window)
            return;
        QApplication::restoreOverrideCursor();
        m_window.reset();
    }
    // Restores the cursor if an exception skips the regular close().
    ~ProgressWindow() override { close(); }

private:
    QString m_name;
    std::unique_ptr<QWidget> m_window;
    // Both widgets are children of the window and are deleted with it, so these pointers may be
    // used only while m_window is set.
    QLabel *m_done = nullptr;
    QProgressBar *m_bar = nullptr;
};

} // namespace

std::unique_ptr<ImportProgress> newProgressWindow(const QString &name) { return std::make_unique<ProgressWindow>(name); }

bool IMPORT_TEKST(const QString &path, const QString &transactionName, BatchStamp stamp)
{
    // False is kept for a refused file, so a call without a current database returns true and does
    // nothing.
    Database *db = Database::current();
    if (!db)
        return true;
    ProgressWindow progress(QStringLiteral("IMPORT_TEKST"));
    TradeExchangeImport import(*db, progress, {GLO_HASLO_PLIKU_WYMIANY, vessa::DANE_ID_FIRMY, GLO_ID_ZRODLA, transactionName, stamp});
    if (import.run(path))
        platform::ui::information(documentRunSummary(QStringLiteral("Zaimportowano"), {import.documentCount(), 0, 0}));
    // Also true when the user declined or an insert failed: run() has then shown its own message
    // or question, and another file would not help.
    return !import.fileRefused();
}

namespace {
// Registers the export when this static object is constructed. Called this way, the batches take
// name and date from the file, a missing argument becomes an empty path, and the result is always
// an empty string, whatever IMPORT_TEKST returned.
const ExportRegistrar importExport(QStringLiteral("IMPORT_TEKST"), {QStringLiteral("Plik")}, [](const QStringList &arguments) {
    IMPORT_TEKST(arguments.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
