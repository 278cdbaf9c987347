/*
 * Edits one row of QJD_TYP_OPISU: its name, SQL formula and chosen posting kinds. The editor holds
 * the row and its kind lists apart from the window, so the form copies its fields into the editor
 * before asking it to save. The editor refuses a formula with a separator, turns the chosen kinds
 * into text and inserts or updates the row. QJDTO supplies the starting row, and saved names come
 * back as completions in windows opened later on the same thread.
 */
#include "DescriptionTypeForm.h"

#include "MetaDefinitionsWindow.h"
#include "MetaWindows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/KindLists.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
namespace text = platform::text;

DescriptionTypeRecord QJDTO;

namespace {
// The window manager's recall of values entered in this session, per field.
thread_local QStringList t_names;
thread_local QStringList t_formulas;

// Keeps the newest value first and without duplicates: with A, B in the history, remembering B
// gives B, A. Blank values are skipped.
void remember(QStringList &history, const QString &value)
{
    if (value.trimmed().isEmpty())
        return;
    history.removeAll(value);
    history.prepend(value);
}
} // namespace

DescriptionTypeEditor::DescriptionTypeEditor(int request, const QString &kinds, const DescriptionTypeRecord &record)
    : TypeRowEditor(request, record)
{
    // Offered: the kinds of the node that the row has not chosen; chosen: the row's, even those the node dropped.
    for (const text::KindItem &kind : text::postingKinds())
        if (!text::kindListHas(record.postingKinds, kind.code) && text::kindListHas(kinds, kind.code))
            m_kinds.available << DocumentTypeEditor::Kind{kind.name, kind.code};
    for (const text::KindItem &item : text::parseKindList(record.postingKinds, false))
        m_kinds.chosen << DocumentTypeEditor::Kind{item.name, item.code};
    m_kinds.highlightFirst();
}

bool DescriptionTypeEditor::save(Focus *focus)
{
    if (focus)
        *focus = Focus::None;
    // A viewed row counts as saved, so the form reports success without running a statement.
    if (viewOnly())
        return true;
    if (formulaHasSeparator(m_record.formula)) {
        ui::information(kFormulaSeparatorRefused);
        if (focus)
            *focus = Focus::Formula;
        return false;
    }
    QList<text::KindItem> chosen;
    for (const DocumentTypeEditor::Kind &kind : m_kinds.chosen)
        chosen << text::KindItem{kind.code, kind.name};
    DescriptionTypeRecord &r = m_record;
    r.postingKinds = text::kindListText(chosen);
    // These three match the leading placeholders of both statements; the document type or the
    // row's id is appended as the last one. The formula field sets no length limit, so the cut to
    // 1000 characters happens here.
    const QVariantList values{r.name.left(50), r.formula.left(1000), r.postingKinds};
    const bool saved = ui::sqlGuard(
        [&] {
            // The new id goes back into the record through the reference r. Any request other than
            // insert reaches the UPDATE, view having returned above.
            if (m_request == vessa::InsertRecord)
                r.id = db().insertReturningId(QStringLiteral("INSERT INTO QJD_TYP_OPISU (NAZWA, FORMULA, TYPY_DEKRETOW, ID_TYPU_DOK) "
                                                             "VALUES (?, ?, ?, ?) RETURNING ID_TYPU_OPISU"),
                                              values + QVariantList{r.type});
            else
                db().exec(QStringLiteral("UPDATE QJD_TYP_OPISU SET NAZWA = ?, FORMULA = ?, TYPY_DEKRETOW = ? WHERE ID_TYPU_OPISU = ?"),
                          values + QVariantList{r.id});
        },
        ui::warning);
    if (saved) {
        remember(t_names, r.name);
        remember(t_formulas, r.formula);
    }
    return saved;
}

DescriptionTypeForm::DescriptionTypeForm(DescriptionTypeEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("QJDTypOpisu_Upd"), std::move(services), parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Definicja typu opisu"));
    setViewOnly(editor.viewOnly());
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Definicja typu opisu"), this);
    auto *fields = new QFormLayout;
    m_name = new QLineEdit(editor.record().name, this);
    m_name->setMaxLength(50);
    m_name->setCompleter(new QCompleter(t_names, m_name));
    fields->addRow(QStringLiteral("Nazwa typu"), m_name);
    m_formula = new QPlainTextEdit(editor.record().formula, this);
    m_formula->setFixedHeight(90);
    fields->addRow(QStringLiteral("Formuła SQL"), m_formula);
    layout->addLayout(fields);
    m_kinds = std::make_unique<KindMoverBox>(QStringLiteral("Obsługiwane typy dekretów"), editor.postingKinds(), this);
    layout->addWidget(m_kinds->box());
    addSaveCancel(layout, QStringLiteral("Zatwierdź"));
    m_name->setReadOnly(editor.viewOnly());
    m_formula->setReadOnly(editor.viewOnly());
    m_kinds->setEnabled(!editor.viewOnly());
    resize(560, 380);
}

// Defined here because the header only forward-declares KindMoverBox, and unique_ptr needs the
// complete type to delete it.
DescriptionTypeForm::~DescriptionTypeForm() = default;

ui::RecordForm::SaveResult DescriptionTypeForm::save()
{
    // The editor saves from its own record, not from the widgets, so the typed texts must be
    // copied first.
    m_editor.record().name = m_name->text();
    m_editor.record().formula = m_formula->toPlainText();
    m_kinds->take();
    DescriptionTypeEditor::Focus focus = DescriptionTypeEditor::Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    // A failed statement leaves the focus at None, so no field is named.
    return SaveResult::refused(focus == DescriptionTypeEditor::Focus::Formula ? m_formula : nullptr);
}

void QJDTYPOPISU_UPD(qint64 documentType, const QString &postingKinds)
{
    // An inserted row takes ID_TYPU_DOK from the type held in QJDTO, so that must be set before
    // the call; this argument has no part in it.
    Q_UNUSED(documentType)
    openTypeForm([&](int request) {
        DescriptionTypeEditor editor(request, postingKinds, QJDTO);
        runRecordForm<DescriptionTypeForm>(editor, QJDTO);
    });
}

namespace {
const ExportRegistrar formExport = typeFormExport(QStringLiteral("QJDTYPOPISU_UPD"), QJDTYPOPISU_UPD);
} // namespace

} // namespace lusor1
