#pragma once

#include <QAbstractTableModel>
#include <QMap>
#include <QList>
#include <QString>
#include <QVariant>

class QTimer;

#include <functional>
#include <optional>

namespace platform::sql {
class Database;
class SqlError;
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
    QString blank;      // shown where the row holds no value (NULL)
};

// Cells a person types into in place: the columns that take text (as
// declared) and how a typed text is stored for the row with that key; false
// when it was refused (the store told why), and the stored value stays.
struct BrowseEdits {
    QList<int> columns;
    std::function<bool(qint64 id, int column, const QString &text)> store;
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
    // Marks in one statement every element that a select names (its one
    // column is ZQ_ID; values bound in order); throws SqlError. Only for lists
    // whose conditions the program builds: without it "mark all" reads the
    // ids in the read-only scope and marks them one by one.
    std::function<void(const QString &idSelect, const QVariantList &values)> markSelected;
};

// Who wrote a filter's text. A person's (typed, or built by a window from
// what was typed) is judged on PostgreSQL by what the server parsed before it
// is sent (ConditionCheck.h); the program's own texts, their values bound,
// only pass the text check: parsing them first would cost more than the read.
enum class FilterAuthor { Person, Program };

// Rows of an SQL text read page by page: only the row count and the rows in
// view are fetched, so a list over a million rows opens at once on both
// engines (PostgreSQL's driver would read a whole result otherwise). Rows are
// read by key from the rows next to them (the order always ends in the unique
// key), and the last rows from the end, so no move counts or skips rows up to
// where it goes; only far inside a large list are row numbers an estimate.
class SqlBrowseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;
    // Rows held at most; the far side of what was read goes first.
    static constexpr int kHeldRows = 10000;
    // Within this many rows of either end row numbers are exact (counted or
    // skipped); further in, a jump or a located row is placed by estimate.
    static constexpr int kExactReach = 20000;
    // Lists up to this many rows are counted before they show; a larger one
    // shows at once with the planner's estimate, and its rows are counted a
    // slice at a time while the program waits for input.
    static constexpr int kCountedAtOnce = 4 * kExactReach;
    static constexpr int kCountSlice = 100000;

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
    bool setFilter(const QString &filter, const QVariantList &values = {}, FilterAuthor author = FilterAuthor::Person);
    QString filter() const { return m_filter; }
    // Every second row coloured RGB 247,247,247.
    void setAlternateRows(bool on);
    bool alternateRows() const { return m_alternateRows; }
    void setMarks(const BrowseMarks &marks);
    bool hasMarks() const { return m_marks.has_value(); }
    void setEdits(const BrowseEdits &edits);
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
    // A stored row's cell: its edit stored (BrowseEdits). The typed row's:
    // the text kept with it, for any column.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // A row typed in place, not stored yet: one blank row at the end of the
    // list (row == rowCount()), which keeps what is typed into it until it is
    // removed again; a new read of the list drops it.
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
    // The typed row's number; -1 without one.
    int typedRow() const { return m_typed ? m_count : -1; }
    // Its texts by declared column.
    QStringList typedTexts() const { return m_typed.value_or(QStringList()); }

    // The row's key; 0 when there is no such row.
    qint64 idAt(int row) const;
    // Where the row with that key stands under the filter and order; -1 when it is not listed.
    int rowOfId(qint64 id);
    // Where typed text leads in the order of the leading term, read as that
    // column holds its values: the first row at or after a number, an amount
    // or a date as the column shows dates; for texts, the first row that
    // starts with the text as the order compares texts (letter case aside
    // where the order sorts regardless of it), else the first row at or after
    // the text. The last row when none is; -1 when the list is empty or the
    // text cannot be read as such a value.
    int locate(const QString &typed);
    // Whether the text may be typed for locate(): false when it holds a
    // character no value of the sorted column's kind holds (a letter where
    // numbers or dates are listed).
    bool takesTyped(const QString &typed);

    bool isMarked(int row) const;
    void toggleMark(int row);
    // Marks every row the filter shows, row by row, in one transaction.
    void markAll();
    void unmarkAll();
    // Unmarks the marked rows the filter shows and marks the others, row by
    // row, in one transaction.
    void invertMarks();
    // Reads the marks of the rows held again (after a window changed marks itself).
    void refreshMarks();
    int markedCount();

    QString lastError() const { return m_lastError; }
    // Whether rowCount() is the true number of rows rather than an estimate still being counted.
    bool isCountExact() const { return !m_counting; }
    // Lists up to this many rows are counted before they show (the default kCountedAtOnce).
    void setCountedAtOnce(int rows) { m_countedAtOnce = rows; }

signals:
    // A statement failed. `mendable`: the user's to mend, a person's filter
    // that the check or the database refused, or a read that the read-only
    // scope stopped (the text then says why in Polish); else a fault of the
    // program's own statements, in the driver's text.
    void failed(const QString &text, bool mendable);
    void marksChanged();
    // An edit of the row with that key was stored.
    void stored(qint64 id);

private:
    struct OrderTerm {
        QString expression;
        bool descending = false;
    };
    // What the leading order term holds, as typed text is sought in it.
    enum class SoughtKind { None, Text, Number, Date, Time };
    struct Sought {
        SoughtKind kind = SoughtKind::None;
        QString picture;
        // What the engine compares the typed value as: "?" where the list
        // sorts by the column itself, else the term with the column's place
        // taken by "?" ("UPPER(?)", a key made of the column).
        QString parameter = QStringLiteral("?");
        // Texts only, as the engine compares them under the leading term's
        // collation: whether "a" sorts before "B" (letters regardless of
        // case), and a character sorting after every other one.
        bool caseFree = false;
        QString highest;
    };
    // Rows next to each other in the list, read by key from one another.
    // Exact: they stand at their true row numbers; otherwise the numbers are
    // an estimate (after a far jump in a large list) until the rows reach
    // either end of the list or a count near it tells the truth.
    struct Run {
        int start = 0;
        QList<QVariantList> rows; // id, the columns, the mark flag, the order values
        bool exact = true;
        bool atStart = false; // nothing stands before the first row held
        bool atEnd = false;   // nothing stands after the last one
        int end() const { return start + int(rows.size()); }
    };

    sql::Database &database() const;
    // Throws SqlError when the list's condition or filter fails the condition
    // check, which runs at the first read after they were set and again at
    // every read until it passes. Reads in a ReadOnlyScope take it before the
    // scope: the check makes a view.
    QString whereText() const;
    QString whereClause() const;
    QString selectList() const;
    QList<OrderTerm> parseOrder(const QString &order) const;
    QString mapTerm(const QString &term) const;
    QString orderByText(bool reversed) const;
    bool nullsFirst(bool descending) const;
    // Rows that stand before the given values of the order terms.
    QString beforeCondition(const QList<OrderTerm> &terms, const QVariantList &values, QVariantList &binds) const;
    // Rows before (or after) a row of the list with these order values; the
    // leading term also bounds an index range when its column holds no NULLs.
    QString keysetCondition(const QVariantList &values, bool after, QVariantList &binds) const;
    QVariantList orderValues(const QVariantList &row) const;
    // Rows of the list in order (from the end when reversed, returned in list order).
    QList<QVariantList> readRows(const QString &condition, const QVariantList &binds, bool reversed, int limit,
                                 int offset = 0) const;
    // Rows meeting the condition (those after a row, else those before it), counted up to the cap.
    int cappedCount(const QString &condition, const QVariantList &binds, bool after) const;
    // Where the row with these order values stands: exact within kExactReach
    // of either end, else estimated from its leading value.
    int positionOf(const QVariantList &values, bool *exact) const;
    bool readEnds() const;
    // The kind of the leading order term: the picture of the column it sorts
    // by, checked against what the engine holds there (a column declared as
    // text over numbers is sought as numbers, and the reverse).
    const Sought &sought() const;
    // How the leading term's collation sorts texts (Sought::caseFree, Sought::highest).
    void probeTextOrder(Sought &found) const;
    // The values of the leading term as a union's column: its collation goes
    // with them, so constants unioned to it compare as the list sorts.
    QString leadingColumnUnion(int constants) const;
    // The first row, in the list's order, whose leading text starts with the
    // typed text as the order compares texts; none when no row does.
    QList<QVariantList> firstStartingWith(const QString &typed, const QString &parameter) const;
    // Whether the first and the last rows' leading values are placed as texts (read ends first).
    bool leadingTexts() const;
    double fractionOf(const QVariant &value) const;
    QVariant valueAtFraction(double fraction) const;
    const QVariantList *rowAt(int row) const;
    // Reads the rows around the row when the run does not hold it; false when a statement failed.
    bool ensureRow(int row) const;
    bool extend(int count, bool forward) const;
    void jumpTo(int row) const;
    void placeRun(Run run) const;
    // Puts an estimated run on its true row numbers when it came near an end.
    void settleRun() const;
    void moveRun(int start, bool exact) const;
    QVariantList *cachedRow(int row);
    void forgetRows();
    void fail(const sql::SqlError &error) const;
    bool recount();
    // The planner's idea of how many rows the list has; 0 when it has none.
    int estimatedCount() const;
    // Counts the next slice of rows; the true count replaces the estimate after the last one.
    void countSlice();
    void settleCount(int count);
    QList<qint64> markedAmong(const QList<qint64> &ids);
    // In a row read: the mark flag, then the order values.
    int markIndex() const { return 1 + int(m_columns.size()); }
    int orderIndex() const { return markIndex() + (hasMarks() ? 1 : 0); }
    bool isMarkedRow(const QVariantList &row) const { return row.value(markIndex()).toInt() == 1; }
    bool editable(int declared) const { return m_edits && m_edits->columns.contains(declared); }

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
    FilterAuthor m_filterAuthor = FilterAuthor::Person;
    mutable bool m_whereChecked = false; // the condition and filter passed the check
    bool m_alternateRows = false;
    std::optional<BrowseMarks> m_marks;
    std::optional<BrowseEdits> m_edits;
    std::optional<QStringList> m_typed; // the typed row's texts

    int m_count = 0;
    int m_countedAtOnce = kCountedAtOnce;
    bool m_counting = false;   // m_count is an estimate; slices are being counted
    int m_counted = 0;
    QVariant m_countedUpTo;    // key of the last row counted
    QTimer *m_countTimer = nullptr;
    mutable Run m_run;
    mutable bool m_endsRead = false;
    mutable QVariantList m_firstValues; // order values of the first and the last rows
    mutable QVariantList m_lastValues;
    mutable bool m_leadingNulls = true; // whether the leading order term is NULL on some row
    mutable std::optional<Sought> m_sought;
    mutable bool m_broken = false;
    mutable QString m_lastError;
};

} // namespace platform::ui
