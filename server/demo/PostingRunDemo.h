#pragma once

#include "platform/sql/Database.h"

// A data source of sales invoices delivered on a separate database, with a
// generated posting schema and a buffer of unposted invoices: what the
// posting run can be tried on at once, and what its benchmark posts at scale.
namespace server::demo {

struct SalesBufferSource {
    qint64 source = 0;
    qint64 schema = 0;
    QString procedure; // the schema's generated procedure
};

// The source, its import views and type tree, a schema of the demonstration
// year posting invoices "FV" (receivable, sales, VAT per rate), generated.
SalesBufferSource createSalesBufferSource(platform::sql::Database &db);

// Buffers count invoices of two lines (23 % and 8 %) as one new import batch
// of the source, set-based; answers the batch id.
qint64 bufferSalesInvoices(platform::sql::Database &db, qint64 source, int count);

} // namespace server::demo
