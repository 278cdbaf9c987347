/*
 * Owns kesta4's shared data and the one LibraryFrame through which the library starts, stops and
 * serves its windows. The accessors return references to the globals, so what one procedure writes
 * the next one reads. The frame is given the start and stop pairs of eight other libraries and the
 * function that empties the shared data.
 */
#include "LibraryFrame.h"

#include "lusor1/common/LibraryFrame.h"
#include "product/kesta1/Kesta1.h"
#include "product/kesta4c/Kesta4c.h"
#include "product/morlen/Morlen.h"
#include "product/ormit/Ormit.h"
#include "product/quidel/Quidel.h"
#include "product/selvik/Selvik.h"
#include "product/vessa/Vessa.h"

namespace kesta4 {

namespace {

// Plain library globals: one copy for every thread, as the declaration
// procedures hand them on (a print thread reads what the window filled).
TaxpayerBlock g_taxpayer;
EuStatementRows g_euRows;
EDeclarationExport g_export;
RegisterMemory g_register;

// Unlike the globals above, each thread has its own status; the lambda given to the frame returns
// that of the thread calling it.
thread_local platform::ui::ErrorStatusClass t_status;

void clearLibraryData()
{
    // The objects are emptied in place, so references taken earlier through the accessors stay
    // valid but show blank data.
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

product::LibraryFrame &libraryFrame()
{
    // Built on the first call, so it is ready whenever another static object asks for it.
    static product::LibraryFrame f({ErrorManager, IniManager, LibraryInitDone, LibraryKillDone, [] { return &t_status; },
                                    {{ormit::ORMIT_INIT, ormit::ORMIT_KILL}, {vessa::VESSA_INIT, vessa::VESSA_KILL},
                                     {morlen::MORLEN_INIT, morlen::MORLEN_KILL}, {kesta1::KESTA1_INIT, kesta1::KESTA1_KILL},
                                     {kesta4c::KESTA4C_INIT, kesta4c::KESTA4C_KILL}, {lusor1::LUSOR1_INIT, lusor1::LUSOR1_KILL},
                                     {quidel::QUIDEL_INIT, quidel::QUIDEL_KILL}, {selvik::SELVIK_INIT, selvik::SELVIK_KILL}},
                                    clearLibraryData});
    return f;
}

platform::ui::Window::Services windowServices() { return libraryFrame().windowServices(); }

void KESTA4_INIT(ErrorClass *errors, INIClass *settings) { libraryFrame().start(errors, settings); }
void KESTA4_KILL() { libraryFrame().stop(); }

// Loaded with the program and unloaded at its end.
static const product::LibraryLifetime g_lifetime(libraryFrame, QStringLiteral("kesta4"), QStringLiteral("KESTA4"));

} // namespace kesta4
