/*
 * Lets the user choose one row and records it as that user's mark for the given browser.
 * pickAndMark gets an id from the installed answer function or, without one, from a modal table
 * filled by the spec's query, then replaces the old mark in the database. Zero means "nothing
 * chosen" along the whole path, so a failed query, a cancelled dialog and a failed write all end
 * in the same result, and a row whose id is 0 cannot be picked.
 */
#include "MarkingPicker.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Picture.h"
#include "platform/ui/SqlGuard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace product {

namespace {
MarkingAnswer &answerHook()
{
    static MarkingAnswer answer;
    return answer;
}

qint64 chooseInWindow(const MarkingPickerSpec &picker)
{
    auto *db = platform::sql::Database::current();
    QList<QVariantList> rows;
    if (!platform::ui::sqlGuard([&] { rows = db->select(picker.sql, picker.values).rows; }))
        return 0;
    QDialog dialog;
    dialog.setWindowTitle(picker.title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *table = new QTableWidget(int(rows.size()), int(picker.headings.size()), &dialog);
    table->setHorizontalHeaderLabels(picker.headings);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < picker.headings.size(); ++c) {
            const QString picture = picker.pictures.value(c);
            // Result column 0 holds the id, so heading c shows column c + 1: heading 0 takes value
            // 1, heading 1 takes value 2. A row that is too short gives an empty cell.
            const QVariant value = rows[r].value(c + 1);
            auto *item = new QTableWidgetItem(picture.isEmpty() ? value.toString() : platform::ui::formatByPicture(value, picture));
            item->setTextAlignment(int(platform::ui::pictureAlignment(picture)));
            table->setItem(r, c, item);
        }
        if (rows[r].value(0).toLongLong() == picker.current)
            table->selectRow(r);
    }
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(700, 420);
    // Ok can be pressed with no current row, for instance in an empty table; currentRow is then -1
    // and must not index rows.
    if (dialog.exec() != QDialog::Accepted || table->currentRow() < 0)
        return 0;
    // The table is filled in result order and sorting is not enabled, so its row number also
    // indexes rows. With sorting on, this would return another row's id.
    return rows[table->currentRow()].value(0).toLongLong();
}
} // namespace

void setMarkingAnswer(MarkingAnswer answer)
{
    // An empty function brings the window back.
    answerHook() = std::move(answer);
}

qint64 pickAndMark(const MarkingPickerSpec &picker)
{
    const qint64 chosen = answerHook() ? answerHook()(picker) : chooseInWindow(picker);
    if (chosen == 0)
        return 0;
    auto *db = platform::sql::Database::current();
    const bool marked = platform::ui::sqlGuard([&] {
        // The delete and the insert share one transaction, so the old mark and the new one change
        // together at the commit.
        platform::sql::Transaction work(*db);
        db->exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = ?"),
                    {vessa::DANE_ID_UZYTKOWNIKA_NR, picker.browser});
        db->exec(QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU) VALUES (?, ?, ?)"),
                    {vessa::DANE_ID_UZYTKOWNIKA_NR, picker.browser, chosen});
        work.commit();
    });
    return marked ? chosen : 0;
}

} // namespace product
