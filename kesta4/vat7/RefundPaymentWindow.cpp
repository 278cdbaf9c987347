/*
 * Leads the user through two pages: the first takes the month and the last payment day, the second
 * shows the sums and the list of invoices and payments. The widgets hold no results of their own;
 * the logic object calculates, GLO_ZAPLATY_Q carries the list, and the pages are filled from both.
 * OBLICZ_KWOTE_ZWROTU opens the window, allows one at a time and returns the last sums obtained,
 * which outlive the window in a static. The same function is registered as an export that takes
 * and returns text.
 */
#include "RefundPaymentWindow.h"

#include "kesta4/common/BusyCursor.h"
#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/SingleInstance.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kesta4::vat7 {

using platform::text::Date;

namespace {

const QString kProcedure = QStringLiteral("Oblicz_kwote_zwrotu");

// The one open window's opening number (0 = none).
qint64 g_openWindow = 0;

// Result of the latest successful calculation, empty until there is one. It is kept outside the
// window and its logic because both are gone or out of reach when a caller needs the value: after
// the window has closed, or when a second call meets a window that is already open.
std::optional<PaymentSums> &lastSums()
{
    static std::optional<PaymentSums> sums;
    return sums;
}

} // namespace

// Builds both pages up front and switches between them in the stack, so going back finds the month
// and the day as they were left. The logic is held by reference and must outlive the window.
RefundPaymentWindow::RefundPaymentWindow(RefundPaymentSum &logic, Services services, QWidget *parent)
    : platform::ui::Window(kProcedure, std::move(services), parent), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Wyliczanie sumy zapłat"));
    auto *layout = new QVBoxLayout(this);
    m_steps = new QStackedWidget(this);
    layout->addWidget(m_steps);

    auto *first = new QWidget(m_steps);
    auto *firstLayout = new QVBoxLayout(first);
    platform::ui::addHeading(firstLayout, QStringLiteral("Wyliczanie sumy zapłat"), first);
    auto *explanation = new QLabel(QStringLiteral("Program wyliczy kwotę będącą sumą zapłat za faktury zakupu zakwalifikowanych w "
                                                  "wybrany miesiąc. Uwzględnione zostaną tylko takie rozrachunki, których data "
                                                  "rozliczenia jest wcześniejsza od podanego dnia oraz faktury zapłacone gotówką."),
                                   first);
    explanation->setWordWrap(true);
    firstLayout->addWidget(explanation);
    auto *form = new QFormLayout;
    m_periods = new QListWidget(first);
    m_periods->setObjectName(QStringLiteral("periods"));
    for (const VatPeriodEntry &p : m_logic.periods())
        m_periods->addItem(p.NAZWA_OKRESU);
    m_periods->setCurrentRow(m_logic.currentPeriod());
    form->addRow(QStringLiteral("Okres dla VAT:"), m_periods);
    auto *dayRow = new QHBoxLayout;
    m_day = new QDateEdit(first);
    m_day->setObjectName(QStringLiteral("day"));
    m_day->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    m_calendar = new QPushButton(QStringLiteral("..."), first);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    dayRow->addWidget(m_day);
    dayRow->addWidget(m_calendar);
    form->addRow(QStringLiteral("Zapłacono do dnia:"), dayRow);
    firstLayout->addLayout(form);
    m_steps->addWidget(first);

    auto *second = new QWidget(m_steps);
    auto *secondLayout = new QVBoxLayout(second);
    platform::ui::addHeading(secondLayout, QStringLiteral("Lista faktur zapłaconych"), second);
    auto *values = new QFormLayout;
    m_periodShown = new QLabel(second);
    m_dayShown = new QLabel(second);
    m_gross = new QLabel(second);
    m_gross->setObjectName(QStringLiteral("gross"));
    m_vat = new QLabel(second);
    m_vat->setObjectName(QStringLiteral("vat"));
    values->addRow(QStringLiteral("Okres dla VAT:"), m_periodShown);
    values->addRow(QStringLiteral("Zapłaty do dnia:"), m_dayShown);
    values->addRow(QStringLiteral("Suma zapłat (brutto):"), m_gross);
    values->addRow(QStringLiteral("Suma zapłat (VAT):"), m_vat);
    secondLayout->addLayout(values);
    m_note = new QLabel(second);
    m_note->setObjectName(QStringLiteral("note"));
    secondLayout->addWidget(m_note);
    m_table = new QTableWidget(0, 9, second);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Nr dokumentu"), QStringLiteral("Data dok."), QStringLiteral("Nr ewidencyjny"),
                                        QStringLiteral("Data księg."), QStringLiteral("Kwota VAT"), QStringLiteral("Kwota brutto"),
                                        QStringLiteral("Zapłacono"), QStringLiteral("Opis/Data rozliczenia"),
                                        QStringLiteral("Kontrahent")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    secondLayout->addWidget(m_table);
    auto *listButtons = new QHBoxLayout;
    m_showPayments = new QCheckBox(QStringLiteral("Pokaż płatności"), second);
    m_print = new QPushButton(QStringLiteral("Drukuj"), second);
    listButtons->addWidget(m_showPayments);
    listButtons->addStretch();
    listButtons->addWidget(m_print);
    secondLayout->addLayout(listButtons);
    m_steps->addWidget(second);

    m_wait = new QLabel(QStringLiteral("Proszę czekać..."), this);
    m_wait->hide();
    layout->addWidget(m_wait);
    auto *buttons = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("Wstecz"), this);
    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    m_next = new QPushButton(QStringLiteral("Dalej"), this);
    buttons->addWidget(m_back);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    m_back->setEnabled(false);

    // Connected after the list has been filled and its row set, so building the window does not
    // run choosePeriod(), which would put the day back to its default. Later row changes do so on
    // purpose, and the date box follows.
    connect(m_periods, &QListWidget::currentRowChanged, this, [this](int row) {
        m_logic.choosePeriod(row);
        showDay();
    });
    connect(m_calendar, &QPushButton::clicked, this, &RefundPaymentWindow::calendar);
    connect(m_next, &QPushButton::clicked, this, &RefundPaymentWindow::next);
    connect(m_back, &QPushButton::clicked, this, &RefundPaymentWindow::back);
    // The response depends on whether the last calculation succeeded, not on the page in view:
    // closing from the first page after a good run and a step back still counts as completed.
    connect(close, &QPushButton::clicked, this, [this] { closeWith(m_logic.calculated() ? platform::ui::Completed : platform::ui::Cancelled); });
    connect(m_print, &QPushButton::clicked, this, &RefundPaymentWindow::printList);
    connect(m_showPayments, &QCheckBox::toggled, this, [this](bool show) {
        setWaiting(true);
        // The list is shown again even after a failure, because the reading empties GLO_ZAPLATY_Q
        // first and the table would otherwise keep lines that are no longer there.
        if (!m_logic.setShowPayments(show))
            ormit::MSG_OST(m_logic.error());
        showList();
        setWaiting(false);
    });
    // The shortcuts call the same methods as the buttons but do not depend on a button being
    // enabled, so next(), back() and printList() each check the step themselves.
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { next(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { back(); });
    bindKey(QKeySequence(Qt::Key_F3), [this] { printList(); });
    keepOwnKeys(m_periods);
    keepOwnKeys(m_table);
    showDay();
}

int RefundPaymentWindow::step() const { return m_steps->currentIndex() + 1; }

// Edits in the date box are not passed on as they happen. Code that needs the day has to call this
// first, as calendar() and next() do.
void RefundPaymentWindow::takeDay() { m_logic.setDay(Date::fromQDate(m_day->date())); }

void RefundPaymentWindow::showDay()
{
    if (m_logic.day() > 0)
        m_day->setDate(Date::toQDate(m_logic.day()));
}

void RefundPaymentWindow::setWaiting(bool waiting)
{
    m_wait->setVisible(waiting);
    // The work that follows blocks the event loop, so the label would not be painted until it was
    // over. User input is held back during this pass; otherwise a second click could start the
    // same work inside the first.
    if (waiting)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void RefundPaymentWindow::calendar()
{
    // The date typed so far is taken first, so the calendar gets that one and not an older day. It
    // is placed at the lower left corner of its button, in screen coordinates.
    takeDay();
    const QPoint below = m_calendar->mapToGlobal(QPoint(0, m_calendar->height()));
    const int day = ormit::KALENDARZ(below.x(), below.y(), QString::number(m_logic.day())).toInt();
    // An answer that is empty or not a number converts to 0 and leaves the day unchanged.
    if (day > 0) {
        m_logic.setDay(day);
        showDay();
    }
}

void RefundPaymentWindow::next()
{
    if (step() != 1)
        return;
    takeDay();
    {
        BusyCursor busy;
        setWaiting(true);
        const bool ok = m_logic.calculate();
        setWaiting(false);
        // Copied out here because the logic object lives only as long as the call that opened the
        // window.
        if (ok)
            lastSums() = PaymentSums{m_logic.gross(), m_logic.vat(), {}};
        else
            ormit::MSG_OST(m_logic.error());
    }
    // The second page opens after a failed run too. The sums then read as zero, the list is empty,
    // the note says that nothing was calculated and printing is disabled.
    m_periodShown->setText(m_logic.periodName());
    m_dayShown->setText(shownDay(QString::number(m_logic.day())));
    m_gross->setText(m_logic.gross().format(2));
    m_vat->setText(m_logic.vat().format(2));
    m_steps->setCurrentIndex(1);
    m_back->setEnabled(true);
    m_next->setEnabled(false);
    showList();
}

void RefundPaymentWindow::back()
{
    if (step() != 2)
        return;
    // Only the page changes; the sums and the list stay until next() calculates again.
    m_steps->setCurrentIndex(0);
    m_back->setEnabled(false);
    m_next->setEnabled(true);
}

void RefundPaymentWindow::printList()
{
    if (step() == 2)
        m_logic.print();
}

void RefundPaymentWindow::showList()
{
    const QList<PaymentListEntry> &list = GLO_ZAPLATY_Q();
    m_table->setRowCount(int(list.size()));
    for (int r = 0; r < list.size(); ++r) {
        const PaymentListEntry &e = list[r];
        // The order must match the column headers set in the constructor. A zero VAT or gross
        // amount is left blank, while the amount paid is shown even when it is zero.
        const QStringList cells{e.P1, shownDay(e.P2), e.P3, shownDay(e.P4), shownAmount(e.P9, true), shownAmount(e.P5, true),
                                shownAmount(e.P6, false), e.P7, e.P10};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Columns 4 to 6 are the three amounts, aligned right so that their digits line up.
            if (c >= 4 && c <= 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!e.isInvoice()) {
                QFont font = item->font();
                font.setItalic(true);
                item->setFont(font);
            }
            // The table takes ownership of the item and deletes the one it replaces, so refilling
            // does not leak.
            m_table->setItem(r, c, item);
        }
    }
    m_print->setEnabled(m_logic.calculated());
    if (!m_logic.calculated())
        m_note->setText(QStringLiteral("Nie wyliczono sumy zapłat."));
    else if (list.isEmpty())
        m_note->setText(QStringLiteral("Brak faktur zakupu w wybranym okresie."));
    else
        m_note->clear();
    m_note->setVisible(!m_note->text().isEmpty());
}

std::optional<PaymentSums> OBLICZ_KWOTE_ZWROTU(int period)
{
    // Set before anything can return early, so a call that opens no window leaves a cancelled
    // response.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    platform::ui::SingleInstance instance(g_openWindow);
    if (instance.handedOver())
        return lastSums();
    platform::sql::Database *db = platform::sql::Database::current();
    if (!db)
        return std::nullopt;
    // Cleared only after the check for an open window, so a second call cannot wipe the sums that
    // window has already obtained.
    lastSums().reset();
    RefundPaymentSum logic(*db, vessa::DANE_ID_FIRMY, vessa::DANE_ID_UZYTKOWNIKA_NR, period);
    {
        // The inner scope destroys the window before the logic it refers to, and before the result
        // is read.
        RefundPaymentWindow window(logic, windowServices());
        instance.setWindow(&window);
        const vessa::RegisteredWindow registered(instance.number());
        window.run();
    }
    return lastSums();
}

namespace {
const ExportRegistrar refundExport(QStringLiteral("OBLICZ_KWOTE_ZWROTU"), {QStringLiteral("Okres VAT (numer dnia)")},
                                   [](const QStringList &arguments) {
                                       // A missing, zero or non-numeric argument falls back to the
                                       // current period, read at the time of the call and not at
                                       // registration. Only the gross sum is returned, as text
                                       // with two decimals; the text is empty when there is no
                                       // result.
                                       const int period = arguments.value(0).trimmed().toInt();
                                       const auto sums = OBLICZ_KWOTE_ZWROTU(period ? period : vessa::DANE_DATA_OKRESU);
                                       return sums ? sums->gross.toString(2) : QString();
                                   });
} // namespace

} // namespace kesta4::vat7
