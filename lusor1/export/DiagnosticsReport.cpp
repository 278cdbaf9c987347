/*
 * Prints the signed-in user's LUSOR messages from the KOMUNIKAT table as a three-column list.
 * PRN_DIAGNOSTYKA reads the rows into memory, then gives the list frame the column layout and a
 * callback that fills the report's fields for a row index. The field names in diagnosticsColumns
 * and in that callback have to agree. A static registrar publishes the function under its name.
 */
#include "DiagnosticsReport.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

namespace lusor1 {

namespace {

struct Message {
    QString severity;
    QString number;
    QString text;
};

// The user's messages in the order of user, context, resource, message. A read
// that fails is reported and ends the list: the rows read before it still print.
QList<Message> readMessages()
{
    QList<Message> messages;
    try {
        // COALESCE turns NULL texts into empty strings, and a message without ID_ZASOBU sorts as
        // resource 0.
        const auto cursor = db().open(QStringLiteral("SELECT COALESCE(TEKST6, ''), COALESCE(TEKST1, ''), COALESCE(TEKST2, '') FROM KOMUNIKAT "
                                                     "WHERE KONTEKST = 'LUSOR' AND ID_UZYTKOWNIKA = ? "
                                                     "ORDER BY COALESCE(ID_ZASOBU, 0), ID_KOMUNIKATU"),
                                      {vessa::DANE_ID_UZYTKOWNIKA_NR});
        while (cursor->next())
            messages.append({cursor->value(0).toString().trimmed(), cursor->value(1).toString().trimmed(), cursor->value(2).toString().trimmed()});
    } catch (const platform::sql::SqlError &e) {
        platform::ui::Dialogs::instance().message({platform::ui::MessageKind::Error, QStringLiteral("Record Retrieval Error"),
                                                   QStringLiteral("Error: (") + e.text()
                                                       + QStringLiteral(") attempting to access a record from the KOMUNIKAT file.  "
                                                                        "Returning to previous window."),
                                                   {}, 1});
    }
    return messages;
}

} // namespace

// The second number of a column is 10 more than the first number of the next (1050 and 1040, then
// 2500 and 2490), so moving one boundary means changing two entries.
QList<ListColumn> diagnosticsColumns()
{
    // Wide enough for the bold headings and a 30-character number.
    return {{QStringLiteral("Typ komunikatu"), 0, 1050, QStringLiteral("KOM:TEKST6"), QStringLiteral("@s20"), 40, 990},
            {QStringLiteral("Numer dokumentu"), 1040, 2500, QStringLiteral("KOM:TEKST1"), QStringLiteral("@s30"), 1080, 1400},
            {QStringLiteral("Komunikat"), 2490, 7115, QStringLiteral("KOM:TEKST2"), QStringLiteral("@s255"), 2530, 4560}};
}

void PRN_DIAGNOSTYKA()
{
    // Tested before readMessages, which calls db(); without a current database the call ends
    // silently.
    if (!platform::sql::Database::current())
        return;
    // Read here, on the window's thread and connection; the pages are laid from the rows held.
    const QList<Message> messages = readMessages();
    ListReport list;
    list.procedureName = QStringLiteral("Prn_Diagnostyka");
    list.jobName = QStringLiteral("Diagnostyka dokumentów");
    list.title = QStringLiteral("Raport z diagnostyki poprawności dokumentów");
    list.columns = diagnosticsColumns();
    list.withDescription = false;
    list.withFiscalYear = false;
    list.printWhenEmpty = false;
    list.copies = vessa::GGG_NUMCOPY;
    list.rows = messages.size();
    // The callback holds a reference to the local list, so it may only be used until runListReport
    // returns. Row indexes must stay below list.rows, which is the size of that same list.
    list.setRow = [&messages](qsizetype row, platform::report::Report &report) {
        const Message &message = messages.at(row);
        report.setValue(QStringLiteral("KOM:TEKST6"), message.severity);
        report.setValue(QStringLiteral("KOM:TEKST1"), message.number);
        report.setValue(QStringLiteral("KOM:TEKST2"), message.text);
    };
    runListReport(list);
}

namespace {
const ExportRegistrar reportExport(QStringLiteral("PRN_DIAGNOSTYKA"), PRN_DIAGNOSTYKA);
} // namespace

} // namespace lusor1
