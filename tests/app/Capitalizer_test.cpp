#include "GridTestSupport.h"

#include "app/ACSimpleCapitalizer.h"
#include "foundation/ACRegistryUnit.h"

#include <QLocale>

using gridtest::GridWorld;

namespace {

class Capitalizer : public GridWorld {
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        GridWorld::TearDown();
    }
};

struct CapitalizeCase {
    const char* input;
    const char* expected;
};

TEST_F(Capitalizer, DefaultSettings)
{
    const CapitalizeCase cases[] = {
        { "live at the bbc tv studio", "Live At The BBC TV Studio" },
        { "ROCK AND ROLL", "Rock And Roll" },
        { "dj feat. mc", "DJ feat. MC" },
        { "ÉCOLE", "École" },
        { "émile", "Émile" },
        { "MÜNCHEN", "München" },
        { "o'connor", "O'Connor" },
        { "🎉 party", "🎉 Party" },
        { "party 🎉 time", "Party 🎉 Time" },
        { "STRAßE", "Straße" },
        { "a.", "A." },
        { "a--b", "A--B" },
        { "\u00A0\u00A0", "" },
        { "x\u00A0y", "Xy" },
    };
    for (const CapitalizeCase& c : cases)
        EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QString::fromUtf8(c.input), true), QString::fromUtf8(c.expected))
            << c.input;
}

TEST_F(Capitalizer, OffOrEmptyLeavesTheTextAlone)
{
    const QString text = QString::fromUtf8("mIxEd\u00A0case");
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(text, false), text);
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QString(), true), QString());
}

TEST_F(Capitalizer, TurkishLocaleCasesDottedAndDotlessI)
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QStringLiteral("istanbul"), true), QString::fromUtf8("İstanbul"));
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QString::fromUtf8("DİYARBAKIR"), true), QString::fromUtf8("Diyarbakır"));
}

TEST_F(Capitalizer, SeparatorsAndSpellingsComeFromTheSettings)
{
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_CharCapitalization"), QStringLiteral("_"));
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QStringLiteral("a_b c"), true), QStringLiteral("A_B C"));
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_WordCapitalization"), QStringLiteral("iPod|"));
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QStringLiteral("my ipod_bbc"), true), QStringLiteral("My iPod_Bbc"));
}

TEST(NameLists, ReleaseTypesAndOutOfRangeIndexes)
{
    EXPECT_EQ(TReleaseTypeFields::GetReleaseTypeName(14), QStringLiteral("EP"));
    EXPECT_EQ(TReleaseTypeFields::GetReleaseTypeName(15), QStringLiteral("No Releasetype"));
    EXPECT_EQ(TReleaseTypeFields::GetFields().split(u'\n').size(), TReleaseTypeFields::MaxCount());
}

} // namespace
