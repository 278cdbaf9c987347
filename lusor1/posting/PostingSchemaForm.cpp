/*
 * Edits one posting schema, with PostingSchemaEditor doing the SQL, the checks and the questions,
 * and PostingSchemaForm passing user actions to it. In the window the category narrows the type
 * list, the selected type narrows the two definition lists, and the current definition feeds the
 * conditions box, so a change at one step has to be carried down to the later ones. Name and
 * description live in the entries until takeFields copies them to the editor, which must happen
 * before a save. Globals link this window with others: QJSSK carries the schema,
 * VQJSTD_ID_QJS_TYP_DOK the document type and GLOBALREQUEST the kind of request.
 */
#include "PostingSchemaForm.h"

#include "DocumentTypeMapping.h"
#include "MetaDefinitionsWindow.h"
#include "ParameterDefinitionForm.h"
#include "PostingDefinition.h"
#include "PostingDefinitionForm.h"
#include "PostingVariablesWindow.h"
#include "ProcedureEditor.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/BrowseList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

// The opening name is kept for a change alone; for other requests it stays empty, and
// prepareAndGenerate looks at it just for a change.
PostingSchemaEditor::PostingSchemaEditor(int request, const PostingSchemaRecord &schema)
    : m_request(request), m_schema(schema), m_nameAtOpening(request == vessa::ChangeRecord ? schema.name : QString())
{
}

// Nothing is caught here, so the caller has to wrap the call in sqlGuard, as the form's
// constructor does.
QList<PostingSchemaEditor::Category> PostingSchemaEditor::categories() const
{
    QList<Category> result;
    const auto rows = db().select(QStringLiteral("SELECT COALESCE(NAZWA, ''), TREE FROM V_QJS_TYP_DOK WHERE ID_SCHEMATU = ? "
                                                 "AND LENGTH(TRIM(TREE)) = 8 ORDER BY TREE"),
                                  {m_schema.id});
    // The tree code is trimmed because typeFilter puts a % straight after it; trailing blanks
    // would become part of the pattern and the types below the category would not match.
    for (const QVariantList &row : rows.rows)
        result.append({row[0].toString().trimmed(), row[1].toString().trimmed()});
    return result;
}

// The text uses the alias A, so it fits only a list whose source declares that alias. The values
// must stay in the order of the question marks.
PostingSchemaEditor::Filter PostingSchemaEditor::typeFilter(const QString &categoryTree, bool withDefinitions, bool withoutDefinitions) const
{
    // LIKE 'x' has no wildcard and matches nothing but a tree code equal to x. This keeps the list
    // empty when there is no category or both boxes are off, and the filter stays valid SQL.
    if (categoryTree.isEmpty() || (!withDefinitions && !withoutDefinitions))
        return {QStringLiteral("A.ID_SCHEMATU = ? AND A.TREE LIKE 'x'"), {m_schema.id}};
    // The category's types without the category row itself.
    Filter filter{QStringLiteral("A.ID_SCHEMATU = ? AND A.TREE LIKE ? AND A.TREE <> ?"),
                  {m_schema.id, categoryTree + QLatin1Char('%'), categoryTree}};
    // The flags differ when exactly one box is on, and then the subquery is needed. With both on,
    // no condition is added and the category's types all show.
    if (withDefinitions != withoutDefinitions) {
        filter.text += withDefinitions ? QStringLiteral(" AND A.ID_QJS_TYP_DOK IN ") : QStringLiteral(" AND A.ID_QJS_TYP_DOK NOT IN ");
        // The UNION takes in both definition tables, so a type that has document parameters but no
        // postings still counts as one with definitions.
        filter.text += QStringLiteral("(SELECT ID_QJS_TYP_DOK FROM QJS_DEFINICJA_DEKRETU WHERE ID_SCHEMATU = ? "
                                      "UNION SELECT ID_QJS_TYP_DOK FROM QJS_DEFINICJA_INNE WHERE ID_SCHEMATU = ?)");
        // The subquery names the schema twice, so two more values follow the first three: five
        // question marks, five values.
        filter.values << m_schema.id << m_schema.id;
    }
    return filter;
}

// Returns false both for a paste onto the copied type itself and for a failed call, so the caller
// refreshes its lists only after a copy was made.
bool PostingSchemaEditor::pasteType(qint64 schemaType)
{
    if (schemaType == m_copiedType) {
        ui::information(QStringLiteral("Brak możliwości skopiowania definicji między|tym samym typem dokumentów!"));
        return false;
    }
    return ui::sqlGuard(
        [&] { db().call(QStringLiteral("KB_LusorPowielDefinicjeQJSTypDok"), {m_copiedType, schemaType, m_schema.id}); });
}

bool PostingSchemaEditor::duplicateDefinition(int tab, qint64 definition, qint64 schemaType)
{
    // An id of 0 or below means that there is no definition to copy, and the method returns before
    // any SQL runs.
    if (definition <= 0)
        return false;
    return ui::sqlGuard([&] {
        // Tab 0 has a procedure of its own, while the other tabs share the second one. The same
        // type id is passed on, so the copy stays under the type given by the caller.
        db().call(tab == 0 ? QStringLiteral("pr_qj_PowielQJSDefinicjaDekretu") : QStringLiteral("KB_LusorPowielQJSDefinicjaInne"),
                  {definition, schemaType, m_schema.id});
    });
}

QString PostingSchemaEditor::conditionsText(int tab, qint64 definition)
{
    // Declared outside the guarded block, so an SQL error before the assignment leaves it empty
    // and the caller still gets a usable text.
    QString text;
    if (definition <= 0)
        return text;
    ui::sqlGuard([&] {
        // A table name cannot be bound to a question mark, so it is put into the statement as
        // text; it comes from these two constants and never from input.
        const QString table = tab == 0 ? QStringLiteral("QJS_DEFINICJA_DEKRETU") : QStringLiteral("QJS_DEFINICJA_INNE");
        // The negation flag is read first because the procedure below takes it as its second
        // argument. A null flag counts as 0.
        const int negation =
            db().scalar(QStringLiteral("SELECT COALESCE(CZY_NEGACJA, 0) FROM %1 WHERE ID_DEFINICJI = ?").arg(table), {definition}).toInt();
        // The text is the first column of the first row, cut to 2000 characters.
        text = db().call(tab == 0 ? QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiDekrOPIS")
                                  : QStringLiteral("KB_LusorZwrocWarunkiDlaDefinicjiInneOPIS"),
                         {definition, negation})
                   .value(0, 0)
                   .toString()
                   .left(2000);
    });
    return text;
}

// Stores the trimmed name and description and nothing else of the record; status and procedure
// name are left as the database has them. m_schema itself keeps the untrimmed text.
bool PostingSchemaEditor::writeRow()
{
    return ui::sqlGuard([&] {
        db().exec(QStringLiteral("UPDATE QJS_SCHEMAT_KSIEGOWANIA SET NAZWA_SCHEMATU = ?, OPIS = ? WHERE ID_SCHEMATU = ?"),
                  {m_schema.name.trimmed(), m_schema.description.trimmed(), m_schema.id});
    });
}

// The shared path of save and editProcedure. The checks come before the first write, so a stop in
// them leaves the stored row as it was. Refused means that the user must correct the name; Failed
// covers the stops that another name would not cure.
PostingSchemaEditor::Outcome PostingSchemaEditor::prepareAndGenerate(int mode)
{
    const QString name = m_schema.name.trimmed();
    if (name.isEmpty()) {
        ui::information(QStringLiteral("Proszę podać nazwę schematu!"));
        return Outcome::Refused;
    }
    int sameName = 0;
    int posted = 0;
    // Starts from the status in memory and is replaced by the stored one below, which may have
    // changed since the form was opened.
    int status = m_schema.status;
    if (!ui::sqlGuard([&] {
            // Uniqueness holds within one source and one year and ignores case, so "Faktury"
            // collides with "FAKTURY". The schema's own id is left out, otherwise saving it under
            // an unchanged name would find itself.
            sameName = db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_QJ_ZRDANYCH = ? "
                                                  "AND ID_LATA_OBROT = ? AND UPPER(NAZWA_SCHEMATU) = UPPER(?) AND ID_SCHEMATU <> ?"),
                                   {m_schema.source, m_schema.year, name, m_schema.id})
                           .toInt();
            posted = db().scalar(QStringLiteral("SELECT COALESCE(CZY_ZADEKRETOWANE, 0) FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"),
                                 {m_schema.source})
                         .toInt();
            status = db().scalar(QStringLiteral("SELECT STATUS FROM QJS_SCHEMAT_KSIEGOWANIA WHERE ID_SCHEMATU = ?"), {m_schema.id}).toInt();
        }))
        return Outcome::Failed;
    if (sameName > 0) {
        ui::information(QStringLiteral("Schemat księgowania o nazwie %1 już istnieje w tym roku obrotowym!").arg(name));
        return Outcome::Refused;
    }
    // Returns Failed and not Refused, so the form does not send the user to the name entry for a
    // problem that lies in the source.
    if (posted == 1) {
        ui::information(QStringLiteral("Źródło danych dostarcza dokumenty zadekretowane.|Schemat księgowania nie może zostać zapisany."));
        return Outcome::Failed;
    }
    // The procedure's name does not follow the schema's, so a rename needs no drop.
    const bool renamed = m_request == vessa::ChangeRecord && name != m_nameAtOpening.trimmed();
    // A new or renamed schema is stored before the generation runs. A change that keeps its name,
    // such as a new description, is written only by the last step of this method.
    if ((m_request == vessa::InsertRecord || renamed) && !writeRow())
        return Outcome::Failed;
    // Has to come before the record is copied to QJSSK below, so that the global carries the
    // status just read.
    m_schema.status = status;
    // Answering no skips the generation but still stores name and description, and the result
    // counts as Saved. In editProcedure this leads on to the editor with the user's own procedure
    // text kept.
    if (status == 1
        && !ui::askYes(QStringLiteral("Procedura generująca dekrety dla bieżącego schematu|została zmodyfikowana przez użytkownika. "
                                      "Czy mimo|to chcesz ją przegenerować?")))
        return writeRow() ? Outcome::Saved : Outcome::Failed;
    // The call below takes just the mode and the source, so the current schema is placed in the
    // global first. Keep the two lines in this order.
    QJSSK = m_schema;
    // Zero is the success value here; any other result ends the save as Failed, without the last
    // write.
    if (GENERUJPROCEDURE(mode, m_schema.source) != 0)
        return Outcome::Failed;
    // For a new or renamed schema this is the second write of the same values; for other changes
    // it is the first.
    return writeRow() ? Outcome::Saved : Outcome::Failed;
}

// A new schema is generated with mode 1 and a stored one with mode 2. After editProcedure has
// succeeded, a form opened for an insert therefore saves with mode 2.
PostingSchemaEditor::Outcome PostingSchemaEditor::save()
{
    return prepareAndGenerate(m_request == vessa::InsertRecord ? 1 : 2);
}

// Generates first, so the editor never opens after a refused or failed step; that outcome goes
// back to the form unchanged.
PostingSchemaEditor::Outcome PostingSchemaEditor::editProcedure()
{
    const Outcome outcome = prepareAndGenerate(1);
    if (outcome != Outcome::Saved)
        return outcome;
    // Works on a copy, so reading the stored row does not overwrite m_schema. The reload is needed
    // for the procedure name, which may have been set during generation.
    PostingSchemaRecord fresh = m_schema;
    // A failed load is reported but does not stop the flow: the editor below opens with the
    // procedure name that the copy holds.
    if (!ui::sqlGuard([&] { return fresh.load(m_schema.id); }))
        ui::information(QStringLiteral("błąd poberania schematu"));
    EDYTORPROCEDUR(fresh.procedureName.trimmed(), m_schema.id, QStringLiteral("Edycja procedury dekretującej"));
    // Read again because the work in the procedure editor may have changed the stored row. Status
    // and procedure name alone are taken over, and they stay untouched if the load fails.
    if (!ui::sqlGuard([&] { return fresh.load(m_schema.id); }))
        ui::information(QStringLiteral("błąd pobierania schematu"));
    else
        m_schema.status = fresh.status, m_schema.procedureName = fresh.procedureName;
    // After a save the form goes on as a change of the stored schema.
    m_nameAtOpening = m_schema.name;
    // From here on cancel leaves the schema in the database, because it removes a row only while
    // the request is still an insert.
    if (m_request == vessa::InsertRecord)
        m_request = vessa::ChangeRecord;
    return outcome;
}

// Returns true without touching the database unless a new schema with an id is being dropped.
bool PostingSchemaEditor::cancel()
{
    if (m_request != vessa::InsertRecord || m_schema.id <= 0)
        return true;
    return ui::sqlGuard([&] { db().call(QStringLiteral("pr_qjs_UsunSchemat"), {m_schema.id}); });
}

bool PostingSchemaEditor::remove()
{
    // Only answer 1 goes on to the removal; any other reply returns false, which the caller treats
    // as a cancelled request.
    if (ui::question(QStringLiteral("Czy usunąć schemat księgowania %1?").arg(m_schema.name.trimmed()), ui::kButtonsYesNo, 2) != 1)
        return false;
    return ui::sqlGuard([&] { db().call(QStringLiteral("pr_qjs_UsunSchemat"), {m_schema.id}); });
}

void PostingSchemaEditor::prepareImportViews()
{
    ui::sqlGuard([&] {
        const int active = db().scalar(QStringLiteral("SELECT COALESCE(AKTYWNY_VIEWS, 0) FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"),
                                       {m_schema.source})
                               .toInt();
        // Leaves the guarded block when the source is already flagged, so the views are not
        // generated a second time.
        if (active != 0)
            return;
        // Generation and flag share one transaction. If either statement throws, the commit is not
        // reached, and the flag does not claim views that were not made; the next opening then
        // tries again.
        platform::sql::Transaction transaction(db());
        db().call(QStringLiteral("pr_qj_GenWidokiImp"), {m_schema.source});
        db().exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET AKTYWNY_VIEWS = 1 WHERE ID_QJ_ZRDANYCH = ?"), {m_schema.source});
        transaction.commit();
    });
}

// The window.

PostingSchemaForm::PostingSchemaForm(PostingSchemaEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("Upd_SchematKsiegowania"), std::move(services), parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Lusor 2 - Schemat księgowania"));
    setHelpTopic(QStringLiteral("13_02_Nowy_lusor_defsch.htm"));
    setViewOnly(editor.request() == vessa::ViewRecord);
    // Copied to a local value so that the menu actions capture the number itself and do not depend
    // on the editor's record.
    const qint64 source = editor.schema().source;
    auto *layout = new QVBoxLayout(this);

    auto *menu = new QMenuBar(this);
    QMenu *meta = menu->addMenu(QStringLiteral("&Metabaza"));
    meta->addAction(QStringLiteral("Metadefinicje"), this, [source] { MetaLusor(source); });
    meta->addAction(QStringLiteral("Definicje zmiennych"), this, [source] { MetaZmienne(source); });
    layout->setMenuBar(menu);

    // Filled under the guard, so after an SQL error the labels are just empty and the window still
    // opens.
    QString sourceName, sourceDescription;
    ui::sqlGuard([&] {
        const auto rows = db().select(QStringLiteral("SELECT COALESCE(NAZWA, ''), COALESCE(OPIS, '') FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"),
                                      {source});
        sourceName = rows.value(0, 0).toString();
        sourceDescription = rows.value(0, 1).toString();
    });
    auto *head = new QHBoxLayout;
    auto *schemaForm = new QFormLayout;
    m_name = new QLineEdit(editor.schema().name, this);
    m_name->setMaxLength(50);
    m_description = new QLineEdit(editor.schema().description, this);
    m_description->setMaxLength(100);
    schemaForm->addRow(QStringLiteral("Nazwa:"), m_name);
    schemaForm->addRow(QStringLiteral("Opis:"), m_description);
    auto *sourceForm = new QFormLayout;
    sourceForm->addRow(QStringLiteral("Nazwa źródła:"), new QLabel(sourceName, this));
    sourceForm->addRow(QStringLiteral("Opis:"), new QLabel(sourceDescription, this));
    head->addLayout(schemaForm, 3);
    head->addLayout(sourceForm, 2);
    layout->addLayout(head);

    // A button with its key; the key does nothing while the button is off or hidden.
    auto makeButton = [this](const QString &text, const QKeySequence &key, std::function<void()> action) {
        auto *button = new QPushButton(text, this);
        // In a dialog Qt makes push buttons auto-default, and Enter in an entry could then press
        // one of them.
        button->setAutoDefault(false);
        if (!key.isEmpty()) {
            button->setToolTip(key.toString(QKeySequence::NativeText));
            bindKey(key, [button, action] {
                // Visibility is asked relative to the window, so the test tells whether the button
                // was hidden inside it and does not depend on the window itself being shown.
                if (button->isEnabled() && button->isVisibleTo(button->window()))
                    action();
            });
        }
        connect(button, &QPushButton::clicked, this, action);
        // The list serves button(), which finds a button by its caption.
        m_buttons << button;
        return button;
    };

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Dokumenty:"), this));
    m_categories = new QComboBox(this);
    typeRow->addWidget(m_categories, 1);
    m_withDefinitions = new QCheckBox(QStringLiteral("pokaż z dekretacjami"), this);
    m_withoutDefinitions = new QCheckBox(QStringLiteral("pokaż bez dekretacji"), this);
    // Both boxes are set before their signals are connected further down, so no filter runs while
    // the lists do not exist yet.
    m_withDefinitions->setChecked(true);
    m_withoutDefinitions->setChecked(true);
    typeRow->addWidget(m_withDefinitions);
    typeRow->addWidget(m_withoutDefinitions);
    typeRow->addWidget(makeButton(QStringLiteral("Skojarz"), QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { mapClicked(); }));
    // Copying just remembers the type's id. The definitions are read when pasting, so edits made
    // in between are copied too.
    typeRow->addWidget(makeButton(QStringLiteral("Kopiuj"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] {
        if (selectedType() > 0)
            m_editor.copyType(selectedType());
    }));
    typeRow->addWidget(makeButton(QStringLiteral("Wklej"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { pasteClicked(); }));
    layout->addLayout(typeRow);

    auto *lists = new QHBoxLayout;
    m_types = new ui::BrowseList(this);
    m_types->setObjectName(QStringLiteral("TYPY"));
    // The alias A is required by the texts of typeFilter.
    m_types->setSource(QStringLiteral("V_QJS_TYP_DOK A"), QStringLiteral("A.ID_QJS_TYP_DOK"),
                       {{QStringLiteral("Typ dokumentu"), QStringLiteral("A.TYP_DOKUMENTU"), 7, QStringLiteral("@s6")},
                        {QStringLiteral("Nazwa typu"), QStringLiteral("A.NAZWA"), 22, QStringLiteral("@s48")},
                        {QStringLiteral("Kod Telvoa"), QStringLiteral("A.SYM_TYP_DOK_UZ"), 8, QStringLiteral("@s7")},
                        {QStringLiteral("Dziennik"), QStringLiteral("A.KOD_PACZKI"), 7, QStringLiteral("@s7")}});
    m_types->setDefaultOrder(QStringLiteral("A.TREE"));
    lists->addWidget(m_types, 2);

    auto *right = new QVBoxLayout;
    // The order of the tabs is part of the logic: index 0 shows the postings, and 1 to 3 are used
    // as the DOTYCZY value and passed to the parameter form. Reordering the captions would show
    // and store parameters under another kind.
    m_tabs = new QTabBar(this);
    for (const char *tab : {"Definicje dekretów", "Parametry dokumentu", "Parametry VAT", "Rozrachunki"})
        m_tabs->addTab(QString::fromUtf8(tab));
    right->addWidget(m_tabs);
    m_postings = new ui::BrowseList(this);
    m_postings->setObjectName(QStringLiteral("DEKRETY"));
    // The inner quotes belong to the value, which goes into the column expressions as an SQL
    // literal.
    const QString own = QStringLiteral("'własna definicja'");
    m_postings->setSource(
        QStringLiteral("V_QJS_DEFINICJA_DEKRETU A"), QStringLiteral("A.ID_DEFINICJI"),
        {{QStringLiteral("Konto Dt"), QStringLiteral("CASE WHEN A.CZY_KONTO_WN_WLASNE = 1 THEN %1 ELSE A.KONTO_WN END").arg(own), 12,
          QStringLiteral("@s48"), {}, QStringLiteral("KONTO_DT")},
         {QStringLiteral("Konto Ct"), QStringLiteral("CASE WHEN A.CZY_KONTO_MA_WLASNE = 1 THEN %1 ELSE A.KONTO_MA END").arg(own), 12,
          QStringLiteral("@s48"), {}, QStringLiteral("KONTO_CT")},
         {QStringLiteral("Scalanie"), QStringLiteral("CASE WHEN COALESCE(A.SCALAJ_POZYCJE, 0) <> 0 THEN 'tak' ELSE '' END"), 7,
          QStringLiteral("@s5"), Qt::AlignCenter, QStringLiteral("SCALANIE")},
         {QStringLiteral("Kwota"), QStringLiteral("CASE WHEN COALESCE(A.CZY_KWOTA_WLASNA, 0) <> 0 THEN %1 ELSE A.KWOTA END").arg(own), 22,
          QStringLiteral("@s100"), {}, QStringLiteral("KWOTA_POKAZ")},
         {QStringLiteral("Opis"), QStringLiteral("A.OPIS"), 20, QStringLiteral("@s98")}});
    m_postings->setDefaultOrder(QStringLiteral("A.ID_DEFINICJI"));
    right->addWidget(m_postings, 1);
    m_parameters = new ui::BrowseList(this);
    m_parameters->setObjectName(QStringLiteral("PARAMETRY"));
    // The value column falls back to the function name: a null WARTOSC becomes '' through
    // COALESCE, compares equal to '' and so shows NAZWA_FUNKCJI.
    m_parameters->setSource(QStringLiteral("V_QJS_DEFINICJA_INNE A"), QStringLiteral("A.ID_DEFINICJI"),
                            {{QStringLiteral("Parametr"), QStringLiteral("A.NAZWA_OBIEKTU"), 24, QStringLiteral("@s49")},
                             {QStringLiteral("Wartość"),
                              QStringLiteral("CASE WHEN COALESCE(A.WARTOSC, '') = '' THEN A.NAZWA_FUNKCJI ELSE A.WARTOSC END"), 24,
                              QStringLiteral("@s48"), {}, QStringLiteral("WARTOSC_POKAZ")},
                             {QStringLiteral("Opis"), QStringLiteral("A.OPIS"), 20, QStringLiteral("@s98")}});
    m_parameters->setDefaultOrder(QStringLiteral("A.ID_DEFINICJI"));
    // The first tab shows postings. The tab signal is connected later, so the starting state has
    // to be set by hand.
    m_parameters->hide();
    right->addWidget(m_parameters, 1);

    auto *definitionButtons = new QHBoxLayout;
    definitionButtons->addWidget(makeButton(QStringLiteral("Dodaj"), QKeySequence(Qt::Key_Insert), [this] { definitionRequest(vessa::InsertRecord); }));
    definitionButtons->addWidget(makeButton(QStringLiteral("Popraw"), QKeySequence(Qt::Key_F2), [this] { definitionRequest(vessa::ChangeRecord); }));
    // In the name, the description and the category list Delete edits the text (the window leaves an entry's own keys to it).
    definitionButtons->addWidget(makeButton(QStringLiteral("Usuń"), QKeySequence(Qt::Key_Delete), [this] {
        // The category list does not keep the Delete key to itself, so without this test the key
        // would ask to delete a definition while the user is in that list.
        if (QApplication::focusWidget() == m_categories)
            return;
        definitionRequest(vessa::DeleteRecord);
    }));
    definitionButtons->addWidget(makeButton(QStringLiteral("Powiel"), QKeySequence(Qt::SHIFT | Qt::Key_Insert), [this] { duplicateClicked(); }));
    definitionButtons->addStretch(1);
    m_showConditions = new QCheckBox(QStringLiteral("pokaż warunki"), this);
    definitionButtons->addWidget(m_showConditions);
    right->addLayout(definitionButtons);
    m_conditions = new QPlainTextEdit(this);
    m_conditions->setReadOnly(true);
    m_conditions->setMaximumHeight(110);
    m_conditions->hide();
    right->addWidget(m_conditions);
    lists->addLayout(right, 3);
    layout->addLayout(lists, 1);

    auto *procedures = new QHBoxLayout;
    procedures->addWidget(makeButton(QStringLiteral("Procedura dekretująca"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { procedureClicked(); }));
    procedures->addWidget(makeButton(QStringLiteral("Procedura generująca"), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { generatorClicked(); }));
    procedures->addStretch(1);
    layout->addLayout(procedures);
    addSaveCancel(layout, QStringLiteral("Zapisz i wygeneruj procedurę"));
    keepOwnKeys(m_types);

    connect(m_categories, &QComboBox::currentIndexChanged, this, [this] {
        m_editor.forgetCopiedType();
        applyTypeFilter();
    });
    connect(m_withDefinitions, &QCheckBox::toggled, this, &PostingSchemaForm::applyTypeFilter);
    connect(m_withoutDefinitions, &QCheckBox::toggled, this, &PostingSchemaForm::applyTypeFilter);
    connect(m_tabs, &QTabBar::currentChanged, this, &PostingSchemaForm::tabChanged);
    connect(m_types->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { typeSelected(); });
    // Both lists share one handler, which works out the list in use from the current tab and not
    // from the sender.
    for (ui::BrowseList *list : {m_postings, m_parameters}) {
        connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
            showConditions();
            updateButtons();
        });
        connect(list, &QAbstractItemView::doubleClicked, this, [this] { definitionRequest(vessa::ChangeRecord); });
    }
    // Switching on shows the box and fills it for the current definition; when switching off,
    // showConditions returns at once.
    connect(m_showConditions, &QCheckBox::toggled, this, [this](bool on) {
        m_conditions->setVisible(on);
        showConditions();
    });

    // After an SQL error the category list stays empty, and typeFilter then yields its empty-list
    // condition.
    ui::sqlGuard([&] { m_categoryRows = m_editor.categories(); });
    {
        // Adding the first item moves the combo box from index -1 to 0, which would start the
        // filter in the middle of filling. The inner block ends the blocking before the one
        // explicit call below.
        const QSignalBlocker blocker(m_categories);
        for (const auto &category : m_categoryRows)
            m_categories->addItem(category.name, category.tree);
    }
    applyTypeFilter();
    m_name->setFocus();
    resize(1100, 640);
}

// Returns null for an unknown caption. updateButtons uses the result without a test, so the
// captions there must match those in the constructor letter for letter.
QPushButton *PostingSchemaForm::button(const QString &text) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

// The three parameter tabs share one list, and its filter tells them apart.
ui::BrowseList *PostingSchemaForm::definitionList(int tab) const { return tab == 0 ? m_postings : m_parameters; }

qint64 PostingSchemaForm::selectedType() const { return m_types->currentId(); }

// Runs after a change of category or of either box, and after actions that can move a type between
// the two groups.
void PostingSchemaForm::applyTypeFilter()
{
    const auto filter = m_editor.typeFilter(m_categories->currentData().toString(), m_withDefinitions->isChecked(),
                                            m_withoutDefinitions->isChecked());
    m_types->setFilter(filter.text, filter.values, ui::FilterAuthor::Program);
    // A new filter can leave the list without a current row; the first one is chosen so that the
    // definition lists have a type to follow.
    if (m_types->currentRowNumber() < 0 && m_types->model()->rowCount() > 0)
        m_types->setCurrentRowNumber(0);
    // Called directly because the row signal may not fire, for example when the filtered list is
    // empty and the old definitions must still disappear.
    typeSelected();
}

void PostingSchemaForm::typeSelected()
{
    const qint64 type = selectedType();
    // Keeps the global in step with the selection, also when no type is left.
    VQJSTD_ID_QJS_TYP_DOK = type;
    m_postings->setFilter(QStringLiteral("A.ID_QJS_TYP_DOK = ?"), {type}, ui::FilterAuthor::Program);
    // DOTYCZY follows the tab: index 1 gives 1 and index 3 gives 3. On tab 0 the list is hidden
    // and qMax lifts the value to 1, so the filter stays in the range of the parameter tabs.
    m_parameters->setFilter(QStringLiteral("A.ID_QJS_TYP_DOK = ? AND A.DOTYCZY = ?"), {type, qMax(1, m_tabs->currentIndex())},
                            ui::FilterAuthor::Program);
    for (ui::BrowseList *list : {m_postings, m_parameters})
        if (list->currentRowNumber() < 0 && list->model()->rowCount() > 0)
            list->setCurrentRowNumber(0);
    showConditions();
    updateButtons();
}

void PostingSchemaForm::tabChanged(int tab)
{
    m_postings->setVisible(tab == 0);
    m_parameters->setVisible(tab != 0);
    // The parameter filter depends on the tab, so moving between two parameter tabs needs a new
    // filter even though the same list stays visible.
    typeSelected();
}

// Adding needs a type in the list, while the other three actions need a row in the definition list
// of the current tab.
void PostingSchemaForm::updateButtons()
{
    const bool types = m_types->model()->rowCount() > 0;
    const bool definitions = definitionList(m_tabs->currentIndex())->model()->rowCount() > 0;
    button(QStringLiteral("Dodaj"))->setEnabled(types);
    for (const char *text : {"Popraw", "Usuń", "Powiel"})
        button(QString::fromUtf8(text))->setEnabled(definitions);
}

void PostingSchemaForm::showConditions()
{
    // No query runs while the box is hidden, which spares a database call on each row change.
    if (!m_showConditions->isChecked())
        return;
    const int tab = m_tabs->currentIndex();
    m_conditions->setPlainText(m_editor.conditionsText(tab, definitionList(tab)->currentId()));
}

// Serves the buttons, their keys and the double click. An insert passes id 0; the other requests
// need a current definition and end quietly without one.
void PostingSchemaForm::definitionRequest(int request)
{
    const qint64 type = selectedType();
    if (type <= 0)
        return;
    const int tab = m_tabs->currentIndex();
    const qint64 id = request == vessa::InsertRecord ? 0 : definitionList(tab)->currentId();
    if (request != vessa::InsertRecord && id <= 0)
        return;
    // Both globals have to be set before the call, since the opened form takes the document type
    // and the request from them and not from its arguments.
    VQJSTD_ID_QJS_TYP_DOK = type;
    vessa::GLOBALREQUEST = request;
    if (tab == 0)
        QJSDefinicjaDekretu_Upd(id, m_categories->currentText());
    else
        QJSDefinicjaInne_Upd(id, QString::number(tab));
    // Refreshed whatever the user did in the form, as no response is looked at here.
    definitionList(tab)->refresh();
    // A type may have gained its first definition or lost its last one.
    if (request != vessa::ChangeRecord) {
        // For example, with only the types with definitions shown, deleting the last definition
        // takes the type out of the list. A change cannot have this effect and skips the step.
        applyTypeFilter();
        m_types->setFocus();
    }
    updateButtons();
}

void PostingSchemaForm::duplicateClicked()
{
    const int tab = m_tabs->currentIndex();
    // The list is refreshed only after a successful copy; with no current definition the editor
    // returns false.
    if (m_editor.duplicateDefinition(tab, definitionList(tab)->currentId(), selectedType()))
        definitionList(tab)->refresh();
}

void PostingSchemaForm::mapClicked()
{
    if (selectedType() <= 0)
        return;
    // The mapping form takes no argument, so the type reaches it through the global.
    VQJSTD_ID_QJS_TYP_DOK = selectedType();
    QJDTypDokumentu_Upd();
    m_types->refresh();
}

void PostingSchemaForm::pasteClicked()
{
    if (selectedType() > 0 && m_editor.pasteType(selectedType())) {
        definitionList(m_tabs->currentIndex())->refresh();
        // The target type may just have received its first definitions and so may have to leave a
        // list limited to types without any.
        applyTypeFilter();
    }
}

// Copies the text as typed; trimming is left to the editor. An action that stores the schema has
// to call this first, or it would work with the old values.
void PostingSchemaForm::takeFields()
{
    m_editor.schema().name = m_name->text();
    m_editor.schema().description = m_description->text();
}

void PostingSchemaForm::procedureClicked()
{
    takeFields();
    // Refused always concerns the name, so the cursor goes there. The window stays open after the
    // other outcomes as well.
    if (m_editor.editProcedure() == PostingSchemaEditor::Outcome::Refused)
        m_name->setFocus();
}

// Opens a procedure with a fixed name, so the entries are not taken over and the schema is not
// stored first.
void PostingSchemaForm::generatorClicked()
{
    EDYTORPROCEDUR(QStringLiteral("pr_qj_GenProcGenDekr"), m_editor.schema().id, QStringLiteral("Edycja procedury generującej"));
}

ui::RecordForm::SaveResult PostingSchemaForm::save()
{
    takeFields();
    switch (m_editor.save()) {
    case PostingSchemaEditor::Outcome::Saved:
        // The global gets the record as saved, including a status refreshed during the save, so
        // the code that opened the form finds the new values there.
        QJSSK = m_editor.schema();
        return SaveResult::saved();
    case PostingSchemaEditor::Outcome::Refused:
        // Passing the entry with the refusal names the field to correct; a failure passes none.
        return SaveResult::refused(m_name);
    case PostingSchemaEditor::Outcome::Failed:
        break;
    }
    return SaveResult::refused();
}

// Removes a new schema's row before the base class closes the window. The result is not looked at,
// so the window closes in either case.
void PostingSchemaForm::reject()
{
    m_editor.cancel();
    ui::RecordForm::reject();
}

void UPD_SCHEMATKSIEGOWANIA()
{
    // Kept locally because the global is set to 0 before the form runs.
    const int request = vessa::GLOBALREQUEST;
    // Set first, so that the early returns below leave the request as cancelled.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!platform::sql::Database::current() || QJSSK.id <= 0)
        return;
    PostingSchemaEditor editor(request, QJSSK);
    // A delete is settled by the editor's question alone and opens no form.
    if (request == vessa::DeleteRecord) {
        if (editor.remove())
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    // Viewing makes no import views, so it does not write to the source.
    if (request != vessa::ViewRecord)
        editor.prepareImportViews();
    vessa::GLOBALREQUEST = 0;
    // The form refers to the editor, which is declared earlier in the function and therefore
    // destroyed after it.
    PostingSchemaForm form(editor, windowServices());
    form.run();
}

namespace {
// A namespace-level object whose constructor runs at start-up, so the function is registered
// without an explicit call. The text is the name given to the registrar and does not change by
// itself if the function is renamed.
const ExportRegistrar formExport(QStringLiteral("UPD_SCHEMATKSIEGOWANIA"), UPD_SCHEMATKSIEGOWANIA);
} // namespace

} // namespace lusor1
