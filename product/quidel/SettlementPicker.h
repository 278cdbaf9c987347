#pragma once

#include <QString>

namespace quidel {

// Browser id under which the chosen settlement is marked.
inline constexpr int kSettlementsForExport = 30;

// The settlements browser of the firm (mode "1": choose one): the chosen
// settlement is marked for the signed-in user under browser 30; 0 when the
// user chose nothing, otherwise its id.
qint64 QUIDEL(const QString &mode, const QString &firm);

} // namespace quidel
