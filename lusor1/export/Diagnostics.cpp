/*
 * Checks the documents of one transaction and lists the errors found. DIAGNOSTYKA() opens the
 * window, directly or through the export registered at the end; check() calls a database procedure
 * and, when that returns 0, copies the user's messages into the library queue BDOK. fillList()
 * then shows the queue on the second page, from which print() starts the report. The heading
 * serves both pages and also supplies the report's title, so its text has to be set before
 * printing.
 */
#include "Diagnostics.h"

#include "ErrorListReport.h"

#include "lusor1/common/CloseButton.h"
#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/kesta1/ReportParameters.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

const QString kChecking = QStringLiteral("Sprawdzanie poprawności dokumentów");
const QString kErrorsFound = QStringLiteral("Lista znalezionych błędów w dokumentach");

// The wait cursor for the length of a block.
struct WaitCursor {
    // Qt stacks override cursors, so each set needs exactly one restore. Tying the pair to an
    // object's lifetime keeps them balanced on early returns and exceptions too.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// The page order matters: the key bindings and check() address the pages by index, 0 for the check
// and 1 for the list.
DiagnosticsWindow::DiagnosticsWindow(qint64 transaction, const QString &transactionName, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("Diagnostyka"), std::move(services), parent), m_transaction(transaction)
{
    setWindowTitle(QStringLiteral("Diagnostyka"));
    setMinimumSize(560, 380);
    auto *layout = new QVBoxLayout(this);
    m_header = ui::addHeading(layout, kChecking, this);

    m_pages = new QTabWidget(this);
    auto *checkPage = new QWidget(m_pages);
    auto *checkLayout = new QVBoxLayout(checkPage);
    checkLayout->addWidget(new QLabel(QStringLiteral("Dokumenty z transakcji:"), checkPage));
    auto *name = new QLabel(transactionName.left(100), checkPage);
    name->setObjectName(QStringLiteral("TRANSAKCJA"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    checkLayout->addWidget(name);
    m_waiting = new QLabel(QStringLiteral("Trwa kontrola dokumentów. Proszę czekać..."), checkPage);
    m_waiting->hide();
    checkLayout->addWidget(m_waiting);
    checkLayout->addStretch(1);
    addButton(checkLayout, QStringLiteral("Wykonaj"), QStringLiteral("F10"), &DiagnosticsWindow::check);
    m_pages->addTab(checkPage, QStringLiteral("Kontrola"));

    auto *listPage = new QWidget(m_pages);
    auto *listLayout = new QVBoxLayout(listPage);
    m_list = new QTableWidget(0, 2, listPage);
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Numer dokumentu"), QStringLiteral("Opis błędu")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalHeader()->hide();
    m_list->setWordWrap(false);
    m_list->setColumnWidth(0, 130);
    m_list->horizontalHeader()->setStretchLastSection(true);
    listLayout->addWidget(m_list, 1);
    addButton(listLayout, QStringLiteral("Drukuj"), QStringLiteral("F3"), &DiagnosticsWindow::print);
    m_pages->addTab(listPage, QStringLiteral("Błędy"));
    layout->addWidget(m_pages, 1);

    addCloseRow(*this, layout);

    // Both keys are bound on the window, not on a page, so each handler tests the current page
    // first. Without the test F3 would print while the check page is open.
    bindKey(QKeySequence(Qt::Key_F10), [this] {
        if (m_pages->currentIndex() == 0)
            check();
    });
    bindKey(QKeySequence(Qt::Key_F3), [this] {
        if (m_pages->currentIndex() == 1)
            print();
    });

    // The bar is dark only while the list has the focus.
    markSelection(false);
    // The signal covers the whole application. Passing this as context drops the connection when
    // the window is destroyed, so the lambda cannot touch a dead list. When the application loses
    // focus, now is null and the bar turns light.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { markSelection(now == m_list); });
    resize(700, 420);
}

// The key is only shown as a tooltip; the shortcut itself is bound in the constructor. The button
// starts as a child of the window, but adding the row to the page's layout moves it to that page,
// so it hides together with it.
void DiagnosticsWindow::addButton(QBoxLayout *page, const QString &caption, const QString &key, void (DiagnosticsWindow::*action)())
{
    auto *button = new QPushButton(caption, this);
    button->setToolTip(key);
    connect(button, &QPushButton::clicked, this, action);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    page->addLayout(row);
}

QString DiagnosticsWindow::header() const { return m_header->text(); }

void DiagnosticsWindow::markSelection(bool focused)
{
    QPalette palette = m_list->palette();
    const QColor bar = focused ? QColor(128, 128, 128) : QColor(192, 192, 192);
    const QColor text = focused ? QColor(Qt::white) : QColor(Qt::black);
    // Active and Inactive get the same colours, so the bar depends on the focus of the list alone
    // and not on whether the window is active.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, bar);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    m_list->setPalette(palette);
}

// Runs the procedure, then reads the messages, fills the list and turns to it. The order is fixed:
// messages are read only after a result of 0, and any other outcome leaves the window on its
// current page.
void DiagnosticsWindow::check()
{
    // Held in an optional so that the cursor can be restored before the end of the function. The
    // early return below restores it through the destructor.
    std::optional<WaitCursor> wait(std::in_place);
    m_waiting->show();
    auto &database = db();
    // Starts as a non-zero value, so a call that breaks off before the assignment cannot look like
    // success.
    qint64 result = -1;
    const bool called = ui::sqlGuard(
        [&] {
            result = database
                         .call(QStringLiteral("QJ_SPR_DOKUMENTY"),
                               {vessa::DANE_ID_FIRMY, m_transaction, vessa::DANE_ID_UZYTKOWNIKA_NR, vessa::DANE_LATA_OBROTOWE})
                         .value(0, 0)
                         .toLongLong();
        },
        ui::warning);
    if (!called || result != 0) {
        m_waiting->hide();
        return;
    }

    // The queue is found by name, and fillList() fetches it under the same one. It is freed before
    // the loop appends, so a second run does not add to the records of the first.
    LibraryQueue &queue = libraryQueue(QStringLiteral("BDOK"));
    queue.free();
    // A failed read ends the list; what was read before it is shown.
    ui::sqlGuard(
        [&] {
            const auto findings = database.open(QStringLiteral("SELECT TEKST1, TEKST2, TEKST3 FROM KOMUNIKAT WHERE ID_UZYTKOWNIKA = ? "
                                                               "AND KONTEKST = 'LUSOR' ORDER BY ID_KOMUNIKATU"),
                                                {vessa::DANE_ID_UZYTKOWNIKA_NR});
            // Blanks are trimmed before the cut, so leading ones do not use up the allowed length.
            // The third text is kept in the record although the list has no column for it.
            while (findings->next())
                queue.records.append({findings->value(0).toString().trimmed().left(30), findings->value(1).toString().trimmed().left(300),
                                      findings->value(2).toString().trimmed().left(99)});
        },
        ui::warning);
    m_waiting->hide();
    fillList();
    // The normal cursor must be back before the message box below opens and waits for the user.
    wait.reset();

    if (queue.records.isEmpty()) {
        ui::information(QStringLiteral("Wszystkie dokumenty wybranej transakcji są poprawne."));
        closeWith(ui::Completed);
        return;
    }
    m_header->setText(kErrorsFound);
    // The page is turned first, so the list is visible when it takes the focus; the focus change
    // then darkens its bar.
    m_pages->setCurrentIndex(1);
    m_list->setFocus();
}

// Rebuilds the rows from the queue; setItem() hands each item to the table, which deletes the one
// it replaces. A cell shows at most 255 characters while the record may hold 300, so a description
// of 280 is cut on screen but whole in the queue.
void DiagnosticsWindow::fillList()
{
    const LibraryQueue &queue = libraryQueue(QStringLiteral("BDOK"));
    m_list->setRowCount(int(queue.records.size()));
    for (int r = 0; r < queue.records.size(); ++r) {
        const QVariantList &record = queue.records.at(r);
        m_list->setItem(r, 0, new QTableWidgetItem(record.value(0).toString()));
        m_list->setItem(r, 1, new QTableWidgetItem(record.value(1).toString().left(255)));
    }
    if (m_list->rowCount() > 0)
        m_list->selectRow(0);
}

// Prints only when the parameter call returns 1. The report receives just the title, not the
// records.
void DiagnosticsWindow::print()
{
    const QString title = header().left(150);
    if (kesta1::PARAM_PRN_BRO(2) == 1)
        Prn_Raport_Bledne_Dok(title);
}

// Without a current database no window is opened. The window lives on the stack and is gone once
// run() returns.
void DIAGNOSTYKA(qint64 transaction, const QString &transactionName)
{
    if (!platform::sql::Database::current())
        return;
    DiagnosticsWindow window(transaction, transactionName, windowServices());
    window.run();
}

namespace {
// Registered while static objects are initialised, before any call by name. Arguments arrive as
// text: a missing or non-numeric transaction becomes 0, a missing name an empty string.
const ExportRegistrar diagnosticsExport(QStringLiteral("DIAGNOSTYKA"), {QStringLiteral("Transakcja"), QStringLiteral("Nazwa transakcji")},
                                        [](const QStringList &arguments) {
                                            DIAGNOSTYKA(arguments.value(0).toLongLong(), arguments.value(1));
                                            return QString();
                                        });
} // namespace

} // namespace lusor1
