#pragma once

#include <QString>

namespace testsupport {

// What a generated trade exchange file holds.
struct TradeFileCounts {
    qint64 documents = 0; // invoices and bank receipts
    qint64 euroDocuments = 0;
    qint64 lines = 0;
    qint64 vatRows = 0;
    qint64 contractors = 0;
    qint64 settlements = 0;
};

// A month (March 2013) of a small trading firm as its trade books hand it to
// the ledger: sales and purchase invoices of one to three VAT rates, every
// seventh in euro, with balanced postings on the demonstration firm's chart;
// bank receipts settling every fourth sale; six contractors with contacts and
// accounts, two banks, a tax office, an employee, two currencies and two
// countries. Writes it through the exchange-file writer; invoices as asked.
TradeFileCounts writeTradeMonth(const QString &path, const QString &password, int invoices = 300);

} // namespace testsupport
