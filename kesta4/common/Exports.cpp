/*
 * Fetches the export table the runtime keeps under the name "kesta4".
 */
#include "Exports.h"

namespace kesta4 {

const platform::runtime::ExportTable &exports()
{
    return platform::runtime::exportTableOf(QStringLiteral("kesta4"));
}

} // namespace kesta4
