/*
 * Adds, changes and deletes a firm's data sources, the rows of QJ_ZRDANYCH. ZRODLADANYCH_UPD takes
 * the request from vessa::GLOBALREQUEST and the record from ZRD, and gives both to a
 * DataSourceEditor, which holds the rules and the SQL; the DataSourceForm passes the user's input
 * to it and redraws itself from its state. The editor's open() must succeed before the form is
 * built, because the list of kinds and the enabled options come from there. Saving goes through
 * checks() and then write(), which stores the row and its metadata in one transaction and puts the
 * saved record back into ZRD.
 */
#include "DataSourceForm.h"

#include "BusyNote.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/posting/ExampleSchemaRun.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
using platform::sql::Database;
using platform::ui::sqlGuard;

// The record passed in and out: ZRODLADANYCH_UPD starts the editor from it, and write() replaces
// it after a successful commit, so the id of a new source can be read here.
DataSourceRecord ZRD;

namespace {

// Kind ids the form compares as numbers: the example schema and the simplified
// import belong to kind 1; kinds 2, 4 and 6 never work on a shared database.
constexpr int kExampleKind = 1;
// Goes by the kind's number, while applyKindRules() goes by its code and leaves sharing free for a
// code it does not list. checks() therefore asks here as well before a shared source is accepted.
bool neverShared(int kind) { return kind == 2 || kind == 4 || kind == 6; }

// Reads the columns by position, so the order here and in the SELECT of readDataSource() must
// change together.
DataSourceRecord recordOf(const platform::sql::Rows &rows, int row)
{
    DataSourceRecord r;
    r.id = rows.value(row, 0).toLongLong();
    r.kind = rows.value(row, 1).toInt();
    r.firm = rows.value(row, 2).toInt();
    r.name = rows.value(row, 3).toString();
    r.description = rows.value(row, 4).toString();
    r.posted = rows.value(row, 5).toInt();
    r.shared = rows.value(row, 6).toInt();
    r.simplified = rows.value(row, 7).toInt();
    r.isDefault = rows.value(row, 8).toInt();
    r.activeViews = rows.value(row, 9).toInt();
    return r;
}

// Whether ledger documents were imported from the source: then its kind and
// options stay as they are and it is not deleted.
bool usedByLedger(qint64 source)
{
    // One row is enough to answer, hence LIMIT 1. COALESCE turns a missing source into 0, so an id
    // of 0 would match the documents that have no source.
    return !db().select(QStringLiteral("SELECT 1 FROM NAG_DOK N WHERE COALESCE(N.ID_ZRODLA_DANYCH, 0) = ? LIMIT 1"), {source}).isEmpty();
}

} // namespace

// Gives nullopt when no row has the id. There is no sqlGuard here, so a failing statement is left
// to the caller.
std::optional<DataSourceRecord> readDataSource(qint64 id)
{
    const auto rows = db().select(QStringLiteral("SELECT ID_QJ_ZRDANYCH, ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, "
                                                 "CZY_WSPOLNA_BAZA, CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS FROM QJ_ZRDANYCH "
                                                 "WHERE ID_QJ_ZRDANYCH = ?"),
                                  {id});
    if (rows.isEmpty())
        return std::nullopt;
    return recordOf(rows, 0);
}

// Keeps two copies: m_record takes the edits, m_original stays as given, so that checks() and
// write() can tell a new name, a new kind or a switch between unposted and posted. For an insert
// the passed record is dropped, whatever ZRD still held.
DataSourceEditor::DataSourceEditor(int request, const DataSourceRecord &record) : m_request(request), m_record(record), m_original(record)
{
    if (m_request == vessa::InsertRecord) {
        // A new source starts unposted, on separate databases.
        m_record = DataSourceRecord{};
        m_record.firm = vessa::DANE_ID_FIRMY;
        m_original = m_record;
    }
}

// Loads what the rules depend on, then applies them to the record. False means a statement failed
// and the kinds or options may be incomplete, so the form must not be shown.
bool DataSourceEditor::open()
{
    return sqlGuard([this] {
        m_kinds.clear();
        for (const auto &row : db().select(QStringLiteral("SELECT ID_TYPU_QJ_ZRDANYCH, NAZWA, SKROT FROM QJ_TYP_ZRDANYCH "
                                                          "ORDER BY ID_TYPU_QJ_ZRDANYCH"))
                                   .rows)
            m_kinds.append({row[0].toInt(), row[1].toString(), row[2].toString().trimmed()});
        // These flags decide whether the kinds NW, VW and PW may choose a shared database at all;
        // see applyKindRules(), which must run after they are read.
        const auto firm = db().select(QStringLiteral("SELECT NOX, KORD2000, PELT FROM FIRMA WHERE ID_FIRMY = ?"), {vessa::DANE_ID_FIRMY});
        m_nox = firm.value(0, 0).toInt() == 1;
        m_kord2000 = firm.value(0, 1).toInt() == 1;
        m_pelt = firm.value(0, 2).toInt() == 1;
        if (m_request == vessa::ChangeRecord) {
            // A value the kind forces replaces the stored one already here, before the user
            // touches anything. m_original keeps the value as read, so a later save still sees the
            // difference.
            applyKindRules();
            // From here on setKind(), setPosted() and setShared() return without effect, and the
            // form disables the matching controls.
            if (usedByLedger(m_record.id)) {
                ui::information(QStringLiteral("Nie można zmienić ustawień dla źródładanych, z którym związane są dokumenty."));
                m_locked = true;
            }
        } else {
            applyExampleRule();
        }
    });
}

// An unknown id gives an empty code, which matches no branch in applyKindRules() and so leaves
// both choices free.
QString DataSourceEditor::kindCode(int kindId) const
{
    for (const SourceKindEntry &kind : m_kinds)
        if (kind.id == kindId)
            return kind.code;
    return {};
}

// The posted and shared values carry over from the previous kind unless the new one forces them.
// Going from XML to TW, for example, keeps posted at 0 but turns shared from 0 to 1.
void DataSourceEditor::setKind(int kindId)
{
    if (m_locked)
        return;
    m_record.kind = kindId;
    applyKindRules();
}

// Ignored when the kind dictates the value, so a caller cannot get round a forced choice. Any
// non-zero argument is stored as 1, because the rules and queries compare with exactly 0 or 1.
void DataSourceEditor::setPosted(int posted)
{
    if (m_locked || !m_options.postedEnabled)
        return;
    m_record.posted = posted ? 1 : 0;
    applyExampleRule();
}

// Works like setPosted() for the database choice. The example rule is applied again because both
// extra options require a shared database.
void DataSourceEditor::setShared(int shared)
{
    if (m_locked || !m_options.sharedEnabled)
        return;
    m_record.shared = shared ? 1 : 0;
    applyExampleRule();
}

// The wish is kept in the editor and not in the record: it is no column of the table, and save()
// acts on it once after an insert.
void DataSourceEditor::setExample(bool example) { m_example = example && m_options.exampleEnabled; }

void DataSourceEditor::setSimplified(int simplified) { m_record.simplified = simplified && m_options.simplifiedEnabled ? 1 : 0; }

// Decides for posted and shared separately whether the user may choose or the kind fixes the
// value. A forced value is written to the record and its choice disabled; a free one keeps what
// the record has. VW in a firm without KORD2000 gives posted 1 and shared 0, both disabled; with
// KORD2000 equal to 1, posted is still 1 but shared is open to the user.
void DataSourceEditor::applyKindRules()
{
    enum Choice { Free, Forced0, Forced1 };
    const QString code = kindCode(m_record.kind);
    Choice posted = Free;
    Choice shared = Free;
    bool sharedVisible = true;
    // Sharing is open when the firm uses the matching program; otherwise the source is forced to
    // separate databases.
    auto byProduct = [](bool used) { return used ? Free : Forced0; };
    if (code == QLatin1String("NW")) {
        shared = byProduct(m_nox);
    } else if (code == QLatin1String("VW")) {
        posted = Forced1;
        shared = byProduct(m_kord2000);
    } else if (code == QLatin1String("PW")) {
        posted = Forced1;
        shared = byProduct(m_pelt);
    } else if (code == QLatin1String("ND") || code == QLatin1String("PD") || code == QLatin1String("EP") || code == QLatin1String("TX")) {
        posted = Forced1;
        shared = Forced0;
    } else if (code == QLatin1String("TW")) {
        posted = Forced0;
        shared = Forced1;
    } else if (code == QLatin1String("VX")) {
        // Same values as for ND, but the form hides the database choice instead of showing it
        // disabled.
        posted = Forced1;
        shared = Forced0;
        sharedVisible = false;
    } else if (code == QLatin1String("XML")) {
        posted = Forced0;
        shared = Forced0;
    }
    m_options.postedEnabled = posted == Free;
    if (posted != Free)
        m_record.posted = posted == Forced1 ? 1 : 0;
    m_options.sharedEnabled = shared == Free;
    if (shared != Free)
        m_record.shared = shared == Forced1 ? 1 : 0;
    m_options.sharedVisible = sharedVisible;
    // Must come last, since it reads the posted and shared values that were just forced.
    applyExampleRule();
}

// The example schema and the simplified import need kind 1, unposted documents and a shared
// database together. When one condition is lost, both are cleared, and restoring it later enables
// them again without bringing the ticks back. Every change of kind, posted or shared has to end
// here.
void DataSourceEditor::applyExampleRule()
{
    const bool allowed = m_record.kind == kExampleKind && m_record.posted == 0 && m_record.shared == 1;
    m_options.exampleEnabled = allowed;
    m_options.simplifiedEnabled = allowed;
    if (!allowed) {
        m_example = false;
        m_record.simplified = 0;
    }
}

// Tests what is in memory first, then queries, and asks the user last, so nobody confirms a loss
// of metadata for a record that would be refused anyway. The focus pointer may be null; otherwise
// it receives the field to return to.
bool DataSourceEditor::checks(Focus *focus)
{
    auto failAt = [focus](Focus where, const QString &text) {
        ui::information(text);
        if (focus)
            *focus = where;
        return false;
    };
    if (m_record.name.trimmed().isEmpty())
        return failAt(Focus::Name, QStringLiteral("Proszę podać nazwę źródła!"));
    if (m_record.kind == 0)
        return failAt(Focus::Kind, QStringLiteral("Proszę wybrać typ źródła!"));
    bool nameTaken = false;
    bool configurationTaken = false;
    if (!sqlGuard([&] {
            // On a change the name is looked up when it differs from the original, so a source can
            // be saved under its existing name without the query. The id condition keeps a row
            // from colliding with itself when, say, only the letter case changed.
            const bool renamed = m_request == vessa::InsertRecord || m_record.name.trimmed() != m_original.name.trimmed();
            nameTaken = renamed
                && db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_ZRDANYCH WHERE ID_FIRMY = ? AND ID_QJ_ZRDANYCH <> ? "
                                              "AND UPPER(RTRIM(NAZWA)) = UPPER(RTRIM(?))"),
                               {vessa::DANE_ID_FIRMY, m_record.id, m_record.name.trimmed()})
                        .toInt()
                    > 0;
            // Sources on separate databases may repeat a configuration. Among shared ones, a firm
            // can have one unposted and one posted source of kind 1, but not a second unposted
            // one.
            configurationTaken = m_record.shared == 1
                && db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJ_ZRDANYCH WHERE ID_FIRMY = ? AND ID_QJ_ZRDANYCH <> ? "
                                              "AND ID_TYPU_QJ_ZRDANYCH = ? AND CZY_ZADEKRETOWANE = ? AND CZY_WSPOLNA_BAZA = 1"),
                               {vessa::DANE_ID_FIRMY, m_record.id, m_record.kind, m_record.posted})
                        .toInt()
                    > 0;
        }))
        return false;
    if (nameTaken)
        return failAt(Focus::Name, QStringLiteral("Źródło danych o tej nazwie już istnieje!"));
    if (configurationTaken)
        return failAt(Focus::None, QStringLiteral("Dla danej firmy, wspólnej dla różnych programów, źródło|"
                                                  "o określonej konfiguracji może istnieć tylko jedno!"));
    if (m_record.shared == 1 && neverShared(m_record.kind))
        return failAt(Focus::None, QStringLiteral("Nie istnieje możliwość dodania źródła|danych o podanej konfiguracji!"));
    // Asked because write() removes the source's metadata on exactly this switch from 0 to 1. Any
    // answer but 1 stops the save.
    if (m_request == vessa::ChangeRecord && m_original.posted == 0 && m_record.posted == 1) {
        const int answer = ui::question(QStringLiteral("Uwaga: zmieniono typ importowanych dokumentów z \"niezadekretowane|na "
                                                       "zadekretowane\". Spowoduje to usunięcie metadanych dla tego źródła oraz|"
                                                       "zdefiniowanych schematów księgowania. Czy kontynuować mimo to?"),
                                        ui::kButtonsYesNo, 2);
        if (answer != 1) {
            // For these codes applyKindRules() forces posted documents, so the record keeps 1 and
            // the question returns at the next save. For other kinds a refusal sets the record
            // back to unposted, which may make the example options available again.
            static const QStringList postedOnly{QStringLiteral("EP"), QStringLiteral("TX"), QStringLiteral("ND"),
                                                QStringLiteral("PD"), QStringLiteral("VW"), QStringLiteral("PW")};
            if (!postedOnly.contains(kindCode(m_record.kind))) {
                m_record.posted = 0;
                applyExampleRule();
            }
            if (focus)
                *focus = Focus::None;
            return false;
        }
    }
    return true;
}

// Works on a copy, so a failed statement leaves m_record and ZRD as they were and the user can try
// again from the same form.
bool DataSourceEditor::write()
{
    Database &database = db();
    DataSourceRecord saved = m_record;
    // The limits of 19 and 49 characters equal the maximum lengths of the form's fields; change
    // them together.
    saved.name = saved.name.trimmed().left(19);
    saved.description = saved.description.left(49);
    saved.firm = vessa::DANE_ID_FIRMY;
    const bool isNew = m_request == vessa::InsertRecord;
    const bool kindChanged = isNew || saved.kind != m_original.kind;
    // The meta layer is built for an unposted source that is new, has changed its kind or was
    // posted before. Renaming an unposted source leaves it alone, and a new posted source gets
    // none. This can never coincide with dropMetadata, which needs saved.posted to be 1.
    const bool initialise = (kindChanged && saved.posted == 0) || (m_original.posted == 1 && saved.posted == 0);
    // Posted documents need no meta layer or schemas: the form's question said they go.
    const bool dropMetadata = !isNew && m_original.posted == 0 && saved.posted == 1;
    const bool written = sqlGuard([&] {
        platform::sql::Transaction transaction(database);
        if (isNew) {
            // The returned id is needed at once by the initialisation below, and after the commit
            // by createExampleSchema(). DOMYSLNE and AKTYWNY_VIEWS start at 0 here, and the UPDATE
            // in the other branch leaves them untouched.
            saved.id = database.insertReturningId(
                QStringLiteral("INSERT INTO QJ_ZRDANYCH (ID_TYPU_QJ_ZRDANYCH, ID_FIRMY, NAZWA, OPIS, CZY_ZADEKRETOWANE, CZY_WSPOLNA_BAZA, "
                               "CZY_UPROSZCZONY_IMPORT, DOMYSLNE, AKTYWNY_VIEWS) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0) "
                               "RETURNING ID_QJ_ZRDANYCH"),
                {saved.kind, saved.firm, saved.name, saved.description, saved.posted, saved.shared, saved.simplified});
        } else {
            database.exec(QStringLiteral("UPDATE QJ_ZRDANYCH SET ID_TYPU_QJ_ZRDANYCH = ?, ID_FIRMY = ?, NAZWA = ?, OPIS = ?, "
                                         "CZY_ZADEKRETOWANE = ?, CZY_WSPOLNA_BAZA = ?, CZY_UPROSZCZONY_IMPORT = ? "
                                         "WHERE ID_QJ_ZRDANYCH = ?"),
                          {saved.kind, saved.firm, saved.name, saved.description, saved.posted, saved.shared, saved.simplified,
                           saved.id});
        }
        if (dropMetadata)
            database.call(QStringLiteral("pr_qj_UsunMetadaneZrodla"), {saved.id});
        if (initialise) {
            BusyNote note(QStringLiteral("Trwa inicjacja metabazy ....."));
            // Document types left from the previous kind must go before the procedure fills them
            // for the new one. For a new source this deletes nothing.
            database.exec(QStringLiteral("DELETE FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ?"), {saved.id});
            database.call(QStringLiteral("pr_qj_IniTypyDok"), {saved.id, saved.kind, vessa::GGG_MODUL_KASY, vessa::GGG_MODUL_FAKTURY});
            database.call(QStringLiteral("KB_LusorIniRodzajowAnalityk"), {saved.id, saved.kind, vessa::DANE_LATA_OBROTOWE});
        }
        transaction.commit();
    });
    if (!written)
        return false;
    // Reached after the commit, so the editor and ZRD never hold an id or values that were not
    // stored.
    m_record = saved;
    ZRD = saved;
    return true;
}

// Needs the id that write() has put into m_record. The namespace is spelled out because the
// member's own name hides the free function.
void DataSourceEditor::createExampleSchema() { lusor1::createExampleSchema(m_record.id); }

// The example schema is created after the source is committed and for a new source alone; its
// outcome does not change the result, so the source stays saved either way. Resetting focus first
// means a refusal without a field, such as a failed statement, reports None.
bool DataSourceEditor::save(Focus *focus)
{
    if (focus)
        *focus = Focus::None;
    if (!checks(focus) || !write())
        return false;
    if (m_request == vessa::InsertRecord && m_example)
        createExampleSchema();
    return true;
}

// Works without open(), as it needs nothing but the record's id and name. Documents are looked for
// before the question, so the user is not asked about a source that cannot go. False covers a
// failed statement, a source in use and a declined question alike.
bool DataSourceEditor::remove()
{
    bool used = false;
    if (!sqlGuard([&] { used = usedByLedger(m_record.id); }))
        return false;
    if (used) {
        ui::information(QStringLiteral("Nie można usunąć źródła danych, z którym związane są dokumenty."));
        return false;
    }
    if (ui::question(QStringLiteral("Czy chcesz usunąć źródło danych: %1?").arg(m_record.name.trimmed()), ui::kButtonsYesNo, 2) != 1)
        return false;
    // The server takes the source's views, buffer, batches, meta layer and schemas with it.
    if (!sqlGuard([&] { db().call(QStringLiteral("pr_qj_UsunZrodloDanych"), {m_record.id}); }))
        return false;
    // Otherwise the global would go on naming a source that no longer exists.
    if (GLO_ID_ZRODLA == m_record.id)
        GLO_ID_ZRODLA = 0;
    return true;
}

// The window.

DataSourceForm::DataSourceForm(DataSourceEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("ZrodlaDanych_Upd"), std::move(services), parent), m_editor(editor)
{
    setWindowTitle(editor.request() == vessa::InsertRecord ? QStringLiteral("Dodawanie źródła")
                                                           : QStringLiteral("Zmiana ustawień źródła"));
    // The widgets must exist before showState() sets them.
    buildWidgets();
    showState();
}

// The name and description are filled in here once, as no rule alters them; the remaining controls
// get their state from showState(). Signals are connected at the end, so filling the fields does
// not reach the editor.
void DataSourceForm::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, QStringLiteral("Definicja źródła danych"), this);

    auto *fields = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("NAZWA"));
    m_name->setMaxLength(19);
    m_name->setText(m_editor.record().name.trimmed());
    fields->addRow(QStringLiteral("Nazwa źródła"), m_name);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("OPIS"));
    m_description->setMaxLength(49);
    m_description->setText(m_editor.record().description.trimmed());
    fields->addRow(QStringLiteral("Opis źródła"), m_description);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("TYP"));
    for (const SourceKindEntry &kind : m_editor.kinds())
        m_kind->addItem(kind.display(), kind.id);
    // findData() gives -1 when the record's kind is not in the list, which leaves the box without
    // a selection.
    m_kind->setCurrentIndex(m_kind->findData(m_editor.record().kind));
    fields->addRow(QStringLiteral("Typ źródła"), m_kind);
    layout->addLayout(fields);

    m_documents = new QGroupBox(QStringLiteral("Importowane dokumenty"), this);
    auto *documentsLayout = new QVBoxLayout(m_documents);
    // Radio buttons exclude one another among those with the same parent, so each pair needs its
    // own group box as parent; otherwise all four would form one group.
    m_unposted = new QRadioButton(QStringLiteral(" niezadekretowane"), m_documents);
    m_posted = new QRadioButton(QStringLiteral(" zadekretowane"), m_documents);
    documentsLayout->addWidget(m_unposted);
    documentsLayout->addWidget(m_posted);
    m_cooperation = new QGroupBox(QStringLiteral("Współpraca między systemami"), this);
    auto *cooperationLayout = new QVBoxLayout(m_cooperation);
    m_separate = new QRadioButton(QStringLiteral(" rozłączne bazy"), m_cooperation);
    m_shared = new QRadioButton(QStringLiteral(" wspólna baza"), m_cooperation);
    cooperationLayout->addWidget(m_separate);
    cooperationLayout->addWidget(m_shared);
    auto *options = new QHBoxLayout;
    options->addWidget(m_documents);
    options->addWidget(m_cooperation);
    layout->addLayout(options);

    m_example = new QCheckBox(QStringLiteral("Utwórz przykładowy schemat księgowania"), this);
    m_simplified = new QCheckBox(QStringLiteral("Uproszczony import"), this);
    layout->addWidget(m_example);
    layout->addWidget(m_simplified);
    m_lockNote = new QLabel(this);
    layout->addWidget(m_lockNote);

    addSaveCancel(layout);

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_editor.setName(text); });
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString &text) { m_editor.setDescription(text); });
    // activated comes from the user's choice, not from setCurrentIndex(), so showState() can set
    // the box without calling back. Redrawing is needed because a new kind may alter the other
    // options too.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        m_editor.setKind(m_kind->itemData(index).toInt());
        showState();
    });
    // clicked is not emitted by setChecked(), so the radio buttons need no m_showing test. The
    // redraw also puts the button back when the editor ignored the change.
    connect(m_unposted, &QRadioButton::clicked, this, [this] {
        m_editor.setPosted(0);
        showState();
    });
    connect(m_posted, &QRadioButton::clicked, this, [this] {
        m_editor.setPosted(1);
        showState();
    });
    connect(m_separate, &QRadioButton::clicked, this, [this] {
        m_editor.setShared(0);
        showState();
    });
    connect(m_shared, &QRadioButton::clicked, this, [this] {
        m_editor.setShared(1);
        showState();
    });
    // toggled, unlike clicked, is emitted for setChecked() as well. Without the m_showing test a
    // redraw would write back into the editor it is reading from.
    connect(m_example, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_editor.setExample(on);
    });
    connect(m_simplified, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_editor.setSimplified(on ? 1 : 0);
    });
}

// Copies the editor's state to the controls and decides nothing itself. A group is usable when the
// kind leaves the choice free and the source is not locked.
void DataSourceForm::showState()
{
    m_showing = true;
    const DataSourceRecord &r = m_editor.record();
    const SourceOptions &o = m_editor.options();
    const bool locked = m_editor.locked();
    m_kind->setCurrentIndex(m_kind->findData(r.kind));
    m_kind->setEnabled(!locked);
    (r.posted ? m_posted : m_unposted)->setChecked(true);
    m_documents->setEnabled(o.postedEnabled && !locked);
    (r.shared ? m_shared : m_separate)->setChecked(true);
    m_cooperation->setEnabled(o.sharedEnabled && !locked);
    m_cooperation->setVisible(o.sharedVisible);
    m_example->setVisible(m_editor.exampleVisible());
    m_example->setEnabled(o.exampleEnabled);
    m_example->setChecked(m_editor.example());
    m_simplified->setEnabled(o.simplifiedEnabled);
    m_simplified->setChecked(r.simplified == 1);
    m_lockNote->setVisible(locked);
    m_lockNote->setText(locked ? QStringLiteral("Nie można zmienić ustawień dla źródładanych, z którym związane są dokumenty.")
                               : QString());
    m_showing = false;
}

// On a refusal the editor has already shown its message, and the form names the field to go back
// to: an empty name gives Focus::Name and so m_name. The array is indexed by the Focus value, so
// its order must follow the enum; the null entry stands for no field.
ui::RecordForm::SaveResult DataSourceForm::save()
{
    DataSourceEditor::Focus focus = DataSourceEditor::Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    QWidget *fields[] = {nullptr, m_name, m_kind};
    return SaveResult::refused(fields[int(focus)]);
}

void ZRODLADANYCH_UPD()
{
    // Opened on its own (from the host's menu) the form adds a source.
    const int request = vessa::GLOBALREQUEST == 0 ? int(vessa::InsertRecord) : vessa::GLOBALREQUEST;
    // Set before anything can return, so that a missing database, an unsupported request or a
    // failed open() is reported as cancelled.
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!Database::current())
        return;
    // The editor copies ZRD, so edits abandoned in the form do not reach the global.
    DataSourceEditor editor(request, ZRD);
    // Deleting opens no form; the questions and messages come from remove() itself.
    if (request == vessa::DeleteRecord) {
        if (editor.remove())
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    if (request != vessa::InsertRecord && request != vessa::ChangeRecord)
        return;
    if (!editor.open())
        return;
    DataSourceForm form(editor, windowServices());
    form.run();
}

namespace {
// Constructed during static initialisation to tie the function to its exported name; it has to
// stay although nothing in the code refers to it.
const ExportRegistrar updateExport(QStringLiteral("ZRODLADANYCH_UPD"), ZRODLADANYCH_UPD);
} // namespace

} // namespace lusor1
