/*
 * Lists, shows and deletes the current firm's rows of TRANSAKCJA_INFO. The list window passes a
 * single deletion to TransactionHistory::removeOne, which asks, puts the row id and the request
 * into globals and calls UP_TRANSAKCJA_INFO; that procedure does the work and leaves its answer in
 * GLOBALRESPONSE. Deleting everything bypasses the globals and runs its own SQL. Both ways clear
 * the link in NAG_DOK and delete the rows inside one transaction. Whoever calls the two procedures
 * has to set the globals first, because they take no parameters.
 */
#include "TransactionHistory.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorClass.h"
#include "platform/ui/Picture.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SqlGuard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

// Carries the row id into UP_TRANSAKCJA_INFO. A stale value here would make that procedure act on
// the wrong row, so set it right before the call.
qint64 TRI_ID_TRANSAKCJA_INFO = 0;

namespace {

qint64 GLO_WATEK_TRANSAKCJA_INFO = 0; // the open history window, 0 when none

// Button 2, the "no" answer, is the default. Only answer 1 gives true, so whatever else the dialog
// returns counts as a refusal.
bool askNo(const QString &caption, ui::MessageKind kind, const QString &text)
{
    ui::MessageRequest request;
    request.kind = kind;
    request.caption = caption;
    request.text = text;
    request.buttons = ui::splitButtons(ui::kButtonsYesNo);
    request.defaultButton = 2;
    return ui::Dialogs::instance().message(request) == 1;
}

// The row and the links of its ledger documents go together, or neither does.
bool deleteRow(qint64 id)
{
    return ui::sqlGuard([&] {
        platform::sql::Transaction transaction(db());
        // Zero stands for a document without a history row; removeAll relies on the same value
        // when it looks for links to clear. Clearing comes before the DELETE so that no document
        // points at a row already gone.
        db().exec(QStringLiteral("UPDATE NAG_DOK SET ID_TRANSAKCJA_INFO = 0 WHERE ID_TRANSAKCJA_INFO = ?"), {id});
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA_INFO WHERE ID_TRANSAKCJA_INFO = ?"), {id});
        transaction.commit();
    });
}

} // namespace

bool TransactionHistory::removeOne(qint64 id)
{
    // An id of 0 or less ends here before the question is shown. Past this point, 0 would make the
    // UPDATE in deleteRow match the documents that have no link.
    if (id <= 0 || !askNo(QStringLiteral("Zq-Telvo: Pytanie"), ui::MessageKind::Question, QStringLiteral("Czy chcesz usunąć wybraną pozycję?")))
        return false;
    // Both globals must be set before the call: the procedure reads the request once and resets it
    // to 0.
    TRI_ID_TRANSAKCJA_INFO = id;
    vessa::GLOBALREQUEST = vessa::DeleteRecord;
    UP_TRANSAKCJA_INFO();
    // The procedure sets the response to cancelled as it starts, so a completed answer here comes
    // from this deletion and not from an earlier one.
    return vessa::GLOBALRESPONSE == vessa::RequestCompleted;
}

bool TransactionHistory::removeAll()
{
    if (!askNo(ui::kCaptionQuestion, ui::MessageKind::Warning, QStringLiteral("Czy chcesz usunąć wszystkie pozycje ?")))
        return false;
    return ui::sqlGuard([&] {
        platform::sql::Transaction transaction(db());
        // Limited by the documents' own ID_FIRMY, so links held by another firm's documents stay
        // as they are. The "<> 0" test keeps documents without a link from being rewritten.
        db().exec(QStringLiteral("UPDATE NAG_DOK SET ID_TRANSAKCJA_INFO = 0 WHERE ID_FIRMY = ? AND ID_TRANSAKCJA_INFO <> 0"),
                  {vessa::DANE_ID_FIRMY});
        db().exec(QStringLiteral("DELETE FROM TRANSAKCJA_INFO WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
        transaction.commit();
    });
}

TransactionHistoryWindow::TransactionHistoryWindow(bool selecting, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("Transakcja_info"), std::move(services), parent), m_selecting(selecting)
{
    setWindowTitle(QStringLiteral("Historia transakcji"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Historia"), this);
    auto *orderRow = new QHBoxLayout;
    m_sort = new QComboBox(this);
    // The item's data holds the columns to sort by, separated by commas. applyOrder splits it at
    // each comma, so a column expression containing a comma would break the order.
    m_sort->addItem(QStringLiteral("Data"), QStringLiteral("A.DATA, A.CZAS"));
    m_sort->addItem(QStringLiteral("Nazwa"), QStringLiteral("A.NAZWA"));
    m_sort->setToolTip(QStringLiteral("Sortuj wg...(F5)"));
    m_direction = new QToolButton(this);
    m_direction->setToolTip(QStringLiteral("Sortuj rosnąco/malejąco (Ctrl+F5)"));
    m_search = new QLineEdit(this);
    // The entry cannot take the focus. It is bound to the list as its locator below, and
    // applyOrder returns the focus to the list.
    m_search->setFocusPolicy(Qt::NoFocus);
    orderRow->addWidget(m_sort);
    orderRow->addWidget(m_direction);
    orderRow->addWidget(m_search, 1);
    layout->addLayout(orderRow);

    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setSource(QStringLiteral("TRANSAKCJA_INFO A"), QStringLiteral("A.ID_TRANSAKCJA_INFO"),
                      {{QStringLiteral("Nazwa"), QStringLiteral("A.NAZWA"), 30, QStringLiteral("@s50")},
                       {QStringLiteral("Data"), QStringLiteral("A.DATA"), 11, QStringLiteral("@d6-")},
                       {QStringLiteral("Czas"), QStringLiteral("A.CZAS"), 6, QStringLiteral("@t1")},
                       {QStringLiteral("Użytkownik"), QStringLiteral("A.UZYTKOWNIK"), 10, QStringLiteral("@s8")}});
    // The firm's id is bound when the window is built, so the list keeps to that firm for as long
    // as the window is open.
    m_list->setFilter(QStringLiteral("A.ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY}, ui::FilterAuthor::Program);
    m_list->bindLocator(m_search);
    setList(m_list);
    layout->addWidget(m_list, 1);

    m_remove = requestButton(ui::DeleteRequest);
    m_removeAll = actionButton(QStringLiteral("Usuń wszystko"), QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { removeAllClicked(); });
    addButtonRow(layout, {m_remove, m_removeAll});

    bindKey(QKeySequence(Qt::Key_F5), [this] { m_sort->setFocus(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_F5), [this] { setDescending(!m_descending); });
    connect(m_direction, &QToolButton::clicked, this, [this] { setDescending(!m_descending); });
    // Connected only after the items were added and m_list was created. Adding the first item
    // changes the current index from -1 to 0, and applyOrder would then use a null list.
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this] { applyOrder(); });
    // No index change follows the connection, so the first order has to be set by hand. With
    // m_descending starting as true, the newest entries come first.
    applyOrder();
    if (m_list->model()->rowCount() > 0)
        m_list->setCurrentRowNumber(0);
    updateButtons();
    resize(640, 420);
}

void TransactionHistoryWindow::setDescending(bool descending)
{
    m_descending = descending;
    applyOrder();
}

// Builds the signed order text for the list and moves the focus there. Descending with "Data"
// chosen gives "-A.DATA, -A.CZAS, -A.ID_TRANSAKCJA_INFO"; ascending gives the same terms with "+".
void TransactionHistoryWindow::applyOrder()
{
    m_direction->setIcon(style()->standardIcon(m_descending ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp));
    const QString sign = m_descending ? QStringLiteral("-") : QStringLiteral("+");
    QStringList terms;
    for (const QString &term : m_sort->currentData().toString().split(QLatin1Char(',')))
        terms << sign + term.trimmed();
    // The unique id comes last to settle ties, so rows with an equal name or an equal date and
    // time keep a fixed order.
    terms << sign + QStringLiteral("A.ID_TRANSAKCJA_INFO");
    m_list->setOrder(terms.join(QStringLiteral(", ")));
    m_list->setFocus();
}

// Goes by the number of rows and not by the selection, so it has to run after each action that may
// empty the list.
void TransactionHistoryWindow::updateButtons()
{
    const bool rows = m_list->model()->rowCount() > 0;
    m_remove->setEnabled(rows);
    m_removeAll->setEnabled(rows);
}

void TransactionHistoryWindow::request(int request)
{
    // Inserting and changing are ignored here.
    if (request != ui::DeleteRequest)
        return;
    // A refused question or a failed deletion leaves the list as it was, without a reload.
    if (TransactionHistory::removeOne(m_list->currentId()))
        m_list->refresh();
    updateButtons();
}

void TransactionHistoryWindow::removeAllClicked()
{
    if (TransactionHistory::removeAll())
        m_list->refresh();
    updateButtons();
}

// Closing never picks a row, so a window opened for selecting reports cancelled, while plain
// browsing counts as completed.
void TransactionHistoryWindow::closeClicked() { closeWith(m_selecting ? ui::Cancelled : ui::Completed); }

TransactionHistoryForm::TransactionHistoryForm(qint64 id, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("Up_Transakcja_Info"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("Pozycja historii transakcji"));
    setHelpTopic(QStringLiteral("Up_Transakcja_Info"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *general = new QWidget(tabs);
    auto *form = new QFormLayout(general);
    platform::sql::Rows rows;
    ui::sqlGuard([&] {
        rows = db().select(QStringLiteral("SELECT ID_TRANSAKCJA_INFO, ID_FIRMY, UZYTKOWNIK, NAZWA, DATA, CZAS, KONTEKST FROM TRANSAKCJA_INFO "
                                          "WHERE ID_TRANSAKCJA_INFO = ?"),
                           {id});
    });
    // Labels and columns are matched by position: labels[i] names column i of the SELECT. DATA is
    // column 4 and CZAS column 5, the two formatted separately below, so reordering the query
    // means changing the labels and both indexes.
    static const char *const labels[] = {"Identyfikator:", "Firma:", "Użytkownik:", "Nazwa:", "Data:", "Czas:", "Kontekst:"};
    for (int i = 0; i < 7; ++i) {
        // The day and the time as the history's list shows them.
        const QVariant stored = rows.value(0, i);
        const QString text = i == 4 ? ui::formatByPicture(stored, QStringLiteral("@d6-"))
                             : i == 5 ? ui::formatByPicture(stored, QStringLiteral("@t1"))
                                      : stored.toString();
        auto *value = new QLineEdit(text, general);
        value->setReadOnly(true);
        form->addRow(QString::fromUtf8(labels[i]), value);
    }
    tabs->addTab(general, QStringLiteral("Ogólne"));
    layout->addWidget(tabs);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, [this] { closeWith(ui::Completed); });
    layout->addWidget(ok, 0, Qt::AlignRight);
}

void UP_TRANSAKCJA_INFO()
{
    // The request is copied and then cleared, so that a procedure called later does not take it
    // for its own. The response starts as cancelled, which covers each early return, a missing
    // database included.
    const int request = vessa::GLOBALREQUEST;
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current())
        return;
    auto services = windowServices();
    switch (request) {
    case vessa::InsertRecord:
    case vessa::ChangeRecord:
        // History rows are written by the transfer only.
        if (services.errors)
            services.errors->throwMessage(request == vessa::InsertRecord ? 23 : 41, QStringLiteral("TRANSAKCJA_INFO"));
        return;
    case vessa::DeleteRecord:
        // When deleteRow fails, the response stays cancelled, and removeOne then returns false.
        if (deleteRow(TRI_ID_TRANSAKCJA_INFO))
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    // Any other request, 0 included, leads to the viewing form.
    default:
        break;
    }
    TransactionHistoryForm form(TRI_ID_TRANSAKCJA_INFO, services);
    form.run();
}

void TRANSAKCJA_INFO()
{
    // Read before GLOBALREQUEST is cleared further down; afterwards the wish to select would be
    // lost.
    const bool selecting = vessa::GLOBALREQUEST == vessa::SelectRecord;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current())
        return;
    // Tied to the global that records the open window. When the call is handed over, no second
    // window is built.
    ui::SingleInstance instance(GLO_WATEK_TRANSAKCJA_INFO, selecting);
    if (instance.handedOver())
        return;
    vessa::GLOBALREQUEST = 0;
    TransactionHistoryWindow window(selecting, windowServices());
    instance.setWindow(&window);
    window.run();
}

namespace {
// Built during static initialisation, which registers the procedures under these names without a
// call from elsewhere in the file.
const ExportRegistrar historyExport(QStringLiteral("TRANSAKCJA_INFO"), TRANSAKCJA_INFO);
const ExportRegistrar historyFormExport(QStringLiteral("UP_TRANSAKCJA_INFO"), UP_TRANSAKCJA_INFO);
} // namespace

} // namespace lusor1
