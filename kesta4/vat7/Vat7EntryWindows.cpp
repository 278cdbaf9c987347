#include "Vat7EntryWindows.h"

#include "kesta4/common/Exports.h"
#include "kesta4/declarations/OrdZuAnnex.h"
#include "kesta4/declarations/VatZdAnnex.h"
#include "kesta4/declarations/VatZtAnnex.h"
#include "kesta4/declarations/VatZzAnnex.h"
#include "kesta4/vat7_print/Vat7Prints.h"

#include "RefundPaymentWindow.h"
#include "Vat7Computation.h"

#include "kesta4/common/QueryService.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/SqlError.h"

namespace kesta4::vat7 {

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

QStringList boxes(std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QString::number(n);
    return list;
}

FormBox amount(int box) { return {QString::number(box), BoxControl::Amount, QStringLiteral("%1.").arg(box)}; }

// A row of amounts: its label, the base box and the tax box (0 = none), each
// captioned with the number `printed` gives it.
FormRow pairOf(const QString &label, int base, int tax, const std::function<QString(int box)> &printed)
{
    FormRow row{FormRow::Boxes, label, {}};
    for (int box : {base, tax})
        if (box)
            row.boxes << FormBox{QString::number(box), BoxControl::Amount, printed(box) + QLatin1Char('.')};
    row.taxColumnOnly = base == 0;
    return row;
}

FormRow pair(const QString &label, int base, int tax)
{
    return pairOf(label, base, tax, [](int box) { return QString::number(box); });
}
FormRow pair(const char *label, int base, int tax) { return pair(s(label), base, tax); }

FormRow one(FormBox box) { return {FormRow::Boxes, {}, {std::move(box)}}; }

FormBox text(int box, const char *caption, int width = 255)
{
    FormBox b{QString::number(box), BoxControl::Text, s(caption)};
    b.width = width;
    return b;
}

FormBox yesNo(int field, const char *caption) { return {QString::number(field), BoxControl::Choice, s(caption), {s("1. Tak"), s("2. Nie")}}; }

FormBox check(int field, const char *caption) { return {QString::number(field), BoxControl::Check, {}, {s(caption)}}; }

const char *const kActivities = "Podatnik wykonywał w okresie rozliczeniowym czynności, o których mowa w (zaznaczyć właściwe kwadraty):";

// Section F's ticks, under the question of the activities performed.
FormPage activities(QList<FormBox> ticks)
{
    return {heading(s("F. INFORMACJE DODATKOWE")), note(s(kActivities)), {FormRow::Boxes, {}, std::move(ticks)}};
}

// Ticks from box `field` on, each captioned with its printed number (from `printed` on) and its article.
QList<FormBox> ticks(int field, int printed, std::initializer_list<const char *> articles)
{
    QList<FormBox> list;
    for (const char *article : articles)
        list << FormBox{QString::number(field++), BoxControl::Check, {}, {QStringLiteral("%1. %2").arg(printed++).arg(s(article))}};
    return list;
}

// Section G's two requests, from box `field` on, printed `less` below their boxes.
FormPage refundRequests(int field, int less, bool withNote)
{
    const auto request = [less](int box, const char *caption) {
        return one({QString::number(box), BoxControl::Choice, QStringLiteral("%1. %2").arg(box - less).arg(s(caption)),
                    {s("1. Tak"), s("2. Nie")}});
    };
    FormPage page{heading(s("G. INFORMACJA O ZAŁĄCZNIKACH"))};
    if (withNote)
        page << note(s("Do niniejszej deklaracji dołączono (zaznaczyć właściwy kwadrat)"));
    return page << request(field, "Wniosek o zwrot podatku")
                << request(field + 1, "Wniosek o przyspieszenie terminu zwrotu podatku");
}

// Section H: first name and surname from box `name` on, the telephone and the
// date of filling in three boxes further (the signature between has no
// control), printed `less` below their boxes.
FormPage statement(int name, int less, const char *filled = "Data wypełnienia")
{
    const auto caption = [less](int box, const char *text) { return QStringLiteral("%1. %2").arg(box - less).arg(s(text)); };
    const auto entry = [&caption](int box, const char *text) {
        return FormBox{QString::number(box), BoxControl::Text, caption(box, text)};
    };
    return {heading(s("H. OŚWIADCZENIE PODATNIKA LUB OSOBY REPREZENTUJĄCEJ PODATNIKA")),
            {FormRow::Boxes, {}, {entry(name, "Imię"), entry(name + 1, "Nazwisko")}},
            {FormRow::Boxes,
             {},
             {entry(name + 3, "Telefon kontaktowy"), FormBox{QString::number(name + 4), BoxControl::Date, caption(name + 4, filled)}}}};
}

// The form's title with the NIP and the period: the same on every form.
FormRow periodHeader()
{
    FormBox nip{QStringLiteral("1"), BoxControl::Display, s("1. Numer Identyfikacji Podatkowej podatnika")};
    FormBox month{QStringLiteral("4"), BoxControl::Display, s("4. Miesiąc")};
    month.quarterlyCaption = s("4. Kwartał");
    FormBox year{QStringLiteral("5"), BoxControl::Display, s("5. Rok")};
    return {FormRow::Header, s("DEKLARACJA DLA PODATKU OD TOWARÓW I USŁUG  za"), {nip, month, year}};
}

// Page 1 down to the taxpayer's address: the same on every form from template 14 on.
FormPage headerAndTaxpayer()
{
    return {
        periodHeader(),
        heading(s("A. MIEJSCE I CEL SKŁADANIA DEKLARACJI")),
        one(text(6, "6. Urząd skarbowy, do którego adresowana jest deklaracja", 150)),
        one({QStringLiteral("7"), BoxControl::Choice, s("7. Cel składania deklaracji"),
             {s("1. złożenie deklaracji"), s("2. korekta deklaracji")}}),
        heading(s("B. DANE PODATNIKA")),
        note(s("* - dotyczy podmiotów niebędących osobami fizycznymi      ** - dotyczy podmiotów będących osobami fizycznymi")),
        heading(s("B.1. DANE IDENTYFIKACYJNE")),
        one({QStringLiteral("8"), BoxControl::Choice, s("8. Rodzaj podatnika"),
             {s("1. podatnik niebędący osobą fizyczną"), s("2. osoba fizyczna")}}),
        one(text(9, "9. Nazwa pełna, REGON * / Nazwisko, pierwsze imię, data urodzenia, PESEL **")),
        heading(s("B.2. ADRES SIEDZIBY * / ADRES ZAMIESZKANIA **")),
        {FormRow::Boxes, {}, {text(10, "10. Kraj"), text(11, "11. Województwo"), text(12, "12. Powiat")}},
        {FormRow::Boxes, {}, {text(13, "13. Gmina"), text(14, "14. Ulica"), text(15, "15. Nr domu"), text(16, "16. Nr lokalu")}},
        {FormRow::Boxes, {}, {text(17, "17. Miejscowość"), text(18, "18. Kod pocztowy"), text(19, "19. Poczta")}},
    };
}

FormRow heads(const char *base, const char *tax) { return columnHeads(s(base), s(tax)); }

// The row captions below are the one source of both the window and the plain
// print (rowCaptions). Forms (9) to (11) of templates 13 to 15 read as their
// descriptions quote them; the rest is marked "ours": our wording of the
// official form of that version, where nothing quotes it.
const char *const kRate3 = "4. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 3%";
const char *const kRate7 = "5. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 7%";
const char *const kRate22 = "6. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 22%";

// Rows 1 to 9 of section C, their boxes one after another from box 20 on; the
// forms from template 15 on add row 2a, and the rates of rows 4 to 6 differ by form version.
FormPage supplyRows(bool with2a, const char *rate4 = kRate3, const char *rate5 = kRate7, const char *rate6 = kRate22)
{
    int box = 20;
    FormPage rows;
    const auto base = [&rows, &box](const char *label) { rows << pair(label, box++, 0); };
    const auto both = [&rows, &box](const char *label) {
        rows << pair(label, box, box + 1);
        box += 2;
    };
    base("1. Dostawa towarów oraz świadczenie usług na terytorium kraju, zwolnione od podatku");
    base("2. Dostawa towarów oraz świadczenie usług poza terytorium kraju");
    if (with2a)
        base("2a. w tym świadczenie usług, o których mowa w art.100 ust.1 pkt 4 ustawy");
    base("3. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 0%");
    base("3a. w tym dostawa towarów, o której mowa w art.129 ustawy");
    for (const char *rate : {rate4, rate5, rate6})
        both(rate);
    base("7. Wewnątrzwspólnotowa dostawa towarów");
    base("8. Eksport towarów");
    both("9. Wewnątrzwspólnotowe nabycie towarów");
    return rows;
}

// Section C of templates 15 to 17; the rates of the rows differ by form version.
FormPage sectionC(const char *rate25 = kRate3, const char *rate27 = kRate7, const char *rate29 = kRate22)
{
    return FormPage{heading(s("C. ROZLICZENIE PODATKU NALEŻNEGO")), heads("Podstawa opodatkowania w zł", "Podatek należny w zł")}
           + supplyRows(true, rate25, rate27, rate29) + FormPage{
        pair("10. Import towarów, podlegający rozliczeniu zgodnie z art.33a ustawy", 35, 36),
        pair("11. Import usług", 37, 38),
        pair("11a. w tym nabycie od podatników podatku od wartości dodanej usług, do których stosuje się art.28b ustawy", 39, 40),
        pair("12. Dostawa towarów, dla której podatnikiem jest nabywca", 41, 42),
        pair("13. Kwota podatku należnego od towarów i usług objętych spisem z natury, o którym mowa w art.14 ust.5 ustawy",
             0, 43),
        pair("14. Kwota podatku należnego od wewnątrzwspólnotowego nabycia środków transportu, wykazana w poz.34, "
             "podlegająca wpłacie w terminie, o którym mowa w art.103 ust.3, w związku z ust.4 ustawy",
             0, 44),
    };
}

FormRow total45() { return pair("Razem", 45, 46); }

// Sections D and E, their boxes one after another from `first` on; the
// refund's parts by their days (form (9) has no 25 days, form (8) only 180).
// Form (9) prints no note beside the input tax to deduct; form (8) words its
// headings, the refund's part and the amount carried as its print does.
struct DeductionSections {
    int first = 47;
    QList<int> days{25, 60, 180};
    bool deductibleNote = true;
    bool form8 = false;
};

FormPage sectionsDE(const DeductionSections &form = {})
{
    const auto n = [&form](int offset) { return form.first + offset; };
    const QString deductible = s("Kwota podatku naliczonego do odliczenia");
    FormPage page{
        heading(s(form.form8 ? "D. ROZLICZENIE PODATKU NALICZONEGO" : "D.ROZLICZENIE PODATKU NALICZONEGO")),
        heading(s("D.1. PRZENIESIENIA")),
        pair("Kwota nadwyżki z poprzedniej deklaracji", 0, n(0)),
        pair("Kwota podatku naliczonego wynikającego ze spisu z natury, o którym mowa w art.113 ust.5 ustawy", 0, n(1)),
        heading(s("D.2. NABYCIE TOWARÓW I USŁUG ORAZ PODATEK NALICZONY Z UWZGLĘDNIENIEM KOREKT")),
        heads("Wartość netto w zł", "Podatek naliczony w zł"),
        pair("1. Nabycie towarów i usług zaliczanych u podatnika do środków trwałych", n(2), n(3)),
        pair("2. Nabycie towarów i usług pozostałych", n(4), n(5)),
        heading(s("D.3. PODATEK NALICZONY - DO ODLICZENIA (w zł)")),
        pair("1. Korekta podatku naliczonego od nabycia środków trwałych", 0, n(6)),
        pair("2. Korekta podatku naliczonego od pozostałych nabyć", 0, n(7)),
        pair(form.deductibleNote ? deductible
                                      + s(". Należy wpisać sumę kwot z poz. %1, %2, %3, %4, %5 i %6")
                                            .arg(n(0)).arg(n(1)).arg(n(3)).arg(n(5)).arg(n(6)).arg(n(7))
                                : deductible,
            0, n(8)),
        heading(s(form.form8 ? "E. OBLICZENIE WYSOKOŚCI ZOBOWIĄZANIA PODATKOWEGO LUB KWOTY ZWROTU (w zł)"
                             : "E. OBLICZENIE WYSOKOŚCI ZOBOWIĄZANIA PODATKOWEGO LUB KWOTY ZWROTU")),
        pair("Kwota wydatkowana na zakup kas rejestrujących, do odliczenia w danym okresie rozliczeniowym", 0, n(9)),
        pair("Kwota podatku objęta zaniechaniem poboru", 0, n(10)),
        pair("Kwota podatku podlegająca wpłacie do urzędu skarbowego", 0, n(11)),
        pair("Kwota wydatkowana na zakup kas rejestrujących, przysługująca do zwrotu w danym okresie rozliczeniowym", 0, n(12)),
        pair("Nadwyżka podatku naliczonego nad należnym", 0, n(13)),
        pair("Kwota do zwrotu na rachunek bankowy wskazany przez podatnika", 0, n(14)),
    };
    const int carried = n(15 + int(form.days.size()));
    if (form.form8) {
        page << pair(s("w tym: Kwota do zwrotu w terminie %1 dni").arg(form.days.value(0)), 0, n(15))
             << pair(s("Kwota do przeniesienia na następny okres rozliczeniowy. Od kwoty z poz.%1 należy odjąć kwotę z poz.%2.")
                        .arg(n(13)).arg(n(14)),
                    0, carried);
        return page;
    }
    FormRow parts{FormRow::Boxes, {}, {}};
    QStringList terms;
    for (int i = 0; i < form.days.size(); ++i) {
        terms << s("%1. w terminie %2 dni").arg(n(15 + i)).arg(form.days[i]);
        parts.boxes << amount(n(15 + i));
    }
    parts.text = s("w tym kwota do zwrotu:   ") + terms.join(s(",   "));
    return page << parts << pair("Kwota do przeniesienia na następny okres rozliczeniowy", 0, carried);
}

// The taxpayer block into the boxes of sections A and B: NIP, office, then
// from `kindBox` on the kind, the description and the address (box 8 on the
// later forms, box 7 on the oldest).
QList<TaxpayerBox> taxpayerBoxes(int kindBox = 8)
{
    QList<TaxpayerBox> list{{QStringLiteral("1"), &TaxpayerBlock::GLO_PODATNIK_NIP},
                            {QStringLiteral("6"), &TaxpayerBlock::GLO_PODATNIK_URZAD}};
    QString TaxpayerBlock::*const rest[] = {nullptr,
                                            &TaxpayerBlock::GLO_PODATNIK_OPIS,
                                            &TaxpayerBlock::GLO_PODATNIK_KRAJ,
                                            &TaxpayerBlock::GLO_PODATNIK_WOJEWODZTWO,
                                            &TaxpayerBlock::GLO_PODATNIK_POWIAT,
                                            &TaxpayerBlock::GLO_PODATNIK_GMINA,
                                            &TaxpayerBlock::GLO_PODATNIK_ULICA,
                                            &TaxpayerBlock::GLO_PODATNIK_NR_DOMU,
                                            &TaxpayerBlock::GLO_PODATNIK_NR_LOKALU,
                                            &TaxpayerBlock::GLO_PODATNIK_MIEJSCOWOSC,
                                            &TaxpayerBlock::GLO_PODATNIK_KOD_POCZTOWY,
                                            &TaxpayerBlock::GLO_PODATNIK_POCZTA};
    for (int i = 0; i < int(std::size(rest)); ++i)
        list.append({QString::number(kindBox + i), rest[i]});
    return list;
}

// What every VAT-7 window of templates 14 to 17 shares.
EntryTemplate vat7Window(int templateId, const char *saver, const char *print, const char *overprint)
{
    EntryTemplate t;
    t.procedure = QStringLiteral("VAT_7_%1").arg(templateId);
    t.templateId = templateId;
    t.title = s("Deklaracja VAT-7");
    t.pageTitles = {s("Strona 1"), s("Strona 2")};
    t.taxpayerBoxes = taxpayerBoxes();
    t.officeBox = QStringLiteral("6");
    t.addressBoxes = boxes({10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    t.addressButtonBox = QStringLiteral("9");
    t.firstFocus = QStringLiteral("6");
    t.compute = [templateId](const EntryCall &call) {
        computeVat7(call.db, returnInHand(), templateId, call.period, call.kind);
    };
    t.saver = s(saver);
    t.print = s(print);
    t.overprint = s(overprint);
    t.printReturn = [](const ReturnInHand &copy, const QString &kind, bool overprint) { printVat7Return(copy, kind, overprint); };
    return t;
}

// The annex windows are given the kind "VAT-7" for every kind of return.
AnnexButton annex(const char *caption, Qt::Key key, int field, bool whenTwo, void (*open)(int period, const QString &kind))
{
    return {s(caption), QKeySequence(Qt::CTRL | key), QString::number(field), whenTwo,
            [open](const EntryCall &call) { open(call.period, kKindVat7); }};
}

void ordZu(int period, const QString &) { declarations::ORD_ZU(period); }
void vatZd(int period, const QString &) { declarations::VAT_ZD(QString::number(period)); }

// The boxes of "Odśwież" follow one another in one order on every form from
// template 12 on: the box the tax total is less of, the net total (where the
// form has one) and the tax total; then sections D and E: the two carried
// boxes, the purchases (net and tax, twice), the two corrections, the input tax
// to deduct, cash registers to deduct, abandoned collection, tax to pay, cash
// registers to refund, surplus, refund, the refund's parts and what is carried.
RefreshRule settlementRule(std::initializer_list<int> netTerms, std::initializer_list<int> taxTerms, int taxDueLess, int parts,
                           const char *partsWarning = nullptr)
{
    RefreshRule r;
    if (partsWarning)
        r.partsWarning = s(partsWarning);
    int next = taxDueLess + 1;
    if (netTerms.size()) {
        r.outputNet = QString::number(next++);
        r.outputNetTerms = boxes(netTerms);
    }
    r.taxDue = QString::number(next++);
    r.taxDueTerms = boxes(taxTerms);
    r.taxDueLess = QString::number(taxDueLess);
    const auto box = [next](int offset) { return QString::number(next + offset); };
    r.deductibleTerms = {box(0), box(1), box(3), box(5), box(6), box(7)};
    r.deductible = box(8);
    r.registers = box(9);
    r.abandoned = box(10);
    r.payable = box(11);
    r.registersRefund = box(12);
    r.surplus = box(13);
    r.refund = box(14);
    for (int part = 1; part <= parts; ++part)
        r.refundParts << box(14 + part);
    r.carried = box(15 + parts);
    return r;
}

// Odśwież of templates 15 to 17 (the refund of 16 and 17 is the sum of its parts).
RefreshRule refresh15(bool refundIsSumOfParts)
{
    RefreshRule r = settlementRule({20, 21, 23, 25, 27, 29, 31, 32, 33, 35, 37, 41}, {26, 28, 30, 34, 36, 38, 42, 43}, 44, 3,
                                   "Suma kwot z poz.62, 63 i 64 jest większa od kwoty z poz.61.");
    r.refundIsSumOfParts = refundIsSumOfParts;
    return r;
}

// Section F's articles on the forms from template 14 on (template 15 adds art.86 first).
const std::initializer_list<const char *> kArticles = {"art.119 ustawy", "art.120 ust.4 lub 5 ustawy", "art.122 ustawy",
                                                        "art.136 ustawy"};
const char *const kFilledDated = "Data wypełnienia (dzień - miesiąc - rok)";

// Ours: the rates of rows 4 to 6 on forms (12) and (13).
const char *const kRate5 = "4. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 5%";
const char *const kRate8 = "5. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 7% albo 8%";
const char *const kRate23 = "6. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 22% albo 23%";

// Ours: the row captions of form (13) / (7), the section C and D/E rows shared
// with the older forms in the wording of form (13).
EntryTemplate template17()
{
    EntryTemplate t = vat7Window(17, "ZAPISZ_VAT7_17", "PRN_VAT7_17", "");
    t.pages.append(headerAndTaxpayer() + sectionC(kRate5, kRate8, kRate23) + FormPage{total45()});
    FormBox count{QStringLiteral("74"), BoxControl::Count, s("74. Liczba załączników VAT-ZD (należy podać liczbę załączników VAT-ZD)")};
    t.pages.append(sectionsDE() + activities(ticks(66, 66, kArticles))
                   + FormPage{one(yesNo(70, "70. Podatnik w okresie rozliczeniowym dokonał zwiększenia podatku naliczonego na "
                                            "podstawie art.89b ust.4 ustawy")),
                              heading(s("G. INFORMACJA O ZAŁĄCZNIKACH")),
                              one(yesNo(71, "71. Wniosek o zwrot podatku (VAT-ZZ)")),
                              one(yesNo(72, "72. Wniosek o przyspieszenie terminu zwrotu podatku (VAT-ZT)")),
                              one(yesNo(73, "73. Zawiadomienie o skorygowaniu podstawy opodatkowania oraz kwoty podatku "
                                            "należnego (VAT-ZD)")),
                              one(count)}
                   + statement(75, 0, kFilledDated));
    t.annexes = {annex("VAT-ZZ", Qt::Key_Z, 71, false, declarations::VAT_ZZ_16),
                 annex("VAT-ZT", Qt::Key_T, 72, false, declarations::VAT_ZT),
                 annex("ORD-ZU", Qt::Key_U, 7, true, ordZu),
                 annex("VAT-ZD", Qt::Key_D, 73, false,
                       vatZd)};
    t.annexes.last().countField = QStringLiteral("74");
    t.refresh = refresh15(true);
    t.liveRefundSum = true;
    return t;
}

EntryTemplate template16()
{
    EntryTemplate t = vat7Window(16, "ZAPISZ_VAT7_15", "PRN_VAT7_16", "PRN_VAT7_NADRUK_16");
    t.pages.append(headerAndTaxpayer() + sectionC(kRate5, kRate8, kRate23));
    // From box 66 on the form's number is one below the field's.
    t.pages.append(FormPage{total45()} + sectionsDE() + activities(ticks(67, 66, kArticles)) + refundRequests(71, 1, false)
                   + statement(73, 1, kFilledDated));
    t.annexes = {annex("VAT-ZZ", Qt::Key_Z, 71, false, declarations::VAT_ZZ_16),
                 annex("VAT-ZT", Qt::Key_T, 72, false, declarations::VAT_ZT),
                 annex("ORD-ZU", Qt::Key_U, 7, true, ordZu)};
    t.refresh = refresh15(true);
    t.liveRefundSum = true;
    return t;
}

EntryTemplate template15()
{
    EntryTemplate t = vat7Window(15, "ZAPISZ_VAT7_15", "PRN_VAT7_15", "PRN_VAT7_NADRUK_15");
    t.pages.append(headerAndTaxpayer()
                   + sectionC());
    t.pages.append(FormPage{total45()} + sectionsDE()
                   + activities(ticks(66, 66, {"art.86 ust.8 pkt 1 ustawy", "art.119 ustawy", "art.120 ust.4 lub 5 ustawy",
                                               "art.122 ustawy", "art.136 ustawy"}))
                   + refundRequests(71, 0, true) + statement(73, 0));
    t.annexes = {annex("VAT-ZZ", Qt::Key_Z, 71, false, declarations::VAT_ZZ),
                 annex("VAT-ZT", Qt::Key_T, 72, false, declarations::VAT_ZT),
                 annex("ORD-ZU", Qt::Key_U, 7, true, ordZu)};
    t.refresh = refresh15(false);
    return t;
}

EntryTemplate template14()
{
    EntryTemplate t = vat7Window(14, "ZAPISZ_VAT7_14", "PRN_VAT7_14", "PRN_VAT7_NADRUK_14");
    t.pages.append(headerAndTaxpayer()
                   + FormPage{
                       heading(s("C. ROZLICZENIE PODATKU NALEŻNEGO")),
                       heads("Podstawa opodatkowania w zł", "Podatek należny w zł"),
                   }
                   + supplyRows(false) + FormPage{
                       pair("10. Import towarów, podlegający rozliczeniu zgodnie z art.33a ustawy", 34, 35),
                       pair("11. Import usług", 36, 37),
                       pair("12. Dostawa towarów, dla której podatnikiem jest nabywca", 38, 39),
                       pair("13. Kwota podatku należnego od towarów i usług objętych spisem z natury, o którym mowa w art.14 "
                            "ust.5 ustawy",
                            0, 40),
                       pair("14. Kwota podatku należnego od wewnątrzwspólnotowego nabycia środków transportu, wykazana w poz.33, "
                            "podlegająca wpłacie w terminie, o którym mowa w art.103 ust.3, w związku z ust.4 ustawy",
                            0, 41),
                       pair("Razem", 42, 43)});
    t.pages.append(sectionsDE({.first = 44}) + activities(ticks(63, 63, kArticles)) + refundRequests(67, 0, false)
                   + statement(69, 0));
    t.annexes = {annex("VAT-ZZ", Qt::Key_Z, 67, false, declarations::VAT_ZZ),
                 annex("VAT-ZT", Qt::Key_T, 68, false, declarations::VAT_ZT),
                 annex("ORD-ZU", Qt::Key_U, 7, true, ordZu)};
    t.refresh = settlementRule({20, 21, 22, 24, 26, 28, 30, 31, 32, 34, 36, 38}, {25, 27, 29, 33, 35, 37, 39, 40}, 41, 3,
                               "Suma kwot z poz.59,60 i 61 jest większa od kwoty z poz.58.");
    t.refresh.floorOnBox = true;
    return t;
}

EntryTemplate template13()
{
    EntryTemplate t = vat7Window(13, "ZAPISZ_VAT7_13", "PRN_VAT7_13", "PRN_VAT7_NADRUK_13");
    t.officeFromRow = true;
    t.pages.append(headerAndTaxpayer()
                   + FormPage{
                       heading(s("C. ROZLICZENIE TRANSAKCJI PODLEGAJĄCYCH OPODATKOWANIU ORAZ PODATKU")),
                       heads("Wartość transakcji netto", "Podatek należny"),
                   }
                   + supplyRows(false) + FormPage{
                       pair("10. Import usług", 34, 35),
                       pair("11. Dostawa towarów, dla której podatnikiem jest nabywca", 36, 37),
                       pair("12. Podatek należny od towarów i usług objętych spisem z natury...", 0, 38),
                       pair("13. Podatek należny zapłacony od wewnątrzwspólnotowego nabycia środków transportu...", 0, 39),
                       pair("Razem", 40, 41)});
    // Form (9) captions its ticks with the item numbers of the later form (3 to 5) and shows the box number above.
    QList<FormBox> ticked;
    int field = 60;
    for (const char *caption : {"art.119 ustawy", "3. art.120 ust.4 ustawy", "4. art.122 ustawy", "5. art.136 ustawy"}) {
        ticked << FormBox{QString::number(field), BoxControl::Check, QStringLiteral("%1.").arg(field), {s(caption)}};
        ++field;
    }
    t.pages.append(sectionsDE({.first = 42, .days = {60, 180}, .deductibleNote = false}) + activities(ticked)
                   + refundRequests(64, 0, false) + statement(66, 0));
    t.refresh = settlementRule({20, 21, 22, 24, 26, 28, 30, 31, 32, 34, 36}, {25, 27, 29, 33, 35, 37, 38}, 39, 2,
                               "Suma kwot z poz.57 i 58 jest większa od kwoty z poz.56 .");
    t.refresh.floorOnBox = true;
    return t;
}

// Form VAT-7(8): section C in three parts, the five ticks of item "56." and
// two amounts under it; no annexes.
EntryTemplate template12()
{
    EntryTemplate t = vat7Window(12, "ZAPISZ_VAT7_12", "PRN_VAT7_12", "PRN_VAT7_NADRUK_12");
    t.periodBoxes = false;
    t.officeFromRow = true;
    t.officeFocus = QStringLiteral("8");
    t.addressAsStored = true;
    FormPage first = headerAndTaxpayer();
    for (FormRow &row : first)
        for (FormBox &box : row.boxes)
            if (box.field == QLatin1String("9"))
                box.caption = s("9. Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **");
    t.pages.append(first + FormPage{
        heading(s("C. ROZLICZENIE TRANSAKCJI OPODATKOWANYCH ORAZ PODATKU NALEŻNEGO")),
        heading(s("C.1 DOSTAWA TOWARÓW ORAZ ŚWIADCZENIE USŁUG")),
        heads("Podstawa opodatkowania w zł", "Podatek należny w zł"),
        pair("1. Dostawa towarów oraz świadczenie usług na terytorium kraju, zwolnione od podatku", 20, 0),
        pair("2. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 0%", 21, 0),
        pair("3. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 3%", 22, 23),
        pair("4. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 7%", 24, 25),
        pair("5. Dostawa towarów oraz świadczenie usług na terytorium kraju, opodatkowane stawką 22%", 26, 27),
        heading(s("C.2. TRANSAKCJE POZOSTAŁE")),
        pair("1. Wewnątrzwspólnotowa dostawa towarów", 28, 0),
        pair("2. Eksport towarów", 29, 0),
        pair("3. Wewnątrzwspólnotowe nabycie towarów", 30, 31),
        pair("4. Import usług", 32, 33),
        pair("5. Dostawa towarów, dla której podatnikiem jest nabywca", 34, 35),
        heading(s("C.3. ROZLICZENIE PODATKU NALEŻNEGO")),
        pair("Podatek należny od towarów i usług objętych spisem z natury...", 0, 36),
        pair("Podatek należny zapłacony od wewnątrzwspólnotowego nabycia środków transportu...", 0, 37),
        note(s("Od sumy kwot z poz. 23, 25, 27, 31, 33, 35 i 36 należy odjąć kwotę z poz. 37.")),
        pair("Podatek należny razem", 0, 38)});
    // From item 56 on the form prints its own numbers.
    const auto numbered = [](int field, const char *caption) {
        return FormBox{QString::number(field), BoxControl::Amount, s(caption)};
    };
    FormBox filled{QStringLiteral("68"), BoxControl::Date, s("65. Data wypełnienia (dzień - miesiąc - rok)")};
    t.pages.append(sectionsDE({.first = 39, .days = {180}, .form8 = true}) + FormPage{
        heading(s("F. INFORMACJE DODATKOWE")),
        note(s("56. Podatnik wykonywał w okresie rozliczeniowym czynności, o których mowa w (zaznaczyć właściwy kwadrat):")),
        {FormRow::Boxes,
         {},
         {check(56, "1. art.86 ust.8 pkt 1 ustawy"), check(57, "2. art.119 ustawy"), check(58, "3. art.120 ust.4 ustawy"),
          check(59, "4. art.122 ustawy"), check(60, "5. art.136 ustawy")}},
        {FormRow::Boxes,
         s("Kwota podatku naliczonego od paliw silnikowych, oleju napędowego oraz gazu..."),
         {numbered(61, "57.")},
         true},
        {FormRow::Boxes,
         s("Kwota podatku VAT zapłaconego przy nabyciu, imporcie, najmnie, dzierżawie lub leasingu..."),
         {numbered(62, "58.")},
         true},
        heading(s("G. INFORMACJA O ZAŁĄCZNIKACH")),
        note(s("Do niniejszej deklaracji dołączono (zaznaczyć właściwy kwadrat)")),
        one(yesNo(63, "59. Wniosek o zwrot podatku")),
        one(yesNo(64, "60. Wniosek o przyśpieszenie terminu zwrotu podatku")),
        heading(s("H. OŚWIADCZENIE PODATNIKA LUB OSOBY REPREZENTUJĄCEJ PODATNIKA")),
        {FormRow::Boxes, {}, {text(65, "61. Imię"), text(66, "62. Nazwisko")}},
        {FormRow::Boxes, {}, {text(67, "64. Telefon kontaktowy"), filled}}});
    t.refresh = settlementRule({}, {23, 25, 27, 31, 33, 35, 36}, 37, 1);
    t.refresh.capRegisters = false;
    t.refresh.partsCapped = true;
    return t;
}

// ---------------------------------------------------------------------------
// Forms VAT-7(6) (template 1) and VAT-7(7) (template 11): the two lines of
// sales at a rate of the user's choice, the refund payment sum, their own
// refresh arithmetic and the limits on typed boxes 61 and 67.

// The firm's sales in the return's months: the one month of a VAT-7, the months the quarterly computation sums for a VAT-7K.
QList<int> salesPeriods(int templateId, int period, const QString &kind)
{
    const bool quarterly = templateId == 11 && kind.trimmed() == kKindVat7K;
    const VatTemplate *tmpl = vatTemplateOf(11, quarterly ? kKindVat7K : kKindVat7);
    QList<int> periods = tmpl ? periodsOf(*tmpl, period) : QList<int>{period};
    while (periods.size() < 4)
        periods.append(periods.last());
    return periods;
}

QVariantList salesFilter(int templateId, const EntryCall &call)
{
    QVariantList values{vessa::DANE_ID_FIRMY};
    for (int p : salesPeriods(templateId, call.period, call.kind))
        values << p;
    return values;
}

void setBox(ReturnInHand &hand, const QString &box, const Decimal &value)
{
    if (!hand.setAmount(box, value))
        hand.setText(box, value.toString(value.rounded(0) == value ? 0 : 2));
}

Decimal sumOf(const ReturnInHand &hand, std::initializer_list<const char *> boxes)
{
    Decimal sum;
    for (const char *box : boxes)
        sum += hand.amount(QString::fromLatin1(box));
    return sum;
}

// The sales of the chosen rate in the group of box 25, in grosze so that neither engine adds binary fractions.
bool rateSums(int templateId, const EntryCall &call, const VatRateChoice &rate, int queue)
{
    QVariantList values = salesFilter(templateId, call);
    values << rate.ID;
    const QueryAnswer sums = query(call.db,
                                   QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND(KW_NETTO*100) AS BIGINT)),0), "
                                                  "COALESCE(SUM(CAST(ROUND(KW_PODATKU*100) AS BIGINT)),0) FROM VAT "
                                                  "WHERE ID_FIRMY = ? AND TYP_REJESTRU = 'S' AND DATA_OKRESU IN (?, ?, ?, ?) "
                                                  "AND ID_STAWKI = ? AND ID_GRUPY = (SELECT A.ID_GRUPY FROM VAT_GRUPY A "
                                                  "WHERE A.NR_POZYCJI = '25' ORDER BY A.ID_VAT_GRUPY_NAG, A.NR_POZYCJI LIMIT 1)"),
                                   values);
    if (!sums.hasRow())
        return false;
    ReturnInHand &hand = returnInHand();
    const auto grosze = [&sums](int column) { return Decimal::fromUnits(sums.integer(column), 2); };
    setBox(hand, QString::fromLatin1(queue == 2 ? "28" : "25"), grosze(0));
    setBox(hand, QString::fromLatin1(queue == 2 ? "29" : "26"), grosze(1));
    return true;
}

// The totals and deductions of forms (6) and (7), which "Odśwież" computes
// again from the boxes, the registers and the sales coefficient, unrounded.
void oldFormTotals(int templateId, const EntryCall &call)
{
    ReturnInHand &hand = returnInHand();
    const bool eleven = templateId == 11;
    bool noSales = false;
    if (eleven) {
        const QueryAnswer sales = query(call.db,
                                        QStringLiteral("SELECT 1 FROM VAT WHERE ID_FIRMY = ? AND DATA_OKRESU IN (?, ?, ?, ?) "
                                                       "AND TYP_REJESTRU = 'S' AND KW_NETTO > 0 LIMIT 1"),
                                        salesFilter(templateId, call));
        noSales = !sales.hasRow();
    }
    const auto v = [&hand](const char *box) { return hand.amount(QString::fromLatin1(box)); };
    const auto set = [&hand](const char *box, const Decimal &value) { setBox(hand, QString::fromLatin1(box), value); };
    if (eleven) {
        set("37", sumOf(hand, {"19", "20", "22", "25", "28", "30", "32"}));
        set("38", sumOf(hand, {"26", "29", "31", "33", "36"}));
    } else {
        set("37", sumOf(hand, {"19", "20", "20a", "22", "25", "28", "30", "32", "34"}));
        set("38", sumOf(hand, {"26", "29", "31", "33", "35", "36"}));
    }
    Decimal coefficient;
    bool coefficientRead = false;
    try {
        const platform::sql::Rows answer =
            call.db.call(QStringLiteral("OBLICZ_WSPOLCZ_SPRZEDAZY"), {vessa::DANE_ID_FIRMY, call.period});
        if (!answer.isEmpty()) {
            coefficient = Decimal::fromVariant(answer.value(0, 0));
            coefficientRead = true;
        }
    } catch (const platform::sql::SqlError &) {
        // Without the coefficient box 57 is 0, as the computation has it.
    }
    set("57", coefficientRead ? sumOf(hand, {"44", "52"}) * coefficient : Decimal());
    const Decimal other = sumOf(hand, {"48", "56"});
    if (v("19") < Decimal())
        set("58", other);
    else if (!v("37").isZero())
        set("58", (other * (v("37") - v("19"))).divided(v("37"), 2));
    else
        set("58", Decimal());
    set("59", noSales ? Decimal() : sumOf(hand, {"39", "40", "42", "46", "50", "54", "57", "58"}));
}

// The sums of forms (6) and (7). A save leaves the totals as the computation
// or "Odśwież" left them and settles from them what is left to pay, refund or
// carry; "Odśwież" proposes the whole excess for refund, a save keeps a
// refund typed within it.
void refreshOldForm(int templateId, const EntryCall &call, SumsRun run)
{
    if (run == SumsRun::Refresh)
        oldFormTotals(templateId, call);
    ReturnInHand &hand = returnInHand();
    const auto v = [&hand](const char *box) { return hand.amount(QString::fromLatin1(box)); };
    const auto set = [&hand](const char *box, const Decimal &value) { setBox(hand, QString::fromLatin1(box), value); };
    set("60", v("38") > v("59") ? v("38") - v("59") : Decimal());
    set("63", v("60") - v("61") - v("62"));
    set("64", v("59") > v("38") ? v("59") - v("38") : Decimal());
    set("66", v("65") + v("64"));
    if (run == SumsRun::Refresh || v("67") > v("66"))
        set("67", v("66"));
    set("68", v("66") - v("67"));
}

// Box 61 at most box 60; box 67 at most box 66, the rest carried in box 68.
QStringList oldFormLimits(ReturnInHand &hand, const QString &field)
{
    const auto cap = [&hand](const QString &box, const QString &limit) {
        if (hand.amount(box) > hand.amount(limit))
            setBox(hand, box, hand.amount(limit));
    };
    if (field == QLatin1String("61")) {
        cap(field, QStringLiteral("60"));
        return {field};
    }
    if (field == QLatin1String("67")) {
        cap(field, QStringLiteral("66"));
        setBox(hand, QStringLiteral("68"), hand.amount(QStringLiteral("66")) - hand.amount(field));
        return {field, QStringLiteral("68")};
    }
    return {};
}

EntryTemplate oldForm(int templateId)
{
    const bool eleven = templateId == 11;
    // Form VAT-7(7) prints other numbers on the same boxes.
    const auto printed = [eleven](const QString &field) -> QString {
        if (!eleven)
            return field;
        if (field == QLatin1String("20a"))
            return QStringLiteral("21");
        const int n = field.toInt();
        return n >= 36 ? QString::number(n - 3) : n >= 24 ? QString::number(n - 1) : field;
    };
    const auto money = [&printed](const QString &field) {
        return FormBox{field, BoxControl::Amount, printed(field) + QLatin1Char('.')};
    };
    const auto line = [&printed](const char *label, int base, int tax) {
        return pairOf(s(label), base, tax, [&printed](int box) { return printed(QString::number(box)); });
    };
    const auto entry = [&printed](int field, const char *caption, int width = 255) {
        FormBox b{QString::number(field), BoxControl::Text, printed(QString::number(field)) + QStringLiteral(". ") + s(caption)};
        b.width = width;
        return b;
    };
    const auto rate = [&printed](int field, int queue) {
        FormBox b{QString::number(field), BoxControl::RateList, printed(QString::number(field)) + QStringLiteral(". Stawka")};
        b.rateQueue = queue;
        return b;
    };

    EntryTemplate t = vat7Window(templateId, "ZAPISZ_VAT7", eleven ? "PRN_VAT7_11" : "PRN_VAT7",
                                 eleven ? "PRN_VAT7_NADRUK_11" : "PRN_VAT7_NADRUK");
    if (!eleven)
        t.procedure = QStringLiteral("VAT_7");
    t.cancelTip = s("Wyjdź z formularza bez zapisu");
    t.periodBoxes = false;
    t.officeBox = QStringLiteral("6");
    t.officeFromRow = true;
    t.officeFocus = QStringLiteral("8");
    t.addressBoxes = boxes({9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    t.addressButtonBox = QStringLiteral("8");
    t.addressAsStored = true;
    t.taxpayerBoxes = taxpayerBoxes(7);
    t.refreshSums = [templateId](const EntryCall &call, SumsRun run) { refreshOldForm(templateId, call, run); };
    t.typedLimits = oldFormLimits;
    t.payments = [](const EntryCall &call) { OBLICZ_KWOTE_ZWROTU(call.period); };
    t.rateSums = [templateId](const EntryCall &call, const VatRateChoice &chosen, int queue) {
        return rateSums(templateId, call, chosen, queue);
    };

    FormRow rate1{FormRow::Boxes, s("4. Sprzedaż opodatkowana według stawki wybranej z listy"), {rate(24, 1), money("25"), money("26")}};
    FormRow rate2{FormRow::Boxes, s("    Sprzedaż opodatkowana według stawki wybranej z listy"), {rate(27, 2), money("28"), money("29")}};
    FormPage first{
        periodHeader(),
        heading(s("A. MIEJSCE SKŁADANIA DEKLARACJI")),
        one(entry(6, "Urząd skarbowy, do którego adresowana jest deklaracja", 150)),
        heading(s("B. DANE PODATNIKA")),
        note(s("* - dotyczy podmiotów nie będących osobami fizycznymi      ** - dotyczy podmiotów będących osobami fizycznymi")),
        heading(s("B.1. DANE IDENTYFIKACYJNE * / DANE PERSONALNE **")),
        one({QStringLiteral("7"), BoxControl::Choice, s("7. Rodzaj podatnika"),
             {s("1. podatnik nie będący osobą fizyczną"), s("2. osoba fizyczna")}}),
        one(entry(8, "Nazwa pełna * / Nazwisko, pierwsze imię, data urodzenia **")),
        heading(s("B.2. ADRES SIEDZIBY * / ADRES MIEJSCA ZAMIESZKANIA **")),
        {FormRow::Boxes, {}, {entry(9, "Kraj"), entry(10, "Województwo"), entry(11, "Powiat")}},
        {FormRow::Boxes, {}, {entry(12, "Gmina"), entry(13, "Ulica"), entry(14, "Nr domu"), entry(15, "Nr lokalu")}},
        {FormRow::Boxes, {}, {entry(16, "Miejscowość"), entry(17, "Kod pocztowy"), entry(18, "Poczta")}},
        heading(s("C. ROZLICZENIE SPRZEDAŻY TOWARÓW I USŁUG ORAZ PODATKU NALEŻNEGO")),
        heads("Wartość sprzedaży netto w zł", "Podatek należny w zł"),
        line(eleven ? "1. Sprzedaż zwolniona od podatku" : "1. Sprzedaż zwolniona od podatku oraz objęta całkowitym zaniechaniem poboru", 19, 0),
        line("2. Sprzedaż towarów i usług traktowana jak eksport", 20, 0),
        {FormRow::Boxes, s("2a. w tym sprzedaż, o której mowa w art.21d ustawy"), {money(QStringLiteral("20a"))}},
        line("3. Sprzedaż krajowa opodatkowana stawką 0%", 22, 0),
        rate1,
        rate2,
        line("5. Sprzedaż opodatkowana stawką 7%", 30, 31),
        line("6. Sprzedaż opodatkowana stawką 22%", 32, 33),
    };
    if (!eleven)
        first << line("7. Sprzedaż opodatkowana, objęta częściowym zaniechaniem ustalania i poboru podatku", 34, 35);
    first << line(eleven ? "7. Podatek należny od towarów objętych spisem z natury, o którym mowa w art.6a ustawy"
                         : "8. Podatek należny od towarów objętych spisem z natury, o którym mowa w art.6a ustawy",
                  0, 36)
          << line(eleven ? "Razem (suma kwot z wierszy od 1 do 7)" : "Razem (suma kwot z wierszy od 1 do 8)", 37, 38)
          << heading(s("D. ROZLICZENIE PODATKU NALICZONEGO")) << heading(s("D.1. PRZENIESIENIA"))
          << line("Kwota nadwyżki z poprzedniej deklaracji", 0, 39)
          << line("Kwota podatku naliczonego z faktur, o których mowa w art.14 ust.3 ustawy z dnia 20 listopada 1999 r. "
                  "o zmianie ustawy o podatku od towarów i usług oraz o podatku akcyzowym",
                  0, 40);
    const auto purchases = [&line](int first) {
        return FormPage{
            line("1. Nabycie środków trwałych związanych wyłącznie ze sprzedażą opodatkowaną", first, first + 1),
            line("2. Nabycie środków trwałych związanych ze sprzedażą opodatkowaną i zwolnioną", first + 2, first + 3),
            line("3. Pozostałe zakupy związane wyłącznie ze sprzedażą opodatkowaną", first + 4, first + 5),
            line("4. Pozostałe zakupy związane ze sprzedażą opodatkowaną i zwolnioną", first + 6, first + 7),
        };
    };
    const QString p = [&printed] {
        QStringList list;
        for (int box : {39, 40, 42, 46, 50, 54, 57})
            list << printed(QString::number(box));
        return list.join(QStringLiteral(", ")) + QStringLiteral(" i ") + printed(QStringLiteral("58"));
    }();
    const QByteArray deductible = QStringLiteral("Kwota podatku naliczonego do odliczenia. Suma kwot z poz. %1; z zastrzeżeniem "
                                                 "przypadków, o których mowa w art.6a ust.9 oraz art.19 ust.4 ustawy.")
                                      .arg(p)
                                      .toUtf8();
    const QByteArray registers = QStringLiteral("Kwota wydatkowana na zakup kas rejestrujących, do odliczenia w danym okresie "
                                                "rozliczeniowym, do wysokości kwoty wykazanej w poz.%1")
                                     .arg(printed(QStringLiteral("60")))
                                     .toUtf8();
    FormBox filled{QStringLiteral("72"), BoxControl::Date, printed(QStringLiteral("72")) + s(". Data wypełnienia")};
    FormBox request{QStringLiteral("69"), BoxControl::Choice,
                    printed(QStringLiteral("69")) + s(". Do niniejszej deklaracji dołączono wniosek o zwrot podatku"),
                    {s("1. tak"), s("2. nie")}};
    t.pages = {first,
               FormPage{heading(s("D.2. ZAKUPY TOWARÓW I USŁUG, NIE ROZLICZONE W POPRZEDNICH MIESIĄCACH")),
                        note(s("Dotyczy przypadku określonego w art.19 ust.4 ustawy.")),
                        heads("Wartość zakupu netto w zł", "Podatek naliczony w zł")}
                   + purchases(41)
                   + FormPage{heading(s("D.3. ZAKUPY TOWARÓW I USŁUG (Z UWZGLĘDNIENIEM KOREKT), PODLEGAJĄCE\n"
                                        "ROZLICZENIU W MIESIĄCU, KTÓREGO DOTYCZY DEKLARACJA"))}
                   + purchases(49)
                   + FormPage{
                       heading(s("D.4. PODATEK NALICZONY DO ODLICZENIA (w zł)")),
                       line("Kwota podatku naliczonego od środków trwałych związanych ze sprzedażą opodatkowaną i zwolnioną, "
                            "przypadająca na sprzedaż opodatkowaną",
                            0, 57),
                       line("Kwota podatku naliczonego od pozostałych zakupów związanych ze sprzedażą opodatkowaną i "
                            "zwolnioną, przypadająca na sprzedaż opodatkowaną",
                            0, 58),
                       line(deductible.constData(), 0, 59),
                       heading(s("E. OBLICZENIE WYSOKOŚCI ZOBOWIĄZANIA PODATKOWEGO LUB KWOTY ZWROTU (w zł)")),
                       line("Nadwyżka podatku należnego nad naliczonym", 0, 60),
                       line(registers.constData(), 0, 61),
                       line("Kwota podatku objęta zaniechaniem poboru", 0, 62),
                       line("Kwota podatku podlegająca wpłacie do urzędu skarbowego", 0, 63),
                       line("Nadwyżka podatku naliczonego nad należnym", 0, 64),
                       line("Kwota wydatkowana na zakup kas rejestrujących, przysługująca do zwrotu w danym okresie "
                            "rozliczeniowym",
                            0, 65),
                       line("Kwota nadwyżki podatku naliczonego nad należnym ogółem", 0, 66),
                       line("Kwota do zwrotu na rachunek bankowy", 0, 67),
                       line("Kwota do przeniesienia na następny okres rozliczeniowy", 0, 68),
                       heading(s("F. INFORMACJA O ZAŁĄCZNIKU")),
                       one(request),
                       heading(s("G. OŚWIADCZENIE PODATNIKA LUB OSOBY REPREZENTUJĄCEJ PODATNIKA")),
                       {FormRow::Boxes, {}, {entry(70, "Imię"), entry(71, "Nazwisko"), filled}},
                   }};
    return t;
}

int periodArgument(const QString &text) { return text.trimmed().toInt(); }

ExportRegistrar windowExport(int templateId)
{
    return ExportRegistrar(QStringLiteral("VAT_7_%1").arg(templateId),
                           {QStringLiteral("Okres"), QStringLiteral("Rodzaj"), QStringLiteral("Z rejestru")},
                           [templateId](const QStringList &arguments) {
                               if (templateId == 11) {
                                   VAT_7_11(arguments.value(0), arguments.value(1));
                                   return QString();
                               }
                               runEntryWindow(vat7EntryTemplate(templateId), periodArgument(arguments.value(0)),
                                              arguments.value(1).isEmpty() ? kKindVat7 : arguments.value(1),
                                              arguments.value(2).trimmed() == QLatin1String("1"));
                               return QString();
                           });
}

// Template 1 takes the period alone and is always a VAT-7.
const ExportRegistrar vat7Export(QStringLiteral("VAT_7"), {QStringLiteral("Okres")}, [](const QStringList &arguments) {
    VAT_7(arguments.value(0));
    return QString();
});

const ExportRegistrar windowExports[] = {windowExport(11), windowExport(12), windowExport(13), windowExport(14), windowExport(15), windowExport(16), windowExport(17)};

} // namespace

const EntryTemplate &vat7EntryTemplate(int templateId)
{
    static const EntryTemplate t1 = oldForm(1);
    static const EntryTemplate t11 = oldForm(11);
    static const EntryTemplate t12 = template12();
    static const EntryTemplate t13 = template13();
    static const EntryTemplate t14 = template14();
    static const EntryTemplate t15 = template15();
    static const EntryTemplate t16 = template16();
    static const EntryTemplate t17 = template17();
    switch (templateId) {
    case 1: return t1;
    case 11: return t11;
    case 12: return t12;
    case 13: return t13;
    case 14: return t14;
    case 15: return t15;
    case 16: return t16;
    default: return t17;
    }
}

void VAT_7(const QString &period) { runEntryWindow(vat7EntryTemplate(1), periodArgument(period), kKindVat7, false); }
void VAT_7_11(const QString &period, const QString &kind)
{
    // Any kind but VAT-7K is a VAT-7.
    runEntryWindow(vat7EntryTemplate(11), periodArgument(period), kind.trimmed() == kKindVat7K ? kKindVat7K : kKindVat7, false);
}
void VAT_7_12(const QString &period, const QString &kind)
{
    runEntryWindow(vat7EntryTemplate(12), periodArgument(period), kind, false);
}
void VAT_7_13(const QString &period, const QString &kind, int stored)
{
    runEntryWindow(vat7EntryTemplate(13), periodArgument(period), kind, stored == 1);
}
void VAT_7_14(const QString &period, const QString &kind, int stored)
{
    runEntryWindow(vat7EntryTemplate(14), periodArgument(period), kind, stored == 1);
}
void VAT_7_15(const QString &period, const QString &kind, int stored)
{
    runEntryWindow(vat7EntryTemplate(15), periodArgument(period), kind, stored == 1);
}
void VAT_7_16(const QString &period, const QString &kind, int stored)
{
    runEntryWindow(vat7EntryTemplate(16), periodArgument(period), kind, stored == 1);
}
void VAT_7_17(const QString &period, const QString &kind, int stored)
{
    runEntryWindow(vat7EntryTemplate(17), periodArgument(period), kind, stored == 1);
}

} // namespace kesta4::vat7
