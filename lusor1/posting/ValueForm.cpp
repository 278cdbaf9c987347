/*
 * Adds, changes or deletes one work row of a definition's value list in QJD_WARTOSCI_TEMP, for the
 * signed-in user. ValueEditor holds the record with its checks and SQL, and ValueForm only moves
 * text between the entries and that record. WARTOSCI_UPD joins them: it takes the request, reads
 * the row from the global QJDWT, and writes the edited row back there after success. A caller must
 * therefore fill QJDWT before asking for a change or a delete.
 */
#include "ValueForm.h"

#include "MetaWindows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

// Hand-over record between the calling list and this form. After a completed insert it holds the
// new row's id, which the caller can use to find the row.
ValueWorkRecord QJDWT;

ValueEditor::ValueEditor(int request, qint64 definition, const QString &listCode, const ValueWorkRecord &record)
    : m_request(request), m_listCode(listCode.trimmed()), m_record(record)
{
    // An insert ignores the passed record, so values left in QJDWT by an earlier edit do not leak
    // into the new row. It starts with row 0, no stored value and mark 1.
    if (request == vessa::InsertRecord)
        m_record = ValueWorkRecord{0, definition, 0, {}, {}, 1};
    m_loadedName = m_record.name;
}

// Counts other rows with this name within the same definition and user. The row's own id is left
// out, so a row is not reported as its own duplicate.
bool ValueEditor::nameTaken()
{
    bool taken = false;
    ui::sqlGuard([&] {
        taken = db().scalar(QStringLiteral("SELECT COUNT(*) FROM QJD_WARTOSCI_TEMP WHERE ID_RODZAJU = ? AND ID_SESJI = ? AND NAZWA = ? "
                                           "AND ID_WARTOSCI_TEMP <> ?"),
                            {m_record.definition, vessa::DANE_ID_UZYTKOWNIKA_NR, m_record.name, m_record.row})
                    .toInt()
                > 0;
    });
    return taken;
}

bool ValueEditor::save(Focus *focus)
{
    auto refuse = [focus](const QString &text) {
        ui::information(text);
        if (focus)
            *focus = Focus::Name;
        return false;
    };
    if (focus)
        *focus = Focus::None;
    ValueWorkRecord &r = m_record;
    // A delete needs only the row id, so it runs before the name checks; a row can be removed
    // whatever its name.
    if (m_request == vessa::DeleteRecord)
        return ui::sqlGuard([&] { db().exec(QStringLiteral("DELETE FROM QJD_WARTOSCI_TEMP WHERE ID_WARTOSCI_TEMP = ?"), {r.row}); });
    // Cut before the checks, so that the name compared is the one stored: a name of 60 characters
    // is tested for duplicates by its first 49.
    r.name = r.name.left(49);
    // A value without a name could not be told from another one, added or changed.
    if (r.name.trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę podać nazwę!"));
    // A change that keeps the loaded name skips the query.
    if ((m_request == vessa::InsertRecord || r.name != m_loadedName) && nameTaken())
        return refuse(QStringLiteral("Wprowadzane wartości muszą być unikalne!"));
    // Only list code LZ keeps an expression. For another code the text is emptied here, even if
    // the record came with one.
    if (!expressionEditable())
        r.expression.clear();
    r.expression = r.expression.left(248);
    return ui::sqlGuard(
        [&] {
            // The new id goes into the record, from where WARTOSCI_UPD copies it to QJDWT. The
            // update leaves ZMIANA alone; marking a stored value as changed is left to the caller,
            // through ValueListWork::markChanged.
            if (m_request == vessa::InsertRecord)
                r.row = db().insertReturningId(QStringLiteral("INSERT INTO QJD_WARTOSCI_TEMP (ID_RODZAJU, ID_WARTOSCI, NAZWA, ZMIENNA_WYRAZENIE, "
                                                              "ID_SESJI, ZMIANA) VALUES (?, 0, ?, ?, ?, 1) RETURNING ID_WARTOSCI_TEMP"),
                                               {r.definition, r.name, r.expression, vessa::DANE_ID_UZYTKOWNIKA_NR});
            else
                db().exec(QStringLiteral("UPDATE QJD_WARTOSCI_TEMP SET NAZWA = ?, ZMIENNA_WYRAZENIE = ? WHERE ID_WARTOSCI_TEMP = ?"),
                          {r.name, r.expression, r.row});
        },
        ui::warning);
}

ValueForm::ValueForm(ValueEditor &editor, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("Wartosci_Upd"), std::move(services), parent), m_editor(editor)
{
    setWindowTitle(QStringLiteral("Wartość"));
    auto *layout = new QVBoxLayout(this);
    ui::addHeading(layout, QStringLiteral("Wartość"), this);
    auto *fields = new QFormLayout;
    m_name = new QLineEdit(editor.record().name, this);
    m_name->setMaxLength(49);
    fields->addRow(QStringLiteral("Nazwa:"), m_name);
    m_expression = new QLineEdit(editor.record().expression, this);
    m_expression->setMaxLength(248);
    m_expression->setEnabled(editor.expressionEditable());
    fields->addRow(QStringLiteral("Zmienna/wyrażenie\n/wartość:"), m_expression);
    layout->addLayout(fields);
    addSaveCancel(layout, QStringLiteral("Zatwierdź"));
    resize(480, 150);
}

ui::RecordForm::SaveResult ValueForm::save()
{
    m_editor.record().name = m_name->text();
    m_editor.record().expression = m_expression->text();
    ValueEditor::Focus focus = ValueEditor::Focus::None;
    if (m_editor.save(&focus))
        return SaveResult::saved();
    // A failed statement leaves the focus at None, so only a refused name sends the user back to
    // the name entry.
    return SaveResult::refused(focus == ValueEditor::Focus::Name ? m_name : nullptr);
}

void WARTOSCI_UPD(qint64 definition, int kind, const QString &listCode)
{
    Q_UNUSED(kind)
    int request = takeFormRequest();
    if (!platform::sql::Database::current())
        return;
    // Opened without a prepared row: a new value.
    if (request != vessa::ChangeRecord && request != vessa::DeleteRecord)
        request = vessa::InsertRecord;
    ValueEditor editor(request, definition, listCode, QJDWT);
    // Deleting opens no window. The response is set here because no form runs to set it.
    if (request == vessa::DeleteRecord) {
        if (editor.save())
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    ValueForm form(editor, windowServices());
    form.run();
    // Copied back only after success, so a cancelled form leaves QJDWT as the caller filled it.
    if (vessa::GLOBALRESPONSE == vessa::RequestCompleted)
        QJDWT = editor.record();
}

namespace {
const ExportRegistrar formExport(QStringLiteral("WARTOSCI_UPD"),
                                 {QStringLiteral("Identyfikator definicji"), QStringLiteral("Rodzaj"), QStringLiteral("Kod listy")},
                                 [](const QStringList &arguments) {
                                     WARTOSCI_UPD(arguments.value(0).trimmed().toLongLong(), arguments.value(1).trimmed().toInt(),
                                                  arguments.value(2));
                                     return QString();
                                 });
} // namespace

} // namespace lusor1
