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
// name as its tooltip, and the arguments its title means, in the procedure's
// order. An argument "%name" is filled when the entry opens: "%okres" the
// current period; "%transakcja", "%nazwa", "%data", "%kontekst", "%zrodlo" from the
// import transaction the user picks; "%procedura", "%schemat", "%tytul" from
// the posting schema the user picks; "%katalog", "%plik", "%plik_zapisu" from
// a folder or file dialog; "%bufor" takes no place: it makes the source the
// user picks among those with buffered documents the current one.
struct MenuEntry {
    QString procedure;
    QString title;
    QStringList arguments;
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
// Procedures that work on what a window holds (the return in hand, the record
// a list passes to its form): they have no menu entry; "--call" opens them.
bool worksOnAWindowsData(const QString &procedure);
QStringList allMenuProcedures();
// The menu title of a procedure; its name when the menus do not list it.
QString menuTitle(const QString &procedure);
// The procedure in either library's export table (any case); null when neither has it.
const platform::runtime::ExportedProcedure *findExport(const QString &name);

// Opens an exported procedure by name through the libraries' export tables.
// A procedure that is not built yet answers as a placeholder does. Returns the
// text the procedure has for the user (its UserMessage); empty for windows,
// reports and procedures that answer their caller with a value, such as a
// status code.
QString openProcedure(const QString &name, platform::ui::ErrorClass &errors);

// Opens a menu entry with the arguments its title means; nothing is asked but
// what the user picks (a transaction, a schema, a file). Returns as openProcedure.
QString openMenuEntry(const MenuEntry &entry, platform::ui::ErrorClass &errors);
// A procedure named on the command line: as its first menu entry opens it,
// else with the argument prompt.
QString openByName(const QString &name, platform::ui::ErrorClass &errors);
// The values of an entry's arguments; false when the user cancelled a pick or
// there was nothing to pick (the user was told).
bool menuArguments(const MenuEntry &entry, QStringList *values);

// One row picked from a list, opening on the proposed row: its index, or -1
// when cancelled. The real one is a small window; tests put a script in its place.
using MenuPicker =
    std::function<int(const QString &title, const QStringList &headers, const QList<QStringList> &rows, int proposed)>;
void setMenuPicker(MenuPicker picker);

// Asks for the texts a procedure with parameters takes, when it is called by
// name (--call) and not from a menu entry; false when cancelled.
using ArgumentPrompt = std::function<bool(const QString &procedure, const QStringList &parameters, QStringList *values)>;
void setArgumentPrompt(ArgumentPrompt prompt);

} // namespace host
