#pragma once

#include <QString>

#include <functional>

// The runtime's per-thread error state and the few process-wide switches that
// procedures rely on: after each file or SQL operation the caller reads the
// error code at once, and the driver's text stays readable until the next one.
namespace platform::runtime {

enum ErrorCode : int {
    NoError = 0,
    RecordNotAvailable = 33, // NEXT found no further row
    FileSystemError = 90,    // the driver failed; fileErrorMessage() holds its text
};

int errorCode();
QString errorMessage();     // the runtime's own text for the code
QString fileErrorMessage(); // the driver's text of the last failure
void setError(int code, const QString &driverText = {});
void clearError();

// The pending key code that procedures clear before they hand control back.
int keyCode();
void setKeyCode(int code);

// What ending the program from the stop window does (the host closes its
// windows and quits). Without a handler nothing ends.
void setProgramEndHandler(std::function<void()> handler);
void requestProgramEnd();

} // namespace platform::runtime
