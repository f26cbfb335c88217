// Tags of a real source file, written by mutagen, reach a file encoded from it in another kind;
// a bad source costs the destination nothing.

#include "TagCacheTestFiles.h"
#include "TagWriterTestFiles.h"
#include "foundation/VLKGlobal.h"
#include "taglib/facade/TagTranscoder.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tagwritertest;

namespace {

// Tags a source file with every value the transcoder has to carry, in the kind's own keys.
const char* const TagScript = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TDRC, TCON, COMM, TXXX, APIC, POPM
path, kind, cover = sys.argv[1], sys.argv[2], sys.argv[3]
pic = open(cover, 'rb').read()
title = 'Звезда 🌟'
if kind in ('id3v23', 'id3v24'):
    t = ID3()
    for f in (TIT2(encoding=3, text=title), TPE1(encoding=3, text='Src Artist'), TALB(encoding=3, text='Src Album'),
              TRCK(encoding=3, text='3/12'), TDRC(encoding=3, text='2009'), TCON(encoding=3, text='Rock'),
              COMM(encoding=3, lang='eng', desc='', text='Src Comment'),
              TXXX(encoding=3, desc='replaygain_track_gain', text='-6.20 dB'),
              TXXX(encoding=3, desc='MYFIELD', text='abc'),
              POPM(email='Default', rating=196, count=0),
              APIC(encoding=3, mime='image/jpeg', type=3, desc='', data=pic)):
        t.add(f)
    t.save(path, v2_version=3 if kind == 'id3v23' else 4, v1=2 if kind == 'id3v23' else 0)
elif kind in ('flac', 'ogg'):
    import mutagen
    from mutagen.flac import Picture
    f = mutagen.File(path)
    for k, v in (('TITLE', title), ('ARTIST', 'Src Artist'), ('ALBUM', 'Src Album'), ('TRACKNUMBER', '3/12'),
                 ('DATE', '2009'), ('GENRE', 'Rock'), ('COMMENT', 'Src Comment'), ('MYFIELD', 'abc'),
                 ('REPLAYGAIN_TRACK_GAIN', '-6.20 dB')):
        f[k] = v
    if kind == 'flac':
        p = Picture(); p.type = 3; p.mime = 'image/jpeg'; p.data = pic
        f.add_picture(p)
    f.save()
elif kind == 'mp4':
    from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
    f = MP4(path)
    f['\xa9nam'] = title; f['\xa9ART'] = 'Src Artist'; f['\xa9alb'] = 'Src Album'; f['trkn'] = [(3, 12)]
    f['\xa9day'] = '2009'; f['\xa9gen'] = 'Rock'; f['\xa9cmt'] = 'Src Comment'
    f['----:com.apple.iTunes:replaygain_track_gain'] = [MP4FreeForm(b'-6.20 dB')]
    f['covr'] = [MP4Cover(pic, MP4Cover.FORMAT_JPEG), MP4Cover(pic, MP4Cover.FORMAT_JPEG)]
    f.save()
elif kind == 'asf':
    from mutagen.asf import ASF
    f = ASF(path)
    f['Title'] = title; f['Author'] = 'Src Artist'; f['WM/AlbumTitle'] = 'Src Album'; f['WM/TrackNumber'] = '3'
    f['WM/Year'] = '2009'; f['WM/Genre'] = 'Rock'; f['Description'] = 'Src Comment'
    f['replaygain_track_gain'] = '-6.20 dB'
    from mutagen.asf import ASFByteArrayAttribute
    import struct
    packed = struct.pack('<BI', 3, len(pic)) + 'image/jpeg\0'.encode('utf-16-le') + '\0'.encode('utf-16-le') + pic
    f['WM/Picture'] = [ASFByteArrayAttribute(packed)]
    f.save()
elif kind == 'ape':
    from mutagen.apev2 import APEv2, APEValue, BINARY
    t = APEv2()
    for k, v in (('Title', title), ('Artist', 'Src Artist'), ('Album', 'Src Album'), ('Track', '3/12'),
                 ('Year', '2009'), ('Genre', 'Rock'), ('Comment', 'Src Comment'), ('MYFIELD', 'abc'),
                 ('REPLAYGAIN_TRACK_GAIN', '-6.20 dB')):
        t[k] = v
    t['Cover Art (Front)'] = APEValue(b'cover.jpg\x00' + pic, BINARY)
    t.save(path)
)PY";

// Every tag of a file as "key=value" lines, and how many pictures it holds.
const char* const DumpScript = R"PY(
import sys, json, mutagen
f = mutagen.File(sys.argv[1])
lines, pics = [], len(getattr(f, 'pictures', []))
items = f.tags.items() if f.tags is not None else []
for k, v in items:
    if k.startswith('APIC') or k in ('covr', 'WM/Picture', 'Cover Art (Front)'):
        pics += len(v) if isinstance(v, list) else 1
        if k.startswith('APIC'):
            lines.append('%s type %d' % (k, v.type))
        continue
    vals = v if isinstance(v, list) else (v.text if hasattr(v, 'text') else [v])
    for x in vals:
        x = x.decode('utf-8', 'replace') if isinstance(x, bytes) else str(x)
        lines.append('%s=%s' % (k, x))
print(json.dumps({'lines': lines, 'pictures': pics}))
)PY";

// Parsed output of DumpScript: one "key=value" line per tag value, "key type N" lines for APIC
// frames, and the number of pictures counted over pictures, APIC, covr, WM/Picture and "Cover Art
// (Front)".
struct Dump {
    QStringList Lines;
    int Pictures = 0;
    // A substring match over all lines, so "3" passes for "TRCK=3/12" and "-6.2" for "-6.20 dB".
    bool has(const QString& AText) const
    {
        return std::any_of(Lines.begin(), Lines.end(), [&](const QString& l) { return l.contains(AText); });
    }
};

Dump dump(const QString& APath)
{
    // If the script fails its output is not JSON; QJsonDocument then yields an empty object, so
    // Lines stays empty and Pictures is 0, and the checks fail instead of crashing.
    const auto r = vlktest::runTool(QStringLiteral("/usr/bin/python3"), { "-c", DumpScript, APath });
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    Dump d;
    for (const auto& l : json.value("lines").toArray())
        d.Lines.append(l.toString());
    d.Pictures = json.value("pictures").toInt();
    return d;
}

// Make encodes a WAV (first argument) into the target (second); Tagger is the kind argument
// TagScript understands; HoldsPictures gates the picture check for both source and destination.
struct Kind {
    const char* Extension;
    const char* Tagger;
    std::function<bool(const QString&, const QString&)> Make;
    bool HoldsPictures;
};

// Overwrites the target quietly; AOptions choose the codec and bitrate.
bool ffmpeg(const QString& AWav, const QString& ATarget, const QStringList& AOptions)
{
    return run("ffmpeg", QStringList { "-v", "error", "-y", "-i", AWav } + AOptions + QStringList { ATarget });
}

// The two MP3 kinds differ only in the tag TagScript writes: "id3v23" saves ID3v2.3 plus an ID3v1
// tag, "id3v24" saves ID3v2.4 without ID3v1.
const Kind MP3v23 { "mp3", "id3v23", [](auto w, auto t) { return run("lame", { "--quiet", w, t }); }, true };
const Kind MP3v24 { "mp3", "id3v24", [](auto w, auto t) { return run("lame", { "--quiet", w, t }); }, true };
const Kind FLAC { "flac", "flac", [](auto w, auto t) { return run("flac", { "-s", "-f", w, "-o", t }); }, true };
// TagScript gives Ogg sources no picture, so OGG never takes part in the picture check.
const Kind OGG { "ogg", "ogg", [](auto w, auto t) { return run("oggenc", { "-Q", w, "-o", t }); }, false };
// TagScript gives MP4 sources two covers, which the m4a_to_mp3 case below checks as two APIC
// frames.
const Kind M4A { "m4a", "mp4", [](auto w, auto t) { return ffmpeg(w, t, { "-c:a", "aac", "-b:a", "96k" }); }, true };
const Kind WMA { "wma", "asf", [](auto w, auto t) { return ffmpeg(w, t, { "-c:a", "wmav2", "-b:a", "96k" }); }, true };
const Kind WV { "wv", "ape", [](auto w, auto t) { return run("wavpack", { "-q", "-y", w, "-o", t }); }, true };

// One parameter of the suite; Name also becomes the test's name through the instantiation's name
// generator and PrintTo.
struct Pair {
    const char* Name;
    Kind Source;
    Kind Destination;
    // A key=value line the destination must hold for the source's track gain; empty for none.
    const char* ReplayGain;
    // Further lines that show the kind's own remaps (unknown keys, picture descriptions).
    QStringList Remapped = {};
};

void PrintTo(const Pair& APair, std::ostream* AStream)
{
    *AStream << APair.Name;
}

class TagTranscoding : public ::testing::TestWithParam<Pair> {
protected:
    void SetUp() override
    {
        for (const char* tool : { "sox", "ffmpeg", "lame", "flac", "oggenc", "wavpack", "/usr/bin/python3" })
            VLK_REQUIRE_TOOL(tool);
        m_wav = m_dir.file("in.wav");
        // Two seconds of a 440 Hz sine, stereo, 44.1 kHz, 16 bit, generated by sox with no input
        // file.
        ASSERT_TRUE(run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", m_wav, "synth", "2", "sine", "440" }));
        m_cover = m_dir.file("cover.jpg");
        ASSERT_TRUE(writePicture(QStringLiteral("color=red:s=16x16"), m_cover));
    }

    // Sources live in their own "src" folder so their names never clash with the destination's;
    // ASSERT cannot return from a function with a return value, so failures here are only
    // recorded.
    QString makeSource(const Kind& AKind)
    {
        const QString path = m_dir.file(QStringLiteral("src/source.") + AKind.Extension);
        QDir().mkpath(m_dir.file("src"));
        EXPECT_TRUE(AKind.Make(m_wav, path));
        const auto r = vlktest::runTool("/usr/bin/python3", { "-c", TagScript, path, AKind.Tagger, m_cover });
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return path;
    }

    QString makeDestination(const Kind& AKind, const QString& ASource)
    {
        const QString path = m_dir.file(QStringLiteral("dst/encoded.") + AKind.Extension);
        QDir().mkpath(m_dir.file("dst"));
        // Encoded from the source itself, as a transcoding run does.
        const QString wav = m_dir.file("dst/decoded.wav");
        // "-map 0:a" keeps only the audio stream, so a cover stored as a video stream is not
        // decoded into the WAV.
        EXPECT_TRUE(run("ffmpeg", { "-v", "error", "-y", "-i", ASource, "-map", "0:a", wav }));
        EXPECT_TRUE(AKind.Make(wav, path));
        // The intermediate WAV goes so dst holds only the encoded file.
        QFile::remove(wav);
        return path;
    }

    vlktest::TempDir m_dir;
    QString m_wav;
    QString m_cover;
};

// What a transcoding could leave behind, in the shared temporary folder and in the run's own.
QStringList leftovers(const QString& AShared)
{
    // Collects files and folders whose names start with "te_" or "remap-" or end in .ID32, .ID31,
    // .L32 or .ape2 (any case), in the given folder and in TVLKGlobal::GetPrivateTempPath();
    // comparing the list before and after a transcoding shows anything new it left.
    QStringList found;
    for (const QString& folder : { AShared, TVLKGlobal::GetPrivateTempPath() })
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString name = info.fileName();
            if (name.startsWith("te_") || name.startsWith("remap-") || name.endsWith(".ID32", Qt::CaseInsensitive)
                || name.endsWith(".ID31", Qt::CaseInsensitive) || name.endsWith(".L32", Qt::CaseInsensitive)
                || name.endsWith(".ape2", Qt::CaseInsensitive))
                found.append(info.absoluteFilePath());
        }
    return found;
}

TEST_P(TagTranscoding, ValuesPicturesAndReplayGainArriveAndTheAudioStays)
{
    const Pair& p = GetParam();
    const QString source = makeSource(p.Source);
    const QString destination = makeDestination(p.Destination, source);
    // The audio checksum is taken before the tags change; equality afterwards shows that tag
    // writing left the encoded audio untouched.
    const QByteArray audio = audioMD5(destination);
    const QStringList before = leftovers(QDir::tempPath());

    TTagTranscoder::TranscodeTags(source, destination);

    const Dump d = dump(destination);
    for (const QString& value : { cacheTitle(), QStringLiteral("Src Artist"), QStringLiteral("Src Album"),
             QStringLiteral("Rock"), QStringLiteral("2009") }) {
        EXPECT_TRUE(d.has(value)) << qPrintable(value) << "\n" << qPrintable(d.Lines.join('\n'));
    }
    // Track 3 may be written as "3" or "3/12" depending on the kind, and the substring match
    // accepts either.
    EXPECT_TRUE(d.has("3")) << qPrintable(d.Lines.join('\n'));
    // Pictures are only expected when TagScript put one into the source and the destination kind
    // can hold one; ogg_to_m4a skips the check.
    if (p.Source.HoldsPictures && p.Destination.HoldsPictures) {
        EXPECT_GE(d.Pictures, 1) << qPrintable(d.Lines.join('\n'));
    }
    // An empty ReplayGain string marks a pair where no track gain line is checked.
    if (*p.ReplayGain) {
        EXPECT_TRUE(d.has(QString::fromUtf8(p.ReplayGain))) << qPrintable(d.Lines.join('\n'));
    }
    for (const QString& line : p.Remapped) {
        EXPECT_TRUE(d.has(line)) << qPrintable(line) << "\n" << qPrintable(d.Lines.join('\n'));
    }
    EXPECT_EQ(audioMD5(destination), audio);
    EXPECT_EQ(leftovers(QDir::tempPath()), before);
}

// Remapped lines: a Vorbis MYFIELD reaches ID3v2 as a comment frame with description MYFIELD, and
// two MP4 covers become two APIC frames with numbered descriptions, which DumpScript prints as
// "APIC:<description> type <N>".
INSTANTIATE_TEST_SUITE_P(EveryWriter, TagTranscoding,
    ::testing::Values(Pair { "flac_to_mp3", FLAC, MP3v23, "TXXX:replaygain_track_gain=-6.2",
                  { "COMM:MYFIELD:ENG=abc", "APIC: type 3" } },
        Pair { "mp3v24_to_flac", MP3v24, FLAC, "replaygain_track_gain=-6.2" },
        Pair { "ogg_to_m4a", OGG, M4A, "" }, Pair { "m4a_to_mp3", M4A, MP3v23, "",
            { "APIC:Attached picture 1 type 3", "APIC:Attached picture 2 type 3" } },
        Pair { "wma_to_wavpack", WMA, WV, "" }, Pair { "wavpack_to_wma", WV, WMA, "" },
        Pair { "mp3v23_to_ogg", MP3v23, OGG, "replaygain_track_gain=-6.2" }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A source the transcoder cannot trust leaves the destination as it was.
TEST_F(TagTranscoding, BadSourceLeavesTheDestinationByteIdentical)
{
    // A good destination is made from a FLAC source, then tagged by TagScript as "id3v23" so it
    // carries both an ID3v2 and an ID3v1 tag.
    const QString source = makeSource(FLAC);
    const QString destination = makeDestination(MP3v23, source);
    // The destination carries tags of its own that a premature strip would lose.
    ASSERT_EQ(vlktest::runTool("/usr/bin/python3", { "-c", TagScript, destination, "id3v23", m_cover }).exitCode, 0);
    const QByteArray original = vlktest::readFileBytes(destination);

    // A real file of the kind with its Vorbis comment vendor length made to run past the block.
    const auto lyingVendorLength = [&](const Kind& AKind, const QByteArray& AVendor) {
        // The vendor string's offset minus 4 is the little-endian length field a Vorbis comment
        // puts before the vendor string; a large value there makes the length run past the block,
        // and the vendor >= 4 check keeps replace from starting before the file.
        const QString path = makeSource(AKind);
        QByteArray bytes = vlktest::readFileBytes(path);
        const qsizetype vendor = bytes.indexOf(AVendor);
        EXPECT_GE(vendor, 4) << AVendor.constData();
        if (vendor >= 4)
            bytes.replace(vendor - 4, 4, QByteArray("\xF0\xFF\xFF\x7F", 4));
        return bytes;
    };
    // A footer that announces a header where there is none.
    QByteArray headerless = tagcachetest::apev2Block({ { "Title", "Bad" } });
    // apev2Block writes header, items and footer; overwriting the header's first 8 bytes leaves
    // the footer's size and flags unchanged while the header no longer starts with APETAGEX.
    headerless.replace(0, 8, "XXXXXXXX");

    // The missing file is never written because its Bytes are empty, and its empty TagKind matches
    // any message; the damaged ID3v2 header's syncsafe size bytes 00 10 00 00 give 16 x 16384 =
    // 262144 bytes, against 10 + 64 + 8340 (20 frames) = 8414 bytes of file.
    const struct {
        const char* Name;
        QString Source;
        QByteArray Bytes;
        // The tag kind the error must name; empty where the whole file is missing.
        const char* TagKind;
    } cases[] = {
        { "missing", m_dir.file("none.flac"), {}, "" },
        // The tag claims more than the file holds; the audio after it reads fine without the tag.
        { "damaged ID3v2", m_dir.file("bad.mp3"),
            QByteArray("ID3\x03\x00\x00\x00\x10\x00\x00", 10) + QByteArray(64, 'x')
                + tagcachetest::mpegFrames(8000),
            "ID3v2" },
        { "APEv2 without its header", m_dir.file("badape.mp3"), tagcachetest::mpegFrames(8000) + headerless,
            "APEv2" },
        { "WMA without an ASF header", m_dir.file("bad.wma"), QByteArray(4096, 'x'), "WMA" },
        { "FLAC with a rejected Vorbis comment block", m_dir.file("badcomments.flac"),
            lyingVendorLength(FLAC, "reference libFLAC"), "Vorbis" },
        { "Ogg with a rejected Vorbis comment block", m_dir.file("badcomments.ogg"),
            lyingVendorLength(OGG, "Xiph.Org libVorbis"), "Vorbis" },
    };
    const QStringList before = leftovers(QDir::tempPath());
    // All cases reuse the one destination, so each must leave it byte-identical for the next
    // comparison to mean anything.
    for (const auto& c : cases) {
        if (!c.Bytes.isEmpty()) {
            ASSERT_TRUE(vlktest::writeFileBytes(c.Source, c.Bytes));
        }
        // TranscodeTags must throw EVLKException; returning normally is recorded as a failure, but
        // the loop still checks the destination.
        try {
            TTagTranscoder::TranscodeTags(c.Source, destination);
            ADD_FAILURE() << c.Name << ": no error";
        } catch (const EVLKException& error) {
            // The message has to name both the source path and the tag kind, such as "ID3v2" or
            // "Vorbis".
            EXPECT_TRUE(error.message().contains(c.Source)) << c.Name << ": " << qPrintable(error.message());
            EXPECT_TRUE(error.message().contains(QLatin1String(c.TagKind)))
                << c.Name << ": " << qPrintable(error.message());
        }
        EXPECT_EQ(vlktest::readFileBytes(destination), original) << c.Name;
    }
    EXPECT_EQ(leftovers(QDir::tempPath()), before);
}

} // namespace
