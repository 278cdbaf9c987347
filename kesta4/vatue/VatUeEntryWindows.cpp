/*
 * Describes the entry windows of the VAT-UE statement and the VAT-UEK correction as data and hands
 * them to runEntryWindow, which gets boxes, captions, rows and callbacks in one EntryTemplate. One
 * builder covers both templates and both kinds: it starts from the settings of a statement, lays
 * out two pages, then replaces what differs for a correction. Box numbers and printed caption
 * numbers are computed apart, because they diverge on a correction. The callbacks save, compute
 * and open annexes from the period passed in and the declaration in hand, so a template holds no
 * data of a particular declaration.
 */
#include "VatUeEntryWindows.h"

#include "VatUeAnnexWindow.h"
#include "VatUeComputation.h"
#include "VatUeCounts.h"
#include "VatUeStorage.h"

#include "kesta4/common/Exports.h"
#include "product/ormit/Ormit.h"

namespace kesta4::vatue {

using namespace vat7;

namespace {

// The captions hold Polish letters, so they are decoded as UTF-8; a Latin-1 conversion would
// garble them.
QString s(const char *text) { return QString::fromUtf8(text); }

// A read-only box; unlike the entry boxes below, its caption already contains the printed number.
FormBox shown(int box, const char *caption) { return {QString::number(box), BoxControl::Display, s(caption)}; }

FormRow boxes(QList<FormBox> list) { return {FormRow::Boxes, {}, std::move(list)}; }

// The contractor rows of a part, padded to the lines of the form.
FormRow partRows(Part part, int templateId, const char *amountHeading)
{
    // The row count is the one of a statement, for corrections too; their own count goes into
    // correctionRows of the template.
    FormRow row{FormRow::Rows, s(amountHeading), {}};
    row.part = int(part);
    row.rowCount = rowsOnForm(templateId, part);
    row.withFlag = hasTriangularFlag(part);
    return row;
}

// The taxpayer block into the boxes from the office on: office, kind, identification, the address.
QList<TaxpayerBox> taxpayerBoxes(int office)
{
    // Box 1 stays put while the others count from the office box. The box after the office is the
    // taxpayer's kind, filled from no text field of the block, hence the null pointer.
    QList<TaxpayerBox> list = {{QStringLiteral("1"), &TaxpayerBlock::GLO_PODATNIK_NIP},
                               {QString::number(office), &TaxpayerBlock::GLO_PODATNIK_URZAD},
                               {QString::number(office + 1), nullptr},
                               {QString::number(office + 2), &TaxpayerBlock::GLO_PODATNIK_OPIS}};
    // The order is that of the address boxes on the form, country first and post office last; a
    // swap here would put values under the wrong captions.
    QString TaxpayerBlock::*const address[] = {
        &TaxpayerBlock::GLO_PODATNIK_KRAJ,      &TaxpayerBlock::GLO_PODATNIK_WOJEWODZTWO, &TaxpayerBlock::GLO_PODATNIK_POWIAT,
        &TaxpayerBlock::GLO_PODATNIK_GMINA,     &TaxpayerBlock::GLO_PODATNIK_ULICA,       &TaxpayerBlock::GLO_PODATNIK_NR_DOMU,
        &TaxpayerBlock::GLO_PODATNIK_NR_LOKALU, &TaxpayerBlock::GLO_PODATNIK_MIEJSCOWOSC, &TaxpayerBlock::GLO_PODATNIK_KOD_POCZTOWY,
        &TaxpayerBlock::GLO_PODATNIK_POCZTA};
    // The address starts three boxes after the office: boxes 9 to 18 on template 41, 10 to 19 on
    // template 42.
    for (int i = 0; i < 10; ++i)
        list.append({QString::number(office + 3 + i), address[i]});
    return list;
}

// An annex button: the number of pages of its part; none is told, one opens
// at once, more are offered to choose from.
AnnexButton annexButton(const char *letter, Qt::Key key, int templateId)
{
    AnnexButton b;
    b.caption = QStringLiteral("VAT-UE/%1").arg(QLatin1String(letter));
    b.key = QKeySequence(Qt::CTRL | key);
    // The part's letter is captured as a QString of its own, since the callback outlives this
    // call.
    b.open = [part = QString::fromLatin1(letter), templateId](const EntryCall &call) {
        // Counted at each click, because the rows in hand can change while the button exists.
        const int pages = annexPages(euStatementRows(), part, templateId);
        if (pages == 0) {
            ormit::MSG_INF(QStringLiteral("Brak danych do załącznika."));
            return;
        }
        // With one page there is nothing to choose, so the picker is skipped. A picker result
        // below 1 opens no window.
        const int page = pages == 1 ? 1 : call.pickers.annexPage(pages);
        if (page < 1)
            return;
        runVatUeAnnexWindow(templateId, part, page);
    };
    return b;
}

EntryTemplate common(int templateId)
{
    // Holds the settings of a statement; statementWindow replaces the ones that differ for a
    // correction, so a new statement-only setting here has to be undone there as well.
    EntryTemplate t;
    t.procedure = templateId == kTemplate42 ? QStringLiteral("VAT_UE_42") : QStringLiteral("VAT_UE");
    t.templateId = templateId;
    t.symbol = QStringLiteral("VAT-UE");
    t.title = s("Deklaracja VAT-UE");
    t.pageTitles = {s("Strona 1"), s("Strona 2")};
    t.taxpayerKind = vat7::kFamilyVatUe;
    t.periodBoxes = false;
    // Template 42 has a month box at 4, which moves the quarter, the year and all that follows one
    // box up.
    const int office = templateId == kTemplate42 ? 7 : 6;
    t.taxpayerBoxes = taxpayerBoxes(office);
    t.officeBox = QString::number(office);
    // The same ten boxes that taxpayerBoxes fills with the address; the two ranges have to stay
    // equal.
    for (int i = 0; i < 10; ++i)
        t.addressBoxes << QString::number(office + 3 + i);
    // The button sits at the name box, directly before the address.
    t.addressButtonBox = QString::number(office + 2);
    t.firstFocus = t.officeBox;
    t.print = QStringLiteral("PRN_VATUE_%1").arg(templateId);
    t.overprint = QStringLiteral("PRN_VATUE_NADRUK_%1").arg(templateId);
    t.save = [templateId](const EntryCall &call) {
        return templateId == kTemplate42 ? ZAPISZ_VATUE_42(call.period) : ZAPISZ_VATUE_41(call.period);
    };
    // Template 42 is monthly when its month box holds a month.
    t.compute = [templateId](const EntryCall &call) {
        if (templateId == kTemplate42)
            OBLICZ_VATUE_42(call.period, returnInHand().amount(QStringLiteral("4")) > Decimal());
        else
            OBLICZ_VATUE_41(call.period);
    };
    t.annexes = {annexButton("A", Qt::Key_A, templateId), annexButton("B", Qt::Key_B, templateId)};
    if (templateId == kTemplate42)
        t.annexes << annexButton("C", Qt::Key_C, templateId);
    return t;
}

// The pages of the statements and the corrections of both templates: template
// 42 adds a month box, so its boxes from the office on are one further, and a
// part of services. A correction numbers its captions around its form-number
// box and has no annex counts.
EntryTemplate statementWindow(int templateId, bool correction)
{
    // The pages are added after the shared settings; the correction's replacements come last, so
    // that they win over those settings.
    EntryTemplate t = common(templateId);
    const bool t42 = templateId == kTemplate42;
    // Layout code names boxes by their template 41 numbers and n() adds the shift: the office, 6,
    // becomes 7 on template 42. Boxes 1, 4 and 5 are written out instead.
    const int shift = t42 ? 1 : 0;
    const auto n = [shift](int box) { return box + shift; };
    // The caption's number: a correction's form-number box comes before the office.
    const auto entry = [&n, correction](int box, const char *caption, int width = 255) {
        // The box keeps its storage number and only the caption moves on a correction: the office
        // of template 42 is box 7, captioned 8.
        const QString number = QString::number(n(box));
        FormBox b{number, BoxControl::Text, QStringLiteral("%1. %2").arg(n(box) + (correction ? 1 : 0)).arg(s(caption))};
        b.width = width;
        return b;
    };
    // No extra one in the caption here, as the annex counts appear on statements only.
    const auto counted = [&n](int box, const char *annex) {
        return FormBox{QString::number(n(box)), BoxControl::Count, QStringLiteral("%1. %2").arg(n(box)).arg(QLatin1String(annex))};
    };
    QList<FormBox> period = {shown(1, "1. Numer Identyfikacji Podatkowej podatnika")};
    if (t42)
        period << shown(4, "4. Miesiąc") << shown(5, "5. Kwartał") << shown(6, "6. Rok");
    else
        period << shown(4, "4. Kwartał") << shown(5, "5. Rok");
    // This box has a name instead of a number, so it takes no Vn box. Its caption uses the number
    // the office has on a statement, 6 or 7, which is why later captions move up by one.
    if (correction)
        period << FormBox{QStringLiteral("numer"), BoxControl::FormNumber, QStringLiteral("%1. Numer").arg(n(6))};
    // Indexed in the order of Part. The third heading is read only on template 42, the one with
    // services.
    const char *amounts[] = {"Kwota dostaw w zł", t42 ? "Kwota transakcji w zł" : "Kwota nabyć w zł", "Kwota transakcji w zł"};
    if (correction && t42)
        amounts[0] = "Kwota transakcji w zł";
    const QString title = correction ? (t42 ? s("KOREKTA INFORMACJI PODSUMOWUJĄCEJ O DOKONANYCH WEWNĄTRZWSPÓLNOTOWYCH TRANSAKCJACH")
                                            : s("KOREKTA INFORMACJI PODSUMOWUJĄCEJ O DOKONANYCH WEWNĄTRZWSPÓLNOTOWYCH DOSTAWACH / "
                                                "NABYCIACH TOWARÓW"))
                        : t42 ? s("INFORMACJA PODSUMOWUJĄCA")
                              : s("INFORMACJA PODSUMOWUJĄCA O DOKONANYCH WEWNĄTRZWSPÓLNOTOWYCH DOSTAWACH I NABYCIACH TOWARÓW");
    // Plain ASCII on purpose: these words are inserted into the headings through QLatin1String,
    // unlike the other captions.
    const char *const corrected = correction ? "KOREKTA INFORMACJI" : "INFORMACJA";
    // The first page ends with part C and the second starts with part D, matching the two page
    // titles set in common().
    t.pages.append({
        {FormRow::Header, title, period},
        heading(correction ? s("A. MIEJSCA SKŁADANIA KOREKTY INFORMACJI") : s("A. MIEJSCE SKŁADANIA INFORMACJI")),
        boxes({entry(6, correction ? "Urząd skarbowy, do którego adresowana jest korekta"
                                   : "Urząd skarbowy, do którego adresowana jest informacja",
                     150)}),
        heading(s("B. DANE PODATNIKA")),
        note(s("* - dotyczy podmiotów niebędących osobami fizycznymi      ** - dotyczy podmiotów będących osobami fizycznymi")),
        heading(s("B.1. DANE IDENTYFIKACYJNE")),
        boxes({{QString::number(n(7)), BoxControl::Choice, QStringLiteral("%1. Rodzaj podatnika").arg(n(7) + (correction ? 1 : 0)),
                {s("1. podatnik nie będący osobą fizyczną"), s("2. osoba fizyczna")}}}),
        boxes({entry(8, t42 ? "Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia, PESEL**"
                            : "Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **")}),
        heading(s("B.2. ADRES SIEDZIBY / ADRES ZAMIESZKANIA")),
        boxes({entry(9, "Kraj"), entry(10, "Województwo"), entry(11, "Powiat")}),
        boxes({entry(12, "Gmina"), entry(13, "Ulica"), entry(14, "Nr domu"), entry(15, "Nr lokalu")}),
        boxes({entry(16, "Miejscowość"), entry(17, "Kod pocztowy"), entry(18, "Poczta")}),
        heading(QStringLiteral("C. %1 O WEWNĄTRZWSPÓLNOTOWYCH DOSTAWACH TOWARÓW").arg(QLatin1String(corrected))),
        partRows(Part::Deliveries, templateId, amounts[0]),
    });
    FormPage second = {
        heading(QStringLiteral("D. %1 O WEWNĄTRZWSPÓLNOTOWYCH NABYCIACH TOWARÓW").arg(QLatin1String(corrected))),
        partRows(Part::Acquisitions, templateId, amounts[1]),
    };
    // Boxes 19 and 20 on template 41; 20, 21 and 22 on template 42, where services add the third.
    QList<FormBox> counts = {counted(19, "VAT-UE/A"), counted(20, "VAT-UE/B")};
    if (t42) {
        second << heading(QStringLiteral("E. %1 O WEWNĄTRZWSPÓLNOTOWYM ŚWIADCZENIU USŁUG").arg(QLatin1String(corrected)))
               << partRows(Part::Services, templateId, amounts[2]);
        counts << counted(21, "VAT-UE/C");
    }
    if (!correction)
        second << heading(t42 ? s("F. INFORMACJA O ZAŁĄCZNIKACH") : s("E. INFORMACJA O ZAŁĄCZNIKACH")) << boxes(counts);
    // The signer's boxes follow the annex counts, which a correction does not show.
    const int signer = t42 ? 23 : 21;
    // A correction lacks the annex counts but has the form number, so its captions run on from the
    // postal address: 21 - 1 = 20 on template 41, 23 - 1 - 1 = 21 on template 42. The boxes
    // themselves keep their numbers, so statement and correction store the signer alike.
    const int captionOf = correction ? signer - 1 - shift : signer;
    const auto signerBox = [&](int offset, const char *caption) {
        FormBox b{QString::number(signer + offset), BoxControl::Text, QStringLiteral("%1. %2").arg(captionOf + offset).arg(s(caption))};
        return b;
    };
    second << heading(correction ? QStringLiteral("%1. OŚWIADCZENIE PODATNIKA LUB OSOBY REPREZENTUJĄCEJ PODATNIKA").arg(t42 ? 'F' : 'E')
                                 : s("G. OŚWIADCZENIE PODATNIKA LUB OSOBY REPREZENTUJĄCEJ PODATNIKA"))
           << boxes({signerBox(0, "Imię"), signerBox(1, "Nazwisko")})
           << boxes({signerBox(2, "Telefon kontaktowy"),
                     {QString::number(signer + 3), BoxControl::Date, QStringLiteral("%1. Data wypełnienia").arg(captionOf + 3)}});
    t.pages.append(second);
    if (correction) {
        t.procedure = t42 ? QStringLiteral("VAT_UEK_42") : QStringLiteral("VAT_UEK");
        t.symbol = QStringLiteral("VAT-UEK");
        t.title = s("Deklaracja VAT-UEK");
        // Before/after rows that fit on one form; correctionForms divides by the same figure, so
        // window and form count agree.
        t.correctionRows = correctionRowsPerForm(templateId);
        // Annex buttons count the statement's own row lists, not the before/after rows.
        t.annexes.clear();
        // Without this the correction would inherit the statement's computation from common().
        t.compute = nullptr;
        t.print = QStringLiteral("PRN_VATUEK_%1").arg(templateId);
        t.overprint = QStringLiteral("PRN_VATUEK_NADRUK_%1").arg(templateId);
        t.save = [templateId](const EntryCall &call) {
            return templateId == kTemplate42 ? ZAPISZ_VATUEK_42(call.period) : ZAPISZ_VATUEK_41(call.period);
        };
    }
    return t;
}

ExportRegistrar windowExport(const QString &name, int templateId, bool correction)
{
    // The template is looked up inside the callback, so registering the exports at start-up does
    // not build the windows. A missing or non-numeric period becomes 0, and only the text 1 sets
    // the last argument.
    return ExportRegistrar(name, {QStringLiteral("Okres"), QStringLiteral("Z rejestru")}, [templateId, correction](const QStringList &arguments) {
        runEntryWindow(vatUeEntryTemplate(templateId, correction), arguments.value(0).trimmed().toInt(), kFamilyVatUe,
                       arguments.value(1).trimmed() == QLatin1String("1"));
        return QString();
    });
}

const ExportRegistrar windowExports[] = {windowExport(QStringLiteral("VAT_UE"), kTemplate41, false),
                                         windowExport(QStringLiteral("VAT_UE_42"), kTemplate42, false),
                                         windowExport(QStringLiteral("VAT_UEK"), kTemplate41, true),
                                         windowExport(QStringLiteral("VAT_UEK_42"), kTemplate42, true)};

} // namespace

const EntryTemplate &vatUeEntryTemplate(int templateId, bool correction)
{
    // All four are built on the first call and live until the program ends, so the returned
    // reference stays valid and every window of a kind shares one template.
    static const EntryTemplate t41 = statementWindow(kTemplate41, false);
    static const EntryTemplate t42 = statementWindow(kTemplate42, false);
    static const EntryTemplate k41 = statementWindow(kTemplate41, true);
    static const EntryTemplate k42 = statementWindow(kTemplate42, true);
    if (correction)
        return templateId == kTemplate42 ? k42 : k41;
    // Any id other than 42 gets the template 41 window.
    return templateId == kTemplate42 ? t42 : t41;
}

void VAT_UE(const QString &period, int stored)
{
    // Takes the period as text, like the registered export; text that is not a number becomes 0,
    // and any value of stored but 1 counts as false.
    runEntryWindow(vatUeEntryTemplate(kTemplate41, false), period.trimmed().toInt(), kFamilyVatUe, stored == 1);
}

void VAT_UE_42(const QString &period, int stored)
{
    runEntryWindow(vatUeEntryTemplate(kTemplate42, false), period.trimmed().toInt(), kFamilyVatUe, stored == 1);
}

void VAT_UEK(const QString &period, int stored)
{
    runEntryWindow(vatUeEntryTemplate(kTemplate41, true), period.trimmed().toInt(), kFamilyVatUe, stored == 1);
}

void VAT_UEK_42(const QString &period, int stored)
{
    runEntryWindow(vatUeEntryTemplate(kTemplate42, true), period.trimmed().toInt(), kFamilyVatUe, stored == 1);
}

} // namespace kesta4::vatue
