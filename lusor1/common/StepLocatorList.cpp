/*
 * Sets up a table of whole, non-editable rows and replaces Qt's type-ahead search: keyboardSearch
 * walks the rows and asks keyOf for the text to match.
 */
#include "StepLocatorList.h"

#include <QHeaderView>

namespace lusor1 {

StepLocatorList::StepLocatorList(int keyColumn, const QStringList &captions, QWidget *parent)
    : QTableWidget(parent), m_keyColumn(keyColumn)
{
    setObjectName(QStringLiteral("LIST"));
    setColumnCount(int(captions.size()));
    setHorizontalHeaderLabels(captions);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

QString StepLocatorList::keyOf(int row) const
{
    const QTableWidgetItem *cell = item(row, m_keyColumn);
    if (!cell)
        return {};
    // The shown text is used only when the role was never set; an empty key that was set stays
    // empty.
    const QVariant key = cell->data(Qt::UserRole);
    return key.isValid() ? key.toString() : cell->text();
}

void StepLocatorList::keyboardSearch(const QString &search)
{
    const QString typed = search.right(1);
    if (typed.isEmpty() || rowCount() == 0)
        return;
    const int start = currentRow();
    for (int step = 1; step <= rowCount(); ++step) {
        // With five rows and row 3 current, the order is 4, 0, 1, 2, 3, so the current row is
        // tried last. With no current row, -1 + 1 starts at row 0.
        const int row = (qMax(start, -1) + step) % rowCount();
        if (keyOf(row).startsWith(typed, Qt::CaseInsensitive)) {
            setCurrentCell(row, currentColumn() < 0 ? 0 : currentColumn());
            selectRow(row);
            return;
        }
    }
}

} // namespace lusor1
