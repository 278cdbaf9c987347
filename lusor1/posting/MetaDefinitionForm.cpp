/*
 * Edits one meta definition, an extra action or a posting parameter, and saves it through a server
 * procedure. The editor holds the values and the rules; the form copies widget text into its
 * fields, lets it decide and shows the fields again. A list of values is kept meanwhile in a work
 * table under the definition's id and the user's number, and is cleared before loading, after a
 * save and on closing. load() has to run before the form is built, because the constructor shows
 * the fields at once.
 */
#include "MetaDefinitionForm.h"

#include "MetaWindows.h"
#include "SqlFormulaForm.h"
#include "ValueListWindow.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

const QString MetaDefinitionEditor::kMarker = QStringLiteral("<parametr>");

namespace {

// Indexed by the Retrieval enum, so the order must stay FPD, FBL, P, LW, B, LZ. The codes are
// compared with the stored TYP_FPD and sent back on saving; a swapped pair would silently change
// the meaning of stored rows.
const char *const kRetrievalCodes[] = {"FPD", "FBL", "P", "LW", "B", "LZ"};
// Same index as the codes above; the position in this array is also the id of the radio button.
const char *const kRetrievalLabels[] = {"Funkcja Pobierająca Dane (FPD)", "Funkcja Budująca Listę wartości (FBL)",
                                        "Wartość Wprowadzana przez Użytkownika (P)", "Lista Wartości ",
                                        "Procedura nie wymaga parametru od użytkownika", "Lista Zmiennych"};

// What differs between the two kinds of definition. Both selects must give the same ten columns in
// the same order, as load() reads them by position, and both copyList statements take the user's
// number first and the definition's id second.
struct KindTables {
    QString select;
    QString copyList;
    QString uses;
    QString usedRefused;
};

const KindTables &tablesOf(int kind)
{
    static const KindTables action{
        QStringLiteral("SELECT NAZWA, FUNKCJA_PD, TYP_FPD, FUNKCJA_ZD, TYP_FZD, OPIS, RODZ_DLA_POZYCJI, RODZ_DLA_NAGLOWKA, SQL, "
                       "DEKLARACJA_ZMIENNEJ FROM QJD_RODZAJ_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ?"),
        QStringLiteral("INSERT INTO QJD_WARTOSCI_TEMP (ID_RODZAJU, ID_WARTOSCI, NAZWA, ZMIENNA_WYRAZENIE, ID_SESJI, ZMIANA) "
                       "SELECT ID_RODZAJU_WART, ID_WART_DOD, NAZWA, NAZWA_ZMIENNEJ_F, ?, 0 FROM QJD_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ? "
                       "ORDER BY ID_WART_DOD"),
        QStringLiteral("SELECT COUNT(*) FROM QJS_WART_DOD_DEKR WHERE ID_RODZAJU_WART = ?"),
        QStringLiteral("Nie można zmieniać rodzaju akcji oraz|sposobu pobierania danych metadefinicji,|która użyta została w "
                       "definicjach dekretów!")};
    // A posting parameter is always one of the header's.
    static const KindTables parameter{
        QStringLiteral("SELECT NAZWA, FUNKCJA_PD, TYP_FPD, NAZWA_ZMIENNEJ_O, TYP_FZD, OPIS, 0, 1, SQL, DEKLARACJA_ZMIENNEJ "
                       "FROM QJD_OBIEKTY_INNE WHERE ID_OBIEKTU = ?"),
        QStringLiteral("INSERT INTO QJD_WARTOSCI_TEMP (ID_RODZAJU, ID_WARTOSCI, NAZWA, ZMIENNA_WYRAZENIE, ID_SESJI, ZMIANA) "
                       "SELECT ID_OBIEKTU, ID_FUNKCJI, NAZWA, NAZWA_ZMIENNEJ_F, ?, 0 FROM QJD_FUNKCJE_INNE WHERE ID_OBIEKTU = ? "
                       "ORDER BY ID_FUNKCJI"),
        QStringLiteral("SELECT COUNT(*) FROM QJS_DEFINICJA_INNE WHERE ID_OBIEKTU = ?"),
        QStringLiteral("Nie można zmieniać rodzaju akcji oraz sposobu|pobierania danych metadefinicji, która użyta|została w "
                       "definicjach ustawień parametrów!")};
    // Every kind but kActionKind gets the parameter tables. MetaDefinicja_Upd refuses kinds other
    // than 2 and 5 before it builds an editor.
    return kind == MetaDefinitionEditor::kActionKind ? action : parameter;
}

} // namespace

// An insert drops the id it was given and works under 0, so the work rows of a new definition are
// looked up with ID_RODZAJU 0 until the server assigns an id.
MetaDefinitionEditor::MetaDefinitionEditor(qint64 documentType, qint64 definition, int kind, int request)
    : m_type(documentType), m_definition(request == vessa::InsertRecord ? 0 : definition), m_kind(kind), m_request(request)
{
}

// The range check keeps the array index valid: 3 gives "LW", while -1 or 6 gives a null string.
QString MetaDefinitionEditor::retrievalCode(int retrieval)
{
    return retrieval >= 0 && retrieval <= LZ ? QString::fromLatin1(kRetrievalCodes[retrieval]) : QString();
}

// An insert stops after the clearing and keeps the defaults of MetaDefinitionFields. For a change,
// a definition whose row no longer exists is answered with false as well, just like a failed
// statement.
bool MetaDefinitionEditor::load()
{
    // Rows left by a form closed without either button never reach this one.
    if (!clearValueWorkRows())
        return false;
    if (m_request != vessa::ChangeRecord)
        return true;
    return ui::sqlGuard([&] {
        const auto rows = db().select(tablesOf(m_kind).select, {m_definition});
        if (rows.isEmpty())
            return false;
        const QVariantList &row = rows.rows[0];
        MetaDefinitionFields &f = m_fields;
        f.name = row[0].toString().trimmed();
        f.fpdFunction = row[1].toString().trimmed();
        // FPD stands unless one of the six codes matches, so an empty or unknown TYP_FPD is shown
        // as FPD and the index stays valid for the radio buttons.
        f.retrieval = FPD;
        for (int r = FPD; r <= LZ; ++r)
            if (row[2].toString().trimmed() == retrievalCode(r))
                f.retrieval = r;
        f.fzdText = row[3].toString().trimmed();
        // Anything but "F", an empty value included, is read as setting a variable.
        f.actionKind = row[4].toString().trimmed() == QStringLiteral("F") ? 1 : 0;
        f.description = row[5].toString().trimmed();
        f.forLines = row[6].toInt();
        f.forHeaders = row[7].toInt();
        f.sql = row[8].toString().trimmed();
        f.declareVariable = row[9].toInt();
        // Only these two kinds have a list. The check in save() counts work rows and not the
        // stored list, so without this copy an untouched definition would be refused as having no
        // values.
        if (f.retrieval == LW || f.retrieval == LZ)
            db().exec(tablesOf(m_kind).copyList, {vessa::DANE_ID_UZYTKOWNIKA_NR, m_definition});
        // The loaded pair stays fixed and tells save() whether a used definition is being altered.
        // m_previousRetrieval starts equal but moves with each accepted choice, as the kind to
        // fall back to.
        m_loadedAction = f.actionKind;
        m_loadedRetrieval = f.retrieval;
        m_previousRetrieval = f.retrieval;
        return true;
    });
}

// A failed count returns false just like an empty table; only the optional flag tells the two
// apart. chooseRetrieval() asks for it because it must not drop a list it could not see.
bool MetaDefinitionEditor::hasWorkRows(bool *failed)
{
    qint64 count = 0;
    const bool read = ui::sqlGuard([&] {
        count = db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_WARTOSCI_TEMP WHERE ID_RODZAJU = ? AND ID_SESJI = ?"),
                            {m_definition, vessa::DANE_ID_UZYTKOWNIKA_NR})
                    .toLongLong();
    });
    if (failed)
        *failed = !read;
    return count > 0;
}

// The rows are deleted before either member moves, so a "no" or a failed statement leaves both at
// the former kind. Going from LW with three rows to P asks first: yes deletes the three and sets
// P, no stays at LW. Choosing the current kind again touches nothing. The window's radio button
// has already moved by then, and showFields() puts it back where the choice was refused.
bool MetaDefinitionEditor::chooseRetrieval(int retrieval)
{
    if (retrieval != m_previousRetrieval) {
        bool failed = false;
        if (hasWorkRows(&failed)) {
            if (!ui::askYes(QStringLiteral("Zmiana sposobu pobierania danych spowoduje|usunięcie zdefiniowanej listy wartości.|Czy kontynuować?"))) {
                m_fields.retrieval = m_previousRetrieval;
                return false;
            }
            if (!ui::sqlGuard([&] {
                    db().exec(QStringLiteral("DELETE FROM QJD_WARTOSCI_TEMP WHERE ID_RODZAJU = ? AND ID_SESJI = ?"),
                              {m_definition, vessa::DANE_ID_UZYTKOWNIKA_NR});
                })) {
                m_fields.retrieval = m_previousRetrieval;
                return false;
            }
        } else if (failed) {
            // The count failed, so it is unknown whether a list exists; the former kind is kept
            // rather than leaving rows behind under a kind that may have none.
            m_fields.retrieval = m_previousRetrieval;
            return false;
        }
    }
    m_previousRetrieval = retrieval;
    m_fields.retrieval = retrieval;
    return true;
}

void MetaDefinitionEditor::chooseActionKind(int actionKind)
{
    m_fields.actionKind = actionKind;
    // FPD is not offered for a procedure. m_previousRetrieval moves too, so the next choice is
    // compared with the kind now shown. The other kinds stay as they are.
    if (actionKind == 1 && m_fields.retrieval == FPD) {
        m_fields.retrieval = FBL;
        m_previousRetrieval = FBL;
    }
}

// The 499 characters equal the limit of the SQL entry, so the text shown is the text saved.
// Whatever stood in fpdFunction is overwritten by the fixed procedure name.
void MetaDefinitionEditor::setFormula(const QString &formula)
{
    m_fields.sql = formula.left(499);
    m_fields.fpdFunction = QStringLiteral("KB_LusorBudujListeWartosciCursor");
}

// Worked out afresh from the action kind and the retrieval, with nothing remembered between calls.
// At most one of fpd, sql, valueList and variableList is on: LW opens the value list alone, while
// P and B open none of them.
MetaDefinitionEditor::ControlStates MetaDefinitionEditor::states() const
{
    ControlStates s;
    const int r = m_fields.retrieval;
    s.fpd = r == FPD;
    s.sql = r == FBL;
    s.valueList = r == LW;
    s.variableList = r == LZ;
    const bool procedure = m_fields.actionKind == 1;
    s.fzdPrompt = procedure ? QStringLiteral("Nazwa procedury:") : QStringLiteral("Nazwa zmiennej:");
    s.declareVariable = !procedure;
    s.noParameterRadio = procedure;
    s.fpdRadio = !procedure;
    // A stored procedure definition may carry FPD, because load() does not pass through
    // chooseActionKind(). The entry is closed for it here.
    if (procedure)
        s.fpd = false;
    return s;
}

// -1 means the count could not be read, which save() must tell apart from 0, a definition not used
// anywhere.
int MetaDefinitionEditor::uses()
{
    int count = -1;
    ui::sqlGuard([&] { count = db().scalar(tablesOf(m_kind).uses, {m_definition}).toInt(); });
    return count;
}

// Handles the first marker only, which is why save() refuses a second one beforehand. "Proc 5
// <parametr> 7" becomes "Proc 5 ,<parametr>, 7", while "Proc <parametr>" stays as it is. A call
// without the marker is only trimmed.
QString MetaDefinitionEditor::tidyMarker(const QString &call)
{
    QString text = call.trimmed();
    qsizetype marker = text.indexOf(kMarker);
    if (marker < 0)
        return text;
    const QString before = text.left(marker).trimmed();
    // A space inside the trimmed part before the marker means that an argument already follows the
    // procedure's name, so a comma is due. With the name alone, "Proc", none is put in.
    if (!before.endsWith(QLatin1Char(',')) && before.contains(QLatin1Char(' '))) {
        text.insert(marker, QLatin1Char(','));
        // The inserted comma pushed the marker one place to the right; the text after it is
        // measured from this index.
        ++marker;
    }
    const QString after = text.mid(marker + kMarker.size()).trimmed();
    if (!after.isEmpty() && !after.startsWith(QLatin1Char(',')))
        text.insert(marker + kMarker.size(), QLatin1Char(','));
    // Covers a comma left with no argument after it: "Proc <parametr>," ends as "Proc <parametr>".
    if (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text.trimmed();
}

// The first check that fails ends the save, so the order decides which message the user sees:
// name, use elsewhere, the checks of the action kind, then the separators. Completing the
// procedure call changes the fields on the way, and that change remains even if a later check
// refuses.
bool MetaDefinitionEditor::save(Focus *focus)
{
    // Shows the message, names the field to go to and answers false, so that a check can return it
    // directly. The caller may pass no focus pointer.
    auto refuse = [focus](const QString &text, Focus where, bool warning = false) {
        warning ? ormit::MSG_OST(text) : ormit::MSG_INF(text);
        if (focus)
            *focus = where;
        return false;
    };
    if (focus)
        *focus = Focus::None;
    MetaDefinitionFields &f = m_fields;
    if (f.name.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę podać nazwę!"), Focus::Name);
    // A used definition may still get a new name, description or formula. Only another action kind
    // or another retrieval needs the count, and putting both back to the loaded values makes it
    // unnecessary again.
    if (m_request == vessa::ChangeRecord && (f.actionKind != m_loadedAction || f.retrieval != m_loadedRetrieval)) {
        const int used = uses();
        if (used < 0)
            return false;
        if (used > 0)
            return refuse(tablesOf(m_kind).usedRefused, Focus::None, true);
    }
    const Focus listFocus = f.retrieval == LZ ? Focus::VariableList : Focus::ValueList;
    // Shared by both action kinds but called at different points: for a procedure it runs after a
    // missing marker has been appended, so a refusal over an empty list leaves the call already
    // completed.
    auto listChecks = [&]() -> bool {
        if (f.retrieval == FBL && f.sql.trimmed().isEmpty())
            return refuse(QStringLiteral("Proszę podać definicję Funkcji Budującej Listę!"), Focus::Sql);
        if ((f.retrieval == LW || f.retrieval == LZ) && !hasWorkRows())
            return refuse(QStringLiteral("Nie wprowadzono listy wartości!"), listFocus);
        return true;
    };
    if (f.actionKind == 0) {
        if (f.fzdText.trimmed().isEmpty())
            return refuse(QStringLiteral("Proszę podać nazwę zmiennej!"), Focus::Fzd);
        if (f.retrieval == FPD && f.fpdFunction.trimmed().isEmpty())
            return refuse(QStringLiteral("Proszę podać definicję Funkcji Pobierającej Dane!"), Focus::Fpd);
        if (!listChecks())
            return false;
    } else {
        // Nothing to call, nothing to mark.
        if (f.fzdText.trimmed().isEmpty())
            return refuse(QStringLiteral("Proszę podać nazwę procedury!"), Focus::Fzd);
        const qsizetype markers = f.fzdText.count(kMarker);
        if (markers > 1)
            return refuse(QStringLiteral("Istnieje możlwość przekazywania tylko jednego|parametru użytkownika do wywoływanej procedury!"),
                          Focus::Fzd);
        // FPD and B take nothing from the user; FBL, P, LW and LZ each yield a value that the call
        // has to receive through the marker.
        const bool takesValue = f.retrieval != FPD && f.retrieval != B;
        if (markers == 0 && takesValue) {
            ormit::MSG_INF(QStringLiteral("Ustawiono opcję pobierania parametru użytkownika do procedury, ale nie|zdefinowano odpowiedniego "
                                          "parametru w wywołaniu tej procedury! Do|wywołania procedury zostanie dodana sekcja <parametr>"));
            const QString call = f.fzdText.trimmed();
            // The separator depends on what the call already holds: "Proc" becomes "Proc
            // <parametr>", "Proc 5" becomes "Proc 5,<parametr>" and "Proc 5," becomes "Proc 5,
            // <parametr>".
            if (f.fzdText.endsWith(QLatin1Char(',')))
                f.fzdText += QLatin1Char(' ') + kMarker;
            else
                f.fzdText += (call.contains(QLatin1Char(' ')) ? QStringLiteral(",") : QStringLiteral(" ")) + kMarker;
        }
        if (!listChecks())
            return false;
        // The opposite mismatch: a marker that no value would ever fill. A marker appended above
        // cannot end here, since it is added only when a value is taken.
        if (f.fzdText.contains(kMarker) && !takesValue)
            return refuse(QStringLiteral("Zdefiniowano wywoływanie procedury z wprowadzanym przez użytkownika parametrem,|ale sposób pobierania "
                                         "danych wyklucza podawanie parametrów przez użytkownika!"),
                          Focus::Fzd);
        f.fzdText = tidyMarker(f.fzdText);
    }
    // Of the two texts, the one the chosen retrieval uses is checked, and the focus goes to its
    // entry.
    if (f.retrieval == FBL && formulaHasSeparator(f.sql))
        return refuse(kFormulaSeparatorRefused, Focus::Sql);
    if (f.retrieval == FPD && formulaHasSeparator(f.fpdFunction))
        return refuse(kFormulaSeparatorRefused, Focus::Fpd);

    const bool saved = ui::sqlGuard([&] {
        // The arguments go by position. The action kind is turned back into the letters "F" and
        // "Z" that load() reads.
        const auto rows = db().call(QStringLiteral("KB_LusorZapiszDefinicjeMetaLusor"),
                  {m_request, m_definition, m_kind, m_type, f.name, f.fpdFunction, fpdCode(), f.fzdText,
                   f.actionKind == 1 ? QStringLiteral("F") : QStringLiteral("Z"), f.description, f.forLines, f.forHeaders, f.sql,
                   f.declareVariable, vessa::DANE_ID_UZYTKOWNIKA_NR});
        m_savedId = rows.isEmpty() ? 0 : rows.value(0, 0).toLongLong();
    });
    // The rows are cleared only after the call has succeeded. If it fails they stay, so the user
    // can try again without entering the list a second time.
    return saved && clearValueWorkRows();
}

// The window.

MetaDefinitionForm::MetaDefinitionForm(MetaDefinitionEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("MetaDefinicja_Upd"), std::move(services), parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Metadefinicja"));
    auto *layout = new QVBoxLayout(this);
    auto folderButton = [this](const QString &tip) {
        auto *button = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), this);
        button->setToolTip(tip);
        // Keeps Enter in an entry from pressing one of these buttons, as a dialog does with
        // auto-default buttons.
        button->setAutoDefault(false);
        return button;
    };
    auto *lists = new QHBoxLayout;
    m_valueList = folderButton(QStringLiteral("Lista wartości"));
    m_variableList = folderButton(QStringLiteral("Lista zmiennych"));
    lists->addStretch();
    lists->addWidget(m_valueList);
    lists->addWidget(m_variableList);
    layout->addLayout(lists);

    auto *grid = new QGridLayout;
    m_name = new QLineEdit(this);
    m_name->setMaxLength(49);
    m_description = new QLineEdit(this);
    m_description->setMaxLength(99);
    grid->addWidget(new QLabel(QStringLiteral("Nazwa:"), this), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Opis:"), this), 1, 0);
    grid->addWidget(m_description, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_lines = new QCheckBox(QStringLiteral(" definicja dla pozycji dokumentu"), this);
    m_headers = new QCheckBox(QStringLiteral(" definicja dla nagłówka dokumentu"), this);
    layout->addWidget(m_lines);
    layout->addWidget(m_headers);
    // The select for parameters gives fixed values for these two flags, so there is nothing to
    // choose. The hidden boxes are still filled and read, which carries the flags through
    // unchanged.
    const bool parameter = editor.kind() == MetaDefinitionEditor::kParameterKind;
    m_lines->setVisible(!parameter);
    m_headers->setVisible(!parameter);

    auto *action = new QGroupBox(QStringLiteral("Rodzaj akcji"), this);
    auto *actionLayout = new QGridLayout(action);
    m_action = new QButtonGroup(this);
    // The button ids are the values of actionKind, which lets showFields() find the button by the
    // field.
    m_action->addButton(new QRadioButton(QStringLiteral(" ustawianie zmiennej"), action), 0);
    m_action->addButton(new QRadioButton(QStringLiteral(" wywoływanie procedury"), action), 1);
    actionLayout->addWidget(m_action->button(0), 0, 0);
    actionLayout->addWidget(m_action->button(1), 0, 1);
    m_declare = new QCheckBox(QStringLiteral(" dodaj deklarację zmiennej w procedurze"), action);
    actionLayout->addWidget(m_declare, 1, 0, 1, 2);
    m_fzdPrompt = new QLabel(action);
    m_fzd = new QLineEdit(action);
    m_fzd->setMaxLength(1000);
    m_fzdEditor = folderButton(QStringLiteral("Edytor formuł"));
    actionLayout->addWidget(m_fzdPrompt, 2, 0, 1, 2);
    auto *fzdRow = new QHBoxLayout;
    fzdRow->addWidget(m_fzd, 1);
    fzdRow->addWidget(m_fzdEditor);
    actionLayout->addLayout(fzdRow, 3, 0, 1, 2);
    layout->addWidget(action);

    auto *retrieval = new QGroupBox(QStringLiteral("Sposób pobierania danych"), this);
    auto *retrievalLayout = new QGridLayout(retrieval);
    m_retrieval = new QButtonGroup(this);
    for (int r = MetaDefinitionEditor::FPD; r <= MetaDefinitionEditor::LZ; ++r) {
        m_retrieval->addButton(new QRadioButton(QString::fromUtf8(kRetrievalLabels[r]), retrieval), r);
        // Two columns filled row by row: LW, number 3, lands in row 1, column 1.
        retrievalLayout->addWidget(m_retrieval->button(r), r / 2, r % 2);
    }
    layout->addWidget(retrieval);
    auto *formulas = new QGridLayout;
    m_sql = new QLineEdit(this);
    m_sql->setMaxLength(499);
    m_formulaButton = folderButton(QStringLiteral("Formuła SQL"));
    m_fpd = new QLineEdit(this);
    m_fpd->setMaxLength(99);
    m_fpdEditor = folderButton(QStringLiteral("Edytor formuł"));
    formulas->addWidget(new QLabel(QStringLiteral("SQL:"), this), 0, 0);
    formulas->addWidget(m_sql, 0, 1);
    formulas->addWidget(m_formulaButton, 0, 2);
    formulas->addWidget(new QLabel(QStringLiteral("FPD:"), this), 1, 0);
    formulas->addWidget(m_fpd, 1, 1);
    formulas->addWidget(m_fpdEditor, 1, 2);
    layout->addLayout(formulas);
    addSaveCancel(layout, QStringLiteral("Zatwierdź"));

    // Fills the widgets before the handlers exist. Later calls do not set the handlers off either,
    // because idClicked comes from a click and not from setChecked().
    showFields();
    // take() comes first, or showFields() would overwrite freshly typed text with older field
    // values. The answer of chooseRetrieval() is not needed, as showFields() shows whichever kind
    // was kept.
    connect(m_retrieval, &QButtonGroup::idClicked, this, [this](int r) {
        take();
        m_editor.chooseRetrieval(r);
        showFields();
    });
    connect(m_action, &QButtonGroup::idClicked, this, [this](int a) {
        take();
        m_editor.chooseActionKind(a);
        showFields();
    });
    // Serves both list buttons; the retrieval code passed last tells the window which kind of list
    // is meant.
    auto openList = [this] {
        take();
        LISTAWARTOSCI(m_editor.documentType(), m_editor.definition(), m_editor.kind(), m_editor.fpdCode());
    };
    connect(m_valueList, &QPushButton::clicked, this, openList);
    connect(m_variableList, &QPushButton::clicked, this, openList);
    connect(m_formulaButton, &QPushButton::clicked, this, [this] {
        take();
        const QString formula = FormulaSQL(m_editor.fields().sql);
        // The outcome is in the global response, so it is read straight after the call. A
        // cancelled window leaves both the formula and the FPD function alone.
        if (vessa::GLOBALRESPONSE == vessa::RequestCompleted) {
            m_editor.setFormula(formula);
            showFields();
        }
    });
    // The edited text reaches the field only when editFormula() answers true; otherwise the entry
    // keeps what was typed.
    connect(m_fzdEditor, &QPushButton::clicked, this, [this] {
        take();
        QString text;
        if (editFormula(QStringLiteral("EDYTORFORMULNOWY"), {QStringLiteral("DOD"), m_editor.fields().fzdText}, &text)) {
            m_editor.fields().fzdText = text.left(999);
            showFields();
        }
    });
    connect(m_fpdEditor, &QPushButton::clicked, this, [this] {
        take();
        QString text;
        if (editFormula(QStringLiteral("EDYTORFORMUL"),
                        {QStringLiteral("3"), QString::number(m_editor.documentType()), m_editor.fields().fpdFunction}, &text)) {
            m_editor.fields().fpdFunction = text.left(99);
            showFields();
        }
    });
    resize(620, 560);
}

QRadioButton *MetaDefinitionForm::retrievalRadio(int retrieval) const { return qobject_cast<QRadioButton *>(m_retrieval->button(retrieval)); }
QRadioButton *MetaDefinitionForm::actionRadio(int actionKind) const { return qobject_cast<QRadioButton *>(m_action->button(actionKind)); }

// The two radio groups are left out on purpose: their choices go through the editor's choose
// methods, which may refuse or adjust them.
void MetaDefinitionForm::take()
{
    MetaDefinitionFields &f = m_editor.fields();
    f.name = m_name->text();
    f.description = m_description->text();
    f.forLines = m_lines->isChecked() ? 1 : 0;
    f.forHeaders = m_headers->isChecked() ? 1 : 0;
    f.declareVariable = m_declare->isChecked() ? 1 : 0;
    f.fzdText = m_fzd->text();
    f.sql = m_sql->text();
    f.fpdFunction = m_fpd->text();
}

// The reverse of take(). A flag other than 1 shows as unchecked and is then read back as 0. Both
// button() lookups need a kind within range, which load() and the radio ids provide.
void MetaDefinitionForm::showFields()
{
    const MetaDefinitionFields &f = m_editor.fields();
    m_name->setText(f.name);
    m_description->setText(f.description);
    m_lines->setChecked(f.forLines == 1);
    m_headers->setChecked(f.forHeaders == 1);
    m_declare->setChecked(f.declareVariable == 1);
    m_fzd->setText(f.fzdText);
    m_sql->setText(f.sql);
    m_fpd->setText(f.fpdFunction);
    m_action->button(f.actionKind)->setChecked(true);
    m_retrieval->button(f.retrieval)->setChecked(true);
    showStates();
}

// Disabling an entry does not empty it: take() goes on reading its text, and it is there again
// when the kind is switched back.
void MetaDefinitionForm::showStates()
{
    const MetaDefinitionEditor::ControlStates s = m_editor.states();
    m_fpd->setEnabled(s.fpd);
    m_fpdEditor->setEnabled(s.fpd);
    m_sql->setEnabled(s.sql);
    m_formulaButton->setEnabled(s.sql);
    m_valueList->setEnabled(s.valueList);
    m_variableList->setEnabled(s.variableList);
    m_declare->setEnabled(s.declareVariable);
    m_retrieval->button(MetaDefinitionEditor::B)->setEnabled(s.noParameterRadio);
    m_retrieval->button(MetaDefinitionEditor::FPD)->setEnabled(s.fpdRadio);
    m_fzdPrompt->setText(s.fzdPrompt);
}

ui::RecordForm::SaveResult MetaDefinitionForm::save()
{
    take();
    MetaDefinitionEditor::Focus focus = MetaDefinitionEditor::Focus::None;
    const bool saved = m_editor.save(&focus);
    // The marker appended to the call stays, saved or not.
    m_fzd->setText(m_editor.fields().fzdText);
    if (saved)
        return SaveResult::saved();
    // Indexed by the Focus enum, so the order must follow it: Fzd is 2 and finds m_fzd, None is 0
    // and gives no widget.
    QWidget *fields[] = {nullptr, m_name, m_fzd, m_fpd, m_sql, m_valueList, m_variableList};
    return SaveResult::refused(fields[int(focus)]);
}

// After a successful save the rows are already gone and this clearing finds nothing; it matters
// when the window is left without saving.
void MetaDefinitionForm::done(int result)
{
    clearValueWorkRows();
    ui::RecordForm::done(result);
}

qint64 MetaDefinicja_Upd(qint64 documentType, qint64 definition, int kind, int request)
{
    // Each early return below therefore reads as cancelled to the caller.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current())
        return 0;
    if (kind != MetaDefinitionEditor::kActionKind && kind != MetaDefinitionEditor::kParameterKind) {
        ormit::MSG_INF(QStringLiteral("Nieznany rodzaj metadefinicji."));
        return 0;
    }
    // Any request other than a change is treated as an insert, so the editor sees just these two
    // values.
    MetaDefinitionEditor editor(documentType, definition, kind, request == vessa::ChangeRecord ? vessa::ChangeRecord : vessa::InsertRecord);
    if (!editor.load())
        return 0;
    MetaDefinitionForm form(editor, windowServices());
    form.run();
    return vessa::GLOBALRESPONSE == vessa::RequestCompleted ? editor.savedId() : 0;
}

namespace {
const ExportRegistrar formExport(QStringLiteral("METADEFINICJA_UPD"),
                                 {QStringLiteral("Identyfikator typu dokumentu"), QStringLiteral("Identyfikator definicji"),
                                  QStringLiteral("Rodzaj (2 akcja, 5 parametr)"), QStringLiteral("Żądanie (1 dodaj, 2 popraw)")},
                                 [](const QStringList &arguments) {
                                     // Absent arguments read as empty text and become 0. A missing
                                     // kind is thus refused with the message for an unknown kind.
                                     MetaDefinicja_Upd(arguments.value(0).trimmed().toLongLong(), arguments.value(1).trimmed().toLongLong(),
                                                       arguments.value(2).trimmed().toInt(), arguments.value(3).trimmed().toInt());
                                     return QString();
                                 });
} // namespace

} // namespace lusor1
