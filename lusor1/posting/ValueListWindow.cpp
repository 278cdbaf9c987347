/*
 * Lets the user edit the work copy of one definition's value list and then keep or undo the
 * visit's edits. The window shows the rows of QJD_WARTOSCI_TEMP for the definition and the
 * signed-in user, and passes each insert, change or delete to WARTOSCI_UPD through the globals
 * QJDWT, GLOBALREQUEST and GLOBALRESPONSE. ValueListWork does the SQL around this: it checks use
 * before an edit, marks changed rows, and confirms or restores them at the end. The stored tables
 * are only read here; the kind decides which pair of them is used.
 */
#include "ValueListWindow.h"

#include "MetaWindows.h"
#include "ValueForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

namespace {

constexpr int kActionKind = 2;

// Where the stored list of a kind lives and where schemas use it.
struct StoredList {
    const char *table;
    const char *owner;
    const char *valueId;
    const char *uses;
    const char *usesOwner;
    const char *usesValue;
    const char *changeRefused;
    const char *deleteRefused;
};

// Kind 2 gives the action tables; every other kind falls to the parameter tables.
const StoredList &storedList(int kind)
{
    static const StoredList action{"QJD_WART_DOD_DEKR", "ID_RODZAJU_WART", "ID_WART_DOD", "QJS_WART_DOD_DEKR", "ID_RODZAJU_WART",
                                   "ID_WART_DOD", "Nie można poprawiać wartości, która użyta|została w definicjach dekretów!",
                                   "Nie można usunąć wartości, która użyta|została w definicjach dekretów!"};
    static const StoredList parameter{"QJD_FUNKCJE_INNE", "ID_OBIEKTU", "ID_FUNKCJI", "QJS_DEFINICJA_INNE", "ID_OBIEKTU", "ID_FUNKCJI",
                                      "Nie można poprawiać wartości, która użyta|została w definicjach ustawień parametrów!",
                                      "Nie można usunąć wartości, która użyta|została w definicjach ustawień parametrów!"};
    return kind == kActionKind ? action : parameter;
}

// Fills the table and column names into a pattern; values stay bound as ? parameters. For kind 2,
// $TABLE becomes QJD_WART_DOD_DEKR. The $ belongs to each placeholder, which keeps $OWNER from
// matching inside $UOWNER, so the order of the replacements does not matter.
QString sql(const char *pattern, const StoredList &s)
{
    return QString::fromLatin1(pattern)
        .replace(QStringLiteral("$TABLE"), QLatin1String(s.table))
        .replace(QStringLiteral("$OWNER"), QLatin1String(s.owner))
        .replace(QStringLiteral("$VALUEID"), QLatin1String(s.valueId))
        .replace(QStringLiteral("$USES"), QLatin1String(s.uses))
        .replace(QStringLiteral("$UOWNER"), QLatin1String(s.usesOwner))
        .replace(QStringLiteral("$UVALUE"), QLatin1String(s.usesValue));
}

} // namespace

ValueListWork::ValueListWork(qint64 definition, int kind) : m_definition(definition), m_kind(kind) {}

// Adds two counts: uses of this very value, and uses in the definition that hold a text but no
// value id. The second does not depend on valueId, so one such free text blocks the edit of every
// value of the definition, also of a row added here with id 0. A failed query refuses the edit
// too.
bool ValueListWork::mayEdit(qint64 valueId, bool deleting)
{
    const StoredList &s = storedList(m_kind);
    qint64 uses = 0;
    if (!ui::sqlGuard([&] {
            uses = db().scalar(sql("SELECT COUNT(*) FROM $USES WHERE $UOWNER = ? AND $UVALUE = ? AND COALESCE($UVALUE, 0) <> 0", s),
                               {m_definition, valueId})
                       .toLongLong()
                   + db().scalar(sql("SELECT COUNT(*) FROM $USES WHERE $UOWNER = ? AND COALESCE($UVALUE, 0) = 0 "
                                     "AND COALESCE(WARTOSC, '') <> ''",
                                     s),
                                 {m_definition})
                         .toLongLong();
        }))
        return false;
    if (uses > 0) {
        ormit::MSG_OST(QString::fromUtf8(deleting ? s.deleteRefused : s.changeRefused));
        return false;
    }
    return true;
}

// Only rows that come from a stored value get mark 2. An added row has ID_WARTOSCI 0 and keeps its
// mark, since undo could find no stored text to restore it from.
bool ValueListWork::markChanged(qint64 row)
{
    return ui::sqlGuard([&] {
        db().exec(QStringLiteral("UPDATE QJD_WARTOSCI_TEMP SET ZMIANA = 2 WHERE ID_WARTOSCI_TEMP = ? AND ID_SESJI = ? AND ID_WARTOSCI <> 0 "
                                 "AND ZMIANA <> 1"),
                  {row, vessa::DANE_ID_UZYTKOWNIKA_NR});
    });
}

// Mark 1 becomes 0, so a later undo no longer deletes these rows. Rows with mark 2 are not touched
// and keep their mark.
bool ValueListWork::confirm()
{
    return ui::sqlGuard([&] {
        db().exec(QStringLiteral("UPDATE QJD_WARTOSCI_TEMP SET ZMIANA = 0 WHERE ID_RODZAJU = ? AND ID_SESJI = ? AND ZMIANA = 1"),
                  {m_definition, vessa::DANE_ID_UZYTKOWNIKA_NR});
    });
}

bool ValueListWork::undo()
{
    const StoredList &s = storedList(m_kind);
    const QVariantList work{m_definition, vessa::DANE_ID_UZYTKOWNIKA_NR};
    return ui::sqlGuard([&] {
        // The three steps are committed together, so the list is not left half restored: added
        // rows go, changed rows get their stored texts back, and missing stored values return.
        platform::sql::Transaction transaction(db());
        db().exec(QStringLiteral("DELETE FROM QJD_WARTOSCI_TEMP WHERE ID_RODZAJU = ? AND ID_SESJI = ? AND ZMIANA = 1"), work);
        // The EXISTS test keeps this to rows whose value is still stored under the same
        // definition. Without it the subqueries would find nothing for a vanished value and set
        // its name to NULL.
        db().exec(sql("UPDATE QJD_WARTOSCI_TEMP SET "
                      "NAZWA = (SELECT D.NAZWA FROM $TABLE D WHERE D.$VALUEID = QJD_WARTOSCI_TEMP.ID_WARTOSCI), "
                      "ZMIENNA_WYRAZENIE = (SELECT D.NAZWA_ZMIENNEJ_F FROM $TABLE D WHERE D.$VALUEID = QJD_WARTOSCI_TEMP.ID_WARTOSCI), "
                      "ZMIANA = 0 WHERE ID_RODZAJU = ? AND ID_SESJI = ? AND ZMIANA = 2 AND EXISTS "
                      "(SELECT 1 FROM $TABLE D WHERE D.$VALUEID = QJD_WARTOSCI_TEMP.ID_WARTOSCI AND D.$OWNER = QJD_WARTOSCI_TEMP.ID_RODZAJU)",
                      s),
                  work);
        // Brings back stored values that have no work row. With stored ids 4, 5 and 6 and work
        // rows for 4 and 6, only 5 is inserted, with mark 0. The parameters bind in the order
        // user, definition, definition, user.
        db().exec(sql("INSERT INTO QJD_WARTOSCI_TEMP (ID_RODZAJU, ID_WARTOSCI, NAZWA, ZMIENNA_WYRAZENIE, ID_SESJI, ZMIANA) "
                      "SELECT $OWNER, $VALUEID, NAZWA, NAZWA_ZMIENNEJ_F, ?, 0 FROM $TABLE WHERE $OWNER = ? AND $VALUEID NOT IN "
                      "(SELECT ID_WARTOSCI FROM QJD_WARTOSCI_TEMP WHERE ID_RODZAJU = ? AND ID_SESJI = ?)",
                      s),
                  QVariantList{vessa::DANE_ID_UZYTKOWNIKA_NR, m_definition} + work);
        transaction.commit();
    });
}

ValueListWindow::ValueListWindow(ValueListWork &work, const QString &listCode, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("ListaWartosci"), std::move(services), parent), m_work(work), m_listCode(listCode)
{
    setWindowTitle(QStringLiteral("Lista wartości"));
    setHelpTopic(QStringLiteral("ZrodlaDanych_Brw"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Wartości"), this);
    // request() reads these columns by position: 0 name, 1 value id, 2 expression, 3 mark. The
    // query selects the row id before them, so a change in the order must be made in the columns,
    // the query and request() alike.
    m_list = new MetaList({{QStringLiteral("Nazwa"), QStringLiteral("NAZWA"), QStringLiteral("@s49"), 49},
                           {QString(), QStringLiteral("ID_WARTOSCI"), QStringLiteral("@n10"), 0},
                           {QString(), QStringLiteral("ZMIENNA_WYRAZENIE"), QStringLiteral("@s248"), 0},
                           {QString(), QStringLiteral("ZMIANA"), QStringLiteral("@n1"), 0}},
                          this);
    m_list->setQuery(QStringLiteral("SELECT ID_WARTOSCI_TEMP, NAZWA, ID_WARTOSCI, ZMIENNA_WYRAZENIE, ZMIANA FROM QJD_WARTOSCI_TEMP "
                                    "WHERE ID_RODZAJU = ? AND ID_SESJI = ? ORDER BY ID_WARTOSCI_TEMP"));
    setList(m_list);
    layout->addWidget(m_list, 1);
    QPushButton *add = requestButton(ui::InsertRequest);
    QPushButton *change = requestButton(ui::ChangeRequest);
    QPushButton *remove = requestButton(ui::DeleteRequest);
    QPushButton *save = actionButton(QStringLiteral("Zapisz"), QKeySequence(Qt::Key_F10), [this] { saveClicked(); });
    addButtonRow(layout, {add, change, remove, save});
    // Closing this window undoes the edits, so the button's text has to say cancel and not close.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Zamknij"))
            button->setText(QStringLiteral("Anuluj"));
    m_list->load({work.definition(), vessa::DANE_ID_UZYTKOWNIKA_NR});
    resize(420, 380);
}

void ValueListWindow::request(int request)
{
    const qint64 row = m_list->currentId();
    if (request != ui::InsertRequest) {
        // With no current row there is nothing to edit, and mayEdit has already shown its reason
        // when it refuses.
        if (row == 0 || !m_work.mayEdit(m_list->currentValue(1).toLongLong(), request == ui::DeleteRequest))
            return;
        QJDWT = ValueWorkRecord{row, m_work.definition(), m_list->currentValue(1).toLongLong(), m_list->currentValue(0).toString(),
                                m_list->currentValue(2).toString(), m_list->currentValue(3).toInt()};
    }
    // The window's request code is handed on as it is, so the ui and vessa codes for insert,
    // change and delete must stay equal.
    vessa::GLOBALREQUEST = request;
    WARTOSCI_UPD(m_work.definition(), 0, m_listCode);
    // The mark is set only after the form has saved; a cancelled change must not look like an
    // edited value.
    if (vessa::GLOBALRESPONSE == vessa::RequestCompleted && request == ui::ChangeRequest)
        m_work.markChanged(row);
    m_list->load({});
    // The new row is in the list only after the load above, and QJDWT now carries the id that the
    // insert returned.
    if (request == ui::InsertRequest && vessa::GLOBALRESPONSE == vessa::RequestCompleted)
        m_list->setCurrentId(QJDWT.row);
}

void ValueListWindow::saveClicked()
{
    // If confirming fails the window stays open, and the added rows keep mark 1 so that cancelling
    // can still remove them.
    if (m_work.confirm())
        closeWith(ui::Completed);
}

void ValueListWindow::reject()
{
    // Cancel, Esc and the close box all lead here. The flag makes the undo run once, however often
    // reject is called.
    if (!m_undone) {
        m_undone = true;
        m_work.undo();
        setResponse(ui::Cancelled);
    }
    ui::BrowseWindow::reject();
}

void LISTAWARTOSCI(qint64 documentType, qint64 definition, int kind, const QString &listCode)
{
    // Cancelled is set first, so a caller that gets no window for want of a database does not read
    // an old response as success.
    Q_UNUSED(documentType)
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current())
        return;
    ValueListWork work(definition, kind);
    ValueListWindow window(work, listCode, windowServices());
    window.run();
}

namespace {
const ExportRegistrar windowExport(QStringLiteral("LISTAWARTOSCI"),
                                   {QStringLiteral("Identyfikator typu dokumentu"), QStringLiteral("Identyfikator definicji"),
                                    QStringLiteral("Rodzaj"), QStringLiteral("Kod listy")},
                                   [](const QStringList &arguments) {
                                       LISTAWARTOSCI(arguments.value(0).trimmed().toLongLong(), arguments.value(1).trimmed().toLongLong(),
                                                     arguments.value(2).trimmed().toInt(), arguments.value(3).trimmed());
                                       return QString();
                                   });
} // namespace

} // namespace lusor1
