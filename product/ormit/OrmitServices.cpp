// The function library's look-ups, text helpers and small window services.
#include "Ormit.h"

#include "product/vessa/Vessa.h"

#include "platform/settings/INIClass.h"
#include "platform/sql/Database.h"
#include "platform/text/Date.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ormit {

using platform::sql::Database;
using platform::sql::SqlError;
using platform::text::Date;

namespace {

// The look-ups answer with an empty text when the database cannot: the
// callers show what they get.
QVariant lookUp(const QString &sql, const QVariantList &values)
{
    // No connection and a failed query both come back as an invalid QVariant, so a caller that
    // finds no value cannot tell which of the two happened.
    Database *db = Database::current();
    if (!db)
        return {};
    try {
        return db->scalar(sql, values);
    } catch (const SqlError &) {
        return {};
    }
}

// Answers 0 for a day that Date::split refuses and leaves *year untouched then, so test the result
// before using the year.
int monthOf(int day, int *year = nullptr)
{
    int y = 0, m = 0, d = 0;
    if (!Date::split(day, &y, &m, &d))
        return 0;
    if (year)
        *year = y;
    return m;
}

} // namespace

// Works in two steps: first the office's id, then what the caller wants of it: 0 gives the id
// itself, 1 the name, 2 the code. With office 0 the id comes from the current firm's 'US' row with
// the latest DATA_OD not after day. Any other what, or no id, gives an empty text.
QString USTAL_URZAD_SKARBOWY(int what, int day, int office)
{
    QVariant row;
    // A given office is looked up by its row id alone; neither the firm, the type nor the day
    // takes part in the choice.
    if (office != 0)
        row = lookUp(QStringLiteral("SELECT ID_URZEDU FROM URZEDY_FIRMY WHERE ID_URZEDY_FIRMY = ?"), {office});
    else
        row = lookUp(QStringLiteral("SELECT ID_URZEDU FROM URZEDY_FIRMY WHERE ID_FIRMY = ? AND TYP_URZEDU = 'US' AND DATA_OD <= ? "
                                    "ORDER BY DATA_OD DESC, ID_URZEDY_FIRMY DESC LIMIT 1"),
                     {vessa::DANE_ID_FIRMY, day});
    // Stops here so that the name and code look-ups are not run with a null id.
    if (row.isNull())
        return {};
    switch (what) {
    case 0:
        return row.toString();
    case 1:
        return lookUp(QStringLiteral("SELECT NAZWA FROM URZEDY WHERE ID_URZEDU = ?"), {row}).toString();
    case 2:
        return lookUp(QStringLiteral("SELECT KOD_URZEDU FROM URZEDY WHERE ID_URZEDU = ?"), {row}).toString().trimmed();
    default:
        return {};
    }
}

// Finds the newest update of one register type in the month that holds day, shown like "05-03-2024
// 14:30 (USER)". A refused day, no database, an SQL error and no matching row all give the same
// "brak aktualizacji".
QString INFO_AKTUALIZACJA_VAT(const QString &registerType, int day)
{
    int year = 0;
    const int month = monthOf(day, &year);
    if (month == 0)
        return QStringLiteral("brak aktualizacji");
    Database *db = Database::current();
    if (!db)
        return QStringLiteral("brak aktualizacji");
    try {
        // BETWEEN includes both ends, so the last day comes from daysInMonth: any day in February
        // 2024 searches from the 1st to the 29th. The register type is trimmed and upper-cased
        // only on this side; the stored TYP_REJESTRU is compared as it is.
        const auto rows = db->select(QStringLiteral("SELECT DATA, CZAS, UZYTKOWNIK FROM VAT_AKTUALIZACJA WHERE ID_FIRMY = ? "
                                                    "AND TYP_REJESTRU = ? AND DATA_OKRESU BETWEEN ? AND ? "
                                                    "ORDER BY DATA DESC, CZAS DESC, ID_AKTUALIZACJI DESC LIMIT 1"),
                                     {vessa::DANE_ID_FIRMY, registerType.trimmed().toUpper(), Date::fromYmd(year, month, 1),
                                      Date::fromYmd(year, month, Date::toQDate(Date::fromYmd(year, month, 1)).daysInMonth())});
        if (rows.isEmpty())
            return QStringLiteral("brak aktualizacji");
        const QDate date = Date::toQDate(rows.value(0, 0).toInt());
        const QTime time = platform::text::Time::toQTime(rows.value(0, 1).toInt());
        QString text = date.toString(QStringLiteral("dd-MM-yyyy"));
        // An invalid time is left out and the date stands alone; the user is left out likewise
        // when blank.
        if (time.isValid())
            text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm"));
        const QString user = rows.value(0, 2).toString().trimmed();
        if (!user.isEmpty())
            text += QStringLiteral(" (%1)").arg(user);
        return text;
    } catch (const SqlError &) {
        return QStringLiteral("brak aktualizacji");
    }
}

// The answer is reversed from a usual yes or no: 0 means the user holds the right, 1 that he does
// not. A failed look-up converts to 0 rows and so answers 1, the same as a missing right.
int SPR_UPRAWNIENIA(const QString &right)
{
    const QVariant held = lookUp(QStringLiteral("SELECT COUNT(*) FROM UPRAWNIENIA_UZYTKOWNIKA WHERE ID_UZYTKOWNIKA = ? "
                                                "AND KOD_UPRAWNIENIA = ?"),
                                 {vessa::DANE_ID_UZYTKOWNIKA_NR, right.trimmed()});
    return held.toInt() > 0 ? 0 : 1;
}

QString ZAMIEN_ZNAK(const QString &text, const QString &from, const QString &to)
{
    // QString::replace with an empty search text would insert the new text around every character,
    // so the input is handed back unchanged.
    if (from.isEmpty())
        return text;
    QString result = text;
    return result.replace(from, to);
}

// Keeps only the digits 0 to 9: "PL 123-45" gives "12345". The range test also drops the digits of
// other scripts, which QChar::isDigit would let through.
QString OPUSC_ALFANUMERYCZNE(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// Shortens to at most width characters, ending before a separator where one is found. "ab cd ef"
// with width 4 and a blank looks at "ab cd", finds the blank at 2 and gives "ab"; with width 5 it
// gives "ab cd".
QString STRING_CUT(const QString &text, int width, const QString &separator)
{
    if (width <= 0)
        return {};
    if (text.size() <= width)
        return text;
    if (!separator.isEmpty()) {
        // The separator may stand right after the last character that fits.
        const qsizetype at = text.left(width + separator.size()).lastIndexOf(separator);
        // A separator at position 0 would leave an empty text, so that case falls through to the
        // plain cut at width.
        if (at > 0)
            return text.left(at);
    }
    return text.left(width);
}

// Copies the filter without its record prefixes and leaves quoted text alone: "KON:NAZWA = 'A:B'"
// becomes "NAZWA = 'A:B'".
QString WYTNIJ_PREFIX(const QString &filter)
{
    QString result;
    result.reserve(filter.size());
    bool quoted = false;
    qsizetype i = 0;
    while (i < filter.size()) {
        const QChar c = filter[i];
        if (c == QLatin1Char('\'')) {
            // A doubled quote inside a literal flips the flag twice, so the scan is still inside
            // the literal after it.
            quoted = !quoted;
            result += c;
            ++i;
            continue;
        }
        // A name starts only where no letter, digit or underscore stands before it; the letters in
        // "1abc:x" are therefore copied one by one and "abc:" is not taken for a prefix.
        if (!quoted && (c.isLetter() || c == QLatin1Char('_'))
            && (i == 0 || !(filter[i - 1].isLetterOrNumber() || filter[i - 1] == QLatin1Char('_')))) {
            qsizetype end = i;
            while (end < filter.size() && (filter[end].isLetterOrNumber() || filter[end] == QLatin1Char('_')))
                ++end;
            // "PREFIX:" directly followed by a name is a record prefix.
            if (end + 1 < filter.size() && filter[end] == QLatin1Char(':')
                && (filter[end + 1].isLetter() || filter[end + 1] == QLatin1Char('_'))) {
                // Skips the name and its colon without copying them. The next round starts at the
                // following name, so "A:B:C" loses both prefixes and becomes "C", while "A:1"
                // stays whole because a digit follows the colon.
                i = end + 1;
                continue;
            }
            result += filter.mid(i, end - i);
            i = end;
            continue;
        }
        result += c;
        ++i;
    }
    return result;
}

// The year has no effect on the result; a month outside 1 to 12 gives an empty text.
QString NAZWA_MIESIACA(int month, int year)
{
    Q_UNUSED(year);
    static const char *const names[] = {"Styczeń", "Luty",     "Marzec",   "Kwiecień", "Maj",        "Czerwiec",
                                        "Lipiec",  "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf8(names[month - 1]);
}

// Tabs and line ends are control characters too and go without a blank in their place: "a", a line
// feed and "b" become "ab".
QString USUN_ZNAKI_STERUJACE(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (c.category() != QChar::Other_Control)
            result += c;
    return result;
}

// Drops the forbidden characters instead of replacing them, so "FV/12:2024" becomes "FV122024" and
// different texts can end up as the same name. Trimming comes last because a removal can bring a
// blank to either end. The result may be empty.
QString CLEARFORFILENAME(const QString &text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString result;
    for (QChar c : USUN_ZNAKI_STERUJACE(text))
        if (!forbidden.contains(c))
            result += c;
    return result.trimmed();
}

namespace {
// Returns a reference to the one stored picker, so that setCalendarPicker writes the same object
// that KALENDARZ reads.
CalendarPicker &calendarPicker()
{
    static CalendarPicker picker;
    return picker;
}

// Takes and returns the day as a number in text form, and blocks until the dialog is closed.
QString realCalendar(int x, int y, const QString &day)
{
    const int current = day.trimmed().toInt();
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Kalendarz"));
    // The calendar, buttons and layout belong to the dialog, which stands on the stack and deletes
    // them on return.
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    // A day that is refused leaves the calendar on its own default, today's date.
    if (Date::isValidDay(current))
        calendar->setSelectedDate(Date::toQDate(current));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a date, by double click or Enter, closes the dialog just as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    dialog.move(x, y);
    // On cancel the caller gets its own text back exactly as passed, not the trimmed number.
    if (dialog.exec() != QDialog::Accepted)
        return day;
    return QString::number(Date::fromQDate(calendar->selectedDate()));
}
} // namespace

// An installed picker takes over the whole call, so no dialog opens; without one the real calendar
// is shown.
QString KALENDARZ(int x, int y, const QString &day)
{
    if (calendarPicker())
        return calendarPicker()(x, y, day);
    return realCalendar(x, y, day);
}

// Replaces the earlier picker; passing an empty one brings the real calendar back.
void setCalendarPicker(CalendarPicker picker) { calendarPicker() = std::move(picker); }

// The standard maximise is what MAKSYMALIZUJ already answers; nothing to switch off.
void MAKSYMALIZACJAOFF() {}

// Mode 1 loads the window's settings into the globals, mode 2 writes the globals back, and any
// other mode changes nothing. Each window number has its own section, "KonfiguracjaOkna12" for
// window 12.
void KONFIGURACJA_OKNA_PUNKTY(int mode, int window, int width, int height)
{
    platform::settings::INIClass settings;
    settings.init(vessa::GGG_SCIEZKA_SET);
    const QString section = QStringLiteral("KonfiguracjaOkna%1").arg(window);
    struct Value {
        const char *key;
        int *global;
        int fallback;
    };
    // Both modes walk this one table, so a new setting needs only a new row. The fallbacks count
    // only when loading: a window of 1000 by 700 gets its splits at 250 and 350.
    const Value values[] = {
        {"SortowanieLp", &vessa::GGG_SORTOWANIE_LP, 0},         {"SortowanieKierunek", &vessa::GGG_SORTOWANIE_DIR, 0},
        {"SortowanieIntu", &vessa::GGG_SORTOWANIE_INTU, 0},     {"PodzialPionowy", &vessa::GGG_VSPLITPOS, width / 4},
        {"PodzialPoziomy", &vessa::GGG_HSPLITPOS, height / 2},
    };
    if (mode == 1) {
        for (const Value &v : values) {
            // The flag tells a stored 0, which is kept, from a missing or unreadable value, which
            // takes the fallback.
            bool ok = false;
            const int stored = settings.fetch(section, QString::fromLatin1(v.key)).toInt(&ok);
            *v.global = ok ? stored : v.fallback;
        }
    } else if (mode == 2) {
        for (const Value &v : values)
            settings.update(section, QString::fromLatin1(v.key), QString::number(*v.global));
        settings.sync();
    }
}

namespace {
// Does nothing when no widget has the focus or the focused one is not a QLineEdit, since the cast
// then gives null.
void selectFocusedEntry()
{
    if (auto *entry = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        entry->selectAll();
}
} // namespace

void SELECT_KEYBOARD(const QString &picture)
{
    Q_UNUSED(picture);
    selectFocusedEntry();
}

void SELECT_MOUSELEFT(const QString &picture)
{
    Q_UNUSED(picture);
    selectFocusedEntry();
}

} // namespace ormit
