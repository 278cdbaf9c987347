#pragma once

#include <QString>
#include <QVariant>

#include <Qt>

namespace platform::ui {

// The display pictures of list columns: "@s30" texts, "@n-12.2" numbers
// (amounts as Decimal, shown "1 234,56"), "@d6" / "@d17" dates held as day
// numbers, "@t1" / "@t4" times in hundredths of a second. Anything else shows
// the value as it stands.
enum class PictureKind { Text, Number, Date, Time, Other };

PictureKind pictureKind(const QString &picture);
// Decimal places of a number picture ("@n12.2" → 2, "@n10" → 0).
int picturePlaces(const QString &picture);
QString formatByPicture(const QVariant &value, const QString &picture);
// Numbers and dates to the right, the rest to the left.
Qt::Alignment pictureAlignment(const QString &picture);
// What a person typed, as a value comparable with the column's data: a day
// number for dates, a number for numbers, the text otherwise. An invalid
// QVariant when the text cannot be read in that picture.
QVariant valueFromPicture(const QString &typed, const QString &picture);

} // namespace platform::ui
