/*
 * Checks that Polish letters map to their Windows-1250 bytes and come back unchanged, and that
 * text the code page cannot hold is detected.
 */
#include "platform/text/Codepage.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(CodepageTest, PolishLettersRoundTripThroughWindows1250)
{
    const QString text = QStringLiteral("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ");
    const QByteArray bytes = toWindows1250(text);
    // Equal sizes mean one byte per letter, as each letter here is one UTF-16 unit.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(QByteArray(bytes.constData() + 2, 1).toHex(), QByteArray("bf")); // ż
    EXPECT_EQ(static_cast<unsigned char>(toWindows1250(QStringLiteral("ą"))[0]), 0xB9);
    EXPECT_EQ(static_cast<unsigned char>(toWindows1250(QStringLiteral("Ś"))[0]), 0x8C);
    EXPECT_EQ(fromWindows1250(bytes), text);
    EXPECT_TRUE(fitsWindows1250(text));
    EXPECT_FALSE(fitsWindows1250(QStringLiteral("日本")));
}
