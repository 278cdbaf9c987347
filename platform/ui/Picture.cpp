/*
 * Turns stored values into the text a picture asks for, and typed text back into values. Both
 * directions first sort the picture by its letter through pictureKind(), then share the same date
 * and time format builders, so text shown in a picture is read back by the same format first.
 * Dates travel as day numbers and times as integers, converted by the Date and Time helpers, while
 * amounts go through Decimal. No state is kept beyond the compiled expressions.
 */
#include "Picture.h"

#include "platform/text/Date.h"
#include "platform/text/Decimal.h"

#include <QDate>
#include <QRegularExpression>

namespace platform::ui {

using text::Date;
using text::Decimal;
using text::Time;

namespace {

// The defaults stand for a date picture that leaves a part out: "@d" gives style 6 with "/", and
// "@d10-" gives style 10 with "-".
struct DatePicture {
    int style = 6;
    QChar separator = QLatin1Char('/');
};

DatePicture datePicture(const QString &picture)
{
    static const QRegularExpression form(QStringLiteral("^@[dD](\\d*)([.\\-_`/]?)"));
    DatePicture result;
    const auto match = form.match(picture);
    if (!match.hasMatch())
        return result;
    if (!match.captured(1).isEmpty())
        result.style = match.captured(1).toInt();
    const QString sep = match.captured(2);
    if (sep == QLatin1String("_"))
        result.separator = QLatin1Char(' ');
    else if (sep == QLatin1String("`"))
        result.separator = QLatin1Char(',');
    else if (!sep.isEmpty())
        result.separator = sep.at(0);
    return result;
}

// Qt date formats of the numbered date styles; the system's short and long
// dates (17, 18) are the Polish ISO-like form.
QString dateFormat(const DatePicture &p)
{
    const QString s(p.separator);
    // Styles 11, 12, 17 and 18 ignore the separator. Style 6 and every number not listed take the
    // default, day, month and four-digit year.
    switch (p.style) {
    case 1: return QStringLiteral("MM") + s + QStringLiteral("dd") + s + QStringLiteral("yy");
    case 2: return QStringLiteral("MM") + s + QStringLiteral("dd") + s + QStringLiteral("yyyy");
    case 5: return QStringLiteral("dd") + s + QStringLiteral("MM") + s + QStringLiteral("yy");
    case 9: return QStringLiteral("yy") + s + QStringLiteral("MM") + s + QStringLiteral("dd");
    case 10: return QStringLiteral("yyyy") + s + QStringLiteral("MM") + s + QStringLiteral("dd");
    case 11: return QStringLiteral("yyMMdd");
    case 12: return QStringLiteral("yyyyMMdd");
    case 13: return QStringLiteral("MM") + s + QStringLiteral("yy");
    case 14: return QStringLiteral("MM") + s + QStringLiteral("yyyy");
    case 15: return QStringLiteral("yy") + s + QStringLiteral("MM");
    case 16: return QStringLiteral("yyyy") + s + QStringLiteral("MM");
    case 17:
    case 18: return QStringLiteral("yyyy-MM-dd");
    default: return QStringLiteral("dd") + s + QStringLiteral("MM") + s + QStringLiteral("yyyy");
    }
}

QString timeFormat(const QString &picture)
{
    static const QRegularExpression form(QStringLiteral("^@[tT](\\d*)"));
    const auto match = form.match(picture);
    // A picture without digits reads as style 0 and so shows hours and minutes; only styles 4 and
    // 6 add seconds.
    const int style = match.hasMatch() ? match.captured(1).toInt() : 1;
    return style == 4 || style == 6 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
}

// Text counts as a number here because amounts may be held as strings; a value of another type is
// shown as it stands instead of going through Decimal.
bool isNumberText(const QVariant &value)
{
    const auto type = value.metaType().id();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
        || type == QMetaType::ULongLong || type == QMetaType::Double || type == QMetaType::QString;
}

} // namespace

PictureKind pictureKind(const QString &picture)
{
    if (picture.size() < 2 || picture.at(0) != QLatin1Char('@'))
        return PictureKind::Other;
    switch (picture.at(1).toUpper().unicode()) {
    case 'S':
        return PictureKind::Text;
    case 'N':
    case 'E':
        return PictureKind::Number;
    case 'D':
        return PictureKind::Date;
    case 'T':
        return PictureKind::Time;
    default:
        return PictureKind::Other;
    }
}

int picturePlaces(const QString &picture)
{
    // Skips a sign or other characters before the width, and takes "`" as well as "." before the
    // places: "@n-12.2" captures 2. Without that part nothing matches and the answer is 0. A
    // larger figure is cut to the places Decimal can hold.
    static const QRegularExpression form(QStringLiteral("^@[nNeE][^.`\\d]*\\d*[.`](\\d+)"));
    const auto match = form.match(picture);
    return match.hasMatch() ? qMin(match.captured(1).toInt(), Decimal::kMaxPlaces) : 0;
}

QString formatByPicture(const QVariant &value, const QString &picture)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (pictureKind(picture)) {
    case PictureKind::Text:
        return value.toString();
    case PictureKind::Number:
        if (!isNumberText(value))
            return value.toString();
        return Decimal::fromVariant(value).format(picturePlaces(picture));
    case PictureKind::Date: {
        const int day = value.toInt();
        // Day 0 is an empty date and shows as blank; text that is no integer also becomes 0
        // through toInt().
        if (day == 0 || !Date::isValidDay(day))
            return {};
        return Date::toQDate(day).toString(dateFormat(datePicture(picture)));
    }
    case PictureKind::Time: {
        const int time = value.toInt();
        if (time <= 0)
            return {};
        return Time::toQTime(time).toString(timeFormat(picture));
    }
    case PictureKind::Other:
        break;
    }
    return value.toString();
}

Qt::Alignment pictureAlignment(const QString &picture)
{
    switch (pictureKind(picture)) {
    case PictureKind::Number:
    case PictureKind::Date:
    case PictureKind::Time:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant valueFromPicture(const QString &typed, const QString &picture)
{
    switch (pictureKind(picture)) {
    case PictureKind::Number: {
        const auto number = Decimal::parse(typed.trimmed());
        if (!number)
            return {};
        // With no decimal places the units are the number itself, so an integer is returned.
        // Otherwise the number goes back as text, which keeps its decimal digits exact where a
        // double could round them.
        if (number->places() == 0)
            return QVariant(number->units());
        return QVariant(number->toString());
    }
    case PictureKind::Date: {
        const QString text = typed.trimmed();
        // The picture's own format must come first, since the same text can fit several: under
        // "@d2" the text 01/02/2024 is 2 January, while the last fallback would read 1 February.
        // The fallbacks run in order only until one gives a valid date.
        QDate date = QDate::fromString(text, dateFormat(datePicture(picture)));
        for (const char *format : {"dd.MM.yyyy", "yyyy-MM-dd", "dd-MM-yyyy", "dd/MM/yyyy"}) {
            if (date.isValid())
                break;
            date = QDate::fromString(text, QString::fromLatin1(format));
        }
        if (!date.isValid())
            return {};
        return QVariant(qlonglong(Date::fromQDate(date)));
    }
    case PictureKind::Time: {
        QTime time = QTime::fromString(typed.trimmed(), timeFormat(picture));
        // Lets a time be typed without seconds or a leading zero: under "@t4" the text 8:30 fails
        // the first format and is read here as 08:30:00.
        if (!time.isValid())
            time = QTime::fromString(typed.trimmed(), QStringLiteral("H:mm"));
        if (!time.isValid())
            return {};
        return QVariant(qlonglong(Time::fromQTime(time)));
    }
    default:
        return QVariant(typed);
    }
}

} // namespace platform::ui
