/*
 * Replaces the ledger's chart of accounts from a text file in three stages: refuse a year that has
 * postings, read and check the file in memory, then delete and insert in one transaction. The
 * records stay in the shared QPK() layout between the stages, so the check and the insert loop
 * must skip the same lines and derive the synthetic number the same way. Faults gather in
 * m_errors, which run clears at its start, and an SQL error at any stage ends as Failed.
 */
#include "ChartImport.h"

#include "TextExchangeRecords.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QSet>

namespace lusor1 {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::sql::Transaction;
using textexchange::QPK;

namespace {

const QString kS = QStringLiteral("S"), kA = QStringLiteral("A");

// The synthetic account an account number belongs to: the part before the
// first "-"; 0 when it is no number a synthetic account can have.
int syntheticOf(const QString &number)
{
    // "401-02-1" gives 401, while "40000" is over the limit of 32767 and "abc" does not convert,
    // so both give 0.
    bool ok = false;
    const int synthetic = number.section(QLatin1Char('-'), 0, 0).trimmed().toInt(&ok);
    return ok && synthetic > 0 && synthetic <= 32767 ? synthetic : 0;
}

} // namespace

ChartImport::ChartImport(Database &db) : m_db(db) {}

// Every stored line must give a row the ledger can take; the faults name the account.
bool ChartImport::checkRecords(const QString &file)
{
    QSet<QString> numbers;
    // Synthetic numbers that have their own "S" line, and those that "A" lines depend on. The two
    // are compared after the loop, so an "S" line may come later in the file than its analytic
    // accounts.
    QSet<int> synthetics, needed;
    for (qsizetype r = 0; r < QPK().recordCount(); ++r) {
        const QString kind = QPK().text(r, QStringLiteral("RODZAJKONTA"));
        if (kind != kS && kind != kA)
            continue;
        const QString number = QPK().text(r, QStringLiteral("NRKONTA")).trimmed();
        const int synthetic = syntheticOf(number);
        // An "S" line must be a bare number such as 401; with a "-" it would name an analytic
        // account. A refused line stays out of the sets, and the loop goes on so that one run
        // reports further faults too.
        if (number.isEmpty() || synthetic == 0 || (kind == kS && number.contains(QLatin1Char('-')))) {
            m_errors.add(file, 0, QStringLiteral("\"%1\" nie jest numerem konta %2.")
                                           .arg(number, kind == kS ? QStringLiteral("syntetycznego") : QStringLiteral("analitycznego")));
            continue;
        }
        if (numbers.contains(number)) {
            m_errors.add(file, 0, QStringLiteral("Konto %1 występuje w pliku więcej niż raz.").arg(number));
            continue;
        }
        numbers.insert(number);
        (kind == kS ? synthetics : needed).insert(synthetic);
    }
    for (int synthetic : needed)
        if (!synthetics.contains(synthetic))
            m_errors.add(file, 0, QStringLiteral("Brak konta syntetycznego %1 (wiersza \"S\") dla jego kont analitycznych.").arg(synthetic));
    return m_errors.isEmpty();
}

ChartImportResult ChartImport::run(const QString &path)
{
    m_errors.clear();
    const int firm = vessa::DANE_ID_FIRMY, year = vessa::DANE_LATA_OBROTOWE;
    try {
        // Asked before the file is opened: with postings in the year, nothing in the file could
        // change the outcome.
        if (!m_db.select(QStringLiteral("SELECT 1 FROM POZ_DOK p INNER JOIN NAG_DOK n ON p.ID_NAG_DOK = n.ID_NAG_DOK "
                                        "WHERE n.ID_FIRMY = ? AND n.ID_LATA_OBROT = ? LIMIT 1"),
                         {firm, year})
                 .isEmpty()) {
            platform::ui::information(
                QStringLiteral("Nie można wykonać importu ponieważ w bieżącym roku obrotowym istnieją zapisy."));
            return ChartImportResult::YearHasPostings;
        }

        // The whole file first: a faulty line must not cost the chart in place.
        if (!textexchange::readRecords(QPK(), path, m_errors) || !checkRecords(QFileInfo(path).fileName())) {
            platform::ui::warning(QStringLiteral("Plik planu kont nie został zaimportowany.|") + m_errors.summary());
            return ChartImportResult::FileRejected;
        }

        // The question comes up only when there is a chart to lose, and an answer other than 1
        // leaves it in place.
        if (!m_db.select(QStringLiteral("SELECT 1 FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? LIMIT 1"),
                         {firm, year})
                 .isEmpty()
            && platform::ui::question(
                   QStringLiteral("W bieżącym roku obrotowym istnieje zdefioniowany plan kont. Czy chcesz go usunąć?"))
                   != 1)
            return ChartImportResult::Declined;

        // An exception from here on skips the commit, so the deletes are undone together with the
        // inserts made so far.
        Transaction transaction(m_db);
        m_db.exec(QStringLiteral("DELETE FROM WARTOSCI_KONT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?"), {firm, year});
        m_db.exec(QStringLiteral("DELETE FROM KONTA_SYNT WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ?"), {firm, year});
        for (qsizetype r = 0; r < QPK().recordCount(); ++r) {
            const auto &q = QPK();
            const QString kind = q.text(r, QStringLiteral("RODZAJKONTA"));
            if (kind != kS && kind != kA)
                continue;
            const QString number = q.text(r, QStringLiteral("NRKONTA")).trimmed();
            const int synthetic = syntheticOf(number);
            // An "S" line gives two rows, the synthetic account with its flags and then the
            // account row below; an "A" line gives just the account row, tied to its synthetic
            // account by NR_KONTA_SYN.
            if (kind == kS)
                m_db.exec(QStringLiteral("INSERT INTO KONTA_SYNT (NR_KONTA_SYN, ID_LATA_OBROT, ID_FIRMY, TYP_KONTA, "
                                         "CZY_ROZRACH, CZY_WIELOLETNIE, CZY_WALUTOWE, CZY_ZEROWE_SALDO, CZY_DWUSALDOWE, "
                                         "CZY_MPK, CZY_BLOKADA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                          {synthetic, year, firm, q.text(r, QStringLiteral("TYPKONTA")),
                           q.number(r, QStringLiteral("CZYROZRACH")), q.number(r, QStringLiteral("CZYWIELOLETNIE")),
                           q.number(r, QStringLiteral("CZYWALUTOWE")), q.number(r, QStringLiteral("CZYZEROWESALDO")),
                           q.number(r, QStringLiteral("CZYDWUSALDOWE")), q.number(r, QStringLiteral("CZYMPK"))});
            // "401" is level 1 and "401-02-1", with its two dashes, is level 3.
            const int level = kind == kS ? 1 : int(number.count(QLatin1Char('-'))) + 1;
            m_db.exec(QStringLiteral("INSERT INTO WARTOSCI_KONT (NR_KONTA, NR_KONTA_SYN, ID_FIRMY, ID_LATA_OBROT, "
                                     "POZIOM_ANAL, NAZWA_KONTA, SYMBOL_KARTOTEKI) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {number, synthetic, firm, year, level, q.text(r, QStringLiteral("NAZWAKONTA")),
                       q.text(r, QStringLiteral("SYMBOLKARTOTEKI"))});
        }
        transaction.commit();
    } catch (const SqlError &error) {
        platform::ui::warning(QStringLiteral("Plik planu kont nie został zaimportowany.|") + error.text());
        return ChartImportResult::Failed;
    }
    return ChartImportResult::Imported;
}

} // namespace lusor1
