// The VAT-7 and VAT-7K computations of templates 1 and 11 to 17 as tables
// for the engine, and the exported procedures that run them on the return in hand.
#include "FormTemplates.h"
#include "RegisterMethodChoice.h"
#include "Vat7Computation.h"

#include "kesta4/common/Exports.h"
#include "product/ormit/Ormit.h"
#include "product/vessa/Vessa.h"

#include "platform/text/Date.h"

#include <limits>

namespace kesta4::vat7 {

namespace {

// The order given is kept, and it matters: in a NetAndTax line the first box holds the net and the
// second the tax. With boxes({25, 26}), settlement() adds 25 to the net total and 26 to the tax
// due, so swapping the two would put tax among the sales.
QStringList boxes(std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QString::number(n);
    return list;
}

// Both ends belong to the range: boxRange(78, 84) gives the seven boxes 78 to 84. A first number
// above the last gives an empty list.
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

// The registers have a parameter of their own and are written over whatever the filter brings, so
// setting them inside the filter's braces has no effect. The filter is taken by value, so one
// filter can serve several lines, as the "25" filters of template 11 are built from one lambda.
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

// Sales at "--" join the reverse-charge row of the newer forms: a month and a
// VAT-7D round the row once after the addition, a VAT-7K rounds the purchases
// first.
enum class DashSales {
    RoundedOnce,       // read error (1)
    RoundedOnceTagged, // read error (11)
    PurchasesFirst,    // read error (11)
};

// Builds boxes 20 to 42 in the numbering of template 15, which templates 16 and 17 share and
// fourteenLines() renumbers. The dashSales choice matters just for the newer generation; with
// Vat7_11 it is ignored, because no "--" line is added there.
QList<BoxLine> registerLines(Generation generation, SalesScope scope, DashSales dashSales)
{
    // The taxed rows of the newer forms sum two rate ids each: boxes 25 and 26 take ids 5 and 8,
    // where template 15 takes 5 alone. A return that straddles a change of rates thus keeps both
    // rates in the same row.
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
    // Boxes 33 and 34 are two lines and not one NetAndTax line because their groups differ: group
    // 174 gives its net to 33 but no tax to 34. Boxes 41 and 42 do not go through outside(), so
    // their filter leaves out rate 10 but not "--".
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
        // lines.last() relies on the line of boxes 41 and 42 standing at the end of the table, so
        // a new line must go in above it. Left raw, the purchases keep their fraction until the
        // "--" sales are added: 10.50 and 10.50 then round once to 21, while rounding each part
        // alone could not give 21. For PurchasesFirst the line keeps its ordinary rounding.
        if (dashSales != DashSales::PurchasesFirst)
            lines.last().rounding = Rounding::Raw;
        // This second line for box 41 adds to what the purchases line put there, so it must follow
        // that line. It is raw in each of the three modes, which is why the templates that use it
        // list 41 and 42 in roundedAfterLines; without that entry box 41 could keep a fraction.
        BoxLine dash = line(boxes({41}), Column::Net, "S", {.dashRateOnly = true}, dashSales == DashSales::RoundedOnce ? "1" : "11");
        dash.rounding = Rounding::Raw;
        dash.adds = true;
        lines << dash;
    }
    // Runs after the "--" line is appended so that this line gets its source too. That line has no
    // groups, hence its own test beside the comparison with {101}. The comparison is exact: under
    // DomesticOnly boxes 20 and 23 to 30 change source, while box 21 (groups 105 and 174) and box
    // 32 (group 103) stay on the register.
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
    // The tax box is the one right after the net box, and the second pair starts two boxes on.
    // From 49 this gives 49 and 50 for fixed assets and 51 and 52 for the rest; the settlement of
    // the same template must list the tax boxes, here 50 and 52, among its deductible terms.
    auto pair = [](int net, const QList<int> &chosen, const QList<int> &always, const char *label) {
        PurchasePair p;
        p.netBox = QString::number(net);
        p.taxBox = QString::number(net + 1);
        p.label = QString::fromLatin1(label);
        // Each deduction is read from each source that has groups, so a pair has up to four parts.
        // With {132} chosen and {172, 137, 139, 176} always, box 49 is made of four; with an empty
        // chosen list just the two register parts remain. A group must stand in one of the two
        // lists, not both, or its rows would be counted twice.
        for (Deduction deduction : {Deduction::Proportional, Deduction::Full}) {
            for (const auto &[role, groups] : {std::pair{SourceRole::Purchases, chosen}, std::pair{SourceRole::Register, always}}) {
                // A part without groups would have no group test to narrow it, just like the "--"
                // line, so an empty list must yield no part instead of an empty filter.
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

// Names the totals and their terms in the numbering of templates 15 to 17. Template 14 renumbers
// the result, templates 11 to 13 replace it whole, and the VAT-7D moves its surplus boxes before
// use.
Settlement settlement()
{
    Settlement s;
    s.outputNetBox = QStringLiteral("45");
    // Boxes 22, 24 and 39 are left out on purpose: their filters pick a marked part of the rows
    // already in 21, 23 and 37. With 1000 in box 23, of which 300 in box 24, the net total takes
    // 1000; adding 24 would make it 1300. For the same reason box 40 is missing from the tax terms
    // below.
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

// A "2" is the answer "2. Nie" of the form's yes-or-no boxes, not an amount. A box belongs in one
// of the two lists, since a box named in both would get two entries with different texts.
QList<BoxText> zerosAndNoes(const QStringList &zeros, const QStringList &answeredNo)
{
    QList<BoxText> list;
    for (const QString &box : zeros)
        list << BoxText{box, QStringLiteral("0")};
    for (const QString &box : answeredNo)
        list << BoxText{box, QStringLiteral("2")};
    return list;
}

// Holds the zeros that templates 15 to 17 have in common for VAT-7 and VAT-7K. Boxes 43, 44, 48,
// 53, 54, 56, 57 and 59 are also terms of settlement(), where a 0 leaves the totals unchanged. The
// VAT-7D does not use this list, as its boxes 59 to 62 hold the advances.
QList<BoxText> fixedTexts(const QStringList &zeros, const QStringList &answeredNo, const QStringList &extraZeros = {})
{
    return zerosAndNoes(boxes({43, 44, 48, 53, 54, 56, 57, 59, 61, 62, 63, 64}) + zeros + extraZeros, answeredNo);
}

// Sets what the templates share, and each builder then overrides what differs, so it has to be
// called first. The layout defaults fit templates 15 to 17; a builder for an older form must
// replace or renumber the settlement, or totals would land in boxes with another meaning.
VatTemplate common(const char *name, int templateId, bool quarterly)
{
    VatTemplate t;
    t.name = QString::fromLatin1(name);
    t.templateId = templateId;
    t.quarterly = quarterly;
    t.kind = quarterly ? kKindVat7K : kKindVat7;
    // The longest month has 31 days and the longest quarter 92, so 40 and 100 days reach back over
    // one earlier period. They stop short of two, which take at least 59 and 181 days.
    t.previousWindowDays = quarterly ? 100 : 40;
    t.settlement = settlement();
    t.art136Rows = {.registers = QStringLiteral("ND"), .groups = {153, 174}};
    t.art136Label = QStringLiteral("f5");
    t.outdatedText = kOutdatedTemplateText;
    t.groupsBeforeEraText = kGroupsBeforeEraText;
    t.groupsAfterEraText = kGroupsAfterEraText;
    t.groupsMissingText = kGroupsMissingText;
    return t;
}

// Templates 15 and 16 share the layout after part C and read templates 11 to 14.
VatTemplate elevenTwelve(const char *name, int templateId, bool quarterly)
{
    VatTemplate t = common(name, templateId, quarterly);
    const Generation generation = templateId == 15 ? Generation::Vat7_11 : Generation::Vat7_12;
    // A quarter reads all of part C from the sales source, so the check of the group era is
    // pointed at the same rows. Checking the register instead could judge groups that the
    // computation does not read.
    if (quarterly) {
        t.salesSource = SalesSourceChoice::SmallTaxpayer;
        t.groupEraSource = SourceRole::Sales;
    }
    t.lines = registerLines(generation, quarterly ? SalesScope::EveryLine : SalesScope::None,
                            quarterly ? DashSales::PurchasesFirst : DashSales::RoundedOnce);
    // Needed just where the "--" line exists. In a quarter box 42 is already rounded at this
    // point, but box 41 still has the fraction of the "--" sales.
    if (generation == Generation::Vat7_12)
        t.roundedAfterLines = boxes({41, 42});
    const QList<int> fixedAssets = templateId == 15 ? QList<int>{132, 172, 137, 139} : QList<int>{132, 172, 137, 139, 176};
    t.purchases = purchasePairs({}, fixedAssets, {}, {130, 138, 170, 136, 141});
    t.fixedBoxes = fixedTexts(boxRange(66, 70), boxes({71, 72}));
    t.art136Box = QStringLiteral("70");
    // The order is the two name boxes and then the telephone; box 75 between them is not carried
    // over. The same order must be kept in the rules below, because a stored return's boxes are
    // matched with signerBoxes by their place.
    const QStringList signer = boxes({73, 74, 76});
    // An empty template list matches any template, so that rule has to come last or it would hide
    // the ones above it. Template 14 keeps its surplus in 62, which is box 65 in its own
    // numbering. The final true marks templates 11 to 13 as outdated, which brings up the message
    // in outdatedText.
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

VatTemplate seventeen(const char *name, bool quarterly)
{
    VatTemplate t = common(name, 17, quarterly);
    // The choice of sales source goes together with the DomesticOnly scope below: in a quarter
    // just the domestic and "--" sales follow it, and the other lines of part C stay on the
    // register. A month asks nothing about sales and reads them all from the register.
    t.salesSource = quarterly ? SalesSourceChoice::AskWhenCashSales : SalesSourceChoice::None;
    t.purchaseSource = quarterly ? PurchaseSourceChoice::AlwaysAsk : PurchaseSourceChoice::AskWhenCashPurchases;
    t.clearsVatZd = true;
    t.lines = registerLines(Generation::Vat7_12, quarterly ? SalesScope::DomesticOnly : SalesScope::None,
                            quarterly ? DashSales::PurchasesFirst : DashSales::RoundedOnce);
    t.roundedAfterLines = boxes({41, 42});
    // Groups 132 and 130 are listed first because they alone follow the purchase method the user
    // chooses; the remaining groups are read from the register whatever the answer. Moving a group
    // between the lists changes which source it is read from, not the box it lands in.
    t.purchases = purchasePairs({132}, {172, 137, 139, 176}, {130}, {138, 170, 136, 141});
    // 66-69 additional information, 70-73 "2. Nie", 74 the number of VAT-ZD annexes.
    t.fixedBoxes = fixedTexts(boxRange(66, 69), boxRange(70, 73), boxes({74}));
    t.art136Box = QStringLiteral("69");
    // A return on template 16 has its signer two boxes lower than this form, 73 instead of 75, so
    // it needs its own rule. The last rule has false and empty boxes: from a return on an older
    // template neither surplus nor signer is taken over.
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

// Tells the user that the previous month's return was saved on an outdated template and has to be
// computed and saved again. The VAT-7 and VAT-7K builders of templates 12 to 14 put it in place of
// the longer common text.
const QString kOutdatedShortText = QStringLiteral(
    "Deklaracja z poprzedniego miesiąca zapisana była na podstawie nieaktualnego wzorca. W celu uzyskania poprawnych danych "
    "należy ją wygenerować (\"Oblicz\") i zapisać (\"Zapisz\").");

// VAT-7(10): the lines of template 15 without row 2a (22) and row 11a (39,
// 40), on the numbers of the older form.
QString fourteenBox(const QString &box15)
{
    // The number drops by one once row 2a is gone and by two more once row 11a is gone: 21 stays
    // 21, 23 becomes 22, 38 becomes 37, 41 becomes 38 and 65 becomes 62. Boxes 22, 39 and 40 must
    // not be passed, as they would turn into 21, 36 and 37, numbers that belong to other rows. The
    // text must be a plain number; anything else counts as 0.
    const int n = box15.toInt();
    return QString::number(n <= 21 ? n : n <= 38 ? n - 1 : n - 3);
}

// The lines of template 15 without rows 2a and 11a, numbered as in the older form.
QList<BoxLine> fourteenLines()
{
    QList<BoxLine> lines;
    // Each line is a copy, so it can be renumbered freely. The two rows are dropped by their
    // numbers in template 15 before any renumbering; done the other way round, the test for 22
    // would hit the line that used to be 23.
    for (BoxLine l : registerLines(Generation::Vat7_11, SalesScope::None, DashSales::RoundedOnce)) {
        if (l.boxes.contains(QLatin1String("22")) || l.boxes.contains(QLatin1String("39")))
            continue;
        for (QString &box : l.boxes)
            box = fourteenBox(box);
        lines << l;
    }
    return lines;
}

// A settlement of 15, each box numbered lower.
void renumberForFourteen(Settlement &s)
{
    // The boxes are changed in place through pointers, so this must run exactly once, after any
    // change made in the numbering of 15. A second run would shift 65 to 62 and then to 59. A
    // field that settlement() starts to fill must be added to one of these two lists, or it keeps
    // its number from template 15.
    for (QString *box : {&s.outputNetBox, &s.taxDueBox, &s.carriedInBox, &s.deductibleBox, &s.payableBox, &s.surplusBox,
                         &s.carriedOutBox})
        *box = fourteenBox(*box);
    for (QStringList *list : {&s.outputNetTerms, &s.taxDueTerms, &s.taxDueDeductions, &s.deductibleTerms, &s.payableDeductions,
                              &s.surplusAdditions})
        for (QString &box : *list)
            box = fourteenBox(box);
}

VatTemplate fourteen(const char *name, bool quarterly)
{
    VatTemplate t = common(name, 14, quarterly);
    t.outdatedText = kOutdatedShortText;
    // By the loop below, the quarter moves more lines than the domestic ones to the sales source:
    // those of register "S", group 103 among them, and box 21, whose line names no register. That
    // loop compares numbers after renumbering, which is harmless for 21 because it is the same in
    // both forms.
    if (quarterly) {
        t.salesSource = SalesSourceChoice::SmallTaxpayer;
        t.groupEraFirst = true;
    }
    t.lines = fourteenLines();
    // A small taxpayer's quarter reads its sales and row 2 by payment.
    if (quarterly)
        for (BoxLine &l : t.lines)
            if (l.filter.registers == QLatin1String("S") || l.boxes == QStringList{QStringLiteral("21")})
                l.source = SourceRole::Sales;
    // The first box is 46 because box 49 of template 15 becomes 46 here, which gives the pairs 46,
    // 47 and 48, 49. These numbers and the fixed boxes below are already those of the older form
    // and must not go through fourteenBox(); just the settlement still needs it.
    t.purchases = purchasePairs({}, {132, 172, 137, 139}, {}, {130, 138, 170, 136, 141}, 46);
    t.fixedBoxes = zerosAndNoes(boxes({40, 41, 45, 50, 51, 53, 54, 56, 58, 59, 60, 61, 63, 64, 65, 66}), boxes({67, 68}));
    renumberForFourteen(t.settlement);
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

// The quarters of 2004, when the groups changed in May: the first quarter
// takes April in, the second is May and June.
QList<SpecialQuarter> quartersOf2004()
{
    // The two entries have to be read together: April is in the list of the first quarter and
    // missing from the second. Without the entry for June, April's rows would be counted in both
    // returns.
    return {{periodOf(2004, 3), {periodOf(2004, 1), periodOf(2004, 2), periodOf(2004, 3), periodOf(2004, 4)}},
            {periodOf(2004, 6), {periodOf(2004, 5), periodOf(2004, 6)}}};
}

// The activity of templates 12 and 13: a taxed row outside the purchase and
// the pre-2004 groups with a net above 0.
ActivityRule taxedActivity(SourceRole source)
{
    // Rows of rate id 4 fill box 20 but are no sign of activity. A period whose sole row is 500 at
    // that rate therefore counts as inactive, though box 20 shows 500.
    return {InactivePeriod::ShowsNoInput, source,
            {.excludedRates = {4}, .excludedGroups = {1, 11, 12, 13, 14, 15, 16, 109, 130, 132, 140}}};
}

// What templates 12 and 13 carry: a month reads the return of the change-over
// month by the older form's numbers without a word, and says so of a return
// stored on an older template; a quarter tests neither.
QList<PreviousTemplateRule> carriedOver(bool quarterly, const QString &field, const QStringList &signer,
                                        const QList<int> &olderTemplates, const PreviousTemplateRule &changeOver)
{
    const PreviousTemplateRule any{{}, 0, true, field, signer, false};
    if (quarterly)
        return {any};
    // The order decides. The return of the change-over month also has one of the older templates,
    // so with the second rule first it would be read by the newer numbers and reported as
    // outdated. For a monthly template 13 after August 2005 the first rule takes the surplus from
    // 55, not 59.
    return {changeOver, {olderTemplates, 0, true, field, signer, true}, any};
}

// VAT-7(9) and VAT-7K(3). A small taxpayer's quarter reads its domestic sales
// by payment when the firm's mark says so at the time of the run.
VatTemplate thirteen(const char *name, bool quarterly)
{
    VatTemplate t = common(name, 13, quarterly);
    t.previousOfAnyKind = true;
    t.outdatedText = kOutdatedShortText;
    const RowFilter domestic{.groups = {101}};
    // Copies the domestic filter and narrows it to one rate. The default mark of -1 is for rows
    // taken whatever their mark; just row 2a asks for mark 1, and so its box 23 is a part of box
    // 22 and is missing from the net terms below.
    auto rated = [&](int rate, int mark = -1) {
        RowFilter f = domestic;
        f.rates = {rate};
        f.mark = mark;
        return f;
    };
    const QList<int> notTaxable{10};
    t.lines = {
        line(boxes({20}), Column::Net, "S", rated(4), "1"),
        line(boxes({21}), Column::Net, "S", {.groups = {105}}, "1"),
        line(boxes({22}), Column::Net, "S", rated(3), "2"),
        line(boxes({23}), Column::Net, "S", rated(3, 1), "2a"),
        line(boxes({24, 25}), Column::NetAndTax, "S", rated(5), "3"),
        line(boxes({26, 27}), Column::NetAndTax, "S", rated(2), "4"),
        line(boxes({28, 29}), Column::NetAndTax, "S", rated(1), "5"),
        line(boxes({30}), Column::Net, "D", {.groups = {151}, .excludedRates = notTaxable, .intraCommunityOnly = true}, "6"),
        line(boxes({31}), Column::Net, "S", {.groups = {103}, .excludedRates = notTaxable}, "8"),
        line(boxes({32}), Column::Net, "N", {.groups = {170, 172, 176}, .excludedRates = notTaxable}, "9a"),
        line(boxes({33}), Column::Tax, "N", {.groups = {170, 172, 176}, .excludedRates = notTaxable}, "9b"),
        line(boxes({34, 35}), Column::NetAndTax, "", {.groups = {138, 139}, .excludedRates = notTaxable}, "10"),
        line(boxes({36, 37}), Column::NetAndTax, "Z", {.groups = {136, 137}, .excludedRates = notTaxable}, "11"),
    };
    // The test is on the register alone, so the lines of groups 103 and 105 move to the sales
    // source along with those of group 101. Lines of the other registers keep reading the VAT
    // register.
    if (quarterly) {
        t.salesSource = SalesSourceChoice::FirmSmallTaxpayer;
        for (BoxLine &l : t.lines)
            if (l.filter.registers == QLatin1String("S"))
                l.source = SourceRole::Sales;
    }
    t.purchases = purchasePairs({}, {132, 172, 137, 139}, {}, {130, 138, 170, 136}, 44);
    t.fixedBoxes = zerosAndNoes(boxes({38, 39, 43, 48, 49, 51, 52, 54, 56, 57, 58, 60, 61, 62, 63}), boxes({64, 65}));
    Settlement &s = t.settlement;
    // Clears the numbering of template 15 set by common() before this form's own boxes go in, so
    // that a total this form lacks cannot be written to a box number left from the other layout.
    s = Settlement{};
    s.outputNetBox = QStringLiteral("40");
    s.outputNetTerms = boxes({20, 21, 22, 24, 26, 28, 30, 31, 32, 34, 36});
    s.taxDueBox = QStringLiteral("41");
    s.taxDueTerms = boxes({25, 27, 29, 33, 35, 37, 38});
    s.taxDueDeductions = boxes({39});
    s.carriedInBox = QStringLiteral("42");
    s.deductibleBox = QStringLiteral("50");
    s.deductibleTerms = boxes({42, 43, 45, 47, 48, 49});
    s.payableBox = QStringLiteral("53");
    s.payableDeductions = boxes({51, 52});
    s.surplusBox = QStringLiteral("55");
    s.surplusAdditions = boxes({54});
    s.carriedOutBox = QStringLiteral("59");
    // The test for activity has to read the source the sales lines read. Otherwise a quarter with
    // sales in the register but no payments yet would count as active while its sales boxes are
    // empty.
    t.activity = taxedActivity(quarterly ? SourceRole::Sales : SourceRole::Register);
    t.art136Box = QStringLiteral("63");
    const QStringList signer = boxes({66, 67, 69});
    // The August 2005 return was the last of template 12.
    t.previousRules = carriedOver(quarterly, QStringLiteral("59"), signer, {1, 11, 12},
                                  {{}, periodOf(2005, 8), true, QStringLiteral("55"), boxes({65, 66, 67}), false});
    t.signerBoxes = signer;
    t.dateBox = QStringLiteral("70");
    return t;
}

// VAT-7(8) and VAT-7K(2): always whole złoty by dropping the fraction, the
// proportion scales the net of a purchase too, the cash registers' tax in
// 57 and 58 (fields 61 and 62) and no net total.
VatTemplate twelve(const char *name, bool quarterly)
{
    VatTemplate t = common(name, 12, quarterly);
    t.previousOfAnyKind = true;
    t.outdatedText = kOutdatedShortText;
    // No period number can be greater than the largest int, so the later way of rounding never
    // starts for this template.
    t.roundingAfter = std::numeric_limits<int>::max();
    t.proportionScalesNet = true;
    if (quarterly)
        t.specialQuarters = quartersOf2004();
    const QList<int> notTaxable{10};
    auto domestic = [](int rate) { return RowFilter{.groups = {101}, .rates = {rate}}; };
    // Boxes 61 and 62 are filled from groups 134 and 135 but are no terms of the settlement below,
    // so they inform without changing a total. They are also absent from the fixed zeros, which
    // would clash with the amounts read here.
    t.lines = {
        line(boxes({20}), Column::Net, "S", domestic(4), "1"),
        line(boxes({21}), Column::Net, "S", domestic(3), "2"),
        line(boxes({22, 23}), Column::NetAndTax, "S", domestic(5), "3"),
        line(boxes({24, 25}), Column::NetAndTax, "S", domestic(2), "4"),
        line(boxes({26, 27}), Column::NetAndTax, "S", domestic(1), "5"),
        line(boxes({28}), Column::Net, "D", {.groups = {151}, .excludedRates = notTaxable}, "6"),
        line(boxes({29}), Column::Net, "S", {.groups = {103}, .excludedRates = notTaxable}, "8"),
        line(boxes({30}), Column::Net, "N", {.groups = {170, 172, 174, 176}, .excludedRates = notTaxable}, "9a"),
        line(boxes({31}), Column::Tax, "N", {.groups = {170, 172, 176}, .excludedRates = notTaxable}, "9b"),
        line(boxes({32, 33}), Column::NetAndTax, "", {.groups = {138}, .excludedRates = notTaxable}, "10"),
        // A quarter counts the buyer's own tax from every register.
        line(boxes({34, 35}), Column::NetAndTax, quarterly ? "" : "Z", {.groups = {136, 137}, .excludedRates = notTaxable}, "10"),
        line(boxes({61}), Column::Tax, "Z", {.groups = {134}}, "57"),
        line(boxes({62}), Column::Tax, "Z", {.groups = {135}}, "58"),
    };
    t.purchases = purchasePairs({}, {132, 172, 137}, {}, {130, 138, 170, 136}, 41);
    t.fixedBoxes = zerosAndNoes(boxes({36, 37, 40, 45, 46, 48, 49, 51, 53, 54, 56, 57, 58, 59, 60}), boxes({63, 64}));
    Settlement &s = t.settlement;
    // The reset matters most here because outputNetBox is left unset afterwards. The 45 from
    // common() would otherwise receive a net total, while in this form 45 is a term of the
    // deductible tax and is fixed at 0.
    s = Settlement{};
    s.taxDueBox = QStringLiteral("38");
    s.taxDueTerms = boxes({23, 25, 27, 31, 33, 35, 36});
    s.taxDueDeductions = boxes({37});
    s.carriedInBox = QStringLiteral("39");
    s.deductibleBox = QStringLiteral("47");
    s.deductibleTerms = boxes({39, 40, 42, 44, 45, 46});
    s.payableBox = QStringLiteral("50");
    s.payableDeductions = boxes({48, 49});
    s.surplusBox = QStringLiteral("52");
    s.surplusAdditions = boxes({51});
    s.carriedOutBox = QStringLiteral("55");
    t.activity = taxedActivity(SourceRole::Register);
    t.art136Box = QStringLiteral("60");
    const QStringList signer = boxes({65, 66, 67});
    // The April 2004 return was of the oldest templates: their carry-over box
    // and names, and no telephone.
    t.previousRules = carriedOver(quarterly, QStringLiteral("55"), signer, {1, 11},
                                  {{}, periodOf(2004, 4), true, QStringLiteral("68"),
                                   {QStringLiteral("70"), QStringLiteral("71"), QString()}, false});
    t.signerBoxes = signer;
    t.dateBox = QStringLiteral("68");
    return t;
}

// VAT-7(6) of template 1 and VAT-7(7) / VAT-7K(1) of template 11: rows found
// by the box number their group carries, two rows at the rates the user
// picks, the purchases of earlier periods and the sales coefficient from the
// server, and a period without sales deducts nothing.
VatTemplate eleven(const char *name, bool quarterly)
{
    VatTemplate t = common(name, 11, quarterly);
    if (!quarterly)
        t.otherTemplateIds = {1};
    t.previousOfAnyKind = true;
    t.roundingAfter = std::numeric_limits<int>::max();
    t.readErrorText = QStringLiteral("%1.Błąd odczytu.");
    t.outdatedText.clear();
    t.groupsBeforeEraText.clear();
    t.groupsAfterEraText.clear();
    if (quarterly)
        t.specialQuarters = quartersOf2004();
    auto at = [](const char *position) { return RowFilter{.position = QString::fromLatin1(position)}; };
    // Both filters look for the same position "25" and differ just in rateQueue. The first picked
    // rate fills 25 and 26, the second 28 and 29, and rateNames below sets the matching rate names
    // in 24 and 27. The queue numbers of the two places must agree, or a name would stand beside
    // the other rate's amounts.
    RowFilter firstRate = at("25");
    firstRate.rateQueue = 1;
    RowFilter secondRate = at("25");
    secondRate.rateQueue = 2;
    t.lines = {
        line(boxes({19}), Column::Net, "S", at("19"), "19"),
        line(boxes({20}), Column::Net, "S", at("20"), "20"),
        line({QStringLiteral("20a")}, Column::Net, "S", {.mark = 1}, "20"),
        line(boxes({22}), Column::Net, "S", at("22"), "22"),
        line(boxes({25, 26}), Column::NetAndTax, "S", firstRate, "25"),
        line(boxes({28, 29}), Column::NetAndTax, "S", secondRate, "25"),
        line(boxes({30, 31}), Column::NetAndTax, "S", at("30"), "30"),
        line(boxes({32, 33}), Column::NetAndTax, "S", at("32"), "32"),
        line(boxes({34, 35}), Column::NetAndTax, "S", at("34"), "34"),
        line(boxes({49, 50}), Column::NetAndTax, "Z", at("49"), "49"),
        line(boxes({51, 52}), Column::NetAndTax, "Z", at("51"), "51"),
        line(boxes({53, 54}), Column::NetAndTax, "Z", at("53"), "53"),
        line(boxes({55, 56}), Column::NetAndTax, "Z", at("55"), "55"),
    };
    t.rateNames = {{QStringLiteral("24"), 1}, {QStringLiteral("27"), 2}};
    t.deferredPurchasesProcedure = QStringLiteral("OBLICZ_ZAKUPY_NIE_ROZLICZONE");
    // The net box is 39 + 2k and the tax box follows it: k = 1 gives 41, 42, 41a and 42a, and k =
    // 4 gives 47, 48, 47a and 48a. For k = 1 the message keeps its %1 open to be filled in later;
    // for the others the number is put in here, so k = 2 gives "a2.Błąd odczytu.".
    for (int k = 1; k <= 4; ++k) {
        const int net = 39 + 2 * k;
        t.deferredPurchases << ServerPurchaseCall{
            k,
            {QString::number(net), QString::number(net + 1), QStringLiteral("%1a").arg(net), QStringLiteral("%1a").arg(net + 1)},
            k == 1 ? QStringLiteral("a1.%1") : QStringLiteral("a%1.Błąd odczytu.").arg(k)};
    }
    t.purchases.clear();
    t.fixedBoxes = {{QStringLiteral("36"), QStringLiteral("0")}, {QStringLiteral("67"), QStringLiteral("0")},
                    {QStringLiteral("69"), QStringLiteral("2")}};
    Settlement &s = t.settlement;
    s = Settlement{};
    s.outputNetBox = QStringLiteral("37");
    s.outputNetTerms = boxes({20, 19, 22, 25, 28, 30, 32});
    s.taxDueBox = QStringLiteral("38");
    s.taxDueTerms = boxes({26, 29, 31, 33, 36});
    s.carriedInBox = QStringLiteral("39");
    s.deductibleBox = QStringLiteral("59");
    // Tax boxes 44, 48, 52 and 56 are missing because they enter through mixedSales: 44 and 52 by
    // way of box 57, 48 and 56 by way of box 58. Listing them here as well would deduct the same
    // tax twice.
    s.deductibleTerms = boxes({39, 40, 42, 46, 50, 54, 57, 58});
    s.payableBox = QStringLiteral("60");
    s.surplusBox = QStringLiteral("64");
    s.netPayableBox = QStringLiteral("63");
    s.netPayableDeductions = boxes({61, 62});
    s.surplusTotalBox = QStringLiteral("66");
    s.surplusTotalAdditions = boxes({65});
    s.carriedOutBox = QStringLiteral("68");
    t.mixedSales = {QStringLiteral("57"), boxes({44, 52}), QStringLiteral("OBLICZ_WSPOLCZ_SPRZEDAZY"),
                    QStringLiteral("58"), boxes({48, 56}), QStringLiteral("19"), QStringLiteral("37")};
    t.activity = {InactivePeriod::DeductsNothing, SourceRole::Register, {.registers = QStringLiteral("S")}};
    t.art136Box.clear();
    const QStringList signer = boxes({70, 71});
    PreviousTemplateRule carried{{}, 0, true, QStringLiteral("68"), signer, false};
    // When the earlier period had no sales, the surplus is taken from box 39, the amount carried
    // into that return, instead of from 68.
    carried.surplusFieldWhenInactive = QStringLiteral("39");
    t.previousRules = {carried};
    t.missingPreviousText = quarterly ? QStringLiteral("Brak deklaracji VAT-7/VAT-7K za poprzedni kwartał/miesiąc.")
                                      : QStringLiteral("Brak deklaracji VAT-7 za poprzedni miesiąc.");
    t.missingPreviousAtYearStart = quarterly;
    t.signerBoxes = signer;
    t.dateBox = QStringLiteral("72");
    t.datedByWorkingDate = true;
    return t;
}

// VAT-7D of templates 14 to 17: the quarter's register on the lines of the
// VAT-7 of the generation, the advances of its first two months and the
// previous VAT-7D's overpayment set against the tax due; a line that cannot
// be read shows 0.
VatTemplate vat7d(const char *name, int templateId)
{
    // The VAT-7D is quarterly, so common() gives it the 100-day window, but also the kind of the
    // VAT-7K. The next line must replace the kind: the lookup of earlier returns and the
    // proportion step in computeSignedIn() depend on it.
    VatTemplate t = common(name, templateId, true);
    t.kind = kKindVat7D;
    t.failedLinesZeroed = true;
    const QList<int> otherPurchases{130, 138, 170, 136, 141};
    // Boxes 59 to 62 hold the advances in this form, so the surplus moves from 60 to 66 and the
    // carry-over from 65 to 71. This is done in the numbering of template 15 and before the
    // switch, because case 14 renumbers everything together: 66 becomes 63 and 71 becomes 68.
    t.settlement.surplusBox = QStringLiteral("66");
    t.settlement.surplusAdditions = boxes({65});
    t.settlement.carriedOutBox = QStringLiteral("71");
    t.advances = {QStringLiteral("59"), QStringLiteral("60"), QStringLiteral("61"), QStringLiteral("62")};
    auto rule = [](QList<int> templates, const char *surplus, const QStringList &signer, const char *overpayment,
                   bool outdated = false) {
        PreviousTemplateRule r{std::move(templates), 0, true, QString::fromLatin1(surplus), signer, outdated};
        r.overpaymentField = QString::fromLatin1(overpayment);
        return r;
    };
    const QStringList signer14 = boxes({76, 77, 79});
    const QStringList signer15 = boxes({80, 81, 83});
    switch (templateId) {
    case 14:
        t.lines = fourteenLines();
        t.purchases = purchasePairs({}, {132, 172, 137, 139}, {}, otherPurchases, 46);
        renumberForFourteen(t.settlement);
        // The advances lie outside Settlement, so renumberForFourteen() does not reach them and
        // they are shifted here: 59 to 62 become 56 to 59. The rule below reads the overpayment
        // from 59 and the surplus from 68, the same boxes this template writes, and has to change
        // with them.
        for (QString *box : {&t.advances.paidBox, &t.advances.creditedBox, &t.advances.toPayBox, &t.advances.overpaymentBox})
            *box = fourteenBox(*box);
        t.fixedBoxes = zerosAndNoes(boxes({40, 41, 45, 50, 51, 53, 54, 61, 62, 64, 65, 66, 67, 69, 70, 71, 72}),
                                    boxes({60, 73, 74, 75}));
        t.art136Box = QStringLiteral("72");
        t.previousRules = {rule({}, "68", signer14, "59")};
        t.signerBoxes = signer14;
        t.dateBox = QStringLiteral("80");
        return t;
    case 15:
    case 16:
        t.lines = registerLines(templateId == 15 ? Generation::Vat7_11 : Generation::Vat7_12, SalesScope::None,
                                DashSales::RoundedOnceTagged);
        if (templateId == 16)
            t.roundedAfterLines = boxes({41, 42});
        t.purchases = purchasePairs({}, templateId == 15 ? QList<int>{132, 172, 137, 139} : QList<int>{132, 172, 137, 139, 176},
                                    {}, otherPurchases);
        t.fixedBoxes = zerosAndNoes(boxes({43, 44, 48, 53, 54, 56, 57, 64, 65, 67, 68, 69, 70, 72, 73, 74, 75, 76}),
                                    boxes({63, 77, 78, 79}));
        t.art136Box = QStringLiteral("76");
        // The outdated templates need their own rule before the general one; both read boxes 71
        // and 62, but just the middle rule brings up the message. Template 14 comes first with its
        // lower numbers 68 and 59.
        t.previousRules = {rule({14}, "68", signer14, "59"), rule({11, 12, 13}, "71", signer15, "62", true),
                           rule({}, "71", signer15, "62")};
        t.signerBoxes = signer15;
        t.dateBox = QStringLiteral("84");
        return t;
    // This branch is template 17, the one other number vatTemplates() passes. A further template
    // needs its own case, or it would silently take this layout.
    default:
        t.purchaseSource = PurchaseSourceChoice::AskWhenCashPurchases;
        t.clearsVatZd = true;
        t.lines = registerLines(Generation::Vat7_12, SalesScope::None, DashSales::RoundedOnceTagged);
        t.roundedAfterLines = boxes({41, 42});
        t.purchases = purchasePairs({132}, {172, 137, 139, 176}, {130}, {138, 170, 136, 141});
        t.fixedBoxes = zerosAndNoes(boxes({43, 44, 48, 53, 54, 56, 57, 64, 65, 67, 68, 69, 70, 72, 73, 74, 75, 81}),
                                    boxes({63, 76, 77, 78, 79, 80}));
        t.art136Box = QStringLiteral("75");
        // Nothing comes from a VAT-7D older than template 16.
        t.previousRules = {rule({17}, "71", boxes({82, 83, 85}), "62"), rule({16}, "71", signer15, "62"),
                           {{}, 0, false, {}, {}, false}};
        t.signerBoxes = boxes({82, 83, 85});
        t.dateBox = QStringLiteral("86");
        return t;
    }
}

} // namespace

const QList<VatTemplate> &vatTemplates()
{
    // Built once, at the first call, and shared from then on. The builders copy text constants
    // that are initialised at program start, so the first call must not come from another object's
    // static initialisation, where those texts could still be empty.
    static const QList<VatTemplate> templates{
        eleven("OBLICZ_VAT7", false),              eleven("OBLICZ_VAT7K_11", true),
        twelve("OBLICZ_VAT7_12", false),           twelve("OBLICZ_VAT7K_12", true),
        thirteen("OBLICZ_VAT7_13", false),         thirteen("OBLICZ_VAT7K_13", true),
        fourteen("OBLICZ_VAT7_14", false),         fourteen("OBLICZ_VAT7K_14", true),
        elevenTwelve("OBLICZ_VAT7_15", 15, false), elevenTwelve("OBLICZ_VAT7K_15", 15, true),
        elevenTwelve("OBLICZ_VAT7_16", 16, false), elevenTwelve("OBLICZ_VAT7K_16", 16, true),
        seventeen("OBLICZ_VAT7_17", false),        seventeen("OBLICZ_VAT7K_17", true),
        vat7d("OBLICZ_VAT7D_14", 14),              vat7d("OBLICZ_VAT7D_15", 15),
        vat7d("OBLICZ_VAT7D_16", 16),              vat7d("OBLICZ_VAT7D_17", 17),
    };
    return templates;
}

namespace {

// Looks the id up by its text, ignoring blanks around it, because the tables know the "--" rate
// just by a flag and not by number. The first match wins, and 0 stands for a firm without such a
// rate.
int dashRateOfFirm()
{
    for (const vessa::VatRate &rate : vessa::GGG_STAWKI_VAT)
        if (rate.text.trimmed() == QLatin1String("--"))
            return rate.id;
    return 0;
}

// The one path by which the procedures below and their registered exports reach computeReturn().
// Without a connection it shows a message and leaves the return in hand as it was. The name must
// be spelled exactly as in vatTemplates(), since it is the key by which the template is found.
void computeSignedIn(const char *name, int period)
{
    platform::sql::Database *db = platform::sql::Database::current();
    if (!db) {
        ormit::MSG_OST(QStringLiteral("Brak połączenia z bazą danych."));
        return;
    }
    const ComputeContext context = signedInComputeContext();
    const VatTemplate &tmpl = *vatTemplateNamed(QString::fromLatin1(name));
    // A VAT-7D is computed from the register and its windows alike: the
    // firm's proportion, not what was last typed for another return.
    if (tmpl.kind == kKindVat7D) {
        QString error;
        // The proportion has to be in the return before computeReturn() runs, as the purchases
        // deducted by proportion depend on it. If it cannot be read, the reason is shown and the
        // computation goes on with the value the return already has.
        if (const std::optional<int> proportion = firmProportion(*db, context.firm, vessa::DANE_LATA_OBROTOWE, &error))
            returnInHand().GLO_PROPORCJA_NALICZONEGO = *proportion;
        else
            ormit::MSG_OST(error);
    }
    computeReturn(*db, returnInHand(), tmpl, period, context);
}

// The lambda runs long after this call and keeps just the pointer, so the name must be a string
// literal or live as long as the program. A missing or unreadable argument arrives as period 0.
// The result text is empty because the outcome is in the return in hand.
ExportRegistrar computationExport(const char *name)
{
    return ExportRegistrar(QString::fromLatin1(name), {QStringLiteral("Okres")}, [name](const QStringList &arguments) {
        computeSignedIn(name, arguments.value(0).toInt());
        return QString();
    });
}

// Constructed at program start, which is when the names are registered. That step stores names and
// lambdas without building a template, so it does not depend on the text constants being ready.
const ExportRegistrar exports[] = {
    computationExport("OBLICZ_VAT7"),    computationExport("OBLICZ_VAT7K_11"), computationExport("OBLICZ_VAT7_12"),
    computationExport("OBLICZ_VAT7K_12"), computationExport("OBLICZ_VAT7_13"), computationExport("OBLICZ_VAT7K_13"),
    computationExport("OBLICZ_VAT7_14"), computationExport("OBLICZ_VAT7K_14"),
    computationExport("OBLICZ_VAT7_15"), computationExport("OBLICZ_VAT7K_15"), computationExport("OBLICZ_VAT7_16"),
    computationExport("OBLICZ_VAT7K_16"), computationExport("OBLICZ_VAT7_17"), computationExport("OBLICZ_VAT7K_17"),
};

} // namespace

// Gathers the firm, the dates and the "--" rate afresh for each computation, so a change of firm
// or working date counts from the next run. Today's date and the working date are separate fields
// because a user can work on a day other than the current one.
ComputeContext signedInComputeContext()
{
    ComputeContext context;
    context.firm = vessa::DANE_ID_FIRMY;
    context.today = platform::text::Date::today();
    context.workingDate = vessa::DANE_DATA_BIEZACA;
    context.fiscalYearStart = vessa::DANE_POCZATEK_ROKU;
    context.dashRate = dashRateOfFirm();
    context.askMethod = Deklaracja_wybor_metody;
    return context;
}

// These take the period as a number, while the registered exports get it as text and convert it
// first. The name in quotes picks the template, so a new function here needs an entry of the same
// name in vatTemplates().
void OBLICZ_VAT7(int period) { computeSignedIn("OBLICZ_VAT7", period); }
void OBLICZ_VAT7K_11(int period) { computeSignedIn("OBLICZ_VAT7K_11", period); }
void OBLICZ_VAT7_12(int period) { computeSignedIn("OBLICZ_VAT7_12", period); }
void OBLICZ_VAT7K_12(int period) { computeSignedIn("OBLICZ_VAT7K_12", period); }
void OBLICZ_VAT7_13(int period) { computeSignedIn("OBLICZ_VAT7_13", period); }
void OBLICZ_VAT7K_13(int period) { computeSignedIn("OBLICZ_VAT7K_13", period); }
void OBLICZ_VAT7D_14(int period) { computeSignedIn("OBLICZ_VAT7D_14", period); }
void OBLICZ_VAT7D_15(int period) { computeSignedIn("OBLICZ_VAT7D_15", period); }
void OBLICZ_VAT7D_16(int period) { computeSignedIn("OBLICZ_VAT7D_16", period); }
void OBLICZ_VAT7D_17(int period) { computeSignedIn("OBLICZ_VAT7D_17", period); }
void OBLICZ_VAT7_14(int period) { computeSignedIn("OBLICZ_VAT7_14", period); }
void OBLICZ_VAT7K_14(int period) { computeSignedIn("OBLICZ_VAT7K_14", period); }
void OBLICZ_VAT7_15(int period) { computeSignedIn("OBLICZ_VAT7_15", period); }
void OBLICZ_VAT7K_15(int period) { computeSignedIn("OBLICZ_VAT7K_15", period); }
void OBLICZ_VAT7_16(int period) { computeSignedIn("OBLICZ_VAT7_16", period); }
void OBLICZ_VAT7K_16(int period) { computeSignedIn("OBLICZ_VAT7K_16", period); }
void OBLICZ_VAT7_17(int period) { computeSignedIn("OBLICZ_VAT7_17", period); }
void OBLICZ_VAT7K_17(int period) { computeSignedIn("OBLICZ_VAT7K_17", period); }

} // namespace kesta4::vat7
