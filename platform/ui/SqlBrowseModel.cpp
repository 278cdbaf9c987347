#include "SqlBrowseModel.h"

#include "ListRoles.h"
#include "Picture.h"

#include "platform/sql/Database.h"

#include <QColor>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace platform::ui {

using sql::Database;
using sql::SqlError;

namespace {

const QColor kAlternateRowColour(247, 247, 247);

// Splits at the commas outside parentheses and quotes.
QStringList splitTopLevel(const QString &text)
{
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')'))
            --depth;
        else if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

// "A.NUMER" and "NUMER" are one key.
QString bareName(const QString &expression)
{
    static const QRegularExpression qualified(QStringLiteral("^\\s*(?:[A-Za-z_]\\w*\\.)?([A-Za-z_]\\w*)\\s*$"));
    const auto match = qualified.match(expression);
    return match.hasMatch() ? match.captured(1).toUpper() : expression.trimmed().toUpper();
}

QString defaultName(const BrowseColumn &column)
{
    static const QRegularExpression qualified(QStringLiteral("^\\s*(?:[A-Za-z_]\\w*\\.)?([A-Za-z_]\\w*)\\s*$"));
    if (!column.name.trimmed().isEmpty())
        return column.name.trimmed().toUpper();
    const auto match = qualified.match(column.field);
    return match.hasMatch() ? match.captured(1).toUpper() : QString();
}

QString idList(const QList<qint64> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

} // namespace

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

void SqlBrowseModel::setSource(const QString &from, const QString &idField, const QList<BrowseColumn> &columns,
                               const QString &condition)
{
    beginResetModel();
    m_from = from.trimmed();
    m_idField = idField.trimmed();
    m_condition = condition.trimmed();
    m_columns = columns;
    for (BrowseColumn &column : m_columns)
        column.name = defaultName(column);
    m_captions.clear();
    for (const BrowseColumn &column : m_columns)
        m_captions << column.caption;
    m_terms = parseOrder(m_order.isEmpty() ? m_defaultOrder : m_order);
    m_count = 0;
    forgetRows();
    m_broken = false;
    endResetModel();
}

void SqlBrowseModel::setDefaultOrder(const QString &order)
{
    m_defaultOrder = order.trimmed();
    if (!m_order.isEmpty())
        return;
    beginResetModel();
    m_terms = parseOrder(m_defaultOrder);
    forgetRows();
    endResetModel();
}

bool SqlBrowseModel::setOrder(const QString &order)
{
    beginResetModel();
    m_order = order.trimmed();
    m_terms = parseOrder(m_order.isEmpty() ? m_defaultOrder : m_order);
    forgetRows();
    m_broken = false;
    endResetModel();
    // A wrong order term shows now rather than while the list paints.
    return m_count == 0 || rowAt(0) != nullptr;
}

bool SqlBrowseModel::setFilter(const QString &filter, const QVariantList &values)
{
    QString text = filter.trimmed();
    if (text.startsWith(QLatin1Char('+')))
        text = text.mid(1).trimmed();
    m_filter = text;
    m_filterValues = text.isEmpty() ? QVariantList() : values;
    return refresh();
}

void SqlBrowseModel::setAlternateRows(bool on)
{
    m_alternateRows = on;
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void SqlBrowseModel::setMarks(const BrowseMarks &marks)
{
    beginResetModel();
    m_marks = marks;
    forgetRows();
    endResetModel();
}

bool SqlBrowseModel::refresh()
{
    beginResetModel();
    forgetRows();
    m_broken = false;
    const bool ok = recount();
    endResetModel();
    return ok;
}

bool SqlBrowseModel::recount()
{
    m_count = 0;
    try {
        m_count = database().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + m_from + whereText(), m_filterValues).toInt();
        return true;
    } catch (const SqlError &e) {
        m_broken = true;
        fail(e.text());
        return false;
    }
}

QString SqlBrowseModel::whereText() const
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
    return where.isEmpty() ? QStringLiteral(" WHERE ") + extra : where + QStringLiteral(" AND ") + extra;
}

QString SqlBrowseModel::selectList() const
{
    QStringList fields{m_idField};
    for (const BrowseColumn &column : m_columns)
        fields << column.field;
    if (m_marks)
        fields << QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM ZAZNACZENIE ZQ_MARK WHERE ZQ_MARK.ID_UZYTKOWNIKA=%1 "
                                 "AND ZQ_MARK.ID_BROWSERA=%2 AND ZQ_MARK.ID_ELEMENTU=%3) THEN 1 ELSE 0 END")
                      .arg(m_marks->userId)
                      .arg(m_marks->browserId)
                      .arg(m_idField);
    return fields.join(QStringLiteral(", "));
}

QString SqlBrowseModel::mapTerm(const QString &term) const
{
    static const QRegularExpression caseFunction(QStringLiteral("^(UPPER|LOWER)\\s*\\((.*)\\)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression prefixed(QStringLiteral("^[A-Za-z_]\\w*:([A-Za-z_]\\w*)$"));
    const QString body = term.trimmed();
    if (const auto match = caseFunction.match(body); match.hasMatch())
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

QList<SqlBrowseModel::OrderTerm> SqlBrowseModel::parseOrder(const QString &order) const
{
    static const QRegularExpression direction(QStringLiteral("\\s+(ASC|DESC)$"), QRegularExpression::CaseInsensitiveOption);
    QList<OrderTerm> terms;
    bool hasId = false;
    for (QString term : splitTopLevel(order)) {
        term = term.trimmed();
        if (term.isEmpty())
            continue;
        OrderTerm parsed;
        if (term.startsWith(QLatin1Char('+')) || term.startsWith(QLatin1Char('-'))) {
            parsed.descending = term.startsWith(QLatin1Char('-'));
            term = term.mid(1).trimmed();
        }
        if (const auto match = direction.match(term); match.hasMatch()) {
            if (match.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                parsed.descending = !parsed.descending;
            term.chop(match.capturedLength());
        }
        parsed.expression = mapTerm(term);
        if (parsed.expression.isEmpty())
            continue;
        hasId = hasId || bareName(parsed.expression) == bareName(m_idField);
        terms << parsed;
    }
    // Pages are read by position, so the order must never leave two rows tied.
    if (!hasId && !m_idField.isEmpty())
        terms << OrderTerm{m_idField, false};
    return terms;
}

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
    return sqlite ? !descending : descending;
}

QString SqlBrowseModel::beforeCondition(const QList<OrderTerm> &terms, const QVariantList &values,
                                        QVariantList &binds) const
{
    QStringList alternatives;
    for (int i = 0; i < terms.size(); ++i) {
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
        const bool nulls = nullsFirst(terms[i].descending);
        const QString op = terms[i].descending ? QStringLiteral(" > ?") : QStringLiteral(" < ?");
        if (values[i].isNull()) {
            if (nulls)
                continue; // nothing stands before a NULL here
            parts << expression + QStringLiteral(" IS NOT NULL");
        } else if (nulls) {
            parts << QLatin1Char('(') + expression + op + QStringLiteral(" OR ") + expression + QStringLiteral(" IS NULL)");
            binds << values[i];
        } else {
            parts << expression + op;
            binds << values[i];
        }
        alternatives << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    if (alternatives.isEmpty())
        return QStringLiteral("1=0");
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

void SqlBrowseModel::forgetRows()
{
    m_pages.clear();
}

const SqlBrowseModel::Page *SqlBrowseModel::pageOf(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    auto it = m_pages.upperBound(row);
    if (it != m_pages.begin()) {
        --it;
        if (row < it->end) {
            it->used = ++m_clock;
            return &it.value();
        }
    }
    if (m_broken)
        return nullptr;
    // The page starts a little above the row, so that a jump shows the rows on
    // both sides of it from one statement.
    const int start = std::max(0, std::min(row - kPageSize / 4, m_count - kPageSize));
    const int end = std::min(start + kPageSize, m_count);
    // Past the middle the page is read backwards from the end: an index serves
    // both directions and the offset stays below half the list.
    const bool fromEnd = start > m_count / 2;
    const int offset = fromEnd ? m_count - end : start;
    const QString sql = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + m_from + whereText()
        + orderByText(fromEnd) + QStringLiteral(" LIMIT %1 OFFSET %2").arg(end - start).arg(offset);
    Page fetched;
    fetched.start = start;
    fetched.end = end;
    fetched.used = ++m_clock;
    try {
        fetched.rows = database().select(sql, m_filterValues).rows;
    } catch (const SqlError &e) {
        m_broken = true;
        fail(e.text());
        return nullptr;
    }
    if (fromEnd) {
        std::reverse(fetched.rows.begin(), fetched.rows.end());
        // Rows gone since the count are missing at the top of a page read backwards.
        while (fetched.rows.size() < end - start)
            fetched.rows.prepend(QVariantList());
    }
    while (m_pages.size() >= kCachedPages) {
        auto oldest = m_pages.begin();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_pages.erase(oldest);
    }
    return &m_pages.insert(start, fetched).value();
}

const QVariantList *SqlBrowseModel::rowAt(int row) const
{
    const Page *p = pageOf(row);
    if (!p)
        return nullptr;
    const int inPage = row - p->start;
    if (inPage >= p->rows.size() || p->rows[inPage].isEmpty())
        return nullptr;
    return &p->rows[inPage];
}

QVariantList *SqlBrowseModel::cachedRow(int row)
{
    auto it = m_pages.upperBound(row);
    if (it == m_pages.begin())
        return nullptr;
    --it;
    const int inPage = row - it->start;
    if (row >= it->end || inPage >= it->rows.size() || it->rows[inPage].isEmpty())
        return nullptr;
    return &it->rows[inPage];
}

void SqlBrowseModel::fail(const QString &text) const
{
    m_lastError = text;
    emit const_cast<SqlBrowseModel *>(this)->failed(text);
}

int SqlBrowseModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_count; }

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
    if (index.column() == markColumn()) {
        if (role != Qt::CheckStateRole)
            return {};
        const QVariantList *row = rowAt(index.row());
        if (!row)
            return {};
        return row->last().toInt() == 1 ? Qt::Checked : Qt::Unchecked;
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
        const QVariant value = row->value(declared + 1);
        return role == Qt::EditRole ? value : QVariant(formatByPicture(value, column.picture));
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
    m_captions[declared] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags SqlBrowseModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

qint64 SqlBrowseModel::idAt(int row) const
{
    const QVariantList *values = rowAt(row);
    return values ? values->value(0).toLongLong() : 0;
}

int SqlBrowseModel::rowOfId(qint64 id)
{
    if (m_count == 0 || m_terms.isEmpty())
        return -1;
    try {
        QStringList expressions;
        for (const OrderTerm &term : m_terms)
            expressions << term.expression;
        const auto found = database().select(QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", "))
                                                 + QStringLiteral(" FROM ") + m_from
                                                 + whereWith(whereText(), m_idField + QStringLiteral(" = ?")),
                                             m_filterValues + QVariantList{id});
        if (found.isEmpty())
            return -1;
        QVariantList binds = m_filterValues;
        const QString before = beforeCondition(m_terms, found.rows.first(), binds);
        const int position = database()
                                 .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + m_from + whereWith(whereText(), before),
                                         binds)
                                 .toInt();
        return std::min(position, m_count - 1);
    } catch (const SqlError &e) {
        fail(e.text());
        return -1;
    }
}

int SqlBrowseModel::locate(const QString &typed)
{
    if (m_count == 0 || m_terms.isEmpty() || typed.isEmpty())
        return -1;
    const OrderTerm &primary = m_terms.first();
    static const QRegularExpression upper(QStringLiteral("^UPPER\\s*\\((.*)\\)$"), QRegularExpression::CaseInsensitiveOption);
    const auto upperMatch = upper.match(primary.expression.trimmed());
    const QString plain = upperMatch.hasMatch() ? upperMatch.captured(1).trimmed() : primary.expression.trimmed();
    QString picture;
    for (const BrowseColumn &column : m_columns)
        if (column.field.trimmed().compare(plain, Qt::CaseInsensitive) == 0) {
            picture = column.picture;
            break;
        }
    QVariant value = valueFromPicture(typed, picture);
    if (!value.isValid())
        return -1;
    if (upperMatch.hasMatch() && value.typeId() == QMetaType::QString)
        value = value.toString().toUpper();
    // Typed text is the start of a value: in a descending order the values it starts come after it, not before.
    if (primary.descending && pictureKind(picture) == PictureKind::Text && value.typeId() == QMetaType::QString)
        value = value.toString() + QChar(0xFFFF);
    try {
        QVariantList binds = m_filterValues;
        const QString before = beforeCondition({primary}, {value}, binds);
        const int position = database()
                                 .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + m_from + whereWith(whereText(), before),
                                         binds)
                                 .toInt();
        return std::min(position, m_count - 1);
    } catch (const SqlError &e) {
        fail(e.text());
        return -1;
    }
}

bool SqlBrowseModel::isMarked(int row) const
{
    if (!hasMarks())
        return false;
    const QVariantList *values = rowAt(row);
    return values && values->last().toInt() == 1;
}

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
            values->last() = marked ? 1 : 0;
    } catch (const SqlError &e) {
        fail(e.text());
    }
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    emit marksChanged();
}

void SqlBrowseModel::markAll()
{
    if (!hasMarks() || !m_marks->mark)
        return;
    try {
        const auto rows = database().select(
            QStringLiteral("SELECT ") + m_idField + QStringLiteral(" FROM ") + m_from
                + whereWith(whereText(), QStringLiteral("NOT EXISTS (SELECT 1 FROM ZAZNACZENIE ZQ_MARK WHERE "
                                                        "ZQ_MARK.ID_UZYTKOWNIKA=? AND ZQ_MARK.ID_BROWSERA=? AND "
                                                        "ZQ_MARK.ID_ELEMENTU=")
                                             + m_idField + QLatin1Char(')')),
            m_filterValues + QVariantList{m_marks->userId, m_marks->browserId});
        // One procedure call per row, each under a savepoint of one transaction.
        sql::Transaction transaction(database());
        for (const QVariantList &row : rows.rows)
            m_marks->mark(row.value(0).toLongLong());
        transaction.commit();
    } catch (const SqlError &e) {
        fail(e.text());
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

void SqlBrowseModel::refreshMarks()
{
    if (!hasMarks())
        return;
    QList<qint64> ids;
    for (const Page &p : std::as_const(m_pages))
        for (const QVariantList &row : p.rows)
            if (!row.isEmpty())
                ids << row.value(0).toLongLong();
    try {
        const QList<qint64> markedList = markedAmong(ids);
        const QSet<qint64> marked(markedList.cbegin(), markedList.cend());
        for (Page &p : m_pages)
            for (QVariantList &row : p.rows)
                if (!row.isEmpty())
                    row.last() = marked.contains(row.value(0).toLongLong()) ? 1 : 0;
    } catch (const SqlError &e) {
        fail(e.text());
    }
    if (m_count > 0)
        emit dataChanged(index(0, 0), index(m_count - 1, 0), {Qt::CheckStateRole});
    emit marksChanged();
}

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
        fail(e.text());
        return 0;
    }
}

} // namespace platform::ui
