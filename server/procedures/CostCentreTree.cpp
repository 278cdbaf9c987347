// The cost-centre tree as the schema windows show it.
#include "server/Functions.h"
#include "server/Procedures.h"

namespace server::procedures {

namespace {

// fn_qj_ShowMpkKodDrzewa(selection, separator, joiner): the codes of the tree
// nodes whose ids the selection lists (separated by the separator), in its
// order, joined by the joiner. Ids that name no node are left out.
Rows showTreeCode(ProcedureCall &call)
{
    const QString separator = call.text(1).isEmpty() ? QStringLiteral(";") : call.text(1);
    const QString joiner = call.text(2);
    QStringList codes;
    for (const QString &part : call.text(0).split(separator, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        const auto rows = call.db().select(QStringLiteral("SELECT COALESCE(KOD, '') FROM MPK_DRZEWO_ELEMENT WHERE ID_ELEMENTU = ?"), {id});
        if (!rows.isEmpty())
            codes << rows.value(0, 0).toString().trimmed();
    }
    return singleRow({QStringLiteral("KOD")}, {codes.join(joiner)});
}

const ProcedureRegistrar registrar({QStringLiteral("fn_qj_ShowMpkKodDrzewa"), QStringList{"zbior", "separator", "laczenie"}, showTreeCode});

// fn_xv_GetMpk_DrzewoId_Kod(selection, joiner, mode), for use inside a query:
// the codes (mode 0; the names for any other mode) of the tree nodes whose ids
// the selection lists, separated by ";", in its order, joined by the joiner.
// Ids that name no node are left out; a NULL selection gives an empty text.
QVariant treeCodeOf(void *connection, const QVariantList &args)
{
    const char *sql = args.value(2).toLongLong() == 0
                          ? "SELECT TRIM(COALESCE(KOD, '')) FROM MPK_DRZEWO_ELEMENT WHERE ID_ELEMENTU = ?"
                          : "SELECT TRIM(COALESCE(NAZWA, '')) FROM MPK_DRZEWO_ELEMENT WHERE ID_ELEMENTU = ?";
    QStringList codes;
    for (const QString &part : args.value(0).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        const QVariant code = sqliteScalar(connection, sql, {id});
        if (!code.isNull())
            codes << code.toString();
    }
    return codes.join(args.value(1).toString());
}

SqlFunction treeCodeFunction()
{
    SqlFunction f;
    f.name = QStringLiteral("fn_xv_GetMpk_DrzewoId_Kod");
    f.argumentCount = 3;
    f.sqliteReader = treeCodeOf;
    f.postgres = QStringLiteral(
        "CREATE OR REPLACE FUNCTION fn_xv_GetMpk_DrzewoId_Kod(zbior TEXT, laczenie TEXT, tryb BIGINT) RETURNS TEXT "
        "LANGUAGE plpgsql STABLE AS $$ DECLARE wynik TEXT := ''; n INTEGER := 0; czesc TEXT; k TEXT; BEGIN "
        "IF zbior IS NULL THEN RETURN ''; END IF; "
        "FOREACH czesc IN ARRAY string_to_array(zbior, ';') LOOP "
        "  IF trim(czesc) ~ '^[0-9]+$' THEN "
        "    SELECT CASE WHEN COALESCE(tryb, 0) = 0 THEN TRIM(COALESCE(E.KOD, '')) ELSE TRIM(COALESCE(E.NAZWA, '')) END INTO k "
        "    FROM MPK_DRZEWO_ELEMENT E WHERE E.ID_ELEMENTU = CAST(trim(czesc) AS BIGINT); "
        "    IF FOUND THEN "
        "      IF n > 0 THEN wynik := wynik || COALESCE(laczenie, ''); END IF; "
        "      wynik := wynik || k; n := n + 1; "
        "    END IF; "
        "  END IF; "
        "END LOOP; RETURN wynik; END $$");
    return f;
}

const SqlFunctionRegistrar treeCode(treeCodeFunction());

} // namespace

} // namespace server::procedures
