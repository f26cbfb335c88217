/*
 * Checks the system-information helpers: version and installed-software queries that answer empty,
 * zero or false here, remote-session and local-server detection, text shortening against a given
 * measuring function, and the colour arithmetic on TColor values.
 */
#include "foundation/DRVClassHelper.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassHelperSystemInformation, WindowsAndOtherMakersSoftwareAreAbsent)
{
    EXPECT_EQ(TDRVClassHelper::GetWindowsMajorVersion(), 0);
    EXPECT_EQ(TDRVClassHelper::GetWindowsVersion(), "");
    EXPECT_EQ(TDRVClassHelper::GetWinVersion(), wvUnknown);
    for (bool answer : { TDRVClassHelper::IsVista(), TDRVClassHelper::IsXP(), TDRVClassHelper::IsWin7(),
             TDRVClassHelper::IsWin98(), TDRVClassHelper::IsWin7Or8(), TDRVClassHelper::UACIsActive(),
             TDRVClassHelper::Is64BitOs(), TDRVClassHelper::WB5Installed(), TDRVClassHelper::MSNRunning() })
        EXPECT_FALSE(answer);
    EXPECT_EQ(TDRVClassHelper::GetMSSQLBackupDir(), "");
    EXPECT_EQ(TDRVClassHelper::GetMySQLPath(), "");
}

TEST(ClassHelperSystemInformation, RemoteSessionAndServerNames)
{
    // Saved by hand and put back after the checks; a failed EXPECT does not leave the test, so the
    // restore runs.
    const QByteArray saved = qgetenv("SSH_CONNECTION");
    const bool wasSet = qEnvironmentVariableIsSet("SSH_CONNECTION");
    qputenv("SSH_CONNECTION", "10.0.0.1 5000 10.0.0.2 22");
    EXPECT_TRUE(TDRVClassHelper::IsRemoteSession());
    qunsetenv("SSH_CONNECTION");
    // Another session variable can also make the session count as remote, so the negative check
    // runs only when that one is empty.
    if (qEnvironmentVariableIsEmpty("XRDP_SESSION")) {
        EXPECT_FALSE(TDRVClassHelper::IsRemoteSession());
    }
    if (wasSet)
        qputenv("SSH_CONNECTION", saved);

    const QString computer = TDRVClassHelper::GetComputerNameD();
    ASSERT_FALSE(computer.isEmpty());
    // Names with or without a backslash and instance part; the host before it is local when it is
    // localhost in any case, the loopback address, a single dot or this machine's own name in any
    // case.
    const struct {
        QString name;
        bool local;
    } cases[] = {
        { "localhost\\SQLEXPRESS", true },
        { "LOCALHOST", true },
        { "127.0.0.1\\x", true },
        { ".\\x", true },
        { ".", true },
        { computer.toUpper() + "\\b", true },
        { "other-host\\x", false },
        { "..\\x", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDRVClassHelper::VerifyServer(c.name), c.local) << c.name.toStdString();
}

TEST(ClassHelperSystemInformation, ShortenStringFitsTheWidth)
{
    // Every character measures 10, so widths can be read straight off the cases: "ab..." is 20
    // plus 30 for the ellipsis.
    const auto tenPerCharacter = [](const QString& s) { return int(s.size()) * 10; };
    const struct {
        const char* text;
        int width;
        int ellipsis;
        const char* result;
    } cases[] = {
        { "abcdefghij", 55, 30, "ab..." },
        { "abcdefghij", 50, 30, "a..." },
        { "abcdefghij", 55, 0, "ab..." },
        { "abcdefghij", 30, 0, "" },
        { "abcdefghij", 0, 0, "" },
        { "", 100, 0, "" },
        { "abcdefghij", 200, 0, "abcdefghi..." },
        { "abcdefghij", 41, 30, "..." },
    };
    // A width of 50 gives "a..." though "ab..." would measure exactly 50, so the result must be
    // narrower than the width; an ellipsis width of 0 gives the same results as 30, the width of
    // "..." under this measure.
    for (const auto& c : cases)
        EXPECT_EQ(
            TDRVClassHelper::ShortenString(tenPerCharacter, c.text, c.width, false, c.ellipsis), c.result)
            << c.text << " in " << c.width;
}

TEST(ClassHelperSystemInformation, Colours)
{
    // TColor holds blue in the high byte and red in the low one, so 0x0000FF is red and 0x563412
    // prints as #123456.
    constexpr TColor red = 0x0000FF;
    constexpr TColor white = 0xFFFFFF;
    EXPECT_EQ(TDRVClassHelper::ConvertToHTMLColor(red, false), "#FF0000");
    // The second argument puts an FF alpha byte in front.
    EXPECT_EQ(TDRVClassHelper::ConvertToHTMLColor(red, true), "#FFFF0000");
    EXPECT_EQ(TDRVClassHelper::ConvertToHTMLColor(0x563412, false), "#123456");
    EXPECT_EQ(TDRVClassHelper::GetShadeColor(white, 10), TColor(245 | (247 << 8) | (245 << 16)));
    EXPECT_EQ(TDRVClassHelper::GetShadeColor(0x000000, 10), TColor(0));
    EXPECT_EQ(TDRVClassHelper::GrayColor(white, 0), TColor(0xF0F0F0));
    EXPECT_EQ(TDRVClassHelper::GrayColor(0x000000, 150), TColor(0x646464));
    EXPECT_EQ(TDRVClassHelper::GrayColor(0x0000FF, 10), TColor(0x5F5F5F));
    // Amount 0 leaves the colour as it is, while 50 lifts black to mid-grey and 200 takes red all
    // the way to white.
    EXPECT_EQ(TDRVClassHelper::NewColor(0x000000, 50), TColor(0x808080));
    EXPECT_EQ(TDRVClassHelper::NewColor(red, 200), white);
    EXPECT_EQ(TDRVClassHelper::NewColor(0x102030, 0), TColor(0x102030));
    // Each byte is scaled and cut to a whole number, 0xFF times 0.5 giving 0x7F; scaling up stops
    // at 0xFF, which 0x80 times 2 reaches.
    EXPECT_EQ(TDRVClassHelper::GetHalfBrightRGB(0x80FF40, 0.5), TColor(0x407F20));
    EXPECT_EQ(TDRVClassHelper::GetHalfBrightRGB(0x80FF40, 2.0), TColor(0xFFFF80));
}

} // namespace
