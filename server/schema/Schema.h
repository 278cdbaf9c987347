#pragma once

#include "platform/sql/ConnectionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// Tables are declared once, here in C++, and written as DDL for each engine.
namespace server::schema {

using platform::sql::Engine;

enum class ColumnType {
    Id,        // generated integer key
    BigId,     // generated 64-bit key
    Integer,
    BigInt,
    SmallInt,
    Flag,      // SMALLINT 0/1, default 0
    Day,       // day number
    Time,      // hundredths of a second + 1
    Amount,    // NUMERIC(15,2)
    Amount4,   // NUMERIC(15,4)
    Numeric,   // NUMERIC(precision, scale)
    Varchar,
    Text,
    Timestamp,
};

class Column {
public:
    Column(QString name, ColumnType type, int length = 0, int precision = 0, int scale = 0)
        : m_name(std::move(name)), m_type(type), m_length(length), m_precision(precision), m_scale(scale)
    {
    }
    Column notNull() const;
    Column defaultTo(const QString &sqlValue) const;

    const QString &name() const { return m_name; }
    ColumnType type() const { return m_type; }
    bool isGenerated() const { return m_type == ColumnType::Id || m_type == ColumnType::BigId; }
    QString definition(Engine engine) const;

private:
    QString m_name;
    ColumnType m_type;
    int m_length;
    int m_precision;
    int m_scale;
    bool m_notNull = false;
    QString m_default;
};

inline Column id(const QString &n) { return {n, ColumnType::Id}; }
inline Column bigId(const QString &n) { return {n, ColumnType::BigId}; }
inline Column integer(const QString &n) { return {n, ColumnType::Integer}; }
inline Column bigint(const QString &n) { return {n, ColumnType::BigInt}; }
inline Column smallint(const QString &n) { return {n, ColumnType::SmallInt}; }
inline Column flag(const QString &n) { return {n, ColumnType::Flag}; }
inline Column day(const QString &n) { return {n, ColumnType::Day}; }
inline Column time(const QString &n) { return {n, ColumnType::Time}; }
inline Column amount(const QString &n) { return {n, ColumnType::Amount}; }
inline Column amount4(const QString &n) { return {n, ColumnType::Amount4}; }
inline Column numeric(const QString &n, int precision, int scale) { return {n, ColumnType::Numeric, 0, precision, scale}; }
inline Column varchar(const QString &n, int length) { return {n, ColumnType::Varchar, length}; }
inline Column text(const QString &n) { return {n, ColumnType::Text}; }
inline Column timestamp(const QString &n) { return {n, ColumnType::Timestamp}; }

struct Index {
    QStringList columns;
    bool unique = false;
};

// Child rows go with their parent row: ON DELETE CASCADE.
struct ForeignKey {
    QStringList columns;
    QString parentTable;
    QStringList parentColumns;
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList primaryKey; // empty when a generated column is the key
    QList<Index> indexes;
    QList<ForeignKey> foreignKeys;

    // CREATE TABLE and CREATE INDEX statements.
    QStringList createSql(Engine engine) const;
};

// Generated keys of seed rows written with their own ids: the next generated id follows them.
QStringList resyncIdentitySql(Engine engine, const QString &table, const QString &column);

} // namespace server::schema
