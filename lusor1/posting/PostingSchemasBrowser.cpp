/*
 * Lets the user pick one of the firm's data sources and then manage its posting schemas or the
 * accounts assigned to its analytic values. The PostingSchemas functions do the database work and
 * ask the questions, while the window decides when they may run and refreshes its lists
 * afterwards. Control starts at the source list: showSource sets m_source, then reloads the
 * schemas and the lists of the current tab. Schemas reach the form, the procedure generator and
 * the picker's caller through the global QJSSK, so a schema has to be loaded there first.
 */
#include "PostingSchemasBrowser.h"

#include "ExampleSchemaRun.h"
#include "MetaDefinitionsWindow.h"
#include "PostingSchemaForm.h"
#include "PostingVariablesWindow.h"
#include "TextWritersWindow.h"
#include "UpdateHistory.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/BusyNote.h"
#include "product/trabon/Trabon.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/OutsidePrograms.h"
#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QHelpEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::runtime::OutsidePrograms;

namespace {

// The status column of the schemas list.
constexpr int kStatusColumn = 2;

qint64 GLO_WATEK_SCHEMATY = 0; // the open browser, 0 when none

const QString kProgram = QStringLiteral("xml_lusor.exe");

// Starts the schema exchange program with the installation, user, firm and the mode's arguments;
// false, with the reason shown, when it did not run.
bool runExchangeProgram(const QString &mode, qint64 source, const QString &year)
{
    // The arguments are positional. Mode 2 is used for the metabase update, with year 0, while
    // mode 4 imports and mode 5 exports, both with the current fiscal year.
    const OutsidePrograms::Result result =
        OutsidePrograms::run(kProgram, {vessa::GGG_SERWER, vessa::GGG_BAZA, QString::number(vessa::DANE_ID_UZYTKOWNIKA_NR),
                                        QString::number(vessa::DANE_ID_FIRMY), mode, QString::number(source), year, QStringLiteral("1")});
    if (!result.finished()) {
        ui::warning(result.message);
        return false;
    }
    return true;
}

// The status column shows "Odrzucona" for a schema whose procedure a run
// would refuse now, whatever its stored status says, the reason its tooltip.
class RefusedStatusDelegate : public QStyledItemDelegate {
public:
    RefusedStatusDelegate(const PostingSchemasBrowser *browser, QObject *parent) : QStyledItemDelegate(parent), m_browser(browser) {}

protected:
    // The base call must come first, because it fills the text and palette from the model and
    // would overwrite the changes made here.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The reason is found by row alone, without looking at the column, so this delegate
        // belongs only on the status column.
        if (!m_browser->refusalOf(index.row()).isEmpty()) {
            // Only the painted text changes; the model and the stored status keep their value.
            option->text = PostingSchemas::kRefusedStatus;
            option->palette.setColor(QPalette::Text, QColor(160, 0, 0));
        }
    }
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override
    {
        const QString reason = m_browser->refusalOf(index.row());
        // Other help events, and rows without a reason, keep the standard behaviour. Returning
        // true further down marks the tooltip event as handled.
        if (event->type() != QEvent::ToolTip || reason.isEmpty())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QToolTip::showText(event->globalPos(), reason, view);
        return true;
    }

private:
    // Not owned. It is asked at every paint, so a change in the browser's refusals shows without
    // touching the delegate.
    const PostingSchemasBrowser *m_browser;
};

} // namespace

// Turns one source's flags into label texts and permissions. The type is joined with LEFT JOIN, so
// a source without a known type still returns its flags. The listed argument tells whether the
// source list has any rows; without rows nothing is permitted.
PostingSchemas::SourceInfo PostingSchemas::sourceInfo(qint64 source, bool listed)
{
    SourceInfo info;
    const auto rows = db().select(QStringLiteral("SELECT Z.ID_TYPU_QJ_ZRDANYCH, COALESCE(Z.CZY_ZADEKRETOWANE, 0), COALESCE(Z.CZY_WSPOLNA_BAZA, 0), "
                                                 "T.NAZWA, T.SKROT FROM QJ_ZRDANYCH Z LEFT JOIN QJ_TYP_ZRDANYCH T "
                                                 "ON T.ID_TYPU_QJ_ZRDANYCH = Z.ID_TYPU_QJ_ZRDANYCH WHERE Z.ID_QJ_ZRDANYCH = ?"),
                                  {source});
    const int kind = rows.value(0, 0).toInt();
    const bool posted = rows.value(0, 1).toInt() == 1;
    const bool shared = rows.value(0, 2).toInt() == 1;
    const QString code = rows.value(0, 4).toString().trimmed();
    // A type named "Pliki" with code "XML" gives "Pliki - XML"; a missing source or type gives
    // just the separator.
    info.kindText = rows.isEmpty() || rows.value(0, 3).isNull() ? QStringLiteral(" - ")
                                                                 : rows.value(0, 3).toString().trimmed() + QStringLiteral(" - ") + code;
    info.xml = code == QLatin1String("XML");
    // An empty source list also gets the "zadekretowane" text, since both conditions have to hold
    // for the other one.
    info.documentsText = !posted && listed ? QStringLiteral("niezadekretowane") : QStringLiteral("zadekretowane");
    info.canUpdateMetabase = !posted && listed;
    info.cooperationText = shared ? QStringLiteral("baza wspólna") : QStringLiteral("bazy rozłączne");
    // Stricter than the metabase update: the source must also be of kind 1 and share the database.
    // An unposted listed source of kind 1 with CZY_WSPOLNA_BAZA = 0 can be updated but gets no
    // example.
    info.canCreateExample = !posted && listed && kind == 1 && shared;
    return info;
}

// The position in the array is the stored status, so 2 gives "Brak procedury", the state in which
// addSchema and copySchema insert their rows. The CASE expression of the schemas list repeats
// these texts, and the two must be changed together.
QString PostingSchemas::statusText(int status)
{
    static const char *const texts[] = {"Brak modyfikacji", "Zmodyfikowana", "Brak procedury", "Nieaktualna"};
    // A status outside 0 to 3 gives an empty text instead of reading past the array.
    return status >= 0 && status < 4 ? QString::fromUtf8(texts[status]) : QString();
}

// Switches the schema's default mark and returns whether the database work succeeded. Using it on
// the current default leaves the source with no default at all.
bool PostingSchemas::toggleDefault(qint64 schema, qint64 source)
{
    return ui::sqlGuard([&] {
        // Clearing the old default and setting the new one belong together; a failure between two
        // separate commits would leave the source without a default.
        platform::sql::Transaction transaction(db());
        const bool isDefault =
            db().scalar(QStringLiteral("SELECT DOMYSLNY FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {schema}).toInt() == 1;
        // With schemas 5 (default) and 7 in one source, toggling 7 clears both and then marks 7.
        // Toggling 7 again only clears it, and 5 does not get the mark back.
        if (isDefault) {
            db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET DOMYSLNY = 0 WHERE ID_SCHEMATU = ?"), {schema});
        } else {
            // One default per source over all its fiscal years.
            db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET DOMYSLNY = 0 WHERE ID_QJ_ZRDANYCH = ?"), {source});
            db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET DOMYSLNY = 1 WHERE ID_SCHEMATU = ?"), {schema});
        }
        transaction.commit();
    });
}

// Creates the database row before the form opens, so the form has an id to work on. The row starts
// with status 2, an empty procedure name and no default mark.
qint64 PostingSchemas::addSchema(qint64 source)
{
    qint64 schema = 0;
    ui::sqlGuard([&] {
        platform::sql::Transaction transaction(db());
        // No name until the form saves one, so the row is not listed meanwhile.
        schema = db().insertReturningId(QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, OPIS, "
                                                       "NAZWA_PROCEDURY_SQL, STATUS, DOMYSLNY) VALUES (?, ?, ?, '', '', 2, 0) "
                                                       "RETURNING ID_SCHEMATU"),
                                        {source, vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE});
        // Runs in the same transaction as the insert, so the new row is committed only when its
        // initialisation has succeeded as well.
        db().call(QStringLiteral("KB_LusorIniSchematuKsiegowania"), {schema, source});
        transaction.commit();
    });
    return schema;
}

// Finds a free name by trying _1, _2 and so on within one source and fiscal year. If "FAKTURY_1"
// is taken, a copy of "FAKTURY" becomes "FAKTURY_2"; a copy of "FAKTURY_1" itself starts at
// "FAKTURY_1_1".
QString PostingSchemas::copyName(qint64 source, qint64 year, const QString &name)
{
    const QString base = name.trimmed();
    for (int n = 1;; ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n);
        // The base is shortened, never the suffix, so the name stays within 50 characters and
        // still changes with each try. A 50-character base keeps 48 characters before "_1" and 47
        // before "_10".
        const QString candidate = base.left(50 - suffix.size()) + suffix;
        // Upper case on both sides makes names that differ only in letter case count as taken.
        if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ? AND ID_LATA_OBROT = ? "
                                       "AND UPPER(NAZWA_SCHEMATU) = UPPER(?)"),
                        {source, year, candidate})
                .toInt()
            == 0)
            return candidate;
    }
}

// Duplicates a schema within its own source, firm and year, and returns the new id, or 0 when the
// original is gone or the database reports an error. It catches the error itself so that the
// message appears as plain information.
qint64 PostingSchemas::copySchema(qint64 schema)
{
    qint64 copy = 0;
    try {
        platform::sql::Transaction transaction(db());
        const auto rows = db().select(QStringLiteral("SELECT ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, COALESCE(NAZWA_SCHEMATU, ''), OPIS "
                                                     "FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"),
                                      {schema});
        if (rows.isEmpty())
            return 0;
        const QVariantList row = rows.rows.first();
        // The copy takes the description but not the procedure name, status or default mark: it
        // has no procedure of its own yet, and its source may already have a default.
        copy = db().insertReturningId(QStringLiteral("INSERT INTO QJS_SCHEMAT_KSIEGOWANIA (ID_QJ_ZRDANYCH, ID_FIRMY, ID_LATA_OBROT, "
                                                     "NAZWA_SCHEMATU, OPIS, NAZWA_PROCEDURY_SQL, STATUS, DOMYSLNY) "
                                                     "VALUES (?, ?, ?, ?, ?, '', 2, 0) RETURNING ID_SCHEMATU"),
                                      {row[0], row[1], row[2], copyName(row[0].toLongLong(), row[2].toLongLong(), row[3].toString()), row[4]});
        // The copy is initialised like any new schema before the next procedure is called for it.
        // Note the argument orders: here the schema comes before its source, there the original
        // comes before the copy.
        db().call(QStringLiteral("KB_LusorIniSchematuKsiegowania"), {copy, row[0]});
        db().call(QStringLiteral("KB_LusorPowielQJSSchematKsiegowania"), {schema, copy});
        transaction.commit();
    } catch (const platform::sql::SqlError &e) {
        ui::information(e.text());
        // By now copy may hold the id of a row that was never committed, so 0 is returned instead
        // of the variable.
        return 0;
    }
    return copy;
}

// Returns false both when the user declines and when createExampleSchema reports failure; the
// caller cannot tell them apart.
bool PostingSchemas::createExample(qint64 source)
{
    ui::MessageRequest request;
    request.kind = ui::MessageKind::Question;
    request.caption = QStringLiteral("ZQ-Telvo: Pytanie ");
    request.text = QStringLiteral("Czy chcesz utworzyć przykładowy schemat księgowania dla wybranego źródła danych ?");
    request.buttons = ui::splitButtons(ui::kButtonsYesNo);
    if (ui::Dialogs::instance().message(request) != 1)
        return false;
    return createExampleSchema(source);
}

// Brings the metabase up to date in one of two ways, depending on whether the source shares this
// database, and then shows the logged updates if there are any. It returns true only when each
// required step succeeded.
bool PostingSchemas::updateMetabase(qint64 source)
{
    // Set before the question, so it stays changed even when the user answers no.
    // BRW_SCHEMATYKSIEGOWANIA reads the same global to choose its starting row.
    GLO_ID_ZRODLA = int(source);
    if (!ui::askYes(QStringLiteral("Czy aktualizować metabazę Lusora 2?")))
        return false;
    bool shared = false;
    // The flag is read from the database again, not taken from the labels, which may be older than
    // the row.
    if (!ui::sqlGuard([&] {
            shared = db().scalar(QStringLiteral("SELECT COALESCE(CZY_WSPOLNA_BAZA, 0) FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source})
                         .toInt()
                     == 1;
        }))
        return false;
    // Despite its name this is a whole argument list, the source followed by the fiscal year, used
    // by the same procedure in both branches.
    const QVariantList year{source, vessa::DANE_LATA_OBROTOWE};
    // A shared database is updated by three procedures in one transaction. For a separate one the
    // exchange program takes the place of the first procedure, and the other two follow in their
    // own transaction.
    if (shared) {
        BusyNote note(QStringLiteral("Trwa aktualizacja metabazy ....."));
        if (!ui::sqlGuard([&] {
                platform::sql::Transaction transaction(db());
                db().call(QStringLiteral("pr_qj_AktualizujStrukturyQJD"), {source});
                db().call(QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), {source});
                db().call(QStringLiteral("pr_qj_AktualizujAnalitykiQJS"), year);
                transaction.commit();
            }))
            return false;
    } else {
        if (!ui::sqlGuard([&] {
                // The log tables are emptied before the program starts, so in this branch the
                // count at the end does not include rows from earlier runs.
                db().exec(QStringLiteral("DELETE FROM QJD_TABELA_AKTUALIZACJI"));
                db().exec(QStringLiteral("DELETE FROM QJD_TABELA_AKTUALIZACJI_PD"));
            }))
            return false;
        // A failed run ends the update here, before the two procedures that would otherwise work
        // on a metabase the program had not finished.
        if (!runExchangeProgram(QStringLiteral("2"), source, QStringLiteral("0")))
            return false;
        if (!ui::sqlGuard([&] {
                platform::sql::Transaction transaction(db());
                db().call(QStringLiteral("pr_qj_OdtworzenieQJDOdchylenKont"), {source});
                db().call(QStringLiteral("pr_qj_AktualizujAnalitykiQJS"), year);
                transaction.commit();
            }))
            return false;
    }
    int logged = 0;
    // If the count cannot be read, logged stays 0: the list of updates is not shown, but the
    // update itself still counts as done.
    ui::sqlGuard([&] { logged = db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_TABELA_AKTUALIZACJI")).toInt(); });
    if (logged > 0)
        WYKONANEAKTUALIZACJE(1);
    return true;
}

bool PostingSchemas::exportSchemas(qint64 source)
{
    return runExchangeProgram(QStringLiteral("5"), source, QString::number(vessa::DANE_LATA_OBROTOWE));
}

// Runs the import and generates a procedure for the schemas it brought. The result is the id of
// the first schema whose generation failed, for the caller to open, or 0 when there is none or the
// program did not run.
qint64 PostingSchemas::importSchemas(qint64 source)
{
    qint64 before = 0;
    // The highest id before the run is the mark for telling new schemas from old ones. If it is 40
    // and the program adds 41 and 42, the later query with ID_SCHEMATU > 40 finds those two.
    // Reading it after the run would find nothing.
    if (!ui::sqlGuard([&] { before = db().scalar(QStringLiteral("SELECT COALESCE(MAX(ID_SCHEMATU), 0) FROM QJS_SCHEMAT_KSIEGOWANIA")).toLongLong(); }))
        return 0;
    if (!runExchangeProgram(QStringLiteral("4"), source, QString::number(vessa::DANE_LATA_OBROTOWE)))
        return 0;
    // Every schema the program brought is generated, not only the newest one.
    QList<qint64> imported;
    ui::sqlGuard([&] {
        for (const QVariantList &row : db().select(QStringLiteral("SELECT ID_SCHEMATU FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU > ? "
                                                                  "AND ID_QJ_ZRDANYCH = ? ORDER BY ID_SCHEMATU"),
                                                   {before, source})
                                           .rows)
            imported << row[0].toLongLong();
    });
    // Goes in ascending id order and stops at the first failed generation. If 41 of 41 and 42
    // fails, 41 is returned and 42 is left without a generation attempt.
    for (const qint64 schema : imported) {
        // GENERUJPROCEDURE receives no schema id, so the schema has to be in QJSSK before the
        // call. One that cannot be loaded is passed over.
        if (!ui::sqlGuard([&] { return QJSSK.load(schema); }))
            continue;
        if (GENERUJPROCEDURE(1, source) != 0)
            return schema;
    }
    return 0;
}

// Lets the user choose an account in the TRABON window and stores it in the given analytic row.
// The choice comes back through trabon globals, as the window takes no arguments.
bool PostingSchemas::pickAccount(qint64 analytic)
{
    // A number left from an earlier choice would otherwise look like the result of this one when
    // the user closes the window without choosing.
    trabon::DANE_NUMER_KONTA.clear();
    trabon::DANE_STATUS_WYBORU = 0;
    trabon::FLAGA_POKAZ_B_WYBIERZ = 1;
    trabon::TRABON();
    const QString account = trabon::DANE_NUMER_KONTA.trimmed();
    trabon::DANE_NUMER_KONTA.clear();
    // An empty number means no choice was made, so the stored account stays; emptying it is the
    // task of clearAccount.
    if (account.isEmpty())
        return false;
    // The number is cut to 48 characters, the same limit as in the entry field and in setAccount.
    return ui::sqlGuard(
        [&] { db().exec(QStringLiteral("UPDATE QJS_ANALITYKA SET KONTO = ? WHERE ID_ANALITYKI = ?"), {account.left(48), analytic}); });
}

// Stores a typed account. With checkChart set, an account missing from the firm's chart for the
// current fiscal year is refused with a message; without it any text is accepted.
bool PostingSchemas::setAccount(qint64 analytic, const QString &account, bool checkChart)
{
    const QString typed = account.trimmed();
    int missing = 0;
    if (!ui::sqlGuard([&] {
            // The procedure's first value is 0 for a known account. The lookup runs even when its
            // answer will not be used, so a database error here stops the change in either mode.
            missing = db().call(QStringLiteral("SZUKAJ_KONTA"), {vessa::DANE_ID_FIRMY, vessa::DANE_LATA_OBROTOWE, typed, 1}).value(0, 0).toInt();
        }))
        return false;
    // An empty entry passes despite the check, which lets the user remove an account by confirming
    // an empty field.
    if (missing != 0 && !typed.isEmpty() && checkChart) {
        ui::information(QStringLiteral("Takie konto nie istnieje w planie kont!"));
        return false;
    }
    return ui::sqlGuard(
        [&] { db().exec(QStringLiteral("UPDATE QJS_ANALITYKA SET KONTO = ? WHERE ID_ANALITYKI = ?"), {typed.left(48), analytic}); });
}

// Stores an empty string and keeps the row, so the value remains listed and can get a new account.
bool PostingSchemas::clearAccount(qint64 analytic)
{
    return ui::sqlGuard([&] { db().exec(QStringLiteral("UPDATE QJS_ANALITYKA SET KONTO = '' WHERE ID_ANALITYKI = ?"), {analytic}); });
}

// Removes the whole analytic value behind the selected row, not just that row. All rows with the
// same value id go, whatever their fiscal year, although the list shows only the current year.
bool PostingSchemas::removeValue(qint64 analytic)
{
    QString name;
    qint64 value = 0;
    if (!ui::sqlGuard([&] {
            // The list is keyed by the id of the account row, so the value's own id has to be
            // looked up before anything can be deleted by it.
            const auto rows = db().select(QStringLiteral("SELECT ID_WARTOSCI_ANALITYKI, NAZWA_OBIEKTU FROM V_QJS_ANALITYKA1 WHERE ID_ANALITYKI = ?"),
                                          {analytic});
            value = rows.value(0, 0).toLongLong();
            name = rows.value(0, 1).toString().trimmed();
        })
        || value == 0)
        return false;
    if (ui::question(QStringLiteral("Czy usunąć wartość analityki %1 wraz z jej kontami?").arg(name), ui::kButtonsYesNo, 2) != 1)
        return false;
    return ui::sqlGuard([&] {
        platform::sql::Transaction transaction(db());
        // The account rows refer to the value by its id, so they are deleted before it, and one
        // transaction keeps either deletion from standing alone.
        db().exec(QStringLiteral("DELETE FROM QJS_ANALITYKA WHERE ID_WARTOSCI_ANALITYKI = ?"), {value});
        db().exec(QStringLiteral("DELETE FROM QJD_WARTOSC_ANALITYKI WHERE ID_WARTOSCI_ANALITYKI = ?"), {value});
        transaction.commit();
    });
}

// Fills the accounts of one kind of analytic from another kind of analytic, matching values by
// name. Copying a kind onto itself is refused, as it has nothing to transfer.
bool PostingSchemas::pasteAccounts(qint64 copiedKind, qint64 kind)
{
    if (copiedKind == kind) {
        ui::information(QStringLiteral("Brak możliwości skopiowania wartości kont|między tym samym rodzajem analityki!"));
        return false;
    }
    // Values correspond by name; the accounts of the same fiscal year are taken.
    const QString sameValue = QStringLiteral("FROM QJS_ANALITYKA A2 JOIN QJD_WARTOSC_ANALITYKI W2 ON W2.ID_WARTOSCI_ANALITYKI = A2.ID_WARTOSCI_ANALITYKI "
                                             "JOIN QJD_WARTOSC_ANALITYKI W1 ON W1.NAZWA = W2.NAZWA "
                                             "WHERE A2.ID_RODZAJU_ANALITYKI = ? AND W1.ID_WARTOSCI_ANALITYKI = QJS_ANALITYKA.ID_WARTOSCI_ANALITYKI "
                                             "AND A2.ID_LATA_OBROT = QJS_ANALITYKA.ID_LATA_OBROT");
    return ui::sqlGuard([&] {
        // Both %1 marks receive the same fragment, and each holds one placeholder, hence the order
        // copied kind, target kind, copied kind. EXISTS keeps the account of a value without a
        // namesake; without it that account would become NULL. MIN reduces several matches to one,
        // so "201-1" and "201-2" give "201-1".
        db().exec(QStringLiteral("UPDATE QJS_ANALITYKA SET KONTO = (SELECT MIN(A2.KONTO) %1) WHERE ID_RODZAJU_ANALITYKI = ? "
                                 "AND EXISTS (SELECT 1 %1)")
                      .arg(sameValue),
                  {copiedKind, kind, copiedKind});
    });
}

// The window.

PostingSchemasBrowser::PostingSchemasBrowser(bool picker, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("Brw_SchematyKsiegowania"), std::move(services), parent), m_picker(picker)
{
    setWindowTitle(QStringLiteral("Lusor 2 - Schematy księgowania"));
    setHelpTopic(QStringLiteral("13_01_Nowy_lusor.htm"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Schematy księgowania i analityki"), this);

    // Group 0: the schema tab's, 1: the fixed-account tabs'; their keys act only on their tabs.
    auto makeButton = [this](const QString &text, const QKeySequence &key, std::function<void()> action, int group = -1) {
        // The tab is checked when the action runs, because a shortcut is not tied to what is
        // visible. On tab 2 a group 1 action runs (false == false) and a group 0 action does not
        // (true == false). Group -1 skips the check, which is why those buttons can be made before
        // m_tabs exists.
        QPushButton *button = actionButton(text, key, [this, group, action] {
            if (group < 0 || (group == 0) == (m_tabs->currentIndex() == 0))
                action();
        });
        // The object name keeps the original text as the key for button(), even if the caption is
        // changed later.
        button->setObjectName(text);
        m_buttons << button;
        return button;
    };

    auto *top = new QHBoxLayout;
    m_sources = new ui::BrowseList(this);
    m_sources->setObjectName(QStringLiteral("ZRODLA"));
    m_sources->setSource(QStringLiteral("QJ_ZRDANYCH A"), QStringLiteral("A.ID_QJ_ZRDANYCH"),
                         {{QStringLiteral("Nazwa źródła"), QStringLiteral("A.NAZWA"), 16, QStringLiteral("@s19")},
                          {QStringLiteral("Opis"), QStringLiteral("A.OPIS"), 30, QStringLiteral("@s49")}});
    m_sources->setDefaultOrder(QStringLiteral("A.ID_FIRMY, A.ID_QJ_ZRDANYCH"));
    // Only unposted sources of the current firm are listed. A NULL in CZY_ZADEKRETOWANE does not
    // equal 0, so such a source is left out.
    m_sources->setFilter(QStringLiteral("A.ID_FIRMY = ? AND A.CZY_ZADEKRETOWANE = 0"), {vessa::DANE_ID_FIRMY},
                         ui::FilterAuthor::Program);
    m_sources->setMaximumHeight(150);
    top->addWidget(m_sources, 2);
    auto *info = new QFormLayout;
    m_kindText = new QLabel(this);
    m_documentsText = new QLabel(this);
    m_cooperationText = new QLabel(this);
    info->addRow(QStringLiteral("Rodzaj źródła danych:"), m_kindText);
    info->addRow(QStringLiteral("Rodzaj dokumentów:"), m_documentsText);
    info->addRow(QStringLiteral("Rodzaj współpracy:"), m_cooperationText);
    top->addLayout(info, 1);
    layout->addLayout(top);

    auto *sourceButtons = new QHBoxLayout;
    sourceButtons->addWidget(makeButton(QStringLiteral("Utworz przykładowy schemat"), {}, [this] { exampleClicked(); }));
    // After the refresh the current row may be the same as before and send no signal, so
    // showSource is called directly to reread the labels and schemas.
    sourceButtons->addWidget(makeButton(QStringLiteral("F5 Odśwież listę źródeł"), QKeySequence(Qt::Key_F5), [this] {
        m_sources->refresh();
        showSource();
    }));
    sourceButtons->addWidget(makeButton(QStringLiteral("Aktualizuj  metabazę"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { metabaseClicked(); }));
    sourceButtons->addWidget(makeButton(QStringLiteral("Metadefinicje"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { MetaLusor(m_source); }));
    sourceButtons->addWidget(makeButton(QStringLiteral("Definicje zmiennych"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { MetaZmienne(m_source); }));
    sourceButtons->addWidget(makeButton(QStringLiteral("Autorzy tekstów"), QKeySequence(Qt::CTRL | Qt::Key_U), [this] {
        AUTORZYTEKSTOW(m_source);
        reloadSchemas();
    }));
    sourceButtons->addStretch(1);
    layout->addLayout(sourceButtons);

    // A bare tab bar without pages: three tabs share two groups of widgets, and tabChanged decides
    // which group is visible and how its lists are filtered.
    m_tabs = new QTabBar(this);
    for (const char *tab : {"Schematy księgowania", "Konta stałe", "Pozostałe"})
        m_tabs->addTab(QString::fromUtf8(tab));
    layout->addWidget(m_tabs);

    m_schemaGroup = new QWidget(this);
    auto *schemaLayout = new QVBoxLayout(m_schemaGroup);
    schemaLayout->setContentsMargins(0, 0, 0, 0);
    m_schemas = new ui::BrowseList(m_schemaGroup);
    m_schemas->setObjectName(QStringLiteral("SCHEMATY"));
    m_schemas->setSource(QStringLiteral("QJS_SCHEMAT_KSIEGOWANIA A"), QStringLiteral("A.ID_SCHEMATU"),
                         {{QStringLiteral("Domyślny"), QStringLiteral("CASE WHEN COALESCE(A.DOMYSLNY, 0) = 1 THEN 'tak' ELSE '' END"), 6,
                           QStringLiteral("@s3"), Qt::AlignCenter, QStringLiteral("MARK")},
                          {QStringLiteral("Nazwa schematu"), QStringLiteral("A.NAZWA_SCHEMATU"), 30, QStringLiteral("@s48")},
                          {QStringLiteral("Status procedury"),
                           QStringLiteral("CASE A.STATUS WHEN 0 THEN 'Brak modyfikacji' WHEN 1 THEN 'Zmodyfikowana' WHEN 2 THEN 'Brak procedury' "
                                          "WHEN 3 THEN 'Nieaktualna' ELSE '' END"),
                           18, QStringLiteral("@s50"), {}, QStringLiteral("STATUS_PROCEDURY")},
                          {QStringLiteral("Nazwa procedury SQL"), QStringLiteral("A.NAZWA_PROCEDURY_SQL"), 24, QStringLiteral("@s98")}});
    m_schemas->setDefaultOrder(QStringLiteral("A.NAZWA_SCHEMATU"));
    // Column 2 is "Status procedury", counted from 0 in the list above. Inserting a column before
    // it means changing kStatusColumn too.
    m_schemas->setItemDelegateForColumn(kStatusColumn, new RefusedStatusDelegate(this, m_schemas));
    setList(m_schemas);
    schemaLayout->addWidget(m_schemas, 1);
    m_schemaDescription = new QLabel(m_schemaGroup);
    m_schemaDescription->setWordWrap(true);
    schemaLayout->addWidget(m_schemaDescription);
    auto *schemaButtons = new QHBoxLayout;
    schemaButtons->addWidget(makeButton(QStringLiteral("Ustaw domyślny schemat"), QKeySequence(Qt::Key_F4), [this] { defaultClicked(); }, 0));
    m_choose = chooseButton();
    // Without picker mode there is no caller waiting for a schema, so the button is not offered.
    m_choose->setVisible(m_picker);
    schemaButtons->addWidget(m_choose);
    m_insert = requestButton(ui::InsertRequest);
    m_change = requestButton(ui::ChangeRequest);
    m_delete = requestButton(ui::DeleteRequest);
    for (QPushButton *b : {m_insert, m_change, m_delete})
        schemaButtons->addWidget(b);
    schemaButtons->addWidget(makeButton(QStringLiteral("Powiel"), QKeySequence(Qt::SHIFT | Qt::Key_Insert), [this] { copyClicked(); }, 0));
    schemaButtons->addWidget(makeButton(QStringLiteral("Eksportuj"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exportClicked(); }, 0));
    schemaButtons->addWidget(makeButton(QStringLiteral("Importuj"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { importClicked(); }, 0));
    schemaButtons->addStretch(1);
    schemaLayout->addLayout(schemaButtons);
    layout->addWidget(m_schemaGroup, 1);

    m_accountGroup = new QWidget(this);
    auto *accountLayout = new QVBoxLayout(m_accountGroup);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    auto *accountLists = new QHBoxLayout;
    auto *kindsColumn = new QVBoxLayout;
    m_kindsPrompt = new QLabel(QStringLiteral("Rodzaje analityk"), m_accountGroup);
    kindsColumn->addWidget(m_kindsPrompt);
    m_kinds = new ui::BrowseList(m_accountGroup);
    m_kinds->setObjectName(QStringLiteral("RODZAJE"));
    m_kinds->setSource(QStringLiteral("QJD_RODZAJ_ANALITYKI A"), QStringLiteral("A.ID_RODZAJU_ANALITYKI"),
                       {{QStringLiteral("Rodzaj obiektu"), QStringLiteral("A.NAZWA"), 20, QStringLiteral("@s49")},
                        {QStringLiteral("Powiazane z"), QStringLiteral("COALESCE(A.NAZWA_PARENTA, '')"), 14, QStringLiteral("@s19"), {},
                         QStringLiteral("ZASOB_NADRZEDNY")},
                        {QStringLiteral("Opis"), QStringLiteral("A.OPIS"), 24, QStringLiteral("@s99")}});
    m_kinds->setDefaultOrder(QStringLiteral("A.ID_RODZAJU_ANALITYKI"));
    kindsColumn->addWidget(m_kinds, 1);
    accountLists->addLayout(kindsColumn, 1);
    auto *valuesColumn = new QVBoxLayout;
    m_valuesPrompt = new QLabel(QStringLiteral("Wartości analityk"), m_accountGroup);
    valuesColumn->addWidget(m_valuesPrompt);
    m_values = new ui::BrowseList(m_accountGroup);
    m_values->setObjectName(QStringLiteral("WARTOSCI"));
    // The account must remain the second column, because updateButtons and editAccountClicked read
    // it by position 1.
    m_values->setSource(QStringLiteral("V_QJS_ANALITYKA1 A"), QStringLiteral("A.ID_ANALITYKI"),
                        {{QStringLiteral("Obiekt"), QStringLiteral("A.NAZWA_OBIEKTU"), 26, QStringLiteral("@s48")},
                         {QStringLiteral("Konto"), QStringLiteral("A.KONTO"), 20, QStringLiteral("@s48")}});
    m_values->setDefaultOrder(QStringLiteral("A.ID_ANALITYKI"));
    valuesColumn->addWidget(m_values, 1);
    m_accountEntry = new QLineEdit(m_accountGroup);
    m_accountEntry->setObjectName(QStringLiteral("KONTO"));
    m_accountEntry->setMaxLength(48);
    m_accountEntry->hide();
    keepOwnKeys(m_accountEntry);
    connect(m_accountEntry, &QLineEdit::returnPressed, this, &PostingSchemasBrowser::acceptAccount);
    valuesColumn->addWidget(m_accountEntry);
    accountLists->addLayout(valuesColumn, 1);
    accountLayout->addLayout(accountLists, 1);
    m_checkAccount = new QCheckBox(QStringLiteral("kontroluj poprawność konta"), m_accountGroup);
    m_checkAccount->setChecked(true);
    accountLayout->addWidget(m_checkAccount);
    m_note = new QLabel(QStringLiteral("Zmiana wartości analityk oraz kont odchyleń\nzostanie uwzględniona po przegenerowaniu\n"
                                       "schematów księgowania, które je wykorzystują"),
                        m_accountGroup);
    // Appears only after the first account typed in this window has been saved; see acceptAccount.
    m_note->hide();
    accountLayout->addWidget(m_note);
    auto *accountButtons = new QHBoxLayout;
    accountButtons->addWidget(makeButton(QStringLiteral("Konta"), QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { pickAccountClicked(); }, 1));
    accountButtons->addWidget(makeButton(QStringLiteral("Wytnij"), {}, [this] { cutClicked(); }, 1));
    // The schema tab has its own "Popraw" and "Usuń"; these are told apart by their object names.
    accountButtons->addWidget(makeButton(QStringLiteral("Popraw konto"), {}, [this] { editAccountClicked(); }, 1));
    accountButtons->addWidget(makeButton(QStringLiteral("Usuń wartość"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { removeValueClicked(); }, 1));
    // The lookup uses the name given at creation, and only the visible caption becomes shorter.
    // Searching for "Popraw" or "Usuń" would not find these buttons.
    button(QStringLiteral("Popraw konto"))->setText(QStringLiteral("Popraw"));
    button(QStringLiteral("Usuń wartość"))->setText(QStringLiteral("Usuń"));
    accountButtons->addWidget(makeButton(QStringLiteral("Kopiuj"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copyKindClicked(); }, 1));
    accountButtons->addWidget(makeButton(QStringLiteral("Wklej"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { pasteKindClicked(); }, 1));
    accountButtons->addStretch(1);
    accountLayout->addLayout(accountButtons);
    m_accountGroup->hide();
    layout->addWidget(m_accountGroup, 1);

    addButtonRow(layout, {});

    // Signals are connected last, because the handlers look up buttons by name and use lists that
    // must all exist by then.
    connect(m_sources->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showSource(); });
    connect(m_schemas->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showSchema(); });
    // An open entry belongs to a value of the previous kind, so it is closed before the values
    // list changes to the new kind.
    connect(m_kinds->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        hideAccountEntry();
        m_values->setFilter(QStringLiteral("A.ID_RODZAJU_ANALITYKI = ? AND A.ID_LATA_OBROT = ?"), {m_kinds->currentId(), vessa::DANE_LATA_OBROTOWE},
                            ui::FilterAuthor::Program);
        // Filtering can leave the list without a current row, and the account buttons need one to
        // act on.
        if (m_values->currentRowNumber() < 0 && m_values->model()->rowCount() > 0)
            m_values->setCurrentRowNumber(0);
        updateButtons();
    });
    connect(m_values->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateButtons(); });
    connect(m_values, &QAbstractItemView::doubleClicked, this, [this] { editAccountClicked(); });
    connect(m_tabs, &QTabBar::currentChanged, this, &PostingSchemasBrowser::tabChanged);

    resize(980, 640);
}

// Finds a button made by makeButton by its original text, or returns null. Most callers use the
// result without a check, so the texts must match exactly, and renaming a button means changing
// its lookups too.
QPushButton *PostingSchemasBrowser::button(const QString &text) const
{
    for (QPushButton *b : m_buttons)
        if (b->objectName() == text)
            return b;
    return nullptr;
}

// Selects the given source, or the first row when the id is 0 or not in the list.
void PostingSchemasBrowser::moveTo(qint64 source)
{
    const int row = source > 0 ? m_sources->browseModel()->rowOfId(source) : -1;
    if (m_sources->model()->rowCount() > 0)
        m_sources->setCurrentRowNumber(row >= 0 ? row : 0);
    // Called directly because neither an empty list nor an unchanged row sends a selection signal,
    // and the labels and buttons still have to be set.
    showSource();
}

// The one place where the current source changes. It updates the labels and the two source
// buttons, then reloads what depends on the source.
void PostingSchemasBrowser::showSource()
{
    // Must be set first: reloadSchemas and tabChanged both filter by m_source.
    m_source = m_sources->currentId();
    GLO_ID_ZRODLA_SCHEMATOW = int(m_source);
    const bool listed = m_sources->model()->rowCount() > 0;
    // If the query fails, the labels and buttons are set from this fresh object and not from the
    // previous source's data.
    PostingSchemas::SourceInfo info;
    ui::sqlGuard([&] { info = PostingSchemas::sourceInfo(m_source, listed); });
    m_kindText->setText(info.kindText);
    m_documentsText->setText(info.documentsText);
    m_cooperationText->setText(info.cooperationText);
    // The two spaces in the text are part of the key and must match the makeButton call.
    QPushButton *metabase = button(QStringLiteral("Aktualizuj  metabazę"));
    metabase->setVisible(!info.xml);
    metabase->setEnabled(info.canUpdateMetabase);
    button(QStringLiteral("Utworz przykładowy schemat"))->setEnabled(info.canCreateExample);
    reloadSchemas();
    // Run again for the unchanged tab, so the kinds and values on the account tabs are filtered by
    // the new source.
    tabChanged(m_tabs->currentIndex());
}

void PostingSchemasBrowser::showSchema()
{
    QString description;
    ui::sqlGuard([&] {
        description =
            db().scalar(QStringLiteral("SELECT OPIS FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {m_schemas->currentId()}).toString();
    });
    // Why a run would refuse the schema's procedure, for the one who reads the list.
    const QString refusal = refusalOf(m_schemas->currentRowNumber());
    // A refused schema shows its description with the reason on a new line, the same text as the
    // tooltip in the status column.
    m_schemaDescription->setText(refusal.isEmpty() ? description : description + QLatin1Char('\n') + refusal);
    updateButtons();
}

// Goes from row to schema id to reason, so sorting or filtering the list cannot attach a reason to
// the wrong schema. An empty text means not refused.
QString PostingSchemasBrowser::refusalOf(int row) const { return m_refused.value(m_schemas->browseModel()->idAt(row)); }

// Rereads the refusals and then the list, in that order, because painting the status column and
// showSchema both read m_refused.
void PostingSchemasBrowser::reloadSchemas()
{
    // Cleared even when no source is selected or the query fails, so reasons from the previous
    // source do not remain.
    m_refused.clear();
    if (m_source > 0)
        ui::sqlGuard([&] {
            // Each returned row holds a schema id and the reason for its refusal.
            for (const QVariantList &row : db().call(QStringLiteral("ZQ_OdrzuconeProcedury"), {m_source, vessa::DANE_LATA_OBROTOWE}).rows)
                m_refused.insert(row.value(0).toLongLong(), row.value(1).toString());
        });
    m_schemas->setFilter(QStringLiteral("A.ID_QJ_ZRDANYCH = ? AND A.ID_LATA_OBROT = ? AND A.NAZWA_SCHEMATU IS NOT NULL"),
                         {m_source, vessa::DANE_LATA_OBROTOWE}, ui::FilterAuthor::Program);
    // The model knows nothing of m_refused. When only a refusal changes, no model signal asks for
    // a repaint, so it is requested here.
    m_schemas->viewport()->update();
    if (m_schemas->currentRowNumber() < 0 && m_schemas->model()->rowCount() > 0)
        m_schemas->setCurrentRowNumber(0);
    // Called even when the current row has not moved, because its description or refusal may have
    // changed.
    showSchema();
}

// Derives the button states from the contents of the lists, so it can be called after any change
// and in any order with the refreshes.
void PostingSchemasBrowser::updateButtons()
{
    const bool sources = m_sources->model()->rowCount() > 0;
    const bool schemas = m_schemas->model()->rowCount() > 0;
    m_insert->setEnabled(sources);
    m_change->setEnabled(schemas);
    m_delete->setEnabled(schemas);
    m_choose->setEnabled(schemas);
    button(QStringLiteral("Importuj"))->setEnabled(sources);
    button(QStringLiteral("Powiel"))->setEnabled(schemas);
    button(QStringLiteral("Eksportuj"))->setEnabled(schemas);
    button(QStringLiteral("Ustaw domyślny schemat"))->setEnabled(schemas);
    button(QStringLiteral("Metadefinicje"))->setEnabled(sources);
    button(QStringLiteral("Definicje zmiennych"))->setEnabled(sources);
    button(QStringLiteral("Autorzy tekstów"))->setEnabled(sources);
    const bool values = m_values->model()->rowCount() > 0 && m_values->currentId() > 0;
    for (const char *text : {"Konta", "Popraw konto", "Usuń wartość", "Kopiuj", "Wklej"})
        button(QString::fromUtf8(text))->setEnabled(values);
    QString account;
    if (values)
        account = m_values->model()->data(m_values->model()->index(m_values->currentRowNumber(), 1)).toString().trimmed();
    // Cutting needs an account to remove, so this button also requires a non-empty one, unlike the
    // other five.
    button(QStringLiteral("Wytnij"))->setEnabled(values && !account.isEmpty());
}

// Puts the schema into the global QJSSK, replacing the one there. An id of 0 or less, such as that
// of an empty list, gives false without a query.
bool PostingSchemasBrowser::loadSchema(qint64 schema)
{
    return schema > 0 && ui::sqlGuard([&] { return QJSSK.load(schema); });
}

// Opens the form for the schema already in QJSSK. The form takes no arguments: it gets the request
// through one global and answers through another.
int PostingSchemasBrowser::openForm(int request)
{
    vessa::GLOBALREQUEST = request;
    UPD_SCHEMATKSIEGOWANIA();
    const int response = vessa::GLOBALRESPONSE;
    // Reset so that the next window reading this global does not take the finished request for its
    // own.
    vessa::GLOBALREQUEST = 0;
    return response;
}

// Handles insert, change and delete for the schema tab only; on the account tabs, or without a
// source, it does nothing.
void PostingSchemasBrowser::request(int request)
{
    if (m_source <= 0 || m_tabs->currentIndex() != 0)
        return;
    if (request == ui::InsertRequest) {
        // Insert first creates the row and then opens it in the form as a new record, so a failed
        // insert ends before any form appears.
        const qint64 schema = PostingSchemas::addSchema(m_source);
        if (!loadSchema(schema))
            return;
        openForm(vessa::InsertRecord);
    } else {
        if (!loadSchema(m_schemas->currentId()))
            return;
        // The request number is passed on as it is, so the ui and vessa values for change and
        // delete must stay the same.
        openForm(request);
    }
    reloadSchemas();
}

// Hands the chosen schema to the caller by leaving it loaded in QJSSK. If loading fails the window
// stays open.
void PostingSchemasBrowser::choose()
{
    if (!m_picker || m_tabs->currentIndex() != 0 || !loadSchema(m_schemas->currentId()))
        return;
    closeWith(ui::Completed);
}

// Closing a picker without choosing counts as cancelled, whereas plain browsing has nothing to
// choose and ends as completed.
void PostingSchemasBrowser::closeClicked() { closeWith(m_picker ? ui::Cancelled : ui::Completed); }

void PostingSchemasBrowser::defaultClicked()
{
    if (m_schemas->currentId() > 0 && PostingSchemas::toggleDefault(m_schemas->currentId(), m_source))
        m_schemas->refresh();
}

void PostingSchemasBrowser::copyClicked()
{
    // An id of 0 means copySchema made no copy, and then no form opens. A copy that exists is
    // edited as a new record, so its generated name can be changed at once.
    const qint64 copy = PostingSchemas::copySchema(m_schemas->currentId());
    if (copy <= 0 || !loadSchema(copy))
        return;
    openForm(vessa::InsertRecord);
    reloadSchemas();
}

void PostingSchemasBrowser::exampleClicked()
{
    PostingSchemas::createExample(m_source);
    reloadSchemas();
}

void PostingSchemasBrowser::metabaseClicked()
{
    if (PostingSchemas::updateMetabase(m_source)) {
        // The metabase update may change the analytic kinds and values, so both lists are reread;
        // the schemas are not.
        m_kinds->refresh();
        m_values->refresh();
    }
}

void PostingSchemasBrowser::exportClicked() { PostingSchemas::exportSchemas(m_source); }

void PostingSchemasBrowser::importClicked()
{
    const qint64 failed = PostingSchemas::importSchemas(m_source);
    // The list is reloaded before the form opens, so the imported schemas are already there behind
    // it, and again afterwards to show the corrections.
    reloadSchemas();
    // A schema that did not generate opens for correction.
    if (failed > 0 && loadSchema(failed)) {
        openForm(vessa::ChangeRecord);
        reloadSchemas();
    }
}

// Switches between the schema group and the account group. Tabs 1 and 2 share the same lists,
// which get other headings and another filter.
void PostingSchemasBrowser::tabChanged(int tab)
{
    hideAccountEntry();
    m_schemaGroup->setVisible(tab == 0);
    m_accountGroup->setVisible(tab != 0);
    if (tab == 0)
        return;
    m_kindsPrompt->setText(tab == 1 ? QStringLiteral("Rodzaje analityk") : QStringLiteral("Rodzaje kont"));
    m_valuesPrompt->setText(tab == 1 ? QStringLiteral("Wartości analityk") : QStringLiteral("Wartości kont"));
    // Tab 1 takes the kinds other than 'ODC', tab 2 only those. COALESCE keeps kinds without a
    // code on tab 1, because NULL <> 'ODC' is not true in SQL and would drop them from both tabs.
    m_kinds->setFilter(tab == 1 ? QStringLiteral("A.ID_QJ_ZRDANYCH = ? AND COALESCE(A.KOD, '') <> 'ODC'")
                                : QStringLiteral("A.ID_QJ_ZRDANYCH = ? AND A.KOD = 'ODC'"),
                       {m_source}, ui::FilterAuthor::Program);
    // Keeps the current row if there is one, otherwise takes the first: qMax(0, -1) is 0.
    if (m_kinds->model()->rowCount() > 0)
        m_kinds->setCurrentRowNumber(qMax(0, m_kinds->currentRowNumber()));
    // Set here as well as in the row handler of m_kinds, because that handler does not run when
    // the current row stays the same or the list is empty.
    m_values->setFilter(QStringLiteral("A.ID_RODZAJU_ANALITYKI = ? AND A.ID_LATA_OBROT = ?"), {m_kinds->currentId(), vessa::DANE_LATA_OBROTOWE},
                        ui::FilterAuthor::Program);
    if (m_values->model()->rowCount() > 0)
        m_values->setCurrentRowNumber(qMax(0, m_values->currentRowNumber()));
    updateButtons();
}

void PostingSchemasBrowser::pickAccountClicked()
{
    if (m_values->currentId() > 0 && PostingSchemas::pickAccount(m_values->currentId()))
        m_values->refresh();
    updateButtons();
}

void PostingSchemasBrowser::cutClicked()
{
    if (m_values->currentId() > 0 && PostingSchemas::clearAccount(m_values->currentId()))
        m_values->refresh();
    updateButtons();
}

// Opens the entry field below the list with the current account in it. Nothing is stored until
// Enter leads to acceptAccount.
void PostingSchemasBrowser::editAccountClicked()
{
    if (m_values->currentId() <= 0)
        return;
    m_accountEntry->setText(m_values->model()->data(m_values->model()->index(m_values->currentRowNumber(), 1)).toString().trimmed());
    m_accountEntry->show();
    // Choosing from the chart is blocked while an account is being typed, and hideAccountEntry
    // enables it again.
    button(QStringLiteral("Konta"))->setEnabled(false);
    m_accountEntry->setFocus();
}

// Saves the typed account and closes the entry. This happens after a refusal too, so a rejected
// text is dropped and the user has to start the edit again.
void PostingSchemasBrowser::acceptAccount()
{
    // The order of the two conditions matters. setAccount has to run every time; with
    // m_accountChanged tested first, the second and later accounts would not be saved. The flag
    // only makes the note appear once.
    if (PostingSchemas::setAccount(m_values->currentId(), m_accountEntry->text(), m_checkAccount->isChecked()) && !m_accountChanged) {
        m_accountChanged = true;
        m_note->show();
    }
    hideAccountEntry();
    m_values->refresh();
    m_values->setFocus();
    updateButtons();
}

// Closes the entry and drops its text without saving, so acceptAccount reads the text before
// calling it. Changing the tab or the analytic kind also ends an edit this way.
void PostingSchemasBrowser::hideAccountEntry()
{
    m_accountEntry->hide();
    m_accountEntry->clear();
    if (QPushButton *accounts = button(QStringLiteral("Konta")))
        accounts->setEnabled(m_values->currentId() > 0);
}

void PostingSchemasBrowser::removeValueClicked()
{
    if (m_values->currentId() > 0 && PostingSchemas::removeValue(m_values->currentId()))
        m_values->refresh();
    updateButtons();
}

// Remembers only the kind's id. The accounts are read when pasting, so changes made between
// copying and pasting are included.
void PostingSchemasBrowser::copyKindClicked() { m_copiedKind = m_kinds->currentId(); }

void PostingSchemasBrowser::pasteKindClicked()
{
    if (PostingSchemas::pasteAccounts(m_copiedKind, m_kinds->currentId()))
        m_values->refresh();
    updateButtons();
}

// Opens the browser, as a picker when the caller has set GLOBALREQUEST to SelectRecord. The mode
// and the answer travel through globals because the function has neither parameters nor a result.
void BRW_SCHEMATYKSIEGOWANIA()
{
    const bool picker = vessa::GLOBALREQUEST == vessa::SelectRecord;
    // Set before the early returns, so a caller sees a cancelled request when no window of its own
    // was opened.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current())
        return;
    ui::SingleInstance instance(GLO_WATEK_SCHEMATY, picker);
    // When the request has been handed over, no second browser is created here.
    if (instance.handedOver())
        return;
    // Cleared only after picker has been read, so that windows opened from the browser do not find
    // SelectRecord and act as pickers.
    vessa::GLOBALREQUEST = 0;
    PostingSchemasBrowser browser(picker, windowServices());
    instance.setWindow(&browser);
    // Starts on the source last put in this global, for example by updateMetabase; an id that is
    // not listed leads to the first row.
    browser.moveTo(GLO_ID_ZRODLA);
    browser.run();
}

namespace {
// A constant at namespace scope, so the function is registered under this name during static
// initialisation, without an explicit call.
const ExportRegistrar browserExport(QStringLiteral("BRW_SCHEMATYKSIEGOWANIA"), BRW_SCHEMATYKSIEGOWANIA);
} // namespace

} // namespace lusor1
