#pragma once

#include "ReturnInHand.h"

#include "platform/sql/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The computation of a VAT-7 / VAT-7K return from the firm's VAT register.
// A template is data (VatTemplate): which register rows feed which box, how
// the boxes are rounded, how the return settles and what it carries over from
// the previous return. One engine runs every template: it reads the register
// once per source as sums grouped by the columns the box rules test, applies
// the rules to those sums in grosze, and writes only the return in hand.
namespace kesta4::vat7 {

// Where the rows of a rule come from.
enum class SourceRole {
    Register,  // the table VAT, whatever the firm settles by
    Sales,     // VAT, or the cash-method sales view VAT_VIEW_MPS
    Purchases, // VAT, or the cash-method purchase view VAT_VIEW_DPZ / VAT_VIEW_MPZ
};

enum class Deduction {
    Any,
    Proportional, // ODLICZENIE = 1
    Full,         // ODLICZENIE 0 or empty
};

// The register rows a rule sums. An empty list tests nothing. A row with no
// rate fails every rate test, as it does in SQL.
struct RowFilter {
    QString registers;         // register letters ("S", "ND"); empty = every register
    QList<int> groups;
    QList<int> rates;
    QList<int> excludedRates;
    bool excludeDashRate = false; // also leave out the rate named "--"
    bool dashRateOnly = false;    // only the rate named "--"; nothing when the firm has none
    int mark = -1;                // ID_VAT_GRUPY_ZNACZNIK (empty = 0); -1 = any
    bool intraCommunityOnly = false; // ZNACZNIK_1 = 1
    Deduction deduction = Deduction::Any;
    QList<int> excludedGroups; // a row with no group fails this test too
    // The group that VAT_GRUPY gives this box number (the first of the lowest
    // group set); no row matches when no group carries it.
    QString position;
    // 1, 2: the rate chosen in that rate list of the return in hand; no row
    // matches when none is chosen.
    int rateQueue = 0;
};

enum class Column {
    Net,       // one box: the net sum
    Tax,       // one box: the tax sum
    NetAndTax, // two boxes: net, then tax
};

enum class Rounding {
    WhenStored, // rounded to whole złoty as it is stored
    Raw,        // stored as summed; a later step rounds it
};

// One line of the register boxes: a sum over the rows of the filter.
struct BoxLine {
    QStringList boxes;
    Column column = Column::Net;
    SourceRole source = SourceRole::Register;
    RowFilter filter;
    QString label; // of "Błąd odczytu (label)."
    Rounding rounding = Rounding::WhenStored;
    bool adds = false; // added to what the box holds instead of replacing it
};

// One read of a purchase pair: its net counts in full (or by the deduction
// proportion where the template scales the net), its tax in full or by the
// proportion.
struct PurchasePart {
    SourceRole source = SourceRole::Register;
    RowFilter filter;
    bool proportional = false;
};

// A net/tax pair of deductible purchases, rounded once from exact sums.
struct PurchasePair {
    QString netBox;
    QString taxBox;
    QList<PurchasePart> parts;
    QString label;
};

// The settlement of the return from the rounded boxes.
struct Settlement {
    QString outputNetBox; // 45
    QStringList outputNetTerms;
    QString taxDueBox; // 46
    QStringList taxDueTerms;
    QStringList taxDueDeductions;
    QString carriedInBox; // 47
    QString deductibleBox; // 55
    QStringList deductibleTerms;
    QString payableBox; // 58: tax due less deductible, less these, when positive
    QStringList payableDeductions;
    QString surplusBox; // 60: deductible less tax due, plus these, when not negative
    QStringList surplusAdditions;
    QString carriedOutBox; // 65 takes the surplus
    // Where the form shows them apart: the payable less these, which may fall
    // below 0, and the surplus plus these (the carried-out box then takes it).
    QString netPayableBox;
    QStringList netPayableDeductions;
    QString surplusTotalBox;
    QStringList surplusTotalAdditions;
};

// What a previous return of some templates gives: its box carried into the
// surplus box and its signer boxes, or nothing.
struct PreviousTemplateRule {
    QList<int> templates; // empty = every template not named by another rule
    int period = 0;       // when not 0: the rule of the return of this period, whatever its template
    bool carries = true;
    QString surplusField;
    QStringList signerFields; // in the order of the template's signer boxes
    bool outdated = false;    // the information that it was stored on an outdated template
    // When not empty: the field carried instead when the previous period had
    // no active rows (that return deducted nothing, so its carried-out box
    // lacks what it brought in).
    QString surplusFieldWhenInactive;
    // The previous return's overpayment credited to this one's advances.
    QString overpaymentField;
};

enum class SalesSourceChoice {
    None,             // always VAT
    SmallTaxpayer,    // VAT_VIEW_MPS when the return in hand is of a small taxpayer
    AskWhenCashSales, // asked when the firm has cash-method sales rows
    FirmSmallTaxpayer, // VAT_VIEW_MPS when FIRMA.MP of the firm is 1, read on each run
};

enum class PurchaseSourceChoice {
    None,                 // always VAT
    AskWhenCashPurchases, // asked when the firm has cash-method purchase rows: VAT_VIEW_DPZ
    AlwaysAsk,            // always asked: VAT_VIEW_DPZ, or VAT_VIEW_MPZ for a firm on the cash method
};

struct BoxText {
    QString box;
    QString text;
};

// A period is active when one of its rows of the filter has a net above 0.
enum class InactivePeriod {
    Deducts,       // no test
    ShowsNoInput,  // the deductible box is emptied after the settlement, which stands
    DeductsNothing, // the deductible box and the mixed-sales shares are 0 in the settlement
};

struct ActivityRule {
    InactivePeriod inactive = InactivePeriod::Deducts;
    SourceRole source = SourceRole::Register;
    RowFilter rows;
};

// The months a quarter sums where they are not its own three.
struct SpecialQuarter {
    int period = 0;
    QList<int> periods;
};

// A server procedure's figures of one purchase category:
// (firm, period, category, previous period or 0, quarterly 0/1), one row whose
// columns 4 to 7 go to the boxes.
struct ServerPurchaseCall {
    int category = 0;
    QStringList boxes;
    QString failureText; // %1 takes the driver's text; without it the text follows the read errors
};

// The input tax of purchases used for taxed and exempt sales alike.
struct MixedSalesShares {
    QString coefficientBox; // its terms times the server's sales coefficient (firm, period)
    QStringList coefficientTerms;
    QString coefficientProcedure;
    QString shareBox; // its terms times the taxed share of this return's sales
    QStringList shareTerms;
    QString exemptSalesBox;
    QString salesTotalBox;
};

// The advances paid for the first two months of a quarter (DEKLARACJE_ZALICZKA
// of the kind) and the previous return's overpayment credited to them, set
// against the payable.
struct AdvancePayments {
    QString paidBox;
    QString creditedBox;
    QString toPayBox;       // payable less both, when not below 0
    QString overpaymentBox; // both less payable, when not below 0
};

// A box that shows the name of the rate chosen in a rate list (1, 2).
struct RateNameBox {
    QString box;
    int queue = 0;
};

struct VatTemplate {
    QString name; // OBLICZ_VAT7_17 …
    int templateId = 0;
    QList<int> otherTemplateIds; // older forms computed by the same table
    QString kind;    // VAT-7, VAT-7K
    bool quarterly = false;
    QList<SpecialQuarter> specialQuarters;
    int roundingAfter = 74848; // periods after it round half away from zero; up to it truncate
    bool proportionScalesNet = false; // the deduction proportion scales the net of a purchase too
    QString readErrorText = QStringLiteral("Błąd odczytu (%1)."); // %1 the line's label
    bool failedLinesZeroed = false; // a line that cannot be read shows 0, not what the box held
    int groupEraAfter = 74269; // periods after it sum groups of 100 and more
    SourceRole groupEraSource = SourceRole::Register;
    SalesSourceChoice salesSource = SalesSourceChoice::None;
    PurchaseSourceChoice purchaseSource = PurchaseSourceChoice::None;
    bool clearsVatZd = false;

    QList<BoxLine> lines;
    QList<RateNameBox> rateNames;
    QStringList roundedAfterLines; // boxes rounded once every line has run
    QString deferredPurchasesProcedure;
    QList<ServerPurchaseCall> deferredPurchases; // called in this order, after the lines
    QList<PurchasePair> purchases;
    QList<BoxText> fixedBoxes;     // set before the settlement: zeros of the form, answers "2. Nie"
    Settlement settlement;
    MixedSalesShares mixedSales;
    AdvancePayments advances;
    ActivityRule activity;

    QString art136Box; // "1" when the tax of these rows is not 0
    RowFilter art136Rows;
    QString art136Label;

    // Texts: the previous return stored on an outdated template; register rows
    // of groups of the other era (before and after the change of groups);
    // register rows without a group.
    QString outdatedText;
    QString groupsBeforeEraText;
    QString groupsAfterEraText;
    QString groupsMissingText;

    bool groupEraFirst = false; // the group-era warning comes before the template information

    int previousWindowDays = 40; // the previous return lies less than this before the period
    bool previousOfAnyKind = false; // a VAT-7K may precede a VAT-7 and the other way round
    // Shown when no previous return is found; not in the first month of the
    // fiscal year when the flag says so.
    QString missingPreviousText;
    bool missingPreviousAtYearStart = true;
    QList<PreviousTemplateRule> previousRules;
    QStringList signerBoxes; // filled from the previous return while empty
    QString dateBox;
    bool datedByWorkingDate = false; // the date box takes the working date, not today
    QStringList emptiedBoxes;
};

const QList<VatTemplate> &vatTemplates();
const VatTemplate *vatTemplateNamed(const QString &name);
// The computation of a template for a kind ("VAT-7", "VAT-7K"); null when there is none.
const VatTemplate *vatTemplateOf(int templateId, const QString &kind);

// The answers of the register-method question: 1 cash method, 2 ordinary, 0 closed.
using MethodQuestion = std::function<int(int period, const QString &kind, const QString &registerType)>;

struct ComputeContext {
    int firm = 0;
    int today = 0;
    int workingDate = 0; // the date the user works at (DANE_DATA_BIEZACA)
    int dashRate = 0; // id of the rate named "--", 0 when the firm has none
    int fiscalYearStart = 0; // day number of the first day of the firm's fiscal year
    MethodQuestion askMethod;
};

struct ComputeResult {
    bool cashMethodSales = false;
    bool cashMethodPurchases = false;
    qint64 previousId = 0; // the return carried over from, 0 = none
    QStringList messages;  // as shown, in order
};

// The texts every VAT-7 computation shows; a template table starts from them.
extern const QString kOutdatedTemplateText;
extern const QString kGroupsBeforeEraText;
extern const QString kGroupsAfterEraText;
extern const QString kGroupsMissingText;

// The periods a return of the template sums: its month, or the months of its quarter.
QList<int> periodsOf(const VatTemplate &tmpl, int period);
// Whole złoty by the law of the period: half away from zero after the
// change-over, the fraction dropped before it; negatives alike.
Decimal roundForPeriod(const VatTemplate &tmpl, int period, const Decimal &value);
// The boxes to empty before the first computation of a new return, so that
// the signer comes from the previous one.
void clearSigner(ReturnInHand &hand, const VatTemplate &tmpl);

// The signed-in firm, today, its "--" rate and the register-method question.
ComputeContext signedInComputeContext();

// Computes the return into the hand; shows the messages of the run.
ComputeResult computeReturn(platform::sql::Database &db, ReturnInHand &hand, const VatTemplate &tmpl, int period,
                            const ComputeContext &context);

// The exported computations over the return in hand of the signed-in firm.
void OBLICZ_VAT7(int period);
void OBLICZ_VAT7K_11(int period);
void OBLICZ_VAT7_12(int period);
void OBLICZ_VAT7K_12(int period);
void OBLICZ_VAT7_13(int period);
void OBLICZ_VAT7K_13(int period);
void OBLICZ_VAT7_14(int period);
void OBLICZ_VAT7K_14(int period);
void OBLICZ_VAT7_15(int period);
void OBLICZ_VAT7K_15(int period);
void OBLICZ_VAT7_16(int period);
void OBLICZ_VAT7K_16(int period);
void OBLICZ_VAT7_17(int period);
void OBLICZ_VAT7K_17(int period);
void OBLICZ_VAT7D_14(int period);
void OBLICZ_VAT7D_15(int period);
void OBLICZ_VAT7D_16(int period);
void OBLICZ_VAT7D_17(int period);

// The deduction proportion of the firm for the fiscal year (its option 226),
// at most 100, 0 when the firm has none; nothing when it cannot be read.
std::optional<int> firmProportion(platform::sql::Database &db, int firm, int fiscalYear, QString *error);

} // namespace kesta4::vat7
