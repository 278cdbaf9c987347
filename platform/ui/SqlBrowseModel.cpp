/*
 * Serves an SQL list to Qt views while holding only one contiguous run of its rows, read by order
 * key from their neighbours wherever possible. Setting a source, order, filter or marks drops the
 * run; refresh then counts the list, exactly up to a bound and beyond it by an estimate that a
 * timer replaces with the true count. A view's request goes through rowAt, which on a miss has
 * ensureRow extend the run or jump to a new one, and settleRun decides which row numbers the run
 * stands at. Typed search and lookup by id place a run the same way, and failed reads end in fail.
 */
#include "SqlBrowseModel.h"

#include "ListRoles.h"
#include "Picture.h"

#include "platform/sql/ConditionCheck.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlLexer.h"
#include "platform/sql/TypedSql.h"
#include "platform/text/Decimal.h"

#include <QColor>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace platform::ui {

using sql::Database;
using sql::Rows;
using sql::SqlError;
using text::Decimal;

namespace {

const QColor kAlternateRowColour(247, 247, 247);

// "A.NUMER" and "NUMER" are one key.
QString bareName(const QString &expression)
{
    // At most one qualifier is dropped. Anything that is not a plain name, such as
    // "UPPER(A.NUMER)", matches nothing here and is compared whole, trimmed and in upper case.
    static const QRegularExpression qualified(QStringLiteral("^\\s*(?:[A-Za-z_]\\w*\\.)?([A-Za-z_]\\w*)\\s*$"));
    const auto match = qualified.match(expression);
    return match.hasMatch() ? match.captured(1).toUpper() : expression.trimmed().toUpper();
}

// An order term "UPPER(NAME)" or "LOWER(NAME)": the function, then what it is of.
const QRegularExpression &caseFunctionForm()
{
    // The inner part runs to the closing parenthesis at the very end, so "UPPER(LOWER(NAME))"
    // leaves "LOWER(NAME)", which mapTerm resolves by calling itself.
    static const QRegularExpression form(QStringLiteral("^(UPPER|LOWER)\\s*\\((.*)\\)$"), QRegularExpression::CaseInsensitiveOption);
    return form;
}

// A declared name wins over the field's own. A computed field without a declared name gets an
// empty one, and an order term cannot refer to such a column, since mapTerm passes over empty
// names.
QString defaultName(const BrowseColumn &column)
{
    static const QRegularExpression qualified(QStringLiteral("^\\s*(?:[A-Za-z_]\\w*\\.)?([A-Za-z_]\\w*)\\s*$"));
    if (!column.name.trimmed().isEmpty())
        return column.name.trimmed().toUpper();
    const auto match = qualified.match(column.field);
    return match.hasMatch() ? match.captured(1).toUpper() : QString();
}

// An empty list gives an empty text, which would make a faulty "IN ()". markedAmong does not get
// that far, as its loop does not run for an empty list.
QString idList(const QList<qint64> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

} // namespace

// The current database is taken once, here, when none is given. If there is none either,
// database() throws at the first read rather than here.
SqlBrowseModel::SqlBrowseModel(Database *db, QObject *parent)
    : QAbstractTableModel(parent), m_db(db ? db : Database::current())
{
}

SqlBrowseModel::~SqlBrowseModel() = default;

Database &SqlBrowseModel::database() const
{
    if (!m_db)
        throw SqlError(QCoreApplication::translate("browse", "Brak połączenia z bazą danych."));
    return *m_db;
}

// Takes over the source without reading it: the list has no rows until refresh counts them. An
// order or filter set earlier stays, and the order is parsed again because its terms resolve to
// the fields of the new columns. Captions changed through setHeaderData are replaced by the
// declared ones.
void SqlBrowseModel::setSource(const QString &from, const QString &idField, const QList<BrowseColumn> &columns,
                               const QString &condition)
{
    beginResetModel();
    m_from = from.trimmed();
    m_idField = idField.trimmed();
    m_condition = condition.trimmed();
    m_whereChecked = false;
    m_columns = columns;
    // The names must be filled in before parseOrder runs below, because mapTerm finds a column by
    // its name.
    for (BrowseColumn &column : m_columns)
        column.name = defaultName(column);
    m_captions.clear();
    for (const BrowseColumn &column : m_columns)
        m_captions << column.caption;
    m_terms = parseOrder(m_order.isEmpty() ? m_defaultOrder : m_order);
    m_count = 0;
    // A count timer still running from the old source stops itself at its next tick, since
    // countSlice looks at this flag first.
    m_counting = false;
    forgetRows();
    m_typed.reset();
    m_broken = false;
    endResetModel();
}

// While an order of its own is set, the default is only stored. It comes into use when setOrder
// gets an empty text, or at once when no other order stands.
void SqlBrowseModel::setDefaultOrder(const QString &order)
{
    m_defaultOrder = order.trimmed();
    if (!m_order.isEmpty())
        return;
    beginResetModel();
    m_terms = parseOrder(m_defaultOrder);
    forgetRows();
    m_typed.reset();
    endResetModel();
}

bool SqlBrowseModel::setOrder(const QString &order)
{
    beginResetModel();
    m_order = order.trimmed();
    m_terms = parseOrder(m_order.isEmpty() ? m_defaultOrder : m_order);
    forgetRows();
    m_typed.reset();
    // rowAt reads nothing while this is set, so a fault left by the previous order would make the
    // probe of row 0 below fail for the new one too. The count is kept, as an order does not
    // change how many rows there are.
    m_broken = false;
    endResetModel();
    // A wrong order term shows now rather than while the list paints.
    return m_count == 0 || rowAt(0) != nullptr;
}

bool SqlBrowseModel::setFilter(const QString &filter, const QVariantList &values, FilterAuthor author)
{
    QString text = filter.trimmed();
    // One leading plus sign is not part of the condition: "+ NUMER > 5" is kept as "NUMER > 5".
    if (text.startsWith(QLatin1Char('+')))
        text = text.mid(1).trimmed();
    m_filter = text;
    // Without a text there is no placeholder left for the values, and each read binds
    // m_filterValues, so they must go together with the text.
    m_filterValues = text.isEmpty() ? QVariantList() : values;
    m_filterAuthor = author;
    m_whereChecked = false;
    return refresh();
}

void SqlBrowseModel::setAlternateRows(bool on)
{
    m_alternateRows = on;
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1), {Qt::BackgroundRole});
}

// Marks shift the declared columns by one in the view and add a field to selectList. The rows held
// were read in the other layout, so they are dropped before anything looks for markIndex or
// orderIndex in them.
void SqlBrowseModel::setMarks(const BrowseMarks &marks)
{
    beginResetModel();
    m_marks = marks;
    forgetRows();
    m_typed.reset();
    endResetModel();
}

void SqlBrowseModel::setEdits(const BrowseEdits &edits)
{
    m_edits = edits;
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1));
}

// The run goes first, as its row numbers belong to the old list. When the count fails the list
// stands empty and m_broken keeps rowAt from asking the database again; the next refresh, setOrder
// or setSource clears it.
bool SqlBrowseModel::refresh()
{
    beginResetModel();
    forgetRows();
    m_typed.reset();
    m_broken = false;
    const bool ok = recount();
    endResetModel();
    return ok;
}

static QString whereWith(const QString &where, const QString &extra);

bool SqlBrowseModel::recount()
{
    m_count = 0;
    m_counting = false;
    if (m_countTimer)
        m_countTimer->stop();
    try {
        // Counting a large list costs more than showing its first rows: up to a
        // bound it is counted, beyond it the estimate stands until the count is done.
        const QString where = whereText();
        sql::ReadOnlyScope readOnly(database());
        // One row more than the bound is asked for, to tell "exactly" from "more". With a bound of
        // 1000, a list of 1000 rows gives 1000 and is settled, while one of 50000 gives 1001 and
        // goes on to the estimate.
        m_count = database()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS ZQ_ONE FROM ") + m_from + where
                                  + QStringLiteral(" LIMIT %1) ZQ_CAPPED").arg(m_countedAtOnce + 1),
                              m_filterValues)
                      .toInt();
        if (m_count > m_countedAtOnce) {
            // The rows counted do exist, so neither a low estimate nor the 0 that stands for no
            // estimate may bring the list below them.
            m_count = std::max(m_count, estimatedCount());
            m_counting = true;
            m_counted = 0;
            m_countedUpTo = QVariant();
            if (!m_countTimer) {
                m_countTimer = new QTimer(this);
                // An interval of zero fires whenever the event loop has nothing else waiting, so
                // the slices run between the view's own events and the list can be used while it
                // is counted.
                m_countTimer->setInterval(0);
                connect(m_countTimer, &QTimer::timeout, this, &SqlBrowseModel::countSlice);
            }
            m_countTimer->start();
        }
        return true;
    } catch (const SqlError &e) {
        m_broken = true;
        fail(e);
        return false;
    }
}

// Returns 0 when there is nothing to go by, which recount takes as "keep the rows counted so far".
// PostgreSQL gives the planner's figure for the whole query; for SQLite the width of the key range
// stands in. An error counts as no estimate too, because the list can be shown without one.
int SqlBrowseModel::estimatedCount() const
{
    try {
        if (database().isPostgres()) {
            // EXPLAIN takes no bound values: a filter with values keeps the bound.
            if (!m_filterValues.isEmpty())
                return 0;
            // Planning works out what it can ahead, the typed condition's functions among it.
            const QString where = whereText();
            sql::ReadOnlyScope readOnly(database());
            const QVariant plan = database().scalar(QStringLiteral("EXPLAIN (FORMAT JSON) SELECT 1 FROM ") + m_from + where);
            const QJsonArray plans = QJsonDocument::fromJson(plan.toString().toUtf8()).array();
            const double rows = plans.first().toObject().value(QStringLiteral("Plan")).toObject().value(QStringLiteral("Plan Rows")).toDouble();
            // Bounded before the conversion, since a double beyond the range of int has no defined
            // int value.
            return int(std::min(rows, 2e9));
        }
        // SQLite keeps no row estimates; the key range of one table without conditions is one.
        static const QRegularExpression single(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)(\\s+[A-Za-z_][A-Za-z0-9_]*)?$"));
        const auto table = single.match(m_from);
        if (!table.hasMatch() || !whereText().isEmpty())
            return 0;
        // Each bound in its own query: SQLite reads MIN and MAX from the key's ends
        // only when a query asks for one of them, and scans the table for both.
        const QString from = QStringLiteral(" FROM ") + table.captured(1) + QLatin1Char(')');
        const Rows rows = database().select(QStringLiteral("SELECT (SELECT MIN(ROWID)") + from + QStringLiteral(", (SELECT MAX(ROWID)") + from);
        // An empty table still gives one row, with NULL for both bounds.
        if (rows.rows.isEmpty() || rows.rows.first().value(0).isNull())
            return 0;
        // Keys from 11 to 5010 give 5000. Gaps left by deleted rows make this too high, which
        // settleCount corrects at the end of the count.
        return int(std::min<qint64>(rows.rows.first().value(1).toLongLong() - rows.rows.first().value(0).toLongLong() + 1, 2000000000));
    } catch (const SqlError &) {
        return 0; // only an estimate
    }
}

// Counts the next kCountSlice keys above m_countedUpTo, the highest key counted so far, and adds
// them to m_counted. Going on from a key spares skipping the rows already counted, but needs a key
// field that is unique: rows sharing the last key of a slice would be passed over. A null
// m_countedUpTo marks the first slice.
void SqlBrowseModel::countSlice()
{
    if (!m_counting || m_broken) {
        m_countTimer->stop();
        return;
    }
    try {
        const QString where = whereText();
        sql::ReadOnlyScope readOnly(database());
        const QString after = m_countedUpTo.isNull() ? QString() : m_idField + QStringLiteral(" > ?");
        // The key is bound after the filter's values because its condition is appended behind the
        // where text.
        QVariantList binds = m_filterValues;
        if (!m_countedUpTo.isNull())
            binds << m_countedUpTo;
        const Rows rows = database().select(
            QStringLiteral("SELECT COUNT(*), MAX(ZQ_KEY) FROM (SELECT ") + m_idField + QStringLiteral(" AS ZQ_KEY FROM ") + m_from
                + (after.isEmpty() ? where : whereWith(where, after)) + QStringLiteral(" ORDER BY ") + m_idField
                + QStringLiteral(" LIMIT %1) ZQ_SLICE").arg(kCountSlice),
            binds);
        const int counted = rows.rows.isEmpty() ? 0 : rows.rows.first().value(0).toInt();
        m_counted += counted;
        // A slice short of its limit was the last one. A total that is an exact multiple of
        // kCountSlice takes one more slice, which counts 0 and ends here.
        if (counted < kCountSlice) {
            settleCount(m_counted);
            return;
        }
        m_countedUpTo = rows.rows.first().value(1);
    } catch (const SqlError &) {
        // The estimate stays; a refresh counts again.
        m_counting = false;
        m_countTimer->stop();
    }
}

// The true count replaces the estimate. Rows placed from the end of the list
// move with it, so the view keeps showing the rows it showed.
void SqlBrowseModel::settleCount(int count)
{
    m_counting = false;
    m_countTimer->stop();
    const int delta = count - m_count;
    if (delta == 0)
        return;
    // A run holding the last row, or one at an exactly known position in the second half, is tied
    // to the end of the list. A run near the start was placed by counting from row 0, so its
    // numbers stay right whatever the total turns out to be.
    const bool fromEnd = !m_run.rows.isEmpty() && (m_run.atEnd || (m_run.exact && m_run.start > m_count / 2));
    // The order against the row signals matters. When the list shrinks, the run moves before the
    // rows are removed, or Qt would invalidate the indexes of rows that still exist: with the
    // count going from 1000 to 900, a run at 950 first moves to 850. When it grows, the run moves
    // after the insertion, since moveRun drops indexes that land at or past m_count.
    if (delta < 0 && fromEnd)
        moveRun(std::max(0, m_run.start + delta), true);
    if (delta > 0) {
        beginInsertRows({}, m_count, count - 1);
        m_count = count;
        endInsertRows();
    } else {
        beginRemoveRows({}, count, m_count - 1);
        m_count = count;
        endRemoveRows();
    }
    if (delta > 0 && fromEnd)
        moveRun(m_run.start + delta, true);
    // A run that reaches past the settled count cannot be shown at its numbers. It is dropped and
    // read again when a view asks.
    if (!m_run.rows.isEmpty() && m_run.end() > m_count)
        forgetRows();
}

// Throws instead of returning a faulty text, so it has to be called where an SqlError is caught.
// The pass is remembered in m_whereChecked, and whatever changes the condition, the filter or its
// author must clear that flag, as setSource and setFilter do.
QString SqlBrowseModel::whereText() const
{
    // A condition that is not one expression, or reaches past the data, is
    // never sent. Only a pass is kept: a refusal or a check the server did not
    // answer is asked again at the next read.
    if (!m_whereChecked) {
        QString fault = sql::conditionFault(m_condition);
        if (fault.isEmpty())
            fault = sql::conditionFault(m_filter);
        // A text the server does not take fails here as it would in the read.
        if (fault.isEmpty() && m_filterAuthor == FilterAuthor::Person && !m_filter.isEmpty() && m_db && !m_from.isEmpty())
            fault = sql::parsedConditionFault(*m_db, QStringLiteral("SELECT 1 FROM ") + m_from + whereClause());
        if (!fault.isEmpty())
            throw SqlError(fault);
        m_whereChecked = true;
    }
    return whereClause();
}

// The parentheses keep an OR inside one part from reaching across the AND: "A=1 OR B=2" with the
// filter "C=3" becomes "(A=1 OR B=2) AND (C=3)". The text is not checked here; reads get it
// through whereText.
QString SqlBrowseModel::whereClause() const
{
    QStringList parts;
    if (!m_condition.isEmpty())
        parts << QLatin1Char('(') + m_condition + QLatin1Char(')');
    if (!m_filter.isEmpty())
        parts << QLatin1Char('(') + m_filter + QLatin1Char(')');
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// The where text with one more condition.
static QString whereWith(const QString &where, const QString &extra)
{
    // The extra condition is joined as it is, so one with an OR at its top level must bring its
    // own parentheses, as the result of beforeCondition does.
    return where.isEmpty() ? QStringLiteral(" WHERE ") + extra : where + QStringLiteral(" AND ") + extra;
}

// Fixes the layout of a row as readRows returns it: the id at 0, declared column n at n + 1, the
// mark flag if marks are on, then the values of the order terms. With three columns and marks, the
// flag is at 4 and the order values start at 5. data, orderValues and the mark methods depend on
// this, so a new field here moves their positions.
QString SqlBrowseModel::selectList() const
{
    QStringList fields{m_idField};
    for (const BrowseColumn &column : m_columns)
        fields << column.field;
    // The two ids are written into the text as numbers rather than bound. The select list stands
    // before the where text, so bound values here would have to come ahead of the filter's in
    // every read.
    if (m_marks)
        fields << QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM ZAZNACZENIE ZQ_MARK WHERE ZQ_MARK.ID_UZYTKOWNIKA=%1 "
                                 "AND ZQ_MARK.ID_BROWSERA=%2 AND ZQ_MARK.ID_ELEMENTU=%3) THEN 1 ELSE 0 END")
                      .arg(m_marks->userId)
                      .arg(m_marks->browserId)
                      .arg(m_idField);
    // Each row carries its own order values, so the rows next to it can be read by key without
    // asking for this one again.
    for (const OrderTerm &term : m_terms)
        fields << term.expression;
    return fields.join(QStringLiteral(", "));
}

// Turns a name used in an order into the field behind it. With a column NAZWA over "T.NAZWA", both
// "nazwa" and "X:NAZWA" give "T.NAZWA", and "upper(nazwa)" gives "UPPER(T.NAZWA)". A term that
// names no column goes on as it stands, so a plain expression can be ordered by as well.
QString SqlBrowseModel::mapTerm(const QString &term) const
{
    static const QRegularExpression prefixed(QStringLiteral("^[A-Za-z_]\\w*:([A-Za-z_]\\w*)$"));
    const QString body = term.trimmed();
    if (const auto match = caseFunctionForm().match(body); match.hasMatch())
        return match.captured(1).toUpper() + QLatin1Char('(') + mapTerm(match.captured(2)) + QLatin1Char(')');
    QString name = body;
    const auto prefix = prefixed.match(body);
    if (prefix.hasMatch())
        name = prefix.captured(1);
    for (const BrowseColumn &column : m_columns)
        if (!column.name.isEmpty() && column.name.compare(name, Qt::CaseInsensitive) == 0)
            return column.field;
    return name;
}

// Splits the order into terms with a direction each and makes sure the key is among them. The list
// comes out empty only when neither a usable term nor a key field is given; rows are then read by
// position, and lookup by id or by typed text gives -1.
QList<SqlBrowseModel::OrderTerm> SqlBrowseModel::parseOrder(const QString &order) const
{
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"), QRegularExpression::CaseInsensitiveOption);
    QList<OrderTerm> terms;
    bool hasId = false;
    for (QString term : sql::splitTopLevel(order)) {
        term = term.trimmed();
        if (term.isEmpty())
            continue;
        OrderTerm parsed;
        if (term.startsWith(QLatin1Char('+')) || term.startsWith(QLatin1Char('-'))) {
            parsed.descending = term.startsWith(QLatin1Char('-'));
            term = term.mid(1).trimmed();
        }
        if (const auto match = direction.match(term); match.hasMatch()) {
            // The sign and the word are combined, not overridden: "-NUMER" and "NUMER DESC" are
            // both descending, while "-NUMER DESC" is ascending again.
            if (match.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                parsed.descending = !parsed.descending;
            term.chop(match.capturedLength());
        }
        parsed.expression = mapTerm(term);
        if (parsed.expression.isEmpty())
            continue;
        // Compared by bare name, so an order by "ID" counts as the key "T.ID" and the key is not
        // appended a second time.
        hasId = hasId || bareName(parsed.expression) == bareName(m_idField);
        terms << parsed;
    }
    // Rows are read by key from their neighbours, so the order must never leave two rows tied.
    if (!hasId && !m_idField.isEmpty())
        terms << OrderTerm{m_idField, false};
    return terms;
}

// Reversed turns the direction of each term, key included, which gives the exact mirror of the
// list. That is how rows are read from its end or backwards from a given row.
QString SqlBrowseModel::orderByText(bool reversed) const
{
    QStringList terms;
    for (const OrderTerm &term : m_terms)
        terms << term.expression + ((term.descending != reversed) ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return terms.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

bool SqlBrowseModel::nullsFirst(bool descending) const
{
    // Each engine's default, which reverses exactly when the order does.
    const bool sqlite = m_db && m_db->isSqlite();
    // SQLite holds NULL below every value and PostgreSQL above, so an ascending list starts with
    // its NULLs on the first and ends with them on the second.
    return sqlite ? !descending : descending;
}

// Builds the condition for the rows standing before the one with these order values, with one
// alternative per term: all earlier terms equal and this one smaller in the list's direction. For
// NAZWA, ID ascending with NULLs last and the values 'K' and 7 it is "(((NAZWA) < ?) OR ((NAZWA) =
// ? AND (ID) < ?))", binding 'K', 'K', 7. There must be a value for each term, and binds must grow
// in the order the placeholders appear.
QString SqlBrowseModel::beforeCondition(const QList<OrderTerm> &terms, const QVariantList &values,
                                        QVariantList &binds) const
{
    QStringList alternatives;
    for (int i = 0; i < terms.size(); ++i) {
        const bool nulls = nullsFirst(terms[i].descending);
        // Nothing stands before a NULL here: the alternative goes, and with it the values of its equal terms.
        if (values[i].isNull() && nulls)
            continue;
        QStringList parts;
        for (int j = 0; j < i; ++j) {
            const QString expression = QLatin1Char('(') + terms[j].expression + QLatin1Char(')');
            if (values[j].isNull()) {
                parts << expression + QStringLiteral(" IS NULL");
            } else {
                parts << expression + QStringLiteral(" = ?");
                binds << values[j];
            }
        }
        const QString expression = QLatin1Char('(') + terms[i].expression + QLatin1Char(')');
        const QString op = terms[i].descending ? QStringLiteral(" > ?") : QStringLiteral(" < ?");
        // NULLs come last in this case, so each row with a value stands before this one.
        if (values[i].isNull()) {
            parts << expression + QStringLiteral(" IS NOT NULL");
        } else if (nulls) {
            // NULLs come first here. The comparison alone would miss them, because comparing with
            // NULL is never true in SQL.
            parts << QLatin1Char('(') + expression + op + QStringLiteral(" OR ") + expression + QStringLiteral(" IS NULL)");
            binds << values[i];
        } else {
            parts << expression + op;
            binds << values[i];
        }
        alternatives << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    // No row can stand before this one. The condition must still say so, since readRows takes an
    // empty text for "no condition" and would return the whole list.
    if (alternatives.isEmpty())
        return QStringLiteral("1=0");
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Gives the condition for the rows strictly after or strictly before a row, known by its order
// values. It needs at least one order term. Its values are appended to binds, so a caller that
// puts its own text in front adds its values first, as locate does.
QString SqlBrowseModel::keysetCondition(const QVariantList &values, bool after, QVariantList &binds) const
{
    // The choices below rest on m_leadingNulls, which is only known once both ends of the list
    // have been read.
    readEnds();
    // Upward means towards greater values of the leading term: after a row in an ascending list or
    // before it in a descending one.
    const bool upward = after != m_terms.first().descending;
    // On PostgreSQL a term and the key the same way up, the term never NULL:
    // one row comparison, which the server takes into an index as its range.
    // Terms joined by OR stay a filter, which it computes for every row it
    // passes (a key made of a column, at every row of a count); SQLite takes
    // that filter from the index and the row comparison not.
    if (database().isPostgres() && m_terms.size() == 2 && m_terms[0].descending == m_terms[1].descending && !m_leadingNulls
        && !values.value(0).isNull() && !values.value(1).isNull()) {
        // With both terms descending, the rows after a given one are the smaller ones, so the text
        // is "(NAZWA, ID) < (?, ?)".
        binds << values.value(0) << values.value(1);
        return QStringLiteral("(%1, %2) %3 (?, ?)").arg(m_terms[0].expression, m_terms[1].expression, upward ? QStringLiteral(">") : QStringLiteral("<"));
    }
    QList<OrderTerm> terms = m_terms;
    // After a row in this order is before it in the reversed one (NULLs move with the order on both engines).
    if (after)
        for (OrderTerm &term : terms)
            term.descending = !term.descending;
    QString range;
    // This bound on the leading term adds nothing to the meaning, as the alternatives already
    // imply it, but it gives the engine a plain range to enter an index by. It is left out when
    // the term holds NULLs, because a comparison would lose the NULL rows that belong to the
    // result. Its value is bound first because its text stands first.
    if (!m_leadingNulls && !values.value(0).isNull()) {
        range = QLatin1Char('(') + m_terms.first().expression + (upward ? QStringLiteral(") >= ?") : QStringLiteral(") <= ?"));
        binds << values.value(0);
    }
    const QString condition = beforeCondition(terms, values, binds);
    return range.isEmpty() ? condition : range + QStringLiteral(" AND ") + condition;
}

QVariantList SqlBrowseModel::orderValues(const QVariantList &row) const { return row.mid(orderIndex()); }

// Reads rows in the layout of selectList and returns them in list order in both directions. A
// reversed read takes the limit and the offset from the far side: a limit of 50 gives the 50 rows
// nearest the end, or nearest before the row in the condition, turned round again before they are
// returned.
QList<QVariantList> SqlBrowseModel::readRows(const QString &condition, const QVariantList &binds, bool reversed,
                                             int limit, int offset) const
{
    QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + m_from
        + (condition.isEmpty() ? whereText() : whereWith(whereText(), condition)) + orderByText(reversed)
        + QStringLiteral(" LIMIT %1").arg(limit);
    if (offset > 0)
        sql += QStringLiteral(" OFFSET %1").arg(offset);
    QList<QVariantList> rows;
    {
        sql::ReadOnlyScope readOnly(database());
        // The filter's values go first because the where text precedes the added condition.
        rows = database().select(sql, m_filterValues + binds).rows;
    }
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

// Counts no further than kExactReach, so that value means "this many or more". Callers may only
// trust a result below it.
int SqlBrowseModel::cappedCount(const QString &condition, const QVariantList &binds, bool after) const
{
    const QString where = whereText();
    // On PostgreSQL the rows counted in the list's order, away from the row:
    // the planner, which takes a term computed from a column for cheap to
    // compute, would otherwise read the table whole, computing it for every
    // row, sooner than the order's index up to the bound.
    const QString order = database().isPostgres() ? orderByText(!after) : QString();
    sql::ReadOnlyScope readOnly(database());
    return database()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS ZQ_ONE FROM ") + m_from + whereWith(where, condition) + order
                    + QStringLiteral(" LIMIT %1) ZQ_CAPPED").arg(kExactReach),
                m_filterValues + binds)
        .toInt();
}

// Reads the order values of the first and last row once and keeps them until forgetRows. Returns
// false when the list has no rows. Looking at both ends is enough to learn whether the leading
// term holds NULLs at all, since they gather at one of them.
bool SqlBrowseModel::readEnds() const
{
    if (m_endsRead)
        return !m_firstValues.isEmpty();
    const QList<QVariantList> first = readRows({}, {}, false, 1);
    const QList<QVariantList> last = readRows({}, {}, true, 1);
    m_firstValues = first.isEmpty() ? QVariantList() : orderValues(first.first());
    m_lastValues = last.isEmpty() ? QVariantList() : orderValues(last.first());
    // NULLs of the leading term sort at one end of the list.
    m_leadingNulls = (!m_firstValues.isEmpty() && m_firstValues.first().isNull())
        || (!m_lastValues.isEmpty() && m_lastValues.first().isNull());
    m_endsRead = true;
    return !m_firstValues.isEmpty();
}

namespace {

bool isText(const QVariant &value) { return value.typeId() == QMetaType::QString; }

int commonPrefix(const QString &a, const QString &b)
{
    int n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    return n;
}

// Three characters after the shared prefix as a fraction of one: enough to
// place a text between two others.
double textNumber(const QString &text, int prefix)
{
    // Each character is one digit in base 65536: after a prefix of 1, "KB" gives 66/65536, about
    // 0.001. A missing character counts as zero, so a shorter text stands before its
    // continuations. Three such digits take 48 bits, which a double holds without loss.
    double number = 0;
    double scale = 1;
    for (int i = 0; i < 3; ++i) {
        scale /= 65536.0;
        number += (prefix + i < text.size() ? text[prefix + i].unicode() : 0) * scale;
    }
    return number;
}

} // namespace

bool SqlBrowseModel::leadingTexts() const
{
    // PostgreSQL gives NUMERIC values as text, and a number is placed between numbers.
    return isText(m_firstValues.value(0)) && isText(m_lastValues.value(0)) && sought().kind == SoughtKind::Text;
}

// Says where a value stands between the leading values of the first and last row, from 0 to 1. The
// answer is 0.5 when it cannot be told: an empty list, a NULL, something that is not a number, or
// equal ends. For ends 1000 and 5000 the value 2000 gives 0.25.
double SqlBrowseModel::fractionOf(const QVariant &value) const
{
    if (!readEnds() || value.isNull())
        return 0.5;
    const QVariant low = m_firstValues.first();
    const QVariant high = m_lastValues.first();
    if (low.isNull() || high.isNull())
        return 0.5;
    double a = 0, b = 0, v = 0;
    if (leadingTexts()) {
        const QString lowText = low.toString();
        const QString highText = high.toString();
        const int prefix = commonPrefix(lowText, highText);
        const QString text = value.toString();
        if (text.left(prefix) != lowText.left(prefix))
            return text.left(prefix) < lowText.left(prefix) ? 0.0 : 1.0;
        a = textNumber(lowText, prefix);
        b = textNumber(highText, prefix);
        v = textNumber(text, prefix);
    } else {
        bool okA = false, okB = false, okV = false;
        a = low.toDouble(&okA);
        b = high.toDouble(&okB);
        v = value.toDouble(&okV);
        if (!okA || !okB || !okV)
            return 0.5;
    }
    if (a == b)
        return 0.5;
    return std::clamp((v - a) / (b - a), 0.0, 1.0);
}

// The reverse of fractionOf: the leading value to expect at a fraction of the list, if the values
// were spread evenly. Ends of 1000 and 5000 with 0.25 give 2000. An invalid value comes back when
// an end is NULL or cannot be read as a number or text, and jumpTo then goes by position.
QVariant SqlBrowseModel::valueAtFraction(double fraction) const
{
    if (!readEnds())
        return {};
    const QVariant low = m_firstValues.first();
    const QVariant high = m_lastValues.first();
    if (low.isNull() || high.isNull())
        return {};
    if (leadingTexts()) {
        const QString lowText = low.toString();
        const QString highText = high.toString();
        const int prefix = commonPrefix(lowText, highText);
        double number = textNumber(lowText, prefix) + fraction * (textNumber(highText, prefix) - textNumber(lowText, prefix));
        QString text = lowText.left(prefix);
        for (int i = 0; i < 3; ++i) {
            // Takes the characters back off the fraction one by one, undoing textNumber. A zero is
            // where a shorter text ended, so the loop stops there rather than append a null
            // character.
            number *= 65536.0;
            const int code = std::clamp(int(number), 0, 0xFFFF);
            number -= code;
            if (code == 0)
                break;
            text += QChar(char16_t(code));
        }
        return text;
    }
    bool okLow = false, okHigh = false;
    const double a = low.toDouble(&okLow);
    const double b = high.toDouble(&okHigh);
    if (!okLow || !okHigh)
        return {};
    const double value = a + fraction * (b - a);
    // An integer column gets an integer to be compared with; other numbers keep their fraction.
    switch (low.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return qint64(std::llround(value));
    default:
        return value;
    }
}

// Finds the row number for a set of order values by counting towards each end, at most kExactReach
// rows either way. 12 rows before it mean row 12; in a list of 1000, 4 rows after it mean row 995.
// Otherwise exact becomes false and the number is estimated from the leading value alone.
int SqlBrowseModel::positionOf(const QVariantList &values, bool *exact) const
{
    *exact = true;
    QVariantList beforeBinds;
    const int before = cappedCount(keysetCondition(values, false, beforeBinds), beforeBinds, false);
    if (before < kExactReach)
        return before;
    QVariantList afterBinds;
    const int after = cappedCount(keysetCondition(values, true, afterBinds), afterBinds, true);
    if (after < kExactReach)
        return std::max(0, m_count - 1 - after);
    // Far from both ends: counting up to the row is what a move by key avoids.
    *exact = false;
    const int estimate = int(std::lround(fractionOf(values.value(0)) * (m_count - 1)));
    // Both counts reached kExactReach, so the estimate is kept at least that far from either end.
    // The inner maximum keeps the upper limit from falling below the lower one, which std::clamp
    // does not allow.
    return std::clamp(estimate, kExactReach, std::max(kExactReach, m_count - 1 - kExactReach));
}

// Drops all that was derived from the source, filter, order or marks. Whatever changes one of
// these must call it, and pointers got from rowAt do not outlive it.
void SqlBrowseModel::forgetRows()
{
    m_run = Run{};
    m_endsRead = false;
    m_firstValues.clear();
    m_lastValues.clear();
    // Until the ends are read NULLs are assumed, the case that shuts out the conditions which
    // would lose NULL rows.
    m_leadingNulls = true;
    m_sought.reset();
}

// Gives the run new row numbers without reading anything. The persistent indexes on its rows, a
// view's current row and selection among them, move by the same distance: from start 400 to 380,
// an index at row 410 goes to 390. It is const because painting reaches it through data and rowAt.
void SqlBrowseModel::moveRun(int start, bool exact) const
{
    auto *self = const_cast<SqlBrowseModel *>(this);
    const int delta = start - m_run.start;
    if (delta == 0) {
        m_run.exact = exact;
        return;
    }
    // The rows keep their keys: the view's current row goes with its row.
    emit self->layoutAboutToBeChanged();
    const int oldStart = m_run.start;
    const int oldEnd = m_run.end();
    for (const QModelIndex &index : self->persistentIndexList())
        if (index.row() >= oldStart && index.row() < oldEnd) {
            const int row = index.row() + delta;
            self->changePersistentIndex(index, row >= 0 && row < m_count ? self->index(row, index.column()) : QModelIndex());
        }
    m_run.start = start;
    m_run.exact = exact;
    emit self->layoutChanged();
}

// Corrects the run's row numbers, trying what costs nothing first. A run known to begin the list
// goes to 0, an inexact one that ends it is set flush with m_count, and an exact one stays. Rows
// are counted only when an estimated run lies close to one of the ends.
void SqlBrowseModel::settleRun() const
{
    if (m_run.rows.isEmpty())
        return;
    if (m_run.atStart && m_run.start != 0) {
        moveRun(0, true);
        return;
    }
    if (m_run.atStart)
        return;
    if (m_run.atEnd && !m_run.exact) {
        moveRun(std::max(0, m_count - int(m_run.rows.size())), true);
        return;
    }
    if (m_run.exact)
        return;
    const int size = int(m_run.rows.size());
    // Far from both ends an estimated position does no harm, so no count is spent on it.
    if (m_run.start >= kExactReach && m_run.end() <= m_count - kExactReach)
        return;
    QVariantList beforeBinds;
    const int before = cappedCount(keysetCondition(orderValues(m_run.rows.first()), false, beforeBinds), beforeBinds, false);
    if (before < kExactReach) {
        moveRun(before, true);
        return;
    }
    QVariantList afterBinds;
    const int after = cappedCount(keysetCondition(orderValues(m_run.rows.last()), true, afterBinds), afterBinds, true);
    if (after < kExactReach) {
        // The rows behind the run fix its place: with m_count 1000, 30 rows after it and 200 rows
        // in it, it starts at 770.
        moveRun(std::max(0, m_count - after - size), true);
        return;
    }
    // Both ends have proved to be at least kExactReach rows away, so the estimate is pushed clear
    // of them but stays inexact.
    moveRun(std::clamp(m_run.start, kExactReach, std::max(kExactReach, m_count - kExactReach - size)), false);
}

void SqlBrowseModel::placeRun(Run run) const
{
    m_run = std::move(run);
    settleRun();
}

// Lengthens the run on one side with rows read by key from its outermost row, then cuts the other
// side back to kHeldRows. The run must not be empty and there must be order terms. Reading from
// the neighbour leaves no gap or repetition even where the row numbers are only estimates.
bool SqlBrowseModel::extend(int count, bool forward) const
{
    readEnds();
    QVariantList binds;
    if (forward) {
        const QString condition = keysetCondition(orderValues(m_run.rows.last()), true, binds);
        const QList<QVariantList> rows = readRows(condition, binds, false, count);
        m_run.rows += rows;
        // Fewer rows than asked for means that the list ended there.
        m_run.atEnd = rows.size() < count;
        const int over = int(m_run.rows.size()) - kHeldRows;
        // Rows cut from the front raise the start by as many: if 500 may be held, 450 held and 100
        // read leave 50 too many, so the start moves up by 50. In the other branch the cut is at
        // the back and the start stays.
        if (over > 0) {
            m_run.rows.remove(0, over);
            m_run.start += over;
            m_run.atStart = false;
        }
    } else {
        const QString condition = keysetCondition(orderValues(m_run.rows.first()), false, binds);
        const QList<QVariantList> rows = readRows(condition, binds, true, count);
        m_run.rows = rows + m_run.rows;
        m_run.start -= int(rows.size());
        m_run.atStart = rows.size() < count;
        const int over = int(m_run.rows.size()) - kHeldRows;
        if (over > 0) {
            m_run.rows.remove(m_run.rows.size() - over, over);
            m_run.atEnd = false;
        }
        // Rows added since the count: the first ones move down rather than off the list.
        if (m_run.start < 0 && m_run.exact)
            moveRun(0, true);
    }
    settleRun();
    return true;
}

// Replaces the run with a page around the row. Near an end, or when no leading value can be worked
// out, it skips by position; far inside it reads from an interpolated value, so the rows shown
// there are approximately those of the row number.
void SqlBrowseModel::jumpTo(int row) const
{
    // A quarter of the page lies above the row, so that scrolling back a little needs no read, and
    // the page is shifted to fit the list. With pages of 100, row 1000 gives rows 975 to 1074.
    const int start = std::max(0, std::min(row - kPageSize / 4, m_count - kPageSize));
    const int end = std::min(start + kPageSize, m_count);
    const bool nearAnEnd = start < kExactReach || m_count - end < kExactReach;
    if (!nearAnEnd && !m_terms.isEmpty()) {
        // Far inside a large list: the row whose leading value stands where
        // the row number does between the first and the last row's.
        const QVariant value = valueAtFraction(double(row) / std::max(1, m_count - 1));
        if (value.isValid()) {
            const OrderTerm &leading = m_terms.first();
            const QString condition = QLatin1Char('(') + leading.expression
                + (leading.descending ? QStringLiteral(") <= ?") : QStringLiteral(") >= ?"));
            QList<QVariantList> rows = readRows(condition, {value}, false, kPageSize);
            if (!rows.isEmpty()) {
                Run run;
                // The first row read takes the number asked for, moved up if the page would reach
                // past the list. It is an estimate, which settleRun checks when it falls near an
                // end.
                run.start = std::min(row, m_count - int(rows.size()));
                run.rows = std::move(rows);
                run.exact = false;
                placeRun(std::move(run));
                return;
            }
        }
    }
    // Near either end the rows are skipped from the nearer one; an index
    // serves both directions and the skip stays short.
    const bool fromEnd = start > m_count / 2;
    // In a list of 10000, rows 9900 to 9949 are read backwards past 50 rows instead of forwards
    // past 9900.
    const int offset = fromEnd ? m_count - end : start;
    Run run;
    run.rows = readRows({}, {}, fromEnd, end - start, offset);
    // Rows gone since the count are missing at the top of rows read backwards.
    run.start = fromEnd ? end - int(run.rows.size()) : start;
    run.atStart = run.start == 0;
    // A backward read holds the last row only if it skipped none; a forward one has reached the
    // end when it came back short.
    run.atEnd = fromEnd ? offset == 0 : int(run.rows.size()) < end - start;
    placeRun(std::move(run));
}

// Decides between extending the run and jumping. A row within about a page of the run is reached
// by key, with a further page read beyond it, so steady scrolling goes on from its neighbours.
// True means that the read did not fail, not that the row is now held; rowAt looks for it again.
bool SqlBrowseModel::ensureRow(int row) const
{
    try {
        // Without order terms there is no key to read from: rows are read by position.
        if (!m_run.rows.isEmpty() && !m_terms.isEmpty()) {
            if (row >= m_run.end()) {
                // The run already holds the last row of the list, so there is nothing at this
                // number and another read would not find it.
                if (m_run.atEnd && m_run.exact)
                    return true;
                if (row - m_run.end() < kPageSize && !m_run.atEnd)
                    return extend(row - m_run.end() + kPageSize, true);
            } else if (row < m_run.start && m_run.start - row <= kPageSize && !m_run.atStart) {
                return extend(m_run.start - row + kPageSize, false);
            }
        }
        jumpTo(row);
        return true;
    } catch (const SqlError &e) {
        // Set before the error is reported, so that a receiver of the signal, or the next repaint,
        // does not start the same failing read again.
        m_broken = true;
        fail(e);
        return false;
    }
}

// Returns the values of a row in the layout of selectList, reading them when they are not held.
// Null means out of range or not readable. The pointer leads into the run, which the next read may
// replace, so take what you need before asking for another row.
const QVariantList *SqlBrowseModel::rowAt(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    if ((row < m_run.start || row >= m_run.end()) && !m_broken)
        ensureRow(row);
    // Checked again after the read, since settleRun may have given the rows other numbers than the
    // one asked for.
    if (row < m_run.start || row >= m_run.end())
        return nullptr;
    const QVariantList &values = m_run.rows[row - m_run.start];
    return values.isEmpty() ? nullptr : &values;
}

// Looks only at rows already held and does not read, for callers that write into them. A row that
// is not held needs no update, as its next read brings the new values.
QVariantList *SqlBrowseModel::cachedRow(int row)
{
    if (row < m_run.start || row >= m_run.end())
        return nullptr;
    QVariantList &values = m_run.rows[row - m_run.start];
    return values.isEmpty() ? nullptr : &values;
}

// Keeps the error's text and emits failed. A text from stopText comes first; an engine error under
// a person's filter is worded by faultText; other errors keep their own words. The flag sent along
// is true in the presence of a person's filter or a stop text. It is const because reads made
// while painting end here too.
void SqlBrowseModel::fail(const SqlError &error) const
{
    const QString stopped = sql::ReadOnlyScope::stopText(database(), error);
    const bool typed = m_filterAuthor == FilterAuthor::Person && !m_filter.isEmpty();
    if (!stopped.isEmpty())
        m_lastError = QStringLiteral("Nie odczytano wierszy listy. ") + stopped;
    else if (typed && dynamic_cast<const sql::EngineError *>(&error))
        m_lastError = sql::ReadOnlyScope::faultText(database(), error);
    else
        m_lastError = error.text();
    emit const_cast<SqlBrowseModel *>(this)->failed(m_lastError, typed || !stopped.isEmpty());
}

// The row being typed in stands after the counted ones, at number m_count, and is not part of
// m_count itself.
int SqlBrowseModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_count + (m_typed ? 1 : 0); }

int SqlBrowseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + (hasMarks() ? 1 : 0);
}

QVariant SqlBrowseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::BackgroundRole)
        return m_alternateRows && index.row() % 2 == 1 ? QVariant(kAlternateRowColour) : QVariant();
    // Must come before any use of rowAt, which has nothing at m_count and would leave the typed
    // row blank.
    if (m_typed && index.row() == m_count) {
        // With marks on, declared column n is view column n + 1. The mark column comes out as -1
        // and stays blank, as a row not stored yet has no mark.
        const int declared = index.column() - (hasMarks() ? 1 : 0);
        if (declared < 0 || declared >= m_columns.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_typed->value(declared);
        if (role == Qt::TextAlignmentRole)
            return int(m_columns[declared].alignment ? m_columns[declared].alignment : pictureAlignment(m_columns[declared].picture));
        return {};
    }
    if (index.column() == markColumn()) {
        if (role != Qt::CheckStateRole)
            return {};
        const QVariantList *row = rowAt(index.row());
        if (!row)
            return {};
        return isMarkedRow(*row) ? Qt::Checked : Qt::Unchecked;
    }
    const int declared = index.column() - (hasMarks() ? 1 : 0);
    if (declared < 0 || declared >= m_columns.size())
        return {};
    const BrowseColumn &column = m_columns[declared];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariantList *row = rowAt(index.row());
        if (!row)
            return {};
        // One further than the declared number, because the id stands at 0.
        const QVariant value = row->value(declared + 1);
        // A cell typed into shows its text as the list shows it, for the person to change.
        if (role == Qt::EditRole && !editable(declared))
            return value;
        return value.isNull() && !column.blank.isEmpty() ? column.blank : formatByPicture(value, column.picture);
    }
    case Qt::TextAlignmentRole:
        return int(column.alignment ? column.alignment : pictureAlignment(column.picture));
    default:
        return {};
    }
}

QVariant SqlBrowseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int declared = section - (hasMarks() ? 1 : 0);
    if (section == markColumn()) {
        switch (role) {
        case Qt::DisplayRole:
        case FieldNameRole:
        case PictureRole:
            return QString();
        case InViewRole:
            return false;
        default:
            return {};
        }
    }
    if (declared < 0 || declared >= m_columns.size())
        return {};
    const BrowseColumn &column = m_columns[declared];
    switch (role) {
    case Qt::DisplayRole:
        return m_captions.value(declared);
    case FieldNameRole:
        return column.name;
    case PictureRole:
        return column.picture;
    case InViewRole:
        return true;
    case Qt::TextAlignmentRole:
        return int(column.alignment ? column.alignment : pictureAlignment(column.picture));
    default:
        return {};
    }
}

bool SqlBrowseModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    const int declared = section - (hasMarks() ? 1 : 0);
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || declared < 0
        || declared >= m_captions.size())
        return false;
    // Kept apart from m_columns, so a changed caption does not touch the declared column; it lasts
    // until the next setSource.
    m_captions[declared] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags SqlBrowseModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return editable(index.column() - (hasMarks() ? 1 : 0)) ? flags | Qt::ItemIsEditable : flags;
}

// Text for the typed row is only kept in m_typed. For a stored row the text goes to
// m_edits->store, and the row is then read back so the view shows what the database holds. stored
// is emitted even if that reading fails, because the change itself has been made.
bool SqlBrowseModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int declared = index.column() - (hasMarks() ? 1 : 0);
    if (!index.isValid() || role != Qt::EditRole || declared < 0 || declared >= m_columns.size())
        return false;
    if (m_typed && index.row() == m_count) {
        (*m_typed)[declared] = value.toString();
        emit dataChanged(index, index);
        return true;
    }
    // An id of 0 is how idAt reports that there is no such row, so nothing is stored for it.
    const qint64 id = idAt(index.row());
    if (!editable(declared) || id == 0 || !m_edits->store || !m_edits->store(id, declared, value.toString()))
        return false;
    // The row as stored, at once; where it now stands in the order is the list's to find (stored).
    try {
        const QList<QVariantList> rows = readRows(m_idField + QStringLiteral(" = ?"), {id}, false, 1);
        if (QVariantList *held = cachedRow(index.row()); held && !rows.isEmpty()) {
            *held = rows.first();
            emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        }
    } catch (const SqlError &e) {
        fail(e);
    }
    emit stored(id);
    return true;
}

// Opens the one unsaved row, only at the end and only while there is none yet. Nothing is written
// to the database here. Setting a source, order or marks, or a refresh, drops the row and its
// texts without asking.
bool SqlBrowseModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || row != rowCount() || m_typed)
        return false;
    beginInsertRows({}, row, row);
    m_typed = QStringList(m_columns.size());
    endInsertRows();
    return true;
}

// Only the typed row can be removed this way; a request for a stored row is refused.
bool SqlBrowseModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || !m_typed || row != m_count)
        return false;
    beginRemoveRows({}, row, row);
    m_typed.reset();
    endRemoveRows();
    return true;
}

qint64 SqlBrowseModel::idAt(int row) const
{
    const QVariantList *values = rowAt(row);
    return values ? values->value(0).toLongLong() : 0;
}

// Gives the row number of a record, or -1 when the list, with its condition and filter, does not
// contain it or the read fails. Held rows are searched first. Otherwise the record is read alone
// and becomes the whole run, so the rows held before are let go.
int SqlBrowseModel::rowOfId(qint64 id)
{
    if (m_count == 0 || m_terms.isEmpty())
        return -1;
    for (int i = 0; i < m_run.rows.size(); ++i)
        if (!m_run.rows[i].isEmpty() && m_run.rows[i].value(0).toLongLong() == id)
            return m_run.start + i;
    try {
        const QList<QVariantList> found = readRows(m_idField + QStringLiteral(" = ?"), {id}, false, 1);
        if (found.isEmpty())
            return -1;
        readEnds();
        bool exact = true;
        // Rows added since the count can put the record past the last number, which the minimum
        // prevents.
        const int position = std::min(positionOf(orderValues(found.first()), &exact), m_count - 1);
        // The row is held where it was placed; its neighbours are read from it by key.
        Run run;
        run.start = position;
        run.rows = found;
        run.exact = exact;
        placeRun(std::move(run));
        // settleRun may have moved the row from the position first given, so the run's start is
        // the number to return.
        return m_run.start;
    } catch (const SqlError &e) {
        fail(e);
        return -1;
    }
}

namespace {

// "A.NAZWA" and "a.nazwa " are one field.
QString squeezed(const QString &expression)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(expression).remove(blanks).toUpper();
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Characters that some engine's collation puts after every other one: the
// last code point (byte order: SQLite, C, C.UTF-8), U+FFFF (ICU keeps it for
// the top of ranges) and the last ideograph of glibc's table; the order at
// hand picks the highest of them.
QVariantList highestCandidates()
{
    QVariantList candidates;
    for (const char32_t code : {U'\U0010FFFF', U'\uFFFF', U'\uFFFD', U'\u9FA5', U'\u9FFF', U'\U0002A6DF', U'\U0003134A'})
        candidates << QString::fromUcs4(&code, 1);
    return candidates;
}

} // namespace

// Works out once what kind of value the leading order term holds and how a typed text must be
// passed to match it, and keeps it until forgetRows. The type the engine returns weighs more than
// the declared picture, which only decides on its own when the list holds no value. Throws when a
// read fails.
const SqlBrowseModel::Sought &SqlBrowseModel::sought() const
{
    if (m_sought)
        return *m_sought;
    Sought found;
    if (m_terms.isEmpty()) {
        m_sought = found;
        return *m_sought;
    }
    const QString leading = m_terms.first().expression.trimmed();
    QString plain = leading;
    // The column the term is, else the column it is computed from (UPPER(NAME), a key made of it).
    const BrowseColumn *column = nullptr;
    for (const BrowseColumn &c : m_columns)
        if (squeezed(c.field) == squeezed(leading)) {
            column = &c;
            break;
        }
    for (int i = 0; !column && i < m_columns.size(); ++i) {
        // Finds the field as a whole word inside a computed term: "NAZWA" is found in
        // "UPPER(NAZWA)" but not in "NAZWA2" or "T.NAZWA".
        const QRegularExpression within(QStringLiteral("(?<![\\w.])") + QRegularExpression::escape(m_columns[i].field.trimmed())
                                        + QStringLiteral("(?!\\w)"),
                                        QRegularExpression::CaseInsensitiveOption);
        const auto match = within.match(leading);
        if (m_columns[i].field.trimmed().isEmpty() || !match.hasMatch())
            continue;
        column = &m_columns[i];
        plain = m_columns[i].field.trimmed();
        // Replacing the field by a placeholder gives the typed text the same treatment as the
        // column: "UPPER(T.NAZWA)" becomes "UPPER(?)".
        found.parameter = QString(leading).replace(match.capturedStart(), match.capturedLength(), QStringLiteral("?"));
    }
    // A term no column declares (the rows' key among them) has no picture: what the engine holds decides.
    if (column)
        found.picture = column->picture;
    enum class Held { Nothing, Number, Text, Other } held = Held::Nothing;
    readEnds();
    // One value tells the type. If the first row holds NULL the last one is asked, and if both do
    // there is no value to judge by.
    for (const QVariant &value : {m_firstValues.value(0), m_lastValues.value(0)}) {
        if (value.isNull() || !value.isValid())
            continue;
        held = isNumber(value) ? Held::Number : isText(value) ? Held::Text : Held::Other;
        break;
    }
    // PostgreSQL's NUMERIC comes as text: the column's type tells it from a text.
    if (held == Held::Text && found.parameter == QLatin1String("?") && database().isPostgres()) {
        sql::ReadOnlyScope readOnly(database());
        // LIMIT 0 brings no rows, as only the type of the column is wanted.
        if (database().open(QStringLiteral("SELECT ") + plain + QStringLiteral(" FROM ") + m_from + QStringLiteral(" LIMIT 0"))
                ->isDecimalColumn(0))
            held = Held::Number;
    }
    const PictureKind declared = pictureKind(found.picture);
    switch (held) {
    case Held::Nothing:
        found.kind = declared == PictureKind::Text     ? SoughtKind::Text
            : declared == PictureKind::Number          ? SoughtKind::Number
            : declared == PictureKind::Date            ? SoughtKind::Date
            : declared == PictureKind::Time            ? SoughtKind::Time
                                                       : SoughtKind::None;
        break;
    case Held::Number:
        // A column that holds numbers may still show them as dates or times; the picture tells
        // which, and the typed text is then read by that picture.
        found.kind = declared == PictureKind::Date ? SoughtKind::Date
            : declared == PictureKind::Time        ? SoughtKind::Time
                                                   : SoughtKind::Number;
        break;
    case Held::Text:
        found.kind = SoughtKind::Text;
        break;
    case Held::Other:
        break;
    }
    if (found.kind == SoughtKind::Text)
        probeTextOrder(found);
    m_sought = found;
    return *m_sought;
}

// The first branch returns no rows but lends the column the leading term's type and collation, so
// the constants behind it compare as the list sorts. Two constants give "SELECT (T.NAZWA) AS ZQ_V
// FROM TOWAR T WHERE 1=0 UNION ALL SELECT ? UNION ALL SELECT ?".
QString SqlBrowseModel::leadingColumnUnion(int constants) const
{
    QString text = QStringLiteral("SELECT (") + m_terms.first().expression + QStringLiteral(") AS ZQ_V FROM ") + m_from
        + QStringLiteral(" WHERE 1=0");
    for (int i = 0; i < constants; ++i)
        text += QStringLiteral(" UNION ALL SELECT ?");
    return text;
}

// Lets the engine show how it sorts instead of assuming it. In byte order "B" (66) comes before
// "a" (97); if the minimum is "a", letters are sorted regardless of case. The second query picks
// the highest of the candidate characters for the upper bound of a prefix search.
void SqlBrowseModel::probeTextOrder(Sought &found) const
{
    const QVariantList candidates = highestCandidates();
    QVariantList binds{QStringLiteral("B"), QStringLiteral("a")};
    binds += candidates;
    sql::ReadOnlyScope readOnly(database());
    const Rows rows = database().select(QStringLiteral("SELECT (SELECT MIN(ZQ_V) FROM (") + leadingColumnUnion(2)
                                            + QStringLiteral(") ZQ_CASE), (SELECT MAX(ZQ_V) FROM (")
                                            + leadingColumnUnion(int(candidates.size())) + QStringLiteral(") ZQ_TOP)"),
                                        binds);
    found.caseFree = rows.value(0, 0).toString() == QLatin1String("a");
    found.highest = rows.value(0, 1).toString();
}

// Returns the first row in list order whose leading value starts with the text, or an empty list.
// An index range narrows the rows and a comparison of the prefix decides.
QList<QVariantList> SqlBrowseModel::firstStartingWith(const QString &typed, const QString &parameter) const
{
    const Sought &key = sought();
    const QString expression = QLatin1Char('(') + m_terms.first().expression + QLatin1Char(')');
    // Every value that starts with the text lies between its lowest spelling
    // and the text followed by the highest character (twice, past characters
    // the order passes over at its first level).
    QVariant low = typed;
    QString lowest = parameter;
    if (key.caseFree) {
        // The order sorts letters regardless of case and breaks ties by it:
        // "Kowalski" may stand before "KO", so the lowest casing bounds the rows.
        sql::ReadOnlyScope readOnly(database());
        // The engine picks the lowest of the text as typed, in lower case and in upper case, under
        // the leading term's collation. The result is already treated like the column, so it is
        // bound as a plain value below.
        low = database().scalar(QStringLiteral("SELECT MIN(ZQ_V) FROM (") + leadingColumnUnion(0) + QStringLiteral(" UNION ALL SELECT ")
                                    + parameter + QStringLiteral(" UNION ALL SELECT LOWER(") + parameter
                                    + QStringLiteral(") UNION ALL SELECT UPPER(") + parameter + QStringLiteral(")) ZQ_LOW"),
                                {typed, typed, typed});
        lowest = QStringLiteral("?");
    }
    // Cutting the value to the text's length and comparing takes "%" and "_" literally, which LIKE
    // would not. The text occurs twice in this comparison, hence the last two bound values.
    const QString head = QStringLiteral("SUBSTR(") + expression + QStringLiteral(", 1, LENGTH(") + parameter + QStringLiteral("))");
    const QString starts = key.caseFree ? QStringLiteral("LOWER(") + head + QStringLiteral(") = LOWER(") + parameter + QLatin1Char(')')
                                        : head + QStringLiteral(" = ") + parameter;
    // One index range: in a byte order the values that start with the text
    // fill it, so its first row is the one sought; an order for people
    // interleaves others (glibc's Polish order passes over "/" at first, so
    // "FV/5/12" stands among the values "FV/512/" starts), walked only up to
    // the first that starts with the text. The upper bound is joined here:
    // inside a read "||" is the program's capped function, which no index
    // takes for a bound.
    return readRows(expression + QStringLiteral(" >= ") + lowest + QStringLiteral(" AND ") + expression + QStringLiteral(" <= ") + parameter
                        + QStringLiteral(" AND ") + starts,
                    {low, typed + key.highest + key.highest, typed, typed}, false, 1);
}

// Judges a text only by its characters, so a value that is still being typed passes: "-12," is
// taken for a number and "12a" is not. locate does the real parsing.
bool SqlBrowseModel::takesTyped(const QString &typed)
{
    SoughtKind kind = SoughtKind::None;
    try {
        kind = sought().kind;
    } catch (const SqlError &e) {
        fail(e);
        return false;
    }
    QString allowed;
    switch (kind) {
    case SoughtKind::None:
        return false;
    case SoughtKind::Text:
        return true;
    case SoughtKind::Number:
        allowed = QStringLiteral("0123456789,.-+ \u00A0");
        break;
    case SoughtKind::Date:
        allowed = QStringLiteral("0123456789.-/");
        break;
    case SoughtKind::Time:
        allowed = QStringLiteral("0123456789:");
        break;
    }
    return std::all_of(typed.cbegin(), typed.cend(), [&](QChar c) { return allowed.contains(c); });
}

// Finds the row a typed text leads to: for a text column the first value that starts with it,
// otherwise the first row at or past the value in the list's direction. Returns -1 when the text
// is no value of the column or a read fails. The page read on the way becomes the run, so the row
// is at hand.
int SqlBrowseModel::locate(const QString &typed)
{
    if (m_count == 0 || m_terms.isEmpty() || typed.isEmpty())
        return -1;
    try {
        const Sought &key = sought();
        const OrderTerm &primary = m_terms.first();
        // Each value goes to the engine as the column holds it: a text never
        // stands for a number, nor a number with decimals for an integer.
        QString parameter = QStringLiteral("?");
        QVariant value;
        switch (key.kind) {
        case SoughtKind::None:
            return -1;
        case SoughtKind::Text:
            value = typed;
            // Compared as the list sorts: through the engine's own UPPER, or the key, it sorts by.
            parameter = key.parameter;
            break;
        case SoughtKind::Number: {
            const auto number = Decimal::parse(typed.trimmed());
            if (!number)
                return -1;
            // "12" is bound as the integer 12, while "12,50" goes as its decimal text under a CAST
            // and so does not pass through a double.
            if (number->places() == 0) {
                value = number->units();
            } else {
                value = number->toString();
                parameter = QStringLiteral("CAST(? AS NUMERIC)");
            }
            break;
        }
        case SoughtKind::Date:
        case SoughtKind::Time:
            value = valueFromPicture(typed, key.picture);
            if (!value.isValid())
                return -1;
            break;
        }
        // The rows from the one found on stand in up to three slices of the
        // list, each read on its own so that an index serves it as a range:
        // joined by OR they made the engine walk the index from its start.
        struct Slice {
            QString condition;
            QVariantList binds;
        };
        const QString expression = QLatin1Char('(') + primary.expression + QLatin1Char(')');
        const QString onward = primary.descending ? QStringLiteral(" <= ") : QStringLiteral(" >= ");
        QList<QVariantList> rows;
        QList<Slice> slices;
        if (key.kind == SoughtKind::Text)
            rows = firstStartingWith(typed, parameter);
        if (!rows.isEmpty()) {
            // Its value bounds the rows after it, whatever NULLs the column holds.
            const QVariantList first = orderValues(rows.first());
            // The first value belongs to the bound written in front; keysetCondition appends its
            // own behind it. The slice starts strictly after the row already found, which is not
            // read twice.
            QVariantList binds{first.value(0)};
            const QString after = keysetCondition(first, true, binds);
            slices << Slice{expression + onward + QStringLiteral("? AND ") + after, binds};
        } else {
            // Also the way for a text that no value starts with: the list then goes to where that
            // text would stand.
            slices << Slice{expression + onward + parameter, {value}};
        }
        // NULLs that sort after every value are after the typed one too.
        if (!nullsFirst(primary.descending))
            slices << Slice{expression + QStringLiteral(" IS NULL"), {}};
        bool more = false;
        for (const Slice &slice : std::as_const(slices)) {
            const int wanted = kPageSize - int(rows.size());
            const QList<QVariantList> read = readRows(slice.condition, slice.binds, false, wanted);
            // A row another user moved between two reads is held once.
            for (const QVariantList &row : read)
                if (std::none_of(rows.cbegin(), rows.cend(), [&](const QVariantList &held) { return held.value(0) == row.value(0); }))
                    rows << row;
            // A full slice means that rows may remain in it, so the next slice must not follow, as
            // it would leave a gap. If each slice came up short, the run holds the end of the
            // list.
            more = read.size() == wanted;
            if (more)
                break;
        }
        // Each value lies before the typed one, so the last row is the nearest.
        if (rows.isEmpty())
            return m_count - 1;
        bool exact = true;
        const int position = std::min(positionOf(orderValues(rows.first()), &exact), m_count - 1);
        Run run;
        run.start = position;
        run.rows = std::move(rows);
        run.exact = exact;
        run.atEnd = !more;
        placeRun(std::move(run));
        return m_run.start;
    } catch (const SqlError &e) {
        fail(e);
        return -1;
    }
}

bool SqlBrowseModel::isMarked(int row) const
{
    if (!hasMarks())
        return false;
    const QVariantList *values = rowAt(row);
    return values && isMarkedRow(*values);
}

// Returns those of the given ids that are marked. They are asked for 500 at a time to bound the
// length of the statement, so 1200 ids take three queries. Marks must be on, as m_marks is used
// without a check.
QList<qint64> SqlBrowseModel::markedAmong(const QList<qint64> &ids)
{
    QList<qint64> marked;
    constexpr int kChunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const auto rows = database().select(
            QStringLiteral("SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=? AND ID_ELEMENTU IN (")
                + idList(ids.mid(start, kChunk)) + QLatin1Char(')'),
            {m_marks->userId, m_marks->browserId});
        for (const QVariantList &row : rows.rows)
            marked << row.value(0).toLongLong();
    }
    return marked;
}

// Calls the action for the opposite state, then reads the mark back from the table, so the box
// shows what is stored there and not what was asked for.
void SqlBrowseModel::toggleMark(int row)
{
    if (!hasMarks())
        return;
    const qint64 id = idAt(row);
    if (id == 0)
        return;
    const bool wasMarked = isMarked(row);
    const auto &action = wasMarked ? m_marks->unmark : m_marks->mark;
    if (action)
        action(id);
    try {
        const bool marked = !markedAmong({id}).isEmpty();
        if (QVariantList *values = cachedRow(row))
            (*values)[markIndex()] = marked ? 1 : 0;
    } catch (const SqlError &e) {
        fail(e);
    }
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    emit marksChanged();
}

// Marks all rows the condition and the filter let through, held or not. Given markSelected, it
// hands over one select for the whole list; otherwise it reads the ids not yet marked and passes
// them to mark one by one.
void SqlBrowseModel::markAll()
{
    if (!hasMarks() || (!m_marks->mark && !m_marks->markSelected))
        return;
    try {
        const QString where = whereText();
        if (m_marks->markSelected) {
            sql::Transaction transaction(database());
            m_marks->markSelected(QStringLiteral("SELECT ") + m_idField + QStringLiteral(" AS ZQ_ID FROM ") + m_from + where, m_filterValues);
            transaction.commit();
            refreshMarks();
            return;
        }
        std::optional<sql::ReadOnlyScope> readOnly(std::in_place, database());
        const auto rows = database().select(
            QStringLiteral("SELECT ") + m_idField + QStringLiteral(" FROM ") + m_from
                + whereWith(where, QStringLiteral("NOT EXISTS (SELECT 1 FROM ZAZNACZENIE ZQ_MARK WHERE "
                                                        "ZQ_MARK.ID_UZYTKOWNIKA=? AND ZQ_MARK.ID_BROWSERA=? AND "
                                                        "ZQ_MARK.ID_ELEMENTU=")
                                             + m_idField + QLatin1Char(')')),
            m_filterValues + QVariantList{m_marks->userId, m_marks->browserId});
        // The read-only scope has to end here, before the transaction that writes the marks; the
        // optional exists for this.
        readOnly.reset();
        // One procedure call per row, each under a savepoint of one transaction.
        sql::Transaction transaction(database());
        for (const QVariantList &row : rows.rows)
            m_marks->mark(row.value(0).toLongLong());
        transaction.commit();
    } catch (const SqlError &e) {
        fail(e);
    }
    refreshMarks();
}

void SqlBrowseModel::invertMarks()
{
    if (!hasMarks() || !m_marks->mark || !m_marks->unmark)
        return;
    try {
        const QString where = whereText();
        std::optional<sql::ReadOnlyScope> readOnly(std::in_place, database());
        // The values for the marks are bound ahead of the filter's here, since they stand in the
        // select list; in markAll they stand behind the where text and come last.
        const auto rows = database().select(
            QStringLiteral("SELECT ") + m_idField
                + QStringLiteral(", CASE WHEN EXISTS (SELECT 1 FROM ZAZNACZENIE ZQ_MARK WHERE ZQ_MARK.ID_UZYTKOWNIKA=? AND "
                                 "ZQ_MARK.ID_BROWSERA=? AND ZQ_MARK.ID_ELEMENTU=")
                + m_idField + QStringLiteral(") THEN 1 ELSE 0 END FROM ") + m_from + where,
            QVariantList{m_marks->userId, m_marks->browserId} + m_filterValues);
        readOnly.reset();
        sql::Transaction transaction(database());
        // The states were all read before the first change, so each row is turned exactly once.
        for (const QVariantList &row : rows.rows) {
            const qint64 id = row.value(0).toLongLong();
            if (row.value(1).toInt() == 1)
                m_marks->unmark(id);
            else
                m_marks->mark(id);
        }
        transaction.commit();
    } catch (const SqlError &e) {
        fail(e);
    }
    refreshMarks();
}

void SqlBrowseModel::unmarkAll()
{
    if (!hasMarks())
        return;
    if (m_marks->unmarkAll)
        m_marks->unmarkAll();
    refreshMarks();
}

// Brings the mark flags of the held rows up to date without reading the rows again or moving them.
// Rows not held need nothing, as selectList reads the flag along with them. marksChanged is
// emitted even when the reading failed.
void SqlBrowseModel::refreshMarks()
{
    if (!hasMarks())
        return;
    QList<qint64> ids;
    for (const QVariantList &row : std::as_const(m_run.rows))
        if (!row.isEmpty())
            ids << row.value(0).toLongLong();
    try {
        const QList<qint64> markedList = markedAmong(ids);
        const QSet<qint64> marked(markedList.cbegin(), markedList.cend());
        for (QVariantList &row : m_run.rows)
            if (!row.isEmpty())
                row[markIndex()] = marked.contains(row.value(0).toLongLong()) ? 1 : 0;
    } catch (const SqlError &e) {
        fail(e);
    }
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, 0), {Qt::CheckStateRole});
    emit marksChanged();
}

// Counts the marks of this user and browser in the table, so rows that the present filter leaves
// out are included.
int SqlBrowseModel::markedCount()
{
    if (!hasMarks())
        return 0;
    try {
        return database()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=?"),
                    {m_marks->userId, m_marks->browserId})
            .toInt();
    } catch (const SqlError &e) {
        fail(e);
        return 0;
    }
}

} // namespace platform::ui
