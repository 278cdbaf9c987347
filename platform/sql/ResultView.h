#pragma once

#include "Cursor.h"

#include "platform/text/Decimal.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform::sql {

class Database;

// A generic result view: SQL text goes in, rows come back as text columns of
// fixed widths, read one by one. Failures set the runtime's error code and the
// driver's text instead of throwing, as the procedures above it expect.
class ResultView {
public:
    // Widths in characters of the first columns; the last one holds for every further column.
    ResultView(QString name, QList<int> widths);
    ~ResultView();
    ResultView(const ResultView &) = delete;
    ResultView &operator=(const ResultView &) = delete;

    const QString &name() const { return m_name; }

    // Sends the statement (on Database::current() unless given); on failure the
    // runtime's error code is set, the driver's text kept, and false returned.
    bool exec(const QString &sql, Database *db = nullptr);
    // A server procedure with its arguments bound, its rows read as exec's are.
    bool call(const QString &procedure, const QVariantList &arguments, Database *db = nullptr);
    // The next row; false (and error code 33) after the last one.
    bool next();
    void close();
    void clear(); // clears the current record
    bool isOpen() const { return bool(m_cursor); }

    int columnCount() const;
    // Column i (1-based) as text, cut to its width; empty for NULL or a missing column.
    QString text(int column) const;
    // Column i read as a number (0 when it is no number).
    text::Decimal decimal(int column) const;
    qint64 integer(int column) const;
    QVariant value(int column) const;
    bool isNull(int column) const;

    int widthOf(int column) const { return m_widths.value(column - 1, m_widths.last()); }

    // Where failures are reported besides the error code (the error manager).
    using ErrorSink = std::function<void(const ResultView &, const QString &)>;
    void setErrorSink(ErrorSink sink) { m_errorSink = std::move(sink); }

private:
    bool open(Database *db, const std::function<std::unique_ptr<Cursor>(Database &)> &statement);

    QString m_name;
    QList<int> m_widths;
    std::unique_ptr<Cursor> m_cursor;
    bool m_hasRow = false;
    ErrorSink m_errorSink;
};

} // namespace platform::sql
