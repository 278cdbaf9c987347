/*
 * Lets the user edit the tax advances for the first two months of each quarter of one year, stored
 * as one row per firm, kind and month. DEKLARACJA_ZALICZKA opens the window; its load has
 * AdvancePayments create missing rows and then read them, and m_read keeps the amounts as read.
 * Changing the quarter and closing the window both go through writeTyped first, which compares the
 * entries with m_read and stores the differences. If that fails, the window stays on its quarter.
 */
#include "AdvancePayments.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/common/QueryService.h"
#include "kesta4/vat7/FormTemplates.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesta4::vat7d {

namespace ui = platform::ui;
using vat7::kKindVat7D;

namespace {

// Counted from 0, so a calendar month needs 1 taken off: March, month 3, is entry 2.
const char *const kMonthNames[] = {"Styczeń", "Luty",     "Marzec",   "Kwiecień", "Maj",         "Czerwiec",
                                   "Lipiec",  "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};

// The amount typed in an entry: a point or a comma, a minus allowed, two
// places at most; nothing when it is no such amount.
std::optional<Decimal> typedAmount(const QLineEdit *entry)
{
    // Grouping blanks go and a comma becomes a point: "1 234,50" is parsed as "1234.50".
    const QString text = entry->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
    // An emptied entry counts as no advance and is not an error.
    if (text.isEmpty())
        return Decimal();
    const std::optional<Decimal> value = Decimal::parse(text);
    // KWOTA keeps 13 digits before the point and 2 after it.
    if (!value || value->rounded(2) != *value || value->abs() >= Decimal::fromText(u"10000000000000"))
        return std::nullopt;
    return value;
}

// The open window: a second call brings it forward.
QPointer<AdvancePaymentsWindow> g_open;

} // namespace

// With a quarter named by its last month, the first quarter is March: two months back is January,
// one month back February.
int AdvancePayments::firstMonth(int quarter) { return vat7::shiftPeriod(quarter, -2); }
int AdvancePayments::secondMonth(int quarter) { return vat7::shiftPeriod(quarter, -1); }

bool AdvancePayments::ensure(int quarter)
{
    return ui::sqlGuard(
        [&] {
            platform::sql::Transaction transaction(m_db);
            // NOT EXISTS keeps an amount already stored from being joined by a second row with 0,
            // so calling this again for the same quarter adds nothing. The key is bound twice,
            // first for the new row and then for the test.
            for (int month : {firstMonth(quarter), secondMonth(quarter)})
                m_db.exec(QStringLiteral("INSERT INTO DEKLARACJE_ZALICZKA (ID_FIRMY, TYP_DEKLARACJI, DATA_OKRESU, KWOTA) "
                                         "SELECT ?, ?, ?, 0 WHERE NOT EXISTS (SELECT 1 FROM DEKLARACJE_ZALICZKA "
                                         "WHERE ID_FIRMY = ? AND TYP_DEKLARACJI = ? AND DATA_OKRESU = ?)"),
                          {m_firm, kKindVat7D, month, m_firm, kKindVat7D, month});
            transaction.commit();
        },
        ui::warning);
}

std::optional<QuarterAdvances> AdvancePayments::read(int quarter)
{
    const QueryAnswer a = query(m_db,
                                QStringLiteral("SELECT DATA_OKRESU, KWOTA FROM DEKLARACJE_ZALICZKA WHERE ID_FIRMY = ? "
                                               "AND TYP_DEKLARACJI = ? AND DATA_OKRESU IN (?, ?)"),
                                {m_firm, kKindVat7D, firstMonth(quarter), secondMonth(quarter)});
    if (a.failed()) {
        ui::warning(a.error());
        return std::nullopt;
    }
    QuarterAdvances advances;
    // The query sets no order, so the period in each row decides which advance it fills. A month
    // without a row keeps the default amount.
    for (qsizetype r = 0; r < a.size(); ++r)
        (a.integer(0, r) == firstMonth(quarter) ? advances.first : advances.second) = a.decimal(1, r);
    return advances;
}

bool AdvancePayments::write(int quarter, const QuarterAdvances &read, const QuarterAdvances &typed)
{
    // Equal amounts count as success without opening a transaction, so leaving an unedited quarter
    // costs no write.
    if (read == typed)
        return true;
    return ui::sqlGuard(
        [&] {
            platform::sql::Transaction transaction(m_db);
            // Each month is compared on its own: with 100 and 200 read and 100 and 250 typed, only
            // the second month is updated. These are plain updates, so the rows must exist
            // already, which load arranges through ensure.
            for (const auto &[month, before, after] : {std::tuple{firstMonth(quarter), read.first, typed.first},
                                                       std::tuple{secondMonth(quarter), read.second, typed.second}})
                if (before != after)
                    m_db.exec(QStringLiteral("UPDATE DEKLARACJE_ZALICZKA SET KWOTA = ? WHERE DATA_OKRESU = ? AND ID_FIRMY = ? "
                                             "AND TYP_DEKLARACJI = ?"),
                              {after.toString(2), month, m_firm, kKindVat7D});
            transaction.commit();
        },
        ui::warning);
}

AdvancePaymentsWindow::AdvancePaymentsWindow(AdvancePayments &logic, int period, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("Deklaracja_Zaliczka"), std::move(services), parent), m_logic(logic),
      m_year(vat7::yearOfPeriod(period))
{
    setWindowTitle(QStringLiteral("Zaliczki na podatek"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, windowTitle(), this);
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("Rok"), this));
    yearRow->addWidget(new QLabel(QString::number(m_year), this));
    yearRow->addStretch();
    layout->addLayout(yearRow);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Kwartał"), this), 0, 0);
    m_quarters = new QListWidget(this);
    for (int k = 1; k <= 4; ++k) {
        auto *item = new QListWidgetItem(QStringLiteral("%1 kwartał").arg(k), m_quarters);
        // The item carries its quarter's period, which chooseQuarter reads back when the row is
        // selected.
        item->setData(Qt::UserRole, vat7::quarterPeriod(m_year, k));
    }
    // Room for five rows, one more than the four quarters. The row height is taken from the first
    // item, so this must follow the loop.
    m_quarters->setMaximumHeight(m_quarters->sizeHintForRow(0) * 5);
    grid->addWidget(m_quarters, 1, 0, 2, 1);
    // The label and entry are references to member pointers, so each call sets two of the window's
    // fields as well as filling a grid row.
    auto entryRow = [&](int row, QLabel *&name, QLineEdit *&entry, const char *objectName) {
        name = new QLabel(this);
        entry = new QLineEdit(this);
        entry->setObjectName(QString::fromLatin1(objectName));
        entry->setAlignment(Qt::AlignRight);
        // 13 digits in groups of three, a comma, 2 decimals and a minus: "-9 999 999 999 999,99".
        entry->setMaxLength(21);
        grid->addWidget(name, row, 1);
        grid->addWidget(entry, row, 2);
    };
    entryRow(1, m_firstName, m_first, "ZALICZKA_1");
    entryRow(2, m_secondName, m_second, "ZALICZKA_2");
    layout->addLayout(grid);

    auto *close = new QPushButton(QStringLiteral("Zamknij"), this);
    close->setToolTip(QStringLiteral("Zamknij okno"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] { closeWindow(); });
    bindKey(QKeySequence(Qt::Key_Escape), [this] { closeWindow(); });

    // The quarter must be set before load, which reads it. List rows count from 0, so the second
    // quarter is row 1.
    m_quarter = vat7::quarterPeriod(m_year, vat7::quarterOfPeriod(period));
    m_quarters->setCurrentRow(vat7::quarterOfPeriod(period) - 1);
    load();
    // Connected after the first load, so that selecting the starting row does not already run
    // chooseQuarter.
    connect(m_quarters, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !chooseQuarter(row)) {
            // The list has moved by the time the signal arrives, so a refused change is undone by
            // selecting the old row. Blocking the signals keeps that step from calling
            // chooseQuarter again.
            const QSignalBlocker blocker(m_quarters);
            m_quarters->setCurrentRow(vat7::quarterOfPeriod(m_quarter) - 1);
        }
    });
}

// The argument is the place within the quarter, not a calendar month: 1 is the first, any other
// value the second.
QString AdvancePaymentsWindow::monthName(int month) const { return (month == 1 ? m_firstName : m_secondName)->text(); }

void AdvancePaymentsWindow::load()
{
    // Comes before the read so that the later updates find rows to change.
    m_logic.ensure(m_quarter);
    m_read = m_logic.read(m_quarter).value_or(QuarterAdvances{});
    m_first->setText(m_read.first.format(2));
    m_second->setText(m_read.second.format(2));
    m_firstName->setText(QString::fromUtf8(kMonthNames[vat7::monthOfPeriod(AdvancePayments::firstMonth(m_quarter)) - 1]));
    m_secondName->setText(QString::fromUtf8(kMonthNames[vat7::monthOfPeriod(AdvancePayments::secondMonth(m_quarter)) - 1]));
}

bool AdvancePaymentsWindow::writeTyped()
{
    QuarterAdvances typed;
    // Both entries are parsed before anything is written. The first bad one is reported and gets
    // the focus, and the database is not touched.
    for (auto [entry, value] : {std::pair{m_first, &typed.first}, std::pair{m_second, &typed.second}}) {
        const std::optional<Decimal> amount = typedAmount(entry);
        if (!amount) {
            ui::warning(QStringLiteral("Niepoprawna kwota: %1.").arg(entry->text()));
            entry->setFocus();
            return false;
        }
        *value = *amount;
    }
    if (!m_logic.write(m_quarter, m_read, typed))
        return false;
    // Keeps the basis of the next comparison in step with what has just been stored.
    m_read = typed;
    return true;
}

bool AdvancePaymentsWindow::chooseQuarter(int row)
{
    // The write has to come first: it uses m_quarter, which still names the quarter the typed
    // amounts belong to.
    if (!writeTyped())
        return false;
    m_quarter = m_quarters->item(row)->data(Qt::UserRole).toInt();
    load();
    return true;
}

bool AdvancePaymentsWindow::closeWindow()
{
    if (!writeTyped())
        return false;
    closeWith(ui::Completed);
    return true;
}

void DEKLARACJA_ZALICZKA(const QString &kind, int period)
{
    Q_UNUSED(kind);
    // g_open is a QPointer and becomes null when the window is destroyed, so nothing has to reset
    // it. A select request skips this branch and goes on to open a window.
    if (g_open && vessa::GLOBALREQUEST != ui::SelectRequest) {
        g_open->raise();
        g_open->activateWindow();
        return;
    }
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = 0;
    platform::sql::Database *db = platform::sql::Database::current();
    // Without a signed-in firm or a current database no window opens, and the response stays 0.
    if (vessa::DANE_ID_FIRMY == 0 || !db)
        return;
    // The window holds a reference to this object, so it is declared first and thereby destroyed
    // last.
    AdvancePayments logic(*db, vessa::DANE_ID_FIRMY);
    AdvancePaymentsWindow window(logic, period, windowServices());
    g_open = &window;
    window.run();
}

namespace {
const ExportRegistrar advancesExport(QStringLiteral("DEKLARACJA_ZALICZKA"), {QStringLiteral("Rodzaj"), QStringLiteral("Okres")},
                                     [](const QStringList &arguments) {
                                         // Missing arguments read as empty strings, and a period
                                         // that is not a number becomes 0.
                                         DEKLARACJA_ZALICZKA(arguments.value(0), arguments.value(1).toInt());
                                         return QString();
                                     });
} // namespace

} // namespace kesta4::vat7d
