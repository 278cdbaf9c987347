#pragma once

#include "kesta4/vat7/EntryFrame.h"

// The entry windows of the VAT-7D returns of templates 14 to 17 on the
// declaration entry frame: the first page is the VAT-7 window's of the same
// template, sections D to H are the quarterly form's own, with the advances
// paid beside their box.
namespace kesta4::vat7d {

const vat7::EntryTemplate &vat7dEntryTemplate(int templateId);

// The exported windows: period as the text of the day number of the quarter's
// last month, 1 when opened on a stored return.
void VAT_7D_14(const QString &period, int stored);
void VAT_7D_15(const QString &period, int stored);
void VAT_7D_16(const QString &period, int stored);
void VAT_7D_17(const QString &period, int stored);

} // namespace kesta4::vat7d
