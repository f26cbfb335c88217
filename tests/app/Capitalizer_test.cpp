/*
 * Tests TACSimpleCapitalizer::DoCapitalize with its default rules, locale-aware casing, and the
 * settings AS_CharCapitalization (extra separators) and AS_WordCapitalization (fixed spellings,
 * each ended by '|'). The settings are read from VLKGlobal->Reg(), and the tests show that a
 * change or a loaded file takes effect at the next call. One test checks that ASCII input, which
 * takes a shorter path, gives the same result as the general path. TearDown resets the default
 * locale so the Turkish test does not affect the others.
 */
#include "GridTestSupport.h"

#include "app/ACSimpleCapitalizer.h"
#include "foundation/ACRegistryUnit.h"

#include <QTemporaryDir>
#include <QLocale>

using gridtest::GridWorld;

namespace {

class Capitalizer : public GridWorld {
protected:
    void TearDown() override
    {
        // Resets the default locale to C so later tests case letters without Turkish rules.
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
    // When capitalizing is off, even the non-breaking space is kept.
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
    // With "_" as a separator, the letter after it starts a new word.
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_CharCapitalization"), QStringLiteral("_"));
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QStringLiteral("a_b c"), true), QStringLiteral("A_B C"));
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_WordCapitalization"), QStringLiteral("iPod|"));
    // With the spellings set to "iPod|", "ipod" takes that spelling, while "bbc" after the
    // separator comes out as plain "Bbc" rather than the default "BBC".
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QStringLiteral("my ipod_bbc"), true), QStringLiteral("My iPod_Bbc"));
}

// ASCII text takes a shorter road than text with other letters; both give the same casing and
// spellings. Each ASCII text is capitalized alone and with a word that forces the long road.
TEST_F(Capitalizer, AsciiTextCapitalizesAsTheGeneralPathDoes)
{
    const char* const texts[] = {
        "live at the bbc tv studio", "ROCK AND ROLL", "dj feat. mc", "o'connor and o'sullivan",
        "run-dmc vs. the KLF", "a.b.c", "x", "  lead  and trail ", "r&b 'oh", "MacColl MACCOLL maccoll",
        "123 go", "already Right As It Is", "ipod_bbc c-3po",
    };
    struct Settings {
        const char* delimiters;
        const char* spellings;
    };
    // The three settings are: the defaults; custom separators and spellings; and "A'" as
    // separators with an empty spelling list.
    for (const Settings& setting : {Settings{nullptr, nullptr}, Settings{"_-.", "iPod|C-3PO|mc|"}, Settings{"A'", "|"}}) {
        if (setting.delimiters) {
            VLKGlobal->Reg()->SetString(QStringLiteral("AS_CharCapitalization"), QString::fromLatin1(setting.delimiters));
            VLKGlobal->Reg()->SetString(QStringLiteral("AS_WordCapitalization"), QString::fromLatin1(setting.spellings));
        }
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + " / " + (setting.delimiters ? setting.delimiters : "defaults"));
            const QString ascii = TACSimpleCapitalizer::DoCapitalize(QString::fromLatin1(text), true);
            // The appended " é" sends the same text down the general path, which should give the
            // ASCII result plus " É".
            const QString general = TACSimpleCapitalizer::DoCapitalize(QString::fromLatin1(text) + QString::fromUtf8(" é"), true);
            EXPECT_EQ(ascii + QString::fromUtf8(" É"), general);
            // Running the spelling pass again on capitalized output changes nothing.
            EXPECT_EQ(TACSimpleCapitalizer::CaseConvertWords(ascii), ascii);
        }
    }
}

TEST_F(Capitalizer, LoadedSettingsTakeEffectAtTheNextCall)
{
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QStringLiteral("my ipod"), true), QStringLiteral("My Ipod"));
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("capitalizer-options.dat"));
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_WordCapitalization"), QStringLiteral("iPod|"));
    ASSERT_TRUE(VLKGlobal->Reg()->SaveSettings(file));
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_WordCapitalization"), QString());
    // Clearing the spelling in memory puts the plain "Ipod" back until the saved file is loaded.
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QStringLiteral("my ipod"), true), QStringLiteral("My Ipod"));
    VLKGlobal->Reg()->LoadSettings(file);
    EXPECT_EQ(TACSimpleCapitalizer::DoCapitalize(QStringLiteral("my ipod"), true), QStringLiteral("My iPod"));
}

TEST(NameLists, ReleaseTypesAndOutOfRangeIndexes)
{
    EXPECT_EQ(TReleaseTypeFields::GetReleaseTypeName(14), QStringLiteral("EP"));
    // Index 14 is the last named type, and 15 falls outside the list and gives the fallback name.
    EXPECT_EQ(TReleaseTypeFields::GetReleaseTypeName(15), QStringLiteral("No Releasetype"));
    // The field list has exactly MaxCount lines.
    EXPECT_EQ(TReleaseTypeFields::GetFields().split(u'\n').size(), TReleaseTypeFields::MaxCount());
}

} // namespace
