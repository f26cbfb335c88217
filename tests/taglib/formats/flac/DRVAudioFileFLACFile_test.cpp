/*
 * Checks the FLAC analyser and tag rewriter on files made by sox and flac and edited with
 * metaflac, and on STREAMINFO chains built by hand in memory. analyse reads a file the way the
 * facade does: the analyser finds the block offsets, then the Vorbis comment tag is loaded from
 * the comment offset and the pictures from the picture offsets on the same stream. save writes
 * back through SaveTag, passing the analyser's own findings about padding, pictures, unknown
 * blocks and audio start. Results are checked with metaflac listings, flac's own decode test and
 * byte comparisons, including that failed rewrites leave the file unchanged and no temporary copy
 * ending in ~.
 */
#include "taglib/formats/flac/DRVAudioFileFLACFile.h"

#include "taglib/VorbisTestFiles.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vorbistest;

namespace {

// The block types metaflac lists, in file order, and whether only the last is flagged last.
QStringList blockTypes(const QString& path, bool* lastFlagsRight = nullptr)
{
    // Each block in the listing has a type line and an is-last line; the two regexes pull out the
    // type name and the flag, in file order.
    const auto r = vlktest::runTool("metaflac", { "--list", path });
    QStringList types;
    QList<bool> lasts;
    for (const QString& line : QString::fromUtf8(r.out).split('\n')) {
        const auto type = QRegularExpression("^\\s*type: \\d+ \\((\\w+)\\)").match(line);
        if (type.hasMatch())
            types << type.captured(1);
        const auto last = QRegularExpression("^\\s*is last: (\\w+)").match(line);
        if (last.hasMatch())
            lasts << (last.captured(1) == "true");
    }
    // The result is right only when there is at least one flag, the final one is true and every
    // earlier one is false: flags false, false, true give true, and an empty listing gives false.
    if (lastFlagsRight) {
        *lastFlagsRight = !lasts.isEmpty() && lasts.last();
        for (int i = 0; i + 1 < lasts.size(); ++i)
            *lastFlagsRight = *lastFlagsRight && !lasts.at(i);
    }
    return types;
}

QStringList exportedTags(const QString& path)
{
    const auto r = vlktest::runTool("metaflac", { "--export-tags-to=-", path });
    // Empty lines are dropped so output ending in a newline compares equal to the plain tag list.
    return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
}

bool flacTestPasses(const QString& path)
{
    return vlktest::runTool("flac", { "-t", "-s", path }).exitCode == 0;
}

// Owns the analyser and the comment tag, both created on construction, so an Analysis can be
// returned by value.
struct Analysis {
    std::unique_ptr<TDRVAudioFileFLACFile> file = std::make_unique<TDRVAudioFileFLACFile>();
    std::unique_ptr<TDRVAudioFileVorbisCommentTag> tag = std::make_unique<TDRVAudioFileVorbisCommentTag>();
};

// Loads a file the way the facade does: analyser, comment block, pictures.
Analysis analyse(const QString& path, qint64 offset = 0)
{
    Analysis a;
    FileStream stream(path, FileStream::Mode::Read);
    a.file->LoadFromStream(stream, path, offset);
    // A negative offset means no comment block was found (the bare-file test sees -1), so the tag
    // stays empty instead of being read from a position that does not exist.
    if (a.file->VorbisCommentsOffset() >= 0)
        a.tag->LoadFromStream(&stream, path, a.file->VorbisCommentsOffset(), TSeekOrigin::soBeginning);
    // Pictures are read from the same stream at the analyser's offsets, before the stream goes out
    // of scope at return.
    a.tag->LoadPictures(stream, a.file->PictureOffsets());
    return a;
}

void save(Analysis& a, const QString& path, bool hasID3v1 = false)
{
    const TDRVAudioFileFLACFile& f = *a.file;
    // The final true lets the file's modification time change; passing false keeps it, as
    // LastWriteTimeIsKeptOnlyWhenAsked shows.
    f.SaveTag(path, a.tag.get(), hasID3v1, f.HasPadding(), f.HasPictures(), f.HasUnknownBlocks(),
        f.RawDataStart(), f.NumberOfUnknownBlocks(), true);
}

class FlacFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test in this fixture runs these tools, so without them it is skipped rather than
        // failed.
        if (!haveTools({ "sox", "flac", "metaflac" }))
            VLK_SKIP_WITHOUT_TOOL("sox or flac missing");
    }
    QString makePicture()
    {
        // A 16 by 8 image, so the picture block's width and height can be told apart after a
        // rewrite.
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString png = dir.file("front.png");
        EXPECT_TRUE(image.save(png, "PNG"));
        return png;
    }
    vlktest::TempDir dir;
};

TEST_F(FlacFiles, AnalyserFindsEveryBlock)
{
    const QString path = dir.file("a.flac");
    ASSERT_TRUE(makeFlac(path, 2, { "-T", "TITLE=T" }));
    ASSERT_EQ(vlktest::runTool("metaflac", { "--import-picture-from=3||front||" + makePicture(), path }).exitCode, 0);
    ASSERT_EQ(blockTypes(path), QStringList({ "STREAMINFO", "SEEKTABLE", "VORBIS_COMMENT", "PICTURE", "PADDING" }));

    Analysis a = analyse(path);
    const TDRVAudioFileFLACFile& f = *a.file;
    EXPECT_TRUE(f.Exists());
    EXPECT_TRUE(f.HeaderFound());
    EXPECT_EQ(f.FileType(), "FLAC");
    EXPECT_EQ(f.SampleRate(), 44100u);
    EXPECT_EQ(f.Channels(), 2);
    EXPECT_EQ(f.BitsPerSample(), 16u);
    EXPECT_EQ(f.Samples(), 88200);
    EXPECT_EQ(f.Duration(), 2u);
    // The expected bitrate takes the whole file size over the 2-second length: a 200000-byte file
    // gives 200000 * 8 / 2 / 1000 = 800 kbit/s.
    EXPECT_EQ(f.Bitrate(), quint32(QFileInfo(path).size() * 8 / 2 / 1000));
    EXPECT_EQ(f.NumberOfUnknownBlocks(), 1);
    EXPECT_TRUE(f.HasPadding());
    EXPECT_EQ(f.PictureOffsets().Count(), 1);
    EXPECT_TRUE(f.PicturesAfterComments());
    EXPECT_EQ(a.tag->GetContentByKey("TITLE"), "T");
    ASSERT_EQ(a.tag->VorbisIterator()->APICCount(), 1);
    EXPECT_EQ(a.tag->VorbisIterator()->GetAPIC(0)->Description(), "front");
    EXPECT_EQ(a.tag->VorbisIterator()->GetAPIC(0)->Width(), 16u);
    const QByteArray bytes = vlktest::readFileBytes(path);
    EXPECT_EQ(f.RawDataStart(), bytes.size() - bytes.mid(f.RawDataStart()).size());
    EXPECT_EQ(quint8(bytes.at(f.RawDataStart())), 0xFF) << "audio frames begin with a sync code";
}

TEST_F(FlacFiles, RewriteOrdersTheBlocksAndKeepsTheAudio)
{
    const QString path = dir.file("b.flac");
    ASSERT_TRUE(makeFlac(path, 2, { "-T", "TITLE=T" }));
    const QString png = makePicture();
    ASSERT_EQ(vlktest::runTool("metaflac", { "--import-picture-from=3||front||" + png, path }).exitCode, 0);
    Analysis before = analyse(path);
    const QString vendor = before.tag->VendorName();
    // The audio bytes before the edit, kept to prove that the rewrite moves only metadata.
    const QByteArray audio = vlktest::readFileBytes(path).mid(before.file->RawDataStart());

    before.tag->SetContentByKey("ARTIST", "\u00c4rzte");
    save(before, path);

    bool lastRight = false;
    // The rewrite puts the comment and padding right after STREAMINFO, then the picture, then the
    // remaining block, and sets the last flag on the final block only.
    EXPECT_EQ(blockTypes(path, &lastRight),
        QStringList({ "STREAMINFO", "VORBIS_COMMENT", "PADDING", "PICTURE", "SEEKTABLE" }));
    EXPECT_TRUE(lastRight);
    EXPECT_TRUE(flacTestPasses(path));
    EXPECT_EQ(exportedTags(path), QStringList({ "TITLE=T", "ARTIST=\u00c4rzte" }));
    const auto exported = vlktest::runTool("metaflac", { "--export-picture-to=" + dir.file("out.png"), path });
    EXPECT_EQ(exported.exitCode, 0);
    EXPECT_EQ(vlktest::readFileBytes(dir.file("out.png")), vlktest::readFileBytes(png));
    // No temporary copy with a trailing ~ may remain after a successful save.
    EXPECT_FALSE(QFile::exists(path + "~"));

    Analysis after = analyse(path);
    EXPECT_EQ(vlktest::readFileBytes(path).mid(after.file->RawDataStart()), audio);
    EXPECT_EQ(after.tag->VendorName(), vendor) << "the original vendor is kept";
}

// Padding behind the new comment block, flagged last, gives the next save room in place.
TEST_F(FlacFiles, StreamInfoAloneGetsACommentBlockAndPaddingFlaggedLast)
{
    const QString path = dir.file("bare.flac");
    ASSERT_TRUE(makeFlac(path, 1));
    ASSERT_EQ(vlktest::runTool("metaflac", { "--remove-all", "--dont-use-padding", path }).exitCode, 0);
    Analysis a = analyse(path);
    EXPECT_TRUE(a.file->Exists());
    // -1 marks the missing comment block.
    EXPECT_EQ(a.file->VorbisCommentsOffset(), -1);
    // Only STREAMINFO is left, so the audio starts at 42: 4 bytes of magic, 4 of block header and
    // 34 of body.
    EXPECT_EQ(a.file->RawDataStart(), 42);
    a.tag->SetContentByKey("TITLE", "New");
    save(a, path);
    bool lastRight = false;
    EXPECT_EQ(blockTypes(path, &lastRight), QStringList({ "STREAMINFO", "VORBIS_COMMENT", "PADDING" }));
    EXPECT_TRUE(lastRight);
    EXPECT_TRUE(flacTestPasses(path));
    EXPECT_EQ(exportedTags(path), QStringList({ "TITLE=New" }));
}

TEST_F(FlacFiles, PictureFromID3v2BringsPadding)
{
    const QString path = dir.file("apic.flac");
    // The file is built without padding, so any PADDING in the result comes from the rewrite.
    ASSERT_TRUE(makeFlac(path, 1, { "--no-padding" }));
    Analysis a = analyse(path);
    ASSERT_FALSE(a.file->HasPadding());
    // An ID3v2 picture frame, which the tag turns into a FLAC picture block when it is added.
    TDRVID3v2AttachedPictureField frame(QStringLiteral("APIC"), true);
    frame.SetMIMEType("image/png");
    frame.SetPictureType(3);
    frame.LoadPictureFromFile(makePicture());
    a.tag->AddPictureFromAPIC(frame);
    save(a, path);
    bool lastRight = false;
    EXPECT_EQ(blockTypes(path, &lastRight), QStringList({ "STREAMINFO", "VORBIS_COMMENT", "PADDING", "PICTURE", "SEEKTABLE" }));
    EXPECT_TRUE(lastRight);
    EXPECT_TRUE(flacTestPasses(path));
    const QString listing = QString::fromUtf8(vlktest::runTool("metaflac", { "--list", "--block-type=PICTURE", path }).out);
    EXPECT_TRUE(listing.contains("width: 16")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("height: 8"));
}

TEST_F(FlacFiles, PictureBeforeStreamInfoIsReadAndNotCarriedOver)
{
    const QString path = dir.file("c.flac");
    ASSERT_TRUE(makeFlac(path, 1, { "--no-padding", "--no-seektable" }));
    const QByteArray original = vlktest::readFileBytes(path);
    TFLACPicture picture;
    picture.SetPicture(3, "image/png", "early", QByteArray(100, 'x'));
    MemoryStream block;
    picture.SaveToStream(block);
    // The picture block is spliced in right after the 4-byte magic, ahead of STREAMINFO.
    ASSERT_TRUE(vlktest::writeFileBytes(path, original.left(4) + block.bytes() + original.mid(4)));

    Analysis a = analyse(path);
    EXPECT_TRUE(a.file->Exists());
    EXPECT_EQ(a.file->SampleRate(), 44100u);
    // 44100 samples at 44100 Hz is the one-second file makeFlac produced, so STREAMINFO was still
    // found behind the picture.
    EXPECT_EQ(a.file->Samples(), 44100);
    ASSERT_GE(a.file->PictureOffsets().Count(), 1);
    // 8 is the 4 bytes of magic plus the picture's 4-byte block header, so the offset points at
    // the block body.
    EXPECT_EQ(a.file->PictureOffsets().Get(0), 8);

    // A fresh tag with no pictures is saved, so STREAMINFO must lead again and the early picture
    // must not come back.
    TDRVAudioFileVorbisCommentTag fresh;
    fresh.SetContentByKey("TITLE", "x");
    a.file->SaveTag(path, &fresh, false, a.file->HasPadding(), a.file->HasPictures(), a.file->HasUnknownBlocks(),
        a.file->RawDataStart(), a.file->NumberOfUnknownBlocks(), true);
    EXPECT_EQ(blockTypes(path).first(), "STREAMINFO");
    EXPECT_FALSE(blockTypes(path).contains("PICTURE"));
    EXPECT_TRUE(flacTestPasses(path));
}

TEST_F(FlacFiles, LeadingAndTrailingTagsAreLeftBehind)
{
    const QString path = dir.file("d.flac");
    ASSERT_TRUE(makeFlac(path, 1));
    // Ten header bytes plus 20 zero bytes make 30 bytes of leading data, passed to analyse as the
    // offset where the FLAC stream starts; the trailing block is 128 bytes beginning with TAG.
    const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + QByteArray(20, '\0');
    const QByteArray id3v1 = "TAG" + QByteArray(125, ' ');
    ASSERT_TRUE(vlktest::writeFileBytes(path, id3 + vlktest::readFileBytes(path) + id3v1));
    Analysis a = analyse(path, id3.size());
    EXPECT_TRUE(a.file->Exists());
    // With hasID3v1 true, the rewritten file is expected to start at the magic and not to end with
    // the trailing block.
    save(a, path, true);
    const QByteArray written = vlktest::readFileBytes(path);
    EXPECT_TRUE(written.startsWith("fLaC"));
    EXPECT_FALSE(written.endsWith(id3v1));
    EXPECT_TRUE(flacTestPasses(path));
}

TEST_F(FlacFiles, FailedRewritesLeaveTheFileAndNoTemporary)
{
    const QString junk = dir.file("junk.flac");
    ASSERT_TRUE(vlktest::writeFileBytes(junk, QByteArray(100, 'j')));
    TDRVAudioFileFLACFile flac;
    TDRVAudioFileVorbisCommentTag tag;
    try {
        // 100 bytes of j hold no FLAC magic, so SaveTag must throw before it changes the file.
        flac.SaveTag(junk, &tag, false, false, false, false, 0, 0, true);
        FAIL() << "no exception";
    } catch (const EVLKException& e) {
        EXPECT_EQ(e.message(), "File " + junk + " does not contain a valid FLAC header");
    }
    // A null tag is refused as well.
    EXPECT_THROW(flac.SaveTag(junk, nullptr, false, false, false, false, 0, 0, true), EVLKException);
    EXPECT_EQ(vlktest::readFileBytes(junk), QByteArray(100, 'j'));
    EXPECT_FALSE(QFile::exists(junk + "~"));

    // A metadata chain cut short: nothing is written.
    const QString cut = dir.file("cut.flac");
    ASSERT_TRUE(makeFlac(cut, 1));
    // Keeping only the first 60 bytes cuts the metadata chain after STREAMINFO short.
    const QByteArray head = vlktest::readFileBytes(cut).left(60);
    ASSERT_TRUE(vlktest::writeFileBytes(cut, head));
    // The flags claim padding and one unknown block that the file cannot back; the refusal must
    // still leave the 60 bytes as they were.
    EXPECT_THROW(flac.SaveTag(cut, &tag, false, true, false, true, 0, 1, true), EVLKException);
    EXPECT_EQ(vlktest::readFileBytes(cut), head);
    EXPECT_FALSE(QFile::exists(cut + "~"));
}

TEST_F(FlacFiles, ReadOnlyFileIsRewritten)
{
    const QString path = dir.file("ro.flac");
    ASSERT_TRUE(makeFlac(path, 1));
    // Owner and group may read, but nobody may write.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    Analysis a = analyse(path);
    a.tag->SetContentByKey("TITLE", "ro");
    save(a, path);
    EXPECT_EQ(exportedTags(path), QStringList({ "TITLE=ro" }));
    // The rewritten file is expected to be writable by its owner afterwards.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
}

TEST_F(FlacFiles, LastWriteTimeIsKeptOnlyWhenAsked)
{
    const QString path = dir.file("time.flac");
    ASSERT_TRUE(makeFlac(path, 1));
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    auto setTime = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    };
    setTime();
    Analysis a = analyse(path);
    a.file->SaveTag(path, a.tag.get(), false, a.file->HasPadding(), a.file->HasPictures(),
        a.file->HasUnknownBlocks(), a.file->RawDataStart(), a.file->NumberOfUnknownBlocks(), false);
    // With false as the last argument, the old modification time survives to within 2 seconds.
    EXPECT_LE(std::abs(QFileInfo(path).lastModified().secsTo(old)), 2);
    setTime();
    save(a, path);
    // The default save lets the time move to now, more than an hour away from the old stamp.
    EXPECT_GT(std::abs(QFileInfo(path).lastModified().secsTo(old)), 3600);
}

QByteArray streamInfo(quint32 rate, int channels, int bits, qint64 samples)
{
    // The body is 34 bytes, all zero except the fields set below. The sample rate takes 20 bits
    // from byte 10, followed by 3 bits of channels minus one, 5 bits of bits per sample minus one
    // and 36 bits of sample count. For 44100 Hz (0xAC44), byte 10 is 0x0A, byte 11 is 0xC4 and the
    // top nibble of byte 12 is 4.
    QByteArray body(34, '\0');
    body[10] = char(rate >> 12);
    body[11] = char(rate >> 4);
    body[12] = char(((rate & 0x0F) << 4) | ((channels - 1) << 1) | ((bits - 1) >> 4));
    body[13] = char((((bits - 1) & 0x0F) << 4) | ((samples >> 32) & 0x0F));
    body.replace(14, 4, ByteEncode::uint32BE(quint32(samples)));
    // The block header byte at index 4 has its top bit set to mark this block as last, and the
    // final length byte is 0x22, which is 34.
    return QByteArray("fLaC\x80\x00\x00\x22", 8) + body;
}

TEST(FlacStreamInfo, SampleCountHas36Bits)
{
    // 2^33 + 5 needs more than 32 bits: its top 4 bits (2) go into the low nibble of byte 13 and
    // its low 32 bits (5) into bytes 14 to 17.
    MemoryStream stream(streamInfo(44100, 2, 24, (qint64(1) << 33) + 5) + QByteArray(100, '\0'));
    TDRVAudioFileFLACFile flac;
    flac.LoadFromStream(stream, QString(), 0);
    EXPECT_TRUE(flac.Exists());
    EXPECT_EQ(flac.Samples(), (qint64(1) << 33) + 5);
    // 8589934597 / 44100 truncates to 194783 seconds.
    EXPECT_EQ(flac.Duration(), quint32(((qint64(1) << 33) + 5) / 44100));
    EXPECT_EQ(flac.BitsPerSample(), 24u);
    EXPECT_EQ(flac.RawDataStart(), 42);
}

TEST(FlacStreamInfo, ShortStreamHasNoDurationOrBitrate)
{
    // 20000 samples at 44100 Hz last about 0.45 s, which truncates to a whole-second duration of
    // 0, and the bitrate is expected to be 0 along with it.
    MemoryStream stream(streamInfo(44100, 1, 16, 20000) + QByteArray(10, '\0'));
    TDRVAudioFileFLACFile flac;
    flac.LoadFromStream(stream, QString(), 0);
    EXPECT_TRUE(flac.Exists());
    EXPECT_EQ(flac.Duration(), 0u);
    EXPECT_EQ(flac.Bitrate(), 0u);
    EXPECT_EQ(flac.Channels(), 1);
}

TEST(FlacStreamInfo, SecondCommentBlockIsIgnoredAndBrokenChainsEndTheScanKeepingTheStream)
{
    QByteArray file = streamInfo(44100, 2, 16, 44100);
    file[4] = 0; // STREAMINFO no longer last
    const QByteArray comment = ByteEncode::uint32LE(1) + "v" + ByteEncode::uint32LE(0);
    // A 4-byte vendor length of 1, the vendor v and a 4-byte comment count of 0 make a 9-byte
    // block of type 4.
    file += char(4) + ByteEncode::uint24BE(quint32(comment.size())) + comment;
    // The 42 bytes of STREAMINFO plus the comment's 4-byte header give the offset of the first
    // comment body.
    const qint64 first = 42 + 4;
    // A second comment block, flagged last, must not replace the first.
    file += char(4 | 0x80) + ByteEncode::uint24BE(quint32(comment.size())) + comment;
    MemoryStream stream(file);
    TDRVAudioFileFLACFile flac;
    flac.LoadFromStream(stream, QString(), 0);
    EXPECT_TRUE(flac.Exists());
    EXPECT_EQ(flac.VorbisCommentsOffset(), first);

    // The chain claims a block longer than the stream: the STREAMINFO before it still describes
    // the stream, and the comment before it is kept.
    QByteArray broken = streamInfo(44100, 2, 16, 44100);
    broken[4] = 0;
    broken += char(4) + ByteEncode::uint24BE(quint32(comment.size())) + comment;
    // Type 2 with a length of 0xFFFFFF but only two bytes behind it: a block that runs past the
    // end of the stream.
    broken += char(2) + ByteEncode::uint24BE(0xFFFFFF) + "xx";
    MemoryStream brokenStream(broken);
    flac.LoadFromStream(brokenStream, QString(), 0);
    EXPECT_TRUE(flac.Exists());
    EXPECT_EQ(flac.SampleRate(), 44100u);
    EXPECT_EQ(flac.Duration(), 1u);
    EXPECT_EQ(flac.VorbisCommentsOffset(), first);
    EXPECT_EQ(flac.RawDataStart(), 0) << "no audio start is known past a broken block";

    // Without a STREAMINFO first, "fLaC" and a broken chain are no FLAC file.
    QByteArray noStreamInfo = broken;
    // Type 4 in the first header makes the opening block a comment, so no STREAMINFO leads the
    // chain.
    noStreamInfo[4] = 4;
    MemoryStream noStreamInfoStream(noStreamInfo);
    flac.LoadFromStream(noStreamInfoStream, QString(), 0);
    EXPECT_FALSE(flac.Exists());
}

// A damaged copy is rewritten or refused, never left half-written.
TEST_F(FlacFiles, DamagedCopiesAreRewrittenWholeOrRefused)
{
    const QString path = dir.file("e.flac");
    ASSERT_TRUE(makeFlac(path, 0.3, { "-T", "TITLE=T", "-T", "ARTIST=A" }));
    ASSERT_EQ(vlktest::runTool("metaflac", { "--import-picture-from=3||front||" + makePicture(), path }).exitCode, 0);
    const QByteArray good = vlktest::readFileBytes(path);
    // Where the audio starts in the undamaged file; the third flip lands 100 bytes before it,
    // inside the metadata.
    const qint64 metadataEnd = analyse(path).file->RawDataStart();
    const QString damaged = dir.file("damaged.flac");
    // Byte 5 lies in STREAMINFO's block length and byte 45 in the length of the block after it.
    for (qint64 at : { qint64(5), qint64(45), metadataEnd - 100 }) {
        QByteArray bad = good;
        // XOR with 0x40 flips a single bit.
        bad[at] = char(bad.at(at) ^ 0x40);
        ASSERT_TRUE(vlktest::writeFileBytes(damaged, bad));
        Analysis a;
        {
            FileStream stream(damaged, FileStream::Mode::Read);
            a.file->LoadFromStream(stream, damaged, 0);
        }
        // The save may succeed or throw; only a refusal is checked to leave the damaged bytes
        // untouched, and neither outcome may leave a temporary.
        try {
            save(a, damaged);
        } catch (const EVLKException&) {
            EXPECT_EQ(vlktest::readFileBytes(damaged), bad);
        }
        EXPECT_FALSE(QFile::exists(damaged + "~"));
    }
}

// A picture whose length runs into the block after it: the stream and the comment before it are
// read, and the rewrite, which would take the audio for metadata, refuses the file.
TEST(FlacLyingPicture, KeepsWhatCameBeforeAndRefusesTheRewrite)
{
    vlktest::TempDir dir;
    const QString path = dir.file("lying.flac");
    const QByteArray original
        = vlktest::readFileBytes(vlktest::fixturePath("wild/flac-picture-length-past-next-block.flac"));
    ASSERT_FALSE(original.isEmpty());
    ASSERT_TRUE(vlktest::writeFileBytes(path, original));

    Analysis a = analyse(path);
    EXPECT_TRUE(a.file->Exists());
    // 8000 Hz and 3 s come from the STREAMINFO ahead of the broken picture, and the picture itself
    // is not counted.
    EXPECT_EQ(a.file->SampleRate(), 8000u);
    EXPECT_EQ(a.file->Duration(), 3u);
    EXPECT_FALSE(a.file->HasPictures());
    EXPECT_EQ(a.tag->GetContentByKey("TITLE"), "Kept Before The Picture");

    // The refusal must leave the file byte for byte as it was, with no temporary beside it.
    EXPECT_THROW(save(a, path), EVLKException);
    EXPECT_EQ(vlktest::readFileBytes(path), original);
    EXPECT_FALSE(QFile::exists(path + "~"));
}

} // namespace
