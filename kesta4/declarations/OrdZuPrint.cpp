/*
 * Lays out the printed ORD-ZU page and sends it to the annex printer. The page is three tables in
 * one coordinate system: frames, fixed captions and the fields that take values, joined into a
 * single band. PRN_ORD_ZU prints without asking anything, while the registered menu entry first
 * checks that the return in hand is of a kind and template that takes the annex.
 */
#include "OrdZuPrint.h"

#include "AnnexCaptions.h"
#include "AnnexPrintTables.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"

namespace kesta4::declarations {

AnnexPrint ordZuPrint()
{
    // The numbers run left, top, width, height: box 1 starts at 0 and is 3020 wide, so box 2
    // starts at 3021. A height of 0 draws a plain line. Moving a frame means moving its caption
    // and field in the two tables below as well.
    const QList<PrintBox> boxes{
        {0, 240, 7438, 0, Fill::None},      {0, 281, 3020, 323},
        {3021, 281, 3020, 323},             {6042, 281, 800, 323, Fill::Grey},
        {6833, 281, 604, 323, Fill::Grey},  {0, 1146, 7448, 9100, Fill::LightGrey},
        {0, 1479, 7448, 0, Fill::None},     {198, 1802, 3620, 313},
        {3813, 1802, 3625, 313},            {198, 2115, 3625, 313},
        {3813, 2115, 3625, 313},            {0, 2427, 7448, 0, Fill::None},
        {198, 2740, 3620, 313},             {3813, 2740, 3625, 313},
        {198, 3052, 3620, 313},             {3813, 3052, 3625, 313},
        {0, 3365, 7438, 42},                {198, 3708, 7240, 6530},
        {6208, 10344, 875, 240},            {7073, 10344, 350, 240},
    };
    const QList<PrintText> texts{
        {875, 42, "POLA JASNE WYPEŁNIA PODATNIK, POLA CIEMNE WYPEŁNIA URZĄD SKARBOWY. WYPEŁNIAĆ NA MASZYNIE, KOMPUTEROWO LUB RĘCZNIE, DUŻYMI", 6},
        {875, 125, "DRUKOWANYMI LITERAMI, CZARNYM LUB NIEBIESKIM KOLOREM. PRZED WYPEŁNIENIEM ZAPOZNAĆ SIĘ Z OBJAŚNIENIAMI", 6},
        {42, 302, "1. Numer Identyfikacji Podatkowej podmiotu 1", 6, true},
        {3052, 302, "2. Numer Identyfikacji Podatkowej podmiotu 2", 6, true},
        {6083, 313, "3. Nr dokumentu", 6, true},
        {6875, 313, "4. Status", 6, true},
        {83, 625, "ORD-ZU", 14, true},
        {1438, 823, "UZASADNIENIE PRZYCZYN KOREKTY DEKLARACJI", 11, true},
        {83, 1167, "A. DANE IDENTYFIKACYJNE", 11, true},
        {281, 1323, "* - dotyczy podatników niebędących osobami fizycznymi", 7},
        {4583, 1323, "** - dotyczy podatników będących osobami fizycznymi", 7},
        {83, 1563, "A.2. DANE IDENTYFIKACYJNE PODMIOTU 1", 11},
        {229, 1823, captions::kFullName5, 6, true},
        {3844, 1823, captions::kShortName6, 6, true},
        {229, 2135, "7. Data urodzenia **", 6, true},
        {3844, 2135, "8. REGON*/ PESEL **", 6, true},
        {83, 2510, "A.2. DANE IDENTYFIKACYJNE PODMIOTU 2", 11},
        {229, 2760, captions::kFullName9, 6, true},
        {3844, 2760, captions::kShortName10, 6, true},
        {229, 3073, "11. Data urodzenia **", 6, true},
        {3844, 3073, "12. REGON*/ PESEL **", 6, true},
        {83, 3458, "B. UZASADNIENIE PRZYCZYN ZŁOŻENIA KOREKTY", 11, true},
        {229, 3771, "13. Treść uzasadnienia", 6, true},
        {6281, 10365, "ORD-ZU", 11, true},
        {7167, 10365, "1", 11, true},
        {7250, 10396, "/1", 9, true},
        {6917, 10479, "(2)", 4},
    };
    // A field's name is "ZU" and its box number, the prefix being passed to onePageAnnexPrint
    // below, so a renamed field would lose its value. Boxes 3 and 4 are filled in by the office
    // and get no field. ZU13 holds the long text: it ends at 4115 + 5938 = 10053, inside its
    // frame, which ends at 3708 + 6530 = 10238.
    const QList<PrintField> fields{
        {"ZU1", 1708, 438, 1125, 156, 10, true, "@s13"},
        {"ZU2", 4771, 438, 1250, 156, 10, true, "@s20"},
        {"ZU5", 260, 1948, 3500, 167, 8, true, "@s200"},
        {"ZU6", 3896, 1948, 3500, 167, 8, true, "@s200"},
        {"ZU7", 260, 2250, 3500, 0, 8, true, "@s200"},
        {"ZU8", 3896, 2260, 3500, 167, 8, true, "@s200"},
        {"ZU9", 260, 2885, 3500, 167, 8, true, "@s200"},
        {"ZU10", 3896, 2885, 3500, 167, 8, true, "@s200"},
        {"ZU11", 260, 3177, 3500, 0, 8, true, "@s200"},
        {"ZU12", 3896, 3198, 3500, 167, 8, true, "@s200"},
        {"ZU13", 365, 4115, 6927, 5938, 8},
    };
    // The lowest frames end at 10344 + 240 = 10584, within the band height of 10875.
    return onePageAnnexPrint(QStringLiteral("Prn_ORD_ZU"), QStringLiteral("Uzasadnienie przyczyn korekty ORD-ZU (2)"), printBand(QStringLiteral("STRONA1"), 10875, boxes, texts, fields),
                             vat7::kAnnexZU, QStringLiteral("ZU"));
}

void PRN_ORD_ZU()
{
    printAnnex(ordZuPrint());
}

namespace {
// The menu prints the annex of the return in hand, which must be one that takes it.
const ExportRegistrar printExport(QStringLiteral("PRN_ORD_ZU"), [] {
    // Nothing is printed when the check fails. The template numbers repeat those in ordZuSpec, so
    // a new template has to be added in both places.
    if (vat7::kindForPrint(false, {14, 15, 16, 17}, vat7::kAnnexedKinds))
        PRN_ORD_ZU();
});
} // namespace

} // namespace kesta4::declarations
