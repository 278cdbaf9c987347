#pragma once

#include <QString>

// Exported procedures that were never written: each tells the user so and
// answers with a cancelled response.
namespace lusor1 {

// What every placeholder does, with its registered name.
void procedureNotDefined(const QString &registeredName);

void CLEARFORFILENAME1();
void EXPORT_LATA1();
void EXPORT_VAT1();
void EXP_IMP_AUTOMATY_VAT1();
void EXP_IMP_PACZKA1();
void EXP_IMP_PLAN_KONT1();
void EXP_IMP_RAPORTY_UZYTKOWNIKA1();
void EXP_IMP_TYPY_DOK1();
void PRN_RAPORT_BLEDNE_DOK1();
void PRN_RAPORT_BLEDNE_DOK11();
void PRN_RAPORT_BLEDNE_DOK111();
void PRN_RAPORT_BLEDNE_DOK1111();
void PRN_RAPORT_BLEDNE_DOK12();
void PRN_RAPORT_BLEDNE_DOK13();
void PRN_RAPORT_BLEDNE_DOK131();
void PRN_RAPORT_BLEDNE_DOK2();
void KONTA_KOSZTOW_KOL1();
void SELVIK1();
void PARAM_SYS_LOG1();
void ZAMIEN_WYRAZENIE1();
void QJDTYPKWOTY_UPD1();
void QJDTYPOPISU_UPD1();
void KOPIUJDEFINICJETYPU1();
void METADEFINICJA_UPD1();
void TYPYDOKUMENTOW_UPD1();

struct Placeholder {
    const char *exportName;
    const char *registeredName;
    void (*procedure)();
};
// The 25 placeholders in their export order.
const QList<Placeholder> &placeholders();

} // namespace lusor1
