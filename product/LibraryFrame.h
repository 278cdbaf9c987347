#pragma once

#include "platform/settings/INIClass.h"
#include "platform/ui/ClassLibrary.h"
#include "platform/ui/ErrorClass.h"
#include "platform/ui/Window.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The frame both deliverable libraries stand on: what each owns from load to
// unload, its start and stop entries and what its windows stand on. A library
// adds only its own globals, export table and siblings.
namespace product {

using platform::settings::INIClass;
using platform::ui::ErrorClass;

// A sibling library a deliverable starts with its managers and stops with it.
struct Sibling {
    void (*init)(ErrorClass *, INIClass *);
    void (*kill)();
};

class LibraryFrame {
public:
    struct Library {
        // The library's manager pointers and start/stop flags, which its callers read.
        ErrorClass *&errorManager;
        INIClass *&iniManager;
        bool &initDone;
        bool &killDone;
        // The calling thread's error status, which the library's error manager reports through.
        std::function<platform::ui::ErrorStatusClass *()> threadStatus;
        // Started in this order by the start entry and stopped in it by the stop entry.
        std::vector<Sibling> siblings;
        // Empties the library's own globals at load and unload.
        std::function<void()> clearData;
    };

    explicit LibraryFrame(Library library);

    // Load and unload: the fuzzy matcher, the error manager and the settings
    // manager are built and set up; a second call does nothing.
    void load();
    void unload();
    // The library's own managers set up on the thread's error status and the
    // settings file; the error manager pointer taken only while it is null.
    void initGlobals();
    void killGlobals();

    // The start entry: the host's managers where given (the data library's
    // file-access objects then report through the error manager in use), then
    // the siblings with the managers as the caller passed them, nulls included.
    // Each runs once.
    void start(ErrorClass *errors, INIClass *settings);
    void stop();

    // The library's own objects, alive from load to unload (null outside that time).
    ErrorClass *errors() const { return m_errors.get(); }
    INIClass *settings() const { return m_settings.get(); }
    platform::ui::FuzzyClass *fuzzy() const { return m_fuzzy.get(); }

    // What every window of the library stands on: the managers in use, the
    // tooltip manager, the calling thread's response variable and the keyboard
    // navigation of the entry fields.
    platform::ui::Window::Services windowServices() const;

private:
    Library m_library;
    bool m_loaded = false;
    std::unique_ptr<platform::ui::FuzzyClass> m_fuzzy;
    std::unique_ptr<ErrorClass> m_errors;
    std::unique_ptr<INIClass> m_settings;
};

// A library's life with the program, one static object in the library: its
// frame loaded when the program starts and unloaded at its end, and the start
// and stop entries ("LUSOR1:INIT", "LUSOR1:KILL") in its export table. Opened
// by name the entries have no managers to hand over: the library keeps its own.
class LibraryLifetime {
public:
    LibraryLifetime(LibraryFrame &(*frame)(), const QString &exportTable, const QString &entryPrefix);
    ~LibraryLifetime();
    LibraryLifetime(const LibraryLifetime &) = delete;
    LibraryLifetime &operator=(const LibraryLifetime &) = delete;

private:
    LibraryFrame &(*m_frame)();
};

} // namespace product
