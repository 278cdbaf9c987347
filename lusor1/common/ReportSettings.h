#pragma once

#include "platform/report/ReportRun.h"

#include <functional>

namespace lusor1 {

// What every report of the libraries takes from the print settings of the data
// library: screen or printer, the PDF target, copies, the report pack's texts
// from the program folder, the settings manager for the preview and the
// working folder to restore.
platform::report::RunSettings reportSettings(const QString &jobName);

// The PDF step: the pages go to the PDF maker, and GGG_EMAILPDFSAVEAS is put back to 0.
std::function<void(const QList<platform::report::Page> &)> pdfStep(const QString &title);

} // namespace lusor1
