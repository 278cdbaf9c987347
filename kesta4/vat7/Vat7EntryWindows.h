#pragma once

#include "EntryFrame.h"

// The entry windows of the VAT-7 and VAT-7K returns of templates 1 and 11 to 17:
// one table each on the entry-window frame.
namespace kesta4::vat7 {

const EntryTemplate &vat7EntryTemplate(int templateId);

// The exported windows: period as the text of its day number, the kind
// ("VAT-7", "VAT-7K"), 1 when opened on a stored return.
void VAT_7(const QString &period);
void VAT_7_11(const QString &period, const QString &kind);
void VAT_7_12(const QString &period, const QString &kind);
void VAT_7_13(const QString &period, const QString &kind, int stored);
void VAT_7_14(const QString &period, const QString &kind, int stored);
void VAT_7_15(const QString &period, const QString &kind, int stored);
void VAT_7_16(const QString &period, const QString &kind, int stored);
void VAT_7_17(const QString &period, const QString &kind, int stored);

} // namespace kesta4::vat7
