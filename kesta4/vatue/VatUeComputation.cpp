/*
 * Computes the VAT-UE statement from the VAT register, and the VAT-UEK correction as the
 * differences between a stored statement and fresh register sums. Both use the same summing step,
 * which rebuilds the current rows of each part; the statement then gets annex counts, signatory
 * and date, while the correction pairs the fresh rows with the stored ones. A failed query adds a
 * message and the work goes on, so a result may be partial. The callable procedures work on a copy
 * of the declaration in hand and put it back, messages or not, if there is a database connection.
 */
#include "VatUeComputation.h"

#include "VatUeCounts.h"
#include "VatUeStorage.h"

#include "kesta4/common/BusyCursor.h"
#include "kesta4/common/Exports.h"
#include "kesta4/common/QueryService.h"
#include "kesta4/vat7/FormTemplates.h"
#include "product/ormit/Ormit.h"

#include "platform/text/Date.h"

#include <algorithm>

namespace kesta4::vatue {

using platform::sql::Database;
using platform::text::Date;

namespace {

// One statement per part and triangular flag; the marks and groups are the register's own.
struct RegisterStatement {
    Part part;
    // Bound as a parameter and compared with TYP_REJESTRU.
    const char *type;
    // Pasted into the SQL text as it is, so it must remain a constant and never carry input.
    const char *condition;
    bool triangular;
};
// The two conditions of a part differ only in = and <> on the group, so no register entry is
// summed twice; an entry with a NULL group meets neither. One contractor can still get two rows in
// a part, one with the triangular flag and one without.
constexpr RegisterStatement kStatements[] = {
    {Part::Deliveries, "D", "ID_GRUPY <> 153 AND ID_STAWKI <> 10 AND ZNACZNIK_1 = 1", false},
    {Part::Deliveries, "D", "ID_GRUPY = 153 AND ID_STAWKI <> 10 AND ZNACZNIK_1 = 1", true},
    {Part::Acquisitions, "N", "ID_GRUPY <> 174 AND ID_STAWKI <> 10", false},
    {Part::Acquisitions, "N", "ID_GRUPY = 174 AND ID_STAWKI <> 10", true},
    {Part::Services, "S", "ID_GRUPY = 105 AND COALESCE(ID_VAT_GRUPY_ZNACZNIK, 0) = 2", false},
};

// Boxes by template: annex counts of parts A, B (C), the signatory's first
// name, surname and telephone, and the date of filling in.
struct TemplateBoxes {
    // The position in this list is also the index into kAnnexLetters: the first box counts part A,
    // the second B, the third C.
    QList<int> annexCounts;
    QList<int> signatory;
    int date;
};
TemplateBoxes boxesOf(int templateId)
{
    if (templateId == kTemplate42)
        return {{20, 21, 22}, {23, 24, 25}, 26};
    return {{19, 20}, {21, 22, 23}, 24};
}

const char *const kAnnexLetters[] = {"A", "B", "C"};

// Orders by country, then by number. The stable sort keeps rows equal in both as they were added,
// so the ordinary row of a contractor stays ahead of the triangular one.
void sortRows(QList<EuStatementRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const EuStatementRow &a, const EuStatementRow &b) {
        return a.KOD != b.KOD ? a.KOD < b.KOD : a.NIP < b.NIP;
    });
}

// The newest VAT-UE or VAT-UEK of the firm whose period lies before this one
// and less than `days` before it; 0 when there is none.
qint64 previousStatement(Database &db, int firm, int period, int days, ComputeResult &result)
{
    // Both date limits are strict. Within 40 days only the month before can lie, since two months
    // make at least 59 days; 100 days also reach the quarter before, at most 92 days back. Of
    // several statements for one period the one with the highest LP wins.
    const QueryAnswer answer = query(db,
                                     QStringLiteral("SELECT ID_DEKLARACJE_NAG FROM DEKLARACJE_NAG_VIEW WHERE TYP = 'VAT-UE' "
                                                    "AND ID_FIRMY = ? AND DATA_OKRESU < ? AND DATA_OKRESU > ? "
                                                    "ORDER BY DATA_OKRESU DESC, LP DESC LIMIT 1"),
                                     {firm, period, period - days});
    if (answer.failed())
        result.messages << QStringLiteral("Nie można odczytać poprzedniej deklaracji VAT-UE. ") + answer.error();
    return answer.hasRow() ? answer.integer(0) : 0;
}

QString todayText(const SaveContext &context) { return QString::number(context.today); }

// The stored rows of a declaration, field numbers compared as text.
struct StoredRow {
    QString field;
    QString value;
};
// Reads the fields of the declaration itself, those with annex number 0. Sorting as text puts "10"
// before "9"; this order carries over to the corrected rows and so to the order of the correction
// pairs.
QList<StoredRow> storedRows(Database &db, qint64 id, ComputeResult &result)
{
    const QueryAnswer answer = query(
        db, QStringLiteral("SELECT NR_POLA, WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? AND NR_ZALACZNIKA = 0"), {id});
    if (answer.failed()) {
        result.messages << answer.error();
        return {};
    }
    QList<StoredRow> rows;
    for (qsizetype i = 0; i < answer.size(); ++i)
        rows.append({answer.text(0, i).trimmed(), answer.text(1, i)});
    std::sort(rows.begin(), rows.end(), [](const StoredRow &a, const StoredRow &b) { return a.field < b.field; });
    return rows;
}

// Takes the row as it was before cutting, so the message shows the full values.
QString cutWarning(const EuStatementRow &original)
{
    return QStringLiteral("Kod kraju \"%1\" lub NIP \"%2\" jest za długi: skrócono do %3 i %4 znaków.")
        .arg(original.KOD, original.NIP)
        .arg(kCountryWidth)
        .arg(kNipWidth);
}

} // namespace

// Gives the months whose register entries belong to the period. There are four because the query
// has four placeholders; the period is repeated to fill spare places, which is harmless inside IN.
QList<int> monthList(int period, bool monthly)
{
    if (monthly)
        return {period, period, period, period};
    using vat7::periodOf;
    using vat7::shiftPeriod;
    // The first quarter of 2004 also takes April: January, February, March, April.
    if (period == periodOf(2004, 3))
        return {shiftPeriod(period, -2), shiftPeriod(period, -1), period, shiftPeriod(period, 1)};
    // The second quarter of 2004 then leaves April out and covers May and June, so April is
    // counted once.
    if (period == periodOf(2004, 6))
        return {period, shiftPeriod(period, -1), period, period};
    // A quarter is named by its last month: for September these are July, August and September.
    return {shiftPeriod(period, -2), shiftPeriod(period, -1), period, period};
}

// The limit itself still truncates; only a period after 1 December 2005 is rounded.
Rounding roundingOf(int period) { return period > Date::fromYmd(2005, 12, 1) ? Rounding::HalfAwayFromZero : Rounding::Truncate; }

Decimal wholeUnits(const Decimal &amount, Rounding rounding)
{
    if (rounding == Rounding::HalfAwayFromZero)
        return amount.rounded(0);
    // Truncation drops the decimals by integer division, towards zero: 12.99 is 1299 units at 2
    // places, and 1299 / 100 gives 12; -12.99 gives -12.
    qint64 scale = 1;
    for (int i = 0; i < amount.places(); ++i)
        scale *= 10;
    return Decimal(amount.units() / scale);
}

// Replaces the statement rows of the template's parts with register sums for one firm. The old
// rows are cleared first, so a second run does not double them. The corrected and correction rows
// are not touched.
ComputeResult sumRegister(Database &db, VatUeDeclaration &declaration, int templateId, int period, bool monthly, Rounding rounding,
                          int firm)
{
    ComputeResult result;
    const QList<Part> parts = partsOf(templateId);
    for (Part part : parts)
        declaration.statement(part).clear();
    const QList<int> months = monthList(period, monthly);
    for (const RegisterStatement &statement : kStatements) {
        // A part the template does not have is not queried at all.
        if (!parts.contains(statement.part))
            continue;
        // The values must follow the order of the placeholders: firm, four months, register type.
        // The condition stands in the text after the last of them and holds none of its own.
        const QueryAnswer answer = query(db,
                                         QStringLiteral("SELECT KOD_KRAJU, NIP, SUM(KW_NETTO) FROM VAT WHERE ID_FIRMY = ? "
                                                        "AND DATA_OKRESU IN (?, ?, ?, ?) AND TYP_REJESTRU = ? AND %1 "
                                                        "GROUP BY KOD_KRAJU, NIP")
                                             .arg(QLatin1String(statement.condition)),
                                         {firm, months[0], months[1], months[2], months[3], QString::fromLatin1(statement.type)});
        if (answer.failed()) {
            result.messages << QStringLiteral("Błąd odczytu rejestru VAT. ") + answer.error();
            // Only this group of rows is lost; the remaining statements still run.
            continue;
        }
        for (qsizetype i = 0; i < answer.size(); ++i) {
            EuStatementRow row;
            row.KOD = answer.text(0, i).trimmed();
            row.NIP = answer.text(1, i).trimmed();
            // The sum per contractor is made whole, not the single entries: two entries of 10.60
            // truncate to 21, not to 20.
            row.KWOTA = wholeUnits(answer.decimal(2, i), rounding).rounded(2);
            row.CZY_TROJSTRONNA = statement.triangular;
            bool cut = false;
            // The row is kept in its fitted form, while the untouched one remains for the warning.
            const EuStatementRow kept = fitted(row, &cut);
            if (cut)
                result.messages << cutWarning(row);
            declaration.statement(statement.part).append(kept);
        }
    }
    // Sorted only after all statements have run, since two of them can feed the same part.
    for (Part part : parts)
        sortRows(declaration.statement(part));
    return result;
}

// Fills the statement in hand for one period. The rows must be summed before the annex counts,
// which are taken from them.
ComputeResult computeVatUe(Database &db, VatUeDeclaration &declaration, int templateId, int period, bool monthly,
                           const SaveContext &context)
{
    // Template 41 ignores the monthly choice and always sums a quarter.
    const bool isMonthly = templateId == kTemplate42 && monthly;
    // Template 42 always rounds; template 41 truncates up to December 2005.
    const Rounding rounding = templateId == kTemplate42 ? Rounding::HalfAwayFromZero : roundingOf(period);
    ComputeResult result;
    qint64 previous = previousStatement(db, context.firm, period, 40, result);
    // A monthly statement may follow a quarterly one.
    if (previous == 0 && templateId == kTemplate42)
        previous = previousStatement(db, context.firm, period, 100, result);

    result.messages += sumRegister(db, declaration, templateId, period, isMonthly, rounding, context.firm).messages;

    const TemplateBoxes boxes = boxesOf(templateId);
    for (qsizetype i = 0; i < boxes.annexCounts.size(); ++i)
        declaration.setBox(boxes.annexCounts[i],
                           QString::number(annexPages(declaration.rows, QLatin1String(kAnnexLetters[i]), templateId)));
    // The signatory is carried over from the previous statement, but only into blank boxes, so a
    // name already typed stays. With no previous statement the boxes are left as they are.
    if (previous != 0)
        for (int box : boxes.signatory) {
            if (!declaration.box(box).trimmed().isEmpty())
                continue;
            const QueryAnswer answer = query(db,
                                             QStringLiteral("SELECT WARTOSC_POLA FROM DEKLARACJE_POZ WHERE ID_DEKLARACJE_NAG = ? "
                                                            "AND NR_ZALACZNIKA = 0 AND NR_POLA = ?"),
                                             {previous, QString::number(box)});
            if (answer.failed())
                result.messages << QStringLiteral("Nie można odczytać poprzedniej deklaracji VAT-UE. ") + answer.error();
            else if (answer.hasRow())
                declaration.setBox(box, answer.text(0));
        }
    // The date is overwritten on every run, even if one was entered; it is stored as the text of
    // the day number.
    declaration.setBox(boxes.date, todayText(context));
    return result;
}

// Compares what was declared with what the register gives now and writes a before and an after row
// for each difference. Declared 100 and now 150 gives the pair 100 and 150; equal amounts give
// nothing; a vanished row is paired with an empty after, a new one with an empty before. The
// current list is used up on the way: only the new rows are left in it.
void pairPart(const QList<EuStatementRow> &stored, QList<EuStatementRow> &current, QList<EuCorrectionRow> &pairs, bool withFlag)
{
    pairs.clear();
    const EuStatementRow empty;
    auto addPair = [&pairs](const EuStatementRow &before, const EuStatementRow &after) {
        pairs.append({kBefore, before});
        pairs.append({kAfter, after});
    };
    for (const EuStatementRow &declared : stored) {
        const auto partner = std::find_if(current.begin(), current.end(), [&](const EuStatementRow &row) {
            // Where the part has the flag it belongs to the key, so a row whose flag alone changed
            // comes out as one withdrawn and one added.
            return row.KOD == declared.KOD && row.NIP == declared.NIP && (!withFlag || row.CZY_TROJSTRONNA == declared.CZY_TROJSTRONNA);
        });
        if (partner == current.end()) {
            addPair(declared, empty);
            continue;
        }
        if (partner->KWOTA != declared.KWOTA)
            addPair(declared, *partner);
        // Removed even when the amounts agree, or the loop below would report it as new. It also
        // means a second declared row with the same key needs a partner of its own. This has to
        // come after addPair, which still reads the partner.
        current.erase(partner);
    }
    for (const EuStatementRow &added : current)
        addPair(empty, added);
}

// Builds the correction of a stored statement: its header boxes and rows are read first, then the
// register is summed again and each part paired. Both sides must be complete before pairing.
ComputeResult computeVatUek(Database &db, VatUeDeclaration &declaration, int templateId, int period, qint64 correctedId,
                            bool monthly, const SaveContext &context)
{
    ComputeResult result;
    const QList<Part> parts = partsOf(templateId);
    for (Part part : parts)
        declaration.corrected(part).clear();
    const QList<int> header = headerBoxes(templateId);
    for (const StoredRow &row : storedRows(db, correctedId, result)) {
        bool isNumber = false;
        // A field name that is a number is a box of the form; the other names are tried as
        // contractor rows.
        const int n = row.field.toInt(&isNumber);
        if (isNumber) {
            // Only header boxes are copied; annex counts and signatory of the corrected statement
            // are passed over. Box 4 keeps at most two characters and box 5 at most four.
            if (header.contains(n))
                declaration.setBox(n, n == 4 ? row.value.left(2) : n == 5 ? row.value.left(4) : row.value);
            continue;
        }
        // The part is recognised by the start of the field name: with a base of 20000 it would be
        // "z2". Names that fit no part are skipped without a message.
        const auto part = std::find_if(parts.begin(), parts.end(),
                                       [&](Part p) { return row.field.startsWith(QStringLiteral("z%1").arg(partBase(p) / 10000)); });
        if (part == parts.end())
            continue;
        std::optional<EuStatementRow> value = parseRowValue(row.value);
        if (!value) {
            result.messages << QStringLiteral("Pominięto pozycję %1 deklaracji VAT-UE w nieprawidłowym formacie: \"%2\".")
                                   .arg(row.field, row.value);
            // One unreadable row is reported and left out; the others are still compared.
            continue;
        }
        // Clears a stored flag the part does not use, so it cannot reach the correction rows.
        if (!hasTriangularFlag(*part))
            value->CZY_TROJSTRONNA = false;
        // Fitted in the same way as the register rows, otherwise a country or number that had to
        // be shortened would not find its partner.
        declaration.corrected(*part).append(fitted(*value));
    }
    declaration.setBox(boxesOf(templateId).date, todayText(context));

    result.messages += sumRegister(db, declaration, templateId, period, templateId == kTemplate42 && monthly, roundingOf(period),
                                   context.firm)
                           .messages;
    // Acquisitions first, then deliveries and services.
    for (Part part : {Part::Acquisitions, Part::Deliveries, Part::Services})
        if (parts.contains(part))
            pairPart(declaration.corrected(part), declaration.statement(part), declaration.correction(part), hasTriangularFlag(part));
    return result;
}

namespace {

// Runs a computation on a copy of the declaration in hand. Without a connection the declaration in
// hand stays as it was and the user gets a message.
ComputeResult runComputation(const std::function<ComputeResult(Database &, VatUeDeclaration &)> &compute)
{
    Database *db = Database::current();
    VatUeDeclaration declaration = declarationInHand();
    ComputeResult result;
    {
        // The inner block ends the busy cursor before any message is shown.
        BusyCursor busy;
        if (db)
            result = compute(*db, declaration);
        else
            result.messages << QStringLiteral("Brak połączenia z bazą danych.");
    }
    // Kept even when there are messages, so the parts that could be computed are not lost.
    if (db)
        keepInHand(declaration);
    if (!result.messages.isEmpty())
        ormit::MSG_OST(result.messages.join(QLatin1Char('\n')));
    return result;
}

} // namespace

ComputeResult OBLICZ_VATUE_41(int period)
{
    return runComputation([&](Database &db, VatUeDeclaration &d) {
        return computeVatUe(db, d, kTemplate41, period, false, SaveContext::signedIn());
    });
}

ComputeResult OBLICZ_VATUE_42(int period, bool monthly)
{
    return runComputation([&](Database &db, VatUeDeclaration &d) {
        return computeVatUe(db, d, kTemplate42, period, monthly, SaveContext::signedIn());
    });
}

ComputeResult OBLICZ_VATUEK_41(int period, qint64 correctedId)
{
    return runComputation([&](Database &db, VatUeDeclaration &d) {
        return computeVatUek(db, d, kTemplate41, period, correctedId, false, SaveContext::signedIn());
    });
}

ComputeResult OBLICZ_VATUEK_42(int period, qint64 correctedId, bool monthly)
{
    return runComputation([&](Database &db, VatUeDeclaration &d) {
        return computeVatUek(db, d, kTemplate42, period, correctedId, monthly, SaveContext::signedIn());
    });
}

namespace {

// Joins the messages line by line as the answer of the exported procedures; a clean run answers
// with empty text.
platform::runtime::UserMessage messagesOf(const ComputeResult &result) { return {result.messages.join(QLatin1Char('\n'))}; }

const ExportRegistrar obliczVatUe41(QStringLiteral("OBLICZ_VATUE_41"), {QStringLiteral("Okres")}, [](const QStringList &a) {
    return messagesOf(OBLICZ_VATUE_41(a.value(0).toInt()));
});
// Only the value 1 means monthly; a missing or unreadable argument means quarterly.
const ExportRegistrar obliczVatUe42(QStringLiteral("OBLICZ_VATUE_42"), {QStringLiteral("Okres"), QStringLiteral("Miesięczna")},
                                    [](const QStringList &a) { return messagesOf(OBLICZ_VATUE_42(a.value(0).toInt(), a.value(1).toInt() == 1)); });
// The id of the corrected declaration is 64-bit, hence toLongLong rather than toInt.
const ExportRegistrar obliczVatUek41(QStringLiteral("OBLICZ_VATUEK_41"), {QStringLiteral("Okres"), QStringLiteral("Deklaracja korygowana")},
                                     [](const QStringList &a) { return messagesOf(OBLICZ_VATUEK_41(a.value(0).toInt(), a.value(1).toLongLong())); });
const ExportRegistrar obliczVatUek42(
    QStringLiteral("OBLICZ_VATUEK_42"),
    {QStringLiteral("Okres"), QStringLiteral("Deklaracja korygowana"), QStringLiteral("Miesięczna")}, [](const QStringList &a) {
        return messagesOf(OBLICZ_VATUEK_42(a.value(0).toInt(), a.value(1).toLongLong(), a.value(2).toInt() == 1));
    });

} // namespace

} // namespace kesta4::vatue
