/*
 * Keeps the database structure in step with the program by running numbered steps and recording
 * each one in ZQ_WERSJA_SCHEMATU. Registrars in the schema files fill a shared list, sorted by
 * version, during static initialisation; migrate() later walks it in one transaction, hands the
 * steps a MigrationContext and skips the versions already recorded. On PostgreSQL
 * useProgramSchema() has to come before the version checks and migrate(), so that they look in the
 * schema that holds the tables. The last step, also defined here, removes indexes that a primary
 * key makes redundant.
 */
#include "Migrations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace server::schema {

using platform::sql::Database;
using platform::sql::SqlError;

namespace {
// The list lives inside the function so that it is built on first use. Registrars in other source
// files run in an unspecified order during static initialisation, and a list at namespace scope
// might not exist yet when the first of them appends to it.
QList<Migration> &registry()
{
    static QList<Migration> list;
    return list;
}

// Several statements below spell this name out in their text, so a rename has to change them too,
// and existing databases would need their table renamed or they would look new.
const QString kVersionTable = QStringLiteral("ZQ_WERSJA_SCHEMATU");
} // namespace

// One table may need several statements, run in the order createSql() gives them. If one fails,
// the SqlError leaves the step and migrate() abandons the whole upgrade, so no half-made table has
// to be cleaned up here.
void MigrationContext::create(const Table &table)
{
    for (const QString &sql : table.createSql(engine()))
        m_db.exec(sql);
}

// Names are put into the text because SQL cannot bind identifiers as parameters; they must come
// from the program, not from data. A column that already exists makes the statement fail, so a
// step that may meet one asks hasColumn() first.
void MigrationContext::addColumn(const QString &table, const Column &column)
{
    m_db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, column.definition(engine())));
}

void MigrationContext::exec(const QString &sql) { m_db.exec(sql); }

// Compares names without regard to case on both engines. A table that does not exist gives a count
// of 0 and so false, not an error.
bool MigrationContext::hasColumn(const QString &table, const QString &column)
{
    if (engine() == Engine::SQLite)
        return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM PRAGMA_TABLE_INFO(?) WHERE UPPER(NAME) = UPPER(?)"), {table, column}).toInt() > 0;
    // PostgreSQL keeps a dropped column in PG_ATTRIBUTE, marked ATTISDROPPED, and lists system
    // columns there with numbers below 1; both have to be filtered out. Only the current schema
    // counts, so a table of the same name elsewhere does not answer.
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM PG_ATTRIBUTE A JOIN PG_CLASS C ON C.OID = A.ATTRELID JOIN PG_NAMESPACE N "
                                      "ON N.OID = C.RELNAMESPACE WHERE N.NSPNAME = CURRENT_SCHEMA() AND C.RELNAME = LOWER(?) "
                                      "AND A.ATTNAME = LOWER(?) AND A.ATTNUM > 0 AND NOT A.ATTISDROPPED"),
                       {table, column})
               .toInt()
           > 0;
}

bool MigrationContext::appliedTogether(int first, int second)
{
    // m_applied is the state before this upgrade and does not grow as steps run, so the answer is
    // the same at whatever point in the upgrade a step asks.
    const bool firstBefore = m_applied.contains(first), secondBefore = m_applied.contains(second);
    if (!firstBefore && !secondBefore)
        return true;
    // SQLite keeps no transaction of a row.
    if (firstBefore != secondBefore || engine() != Engine::PostgreSQL)
        return false;
    // XMIN is the transaction that wrote the row version. Updating a version row later would
    // change it and make two steps look as if they had been applied apart.
    const auto rows = m_db.select(QStringLiteral("SELECT CAST(XMIN AS TEXT), ZAPISANO FROM ZQ_WERSJA_SCHEMATU WHERE WERSJA IN (?, ?)"),
                                  {first, second})
                          .rows;
    // Asking about the same version twice finds one row, so that too ends in false.
    if (rows.size() != 2 || rows[0].value(0).toString() != rows[1].value(0).toString())
        return false;
    const QDateTime a = QDateTime::fromString(rows[0].value(1).toString(), Qt::ISODate);
    const QDateTime b = QDateTime::fromString(rows[1].value(1).toString(), Qt::ISODate);
    // Times 45 seconds apart pass and times 65 seconds apart do not, whichever comes first. A time
    // that cannot be read counts as no proof.
    return a.isValid() && b.isValid() && qAbs(a.secsTo(b)) <= 60;
}

void MigrationContext::sqliteOnly(const QString &sql)
{
    if (engine() == Engine::SQLite)
        m_db.exec(sql);
}

void MigrationContext::postgresOnly(const QString &sql)
{
    if (engine() == Engine::PostgreSQL)
        m_db.exec(sql);
}

void MigrationContext::exec(const QString &sqlite, const QString &postgres)
{
    m_db.exec(engine() == Engine::SQLite ? sqlite : postgres);
}

// A repeated version stops the program at start-up. If both steps stayed in the list, a database
// that had recorded one of them would skip the other without a word.
MigrationRegistrar::MigrationRegistrar(Migration migration)
{
    QList<Migration> &list = registry();
    for (const Migration &existing : list)
        if (existing.version == migration.version)
            qFatal("Two schema steps share version %d", migration.version);
    list.append(std::move(migration));
    // Registration order across source files is not defined, so the list is sorted after each
    // addition: 300 followed by 201 becomes 201, 300. Versions are unique at this point, so there
    // are no ties to settle.
    std::sort(list.begin(), list.end(), [](const Migration &a, const Migration &b) { return a.version < b.version; });
}

const QList<Migration> &migrations() { return registry(); }

QStringList programSchemas(Database &db)
{
    if (!db.isPostgres())
        return {};
    // Unquoted names are kept in lower case; another session's temporary table is no set of tables.
    QStringList schemas;
    // The version table stands for the whole set of program tables: a schema counts when it holds
    // an ordinary, non-temporary table of that name.
    for (const auto &row : db.select(QStringLiteral("SELECT N.NSPNAME FROM PG_CLASS C JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE "
                                                    "WHERE C.RELNAME = ? AND C.RELKIND = 'r' AND C.RELPERSISTENCE <> 't' "
                                                    "ORDER BY N.NSPNAME"),
                               {kVersionTable.toLower()})
                              .rows)
        schemas << row.value(0).toString();
    return schemas;
}

void useProgramSchema(Database &db)
{
    if (!db.isPostgres())
        return;
    const QStringList schemas = programSchemas(db);
    // Choosing one schema could upgrade the wrong copy of the data, so the method stops before it
    // changes anything. The last name is taken off the list to be joined with "i": a, b and c read
    // „a”, „b” i „c”.
    if (schemas.size() > 1) {
        QStringList quoted;
        for (const QString &schema : std::as_const(schemas))
            quoted << QStringLiteral("„%1”").arg(schema);
        const QString last = quoted.takeLast();
        throw SqlError(QCoreApplication::translate("server", "Tabele programu są w bazie danych %1 w więcej niż jednym schemacie: %2 i %3. "
                                                             "Program nie wybiera między nimi i niczego w bazie nie zmienił; "
                                                             "zostaw tabele programu w jednym schemacie.")
                           .arg(db.info().database, quoted.join(QStringLiteral(", ")), last));
    }
    const QString schema = schemas.isEmpty() ? db.scalar(QStringLiteral("SELECT CURRENT_SCHEMA()")).toString() : schemas.first();
    db.useSchema(schema);
}

// The highest number does not prove that the lower steps ran: with 910 recorded and 341 absent
// this returns 910. upToDate() answers that question.
int currentVersion(Database &db)
{
    if (!db.tableExists(kVersionTable))
        return 0;
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(WERSJA),0) FROM ZQ_WERSJA_SCHEMATU")).toInt();
}

namespace {
// The version table must exist; both callers make sure of it first.
QSet<int> appliedVersions(Database &db)
{
    QSet<int> applied;
    for (const auto &row : db.select(QStringLiteral("SELECT WERSJA FROM ZQ_WERSJA_SCHEMATU")).rows)
        applied.insert(row[0].toInt());
    return applied;
}
} // namespace

// Versions in the database that this program does not know are ignored, so a database upgraded by
// a newer program also counts as up to date.
bool upToDate(Database &db)
{
    if (!db.tableExists(kVersionTable))
        return false;
    const QSet<int> applied = appliedVersions(db);
    return std::all_of(migrations().begin(), migrations().end(), [&applied](const Migration &step) { return applied.contains(step.version); });
}

void migrate(Database &db) { migrate(db, migrations()); }

// Runs the steps in the order of the list it is given and does not sort them; migrations() is
// sorted already, another list has to be sorted by its caller.
void migrate(Database &db, const QList<Migration> &steps)
{
    platform::sql::Transaction transaction(db);
    if (!db.tableExists(kVersionTable))
        db.exec(QStringLiteral("CREATE TABLE ZQ_WERSJA_SCHEMATU (WERSJA INTEGER PRIMARY KEY, OPIS VARCHAR(200), "
                               "ZAPISANO VARCHAR(30))"));
    // Steps are applied by their own version, not above a high-water mark, so a
    // step numbered below one applied earlier is not skipped.
    const QSet<int> applied = appliedVersions(db);
    // An empty set marks the database as new, also when the version table is there but has no
    // rows.
    MigrationContext context(db, applied.isEmpty(), applied);
    for (const Migration &step : steps) {
        if (applied.contains(step.version))
            continue;
        try {
            // The version row is written after the step and in the same transaction, so a recorded
            // version means that the step's changes were kept as well.
            step.apply(context);
            // The description is cut to the 200 characters of OPIS, since PostgreSQL refuses
            // longer text. The UTC time in ISO form is what appliedTogether() reads back.
            db.exec(QStringLiteral("INSERT INTO ZQ_WERSJA_SCHEMATU (WERSJA, OPIS, ZAPISANO) VALUES (?, ?, ?)"),
                    {step.version, step.description.left(200), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        } catch (const SqlError &e) {
            // Description and driver text are filled in by one arg() call, so a "%3" inside the
            // description is not taken for a placeholder.
            throw SqlError(QCoreApplication::translate("server", "Aktualizacja struktury bazy (krok %1: %2) nie powiodła się: %3")
                               .arg(step.version)
                               .arg(step.description, e.text()));
        }
    }
    transaction.commit();
}

namespace {

// An older schema indexed every foreign key, also one that leads its table's
// primary key, whose own index serves the parent's deletes: that index was
// only written with every row.
void dropForeignKeyIndexesOfPrimaryKeys(MigrationContext &m)
{
    platform::sql::Database &db = m.db();
    QStringList covered;
    if (m.engine() == Engine::SQLite) {
        // The two subselects give the columns of an index and of its table's primary key as
        // comma-separated lists, each sorted inside so that the order is that of the index or key.
        // ESCAPE '!' makes the underscores in the pattern literal.
        const auto rows = db.select(QStringLiteral(
            "SELECT I.NAME, (SELECT GROUP_CONCAT(C.NAME, ',') FROM (SELECT NAME FROM PRAGMA_INDEX_INFO(I.NAME) ORDER BY SEQNO) C), "
            "(SELECT GROUP_CONCAT(K.NAME, ',') FROM (SELECT NAME FROM PRAGMA_TABLE_INFO(T.NAME) WHERE PK > 0 ORDER BY PK) K) "
            "FROM SQLITE_MASTER T, PRAGMA_INDEX_LIST(T.NAME) I WHERE T.TYPE = 'table' AND I.NAME LIKE 'IX!_%!_FK%' ESCAPE '!'"));
        for (const auto &row : rows.rows) {
            const QString columns = row[1].toString().toUpper(), key = row[2].toString().toUpper();
            // The comma added to both sides makes whole names match: ID_PACZKA is a prefix of
            // ID_PACZKA,ID_TYP_DOK, but an index on ID would not match a key that starts with
            // ID_PACZKA.
            if (!columns.isEmpty() && (key + QLatin1Char(',')).startsWith(columns + QLatin1Char(',')))
                covered << row[0].toString();
        }
    } else {
        // Does the same prefix test on column numbers. INDKEY counts from 0, so a one-column index
        // compares the slice 0:0 with the first key column. INDNKEYATTS leaves out columns that
        // are merely included, and an index with more columns than the key is ruled out.
        const auto rows = db.select(QStringLiteral(
            "SELECT I.RELNAME FROM PG_INDEX X JOIN PG_CLASS I ON I.OID = X.INDEXRELID JOIN PG_CLASS T ON T.OID = X.INDRELID "
            "JOIN PG_NAMESPACE N ON N.OID = T.RELNAMESPACE JOIN PG_INDEX P ON P.INDRELID = X.INDRELID AND P.INDISPRIMARY "
            "WHERE N.NSPNAME = CURRENT_SCHEMA() AND UPPER(I.RELNAME) LIKE 'IX!_%!_FK%' ESCAPE '!' AND NOT X.INDISPRIMARY "
            "AND X.INDNKEYATTS <= P.INDNKEYATTS "
            "AND (CAST(X.INDKEY AS INT2[]))[0:X.INDNKEYATTS - 1] = (CAST(P.INDKEY AS INT2[]))[0:X.INDNKEYATTS - 1]"));
        for (const auto &row : rows.rows)
            covered << row[0].toString();
    }
    for (const QString &index : std::as_const(covered))
        m.exec(QStringLiteral("DROP INDEX %1").arg(index));
}

// Number 910 puts this after the steps that create tables. Where no such index is found, the step
// drops nothing and is still recorded.
const MigrationRegistrar foreignKeyIndexes({910, QStringLiteral("Bez indeksów kluczy obcych, które obsługuje klucz główny"),
                                            dropForeignKeyIndexesOfPrimaryKeys});

} // namespace

} // namespace server::schema
