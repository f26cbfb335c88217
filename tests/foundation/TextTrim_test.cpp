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

// File names are capped in bytes, not characters: the cut keeps the longest start that fits and never
// splits what a reader sees as one character.
TEST(TextTrim, AByteLimitCutsBetweenWholeCharacters)
{
    const QString cyrillic = QString(300, QChar(0x0416)); // 2 bytes each in UTF-8
    const QString cjk = QString(86, QChar(0x6F22)); // 3 bytes each
    QString emoji; // 4 bytes each, a surrogate pair in UTF-16
    for (int i = 0; i < 70; ++i)
        emoji += QStringLiteral("\U0001F600");
    const QString accented = QString(84, QChar(u'e')) + QStringLiteral("e\u0301\u0301x"); // e with two marks
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA"); // one flag of two regional letters
    struct Case {
        const char* name;
        QString text;
        qsizetype limit;
        QString expected;
    };
    const Case cases[] = {
        { "empty", QString(), 255, QString() },
        { "no room", QStringLiteral("abc"), 0, QString() },
        { "ASCII exactly at the limit", QString(255, u'a'), 255, QString(255, u'a') },
        { "ASCII one over", QString(256, u'a'), 255, QString(255, u'a') },
        { "300 Cyrillic letters", cyrillic, 255, cyrillic.left(127) },
        { "Cyrillic exactly at the limit", cyrillic.left(127), 254, cyrillic.left(127) },
        { "86 CJK characters", cjk, 255, cjk.left(85) },
        { "CJK exactly at the limit", cjk.left(85), 255, cjk.left(85) },
        { "emoji pairs stay whole", emoji, 255, emoji.left(2 * 63) },
        { "one byte short of an emoji", QStringLiteral("a\U0001F600"), 4, QStringLiteral("a") },
        { "mixed", QStringLiteral("ab\u0416\u6F22\U0001F600c"), 9, QStringLiteral("ab\u0416\u6F22") },
        { "combining marks go with their letter", accented, 88, QString(84, QChar(u'e')) },
        { "the whole sequence when it fits", accented, 89, accented.chopped(1) },
        { "a flag is one character", QStringLiteral("x") + flag, 8, QStringLiteral("x") },
        { "a whole flag", QStringLiteral("x") + flag + QStringLiteral("y"), 9, QStringLiteral("x") + flag },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = trimToUtf8Bytes(c.text, c.limit);
        EXPECT_EQ(cut, c.expected);
        EXPECT_LE(cut.toUtf8().size(), c.limit);
    }
}
