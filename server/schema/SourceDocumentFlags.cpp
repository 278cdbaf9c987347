// A module document's DOK_ZAKSIEGOWANY says it is on its way to the ledger or
// in it: a staged copy of a shared-database source (the staged document's
// TYP_DOKUMENTU and ID_DOKUMENTU_NOX name it within its firm) or a ledger
// document of such a source. Whatever takes the last staged copy away without
// a ledger document (a transaction deleted, a staged document deleted) takes
// the flag back in the same statement, on every road that deletes.
#include "SourceDocumentFlags.h"

#include "Migrations.h"

namespace server::schema {

namespace {

// The documents of a module whose staged copies `gone` names (ID_FIRMY,
// TYP_DOKUMENTU, ID_DOKUMENTU_NOX; `goneFrom` joins it to the shared sources)
// and that keep no other staged copy of a shared source (`others` narrows the
// copies looked at) and no ledger document of one.
QString releaseStatement(const FlaggedModule &m, const QString &gone, const QString &goneFrom, const QString &others)
{
    const QString letter = QString::fromLatin1(m.letter);
    // The ids as a list of their own, so that each document is found by its key.
    return QStringLiteral("UPDATE %1 SET DOK_ZAKSIEGOWANY = 0 WHERE %2 IN (SELECT G.ID_DOKUMENTU_NOX FROM %3 WHERE UPPER(G.TYP_DOKUMENTU) = '%4') "
                          "AND DOK_ZAKSIEGOWANY = 1 AND EXISTS (SELECT 1 FROM %3 WHERE G.ID_DOKUMENTU_NOX = %1.%2 AND G.ID_FIRMY = %1.ID_FIRMY "
                          "AND UPPER(G.TYP_DOKUMENTU) = '%4') "
                          "AND NOT EXISTS (SELECT 1 FROM QJ_NAG_DOK N JOIN TRANSAKCJA T ON T.ID_TRANSAKCJI = N.ID_TRANSAKCJI "
                          "JOIN QJ_ZRDANYCH Z ON Z.ID_QJ_ZRDANYCH = T.ID_QJ_ZRDANYCH WHERE N.ID_DOKUMENTU_NOX = %1.%2 "
                          "AND N.ID_FIRMY = %1.ID_FIRMY AND UPPER(N.TYP_DOKUMENTU) = '%4' AND Z.CZY_WSPOLNA_BAZA = 1%5) "
                          "AND NOT EXISTS (SELECT 1 FROM NAG_DOK L JOIN QJ_ZRDANYCH Z ON Z.ID_QJ_ZRDANYCH = L.ID_ZRODLA_DANYCH "
                          "WHERE L.ID_FIRMY = %1.ID_FIRMY AND L.NOX_TYP_DOKUMENTU IN ('%4', '%6') AND L.NOX_ID_DOKUMENTU = %1.%2 "
                          "AND Z.CZY_WSPOLNA_BAZA = 1);")
        .arg(QLatin1String(m.table), QLatin1String(m.key), gone.arg(goneFrom), letter, others, letter.toLower());
}

// On PostgreSQL, before the copies left are counted: the documents whose
// copies `gone` names, each module's in ascending order, as the posting run
// flags them. A run that stages, transfers or deletes another copy of one of
// them meanwhile has it locked or waits: the count then reads what it did.
QString lockStatements(const QString &gone, const QString &goneFrom)
{
    QString text;
    for (const FlaggedModule &m : kFlaggedModules) {
        const QString letter = QString::fromLatin1(m.letter);
        text += QStringLiteral("PERFORM 1 FROM %1 WHERE %2 IN (SELECT G.ID_DOKUMENTU_NOX FROM %3 WHERE UPPER(G.TYP_DOKUMENTU) = '%4') "
                               "AND EXISTS (SELECT 1 FROM %3 WHERE G.ID_DOKUMENTU_NOX = %1.%2 AND G.ID_FIRMY = %1.ID_FIRMY "
                               "AND UPPER(G.TYP_DOKUMENTU) = '%4') ORDER BY %2 FOR NO KEY UPDATE; ")
                    .arg(QLatin1String(m.table), QLatin1String(m.key), gone.arg(goneFrom), letter);
    }
    return text;
}

QString releaseStatements(const QString &gone, const QString &goneFrom, const QString &others)
{
    QString text;
    for (const FlaggedModule &m : kFlaggedModules)
        text += releaseStatement(m, gone, goneFrom, others) + QLatin1Char(' ');
    return text;
}

// Where a staged document came from a shared source.
const QString kSharedSource = QStringLiteral("SELECT 1 FROM QJ_ZRDANYCH Z WHERE Z.ID_QJ_ZRDANYCH = %1 AND Z.CZY_WSPOLNA_BAZA = 1");

// A transaction's copies go with it: before the row goes, while its source and copies can be read.
const QString kTransactionCopies = QStringLiteral("%1 G");
const QString kOfTransaction = QStringLiteral("(SELECT * FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = OLD.ID_TRANSAKCJI)");
const QString kOtherTransactions = QStringLiteral(" AND N.ID_TRANSAKCJI <> OLD.ID_TRANSAKCJI");
// A staged document deleted on its own, of a shared source; PostgreSQL reads a statement's deleted rows at once.
const QString kDeletedCopies = QStringLiteral("ZQ_USUNIETE G%1");
const QString kSharedCopies = QStringLiteral(" JOIN TRANSAKCJA T ON T.ID_TRANSAKCJI = G.ID_TRANSAKCJI JOIN QJ_ZRDANYCH Z "
                                             "ON Z.ID_QJ_ZRDANYCH = T.ID_QJ_ZRDANYCH AND Z.CZY_WSPOLNA_BAZA = 1");

// The PostgreSQL functions of the two triggers, with the documents locked
// before their copies are counted or, as first made, without.
void createPostgresReleases(MigrationContext &m, bool lockFirst)
{
    m.postgresOnly(QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_TRANSAKCJA_ZWALNIA_DOKUMENTY() RETURNS TRIGGER LANGUAGE plpgsql AS "
                                  "$$ BEGIN IF EXISTS (%1) THEN %2%3END IF; RETURN OLD; END $$")
                       .arg(kSharedSource.arg(QStringLiteral("OLD.ID_QJ_ZRDANYCH")),
                            lockFirst ? lockStatements(kTransactionCopies, kOfTransaction) : QString(),
                            releaseStatements(kTransactionCopies, kOfTransaction, kOtherTransactions)));
    // Once per statement, over the rows it deleted; the transfer deletes a
    // document a statement, mostly of separate sources.
    m.postgresOnly(QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_QJ_NAG_DOK_ZWALNIA_DOKUMENT() RETURNS TRIGGER LANGUAGE plpgsql AS "
                                  "$$ BEGIN IF EXISTS (SELECT 1 FROM ZQ_USUNIETE G%1 WHERE G.ID_DOKUMENTU_NOX IS NOT NULL) THEN %2%3END IF; "
                                  "RETURN NULL; END $$")
                       .arg(kSharedCopies, lockFirst ? lockStatements(kDeletedCopies, kSharedCopies) : QString(),
                            releaseStatements(kDeletedCopies, kSharedCopies, QString())));
}

void releaseFlagsOfStagedCopies(MigrationContext &m)
{
    // Other copies of a document are looked up by its id alone.
    m.exec(QStringLiteral("CREATE INDEX IX_QJ_NAG_DOK_ZRODLOWY ON QJ_NAG_DOK (ID_DOKUMENTU_NOX)"));

    m.sqliteOnly(QStringLiteral("CREATE TRIGGER ZQ_TRANSAKCJA_ZWALNIA_DOKUMENTY BEFORE DELETE ON TRANSAKCJA WHEN EXISTS (%1) BEGIN %2END")
                     .arg(kSharedSource.arg(QStringLiteral("OLD.ID_QJ_ZRDANYCH")),
                          releaseStatements(kTransactionCopies, kOfTransaction, kOtherTransactions)));
    // A staged document deleted on its own (the transfer deletes what it
    // wrote into the ledger, which keeps its flag). A copy going with its
    // transaction finds the transaction gone and leaves it to the trigger above.
    m.sqliteOnly(QStringLiteral("CREATE TRIGGER ZQ_QJ_NAG_DOK_ZWALNIA_DOKUMENT AFTER DELETE ON QJ_NAG_DOK "
                                "WHEN OLD.ID_DOKUMENTU_NOX IS NOT NULL AND EXISTS (SELECT 1 FROM TRANSAKCJA T JOIN QJ_ZRDANYCH Z "
                                "ON Z.ID_QJ_ZRDANYCH = T.ID_QJ_ZRDANYCH WHERE T.ID_TRANSAKCJI = OLD.ID_TRANSAKCJI AND Z.CZY_WSPOLNA_BAZA = 1) "
                                "BEGIN %1END")
                     .arg(releaseStatements(QStringLiteral("(SELECT OLD.ID_FIRMY AS ID_FIRMY, OLD.TYP_DOKUMENTU AS TYP_DOKUMENTU, "
                                                           "OLD.ID_DOKUMENTU_NOX AS ID_DOKUMENTU_NOX) G%1"),
                                            QString(), QString())));
    createPostgresReleases(m, false);
    m.postgresOnly(QStringLiteral("CREATE TRIGGER ZQ_TRANSAKCJA_ZWALNIA_DOKUMENTY BEFORE DELETE ON TRANSAKCJA FOR EACH ROW "
                                  "EXECUTE FUNCTION ZQ_TRANSAKCJA_ZWALNIA_DOKUMENTY()"));
    m.postgresOnly(QStringLiteral("CREATE TRIGGER ZQ_QJ_NAG_DOK_ZWALNIA_DOKUMENT AFTER DELETE ON QJ_NAG_DOK REFERENCING OLD TABLE AS ZQ_USUNIETE "
                                  "FOR EACH STATEMENT EXECUTE FUNCTION ZQ_QJ_NAG_DOK_ZWALNIA_DOKUMENT()"));
}

const MigrationRegistrar releaseFlags({965, QStringLiteral("Wskaźnik księgowania dokumentu źródłowego zdejmowany z usunięciem jego kopii"),
                                       releaseFlagsOfStagedCopies});

// Two deletions at once of copies of one document each saw the other's copy
// and left the flag; SQLite's units take the whole database one at a time.
const MigrationRegistrar lockBeforeRelease({1001, QStringLiteral("Dokument źródłowy blokowany przed policzeniem jego pozostałych kopii"),
                                            [](MigrationContext &m) { createPostgresReleases(m, true); }});

} // namespace

} // namespace server::schema
