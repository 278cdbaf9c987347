#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractItemModel;
class QAbstractItemView;
class QEvent;
class QHeaderView;
class QPoint;

namespace lusor1 {

// One component of a list's key: appended to every ORDER text.
struct SortKeyComponent {
    QString label; // the field name
    bool descending = false;
};
using SortKey = QList<SortKeyComponent>;

// Makes the column headers of a table or tree view sort its list: a click
// sorts by the column (again: reversed), Ctrl+click adds a further key (or
// reverses one), Shift+click removes the sort. The sort columns are marked in
// the model's header texts and turned into an ORDER text for the window's
// browse (SetSortOrder), or applied to the model's rows when no SQL view
// stands behind the list. Columns are numbered from 1 (model column + 1); a
// column's field name, picture and membership of the SQL view come from the
// model's header data (platform/ui/ListRoles.h).
class SortHeaderClass : public QObject {
public:
    struct HeaderText {
        QString LISTHEADERTEXT;
        int FIELDNO = 0; // the column showing the field
    };
    struct SortColumn {
        int LISTSORTCOLUMN = 0;
        int PREVLISTSORTCOLUMN = 0; // negative when descending
    };

    SortHeaderClass();
    ~SortHeaderClass() override;
    SortHeaderClass(const SortHeaderClass &) = delete;
    SortHeaderClass &operator=(const SortHeaderClass &) = delete;

    // listNumber names the saved entry ("SortHeader_" + number). view is the
    // model that stands for the list's SQL view (usually listQueue itself),
    // or null for a list filled in memory. The sort is restored (and saved by
    // Kill) only when both flags are 0 and both names are given.
    void Init(QAbstractItemModel *listQueue, QAbstractItemView *listControl, int listNumber, int flagA,
              const SortKey &pk, QAbstractItemModel *view, int flagB, const QString &iniFileName,
              const QString &procedureName);
    // 1 when a header press or release was taken, else 0.
    int TakeEvents(QObject *watched, QEvent *event);
    void ClearSort();
    void ResetSort();
    void Kill();
    // 0 before Init; the primary sort column, negative when descending.
    int GetSortColumn() const;

    virtual QString FormatSortField(const QString &sign, const QString &fieldName, const QString &picture);
    // The window's browse takes the ORDER text (empty: its own order again) and re-reads.
    virtual void SetSortOrder(const QString &orderText);
    virtual bool IsFieldInView(const QString &fieldName);

    void TakeHeaderClick(int column);
    void UpdateSortQueue();
    void ApplySort();
    void RestoreHeaderTexts();
    QString ColumnFieldName(int column) const;
    QString OriginalHeaderText(int column) const;
    int FindSortedPosition() const;
    void SetStorage(const QString &iniFileName, const QString &procedureName);
    void RestoreSort();
    void SaveSort();
    QString GetSortText() const;
    void ApplySortText(const QString &text);
    void PlaceRegion(int column);

    QPointer<QAbstractItemModel> LISTQUEUE;
    QList<HeaderText> QUEUELISTHEADER;
    QList<SortColumn> QUEUELISTSORT;
    QPointer<QAbstractItemView> LISTCONTROL;
    int LISTNUMBER = 0;
    QPointer<QHeaderView> REGIONCONTROL; // the list's header; null before Init and after Kill
    QString INIFILENAME;
    QString PROCEDURENAME;
    int SORTORDER = 0;
    int PREVSORTORDER = 0;
    int MOUSEREGIONSTATUS = 0; // 0 idle, 1 header pressed, 2 pressed with the mouse moved off the cell
    int FORCECHANGESIGNORDER = 0;
    int FORCEFINDRECORD = 0;
    int LASTKEYCODE = 1;       // 1 plain, 513 Ctrl, 257 Shift click
    QString FIRSTSORTFIELD;
    QPointer<QAbstractItemModel> VIEW;
    SortKey PK;
    int DISABLENONVIEWCOLUMNS = 1;
    int NOCASE = 1;
    int USEPICTUREFORCASE = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool columnExists(int column) const;
    bool columnShown(int column) const;
    int columnAt(int x) const;
    bool onColumnBorder(int x) const;
    bool insidePressedCell(const QPoint &position) const;
    QString columnPicture(int column) const;
    int columnOfField(const QString &fieldName) const;
    QString selectedValue(int column) const;
    void rememberSelectedRow();
    void sortListQueue(const QString &orderText);
    void selectRow(int position);
    bool inRegistry() const;

    bool m_setUp = false;
    int m_pressedColumn = 0;
};

} // namespace lusor1
