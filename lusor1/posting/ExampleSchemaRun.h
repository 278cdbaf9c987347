#pragma once

#include <QtGlobal>

namespace lusor1 {

// The example posting schema of a source: the server's account and
// dictionary checks with their questions, the creation, then the server's
// "HX_ZAKL_SCH" messages. False when it was not created.
bool createExampleSchema(qint64 source);

} // namespace lusor1
