/*
 * Imports payroll files into staging tables: employees and addresses into QJ_PRACOWNIK and
 * QJ_ADRESY_PRACOWNIKA, postings into QJ_NAG_DOK and QJ_POZ_DOK, all under one TRANSAKCJA row.
 * read() drives it inside a single database transaction, contracts before the payroll list, and
 * for each kind the employees before the postings, because the employee step creates the batch the
 * other rows refer to. Faults in the files are collected in m_errors rather than ending the
 * reading, so the user sees them together. Any fault, a missing configuration or an SQL error
 * leaves the transaction uncommitted and gives batch 0.
 */
#include "PayrollReader.h"

#include "lusor1/common/CountTexts.h"
#include "ImportGlobals.h"
#include "LineFields.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/TextUtilities.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/BatchInsert.h"
#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>

namespace lusor1 {

using platform::files::LineReader;
using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;
using platform::text::Date;
using platform::text::Decimal;

namespace {

// The number of fields a line of each file must have; nextLine reports a line that does not fit.
constexpr int kEmployeeFields = 15;
constexpr int kPostingFields = 5;

const QString kWoman = QStringLiteral("Kobieta");
const QString kMan = QStringLiteral("Mężczyzna");

// What differs between the two payroll kinds. description, noJournal and noType are decoded as
// UTF-8, but employeesFile and documentNumber as Latin-1, so those two must stay plain ASCII.
struct PayrollKind {
    int kind;
    const char *employeesFile;
    const char *documentNumber;
    const char *description;
    const char *noJournal;
    const char *noType;
};

const PayrollKind kKinds[] = {
    {PayrollReader::kListKind, "Zqpeltpl.trw", "LP", "Lista płac",
     "W konfiguracji importu z programu ZQ-PELT brak definicji dziennika dla listy płac.",
     "W konfiguracji importu z programu ZQ-PELT brak definicji typu dokumentu dla listy płac."},
    {PayrollReader::kContractKind, "Zqpeltpu.trw", "PK", "Umowy",
     "W konfiguracji importu z programu ZQ-PELT brak definicji dziennika dla umów.",
     "W konfiguracji importu z programu ZQ-PELT brak definicji typu dokumentu dla umów."},
};

// The indexes rely on the order of kKinds: the list first, contracts second. Every kind other than
// kListKind gets the contract entry.
const PayrollKind &kindOf(int kind) { return kind == PayrollReader::kListKind ? kKinds[0] : kKinds[1]; }

// The list file writes the sex as text; the contract file as a number, where
// an empty field reads as 0. A value that is neither is stored as it stands.
QString sexOf(const QString &field, int kind)
{
    // For a contract, an empty field and "0" both give "Kobieta", and "01" gives "Mężczyzna"
    // because it is compared as a number. In the list file "01" matches neither text and is stored
    // as "01". Other values are cut to 10 characters.
    const QString value = clipped(field);
    if (kind == PayrollReader::kContractKind) {
        bool ok = false;
        const int number = value.trimmed().isEmpty() ? 0 : value.trimmed().toInt(&ok);
        if (value.trimmed().isEmpty() || ok) {
            if (number == 0)
                return kWoman;
            if (number == 1)
                return kMan;
        }
    } else if (value == QLatin1String("0")) {
        return kWoman;
    } else if (value == QLatin1String("1")) {
        return kMan;
    }
    return value.left(10);
}

// The payroll product writes amounts with a point and two places at most; an
// account without its amount would reach the ledger as a posting of nothing.
Decimal payrollAmount(LineFields &fields, int n, const char *name)
{
    // The field before the amount holds its account, so the amount becomes required only when that
    // account is filled: amount 2 depends on account 1, amount 4 on account 3.
    platform::files::AmountForm form;
    form.required = !fields.raw(n - 1).trimmed().isEmpty();
    return fields.amount(n, QString::fromUtf8(name), form);
}

// A side without an account gets no currency either, so one-sided postings name PLN only on the
// side they use.
QString currencyFor(const QString &account) { return account.isEmpty() ? QString() : QStringLiteral("PLN"); }

} // namespace

PayrollReader::PayrollReader(Database &db) : m_db(db) {}

QString PayrollReader::employeesFile(const QString &postingsFile, int kind)
{
    // The employees file has a fixed name per kind and is looked for in the folder of the chosen
    // postings file.
    return platform::files::findInFolder(QFileInfo(postingsFile).absolutePath(), QString::fromLatin1(kindOf(kind).employeesFile));
}

qint64 PayrollReader::read(const PayrollFiles &files, const QString &transactionName, BatchStamp stamp)
{
    // The whole state is reset first, so a reader can be used again and its summary describes the
    // latest run only.
    m_transactionName = transactionName;
    m_stamp = stamp;
    m_batch = 0;
    m_refused = false;
    m_documents = 0;
    m_employeeCodes.clear();
    m_differing.clear();
    m_errors.clear();
    if (files.listPostings.isEmpty() && files.contractPostings.isEmpty())
        return 0;
    try {
        Transaction transaction(m_db);
        const bool contracts = !files.contractPostings.isEmpty();
        if (contracts) {
            // The first kind read creates the batch. When both kinds are imported the list is
            // passed false and adds its rows to the contracts' batch.
            ReadPayrollEmployees(employeesFile(files.contractPostings, kContractKind), kContractKind, true);
            ReadPayrollPostings(files.contractPostings, kContractKind);
        }
        // With contracts present, batch 0 means their configuration was refused, so the list is
        // not read. File errors do not reset the batch, so the list is still checked and its
        // errors appear in the same message.
        if ((!contracts || m_batch != 0) && !files.listPostings.isEmpty()) {
            ReadPayrollEmployees(employeesFile(files.listPostings, kListKind), kListKind, !contracts);
            ReadPayrollPostings(files.listPostings, kListKind);
        }
        // Leaving without commit() undoes the staged rows. The user has already seen why, in the
        // message from configuration().
        if (m_refused)
            return 0;
        if (!m_errors.isEmpty()) {
            platform::ui::warning(QStringLiteral("Nie zaimportowano plików programu ZQ-PELT: błędy w plikach.|")
                                  + m_errors.summary());
            m_batch = 0;
            return 0;
        }
        // This reads the batch's staged employees, so it must follow both parts. Running it before
        // the commit means a failing query cancels the import too. Differences found here are only
        // kept as text and do not stop the commit.
        m_differing = findDifferingEmployees();
        transaction.commit();
        return m_batch;
    } catch (const SqlError &error) {
        platform::ui::warning(error.text());
        m_batch = 0;
        return 0;
    }
}

void PayrollReader::createBatch()
{
    const BatchStamp when = m_stamp.orElse({Date::today(), platform::text::Time::now()});
    m_batch = m_db.insertReturningId(
        QStringLiteral("INSERT INTO TRANSAKCJA (NAZWA, DATA, CZAS, KONTEKST, ID_FIRMY, ID_QJ_ZRDANYCH) "
                       "VALUES (?, ?, ?, ?, ?, ?) RETURNING ID_TRANSAKCJI"),
        {m_transactionName, when.date, when.time, int(ContextPayroll), vessa::DANE_ID_FIRMY, GLO_ID_ZRODLA});
}

bool PayrollReader::openFile(LineReader &reader)
{
    if (reader.open())
        return true;
    m_errors.add(reader.fileName(), 0, reader.errorText());
    return false;
}

void PayrollReader::lineError(const LineReader &reader, const QString &message)
{
    m_errors.add(reader.fileName(), reader.lineNumber(), message);
}

// Returns the next line with the right number of fields. Blank lines are skipped silently;
// overlong lines and those with a wrong field count are recorded and passed over. An empty result
// means the end of the file or a read failure, so callers look at errorText() after their loop.
std::optional<LineFields> PayrollReader::nextLine(LineReader &reader, int fields)
{
    QByteArray bytes;
    while (reader.next(bytes)) {
        if (reader.lineTooLong()) {
            lineError(reader, QStringLiteral("linia jest za długa."));
            continue;
        }
        const QString line = MAZOVIATOWINDOWS(bytes);
        if (line.trimmed().isEmpty())
            continue;
        LineFields f(line, fields);
        if (const QString fault = platform::files::fieldCountFault(f.count(), fields); !fault.isEmpty()) {
            lineError(reader, fault + QLatin1Char('.'));
            continue;
        }
        return f;
    }
    return std::nullopt;
}

void PayrollReader::ReadPayrollEmployees(const QString &file, int kind, bool create)
{
    if (m_refused)
        return;
    // Done before the file is opened, so even when it cannot be opened the batch exists and read()
    // goes on to the other kind.
    if (create)
        createBatch();
    LineReader reader(file);
    if (!openFile(reader))
        return;
    // Taken once, so the addresses of one file share the same DATA_OD even if midnight passes
    // during the import.
    const int today = Date::today();
    while (auto line = nextLine(reader, kEmployeeFields)) {
        LineFields &f = *line;
        // Checked on the raw text so that a blank code gets its own message. The code and birth
        // date are both parsed before ok() is asked.
        if (f.raw(1).trimmed().isEmpty())
            f.fail(1, QStringLiteral("brak kodu pracownika."));
        const qint64 code = f.key(1, kIntegerKey);
        const int birth = f.date(10);
        if (!f.ok()) {
            lineError(reader, f.error());
            continue;
        }
        // The contract file is read first: its data stands for a code in both files.
        if (m_employeeCodes.contains(code) || !m_errors.isEmpty())
            continue;
        // Reached only while no error has been found: later lines are still checked, but inserting
        // rows that will be rolled back would be wasted. A repeated code, within one file or
        // across both, is skipped without an error, and the set's size later gives the number of
        // employees for summary().
        m_employeeCodes.insert(code);
        QSqlQuery &employee = m_db.prepared(QStringLiteral(
            "INSERT INTO QJ_PRACOWNIK (ID_TRANSAKCJI, ID_FIRMY, KOD_PRACOWNIKA, NAZWISKO, NAZWISKO_RODOWE, IMIE_1, IMIE_2, "
            "IMIE_OJCA, IMIE_MATKI, MIEJSCE_URODZ, DATA_URODZENIA, PLEC, PESEL, NIP) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID_PRACOWNIKA"));
        // The values follow the INSERT's columns, not the file: the sex is field 2 but comes after
        // the birth date from field 10. Fields 11, 12 and 15 are missing here because they belong
        // to the address row.
        const QVariantList values{m_batch,        vessa::DANE_ID_FIRMY, code,           f.text(3, 40), f.text(4, 40),
                                  f.text(5, 30),  f.text(6, 30),        f.text(7, 30),  f.text(8, 30), f.text(9, 20),
                                  birth,          sexOf(f.raw(2), kind), f.text(13, 20), f.text(14, 20)};
        for (int i = 0; i < values.size(); ++i)
            employee.bindValue(i, values[i]);
        platform::sql::execPrepared(employee);
        // The id returned by the INSERT arrives as a result row, and the address below cannot be
        // stored without it. Throwing SqlError makes read() abandon the whole import.
        if (!employee.next())
            throw SqlError(QStringLiteral("Wstawienie pracownika nie zwróciło identyfikatora wiersza."));
        const qint64 id = employee.value(0).toLongLong();
        // The id is copied out first, since finish() ends the result set and its values are gone
        // afterwards.
        employee.finish();
        m_db.wroteRows(QStringLiteral("QJ_PRACOWNIK")); // the checks of its addresses read it
        QSqlQuery &address = m_db.prepared(QStringLiteral(
            "INSERT INTO QJ_ADRESY_PRACOWNIKA (ID_PRACOWNIKA, DATA_OD, MIEJSCOWOSC, ULICA, TELEFON) VALUES (?, ?, ?, ?, ?)"));
        const QVariantList addressValues{id, today, f.text(11, 40), f.text(12, 40), f.text(15, 51).left(50)};
        for (int i = 0; i < addressValues.size(); ++i)
            address.bindValue(i, addressValues[i]);
        platform::sql::execPrepared(address);
    }
    // The loop ends the same way on a read failure as at the end of the file; without this check a
    // partly read file would pass as complete.
    if (!reader.errorText().isEmpty())
        m_errors.add(reader.fileName(), 0, reader.errorText());
}

bool PayrollReader::configuration(int kind, qint64 *journal, QString *journalCode, qint64 *type, QString *typeSymbol)
{
    // The header with the lowest id for this firm, year and kind. No header and a header holding 0
    // or NULL both end up as 0, which counts as not configured.
    const auto header = m_db.select(QStringLiteral("SELECT ID_PACZKA, ID_TYP_DOK FROM G_NAG_DOK WHERE ID_FIRMY = ? AND "
                                                   "ID_LATA_OBROT = ? AND ID_G_TYPY_DOK = ? ORDER BY ID_G_NAG_DOK LIMIT 1"),
                                    {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, kind});
    *journal = header.isEmpty() ? 0 : header.value(0, 0).toLongLong();
    *type = header.isEmpty() ? 0 : header.value(0, 1).toLongLong();
    const PayrollKind &k = kindOf(kind);
    // The journal is checked before the type, so when both are missing the user is told about the
    // journal only. The type outputs are filled in only once a journal is found.
    if (*journal == 0) {
        platform::ui::information(QString::fromUtf8(k.noJournal));
        return false;
    }
    *journalCode = clipped(m_db.scalar(QStringLiteral("SELECT KOD_PACZKI FROM PACZKA WHERE ID_FIRMY = ? AND ID_PACZKA = ?"),
                                       {vessa::DANE_ID_FIRMY, *journal})
                               .toString())
                       .left(19);
    if (*type == 0) {
        platform::ui::information(QString::fromUtf8(k.noType));
        return false;
    }
    *typeSymbol = clipped(m_db.scalar(QStringLiteral("SELECT SYM_TYP_DOK_UZ FROM TYP_DOK WHERE ID_FIRMY = ? AND ID_TYP_DOK = ?"),
                                      {vessa::DANE_ID_FIRMY, *type})
                              .toString())
                      .left(19);
    return true;
}

void PayrollReader::ReadPayrollPostings(const QString &file, int kind)
{
    if (m_refused)
        return;
    qint64 journal = 0, type = 0;
    QString journalCode, typeSymbol;
    // Asked before the file is opened: without a journal and type no document can be created, and
    // the refusal ends the whole import, not just this kind.
    if (!configuration(kind, &journal, &journalCode, &type, &typeSymbol)) {
        DeletePayrollBatch();
        return;
    }
    LineReader reader(file);
    if (!openFile(reader))
        return;
    const PayrollKind &k = kindOf(kind);
    const int workingDate = documentDate();
    // Each postings file becomes one document. Its header is inserted first because every line
    // carries its id. The working date fills both DATA_DOK_ORG and DATA_BIEZACA, and the number is
    // "LP" or "PK" according to the kind.
    const qint64 document = m_db.insertReturningId(
        QStringLiteral("INSERT INTO QJ_NAG_DOK (ID_TRANSAKCJI, ID_FIRMY, ID_LATA_OBROT, KOD_TYPU_DOK, KOD_PACZKI, ID_PACZKA, "
                       "KOD_KONTRAHENTA, NR_DOK_ORG, DATA_DOK_ORG, DATA_OPER_GOSP, DATA_WPLYWU, DATA_OKRESU, DATA_BIEZACA, "
                       "TERMIN_PLATNOSCI, OPIS, SYM_WALUTY) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, 0, 0, 0, ?, 0, ?, 'PLN') "
                       "RETURNING ID_NAG_DOK"),
        {m_batch, vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, typeSymbol, journalCode, journal,
         QString::fromLatin1(k.documentNumber), workingDate, workingDate, QString::fromUtf8(k.description)});
    ++m_documents;
    // The columns name the credit side before the debit side for accounts and amounts, but debit
    // before credit for currencies. The values given to lines.add() have to keep exactly this
    // order.
    platform::sql::BatchInsert lines(m_db, QStringLiteral("QJ_POZ_DOK"),
                                     {QStringLiteral("ID_NAG_DOK"), QStringLiteral("KONTO_MA"), QStringLiteral("KONTO_WN"),
                                      QStringLiteral("KWOTA_MA"), QStringLiteral("KWOTA_WN"), QStringLiteral("CZY_VAT"),
                                      QStringLiteral("SYM_WALUTY_WN"), QStringLiteral("SYM_WALUTY_MA"),
                                      QStringLiteral("TRESC_POZ_DOK")});
    while (auto line = nextLine(reader, kPostingFields)) {
        LineFields &f = *line;
        // A line holds debit account, debit amount, credit account, credit amount and text. Both
        // amounts are parsed before ok() is checked.
        const Decimal debit = payrollAmount(f, 2, "kwota Wn");
        const Decimal credit = payrollAmount(f, 4, "kwota Ma");
        if (!f.ok()) {
            lineError(reader, f.error());
            continue;
        }
        // An error from any earlier line or file stops the storing but not the checking of the
        // lines that follow.
        if (!m_errors.isEmpty())
            continue;
        const QString debitAccount = f.text(1, 50);
        const QString creditAccount = f.text(3, 50);
        lines.add({document, creditAccount, debitAccount, credit.toString(2), debit.toString(2), 0, currencyFor(debitAccount),
                   currencyFor(creditAccount), f.text(5, 100)});
    }
    // Rows still held by the batch insert are written here, before read() can commit.
    lines.flush();
    if (!reader.errorText().isEmpty())
        m_errors.add(reader.fileName(), 0, reader.errorText());
}

// The payroll names employees by code only: a code the firm gives to another
// person puts the file's postings on that person. A PESEL missing on either
// side does not count as a difference.
QString PayrollReader::findDifferingEmployees()
{
    const auto rows = m_db.select(QStringLiteral("SELECT Q.KOD_PRACOWNIKA, Q.NAZWISKO, Q.IMIE_1, Q.PESEL, P.NAZWISKO, P.IMIE_1, P.PESEL "
                                                 "FROM QJ_PRACOWNIK Q JOIN PRACOWNIK P ON P.ID_FIRMY = Q.ID_FIRMY "
                                                 "AND P.KOD_PRACOWNIKA = Q.KOD_PRACOWNIKA WHERE Q.ID_TRANSAKCJI = ? "
                                                 "ORDER BY Q.KOD_PRACOWNIKA, P.ID_PRACOWNIKA"),
                                  {m_batch});
    // Blanks at the ends and letter case are ignored, so "KOWALSKI " equals "Kowalski".
    const auto same = [](const QVariant &a, const QVariant &b) {
        return a.toString().trimmed().compare(b.toString().trimmed(), Qt::CaseInsensitive) == 0;
    };
    const auto person = [](const QVariant &surname, const QVariant &name, const QVariant &pesel) {
        const QString who = (surname.toString().trimmed() + QLatin1Char(' ') + name.toString().trimmed()).trimmed();
        const QString number = pesel.toString().trimmed();
        return number.isEmpty() ? who : who + QStringLiteral(", PESEL ") + number;
    };
    // The firm may have several employees with one code, so a code is reported only if none of
    // them matches. The map keeps the first differing person per code, the one with the lowest
    // ID_PRACOWNIKA, and orders the message by code.
    QStringList lines;
    QSet<qint64> matched;
    QMap<qint64, QString> differing;
    for (const QVariantList &row : rows.rows) {
        const qint64 code = row[0].toLongLong();
        const bool peselDiffers = !row[3].toString().trimmed().isEmpty() && !row[6].toString().trimmed().isEmpty() && !same(row[3], row[6]);
        if (same(row[1], row[4]) && same(row[2], row[5]) && !peselDiffers) {
            matched.insert(code);
            continue;
        }
        if (!differing.contains(code))
            differing.insert(code, QStringLiteral("kod %1: w pliku %2, w firmie %3")
                                       .arg(QString::number(code), person(row[1], row[2], row[3]), person(row[4], row[5], row[6])));
    }
    for (auto it = differing.cbegin(); it != differing.cend(); ++it)
        if (!matched.contains(it.key()))
            lines << it.value();
    if (lines.isEmpty())
        return {};
    constexpr int kShown = 10;
    // With 12 differing codes, more is 2: the first 10 are listed and a closing line gives the 2
    // others. With 10 or fewer the list stays whole.
    const qsizetype more = lines.size() - kShown;
    if (more > 0) {
        lines = lines.mid(0, kShown);
        lines << QStringLiteral("Pozostałych pracowników o innych danych: %1.").arg(more);
    }
    return QStringLiteral("Pracownicy z pliku mają inne nazwiska, imiona lub numery PESEL niż pracownicy firmy o tych samych kodach:|")
        + lines.join(QLatin1Char('|'))
        + QStringLiteral("|Sprawdź przed przeniesieniem do księgi, czy pliki pochodzą z listy płac tej firmy.");
}

int PayrollReader::documentDate()
{
    const QDate period = Date::toQDate(vessa::DANE_DATA_OKRESU);
    // Without a usable period date the current working date is used. Otherwise the result is the
    // last day of the period's month: 10 February 2024 gives 29 February 2024.
    if (vessa::DANE_DATA_OKRESU <= 0 || !period.isValid())
        return vessa::DANE_DATA_BIEZACA;
    return Date::fromQDate(QDate(period.year(), period.month(), period.daysInMonth()));
}

QString PayrollReader::summary() const
{
    // The date is worked out again from the present vessa values rather than remembered from
    // read(), so the period should not change in between. Employees are counted by distinct code.
    return QStringLiteral("Zaimportowano %1 z dniem %2 i %3.")
        .arg(countedNoun(m_documents, "dokument", "dokumenty", "dokumentów"),
             Date::toQDate(documentDate()).toString(QStringLiteral("dd-MM-yyyy")),
             countedNoun(m_employeeCodes.size(), "pracownika", "pracowników", "pracowników"));
}

void PayrollReader::DeletePayrollBatch()
{
    // The batch lives only inside read()'s transaction, which is rolled back:
    // its staged rows go with it, and the other part is not read into it.
    m_refused = true;
    // read() tests this value before the list part and returns it to its caller, where 0 stands
    // for nothing imported.
    m_batch = 0;
}

} // namespace lusor1
