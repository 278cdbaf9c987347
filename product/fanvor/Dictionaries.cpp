/*
 * Shows small read-only lists from the product database in a modal window. Two of the entries only
 * display their rows, while OPISY_DOKUMENTOW returns the text the user picks. Each entry first
 * looks for an installed function, which then takes the place of both query and window. Otherwise
 * showList runs the query, fills the table and answers from the chosen row. An empty string means
 * no answer, whether the connection was missing, the query failed or the user closed the list.
 */
#include "Dictionaries.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fanvor {

namespace {

// Being a local static, the hook is built on first use, so it can be set even while other static
// objects are still being initialised.
std::function<void(const QString &)> &dictionaryHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

std::function<QString(const QString &, const QString &)> &descriptionAnswer()
{
    static std::function<QString(const QString &, const QString &)> answer;
    return answer;
}

// A small list of the dictionary's rows; with choosing, "Wybierz" answers the
// first column of the chosen row.
QString showList(const QString &title, const QStringList &headings, const QString &sql, const QVariantList &values, bool choosing)
{
    auto *db = platform::sql::Database::current();
    if (!db)
        return {};
    // Kept until the dialog has closed, because the answer is read from these rows and not from
    // the table cells.
    QList<QVariantList> rows;
    if (!platform::ui::sqlGuard([&] { rows = db->select(sql, values).rows; }))
        return {};
    QDialog dialog;
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *table = new QTableWidget(int(rows.size()), int(headings.size()), &dialog);
    table->setHorizontalHeaderLabels(headings);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headings.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows[r].value(c).toString().trimmed()));
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto *buttons = new QDialogButtonBox(&dialog);
    // Without choosing, the only button rejects and a double click is not connected, so the dialog
    // is not accepted and the answer stays empty.
    if (choosing) {
        buttons->addButton(QStringLiteral("Wybierz"), QDialogButtonBox::AcceptRole);
        QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
    }
    buttons->addButton(QStringLiteral("Zamknij"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 360);
    // Accepting without a current row, as in an empty list, gives -1 here and must not reach the
    // index below.
    if (dialog.exec() != QDialog::Accepted || table->currentRow() < 0)
        return {};
    // Table rows and result rows share their numbers as long as the table is not sorted. The value
    // is trimmed like the cell, so the caller gets the text as it was shown.
    return rows[table->currentRow()].value(0).toString().trimmed();
}

} // namespace

void PACZKI()
{
    // The hook receives the list's name, so one function can serve both display lists and tell
    // them apart. Returning its void result ends the call before any window opens.
    if (dictionaryHook())
        return dictionaryHook()(QStringLiteral("PACZKI"));
    // Inactive rows are listed too: a CZY_AKTYWNA of 1 shows "tak", while 0 or NULL falls to ELSE
    // and shows "nie". The two bound values follow the order of the question marks, firm first and
    // then year.
    showList(QStringLiteral("Dzienniki"), {QStringLiteral("Kod"), QStringLiteral("Opis"), QStringLiteral("Aktywny")},
             QStringLiteral("SELECT KOD_PACZKI, OPIS_PACZKI, CASE WHEN CZY_AKTYWNA = 1 THEN 'tak' ELSE 'nie' END FROM PACZKA "
                            "WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? ORDER BY KOD_PACZKI"),
             {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE}, false);
}

void TYP_DOK()
{
    if (dictionaryHook())
        return dictionaryHook()(QStringLiteral("TYP_DOK"));
    // Limited by firm alone, with no year condition as in PACZKI.
    showList(QStringLiteral("Typy dokumentów"), {QStringLiteral("Symbol"), QStringLiteral("Nazwa"), QStringLiteral("Aktywny")},
             QStringLiteral("SELECT SYM_TYP_DOK_UZ, NAZ_TYP_DOK_UZ, CASE WHEN CZY_AKTYWNY = 1 THEN 'tak' ELSE 'nie' END FROM TYP_DOK "
                            "WHERE ID_FIRMY = ? ORDER BY SYM_TYP_DOK_UZ"),
             {vessa::DANE_ID_FIRMY}, false);
}

QString OPISY_DOKUMENTOW(const QString &kind, const QString &second)
{
    if (descriptionAnswer())
        return descriptionAnswer()(kind, second);
    // The descriptions the firm's documents already carry.
    return showList(QStringLiteral("Opisy dokumentów"), {QStringLiteral("Opis")},
                    QStringLiteral("SELECT DISTINCT OPIS_DOK FROM NAG_DOK WHERE ID_FIRMY = ? AND OPIS_DOK IS NOT NULL AND OPIS_DOK <> '' "
                                   "ORDER BY OPIS_DOK"),
                    {vessa::DANE_ID_FIRMY}, true);
}

// Passing an empty function removes the hook, and the lists open their windows again.
void setDictionaryHook(std::function<void(const QString &)> hook) { dictionaryHook() = std::move(hook); }

// Separate from the dictionary hook: setting one leaves the other as it is.
void setDescriptionAnswer(std::function<QString(const QString &, const QString &)> answer) { descriptionAnswer() = std::move(answer); }

} // namespace fanvor
