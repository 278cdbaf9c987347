/*
 * Keeps the definition by which imported payroll documents are posted: a header with a journal and
 * a document type, and lines with accounts. PayrollKindsWindow lists the kinds and calls
 * KONFIGURACJA_PELT() for the chosen one. That opens a PayrollConfiguration, which finds the
 * header or copies it from a template, and shows it in PayrollConfigurationWindow. Choices in the
 * window change only indexes in the logic object until save() writes them, while lines are changed
 * one at a time through UP_DEFINICJE(). open() must succeed before the window is built, since the
 * window takes its lists and the header id from there.
 */
#include "PayrollConfiguration.h"

#include "PayrollLineForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/fanvor/Dictionaries.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

namespace lusor1 {

namespace ui = platform::ui;
using platform::sql::Database;
using platform::sql::Transaction;

namespace {

const QString kNoTemplate = QStringLiteral("Wystąpił błąd podczas tworzenia definicji. Brak wzorca definicji.");
const QString kHeaderFailed = QStringLiteral("Wystąpił błąd podczas tworzenia definicji. Tworzenie nagłówka definicji.");

// The wait cursor for the length of a scope.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each set needs its own restore. The destructor
    // gives it on an early return too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Finds or creates the header of this kind for the current firm and year, then loads both lists.
// Without a chosen firm or year it returns false with no message; database errors are told by the
// guard.
bool PayrollConfiguration::open()
{
    if (vessa::DANE_ID_FIRMY == 0 || vessa::DANE_LATA_OBROTOWE == 0)
        return false;
    platform::sql::Rows header;
    if (!ui::sqlGuard(
            [&] {
                header = db().select(QStringLiteral("SELECT ID_G_NAG_DOK, ID_PACZKA, ID_TYP_DOK FROM G_NAG_DOK "
                                                    "WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND ID_G_TYPY_DOK = ? ORDER BY ID_G_NAG_DOK"),
                                     {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, m_kind});
            },
            ui::warning))
        return false;
    // Should there be several headers, the one with the lowest id is used, as the query is sorted
    // by it. Its journal and type are kept as the stored choices that the lists start from.
    if (!header.isEmpty() && header.value(0, 0).toLongLong() != 0) {
        m_header = header.value(0, 0).toLongLong();
        m_storedJournal = header.value(0, 1).toLongLong();
        m_storedType = header.value(0, 2).toLongLong();
    } else if (!createFromTemplate()) {
        return false;
    }
    // Comes after the header because load() needs the stored ids to choose the starting entry. If
    // the journals fail, the types are not read.
    return loadJournals() && loadTypes();
}

// The header and the template's lines are written together or not at all,
// so that a failed copy never leaves a header with part of its lines.
bool PayrollConfiguration::createFromTemplate()
{
    WaitCursor wait;
    qint64 pattern = 0;
    // A template is a header of the same kind with firm 0 and year 0. MIN over no rows gives NULL,
    // which reads as 0, so 0 below means that there is no template.
    if (!ui::sqlGuard(
            [&] {
                pattern = db().scalar(QStringLiteral("SELECT MIN(ID_G_NAG_DOK) FROM G_NAG_DOK "
                                                     "WHERE ID_FIRMY = 0 AND ID_LATA_OBROT = 0 AND ID_G_TYPY_DOK = ?"),
                                      {m_kind})
                              .toLongLong();
            },
            ui::warning))
        return false;
    if (pattern == 0) {
        ui::warning(kNoTemplate);
        return false;
    }
    // Kept apart from m_header until the transaction has gone through, so a failed copy does not
    // leave the object pointing at a header that was rolled back.
    qint64 created = 0;
    const bool done = ui::sqlGuard(
        [&] {
            Transaction transaction(db());
            // The header goes first because each copied line carries its id. Journal and type
            // start as 0, which stands for no choice yet.
            created = db().insertReturningId(QStringLiteral("INSERT INTO G_NAG_DOK (ID_G_TYPY_DOK, ID_PACZKA, ID_TYP_DOK, ID_FIRMY, "
                                                            "ID_LATA_OBROT) VALUES (?, 0, 0, ?, ?) RETURNING ID_G_NAG_DOK"),
                                             {m_kind, vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE});
            // One row at a time keeps the template's order in the new ids.
            const auto lines = db().select(QStringLiteral("SELECT KONTO_WN, KONTO_MA, AGREGAT, OPIS_PELT, OPIS_TELVO FROM G_POZ_DOK "
                                                          "WHERE ID_G_NAG_DOK = ? ORDER BY ID_G_POZ_DOK"),
                                           {pattern});
            for (const auto &line : lines.rows)
                db().exec(QStringLiteral("INSERT INTO G_POZ_DOK (ID_G_NAG_DOK, KONTO_WN, KONTO_MA, AGREGAT, OPIS_PELT, OPIS_TELVO) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                          {created, line.value(0), line.value(1), line.value(2), line.value(3), line.value(4)});
            transaction.commit();
        },
        ui::warning);
    // The guard has already told the database's own reason; this adds which step of the work
    // failed.
    if (!done) {
        ui::warning(kHeaderFailed);
        return false;
    }
    m_header = created;
    // The new header has no choice of its own, so load() will fall back on the system options.
    m_storedJournal = 0;
    m_storedType = 0;
    return true;
}

// Fills one list and chooses its starting entry. The query must return id, code, name and the
// active flag in that order. The entry is the stored one, else the one named by the system option,
// else the first; with no active row the index stays -1. lookupSql finds an id by code and must
// take that code as its last parameter, after lookupValues.
bool PayrollConfiguration::load(QList<PayrollChoice> &list, int &index, const QString &sql, const QVariantList &values,
                                int codeWidth, int nameWidth, qint64 stored, int option, const QString &lookupSql,
                                const QVariantList &lookupValues)
{
    WaitCursor wait;
    list.clear();
    index = -1;
    return ui::sqlGuard(
        [&] {
            for (const auto &row : db().select(sql, values).rows) {
                // Inactive rows are left out here, so a stored choice that has since been made
                // inactive is not found below and the default takes its place.
                if (row.value(3).toInt() != 1)
                    continue;
                list.append({row.value(0).toLongLong(), row.value(1).toString().trimmed().left(codeWidth),
                             row.value(2).toString().trimmed().left(nameWidth)});
            }
            if (list.isEmpty())
                return;
            // Position of an id in the list, or -1. An id of 0 never matches, so neither an unset
            // choice nor a lookup without a result can select an entry.
            const auto at = [&](qint64 id) {
                for (int i = 0; i < list.size(); ++i)
                    if (id != 0 && list[i].id == id)
                        return i;
                return -1;
            };
            // With active ids 4, 7 and 9, a stored 7 gives index 1. A stored 0 and an option whose
            // code belongs to 9 give index 2; if the option fits nothing either, the index is 0.
            index = at(stored);
            if (index >= 0)
                return;
            // The default is kept as a code, not as an id, so it takes a second query to turn it
            // into an entry of this list.
            const auto defaults = db().select(QStringLiteral("SELECT NAZWA_WARTOSCI FROM OPCJE_SYSTEMOWE "
                                                             "WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND ID_OPCJE = ?"),
                                              {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, option});
            if (!defaults.isEmpty()) {
                // The code is added to a copy, behind the firm and, for journals, the year, to
                // match the order of the markers in lookupSql.
                QVariantList bound = lookupValues;
                bound << defaults.value(0, 0).toString().trimmed();
                index = at(db().scalar(lookupSql, bound).toLongLong());
            }
            // A missing option, an unknown code and the code of an inactive row all end here.
            if (index < 0)
                index = 0;
        },
        ui::warning);
}

// Journals belong to a firm and a year, so both the list and the lookup by code are bound to the
// two. Codes are cut to 6 characters and names to 79; 178 is the number of the option with the
// default journal.
bool PayrollConfiguration::loadJournals()
{
    const QVariantList firmYear{vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE};
    return load(m_journals, m_journalIndex,
                QStringLiteral("SELECT ID_PACZKA, KOD_PACZKI, OPIS_PACZKI, CZY_AKTYWNA FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? "
                               "ORDER BY ID_FIRMY, ID_LATA_OBROT, KOD_PACZKI"),
                firmYear, 6, 79, m_storedJournal, 178,
                QStringLiteral("SELECT MIN(ID_PACZKA) FROM PACZKA WHERE ID_FIRMY = ? AND ID_LATA_OBROT = ? AND KOD_PACZKI = ?"), firmYear);
}

bool PayrollConfiguration::loadTypes()
{
    // Document types belong to the firm, not to its year.
    const QVariantList firm{vessa::DANE_ID_FIRMY};
    // The lookup goes by the symbol within the firm, and the default comes from option 177. That
    // option is still read for the current year, although the types themselves are not tied to
    // one.
    return load(m_types, m_typeIndex,
                QStringLiteral("SELECT ID_TYP_DOK, SYM_TYP_DOK_UZ, NAZ_TYP_DOK_UZ, CZY_AKTYWNY FROM TYP_DOK WHERE ID_FIRMY = ? "
                               "ORDER BY ID_FIRMY, SYM_TYP_DOK_UZ"),
                firm, 6, 50, m_storedType, 177,
                QStringLiteral("SELECT MIN(ID_TYP_DOK) FROM TYP_DOK WHERE ID_FIRMY = ? AND SYM_TYP_DOK_UZ = ?"), firm);
}

// Writes the chosen journal and type to the header. The lines are not touched here, since they are
// changed through their own form.
bool PayrollConfiguration::save()
{
    // value() gives a default entry for an index of -1, so an empty list does not lead to a read
    // outside it.
    const qint64 journal = m_journals.value(m_journalIndex).id;
    const qint64 type = m_types.value(m_typeIndex).id;
    const bool done = ui::sqlGuard(
        [&] {
            db().exec(QStringLiteral("UPDATE G_NAG_DOK SET ID_PACZKA = ?, ID_TYP_DOK = ? WHERE ID_G_NAG_DOK = ?"), {journal, type, m_header});
        },
        ui::warning);
    // The stored ids follow only a successful write, so the next reload of a list starts from what
    // the database really holds.
    if (done) {
        m_storedJournal = journal;
        m_storedType = type;
    }
    return done;
}

// ---------------------------------------------------------------------------

PayrollConfigurationWindow::PayrollConfigurationWindow(PayrollConfiguration &logic, const QString &headerText, Services services,
                                                       QWidget *parent)
    : ui::RecordForm(QStringLiteral("Konfiguracja_PELT"), std::move(services), parent), m_logic(logic)
{
    setWindowTitle(QStringLiteral("Definicja schematów księgowania dokumentów z programu ZQ-PELT"));
    setHelpTopic(QStringLiteral("06_15a_Importy.htm"));
    resize(860, 480);
    buildWidgets(headerText);
}

void PayrollConfigurationWindow::fill(QComboBox *list, const QList<PayrollChoice> &choices, int index)
{
    // Clearing and refilling a combo box changes its current index, and each change would be
    // passed on to the logic object by the connections made in buildWidgets(). Blocked, the refill
    // leaves the index chosen by load() as it is.
    const QSignalBlocker block(list);
    list->clear();
    // The id goes along as the item's data. Items keep the order of the list, because the combo
    // box index is used as the index into it. An index of -1 leaves nothing selected.
    for (const auto &choice : choices)
        list->addItem(choice.code + QStringLiteral("  ") + choice.name, choice.id);
    list->setCurrentIndex(index);
}

// Builds the form from what the logic object has loaded. The combo boxes are filled before they
// are connected, and the lines are tied to the header id at the end of the setup.
void PayrollConfigurationWindow::buildWidgets(const QString &headerText)
{
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(headerText.left(149), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto *grid = new QGridLayout;
    const auto dictionaryButton = [this](const QString &tip) {
        auto *button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        button->setToolTip(tip);
        return button;
    };
    m_journal = new QComboBox(this);
    m_journal->setObjectName(QStringLiteral("JOURNAL"));
    auto *journalButton = dictionaryButton(QStringLiteral("Słownik dzienników"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("TYPE"));
    auto *typeButton = dictionaryButton(QStringLiteral("Słownik typów dokumentów"));
    m_description = new QLineEdit(this);
    m_description->setMaxLength(50);
    m_descriptionButton = dictionaryButton(QStringLiteral("Słownik opisów dokumentów"));
    grid->addWidget(new QLabel(QStringLiteral("Dziennik"), this), 0, 0);
    grid->addWidget(m_journal, 0, 1);
    grid->addWidget(journalButton, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Typ dokumentu"), this), 1, 0);
    grid->addWidget(m_type, 1, 1);
    grid->addWidget(typeButton, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Opis dokumentu"), this), 2, 0);
    grid->addWidget(m_description, 2, 1);
    grid->addWidget(m_descriptionButton, 2, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    fill(m_journal, m_logic.journals(), m_logic.journalIndex());
    fill(m_type, m_logic.types(), m_logic.typeIndex());
    // From here on a choice goes to the logic object at once but reaches the database only through
    // save().
    connect(m_journal, &QComboBox::currentIndexChanged, this, [this](int index) { m_logic.setJournalIndex(index); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) { m_logic.setTypeIndex(index); });
    connect(journalButton, &QToolButton::clicked, this, [this] { journalDictionary(); });
    connect(typeButton, &QToolButton::clicked, this, [this] { typeDictionary(); });
    connect(m_descriptionButton, &QToolButton::clicked, this, [this] {
        // An empty result leaves the present description as it is.
        const QString chosen = fanvor::OPISY_DOKUMENTOW(QStringLiteral("N"), QString());
        if (!chosen.isEmpty())
            m_description->setText(chosen.left(50));
    });
    // Lets eventFilter() see the button's keys before the button itself does.
    m_descriptionButton->installEventFilter(this);

    m_lines = new ui::BrowseList(this);
    m_lines->setObjectName(QStringLiteral("LINES"));
    m_lines->setSource(QStringLiteral("G_POZ_DOK"), QStringLiteral("ID_G_POZ_DOK"),
                       {{QStringLiteral("Rodzaj dekretu"), QStringLiteral("OPIS_PELT"), 30, QStringLiteral("@s50")},
                        {QStringLiteral("Agregat"), QStringLiteral("AGREGAT"), 12, QStringLiteral("@s20")},
                        {QStringLiteral("Konto Dt"), QStringLiteral("KONTO_WN"), 20, QStringLiteral("@s60")},
                        {QStringLiteral("Konto Ct"), QStringLiteral("KONTO_MA"), 20, QStringLiteral("@s60")},
                        {QStringLiteral("Opis pozycji"), QStringLiteral("OPIS_TELVO"), 30, QStringLiteral("@s50")}});
    m_lines->setDefaultOrder(QStringLiteral("ID_G_POZ_DOK"));
    // Limits the list to the lines of this definition. The id is bound once, when the window is
    // built, so the header has to be known by then.
    m_lines->setFilter(QStringLiteral("ID_G_NAG_DOK = ?"), {m_logic.header()}, ui::FilterAuthor::Program);
    layout->addWidget(m_lines, 1);
    // m_change is created further down, which is fine because the handler runs only on a later
    // double click.
    connect(m_lines, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_change->isEnabled())
            changeLine();
    });

    m_change = new QPushButton(QStringLiteral("Popraw"), this);
    m_change->setToolTip(QStringLiteral("F2"));
    connect(m_change, &QPushButton::clicked, this, [this] { changeLine(); });
    // The shortcut does not go through the button, so it has to check for itself whether the
    // button is enabled.
    bindKey(QKeySequence(Qt::Key_F2), [this] {
        if (m_change->isEnabled())
            changeLine();
    });
    auto *row = new QHBoxLayout;
    row->addWidget(m_change);
    row->addStretch();
    layout->addLayout(row);
    addSaveCancel(layout);

    // Where the lines may not be edited, the list and its button are switched off together;
    // journal and type can still be chosen.
    const bool editable = m_logic.linesEditable();
    m_lines->setEnabled(editable);
    m_change->setEnabled(editable);
    if (editable)
        m_lines->setFocus();
}

// Opens the form of the current line. No current line gives the id 0 and nothing happens. The
// right to edit is asked again here, so the method does not depend on the state of the button.
void PayrollConfigurationWindow::changeLine()
{
    const qint64 line = m_lines->currentId();
    if (line == 0 || !m_logic.linesEditable())
        return;
    // Only a result of 1 reloads the list; after another one it stays as shown.
    if (UP_DEFINICJE(line, m_logic.header()) == 1)
        m_lines->refresh();
}

// The dictionary may have added, renamed or switched off journals, so the list is read again after
// it returns. The starting entry is worked out anew from the saved journal, as when the window was
// opened.
void PayrollConfigurationWindow::journalDictionary()
{
    fanvor::PACZKI();
    if (m_logic.loadJournals())
        fill(m_journal, m_logic.journals(), m_logic.journalIndex());
}

// Works like journalDictionary(), for the firm's document types.
void PayrollConfigurationWindow::typeDictionary()
{
    fanvor::TYP_DOK();
    if (m_logic.loadTypes())
        fill(m_type, m_logic.types(), m_logic.typeIndex());
}

// Passes the result on to the form. The reason for a refusal has by then been shown by the guard
// in the logic object.
ui::RecordForm::SaveResult PayrollConfigurationWindow::save()
{
    return m_logic.save() ? SaveResult::saved() : SaveResult::refused();
}

bool PayrollConfigurationWindow::event(QEvent *event)
{
    // The topic is set again on each activation, since another window may have set its own in
    // between. The event still goes on to the base class.
    if (event->type() == QEvent::WindowActivate)
        setHelpTopic(QStringLiteral("06_15a_Importy.htm"));
    return ui::RecordForm::event(event);
}

bool PayrollConfigurationWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the description's button opens the dictionary only while there is no description.
    if (watched == m_descriptionButton && event->type() == QEvent::KeyPress) {
        // Key_Return is the main key and Key_Enter the one on the number pad. Returning true stops
        // the key before it reaches the button; mouse clicks do not pass through this test.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_description->text().isEmpty())
            return true;
    }
    return ui::RecordForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

PayrollKindsWindow::PayrollKindsWindow(Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("Definicje_ksieg_pelt"), std::move(services), parent)
{
    setWindowTitle(QStringLiteral("Konfiguracja importu z programu ZQ-PELT"));
    resize(620, 360);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *search = new QLineEdit(this);
    m_order = new QComboBox(this);
    // The positions matter: 0 and 1 are passed to orderOf() as its column, and F6 switches between
    // exactly these two.
    m_order->addItems({QStringLiteral("Symbol"), QStringLiteral("Nazwa")});
    m_order->setToolTip(QStringLiteral("Sortuj wg... (F6)"));
    m_direction = new QToolButton(this);
    m_direction->setToolTip(QStringLiteral("Sortuj rosnąco/malejąco (Ctrl+F6)"));
    m_direction->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_direction->setText(QStringLiteral("▲"));
    top->addWidget(search, 1);
    top->addWidget(m_order);
    top->addWidget(m_direction);
    layout->addLayout(top);

    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    // The condition limits the window to kinds 1 and 6. request() reads the symbol and the name
    // from the model by the order of the columns given here.
    m_list->setSource(QStringLiteral("G_TYPY_DOK"), QStringLiteral("ID_G_TYPY_DOK"),
                      {{QStringLiteral("Symbol"), QStringLiteral("SYMBOL"), 20, QStringLiteral("@s20")},
                       {QStringLiteral("Nazwa"), QStringLiteral("NAZWA"), 50, QStringLiteral("@s100")}},
                      QStringLiteral("(ID_G_TYPY_DOK = 1 OR ID_G_TYPY_DOK = 6)"));
    // Matches the first entry of m_order and the "▲" on the button, so that the controls tell the
    // true order from the start.
    m_list->setDefaultOrder(orderOf(0, false));
    m_list->bindLocator(search);
    setList(m_list);
    layout->addWidget(m_list, 1);
    // The button goes through request(), where the opening of a definition is handled.
    addButtonRow(layout, {actionButton(QStringLiteral("Definicja"), QKeySequence(Qt::CTRL | Qt::Key_D),
                                       [this] { request(ui::ChangeRequest); })});

    connect(m_order, &QComboBox::currentIndexChanged, this, [this] { reorder(); });
    connect(m_direction, &QToolButton::clicked, this, [this] {
        // The flag is turned first, because both the arrow and reorder() read the new value.
        m_descending = !m_descending;
        m_direction->setText(m_descending ? QStringLiteral("▼") : QStringLiteral("▲"));
        reorder();
    });
    // 1 - 0 gives 1 and 1 - 1 gives 0, so the key goes back and forth between the two entries. The
    // change of index then calls reorder() through the connection above.
    bindKey(QKeySequence(Qt::Key_F6), [this] { m_order->setCurrentIndex(1 - m_order->currentIndex()); });
    // Clicking the button keeps the flag, the arrow and the order in step, just as with the mouse.
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_F6), [this] { m_direction->click(); });
    m_list->refresh();
    m_list->setFocus();
}

// Builds the ORDER BY text from fixed column names. The id comes last so that rows with equal
// names have a fixed place, and it takes the same direction, which makes one order the exact
// reverse of the other. Column 1 descending gives "NAZWA DESC, ID_G_TYPY_DOK DESC".
QString PayrollKindsWindow::orderOf(int column, bool descending)
{
    const QString direction = descending ? QStringLiteral(" DESC") : QString();
    return (column == 1 ? QStringLiteral("NAZWA") : QStringLiteral("SYMBOL")) + direction + QStringLiteral(", ID_G_TYPY_DOK") + direction;
}

// The focus goes back to the list, so that the arrow keys move through the rows again and not
// through the order box.
void PayrollKindsWindow::reorder()
{
    m_list->setOrder(orderOf(m_order->currentIndex(), m_descending));
    m_list->refresh();
    m_list->setFocus();
}

// Only a change request does something: it opens the definition of the current kind. Other
// requests are ignored, so the kinds themselves are neither added nor deleted here.
void PayrollKindsWindow::request(int request)
{
    if (request != ui::ChangeRequest)
        return;
    const qint64 kind = m_list->currentId();
    if (kind == 0)
        return;
    // The heading is put together from the row as shown, so it needs no further query.
    const auto row = m_list->currentRowNumber();
    const auto *model = m_list->model();
    const QString symbol = model->index(row, 0).data().toString().trimmed();
    const QString name = model->index(row, 1).data().toString().trimmed();
    // The id is passed as text because the same function is also exported, where its arguments
    // arrive as texts.
    KONFIGURACJA_PELT(QString::number(kind), symbol + QLatin1Char(' ') + name);
}

// Without a current database the window is not opened and no message is shown.
void DEFINICJE_KSIEG_PELT()
{
    if (!Database::current())
        return;
    PayrollKindsWindow window(windowServices());
    window.run();
}

void KONFIGURACJA_PELT(const QString &kind, const QString &header)
{
    if (!Database::current())
        return;
    // Declared before the window and so destroyed after it, since the window works on this object
    // until it closes. A kind that is not a number reads as 0.
    PayrollConfiguration logic(kind.trimmed().toInt());
    // Nothing is registered or shown when the definition cannot be opened.
    if (!logic.open())
        return;
    // Held by a local object so that it lasts exactly as long as this call, including the whole
    // run of the window.
    const vessa::RegisteredWindow registered;
    PayrollConfigurationWindow window(logic, header, windowServices());
    window.run();
}

namespace {
// These constants exist for what their constructors do: they tie a name to a function when the
// program starts. The names are what callers use, so they must not change with the functions.
const ExportRegistrar kindsExport(QStringLiteral("DEFINICJE_KSIEG_PELT"), [] { DEFINICJE_KSIEG_PELT(); });
const ExportRegistrar configurationExport(QStringLiteral("KONFIGURACJA_PELT"), {QStringLiteral("Rodzaj"), QStringLiteral("Nagłówek")},
                                          [](const QStringList &arguments) {
                                              // value() gives an empty text for an argument that
                                              // was not passed. The empty result is there because
                                              // this form of export returns a text, while the
                                              // window has none to give.
                                              KONFIGURACJA_PELT(arguments.value(0), arguments.value(1));
                                              return QString();
                                          });
} // namespace

} // namespace lusor1
