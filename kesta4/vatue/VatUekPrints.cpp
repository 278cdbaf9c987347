/*
 * Lays out and prints the VAT-UEK correction for templates 41 and 42, as a full form or as an
 * overprint on a pre-printed one. correctionBands gathers the named bands with their boxes, texts
 * and fields; vatUekPrint joins them to a callback that prints the bands in page order and picks
 * the correction rows belonging to one form. The exported procedures all end in printCorrection,
 * which takes the declaration in hand. A band's name is the only tie between its definition and
 * the print calls, so both have to change together.
 */
#include "VatUePrints.h"

#include "VatUeCounts.h"

#include "kesta4/common/Exports.h"
#include "kesta4/vat7/FormTemplates.h"

#include "platform/report/Report.h"

namespace kesta4::vatue {

using platform::report::Report;

namespace {

const QString kAmount = QStringLiteral("Kwota transakcji w zł");
constexpr const char *kFootnote =
    "Należy wpisać kolejny numer złożonego formularza VAT-UEK za podany okres w ogólnej liczbie złożonych formularzy VAT-UEK";

// Latin-1 is enough for the band names, which are plain ASCII; the Polish wording does not pass
// through here.
QString band(const char *name) { return QString::fromLatin1(name); }

// Page 1 of the correction down to the column heads of part C. Template 42
// adds the month beside the quarter, so every box from 5 on is one higher.
FormBand firstPage(int templateId)
{
    const bool second = templateId == kTemplate42;
    // Added to box numbers and to V field numbers alike, so one set of calls below serves both
    // templates.
    const int shift = second ? 1 : 0;
    const platform::report::FontSpec value{QStringLiteral("Arial"), 10, true};
    FormBand page{band("D1"), 6667};
    page.texts = fillingInstructions(42, second);
    addIdentifierRow(page, 2135);
    page.boxes << PrintBox{0, 1900, 7448, 800, Fill::LightGrey} << PrintBox{0, 2750, 7448, 610, Fill::LightGrey}
               << PrintBox{198, 2960, 7240, 380} << PrintBox{0, 3400, 7448, 2620, Fill::LightGrey}
               << PrintBox{0, 6030, 7448, 235, Fill::LightGrey};
    page.texts << PrintText{104, 708, "VAT-UEK", 12, true}
               << PrintText{1792, 708, "KOREKTA INFORMACJI PODSUMOWUJĄCEJ O DOKONANYCH", 11, true}
               << PrintText{second ? 1900.0 : 1300.0, 885,
                            second ? "WEWNĄTRZWSPÓLNOTOWYCH TRANSAKCJACH" : "WEWNĄTRZWSPÓLNOTOWYCH DOSTAWACH / NABYCIACH TOWARÓW",
                            11, true}
               << PrintText{83, 1950, "Podstawa prawna:", 7, true} << PrintText{83, 2200, "Miejsce składania:", 7, true}
               << PrintText{1250, 1950, "Art. 101 ustawy z dnia 11 marca 2004 r. o podatku od towarów i usług.", 7}
               << PrintText{1250, 2200, "Urząd skarbowy właściwy dla rozliczenia podatku od towarów i usług.", 7}
               << PrintText{83, 2770, "A. MIEJSCA SKŁADANIA KOREKTY INFORMACJI", 11, true}
               << PrintText{229, 2970,
                            second ? "8.Urząd skarbowy do którego adresowana jest korekta"
                                   : "7. Urząd skarbowy, do którego adresowana jest korekta",
                            6, true}
               << PrintText{83, 3420, "B. DANE PODATNIKA ", 11, true} << PrintText{83, 3610, "B.1. DANE IDENTYFIKACYJNE", 9, true}
               << PrintText{3600, 3560, "* - dotyczy podmiotów niebędących osobami fizycznymi", 7}
               << PrintText{3600, 3660, "** - dotyczy podmiotów będących osobami fizycznymi", 7}
               << PrintText{83, 6045, "C. KOREKTA INFORMACJI O WEWNĄTRZWSPÓLNOTOWYCH DOSTAWACH TOWARÓW", 11, true};
    // The form number is right-aligned in a field 625 wide that ends where the slash begins, and
    // the count starts 125 after the slash: 4865 + 625 = 5490 and 5490 + 125 = 5615. Template 42
    // keeps the same distances from 5719, so the three values move together.
    double numberX = 4865, slashX = 5490, countX = 5615;
    if (second) {
        numberX = 5719;
        slashX = 6344;
        countX = 6469;
        page.boxes << PrintBox{2050, 1430, 800, 323} << PrintBox{3250, 1430, 800, 323} << PrintBox{4250, 1430, 900, 323}
                   << PrintBox{5500, 1430, 1938, 323};
        page.texts << PrintText{2081, 1440, "4. Miesiąc", 6, true} << PrintText{2950, 1563, "LUB", 8, true}
                   << PrintText{3281, 1440, "5. Kwartał", 6, true} << PrintText{4281, 1440, "6. Rok", 6, true}
                   << PrintText{5531, 1440, "7. Numer załącznika 1)", 6, true}
                   << PrintText{83, 1785, "Formularz należy złożyć, jeżeli we wcześniej złożonej informacji podsumowującej popełniono błąd.", 7, true};
        page.fields << PrintField{"V4", 2229, 1563, 0, 0, 10, true, "@s2"} << PrintField{"V5", 3427, 1563, 0, 0, 10, true, "@s2"}
                    << PrintField{"V6", 4427, 1563, 0, 0, 10, true, "@s4"};
    } else {
        page.boxes << PrintBox{1750, 1430, 900, 323} << PrintBox{2750, 1430, 900, 323} << PrintBox{4700, 1430, 1700, 323};
        page.texts << PrintText{1500, 1563, "za", 10, true} << PrintText{1781, 1440, "4. Kwartał", 6, true}
                   << PrintText{2781, 1440, "5. Rok", 6, true} << PrintText{4731, 1440, "6. Numer 1)", 6, true};
        page.fields << PrintField{"V4", 1885, 1563, 0, 0, 10, true, "@s2"} << PrintField{"V5", 2885, 1563, 0, 0, 10, true, "@s4"};
        // The overprint writes the separator too: the pre-printed box has none.
        page.overprintControls << withFont(platform::report::text(slashX, 1563, 0, QStringLiteral(" / ")), value);
    }
    // The full form gets the slash on both templates, whereas the overprint gets it only from the
    // branch for template 41 above.
    page.plainControls << withFont(platform::report::text(slashX, 1563, 0, QStringLiteral(" / ")), value);
    page.fields << PrintField{"TXT_NR_DEKLARACJI", numberX, 1563, 625, 0, 10, true, "@s19", Qt::AlignRight}
                << PrintField{"TXT_ILOSC_DEKLARACJI", countX, 1563, 625, 0, 10, true, "@s19"}
                << PrintField{second ? "V7" : "V6", 313, 3094, 7031, 0, 10, true, "@s150", Qt::AlignHCenter};
    // A V field is numbered one below its box, because the box with the form number is filled from
    // the two TXT_ fields and uses up no V number. Template 41 therefore pairs boxes 8 and 9 with
    // V7 and V8, and template 42 pairs boxes 9 and 10 with V8 and V9.
    addTaxpayer(page, 8 + shift, QStringLiteral("V%1").arg(7 + shift), 4063, 9 + shift, QStringLiteral("V%1").arg(8 + shift), 4521,
                second ? QStringLiteral("Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **")
                       : QStringLiteral("Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **"),
                !second);
    addAddress(page, 10 + shift, 9 + shift, 5260, true);
    // The column heads close the band: they start at 6265 and are 402 high, which gives the band
    // height of 6667. A change to one of the three numbers needs the others adjusted.
    addColumnHeads(page, 6265, 402, kAmount, 4167, true, false, 833, 1458);
    // On template 41 the overprint also draws the left and right edges beside the column heads,
    // over exactly their height.
    if (!second)
        page.overprintControls << platform::report::line(0, 6265, 0, 6667) << platform::report::line(7448, 6265, 7448, 6667);
    return page;
}

// The closing band with the statement and the page foot. The statement is lettered F on template
// 42, where services take part E, and E on template 41. Template 42 carries the footnote here,
// template 41 in the foot of its first page.
FormBand lastPage(int templateId)
{
    const bool second = templateId == kTemplate42;
    FormBand page{band("D4"), second ? 2365.0 : 2260.0};
    if (second) {
        addStatement(page, 0, {'F', 21, 23, 469, 906});
        page.texts << PrintText{83, 2025, " 1) ", 7} << PrintText{300, 2025, kFootnote, 7};
    } else {
        addStatement(page, 0, {'E', 20, 21, 479, 906});
    }
    // The foot is placed from the bottom of the band, at 2125 on template 42 and 2020 on template
    // 41, so it follows a change of the band's height.
    addFoot(page, page.height - 240, QStringLiteral("VAT-UEK"), second ? QStringLiteral("(2)") : QStringLiteral("(1)"), 2, false);
    return page;
}

// The order of this list is not the print order: the services bands come after the last page here,
// yet are printed before it. The callback in vatUekPrint chooses bands by name, and it may ask for
// TABELKA2 and D6 only on template 42, since they are not defined for template 41.
QList<FormBand> correctionBands(int templateId)
{
    const bool second = templateId == kTemplate42;
    const QString version = second ? QStringLiteral("(2)") : QStringLiteral("(1)");
    FormBand foot = pageFoot(band("D5"), second ? 333 : 438, QStringLiteral("VAT-UEK"), version, 1, true);
    if (!second)
        foot.texts << PrintText{83, 20, " 1) ", 7} << PrintText{300, 20, kFootnote, 7};
    FormBand acquisitions = partHeading(band("D3"), 573, QStringLiteral("D. KOREKTA INFORMACJI O WEWNĄTRZWSPÓLNOTOWYCH NABYCIACH TOWARÓW"),
                                        kAmount, 4167, true, true);
    // These edges run beside the column heads alone: the heads take the lowest 402 of the band,
    // from 171 to 573.
    if (!second)
        acquisitions.overprintControls << platform::report::line(0, 171, 0, 573) << platform::report::line(7448, 171, 7448, 573);
    QList<FormBand> bands{firstPage(templateId),
                          rowBand(band("TABELKA1"), correctionRow(true)),
                          continuedHeads(band("GLOWKA"), 402, kAmount, 4167, true, true),
                          stripBand(!second),
                          ruleBand(!second),
                          foot,
                          pageBreakBand(),
                          pageHead(band("D2"), 281, second ? 0 : 2, second),
                          acquisitions,
                          lastPage(templateId)};
    if (second) {
        // Services rows have no triangular mark, hence the separate row band with its own column
        // positions. The 4688 given here must equal the one given to the D6 heading, or the heads
        // would no longer stand over their columns.
        RowShape services = correctionRow(false, 4688);
        services.nipX = 1844;
        services.amountX = 5250;
        bands << rowBand(band("TABELKA2"), services)
              << partHeading(band("D6"), 615, QStringLiteral("E. KOREKTA INFORMACJI O WEWNĄTRZWSPÓLNOTOWYM ŚWIADCZENIU USŁUG"), kAmount,
                             4688, false, true);
    }
    return bands;
}

// A part after the first: a strip before each new pair, no page break.
void printPairs(Report &r, const QString &rowBand, const QList<EuCorrectionRow> &rows, qsizetype first, int count, bool triangular)
{
    // Counters 1 and 2 form one pair, 3 and 4 the next, so the strip goes before 3, 5 and so on.
    // The counter is the place on the form and the index the place in the list: with first 20,
    // counter 3 prints the row at index 22.
    for (int counter = 1; counter <= count; ++counter) {
        if (counter > 1 && counter % 2 == 1)
            r.print(band("WYPELNIENIE"));
        printCorrectionRow(r, rowBand, rows, first + counter - 1, counter, triangular);
    }
}

} // namespace

// Builds the print of one form out of a set. Each part is cut at the same place, so form n shows
// the n-th stretch of perForm rows from each part's list, and a part with fewer rows than another
// simply runs out earlier.
DeclarationPrint vatUekPrint(const VatUeDeclaration &declaration, int templateId, int form, int forms, bool overprint)
{
    const bool second = templateId == kTemplate42;
    const int perForm = correctionRowsPerForm(second ? kTemplate42 : kTemplate41);
    // Gives names such as "Prn_VATUEK_41" and "Prn_VATUEK_Nadruk_41"; an empty first argument just
    // removes its placeholder.
    const QString job = QStringLiteral("Prn_VATUEK%1_%2").arg(overprint ? QStringLiteral("_Nadruk") : QString()).arg(second ? 42 : 41);
    // Form numbers start at 1, and 0 or a negative number selects the rows of the first form. If
    // perForm were 20, form 3 would begin at index 40.
    const qsizetype first = qsizetype(qMax(form, 1) - 1) * perForm;
    // The captures are copies, so the callback stays valid after this function has returned and
    // prints the rows as they were when the print was built.
    DeclarationPrint print = vatUePrint(job, correctionBands(templateId), overprint, declaration,
                                        [declaration, second, perForm, first](Report &r) {
        const auto &rows = declaration.rows;
        r.print(band("D1"));
        // The loop runs to perForm however many rows are stored, so the form keeps its fixed
        // number of lines and its page break.
        for (int counter = 1; counter <= perForm; ++counter) {
            // Template 41 breaks the page inside part C, after four pairs.
            if (!second && counter == 9)
                for (const char *b : {"LINIA", "D5", "ZMIEN_STRONE", "D2", "WYPELNIENIE", "GLOWKA"})
                    r.print(band(b));
            printCorrectionRow(r, band("TABELKA1"), rows.GWDTK, first + counter - 1, counter, true);
            // A strip closes each pair except two: on template 41 the page break before counter 9
            // prints its own strip, and after the last pair the part ends.
            if (counter % 2 == 0 && counter != 8 && counter != perForm)
                r.print(band("WYPELNIENIE"));
        }
        // Template 42 has the whole of part C on the first page and turns the page here; template
        // 41 has already done so inside the loop above.
        if (second)
            for (const char *b : {"LINIA", "D5", "ZMIEN_STRONE", "D2"})
                r.print(band(b));
        r.print(band("D3"));
        printPairs(r, band("TABELKA1"), rows.GWNTK, first, perForm, true);
        if (second) {
            r.print(band("D6"));
            printPairs(r, band("TABELKA2"), rows.GWSUK, first, perForm, false);
        }
        r.print(band("D4"));
    });
    // Values for the two TXT_ fields that firstPage places around the slash; the names must match
    // those given there.
    print.openTexts = {{QStringLiteral("TXT_NR_DEKLARACJI"), QString::number(form)},
                       {QStringLiteral("TXT_ILOSC_DEKLARACJI"), QString::number(forms)}};
    print.layout.title = vatUeTitle(QStringLiteral("Korekta informacji podsumowującej VAT-UEK"), second, overprint);
    return print;
}

namespace {
// Shared by the four procedures. kindForPrint is asked first, with the one template and the one
// kind allowed, and without its consent no print is built.
void printCorrection(int templateId, int form, int forms, bool overprint)
{
    if (vat7::kindForPrint(overprint, {templateId}, {vat7::kKindVatUek}))
        printVatUe(vatUekPrint(declarationInHand(), templateId, form, forms, overprint));
}
} // namespace

void PRN_VATUEK_41(int form, int forms) { printCorrection(kTemplate41, form, forms, false); }
void PRN_VATUEK_NADRUK_41(int form, int forms) { printCorrection(kTemplate41, form, forms, true); }
void PRN_VATUEK_42(int form, int forms) { printCorrection(kTemplate42, form, forms, false); }
void PRN_VATUEK_NADRUK_42(int form, int forms) { printCorrection(kTemplate42, form, forms, true); }

namespace {

// Wraps a procedure for calls with text arguments. A missing or non-numeric argument becomes 0,
// which vatUekPrint treats as the first form when choosing rows. The procedures return nothing, so
// the result is an empty string.
ExportRegistrar correctionExport(const char *name, void (*procedure)(int, int))
{
    return ExportRegistrar(QString::fromLatin1(name), {QStringLiteral("Numer formularza"), QStringLiteral("Liczba formularzy")},
                           [procedure](const QStringList &arguments) {
                               procedure(arguments.value(0).toInt(), arguments.value(1).toInt());
                               return QString();
                           });
}

// Built during static initialisation, which is what makes the procedures known by name; no code
// here refers to the array.
const ExportRegistrar exports[] = {
    correctionExport("PRN_VATUEK_41", PRN_VATUEK_41),
    correctionExport("PRN_VATUEK_NADRUK_41", PRN_VATUEK_NADRUK_41),
    correctionExport("PRN_VATUEK_42", PRN_VATUEK_42),
    correctionExport("PRN_VATUEK_NADRUK_42", PRN_VATUEK_NADRUK_42),
};

} // namespace

} // namespace kesta4::vatue
