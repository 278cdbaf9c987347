/*
 * Runs a statement or procedure through a Cursor and hands out its rows by 1-based column, turning
 * SqlError into the runtime's error code. exec() and call() differ only in how they make the
 * cursor; open() does the rest for both. A row can be read only after next() has answered true,
 * and each new statement closes the one before.
 */
#include "ResultView.h"

#include "Database.h"

#include "platform/runtime/Runtime.h"


namespace platform::sql {

ResultView::ResultView(QString name, QList<int> widths) : m_name(std::move(name)), m_widths(std::move(widths))
{
    // widthOf() falls back on the last width, so the list must not be empty. With widths 10 and
    // 40, column 1 is cut at 10 and columns 2, 3 and 7 at 40.
    if (m_widths.isEmpty())
        m_widths << 255;
}

ResultView::~ResultView() = default;

bool ResultView::exec(const QString &sql, Database *db)
{
    return open(db, [&sql](Database &database) { return database.openForward(sql); });
}

bool ResultView::call(const QString &procedure, const QVariantList &arguments, Database *db)
{
    return open(db, [&](Database &database) { return std::make_unique<RowsCursor>(database.call(procedure, arguments)); });
}

bool ResultView::open(Database *db, const std::function<std::unique_ptr<Cursor>(Database &)> &statement)
{
    // Closed before anything can fail, so a failed statement leaves the view closed and not on the
    // old rows.
    close();
    runtime::clearError();
    if (!db)
        db = Database::current();
    // The error code is set before the sink is called, so the sink can already read it.
    auto fail = [this](const QString &text) {
        runtime::setError(runtime::FileSystemError, text);
        if (m_errorSink)
            m_errorSink(*this, text);
        return false;
    };
    if (!db)
        return fail(QStringLiteral("No database is open."));
    try {
        m_cursor = statement(*db);
        return true;
    } catch (const SqlError &e) {
        return fail(e.text());
    }
}

bool ResultView::next()
{
    // Cleared before the step, so after the end or a failure the readers answer empty instead of
    // repeating the last row.
    m_hasRow = false;
    if (!m_cursor) {
        runtime::setError(runtime::RecordNotAvailable);
        return false;
    }
    try {
        if (!m_cursor->next()) {
            // The end of the rows keeps the cursor, so isOpen() and columnCount() still answer; a
            // failure below drops it.
            runtime::setError(runtime::RecordNotAvailable);
            return false;
        }
    } catch (const SqlError &e) {
        m_cursor.reset();
        runtime::setError(runtime::FileSystemError, e.text());
        if (m_errorSink)
            m_errorSink(*this, e.text());
        return false;
    }
    runtime::clearError();
    m_hasRow = true;
    return true;
}

void ResultView::close()
{
    m_cursor.reset();
    m_hasRow = false;
}

// Only the current row is forgotten; the cursor stays, and next() goes on with the following row.
void ResultView::clear() { m_hasRow = false; }

int ResultView::columnCount() const { return m_cursor ? m_cursor->columnCount() : 0; }

QVariant ResultView::value(int column) const
{
    // m_hasRow implies a cursor, since every path that drops the cursor also has the flag false;
    // that is why m_cursor is used here without a check.
    if (!m_hasRow || column < 1 || column > m_cursor->columnCount())
        return {};
    return m_cursor->value(column - 1);
}

bool ResultView::isNull(int column) const { return value(column).isNull(); }

QString ResultView::text(int column) const
{
    if (!m_hasRow || column < 1 || column > m_cursor->columnCount())
        return {};
    // Cut in place: most texts fit and go on as they are.
    QString text = m_cursor->text(column - 1);
    const int width = widthOf(column);
    // A negative width means the column is not cut.
    if (width >= 0 && text.size() > width)
        text.truncate(width);
    return text;
}

text::Decimal ResultView::decimal(int column) const
{
    // Taken from value() and not text(), so a narrow column width cannot cut off digits.
    return text::Decimal::fromVariant(value(column));
}

qint64 ResultView::integer(int column) const
{
    return decimal(column).rounded(0).units();
}

} // namespace platform::sql
