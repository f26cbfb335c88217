/*
 * Checks TDRVClassHelper's pure helpers and its file and process calls: file kinds by extension,
 * the ten-step rating scale, time and size texts, file-name cleaning, shortening and numbering,
 * file size, lock and date calls, OLE date conversion and starting programs. Tables of cases are
 * checked in loops with the case printed on failure, so a broken row is named. Files live in a
 * TempDir per test, and touch writes a one-byte file without making folders. Checks that rely on
 * file modes are skipped for root, which those modes do not stop.
 */
#include "foundation/DRVClassHelper.h"

#include "support/test_support.h"
#include "tests/foundation/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <unistd.h>

namespace {

// Runs every kind test on the name and joins the kinds that accept it with commas, so a name
// accepted by two tests, or by none, shows up as such in the expected text.
QString kindsOf(const QString& name)
{
    const struct {
        const char* kind;
        bool (*test)(const QString&);
    } kinds[] = {
        { "CDA", TDRVClassHelper::IsCDAFile },
        { "CUE", TDRVClassHelper::IsCUEFile },
        { "MPEG", TDRVClassHelper::IsMPEGFile },
        { "M4A", TDRVClassHelper::IsM4AFile },
        { "MPC", TDRVClassHelper::IsMPEGPlusFile },
        { "FLAC", TDRVClassHelper::IsFLACFile },
        { "AAC", TDRVClassHelper::IsAACFile },
        { "APE", TDRVClassHelper::IsAPEFile },
        { "OGG", TDRVClassHelper::IsOggFile },
        { "WMA", TDRVClassHelper::IsWMAFile },
        { "WAVE", TDRVClassHelper::IsWAVEFile },
        { "WV", TDRVClassHelper::IsWAVPackFile },
    };
    QStringList found;
    for (const auto& k : kinds) {
        if (k.test(name))
            found.append(k.kind);
    }
    return found.join(u',');
}

TEST(ClassHelperFileKinds, ByUpperCasedExtensionOfTheNameOnly)
{
    const struct {
        const char* name;
        const char* kinds;
    } cases[] = {
        { "song.Mp3", "MPEG" },
        { "a.mp2", "MPEG" },
        { "x.m4a", "M4A" },
        { "x.M4P", "M4A" },
        { "x.mp4", "M4A" },
        { "x.m4b", "M4A" },
        { "x.mpc", "MPC" },
        { "x.mp+", "MPC" },
        { "x.flac", "FLAC" },
        { "x.fla", "FLAC" },
        { "x.aac", "AAC" },
        { "x.ape", "APE" },
        { "x.ogg", "OGG" },
        { "x.wma", "WMA" },
        { "x.wav", "WAVE" },
        { "x.WAVE", "WAVE" },
        { "x.wv", "WV" },
        { "x.wvc", "WV" },
        { "disc.cda", "CDA" },
        { "album.cue", "CUE" },
        { "song", "" },
        { "C:\\a.b\\song", "" },
        { "/music/a.b/song", "" },
        { "song.mp3.bak", "" },
        { "song.mp3 ", "" },
        { "Track 01.flac", "FLAC" },
        { "/x/.ogg", "OGG" },
    };
    // Only the extension of the last path part counts, compared in upper case: a dot in a folder
    // name, a trailing blank or a further extension defeat it, while a name that is only a dot and
    // an extension still counts.
    for (const auto& c : cases)
        EXPECT_EQ(kindsOf(c.name), c.kinds) << c.name;
}

TEST(ClassHelperFileKinds, ValidAudioFileTakesAACOnlyOnRequest)
{
    // AAC is accepted only when the second argument asks for it; cue sheets and CD track files
    // never count.
    EXPECT_FALSE(TDRVClassHelper::ValidAudioFile("x.aac", false));
    EXPECT_TRUE(TDRVClassHelper::ValidAudioFile("x.aac", true));
    for (const char* name :
        { "a.wav", "a.mp3", "a.mpc", "a.ogg", "a.wma", "a.m4a", "a.flac", "a.ape", "a.wv" })
        EXPECT_TRUE(TDRVClassHelper::ValidAudioFile(name, false)) << name;
    EXPECT_FALSE(TDRVClassHelper::ValidAudioFile("a.cue", true));
    EXPECT_FALSE(TDRVClassHelper::ValidAudioFile("a.cda", true));
}

TEST(ClassHelperRatings, TenStepsMapToPointsAndBack)
{
    // Step n is n times 255 divided by 10 with the fraction cut, so 3 gives 76 and 5 gives 127.
    const int steps[] = { 25, 51, 76, 102, 127, 153, 178, 204, 229, 255 };
    for (int point = 1; point <= 10; ++point) {
        EXPECT_EQ(TDRVClassHelper::DownsizeRating(quint8(steps[point - 1])), point);
        EXPECT_EQ(TDRVClassHelper::UpsizeRating(quint8(point)), steps[point - 1]);
    }
    // Every other byte maps down to 0, and upsizing anything outside 1 to 10 gives 0.
    for (int b = 0; b < 256; ++b) {
        if (std::find(std::begin(steps), std::end(steps), b) == std::end(steps)) {
            EXPECT_EQ(TDRVClassHelper::DownsizeRating(quint8(b)), 0) << b;
        }
        if (b < 1 || b > 10) {
            EXPECT_EQ(TDRVClassHelper::UpsizeRating(quint8(b)), 0) << b;
        }
    }
}

TEST(ClassHelperRatings, CheckRatingBoundsSnapsEveryByte)
{
    // Ranges that snap to each step; a step itself stays.
    const struct {
        int from;
        int to;
        int step;
    } ranges[] = {
        { 1, 20, 25 },
        { 21, 46, 51 },
        { 47, 71, 76 },
        { 72, 97, 102 },
        { 98, 122, 127 },
        { 123, 148, 153 },
        { 149, 173, 178 },
        { 174, 199, 204 },
        { 200, 224, 229 },
        { 225, 254, 255 },
    };
    // 0 and the steps map to themselves; any other byte goes up to a step, never down to 0, and a
    // byte within four below a step other than the last passes on to the next, so 21 goes to 51
    // while 254 goes to 255.
    const QSet<int> steps { 0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255 };
    for (int b = 0; b < 256; ++b) {
        int expected = b;
        if (!steps.contains(b)) {
            for (const auto& r : ranges) {
                if (b >= r.from && b <= r.to)
                    expected = r.step;
            }
        }
        EXPECT_EQ(TDRVClassHelper::CheckRatingBounds(quint8(b)), expected) << b;
    }
    // 26 snaps to 51, which is point 2.
    EXPECT_EQ(TDRVClassHelper::DownsizeRating(TDRVClassHelper::CheckRatingBounds(26)), 2);
}

TEST(ClassHelperRatings, Comparers)
{
    EXPECT_EQ(TDRVClassHelper::CompareFloat(1.5, 1.25), 1);
    EXPECT_EQ(TDRVClassHelper::CompareFloat(1.5, 1.5), 0);
    EXPECT_EQ(TDRVClassHelper::CompareFloat(-2, 1), -1);
    EXPECT_EQ(TDRVClassHelper::CompareInt(3, -3), 1);
    EXPECT_EQ(TDRVClassHelper::CompareInt(3, 3), 0);
    // The extreme pair shows the result is the sign of the comparison, not a difference, which
    // would overflow here.
    EXPECT_EQ(TDRVClassHelper::CompareInt(INT_MIN, INT_MAX), -1);
}

TEST(ClassHelperTexts, FormatTime)
{
    // With hours, minutes wrap at 60; without, they grow past 60. Fractions are cut, as 59.999
    // shows, negatives and NaN give zero, and hours are not limited to two digits.
    EXPECT_EQ(TDRVClassHelper::FormatTime(qint64(3725), true), "01:02:05");
    EXPECT_EQ(TDRVClassHelper::FormatTime(qint64(3725), false), "62:05");
    EXPECT_EQ(TDRVClassHelper::FormatTime(qint64(-5), false), "00:00");
    EXPECT_EQ(TDRVClassHelper::FormatTime(59.999, false), "00:59");
    EXPECT_EQ(TDRVClassHelper::FormatTime(qint64(360000), true), "100:00:00");
    EXPECT_EQ(TDRVClassHelper::FormatTime(-0.5, true), "00:00:00");
    EXPECT_EQ(TDRVClassHelper::FormatTime(std::nan(""), false), "00:00");
}

TEST(ClassHelperTexts, TimeStampToStr)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        { 65.25, "0001:05.250" },
        { 3725.5, "0062:05.500" },
        { -3, "0000:00.000" },
        { 600000, "10000:00.000" },
        { 0, "0000:00.000" },
        { 5.002, "0000:05.002" },
        { 59.9996, "0001:00.000" },
        { 0.0004, "0000:00.000" },
        { 119.999, "0001:59.999" },
        { std::nan(""), "0000:00.000" },
    };
    // Minutes take four digits or more and milliseconds are rounded with the carry going up, so
    // 59.9996 becomes a full minute.
    for (const auto& c : cases)
        EXPECT_EQ(TDRVClassHelper::TimeStampToStr(c.value), c.text) << c.value;
}

// Every display of a time to the millisecond rounds to the nearest one, the carry going into the
// seconds and minutes; truncating would show each of the first five a millisecond less.
TEST(ClassHelperTexts, FormatTimeMSRoundsToTheNearestMillisecond)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        { 179.9865, "02:59.987" },
        { 179.98682, "02:59.987" },
        { 5.002, "00:05.002" },
        { 2.9999999, "00:03.000" },
        { 59.9996, "01:00.000" },
        { 179.9864, "02:59.986" },
        { 0.0004, "00:00.000" },
        { 6000.9999, "100:01.000" },
        { -1, "00:00.000" },
        { std::nan(""), "00:00.000" },
        { 1e300, "150000000000000:00.000" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDRVClassHelper::FormatTimeMS(c.value), c.text) << c.value;
        // The split-point stamp is the same time with four digits of minutes.
        EXPECT_EQ(TDRVClassHelper::TimeStampToStr(c.value), TDRVClassHelper::FormatTimeMS(c.value, 4)) << c.value;
    }
    // The second argument sets the number of minute digits.
    EXPECT_EQ(TDRVClassHelper::FormatTimeMS(179.9865, 4), "0002:59.987");
}

TEST(ClassHelperTexts, GetResultingTimeMS)
{
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        { "0062:05.500", 3725.5 },
        { "0001:05.250", 65.25 },
        { "10000:00.000", 599940 },
        { "0000:75.000", 59 },
        { "    :  .   ", 0 },
        { "0000:5 .000", 50 },
        { "0000:00.1234", 0.999 },
        { "12", 720 },
        { "x:y.z", 0 },
        { "0001:02", 62 },
        { "0001:02.500:77", 62.5 },
    };
    // Parsing is lenient: seconds above 59 are held at 59, a blank digit reads as 0 so "5 " is 50,
    // milliseconds are held at 999, a lone number is minutes, text that is not a number gives 0
    // and anything after the milliseconds is ignored.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TDRVClassHelper::GetResultingTimeMS(c.text), c.seconds) << c.text;
}

TEST(ClassHelperTexts, EveryMillisecondSurvivesARoundTrip)
{
    for (const int minutes : { 0, 1, 59, 62, 9999 }) {
        for (const int seconds : { 0, 5, 59 }) {
            for (int ms = 0; ms < 1000; ++ms) {
                const QString text = QStringLiteral("%1:%2.%3")
                                         .arg(minutes, 4, 10, QLatin1Char('0'))
                                         .arg(seconds, 2, 10, QLatin1Char('0'))
                                         .arg(ms, 3, 10, QLatin1Char('0'));
                // Fifteen thousand stamps are parsed and printed again; ASSERT stops at the first
                // mismatch rather than reporting thousands.
                ASSERT_EQ(TDRVClassHelper::TimeStampToStr(TDRVClassHelper::GetResultingTimeMS(text)), text);
            }
        }
    }
}

TEST(ClassHelperTexts, FixSize)
{
    // One mebibyte, the unit behind MB here.
    constexpr qint64 MiB = 1048576;
    const struct {
        qint64 size;
        quint8 decimals;
        const char* text;
    } cases[] = {
        { 0, 2, "0.00 MB" },
        { 0, 0, "0 MB" },
        { 1048575, 0, "0 MB" },
        { 1024 * MiB, 2, "1024.00 MB" },
        { 1025 * MiB, 2, "1.00 GB" },
        { 1536 * MiB, 0, "1 GB" },
        { 1536 * MiB, 2, "1.50 GB" },
        { 5 * 1024 * MiB + 512 * MiB, 2, "5.50 GB" },
        { 3 * MiB / 2, 2, "1.50 MB" },
        { -MiB, 2, "-1.00 MB" },
    };
    // Sizes up to 1024 MiB stay in MB and larger ones use GB; the value is cut, not rounded, so
    // 1536 MiB with no decimals shows 1 GB and one byte short of a MiB shows 0 MB, and negatives
    // keep their sign.
    for (const auto& c : cases)
        EXPECT_EQ(TDRVClassHelper::FixSize(c.size, c.decimals), c.text) << c.size;
}

TEST(ClassHelperTexts, GetTitleString)
{
    // The second part goes in square brackets and the third in round ones, each only when not
    // empty.
    EXPECT_EQ(TDRVClassHelper::GetTitleString("Song", "", ""), "Song");
    EXPECT_EQ(TDRVClassHelper::GetTitleString("Song", "Live", ""), "Song [Live]");
    EXPECT_EQ(TDRVClassHelper::GetTitleString("Song", "Live", "Remix"), "Song [Live] (Remix)");
    EXPECT_EQ(TDRVClassHelper::GetTitleString("Song", "", "Remix"), "Song (Remix)");
}

// Writes a one-byte file; the folder must already exist.
void touch(const QString& path)
{
    ASSERT_TRUE(vlktest::writeFileBytes(path, "x"));
}

// Control characters are refused by the FAT file systems of USB sticks and cards, as the nine
// punctuation characters are by others.
TEST(ClassHelperNames, ReplaceIllegalChars)
{
    const struct {
        QString text;
        const char* replacement;
        QString expected;
    } cases[] = {
        { "a\\b/c:d*e?f\"g<h>i|j", "_", "a_b_c_d_e_f_g_h_i_j" },
        { "AC/DC: Live?", "", "ACDC Live" },
        { "plain name.mp3", "_", "plain name.mp3" },
        { "Tab\there", "_", "Tab_here" },
        { "two\r\nlines\n", "_", "two__lines_" },
        { QString(QChar(0)) + "\x01\x1F x\x7F", "_", "___ x_" },
        { "bell\a", "", "bell" },
        // Space and the characters above DEL are allowed.
        { " ~\u0080\u00A0\u0416", "_", " ~\u0080\u00A0\u0416" },
    };
    // QChar(0) is built separately because a char literal would end the text there; an empty
    // replacement drops the character, leaving "AC/DC: Live?" as "ACDC Live".
    for (const auto& c : cases)
        EXPECT_EQ(TDRVClassHelper::ReplaceIllegalChars(c.text, c.replacement), c.expected)
            << c.text.toStdString();
}

// A name longer than the file system takes (255 bytes, whatever the characters) loses the end of its
// stem, in whole characters, with room left for a number; a name that fits stays as it is. Blanks
// and dots left at the cut go, so a name never ends in " .flac".
TEST(ClassHelperNames, LongNamesAreShortenedToFitTheFileSystem)
{
    // Each of these letters is two bytes in UTF-8, each ideograph three and each emoji four bytes
    // in two UTF-16 units, so the cut counts bytes rather than characters.
    const QString cyrillic = QString(300, QChar(0x0416));
    const QString summers = QStringLiteral("\u041B\u0435\u0442\u043E ").repeated(40); // nine bytes a word
    const QString cjk = QString(86, QChar(0x6F22));
    QString emoji;
    for (int i = 0; i < 70; ++i)
        emoji += QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        QString stem;
        QString ext;
        QString expectedStem;
    } cases[] = {
        { "300 Cyrillic letters", "05 - " + cyrillic, ".flac", "05 - " + cyrillic.left(120) }, // 245 bytes
        { "86 CJK characters", "05 - " + cjk, ".mp3", "05 - " + cjk.left(80) }, // 245 bytes
        { "emoji", "05 - " + emoji, ".ogg", "05 - " + emoji.left(2 * 60) }, // 245 bytes
        { "mixed", "05 - A\u0416" + cjk, ".m4a", "05 - A\u0416" + cjk.left(79) }, // 245 bytes
        { "exactly 255 bytes stays", QString(250, u'a'), ".flac", QString(250, u'a') },
        { "one byte over", QString(251, u'a'), ".flac", QString(246, u'a') },
        { "short", "05 - A - B", ".wav", "05 - A - B" },
        { "short with blanks and dots", "05 - A - B. ", ".wav", "05 - A - B. " },
        // 20 + 25 words = 245 bytes, a blank last.
        { "cut after a blank", "01 - Probe Artist - " + summers, ".flac",
            "01 - Probe Artist - " + summers.left(25 * 5 - 1) },
        { "cut inside a word", "01 - Probe Artist - " + summers, ".mp3",
            "01 - Probe Artist - " + summers.left(25 * 5 + 1) },
        { "cut among blanks and dots", QString(240, u'a') + " . .\t " + QString(20, u'b'), ".flac",
            QString(240, u'a') },
    };
    vlktest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With 4 bytes held back, a cut stem plus extension may use 251 bytes: 5 bytes of prefix
        // and 120 two-byte letters make 245, .flac brings it to 250, and one more letter would
        // reach 252. A name of exactly 255 bytes is not cut at all, while 256 loses five letters
        // to 246.
        const QString name = TDRVClassHelper::FitFilename(c.stem, c.ext, 4);
        EXPECT_EQ(name, c.expectedStem + c.ext);
        EXPECT_LE(name.toUtf8().size(), TDRVClassHelper::MaxNameBytes);
        // The file system takes it, and a shortened one with " (1)" as well.
        EXPECT_TRUE(vlktest::writeFileBytes(dir.file(name), "x"));
        if (c.expectedStem != c.stem) {
            // The shortened name leaves room for the four bytes of " (1)".
            EXPECT_TRUE(vlktest::writeFileBytes(dir.file(c.expectedStem + " (1)" + c.ext), "x"));
        }
    }
}

// Numbered names of a long name keep within the limit too, at any count.
TEST(ClassHelperNames, NumberedLongNamesFit)
{
    vlktest::TempDir dir;
    const QString folder = dir.path() + '/';
    const auto numbered = [&dir](const QString& AName) {
        return TDRVClassHelper::GetUniqueFilenameAppendNumber(dir.path(), AName, ".mp3", "");
    };
    // Without the third argument the cut fills all 255 bytes: 251 letters plus .mp3.
    const QString latin = TDRVClassHelper::FitFilename(QString(300, u'a'), ".mp3");
    ASSERT_EQ(latin, QString(251, u'a') + ".mp3");
    touch(folder + latin);
    // The number needs four bytes, so the stem loses four letters: 247 plus " (1).mp3" is 255.
    EXPECT_EQ(numbered(latin), folder + QString(247, u'a') + " (1).mp3");
    for (int n = 1; n < 10; ++n)
        touch(folder + QString(247, u'a') + QStringLiteral(" (%1).mp3").arg(n));
    // At ten the number is one byte longer and one more letter goes.
    EXPECT_EQ(numbered(latin), folder + QString(246, u'a') + " (10).mp3");
    EXPECT_TRUE(vlktest::writeFileBytes(numbered(latin), "x"));

    const QString cyrillic = TDRVClassHelper::FitFilename(QString(300, QChar(0x0416)), ".mp3");
    ASSERT_EQ(cyrillic, QString(125, QChar(0x0416)) + ".mp3");
    touch(folder + cyrillic);
    // 123 two-byte letters are 246 bytes, and with the 8 bytes of " (1).mp3" that is 254; 124
    // letters would make 256.
    EXPECT_EQ(numbered(cyrillic), folder + QString(123, QChar(0x0416)) + " (1).mp3");
    EXPECT_TRUE(vlktest::writeFileBytes(numbered(cyrillic), "x"));

    // A wanted name that is too long is shortened as well: never a path no file can have.
    EXPECT_EQ(numbered(QString(200, QChar(0x042B)) + ".mp3"), folder + QString(125, QChar(0x042B)) + ".mp3");
}

TEST(ClassHelperNames, UniqueFilenameCountsCopies)
{
    vlktest::TempDir dir;
    const QString folder = dir.path() + '/';
    const auto unique = [&](const QString& name, const QString& ext, const QString& prefix = {}) {
        return TDRVClassHelper::GetUniqueFilename(dir.path(), name, ext, prefix);
    };

    EXPECT_EQ(unique("song.mp3", ".mp3"), folder + "song.mp3");
    touch(folder + "song.mp3");
    // An existing name first gets "Copy of", then numbered copies from 1 upward.
    EXPECT_EQ(unique("song.mp3", ".mp3"), folder + "Copy of song.mp3");
    touch(folder + "Copy of song.mp3");
    EXPECT_EQ(unique("song.mp3", ".mp3"), folder + "Copy (1) of song.mp3");
    touch(folder + "Copy (1) of song.mp3");
    // A folder of that name is as much in the way as a file.
    ASSERT_TRUE(QDir(folder).mkdir("Copy (2) of song.mp3"));
    // 2 is taken by the folder, so 3 is given.
    EXPECT_EQ(unique("song.mp3", ".mp3"), folder + "Copy (3) of song.mp3");

    // Illegal characters become underscores before the name is checked for a clash.
    EXPECT_EQ(unique("AC/DC: Live?", ".mp3"), folder + "AC_DC_ Live_.mp3");
    touch(folder + "AC_DC_ Live_.mp3");
    EXPECT_EQ(unique("AC/DC: Live?", ".mp3"), folder + "Copy of AC_DC_ Live_.mp3");

    // The text after the dot is taken as an extension and replaced, so "Mr. Big" keeps only "Mr";
    // an empty extension leaves none, and the prefix goes before the name.
    EXPECT_EQ(unique("Mr. Big", ".mp3"), folder + "Mr.mp3");
    EXPECT_EQ(unique("song.mp3", ""), folder + "song");
    EXPECT_EQ(unique("cover.jpg", ".png", "te_"), folder + "te_cover.png");
    // A folder given with its trailing slash gives the same path.
    EXPECT_EQ(TDRVClassHelper::GetUniqueFilename(folder, "a.wav", ".wav", ""), folder + "a.wav");
    // Only the four touched files: the helper proposes names without creating any, and the folder
    // made above is not a file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4) << "nothing is created";
}

TEST(ClassHelperNames, UniqueFilenameAppendsNumbers)
{
    vlktest::TempDir dir;
    const QString folder = dir.path() + '/';
    const auto unique = [&] {
        return TDRVClassHelper::GetUniqueFilenameAppendNumber(dir.path(), "track.flac", ".flac", "");
    };
    EXPECT_EQ(unique(), folder + "track.flac");
    touch(folder + "track.flac");
    // Numbers go before the extension as " (n)", counting from 1.
    EXPECT_EQ(unique(), folder + "track (1).flac");
    touch(folder + "track (1).flac");
    EXPECT_EQ(unique(), folder + "track (2).flac");

    touch(folder + "A_B.mp3");
    // The name is cleaned before the clash is looked for, so A|B meets A_B.
    EXPECT_EQ(TDRVClassHelper::GetUniqueFilenameAppendNumber(dir.path(), "A|B.mp3", ".mp3", ""),
        folder + "A_B (1).mp3");
}

TEST(ClassHelperNames, NewGUIDsAreBracedUpperCaseAndFresh)
{
    const QRegularExpression form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString guid = TDRVClassHelper::GetNewGUID();
        // Braced upper-case hex in 8-4-4-4-12 groups; 100 calls give 100 different values.
        EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 100);
    // The short-name call gives the path back unchanged, blanks and all.
    EXPECT_EQ(TDRVClassHelper::GetShortFilename("/some path/a b.mp3"), "/some path/a b.mp3");
}

TEST(ClassHelperFiles, FileSizeIsSixtyFourBit)
{
    vlktest::TempDir dir;
    const QString big = dir.file("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sparse: takes no room on disc.
        ASSERT_TRUE(f.resize(5LL * 1024 * 1024 * 1024 + 3));
    }
    // The size needs more than 32 bits, so a size cut to 32 bits would show.
    EXPECT_EQ(TDRVClassHelper::GetFileSize(big), 5LL * 1024 * 1024 * 1024 + 3);
    touch(dir.file("small"));
    EXPECT_EQ(TDRVClassHelper::GetFileSize(dir.file("small")), 1);
    // A missing file has size 0.
    EXPECT_EQ(TDRVClassHelper::GetFileSize(dir.file("missing")), 0);
}

TEST(ClassHelperFiles, IsFileInUse)
{
    vlktest::TempDir dir;
    const QString path = dir.file("a.mp3");
    // A missing file is not in use.
    EXPECT_FALSE(TDRVClassHelper::IsFileInUse(path));
    touch(path);
    EXPECT_FALSE(TDRVClassHelper::IsFileInUse(path));

    QFile holder(path);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    // An exclusive lock held through another open handle makes the file count as in use, and
    // closing that handle releases it.
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX), 0);
    EXPECT_TRUE(TDRVClassHelper::IsFileInUse(path));
    holder.close();
    EXPECT_FALSE(TDRVClassHelper::IsFileInUse(path));

    // Root is not held back by file modes, so this check means something only for other users.
    if (::geteuid() != 0) {
        // A file the user may only read also counts as in use.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        EXPECT_TRUE(TDRVClassHelper::IsFileInUse(path));
    }
}

TEST(ClassHelperFiles, FileTimesRoundTripToAnEvenSecond)
{
    vlktest::TempDir dir;
    const QString path = dir.file("t.flac");
    touch(path);
    const QDateTime when(QDate(2021, 6, 15), QTime(13, 45, 27, 600), Qt::LocalTime);
    // The time carries 27.6 seconds; it comes back as 26, the even second below, and the contents
    // stay as they were.
    ASSERT_TRUE(TDRVClassHelper::SetCreatedFileDate(path, dateTimeToOleDate(when)));
    EXPECT_EQ(vlktest::readFileBytes(path), "x") << "contents untouched";
    const TDateTime back = TDRVClassHelper::GetCreatedFileDate(path);
    EXPECT_EQ(oleDateToDateTime(back), QDateTime(QDate(2021, 6, 15), QTime(13, 45, 26), Qt::LocalTime));
    // Putting back the time read keeps it.
    ASSERT_TRUE(TDRVClassHelper::SetCreatedFileDate(path, back));
    EXPECT_DOUBLE_EQ(TDRVClassHelper::GetCreatedFileDate(path), back);

    // A missing file reads as 0 and cannot be set, and setting must not create it; a folder and a
    // NaN time are refused too.
    EXPECT_EQ(TDRVClassHelper::GetCreatedFileDate(dir.file("missing")), 0);
    EXPECT_FALSE(TDRVClassHelper::SetCreatedFileDate(dir.file("missing"), back));
    EXPECT_FALSE(QFile::exists(dir.file("missing"))) << "no file is created";
    EXPECT_FALSE(TDRVClassHelper::SetCreatedFileDate(dir.path(), back));
    EXPECT_FALSE(TDRVClassHelper::SetCreatedFileDate(path, std::nan("")));

    if (::geteuid() != 0) {
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        // A file the user cannot write keeps its old time.
        EXPECT_FALSE(TDRVClassHelper::SetCreatedFileDate(path, dateTimeToOleDate(when)));
        EXPECT_DOUBLE_EQ(TDRVClassHelper::GetCreatedFileDate(path), back);
    }
}

TEST(ClassHelperFiles, OleDates)
{
    const struct {
        double ole;
        QDateTime local;
    } cases[] = {
        { 0, QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime) },
        { 2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::LocalTime) },
        { -1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime) },
        { 44362.75, QDateTime(QDate(2021, 6, 15), QTime(18, 0), Qt::LocalTime) },
    };
    // The integer part counts days from day zero and the fraction gives the time of day even below
    // zero, so -1.25 is one day back at 06:00, not 18:00.
    for (const auto& c : cases) {
        EXPECT_EQ(oleDateToDateTime(c.ole), c.local) << c.ole;
        EXPECT_DOUBLE_EQ(dateTimeToOleDate(c.local), c.ole) << c.ole;
    }
    // 1.9999999999 days is under a millisecond short of day 2 and rounds up to its midnight; a
    // value far beyond any date gives an invalid result.
    EXPECT_EQ(oleDateToDateTime(1.9999999999), QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_FALSE(oleDateToDateTime(1e300).isValid());
}

TEST(ClassHelperSystem, SpecialFoldersAndAbsentComponents)
{
    QString path;
    // Paths come back without a trailing slash, while MyMusicPath adds one.
    EXPECT_TRUE(GetSpecialFolderPath(CSIDL_MYMUSIC, path));
    EXPECT_FALSE(path.isEmpty());
    EXPECT_FALSE(path.endsWith('/'));
    EXPECT_EQ(TDRVClassHelper::MyMusicPath(), path + '/');
    EXPECT_TRUE(GetSpecialFolderPath(CSIDL_APPDATA, path));
    // An unknown folder id fails and empties the path left by the call before.
    EXPECT_FALSE(GetSpecialFolderPath(0x7777, path));
    EXPECT_TRUE(path.isEmpty());

    QString dotNetPath = "stale";
    QString list = "stale";
    // Both outputs start as stale text and are emptied by the failed check.
    EXPECT_FALSE(TDRVClassHelper::IsDotNetInstalled("3.5", dotNetPath, list));
    EXPECT_TRUE(dotNetPath.isEmpty());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(TDRVClassHelper::RegisterDRVPluginLib("/opt/app/"));
}

TEST(ClassHelperProcess, ExecNewProcessRunsWithoutShellOrStandardHandles)
{
    vlktest::TempDir dir;
    const QString out = dir.file("out.txt");
    // The argument reaches the program as one word, shell characters and all.
    ASSERT_TRUE(TDRVClassHelper::ExecNewProcess(
        "sh", { "-c", "printf '%s' \"$0\" > \"$1\"; cat >> \"$1\"", "a b;$x", out }, true, false));
    // sh receives the script, then "a b;$x" as $0 and the output path as $1; cat appends whatever
    // standard input holds, and nothing is added.
    EXPECT_EQ(vlktest::readFileBytes(out), "a b;$x") << "standard input is empty, not ours";

    const QString quoted = dir.file("q.txt");
    // A command line is split by its quoting, never handed to a shell.
    ASSERT_TRUE(TDRVClassHelper::ExecNewProcess(
        QStringLiteral("sh -c \"echo 'x y' > $0\" \"%1\"").arg(quoted), true, true));
    // Inside the double quotes the single quotes reach sh, which keeps x y as one word.
    EXPECT_EQ(vlktest::readFileBytes(quoted), "x y\n");

    // A missing program fails both with and without waiting, and an empty command line fails.
    EXPECT_FALSE(TDRVClassHelper::ExecNewProcess(dir.file("no-such-program"), {}, true, false));
    EXPECT_FALSE(TDRVClassHelper::ExecNewProcess(dir.file("no-such-program"), {}, false, false));
    EXPECT_FALSE(TDRVClassHelper::ExecNewProcess("", true, false));
}

TEST(ClassHelperProcess, ExecNewProcessReturnsAtOnceWithoutWait)
{
    vlktest::TempDir dir;
    const QString go = dir.file("go");
    const QString done = dir.file("done");
    const QString gaveUp = dir.file("gave-up");
    // The program waits for the test's word (giving up after half a minute), so a call that returns
    // before the word is given has not waited for it, however slow the machine.
    ASSERT_TRUE(TDRVClassHelper::ExecNewProcess("sh",
        { "-c", "for i in $(seq 600); do [ -e \"$0\" ] && { : > \"$1\"; exit 0; }; sleep 0.05; done; : > \"$2\"", go, done,
            gaveUp },
        false, false));
    // Checked straight after the call, while the program is still polling, so neither mark exists
    // yet.
    EXPECT_FALSE(QFile::exists(gaveUp)) << "the call waited for the program";
    EXPECT_FALSE(QFile::exists(done));
    ASSERT_TRUE(vlktest::writeFileBytes(go, {}));
    // The go file, written after the call returned, is seen by the program still running on its
    // own.
    EXPECT_TRUE(vlktest::waitUntil([&done] { return QFile::exists(done); })) << "the detached program outlives the call";
}

TEST(ClassHelperProcess, ExecuteHiddenAndWaitKeepsEventsFlowing)
{
    vlktest::TempDir dir;
    const QString out = dir.file("out.txt");
    bool timerFired = false;
    QTimer::singleShot(50, [&timerFired] { timerFired = true; });
    // The timer at 50 ms can only fire if events are processed during the half-second wait.
    ASSERT_TRUE(ExecuteHiddenAndWait("sh", QStringLiteral("-c \"sleep 0.5; echo ok > '%1'\"").arg(out)));
    EXPECT_EQ(vlktest::readFileBytes(out), "ok\n");
    EXPECT_TRUE(timerFired);
    // A program that cannot start gives false.
    EXPECT_FALSE(ExecuteHiddenAndWait(dir.file("no-such-program"), ""));
}

} // namespace
