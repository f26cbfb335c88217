#include "taglib/formats/wave/DRVWAVFile.h"

#include "foundation/FileRewrite.h"
#include "foundation/VLKException.h"
#include "support/JournalCapture.h"
#include "support/SmallDisc.h"
#include "support/test_support.h"
#include "taglib/model/ByteView.h"
#include "taglib/tags/riff/DRVWAVCommentField.h"
#include "taglib/tags/riff/DRVWavTag.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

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
// tag (padded to an even size) behind the audio with the list, a save without one and a removal
// leave it out, and a second list or chunk is dropped instead of repeating the first.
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
        { "save", true, id3v2, riff(fmt + data + expectedList() + chunk("id3 ", id3v2)) },
        { "save without ID3v2", true, {}, riff(fmt + data + expectedList()) },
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

// Where the writer goes through the common rewrite (two tags in front of the audio, a removal), a
// failure at any of its steps is the writer's error, with the file as it was.
TEST_F(WAVRewrite, AFailedStepLeavesTheFileAsItWas)
{
    const QByteArray original = riff(fmtChunk(1, 2, 8000, 16) + infoList(item("ICMT", "old"))
        + chunk("id3 ", QByteArray("ID3-old")) + chunk("data", Samples));
    for (const bool save : { true, false }) {
        for (FileRewrite::Step failing : { FileRewrite::Step::Create, FileRewrite::Step::Write, FileRewrite::Step::Sync,
                 FileRewrite::Step::Rename }) {
            const QString path = write(original);
            FileRewrite::SetFailureHook([failing](FileRewrite::Step AStep) { return AStep != failing; });
            TDRVWavTag tag;
            if (save)
                EXPECT_THROW(TDRVWAVFile::SaveTag(path, titled(tag), true), EVLKException) << int(failing);
            else
                EXPECT_THROW(TDRVWAVFile::DeleteTag(path, true), EVLKException) << int(failing);
            FileRewrite::SetFailureHook({});
            EXPECT_EQ(vlktest::readFileBytes(path), original) << int(failing);
            EXPECT_FALSE(QFile::exists(path + QLatin1Char('~'))) << int(failing);
        }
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

// The chunks of a saved file: whether they reach its end exactly and the RIFF size says so.
bool isWhole(const QByteArray& ABytes)
{
    const ByteView view(ABytes);
    qint64 at = 12;
    while (view.size() - at >= 8)
        at += 8 + qint64(view.uint32LE(at + 4)) + (view.uint32LE(at + 4) & 1);
    return ABytes.size() >= 12 && at == view.size() && view.uint32LE(4) == quint32(view.size() - 8);
}

// The "fmt " and "data" chunks, header and body, in file order: what a tag save must never change.
QByteArray audioChunks(const QByteArray& ABytes)
{
    const ByteView view(ABytes);
    QByteArray audio;
    for (qint64 at = 12; view.size() - at >= 8;) {
        const qint64 size = view.uint32LE(at + 4);
        const QByteArray id = view.bytes(at, 4);
        if (id == "fmt " || id == "data")
            audio += view.bytes(at, std::min(8 + size, view.size() - at));
        at += 8 + size + (size & 1);
    }
    return audio;
}

// The chunks as "id size" in file order: what a failure shows of a layout.
std::string chunkList(const QByteArray& ABytes)
{
    const ByteView view(ABytes);
    std::string list = "RIFF " + std::to_string(view.uint32LE(4)) + " of " + std::to_string(ABytes.size());
    for (qint64 at = 12; view.size() - at >= 8;) {
        const qint64 size = view.uint32LE(at + 4);
        list += ", " + view.bytes(at, 4).toPercentEncoding(" ").toStdString() + " " + std::to_string(size);
        at += 8 + size + (size & 1);
    }
    return list;
}



// The file with the bodies of its filler chunks cleared: what no reader looks at.
QByteArray withoutFiller(QByteArray ABytes)
{
    for (qint64 at = 12; ABytes.size() - at >= 8;) {
        const qint64 size = ByteView(ABytes).uint32LE(at + 4);
        if (ABytes.mid(at, 4) == "JUNK")
            ABytes.replace(at + 8, std::min(size, ABytes.size() - at - 8), QByteArray(std::min(size, ABytes.size() - at - 8), '\0'));
        at += 8 + size + (size & 1);
    }
    return ABytes;
}

// The INFO lists and ID3 chunks a reader finds that walks every chunk to the end of the file,
// whatever the RIFF size says.
int tagChunks(const QByteArray& ABytes)
{
    const ByteView view(ABytes);
    int tags = 0;
    for (qint64 at = 12; view.size() - at >= 8;) {
        const qint64 size = view.uint32LE(at + 4);
        const QByteArray id = view.bytes(at, 4);
        tags += (id == "LIST" && view.bytes(at + 8, 4) == "INFO") || id.toLower() == "id3 ";
        at += 8 + size + (size & 1);
    }
    return tags;
}

// The title and comment as ffprobe shows them: it reads every INFO list of the file, a later one's
// fields over an earlier one's, and chunks past the RIFF size too.
std::pair<QString, QString> ffprobeTitleAndComment(const QString& APath)
{
    const auto probe = vlktest::runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format_tags=title,comment"), QStringLiteral("-of"), QStringLiteral("default=nw=1"), APath });
    QString title = QStringLiteral("<none>");
    QString comment = QStringLiteral("<none>");
    for (const QByteArray& line : probe.out.split('\n')) {
        if (line.startsWith("TAG:title="))
            title = QString::fromUtf8(line.mid(10));
        else if (line.startsWith("TAG:comment="))
            comment = QString::fromUtf8(line.mid(12));
    }
    return { probe.exitCode == 0 ? title : QStringLiteral("ffprobe failed: ") + QString::fromUtf8(probe.err), comment };
}

class WAVSaveInPlace : public WAVRewrite {
protected:
    static QByteArray samples(qint64 ASize)
    {
        QByteArray bytes(ASize, Qt::Uninitialized);
        for (qint64 i = 0; i < ASize; ++i)
            bytes[i] = char(i * 31 + i / 251);
        return bytes;
    }
    static std::unique_ptr<TDRVWavTag> tagged(const QString& ATitle, const QString& AComment = QString())
    {
        auto tag = std::make_unique<TDRVWavTag>();
        tag->SetContentByKey(QStringLiteral("INAM"), ATitle);
        if (!AComment.isEmpty())
            tag->SetContentByKey(QStringLiteral("ICMT"), AComment);
        return tag;
    }
    // The list as a save writes it.
    static QByteArray listOf(const QString& ATitle, const QString& AComment = QString())
    {
        const auto tag = tagged(ATitle, AComment);
        MemoryStream stream;
        stream.write(QByteArray("LIST") + ByteEncode::uint32LE(quint32(tag->GetSize())) + QByteArray("INFO"));
        tag->SaveToStream(stream);
        return stream.bytes();
    }
    QString titleOf(const QString& APath)
    {
        TDRVWAVFile file;
        TDRVWavTag tag;
        loadTag(APath, file, tag);
        return textOf(tag, "INAM");
    }
};

// The file a first save writes (its list last), and a list that changes length: the second save
// stays in the same file and writes little more than the list, whatever the size of the audio.
// Saves that grow and shrink the list by turns leave less filler behind than the new list's size,
// and none of the old lists' text.
TEST_F(WAVSaveInPlace, ASecondSaveWritesOnlyTheListIntoTheSameFile)
{
    const QByteArray audio = fmtChunk(1, 2, 44100, 16) + chunk("data", samples(3 * 1024 * 1024 + 1));
    const QString path = write(riff(audio));
    TDRVWAVFile::SaveTag(path, *tagged(QStringLiteral("First"), QString(300, QLatin1Char('f'))), true);
    ASSERT_TRUE(vlktest::readFileBytes(path) == riff(audio + listOf(QStringLiteral("First"), QString(300, QLatin1Char('f')))));
    const ino_t inode = vlktest::inodeOf(path);
    struct Save {
        const char* Name;
        QString Title;
        QString Comment;
        // At most this many bytes written.
        qint64 Written = 64 * 1024;
    };
    const Save saves[] = {
        { "longer", QStringLiteral("Second, longer"), QString(900, QLatin1Char('l')) },
        { "shorter", QStringLiteral("Third"), QString(40, QLatin1Char('s')) },
        { "longer again", QStringLiteral("Fourth"), QString(2000, QLatin1Char('g')) },
        { "longer still", QStringLiteral("Fifth"), QString(3000, QLatin1Char('h')) },
        { "the same length", QStringLiteral("Sixth"), QString(3000, QLatin1Char('i')) },
        { "shorter again", QStringLiteral("Seventh"), QString(10, QLatin1Char('j')) },
        // One change inside one sector is that one write.
        { "retitled to the same length", QStringLiteral("Seventy"), QString(10, QLatin1Char('j')), 16 },
    };
    QString previous = QStringLiteral("First");
    for (const Save& save : saves) {
        SCOPED_TRACE(save.Name);
        const qint64 before = vlktest::bytesWritten();
        TDRVWAVFile::SaveTag(path, *tagged(save.Title, save.Comment), true);
        const qint64 written = vlktest::bytesWritten() - before;
        EXPECT_LE(written, save.Written) << "the audio is written again";
        EXPECT_EQ(vlktest::inodeOf(path), inode);
        const QByteArray after = vlktest::readFileBytes(path);
        EXPECT_TRUE(isWhole(after));
        EXPECT_EQ(audioChunks(after), audioChunks(riff(audio)));
        EXPECT_EQ(titleOf(path), save.Title);
        EXPECT_FALSE(after.contains(previous.toLatin1())) << "the old list is left readable in the file";
        EXPECT_LE(after.size(), riff(audio).size() + 2 * listOf(save.Title, save.Comment).size() + 8) << chunkList(after);
        previous = save.Title;
    }
    // A list that shrinks ends the file the way a rewrite of the whole file would.
    EXPECT_TRUE(vlktest::readFileBytes(path) == riff(audio + listOf(QStringLiteral("Seventy"), QString(10, QLatin1Char('j')))));
}

// Where the list lies in front of the audio (or in front of another chunk behind it), the old list
// becomes filler with nothing of it left and the new one goes to the end of the file.
TEST_F(WAVSaveInPlace, AListInFrontOfOtherChunksBecomesFillerAndTheNewOneGoesLast)
{
    const QByteArray fmt = fmtChunk(1, 2, 8000, 16);
    const QByteArray odd = chunk("odd ", QByteArray("abc"));
    const QByteArray data = chunk("data", samples(70000));
    const QByteArray cue = chunk("cue ", QByteArray(28, 'q'));
    // Not filler: only "JUNK" is.
    const QByteArray lowerJunk = chunk("junk", QByteArray("12345"));
    const QByteArray oldList = infoList(item("INAM", "Old title") + item("ICMT", QByteArray(701, 'o')));
    const QByteArray filler = chunk("JUNK", QByteArray(oldList.size() - 8, '\0'));
    struct Case {
        const char* Name;
        QByteArray Before;
        QByteArray After;
    };
    const Case cases[] = {
        { "in front of the audio", riff(fmt + odd + oldList + data + lowerJunk), riff(fmt + odd + filler + data + lowerJunk) },
        { "in front of a cue chunk", riff(fmt + data + oldList + cue), riff(fmt + data + filler + cue) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = write(c.Before);
        const ino_t inode = vlktest::inodeOf(path);
        TDRVWAVFile::SaveTag(path, *tagged(QStringLiteral("New")), true);
        EXPECT_EQ(vlktest::inodeOf(path), inode);
        const QByteArray expected = c.After.left(4) + ByteEncode::uint32LE(quint32(c.After.size() - 8 + listOf("New").size()))
            + c.After.mid(8) + listOf("New");
        const QByteArray after = vlktest::readFileBytes(path);
        EXPECT_TRUE(after == expected) << chunkList(after) << " where " << chunkList(expected) << " was expected";
    }
}

// A file whose list lies in front of the audio and whose ID3 chunk lies behind it (as a recorder
// writes the list and another tagger adds the chunk) cannot switch both tags with one write: its
// first save rewrites it with both tags behind the audio, and every later save stays in the file.
TEST_F(WAVSaveInPlace, TagsOnBothSidesOfTheAudioGoBehindItAtTheFirstSave)
{
    const QByteArray fmt = fmtChunk(1, 2, 44100, 16);
    const QByteArray data = chunk("data", samples(1024 * 1024));
    const QByteArray id3v2 = QByteArray("ID3") + QByteArray(501, 'i');
    const QString path = write(riff(fmt + infoList(item("ISFT", "recorder")) + data + chunk("id3 ", id3v2)));
    TDRVWAVFile::SaveTag(path, *tagged(QStringLiteral("First")), true, id3v2);
    const QByteArray first = vlktest::readFileBytes(path);
    EXPECT_TRUE(first == riff(fmt + data + chunk("id3 ", id3v2) + listOf(QStringLiteral("First")))) << chunkList(first);
    const ino_t inode = vlktest::inodeOf(path);
    for (const QString& title : { QStringLiteral("Second, longer"), QStringLiteral("Third") }) {
        SCOPED_TRACE(title.toStdString());
        const qint64 before = vlktest::bytesWritten();
        TDRVWAVFile::SaveTag(path, *tagged(title), true, id3v2);
        EXPECT_LE(vlktest::bytesWritten() - before, 64 * 1024) << "the audio is written again";
        EXPECT_EQ(vlktest::inodeOf(path), inode);
        EXPECT_EQ(titleOf(path), title);
        EXPECT_EQ(audioChunks(vlktest::readFileBytes(path)), audioChunks(first));
    }
}

// Each save stops at each of its writes, flushes and openings in turn, as on a full disc. The
// file is whole at every stop (the RIFF size its length less 8), the audio the same bytes, and we
// and ffprobe (which reads every list, and chunks past the RIFF size) find the old tag or the new
// one, never a mix. A save that reports failure with the old tag leaves the file as it was, bytes
// appended cut off again; one that leaves the new tag says that it saved. A save that goes through
// stays in the same file.
TEST_F(WAVSaveInPlace, EveryStepThatFailsLeavesTheOldTagOrTheNewOneInAWholeFile)
{
    VLK_REQUIRE_TOOL(QStringLiteral("ffprobe"));
    const QByteArray fmt = fmtChunk(1, 2, 8000, 16);
    const QByteArray data = chunk("data", samples(5000));
    const QByteArray oldList = infoList(item("INAM", "Old title") + item("ICMT", QByteArray(701, 'o')));
    const QByteArray id3v2 = "ID3" + QByteArray(600, 'd');
    QByteArray unpadded = riff(fmt + chunk("data", samples(5001)));
    unpadded.chop(1);
    unpadded.replace(4, 4, ByteEncode::uint32LE(quint32(unpadded.size() - 8)));
    struct Layout {
        const char* Name;
        QByteArray Bytes;
        QByteArray ID3v2;
    };
    const Layout layouts[] = {
        { "untagged", riff(fmt + data), {} },
        { "untagged, the last chunk without its pad byte", unpadded, {} },
        { "the list last", riff(fmt + data + oldList), {} },
        { "the list in front of the audio", riff(fmt + oldList + data), {} },
        { "the list and an ID3 chunk last", riff(fmt + data + oldList + chunk("id3 ", "ID3" + QByteArray(500, 'e'))), id3v2 },
        { "the list behind room", riff(fmt + data + chunk("JUNK", QByteArray(3000, '\0')) + oldList), {} },
        { "the list in front of a cue chunk", riff(fmt + data + oldList + chunk("cue ", QByteArray(28, 'q'))), {} },
    };
    QHash<QByteArray, std::pair<QString, QString>> probed;
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    const std::pair<const char*, QString> titles[] = { { "shorter", QStringLiteral("New") },
        { "longer", QStringLiteral("New ") + QString(1500, QLatin1Char('n')) } };
    for (const Layout& layout : layouts) {
        const QString path = dir.file(QStringLiteral("t.wav"));
        ASSERT_TRUE(vlktest::writeFileBytes(path, layout.Bytes));
        const QString oldTitle = titleOf(path);
        const auto oldOutside = ffprobeTitleAndComment(path);
        ASSERT_EQ(oldOutside.first, oldTitle == QStringLiteral("<none>") ? oldTitle : QStringLiteral("Old title"));
        for (const auto& [length, newTitle] : titles) {
            for (const FileRewrite::Step step : { FileRewrite::Step::Create, FileRewrite::Step::Write, FileRewrite::Step::Sync }) {
                for (int failing = 1;; ++failing) {
                    SCOPED_TRACE(testing::Message() << layout.Name << ", " << length << ", step " << int(step) << " failing the "
                                                    << failing << ". time");
                    ASSERT_LT(failing, 30);
                    ASSERT_TRUE(vlktest::writeFileBytes(path, layout.Bytes));
                    {
                        QFile file(path);
                        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(yesterday, QFileDevice::FileModificationTime));
                    }
                    const ino_t inode = vlktest::inodeOf(path);
                    int made = 0;
                    FileRewrite::SetFailureHook([&](FileRewrite::Step AStep) { return AStep != step || ++made != failing; });
                    QString error;
                    try {
                        TDRVWAVFile::SaveTag(path, *tagged(newTitle), true, layout.ID3v2);
                    } catch (const EVLKException& e) {
                        error = e.message();
                    }
                    FileRewrite::SetFailureHook({});
                    const QByteArray after = vlktest::readFileBytes(path);
                    // (The file without its last pad byte is not whole to begin with.)
                    EXPECT_TRUE(isWhole(after) || after == layout.Bytes) << chunkList(after);
                    EXPECT_EQ(audioChunks(after), audioChunks(layout.Bytes));
                    const QString title = titleOf(path);
                    // One tag at a time, never the old list beside the new one.
                    EXPECT_EQ(tagChunks(after), std::max(tagChunks(layout.Bytes), title == oldTitle ? 0 : 1)) << chunkList(after);
                    // ffprobe is slow to start: each layout a failure leaves is shown to it once.
                    const QByteArray key = QCryptographicHash::hash(after, QCryptographicHash::Sha1);
                    if (!probed.contains(key))
                        probed.insert(key, ffprobeTitleAndComment(path));
                    const auto outside = probed.value(key);
                    if (error.isEmpty()) {
                        EXPECT_EQ(title, newTitle);
                        // (Refused its opening for writing in place, the file is rewritten beside itself.)
                        if (step != FileRewrite::Step::Create || failing > 1) {
                            EXPECT_EQ(vlktest::inodeOf(path), inode) << "rewritten beside itself";
                        }
                    } else if (title == newTitle) {
                        EXPECT_TRUE(error.contains(QStringLiteral("is saved, but could not be flushed to disc"))) << error.toStdString();
                    } else {
                        // Bytes put down inside filler before the failure are no change to any reader.
                        EXPECT_EQ(title, oldTitle);
                        EXPECT_TRUE(withoutFiller(after) == withoutFiller(layout.Bytes))
                            << chunkList(after) << " from " << chunkList(layout.Bytes) << ": " << error.toStdString();
                        EXPECT_EQ(QFileInfo(path).lastModified(), yesterday);
                    }
                    EXPECT_EQ(outside.first, title == oldTitle ? oldOutside.first : title);
                    EXPECT_EQ(outside.second, title == oldTitle ? oldOutside.second : QStringLiteral("<none>"));
                    // Through once the save no longer gets as far as the failure.
                    if (made < failing)
                        break;
                }
            }
        }
    }
}

// On a disc that is really full, a save whose tag does not fit fails and leaves the file as it was,
// whatever it appended cut off again; once there is room, the same save goes through in place.
TEST_F(WAVSaveInPlace, ASaveThatDoesNotFitOnTheDiscLeavesTheFileAsItWas)
{
    vlktest::SmallDisc disc(1024 * 1024);
    VLK_REQUIRE_SMALL_DISC(disc);
    const QByteArray audio = fmtChunk(1, 2, 8000, 16) + chunk("data", samples(200 * 1024 + 3));
    const std::pair<const char*, QByteArray> layouts[] = {
        { "untagged", riff(audio) },
        { "the list last", riff(audio + listOf(QStringLiteral("Old"), QString(500, QLatin1Char('o')))) },
    };
    for (const auto& [name, bytes] : layouts) {
        SCOPED_TRACE(name);
        const QString path = disc.file(QStringLiteral("t.wav"));
        const QString filler = disc.file(QStringLiteral("filler"));
        QFile::remove(filler);
        ASSERT_TRUE(vlktest::writeFileBytes(path, bytes));
        {
            QFile fill(filler);
            ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
            const QByteArray block(64 * 1024, 'f');
            while (fill.write(block) == block.size() && fill.flush()) {
            }
            // What is left of a page is not enough for the tag below.
            while (fill.write("f", 1) == 1 && fill.flush()) {
            }
        }
        const auto tag = tagged(QStringLiteral("New"), QString(20 * 1024, QLatin1Char('n')));
        QString error;
        try {
            TDRVWAVFile::SaveTag(path, *tag, true);
        } catch (const EVLKException& e) {
            error = e.message();
        }
        EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
        const QByteArray after = vlktest::readFileBytes(path);
        EXPECT_TRUE(after == bytes) << chunkList(after);
        EXPECT_EQ(QDir(disc.path()).entryList(QDir::Files), QStringList({ QStringLiteral("filler"), QStringLiteral("t.wav") }));

        ASSERT_TRUE(QFile::remove(filler));
        const ino_t inode = vlktest::inodeOf(path);
        TDRVWAVFile::SaveTag(path, *tag, true);
        EXPECT_EQ(vlktest::inodeOf(path), inode);
        EXPECT_EQ(titleOf(path), QStringLiteral("New"));
        EXPECT_TRUE(isWhole(vlktest::readFileBytes(path)));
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
    EXPECT_TRUE(vlktest::readFileBytes(path).contains(chunk("data", samples)));
    TDRVWavTag saved;
    loadTag(path, file, saved);
    EXPECT_EQ(textOf(saved, "INAM"), QStringLiteral("ok"));
    EXPECT_EQ(saved.FieldCount(), 1);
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
