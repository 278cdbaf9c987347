/*
 * Keeps one process-wide list of sibling entry calls, growing until cleared; the manager pointers
 * are stored but not dereferenced here.
 */
#include "SiblingLog.h"

namespace product {

namespace {
QList<SiblingCall> &calls()
{
    static QList<SiblingCall> list;
    return list;
}
} // namespace

const QList<SiblingCall> &siblingCalls() { return calls(); }
void clearSiblingCalls() { calls().clear(); }

void recordSiblingCall(const QString &entry, const platform::ui::ErrorClass *errors,
                       const platform::settings::INIClass *settings)
{
    calls().append({entry, errors, settings});
}

} // namespace product
