#pragma once

#include "DeclarationPrintFrame.h"

// Sample prints on the declaration frame, for trying out the printer settings,
// the offsets and the PDF from the host before a form is chosen: two pages of
// the declaration shape filled with the signed-in firm's data.
namespace kesta4 {

DeclarationPrint sampleDeclarationPrint();

// The print-parameters dialog, then the sample declaration of the kind.
void PRN_PROBNY_DEKLARACJI(const QString &kind);

} // namespace kesta4
