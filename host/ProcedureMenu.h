#pragma once

#include "platform/runtime/ExportTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::ui {
class ErrorClass;
}

namespace host {

// One entry of the host's menus: the window's Polish title, with the exported
// name as its tooltip.
struct MenuEntry {
    QString procedure;
    QString title;
};

// The exported procedures of both libraries, grouped as the host's menus show them.
struct MenuGroup {
    QString library; // "lusor1" or "kesta4"
    QString title;
    QList<MenuEntry> entries;
};

// The submenu of the procedures that were never written and only say so.
inline const QString kPlaceholderMenuTitle = QStringLiteral("Procedury nieopracowane (tylko komunikat)");

const QList<MenuGroup> &menuGroups();
QStringList allMenuProcedures();
// The menu title of a procedure; its name when the menus do not list it.
QString menuTitle(const QString &procedure);
// The procedure in either library's export table (any case); null when neither has it.
const platform::runtime::ExportedProcedure *findExport(const QString &name);

// Opens an exported procedure by name through the libraries' export tables.
// A procedure that is not built yet answers as a placeholder does. Returns the
// procedure's text result (empty for windows and reports).
QString openProcedure(const QString &name, platform::ui::ErrorClass &errors);

// Asks for the texts a procedure with parameters takes; false when cancelled.
using ArgumentPrompt = std::function<bool(const QString &procedure, const QStringList &parameters, QStringList *values)>;
void setArgumentPrompt(ArgumentPrompt prompt);

} // namespace host
