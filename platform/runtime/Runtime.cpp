/*
 * Holds the last error and the pending key code separately for each thread, and one end-of-program
 * handler for the whole process. setError and clearError change the code and the driver's text
 * together, so both message functions speak of the same failure; neither touches the key code.
 */
#include "Runtime.h"

#include <QCoreApplication>

namespace platform::runtime {

namespace {
struct ThreadErrorState {
    int code = NoError;
    QString driverText;
    int keyCode = 0;
};
thread_local ThreadErrorState t_state;

std::function<void()> &endHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

int errorCode() { return t_state.code; }

QString errorMessage()
{
    switch (t_state.code) {
    case NoError:
        return {};
    case RecordNotAvailable:
        return QCoreApplication::translate("runtime", "Brak rekordu");
    case FileSystemError:
        return QCoreApplication::translate("runtime", "Błąd bazy danych");
    // Other codes are shown by number: 47 gives "Błąd 47".
    default:
        return QCoreApplication::translate("runtime", "Błąd %1").arg(t_state.code);
    }
}

QString fileErrorMessage() { return t_state.driverText; }

// Leaving out driverText empties the text of the previous failure.
void setError(int code, const QString &driverText)
{
    t_state.code = code;
    t_state.driverText = driverText;
}

void clearError()
{
    t_state.code = NoError;
    t_state.driverText.clear();
}

int keyCode() { return t_state.keyCode; }
void setKeyCode(int code) { t_state.keyCode = code; }

void setProgramEndHandler(std::function<void()> handler) { endHandler() = std::move(handler); }

void requestProgramEnd()
{
    // Calling an empty std::function would throw, so the handler is tested first.
    if (endHandler())
        endHandler()();
}

} // namespace platform::runtime
