/*
 * Shows a firm's VAT-7 or VAT-UE declarations in a window: a year and its months or quarters on
 * the left, the declarations of the chosen period on the right. A change of year or kind refills
 * the period list, the selected period sets the filter of the declaration list, and the current
 * row there drives the buttons and the status text. Buttons, keys and the popup menu pass the
 * current id to the register logic, which asks and checks by itself; the window then re-reads the
 * list and selects a fitting row. Year and period are kept in the shared register memory for the
 * next opening.
 */
#include "DeclarationsBrowser.h"

#include "EDeclarationExport.h"

#include "DeclarationInfoForm.h"

#include "kesta4/common/Exports.h"
#include "kesta4/common/LibraryFrame.h"
#include "kesta4/vat7/ReturnInHand.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/Date.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SqlGuard.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesta4::declarations {

namespace ui = platform::ui;
using platform::text::Date;

namespace {

// Passed to the base window and the sort header, and the section name under which the splitter
// position is saved; with another text the saved position would no longer be found.
const QString kProcedure = QStringLiteral("Deklaracje_Browser");

// The order must match the column list given to setSource in buildWidgets. StatusColumn is 12, the
// thirteenth entry there, and updateButtons reads the status text through it.
enum Column { LpColumn = 0, KindColumn, CorrectionColumn, CreatedColumn, CreatedByColumn, ChangedColumn, ChangedByColumn, SentColumn,
              SentDateColumn, LockedColumn, LockedByColumn, DescriptionColumn, StatusColumn };

// Builds the SQL expression that shows a 0/1 column as a sign. Anything but 1, NULL included,
// falls into the ELSE branch and gives '-'. The name goes into the SQL unquoted, so pass column
// names written in the code and no user input.
QString flag(const char *column)
{
    return QStringLiteral("CASE WHEN %1 = 1 THEN '+' ELSE '-' END").arg(QLatin1String(column));
}

// The sort header hands its order to the declaration list.
class ListSortHeader : public lusor1::SortHeaderClass {
public:
    // The list is borrowed, not owned; it has to exist for as long as the header may still hand
    // over an order.
    explicit ListSortHeader(ui::BrowseList *list) : m_list(list) {}
    void SetSortOrder(const QString &orderText) override { m_list->setOrder(orderText); }

private:
    ui::BrowseList *m_list;
};

} // namespace

// The order of steps matters: the export caption must be read before buildWidgets puts it on the
// button, and the year must be set before setQuarters fills the periods from it. The logic is kept
// by the window and must outlive it.
DeclarationsBrowser::DeclarationsBrowser(DeclarationRegister &logic, Services services, QWidget *parent)
    : ui::BrowseWindow(kProcedure, std::move(services), parent), m_logic(logic)
{
    m_exportCaption = m_logic.exportCaption();
    m_settlement = m_logic.settlement();
    // The settlement is also written to the shared return in hand, outside this window, so code
    // that reads it there finds the values of the firm just opened.
    vat7::ReturnInHand &hand = vat7::returnInHand();
    hand.GLO_KWARTALNY = m_settlement.quarterly;
    hand.GLO_MALY_PODATNIK = m_settlement.smallTaxpayer;
    setWindowTitle(m_logic.title());
    resize(1000, 520);
    buildWidgets();
    const RegisterMemory &memory = registerMemory();
    const bool ue = m_logic.family() == Family::VatUe;
    const int remembered = ue ? memory.vatUeYear : memory.vat7Year;
    int year = 0, month = 0, day = 0;
    Date::split(vessa::DANE_DATA_OKRESU, &year, &month, &day);
    // A change of the year would call fillPeriods(0) at once, before months or quarters are
    // chosen. With the signal held back, the list is filled once, by setQuarters below.
    m_year->blockSignals(true);
    // A remembered year of 0 means that none was kept yet; the year of the current settlement
    // period is used then.
    m_year->setValue(remembered != 0 ? remembered : year);
    m_year->blockSignals(false);
    setQuarters(m_settlement.quarters);
}

DeclarationsBrowser::~DeclarationsBrowser() = default;

void DeclarationsBrowser::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, m_logic.title(), this);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));

    auto *left = new QWidget(m_splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("Rok:"), left));
    m_year = new QSpinBox(left);
    m_year->setObjectName(QStringLiteral("ROK_DLA_VAT"));
    m_year->setRange(1990, 2099);
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    leftLayout->addLayout(yearRow);
    auto *months = new QRadioButton(QStringLiteral("Miesiące"), left);
    auto *quarters = new QRadioButton(QStringLiteral("Kwartały"), left);
    // The ids carry meaning: 0 is months and 1 is quarters, and quarters() and setQuarters() rely
    // on them.
    m_kind = new QButtonGroup(this);
    m_kind->addButton(months, 0);
    m_kind->addButton(quarters, 1);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(months);
    kindRow->addWidget(quarters);
    leftLayout->addLayout(kindRow);
    m_periods = new QListWidget(left);
    m_periods->setObjectName(QStringLiteral("LIST2"));
    keepOwnKeys(m_periods);
    leftLayout->addWidget(m_periods, 1);

    auto *right = new QWidget(m_splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_sort = new QComboBox(right);
    m_sort->addItem(QStringLiteral("Lp"));
    m_sort->setToolTip(QStringLiteral("Sortuj wg...(F6)"));
    auto *sortRow = new QHBoxLayout;
    sortRow->addWidget(m_sort);
    sortRow->addStretch();
    rightLayout->addLayout(sortRow);
    m_list = new ui::BrowseList(right);
    m_list->setObjectName(QStringLiteral("LIST1"));
    // Columns follow the Column enum. The flag columns show '+' or '-' and also name the raw
    // column behind the sign. The last entry has no title and width 0: it brings the e-declaration
    // status into the model for the text box below the list.
    m_list->setSource(QStringLiteral("DEKLARACJE_NAG_VIEW"), QStringLiteral("ID_DEKLARACJE_NAG"),
                      {{QStringLiteral("Lp"), QStringLiteral("LP"), 4, QStringLiteral("@n7")},
                       {QStringLiteral("Typ"), QStringLiteral("INFO_2"), 8, QStringLiteral("@s20")},
                       {QStringLiteral("Korekta"), flag("STATUS_2"), 8, QStringLiteral("@s1"), Qt::AlignCenter, QStringLiteral("STATUS_2")},
                       {QStringLiteral("Data utworzenia"), QStringLiteral("DATA_SYSTEMOWA"), 15, QStringLiteral("@d6-")},
                       {QStringLiteral("Utworzona przez..."), QStringLiteral("ID_UZYT"), 17, QStringLiteral("@s8")},
                       {QStringLiteral("Data modyfikacji"), QStringLiteral("DATA_SYSTEMOWA_P"), 16, QStringLiteral("@d6-")},
                       {QStringLiteral("Zmodyfikowana przez..."), QStringLiteral("ID_UZYT_P"), 21, QStringLiteral("@s8")},
                       {QStringLiteral("Wysłana do US"), flag("STATUS_1"), 14, QStringLiteral("@s1"), Qt::AlignCenter, QStringLiteral("STATUS_1")},
                       {QStringLiteral("Data wysłania"), QStringLiteral("STATUS_1_DATA"), 14, QStringLiteral("@d6-")},
                       {QStringLiteral("Zablokowana"), flag("BLOKADA_STAN"), 12, QStringLiteral("@s1"), Qt::AlignCenter,
                        QStringLiteral("BLOKADA_STAN")},
                       {QStringLiteral("Zablokowana przez..."), QStringLiteral("BLOKADA"), 20, QStringLiteral("@s8")},
                       {QStringLiteral("Opis"), QStringLiteral("INFO_1"), 30, QStringLiteral("@s100")},
                       {QString(), QStringLiteral("STATUS_DOKUMENTU"), 0, QStringLiteral("@s255")}},
                      m_logic.listCondition());
    // Declarations of one template stay together and follow their Lp within it; the id settles the
    // order when two rows share an Lp.
    m_list->setDefaultOrder(QStringLiteral("ID_DEKLARACJE_WZORZEC, LP, ID_DEKLARACJE_NAG"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    setList(m_list);
    rightLayout->addWidget(m_list, 1);
    rightLayout->addWidget(new QLabel(QStringLiteral("Status e-Deklaracji"), right));
    m_status = new QPlainTextEdit(right);
    m_status->setReadOnly(true);
    m_status->setMaximumHeight(60);
    rightLayout->addWidget(m_status);
    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({200, 800});
    layout->addWidget(m_splitter, 1);

    // Returns the button it was given, so that creating, naming and storing fit in one statement.
    // The names set here are what button() searches for.
    auto named = [](QPushButton *button, const char *name) {
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    m_add = named(requestButton(ui::InsertRequest), "B_DODAJ");
    m_open = named(requestButton(ui::ChangeRequest), "B_POPRAW");
    m_open->setText(QStringLiteral("Deklaracja"));
    m_delete = named(requestButton(ui::DeleteRequest), "B_USUN");
    m_info = named(actionButton(QStringLiteral("Informacje"), QKeySequence(Qt::SHIFT | Qt::Key_F2), [this] { informationClicked(); }),
                   "B_INFORMACJE");
    auto *up = named(actionButton(QString(), QKeySequence(), [this] { moveClicked(-1); }), "B_GORA");
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    up->setToolTip(QStringLiteral("Przesuń w górę"));
    auto *down = named(actionButton(QString(), QKeySequence(), [this] { moveClicked(1); }), "B_DOL");
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    down->setToolTip(QStringLiteral("Przesuń w dół"));
    auto *print = named(actionButton(QStringLiteral("Drukuj"), QKeySequence(Qt::Key_F3), [this] { printClicked(); }), "B_DRUKUJ");
    m_export = named(actionButton(m_exportCaption, QKeySequence(Qt::CTRL | Qt::Key_M), [this] { exportClicked(); }), "B_EXPORTXML");
    auto *transfer = named(actionButton(QStringLiteral("Przelew"), QKeySequence(Qt::CTRL | Qt::Key_P),
                                        [this] { m_logic.transfer(currentId()); }),
                           "B_PRZELEW");
    // VAT-UE keeps the button but hides it, so the lists below can be the same for both families.
    transfer->setVisible(m_logic.family() == Family::Vat7);
    // These buttons are disabled when the period has no declarations. m_add is left out, otherwise
    // the first declaration of a period could not be added.
    m_rowButtons = {m_open, m_delete, m_info, up, down, print, m_export, transfer};
    addButtonRow(layout, {m_add, m_open, m_delete, m_info, up, down, print, m_export, transfer});

    // The 0 means no remembered period: once the user changes the year, or clicks months or
    // quarters, the target comes from the current settlement period again.
    connect(m_year, &QSpinBox::valueChanged, this, [this] { fillPeriods(0); });
    connect(m_kind, &QButtonGroup::idClicked, this, [this] { fillPeriods(0); });
    connect(m_periods, &QListWidget::currentRowChanged, this, [this] { periodChanged(); });
    // The box has a single entry, so a choice changes no order and just returns the focus to the
    // list.
    connect(m_sort, &QComboBox::activated, this, [this] { m_list->setFocus(); });
    bindKey(QKeySequence(Qt::Key_F6), [this] {
        m_sort->setFocus();
        m_sort->showPopup();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateButtons(); });
    connect(m_list, &QWidget::customContextMenuRequested, this, &DeclarationsBrowser::showPopup);

    m_sortHeader = std::make_unique<ListSortHeader>(m_list);
    m_sortHeader->Init(m_list->browseModel(), m_list, 1, 0, {{QStringLiteral("ID_DEKLARACJE_NAG")}}, m_list->browseModel(), 0,
                       vessa::GGG_SCIEZKA_SET, kProcedure);
    // The splitter state is binary and is stored as base64 text. When nothing was saved the array
    // is empty and the 200 to 800 split set above stays.
    if (IniManager) {
        const QByteArray state = QByteArray::fromBase64(IniManager->fetch(kProcedure, QStringLiteral("Podzial")).toLatin1());
        if (!state.isEmpty())
            m_splitter->restoreState(state);
    }
}

// Gives a null pointer when no button bears the name.
QPushButton *DeclarationsBrowser::button(const QString &objectName) const { return findChild<QPushButton *>(objectName); }

bool DeclarationsBrowser::quarters() const { return m_kind->checkedId() == 1; }

// Checking a button from code does not emit idClicked, so the periods are filled here explicitly.
// This is also the one path that passes on the remembered period of the family.
void DeclarationsBrowser::setQuarters(bool quarters)
{
    m_kind->button(quarters ? 1 : 0)->setChecked(true);
    const RegisterMemory &memory = registerMemory();
    fillPeriods(m_logic.family() == Family::VatUe ? memory.vatUePeriod : memory.vat7Period);
}

// Rebuilds the period list and selects the target row. With nothing remembered and a current
// period in May, VAT-UE aims at June, the last month of the quarter, while VAT-7 in months aims at
// May. If the chosen year does not contain the target, the first row is selected.
void DeclarationsBrowser::fillPeriods(int remembered)
{
    const int target = targetPeriod(m_logic.family(), quarters(), remembered, vessa::DANE_DATA_OKRESU);
    // List rows and m_periodRows share their index, which currentPeriod() depends on; both must be
    // refilled together.
    m_periodRows = periodRows(m_year->value(), quarters());
    // Clearing and filling move the current row, and each move would set a filter from a
    // half-built list. The signals are blocked and periodChanged() is called once at the end.
    m_periods->blockSignals(true);
    m_periods->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const PeriodRow &row : m_periodRows)
        m_periods->addItem(new QListWidgetItem(icon, row.name));
    m_periods->setCurrentRow(rowOfPeriod(m_periodRows, target));
    m_periods->blockSignals(false);
    periodChanged();
}

// Without a current row the index is -1 and value() returns a default PeriodRow, whose period
// numbers are all 0.
PeriodRow DeclarationsBrowser::currentPeriod() const { return m_periodRows.value(m_periods->currentRow()); }

// Puts the chosen period into the list's filter and goes to its first declaration, or to no row
// (-1) when the period is empty. updateButtons() is called directly, so the buttons are right even
// if the selection reports no change.
void DeclarationsBrowser::periodChanged()
{
    m_list->setFilter(DeclarationRegister::periodFilter(currentPeriod(), m_logic.family(), quarters()), {}, ui::FilterAuthor::Program);
    m_list->setCurrentRowNumber(m_list->browseModel()->rowCount() > 0 ? 0 : -1);
    updateButtons();
}

// Re-reads the rows and then restores the place, since row numbers may have shifted: first by id,
// then by the fallback row.
void DeclarationsBrowser::refresh(qint64 keepId, int fallbackRow)
{
    m_list->refresh();
    moveTo(keepId, fallbackRow);
}

qint64 DeclarationsBrowser::currentId() const { return m_list->currentId(); }

// Selects the row of the id, or the nearest valid row when the id is 0 or no longer listed. After
// deleting row 4 of rows 0 to 4, the count is 4 and the fallback 4 is cut to 3, the new last row;
// after deleting row 1, row 1 stays and now holds the next declaration. An empty list is handled
// first, because qBound needs an upper limit not below the lower one.
void DeclarationsBrowser::moveTo(qint64 id, int fallbackRow)
{
    const int count = m_list->browseModel()->rowCount();
    int row = id != 0 ? m_list->browseModel()->rowOfId(id) : -1;
    if (row < 0)
        row = count == 0 ? -1 : qBound(0, fallbackRow, count - 1);
    m_list->setCurrentRowNumber(row);
    updateButtons();
}

void DeclarationsBrowser::updateButtons()
{
    const bool hasRows = m_list->browseModel()->rowCount() > 0;
    for (QPushButton *b : std::as_const(m_rowButtons))
        b->setEnabled(hasRows);
    const int row = m_list->currentRowNumber();
    const auto *model = m_list->browseModel();
    // dataColumn() turns the position in the column list into the model's own column. With no
    // current row the text is cleared, so no status of an earlier row remains.
    m_status->setPlainText(row < 0 ? QString() : model->data(model->index(row, model->dataColumn(StatusColumn)), Qt::EditRole).toString());
}

void DeclarationsBrowser::request(int request)
{
    const qint64 id = currentId();
    switch (request) {
    case ui::InsertRequest:
        // add() returns 0 when nothing was stored, and the list is then left alone; otherwise the
        // new declaration becomes the current row.
        if (const qint64 added = m_logic.add(currentPeriod().id, quarters()))
            refresh(added);
        break;
    case ui::ChangeRequest:
        if (id != 0) {
            m_logic.open(id, currentPeriod().id);
            // open() reports no result, so the list is read again after each opening, whether or
            // not the declaration was changed.
            refresh(id, m_list->currentRowNumber());
        }
        break;
    case ui::DeleteRequest:
        if (id != 0) {
            // The place is read before the deletion, as afterwards the id can't be found;
            // refresh(0, place) then goes straight to the fallback row.
            const int place = m_list->currentRowNumber();
            if (m_logic.remove(id))
                refresh(0, place);
        }
        break;
    default:
        break;
    }
}

void DeclarationsBrowser::informationClicked()
{
    const qint64 id = currentId();
    // The id is tested first, so the form isn't opened without a declaration. Only an answer of 1
    // makes the list read its rows again.
    if (id != 0 && UP_DEKLARACJA_INFO(id) == 1)
        refresh(id, m_list->currentRowNumber());
}

// The print runs here, on the window's thread, from a copy of the declaration
// it loaded: nothing the list does meanwhile can change what it prints.
void DeclarationsBrowser::printClicked()
{
    if (const qint64 id = currentId(); id != 0)
        m_logic.print(id);
}

// Exports the current declaration with the period and year shown in the window. The row is read
// anew from the database, not from the list, so a declaration deleted in the meantime ends the
// export here.
void DeclarationsBrowser::exportClicked()
{
    const qint64 id = currentId();
    std::optional<DeclarationRow> row;
    if (id == 0 || !platform::ui::sqlGuard(
                       [&] {
                           row = m_logic.row(id);
                           // An absent row counts as failure for the guard, just as a failed query
                           // does, so *row below is reached only when it has a value.
                           return row.has_value();
                       },
                       platform::ui::warning))
        return;
    // The storage mode is asked for at each export, whereas the caption on the button was read
    // once when the window opened.
    ExportRequest request{*row, quarters(), m_periods->currentItem() ? m_periods->currentItem()->text() : QString(), m_year->value(),
                          m_logic.storageMode()};
    // In the mode "do pliku" the list keeps its rows as they are; in any other mode a successful
    // export is followed by a fresh read.
    if (exportEDeclaration(*platform::sql::Database::current(), m_logic, request) && request.storageMode != QLatin1String("do pliku"))
        refresh(id, m_list->currentRowNumber());
}

// A negative step moves up, any other moves down. Refreshing by id keeps the selection on the
// moved declaration instead of its old row, so repeated clicks carry the same one further.
void DeclarationsBrowser::moveClicked(int step)
{
    const qint64 id = currentId();
    if (id != 0 && (step < 0 ? m_logic.moveUp(id) : m_logic.moveDown(id)))
        refresh(id);
}

void DeclarationsBrowser::lockClicked()
{
    const qint64 id = currentId();
    if (id != 0 && m_logic.lock(id))
        refresh(id);
}

// Builds new actions at every call, each enabled like the button it follows. "Blokuj" has no
// button of its own and follows m_open. The actions are children of the window, so a caller that
// doesn't delete them leaves them there until the window is destroyed.
QList<QAction *> DeclarationsBrowser::popupActions()
{
    QList<QAction *> actions;
    auto add = [&](const QString &text, QPushButton *follows, std::function<void()> action) {
        auto *a = new QAction(text, this);
        a->setEnabled(follows->isEnabled());
        connect(a, &QAction::triggered, this, action);
        actions << a;
    };
    add(QStringLiteral("Dodaj"), m_add, [this] { request(ui::InsertRequest); });
    add(QStringLiteral("Deklaracja"), m_open, [this] { request(ui::ChangeRequest); });
    add(QStringLiteral("Usuń"), m_delete, [this] { request(ui::DeleteRequest); });
    add(QStringLiteral("Informacje"), m_info, [this] { informationClicked(); });
    add(QStringLiteral("Blokuj"), m_open, [this] { lockClicked(); });
    // Goes through the button's click(), which does nothing while the button is disabled.
    add(m_exportCaption, m_export, [this] { m_export->click(); });
    return actions;
}

void DeclarationsBrowser::showPopup(const QPoint &position)
{
    QMenu menu(this);
    const QList<QAction *> actions = popupActions();
    for (int i = 0; i < actions.size(); ++i) {
        if (i > 0)
            menu.addSeparator();
        menu.addAction(actions[i]);
    }
    // exec() returns after the menu closes, so the chosen action has run before the actions are
    // deleted. The menu doesn't own actions added this way, hence the explicit deletion. The
    // position is relative to the list's viewport, not to its frame.
    menu.exec(m_list->viewport()->mapToGlobal(position));
    qDeleteAll(actions);
}

// Saves the window's state once, though both closeEvent() and done() call it; the flag keeps the
// sort header from being shut down twice. A quarter is remembered by its last month, so the second
// quarter is kept as June. The choice of months or quarters is not kept: the next opening takes it
// from the settlement.
void DeclarationsBrowser::remember()
{
    if (m_remembered)
        return;
    m_remembered = true;
    RegisterMemory &memory = registerMemory();
    const int year = m_year->value();
    const int period = currentPeriod().id;
    if (m_logic.family() == Family::VatUe) {
        memory.vatUeYear = year;
        memory.vatUePeriod = period;
    } else {
        memory.vat7Year = year;
        memory.vat7Period = period;
    }
    m_sortHeader->Kill();
    if (IniManager) {
        IniManager->update(kProcedure, QStringLiteral("Podzial"), QString::fromLatin1(m_splitter->saveState().toBase64()));
        IniManager->sync();
    }
}

void DeclarationsBrowser::showEvent(QShowEvent *event)
{
    ui::BrowseWindow::showEvent(event);
    // Focus goes to the declarations rather than to the year box, so the keyboard works on the
    // list at once.
    m_list->setFocus(Qt::OtherFocusReason);
}

void DeclarationsBrowser::closeEvent(QCloseEvent *event)
{
    remember();
    ui::BrowseWindow::closeEvent(event);
}

// Covers endings by a dialog result; the state is saved before the base class finishes the window.
void DeclarationsBrowser::done(int result)
{
    remember();
    ui::BrowseWindow::done(result);
}

// Opens the register for one family and returns when its window closes. The response is set to
// cancelled at the start, so every early return leaves that answer. The request is read into
// selecting before it is reset to 0.
void DEKLARACJE_BROWSER(const QString &family, const QString &logNumber, const QString &)
{
    const std::optional<Family> which = familyOf(family);
    const bool selecting = vessa::GLOBALREQUEST == vessa::SelectRecord;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    // When the instance reports that it has handed over, no second window is created and the call
    // ends.
    ui::SingleInstance instance(registerMemory().openBrowserThread, selecting);
    if (instance.handedOver())
        return;
    vessa::GLOBALREQUEST = 0;
    platform::sql::Database *db = platform::sql::Database::current();
    // *which and *db are dereferenced below, so an unknown family text or a lack of a database
    // must end here, as must a firm or fiscal year of 0.
    if (!which || !db || vessa::DANE_ID_FIRMY == 0 || vessa::DANE_LATA_OBROTOWE == 0)
        return;
    // Declared before the window, which holds a reference to it, so it is destroyed after the
    // window. A log number that is not numeric becomes 0.
    DeclarationRegister logic(*db, *which, vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, logNumber.trimmed().toLongLong());
    {
        DeclarationsBrowser window(logic, windowServices());
        instance.setWindow(&window);
        const vessa::RegisteredWindow registered(instance.number());
        window.run();
    }
}

namespace {
// The constructor of this static object registers the browser under its name when the program
// loads. value() gives an empty string for an argument not supplied, so a shorter list is
// accepted.
const ExportRegistrar browserExport(QStringLiteral("DEKLARACJE_BROWSER"),
                                    {QStringLiteral("Rodzaj deklaracji (VAT-7 lub VAT-UE)"), QStringLiteral("Numer w dzienniku zdarzeń")},
                                    [](const QStringList &arguments) {
                                        DEKLARACJE_BROWSER(arguments.value(0), arguments.value(1), arguments.value(2));
                                        return QString();
                                    });
} // namespace

} // namespace kesta4::declarations
