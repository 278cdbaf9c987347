/*
 * Turns a bank statement file into staged documents, started by MC_IMPORT_EPP on the current
 * database. The import reads its definition, parses the whole file into operations while
 * collecting the faults, and goes on only with at least one operation and no fault. It then
 * compares the operations with earlier imports, asks the user if some came in before, and writes
 * the batch in one transaction. The texts built by Operation serve both the writing and the
 * comparison, so changing their form or length stops older imports from being recognised.
 */
#include "BankStatementImport.h"

#include "product/vessa/Vessa.h"

#include "platform/files/LineReader.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Codepage.h"
#include "platform/text/Date.h"
#include "platform/text/Decimal.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

#include <optional>
#include <set>
#include <tuple>

namespace quidel {

namespace {

using platform::files::LineErrors;
using platform::files::shownValue;
using platform::sql::SqlError;
using platform::text::Date;
using platform::text::Decimal;

struct Operation {
    int day = 0;
    Decimal amount; // two places; above 0 into the bank account
    QString counterparty;
    QString title;

    // The limit covers the whole text: a counterparty of 30 characters and the ": " leave 18 for
    // the title.
    QString description() const { return (counterparty + QStringLiteral(": ") + title).left(50); }
    QString lineText() const { return title.left(100); }
};

// The amount in grosze, read whole: "1e5", "12,345" or "12.34" are no guess
// at a number, and nothing beyond the ledger's columns is turned into one.
QString readAmount(const QString &field, Decimal *amount)
{
    // The field is a whole number of grosze without a decimal point, so "12345" stands for 123.45.
    platform::files::AmountForm grosze;
    grosze.point = QChar();
    grosze.places = 0;
    grosze.grosze = true;
    grosze.required = true;
    const platform::files::AmountRead read = platform::files::readAmount(field, grosze);
    if (!read.fault.isEmpty())
        return read.fault;
    // Zero has no direction: further on, whatever is not above 0 is booked as a payment out.
    if (read.value.isZero())
        return QStringLiteral("kwota „%1” jest równa zeru").arg(shownValue(field.trimmed()));
    *amount = read.value;
    return {};
}

constexpr int kFields = 4; // date, amount, counterparty, title

// Empty when the line holds an operation; else what is wrong with it.
QString parse(const QString &line, QChar separator, Operation *operation)
{
    // A separator in quotes belongs to its field; one outside quotes in a
    // value shifts the fields after it, so such a line is no operation.
    QStringList fields = platform::files::splitQuoted(line, separator);
    // Only one ending separator is forgiven: it makes a fifth, blank field. Two of them make six
    // fields and the line is refused.
    if (fields.size() == kFields + 1 && fields.last().trimmed().isEmpty())
        fields.removeLast(); // a separator after the last field
    if (fields.size() != kFields)
        return platform::files::fieldCountFault(int(fields.size()), kFields) + QStringLiteral(" – oczekiwano: data, kwota, kontrahent, tytuł");
    const QString dateField = fields[0].trimmed();
    // The pattern alone is not enough: "20240230" has eight digits but is no date, so the QDate is
    // invalid and day becomes 0 for the check below.
    const QDate date = QDate::fromString(dateField, QStringLiteral("yyyyMMdd"));
    const int day = date.isValid() ? Date::fromQDate(date) : 0;
    if (!Date::isValidDay(day))
        return QStringLiteral("błędna data „%1”").arg(shownValue(dateField));
    if (const QString fault = readAmount(fields[1], &operation->amount); !fault.isEmpty())
        return fault;
    // The remaining fields are set after the last check, so a refused line leaves the operation as
    // it was.
    operation->day = day;
    operation->counterparty = fields[2].trimmed();
    operation->title = fields[3].trimmed();
    return {};
}

// Lists the first ten faults and adds the total only when there are more: 14 faults give ten lines
// and then the count 14. The bar separates the lines of the message, as in the other dialogs here.
QString refusal(const LineErrors &faults)
{
    constexpr int kShown = 10;
    QStringList lines;
    for (const auto &fault : faults.list().mid(0, kShown))
        lines << QStringLiteral("Plik %1, wiersz %2: %3.").arg(fault.file, QString::number(fault.line), fault.message);
    if (faults.total() > kShown)
        lines << QStringLiteral("… (wszystkich błędów: %1)").arg(faults.total());
    lines << QStringLiteral("Wyciąg nie został zaimportowany.");
    return lines.join(QLatin1Char('|'));
}

// An operation as a statement import stages it: its day, its amount signed
// as it moves the bank account, its description and its line's text.
using OperationKey = std::tuple<int, qint64, QString, QString>;

// Both texts are trimmed because cutting at 50 or 100 characters can leave a blank at the end, and
// keysOf trims the stored texts too. The amount is compared as whole grosze, so 12.5 and 12.50 are
// equal.
OperationKey keyOf(const Operation &operation)
{
    return {operation.day, operation.amount.unitsAt(2), operation.description().trimmed(), operation.lineText().trimmed()};
}

// The keys of lines read as (day, description, text, debit account, credit
// account, debit, credit) whose side on the bank account is an operation of it.
QList<OperationKey> keysOf(const QVariantList &row, const QString &bankAccount)
{
    QList<OperationKey> keys;
    const auto key = [&](qint64 signedGrosze) {
        keys.append({row[0].toInt(), signedGrosze, row[1].toString().trimmed(), row[2].toString().trimmed()});
    };
    // A debit on the bank account is money in and a credit is money out, matching the sides that
    // run chooses when it writes. A credit of 25.00 gives -2500. A line with the bank account on
    // both sides gives two keys.
    if (row[3].toString().trimmed() == bankAccount)
        key(Decimal::fromVariant(row[5]).unitsAt(2));
    if (row[4].toString().trimmed() == bankAccount)
        key(-Decimal::fromVariant(row[6]).unitsAt(2));
    return keys;
}

// The operations of a file that a statement import brought before onto the
// same bank account of the firm, staged or transferred into the ledger.
struct Earlier {
    int repeated = 0;
    int inLedger = 0;
    QString batch; // the latest import transaction that stages one of them
};

// Reads the earlier lines within the file's span of days and matches them in memory by key. The
// list must not be empty, because the span starts from its first operation; run makes sure of
// that.
Earlier earlierImport(platform::sql::Database &db, const QList<Operation> &operations, const QString &bankAccount, int firm)
{
    int first = operations.first().day;
    int last = first;
    for (const Operation &operation : operations) {
        first = qMin(first, operation.day);
        last = qMax(last, operation.day);
    }
    // Serves both queries, so each must ask for the firm first and then for the four values of
    // lineFilter in this order.
    const QVariantList where{firm, first, last, bankAccount, bankAccount};
    const QString lineFilter = QStringLiteral("N.DATA_OPER_GOSP BETWEEN ? AND ? AND (P.KONTO_WN = ? OR P.KONTO_MA = ?)");
    // Limits both queries to data sources of the type 'EP', so a like line from a source of
    // another type is not taken for a repeat.
    const QString statementSources = QStringLiteral("QJ_ZRDANYCH Z JOIN QJ_TYP_ZRDANYCH K ON K.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH "
                                                    "AND K.SKROT = 'EP'");
    const auto staged = db.select(QStringLiteral("SELECT N.DATA_OPER_GOSP, N.OPIS, P.TRESC_POZ_DOK, P.KONTO_WN, P.KONTO_MA, P.KWOTA_WN, "
                                                 "P.KWOTA_MA, T.NAZWA, T.DATA FROM %1 JOIN TRANSAKCJA T ON T.ID_QJ_ZRDANYCH = Z.ID_QJ_ZRDANYCH "
                                                 "JOIN QJ_NAG_DOK N ON N.ID_TRANSAKCJI = T.ID_TRANSAKCJI JOIN QJ_POZ_DOK P ON "
                                                 "P.ID_NAG_DOK = N.ID_NAG_DOK WHERE T.ID_FIRMY = ? AND %2 "
                                                 "ORDER BY T.DATA DESC, T.ID_TRANSAKCJI DESC")
                                      .arg(statementSources, lineFilter),
                                  where);
    // Ledger documents are joined to the data source directly and not through a transaction, so
    // these rows can tell that an operation was posted but not name its batch.
    const auto posted = db.select(QStringLiteral("SELECT N.DATA_OPER_GOSP, N.OPIS_DOK, P.TRESC_POZ_DOK, P.KONTO_WN, P.KONTO_MA, P.KWOTA_WN, "
                                                 "P.KWOTA_MA FROM %1 JOIN NAG_DOK N ON N.ID_ZRODLA_DANYCH = Z.ID_QJ_ZRDANYCH "
                                                 "JOIN POZ_DOK P ON P.ID_NAG_DOK = N.ID_NAG_DOK WHERE N.ID_FIRMY = ? AND %2")
                                      .arg(statementSources, lineFilter),
                                  where);
    std::set<OperationKey> inFile;
    for (const Operation &operation : operations)
        inFile.insert(keyOf(operation));
    Earlier earlier;
    std::set<OperationKey> found;
    for (const auto &row : staged.rows)
        for (const OperationKey &key : keysOf(row, bankAccount))
            if (inFile.count(key)) {
                found.insert(key);
                // The staged rows come newest first, so the first match names the latest batch and
                // later ones must not overwrite it.
                if (earlier.batch.isEmpty())
                    earlier.batch = QStringLiteral("„%1” z %2")
                                        .arg(row[7].toString().trimmed(), Date::toQDate(row[8].toInt()).toString(QStringLiteral("dd-MM-yyyy")));
            }
    std::set<OperationKey> inLedger;
    for (const auto &row : posted.rows)
        for (const OperationKey &key : keysOf(row, bankAccount))
            if (inFile.count(key)) {
                inLedger.insert(key);
                // Also added to the common set, where an operation both staged and posted still
                // stands once and is not counted twice as repeated.
                found.insert(key);
            }
    // Counts the file's operations and not the keys: two identical lines share one key, yet both
    // count, so the figure fits the number of operations shown beside it.
    for (const Operation &operation : operations) {
        const OperationKey key = keyOf(operation);
        earlier.repeated += found.count(key) ? 1 : 0;
        earlier.inLedger += inLedger.count(key) ? 1 : 0;
    }
    return earlier;
}

// The user's word on a file whose operations came in before; true to go on.
bool importAgain(const Earlier &earlier, qsizetype operations)
{
    if (earlier.repeated == 0)
        return true;
    // At least one part is filled from here on, since a repeated operation was matched either in
    // the ledger or in a staged batch.
    QStringList where;
    if (earlier.inLedger > 0)
        where << QStringLiteral("zaksięgowane: %1").arg(earlier.inLedger);
    if (!earlier.batch.isEmpty())
        where << QStringLiteral("w transakcji %1").arg(earlier.batch);
    // All three values go into one arg call, so a "%2" inside a batch name, which may hold a file
    // name, stays plain text.
    return platform::ui::askYes(QStringLiteral("Operacje z tego wyciągu (%1 z %2) zostały już zaimportowane: %3.|"
                                               "Czy zaimportować wyciąg ponownie?")
                                    .arg(QString::number(earlier.repeated), QString::number(operations), where.join(QStringLiteral("; "))),
                                2);
}

} // namespace

// Uses the file name without its folder. The cut takes the end first: "Wyciąg " fills 7
// characters, so a file name of 42 or more leaves no room for the definition.
QString statementTransactionName(const QString &path, const QString &definitionName)
{
    QString name = QStringLiteral("Wyciąg");
    if (const QString file = QFileInfo(path).fileName(); !file.isEmpty())
        name += QLatin1Char(' ') + file;
    if (const QString definition = definitionName.trimmed(); !definition.isEmpty())
        name += QStringLiteral(" (%1)").arg(definition);
    // As long as the import wizard's name field, which shows it before the import.
    return name.left(49).trimmed();
}

// Keeps a reference only, so the database must outlive the import.
BankStatementImport::BankStatementImport(platform::sql::Database &db) : m_db(db) {}

qint64 BankStatementImport::run(const QString &path, qint64 source, qint64 definition)
{
    try {
        const auto def = m_db.select(QStringLiteral("SELECT COALESCE(SEPARATOR, ','), COALESCE(KONTO_BANKU, ''), COALESCE(KONTO_PRZECIWSTAWNE, ''), "
                                                    "COALESCE(KOD_TYPU_DOK, ''), COALESCE(KOD_PACZKI, ''), NAZWA FROM MC_IMPORT_DEF_NAG "
                                                    "WHERE ID_MC_IMPORT_DEF_NAG = ?"),
                                     {definition});
        if (def.isEmpty()) {
            platform::ui::warning(QStringLiteral("Nie wybrano schematu importu wyciągu bankowego."));
            return 0;
        }
        const QString separatorText = def.value(0, 0).toString();
        // A null separator became a comma in the query and an empty one does so here; of a longer
        // text only the first character counts.
        const QChar separator = separatorText.isEmpty() ? QLatin1Char(',') : separatorText.at(0);
        // Trimmed because keysOf compares it with trimmed account numbers.
        const QString bankAccount = def.value(0, 1).toString().trimmed();
        const QString counterAccount = def.value(0, 2).toString().trimmed();

        platform::files::LineReader reader(path);
        if (!reader.open()) {
            platform::ui::warning(reader.errorText());
            return 0;
        }
        // The statement comes in whole or not at all: an operation left out
        // would leave the bank account's balance wrong without a word.
        QList<Operation> operations;
        LineErrors faults;
        QByteArray bytes;
        // A faulty line does not end the reading, so the user learns of the faults in the whole
        // file at once.
        while (reader.next(bytes)) {
            if (reader.lineTooLong()) {
                faults.add(reader.fileName(), reader.lineNumber(), QStringLiteral("wiersz jest za długi"));
                continue;
            }
            // The bytes are decoded from Windows-1250 before splitting; blank lines are skipped
            // and are no fault.
            const QString line = platform::text::fromWindows1250(bytes).trimmed();
            if (line.isEmpty())
                continue;
            Operation operation;
            if (const QString fault = parse(line, separator, &operation); !fault.isEmpty())
                faults.add(reader.fileName(), reader.lineNumber(), fault);
            else
                operations << operation;
        }
        // The loop ends on a read error as well as at the end of the file. Without this check the
        // part read so far would pass for the whole statement.
        if (!reader.errorText().isEmpty()) {
            platform::ui::warning(reader.errorText() + QStringLiteral("|Wyciąg nie został zaimportowany."));
            return 0;
        }
        if (!faults.isEmpty()) {
            platform::ui::warning(refusal(faults));
            return 0;
        }
        // Reached by an empty file or one of blank lines only; the comparison below needs at least
        // one operation.
        if (operations.isEmpty()) {
            platform::ui::warning(QStringLiteral("Plik %1 nie zawiera żadnej operacji.").arg(QFileInfo(path).fileName()));
            return 0;
        }

        const int firm = vessa::DANE_ID_FIRMY;
        const int year = vessa::DANE_LATA_OBROTOWE;
        // The question comes before the transaction opens, so no transaction waits for the user's
        // answer.
        if (!importAgain(earlierImport(m_db, operations, bankAccount, firm), operations.size()))
            return 0;

        platform::sql::Transaction work(m_db);
        // With several matching journals the lowest id is taken. With none, MIN gives NULL and the
        // documents carry the journal's code without an id.
        const QVariant journal = m_db.scalar(QStringLiteral("SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                                                            "AND KOD_PACZKI = ?"),
                                             {firm, year, def.value(0, 4)});
        // The batch records its data source, the link by which a later import finds these
        // operations again.
        const qint64 batch = m_db.insertReturningId(
            QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) VALUES (?, ?, ?, 0, ?, ?) "
                           "RETURNING ID_TRANSAKCJI"),
            {statementTransactionName(path, def.value(0, 5).toString()), Date::today(), platform::text::Time::now(), firm, source});
        int number = 0;
        for (const Operation &operation : operations) {
            ++number;
            // The operation's day fills four date columns and only DATA_BIEZACA gets today's date.
            // Documents are numbered in file order, "WB/1", "WB/2" and so on, starting anew with
            // each file.
            const qint64 document = m_db.insertReturningId(
                QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, ID_PACZKA, KOD_PACZKI, NR_DOK_ORG, "
                               "DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, OPIS, SYM_WALUTY, MNOZNIK, KURS_WALUTY) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PLN', 1, 1) RETURNING ID_NAG_DOK"),
                {batch, firm, year, def.value(0, 3), journal, def.value(0, 4), QStringLiteral("WB/%1").arg(number), operation.day,
                 operation.day, operation.day, operation.day, Date::today(), operation.description()});
            m_db.wroteRows(QStringLiteral("QJ_NAG_DOK")); // the check of its line reads it
            // The sign turns into the choice of sides and both columns get the same positive
            // amount: -25.00 debits the counter account and credits the bank account with 25.00.
            const Decimal amount = operation.amount.abs();
            const bool incoming = operation.amount.sign() > 0;
            m_db.exec(QStringLiteral("INSERT INTO QJ_POZ_DOK (ID_NAG_DOK, KONTO_WN, KONTO_MA, KWOTA_WN, KWOTA_MA, KWOTA_WN_W, KWOTA_MA_W, "
                                     "SYM_WALUTY_WN, SYM_WALUTY_MA, CZY_VAT, TRESC_POZ_DOK) VALUES (?, ?, ?, ?, ?, 0, 0, 'PLN', 'PLN', 0, ?)"),
                      {document, incoming ? bankAccount : counterAccount, incoming ? counterAccount : bankAccount, amount.toString(),
                       amount.toString(), operation.lineText()});
        }
        // An SqlError at any step before this skips the commit and ends in the catch below, which
        // answers 0.
        work.commit();
        // The count of rejected lines is fixed at 0, since a single faulty line would have ended
        // the import earlier.
        platform::ui::information(QStringLiteral("Zaimportowano operacji z wyciągu: %1, odrzucono: 0.").arg(operations.size()));
        return batch;
    } catch (const SqlError &e) {
        platform::ui::warning(e.text());
        return 0;
    }
}

void MC_IMPORT_EPP(const QString &path, qint64 source, qint64 definition)
{
    // Without a current database nothing happens and no message appears; the new batch's id is not
    // passed on.
    if (auto *db = platform::sql::Database::current())
        BankStatementImport(*db).run(path, source, definition);
}

} // namespace quidel
