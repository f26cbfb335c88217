#include "foundation/AnsiCodePage.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

TEST(AnsiCodePage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = ansiToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(unicodeToAnsi(text), all);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x96), QChar(0x2013));
    EXPECT_EQ(text.at(0x81), QChar(0x81));
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
}

TEST(AnsiCodePage, MissingCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(unicodeToAnsi(QString::fromUtf8("a€Жb😀")), QByteArray("a\x80?b??"));
}
