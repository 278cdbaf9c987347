#include "DataSourcesBrowser.h"

#include "BusyNote.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/RowMarks.h"
#include "lusor1/common/TabNavigator.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/OutsidePrograms.h"
#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"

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
using platform::sql::SqlError;

namespace {

Database &db() { return *Database::current(); }

// The default-mark column draws the box icons instead of the flag.
class DefaultMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        const QWidget *view = option.widget;
        (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &plain, painter, view);
        const bool on = index.data(Qt::EditRole).toInt() == 1;
        const QIcon icon(on ? markedIconPath() : unmarkedIconPath());
        const int side = qMin(option.rect.height() - 2, 16);
        icon.paint(painter, QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side));
    }
};

// The column of the hidden source id, read back for the selected row.
enum Column { MarkColumn = 0, NameColumn, KindColumn, CooperationColumn, DocumentsColumn, KindIdColumn, SharedColumn, PostedColumn,
              IdColumn, FirmColumn };

} // namespace

bool DataSourceList::load()
{
    try {
        auto kindId = [](const char *code) {
            return db().scalar(QStringLiteral("SELECT MIN(ID_TYPU_QJ_ZRDANYCH) FROM QJ_TYP_ZRDANYCH WHERE RTRIM(SKROT) = ?"),
                               {QString::fromLatin1(code)})
                .toInt();
        };
        m_nwKind = kindId("NW");
        m_vwKind = kindId("VW");
        m_pwKind = kindId("PW");
        const auto firm = db().select(QStringLiteral("SELECT NOX, KORD2000, PELT FROM FIRMA WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
        m_nox = firm.value(0, 0).toInt() == 1;
        m_kord2000 = firm.value(0, 1).toInt() == 1;
        m_pelt = firm.value(0, 2).toInt() == 1;
    } catch (const SqlError &e) {
        ui::stop(e.text());
        return false;
    }
    return true;
}

QString DataSourceList::condition() const { return QStringLiteral("A.ID_FIRMY = %1").arg(vessa::DANE_ID_FIRMY); }

QString DataSourceList::filter() const { return moduleFilter(m_nwKind, m_vwKind, m_pwKind, m_nox, m_kord2000, m_pelt); }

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

QString DataSourceList::helpTopic() const
{
    return vessa::DANE_CZY_WERSJA_BUDZET == 1 ? QStringLiteral("budzet_12_00a_definiowanie_zrodel_danych.htm")
                                              : QStringLiteral("12_00a_definiowanie_zrodel_danych.htm");
}

bool DataSourceList::canUpdateMetabase(const DataSourceRecord &source, const QString &kindText)
{
    return source.id != 0 && source.posted == 0 && kindText.contains(QLatin1String("NW"));
}

bool DataSourceList::toggleDefault(qint64 source)
{
    try {
        const std::optional<DataSourceRecord> row = readDataSource(source);
        if (!row)
            return false;
        platform::sql::Transaction transaction(db());
        if (row->isDefault == 1) {
            db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 0 WHERE ID_QJ_ZRDANYCH = ?"), {source});
        } else {
            db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 0 WHERE ID_FIRMY = ? AND ID_TYPU_QJ_ZRDANYCH = ? "
                                     "AND CZY_ZADEKRETOWANE = ? AND CZY_WSPOLNA_BAZA = ?"),
                      {row->firm, row->kind, row->posted, row->shared});
            db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET DOMYSLNE = 1 WHERE ID_QJ_ZRDANYCH = ?"), {source});
        }
        transaction.commit();
    } catch (const SqlError &e) {
        ui::stop(e.text());
        return false;
    }
    return true;
}

void DataSourceList::select(qint64 source) { GLO_ID_ZRODLA = int(source); }

void DataSourceList::updateMetabase(qint64 source)
{
    GLO_ID_ZRODLA = int(source);
    if (ui::question(QStringLiteral("Czy aktualizować metabazę Lusora?"), ui::kButtonsYesNo, 1) != 1)
        return;
    try {
        const std::optional<DataSourceRecord> row = readDataSource(source);
        if (!row)
            return;
        const QString fixedAccounts =
            QStringLiteral("call KB_LusorAktualizujQJS_ANALITYKA(%1, %2)").arg(source).arg(vessa::DANE_LATA_OBROTOWE);
        if (row->shared == 1) {
            {
                BusyNote note(QStringLiteral("Trwa aktualizacja metabazy ....."));
                db().select(QStringLiteral("call KB_LusorAktualizujStrukturyQJD(%1, 0, 1)").arg(source));
                db().select(fixedAccounts);
            }
            if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_TABELA_AKTUALIZACJI")).toInt() == 0)
                ui::information(QStringLiteral("Struktury nie wymagały aktualizacji!"));
            else if (const auto *history = exports().find(QStringLiteral("WYKONANEAKTUALIZACJE")))
                history->call({QStringLiteral("1")});
            return;
        }
        // The program gets the user's login, never a password.
        const OutsidePrograms::Result result = OutsidePrograms::run(
            QStringLiteral("xml_lusor.exe"), {vessa::GGG_SERWER, vessa::GGG_BAZA, vessa::DANE_ID_UZYT,
                                              QString::number(vessa::DANE_ID_FIRMY), QStringLiteral("2"), QString::number(source)});
        if (!result.finished()) {
            ui::warning(result.message);
            return;
        }
        db().select(fixedAccounts);
    } catch (const SqlError &e) {
        ui::stop(e.text());
    }
}

void DataSourceList::showLastUpdate()
{
    if (const auto *history = exports().find(QStringLiteral("WYKONANEAKTUALIZACJE")))
        history->call({QStringLiteral("2")});
}

bool DataSourceList::regenerateViews(qint64 source)
{
    try {
        platform::sql::Transaction transaction(db());
        db().select(QStringLiteral("CALL pr_qj_GenWidokiImp(%1)").arg(source));
        db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS=1 WHERE ID_QJ_ZRDANYCH=?"), {source});
        transaction.commit();
    } catch (const SqlError &e) {
        ui::stop(e.text());
        return false;
    }
    ui::information(QStringLiteral("Widoki SQL dla źródła zostały ponownie wygenerowane."));
    return true;
}

bool DataSourceList::regenerateExportProcedures(qint64 source)
{
    try {
        const std::optional<DataSourceRecord> row = readDataSource(source);
        if (!row || row->shared != 1)
            return false;
        db().select(QStringLiteral("CALL pr_imp_GenTransferProcTelvo"));
    } catch (const SqlError &e) {
        ui::stop(e.text());
        return false;
    }
    ui::information(QStringLiteral("Procedury eksportujące zostały ponownie wygenerowane."));
    return true;
}

int DataSourceList::edit(int request, qint64 source)
{
    if (request == vessa::InsertRecord) {
        ZRD = DataSourceRecord{};
    } else {
        try {
            const std::optional<DataSourceRecord> row = readDataSource(source);
            if (!row)
                return vessa::RequestCancelled;
            ZRD = *row;
        } catch (const SqlError &e) {
            ui::stop(e.text());
            return vessa::RequestCancelled;
        }
    }
    vessa::GLOBALREQUEST = request;
    ZRODLADANYCH_UPD();
    return vessa::GLOBALRESPONSE;
}

// The window.

DataSourcesBrowser::DataSourcesBrowser(DataSourceList &logic, bool selecting, Services services, QWidget *parent)
    : ui::Window(QStringLiteral("ZrodlaDanych_Brw"), services, parent), m_logic(logic), m_selecting(selecting)
{
    m_navigator = std::make_unique<TabNavigatorClass>(this);
    setWindowTitle(QStringLiteral("Źródła danych"));
    resize(760, 420);
    buildWidgets();
    m_navigator->ExcludeControl(m_list);
    refresh();
    moveTo(GLO_ID_ZRODLA);
}

DataSourcesBrowser::~DataSourcesBrowser() = default;

void DataSourcesBrowser::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    m_list = new ui::BrowseList(this);
    m_list->setObjectName(QStringLiteral("LIST"));
    const QString kindText = QStringLiteral("CASE WHEN T.ID_TYPU_QJ_ZRDANYCH IS NULL THEN '' "
                                            "ELSE RTRIM(T.NAZWA) || ' - ' || RTRIM(T.SKROT) END");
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
    m_list->setDefaultOrder(QStringLiteral("A.NAZWA"));
    m_list->setItemDelegateForColumn(MarkColumn, new DefaultMarkDelegate(m_list));
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list, 1);

    auto *legend = new QHBoxLayout;
    auto *legendIcon = new QLabel(this);
    legendIcon->setPixmap(QIcon(markedIconPath()).pixmap(16, 16));
    auto *legendText = new QLabel(QStringLiteral("Domyślne źródło danych\ndanego typu"), this);
    legend->addWidget(legendIcon);
    legend->addWidget(legendText);
    legend->addStretch();
    layout->addLayout(legend);

    auto button = [this](const QString &text, const QString &key) {
        auto *b = new QPushButton(text, this);
        b->setToolTip(key);
        b->setAutoDefault(false);
        return b;
    };
    m_choose = button(QStringLiteral("Wybierz"), QStringLiteral("Enter"));
    m_add = button(QStringLiteral("Dodaj"), QStringLiteral("Ins"));
    m_change = button(QStringLiteral("Popraw"), QStringLiteral("F2"));
    m_delete = button(QStringLiteral("Usuń"), QStringLiteral("Del"));
    m_default = button(QStringLiteral("Ustaw domyślne źródło"), QStringLiteral("F4"));
    m_lastUpdate = button(QStringLiteral("Ostatnia aktualizacja"), QStringLiteral("Ctrl+A"));
    m_update = button(QStringLiteral("Aktualizuj"), QStringLiteral("Ctrl+W"));
    m_close = button(QStringLiteral("Zamknij"), QStringLiteral("Esc"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_choose, m_add, m_change, m_delete, m_default, m_lastUpdate, m_update})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    m_choose->setVisible(m_selecting);

    connect(m_choose, &QPushButton::clicked, this, &DataSourcesBrowser::chooseClicked);
    connect(m_add, &QPushButton::clicked, this, [this] { editClicked(vessa::InsertRecord); });
    connect(m_change, &QPushButton::clicked, this, [this] { editClicked(vessa::ChangeRecord); });
    connect(m_delete, &QPushButton::clicked, this, [this] { editClicked(vessa::DeleteRecord); });
    connect(m_default, &QPushButton::clicked, this, &DataSourcesBrowser::defaultClicked);
    connect(m_lastUpdate, &QPushButton::clicked, this, [] { DataSourceList::showLastUpdate(); });
    connect(m_update, &QPushButton::clicked, this, &DataSourcesBrowser::updateClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateButtons(); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_selecting)
            chooseClicked();
        else
            editClicked(vessa::ChangeRecord);
    });
}

void DataSourcesBrowser::refresh()
{
    const qint64 keep = m_list->currentId();
    m_list->browseModel()->setFilter(m_logic.filter());
    m_list->refresh();
    if (keep != 0)
        moveTo(keep);
    updateButtons();
}

void DataSourcesBrowser::moveTo(qint64 source)
{
    const int row = source != 0 ? m_list->browseModel()->rowOfId(source) : -1;
    m_list->setCurrentRowNumber(row >= 0 ? row : (m_list->browseModel()->rowCount() > 0 ? 0 : -1));
    updateButtons();
}

DataSourceRecord DataSourcesBrowser::current() const
{
    DataSourceRecord r;
    const int row = m_list->currentRowNumber();
    if (row < 0)
        return r;
    const auto *model = m_list->browseModel();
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
    const bool metabase = DataSourceList::canUpdateMetabase(source, kindText);
    m_update->setEnabled(metabase);
    m_lastUpdate->setEnabled(metabase);
    m_change->setEnabled(source.id != 0);
    m_delete->setEnabled(source.id != 0);
    m_default->setEnabled(source.id != 0);
}

void DataSourcesBrowser::chooseClicked()
{
    if (!m_selecting || m_list->browseModel()->rowCount() == 0)
        return;
    const DataSourceRecord source = current();
    if (source.id == 0)
        return;
    DataSourceList::select(source.id);
    vessa::GLOBALRESPONSE = vessa::RequestCompleted;
    accept();
}

void DataSourcesBrowser::editClicked(int request)
{
    const qint64 source = current().id;
    if (request != vessa::InsertRecord && source == 0)
        return;
    const int response = DataSourceList::edit(request, source);
    if (response == vessa::RequestCompleted) {
        refresh();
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
    ui::Window::showEvent(event);
    if (!m_navigator->INITED)
        m_navigator->Init(0);
    m_list->setFocus(Qt::OtherFocusReason);
}

void DataSourcesBrowser::keyPressEvent(QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F1:
            ui::Help::open(m_logic.helpTopic());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chooseClicked();
            return;
        case Qt::Key_Insert:
            editClicked(vessa::InsertRecord);
            return;
        case Qt::Key_F2:
            editClicked(vessa::ChangeRecord);
            return;
        case Qt::Key_Delete:
            editClicked(vessa::DeleteRecord);
            return;
        case Qt::Key_F4:
            defaultClicked();
            return;
        default:
            break;
        }
    } else if (modifiers == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_A:
            if (m_lastUpdate->isEnabled())
                DataSourceList::showLastUpdate();
            return;
        case Qt::Key_W:
            updateClicked();
            return;
        default:
            break;
        }
    }
    ui::Window::keyPressEvent(event);
}

bool DataSourcesBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (modifiers == Qt::NoModifier && key->key() == Qt::Key_Space && m_list->locatorText().isEmpty()) {
            const int row = m_list->currentRowNumber();
            defaultClicked();
            if (row >= 0 && row + 1 < m_list->browseModel()->rowCount())
                m_list->setCurrentRowNumber(row + 1);
            return true;
        }
        if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_G) {
            regenerateViews();
            return true;
        }
        if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_P) {
            regenerateExportProcedures();
            return true;
        }
        // The window's keys reach it before the list takes them as a search.
        if ((modifiers == Qt::NoModifier
             && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Insert
                 || key->key() == Qt::Key_Delete || key->key() == Qt::Key_F2 || key->key() == Qt::Key_F4))
            || (modifiers == Qt::ControlModifier && (key->key() == Qt::Key_A || key->key() == Qt::Key_W))) {
            keyPressEvent(key);
            return true;
        }
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() && index.column() == m_list->browseModel()->dataColumn(MarkColumn)) {
            m_list->setCurrentRowNumber(index.row());
            defaultClicked();
            return true;
        }
    }
    return ui::Window::eventFilter(watched, event);
}

void ZRODLADANYCH_BRW(const QString &mode)
{
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!Database::current())
        return;
    DataSourceList logic;
    if (!logic.load())
        return;
    const bool selecting = mode.trimmed().toInt() != 0;
    DataSourcesBrowser window(logic, selecting, {IniManager, ErrorManager, &vessa::XTOOLTIP});
    window.run();
}

namespace {
const ExportRegistrar browserExport(QStringLiteral("ZRODLADANYCH_BRW"), {QStringLiteral("Tryb")}, [](const QStringList &arguments) {
    ZRODLADANYCH_BRW(arguments.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
