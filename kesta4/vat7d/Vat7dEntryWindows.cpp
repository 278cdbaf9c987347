#include "Vat7dEntryWindows.h"

#include "AdvancePayments.h"

#include "kesta4/common/Exports.h"
#include "kesta4/declarations/OrdZuAnnex.h"
#include "kesta4/declarations/VatZdAnnex.h"
#include "kesta4/declarations/VatZtAnnex.h"
#include "kesta4/declarations/VatZzAnnex.h"
#include "kesta4/vat7/Vat7Computation.h"
#include "kesta4/vat7/Vat7EntryWindows.h"
#include "kesta4/vat7_print/Vat7dPrints.h"
#include "product/vessa/Vessa.h"

namespace kesta4::vat7d {

using namespace vat7;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// A box of the form: its field and the number the form prints (the same but
// on template 16 from field 73 on).
FormBox amountBox(int field, int printed) { return {QString::number(field), BoxControl::Amount, QStringLiteral("%1.").arg(printed)}; }

FormBox choiceBox(int field, int printed, const char *caption, BoxControl control)
{
    const QString text = QStringLiteral("%1. %2").arg(printed).arg(s(caption));
    if (control == BoxControl::Check)
        return {QString::number(field), control, {}, {text}};
    if (control == BoxControl::Choice)
        return {QString::number(field), control, text, {s("1. tak"), s("2. nie")}};
    FormBox b{QString::number(field), control, text};
    return b;
}

FormRow row(const QString &label, QList<FormBox> amounts, bool taxColumnOnly = true)
{
    FormRow r{FormRow::Boxes, label, std::move(amounts)};
    r.taxColumnOnly = taxColumnOnly;
    return r;
}

FormRow single(FormBox box) { return {FormRow::Boxes, {}, {std::move(box)}}; }

// Sections D and E: template 14 numbers them three below the later forms.
FormPage sectionsDE(int shift)
{
    const auto n = [shift](int box) { return box - shift; };
    const auto tax = [&n](const char *label, int box) { return row(s(label), {amountBox(n(box), n(box))}); };
    const QString deductible = QStringLiteral("Razem kwota podatku naliczonego do odliczenia (suma kwot z poz.%1, %2, %3, %4, %5 i %6)")
                                   .arg(n(47)).arg(n(48)).arg(n(50)).arg(n(52)).arg(n(53)).arg(n(54));
    const QString parts = QStringLiteral("w tym kwota do zwrotu w terminie:   %1. 25 dni,   %2. 60 dni,   %3. 180 dni")
                              .arg(n(68)).arg(n(69)).arg(n(70));
    return {
        heading(s("D. ROZLICZENIE PODATKU NALICZONEGO")),
        heading(s("D.1. PRZENIESIENIA")),
        columnHeads({}, s("Podatek do odliczenia w zł")),
        tax("Kwota nadwyżki z poprzedniej deklaracji", 47),
        tax("Kwota podatku naliczonego z tytułu spisu z natury, o którym mowa w art.113 ust.5 ustawy", 48),
        heading(s("D.2. NABYCIE TOWARÓW I USŁUG ORAZ PODATEK NALICZONY Z UWZGLĘDNIENIEM KOREKT")),
        columnHeads(s("Wartość netto w zł"), s("Podatek naliczony w zł")),
        row(s("1. Nabycie towarów i usług zaliczanych u podatnika do środków trwałych"),
            {amountBox(n(49), n(49)), amountBox(n(50), n(50))}, false),
        row(s("2. Nabycie towarów i usług pozostałych"), {amountBox(n(51), n(51)), amountBox(n(52), n(52))}, false),
        heading(s("D.3. PODATEK NALICZONY - DO ODLICZENIA (w zł)")),
        tax("1. Korekta podatku naliczonego od nabycia środków trwałych", 53),
        tax("2. Korekta podatku naliczonego od pozostałych nabyć", 54),
        row(deductible, {amountBox(n(55), n(55))}),
        heading(s("E. OBLICZENIE WYSOKOŚCI ZOBOWIĄZANIA PODATKOWEGO LUB KWOTY ZWROTU (w zł)")),
        tax("Kwota wydatkowana na zakup kas rejestrujących, do odliczenia w danym okresie rozliczeniowym", 56),
        tax("Kwota podatku objęta zaniechaniem poboru", 57),
        tax("Kwota podatku należnego za kwartał", 58),
        tax("Kwota wpłaconych zaliczek na podatek za dwa pierwsze miesiące kwartału", 59),
        tax("Kwota nadpłaty z poprzedniego kwartału zaliczona na poczet zaliczek", 60),
        tax("Kwota podatku do wpłaty do urzędu skarbowego (DO ZAPŁATY)", 61),
        tax("Kwota nadpłaty (NADPŁATA)", 62),
        single(choiceBox(n(63), n(63), "Wnioskuję o zaliczenie nadpłaty na poczet przyszłych zobowiązań podatkowych",
                         BoxControl::Choice)),
        tax("Kwota nadpłaty do zaliczenia na poczet przyszłych zobowiązań podatkowych", 64),
        tax("Kwota wydatkowana na zakup kas rejestrujących, przysługująca do zwrotu w danym okresie rozliczeniowym", 65),
        tax("Nadwyżka podatku naliczonego nad należnym", 66),
        tax("Kwota do zwrotu na rachunek bankowy wskazany przez podatnika", 67),
        row(parts, {amountBox(n(68), n(68)), amountBox(n(69), n(69)), amountBox(n(70), n(70))}, false),
        tax("Kwota do przeniesienia na następny okres rozliczeniowy", 71),
    };
}

// The check boxes of section F from `first` (field and printed number), in the form's order.
FormPage sectionF(int field, int printed, QList<const char *> articles)
{
    FormRow checks{FormRow::Boxes, {}, {}};
    for (const char *article : articles)
        checks.boxes << choiceBox(field++, printed++, article, BoxControl::Check);
    return {heading(s("F. INFORMACJE DODATKOWE")),
            note(s("Podatnik wykonywał w okresie rozliczeniowym czynności, o których mowa w (zaznaczyć właściwe kwadraty):")),
            checks};
}

const QList<const char *> kArticles = {"art.119 ustawy", "art.120 ust.4 lub 5 ustawy", "art.122 ustawy", "art.136 ustawy"};

// Sections G and H: the three requests from `field` and the signer's boxes
// (first name, surname, phone, date), each with its printed number.
FormPage sectionsGH(int field, int printed, QList<std::pair<int, int>> signer)
{
    FormPage page{heading(s("G. INFORMACJA O ZAŁĄCZNIKACH")),
                  note(s("Do niniejszej deklaracji dołączono (zaznaczyć właściwy kwadrat)"))};
    for (const char *request : {"Wniosek o zwrot podatku (VAT-ZZ)", "Wniosek o przyspieszenie terminu zwrotu podatku (VAT-ZT)",
                                "Wniosek o zaliczenie nadpłaty na poczet przyszłych zobowiązań podatkowych"})
        page << single(choiceBox(field++, printed++, request, BoxControl::Choice));
    page << heading(s("H. OŚWIADCZENIE PODATNIKA LUB OSOBY REPREZENTUJĄCEJ PODATNIKA"));
    page << FormRow{FormRow::Boxes,
                    {},
                    {choiceBox(signer[0].first, signer[0].second, "Imię", BoxControl::Text),
                     choiceBox(signer[1].first, signer[1].second, "Nazwisko", BoxControl::Text)}};
    page << FormRow{FormRow::Boxes,
                    {},
                    {choiceBox(signer[2].first, signer[2].second, "Telefon kontaktowy", BoxControl::Text),
                     choiceBox(signer[3].first, signer[3].second, "Data wypełnienia (dzień - miesiąc - rok)", BoxControl::Date)}};
    return page;
}

// An amount into its box: a decimal box takes it as it is, a text box its text
// (whole złoty without decimals).
void put(ReturnInHand &hand, const QString &box, const Decimal &value)
{
    if (!hand.setAmount(box, value))
        hand.setText(box, value.toString(value.rounded(0) == value ? 0 : 2));
}

Decimal notBelowZero(const Decimal &value) { return value < Decimal() ? Decimal() : value; }

// The advances of the quarter's first two months; nothing (the driver's text
// shown) when they cannot be read.
std::optional<Decimal> advancesPaid(const EntryCall &call)
{
    AdvancePayments advances(call.db, vessa::DANE_ID_FIRMY);
    const std::optional<QuarterAdvances> read = advances.read(call.period);
    if (!read)
        return std::nullopt;
    return read->first + read->second;
}

// The box of the advances after the advances window: template 14 keeps the
// sum in its decimal box, 15 the sum, 16 and 17 the sum in whole złoty.
void readAdvancesBack(int templateId, const EntryCall &call)
{
    DEKLARACJA_ZALICZKA(kKindVat7D, call.period);
    const std::optional<Decimal> paid = advancesPaid(call);
    if (!paid)
        return;
    const QString box = templateId == 14 ? QStringLiteral("56") : QStringLiteral("59");
    put(returnInHand(), box, templateId >= 16 ? paid->rounded(0) : *paid);
}

// The sums of templates 15 to 17 after the totals: "Odśwież" reads the
// advances again (as paid, not rounded); then what is left to pay or overpaid.
void settleWithAdvances(const EntryCall &call, SumsRun run)
{
    ReturnInHand &hand = returnInHand();
    if (run == SumsRun::Refresh)
        if (const std::optional<Decimal> paid = advancesPaid(call))
            put(hand, QStringLiteral("59"), *paid);
    const Decimal due = hand.amount(QStringLiteral("58"));
    const Decimal paid = hand.amount(QStringLiteral("59")) + hand.amount(QStringLiteral("60"));
    put(hand, QStringLiteral("61"), notBelowZero(due - paid));
    put(hand, QStringLiteral("62"), notBelowZero(paid - due));
}

// The sums of template 14 after the totals: the tax due less the cash
// registers and the abandoned tax as typed, never below 0 (a negative tax due
// would show an overpayment never paid), and the advances as they stand.
void settleFourteen(const EntryCall &, SumsRun)
{
    ReturnInHand &hand = returnInHand();
    const auto v = [&hand](int box) { return hand.amount(QString::number(box)); };
    const Decimal margin = v(43) - v(52);
    put(hand, QStringLiteral("55"), margin > Decimal() ? notBelowZero(margin - v(53) - v(54)) : Decimal());
    const Decimal paid = v(56) + v(57);
    put(hand, QStringLiteral("58"), notBelowZero(v(55) - paid));
    put(hand, QStringLiteral("59"), notBelowZero(paid - v(55)));
}

// "Odśwież": the totals of sections C and D as on the VAT-7 of the template;
// section E numbered as the quarterly form has it, the refund never capped
// by the surplus.
RefreshRule refreshRule(int templateId)
{
    RefreshRule r = vat7EntryTemplate(templateId).refresh;
    const int shift = templateId == 14 ? 3 : 0;
    const auto n = [shift](int box) { return QString::number(box - shift); };
    if (templateId == 14) {
        // The tax due of template 14 is settled after the rule (settleFourteen).
        r.registers.clear();
        r.abandoned.clear();
        r.payable.clear();
    }
    r.registersRefund = n(65);
    r.surplus = n(66);
    r.refund = n(67);
    r.refundParts = {n(68), n(69), n(70)};
    r.refundCapped = false;
    r.refundIsSumOfParts = templateId >= 16;
    r.partsWarning.clear();
    if (templateId == 14)
        r.partsWarning = s("Suma kwot z poz.65,66 i 67 jest większa od kwoty z poz.64.");
    else if (templateId == 15)
        r.partsWarning = s("Suma kwot z poz.68, 69 i 70 jest większa od kwoty z poz.67.");
    r.carried = n(71);
    return r;
}

// The annex windows are told the return is a VAT-7D: their amounts come from its boxes.
AnnexButton annex(const char *caption, Qt::Key key, int field, bool whenTwo, void (*open)(int period, const QString &kind))
{
    return {s(caption), QKeySequence(Qt::CTRL | key), QString::number(field), whenTwo,
            [open](const EntryCall &call) { open(call.period, call.kind); }};
}

void ordZu(int period, const QString &) { declarations::ORD_ZU(period); }
void vatZd(int period, const QString &) { declarations::VAT_ZD(QString::number(period)); }

void (*const kComputations[])(int) = {OBLICZ_VAT7D_14, OBLICZ_VAT7D_15, OBLICZ_VAT7D_16, OBLICZ_VAT7D_17};

EntryTemplate vat7dWindow(int templateId)
{
    // Identification, pickers and section C as the VAT-7 window of the template.
    const EntryTemplate &monthly = vat7EntryTemplate(templateId);
    EntryTemplate t;
    t.procedure = QStringLiteral("VAT_7D_%1").arg(templateId);
    t.templateId = templateId;
    t.symbol = kKindVat7D;
    t.title = s("Deklaracja VAT-7D");
    t.pageTitles = {s("Strona 1"), s("Strona 2"), s("Strona 3")};
    t.taxpayerBoxes = monthly.taxpayerBoxes;
    t.officeBox = monthly.officeBox;
    t.addressBoxes = monthly.addressBoxes;
    t.addressButtonBox = monthly.addressButtonBox;
    t.firstFocus = QStringLiteral("6");
    t.pages = {monthly.pages.value(0), {}, {}};
    t.compute = [templateId](const EntryCall &call) { kComputations[templateId - 14](call.period); };
    t.saver = templateId == 16 ? QStringLiteral("ZAPISZ_VAT7_15") : QStringLiteral("ZAPISZ_VAT7_%1").arg(templateId);
    t.printReturn = [templateId](const ReturnInHand &copy, const QString &, bool overprint) {
        ReturnInHand print = copy;
        print.GLO_ID_DEKLARACJE_WZORZEC = templateId;
        printVat7dReturn(print, overprint);
    };
    t.boxButtons = {{templateId == 14 ? QStringLiteral("56") : QStringLiteral("59"), s("Zaliczki na podatek"),
                     [templateId](const EntryCall &call) { readAdvancesBack(templateId, call); }}};
    return t;
}

EntryTemplate template17()
{
    EntryTemplate t = vat7dWindow(17);
    t.pages[1] = sectionsDE(0) + sectionF(72, 72, kArticles)
                 + FormPage{single(choiceBox(76, 76, "Podatnik dokonał zwiększenia podatku naliczonego, o którym mowa w art.89b ust.4 ustawy",
                                             BoxControl::Choice))};
    t.pages[2] = sectionsGH(77, 77, {{82, 82}, {83, 83}, {85, 85}, {86, 86}});
    // The VAT-ZD notice and the number of its annexes after the requests.
    t.pages[2].insert(5, single(choiceBox(80, 80, "Zawiadomienie o skorygowaniu podstawy opodatkowania oraz kwoty podatku "
                                                  "należnego (VAT-ZD)",
                                          BoxControl::Choice)));
    t.pages[2].insert(6, single(choiceBox(81, 81, "Liczba załączników VAT-ZD", BoxControl::Count)));
    t.annexes = {annex("VAT-ZZ", Qt::Key_Z, 77, false, declarations::VAT_ZZ_16),
                 annex("VAT-ZT", Qt::Key_T, 78, false, declarations::VAT_ZT),
                 annex("ORD-ZU", Qt::Key_U, 7, true, ordZu),
                 annex("VAT-ZD", Qt::Key_D, 80, false, vatZd)};
    t.annexes.last().countField = QStringLiteral("81");
    t.refresh = refreshRule(17);
    t.settle = settleWithAdvances;
    t.liveRefundSum = true;
    return t;
}

// Templates 15 and 16: box 44 and the totals open the second page.
FormPage totalsOfC(const FormRow &box44)
{
    return {box44, row(s("Razem"), {amountBox(45, 45), amountBox(46, 46)}, false)};
}

EntryTemplate template16()
{
    EntryTemplate t = vat7dWindow(16);
    const FormRow box44 = t.pages[0].takeLast();
    // No box for field 72; from field 73 on the form prints one below the field.
    t.pages[1] = totalsOfC(box44) + sectionsDE(0) + sectionF(73, 72, kArticles);
    t.pages[2] = sectionsGH(77, 76, {{80, 79}, {81, 80}, {83, 82}, {84, 83}});
    t.annexes = {annex("VAT-ZZ", Qt::Key_Z, 77, false, declarations::VAT_ZZ_16),
                 annex("VAT-ZT", Qt::Key_T, 78, false, declarations::VAT_ZT),
                 annex("ORD-ZU", Qt::Key_U, 7, true, ordZu)};
    t.refresh = refreshRule(16);
    t.settle = settleWithAdvances;
    t.liveRefundSum = true;
    return t;
}

EntryTemplate template15()
{
    EntryTemplate t = vat7dWindow(15);
    const FormRow box44 = t.pages[0].takeLast();
    t.pages[1] = totalsOfC(box44) + sectionsDE(0) + sectionF(72, 72, QList<const char *>{"art.86 ust.8 pkt 1 ustawy"} + kArticles);
    t.pages[2] = sectionsGH(77, 77, {{80, 80}, {81, 81}, {83, 83}, {84, 84}});
    t.annexes = {annex("VAT-ZZ", Qt::Key_Z, 77, false, declarations::VAT_ZZ),
                 annex("VAT-ZT", Qt::Key_T, 78, false, declarations::VAT_ZT),
                 annex("ORD-ZU", Qt::Key_U, 7, true, ordZu)};
    t.refresh = refreshRule(15);
    t.settle = settleWithAdvances;
    return t;
}

EntryTemplate template14()
{
    EntryTemplate t = vat7dWindow(14);
    t.pages[1] = sectionsDE(3) + sectionF(69, 69, kArticles);
    t.pages[2] = sectionsGH(73, 73, {{76, 76}, {77, 77}, {79, 79}, {80, 80}});
    t.annexes = {annex("VAT-ZZ", Qt::Key_Z, 73, false, declarations::VAT_ZZ),
                 annex("VAT-ZT", Qt::Key_T, 74, false, declarations::VAT_ZT),
                 annex("ORD-ZU", Qt::Key_U, 7, true, ordZu)};
    t.refresh = refreshRule(14);
    t.settle = settleFourteen;
    return t;
}

void run(int templateId, const QString &period, int stored)
{
    runEntryWindow(vat7dEntryTemplate(templateId), period.trimmed().toInt(), kKindVat7D, stored == 1);
}

ExportRegistrar windowExport(int templateId)
{
    return ExportRegistrar(QStringLiteral("VAT_7D_%1").arg(templateId), {QStringLiteral("Okres"), QStringLiteral("Z rejestru")},
                           [templateId](const QStringList &arguments) {
                               run(templateId, arguments.value(0), arguments.value(1).trimmed().toInt());
                               return QString();
                           });
}

const ExportRegistrar windowExports[] = {windowExport(14), windowExport(15), windowExport(16), windowExport(17)};

} // namespace

const EntryTemplate &vat7dEntryTemplate(int templateId)
{
    static const EntryTemplate t14 = template14();
    static const EntryTemplate t15 = template15();
    static const EntryTemplate t16 = template16();
    static const EntryTemplate t17 = template17();
    switch (templateId) {
    case 14: return t14;
    case 15: return t15;
    case 16: return t16;
    default: return t17;
    }
}

void VAT_7D_14(const QString &period, int stored) { run(14, period, stored); }
void VAT_7D_15(const QString &period, int stored) { run(15, period, stored); }
void VAT_7D_16(const QString &period, int stored) { run(16, period, stored); }
void VAT_7D_17(const QString &period, int stored) { run(17, period, stored); }

} // namespace kesta4::vat7d
