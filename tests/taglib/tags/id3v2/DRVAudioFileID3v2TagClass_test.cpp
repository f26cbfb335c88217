/*
 * Exercises the ID3v2 tag class end to end. It covers finding and sizing a tag and walking frames
 * with guards for lying sizes, a frame-count cap and shifted PIC frames. It covers converting v2.2
 * and v2.3 frames and legacy TXXX entries on load, then writing with padding, compatible-mode
 * downgrades, picture order and empty-tag rules. The helpers build frames with id3test, load from
 * a MemoryStream at offset 0, list frame keys, read TXXX content by description and save into a
 * fresh stream. A few tests check the bytes with mutagen in both directions.
 */
#include "taglib/model/Stream.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2PropertyGetter.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include "id3v2_test_util.h"


#include <gtest/gtest.h>

using id3test::bytes;

namespace {

QByteArray text(const char* key, const QByteArray& value, int version = 3)
{
    return id3test::frame(key, QByteArray(1, '\0') + value, version);
}

QByteArray txxx(const char* description, const char* value)
{
    return id3test::frame("TXXX", QByteArray(1, '\0') + description + QByteArray(1, '\0') + value);
}

// A POPM body with owner "x@y", its terminating NUL and one rating byte, and no play-count bytes.
QByteArray popm(quint8 rating)
{
    return id3test::frame("POPM", QByteArray("x@y\0", 4) + QByteArray(1, char(rating)));
}

void loadBytes(TDRVAudioFileID3v2TagClass& tag, const QByteArray& file)
{
    MemoryStream stream(file);
    tag.LoadFromStream(&stream, "test.mp3", 0, TSeekOrigin::soBeginning);
}

// A tag followed by some audio-like bytes, as it stands at the start of an MPEG file.
void load(TDRVAudioFileID3v2TagClass& tag, int version, const QByteArray& body, quint8 flags = 0)
{
    // The 200 0xAA bytes after the tag stand where audio would be, so the frame walk must stop at
    // the tag's own size.
    loadBytes(tag, id3test::tag(version, body, flags) + QByteArray(200, '\xAA'));
}

QStringList keys(const TDRVAudioFileID3v2TagClass& tag)
{
    QStringList out;
    for (TDRVAbstractTagField* field : *tag.TagList())
        out.append(field->Key());
    return out;
}

QString content(const TDRVAudioFileID3v2TagClass& tag, const char* key)
{
    return tag.GetContentByKey(key);
}

QString txxxContent(const TDRVAudioFileID3v2TagClass& tag, const char* description)
{
    const TDRVID3v2TXXXWXXXField* frame = tag.ID3v2Iterator()->FindTXXXFrame(description);
    return frame ? frame->Content() : QStringLiteral("<none>");
}

QByteArray saved(TDRVAudioFileID3v2TagClass& tag)
{
    MemoryStream out;
    tag.SaveToStream(out);
    return out.bytes();
}

// Passes a newly allocated field to AddTagItem and returns it typed, so the test can keep setting
// it; the tests never delete these fields.
template <typename Field>
Field* add(TDRVAudioFileID3v2TagClass& tag, Field* field)
{
    tag.AddTagItem(field);
    return field;
}

TDRVID3v2TextField* addText(TDRVAudioFileID3v2TagClass& tag, const char* key, const QString& value)
{
    auto* field = add(tag, new TDRVID3v2TextField(key, true));
    field->SetContent(value);
    return field;
}

} // namespace

TEST(ID3v2Tag, NoTagWithoutItsMark)
{
    TDRVAudioFileID3v2TagClass tag;
    loadBytes(tag, QByteArray(100, 'x'));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.GetSize(), 0);
    loadBytes(tag, QByteArray());
    EXPECT_FALSE(tag.Exists());
    tag.LoadFromStream(nullptr, "none", 0, TSeekOrigin::soBeginning);
    EXPECT_FALSE(tag.Exists());
}

// 10 header bytes, plus two 15-byte frames (10-byte frame header, encoding byte and 4 text bytes),
// plus 50 padding bytes gives 90. The walk stops at the first NUL of the padding. ID3v2TagExists
// on a bare tag with one frame gives 10 + 15 = 25.
TEST(ID3v2Tag, StopsAtPaddingAndReportsTheHeadersSize)
{
    TDRVAudioFileID3v2TagClass tag;
    load(tag, 3, text("TIT2", "Song") + text("TPE1", "Band") + QByteArray(50, '\0'));
    EXPECT_TRUE(tag.Exists());
    EXPECT_EQ(keys(tag), QStringList({ "TIT2", "TPE1" }));
    EXPECT_EQ(tag.GetSize(), 10 + 2 * 15 + 50);
    EXPECT_EQ(tag.GetVersion(), "3.0");
    EXPECT_EQ(tag.PropertyGetter()->GetTitle(), "Song");

    int size = 0;
    MemoryStream stream(id3test::tag(3, text("TIT2", "Song")));
    EXPECT_TRUE(tag.ID3v2TagExists(stream, size));
    EXPECT_EQ(size, 25);
}

TEST(ID3v2Tag, SizeFieldsThatLieEndTheWalkCleanly)
{
    TDRVAudioFileID3v2TagClass tag;
    // The tag claims more than the file holds: no tag.
    QByteArray file = QByteArray("ID3") + bytes({ 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F });
    file.resize(1000, '\0');
    loadBytes(tag, file);
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.TagList()->count(), 0);

    // A frame whose size points past the tag ends the walk; the frames before it stay.
    const QByteArray lying = QByteArray("TALB") + ByteEncode::uint32BE(5000) + QByteArray(2, '\0') + QByteArray(1, '\0') + "LP";
    load(tag, 3, text("TIT2", "Song") + lying);
    EXPECT_EQ(keys(tag), QStringList({ "TIT2" }));
}

// A tag of a hundred thousand tiny frames is read up to the cap and no further, in every version.
TEST(ID3v2Tag, FrameCountIsCapped)
{
    for (int version : { 2, 3, 4 }) {
        // Version 2.2 uses three-letter IDs and its own frame layout, hence frame22.
        const QByteArray one = version == 2 ? id3test::frame22("TT2", QByteArray(1, '\0')) : text("TIT2", "", version);
        QByteArray body;
        body.reserve(one.size() * 100000);
        for (int i = 0; i < 100000; ++i)
            body += one;
        TDRVAudioFileID3v2TagClass tag;
        load(tag, version, body);
        EXPECT_TRUE(tag.Exists()) << version;
        // 100000 frames are offered, but exactly MaxFrameCount are listed.
        EXPECT_EQ(tag.TagList()->count(), TDRVAudioFileID3v2TagClass::MaxFrameCount) << version;
    }
}

TEST(ID3v2Tag, PicRepairFindsTheShiftedFrameAndNeverLoops)
{
    QByteArray picture = QByteArray("\0image/png\0\x03\0", 13) + QByteArray(100, 'p');
    QByteArray tooLong = text("TIT2", "Song");
    // Byte 7 is the low byte of the v2.3 frame size, so TIT2 swallows the "A" of "APIC" and leaves
    // "PIC" where the next ID should start.
    tooLong[7] = char(tooLong.at(7) + 1); // one byte more than the frame holds
    TDRVAudioFileID3v2TagClass tag;
    // The walk finds the shifted APIC despite the broken size, and TPE1 after it is still read.
    load(tag, 3, tooLong + id3test::frame("APIC", picture) + text("TPE1", "Band"));
    EXPECT_EQ(keys(tag), QStringList({ "TIT2", "APIC", "TPE1" }));

    // A "PIC" whose byte before gives no frame ID: without the once-only rule the walk would step
    // back and forth between the two spots for ever.
    load(tag, 3, QByteArray("\x01PIC\0\0\0\x05\0\0abcde", 15) + text("TPE1", "Band"));
    EXPECT_EQ(keys(tag), QStringList({ "TPE1" }));
}

// TT2, TP1, TYE and COM map to TIT2, TPE1, TDRC and COMM. TCP "1" does not become a frame of its
// own but a TXXX ReleaseType of "8". The version reads "2.0".
TEST(ID3v2Tag, Version22FramesAreConverted)
{
    const QByteArray body = id3test::frame22("TT2", QByteArray("\0Song", 5)) + id3test::frame22("TP1", QByteArray("\0Band", 5))
        + id3test::frame22("TYE", QByteArray("\0" "2009", 5)) + id3test::frame22("TCP", QByteArray("\0" "1", 2))
        + id3test::frame22("COM", QByteArray("\0engd\0c", 7)) + QByteArray(12, '\0');
    TDRVAudioFileID3v2TagClass tag;
    load(tag, 2, body);
    EXPECT_EQ(keys(tag), QStringList({ "TIT2", "TPE1", "TDRC", "TXXX", "COMM" }));
    EXPECT_EQ(content(tag, "TDRC"), "2009");
    EXPECT_EQ(txxxContent(tag, "ReleaseType"), "8");
    EXPECT_EQ(tag.ID3v2Iterator()->COMMCount(), 1);
    EXPECT_EQ(tag.GetVersion(), "2.0");
}

// TYER becomes TDRC and TORY becomes TDOR, flagged by ContainsConvertedID3v23Tags. When TDRC is
// already present, TYER is dropped and TDRC keeps "2010". "#Velkin2 Rating" 4 becomes "#Velkin
// Rating" 204 plus one POPM of 204, and TXXX MOOD moves into TMOO.
TEST(ID3v2Tag, Version23FramesAreConverted)
{
    TDRVAudioFileID3v2TagClass tag;
    load(tag, 3, text("TYER", "2009") + text("TORY", "1990"));
    EXPECT_EQ(keys(tag), QStringList({ "TDRC", "TDOR" }));
    EXPECT_EQ(content(tag, "TDRC"), "2009");
    EXPECT_TRUE(tag.ID3v2Iterator()->ContainsConvertedID3v23Tags());

    load(tag, 3, text("TDRC", "2010") + text("TYER", "2009"));
    EXPECT_EQ(keys(tag), QStringList({ "TDRC" }));
    EXPECT_EQ(content(tag, "TDRC"), "2010");

    load(tag, 3, txxx("#Velkin2 Rating", "4") + txxx("MOOD", "Calm"));
    EXPECT_EQ(txxxContent(tag, "#Velkin Rating"), "204");
    EXPECT_EQ(content(tag, "TMOO"), "Calm");
    EXPECT_EQ(txxxContent(tag, "MOOD"), "<none>");
    ASSERT_EQ(tag.ID3v2Iterator()->POPMCount(), 1);
    EXPECT_EQ(tag.ID3v2Iterator()->GetPOPM(0)->Rating(), 204);
}

TEST(ID3v2Tag, RatingsMoveOntoTheSteps)
{
    // Stored ratings are snapped on load: 100 to 102, 3 and 1 to 25, 254 to 255, while 229 stays.
    const std::pair<quint8, quint8> cases[] = { { 100, 102 }, { 3, 25 }, { 229, 229 }, { 254, 255 }, { 1, 25 } };
    for (const auto& [stored, expected] : cases) {
        TDRVAudioFileID3v2TagClass tag;
        load(tag, 3, popm(stored));
        ASSERT_EQ(tag.ID3v2Iterator()->POPMCount(), 1);
        EXPECT_EQ(tag.ID3v2Iterator()->GetPOPM(0)->Rating(), expected) << int(stored);
    }
}

// "2-05" splits into TRCK "05" and TPOS "2". "-1/12" has nothing before its '-', so it stays whole
// and no TPOS is made. With tmNoFrameConversion set, "2-05" is kept as stored.
TEST(ID3v2Tag, DiscIsSplitFromTheTrackOnlyWhenItIsANumber)
{
    TDRVAudioFileID3v2TagClass tag;
    load(tag, 3, text("TRCK", "2-05"));
    EXPECT_EQ(content(tag, "TRCK"), "05");
    EXPECT_EQ(content(tag, "TPOS"), "2");

    load(tag, 3, text("TRCK", "-1/12"));
    EXPECT_EQ(content(tag, "TRCK"), "-1/12");
    EXPECT_EQ(tag.FindField("TPOS"), nullptr);

    load(tag, 3, text("TRCK", "2-05"), 0);
    tag.SetID3v2TagModes({ tmNoFrameConversion });
    load(tag, 3, text("TRCK", "2-05"));
    EXPECT_EQ(content(tag, "TRCK"), "2-05");
}

TEST(ID3v2Tag, SeveralArtistsOfA24Tag)
{
    TDRVAudioFileID3v2TagClass tag;
    // In v2.4 a NUL separates several values in one text frame: TPE1 shows them joined with ','
    // and a "#Velkin Multiple Artists" TXXX keeps them in '|' form.
    load(tag, 4, text("TPE1", QByteArray("A\0B", 3), 4));
    EXPECT_EQ(content(tag, "TPE1"), "A,B");
    EXPECT_EQ(txxxContent(tag, "#Velkin Multiple Artists"), "|A|,|B|");
    EXPECT_TRUE(tag.HasConvertedMultipleArtists());

    // The featured-artist TXXX is merged into TPE1 as "Band feat. Guest", then removed, and the
    // artist list becomes "|Band|feat.|Guest".
    load(tag, 3, txxx("#Velkin Featured Artist", "feat.|Guest") + text("TPE1", "Band"));
    EXPECT_EQ(content(tag, "TPE1"), "Band feat. Guest");
    EXPECT_EQ(txxxContent(tag, "#Velkin Multiple Artists"), "|Band|feat.|Guest");
    EXPECT_EQ(txxxContent(tag, "#Velkin Featured Artist"), "<none>");
    EXPECT_TRUE(tag.FeaturedArtistConverted());
}

TEST(ID3v2Tag, WholeTagUnsynchronisationIsUndone)
{
    // The frame's size counts the bytes after unsynchronisation is undone.
    const QByteArray frame = text("TIT2", QByteArray("a\xFF\0b", 4));
    QByteArray stored = frame;
    stored.replace(QByteArray("\xFF\0b", 3), QByteArray("\xFF\0\0b", 4));
    TDRVAudioFileID3v2TagClass tag;
    // Header flag 0x80 marks whole-tag unsynchronisation. TPE1 reading "Band" shows that the walk
    // resumes at the right byte once the inserted zero is removed.
    load(tag, 3, stored + text("TPE1", "Band"), 0x80);
    EXPECT_EQ(content(tag, "TIT2"), QStringLiteral(u"a\u00FFb"));
    EXPECT_EQ(content(tag, "TPE1"), "Band");
}

TEST(ID3v2Tag, CompressedFramesAreKeptButNeitherParsedNorWritten)
{
    // A frame with the compressed flag set: it is listed as an undefined field holding its 9 data
    // bytes, gives no title, and is left out when saving, so the reread lists only TPE1.
    const QByteArray compressed = id3test::frame("TIT2", bytes({ 0, 0, 0, 9, 0x78, 0x9C, 1, 2, 3 }), 3, 0, 0x80);
    TDRVAudioFileID3v2TagClass tag;
    load(tag, 3, compressed + text("TPE1", "Band"));
    ASSERT_EQ(keys(tag), QStringList({ "TIT2", "TPE1" }));
    EXPECT_EQ(dynamic_cast<TDRVID3v2UndefinedField*>(tag.TagList()->at(0))->Data().size(), 9);
    EXPECT_EQ(tag.PropertyGetter()->GetTitle(), "");
    TDRVAudioFileID3v2TagClass reread;
    loadBytes(reread, saved(tag));
    EXPECT_EQ(keys(reread), QStringList({ "TPE1" }));
}

// Compatible mode writes a version-3 header and stores TDRC as TYER and TIPL as IPLS.
TEST(ID3v2Tag, SavingInCompatibleMode)
{
    TDRVAudioFileID3v2TagClass tag;
    tag.SetID3v2TagModes({ tmCompatible });
    addText(tag, "TDRC", "2009");
    addText(tag, "TIPL", "a");
    const QByteArray bytes = saved(tag);
    EXPECT_EQ(bytes.left(5), QByteArray("ID3\x03\x00", 5));
    EXPECT_TRUE(bytes.contains("TYER"));
    EXPECT_TRUE(bytes.contains("IPLS"));
    EXPECT_FALSE(bytes.contains("TDRC"));
}

// The size field at offset 6 counts the bytes after the 10-byte header. With padding 1024, 200
// frame bytes are padded up to 1024. 1014 frame bytes leave 10 spare bytes, which are not written,
// while 1013 leave 11, which are. Padding 0 writes only the frames.
TEST(ID3v2Tag, PaddingRules)
{
    struct Case {
        int paddingSize;
        int frameBytes;
        int fileLength;
        int sizeField;
    };
    // frameBytes counts whole frames: 10 header bytes, the encoding byte and the text.
    const Case cases[] = {
        { 1024, 200, 1034, 1024 }, { 0, 200, 210, 200 }, { 1024, 1014, 1024, 1014 }, { 1024, 1013, 1034, 1024 },
    };
    for (const Case& c : cases) {
        TDRVAudioFileID3v2TagClass tag;
        tag.SetPaddingSize(quint32(c.paddingSize));
        addText(tag, "TIT2", QString(c.frameBytes - 11, QLatin1Char('x')));
        const QByteArray bytes = saved(tag);
        EXPECT_EQ(bytes.size(), c.fileLength) << c.paddingSize << " " << c.frameBytes;
        EXPECT_EQ(ByteView(bytes).synchSafeUInt32(6), quint32(c.sizeField));
    }
}

// An empty TIT2 and a COMM with only a description are not written, leaving a bare 10-byte header
// with size 0. A tag with no frames saves nothing at all, and both report EmptyTagWritten.
TEST(ID3v2Tag, EmptyTagsClaimNoBytes)
{
    TDRVAudioFileID3v2TagClass tag;
    addText(tag, "TIT2", "");
    auto* comment = add(tag, new TDRVID3v2CommentField("COMM", false));
    comment->SetDescription("d");
    const QByteArray header = saved(tag);
    EXPECT_EQ(header, QByteArray("ID3\x03\0\0\0\0\0\0", 10));
    EXPECT_TRUE(tag.EmptyTagWritten());

    TDRVAudioFileID3v2TagClass none;
    EXPECT_TRUE(saved(none).isEmpty());
    EXPECT_TRUE(none.EmptyTagWritten());
}

// After a save and reload, a current track of -1 or 0 is dropped and "/12" is kept; "0/0" and a
// bare -1 or 0 become empty. Texts that are not numbers, such as "A1", stay unchanged.
TEST(ID3v2Tag, TrackAndDiscTextsWithoutACurrentPart)
{
    const std::pair<const char*, const char*> cases[] = {
        { "-1/12", "/12" }, { "0/12", "/12" }, { "-1", "" }, { "0", "" }, { "0/0", "" },
        { "3/12", "3/12" }, { "/12", "/12" }, { "A1", "A1" },
    };
    for (const auto& [stored, expected] : cases) {
        TDRVAudioFileID3v2TagClass tag;
        addText(tag, "TIT2", "t");
        addText(tag, "TRCK", stored);
        TDRVAudioFileID3v2TagClass reread;
        loadBytes(reread, saved(tag));
        EXPECT_EQ(content(reread, "TRCK"), expected) << stored;
    }
}

TEST(ID3v2Tag, SaveOrdersPicturesAndPreparesCompilations)
{
    TDRVAudioFileID3v2TagClass tag;
    const auto picture = [&](quint8 type) {
        auto* frame = add(tag, new TDRVID3v2AttachedPictureField("APIC", true));
        frame->SetMIMEType("image/png");
        frame->SetPictureType(type);
        MemoryStream data(QByteArray(100, char('0' + type)));
        frame->LoadPictureFromStream(data);
    };
    addText(tag, "TIT2", "t");
    picture(4);
    picture(3);
    picture(0);
    auto* releaseType = add(tag, new TDRVID3v2TXXXWXXXField("TXXX", true));
    releaseType->SetDescription("ReleaseType");
    releaseType->SetContent("8");
    // Called after fields were added straight to the list and before saving, so the iterator sees
    // the new frames.
    tag.ID3v2Iterator()->UpdateFieldLinks();

    TDRVAudioFileID3v2TagClass reread;
    loadBytes(reread, saved(tag));
    // Saving reorders the pictures, with type 3 first and type 0 second, and ReleaseType "8" adds
    // a TCMP frame of "1" after the TXXX.
    EXPECT_EQ(keys(reread), QStringList({ "TIT2", "APIC", "APIC", "APIC", "TXXX", "TCMP" }));
    EXPECT_EQ(reread.ID3v2Iterator()->GetAPIC(0)->PictureType(), 3);
    EXPECT_EQ(reread.ID3v2Iterator()->GetAPIC(1)->PictureType(), 0);
    EXPECT_EQ(content(reread, "TCMP"), "1");
}

TEST(ID3v2Tag, ListOperations)
{
    TDRVAudioFileID3v2TagClass tag;
    load(tag, 3, text("TIT2", "t") + txxx("Comment", "c") + id3test::frame("PRIV", "owner\0data") + txxx("X", "y"));
    // ClearPRIV and ClearTXXX remove those frames from both the list and the iterator counts.
    tag.ClearPRIV();
    tag.ClearTXXX();
    EXPECT_EQ(keys(tag), QStringList({ "TIT2" }));
    EXPECT_EQ(tag.ID3v2Iterator()->PRIVCount(), 0);
    EXPECT_EQ(tag.ID3v2Iterator()->TXXXCount(), 0);

    // 0xFFFFFFFF acts as "add one", giving 1 and then 2, while any other value is stored as given;
    // ClearPCNT brings the count back to 0.
    tag.SetPCNT(0xFFFFFFFFu);
    EXPECT_EQ(tag.PCNTValue(), 1u);
    tag.SetPCNT(0xFFFFFFFFu);
    EXPECT_EQ(tag.PCNTValue(), 2u);
    tag.SetPCNT(40);
    EXPECT_EQ(tag.PCNTValue(), 40u);
    EXPECT_EQ(keys(tag), QStringList({ "TIT2", "PCNT" }));
    tag.ClearPCNT();
    EXPECT_EQ(tag.PCNTValue(), 0u);

    // Clear empties the list, and Exists is false afterwards.
    tag.Clear();
    EXPECT_EQ(tag.TagList()->count(), 0);
    EXPECT_FALSE(tag.Exists());
}

TEST(ID3v2Tag, SavedTagIsReadByMutagen)
{
    TDRVAudioFileID3v2TagClass tag;
    tag.SetID3v2TagModes({ tmCompatible });
    addText(tag, "TIT2", "Song");
    addText(tag, "TPE1", "Band");
    addText(tag, "TALB", "LP");
    auto* comment = add(tag, new TDRVID3v2TXXXWXXXField("TXXX", true));
    comment->SetDescription("Comment");
    comment->SetContent("c");
    addText(tag, "TCON", "Rock");
    addText(tag, "TPOS", "1/2");
    addText(tag, "TDRC", "2009");
    addText(tag, "TRCK", "3/12");
    addText(tag, "TOPE", QStringLiteral(u"Лето"));
    const QByteArray bytes = saved(tag);

    // A version-3 header with no flags, whose synchsafe size equals everything after the 10 header
    // bytes.
    EXPECT_EQ(bytes.left(6), QByteArray("ID3\x03\0\0", 6));
    EXPECT_EQ(ByteView(bytes).synchSafeUInt32(6), quint32(bytes.size() - 10));
    TDRVAudioFileID3v2TagClass reread;
    loadBytes(reread, bytes);
    EXPECT_EQ(keys(reread), QStringList({ "TIT2", "TPE1", "TALB", "TXXX", "TCON", "TPOS", "TDRC", "TRCK", "TOPE" }));

    if (!id3test::mutagenAvailable())
        VLK_SKIP_WITHOUT_TOOL("python3-mutagen is missing");
    vlktest::TempDir dir;
    const QString path = dir.file("cache.ID32");
    ASSERT_TRUE(vlktest::writeFileBytes(path, bytes));
    // translate=False makes mutagen report frames as stored, so the compatible-mode year must
    // appear as TYER.
    EXPECT_EQ(id3test::mutagen(path, "t = ID3(path, translate=False)\n"
                                     "print('|'.join([str(t.version[1]), t['TIT2'].text[0], t['TPE1'].text[0], "
                                     "t['TALB'].text[0], t['TXXX:Comment'].text[0], t['TCON'].text[0], "
                                     "t['TPOS'].text[0], str(t['TYER'].text[0]), t['TRCK'].text[0], t['TOPE'].text[0]]))"),
              QStringLiteral(u"3|Song|Band|LP|c|Rock|1/2|2009|3/12|Лето"));
}

TEST(ID3v2Tag, ReadsWhatMutagenWrites)
{
    if (!id3test::mutagenAvailable())
        VLK_SKIP_WITHOUT_TOOL("python3-mutagen is missing");
    vlktest::TempDir dir;
    const QString path = dir.file("written.mp3");
    ASSERT_TRUE(vlktest::writeFileBytes(path, QByteArray(400, '\xAA')));
    // mutagen writes a v2.4 tag with text encodings 0 to 3 (Latin-1, UTF-16, UTF-16BE, UTF-8) in
    // front of 400 filler bytes.
    const QString result = id3test::mutagen(
        path, "from mutagen.id3 import TIT2, TPE1, TRCK, COMM, POPM, APIC, TXXX, PCNT\n"
              "t = ID3()\n"
              "t.add(TIT2(encoding=1, text=['Лето']))\n"
              "t.add(TPE1(encoding=3, text=['A', 'B']))\n"
              "t.add(TRCK(encoding=0, text=['2-05']))\n"
              "t.add(COMM(encoding=1, lang='eng', desc='', text=['привет']))\n"
              "t.add(POPM(email='me@example', rating=100, count=7))\n"
              "t.add(PCNT(count=300))\n"
              "t.add(TXXX(encoding=2, desc='Mood', text=['Тихо']))\n"
              "t.add(APIC(encoding=3, mime='image/png', type=3, desc='Обложка', data=b'\\x89PNG' + b'\\0' * 100))\n"
              "t.save(path, v2_version=4)\n"
              "print('ok')");
    ASSERT_EQ(result, "ok");
    FileStream file(path, FileStream::Mode::Read);
    TDRVAudioFileID3v2TagClass tag;
    tag.LoadFromStream(&file, path, 0, TSeekOrigin::soBeginning);
    ASSERT_TRUE(tag.Exists());
    EXPECT_EQ(tag.GetVersion(), "4.0");
    TDRVAudioFileAbstractPropertyGetter* getter = tag.PropertyGetter();
    // On load, TRCK "2-05" gives track 5 and CD 2, and POPM 100 is snapped to 102. The TXXX lookup
    // "mood" ignores case. The picture size is the 4-byte PNG mark plus 100 zeros, 104, and the
    // tag size is the file size less the 400 filler bytes.
    EXPECT_EQ(getter->GetTitle(), QStringLiteral(u"Лето"));
    EXPECT_EQ(getter->GetArtist(), "A,B");
    EXPECT_EQ(getter->GetMultipleArtists(), "|A|,|B|");
    EXPECT_EQ(getter->GetCurrentTrack(), 5);
    EXPECT_EQ(getter->GetCurrentCD(), 2);
    EXPECT_EQ(getter->GetComment(), QStringLiteral(u"привет"));
    EXPECT_EQ(getter->GetRating(), 102);
    EXPECT_EQ(tag.PCNTValue(), 300u);
    EXPECT_EQ(tag.ID3v2Iterator()->FindTXXXFrame("mood")->Content(), QStringLiteral(u"Тихо"));
    ASSERT_EQ(tag.ID3v2Iterator()->APICCount(), 1);
    EXPECT_EQ(tag.ID3v2Iterator()->GetAPIC(0)->Description(), QStringLiteral(u"Обложка"));
    EXPECT_EQ(tag.ID3v2Iterator()->GetAPIC(0)->PictureSize(), 104);
    EXPECT_EQ(tag.GetSize(), int(file.size()) - 400);
}
