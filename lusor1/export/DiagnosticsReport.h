#pragma once

#include "ListReportFrame.h"

namespace lusor1 {

// Severity, document number and text of the messages of the report.
QList<ListColumn> diagnosticsColumns();

// Prints every "LUSOR" message of the signed-in user (the document check's
// findings, whatever the viewer shows) as a list; nothing when there are none.
void PRN_DIAGNOSTYKA();

} // namespace lusor1
