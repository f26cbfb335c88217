#include "foundation/TextTrim.h"

#include <gtest/gtest.h>

TEST(TextTrim, DropsEverythingUpToTheBlankAndNothingAbove)
{
    struct Case {
        QString text;
        QString both;
        QString right;
    };
    const Case cases[] = {
        {QStringLiteral(""), QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral(" \t\r\n"), QStringLiteral(""), QStringLiteral("")},
        {QString(QChar(0)) + QStringLiteral("a b") + QChar(0) + QChar(0x1F), QStringLiteral("a b"),
            QString(QChar(0)) + QStringLiteral("a b")},
        // U+00A0 and U+3000 are white space to Qt but not to the system's trim.
        {QStringLiteral("\u00A0x\u3000 "), QStringLiteral("\u00A0x\u3000"), QStringLiteral("\u00A0x\u3000")},
        {QStringLiteral("!"), QStringLiteral("!"), QStringLiteral("!")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimBlanks(c.text), c.both) << c.text.toStdString();
        EXPECT_EQ(trimBlanksRight(c.text), c.right) << c.text.toStdString();
    }
}
