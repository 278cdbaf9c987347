/*
 * Offers text and date helpers, then registers them under their names as functions that take and
 * return texts. Several ignore trailing blanks by way of clipped, and several cut their result to
 * a fixed length, so long input is shortened without any error. The helpers share no changing
 * state. The registrations at the end are namespace-scope objects, built during static
 * initialisation, and their lambdas only convert arguments and results.
 */
#include "TextUtilities.h"

#include "Exports.h"

#include "platform/text/Codepage.h"
#include "platform/text/Date.h"

#include <QDate>

#include <array>

namespace lusor1 {

namespace {

constexpr QChar kBlank = QLatin1Char(' ');
constexpr QChar kApostrophe = QLatin1Char('\'');
constexpr QChar kNoBreakSpace = QChar(0x00A0);

// Mazovia byte → Windows-1250 byte of the Polish letters, and the apostrophe.
constexpr struct {
    unsigned char mazovia;
    unsigned char windows;
} kMazoviaTable[] = {
    {143, 165}, {149, 198}, {144, 202}, {156, 163}, {165, 209}, {163, 211}, {152, 140}, {160, 143}, {161, 175},
    {134, 185}, {141, 230}, {145, 234}, {146, 179}, {164, 241}, {162, 243}, {158, 156}, {166, 159}, {167, 191},
    {39, 95},
};

// Comparison of one character with a text as the runtime compares texts:
// trailing blanks do not count.
bool sameIgnoringTrailingBlanks(QChar c, const QString &clippedOther)
{
    // A blank matches only an empty clipped text, since clipping has already reduced " " to "".
    // Any other character needs a text of exactly that one character, so "AB" never matches.
    return c == kBlank ? clippedOther.isEmpty() : (clippedOther.size() == 1 && clippedOther.at(0) == c);
}

QString withoutCharacters(const QString &text, auto drop)
{
    QString result;
    for (QChar c : clipped(text))
        if (!drop(c))
            result.append(c);
    // The limit applies after the dropping, so removed characters do not use up any of the 254.
    return result.left(254);
}

// Reads a part of a date: digits only (blanks around allowed); -1 otherwise.
int datePart(const QString &text)
{
    const QString part = text.trimmed();
    if (part.isEmpty())
        return -1;
    // Signs are refused along with letters, so -1 cannot come from the input and clearly marks a
    // failure. DEFORMAT_DATY passes at most four characters, which keeps toInt in range.
    for (QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return part.toInt();
}

} // namespace

QString clipped(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == kBlank)
        --end;
    return text.left(end);
}

QString MAZOVIATOWINDOWS(QByteArrayView mazoviaBytes)
{
    // Built once, on the first call. Bytes not listed in kMazoviaTable map to themselves.
    static const auto table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = char(b);
        for (const auto &entry : kMazoviaTable)
            t[entry.mazovia] = char(entry.windows);
        return t;
    }();
    QByteArray windows(mazoviaBytes.size(), Qt::Uninitialized);
    // The cast matters where char is signed: a byte of 128 or more would otherwise become a
    // negative index.
    for (qsizetype i = 0; i < mazoviaBytes.size(); ++i)
        windows[i] = table[static_cast<unsigned char>(mazoviaBytes[i])];
    return platform::text::fromWindows1250(windows);
}

QString OPUSC_SKOBKI(const QString &text)
{
    return withoutCharacters(text, [](QChar c) { return c == kApostrophe; });
}

QString OPUSC_SPACJE(const QString &text)
{
    // Removes blanks inside the text as well as around it, no-break spaces included: " 12 345"
    // becomes "12345".
    return withoutCharacters(text, [](QChar c) { return c == kBlank || c == kNoBreakSpace; });
}

// Doubles apostrophes for use inside a quoted literal and leaves the enclosing quotes to the
// caller: "a'b" becomes "a''b".
QString DODAWANIECIAPKOW(const QString &text)
{
    constexpr qsizetype kLimit = 999;
    QString result;
    for (QChar c : QStringView(text).left(kLimit)) {
        // With 998 characters already written, an apostrophe would need 1000, so the result ends
        // at 998.
        const qsizetype needed = c == kApostrophe ? 2 : 1;
        if (result.size() + needed > kLimit)
            break; // a pair that does not fit goes whole, or the literal would end open
        result.append(c);
        if (c == kApostrophe)
            result.append(kApostrophe);
    }
    return result;
}

QString ZMIEN_ZNAKI(const QString &text, const QString &from, const QString &to)
{
    constexpr qsizetype kLimit = 500;
    // Only the first character of from is searched for. An empty or blank from matches blanks, and
    // an empty replacement deletes: "a b" with both empty gives "ab".
    const QString find = clipped(from).left(1);
    const QString replacement = clipped(to).left(2);
    const QString source = clipped(text).left(kLimit);
    QString result;
    for (QChar c : source) {
        const bool match = sameIgnoringTrailingBlanks(c, find);
        const qsizetype needed = match ? replacement.size() : 1;
        if (result.size() + needed > kLimit)
            break; // as in DODAWANIECIAPKOW: a doubled apostrophe is never cut in half
        if (match)
            result.append(replacement);
        else
            result.append(c);
    }
    return result;
}

QString REPLACEPROCALL(const QString &text, const QString &find, const QString &repl)
{
    constexpr qsizetype kLimit = 299999;
    const QString source = text.left(kLimit);
    // Trailing blanks of the pattern do not count, so a pattern made only of blanks finds nothing
    // and the text comes back unchanged. The replacement is used as given.
    const QString pattern = clipped(find);
    QString result = source;
    if (pattern.isEmpty())
        return result;
    // From the right, in the text as given: a replacement is never searched again.
    qsizetype from = clipped(source).size() - 1;
    // The check also keeps a negative start from lastIndexOf, which would count it from the end of
    // the text.
    while (from >= 0) {
        const qsizetype at = source.lastIndexOf(pattern, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        // Positions found in source stay valid in result, because only text to the right of them
        // has changed so far.
        result.replace(at, pattern.size(), repl);
        // The next match must end before this one begins. In "aaa" the pattern "aa" is found at 1,
        // from becomes -1 and the first "a" stays.
        from = at - pattern.size();
    }
    return result.left(kLimit);
}

void REPLACETEXT(QString &text, const QString &find, const QString &repl, bool caseSensitive)
{
    // An empty find is skipped because QString::replace would insert the replacement between the
    // characters. Unlike in REPLACEPROCALL, find is not clipped, so blanks can be replaced. The
    // caller's text loses its trailing blanks in either case.
    if (!find.isEmpty())
        text.replace(find, repl, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    text = clipped(text);
}

int CHARINSTRING(const QString &text, const QString &character)
{
    const QString wanted = clipped(character);
    int count = 0;
    // The text is not clipped, so its trailing blanks count too: "a b " with an empty character
    // gives 2. A character argument longer than one after clipping gives 0.
    for (QChar c : text)
        if (sameIgnoringTrailingBlanks(c, wanted))
            ++count;
    return count;
}

// Returns 1 as soon as one of chars occurs in text, with case respected, and 0 when either is
// empty.
int CONTAINS(const QString &chars, const QString &text)
{
    for (QChar c : chars)
        if (text.contains(c))
            return 1;
    return 0;
}

int DEFORMAT_DATY(const QString &text)
{
    const QString date = text.left(19);
    // Day, month and year are taken from positions 0, 3 and 6, and the separators are not looked
    // at: "05-11-2023" and "05.11.2023" read alike.
    const int day = datePart(date.mid(0, 2));
    const int month = datePart(date.mid(3, 2));
    const int year = datePart(date.mid(6, 4));
    if (day < 0 || month < 0 || year < 0)
        return 0;
    // Text that is no valid date gives no date rather than a rolled-over day.
    return platform::text::Date::fromYmd(year, month, day);
}

QString FORMAT_DATY(int day)
{
    const QDate date = platform::text::Date::toQDate(day);
    if (!date.isValid())
        return {};
    // Day and month are padded to two digits and the year to four, the layout DEFORMAT_DATY reads
    // back: 5 March 2024 gives "05-03-2024".
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

namespace {

using Args = QStringList;

// The host's menu passes texts; a Mazovia text comes in as one character per byte.
const ExportRegistrar exportMazovia(QStringLiteral("MAZOVIATOWINDOWS"), {QStringLiteral("Tekst")},
                                    [](const Args &a) { return MAZOVIATOWINDOWS(a.value(0).toLatin1()); });
// value(0) gives an empty text when the argument is absent, so a short argument list does not read
// out of range.
const ExportRegistrar exportSkobki(QStringLiteral("OPUSC_SKOBKI"), {QStringLiteral("Tekst")},
                                   [](const Args &a) { return OPUSC_SKOBKI(a.value(0)); });
const ExportRegistrar exportSpacje(QStringLiteral("OPUSC_SPACJE"), {QStringLiteral("Tekst")},
                                   [](const Args &a) { return OPUSC_SPACJE(a.value(0)); });
const ExportRegistrar exportCiapki(QStringLiteral("DODAWANIECIAPKOW"), {QStringLiteral("Tekst")},
                                   [](const Args &a) { return DODAWANIECIAPKOW(a.value(0)); });
const ExportRegistrar exportZmienZnaki(QStringLiteral("ZMIEN_ZNAKI"),
                                       {QStringLiteral("Tekst"), QStringLiteral("Znak"), QStringLiteral("Zamiana")},
                                       [](const Args &a) { return ZMIEN_ZNAKI(a.value(0), a.value(1), a.value(2)); });
const ExportRegistrar exportReplaceProcAll(QStringLiteral("REPLACEPROCALL"),
                                           {QStringLiteral("Tekst"), QStringLiteral("Szukany"), QStringLiteral("Zamiana")},
                                           [](const Args &a) { return REPLACEPROCALL(a.value(0), a.value(1), a.value(2)); });
const ExportRegistrar exportReplaceText(QStringLiteral("REPLACETEXT"),
                                        {QStringLiteral("Tekst"), QStringLiteral("Szukany"), QStringLiteral("Zamiana"),
                                         QStringLiteral("Z rozróżnieniem wielkości liter (0/1)")},
                                        [](const Args &a) {
                                            // REPLACETEXT changes its argument in place, so the
                                            // lambda works on a copy and returns that.
                                            QString text = a.value(0);
                                            // A flag that is empty or not a number converts to 0
                                            // and therefore ignores case.
                                            REPLACETEXT(text, a.value(1), a.value(2), a.value(3).trimmed().toInt() != 0);
                                            return text;
                                        });
const ExportRegistrar exportCharInString(QStringLiteral("CHARINSTRING"), {QStringLiteral("Tekst"), QStringLiteral("Znak")},
                                         [](const Args &a) { return QString::number(CHARINSTRING(a.value(0), a.value(1))); });
const ExportRegistrar exportContains(QStringLiteral("CONTAINS"), {QStringLiteral("Znaki"), QStringLiteral("Tekst")},
                                     [](const Args &a) { return QString::number(CONTAINS(a.value(0), a.value(1))); });
const ExportRegistrar exportDeformat(QStringLiteral("DEFORMAT_DATY"), {QStringLiteral("Data (DD-MM-RRRR)")},
                                     [](const Args &a) { return QString::number(DEFORMAT_DATY(a.value(0))); });
// Text that is not a number converts to 0, so FORMAT_DATY is then asked for day 0.
const ExportRegistrar exportFormat(QStringLiteral("FORMAT_DATY"), {QStringLiteral("Numer dnia")},
                                   [](const Args &a) { return FORMAT_DATY(a.value(0).trimmed().toInt()); });

} // namespace

} // namespace lusor1
