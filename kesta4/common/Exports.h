#pragma once

#include "platform/runtime/ExportTable.h"

namespace kesta4 {

// Every exported procedure of the library by its name, as the host's menus open them.
const platform::runtime::ExportTable &exports();

// Enters a procedure in the export table when the library loads.
struct ExportRegistrar {
    ExportRegistrar(const QString &name, std::function<void()> procedure);
    ExportRegistrar(const QString &name, QStringList parameters, std::function<QString(const QStringList &)> call);
};

} // namespace kesta4
