/*
 * Reads, checks and saves the conditions of one owner row, and edits them in place in a table.
 * ConditionStore holds the SQL and the checks; ConditionList shows its rows and opens one of them
 * at a time in an InPlaceEditor. The names of tables, keys and procedure come from a
 * ConditionTables, so the same code serves three families of conditions. A new condition is
 * inserted into the database first and edited afterwards, so cancelling it has to delete the row
 * again. The kind of a condition decides its value: kinds of type "LW" take an id from a list, the
 * others a typed text.
 */
#include "ConditionEditor.h"

#include "lusor1/common/WindowServices.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InPlaceEditor.h"
#include "platform/ui/SqlGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace {

// The order must match the header labels and the texts that reload puts into the cells.
enum Column { KindColumn = 0, OperatorColumn, ValueColumn, NegationColumn };

// In these drop lists "|" separates the entries and "#" marks the code stored for the name before
// it: "TAK" stands for 1. The operators have no codes, so the shown text is what is stored.
const QString kOperators = QStringLiteral("=|<>|>|<|IN|LIKE");
const QString kNegations = QStringLiteral("TAK|#1|NIE|#0");

// Variables of these types compare as numbers, so their conditions take numbers only.
bool isNumericType(const QString &type)
{
    // Matching by prefix lets a type with a size through: " Numeric(18,2)" becomes "numeric(18,2)"
    // and counts as numeric. An empty type matches nothing and is not numeric.
    const QString t = type.trimmed().toLower();
    static const QStringList numeric{QStringLiteral("liczba"),  QStringLiteral("int"),   QStringLiteral("smallint"), QStringLiteral("bigint"),
                                     QStringLiteral("tinyint"), QStringLiteral("numeric"), QStringLiteral("decimal"), QStringLiteral("money"),
                                     QStringLiteral("float"),   QStringLiteral("real")};
    for (const QString &word : numeric)
        if (t.startsWith(word))
            return true;
    return false;
}

// A decimal comma is accepted beside the point: "12,5" is tested as "12.5". A number with both,
// such as "1.234,5", becomes "1.234.5" and fails.
bool isNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    t.toDouble(&ok);
    return ok && !t.isEmpty();
}

// The typed value of a numeric kind: one number, or for IN numbers separated by commas; LIKE takes a pattern.
bool numericValueFits(const QString &op, const QString &text)
{
    const QString o = op.trimmed().toUpper();
    if (o == QLatin1String("LIKE"))
        return true;
    if (o == QLatin1String("IN")) {
        // Within IN the comma separates items and is no decimal comma: "1,5" is read as 1 and 5.
        // An empty item fails, so "1,,2" is refused.
        const QStringList items = text.split(QLatin1Char(','));
        return std::all_of(items.cbegin(), items.cend(), [](const QString &item) { return isNumber(item); });
    }
    return isNumber(text);
}

} // namespace

// These names are put into the SQL text itself, not bound as values, so they must stay fixed
// identifiers. The static object lives until the program ends, so the returned reference stays
// valid.
const ConditionTables &postingConditionTables()
{
    static const ConditionTables t{QStringLiteral("KB_LusorZapiszQJSWarunekDekr"), QStringLiteral("QJS_WARUNEK_DEKR"),
                                   QStringLiteral("V_QJS_WARUNEK_DEKR"), QStringLiteral("ID_WARUNKU_DEKR"), QStringLiteral("ID_GRUPY"),
                                   QStringLiteral("QJD_RODZAJ_WARUNKU_DEKR"), QStringLiteral("QJD_WARUNEK_DEKR"), 49};
    return t;
}

// The rows here hang on ID_DEFINICJI, where the other two sets use ID_GRUPY.
const ConditionTables &parameterConditionTables()
{
    static const ConditionTables t{QStringLiteral("pr_qj_ZapiszWarunekInne"), QStringLiteral("QJS_WARUNEK_INNE"),
                                   QStringLiteral("V_QJS_WARUNEK_INNE"), QStringLiteral("ID_WARUNKU_INNE"), QStringLiteral("ID_DEFINICJI"),
                                   QStringLiteral("QJD_RODZAJ_WARUNKU_INNE"), QStringLiteral("QJD_WARUNEK_INNE"), 49};
    return t;
}

// Shares the owner column's name with the posting set, but has its own tables, view and procedure.
const ConditionTables &costConditionTables()
{
    static const ConditionTables t{QStringLiteral("pr_qj_ZapiszQJSWarunekMPK"), QStringLiteral("QJS_WARUNEK_MPK"),
                                   QStringLiteral("V_QJS_WARUNEK_MPK"), QStringLiteral("ID_WARUNKU_MPK"), QStringLiteral("ID_GRUPY"),
                                   QStringLiteral("QJD_RODZAJ_WARUNKU_MPK"), QStringLiteral("QJD_WARUNEK_MPK"), 49};
    return t;
}

ConditionStore::ConditionStore(const ConditionTables &tables, qint64 documentType) : m_tables(tables), m_documentType(documentType) {}

// The condition is SQL text on the alias A of the kinds table, with its values bound to its "?"
// marks in order. It narrows what kinds() offers; kind() ignores it, so a saved row whose kind is
// filtered out can still be checked and saved.
void ConditionStore::setKindFilter(const QString &condition, const QVariantList &values)
{
    m_kindFilter = condition;
    m_kindFilterValues = values;
}

// The columns are selected in the order of Condition's fields, because the rows are built by
// position. COALESCE turns missing values into 0 or an empty text. The typed value, r[6], is the
// one text left untrimmed, so its spaces survive an edit. SQL errors are left to the caller, as
// reload does with sqlGuard.
QList<Condition> ConditionStore::conditions() const
{
    QList<Condition> result;
    const auto rows = db().select(QStringLiteral("SELECT %1, COALESCE(ID_RODZAJU_WARUNKU, 0), COALESCE(NAZWA_RODZAJU, ''), COALESCE(TYP_FPD, ''), "
                                                 "COALESCE(ID_WARUNKU, 0), COALESCE(NAZWA_WARUNKU, ''), COALESCE(WARTOSC, ''), "
                                                 "COALESCE(OPERATOR, ''), COALESCE(CZY_NEGACJA, 0) FROM %2 WHERE %3 = ? ORDER BY %1")
                                      .arg(m_tables.key, m_tables.view, m_tables.owner),
                                  {m_owner});
    for (const auto &r : rows.rows)
        result << Condition{r[0].toLongLong(), r[1].toLongLong(), r[2].toString().trimmed(), r[3].toString().trimmed(), r[4].toLongLong(),
                            r[5].toString().trimmed(),     r[6].toString(),     r[7].toString().trimmed(), r[8].toInt()};
    return result;
}

namespace {

// The kinds with the type of the variable they test, which tells whether their values are numbers.
QList<ConditionKind> readKinds(const QString &kindsTable, const QString &where, const QVariantList &values)
{
    QList<ConditionKind> result;
    // The left join keeps a kind whose variable has no definition: its SQL type is then empty and
    // its values are not checked as numbers. The join to QJD_TYP_DOK is an inner one, so a kind
    // without its document type drops out.
    const QString sql = QStringLiteral("SELECT A.ID_RODZAJU_WARUNKU, COALESCE(A.NAZWA, ''), COALESCE(A.TYP_FPD, ''), COALESCE(Z.TYP_SQL, '') "
                                       "FROM %1 A JOIN QJD_TYP_DOK T ON T.ID_TYPU_DOK = A.ID_TYPU_DOK "
                                       "LEFT JOIN QJD_DEFINICJA_ZMIENNEJ Z ON Z.ID_QJ_ZRDANYCH = T.ID_QJ_ZRDANYCH AND Z.NAZWA_SQL = A.NAZWA_ZMIENNEJ "
                                       "WHERE %2 ORDER BY A.NAZWA, A.ID_RODZAJU_WARUNKU")
                            .arg(kindsTable, where);
    for (const auto &r : db().select(sql, values).rows)
        result << ConditionKind{r[0].toLongLong(), r[1].toString().trimmed(), r[2].toString().trimmed(), isNumericType(r[3].toString())};
    return result;
}

} // namespace

QList<ConditionKind> ConditionStore::kinds() const
{
    // The bound values must follow the order of the "?" marks: the document type first, then those
    // of the filter. The brackets keep an OR inside the filter from escaping the document type
    // condition.
    QString where = QStringLiteral("A.ID_TYPU_DOK = ?");
    QVariantList values{m_documentType};
    if (!m_kindFilter.isEmpty()) {
        where += QStringLiteral(" AND (%1)").arg(m_kindFilter);
        values += m_kindFilterValues;
    }
    return readKinds(m_tables.kinds, where, values);
}

ConditionKind ConditionStore::kind(qint64 id) const
{
    const QList<ConditionKind> found = readKinds(m_tables.kinds, QStringLiteral("A.ID_RODZAJU_WARUNKU = ?"), {id});
    // An unknown id gives a default ConditionKind rather than an error.
    return found.isEmpty() ? ConditionKind() : found.first();
}

QList<QPair<qint64, QString>> ConditionStore::values(qint64 kind) const
{
    QList<QPair<qint64, QString>> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_WARUNKU, COALESCE(NAZWA, '') FROM %1 WHERE ID_RODZAJU_WARUNKU = ? "
                                                    "ORDER BY NAZWA, ID_WARUNKU")
                                         .arg(m_tables.values),
                                     {kind})
                              .rows)
        result << qMakePair(r[0].toLongLong(), r[1].toString().trimmed());
    return result;
}

// Inserts a row that carries just the document type and the owner, to be filled in by save through
// the same procedure. The new id is the first cell of the result; it stays 0 when the call fails
// or returns no rows, and addRow takes 0 as failure.
qint64 ConditionStore::add()
{
    qint64 id = 0;
    platform::ui::sqlGuard([&] {
        const auto rows = db().call(m_tables.procedure, {0, 0, m_documentType, m_owner, QString(), QString(), 0, 0, QString(), 0});
        id = rows.isEmpty() ? 0 : rows.value(0, 0).toLongLong();
    });
    return id;
}

// Tests the fields in the order of the columns, shows a message for the first one that fails and
// returns it, so that the caller can put the focus there. When the kind cannot be read, the answer
// is Kind as well.
ConditionStore::Field ConditionStore::check(const Condition &c) const
{
    using platform::ui::information;
    if (c.kind == 0) {
        information(QStringLiteral("Proszę wybrać rodzaj warunku!"));
        return Field::Kind;
    }
    if (c.op.trimmed().isEmpty()) {
        information(QStringLiteral("Proszę wybrać operator!"));
        return Field::Operator;
    }
    ConditionKind k;
    if (!platform::ui::sqlGuard([&] { k = kind(c.kind); }))
        return Field::Kind;
    // For a list kind the id 0 means that nothing has been chosen. An empty typed value passes
    // here even for a numeric kind, because save asks the user about it.
    if (k.valueType == QLatin1String("LW")) {
        if (c.value == 0) {
            information(QStringLiteral("Proszę ustalić wartość warunku!"));
            return Field::Value;
        }
    } else if (k.numeric && !c.text.trimmed().isEmpty() && !numericValueFits(c.op, c.text)) {
        information(QStringLiteral("Wartość warunku „%1” nie jest liczbą, a rodzaj warunku „%2” porównuje liczby!").arg(c.text.trimmed(), k.name));
        return Field::Value;
    }
    return Field::None;
}

// focus may be null. It stays None when the SQL fails rather than a check, so a false result does
// not always name a field.
bool ConditionStore::save(const Condition &c, Field *focus)
{
    if (focus)
        *focus = Field::None;
    // The operator is a choice of a drop list; a row saved before one was chosen compares for equality.
    Condition row = c;
    if (row.op.trimmed().isEmpty())
        row.op = QStringLiteral("=");
    const Field failed = check(row);
    if (failed != Field::None) {
        if (focus)
            *focus = failed;
        return false;
    }
    // check reads the kind for itself and does not hand it back, so it is read again for its value
    // type.
    ConditionKind k;
    if (!platform::ui::sqlGuard([&] { k = kind(row.kind); }))
        return false;
    const bool listKind = k.valueType == QLatin1String("LW");
    // An empty value is allowed, but the user must confirm it; a "no" sends the focus back to the
    // value.
    if (!listKind && row.text.isEmpty()
        && !platform::ui::askYes(QStringLiteral("Nie ustalono wartości!|Czy pozostawić wartość pustą?"))) {
        if (focus)
            *focus = Field::Value;
        return false;
    }
    // The text and the list id exclude each other, and the one not in use is cleared: a list kind
    // with id 7 stores an empty text and 7, a typed "100" stores "100" and 0. The arguments must
    // keep the order used in add.
    return platform::ui::sqlGuard([&] {
        db().call(m_tables.procedure, {2, row.id, m_documentType, m_owner, k.valueType, listKind ? QString() : row.text,
                                       listKind ? row.value : 0, row.kind, row.op.trimmed(), row.negated ? 1 : 0});
    });
}

// The owner is part of the condition, so an id that belongs to another owner deletes nothing.
bool ConditionStore::remove(qint64 id)
{
    return platform::ui::sqlGuard(
        [&] { db().exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?").arg(m_tables.table, m_tables.key, m_tables.owner), {id, m_owner}); });
}

ConditionList::ConditionList(ConditionStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Nazwa rodzaju"), QStringLiteral("Operator"), QStringLiteral("Wartość"),
                                        QStringLiteral("Negacja")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(KindColumn, 180);
    m_table->setColumnWidth(OperatorColumn, 70);
    m_table->setColumnWidth(ValueColumn, 170);
    layout->addWidget(m_table);
    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Dodaj"), this);
    m_change = new QPushButton(QStringLiteral("Popraw"), this);
    m_delete = new QPushButton(QStringLiteral("Usuń"), this);
    m_add->setToolTip(QStringLiteral("Ins"));
    m_change->setToolTip(QStringLiteral("F2"));
    m_delete->setToolTip(QStringLiteral("Del"));
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_change);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);

    m_table->horizontalHeader()->setSectionsClickable(true);
    // A second click on the same column reverses the order, and another column starts ascending.
    // Clicks are ignored during an edit, because reload would rebuild the cells under the open
    // editors.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (isEditing())
            return;
        m_sortAscending = m_sortColumn == column ? !m_sortAscending : true;
        m_sortColumn = column;
        m_table->horizontalHeader()->setSortIndicatorShown(true);
        m_table->horizontalHeader()->setSortIndicator(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        reload();
    });
    m_editor = new platform::ui::InPlaceEditor(m_table);
    // saveOpen reads the controls itself, so the values handed over here are not used.
    m_editor->setSaveHandler([this](int row, const platform::ui::InPlaceEditor::Values &) { return saveOpen(row); });
    // A cancelled new row is already in the database and has to be deleted. While m_switching is
    // set, the cancel is one half of kindChosen's reopening: the row must stay, and listeners must
    // not hear that editing has ended.
    m_editor->setCancelHandler([this](int, bool newRow) {
        if (newRow && !m_switching)
            m_store.remove(m_open.id);
        if (!m_switching) {
            reload();
            emit editingChanged(false);
        }
    });
    connect(m_editor, &platform::ui::InPlaceEditor::openRequested, this, &ConditionList::changeRow);
    connect(m_editor, &platform::ui::InPlaceEditor::accepted, this, [this] {
        reload();
        emit editingChanged(false);
    });
    connect(m_add, &QPushButton::clicked, this, &ConditionList::addRow);
    connect(m_change, &QPushButton::clicked, this, [this] { changeRow(m_table->currentRow()); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteRow(m_table->currentRow()); });
    // The shortcuts work while the table or one of its children has the focus, so Ins, F2 and Del
    // keep their usual meaning elsewhere in the window.
    auto shortcut = [this](const QKeySequence &key, auto slot) {
        auto *s = new QShortcut(key, m_table, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Insert), [this] { addRow(); });
    shortcut(QKeySequence(Qt::Key_F2), [this] { changeRow(m_table->currentRow()); });
    shortcut(QKeySequence(Qt::Key_Delete), [this] {
        if (!isEditing())
            deleteRow(m_table->currentRow());
    });
    updateButtons();
}

bool ConditionList::isEditing() const { return m_editor->isOpen(); }

// Reads the rows afresh, sorts them and refills the table. The old rows are cleared first, so
// after a failed read the list is empty instead of stale.
void ConditionList::reload()
{
    const int current = m_table->currentRow();
    m_rows.clear();
    platform::ui::sqlGuard([&] { m_rows = m_store.conditions(); });
    if (m_sortColumn >= 0) {
        // Texts compare case-free, as the list shows them.
        const auto key = [this](const Condition &c) {
            switch (m_sortColumn) {
            case KindColumn:
                return c.kindName.toUpper();
            case OperatorColumn:
                return c.op;
            case ValueColumn:
                // Values compare as texts, as they are shown, so "10" comes before "9".
                return c.shownValue().toUpper();
            default:
                return QString::number(c.negated);
            }
        };
        // The descending order swaps the operands instead of negating the result, which keeps the
        // comparison strict as std::stable_sort requires. Rows with equal keys stay in the order
        // of their ids.
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Condition &a, const Condition &b) {
            return m_sortAscending ? key(a) < key(b) : key(b) < key(a);
        });
    }
    m_table->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const Condition &c = m_rows[i];
        const QStringList texts{c.kindName, c.op, c.shownValue(), c.negated ? QStringLiteral("TAK") : QStringLiteral("NIE")};
        for (int col = 0; col < 4; ++col) {
            auto *item = new QTableWidgetItem(texts[col]);
            item->setData(Qt::EditRole, texts[col]);
            m_table->setItem(i, col, item);
        }
    }
    if (!m_rows.isEmpty())
        m_table->setCurrentCell(std::clamp(current, 0, int(m_rows.size()) - 1), 0);
    updateButtons();
}

// Must run after each change of the rows or of the editing state. Adding needs an owner, because
// the new row is inserted under it at once.
void ConditionList::updateButtons()
{
    const bool editing = isEditing();
    m_add->setEnabled(!editing && m_store.owner() != 0);
    m_change->setEnabled(!editing && !m_rows.isEmpty());
    m_delete->setEnabled(!editing && !m_rows.isEmpty());
}

// The row is inserted, the list read again, and the row then looked up by its id, since the sort
// order may have put it anywhere.
void ConditionList::addRow()
{
    if (isEditing() || m_store.owner() == 0)
        return;
    const qint64 id = m_store.add();
    if (id == 0)
        return;
    reload();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            open(i, m_rows[i], true);
}

void ConditionList::changeRow(int row)
{
    // currentRow gives -1 when no cell is current, so a negative row means there is nothing to
    // open.
    if (isEditing() || row < 0 || row >= m_rows.size())
        return;
    open(row, m_rows[row], false);
}

// The row is deleted without a question to the user; the list is read again only when the deletion
// succeeded.
void ConditionList::deleteRow(int row)
{
    if (isEditing() || row < 0 || row >= m_rows.size())
        return;
    if (m_store.remove(m_rows[row].id))
        reload();
}

// Opens the row with controls that suit its kind. m_open keeps the whole condition, including the
// id and the value that has no control, so that saveOpen and kindChosen can start from it.
void ConditionList::open(int row, const Condition &values, bool newRow)
{
    platform::ui::sqlGuard([&] { m_kinds = m_store.kinds(); });
    m_open = values;
    QString kindList;
    // Each kind adds its name and its id as the stored code: a kind "Konto" with id 12 adds
    // "Konto|#12|".
    for (const ConditionKind &k : m_kinds)
        kindList += k.name + QStringLiteral("|#") + QString::number(k.id) + QLatin1Char('|');
    // The type found in the offered kinds wins. The row's own type stands in when the filter hides
    // its kind, so the right value control still appears.
    QString valueType = values.valueType;
    for (const ConditionKind &k : m_kinds)
        if (k.id == values.kind)
            valueType = k.valueType;
    using Field = platform::ui::InPlaceEditor::Field;
    using Kind = platform::ui::InPlaceEditor::Kind;
    QList<Field> fields;
    fields << Field{KindColumn, Kind::DropList, {}, kindList, 0, values.kind ? QString::number(values.kind) : QString()};
    fields << Field{OperatorColumn, Kind::DropList, {}, kOperators, 0, values.op};
    if (valueType == QLatin1String("LW")) {
        QString list;
        platform::ui::sqlGuard([&] {
            for (const auto &v : m_store.values(values.kind))
                list += v.second + QStringLiteral("|#") + QString::number(v.first) + QLatin1Char('|');
        });
        fields << Field{ValueColumn, Kind::DropList, {}, list, 0, values.value ? QString::number(values.value) : QString()};
    } else {
        // The width from the tables goes into the entry's picture: 49 gives "@s49".
        fields << Field{ValueColumn, Kind::Entry, QStringLiteral("@s%1").arg(m_store.tables().valueWidth), {}, 0, values.text};
    }
    fields << Field{NegationColumn, Kind::DropList, {}, kNegations, 0, QString::number(values.negated ? 1 : 0)};
    if (!m_editor->open(row, fields, newRow))
        return;
    // activated reports a choice by the user and not a value set by code, so filling the control
    // does not reopen the row.
    if (auto *kindCombo = qobject_cast<QComboBox *>(m_editor->editor(KindColumn)))
        connect(kindCombo, &QComboBox::activated, this, &ConditionList::kindChosen);
    updateButtons();
    emit editingChanged(true);
}

// A kind of another value type needs the other value control: the row opens again with it.
void ConditionList::kindChosen()
{
    const qint64 kind = m_editor->value(KindColumn).toLongLong();
    QString type;
    for (const ConditionKind &k : m_kinds)
        if (k.id == kind)
            type = k.valueType;
    // What the user has already entered is carried over into the reopened row; the id still comes
    // from m_open.
    Condition values = m_open;
    values.kind = kind;
    values.op = m_editor->value(OperatorColumn);
    values.negated = m_editor->value(NegationColumn).toInt();
    // An id from the old kind's list means nothing under the new kind, so it is reset to 0. The
    // text survives only when the old control was an entry, because a list control returns an id:
    // leaving a list with 7 chosen must give an empty text, not "7".
    if (type == QLatin1String("LW"))
        values.value = 0;
    else
        values.text = values.valueType == QLatin1String("LW") ? QString() : m_editor->value(ValueColumn);
    values.valueType = type;
    // Both are read before cancel closes the editor. If newRow were lost, a later cancel would
    // leave the inserted row in the database.
    const int row = m_editor->row();
    const bool newRow = m_editor->isNewRow();
    m_switching = true;
    m_editor->cancel();
    m_switching = false;
    open(row, values, newRow);
    // The kind's control was closed along with the others, so the focus moves on to the next
    // field.
    if (QWidget *op = m_editor->editor(OperatorColumn))
        op->setFocus(Qt::OtherFocusReason);
}

// Starts from m_open to keep the id, then takes over the controls. The value type must be settled
// before the value is read, since it tells whether the control holds a list id or a text.
bool ConditionList::saveOpen(int)
{
    Condition c = m_open;
    c.kind = m_editor->value(KindColumn).toLongLong();
    c.op = m_editor->value(OperatorColumn);
    c.negated = m_editor->value(NegationColumn).toInt();
    for (const ConditionKind &k : m_kinds)
        if (k.id == c.kind)
            c.valueType = k.valueType;
    if (c.valueType == QLatin1String("LW"))
        c.value = m_editor->value(ValueColumn).toLongLong();
    else
        c.text = m_editor->value(ValueColumn);
    ConditionStore::Field focus = ConditionStore::Field::None;
    if (!m_store.save(c, &focus)) {
        // None, left by an SQL failure, falls to the kind column together with Kind.
        const int column = focus == ConditionStore::Field::Operator ? OperatorColumn
                           : focus == ConditionStore::Field::Value  ? ValueColumn
                                                                    : KindColumn;
        // The focus is set from the event loop, after the current event has finished and can no
        // longer move it. With the control as context, the call is dropped if the control is gone
        // by then.
        if (QWidget *w = m_editor->editor(column))
            QMetaObject::invokeMethod(w, [w] { w->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        return false;
    }
    return true;
}

// Does nothing when no row is open; otherwise it takes the ordinary cancel path, which also
// removes a row that was just added.
void ConditionList::cancelEdit()
{
    if (isEditing())
        m_editor->cancel();
}

bool ConditionList::acceptEdit() { return m_editor->accept(); }

} // namespace lusor1
