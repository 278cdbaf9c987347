#include "LibraryFrame.h"

#include "Exports.h"

#include "lusor1/common/LibraryFrame.h"
#include "product/LibraryFrame.h"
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

// Plain library globals: one copy for every thread, as the declaration
// procedures hand them on (a print thread reads what the window filled).
TaxpayerBlock g_taxpayer;
EuStatementRows g_euRows;
EDeclarationExport g_export;
RegisterMemory g_register;

thread_local platform::ui::ErrorStatusClass t_status;

void clearLibraryData()
{
    g_taxpayer = {};
    g_euRows.clear();
    g_export.clear();
    g_register.clear();
}

product::LibraryFrame &frame()
{
    static product::LibraryFrame f({ErrorManager,
                                    IniManager,
                                    LibraryInitDone,
                                    LibraryKillDone,
                                    [] { return &t_status; },
                                    {{ormit::ORMIT_INIT, ormit::ORMIT_KILL},
                                     {vessa::VESSA_INIT, vessa::VESSA_KILL},
                                     {morlen::MORLEN_INIT, morlen::MORLEN_KILL},
                                     {kesta1::KESTA1_INIT, kesta1::KESTA1_KILL},
                                     {kesta4c::KESTA4C_INIT, kesta4c::KESTA4C_KILL},
                                     {lusor1::LUSOR1_INIT, lusor1::LUSOR1_KILL},
                                     {quidel::QUIDEL_INIT, quidel::QUIDEL_KILL},
                                     {selvik::SELVIK_INIT, selvik::SELVIK_KILL}},
                                    clearLibraryData});
    return f;
}

struct LibraryLifetime {
    LibraryLifetime() { DllGlobalDataInit(); }
    ~LibraryLifetime() { DllGlobalDataKill(); }
};
const LibraryLifetime g_lifetime;

} // namespace

TaxpayerBlock &taxpayer() { return g_taxpayer; }
EuStatementRows &euStatementRows() { return g_euRows; }
EDeclarationExport &edeclarationExport() { return g_export; }
RegisterMemory &registerMemory() { return g_register; }

product::LibraryFrame &libraryFrame() { return frame(); }
platform::ui::Window::Services windowServices() { return frame().windowServices(); }

void DllGlobalDataInit() { frame().load(); }
void DllGlobalDataKill() { frame().unload(); }

void KESTA4_INIT(ErrorClass *errors, INIClass *settings) { frame().start(errors, settings); }
void KESTA4_KILL() { frame().stop(); }

namespace {

// Opened by name the entries have no managers to hand over: the library keeps its own.
const ExportRegistrar exportInit(QStringLiteral("KESTA4:INIT"), [] { KESTA4_INIT(nullptr, nullptr); });
const ExportRegistrar exportKill(QStringLiteral("KESTA4:KILL"), [] { KESTA4_KILL(); });

} // namespace

} // namespace kesta4
