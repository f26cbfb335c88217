/*
 * Drives the tag editor grid through each way of filling it from outside: FreeDB records, plug-in
 * album documents in two layouts, CUE items, a built-in four-track set, and audio CD tables of
 * contents read through a CUE sheet registered as a drive. It also covers snapshot restore, column
 * layouts, checked counts and summaries. Each test starts from GridFrame's shown grid with its
 * default columns and adds rows through addRows, so a row an import left alone still shows its
 * "t<row>" title. Tests that change the CD drive list reset it with a scope guard. Tests that read
 * the log take the journal's file name while it runs.
 */
#include "GridTestSupport.h"
#include "PropertiesTestSupport.h"

#include "engine/CUEFileReader.h"
#include "foundation/Logger.h"
#include "platform/audio/CdAudio.h"
#include "support/test_support.h"
#include "taglib/facade/V2DataTypes.h"

#include <QFile>
#include <QScopeGuard>

using gridtest::GridFrame;

namespace {

// Adds row and column helpers to GridFrame. Cells are read by field name, so the tests do not
// depend on column order.
class GridImport : public GridFrame {
protected:
    // Each appended row is titled "t" plus its own row index, so the third row in the model reads
    // "t2". Tests compare against these titles to show that an import did not write a row.
    void addRows(int ACount, TRowCheck ACheck = TRowCheck::Checked)
    {
        for (int i = 0; i < ACount; ++i) {
            const int row = frame->Model()->AppendRow(ACheck);
            frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("t%1").arg(row), row);
        }
    }
    QString get(int ARow, const char* AField) const { return frame->GetContent(QString::fromLatin1(AField), ARow); }
    qint32 number(int ARow, const char* AField) const
    {
        return frame->GetContentInt(QString::fromLatin1(AField), ARow);
    }
    // Adds each field as a new column with only its hint set. Tests use it for fields the default
    // columns lack, such as track numbers.
    void addColumns(std::initializer_list<const char*> AFields)
    {
        for (const char* field : AFields) {
            TGridColumn column;
            column.Hint = QString::fromLatin1(field);
            frame->Model()->AddColumn(column);
        }
    }
};

// One album of two tracks, in both layouts a plug-in may answer with.
const char* kAlbumFormat1 = R"(<?xml version="1.0"?>
<xmldata><artist name="The Band"><albums>
  <album name="First Album">
    <albuminfo>
      <item name="release-year" content="1999"/>
      <item name="release-type" content="2"/>
      <item name="label" content="Label A"/>
      <item name="catalog-number" content="CAT-1"/>
      <item name="composer" content="Album Composer"/>
    </albuminfo>
    <tracks>
      <track number="1"><item name="title" content="One"/><item name="artist" content="Ann"/>
        <item name="remix" content="Club Mix"/><item name="subtitle" content="Part 1"/>
        <item name="album" content="First Album"/><item name="genre" content="Pop"/>
        <item name="recordingyear" content="1998"/><item name="composer" content="Track Composer"/></track>
      <track number="2"><item name="title" content="Two"/><item name="artist" content="Bob"/></track>
    </tracks>
  </album>
</albums></artist></xmldata>)";

// Carries the same album as kAlbumFormat1 in the layout marked by framework-version 2, plus an
// album artist. Values sit in named child elements instead of name/content items, and the track
// year is release-year here where the other layout has recordingyear.
const char* kAlbumFormat2 = R"(<album><framework-version>2</framework-version>
  <title>First Album</title><album-artist>Various</album-artist><release-year>1999</release-year>
  <release-type>2</release-type><publisher>Label A</publisher><catalog-number>CAT-1</catalog-number>
  <composer>Album Composer</composer>
  <tracks>
    <track><current-track>1</current-track><title>One</title><artist>Ann</artist><remix>Club Mix</remix>
      <subtitle>Part 1</subtitle><album>First Album</album><genre>Pop</genre><release-year>1998</release-year>
      <composer>Track Composer</composer></track>
    <track><current-track>2</current-track><title>Two</title><artist>Bob</artist></track>
  </tracks></album>)";

// Three rows meet two TTITLE lines. DTITLE "The Band / The Album" splits at " / " into artist and
// album. DYEAR and DGENRE reach every row, even the third, which gets no title of its own.
TEST_F(GridImport, FreeDBRecordWithFewerTitlesThanRows)
{
    addRows(3);
    frame->PopulateFromFreeDB(QStringLiteral("# xmcd\nDISCID=0a0b0c03\nDTITLE=The Band / The Album\nDYEAR=1999\n"
                                             "DGENRE=Rock\nTTITLE0=One\nTTITLE1=Two\n"));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(get(row, "cn_artist"), QStringLiteral("The Band"));
        EXPECT_EQ(get(row, "cn_album"), QStringLiteral("The Album"));
        EXPECT_EQ(get(row, "cn_genre"), QStringLiteral("Rock"));
        EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_year"), row), 1999);
    }
    EXPECT_EQ(get(0, "cn_title"), QStringLiteral("One"));
    EXPECT_EQ(get(1, "cn_title"), QStringLiteral("Two"));
    EXPECT_EQ(get(2, "cn_title"), QStringLiteral("t2")) << "a row beyond the titles keeps its title";
}

// The record is written as raw bytes with CRLF line ends and single-byte accented letters.
// DecodeFreeDBRecord must read it as Latin-1 before PopulateFromFreeDB parses it.
TEST_F(GridImport, FreeDBRecordFileInLatin1NumbersTheRows)
{
    addColumns({ "cn_currenttrack", "cn_totaltracks" });
    addRows(3);
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("record.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# xmcd\r\nDTITLE=Bj\xF6rk / Live\r\nDYEAR=2001\r\nDGENRE=Pop\r\nTTITLE0=J\xF3ga\r\nTTITLE1=Hunter\r\n");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    frame->PopulateFromFreeDB(TTagEditorFrame::DecodeFreeDBRecord(f.readAll()));
    EXPECT_EQ(get(2, "cn_artist"), QStringLiteral("Bj\u00f6rk"));
    EXPECT_EQ(get(0, "cn_title"), QStringLiteral("J\u00f3ga"));
    EXPECT_EQ(get(2, "cn_title"), QStringLiteral("t2"));
    // The added track columns number all three rows 1 to 3. The total is 2 in every row, the count
    // of TTITLE lines, not of rows.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(number(row, "cn_currenttrack"), row + 1);
        EXPECT_EQ(number(row, "cn_totaltracks"), 2) << "the record's number of titles";
    }
}

// Runs the same expectations over both layouts. The model is emptied and rebuilt on each pass so
// that the second case cannot read cells left by the first.
TEST_F(GridImport, PluginDocumentInEachFormatFillsRowsAndAlbumData)
{
    const struct {
        const char* name;
        const char* xml;
        // An empty albumArtist means both the album artist cells and album.AlbumArtist must stay
        // empty for that layout.
        const char* albumArtist; // format 1 carries none
        int releaseType;
    } cases[] = {
        { "format 1", kAlbumFormat1, "", 2 },
        { "format 2", kAlbumFormat2, "Various", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing rows and columns, then recreating the defaults and adding the five extra
        // fields, gives each pass the same layout.
        frame->Model()->Clear();
        frame->Model()->SetColumns({});
        TVLKMainFormSettings::CreateDefaultColumns(*frame);
        addColumns({ "cn_currenttrack", "cn_albumartist", "cn_composer", "cn_publisher", "cn_catalognr" });
        addRows(3);
        TStaticAlbumData album;
        // Neither document has an album-level genre, so this value must survive the import; it is
        // checked at the end.
        album.Genre = QStringLiteral("kept");
        ASSERT_TRUE(frame->PopulateFromXML(QString::fromUtf8(c.xml), album));

        // Track 1 carries its own composer. Track 2 has none and takes the album's. Row 2 has no
        // track and keeps its title and an empty publisher.
        EXPECT_EQ(number(0, "cn_currenttrack"), 1);
        EXPECT_EQ(get(0, "cn_artist"), QStringLiteral("Ann"));
        EXPECT_EQ(get(0, "cn_title"), QStringLiteral("One"));
        EXPECT_EQ(get(0, "cn_remix"), QStringLiteral("Club Mix"));
        EXPECT_EQ(get(0, "cn_subtitle"), QStringLiteral("Part 1"));
        EXPECT_EQ(get(0, "cn_album"), QStringLiteral("First Album"));
        EXPECT_EQ(get(0, "cn_genre"), QStringLiteral("Pop"));
        // In the row, the track year 1998 wins over the album's 1999, while album.RelYear takes
        // 1999.
        EXPECT_EQ(number(0, "cn_year"), 1998);
        EXPECT_EQ(get(0, "cn_composer"), QStringLiteral("Track Composer"));
        EXPECT_EQ(get(1, "cn_composer"), QStringLiteral("Album Composer")) << "a track without one takes the album's";
        EXPECT_EQ(get(1, "cn_albumartist"), QString::fromLatin1(c.albumArtist));
        EXPECT_EQ(number(1, "cn_currenttrack"), 2);
        EXPECT_EQ(get(1, "cn_title"), QStringLiteral("Two"));
        EXPECT_EQ(get(1, "cn_publisher"), QStringLiteral("Label A"));
        EXPECT_EQ(get(1, "cn_catalognr"), QStringLiteral("CAT-1"));
        EXPECT_EQ(get(2, "cn_title"), QStringLiteral("t2")) << "a row beyond the tracks stays";
        EXPECT_EQ(get(2, "cn_publisher"), QString());

        EXPECT_EQ(album.Album, QStringLiteral("First Album"));
        EXPECT_EQ(album.AlbumArtist, QString::fromLatin1(c.albumArtist));
        EXPECT_EQ(album.Publisher, QStringLiteral("Label A"));
        EXPECT_EQ(album.CatalogNumber, QStringLiteral("CAT-1"));
        EXPECT_EQ(album.ReleaseType, c.releaseType);
        EXPECT_EQ(album.RelYear, 1999);
        EXPECT_EQ(album.Genre, QStringLiteral("kept")) << "album values the document does not give stay";
    }
}

// None of these documents holds an album: unparsable text, a cut-off document, an empty string, an
// ERROR root, a format-2 artist root, and a format-1 artist with no albums. Each must make
// PopulateFromXML return false and leave both the album data and the rows as they were.
TEST_F(GridImport, PluginDocumentWithoutAnAlbumWritesNothing)
{
    const char* documents[] = {
        "this is not XML",
        "<xmldata><artist name=\"x\"",
        "",
        "<ERROR><message>no such album</message></ERROR>",
        "<artist><framework-version>2</framework-version><name>Duo</name></artist>",
        "<xmldata><artist name=\"Solo\"/></xmldata>",
    };
    addRows(2);
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        TStaticAlbumData album;
        // Sentinel values that any partial write would overwrite.
        album.Album = QStringLiteral("before");
        album.ReleaseType = 7;
        EXPECT_FALSE(frame->PopulateFromXML(QString::fromUtf8(document), album));
        EXPECT_EQ(album.Album, QStringLiteral("before"));
        EXPECT_EQ(album.ReleaseType, 7);
        EXPECT_EQ(get(0, "cn_title"), QStringLiteral("t0"));
        EXPECT_EQ(get(1, "cn_artist"), QString());
    }
    // After all the failures no override cursor remains, so every failing path takes down any busy
    // cursor the import set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The existing row is unchecked, so the appended row's Checked state must come from AddCUEItem.
// That row also shows that earlier rows are kept.
TEST_F(GridImport, CUEItemAppendsACheckedRowWithItsTexts)
{
    addColumns({ "cn_currcd", "cn_totalcd" });
    addRows(1, TRowCheck::Unchecked);
    TCUEItem item;
    item.Artist = QStringLiteral("Ann");
    item.Title = QStringLiteral("Song");
    item.Offset = 60.5;
    item.SongLength = 120.25;
    item.CurrentCD = 2;
    item.TotalCDs = 3;
    // Even with manual change tracking on, the cells AddCUEItem writes are expected to read as
    // unchanged.
    frame->Model()->SetChangedByMode(TChangedByCommand::cbcManual);
    frame->AddCUEItem(item, QStringLiteral("Album"), QStringLiteral("Mix"), QStringLiteral("Sub"), QStringLiteral("Pop"));
    ASSERT_EQ(frame->Model()->rowCount(), 2);
    EXPECT_EQ(frame->Model()->Node(1).Check, TRowCheck::Checked);
    EXPECT_EQ(number(1, "cn_index"), 2);
    const std::pair<const char*, const char*> texts[] = { { "cn_artist", "Ann" }, { "cn_title", "Song" },
        { "cn_album", "Album" }, { "cn_remix", "Mix" }, { "cn_subtitle", "Sub" }, { "cn_genre", "Pop" } };
    for (const auto& [field, value] : texts)
        EXPECT_EQ(get(1, field), QString::fromLatin1(value)) << field;
    EXPECT_DOUBLE_EQ(frame->GetContentDouble(QStringLiteral("cn_startofs"), 1), 60.5);
    // The end offset is derived: Offset 60.5 plus SongLength 120.25 gives 180.75.
    EXPECT_DOUBLE_EQ(frame->GetContentDouble(QStringLiteral("cn_endofs"), 1), 180.75);
    EXPECT_DOUBLE_EQ(frame->GetContentDouble(QStringLiteral("cn_lengthd"), 1), 120.25);
    EXPECT_EQ(number(1, "cn_currcd"), 2);
    EXPECT_EQ(number(1, "cn_totalcd"), 3);
    EXPECT_EQ(frame->Model()->ChangedBy(1, column("cn_artist")), TChangedByCommand::cbcUnchanged);
    EXPECT_EQ(get(0, "cn_title"), QStringLiteral("t0")) << "the rows before stay";
}

// Starting from six rows shows that TestPopulateAudioData replaces rows rather than appending.
// Both passes must end with exactly four rows, all checked when checkboxes is true and otherwise
// with no check state at all (None, not Unchecked).
TEST_F(GridImport, TestAudioDataReplacesTheRowsWithFourTracks)
{
    addColumns({ "cn_length", "cn_path", "cn_filename", "cn_currenttrack", "cn_totaltracks" });
    addRows(6);
    for (const bool checkboxes : { true, false }) {
        frame->TestPopulateAudioData(checkboxes);
        ASSERT_EQ(frame->Model()->rowCount(), 4);
        EXPECT_EQ(frame->GetCheckedCount(), checkboxes ? 4 : 0);
        EXPECT_EQ(frame->Model()->Node(0).Check, checkboxes ? TRowCheck::Checked : TRowCheck::None);
        EXPECT_EQ(get(3, "cn_filename"), QStringLiteral("track04.cda"));
        EXPECT_EQ(get(0, "cn_title"), QStringLiteral("track01"));
        EXPECT_EQ(number(2, "cn_currenttrack"), 3);
        EXPECT_EQ(number(2, "cn_totaltracks"), 4);
        // shown reads the display text, so the length is checked as formatted minutes and seconds.
        EXPECT_EQ(shown(1, "cn_length"), QStringLiteral("02:03"));
        EXPECT_FALSE(get(1, "cn_path").isEmpty());
    }
}

// Only rows whose node has no PUID get a background in the PUID column, and only after marking is
// switched on.
TEST_F(GridImport, RowsWithoutPUIDAreMarkedOnRequest)
{
    addColumns({ "cn_puid" });
    addRows(2);
    frame->Model()->Node(1).PUID = QStringLiteral("abc");
    const auto background = [this](int ARow) { return cell(ARow, "cn_puid").data(Qt::BackgroundRole); };
    EXPECT_FALSE(background(0).isValid());
    frame->SetMarkItemsWithoutPUID(true);
    EXPECT_TRUE(background(0).isValid());
    EXPECT_FALSE(background(1).isValid());
}

// The same text as valid UTF-8 and with a single Latin-1 byte decodes to one string. Valid UTF-8
// is taken as it is, and otherwise the bytes are read as Latin-1.
TEST(FreeDBRecordText, Utf8WhenValidElseLatin1)
{
    EXPECT_EQ(TTagEditorFrame::DecodeFreeDBRecord("DTITLE=Bj\xC3\xB6rk"), QStringLiteral("DTITLE=Bj\u00f6rk"));
    EXPECT_EQ(TTagEditorFrame::DecodeFreeDBRecord("DTITLE=Bj\xF6rk"), QStringLiteral("DTITLE=Bj\u00f6rk"));
}

// The snapshot is expected to follow fields, not column positions. Dropping the first column
// shifts every later column left by one, yet restore still brings back row 0's artist and row 1's
// snapshot title "t1".
TEST_F(GridImport, RestoreDataFollowsFieldIdsAfterAColumnChange)
{
    addRows(2);
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Original"), 0);
    frame->StoreOriginalData();
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Changed"), 0);
    frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("Changed"), 1);

    // The first column goes, a new one comes at the end.
    std::vector<TGridColumn> columns = frame->Model()->Columns();
    const QString dropped = columns.front().Hint;
    columns.erase(columns.begin());
    TGridColumn composer;
    composer.Hint = QStringLiteral("cn_composer");
    columns.push_back(composer);
    ASSERT_TRUE(frame->Model()->SetColumns(columns));
    // Guards the setup: if the dropped column were artist or title, the restore checks below would
    // prove nothing.
    ASSERT_NE(dropped, QStringLiteral("cn_artist"));
    ASSERT_NE(dropped, QStringLiteral("cn_title"));
    // cn_composer had no column when the snapshot was taken, so its value lies outside the
    // snapshot and stays.
    frame->SetContent(QStringLiteral("cn_composer"), QStringLiteral("Kept"), 0);

    frame->RestoreData();
    EXPECT_EQ(get(0, "cn_artist"), QStringLiteral("Original"));
    EXPECT_EQ(get(1, "cn_title"), QStringLiteral("t1"));
    EXPECT_EQ(get(0, "cn_composer"), QStringLiteral("Kept"));

    // A row added after the snapshot keeps its cells.
    addRows(1);
    frame->RestoreData();
    EXPECT_EQ(get(2, "cn_title"), QStringLiteral("t2"));
}

TEST_F(GridImport, CountsAndSummaries)
{
    // Two checked rows and one unchecked row; GetCheckedCount counts only the checked ones.
    addRows(2, TRowCheck::Checked);
    addRows(1, TRowCheck::Unchecked);
    EXPECT_EQ(frame->GetCheckedCount(), 2);

    EXPECT_FALSE(frame->GetSameArtist()) << "no artist at all";
    frame->ApplyContentToColumn(QStringLiteral("Same"), QStringLiteral("cn_artist"));
    EXPECT_TRUE(frame->GetSameArtist());
    // Changing only the third, unchecked row breaks GetSameArtist, so unchecked rows take part in
    // the comparison.
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Other"), 2);
    EXPECT_FALSE(frame->GetSameArtist());

    frame->ApplyContentToColumn(QStringLiteral("Album"), QStringLiteral("cn_album"));
    frame->SetContent(QStringLiteral("cn_album"), QStringLiteral("Second"), 1);
    // Without a selection the first row's album is returned; with row 1 selected, its album
    // "Second" is returned.
    EXPECT_EQ(frame->GetSelectedAlbum(), QStringLiteral("Album")) << "no selection: the first row";
    selectRows({1}, "cn_title");
    EXPECT_EQ(frame->GetSelectedAlbum(), QStringLiteral("Second"));
    EXPECT_EQ(frame->GetSelectedArtist(), QStringLiteral("Same"));

    // A zero given to ApplyContentToColumnInt leaves the cells empty instead of writing "0".
    frame->ApplyContentToColumnInt(0, QStringLiteral("cn_year"));
    EXPECT_EQ(get(0, "cn_year"), QString()) << "zero writes nothing";
    // The track columns are added only now and are empty. CorrectFreeDBTrackNumbers must therefore
    // derive both numbers from row positions: row 2 gets 3, and every total is the row count, 3.
    for (const char* field : {"cn_currenttrack", "cn_totaltracks"}) {
        TGridColumn column;
        column.Hint = QString::fromLatin1(field);
        frame->Model()->AddColumn(column);
    }
    frame->CorrectFreeDBTrackNumbers();
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_currenttrack"), 2), 3);
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_totaltracks"), 0), 3);
}

// Drive number 4096 is expected to be rejected with a logged message, and both rows stay.
TEST_F(GridImport, CDImportWithoutTheDriveLogsAndKeepsTheRows)
{
    addRows(2);
    StartJournal();
    // The journal's file name is taken while it runs so that the log can be read back after
    // StopJournal.
    const QString journal = LogJournal() ? LogJournal()->fileName() : QString();
    frame->PopulateFromAudioCDTOC(4096, true);
    StopJournal(0);
    EXPECT_EQ(frame->Model()->rowCount(), 2);
    EXPECT_EQ(get(1, "cn_title"), QStringLiteral("t1"));
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("CDRIP: Drive: 4096 drive is invalid.")));
}

// Builds a disc image and a CUE sheet, makes the sheet the only CD drive, and imports its table of
// contents once with checkboxes and once without.
TEST_F(GridImport, CDImportOfADiscImageAddsItsAudioTracks)
{
    addColumns({ "cn_length", "cn_path", "cn_filename", "cn_currenttrack", "cn_totaltracks" });
    vlktest::TempDir dir;
    // Two audio tracks of 200 s and 4 s, then a data track; the image is sparse.
    constexpr qint64 kSector = 2352;
    QFile bin(dir.file(QStringLiteral("disc.bin")));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    // At 75 sectors of 2352 bytes per second, 200 s is 15000 sectors, 4 s is 300, and the 3 s data
    // track is 225. The file is sized to 15525 sectors without writing any data.
    ASSERT_TRUE(bin.resize((200 * 75 + 4 * 75 + 3 * 75) * kSector));
    bin.close();
    const QString cue = dir.file(QStringLiteral("disc.cue"));
    // INDEX positions are minutes:seconds:frames. Track 2 starts at 03:20:00 = 200 s and track 3
    // at 03:24:00 = 204 s, which gives track lengths of 200 s and 4 s.
    ASSERT_TRUE(vlktest::writeFileBytes(cue, "FILE \"disc.bin\" BINARY\n"
                                             "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                             "  TRACK 02 AUDIO\n    INDEX 01 03:20:00\n"
                                             "  TRACK 03 MODE1/2352\n    INDEX 01 03:24:00\n"));
    setCdDriveDevicesForTesting({ cue.toLocal8Bit() });
    // The guard empties the drive list when the test ends, even after a failed ASSERT, so later
    // tests see no drive.
    const auto restore = qScopeGuard([] { setCdDriveDevicesForTesting({}); });

    for (const bool checkboxes : { true, false }) {
        SCOPED_TRACE(checkboxes);
        // Three fresh rows are added on each pass and the import replaces them. A count of 2 on
        // both passes shows that nothing accumulates.
        addRows(3);
        StartJournal();
        const QString journal = LogJournal() ? LogJournal()->fileName() : QString();
        frame->PopulateFromAudioCDTOC(0, checkboxes);
        StopJournal(0);

        ASSERT_EQ(frame->Model()->rowCount(), 2) << "the rows before are replaced; the data track gets none";
        EXPECT_EQ(frame->GetCheckedCount(), checkboxes ? 2 : 0);
        EXPECT_EQ(shown(0, "cn_length"), QStringLiteral("03:20"));
        EXPECT_EQ(shown(1, "cn_length"), QStringLiteral("00:04"));
        EXPECT_EQ(frame->CDDrive(), cue);
        EXPECT_EQ(get(1, "cn_path"), cue);
        EXPECT_EQ(get(1, "cn_filename"), QStringLiteral("track02.cda"));
        EXPECT_EQ(get(1, "cn_title"), QStringLiteral("track02"));
        EXPECT_EQ(number(1, "cn_currenttrack"), 2);
        // The total counts all three tracks, the data track included, even though only two rows
        // exist.
        EXPECT_EQ(number(0, "cn_totaltracks"), 3);
        if (checkboxes)
            proptest::saveScreenshot(*frame, QStringLiteral("grid-cd-import"));

        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(f.readAll());
        // The log must name the drive, the track count and the first track's length, plus the
        // messages showing that the third track's stream failed and it was left out as not audio.
        for (const QString& line : { QStringLiteral("CDRIP: Drive: ") + cue, QStringLiteral("CDRIP: TotalTracks: 3"),
                 QStringLiteral("CDRIP: Length of track: 200"), QStringLiteral("BASS_CD_StreamCreate error: 17"),
                 QStringLiteral("The track is not an audio track."), QStringLiteral("CDRip: Track not added: 2") })
            EXPECT_TRUE(log.contains(line)) << line.toStdString();
    }
}

// A CUE sheet with a FILE line but no TRACK is expected to read as a drive with no disc. The
// import logs that and keeps both rows.
TEST_F(GridImport, CDImportWithoutADiscLogsAndKeepsTheRows)
{
    vlktest::TempDir dir;
    // A sheet without tracks reads as a drive without a disc.
    const QString cue = dir.file(QStringLiteral("disc.cue"));
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file(QStringLiteral("disc.bin")), QByteArray(10 * 2352, 0)));
    ASSERT_TRUE(vlktest::writeFileBytes(cue, "FILE \"disc.bin\" BINARY\n"));
    setCdDriveDevicesForTesting({ cue.toLocal8Bit() });
    const auto restore = qScopeGuard([] { setCdDriveDevicesForTesting({}); });
    addRows(2);
    StartJournal();
    const QString journal = LogJournal() ? LogJournal()->fileName() : QString();
    frame->PopulateFromAudioCDTOC(0, true);
    StopJournal(0);
    EXPECT_EQ(frame->Model()->rowCount(), 2);
    EXPECT_EQ(get(1, "cn_title"), QStringLiteral("t1"));
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("There is no CD in the drive.")));
}

// LoadColumns must refuse text that is not a layout, a layout cut to its first 20 bytes, and a
// missing file. Each time the columns stay as captured before.
TEST_F(GridImport, LoadColumnsKeepsTheColumnsWhenTheLayoutIsRefused)
{
    auto hints = [this] {
        QStringList list;
        for (const TGridColumn& c : frame->Model()->Columns())
            list << c.Hint;
        return list;
    };
    TColumnLayout layout = TColumnLayoutFile::Capture(*frame);
    const QStringList before = hints();
    auto write = [](const QByteArray& ABytes) {
        QFile f(TVLKGlobal::ColumnsFilename());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
    };
    for (const QByteArray& bad : {QByteArray("not a layout"), TColumnLayoutFile::Write(layout).left(20)}) {
        write(bad);
        EXPECT_FALSE(frame->LoadColumns());
        EXPECT_EQ(hints(), before);
    }
    QFile::remove(TVLKGlobal::ColumnsFilename());
    EXPECT_FALSE(frame->LoadColumns());
    EXPECT_EQ(hints(), before);

    // A good layout with one column less is taken.
    const TColumnLayout full = layout;
    // A layout with one column less is accepted, but Positions must then list 0..n-1 for the n
    // remaining columns, because the old list still held the dropped column's index.
    layout.Columns.pop_back();
    layout.Positions.clear();
    for (int i = 0; i < int(layout.Columns.size()); ++i)
        layout.Positions.push_back(i);
    write(TColumnLayoutFile::Write(layout));
    EXPECT_TRUE(frame->LoadColumns());
    EXPECT_EQ(hints(), before.mid(0, before.size() - 1));
    // Number columns are right-aligned, texts keep theirs.
    write(TColumnLayoutFile::Write(full));
    ASSERT_TRUE(frame->LoadColumns());
    frame->Model()->AppendRow(TRowCheck::None);
    // The year cell's horizontal alignment must be right. A text column such as artist gives no
    // alignment value at all.
    EXPECT_EQ(cell(0, "cn_year").data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
        Qt::AlignRight);
    EXPECT_FALSE(cell(0, "cn_artist").data(Qt::TextAlignmentRole).isValid());
}

} // namespace
