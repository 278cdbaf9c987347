/*
 * Passes the library's start and stop on to the shared call log under MORLEN names.
 */
#include "Morlen.h"

namespace morlen {

void MORLEN_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("MORLEN:INIT"), errors, settings);
}

void MORLEN_KILL() { product::recordSiblingCall(QStringLiteral("MORLEN:KILL")); }

} // namespace morlen
