#include "Server.h"

#include "Functions.h"
#include "Procedures.h"
#include "ReadCaps.h"
#include "Trust.h"
#include "schema/Migrations.h"

#include "platform/sql/TypedSql.h"
#include "platform/sql/WorkLock.h"
#include "platform/text/PolishPlural.h"

#include <QCoreApplication>
#include <QCryptographicHash>

namespace server {

using platform::sql::Database;
using platform::sql::SqlError;

namespace {
// SQL functions are part of every SQLite connection of the program.
const bool g_sqliteFunctions = [] {
    Database::addConnectionSetup([](Database &db, QSqlDatabase &connection) {
        if (db.isSqlite())
            registerSqliteFunctions(connection);
    });
    return true;
}();

QString postgresFunctionsDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const SqlFunction &function : sqlFunctions())
        hash.addData(postgresDefinition(function, QStringLiteral("s")).toUtf8());
    for (const QString &definition : readCapDefinitions())
        hash.addData(definition.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

bool postgresFunctionsCurrent(Database &db)
{
    return db.tableExists(QStringLiteral("ZQ_WERSJA_FUNKCJI"))
        && db.scalar(QStringLiteral("SELECT SKROT FROM ZQ_WERSJA_FUNKCJI")).toString() == postgresFunctionsDigest();
}

// Earlier versions kept the functions of typed conditions in a schema of their
// own, which only a role with CREATE on the database could make; what is left
// of it goes when it is this role's and holds nothing else.
const char *const kDropOldConditionSchema = R"(DO $$
BEGIN
    IF current_schema() <> 'zq_warunek' AND EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'zq_warunek'
            AND nspowner = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user)) THEN
        DROP FUNCTION IF EXISTS zq_warunek.replace(text, text, text);
        DROP FUNCTION IF EXISTS zq_warunek.za_dlugi_tekst(bigint);
        BEGIN
            DROP SCHEMA zq_warunek;
        EXCEPTION WHEN dependent_objects_still_exist THEN
            NULL;
        END;
    END IF;
END $$)";

void ensurePostgresFunctions(Database &db)
{
    if (postgresFunctionsCurrent(db))
        return;
    try {
        if (!db.tableExists(QStringLiteral("ZQ_WERSJA_FUNKCJI")))
            db.exec(QStringLiteral("CREATE TABLE ZQ_WERSJA_FUNKCJI (SKROT VARCHAR(64))"));
        createPostgresFunctions(db);
        for (const QString &definition : readCapDefinitions())
            db.exec(definition);
        db.exec(QString::fromLatin1(kDropOldConditionSchema));
        db.exec(QStringLiteral("DELETE FROM ZQ_WERSJA_FUNKCJI"));
        db.exec(QStringLiteral("INSERT INTO ZQ_WERSJA_FUNKCJI (SKROT) VALUES (?)"), {postgresFunctionsDigest()});
    } catch (const SqlError &e) {
        throw SqlError(QCoreApplication::translate("server", "Założenie funkcji SQL programu nie powiodło się: %1").arg(e.text()));
    }
}

// How a database gets the program's tables, for a role that cannot make
// them: no refusal advises another user a right the README keeps from it.
QString firstStartText()
{
    return QCoreApplication::translate("server", "Tabele i funkcje programu zakłada jego pierwsze uruchomienie przez rolę, która ma być ich "
                                                 "właścicielem, w pierwszym istniejącym schemacie jej ścieżki wyszukiwania (search_path), w "
                                                 "którym musi ona mieć prawo CREATE (na przykład w schemacie, który ma na własność: CREATE "
                                                 "SCHEMA AUTHORIZATION …); inni użytkownicy programu uruchamiają go potem, z prawami "
                                                 "opisanymi w README programu.");
}

// Why this role cannot bring the program's tables and functions up to date
// in the schema, as a sentence naming the right it lacks; empty when it can,
// or when there is nothing to do. Asked first, so that the server's own
// "permission denied" never stands alone.
QString postgresRightsFault(Database &db)
{
    if (postgresFunctionsCurrent(db) && schema::upToDate(db))
        return {};
    // The owner of the table of applied versions owns the program's tables and
    // functions: a trusted role that holds its rights without SET ROLE changes them.
    const QVariantList rights = db.select(QStringLiteral(
        "SELECT CURRENT_USER, CURRENT_DATABASE(), COALESCE(CURRENT_SCHEMA(), ''), "
        "COALESCE((SELECT HAS_SCHEMA_PRIVILEGE(N.OID, 'CREATE') FROM PG_NAMESPACE N WHERE N.NSPNAME = CURRENT_SCHEMA()), FALSE), "
        "V.OWNER, V.MEMBER FROM (SELECT 1) ONE LEFT JOIN (SELECT PG_GET_USERBYID(O.OWNER) AS OWNER, "
        "%1 AND PG_HAS_ROLE(O.OWNER, 'USAGE') AS MEMBER FROM (SELECT %2 AS OWNER) O WHERE O.OWNER IS NOT NULL) V ON TRUE")
                                              .arg(trustedRoleSql(QStringLiteral("CURRENT_USER"), QStringLiteral("O.OWNER")),
                                                   programOwnerSql(currentSchemaSql())))
                                     .rows.value(0);
    const QString role = rights.value(0).toString();
    const QString database = rights.value(1).toString();
    const QString schemaName = rights.value(2).toString();
    if (schemaName.isEmpty())
        return QCoreApplication::translate("server", "Rola „%1” nie ma w bazie danych „%2” schematu na tabele programu: jej ścieżka wyszukiwania "
                                                     "(search_path) nie wskazuje żadnego istniejącego schematu. %3")
            .arg(role, database, firstStartText());
    const QString owner = rights.value(4).toString();
    if (!owner.isEmpty() && !rights.value(5).toBool())
        return QCoreApplication::translate("server", "Tabele i funkcje programu w schemacie „%1” bazy danych „%2” trzeba zaktualizować do tej wersji "
                                                     "programu, a zmienić je może tylko ich właściciel, rola „%3” (rola „%4” nią nie jest). "
                                                     "Uruchom tę wersję programu raz jako „%3”.")
            .arg(schemaName, database, owner, role);
    if (rights.value(3).toBool())
        return {};
    if (owner.isEmpty())
        return QCoreApplication::translate("server", "W schemacie „%1” bazy danych „%2” nie ma jeszcze tabel programu, a rola „%3” nie może ich "
                                                     "w nim założyć: nie ma w nim prawa CREATE. %4")
            .arg(schemaName, database, role, firstStartText());
    // The owner or a member of its role, whom the README gives CREATE.
    return QCoreApplication::translate("server", "Rola „%1” nie ma prawa CREATE w schemacie „%2” bazy danych „%3”, a program zmienia w nim "
                                                 "swoje tabele i funkcje po zmianie wersji, co robi ich właściciel, rola „%4”, albo rola do "
                                                 "niej należąca. Nadaj roli „%1” to prawo.")
        .arg(role, schemaName, database, owner);
}
// Why the program's schema cannot be trusted: another role may make objects
// there (directly, through a role it belongs to, or as everyone), or holds
// objects there, which every statement of the program could meet in place of
// the ones it means. Empty when only the trusted roles can.
QString postgresSchemaTrustFault(Database &db)
{
    // Every statement here names the catalogue's own functions, so that
    // nothing of the schema runs before it is known to be the trusted roles'.
    const platform::sql::SchemaTrust trust = schemaTrust(db);
    const QString sql = QStringLiteral(
        "WITH S AS (SELECT N.OID AS SCHEMA, N.NSPACL AS ACL FROM pg_catalog.pg_namespace N WHERE N.OID = CAST(? AS pg_catalog.oid)), "
        "TRUSTED AS (SELECT pg_catalog.unnest(CAST(? AS pg_catalog.oid[])) AS OID), "
        "CREATORS AS (SELECT G.OID FROM pg_catalog.pg_roles G, S WHERE pg_catalog.has_schema_privilege(G.OID, S.SCHEMA, 'CREATE')), "
        "OBJECTS AS ("
        "SELECT CASE C.RELKIND WHEN 'v' THEN 'widok' WHEN 'S' THEN 'sekwencja' WHEN 'i' THEN 'indeks' ELSE 'tabela' END AS KIND, "
        "CAST(C.RELNAME AS pg_catalog.text) AS OBJ, C.RELOWNER AS OWNER FROM pg_catalog.pg_class C, S WHERE C.RELNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'funkcja', P.PRONAME, P.PROOWNER FROM pg_catalog.pg_proc P, S WHERE P.PRONAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'typ', T.TYPNAME, T.TYPOWNER FROM pg_catalog.pg_type T, S WHERE T.TYPNAMESPACE = S.SCHEMA "
        "AND T.TYPRELID = CAST(0 AS pg_catalog.oid) AND T.TYPCATEGORY <> 'A' "
        "UNION ALL SELECT 'operator', O.OPRNAME, O.OPROWNER FROM pg_catalog.pg_operator O, S WHERE O.OPRNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'konwersja', V.CONNAME, V.CONOWNER FROM pg_catalog.pg_conversion V, S WHERE V.CONNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'porządek sortowania', L.COLLNAME, L.COLLOWNER FROM pg_catalog.pg_collation L, S WHERE L.COLLNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'klasa operatorów', K.OPCNAME, K.OPCOWNER FROM pg_catalog.pg_opclass K, S WHERE K.OPCNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'rodzina operatorów', F.OPFNAME, F.OPFOWNER FROM pg_catalog.pg_opfamily F, S WHERE F.OPFNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'konfiguracja wyszukiwania', G.CFGNAME, G.CFGOWNER FROM pg_catalog.pg_ts_config G, S WHERE G.CFGNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'słownik wyszukiwania', D.DICTNAME, D.DICTOWNER FROM pg_catalog.pg_ts_dict D, S WHERE D.DICTNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'statystyka', X.STXNAME, X.STXOWNER FROM pg_catalog.pg_statistic_ext X, S WHERE X.STXNAMESPACE = S.SCHEMA "
        "UNION ALL SELECT 'wyzwalacz', W.TGNAME, P.PROOWNER FROM pg_catalog.pg_trigger W JOIN pg_catalog.pg_class C ON C.OID = W.TGRELID "
        "JOIN pg_catalog.pg_proc P ON P.OID = W.TGFOID, S WHERE C.RELNAMESPACE = S.SCHEMA AND NOT W.TGISINTERNAL) "
        "SELECT 1, '', '' FROM S WHERE EXISTS (SELECT 1 FROM pg_catalog.aclexplode(S.ACL) A "
        "WHERE A.GRANTEE = CAST(0 AS pg_catalog.oid) AND A.PRIVILEGE_TYPE = 'CREATE') "
        "UNION ALL SELECT 2, CAST(X.ROLNAME AS pg_catalog.text), '' FROM pg_catalog.pg_roles X WHERE X.ROLCANLOGIN "
        "AND X.OID NOT IN (SELECT OID FROM TRUSTED) AND EXISTS (SELECT 1 FROM CREATORS C WHERE pg_catalog.pg_has_role(X.OID, C.OID, 'MEMBER')) "
        "UNION ALL SELECT 3, O.KIND || ' „' || O.OBJ || '”', CAST(pg_catalog.pg_get_userbyid(O.OWNER) AS pg_catalog.text) FROM OBJECTS O "
        "WHERE O.OWNER NOT IN (SELECT OID FROM TRUSTED) "
        "ORDER BY 1, 2");
    const platform::sql::Rows found = db.select(sql, {trust.schema, trust.trustedRoles});
    if (found.rows.isEmpty())
        return {};
    constexpr int kNamed = 5;
    QStringList creators, objects;
    int moreCreators = 0, moreObjects = 0;
    for (const QVariantList &row : found.rows) {
        switch (row.value(0).toInt()) {
        case 1:
            creators << QCoreApplication::translate("server", "wszystkie role (PUBLIC)");
            break;
        case 2:
            if (creators.size() < kNamed)
                creators << QStringLiteral("„%1”").arg(row.value(1).toString());
            else
                ++moreCreators;
            break;
        default:
            if (objects.size() < kNamed)
                objects << QCoreApplication::translate("server", "%1 roli „%2”").arg(row.value(1).toString(), row.value(2).toString());
            else
                ++moreObjects;
        }
    }
    QStringList what;
    if (!creators.isEmpty())
        what << QCoreApplication::translate("server", "obiekty może w nim zakładać %1%2")
                    .arg(creators.join(QStringLiteral(", ")),
                         moreCreators > 0 ? QCoreApplication::translate("server", " i jeszcze %1 %2")
                                                                .arg(moreCreators)
                                                                .arg(platform::text::pluralForm(moreCreators, QStringLiteral("roli"),
                                                                                                QStringLiteral("role"), QStringLiteral("ról")))
                                          : QString());
    if (!objects.isEmpty())
        what << QCoreApplication::translate("server", "są w nim obiekty innych ról: %1%2")
                    .arg(objects.join(QStringLiteral(", ")),
                         moreObjects > 0 ? QCoreApplication::translate("server", " i jeszcze %1").arg(moreObjects) : QString());
    return QCoreApplication::translate("server",
                                       "Schemat „%1” bazy danych „%2”, w którym program trzyma swoje tabele, jest otwarty dla ról innych niż "
                                       "właściciel tabel programu, rola „%3”: %4. Polecenia programu szukają nazw w tym schemacie, więc "
                                       "obiekt innej roli mógłby się w nich wykonać z prawami każdego użytkownika programu; program niczego "
                                       "w nim nie uruchomił. Administrator bazy danych powinien odebrać innym rolom prawo CREATE w tym "
                                       "schemacie (REVOKE CREATE ON SCHEMA … FROM …) i usunąć ich obiekty albo przekazać je roli „%3” "
                                       "(ALTER … OWNER TO …).")
        .arg(trust.schemaName, trust.database, trust.ownerName, what.join(QStringLiteral("; ")));
}

// ZQ_SprawdzZaufanieSchematu(): the start's check of the program's schema
// again, for a run about to work on the firm's data (an administrator may
// have opened the schema to other roles since); fails with the roles and
// objects named. Nothing on SQLite.
const ProcedureRegistrar trustCheck({QStringLiteral("ZQ_SprawdzZaufanieSchematu"), {}, [](ProcedureCall &call) {
                                         if (call.db().isPostgres())
                                             if (const QString fault = postgresSchemaTrustFault(call.db()); !fault.isEmpty())
                                                 throw SqlError(fault);
                                         return platform::sql::Rows{};
                                     }});

// Why a role that does not own the program's tables cannot work with them:
// the rights it lacks on the schema chosen (by its name: without USAGE on it
// the search path skips it), its tables, sequences and functions, each named
// with an object that lacks it. Empty when it has them all or the schema
// holds no tables of the program yet.
QString postgresAccessFault(Database &db)
{
    const platform::sql::Rows lacking = db.select(QStringLiteral(
        "WITH S AS (SELECT N.OID AS SCHEMA FROM pg_catalog.pg_namespace N WHERE N.NSPNAME = ? AND EXISTS "
        "(SELECT 1 FROM pg_catalog.pg_class C WHERE C.RELNAMESPACE = N.OID AND C.RELNAME = 'zq_wersja_schematu' AND C.RELKIND = 'r')), "
        "RIGHTS AS (SELECT 1 AS SORT, 'USAGE' AS PRIV, '' AS OBJ FROM S WHERE NOT pg_catalog.has_schema_privilege(S.SCHEMA, 'USAGE') "
        "UNION ALL SELECT 2, P.PRIV, C.RELNAME FROM pg_catalog.pg_class C, S, "
        "(VALUES ('SELECT'), ('INSERT'), ('UPDATE'), ('DELETE')) AS P (PRIV) WHERE C.RELNAMESPACE = S.SCHEMA "
        "AND C.RELKIND IN ('r', 'p', 'v') AND NOT pg_catalog.has_table_privilege(C.OID, P.PRIV) "
        "UNION ALL SELECT 3, P.PRIV, C.RELNAME FROM pg_catalog.pg_class C, S, (VALUES ('USAGE'), ('UPDATE')) AS P (PRIV) "
        "WHERE C.RELNAMESPACE = S.SCHEMA AND C.RELKIND = 'S' AND NOT pg_catalog.has_sequence_privilege(C.OID, P.PRIV) "
        "UNION ALL SELECT 4, 'EXECUTE', F.PRONAME FROM pg_catalog.pg_proc F, S WHERE F.PRONAMESPACE = S.SCHEMA "
        "AND NOT pg_catalog.has_function_privilege(F.OID, 'EXECUTE')) "
        "SELECT SORT, PRIV, CAST(OBJ AS pg_catalog.text) FROM RIGHTS ORDER BY SORT, PRIV, 3"),
        {db.schema()});
    // A table made there by hand is none of the program's: no text of the program reaches it.
    QList<QVariantList> grouped;
    for (const QVariantList &row : lacking.rows) {
        if (row.value(0).toInt() == 2 && !isProgramRelation(row.value(2).toString()))
            continue;
        if (!grouped.isEmpty() && grouped.last().value(0) == row.value(0) && grouped.last().value(1) == row.value(1))
            grouped.last()[3] = grouped.last().value(3).toInt() + 1;
        else
            grouped << QVariantList{row.value(0), row.value(1), row.value(2), 1};
    }
    if (grouped.isEmpty())
        return {};
    static const char *const kinds[] = {"", "", "do tabel i widoków, na przykład do „%1”", "do sekwencji, na przykład do „%1”",
                                        "do funkcji, na przykład do „%1”"};
    QStringList rights;
    for (const QVariantList &row : std::as_const(grouped)) {
        const int sort = row.value(0).toInt();
        const QString right = row.value(1).toString();
        if (sort == 1)
            rights << QCoreApplication::translate("server", "%1 w schemacie").arg(right);
        else
            rights << right + QLatin1Char(' ')
                          + QCoreApplication::translate("server", kinds[qBound(2, sort, 4)]).arg(row.value(2).toString())
                          + (row.value(3).toInt() > 1 ? QCoreApplication::translate("server", " (brak go do %1 obiektów)").arg(row.value(3).toInt())
                                                      : QString());
    }
    const QVariantList names = db.select(QStringLiteral("SELECT CURRENT_USER, pg_catalog.current_database()")).rows.value(0);
    return QCoreApplication::translate("server", "Rola „%1” nie ma w schemacie „%2” bazy danych „%3” praw, bez których program nie może "
                                                 "pracować na swoich tabelach: %4. Nadaje je administrator bazy danych poleceniami GRANT "
                                                 "opisanymi w README programu.")
        .arg(names.value(0).toString(), db.schema(), names.value(1).toString(), rights.join(QStringLiteral("; ")));
}

// The program's schema chosen, and on a server refused when it is open to
// other roles' objects; nothing of the schema has run before.
void useTrustedProgramSchema(Database &db)
{
    schema::useProgramSchema(db);
    if (db.isPostgres())
        if (const QString fault = postgresSchemaTrustFault(db); !fault.isEmpty())
            throw SqlError(fault);
}

} // namespace

std::unique_ptr<Database> connectDatabase(const QString &location)
{
    findProgramRelations();
    auto db = Database::connect(location);
    db->setProcedureResolver(&ProcedureRegistry::instance());
    useTrustedProgramSchema(*db);
    return db;
}

bool installSchema(Database &db, const std::function<bool()> &work)
{
    using platform::sql::WorkLock;
    using platform::sql::WorkSubject;
    bool yielded = false;
    for (int round = 0;; ++round) {
        platform::sql::Transaction transaction(db);
        // Only a unit of its own lets go of the install's lock and chooses a schema again.
        const bool outermost = db.transactionDepth() == 1;
        if (db.isPostgres()) {
            // A second start waits here for the first one's install and then finds it done.
            WorkLock::waitInUnit(db, WorkSubject::Install, 0);
            // Chosen before that install made the tables elsewhere: chosen again, outside the unit.
            if (const QStringList holding = schema::programSchemas(db); !holding.isEmpty() && !holding.contains(db.schema()) && round < 3) {
                if (!outermost)
                    throw SqlError(QCoreApplication::translate("server", "Inny program założył w tym czasie tabele programu w schemacie „%1”. "
                                                                         "Uruchom program ponownie.")
                                       .arg(holding.first()));
                transaction.rollback();
                useTrustedProgramSchema(db);
                continue;
            }
            if (const QString fault = postgresAccessFault(db); !fault.isEmpty())
                throw SqlError(fault);
            if (const QString fault = postgresRightsFault(db); !fault.isEmpty()) {
                // Another start waiting behind this one may be the owner's: it goes first, once.
                if (outermost && !yielded && WorkLock::othersWaitInUnit(db, WorkSubject::Install, 0)) {
                    yielded = true;
                    transaction.rollback();
                    continue;
                }
                throw SqlError(fault);
            }
            ensurePostgresFunctions(db);
        }
        schema::migrate(db);
        if (work && !work())
            return false;
        transaction.commit();
        return true;
    }
}

void install(Database &db)
{
    findProgramRelations();
    db.setProcedureResolver(&ProcedureRegistry::instance());
    useTrustedProgramSchema(db);
    installSchema(db);
}

std::unique_ptr<Database> openDatabase(const QString &location)
{
    auto db = connectDatabase(location);
    installSchema(*db);
    return db;
}

} // namespace server
