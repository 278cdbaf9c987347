/*
 * Prints the error queue BDOK as a two-column list under the caller's title. The columns name the
 * report fields, and a callback fills those fields from one queue record at a time, so the names
 * in both places must agree.
 */
#include "ErrorListReport.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/LibraryFrame.h"

#include "platform/report/Report.h"

namespace lusor1 {

QList<ListColumn> errorListColumns()
{
    return {{QStringLiteral("Nr dokumentu"), 0, 2135, QStringLiteral("BDOK:TEKST1"), QStringLiteral("@s30"), 73, 1979},
            {QStringLiteral("Opis błędu"), 2125, 7115, QStringLiteral("BDOK:TEKST2"), QStringLiteral("@s255"), 2188, 4844}};
}

void Prn_Raport_Bledne_Dok(const QString &title)
{
    const LibraryQueue &queue = libraryQueue(QStringLiteral("BDOK"));
    ListReport list;
    list.procedureName = QStringLiteral("Prn_Raport_Bledne_Dok");
    list.jobName = QStringLiteral("Prn_Raport_Bledne_Dok");
    list.title = title;
    list.columns = errorListColumns();
    list.rows = queue.records.size();
    // The queue is captured by reference and its size was taken above, so its records must stay in
    // place until runListReport returns. A record with fewer than two values prints empty text for
    // the missing ones.
    list.setRow = [&queue](qsizetype row, platform::report::Report &report) {
        const QVariantList &record = queue.records.at(row);
        report.setValue(QStringLiteral("BDOK:TEKST1"), record.value(0).toString());
        report.setValue(QStringLiteral("BDOK:TEKST2"), record.value(1).toString());
    };
    runListReport(list);
}

namespace {
// The host prints the list as the diagnostics and the import logs left it.
const ExportRegistrar listExport(QStringLiteral("PRN_RAPORT_BLEDNE_DOK"), {QStringLiteral("Tytuł")}, [](const QStringList &arguments) {
    Prn_Raport_Bledne_Dok(arguments.value(0));
    return QString();
});
} // namespace

} // namespace lusor1
