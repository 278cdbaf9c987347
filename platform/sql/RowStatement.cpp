#include "RowStatement.h"

#include "SqlLexer.h"
#include "SqliteFunctions.h"
#include "TypedSql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace platform::sql {

namespace {

[[noreturn]] void fail(sqlite3 *handle, int code)
{
    throw EngineError(QString::fromUtf8(sqlite3_errmsg(handle)), QString::number(code));
}

// As Qt's SQLite driver binds a value: null texts, byte arrays and dates as
// NULL, int, bool, unsigned int and long long as integers, double as a real,
// date-times and times in its ISO form, everything else as its text. The
// values outlive the step, and the bindings are cleared after it.
int bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    const auto null = [&] { return sqlite3_bind_null(statement, index); };
    const auto text = [&](const QString &t, sqlite3_destructor_type lifetime) {
        return sqlite3_bind_text16(statement, index, t.constData(), int(t.size() * sizeof(QChar)), lifetime);
    };
    if (value.isNull())
        return null();
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString &string = *static_cast<const QString *>(value.constData());
        return string.isNull() ? null() : text(string, SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        return bytes.isNull() ? null()
                              : sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QDate:
        return value.toDate().isNull() ? null() : text(value.toString(), SQLITE_TRANSIENT);
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return time.isNull() ? null() : text(time.toString(u"hh:mm:ss.zzz"), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return moment.isNull() ? null() : text(moment.toString(Qt::ISODateWithMs), SQLITE_TRANSIENT);
    }
    default:
        return text(value.toString(), SQLITE_TRANSIENT);
    }
}

// A row of another width than the statement's places would leave places
// unbound (NULL on SQLite, the previous row's value on PostgreSQL).
void checkWidth(qsizetype places, qsizetype count)
{
    if (places != count)
        throw SqlError(QCoreApplication::translate("sql", "Polecenie ma miejsc na wartości: %1, a podano wartości: %2.")
                           .arg(places)
                           .arg(count));
}

} // namespace

RowStatement::RowStatement(Database &db, QString sql) : m_db(db), m_sql(std::move(sql)), m_sqlite(db.sqliteHandle()) {}

RowStatement::~RowStatement() { sqlite3_finalize(static_cast<sqlite3_stmt *>(m_statement)); }

void RowStatement::prepare()
{
    auto *handle = static_cast<sqlite3 *>(m_sqlite);
    const QByteArray text = m_sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int code = sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                                        nullptr);
    if (code != SQLITE_OK)
        fail(handle, code);
    m_statement = statement;
}

QVariant RowStatement::run(const QVariant *values, qsizetype count)
{
    if (!m_sqlite) {
        if (m_places < 0) {
            // Qt's driver keeps a value bound to a place from run to run.
            const SqlScan scan = scanSql(m_sql);
            m_places = std::count_if(scan.tokens.begin(), scan.tokens.end(), [&](const SqlToken &t) {
                return t.kind == SqlToken::Parameter && m_sql[t.start] == QLatin1Char('?');
            });
        }
        checkWidth(m_places, count);
        QSqlQuery &query = m_db.prepared(m_sql);
        for (qsizetype i = 0; i < count; ++i)
            query.bindValue(int(i), values[i]);
        execPrepared(query);
        QVariant first;
        if (query.isSelect() && query.next())
            first = query.value(0);
        query.finish();
        return first;
    }
    if (!m_statement)
        prepare();
    auto *handle = static_cast<sqlite3 *>(m_sqlite);
    auto *statement = static_cast<sqlite3_stmt *>(m_statement);
    checkWidth(sqlite3_bind_parameter_count(statement), count);
    for (qsizetype i = 0; i < count; ++i)
        if (const int code = bindValue(statement, int(i) + 1, values[i]); code != SQLITE_OK) {
            sqlite3_clear_bindings(statement);
            fail(handle, code);
        }
    // An INSERT makes all its changes at the first step, RETURNING or not.
    const int code = sqlite3_step(statement);
    QVariant first;
    if (code == SQLITE_ROW)
        first = sqliteValue(sqlite3_column_value(statement, 0));
    const int reset = sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        fail(handle, reset != SQLITE_OK ? reset : code);
    return first;
}

} // namespace platform::sql
