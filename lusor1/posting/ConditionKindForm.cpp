/*
 * Edits one condition kind of a document type: its name, variable, posting kinds, the places it is
 * offered in and how its value is entered. DEFWARUNKU_UPDATE builds an editor from QJDRWD and
 * either deletes at once or runs the form. The form fills its widgets from the editor's record,
 * take() carries them back, and the editor's save() writes the row. A successful save also leaves
 * a copy in t_lastSaved, from which the fields of a later form can be recalled.
 */
#include "ConditionKindForm.h"

#include "MetaDefinitionsWindow.h"
#include "MetabaseValuesWindow.h"
#include "MetaWindows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/KindLists.h"
#include "platform/ui/SqlGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

// The record the form is called with: it must be filled before DEFWARUNKU_UPDATE runs, and for a
// change or delete its id selects the row.
ConditionKindRecord QJDRWD;

namespace {
// Written by ConditionKindEditor::save() and read by the form's recall actions; t_saved stays
// false until this thread has saved a kind.
thread_local ConditionKindRecord t_lastSaved;
thread_local bool t_saved = false;
// Condition kinds apply to headers and lines only.
const QStringList kConditionKinds{QStringLiteral("NAG"), QStringLiteral("POZ")};
}

ConditionKindEditor::ConditionKindEditor(int request, const ConditionKindRecord &record) : TypeRowEditor(request, record)
{
    // A new kind starts as typed and without a variable, whatever the passed record holds; its
    // other fields are kept.
    if (request == vessa::InsertRecord) {
        m_record.valueMethod = QStringLiteral("P");
        m_record.variable.clear();
    }
    for (const QString &code : kConditionKinds) {
        // A stored "POZ|" puts POZ among the chosen kinds and NAG among the available ones; an
        // empty string leaves both available.
        DocumentTypeEditor::Kind kind{platform::text::kindName(code), code};
        (m_record.postingKinds.contains(code) ? m_kinds.chosen : m_kinds.available) << kind;
    }
    m_kinds.highlightFirst();
}

QStringList ConditionKindEditor::variables() const
{
    // The document type leads to its data source, and the source to its variables. After a failed
    // query the list is empty and the form still opens.
    QStringList names;
    ui::sqlGuard([&] {
        const auto rows = db().select(QStringLiteral("SELECT V.NAZWA_SQL FROM QJD_DEFINICJA_ZMIENNEJ V JOIN QJD_TYP_DOK T "
                                                     "ON T.ID_QJ_ZRDANYCH = V.ID_QJ_ZRDANYCH WHERE T.ID_TYPU_DOK = ? ORDER BY V.NAZWA_SQL"),
                                      {m_record.type});
        for (const QVariantList &row : rows.rows)
            names << row[0].toString().trimmed();
    });
    return names;
}

bool ConditionKindEditor::save()
{
    // Viewing writes nothing yet counts as success, so the form's save() reports it as saved.
    if (viewOnly())
        return true;
    ConditionKindRecord &r = m_record;
    // Rebuilt from the chosen list each time: NAG and POZ chosen in that order give "NAG|POZ|",
    // none gives an empty string.
    r.postingKinds.clear();
    for (const DocumentTypeEditor::Kind &kind : m_kinds.chosen)
        r.postingKinds += kind.code + QLatin1Char('|');
    // The order must match the first eight placeholders of both statements below; the ninth is the
    // document type on insert and the row id on update. A kind's document type is therefore not
    // changed by an update.
    const QVariantList values{r.name.left(50), r.valueMethod, r.variable.left(50), r.postingKinds, r.forPostings, r.forCostSchemas,
                              r.forDocumentParameters, r.forVatParameters};
    const bool saved = ui::sqlGuard(
        [&] {
            if (m_request == vessa::InsertRecord)
                r.id = db().insertReturningId(
                    QStringLiteral("INSERT INTO QJD_RODZAJ_WARUNKU_DEKR (NAZWA, TYP_FPD, NAZWA_ZMIENNEJ, TYP_DEKRETU, DOST_DEKR, DOST_MPK, "
                                   "DOST_PAR_DOK, DOST_PAR_VAT, ID_TYPU_DOK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID_RODZAJU_WARUNKU"),
                    values + QVariantList{r.type});
            else
                db().exec(QStringLiteral("UPDATE QJD_RODZAJ_WARUNKU_DEKR SET NAZWA = ?, TYP_FPD = ?, NAZWA_ZMIENNEJ = ?, TYP_DEKRETU = ?, "
                                         "DOST_DEKR = ?, DOST_MPK = ?, DOST_PAR_DOK = ?, DOST_PAR_VAT = ? WHERE ID_RODZAJU_WARUNKU = ?"),
                          values + QVariantList{r.id});
        },
        ui::warning);
    // Copied after the statement succeeded, so a failed save does not replace the values offered
    // for recall; after an insert the copy has the new id.
    if (saved) {
        t_lastSaved = r;
        t_saved = true;
    }
    return saved;
}

bool ConditionKindEditor::remove()
{
    return ui::sqlGuard(
        [&] {
            // Rows that refer to the kind are deleted before the kind itself, and the single
            // commit makes both deletions take effect together.
            platform::sql::Transaction transaction(db());
            db().exec(QStringLiteral("DELETE FROM QJD_WARUNEK_DEKR WHERE ID_RODZAJU_WARUNKU = ?"), {m_record.id});
            db().exec(QStringLiteral("DELETE FROM QJD_RODZAJ_WARUNKU_DEKR WHERE ID_RODZAJU_WARUNKU = ?"), {m_record.id});
            transaction.commit();
        },
        ui::warning);
}

ConditionKindForm::ConditionKindForm(ConditionKindEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("DefWarunku_Update"), std::move(services), parent), m_editor(editor)
{
    const ConditionKindRecord &r = editor.record();
    const int request = editor.request();
    setWindowTitle(request == vessa::InsertRecord   ? QStringLiteral("Nowa definicja warunku  (New)")
                   : request == vessa::ChangeRecord ? QStringLiteral("Modyfikacja definicji warunku  (%1)").arg(r.name.trimmed())
                                                    : QStringLiteral("Podgląd definicji warunku  (%1)").arg(r.name.trimmed()));
    setHelpTopic(QStringLiteral("DefWar_Update"));
    setViewOnly(editor.viewOnly());
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Definicja warunku"), this);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *pageLayout = new QVBoxLayout(page);
    tabs->addTab(page, QStringLiteral("&1) Definicja"));
    auto *fields = new QFormLayout;
    m_name = new QLineEdit(r.name, page);
    // Shorter than the 50 characters save() keeps, so a name typed here is not cut there.
    m_name->setMaxLength(48);
    fields->addRow(QStringLiteral("Nawa warunku"), m_name);
    m_variable = new QComboBox(page);
    m_variable->addItem(QString());
    m_variable->addItems(editor.variables());
    // findText gives -1 for a variable that is not in the list; qMax turns that into 0, the blank
    // entry added first.
    m_variable->setCurrentIndex(qMax(0, m_variable->findText(r.variable.trimmed())));
    fields->addRow(QStringLiteral("Zmienna"), m_variable);
    pageLayout->addLayout(fields);
    // The box is handed the editor's own lists, the ones save() builds the posting kinds from.
    m_kinds = std::make_unique<KindMoverBox>(QStringLiteral("Obsługiwane typy dekretów"), editor.postingKinds(), page);
    pageLayout->addWidget(m_kinds->box());

    auto *available = new QGroupBox(QStringLiteral("Warunek dostępny dla"), page);
    auto *availableLayout = new QVBoxLayout(available);
    // The index links a text, a check box and a record field: the arrays here, in the recall part
    // below and in take() must keep the same order.
    const char *flagTexts[] = {"definicji dekretów (DD)", "schematów MPK (SM)", "parametrów dokumentu (PD)", "parametrów VAT (PV)"};
    const int flags[] = {r.forPostings, r.forCostSchemas, r.forDocumentParameters, r.forVatParameters};
    for (int i = 0; i < 4; ++i) {
        m_flags[i] = new QCheckBox(QString::fromUtf8(flagTexts[i]), available);
        m_flags[i]->setChecked(flags[i] == 1);
        m_flags[i]->setEnabled(!editor.viewOnly());
        availableLayout->addWidget(m_flags[i]);
    }
    pageLayout->addWidget(available);

    auto *method = new QGroupBox(QStringLiteral("Metoda wprowadzania wartości dla warunku (MWW)"), page);
    auto *methodLayout = new QVBoxLayout(method);
    m_typed = new QRadioButton(QStringLiteral("wartość wprowadzana przez użytkownika (P)"), method);
    m_list = new QRadioButton(QStringLiteral("wartość wybierana z listy wartości z metabazy (LW)"), method);
    (editor.metabaseEnabled() ? m_list : m_typed)->setChecked(true);
    methodLayout->addWidget(m_typed);
    methodLayout->addWidget(m_list);
    m_metabase = new QPushButton(QStringLiteral("Metabaza"), method);
    // In a dialog Enter may press an auto-default button; switched off, Enter in a field does not
    // open the metabase.
    m_metabase->setAutoDefault(false);
    methodLayout->addWidget(m_metabase, 0, Qt::AlignLeft);
    pageLayout->addWidget(method);
    layout->addWidget(tabs);
    addSaveCancel(layout);

    // The method goes into the record first because metabaseEnabled() reads it from there; in the
    // other order the button would follow the previous choice.
    auto applyMethod = [this] {
        m_editor.record().valueMethod = m_list->isChecked() ? QStringLiteral("LW") : QStringLiteral("P");
        m_metabase->setEnabled(m_editor.metabaseEnabled() && !m_editor.viewOnly());
    };
    // One connection is enough: the two radio buttons exclude each other, so m_list toggles on
    // either choice.
    connect(m_list, &QRadioButton::toggled, this, applyMethod);
    connect(m_metabase, &QPushButton::clicked, this, [this] { openMetabase(); });
    // The initial choice was made before the connection existed, so the button's state is set once
    // by hand.
    applyMethod();
    if (!editor.viewOnly()) {
        auto method = [this] { (t_lastSaved.valueMethod == QStringLiteral("LW") ? m_list : m_typed)->setChecked(true); };
        // Both radio buttons share one recall action, since together they hold a single value.
        FieldRecall fields{{m_name, [this] { m_name->setText(t_lastSaved.name); }}, {m_typed, method}, {m_list, method}};
        const int *flags[] = {&t_lastSaved.forPostings, &t_lastSaved.forCostSchemas, &t_lastSaved.forDocumentParameters,
                              &t_lastSaved.forVatParameters};
        // Box and flag pointer are captured by value because i and the array end with the
        // constructor; the pointer leads to t_lastSaved, so the recall reads the values as they
        // are when it runs.
        for (int i = 0; i < 4; ++i)
            fields.append({m_flags[i], [box = m_flags[i], flag = flags[i]] { box->setChecked(*flag == 1); }});
        bindFieldRecall(*this, t_saved, fields);
    }
    if (editor.viewOnly()) {
        m_name->setReadOnly(true);
        m_typed->setEnabled(false);
        m_list->setEnabled(false);
        m_variable->setEnabled(false);
        m_kinds->setEnabled(false);
    }
    resize(520, 560);
}

// Defined here because deleting through unique_ptr needs the complete KindMoverBox, which the
// header's forward declaration does not give.
ConditionKindForm::~ConditionKindForm() = default;

void ConditionKindForm::take()
{
    ConditionKindRecord &r = m_editor.record();
    r.name = m_name->text();
    r.variable = m_variable->currentText();
    r.valueMethod = m_list->isChecked() ? QStringLiteral("LW") : QStringLiteral("P");
    int *flags[] = {&r.forPostings, &r.forCostSchemas, &r.forDocumentParameters, &r.forVatParameters};
    for (int i = 0; i < 4; ++i)
        *flags[i] = m_flags[i]->isChecked() ? 1 : 0;
    // Must come before the editor's save(), which rebuilds the posting kinds from the chosen list
    // and not from the record.
    m_kinds->take();
}

void ConditionKindForm::openMetabase()
{
    take();
    // The values belong to a stored kind: a new one is saved first.
    if (m_editor.record().id == 0) {
        // Id 0 means the kind has not been inserted. Nothing is stored here: the user gets the
        // message, and the entries stay in the editor's record through take().
        ormit::MSG_INF(QStringLiteral("Listę wartości można wprowadzić po zapisaniu definicji warunku."));
        return;
    }
    QJDMETABAZA(m_editor.record().id);
}

ui::RecordForm::SaveResult ConditionKindForm::save()
{
    take();
    return m_editor.save() ? SaveResult::saved() : SaveResult::refused();
}

void DEFWARUNKU_UPDATE()
{
    const int request = takeFormRequest();
    if (!platform::sql::Database::current())
        return;
    // Deletion needs no window; the response is set to completed only when remove() succeeded, so
    // a caller can tell a failure.
    if (request == vessa::DeleteRecord) {
        ConditionKindEditor editor(request, QJDRWD);
        if (editor.remove())
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    // A request that does not open the form leads to MetaLusor instead, and QJDRWD is not used.
    if (!opensForm(request)) {
        MetaLusor(0);
        return;
    }
    ConditionKindEditor editor(request, QJDRWD);
    runRecordForm<ConditionKindForm>(editor, QJDRWD);
}

namespace {
// Constructed at program start, which ties the exported name to the function without a call from
// elsewhere.
const ExportRegistrar formExport(QStringLiteral("DEFWARUNKU_UPDATE"), DEFWARUNKU_UPDATE);
} // namespace

} // namespace lusor1
