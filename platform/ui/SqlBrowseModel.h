#pragma once

#include <QAbstractTableModel>
#include <QMap>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace platform::sql {
class Database;
}

namespace platform::ui {

// A column of a browse list as its window declares it.
struct BrowseColumn {
    QString caption;
    QString field;      // SQL expression or column name ("A.NUMER_DOKUMENTU")
    int width = 10;     // in characters; 0 hides the column
    QString picture;    // "@s30", "@d17", "@n-15.2"; see Picture.h
    Qt::Alignment alignment = {}; // none: by the picture
    QString name;       // field name in ORDER texts; default: the field's own name, upper case
};

// The marks column: whether each row's element id is marked in ZAZNACZENIE
// for a user and a browser. The window supplies how a mark is set and removed
// (the server procedures), so the list never writes marks itself.
struct BrowseMarks {
    int userId = 0;
    int browserId = 0;
    std::function<void(qint64 element)> mark;
    std::function<void(qint64 element)> unmark;
    std::function<void()> unmarkAll;
};

// Rows of an SQL text read page by page: only the row count and the pages in
// view are fetched, so a list over a million rows opens at once on both
// engines (PostgreSQL's driver would read a whole result otherwise). Pages
// past the middle are read in reversed order from the end, so the last rows
// cost as little as the first ones.
class SqlBrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;
    static constexpr int kCachedPages = 50;

    explicit SqlBrowseModel(sql::Database *db = nullptr, QObject *parent = nullptr);
    ~SqlBrowseModel() override;

    // from: the FROM text ("IMP_NAG_DOK A"); idField: the rows' unique key,
    // the element id of marks and the last key of every order; condition: the
    // list's own WHERE text, which every filter is added to. Reads nothing yet.
    void setSource(const QString &from, const QString &idField, const QList<BrowseColumn> &columns,
                   const QString &condition = {});
    // The ORDER text the list returns to when the order is set to empty text.
    void setDefaultOrder(const QString &order);
    // An ORDER text: terms split by ",", each optionally signed "+" or "-"
    // (or followed by ASC/DESC); a term naming a column (also "PREFIX:NAME" or
    // UPPER(NAME)) stands for that column's field. Empty: the default order.
    bool setOrder(const QString &order);
    QString order() const { return m_order; }
    // The window's WHERE text, added to the list's own condition ("+" in front
    // is accepted), with the values its "?" stand for.
    bool setFilter(const QString &filter, const QVariantList &values = {});
    QString filter() const { return m_filter; }
    // Every second row coloured RGB 247,247,247.
    void setAlternateRows(bool on);
    bool alternateRows() const { return m_alternateRows; }
    void setMarks(const BrowseMarks &marks);
    bool hasMarks() const { return m_marks.has_value(); }
    // Model column of the marks, -1 without marks; data columns follow it.
    int markColumn() const { return hasMarks() ? 0 : -1; }
    int dataColumn(int declared) const { return declared + (hasMarks() ? 1 : 0); }
    const QList<BrowseColumn> &columns() const { return m_columns; }

    // Counts the rows again and forgets every page read. False when a
    // statement failed (the list is then empty and lastError() tells why).
    bool refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row's key; 0 when there is no such row.
    qint64 idAt(int row) const;
    // Where the row with that key stands under the filter and order; -1 when it is not listed.
    int rowOfId(qint64 id);
    // The first row whose primary order value is at or after the typed text
    // (read in that column's picture); the last row when none is; -1 when the
    // list is empty or the text cannot be read.
    int locate(const QString &typed);

    bool isMarked(int row) const;
    void toggleMark(int row);
    // Marks every row the filter shows, row by row, in one transaction.
    void markAll();
    void unmarkAll();
    // Reads the marks of the rows held again (after a window changed marks itself).
    void refreshMarks();
    int markedCount();

    QString lastError() const { return m_lastError; }

signals:
    // A statement failed; the text is the driver's.
    void failed(const QString &text);
    void marksChanged();

private:
    struct OrderTerm {
        QString expression;
        bool descending = false;
    };
    // Rows start … end-1 of the list as read (fewer when rows went away since the count).
    struct Page {
        int start = 0;
        int end = 0;
        QList<QVariantList> rows; // id, the columns, the mark flag
        quint64 used = 0;
    };

    sql::Database &database() const;
    QString whereText() const;
    QString selectList() const;
    QList<OrderTerm> parseOrder(const QString &order) const;
    QString mapTerm(const QString &term) const;
    QString orderByText(bool reversed) const;
    bool nullsFirst(bool descending) const;
    // Rows that stand before the given values of the order terms.
    QString beforeCondition(const QList<OrderTerm> &terms, const QVariantList &values, QVariantList &binds) const;
    // The page holding the row, read when no page holds it (nullptr when that fails).
    const Page *pageOf(int row) const;
    const QVariantList *rowAt(int row) const;
    QVariantList *cachedRow(int row);
    void forgetRows();
    void fail(const QString &text) const;
    bool recount();
    QList<qint64> markedAmong(const QList<qint64> &ids);

    sql::Database *m_db;
    QString m_from;
    QString m_idField;
    QString m_condition;
    QList<BrowseColumn> m_columns;
    QStringList m_captions;
    QString m_defaultOrder;
    QString m_order;
    QList<OrderTerm> m_terms;
    QString m_filter;
    QVariantList m_filterValues;
    bool m_alternateRows = false;
    std::optional<BrowseMarks> m_marks;

    int m_count = 0;
    mutable QMap<int, Page> m_pages; // by first row
    mutable quint64 m_clock = 0;
    mutable bool m_broken = false;
    mutable QString m_lastError;
};

} // namespace platform::ui
