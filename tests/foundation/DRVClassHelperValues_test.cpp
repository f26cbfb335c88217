/*
 * Checks TDRVClassHelper's value helpers: size and play-time texts, parsing of times, window sizes
 * and dates, month and weekday names, artist and title texts, encoder presets, preamp values and
 * rating scales. Each check feeds known inputs, often from a table, and compares the exact result,
 * including how bad or out-of-range input falls back or throws.
 */
#include "foundation/ConvertError.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/IntegerList.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassHelperValues, TimesAndSizes)
{
    // 1023 stays in megabytes while 2047 becomes 1 GB, the fraction being cut.
    EXPECT_EQ(TDRVClassHelper::FixSizeEx(1023), "1023 MB");
    EXPECT_EQ(TDRVClassHelper::FixSizeEx(2047), "1 GB");
    EXPECT_EQ(TDRVClassHelper::FormatDisplayTime("e", "t", "r", pdmRemainingTotal), "r/t");
    EXPECT_EQ(TDRVClassHelper::FormatDisplayTime("e", "t", "r", pdmElapsedTotal), "e/t");
    EXPECT_EQ(TDRVClassHelper::FormatDisplayTime("e", "t", "r", pdmElapsedRemaining), "e/r");
    // The minimal form drops the total and gives nothing in the elapsed-remaining mode.
    EXPECT_EQ(TDRVClassHelper::FormatDisplayTimeMinimal("e", "t", "r", pdmRemainingTotal), "r");
    EXPECT_EQ(TDRVClassHelper::FormatDisplayTimeMinimal("e", "t", "r", pdmElapsedTotal), "e");
    EXPECT_EQ(TDRVClassHelper::FormatDisplayTimeMinimal("e", "t", "r", pdmElapsedRemaining), "");

    // Units start from the largest one present; below an hour the minutes are still shown, even at
    // 0.
    EXPECT_EQ(TDRVClassHelper::FriendlyDisplayTime(3661), "1 hours, 1 minutes, 1 seconds");
    EXPECT_EQ(TDRVClassHelper::FriendlyDisplayTime(90061), "1 days, 1 hours, 1 minutes, 1 seconds");
    EXPECT_EQ(TDRVClassHelper::FriendlyDisplayTime(59), "0 minutes, 59 seconds");

    // Fields are hours, minutes and seconds; a part that is not a number counts as 0, and a single
    // field is taken as hours.
    EXPECT_EQ(TDRVClassHelper::TextLengthToInt("01:02:03"), 3723);
    EXPECT_EQ(TDRVClassHelper::TextLengthToInt("xx:02:03"), 123);
    EXPECT_EQ(TDRVClassHelper::TextLengthToInt("01"), 3600);

    const struct {
        const char* text;
        int h, m, s;
    } times[] = { { "1:02:03", 1, 2, 3 }, { "7", 0, 0, 7 }, { "a:b", 0, -1, -1 }, { "5:x", 0, 5, -1 },
        { "1:2:3:4", -1, -1, -1 }, { "", 0, 0, -1 } };
    // Starting from 99 shows that every field is set, failures as -1: a lone number is seconds,
    // empty text gives -1 seconds only, and more than three parts fails all three.
    for (const auto& c : times) {
        int h = 99, m = 99, s = 99;
        TDRVClassHelper::ExtractTimeFromString(c.text, h, m, s);
        EXPECT_EQ(QList<int>({ h, m, s }), QList<int>({ c.h, c.m, c.s })) << c.text;
    }

    int l = 0, t = 0, w = 0, h = 0;
    // A width or height that is not a number falls back to 320 by 240, while a bad left or top
    // becomes 0; fewer than four parts throws.
    TDRVClassHelper::GetWindowSize("10|20|x|y", l, t, w, h);
    EXPECT_EQ(QList<int>({ l, t, w, h }), QList<int>({ 10, 20, 320, 240 }));
    TDRVClassHelper::GetWindowSize("a|b|800|600|", l, t, w, h);
    EXPECT_EQ(QList<int>({ l, t, w, h }), QList<int>({ 0, 0, 800, 600 }));
    EXPECT_THROW(TDRVClassHelper::GetWindowSize("1|2|3", l, t, w, h), EListError);
}

TEST(ClassHelperValues, Dates)
{
    // Results are OLE day numbers; parts that are not numbers fall back to one fixed date, an
    // impossible day throws a conversion error and too few parts a list error.
    EXPECT_DOUBLE_EQ(TDRVClassHelper::StringToDate("1900-01-01"), 2.0);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::StringToDate("2021-06-15"), 44362.0);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::StringToDate("x-y-z"), TDRVClassHelper::StringToDate("2012-01-01"));
    EXPECT_THROW(TDRVClassHelper::StringToDate("2021-02-30"), EConvertError);
    EXPECT_THROW(TDRVClassHelper::StringToDate("2021-02"), EListError);
    // 0 Unix seconds is OLE day 25569, and 43200 seconds, half a day, adds 0.5.
    EXPECT_DOUBLE_EQ(TDRVClassHelper::UnixDateTimeToDateTime(0), 25569.0);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::UnixDateTimeToDateTime(43200), 25569.5);
    // Months run 1 to 12 and weekdays 1 to 7 starting on Sunday; anything outside gives empty
    // text.
    EXPECT_EQ(TDRVClassHelper::GetMonthName(1), "January");
    EXPECT_EQ(TDRVClassHelper::GetMonthName(12), "December");
    EXPECT_EQ(TDRVClassHelper::GetMonthName(13), "");
    EXPECT_EQ(TDRVClassHelper::GetWeekDayName(1), "Sunday");
    EXPECT_EQ(TDRVClassHelper::GetWeekDayName(7), "Saturday");
    EXPECT_EQ(TDRVClassHelper::GetWeekDayName(0), "");
    EXPECT_EQ(TDRVClassHelper::Min(3, -2), -2);
}

TEST(ClassHelperValues, ArtistAndTitleTexts)
{
    // The guest is joined with the given word only when present, and an extra album part goes in
    // brackets only when present.
    EXPECT_EQ(TDRVClassHelper::GetArtistString("Artist", "Guest", "feat."), "Artist feat. Guest");
    EXPECT_EQ(TDRVClassHelper::GetArtistString("Artist", "", "feat."), "Artist");
    EXPECT_EQ(TDRVClassHelper::GetAlbumString("Album", "Deluxe"), "Album [Deluxe]");
    EXPECT_EQ(TDRVClassHelper::GetAlbumString("Album", ""), "Album");

    const struct {
        const char* source;
        const char* main;
        const char* command;
        const char* name;
    } splits[] = {
        { "Artist feat. Guest", "Artist", "feat.", "Guest" },
        { "Artist featuring Guest", "Artist", "feat.", "Guest" },
        { "Artist Ft. Guest", "Artist", "feat.", "Guest" },
        { "Artist & Guest", "Artist", "&", "Guest" },
        { "Artist vs Guest", "Artist", "vs.", "Guest" },
        { "DJ Pres. Guest", "DJ", "presents", "Guest" },
        { "Artist Meets Guest", "Artist", "meets", "Guest" },
        { "Band", "B", "and", "" },
        { "Artist", "Artist", "", "" },
    };
    // Outputs start as "stale" to show both are overwritten. The separator comes back normalised,
    // featuring and Ft. as feat., vs as vs., Pres. as presents; with no separator both outputs are
    // empty and the whole name is returned.
    for (const auto& c : splits) {
        QString command = "stale", name = "stale";
        EXPECT_EQ(TDRVClassHelper::SplitSecondaryArtistString(c.source, command, name), c.main) << c.source;
        EXPECT_EQ(command, c.command) << c.source;
        EXPECT_EQ(name, c.name) << c.source;
    }

    // With true the last word moves to the front after a comma; a single word stays as it is.
    EXPECT_EQ(TDRVClassHelper::GetSortOrderString("Zado Zuvedi", true), "Zuvedi, Zado");
    EXPECT_EQ(TDRVClassHelper::GetSortOrderString("Ada Bo Cid", true), "Cid, Ada Bo");
    EXPECT_EQ(TDRVClassHelper::GetSortOrderString("Zado Zuvedi", false), "Zado Zuvedi");
    EXPECT_EQ(TDRVClassHelper::GetSortOrderString("Madonna", true), "Madonna");
}

TEST(ClassHelperValues, PresetsAndRatings)
{
    // Index 9 and an out-of-range index such as -1 give -b 192; the three alt presets have no
    // fixed bitrate and report -1.
    const char* presets[] = { "-b 96", "-b 128", "-b 160", "-b 192", "-b 256", "-b 320",
        "--alt-preset medium", "--alt-preset standard", "--alt-preset extreme", "-b 192" };
    const int rates[] = { 96, 128, 160, 192, 256, 320, -1, -1, -1, 192 };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(TDRVClassHelper::GetLAMEPreset(i), presets[i]) << i;
        EXPECT_EQ(TDRVClassHelper::GetBitrateOfLAMEPreset(i), rates[i]) << i;
    }
    EXPECT_EQ(TDRVClassHelper::GetLAMEPreset(-1), "-b 192");

    // Index 0 gives 2.0 and 14 gives 1.0, with 7 at 1.5 halfway; 15 gives 1.0 and 30 gives 0.5,
    // which anything higher keeps, while below 0 gives 1.0.
    EXPECT_DOUBLE_EQ(TDRVClassHelper::GetPreampValue(-1), 1.0);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::GetPreampValue(0), 2.0);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::GetPreampValue(7), 1.5);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::GetPreampValue(14), 1.0);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::GetPreampValue(15), 1.0);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::GetPreampValue(30), 0.5);
    EXPECT_DOUBLE_EQ(TDRVClassHelper::GetPreampValue(99), 0.5);

    // 127 on the byte scale is 5 on the small scale, and back.
    EXPECT_EQ(TDRVClassHelper::DownsizeObscure(127), 5);
    EXPECT_EQ(TDRVClassHelper::UpsizeObscure(5), 127);

    const struct {
        int rating;
        int album;
    } albums[] = { { 0, 0 }, { 12, 0 }, { 13, 25 }, { 38, 25 }, { 40, 51 }, { 127, 127 }, { 255, 255 },
        { 300, 255 }, { -5, 0 } };
    // Ratings are held within 0 to 255; 12 gives 0 but 13 gives 25, 38 is still 25 and 40 gives
    // 51.
    for (const auto& a : albums)
        EXPECT_EQ(TDRVClassHelper::GetAlbumRating(a.rating), a.album) << a.rating;
}

} // namespace
