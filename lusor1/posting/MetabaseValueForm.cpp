/*
 * Adds, changes, shows or deletes one value row of QJD_WARUNEK_DEKR, working on the shared record
 * buffer QJDWD. The caller fills QJDWD, for a new row at least its kind, and sets the request. The
 * exported procedure then deletes at once or runs the form, which edits the buffer through a
 * reference and changes it only after the statement has succeeded.
 */
#include "MetabaseValueForm.h"

#include "MetaWindows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lusor1 {

namespace ui = platform::ui;

// One buffer for the whole process. After a saved insert it holds the new id, which the caller can
// read from here.
MetabaseValueRecord QJDWD;

namespace {
thread_local MetabaseValueRecord t_lastSaved;
thread_local bool t_saved = false;
} // namespace

// Id 0 means not stored yet: the row is inserted and its new id put into r, so a second save of
// the same record updates it. An update leaves the kind as stored. Only the bound values are cut,
// so r keeps its full texts.
bool saveMetabaseValue(MetabaseValueRecord &r)
{
    return ui::sqlGuard(
        [&] {
            if (r.id == 0)
                r.id = db().insertReturningId(QStringLiteral("INSERT INTO QJD_WARUNEK_DEKR (ID_RODZAJU_WARUNKU, NAZWA, ID_WARTOSCI_IMP) "
                                                             "VALUES (?, ?, ?) RETURNING ID_WARUNKU"),
                                              {r.kind, r.name.left(70), r.valueId.left(50)});
            else
                db().exec(QStringLiteral("UPDATE QJD_WARUNEK_DEKR SET NAZWA = ?, ID_WARTOSCI_IMP = ? WHERE ID_WARUNKU = ?"),
                          {r.name.left(70), r.valueId.left(50), r.id});
        },
        ui::warning);
}

// The form keeps a reference to the record, which must therefore outlive it.
MetabaseValueForm::MetabaseValueForm(int request, MetabaseValueRecord &record, Services services, QWidget *parent)
    : ui::RecordForm(QStringLiteral("QJDMetaBaza_Update"), std::move(services), parent), m_record(record)
{
    setWindowTitle(request == vessa::InsertRecord   ? QStringLiteral("Nowa definicja warunku")
                   : request == vessa::ChangeRecord ? QStringLiteral("Modyfikacja definicji warunku")
                                                    : QStringLiteral("Podgląd definicji warunku"));
    setHelpTopic(QStringLiteral("UpdateQJD_WARUNEK_DEKR"));
    // Must come before the fields are set up, since isViewOnly() decides below whether they are
    // read-only.
    setViewOnly(request == vessa::ViewRecord);
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    m_name = new QLineEdit(record.name, this);
    m_name->setMaxLength(50);
    m_valueId = new QLineEdit(record.valueId, this);
    m_valueId->setMaxLength(48);
    fields->addRow(QStringLiteral("Nazwa wartości"), m_name);
    fields->addRow(QStringLiteral("Id wartości"), m_valueId);
    m_name->setReadOnly(isViewOnly());
    m_valueId->setReadOnly(isViewOnly());
    layout->addLayout(fields);
    addSaveCancel(layout);
    // The lambdas read t_lastSaved when they run, so they give back the record saved last at that
    // moment.
    if (!isViewOnly())
        bindFieldRecall(*this, t_saved,
                        {{m_name, [this] { m_name->setText(t_lastSaved.name); }},
                         {m_valueId, [this] { m_valueId->setText(t_lastSaved.valueId); }}});
    resize(420, 140);
}

// Works on a copy, which carries along the id and kind that the form does not show. A refused save
// thus leaves the caller's buffer and the recall record untouched.
ui::RecordForm::SaveResult MetabaseValueForm::save()
{
    MetabaseValueRecord row = m_record;
    row.name = m_name->text();
    row.valueId = m_valueId->text();
    if (!saveMetabaseValue(row))
        return SaveResult::refused(m_name);
    m_record = row;
    t_lastSaved = row;
    t_saved = true;
    return SaveResult::saved();
}

void QJDMETABAZA_UPDATE()
{
    const int request = takeFormRequest();
    if (!platform::sql::Database::current())
        return;
    // Deleting needs only QJDWD.id and opens no window. The response stays cancelled unless the
    // statement succeeded.
    if (request == vessa::DeleteRecord) {
        if (ui::sqlGuard([] { db().exec(QStringLiteral("DELETE FROM QJD_WARUNEK_DEKR WHERE ID_WARUNKU = ?"), {QJDWD.id}); }))
            vessa::GLOBALRESPONSE = vessa::RequestCompleted;
        return;
    }
    if (!opensForm(request)) {
        ormit::MSG_INF(QStringLiteral("Wartości warunku wprowadza się w oknie listy wartości metabazy."));
        return;
    }
    // Keeps only the kind: id 0 makes the save insert, and the texts start empty.
    if (request == vessa::InsertRecord)
        QJDWD = MetabaseValueRecord{0, QJDWD.kind, {}, {}};
    MetabaseValueForm form(request, QJDWD, windowServices());
    form.run();
}

namespace {
const ExportRegistrar formExport(QStringLiteral("QJDMETABAZA_UPDATE"), QJDMETABAZA_UPDATE);
} // namespace

} // namespace lusor1
