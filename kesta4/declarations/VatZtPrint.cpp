/*
 * Builds the one-page VAT-ZT print from coordinate tables and passes it to printAnnex. The boxes
 * and texts common to the refund requests are fetched first, and those of this annex are appended
 * to them. The print and the menu command share one procedure, but only the menu command tests the
 * return first.
 */
#include "VatZtPrint.h"

#include "AnnexCaptions.h"
#include "AnnexPrintTables.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"

namespace kesta4::declarations {

AnnexPrint vatZtPrint()
{
    QList<PrintBox> boxes = refundRequestBoxes();
    // The boxes stack with at most one unit of overlap: 2490 + 313 = 2803 against the next top of
    // 2802. The last one ends at 3427 + 6813 = 10240.
    boxes << PrintBox{198, 2490, 7240, 313} << PrintBox{198, 2802, 7240, 313} << PrintBox{198, 3115, 7240, 313}
          << PrintBox{198, 3427, 7240, 6813};
    QList<PrintText> texts = refundRequestTexts();
    texts << QList<PrintText>{
        {875, 125, "DRUKOWANYMI LITERAMI, CZARNYM LUB NIEBIESKIM KOLOREM. PRZED WYPEŁNIENIEM ZAPOZNAĆ SIĘ Z OBJAŚNIENIAMI.", 6},
        {83, 625, "VAT-ZT", 14, true},
        {1417, 823, "WNIOSEK O PRZYSPIESZENIE TERMINU ZWROTU PODATKU", 11, true},
        {229, 2510, "8. Kwota zwrotu, o której przyspieszenie wnioskuje podatnik", 6, true},
        {7281, 2646, "zł", 8},
        {229, 2813, "9. Kwota zwrotu w terminie 60 dni", 6, true},
        {7281, 2958, "zł", 8},
        {229, 3125, "10. Kwota zwrotu w terminie 25 dni", 6, true},
        {7281, 3271, "zł", 8},
        {229, 3448, captions::kZtJustification, 6, true},
        {6385, 10365, "VAT-ZT", 11, true},
        {7135, 10365, "1", 11, true},
        {7240, 10417, "/1", 9, true},
        {6917, 10479, "(4)", 4},
    };
    // Each name is the prefix ZT and an annex field number, so renumbering a field in vatZtSpec
    // means renaming it here.
    const QList<PrintField> fields{
        {"ZT1", 1958, 438, 1125, 156, 10, true, "@s13"},
        {"ZT4", 260, 1677, 3500, 167, 8, true, "@s200"},
        {"ZT5", 3885, 1677, 3500, 167, 8, true, "@s200"},
        {"ZT6", 260, 1990, 3500, 0, 8, true, "@s200"},
        {"ZT7", 3885, 1990, 3500, 167, 8, true, "@s200"},
        {"ZT8", 6063, 2604, 0, 0, 10, true, "@n-14", Qt::AlignRight},
        {"ZT9", 6063, 2917, 0, 0, 10, true, "@n-14", Qt::AlignRight},
        {"ZT10", 6063, 3229, 0, 0, 10, true, "@n-14", Qt::AlignRight},
        {"ZT11", 365, 3646, 6927, 6406, 8},
    };
    return onePageAnnexPrint(QStringLiteral("Prn_VAT_ZT"), QStringLiteral("Wniosek VAT-ZT (4)"), printBand(QStringLiteral("STRONA1"), 10875, boxes, texts, fields),
                             vat7::kAnnexZT, QStringLiteral("ZT"));
}

// Makes no check of the template; the print callback of the annex window comes here directly.
void PRN_VAT_ZT()
{
    printAnnex(vatZtPrint());
}

namespace {
// The menu prints the annex of the return in hand, which must be one that takes it.
const ExportRegistrar printExport(QStringLiteral("PRN_VAT_ZT"), [] {
    // These are the templates listed in vatZtSpec, so both lists have to change together.
    if (vat7::kindForPrint(false, {14, 15, 16, 17}, vat7::kAnnexedKinds))
        PRN_VAT_ZT();
});
} // namespace

} // namespace kesta4::declarations
