#include "TextWriters.h"

#include "Migrations.h"

#include "platform/sql/SqlError.h"

#include <QSet>

namespace server::schema {

namespace {

StoredText text(const char *table, const char *key, const char *column, const char *switchColumn = "")
{
    return {QString::fromLatin1(table), QString::fromLatin1(key), QString::fromLatin1(column), QString::fromLatin1(switchColumn)};
}

} // namespace

QString StoredText::writerColumn() const { return schema::writerColumn(column); }

QString writerColumn(const QString &column) { return QStringLiteral("ZQ_AUTOR_") + column; }

const QList<StoredText> &storedTexts()
{
    static const QList<StoredText> texts{
        text("ZQ_PROCEDURA", "NAZWA", "TEKST"),
        text("QJD_DEFINICJA_ZMIENNEJ", "ID_QJ_ZRDANYCH, NAZWA_SQL", "FORMULA_SQL", "MET_POB_WAR"),
        text("QJD_TYP_OPISU", "ID_TYPU_OPISU", "FORMULA"),
        text("QJD_TYP_KWOTY", "ID_TYPU_KWOTY", "FORMULA_SQL"),
        text("QJD_TYP_KWOTY", "ID_TYPU_KWOTY", "FORMULA_SQL_WAL"),
        text("QJS_TYP_DOK", "ID_QJS_TYP_DOK", "OPIS", "CZY_OPIS_SQL"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "KONTO_WN", "CZY_KONTO_WN_WLASNE"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "KONTO_MA", "CZY_KONTO_MA_WLASNE"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "KWOTA_WLASNA", "CZY_KWOTA_WLASNA"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "OPIS", "CZY_OPIS_SQL"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "WARUNEK_WLASNY", "CZY_WARUNEK_WLASNY"),
        text("QJS_SCHEMAT_MPK", "ID_SCHEMATU", "WARUNEK_WLASNY", "CZY_WARUNEK_WLASNY"),
        text("QJD_RODZAJ_WARUNKU_DEKR", "ID_RODZAJU_WARUNKU", "NAZWA_ZMIENNEJ"),
        text("QJD_RODZAJ_WARUNKU_DEKR", "ID_RODZAJU_WARUNKU", "FUNKCJA_PD"),
        text("QJD_RODZAJ_WARUNKU_MPK", "ID_RODZAJU_WARUNKU", "NAZWA_ZMIENNEJ"),
        text("QJD_RODZAJ_WARUNKU_MPK", "ID_RODZAJU_WARUNKU", "FUNKCJA_PD"),
        text("QJD_RODZAJ_WARUNKU_INNE", "ID_RODZAJU_WARUNKU", "NAZWA_ZMIENNEJ"),
        text("QJD_RODZAJ_WARUNKU_INNE", "ID_RODZAJU_WARUNKU", "FUNKCJA_PD"),
        text("QJD_OBIEKTY_INNE", "ID_OBIEKTU", "FUNKCJA_PD", "TYP_FPD"),
        text("QJD_OBIEKTY_INNE", "ID_OBIEKTU", "NAZWA_ZMIENNEJ_O", "TYP_FZD"),
        text("QJD_FUNKCJE_INNE", "ID_FUNKCJI", "NAZWA_ZMIENNEJ_F"),
        text("QJD_RODZAJ_WART_DOD_DEKR", "ID_RODZAJU_WART", "FUNKCJA_PD", "TYP_FPD"),
        text("QJD_RODZAJ_WART_DOD_DEKR", "ID_RODZAJU_WART", "FUNKCJA_ZD", "TYP_FZD"),
        text("QJD_WART_DOD_DEKR", "ID_WART_DOD", "NAZWA_ZMIENNEJ_F"),
    };
    return texts;
}

const StoredText &storedText(const QString &table, const QString &column)
{
    for (const StoredText &text : storedTexts())
        if (text.table == table && text.column == column)
            return text;
    throw platform::sql::SqlError(QStringLiteral("Tekst %1.%2 nie ma zapisywanego autora.").arg(table, column));
}

namespace {

// The writer of a text is whoever changed it, or the switch that makes it
// SQL; a write that leaves both as they were keeps the writer the text had,
// whatever the row's writer columns were set to. A copy made by the owner of
// the tables (a copied posting schema) keeps the writer of each text it
// copies: the owner's rights would lend the copy more, while any other
// role's copy is its own text. The arguments: each text column, then its
// switch ('' for none). The catalogue's own functions alone, whatever the
// search path holds.
const char *const kWriterFunction = R"(CREATE OR REPLACE FUNCTION ZQ_AUTOR_TEKSTU() RETURNS TRIGGER LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    NOWY pg_catalog.jsonb := pg_catalog.to_jsonb(NEW);
    STARY pg_catalog.jsonb;
    AUTORZY pg_catalog.jsonb := '{}';
    KOPIA BOOLEAN := FALSE;
    TEKST pg_catalog.text;
    PRZELACZNIK pg_catalog.text;
    AUTOR pg_catalog.text;
BEGIN
    IF TG_OP = 'UPDATE' THEN
        STARY := pg_catalog.to_jsonb(OLD);
    ELSE
        KOPIA := pg_catalog.pg_has_role(CURRENT_USER, (SELECT C.relowner FROM pg_catalog.pg_class C WHERE C.oid = TG_RELID), 'MEMBER');
    END IF;
    FOR I IN 0 .. TG_NARGS / 2 - 1 LOOP
        TEKST := TG_ARGV[2 * I];
        PRZELACZNIK := TG_ARGV[2 * I + 1];
        AUTOR := 'zq_autor_' OPERATOR(pg_catalog.||) TEKST;
        IF TG_OP = 'INSERT' THEN
            IF NOT KOPIA OR NOWY OPERATOR(pg_catalog.->>) AUTOR IS NULL THEN
                AUTORZY := AUTORZY OPERATOR(pg_catalog.||) pg_catalog.jsonb_build_object(AUTOR, CURRENT_USER);
            END IF;
        ELSIF NOWY OPERATOR(pg_catalog.->) TEKST IS DISTINCT FROM STARY OPERATOR(pg_catalog.->) TEKST
              OR (PRZELACZNIK <> '' AND NOWY OPERATOR(pg_catalog.->) PRZELACZNIK IS DISTINCT FROM STARY OPERATOR(pg_catalog.->) PRZELACZNIK) THEN
            AUTORZY := AUTORZY OPERATOR(pg_catalog.||) pg_catalog.jsonb_build_object(AUTOR, CURRENT_USER);
        ELSE
            AUTORZY := AUTORZY OPERATOR(pg_catalog.||) pg_catalog.jsonb_build_object(AUTOR, STARY OPERATOR(pg_catalog.->) AUTOR);
        END IF;
    END LOOP;
    RETURN pg_catalog.jsonb_populate_record(NEW, AUTORZY);
END $$)";

// The listed tables in the order of the list, each once.
QStringList textTables()
{
    QStringList tables;
    for (const StoredText &text : storedTexts())
        if (!tables.contains(text.table))
            tables << text.table;
    return tables;
}

// The step that took a row's one writer (ZQ_AUTOR) to a writer per text: each
// text of a row keeps the writer its row had; a text of a database older than
// the writers (or whose writer was never set) has none known (""), except in
// a database made by this very upgrade, all of whose rows its owner's program
// wrote now.
void writerPerText(MigrationContext &m)
{
    const QString unknown = m.isNewDatabase() ? QStringLiteral("CURRENT_USER") : QStringLiteral("''");
    for (const QString &table : textTables()) {
        const bool rowWriter = m.hasColumn(table, QStringLiteral("ZQ_AUTOR"));
        m.postgresOnly(QStringLiteral("DROP TRIGGER IF EXISTS ZQ_AUTOR_%1 ON %1").arg(table));
        QStringList carried;
        for (const StoredText &text : storedTexts()) {
            if (text.table != table)
                continue;
            if (!m.hasColumn(table, text.writerColumn()))
                m.addColumn(table, varchar(text.writerColumn(), 128));
            carried << QStringLiteral("%1 = %2").arg(text.writerColumn(), rowWriter ? QStringLiteral("COALESCE(ZQ_AUTOR, %1)").arg(unknown) : unknown);
        }
        m.postgresOnly(QStringLiteral("UPDATE %1 SET %2").arg(table, carried.join(QStringLiteral(", "))));
        if (rowWriter)
            m.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN ZQ_AUTOR").arg(table));
    }
    recordWriters(m);
}

} // namespace

void recordWriters(MigrationContext &m)
{
    for (const StoredText &text : storedTexts())
        if (!m.hasColumn(text.table, text.writerColumn()))
            m.addColumn(text.table, varchar(text.writerColumn(), 128));
    m.postgresOnly(QString::fromLatin1(kWriterFunction));
    for (const QString &table : textTables()) {
        QStringList arguments;
        for (const StoredText &text : storedTexts())
            if (text.table == table)
                arguments << QStringLiteral("'%1'").arg(text.column.toLower()) << QStringLiteral("'%1'").arg(text.switchColumn.toLower());
        m.postgresOnly(QStringLiteral("DROP TRIGGER IF EXISTS ZQ_AUTOR_%1 ON %1").arg(table));
        m.postgresOnly(QStringLiteral("CREATE TRIGGER ZQ_AUTOR_%1 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION ZQ_AUTOR_TEKSTU(%2)")
                           .arg(table, arguments.join(QStringLiteral(", "))));
    }
}

// Step 975 recorded one writer per row; step 1010 records one per text, also
// for a database that never had the first.
const MigrationRegistrar textWriters({975, QStringLiteral("Autor każdego tekstu procedury, formuły, warunku i definicji parametru"),
                                      [](MigrationContext &) {}});
const MigrationRegistrar writerPerTextStep({1010, QStringLiteral("Autor każdej kolumny tekstu procedury, formuły, warunku i definicji parametru"),
                                            writerPerText});

} // namespace server::schema
