#pragma once

#include <QString>

namespace platform::text {

// The Polish noun form that goes with a count: one (1 dokument), few (2–4,
// 22–24…: dokumenty) or many (0, 5–21, 25…: dokumentów).
QString pluralForm(qint64 count, const QString &one, const QString &few, const QString &many);

} // namespace platform::text
