#pragma once

#include <QString>

class QFileDevice;

// Why the system refused a file operation, as a Polish phrase (lower case, no
// full stop) to follow "Nie można zapisać pliku „…”: ". The C library's own
// texts follow the machine's locale, which is often not Polish, and Qt leaves
// the reason empty ("Unknown error") when a write stopped part way.
namespace platform::files {

// The phrase of an errno value.
QString systemReason(int errorNumber);

// Why the last write, flush or open of the device failed: Qt's reason in
// Polish where the system gave one; after a write that stopped part way (no
// reason given) the system is asked once more by a write on the device's own
// descriptor, whose bytes go nowhere the user sees (the device is discarded
// after a failure).
QString deviceFailureReason(QFileDevice &device);

} // namespace platform::files
