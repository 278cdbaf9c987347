#pragma once

#include <QList>
#include <QString>

class QSqlQuery;

namespace platform::sql {

// A PostgreSQL row's columns as the server sent them, for the columns whose
// text is already what a result view shows (whole numbers, character strings,
// NUMERIC): read without the driver's conversion to a value and back to text,
// which costs more than the rest of reading a row. Other columns, other
// engines and drivers whose results cannot be reached are left to the caller.
class PgRowText {
public:
    // Takes the columns of the query's current result; call again for a new one.
    void attach(const QSqlQuery &query);
    // Moves to the query's current row; call after each next().
    void follow(const QSqlQuery &query);
    // The column's text into *text when it can be read directly.
    bool text(int column, QString *text) const;

private:
    enum Kind : char { Other, Plain, Numeric };
    QList<Kind> m_kinds;
    const void *m_result = nullptr; // the driver's result of the current row
    int m_row = 0;
};

} // namespace platform::sql
