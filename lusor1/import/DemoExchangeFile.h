#pragma once

#include <QString>

namespace platform::settings {
class INIClass;
}

namespace lusor1 {

// A small trade exchange file for the demonstration firm (March 2013): five
// sales invoices, one per contractor, with contractors that reconcile with the
// firm's own in every way: one new, one consistent, one whose address changed,
// one without a NIP found by name and locality, and one whose NIP two of the
// firm's contractors share.
// Written to a temporary file renamed at the end; false with the reason when it could not be.
bool writeDemoExchangeFile(const QString &path, const QString &password, QString *error = nullptr);

// The file's name beside the user's other data: "demo-wymiana.exv".
QString demoExchangeFileName();

// The folder the host keeps the demonstration file in (beside an SQLite
// database, else in the user's data folder); empty when it keeps none. The
// import wizard's file dialogs start there until a source has a folder of its own.
void setDemoExchangeFolder(const QString &folder);
QString demoExchangeFolder();

// Where a file or folder dialog of an import opens: the folder last chosen
// there (kept in the settings under the section and key), else the
// demonstration files' folder, so that the program's working folder is never
// the first place shown.
QString dialogStartFolder(const platform::settings::INIClass *settings, const QString &section, const QString &key);
// Keeps the chosen folder, or the folder of the chosen file, for the next dialog.
void rememberDialogFolder(platform::settings::INIClass *settings, const QString &section, const QString &key, const QString &chosen,
                          bool isFolder);

} // namespace lusor1
