/*
 * Keeps one process-wide list of start and stop calls and defines the entry pairs of four
 * libraries on top of it. Each entry adds a record with its own label, so the list shows which
 * entries ran and in what order. The list can be read and emptied through the functions in the
 * product namespace.
 */
#include "Siblings.h"

namespace product {

namespace {
// Created on first use, so an entry called during static initialisation would still find a
// constructed list.
QList<SiblingCall> &calls()
{
    static QList<SiblingCall> list;
    return list;
}
} // namespace

// The reference is to the live list: later calls show up in it and clearing empties it.
const QList<SiblingCall> &siblingCalls() { return calls(); }
void clearSiblingCalls() { calls().clear(); }

void recordSiblingCall(const QString &entry, const platform::ui::ErrorClass *errors,
                       const platform::settings::INIClass *settings)
{
    // Repeated calls are not merged, and the pointers are passed on without being dereferenced.
    calls().append({entry, errors, settings});
}

} // namespace product

namespace kesta1 {
void KESTA1_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("KESTA1:INIT"), errors, settings);
}
void KESTA1_KILL() { product::recordSiblingCall(QStringLiteral("KESTA1:KILL")); }
} // namespace kesta1

namespace quidel {
void QUIDEL_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("QUIDEL:INIT"), errors, settings);
}
void QUIDEL_KILL() { product::recordSiblingCall(QStringLiteral("QUIDEL:KILL")); }
} // namespace quidel

namespace pirud {
void PIRUD_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("PIRUD:INIT"), errors, settings);
}
void PIRUD_KILL() { product::recordSiblingCall(QStringLiteral("PIRUD:KILL")); }
} // namespace pirud

namespace selvik {
void SELVIK_INIT(platform::ui::ErrorClass *errors, platform::settings::INIClass *settings)
{
    product::recordSiblingCall(QStringLiteral("SELVIK:INIT"), errors, settings);
}
void SELVIK_KILL() { product::recordSiblingCall(QStringLiteral("SELVIK:KILL")); }
} // namespace selvik
