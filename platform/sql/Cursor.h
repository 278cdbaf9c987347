#pragma once

#include <QList>
#include "PgRowText.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace platform::sql {

// Rows held in memory: what a server procedure returns, or a small result read whole.
struct Rows {
    QStringList columns;
    QList<QVariantList> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    QVariant value(qsizetype row, int column) const;
    // The column of that name (any case), -1 when absent.
    int columnIndex(const QString &name) const;
};

// Per column of a result, whether it holds numbers with decimals (NUMERIC, REAL).
QList<bool> decimalColumns(const QSqlRecord &record);

// How a database value reads as text: numbers in plain decimal notation
// without trailing zeros ("2.5", "100"), NULL as empty text.
QString valueText(const QVariant &value, bool decimalColumn);
// Decimal text without its trailing zeros ("2.50" → "2.5", "100.00" → "100").
QString trimDecimalZeros(QString text);

// Rows of a statement, read one by one.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // False after the last row; throws SqlError when the next row cannot be read.
    virtual bool next() = 0;
    virtual QVariant value(int column) const = 0; // 0-based
    // Whether the column holds numbers with decimals (NUMERIC, REAL).
    virtual bool isDecimalColumn(int column) const = 0;
    // The column as valueText() reads it.
    virtual QString text(int column) const;
};

class QueryCursor final : public Cursor {
public:
    explicit QueryCursor(QSqlQuery query);
    int columnCount() const override;
    QString columnName(int column) const override;
    bool next() override;
    QVariant value(int column) const override;
    bool isDecimalColumn(int column) const override;
    QString text(int column) const override;

private:
    QSqlQuery m_query;
    QSqlRecord m_record;
    QList<bool> m_decimal; // per column, read once
    PgRowText m_rowText;
};

class RowsCursor final : public Cursor {
public:
    explicit RowsCursor(Rows rows);
    int columnCount() const override;
    QString columnName(int column) const override;
    bool next() override;
    QVariant value(int column) const override;
    bool isDecimalColumn(int column) const override;

private:
    Rows m_rows;
    qsizetype m_position = -1;
};

} // namespace platform::sql
