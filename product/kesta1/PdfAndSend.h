#pragma once

#include "platform/report/Report.h"

#include <QList>
#include <QString>

// The report library's PDF maker.
namespace kesta1 {

// Makes a PDF of the captured pages, as GGG_EMAILPDFSAVEAS says: 1 saves it
// under a name the user chooses; 2 would mail it, which is not available here,
// so the user is told once and the file is saved. True when a file was written.
// The caller puts GGG_EMAILPDFSAVEAS back to 0.
bool MAKEPDFANDSEND(const QList<platform::report::Page> &pages, const QString &title = {});

} // namespace kesta1
