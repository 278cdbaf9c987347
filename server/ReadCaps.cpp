#include "ReadCaps.h"

#include "platform/sql/TypedSql.h"

namespace server {

namespace {

// The catalog's functions and operators a condition may call that build a
// text longer than what they were given, as the read-only scope stands in for
// them with the same arguments (readCapDefinitions): the
// name, the stand-in's signature and the catalog's call it checks.
// ZQ_LACZ stands behind the operator ||.
const struct {
    const char *name;
    const char *signature;
    const char *call;
} kStandIns[] = {
    {"CONCAT", "CONCAT(VARIADIC A TEXT[])", "pg_catalog.concat(VARIADIC A)"},
    {"CONCAT_WS", "CONCAT_WS(S TEXT, VARIADIC A TEXT[])", "pg_catalog.concat_ws(S, VARIADIC A)"},
    {"OVERLAY", "\"overlay\"(A TEXT, B TEXT, S INTEGER)", "pg_catalog.overlay(A, B, S)"},
    {"OVERLAY", "\"overlay\"(A TEXT, B TEXT, S INTEGER, N INTEGER)", "pg_catalog.overlay(A, B, S, N)"},
    {"TRANSLATE", "TRANSLATE(A TEXT, Z TEXT, NA TEXT)", "pg_catalog.translate(A, Z, NA)"},
    {"ZQ_LACZ", "ZQ_LACZ(A TEXT, B TEXT)", "pg_catalog.textcat(A, B)"},
    {"ZQ_LACZ", "ZQ_LACZ(A TEXT, B ANYNONARRAY)", "pg_catalog.textcat(A, CAST(B AS TEXT))"},
    {"ZQ_LACZ", "ZQ_LACZ(A ANYNONARRAY, B TEXT)", "pg_catalog.textcat(CAST(A AS TEXT), B)"},
};

} // namespace

const QSet<QString> &readCapNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> all{QStringLiteral("REPLACE")};
        for (const auto &standIn : kStandIns)
            all << QLatin1String(standIn.name);
        return all;
    }();
    return names;
}

QStringList readCapDefinitions()
{
    const QString limit = QString::number(platform::sql::ReadOnlyScope::kLengthLimit);
    QStringList definitions{
        // Volatile, so that the planner never calls it ahead on a branch the read does not take.
        QStringLiteral("CREATE OR REPLACE FUNCTION ZA_DLUGI_TEKST(GRANICA BIGINT) RETURNS TEXT LANGUAGE plpgsql AS $$\n"
                       "BEGIN\n"
                       "    RAISE EXCEPTION 'tekst dłuższy niż % bajtów', GRANICA USING ERRCODE = '54000';\n"
                       "END $$"),
        // What a stand-in built, let through only within the cap. Never written
        // in place, so that the text it checks is built once: a body that names it
        // thrice would build it thrice at every level of a chain of ||.
        QStringLiteral("CREATE OR REPLACE FUNCTION ZQ_W_GRANICY(TEKST TEXT) RETURNS TEXT LANGUAGE plpgsql AS $$\n"
                       "BEGIN\n"
                       "    IF pg_catalog.octet_length(TEKST) > %1 THEN\n"
                       "        RETURN ZA_DLUGI_TEKST(%1);\n"
                       "    END IF;\n"
                       "    RETURN TEKST;\n"
                       "END $$")
            .arg(limit),
        // Reckons what it would build before it builds it: first as if the whole text were matches, and
        // only when that is too long by counting them. A body of one expression, so that the planner
        // writes it in place.
        QStringLiteral("CREATE OR REPLACE FUNCTION REPLACE(TEKST TEXT, CO TEXT, NA TEXT) RETURNS TEXT LANGUAGE sql AS $$\n"
                       "SELECT CASE WHEN TEKST IS NULL OR CO IS NULL OR NA IS NULL THEN NULL\n"
                       "    WHEN pg_catalog.octet_length(NA) <= pg_catalog.octet_length(CO) OR pg_catalog.octet_length(CO) = 0\n"
                       "        OR CAST(pg_catalog.octet_length(TEKST) AS BIGINT) + pg_catalog.octet_length(TEKST) / pg_catalog.octet_length(CO)\n"
                       "            * CAST(pg_catalog.octet_length(NA) - pg_catalog.octet_length(CO) AS BIGINT) <= %1\n"
                       "        OR CAST(pg_catalog.octet_length(TEKST) AS BIGINT) + (pg_catalog.octet_length(TEKST)\n"
                       "            - pg_catalog.octet_length(pg_catalog.replace(TEKST, CO, ''))) / pg_catalog.octet_length(CO)\n"
                       "            * CAST(pg_catalog.octet_length(NA) - pg_catalog.octet_length(CO) AS BIGINT) <= %1\n"
                       "    THEN pg_catalog.replace(TEKST, CO, NA) ELSE ZA_DLUGI_TEKST(%1) END\n"
                       "$$")
            .arg(limit),
    };
    // The others build no more than a few times the cap before the check after them.
    for (const auto &standIn : kStandIns)
        definitions << QStringLiteral("CREATE OR REPLACE FUNCTION %1 RETURNS TEXT LANGUAGE sql AS $$SELECT ZQ_W_GRANICY(%2)$$")
                           .arg(QLatin1String(standIn.signature), QLatin1String(standIn.call));
    // An operator has no CREATE OR REPLACE; one made before stands, on the function replaced above.
    definitions << QStringLiteral(
        "DO $$\n"
        "DECLARE\n"
        "    SCHEMAT OID := (SELECT N.OID FROM pg_catalog.pg_namespace N WHERE N.NSPNAME = pg_catalog.current_schema());\n"
        "    ARGUMENTY TEXT[];\n"
        "BEGIN\n"
        "    FOREACH ARGUMENTY SLICE 1 IN ARRAY ARRAY[['text', 'text'], ['text', 'anynonarray'], ['anynonarray', 'text']] LOOP\n"
        "        IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_operator O WHERE O.OPRNAME = '||' AND O.OPRNAMESPACE = SCHEMAT\n"
        "                AND O.OPRLEFT = CAST(ARGUMENTY[1] AS pg_catalog.regtype) AND O.OPRRIGHT = CAST(ARGUMENTY[2] AS pg_catalog.regtype)) THEN\n"
        "            EXECUTE pg_catalog.format('CREATE OPERATOR %I.|| (LEFTARG = %s, RIGHTARG = %s, FUNCTION = %I.ZQ_LACZ)',\n"
        "                pg_catalog.current_schema(), ARGUMENTY[1], ARGUMENTY[2], pg_catalog.current_schema());\n"
        "        END IF;\n"
        "    END LOOP;\n"
        "END $$");
    return definitions;
}

} // namespace server
