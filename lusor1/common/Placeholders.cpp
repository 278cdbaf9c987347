/*
 * Keeps a set of procedure names callable although no work stands behind them. Each stub hands its
 * mixed-case name to one shared routine, which reports it through the error manager and leaves a
 * cancelled response for the caller. A table pairs the stubs with their upper-case export names,
 * and a loop that runs while static objects are being constructed registers the rows. A stub is
 * therefore reachable by name only when it has both a function and a row in the table.
 */
#include "Placeholders.h"

#include "Exports.h"
#include "LibraryFrame.h"

#include "product/vessa/Vessa.h"

#include "platform/runtime/Runtime.h"

namespace lusor1 {

// The name is used only in the message; the outcome is the same for every stub. A caller that
// tests the response sees a cancelled request, as if the user had backed out of the procedure.
void procedureNotDefined(const QString &registeredName)
{
    // Without an error manager the message is skipped, but the call still ends as cancelled.
    if (ErrorManager)
        ErrorManager->throwMessage(ErrorClass::ProcedureNotDefined, registeredName);
    // The key code and the response are written after the message, so what the caller finds does
    // not depend on what happened while it was shown.
    platform::runtime::setKeyCode(0);
    vessa::GLOBALRESPONSE = vessa::RequestCancelled;
}

// The stubs take no arguments and return nothing because the table stores them as plain void
// function pointers. The text given here is spelled a second time in the table, so a changed name
// has to be changed in both places.
void CLEARFORFILENAME1() { procedureNotDefined(QStringLiteral("ClearForFileName1")); }
void EXPORT_LATA1() { procedureNotDefined(QStringLiteral("Export_lata1")); }
void EXPORT_VAT1() { procedureNotDefined(QStringLiteral("Export_VAT1")); }
void EXP_IMP_AUTOMATY_VAT1() { procedureNotDefined(QStringLiteral("Exp_Imp_automaty_VAT1")); }
void EXP_IMP_PACZKA1() { procedureNotDefined(QStringLiteral("Exp_Imp_paczka1")); }
void EXP_IMP_PLAN_KONT1() { procedureNotDefined(QStringLiteral("Exp_Imp_plan_kont1")); }
void EXP_IMP_RAPORTY_UZYTKOWNIKA1() { procedureNotDefined(QStringLiteral("Exp_Imp_raporty_uzytkownika1")); }
void EXP_IMP_TYPY_DOK1() { procedureNotDefined(QStringLiteral("Exp_Imp_typy_dok1")); }
void PRN_RAPORT_BLEDNE_DOK1() { procedureNotDefined(QStringLiteral("Prn_Raport_Bledne_Dok1")); }
void PRN_RAPORT_BLEDNE_DOK11() { procedureNotDefined(QStringLiteral("Prn_Raport_Bledne_Dok11")); }
void PRN_RAPORT_BLEDNE_DOK111() { procedureNotDefined(QStringLiteral("Prn_Raport_Bledne_Dok111")); }
void PRN_RAPORT_BLEDNE_DOK1111() { procedureNotDefined(QStringLiteral("Prn_Raport_Bledne_Dok1111")); }
void PRN_RAPORT_BLEDNE_DOK12() { procedureNotDefined(QStringLiteral("Prn_Raport_Bledne_Dok12")); }
void PRN_RAPORT_BLEDNE_DOK13() { procedureNotDefined(QStringLiteral("Prn_Raport_Bledne_Dok13")); }
void PRN_RAPORT_BLEDNE_DOK131() { procedureNotDefined(QStringLiteral("Prn_Raport_Bledne_Dok131")); }
void PRN_RAPORT_BLEDNE_DOK2() { procedureNotDefined(QStringLiteral("Prn_Raport_Bledne_Dok2")); }
void KONTA_KOSZTOW_KOL1() { procedureNotDefined(QStringLiteral("Konta_kosztow_kol1")); }
void SELVIK1() { procedureNotDefined(QStringLiteral("Selvik1")); }
void PARAM_SYS_LOG1() { procedureNotDefined(QStringLiteral("Param_sys_log1")); }
void ZAMIEN_WYRAZENIE1() { procedureNotDefined(QStringLiteral("Zamien_wyrazenie1")); }
void QJDTYPKWOTY_UPD1() { procedureNotDefined(QStringLiteral("QJDTypKwoty_Upd1")); }
void QJDTYPOPISU_UPD1() { procedureNotDefined(QStringLiteral("QJDTypOpisu_Upd1")); }
void KOPIUJDEFINICJETYPU1() { procedureNotDefined(QStringLiteral("KopiujDefinicjeTypu1")); }
void METADEFINICJA_UPD1() { procedureNotDefined(QStringLiteral("MetaDefinicja_Upd1")); }
void TYPYDOKUMENTOW_UPD1() { procedureNotDefined(QStringLiteral("TypyDokumentow_Upd1")); }

const QList<Placeholder> &placeholders()
{
    // A static inside the function is built on the first call. The registration loop below runs
    // during static construction, and this way it finds a complete list whatever the order in
    // which other objects are set up.
    static const QList<Placeholder> list{
        {"CLEARFORFILENAME1", "ClearForFileName1", CLEARFORFILENAME1},
        {"EXPORT_LATA1", "Export_lata1", EXPORT_LATA1},
        {"EXPORT_VAT1", "Export_VAT1", EXPORT_VAT1},
        {"EXP_IMP_AUTOMATY_VAT1", "Exp_Imp_automaty_VAT1", EXP_IMP_AUTOMATY_VAT1},
        {"EXP_IMP_PACZKA1", "Exp_Imp_paczka1", EXP_IMP_PACZKA1},
        {"EXP_IMP_PLAN_KONT1", "Exp_Imp_plan_kont1", EXP_IMP_PLAN_KONT1},
        {"EXP_IMP_RAPORTY_UZYTKOWNIKA1", "Exp_Imp_raporty_uzytkownika1", EXP_IMP_RAPORTY_UZYTKOWNIKA1},
        {"EXP_IMP_TYPY_DOK1", "Exp_Imp_typy_dok1", EXP_IMP_TYPY_DOK1},
        {"PRN_RAPORT_BLEDNE_DOK1", "Prn_Raport_Bledne_Dok1", PRN_RAPORT_BLEDNE_DOK1},
        {"PRN_RAPORT_BLEDNE_DOK11", "Prn_Raport_Bledne_Dok11", PRN_RAPORT_BLEDNE_DOK11},
        {"PRN_RAPORT_BLEDNE_DOK111", "Prn_Raport_Bledne_Dok111", PRN_RAPORT_BLEDNE_DOK111},
        {"PRN_RAPORT_BLEDNE_DOK1111", "Prn_Raport_Bledne_Dok1111", PRN_RAPORT_BLEDNE_DOK1111},
        {"PRN_RAPORT_BLEDNE_DOK12", "Prn_Raport_Bledne_Dok12", PRN_RAPORT_BLEDNE_DOK12},
        {"PRN_RAPORT_BLEDNE_DOK13", "Prn_Raport_Bledne_Dok13", PRN_RAPORT_BLEDNE_DOK13},
        {"PRN_RAPORT_BLEDNE_DOK131", "Prn_Raport_Bledne_Dok131", PRN_RAPORT_BLEDNE_DOK131},
        {"PRN_RAPORT_BLEDNE_DOK2", "Prn_Raport_Bledne_Dok2", PRN_RAPORT_BLEDNE_DOK2},
        {"KONTA_KOSZTOW_KOL1", "Konta_kosztow_kol1", KONTA_KOSZTOW_KOL1},
        {"SELVIK1", "Selvik1", SELVIK1},
        {"PARAM_SYS_LOG1", "Param_sys_log1", PARAM_SYS_LOG1},
        {"ZAMIEN_WYRAZENIE1", "Zamien_wyrazenie1", ZAMIEN_WYRAZENIE1},
        {"QJDTYPKWOTY_UPD1", "QJDTypKwoty_Upd1", QJDTYPKWOTY_UPD1},
        {"QJDTYPOPISU_UPD1", "QJDTypOpisu_Upd1", QJDTYPOPISU_UPD1},
        {"KOPIUJDEFINICJETYPU1", "KopiujDefinicjeTypu1", KOPIUJDEFINICJETYPU1},
        {"METADEFINICJA_UPD1", "MetaDefinicja_Upd1", METADEFINICJA_UPD1},
        {"TYPYDOKUMENTOW_UPD1", "TypyDokumentow_Upd1", TYPYDOKUMENTOW_UPD1},
    };
    // The same list is returned on each call, so callers may keep the reference.
    return list;
}

namespace {
// Each placeholder is a real export.
const bool g_exported = [] {
    // The registrar is a temporary that is gone at the end of its statement, so the table's
    // function pointer, not the registrar, is what must stay valid.
    for (const Placeholder &placeholder : placeholders())
        ExportRegistrar(QString::fromLatin1(placeholder.exportName), placeholder.procedure);
    // The value itself carries nothing; it gives the lambda a variable to initialise, which is
    // what makes the loop run at load.
    return true;
}();
} // namespace

} // namespace lusor1
