/*
 * Fills the boxes of a VAT return for one period from register rows summed by the database, from
 * the previous saved return and from the firm's own choices, as directed by the tables of a
 * VatTemplate. computeReturn builds a Computation for a single run(), which picks the source
 * tables, loads sums, box positions and the previous return, and then writes boxes step by step.
 * The order of steps matters, because later ones read back from ReturnInHand what earlier ones
 * stored. Failed register reads are kept as flagged data, so the rest of the return is still
 * computed and the errors are reported at the end.
 */
#include "Vat7Computation.h"

#include "FormTemplates.h"

#include "kesta4/common/BusyCursor.h"
#include "kesta4/common/QueryService.h"
#include "lusor1/common/TextUtilities.h"
#include "product/ormit/Ormit.h"

#include "platform/sql/SqlError.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <optional>
#include <tuple>

namespace kesta4::vat7 {

const QString kOutdatedTemplateText = QStringLiteral(
    "Deklaracja z poprzedniego miesiąca zapisana była na podstawie nieaktualnego wzorca. W celu uzyskania poprawnych danych "
    "(dotyczy kwot z przeniesiena z poprzedniego okresu) należy ją wygenerować (\"Oblicz\") i zapisać (\"Zapisz\").");
// Computation takes its texts from the template's fields, and an empty groups text there turns the
// matching warning off.
const QString kGroupsBeforeEraText = QStringLiteral(
    "W wybranym okresie istnieją zapisy VAT, których grupa podatkowa dotyczy okresów przed 05-2004. Zapisy te zostaną pominięte w "
    "deklaracji. W celu otrzymania właściwych danych należy uaktualnić grupy podatkowe w rejestrach VAT dla wybranego okresu "
    "(np. Popraw dla zaznaczonych zapisów).");
const QString kGroupsAfterEraText = QStringLiteral(
    "W wybranym okresie istnieją zapisy VAT, których grupa podatkowa dotyczy okresów po 05-2004. Zapisy te zostaną pominięte w "
    "deklaracji. W celu otrzymania właściwych danych należy uaktualnić grupy podatkowe w rejestrach VAT dla wybranego okresu "
    "(np. Popraw dla zaznaczonych zapisów).");
const QString kGroupsMissingText = QStringLiteral(
    "W wybranym okresie istnieją zapisy VAT bez grupy podatkowej. Zapisy te zostaną pominięte w deklaracji. W celu otrzymania "
    "właściwych danych należy uzupełnić grupy podatkowe w rejestrach VAT dla wybranego okresu (np. Popraw dla zaznaczonych zapisów).");

namespace {

using platform::sql::Database;

// The driver's error text is appended to this one after a '|', the separator used between the
// parts of a message.
const QString kPreviousUnread = QStringLiteral(
    "Nie udało się odczytać poprzedniej deklaracji: kwota nadwyżki z poprzedniej deklaracji i dane podpisującego nie zostały "
    "przeniesione.");

// These names are put into the statement text rather than bound, and they also serve as keys of
// m_sums. Each must offer the columns that readSums selects, so that switching a source means
// changing only the name.
const QString kTableVat = QStringLiteral("VAT");
const QString kViewMps = QStringLiteral("VAT_VIEW_MPS");
const QString kViewDpz = QStringLiteral("VAT_VIEW_DPZ");
const QString kViewMpz = QStringLiteral("VAT_VIEW_MPZ");

// The register summed by the columns the rules test, in grosze; the largest
// net of a cell tells whether one of its rows is above 0.
struct Cell {
    QString registerType;
    // Null is kept apart from 0: a cell with a null group fails any group test in matches, the
    // excluding one included.
    std::optional<int> group;
    std::optional<int> rate;
    int mark = 0;
    int intraCommunity = 0;
    int deduction = 0;
    qint64 net = 0;
    qint64 tax = 0;
    // Needed because a sum can hide activity: rows of 100.00 and -150.00 give a net of -5000
    // grosze, yet the largest net of 10000 shows that one row is above 0. It stays 0 when readSums
    // was not asked for it.
    qint64 largestNet = 0;
};

// A failed read leaves cells empty, so code that loops over them without testing failed just finds
// nothing.
struct SourceSums {
    bool failed = false;
    QString error;
    QList<Cell> cells;
};

std::optional<int> optionalInt(const QVariant &v)
{
    // toInt on a null value would give 0 and make a missing group or rate look like one numbered
    // 0.
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

using platform::sql::placeholders;

// One statement per source and month: the sums in whole grosze, so that
// neither engine adds binary fractions. A month apiece keeps the grouping in
// the order of the register's index, so the sums stream from it. Empty marks
// read as 0 here, not in the grouping, which stays on the bare columns. The
// largest net is read only for the templates that test activity.
SourceSums readSums(Database &db, const QString &source, int firm, const QList<int> &periods, bool largestNet)
{
    SourceSums sums;
    // Each row is rounded before it is summed: two rows of 10.004 give 1000 + 1000 = 2000 grosze,
    // where rounding their sum would give 2001. The select order is the order in which the cells
    // are filled below.
    const QString sql = QStringLiteral(
                            "SELECT TYP_REJESTRU, ID_GRUPY, ID_STAWKI, ID_VAT_GRUPY_ZNACZNIK, ZNACZNIK_1, ODLICZENIE, "
                            "SUM(CAST(ROUND(KW_NETTO*100) AS BIGINT)), SUM(CAST(ROUND(KW_PODATKU*100) AS BIGINT)), %2 "
                            "FROM %1 WHERE ID_FIRMY = ? AND DATA_OKRESU = ? "
                            "GROUP BY TYP_REJESTRU, ID_GRUPY, ID_STAWKI, ID_VAT_GRUPY_ZNACZNIK, ZNACZNIK_1, ODLICZENIE")
                            .arg(source, largestNet ? QStringLiteral("MAX(CAST(ROUND(KW_NETTO*100) AS BIGINT))")
                                                    : QStringLiteral("0"));
    // Months are not merged: a quarter may yield several cells with the same key, and sumOf adds
    // them up.
    for (int period : periods) {
        const QueryAnswer answer = query(db, sql, {firm, period});
        // One unreadable month discards the months already read, since a part of a quarter would
        // pass for its full total.
        if (answer.failed()) {
            sums.failed = true;
            sums.error = answer.error();
            sums.cells.clear();
            return sums;
        }
        for (const QVariantList &row : answer.rows().rows)
            sums.cells.append({row.value(0).toString().trimmed(), optionalInt(row.value(1)), optionalInt(row.value(2)),
                               row.value(3).toInt(), row.value(4).toInt(), row.value(5).toInt(), row.value(6).toLongLong(),
                               row.value(7).toLongLong(), row.value(8).toLongLong()});
    }
    return sums;
}

// Position and rate-list tests are resolved to groups and rates before this.
bool matches(const RowFilter &f, const Cell &c, int dashRate)
{
    // Once registers are listed, only a one-character type can match; an empty or longer type
    // fails before the list is asked.
    if (!f.registers.isEmpty() && (c.registerType.size() != 1 || !f.registers.contains(c.registerType)))
        return false;
    if (!f.groups.isEmpty() && (!c.group || !f.groups.contains(*c.group)))
        return false;
    // A cell without a group fails the excluding test too, as a comparison with NULL does in SQL;
    // it does not count as "not excluded".
    if (!f.excludedGroups.isEmpty() && (!c.group || f.excludedGroups.contains(*c.group)))
        return false;
    // Any rate test rejects cells without a rate. This also guards the dereferences of c.rate
    // below, so a new rate test must be added to this condition.
    const bool rateTested = !f.rates.isEmpty() || !f.excludedRates.isEmpty() || f.excludeDashRate || f.dashRateOnly;
    if (rateTested && !c.rate)
        return false;
    if (!f.rates.isEmpty() && !f.rates.contains(*c.rate))
        return false;
    // The fallback of 0 is reached only when no rate test is set; excludedRates is then empty and
    // contains nothing.
    if (f.excludedRates.contains(c.rate.value_or(0)) || (f.excludeDashRate && *c.rate == dashRate))
        return false;
    if (f.dashRateOnly && *c.rate != dashRate)
        return false;
    // A negative mark means no test, while 0 is a real test that also matches empty marks, which
    // were read as 0.
    if (f.mark >= 0 && c.mark != f.mark)
        return false;
    if (f.intraCommunityOnly && c.intraCommunity != 1)
        return false;
    // Any other value of deduction leaves the column untested, so both kinds of rows pass.
    if (f.deduction == Deduction::Proportional && c.deduction != 1)
        return false;
    if (f.deduction == Deduction::Full && c.deduction != 0)
        return false;
    return true;
}

struct Sum {
    qint64 net = 0;
    qint64 tax = 0;
    bool positiveRow = false;
};

// Adds up the cells that pass the filter; with none passing the result is all zeros. positiveRow
// can be true only for sums read with largestNet on, since the column is a constant 0 otherwise.
Sum sumOf(const SourceSums &source, const RowFilter &filter, int dashRate)
{
    Sum s;
    for (const Cell &c : source.cells)
        if (matches(filter, c, dashRate)) {
            s.net += c.net;
            s.tax += c.tax;
            s.positiveRow = s.positiveRow || c.largestNet > 0;
        }
    return s;
}

// For example, 12345 becomes 123.45.
Decimal grosze(qint64 units) { return Decimal::fromUnits(units, 2); }

// Numbers go into amount boxes as amounts and into text boxes as plain text.
void setNumber(ReturnInHand &hand, const QString &box, const Decimal &value)
{
    // An empty name means the template has no such box. Callers rely on this and pass box names
    // without testing them.
    if (box.isEmpty())
        return;
    if (!hand.setAmount(box, value))
        hand.setText(box, value.toString());
}

// Reads what the boxes hold now, so the boxes named must be written before the call. An empty list
// gives zero.
Decimal total(const ReturnInHand &hand, const QStringList &boxes)
{
    Decimal sum;
    for (const QString &box : boxes)
        sum += hand.amount(box);
    return sum;
}


// Three outcomes are told apart: failed, nothing found (id 0), and found (id set). A return can be
// found while form and anyAnnex stay empty, when its rule carries nothing.
struct PreviousReturn {
    bool failed = false;
    QString error;
    qint64 id = 0;
    int templateId = 0;
    int period = 0;
    QHash<QString, QString> form;     // annex 0
    QHash<QString, QString> anyAnnex; // the first of any annex
};

// A rule for the exact previous period wins, then the first rule without a period that lists the
// template, then the last one with neither period nor templates. Null means that no rule applies.
// The pointer leads into tmpl and lives no longer than it.
const PreviousTemplateRule *ruleFor(const VatTemplate &tmpl, int previousTemplate, int previousPeriod)
{
    for (const PreviousTemplateRule &rule : tmpl.previousRules)
        if (rule.period != 0 && rule.period == previousPeriod)
            return &rule;
    const PreviousTemplateRule *fallback = nullptr;
    for (const PreviousTemplateRule &rule : tmpl.previousRules) {
        if (rule.period != 0)
            continue;
        if (rule.templates.contains(previousTemplate))
            return &rule;
        if (rule.templates.isEmpty())
            fallback = &rule;
    }
    return fallback;
}

// The firm's latest return (of the kind, unless any kind will do) before the
// period, within the window; of several for that period the one with the
// highest order number.
PreviousReturn readPrevious(Database &db, const VatTemplate &tmpl, int period, int firm)
{
    PreviousReturn previous;
    // The values follow the order of the question marks, with the kind last because its condition
    // ends the WHERE clause. Both period bounds are exclusive: for period 1000 and a window of 40,
    // periods 961 to 999 qualify.
    QVariantList values{kFamilyVat7, firm, period, period - tmpl.previousWindowDays};
    if (!tmpl.previousOfAnyKind)
        values << tmpl.kind;
    const QueryAnswer header = query(
        db,
        QStringLiteral("SELECT ID_DEKLARACJE_NAG, ID_DEKLARACJE_WZORZEC, DATA_OKRESU FROM DEKLARACJE_NAG WHERE ID_DEKLARACJE_WZORZEC IN "
                       "(SELECT W.ID_DEKLARACJE_WZORZEC FROM DEKLARACJE_WZORZEC W WHERE W.TYP = ?) AND ID_FIRMY = ? "
                       "AND DATA_OKRESU < ? AND DATA_OKRESU > ? %1ORDER BY DATA_OKRESU DESC, LP DESC LIMIT 1")
            .arg(tmpl.previousOfAnyKind ? QString() : QStringLiteral("AND INFO_2 = ? ")),
        values);
    if (header.failed()) {
        previous.failed = true;
        previous.error = header.error();
        return previous;
    }
    if (!header.hasRow())
        return previous;
    previous.id = header.integer(0);
    previous.templateId = int(header.integer(1));
    previous.period = int(header.integer(2));
    const PreviousTemplateRule *rule = ruleFor(tmpl, previous.templateId, previous.period);
    // The id stays set although no boxes are read, so run() does not report the previous return as
    // missing.
    if (!rule || !rule->carries)
        return previous;
    QStringList fields = rule->signerFields;
    fields << rule->surplusField;
    fields << rule->surplusFieldWhenInactive << rule->overpaymentField;
    // Empty names stand for boxes the rule does not have; they are dropped so that the
    // placeholders match the values bound.
    fields.removeAll(QString());
    QVariantList fieldValues{previous.id};
    for (const QString &f : fields)
        fieldValues << f;
    const QueryAnswer boxes = query(db,
                                    QStringLiteral("SELECT NR_ZALACZNIKA, NR_POLA, WARTOSC_POLA FROM DEKLARACJE_POZ "
                                                   "WHERE ID_DEKLARACJE_NAG = ? AND NR_POLA IN (%1) ORDER BY NR_ZALACZNIKA")
                                        .arg(placeholders(fields.size())),
                                    fieldValues);
    if (boxes.failed()) {
        previous.failed = true;
        previous.error = boxes.error();
        return previous;
    }
    // Rows come in the order of annexes and the first value of a box is kept, so anyAnnex holds
    // the one from the lowest annex. The surplus is looked up there, the overpayment and the
    // signer in form.
    for (qsizetype r = 0; r < boxes.size(); ++r) {
        const QString field = boxes.text(1, r);
        if (boxes.integer(0, r) == 0 && !previous.form.contains(field))
            previous.form.insert(field, boxes.text(2, r));
        if (!previous.anyAnnex.contains(field))
            previous.anyAnnex.insert(field, boxes.text(2, r));
    }
    return previous;
}

// The box numbers of the line rules: the first group of each, in the order of
// the group sets (a set left empty first, as the server of the forms sorted).
struct Positions {
    bool failed = false;
    QString error;
    QHash<QString, int> groups;
};

Positions readPositions(Database &db, const VatTemplate &tmpl)
{
    Positions positions;
    QStringList wanted;
    for (const BoxLine &line : tmpl.lines)
        if (!line.filter.position.isEmpty() && !wanted.contains(line.filter.position))
            wanted << line.filter.position;
    // Returning here avoids a statement with an empty IN list.
    if (wanted.isEmpty())
        return positions;
    QVariantList values;
    for (const QString &position : std::as_const(wanted))
        values << position;
    const QueryAnswer answer = query(db,
                                     QStringLiteral("SELECT NR_POZYCJI, ID_GRUPY FROM VAT_GRUPY WHERE NR_POZYCJI IN (%1) "
                                                    "ORDER BY CASE WHEN ID_VAT_GRUPY_NAG IS NULL THEN 0 ELSE 1 END, "
                                                    "ID_VAT_GRUPY_NAG, ID_GRUPY")
                                         .arg(placeholders(values.size())),
                                     values);
    if (answer.failed()) {
        positions.failed = true;
        positions.error = answer.error();
        return positions;
    }
    // The first row for a number wins, so the ORDER BY above decides which group a position stands
    // for.
    for (qsizetype r = 0; r < answer.size(); ++r)
        if (!positions.groups.contains(answer.text(0, r).trimmed()))
            positions.groups.insert(answer.text(0, r).trimmed(), int(answer.integer(1, r)));
    return positions;
}

// Keys of m_sums that name no source to be summed. Their entries hold only an error, which lets
// failed() find the driver's text in the same way as for a register.
const QString kGroupPositions = QStringLiteral("VAT_GRUPY");
const QString kFirmMark = QStringLiteral("FIRMA.MP");

// Meant for one run(): the sums, message lists and result build up and are not reset. It keeps
// references to the hand, the template and the context, which must outlive it.
class Computation {
public:
    Computation(Database &db, ReturnInHand &hand, const VatTemplate &tmpl, int period, const ComputeContext &context)
        : m_db(db), m_hand(hand), m_tmpl(tmpl), m_period(period), m_context(context), m_periods(periodsOf(tmpl, period))
    {
    }

    // The lines, purchases and carried surplus must be in their boxes before settle totals them,
    // and settleAdvances needs the payable amount that settle writes. showReadErrors comes after
    // all the steps that can add a read error.
    ComputeResult run()
    {
        // Must come before the reads, which go to the tables named by m_sales and m_purchases. It
        // may also put questions to the user, so it stays outside the busy cursor.
        chooseSources();
        if (m_tmpl.clearsVatZd)
            m_hand.GVZDQ.clear();
        PreviousReturn previous;
        {
            // The enclosing braces end the busy cursor before any of the messages below is shown.
            BusyCursor busy;
            previous = readPrevious(m_db, m_tmpl, m_period, m_context.firm);
            // The three names are often the same, and the test makes each table be read once. It
            // also keeps the error entry that chooseByFirmMark may have stored under kFirmMark, so
            // that name is never queried as a table.
            for (const QString &source : {m_sales, m_purchases, kTableVat})
                if (!m_sums.contains(source))
                    m_sums.insert(source, readSums(m_db, source, m_context.firm, m_periods, testsActivity()));
            m_positions = readPositions(m_db, m_tmpl);
            if (m_positions.failed)
                m_sums.insert(kGroupPositions, {true, m_positions.error, {}});
        }
        // When the header was read but its boxes were not, previous is failed and yet has an id,
        // so rule may be set. The steps that use rule therefore test previous.failed as well.
        const PreviousTemplateRule *rule = previous.id ? ruleFor(m_tmpl, previous.templateId, previous.period) : nullptr;
        // The flag only moves the group warnings before or after the message about the previous
        // return; they are given once either way.
        if (m_tmpl.groupEraFirst)
            warnGroupEra();
        if (previous.failed)
            warn(kPreviousUnread + QLatin1Char('|') + previous.error);
        else if (rule && rule->outdated)
            inform(m_tmpl.outdatedText);
        else if (previous.id == 0)
            informMissingPrevious();
        if (!m_tmpl.groupEraFirst)
            warnGroupEra();

        const bool active = isActive();
        for (const RateNameBox &name : m_tmpl.rateNames) {
            const VatRateChoice *rate = rateChosen(name.queue);
            m_hand.setText(name.box, rate ? rate->NAZWA : QString());
        }
        runLines();
        runDeferredPurchases(previous);
        runPurchases();
        // Written after the lines and purchases, so a fixed text replaces whatever they put into
        // the same box.
        for (const BoxText &fixed : m_tmpl.fixedBoxes)
            m_hand.setText(fixed.box, fixed.text);
        // Comes before settle so that the carried surplus can be among the terms of the deductible
        // tax.
        carryIn(previous, rule);
        settle(active);
        // Only the box shown is zeroed. settle has already used the full deductible tax for the
        // payable amount and the surplus, and those stay as they are.
        if (!active && m_tmpl.activity.inactive == InactivePeriod::ShowsNoInput)
            setNumber(m_hand, m_tmpl.settlement.deductibleBox, Decimal());
        settleAdvances(previous, rule);
        markArt136();
        carrySigner(previous, rule);
        m_hand.setText(m_tmpl.dateBox, QString::number(m_tmpl.datedByWorkingDate ? m_context.workingDate : m_context.today));
        // Emptied last, so that nothing written by the steps above remains in these boxes.
        for (const QString &box : m_tmpl.emptiedBoxes)
            m_hand.setText(box, QString());
        showReadErrors();
        m_result.previousId = previous.failed ? 0 : previous.id;
        return m_result;
    }

private:
    // The query has no period condition: one cash row of the firm in any period is enough.
    bool hasCashRows(const QString &registerType)
    {
        const QueryAnswer answer = query(m_db,
                                         QStringLiteral("SELECT 1 FROM VAT WHERE ID_FIRMY = ? AND MP = 1 AND TYP_REJESTRU = ? LIMIT 1"),
                                         {m_context.firm, registerType});
        if (answer.failed())
            warn(answer.error());
        return answer.hasRow();
    }

    // Without a callback the answer is no, and only a result of 1 counts as yes.
    bool ask(const QString &registerType)
    {
        return m_context.askMethod && m_context.askMethod(m_period, m_tmpl.kind, registerType) == 1;
    }

    // The firm's small-taxpayer mark as it stands now; when it cannot be read
    // the lines of the sales source fail rather than guess a register.
    void chooseByFirmMark()
    {
        const QueryAnswer answer = query(m_db, QStringLiteral("SELECT MP FROM FIRMA WHERE ID_FIRMY = ?"), {m_context.firm});
        if (answer.failed()) {
            // With this name as the source, sumsOf returns the failed entry stored below for each
            // line that reads sales. Those lines then report an error and do not fall back to the
            // VAT table.
            m_sales = kFirmMark;
            m_sums.insert(kFirmMark, {true, answer.error(), {}});
            return;
        }
        m_result.cashMethodSales = answer.hasRow() && answer.text(0).trimmed() == QLatin1String("1");
    }

    void chooseSources()
    {
        switch (m_tmpl.salesSource) {
        case SalesSourceChoice::None:
            break;
        case SalesSourceChoice::SmallTaxpayer:
            m_result.cashMethodSales = m_hand.GLO_MALY_PODATNIK;
            break;
        case SalesSourceChoice::AskWhenCashSales:
            // The order of the && matters: the user is asked only when the firm has cash rows at
            // all.
            m_result.cashMethodSales = hasCashRows(QStringLiteral("S")) && ask(QStringLiteral("S"));
            break;
        case SalesSourceChoice::FirmSmallTaxpayer:
            chooseByFirmMark();
            break;
        }
        // After an unreadable firm mark the flag is not set by chooseByFirmMark, so m_sales keeps
        // kFirmMark.
        if (m_result.cashMethodSales)
            m_sales = kViewMps;

        switch (m_tmpl.purchaseSource) {
        case PurchaseSourceChoice::None:
            break;
        case PurchaseSourceChoice::AskWhenCashPurchases:
            if (hasCashRows(QStringLiteral("Z")) && ask(QStringLiteral("Z"))) {
                m_result.cashMethodPurchases = true;
                m_purchases = kViewDpz;
            }
            break;
        case PurchaseSourceChoice::AlwaysAsk:
            // Unlike the case above, the question comes without a look for cash rows first.
            if (ask(QStringLiteral("Z"))) {
                // A firm not itself on the cash method deducts when it pays sellers
                // who are; one on the cash method deducts every purchase when paid.
                const QueryAnswer answer = query(
                    m_db, QStringLiteral("SELECT 1 FROM FIRMA WHERE ID_FIRMY = ? AND COALESCE(METODA_KASOWA,0) = 0"), {m_context.firm});
                // Leaves the switch with the purchases still on the plain VAT table and their cash
                // flag not set.
                if (answer.failed()) {
                    warn(answer.error());
                    break;
                }
                m_result.cashMethodPurchases = true;
                // A row comes back when METODA_KASOWA is 0 or empty, that is, for a firm not
                // itself on the cash method.
                m_purchases = answer.hasRow() ? kViewDpz : kViewMpz;
            }
            break;
        }
    }

    // Returns a reference, which is sound because each result is a member or a constant of the
    // file.
    const QString &tableOf(SourceRole role) const
    {
        switch (role) {
        case SourceRole::Sales:
            return m_sales;
        case SourceRole::Purchases:
            return m_purchases;
        case SourceRole::Register:
            break;
        }
        return kTableVat;
    }

    // Usable only after run() has filled m_sums: the result of find is dereferenced untested, so
    // each name tableOf can return must have an entry. Inserting into the hash may invalidate a
    // reference obtained here.
    const SourceSums &sumsOf(SourceRole role) const { return *m_sums.find(tableOf(role)); }

    QString readError(const QString &label) const { return QString(m_tmpl.readErrorText).replace(QLatin1String("%1"), label); }

    // A line that cannot be read: its text now, the driver's text of what
    // failed after all of them.
    void failed(const QString &source, const QString &label)
    {
        // Both lists drop repeats: five lines with different labels that fail on one table give
        // five texts but a single driver text.
        const QString driverText = m_sums.value(source).error;
        if (!m_driverTexts.contains(driverText))
            m_driverTexts.append(driverText);
        const QString text = readError(label);
        if (!m_readErrors.contains(text))
            m_readErrors.append(text);
    }

    Decimal rounded(const Decimal &value) const { return roundForPeriod(m_tmpl, m_period, value); }

    // Queue 1 has its own list and any other number takes the second. The result is null when
    // nothing is chosen, so callers must test it.
    const VatRateChoice *rateChosen(int queue) const
    {
        return (queue == 1 ? m_hand.GLO_STAWKI_Q1 : m_hand.GLO_STAWKI_Q2).currentEntry();
    }

    // The filter with its box number and rate list made groups and rates;
    // nothing when no group carries the number or no rate is chosen.
    std::optional<RowFilter> resolved(const RowFilter &filter) const
    {
        // The groups and rates found replace any lists the filter had. position itself stays set
        // in the copy, but matches does not look at it.
        RowFilter f = filter;
        if (!f.position.isEmpty()) {
            const auto group = m_positions.groups.constFind(f.position);
            // Nothing is returned instead of the unchanged filter, which would lose its position
            // test and count rows of other groups. runLines turns this into a sum of zero.
            if (group == m_positions.groups.constEnd())
                return std::nullopt;
            f.groups = {*group};
        }
        if (f.rateQueue != 0) {
            const VatRateChoice *rate = rateChosen(f.rateQueue);
            if (!rate)
                return std::nullopt;
            f.rates = {rate->ID};
        }
        return f;
    }

    // Rows that no line of the return can count: those of a group of the
    // other era, and those without a group.
    void warnGroupEra()
    {
        // Groups below 100 belong to the old era and those from 100 up to the new one. In a
        // new-era period a cell of group 23 brings the warning and one of group 123 does not.
        const bool newEra = m_period > m_tmpl.groupEraAfter;
        const QString &text = newEra ? m_tmpl.groupsBeforeEraText : m_tmpl.groupsAfterEraText;
        const SourceSums &sums = sumsOf(m_tmpl.groupEraSource);
        if (!text.isEmpty())
            for (const Cell &c : sums.cells)
                if (hasGroup(c) && (newEra ? *c.group < 100 : *c.group >= 100)) {
                    // One offending cell is enough; the text is general and is shown once.
                    warn(text);
                    break;
                }
        warnWithoutGroup(tableOf(m_tmpl.groupEraSource), sums);
    }

    // Null, 0 and negative numbers all count as no group. The WHERE clause in leftOutDocuments
    // repeats this rule, and the two must change together, or the amounts and the documents listed
    // would cover different rows.
    static bool hasGroup(const Cell &c) { return c.group && *c.group > 0; }

    // Named by their registers as the register lists show their type, each
    // with the documents the bookkeeper finds the rows by and what they hold.
    void warnWithoutGroup(const QString &source, const SourceSums &sums)
    {
        if (m_tmpl.groupsMissingText.isEmpty())
            return;
        struct Register {
            qint64 net = 0;
            qint64 tax = 0;
            QStringList documents;
        };
        // The amounts come from the cells already in memory, while the documents need a query of
        // their own. If that query fails, the warning still gives the amounts, followed by the
        // error.
        QMap<QString, Register> registers;
        for (const Cell &c : sums.cells)
            if (!hasGroup(c)) {
                Register &r = registers[c.registerType];
                r.net += c.net;
                r.tax += c.tax;
            }
        if (registers.isEmpty())
            return;
        QString readError;
        for (const LeftOutDocument &d : leftOutDocuments(source, &readError))
            registers[d.registerType].documents << d.name;

        static const QStringList kNamedFirst{QStringLiteral("S"), QStringLiteral("Z"), QStringLiteral("D"), QStringLiteral("N")};
        QStringList order = registers.keys();
        std::stable_sort(order.begin(), order.end(), [](const QString &a, const QString &b) {
            // Ranks S, Z, D and N as 0 to 3, other types as 4 and an empty type as 5. Within rank
            // 4 the stable sort keeps the sorted order of the map's keys.
            const auto rank = [](const QString &type) { return type.isEmpty() ? 5 : kNamedFirst.contains(type) ? kNamedFirst.indexOf(type) : 4; };
            return rank(a) < rank(b);
        });
        QStringList lines;
        for (const QString &type : order) {
            const Register &r = registers[type];
            const QString amounts = QStringLiteral("netto %1, VAT %2").arg(grosze(r.net).format(2), grosze(r.tax).format(2));
            // One arg call with several strings substitutes them in a single pass, so a "%1"
            // inside a document number stays as it is.
            lines << (r.documents.isEmpty() ? QStringLiteral("%1: %2.").arg(registerName(type), amounts)
                                            : QStringLiteral("%1: %2; razem %3.").arg(registerName(type), shortList(r.documents), amounts));
        }
        if (!readError.isEmpty())
            lines << readError;
        warn(m_tmpl.groupsMissingText + QLatin1Char('|') + lines.join(QLatin1Char('|')));
    }

    static QString registerName(const QString &type)
    {
        static const QHash<QString, QString> names{{QStringLiteral("S"), QStringLiteral("Rejestr sprzedaży (S)")},
                                                   {QStringLiteral("Z"), QStringLiteral("Rejestr zakupów (Z)")},
                                                   {QStringLiteral("D"), QStringLiteral("Rejestr WDT (D)")},
                                                   {QStringLiteral("N"), QStringLiteral("Rejestr WNT (N)")}};
        if (type.isEmpty())
            return QStringLiteral("Rejestr bez typu");
        return names.value(type, QStringLiteral("Rejestr %1").arg(type));
    }

    // The first documents and how many more, so that a long list stays readable.
    static QString shortList(const QStringList &documents)
    {
        // Six documents are all named; seven give five names and "i 2 innych". The extra one
        // allowed means the ending never stands for a single document.
        constexpr int kNamed = 5;
        if (documents.size() <= kNamed + 1)
            return documents.join(QStringLiteral(", "));
        return documents.mid(0, kNamed).join(QStringLiteral(", ")) + QStringLiteral(" i %1 innych").arg(documents.size() - kNamed);
    }

    struct LeftOutDocument {
        QString registerType;
        // False when the row leads to no entry in NAG_DOK; such entries are sorted last.
        bool documented = false;
        // Stays 0 for an entry without a document, and a day of 0 is left out of the name.
        int day = 0;
        QString number;
        QString name;
    };

    // The documents of the rows without a group: the number and day the
    // document was issued with, in the order of their days.
    QList<LeftOutDocument> leftOutDocuments(const QString &source, QString *error)
    {
        // DISTINCT folds the rows of one document together. The document id is selected from both
        // sides: V's identifies the row's document in the key, and N's is empty when the join
        // found none.
        const QString sql = QStringLiteral("SELECT DISTINCT V.TYP_REJESTRU, V.ID_NAG_DOK, N.ID_NAG_DOK, N.NR_DOK_ORG, N.NR_EWIDENCYJNY, "
                                           "N.DATA_DOK_ORG FROM %1 V LEFT JOIN NAG_DOK N ON N.ID_NAG_DOK = V.ID_NAG_DOK "
                                           "WHERE V.ID_FIRMY = ? AND V.DATA_OKRESU = ? AND COALESCE(V.ID_GRUPY, 0) <= 0")
                                .arg(source);
        QList<LeftOutDocument> documents;
        QSet<QString> seen; // a document (or the rows without one) in two months of a quarter is named once
        for (int period : m_periods) {
            const QueryAnswer answer = query(m_db, sql, {m_context.firm, period});
            // Names gathered from earlier months are dropped too, so that an incomplete list is
            // not shown as the whole one.
            if (answer.failed()) {
                *error = answer.error();
                return {};
            }
            for (qsizetype row = 0; row < answer.size(); ++row) {
                LeftOutDocument d;
                d.registerType = answer.text(0, row).trimmed();
                // The register type is part of the key, so a document present in two registers is
                // named under each. Rows with no document id share one key per register and give a
                // single entry.
                const QString key = d.registerType + QLatin1Char('|') + answer.text(1, row);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                if (answer.text(2, row).isEmpty()) {
                    d.name = QStringLiteral("zapis bez dokumentu");
                } else {
                    d.documented = true;
                    // The NR_DOK_ORG number is preferred, and NR_EWIDENCYJNY is used only when it
                    // is blank.
                    d.number = answer.text(3, row).trimmed();
                    if (d.number.isEmpty())
                        d.number = answer.text(4, row).trimmed();
                    d.day = int(answer.integer(5, row));
                    d.name = (d.number.isEmpty() ? QStringLiteral("dokument bez numeru") : d.number)
                             + (d.day > 0 ? QStringLiteral(" z ") + lusor1::FORMAT_DATY(d.day) : QString());
                }
                documents << d;
            }
        }
        // Rows without a document come last.
        std::stable_sort(documents.begin(), documents.end(), [](const LeftOutDocument &a, const LeftOutDocument &b) {
            // false sorts before true, so documented entries lead. Within a day the numbers are
            // compared as text, which puts "10" before "9".
            return std::tuple(!a.documented, a.day, a.number) < std::tuple(!b.documented, b.day, b.number);
        });
        return documents;
    }

    void informMissingPrevious()
    {
        if (m_tmpl.missingPreviousText.isEmpty())
            return;
        // In the very month in which the fiscal year starts, a missing previous return is passed
        // over in silence, unless the template asks for the message then too.
        if (!m_tmpl.missingPreviousAtYearStart && monthOfPeriod(m_period) == monthOfPeriod(m_context.fiscalYearStart)
            && yearOfPeriod(m_period) == yearOfPeriod(m_context.fiscalYearStart))
            return;
        inform(m_tmpl.missingPreviousText);
    }

    // A register that cannot be read does not make the period inactive: its
    // lines fail and say so.
    bool activeIn(const SourceSums &sums) const
    {
        return sums.failed || sumOf(sums, m_tmpl.activity.rows, m_context.dashRate).positiveRow;
    }

    // Also passed to readSums as largestNet. The two must agree, since without that column no cell
    // has a positive row and every readable period would look inactive.
    bool testsActivity() const { return m_tmpl.activity.inactive != InactivePeriod::Deducts; }

    bool isActive() const { return !testsActivity() || activeIn(sumsOf(m_tmpl.activity.source)); }

    void runLines()
    {
        for (const BoxLine &line : m_tmpl.lines) {
            // A dash rate of 0 means that none is known. Such a line is skipped and its boxes keep
            // what they held; run further, it would count the rows whose rate is 0.
            if (line.filter.dashRateOnly && m_context.dashRate == 0)
                continue;
            const SourceSums &sums = sumsOf(line.source);
            // Unreadable positions fail only the lines that use one; the others still get their
            // sums.
            const bool positionsFailed = !line.filter.position.isEmpty() && m_positions.failed;
            if (sums.failed || positionsFailed) {
                failed(sums.failed ? tableOf(line.source) : kGroupPositions, line.label);
                // Without this flag the boxes of a failed line keep their earlier contents.
                if (m_tmpl.failedLinesZeroed)
                    for (const QString &box : line.boxes)
                        setNumber(m_hand, box, Decimal());
                continue;
            }
            const std::optional<RowFilter> filter = resolved(line.filter);
            const Sum s = filter ? sumOf(sums, *filter, m_context.dashRate) : Sum{};
            QList<qint64> values;
            // A tax line has one value, for its first box. Other lines put the net into the first
            // box and the tax into the second, so a line with a single box stores the net alone.
            if (line.column == Column::Tax)
                values = {s.tax};
            else
                values = {s.net, s.tax};
            for (qsizetype i = 0; i < line.boxes.size() && i < values.size(); ++i) {
                Decimal value = grosze(values[i]);
                // Adds to what the box holds at this moment, so the line that starts the box must
                // come earlier in the template.
                if (line.adds)
                    value += m_hand.amount(line.boxes[i]);
                setNumber(m_hand, line.boxes[i], line.rounding == Rounding::WhenStored ? rounded(value) : value);
            }
        }
        // Rounding once at the end differs from rounding at each store. In a period that drops
        // fractions, 10.60 added twice makes 21.20 and so 21 here, while rounding each time gives
        // 10, then 20.60 and so 20.
        for (const QString &box : m_tmpl.roundedAfterLines)
            setNumber(m_hand, box, rounded(m_hand.amount(box)));
    }

    // A failure text with a "%1" takes the driver's text into itself. Any other text stands alone,
    // and the driver's text joins the shared list that showReadErrors prints last.
    void failedCall(const QString &failureText, const QString &driverText)
    {
        if (failureText.contains(QLatin1String("%1"))) {
            m_readErrors.append(QString(failureText).replace(QLatin1String("%1"), driverText));
            return;
        }
        m_readErrors.append(failureText);
        if (!m_driverTexts.contains(driverText))
            m_driverTexts.append(driverText);
    }

    // Purchases whose deduction the server keeps apart, category by category.
    // Without the previous return the server would take the opening figures
    // for a firm that has returns: the calls wait for a readable one.
    void runDeferredPurchases(const PreviousReturn &previous)
    {
        for (const ServerPurchaseCall &call : m_tmpl.deferredPurchases) {
            if (previous.failed) {
                failedCall(call.failureText, previous.error);
                continue;
            }
            try {
                // Passes 0 as the previous period when the firm has no earlier return in the
                // window.
                const platform::sql::Rows row = m_db.call(
                    m_tmpl.deferredPurchasesProcedure,
                    {m_context.firm, m_period, call.category, previous.id ? previous.period : 0, m_tmpl.quarterly ? 1 : 0});
                // An empty answer counts as a failure too. The driver text passed is empty, and
                // showReadErrors leaves such texts out.
                if (row.isEmpty()) {
                    failedCall(call.failureText, QString());
                    continue;
                }
                // The boxes take the columns of the first row in order, starting from the one with
                // index 3.
                for (int i = 0; i < call.boxes.size(); ++i)
                    setNumber(m_hand, call.boxes[i], rounded(Decimal::fromVariant(row.value(0, 3 + i))));
            } catch (const platform::sql::SqlError &e) {
                // Caught inside the loop, so that a failing category does not stop those after it.
                failedCall(call.failureText, e.text());
            }
        }
    }

    // Each pair adds up its parts exactly and is rounded once, when stored. With a proportion of
    // 33, a tax of 12345 grosze becomes 123.45 * 33 / 100 = 40.7385 and enters the sum with all
    // four places.
    void runPurchases()
    {
        // A share above the whole would deduct more tax than was paid.
        const Decimal proportion(qint64(qBound(0, m_hand.GLO_PROPORCJA_NALICZONEGO, 100)));
        // Kept exact (four places) until the box is rounded.
        auto share = [&](qint64 units) { return (grosze(units) * proportion).divided(Decimal(100), 4); };
        for (const PurchasePair &pair : m_tmpl.purchases) {
            Decimal net, tax;
            for (const PurchasePart &part : pair.parts) {
                const SourceSums &sums = sumsOf(part.source);
                // Only this part is left out: the boxes still receive the sum of the other parts,
                // and the message names the pair.
                if (sums.failed) {
                    failed(tableOf(part.source), pair.label);
                    continue;
                }
                const Sum s = sumOf(sums, part.filter, m_context.dashRate);
                // The net is scaled only when the template asks for it as well, while the tax of a
                // proportional part is always scaled.
                net += part.proportional && m_tmpl.proportionScalesNet ? share(s.net) : grosze(s.net);
                tax += part.proportional ? share(s.tax) : grosze(s.tax);
            }
            setNumber(m_hand, pair.netBox, rounded(net));
            setNumber(m_hand, pair.taxBox, rounded(tax));
        }
    }

    // Whether the previous period had active rows; a register that cannot be
    // read says so and counts as active.
    bool previousActive(const PreviousReturn &previous)
    {
        // Read afresh, since m_sums holds the period being computed. The last argument must be
        // true, or no row could show as positive.
        const SourceSums sums = readSums(m_db, tableOf(m_tmpl.activity.source), m_context.firm, {previous.period}, true);
        if (sums.failed)
            warn(sums.error);
        return activeIn(sums);
    }

    void carryIn(const PreviousReturn &previous, const PreviousTemplateRule *rule)
    {
        const Settlement &s = m_tmpl.settlement;
        if (previous.failed)
            return; // the box keeps what it held: the warning says why
        Decimal carried;
        if (rule && rule->carries) {
            // The order of the && saves a query: the earlier period's register is read only when
            // the rule names a separate box for inactive periods.
            const bool inactive = !rule->surplusFieldWhenInactive.isEmpty() && !previousActive(previous);
            carried = Decimal::fromText(previous.anyAnnex.value(inactive ? rule->surplusFieldWhenInactive : rule->surplusField).trimmed());
        }
        // With no previous return, or with a rule that carries nothing, this writes zero over any
        // earlier amount.
        setNumber(m_hand, s.carriedInBox, carried);
    }

    // The shares of the input tax of purchases used for taxed and exempt
    // sales; nothing of them when the period deducts nothing.
    void mixedSalesShares(bool deducts)
    {
        const MixedSalesShares &m = m_tmpl.mixedSales;
        // A template without this box has no mixed-sales part at all, so the share box is skipped
        // along with it.
        if (m.coefficientBox.isEmpty())
            return;
        Decimal coefficient;
        if (deducts) {
            try {
                coefficient = Decimal::fromVariant(m_db.call(m.coefficientProcedure, {m_context.firm, m_period}).value(0, 0));
            } catch (const platform::sql::SqlError &e) {
                // The coefficient stays zero after a failed call, so its box gets 0 and the error
                // is reported.
                failedCall(readError(m.coefficientBox), e.text());
            }
        }
        setNumber(m_hand, m.coefficientBox, deducts ? rounded(total(m_hand, m.coefficientTerms) * coefficient) : Decimal());

        const Decimal exempt = m_hand.amount(m.exemptSalesBox);
        const Decimal sales = m_hand.amount(m.salesTotalBox);
        const Decimal terms = total(m_hand, m.shareTerms);
        Decimal taxedShare;
        // The order of the cases keeps the division away from zero sales: they end either here or,
        // with negative exempt sales, in the next branch, which takes the terms whole. Otherwise
        // terms of 1000 with sales of 5000, of which 1000 are exempt, give 1000 * 4000 / 5000 =
        // 800.
        if (!deducts || (exempt >= Decimal() && sales.isZero()))
            taxedShare = Decimal();
        else if (exempt < Decimal())
            taxedShare = terms;
        else
            taxedShare = rounded((terms * (sales - exempt)).divided(sales, 4));
        setNumber(m_hand, m.shareBox, taxedShare);
    }

    void settle(bool active)
    {
        const Settlement &s = m_tmpl.settlement;
        setNumber(m_hand, s.outputNetBox, total(m_hand, s.outputNetTerms));
        const Decimal due = total(m_hand, s.taxDueTerms) - total(m_hand, s.taxDueDeductions);
        setNumber(m_hand, s.taxDueBox, due);
        const bool deducts = active || m_tmpl.activity.inactive != InactivePeriod::DeductsNothing;
        // Runs before the deductible total so that the boxes it writes can be among the terms.
        mixedSalesShares(deducts);
        const Decimal deductible = deducts ? total(m_hand, s.deductibleTerms) : Decimal();
        setNumber(m_hand, s.deductibleBox, deductible);
        // At most one side is above zero before the additions. Tax due of 500 against 300
        // deductible makes 200 payable and no surplus; 300 against 500 makes a surplus of 200.
        // Equal amounts count as a surplus of 0, to which the additions still apply, while the
        // payable deductions do not.
        const Decimal payable = due - deductible > Decimal() ? due - deductible - total(m_hand, s.payableDeductions) : Decimal();
        setNumber(m_hand, s.payableBox, payable);
        const Decimal surplus = deductible - due >= Decimal() ? deductible - due + total(m_hand, s.surplusAdditions) : Decimal();
        setNumber(m_hand, s.surplusBox, surplus);
        setNumber(m_hand, s.netPayableBox, payable - total(m_hand, s.netPayableDeductions));
        setNumber(m_hand, s.surplusTotalBox, surplus + total(m_hand, s.surplusTotalAdditions));
        // Copies the box as stored, not the computed value, so the amount carried out reads
        // exactly like the one shown.
        m_hand.setText(s.carriedOutBox, m_hand.text(s.surplusTotalBox.isEmpty() ? s.surplusBox : s.surplusTotalBox));
    }

    void settleAdvances(const PreviousReturn &previous, const PreviousTemplateRule *rule)
    {
        const AdvancePayments &a = m_tmpl.advances;
        if (a.paidBox.isEmpty())
            return;
        // Takes the first two periods of the quarter, relying on periodsOf listing the oldest
        // first. value() gives 0 where a list has no second period, so the statement always has
        // its four values.
        const QueryAnswer paid = query(m_db,
                                       QStringLiteral("SELECT COALESCE(SUM(KWOTA),0) FROM DEKLARACJE_ZALICZKA WHERE DATA_OKRESU IN (?, ?) "
                                                      "AND ID_FIRMY = ? AND TYP_DEKLARACJI = ?"),
                                       {m_periods.value(0), m_periods.value(1), m_context.firm, m_tmpl.kind});
        if (paid.failed())
            failedCall(readError(a.paidBox), paid.error());
        // A failed read counts as nothing paid, and the amounts below are still worked out from
        // that.
        setNumber(m_hand, a.paidBox, paid.failed() ? Decimal() : paid.decimal(0));
        Decimal credited;
        if (!previous.failed && rule && rule->carries && !rule->overpaymentField.isEmpty())
            credited = Decimal::fromText(previous.form.value(rule->overpaymentField).trimmed());
        setNumber(m_hand, a.creditedBox, credited);
        const Decimal payable = m_hand.amount(m_tmpl.settlement.payableBox);
        // With 900 payable, 600 paid and 400 credited, the settled 1000 leaves 0 to pay and an
        // overpayment of 100.
        const Decimal settled = m_hand.amount(a.paidBox) + credited;
        setNumber(m_hand, a.toPayBox, payable - settled >= Decimal() ? payable - settled : Decimal());
        setNumber(m_hand, a.overpaymentBox, settled - payable >= Decimal() ? settled - payable : Decimal());
    }

    void markArt136()
    {
        if (m_tmpl.art136Box.isEmpty())
            return;
        // Looks at the plain VAT table even when sales or purchases come from a cash-method view.
        const SourceSums &sums = sumsOf(SourceRole::Register);
        if (sums.failed) {
            failed(kTableVat, m_tmpl.art136Label);
            return;
        }
        if (sumOf(sums, m_tmpl.art136Rows, m_context.dashRate).tax != 0)
            m_hand.setText(m_tmpl.art136Box, QStringLiteral("1"));
    }

    void carrySigner(const PreviousReturn &previous, const PreviousTemplateRule *rule)
    {
        if (previous.failed || !rule || !rule->carries)
            return;
        // The two lists are paired by position, and the shorter one sets the limit. An empty field
        // name holds the place of a box that the earlier form did not have.
        for (qsizetype i = 0; i < m_tmpl.signerBoxes.size() && i < rule->signerFields.size(); ++i) {
            const QString &box = m_tmpl.signerBoxes[i];
            // A box that already has text is left alone, so signer data entered by hand is not
            // overwritten.
            if (!rule->signerFields[i].isEmpty() && m_hand.text(box).trimmed().isEmpty())
                m_hand.setText(box, previous.form.value(rule->signerFields[i]));
        }
    }

    // Gathers everything into one message: the texts of the failed lines and calls first, then the
    // distinct driver texts.
    void showReadErrors()
    {
        if (m_readErrors.isEmpty())
            return;
        QStringList lines = m_readErrors;
        for (const QString &text : std::as_const(m_driverTexts))
            if (!text.isEmpty())
                lines << text;
        warn(lines.join(QLatin1Char('|')));
    }

    // inform and warn both record the text as well as show it, so the caller gets the same
    // messages back in the result.
    void inform(const QString &text)
    {
        m_result.messages << text;
        ormit::MSG_INF(text);
    }
    void warn(const QString &text)
    {
        m_result.messages << text;
        ormit::MSG_OST(text);
    }

    Database &m_db;
    ReturnInHand &m_hand;
    const VatTemplate &m_tmpl;
    const int m_period;
    const ComputeContext &m_context;
    const QList<int> m_periods;
    // Both sources stay on the plain VAT table unless chooseSources switches them.
    QString m_sales = kTableVat;
    QString m_purchases = kTableVat;
    QHash<QString, SourceSums> m_sums;
    Positions m_positions;
    QStringList m_driverTexts;
    QStringList m_readErrors;
    ComputeResult m_result;
};

} // namespace

// The result runs from the oldest period to the newest, an order settleAdvances depends on. A
// special quarter replaces the usual three periods with its own list.
QList<int> periodsOf(const VatTemplate &tmpl, int period)
{
    if (!tmpl.quarterly)
        return {period};
    for (const SpecialQuarter &special : tmpl.specialQuarters)
        if (special.period == period)
            return special.periods;
    return {shiftPeriod(period, -2), shiftPeriod(period, -1), period};
}

Decimal roundForPeriod(const VatTemplate &tmpl, int period, const Decimal &value)
{
    // The limit period itself still drops the fraction; only later ones use rounded(0).
    if (period > tmpl.roundingAfter)
        return value.rounded(0);
    // Builds ten to the power of the decimal places. For 123.99 the units are 12399 and the scale
    // is 100, which gives 123; -123.99 gives -123.
    qint64 scale = 1;
    for (int i = 0; i < value.places(); ++i)
        scale *= 10;
    return Decimal(value.units() / scale); // C++ division drops the fraction towards zero
}

// Once these boxes are empty, carrySigner can fill them from the previous return, which it does
// not do while they hold text.
void clearSigner(ReturnInHand &hand, const VatTemplate &tmpl)
{
    for (const QString &box : tmpl.signerBoxes)
        hand.setText(box, QString());
}

// The hand is changed in place, also when some reads fail; the caller learns of failures from the
// messages in the result.
ComputeResult computeReturn(Database &db, ReturnInHand &hand, const VatTemplate &tmpl, int period, const ComputeContext &context)
{
    return Computation(db, hand, tmpl, period, context).run();
}

// No value is returned only for a failed read, and error may be null if the caller does not want
// the text. An option that is not a number reads as 0, because toInt gives 0 then.
std::optional<int> firmProportion(Database &db, int firm, int fiscalYear, QString *error)
{
    const QueryAnswer answer = query(db,
                                     QStringLiteral("SELECT NAZWA_WARTOSCI FROM OPCJE_SYSTEMOWE WHERE ID_OPCJE = 226 AND ID_FIRMY = ? "
                                                    "AND ID_LATA_OBROT = ?"),
                                     {firm, fiscalYear});
    if (answer.failed()) {
        if (error)
            *error = answer.error();
        return std::nullopt;
    }
    // Only the upper limit is applied here; runPurchases bounds the share on both sides before
    // using it.
    return qMin(answer.text(0).trimmed().toInt(), 100);
}

const VatTemplate *vatTemplateNamed(const QString &name)
{
    for (const VatTemplate &t : vatTemplates())
        if (t.name == name)
            return &t;
    return nullptr;
}

// The id alone is not enough: the kind must agree too, and the first template with both wins. Only
// the argument is trimmed, so a template's own kind must carry no outer spaces. Null means no
// match.
const VatTemplate *vatTemplateOf(int templateId, const QString &kind)
{
    for (const VatTemplate &t : vatTemplates())
        if ((t.templateId == templateId || t.otherTemplateIds.contains(templateId)) && t.kind == kind.trimmed())
            return &t;
    return nullptr;
}

} // namespace kesta4::vat7
