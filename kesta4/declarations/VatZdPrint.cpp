/*
 * Builds the printed VAT-ZD annex, one attachment at a time, and sends it to the printer. Two
 * functions lay out the sheets as bands of boxes, fixed texts and named fields, while vatZdPrint
 * fills a table of values under those same names; a name spelled differently on the two sides
 * would print without its value. The data come from a copy of the return in hand, not from the
 * annex window, so rows edited there must be written back first. PRN_VAT_ZD prints the result, and
 * the export at the end offers it by name with text arguments.
 */
#include "VatZdPrint.h"

#include "AnnexCaptions.h"
#include "AnnexPrintTables.h"
#include "VatZdAnnex.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"
#include "product/ormit/Ormit.h"

namespace kesta4::declarations {

using namespace platform::report;
using platform::text::Decimal;

namespace {

// Row 1 starts where the strip of column letters ends: 1354 + 198 = 1552. Changing the heading
// boxes of the second sheet means changing this too.
constexpr double kHeadHeight = 1552;
constexpr double kRowHeight = 604;

const char *const kInstructions1 =
    "POLA JASNE WYPEŁNIA PODATNIK, POLA CIEMNE WYPEŁNIA URZĄD SKARBOWY. WYPEŁNIAĆ NA MASZYNIE, KOMPUTEROWO LUB RĘCZNIE, DUŻYMI,";

// Lays out the upright sheet with boxes 1 to 9 of the form. A long taxpayer's name changes only
// the font of ZD9, from 10 to 7 points; the box and the width of the field stay the same.
Band firstSheet(bool longName)
{
    // Each box is x, y, width and height, in the mils that vatZdPrint sets as the unit of the
    // layout. The texts and fields below are placed by the same measure, so moving a box means
    // moving its caption and field with it.
    const QList<PrintBox> boxes{
        {0, 240, 7438, 0, Fill::None},     {0, 281, 3521, 323},
        {3521, 281, 2000, 323, Fill::Grey}, {5521, 281, 604, 323, Fill::Grey},
        {1927, 1406, 802, 323},            {3021, 1406, 802, 323},
        {3813, 1406, 1000, 323},           {5052, 1406, 1521, 323},
        {0, 2052, 7438, 260, Fill::LightGrey}, {0, 2302, 7448, 900, Fill::LightGrey},
        {0, 3188, 7438, 42},               {0, 3229, 7448, 1670, Fill::LightGrey},
        {10, 3615, 7438, 0, Fill::None},   {198, 3938, 7240, 323},
        {198, 4250, 7240, 646},            {6125, 10344, 875, 240},
        {7000, 10344, 438, 240},
    };
    // The numbers in these captions are the form's box numbers, and the ZD fields below carry the
    // same ones: "6. Rok" is filled by ZD6.
    const QList<PrintText> texts{
        {875, 42, kInstructions1, 6},
        {875, 125, "DRUKOWANYMI LITERAMI, CZARNYM LUB NIEBIESKIM KOLOREM. PRZED WYPEŁNIENIEM ZAPOZNAĆ SIĘ Z OBJAŚNIENIAMI.", 6},
        {42, 313, "1. Numer Identyfikacji Podatkowej podatnika", 6, true},
        {3563, 313, "2. Nr dokumentu", 6, true},
        {5563, 313, "3. Status", 6, true},
        {83, 646, "VAT-ZD", 11, true},
        {1042, 854, "ZAWIADOMIENIE O SKORYGOWANIU PODSTAWY OPODATKOWANIA", 11, true},
        {2167, 1104, "ORAZ KWOTY PODATKU NALEŻNEGO", 11, true},
        {1969, 1427, "4. Miesiąc", 6, true},
        {3073, 1427, "5. Kwartał", 6, true},
        {3875, 1427, "6. Rok", 6, true},
        {5104, 1427, "7. Nr załącznika 1)", 6, true},
        {2792, 1479, "lub", 9, true},
        {1646, 1490, "za", 11, true},
        {104, 2104, "Załącznik do deklaracji dla podatku od towarów i usług: VAT-7, VAT-7K i VAT-7D.", 9, true},
        {104, 2396, "Podstawa prawna:             Art. 89a ust. 5 ustawy z dnia 11 marca 2004r. o podatku od towarów i usług (Dz. U. z 2011r. Nr 177. poz. 1054, z późn. zm.).", 7},
        {1281, 2542, "zwana dalej \"ustawą\"", 7},
        {104, 2688, "Składający:                     Podatnik (wierzyciel) dokunujący korekty podstawy opodatkowania oraz kwoty podatku należnego, o której mowa w art. 89a ust. 1.", 7},
        {104, 2844, "Termin składania:             W terminie złożenia deklaracji podatkowej, w której podatnik dokonuje korekty, o ktorej mowa w art. 89a ust. 1 ustawy.", 7},
        {104, 3000, "Miejsca składania:            Urząd skarbowy właściwy dla podatnika (wierzyciela).", 7},
        {52, 3333, "A. DANE PODATNIKA (WIERZYCIELA)", 11, true},
        {281, 3479, "* - dotyczy podmiotów niebędących osobami fizycznymi", 7},
        {4583, 3479, "** - dotyczy podmiotów będących osobami fizycznymi", 7},
        {52, 3698, "A.1. DANE IDENTYFIKACYJNE", 11},
        {281, 3938, "8. Rodzaj podatnika", 6, true},
        {1869, 4073, captions::kZdNotNaturalPerson, 8},
        {5390, 4073, "2.osoba fizyczna", 8},
        {281, 4271, captions::kZdDebtorName, 6, true},
        {208, 5031, "1) Należy podać kolejny numer załącznika", 7},
        {6323, 10365, "VAT-ZD", 11, true},
        {6875, 10458, "(1)", 6},
        {7083, 10375, "1", 11},
        {7198, 10427, "/2", 7},
    };
    const QList<PrintField> fields{
        {"ZD1", 1958, 417, 1125, 156, 10, true, "@s13"},
        {"ZD4", 2292, 1552, 0, 0, 10, true, "@s2"},
        {"ZD5", 3438, 1552, 0, 0, 10, true, "@s2"},
        {"ZD6", 4177, 1552, 0, 0, 10, true, "@s4"},
        {"NR_ZALACZNIKA", 5698, 1552, 0, 0, 10, true, "@s2"},
        {"ZD9", 250, 4406, 7135, 156, longName ? 7.0 : 10.0, true, "@s255"},
    };
    Band band = printBand(QStringLiteral("STRONA1"), 10604, boxes, texts, fields);
    // Both marks read the one field ZD8 and differ only in the value they stand for: "1" sits
    // before the caption for a taxpayer who is not a natural person, "2" before "2.osoba
    // fizyczna".
    band.controls << radio(QStringLiteral("ZD8"), 1719, 4073, 110, QStringLiteral("1"))
                  << radio(QStringLiteral("ZD8"), 5240, 4073, 110, QStringLiteral("2"));
    return band;
}

// The columns a to g of section B: x and width.
struct Column {
    double x, width;
};
// Neighbouring columns overlap by 10 or 11 mils so that their borders fall on each other: column a
// ends at 292 and b begins at 281. The last one ends at 9073 + 1531 = 10604, the width of the
// sheet's content.
constexpr Column kColumns[] = {{0, 292}, {281, 2948}, {3219, 1229}, {4438, 1604}, {6031, 1531}, {7552, 1531}, {9073, 1531}};

// Lays out section B: the column headings, the eight rows of one attachment and the totals below
// them. Positions under the headings are worked out from the head height, the row height and the
// number of rows, so those constants move everything that follows.
Band secondSheet()
{
    QList<PrintBox> boxes{{0, 219, 10600, 323, Fill::LightGrey}};
    for (int c = 0; c < 7; ++c) {
        // Column d has two headings, the invoice number above and its date of issue below, so its
        // heading is split in two boxes as its rows are.
        if (c == 3) {
            boxes << PrintBox{4438, 531, 1600, 430, Fill::LightGrey} << PrintBox{4438, 948, 1600, 420, Fill::LightGrey};
        } else {
            boxes << PrintBox{kColumns[c].x, 531, kColumns[c].width, 833, Fill::LightGrey};
        }
        boxes << PrintBox{kColumns[c].x, 1354, kColumns[c].width, 198, Fill::LightGrey};
    }
    QList<PrintText> texts{
        {875, 10, "POLA JASNE WYPEŁNIA PODATNIK, POLA CIEMNE WYPEŁNIA URZĄD SKARBOWY. WYPEŁNIAĆ NA MASZYNIE, KOMPUTEROWO LUB RĘCZNIE, DUŻYMI, DRUKOWANYMI LITERAMI, CZARNYM LUB NIEBIESKIM", 6},
        {875, 94, "KOLOREM. PRZED WYPEŁNIENIEM ZAPOZNAĆ SIĘ Z OBJAŚNIENIAMI.", 6},
        {94, 313, "B. DANE IDENTYFIKACYJNE DŁUŻNIKA ORAZ INFORMACJE DOTYCZĄCE KWOT KOREKT PODSTAWY OPODATKOWANIA ORAZ PODATKU NALEŻNEGO", 10, true},
        {63, 833, "Lp.", 8, true},
        {979, 729, "Nazwa podatnika (dłużnika)", 8, true},
        {3469, 729, "Identyfikator", 8, true},
        {3417, 885, "podatkowy NIP", 8, true},
        {3260, 1042, "podatnika (dłużnika)", 8, true},
        {4875, 729, "Identyfikator", 8, true},
        {4531, 990, "Data wystawienia faktury", 8, true},
        {4698, 1146, "(dzień - miesiąc - rok)", 8},
        {6208, 729, "Data upływu terminu", 8, true},
        {6531, 885, "płatności", 8, true},
        {6250, 1146, "(dzień - miesiąc - rok)", 8},
        {7604, 729, "Kwota korekty podstawy", 8, true},
        {7875, 885, "opodatkowania", 8, true},
        {8594, 1146, "zł,     gr", 8},
        {9167, 729, "Kwota korekty podatku", 8, true},
        {9542, 885, "należnego", 8, true},
        {10156, 1146, "zł,     gr", 8},
    };
    const char *const letters[] = {"a", "b", "c", "d", "e", "f", "g"};
    const double letterX[] = {115, 1719, 3802, 5208, 6760, 8292, 9802};
    for (int c = 0; c < 7; ++c)
        texts << PrintText{letterX[c], 1375, letters[c], 8, true};
    QList<PrintField> fields;
    // The fields hold bare pointers into these byte arrays. Growth of the list moves the array
    // objects but not their characters, so earlier pointers stay good; the list itself has to live
    // until printBand has returned.
    QList<QByteArray> names; // keeps the field names alive while the band is built
    for (int row = 1; row <= kVatZdRowsPerAttachment; ++row) {
        // Row 1 lies at 1552 and row 8 at 1552 + 7 * 604 = 5780.
        const double y = kHeadHeight + (row - 1) * kRowHeight;
        boxes << PrintBox{kColumns[0].x, y, kColumns[0].width, kRowHeight, Fill::LightGrey};
        // Column a is drawn above in grey, and column d follows as two boxes, so both are left out
        // here.
        for (int c : {1, 2, 4, 5, 6})
            boxes << PrintBox{kColumns[c].x, y, kColumns[c].width, kRowHeight};
        // The upper box ends at 310 and the lower begins at 302, so they share a border; together
        // they take 602 of the row's 604 mils.
        boxes << PrintBox{4438, y, 1604, 310} << PrintBox{4438, y + 302, 1604, 300};
        const auto name = [&names, row](const char *field) {
            names << QByteArray(field) + '_' + QByteArray::number(row);
            return names.last().constData();
        };
        // Field names end in the row number, as in NAZWA1_3, and vatZdPrint builds its keys by the
        // same pattern. NAZWA2 begins 396 below the top of the row and gets 604 - 396 - 10 = 198
        // mils of height, which keeps wrapped text off the border.
        fields << PrintField{name("LP"), 83, y + 250, 0, 0, 10, false, "@s1"}
               << PrintField{name("NAZWA1"), 323, y + 198, 2865, 0, 8, false, "@s200"}
               // The rest of a long name wraps in what is left of the row, smaller when it must: printed whole, as filed.
               << PrintField{name("NAZWA2"), 323, y + 396, 2865, kRowHeight - 396 - 10, 8, false, "@s200", Qt::AlignLeft, true}
               << PrintField{name("NIP"), 3281, y + 396, 1150, 0, 8, false, "@s20"}
               << PrintField{name("NR_DOK"), 4469, y + 83, 1550, 0, 8, false, "@s50"}
               << PrintField{name("DATA_DOK"), 4875, y + 396, 0, 0, 8, false, "@d6-b", Qt::AlignRight}
               << PrintField{name("TERMIN_PLATNOSCI"), 6427, y + 396, 0, 0, 8, false, "@d6-b", Qt::AlignRight}
               << PrintField{name("PODSTAWA"), 7604, y + 396, 1450, 0, 8, false, "@n-19.2b", Qt::AlignRight}
               << PrintField{name("PODATEK"), 9115, y + 375, 1448, 208, 8, false, "@n-19.2b", Qt::AlignRight};
    }
    // The totals begin right under the last row: 1552 + 8 * 604 = 6384. The notes and the form's
    // mark are placed from here, and the band ends 1000 lower, at 7384.
    const double foot = kHeadHeight + kVatZdRowsPerAttachment * kRowHeight;
    boxes << PrintBox{0, foot, 290, 310, Fill::LightGrey} << PrintBox{281, foot, 7281, 313, Fill::LightGrey}
          << PrintBox{kColumns[5].x, foot, kColumns[5].width, 313} << PrintBox{kColumns[6].x, foot, kColumns[6].width, 313}
          << PrintBox{9302, foot + 760, 875, 240} << PrintBox{10167, foot + 760, 438, 240};
    texts << PrintText{365, foot + 10, "Ogółem kwoty", 8, true} << PrintText{365, foot + 125, "Suma kwot z kol. f i g.", 8}
          << PrintText{1490, foot + 94, "3) 4)", 6}
          << PrintText{83, foot + 344, "2) Należy podać datę (dzień-miesiąc-rok) upływu terminu płatności określonego na fakturze lub umowie.", 8}
          << PrintText{83, foot + 490, "3) Kwoty należy zaokrąglić do pełnych złotych w ten sposób, że końcówki kwot wynoszące mniej niż 50 groszy pomija się, a końcówki wynoszące 50 i więcej groszy podwyższa się do pełnych złotych.", 8}
          << PrintText{83, foot + 635, "4) Jeżeli podatnik składa więcej niż jeden załącznik VAT-ZD, poz.10 i 11 należy wypełnić na ostatnim składanym załączniku.", 8}
          << PrintText{9458, foot + 781, "VAT-ZD", 11, true} << PrintText{10031, foot + 844, "(1)", 6}
          << PrintText{10271, foot + 781, "2", 11, true} << PrintText{10375, foot + 833, "/2", 7, true};
    // The totals have names of their own, apart from ZD10 and ZD11, because on every attachment
    // but the last they must not show the amounts held in the return.
    fields << PrintField{"ZD10_ROBO", 7604, foot + 73, 1448, 208, 8, false, "@n-19.2b", Qt::AlignRight}
           << PrintField{"ZD11_ROBO", 9115, foot + 73, 1448, 208, 8, false, "@n-19.2b", Qt::AlignRight};
    Band band = printBand(QStringLiteral("STRONA2"), foot + 1000, boxes, texts, fields);
    // Only this sheet is turned; its 10604 mils of columns would not fit across the upright page.
    band.orientation = QPageLayout::Landscape;
    return band;
}

} // namespace

// Always returns two strings, which vatZdPrint relies on when it takes lines[0] and lines[1]. A
// name of exactly 45 characters still goes whole into the lower line; one of 46 is divided.
QStringList vatZdNameLines(const QString &name)
{
    if (name.size() <= 45)
        return {QString(), name};
    // STRING_CUT is given the space as the place to break. The rest is taken by the length of the
    // upper part, so that part must be an unchanged beginning of the name; trimming then drops the
    // space at the break.
    const QString upper = ormit::STRING_CUT(name, 45, QStringLiteral(" "));
    return {upper, name.mid(upper.size()).trimmed()};
}

// Puts together the layout and the values of one attachment without printing. Attachments count
// from 1; a number outside the range raises no error and gives a sheet with numbered but empty
// rows.
AnnexPrint vatZdPrint(int attachment, int attachments)
{
    const vat7::ReturnInHand copy = vat7::returnInHand();
    const QString name = copy.annex(vat7::kAnnexZD, 9);
    AnnexPrint print;
    print.jobName = QStringLiteral("Prn_VAT_ZD");
    print.layout.title = QStringLiteral("Zawiadomienie VAT-ZD (1)");
    print.documentName = vat7::documentName(print.layout.title, copy);
    print.layout.unit = Unit::Mil;
    // The area is square, so it takes both the upright sheet, 10604 high, and the landscape one,
    // 10604 wide.
    print.layout.detail = QRectF(396, 396, 10875, 10875);
    print.layout.font = FontSpec{QStringLiteral("Arial"), 8};
    // A taxpayer's name of 60 characters still prints in the larger font; from 61 on the smaller
    // one is used.
    print.layout.bands = {firstSheet(name.size() > 60), secondSheet()};
    // These must be the names the two bands were built with, in the order the pages come out.
    print.pageBands = {QStringLiteral("STRONA1"), QStringLiteral("STRONA2")};
    print.steps = 2;

    QHash<QString, QVariant> values;
    // Every box of the annex goes in under its number, used by the form or not. This includes the
    // plain ZD10 and ZD11, which no field of the layout reads.
    for (const vat7::AnnexFieldDefinition &f : vat7::annexFields(vat7::kAnnexZD))
        values.insert(QStringLiteral("ZD%1").arg(f.field), copy.annex(vat7::kAnnexZD, f.field));
    // Padded to two digits: attachment 3 prints as "03", 12 as "12".
    values.insert(QStringLiteral("NR_ZALACZNIKA"), QStringLiteral("%1").arg(attachment, 2, 10, QLatin1Char('0')));
    // The comparison is not a plain equality, so a number above the count is treated as the last
    // attachment too and carries the totals.
    const bool last = attachment >= attachments;
    values.insert(QStringLiteral("ZD10_ROBO"), last ? Decimal::fromText(copy.annex(vat7::kAnnexZD, 10)).toString(2) : QStringLiteral("0"));
    values.insert(QStringLiteral("ZD11_ROBO"), last ? Decimal::fromText(copy.annex(vat7::kAnnexZD, 11)).toString(2) : QStringLiteral("0"));
    for (int row = 1; row <= kVatZdRowsPerAttachment; ++row) {
        const auto key = [row](const char *field) { return QStringLiteral("%1_%2").arg(QLatin1String(field)).arg(row); };
        // The number is the position on this sheet, 1 to 8, not the entry's own LP. It is set
        // before the test below, so rows without an entry still show their number.
        values.insert(key("LP"), row);
        // Eight entries belong to each attachment: row 3 of attachment 2 takes index 1 * 8 + 3 - 1
        // = 10, the eleventh entry.
        const qsizetype index = qsizetype(attachment - 1) * kVatZdRowsPerAttachment + row - 1;
        if (index < 0 || index >= copy.GVZDQ.size())
            continue;
        const vat7::VatZdEntry &entry = copy.GVZDQ[index];
        const QStringList lines = vatZdNameLines(entry.NAZWA_PODATNIKA);
        values.insert(key("NAZWA1"), lines[0]);
        values.insert(key("NAZWA2"), lines[1]);
        values.insert(key("NIP"), entry.NIP);
        values.insert(key("NR_DOK"), entry.NR_DOK);
        values.insert(key("DATA_DOK"), entry.DATA_DOK);
        values.insert(key("TERMIN_PLATNOSCI"), entry.TERMIN_PLATNOSCI);
        values.insert(key("PODSTAWA"), entry.KWOTA_KOREKTY_PODSTAWY.toString(2));
        values.insert(key("PODATEK"), entry.KWOTA_KOREKTY_PODATKU.toString(2));
    }
    // The function keeps its own copy of the table, since it is called after this one has
    // returned. A field without a value, such as the name in an unused row, gets an invalid
    // QVariant.
    print.values = [values](const QString &field) { return values.value(field); };
    return print;
}

void PRN_VAT_ZD(int attachment, int attachments)
{
    printAnnex(vatZdPrint(attachment, attachments));
}

namespace {
// Registers the print under its name when the program starts, through the constructor of this
// constant. The two captions describe the arguments in the order the function reads them.
const ExportRegistrar printExport(QStringLiteral("PRN_VAT_ZD"),
                                  {QStringLiteral("Numer załącznika"), QStringLiteral("Liczba załączników")},
                                  [](const QStringList &arguments) {
                                      // Prints only when kindForPrint agrees; the caller gets the
                                      // same empty answer either way. Both arguments are raised to
                                      // at least 1, so a missing one, "abc" or "-3" all count as
                                      // 1.
                                      if (vat7::kindForPrint(false, {17}, vat7::kAnnexedKinds))
                                          PRN_VAT_ZD(qMax(1, arguments.value(0).trimmed().toInt()),
                                                     qMax(1, arguments.value(1).trimmed().toInt()));
                                      return QString();
                                  });
} // namespace

} // namespace kesta4::declarations
