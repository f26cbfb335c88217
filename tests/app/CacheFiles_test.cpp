/*
 * Tests the grid frame turning rows into ID3v2 and ID3v1 cache files, and the reverse path from a
 * file back into a row. Rows are added with AddSplitItemWithMS and filled with SetContent or raw
 * WriteCell. Caches are then written either for one row with CreateCacheFileForNode or for a
 * TToolFileList with CreateCacheFiles, which pairs checked rows with list items in order. dump
 * runs the embedded mutagen script through python3 and returns frame keys mapped to their texts,
 * plus the file size under "_size". The fixture's frame and its collected messages come from
 * GridFrame; other tests cover AddFileItem, StoreTextualContents and ApplyRowToAudioFile.
 */
#include "GridTestSupport.h"

#include "support/test_support.h"
#include "foundation/Logger.h"
#include "foundation/ToolFileList.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/facade/V2DataTypes.h"

#include <QFileInfo>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using gridtest::GridFrame;

namespace {

// Every frame mutagen reads from a file, as "id": [texts]; an ID3v1-only file is read through
// mutagen's ID3v1 path.
const char* kMutagenDump = R"PY(
import json, sys
from mutagen.id3 import ID3
tags = ID3(sys.argv[1])
out = {}
for frame in tags.values():
    key = frame.HashKey if frame.FrameID in ("TXXX", "COMM") else frame.FrameID
    if hasattr(frame, "text"):
        value = [str(t) for t in frame.text]
    else:
        value = [repr(frame)]
    out.setdefault(key, []).extend(value)
out["_size"] = [str(len(open(sys.argv[1], "rb").read()))]
print(json.dumps(out))
)PY";

// The texts of every frame whose key starts with AId.
QString tagsOf(const QJsonObject& AFrames, const char* AId)
{
    QStringList texts;
    for (const QString& key : AFrames.keys())
        if (key.startsWith(QLatin1String(AId)))
            for (const QJsonValue& v : AFrames.value(key).toArray())
                texts << v.toString();
    // Keys come back sorted, so several matching frames, such as COMM frames differing only by
    // language, give their texts joined by '|' in that order. With no match, the result is an
    // empty string.
    return texts.join(u'|');
}

// Fixture that adds the mutagen dump, column helpers and file-list setup to GridFrame.
class CacheFiles : public GridFrame {
protected:
    QJsonObject dump(const QString& APath)
    {
        // With -c, the script text is the program and APath becomes its sys.argv[1].
        const vlktest::ToolResult r = vlktest::runTool(
            QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromLatin1(kMutagenDump), APath });
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // If the script fails, its output is not JSON, and fromJson yields an empty object, so
        // every later lookup fails.
        return QJsonDocument::fromJson(r.out).object();
    }
    static QString first(const QJsonObject& AFrames, const char* AId)
    {
        // Takes only the first text stored under the exact key, such as "TXXX:Comment".
        return AFrames.value(QLatin1String(AId)).toArray().first().toString();
    }
    bool mutagenMissing()
    {
        const vlktest::ToolResult probe = vlktest::runTool(
            QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral("import mutagen") });
        // A non-zero exit of "import mutagen" means the module is not installed.
        return probe.exitCode != 0;
    }
    void addColumns(std::initializer_list<const char*> AFields)
    {
        for (const char* field : AFields) {
            TGridColumn c;
            c.Hint = QString::fromLatin1(field);
            // A column is identified only by its Hint, the field name such as "cn_isrc".
            frame->Model()->AddColumn(c);
        }
    }
    // A job file list whose items' caches go into ADir.
    static void fillList(TToolFileList& AList, const vlktest::TempDir& ADir, int ACount)
    {
        // Item i gets the output name out<i>.mp3 and the cache name {cache-<i>} inside ADir; the
        // tests read the cache paths back through GetID3v2CacheFilename and GetID3v1CacheFilename.
        for (int i = 0; i < ACount; ++i)
            AList.AddFileEx(QString(), ADir.file(QStringLiteral("out%1.mp3").arg(i)),
                ADir.file(QStringLiteral("{cache-%1}").arg(i)), -1, true, true, false);
    }
};

TEST_F(CacheFiles, CheckedRowsReachMutagenThroughBothCaches)
{
    const vlktest::ToolResult probe = vlktest::runTool(
        QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral("import mutagen") });
    // Without mutagen the test is skipped, unless toolsRequired makes a missing tool a failure.
    if (probe.exitCode != 0) {
        if (vlktest::toolsRequired())
            FAIL() << "missing python3-mutagen";
        GTEST_SKIP() << "needs python3-mutagen";
    }
    // The capitalizer is switched on so the stored texts come out capitalized, for example "nina"
    // becomes "Nina" and "live at home" becomes "Live At Home".
    VLKGlobal->Session()->SetUseCapitalizer(true);
    for (const char* field : { "cn_isrc", "cn_currcd", "cn_totalcd" }) {
        TGridColumn c;
        c.Hint = QString::fromLatin1(field);
        frame->Model()->AddColumn(c);
    }
    const QString titles[] = { QStringLiteral("intro"), QStringLiteral("the long road"), QString::fromUtf8("party 🎉") };
    for (int row = 0; row < 3; ++row) {
        // Each row covers 60 seconds, starting at row * 60 and ending at row * 60 + 60.
        frame->AddSplitItemWithMS(row * 60.0, row * 60.0 + 60);
        frame->SetContent(QStringLiteral("cn_title"), titles[row], row);
        frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("nina"), row);
        frame->SetContent(QStringLiteral("cn_album"), QStringLiteral("live at home"), row);
        frame->SetContent(QStringLiteral("cn_genre"), QStringLiteral("Rock"), row);
        frame->SetContent(QStringLiteral("cn_comment"), QStringLiteral("recorded live"), row);
        frame->SetContent(QStringLiteral("cn_isrc"), QStringLiteral("USXXX0900001"), row);
        frame->SetContent(QStringLiteral("cn_year"), qint32(2009), row);
        frame->SetContent(QStringLiteral("cn_currcd"), qint32(1), row);
        frame->SetContent(QStringLiteral("cn_totalcd"), qint32(2), row);
    }
    // Unchecking row 0 leaves rows 1 and 2 checked, and only those are written below.
    frame->Model()->setData(frame->Model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);

    vlktest::TempDir dir;
    const char* expectedTitles[] = { "The Long Road", "Party 🎉" };
    // The track number counts every row, including the unchecked one, so row 1 gives "2/3" and row
    // 2 gives "3/3".
    const char* expectedTracks[] = { "2/3", "3/3" };
    for (int row = 1; row < 3; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(frame->Model()->Node(row).Check, TRowCheck::Checked);
        const QString v2 = dir.file(QStringLiteral("%1.ID3v2").arg(row));
        const QString v1 = dir.file(QStringLiteral("%1.ID3v1").arg(row));
        ASSERT_TRUE(frame->CreateCacheFileForNode(row, v2, v1));

        const QJsonObject tags = dump(v2);
        EXPECT_EQ(first(tags, "TIT2"), QString::fromUtf8(expectedTitles[row - 1]));
        EXPECT_EQ(first(tags, "TPE1"), QStringLiteral("Nina"));
        EXPECT_EQ(first(tags, "TALB"), QStringLiteral("Live At Home"));
        EXPECT_EQ(first(tags, "TCON"), QStringLiteral("Rock"));
        // The ISRC keeps its upper case, unlike the capitalized texts.
        EXPECT_EQ(first(tags, "TSRC"), QStringLiteral("USXXX0900001"));
        EXPECT_EQ(first(tags, "TRCK"), QString::fromLatin1(expectedTracks[row - 1]));
        EXPECT_EQ(first(tags, "TPOS"), QStringLiteral("1/2"));
        EXPECT_EQ(first(tags, "TDRC"), QStringLiteral("2009"));
        // In ID3v2 the comment lands in a TXXX frame named "Comment"; in ID3v1 it is a COMM frame,
        // checked below.
        EXPECT_EQ(first(tags, "TXXX:Comment"), QStringLiteral("Recorded Live"));

        const QJsonObject old = dump(v1);
        // An ID3v1 tag always takes 128 bytes, and the cache holds nothing else.
        EXPECT_EQ(first(old, "_size"), QStringLiteral("128"));
        // ID3v1 holds Latin-1 only; what becomes of the emoji is the tag library's business.
        EXPECT_TRUE(first(old, "TIT2").startsWith(row == 1 ? QStringLiteral("The Long Road") : QStringLiteral("Party ")));
        EXPECT_EQ(first(old, "TPE1"), QStringLiteral("Nina"));
        EXPECT_EQ(first(old, "TDRC"), QStringLiteral("2009"));
        // ID3v1 stores only the track number, so row 1 gives "2" and not "2/3".
        EXPECT_EQ(first(old, "TRCK"), QString::number(row + 1));
        EXPECT_EQ(first(old, "COMM:ID3v1 Comment:eng"), QStringLiteral("Recorded Live")) << QJsonDocument(old).toJson().constData();
    }
    // Writing caches for these rows reports nothing through the fixture's messages.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CacheFiles, AFileRowTakesTheFilesTags)
{
    for (const char* field : { "cn_path", "cn_filename", "cn_puid", "cn_format", "cn_size", "cn_currcd" }) {
        TGridColumn c;
        c.Hint = QString::fromLatin1(field);
        frame->Model()->AddColumn(c);
    }
    const int source = frame->AddSplitItemWithMS(0, 10);
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Nina"), source);
    frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("Song"), source);
    frame->SetContent(QStringLiteral("cn_year"), qint32(2009), source);
    frame->SetContent(QStringLiteral("cn_currcd"), qint32(2), source);
    frame->AddSplitItemWithMS(10, 20);
    vlktest::TempDir dir;
    const QString file = dir.file(QStringLiteral("song.mp3"));
    // The cache is written straight to song.mp3, so the file carries the source row's tags for
    // AddFileItem to read.
    ASSERT_TRUE(frame->CreateCacheFileForNode(source, file, dir.file(QStringLiteral("song.ID3v1"))));

    TDRVAudioFile audio;
    const int row = frame->AddFileItem(audio, file, 0);
    EXPECT_EQ(row, 1);
    // A file row has no check state: the node holds None, and the model offers no CheckStateRole
    // value.
    EXPECT_EQ(frame->Model()->Node(row).Check, TRowCheck::None);
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_filename"), row), QStringLiteral("song.mp3"));
    // The path cell uses native separators and ends with one.
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_path"), row), QDir::toNativeSeparators(dir.path()) + QDir::separator());
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_artist"), row), QStringLiteral("Nina"));
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_title"), row), QStringLiteral("Song"));
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_year"), row), 2009);
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_currcd"), row), 2);
    // The size cell holds the file's size on disk as a double.
    EXPECT_EQ(frame->GetContentDouble(QStringLiteral("cn_size"), row), double(QFileInfo(file).size()));
    // shown gives the displayed text, and a file without a PUID shows "No".
    EXPECT_EQ(shown(row, "cn_puid"), QStringLiteral("No"));
    EXPECT_FALSE(frame->Model()->index(row, 0).data(Qt::CheckStateRole).isValid());
}

TEST_F(CacheFiles, FailureIsReportedOnceAndAnsweredFalse)
{
    frame->AddSplitItemWithMS(0, 10);
    const QString nowhere = QStringLiteral("/nonexistent-folder/x.ID3v2");
    // The folder does not exist, so saving fails and the failure appears as one message.
    EXPECT_FALSE(frame->CreateCacheFileForNode(0, nowhere, nowhere));
    ASSERT_EQ(messages.size(), 1);

    // A caller that takes the reason gets the same text back and no box is shown.
    QString reason;
    // With a reason pointer, the text goes to the caller and no message is added.
    EXPECT_FALSE(frame->CreateCacheFileForNode(0, nowhere, nowhere, &reason));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(reason, messages.first());
    // Row 5 does not exist, since there is only row 0; it also answers false and adds no message.
    EXPECT_FALSE(frame->CreateCacheFileForNode(5, nowhere, nowhere, &reason));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(CacheFiles, RememberedValuesTakeVisibleTextColumns)
{
    frame->AddSplitItemWithMS(0, 10);
    frame->AddSplitItemWithMS(10, 20);
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Nina"), 0);
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("NINA"), 1);
    frame->SetContent(QStringLiteral("cn_comment"), QStringLiteral("hidden"), 0);
    // A hidden column is left out of the remembered values.
    frame->VST()->setColumnHidden(column("cn_comment"), true);
    ASSERT_TRUE(frame->StoreTextualContents());

    TContentCacheManager& cache = *TContentCacheManager::GetInstance();
    // The cache is cleared and reloaded from the file so the checks see what was saved, not what
    // is in memory.
    cache.Clear();
    cache.LoadFromFile(TVLKGlobal::GetContentManagerFile());
    QStringList artists;
    cache.GetStrings(QStringLiteral("cn_artist"), artists);
    // "Nina" and "NINA" are kept as a single entry, and it is the first one.
    EXPECT_EQ(artists, QStringList { QStringLiteral("Nina") });
    EXPECT_EQ(cache.FindCacheItem(QStringLiteral("cn_comment")), nullptr);
    // cn_startofs is not a text column, so it is not remembered.
    EXPECT_EQ(cache.FindCacheItem(QStringLiteral("cn_startofs")), nullptr);
    // Every row's cell counts, empty ones too.
    QStringList titles;
    cache.GetStrings(QStringLiteral("cn_title"), titles);
    // Both title cells are empty, and the two give a single empty entry.
    EXPECT_EQ(titles, QStringList { QString() });
}

TEST_F(CacheFiles, JobCachesCarryTheRowsAndTheAlbumDataToMutagen)
{
    if (mutagenMissing()) {
        if (vlktest::toolsRequired())
            FAIL() << "missing python3-mutagen";
        GTEST_SKIP() << "needs python3-mutagen";
    }
    // Columns are added for the fields the rows and album data need; cn_currcd and cn_totalcd are
    // not among them.
    addColumns({ "cn_currenttrack", "cn_totaltracks", "cn_albumartist", "cn_composer", "cn_publisher",
        "cn_catalognr", "cn_rating", "cn_reltype", "cn_conductor" });
    for (int row = 0; row < 3; ++row) {
        frame->AddSplitItemWithMS(row * 60.0, row * 60.0 + 60);
        frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("Song %1").arg(row), row);
        frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Ann"), row);
        frame->SetContent(QStringLiteral("cn_album"), QStringLiteral("Row Album"), row);
        frame->SetContent(QStringLiteral("cn_publisher"), QStringLiteral("Row Label"), row);
        frame->SetContent(QStringLiteral("cn_composer"), QStringLiteral("Cole"), row);
        frame->SetContent(QStringLiteral("cn_year"), qint32(1998), row);
        frame->SetContent(QStringLiteral("cn_currenttrack"), qint32(row + 1), row);
        frame->SetContent(QStringLiteral("cn_totaltracks"), qint32(3), row);
    }
    // WriteCell stores the raw rating byte in row 2 only, so only item 1 carries a POPM frame.
    frame->Model()->WriteCell(2, column("cn_rating"), quint8(196));
    // With row 1 unchecked, rows 0 and 2 are the two checked rows.
    frame->Model()->setData(frame->Model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);

    TStaticAlbumData album;
    album.Album = QStringLiteral("Album Title");
    album.AlbumArtist = QStringLiteral("Various");
    album.Publisher = QStringLiteral("Label A");
    album.CatalogNumber = QStringLiteral("CAT-1");
    album.ReleaseType = 2;
    album.RelYear = 2001;
    album.AlbumSO = QStringLiteral("Album Sort");
    album.AlbumArtistSO = QStringLiteral("Various Sort");

    vlktest::TempDir dir;
    TToolFileList list;
    fillList(list, dir, 2);
    // CreateCacheFiles returns how many items got caches: 2 checked rows for 2 items.
    EXPECT_EQ(frame->CreateCacheFiles(list, &album), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // The n-th checked row goes to the n-th item: rows 0 and 2.
    const int rows[] = { 0, 2 };
    for (int item = 0; item < 2; ++item) {
        SCOPED_TRACE(item);
        const QJsonObject tags = dump(list.GetID3v2CacheFilename(item));
        const QString row = QString::number(rows[item]);
        EXPECT_EQ(first(tags, "TIT2"), QStringLiteral("Song ") + row);
        EXPECT_EQ(first(tags, "TPE1"), QStringLiteral("Ann"));
        // The album data's title, publisher and album artist replace the row's values.
        EXPECT_EQ(first(tags, "TALB"), QStringLiteral("Album Title")) << "album data over the row";
        EXPECT_EQ(first(tags, "TPUB"), QStringLiteral("Label A"));
        EXPECT_EQ(first(tags, "TCOM"), QStringLiteral("Cole"));
        EXPECT_EQ(first(tags, "TRCK"), QString::number(rows[item] + 1) + QStringLiteral("/3"));
        EXPECT_EQ(first(tags, "TDRC"), QStringLiteral("1998"));
        // TDRL takes the album's RelYear of 2001, while TDRC keeps the row's year of 1998.
        EXPECT_EQ(first(tags, "TDRL"), QStringLiteral("2001")) << "the release year alone";
        EXPECT_EQ(first(tags, "TSOA"), QStringLiteral("Album Sort"));
        EXPECT_EQ(first(tags, "TXXX:AlbumArtist"), QStringLiteral("Various"));
        EXPECT_EQ(first(tags, "TSO2"), QStringLiteral("Various Sort"));
        // The padding alone takes 2048 bytes, so any frame at all pushes the size past it.
        EXPECT_GT(first(tags, "_size").toInt(), 2048) << "the cache keeps 2048 bytes of padding";
        EXPECT_EQ(first(tags, "TXXX:ReleaseType"), QStringLiteral("2"));
        EXPECT_EQ(tagsOf(tags, "COMM:Catalog Number"), QStringLiteral("CAT-1"));
        // Empty cells and missing columns store nothing: no "0" or "-1" numbers, no rating of 255.
        EXPECT_FALSE(tags.contains(QStringLiteral("TPOS")));
        EXPECT_FALSE(tags.contains(QStringLiteral("TPE3")));
        EXPECT_EQ(tags.keys().filter(QStringLiteral("POPM")).size(), item == 1 ? 1 : 0);

        const QJsonObject old = dump(list.GetID3v1CacheFilename(item));
        EXPECT_EQ(first(old, "_size"), QStringLiteral("128"));
        EXPECT_EQ(first(old, "TIT2"), QStringLiteral("Song ") + row);
        EXPECT_EQ(first(old, "TALB"), QStringLiteral("Album Title"));
    }
    // The raw rating of 196 reaches mutagen's POPM text unchanged.
    EXPECT_TRUE(tagsOf(dump(list.GetID3v2CacheFilename(1)), "POPM").contains(QStringLiteral("rating=196")));

    // Without album data the rows' own values stand.
    TToolFileList plain;
    vlktest::TempDir other;
    fillList(plain, other, 2);
    EXPECT_EQ(frame->CreateCacheFiles(plain, nullptr), 2);
    const QJsonObject tags = dump(plain.GetID3v2CacheFilename(0));
    EXPECT_EQ(first(tags, "TALB"), QStringLiteral("Row Album"));
    EXPECT_EQ(first(tags, "TPUB"), QStringLiteral("Row Label"));
    // Without album data, TDRL falls back to the row's year.
    EXPECT_EQ(first(tags, "TDRL"), QStringLiteral("1998"));
}

TEST_F(CacheFiles, JobCachesStopAtTheEndOfTheFileList)
{
    // All three rows stay checked, but the list has only one item.
    for (int row = 0; row < 3; ++row)
        frame->AddSplitItemWithMS(row * 10.0, row * 10.0 + 10);
    vlktest::TempDir dir;
    TToolFileList list;
    fillList(list, dir, 1);
    StartJournal();
    // If no journal is running, the name is empty and opening it below fails the test.
    const QString journal = LogJournal() ? LogJournal()->fileName() : QString();
    EXPECT_EQ(frame->CreateCacheFiles(list, nullptr), 1);
    StopJournal(0);
    EXPECT_TRUE(QFileInfo::exists(list.GetID3v2CacheFilename(0)));
    EXPECT_TRUE(QFileInfo::exists(list.GetID3v1CacheFilename(0)));
    // Only the first checked row is written, so the folder holds one ID3v2 and one ID3v1 cache.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "one item, one pair of caches";
    EXPECT_TRUE(messages.isEmpty());
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("more checked rows (3) than files in the list (1)")));

    TToolFileList empty;
    // An empty list writes nothing and returns 0.
    EXPECT_EQ(frame->CreateCacheFiles(empty, nullptr), 0);
}

TEST_F(CacheFiles, AJobCacheThatCannotBeSavedIsShownAndTheNextRowFollows)
{
    for (int row = 0; row < 2; ++row)
        frame->AddSplitItemWithMS(row * 10.0, row * 10.0 + 10);
    vlktest::TempDir dir;
    TToolFileList list;
    // The first item's cache lies in a folder that does not exist, so only its save fails.
    list.AddFileEx(QString(), dir.file(QStringLiteral("a.mp3")), QStringLiteral("/nonexistent-folder/{a}"), -1,
        true, true, false);
    list.AddFileEx(QString(), dir.file(QStringLiteral("b.mp3")), dir.file(QStringLiteral("{b}")), -1, true, true, false);
    // The count covers only saved items: one failure is shown as a message and the second row is
    // still written.
    EXPECT_EQ(frame->CreateCacheFiles(list, nullptr), 1);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(list.GetID3v2CacheFilename(1)));
}

TEST_F(CacheFiles, ARowReachesEveryFieldOfTheFacade)
{
    // GetAllFields lists every field on its own line, and columns are added only for those the
    // grid lacks.
    for (const QString& field : TVLQTreeHelper::GetAllFields().split(u'\n'))
        if (frame->FindColumnByField(field) < 0)
            addColumns({ qPrintable(field) });
    const int row = frame->Model()->AppendRow(TRowCheck::Checked);
    // The second row stays empty and is used for the "empty cells" checks below.
    const int empty = frame->Model()->AppendRow(TRowCheck::Checked);
    using Text = QString (TDRVAudioFile::*)();
    // Each text field is paired with the facade getter that reads it back.
    const std::pair<const char*, Text> texts[] = {
        { "cn_artist", &TDRVAudioFile::Artist },
        { "cn_title", &TDRVAudioFile::Title },
        { "cn_remix", &TDRVAudioFile::Remix },
        { "cn_subtitle", &TDRVAudioFile::SubTitle },
        { "cn_album", &TDRVAudioFile::Album },
        { "cn_genre", &TDRVAudioFile::Genre },
        { "cn_comment", &TDRVAudioFile::Comment },
        { "cn_albumsubtitle", &TDRVAudioFile::AlbumSubtitle },
        { "cn_albumartist", &TDRVAudioFile::AlbumArtist },
        { "cn_catalognr", &TDRVAudioFile::CatalogNumber },
        { "cn_publisher", &TDRVAudioFile::Publisher },
        { "cn_isrc", &TDRVAudioFile::ISRC },
        { "cn_composer", &TDRVAudioFile::Composer },
        { "cn_copyright", &TDRVAudioFile::Copyright },
        { "cn_encodedby", &TDRVAudioFile::EncodedBy },
        { "cn_conductor", &TDRVAudioFile::Conductor },
    };
    // Each text cell holds "v " plus its field name, so a value that reaches the wrong getter
    // shows up.
    for (const auto& [field, getter] : texts)
        frame->SetContent(QString::fromLatin1(field), QStringLiteral("v ") + QLatin1String(field), row);
    using Number = int (TDRVAudioFile::*)();
    const std::tuple<const char*, qint32, Number> numbers[] = {
        { "cn_currcd", 1, &TDRVAudioFile::CurrentCD },
        { "cn_totalcd", 2, &TDRVAudioFile::TotalCD },
        { "cn_currenttrack", 3, &TDRVAudioFile::CurrentTrack },
        { "cn_totaltracks", 12, &TDRVAudioFile::TotalTrack },
    };
    for (const auto& [field, value, getter] : numbers)
        frame->SetContent(QString::fromLatin1(field), value, row);
    frame->SetContent(QStringLiteral("cn_year"), qint32(2009), row);
    frame->Model()->WriteCell(row, column("cn_rating"), quint8(128));
    // The release type is written as a raw qint32 cell.
    frame->Model()->WriteCell(row, column("cn_reltype"), qint32(TReleaseType::rtSoundtrack));

    // Read back through a cache file, as the writers of every format do.
    vlktest::TempDir dir;
    // Every read-back overwrites the same row.ID32 file and loads it into a new facade.
    const auto readBack = [&dir](TDRVAudioFile& AF) {
        const QString cache = dir.file(QStringLiteral("row.ID32"));
        AF.SaveID3v2CacheAsFile(cache, true);
        auto reader = std::make_unique<TDRVAudioFile>();
        EXPECT_TRUE(reader->LoadFromFile(cache));
        return reader;
    };
    TDRVAudioFile full;
    frame->ApplyRowToAudioFile(row, full);
    {
        const auto r = readBack(full);
        for (const auto& [field, getter] : texts)
            EXPECT_EQ(((*r).*getter)(), QStringLiteral("v ") + QLatin1String(field)) << field;
        for (const auto& [field, value, getter] : numbers)
            EXPECT_EQ(((*r).*getter)(), value) << field;
        // The single year fills the release date's year, leaves its month at -1, and fills the
        // recording date's year.
        EXPECT_EQ(r->ReleaseDate().Year, 2009);
        EXPECT_EQ(r->ReleaseDate().Month, -1);
        EXPECT_EQ(r->RecordingDate().Year, 2009);
        TDRVAudioFile rated;
        rated.SetRating(128);
        // The rating is compared with a round trip of SetRating(128), not with 128 itself, so how
        // it is encoded does not matter.
        EXPECT_EQ(r->Rating(), readBack(rated)->Rating());
        EXPECT_EQ(r->ReleaseType(), TReleaseType::rtSoundtrack);
    }

    // Texts are copied as they stand, so a filled facade loses them; empty number cells store nothing.
    frame->ApplyRowToAudioFile(empty, full);
    {
        const auto r = readBack(full);
        for (const auto& [field, getter] : texts)
            EXPECT_EQ(((*r).*getter)(), QString()) << field;
        for (const auto& [field, value, getter] : numbers)
            EXPECT_EQ(((*r).*getter)(), value) << field;
    }
    // A fresh facade gets no number frames: no "-1" track, no rating of 255, no release type "-1".
    TDRVAudioFile fresh;
    frame->ApplyRowToAudioFile(empty, fresh);
    const QString cache = dir.file(QStringLiteral("empty.ID32"));
    // The cache is written without reading it back, so the raw bytes show which frame IDs were
    // never written.
    fresh.SaveID3v2CacheAsFile(cache, true);
    const QByteArray bytes = vlktest::readFileBytes(cache);
    for (const char* id : { "TRCK", "TPOS", "POPM", "ReleaseType", "TDRC", "TDRL" })
        EXPECT_FALSE(bytes.contains(id)) << id;
}

} // namespace
