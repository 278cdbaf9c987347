#pragma once

#include "kesta4/vat7/EntryFrame.h"

// The entry windows of the VAT-UE statements of templates 41 and 42 on the
// entry-window frame, and the window of one annex page of a part.
namespace kesta4::vatue {

const vat7::EntryTemplate &vatUeEntryTemplate(int templateId);

// Period as the text of its day number; 1 when opened on a stored statement.
void VAT_UE(const QString &period, int stored);
void VAT_UE_42(const QString &period, int stored);

} // namespace kesta4::vatue
