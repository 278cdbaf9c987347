/*
 * Pairs the contractors of an imported transaction with those of the ledger and lets the user
 * accept or reject the pairs. startContractorReconciliation runs the database procedure QJ_UZG,
 * shows the counts, then opens the window. The window draws the rows that ContractorReconciliation
 * holds: load fills them, ticking and swapping change them in memory, and save writes them back in
 * one transaction along with the associations remembered for the source. NipPicker stands apart as
 * a chooser among ledger contractors with one NIP. The registrars at the end offer three entry
 * points by name with text arguments.
 */
#include "ContractorReconciliation.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/Nip.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

// Undecided statuses and their rejected and accepted forms.
int rejectedOf(int status) { return status == 3 ? 7 : status == 4 ? 9 : status == 5 ? 11 : status; }
// Swaps an accepted status, which is even, with the rejected one that follows it. A row read as 3
// is shown as 7, one toggle makes it 6 and the next makes it 7 again; a status outside 6 to 11
// comes back unchanged.
int toggled(int status)
{
    switch (status) {
    case 6: return 7;
    case 7: return 6;
    case 8: return 9;
    case 9: return 8;
    case 10: return 11;
    case 11: return 10;
    default: return status;
    }
}

// Built on the first call, so it can be set or read whatever the order in which the statics of the
// program are initialised.
ReconciliationWindowHandler &windowHandler()
{
    static ReconciliationWindowHandler handler;
    return handler;
}

// The highlight of rows whose ledger contractor may be swapped.
const QColor kHighlight(216, 208, 1);

} // namespace

// While a handler is set, IMPORT_KONTRAHENTA and POKAZ_ILOSC call it instead of opening their
// windows; an empty one brings the windows back.
void setReconciliationWindowHandler(ReconciliationWindowHandler handler) { windowHandler() = std::move(handler); }

ContractorReconciliation::ContractorReconciliation(qint64 transaction, qint64 source, qint64 firm)
    : m_transaction(transaction), m_source(source), m_firm(firm)
{
}

// Lets an SQL error out to the caller, so it has to be called under a guard, as POKAZ_ILOSC does.
ContractorReconciliation::Counts ContractorReconciliation::counts(qint64 transaction)
{
    Counts counts;
    // SUM over no rows gives NULL, which COALESCE turns into 0 for a transaction without pairs. A
    // status outside 1 to 11 counts in the total alone, so the three parts need not add up to it.
    const auto rows = db().select(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN STATUS = 1 THEN 1 ELSE 0 END), 0), "
                                                 "COALESCE(SUM(CASE WHEN STATUS = 2 THEN 1 ELSE 0 END), 0), "
                                                 "COALESCE(SUM(CASE WHEN STATUS BETWEEN 3 AND 11 THEN 1 ELSE 0 END), 0) "
                                                 "FROM QJ_UZG_KH WHERE ID_TRANSAKCJI = ?"),
                                  {transaction});
    counts.all = rows.value(0, 0).toInt();
    counts.fresh = rows.value(0, 1).toInt();
    counts.consistent = rows.value(0, 2).toInt();
    counts.inconsistent = rows.value(0, 3).toInt();
    return counts;
}

// Replaces the rows with what the database holds for the mode and clears the changed flag. The
// result is gathered in a local list first; when the query fails the object is left with no rows
// and the return is false.
bool ContractorReconciliation::load(Mode mode)
{
    m_mode = mode;
    QList<ReconciliationRow> rows;
    const bool read = ui::sqlGuard([&] {
        QString sql;
        QVariantList values{m_transaction};
        // Both queries give the same ten columns in the same order, so one loop reads either. A
        // new contractor has no ledger partner yet, and the constants 0 and '' stand in its ledger
        // columns.
        if (mode == New) {
            sql = QStringLiteral("SELECT U.ID_UZG, Q.ID_KONTRAHENTA, 0, Q.NAZWA, Q.NIP, '', '', COALESCE(NULLIF(Q.NIPL, ''), Q.NIP, ''), "
                                 "Q.KOD_KONTRAHENTA, U.STATUS FROM QJ_UZG_KH U JOIN QJ_KONTRAHENT Q ON Q.ID_KONTRAHENTA = U.ID_NOX "
                                 "WHERE U.ID_TRANSAKCJI = ? AND U.STATUS = 1 AND COALESCE(U.ID_TLV, 0) = 0 ORDER BY Q.NAZWA, U.ID_UZG");
        } else {
            // IN or NOT IN splits the pairs by whether the contractor's code is already remembered
            // for this source, which is what the matched and unmatched lists mean.
            sql = QStringLiteral("SELECT U.ID_UZG, Q.ID_KONTRAHENTA, K.ID_KONTRAHENTA, Q.NAZWA, Q.NIP, K.NAZWA, K.NIP, "
                                 "COALESCE(NULLIF(Q.NIPL, ''), Q.NIP, ''), Q.KOD_KONTRAHENTA, U.STATUS FROM QJ_UZG_KH U "
                                 "JOIN QJ_KONTRAHENT Q ON Q.ID_KONTRAHENTA = U.ID_NOX JOIN KONTRAHENT K ON K.ID_KONTRAHENTA = U.ID_TLV "
                                 "WHERE U.ID_TRANSAKCJI = ? AND U.STATUS BETWEEN 3 AND 11 AND Q.KOD_KONTRAHENTA %1 "
                                 "(SELECT KOD_KH FROM QJ_MAP_KH WHERE ID_QJ_ZRDANYCH = ?) ORDER BY Q.NAZWA, U.ID_UZG")
                      .arg(mode == Matched ? QStringLiteral("IN") : QStringLiteral("NOT IN"));
            // This query has a second placeholder, in the subselect after the transaction's, so
            // the source must be appended last.
            values << m_source;
        }
        for (const QVariantList &r : db().select(sql, values).rows) {
            ReconciliationRow row;
            row.uzg = r[0].toLongLong();
            row.imported = r[1].toLongLong();
            row.ledger = r[2].toLongLong();
            row.importedName = r[3].toString();
            row.importedNip = r[4].toString();
            row.ledgerName = r[5].toString();
            row.ledgerNip = r[6].toString();
            // The number used to look for ledger partners: NIPL, or NIP when NIPL is null or
            // empty.
            row.nipl = r[7].toString().trimmed();
            row.code = r[8].toLongLong();
            row.statusAsRead = r[9].toInt();
            // Undecided pairs show rejected; the database keeps them undecided until a save.
            row.status = rejectedOf(row.statusAsRead);
            rows << row;
        }
    });
    m_rows = rows;
    m_changed = false;
    return read;
}

// Takes the row index straight from the grid, where -1 means that no row is current, so a bad
// index is ignored. Nothing reaches the database before save.
void ContractorReconciliation::toggle(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_rows[row].tickable())
        return;
    m_rows[row].status = toggled(m_rows[row].status);
    m_changed = true;
}

// Flips just the tickable rows that are not ticked yet, so on a fully ticked list the changed flag
// stays as it was and saving is not offered for nothing.
void ContractorReconciliation::markAll()
{
    for (ReconciliationRow &row : m_rows)
        if (row.tickable() && !row.ticked()) {
            row.status = toggled(row.status);
            m_changed = true;
        }
}

void ContractorReconciliation::unmarkAll()
{
    for (ReconciliationRow &row : m_rows)
        if (row.ticked()) {
            row.status = toggled(row.status);
            m_changed = true;
        }
}

// Goes through toggle, which skips the rows that cannot be ticked.
void ContractorReconciliation::invert()
{
    for (int i = 0; i < m_rows.size(); ++i)
        toggle(i);
}

// Offers the firm's ledger contractors with the same NIP as the row. It does not catch SQL errors;
// swapClicked wraps the call in a guard.
QList<ContractorReconciliation::Candidate> ContractorReconciliation::candidates(int row) const
{
    QList<Candidate> result;
    // Without a NIP there is nothing to match by, so the list is empty and no query runs.
    if (row < 0 || row >= m_rows.size() || platform::text::normalisedNip(m_rows[row].nipl).isEmpty())
        return result;
    const auto rows = db().select(QStringLiteral("SELECT ID_KONTRAHENTA, NAZWA, MIEJSCOWOSC, ULICA_LOKAL FROM KONTRAHENT WHERE ID_FIRMY = ? "
                                                 "AND %1 = ? ORDER BY NAZWA, KOD_KONTRAHENTA")
                                      .arg(platform::text::contractorNipSql()),
                                  {m_firm, platform::text::normalisedNip(m_rows[row].nipl)});
    for (const QVariantList &r : rows.rows) {
        // Empty parts are left out rather than shown as gaps: a contractor "Alfa" with no town and
        // the street "Polna 3" reads "Alfa; Polna 3". The text is cut to 99 characters, while the
        // last field keeps the name whole.
        QStringList parts{r[1].toString().trimmed()};
        for (int i : {2, 3})
            if (!r[i].toString().trimmed().isEmpty())
                parts << r[i].toString().trimmed();
        result.append({r[0].toLongLong(), parts.join(QStringLiteral("; ")).left(99), r[1].toString()});
    }
    return result;
}

// Puts another ledger contractor on the row, in memory, once the database confirms that it belongs
// to the firm and has the row's NIP. The status is left alone, so choosing a partner does not tick
// the row.
bool ContractorReconciliation::choose(int row, qint64 ledger)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    QString name;
    bool known = false;
    // The early return inside leaves only the lambda, with known still false, so a row without a
    // NIP ends in the message below. A failed query returns false before that message.
    if (!ui::sqlGuard([&] {
            // No NIP, no contractor of the same NIP.
            if (platform::text::normalisedNip(m_rows[row].nipl).isEmpty())
                return;
            const auto rows = db().select(QStringLiteral("SELECT NAZWA FROM KONTRAHENT WHERE ID_KONTRAHENTA = ? AND ID_FIRMY = ? AND %1 = ?")
                                              .arg(platform::text::contractorNipSql()),
                                          {ledger, m_firm, platform::text::normalisedNip(m_rows[row].nipl)});
            known = !rows.isEmpty();
            name = rows.value(0, 0).toString();
        }))
        return false;
    if (!known) {
        ui::information(QStringLiteral("Wybrany kontrahent nie należy do bieżącej firmy|lub ma inny numer NIP."));
        return false;
    }
    m_rows[row].ledger = ledger;
    m_rows[row].ledgerName = name.left(50);
    m_changed = true;
    return true;
}

// Gives the five address fields of both sides for a valid row, and an empty list for an index out
// of range. showDetails relies on that to blank its table when no row is current.
QList<ContractorReconciliation::Detail> ContractorReconciliation::details(int row) const
{
    // The order must match the columns of the SELECT below, because one index picks both the label
    // and the value.
    static const char *const labels[] = {"Miejscowość", "Kod pocztowy", "Ulica", "Regon", "Kod kraju"};
    QList<Detail> result;
    if (row < 0 || row >= m_rows.size())
        return result;
    const QString columns = QStringLiteral("SELECT MIEJSCOWOSC, KOD_POCZTOWY, ULICA_LOKAL, REGON, SYM_KRAJU FROM %1 WHERE ID_KONTRAHENTA = ?");
    platform::sql::Rows imported, ledger;
    ui::sqlGuard([&] {
        imported = db().select(columns.arg(QStringLiteral("QJ_KONTRAHENT")), {m_rows[row].imported});
        // A new contractor has no ledger side.
        if (m_rows[row].ledger > 0)
            ledger = db().select(columns.arg(QStringLiteral("KONTRAHENT")), {m_rows[row].ledger});
    });
    for (int i = 0; i < 5; ++i)
        result.append({QString::fromUtf8(labels[i]), imported.value(0, i).toString().trimmed().left(49),
                       ledger.value(0, i).toString().trimmed().left(49)});
    return result;
}

// Writes the loaded rows, not just the toggled ones. A pair read as 4 and left alone is shown as 9
// and is stored as 9, so saving turns the undecided pairs of the current list into rejected ones.
bool ContractorReconciliation::save()
{
    // Collected during the transaction but shown only after it succeeds, so the message does not
    // report associations that were rolled back.
    QStringList remembered;
    int forgotten = 0;
    const bool saved = ui::sqlGuard([&] {
        platform::sql::Transaction transaction(db());
        for (const ReconciliationRow &row : m_rows) {
            // Must be read before the DELETE below, which would make the answer 0 and lose the
            // count of forgotten associations.
            const bool wasRemembered =
                db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_MAP_KH WHERE ID_QJ_ZRDANYCH = ? AND KOD_KH = ?"), {m_source, row.code}).toInt() > 0;
            if (row.ticked())
                remembered << QStringLiteral("%1 → %2").arg(row.importedName.trimmed(), row.ledgerName.trimmed());
            else if (wasRemembered)
                ++forgotten;
            // A partner outside the firm stops the save: the throw leaves before the commit, so
            // the updates of earlier rows are undone too. Rows with ledger 0 have no partner to
            // check.
            if (row.ledger > 0
                && db().scalar(QStringLiteral("SELECT COUNT(*) FROM KONTRAHENT WHERE ID_KONTRAHENTA = ? AND ID_FIRMY = ?"), {row.ledger, m_firm})
                           .toInt()
                       == 0)
                throw platform::sql::SqlError(QStringLiteral("Kontrahent %1 nie należy do bieżącej firmy.").arg(row.ledgerName.trimmed()));
            db().exec(QStringLiteral("UPDATE QJ_UZG_KH SET STATUS = ?, ID_TLV = ? WHERE ID_UZG = ? AND ID_TRANSAKCJI = ?"),
                      {row.status, row.ledger, row.uzg, m_transaction});
            // Deleting first keeps one association per code: a ticked row gets it back with the
            // present partner, and an unticked one loses it.
            db().exec(QStringLiteral("DELETE FROM QJ_MAP_KH WHERE ID_QJ_ZRDANYCH = ? AND KOD_KH = ?"), {m_source, row.code});
            if (row.ticked())
                db().exec(QStringLiteral("INSERT INTO QJ_MAP_KH (ID_QJ_ZRDANYCH, KOD_KH, ID_KHTELVO, STATUS) VALUES (?, ?, ?, ?)"),
                          {m_source, row.code, row.ledger, row.status});
        }
        transaction.commit();
    });
    if (!saved)
        return false;
    // Reached only after the commit, so a failed save keeps the user's changes marked as unsaved
    // and they can be saved again.
    m_changed = false;
    // What the transfer will take from here on, said in so many words.
    QString text = QStringLiteral("Zapisano uzgodnienie kontrahentów.");
    if (remembered.isEmpty()) {
        text += QStringLiteral("|Nie zapamiętano żadnego skojarzenia.");
    } else {
        text += QStringLiteral("|Zapamiętane skojarzenia (import do księgi użyje wskazanych kontrahentów): %1").arg(remembered.size());
        // The count names the full number but the list stops at ten: with 12 associations the text
        // says 12, names ten and ends with "…".
        constexpr int kListed = 10;
        for (int i = 0; i < remembered.size() && i < kListed; ++i)
            text += QLatin1Char('|') + remembered[i];
        if (remembered.size() > kListed)
            text += QStringLiteral("|…");
    }
    if (forgotten > 0)
        text += QStringLiteral("|Zapomniane skojarzenia: %1").arg(forgotten);
    ui::information(text);
    return true;
}

// The window.

ContractorReconciliationWindow::ContractorReconciliationWindow(ContractorReconciliation &logic, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("Import_kontrahenta"), std::move(services), parent), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Uzgodnienie kontrahentów"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("F7 Filtr kontrahentów"), this));
    m_mode = new QComboBox(this);
    // The order is tied to the Mode values: reload takes the index plus 1 as the mode, so a new or
    // moved item has to follow the enumeration.
    m_mode->addItems({QStringLiteral("nieskojarzeni"), QStringLiteral("skojarzeni"), QStringLiteral("nowi")});
    top->addWidget(m_mode);
    top->addStretch(1);
    layout->addLayout(top);
    bindKey(QKeySequence(Qt::Key_F7), [this] { m_mode->setFocus(); });

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setColumnCount(5);
    m_list->setHorizontalHeaderLabels({QString(), QStringLiteral("Kontrahent importowany"), QStringLiteral("NIP"),
                                       QStringLiteral("Kontrahent ZQ-Telvo"), QStringLiteral("NIP")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->setColumnWidth(0, 28);
    m_list->setColumnWidth(1, 230);
    m_list->setColumnWidth(3, 230);
    m_list->horizontalHeader()->setStretchLastSection(true);
    keepOwnKeys(m_list);
    // Lets eventFilter see Space before the table does.
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);
    // Stays hidden until swapClicked fills it for the current row.
    m_candidates = new QComboBox(this);
    m_candidates->hide();
    layout->addWidget(m_candidates);

    m_details = new QTableWidget(5, 4, this);
    m_details->horizontalHeader()->hide();
    m_details->verticalHeader()->hide();
    m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_details->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_details->verticalHeader()->setDefaultSectionSize(22);
    // Five rows of 22 pixels and 4 more for the frame, 114 in total, so the details need no
    // scrolling.
    m_details->setFixedHeight(5 * 22 + 4);
    layout->addWidget(m_details);

    auto *buttons = new QHBoxLayout;
    // Makes a button and, when a key is given, binds the key to the same action. Without a tip of
    // its own the button shows the key as its tooltip.
    auto button = [&](const QString &text, const QKeySequence &key, const QString &tip, std::function<void()> action) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        b->setToolTip(tip.isEmpty() ? key.toString(QKeySequence::NativeText) : tip);
        connect(b, &QPushButton::clicked, this, action);
        // A key does not go through the button, so its enabled state is checked here: F2 does
        // nothing on a row that cannot be swapped, nor Ctrl+Z when nothing has changed. The button
        // and the action are captured by value because this outlives the helper.
        if (!key.isEmpty())
            bindKey(key, [b, action] {
                if (b->isEnabled())
                    action();
            });
        buttons->addWidget(b);
        return b;
    };
    m_swap = button(QStringLiteral("Popraw"), QKeySequence(Qt::Key_F2), QStringLiteral("Dopasuj innego kontrahenta z bazy ZQ-TELVO"),
                    [this] { swapClicked(); });
    button(QStringLiteral("Zaznacz wszystko"), QKeySequence(Qt::CTRL | Qt::Key_Plus), {}, [this] {
        m_logic.markAll();
        showRows();
    });
    button(QStringLiteral("Odznacz wszystko"), QKeySequence(Qt::CTRL | Qt::Key_Minus), {}, [this] {
        m_logic.unmarkAll();
        showRows();
    });
    button(QStringLiteral("Inwersja zaznaczenia"), QKeySequence(Qt::CTRL | Qt::Key_Asterisk), {}, [this] {
        m_logic.invert();
        showRows();
    });
    buttons->addStretch(1);
    m_save = button(QStringLiteral("Zapisz skojarzenie"), QKeySequence(Qt::CTRL | Qt::Key_Z), QStringLiteral("Zapisz zmiany"), [this] { saveClicked(); });
    button(QStringLiteral("Zamknij"), {}, QStringLiteral("Zamknij okienko"), [this] { closeClicked(); });
    layout->addLayout(buttons);

    // Connected after the items were added, which already moved the index to 0; the first load is
    // the explicit reload at the end, when the widgets it touches exist.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    // The candidates belong to the row they were asked for, so moving to another row hides them.
    connect(m_list, &QTableWidget::currentCellChanged, this, [this] {
        m_candidates->hide();
        showDetails();
        updateButtons();
    });
    // The first column holds the tick boxes; new contractors have no pair to accept, so there a
    // click does nothing.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int, int column) {
        if (column == 0 && m_logic.mode() != ContractorReconciliation::New)
            toggleCurrent();
    });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == 3 && m_swap->isEnabled())
            swapClicked();
    });
    // activated comes from a choice by the user and not from code, so filling the box and
    // preselecting an entry in swapClicked does not count as choosing. It also fires when the
    // preselected entry is picked again.
    connect(m_candidates, &QComboBox::activated, this, &ContractorReconciliationWindow::candidateChosen);
    reload();
    resize(900, 560);
}

// Reads the database again for the mode in the combo box and starts from the first row. The
// details are shown explicitly because setCurrentCell sends no signal when that cell is already
// current.
void ContractorReconciliationWindow::reload()
{
    m_candidates->hide();
    m_logic.load(ContractorReconciliation::Mode(m_mode->currentIndex() + 1));
    showRows();
    if (m_list->rowCount() > 0)
        m_list->setCurrentCell(0, 1);
    showDetails();
    updateButtons();
}

// Redraws the grid from the rows in memory, without a query, and keeps the current row if it still
// exists.
void ContractorReconciliationWindow::showRows()
{
    const int current = m_list->currentRow();
    const auto &rows = m_logic.rows();
    m_list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ReconciliationRow &row = rows[r];
        auto *tick = new QTableWidgetItem;
        // A cell without a check state shows no box, which is how a row that cannot be ticked
        // looks.
        if (row.tickable())
            tick->setCheckState(row.ticked() ? Qt::Checked : Qt::Unchecked);
        // The user-checkable flag is left out so that Qt does not flip the box by itself; the
        // change goes through toggleCurrent and the row's status, and the box is drawn from that.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_list->setItem(r, 0, tick);
        const QString texts[] = {row.importedName, row.importedNip, row.ledgerName, row.ledgerNip};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(texts[c].trimmed());
            if (row.highlighted())
                item->setBackground(kHighlight);
            m_list->setItem(r, c + 1, item);
        }
    }
    // At least column 1, so the current cell is not put on the tick boxes.
    if (current >= 0 && current < m_list->rowCount())
        m_list->setCurrentCell(current, qMax(1, m_list->currentColumn()));
    updateButtons();
}

void ContractorReconciliationWindow::showDetails()
{
    const auto details = m_logic.details(m_list->currentRow());
    for (int r = 0; r < 5; ++r) {
        // value gives an empty Detail past the end of the list, so the table is blanked when no
        // row is current.
        const ContractorReconciliation::Detail detail = details.value(r);
        const QString cells[] = {detail.label, detail.imported, detail.label, detail.ledger};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c % 2 == 0)
                item->setForeground(Qt::gray);
            m_details->setItem(r, c, item);
        }
    }
}

// Has to run after a change of the current row, of the rows or of the changed flag, since the
// shortcuts of these buttons depend on their enabled state as well.
void ContractorReconciliationWindow::updateButtons()
{
    const int row = m_list->currentRow();
    m_swap->setEnabled(row >= 0 && row < m_logic.rows().size() && m_logic.rows()[row].swappable());
    m_save->setEnabled(m_logic.changed());
}

// Toggles the row and steps to the next one, so pressing Space repeatedly works down the list; the
// last row stays current.
void ContractorReconciliationWindow::toggleCurrent()
{
    const int row = m_list->currentRow();
    if (row < 0 || m_logic.mode() == ContractorReconciliation::New)
        return;
    m_logic.toggle(row);
    showRows();
    if (row + 1 < m_list->rowCount())
        m_list->setCurrentCell(row + 1, 1);
}

void ContractorReconciliationWindow::swapClicked()
{
    const int row = m_list->currentRow();
    if (row < 0 || !m_swap->isEnabled())
        return;
    QList<ContractorReconciliation::Candidate> candidates;
    // On an SQL error the candidate box is left as it was and does not open.
    if (!ui::sqlGuard([&] { candidates = m_logic.candidates(row); }))
        return;
    m_candidates->clear();
    for (const auto &candidate : candidates)
        m_candidates->addItem(candidate.text, candidate.id);
    // findData gives -1 when the present partner is not among the candidates, and qMax then falls
    // back to the first entry.
    m_candidates->setCurrentIndex(qMax(0, m_candidates->findData(m_logic.rows()[row].ledger)));
    m_candidates->show();
    m_candidates->setFocus();
}

// Redraws the grid only if choose accepted the contractor; the details and buttons are refreshed
// either way.
void ContractorReconciliationWindow::candidateChosen(int index)
{
    const int row = m_list->currentRow();
    m_candidates->hide();
    if (row >= 0 && index >= 0 && m_logic.choose(row, m_candidates->itemData(index).toLongLong()))
        showRows();
    showDetails();
    updateButtons();
}

void ContractorReconciliationWindow::saveClicked()
{
    // The save changes which codes are remembered, so the list is read again: a pair just ticked
    // among the unmatched ones now belongs to the matched list. After a failed save the rows stay
    // as the user left them.
    if (m_logic.save())
        reload();
    m_list->setFocus();
}

// Returns false when the window has to stay open.
bool ContractorReconciliationWindow::closeClicked()
{
    if (m_logic.changed()) {
        const int answer = ui::question(QStringLiteral("Czy zapisać zmiany ?"), QStringLiteral("&Tak|&Nie|&Anuluj"), 1);
        // Cancel (3) and no answer (0) keep the window open, as a failed save does below; "Nie"
        // (2) falls through and closes without saving.
        if (answer == 3 || answer == 0)
            return false;
        if (answer == 1 && !m_logic.save())
            return false;
    }
    // Set before closing: after "Nie" the changed flag is still true, and a reject that follows
    // would otherwise ask the same question again.
    m_closing = true;
    closeWith(ui::Completed);
    return true;
}

void ContractorReconciliationWindow::reject()
{
    // Esc and the close box ask as "Zamknij" does.
    if (m_closing || closeClicked())
        ui::Window::reject();
}

bool ContractorReconciliationWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Space is consumed here in every mode, so the table does not act on it as well; for new
    // contractors toggleCurrent then does nothing.
    if (watched == m_list && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        toggleCurrent();
        return true;
    }
    return ui::Window::eventFilter(watched, event);
}

// Shows the counts it is given and queries nothing. "Dalej", F10 and a click on the window end it
// with the same result.
ReconciliationCountsWindow::ReconciliationCountsWindow(const ContractorReconciliation::Counts &counts, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("Pokaz_ilosc"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("Raport"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Import kontrahentów"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Ilość wszystkich\nimportowanych kontrahentów:"), new QLabel(QString::number(counts.all), this));
    form->addRow(new QLabel(QStringLiteral("W tym"), this));
    form->addRow(QStringLiteral("Nowych:"), new QLabel(QString::number(counts.fresh), this));
    form->addRow(QStringLiteral("Zgodnych:"), new QLabel(QString::number(counts.consistent), this));
    form->addRow(QStringLiteral("Niezgodnych:"), new QLabel(QString::number(counts.inconsistent), this));
    layout->addLayout(form);
    auto *next = new QPushButton(QStringLiteral("Dalej"), this);
    next->setToolTip(QStringLiteral("F10"));
    connect(next, &QPushButton::clicked, this, [this] { closeWith(ui::Completed); });
    bindKey(QKeySequence(Qt::Key_F10), [this] { closeWith(ui::Completed); });
    layout->addWidget(next, 0, Qt::AlignRight);
}

void ReconciliationCountsWindow::mousePressEvent(QMouseEvent *) { closeWith(ui::Completed); }

void IMPORT_KONTRAHENTA(qint64 transaction)
{
    if (windowHandler()) {
        windowHandler()(QStringLiteral("IMPORT_KONTRAHENTA"), transaction);
        return;
    }
    if (!platform::sql::Database::current())
        return;
    // Declared before the window, which works on it, and so destroyed after it.
    ContractorReconciliation logic(transaction, GLO_ID_ZRODLA, vessa::DANE_ID_FIRMY);
    ContractorReconciliationWindow window(logic, windowServices());
    window.run();
}

void POKAZ_ILOSC(qint64 transaction)
{
    if (windowHandler()) {
        windowHandler()(QStringLiteral("POKAZ_ILOSC"), transaction);
        return;
    }
    ContractorReconciliation::Counts counts;
    // The counts are read before the window is built; without a database or after an SQL error no
    // report appears.
    if (!platform::sql::Database::current() || !ui::sqlGuard([&] { counts = ContractorReconciliation::counts(transaction); }))
        return;
    ReconciliationCountsWindow window(counts, windowServices());
    window.run();
}

// Entry point after an import: the procedure has to succeed before there are pairs to count and
// show, so on failure neither window opens.
void startContractorReconciliation(qint64 transaction)
{
    bool done = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard turns an SQL error into false, so the wait cursor is restored on both paths
        // and is gone before the windows open.
        done = ui::sqlGuard([&] { db().call(QStringLiteral("QJ_UZG"), {transaction, vessa::DANE_ID_FIRMY, GLO_ID_ZRODLA}); });
        QApplication::restoreOverrideCursor();
    }
    if (!done)
        return;
    POKAZ_ILOSC(transaction);
    IMPORT_KONTRAHENTA(transaction);
}

// The picker of the ledger contractors with one NIP.
class NipPicker : public ui::Window {
public:
    // The answer starts as the given id, so closing without a choice returns what the caller
    // passed in.
    NipPicker(const QString &nipl, const QString &id, Services services)
        : ui::Window(QStringLiteral("Pokaz_nip"), std::move(services)), m_answer(id)
    {
        setWindowTitle(QStringLiteral("Wybór kontrahenta"));
        auto *layout = new QVBoxLayout(this);
        m_list = new QTableWidget(this);
        m_list->setColumnCount(4);
        m_list->setHorizontalHeaderLabels({QStringLiteral("Kontrahent"), QStringLiteral("Kod pocztowy"), QStringLiteral("Miejscowość"),
                                           QStringLiteral("Ulica")});
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->verticalHeader()->hide();
        keepOwnKeys(m_list);
        platform::sql::Rows rows;
        // If the query fails the rows stay empty and the window opens with an empty list.
        ui::sqlGuard([&] {
            rows = db().select(QStringLiteral("SELECT ID_KONTRAHENTA, NAZWA, KOD_POCZTOWY, MIEJSCOWOSC, ULICA_LOKAL FROM KONTRAHENT "
                                              "WHERE ID_FIRMY = ? AND %1 = ? ORDER BY NAZWA, KOD_KONTRAHENTA")
                                   .arg(platform::text::contractorNipSql()),
                               {vessa::DANE_ID_FIRMY, platform::text::normalisedNip(nipl)});
        });
        m_list->setRowCount(int(rows.size()));
        int current = 0;
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < 4; ++c)
                m_list->setItem(r, c, new QTableWidgetItem(rows.value(r, c + 1).toString().trimmed()));
            // The id travels with the first cell of its row, where chooseCurrent reads it back;
            // the visible columns start at the name.
            m_list->item(r, 0)->setData(Qt::UserRole, rows.value(r, 0));
            // Preselects the contractor the caller already has; if it is not among the rows, the
            // first row stays selected.
            if (rows.value(r, 0).toString() == id.trimmed())
                current = r;
        }
        if (m_list->rowCount() > 0)
            m_list->selectRow(current);
        layout->addWidget(m_list, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *choose = new QPushButton(QStringLiteral("Wybierz"), this);
        auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
        buttons->addWidget(choose);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        connect(choose, &QPushButton::clicked, this, [this] { chooseCurrent(); });
        connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { chooseCurrent(); });
        bindKey(QKeySequence(Qt::Key_Return), [this] { chooseCurrent(); });
        connect(close, &QPushButton::clicked, this, [this] { closeWith(ui::Cancelled); });
        resize(640, 320);
    }
    const QString &answer() const { return m_answer; }
    QTableWidget *list() const { return m_list; }
    // Without a current row the window stays open. The answer is stored before closing because
    // POKAZ_NIP reads it once run returns.
    void chooseCurrent()
    {
        if (m_list->currentRow() < 0)
            return;
        m_answer = m_list->item(m_list->currentRow(), 0)->data(Qt::UserRole).toString();
        closeWith(ui::Completed);
    }

private:
    QTableWidget *m_list = nullptr;
    QString m_answer;
};

// Returns the chosen contractor's id as text, or the id passed in when there is no current
// database or the user cancels.
QString POKAZ_NIP(const QString &nipl, const QString &id)
{
    if (!platform::sql::Database::current())
        return id;
    NipPicker picker(nipl.trimmed(), id, windowServices());
    picker.run();
    return picker.answer();
}

namespace {
// Stands before the registrars because they use it while they are constructed, and statics of one
// source file are initialised in order of definition.
const QStringList kTransaction{QStringLiteral("Transakcja")};
// Arguments arrive as text; a missing or non-numeric one becomes transaction 0. The window has no
// result to hand back, so the answer is an empty string.
const ExportRegistrar reconciliationExport(QStringLiteral("IMPORT_KONTRAHENTA"), kTransaction, [](const QStringList &arguments) {
    IMPORT_KONTRAHENTA(arguments.value(0).trimmed().toLongLong());
    return QString();
});
const ExportRegistrar countsExport(QStringLiteral("POKAZ_ILOSC"), kTransaction, [](const QStringList &arguments) {
    POKAZ_ILOSC(arguments.value(0).trimmed().toLongLong());
    return QString();
});
// The one export here with a result: the text it returns is the contractor id from POKAZ_NIP.
const ExportRegistrar pickerExport(QStringLiteral("POKAZ_NIP"), {QStringLiteral("NIP"), QStringLiteral("Identyfikator kontrahenta")},
                                   [](const QStringList &arguments) { return POKAZ_NIP(arguments.value(0), arguments.value(1)); });
} // namespace

} // namespace lusor1
