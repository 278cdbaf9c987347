/*
 * Listens to mouse events on a view's header and turns clicks into sort keys, header markers and
 * an ORDER text. Control runs from eventFilter through TakeEvents and TakeHeaderClick to
 * UpdateSortQueue, which edits QUEUELISTSORT, and then to ApplySort, which reads it. With a VIEW
 * the text goes to SetSortOrder alone; without one, sortListQueue also reorders the model's rows.
 * SORTORDER holds the clicked column unsigned, PREVSORTORDER carries the direction in its sign,
 * and 0 means no column in both. Init must succeed before mouse events have an effect, and Kill
 * stores the sort before it detaches.
 */
#include "SortHeader.h"

#include "platform/settings/INIClass.h"
#include "platform/ui/ListRoles.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace lusor1 {

using platform::settings::INIClass;
using platform::settings::Registry;
using platform::ui::FieldNameRole;
using platform::ui::InViewRole;
using platform::ui::PictureRole;

namespace {

// Strips only U+0020 at the end, so "AB  " becomes "AB", while leading blanks and tabs stay.
QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

// An invalid or null value counts as text, which sends an empty cell compared with a number into
// the mixed branch of compareValues rather than into QVariant::compare.
bool isText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    const int type = value.typeId();
    return type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::QChar;
}

// Numbers and dates compare by value, texts as texts (case-free for an UPPER term);
// a text probe against a number compares as a number when it reads as one.
int compareValues(const QVariant &a, const QVariant &b, bool caseFree)
{
    const bool aText = isText(a);
    const bool bText = isText(b);
    if (!aText && !bText) {
        // An unordered result, from types that cannot be compared, matches none of the three tests
        // and falls through to the text comparison below.
        const QPartialOrdering order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Less)
            return -1;
        if (order == QPartialOrdering::Greater)
            return 1;
        if (order == QPartialOrdering::Equivalent)
            return 0;
    } else if (aText != bText) {
        // One side is text and the other is not. The text "10" against the number 9 compares as 10
        // > 9 and gives 1, where a text comparison would put "10" first. An empty text does not
        // convert, so that pair is compared as texts.
        bool aNumber = false, bNumber = false;
        const double x = a.toString().trimmed().toDouble(&aNumber);
        const double y = b.toString().trimmed().toDouble(&bNumber);
        if (aNumber && bNumber)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    QString x = a.toString(), y = b.toString();
    if (caseFree) {
        x = x.toUpper();
        y = y.toUpper();
    }
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QVariant cellValue(const QAbstractItemModel *model, int row, int column)
{
    // Columns count from 1 in this class and from 0 in the model, hence the subtraction; rows are
    // passed as the model counts them.
    const QModelIndex index = model->index(row, column - 1);
    // The edit role comes first because it can hold the number or date itself, which compareValues
    // orders by value; the display text serves only when there is no edit value.
    const QVariant edit = model->data(index, Qt::EditRole);
    return edit.isValid() ? edit : model->data(index, Qt::DisplayRole);
}

// Gives null for a view that is neither a table nor a tree, and Init then leaves the object not
// set up.
QHeaderView *horizontalHeaderOf(QAbstractItemView *view)
{
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    return nullptr;
}

QString settingsKey(int listNumber) { return QStringLiteral("SortHeader_") + QString::number(listNumber); }

} // namespace

SortHeaderClass::SortHeaderClass() = default;
// Does not call Kill, so the owner has to call it while the list still exists if the sort is to be
// stored and the header texts put back.
SortHeaderClass::~SortHeaderClass() = default;

void SortHeaderClass::Init(QAbstractItemModel *listQueue, QAbstractItemView *listControl, int listNumber, int flagA,
                           const SortKey &pk, QAbstractItemModel *view, int flagB, const QString &iniFileName,
                           const QString &procedureName)
{
    // A second call is ignored until Kill has cleared m_setUp; otherwise the header texts would be
    // captured again with sort markers in them.
    if (m_setUp || !listQueue || !listControl)
        return;
    QHeaderView *header = horizontalHeaderOf(listControl);
    if (!header)
        return;
    m_setUp = true;
    QUEUELISTHEADER.clear();
    QUEUELISTSORT.clear();
    REGIONCONTROL = header;
    // Qt's own pressed look of a clickable section stands for the pressed header cell;
    // the view must not sort by itself.
    header->setSectionsClickable(true);
    if (auto *table = qobject_cast<QTableView *>(listControl))
        table->setSortingEnabled(false);
    else if (auto *tree = qobject_cast<QTreeView *>(listControl))
        tree->setSortingEnabled(false);

    LISTQUEUE = listQueue;
    LISTCONTROL = listControl;
    LISTNUMBER = listNumber;
    FORCECHANGESIGNORDER = 0;
    LASTKEYCODE = 1;
    FIRSTSORTFIELD.clear();
    NOCASE = 1;
    USEPICTUREFORCASE = 0;
    DISABLENONVIEWCOLUMNS = 1;
    if (view) {
        VIEW = view;
        NOCASE = 0; // every view here is read from the SQL server
    }
    PK = pk;
    SORTORDER = 0;
    PREVSORTORDER = 0;
    // Captures the texts before any marker is added, since RestoreHeaderTexts and
    // OriginalHeaderText work from this copy. A column added to the model later is not in it, gets
    // no name from ColumnFieldName and so cannot be sorted.
    for (int column = 1; column <= listQueue->columnCount(); ++column)
        QUEUELISTHEADER << HeaderText{listQueue->headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString(), column};

    // Mouse events of a header view arrive at its viewport, so the filter goes there and not on
    // the header itself.
    header->viewport()->installEventFilter(this);
    // Follows the selection model the view has at this moment, so the view should already have its
    // model when Init is called.
    if (QItemSelectionModel *selection = listControl->selectionModel())
        connect(selection, &QItemSelectionModel::currentRowChanged, this, [this] { rememberSelectedRow(); });
    MOUSEREGIONSTATUS = 0;

    // Names made only of blanks count as not given. Without SetStorage, INIFILENAME and
    // PROCEDURENAME stay as they were, and SaveSort does nothing while either is empty. Restoring
    // comes last because ApplySort needs the header, the captured texts and the key set above.
    if (!flagA && !flagB && !withoutTrailingBlanks(iniFileName).isEmpty()
        && !withoutTrailingBlanks(procedureName).isEmpty()) {
        SetStorage(iniFileName, procedureName);
        RestoreSort();
    }
}

bool SortHeaderClass::eventFilter(QObject *watched, QEvent *event)
{
    // The header still sees the press and release: it paints the pressed cell.
    TakeEvents(watched, event);
    return false;
}

int SortHeaderClass::TakeEvents(QObject *watched, QEvent *event)
{
    // The filter could be asked about another object, and the header may already be destroyed, in
    // which case the QPointer reads null.
    if (!m_setUp || !REGIONCONTROL || watched != REGIONCONTROL->viewport())
        return 0;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return 0;
        int code = 0;
        // The keypad flag is masked out so that it cannot spoil the match. Combinations such as
        // Ctrl+Shift fall to the default and start no click.
        switch (mouse->modifiers() & ~Qt::KeypadModifier) {
        case Qt::NoModifier:
            code = 1;
            break;
        case Qt::ShiftModifier:
            code = 257;
            break;
        case Qt::ControlModifier:
            code = 513;
            break;
        default:
            return 0;
        }
        const int x = mouse->position().toPoint().x();
        const int column = columnAt(x);
        // Column 0 means the press fell beyond the last section. A press on a resizable border is
        // left to the header, so dragging a column's width does not sort.
        if (!column || onColumnBorder(x))
            return 0;
        PlaceRegion(column);
        m_pressedColumn = column;
        MOUSEREGIONSTATUS = 1;
        LASTKEYCODE = code;
        return 1;
    }
    case QEvent::MouseMove: {
        if (!MOUSEREGIONSTATUS)
            return 0;
        const bool inside = insidePressedCell(static_cast<QMouseEvent *>(event)->position().toPoint());
        // Status moves between 1 and 2 as the mouse leaves and re-enters the pressed cell, so
        // dragging off cancels the click and coming back before the release revives it.
        if (MOUSEREGIONSTATUS == 1 && !inside)
            MOUSEREGIONSTATUS = 2;
        else if (MOUSEREGIONSTATUS == 2 && inside)
            MOUSEREGIONSTATUS = 1;
        return 0;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !MOUSEREGIONSTATUS)
            return 0;
        // Only a release over the pressed cell sorts. With status 2 the press is simply ended,
        // though the event still counts as taken and the list still gets the focus.
        if (MOUSEREGIONSTATUS == 1)
            TakeHeaderClick(columnAt(mouse->position().toPoint().x()));
        MOUSEREGIONSTATUS = 0;
        m_pressedColumn = 0;
        if (LISTCONTROL)
            LISTCONTROL->setFocus(Qt::MouseFocusReason);
        return 1;
    }
    default:
        return 0;
    }
}

// Runs on the press, before it is known whether a click follows. A column whose field cannot be
// sorted leaves SORTORDER as it was.
void SortHeaderClass::PlaceRegion(int column)
{
    if (column && IsFieldInView(ColumnFieldName(column)))
        SORTORDER = column;
}

void SortHeaderClass::TakeHeaderClick(int column)
{
    // Column 0 skips the check and repeats the click for the column already in SORTORDER.
    if (column) {
        if (!IsFieldInView(ColumnFieldName(column)))
            return;
        SORTORDER = column;
    }
    // Allows UpdateSortQueue to reverse a direction. ApplySort clears it once the sort is done, so
    // an update without a click does not flip the order.
    FORCECHANGESIGNORDER = 1;
    UpdateSortQueue();
    ApplySort();
    // After a plain click the two already agree and the sign survives. After a Ctrl click on
    // column 4 that followed column 3, PREVSORTORDER moves from 3 to 4.
    if (std::abs(PREVSORTORDER) != SORTORDER)
        PREVSORTORDER = SORTORDER;
    // Has to follow ApplySort, because the position is looked up in the rows as they now stand.
    if (FORCEFINDRECORD)
        selectRow(FindSortedPosition());
}

void SortHeaderClass::UpdateSortQueue()
{
    switch (LASTKEYCODE) {
    case 1:
        // Plain clicks on column 3 take PREVSORTORDER from 0 to 3, then to -3, then back to 3. A
        // click on another column starts ascending again.
        if (std::abs(PREVSORTORDER) == SORTORDER && FORCECHANGESIGNORDER == 1)
            PREVSORTORDER = -PREVSORTORDER;
        else
            PREVSORTORDER = std::abs(SORTORDER);
        // Replaces the whole list, so a plain click drops keys added earlier with Ctrl.
        QUEUELISTSORT = {SortColumn{SORTORDER, PREVSORTORDER}};
        if (FORCEFINDRECORD) {
            // Read before ApplySort moves the rows, so that FindSortedPosition can look for the
            // same value afterwards. A null value keeps the one remembered before.
            const QString value = selectedValue(SORTORDER);
            if (!value.isNull())
                FIRSTSORTFIELD = value;
        }
        break;
    case 513: {
        // With column 3 in the list, Ctrl+click on 5 appends {5, 5} as the second key; Ctrl+click
        // on 5 again turns it into {5, -5} and keeps its rank.
        auto it = std::find_if(QUEUELISTSORT.begin(), QUEUELISTSORT.end(),
                               [this](const SortColumn &record) { return record.LISTSORTCOLUMN == SORTORDER; });
        if (it == QUEUELISTSORT.end())
            QUEUELISTSORT << SortColumn{SORTORDER, SORTORDER};
        else if (FORCECHANGESIGNORDER == 1)
            it->PREVLISTSORTCOLUMN = -it->PREVLISTSORTCOLUMN;
        break;
    }
    case 257:
        // Empties the key list but leaves SORTORDER set, so the ApplySort that follows a click
        // still runs and orders by the PK components alone.
        ResetSort();
        break;
    default:
        break;
    }
}

void SortHeaderClass::ApplySort()
{
    if (!SORTORDER || !LISTQUEUE)
        return;
    // A hidden or zero-width column is refused: SORTORDER returns to the previous column, and
    // markers and rows stay untouched.
    if (!columnShown(SORTORDER)) {
        SORTORDER = std::abs(PREVSORTORDER);
        return;
    }
    // Old markers go first, so a column that has left the key list does not keep one.
    RestoreHeaderTexts();
    QStringList terms;
    int position = 0;
    for (const SortColumn &record : std::as_const(QUEUELISTSORT)) {
        ++position;
        const bool descending = record.PREVLISTSORTCOLUMN < 0
                                && std::abs(record.PREVLISTSORTCOLUMN) == record.LISTSORTCOLUMN;
        const QString sign = descending ? QStringLiteral("-") : QStringLiteral("+");
        // A single key shows as "Name[+]"; with two or more the rank is added, as in "Name[+1]"
        // and "City[-2]".
        QString marker = OriginalHeaderText(record.LISTSORTCOLUMN) + QLatin1Char('[') + sign;
        if (QUEUELISTSORT.size() >= 2)
            marker += QString::number(position);
        marker += QLatin1Char(']');
        LISTQUEUE->setHeaderData(record.LISTSORTCOLUMN - 1, Qt::Horizontal, marker, Qt::DisplayRole);
        terms << FormatSortField(sign, ColumnFieldName(record.LISTSORTCOLUMN),
                                 columnPicture(record.LISTSORTCOLUMN).left(10));
    }
    // The key components follow the clicked columns and decide between rows equal in those. One is
    // skipped when its bare name is already a term in either direction; a term wrapped in UPPER( )
    // does not count as the same.
    for (const SortKeyComponent &component : std::as_const(PK)) {
        const QString label = component.label.trimmed().toUpper();
        const bool present = std::any_of(terms.cbegin(), terms.cend(), [&label](const QString &term) {
            const QString upper = term.toUpper();
            return upper == QLatin1Char('+') + label || upper == QLatin1Char('-') + label;
        });
        if (!present)
            terms << (component.descending ? QStringLiteral("-") : QStringLiteral("+")) + label;
    }
    // A descending NAME without regard to case, plus the key ID, gives "-UPPER(NAME),+ID".
    const QString orderText = terms.join(QLatin1Char(','));
    // Called with or without a VIEW, so an override sees the text in both cases; the rows here are
    // moved only when no VIEW supplies the order.
    SetSortOrder(orderText);
    if (!VIEW)
        sortListQueue(orderText);
    FORCECHANGESIGNORDER = 0;
}

QString SortHeaderClass::FormatSortField(const QString &sign, const QString &fieldName, const QString &picture)
{
    // The appended "@S" makes position 1 exist for any picture: "@N9.2" gives N, and an empty
    // picture gives S. The letters tested next leave the field bare, so UPPER is never wrapped
    // around them.
    const QChar letter = (picture + QStringLiteral("@S")).at(1).toUpper();
    if (letter == QLatin1Char('N') || letter == QLatin1Char('T') || letter == QLatin1Char('D')
        || letter == QLatin1Char('E'))
        return sign + fieldName;
    if (NOCASE || (USEPICTUREFORCASE && letter == QLatin1Char('S')))
        return sign + QStringLiteral("UPPER(") + fieldName + QLatin1Char(')');
    return sign + fieldName;
}

// Does nothing here; a subclass overrides it to receive the ORDER text.
void SortHeaderClass::SetSortOrder(const QString &) {}

bool SortHeaderClass::IsFieldInView(const QString &fieldName)
{
    if (fieldName.isEmpty())
        return false;
    // The first view column with the wanted name decides through its InViewRole, and a name the
    // view does not have cannot be sorted. Without a VIEW, any field with a name can.
    if (VIEW && DISABLENONVIEWCOLUMNS) {
        const QString wanted = fieldName.toUpper();
        for (int column = 0; column < VIEW->columnCount(); ++column)
            if (VIEW->headerData(column, Qt::Horizontal, FieldNameRole).toString().trimmed().toUpper() == wanted)
                return VIEW->headerData(column, Qt::Horizontal, InViewRole).toBool();
        return false;
    }
    return true;
}

void SortHeaderClass::ClearSort()
{
    // SORTORDER is deliberately not part of what is cleared, and SetSortOrder is not told;
    // ResetSort adds that call with an empty text.
    RestoreHeaderTexts();
    PREVSORTORDER = 0;
    QUEUELISTSORT.clear();
}

void SortHeaderClass::ResetSort()
{
    ClearSort();
    SetSortOrder(QString());
}

void SortHeaderClass::Kill()
{
    if (!m_setUp)
        return;
    // Must come before ClearSort, because GetSortText reads QUEUELISTSORT, and before
    // QUEUELISTHEADER is emptied, because ColumnFieldName finds no names without it.
    SaveSort();
    ClearSort();
    RestoreHeaderTexts();
    QUEUELISTHEADER.clear();
    QUEUELISTSORT.clear();
    if (REGIONCONTROL)
        REGIONCONTROL->viewport()->removeEventFilter(this);
    if (LISTCONTROL && LISTCONTROL->selectionModel())
        LISTCONTROL->selectionModel()->disconnect(this);
    REGIONCONTROL = nullptr;
    MOUSEREGIONSTATUS = 0;
    m_setUp = false;
}

int SortHeaderClass::GetSortColumn() const
{
    if (!m_setUp)
        return 0;
    // With no keys the result is SORTORDER, which can still name the last clicked column after a
    // reset. Otherwise it is the first key with its sign, such as -3.
    if (QUEUELISTSORT.isEmpty())
        return SORTORDER;
    return QUEUELISTSORT.first().PREVLISTSORTCOLUMN;
}

void SortHeaderClass::RestoreHeaderTexts()
{
    if (!LISTQUEUE)
        return;
    // The range check covers a model that has lost columns since Init.
    for (const HeaderText &record : std::as_const(QUEUELISTHEADER))
        if (record.FIELDNO >= 1 && record.FIELDNO <= LISTQUEUE->columnCount())
            LISTQUEUE->setHeaderData(record.FIELDNO - 1, Qt::Horizontal, record.LISTHEADERTEXT, Qt::DisplayRole);
}

QString SortHeaderClass::ColumnFieldName(int column) const
{
    if (!columnExists(column))
        return {};
    // Only columns captured by Init have a name, so before Init and after Kill this returns an
    // empty string for any column.
    const bool kept = std::any_of(QUEUELISTHEADER.cbegin(), QUEUELISTHEADER.cend(),
                                  [column](const HeaderText &record) { return record.FIELDNO == column; });
    if (!kept)
        return {};
    return LISTQUEUE->headerData(column - 1, Qt::Horizontal, FieldNameRole).toString().trimmed().toUpper();
}

QString SortHeaderClass::OriginalHeaderText(int column) const
{
    for (const HeaderText &record : QUEUELISTHEADER)
        if (record.FIELDNO == column)
            return withoutTrailingBlanks(record.LISTHEADERTEXT);
    return {};
}

// Returns a row counted from 1, or 0 when there is no sort column or no row. An exact match wins;
// failing that, a neighbour of the missing value is chosen.
int SortHeaderClass::FindSortedPosition() const
{
    const int sortColumn = GetSortColumn();
    const int column = std::abs(sortColumn);
    if (!columnExists(column))
        return 0;
    const int rows = LISTQUEUE->rowCount();
    if (!rows)
        return 0;
    const bool descending = sortColumn < 0;
    const QVariant probe = withoutTrailingBlanks(FIRSTSORTFIELD);
    for (int row = 0; row < rows; ++row)
        if (compareValues(cellValue(LISTQUEUE, row, column), probe, false) == 0)
            return row + 1;
    // Where the value would stand in the sorted list.
    int position = 1;
    // For the value 25, rows 10, 20, 30 ascending give position 3. Rows 30, 20, 10 descending give
    // 2, stepped back to 1. Both land on 30. A value past the end, such as 40 ascending, gives 4
    // and is held to the last row.
    for (int row = 0; row < rows; ++row) {
        const int c = compareValues(cellValue(LISTQUEUE, row, column), probe, false);
        if (descending ? c > 0 : c < 0)
            ++position;
    }
    if (descending && position > 1)
        --position;
    return std::min(position, rows);
}

void SortHeaderClass::SetStorage(const QString &iniFileName, const QString &procedureName)
{
    INIFILENAME = iniFileName;
    PROCEDURENAME = procedureName;
}

bool SortHeaderClass::inRegistry() const
{
    // The registry roots, as the runtime writes their handles: a signed 32-bit number in decimal.
    const QString name = withoutTrailingBlanks(INIFILENAME);
    // The seven values run from -2147483648 to -2147483642 in decimal. The name only selects the
    // registry branch; the root itself is not passed on to Registry.
    for (quint32 root = 0x80000000u; root <= 0x80000006u; ++root)
        if (name == QString::number(static_cast<qint32>(root)))
            return true;
    return false;
}

void SortHeaderClass::RestoreSort()
{
    const QString file = withoutTrailingBlanks(INIFILENAME);
    const QString section = withoutTrailingBlanks(PROCEDURENAME);
    if (file.isEmpty() || section.isEmpty())
        return;
    QString text;
    if (inRegistry()) {
        text = Registry::fetch(section, settingsKey(LISTNUMBER));
    } else {
        INIClass ini;
        ini.init(file);
        text = ini.fetch(section, settingsKey(LISTNUMBER));
    }
    // An empty text leaves the list unsorted and the original headers in place.
    ApplySortText(text);
}

void SortHeaderClass::SaveSort()
{
    const QString file = withoutTrailingBlanks(INIFILENAME);
    const QString section = withoutTrailingBlanks(PROCEDURENAME);
    if (file.isEmpty() || section.isEmpty())
        return;
    if (inRegistry()) {
        // With no sort active the text is empty and is stored as such, so an earlier saved sort
        // does not come back at the next start.
        Registry::update(section, settingsKey(LISTNUMBER), GetSortText());
    } else {
        INIClass ini;
        ini.init(file);
        ini.update(section, settingsKey(LISTNUMBER), GetSortText());
        ini.sync();
    }
}

QString SortHeaderClass::GetSortText() const
{
    QStringList names;
    for (const SortColumn &record : QUEUELISTSORT) {
        const QString name = ColumnFieldName(record.LISTSORTCOLUMN);
        // Stores field names instead of column numbers, so a saved sort survives reordered
        // columns. An ascending NAME and a descending CITY give "NAME,-CITY".
        if (!name.isEmpty())
            names << (record.PREVLISTSORTCOLUMN <= 0 ? QStringLiteral("-") : QString()) + name;
    }
    return names.join(QLatin1Char(','));
}

void SortHeaderClass::ApplySortText(const QString &text)
{
    SORTORDER = 0;
    PREVSORTORDER = 0;
    QUEUELISTSORT.clear();
    if (withoutTrailingBlanks(text).isEmpty()) {
        RestoreHeaderTexts();
        return;
    }
    const QStringList terms = text.split(QLatin1Char(','));
    // With NAME in column 2 and CITY in column 5, "NAME,-CITY" yields {2, 2} and {5, -5}. The last
    // term recognised sets SORTORDER to 5 and PREVSORTORDER to -5.
    for (QString term : terms) {
        term = term.trimmed();
        bool descending = false;
        if (term.startsWith(QLatin1Char('+')) || term.startsWith(QLatin1Char('-'))) {
            descending = term.startsWith(QLatin1Char('-'));
            term.remove(0, 1);
        }
        const int column = columnOfField(term.trimmed().toUpper());
        if (!column)
            continue; // a field the list no longer shows
        SORTORDER = column;
        PREVSORTORDER = descending ? -column : column;
        QUEUELISTSORT << SortColumn{column, PREVSORTORDER};
    }
    ApplySort();
}

bool SortHeaderClass::columnExists(int column) const
{
    return LISTQUEUE && column >= 1 && column <= LISTQUEUE->columnCount();
}

bool SortHeaderClass::columnShown(int column) const
{
    return columnExists(column) && REGIONCONTROL && !REGIONCONTROL->isSectionHidden(column - 1)
           && REGIONCONTROL->sectionSize(column - 1) > 0;
}

// Expects the name in upper case, as ColumnFieldName returns it. Hidden columns are passed over,
// so the result passes ApplySort's own check.
int SortHeaderClass::columnOfField(const QString &fieldName) const
{
    if (fieldName.isEmpty() || !LISTQUEUE)
        return 0;
    for (int column = 1; column <= LISTQUEUE->columnCount(); ++column)
        if (columnShown(column) && ColumnFieldName(column) == fieldName)
            return column;
    return 0;
}

int SortHeaderClass::columnAt(int x) const
{
    // The logical index keeps pointing at the same model column after sections are moved; -1, for
    // no section, becomes 0.
    return REGIONCONTROL ? REGIONCONTROL->logicalIndexAt(x) + 1 : 0;
}

bool SortHeaderClass::onColumnBorder(int x) const
{
    // The same grip the header uses to start resizing a section.
    QHeaderView *header = REGIONCONTROL;
    const int logical = header->logicalIndexAt(x);
    if (logical < 0)
        return false;
    const int grip = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int offset = x - header->sectionViewportPosition(logical);
    int resized = -1;
    // With a grip of 4 and a section 100 wide, offsets 0 to 3 belong to the previous visible
    // section's border, 97 and up to its own, and 4 to 96 to neither. The first visible section
    // has nothing to its left to resize.
    if (offset < grip) {
        for (int visual = header->visualIndex(logical) - 1; visual >= 0 && resized < 0; --visual)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                resized = header->logicalIndex(visual);
    } else if (offset > header->sectionSize(logical) - grip) {
        resized = logical;
    }
    // A section that the user cannot drag has no border to protect, so a press at its edge counts
    // as a click.
    return resized >= 0 && header->sectionResizeMode(resized) == QHeaderView::Interactive;
}

bool SortHeaderClass::insidePressedCell(const QPoint &position) const
{
    return REGIONCONTROL && position.y() >= 0 && position.y() < REGIONCONTROL->height()
           && columnAt(position.x()) == m_pressedColumn;
}

QString SortHeaderClass::columnPicture(int column) const
{
    if (!columnExists(column))
        return {};
    return LISTQUEUE->headerData(column - 1, Qt::Horizontal, PictureRole).toString();
}

QString SortHeaderClass::selectedValue(int column) const
{
    // A null string tells the callers that there is no usable value, and they then leave
    // FIRSTSORTFIELD alone.
    if (!LISTCONTROL || !columnExists(column))
        return {};
    const QModelIndex current = LISTCONTROL->currentIndex();
    if (!current.isValid())
        return {};
    return cellValue(LISTQUEUE, current.row(), column).toString();
}

void SortHeaderClass::rememberSelectedRow()
{
    if (!FORCEFINDRECORD)
        return;
    const QString value = selectedValue(std::abs(GetSortColumn()));
    if (!value.isNull())
        FIRSTSORTFIELD = value;
}

void SortHeaderClass::selectRow(int position)
{
    if (!LISTCONTROL || !LISTQUEUE || position < 1 || position > LISTQUEUE->rowCount())
        return;
    // With no current cell the column is -1, which is raised to 0 so that the new index is valid.
    const int column = std::max(0, LISTCONTROL->currentIndex().column());
    LISTCONTROL->setCurrentIndex(LISTQUEUE->index(position - 1, column));
}

void SortHeaderClass::sortListQueue(const QString &orderText)
{
    if (!LISTQUEUE || orderText.isEmpty())
        return;
    struct Term {
        int column;
        bool descending;
        bool caseFree;
    };
    QList<Term> terms;
    for (QString term : orderText.split(QLatin1Char(','))) {
        term = term.trimmed();
        const bool descending = term.startsWith(QLatin1Char('-'));
        if (term.startsWith(QLatin1Char('+')) || descending)
            term.remove(0, 1);
        term = term.trimmed().toUpper();
        const bool caseFree = term.startsWith(QStringLiteral("UPPER(")) && term.endsWith(QLatin1Char(')'));
        // "UPPER(NAME)" has 11 characters, so 4 are taken from position 6, which leaves NAME.
        if (caseFree)
            term = term.mid(6, term.size() - 7).trimmed();
        // Any column of the model, a hidden one too (a key field often is).
        for (int column = 1; column <= LISTQUEUE->columnCount(); ++column)
            if (LISTQUEUE->headerData(column - 1, Qt::Horizontal, FieldNameRole).toString().trimmed().toUpper() == term) {
                // A term that matches no column is dropped, and the remaining terms still sort.
                terms << Term{column, descending, caseFree};
                break;
            }
    }
    if (terms.isEmpty())
        return;

    const int rows = LISTQUEUE->rowCount();
    const int columns = LISTQUEUE->columnCount();
    // Sort values are read once per row, so the comparisons below do not go back to the model.
    QList<QVariantList> keys(rows);
    for (int row = 0; row < rows; ++row)
        for (const Term &term : std::as_const(terms))
            keys[row] << cellValue(LISTQUEUE, row, term.column);
    QList<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    // order[i] becomes the old row that belongs at i. A stable sort leaves rows with equal terms
    // in their previous order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (qsizetype i = 0; i < terms.size(); ++i) {
            const int c = compareValues(keys[a][i], keys[b][i], terms[i].caseFree);
            if (c)
                return terms[i].descending ? c > 0 : c < 0;
        }
        return false;
    });
    bool moved = false;
    for (int row = 0; row < rows && !moved; ++row)
        moved = order[row] != row;
    if (!moved)
        return;

    // Rows move with all their data, as records of a queue do.
    QList<QList<QMap<int, QVariant>>> cells(rows);
    // Everything is copied before the first write, because a target row may still be the source of
    // another. With order {2, 0, 1}, row 0 is overwritten first and its old data is then needed
    // for row 1.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            cells[row] << LISTQUEUE->itemData(LISTQUEUE->index(row, column));
    for (int row = 0; row < rows; ++row) {
        if (order[row] == row)
            continue;
        for (int column = 0; column < columns; ++column) {
            const QModelIndex index = LISTQUEUE->index(row, column);
            // setItemData sets only the roles it is given, so roles of the former row would remain
            // without this.
            LISTQUEUE->clearItemData(index);
            LISTQUEUE->setItemData(index, cells[order[row]][column]);
        }
    }
}

} // namespace lusor1
