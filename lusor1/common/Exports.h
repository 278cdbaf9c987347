#pragma once

#include "platform/runtime/ExportTable.h"

namespace lusor1 {

// Every exported procedure of the library by its name, as the host's menus
// open them. The start and stop entries are called directly.
const platform::runtime::ExportTable &exports();

// Enters a procedure in the library's export table when the library loads;
// one static object beside each exported procedure.
struct ExportRegistrar : platform::runtime::ExportRegistrar {
    ExportRegistrar(const QString &name, std::function<void()> procedure)
        : platform::runtime::ExportRegistrar(QStringLiteral("lusor1"), name, std::move(procedure))
    {
    }
    ExportRegistrar(const QString &name, QStringList parameters, std::function<QString(const QStringList &)> call)
        : platform::runtime::ExportRegistrar(QStringLiteral("lusor1"), name, std::move(parameters), std::move(call))
    {
    }
    ExportRegistrar(const QString &name, QStringList parameters, std::function<platform::runtime::UserMessage(const QStringList &)> call)
        : platform::runtime::ExportRegistrar(QStringLiteral("lusor1"), name, std::move(parameters), std::move(call))
    {
    }
};

} // namespace lusor1
