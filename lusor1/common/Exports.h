#pragma once

#include "platform/runtime/ExportTable.h"

namespace lusor1 {

// Every exported procedure of the library by its name ("IMPORT_DOK"), as the
// host's menus open them. The start and stop entries are called directly.
const platform::runtime::ExportTable &exports();

// Enters a procedure in the export table when the library loads; one static
// object beside each exported procedure.
struct ExportRegistrar {
    ExportRegistrar(const QString &name, std::function<void()> procedure);
    ExportRegistrar(const QString &name, QStringList parameters, std::function<QString(const QStringList &)> call);
};

} // namespace lusor1
