/*
 * Tests the CUE sheet reader against sheets built in memory, each written beside silent audio made
 * for the run. A table of cases pairs each sheet's raw bytes with the audio files placed next to
 * it, the main file, album values, tracks and warnings it must yield; one test walks the table,
 * giving each case a fresh temporary folder. CueAudio makes the audio once with ffmpeg, and the
 * fixture's SetUp skips, or with VLK_REQUIRE_TOOLS=1 fails, when that did not work. Further tests
 * read sheets in many code pages under changed locales, replace the sheet's audio with a chosen
 * file, read from bytes with a given length, reject files that are no sheet, and check the wording
 * of every track left out.
 */
#include "engine/CUEFileReader.h"

#include "support/test_support.h"
#include "tests/foundation/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Silence of known length: the last track must end exactly there, not at a whole second.
constexpr double kAudioSeconds = 100.5;
// Over two hours long, so that an index time with minutes above 99, such as 120:00:00 = 7200 s,
// still falls inside the audio.
constexpr double kLongAudioSeconds = 7300.5;

// Which generated file a case copies into its folder; NotAudio is a text file, used where the
// reader must fail to read a length.
enum class Audio { Wav, Flac, LongFlac, NotAudio };

// One file a case places; its name may hold a subfolder, which placeAudio creates first.
struct AudioFile {
    const char* name; // relative to the sheet's folder
    Audio kind;
};

// One expected track, with offset and length in seconds, compared within 1e-9.
struct Item {
    const char* artist;
    const char* title;
    double offset;
    double length;
};

// One row of the table. The sheet is kept as raw bytes, so encodings, marks and line ends reach
// the reader exactly as written; mainTitle and mainArtist default to the plain sheet's album
// values, and sheets without album lines pass "".
struct CueCase {
    const char* name;
    QByteArray sheet;
    std::vector<AudioFile> audio;
    const char* mainFilename; // relative to the sheet's folder; "" for none
    // Empty when the case expects no tracks at all, as when the audio cannot be found.
    std::vector<Item> items;
    QStringList warnings; // "{dir}" stands for the sheet's folder
    const char* mainTitle = "Album";
    const char* mainArtist = "Album Artist";
};

// With VLK_REQUIRE_TOOLS=1 a missing ffmpeg fails the fixture; otherwise its tests are skipped.
bool toolsRequired()
{
    return qgetenv("VLK_REQUIRE_TOOLS") == "1";
}

// The audio the sheets point to, made once per run.
class CueAudio {
public:
    // A function-local static, built on the first call and shared by every test of the run, so the
    // files are made once; its folder lives until the program ends.
    static const CueAudio& get()
    {
        static const CueAudio audio;
        return audio;
    }
    // False when ffmpeg is missing or any file failed; the constructor's && chain stops at the
    // first failure, so later files may not exist then.
    bool ready() const { return m_ready; }
    // Every kind maps to a fixed name in the shared folder; NotAudio leaves the switch and falls
    // to the text file.
    QString path(Audio kind) const
    {
        switch (kind) {
        case Audio::Wav:
            return m_dir.file(QStringLiteral("album.wav"));
        case Audio::Flac:
            return m_dir.file(QStringLiteral("album.flac"));
        case Audio::LongFlac:
            return m_dir.file(QStringLiteral("long.flac"));
        case Audio::NotAudio:
            break;
        }
        return m_dir.file(QStringLiteral("not-audio.txt"));
    }

private:
    // Order matters only through the short-circuit: ffmpeg is checked first, so without it nothing
    // is run or written.
    CueAudio()
    {
        m_ready = vlktest::toolAvailable(QStringLiteral("ffmpeg"))
            && make(Audio::Wav, kAudioSeconds, "pcm_s16le") && make(Audio::Flac, kAudioSeconds, "flac")
            && make(Audio::LongFlac, kLongAudioSeconds, "flac")
            && vlktest::writeFileBytes(path(Audio::NotAudio), "This is no audio at all.\n");
    }
    // Makes 8 kHz mono silence of exactly the given length, 100.5 s for example, so a reader that
    // rounds the audio to whole seconds ends the last track at 100 or 101 and fails.
    bool make(Audio kind, double seconds, const char* codec)
    {
        const auto result = vlktest::runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("anullsrc=r=8000:cl=mono"),
                QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:a"), QLatin1String(codec),
                path(kind) });
        // True only when ffmpeg started and exited with 0.
        return result.started && result.exitCode == 0;
    }

    vlktest::TempDir m_dir;
    bool m_ready = false;
};

// Copies into the case's own folder, so no case sees another's files.
void placeAudio(const QString& folder, const AudioFile& audio)
{
    const QString target = QDir(folder).filePath(QLatin1String(audio.name));
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so a case naming one target twice would fail here.
    ASSERT_TRUE(QFile::copy(CueAudio::get().path(audio.kind), target)) << audio.name;
}

// Every line, the last included, is followed by lineEnd.
QString sheetOf(std::initializer_list<const char*> lines, const char* lineEnd = "\n")
{
    QString text;
    for (const char* line : lines)
        text += QString::fromUtf8(line) + QLatin1String(lineEnd);
    return text;
}

// Album values, then the three tracks every case starts from; a case changes only what it is about.
QByteArray plainSheet(const char* file = "FILE \"album.wav\" WAVE")
{
    // Track 3 starts at 01:00:37, 60 s and 37 frames of 1/75 s, so any reader that drops or rounds
    // frames misses kThird.
    return sheetOf(
        { "REM GENRE Rock", "PERFORMER \"Album Artist\"", "TITLE \"Album\"", file, "  TRACK 01 AUDIO",
            "    TITLE \"One\"", "    PERFORMER \"A1\"", "    INDEX 01 00:00:00", "  TRACK 02 AUDIO",
            "    TITLE \"Two\"", "    PERFORMER \"A2\"", "    INDEX 01 00:30:00", "  TRACK 03 AUDIO",
            "    TITLE \"Three\"", "    PERFORMER \"A3\"", "    INDEX 01 01:00:37" })
        .toUtf8();
}

// The sheet is taken by value and the EXPECT marks a replacement that matches nothing, so such a
// case does not silently test the plain sheet.
QByteArray replaced(QByteArray sheet, const char* from, const char* to)
{
    EXPECT_TRUE(sheet.contains(from)) << from;
    return sheet.replace(from, to);
}

// 60 + 37/75 = 60.4933… seconds, the start of the plain sheet's third track.
constexpr double kThird = 60 + 37.0 / 75;

// The plain sheet's tracks: the last runs to the audio's exact end, 100.5 - 60.4933 = 40.0067 s.
const std::vector<Item> kPlainItems = {
    { "A1", "One", 0, 30 },
    { "A2", "Two", 30, kThird - 30 },
    { "A3", "Three", kThird, kAudioSeconds - kThird },
};

// Writes each QChar of the text as two bytes in the order chosen, after the byte-order mark when
// withMark is set.
QByteArray utf16(const QByteArray& utf8, bool littleEndian, bool withMark)
{
    const QString text = QString::fromUtf8(utf8);
    // FF FE marks little-endian, FE FF big-endian; without the mark the reader has to tell the
    // order from the bytes themselves.
    QByteArray bytes = withMark ? QByteArray(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2) : QByteArray();
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}

// A sheet with one track whose index time is the case's, beside the two-hour audio.
QByteArray timeSheet(const char* time)
{
    // Two tracks beside the long audio; the case's time closes the sheet as track 2's INDEX 01, so
    // an empty time gives the line "INDEX 01 " alone. TRACK 02 is the sheet's fourth line, which
    // is the line the warnings name.
    return sheetOf({ "FILE \"long.flac\" WAVE", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
                       "TITLE \"Timed\"", "PERFORMER \"P\"" })
               .toUtf8()
        + "INDEX 01 " + time + "\n";
}

// Built on each call, so a test may change its copy freely.
std::vector<CueCase> cueCases()
{
    const QByteArray plain = plainSheet();
    const std::vector<AudioFile> wav = { { "album.wav", Audio::Wav } };
    // A few cases traced: "INDEX 00 only" starts track 2 at 28 s, so track 1 is 28 s long; "sheet
    // longer than the audio" keeps track 04 at 01:40:30 = 100.4 s, 0.1 s before the end, and
    // leaves out track 05 at 110 s; "tracks out of order" gives track 2 (90 s) the rest of the
    // audio and track 3 (30 s) the 60 s up to 90.
    return {
        { "plain sheet, last track to the exact end", plain, wav, "album.wav", kPlainItems, {} },
        { "unquoted FILE name of a FLAC", plainSheet("FILE album.flac WAVE"),
            { { "album.flac", Audio::Flac } }, "album.flac", kPlainItems, {} },
        { "no per-track PERFORMER: the album's",
            replaced(replaced(replaced(plain, "    PERFORMER \"A1\"\n", ""), "    PERFORMER \"A2\"\n", ""),
                "    PERFORMER \"A3\"\n", ""),
            wav, "album.wav",
            { { "Album Artist", "One", 0, 30 }, { "Album Artist", "Two", 30, kThird - 30 },
                { "Album Artist", "Three", kThird, kAudioSeconds - kThird } },
            {} },
        { "INDEX 00 then 01: the 01 time",
            replaced(plain, "INDEX 01 00:30:00", "INDEX 00 00:28:00\nINDEX 01 00:30:00"), wav, "album.wav",
            kPlainItems, {} },
        { "INDEX 00 only", replaced(plain, "INDEX 01 00:30:00", "INDEX 00 00:28:00"), wav, "album.wav",
            { { "A1", "One", 0, 28 }, { "A2", "Two", 28, kThird - 28 }, kPlainItems[2] }, {} },
        { "INDEX 01 and 02: later tracks unshifted",
            replaced(plain, "INDEX 01 00:00:00", "INDEX 01 00:00:00\n    INDEX 02 00:10:00"), wav,
            "album.wav", kPlainItems, {} },
        { "a track without TITLE takes no neighbour's", replaced(plain, "    TITLE \"Two\"\n", ""), wav,
            "album.wav", { kPlainItems[0], { "A2", "", 30, kThird - 30 }, kPlainItems[2] }, {} },
        { "a track without INDEX is left out", replaced(plain, "    INDEX 01 00:30:00\n", ""), wav,
            "album.wav", { { "A1", "One", 0, kThird }, kPlainItems[2] },
            { "Track 02 (line 9) has no readable INDEX time and was left out" } },
        { "unquoted values lose their keyword",
            replaced(replaced(plain, "TITLE \"Album\"", "TITLE Album"), "TITLE \"Two\"", "TITLE Two"), wav,
            "album.wav", kPlainItems, {} },
        { "keywords in any case", QString::fromUtf8(plain).toLower().toUtf8(), wav, "album.wav",
            { { "a1", "one", 0, 30 }, { "a2", "two", 30, kThird - 30 },
                { "a3", "three", kThird, kAudioSeconds - kThird } },
            {}, "album", "album artist" },
        { "CR LF line ends",
            QString::fromUtf8(plain).replace(QLatin1String("\n"), QLatin1String("\r\n")).toUtf8(), wav,
            "album.wav", kPlainItems, {} },
        { "CR line ends", QString::fromUtf8(plain).replace(QLatin1String("\n"), QLatin1String("\r")).toUtf8(),
            wav, "album.wav", kPlainItems, {} },
        { "REM, PREGAP and POSTGAP leave the times",
            replaced(replaced(plain, "REM GENRE Rock",
                         "REM GENRE Rock\nREM DATE 1999\nREM DISCID 12345678\nREM COMMENT \"TITLE x\""),
                "INDEX 01 00:30:00", "PREGAP 00:02:00\n    INDEX 01 00:30:00\n    POSTGAP 00:01:00"),
            wav, "album.wav", kPlainItems, {} },

        { "UTF-8 with mark", "\xEF\xBB\xBF" + replaced(plain, "A1", "Björk"), wav, "album.wav",
            { { "Björk", "One", 0, 30 }, kPlainItems[1], kPlainItems[2] }, {} },
        { "UTF-16 LE with mark", utf16(replaced(plain, "A1", "Кино"), true, true), wav, "album.wav",
            { { "Кино", "One", 0, 30 }, kPlainItems[1], kPlainItems[2] }, {} },
        { "UTF-16 BE with mark", utf16(replaced(plain, "A1", "椎名林檎"), false, true), wav, "album.wav",
            { { "椎名林檎", "One", 0, 30 }, kPlainItems[1], kPlainItems[2] }, {} },
        { "UTF-16 LE without mark", utf16(replaced(plain, "A1", "Björk"), true, false), wav, "album.wav",
            { { "Björk", "One", 0, 30 }, kPlainItems[1], kPlainItems[2] }, {} },
        { "CP1252 under a language without a page of its own", replaced(plain, "A1", "Bj\xF6rk"), wav,
            "album.wav", { { "Björk", "One", 0, 30 }, kPlainItems[1], kPlainItems[2] }, {} },

        { "time with frames", timeSheet("00:02:37"), { { "long.flac", Audio::LongFlac } }, "long.flac",
            { { "", "", 0, 2 + 37.0 / 75 },
                { "P", "Timed", 2 + 37.0 / 75, kLongAudioSeconds - 2 - 37.0 / 75 } },
            {}, "", "" },
        { "minutes and seconds only", timeSheet("12:00"), { { "long.flac", Audio::LongFlac } }, "long.flac",
            { { "", "", 0, 720 }, { "P", "Timed", 720, kLongAudioSeconds - 720 } }, {}, "", "" },
        { "minutes above 99", timeSheet("120:00:00"), { { "long.flac", Audio::LongFlac } }, "long.flac",
            { { "", "", 0, 7200 }, { "P", "Timed", 7200, kLongAudioSeconds - 7200 } }, {}, "", "" },
        { "the last second and frame", timeSheet("00:59:74"), { { "long.flac", Audio::LongFlac } },
            "long.flac", { { "", "", 0, 59 + 74.0 / 75 }, { "P", "Timed", 59 + 74.0 / 75, kLongAudioSeconds - 59 - 74.0 / 75 } },
            {}, "", "" },
        { "seconds of 60 are unreadable", timeSheet("00:60:00"), { { "long.flac", Audio::LongFlac } },
            "long.flac", { { "", "", 0, kLongAudioSeconds } },
            { "Track 02 (line 4) has no readable INDEX time and was left out" }, "", "" },
        { "frames of 75 are unreadable", timeSheet("00:05:75"), { { "long.flac", Audio::LongFlac } },
            "long.flac", { { "", "", 0, kLongAudioSeconds } },
            { "Track 02 (line 4) has no readable INDEX time and was left out" }, "", "" },
        { "seconds of 60 in minutes and seconds", timeSheet("01:60"), { { "long.flac", Audio::LongFlac } },
            "long.flac", { { "", "", 0, kLongAudioSeconds } },
            { "Track 02 (line 4) has no readable INDEX time and was left out" }, "", "" },
        { "a time that is no number", timeSheet("00:1x:00"), { { "long.flac", Audio::LongFlac } },
            "long.flac", { { "", "", 0, kLongAudioSeconds } },
            { "Track 02 (line 4) has no readable INDEX time and was left out" }, "", "" },
        { "an empty time", timeSheet(""), { { "long.flac", Audio::LongFlac } }, "long.flac",
            { { "", "", 0, kLongAudioSeconds } },
            { "Track 02 (line 4) has no readable INDEX time and was left out" }, "", "" },

        { "two FILE entries: the first file's tracks",
            plain + "FILE \"second.wav\" WAVE\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n  TRACK 05 AUDIO\n",
            wav, "album.wav", kPlainItems, { "Tracks of further FILE entries were left out: 2" } },
        { "name in another letter case", replaced(plain, "album.wav", "ALBUM.WAV"), wav, "album.wav",
            kPlainItems, {} },
        { "Windows drive path", replaced(plain, "\"album.wav\"", "\"C:\\Rips\\album.wav\""), wav, "album.wav",
            kPlainItems, {} },
        { "Windows separators", replaced(plain, "\"album.wav\"", "\"sub\\album.flac\""),
            { { "sub/album.flac", Audio::Flac } }, "sub/album.flac", kPlainItems, {} },
        { "named WAV, FLAC present", plain, { { "album.flac", Audio::Flac } }, "album.flac", kPlainItems,
            { "{dir}/album.wav was not found; {dir}/album.flac is used in its place" } },
        { "nothing present", plain, {}, "album.wav", {}, { "The audio file {dir}/album.wav was not found" } },
        { "two candidates: none taken", plain,
            { { "album.flac", Audio::Flac }, { "Album.FLAC", Audio::Flac } }, "album.wav", {},
            { "The audio file {dir}/album.wav was not found" } },
        { "no FILE line", replaced(plain, "FILE \"album.wav\" WAVE\n", ""), wav, "", {},
            { "The sheet names no audio file" } },
        { "audio of unreadable length", plain, { { "album.wav", Audio::NotAudio } }, "album.wav",
            { kPlainItems[0], kPlainItems[1], { "A3", "Three", kThird, 0 } },
            { "The length of {dir}/album.wav could not be read; the last track has no length" } },

        { "sheet longer than the audio",
            plain + "  TRACK 04 AUDIO\n    INDEX 01 01:40:30\n  TRACK 05 AUDIO\n    INDEX 01 01:50:00\n", wav,
            "album.wav",
            { kPlainItems[0], kPlainItems[1], { "A3", "Three", kThird, 100.4 - kThird },
                { "Album Artist", "", 100.4, kAudioSeconds - 100.4 } },
            { "Track 05 (line 19) starts at or after the end of the audio and was left out" } },
        { "tracks out of order", replaced(replaced(plain, "00:30:00", "01:30:00"), "01:00:37", "00:30:00"),
            wav, "album.wav",
            { { "A1", "One", 0, 30 }, { "A2", "Two", 90, kAudioSeconds - 90 }, { "A3", "Three", 30, 60 } },
            { "The tracks are not in time order; each runs to the next later start" } },
        { "quotes inside quoted values stay",
            replaced(replaced(replaced(plain, "TITLE \"One\"", "TITLE \"12\" Mix\""), "PERFORMER \"A2\"",
                         "PERFORMER \"The \"Band\"\" "),
                "TITLE \"Album\"", "TITLE \"Say \\\"Hi\\\"\""),
            wav, "album.wav",
            { { "A1", "12\" Mix", 0, 30 }, { "The \"Band\"", "Two", 30, kThird - 30 }, kPlainItems[2] }, {},
            "Say \"Hi\"" },
        { "a quote inside a FILE name", replaced(plain, "FILE \"album.wav\"", "FILE \"12\" mix.wav\""),
            { { "12\" mix.wav", Audio::Wav } }, "12\" mix.wav", kPlainItems, {} },
        { "cut mid-quote", plain + "    TITLE \"Fou", wav, "album.wav",
            { kPlainItems[0], kPlainItems[1], { "A3", "Fou", kThird, kAudioSeconds - kThird } }, {} },
    };
}

class CUEFileReaderCases : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Once the audio was made, the test body runs.
        if (CueAudio::get().ready())
            return;
        // FAIL in SetUp ends the test before its body runs.
        if (toolsRequired())
            FAIL() << "ffmpeg is needed to make the test audio";
        GTEST_SKIP() << "ffmpeg missing";
    }
};

// Each case gets a fresh folder with its audio and a sheet named album.cue, then the reader's
// album values, warnings and every item are compared with the row.
TEST_F(CUEFileReaderCases, ReadsEverySheetOfTheTable)
{
    for (const CueCase& c : cueCases()) {
        SCOPED_TRACE(c.name);
        vlktest::TempDir dir;
        for (const AudioFile& audio : c.audio)
            placeAudio(dir.path(), audio);
        const QString sheet = dir.file(QStringLiteral("album.cue"));
        ASSERT_TRUE(vlktest::writeFileBytes(sheet, c.sheet));

        std::unique_ptr<TCUEFileReader> reader;
        // CreateWithFilename reports errors by throwing ECUEFileError; ASSERT_NO_THROW ends only
        // this test when a case throws. An empty second argument chooses no source of its own.
        ASSERT_NO_THROW(reader = TCUEFileReader::CreateWithFilename(sheet, QString()));
        // An empty mainFilename in the row means the reader must report an empty path.
        const QString expectedMain = *c.mainFilename ? dir.file(QLatin1String(c.mainFilename)) : QString();
        EXPECT_EQ(reader->MainFilename(), expectedMain);
        EXPECT_EQ(reader->MainTitle(), QString::fromUtf8(c.mainTitle));
        EXPECT_EQ(reader->MainArtist(), QString::fromUtf8(c.mainArtist));
        QStringList warnings;
        for (const QString& w : c.warnings)
            warnings << QString(w).replace(QLatin1String("{dir}"), dir.path());
        EXPECT_EQ(reader->Warnings(), warnings);

        // ASSERT, so the indexing below stays inside both lists.
        ASSERT_EQ(reader->CUEItems().size(), c.items.size());
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const TCUEItem& item = *reader->CUEItems()[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(item.Artist, QString::fromUtf8(c.items[i].artist));
            EXPECT_EQ(item.Title, QString::fromUtf8(c.items[i].title));
            EXPECT_NEAR(item.Offset, c.items[i].offset, 1e-9);
            EXPECT_NEAR(item.SongLength, c.items[i].length, 1e-9);
            // No sheet here marks discs, so every item is expected to report 0 for both disc
            // counts.
            EXPECT_EQ(item.CurrentCD, 0);
            EXPECT_EQ(item.TotalCDs, 0);
        }
    }
}

// The bytes of text in a code page, through the C library's converter.
QByteArray encodedAs(const QString& text, const char* codePage)
{
    // iconv_open takes the target first, then the source encoding.
    const iconv_t converter = iconv_open(codePage, "UTF-8");
    if (converter == iconv_t(-1))
        return {};
    QByteArray input = text.toUtf8();
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    // Four bytes out for each UTF-8 byte in leaves room for encodings of up to four bytes a
    // character; 16 more cover a short text.
    QByteArray output(input.size() * 4 + 16, '\0');
    char* out = output.data();
    size_t outLeft = size_t(output.size());
    // A single call converts the whole text; any failure, such as a letter the page lacks, makes
    // the result empty.
    const bool ok = iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1);
    iconv_close(converter);
    // Keeps only what iconv wrote: the buffer's size minus the room it left.
    return ok ? output.left(output.size() - qsizetype(outLeft)) : QByteArray();
}

// The user's language as the C library's variables give it, for as long as it lives.
class LanguageOfUser {
public:
    // LC_ALL and LC_CTYPE are unset because POSIX lets either override LANG for the character
    // type; with both gone, LANG alone decides.
    explicit LanguageOfUser(const char* language)
    {
        for (const char* name : kNames)
            m_saved.push_back(qgetenv(name));
        qunsetenv("LC_ALL");
        qunsetenv("LC_CTYPE");
        qputenv("LANG", language);
    }
    ~LanguageOfUser()
    {
        // kNames and m_saved share their order, so index i restores the same variable.
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            // qgetenv gives a null array for an unset variable, so one that was unset is unset
            // again rather than set to an empty value.
            if (m_saved[i].isNull())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], m_saved[i]);
        }
    }

private:
    // The three variables, in the order they are saved and restored.
    static constexpr const char* kNames[] = { "LC_ALL", "LC_CTYPE", "LANG" };
    std::vector<QByteArray> m_saved;
};

// The same sheet in the code page its maker's system used, read under the C and English locales and
// the locale of its language. The first titles are long enough for a detector to be sure; the short
// sheets at the end hold too few letters outside ASCII for it to name a page, so the reader must
// weigh each page's reading.
TEST_F(CUEFileReaderCases, SheetsInAnyCodePageReadTheSameUnderAnyLocale)
{
    // One sheet: the code page it is written in, the locale of its language, and the values the
    // reader must return whatever the locale.
    const struct {
        const char* codePage;
        const char* locale;
        const char* artist;
        const char* album;
        std::vector<const char*> titles;
    } cases[] = {
        { "CP1251", "ru_RU.UTF-8", "Кино", "Группа крови",
            { "Звезда по имени Солнце", "Спокойная ночь", "Закрой за мной дверь, я ухожу" } },
        { "CP1252", "fr_FR.UTF-8", "Françoise Hardy", "Comment te dire adieu",
            { "Tous les garçons et les filles de mon âge", "Le temps de l’amour à côté de l’été",
                "Ça a été déjà très réussi" } },
        // The Czech locale's own page is Windows-1250, which puts š, ť and ž elsewhere.
        { "ISO-8859-2", "cs_CZ.UTF-8", "Příliš žluťoučký kůň", "Úpěl ďábelské ódy",
            { "Příliš žluťoučký kůň úpěl ďábelské ódy", "Dívka z předměstí", "Léto je ještě daleko" } },
        { "SHIFT_JIS", "ja_JP.UTF-8", "椎名林檎", "無罪モラトリアム",
            { "正しい街", "歌舞伎町の女王", "ここでキスして。" } },
        { "EUC-KR", "ko_KR.UTF-8", "김광석", "다시 부르기",
            { "이등병의 편지", "서른 즈음에", "사랑했지만 그대를" } },
        { "GB18030", "zh_CN.UTF-8", "王菲", "浮躁", { "这世界那么多人", "红豆", "容易受伤的女人" } },
        { "BIG5", "zh_TW.UTF-8", "鄧麗君", "淡淡幽情", { "月亮代表我的心", "小城故事", "甜蜜蜜在這裡" } },
        { "UTF-16", "en_US.UTF-8", "Кино & 椎名林檎", "Björk", { "Группа крови", "正しい街", "Jóga" } },
        { "GB18030", "zh_CN.UTF-8", "王菲", "Album", { "天空", "我爱你" } },
        // Eighteen bytes outside ASCII, of which the detector names no page.
        { "GB18030", "zh_CN.UTF-8", "王菲", "唱游", { "红豆", "我愿意" } },
        { "BIG5", "zh_TW.UTF-8", "鄧麗君", "Album", { "小城故事", "Two" } },
        { "SHIFT_JIS", "ja_JP.UTF-8", "椎名林檎", "Album", { "One", "Two" } },
        { "EUC-KR", "ko_KR.UTF-8", "김광석", "Album", { "One", "Two" } },
        { "CP1251", "ru_RU.UTF-8", "Artist", "Album", { "Звезда", "Two" } },
        { "KOI8-R", "ru_RU.KOI8-R", "Алиса", "Album", { "Любэ", "Two" } },
        { "CP1250", "pl_PL.UTF-8", "Artist", "Łódź", { "One", "Two" } },
        { "CP1253", "el_GR.UTF-8", "Βίκυ", "Album", { "Καλημέρα", "Two" } },
        // Korean syllables whose bytes read as signs in CP1252 and as rare Han in GB18030, and
        // Central European letters that CP1252 reads as accents of no one language.
        { "EUC-KR", "ko_KR.UTF-8", "이문세", "광화문", { "옛사랑" } },
        { "EUC-KR", "ko_KR.UTF-8", "장범준", "흔들리는 꽃들 속에서", { "벚꽃 엔딩" } },
        { "CP1250", "cs_CZ.UTF-8", "Dvořák", "Album", { "Měsíčku", "Two" } },
        { "CP1250", "cs_CZ.UTF-8", "Čechomor", "Proměny", { "One", "Two" } },
        { "CP1250", "hu_HU.UTF-8", "Artist", "Hősök", { "One", "Two" } },
        { "CP1250", "sk_SK.UTF-8", "Hrdza", "Album", { "Ďaleko", "Two" } },
        { "CP1250", "pl_PL.UTF-8", "Czesław Niemen", "Album", { "Dziwny jest ten świat" } },
        { "CP1252", "fr_FR.UTF-8", "Artist", "Album", { "Café", "Two" } },
        { "CP1252", "de_DE.UTF-8", "Björk", "Album", { "One", "Two" } },
    };
    for (const auto& c : cases) {
        // The sheet is built in Unicode with CR LF line ends and converted afterwards; the tracks
        // start at 0, 20 and 40 s, all inside the 100.5 s audio.
        QString text = QStringLiteral("PERFORMER \"%1\"\r\nTITLE \"%2\"\r\nFILE \"album.wav\" WAVE\r\n")
                           .arg(QString::fromUtf8(c.artist), QString::fromUtf8(c.album));
        // Tracks are numbered 01, 02, 03, and the seconds field is i × 20 padded to two digits.
        for (std::size_t i = 0; i < c.titles.size(); ++i)
            text += QStringLiteral("  TRACK %1 AUDIO\r\n    TITLE \"%2\"\r\n    INDEX 01 00:%3:00\r\n")
                        .arg(i + 1, 2, 10, QLatin1Char('0'))
                        .arg(QString::fromUtf8(c.titles[i]))
                        .arg(i * 20, 2, 10, QLatin1Char('0'));
        // The same text in the case's code page; an empty result means iconv lacks the page or a
        // letter.
        const QByteArray bytes = encodedAs(text, c.codePage);
        ASSERT_FALSE(bytes.isEmpty()) << c.codePage;
        // If the bytes equalled UTF-8 the case would test nothing that UTF-8 does not already
        // test.
        ASSERT_NE(bytes, text.toUtf8()) << c.codePage;

        vlktest::TempDir dir;
        // The audio is placed so that the FILE entry resolves and no warning depends on the
        // locale.
        placeAudio(dir.path(), { "album.wav", Audio::Wav });
        const QString sheet = dir.file(QStringLiteral("album.cue"));
        ASSERT_TRUE(vlktest::writeFileBytes(sheet, bytes));
        // The expected values are the same under C, English and the language's own locale: the
        // result must not depend on the user's settings.
        for (const char* locale : { "C.UTF-8", "en_US.UTF-8", c.locale }) {
            SCOPED_TRACE(std::string(c.codePage) + " under " + locale);
            // The old variables come back at the end of each pass of the loop.
            const LanguageOfUser language(locale);
            const auto reader = TCUEFileReader::CreateWithFilename(sheet, QString());
            EXPECT_EQ(reader->MainArtist(), QString::fromUtf8(c.artist));
            EXPECT_EQ(reader->MainTitle(), QString::fromUtf8(c.album));
            ASSERT_EQ(reader->CUEItems().size(), c.titles.size());
            for (std::size_t i = 0; i < c.titles.size(); ++i) {
                EXPECT_EQ(reader->CUEItems()[i]->Title, QString::fromUtf8(c.titles[i]));
                // The sheet has no per-track PERFORMER, so every item takes the album's artist.
                EXPECT_EQ(reader->CUEItems()[i]->Artist, QString::fromUtf8(c.artist));
            }
        }
    }
}

// A few letters outside ASCII are too few to detect from: a word of accented Latin letters alone
// is no plausible reading, so a Cyrillic word reads as such even under a Western locale.
TEST(CUEFileReader, ShortNamesAreReadInTheirOwnScript)
{
    // No audio is placed: only the album title is checked, and reading it must not depend on the
    // audio.
    vlktest::TempDir dir;
    const QString sheet = dir.file(QStringLiteral("album.cue"));
    // The title is four bytes outside ASCII, fewer than a detector can judge from alone.
    ASSERT_TRUE(vlktest::writeFileBytes(sheet, "TITLE \"\xCA\xE8\xED\xEE\"\nFILE \"album.wav\" WAVE\n"));
    const struct {
        const char* locale;
        const char* title;
    } cases[] = { { "ru_RU.UTF-8", "Кино" }, { "C.UTF-8", "Кино" } };
    for (const auto& c : cases) {
        const LanguageOfUser language(c.locale);
        EXPECT_EQ(TCUEFileReader::CreateWithFilename(sheet, QString())->MainTitle(), QString::fromUtf8(c.title))
            << c.locale;
    }
}

// A chosen source replaces the sheet's audio for the lengths, while MainFilename still gives the
// path the sheet names.
TEST_F(CUEFileReaderCases, ChosenSourceFileReplacesTheSheetsAudio)
{
    vlktest::TempDir dir;
    placeAudio(dir.path(), { "chosen.flac", Audio::Flac });
    const QString sheet = dir.file(QStringLiteral("album.cue"));
    ASSERT_TRUE(vlktest::writeFileBytes(sheet, plainSheet()));

    // chosen.flac is 100.5 s long, so the last track is 100.5 - 60.4933 s long though album.wav
    // does not exist, and no warning is given.
    const auto reader = TCUEFileReader::CreateWithFilename(sheet, dir.file(QStringLiteral("chosen.flac")));
    EXPECT_EQ(reader->MainFilename(), dir.file(QStringLiteral("album.wav")));
    EXPECT_EQ(reader->CUEItems().size(), 3u);
    EXPECT_NEAR(reader->CUEItems()[2]->SongLength, kAudioSeconds - kThird, 1e-9);
    EXPECT_EQ(reader->Warnings(), QStringList());

    // A chosen file that is missing gives no tracks and a warning that names the chosen path, not
    // the sheet's.
    const auto missing = TCUEFileReader::CreateWithFilename(sheet, dir.file(QStringLiteral("gone.flac")));
    EXPECT_TRUE(missing->CUEItems().empty());
    EXPECT_EQ(missing->Warnings(),
        QStringList { "The audio file " + dir.file(QStringLiteral("gone.flac")) + " was not found" });
}

// The sheet names ALBUM.wav and only album.flac exists; the lookup must accept the other letter
// case and the other extension, as the reader does.
TEST_F(CUEFileReaderCases, GetSourceFilenameFindsTheAudioAsTheReaderDoes)
{
    vlktest::TempDir dir;
    placeAudio(dir.path(), { "album.flac", Audio::Flac });
    const QString sheet = dir.file(QStringLiteral("album.cue"));
    ASSERT_TRUE(vlktest::writeFileBytes(sheet, plainSheet("FILE \"ALBUM.wav\" WAVE")));
    EXPECT_EQ(TCUEFileReader::GetSourceFilename(sheet), dir.file(QStringLiteral("album.flac")));
}

// Five files must all throw ECUEFileError naming the path: an audio file, an empty file, a sheet
// padded past 2 MiB, prose without keywords and a sheet with a NUL byte.
TEST_F(CUEFileReaderCases, FilesThatAreNoSheetGiveAnError)
{
    vlktest::TempDir dir;
    placeAudio(dir.path(), { "album.flac", Audio::Flac });
    const QString empty = dir.file(QStringLiteral("empty.cue"));
    const QString large = dir.file(QStringLiteral("large.cue"));
    const QString prose = dir.file(QStringLiteral("prose.cue"));
    const QString withNul = dir.file(QStringLiteral("nul.cue"));
    ASSERT_TRUE(vlktest::writeFileBytes(empty, QByteArray()));
    // Keywords at the start, but far too much of it to be a sheet.
    ASSERT_TRUE(vlktest::writeFileBytes(large, plainSheet() + QByteArray(2 << 20, ' ')));
    ASSERT_TRUE(vlktest::writeFileBytes(prose, "Dear diary,\ntoday I ripped a CD.\n"));
    ASSERT_TRUE(vlktest::writeFileBytes(withNul, plainSheet() + QByteArray(1, '\0')));

    for (const QString& path : { dir.file(QStringLiteral("album.flac")), empty, large, prose, withNul }) {
        SCOPED_TRACE(path.toStdString());
        // Only ECUEFileError is caught; any other exception escapes and fails the test, and no
        // exception at all is reported by ADD_FAILURE.
        try {
            TCUEFileReader::CreateWithFilename(path, QString());
            ADD_FAILURE() << "no error";
        } catch (const ECUEFileError& e) {
            EXPECT_EQ(e.message(), "Not a CUE sheet: " + path);
        }
    }
}

// CreateFromBytes takes the sheet's bytes, the sheet's path for finding the audio's folder, a
// chosen source and the audio's length, and opens no audio for the length.
TEST_F(CUEFileReaderCases, SheetInMemoryReadsAsItsFileWithTheLengthGiven)
{
    vlktest::TempDir dir;
    // No audio at all under the audio's name: a reader that opened it could not tell its length.
    placeAudio(dir.path(), { "album.wav", Audio::NotAudio });
    const QString sheet = dir.file(QStringLiteral("album.cue"));
    // Björk written in UTF-8, so the reader must decode it from bytes as it would from a file.
    const QByteArray bytes = replaced(plainSheet(), "\"A1\"", "\"Bj\xC3\xB6rk\"");
    constexpr double length = 200.25;

    // With the length given as 200.25 s the last track is 200.25 - 60.4933 ≈ 139.757 s long, and
    // the text file under the audio's name raises no warning.
    const auto reader = TCUEFileReader::CreateFromBytes(bytes, sheet, QString(), length);
    EXPECT_EQ(reader->MainFilename(), dir.file(QStringLiteral("album.wav")));
    EXPECT_EQ(reader->MainTitle(), QStringLiteral("Album"));
    EXPECT_EQ(reader->Warnings(), QStringList());
    ASSERT_EQ(reader->CUEItems().size(), 3u);
    EXPECT_EQ(reader->CUEItems()[0]->Artist, QStringLiteral(u"Bj\u00F6rk"));
    EXPECT_NEAR(reader->CUEItems()[2]->SongLength, length - kThird, 1e-9);

    // The same sheet as a file: the audio is opened and its length cannot be read.
    ASSERT_TRUE(vlktest::writeFileBytes(sheet, bytes));
    // Read from the file instead, the reader opens the text file, cannot read its length, and
    // gives the last track a length of 0.
    const auto fromFile = TCUEFileReader::CreateWithFilename(sheet, QString());
    ASSERT_EQ(fromFile->CUEItems().size(), 3u);
    EXPECT_EQ(fromFile->CUEItems()[2]->SongLength, 0);

    // A NUL byte makes bytes no sheet just as it does a file, and the message names the path
    // given.
    try {
        TCUEFileReader::CreateFromBytes(bytes + QByteArray(1, '\0'), sheet, QString(), length);
        ADD_FAILURE() << "no error";
    } catch (const ECUEFileError& e) {
        EXPECT_EQ(e.message(), "Not a CUE sheet: " + sheet);
    }
}

// Every track left out is named once, with its own reason in the user's words; the warnings keep
// their lines for the journal.
TEST(CUEFileReader, LeftOutTracksSayWhy)
{
    // Tracks 01 (0 s) and 05 (30 s) are kept; the rest are left out: 02 has frame 75, 03's first
    // index has second 60, 04 has no index, 06 starts at 99 + 74/75 = 99.987 s and 07 at 120 s,
    // both past 99.5 s, and 08 belongs to a second FILE.
    vlktest::TempDir dir;
    const QByteArray sheet = "FILE \"album.wav\" WAVE\n"
                             "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    INDEX 01 00:05:75\n"
                             "  TRACK 03 AUDIO\n    INDEX 00 00:60:00\n    INDEX 01 00:70:00\n"
                             "  TRACK 04 AUDIO\n    TITLE \"No index\"\n"
                             "  TRACK 05 AUDIO\n    INDEX 01 00:30:00\n"
                             "  TRACK 06 AUDIO\n    INDEX 00 01:39:74\n"
                             "  TRACK 07 AUDIO\n    INDEX 01 02:00:00\n"
                             "FILE \"second.wav\" WAVE\n"
                             "  TRACK 08 AUDIO\n    INDEX 01 00:00:00\n";
    // Only its presence counts: the length is given.
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file(QStringLiteral("album.wav")), "not read"));
    const auto reader
        = TCUEFileReader::CreateFromBytes(sheet, dir.file(QStringLiteral("album.cue")), QString(), 99.5);
    // Only the two valid tracks inside the first FILE's audio remain.
    ASSERT_EQ(reader->CUEItems().size(), 2u);
    // 99.5 s is shown as 01:39:37: one minute, 39 seconds and 37.5 frames, written as 37. Track 03
    // is named by its INDEX 00 although its INDEX 01 is no time either.
    EXPECT_EQ(reader->LeftOutTracks(),
        (QStringList { "Track 02: INDEX 01 00:05:75 is not a valid time",
            "Track 03: INDEX 00 00:60:00 is not a valid time", "Track 04: it has no INDEX 01 or INDEX 00",
            "Track 06: INDEX 00 01:39:74 is at or after the end of the audio (01:39:37)",
            "Track 07: INDEX 01 02:00:00 is at or after the end of the audio (01:39:37)",
            "Track 08: it belongs to the further FILE \"second.wav\"" }));
    // Six warnings for six tracks: each track left out is named once.
    EXPECT_EQ(reader->Warnings().size(), 6) << reader->Warnings().join(QLatin1Char('\n')).toStdString();

    // The plain sheet against its full 100.5 s leaves nothing out.
    const auto whole = TCUEFileReader::CreateFromBytes(
        plainSheet(), dir.file(QStringLiteral("album.cue")), QString(), 100.5);
    EXPECT_TRUE(whole->LeftOutTracks().isEmpty());
}

// Times no audio reaches, and times that are no time, are named as the sheet wrote them. A time
// is valid while its count of frames is a whole number a double holds (2^53 frames, just past
// 2001599834386 minutes), however many digits it is written with; one past it is no time.
TEST(CUEFileReader, AbsurdTimesAreNamedAsWritten)
{
    // Numbers of 300, 308 and 400 digits, far beyond any count of frames a double holds exactly.
    const QByteArray nines300(300, '9'), nines308(308, '9'), nines400(400, '9');
    const QByteArray zeros30(30, '0');
    // One time as written, the audio length it is read against, and the reason the reader must
    // give.
    const struct {
        QByteArray time;
        double audioLength;
        QString why;
    } cases[] = {
        { "2001599834386:53:17", 99.5,
            "INDEX 01 2001599834386:53:17 is at or after the end of the audio (01:39:37)" },
        { zeros30 + "2:00:00", 99.5,
            "INDEX 01 " + QString::fromLatin1(zeros30)
                + "2:00:00 is at or after the end of the audio (01:39:37)" },
        { "00:" + zeros30 + "59:" + zeros30 + "74", 1,
            "INDEX 01 00:" + QString::fromLatin1(zeros30) + "59:" + QString::fromLatin1(zeros30)
                + "74 is at or after the end of the audio (00:01:00)" },
        { "2001599834386:53:18", 99.5, "INDEX 01 2001599834386:53:18 is not a valid time" },
        { "2001599834387:00:00", 99.5, "INDEX 01 2001599834387:00:00 is not a valid time" },
        { "18446744073709551616:00:00", 99.5, "INDEX 01 18446744073709551616:00:00 is not a valid time" },
        { "99999999999999999999999:00:00", 99.5,
            "INDEX 01 99999999999999999999999:00:00 is not a valid time" },
        { "99999999999999999999999:59:74", 99.5,
            "INDEX 01 99999999999999999999999:59:74 is not a valid time" },
        { nines300, 1e300, "INDEX 01 " + QString::fromLatin1(nines300) + " is not a valid time" },
        { nines308, 99.5, "INDEX 01 " + QString::fromLatin1(nines308) + " is not a valid time" },
        { nines400 + ":00:00", 99.5,
            "INDEX 01 " + QString::fromLatin1(nines400) + ":00:00 is not a valid time" },
        { "00:" + nines400 + ":00", 99.5,
            "INDEX 01 00:" + QString::fromLatin1(nines400) + ":00 is not a valid time" },
        { "-1:00:00", 99.5, "INDEX 01 -1:00:00 is not a valid time" },
        { "aa:bb:cc", 99.5, "INDEX 01 aa:bb:cc is not a valid time" },
        { "00:60:00", 99.5, "INDEX 01 00:60:00 is not a valid time" },
        { "1e30:00:00", 99.5, "INDEX 01 1e30:00:00 is not a valid time" },
    };
    // The given length is used, so the audio file only has to exist.
    vlktest::TempDir dir;
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file(QStringLiteral("album.wav")), "not read"));
    // 2001599834386:53:17 is (2001599834386 × 60 + 53) × 75 + 17 = 9007199254740992 = 2^53 frames,
    // still a time and so past the end; :53:18 is one frame more and no time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.left(40).toStdString());
        // Track 01 at 0 s stays; track 02 carries the case's time, so exactly one track is kept
        // and one left out.
        const QByteArray sheet = "FILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    INDEX 01 "
            + c.time + "\n";
        const auto reader = TCUEFileReader::CreateFromBytes(
            sheet, dir.file(QStringLiteral("album.cue")), QString(), c.audioLength);
        ASSERT_EQ(reader->CUEItems().size(), 1u);
        ASSERT_EQ(reader->LeftOutTracks().size(), 1);
        // startsWith, because the reason is checked and not what may follow it.
        EXPECT_TRUE(reader->LeftOutTracks()[0].startsWith("Track 02: " + c.why))
            << reader->LeftOutTracks()[0].toStdString();
    }
}

// A missing path and a folder both throw ECUEFileError, with a message that starts by naming the
// path in quotes.
TEST(CUEFileReader, UnreadableFileGivesTheReadError)
{
    vlktest::TempDir dir;
    const QString missing = dir.file(QStringLiteral("missing.cue"));
    // The folder of the test itself stands for a path that exists but cannot be read as a file.
    for (const QString& path : { missing, dir.path() }) {
        try {
            TCUEFileReader::GetSourceFilename(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const ECUEFileError& e) {
            EXPECT_TRUE(e.message().startsWith("Cannot open file \"" + path + "\". "))
                << e.message().toStdString();
        }
    }
}

} // namespace
