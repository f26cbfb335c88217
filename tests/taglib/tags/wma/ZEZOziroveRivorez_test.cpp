/*
 * Tests TZEZOziroveRivorez, which reads an ASF file's attributes into an indexed list, lets
 * callers change entries by name, and writes the list back with ApplyChanges. ReadFile replaces
 * the whole list and converts some stored types. Pictures travel as APIC objects and user texts as
 * TXXX objects on their attributes, and both are walked with the First/Next index calls. The
 * WMAWrite tests make a file with ffmpeg, change and save it, then check the result with the
 * outside mutagen reader and with a second manager, so they are skipped when either tool is
 * missing.
 */
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

#include "taglib/WmaTestFiles.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/wma/ASFAttributeFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

using wmatest::copyFixture;

// Lists all attribute names in index order; a picture added with AddPictureFromAPIC shows up with
// an empty name, as the removal test shows.
QStringList names(const TZEZOziroveRivorez& AManager)
{
    QStringList list;
    for (int i = 0; i < AManager.AttributeCount(); ++i)
        list << AManager.GetAttribute(i)->Name;
    return list;
}

// Builds an APIC of type 3, described as cover, whose picture data is exactly ASize bytes: four
// fixed leading bytes followed by filler.
std::unique_ptr<TDRVID3v2AttachedPictureField> jpegPicture(int ASize)
{
    auto picture = std::make_unique<TDRVID3v2AttachedPictureField>(QStringLiteral("APIC"), true);
    picture->SetMIMEType(QStringLiteral("image/jpeg"));
    picture->SetPictureType(3);
    picture->SetDescription(QStringLiteral("cover"));
    MemoryStream data(QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(ASize - 4, 'c'));
    picture->LoadPictureFromStream(data);
    return picture;
}

TEST(WMAManager, ReadFileTurnsAttributesIntoTheLibrarysValues)
{
    vlktest::TempDir dir;
    TZEZOziroveRivorez manager;
    ASSERT_TRUE(manager.ReadFile(copyFixture(dir, QStringLiteral("attributes-everywhere.wma"))));
    EXPECT_FALSE(manager.ErrorDuringLoad());
    EXPECT_TRUE(manager.AnyTags());

    // Lookup by name ignores case. A DWORD track number is stored as text with DataType 1 and
    // IntegerContent left at 0, while WM/SharedUserRating keeps DataType 0 and its number.
    const TWMAAttributeInternal* track = manager.GetAttributeByName(QStringLiteral("wm/tracknumber"));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->DataType, 1) << "a DWORD track number becomes a text";
    EXPECT_EQ(track->StringContent, QStringLiteral("7"));
    EXPECT_EQ(track->IntegerContent, 0);

    const TWMAAttributeInternal* rating = manager.GetAttributeByName(QStringLiteral("WM/SharedUserRating"));
    EXPECT_EQ(rating->DataType, 0);
    EXPECT_EQ(rating->IntegerContent, 99);
    EXPECT_TRUE(manager.GetAttributeByName(QStringLiteral("IsVBR"))->BooleanContent);
    // The 64-bit Duration is read into QWordContent unchanged.
    EXPECT_EQ(manager.GetAttributeByName(QStringLiteral("Duration"))->QWordContent, 2284000000u);

    EXPECT_EQ(manager.PictureCount(), 2);
    // Pictures are found by scanning indices: GetNextPictureIndex returns the next picture after
    // the given index, or -1 after the last one.
    const int first = manager.GetFirstPictureIndex();
    ASSERT_GE(first, 0);
    EXPECT_EQ(manager.GetAttribute(first)->APIC->MIMEType(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(manager.GetAttribute(first)->APIC->Description(), QStringLiteral("front"));
    EXPECT_EQ(manager.GetAttribute(first)->APIC->PictureType(), 3);
    EXPECT_EQ(manager.GetAttribute(first)->APIC->PictureSize(), 206);
    const int second = manager.GetNextPictureIndex(first);
    ASSERT_GT(second, first);
    EXPECT_EQ(manager.GetAttribute(second)->APIC->MIMEType(), QStringLiteral("image/png"));
    EXPECT_EQ(manager.GetNextPictureIndex(second), -1);

    const int text = manager.GetFirstTXXXIndex();
    ASSERT_GE(text, 0);
    EXPECT_EQ(manager.GetAttribute(text)->TXXX->Description(), QStringLiteral("Mood"));
    EXPECT_EQ(manager.GetAttribute(text)->TXXX->Content(), QStringLiteral("calm"));
    EXPECT_EQ(manager.GetNextTXXXIndex(text), -1);
    // An index equal to AttributeCount is past the end and gives nullptr.
    EXPECT_EQ(manager.GetAttribute(manager.AttributeCount()), nullptr);

    // A second read forgets the first file.
    ASSERT_TRUE(manager.ReadFile(copyFixture(dir, QStringLiteral("two-minutes-forty-eight.wma"))));
    EXPECT_EQ(names(manager), QStringList({ QStringLiteral("Duration"), QStringLiteral("Bitrate") }));
    EXPECT_EQ(manager.GetFirstPictureIndex(), -1);
    EXPECT_EQ(manager.PictureCount(), 0);
}

TEST(WMAManager, UnreadableFileIsAnErrorDuringLoad)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("x.wma"));
    // These bytes belong to another container format, so ReadFile fails.
    vlktest::writeFileBytes(path, "RIFF....WAVE");
    TZEZOziroveRivorez manager;
    // An attribute added before the failed read is dropped too: a failed ReadFile leaves an empty
    // list and AnyTags false.
    manager.AddStringAttribute(QStringLiteral("Title"), QStringLiteral("old"));
    EXPECT_FALSE(manager.ReadFile(path));
    EXPECT_TRUE(manager.ErrorDuringLoad());
    EXPECT_EQ(manager.AttributeCount(), 0);
    EXPECT_FALSE(manager.AnyTags());
}

TEST(WMAManager, ChangingTheListByName)
{
    TZEZOziroveRivorez manager;
    // UpdateItem appends a name that is not there yet, even with empty text.
    manager.UpdateItem(QStringLiteral("Author"), QString(), false);
    ASSERT_EQ(manager.AttributeCount(), 1) << "an absent name is added even when empty";
    manager.AddStringAttribute(QStringLiteral("Other"), QStringLiteral("o"));
    // Name matching ignores case, so author updates the Author entry at index 0 in place.
    manager.UpdateItem(QStringLiteral("author"), QStringLiteral("A"), false);
    EXPECT_EQ(manager.GetAttribute(0)->StringContent, QStringLiteral("A"));
    // With the last flag true, an empty value leaves the stored text as it was.
    manager.UpdateItem(QStringLiteral("AUTHOR"), QString(), true);
    EXPECT_EQ(manager.GetAttribute(0)->StringContent, QStringLiteral("A")) << "preserved";
    // AddStringAttribute on a name that already exists overwrites its text instead of adding, so
    // the count stays 2.
    manager.AddStringAttribute(QStringLiteral("Author"), QStringLiteral("changed"));
    EXPECT_EQ(manager.GetAttribute(0)->StringContent, QStringLiteral("changed"));
    EXPECT_EQ(manager.AttributeCount(), 2);

    manager.AddPictureFromAPIC(*jpegPicture(300));
    EXPECT_EQ(manager.PictureCount(), 1);
    // Starting the search from -1 finds the first picture, which was appended at index 2.
    EXPECT_EQ(manager.GetNextPictureIndex(-1), 2);
    // Removal by name also ignores case, and the remaining picture attribute is listed with an
    // empty name.
    manager.RemoveAttribute(QStringLiteral("author"));
    EXPECT_EQ(names(manager), QStringList({ QStringLiteral("Other"), QString() }));
}

class WMAWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // makeWma needs ffmpeg and the writes are checked with mutagen, so the test is skipped
        // unless both are present.
        path = wmatest::makeWma(dir, QStringLiteral("t.wma"),
            { QStringLiteral("title=Old title"), QStringLiteral("artist=Old artist") });
        if (path.isEmpty())
            VLK_SKIP_WITHOUT_TOOL("ffmpeg with the wmav2 encoder is needed");
        if (!wmatest::mutagenAvailable())
            VLK_SKIP_WITHOUT_TOOL("mutagen is needed for the outside check");
    }
    vlktest::TempDir dir;
    QString path;
};

TEST_F(WMAWrite, AttributesWrittenByUsReadBackElsewhere)
{
    // The audio is hashed before the edit so it can be compared after writing.
    const QByteArray audio = wmatest::audioHash(path);
    TZEZOziroveRivorez manager;
    ASSERT_TRUE(manager.ReadFile(path));
    EXPECT_EQ(
        manager.GetAttributeByName(QStringLiteral("Author"))->StringContent, QStringLiteral("Old artist"));
    manager.UpdateItem(QStringLiteral("WM/TrackNumber"), QStringLiteral("3/12"), false);
    manager.UpdateItem(QStringLiteral("Author"), QStringLiteral("Someone"), false);
    manager.UpdateItem(QStringLiteral("Title"), QString::fromUtf8("T\u00eftle"), false);
    manager.UpdateItem(QStringLiteral("WM/AlbumTitle"), QStringLiteral("Album"), false);
    // WM/Track is set in the list yet does not reach the file, as the mutagen check below shows.
    manager.UpdateItem(QStringLiteral("WM/Track"), QStringLiteral("never written"), false);
    manager.AddPictureFromAPIC(*jpegPicture(2000));
    manager.ApplyChanges(path);
    // ApplyChanges leaves no file named path plus '~' behind.
    EXPECT_FALSE(QFile::exists(path + QLatin1Char('~')));

    EXPECT_EQ(wmatest::mutagen(path,
                  QStringLiteral(
                      "[str(f.tags[k][0]) for k in ('WM/TrackNumber', 'Author', 'Title', 'WM/AlbumTitle')]")),
        QString::fromUtf8("['3/12', 'Someone', 'T\u00eftle', 'Album']"));
    EXPECT_EQ(wmatest::mutagen(path, QStringLiteral("'WM/Track' in f.tags, len(f.tags['Author'])")),
        QStringLiteral("(False, 1)"));
    // Byte 0 of the picture value is the type 3, and bytes 5 to 27 are the UTF-16 MIME text with
    // its terminator. Length 2039 = 1 type byte + 4 bytes before the MIME text + 22 MIME bytes +
    // 12 bytes for cover and its terminator + 2000 data bytes.
    EXPECT_EQ(
        wmatest::mutagen(path,
            QStringLiteral(
                "(lambda p: (p[0], p[5:27].decode('utf-16-le'), len(p)))(f.tags['WM/Picture'][0].value)")),
        QStringLiteral("(3, 'image/jpeg\\x00', 2039)"));
    // The stream's length, sample rate and channel count survive the rewrite.
    EXPECT_EQ(
        wmatest::mutagen(path, QStringLiteral("round(f.info.length), f.info.sample_rate, f.info.channels")),
        QStringLiteral("(3, 44100, 2)"));
    EXPECT_EQ(wmatest::audioHash(path), audio) << "the audio is untouched";

    TZEZOziroveRivorez reread;
    ASSERT_TRUE(reread.ReadFile(path));
    EXPECT_EQ(
        reread.GetAttributeByName(QStringLiteral("WM/TrackNumber"))->StringContent, QStringLiteral("3/12"));
    EXPECT_EQ(reread.PictureCount(), 1);
    // A fresh manager reads back exactly the picture bytes that were written.
    EXPECT_EQ(reread.GetAttribute(reread.GetFirstPictureIndex())->APIC->PictureData(),
        jpegPicture(2000)->PictureData());
}

TEST_F(WMAWrite, SeveralValuesOfANameAreWrittenOnceAndDoNotGrow)
{
    // Replaces every Author attribute with two, A and B, directly through AsfAttributeFile.
    const auto twoAuthors = [&]() {
        AsfAttributeFile file;
        file.read(path);
        file.removeAttributes(QStringLiteral("Author"));
        file.addAttribute(AsfAttribute::fromString(QStringLiteral("Author"), QStringLiteral("A")));
        file.addAttribute(AsfAttribute::fromString(QStringLiteral("Author"), QStringLiteral("B")));
        file.write(path);
    };
    twoAuthors();
    {
        AsfAttributeFile file;
        file.read(path);
        // Two different WM/Category texts that the manager is never asked to change.
        file.addAttribute(AsfAttribute::fromString(QStringLiteral("WM/Category"), QStringLiteral("x")));
        file.addAttribute(AsfAttribute::fromString(QStringLiteral("WM/Category"), QStringLiteral("y")));
        file.write(path);
    }
    // Three rounds of read, join, save and reset show that the author count never grows across
    // saves.
    for (int save = 0; save < 3; ++save) {
        TZEZOziroveRivorez manager;
        ASSERT_TRUE(manager.ReadFile(path));
        QStringList authors;
        for (int i = 0; i < manager.AttributeCount(); ++i) {
            if (manager.GetAttribute(i)->Name == QLatin1String("Author"))
                authors << manager.GetAttribute(i)->StringContent;
        }
        ASSERT_EQ(authors, QStringList({ QStringLiteral("A"), QStringLiteral("B") })) << "save " << save;
        // The writer sets the joined text it read back into every attribute of the name.
        manager.UpdateItem(QStringLiteral("Author"), authors.join(QStringLiteral(" & ")), false);
        manager.ApplyChanges(path);
        EXPECT_EQ(wmatest::mutagen(path, QStringLiteral("[str(v) for v in f.tags['Author']]")),
            QStringLiteral("['A & B']"))
            << "save " << save;
        EXPECT_EQ(wmatest::mutagen(path, QStringLiteral("[str(v) for v in f.tags['WM/Category']]")),
            QStringLiteral("['x', 'y']"))
            << "different texts of a name the writer left alone all stay";
        twoAuthors();
    }
}

TEST_F(WMAWrite, OwnNumberAttributesArePutBackOrRemovedAndPicturesCleared)
{
    TZEZOziroveRivorez manager;
    ASSERT_TRUE(manager.ReadFile(path));
    // V2/Rating and V2/Quality are set as texts, and mutagen reads them back as the texts 204 and
    // 3.
    manager.UpdateItem(QStringLiteral("V2/Rating"), QStringLiteral("204"), false);
    manager.UpdateItem(QStringLiteral("V2/Quality"), QStringLiteral("3"), false);
    manager.AddPictureFromAPIC(*jpegPicture(500));
    manager.AddPictureFromAPIC(*jpegPicture(600));
    manager.ApplyChanges(path);
    EXPECT_EQ(
        wmatest::mutagen(path, QStringLiteral("str(f.tags['V2/Rating'][0]), len(f.tags['WM/Picture'])")),
        QStringLiteral("('204', 2)"));

    ASSERT_TRUE(manager.ReadFile(path));
    // Removing a name and clearing pictures both take effect on the next ApplyChanges, while
    // V2/Quality, left untouched, stays.
    manager.RemoveAttribute(QStringLiteral("V2/Rating"));
    manager.ClearAPIC();
    manager.ApplyChanges(path);
    EXPECT_EQ(
        wmatest::mutagen(path,
            QStringLiteral("'V2/Rating' in f.tags, 'WM/Picture' in f.tags, str(f.tags['V2/Quality'][0])")),
        QStringLiteral("(False, False, '3')"));

    // A DWORD track number read as the text "7" goes back as a text.
    {
        AsfAttributeFile file;
        file.read(path);
        AsfAttribute track;
        track.name = QStringLiteral("WM/TrackNumber");
        track.type = AsfDataType::DWord;
        track.number = 7;
        // Adds a DWORD WM/TrackNumber of 7, which ReadFile turns into the text 7, so saving with
        // no changes writes it back as a Unicode attribute.
        file.addAttribute(track);
        file.write(path);
    }
    ASSERT_TRUE(manager.ReadFile(path));
    manager.ApplyChanges(path);
    EXPECT_EQ(
        wmatest::mutagen(path,
            QStringLiteral("type(f.tags['WM/TrackNumber'][0]).__name__, str(f.tags['WM/TrackNumber'][0])")),
        QStringLiteral("('ASFUnicodeAttribute', '7')"));

    // ClearAllTags writes to the path itself. Afterwards mutagen finds no tags, yet ReadFile still
    // lists Duration and Bitrate, so the outside reader does not count those two among its tags.
    manager.ClearAllTags(path);
    EXPECT_EQ(wmatest::mutagen(path, QStringLiteral("len(f.tags)")), QStringLiteral("0"));
    ASSERT_TRUE(manager.ReadFile(path));
    EXPECT_EQ(names(manager), QStringList({ QStringLiteral("Duration"), QStringLiteral("Bitrate") }));
}

} // namespace
