/*
 * Compiles one SQLite statement, runs it repeatedly with new values and reads its rows. run()
 * binds every place and makes the first step at once, so a change takes effect without next().
 * next() hands over that step's outcome before it steps on, value() and keptText() read the
 * current row, and finish() resets. Strings and byte arrays are bound by pointer, so the values
 * given to run() must stay alive and unchanged while rows are being read. Failed engine calls end
 * in fail(), which throws.
 */
#include "SqliteStatement.h"

#include "ConstraintBreach.h"
#include "SqliteFunctions.h"
#include "TypedSql.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

namespace platform::sql {

// As Qt's SQLite driver binds a value: null texts, byte arrays and dates as
// NULL, int, bool, unsigned int and long long as integers, double as a real,
// date-times and times in its ISO form, everything else as its text.
int bindSqliteValue(void *raw, int index, const QVariant &value)
{
    auto *statement = static_cast<sqlite3_stmt *>(raw);
    const auto null = [&] { return sqlite3_bind_null(statement, index); };
    const auto text = [&](const QString &t, sqlite3_destructor_type lifetime) {
        return sqlite3_bind_text16(statement, index, t.constData(), int(t.size() * sizeof(QChar)), lifetime);
    };
    if (value.isNull())
        return null();
    switch (value.typeId()) {
    case QMetaType::QString: {
        // In Qt 6 QVariant::isNull() does not look into the string, so a null one is tested for
        // here. It is reached by reference because SQLITE_STATIC leaves SQLite reading its memory.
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
        // The text is a temporary, so SQLITE_TRANSIENT has SQLite copy it.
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
        // SqliteText gets its type id at run time and cannot be a case label. Its bytes are bound
        // as they are; a null pointer would bind NULL, so an empty text is given as "".
        if (value.metaType() == QMetaType::fromType<SqliteText>()) {
            const QByteArray &utf8 = static_cast<const SqliteText *>(value.constData())->utf8;
            return sqlite3_bind_text(statement, index, utf8.isEmpty() ? "" : utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        }
        return text(value.toString(), SQLITE_TRANSIENT);
    }
}

// SQLite reads a place without a value as NULL, so a list too short would otherwise run without an
// error.
void checkValueCount(qsizetype places, qsizetype count)
{
    if (places != count)
        throw SqlError(QCoreApplication::translate("sql", "Polecenie ma miejsc na wartości: %1, a podano wartości: %2.")
                           .arg(places)
                           .arg(count));
}

SqliteStatement::SqliteStatement(void *connection, const QString &sql) : m_connection(connection)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    // Only the first statement in the text is compiled, as the tail is not asked for. On an error
    // SQLite leaves statement null, so the throw has nothing to finalize.
    const int code = sqlite3_prepare_v3(static_cast<sqlite3 *>(connection), text.constData(), int(text.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK)
        fail(code);
    m_statement = statement;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(static_cast<sqlite3_stmt *>(m_statement)); }

void SqliteStatement::fail(int code)
{
    // The message belongs to the connection's latest call, so it is taken before anything else
    // uses the connection.
    const QString message = QString::fromUtf8(sqlite3_errmsg(static_cast<sqlite3 *>(m_connection)));
    const QString state = sqliteFailureCode(m_connection, code);
    throw engineFailure(message, state, sqliteBreach(m_connection, code, message));
}

void SqliteStatement::run(const QVariant *values, qsizetype count)
{
    bindAndStep(count, [values](qsizetype i) -> const QVariant & { return values[i]; });
}

// One value can fill several places: picks 2, 0, 2 bind pool[2], pool[0] and pool[2].
void SqliteStatement::run(const QVariant *pool, const int *picks, qsizetype count)
{
    bindAndStep(count, [pool, picks](qsizetype i) -> const QVariant & { return pool[picks[i]]; });
}

template <typename ValueAt>
void SqliteStatement::bindAndStep(qsizetype count, ValueAt valueAt)
{
    // SQLite refuses to bind to a statement that was stepped and not reset, so an earlier run is
    // finished first.
    auto *statement = static_cast<sqlite3_stmt *>(m_statement);
    // Every place gets a value below: a finished statement needs no reset.
    if (m_stepped)
        finish();
    checkValueCount(sqlite3_bind_parameter_count(statement), count);
    for (qsizetype i = 0; i < count; ++i)
        if (const int code = bindSqliteValue(statement, int(i) + 1, valueAt(i)); code != SQLITE_OK) {
            sqlite3_clear_bindings(statement);
            fail(code);
        }
    // m_started says that the first step's outcome still waits for next(); m_stepped says that a
    // reset is due before the next binding.
    m_started = true;
    m_stepped = true;
    const int code = sqlite3_step(statement);
    m_onRow = code == SQLITE_ROW;
    if (!m_onRow && code != SQLITE_DONE) {
        // The reset repeats the failed step's error code. Clearing drops the pointers to the
        // caller's values before the exception leaves.
        const int reset = sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        m_started = false;
        m_stepped = false;
        fail(reset != SQLITE_OK ? reset : code);
    }
}

// With two rows, the first call returns true for the step run() made, the second steps to row two,
// and the third reaches the end. Later calls return false without stepping, since another
// sqlite3_step would start the statement over.
bool SqliteStatement::next()
{
    if (m_started) {
        m_started = false;
        return m_onRow;
    }
    if (!m_onRow)
        return false;
    auto *statement = static_cast<sqlite3_stmt *>(m_statement);
    const int code = sqlite3_step(statement);
    m_onRow = code == SQLITE_ROW;
    if (!m_onRow && code != SQLITE_DONE) {
        const int reset = sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        fail(reset != SQLITE_OK ? reset : code);
    }
    return m_onRow;
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(static_cast<sqlite3_stmt *>(m_statement)); }

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(static_cast<sqlite3_stmt *>(m_statement), column));
}

QVariant SqliteStatement::value(int column) const
{
    return m_onRow ? sqliteValue(sqlite3_column_value(static_cast<sqlite3_stmt *>(m_statement), column)) : QVariant();
}

// Gives a text as UTF-8 that bindSqliteValue can bind again without a detour through UTF-16. The
// QVariant is invalid off a row, for another type, for broken UTF-8 or above maxBytes; a negative
// maxBytes sets no limit. The type is asked first because sqlite3_column_text may convert the
// value.
QVariant SqliteStatement::keptText(int column, qsizetype maxBytes) const
{
    auto *statement = static_cast<sqlite3_stmt *>(m_statement);
    if (!m_onRow || sqlite3_column_type(statement, column) != SQLITE_TEXT)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    const QByteArrayView bytes(text, sqlite3_column_bytes(statement, column));
    if ((maxBytes >= 0 && bytes.size() > maxBytes) || !bytes.isValidUtf8())
        return {};
    return QVariant::fromValue(SqliteText{bytes.toByteArray()});
}

// sqlite3_reset keeps the bindings, so they are cleared apart from it to drop the pointers to the
// caller's values. Its code is ignored, as it only repeats an error of the last step.
void SqliteStatement::finish()
{
    auto *statement = static_cast<sqlite3_stmt *>(m_statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    m_started = false;
    m_onRow = false;
    m_stepped = false;
}

} // namespace platform::sql
