#pragma once

#include "kesta4/vat7/ReturnInHand.h"

#include "platform/report/ReportLayout.h"

#include <QString>

namespace platform::report {
class Report;
}

namespace kesta4::vat7_print {

// The landscape list of the purchase invoices and their payments behind the
// refund payment sum, with totals per page and running totals of the invoice
// lines.
platform::report::ReportLayout paymentListLayout();

// Lays the whole list without a window (header, lines, totals, end).
void layPaymentList(const QList<vat7::PaymentListEntry> &entries, const QString &title, platform::report::Report &report);

// Prints the lines of GLO_ZAPLATY_Q under the description lines of DANE_OPIS_PRN
// (emptied); the queue stays as it was.
void Prn_Raport_Lista_zaplat(const QString &title);

} // namespace kesta4::vat7_print
