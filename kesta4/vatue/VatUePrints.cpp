/*
 * Prints the VAT-UE statement and its annexes for templates 41 and 42, on plain paper or as an
 * overprint. For each form one function builds the table of bands, and a print body calls them by
 * name in the order of the paper, putting in foot, page break, head and column heads before a
 * fixed row. The statement prints the first rows of each part and the annexes carry on after them.
 * The exported procedures go through printForm or printAnnexPages, which take the declaration in
 * hand once kindForPrint agrees. Band names have to match between tables and bodies.
 */
#include "VatUePrints.h"

#include "VatUeCounts.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"
#include "lusor1/common/TextUtilities.h"
#include "product/vessa/Vessa.h"

#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

namespace kesta4::vatue {

using platform::report::Report;

namespace {

const QString kForm = QStringLiteral("VAT-UE");
const QString kAcquisitionsHeading = QStringLiteral("D. INFORMACJA O WEWNĄTRZWSPÓLNOTOWYCH NABYCIACH TOWARÓW");
const QString kAmount = QStringLiteral("Kwota transakcji w zł");

QString band(const char *name) { return QString::fromLatin1(name); }

// Page 1 of the statement down to the column heads of part C. Template 42
// adds the month beside the quarter, so every box from 6 on is one higher.
FormBand firstPage(int templateId)
{
    const bool second = templateId == kTemplate42;
    // Template 41 has the quarter and year as boxes 4 and 5; template 42 has the month, quarter
    // and year as boxes 4 to 6. From the tax office's box on, the value names move along with the
    // box numbers, so V8 is the taxpayer's name on 41 but the taxpayer's kind on 42.
    const int shift = second ? 1 : 0;
    // The column heads start at 6900 and are 402 high, so they end with the band at 7302 and the
    // first contractor row joins them directly. On template 41, ten rows of 313, the foot and the
    // page break bring page 1 to 10682 of the 10875 available.
    FormBand page{band("D1"), 7302};
    page.texts = fillingInstructions(42, second);
    addIdentifierRow(page, 2135);
    page.boxes << PrintBox{0, 1531, 7448, 1700, Fill::LightGrey} << PrintBox{0, 3300, 7448, 720, Fill::LightGrey}
               << PrintBox{198, 3560, 7240, 440} << PrintBox{0, 4040, 7448, 2640, Fill::LightGrey}
               << PrintBox{0, 6690, 7448, 210, Fill::LightGrey};
    page.texts << PrintText{104, 708, "VAT-UE", 14, true}
               << PrintText{1792, 708, "INFORMACJA PODSUMOWUJĄCA O DOKONANYCH", 11, true}
               << PrintText{second ? 1900.0 : 1300.0, 885,
                            second ? "WEWNĄTRZWSPÓLNOTOWYCH TRANSAKCJACH" : "WEWNĄTRZWSPÓLNOTOWYCH DOSTAWACH / NABYCIACH TOWARÓW",
                            11, true}
               << PrintText{83, 1600, "Podstawa prawna:", 7, true} << PrintText{83, 1850, "Składający:", 7, true}
               << PrintText{83, 2100, "Termin składania:", 7, true} << PrintText{83, 2350, "Miejsce składania:", 7, true}
               << PrintText{1250, 1600,
                            second ? "Art. 100 ust. 1 ustawy z dnia 11 marca 2004 r. o podatku od towarów i usług, zwanej dalej „ustawą”."
                                   : "Art. 100 ust. 1 pkt 1 i 2 ustawy z dnia 11 marca 2004 r. o podatku od towarów i usług.",
                            7}
               << PrintText{1250, 1850, "Podatnicy, o których mowa w art. 97 ust. 1 ustawy.", 7}
               << PrintText{1250, 2100,
                            second ? "Do 15. dnia miesiąca po okresie, za który składana jest informacja."
                                   : "Do 15. dnia miesiąca następującego po kwartale, za który składana jest informacja.",
                            7}
               << PrintText{1250, 2350, "Urząd skarbowy właściwy dla rozliczenia podatku od towarów i usług.", 7}
               << PrintText{83, 3330, "A. MIEJSCE SKŁADANIA INFORMACJI", 11, true}
               << PrintText{229, 3575,
                            second ? "7.Urząd skarbowy, do którego adresowana jest informacja"
                                   : "6.Urząd skarbowy do którego adresowana jest informacja",
                            6, true}
               << PrintText{83, 4060, "B. DANE PODATNIKA ", 11, true} << PrintText{83, 4250, "B.1. DANE IDENTYFIKACYJNE", 9, true}
               << PrintText{3600, 4200, "* - dotyczy podmiotów niebędących osobami fizycznymi", 7}
               << PrintText{3600, 4300, "** - dotyczy podmiotów będących osobami fizycznymi", 7}
               << PrintText{83, 6710, "C. INFORMACJA O WEWNĄTRZWSPÓLNOTOWYCH DOSTAWACH TOWARÓW", 11, true};
    if (second) {
        page.texts << PrintText{6160, 290, "Załącznik do rozporządzenia", 6} << PrintText{6160, 370, "Ministra Finansów", 6};
        page.boxes << PrintBox{2700, 1146, 900, 323} << PrintBox{3950, 1146, 900, 323} << PrintBox{4950, 1146, 900, 323};
        page.texts << PrintText{2731, 1156, "4. Miesiąc", 6, true} << PrintText{3700, 1281, "LUB", 8, true}
                   << PrintText{3981, 1156, "5. Kwartał", 6, true} << PrintText{4981, 1156, "6. Rok", 6, true};
        // V4 and V5 change meaning with the template: month and quarter here, quarter and year in
        // the other branch. The declaration has to be filled for the template that is printed.
        page.fields << PrintField{"V4", 2875, 1281, 0, 0, 10, true, "@s2"} << PrintField{"V5", 4125, 1281, 0, 0, 10, true, "@s2"}
                    << PrintField{"V6", 5125, 1281, 0, 0, 10, true, "@s4"};
    } else {
        page.texts << PrintText{6160, 290, "Załącznik do rozporządzenia Ministra", 6}
                   << PrintText{6160, 370, "Finansów z dnia 7 marca 2007r. (poz.311)", 6} << PrintText{2150, 1281, "za", 10, true};
        page.boxes << PrintBox{2400, 1146, 900, 323} << PrintBox{3400, 1146, 900, 323};
        page.texts << PrintText{2431, 1156, "4. Kwartał", 6, true} << PrintText{3431, 1156, "5. Rok", 6, true};
        page.fields << PrintField{"V4", 2563, 1281, 0, 0, 10, true, "@s2"} << PrintField{"V5", 3563, 1281, 0, 0, 10, true, "@s4"};
    }
    page.fields << PrintField{second ? "V7" : "V6", 313, 3750, 7031, 0, 10, true, "@s150", Qt::AlignHCenter};
    // The overprint carries the marks of the taxpayer's kind on template 41 alone, at 4708 instead
    // of the plain print's 4698.
    addTaxpayer(page, 7 + shift, QStringLiteral("V%1").arg(7 + shift), 4698, 8 + shift, QStringLiteral("V%1").arg(8 + shift), 5156,
                second ? QStringLiteral("Nazwa pełna, REGON * / Nazwisko, pierwsze imię, data urodzenia, PESEL **")
                       : QStringLiteral("Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **"),
                !second, 10);
    // Ten boxes from 9 or 10 on, so the address ends with box 18 or 19 and the annex counts on
    // page 2 go on from there.
    addAddress(page, 9 + shift, 9 + shift, 5896, false);
    addColumnHeads(page, 6900, 402, second ? kAmount : QStringLiteral("Kwota dostaw w zł"), 4167, true);
    return page;
}

// Page 2 from the annex counts on: the counts, the statement, the office's
// boxes, the explanations and the foot.
FormBand lastPage(int templateId)
{
    const bool second = templateId == kTemplate42;
    // Page 2 of template 41 is the tighter one: head, repeated column heads, two deliveries, the
    // next heading and nine acquisitions take 4751, so with this band it reaches 10751 of 10875.
    // Raising the height by more than 124 would overrun the page.
    FormBand page{band("D4"), 6000};
    // The counts' section leaves the statement room for its heading and declaration over the name boxes.
    page.boxes << PrintBox{0, 0, 7448, 730, Fill::LightGrey};
    page.texts << PrintText{83, 20, second ? "F. INFORMACJA O ZAŁĄCZNIKACH" : "E. INFORMACJA O ZAŁĄCZNIKACH", 11, true}
               << PrintText{83, 200, "Należy podać liczbę dołączonych formularzy o podanym symbolu.", 7};
    // Template 42 also counts annex C, so its counts fill boxes 20 to 22 and the statement's boxes
    // start at 23. Template 41 counts two annexes in boxes 19 and 20 and goes on from 21.
    if (second) {
        page.boxes << PrintBox{198, 330, 2400, 380} << PrintBox{2620, 330, 2400, 380} << PrintBox{5040, 330, 2398, 380};
        page.texts << PrintText{229, 340, "20. VAT-UE/A", 6, true} << PrintText{2651, 340, "21. VAT-UE/B", 6, true}
                   << PrintText{5071, 340, "22. VAT-UE/C", 6, true};
        page.fields << PrintField{"V20", 1625, 500, 600, 0, 10, true, "@s6", Qt::AlignRight}
                    << PrintField{"V21", 4135, 469, 600, 0, 10, true, "@s6", Qt::AlignRight}
                    << PrintField{"V22", 6531, 469, 600, 0, 10, true, "@s6", Qt::AlignRight};
        // Values run from V23 to V26 here, and from V21 to V24 on template 41. With these
        // positions the office's boxes end at 2663, just above the explanations at 2750.
        addStatement(page, 730, {'G', 23, 23, 1135, 1563});
    } else {
        page.boxes << PrintBox{198, 330, 3520, 380} << PrintBox{3740, 330, 3698, 380};
        page.texts << PrintText{229, 340, "19. VAT-UE/A", 6, true} << PrintText{3771, 340, "20. VAT-UE/B", 6, true};
        page.fields << PrintField{"V19", 2823, 469, 600, 0, 10, true, "@s6", Qt::AlignRight}
                    << PrintField{"V20", 6427, 469, 600, 0, 10, true, "@s6", Qt::AlignRight};
        addStatement(page, 730, {'F', 21, 21, 1135, 1563});
    }
    page.texts << PrintText{83, 2750, "Objaśnienia:", 8, true}
               << PrintText{83, 2920, "1. Numer Identyfikacji Podatkowej podatnika poprzedza się kodem PL.", 7}
               << PrintText{83, 3080,
                            "2. Kody krajów: AT Austria, BE Belgia, BG Bułgaria, CY Cypr, CZ Czechy, DK Dania, EE Estonia, FI Finlandia, "
                            "FR Francja, DE Niemcy, EL Grecja, ES Hiszpania, NL Holandia,",
                            7}
               << PrintText{250, 3200,
                            "IE Irlandia, LT Litwa, LU Luksemburg, LV Łotwa, MT Malta, PT Portugalia, RO Rumunia, SK Słowacja, "
                            "SI Słowenia, SE Szwecja, HU Węgry, GB Wielka Brytania, IT Włochy.",
                            7}
               << PrintText{83, 3360, "3. W kolumnie b podaje się numer, pod którym kontrahent jest zidentyfikowany na potrzeby podatku od wartości dodanej.", 7}
               << PrintText{83, 3520,
                            second ? "4. W kolumnie c podaje się łączną wartość transakcji z danym kontrahentem w okresie, za który składana jest informacja."
                                   : "4. W kolumnie c podaje się łączną wartość dostaw lub nabyć z danym kontrahentem w kwartale.",
                            7}
               << PrintText{83, 3680,
                            "   W kolumnie d zaznacza się transakcje trójstronne (dostawy towarów w procedurze uproszczonej).", 7};
    if (second)
        page.texts << PrintText{83, 3840,
                                "5. Kolumny a do d załączników VAT-UE/A, VAT-UE/B i VAT-UE/C wypełnia się jak kolumny części C, D i E.", 7};
    // 5770 is 230 above the band's end, the distance pageFoot keeps as well. The foot is part of
    // this band, so the body prints no separate one after it.
    addFoot(page, 5770, kForm, second ? QStringLiteral("(2)") : QStringLiteral("(1)"), 2, false);
    return page;
}

// The list is a stock from which the print body calls bands by name; its order is not the order of
// printing. TABELKA1 serves the rows of both goods parts, deliveries and acquisitions.
QList<FormBand> formBands(int templateId)
{
    const bool second = templateId == kTemplate42;
    const QString version = second ? QStringLiteral("(2)") : QStringLiteral("(1)");
    RowShape row = statementRow();
    row.numberInOverprint = second;
    // The square stands 31 further right on template 42. The mark moves with it and keeps its
    // distance of 21 from the square's left edge.
    if (second) {
        row.markSquareX = 6948;
        row.markX = 6969;
    }
    // Services have no triangular column, so the amount cell runs to the full width. Its edge of
    // 4635 has to equal the one given to heading D6 below, or rows and heads would not line up.
    RowShape services = statementRow(4635, false);
    services.numberY = 104;
    services.amountX = 5563;
    QList<FormBand> bands{firstPage(templateId),
                          rowBand(band("TABELKA1"), row),
                          continuedHeads(band("GLOWKA"), 402, second ? kAmount : QStringLiteral("Kwota dostaw w zł"), 4167, true),
                          pageFoot(band("D5"), 240, kForm, version, 1, true),
                          pageBreakBand(),
                          pageHead(band("D2"), 281, second ? 0 : 1, second),
                          partHeading(band("D3"), 625, kAcquisitionsHeading,
                                      second ? kAmount : QStringLiteral("Kwota nabyć w zł"), 4167, true),
                          lastPage(templateId)};
    if (second) {
        // D7 repeats the column heads on page 2. It comes from partHeading, not continuedHeads, so
        // the overprint keeps its height of 406 and the rows after it stand where they do on plain
        // paper. GLOWKA, in contrast, shrinks to nothing there.
        bands << partHeading(band("D7"), 406, {}, kAmount, 4167, true)
              << partHeading(band("D6"), 625, QStringLiteral("E. INFORMACJA O WEWNĄTRZWSPÓLNOTOWYM ŚWIADCZENIU USŁUG"), kAmount, 4635,
                             false)
              << rowBand(band("TABELKA2"), services);
    }
    return bands;
}

// Template 41 has two annexes and takes whatever is not A as B, so it always finds a letter.
// Template 42 accepts A, B and C and returns nothing for the rest; the annex is then laid out with
// blank titles and printed without rows.
std::optional<QString> annexLetter(int templateId, const QString &part)
{
    const QString letter = lusor1::clipped(part);
    if (templateId == kTemplate41)
        return letter == QLatin1String("A") ? letter : QStringLiteral("B");
    if (letter == QLatin1String("A") || letter == QLatin1String("B") || letter == QLatin1String("C"))
        return letter;
    return std::nullopt;
}

// A stands for the deliveries of part C, C for the services of part E, and another letter gets the
// acquisitions of part D. For C, TXT_3 becomes "B. INFORMACJA O WEWNĄTRZWSPÓLNOTOWYM ŚWIADCZENIU
// USŁUG". The keys are also the names of the controls annexBands creates, so both have to be
// changed together.
QHash<QString, QString> annexTexts(int templateId, const QString &letter)
{
    const bool deliveries = letter == QLatin1String("A");
    const bool services = letter == QLatin1String("C");
    const QString who = deliveries ? QStringLiteral("nabywców") : services ? QStringLiteral("usługobiorców") : QStringLiteral("dostawców");
    const QString part = deliveries ? QStringLiteral("C") : services ? QStringLiteral("E") : QStringLiteral("D");
    const QString what = deliveries ? QStringLiteral("DOSTAWACH TOWARÓW")
                         : services ? QStringLiteral("ŚWIADCZENIU USŁUG")
                                    : QStringLiteral("NABYCIACH TOWARÓW");
    // The ending follows the noun: singular for the supply of services, plural for deliveries and
    // acquisitions.
    const QString adjective = services ? QStringLiteral("WEWNĄTRZWSPÓLNOTOWYM") : QStringLiteral("WEWNĄTRZWSPÓLNOTOWYCH");
    QHash<QString, QString> texts{
        {QStringLiteral("TXT_1"), QStringLiteral("VAT-UE/") + letter},
        {QStringLiteral("TXT_2"), what},
        {QStringLiteral("TXT_3"), QStringLiteral("B. INFORMACJA O %1 %2").arg(adjective, what)},
        {QStringLiteral("TXT_INFO7"), QStringLiteral("Wypełnia się tylko w przypadku, gdy liczba kontrahentów (%1) przekracza liczbę "
                                                     "wierszy przeznaczonych do ich wpisywania w części %2 formularza VAT-UE")
                                          .arg(who, part)},
        {QStringLiteral("TXT_STOPKA"), QStringLiteral("VAT-UE/") + letter},
    };
    if (templateId == kTemplate42) {
        // The form's own spelling of the first title line.
        texts.insert(QStringLiteral("TXT_4"), services ? QStringLiteral("INFORMACJA O WEWNĄTRZWSÓLNOTOWYM")
                                                       : QStringLiteral("INFORMACJA O WEWNĄTRZWSÓLNOTOWYCH"));
        // Annex C carries version 1 in its foot even on template 42. A and B have no such entry,
        // and annexBands falls back to "(2)" for them.
        if (services)
            texts.insert(QStringLiteral("TXT_WERSJA"), QStringLiteral("(1)"));
    }
    return texts;
}

// The titles, headings and foot of the annex of a letter are the form's own texts; an unknown letter leaves them blank.
QList<FormBand> annexBands(int templateId, const QHash<QString, QString> &texts)
{
    const bool second = templateId == kTemplate42;
    // The difference of 615 is the height of the separate heads, D1 or D2, that template 42 prints
    // after this band. On either template the rows therefore start at 3698.
    FormBand head{band("STRONA1"), second ? 3083.0 : 3698.0};
    head.texts = fillingInstructions(42, second);
    addIdentifierRow(head, 2031);
    const platform::report::FontSpec title{QStringLiteral("Arial"), 11, true};
    // A key missing from texts gives an empty string, so the control exists but shows nothing.
    // That happens for all the keys when the letter is unknown.
    const auto variable = [&](const char *name, double x, double y, const platform::report::FontSpec &font) {
        platform::report::Control c =
            platform::report::withFont(platform::report::text(x, y, 0, texts.value(QString::fromLatin1(name))), font);
        c.name = QString::fromLatin1(name);
        return c;
    };
    head.plainControls << variable("TXT_1", 104, 708, title) << variable("TXT_2", 2083, 885, title)
                       << variable("TXT_INFO7", 83, 1708, platform::report::FontSpec{QStringLiteral("Arial"), 7});
    head.boxes << PrintBox{0, 1900, 7448, 1180, Fill::LightGrey};
    head.texts << PrintText{83, 1580, "Formularz może być składany jedynie jako załącznik do formularza VAT-UE.", 7, true}
               << PrintText{83, 1920, "A. DANE IDENTYFIKACYJNE PODATNIKA", 11, true};
    if (second) {
        // TXT_4 exists for template 42 alone, because the wording changes with the letter.
        // Template 41 has the same first title line for both annexes and prints it as a fixed
        // text.
        head.plainControls << variable("TXT_4", 2000, 708, title);
        head.boxes << PrintBox{1700, 1209, 600, 323} << PrintBox{3100, 1209, 600, 323} << PrintBox{4150, 1209, 700, 323}
                   << PrintBox{5500, 1209, 1500, 323};
        head.texts << PrintText{1731, 1219, "4. Miesiąc", 6, true} << PrintText{2450, 1344, "LUB", 8, true}
                   << PrintText{3131, 1219, "5. Kwartał", 6, true} << PrintText{4181, 1219, "6. Rok", 6, true}
                   << PrintText{5531, 1219, "7. Numer załącznika", 6, true};
        // VV6, the annex number shown on the page, comes from the declaration, while the rows are
        // chosen by the annexNumber argument. The caller has to keep the two in step.
        head.fields << PrintField{"V4", 1865, 1344, 208, 0, 10, true, "@s2"} << PrintField{"V5", 3250, 1344, 208, 0, 10, true, "@s2"}
                    << PrintField{"V6", 4292, 1344, 354, 0, 10, true, "@s4"}
                    << PrintField{"VV6", 5958, 1344, 600, 0, 10, true, "@s10", Qt::AlignHCenter};
        addTaxpayer(head, 8, QStringLiteral("V8"), 2292, 9, QStringLiteral("V9"), 2813,
                    QStringLiteral("Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **"), false);
    } else {
        head.texts << PrintText{1792, 708, "INFORMACJA O WEWNĄTRZWSPÓLNOTOWYCH", 11, true};
        head.boxes << PrintBox{2400, 1209, 700, 323} << PrintBox{3400, 1209, 700, 323} << PrintBox{5500, 1209, 1500, 323};
        head.texts << PrintText{2431, 1219, "4. Kwartał", 6, true} << PrintText{3431, 1219, "5. Rok", 6, true}
                   << PrintText{5531, 1219, "6. Numer załącznika", 6, true};
        head.fields << PrintField{"V4", 2552, 1344, 208, 0, 10, true, "@s2"} << PrintField{"V5", 3594, 1344, 354, 0, 10, true, "@s4"}
                    << PrintField{"VV6", 5958, 1344, 600, 0, 10, true, "@s10", Qt::AlignHCenter};
        // Here the overprint's marks stand at the same height as the plain ones, unlike on
        // template 41's statement, where they are 10 lower.
        addTaxpayer(head, 7, QStringLiteral("V7"), 2292, 8, QStringLiteral("V8"), 2813,
                    QStringLiteral("Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **"), true);
        // The rows' heading and column heads close page 1's head on this form.
        head.boxes << PrintBox{0, 3100, 7448, 196, Fill::LightGrey};
        head.plainControls << variable("TXT_3", 83, 3125, title);
        // Both annexes of template 41 use the same heads with the triangular column, so these can
        // be part of the fixed head. Template 42 needs two shapes and prints them as bands of
        // their own.
        addColumnHeads(head, 3296, 402, kAmount, 4167, true);
        // Draws the left and right sides of the column heads, down to the end of the band, where
        // the rows begin.
        head.overprintControls << platform::report::line(0, 3296, 0, 3698) << platform::report::line(7448, 3296, 7448, 3698);
    }
    RowShape row = statementRow();
    row.numberInOverprint = second;
    row.valueY = 94;
    row.nipX = 1052;
    // This fallback and the one for the version fill the foot when texts has no entry. Template 41
    // always has a letter, so its mark comes from annexTexts; on template 42 an unknown letter
    // leaves "VAT-UE/" with nothing after it.
    const QString mark = second ? QStringLiteral("VAT-UE/") : QString();
    const QString version = second ? QStringLiteral("(2)") : QStringLiteral("(1)");
    QList<FormBand> bands{head};
    if (second) {
        // D1 heads the annexes with the triangular column and D2 the one without. The heads take
        // 402 of the 615, and the strip of 213 left above them is filled in the loop below.
        FormBand withMark = partHeading(band("D1"), 615, {}, kAmount, 4167, true);
        FormBand withoutMark = partHeading(band("D2"), 615, {}, kAmount, 4896, false);
        // Goes over pointers so that the two bands themselves are changed. This has to happen
        // before they are copied into the list.
        for (FormBand *b : {&withMark, &withoutMark}) {
            b->boxes.prepend(PrintBox{0, 0, 7448, 213, Fill::LightGrey}); // under the letter's heading
            b->plainControls << variable("TXT_3", 104, 31, title);
        }
        row.cells[0].second = 219;
        row.markSquareX = 6938;
        row.markSquareSize = 135;
        row.markX = 6958;
        // The edge 4896 is shared with D2 and GLOWKA2; all three have to change together to keep
        // the amount column straight across both pages.
        RowShape services = statementRow(4896, false);
        services.cells[0].second = 219;
        services.valueY = 94;
        services.nipX = 1052;
        services.amountX = 5479;
        bands << withMark << withoutMark << rowBand(band("TABELKA2"), services);
    }
    // Page 2's rows under their heads again: as high as the page leaves room for.
    bands << continuedHeads(band("GLOWKA1"), 320, kAmount, 4167, true)
          << continuedHeads(band("GLOWKA2"), 320, kAmount, 4896, false);
    // On page 2 the head, the repeated heads and the foot take 260, 320 and 271 of 10875, which
    // leaves 10024, or 32 rows of 313. Repeated heads at the full 402 would leave room for 31.
    bands << rowBand(band("TABELKA1"), row) << pageBreakBand()
          << pageFoot(band("D5"), 271, texts.value(QStringLiteral("TXT_STOPKA"), mark), texts.value(QStringLiteral("TXT_WERSJA"), version),
                      1, true, QStringLiteral("TXT_STOPKA"), QStringLiteral("TXT_WERSJA"))
          << pageHead(band("STRONA2"), 260, second ? 0 : 2, second)
          << pageFoot(band("D6"), 271, texts.value(QStringLiteral("TXT_STOPKA"), mark), texts.value(QStringLiteral("TXT_WERSJA"), version),
                      2, false, QStringLiteral("TXT_STOPKA"), QStringLiteral("TXT_WERSJA"));
    return bands;
}

// "VATUE" as an overprint on template 42 gives "Prn_VATUE_Nadruk_42", and as a plain print
// "Prn_VATUE_42", so each kind of print and template has a job name of its own.
QString jobName(const char *base, bool overprint, int templateId)
{
    return QStringLiteral("Prn_%1%2_%3").arg(QString::fromLatin1(base), overprint ? QStringLiteral("_Nadruk") : QString()).arg(templateId);
}

// The print procedures return nothing, so the refusal is left in the global response after the
// warning.
void refuseAnnexNumber()
{
    platform::ui::warning(QStringLiteral("Numer załącznika musi być większy od zera."));
    vessa::GLOBALRESPONSE = 2;
}

} // namespace

// Template 41 prints 12 deliveries and 9 acquisitions; template 42 prints 6, 6 and 5 services.
// These counts have to agree with rowsOnForm, which tells the annexes where to take up the lists:
// a difference would repeat contractors or leave some out.
DeclarationPrint vatUeFormPrint(const VatUeDeclaration &declaration, int templateId, bool overprint)
{
    // A template number other than 42 is treated as 41 from here on.
    const bool second = templateId == kTemplate42;
    const QString job = jobName("VATUE", overprint, second ? kTemplate42 : kTemplate41);
    // The body holds its own copy of the declaration, because it runs after this function has
    // returned.
    DeclarationPrint print = vatUePrint(job, formBands(templateId), overprint, declaration, [declaration, second](Report &r) {
        const auto &rows = declaration.rows;
        r.print(band("D1"));
        const int deliveries = second ? 6 : 12;
        for (int i = 1; i <= deliveries; ++i) {
            // Reached on template 41 alone, since template 42 ends its deliveries at 6 and breaks
            // among the acquisitions instead. Ten rows go on page 1; an eleventh would bring it to
            // 10995 with foot and break, more than the 10875 there is.
            if (i == 11)
                for (const char *b : {"D5", "ZMIEN_STRONE", "D2", "GLOWKA"})
                    r.print(band(b));
            printStatementRow(r, band("TABELKA1"), rows.GWDT, i - 1, i, true);
        }
        r.print(band("D3"));
        const int acquisitions = second ? 6 : 9;
        for (int i = 1; i <= acquisitions; ++i) {
            // Six deliveries, the heading and two acquisitions bring page 1 to 10681 with its foot
            // and the break. A third acquisition would not fit.
            if (second && i == 3)
                for (const char *b : {"D5", "ZMIEN_STRONE", "D2", "D7"})
                    r.print(band(b));
            printStatementRow(r, band("TABELKA1"), rows.GWNT, i - 1, i, true);
        }
        if (second) {
            r.print(band("D6"));
            for (int i = 1; i <= 5; ++i)
                printStatementRow(r, band("TABELKA2"), rows.GWSU, i - 1, i, false);
        }
        r.print(band("D4"));
    });
    print.layout.title = vatUeTitle(QStringLiteral("Informacja podsumowująca VAT-UE"), second, overprint);
    return print;
}

// Annexes are numbered from 1, and a lower number gives no print, since the row offset would then
// fall before the place where the first annex starts. An unknown letter on template 42 is not
// refused: it yields a print with head and foot alone.
std::optional<DeclarationPrint> vatUeAnnexPrint(const VatUeDeclaration &declaration, int templateId, const QString &part,
                                                int annexNumber, bool overprint)
{
    if (annexNumber < 1)
        return std::nullopt;
    const bool second = templateId == kTemplate42;
    const std::optional<QString> letter = annexLetter(templateId, part);
    const QString job = jobName(second ? "VATUE_A_B_C" : "VATUE_A_B", overprint, second ? kTemplate42 : kTemplate41);
    const QHash<QString, QString> texts = letter ? annexTexts(templateId, *letter) : QHash<QString, QString>();
    DeclarationPrint print = vatUePrint(job, annexBands(templateId, texts), overprint, declaration,
                                        [declaration, second, letter, annexNumber](Report &r) {
        r.print(band("STRONA1"));
        // Without a letter there is no part to take rows from, so the foot follows the head on the
        // same page.
        if (!letter) {
            r.print(band("D6"));
            return;
        }
        const Part part = *letter == QLatin1String("A") ? Part::Deliveries
                          : *letter == QLatin1String("C") ? Part::Services
                                                          : Part::Acquisitions;
        // Chooses a matching set: GLOWKA1 and TABELKA1 with the triangular column, GLOWKA2 and
        // TABELKA2 without. Mixing them would put rows under heads with other edges.
        const bool triangular = hasTriangularFlag(part);
        // Template 41 has these heads inside STRONA1 already.
        if (second)
            r.print(band(triangular ? "D1" : "D2"));
        // Passes over the rows on the form and in earlier annexes. With 12 rows on the form, annex
        // 1 starts at index 12, the 13th contractor, and annex 2 starts kAnnexRowsPerPage further
        // on. The printed numbers begin again at 1 in each annex, and past the end of the list the
        // rows are blank.
        const qsizetype first = qsizetype(annexNumber - 1) * kAnnexRowsPerPage + rowsOnForm(second ? kTemplate42 : kTemplate41, part);
        const QList<EuStatementRow> &rows = declaration.statement(part);
        for (int counter = 1; counter <= kAnnexRowsPerPage; ++counter) {
            // Rows 1 to 21 stand on page 1; its foot, the break, the head of page 2 and the
            // repeated heads have to come before row 22.
            if (counter == 22)
                for (const char *b : {"D5", "ZMIEN_STRONE", "STRONA2", triangular ? "GLOWKA1" : "GLOWKA2"})
                    r.print(band(b));
            printStatementRow(r, band(triangular ? "TABELKA1" : "TABELKA2"), rows, first + counter - 1, counter, triangular);
        }
        r.print(band("D6"));
    });
    // With an unknown letter the part is shown as it was passed in, trimmed and in capitals.
    const QString annex = letter.value_or(part).trimmed().toUpper();
    print.layout.title = vatUeTitle(QStringLiteral("Załącznik VAT-UE/%1").arg(annex), second, overprint);
    // A file name holds no "/".
    print.documentName = vat7::documentName(QStringLiteral("Załącznik %1").arg(annex), declaration.form);
    return print;
}

namespace {

// kindForPrint is asked before the declaration is fetched; when it declines, nothing is built or
// printed.
void printForm(int templateId, bool overprint)
{
    if (vat7::kindForPrint(overprint, {templateId}, {vat7::kKindVatUe}))
        printVatUe(vatUeFormPrint(declarationInHand(), templateId, overprint));
}

void printAnnexPages(int templateId, const QString &part, int annexNumber, bool overprint)
{
    if (!vat7::kindForPrint(overprint, {templateId}, {vat7::kKindVatUe}))
        return;
    // The annex number is judged here, after kindForPrint, so the warning about it appears for a
    // print that was otherwise accepted.
    if (const auto print = vatUeAnnexPrint(declarationInHand(), templateId, part, annexNumber, overprint))
        printVatUe(*print);
    else
        refuseAnnexNumber();
}

} // namespace

void PRN_VATUE_41() { printForm(kTemplate41, false); }
void PRN_VATUE_NADRUK_41() { printForm(kTemplate41, true); }
void PRN_VATUE_42() { printForm(kTemplate42, false); }
void PRN_VATUE_NADRUK_42() { printForm(kTemplate42, true); }
void PRN_VATUE_A_B_41(const QString &part, int annexNumber) { printAnnexPages(kTemplate41, part, annexNumber, false); }
void PRN_VATUE_A_B_NADRUK_41(const QString &part, int annexNumber) { printAnnexPages(kTemplate41, part, annexNumber, true); }
void PRN_VATUE_A_B_C_42(const QString &letter, int annexNumber) { printAnnexPages(kTemplate42, letter, annexNumber, false); }
void PRN_VATUE_A_B_C_NADRUK_42(const QString &letter, int annexNumber) { printAnnexPages(kTemplate42, letter, annexNumber, true); }

namespace {

// Has to stay above the exports array: objects in one source file are initialised in the order of
// their definition, and annexExport reads this list while the array is being built.
const QStringList kAnnexArguments{QStringLiteral("Część (A, B lub C)"), QStringLiteral("Numer załącznika")};

// Fits a procedure with a part and a number to a list of text arguments. A missing or non-numeric
// number becomes 0, which vatUeAnnexPrint turns down and printAnnexPages answers with the warning.
// The procedures have no result, so the export returns an empty text.
ExportRegistrar annexExport(const char *name, void (*procedure)(const QString &, int))
{
    return ExportRegistrar(QString::fromLatin1(name), kAnnexArguments, [procedure](const QStringList &arguments) {
        procedure(arguments.value(0), arguments.value(1).toInt());
        return QString();
    });
}

// The registrars are constructed with the program's static objects, and that construction is their
// whole use here. A new print procedure needs an entry in this array to be reachable by name.
const ExportRegistrar exports[] = {
    {QStringLiteral("PRN_VATUE_41"), [] { PRN_VATUE_41(); }},
    {QStringLiteral("PRN_VATUE_NADRUK_41"), [] { PRN_VATUE_NADRUK_41(); }},
    {QStringLiteral("PRN_VATUE_42"), [] { PRN_VATUE_42(); }},
    {QStringLiteral("PRN_VATUE_NADRUK_42"), [] { PRN_VATUE_NADRUK_42(); }},
    annexExport("PRN_VATUE_A_B_41", PRN_VATUE_A_B_41),
    annexExport("PRN_VATUE_A_B_NADRUK_41", PRN_VATUE_A_B_NADRUK_41),
    annexExport("PRN_VATUE_A_B_C_42", PRN_VATUE_A_B_C_42),
    annexExport("PRN_VATUE_A_B_C_NADRUK_42", PRN_VATUE_A_B_C_NADRUK_42),
};

} // namespace

} // namespace kesta4::vatue
