/*
 * Shows and edits a firm's configuration parameters, with a tree of groups on the left and the
 * parameters of the chosen group on the right. CompanyParameters reads the definitions and values
 * and collects edits in m_edited; CompanyParametersWindow displays them and passes edits on
 * through an in-place editor. Nothing reaches the database until Apply calls save, and pending
 * edits are laid over the stored values whenever a group is loaded. Rows of the list model match
 * the indexes of the loaded parameters, so the list has to be refilled after each load.
 */
#include "CompanyParameters.h"

#include "Exports.h"
#include "LibraryFrame.h"
#include "WindowServices.h"

#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InPlaceEditor.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace lusor1 {

namespace ui = platform::ui;
using platform::ui::sqlGuard;

namespace {

constexpr int kValueWidth = 60;      // an edited value as the window keeps it
constexpr int kEntryWidth = 50;      // what the entry editor takes
constexpr int kValueListWidth = 300; // what the drop-list editor takes of the allowed values
// Each tree item carries its group code under this role, since the visible text is only the
// group's name.
constexpr int kGroupCodeRole = Qt::UserRole + 1;

// List lines tall enough for the editors laid over them.
class LineHeightDelegate : public QStyledItemDelegate {
public:
    LineHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only raises the height: a line that is already taller, for instance through a large
        // font, keeps its own size.
        size.setHeight(std::max(size.height(), m_height));
        return size;
    }

private:
    int m_height;
};

// Override cursors stack, so each set needs its own restore; doing that in the destructor keeps
// the pair together when a query throws.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Reads one parameter of the current firm, cut to 255 characters. Without a database connection
// the result is empty and no message is shown; a failed query leaves it empty too. The firm is
// taken from DANE_ID_FIRMY at the time of the call.
QString POBIERZPARAMGLO(const QString &code)
{
    QString value;
    if (!platform::sql::Database::current())
        return value;
    sqlGuard(
        [&] {
            value = db().scalar(QStringLiteral("SELECT WARTOSC FROM XV_PARAM_WARTOSCI WHERE KOD_PARAM = ? AND ID_FIRMY = ?"),
                                {code, vessa::DANE_ID_FIRMY})
                        .toString()
                        .left(255);
        },
        ui::warning);
    return value;
}

// The order by KOD_TREE matters beyond looks: fillGroupTree hangs each group under the last
// shallower one before it, so parents have to come ahead of their children. The fields are filled
// as name, level and code, which differs from the column order of the query.
void CompanyParameters::loadGroups()
{
    WaitCursor wait;
    m_groups.clear();
    sqlGuard(
        [this] {
            for (const auto &row :
                 db().select(QStringLiteral("SELECT KOD_GRUPY, NAZWA_GRUPY, POZIOM FROM XV_PARAM_GRUPY ORDER BY KOD_TREE")).rows)
                m_groups.append({row[1].toString().left(60), row[2].toInt(), row[0].toString().left(6)});
        },
        ui::warning);
}

// Replaces the loaded parameters and so makes earlier row numbers meaningless, but leaves m_edited
// alone, so edits made in another group are kept.
void CompanyParameters::setFilter(const QString &groupCode)
{
    m_filter = groupCode.left(30);
    loadParameters();
}

// Finds the pending edit of a parameter, or null when there is none. The pointer leads into
// m_edited and must not be kept across a change of that list.
const EditedValue *CompanyParameters::edited(const QString &code) const
{
    for (const EditedValue &e : m_edited)
        if (e.code == code)
            return &e;
    return nullptr;
}

// Loads the parameters of the current filter with the values the user should see. If "5" was typed
// but not applied, and the user moves to another group and back, "5" shows again although the
// database still holds the old value.
void CompanyParameters::loadParameters()
{
    m_parameters.clear();
    sqlGuard(
        [this] {
            QString sql = QStringLiteral("SELECT KOD_PARAM, NAZWA_PARAM, KONTROLKA, MASKA, DOST_WARTOSCI, DOM_WARTOSC FROM XV_PARAM_DEFINICJE");
            QVariantList values;
            // kAllGroups stands for no restriction, so the condition and its bound value are added
            // together or not at all.
            if (m_filter != kAllGroups) {
                sql += QStringLiteral(" WHERE KOD_GRUPY = ?");
                values << m_filter;
            }
            for (const auto &row : db().select(sql, values).rows) {
                CompanyParameter parameter;
                parameter.code = row[0].toString().left(30);
                parameter.name = row[1].toString().left(60);
                parameter.kind = row[2].toString().left(1);
                parameter.picture = row[3].toString().left(10);
                parameter.allowedValues = row[4].toString().left(500);
                parameter.defaultValue = row[5].toString().left(100);
                const EditedValue *pending = edited(parameter.code);
                // The stored value is asked for only when no edit is pending, at the cost of one
                // query per parameter. It is cut to the same 60 characters as an edited value.
                parameter.value = pending ? pending->value : POBIERZPARAMGLO(parameter.code).left(kValueWidth);
                m_parameters.append(parameter);
            }
        },
        ui::warning);
}

// Fetched each time a row is shown and not kept with the parameter, so loading a group does not
// read every text.
QString CompanyParameters::description(const QString &code) const
{
    QString text;
    sqlGuard([&] { text = db().scalar(QStringLiteral("SELECT OPIS FROM XV_PARAM_DEFINICJE WHERE KOD_PARAM = ?"), {code}).toString(); },
             ui::warning);
    return text;
}

// Keeps an edit in memory only. It returns false, changing nothing, for a row outside the list or
// a parameter that is not editable. A code has at most one entry in m_edited: edits of A, B and A
// again leave two entries, with A holding its latest value.
bool CompanyParameters::storeValue(int row, const QString &value)
{
    if (row < 0 || row >= m_parameters.size() || !m_parameters[row].isEditable())
        return false;
    CompanyParameter &parameter = m_parameters[row];
    parameter.value = value.left(kValueWidth);
    for (EditedValue &e : m_edited) {
        if (e.code == parameter.code) {
            e.value = parameter.value;
            return true;
        }
    }
    m_edited.append({parameter.code, parameter.value});
    return true;
}

// Writes all pending edits, from every group visited and not just the one on display. Without a
// connection or without edits it returns silently. The entries stay in m_edited afterwards, so a
// later save writes them again, including those that failed.
void CompanyParameters::save()
{
    if (!platform::sql::Database::current() || m_edited.isEmpty())
        return;
    // Shown once the transaction is over, so no one waits on a lock while a box is open.
    QStringList errors;
    try {
        // Declared inside the try block and before the transaction, so the transaction ends first
        // and the normal cursor is back before a message box opens.
        WaitCursor wait;
        platform::sql::Transaction unit(db());
        for (const EditedValue &e : m_edited) {
            // A value that fails is rolled back alone; the others are still written.
            try {
                platform::sql::Transaction one(db());
                // The key order, firm and then code, is shared by the three statements. For firm
                // 3, code X and value 5, the insert binds 3, X, 5 and the update binds 5, 3, X.
                const QVariantList key{vessa::DANE_ID_FIRMY, e.code};
                if (db().select(QStringLiteral("SELECT 1 FROM XV_PARAM_WARTOSCI WHERE ID_FIRMY = ? AND KOD_PARAM = ?"), key).isEmpty())
                    db().exec(QStringLiteral("INSERT INTO XV_PARAM_WARTOSCI (ID_FIRMY, KOD_PARAM, WARTOSC) VALUES (?, ?, ?)"), key + QVariantList{e.value});
                else
                    db().exec(QStringLiteral("UPDATE XV_PARAM_WARTOSCI SET WARTOSC = ? WHERE ID_FIRMY = ? AND KOD_PARAM = ?"),
                              QVariantList{e.value} + key);
                // Without this commit the inner transaction would be undone when it goes out of
                // scope. An error caught below does not leave the loop, so the outer transaction
                // still reaches its own commit.
                one.commit();
            } catch (const platform::sql::SqlError &error) {
                errors << error.text();
            }
        }
        unit.commit();
    } catch (const platform::sql::SqlError &e) {
        // Reached when the outer transaction itself fails to begin or commit, in which case the
        // values written inside it are not kept either.
        errors << e.text();
    }
    for (const QString &error : errors)
        ormit::MSG_OST(error);
}

// The widgets and models come first, because everything after fills them. Filling the list makes
// its first row current; the explicit call of showDescription also covers an empty list. The
// colours are set last, once the focus has been given to the tree.
CompanyParametersWindow::CompanyParametersWindow(Services services, QWidget *parent)
    : ui::Window(QStringLiteral("ParamGloFirmy"), std::move(services), parent)
{
    setHelpTopic(kHelpTopic);
    setWindowTitle(QStringLiteral("Ustawienia konfiguracyjne firmy"));
    setMinimumSize(433, 207);
    resize(820, 580);
    buildWidgets();

    m_logic.loadGroups();
    fillGroupTree();
    m_logic.setFilter(CompanyParameters::kAllGroups);
    fillParameterList();
    showDescription();
    m_groupTree->setFocus(Qt::OtherFocusReason);
    updateSelectionColours();
}

CompanyParametersWindow::~CompanyParametersWindow() = default;

// Builds the widgets from top to bottom and connects their signals at the end, when every widget
// the handlers touch exists.
void CompanyParametersWindow::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);

    // The banner across the top.
    auto *banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("IMAGE1"));
    banner->setAutoFillBackground(true);
    banner->setBackgroundRole(QPalette::Base);
    banner->setFrameShape(QFrame::StyledPanel);
    auto *bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(12, 8, 12, 8);
    auto *bannerIcon = new QLabel(banner);
    bannerIcon->setObjectName(QStringLiteral("IMAGE2"));
    bannerIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24));
    auto *title = new QLabel(QStringLiteral("Konfiguracja firmy"), banner);
    title->setObjectName(QStringLiteral("STR_PPF"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    title->setFont(titleFont);
    bannerLayout->addWidget(bannerIcon);
    bannerLayout->addWidget(title, 1);
    layout->addWidget(banner);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->setSpacing(6);
    layout->addLayout(body, 1);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("VSPLIT"));
    m_splitter->setChildrenCollapsible(false);
    body->addWidget(m_splitter, 1);

    m_groupModel = new QStandardItemModel(this);
    m_groupTree = new QTreeView(m_splitter);
    m_groupTree->setObjectName(QStringLiteral("LIST1"));
    m_groupTree->setModel(m_groupModel);
    m_groupTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groupTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groupTree->setUniformRowHeights(true);
    m_groupTree->setMinimumWidth(120);
    // Lets eventFilter see the tree gaining focus, which clears the search text.
    m_groupTree->installEventFilter(this);

    auto *right = new QWidget(m_splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);

    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Szukaj wg nazwy"), right);
    searchLabel->setObjectName(QStringLiteral("STR_SZUKAJ"));
    m_search = new QLineEdit(right);
    m_search->setObjectName(QStringLiteral("SZUKAJ"));
    m_search->setMaxLength(50);
    searchLabel->setBuddy(m_search);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    rightLayout->addLayout(searchRow);

    m_parameterModel = new QStandardItemModel(0, 2, this);
    m_parameterModel->setHorizontalHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Wartość")});
    m_parameterList = new QTreeView(right);
    m_parameterList->setObjectName(QStringLiteral("LIST2"));
    m_parameterList->setModel(m_parameterModel);
    m_parameterList->setRootIsDecorated(false);
    m_parameterList->setItemsExpandable(false);
    m_parameterList->setUniformRowHeights(true);
    m_parameterList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_parameterList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_parameterList->setAllColumnsShowFocus(true);
    // The names take what the values leave, as the split bar moves.
    m_parameterList->header()->setStretchLastSection(false);
    m_parameterList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_parameterList->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    m_parameterList->header()->resizeSection(1, 170);
    rightLayout->addWidget(m_parameterList, 3);
    // Enter opens the value editor; the lists keep their keys.
    keepOwnKeys(m_groupTree);
    keepOwnKeys(m_parameterList);

    auto *descriptionRow = new QHBoxLayout;
    m_description = new QPlainTextEdit(right);
    m_description->setObjectName(QStringLiteral("TXT_OPIS"));
    m_description->setReadOnly(true);
    // Room for two lines of text, plus the frame on both sides and 8 pixels to spare.
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 2 + 2 * m_description->frameWidth() + 8);
    m_graphic = new QLabel(right);
    m_graphic->setObjectName(QStringLiteral("IMAGE4"));
    m_graphic->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_graphic->setAlignment(Qt::AlignTop);
    // Read once while the window is built, so a change of this setting shows the next time the
    // window opens.
    m_graphic->setVisible(vessa::GGG_PARAMETR_UZ_GRAFIKA != 0);
    descriptionRow->addWidget(m_description, 1);
    descriptionRow->addWidget(m_graphic);
    rightLayout->addLayout(descriptionRow, 1);

    // The order of these two calls fixes the indexes used below: 0 is the tree and 1 the
    // right-hand side, which gets twice the share of extra width.
    m_splitter->addWidget(m_groupTree);
    m_splitter->addWidget(right);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->setSizes({250, 550});

    // Buttons with the keys that press them.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    auto hint = [this](const QString &name, const QString &text) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        label->setForegroundRole(QPalette::PlaceholderText);
        return label;
    };
    // No history of changes is kept, so the button shows nothing.
    m_history = new QPushButton(QStringLiteral("Historia zmian"), this);
    m_history->setObjectName(QStringLiteral("B_HISTORIA"));
    m_history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_apply = new QPushButton(QStringLiteral("Zastosuj"), this);
    m_apply->setObjectName(QStringLiteral("B_ZASTOSUJ"));
    m_close = new QPushButton(QStringLiteral("Zamknij"), this);
    m_close->setObjectName(QStringLiteral("B_ANULUJ"));
    for (QPushButton *button : {m_history, m_apply, m_close}) {
        // Enter belongs to the lists and the editors, not to a default button.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(96);
    }
    buttons->addWidget(m_history);
    buttons->addWidget(hint(QStringLiteral("STR_HISTORIA"), QStringLiteral("Ctrl+H")));
    buttons->addStretch(1);
    buttons->addWidget(m_apply);
    buttons->addSpacing(12);
    buttons->addWidget(hint(QStringLiteral("STRING3"), QStringLiteral("Esc")));
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // A temporary drop-list is measured for its height in the current style and font, so that an
    // editor laid over a line fits inside it.
    const int lineHeight = QComboBox().sizeHint().height();
    m_groupTree->setItemDelegate(new LineHeightDelegate(lineHeight, m_groupTree));
    m_parameterList->setItemDelegate(new LineHeightDelegate(lineHeight, m_parameterList));

    m_editor = new ui::InPlaceEditor(m_parameterList);
    // Runs when the editor hands back a value. The logic decides first, and only an accepted value
    // changes the visible line. The text is built from the stored parameter, so it shows the cut
    // value, or for a drop-list the wording that belongs to it.
    m_editor->setSaveHandler([this](int row, const ui::InPlaceEditor::Values &values) {
        if (!m_logic.storeValue(row, values.value(1)))
            return false;
        if (QStandardItem *item = m_parameterModel->item(row, 1))
            item->setText(shownValue(m_logic.parameters()[row]));
        return true;
    });
    connect(m_editor, &ui::InPlaceEditor::openRequested, this, [this](int row) { editValue(row); });

    connect(m_groupTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = m_groupTree->selectionModel()->selectedIndexes();
        // The selection can also become empty, for example when the tree is cleared; the list then
        // keeps its current group.
        if (!selected.isEmpty())
            chooseGroup(selected.first().data(kGroupCodeRole).toString());
    });
    connect(m_parameterList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showDescription(); });
    // textEdited fires only for typing, not for changes made by code, so clearing the field from
    // eventFilter starts no search.
    connect(m_search, &QLineEdit::textEdited, this, &CompanyParametersWindow::locate);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_parameterList->setFocus(Qt::OtherFocusReason); });
    connect(m_apply, &QPushButton::clicked, this, &CompanyParametersWindow::apply);
    // Edits that were not applied live only in m_logic, so they are gone once the window is.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Listens to the whole application, because focus may move to an editor or a drop-down window
    // as well as between the two lists.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateSelectionColours(); });
}

// Turns the flat, ordered list of groups into a tree using only their levels. With levels 1, 2, 2,
// 3, 1, both 2s go under the first 1, the 3 under the second 2, and the last 1 empties the path
// and becomes a top item. A skipped level does no harm: a 3 straight after a 1 hangs under that 1.
void CompanyParametersWindow::fillGroupTree()
{
    m_groupModel->clear();
    // Clearing the model also removes its header, so the heading and its alignment are set anew
    // each time.
    m_groupModel->setHorizontalHeaderLabels({QStringLiteral("Nazwa")});
    m_groupModel->setHeaderData(0, Qt::Horizontal, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    // The last item of each level on the way down to the current one.
    QList<QPair<int, QStandardItem *>> path;
    for (const ParameterGroup &group : m_logic.groups()) {
        auto *item = new QStandardItem(icon, group.name);
        item->setData(group.code, kGroupCodeRole);
        item->setEditable(false);
        // Drops items of the same or a deeper level, which leaves the nearest shallower one as the
        // parent.
        while (!path.isEmpty() && path.last().first >= group.level)
            path.removeLast();
        if (path.isEmpty())
            m_groupModel->appendRow(item);
        else
            path.last().second->appendRow(item);
        path.append({group.level, item});
    }
    m_groupTree->expandAll();
}

// For kind "C" the list shows the wording that the allowed values give for the value, while the
// parameter keeps the value itself. Code that needs the value must therefore read the parameter
// and not the list text.
QString CompanyParametersWindow::shownValue(const CompanyParameter &parameter)
{
    if (parameter.kind == QLatin1String("C"))
        return ui::valueListText(ui::parseValueList(parameter.allowedValues), parameter.value);
    return parameter.value;
}

// Adds one row per loaded parameter in the same order, which lets the editor, the description and
// the search use a row number as an index into m_logic.parameters().
void CompanyParametersWindow::fillParameterList()
{
    // Removing only the rows keeps the headings and the column widths, which clearing the model
    // would lose.
    m_parameterModel->removeRows(0, m_parameterModel->rowCount());
    for (const CompanyParameter &parameter : m_logic.parameters()) {
        auto *name = new QStandardItem(parameter.name);
        auto *value = new QStandardItem(shownValue(parameter));
        name->setEditable(false);
        value->setEditable(false);
        // Values that cannot be edited are greyed, by the same test that editValue and storeValue
        // use to refuse them.
        if (!parameter.isEditable())
            value->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        m_parameterModel->appendRow({name, value});
    }
    // Making the first row current also loads its description, through the currentRowChanged
    // connection.
    if (m_parameterModel->rowCount() > 0)
        m_parameterList->selectionModel()->setCurrentIndex(m_parameterModel->index(0, 0),
                                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CompanyParametersWindow::showDescription()
{
    const int row = m_parameterList->currentIndex().row();
    // With no current line the row is -1. The upper check covers a signal that arrives while the
    // model and the loaded parameters differ in length, as happens during a refill.
    if (row < 0 || row >= m_logic.parameters().size()) {
        m_description->clear();
        return;
    }
    m_description->setPlainText(m_logic.description(m_logic.parameters()[row].code));
}

// Opens the editor over the value column and returns false for a row outside the list or a
// parameter that is not editable. Kind "C" gets a drop-list and any other kind a text entry,
// limited to 50 characters although up to 60 are kept.
bool CompanyParametersWindow::editValue(int row)
{
    if (row < 0 || row >= m_logic.parameters().size())
        return false;
    const CompanyParameter &parameter = m_logic.parameters()[row];
    if (!parameter.isEditable())
        return false;
    ui::InPlaceEditor::Field field;
    field.column = 1;
    field.picture = parameter.picture;
    field.value = parameter.value;
    if (parameter.kind == QLatin1String("C")) {
        field.kind = ui::InPlaceEditor::Kind::DropList;
        // The editor is offered only the first 300 characters of the allowed values, while
        // shownValue works with all that were loaded, up to 500.
        field.values = parameter.allowedValues.left(kValueListWidth);
        field.acceptOnChoice = true;
    } else {
        field.kind = ui::InPlaceEditor::Kind::Entry;
        field.maxLength = kEntryWidth;
    }
    return m_editor->open(row, {field});
}

void CompanyParametersWindow::chooseGroup(const QString &groupCode)
{
    // Has to come before the filter changes: the editor knows its parameter only by row, and after
    // the reload row 3 would be a different parameter.
    m_editor->accept();
    m_logic.setFilter(groupCode);
    fillParameterList();
    showDescription();
}

void CompanyParametersWindow::apply()
{
    // Takes in the value still being typed, which would otherwise miss this save because save
    // writes only what is in m_edited.
    m_editor->accept();
    m_logic.save();
}

// Moves to the best match among the parameters on display. Names beginning with the text win over
// names merely containing it: for "fir", "Firma" in row 7 is chosen before "Nazwa firmy" in row 2.
// The second pass runs only if the first found nothing. Empty or unmatched text leaves the current
// line where it is.
void CompanyParametersWindow::locate(const QString &text)
{
    if (text.isEmpty())
        return;
    const QList<CompanyParameter> &parameters = m_logic.parameters();
    int found = -1;
    for (int row = 0; row < parameters.size() && found < 0; ++row)
        if (parameters[row].name.startsWith(text, Qt::CaseInsensitive))
            found = row;
    for (int row = 0; row < parameters.size() && found < 0; ++row)
        if (parameters[row].name.contains(text, Qt::CaseInsensitive))
            found = row;
    if (found >= 0)
        m_parameterList->selectionModel()->setCurrentIndex(m_parameterModel->index(found, 0),
                                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CompanyParametersWindow::updateSelectionColours()
{
    // The open list of a drop-list editor is a window of its own, yet it belongs to the list.
    auto holdsFocus = [](const QWidget *list) {
        // Walks up from the focused widget through its parents, so an editor inside a list counts
        // as the list having focus.
        for (const QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w == list)
                return true;
        return false;
    };
    for (QTreeView *list : {m_groupTree, m_parameterList}) {
        const bool focused = holdsFocus(list);
        QPalette palette = list->palette();
        // Both colour groups get the same colours, so the highlight depends on which list has
        // focus and not on whether the window is active, for instance while a drop-down is open.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, focused ? QColor(128, 128, 128) : QColor(192, 192, 192));
            palette.setColor(group, QPalette::HighlightedText, focused ? QColor(Qt::white) : QColor(Qt::black));
        }
        list->setPalette(palette);
    }
}

bool CompanyParametersWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_groupTree && event->type() == QEvent::FocusIn)
        m_search->clear();
    // The event is passed on in every case; clearing the search is only a side effect, and the
    // tree still handles its focus as usual.
    return ui::Window::eventFilter(watched, event);
}

// Runs the window, at most one at a time: when the call was handed over to an instance already
// open, it returns at once and leaves GLOBALRESPONSE as it was.
void PARAMGLOFIRMY()
{
    ui::SingleInstance instance(GLO_WATEK_PARAMGLOFIRMY, vessa::GLOBALREQUEST == vessa::SelectRecord);
    if (instance.handedOver())
        return;
    {
        // The inner block ends the window first and then its registration, as locals are destroyed
        // in reverse order, and both are gone before the response is set.
        const vessa::RegisteredWindow registered(instance.number());
        CompanyParametersWindow window(windowServices());
        instance.setWindow(&window);
        window.run();
    }
    // Set after every run, however the window was closed, so a caller cannot learn from it whether
    // changes were saved.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
}

namespace {
// These objects register the two procedures by name during static initialisation. A call of
// POBIERZPARAMGLO without an argument looks up an empty code.
const ExportRegistrar paramGloFirmyExport(QStringLiteral("PARAMGLOFIRMY"), PARAMGLOFIRMY);
const ExportRegistrar pobierzParamGloExport(QStringLiteral("POBIERZPARAMGLO"), {QStringLiteral("Kod parametru")},
                                            [](const QStringList &arguments) { return POBIERZPARAMGLO(arguments.value(0)); });
} // namespace

} // namespace lusor1
