#pragma once

#include "TradeExchangeLayouts.h"

#include "platform/text/Decimal.h"

#include <QString>

namespace lusor1::tradefile {

// The records of a trade exchange file as the trade product writes them, for
// the files the library makes itself and the generated ones of the tests.

using platform::files::ExchangeRecord;
using platform::text::Decimal;

struct Contractor {
    qint64 id = 0; // the trade product's own id
    int code = 0;  // KOD_KONTRAHENTA
    QString name;
    QString fullName;
    QString nip;
    QString postCode;
    QString town;
    QString street;
    QString country; // "PL", "DE"
    bool supplier = false;
};

// The batch: one transaction record.
ExchangeRecord transactionRecord(qint64 id, const QString &name, int date, int time);

// A VAT payer of firm 1 buying from the firm, paying by transfer within 14
// days; an EU contractor when its country is not Poland.
ExchangeRecord contractorRecord(const Contractor &contractor, qint64 transaction);

struct Invoice {
    qint64 id = 0;
    qint64 transaction = 0;
    bool sale = true; // else a purchase
    int contractor = 0;
    QString number;
    int day = 0;    // of issue, sale and receipt; payment 14 days later
    int period = 0; // the month's first day
    QString description;
    QString currency = QStringLiteral("PLN");
    Decimal rate = Decimal::fromUnits(100000000, 8);
    qint64 sourceId = 0; // ID_DOKUMENTU_NOX
};

// The header of a sales ("FS" in journal "SPR") or purchase ("FZ" in "ZAK")
// invoice of firm 1 and year 1.
ExchangeRecord invoiceRecord(const Invoice &invoice);

// A posting line on the debit side when debit names an account, else on the
// credit side; a VAT line when its text starts with "VAT".
ExchangeRecord postingRecord(qint64 id, qint64 document, const QString &debit, const QString &credit, const Decimal &amount,
                             const Decimal &foreign, const QString &currency, const QString &text);

// A VAT register row of the invoice's contractor in the VAT group and at the rate.
ExchangeRecord vatRecord(qint64 id, const Invoice &invoice, const Contractor &contractor, int groupId, int rateId, const Decimal &net,
                         const Decimal &vat);

} // namespace lusor1::tradefile
