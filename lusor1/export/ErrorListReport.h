#pragma once

#include "ListReportFrame.h"

#include <QString>

namespace lusor1 {

// The columns of the error list: document number and error text of BDOK.
QList<ListColumn> errorListColumns();

// Prints the rows of the queue BDOK (document number, error text) as a titled
// list; the document diagnostics and the import log fill BDOK and call it.
void Prn_Raport_Bledne_Dok(const QString &title);

} // namespace lusor1
