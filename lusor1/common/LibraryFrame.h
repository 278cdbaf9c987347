#pragma once

#include "platform/settings/INIClass.h"
#include "platform/ui/ClassLibrary.h"
#include "platform/ui/ErrorClass.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

// What the host and kesta4 see of lusor1 at start and stop, and the objects
// every window and procedure of the library shares.
namespace lusor1 {

using platform::settings::INIClass;
using platform::ui::ErrorClass;

// The error and settings managers in use: the host's when it gave them, else the library's own.
extern ErrorClass *ErrorManager;
extern INIClass *IniManager;

// The library's own objects, alive from load to unload (null outside that time).
ErrorClass *libraryErrorManager();
INIClass *libraryIniManager();
platform::ui::FuzzyClass *libraryFuzzyMatcher();

extern bool LibraryInitDone;
extern bool LibraryKillDone;

// The objects a library owns from load to unload (its error manager,
// settings manager and fuzzy matcher) and the two manager pointers it hands
// out: the host's when the start entry got them, else its own. lusor1 and
// kesta4 each keep one.
class LibraryObjects {
public:
    LibraryObjects(ErrorClass *&errorManager, INIClass *&iniManager) : m_errorManager(errorManager), m_iniManager(iniManager) {}

    // Built at load: the fuzzy matcher, the error manager, the settings manager.
    void construct();
    // The library's own managers set up on the thread's error status and the
    // settings file; the error manager pointer taken only while it is null.
    void init(platform::ui::ErrorStatusClass *status);
    // The start entry: the host's managers where given, and the data
    // library's file-access objects report through the error manager in use.
    void start(ErrorClass *errors, INIClass *settings);
    void kill();
    void destroy();

    ErrorClass *errors() const { return m_errors.get(); }
    INIClass *settings() const { return m_settings.get(); }
    platform::ui::FuzzyClass *fuzzy() const { return m_fuzzy.get(); }

private:
    ErrorClass *&m_errorManager;
    INIClass *&m_iniManager;
    std::unique_ptr<platform::ui::FuzzyClass> m_fuzzy;
    std::unique_ptr<ErrorClass> m_errors;
    std::unique_ptr<INIClass> m_settings;
};

// A queue shared by the procedures that fill it, living while the library is loaded.
struct LibraryQueue {
    QString name;
    int fieldCount = 0;
    int recordSize = 0;
    QVariantList buffer;        // the record buffer, one value per field
    QList<QVariantList> records;
    void clearBuffer();
    void free();
};
// QADRESPRAC, QMPK, QBTW, QBT, QV, QR, QPD, QND, QKH, QPRAC, QST, QPK, BDOK, TXM, in that order.
QList<LibraryQueue> &libraryQueues();
LibraryQueue &libraryQueue(const QString &name);

// Library-wide variables.
extern int GLO_ID_ZRODLA;            // the current data source
extern int GLO_ID_ZRODLA_SCHEMATOW;  // the source last shown by the schema browser
extern qint64 GLO_WATEK_PARAMGLOFIRMY; // thread of the open company-parameters window, 0 when none

// Per thread: the error-status object and a 300-character text.
platform::ui::ErrorStatusClass &threadErrorStatus();
QString &threadText();

// The start and stop entries.
void LUSOR1_INIT(ErrorClass *errors, INIClass *settings);
void LUSOR1_KILL();

// Load and unload of the library; run by the library itself when it is loaded
// and unloaded, callable again to start from a fresh load.
void DllGlobalDataInit();
void DllGlobalDataKill();
void DllGlobalsInit();
void DllGlobalsKill();

} // namespace lusor1
