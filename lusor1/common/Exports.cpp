/*
 * Gives access to the export table kept under the name "lusor1".
 */
#include "Exports.h"

namespace lusor1 {

const platform::runtime::ExportTable &exports()
{
    return platform::runtime::exportTableOf(QStringLiteral("lusor1"));
}

} // namespace lusor1
