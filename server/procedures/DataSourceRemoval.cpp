// Removing a data source with everything that hangs on it, or only its posting
// rules when it moves to posted documents. The meta layer and the schemas
// follow the source's row through the tables' cascades. The import buffer and
// the import batches carry the source's id without a foreign key (a batch
// made with no current source holds 0, and the buffer's tables are older than
// the sources'), so they are deleted here, with the import views of the source.
#include "server/Procedures.h"
#include "server/posting/BufferModel.h"

namespace server::procedures {

namespace {

using platform::sql::Database;
using platform::sql::SqlError;

// The import-buffer browser marks buffered documents under this browser id.
constexpr int kImportBufferBrowser = 1001;

void requireSource(Database &db, qint64 source)
{
    if (db.select(QStringLiteral("SELECT 1 FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source}).isEmpty())
        throw SqlError(QStringLiteral("Źródło danych o identyfikatorze %1 nie istnieje.").arg(source));
}

// pr_qj_UsunZrodloDanych(source): refused while ledger documents name the source.
Rows removeSource(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 source = call.integer(0);
    requireSource(db, source);
    if (!db.select(QStringLiteral("SELECT 1 FROM NAG_DOK WHERE ID_ZRODLA_DANYCH = ? LIMIT 1"), {source}).isEmpty())
        throw SqlError(QStringLiteral("Nie można usunąć źródła danych, z którym związane są dokumenty."));
    // Buffered documents go with their batch, and their detail rows with them.
    const QString buffered = QStringLiteral("SELECT ID_DOKUMENTU FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ? OR ID_TRANSAKCJI IN "
                                            "(SELECT ID_TRANSAKCJI FROM IMP_TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?)");
    db.exec(QStringLiteral("DELETE FROM ZAZNACZENIE WHERE ID_BROWSERA = ? AND ID_ELEMENTU IN (%1)").arg(buffered),
            {kImportBufferBrowser, source, source});
    db.exec(QStringLiteral("DELETE FROM IMP_NAG_DOK WHERE ID_QJ_ZRDANYCH = ?"), {source});
    db.exec(QStringLiteral("DELETE FROM IMP_TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {source});
    // Staged rows go with their batch.
    db.exec(QStringLiteral("DELETE FROM TRANSAKCJA WHERE ID_QJ_ZRDANYCH = ?"), {source});
    db.exec(QStringLiteral("DELETE FROM QJ_ZRDANYCH WHERE ID_QJ_ZRDANYCH = ?"), {source});
    refreshImportViews(db, source);
    return {};
}

// pr_qj_UsunMetadaneZrodla(source): the schemas with everything under them
// (fixed accounts of analytic values included), the document-type tree with
// what is defined per type, the analytic kinds with their values, the
// variables and their groups. The source's own row and its buffer stay.
Rows removeMetaLayer(ProcedureCall &call)
{
    Database &db = call.db();
    const qint64 source = call.integer(0);
    requireSource(db, source);
    for (const char *table : {"QJS_SCHEMAT_KSIEGOWANIA", "QJS_ANALITYKA", "QJD_TYP_DOK", "QJD_RODZAJ_ANALITYKI", "QJD_DEFINICJA_ZMIENNEJ",
                              "QJD_DEF_ZMIENNEJ_GRUPA"})
        db.exec(QStringLiteral("DELETE FROM %1 WHERE ID_QJ_ZRDANYCH = ?").arg(QLatin1String(table)), {source});
    return {};
}

const ProcedureRegistrar registrars[] = {
    ProcedureRegistrar({QStringLiteral("pr_qj_UsunZrodloDanych"), {QStringLiteral("id_qj_zrdanych")}, removeSource}),
    ProcedureRegistrar({QStringLiteral("pr_qj_UsunMetadaneZrodla"), {QStringLiteral("id_qj_zrdanych")}, removeMetaLayer}),
};

} // namespace

} // namespace server::procedures
