/*
 * Copies one staged batch from the database into an exchange file, table by table, while moving a
 * progress bar. For each table the select is built from the layout's field names, and writeTable
 * turns its rows into records. The writer's commit comes after the last table, and database and
 * file errors meet in one message shown once the progress window is closed.
 */
#include "DocumentFileExport.h"

#include "DocumentFile.h"
#include "ExchangeRows.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "lusor1/import/ImportGlobals.h"
#include "lusor1/import/TradeExchangeImport.h"
#include "lusor1/import/TradeExchangeLayouts.h"

#include "platform/sql/Database.h"
#include "platform/ui/Dialogs.h"

namespace lusor1 {

namespace {

using platform::files::ExchangeFileError;
using platform::files::ExchangeFileWriter;
using platform::files::ExchangeLayout;
using platform::sql::SqlError;
namespace df = documentfile;

// Each table of the file from its staging table, with its share of the progress.
struct StagedTable {
    const ExchangeLayout &layout;
    // Placed into the SQL text as it stands, so it must be a fixed table name and not user input.
    const char *source;
    // Percent of the whole bar; the five shares in write add up to 100.
    int share;
};

} // namespace

DocumentFileExport::DocumentFileExport(platform::sql::Database &db, ImportProgress &progress, QString password)
    : m_db(db), m_progress(progress), m_password(std::move(password))
{
}

bool DocumentFileExport::write(const QString &path, qint64 batch)
{
    QString name = path;
    // Only trailing spaces are cut; leading ones stay part of the name.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    const StagedTable tables[] = {{df::transakcja(), "TRANSAKCJA", 2},
                                  {df::nagDok(), "QJ_NAG_DOK", 50},
                                  {df::rozliczenie(), "QJ_ROZLICZENIE", 20},
                                  {df::kontrahent(), "QJ_KONTRAHENT", 25},
                                  {df::pracownik(), "QJ_PRACOWNIK", 3}};
    m_progress.open(platform::ui::kCaptionInformation, QStringLiteral("Proszę czekać. Trwa eksportowanie danych..."));
    m_progress.setProgress(0);
    QString failure;
    try {
        // Checked before the writer is created, so an unknown batch id ends in a message and not
        // in an empty file.
        if (m_db.select(QStringLiteral("SELECT 1 FROM TRANSAKCJA WHERE ID_TRANSAKCJI = ?"), {batch}).isEmpty())
            throw SqlError(QStringLiteral("Nie ma transakcji nr %1.").arg(batch));
        ExchangeFileWriter writer(name, tradefile::family(), m_password);
        double done = 0;
        for (const StagedTable &table : tables) {
            QStringList columns;
            for (const auto &field : table.layout.fields())
                columns << field.name;
            const QString source = QString::fromLatin1(table.source);
            const qint64 rows =
                m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_TRANSAKCJI = ?").arg(source), {batch}).toLongLong();
            // With 200 documents and a share of 50, each row moves the bar by 0.25. An empty table
            // gets step 0, which avoids a division by zero, and its share is added whole after the
            // loop.
            const double step = rows > 0 ? double(table.share) / double(rows) : 0;
            writeTable(writer, m_db, table.layout,
                       QStringLiteral("SELECT %1 FROM %2 WHERE ID_TRANSAKCJI = ? ORDER BY %3")
                           .arg(columns.join(QStringLiteral(", ")), source, columns.first()),
                       {batch}, [&] { m_progress.setProgress(int(done += step)); });
            if (rows == 0)
                done += table.share;
            // Rounding makes up for small errors in the summed steps: 51.9999 shows as 52, where
            // plain truncation would give 51.
            m_progress.setProgress(int(done + 0.5));
        }
        writer.commit();
    } catch (const SqlError &e) {
        failure = e.text();
    } catch (const ExchangeFileError &e) {
        failure = e.text();
    }
    // Closed on success and failure alike, and before the warning, so the two windows do not
    // overlap.
    m_progress.close();
    if (!failure.isEmpty()) {
        platform::ui::warning(failure);
        return false;
    }
    return true;
}

void EKSPORT_DOK_TEKST(const QString &file, qint64 batch)
{
    const auto progress = newProgressWindow(QStringLiteral("EKSPORT_DOK_TEKST"));
    DocumentFileExport(db(), *progress, GLO_HASLO_PLIKU_WYMIANY).write(file, batch);
}

namespace {
const ExportRegistrar exportDocumentFile(QStringLiteral("EKSPORT_DOK_TEKST"), {QStringLiteral("Plik"), QStringLiteral("Transakcja")},
                                         [](const QStringList &a) {
                                             // A missing or non-numeric id becomes 0 and goes
                                             // through the same check in write as any other id.
                                             EKSPORT_DOK_TEKST(a.value(0), a.value(1).trimmed().toLongLong());
                                             return QString();
                                         });
} // namespace

} // namespace lusor1
