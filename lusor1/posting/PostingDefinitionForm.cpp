/*
 * Shows one posting definition in a window and passes every change to a PostingDefinitionEditor,
 * which holds the record, the rules and the writing. Data moves both ways: showRecord() draws the
 * editor's record and budget classification into the widgets, and takeFields() reads the typed
 * values back. Most handlers therefore take the fields, call the editor, then draw again; a
 * handler that draws without taking first loses what was typed. The m_loading flag keeps check-box
 * signals quiet while the form fills itself. QJSDefinicjaDekretu_Upd at the end is the entry
 * point, steered by vessa::GLOBALREQUEST and answering through vessa::GLOBALRESPONSE.
 */
#include "PostingDefinitionForm.h"

#include "GroupNameForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/selvik/BudgetClassification.h"
#include "product/vessa/Vessa.h"

#include "platform/text/KindLists.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/InPlaceEditor.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using Side = PostingDefinitionEditor::Side;
using Focus = PostingDefinitionEditor::Focus;

namespace {

// A value the list does not hold gives findData() == -1, which leaves the combo with no current
// entry. takeFields() relies on this: it skips the amount and description types at index -1, so an
// id missing from its list stays in the record instead of being replaced by the first entry.
void setComboData(QComboBox *combo, const QVariant &value)
{
    const int at = combo->findData(value);
    combo->setCurrentIndex(at);
}

QPushButton *smallButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setToolTip(tip);
    return b;
}

} // namespace

// The editor is kept by reference and has to outlive the form; the entry function declares it
// before the form and still uses it after run(). The widgets must all exist before showRecord()
// fills them, hence build() first.
PostingDefinitionForm::PostingDefinitionForm(PostingDefinitionEditor &editor, Services services, QWidget *parent)
    : RecordForm(QStringLiteral("QJSDefinicjaDekretu_Upd"), services, parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Lusor 2  - Definicja dekretu"));
    setHelpTopic(QStringLiteral("13_02d_definicje_dekretow.htm"));
    build();
    showRecord();
}

PostingDefinitionForm::~PostingDefinitionForm() = default;

void PostingDefinitionForm::build()
{
    // Filling and wiring the widgets must not count as user input, so the toggled handlers stay
    // silent until the last line of build().
    m_loading = true;
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    // Builds the widgets of one account row and stores them in the members passed by reference, so
    // debit and credit share one set of handlers that differ only in the side.
    const auto accountRow = [&](int row, const QString &label, QLineEdit *&entry, QPushButton *&book, QComboBox *&analytic, QCheckBox *&formula,
                                Side side) {
        top->addWidget(new QLabel(label, this), row, 0);
        entry = new QLineEdit(this);
        entry->setMaxLength(998);
        book = smallButton(QStringLiteral("…"), QStringLiteral("Plan kont"), this);
        analytic = new QComboBox(this);
        for (const platform::text::KindItem &k : platform::text::parseKindList(m_editor.type().analytics, false))
            analytic->addItem(k.name, k.code);
        // The choice without analytics is offered even when the document type's own list leaves it
        // out, and the test keeps it from appearing twice.
        if (analytic->findData(platform::text::kNoAnalyticsCode) < 0)
            analytic->addItem(platform::text::kindName(platform::text::kNoAnalyticsCode), platform::text::kNoAnalyticsCode);
        formula = new QCheckBox(QStringLiteral("formuła"), this);
        top->addWidget(entry, row, 1);
        top->addWidget(book, row, 2);
        top->addWidget(analytic, row, 3);
        top->addWidget(formula, row, 4);
        // The capture copies the pointer held by entry at this moment, not the reference
        // parameter, so the connection has to come after the widget is created. One button serves
        // two modes: with a formula it opens the formula editor on the account field, otherwise
        // the chart picker, and the row is drawn again only when an account was taken.
        connect(book, &QPushButton::clicked, this, [this, side, entry] {
            takeFields();
            if (m_editor.formula(side))
                editFormula(entry);
            else if (m_editor.pickAccount(side))
                showRecord();
        });
        // QComboBox::activated fires only on a user's choice, not when showRecord() sets the
        // index, so the combo handlers need no m_loading test.
        connect(analytic, &QComboBox::activated, this, [this, side, analytic] {
            takeFields();
            m_editor.setAnalytic(side, analytic->currentData().toString());
            showRecord();
        });
        // QCheckBox::toggled also fires on setChecked(), unlike a combo's activated. Without the
        // m_loading test showRecord() would set off this handler, which calls showRecord() itself.
        connect(formula, &QCheckBox::toggled, this, [this, side](bool on) {
            if (m_loading)
                return;
            takeFields();
            m_editor.setAccountFormula(side, on);
            showRecord();
        });
    };
    accountRow(0, QStringLiteral("Konto Dt"), m_debit, m_debitBook, m_debitAnalytic, m_debitFormula, Side::Debit);
    accountRow(1, QStringLiteral("Konto Ct"), m_credit, m_creditBook, m_creditAnalytic, m_creditFormula, Side::Credit);

    top->addWidget(new QLabel(QStringLiteral("Typ dekretu"), this), 2, 0);
    m_postingKind = new QComboBox(this);
    for (const platform::text::KindItem &k : platform::text::parseKindList(m_editor.type().postingKinds, false))
        m_postingKind->addItem(k.name, k.code);
    top->addWidget(m_postingKind, 2, 1);
    // The order matters. Typed values and the current types are taken while the old lists are
    // still there; the editor then switches the kind, the lists are refilled for it, and
    // showRecord() selects the record's types again, because refilling loses the selection. The
    // conditions are read anew last, since changing the kind can remove some of them.
    connect(m_postingKind, &QComboBox::activated, this, [this] {
        takeFields();
        m_editor.setPostingKind(m_postingKind->currentData().toString());
        fillTypeLists();
        showRecord();
        m_conditionList->reload();
    });

    top->addWidget(new QLabel(QStringLiteral("Typ kwoty"), this), 3, 0);
    m_amountType = new QComboBox(this);
    m_amountFormula = new QLineEdit(this);
    m_amountFormula->setMaxLength(998);
    m_amountFormulaButton = smallButton(QStringLiteral("ƒ"), QStringLiteral("Formuła"), this);
    m_ownAmount = new QCheckBox(QStringLiteral("formuła"), this);
    auto *amountBox = new QHBoxLayout;
    amountBox->addWidget(m_amountType, 1);
    amountBox->addWidget(m_amountFormula, 1);
    amountBox->addWidget(m_amountFormulaButton);
    top->addLayout(amountBox, 3, 1, 1, 3);
    top->addWidget(m_ownAmount, 3, 4);
    connect(m_amountType, &QComboBox::activated, this, [this] { m_editor.setAmountType(m_amountType->currentData().toLongLong()); });
    // Only the visible controls change here: the type list gives way to the formula field and
    // back. showModes() is enough, with no need to draw the whole record again.
    connect(m_ownAmount, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        takeFields();
        m_editor.setAmountFormula(on);
        showModes();
    });
    connect(m_amountFormulaButton, &QPushButton::clicked, this, [this] { editFormula(m_amountFormula); });

    top->addWidget(new QLabel(QStringLiteral("Opis pozycji"), this), 4, 0);
    m_descriptionType = new QComboBox(this);
    m_description = new QLineEdit(this);
    m_description->setMaxLength(998);
    m_descriptionFormulaButton = smallButton(QStringLiteral("ƒ"), QStringLiteral("Formuła"), this);
    m_descriptionFormula = new QCheckBox(QStringLiteral("formuła"), this);
    m_ownDescription = new QCheckBox(QStringLiteral("opis własny"), this);
    auto *descriptionBox = new QHBoxLayout;
    descriptionBox->addWidget(m_descriptionType, 1);
    descriptionBox->addWidget(m_description, 1);
    descriptionBox->addWidget(m_descriptionFormulaButton);
    top->addLayout(descriptionBox, 4, 1, 1, 3);
    auto *descriptionChecks = new QHBoxLayout;
    descriptionChecks->addWidget(m_descriptionFormula);
    descriptionChecks->addWidget(m_ownDescription);
    top->addLayout(descriptionChecks, 4, 4);
    connect(m_descriptionType, &QComboBox::activated, this, [this] { m_editor.setDescriptionType(m_descriptionType->currentData().toLongLong()); });
    // Own text and formula exclude each other in the editor, so switching one on can switch the
    // other off. showRecord() draws both boxes from the record, and m_loading stops the second box
    // from answering with a change of its own.
    connect(m_descriptionFormula, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        takeFields();
        m_editor.setDescriptionFormula(on);
        showRecord();
    });
    connect(m_ownDescription, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        takeFields();
        m_editor.setOwnDescription(on);
        showRecord();
    });
    connect(m_descriptionFormulaButton, &QPushButton::clicked, this, [this] { editFormula(m_description); });
    layout->addLayout(top);

    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);

    // Conditions.
    auto *conditionsPage = new QWidget(this);
    auto *conditionsLayout = new QVBoxLayout(conditionsPage);
    m_conditionsBox = new QGroupBox(conditionsPage);
    auto *boxLayout = new QVBoxLayout(m_conditionsBox);
    auto *negation = new QHBoxLayout;
    m_meets = new QRadioButton(QStringLiteral("spełniającego warunki"), m_conditionsBox);
    m_fails = new QRadioButton(QStringLiteral("nie spełniającego waunków"), m_conditionsBox);
    m_conditionFormula = new QCheckBox(QStringLiteral("formuła warunku"), m_conditionsBox);
    m_merge = new QCheckBox(QStringLiteral("scalaj podobne pozycje"), m_conditionsBox);
    negation->addWidget(m_meets);
    negation->addWidget(m_fails);
    negation->addStretch();
    negation->addWidget(m_conditionFormula);
    negation->addWidget(m_merge);
    boxLayout->addLayout(negation);
    m_conditionText = new QLineEdit(m_conditionsBox);
    m_conditionText->setMaxLength(998);
    m_conditionText->setPlaceholderText(QStringLiteral("Kod warunku:"));
    m_conditionFormulaButton = smallButton(QStringLiteral("ƒ"), QStringLiteral("Formuła"), m_conditionsBox);
    auto *conditionRow = new QHBoxLayout;
    conditionRow->addWidget(m_conditionText, 1);
    conditionRow->addWidget(m_conditionFormulaButton);
    boxLayout->addLayout(conditionRow);
    connect(m_conditionFormulaButton, &QPushButton::clicked, this, [this] { editFormula(m_conditionText); });
    m_conditionList = new ConditionList(m_editor.conditions(), m_conditionsBox);
    // The tooltips only name the keys. The shortcuts themselves are bound further down with
    // groupKey, so a changed key has to be changed in both places.
    m_groupTabs = new ConditionGroupTabs(
        ConditionGroupTabs::ownerOf(m_editor), m_conditionList,
        {{ConditionGroupTabs::MoveLeft, QStringLiteral("◀"), QStringLiteral("Ctrl+Left Przesuń grupę warunków w lewo")},
         {ConditionGroupTabs::MoveRight, QStringLiteral("▶"), QStringLiteral("Ctrl+Right Przesuń grupę warunków w prawo")},
         {ConditionGroupTabs::Add, QStringLiteral("+"), QStringLiteral("Ctrl+a Dodaj grupę warunków")},
         {ConditionGroupTabs::Delete, QStringLiteral("−"), QStringLiteral("Ctrl+b Usuń grupę warunków")}},
        m_conditionsBox);
    boxLayout->addWidget(m_groupTabs);
    boxLayout->addWidget(m_conditionList, 1);
    conditionsLayout->addWidget(m_conditionsBox);
    m_tabs->addTab(conditionsPage, QStringLiteral("Warunki"));
    // The group keys are the window's shortcuts: a text field claims first the
    // keys it edits with (Ctrl+A selects its text, Ctrl+arrows move by words).
    const auto groupKey = [this](QKeyCombination key, auto action) {
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, action);
    };
    groupKey(Qt::CTRL | Qt::Key_Left, [this] { m_groupTabs->moveGroup(true); });
    groupKey(Qt::CTRL | Qt::Key_Right, [this] { m_groupTabs->moveGroup(false); });
    groupKey(Qt::CTRL | Qt::Key_A, [this] { m_groupTabs->addGroup(); });
    groupKey(Qt::CTRL | Qt::Key_B, [this] { m_groupTabs->deleteGroup(); });
    // The flag goes straight into the record because no editor rule hangs on it here; showModes()
    // then swaps the group tabs and the condition list for the formula text, or back.
    connect(m_conditionFormula, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_editor.record().ownCondition = on ? 1 : 0;
        showModes();
    });
    // Editing a condition row locks the same controls as editing an action row, through the one
    // setEditing().
    connect(m_conditionList, &ConditionList::editingChanged, this, &PostingDefinitionForm::setEditing);

    // Additional actions.
    auto *actionsPage = new QWidget(this);
    auto *actionsLayout = new QVBoxLayout(actionsPage);
    m_actions = new QTableWidget(0, 3, actionsPage);
    m_actions->setHorizontalHeaderLabels({QStringLiteral("Lp"), QStringLiteral("Nazwa cechy"), QStringLiteral("Wartość")});
    m_actions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_actions->setSelectionMode(QAbstractItemView::SingleSelection);
    m_actions->verticalHeader()->hide();
    m_actions->horizontalHeader()->setStretchLastSection(true);
    m_actions->setColumnWidth(1, 200);
    actionsLayout->addWidget(m_actions);
    auto *actionButtons = new QHBoxLayout;
    m_actionAdd = new QPushButton(QStringLiteral("Dodaj"), actionsPage);
    m_actionChange = new QPushButton(QStringLiteral("Popraw"), actionsPage);
    m_actionDelete = new QPushButton(QStringLiteral("Usuń"), actionsPage);
    auto *up = smallButton(QStringLiteral("▲"), QStringLiteral("Ctrl+Up Zwiększ priorytet"), actionsPage);
    auto *down = smallButton(QStringLiteral("▼"), QStringLiteral("Ctrl+Down Zmniejsz priorytet"), actionsPage);
    actionButtons->addWidget(up);
    actionButtons->addWidget(down);
    actionButtons->addStretch();
    for (QPushButton *b : {m_actionAdd, m_actionChange, m_actionDelete})
        actionButtons->addWidget(b);
    actionsLayout->addLayout(actionButtons);
    m_tabs->addTab(actionsPage, QStringLiteral("Akcje dodatkowe"));
    auto *actionEditor = m_actionEditor = new ui::InPlaceEditor(m_actions);
    // Finds the action by its position in a freshly read list, which works because reloadActions()
    // fills the table in the same order. With no row selected currentRow() is -1 and nothing
    // opens.
    const auto openAction = [this](int row, bool newRow) {
        const QList<AdditionalAction> all = m_editor.actions();
        if (row >= 0 && row < all.size())
            openActionRow(row, all[row], newRow);
    };
    // The editor's values are keyed by table column: 1 is the kind, 2 the value. The action's id
    // and value type are not among them, so openActionRow() leaves them as properties on the
    // editor. The type decides where column 2 goes: for "LW" or "LZ" the text "12" becomes entry
    // 12, for "FBL" it is the name of the entry, and for other types it is stored as plain text.
    actionEditor->setSaveHandler([this, actionEditor](int, const ui::InPlaceEditor::Values &values) {
        AdditionalAction a;
        a.id = actionEditor->property("actionId").toLongLong();
        a.kind = values.value(1).toLongLong();
        const QString type = actionEditor->property("actionType").toString();
        if (type == QLatin1String("FBL"))
            a.entryName = values.value(2);
        else if (type == QLatin1String("LW") || type == QLatin1String("LZ"))
            a.entry = values.value(2).toLongLong();
        else
            a.value = values.value(2);
        return m_editor.saveAction(a);
    });
    // A new action already exists when its row opens, because addAction() creates it first, so
    // giving up the row has to delete it again. A cancel made only to swap the value control,
    // marked by m_switchingAction, must do neither this nor the unlocking: the same row opens
    // again at once.
    actionEditor->setCancelHandler([this, actionEditor](int, bool newRow) {
        if (m_switchingAction)
            return;
        if (newRow)
            m_editor.deleteAction(actionEditor->property("actionId").toLongLong());
        reloadActions();
        setEditing(false);
    });
    connect(actionEditor, &ui::InPlaceEditor::accepted, this, [this] {
        reloadActions();
        setEditing(false);
    });
    connect(actionEditor, &ui::InPlaceEditor::openRequested, this, [openAction](int row) { openAction(row, false); });
    // The action is created before it is edited, and an id of 0 means that failed. The table is
    // reloaded and the row found by id, since its place follows from the priority order and not
    // from the moment of adding.
    connect(m_actionAdd, &QPushButton::clicked, this, [this, openAction] {
        const qint64 id = m_editor.addAction();
        if (id == 0)
            return;
        reloadActions();
        const QList<AdditionalAction> all = m_editor.actions();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].id == id)
                openAction(i, true);
    });
    connect(m_actionChange, &QPushButton::clicked, this, [this, openAction] { openAction(m_actions->currentRow(), false); });
    // The keys go through click(), which does nothing on a disabled button. Ctrl+Ins is thus dead
    // while a row is being edited, and Ctrl+F2 and Ctrl+Del while there are no actions, without
    // tests of their own.
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { m_actionAdd->click(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { m_actionChange->click(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { m_actionDelete->click(); });
    // Del outside the entry fields and drop lists deletes the current condition.
    bindKey(QKeySequence(Qt::Key_Delete), [this] {
        QWidget *focus = QApplication::focusWidget();
        if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QComboBox *>(focus) || m_conditionList->isEditing())
            return;
        m_conditionList->deleteRow(m_conditionList->table()->currentRow());
    });
    connect(m_actionDelete, &QPushButton::clicked, this, [this] {
        const QList<AdditionalAction> all = m_editor.actions();
        const int row = m_actions->currentRow();
        if (row >= 0 && row < all.size() && m_editor.deleteAction(all[row].id))
            reloadActions();
    });
    // The id is remembered before the move because the row number stops being right after it. With
    // row 2 moved up, the reloaded list holds the action at row 1, and the search by id puts the
    // selection there, so repeated key presses keep moving the same action.
    const auto move = [this](bool upwards) {
        const QList<AdditionalAction> all = m_editor.actions();
        const int row = m_actions->currentRow();
        if (row < 0 || row >= all.size())
            return;
        const qint64 id = all[row].id;
        m_editor.moveAction(id, upwards);
        reloadActions();
        const QList<AdditionalAction> moved = m_editor.actions();
        for (int i = 0; i < moved.size(); ++i)
            if (moved[i].id == id)
                m_actions->setCurrentCell(i, 0);
    };
    connect(up, &QPushButton::clicked, this, [move] { move(true); });
    connect(down, &QPushButton::clicked, this, [move] { move(false); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Up), [move] { move(true); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Down), [move] { move(false); });

    // Budget classification.
    auto *budgetPage = new QWidget(this);
    auto *budgetLayout = new QVBoxLayout(budgetPage);
    auto *typeBox = new QGroupBox(QStringLiteral("Typ klasyfikacji budżetowej"), budgetPage);
    auto *typeLayout = new QHBoxLayout(typeBox);
    m_budgetType = new QButtonGroup(this);
    const QStringList typeNames{QStringLiteral("Nieokreślony"), QStringLiteral("Wydatki"), QStringLiteral("Dochody")};
    // The button ids stand for the type codes: 0 is "n", 1 is "w", 2 is "d". The click handler
    // below and showRecord() translate by the same numbers, so the order of the names cannot
    // change alone.
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(typeNames[i], typeBox);
        m_budgetType->addButton(radio, i);
        typeLayout->addWidget(radio);
    }
    budgetLayout->addWidget(typeBox);
    auto *kindsBox = new QGroupBox(budgetPage);
    auto *kindsLayout = new QHBoxLayout(kindsBox);
    for (QCheckBox *&box : m_budgetBoxes) {
        box = new QCheckBox(kindsBox);
        kindsLayout->addWidget(box);
    }
    budgetLayout->addWidget(kindsBox);
    auto *symbolBox = new QGroupBox(QStringLiteral("Symbol klasyfikacji budżetowej"), budgetPage);
    auto *symbolLayout = new QHBoxLayout(symbolBox);
    // Field widths by level, in the order section, chapter, paragraph, paragraph4, sub-analytic.
    // Levels count from 1 and the arrays from 0, so level 2, the chapter, uses widths[1] = 5 and
    // m_budgetEntries[1]. showRecord(), takeFields() and the focus handling in save() depend on
    // the same order.
    const int widths[5] = {3, 5, 3, 1, 5};
    for (int level = 1; level <= 5; ++level) {
        QLineEdit *&entry = m_budgetEntries[level - 1];
        entry = new QLineEdit(symbolBox);
        entry->setMaxLength(widths[level - 1]);
        auto *book = smallButton(QStringLiteral("…"), QStringLiteral("Klasyfikacja budżetowa"), symbolBox);
        symbolLayout->addWidget(entry);
        symbolLayout->addWidget(book);
        connect(book, &QPushButton::clicked, this, [this, level] { pickBudget(level); });
    }
    budgetLayout->addWidget(symbolBox);
    budgetLayout->addStretch();
    m_tabs->addTab(budgetPage, QStringLiteral("Klasyfikacja budżetowa"));
    // idClicked comes only from a user's click, not from setChecked() in showRecord(), so no
    // m_loading test is needed. For the same reason the first enabling of the box is done
    // separately at the end of build().
    connect(m_budgetType, &QButtonGroup::idClicked, this, [this, kindsBox](int id) {
        takeFields();
        m_editor.budget().type = id == 1 ? QStringLiteral("w") : id == 2 ? QStringLiteral("d") : QStringLiteral("n");
        fillBudgetLabels();
        kindsBox->setEnabled(id != 0);
    });

    // Cost-centre schemas.
    auto *costPage = new QWidget(this);
    auto *costLayout = new QVBoxLayout(costPage);
    m_costSchemas = new QTableWidget(0, 3, costPage);
    m_costSchemas->setHorizontalHeaderLabels({QStringLiteral("Automat"), QStringLiteral("Strona"), QStringLiteral("Nazwa schematu")});
    m_costSchemas->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_costSchemas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_costSchemas->verticalHeader()->hide();
    m_costSchemas->horizontalHeader()->setStretchLastSection(true);
    costLayout->addWidget(m_costSchemas);
    auto *costButtons = new QHBoxLayout;
    auto *costAdd = smallButton(QStringLiteral("Dodaj"), QStringLiteral("Ctrl+Shift+Ins"), costPage);
    auto *costChange = smallButton(QStringLiteral("Popraw"), QStringLiteral("Ctrl+Shift+F2"), costPage);
    auto *costDelete = smallButton(QStringLiteral("Usuń"), QStringLiteral("Ctrl+Shift+Del"), costPage);
    m_copyCost = smallButton(QStringLiteral("Powiel"), QStringLiteral("Ctrl+Shift+P"), costPage);
    costButtons->addStretch();
    for (QPushButton *b : {costAdd, costChange, costDelete, m_copyCost})
        costButtons->addWidget(b);
    costLayout->addLayout(costButtons);
    m_tabs->addTab(costPage, QStringLiteral("Schematy MPK"));
    // Serves adding, changing and deleting alike: the request travels in GLOBALREQUEST and the
    // called form is looked up by name at the time of use. Only an insert works without a selected
    // row, and it passes an empty schema id as the last argument.
    const auto costForm = [this](int request) {
        if (isViewOnly())
            return;
        const auto *form = exports().find(QStringLiteral("QJSSchematMPK_Update"));
        if (!form) {
            ui::information(QStringLiteral("Formularz schematu MPK nie jest dostępny."));
            return;
        }
        const int row = m_costSchemas->currentRow();
        const QList<CostSchemaRow> all = m_editor.costSchemas();
        if (request != vessa::InsertRecord && (row < 0 || row >= all.size()))
            return;
        vessa::GLOBALREQUEST = request;
        form->call({m_editor.record().postingKind, QString::number(m_editor.id()), QString::number(m_editor.type().documentType),
                    request == vessa::InsertRecord ? QString() : QString::number(all[row].id)});
        // The answer of the called form is dropped, because QJSDefinicjaDekretu_Upd reads this
        // same global after run() to decide whether this window was saved. The list is then read
        // again whatever the answer was.
        vessa::GLOBALRESPONSE = 0;
        reloadCostSchemas();
    };
    connect(costAdd, &QPushButton::clicked, this, [costForm] { costForm(vessa::InsertRecord); });
    connect(costChange, &QPushButton::clicked, this, [costForm] { costForm(vessa::ChangeRecord); });
    connect(costDelete, &QPushButton::clicked, this, [costForm] { costForm(vessa::DeleteRecord); });
    bindKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert), [costAdd] { costAdd->click(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2), [costChange] { costChange->click(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), [costDelete] { costDelete->click(); });
    connect(m_copyCost, &QPushButton::clicked, this, &PostingDefinitionForm::copyCostSchema);
    bindKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { copyCostSchema(); });

    addSaveCancel(layout);
    // Everything below needs the widgets of all the tabs, so the filling comes last. The m_loading
    // flag falls only after it; from then on a toggled box counts as the user's change.
    fillTypeLists();
    m_groupTabs->reload();
    reloadActions();
    reloadCostSchemas();
    kindsBox->setEnabled(m_editor.budget().type != QLatin1String("n"));
    m_loading = false;
}

// Refills both lists for the current posting kind. Clearing loses the selection, and the first
// item added to an empty combo becomes current by itself, so showRecord() has to follow before
// takeFields() runs again; otherwise the first type would be taken into the record. If the reading
// fails, the lists stay empty or short.
void PostingDefinitionForm::fillTypeLists()
{
    m_amountType->clear();
    m_descriptionType->clear();
    ui::sqlGuard([&] {
        for (const NamedId &t : m_editor.amountTypes())
            m_amountType->addItem(t.name, t.id);
        for (const NamedId &t : m_editor.descriptionTypes())
            m_descriptionType->addItem(t.name, t.id);
    });
    m_descriptionType->setEnabled(!m_editor.descriptionTypeFixed());
}

// A box is hidden only when the type has labels but none for that box, as with box 4 for type "d".
// An empty list of labels leaves all four visible without text. Hiding does not clear a tick:
// takeFields() still reads the box.
void PostingDefinitionForm::fillBudgetLabels()
{
    const QStringList labels = m_editor.budget().labels();
    for (int i = 0; i < 4; ++i) {
        m_budgetBoxes[i]->setText(labels.value(i));
        m_budgetBoxes[i]->setVisible(labels.isEmpty() || !labels.value(i).isEmpty());
    }
}

// The counterpart of takeFields(): whatever is typed and not yet taken is overwritten here.
void PostingDefinitionForm::showRecord()
{
    // d refers to the editor's live record. If a box set below ran its handler, takeFields() would
    // copy fields not yet drawn back into that record and spoil the values still to be shown. The
    // former state of the flag is restored rather than cleared, so a caller that already holds it
    // keeps it.
    const bool wasLoading = m_loading;
    m_loading = true;
    const PostingDefinitionRecord &d = m_editor.record();
    m_debit->setText(d.debit);
    m_credit->setText(d.credit);
    setComboData(m_debitAnalytic, d.debitAnalytic);
    setComboData(m_creditAnalytic, d.creditAnalytic);
    m_debitFormula->setChecked(d.debitFormula == 1);
    m_creditFormula->setChecked(d.creditFormula == 1);
    setComboData(m_postingKind, d.postingKind);
    setComboData(m_amountType, d.amountType);
    m_ownAmount->setChecked(d.ownAmount == 1);
    m_amountFormula->setText(d.amountFormula);
    setComboData(m_descriptionType, d.descriptionType);
    m_description->setText(d.description);
    m_descriptionFormula->setChecked(d.descriptionFormula == 1);
    m_ownDescription->setChecked(d.ownDescription == 1);
    (d.negation ? m_fails : m_meets)->setChecked(true);
    m_conditionFormula->setChecked(d.ownCondition == 1);
    m_conditionText->setText(d.conditionFormula);
    m_merge->setChecked(d.merge == 1);
    const BudgetClassification &b = m_editor.budget();
    // A type other than "w" or "d" selects button 0, the undetermined one.
    if (QAbstractButton *radio = m_budgetType->button(b.type == QLatin1String("w") ? 1 : b.type == QLatin1String("d") ? 2 : 0))
        radio->setChecked(true);
    for (int i = 0; i < 4; ++i)
        m_budgetBoxes[i]->setChecked(b.box[i]);
    const QString symbols[5] = {b.section, b.chapter, b.paragraph, b.paragraph4, b.subAnalytic};
    for (int i = 0; i < 5; ++i)
        m_budgetEntries[i]->setText(symbols[i]);
    fillBudgetLabels();
    showModes();
    m_loading = wasLoading;
}

// Decides from the record alone which controls are visible and what they are called; it changes no
// values, so it can be called at any time after build().
void PostingDefinitionForm::showModes()
{
    const PostingDefinitionRecord &d = m_editor.record();
    for (Side side : {Side::Debit, Side::Credit}) {
        const bool formula = m_editor.formula(side) == 1;
        analyticList(side)->setVisible(!formula);
        // In formula mode the account text comes from the formula editor, so typing is closed.
        // editFormula() opens the field again when that editor is not available.
        accountEntry(side)->setReadOnly(formula);
        bookButton(side)->setText(formula ? QStringLiteral("ƒ") : QStringLiteral("…"));
    }
    m_amountType->setVisible(d.ownAmount == 0);
    m_amountFormula->setVisible(d.ownAmount == 1);
    m_amountFormulaButton->setVisible(d.ownAmount == 1);
    // The type list is shown only when both flags are 0. A record with the default values has
    // ownDescription = 1 and descriptionFormula = 0, so byType is false: the text field shows, and
    // the formula button stays hidden.
    const bool byType = d.ownDescription == 0 && d.descriptionFormula == 0;
    m_descriptionType->setVisible(byType);
    m_description->setVisible(!byType);
    m_descriptionFormulaButton->setVisible(d.descriptionFormula == 1);
    m_conditionsBox->setTitle(m_editor.conditionsCaption());
    m_merge->setVisible(m_editor.mergeVisible());
    // A condition formula takes the place of the groups: either the text with its button is
    // visible, or the tabs with their list, never both.
    const bool own = d.ownCondition == 1;
    m_conditionText->setVisible(own);
    m_conditionFormulaButton->setVisible(own);
    m_groupTabs->setVisible(!own);
    m_conditionList->setVisible(!own);
}

// Reads back only what is typed or ticked without a handler that stores it. The analytic kinds,
// the formula flags, the posting kind and the budget type reach the editor from their own
// handlers, so they are not read here.
void PostingDefinitionForm::takeFields()
{
    PostingDefinitionRecord &d = m_editor.record();
    d.debit = m_debit->text();
    d.credit = m_credit->text();
    d.amountFormula = m_amountFormula->text();
    d.description = m_description->text();
    d.negation = m_fails->isChecked() ? 1 : 0;
    d.conditionFormula = m_conditionText->text();
    // isVisible() is false for a box on a tab that is not in front, so the editor is asked as
    // well. Saving from the budget tab with merging allowed still takes the tick; where merging is
    // not offered, 0 is stored even if the hidden box is ticked.
    d.merge = m_merge->isVisible() || m_editor.mergeVisible() ? (m_merge->isChecked() ? 1 : 0) : 0;
    // The amount type goes through the editor's setter, and only when it differs from the record,
    // so the frequent calls of takeFields() do not run the setter for an unchanged type. Index -1
    // means the stored type is not in the list, and the record then keeps its id.
    if (m_amountType->currentIndex() >= 0 && m_amountType->currentData().toLongLong() != d.amountType)
        m_editor.setAmountType(m_amountType->currentData().toLongLong());
    if (m_descriptionType->currentIndex() >= 0)
        d.descriptionType = m_descriptionType->currentData().toLongLong();
    BudgetClassification &b = m_editor.budget();
    for (int i = 0; i < 4; ++i)
        b.box[i] = m_budgetBoxes[i]->isChecked();
    // The pointers stand in the order of m_budgetEntries, the same as in showRecord(); a different
    // order in one of them would swap symbols at the next redraw.
    QString *symbols[5] = {&b.section, &b.chapter, &b.paragraph, &b.paragraph4, &b.subAnalytic};
    for (int i = 0; i < 5; ++i)
        *symbols[i] = m_budgetEntries[i]->text();
}

// Sends the field's text to the formula editor and puts the result back only if it was confirmed.
// Both calls of takeFields() matter: the first keeps the other typed fields, the second brings the
// new formula into the record, since the callers do not do it.
void PostingDefinitionForm::editFormula(QLineEdit *entry)
{
    takeFields();
    const auto *formulaEditor = exports().find(QStringLiteral("EDYTORFORMULNOWY"));
    if (!formulaEditor) {
        // Without the formula editor the formula is typed in its field.
        entry->setReadOnly(false);
        entry->setFocus();
        return;
    }
    const int before = vessa::GLOBALRESPONSE;
    // Cleared first so that an old RequestCompleted cannot pass for a confirmation when the
    // formula editor is left without an answer. The earlier value is put back afterwards, because
    // the global belongs to whoever set it before.
    vessa::GLOBALRESPONSE = 0;
    const QString result = formulaEditor->call({m_editor.record().postingKind, entry->text()});
    if (vessa::GLOBALRESPONSE == vessa::RequestCompleted)
        entry->setText(result);
    vessa::GLOBALRESPONSE = before;
    takeFields();
}

QTabBar *PostingDefinitionForm::groupTabs() const { return m_groupTabs->tabs(); }

// Opens a table row for editing with a drop list of kinds and a value control that suits the kind.
// The kinds are read first because they also settle the value type, which is empty when a row
// reopens after its kind was changed.
void PostingDefinitionForm::openActionRow(int row, const AdditionalAction &a, bool newRow)
{
    QString kinds;
    QString entries;
    QString type = a.valueType;
    // A value list that cannot be read leaves the row's list empty: no reason to end the program.
    ui::sqlGuard(
        [&] {
            // The lists are passed as one text of name and value pairs: a kind named A with id 7
            // gives "A|#7|". The list shows A while the value read back is "7", which is why the
            // save handler can turn it into a number.
            for (const NamedId &k : m_editor.actionKinds()) {
                kinds += k.name + QStringLiteral("|#") + QString::number(k.id) + QLatin1Char('|');
                if (k.id == a.kind)
                    type = k.kind;
            }
            // Entries of "LW" and "LZ" carry their id as the value. Those of "FBL" are rows of a
            // query and carry their name instead, matching what the save handler expects. With no
            // kind chosen yet there is nothing to read.
            if (a.kind != 0)
                for (const NamedId &e : m_editor.actionEntries(a.kind))
                    entries += e.name + QStringLiteral("|#") + (type == QLatin1String("FBL") ? e.name : QString::number(e.id)) + QLatin1Char('|');
        },
        ui::warning);
    using Field = ui::InPlaceEditor::Field;
    QList<Field> fields{Field{1, ui::InPlaceEditor::Kind::DropList, {}, kinds, 0, a.kind ? QString::number(a.kind) : QString()}};
    const bool list = type == QLatin1String("LW") || type == QLatin1String("LZ") || type == QLatin1String("FBL");
    if (list)
        fields << Field{2, ui::InPlaceEditor::Kind::DropList, {}, entries, 0,
                        type == QLatin1String("FBL") ? a.value : (a.entry ? QString::number(a.entry) : QString())};
    else
        fields << Field{2, ui::InPlaceEditor::Kind::Entry, QStringLiteral("@s49"), {}, 0, a.value};
    // The save and cancel handlers know the action only through these two properties, so they are
    // set before the row opens.
    m_actionEditor->setProperty("actionId", a.id);
    m_actionEditor->setProperty("actionType", type);
    if (!m_actionEditor->open(row, fields, newRow))
        return;
    // Locking comes after a successful open only; a row that did not open would never send the
    // signal that unlocks the window.
    setEditing(true);
    // A kind of another value type needs the other value control: the row opens again with it.
    if (auto *kindList = qobject_cast<QComboBox *>(m_actionEditor->editor(1)))
        connect(kindList, &QComboBox::activated, this, [this, a, row] {
            // The old entry and value belong to the former kind and are dropped. Clearing the
            // value type as well leaves it to be filled from the kind list by the new id when the
            // row reopens.
            AdditionalAction chosen = a;
            chosen.kind = m_actionEditor->value(1).toLongLong();
            chosen.entry = 0;
            chosen.value.clear();
            chosen.valueType.clear();
            // Asked before cancel(), which ends the edit this answer is about. It is passed on so
            // that a new action is still deleted if the user gives up after changing its kind.
            const bool newRow = m_actionEditor->isNewRow();
            // Without the flag the cancel handler would delete a newly added action here and
            // reload the table, and the row opened next would stand for an action that no longer
            // exists.
            m_switchingAction = true;
            m_actionEditor->cancel();
            m_switchingAction = false;
            openActionRow(row, chosen, newRow);
            if (QWidget *value = m_actionEditor->editor(2))
                value->setFocus(Qt::OtherFocusReason);
        });
}

// A failed reading leaves an empty table, and the buttons for changing and deleting go off with
// it. The columns must keep their places: openActionRow() puts the kind in column 1 and the value
// in column 2.
void PostingDefinitionForm::reloadActions()
{
    QList<AdditionalAction> all;
    ui::sqlGuard([&] { all = m_editor.actions(); });
    m_actions->setRowCount(int(all.size()));
    for (int i = 0; i < all.size(); ++i) {
        const QStringList texts{QString::number(all[i].nr), all[i].kindName, all[i].shownValue()};
        for (int c = 0; c < 3; ++c)
            m_actions->setItem(i, c, new QTableWidgetItem(texts[c]));
    }
    m_actionChange->setEnabled(!all.isEmpty());
    m_actionDelete->setEnabled(!all.isEmpty());
}

void PostingDefinitionForm::reloadCostSchemas()
{
    QList<CostSchemaRow> all;
    ui::sqlGuard([&] { all = m_editor.costSchemas(); });
    m_costSchemas->setRowCount(int(all.size()));
    for (int i = 0; i < all.size(); ++i) {
        const QStringList texts{all[i].automaton ? QStringLiteral("Tak") : QStringLiteral("Nie"), all[i].side, all[i].name};
        for (int c = 0; c < 3; ++c)
            m_costSchemas->setItem(i, c, new QTableWidgetItem(texts[c]));
    }
    m_copyCost->setEnabled(!all.isEmpty());
}

// Reached from the button and straight from Ctrl+Shift+P. The key does not pass through the
// button, so its disabled state does not stop it, and the row test has to cover the empty list.
void PostingDefinitionForm::copyCostSchema()
{
    const QList<CostSchemaRow> all = m_editor.costSchemas();
    const int row = m_costSchemas->currentRow();
    if (row < 0 || row >= all.size())
        return;
    takeFields();
    if (m_editor.copyCostSchema(all[row].id))
        reloadCostSchemas();
}

// Level runs from 1 to 5. The picker gets a kind text made of type and level, such as "w2", and
// the present symbol to start from; an empty answer leaves the classification as it was. What
// follows from a choice for the other levels is left to picked(), so the whole record is drawn
// again.
void PostingDefinitionForm::pickBudget(int level)
{
    takeFields();
    BudgetClassification &b = m_editor.budget();
    const QString current = m_budgetEntries[level - 1]->text();
    const QString symbol = selvik::BT_KLASYFIKACJA(b.pickerKind(level), current, 1);
    if (symbol.isEmpty())
        return;
    b.picked(level, symbol);
    showRecord();
    // The index is the level itself because the entries count from 0: after level 2 the focus goes
    // to m_budgetEntries[2], the paragraph. The cursor stands at the end so that typing continues
    // the symbol. Level 5 has no next field.
    if (level < 5) {
        QLineEdit *next = m_budgetEntries[level];
        next->setFocus();
        next->setCursorPosition(int(next->text().size()));
    }
}

// Locks what could pull the ground from under an open row: accounts, group tabs, saving and adding
// another action. Each start of an edit needs its call with false at the end, or the window stays
// locked.
void PostingDefinitionForm::setEditing(bool editing)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_debit, m_credit, m_debitBook, m_creditBook, m_debitAnalytic, m_creditAnalytic,
                                                       m_groupTabs, saveButton(), m_actionAdd})
        w->setEnabled(!editing);
    // The condition list stays usable even when everything around it is locked, since the edited
    // row may be its own.
    m_conditionList->setEnabled(true);
}

// Open rows are closed first, the condition row before the action row, and a refusal by either
// stops the saving before anything is taken from the fields. When the editor then refuses, its
// Focus value is turned into the widget to go to, with the right tab brought forward first.
platform::ui::RecordForm::SaveResult PostingDefinitionForm::save()
{
    if ((m_conditionList->isEditing() && !m_conditionList->acceptEdit()) || !m_actionEditor->accept())
        return SaveResult::refused();
    takeFields();
    Focus focus = Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    switch (focus) {
    case Focus::AmountType:
        return SaveResult::refused(m_amountType);
    case Focus::DescriptionType:
        return SaveResult::refused(m_descriptionType);
    case Focus::AmountFormula:
        return SaveResult::refused(m_amountFormula);
    case Focus::Debit:
        return SaveResult::refused(m_debit);
    case Focus::Credit:
        return SaveResult::refused(m_credit);
    case Focus::Description:
        return SaveResult::refused(m_description);
    case Focus::BudgetBox1:
        // Tab numbers follow the order of the addTab() calls in build(): 0 conditions, 1
        // additional actions, 2 budget classification, 3 cost-centre schemas. A tab inserted
        // before these shifts them.
        m_tabs->setCurrentIndex(2);
        return SaveResult::refused(m_budgetBoxes[0]);
    case Focus::BudgetSection:
    case Focus::BudgetChapter:
    case Focus::BudgetParagraph:
    case Focus::BudgetParagraph4:
        m_tabs->setCurrentIndex(2);
        // Works only while the four budget symbols stand next to each other in Focus, in the order
        // of the entries: BudgetChapter minus BudgetSection is 1, which gives the chapter field.
        return SaveResult::refused(m_budgetEntries[int(focus) - int(Focus::BudgetSection)]);
    case Focus::Merge:
        m_tabs->setCurrentIndex(0);
        return SaveResult::refused(m_merge);
    case Focus::GroupTab:
        m_tabs->setCurrentIndex(0);
        // The tabs are reloaded on the group that was refused, so the user sees the empty group
        // and not the one last open.
        m_groupTabs->reload(m_editor.refusedGroup());
        return SaveResult::refused(m_groupTabs->tabs());
    // The editor refused without naming a field; the window stays open and the focus is not
    // directed anywhere.
    case Focus::None:
        break;
    }
    return SaveResult::refused();
}

void PostingDefinitionForm::reject()
{
    // While a row is being edited, Esc ends that edit and the window stays.
    if (m_conditionList->isEditing()) {
        m_conditionList->cancelEdit();
        return;
    }
    if (m_actionEditor->isOpen()) {
        m_actionEditor->cancel();
        return;
    }
    // Removes a definition created at opening before the window goes. The entry function calls
    // cancel() again when the response is not RequestCompleted, so cancel() has to bear a second
    // call.
    m_editor.cancel();
    RecordForm::reject();
}

// The request is taken and zeroed at once, so that a form opened from here does not inherit it.
// The response starts as cancelled, and every early return therefore reports that nothing was
// done. Deleting needs no window and is refused for an id of 0 or less.
void QJSDefinicjaDekretu_Upd(qint64 id, const QString &groupName)
{
    const int request = vessa::GLOBALREQUEST;
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (request == vessa::DeleteRecord) {
        if (id > 0 && deletePostingDefinition(id))
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    if (request != vessa::InsertRecord && request != vessa::ChangeRecord && request != vessa::ViewRecord)
        return;
    PostingDefinitionEditor editor(request, id, groupName, VQJSTD_ID_QJS_TYP_DOK);
    // An insert creates its row while the editor opens, so a failed opening also goes through
    // cancel() to clear what was begun.
    if (!editor.isOpen()) {
        editor.cancel();
        return;
    }
    PostingDefinitionForm form(editor, windowServices());
    form.setViewOnly(request == vessa::ViewRecord);
    form.run();
    // Anything but a completed save counts as giving up, however the window was closed; for an
    // insert this is what keeps an unsaved definition from staying behind.
    if (vessa::GLOBALRESPONSE != vessa::RequestCompleted)
        editor.cancel();
}

namespace {
// Makes the form callable by name with text arguments. "15" opens definition 15, while a missing
// or non-numeric id becomes 0, as an insert may send. The returned text is empty because the
// outcome travels in GLOBALRESPONSE.
const ExportRegistrar formExport(QStringLiteral("QJSDefinicjaDekretu_Upd"), {QStringLiteral("Identyfikator definicji"), QStringLiteral("Grupa dokumentów")},
                                 [](const QStringList &arguments) {
                                     QJSDefinicjaDekretu_Upd(arguments.value(0).trimmed().toLongLong(), arguments.value(1));
                                     return QString();
                                 });
const ExportRegistrar groupNameExport(QStringLiteral("NazwaGrupy_Upd"), {}, [](const QStringList &) { return NazwaGrupy_Upd(); });
} // namespace

} // namespace lusor1
