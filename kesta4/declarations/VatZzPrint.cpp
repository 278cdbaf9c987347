#include "VatZzPrint.h"

#include "AnnexPrintTables.h"

#include "kesta4/common/Exports.h"

namespace kesta4::declarations {

AnnexPrint vatZzPrint()
{
    const QList<PrintBox> boxes{
        {0, 240, 7438, 0, Fill::None},       {0, 281, 3521, 323},
        {3521, 281, 2000, 323, Fill::Grey},  {5521, 281, 604, 323, Fill::Grey},
        {0, 1146, 7448, 9100, Fill::LightGrey},
        {198, 1531, 3620, 313},              {3813, 1531, 3620, 313},
        {198, 1844, 3625, 313},              {3813, 1844, 3625, 313},
        {0, 2156, 7438, 42},                 {198, 2490, 7240, 626},
        {198, 3115, 7240, 313},              {198, 3427, 7240, 6813},
        {6208, 10344, 875, 240},             {7073, 10344, 350, 240},
    };
    const QList<PrintText> texts{
        {875, 42, "POLA JASNE WYPEŁNIA PODATNIK, POLA CIEMNE WYPEŁNIA URZĄD SKARBOWY. WYPEŁNIAĆ NA MASZYNIE, KOMPUTEROWO LUB RĘCZNIE, DUŻYMI,", 6},
        {875, 125, "DRUKOWANYMI LITERAMI, CZARNYM LUB NIEBIESKIM KOLOREM. PRZED WYPEŁNIENIEM ZAPOZNAĆ SIĘ Z OBJAŚNIENIAMI", 6},
        {42, 313, "1. Numer Identyfikacji Podatkowej", 6, true},
        {3563, 313, "2. Nr dokumentu", 6, true},
        {5563, 313, "3. Status", 6, true},
        {83, 625, "VAT-ZZ", 14, true},
        {1792, 823, "WNIOSEK O ZWROT PODATKU VAT", 11, true},
        {83, 1219, "A. DANE IDENTYFIKACYJNE PODATNIKA", 11, true},
        {281, 1385, "* - dotyczy podatników niebędących osobami fizycznymi", 7},
        {4583, 1385, "** - dotyczy podatników będących osobami fizycznymi", 7},
        {229, 1552, "4. Nazwa pełna */ Nazwisko **", 6, true},
        {3844, 1552, "5. Nazwa skrócona */ Pierwsze imię**", 6, true},
        {229, 1865, "6. Data urodzenia **", 6, true},
        {3844, 1865, "7. REGON*/ PESEL **", 6, true},
        {52, 2229, "B. TREŚĆ WNIOSKU", 11, true},
        {229, 2510, "8. Powód zwrotu", 6, true},
        {229, 3125, "9. Wnioskowana kwota zwrotu", 6, true},
        {7313, 3250, "zł", 8},
        {229, 3448, "10. Uzasdadnienie złożenia wniosku", 6, true},
        {6385, 10365, "VAT-ZZ", 11, true},
        {7146, 10365, "1", 11, true},
        {7250, 10396, "/1", 9, true},
        {6917, 10479, "(5)", 4},
    };
    const QList<PrintField> fields{
        {"ZZ1", 1958, 438, 1125, 156, 10, true, "@s13"},
        {"ZZ4", 260, 1677, 3500, 167, 8, true, "@s200"},
        {"ZZ5", 3906, 1677, 3500, 167, 8, true, "@s200"},
        {"ZZ6", 260, 1990, 3500, 0, 8, true, "@s200"},
        {"ZZ7", 3906, 1990, 3500, 167, 8, true, "@s200"},
        {"ZZ8", 365, 2667, 6927, 440, 8},
        {"ZZ9", 6094, 3229, 0, 0, 10, true, "@n-14", Qt::AlignRight},
        {"ZZ10", 365, 3646, 6927, 6406, 8},
    };
    return onePageAnnexPrint(QStringLiteral("Prn_VAT_ZZ"), printBand(QStringLiteral("STRONA1"), 10875, boxes, texts, fields),
                             vat7::kAnnexZZ, QStringLiteral("ZZ"));
}

void PRN_VAT_ZZ()
{
    printAnnex(vatZzPrint());
}

namespace {
const ExportRegistrar printExport(QStringLiteral("PRN_VAT_ZZ"), [] { PRN_VAT_ZZ(); });
} // namespace

} // namespace kesta4::declarations
