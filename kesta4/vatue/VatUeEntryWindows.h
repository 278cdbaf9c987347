#pragma once

#include "kesta4/vat7/EntryFrame.h"

// The entry windows of the VAT-UE statements and VAT-UEK corrections of
// templates 41 and 42 on the entry-window frame.
namespace kesta4::vatue {

// The statement's window, or the correction's.
const vat7::EntryTemplate &vatUeEntryTemplate(int templateId, bool correction = false);

// Period as the text of its day number; 1 when opened on a stored statement.
void VAT_UE(const QString &period, int stored);
void VAT_UE_42(const QString &period, int stored);
void VAT_UEK(const QString &period, int stored);
void VAT_UEK_42(const QString &period, int stored);

} // namespace kesta4::vatue
