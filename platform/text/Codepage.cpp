#include "Codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform::text {

namespace {
constexpr const char *kWindows1250 = "windows-1250";
}

QByteArray toWindows1250(const QString &text)
{
    QStringEncoder encoder(kWindows1250);
    return encoder.encode(text);
}

QString fromWindows1250(const QByteArray &bytes)
{
    QStringDecoder decoder(kWindows1250);
    return decoder.decode(bytes);
}

bool fitsWindows1250(const QString &text)
{
    return fromWindows1250(toWindows1250(text)) == text;
}

} // namespace platform::text
