/*
 * Tests the whole M4A tag: reading a meta atom into the item list and saving the list back as a
 * meta atom with handler, item list and free padding. Byte-level tests feed synthetic meta atoms
 * through `loadMeta` and inspect the results with `keys`, `content`, `saved` and `savedItems`.
 * They pin down the saved layout, item order, which items are skipped, the free space kept, how
 * item kinds, duplicates, genres and ratings are read, and how overstated sizes end the list. A
 * fixture then tags a real file with the mutagen library, reads it back, splices our meta atom in
 * for mutagen to read, and loads many truncations.
 */
#include "taglib/tags/mp4/M4ATag.h"

#include "taglib/M4ATestFiles.h"
#include "taglib/formats/mp4/M4AFile.h"
#include "taglib/model/ByteView.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/mp4/DRVM4ATextField.h"
#include "taglib/tags/mp4/M4ATagIterator.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace m4atest;

namespace {

// The title key, U+00A9 followed by "nam".
const QString Nam = QString::fromUtf8("\u00A9nam");

// Loads the tag from bytes that open with a meta atom.
void loadMeta(TM4ATag& tag, const QByteArray& metaAtom)
{
    // The eight-byte prefix puts the meta atom at offset 8. Starting at 16 skips the atom's size
    // and name, matching the meta->Offset + 8 used for real files below.
    MemoryStream s(QByteArray("prefix..") + metaAtom);
    tag.LoadFromStream(&s, QString(), 16, TSeekOrigin::soBeginning);
}

QByteArray saved(TM4ATag& tag)
{
    // Returns the whole meta atom as written, so its length can be checked against MetaDataSize.
    MemoryStream s;
    tag.SaveToStream(s);
    return s.bytes();
}

QStringList keys(const TM4ATag& tag)
{
    // Collects item keys in list order, duplicates included.
    QStringList list;
    for (const TDRVAbstractTagField* item : *tag.TagList())
        list << item->Key();
    return list;
}

QString content(const TM4ATag& tag, const QString& key)
{
    const int index = tag.IndexOfField(key);
    const auto* text = index < 0 ? nullptr : dynamic_cast<const TDRVAbstractTextField*>(tag.TagList()->at(index));
    return text ? text->Content() : QStringLiteral("<none>");
}

// The items of a saved meta atom: the bytes between the ilst header and the free atom.
QByteArray savedItems(TM4ATag& tag)
{
    const QByteArray bytes = saved(tag);
    const ByteView view(bytes);
    // Items start at 54: the meta header and version word take 12, the handler 34 and the ilst
    // header 8. The ilst size sits at offset 46 and includes its own 8 header bytes, hence the
    // minus 8.
    return bytes.mid(54, qsizetype(view.uint32BE(46)) - 8);
}

TEST(M4ATag, SavedMetaAtomLayout)
{
    TM4ATag tag;
    tag.SetContentByKey(Nam, QStringLiteral("T"));
    const QByteArray bytes = saved(tag);
    // One title item of 25 bytes gives meta = 54 + 25 + 2048. The 2048 is the free atom written
    // when the tag carries no free space of its own, and the 34-byte hdlr ends in two zero bytes.
    const QByteArray item = be32(25) + c("nam") + be32(17) + "data" + be32(1) + be32(0) + "T";
    const QByteArray expected = be32(54 + 25 + 2048) + "meta" + be32(0) + be32(34) + "hdlr" + be32(0) + be32(0)
        + "mdirappl" + be32(0) + be32(0) + QByteArray(2, '\0') + be32(8 + 25) + "ilst" + item + be32(2048) + "free"
        + QByteArray(2040, '\0');
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    // MetaDataSize must predict that exact length.
    EXPECT_EQ(tag.MetaDataSize(), bytes.size());
}

TEST(M4ATag, AcceptanceItemBytes)
{
    TM4ATag tag;
    tag.SetCustomContentByKey(QStringLiteral("MusicBrainz Track Id"), QStringLiteral("id"));
    tag.SetTrackContentByKey(QStringLiteral("trkn"), { 3, 12 });
    tag.SetIntegerContentByKey(QStringLiteral("tmpo"), 120);
    // The free-form item was set first, yet the saved order is trkn, tmpo, then free-form.
    const QByteArray items = savedItems(tag);
    const QByteArray trkn = QByteArray("\x00\x00\x00\x20trkn\x00\x00\x00\x18" "data", 16) + QByteArray(8, '\0')
        + QByteArray("\x00\x00\x00\x03\x00\x0C\x00\x00", 8);
    const QByteArray tmpo = be32(26) + "tmpo" + be32(18) + "data" + be32(21) + be32(0) + be16(120);
    EXPECT_TRUE(items.startsWith(trkn + tmpo)) << items.toHex().toStdString();
    // The free-form item's size is what remains after the 32 + 26 bytes of trkn and tmpo, since it
    // is the last item.
    EXPECT_EQ(items.mid(trkn.size() + tmpo.size(), 8), be32(items.size() - 58) + "----")
        << "the free-form item comes after all others, although appended first";
}

TEST(M4ATag, WhichItemsAreWritten)
{
    TM4ATag tag;
    tag.SetIntegerContentByKey(QStringLiteral("tmpo"), 0);
    tag.SetIntegerContentByKey(QStringLiteral("obsc"), 0);
    tag.SetContentByKey(Nam, QString());
    tag.SetCustomContentByKey(QStringLiteral("empty"), QString());
    tag.SetTrackContentByKey(QStringLiteral("disk"), { -1, 0 });
    // An obscure flag of 0, an empty title, an empty free-form value and a disc of -1 of 0 are all
    // left out.
    EXPECT_EQ(savedItems(tag), be32(26) + "tmpo" + be32(18) + "data" + be32(21) + be32(0) + be16(0))
        << "a tempo of 0 is written, every other empty item is not";
    // 54 + 26 item bytes + the 2048-byte default free atom.
    EXPECT_EQ(tag.MetaDataSize(), 54 + 26 + 2048);
}

TEST(M4ATag, FreeSpaceAfterTheItemsIsKept)
{
    const QByteArray items = atom(c("nam"), data(1, "Title")) + atom(c("ART"), data(1, "Artist"));
    TM4ATag tag;
    // A 1000-byte free atom after the list becomes FreeSize and is written back at that size
    // instead of the 2048 default.
    loadMeta(tag, meta(items, freeAtom(1000)));
    ASSERT_TRUE(tag.Exists());
    EXPECT_EQ(tag.FreeSize(), 1000u);
    EXPECT_EQ(tag.Size(), meta(items, freeAtom(1000)).size());
    const QByteArray bytes = saved(tag);
    EXPECT_EQ(tag.MetaDataSize(), bytes.size());
    EXPECT_EQ(bytes.mid(54 + items.size(), 8), be32(1000) + "free");
    EXPECT_EQ(bytes.size(), 54 + items.size() + 1000);
    EXPECT_EQ(bytes.mid(54, items.size()), items) << "the items are written back as they were";
}

TEST(M4ATag, FreeAtomBetweenHandlerAndList)
{
    const QByteArray handler = fullAtom("hdlr", 0, 0, be32(0) + "mdirappl" + QByteArray(10, '\0'));
    const QByteArray items = atom(c("nam"), data(1, "Title"));
    TM4ATag tag;
    // A free atom between hdlr and ilst is stepped over to find the list but is not kept as free
    // space, so saving falls back to 2048.
    loadMeta(tag, fullAtom("meta", 0, 0, handler + freeAtom(64) + atom("ilst", items)));
    ASSERT_TRUE(tag.Exists());
    EXPECT_EQ(content(tag, Nam), QStringLiteral("Title"));
    EXPECT_EQ(tag.FreeSize(), 0u);
    EXPECT_EQ(saved(tag).size(), 54 + items.size() + 2048);

    TM4ATag none;
    // With keys in place of ilst there is no item list, so nothing is read, whether or not a free
    // atom comes before it.
    loadMeta(none, fullAtom("meta", 0, 0, handler + freeAtom(64) + atom("keys", items)));
    EXPECT_FALSE(none.Exists());
    EXPECT_TRUE(none.IsEmpty());
    TM4ATag other;
    loadMeta(other, fullAtom("meta", 0, 0, handler + atom("keys", items)));
    EXPECT_FALSE(other.Exists()) << "only an item list is read as items";
}

TEST(M4ATag, ItemKindsDuplicatesAndRatingScale)
{
    const QByteArray items = atom(c("nam"), data(1, "First")) + atom(c("nam"), data(1, "Second"))
        + atom("rati", data(0, be16(3))) + atom("obsc", data(0, be16(200))) + atom("cpil", data(21, "\1"))
        + atom("disk", data(0, be16(0) + be16(1) + be16(2))) + atom("xyz1", "raw")
        + atom("----", atom("mean", be32(0) + "com.apple.iTunes") + atom("name", be32(0) + "k") + data(1, "v"))
        + atom("covr", data(13, QByteArray(10, 'j')));
    TM4ATag tag;
    loadMeta(tag, meta(items));
    // Key order follows the file, but the second ©nam is missing: a duplicate key is dropped and
    // the first value kept.
    EXPECT_EQ(keys(tag), QStringList({ Nam, "rati", "obsc", "cpil", "disk", "xyz1", "----", "covr" }));
    EXPECT_EQ(content(tag, Nam), QStringLiteral("First"));
    EXPECT_NE(dynamic_cast<TDRVM4AUnkownField*>(tag.TagList()->at(5)), nullptr);
    EXPECT_NE(dynamic_cast<TDRVM4ACustomField*>(tag.TagList()->at(6)), nullptr);
    // rati 3 reads as 153, and the stored item itself holds 153 after loading.
    EXPECT_EQ(tag.PropertyGetter()->GetRating(), 153) << "a five-step rating is scaled when read";
    EXPECT_EQ(dynamic_cast<TDRVM4AInt16Field*>(tag.TagList()->at(1))->Content(), 153);
    EXPECT_EQ(tag.PropertyGetter()->GetCurrentCD(), 1);
    // The single covr item adds one picture to the iterator.
    EXPECT_EQ(tag.M4AIterator()->APICCount(), 1);
    // GetContentByKey answers empty text and -1 for ©nam even though the list holds "First".
    EXPECT_EQ(tag.GetContentByKey(Nam), QString());
    EXPECT_EQ(tag.GetContentByKeyAsInteger(Nam), -1);
    EXPECT_EQ(tag.Version(), QStringLiteral("AAC"));

    TM4ATag big;
    loadMeta(big, meta(atom("rati", data(0, be16(200)))));
    // A rating of 200 is left as it is.
    EXPECT_EQ(big.PropertyGetter()->GetRating(), 200);
}

TEST(M4ATag, GenreNumberBecomesGenreText)
{
    struct Case {
        QByteArray items;
        QStringList keys;
        QString genre;
    };
    // gnre is replaced by a ©gen text item appended after the other items: 18 gives Rock, 0 Blues
    // and 300 Synthpop. When ©gen already exists, gnre stays and the existing text wins.
    const Case cases[] = {
        { atom("gnre", data(0, be16(18))) + atom("tmpo", data(21, be16(1))), { "tmpo", u"\u00A9gen"_qs }, "Rock" },
        { atom("gnre", data(0, be16(0))), { u"\u00A9gen"_qs }, "Blues" },
        { atom("gnre", data(0, be16(300))), { u"\u00A9gen"_qs }, "Synthpop" },
        { atom("gnre", data(0, be16(18))) + atom(c("gen"), data(1, "Mine")), { "gnre", u"\u00A9gen"_qs }, "Mine" },
    };
    for (const Case& c : cases) {
        TM4ATag tag;
        loadMeta(tag, meta(c.items));
        EXPECT_EQ(keys(tag), c.keys);
        EXPECT_EQ(tag.PropertyGetter()->GetGenre(), c.genre);
    }
}

TEST(M4ATag, RatingsTravelInTheV2raItem)
{
    struct Case {
        QString text;
        QList<std::pair<QString, int>> ratings;
    };
    // The v2ra text is mail=value pairs split by semicolons. A bare number has an empty mail, a
    // non-number value reads as 0, a trailing semicolon adds nothing, and two semicolons in a row
    // add an empty entry.
    const Case cases[] = {
        { "a@b.c=204;Default=51", { { "a@b.c", 204 }, { "Default", 51 } } },
        { "153", { { "", 153 } } },
        { "x=abc", { { "x", 0 } } },
        { "a=1;", { { "a", 1 } } },
        { "a=1;;b=2", { { "a", 1 }, { "", 0 }, { "b", 2 } } },
    };
    for (const Case& c : cases) {
        TM4ATag tag;
        loadMeta(tag, meta(atom("v2ra", data(0, c.text.toUtf8()))));
        QList<std::pair<QString, int>> ratings;
        for (int i = 0; i < tag.M4AIterator()->RatingCount(); ++i)
            ratings.append({ tag.M4AIterator()->GetRating(i)->EMail, tag.M4AIterator()->GetRating(i)->Rating });
        EXPECT_EQ(ratings, c.ratings) << c.text.toStdString();
    }
    TM4ATag tag;
    loadMeta(tag, meta(atom("v2ra", data(0, "a@b.c=204;Default=51"))));
    // The capitalised "Default" is chosen over the first entry, so matching the default mail
    // ignores case.
    EXPECT_EQ(tag.PropertyGetter()->GetRating(), 51);
}

TEST(M4ATag, LoadStartsAfresh)
{
    TM4ATag tag;
    loadMeta(tag, meta(atom("v2ra", data(0, "5")) + atom("covr", data(14, "png")), freeAtom(100)));
    // The second load drops the ratings, pictures and free size of the first instead of adding to
    // them.
    loadMeta(tag, meta(atom(c("ART"), data(1, "A"))));
    EXPECT_EQ(keys(tag), QStringList({ QString::fromUtf8("\u00A9ART") }));
    EXPECT_EQ(tag.M4AIterator()->RatingCount(), 0);
    EXPECT_EQ(tag.M4AIterator()->APICCount(), 0);
    EXPECT_EQ(tag.FreeSize(), 0u);

    // A null stream leaves an empty tag that does not exist.
    tag.LoadFromStream(nullptr, QString(), 8, TSeekOrigin::soBeginning);
    EXPECT_FALSE(tag.Exists());
    EXPECT_TRUE(tag.IsEmpty());
}

TEST(M4ATag, PrepareForSaveRemovesTheItemsAWriterReplaces)
{
    const QByteArray freeform = [](const QByteArray& description) {
        return atom("----", atom("mean", be32(0) + "com.apple.iTunes") + atom("name", be32(0) + description)
                + data(1, "old"));
    }("MusicBrainz Track Id");
    const QByteArray kept
        = atom("----", atom("mean", be32(0) + "com.apple.iTunes") + atom("name", be32(0) + "Other") + data(1, "x"));
    // The title, both covr items, trkn, tkey and the MusicBrainz Track Id free-form are the items
    // removed below; also, the Other free-form and sutr are kept.
    const QByteArray items = atom(c("nam"), data(1, "Old")) + atom("covr", data(13, "a")) + atom("covr", data(13, "b"))
        + atom("trkn", data(0, be16(0) + be16(1) + be16(2) + be16(0))) + atom("tkey", data(0, "C"))
        + atom("also", data(0, "kept")) + freeform + kept + atom("sutr", data(0, "<list/>"));
    TM4ATag tag;
    loadMeta(tag, meta(items));
    // There are two covr items but one picture, because the second covr is a duplicate key dropped
    // at load.
    ASSERT_EQ(tag.M4AIterator()->APICCount(), 1);
    tag.PrepareForSave();
    EXPECT_EQ(keys(tag), QStringList({ "also", "----", "sutr" }));
    EXPECT_EQ(dynamic_cast<TDRVM4ACustomField*>(tag.TagList()->at(1))->Description(), QStringLiteral("Other"));
    EXPECT_EQ(tag.M4AIterator()->APICCount(), 0) << "the pictures of a removed item leave the iterator too";
    // Subtracks are removed separately, by ClearSubtracks.
    tag.ClearSubtracks();
    EXPECT_EQ(keys(tag), QStringList({ "also", "----" }));

    tag.SetContentByKey(Nam, QStringLiteral("New"));
    TM4ATag again;
    loadMeta(again, saved(tag));
    // On save the new title follows the kept also item, and the free-form item still goes last.
    EXPECT_EQ(keys(again), QStringList({ "also", Nam, "----" }));
    EXPECT_EQ(content(again, Nam), QStringLiteral("New"));
}

TEST(M4ATag, PicturesComeFromID3v2Pictures)
{
    const QByteArray bytes = QByteArray(70, 'p');
    // MIME types map to type words: jpeg and jpg give 13 and png gives 14. The match is
    // case-sensitive, so image/PNG gets 0, as does gif.
    const std::pair<QString, quint32> cases[] = { { "image/jpeg", 13 }, { "image/jpg", 13 }, { "image/png", 14 },
        { "image/PNG", 0 }, { "image/gif", 0 } };
    for (const auto& [mime, type] : cases) {
        TDRVID3v2AttachedPictureField apic(QStringLiteral("APIC"), true);
        apic.SetMIMEType(mime);
        MemoryStream source(bytes);
        apic.LoadPictureFromStream(source);
        TM4ATag tag;
        tag.SetPictureContentByKey(QStringLiteral("covr"), &apic);
        // A null picture leaves in place the picture set by the call before it.
        tag.SetPictureContentByKey(QStringLiteral("covr"), nullptr);
        EXPECT_EQ(savedItems(tag), atom("covr", data(type, bytes))) << mime.toStdString();
    }
}

TEST(M4ATag, RemoveFieldAndIndexOfFieldCompareExactly)
{
    TM4ATag tag;
    tag.SetContentByKey(QStringLiteral("labl"), QStringLiteral("a"));
    // Index lookup and removal compare keys exactly, so LABL neither finds nor removes labl.
    EXPECT_EQ(tag.IndexOfField(QStringLiteral("LABL")), -1);
    tag.RemoveField(QStringLiteral("LABL"));
    EXPECT_EQ(tag.IndexOfField(QStringLiteral("labl")), 0);
    tag.RemoveField(QStringLiteral("labl"));
    EXPECT_TRUE(tag.IsEmpty());
}

TEST(M4ATag, HostileSizesEndTheListSoundly)
{
    const QByteArray good = atom(c("nam"), data(1, "T"));
    struct Case {
        const char* what;
        QByteArray meta;
        QStringList keys;
        quint32 freeSize;
    };
    // In each case reading stops at the impossible size and keeps the items before it; a bad child
    // inside covr leaves the list going. A list or handler running past the meta atom yields no
    // items, and free space is never counted outside the meta atom.
    const Case cases[] = {
        { "an item smaller than its header", meta(good + be32(3) + "abcd" + good), { Nam }, 0 },
        { "an item running past the list", meta(good + be32(5000) + "abcd"), { Nam }, 0 },
        { "a zero-size item", meta(good + be32(0) + "abcd" + QByteArray(20, '\0')), { Nam }, 0 },
        { "a picture item whose child is only four bytes",
            meta(atom("covr", be32(4) + "abcd") + good), { "covr", Nam }, 0 },
        { "a list running past the meta atom",
            fullAtom("meta", 0, 0, fullAtom("hdlr", 0, 0, QByteArray(25, '\0')) + be32(5000) + "ilst" + good),
            {}, 0 },
        { "a free atom after the meta atom is not the tag's",
            meta(good) + freeAtom(4000), { Nam }, 0 },
        { "a free atom running past the meta atom",
            meta(good, be32(900) + "free"), { Nam }, 0 },
        { "a handler running past the meta atom", fullAtom("meta", 0, 0, be32(900) + "hdlr"), {}, 0 },
    };
    for (const Case& c : cases) {
        TM4ATag tag;
        loadMeta(tag, c.meta);
        EXPECT_EQ(keys(tag), c.keys) << c.what;
        EXPECT_EQ(tag.FreeSize(), c.freeSize) << c.what;
        // Whatever was read, MetaDataSize must still match the bytes saved.
        EXPECT_EQ(tag.MetaDataSize(), saved(tag).size()) << c.what;
    }
}

// ---- real files

bool tagWithMutagen(const QString& path, const QByteArray& cover)
{
    // The cover goes to a temporary file that the script reads by path; returns false if that file
    // cannot be written or the script exits non-zero.
    vlktest::TempDir dir;
    const QString coverPath = dir.file(QStringLiteral("cover.jpg"));
    if (!vlktest::writeFileBytes(coverPath, cover))
        return false;
    // A Python script using mutagen's MP4 class sets text, track, disc, tempo, flag, free-form and
    // one JPEG cover, plus a desc item that this tag keeps as unknown.
    const auto r = mutagen(path,
        QStringLiteral("f = MP4(sys.argv[1])\n"
                       "f['\\xa9nam'] = ['T\\u00eftle \\u2713']\n"
                       "f['\\xa9ART'] = ['Art\\u00efst']\n"
                       "f['\\xa9alb'] = ['Album']\n"
                       "f['\\xa9gen'] = ['Synthpop']\n"
                       "f['\\xa9cmt'] = ['A comment']\n"
                       "f['\\xa9day'] = ['2009-05-03']\n"
                       "f['trkn'] = [(3, 12)]\n"
                       "f['disk'] = [(1, 2)]\n"
                       "f['tmpo'] = [120]\n"
                       "f['cpil'] = True\n"
                       "f['desc'] = ['Long description']\n"
                       "f['----:com.apple.iTunes:MusicBrainz Track Id'] = [b'0123-abcd']\n"
                       "f['covr'] = [MP4Cover(open('%1', 'rb').read(), imageformat=MP4Cover.FORMAT_JPEG)]\n"
                       "f.save()\n")
            .arg(coverPath));
    return r.exitCode == 0;
}

// The analyser finds the meta atom and the tag is read from it, as the facade does.
void loadFromFile(Stream& stream, TM4AFile& file, TM4ATag& tag, const QString& name)
{
    file.LoadFromStream(stream, name, 0);
    // Without a meta atom the tag is never loaded and stays non-existing.
    if (const TM4AAtom* meta = file.FindAtomByName(QStringLiteral("meta")))
        tag.LoadFromStream(&stream, name, meta->Offset + 8, TSeekOrigin::soBeginning);
}

class M4ATagFromMutagen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools())
            VLK_SKIP_WITHOUT_TOOL("ffmpeg or python3 missing");
        path = dir.file(QStringLiteral("tagged.m4a"));
        // The cover is the 11-byte header plus 3000 filler bytes, 3011 in all.
        cover = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(3000, 'c');
        ASSERT_TRUE(makeM4A(path, 4.0, false));
        ASSERT_TRUE(tagWithMutagen(path, cover));
    }

    vlktest::TempDir dir;
    QString path;
    QByteArray cover;
};

TEST_F(M4ATagFromMutagen, EveryItemReadsBackThroughTheGetter)
{
    FileStream s(path, FileStream::Mode::Read);
    TM4AFile file;
    TM4ATag tag;
    loadFromFile(s, file, tag, path);
    ASSERT_TRUE(tag.Exists());
    auto& g = *tag.PropertyGetter();
    // The non-ASCII title and artist check that mutagen's UTF-8 text reads back intact.
    EXPECT_EQ(g.GetTitle(), QString::fromUtf8("T\u00EFtle \u2713"));
    EXPECT_EQ(g.GetArtist(), QString::fromUtf8("Art\u00EFst"));
    EXPECT_EQ(g.GetAlbum(), QStringLiteral("Album"));
    EXPECT_EQ(g.GetGenre(), QStringLiteral("Synthpop"));
    EXPECT_EQ(g.GetComment(), QStringLiteral("A comment"));
    EXPECT_EQ(g.GetRecordingDate().Year, 2009);
    EXPECT_EQ(g.GetRecordingDate().Month, 5);
    EXPECT_EQ(g.GetCurrentTrack(), 3);
    EXPECT_EQ(g.GetTotalTrack(), 12);
    EXPECT_EQ(g.GetCurrentCD(), 1);
    EXPECT_EQ(g.GetTotalCD(), 2);
    EXPECT_EQ(g.GetBPM(), QStringLiteral("120"));
    EXPECT_EQ(g.GetReleaseType(), TReleaseType::rtCompilation);
    EXPECT_EQ(g.GetMusicBrainzRecordingID(), QStringLiteral("0123-abcd"));
    ASSERT_EQ(tag.M4AIterator()->APICCount(), 1);
    // The cover read back must equal the bytes mutagen stored, header included.
    EXPECT_EQ(tag.M4AIterator()->GetAPIC(0)->Picture(), cover);
    EXPECT_EQ(tag.M4AIterator()->GetAPIC(0)->PictureType(), TPictureDataAtom::PictureTypeJPEG);
}

// Splices our meta atom over mutagen's in a file whose movie atom follows the media data (so no
// chunk offset moves) and lets mutagen read what we wrote.
TEST_F(M4ATagFromMutagen, MutagenReadsTheMetaAtomWeWrite)
{
    QByteArray bytes = vlktest::readFileBytes(path);
    QByteArray ours;
    {
        MemoryStream s(bytes);
        TM4AFile file;
        TM4ATag tag;
        loadFromFile(s, file, tag, path);
        ASSERT_TRUE(file.MOOVAtomAppearsAfterMDATAtom()) << "the test needs moov after mdat";
        const TM4AAtom* meta = file.FindAtomByName(QStringLiteral("meta"));
        ASSERT_NE(meta, nullptr);
        // PrepareForSave runs first and removes the items a writer replaces, so ©ART, set by
        // mutagen but not here, disappears.
        tag.PrepareForSave();
        tag.SetContentByKey(Nam, QString::fromUtf8("Neu \u00FC"));
        tag.SetTrackContentByKey(QStringLiteral("trkn"), { 7, 9 });
        tag.SetIntegerContentByKey(QStringLiteral("tmpo"), 99);
        tag.SetCustomContentByKey(QStringLiteral("MusicBrainz Album Id"), QStringLiteral("album-id"));
        tag.SetContentByKey(QString::fromUtf8("\u00A9gen"), QStringLiteral("Rock"));
        MemoryStream out;
        tag.SaveToStream(out);
        ours = out.bytes();
        ASSERT_EQ(ours.size(), tag.MetaDataSize());
        // delta is how much the meta atom grew or shrank; the replace swaps the old atom for ours
        // at the same offset.
        const qint64 delta = ours.size() - qint64(meta->Size);
        bytes.replace(meta->Offset, qsizetype(meta->Size), ours);
        // Each ancestor's four-byte size field is moved by delta so the atom tree stays
        // consistent; the loop ends when ParentAtom returns null.
        for (const TM4AAtom* parent = file.ParentAtom(meta); parent; parent = file.ParentAtom(parent))
            bytes.replace(parent->Offset, 4, be32(quint32(qint64(parent->Size) + delta)));
    }
    ASSERT_TRUE(vlktest::writeFileBytes(path, bytes));
    // Prints every key, sorted and escaped, with the value mutagen parsed, so the checks below can
    // match text.
    const auto r = mutagen(path,
        QStringLiteral("f = MP4(sys.argv[1])\n"
                       "for k in sorted(f.keys()):\n"
                       "    print(k.encode('unicode_escape').decode(), repr(f[k]))\n"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = QString::fromUtf8(r.out);
    EXPECT_TRUE(out.contains(QStringLiteral("\\xa9nam ['Neu \u00FC']"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("trkn [(7, 9)]"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("tmpo [99]"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\\xa9gen ['Rock']"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("----:com.apple.iTunes:MusicBrainz Album Id [MP4FreeForm(b'album-id'")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("desc ['Long description']"))) << "an item we do not know survives";
    EXPECT_FALSE(out.contains(QStringLiteral("\\xa9ART"))) << "a replaced item the writer did not set again is gone";
    EXPECT_FALSE(out.contains(QStringLiteral("MusicBrainz Track Id"))) << out.toStdString();
}

// Cut anywhere, a real file still loads without hanging, crashing or reading out of bounds.
TEST_F(M4ATagFromMutagen, RandomTruncationsNeverHangOrCrash)
{
    const QByteArray bytes = vlktest::readFileBytes(path);
    ASSERT_GT(bytes.size(), 1000);
    QList<qsizetype> cuts;
    // Every length through the movie atom at the end, where the atom tree and the tag lie, and
    // random ones before it.
    const qsizetype moov = bytes.lastIndexOf("moov") - 4;
    // Every third length from there to the end of the file.
    for (qsizetype n = moov; n < bytes.size(); n += 3)
        cuts << n;
    // A fixed seed makes the 200 random cuts the same on every run.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 200; ++i)
        cuts << qsizetype(random.bounded(int(bytes.size())));
    for (const qsizetype n : cuts) {
        MemoryStream s(bytes.left(n));
        TM4AFile file;
        // LoadSTCO is turned on so that path of the analyser also runs on cut files.
        file.LoadSTCO = true;
        TM4ATag tag;
        loadFromFile(s, file, tag, path);
        // A cut file may still yield a partial tag; its getter must then work and its predicted
        // size must match the saved bytes.
        if (tag.Exists()) {
            tag.PropertyGetter()->GetTitle();
            EXPECT_EQ(saved(tag).size(), tag.MetaDataSize());
        }
    }
}

} // namespace
