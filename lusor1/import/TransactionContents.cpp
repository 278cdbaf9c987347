/*
 * Shows the contractors, employees or assets that belong to one import transaction in a sortable
 * list. One window class serves all three: a static table gives each kind its SQL source, columns,
 * sort fields and captions, and the constructor builds the widgets from it. Changes of sort field
 * or direction all end in applyOrder(), and for contractors a move to another row ends in
 * showDetails(), which reads the full record again. The exported functions open the window on the
 * current database, and the registrars at the end make them callable with text arguments.
 */
#include "TransactionContents.h"

#include "ContractorReconciliation.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/SqlGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

// The caption is shown to the user and read as UTF-8; the field is SQL and goes into the order
// string as it stands.
struct SortField {
    const char *caption;
    const char *field;
};

// What differs between the three kinds of contents. The table carries the alias A, and the id,
// columns, sort fields and the window's filter all rely on that alias.
struct Family {
    const char *procedure;
    const char *title;
    const char *table;
    const char *id;
    QList<ui::BrowseColumn> columns;
    QList<SortField> sorts;
    bool search;
};

// The enumerator's value is the index into the array, so the entries must stay in the order of
// TransactionContents and a new enumerator needs an entry here. The static array is built once,
// and the references returned stay valid.
const Family &familyOf(TransactionContents contents)
{
    static const Family families[] = {
        {"Kontrahent",
         "Kontrahenci",
         "QJ_KONTRAHENT A",
         "A.ID_KONTRAHENTA",
         {{QStringLiteral("Nazwa"), QStringLiteral("A.NAZWA"), 30, QStringLiteral("@s50")},
          {QStringLiteral("NIP"), QStringLiteral("A.NIP"), 14, QStringLiteral("@s30")},
          {QStringLiteral("Kod pocztowy"), QStringLiteral("A.KOD_POCZTOWY"), 8, QStringLiteral("@s20")},
          {QStringLiteral("Miejscowość"), QStringLiteral("A.MIEJSCOWOSC"), 18, QStringLiteral("@s50")},
          {QStringLiteral("Ulica i nr lokalu"), QStringLiteral("A.ULICA_LOKAL"), 22, QStringLiteral("@s50")}},
         {{"Nazwa", "A.NAZWA"}, {"Nip", "A.NIP"}, {"Adres", "A.MIEJSCOWOSC"}},
         false},
        {"Pracownicy_transakcja",
         "Pracownicy",
         "QJ_PRACOWNIK A",
         "A.ID_PRACOWNIKA",
         {{QStringLiteral("Id"), QStringLiteral("A.KOD_PRACOWNIKA"), 8, QStringLiteral("@n9")},
          {QStringLiteral("Nazwisko"), QStringLiteral("A.NAZWISKO"), 24, QStringLiteral("@s40")},
          {QStringLiteral("Imię"), QStringLiteral("A.IMIE_1"), 18, QStringLiteral("@s30")},
          {QStringLiteral("Nip"), QStringLiteral("A.NIP"), 14, QStringLiteral("@s20")},
          {QStringLiteral("Nr ewidencyjny"), QStringLiteral("A.NR_EWIDENCYJNY"), 16, QStringLiteral("@s30")}},
         {{"Nazwisko", "A.NAZWISKO"}, {"Nip", "A.NIP"}, {"Identyfikator", "A.KOD_PRACOWNIKA"}},
         true},
        {"Majatek_transakcja",
         "Majątek",
         "QJ_MAJATEK A",
         "A.ID_MAJATEK",
         {{QStringLiteral("Id"), QStringLiteral("A.ID_MAJATEK"), 8, QStringLiteral("@n9")},
          {QStringLiteral("Nazwa"), QStringLiteral("A.NAZWA"), 40, QStringLiteral("@s100")},
          {QStringLiteral("Nr inwentarzowy"), QStringLiteral("A.NRINWENT"), 18, QStringLiteral("@s40")},
          {QStringLiteral("KŚT"), QStringLiteral("A.NRKLASYF"), 8, QStringLiteral("@s10")}},
         {{"Nazwa", "A.NAZWA"}, {"Nr inwentarzowy", "A.NRINWENT"}},
         true},
    };
    return families[int(contents)];
}

} // namespace

// The order of construction matters: the sort box, direction button and list must exist before the
// first applyOrder(), and the details table before showDetails().
TransactionContentsBrowser::TransactionContentsBrowser(TransactionContents contents, qint64 transaction, qint64 context, Services services,
                                                       QWidget *parent)
    : ui::BrowseWindow(QString::fromLatin1(familyOf(contents).procedure), std::move(services), parent), m_contents(contents),
      m_transaction(transaction)
{
    const Family &family = familyOf(contents);
    const bool contractors = contents == TransactionContents::Contractors;
    setWindowTitle(QString::fromUtf8(family.title));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QString::fromUtf8(family.title), this);

    auto *orderRow = new QHBoxLayout;
    m_sort = new QComboBox(this);
    for (const SortField &sort : family.sorts)
        m_sort->addItem(QString::fromUtf8(sort.caption), QString::fromLatin1(sort.field));
    m_sort->setToolTip(contractors ? QStringLiteral("Sortuj wg ... (F6)") : QStringLiteral("Sortuj wg... (F6)"));
    m_direction = new QToolButton(this);
    m_direction->setToolTip(contractors ? QStringLiteral("Sortuj malejąco rosnąco (Ctrl+F6)") : QStringLiteral("Sortuj rosnąco/malejąco (Ctrl+F6)"));
    orderRow->addWidget(m_sort);
    orderRow->addWidget(m_direction);
    if (family.search) {
        m_search = new QLineEdit(this);
        // The search field takes no keyboard focus of its own; it is tied to the list as its
        // locator further down.
        m_search->setFocusPolicy(Qt::NoFocus);
        orderRow->addWidget(m_search, 1);
    } else {
        orderRow->addStretch(1);
    }
    layout->addLayout(orderRow);

    auto *body = new QHBoxLayout;
    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    m_list->setSource(QString::fromLatin1(family.table), QString::fromLatin1(family.id), family.columns);
    // The transaction is bound as a parameter, and this filter is what limits the list to one
    // transaction's rows. Each of the three source tables therefore needs an ID_TRANSAKCJI column.
    m_list->setFilter(QStringLiteral("A.ID_TRANSAKCJI = ?"), {transaction}, ui::FilterAuthor::Program);
    if (m_search)
        m_list->bindLocator(m_search);
    setList(m_list);
    body->addWidget(m_list, 3);
    if (contractors) {
        // Twelve details in six rows of two pairs, each pair a caption cell and a value cell.
        m_details = new QTableWidget(6, 4, this);
        m_details->horizontalHeader()->hide();
        m_details->verticalHeader()->hide();
        m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_details->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        body->addWidget(m_details, 2);
        connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showDetails(); });
    }
    layout->addLayout(body, 1);

    if (contractors) {
        m_diagnostics = actionButton(QStringLiteral("Diagnostyka"), QKeySequence(Qt::CTRL | Qt::Key_D),
                                     [this] { startContractorReconciliation(m_transaction); });
        m_diagnostics->setToolTip(QStringLiteral("Wykonaj diagnostykę"));
        // Context 100 opens the window without this button; any other value, including 0, shows
        // it.
        m_diagnostics->setVisible(context != 100);
    }
    if (m_diagnostics)
        addButtonRow(layout, {m_diagnostics});
    else
        addButtonRow(layout, {});

    bindKey(QKeySequence(Qt::Key_F6), [this] { m_sort->setFocus(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_F6), [this] { setDescending(!m_descending); });
    if (contractors) {
        bindKey(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { setDescending(false); });
        bindKey(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { setDescending(true); });
    }
    connect(m_direction, &QToolButton::clicked, this, [this] { setDescending(!m_descending); });
    // Connected only after the box is filled, since adding the first item already changes the
    // current index. The first ordering is therefore asked for explicitly below.
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this] { applyOrder(); });
    applyOrder();
    if (m_list->model()->rowCount() > 0)
        m_list->setCurrentRowNumber(0);
    // Called even for an empty list, where no row change would come to trigger it; the captions
    // then appear beside blank values.
    showDetails();
    resize(contractors ? 1000 : 760, 480);
}

// Applies the order even when the direction is unchanged, so pressing Ctrl+Up twice sorts again
// and returns the focus to the list.
void TransactionContentsBrowser::setDescending(bool descending)
{
    m_descending = descending;
    applyOrder();
}

void TransactionContentsBrowser::applyOrder()
{
    m_direction->setIcon(style()->standardIcon(m_descending ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp));
    const QString sign = m_descending ? QStringLiteral("-") : QStringLiteral("+");
    // The row id follows the chosen field with the same sign, so rows with equal values keep a
    // definite order. Contractors by name, descending, give "-A.NAZWA, -A.ID_KONTRAHENTA".
    m_list->setOrder(sign + m_sort->currentData().toString() + QStringLiteral(", ") + sign + QString::fromLatin1(familyOf(m_contents).id));
    // Sends the keyboard back to the rows after F6 has moved it to the sort box and a field was
    // picked.
    m_list->setFocus();
}

void TransactionContentsBrowser::showDetails()
{
    // Only the contractors' window creates the details table; the other two return here.
    if (!m_details)
        return;
    // Declared outside the guarded call so that it is still there, empty, if the query fails; the
    // grid is then filled with blanks instead of keeping the previous contractor's data.
    platform::sql::Rows rows;
    ui::sqlGuard([&] {
        rows = db().select(QStringLiteral("SELECT KOD_KONTRAHENTA, NAZWA_PELNA, NAZWA, SYM_KRAJU, NIP, MIEJSCOWOSC, REGON, KOD_POCZTOWY, "
                                          "ODBIORCA, ULICA_LOKAL, DOSTAWCA, ADRES_WWW FROM QJ_KONTRAHENT WHERE ID_KONTRAHENTA = ?"),
                           {m_list->currentId()});
    });
    // These captions go by position with the columns of the SELECT above. A column added or moved
    // there must be matched here, and in the indexes 8 and 10 tested below.
    static const char *const labels[] = {"Identyfikator", "Nazwa pełna", "Nazwa", "Kod kraju", "NIP",   "Miejscowość",
                                         "Regon",         "Kod pocztowy", "Odbiorca", "Ulica",   "Dostawca", "Adres WWW"};
    for (int i = 0; i < 12; ++i) {
        QString value = rows.value(0, i).toString().trimmed();
        // ODBIORCA and DOSTAWCA are shown as yes or no. Without a row they stay blank, as toInt()
        // would otherwise turn a missing value into a plain "NIE".
        if (!rows.isEmpty() && (i == 8 || i == 10))
            value = rows.value(0, i).toInt() == 1 ? QStringLiteral("TAK") : QStringLiteral("NIE");
        auto *label = new QTableWidgetItem(QString::fromUtf8(labels[i]));
        label->setForeground(Qt::gray);
        // Even indexes fill the left pair and odd ones the right: 8 goes to row 4, columns 0 and
        // 1, and 11 to row 5, columns 2 and 3. The table owns the items and deletes those they
        // replace, so repeated calls do not pile up.
        m_details->setItem(i / 2, (i % 2) * 2, label);
        m_details->setItem(i / 2, (i % 2) * 2 + 1, new QTableWidgetItem(value.left(49)));
    }
}

namespace {

// Does nothing without a current database. The window is a local object, destroyed as soon as
// run() returns.
void openContents(TransactionContents contents, qint64 transaction, qint64 context)
{
    if (!platform::sql::Database::current())
        return;
    TransactionContentsBrowser browser(contents, transaction, context, windowServices());
    browser.run();
}

} // namespace

void KONTRAHENT(qint64 transaction, qint64 context) { openContents(TransactionContents::Contractors, transaction, context); }
// Passes 0 as the context, which has no effect here because only the contractors' window looks at
// it.
void PRACOWNICY_TRANSAKCJA(qint64 transaction) { openContents(TransactionContents::Employees, transaction, 0); }
void MAJATEK_TRANSAKCJA(qint64 transaction) { openContents(TransactionContents::Assets, transaction, 0); }

namespace {
// Arguments arrive as text. A missing or non-numeric one becomes 0, so a call with the transaction
// alone has context 0 and shows the diagnostics button.
const ExportRegistrar contractorsExport(QStringLiteral("KONTRAHENT"), {QStringLiteral("Transakcja"), QStringLiteral("Kontekst")},
                                        [](const QStringList &arguments) {
                                            KONTRAHENT(arguments.value(0).trimmed().toLongLong(), arguments.value(1).trimmed().toLongLong());
                                            return QString();
                                        });
const ExportRegistrar employeesExport(QStringLiteral("PRACOWNICY_TRANSAKCJA"), {QStringLiteral("Transakcja")}, [](const QStringList &arguments) {
    PRACOWNICY_TRANSAKCJA(arguments.value(0).trimmed().toLongLong());
    return QString();
});
const ExportRegistrar assetsExport(QStringLiteral("MAJATEK_TRANSAKCJA"), {QStringLiteral("Transakcja")}, [](const QStringList &arguments) {
    MAJATEK_TRANSAKCJA(arguments.value(0).trimmed().toLongLong());
    return QString();
});
} // namespace

} // namespace lusor1
