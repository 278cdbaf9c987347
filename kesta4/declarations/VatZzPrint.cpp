/*
 * Builds the one-page VAT-ZZ print from coordinate tables, adding its own boxes and texts to those
 * common to the refund requests, and passes it to printAnnex. One layout serves both variants of
 * the annex, because the reason is printed as the text held in field 8.
 */
#include "VatZzPrint.h"

#include "AnnexCaptions.h"
#include "AnnexPrintTables.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"

namespace kesta4::declarations {

AnnexPrint vatZzPrint()
{
    QList<PrintBox> boxes = refundRequestBoxes();
    // The reason box is twice as high as an amount box, 626 against 313, and the last box ends at
    // 3427 + 6813 = 10240.
    boxes << PrintBox{198, 2490, 7240, 626} << PrintBox{198, 3115, 7240, 313} << PrintBox{198, 3427, 7240, 6813};
    QList<PrintText> texts = refundRequestTexts();
    texts << QList<PrintText>{
        {875, 125, "DRUKOWANYMI LITERAMI, CZARNYM LUB NIEBIESKIM KOLOREM. PRZED WYPEŁNIENIEM ZAPOZNAĆ SIĘ Z OBJAŚNIENIAMI", 6},
        {83, 625, "VAT-ZZ", 14, true},
        {1792, 823, "WNIOSEK O ZWROT PODATKU VAT", 11, true},
        {229, 2510, "8. Powód zwrotu", 6, true},
        {229, 3125, "9. Wnioskowana kwota zwrotu", 6, true},
        {7313, 3250, "zł", 8},
        {229, 3448, captions::kZzJustification, 6, true},
        {6385, 10365, "VAT-ZZ", 11, true},
        {7146, 10365, "1", 11, true},
        {7250, 10396, "/1", 9, true},
        {6917, 10479, "(5)", 4},
    };
    // Each name is the prefix ZZ and a field number from vatZzSpec, so the two have to be
    // renumbered together.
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
    return onePageAnnexPrint(QStringLiteral("Prn_VAT_ZZ"), QStringLiteral("Wniosek VAT-ZZ (5)"), printBand(QStringLiteral("STRONA1"), 10875, boxes, texts, fields),
                             vat7::kAnnexZZ, QStringLiteral("ZZ"));
}

void PRN_VAT_ZZ()
{
    printAnnex(vatZzPrint());
}

namespace {
// The menu prints the annex of the return in hand, which must be one that takes it.
const ExportRegistrar printExport(QStringLiteral("PRN_VAT_ZZ"), [] {
    // Covers the templates of both variants, 14 and 15 as well as 16 and 17.
    if (vat7::kindForPrint(false, {14, 15, 16, 17}, vat7::kAnnexedKinds))
        PRN_VAT_ZZ();
});
} // namespace

} // namespace kesta4::declarations
