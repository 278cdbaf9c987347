/*
 * Lists the firm's data sources in a window where the user can choose, edit, delete, mark as
 * default or update one. ZRODLADANYCH_BRW() runs it: DataSourceList::load() reads kind ids and
 * product flags first, because the window's filter is built from them. The window turns keys,
 * clicks and buttons into calls on DataSourceList, which does the SQL work, and then refreshes its
 * rows. Results travel through globals: GLO_ID_ZRODLA holds the current source, ZRD the record
 * being edited, and GLOBALREQUEST and GLOBALRESPONSE the exchange with the edit form.
 */
#include "DataSourcesBrowser.h"

#include "BusyNote.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/RowMarks.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/OutsidePrograms.h"
#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::runtime::OutsidePrograms;
using platform::sql::Database;
using platform::ui::sqlGuard;

namespace {

// The default-mark column draws the box icons instead of the flag.
class DefaultMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the cell in two passes: first the style's normal item without text, so that selection
    // and background stay, then the icon centred on top.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // Must follow initStyleOption(), which fills in the text from the model; otherwise the
        // digit would show behind the icon.
        plain.text.clear();
        const QWidget *view = option.widget;
        (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &plain, painter, view);
        const bool on = index.data(Qt::EditRole).toInt() == 1;
        const QIcon icon(on ? markedIconPath() : unmarkedIconPath());
        // The icon keeps a one-pixel margin above and below and stops at 16: a row 14 high gives
        // 12, a row 30 high gives 16.
        const int side = qMin(option.rect.height() - 2, 16);
        icon.paint(painter, QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side));
    }
};

// The column of the hidden source id, read back for the selected row.
enum Column { MarkColumn = 0, NameColumn, KindColumn, CooperationColumn, DocumentsColumn, KindIdColumn, SharedColumn, PostedColumn,
              // The values are positions in the column list that buildWidgets() gives to
              // setSource(), so a column added or moved there must be added or moved here too.
              IdColumn, FirmColumn };

} // namespace

bool DataSourceList::load()
{
    return sqlGuard([this] {
        auto kindId = [](const char *code) {
            // MIN makes the query return one row even when no kind has this code. RTRIM is needed
            // because the stored codes can carry trailing blanks.
            return db().scalar(QStringLiteral("SELECT MIN(ID_TYPU_QJ_ZRDANYCH) FROM QJ_TYP_ZRDANYCH WHERE RTRIM(SKROT) = ?"),
                               {QString::fromLatin1(code)})
                .toInt();
        };
        m_nwKind = kindId("NW");
        m_vwKind = kindId("VW");
        m_pwKind = kindId("PW");
        // A product counts as used only when its flag is exactly 1.
        const auto firm = db().select(QStringLiteral("SELECT NOX, KORD2000, PELT FROM FIRMA WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
        m_nox = firm.value(0, 0).toInt() == 1;
        m_kord2000 = firm.value(0, 1).toInt() == 1;
        m_pelt = firm.value(0, 2).toInt() == 1;
    });
}

// The alias A here and in moduleFilter() is the one that buildWidgets() gives QJ_ZRDANYCH in the
// list's source.
QString DataSourceList::condition() const { return QStringLiteral("A.ID_FIRMY = %1").arg(vessa::DANE_ID_FIRMY); }

QString DataSourceList::filter() const { return moduleFilter(m_nwKind, m_vwKind, m_pwKind, m_nox, m_kord2000, m_pelt); }

// Sources with separate databases pass whatever their kind; a shared one passes only if its kind
// belongs to no unused product. With kinds 3, 5 and 7 and only nox used, the result is
// "+A.CZY_WSPOLNA_BAZA=0 OR (A.CZY_WSPOLNA_BAZA=1 AND A.ID_TYPU_QJ_ZRDANYCH<>5 AND
// A.ID_TYPU_QJ_ZRDANYCH<>7)". A shared source whose kind is NULL drops out as soon as one product
// is unused, since NULL<>5 is not true in SQL.
QString DataSourceList::moduleFilter(int nwKind, int vwKind, int pwKind, bool nox, bool kord2000, bool pelt)
{
    QStringList conditions;
    const struct {
        bool used;
        int kind;
    } products[] = {{nox, nwKind}, {kord2000, vwKind}, {pelt, pwKind}};
    for (const auto &p : products)
        if (!p.used)
            conditions << QStringLiteral("A.ID_TYPU_QJ_ZRDANYCH<>%1").arg(p.kind);
    if (conditions.isEmpty())
        return {};
    return QStringLiteral("+A.CZY_WSPOLNA_BAZA=0 OR (A.CZY_WSPOLNA_BAZA=1 AND %1)").arg(conditions.join(QStringLiteral(" AND ")));
}

QString DataSourceList::helpTopic()
{
    return vessa::DANE_CZY_WERSJA_BUDZET == 1 ? QStringLiteral("budzet_12_00a_definiowanie_zrodel_danych.htm")
                                              : QStringLiteral("12_00a_definiowanie_zrodel_danych.htm");
}

bool DataSourceList::canUpdateMetabase(const DataSourceRecord &source, const QString &kindText)
{
    // The id test rejects the empty record that current() returns without a selection. The text
    // searched is the whole displayed kind, name and code together, and the case of the letters
    // matters.
    return source.id != 0 && source.posted == 0 && kindText.contains(QLatin1String("NW"));
}

// Works on the row as it is in the database now, not as the list shows it; a row that is gone
// gives false before anything is written.
bool DataSourceList::toggleDefault(qint64 source)
{
    return sqlGuard([source] {
        const std::optional<DataSourceRecord> row = readDataSource(source);
        if (!row)
            return false;
        // Clearing the group and setting the new mark must succeed together, or a failure in
        // between would leave the group without its default.
        platform::sql::Transaction transaction(db());
        if (row->isDefault == 1) {
            db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 0 WHERE ID_QJ_ZRDANYCH = ?"), {source});
        } else {
            // One default exists per firm, kind, document type and cooperation type. If 4 is the
            // default and 9 is toggled in the same group, both go to 0 here and 9 is then set to
            // 1; toggling 9 again only clears it, leaving no default.
            db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 0 WHERE ID_FIRMY = ? AND ID_TYPU_QJ_ZRDANYCH = ? "
                                     "AND CZY_ZADEKRETOWANE = ? AND CZY_WSPOLNA_BAZA = ?"),
                      {row->firm, row->kind, row->posted, row->shared});
            db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 1 WHERE ID_QJ_ZRDANYCH = ?"), {source});
        }
        transaction.commit();
        return true;
    });
}

// The browser's constructor reads this global again to place the selection on the same source at
// the next opening.
void DataSourceList::select(qint64 source) { GLO_ID_ZRODLA = int(source); }

// A shared source is updated by procedures in this database, a separate one by an outside program.
// The source becomes the current one even if the user then declines the question.
void DataSourceList::updateMetabase(qint64 source)
{
    GLO_ID_ZRODLA = int(source);
    if (ui::question(QStringLiteral("Czy aktualizować metabazę Lusora?"), ui::kButtonsYesNo, 1) != 1)
        return;
    sqlGuard([source] {
        const std::optional<DataSourceRecord> row = readDataSource(source);
        if (!row)
            return;
        // Both routes end with this step, and it runs only after the structures have been updated.
        auto updateFixedAccounts = [source] {
            db().call(QStringLiteral("KB_LusorAktualizujQJS_ANALITYKA"), {source, vessa::DANE_LATA_OBROTOWE});
        };
        if (row->shared == 1) {
            {
                // The inner block destroys the note before the message or the history window below
                // opens.
                BusyNote note(QStringLiteral("Trwa aktualizacja metabazy ....."));
                db().call(QStringLiteral("KB_LusorAktualizujStrukturyQJD"), {source, 0, 1});
                updateFixedAccounts();
            }
            // An empty table means the procedure found nothing to change; otherwise the history
            // export is opened, if one is registered under that name.
            if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_TABELA_AKTUALIZACJI")).toInt() == 0)
                ui::information(QStringLiteral("Struktury nie wymagały aktualizacji!"));
            else if (const auto *history = exports().find(QStringLiteral("WYKONANEAKTUALIZACJE")))
                history->call({QStringLiteral("1")});
            return;
        }
        // The program gets the user's number, never a password.
        const OutsidePrograms::Result result = OutsidePrograms::run(
            QStringLiteral("xml_lusor.exe"), {vessa::GGG_SERWER, vessa::GGG_BAZA, QString::number(vessa::DANE_ID_UZYTKOWNIKA_NR),
                                              QString::number(vessa::DANE_ID_FIRMY), QStringLiteral("2"), QString::number(source)});
        // When the program did not finish, its message is shown and the fixed accounts are left as
        // they were.
        if (!result.finished()) {
            ui::warning(result.message);
            return;
        }
        updateFixedAccounts();
    });
}

// Calls the same export as updateMetabase(), with "2" instead of "1"; it does nothing when that
// export is not registered.
void DataSourceList::showLastUpdate()
{
    if (const auto *history = exports().find(QStringLiteral("WYKONANEAKTUALIZACJE")))
        history->call({QStringLiteral("2")});
}

bool DataSourceList::regenerateViews(qint64 source)
{
    if (!sqlGuard([source] {
            // The flag is committed together with the procedure's work, so AKTYWNY_VIEWS is not
            // set to 1 when generating the views fails.
            platform::sql::Transaction transaction(db());
            db().call(QStringLiteral("pr_qj_GenWidokiImp"), {source});
            db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS=1 WHERE ID_QJ_ZRDANYCH=?"), {source});
            transaction.commit();
        }))
        return false;
    ui::information(QStringLiteral("Widoki SQL dla źródła zostały ponownie wygenerowane."));
    return true;
}

bool DataSourceList::regenerateExportProcedures(qint64 source)
{
    int generated = 0;
    if (!sqlGuard([&] {
            const std::optional<DataSourceRecord> row = readDataSource(source);
            // A missing row or a source with a separate database ends here with false and without
            // a message.
            if (!row || row->shared != 1)
                return false;
            // The procedure takes no source id: the source only decides whether it may run. The
            // first cell of its result is taken as the number of procedures written.
            generated = db().call(QStringLiteral("pr_imp_GenTransferProcTelvo")).value(0, 0).toInt();
            return true;
        }))
        return false;
    if (generated == 0) {
        // Success is reported only for procedures that were really written.
        ui::information(QStringLiteral("Źródło nie ma procedur eksportujących do wygenerowania."));
        return false;
    }
    ui::information(QStringLiteral("Procedury eksportujące zostały ponownie wygenerowane."));
    return true;
}

// Passes the record through ZRD and the request through GLOBALREQUEST, so both must be set before
// the form is called.
int DataSourceList::edit(int request, qint64 source)
{
    if (request == vessa::InsertRecord) {
        // Resets what an earlier edit left in ZRD, so that a new source starts from the defaults.
        ZRD = DataSourceRecord{};
    } else {
        std::optional<DataSourceRecord> row;
        // If the read fails or the row has been deleted meanwhile, the form does not open and the
        // caller sees a cancelled request.
        if (!sqlGuard([&] { row = readDataSource(source); }) || !row)
            return vessa::RequestCancelled;
        ZRD = *row;
    }
    vessa::GLOBALREQUEST = request;
    ZRODLADANYCH_UPD();
    return vessa::GLOBALRESPONSE;
}

// The window.

DataSourcesBrowser::DataSourcesBrowser(DataSourceList &logic, bool selecting, Services services, QWidget *parent)
    : ui::BrowseWindow(QStringLiteral("ZrodlaDanych_Brw"), std::move(services), parent), m_logic(logic), m_selecting(selecting)
{
    setWindowTitle(QStringLiteral("Źródła danych"));
    setHelpTopic(DataSourceList::helpTopic());
    resize(760, 420);
    // The order matters: refresh() needs the widgets, and moveTo() can find the current source
    // only among rows already loaded.
    buildWidgets();
    refresh();
    moveTo(GLO_ID_ZRODLA);
}

void DataSourcesBrowser::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    // The left join keeps sources without a matching kind, and the CASE gives them an empty text
    // instead of NULL. canUpdateMetabase() searches this same text for "NW".
    const QString kindText = QStringLiteral("CASE WHEN T.ID_TYPU_QJ_ZRDANYCH IS NULL THEN '' "
                                            "ELSE RTRIM(T.NAZWA) || ' - ' || RTRIM(T.SKROT) END");
    // The columns of width 0 carry the raw ids and flags that current() needs, since the visible
    // columns show only texts for them.
    m_list->setSource(QStringLiteral("QJ_ZRDANYCH A LEFT JOIN QJ_TYP_ZRDANYCH T ON T.ID_TYPU_QJ_ZRDANYCH = A.ID_TYPU_QJ_ZRDANYCH"),
                      QStringLiteral("A.ID_QJ_ZRDANYCH"),
                      {{QString(), QStringLiteral("A.DOMYSLNE"), 3, QStringLiteral("@n1")},
                       {QStringLiteral("Nazwa źródła"), QStringLiteral("A.NAZWA"), 20, QStringLiteral("@s19")},
                       {QStringLiteral("Typ źródła"), kindText, 30, QStringLiteral("@s60")},
                       {QStringLiteral("Rodzaj współpracy"),
                        QStringLiteral("CASE WHEN A.CZY_WSPOLNA_BAZA = 1 THEN 'wspólna baza' ELSE 'rozłączne bazy' END"), 16,
                        QStringLiteral("@s20")},
                       {QStringLiteral("Rodzaj dokumentów"),
                        QStringLiteral("CASE WHEN A.CZY_ZADEKRETOWANE = 1 THEN 'zadekretowane' ELSE 'niezadekretowane' END"), 16,
                        QStringLiteral("@s20")},
                       {QString(), QStringLiteral("A.ID_TYPU_QJ_ZRDANYCH"), 0, QStringLiteral("@n3")},
                       {QString(), QStringLiteral("A.CZY_WSPOLNA_BAZA"), 0, QStringLiteral("@n1")},
                       {QString(), QStringLiteral("A.CZY_ZADEKRETOWANE"), 0, QStringLiteral("@n1")},
                       {QString(), QStringLiteral("A.ID_QJ_ZRDANYCH"), 0, QStringLiteral("@n10")},
                       {QString(), QStringLiteral("A.ID_FIRMY"), 0, QStringLiteral("@n10")}},
                      m_logic.condition());
    // The table's key within the firm.
    m_list->setDefaultOrder(QStringLiteral("A.ID_FIRMY, A.ID_QJ_ZRDANYCH"));
    // The view does not take ownership of a column delegate, so the list is made its parent.
    m_list->setItemDelegateForColumn(MarkColumn, new DefaultMarkDelegate(m_list));
    // Key presses arrive at the list itself but mouse presses at its viewport, so eventFilter()
    // has to watch both.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    setList(m_list);
    layout->addWidget(m_list, 1);

    auto *legend = new QHBoxLayout;
    auto *legendIcon = new QLabel(this);
    legendIcon->setPixmap(QIcon(markedIconPath()).pixmap(16, 16));
    auto *legendText = new QLabel(QStringLiteral("Domyślne źródło danych\ndanego typu"), this);
    legend->addWidget(legendIcon);
    legend->addWidget(legendText);
    legend->addStretch();
    layout->addLayout(legend);

    m_choose = BrowseWindow::chooseButton();
    QPushButton *add = requestButton(ui::InsertRequest);
    m_change = requestButton(ui::ChangeRequest);
    m_delete = requestButton(ui::DeleteRequest);
    m_default = actionButton(QStringLiteral("Ustaw domyślne źródło"), QKeySequence(Qt::Key_F4), [this] { defaultClicked(); });
    m_lastUpdate = actionButton(QStringLiteral("Ostatnia aktualizacja"), QKeySequence(Qt::CTRL | Qt::Key_A),
                                [] { DataSourceList::showLastUpdate(); });
    m_update = actionButton(QStringLiteral("Aktualizuj"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { updateClicked(); });
    addButtonRow(layout, {m_choose, add, m_change, m_delete, m_default, m_lastUpdate, m_update});
    // The button is created in either mode and only hidden, because updateButtons() uses it
    // without a null check.
    m_choose->setVisible(m_selecting);
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { regenerateViews(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { regenerateExportProcedures(); });

    // Connected last, because updateButtons() dereferences the buttons created above.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateButtons(); });
}

void DataSourcesBrowser::refresh()
{
    // The selection is remembered by id, as row numbers can shift when the rows are read again.
    const qint64 keep = m_list->currentId();
    m_list->browseModel()->setFilter(m_logic.filter(), {}, ui::FilterAuthor::Program);
    m_list->refresh();
    if (keep != 0)
        moveTo(keep);
    updateButtons();
}

// With ids 4, 7 and 9 listed, 7 selects row 1, while 12 or 0 selects row 0; an empty list gets -1,
// no selection.
void DataSourcesBrowser::moveTo(qint64 source)
{
    const int row = source != 0 ? m_list->browseModel()->rowOfId(source) : -1;
    m_list->setCurrentRowNumber(row >= 0 ? row : (m_list->browseModel()->rowCount() > 0 ? 0 : -1));
    // Needed even when the row number stays the same: no currentRowChanged signal comes then,
    // though the row may hold other data.
    updateButtons();
}

// Fills only what the list's columns hold; description, simplified and activeViews keep their
// defaults. For that reason edit() reads the full row again instead of using this record.
DataSourceRecord DataSourcesBrowser::current() const
{
    DataSourceRecord r;
    const int row = m_list->currentRowNumber();
    if (row < 0)
        return r;
    const auto *model = m_list->browseModel();
    // EditRole gives the stored value rather than the formatted text, and dataColumn() translates
    // the enum position to the model's column.
    auto value = [&](int column) { return model->data(model->index(row, model->dataColumn(column)), Qt::EditRole); };
    r.id = value(IdColumn).toLongLong();
    r.kind = value(KindIdColumn).toInt();
    r.firm = value(FirmColumn).toInt();
    r.name = value(NameColumn).toString();
    r.posted = value(PostedColumn).toInt();
    r.shared = value(SharedColumn).toInt();
    r.isDefault = value(MarkColumn).toInt();
    return r;
}

void DataSourcesBrowser::updateButtons()
{
    const bool hasRows = m_list->browseModel()->rowCount() > 0;
    m_choose->setEnabled(hasRows);
    const DataSourceRecord source = current();
    const int row = m_list->currentRowNumber();
    const QString kindText =
        row < 0 ? QString()
                : m_list->browseModel()->data(m_list->browseModel()->index(row, m_list->browseModel()->dataColumn(KindColumn))).toString();
    // Both update buttons follow the same rule, so the history is offered only for sources that
    // can be updated.
    const bool metabase = DataSourceList::canUpdateMetabase(source, kindText);
    m_update->setEnabled(metabase);
    m_lastUpdate->setEnabled(metabase);
    m_change->setEnabled(source.id != 0);
    m_delete->setEnabled(source.id != 0);
    m_default->setEnabled(source.id != 0);
}

void DataSourcesBrowser::choose()
{
    // Repeats the button's conditions, because choosing can also be triggered by Enter, even in a
    // window that only lists.
    if (!m_selecting || m_list->browseModel()->rowCount() == 0)
        return;
    const DataSourceRecord source = current();
    if (source.id == 0)
        return;
    DataSourceList::select(source.id);
    closeWith(ui::Completed);
}

void DataSourcesBrowser::request(int request)
{
    const qint64 source = current().id;
    // Only an insert can do without a selected row.
    if (request != vessa::InsertRecord && source == 0)
        return;
    const int response = DataSourceList::edit(request, source);
    if (response == vessa::RequestCompleted) {
        refresh();
        // Selects the record the form worked on. After a delete, refresh() no longer finds the old
        // id and has already selected the first row.
        if (request != vessa::DeleteRecord)
            moveTo(ZRD.id);
    }
}

void DataSourcesBrowser::defaultClicked()
{
    const qint64 source = current().id;
    if (source != 0 && m_logic.toggleDefault(source)) {
        m_list->refresh();
        moveTo(source);
    }
}

void DataSourcesBrowser::updateClicked()
{
    const qint64 source = current().id;
    // The disabled button carries the result of canUpdateMetabase(), so a direct call obeys the
    // same rule.
    if (source == 0 || !m_update->isEnabled())
        return;
    m_logic.updateMetabase(source);
    refresh();
}

void DataSourcesBrowser::regenerateViews()
{
    if (const qint64 source = current().id)
        m_logic.regenerateViews(source);
    refresh();
}

void DataSourcesBrowser::regenerateExportProcedures()
{
    if (const qint64 source = current().id)
        m_logic.regenerateExportProcedures(source);
}

void DataSourcesBrowser::showEvent(QShowEvent *event)
{
    ui::BrowseWindow::showEvent(event);
    // Gives the list the keyboard at once, so that Space works without a click first.
    m_list->setFocus(Qt::OtherFocusReason);
}

bool DataSourcesBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // Space and a click on the mark toggle the default; Space then moves down.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // While a search text is being typed in the list, Space belongs to that text and must not
        // change the default.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && m_list->locatorText().isEmpty()) {
            // Noted before defaultClicked(), which reloads the list and sets the selection anew.
            // On the last row the selection stays where it is.
            const int row = m_list->currentRowNumber();
            defaultClicked();
            if (row >= 0 && row + 1 < m_list->browseModel()->rowCount())
                m_list->setCurrentRowNumber(row + 1);
            return true;
        }
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() && index.column() == m_list->browseModel()->dataColumn(MarkColumn)) {
            // The clicked row must become the current one first, because defaultClicked() acts on
            // the selected source.
            m_list->setCurrentRowNumber(index.row());
            defaultClicked();
            return true;
        }
    }
    return ui::BrowseWindow::eventFilter(watched, event);
}

void ZRODLADANYCH_BRW(const QString &mode)
{
    // Set before the checks, so that each early return leaves a cancelled response for the caller.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!Database::current())
        return;
    DataSourceList logic;
    if (!logic.load())
        return;
    // Blanks around the number are ignored. An empty mode or one that is not a number converts to
    // 0 and only lists.
    const bool selecting = mode.trimmed().toInt() != 0;
    // The window keeps a reference to logic, which therefore has to be declared first and outlive
    // it.
    DataSourcesBrowser window(logic, selecting, windowServices());
    window.run();
}

namespace {
const ExportRegistrar browserExport(QStringLiteral("ZRODLADANYCH_BRW"), {QStringLiteral("Tryb")}, [](const QStringList &arguments) {
    // value(0) yields an empty string when the argument is missing, which opens the window for
    // listing only.
    ZRODLADANYCH_BRW(arguments.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
