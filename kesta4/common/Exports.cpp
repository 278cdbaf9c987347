#include "Exports.h"

namespace kesta4 {

const platform::runtime::ExportTable &exports()
{
    static const platform::runtime::ExportTable table(QStringLiteral("kesta4"));
    return table;
}

} // namespace kesta4
