/*
 * Shows the documents of the signed-in firm's year in a table with check boxes and stores the
 * checked ones as the user's marks. DOKUMENTY_PRZEG turns first to an installed answer function,
 * then to the current database, and opens the window through markInWindow only when it has the
 * latter. Documents and marks are read before the dialog opens and written after it is confirmed,
 * so table row r must keep standing for entry r of the rows read: sorting the table would break
 * that link.
 */
#include "Fanvor.h"

#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/SqlGuard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fanvor {

namespace {

// The static inside the function is built on first use, so an answer can be installed at any point
// of program start. Setter and browser share this one object through the reference.
DocumentsAnswer &answerHook()
{
    static DocumentsAnswer answer;
    return answer;
}

using platform::sql::Database;

// The firm's documents of the year with a check box each, the current marks checked.
int markInWindow(Database &db)
{
    QList<QVariantList> rows;
    QSet<qint64> marked;
    // Both reads share one guard. If either fails no window opens, because a table missing the
    // stored marks would show them unchecked and confirming it would lose them.
    const bool read = platform::ui::sqlGuard([&] {
        rows = db.select(QStringLiteral("SELECT N.ID_NAG_DOK, T.SYM_TYP_DOK_UZ, N.NR_DOK_ORG, N.DATA_DOK_ORG, N.OPIS_DOK "
                                        "FROM NAG_DOK N LEFT JOIN TYP_DOK T ON T.ID_TYP_DOK = N.ID_TYP_DOK "
                                        "WHERE N.ID_FIRMY = ? AND N.ID_LATA_OBROT = ? ORDER BY N.DATA_DOK_ORG, N.ID_NAG_DOK"),
                         {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE})
                   .rows;
        const auto marks = db.select(QStringLiteral("SELECT ID_ELEMENTU FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA = ? AND ID_BROWSERA = ?"),
                                     {vessa::DANE_ID_UZYTKOWNIKA_NR, kDocumentsBrowser});
        for (const QVariantList &mark : marks.rows)
            marked.insert(mark.value(0).toLongLong());
    }, platform::ui::warning);
    if (!read)
        return 0;

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Dokumenty księgowe"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *table = new QTableWidget(int(rows.size()), 4, &dialog);
    table->setHorizontalHeaderLabels({QStringLiteral("Typ"), QStringLiteral("Numer"), QStringLiteral("Data"), QStringLiteral("Opis")});
    // This stops text editing only; the check boxes still react to clicks.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < rows.size(); ++r) {
        auto *type = new QTableWidgetItem(rows[r].value(1).toString());
        type->setFlags(type->flags() | Qt::ItemIsUserCheckable);
        // The document id is not displayed. It picks the check state here and goes to
        // KB_TlvZaznacz later: with marks 7 and 9, the row of document 7 starts checked and that
        // of 8 does not.
        type->setCheckState(marked.contains(rows[r].value(0).toLongLong()) ? Qt::Checked : Qt::Unchecked);
        table->setItem(r, 0, type);
        table->setItem(r, 1, new QTableWidgetItem(rows[r].value(2).toString()));
        table->setItem(r, 2, new QTableWidgetItem(platform::text::Date::toIso(rows[r].value(3).toInt())));
        table->setItem(r, 3, new QTableWidgetItem(rows[r].value(4).toString()));
    }
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Zatwierdź"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(640, 420);
    if (dialog.exec() != QDialog::Accepted)
        return 0;

    // The marks change only through the server's mark procedures, all or none.
    const bool saved = platform::ui::sqlGuard([&] {
        platform::sql::Transaction transaction(db);
        // This call names no document and has to come first; the loop then marks the checked rows
        // one by one.
        db.call(QStringLiteral("KB_TlvOdznaczAll"), {vessa::DANE_ID_UZYTKOWNIKA_NR, kDocumentsBrowser});
        for (int r = 0; r < rows.size(); ++r)
            if (table->item(r, 0)->checkState() == Qt::Checked)
                db.call(QStringLiteral("KB_TlvZaznacz"), {vessa::DANE_ID_UZYTKOWNIKA_NR, kDocumentsBrowser, rows[r].value(0)});
        transaction.commit();
    }, platform::ui::warning);
    // A failed save gives 0, the same answer as a cancelled window.
    return saved ? 1 : 0;
}

} // namespace

void setDocumentsAnswer(DocumentsAnswer answer) { answerHook() = std::move(answer); }

int DOKUMENTY_PRZEG(const QString &mode)
{
    // The installed answer is asked before the database is looked up, so it works without a
    // connection.
    if (answerHook())
        return answerHook()(mode);
    Database *db = Database::current();
    return db ? markInWindow(*db) : 0;
}

} // namespace fanvor
