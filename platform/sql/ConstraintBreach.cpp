#include "ConstraintBreach.h"

#include "SqlLexer.h"

#include <QCoreApplication>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace platform::sql {

namespace {

using Kind = ConstraintBreach::Kind;

QString pgField(const PGresult *result, int field)
{
    const char *value = PQresultErrorField(const_cast<PGresult *>(result), field);
    return value ? QString::fromUtf8(value) : QString();
}

// PostgreSQL folds a name written without quotes to lower case; written in
// capitals, as the program and its administrators write names, it names the
// same object. A name that keeps capitals was quoted and stays as it is.
QString asWritten(const QString &name) { return name == name.toLower() ? name.toUpper() : name; }

// The rows of a statement on the SQLite connection, its values bound as texts.
QList<QStringList> sqliteRows(sqlite3 *db, const char *sql, const QStringList &values)
{
    QList<QStringList> rows;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray utf8 = values[i].toUtf8();
            sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            rows << row;
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

// The one table whose text declares a constraint of the name (SQLite keeps
// a CHECK's name nowhere else); empty where none or several do.
QString sqliteTableDeclaring(sqlite3 *db, const QString &constraint)
{
    QStringList found;
    const auto rows = sqliteRows(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND instr(upper(sql), upper(?1)) > 0",
                                 {constraint});
    for (const QStringList &row : rows) {
        const QString &sql = row.value(1);
        const auto tokens = significantTokens(sql);
        if (!tokens)
            continue;
        for (size_t i = 0; i + 1 < tokens->size(); ++i) {
            const SqlToken &word = (*tokens)[i];
            const SqlToken &name = (*tokens)[i + 1];
            if (!word.is(SqlToken::Word) || tokenText(sql, word).compare(QLatin1String("CONSTRAINT"), Qt::CaseInsensitive) != 0)
                continue;
            const QString named = name.is(SqlToken::QuotedName) ? unquoted(sql, name) : tokenText(sql, name);
            if (named.compare(constraint, Qt::CaseInsensitive) == 0) {
                found << row.value(0);
                break;
            }
        }
    }
    return found.size() == 1 ? found.first() : QString();
}

// The one table whose text holds a CHECK's condition as SQLite quotes it
// for a CHECK without a name; empty where none or several do.
QString sqliteTableChecking(sqlite3 *db, const QString &condition)
{
    const auto rows = sqliteRows(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND instr(sql, ?1) > 0", {condition});
    return rows.size() == 1 ? rows.first().value(0) : QString();
}

// The unique index made by CREATE UNIQUE INDEX over exactly these columns of
// the table; empty for a key declared with the table, which SQLite keeps
// under a name of its own.
QString sqliteUniqueIndexOn(sqlite3 *db, const QString &table, const QStringList &columns)
{
    const auto sameColumns = [&columns](QStringList indexed) {
        if (indexed.size() != columns.size())
            return false;
        for (const QString &column : columns)
            if (indexed.removeIf([&column](const QString &c) { return c.compare(column, Qt::CaseInsensitive) == 0; }) != 1)
                return false;
        return true;
    };
    for (const QStringList &index : sqliteRows(db, "SELECT name FROM pragma_index_list(?1) WHERE \"unique\" = 1 AND origin = 'c'", {table})) {
        QStringList indexed;
        for (const QStringList &column : sqliteRows(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", {index.value(0)}))
            indexed << column.value(0);
        if (sameColumns(indexed))
            return index.value(0);
    }
    return {};
}

} // namespace

QString breachText(const ConstraintBreach &breach)
{
    QString rule;
    QString why;
    switch (breach.kind) {
    case Kind::None:
        return {};
    case Kind::Check:
        rule = !breach.constraint.isEmpty() ? QStringLiteral("„%1”").arg(breach.constraint)
               : breach.condition.isEmpty() ? QStringLiteral("CHECK")
                                            : QStringLiteral("CHECK (%1)").arg(breach.condition);
        why = QCoreApplication::translate("sql", "wiersz nie spełnia jego warunku.");
        break;
    case Kind::NotNull:
        rule = QCoreApplication::translate("sql", "NOT NULL kolumny „%1”").arg(breach.columns);
        why = QCoreApplication::translate("sql", "kolumna musi mieć wartość.");
        break;
    case Kind::Unique:
        rule = !breach.constraint.isEmpty() ? QStringLiteral("„%1”").arg(breach.constraint)
               : breach.columns.isEmpty()   ? QStringLiteral("UNIQUE")
                                            : QCoreApplication::translate("sql", "UNIQUE kolumn „%1”").arg(breach.columns);
        why = QCoreApplication::translate("sql", "wartość, która może wystąpić tylko raz, już jest w tabeli.");
        break;
    case Kind::ForeignKey:
        rule = breach.constraint.isEmpty() ? QStringLiteral("FOREIGN KEY") : QStringLiteral("„%1”").arg(breach.constraint);
        why = QCoreApplication::translate("sql", "wiersz, do którego się odwołuje, nie istnieje albo inny wiersz wciąż się do niego odwołuje.");
        break;
    }
    const QString ofTable = breach.table.isEmpty() ? QString() : QCoreApplication::translate("sql", " tabeli „%1”").arg(breach.table);
    return QCoreApplication::translate("sql", "Ograniczenie %1%2 odrzuciło zapis: %3").arg(rule, ofTable, why);
}

ConstraintBreach postgresBreach(const void *result)
{
    const auto *r = static_cast<const PGresult *>(result);
    if (!r)
        return {};
    static const QHash<QString, Kind> kinds{{QStringLiteral("23514"), Kind::Check},
                                            {QStringLiteral("23502"), Kind::NotNull},
                                            {QStringLiteral("23505"), Kind::Unique},
                                            {QStringLiteral("23503"), Kind::ForeignKey}};
    const Kind kind = kinds.value(pgField(r, PG_DIAG_SQLSTATE), Kind::None);
    const QString table = pgField(r, PG_DIAG_TABLE_NAME);
    if (kind == Kind::None || table.isEmpty())
        return {};
    return {kind, asWritten(table), asWritten(pgField(r, PG_DIAG_CONSTRAINT_NAME)), asWritten(pgField(r, PG_DIAG_COLUMN_NAME)), {}};
}

ConstraintBreach sqliteBreach(void *connection, int code, const QString &message)
{
    auto *db = static_cast<sqlite3 *>(connection);
    if ((code & 0xff) != SQLITE_CONSTRAINT)
        return {};
    if (code == SQLITE_CONSTRAINT && db)
        code = sqlite3_extended_errcode(db);
    // SQLite's own wording, the same in every locale: "<KIND> constraint failed[: names]".
    const QString names = message.section(QStringLiteral("constraint failed: "), 1);
    switch (code) {
    case SQLITE_CONSTRAINT_CHECK: {
        // The name of a named CHECK, else its condition.
        const auto tokens = significantTokens(names);
        if (tokens && tokens->size() == 1 && (tokens->front().is(SqlToken::Word) || tokens->front().is(SqlToken::QuotedName)))
            return {Kind::Check, db ? sqliteTableDeclaring(db, names) : QString(), names, {}, {}};
        return {Kind::Check, db ? sqliteTableChecking(db, names) : QString(), {}, {}, names};
    }
    case SQLITE_CONSTRAINT_NOTNULL:
        return {Kind::NotNull, names.section(QLatin1Char('.'), 0, 0), {}, names.section(QLatin1Char('.'), 1), {}};
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: {
        // "index 'NAME'" for an index over expressions, else "TABLE.COLUMN, …".
        if (names.startsWith(QLatin1String("index '")) && names.endsWith(QLatin1Char('\''))) {
            const QString index = names.mid(7, names.size() - 8);
            const auto table = db ? sqliteRows(db, "SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = ?1 COLLATE NOCASE", {index})
                                  : QList<QStringList>();
            return {Kind::Unique, table.value(0).value(0), index, {}, {}};
        }
        QString table;
        QStringList columns;
        for (const QString &column : names.split(QStringLiteral(", "))) {
            table = column.section(QLatin1Char('.'), 0, 0);
            columns << column.section(QLatin1Char('.'), 1);
        }
        return {Kind::Unique, table, db ? sqliteUniqueIndexOn(db, table, columns) : QString(), columns.join(QStringLiteral(", ")), {}};
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return {Kind::ForeignKey, {}, {}, {}, {}};
    default:
        return {};
    }
}

EngineError engineFailure(const QString &driverText, const QString &state, const ConstraintBreach &breach)
{
    if (!breach)
        return EngineError(driverText, state);
    return EngineError(breachText(breach), state, driverText);
}

} // namespace platform::sql
