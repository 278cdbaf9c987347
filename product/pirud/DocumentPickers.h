#pragma once

#include <QString>

// The cash-desk library's document pickers as the import wizard opens them:
// the chosen document (or cash report) becomes the signed-in user's mark under
// the picker's browser id. Each answers the chosen id, 0 when nothing was chosen.
namespace pirud {

inline constexpr int kTradePicker = 140;
inline constexpr int kFinancialPicker = 39;
inline constexpr int kCashReportPicker = 141;

qint64 DOKUMENTY_HANDLOWE(const QString &mode, const QString &filter);
qint64 DOKUMENTY_FINANSOWE(const QString &mode, const QString &filter);
qint64 RAPORT_KASOWY(const QString &mode, const QString &filter);

} // namespace pirud
