/*
 * Converts between the program's text and Windows-1250 bytes. Encoding goes through a Qt encoder,
 * decoding through a 256-entry table that later calls share. The fit test is one trip through
 * both.
 */
#include "Codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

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
    // One byte is one character: a table built once spares opening the
    // converter for every line of a large file.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t;
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        QStringDecoder decoder(kWindows1250);
        const QString decoded = decoder.decode(all);
        // Unless decoding yields exactly 256 characters, each byte becomes the code point of its
        // own number, so 0x41 still reads as A.
        for (int b = 0; b < 256; ++b)
            t[b] = decoded.size() == 256 ? decoded.at(b) : QChar(b);
        return t;
    }();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = table[static_cast<unsigned char>(bytes[i])];
    return text;
}

bool fitsWindows1250(const QString &text)
{
    // A character without a byte does not survive the round trip, so the texts differ.
    return fromWindows1250(toWindows1250(text)) == text;
}

} // namespace platform::text
