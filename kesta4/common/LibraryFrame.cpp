#include "LibraryFrame.h"

#include "Exports.h"

#include "lusor1/common/LibraryFrame.h"
#include "lusor1/common/WindowServices.h"
#include "product/kesta1/Kesta1.h"
#include "product/kesta4c/Kesta4c.h"
#include "product/morlen/Morlen.h"
#include "product/ormit/Ormit.h"
#include "product/quidel/Quidel.h"
#include "product/selvik/Selvik.h"
#include "product/vessa/Vessa.h"

namespace kesta4 {

ErrorClass *ErrorManager = nullptr;
INIClass *IniManager = nullptr;
bool LibraryInitDone = false;
bool LibraryKillDone = false;

namespace {

lusor1::LibraryObjects g_objects(ErrorManager, IniManager);
bool g_loaded = false;

// Plain library globals: one copy for every thread, as the declaration
// procedures hand them on (a print thread reads what the window filled).
TaxpayerBlock g_taxpayer;
EuStatementRows g_euRows;
EDeclarationExport g_export;
RegisterMemory g_register;

thread_local platform::ui::ErrorStatusClass t_status;

struct LibraryLifetime {
    LibraryLifetime() { DllGlobalDataInit(); }
    ~LibraryLifetime() { DllGlobalDataKill(); }
};
const LibraryLifetime g_lifetime;

void clearLibraryData()
{
    g_taxpayer = {};
    g_euRows.clear();
    g_export.clear();
    g_register.clear();
}

} // namespace

TaxpayerBlock &taxpayer() { return g_taxpayer; }
EuStatementRows &euStatementRows() { return g_euRows; }
EDeclarationExport &edeclarationExport() { return g_export; }
RegisterMemory &registerMemory() { return g_register; }

ErrorClass *libraryErrorManager() { return g_objects.errors(); }
INIClass *libraryIniManager() { return g_objects.settings(); }
platform::ui::FuzzyClass *libraryFuzzyMatcher() { return g_objects.fuzzy(); }

platform::ui::Window::Services windowServices()
{
    platform::ui::Window::Services services = lusor1::windowServices();
    services.settings = IniManager;
    services.errors = ErrorManager;
    return services;
}

void DllGlobalDataInit()
{
    if (g_loaded)
        return;
    g_loaded = true;
    LibraryInitDone = false;
    LibraryKillDone = false;
    clearLibraryData();
    g_objects.construct();
    DllGlobalsInit();
}

void DllGlobalsInit() { g_objects.init(&t_status); }

void DllGlobalsKill() { g_objects.kill(); }

void DllGlobalDataKill()
{
    if (!g_loaded)
        return;
    g_loaded = false;
    DllGlobalsKill();
    g_objects.destroy();
    clearLibraryData();
}

void KESTA4_INIT(ErrorClass *errors, INIClass *settings)
{
    if (LibraryInitDone)
        return;
    LibraryInitDone = true;
    g_objects.start(errors, settings);
    // The siblings get the managers as the caller passed them, nulls included.
    ormit::ORMIT_INIT(errors, settings);
    vessa::VESSA_INIT(errors, settings);
    morlen::MORLEN_INIT(errors, settings);
    kesta1::KESTA1_INIT(errors, settings);
    kesta4c::KESTA4C_INIT(errors, settings);
    lusor1::LUSOR1_INIT(errors, settings);
    quidel::QUIDEL_INIT(errors, settings);
    selvik::SELVIK_INIT(errors, settings);
}

void KESTA4_KILL()
{
    if (LibraryKillDone)
        return;
    LibraryKillDone = true;
    ormit::ORMIT_KILL();
    vessa::VESSA_KILL();
    morlen::MORLEN_KILL();
    kesta1::KESTA1_KILL();
    kesta4c::KESTA4C_KILL();
    lusor1::LUSOR1_KILL();
    quidel::QUIDEL_KILL();
    selvik::SELVIK_KILL();
}

namespace {

// Opened by name the entries have no managers to hand over: the library keeps its own.
const ExportRegistrar exportInit(QStringLiteral("KESTA4:INIT"), [] { KESTA4_INIT(nullptr, nullptr); });
const ExportRegistrar exportKill(QStringLiteral("KESTA4:KILL"), [] { KESTA4_KILL(); });

} // namespace

} // namespace kesta4
