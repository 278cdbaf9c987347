/*
 * Edits one amount type, a row of QJD_TYP_KWOTY holding a name, a description, two SQL formulas
 * and a posting kind. QJDTYPKWOTY_UPD builds an AmountTypeEditor from the global record QJDTK and
 * runs the form on it. The form fills its widgets from the editor's record; on saving it copies
 * them back, and the editor checks the values and writes them. A refusal returns as a Focus value,
 * which the form turns into the widget to go to.
 */
#include "AmountTypeForm.h"

#include "MetaDefinitionsWindow.h"
#include "MetaWindows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/KindLists.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

// Supplies the editor's starting values and is also handed to runRecordForm, so callers have to
// fill it before they open the form.
AmountTypeRecord QJDTK;

namespace {
// Longest formula kept, in characters; applied both when saving and when taking text from the
// formula editor.
constexpr int kFormulaWidth = 500;
}

AmountTypeEditor::AmountTypeEditor(int request, const QString &kinds, const AmountTypeRecord &record)
    : TypeRowEditor(request, record)
{
    // Name first, code second: the form shows the first and stores the second as the posting kind.
    for (const platform::text::KindItem &item : platform::text::parseKindList(kinds, false))
        m_kinds << qMakePair(item.name, item.code);
}

bool AmountTypeEditor::save(Focus *focus)
{
    const Refusal refuse(focus);
    // Viewing counts as a successful save, so the form can close although nothing was checked or
    // written.
    if (viewOnly())
        return true;
    // The checks stop at the first failure, so one message appears at a time. Trimming serves the
    // test alone; the name is stored with its spaces.
    if (m_record.name.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę podać nazwę typu!"), Focus::Name);
    if (m_record.postingKind.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę wybrać typ dekretu!"), Focus::PostingKind);
    if (formulaHasSeparator(m_record.formula))
        return refuse(kFormulaSeparatorRefused, Focus::Formula);
    if (formulaHasSeparator(m_record.currencyFormula))
        return refuse(kFormulaSeparatorRefused, Focus::CurrencyFormula);

    AmountTypeRecord &r = m_record;
    // The order matches the first five columns of both statements. The formula entries set no
    // length limit of their own, so a text of 520 characters is stored as its first 500.
    const QVariantList values{r.name.left(100), r.description.left(200), r.formula.left(kFormulaWidth),
                              r.currencyFormula.left(kFormulaWidth), r.postingKind};
    return ui::sqlGuard(
        [&] {
            // Only an insert writes the document type, as the sixth value, and takes the new id
            // into the record. An update leaves the type alone and uses the id in its WHERE clause
            // instead.
            if (m_request == vessa::InsertRecord)
                r.id = db().insertReturningId(QStringLiteral("INSERT INTO QJD_TYP_KWOTY (NAZWA, OPIS, FORMULA_SQL, FORMULA_SQL_WAL, TYP_DEKRETU, "
                                                             "ID_TYPU_DOK) VALUES (?, ?, ?, ?, ?, ?) RETURNING ID_TYPU_KWOTY"),
                                              values + QVariantList{r.type});
            else
                db().exec(QStringLiteral("UPDATE QJD_TYP_KWOTY SET NAZWA = ?, OPIS = ?, FORMULA_SQL = ?, FORMULA_SQL_WAL = ?, TYP_DEKRETU = ? "
                                         "WHERE ID_TYPU_KWOTY = ?"),
                          values + QVariantList{r.id});
        },
        ui::warning);
}

AmountTypeForm::AmountTypeForm(AmountTypeEditor &editor, int request, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("QJDTypKwoty_Upd"), std::move(services), parent), m_editor(editor)
{
    setWindowTitle(request == vessa::InsertRecord   ? QStringLiteral("Typy kwot/Dodaj")
                   : request == vessa::ChangeRecord ? QStringLiteral("Typy kwot/Popraw")
                                                    : QStringLiteral("Typy kwot/Podgląd"));
    setViewOnly(editor.viewOnly());
    const AmountTypeRecord &r = editor.record();
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Definicja typu kwoty"), this);
    auto *fields = new QFormLayout;
    m_name = new QLineEdit(r.name, this);
    m_name->setMaxLength(100);
    fields->addRow(QStringLiteral("Nazwa typu"), m_name);
    m_description = new QLineEdit(r.description, this);
    m_description->setMaxLength(200);
    fields->addRow(QStringLiteral("Opis"), m_description);
    // Builds one formula row and stores the new text box through the entry pointer, which is the
    // address of a member.
    auto formulaRow = [this, fields](const QString &label, const QString &text, QPlainTextEdit **entry) {
        auto *row = new QHBoxLayout;
        *entry = new QPlainTextEdit(text, this);
        (*entry)->setFixedHeight(70);
        // Enter breaks the line inside a formula.
        keepOwnKeys(*entry);
        auto *button = new QPushButton(QStringLiteral("Edytor formuł"), this);
        // Keeps Enter in another field of the dialog from pressing this button.
        button->setAutoDefault(false);
        button->setEnabled(!m_editor.viewOnly());
        // The pointer to the member is captured by value, so it is still valid at the click, long
        // after this helper has ended.
        connect(button, &QPushButton::clicked, this, [this, entry] { editFormulaOf(*entry); });
        row->addWidget(*entry, 1);
        row->addWidget(button, 0, Qt::AlignTop);
        fields->addRow(label, row);
    };
    formulaRow(QStringLiteral("Formuła SQL"), r.formula, &m_formula);
    formulaRow(QStringLiteral("Formuła SQL dla kont walutowych"), r.currencyFormula, &m_currencyFormula);
    m_kind = new QComboBox(this);
    // The blank first entry means that no kind is chosen; the editor refuses to save it.
    m_kind->addItem(QString(), QString());
    for (const auto &kind : editor.offeredKinds())
        m_kind->addItem(kind.first, kind.second);
    // The stored kind stays selected even when the node no longer lists it.
    int selected = m_kind->findData(r.postingKind);
    // Without the added entry the box would fall back to the blank one, and an old record could
    // not be saved before a new kind was picked.
    if (selected < 0 && !r.postingKind.isEmpty()) {
        m_kind->addItem(platform::text::kindName(r.postingKind), r.postingKind);
        selected = m_kind->count() - 1;
    }
    // A result of -1 becomes 0, the blank entry.
    m_kind->setCurrentIndex(qMax(selected, 0));
    fields->addRow(QStringLiteral("Dla typu dekretu"), m_kind);
    layout->addLayout(fields);
    addSaveCancel(layout);
    for (QWidget *w : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_description)})
        static_cast<QLineEdit *>(w)->setReadOnly(editor.viewOnly());
    m_formula->setReadOnly(editor.viewOnly());
    m_currencyFormula->setReadOnly(editor.viewOnly());
    m_kind->setEnabled(!editor.viewOnly());
    resize(620, 360);
}

void AmountTypeForm::take()
{
    AmountTypeRecord &r = m_editor.record();
    r.name = m_name->text();
    r.description = m_description->text();
    r.formula = m_formula->toPlainText();
    r.currencyFormula = m_currencyFormula->toPlainText();
    // Takes the code kept as the item's data, not the name on display.
    r.postingKind = m_kind->currentData().toString();
}

void AmountTypeForm::editFormulaOf(QPlainTextEdit *entry)
{
    QString text;
    // The entry changes only when the formula editor reports success; otherwise the text there
    // stays as it was.
    if (editFormula(QStringLiteral("EDYTORFORMULNOWY"), {QStringLiteral("1"), entry->toPlainText()}, &text))
        entry->setPlainText(text.left(kFormulaWidth));
}

ui::RecordForm::SaveResult AmountTypeForm::save()
{
    // Has to come first, because the editor checks and writes its record and never looks at the
    // widgets.
    take();
    AmountTypeEditor::Focus focus = AmountTypeEditor::Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    // Indexed by the numeric value of Focus, so the order must match that enum, and a new value
    // there needs an entry here.
    QWidget *fields[] = {nullptr, m_name, m_kind, m_formula, m_currencyFormula};
    return SaveResult::refused(fields[int(focus)]);
}

void QJDTYPKWOTY_UPD(qint64 documentType, const QString &postingKinds)
{
    Q_UNUSED(documentType)
    openTypeForm([&](int request) {
        AmountTypeEditor editor(request, postingKinds, QJDTK);
        runRecordForm<AmountTypeForm>(editor, QJDTK, request);
    });
}

namespace {
// Makes the procedure available under its exported name from static initialisation on.
const ExportRegistrar formExport = typeFormExport(QStringLiteral("QJDTYPKWOTY_UPD"), QJDTYPKWOTY_UPD);
} // namespace

} // namespace lusor1
