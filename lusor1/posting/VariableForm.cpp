/*
 * Creates, changes, shows and deletes the definitions of posting variables in
 * QJD_DEFINICJA_ZMIENNEJ, where a row is found by its data source and name. DEFZMIENNEJ_UPDATE
 * takes the request and the record in QJDDZ, deletes without a window, and otherwise runs
 * VariableForm over a VariableEditor. The editor owns the rules: which fields apply to a type and
 * method, which names are allowed, and what is written. The form copies its widgets into the
 * editor's record, asks it for the field states and shows them, on each change of type or method.
 * The last saved record is kept per thread so that its values can be recalled into another form.
 */
#include "VariableForm.h"

#include "MetaWindows.h"
#include "PostingVariablesWindow.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

// The caller puts the definition to work on here before DEFZMIENNEJ_UPDATE is called. Source and
// name must be those of the database row, since changes and deletes look it up by them.
VariableRecord QJDDZ;

namespace {
// Set together after a successful save, and kept after the form closes; t_saved tells whether
// there is anything to recall.
thread_local VariableRecord t_lastSaved;
thread_local bool t_saved = false;

// These texts are stored in TYP_SQL as they stand and compared literally in applyStates, so
// changing one here would cut the link to existing rows.
const QStringList kTypes{QStringLiteral("tekst"), QStringLiteral("liczba całkowita"), QStringLiteral("liczba"), QStringLiteral("logiczny"),
                         QStringLiteral("numeryczny")};
// The @ is not listed, so it is also accepted after the first character. The space has its own
// message and is tested before these.
const QString kForbidden = QStringLiteral("!#$%^&*()-+=[]|\\:;,.?/");
} // namespace

// Returns the message of the first broken rule, or an empty string for a usable name. Thus "KWOTA"
// fails for want of the @, "@A B" for the space and "@A-B" for the minus sign.
QString variableNameProblem(const QString &name)
{
    // Only spaces at the end are forgiven. A leading space stays, so " @A" is refused because it
    // does not start with @.
    QString trimmed = name;
    while (trimmed.endsWith(QLatin1Char(' ')))
        trimmed.chop(1);
    if (trimmed.isEmpty() || trimmed == QStringLiteral("@"))
        return QStringLiteral("Proszę podać nazwę zmiennej!");
    if (!trimmed.startsWith(QLatin1Char('@')))
        return QStringLiteral("Nazwa zmiennej musi zaczynać się od znaku @");
    if (trimmed.contains(QLatin1Char(' ')))
        return QStringLiteral("Nazwa zmiennej nie może zawierać znaku spacji!");
    for (QChar c : kForbidden)
        if (trimmed.contains(c))
            return QStringLiteral("W nazwie zmiennej występują niedozwolone znaki!");
    return {};
}

VariableEditor::VariableEditor(int request, const VariableRecord &record) : m_request(request), m_record(record)
{
    // A new definition takes over just the source; the other fields start from the record's
    // defaults.
    if (request == vessa::InsertRecord)
        m_record = VariableRecord{record.source};
    // The name as loaded is the key of the existing row. It is kept apart from the record because
    // the user may change the name before saving.
    m_loadedName = m_record.name;
    applyStates();
}

bool VariableEditor::viewOnly() const { return m_request == vessa::ViewRecord; }

// Works out which fields apply, and also corrects the record: method SYS forces alwaysLoad to 1.
// It depends only on the record and the states before it, so repeated calls give the same result.
VariableEditor::States VariableEditor::applyStates()
{
    const QString &type = m_record.sqlType;
    // "tekst" has a size, "liczba" a precision and a scale, and the other known types none of the
    // three. A type that is not in kTypes leaves these states as they were.
    if (type == QStringLiteral("tekst"))
        m_states.size = true, m_states.precision = false, m_states.scale = false;
    else if (type == QStringLiteral("liczba"))
        m_states.size = false, m_states.precision = true, m_states.scale = true;
    else if (kTypes.contains(type))
        m_states.size = false, m_states.precision = false, m_states.scale = false;
    // Going back from SYS to SQL frees the check box but keeps the 1 that SYS set; the user has to
    // clear it.
    if (m_record.method == QStringLiteral("SQL")) {
        m_states.formulaEditable = true;
        m_states.alwaysLoadEnabled = true;
    } else if (m_record.method == QStringLiteral("SYS")) {
        m_states.formulaEditable = false;
        m_record.alwaysLoad = 1;
        m_states.alwaysLoadEnabled = false;
    }
    // Comes after the method, because SQL has just made the formula editable and a predefined
    // variable must override that.
    m_states.locked = m_record.predefined == 1;
    if (m_states.locked)
        m_states.formulaEditable = false;
    return m_states;
}

bool VariableEditor::save()
{
    const QString problem = variableNameProblem(m_record.name);
    if (!problem.isEmpty()) {
        ormit::MSG_OST(problem);
        return false;
    }
    // A view ends successfully here, before any database work, so the form can close through the
    // same path as a real save.
    if (viewOnly())
        return true;
    VariableRecord &r = m_record;
    // Brings the name to the form that was checked, so that the duplicate test and the stored key
    // carry no spaces at the end.
    while (r.name.endsWith(QLatin1Char(' ')))
        r.name.chop(1);
    if (formulaHasSeparator(r.formula)) {
        ormit::MSG_OST(kFormulaSeparatorRefused);
        return false;
    }
    bool taken = false;
    // The query runs only for a new or renamed variable; an unchanged name would find its own row.
    // A failed query stops the save, as the name could not be tested.
    if ((m_request == vessa::InsertRecord || r.name != m_loadedName)
        && !ui::sqlGuard([&] {
               taken = db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = ?"),
                                   {r.source, r.name})
                           .toInt()
                       > 0;
           }))
        return false;
    if (taken) {
        ormit::MSG_OST(QStringLiteral("Zmienna o tej nazwie jest już zdefiniowana!"));
        return false;
    }
    // The order must match the columns of both statements below. These twelve values are shared;
    // each statement then adds its own last parameters, the source for the insert, and the source
    // and old name for the update.
    const QVariantList values{r.name.left(50), r.sqlType, r.size, r.precision, r.scale, r.location, r.predefined, r.alwaysLoad, r.method,
                              r.formula.left(1000), r.description.left(500), r.group};
    const bool saved = ui::sqlGuard(
        [&] {
            // The update searches by the loaded name. Renaming @A to @B writes NAZWA_SQL = @B on
            // the row still called @A; searching by the new name would match nothing.
            if (m_request == vessa::InsertRecord)
                db().exec(QStringLiteral("INSERT INTO QJD_DEFINICJA_ZMIENNEJ (NAZWA_SQL, TYP_SQL, ROZMIAR, PRECYZJA, SKALA, LOKALIZACJA, PREDEF, "
                                         "CZY_LADOWAC, MET_POB_WAR, FORMULA_SQL, OPIS, KOD_GRUPY, ID_QJ_ZRDANYCH) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values + QVariantList{r.source});
            else
                db().exec(QStringLiteral("UPDATE QJD_DEFINICJA_ZMIENNEJ SET NAZWA_SQL = ?, TYP_SQL = ?, ROZMIAR = ?, PRECYZJA = ?, SKALA = ?, "
                                         "LOKALIZACJA = ?, PREDEF = ?, CZY_LADOWAC = ?, MET_POB_WAR = ?, FORMULA_SQL = ?, OPIS = ?, "
                                         "KOD_GRUPY = ? WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = ?"),
                          values + QVariantList{r.source, m_loadedName});
        },
        ui::warning);
    if (saved) {
        t_lastSaved = r;
        t_saved = true;
    }
    return saved;
}

bool VariableEditor::remove()
{
    // Deletes by the loaded name, so an edit of the record's name cannot direct the delete at
    // another row.
    return ui::sqlGuard([&] {
        db().exec(QStringLiteral("DELETE FROM QJD_DEFINICJA_ZMIENNEJ WHERE ID_QJ_ZRDANYCH = ? AND NAZWA_SQL = ?"),
                  {m_record.source, m_loadedName});
    });
}

VariableForm::VariableForm(VariableEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("DefZmiennej_Update"), std::move(services), parent), m_editor(editor)
{
    const VariableRecord &r = editor.record();
    setWindowTitle(editor.request() == vessa::InsertRecord   ? QStringLiteral("Nowa definicja zmiennej  (New)")
                   : editor.request() == vessa::ChangeRecord ? QStringLiteral("Poprawianie definicji zmiennej  (%1)").arg(r.name)
                                                             : QStringLiteral("Podgląd definicji zmiennej  (%1)").arg(r.name));
    setViewOnly(false);
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *fields = new QFormLayout(page);
    m_name = new QLineEdit(r.name, page);
    m_name->setMaxLength(50);
    fields->addRow(QStringLiteral("Nazwa"), m_name);
    m_predefined = new QCheckBox(QStringLiteral("zmienna predefiniowana"), page);
    m_predefined->setChecked(r.predefined == 1);
    fields->addRow(QString(), m_predefined);
    m_type = new QComboBox(page);
    m_type->addItems(kTypes);
    // A type that is not in the list gives index -1, which qMax raises to 0, so the box shows the
    // first type.
    m_type->setCurrentIndex(qMax(0, int(kTypes.indexOf(r.sqlType))));
    fields->addRow(QStringLiteral("Typ danych"), m_type);
    m_server = new QGroupBox(QStringLiteral("Definicja na serwerze SQL"), page);
    auto *server = new QHBoxLayout(m_server);
    // Adds the label first and its box after it; showStates relies on these pairs. The range also
    // clamps the loaded value, so 9000 would appear as 8000.
    auto spin = [this, server](const QString &label, int value) {
        auto *box = new QSpinBox(m_server);
        box->setRange(0, 8000);
        box->setValue(value);
        server->addWidget(new QLabel(label, m_server));
        server->addWidget(box);
        return box;
    };
    m_size = spin(QStringLiteral("Rozmiar"), r.size);
    m_precision = spin(QStringLiteral("Precyzja"), r.precision);
    m_scale = spin(QStringLiteral("Skala"), r.scale);
    fields->addRow(m_server);
    m_location = new QComboBox(page);
    m_location->addItem(QStringLiteral("z nagłówka dokumentu"), QStringLiteral("NAG"));
    m_location->addItem(QStringLiteral("z pozycji dokumentu"), QStringLiteral("POZ"));
    // Looked up by the stored code, not the shown text, and trimmed because the value may carry
    // padding. An unknown code falls back to the document header.
    m_location->setCurrentIndex(qMax(0, m_location->findData(r.location.trimmed())));
    fields->addRow(QStringLiteral("Lokalizacja"), m_location);
    auto *method = new QGroupBox(QStringLiteral("Metoda pobierania wartości dla zmiennej (MPW)"), page);
    auto *methodLayout = new QVBoxLayout(method);
    m_sql = new QRadioButton(QStringLiteral("za pomocą formuły (SQL)"), method);
    m_system = new QRadioButton(QStringLiteral("obsługa systemowa (SYS)"), method);
    (r.method == QStringLiteral("SYS") ? m_system : m_sql)->setChecked(true);
    methodLayout->addWidget(m_sql);
    methodLayout->addWidget(m_system);
    fields->addRow(method);
    m_alwaysLoad = new QCheckBox(QStringLiteral("Zawsze pobieraj wartość dla tej zmiennej"), page);
    m_alwaysLoad->setChecked(r.alwaysLoad == 1);
    fields->addRow(QString(), m_alwaysLoad);
    m_formula = new QPlainTextEdit(r.formula, page);
    m_formula->setFixedHeight(80);
    fields->addRow(QStringLiteral("Formuła SQL"), m_formula);
    tabs->addTab(page, QStringLiteral("&1) Definicja"));
    m_description = new QPlainTextEdit(r.description, tabs);
    tabs->addTab(m_description, QStringLiteral("&2) Opis"));
    layout->addWidget(tabs);
    addSaveCancel(layout);

    // The record must be filled before the rules run, and the rules before the display, or the
    // states would follow the previous choice.
    auto accepted = [this] {
        take();
        m_editor.applyStates();
        showStates();
    };
    // Connected only now that all widgets exist. Earlier, filling the type box would have called
    // take() while later fields were still null.
    connect(m_type, &QComboBox::currentIndexChanged, this, accepted);
    // One radio button is enough: the two exclude each other in their group, so each switch of
    // method toggles this one.
    connect(m_system, &QRadioButton::toggled, this, accepted);
    showStates();
    // Each field gets an action that puts in its own value from the last saved record. Both radio
    // buttons share the same one, since together they show one method.
    if (!editor.viewOnly())
        bindFieldRecall(*this, t_saved,
                        {{m_name, [this] { m_name->setText(t_lastSaved.name); }},
                         {m_predefined, [this] { m_predefined->setChecked(t_lastSaved.predefined == 1); }},
                         {m_type, [this] { m_type->setCurrentText(t_lastSaved.sqlType); }},
                         {m_size, [this] { m_size->setValue(t_lastSaved.size); }},
                         {m_precision, [this] { m_precision->setValue(t_lastSaved.precision); }},
                         {m_scale, [this] { m_scale->setValue(t_lastSaved.scale); }},
                         {m_location, [this] { m_location->setCurrentIndex(qMax(0, m_location->findData(t_lastSaved.location))); }},
                         {m_sql, [this] { (t_lastSaved.method == QStringLiteral("SYS") ? m_system : m_sql)->setChecked(true); }},
                         {m_system, [this] { (t_lastSaved.method == QStringLiteral("SYS") ? m_system : m_sql)->setChecked(true); }},
                         {m_alwaysLoad, [this] { m_alwaysLoad->setChecked(t_lastSaved.alwaysLoad == 1); }},
                         {m_formula, [this] { m_formula->setPlainText(t_lastSaved.formula); }},
                         {m_description, [this] { m_description->setPlainText(t_lastSaved.description); }}});
    // Runs after showStates, so that the states shown there do not open a field again in a view.
    if (editor.viewOnly()) {
        m_name->setReadOnly(true);
        for (QWidget *w : std::initializer_list<QWidget *>{m_size, m_precision, m_scale, m_location, m_sql, m_system, m_alwaysLoad, m_type})
            w->setEnabled(false);
    }
    resize(520, 560);
}

// Copies what the widgets show into the record. Source and group have no widget and keep their
// loaded values.
void VariableForm::take()
{
    VariableRecord &r = m_editor.record();
    r.name = m_name->text();
    r.predefined = m_predefined->isChecked() ? 1 : 0;
    r.sqlType = m_type->currentText();
    r.size = m_size->value();
    r.precision = m_precision->value();
    r.scale = m_scale->value();
    r.location = m_location->currentData().toString();
    r.method = m_system->isChecked() ? QStringLiteral("SYS") : QStringLiteral("SQL");
    r.alwaysLoad = m_alwaysLoad->isChecked() ? 1 : 0;
    r.formula = m_formula->toPlainText();
    r.description = m_description->toPlainText();
}

// Asks the editor for the states again, so it can be called on its own, as the constructor does.
void VariableForm::showStates()
{
    const VariableEditor::States s = m_editor.applyStates();
    const bool predefinedLocked = s.locked;
    m_size->setVisible(s.size);
    m_precision->setVisible(s.precision);
    m_scale->setVisible(s.scale);
    // The labels stand before their boxes in the group.
    auto *server = static_cast<QHBoxLayout *>(m_server->layout());
    // Takes label and box in pairs: 0 and 1 for size, 2 and 3 for precision, 4 and 5 for scale.
    // isVisibleTo is needed because isVisible is false for every box until the window itself is on
    // screen, which would hide all labels on the first call.
    for (int i = 0; i + 1 < server->count(); i += 2)
        server->itemAt(i)->widget()->setVisible(server->itemAt(i + 1)->widget()->isVisibleTo(m_server));
    m_formula->setReadOnly(!s.formulaEditable);
    // Read back from the record, because SYS may just have forced the value to 1 while the box was
    // still unticked.
    m_alwaysLoad->setChecked(m_editor.record().alwaysLoad == 1);
    m_alwaysLoad->setEnabled(s.alwaysLoadEnabled && !m_editor.viewOnly());
    if (predefinedLocked) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_predefined, m_server, m_location, m_sql, m_system, m_name, m_type})
            w->setEnabled(false);
    }
}

ui::RecordForm::SaveResult VariableForm::save()
{
    // In a view the record stays as loaded apart from the name, which the read-only entry holds
    // unchanged.
    if (!m_editor.viewOnly())
        take();
    else
        m_editor.record().name = m_name->text();
    if (!m_editor.save())
        return SaveResult::refused(m_name);
    return SaveResult::saved();
}

void DEFZMIENNEJ_UPDATE()
{
    const int request = takeFormRequest();
    if (!platform::sql::Database::current())
        return;
    // Handled before the test for a form, since a delete needs only the key in QJDDZ and shows no
    // window of its own.
    if (request == vessa::DeleteRecord) {
        VariableEditor editor(request, QJDDZ);
        if (editor.remove())
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    // A request that is not meant for a form opens the list of variables instead.
    if (!opensForm(request)) {
        MetaZmienne(0);
        return;
    }
    VariableEditor editor(request, QJDDZ);
    runRecordForm<VariableForm>(editor, QJDDZ);
}

namespace {
const ExportRegistrar formExport(QStringLiteral("DEFZMIENNEJ_UPDATE"), DEFZMIENNEJ_UPDATE);
} // namespace

} // namespace lusor1
