/*
 * Shows the firm's warehouses in a table and returns the chosen ids as text in brackets. The marks
 * live in a WarehouseChoice as a set of ids, and the window redraws the icons from it after a
 * change. Table rows and m_ids run in parallel, which is how a clicked row becomes an id.
 * MAGAZYN_BRW runs the window and passes on its result when the global response says that the
 * choice was completed.
 */
#include "WarehousePicker.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/RowMarks.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lusor1 {

void WarehouseChoice::toggle(qint64 id)
{
    // remove() reports whether the id was in the set, so a failed removal means that it was
    // unmarked and must be added.
    if (!m_marked.remove(id))
        m_marked.insert(id);
}

void WarehouseChoice::markAll(const QList<qint64> &ids)
{
    for (qint64 id : ids)
        m_marked.insert(id);
}

void WarehouseChoice::invert(const QList<qint64> &ids)
{
    // An id must appear once in the list; given twice, it would be switched and switched back.
    for (qint64 id : ids)
        toggle(id);
}

QString WarehouseChoice::result(qint64 pressed, qint64 highlighted) const
{
    // A set has no fixed order, so the ids are sorted to give the same text for the same marks.
    QList<qint64> ids(m_marked.cbegin(), m_marked.cend());
    std::sort(ids.begin(), ids.end());
    if (ids.isEmpty()) {
        // With no marks, one row stands in, and 0 means that there is none: pressed 7 and
        // highlighted 2 give "(7)", pressed 0 and highlighted 2 give "(2)". Once there are marks,
        // both are ignored, so 5 and 3 marked give "(3,5)".
        const qint64 single = pressed != 0 ? pressed : highlighted;
        if (single == 0)
            return {};
        ids << single;
    }
    QStringList texts;
    for (qint64 id : ids)
        texts << QString::number(id);
    return QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
}

WarehousePicker::WarehousePicker(Services services, QWidget *parent)
    : platform::ui::BrowseWindow(QStringLiteral("Magazyn_Brw"), std::move(services), parent)
{
    // Clears what an earlier window left behind, so that an old completed response is not taken
    // for an answer from this one.
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    setWindowTitle(QStringLiteral("Lista magazynów"));
    setMinimumSize(420, 240);
    resize(640, 360);
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, QStringLiteral("Magazyny"), this);
    m_table = new QTableWidget(0, 5, this);
    m_table->setHorizontalHeaderLabels({QString(), QStringLiteral("Symbol"), QStringLiteral("Nazwa magazynu"),
                                        QStringLiteral("Wyróżnik synchronizacji"), QStringLiteral("Lokalizacja")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setColumnWidth(0, 28);
    m_table->setWordWrap(false);
    m_table->setColumnWidth(1, 90);
    m_table->setColumnWidth(2, 200);
    m_table->setColumnWidth(3, 150);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Mouse presses in a table go to its viewport, so a filter on the table itself would miss
    // them.
    m_table->viewport()->installEventFilter(this);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Zaznacz wszystko"), this, &WarehousePicker::markAllClicked);
        menu.addAction(QStringLiteral("Odznacz wszystko"), this, &WarehousePicker::unmarkAllClicked);
        menu.addAction(QStringLiteral("Odwróć zaznaczone"), this, &WarehousePicker::invertClicked);
        menu.exec(m_table->viewport()->mapToGlobal(at));
    });
    setList(m_table);
    layout->addWidget(m_table, 1);
    QPushButton *chooseButton = BrowseWindow::chooseButton();
    chooseButton->setText(QStringLiteral("&Wybierz"));
    addButtonRow(layout, {chooseButton});
    load();
}

void WarehousePicker::load()
{
    platform::ui::sqlGuard([this] {
        const auto rows = db().select(QStringLiteral("SELECT ID_MAGAZYNU, SYMBOL, NAZWA, WYROZNIK_SYNCHRONIZACJI, LOKALIZACJA "
                                                     "FROM MAGAZYN WHERE ID_FIRMY=? ORDER BY ID_MAGAZYNU"),
                                      {vessa::DANE_ID_FIRMY});
        m_table->setRowCount(int(rows.size()));
        // Refilled together with the rows, because the other methods take m_ids[r] as the id of
        // row r.
        m_ids.clear();
        for (int r = 0; r < rows.size(); ++r) {
            m_ids << rows.rows[r].value(0).toLongLong();
            // The mark column needs an item even without text, since showMarks puts its icon on
            // it. The id takes place 0 in the query, so query columns 1 to 4 land in the table
            // columns of the same number.
            m_table->setItem(r, 0, new QTableWidgetItem);
            for (int c = 1; c < 5; ++c)
                m_table->setItem(r, c, new QTableWidgetItem(rows.rows[r].value(c).toString().trimmed()));
        }
    });
    // Highlights the first row so that choosing at once has a row to fall back on.
    if (m_table->rowCount() > 0)
        m_table->setCurrentCell(0, 1);
    showMarks();
}

void WarehousePicker::showMarks()
{
    const QIcon on(markedIconPath());
    const QIcon off(unmarkedIconPath());
    for (int r = 0; r < m_ids.size(); ++r)
        if (QTableWidgetItem *item = m_table->item(r, 0))
            item->setIcon(m_choice.isMarked(m_ids[r]) ? on : off);
}

void WarehousePicker::toggleRow(int row)
{
    if (row < 0 || row >= m_ids.size())
        return;
    // Remembered even when the click removes a mark, so a row marked and then unmarked is still
    // the one returned if no marks remain.
    m_pressed = m_ids[row];
    m_choice.toggle(m_ids[row]);
    m_table->setCurrentCell(row, 1);
    showMarks();
}

void WarehousePicker::markAllClicked()
{
    m_choice.markAll(m_ids);
    showMarks();
}

void WarehousePicker::unmarkAllClicked()
{
    m_choice.unmarkAll();
    showMarks();
}

void WarehousePicker::invertClicked()
{
    m_choice.invert(m_ids);
    showMarks();
}

void WarehousePicker::choose()
{
    const int row = m_table->currentRow();
    const qint64 highlighted = row >= 0 && row < m_ids.size() ? m_ids[row] : 0;
    m_result = m_choice.result(m_pressed, highlighted);
    // With nothing marked, pressed or highlighted, the window stays open.
    if (m_result.isEmpty())
        return;
    closeWith(platform::ui::Completed);
}

bool WarehousePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_table->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            // A press on the mark column is consumed here, so the table does not move its
            // highlight; toggleRow does that itself. A left press on another column just records
            // the row and goes on to normal handling.
            if (index.column() == 0) {
                toggleRow(index.row());
                return true;
            }
            m_pressed = m_ids.value(index.row());
        }
    }
    return platform::ui::BrowseWindow::eventFilter(watched, event);
}

QString MAGAZYN_BRW()
{
    // Without a current database there is nothing to list, so the answer is empty and no window
    // opens.
    if (!platform::sql::Database::current())
        return {};
    WarehousePicker window(windowServices());
    window.run();
    // choose() stores the result before closing with a completed response, so the text is ready
    // when this check passes.
    return vessa::GLOBALRESPONSE == vessa::RequestCompleted ? window.result() : QString();
}

namespace {
const ExportRegistrar pickerExport(QStringLiteral("MAGAZYN_BRW"), {}, [](const QStringList &) { return MAGAZYN_BRW(); });
} // namespace

} // namespace lusor1
