#include "Exports.h"

#include "Placeholders.h"

namespace lusor1 {

namespace {
platform::runtime::ExportTable &table()
{
    static platform::runtime::ExportTable exportTable = [] {
        platform::runtime::ExportTable t(QStringLiteral("lusor1"));
        for (const Placeholder &placeholder : placeholders())
            t.add(QString::fromLatin1(placeholder.exportName), placeholder.procedure);
        return t;
    }();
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

} // namespace lusor1
