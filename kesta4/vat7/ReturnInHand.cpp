/*
 * Holds the values of one VAT return in hashes that contain just the fields set so far, and checks
 * field names against fixed tables of boxes and annex fields. Reading goes through those tables
 * too, so a missing entry reads as a blank or a zero, and comparing and merging work on these read
 * values. A load or save leaves a frozen snapshot behind, against which later edits can be
 * compared. The rest builds on the return's template, kind and period: it names the form and
 * document, decides whether a window or print may act on the return, and fetches the refund
 * payment sums from the server.
 */
#include "ReturnInHand.h"

#include "FormTemplates.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/SqlError.h"
#include "platform/text/Date.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <array>

namespace kesta4::vat7 {

namespace {

// Builds the table in the order that holdsSameAs and takeChanges walk it: the plain numbers first,
// then "20a" and "41a" to "48a" at the end.
QList<BoxDefinition> buildBoxes()
{
    QList<BoxDefinition> boxes;
    auto add = [&boxes](int number, BoxType type, int width) { boxes.append({QString::number(number), type, width}); };
    add(1, BoxType::Text, 255);
    add(4, BoxType::FixedText, 2);
    add(5, BoxType::FixedText, 4);
    for (int n = 6; n <= 86; ++n) {
        if (n >= 28 && n <= 56)
            add(n, BoxType::Amount, 0);
        else if (n == 23)
            add(n, BoxType::Text, 264);
        else if (n == 70)
            add(n, BoxType::Text, 30);
        else if (n == 71)
            add(n, BoxType::Text, 40);
        else if (n == 86)
            add(n, BoxType::Text, 85);
        else
            add(n, BoxType::Text, 255);
    }
    boxes.append({QStringLiteral("20a"), BoxType::Text, 255});
    for (int n = 41; n <= 48; ++n)
        boxes.append({QStringLiteral("%1a").arg(n), BoxType::Amount, 0});
    return boxes;
}

// Keeps the order in which the pairs are written, since annexFields promises the stored order.
QList<AnnexFieldDefinition> buildAnnex(const QString &annex, std::initializer_list<std::pair<int, int>> fieldsAndWidths)
{
    QList<AnnexFieldDefinition> fields;
    for (const auto &[field, width] : fieldsAndWidths)
        fields.append({annex, field, width});
    return fields;
}

QString annexKey(const QString &annex, int field) { return annex + QLatin1Char(':') + QString::number(field); }

} // namespace

// Built at the first call and never changed afterwards, so pointers to its elements stay valid;
// boxDefinition depends on that.
const QList<BoxDefinition> &boxDefinitions()
{
    static const QList<BoxDefinition> boxes = buildBoxes();
    return boxes;
}

// The lookup ignores case but not blanks: "20A" finds "20a", " 20a" finds nothing. Callers store
// and read under box->field rather than the name they were given, so both spellings reach the same
// value.
const BoxDefinition *boxDefinition(const QString &field)
{
    static const QHash<QString, const BoxDefinition *> index = [] {
        QHash<QString, const BoxDefinition *> map;
        for (const BoxDefinition &box : boxDefinitions())
            map.insert(box.field, &box);
        return map;
    }();
    return index.value(field.toLower(), nullptr);
}

const QList<AnnexFieldDefinition> &annexFields(const QString &annex)
{
    static const QHash<QString, QList<AnnexFieldDefinition>> annexes{
        {kAnnexZT, buildAnnex(kAnnexZT, {{1, 19}, {4, 200}, {5, 200}, {6, 200}, {7, 200}, {8, 200}, {9, 200}, {10, 200}, {11, 3000}})},
        {kAnnexZZ, buildAnnex(kAnnexZZ, {{1, 20}, {4, 200}, {5, 200}, {6, 200}, {7, 200}, {8, 1000}, {9, 200}, {10, 3000}})},
        {kAnnexZU, buildAnnex(kAnnexZU, {{1, 20}, {2, 20}, {5, 200}, {6, 200}, {7, 200}, {8, 200}, {9, 200}, {10, 200},
                                         {11, 200}, {12, 200}, {13, 3000}})},
        {kAnnexZD, buildAnnex(kAnnexZD, {{1, 200}, {4, 200}, {5, 255}, {6, 200}, {7, 200}, {8, 200}, {9, 300}, {10, 300},
                                         {11, 300}})},
    };
    // An unknown annex needs an empty list that outlives the call, because a reference is
    // returned.
    static const QList<AnnexFieldDefinition> none;
    const auto it = annexes.constFind(annex);
    return it == annexes.constEnd() ? none : *it;
}

// The pointer leads into the static table of annexFields, so it stays valid after the call. An
// unknown annex gives an empty list and therefore null.
const AnnexFieldDefinition *annexField(const QString &annex, int field)
{
    for (const AnnexFieldDefinition &definition : annexFields(annex))
        if (definition.field == field)
            return &definition;
    return nullptr;
}

// The name must match exactly, and the first of several equal names wins. When nothing matches,
// the current entry stays as it was.
bool VatRateQueue::selectByName(const QString &name)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].NAZWA == name) {
            current = i;
            return true;
        }
    return false;
}

// An amount never set reads like one set to zero, and an unset box 4 reads as two blanks rather
// than an empty text. Code that tests a fixed box for emptiness therefore has to trim it first.
QString ReturnInHand::text(const QString &field) const
{
    const BoxDefinition *box = boxDefinition(field);
    if (!box)
        return {};
    if (box->type == BoxType::Amount)
        return m_amounts.value(box->field).toString(2);
    const QString value = m_texts.value(box->field);
    return box->type == BoxType::FixedText && value.size() < box->width ? value.leftJustified(box->width) : value;
}

// Rounds on reading as well, because a text box may hold more places than two: "12.344" is read as
// 12.34.
Decimal ReturnInHand::amount(const QString &field) const
{
    const BoxDefinition *box = boxDefinition(field);
    if (!box)
        return {};
    if (box->type == BoxType::Amount)
        return m_amounts.value(box->field).rounded(2);
    return Decimal::fromText(m_texts.value(box->field).trimmed()).rounded(2);
}

bool ReturnInHand::setText(const QString &field, const QString &value)
{
    const BoxDefinition *box = boxDefinition(field);
    if (!box)
        return false;
    if (box->type == BoxType::Amount) {
        const QString trimmed = value.trimmed();
        if (trimmed.isEmpty()) {
            m_amounts.insert(box->field, Decimal());
            return true;
        }
        // Parsed before anything is stored, so a refused text leaves the previous amount in place.
        const auto parsed = Decimal::parse(trimmed);
        if (!parsed)
            return false;
        m_amounts.insert(box->field, parsed->rounded(2));
        return true;
    }
    // leftJustified pads but does not cut: "7" in box 4 becomes "7 ", while a text longer than the
    // width goes in whole.
    m_texts.insert(box->field, box->type == BoxType::FixedText ? value.leftJustified(box->width) : value);
    return true;
}

bool ReturnInHand::setAmount(const QString &field, const Decimal &value)
{
    const BoxDefinition *box = boxDefinition(field);
    if (!box || box->type != BoxType::Amount)
        return false;
    m_amounts.insert(box->field, value.rounded(2));
    return true;
}

// A field never set and a field the annex does not have both read as empty.
QString ReturnInHand::annex(const QString &annex, int field) const { return m_annexes.value(annexKey(annex, field)); }

// Only the existence of the field is checked; the text is stored whole whatever the width in the
// table.
bool ReturnInHand::setAnnex(const QString &annex, int field, const QString &value)
{
    if (!annexField(annex, field))
        return false;
    m_annexes.insert(annexKey(annex, field), value);
    return true;
}

void ReturnInHand::clearValues()
{
    m_texts.clear();
    m_amounts.clear();
    m_annexes.clear();
    GVZDQ.clear();
}

void ReturnInHand::startNew(int templateId, const QString &kindOfReturn, int periodOfReturn)
{
    clearValues();
    // Has to be dropped here because clearValues keeps it and stored() compares nothing but ids: a
    // snapshot taken under id 0 would otherwise pass for the new return's store.
    m_stored.reset();
    GLO_ID_DEKLARACJE_NAG = 0;
    GLO_ID_DEKLARACJE_WZORZEC = templateId;
    kind = kindOfReturn;
    period = periodOfReturn;
}

// Compares what text() and annex() answer, not the hashes, so an unset amount equals 0.00. Ids,
// kind, period, the firm's flags and the proportion play no part.
bool ReturnInHand::holdsSameAs(const ReturnInHand &other) const
{
    for (const BoxDefinition &box : boxDefinitions())
        if (text(box.field) != other.text(box.field))
            return false;
    for (const QString &name : {kAnnexZT, kAnnexZZ, kAnnexZU, kAnnexZD})
        for (const AnnexFieldDefinition &field : annexFields(name))
            if (annex(name, field.field) != other.annex(name, field.field))
                return false;
    // The rate queues are compared whole, entries and current index, so a different list of
    // offered rates counts as a difference even when the same rate is chosen.
    return GVZDQ == other.GVZDQ && GLO_STAWKI_Q1 == other.GLO_STAWKI_Q1 && GLO_STAWKI_Q2 == other.GLO_STAWKI_Q2;
}

// The copy still shares the stored snapshot, so stored() keeps answering for it as long as its id
// is unchanged.
ReturnInHand ReturnInHand::emptied() const
{
    ReturnInHand copy = *this;
    copy.clearValues();
    return copy;
}

namespace {

// The entry of `key` as `from` holds it, or none when it holds none.
template<typename Value>
void copyEntry(QHash<QString, Value> &to, const QHash<QString, Value> &from, const QString &key)
{
    // Without the removal, a value that `from` no longer holds would survive in `to`.
    if (const auto it = from.constFind(key); it != from.constEnd())
        to.insert(key, *it);
    else
        to.remove(key);
}

} // namespace

// Merges edits made on a copy into a return that may have moved on meanwhile. If box 28 goes from
// 100.00 in `before` to 120.00 in `after`, it becomes 120.00 here, whatever this return held; a
// box 30 equal in both keeps this return's own value.
void ReturnInHand::takeChanges(const ReturnInHand &before, const ReturnInHand &after)
{
    for (const BoxDefinition &box : boxDefinitions())
        if (before.text(box.field) != after.text(box.field)) {
            if (box.type == BoxType::Amount)
                copyEntry(m_amounts, after.m_amounts, box.field);
            else
                copyEntry(m_texts, after.m_texts, box.field);
        }
    for (const QString &name : {kAnnexZT, kAnnexZZ, kAnnexZU, kAnnexZD})
        for (const AnnexFieldDefinition &field : annexFields(name))
            if (before.annex(name, field.field) != after.annex(name, field.field))
                copyEntry(m_annexes, after.m_annexes, annexKey(name, field.field));
    // The VAT-ZD rows are taken over as one list, not merged row by row, and the same goes for
    // each rate queue below.
    if (before.GVZDQ != after.GVZDQ)
        GVZDQ = after.GVZDQ;
    if (before.GLO_STAWKI_Q1 != after.GLO_STAWKI_Q1)
        GLO_STAWKI_Q1 = after.GLO_STAWKI_Q1;
    if (before.GLO_STAWKI_Q2 != after.GLO_STAWKI_Q2)
        GLO_STAWKI_Q2 = after.GLO_STAWKI_Q2;
}

// The snapshot owns what the pointer leads to. Do not keep the pointer across markStored() or
// startNew(), which may release the last reference to it.
const ReturnInHand *ReturnInHand::stored() const
{
    // A load of another declaration starts by naming its id: the old one's store is no longer this return's.
    return m_stored && m_stored->GLO_ID_DEKLARACJE_NAG == GLO_ID_DEKLARACJE_NAG ? m_stored.get() : nullptr;
}

void ReturnInHand::markStored()
{
    auto snapshot = std::make_shared<ReturnInHand>(*this);
    // The copy brought the previous snapshot along; dropping it keeps each save from holding the
    // whole chain of earlier ones in memory.
    snapshot->m_stored.reset();
    m_stored = std::move(snapshot);
}

// The assertion, active in debug builds, accepts the application's own thread, or any thread while
// no application object exists.
ReturnInHand &returnInHand()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static ReturnInHand hand;
    return hand;
}

// A version of 0 means that the template has no form of that kind. Template 13 gives "VAT-7K(3)"
// for VAT-7K, but an empty name for VAT-7D, whose column holds 0. An unknown template or kind ends
// at 0 as well.
QString formName(const QString &kind, int templateId)
{
    // The form versions of each template: VAT-7, VAT-7K and VAT-7D; VAT-UE and VAT-UEK.
    static const QHash<int, std::array<int, 3>> vat7{{1, {6, 0, 0}},    {11, {7, 1, 0}},  {12, {8, 2, 0}},  {13, {9, 3, 0}},
                                                     {14, {10, 4, 1}}, {15, {11, 5, 2}}, {16, {12, 6, 3}}, {17, {13, 7, 4}}};
    static const QHash<int, int> vatUe{{41, 1}, {42, 2}};
    const QString k = kind.trimmed();
    int version = 0;
    if (k == QLatin1String("VAT-UE") || k == QLatin1String("VAT-UEK"))
        version = vatUe.value(templateId);
    else if (const auto it = vat7.constFind(templateId); it != vat7.constEnd())
        version = k == QLatin1String("VAT-7") ? (*it)[0] : k == QLatin1String("VAT-7K") ? (*it)[1] : k == QLatin1String("VAT-7D") ? (*it)[2] : 0;
    return version > 0 ? QStringLiteral("%1(%2)").arg(k).arg(version) : QString();
}

// With a known form but period 0, the form name stands alone.
QString documentName(const ReturnInHand &hand)
{
    const QString kind = hand.kind.trimmed();
    const QString form = formName(kind, hand.GLO_ID_DEKLARACJE_WZORZEC);
    if (form.isEmpty() || hand.period == 0)
        return form;
    int year = 0, month = 0, day = 0;
    platform::text::Date::split(hand.period, &year, &month, &day);
    // A VAT-UE of template 41 is always quarterly; one of template 42 when it names no month.
    const bool statement = kind == kKindVatUe || kind == kKindVatUek;
    // Box 4 is trimmed because a blank one reads as two blanks. The test is reached just for
    // template 42, since a statement of any template but 41 and 42 has already returned with an
    // empty form.
    const bool quarterly =
        isQuarterlyKind(kind) || (statement && (hand.GLO_ID_DEKLARACJE_WZORZEC == 41 || hand.text(QStringLiteral("4")).trimmed().isEmpty()));
    // Integer division gives the quarter: months 7 to 9 all yield 3, as (7 - 1) / 3 + 1 and (9 -
    // 1) / 3 + 1 do.
    if (quarterly)
        return QStringLiteral("%1 %2 kwartał %3").arg(form).arg((month - 1) / 3 + 1).arg(year);
    return QStringLiteral("%1 %2.%3").arg(form).arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

QString documentName(const QString &part, const ReturnInHand &hand)
{
    const QString of = documentName(hand);
    return of.isEmpty() ? part : QStringLiteral("%1 do %2").arg(part, of);
}

namespace {

// "VAT-7(13)", "VAT-7(13) lub VAT-7K(7)", "VAT-7(10), VAT-7K(4) lub VAT-7D(1)".
QString listed(const QStringList &items)
{
    // value(0) returns an empty text for an empty list, where indexing would be out of range.
    if (items.size() < 2)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" lub ") + items.last();
}

// Chooses singular or plural by the count: 15 alone gives "wzór 15", and 15, 16, 17 give "wzory
// 15, 16 i 17".
QString templatesText(const QList<int> &templates)
{
    QStringList numbers;
    for (int t : templates)
        numbers << QString::number(t);
    if (numbers.size() < 2)
        return QStringLiteral("wzór ") + numbers.value(0);
    return QStringLiteral("wzory ") + numbers.mid(0, numbers.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" i ")
           + numbers.last();
}

// "VAT-7(11) lub VAT-7K(5) (wzór 15)".
QString formsText(const QList<int> &templates, const QStringList &kinds)
{
    // Goes template by template and leaves out pairs without a form. Templates 14 and 15 with
    // VAT-7 and VAT-7D give "VAT-7(10), VAT-7D(1), VAT-7(11) lub VAT-7D(2) (wzory 14 i 15)".
    QStringList forms;
    for (int t : templates)
        for (const QString &k : kinds)
            if (const QString form = formName(k, t); !form.isEmpty())
                forms << form;
    return QStringLiteral("%1 (%2)").arg(listed(forms), templatesText(templates));
}

// "VAT-7D(4) (wzór 17)".
QString formInHand(const QString &kind, int templateId)
{
    // Falls back to the bare kind when the template has no such form, and to "bez rodzaju" when
    // the kind is empty too, so the sentence always names something.
    const QString form = formName(kind, templateId);
    return QStringLiteral("%1 (wzór %2)").arg(form.isEmpty() ? (kind.isEmpty() ? QStringLiteral("bez rodzaju") : kind) : form).arg(templateId);
}

} // namespace

// Callers must test the optional itself, not the text: an empty text inside it means that no
// return is in hand and the entry may go on, while nullopt means refused. The message has already
// been shown by then.
std::optional<QString> kindForEntry(const ReturnInHand &hand, const HandEntry &entry)
{
    if (hand.GLO_ID_DEKLARACJE_WZORZEC == 0)
        return QString();
    const QString kind = hand.kind.trimmed();
    if (entry.templates.contains(hand.GLO_ID_DEKLARACJE_WZORZEC) && entry.kinds.contains(kind))
        return kind;
    platform::ui::information(QStringLiteral("W pamięci programu jest deklaracja %1, a %2 dotyczy deklaracji %3.|"
                                             "Otwórz właściwą deklarację w rejestrze deklaracji.")
                                  .arg(formInHand(kind, hand.GLO_ID_DEKLARACJE_WZORZEC), entry.what, formsText(entry.templates, entry.kinds)));
    return std::nullopt;
}

// Only builds the sentence; showing it is left to the caller.
QString savedElsewhere(const QString &kind, int templateId, const QList<int> &templates, const QStringList &kinds)
{
    return QStringLiteral("Deklaracji %1 nie można zapisać w tym oknie: zapisuje ono deklaracje %2.|"
                          "Otwórz tę deklarację w rejestrze deklaracji i zapisz ją w oknie jej wzoru.")
        .arg(formInHand(kind.trimmed(), templateId), formsText(templates, kinds));
}

std::optional<QString> kindForPrint(bool overprint, const QList<int> &templates, const QStringList &kinds)
{
    std::optional<QString> kind =
        kindForEntry(returnInHand(), {overprint ? QStringLiteral("ten nadruk") : QStringLiteral("ten wydruk"), templates, kinds});
    // Set on refusal alone, so a blank form or an accepted return leaves GLOBALRESPONSE as it was.
    if (!kind)
        vessa::GLOBALRESPONSE = vessa::RequestCancelled;
    return kind;
}

// Hands out the one shared list for reading and writing, under the same thread rule as
// returnInHand().
QList<PaymentListEntry> &GLO_ZAPLATY_Q()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static QList<PaymentListEntry> list;
    return list;
}

// Returns the two sums without touching GLO_ZAPLATY_Q, so filling that list is up to the caller.
// An SqlError is turned into the error text, while other exceptions pass through.
PaymentSums OBLICZ_SUME_ZAPLAT(platform::sql::Database &db, int firm, int period, int day, int user)
{
    PaymentSums sums;
    try {
        const platform::sql::Rows row = db.call(QStringLiteral("OBLICZ_SUME_ZAPLAT"), {firm, period, day, user});
        const QueryAnswer answer = QueryAnswer::of(row);
        sums.gross = answer.decimal(0);
        sums.vat = answer.decimal(1);
    } catch (const platform::sql::SqlError &e) {
        // failed() looks only at whether the text is empty, so a driver error without a text needs
        // a substitute, or the failure would pass for a sum of zero.
        sums.error = e.text().isEmpty() ? QStringLiteral("Nie udało się wyliczyć sumy zapłat.") : e.text();
    }
    return sums;
}

} // namespace kesta4::vat7
