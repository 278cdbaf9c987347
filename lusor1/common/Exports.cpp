#include "Exports.h"

#include "Placeholders.h"

namespace lusor1 {

namespace {
platform::runtime::ExportTable buildExports()
{
    platform::runtime::ExportTable table(QStringLiteral("lusor1"));
    for (const Placeholder &placeholder : placeholders())
        table.add(QString::fromLatin1(placeholder.exportName), placeholder.procedure);
    return table;
}
} // namespace

const platform::runtime::ExportTable &exports()
{
    static const platform::runtime::ExportTable table = buildExports();
    return table;
}

} // namespace lusor1
