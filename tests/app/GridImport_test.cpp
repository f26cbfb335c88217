#include "GridTestSupport.h"

#include "foundation/Logger.h"

#include <QFile>

using gridtest::GridFrame;

namespace {

class GridImport : public GridFrame {
protected:
    void addRows(int ACount, TRowCheck ACheck = TRowCheck::Checked)
    {
        for (int i = 0; i < ACount; ++i) {
            const int row = frame->Model()->AppendRow(ACheck);
            frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("t%1").arg(row), row);
        }
    }
    QString get(int ARow, const char* AField) const { return frame->GetContent(QString::fromLatin1(AField), ARow); }
};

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

TEST(FreeDBRecordText, Utf8WhenValidElseLatin1)
{
    EXPECT_EQ(TTagEditorFrame::DecodeFreeDBRecord("DTITLE=Bj\xC3\xB6rk"), QStringLiteral("DTITLE=Bj\u00f6rk"));
    EXPECT_EQ(TTagEditorFrame::DecodeFreeDBRecord("DTITLE=Bj\xF6rk"), QStringLiteral("DTITLE=Bj\u00f6rk"));
}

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
    ASSERT_NE(dropped, QStringLiteral("cn_artist"));
    ASSERT_NE(dropped, QStringLiteral("cn_title"));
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
    addRows(2, TRowCheck::Checked);
    addRows(1, TRowCheck::Unchecked);
    EXPECT_EQ(frame->GetCheckedCount(), 2);

    EXPECT_FALSE(frame->GetSameArtist()) << "no artist at all";
    frame->ApplyContentToColumn(QStringLiteral("Same"), QStringLiteral("cn_artist"));
    EXPECT_TRUE(frame->GetSameArtist());
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Other"), 2);
    EXPECT_FALSE(frame->GetSameArtist());

    frame->ApplyContentToColumn(QStringLiteral("Album"), QStringLiteral("cn_album"));
    frame->SetContent(QStringLiteral("cn_album"), QStringLiteral("Second"), 1);
    EXPECT_EQ(frame->GetSelectedAlbum(), QStringLiteral("Album")) << "no selection: the first row";
    selectRows({1}, "cn_title");
    EXPECT_EQ(frame->GetSelectedAlbum(), QStringLiteral("Second"));
    EXPECT_EQ(frame->GetSelectedArtist(), QStringLiteral("Same"));

    frame->ApplyContentToColumnInt(0, QStringLiteral("cn_year"));
    EXPECT_EQ(get(0, "cn_year"), QString()) << "zero writes nothing";
    for (const char* field : {"cn_currenttrack", "cn_totaltracks"}) {
        TGridColumn column;
        column.Hint = QString::fromLatin1(field);
        frame->Model()->AddColumn(column);
    }
    frame->CorrectFreeDBTrackNumbers();
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_currenttrack"), 2), 3);
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_totaltracks"), 0), 3);
}

TEST_F(GridImport, CDImportWithoutTheDriveLogsAndKeepsTheRows)
{
    addRows(2);
    StartJournal();
    const QString journal = LogJournal() ? LogJournal()->fileName() : QString();
    frame->PopulateFromAudioCDTOC(4096, true);
    StopJournal(0);
    EXPECT_EQ(frame->Model()->rowCount(), 2);
    EXPECT_EQ(get(1, "cn_title"), QStringLiteral("t1"));
    QFile f(journal);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("CDRIP: Drive: 4096 drive is invalid.")));
}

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
    layout.Columns.pop_back();
    layout.Positions.clear();
    for (int i = 0; i < int(layout.Columns.size()); ++i)
        layout.Positions.push_back(i);
    write(TColumnLayoutFile::Write(layout));
    EXPECT_TRUE(frame->LoadColumns());
    EXPECT_EQ(hints(), before.mid(0, before.size() - 1));
}

} // namespace
