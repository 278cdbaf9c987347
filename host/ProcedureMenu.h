#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::ui {
class ErrorClass;
}

namespace host {

// The exported procedures of both libraries, grouped as the host's menus show them.
struct MenuGroup {
    QString library; // "lusor1" or "kesta4"
    QString title;
    QStringList procedures;
};

const QList<MenuGroup> &menuGroups();
QStringList allMenuProcedures();

// Opens an exported procedure by name through the libraries' export tables.
// A procedure that is not built yet answers as a placeholder does. Returns the
// procedure's text result (empty for windows and reports).
QString openProcedure(const QString &name, platform::ui::ErrorClass &errors);

// Asks for the texts a procedure with parameters takes; false when cancelled.
using ArgumentPrompt = std::function<bool(const QString &procedure, const QStringList &parameters, QStringList *values)>;
void setArgumentPrompt(ArgumentPrompt prompt);

} // namespace host
