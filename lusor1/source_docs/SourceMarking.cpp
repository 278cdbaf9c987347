/*
 * Supplies the document windows with three things: conditions as SQL text with bound values, the
 * user's marks on the server, and the addresses that tie tree nodes to their parents. Conditions
 * are joined with AND while their values are appended in the same order, which the placeholders
 * depend on. Marking runs through callbacks made by SourceMarks::browseMarks; single refusals are
 * counted there and wait until takeRefused collects them. assignAddresses must have numbered a
 * tree before nodeCondition can climb it, and both need the same length function.
 */
#include "SourceMarking.h"

#include "lusor1/common/Exports.h"
#include "lusor1/common/WindowServices.h"
#include "product/vessa/Vessa.h"

#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"

#include <cstdlib>

namespace lusor1 {

int GLO_ID_BROWSERA = 0;
// Date conditions apply when the mode is above 1; the two days below are then the inclusive ends
// of the range.
int GLO_ZAKRES_TRYB = 0;
int GLO_ZAKRES_OD = 0;
int GLO_ZAKRES_DO = 0;
QString GLO_ZAKRES_OPIS;

namespace {

// Kept per thread, so lastMarkError must be asked on the thread that made the call, before its
// next call clears the text.
thread_local QString t_lastMarkError;

// The element description of each browser's marks, which the quick posting
// selects them by (the server's mark procedure writes the same).
const char *markDescription(int browser)
{
    switch (browser) {
    case TradeBrowser:
        return "DH";
    case WarehouseBrowser:
        return "DM";
    case FinancialBrowser:
        return "DF";
    case CashBankBrowser:
        return "RKWB";
    // Without a description browseMarks offers no marking of a whole list in one statement.
    default:
        return nullptr;
    }
}

// The backslash is escaped first; done later, it would double those added for the percent sign and
// the underscore. "5%_a" becomes "5\%\_A", in capitals to match the UPPER in likeTest.
QString likePattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped.toUpper();
}

// column becomes part of the SQL itself and must be a name or expression; the pattern travels as a
// bound value.
SqlCondition likeTest(const QString &column, const QString &pattern)
{
    return {QStringLiteral("UPPER(%1) LIKE ? ESCAPE '\\'").arg(column), {pattern}};
}

// The server answers how many marks it holds for the element after the call.
bool callMarks(const QString &procedure, int browser, qint64 element, bool wantMarked)
{
    t_lastMarkError.clear();
    try {
        const auto rows = db().call(procedure, {vessa::DANE_ID_UZYTKOWNIKA_NR, browser, element});
        const bool marked = rows.value(0, 0).toInt() > 0;
        // Success is judged by the server's state, not by the call having run: marking answered
        // with 0, or unmarking answered with 1, counts as refused.
        if (marked != wantMarked) {
            t_lastMarkError = wantMarked ? QStringLiteral("Serwer nie zapisał zaznaczenia dokumentu %1.").arg(element)
                                         : QStringLiteral("Serwer nie usunął zaznaczenia dokumentu %1.").arg(element);
            return false;
        }
        return true;
    } catch (const platform::sql::SqlError &e) {
        t_lastMarkError = e.text();
        return false;
    }
}

} // namespace

// Removes spaces alone; tabs and line ends stay.
QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QList<DocumentTypeRow> documentTypeRows(const QList<QVariantList> &rows)
{
    QList<DocumentTypeRow> types;
    // QList::value answers an invalid value past the end, so a row with fewer columns gives empty
    // texts and zeros.
    for (const QVariantList &row : rows)
        types << DocumentTypeRow{withoutTrailingBlanks(row.value(0).toString()), withoutTrailingBlanks(row.value(1).toString()),
                                 withoutTrailingBlanks(row.value(2).toString()), row.value(3).toInt(), row.value(4).toLongLong()};
    return types;
}

// Puts the values in place of the placeholders, leaving a question mark inside quotes alone: "A=?
// AND B='?'" with 5 gives "A=5 AND B='?'". A doubled quote flips the state twice and so changes
// nothing.
QString SqlCondition::literalText() const
{
    QString result;
    int next = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c != QLatin1Char('?') || quoted) {
            result += c;
            continue;
        }
        const QVariant value = values.value(next++);
        // Integers are written bare; other types, fractions included, go through sqlLiteral as
        // text.
        const int type = value.typeId();
        const bool number = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
            || type == QMetaType::ULongLong;
        result += number ? QString::number(value.toLongLong()) : platform::sql::sqlLiteral(value.toString());
    }
    return result;
}

// No brackets are added. AND binds tighter than OR, so a part with OR at its top level has to
// bring its own.
QString DODAJKOMPONENTFILTRA(const QString &first, const QString &second)
{
    const QString a = withoutTrailingBlanks(first);
    const QString b = withoutTrailingBlanks(second);
    if (!a.isEmpty() && !b.isEmpty())
        return a + QStringLiteral(" AND ") + b;
    return a.isEmpty() ? b : a;
}

SqlCondition DODAJKOMPONENTFILTRA(const SqlCondition &first, const SqlCondition &second)
{
    if (first.isEmpty())
        return second.isEmpty() ? SqlCondition{} : SqlCondition{withoutTrailingBlanks(second.text), second.values};
    if (second.isEmpty())
        return {withoutTrailingBlanks(first.text), first.values};
    // The values must be added in the order of the texts, or the placeholders of the second part
    // would receive values of the first.
    return {DODAJKOMPONENTFILTRA(first.text, second.text), first.values + second.values};
}

SqlCondition containsText(const QString &column, const QString &text)
{
    return likeTest(column, QLatin1Char('%') + likePattern(text) + QLatin1Char('%'));
}

SqlCondition startsWithText(const QString &column, const QString &text)
{
    // A text "ab" gives the pattern "AB%"; containsText would give "%AB%".
    return likeTest(column, likePattern(text) + QLatin1Char('%'));
}

// False means refused or failed; lastMarkError then holds the reason.
bool VQ_ZAZNACZDOKSQL(int browser, qint64 element) { return callMarks(QStringLiteral("VQ_TlvZaznacz"), browser, element, true); }

bool VQ_ODZNACZDOKSQL(int browser, qint64 element) { return callMarks(QStringLiteral("VQ_TlvOdznacz"), browser, element, false); }

QString lastMarkError() { return t_lastMarkError; }

SourceMarks::SourceMarks(int browser) : m_browser(browser) {}

// The callbacks keep this pointer, so the object must stay alive and in place for as long as the
// list can mark.
platform::ui::BrowseMarks SourceMarks::browseMarks()
{
    platform::ui::BrowseMarks marks;
    marks.userId = vessa::DANE_ID_UZYTKOWNIKA_NR;
    marks.browserId = m_browser;
    // A refusal is counted, not thrown, so a run over several rows can go on. After three refusals
    // m_refused is 3 and m_reason holds the last one's text.
    auto refusedUnless = [this](bool done) {
        if (!done) {
            ++m_refused;
            m_reason = lastMarkError();
        }
    };
    marks.mark = [this, refusedUnless](qint64 element) { refusedUnless(VQ_ZAZNACZDOKSQL(m_browser, element)); };
    marks.unmark = [this, refusedUnless](qint64 element) { refusedUnless(VQ_ODZNACZDOKSQL(m_browser, element)); };
    // A whole list in one statement: the list's own select of its documents
    // (conditions the window builds, values bound), existing marks kept.
    if (const char *description = markDescription(m_browser))
        marks.markSelected = [this, description](const QString &idSelect, const QVariantList &values) {
            // idSelect must name its id column ZQ_ID. The placeholders here stand before those of
            // the inner select, hence mark comes before values when they are bound.
            const QString insert = QStringLiteral("INSERT INTO ZAZNACZENIE (ID_UZYTKOWNIKA, ID_BROWSERA, ID_ELEMENTU, OPIS_ELEMENTU) "
                                                  "SELECT ?, ?, ZQ_LIST.ZQ_ID, ? FROM (%1) ZQ_LIST WHERE ZQ_LIST.ZQ_ID IS NOT NULL")
                                       .arg(idSelect);
            const QVariantList mark{vessa::DANE_ID_UZYTKOWNIKA_NR, m_browser, QString::fromLatin1(description)};
            const QString keepingMarks = insert + QStringLiteral(" ON CONFLICT DO NOTHING");
            // SQLite's unit holds the write lock from its start: nothing marks meanwhile.
            if (db().isSqlite()) {
                db().exec(keepingMarks, mark + values);
                return;
            }
            // On PostgreSQL every row that ON CONFLICT writes costs about twice
            // a plain insert: the select leaves out the marks already there,
            // and only a mark that another session adds meanwhile sends the
            // statement again, under ON CONFLICT.
            try {
                // The attempt has a transaction of its own, which ends with the try block, before
                // the handler sends the second statement. PostgreSQL would refuse further
                // statements in a transaction where one has failed.
                platform::sql::Transaction attempt(db());
                // Continues the WHERE of insert. The mark's three values are bound twice, around
                // the list's own: a list with two values binds 3 + 2 + 3 = 8.
                db().exec(insert + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ZAZNACZENIE ZQ_MARK WHERE ZQ_MARK.ID_UZYTKOWNIKA=? AND "
                                                  "ZQ_MARK.ID_BROWSERA=? AND ZQ_MARK.ID_ELEMENTU=ZQ_LIST.ZQ_ID AND ZQ_MARK.OPIS_ELEMENTU=?)"),
                          mark + values + mark);
                attempt.commit();
            } catch (const platform::sql::SqlError &e) {
                // Other errors go on to the caller and are not counted in m_refused.
                if (!platform::sql::uniqueViolation(e))
                    throw;
                db().exec(keepingMarks, mark + values);
            }
        };
    marks.unmarkAll = [this] {
        try {
            db().call(QStringLiteral("KB_TlvOdznaczAll"), {vessa::DANE_ID_UZYTKOWNIKA_NR, m_browser});
        } catch (const platform::sql::SqlError &e) {
            // The failed call counts as one refusal, however many marks it concerned.
            ++m_refused;
            m_reason = e.text();
        }
    };
    return marks;
}

// Counts the user's marks under this browser, whether or not the list shows those documents now.
// An SqlError is passed on, so callers wrap the call in sqlGuard.
int SourceMarks::count() const
{
    return db()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM ZAZNACZENIE WHERE ID_UZYTKOWNIKA=? AND ID_BROWSERA=?"),
                {vessa::DANE_ID_UZYTKOWNIKA_NR, m_browser})
        .toInt();
}

// Reading resets both number and reason; reason may be null.
int SourceMarks::takeRefused(QString *reason)
{
    const int refused = m_refused;
    if (reason)
        *reason = m_reason;
    m_refused = 0;
    m_reason.clear();
    return refused;
}

// Address length for a level: here level 1 has one character, while in the warehouse numbering it
// has none and level 2 has one.
int tradeAddressLength(int level) { return level; }
int warehouseAddressLength(int level) { return level - 1; }

// Numbers the nodes from first up to but not including last. The character at the node's position
// counts siblings, starting at '!', the one after the blank. With tradeAddressLength, levels 1, 2,
// 2, 1 give the addresses !, !!, !" and ". Each call starts from an empty path.
void assignAddresses(QList<TreeNode> &tree, int first, int last, int (*length)(int level))
{
    QString path;
    int previous = 1;
    for (int i = first; i < last && i < tree.size(); ++i) {
        TreeNode &node = tree[i];
        const int level = std::abs(node.level);
        const int position = length(level);
        // Going back up cuts off the deeper characters; otherwise they would stay in the next
        // address and the count below it would not start anew.
        if (level < previous)
            path = path.left(position);
        previous = level;
        if (position < 1) {
            node.address.clear();
            continue;
        }
        // Blanks fill a skipped level: level 3 straight after level 1 gives "! !".
        QString address = path.leftJustified(std::max<int>(position, int(path.size())), QLatin1Char(' '));
        address[position - 1] = QChar(address[position - 1].unicode() == ' ' ? u'!' : address[position - 1].unicode() + 1);
        path = address;
        node.address = withoutTrailingBlanks(address);
    }
}

// Joins the node's definition with those of its ancestors, outermost first. For addresses !, !!
// and !!! the third node gives the first definition AND the second AND its own.
SqlCondition nodeCondition(const QList<TreeNode> &tree, int node, int (*prefix)(int level))
{
    if (node < 0 || node >= tree.size())
        return {};
    static const QString kPackaging = QStringLiteral("Opakowania");
    SqlCondition condition = tree[node].definition;
    const TreeNode *current = &tree[node];
    // A node without an address, or with the packaging address, stands alone and gets no
    // ancestor's condition.
    if (current->address.trimmed().isEmpty() || current->address == kPackaging)
        return condition;
    while (std::abs(current->level) > 1) {
        // Trailing blanks are dropped so that a skipped level still finds its ancestor: from "! !"
        // the prefix "! " becomes "!", the address of the level 1 node.
        const QString parentAddress = withoutTrailingBlanks(current->address.left(prefix(std::abs(current->level) - 1)));
        const TreeNode *parent = nullptr;
        // The first match wins; the node itself is passed over so that the climb cannot stop at
        // its own address.
        for (const TreeNode &candidate : tree)
            if (candidate.address != kPackaging && candidate.address == parentAddress && &candidate != current) {
                parent = &candidate;
                break;
            }
        // With no parent found, what has been joined so far is the answer.
        if (!parent)
            break;
        condition = DODAJKOMPONENTFILTRA(parent->definition, condition);
        current = parent;
    }
    return condition;
}

namespace {

using Args = QStringList;

// The exported call answers an empty text even when the mark is refused; the reason stays in
// lastMarkError. A missing or non-numeric argument is read as 0.
const ExportRegistrar exportMark(QStringLiteral("VQ_ZAZNACZDOKSQL"), {QStringLiteral("Przeglądarka"), QStringLiteral("Element")},
                                 [](const Args &a) {
                                     VQ_ZAZNACZDOKSQL(a.value(0).trimmed().toInt(), a.value(1).trimmed().toLongLong());
                                     return QString();
                                 });
const ExportRegistrar exportUnmark(QStringLiteral("VQ_ODZNACZDOKSQL"), {QStringLiteral("Przeglądarka"), QStringLiteral("Element")},
                                   [](const Args &a) {
                                       VQ_ODZNACZDOKSQL(a.value(0).trimmed().toInt(), a.value(1).trimmed().toLongLong());
                                       return QString();
                                   });
// Joins plain texts, so placeholders in them come without values.
const ExportRegistrar exportJoin(QStringLiteral("DODAJKOMPONENTFILTRA"), {QStringLiteral("Warunek 1"), QStringLiteral("Warunek 2")},
                                 [](const Args &a) { return DODAJKOMPONENTFILTRA(a.value(0), a.value(1)); });

} // namespace

} // namespace lusor1
