#pragma once

#include <QStringList>

namespace host {

// The program: database choice, sign-in, the libraries' start and stop, the main window.
// Returns the process exit code.
int runHost(int argc, char **argv);

} // namespace host
