/*
 * Edits one document type, a node in the tree of a data source: its signature, name, merge flag
 * and the lists of posting kinds and analytics it supports. The editor holds the record and the
 * lists and does the checks and the SQL; the form shows them, and copies its controls back into
 * the editor before every move between lists and before saving. An insert also works out the
 * node's tree code and links the new type to the schemas of its source. The exported function
 * takes its request from GLOBALREQUEST and its starting row from QJDTD, and updates QJDTD after a
 * completed save.
 */
#include "DocumentTypeForm.h"

#include "DocumentTypeTree.h"
#include "MetaWindows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/text/KindLists.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;
namespace posting = platform::text;
using platform::sql::Database;
using platform::sql::SqlError;
using platform::ui::sqlGuard;

// Both input and output of TYPYDOKUMENTOW_UPD: the editor starts from a copy, and a cancelled
// window leaves this record as it was.
DocumentTypeRecord QJDTD;

namespace {

const QString kSignatureTaken = QStringLiteral("Typ dokumentu o podanej sygnaturze jest już w bazie!");
// The tree code holds four digits per level in 28 characters.
constexpr int kTreeWidth = 28;

// Reads the first row by column position, so the order here must stay that of kColumns; a column
// added in one place has to be added in the other. Callers check for an empty result first.
DocumentTypeRecord recordOf(const platform::sql::Rows &rows)
{
    DocumentTypeRecord r;
    r.id = rows.value(0, 0).toLongLong();
    r.source = rows.value(0, 1).toLongLong();
    r.signature = rows.value(0, 2).toString();
    r.name = rows.value(0, 3).toString();
    r.level = rows.value(0, 4).toInt();
    r.tree = rows.value(0, 5).toString();
    r.analytics = rows.value(0, 6).toString();
    r.parent = rows.value(0, 7).toString();
    r.postingKinds = rows.value(0, 8).toString();
    r.mergeLines = rows.value(0, 9).toInt();
    return r;
}

const QString kColumns = QStringLiteral("ID_TYPU_DOK, ID_QJ_ZRDANYCH, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, ANALITYKA, TYP_NADRZEDNY, "
                                        "TYPY_DEKRETOW, CZY_SCALANIE_POZ");

// The stored list split into the kinds still available, in the table's order,
// and the chosen ones, in their stored order.
DocumentTypeEditor::KindLists kindListsOf(const QString &stored, const QList<posting::KindItem> &offered, bool analytic)
{
    DocumentTypeEditor::KindLists lists;
    for (const posting::KindItem &kind : offered)
        if (!posting::kindListHas(stored, kind.code))
            lists.available << DocumentTypeEditor::Kind{kind.name, kind.code};
    for (const posting::KindItem &item : posting::parseKindList(stored, analytic))
        lists.chosen << DocumentTypeEditor::Kind{item.name, item.code};
    // Has to follow both loops, since it looks at whether the lists are empty.
    lists.highlightFirst();
    return lists;
}

// Kind holds the name first and KindItem the code first, so the pair is turned round here.
QList<posting::KindItem> itemsOf(const QList<DocumentTypeEditor::Kind> &kinds)
{
    QList<posting::KindItem> items;
    for (const DocumentTypeEditor::Kind &kind : kinds)
        items << posting::KindItem{kind.code, kind.name};
    return items;
}

// The highlighted entry of one list to the end of the other; the entry now at
// the same place of the first list is highlighted.
void moveKind(QList<DocumentTypeEditor::Kind> &from, int &fromCurrent, QList<DocumentTypeEditor::Kind> &to, int &toCurrent)
{
    // An index of -1 means nothing is highlighted, as in an empty list; the move is then ignored.
    if (fromCurrent < 0 || fromCurrent >= from.size())
        return;
    to << from.takeAt(fromCurrent);
    // A target without a highlight gets its first entry highlighted, which is the moved one if the
    // list was empty.
    if (toCurrent < 0)
        toCurrent = 0;
    // Taking index 2 of three entries leaves two, so the highlight falls back to 1; taking the
    // last remaining entry gives -1. Taking index 1 of three needs no correction, because the
    // former third entry now stands at 1.
    if (fromCurrent >= from.size())
        fromCurrent = int(from.size()) - 1;
}

// What Ctrl+H brings back: the last saved signature, name and merge flag.
thread_local DocumentTypeRecord t_lastSaved;
thread_local bool t_hasLastSaved = false;

} // namespace

void DocumentTypeEditor::KindLists::choose() { moveKind(available, availableCurrent, chosen, chosenCurrent); }
void DocumentTypeEditor::KindLists::release() { moveKind(chosen, chosenCurrent, available, availableCurrent); }

// The value -1 is also what QListWidget uses for no current row, so these indexes pass between the
// editor and the widgets unchanged.
void DocumentTypeEditor::KindLists::highlightFirst()
{
    availableCurrent = available.isEmpty() ? -1 : 0;
    chosenCurrent = chosen.isEmpty() ? -1 : 0;
}

// Blanks around the arguments and at the end of the columns do not count, but letters are not
// brought to one case as they are in signatureTaken. If several rows match, the one with the
// lowest id is returned; if none does, the result is empty.
std::optional<DocumentTypeRecord> fetchDocumentType(qint64 source, const QString &signature, const QString &parent)
{
    const auto rows = db().select(QStringLiteral("SELECT %1 FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? AND RTRIM(TYP_DOKUMENTU) = ? "
                                                 "AND RTRIM(TYP_NADRZEDNY) = ? ORDER BY ID_TYPU_DOK")
                                      .arg(kColumns),
                                  {source, signature.trimmed(), parent.trimmed()});
    if (rows.isEmpty())
        return std::nullopt;
    return recordOf(rows);
}

std::optional<DocumentTypeRecord> readDocumentType(qint64 id)
{
    const auto rows = db().select(QStringLiteral("SELECT %1 FROM QJD_TYP_DOK WHERE ID_TYPU_DOK = ?").arg(kColumns), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return recordOf(rows);
}

DocumentTypeEditor::DocumentTypeEditor(int request, int nextNumber, const QString &parentSignature, qint64 source,
                                       const DocumentTypeRecord &record)
    : m_request(request), m_nextNumber(nextNumber), m_parentSignature(parentSignature.trimmed()), m_source(source), m_record(record)
{
    // The signature as loaded, all five characters: an unchanged one needs no check.
    m_loadedSignature = record.signature;
    // The two lists draw on different tables of kinds, and the last argument tells the parser
    // which sort of list it reads. The same split returns in save, which writes them with
    // kindListText and analyticListText.
    m_postingKinds = kindListsOf(record.postingKinds, posting::postingKinds(), false);
    m_analytics = kindListsOf(record.analytics, posting::analyticKinds(), true);
}

bool DocumentTypeEditor::viewOnly() const { return m_request == vessa::ViewRecord; }

// Signatures compare as the server did: without trailing blanks, letters in
// any case; a changed node is no duplicate of itself.
bool DocumentTypeEditor::signatureTaken()
{
    try {
        // The parent is cut to four characters because save stores it that way: a parent "abcde"
        // is looked up as "ABCD". An insert passes 0 as the id to leave out, as the new node has
        // none yet.
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_TYP_DOK WHERE ID_QJ_ZRDANYCH = ? AND UPPER(RTRIM(TYP_DOKUMENTU)) = ? "
                                          "AND UPPER(RTRIM(TYP_NADRZEDNY)) = ? AND ID_TYPU_DOK <> ?"),
                           {m_source, m_record.signature.trimmed().toUpper(), m_parentSignature.left(4).toUpper(),
                            m_request == vessa::InsertRecord ? qint64(0) : m_record.id})
                   .toInt()
               > 0;
    } catch (const SqlError &) {
        return false; // a failed check is not reported; the insert itself is guarded by the key
    }
}

bool DocumentTypeEditor::save(Focus *focus)
{
    const Refusal refuse(focus);
    // View mode leaves before the checks, so a stored row with an empty name can still be closed
    // with the save button.
    if (viewOnly())
        return true;
    // A node without a signature could never be found again in its tree, and one without a name says nothing.
    if (m_record.signature.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę podać sygnaturę typu!"), Focus::Signature);
    if (m_record.name.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę podać nazwę typu!"), Focus::Name);

    // Changes go to a copy, so a refusal or a failed statement leaves m_record without a
    // half-built tree code or cut texts, and the user can correct the fields and save again.
    DocumentTypeRecord row = m_record;
    if (m_request == vessa::InsertRecord) {
        if (signatureTaken())
            return refuse(kSignatureTaken, Focus::Signature);
        // The new code takes four digits for each level above the node and four of its own. Level
        // 6 needs 24 + 4 = 28 and still fits; level 7 would need 32 and is refused. The number
        // must fit four digits and start from 1.
        if (row.level * 4 + 4 > kTreeWidth || m_nextNumber < 1 || m_nextNumber > 9999)
            return refuse(QStringLiteral("Nie można dodać typu dokumentu na tym poziomie drzewa lub pod tym numerem!"), Focus::Signature);
        // The prefix comes from the prepared record, cut or filled with zeros to its level. At
        // level 2 with tree "00010003" and number 5 the result is "000100030005"; at level 0 the
        // prefix is empty and the result is "0005".
        row.tree = row.tree.left(row.level * 4).leftJustified(row.level * 4, QLatin1Char('0')) +
                   QStringLiteral("%1").arg(m_nextNumber, 4, 10, QLatin1Char('0'));
        row.source = m_source;
        row.parent = m_parentSignature.left(4);
    } else if (m_record.signature != m_loadedSignature && signatureTaken()) {
        // A changed node is checked when its text differs at all from the loaded one, even by case
        // or trailing blanks. Such a small difference does not make it clash with itself, because
        // the query leaves out its own id.
        return refuse(kSignatureTaken, Focus::Signature);
    }
    // Same limits as the window's fields, repeated for a record that reaches the editor without
    // passing through them.
    row.signature = row.signature.left(5);
    row.name = row.name.left(48);
    // Moves between the lists touch only the KindLists; the record's two texts are rebuilt from
    // the chosen entries here.
    row.analytics = posting::analyticListText(itemsOf(m_analytics.chosen));
    row.postingKinds = posting::kindListText(itemsOf(m_postingKinds.chosen));

    try {
        // The type and its links to the schemas belong together, so the commit comes after both
        // statements.
        platform::sql::Transaction transaction(db());
        if (m_request == vessa::InsertRecord) {
            // The returned id is needed at once by the second INSERT, which writes one link for
            // each schema of the source.
            row.id = db().insertReturningId(
                QStringLiteral("INSERT INTO QJD_TYP_DOK (ID_QJ_ZRDANYCH, TYP_DOKUMENTU, NAZWA, POZIOM, TREE, ANALITYKA, TYP_NADRZEDNY, "
                               "TYPY_DEKRETOW, CZY_SCALANIE_POZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID_TYPU_DOK"),
                {row.source, row.signature, row.name, row.level, row.tree, row.analytics, row.parent, row.postingKinds, row.mergeLines});
            // Every schema of the source gets the new type at once.
            db().exec(QStringLiteral("INSERT INTO QJS_TYP_DOK (ID_SCHEMATU, ID_TYPU_DOK) SELECT ID_SCHEMATU, ? FROM QJS_SCHEMAT_KSIEGOWANIA "
                                     "WHERE ID_QJ_ZRDANYCH = ?"),
                      {row.id, row.source});
        } else {
            // Source, level, tree code and parent are left out: a change keeps the node at its
            // place in the tree.
            db().exec(QStringLiteral("UPDATE QJD_TYP_DOK SET TYP_DOKUMENTU = ?, NAZWA = ?, ANALITYKA = ?, TYPY_DEKRETOW = ?, "
                                     "CZY_SCALANIE_POZ = ? WHERE ID_TYPU_DOK = ?"),
                      {row.signature, row.name, row.analytics, row.postingKinds, row.mergeLines, row.id});
        }
        transaction.commit();
    } catch (const SqlError &e) {
        // ErrorManager may be null, in which case the text is shown as a plain warning. The focus
        // is not set here, since no single field is to blame.
        if (ErrorManager)
            ErrorManager->throwMessage(ui::ErrorClass::FileAccessError, e.text());
        else
            ui::warning(e.text());
        return false;
    }
    // Done after the commit, so the record and the Ctrl+H memory hold what was really stored,
    // including the new id and tree code.
    m_record = row;
    t_lastSaved = row;
    t_hasLastSaved = true;
    return true;
}

// The window.

DocumentTypeForm::DocumentTypeForm(DocumentTypeEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("TypyDokumentow_Upd"), std::move(services), parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Definicja typu dokumentu"));
    setViewOnly(editor.viewOnly());
    // Creates the list widgets that showLists fills, so it must come first. The Ctrl+H handler
    // asks for the focused widget when the key is pressed, not now.
    buildWidgets();
    showLists();
    bindKey(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { recall(focusWidget()); });
}

void DocumentTypeForm::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    platform::ui::addHeading(layout, QStringLiteral("Definicja typu dokumentu"), this);

    auto *fields = new QFormLayout;
    m_signature = new QLineEdit(m_editor.record().signature, this);
    m_signature->setObjectName(QStringLiteral("TYP_DOKUMENTU"));
    m_signature->setMaxLength(5);
    fields->addRow(QStringLiteral("Sygnatura typu"), m_signature);
    m_name = new QLineEdit(m_editor.record().name, this);
    m_name->setObjectName(QStringLiteral("NAZWA"));
    m_name->setMaxLength(48);
    fields->addRow(QStringLiteral("Nazwa"), m_name);
    layout->addLayout(fields);

    // Builds one box with a pair of lists and hands the new controls back through the pointers.
    // Each list spans rows 1 and 2, so the two arrows, aligned to the bottom of row 1 and the top
    // of row 2, meet in the middle between them.
    auto makePair = [this](const QString &group, const QString &availableCaption, const QString &chosenCaption, QListWidget **available,
                           QListWidget **chosen, QPushButton **right, QPushButton **left) {
        auto *box = new QGroupBox(group, this);
        auto *grid = new QGridLayout(box);
        grid->addWidget(new QLabel(availableCaption, box), 0, 0);
        grid->addWidget(new QLabel(chosenCaption, box), 0, 2);
        *available = new QListWidget(box);
        *chosen = new QListWidget(box);
        grid->addWidget(*available, 1, 0, 2, 1);
        grid->addWidget(*chosen, 1, 2, 2, 1);
        *right = new QPushButton(box);
        (*right)->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
        *left = new QPushButton(box);
        (*left)->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
        grid->addWidget(*right, 1, 1, Qt::AlignBottom);
        grid->addWidget(*left, 2, 1, Qt::AlignTop);
        return box;
    };
    QGroupBox *postingBox = makePair(QStringLiteral("Obsługiwane typy dekretów"), QStringLiteral("Dostępne typy"), QStringLiteral("Wybrane typy"),
                                     &m_availablePosting, &m_chosenPosting, &m_choosePosting, &m_releasePosting);
    m_merge = new QCheckBox(QStringLiteral("scalanie podobnych pozycji"), postingBox);
    m_merge->setChecked(m_editor.record().mergeLines == 1);
    // The cast is unchecked and relies on makePair giving the box a QGridLayout. Row 3 lies below
    // the lists, and the flag spans all three columns.
    static_cast<QGridLayout *>(postingBox->layout())->addWidget(m_merge, 3, 0, 1, 3);
    layout->addWidget(postingBox);
    layout->addWidget(makePair(QStringLiteral("Obsługiwane analityki"), QStringLiteral("Dostępne analityki"), QStringLiteral("Wybrane analityki"),
                               &m_availableAnalytics, &m_chosenAnalytics, &m_chooseAnalytic, &m_releaseAnalytic));

    addSaveCancel(layout, QStringLiteral("Zatwierdź"));
    // Enter moves between the fields; no button takes it over.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    // In view mode the four lists stay enabled, so their entries can still be scrolled and
    // selected; the buttons that would move them are disabled.
    const bool editable = !m_editor.viewOnly();
    m_signature->setReadOnly(!editable);
    m_name->setReadOnly(!editable);
    for (QWidget *w : {static_cast<QWidget *>(m_merge), static_cast<QWidget *>(m_choosePosting), static_cast<QWidget *>(m_releasePosting),
                       static_cast<QWidget *>(m_chooseAnalytic), static_cast<QWidget *>(m_releaseAnalytic)})
        w->setEnabled(editable);

    // The user's highlight lives in the widgets until takeFields copies it; without that call the
    // editor would move the entry highlighted at the last refresh. The handlers below capture this
    // lambda by value because it is a local that ends with buildWidgets.
    auto move = [this](DocumentTypeEditor::KindLists &lists, bool choose) {
        takeFields();
        choose ? lists.choose() : lists.release();
        showLists();
    };
    connect(m_choosePosting, &QPushButton::clicked, this, [this, move] { move(m_editor.postingKinds(), true); });
    connect(m_releasePosting, &QPushButton::clicked, this, [this, move] { move(m_editor.postingKinds(), false); });
    connect(m_chooseAnalytic, &QPushButton::clicked, this, [this, move] { move(m_editor.analytics(), true); });
    connect(m_releaseAnalytic, &QPushButton::clicked, this, [this, move] { move(m_editor.analytics(), false); });
}

void DocumentTypeForm::showLists()
{
    // Entries are added in list order, so a widget row equals the index in the editor's list.
    // Sorting the widget would break that, and takeFields would then highlight the wrong kind.
    auto fill = [](QListWidget *list, const QList<DocumentTypeEditor::Kind> &kinds, int current) {
        list->clear();
        for (const DocumentTypeEditor::Kind &kind : kinds)
            list->addItem(kind.name);
        list->setCurrentRow(current);
    };
    fill(m_availablePosting, m_editor.postingKinds().available, m_editor.postingKinds().availableCurrent);
    fill(m_chosenPosting, m_editor.postingKinds().chosen, m_editor.postingKinds().chosenCurrent);
    fill(m_availableAnalytics, m_editor.analytics().available, m_editor.analytics().availableCurrent);
    fill(m_chosenAnalytics, m_editor.analytics().chosen, m_editor.analytics().chosenCurrent);
}

// The controls' values into the editor: the texts, the flag and the highlighted entries.
void DocumentTypeForm::takeFields()
{
    m_editor.setSignature(m_signature->text());
    m_editor.setName(m_name->text());
    m_editor.setMergeLines(m_merge->isChecked());
    m_editor.postingKinds().availableCurrent = m_availablePosting->currentRow();
    m_editor.postingKinds().chosenCurrent = m_chosenPosting->currentRow();
    m_editor.analytics().availableCurrent = m_availableAnalytics->currentRow();
    m_editor.analytics().chosenCurrent = m_chosenAnalytics->currentRow();
}

ui::RecordForm::SaveResult DocumentTypeForm::save()
{
    takeFields();
    DocumentTypeEditor::Focus focus = DocumentTypeEditor::Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    // Indexed by the Focus value, so the order must follow the enum: none, signature, name. After
    // a database error the focus is still None and no field is passed on.
    QWidget *fields[] = {nullptr, m_signature, m_name};
    return SaveResult::refused(fields[int(focus)]);
}

// Restores just the field that has the focus and leaves the others as typed. Nothing happens
// before the first successful save on this thread.
void DocumentTypeForm::recall(QWidget *field)
{
    if (!t_hasLastSaved || m_editor.viewOnly())
        return;
    if (field == m_signature)
        m_signature->setText(t_lastSaved.signature);
    else if (field == m_name)
        m_name->setText(t_lastSaved.name);
    else if (field == m_merge)
        m_merge->setChecked(t_lastSaved.mergeLines == 1);
}

void TYPYDOKUMENTOW_UPD(int nextNumber, const QString &parentSignature, qint64 source)
{
    // The request is read once and cleared, so that it is not taken again by a window opened
    // later. The response starts as cancelled, which is then what the early returns report.
    const int request = vessa::GLOBALREQUEST;
    vessa::GLOBALREQUEST = 0;
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    if (!Database::current())
        return;
    if (request != vessa::InsertRecord && request != vessa::ChangeRecord && request != vessa::ViewRecord) {
        // No prepared node: the tree of the source, from which nodes are added and changed.
        showDocumentTypeTree(source);
        return;
    }
    // For an insert, QJDTD must already hold the level and the parent's tree code, since save
    // builds the new code from them.
    DocumentTypeEditor editor(request, nextNumber, parentSignature, source, QJDTD);
    DocumentTypeForm form(editor, windowServices());
    form.run();
    if (vessa::GLOBALRESPONSE == vessa::RequestCompleted)
        QJDTD = editor.record();
}

namespace {
// The arguments arrive as text. A missing or non-numeric number becomes 0, and an insert with
// number 0 is refused in save. The request is not among the arguments; it has to be set in
// GLOBALREQUEST beforehand.
const ExportRegistrar formExport(QStringLiteral("TYPYDOKUMENTOW_UPD"),
                                 {QStringLiteral("Następny numer"), QStringLiteral("Sygnatura typu nadrzędnego"),
                                  QStringLiteral("Identyfikator źródła danych")},
                                 [](const QStringList &arguments) {
                                     TYPYDOKUMENTOW_UPD(arguments.value(0).trimmed().toInt(), arguments.value(1),
                                                        arguments.value(2).trimmed().toLongLong());
                                     return QString();
                                 });
} // namespace

} // namespace lusor1
