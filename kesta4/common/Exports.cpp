#include "Exports.h"

namespace kesta4 {

namespace {
platform::runtime::ExportTable &table()
{
    static platform::runtime::ExportTable exportTable(QStringLiteral("kesta4"));
    return exportTable;
}
} // namespace

const platform::runtime::ExportTable &exports() { return table(); }

ExportRegistrar::ExportRegistrar(const QString &name, std::function<void()> procedure)
{
    table().add(name, std::move(procedure));
}

ExportRegistrar::ExportRegistrar(const QString &name, QStringList parameters,
                                 std::function<QString(const QStringList &)> call)
{
    table().add(name, std::move(parameters), std::move(call));
}

} // namespace kesta4
