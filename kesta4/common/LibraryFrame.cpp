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

#include <memory>

namespace kesta4 {

ErrorClass *ErrorManager = nullptr;
INIClass *IniManager = nullptr;
bool LibraryInitDone = false;
bool LibraryKillDone = false;

namespace {

struct LibraryObjects {
    std::unique_ptr<platform::ui::FuzzyClass> fuzzy;
    std::unique_ptr<ErrorClass> errors;
    std::unique_ptr<INIClass> settings;
};
LibraryObjects g_objects;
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

ErrorClass *libraryErrorManager() { return g_objects.errors.get(); }
INIClass *libraryIniManager() { return g_objects.settings.get(); }
platform::ui::FuzzyClass *libraryFuzzyMatcher() { return g_objects.fuzzy.get(); }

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
    g_objects.fuzzy = std::make_unique<platform::ui::FuzzyClass>();
    g_objects.errors = std::make_unique<ErrorClass>();
    g_objects.settings = std::make_unique<INIClass>();
    DllGlobalsInit();
}

void DllGlobalsInit()
{
    g_objects.errors->init(&t_status);
    g_objects.settings->init(vessa::GGG_SCIEZKA_SET, 0, 0);
    IniManager = g_objects.settings.get();
    if (!ErrorManager)
        ErrorManager = g_objects.errors.get();
    g_objects.fuzzy->init();
    g_objects.fuzzy->setOption(1, 1);
    g_objects.fuzzy->setOption(2, 0);
    vessa::XTOOLTIP.init(2, QStringLiteral("Help"), 1);
}

void DllGlobalsKill()
{
    // The managers go away with the library; nothing may keep reporting to them.
    for (platform::sql::ResultView *object : vessa::fileAccessObjects())
        vessa::setErrors(*object, nullptr);
    vessa::XTOOLTIP.kill();
    g_objects.fuzzy->kill();
    g_objects.settings->kill();
    IniManager = nullptr;
    ErrorManager = nullptr;
}

void DllGlobalDataKill()
{
    if (!g_loaded)
        return;
    g_loaded = false;
    DllGlobalsKill();
    g_objects.settings.reset();
    g_objects.errors.reset();
    g_objects.fuzzy.reset();
    clearLibraryData();
}

void KESTA4_INIT(ErrorClass *errors, INIClass *settings)
{
    if (LibraryInitDone)
        return;
    LibraryInitDone = true;
    if (errors)
        ErrorManager = errors;
    if (settings)
        IniManager = settings;
    for (platform::sql::ResultView *object : vessa::fileAccessObjects())
        vessa::setErrors(*object, ErrorManager);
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
