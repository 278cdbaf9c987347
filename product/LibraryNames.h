// Included once inside the namespace of each deliverable library, after
// product/LibraryFrame.h: the names its windows, procedures and tests reach
// its frame by, the same in both libraries. No include guard: lusor1 and
// kesta4 each take their own copy.

using platform::settings::INIClass;
using platform::ui::ErrorClass;

// The library's frame: its own managers and fuzzy matcher, load and unload, start and stop.
product::LibraryFrame &libraryFrame();

// The error and settings managers in use: the host's when it gave them, else the library's own.
inline ErrorClass *ErrorManager = nullptr;
inline INIClass *IniManager = nullptr;
// Set by the first start and the first stop since load.
inline bool LibraryInitDone = false;
inline bool LibraryKillDone = false;

// Load and unload of the library; run by the library itself when it is loaded
// and unloaded, callable again to start from a fresh load.
inline void DllGlobalDataInit() { libraryFrame().load(); }
inline void DllGlobalDataKill() { libraryFrame().unload(); }
