/*
 * Checks the fixed lookup tables of genre and media names. Names are looked up by index, indexes
 * are looked up by name ignoring case with 255 for unknown, and whole tables are copied into a
 * QStringList. GetGenreiTunes is one-based and clamps: 0 and 1 both give the first name, and
 * anything from 148 up gives the last. Media keeps short and long forms in two lists of equal
 * length that share each index.
 */
#include "taglib/tags/genres/GenreObject.h"

#include <gtest/gtest.h>

TEST(GenreObject, NamesByIndexAndOneBasedNumber)
{
    const TGenreObject genres;
    // GetMax is the highest valid index, so the table holds 148 names; 148 and 255 answer empty.
    EXPECT_EQ(genres.GetMax(), 147);
    EXPECT_EQ(genres.GetGenre(0), "Blues");
    EXPECT_EQ(genres.GetGenre(17), "Rock");
    EXPECT_EQ(genres.GetGenre(118), "Rythmic Soul");
    EXPECT_EQ(genres.GetGenre(147), "Synthpop");
    EXPECT_EQ(genres.GetGenre(148), "");
    EXPECT_EQ(genres.GetGenre(255), "");

    EXPECT_EQ(genres.GetGenreiTunes(1), "Blues");
    EXPECT_EQ(genres.GetGenreiTunes(0), "Blues");
    EXPECT_EQ(genres.GetGenreiTunes(18), "Rock");
    EXPECT_EQ(genres.GetGenreiTunes(148), "Synthpop");
    EXPECT_EQ(genres.GetGenreiTunes(200), "Synthpop");
}

TEST(GenreObject, IndexOfNameIgnoresCaseAndAnswers255WhenUnknown)
{
    const TGenreObject genres;
    EXPECT_EQ(genres.GetIndex("rock"), 17);
    EXPECT_EQ(genres.GetIndex("SYNTHPOP"), 147);
    EXPECT_EQ(genres.GetIndex(""), 255);
    EXPECT_EQ(genres.GetIndex("Polka2"), 255);

    QStringList names { "stale" };
    // GetStrings replaces the list's content: the preset "stale" entry is not kept, and the size
    // is exactly the 148 names.
    genres.GetStrings(names);
    ASSERT_EQ(names.size(), 148);
    EXPECT_EQ(names.at(80), "Folk");
}

TEST(MediaObject, ShortAndLongFormsRunInParallel)
{
    const TMediaObject media;
    EXPECT_EQ(media.GetMedia(0), "DIG");
    EXPECT_EQ(media.GetMedia(65), "REE/IV");
    EXPECT_EQ(media.GetMedia(66), "");
    EXPECT_EQ(media.GetIndex("cd/a"), 6);
    EXPECT_EQ(media.GetIndex(""), 255);

    QStringList shortForms, longForms;
    media.GetStringsShort(shortForms);
    media.GetStringsLong(longForms);
    ASSERT_EQ(shortForms.size(), 66);
    ASSERT_EQ(longForms.size(), 66);
    EXPECT_EQ(shortForms.at(27), "DAT/6");
    EXPECT_EQ(longForms.at(27), "DAT (mode 6, 44.1 kHz/16 bits, 'wide track' play)");
}

TEST(MediaObject, FullAndShortForms)
{
    const TMediaObject media;
    // GetFullMedia takes a short form wrapped in parentheses, in any case, and returns "SHORT
    // (long)". A missing opening or closing parenthesis, or an unknown code, gives an empty
    // string.
    EXPECT_EQ(media.GetFullMedia("(mc/iv)"), "MC (Type IV cassette (metal))");
    EXPECT_EQ(media.GetFullMedia("(CD/A)"), "CD (Analogue transfer from media)");
    EXPECT_EQ(media.GetFullMedia("MC/IV"), "");
    EXPECT_EQ(media.GetFullMedia("(XYZ)"), "");
    EXPECT_EQ(media.GetFullMedia("(CD"), "");

    // The reverse lookup matches the long description without regard to case; an unknown text
    // gives an empty string.
    EXPECT_EQ(media.GetShortMedia("video (s-vhs)"), "VID/SVHS");
    EXPECT_EQ(media.GetShortMedia("not a medium"), "");
}
