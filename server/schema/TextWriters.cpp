#include "TextWriters.h"

#include "Migrations.h"

namespace server::schema {

const QList<StoredText> &storedTexts()
{
    static const QList<StoredText> texts{
        {QStringLiteral("ZQ_PROCEDURA"), {QStringLiteral("TEKST")}},
        {QStringLiteral("QJD_DEFINICJA_ZMIENNEJ"), {QStringLiteral("FORMULA_SQL")}},
        {QStringLiteral("QJD_TYP_OPISU"), {QStringLiteral("FORMULA")}},
        {QStringLiteral("QJD_TYP_KWOTY"), {QStringLiteral("FORMULA_SQL"), QStringLiteral("FORMULA_SQL_WAL")}},
        {QStringLiteral("QJS_TYP_DOK"), {QStringLiteral("OPIS")}},
        {QStringLiteral("QJS_DEFINICJA_DEKRETU"),
         {QStringLiteral("KONTO_WN"), QStringLiteral("KONTO_MA"), QStringLiteral("OPIS"), QStringLiteral("WARUNEK_WLASNY")}},
        {QStringLiteral("QJS_SCHEMAT_MPK"), {QStringLiteral("WARUNEK_WLASNY")}},
        {QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), {QStringLiteral("NAZWA_ZMIENNEJ"), QStringLiteral("FUNKCJA_PD")}},
        {QStringLiteral("QJD_RODZAJ_WARUNKU_MPK"), {QStringLiteral("NAZWA_ZMIENNEJ"), QStringLiteral("FUNKCJA_PD")}},
        {QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), {QStringLiteral("NAZWA_ZMIENNEJ"), QStringLiteral("FUNKCJA_PD")}},
        {QStringLiteral("QJD_OBIEKTY_INNE"), {QStringLiteral("FUNKCJA_PD"), QStringLiteral("NAZWA_ZMIENNEJ_O")}},
        {QStringLiteral("QJD_FUNKCJE_INNE"), {QStringLiteral("NAZWA_ZMIENNEJ_F")}},
        {QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), {QStringLiteral("FUNKCJA_PD"), QStringLiteral("FUNKCJA_ZD")}},
        {QStringLiteral("QJD_WART_DOD_DEKR"), {QStringLiteral("NAZWA_ZMIENNEJ_F")}},
    };
    return texts;
}

namespace {

// The writer is whoever changed the text; a write that leaves the text as
// it was keeps the writer it had, whatever the row's writer column was set to.
// A copy made by the owner of the tables (a copied posting schema) keeps the
// writer of what it copies: the owner's rights would lend the copy more,
// while any other role's copy is its own text. The catalogue's own functions
// alone, whatever the search path holds.
const char *const kWriterFunction = R"(CREATE OR REPLACE FUNCTION ZQ_AUTOR_TEKSTU() RETURNS TRIGGER LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF TG_OP = 'INSERT' AND NEW.ZQ_AUTOR IS NOT NULL AND pg_catalog.pg_has_role(CURRENT_USER,
            (SELECT C.relowner FROM pg_catalog.pg_class C WHERE C.oid = TG_RELID), 'MEMBER') THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'INSERT' OR EXISTS (SELECT 1 FROM pg_catalog.unnest(TG_ARGV) AS K (NAZWA)
            WHERE pg_catalog.to_jsonb(NEW) OPERATOR(pg_catalog.->) K.NAZWA IS DISTINCT FROM pg_catalog.to_jsonb(OLD) OPERATOR(pg_catalog.->) K.NAZWA) THEN
        NEW.ZQ_AUTOR := CURRENT_USER;
    ELSE
        NEW.ZQ_AUTOR := OLD.ZQ_AUTOR;
    END IF;
    RETURN NEW;
END $$)";

void recordWriters(MigrationContext &m)
{
    m.postgresOnly(QString::fromLatin1(kWriterFunction));
    for (const StoredText &text : storedTexts()) {
        m.addColumn(text.table, varchar(QLatin1String(kWriterColumn), 128));
        QStringList columns;
        for (const QString &column : text.columns)
            columns << QStringLiteral("'%1'").arg(column.toLower());
        m.postgresOnly(QStringLiteral("CREATE TRIGGER ZQ_AUTOR_%1 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION ZQ_AUTOR_TEKSTU(%2)")
                           .arg(text.table, columns.join(QStringLiteral(", "))));
    }
}

} // namespace

const MigrationRegistrar textWriters({975, QStringLiteral("Autor każdego tekstu procedury, formuły, warunku i definicji parametru"), recordWriters});

} // namespace server::schema
