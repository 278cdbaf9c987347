#pragma once

#include <QByteArray>
#include <QString>

namespace platform::text {

// Text is Unicode inside the program; files and XML of other programs are
// Windows-1250 at the edges.
QByteArray toWindows1250(const QString &text);
QString fromWindows1250(const QByteArray &bytes);
// Whether every character of the text has a Windows-1250 byte.
bool fitsWindows1250(const QString &text);

} // namespace platform::text
