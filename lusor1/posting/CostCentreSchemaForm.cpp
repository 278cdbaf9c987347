/*
 * Shows a cost-centre schema with its own lines and its condition groups, and handles insert,
 * change, view and delete requests for it. The record in CostCentreSchemaEditor is the shared
 * state: takeFields copies the widgets into it before anything reads it, and showModes then
 * derives from it which widgets are visible or enabled. Lines are edited in the separate line form
 * and written at once, while the schema's own fields wait for save. Leaving without saving goes
 * through the editor's cancel, which removes a schema added at opening.
 */
#include "CostCentreSchemaForm.h"

#include "CostCentreLineForm.h"
#include "ConditionGroupTabs.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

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
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lusor1 {

namespace ui = platform::ui;
using Focus = CostCentreSchemaEditor::Focus;

namespace {

QPushButton *button(const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setToolTip(tip);
    return b;
}

// Two decimals with a comma, so 33.3 is shown as "33,30".
QString percentText(const platform::text::Decimal &value) { return value.toString(2).replace(QLatin1Char('.'), QLatin1Char(',')); }

} // namespace

CostCentreSchemaForm::CostCentreSchemaForm(CostCentreSchemaEditor &editor, Services services, QWidget *parent)
    : RecordForm(QStringLiteral("QJSSchematMPK_Update"), services, parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Lusor 2 - definicja schematu MPK"));
    setHelpTopic(QStringLiteral("QJSSchematMPK_Update"));
    build();
}

void CostCentreSchemaForm::build()
{
    // While this is set, takeFields does nothing. A callback that ran during building would
    // otherwise read widgets that do not exist yet, or overwrite the record with half-filled ones.
    m_loading = true;
    CostCentreSchemaRecord &s = m_editor.record();
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    m_prompt = new QLabel(this);
    m_name = new QLineEdit(s.name, this);
    m_name->setMaxLength(30);
    m_automaton = new QComboBox(this);
    ui::sqlGuard([&] {
        for (const NamedId &a : m_editor.automata())
            m_automaton->addItem(a.name, a.id);
    });
    // With no automaton stored, findData gives -1 and the box is empty; takeFields turns that back
    // into 0, which save refuses if the automaton is switched on.
    m_automaton->setCurrentIndex(m_automaton->findData(s.automaton));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_automaton);
    top->addWidget(m_prompt, 0, 0);
    top->addLayout(nameRow, 0, 1);
    m_automatonOn = new QCheckBox(QStringLiteral("automat MPK"), this);
    m_automatonOn->setChecked(s.automatonOn == 1);
    top->addWidget(m_automatonOn, 1, 1);
    auto *sideBox = new QGroupBox(QStringLiteral("Strona"), this);
    auto *sideLayout = new QHBoxLayout(sideBox);
    m_debit = new QRadioButton(QStringLiteral("WN"), sideBox);
    m_credit = new QRadioButton(QStringLiteral("MA"), sideBox);
    sideLayout->addWidget(m_debit);
    sideLayout->addWidget(m_credit);
    (s.side == QLatin1String("MA") ? m_credit : m_debit)->setChecked(true);
    top->addWidget(sideBox, 2, 1);
    m_remainder = new QCheckBox(
        QStringLiteral("Różnicę między kwota pozycji a sumą kwot wynikającą z automatu MPK dodaj do zapisu o największej wartości"), this);
    m_remainder->setChecked(s.remainder == 1);
    top->addWidget(m_remainder, 3, 1);
    layout->addLayout(top);

    m_linesBox = new QGroupBox(QStringLiteral("Własne definicje pozycji MPK"), this);
    auto *linesLayout = new QVBoxLayout(m_linesBox);
    m_lines = new QTableWidget(0, 7, m_linesBox);
    m_lines->setHorizontalHeaderLabels({QStringLiteral("% kwoty"), QStringLiteral("Drzewo wskaźników"), QStringLiteral("Wskaźnik 1"),
                                        QStringLiteral("Wskaźnik 2"), QStringLiteral("Wskaźnik 3"), QStringLiteral("Wskaźnik 4"),
                                        QStringLiteral("Wskaźnik 5")});
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->verticalHeader()->hide();
    linesLayout->addWidget(m_lines);
    auto *lineButtons = new QHBoxLayout;
    m_total = new QLabel(m_linesBox);
    lineButtons->addWidget(m_total);
    lineButtons->addStretch();
    auto *lineAdd = button(QStringLiteral("Dodaj"), QStringLiteral("Ctrl+Ins"), m_linesBox);
    auto *lineChange = button(QStringLiteral("Popraw"), QStringLiteral("Ctrl+F2"), m_linesBox);
    auto *lineDelete = button(QStringLiteral("Usuń"), QStringLiteral("Ctrl+Del"), m_linesBox);
    for (QPushButton *b : {lineAdd, lineChange, lineDelete})
        lineButtons->addWidget(b);
    linesLayout->addLayout(lineButtons);
    layout->addWidget(m_linesBox);
    connect(lineAdd, &QPushButton::clicked, this, [this] { lineRequest(vessa::InsertRecord); });
    connect(lineChange, &QPushButton::clicked, this, [this] { lineRequest(vessa::ChangeRecord); });
    connect(lineDelete, &QPushButton::clicked, this, [this] { lineRequest(vessa::DeleteRecord); });
    // In a view-only window the table itself stays enabled for scrolling and selecting, so a
    // double click still arrives; lineRequest turns it away.
    connect(m_lines, &QTableWidget::cellDoubleClicked, this, [this] { lineRequest(vessa::ChangeRecord); });
    // The keys click the buttons instead of calling lineRequest, because click does nothing on a
    // disabled button. They are thus off whenever the buttons are: in view mode, with an automaton
    // switched on and while a condition is being edited.
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Insert), [lineAdd] { lineAdd->click(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_F2), [lineChange] { lineChange->click(); });
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_Delete), [lineDelete] { lineDelete->click(); });

    m_conditionsBox = new QGroupBox(m_editor.conditionsCaption(), this);
    auto *conditionsLayout = new QVBoxLayout(m_conditionsBox);
    auto *modeRow = new QHBoxLayout;
    m_meets = new QRadioButton(QStringLiteral("spełniającego warunki"), m_conditionsBox);
    m_fails = new QRadioButton(QStringLiteral("nie spełniającego warunków"), m_conditionsBox);
    // The group makes the two choices exclude each other; takeFields reads only m_fails and takes
    // the other as its opposite.
    auto *negation = new QButtonGroup(this);
    negation->addButton(m_meets);
    negation->addButton(m_fails);
    (s.negation == 1 ? m_fails : m_meets)->setChecked(true);
    m_conditionFormula = new QCheckBox(QStringLiteral("formuła warunku"), m_conditionsBox);
    m_conditionFormula->setChecked(s.ownCondition == 1);
    modeRow->addWidget(m_meets);
    modeRow->addWidget(m_fails);
    modeRow->addStretch();
    modeRow->addWidget(m_conditionFormula);
    conditionsLayout->addLayout(modeRow);
    m_conditionList = new ConditionList(m_editor.conditions(), m_conditionsBox);
    m_groupTabs = new ConditionGroupTabs(ConditionGroupTabs::ownerOf(m_editor), m_conditionList,
                                         {{ConditionGroupTabs::MoveLeft, QStringLiteral("<"), QStringLiteral("Przesuń grupę w lewo")},
                                          {ConditionGroupTabs::MoveRight, QStringLiteral(">"), QStringLiteral("Przesuń grupę w prawo")},
                                          {ConditionGroupTabs::Delete, QStringLiteral("-"), QStringLiteral("Usuń grupę")},
                                          {ConditionGroupTabs::Add, QStringLiteral("+"), QStringLiteral("Dodaj grupę")}},
                                         m_conditionsBox);
    // The fields are copied into the record before the tabs change a group, so what the user has
    // typed is already there.
    m_groupTabs->setBeforeChange([this] { takeFields(); });
    conditionsLayout->addWidget(m_groupTabs);
    conditionsLayout->addWidget(m_conditionList);
    auto *formulaRow = new QHBoxLayout;
    m_formula = new QLineEdit(s.conditionFormula, m_conditionsBox);
    m_formula->setMaxLength(1000);
    // The formula normally comes from the formula editor; editFormula unlocks the field when that
    // editor is not registered.
    m_formula->setReadOnly(true);
    m_formulaButton = button(QStringLiteral("f(x)"), QStringLiteral("Formuła warunku"), m_conditionsBox);
    formulaRow->addWidget(m_formula);
    formulaRow->addWidget(m_formulaButton);
    conditionsLayout->addLayout(formulaRow);
    layout->addWidget(m_conditionsBox);
    connect(m_conditionList, &ConditionList::editingChanged, this, &CostCentreSchemaForm::setEditing);
    connect(m_formulaButton, &QPushButton::clicked, this, &CostCentreSchemaForm::editFormula);
    connect(m_automatonOn, &QCheckBox::toggled, this, [this] { showModes(); });
    connect(m_conditionFormula, &QCheckBox::toggled, this, [this] { showModes(); });

    addSaveCancel(layout);
    // The editor's request is tested as well because QJSSchematMPK_Update calls setViewOnly only
    // after the constructor has run, when isViewOnly can't help here yet.
    if (isViewOnly() || m_editor.request() == vessa::ViewRecord) {
        m_name->setReadOnly(true);
        for (QWidget *w : std::initializer_list<QWidget *>{m_automaton, m_automatonOn, sideBox, m_remainder, lineAdd, lineChange, lineDelete,
                                                           m_meets, m_fails, m_conditionFormula, m_groupTabs, m_formulaButton})
            w->setEnabled(false);
        // The conditions stay readable; their keys, buttons and in-place editing are off.
        for (QPushButton *b : {m_conditionList->addButton(), m_conditionList->changeButton(), m_conditionList->deleteButton()})
            b->hide();
        m_conditionList->setEnabled(false);
    }
    // The groups and lines are loaded while m_loading still holds. It must be cleared before
    // showModes, whose takeFields would otherwise skip the copy.
    m_groupTabs->reload();
    reloadLines();
    m_loading = false;
    showModes();
}

// Hidden fields keep their contents and still go into the record, so switching the automaton or
// the formula on and off again loses nothing. The lines are only disabled, which leaves them
// readable while an automaton is chosen.
void CostCentreSchemaForm::showModes()
{
    takeFields();
    const CostCentreSchemaRecord &s = m_editor.record();
    const bool automaton = s.automatonOn == 1;
    m_prompt->setText(automaton ? QStringLiteral("Automat MPK") : QStringLiteral("Nazwa schematu"));
    m_automaton->setVisible(automaton);
    m_name->setVisible(!automaton);
    m_remainder->setVisible(!automaton);
    // An enabled box is also what lineRequest tests, so this line decides whether lines can be
    // added, changed or deleted.
    m_linesBox->setEnabled(!automaton);
    const bool formula = s.ownCondition == 1;
    m_groupTabs->setVisible(!formula);
    m_conditionList->setVisible(!formula);
    m_formula->setVisible(formula);
    m_formulaButton->setVisible(formula);
}

// Relies on the radio pairs: WN and "meets the conditions" are what results when the other button
// of the pair is not checked.
void CostCentreSchemaForm::takeFields()
{
    if (m_loading)
        return;
    CostCentreSchemaRecord &s = m_editor.record();
    s.name = m_name->text();
    s.automatonOn = m_automatonOn->isChecked() ? 1 : 0;
    s.automaton = m_automaton->currentIndex() >= 0 ? m_automaton->currentData().toLongLong() : 0;
    s.side = m_credit->isChecked() ? QStringLiteral("MA") : QStringLiteral("WN");
    s.remainder = m_remainder->isChecked() ? 1 : 0;
    s.negation = m_fails->isChecked() ? 1 : 0;
    s.ownCondition = m_conditionFormula->isChecked() ? 1 : 0;
    s.conditionFormula = m_formula->text();
}

void CostCentreSchemaForm::reloadLines()
{
    // Read before the table is resized, since removing rows can move the current one.
    const int current = m_lines->currentRow();
    QList<CostCentreLineRow> all;
    platform::text::Decimal total;
    bool negative = false;
    ui::sqlGuard([&] {
        all = m_editor.lines();
        total = m_editor.percentTotal(&negative);
    });
    // m_lineIds runs parallel to the table's rows: lineRequest finds a line's id by its row
    // number, so both must be refilled together and in the same order.
    m_lineIds.clear();
    m_lines->setRowCount(int(all.size()));
    for (int i = 0; i < all.size(); ++i) {
        m_lineIds << all[i].id;
        QStringList texts{percentText(all[i].percent), all[i].treeCode};
        for (const QString &code : all[i].indicators)
            texts << code;
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_lines->setItem(i, c, item);
        }
    }
    // Keeps the selection near where it was. With three lines and the last one deleted, row 2
    // becomes row 1; with no earlier selection, -1 becomes row 0. An empty list is skipped because
    // clamp needs an upper bound that is not below the lower one.
    if (!all.isEmpty())
        m_lines->setCurrentCell(std::clamp(current, 0, int(all.size()) - 1), 0);
    // The same test as in the editor's save, so a red total announces the question that saving
    // will ask. An empty list is not marked, since save refuses it with a message of its own.
    const bool off = total != platform::text::Decimal(100) || negative;
    m_total->setText(QStringLiteral("Suma: %1 %").arg(percentText(total)));
    m_total->setStyleSheet(off && !all.isEmpty() ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
}

// Inserting needs no selected row and passes 0 as the line; changing and deleting do nothing
// without one.
void CostCentreSchemaForm::lineRequest(int request)
{
    if (!m_linesBox->isEnabled() || isViewOnly())
        return;
    const int row = m_lines->currentRow();
    qint64 line = 0;
    if (request != vessa::InsertRecord) {
        if (row < 0 || row >= m_lineIds.size())
            return;
        line = m_lineIds[row];
    }
    if (request == vessa::DeleteRecord) {
        if (ui::askYes(QStringLiteral("Czy usunąć definicję pozycji MPK?")))
            m_editor.deleteLine(line);
    } else {
        // GLOBALREQUEST must be set right before the call, as the line form reads and resets it on
        // entry.
        vessa::GLOBALREQUEST = request;
        QJSDefinicjaMPK_Update(m_editor.id(), line);
        // The line form's answer is dropped. Left in place, a completed line could be taken for a
        // completed schema when QJSSchematMPK_Update tests GLOBALRESPONSE after the window closes.
        vessa::GLOBALRESPONSE = 0;
    }
    // Runs after a cancelled or declined request too; reading again costs little, and the total
    // always follows what is stored.
    reloadLines();
}

QTabBar *CostCentreSchemaForm::groupTabs() const { return m_groupTabs->tabs(); }

void CostCentreSchemaForm::editFormula()
{
    // The formula editor receives the formula from the record, so the text in the field has to be
    // copied there first.
    takeFields();
    const auto *formulaEditor = exports().find(QStringLiteral("EDYTORFORMUL"));
    if (!formulaEditor) {
        // Without the formula editor the formula is typed in its field.
        m_formula->setReadOnly(false);
        m_formula->setFocus();
        return;
    }
    // The formula editor reports through the same GLOBALRESPONSE as this window. The old value is
    // put aside and restored, so that accepting a formula does not count as saving the schema.
    const int before = vessa::GLOBALRESPONSE;
    vessa::GLOBALRESPONSE = 0;
    const QString result = formulaEditor->call(
        {m_editor.kind() + QStringLiteral("_MPK"), QString::number(m_editor.documentType()), m_editor.record().conditionFormula});
    // The returned text is used only if the formula editor completed; after a cancel the field
    // keeps its old formula.
    if (vessa::GLOBALRESPONSE == vessa::RequestCompleted)
        m_formula->setText(result.left(1000));
    vessa::GLOBALRESPONSE = before;
    takeFields();
}

// While a condition is edited in place, saving, switching groups, changing lines and switching
// modes are all blocked, as each of them could take the list away from under the edit.
void CostCentreSchemaForm::setEditing(bool editing)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_linesBox, m_groupTabs, saveButton(), m_automatonOn, m_conditionFormula})
        w->setEnabled(!editing);
    // The loop has just enabled the lines box regardless of the mode; showModes disables it again
    // if an automaton is switched on.
    if (!editing)
        showModes();
    m_conditionList->setEnabled(true);
}

platform::ui::RecordForm::SaveResult CostCentreSchemaForm::save()
{
    // A condition still being edited is accepted first, or it would be missing from the saved
    // schema. If it can't be accepted, the window stays open and nothing of the schema is written.
    if (m_conditionList->isEditing() && !m_conditionList->acceptEdit())
        return SaveResult::refused();
    takeFields();
    Focus focus = Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    switch (focus) {
    case Focus::Name:
        return SaveResult::refused(m_name);
    case Focus::Automaton:
        return SaveResult::refused(m_automaton);
    case Focus::Lines:
        return SaveResult::refused(m_lines);
    // No field is to blame, for instance after a failed statement, so the refusal carries no
    // widget.
    case Focus::None:
        break;
    }
    return SaveResult::refused();
}

void CostCentreSchemaForm::reject()
{
    // While a condition is being edited, Esc ends that edit and the window stays.
    if (m_conditionList->isEditing()) {
        m_conditionList->cancelEdit();
        return;
    }
    // Has no effect after a successful save, because the editor is then already closed.
    m_editor.cancel();
    RecordForm::reject();
}

void QJSSchematMPK_Update(const QString &kind, qint64 definition, qint64 documentType, qint64 schema)
{
    // The request is taken and reset at once, because the line form opened from this window uses
    // the same global for its own requests.
    const int request = vessa::GLOBALREQUEST;
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (request == vessa::DeleteRecord) {
        // Completed is answered only when the user agreed and the statement succeeded; a schema id
        // of 0 does not even raise the question.
        if (schema > 0 && ui::askYes(QStringLiteral("Czy usunąć schemat MPK wraz z jego pozycjami i warunkami?")) && deleteCostCentreSchema(schema))
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    if (request != vessa::InsertRecord && request != vessa::ChangeRecord && request != vessa::ViewRecord)
        return;
    CostCentreSchemaEditor editor(request, kind, definition, documentType, request == vessa::InsertRecord ? 0 : schema);
    if (!editor.isOpen()) {
        // A new schema's row may have been added before opening failed, and this removes it.
        editor.cancel();
        return;
    }
    CostCentreSchemaForm form(editor, windowServices());
    form.setViewOnly(request == vessa::ViewRecord);
    form.run();
    // Covers a window that closed by a way other than reject. After reject the editor is already
    // closed and this second call does nothing.
    if (vessa::GLOBALRESPONSE != vessa::RequestCompleted)
        editor.cancel();
}

namespace {
const ExportRegistrar schemaExport(QStringLiteral("QJSSchematMPK_Update"),
                                   {QStringLiteral("Rodzaj dekretu"), QStringLiteral("Identyfikator definicji dekretu"),
                                    QStringLiteral("Identyfikator typu dokumentu"), QStringLiteral("Identyfikator schematu MPK")},
                                   [](const QStringList &arguments) {
                                       // Missing numbers become 0. The kind is passed on as it is,
                                       // because the editor trims it. The caller sets
                                       // GLOBALREQUEST beforehand and finds the outcome in
                                       // GLOBALRESPONSE, as the returned text is empty.
                                       QJSSchematMPK_Update(arguments.value(0), arguments.value(1).trimmed().toLongLong(),
                                                            arguments.value(2).trimmed().toLongLong(), arguments.value(3).trimmed().toLongLong());
                                       return QString();
                                   });
} // namespace

} // namespace lusor1
