/*
 * Asks the user, before a posting run, for the schema and for the transaction's name, date and
 * time. One window serves two callers: ImportDokumentow_Pre has save() create the transaction in
 * the database, while choosePostingSchema only takes its description back for the run.
 * GLO_ID_SCHEMATU and GLO_NAZWA_TRANSAKCJI carry the last schema and name from one opening to the
 * next, and the schema browser answers through the first of them. The result fields are filled
 * only by save(), so a zero after run() means that nothing was confirmed. A separate date dialog
 * turns a range into an SQL condition.
 */
#include "PostingSchemaChoice.h"

#include "ImportGlobals.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/source_docs/FilterControls.h"
#include "lusor1/source_docs/IssueDateRangeDialog.h"
#include "product/vessa/Vessa.h"

#include "platform/runtime/ExportTable.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SqlGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lusor1 {

namespace {

// One limit for the preset name, the typing and the saved name: a remembered name of 60 characters
// comes in as its first 49, and save() writes the shortened one back to the global.
constexpr int kNameLength = 49;

} // namespace

PostingSchemaChoice::PostingSchemaChoice(int count, Services services, QWidget *parent, Confirming confirming)
    : platform::ui::RecordForm(QStringLiteral("ImportDokumentow_Pre"), std::move(services), parent), m_confirming(confirming)
{
    setWindowTitle(QStringLiteral("Dekretacja dokumentów"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *countLabel = new QLabel(QLocale(QLocale::Polish).toString(count), this);
    countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Liczba dokumentów do zadekretowania:"), countLabel);
    m_name = new QLineEdit(GLO_NAZWA_TRANSAKCJI.left(kNameLength), this);
    m_name->setMaxLength(kNameLength);
    form->addRow(QStringLiteral("Transakcja:"), m_name);
    auto *schemaRow = new QHBoxLayout;
    m_schemas = new QComboBox(this);
    // Editable so that a name can be typed; with NoInsert the typed text never becomes a list
    // entry, and save() can therefore tell a schema from free text.
    m_schemas->setEditable(true);
    m_schemas->setInsertPolicy(QComboBox::NoInsert);
    m_schemas->setMinimumContentsLength(48);
    schemaRow->addWidget(m_schemas, 1);
    auto *folder = new QPushButton(QStringLiteral("..."), this);
    folder->setToolTip(QStringLiteral("Wybierz schemat z listy schematów księgowania"));
    // pickFromBrowser() looks up the same export, so the button is enabled only where that lookup
    // finds a window to open.
    folder->setEnabled(platform::runtime::exportTableOf(QStringLiteral("lusor1")).find(QStringLiteral("BRW_SCHEMATYKSIEGOWANIA")) != nullptr);
    connect(folder, &QPushButton::clicked, this, &PostingSchemaChoice::pickFromBrowser);
    schemaRow->addWidget(folder);
    form->addRow(QStringLiteral("Schemat księgowania:"), schemaRow);
    m_date = newDayEdit(this);
    setDay(m_date, platform::text::Date::today());
    form->addRow(QStringLiteral("Data transakcji:"), m_date);
    m_time = new QTimeEdit(QTime::currentTime(), this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("Czas transakcji:"), m_time);
    layout->addLayout(form);
    addSaveCancel(layout, QStringLiteral("OK"), QStringLiteral("Anuluj"));
    // Needed before the next statement, which searches the list and reads m_defaultSchema. If
    // GLO_ID_SCHEMATU is 12 and the current source and year have only schemas 7 and 9, findData
    // gives -1 and the default is shown.
    fillSchemas();
    // The schema chosen last, else the source's default one.
    showSchema(m_schemas->findData(GLO_ID_SCHEMATU) >= 0 ? GLO_ID_SCHEMATU : m_defaultSchema);
    // activated fires for the user's choice only, not for setCurrentIndex, so showing the default
    // schema does not overwrite the remembered one. A choice made here is remembered even if the
    // window is then cancelled.
    connect(m_schemas, &QComboBox::activated, this, [this](int index) { GLO_ID_SCHEMATU = m_schemas->itemData(index).toInt(); });
}

// Each entry shows the name and keeps ID_SCHEMATU as its data, which is what the lookups by id and
// save() rely on.
void PostingSchemaChoice::fillSchemas()
{
    // Cleared ahead of the query: if the read fails the list stays empty, and save() then has no
    // schema to accept.
    m_schemas->clear();
    platform::ui::sqlGuard(
        [&] {
            const auto rows = db().select(QStringLiteral("SELECT ID_SCHEMATU, NAZWA_SCHEMATU, COALESCE(DOMYSLNY, 0) FROM QJS_SCHEMAT_KSIEGOWANIA "
                                                         "WHERE ID_QJ_ZRDANYCH = ? AND ID_LATA_OBROT = ? ORDER BY NAZWA_SCHEMATU, ID_SCHEMATU"),
                                          {GLO_ID_ZRODLA, vessa::DANE_LATA_OBROTOWE});
            m_defaultSchema = 0;
            for (const auto &row : rows.rows) {
                m_schemas->addItem(row[1].toString().left(48), row[0]);
                // The first flagged row in name order wins. With rows 7 "A" (0), 9 "B" (1) and 12
                // "C" (1) the default is 9; with no flagged row it stays 0.
                if (row[2].toInt() == 1 && m_defaultSchema == 0)
                    m_defaultSchema = row[0].toInt();
            }
        });
}

void PostingSchemaChoice::showSchema(int schema)
{
    // Reads the list anew because the schema browser may have been open in between; an id found
    // only in a fresh list would otherwise not be selectable.
    fillSchemas();
    const int index = m_schemas->findData(schema);
    m_schemas->setCurrentIndex(index);
    // An id that is not listed, such as 0 when the source has no default, leaves the field blank,
    // so that no earlier name stands there as if chosen.
    if (index < 0)
        m_schemas->setEditText(QString());
}

void PostingSchemaChoice::pickFromBrowser()
{
    const auto *browser = platform::runtime::exportTableOf(QStringLiteral("lusor1")).find(QStringLiteral("BRW_SCHEMATYKSIEGOWANIA"));
    if (!browser)
        return;
    // The request is set before the call and the response read straight after it, since both are
    // globals shared with other windows. The chosen id comes back in GLO_ID_SCHEMATU; without
    // RequestCompleted the list is left as it was.
    vessa::GLOBALREQUEST = vessa::SelectRecord;
    browser->call({});
    if (vessa::GLOBALRESPONSE == vessa::RequestCompleted)
        showSchema(GLO_ID_SCHEMATU);
}

platform::ui::RecordForm::SaveResult PostingSchemaChoice::save()
{
    // The name shown decides: a text typed over the list that names no schema is no choice.
    const int index = m_schemas->findText(m_schemas->currentText(), Qt::MatchFixedString);
    // MatchFixedString ignores case, so a typed "sprzedaż" finds "Sprzedaż", but part of a name
    // finds nothing. A blank field is refused on its own, whatever the search answers.
    if (m_schemas->currentText().trimmed().isEmpty() || index < 0) {
        platform::ui::warning(QStringLiteral("Proszę wybrać schemat księgowania"));
        return SaveResult::refused(m_schemas);
    }
    // Taken from the entry that the text matched, not from the current index, which may still
    // point at an earlier choice after typing.
    const int schema = m_schemas->itemData(index).toInt();
    GLO_NAZWA_TRANSAKCJI = m_name->text().left(kNameLength);
    const NewTransaction described{GLO_NAZWA_TRANSAKCJI, dayOf(m_date), platform::text::Time::fromQTime(m_time->time())};
    // In the Describes mode this condition ends at its first half and the database is not touched.
    // In the Creates mode a failed call refuses the save before m_chosenSchema is set, so the
    // callers see no confirmed choice.
    if (m_confirming == Confirming::Creates
        && !platform::ui::sqlGuard(db(), platform::ui::notDone(QStringLiteral("Nie utworzono transakcji")), [&] {
               m_transaction = int(db().call(QStringLiteral("KB_LusorDodajTransakcje"),
                                             {GLO_ID_ZRODLA, vessa::DANE_ID_FIRMY, described.name, described.date, described.time})
                                       .value(0, 0)
                                       .toLongLong());
           }))
        return SaveResult::refused();
    m_described = described;
    GLO_ID_SCHEMATU = schema;
    m_chosenSchema = schema;
    return SaveResult::saved();
}

// Either pointer may be null; its value is then just not handed over. The transaction's id marks
// success here, because this window is in the Creates mode by default.
int ImportDokumentow_Pre(int count, int *schema, int *transaction)
{
    PostingSchemaChoice window(count, windowServices());
    window.run();
    if (window.transaction() == 0)
        return 0;
    if (schema)
        *schema = window.schema();
    if (transaction)
        *transaction = window.transaction();
    return 1;
}

int choosePostingSchema(int count, int *schema, NewTransaction *transaction)
{
    PostingSchemaChoice window(count, windowServices(), nullptr, PostingSchemaChoice::Confirming::Describes);
    window.run();
    // The schema tells a confirmed choice here: in the Describes mode transaction() stays 0 even
    // after OK. On cancelling, neither output is written, and both pointers must be valid on
    // success.
    if (window.schema() == 0)
        return 0;
    *schema = window.schema();
    *transaction = window.described();
    return 1;
}

QString FILTROKRESOW_IMP(int *start, int *end)
{
    // The dates go in as plain day numbers, a null pointer as 0. A range of 80000 to 80030 gives
    // "A.DATA_WYSTAWIENIA>=80000 AND A.DATA_WYSTAWIENIA<= 80030", both ends included; the query
    // that uses it must name its table A.
    IssueDateRangeDialog dialog(start ? *start : 0, end ? *end : 0, windowServices(), nullptr, QStringLiteral("FiltrOkresow_Imp"),
                                [](int from, int to) {
                                    return QStringLiteral("A.DATA_WYSTAWIENIA>=%1 AND A.DATA_WYSTAWIENIA<= %2").arg(from).arg(to);
                                });
    return runIssueDateRange(dialog, start, end);
}

namespace {
const ExportRegistrar exportChoice(QStringLiteral("ImportDokumentow_Pre"), {QStringLiteral("Liczba dokumentów")},
                                   [](const QStringList &a) {
                                       // Arguments and answer are text in the export table: a
                                       // count that is no number becomes 0, and a cancelled window
                                       // answers a null string.
                                       int schema = 0, transaction = 0;
                                       const int result = ImportDokumentow_Pre(a.value(0).trimmed().toInt(), &schema, &transaction);
                                       return result == 1 ? QStringLiteral("Schemat %1, transakcja %2").arg(schema).arg(transaction)
                                                          : QString();
                                   });
const ExportRegistrar exportRange(QStringLiteral("FILTROKRESOW_IMP"), {QStringLiteral("Data od"), QStringLiteral("Data do")},
                                  [](const QStringList &a) {
                                      int start = a.value(0).trimmed().toInt();
                                      int end = a.value(1).trimmed().toInt();
                                      return FILTROKRESOW_IMP(&start, &end);
                                  });
} // namespace

} // namespace lusor1
