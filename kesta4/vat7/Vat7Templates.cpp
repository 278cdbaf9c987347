// The VAT-7 and VAT-7K computations of templates 14 to 17 as tables for
// the engine, and the exported procedures that run them on the return in hand.
#include "FormTemplates.h"
#include "RegisterMethodChoice.h"
#include "Vat7Computation.h"

#include "kesta4/common/Exports.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

namespace kesta4::vat7 {

namespace {

QStringList boxes(std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QString::number(n);
    return list;
}

QStringList boxRange(int first, int last)
{
    QStringList list;
    for (int n = first; n <= last; ++n)
        list << QString::number(n);
    return list;
}

// Generations of the form that differ in the register lines.
enum class Generation {
    Vat7_11, // template 15: one rate id per taxed row
    Vat7_12, // templates 16 and 17: the old and the new rate of each row, the "--" rate
};

// Which lines read the sales source of a quarterly return.
enum class SalesScope {
    None,        // every line reads VAT
    EveryLine,   // the whole of part C reads the sales source
    DomesticOnly // only the domestic sales of group 101 and the "--" sales
};

BoxLine line(QStringList target, Column column, const char *registers, RowFilter filter, const char *label)
{
    filter.registers = QString::fromLatin1(registers);
    BoxLine l;
    l.boxes = std::move(target);
    l.column = column;
    l.filter = std::move(filter);
    l.label = QString::fromLatin1(label);
    return l;
}

QList<BoxLine> registerLines(Generation generation, SalesScope scope, bool quarterly)
{
    const bool newRates = generation == Generation::Vat7_12;
    const QList<int> low = newRates ? QList<int>{5, 8} : QList<int>{5};
    const QList<int> middle = newRates ? QList<int>{2, 12} : QList<int>{2};
    const QList<int> high = newRates ? QList<int>{1, 11} : QList<int>{1};
    const QList<int> notTaxable{10};
    // Where the older form leaves out only rate 10, the newer also leaves out "--".
    auto outside = [&](RowFilter f) {
        f.excludedRates = notTaxable;
        f.excludeDashRate = newRates;
        return f;
    };
    QList<BoxLine> lines{
        line(boxes({20}), Column::Net, "S", {.groups = {101}, .rates = {4}}, "1"),
        line(boxes({21}), Column::Net, "", {.groups = {105, 174}}, "1"),
        line(boxes({22}), Column::Net, "", {.groups = {105}, .mark = 2}, "1"),
        line(boxes({23}), Column::Net, "S", {.groups = {101}, .rates = {3}}, "2"),
        line(boxes({24}), Column::Net, "S", {.groups = {101}, .rates = {3}, .mark = 1}, "2a"),
        line(boxes({25, 26}), Column::NetAndTax, "S", {.groups = {101}, .rates = low}, "3"),
        line(boxes({27, 28}), Column::NetAndTax, "S", {.groups = {101}, .rates = middle}, "4"),
        line(boxes({29, 30}), Column::NetAndTax, "S", {.groups = {101}, .rates = high}, "5"),
        line(boxes({31}), Column::Net, "D", outside({.groups = {151}, .intraCommunityOnly = true}), "6"),
        line(boxes({32}), Column::Net, "S", outside({.groups = {103}}), "8"),
        line(boxes({33}), Column::Net, "N", outside({.groups = {170, 172, 174, 176}}), "9a"),
        line(boxes({34}), Column::Tax, "N", outside({.groups = {170, 172, 176}}), "9b"),
        line(boxes({35, 36}), Column::NetAndTax, "", outside({.groups = {141}}), "10"),
        line(boxes({37, 38}), Column::NetAndTax, "", outside({.groups = {138, 139}}), "10"),
        line(boxes({39, 40}), Column::NetAndTax, "", outside({.groups = {138}, .mark = 3}), "10"),
        line(boxes({41, 42}), Column::NetAndTax, "Z", {.groups = {136, 137}, .excludedRates = notTaxable}, "11"),
    };
    if (newRates) {
        // Sales at "--" join the reverse-charge row; a month rounds the row once
        // after the addition, a quarter rounds the purchases first.
        if (!quarterly)
            lines.last().rounding = Rounding::Raw;
        BoxLine dash = line(boxes({41}), Column::Net, "S", {.dashRateOnly = true}, quarterly ? "11" : "1");
        dash.rounding = Rounding::Raw;
        dash.adds = true;
        lines << dash;
    }
    for (BoxLine &l : lines) {
        const bool domestic = l.filter.groups == QList<int>{101} || l.filter.dashRateOnly;
        if (scope == SalesScope::EveryLine || (scope == SalesScope::DomesticOnly && domestic))
            l.source = SourceRole::Sales;
    }
    return lines;
}

// The fixed-asset and the other purchases, each read by proportion and in
// full; the groups read from the purchase source follow the register choice.
QList<PurchasePair> purchasePairs(const QList<int> &fixedAssetsChosen, const QList<int> &fixedAssets,
                                  const QList<int> &otherChosen, const QList<int> &other, int firstBox = 49)
{
    auto pair = [](int net, const QList<int> &chosen, const QList<int> &always, const char *label) {
        PurchasePair p;
        p.netBox = QString::number(net);
        p.taxBox = QString::number(net + 1);
        p.label = QString::fromLatin1(label);
        for (Deduction deduction : {Deduction::Proportional, Deduction::Full}) {
            for (const auto &[role, groups] : {std::pair{SourceRole::Purchases, chosen}, std::pair{SourceRole::Register, always}}) {
                if (groups.isEmpty())
                    continue;
                p.parts << PurchasePart{role, {.groups = groups, .excludedRates = {10}, .deduction = deduction},
                                        deduction == Deduction::Proportional};
            }
        }
        return p;
    };
    return {pair(firstBox, fixedAssetsChosen, fixedAssets, "1z"), pair(firstBox + 2, otherChosen, other, "2z")};
}

Settlement settlement()
{
    Settlement s;
    s.outputNetBox = QStringLiteral("45");
    s.outputNetTerms = boxes({20, 21, 23, 25, 27, 29, 31, 32, 33, 35, 37, 41});
    s.taxDueBox = QStringLiteral("46");
    s.taxDueTerms = boxes({26, 28, 30, 34, 36, 38, 42, 43});
    s.taxDueDeductions = boxes({44});
    s.carriedInBox = QStringLiteral("47");
    s.deductibleBox = QStringLiteral("55");
    s.deductibleTerms = boxes({47, 48, 50, 52, 53, 54});
    s.payableBox = QStringLiteral("58");
    s.payableDeductions = boxes({56, 57});
    s.surplusBox = QStringLiteral("60");
    s.surplusAdditions = boxes({59});
    s.carriedOutBox = QStringLiteral("65");
    return s;
}

QList<BoxText> zerosAndNoes(const QStringList &zeros, const QStringList &answeredNo)
{
    QList<BoxText> list;
    for (const QString &box : zeros)
        list << BoxText{box, QStringLiteral("0")};
    for (const QString &box : answeredNo)
        list << BoxText{box, QStringLiteral("2")};
    return list;
}

QList<BoxText> fixedTexts(const QStringList &zeros, const QStringList &answeredNo, const QStringList &extraZeros = {})
{
    return zerosAndNoes(boxes({43, 44, 48, 53, 54, 56, 57, 59, 61, 62, 63, 64}) + zeros + extraZeros, answeredNo);
}

VatTemplate common(const char *name, int templateId, bool quarterly)
{
    VatTemplate t;
    t.name = QString::fromLatin1(name);
    t.templateId = templateId;
    t.quarterly = quarterly;
    t.kind = quarterly ? kKindVat7K : kKindVat7;
    t.previousWindowDays = quarterly ? 100 : 40;
    t.settlement = settlement();
    t.art136Rows = {.registers = QStringLiteral("ND"), .groups = {153, 174}};
    t.art136Label = QStringLiteral("f5");
    t.outdatedText = kOutdatedTemplateText;
    t.groupsBeforeEraText = kGroupsBeforeEraText;
    t.groupsAfterEraText = kGroupsAfterEraText;
    return t;
}

// Templates 15 and 16 share the layout after part C and read templates 11 to 14.
VatTemplate elevenTwelve(const char *name, int templateId, bool quarterly)
{
    VatTemplate t = common(name, templateId, quarterly);
    const Generation generation = templateId == 15 ? Generation::Vat7_11 : Generation::Vat7_12;
    if (quarterly) {
        t.salesSource = SalesSourceChoice::SmallTaxpayer;
        t.groupEraSource = SourceRole::Sales;
    }
    t.lines = registerLines(generation, quarterly ? SalesScope::EveryLine : SalesScope::None, quarterly);
    if (generation == Generation::Vat7_12)
        t.roundedAfterLines = boxes({41, 42});
    const QList<int> fixedAssets = templateId == 15 ? QList<int>{132, 172, 137, 139} : QList<int>{132, 172, 137, 139, 176};
    t.purchases = purchasePairs({}, fixedAssets, {}, {130, 138, 170, 136, 141});
    t.fixedBoxes = fixedTexts(boxRange(66, 70), boxes({71, 72}));
    t.art136Box = QStringLiteral("70");
    const QStringList signer = boxes({73, 74, 76});
    t.previousRules = {
        {{templateId, 15}, 0, true, QStringLiteral("65"), signer, false},
        {{14}, 0, true, QStringLiteral("62"), boxes({69, 70, 72}), false},
        {{13, 12, 11}, 0, true, QStringLiteral("65"), signer, true},
        {{}, 0, true, QStringLiteral("65"), signer, false},
    };
    t.signerBoxes = signer;
    t.dateBox = QStringLiteral("77");
    t.emptiedBoxes = boxRange(78, 84);
    return t;
}

VatTemplate thirteen(const char *name, bool quarterly)
{
    VatTemplate t = common(name, 17, quarterly);
    t.salesSource = quarterly ? SalesSourceChoice::AskWhenCashSales : SalesSourceChoice::None;
    t.purchaseSource = quarterly ? PurchaseSourceChoice::AlwaysAsk : PurchaseSourceChoice::AskWhenCashPurchases;
    t.clearsVatZd = true;
    t.lines = registerLines(Generation::Vat7_12, quarterly ? SalesScope::DomesticOnly : SalesScope::None, quarterly);
    t.roundedAfterLines = boxes({41, 42});
    t.purchases = purchasePairs({132}, {172, 137, 139, 176}, {130}, {138, 170, 136, 141});
    // 66-69 additional information, 70-73 "2. Nie", 74 the number of VAT-ZD annexes.
    t.fixedBoxes = fixedTexts(boxRange(66, 69), boxRange(70, 73), boxes({74}));
    t.art136Box = QStringLiteral("69");
    t.previousRules = {
        {{17}, 0, true, QStringLiteral("65"), boxes({75, 76, 78}), false},
        {{16}, 0, true, QStringLiteral("65"), boxes({73, 74, 76}), false},
        {{}, 0, false, {}, {}, false},
    };
    t.signerBoxes = boxes({75, 76, 78});
    t.dateBox = QStringLiteral("79");
    t.emptiedBoxes = boxRange(80, 86);
    return t;
}

// VAT-7(10): the lines of template 15 without row 2a (22) and row 11a (39,
// 40), on the numbers of the older form.
QString fourteenBox(const QString &box15)
{
    const int n = box15.toInt();
    return QString::number(n <= 21 ? n : n <= 38 ? n - 1 : n - 3);
}

VatTemplate fourteen(const char *name, bool quarterly)
{
    VatTemplate t = common(name, 14, quarterly);
    t.outdatedText = QStringLiteral(
        "Deklaracja z poprzedniego miesiąca zapisana była na podstawie nieaktualnego wzorca. W celu uzyskania poprawnych danych "
        "należy ją wygenerować (\"Oblicz\") i zapisać (\"Zapisz\").");
    if (quarterly) {
        t.salesSource = SalesSourceChoice::SmallTaxpayer;
        t.groupEraFirst = true;
    }
    for (BoxLine l : registerLines(Generation::Vat7_11, SalesScope::None, quarterly)) {
        if (l.boxes.contains(QLatin1String("22")) || l.boxes.contains(QLatin1String("39")))
            continue;
        for (QString &box : l.boxes)
            box = fourteenBox(box);
        // A small taxpayer's quarter reads its sales and row 2 by payment.
        if (quarterly && (l.filter.registers == QLatin1String("S") || l.boxes == QStringList{QStringLiteral("21")}))
            l.source = SourceRole::Sales;
        t.lines << l;
    }
    t.purchases = purchasePairs({}, {132, 172, 137, 139}, {}, {130, 138, 170, 136, 141}, 46);
    t.fixedBoxes = zerosAndNoes(boxes({40, 41, 45, 50, 51, 53, 54, 56, 58, 59, 60, 61, 63, 64, 65, 66}), boxes({67, 68}));
    // The settlement of 15, each box numbered lower.
    Settlement &s = t.settlement;
    for (QString *box : {&s.outputNetBox, &s.taxDueBox, &s.carriedInBox, &s.deductibleBox, &s.payableBox, &s.surplusBox,
                         &s.carriedOutBox})
        *box = fourteenBox(*box);
    for (QStringList *list : {&s.outputNetTerms, &s.taxDueTerms, &s.taxDueDeductions, &s.deductibleTerms, &s.payableDeductions,
                              &s.surplusAdditions})
        for (QString &box : *list)
            box = fourteenBox(box);
    t.art136Box = QStringLiteral("66");
    const QStringList signer = boxes({69, 70, 72});
    t.previousRules = {
        {{1, 11, 12, 13}, 0, true, QStringLiteral("62"), signer, true},
        {{}, 0, true, QStringLiteral("62"), signer, false},
    };
    // The November 2008 return was the last of template 13: the monthly
    // return after it reads that template's numbers, without a word.
    if (!quarterly)
        t.previousRules.prepend({{}, periodOf(2008, 11), true, QStringLiteral("59"), boxes({66, 67, 69}), false});
    t.signerBoxes = signer;
    t.dateBox = QStringLiteral("73");
    return t;
}

} // namespace

const QList<VatTemplate> &vatTemplates()
{
    static const QList<VatTemplate> templates{
        fourteen("OBLICZ_VAT7_14", false),         fourteen("OBLICZ_VAT7K_14", true),
        elevenTwelve("OBLICZ_VAT7_15", 15, false), elevenTwelve("OBLICZ_VAT7K_15", 15, true),
        elevenTwelve("OBLICZ_VAT7_16", 16, false), elevenTwelve("OBLICZ_VAT7K_16", 16, true),
        thirteen("OBLICZ_VAT7_17", false),         thirteen("OBLICZ_VAT7K_17", true),
    };
    return templates;
}

namespace {

int dashRateOfFirm()
{
    for (const vessa::VatRate &rate : vessa::GGG_STAWKI_VAT)
        if (rate.text.trimmed() == QLatin1String("--"))
            return rate.id;
    return 0;
}

void computeSignedIn(const char *name, int period)
{
    platform::sql::Database *db = platform::sql::Database::current();
    if (!db) {
        ormit::MSG_OST(QStringLiteral("Brak połączenia z bazą danych."));
        return;
    }
    computeReturn(*db, returnInHand(), *vatTemplateNamed(QString::fromLatin1(name)), period, signedInComputeContext());
}

ExportRegistrar computationExport(const char *name)
{
    return ExportRegistrar(QString::fromLatin1(name), {QStringLiteral("Okres")}, [name](const QStringList &arguments) {
        computeSignedIn(name, arguments.value(0).toInt());
        return QString();
    });
}

const ExportRegistrar exports[] = {
    computationExport("OBLICZ_VAT7_14"), computationExport("OBLICZ_VAT7K_14"),
    computationExport("OBLICZ_VAT7_15"), computationExport("OBLICZ_VAT7K_15"), computationExport("OBLICZ_VAT7_16"),
    computationExport("OBLICZ_VAT7K_16"), computationExport("OBLICZ_VAT7_17"), computationExport("OBLICZ_VAT7K_17"),
};

} // namespace

ComputeContext signedInComputeContext()
{
    ComputeContext context;
    context.firm = vessa::DANE_ID_FIRMY;
    context.today = platform::text::Date::today();
    context.dashRate = dashRateOfFirm();
    context.askMethod = Deklaracja_wybor_metody;
    return context;
}

void OBLICZ_VAT7_14(int period) { computeSignedIn("OBLICZ_VAT7_14", period); }
void OBLICZ_VAT7K_14(int period) { computeSignedIn("OBLICZ_VAT7K_14", period); }
void OBLICZ_VAT7_15(int period) { computeSignedIn("OBLICZ_VAT7_15", period); }
void OBLICZ_VAT7K_15(int period) { computeSignedIn("OBLICZ_VAT7K_15", period); }
void OBLICZ_VAT7_16(int period) { computeSignedIn("OBLICZ_VAT7_16", period); }
void OBLICZ_VAT7K_16(int period) { computeSignedIn("OBLICZ_VAT7K_16", period); }
void OBLICZ_VAT7_17(int period) { computeSignedIn("OBLICZ_VAT7_17", period); }
void OBLICZ_VAT7K_17(int period) { computeSignedIn("OBLICZ_VAT7K_17", period); }

} // namespace kesta4::vat7
