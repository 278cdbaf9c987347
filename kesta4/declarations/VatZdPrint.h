#pragma once

#include "AnnexPrintFrame.h"

namespace kesta4::declarations {

// Attachment n of N of the VAT-ZD annex: the head of the form upright, then
// section B turned to landscape with that attachment's eight rows; the totals
// on the last attachment only.
AnnexPrint vatZdPrint(int attachment, int attachments);
void PRN_VAT_ZD(int attachment, int attachments);

// The debtor's name on the print: both lines empty-upper for a name that fits
// 45 characters, else the part that fits above and the rest below.
QStringList vatZdNameLines(const QString &name);

} // namespace kesta4::declarations
