// The server procedures behind the meta-definition form: storing an extra
// action or a posting parameter with its value list, and building the value
// list of an "FBL" definition from its query. Each call is one transaction.
#include "server/Procedures.h"

#include "platform/sql/ConditionCheck.h"
#include "platform/sql/TypedSql.h"

#include <QRegularExpression>

namespace server::procedures {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

constexpr int kActionKind = 2;
constexpr int kParameterKind = 5;
constexpr int kInsert = 1;
constexpr int kChange = 2;

// What differs between the two kinds of meta definition.
struct DefinitionTable {
    QString table;
    QString id;
    QString fzdColumn;
    QString valueTable;
    QString valueId;
};

const DefinitionTable &tableOf(qint64 kind)
{
    static const DefinitionTable action{QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR"), QStringLiteral("ID_RODZAJU_WART"),
                                        QStringLiteral("FUNKCJA_ZD"), QStringLiteral("QJD_WART_DOD_DEKR"), QStringLiteral("ID_WART_DOD")};
    static const DefinitionTable parameter{QStringLiteral("QJD_OBIEKTY_INNE"), QStringLiteral("ID_OBIEKTU"),
                                           QStringLiteral("NAZWA_ZMIENNEJ_O"), QStringLiteral("QJD_FUNKCJE_INNE"),
                                           QStringLiteral("ID_FUNKCJI")};
    if (kind == kActionKind)
        return action;
    if (kind == kParameterKind)
        return parameter;
    throw SqlError(QStringLiteral("Nieprawidłowy rodzaj metadefinicji: %1.").arg(kind));
}

// The stored list becomes the user's work rows of the definition: rows that
// carry a stored value's id change it, stored values without a row go, and
// the other rows are added.
void replaceValueList(Database &db, const DefinitionTable &t, qint64 definition, qint64 workId, qint64 user)
{
    const QVariantList work{workId, user};
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 NOT IN (SELECT ID_WARTOSCI FROM QJD_WARTOSCI_TEMP "
                           "WHERE ID_RODZAJU = ? AND ID_SESJI = ? AND ID_WARTOSCI <> 0)")
                .arg(t.valueTable, t.id, t.valueId),
            QVariantList{definition} + work);
    const auto rows = db.select(QStringLiteral("SELECT ID_WARTOSCI, NAZWA, ZMIENNA_WYRAZENIE FROM QJD_WARTOSCI_TEMP "
                                               "WHERE ID_RODZAJU = ? AND ID_SESJI = ? ORDER BY ID_WARTOSCI_TEMP"),
                                work);
    for (const QVariantList &row : rows.rows) {
        const qint64 value = row[0].toLongLong();
        const QVariantList fields{row[1].toString().left(49), row[2].toString()};
        if (value != 0 && db.execCount(QStringLiteral("UPDATE %1 SET NAZWA = ?, NAZWA_ZMIENNEJ_F = ? WHERE %2 = ? AND %3 = ?")
                                           .arg(t.valueTable, t.valueId, t.id),
                                       fields + QVariantList{value, definition})
                              > 0)
            continue;
        db.exec(QStringLiteral("INSERT INTO %1 (%2, NAZWA, NAZWA_ZMIENNEJ_F) VALUES (?, ?, ?)").arg(t.valueTable, t.id),
                QVariantList{definition} + fields);
    }
}

// KB_LusorZapiszDefinicjeMetaLusor(request, definition, kind, document type, name, FPD function,
// FPD code, FZD text, FZD code, description, for lines, for headers, SQL, declare variable, user).
Rows saveMetaDefinition(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 request = call.integer(0);
    const qint64 definition = call.integer(1);
    const DefinitionTable &t = tableOf(call.integer(2));
    const qint64 type = call.integer(3);
    const QString name = call.text(4).trimmed();
    const QString fpdCode = call.text(6).trimmed();
    const qint64 user = call.integer(14);
    if (name.isEmpty())
        throw SqlError(QStringLiteral("Metadefinicja musi mieć nazwę."));
    if (db.select(QStringLiteral("SELECT 1 FROM QJD_TYP_DOK WHERE ID_TYPU_DOK = ?"), {type}).isEmpty())
        throw SqlError(QStringLiteral("Typ dokumentu o identyfikatorze %1 nie istnieje.").arg(type));

    const bool action = t.table == QStringLiteral("QJD_RODZAJ_WART_DOD_DEKR");
    QStringList columns{QStringLiteral("NAZWA"), QStringLiteral("FUNKCJA_PD"), QStringLiteral("TYP_FPD"), t.fzdColumn,
                        QStringLiteral("TYP_FZD"), QStringLiteral("OPIS"), QStringLiteral("SQL"), QStringLiteral("DEKLARACJA_ZMIENNEJ")};
    QVariantList values{name.left(48), call.text(5).left(100), fpdCode.left(4), action ? call.text(7).left(1000) : call.text(7),
                        call.text(8).trimmed().left(4), call.text(9).left(99), call.text(12).left(499), call.integer(13) != 0 ? 1 : 0};
    if (action) {
        columns << QStringLiteral("RODZ_DLA_POZYCJI") << QStringLiteral("RODZ_DLA_NAGLOWKA");
        values << (call.integer(10) != 0 ? 1 : 0) << (call.integer(11) != 0 ? 1 : 0);
    }

    qint64 id = definition;
    if (request == kInsert) {
        QStringList marks(columns.size() + 1, QStringLiteral("?"));
        // A new posting parameter is one of the document's parameters.
        if (!action) {
            columns << QStringLiteral("DOTYCZY");
            values << 1;
            marks << QStringLiteral("?");
        }
        id = db.insertReturningId(QStringLiteral("INSERT INTO %1 (ID_TYPU_DOK, %2) VALUES (%3) RETURNING %4")
                                      .arg(t.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), t.id),
                                  QVariantList{type} + values);
    } else if (request == kChange) {
        QStringList sets;
        for (const QString &column : columns)
            sets << column + QStringLiteral(" = ?");
        if (db.execCount(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND ID_TYPU_DOK = ?").arg(t.table, sets.join(QStringLiteral(", ")), t.id),
                         values + QVariantList{definition, type})
            == 0)
            throw SqlError(QStringLiteral("Metadefinicja o identyfikatorze %1 nie istnieje.").arg(definition));
    } else {
        throw SqlError(QStringLiteral("Nieprawidłowe żądanie zapisu metadefinicji: %1.").arg(request));
    }

    // Only the two list kinds keep a list; any other kind drops a former one.
    if (fpdCode == QStringLiteral("LW") || fpdCode == QStringLiteral("LZ"))
        replaceValueList(db, t, id, definition, user);
    else
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(t.valueTable, t.id), {id});
    db.exec(QStringLiteral("DELETE FROM QJD_WARTOSCI_TEMP WHERE ID_RODZAJU = ? AND ID_SESJI = ?"), {definition, user});
    return singleRow({t.id}, {id});
}

// The user's query as one read-only SELECT: a trailing ";" is dropped; any
// other statement, or a second one, is refused, and so is what a typed
// condition may not hold (a function off the shared list, a system catalog).
// The query is run as a subquery, in a read-only scope.
QString checkedListQuery(const QString &text)
{
    QString sql = text.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    static const QRegularExpression select(QStringLiteral("^SELECT\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!select.match(sql).hasMatch() || sql.contains(QLatin1Char(';')))
        throw SqlError(QStringLiteral("Formuła listy wartości musi być jednym zapytaniem SELECT."));
    if (const QString fault = platform::sql::conditionFault(sql); !fault.isEmpty())
        throw SqlError(fault);
    return sql;
}

// KB_LusorBudujListeWartosciDodatkowych(user, function, context, firm, fiscal year, SQL): the
// query's rows (value, description) become KOMUNIKAT rows of the user and context;
// "@id_firmy" and "@id_lata_obrot" in the query stand for the firm and the year.
Rows buildValueList(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 user = call.integer(0);
    const QString context = call.text(2).left(20);
    QString sql = checkedListQuery(call.text(5));

    QVariantList bound;
    static const QRegularExpression parameter(QStringLiteral("@(id_firmy|id_lata_obrot)\\b"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = parameter.globalMatch(sql); it.hasNext();)
        bound << (it.next().captured(1).compare(QStringLiteral("id_firmy"), Qt::CaseInsensitive) == 0 ? call.integer(3) : call.integer(4));
    sql.replace(parameter, QStringLiteral("?"));

    if (const QString fault = platform::sql::parsedConditionFault(db, sql); !fault.isEmpty())
        throw SqlError(fault);
    db.exec(QStringLiteral("DELETE FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? AND KONTEKST = ?"), {user, context});
    Rows rows;
    try {
        platform::sql::ReadOnlyScope readOnly(db);
        rows = db.select(QStringLiteral("SELECT * FROM (%1) LISTA").arg(sql), bound);
    } catch (const SqlError &e) {
        throw SqlError(QStringLiteral("Nie odczytano listy wartości. %1").arg(platform::sql::ReadOnlyScope::faultText(db, e)));
    }
    if (rows.columns.size() < 2)
        throw SqlError(QStringLiteral("Zapytanie musi zwracać dwie kolumny: wartość i jej opis."));
    for (const QVariantList &row : rows.rows)
        db.exec(QStringLiteral("INSERT INTO KOMUNIKAT (ID_UZYTKOWNIKA, KONTEKST, TEKST1, TEKST2) VALUES (?, ?, ?, ?)"),
                {user, context, row[0].toString().left(1000), row[1].toString().left(1000)});
    return {};
}

const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("KB_LusorZapiszDefinicjeMetaLusor"),
                        QStringList{"tryb", "id_definicji", "rodzaj", "id_typu_dok", "nazwa", "funkcja_pd", "typ_fpd", "funkcja_zd",
                                    "typ_fzd", "opis", "dla_pozycji", "dla_naglowka", "sql", "deklaracja_zmiennej", "id_uzytkownika"},
                        saveMetaDefinition}),
    ProcedureRegistrar({QStringLiteral("KB_LusorBudujListeWartosciDodatkowych"),
                        QStringList{"id_uzytkownika", "funkcja", "kontekst", "id_firmy", "id_lata_obrot", "sql"}, buildValueList}),
};

} // namespace

} // namespace server::procedures
