#include "WrittenTextList.h"

#include "Migrations.h"
#include "TextWriters.h"

#include "server/Trust.h"

#include <QHash>

namespace server::schema {

namespace {

// Where a row of a listed table stands in the windows: its table under
// alias X with what it joins, the schema and data source it belongs to (SQL;
// NULL where none) and a sentence of where a bookkeeper finds it.
struct RowPlace {
    QString joins;
    QString schema;
    QString source;
    QString place;
};

QString account(const QString &column) { return QStringLiteral("COALESCE(NULLIF(SUBSTR(TRIM(%1), 1, 40), ''), '—')").arg(column); }

const QString kTypeName = QStringLiteral(
    "COALESCE('typ dokumentu „' || TRIM(T.TYP_DOKUMENTU) || ' ' || TRIM(COALESCE(T.NAZWA, '')) || '”', 'typ dokumentu, którego już nie ma')");
const QString kMeta = QStringLiteral("'Metadefinicje, ' || ") + kTypeName;

// A posting definition D, its schema's type Q, the type T and the schema S.
QString definitionJoins(const QString &definition)
{
    return QStringLiteral("LEFT JOIN QJS_DEFINICJA_DEKRETU D ON D.ID_DEFINICJI = %1 LEFT JOIN QJS_TYP_DOK Q ON Q.ID_QJS_TYP_DOK = D.ID_QJS_TYP_DOK "
                          "LEFT JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = Q.ID_TYPU_DOK LEFT JOIN QJS_SCHEMAT_KSIEGOWANIA S ON S.ID_SCHEMATU = D.ID_SCHEMATU ")
        .arg(definition);
}

QString definitionPlace()
{
    return kTypeName + QStringLiteral(" || ', definicja dekretu ' || COALESCE(TRIM(D.TYP_DEKRETU), '') || ' (Dt ' || %1 || ', Ct ' || %2 || ')'")
                           .arg(account(QStringLiteral("D.KONTO_WN")), account(QStringLiteral("D.KONTO_MA")));
}

QString named(const QString &what, const QString &name) { return QStringLiteral(" || ', %1 „' || COALESCE(TRIM(%2), '') || '”'").arg(what, name); }

const QHash<QString, RowPlace> &rowPlaces()
{
    static const QHash<QString, RowPlace> places = [] {
        QHash<QString, RowPlace> p;
        const QString metaType = QStringLiteral("LEFT JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = X.ID_TYPU_DOK ");
        const QString metaSource = QStringLiteral("T.ID_QJ_ZRDANYCH");
        const QString schemaSource = QStringLiteral("S.ID_QJ_ZRDANYCH");
        p.insert(QStringLiteral("ZQ_PROCEDURA"), {QStringLiteral("LEFT JOIN QJS_SCHEMAT_KSIEGOWANIA S ON S.ID_SCHEMATU = X.ID_SCHEMATU "),
                                                  QStringLiteral("S.ID_SCHEMATU"), schemaSource,
                                                  QStringLiteral("'procedura „' || X.NAZWA || '”'")});
        p.insert(QStringLiteral("QJD_DEFINICJA_ZMIENNEJ"), {QString(), QStringLiteral("NULL"), QStringLiteral("X.ID_QJ_ZRDANYCH"),
                                                            QStringLiteral("'Definicje zmiennych, zmienna „' || X.NAZWA_SQL || '”'")});
        p.insert(QStringLiteral("QJD_TYP_OPISU"), {metaType, QStringLiteral("NULL"), metaSource, kMeta + named(QStringLiteral("typ opisu"), QStringLiteral("X.NAZWA"))});
        p.insert(QStringLiteral("QJD_TYP_KWOTY"), {metaType, QStringLiteral("NULL"), metaSource, kMeta + named(QStringLiteral("typ kwoty"), QStringLiteral("X.NAZWA"))});
        p.insert(QStringLiteral("QJS_TYP_DOK"), {QStringLiteral("LEFT JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = X.ID_TYPU_DOK "
                                                                "LEFT JOIN QJS_SCHEMAT_KSIEGOWANIA S ON S.ID_SCHEMATU = X.ID_SCHEMATU "),
                                                 QStringLiteral("S.ID_SCHEMATU"), schemaSource, kTypeName});
        p.insert(QStringLiteral("QJS_DEFINICJA_DEKRETU"), {definitionJoins(QStringLiteral("X.ID_DEFINICJI")), QStringLiteral("S.ID_SCHEMATU"),
                                                           schemaSource, definitionPlace()});
        p.insert(QStringLiteral("QJS_SCHEMAT_MPK"), {definitionJoins(QStringLiteral("X.ID_DEFINICJI")), QStringLiteral("S.ID_SCHEMATU"), schemaSource,
                                                     definitionPlace() + named(QStringLiteral("schemat MPK"), QStringLiteral("X.NAZWA"))});
        p.insert(QStringLiteral("QJS_WARUNEK_DEKR"),
                 {QStringLiteral("LEFT JOIN QJS_GRUPA_WARUNKOW G ON G.ID_GRUPY = X.ID_GRUPY ") + definitionJoins(QStringLiteral("G.ID_DEFINICJI")),
                  QStringLiteral("S.ID_SCHEMATU"), schemaSource, definitionPlace() + named(QStringLiteral("grupa warunków"), QStringLiteral("G.NAZWA"))});
        p.insert(QStringLiteral("QJS_WARUNEK_MPK"),
                 {QStringLiteral("LEFT JOIN QJS_GRUPA_WARUNKOW_MPK G ON G.ID_GRUPY = X.ID_GRUPY LEFT JOIN QJS_SCHEMAT_MPK M ON M.ID_SCHEMATU = G.ID_SCHEMATU ")
                      + definitionJoins(QStringLiteral("M.ID_DEFINICJI")),
                  QStringLiteral("S.ID_SCHEMATU"), schemaSource,
                  definitionPlace() + named(QStringLiteral("schemat MPK"), QStringLiteral("M.NAZWA")) + named(QStringLiteral("grupa warunków"), QStringLiteral("G.NAZWA"))});
        p.insert(QStringLiteral("QJS_WART_DOD_DEKR"), {definitionJoins(QStringLiteral("X.ID_DEFINICJI")), QStringLiteral("S.ID_SCHEMATU"), schemaSource,
                                                       definitionPlace()});
        const QString parameterJoins = QStringLiteral("LEFT JOIN QJS_TYP_DOK Q ON Q.ID_QJS_TYP_DOK = I.ID_QJS_TYP_DOK LEFT JOIN QJD_TYP_DOK T "
                                                      "ON T.ID_TYPU_DOK = Q.ID_TYPU_DOK LEFT JOIN QJS_SCHEMAT_KSIEGOWANIA S ON S.ID_SCHEMATU = I.ID_SCHEMATU "
                                                      "LEFT JOIN QJD_OBIEKTY_INNE O ON O.ID_OBIEKTU = I.ID_OBIEKTU ");
        const QString parameterPlace = kTypeName + named(QStringLiteral("ustawienie parametru"), QStringLiteral("O.NAZWA"));
        p.insert(QStringLiteral("QJS_DEFINICJA_INNE"), {QStringLiteral("LEFT JOIN QJS_DEFINICJA_INNE I ON I.ID_DEFINICJI = X.ID_DEFINICJI ") + parameterJoins,
                                                        QStringLiteral("S.ID_SCHEMATU"), schemaSource, parameterPlace});
        p.insert(QStringLiteral("QJS_WARUNEK_INNE"), {QStringLiteral("LEFT JOIN QJS_DEFINICJA_INNE I ON I.ID_DEFINICJI = X.ID_DEFINICJI ") + parameterJoins,
                                                      QStringLiteral("S.ID_SCHEMATU"), schemaSource, parameterPlace});
        for (const char *suffix : {"DEKR", "MPK", "INNE"})
            p.insert(QStringLiteral("QJD_RODZAJ_WARUNKU_") + QLatin1String(suffix),
                     {metaType, QStringLiteral("NULL"), metaSource, kMeta + named(QStringLiteral("definicja warunku"), QStringLiteral("X.NAZWA"))});
        p.insert(QStringLiteral("QJD_OBIEKTY_INNE"), {metaType, QStringLiteral("NULL"), metaSource,
                                                      kMeta + named(QStringLiteral("parametr księgowania"), QStringLiteral("X.NAZWA"))});
        p.insert(QStringLiteral("QJD_FUNKCJE_INNE"),
                 {QStringLiteral("LEFT JOIN QJD_OBIEKTY_INNE O ON O.ID_OBIEKTU = X.ID_OBIEKTU LEFT JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = O.ID_TYPU_DOK "),
                  QStringLiteral("NULL"), metaSource,
                  kMeta + named(QStringLiteral("parametr księgowania"), QStringLiteral("O.NAZWA")) + named(QStringLiteral("wartość"), QStringLiteral("X.NAZWA"))});
        p.insert(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), {metaType, QStringLiteral("NULL"), metaSource,
                                                              kMeta + named(QStringLiteral("akcja dodatkowa"), QStringLiteral("X.NAZWA"))});
        p.insert(QStringLiteral("QJD_WART_DOD_DEKR"),
                 {QStringLiteral("LEFT JOIN QJD_RODZAJ_WART_DOD_DEKR R ON R.ID_RODZAJU_WART = X.ID_RODZAJU_WART "
                                 "LEFT JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = R.ID_TYPU_DOK "),
                  QStringLiteral("NULL"), metaSource,
                  kMeta + named(QStringLiteral("akcja dodatkowa"), QStringLiteral("R.NAZWA")) + named(QStringLiteral("wartość"), QStringLiteral("X.NAZWA"))});
        return p;
    }();
    return places;
}

// What a choice picks, as the list shows it: the row it picks (under alias C) and how it reads.
struct Chosen {
    QString join;
    QString shown;
};

Chosen chosen(const StoredText &text)
{
    const QString condition = QStringLiteral("CASE WHEN X.CZY_NEGACJA = 1 THEN 'nie: ' ELSE '' END || COALESCE(C.NAZWA, '') || ' ' || "
                                             "COALESCE(X.OPERATOR, '') || ' ' || COALESCE(X.WARTOSC, '') || ' (zmienna ' || "
                                             "COALESCE(C.NAZWA_ZMIENNEJ, '') || ')'");
    const QString described = QStringLiteral("'typ opisu „' || COALESCE(C.NAZWA, '') || '”: ' || COALESCE(C.FORMULA, '')");
    const QString join = QStringLiteral("LEFT JOIN %1 C ON C.%2 = X.%2 ");
    if (text.column == QLatin1String("ID_TYPU_OPISU"))
        return {join.arg(QStringLiteral("QJD_TYP_OPISU"), text.column), described};
    if (text.column == QLatin1String("ID_TYPU_KWOTY"))
        return {join.arg(QStringLiteral("QJD_TYP_KWOTY"), text.column),
                QStringLiteral("'typ kwoty „' || COALESCE(C.NAZWA, '') || '”: ' || COALESCE(C.FORMULA_SQL, '')")};
    if (text.column == QLatin1String("ID_RODZAJU_WARUNKU"))
        return {join.arg(QStringLiteral("QJD_RODZAJ_WARUNKU_") + text.table.section(QLatin1Char('_'), 2), text.column), condition};
    if (text.column == QLatin1String("ID_RODZAJU_WART"))
        return {join.arg(QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), text.column),
                QStringLiteral("COALESCE(C.NAZWA, '') || ': ' || COALESCE(X.WARTOSC, '')")};
    return {join.arg(QStringLiteral("QJD_OBIEKTY_INNE"), text.column), QStringLiteral("COALESCE(C.NAZWA, '') || ': ' || COALESCE(X.WARTOSC, '')")};
}

// The list's row of a text: its place in the list of texts, then its row's
// key, a number, or 36 bits of the digest of a key of text.
QString rowId(int index, const StoredText &text)
{
    const QStringList key = text.keyColumns();
    const QString number = key.size() == 1 && key.first().startsWith(QLatin1String("ID_"))
                               ? QStringLiteral("CAST(X.%1 AS BIGINT)").arg(key.first())
                               : QStringLiteral("CAST(CAST('x' || SUBSTR(MD5(%1), 1, 9) AS BIT(36)) AS BIGINT)").arg(text.keyText(QStringLiteral("X")));
    return QStringLiteral("CAST(%1 AS BIGINT) * 1000000000000 + %2").arg(index + 1).arg(number);
}

void makeList(MigrationContext &m)
{
    m.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(kWrittenTextList));
    if (m.engine() == Engine::SQLite) {
        m.exec(QStringLiteral("CREATE VIEW %1 AS SELECT 0 AS ID, '' AS TABELA, '' AS KOLUMNA, '' AS KLUCZ, 0 AS WYBOR, 0 AS ID_FIRMY, "
                              "0 AS ID_ZRODLA, '' AS ZRODLO, 0 AS ID_SCHEMATU, '' AS SCHEMAT, '' AS MIEJSCE, '' AS POLE, '' AS TEKST, '' AS AUTOR, "
                              "'' AS STAN WHERE 1 = 0")
                   .arg(kWrittenTextList));
        return;
    }
    const QString trusted = server::trustedRoleSql(QStringLiteral("R.oid"), server::programOwnerSql(server::currentSchemaSql()));
    QStringList selects;
    const QList<StoredText> &texts = storedTexts();
    for (int i = 0; i < texts.size(); ++i) {
        const StoredText &text = texts[i];
        const RowPlace &place = rowPlaces()[text.table];
        const Chosen pick = text.choice ? chosen(text) : Chosen{QString(), QStringLiteral("COALESCE(CAST(X.%1 AS TEXT), '')").arg(text.column)};
        selects << QStringLiteral(
                       "SELECT %1 AS ID, CAST('%2' AS VARCHAR(64)) AS TABELA, CAST('%3' AS VARCHAR(64)) AS KOLUMNA, CAST(%4 AS TEXT) AS KLUCZ, "
                       "%5 AS WYBOR, CAST(COALESCE(S2.ID_FIRMY, Z.ID_FIRMY) AS INTEGER) AS ID_FIRMY, CAST(Z.ID_QJ_ZRDANYCH AS INTEGER) AS ID_ZRODLA, "
                       "CAST(COALESCE(Z.NAZWA, '') AS TEXT) AS ZRODLO, CAST(S2.ID_SCHEMATU AS INTEGER) AS ID_SCHEMATU, "
                       "CAST(COALESCE(S2.NAZWA_SCHEMATU, '') AS TEXT) AS SCHEMAT, CAST(%6 AS TEXT) AS MIEJSCE, CAST('%7' AS TEXT) AS POLE, "
                       "CAST(%8 AS TEXT) AS TEKST, CAST(COALESCE(X.%9, '') AS TEXT) AS AUTOR, CAST(%10 AS TEXT) AS STAN "
                       "FROM %2 X %11%12LEFT JOIN QJS_SCHEMAT_KSIEGOWANIA S2 ON S2.ID_SCHEMATU = %13 LEFT JOIN QJ_ZRDANYCH Z ON Z.ID_QJ_ZRDANYCH = %14 "
                       "WHERE NOT COALESCE((SELECT %15 FROM pg_catalog.pg_roles R WHERE R.rolname = X.%9), FALSE)")
                       .arg(rowId(i, text), text.table, text.column, text.keyText(QStringLiteral("X")), text.choice ? QStringLiteral("1") : QStringLiteral("0"),
                            place.place, QString(text.caption).replace(QLatin1Char('\''), QLatin1String("''")), pick.shown, text.writerColumn())
                       .arg(text.stateText(QStringLiteral("X")), place.joins, pick.join, place.schema,
                            place.source, trusted);
    }
    m.exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(kWrittenTextList, selects.join(QStringLiteral(" UNION ALL "))));
}

const MigrationRegistrar writtenTextList({1071, QStringLiteral("Lista tekstów i wyborów schematów innych autorów albo autora nieznanego"), makeList});

} // namespace

void listWrittenTexts(MigrationContext &m) { makeList(m); }

} // namespace server::schema
