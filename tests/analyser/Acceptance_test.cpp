// Real encoder output, damaged in the ways users meet, checked against what mp3val and ffprobe
// say of the same bytes.
#include "AnalyserTestSupport.h"

#include "taglib/formats/mpeg/MPEGFrameHeader.h"
#include "taglib/formats/mpeg/MPEGFrameBuilder.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>

using namespace analysertest;

namespace {

// All five programs must be present before the fixtures are built. python3 is named by full path
// and runs the mutagen script of the tagged row.
const QStringList Tools = { QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"), QStringLiteral("lame"),
    QStringLiteral("mp3val"), QStringLiteral("/usr/bin/python3") };

// A 26-byte ID3v2.3 tag holding one title frame.
const QByteArray SmallID3v2 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x10", 10)
    + QByteArray("TIT2\x00\x00\x00\x06\x00\x00\x00Title", 16);

// text is mp3val's whole output. frames stays -1 when no "N MPEG frames" line appears, and offsets
// holds every reported offset in output order.
struct Mp3val {
    QString text;
    qint64 frames = -1;
    QList<qint64> offsets;
};

Mp3val runMp3val(const QString& path)
{
    Mp3val r;
    r.text = QString::fromLocal8Bit(vlktest::runTool(QStringLiteral("mp3val"), { path }).out);
    const auto frames = QRegularExpression(QStringLiteral("(\\d+) MPEG frames")).match(r.text);
    if (frames.hasMatch())
        r.frames = frames.captured(1).toLongLong();
    // Offsets are hexadecimal in the output and are read in base 16, so "offset 0x1a" becomes 26.
    auto it = QRegularExpression(QStringLiteral("offset 0x([0-9a-f]+)")).globalMatch(r.text);
    while (it.hasNext())
        r.offsets.append(it.next().captured(1).toLongLong(nullptr, 16));
    return r;
}

qint64 ffprobeFrames(const QString& path)
{
    const auto r = vlktest::runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"),
            QStringLiteral("a"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
            QStringLiteral("-of"), QStringLiteral("csv=p=0"), path });
    // Commas are stripped before the number is read. Output that is not a number reads as 0, which
    // then fails the comparisons.
    return r.out.trimmed().replace(",", "").toLongLong();
}

// Where ffprobe finds each audio packet (frame) of a file.
QList<qint64> ffprobePacketPositions(const QString& path)
{
    const auto r = vlktest::runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), QStringLiteral("packet=pos"),
            QStringLiteral("-of"), QStringLiteral("csv=p=0"), path });
    QList<qint64> positions;
    // One position per non-empty line of output, in the order ffprobe reports the packets.
    for (const QByteArray& line : r.out.split('\n')) {
        if (!line.trimmed().isEmpty())
            positions.append(line.trimmed().replace(",", "").toLongLong());
    }
    return positions;
}

class Fixtures {
public:
    Fixtures()
    {
        const QString noise = file(QStringLiteral("noise.wav"));
        ok = runOk(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("anoisesrc=color=pink:duration=30:sample_rate=44100:amplitude=0.5:seed=7"),
                QStringLiteral("-ac"), QStringLiteral("2"), noise })
            && runOk(QStringLiteral("lame"), { QStringLiteral("--quiet"), QStringLiteral("-V2"), noise, file(QStringLiteral("vbr.mp3")) })
            && runOk(QStringLiteral("lame"), { QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), noise,
                file(QStringLiteral("cbr.mp3")) })
            && runOk(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("anoisesrc=color=pink:duration=30:sample_rate=22050:amplitude=0.5:seed=7"),
                QStringLiteral("-c:a"), QStringLiteral("mp2"), QStringLiteral("-ar"), QStringLiteral("22050"),
                QStringLiteral("-b:a"), QStringLiteral("64k"), file(QStringLiteral("layer2.mp2")) });
        // The VBR bytes are read even when ok is false. The test asserts ok before any row uses
        // them.
        vbr = vlktest::readFileBytes(file(QStringLiteral("vbr.mp3")));
    }

    QString file(const QString& name) const { return dir.file(name); }
    // Returns the path so that each row's make lambda can return the result directly.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        vlktest::writeFileBytes(file(name), bytes);
        return file(name);
    }
    static bool runOk(const QString& program, const QStringList& args)
    {
        return vlktest::runTool(program, args).exitCode == 0;
    }

    vlktest::TempDir dir;
    bool ok = false;
    QByteArray vbr;
};

// Stays null when a program is missing. VLK_NEED_TOOLS then skips or fails the test before the
// pointer is dereferenced.
Fixtures* s_fixtures = nullptr;

// The length of the frame whose header starts the bytes.
int firstFrameLength(const QByteArray& bytes)
{
    // Decodes the header at offset 0. The xing_frame_cut_away row uses the length to drop the
    // first frame of the VBR file, the one carrying the Xing/Info data.
    TMPEGFrameData frame;
    MPEGFrameHeader::decodeHeader(ByteView(bytes), 0, frame);
    return MPEGFrameHeader::frameLength(frame);
}

struct Row {
    const char* name;
    // Makes the file from the fixtures and answers its path.
    std::function<QString(const Fixtures&)> make;
    // The verdict the analyser must give for this file; verify then checks the details.
    TQualityRating rating;
    // Row-specific checks of our report against mp3val's findings.
    std::function<void(const Checked&, const Mp3val&, const QString& path)> verify;
};

void expectFramesLikeTools(const Checked& c, const Mp3val& m, const QString& path)
{
    // mp3val counts the Info frame as a frame, as the analyser does, so its count must equal
    // NumberOfSyncs exactly.
    EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), m.frames);
    // ffprobe does not count the Xing/Info frame as audio.
    EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), ffprobeFrames(path) + 1);
    EXPECT_EQ(c.value(QStringLiteral("MPEGHeader/CompleteFile")), QStringLiteral("1"));
    EXPECT_EQ(c.number(QStringLiteral("Summary/MPEGErrors")), 0);
}

const Row Rows[] = {
    { "clean_vbr", [](const Fixtures& f) { return f.file(QStringLiteral("vbr.mp3")); }, qrGood,
        expectFramesLikeTools },
    { "clean_cbr", [](const Fixtures& f) { return f.file(QStringLiteral("cbr.mp3")); }, qrGood,
        expectFramesLikeTools },
    { "last_150_bytes_cut",
        [](const Fixtures& f) { return f.write(QStringLiteral("cut.mp3"), f.vbr.left(f.vbr.size() - 150)); },
        qrGood,
        [](const Checked& c, const Mp3val& m, const QString&) {
            // Cutting 150 bytes off the tail must still rate good. mp3val must call the file
            // truncated, and the report must mark it incomplete without a sync error.
            EXPECT_TRUE(m.text.contains(QLatin1String("truncated")));
            EXPECT_EQ(c.value(QStringLiteral("MPEGHeader/CompleteFile")), QStringLiteral("0"));
            EXPECT_EQ(c.number(QStringLiteral("Summary/MPEGErrors")), 0) << "a cut tail is no sync error";
        } },
    { "300_bytes_overwritten_mid_file",
        [](const Fixtures& f) {
            QByteArray bytes = f.vbr;
            // 300 bytes from the middle of the VBR file become 'U' bytes. The row expects exactly
            // one damaged frame and a medium verdict.
            bytes.replace(bytes.size() / 2, 300, QByteArray(300, 'U'));
            return f.write(QStringLiteral("damaged.mp3"), bytes);
        },
        qrMedium,
        [](const Checked& c, const Mp3val& m, const QString&) {
            ASSERT_EQ(m.offsets.size(), 1) << m.text.toStdString();
            EXPECT_EQ(c.texts(QStringLiteral("//MPEGSyncError/@score")), QStringList { QStringLiteral("low") });
            // mp3val names the damaged frame's start; our position is after its four header bytes.
            EXPECT_EQ(c.texts(QStringLiteral("//MPEGSyncError/Position")),
                QStringList { QString::number(m.offsets.first() + 4) });
            // The damaged frame still counts as a sync in both tools' counts.
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), m.frames);
            // ...which is where a frame of the undamaged file starts.
            EXPECT_TRUE(ffprobePacketPositions(s_fixtures->file(QStringLiteral("vbr.mp3"))).contains(m.offsets.first()));
        } },
    { "two_files_joined",
        [](const Fixtures& f) { return f.write(QStringLiteral("joined.mp3"), f.vbr + f.vbr); }, qrBad,
        [](const Checked& c, const Mp3val& m, const QString&) {
            // Joining two copies leaves the first copy's Info frame describing one copy while the
            // stream holds both. Both tools must see this as a wrong frame count in the header.
            EXPECT_TRUE(m.text.contains(QLatin1String("Wrong number of MPEG frames")));
            EXPECT_EQ(c.value(QStringLiteral("Summary/BadVBRHeader")), QStringLiteral("1"));
            // The second file's Info frame is a frame of the stream to both of us.
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), m.frames);
        } },
    { "xing_frame_count_900",
        [](const Fixtures& f) {
            QByteArray bytes = f.vbr;
            const qint64 xing = bytes.indexOf("Xing");
            // The Xing tag is followed by 4 flag bytes and then the big-endian frame count, so the
            // count starts at xing + 8. 900 frames of 1152 samples at 44100 Hz last about 23.5 s.
            bytes.replace(xing + 8, 4, ByteEncode::uint32BE(900));
            return f.write(QStringLiteral("xing900.mp3"), bytes);
        },
        qrBad,
        [](const Checked& c, const Mp3val& m, const QString&) {
            EXPECT_TRUE(m.text.contains(QLatin1String("Wrong number of MPEG frames")));
            // 900 frames are 23.5 s against 30 s of stream: inside the duration tolerance, so only
            // the walk's frame count can tell.
            EXPECT_EQ(c.value(QStringLiteral("Summary/BadVBRHeader")), QStringLiteral("1"));
        } },
    { "xing_frame_cut_away",
        [](const Fixtures& f) {
            // The file then starts at the second frame, with no Xing/Info frame, so its varying
            // bitrate has no header to describe it.
            return f.write(QStringLiteral("noxing.mp3"), f.vbr.mid(firstFrameLength(f.vbr)));
        },
        qrBad,
        [](const Checked& c, const Mp3val& m, const QString&) {
            EXPECT_TRUE(m.text.contains(QLatin1String("VBR detected, but no VBR header")));
            EXPECT_EQ(c.value(QStringLiteral("Summary/BadVBR")), QStringLiteral("1"));
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), m.frames);
        } },
    { "id3v2_then_100_bytes_of_garbage",
        [](const Fixtures& f) {
            // The tag is 26 bytes and the garbage 100, so the first sync is at 26 + 100 = 126.
            // mp3val reports the offset 26, where the garbage starts.
            return f.write(QStringLiteral("garbage100.mp3"), SmallID3v2 + QByteArray(100, 'G') + f.vbr);
        },
        qrBad,
        [](const Checked& c, const Mp3val& m, const QString&) {
            EXPECT_EQ(m.offsets, QList<qint64> { 26 });
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/BadLeadingData")), 100);
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/FirstSync")), 126);
            EXPECT_EQ(c.number(QStringLiteral("Summary/MPEGErrors")), 0);
        } },
    { "id3v2_then_20000_bytes_of_garbage",
        [](const Fixtures& f) {
            // Here the first sync is at 26 + 20000 = 20026. The expected verdict is medium, not
            // the bad of the 100-byte row.
            return f.write(QStringLiteral("garbage20000.mp3"), SmallID3v2 + QByteArray(20000, 'G') + f.vbr);
        },
        qrMedium,
        [](const Checked& c, const Mp3val& m, const QString&) {
            EXPECT_EQ(m.offsets, QList<qint64> { 26 });
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/FirstSync")), 20026);
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/BadLeadingData")), 20000);
        } },
    { "id3v2_then_500_zero_bytes",
        [](const Fixtures& f) {
            // The audio starts at 26 + 500 = 526. The zeros count as padding, not as bad leading
            // data, and the file stays good.
            return f.write(QStringLiteral("zeros500.mp3"), SmallID3v2 + QByteArray(500, '\0') + f.vbr);
        },
        qrGood,
        [](const Checked& c, const Mp3val& m, const QString&) {
            // mp3val warns of any byte that is not a frame; zeros after a tag are its padding here.
            EXPECT_EQ(m.offsets, QList<qint64> { 26 });
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/BadLeadingData")), 0);
            EXPECT_EQ(c.number(QStringLiteral("MPEGOverview/Start")), 526);
        } },
    { "id3v2_apev2_id3v1_with_a_300k_ape_item",
        [](const Fixtures& f) {
            // The script adds an APEv2 tag with a 300,000-character item, then an ID3v2 tag saved
            // with v1=2 so that an ID3v1 tag is written too. Its exit code is not checked; a
            // failed run leaves the file untagged, and the "TAG" assertion in verify fails.
            const QString path = f.write(QStringLiteral("tagged.mp3"), f.vbr);
            const QString script = QStringLiteral(
                "import sys\n"
                "from mutagen.id3 import ID3, TIT2\n"
                "from mutagen.apev2 import APEv2\n"
                "a = APEv2(); a['Title'] = 'Title'; a['Notes'] = 'x' * 300000; a.save(sys.argv[1])\n"
                "t = ID3(); t.add(TIT2(encoding=3, text='Title')); t.save(sys.argv[1], v1=2)\n");
            Fixtures::runOk(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, path });
            return path;
        },
        qrGood,
        [](const Checked& c, const Mp3val& m, const QString& path) {
            const QByteArray bytes = vlktest::readFileBytes(path);
            // The last 128 bytes must start with "TAG", proving the ID3v1 tag is there before the
            // report is compared.
            ASSERT_EQ(bytes.mid(bytes.size() - 128, 3), "TAG");
            // The MPEG data must end where the first "APETAGEX" in the file begins, so the large
            // APE item is not counted as audio.
            EXPECT_EQ(c.number(QStringLiteral("MPEGOverview/End")), bytes.indexOf("APETAGEX"));
            EXPECT_EQ(c.value(QStringLiteral("Summary/BadVBRHeader")), QStringLiteral("0"));
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), m.frames);
        } },
    { "mpeg2_layer2", [](const Fixtures& f) { return f.file(QStringLiteral("layer2.mp2")); }, qrGood,
        [](const Checked& c, const Mp3val& m, const QString& path) {
            // The Layer II file starts with a frame at offset 0. Version and layer must be
            // reported as MPEG 2 and Layer II.
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/FirstSync")), 0);
            EXPECT_EQ(c.value(QStringLiteral("MPEGOverview/Version")), QStringLiteral("MPEG 2"));
            EXPECT_EQ(c.value(QStringLiteral("MPEGOverview/Layer")), QStringLiteral("Layer II"));
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), m.frames);
            // Without a Xing frame ffprobe counts the same frames.
            EXPECT_EQ(c.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), ffprobeFrames(path));
            EXPECT_EQ(c.value(QStringLiteral("MPEGHeader/CompleteFile")), QStringLiteral("1"));
        } },
};

// Lets gtest print a row by its name instead of dumping the struct's bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Acceptance : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite()
    {
        // Fixtures are built only when every program is present. Otherwise s_fixtures stays null
        // and each test skips or fails in VLK_NEED_TOOLS.
        if (vlktest::missingTools(Tools).isEmpty())
            s_fixtures = new Fixtures;
    }
    static void TearDownTestSuite()
    {
        delete s_fixtures;
        s_fixtures = nullptr;
    }
};

// Steps in order: check for the programs, require the fixtures, build this row's file, run the
// analyser, require a parsable report, compare the verdict, and run the row's checks against
// mp3val's findings for the same path.
TEST_P(Acceptance, VerdictAndFindingsAgreeWithTheTools)
{
    VLK_NEED_TOOLS(Tools);
    ASSERT_TRUE(s_fixtures && s_fixtures->ok) << "the fixture files could not be made";
    const Row& row = GetParam();
    const QString path = row.make(*s_fixtures);
    const Checked c = check(path);
    // An empty document means the report did not parse as XML. The raw report is printed so the
    // cause can be seen.
    ASSERT_FALSE(c.doc->isEmpty()) << c.report.toStdString();
    EXPECT_EQ(c.rating, row.rating) << c.report.toStdString();
    row.verify(c, runMp3val(path), path);
}

// Each test is named after its row, so row names must be valid gtest names: letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Analyser, Acceptance, testing::ValuesIn(Rows),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
