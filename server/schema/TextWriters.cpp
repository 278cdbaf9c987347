#include "TextWriters.h"

#include "Migrations.h"

#include "server/Trust.h"

#include "platform/sql/SqlError.h"

#include <QSet>

namespace server::schema {

namespace {

StoredText text(const char *table, const char *key, const char *column, const char *switches, const char *caption)
{
    return {QString::fromLatin1(table), QString::fromLatin1(key), QString::fromLatin1(column),
            QString::fromLatin1(switches).split(QLatin1Char(' '), Qt::SkipEmptyParts), false, QString::fromUtf8(caption)};
}

StoredText choice(const char *table, const char *key, const char *column, const char *switches, const char *caption)
{
    StoredText chosen = text(table, key, column, switches, caption);
    chosen.choice = true;
    return chosen;
}

// Sent for a writer column, followed by the writer: the write carries a copied
// text's writer. The trigger alone reads it; no writer stored ever holds it.
const QString kCarried = QStringLiteral("zq-kopia:");
// Sent for a writer column alone: a trusted role takes the text as its own,
// as if it had typed it. Any other role's write of it changes nothing.
const QString kTakenOver = QStringLiteral("zq-przejecie");

} // namespace

QString StoredText::writerColumn() const { return schema::writerColumn(column); }

QStringList StoredText::keyColumns() const { return key.split(QStringLiteral(", ")); }

QString StoredText::keyText(const QString &alias) const
{
    QStringList parts;
    for (const QString &column : keyColumns())
        parts << QStringLiteral("CAST(%1.%2 AS VARCHAR(200))").arg(alias, column);
    return parts.join(QStringLiteral(" || ',' || "));
}

QString StoredText::stateText(const QString &alias) const
{
    QStringList parts;
    for (const QString &part : QStringList{column} + switches)
        parts << QStringLiteral("COALESCE(CAST(%1.%2 AS TEXT), '')").arg(alias, part);
    return parts.join(QStringLiteral(" || '|' || "));
}

int storedTextIndex(const QString &table, const QString &column)
{
    const QList<StoredText> &texts = storedTexts();
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i].table == table && texts[i].column == column)
            return i;
    return -1;
}

QString writerColumn(const QString &column) { return QStringLiteral("ZQ_AUTOR_") + column; }

const QList<StoredText> &storedTexts()
{
    static const QList<StoredText> texts{
        text("ZQ_PROCEDURA", "NAZWA", "TEKST", "", "Tekst procedury"),
        text("QJD_DEFINICJA_ZMIENNEJ", "ID_QJ_ZRDANYCH, NAZWA_SQL", "FORMULA_SQL", "MET_POB_WAR NAZWA_SQL LOKALIZACJA ID_QJ_ZRDANYCH", "Formuła SQL"),
        text("QJD_TYP_OPISU", "ID_TYPU_OPISU", "FORMULA", "", "Formuła SQL"),
        text("QJD_TYP_KWOTY", "ID_TYPU_KWOTY", "FORMULA_SQL", "", "Formuła SQL"),
        text("QJD_TYP_KWOTY", "ID_TYPU_KWOTY", "FORMULA_SQL_WAL", "", "Formuła SQL dla kont walutowych"),
        text("QJS_TYP_DOK", "ID_QJS_TYP_DOK", "OPIS", "CZY_OPIS_SQL", "Opis dokumentu"),
        choice("QJS_TYP_DOK", "ID_QJS_TYP_DOK", "ID_TYPU_OPISU", "OPIS CZY_OPIS_SQL CZY_OPIS_WLASNY", "Opis dokumentu (typ opisu)"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "KONTO_WN", "CZY_KONTO_WN_WLASNE", "Konto Dt"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "KONTO_MA", "CZY_KONTO_MA_WLASNE", "Konto Ct"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "KWOTA_WLASNA", "CZY_KWOTA_WLASNA", "Typ kwoty (formuła)"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "OPIS", "CZY_OPIS_SQL", "Opis pozycji"),
        text("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "WARUNEK_WLASNY", "CZY_WARUNEK_WLASNY", "Formuła warunku"),
        choice("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "ID_TYPU_KWOTY", "CZY_KWOTA_WLASNA", "Typ kwoty"),
        choice("QJS_DEFINICJA_DEKRETU", "ID_DEFINICJI", "ID_TYPU_OPISU", "OPIS CZY_OPIS_SQL CZY_OPIS_WLASNY", "Opis pozycji (typ opisu)"),
        text("QJS_SCHEMAT_MPK", "ID_SCHEMATU", "WARUNEK_WLASNY", "CZY_WARUNEK_WLASNY", "Formuła warunku"),
        choice("QJS_WARUNEK_DEKR", "ID_WARUNKU_DEKR", "ID_RODZAJU_WARUNKU", "ID_WARUNKU OPERATOR WARTOSC CZY_NEGACJA ID_GRUPY", "Warunki"),
        choice("QJS_WARUNEK_MPK", "ID_WARUNKU_MPK", "ID_RODZAJU_WARUNKU", "ID_WARUNKU OPERATOR WARTOSC CZY_NEGACJA ID_GRUPY", "Warunki"),
        choice("QJS_WARUNEK_INNE", "ID_WARUNKU_INNE", "ID_RODZAJU_WARUNKU", "ID_WARUNKU OPERATOR WARTOSC CZY_NEGACJA ID_DEFINICJI", "Warunki"),
        choice("QJS_WART_DOD_DEKR", "ID_WART_DOD_DEKR", "ID_RODZAJU_WART", "ID_WART_DOD WARTOSC NR ID_DEFINICJI", "Akcje dodatkowe"),
        choice("QJS_DEFINICJA_INNE", "ID_DEFINICJI", "ID_OBIEKTU", "ID_FUNKCJI WARTOSC CZY_NEGACJA MIEJSCE_WYWOLANIA DOTYCZY ID_QJS_TYP_DOK",
               "Parametr"),
        text("QJD_RODZAJ_WARUNKU_DEKR", "ID_RODZAJU_WARUNKU", "NAZWA_ZMIENNEJ", "", "Zmienna"),
        text("QJD_RODZAJ_WARUNKU_DEKR", "ID_RODZAJU_WARUNKU", "FUNKCJA_PD", "", "Funkcja PD"),
        text("QJD_RODZAJ_WARUNKU_MPK", "ID_RODZAJU_WARUNKU", "NAZWA_ZMIENNEJ", "", "Zmienna"),
        text("QJD_RODZAJ_WARUNKU_MPK", "ID_RODZAJU_WARUNKU", "FUNKCJA_PD", "", "Funkcja PD"),
        text("QJD_RODZAJ_WARUNKU_INNE", "ID_RODZAJU_WARUNKU", "NAZWA_ZMIENNEJ", "", "Zmienna"),
        text("QJD_RODZAJ_WARUNKU_INNE", "ID_RODZAJU_WARUNKU", "FUNKCJA_PD", "", "Funkcja PD"),
        text("QJD_OBIEKTY_INNE", "ID_OBIEKTU", "FUNKCJA_PD", "TYP_FPD", "FPD"),
        text("QJD_OBIEKTY_INNE", "ID_OBIEKTU", "NAZWA_ZMIENNEJ_O", "TYP_FZD", "Nazwa zmiennej albo procedury"),
        text("QJD_FUNKCJE_INNE", "ID_FUNKCJI", "NAZWA_ZMIENNEJ_F", "", "Zmienna/wyrażenie/wartość"),
        text("QJD_RODZAJ_WART_DOD_DEKR", "ID_RODZAJU_WART", "FUNKCJA_PD", "TYP_FPD", "FPD"),
        text("QJD_RODZAJ_WART_DOD_DEKR", "ID_RODZAJU_WART", "FUNKCJA_ZD", "TYP_FZD", "Nazwa zmiennej albo procedury"),
        text("QJD_WART_DOD_DEKR", "ID_WART_DOD", "NAZWA_ZMIENNEJ_F", "", "Zmienna/wyrażenie/wartość"),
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

bool isWriterColumn(const QString &table, const QString &column)
{
    for (const StoredText &text : storedTexts())
        if (text.table.compare(table, Qt::CaseInsensitive) == 0 && text.writerColumn().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QVariant carriedWriter(const QVariant &writer) { return kCarried + writer.toString(); }

QVariant takenOverWriter() { return kTakenOver; }

namespace {

// The writer of a text is whoever changed it or one of its switches; a write
// that leaves them as they were keeps the writer the text had, whatever the
// row's writer columns were set to. A write that carries a copied text's
// writer (kCarried before it) keeps that writer where the role writing is
// trusted (server/Trust.h), or is that writer; any other role's copy of
// another's text has no known writer (""), which holds it to every user of
// the program, the copying role among them (a role that is none is the
// writer of its copy): a copy lends a text neither the owner's rights nor
// the copying role's. An insert by a trusted role keeps the writers it sends
// too. A trusted role's write of kTakenOver alone makes it the text's writer
// (the owner takes a text as its own after reading it); anyone else's
// changes nothing.
// The arguments: each text column, then its switches ('' for none, else
// separated by blanks). The catalogue's own functions alone, whatever the
// search path holds; who is trusted and who uses the program as Trust.h
// states it, of the schema of the table written.
const char *const kWriterFunction = R"(CREATE OR REPLACE FUNCTION ZQ_AUTOR_TEKSTU() RETURNS TRIGGER LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    NOWY pg_catalog.jsonb := pg_catalog.to_jsonb(NEW);
    STARY pg_catalog.jsonb;
    AUTORZY pg_catalog.jsonb := '{}';
    SCHEMAT pg_catalog.oid := (SELECT T.relnamespace FROM pg_catalog.pg_class T WHERE T.oid = TG_RELID);
    ROLA pg_catalog.oid := (SELECT R.oid FROM pg_catalog.pg_roles R WHERE R.rolname = CURRENT_USER);
    WLASCICIEL BOOLEAN;
    UZYTKOWNIK BOOLEAN;
    TEKST pg_catalog.text;
    PRZELACZNIK pg_catalog.text;
    AUTOR pg_catalog.text;
    WYSLANY pg_catalog.text;
    ZMIENIONY BOOLEAN;
BEGIN
    IF TG_OP = 'UPDATE' THEN
        STARY := pg_catalog.to_jsonb(OLD);
    END IF;
    FOR I IN 0 .. TG_NARGS / 2 - 1 LOOP
        TEKST := TG_ARGV[2 * I];
        AUTOR := 'zq_autor_' OPERATOR(pg_catalog.||) TEKST;
        WYSLANY := NOWY OPERATOR(pg_catalog.->>) AUTOR;
        ZMIENIONY := TG_OP = 'INSERT' OR NOWY OPERATOR(pg_catalog.->) TEKST IS DISTINCT FROM STARY OPERATOR(pg_catalog.->) TEKST;
        FOREACH PRZELACZNIK IN ARRAY pg_catalog.string_to_array(TG_ARGV[2 * I + 1], ' ') LOOP
            ZMIENIONY := ZMIENIONY OR NOWY OPERATOR(pg_catalog.->) PRZELACZNIK IS DISTINCT FROM STARY OPERATOR(pg_catalog.->) PRZELACZNIK;
        END LOOP;
        IF WLASCICIEL IS NULL AND ((ZMIENIONY AND pg_catalog.starts_with(WYSLANY, '@CARRIED@')) OR (TG_OP = 'INSERT' AND WYSLANY IS NOT NULL)
                                   OR WYSLANY = '@TAKEN@') THEN
            WLASCICIEL := @TRUSTED@;
        END IF;
        IF ZMIENIONY AND pg_catalog.starts_with(WYSLANY, '@CARRIED@') THEN
            WYSLANY := pg_catalog.substr(WYSLANY, @LENGTH@ + 1);
            IF NOT WLASCICIEL AND WYSLANY IS DISTINCT FROM CURRENT_USER AND UZYTKOWNIK IS NULL THEN
                UZYTKOWNIK := @USER@;
            END IF;
            AUTORZY := AUTORZY OPERATOR(pg_catalog.||) pg_catalog.jsonb_build_object(AUTOR,
                CASE WHEN WLASCICIEL OR WYSLANY = CURRENT_USER THEN WYSLANY WHEN UZYTKOWNIK THEN '' ELSE CURRENT_USER END);
        ELSIF TG_OP = 'INSERT' THEN
            AUTORZY := AUTORZY OPERATOR(pg_catalog.||) pg_catalog.jsonb_build_object(AUTOR,
                CASE WHEN WLASCICIEL AND WYSLANY IS NOT NULL AND WYSLANY <> '@TAKEN@' THEN WYSLANY ELSE CURRENT_USER END);
        ELSIF ZMIENIONY OR (WYSLANY = '@TAKEN@' AND WLASCICIEL) THEN
            AUTORZY := AUTORZY OPERATOR(pg_catalog.||) pg_catalog.jsonb_build_object(AUTOR, CURRENT_USER);
        ELSE
            AUTORZY := AUTORZY OPERATOR(pg_catalog.||) pg_catalog.jsonb_build_object(AUTOR, STARY OPERATOR(pg_catalog.->) AUTOR);
        END IF;
    END LOOP;
    RETURN pg_catalog.jsonb_populate_record(NEW, AUTORZY);
END $$)";

QString writerFunction()
{
    return QString::fromLatin1(kWriterFunction)
        .replace(QStringLiteral("@CARRIED@"), kCarried)
        .replace(QStringLiteral("@TAKEN@"), kTakenOver)
        .replace(QStringLiteral("@LENGTH@"), QString::number(kCarried.size()))
        .replace(QStringLiteral("@TRUSTED@"), server::trustedRoleSql(QStringLiteral("ROLA"), server::programOwnerSql(QStringLiteral("SCHEMAT"))))
        .replace(QStringLiteral("@USER@"), server::programUserSql(QStringLiteral("ROLA"), QStringLiteral("SCHEMAT")));
}

// The listed tables in the order of the list, each once.
QStringList textTables()
{
    QStringList tables;
    for (const StoredText &text : storedTexts())
        if (!tables.contains(text.table))
            tables << text.table;
    return tables;
}

// What the previous version's trigger watched of each table: a change of any
// of those texts (and an insert) made the writing role the row's one writer
// (ZQ_AUTOR); it watched no switch and no choice.
const QHash<QString, QStringList> &rowWriterTexts()
{
    static const QHash<QString, QStringList> watched{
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
    return watched;
}

// The step that took a row's one writer (ZQ_AUTOR) to a writer per text. The
// row's writer was whoever last changed any text its trigger watched, and a
// copy the owner made by an update made the owner the writer of another's
// text. So a text keeps that writer only where it was all the trigger
// watched of its row and had no switch (so that the row's writer wrote it
// as it runs), and the writer is not the owner of the tables (nor a role
// that may act as it); elsewhere its writer is not known (""), as it is
// for a database older than the writers (or a row whose writer was never
// set), except in a database made by this very upgrade, all of whose rows
// its owner's program wrote now.
void writerPerText(MigrationContext &m)
{
    for (const QString &table : textTables()) {
        const bool rowWriter = m.hasColumn(table, QStringLiteral("ZQ_AUTOR"));
        const QStringList watched = rowWriterTexts().value(table);
        m.postgresOnly(QStringLiteral("DROP TRIGGER IF EXISTS ZQ_AUTOR_%1 ON %1").arg(table));
        QStringList carried;
        for (const StoredText &text : storedTexts()) {
            if (text.table != table)
                continue;
            if (!m.hasColumn(table, text.writerColumn()))
                m.addColumn(table, varchar(text.writerColumn(), 128));
            QString writer = QStringLiteral("''");
            if (m.isNewDatabase())
                writer = QStringLiteral("CURRENT_USER");
            else if (rowWriter && watched == QStringList{text.column} && text.switches.isEmpty())
                writer = QStringLiteral("CASE WHEN COALESCE(ZQ_AUTOR, '') = '' OR EXISTS (SELECT 1 FROM pg_catalog.pg_roles R "
                                        "WHERE R.rolname = ZQ_AUTOR AND %1) THEN '' ELSE ZQ_AUTOR END")
                             .arg(server::trustedRoleSql(QStringLiteral("R.oid"), server::programOwnerSql(server::currentSchemaSql())));
            carried << QStringLiteral("%1 = %2").arg(text.writerColumn(), writer);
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
    m.postgresOnly(writerFunction());
    for (const QString &table : textTables()) {
        QStringList arguments;
        for (const StoredText &text : storedTexts())
            if (text.table == table)
                arguments << QStringLiteral("'%1'").arg(text.column.toLower()) << QStringLiteral("'%1'").arg(text.switches.join(QLatin1Char(' ')).toLower());
        m.postgresOnly(QStringLiteral("DROP TRIGGER IF EXISTS ZQ_AUTOR_%1 ON %1").arg(table));
        m.postgresOnly(QStringLiteral("CREATE TRIGGER ZQ_AUTOR_%1 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION ZQ_AUTOR_TEKSTU(%2)")
                           .arg(table, arguments.join(QStringLiteral(", "))));
    }
}

namespace {

// The texts to which the previous version's step 1010 gave their row's one
// writer, before the choices had writers (step 1060): those the row's
// trigger watched, and the definition's own amount, which it never watched.
QHash<QString, QStringList> earlierStepTexts()
{
    QHash<QString, QStringList> texts = rowWriterTexts();
    texts[QStringLiteral("QJS_DEFINICJA_DEKRETU")] << QStringLiteral("KWOTA_WLASNA");
    return texts;
}

// Where step 1010 ran apart from step 1060, it was the previous version's:
// it gave every text of a row the row's one writer (the owner among them,
// whose change of an account made another role's description the owner's
// row), and writes since then, recorded by the same columns, cannot be told
// from what it set. So every writer it could have set is not known ("");
// the owner takes as its own what it has read (its program lists them), and
// another role's text written after this upgrade is that role's again.
void forgetEarlierStepWriters(MigrationContext &m)
{
    if (m.engine() != Engine::PostgreSQL || m.appliedTogether(1010, 1060))
        return;
    const QHash<QString, QStringList> texts = earlierStepTexts();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        QStringList unknown;
        for (const QString &column : it.value())
            unknown << QStringLiteral("%1 = ''").arg(writerColumn(column));
        m.exec(QStringLiteral("DROP TRIGGER IF EXISTS ZQ_AUTOR_%1 ON %1").arg(it.key()));
        m.exec(QStringLiteral("UPDATE %1 SET %2").arg(it.key(), unknown.join(QStringLiteral(", "))));
    }
    recordWriters(m);
}

} // namespace

// Step 975 recorded one writer per row; step 1010 records one per text, also
// for a database that never had the first; step 1060 the writers of the
// choices and the switches beside the texts' (NULL: not known, for rows
// written before it); step 1070 forgets what the previous version's step 1010
// set.
const MigrationRegistrar textWriters({975, QStringLiteral("Autor każdego tekstu procedury, formuły, warunku i definicji parametru"),
                                      [](MigrationContext &) {}});
const MigrationRegistrar writerPerTextStep({1010, QStringLiteral("Autor każdej kolumny tekstu procedury, formuły, warunku i definicji parametru"),
                                            writerPerText});
const MigrationRegistrar choiceWriters({1060, QStringLiteral("Autor wyboru typu kwoty, opisu, rodzaju warunku, akcji i parametru w schemacie"),
                                        recordWriters});
const MigrationRegistrar earlierStepWriters({1070, QStringLiteral("Autorzy tekstów nadani przez poprzednią wersję od autora wiersza nieznani"),
                                             forgetEarlierStepWriters});

} // namespace server::schema
