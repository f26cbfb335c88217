#include "taglib/formats/wave/DRVWAVFile.h"

#include "foundation/FileRewrite.h"
#include "foundation/VLKException.h"
#include "support/JournalCapture.h"
#include "support/test_support.h"
#include "taglib/model/ByteView.h"
#include "taglib/tags/riff/DRVWAVCommentField.h"
#include "taglib/tags/riff/DRVWavTag.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray chunk(const char* id, const QByteArray& data)
{
    QByteArray bytes(id, 4);
    bytes += ByteEncode::uint32LE(quint32(data.size()));
    bytes += data;
    if (data.size() % 2)
        bytes.append('\0');
    return bytes;
}

QByteArray fmtChunk(quint16 code, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 align = quint16(channels * bits / 8);
    return chunk("fmt ",
        ByteEncode::uint16LE(code) + ByteEncode::uint16LE(channels) + ByteEncode::uint32LE(rate)
            + ByteEncode::uint32LE(rate * align) + ByteEncode::uint16LE(align) + ByteEncode::uint16LE(bits));
}

QByteArray riff(const QByteArray& body)
{
    return QByteArray("RIFF") + ByteEncode::uint32LE(quint32(body.size() + 4)) + QByteArray("WAVE") + body;
}

QByteArray infoList(const QByteArray& items)
{
    return chunk("LIST", QByteArray("INFO") + items);
}

QByteArray item(const char* key, const QByteArray& text)
{
    return chunk(key, text + QByteArray(1, '\0'));
}

const QByteArray Samples = QByteArray("0123456789abcdefghijklmnopqrstuv");

std::unique_ptr<TDRVWAVFile> analyse(const QByteArray& bytes)
{
    auto file = std::make_unique<TDRVWAVFile>();
    MemoryStream in(bytes);
    file->LoadFromStream(in, QString(), 0);
    return file;
}

// Loads the tag of a file the way the audio-file facade does.
void loadTag(const QString& path, TDRVWAVFile& file, TDRVWavTag& tag)
{
    FileStream in(path, FileStream::Mode::Read);
    ASSERT_TRUE(in.isOpen());
    file.LoadFromStream(in, path, 0);
    if (file.LISTPosition == 0) {
        tag.Clear();
        return;
    }
    tag.SetLISTSize(file.LISTSize);
    tag.LoadFromStream(&in, path, file.LISTPosition, TSeekOrigin::soBeginning);
}

QString textOf(TDRVWavTag& tag, const char* key)
{
    auto* field = dynamic_cast<TDRVAbstractTextField*>(tag.FindField(QLatin1String(key)));
    return field ? field->Content() : QStringLiteral("<none>");
}

TEST(WAVFile, ProfileNamesByFormatCode)
{
    struct Case {
        quint16 code;
        const char* name;
    };
    const Case cases[] = { { 1, "PCM/uncompressed" }, { 2, "Microsoft ADPCM" }, { 6, "ITU G.711 a-law" },
        { 7, "ITU G.711 mu-law" }, { 17, "IMA ADPCM" }, { 20, "ITU G.723 ADPCM (Yamaha)" },
        { 49, "GSM 6.10" }, { 64, "ITU G.721 ADPCM" }, { 80, "MPEG" }, { 65535, "Experimental" },
        { 65534, "Unknown" }, { 3, "Unknown" } };
    for (const Case& c : cases) {
        const auto file = analyse(riff(fmtChunk(c.code, 1, 8000, 8) + chunk("data", Samples)));
        EXPECT_EQ(file->ProfileName(), QLatin1String(c.name)) << c.code;
    }
}

// Two INFO lists: the first is the tag, as other readers take it and the writer replaces it; the
// later one fills in what the first lacks.
TEST(WAVFile, ReadsFormatAndFindsTheFirstInfoListPastOddChunks)
{
    const QByteArray body = fmtChunk(1, 1, 22050, 16) + chunk("odd ", QByteArray("abc"))
        + infoList(item("INAM", "first")) + chunk("data", Samples) + chunk("LIST", QByteArray("adtlxx"))
        + infoList(item("INAM", "second"));
    const QByteArray bytes = riff(body);
    const auto analysed = analyse(bytes);
    const TDRVWAVFile& file = *analysed;
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(file.Version(), QStringLiteral("WAVE format"));
    EXPECT_EQ(file.Channels(), 0) << "the channel count less one";
    EXPECT_EQ(file.SampleRate(), 22050u);
    EXPECT_EQ(file.BitsPerSample(), 16u);
    EXPECT_EQ(file.Bitrate(), 353u);
    EXPECT_EQ(file.FileSize(), bytes.size() - 8);
    EXPECT_EQ(file.FileType(), QStringLiteral("WAV"));
    EXPECT_FALSE(file.IsVBR());
    const qint64 first = bytes.indexOf("INFO") + 4;
    EXPECT_EQ(file.LISTPosition, first);
    EXPECT_EQ(file.LISTSize, 4u + 8u + 6u);
    // The later INFO list (not the "adtl" one) is where a field the first lacks is read from.
    const QList<std::pair<qint64, quint32>> later { { bytes.lastIndexOf("INFO") + 4, 4u + 8u + 8u } };
    EXPECT_EQ(file.LaterLISTs, later);
}

TEST(WAVFile, NotRiffWaveOrHostileChunksStopCleanly)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool exists;
    };
    QByteArray wrongForm = riff(fmtChunk(1, 2, 44100, 16));
    wrongForm.replace(8, 4, "AVI ");
    const Case cases[] = {
        { "empty", QByteArray(), false },
        { "short header", QByteArray("RIFF\x10\0\0\0WAV", 11), false },
        { "AVI form", wrongForm, false },
        { "lowercase riff", QByteArray("riff") + riff(QByteArray()).mid(4), false },
        { "cut inside a chunk header", riff(fmtChunk(1, 2, 44100, 16) + "dat"), true },
        { "chunk size past the end", riff(fmtChunk(1, 2, 44100, 16) + QByteArray("data\xff\xff\xff\xff", 8)),
            true },
        { "fmt shorter than its header",
            riff(chunk("fmt ", QByteArray("\x01\0\x02\0", 4)) + chunk("data", Samples)), true },
        { "LIST too short for its type", riff(fmtChunk(1, 2, 44100, 16) + chunk("LIST", QByteArray("IN"))),
            true },
        { "no format chunk", riff(chunk("data", Samples)), false },
        { "format of no channels", riff(fmtChunk(1, 0, 44100, 16) + chunk("data", Samples)), false },
    };
    for (const Case& c : cases) {
        const auto file = analyse(c.bytes);
        EXPECT_EQ(file->Exists(), c.exists) << c.name;
        EXPECT_EQ(file->LISTPosition, 0) << c.name;
    }
    const auto shortFmt
        = analyse(riff(chunk("fmt ", QByteArray("\x01\0\x02\0", 4)) + chunk("data", Samples)));
    EXPECT_EQ(shortFmt->Channels(), 1);
    EXPECT_EQ(shortFmt->SampleRate(), 0u);
    EXPECT_EQ(shortFmt->Duration(), 0u);
}

TEST(WAVFile, SecondLoadForgetsTheFirstFile)
{
    TDRVWAVFile file;
    MemoryStream first(
        riff(fmtChunk(1, 2, 44100, 16) + infoList(item("INAM", "a")) + chunk("data", Samples)));
    file.LoadFromStream(first, QString(), 0);
    EXPECT_GT(file.Duration() + file.Bitrate(), 0u);
    MemoryStream second(QByteArray("not a wave file at all"));
    file.LoadFromStream(second, QString(), 0);
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(file.LISTPosition, 0);
    EXPECT_EQ(file.Bitrate(), 0u);
    EXPECT_EQ(file.SampleRate(), 0u);
}

class WAVRewrite : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("t.wav"))
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(vlktest::writeFileBytes(path, bytes));
        return path;
    }
    static TDRVWavTag& titled(TDRVWavTag& tag)
    {
        tag.SetContentByKey(QStringLiteral("INAM"), QStringLiteral("abc"));
        tag.SetContentByKey(QStringLiteral("IART"), QStringLiteral("xy"));
        return tag;
    }
    static QByteArray expectedList()
    {
        return QByteArray("LIST\x1c\0\0\0INFOINAM\x04\0\0\0abc\0IART\x03\0\0\0xy\0\0", 36);
    }
    vlktest::TempDir dir;
};

TEST_F(WAVRewrite, ReplacesTheListInItsPlaceAndKeepsTheChunksAfterIt)
{
    const QByteArray head = fmtChunk(1, 2, 8000, 16) + chunk("odd ", QByteArray("abc"));
    const QByteArray tail = chunk("data", Samples) + chunk("junk", QByteArray("12345"));
    const QString path = write(riff(head + infoList(item("ICMT", "old comment")) + tail));
    TDRVWavTag tag;
    TDRVWAVFile::SaveTag(path, titled(tag), true);
    const QByteArray after = vlktest::readFileBytes(path);
    EXPECT_EQ(after, riff(head + expectedList() + tail));
    EXPECT_FALSE(QFile::exists(path + QLatin1Char('~')));
}

TEST_F(WAVRewrite, AppendsWhenThereWasNoListAndDeleteRemovesEveryList)
{
    const QByteArray body = fmtChunk(1, 2, 8000, 16) + chunk("data", Samples);
    const QString path = write(riff(body));
    TDRVWavTag tag;
    TDRVWAVFile::SaveTag(path, titled(tag), true);
    EXPECT_EQ(vlktest::readFileBytes(path), riff(body + expectedList()));

    const QString two = write(
        riff(infoList(item("INAM", "a")) + body + infoList(item("IART", "b"))), QStringLiteral("two.wav"));
    TDRVWAVFile::DeleteTag(two, true);
    EXPECT_EQ(vlktest::readFileBytes(two), riff(body));

    TDRVWAVFile::DeleteTag(path, true);
    EXPECT_EQ(vlktest::readFileBytes(path), riff(body));
}

// Another player shows the ID3 chunk before or instead of the INFO list: a save gives it the saved
// tag (padded to an even size), a save without one and a removal leave it out, and a second list
// or chunk is dropped instead of repeating the first.
TEST_F(WAVRewrite, IdThreeChunkAndLaterListsFollowTheSavedTag)
{
    const QByteArray fmt = fmtChunk(1, 2, 8000, 16);
    const QByteArray data = chunk("data", Samples);
    const QByteArray source = riff(chunk("id3 ", QByteArray("ID3-old")) + infoList(item("INAM", "a")) + fmt
        + data + chunk("ID3 ", QByteArray("ID3-older")) + infoList(item("IART", "b")));
    const QByteArray id3v2("ID3-new");
    struct Case {
        const char* Name;
        bool Save;
        QByteArray ID3v2;
        QByteArray Expected;
    };
    const Case cases[] = {
        { "save", true, id3v2, riff(chunk("id3 ", id3v2) + expectedList() + fmt + data) },
        { "save without ID3v2", true, {}, riff(expectedList() + fmt + data) },
        { "removal", false, {}, riff(fmt + data) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = write(source);
        TDRVWavTag tag;
        if (c.Save)
            TDRVWAVFile::SaveTag(path, titled(tag), true, c.ID3v2);
        else
            TDRVWAVFile::DeleteTag(path, true);
        EXPECT_EQ(vlktest::readFileBytes(path).toHex(' ').toStdString(), c.Expected.toHex(' ').toStdString());
    }
    // No ID3 chunk is added to a file that had none.
    const QString plain = write(riff(fmt + data), QStringLiteral("plain.wav"));
    TDRVWavTag tag;
    TDRVWAVFile::SaveTag(plain, titled(tag), true, id3v2);
    EXPECT_EQ(vlktest::readFileBytes(plain), riff(fmt + data + expectedList()));
}

TEST_F(WAVRewrite, OddLastChunkWithoutItsPadGetsOne)
{
    QByteArray bytes = riff(fmtChunk(1, 1, 8000, 8) + chunk("data", QByteArray("abcde")));
    bytes.chop(1); // the pad byte
    bytes.replace(4, 4, ByteEncode::uint32LE(quint32(bytes.size() - 8)));
    const QString path = write(bytes);
    TDRVWavTag tag;
    TDRVWAVFile::SaveTag(path, titled(tag), true);
    EXPECT_EQ(vlktest::readFileBytes(path),
        riff(fmtChunk(1, 1, 8000, 8) + chunk("data", QByteArray("abcde")) + expectedList()));
}

// Where the audio's range is not certain, the file is refused as it is: the data chunk cut short
// or lying, the RIFF size ending before it, damage in front of it, or a damaged chunk right behind
// it that is no tag (a cut "cue " chunk is not the remains of a save).
TEST_F(WAVRewrite, RefusesFilesWhoseAudioRangeIsUncertainAndLeavesThemUntouched)
{
    const QByteArray fmt = fmtChunk(1, 2, 8000, 16);
    QByteArray cutCue = riff(fmt + chunk("data", Samples) + chunk("cue ", QByteArray(40, 'c')));
    cutCue.chop(20);
    QByteArray cutListBeforeData = riff(fmt + infoList(item("INAM", "a")) + chunk("data", Samples));
    cutListBeforeData.replace(cutListBeforeData.indexOf("LIST") + 4, 4, ByteEncode::uint32LE(1000));
    QByteArray cutDataBehindList = riff(fmt + infoList(item("INAM", "a")) + chunk("data", Samples));
    cutDataBehindList.chop(4);
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    const auto fixture = [](const char* AName) {
        return vlktest::readFileBytes(vlktest::fixturePath(QStringLiteral("wave/") + QLatin1String(AName)));
    };
    const Case cases[] = {
        { "riff-size-before-data.wav", fixture("riff-size-before-data.wav") },
        { "data-past-end.wav", fixture("data-past-end.wav") },
        { "a cut chunk right behind the data", cutCue },
        { "an INFO list in front of the data running past the end", cutListBeforeData },
        { "the data chunk cut behind an INFO list", cutDataBehindList },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Bytes.isEmpty());
        const QString path = write(c.Bytes);
        vlktest::JournalCapture journal;
        TDRVWavTag tag;
        EXPECT_THROW(TDRVWAVFile::SaveTag(path, titled(tag), true), EVLKException);
        EXPECT_THROW(TDRVWAVFile::DeleteTag(path, true), EVLKException);
        EXPECT_EQ(vlktest::readFileBytes(path), c.Bytes);
        EXPECT_FALSE(QFile::exists(path + QLatin1Char('~')));
        const QStringList lines = journal.linesNaming(QStringLiteral("WAVE"));
        EXPECT_EQ(lines.filter(QStringLiteral("is not rewritten")).size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    }
    const QString notWave = write("ID3 and then some mp3 bytes", QStringLiteral("n.wav"));
    TDRVWavTag tag;
    try {
        TDRVWAVFile::SaveTag(notWave, titled(tag), true);
        FAIL() << "a file that is no RIFF/WAVE must be refused";
    } catch (const EVLKException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error writing WAV file"));
    }
    EXPECT_EQ(vlktest::readFileBytes(notWave), QByteArray("ID3 and then some mp3 bytes"));
    EXPECT_THROW(TDRVWAVFile::DeleteTag(dir.file(QStringLiteral("missing.wav")), true), EVLKException);
}

// What a save written in place leaves when it fails part way lies behind the audio: a RIFF size of
// the file to be, a tag chunk cut short, the remains of a longer list. The next save (or a removal)
// writes a whole file around the same audio and says in the journal what it left out.
TEST_F(WAVRewrite, DamageBehindTheAudioIsMendedByTheNextSave)
{
    const QByteArray fmt = fmtChunk(1, 2, 8000, 16);
    QByteArray samples;
    for (int i = 0; i < 64; ++i)
        samples.append(char(i));
    const QByteArray audio = fmt + chunk("data", samples);
    const QByteArray id3v2("ID3-new");
    const auto fixture = [](const char* AName) {
        return vlktest::readFileBytes(vlktest::fixturePath(QStringLiteral("wave/") + QLatin1String(AName)));
    };
    const auto withRiffSize = [](QByteArray ABytes, quint32 ASize) { return ABytes.replace(4, 4, ByteEncode::uint32LE(ASize)); };
    QByteArray listPastEnd = riff(audio + infoList(item("INAM", "old")));
    listPastEnd.replace(listPastEnd.indexOf("LIST") + 4, 4, ByteEncode::uint32LE(4000));
    QByteArray cutID3 = riff(audio + infoList(item("INAM", "old")) + chunk("id3 ", "ID3" + QByteArray(60, 'i')));
    cutID3.chop(30);
    struct Case {
        const char* Name;
        QByteArray Bytes;
        // The fields the reader still finds, "" for none checked.
        const char* TitleRead;
        QByteArray Saved;
        // Whether the journal names damage the rewrite leaves out (a RIFF size alone is just written anew).
        bool LeavesOut;
    };
    const Case cases[] = {
        { "truncated-info-list-at-end.wav", fixture("truncated-info-list-at-end.wav"), "Torn Title",
            riff(audio + expectedList()), true },
        { "an INFO list whose size runs past the end", listPastEnd, "old", riff(audio + expectedList()), true },
        { "the remains of a longer list behind a shorter one",
            riff(audio + infoList(item("INAM", "new"))) + QByteArray("ger title than the new one\0ICMT", 30), "new",
            riff(audio + expectedList()), true },
        { "an ID3 chunk cut short behind the list", cutID3, "old",
            riff(audio + expectedList() + chunk("id3 ", id3v2) ), true },
        { "zeros behind the audio", riff(audio) + QByteArray(24, '\0'), "", riff(audio + expectedList()), true },
        { "short-chunk-header.wav", fixture("short-chunk-header.wav"), "", riff(audio + expectedList()), true },
        { "riff-size-unknown.wav", fixture("riff-size-unknown.wav"), "", riff(audio + expectedList()), false },
        { "a RIFF size ending at the audio, the old list whole behind it",
            withRiffSize(riff(audio + infoList(item("INAM", "old"))), quint32(4 + audio.size())), "old",
            riff(audio + expectedList()), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_FALSE(c.Bytes.isEmpty());
        if (*c.TitleRead) {
            const QString path = write(c.Bytes);
            TDRVWAVFile file;
            TDRVWavTag tag;
            loadTag(path, file, tag);
            EXPECT_TRUE(file.Exists());
            EXPECT_EQ(textOf(tag, "INAM"), QLatin1String(c.TitleRead));
            EXPECT_EQ(textOf(tag, "ICMT"), QStringLiteral("<none>")) << "a field cut by the end of the file is left out";
        }
        for (bool save : { true, false }) {
            const QString path = write(c.Bytes);
            vlktest::JournalCapture journal;
            TDRVWavTag tag;
            if (save)
                TDRVWAVFile::SaveTag(path, titled(tag), true, id3v2);
            else
                TDRVWAVFile::DeleteTag(path, true);
            const QByteArray expected = save ? c.Saved : riff(audio);
            EXPECT_EQ(vlktest::readFileBytes(path).toHex(' ').toStdString(), expected.toHex(' ').toStdString()) << save;
            const QStringList lines = journal.linesNaming(QStringLiteral("WAVE")).filter(QStringLiteral("left out"));
            EXPECT_EQ(lines.size(), c.LeavesOut ? 1 : 0) << save;
        }
    }
}

// The writer goes through the common rewrite: a failure at any of its steps is the writer's error,
// with the file as it was.
TEST_F(WAVRewrite, AFailedStepLeavesTheFileAsItWas)
{
    const QByteArray original = riff(fmtChunk(1, 2, 8000, 16) + infoList(item("ICMT", "old")) + chunk("data", Samples));
    for (FileRewrite::Step failing : { FileRewrite::Step::Create, FileRewrite::Step::Write, FileRewrite::Step::Sync,
             FileRewrite::Step::Rename }) {
        const QString path = write(original);
        FileRewrite::SetFailureHook([failing](FileRewrite::Step AStep) { return AStep != failing; });
        TDRVWavTag tag;
        EXPECT_THROW(TDRVWAVFile::SaveTag(path, titled(tag), true), EVLKException) << int(failing);
        FileRewrite::SetFailureHook({});
        EXPECT_EQ(vlktest::readFileBytes(path), original) << int(failing);
        EXPECT_FALSE(QFile::exists(path + QLatin1Char('~'))) << int(failing);
    }
}

// A save written in place over an INFO list and an ID3 chunk at the end of the file stops at each
// of its writes in turn, half of that write landing: the audio stays, and the next save leaves the
// file as a save that never failed does, ID3 chunk included.
TEST_F(WAVRewrite, TheNextSaveMendsASaveThatFailedPartWay)
{
    QByteArray samples;
    for (int i = 0; i < 600; ++i)
        samples.append(char(i * 7));
    const QByteArray audio = fmtChunk(1, 2, 8000, 16) + chunk("data", samples);
    const auto tagged = [](const QString& ATitle) {
        auto tag = std::make_unique<TDRVWavTag>();
        tag->SetContentByKey(QStringLiteral("INAM"), ATitle);
        tag->SetContentByKey(QStringLiteral("ICMT"), QString(700, QLatin1Char('c')));
        return tag;
    };
    const auto id3 = [](char AFill, int ASize) { return "ID3" + QByteArray(ASize, AFill); };
    const QString laidOutPath = write(riff(audio), QStringLiteral("laid-out.wav"));
    TDRVWAVFile::SaveTag(laidOutPath, *tagged(QStringLiteral("A title of middling length")), true, id3('a', 900));
    // The ID3 chunk is kept only where there was one: the laid-out file gets it by hand.
    const QByteArray laidOut = vlktest::readFileBytes(laidOutPath) + chunk("id3 ", id3('a', 900));
    const QByteArray laidOutFixed = QByteArray(laidOut).replace(4, 4, ByteEncode::uint32LE(quint32(laidOut.size() - 8)));
    const QString reference = write(laidOutFixed, QStringLiteral("reference.wav"));
    TDRVWAVFile::SaveTag(reference, *tagged(QStringLiteral("Mended")), true, id3('m', 901));
    const QByteArray mended = vlktest::readFileBytes(reference);
    ASSERT_TRUE(mended.contains(chunk("id3 ", id3('m', 901))));

    const std::pair<const char*, QByteArray> saves[]
        = { { "Short", id3('s', 700) }, { "A title that is a good deal longer than the laid-out one", id3('l', 1400) } };
    for (const auto& [title, id3v2] : saves) {
        for (int failing = 1;; ++failing) {
            SCOPED_TRACE(testing::Message() << title << ", write " << failing);
            ASSERT_LT(failing, 10);
            const QString path = write(laidOutFixed);
            int writes = 0;
            FileRewrite::SetFailureHook(
                [&](FileRewrite::Step AStep) { return AStep != FileRewrite::Step::Write || ++writes != failing; });
            bool saved = true;
            try {
                TDRVWAVFile::SaveTag(path, *tagged(QString::fromLatin1(title)), true, id3v2);
            } catch (const EVLKException&) {
                saved = false;
            }
            FileRewrite::SetFailureHook({});
            const QByteArray torn = vlktest::readFileBytes(path);
            EXPECT_EQ(torn.mid(12, audio.size()), audio);
            if (saved)
                break;
            TDRVWAVFile::SaveTag(path, *tagged(QStringLiteral("Mended")), true, id3('m', 901));
            EXPECT_TRUE(vlktest::readFileBytes(path) == mended) << "torn: " << torn.toHex().toStdString();
        }
    }
}

TEST_F(WAVRewrite, ItemPastItsListIsDroppedButTheAudioStays)
{
    const QString path
        = write(vlktest::readFileBytes(vlktest::fixturePath(QStringLiteral("wave/info-item-past-list.wav"))));
    TDRVWAVFile file;
    TDRVWavTag tag;
    loadTag(path, file, tag);
    EXPECT_EQ(textOf(tag, "INAM"), QStringLiteral("ok"));
    EXPECT_EQ(tag.FieldCount(), 1);
    TDRVWAVFile::SaveTag(path, tag, true);
    QByteArray samples;
    for (int i = 0; i < 64; ++i)
        samples.append(char(i));
    EXPECT_TRUE(vlktest::readFileBytes(path).endsWith(chunk("data", samples)));
}

TEST_F(WAVRewrite, KeepsTheModificationTimeWhenAsked)
{
    const QByteArray body = fmtChunk(1, 2, 8000, 16) + chunk("data", Samples);
    const QDateTime when(QDate(2015, 3, 7), QTime(10, 20, 30));
    for (bool modify : { false, true }) {
        const QString path = write(riff(body));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        TDRVWavTag tag;
        TDRVWAVFile::SaveTag(path, titled(tag), modify);
        const QDateTime now = QFileInfo(path).lastModified();
        if (modify)
            EXPECT_GT(now, when.addDays(1));
        else
            EXPECT_EQ(now, when);
    }
}

TEST_F(WAVRewrite, LongPathWritesBesideUnderTheShortenedName)
{
    QString folder = dir.path();
    while (folder.size() < 280)
        folder += QStringLiteral("/") + QString(40, u'd');
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/track.wav");
    ASSERT_GE(path.size(), 256);
    ASSERT_TRUE(vlktest::writeFileBytes(path, riff(fmtChunk(1, 2, 8000, 16) + chunk("data", Samples))));
    TDRVWavTag tag;
    TDRVWAVFile::SaveTag(path, titled(tag), true);
    EXPECT_TRUE(vlktest::readFileBytes(path).endsWith(expectedList()));
    EXPECT_FALSE(QFile::exists(path.left(path.size() - 1) + QLatin1Char('~')));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList(QStringLiteral("track.wav")));
}

// A real file from sox, checked with ffprobe after the rewrite.
TEST_F(WAVRewrite, SoxToneGetsItsTagAndKeepsItsSamples)
{
    if (!vlktest::toolAvailable(QStringLiteral("sox")) || !vlktest::toolAvailable(QStringLiteral("ffprobe")))
        VLK_SKIP_WITHOUT_TOOL("sox and ffprobe are needed");
    const QString path = dir.file(QStringLiteral("t.wav"));
    const auto made = vlktest::runTool(QStringLiteral("sox"),
        { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
            QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
            QStringLiteral("3"), QStringLiteral("sine"), QStringLiteral("440") });
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const QByteArray before = vlktest::readFileBytes(path);

    TDRVWAVFile file;
    TDRVWavTag tag;
    loadTag(path, file, tag);
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(file.Duration(), 3u);
    EXPECT_EQ(file.Bitrate(), 1411u);
    EXPECT_EQ(file.SampleRate(), 44100u);
    EXPECT_EQ(file.Channels(), 1);
    EXPECT_EQ(file.BitsPerSample(), 16u);
    EXPECT_EQ(file.ProfileName(), QStringLiteral("PCM/uncompressed"));
    EXPECT_EQ(tag.FieldCount(), 0);

    TDRVWAVFile::SaveTag(path, titled(tag), true);
    const QByteArray after = vlktest::readFileBytes(path);
    EXPECT_EQ(ByteView(after).uint32LE(4), quint32(after.size() - 8));
    EXPECT_TRUE(after.endsWith(expectedList()));
    EXPECT_EQ(after.left(before.size()).mid(8), before.mid(8)) << "every chunk before the list is unchanged";

    const auto probe = vlktest::runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format_tags=title,artist"), QStringLiteral("-of"), QStringLiteral("default=nw=1"),
            path });
    ASSERT_EQ(probe.exitCode, 0) << probe.err.constData();
    EXPECT_TRUE(probe.out.contains("TAG:title=abc")) << probe.out.constData();
    EXPECT_TRUE(probe.out.contains("TAG:artist=xy")) << probe.out.constData();

    const auto hash = [&](const QString& file) {
        return vlktest::runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-f"),
                QStringLiteral("md5"), QStringLiteral("-") })
            .out;
    };
    const QString original = write(before, QStringLiteral("original.wav"));
    EXPECT_EQ(hash(path), hash(original));

    TDRVWavTag reread;
    loadTag(path, file, reread);
    EXPECT_EQ(textOf(reread, "INAM"), QStringLiteral("abc"));
    EXPECT_EQ(textOf(reread, "IART"), QStringLiteral("xy"));
    EXPECT_EQ(file.LISTSize, 28u);
}

TEST(WAVFile, CutOrScrambledFilesNeverCrash)
{
    const QByteArray whole = riff(fmtChunk(1, 2, 8000, 16) + chunk("odd ", QByteArray("abc"))
        + infoList(item("INAM", "title") + item("IART", "artist") + item("ICMT", ""))
        + chunk("data", Samples));
    QList<QByteArray> variants;
    for (qint64 length = 0; length < whole.size(); ++length)
        variants << whole.left(length);
    quint32 seed = 777;
    for (int round = 0; round < 500; ++round) {
        QByteArray scrambled = whole;
        for (int flip = 0; flip < 3; ++flip) {
            seed = seed * 1103515245u + 12345u;
            scrambled[qsizetype((seed >> 8) % quint32(scrambled.size()))] = char(seed >> 24);
        }
        variants << scrambled;
    }
    for (const QByteArray& bytes : std::as_const(variants)) {
        TDRVWAVFile file;
        MemoryStream in(bytes);
        file.LoadFromStream(in, QString(), 0);
        if (file.LISTPosition == 0)
            continue;
        TDRVWavTag tag;
        tag.SetLISTSize(file.LISTSize);
        tag.LoadFromStream(&in, QString(), file.LISTPosition, TSeekOrigin::soBeginning);
        EXPECT_LE(tag.EndPosition(), qint64(bytes.size()));
    }
}

} // namespace
