/*
 * Keeps the table that gives each VAT combination of the DOS import a tax group, and writes those
 * groups into the register rows of one batch. The logic class holds the groups and combinations in
 * memory. The window calls it for marking, assigning and deleting, then redraws its list from that
 * memory, so a table row number is also an index into the combinations. Assigning and deleting
 * change only the schema table; the register rows of the batch change when the schema is applied.
 * The logic object must outlive the window, which keeps a reference to it.
 */
#include "DosVatSchema.h"

#include "ImportGlobals.h"
#include "TradeExchangeImport.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/RowMarks.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::sql::Database;

namespace {

// Qt stacks override cursors, so these may nest, as when load() calls loadCombinations(). The
// destructor takes one level off on every way out of the scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kRegisterFault = QStringLiteral("Nieprawidłowe przypisanie grupy podatkowej do typu rejestru.");
const QString kRateFault = QStringLiteral("Nieprawidłowe przypisanie grupy podatkowej do stawki VAT.");

// The groups a register type takes; a blank register takes any.
const QHash<QString, QSet<int>> &groupsOfRegister()
{
    // Keyed by the trimmed upper-case letter. assignmentFault() treats a letter that is not a key
    // here like a blank register.
    static const QHash<QString, QSet<int>> groups{{QStringLiteral("S"), {1, 2, 4, 5, 7, 8, 9, 15, 101, 103, 109}},
                                                  {QStringLiteral("Z"), {11, 12, 13, 14, 16, 130, 132, 134, 138, 140}},
                                                  {QStringLiteral("D"), {151, 153}},
                                                  {QStringLiteral("N"), {170, 172, 174, 176}}};
    return groups;
}

// Sale groups bound to one rate: exempt, the two zero rates, 7% and 22%.
const QHash<int, int> kRateOfSaleGroup{{1, 4}, {2, 3}, {4, 3}, {7, 2}, {8, 1}};

} // namespace

DosVatSchema::DosVatSchema(Database &db, int firm) : m_db(db), m_firm(firm) {}

// An unlisted type gives an empty text, which the list shows as an empty cell.
QString DosVatSchema::registerName(const QString &type)
{
    static const QHash<QString, QString> names{{QStringLiteral("S"), QStringLiteral("Sprzedaż")},
                                               {QStringLiteral("Z"), QStringLiteral("Zakup")},
                                               {QStringLiteral("N"), QStringLiteral("WNT")},
                                               {QStringLiteral("D"), QStringLiteral("WDT")}};
    return names.value(type.trimmed());
}

// The argument is the rate's id, not its percentage: 1 gives "22%" and 11 gives "23%". An unlisted
// id gives an empty text.
QString DosVatSchema::rateName(int rateId)
{
    static const QHash<int, QString> names{{1, QStringLiteral("22%")}, {2, QStringLiteral("7%")},  {3, QStringLiteral("0%")},
                                           {4, QStringLiteral("ZW")},  {5, QStringLiteral("3%")},  {6, QStringLiteral("17%")},
                                           {7, QStringLiteral("12%")}, {8, QStringLiteral("5%")},  {9, QStringLiteral("6%")},
                                           {10, QStringLiteral("NP")}, {11, QStringLiteral("23%")}, {12, QStringLiteral("8%")}};
    return names.value(rateId);
}

// Returns the message to show, or an empty text when the group fits. The register is checked
// before the rate, so group 1 on a "Z" row gives the register fault whatever its rate.
QString DosVatSchema::assignmentFault(const QString &type, int rateId, int group)
{
    const QString letter = type.trimmed().toUpper();
    const auto allowed = groupsOfRegister().constFind(letter);
    if (allowed != groupsOfRegister().cend() && !allowed->contains(group))
        return kRegisterFault;
    // The rate is checked for sales and for registers without a group set, since these can take
    // the sale groups. On an "S" row with rate id 2, group 8 is refused because it is bound to
    // rate id 1, group 7 fits, and group 5 fits any rate because it is not in the map.
    if ((letter == QLatin1String("S") || allowed == groupsOfRegister().cend()) && kRateOfSaleGroup.contains(group)
        && kRateOfSaleGroup.value(group) != rateId)
        return kRateFault;
    return {};
}

bool DosVatSchema::load()
{
    WaitCursor wait;
    const bool groupsRead = ui::sqlGuard(
        [&] {
            m_groups.clear();
            const auto rows = m_db.select(QStringLiteral("SELECT ID_GRUPY, SKROT, TYP FROM VAT_GRUPY WHERE TYP IN ('S','Z','D','N') "
                                                         "ORDER BY TYP, ID_GRUPY"));
            for (const auto &row : rows.rows) {
                DosVatGroup group;
                group.id = row[0].toInt();
                group.type = row[2].toString().trimmed();
                const QString name = row[1].toString().trimmed();
                // Ids from 100 up get the prefix: group 15 shows its bare name, group 101 the
                // prefixed one.
                group.text = group.id >= 100 ? QStringLiteral("(od 01-05-2004) ") + name : name;
                m_groups << group;
            }
        },
        ui::warning);
    // loadCombinations() stands first so that it runs even when the groups could not be read; the
    // other way round, && would skip it.
    return loadCombinations() && groupsRead;
}

bool DosVatSchema::loadCombinations()
{
    WaitCursor wait;
    // Cleared outside the guard, so a failed read leaves an empty list and not rows from an
    // earlier load. Marks live only in memory and are lost here too.
    m_combinations.clear();
    return ui::sqlGuard(
        [&] {
            const auto rows = m_db.select(QStringLiteral("SELECT TYP_REJESTRU, CECHA1, CECHA2, CECHA3, CECHA4, ID_STAWKI, ID_GRUPY, "
                                                         "ZBIOR_ELEMENTOW, ID_REKORDU FROM LUSORDOS_SCHEMAT_VAT WHERE ID_FIRMY = ? "
                                                         "ORDER BY ID_FIRMY, TYP_REJESTRU, ID_GRUPY, ID_REKORDU"),
                                          {m_firm});
            for (const auto &row : rows.rows) {
                DosVatCombination c;
                c.type = row[0].toString();
                // The four features are columns 1 to 4 of the SELECT, so this loop and the indexes
                // below depend on its column order.
                for (int f = 0; f < 4; ++f)
                    c.features[f] = row[1 + f].toString();
                c.rateId = row[5].toInt();
                c.group = row[6].toInt();
                // Kept exactly as stored, because apply() compares it with the key in the register
                // rows. The key starts with the register letter, which may be a blank, and
                // trimming would shift everything after it.
                c.key = row[7].toString();
                c.recordId = row[8].toLongLong();
                m_combinations << c;
            }
        },
        ui::warning);
}

// A group that was not read, or a combination still without one, gives an empty text.
QString DosVatSchema::groupText(int group) const
{
    for (const DosVatGroup &g : m_groups)
        if (g.id == group)
            return g.text;
    return {};
}

// Changes only the mark in memory. The range check also covers the -1 that a table without a
// current row reports.
void DosVatSchema::toggle(int row)
{
    if (row >= 0 && row < m_combinations.size())
        m_combinations[row].marked = !m_combinations[row].marked;
}

// Gives the group to the marked combinations in list order, up to the first one it does not fit.
// With rows 0, 3 and 5 marked and a fault at 3, row 0 is saved, row 5 is not looked at, and both 3
// and 5 stay marked. The result is true only when nothing was refused and the save succeeded.
bool DosVatSchema::assign(int group)
{
    QList<int> fitting;
    QString fault;
    for (int i = 0; i < m_combinations.size() && fault.isEmpty(); ++i) {
        const DosVatCombination &c = m_combinations[i];
        if (!c.marked)
            continue;
        fault = assignmentFault(c.type, c.rateId, group);
        if (fault.isEmpty())
            fitting << i;
    }
    const bool saved = ui::sqlGuard(
        [&] {
            // One transaction for all the fitting rows, so they are committed together. With none
            // fitting it commits without a statement.
            platform::sql::Transaction work(m_db);
            for (int i : fitting)
                m_db.exec(QStringLiteral("UPDATE LUSORDOS_SCHEMAT_VAT SET ID_GRUPY = ? WHERE ID_REKORDU = ?"),
                          {group, m_combinations[i].recordId});
            work.commit();
        },
        ui::warning);
    // Memory follows only after the save succeeded, so on failure the list still shows the old
    // groups and the marks remain for another try. The rows are not sorted again, so a changed one
    // keeps its place until the next load, which orders by group.
    if (saved)
        for (int i : fitting) {
            m_combinations[i].group = group;
            m_combinations[i].marked = false;
        }
    if (!fault.isEmpty())
        ui::Dialogs::instance().message({ui::MessageKind::Information, ui::kCaptionInformation, fault, {}, 1});
    return saved && fault.isEmpty();
}

bool DosVatSchema::deleteMarked()
{
    if (!ui::askYes(QStringLiteral("Czy chcesz usunąć zaznaczone elementy?"), 2))
        return false;
    bool deleted = false;
    {
        WaitCursor wait;
        deleted = ui::sqlGuard(
            [&] {
                platform::sql::Transaction work(m_db);
                for (const DosVatCombination &c : m_combinations)
                    if (c.marked)
                        m_db.exec(QStringLiteral("DELETE FROM LUSORDOS_SCHEMAT_VAT WHERE ID_REKORDU = ?"), {c.recordId});
                work.commit();
            },
            ui::warning);
    }
    // Read again whether or not the deletion worked, so the list matches the table. The marks are
    // gone afterwards, and the result still tells only about the deletion.
    loadCombinations();
    return deleted;
}

// Writes the group and the period into the register rows of the given transaction whose key equals
// that of a combination. Saying no returns false; an empty schema returns true without opening the
// progress window.
bool DosVatSchema::apply(qint64 transaction, const QString &name, ImportProgress &progress)
{
    if (!ui::askYes(QStringLiteral("Czy chcesz zastosować schemat dla bieżącej transakcji?"), 1))
        return false;
    if (m_combinations.isEmpty())
        return true;
    WaitCursor wait;
    progress.open(ui::kCaptionInformation, QStringLiteral("Proszę czekać. Trwa aktualizacja rejestru VAT dla transakcji: ") + name);
    progress.setProgress(0);
    const bool applied = ui::sqlGuard(
        [&] {
            // All the combinations share one transaction, so the batch is committed with the whole
            // schema applied, not part of it.
            platform::sql::Transaction work(m_db);
            for (int i = 0; i < m_combinations.size(); ++i) {
                const DosVatCombination &c = m_combinations[i];
                const QString type = c.type.trimmed().toUpper();
                // Sales and deliveries count from the issue date, purchases and acquisitions from the receipt.
                const QString date = type == QLatin1String("S") || type == QLatin1String("D") ? QStringLiteral("DATA_DOK_ORG")
                                     : type == QLatin1String("Z") || type == QLatin1String("N") ? QStringLiteral("DATA_WPLYWU")
                                                                                                 : QString();
                // A combination without a group, or of a register with no date column, leaves its
                // rows as they are. The column name is put into the text because SQL cannot bind a
                // name as a parameter; it comes from the two literals above, never from data. A
                // date that yields no period stores 0, and the last condition keeps rows of other
                // batches with the same key untouched.
                if (c.group != 0 && !date.isEmpty())
                    m_db.exec(QStringLiteral("UPDATE QJ_VAT SET ID_GRUPY = ?, DATA_OKRESU = COALESCE((SELECT KB_OkresTelvoaZDaty(N.%1) "
                                             "FROM QJ_NAG_DOK N WHERE N.ID_NAG_DOK = QJ_VAT.ID_NAG_DOK), 0) "
                                             "WHERE ZBIOR_ELEMENTOW = ? AND ID_NAG_DOK IN "
                                             "(SELECT ID_NAG_DOK FROM QJ_NAG_DOK WHERE ID_TRANSAKCJI = ?)")
                                  .arg(date),
                              {c.group, c.key, transaction});
                // Widened to 64 bits before the division, which rounds down: three combinations
                // report 33, 66 and 100.
                progress.setProgress(int(100 * qint64(i + 1) / m_combinations.size()));
            }
            work.commit();
        },
        ui::warning);
    // Stands after the guard, so the progress window is closed after a reported failure as well.
    progress.close();
    return applied;
}

DosVatSchemaWindow::DosVatSchemaWindow(DosVatSchema &logic, qint64 transaction, int context, const QString &name, Services services,
                                       QWidget *parent)
    : Window(QStringLiteral("Schemat_VAT"), std::move(services), parent), m_logic(logic), m_transaction(transaction), m_name(name),
      m_progress(newProgressWindow(QStringLiteral("Schemat_VAT_postep")))
{
    setWindowTitle(QStringLiteral("Schemat VAT (Import dokumentów z ZQ-NOX dla DOS)"));
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *inside = new QVBoxLayout(frame);
    auto *intro = new QLabel(QStringLiteral("Poniższa lista przedstawia kombinacje wyróżników i stawki VAT oraz przyporządkowane do "
                                            "nich odpowiednie grupy podatkowe."),
                             frame);
    intro->setWordWrap(true);
    inside->addWidget(intro);
    // The schema can be applied only to an existing batch of the DOS context. Otherwise the window
    // still opens for editing the table, with the apply button disabled.
    const bool dosBatch = transaction != 0 && context == ContextDosFiles;
    m_transactionText = new QLabel(dosBatch             ? QStringLiteral("Bieżąca transakcja: ") + name
                                   : transaction != 0 ? QStringLiteral("Bieżąca transakcja nie jest transakcją z ZQ-NOX dla DOS")
                                                      : QStringLiteral("Bieżąca transakcja: <brak transakcji>"),
                                   frame);
    QFont bold = m_transactionText->font();
    bold.setBold(true);
    m_transactionText->setFont(bold);
    inside->addWidget(m_transactionText);

    m_list = new QTableWidget(frame);
    m_list->setObjectName(QStringLiteral("VD_LIST"));
    m_list->setColumnCount(8);
    m_list->setHorizontalHeaderLabels({QString(), QStringLiteral("Typ"), QStringLiteral("Wyróżnik 1"), QStringLiteral("Wyróżnik 2"),
                                       QStringLiteral("Wyróżnik 3"), QStringLiteral("Wyróżnik 4"), QStringLiteral("Stawka"),
                                       QStringLiteral("Grupa podatkowa")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(20);
    m_list->setColumnWidth(0, 24);
    for (int c = 1; c < 7; ++c)
        m_list->setColumnWidth(c, 80);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // The selection bar is dark while the list has the focus, light otherwise.
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC0, 0xC0, 0xC0));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    m_list->setPalette(palette);
    m_list->installEventFilter(this);
    keepOwnKeys(m_list);
    inside->addWidget(m_list, 1);

    auto *groupRow = new QHBoxLayout;
    auto *key = new QLabel(QStringLiteral("F9"), frame);
    key->setFont(bold);
    groupRow->addWidget(key);
    groupRow->addWidget(new QLabel(QStringLiteral("Wybierz grupę podatkową dla zaznaczonych kombinacji:"), frame));
    groupRow->addStretch(1);
    inside->addLayout(groupRow);
    auto *groupLine = new QHBoxLayout;
    m_groups = new QListWidget(frame);
    m_groups->setObjectName(QStringLiteral("GV_LIST"));
    m_groups->setFixedHeight(90);
    keepOwnKeys(m_groups);
    groupLine->addWidget(m_groups, 1);
    auto *assign = new QPushButton(QStringLiteral("Przypisz"), frame);
    // Qt makes push buttons in a dialog auto-default, and Enter could then press one by accident.
    assign->setAutoDefault(false);
    assign->setToolTip(QStringLiteral("F9"));
    connect(assign, &QPushButton::clicked, this, [this] { assignClicked(); });
    groupLine->addWidget(assign, 0, Qt::AlignTop);
    inside->addLayout(groupLine);
    layout->addWidget(frame, 1);

    auto *buttons = new QHBoxLayout;
    // Adds a key label and its button to the bottom row and returns the button, so that the caller
    // can keep it, as is done for F10. The label only shows the key; the shortcuts are bound
    // separately below.
    auto button = [&](const QString &keyText, const QString &text, std::function<void()> action) {
        auto *label = new QLabel(keyText, this);
        label->setFont(bold);
        buttons->addWidget(label);
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(action));
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("Ctrl+Del"), QStringLiteral("Usuń zaznaczone elementy"), [this] { deleteClicked(); });
    buttons->addStretch(1);
    m_apply = button(QStringLiteral("F10"), QStringLiteral("Zastosuj schemat dla transakcji"), [this] { applyClicked(); });
    m_apply->setEnabled(dosBatch);
    button(QStringLiteral("Esc"), QStringLiteral("Zamknij"), [this] { reject(); });
    layout->addLayout(buttons);

    bindKey(QKeySequence(Qt::Key_F9), [this] { assignClicked(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { deleteClicked(); });
    // The shortcut does not go through the button, so it has to check for itself that applying is
    // allowed.
    bindKey(QKeySequence(Qt::Key_F10), [this] {
        if (m_apply->isEnabled())
            applyClicked();
    });
    // The clicked row is ignored because the click has already made it the current one, which is
    // what toggleCurrent() works on.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int, int column) {
        if (column == 0)
            toggleCurrent();
    });

    // Called once both lists exist. The result is not needed: read errors are reported inside, and
    // the window opens with whatever was read.
    m_logic.load();
    for (const DosVatGroup &group : m_logic.groups()) {
        auto *item = new QListWidgetItem(group.text, m_groups);
        // The id travels with the item, since assignClicked() needs the number and not the text.
        item->setData(Qt::UserRole, group.id);
    }
    if (m_groups->count() > 0)
        m_groups->setCurrentRow(0);
    showCombinations();
    // Column 1, because column 0 holds only the mark icon.
    if (m_list->rowCount() > 0)
        m_list->setCurrentCell(0, 1);
    m_list->setFocus();
    resize(760, 520);
}

DosVatSchemaWindow::~DosVatSchemaWindow() = default;

void DosVatSchemaWindow::showCombinations()
{
    // Taken before the row count changes, since removing rows can move the current cell.
    const int current = m_list->currentRow();
    const QIcon marked(markedIconPath()), unmarked(unmarkedIconPath());
    const auto &combinations = m_logic.combinations();
    m_list->setRowCount(int(combinations.size()));
    for (int r = 0; r < combinations.size(); ++r) {
        const DosVatCombination &c = combinations[r];
        auto *mark = new QTableWidgetItem(c.marked ? marked : unmarked, QString());
        // The table owns its items and deletes the one replaced, so a redraw may set new items in
        // every cell.
        m_list->setItem(r, 0, mark);
        // The order is that of columns 1 to 7; column 0 was filled above.
        const QString texts[] = {DosVatSchema::registerName(c.type), c.features[0], c.features[1], c.features[2], c.features[3],
                                 DosVatSchema::rateName(c.rateId), m_logic.groupText(c.group)};
        for (int col = 0; col < 7; ++col)
            m_list->setItem(r, col + 1, new QTableWidgetItem(texts[col]));
    }
    // Goes back to the same row, which after a deletion may hold another combination. If the list
    // is now shorter than that, the choice is left to Qt. The current cell is kept off the mark
    // column.
    if (current >= 0 && current < m_list->rowCount())
        m_list->setCurrentCell(current, qMax(1, m_list->currentColumn()));
}

void DosVatSchemaWindow::toggleCurrent()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    m_logic.toggle(row);
    showCombinations();
}

void DosVatSchemaWindow::assignClicked()
{
    const QListWidgetItem *group = m_groups->currentItem();
    if (!group)
        return;
    m_logic.assign(group->data(Qt::UserRole).toInt());
    showCombinations();
}

void DosVatSchemaWindow::deleteClicked()
{
    m_logic.deleteMarked();
    showCombinations();
    m_list->setFocus();
}

void DosVatSchemaWindow::applyClicked()
{
    m_logic.apply(m_transaction, m_name, *m_progress);
    m_list->setFocus();
}

// Space marks the current row and steps to the next, so a run of rows can be marked by holding to
// one key; on the last row it stays there. With a modifier the key goes on to the base class.
bool DosVatSchemaWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        const int row = m_list->currentRow();
        toggleCurrent();
        if (row >= 0 && row + 1 < m_list->rowCount())
            m_list->setCurrentCell(row + 1, qMax(1, m_list->currentColumn()));
        // Stops the key here, so that the table does not handle the same Space again.
        return true;
    }
    return Window::eventFilter(watched, event);
}

// Without a current database it returns without opening a window.
void SCHEMAT_VAT(qint64 transaction, int context, const QString &name)
{
    Database *db = Database::current();
    if (!db)
        return;
    // Declared before the window and so destroyed after it, which the window's reference needs.
    DosVatSchema logic(*db, vessa::DANE_ID_FIRMY);
    DosVatSchemaWindow window(logic, transaction, context, name, windowServices());
    window.run();
}

namespace {
const ExportRegistrar schemaExport(QStringLiteral("SCHEMAT_VAT"),
                                   {QStringLiteral("Transakcja"), QStringLiteral("Kontekst"), QStringLiteral("Nazwa transakcji")},
                                   [](const QStringList &arguments) {
                                       // value() gives an empty text for a missing argument, which
                                       // converts to 0. A call without arguments therefore opens
                                       // the window with no current transaction.
                                       SCHEMAT_VAT(arguments.value(0).trimmed().toLongLong(), arguments.value(1).trimmed().toInt(),
                                                   arguments.value(2));
                                       return QString();
                                   });
} // namespace

} // namespace lusor1
