/*
 * Edits one row of QJS_DEFINICJA_INNE: a parameter, the value it gets, the moment it is applied
 * and the conditions it depends on. QJSDefinicjaInne_Upd takes the request from the global
 * variables, builds the editor and runs the form over it. The editor holds the record and the
 * rules without widgets; the form copies its fields into that record just before saving and
 * redraws the value part from the editor after each change of parameter. A new row is written at
 * opening, because the conditions need its id, so leaving without saving has to pass through
 * cancel(), which deletes it.
 */
#include "ParameterDefinitionForm.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lusor1 {

using platform::sql::SqlError;
using platform::ui::information;
using platform::ui::sqlGuard;

// Opening runs inside one guard, and m_open takes its result. The type is checked before the
// insert, so a wrong schema document type creates no row.
ParameterDefinitionEditor::ParameterDefinitionEditor(int request, qint64 id, int kind, qint64 schemaDocumentType) : m_request(request)
{
    m_record.id = id;
    m_record.kind = kind;
    m_open = sqlGuard([&] {
        m_type = readSchemaDocumentType(schemaDocumentType);
        if (m_type.id == 0)
            throw SqlError(QStringLiteral("Nie wskazano typu dokumentu schematu."));
        // The procedure gets 1 as its first argument to create the row and returns the new id in
        // the first cell; save() passes 2 with that id. load() then reads the row back, so a new
        // definition and an existing one start from the same path.
        if (m_request == vessa::InsertRecord)
            m_record.id = db().call(QStringLiteral("KB_LusorZapiszDefinicjeInne"),
                                    {1, 0, m_type.schema, m_type.id, 0, 0, QString(), 0, QString::number(kind), QString(), 1})
                              .value(0, 0)
                              .toLongLong();
        return load();
    });
    // Built outside the guard, so conditions() has an object to return even when opening failed.
    m_conditions = std::make_unique<ConditionStore>(parameterConditionTables(), m_type.documentType);
    m_conditions->setOwner(m_record.id);
    // Kinds 1 and 2 narrow the condition kinds on offer by a flag of their own; kind 3 sets no
    // filter here.
    if (m_record.kind == 1)
        m_conditions->setKindFilter(QStringLiteral("A.DOST_PAR_DOK = 1"), {});
    else if (m_record.kind == 2)
        m_conditions->setKindFilter(QStringLiteral("A.DOST_PAR_VAT = 1"), {});
}

QString ParameterDefinitionEditor::title() const
{
    if (m_record.kind == 1)
        return QStringLiteral("Definicja ustawień parametru księgowania dokumentu");
    if (m_record.kind == 2)
        return QStringLiteral("Definicja ustawień parametru księgowania VAT");
    return QStringLiteral("Definicja ustawień parametru księgowania");
}

// Reads the row by its id and by the schema document type together, so a definition that belongs
// to another type counts as missing. For a changed definition it also finds the stored value again
// in the parameter's list.
bool ParameterDefinitionEditor::load()
{
    const auto rows = db().select(QStringLiteral("SELECT COALESCE(ID_OBIEKTU, 0), COALESCE(ID_FUNKCJI, 0), COALESCE(OPIS, ''), COALESCE(CZY_NEGACJA, 0), "
                                                 "COALESCE(WARTOSC, ''), COALESCE(MIEJSCE_WYWOLANIA, 1) FROM QJS_DEFINICJA_INNE "
                                                 "WHERE ID_DEFINICJI = ? AND ID_QJS_TYP_DOK = ?"),
                                  {m_record.id, m_type.id});
    if (rows.isEmpty()) {
        information(QStringLiteral("Definicja parametru nie istnieje."));
        return false;
    }
    const auto &r = rows.rows[0];
    m_record.object = r[0].toLongLong();
    m_record.function = r[1].toLongLong();
    m_record.description = r[2].toString();
    m_record.negation = r[3].toInt();
    m_record.value = r[4].toString();
    // The form looks up a radio button by this number, and only ids 1 to 4 exist there: a stored 0
    // becomes 1 and a stored 7 becomes 4.
    m_record.place = std::clamp(r[5].toInt(), 1, 4);
    if (m_request != vessa::ChangeRecord || m_record.object == 0)
        return true;
    // The form still opens: the stored value stays until another is chosen and saved.
    if (!readObject(m_record.object))
        return true;
    if (listValue()) {
        // Entries of an "FBL" list are numbered afresh at each reading, so only the name can
        // identify the stored one; the other lists keep the id in ID_FUNKCJI. With duplicate names
        // the last match wins.
        const bool byName = m_object.valueType == QLatin1String("FBL");
        for (int i = 0; i < m_entries.size(); ++i)
            if (byName ? m_entries[i].name == m_record.value.trimmed() : m_entries[i].id == m_record.function)
                m_entry = i;
        if (m_entry < 0)
            platform::ui::warning(QStringLiteral("Wybrana wartość dla parametru została usunięta!"));
    }
    return true;
}

QList<ParameterObject> ParameterDefinitionEditor::objects() const
{
    QList<ParameterObject> result;
    for (const auto &r : db().select(QStringLiteral("SELECT ID_OBIEKTU, COALESCE(NAZWA, ''), COALESCE(OPIS, ''), COALESCE(TYP_FPD, '') FROM QJD_OBIEKTY_INNE "
                                                    "WHERE ID_TYPU_DOK = ? AND DOTYCZY = ? ORDER BY NAZWA, ID_OBIEKTU"),
                                     {m_type.documentType, m_record.kind})
                              .rows)
        result << ParameterObject{r[0].toLongLong(), r[1].toString().trimmed(), r[2].toString().trimmed(), r[3].toString().trimmed()};
    return result;
}

bool ParameterDefinitionEditor::listValue() const
{
    const QString &t = m_object.valueType;
    return t == QLatin1String("LW") || t == QLatin1String("LZ") || t == QLatin1String("FBL");
}

// Works from m_object, which must be set first. The old entries go before any query runs, so a
// failed reading leaves an empty list and no choice instead of the previous parameter's entries.
void ParameterDefinitionEditor::buildEntries()
{
    m_entries.clear();
    m_entry = -1;
    if (m_object.valueType == QLatin1String("FBL")) {
        const QString query = db().scalar(QStringLiteral("SELECT COALESCE(SQL, '') FROM QJD_OBIEKTY_INNE WHERE ID_OBIEKTU = ?"), {m_object.id}).toString();
        m_entries = formulaListEntries(query);
    } else if (m_object.valueType == QLatin1String("LW") || m_object.valueType == QLatin1String("LZ")) {
        for (const auto &r : db().select(QStringLiteral("SELECT ID_FUNKCJI, COALESCE(NAZWA, '') FROM QJD_FUNKCJE_INNE WHERE ID_OBIEKTU = ? "
                                                        "ORDER BY ID_FUNKCJI"),
                                         {m_object.id})
                                  .rows)
            m_entries << NamedId{r[0].toLongLong(), r[1].toString().trimmed(), {}};
    }
}

// The new id stays in the record even when the parameter cannot be read. The type or the list is
// then empty, and save() refuses for want of a value, so a half-read parameter is not written.
void ParameterDefinitionEditor::setObject(qint64 id)
{
    m_object = ParameterObject();
    m_entries.clear();
    m_entry = -1;
    m_record.object = id;
    m_record.value.clear();
    m_record.function = 0;
    readObject(id);
}

bool ParameterDefinitionEditor::readObject(qint64 id)
{
    // A value list that cannot be read leaves the choice empty: no reason to end the program.
    return sqlGuard(
        [&] {
            for (const ParameterObject &o : objects())
                if (o.id == id)
                    m_object = o;
            buildEntries();
        },
        platform::ui::warning);
}

void ParameterDefinitionEditor::setEntry(int index) { m_entry = index >= 0 && index < m_entries.size() ? index : -1; }

// Checks run in the order of the fields, and the first that fails sets the focus. A database
// failure returns false with Focus::None.
bool ParameterDefinitionEditor::save(Focus *focus)
{
    Focus dummy = Focus::None;
    Focus &f = focus ? *focus : dummy;
    f = Focus::None;
    if (m_record.object == 0) {
        information(QStringLiteral("Proszę wybrać parametr!"));
        f = Focus::Object;
        return false;
    }
    const QString &type = m_object.valueType;
    // These two types need no value; without this exception they would be refused, since they have
    // no entries and m_entry stays -1.
    const bool noValue = type == QLatin1String("FPD") || type == QLatin1String("B");
    if (!typedValue() && !noValue && m_entry < 0) {
        information(QStringLiteral("Proszę wybrać wartość!"));
        f = Focus::ValueList;
        return false;
    }
    if (typedValue() && m_record.value.trimmed().isEmpty()) {
        information(QStringLiteral("Proszę wybrać wartość!"));
        f = Focus::ValueText;
        return false;
    }
    qint64 function = 0;
    QString value;
    if (typedValue()) {
        value = m_record.value;
    } else if (m_entry >= 0) {
        // Entry 12 named "X" is written as function 12 and value "X" for "LW" or "LZ". For "FBL"
        // the function is 0, because the entry's id is only its position in the list.
        value = m_entries[m_entry].name;
        function = type == QLatin1String("FBL") ? 0 : m_entries[m_entry].id;
    }
    const bool saved = sqlGuard([&] {
        db().call(QStringLiteral("pr_qj_ZapiszDefinicjeInne"),
                  {2, m_record.id, m_type.schema, m_type.id, m_record.object, function, m_record.description.left(99), m_record.negation,
                   QString::number(m_record.kind), value, m_record.place});
    });
    // From here cancel() does nothing, so the saved row is not deleted when the form closes.
    if (saved)
        m_closed = true;
    return saved;
}

// May be called more than once: the form's reject() and the exported function both call it, and
// m_closed lets just the first call act.
void ParameterDefinitionEditor::cancel()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_request == vessa::InsertRecord && m_record.id > 0)
        sqlGuard([&] { db().exec(QStringLiteral("DELETE FROM QJS_DEFINICJA_INNE WHERE ID_DEFINICJI = ?"), {m_record.id}); });
}

// The form keeps a reference to the editor, so the editor must outlive it.
ParameterDefinitionForm::ParameterDefinitionForm(ParameterDefinitionEditor &editor, Services services, QWidget *parent)
    : RecordForm(QStringLiteral("QJSDefinicjaInne_Upd"), services, parent), m_editor(editor)
{
    setWindowTitle(editor.title());
    auto *layout = new QVBoxLayout(this);
    auto *parameter = new QGroupBox(this);
    auto *form = new QFormLayout(parameter);
    m_objects = new QComboBox(parameter);
    sqlGuard([&] {
        for (const ParameterObject &o : editor.objects())
            m_objects->addItem(o.name, o.id);
    });
    m_objects->setCurrentIndex(m_objects->findData(editor.record().object));
    m_objectDescription = new QLabel(editor.object().description, parameter);
    form->addRow(QStringLiteral("Parametr:"), m_objects);
    form->addRow(QString(), m_objectDescription);
    auto *valueRow = new QHBoxLayout;
    m_values = new QComboBox(parameter);
    m_valueText = new QLineEdit(parameter);
    m_valueText->setMaxLength(498);
    valueRow->addWidget(m_values);
    valueRow->addWidget(m_valueText);
    form->addRow(QStringLiteral("Wartość:"), valueRow);
    m_description = new QLineEdit(editor.record().description, parameter);
    m_description->setMaxLength(99);
    form->addRow(QStringLiteral("Opis:"), m_description);
    auto *placeBox = new QGroupBox(QStringLiteral("Wywołuj akcję"), parameter);
    auto *placeLayout = new QVBoxLayout(placeBox);
    m_place = new QButtonGroup(this);
    const QStringList places{QStringLiteral("przed dodaniem nagłówka"), QStringLiteral("po dodaniu nagłówka"), QStringLiteral("przed dodaniem VATu"),
                             QStringLiteral("po dodatniu VATu")};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(places[i], placeBox);
        // Button ids are MIEJSCE_WYWOLANIA itself, 1 to 4 in the order of the texts, so reordering
        // the texts would change the meaning of stored rows.
        m_place->addButton(radio, i + 1);
        placeLayout->addWidget(radio);
    }
    m_place->button(editor.record().place)->setChecked(true);
    form->addRow(placeBox);
    auto *negationBox = new QGroupBox(QStringLiteral("Ustawiaj parametr i wykonuj akcje jeżeli warunki"), parameter);
    auto *negationLayout = new QHBoxLayout(negationBox);
    m_negation = new QButtonGroup(this);
    auto *met = new QRadioButton(QStringLiteral("są spełnione"), negationBox);
    auto *notMet = new QRadioButton(QStringLiteral("NIE są spełnione"), negationBox);
    m_negation->addButton(met, 0);
    m_negation->addButton(notMet, 1);
    (editor.record().negation ? notMet : met)->setChecked(true);
    negationLayout->addWidget(met);
    negationLayout->addWidget(notMet);
    form->addRow(negationBox);
    layout->addWidget(parameter);
    auto *conditions = new QGroupBox(QStringLiteral("Warunki"), this);
    auto *conditionsLayout = new QVBoxLayout(conditions);
    m_conditionList = new ConditionList(editor.conditions(), conditions);
    conditionsLayout->addWidget(m_conditionList);
    layout->addWidget(conditions, 1);
    addSaveCancel(layout);
    // activated comes only from the user, so filling the box above does not reset the record.
    // setObject() must come before showValue(), which draws what the editor then holds.
    connect(m_objects, &QComboBox::activated, this, [this] {
        m_editor.setObject(m_objects->currentData().toLongLong());
        m_objectDescription->setText(m_editor.object().description);
        showValue();
        (m_editor.typedValue() ? static_cast<QWidget *>(m_valueText) : m_values)->setFocus();
    });
    connect(m_values, &QComboBox::activated, this, [this](int index) { m_editor.setEntry(index); });
    connect(m_conditionList, &ConditionList::editingChanged, this, [this, parameter](bool editing) {
        parameter->setEnabled(!editing);
        saveButton()->setEnabled(!editing);
    });
    showValue();
    m_conditionList->reload();
}

void ParameterDefinitionForm::showValue()
{
    m_values->clear();
    for (const NamedId &e : m_editor.entries())
        m_values->addItem(e.name, e.id);
    // An empty combo box selects the first item added to it. Setting the index from the editor, -1
    // included, keeps an entry from looking chosen and from being taken by takeFields().
    m_values->setCurrentIndex(m_editor.entryIndex());
    const bool typed = m_editor.typedValue();
    m_valueText->setText(typed ? m_editor.record().value : QString());
    m_valueText->setVisible(typed);
    m_values->setVisible(!typed);
    m_values->setEnabled(m_editor.listValue());
}

// The combo box was filled from entries() in the same order, so its index can go straight to
// setEntry().
void ParameterDefinitionForm::takeFields()
{
    ParameterDefinitionRecord &r = m_editor.record();
    r.description = m_description->text();
    r.place = std::max(1, m_place->checkedId());
    r.negation = m_negation->checkedId() == 1 ? 1 : 0;
    if (m_editor.typedValue())
        r.value = m_valueText->text();
    else
        m_editor.setEntry(m_values->currentIndex());
}

// An open condition edit is accepted first; when the list refuses it, the definition is not saved
// either.
platform::ui::RecordForm::SaveResult ParameterDefinitionForm::save()
{
    if (m_conditionList->isEditing() && !m_conditionList->acceptEdit())
        return SaveResult::refused();
    takeFields();
    ParameterDefinitionEditor::Focus focus = ParameterDefinitionEditor::Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    // Indexed by Focus, so the order must follow the enum: None, Object, ValueList, ValueText.
    QWidget *fields[] = {nullptr, m_objects, m_values, m_valueText};
    return SaveResult::refused(fields[int(focus)]);
}

// Cancelling during a condition edit drops only that edit and keeps the form open; the next cancel
// closes it.
void ParameterDefinitionForm::reject()
{
    if (m_conditionList->isEditing()) {
        m_conditionList->cancelEdit();
        return;
    }
    m_editor.cancel();
    RecordForm::reject();
}

void QJSDefinicjaInne_Upd(qint64 id, const QString &kind)
{
    // The request is consumed at once, so it cannot carry over to a form opened later, and the
    // response is set to cancelled beforehand, so an early return reports that.
    const int request = vessa::GLOBALREQUEST;
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (request == vessa::DeleteRecord) {
        // The conditions hang on the definition and go with it.
        if (id > 0 && sqlGuard([&] { db().exec(QStringLiteral("DELETE FROM QJS_DEFINICJA_INNE WHERE ID_DEFINICJI = ?"), {id}); }))
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    if (request != vessa::InsertRecord && request != vessa::ChangeRecord)
        return;
    // Only the first two characters are read: "2" gives 2, "12" is clamped to 3, and text that is
    // no number gives 0 and so 1.
    const int dotyczy = std::clamp(kind.trimmed().left(2).toInt(), 1, 3);
    ParameterDefinitionEditor editor(request, id, dotyczy, VQJSTD_ID_QJS_TYP_DOK);
    // Opening can fail after the row was inserted, so cancel() is needed here too.
    if (!editor.isOpen()) {
        editor.cancel();
        return;
    }
    ParameterDefinitionForm form(editor, windowServices());
    form.run();
    if (vessa::GLOBALRESPONSE != vessa::RequestCompleted)
        editor.cancel();
}

namespace {
// Makes the form callable by name with text arguments; the outcome is told through GLOBALRESPONSE,
// not through the returned text.
const ExportRegistrar formExport(QStringLiteral("QJSDefinicjaInne_Upd"), {QStringLiteral("Identyfikator definicji"), QStringLiteral("Rodzaj definicji")},
                                 [](const QStringList &arguments) {
                                     QJSDefinicjaInne_Upd(arguments.value(0).trimmed().toLongLong(), arguments.value(1));
                                     return QString();
                                 });
} // namespace

} // namespace lusor1
