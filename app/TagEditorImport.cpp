// Filling the tag grid's rows from other sources, row snapshots and whole-column writes.
#include "app/TagEditorFrame.h"
#include "foundation/ReadLimited.h"

#include "app/ColumnLayout.h"
#include "engine/FreeDBParser.h"
#include "foundation/VLKGlobal.h"
#include "online/PluginXMLParserUnit.h"
#include "taglib/facade/V2DataTypes.h"
#include "uikit/VirtualButtonTree.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QItemSelectionModel>
#include <QStringDecoder>

QString TTagEditorFrame::DecodeFreeDBRecord(const QByteArray& ABytes)
{
    // The whole buffer is decoded as UTF-8 first. Any malformed sequence sets the decoder's error
    // flag, and the same bytes are then reread as ISO-8859-1. That encoding maps every byte to one
    // character, so the fallback cannot fail and nothing is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(ABytes);
    return utf8.hasError() ? QString::fromLatin1(ABytes) : text;
}

// Every row gets the record's album artist, album, year and genre, and the title at its own
// position. The track number is the row position plus one. The total is the number of titles, not
// rows. Example: with 12 rows and 10 titles, rows 11 and 12 keep their old title and get track
// numbers 11 and 12 with a total of 10.
void TTagEditorFrame::PopulateFromFreeDB(const QString& AData)
{
    TFreeDBParser parser;
    parser.Parse(AData);
    const QStringList& titles = parser.Titles();
    for (int row = 0; row < FModel->rowCount(); ++row) {
        // The writes go through SetContent, so an empty text or a year of 0 leaves the row's cell
        // as it was instead of clearing it.
        SetContent(QStringLiteral("cn_artist"), parser.AlbumArtist(), row);
        SetContent(QStringLiteral("cn_album"), parser.Album(), row);
        SetContent(QStringLiteral("cn_year"), qint32(parser.Year()), row);
        SetContent(QStringLiteral("cn_genre"), parser.Genre(), row);
        if (row < titles.size())
            SetContent(QStringLiteral("cn_title"), titles.at(row), row);
        SetContent(QStringLiteral("cn_currenttrack"), qint32(row + 1), row);
        SetContent(QStringLiteral("cn_totaltracks"), qint32(titles.size()), row);
    }
    FVST->viewport()->update();
}

bool TTagEditorFrame::PopulateFromXML(const QString& AData, TStaticAlbumData& AStaticAlbumData)
{
    std::unique_ptr<TPluginXMLParser> parser;
    {
        // The wait cursor is shown only while the document is parsed. The scope guard restores it
        // even when parsing throws, and the inner block ends before any row is written.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        parser = TPluginXMLParser::CreateWithContent(AData);
        parser->ProcessDocument();
    }
    // Only the first album is read. When there is none, neither the rows nor AStaticAlbumData
    // change.
    const TAlbumItem* album = parser->GetAlbum(0);
    if (!album)
        return false;
    // Tracks and rows are paired by position up to the shorter list. With 10 rows and 12 tracks,
    // tracks 11 and 12 are dropped. With 12 rows and 10 tracks, the last two rows are untouched.
    const int rows = std::min(FModel->rowCount(), album->TrackCount());
    for (int row = 0; row < rows; ++row) {
        const TTrackItem& track = album->TrackList.at(size_t(row));
        SetContent(QStringLiteral("cn_currenttrack"), qint32(track.TrackNumber), row);
        SetContent(QStringLiteral("cn_artist"), track.Artist, row);
        SetContent(QStringLiteral("cn_title"), track.Title, row);
        SetContent(QStringLiteral("cn_remix"), track.Remix, row);
        SetContent(QStringLiteral("cn_subtitle"), track.Subtitle, row);
        SetContent(QStringLiteral("cn_album"), track.Album, row);
        SetContent(QStringLiteral("cn_genre"), track.Genre, row);
        // An empty per-track album artist or composer falls back to the album's value, so one
        // album-level credit reaches every row.
        SetContent(QStringLiteral("cn_albumartist"), track.AlbumArtist.isEmpty() ? album->AlbumArtist : track.AlbumArtist, row);
        SetContent(QStringLiteral("cn_composer"), track.Composer.isEmpty() ? album->Composer : track.Composer, row);
        SetContent(QStringLiteral("cn_year"), qint32(track.RecordingYear), row);
        SetContent(QStringLiteral("cn_publisher"), album->Publisher, row);
        SetContent(QStringLiteral("cn_catalognr"), album->CatalogNumber, row);
    }
    // The album-level values are handed back whenever an album was found, even when the grid has
    // no rows to fill.
    AStaticAlbumData.Album = album->Title;
    AStaticAlbumData.AlbumArtist = album->AlbumArtist;
    AStaticAlbumData.Publisher = album->Publisher;
    AStaticAlbumData.ReleaseType = album->ReleaseType;
    AStaticAlbumData.CatalogNumber = album->CatalogNumber;
    AStaticAlbumData.RelYear = album->ReleaseYear;
    FVST->viewport()->update();
    return true;
}

void TTagEditorFrame::TestPopulateAudioData(bool ACheckboxes)
{
    // Existing rows are removed first. Each new row has a checked box only when ACheckboxes is
    // set, and names are padded to two digits, so track 3 becomes track03.cda.
    FModel->Clear();
    for (qint32 track = 1; track <= 4; ++track) {
        const int row = FModel->AppendRow(ACheckboxes ? TRowCheck::Checked : TRowCheck::None);
        SetContent(QStringLiteral("cn_length"), 123.0, row);
        SetContent(QStringLiteral("cn_path"), QStringLiteral("/dev/cdrom"), row);
        SetContent(QStringLiteral("cn_filename"), QStringLiteral("track%1.cda").arg(track, 2, 10, QLatin1Char('0')), row);
        SetContent(QStringLiteral("cn_title"), QStringLiteral("track%1").arg(track, 2, 10, QLatin1Char('0')), row);
        SetContent(QStringLiteral("cn_currenttrack"), track, row);
        SetContent(QStringLiteral("cn_totaltracks"), qint32(4), row);
    }
    FVST->viewport()->update();
}

void TTagEditorFrame::SetMarkItemsWithoutPUID(bool AValue)
{
    FModel->SetMarkItemsWithoutPUID(AValue);
    FVST->viewport()->update();
}

void TTagEditorFrame::CorrectFreeDBTrackNumbers()
{
    // Renumbers by row position and uses the row count as the total. Example: after a sort, 8 rows
    // get numbers 1 to 8, each with a total of 8.
    const int rows = FModel->rowCount();
    for (int row = 0; row < rows; ++row) {
        SetContent(QStringLiteral("cn_currenttrack"), qint32(row + 1), row);
        SetContent(QStringLiteral("cn_totaltracks"), qint32(rows), row);
    }
}

// The snapshot copies every row node and each column's field id in column order. RestoreData
// matches columns by these ids, so columns added, removed or moved in between still restore to the
// right cells.
void TTagEditorFrame::StoreOriginalData()
{
    FOriginalData.clear();
    for (int row = 0; row < FModel->rowCount(); ++row)
        FOriginalData.push_back(FModel->Node(row));
    FOriginalColumns.clear();
    for (const TGridColumn& column : FModel->Columns())
        FOriginalColumns.append(column.Hint);
}

void TTagEditorFrame::RestoreData()
{
    // Rows are paired by position up to the shorter count. Each current column finds its field in
    // the snapshot's list and takes the cell at that old position. Example: the snapshot has
    // [cn_title, cn_artist] and the grid now has [cn_artist, cn_album, cn_title]. Column 0 takes
    // old cell 1, column 2 takes old cell 0, and cn_album keeps its value.
    const int rows = std::min(FModel->rowCount(), int(FOriginalData.size()));
    const auto& columns = FModel->Columns();
    for (int row = 0; row < rows; ++row) {
        TVLQEditNode& node = FModel->Node(row);
        const TVLQEditNode& snapshot = FOriginalData.at(size_t(row));
        for (size_t column = 0; column < columns.size(); ++column) {
            const qsizetype from = FOriginalColumns.indexOf(columns.at(column).Hint);
            if (from < 0)
                continue;
            // Cells are made lazily: a missing one in the snapshot is an empty cell.
            const auto pick = [from](const auto& AVector) {
                using Value = typename std::decay_t<decltype(AVector)>::value_type;
                return size_t(from) < AVector.size() ? AVector.at(size_t(from)) : Value{};
            };
            // The row's vector is grown to reach the column, padded with default values, before
            // the cell is set.
            const auto put = [column](auto& AVector, auto AValue) {
                if (AVector.size() <= column)
                    AVector.resize(column + 1);
                AVector.at(column) = AValue;
            };
            put(node.Data, pick(snapshot.Data));
            put(node.OriginalData, pick(snapshot.OriginalData));
            put(node.ChangedBy, pick(snapshot.ChangedBy));
        }
    }
    // These cells were set directly on the nodes, not through the model's cell writer, so one
    // change signal covers the whole grid. The guard avoids building an index at row or column -1.
    if (FModel->rowCount() > 0 && !columns.empty())
        emit FModel->dataChanged(FModel->index(0, 0), FModel->index(FModel->rowCount() - 1, int(columns.size()) - 1));
    FVST->viewport()->update();
}

void TTagEditorFrame::ApplyContentToColumn(const QString& AContent, const QString& AColumn)
{
    // Every row gets the same value. An empty text is skipped by SetContent, so this cannot clear
    // a column.
    for (int row = 0; row < FModel->rowCount(); ++row)
        SetContent(AColumn, AContent, row);
    FVST->viewport()->update();
}

void TTagEditorFrame::ApplyContentToColumnInt(qint32 AContent, const QString& AColumn)
{
    // A value of 0 or less is skipped for every row, leaving the column unchanged.
    for (int row = 0; row < FModel->rowCount(); ++row)
        SetContent(AColumn, AContent, row);
    FVST->viewport()->update();
}

QString TTagEditorFrame::selectedOrFirst(const QString& AField) const
{
    // The first selected row in row order wins. Without a selection row 0 is used, and an empty
    // grid answers an empty string.
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty())
        return GetContent(AField, rows.first());
    return FModel->rowCount() > 0 ? GetContent(AField, 0) : QString();
}

QString TTagEditorFrame::GetSelectedAlbum() const
{
    return selectedOrFirst(QStringLiteral("cn_album"));
}

QString TTagEditorFrame::GetSelectedArtist() const
{
    return selectedOrFirst(QStringLiteral("cn_artist"));
}

int TTagEditorFrame::GetCheckedCount() const
{
    int count = 0;
    // Only rows marked Checked count; unchecked rows and rows without a box do not.
    for (int row = 0; row < FModel->rowCount(); ++row)
        if (FModel->Node(row).Check == TRowCheck::Checked)
            ++count;
    return count;
}

bool TTagEditorFrame::GetSameArtist() const
{
    QString artist;
    // Any row with an empty artist answers false at once, as does any artist that differs from the
    // first. An empty grid answers false because no artist was ever seen. Example: "A", "A", ""
    // gives false.
    for (int row = 0; row < FModel->rowCount(); ++row) {
        const QString value = GetContent(QStringLiteral("cn_artist"), row);
        if (value.isEmpty() || (!artist.isEmpty() && value != artist))
            return false;
        artist = value;
    }
    return !artist.isEmpty();
}

bool TTagEditorFrame::LoadColumns(const QString&)
{
    constexpr qint32 kAlignRight = 1;
    // The layout always comes from the global columns file name; the argument is ignored.
    const QString name = TVLKGlobal::ColumnsFilename();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        TVLKGlobal::AddToLog(QStringLiteral("%1 could not be opened: %2").arg(name, file.errorString()));
        return false;
    }
    // A valid layout is far smaller; a bigger file is damaged and not read whole.
    constexpr qint64 kLargestLayout = 1 << 20;
    const QByteArray bytes = vlk::readAtMost(file, kLargestLayout);
    // The reason starts as the size refusal text, and the same string is handed to the reader for
    // its own refusal. The log line therefore names whichever check failed.
    QString reason = QStringLiteral("larger than any layout");
    const std::optional<TColumnLayout> layout
        = bytes.size() > kLargestLayout ? std::nullopt : TColumnLayoutFile::Read(bytes, &reason);
    if (!layout) {
        TVLKGlobal::AddToLog(QStringLiteral("%1 not used: %2").arg(name, reason));
        return false;
    }
    TColumnLayout columns = *layout;
    // These numeric fields are set to right alignment (1) whatever the stored layout says, before
    // the layout is applied.
    static const QStringList numbers { QStringLiteral("cn_currenttrack"), QStringLiteral("cn_totaltracks"),
        QStringLiteral("cn_length"), QStringLiteral("cn_year"), QStringLiteral("cn_currcd"), QStringLiteral("cn_totalcd") };
    for (TGridColumn& column : columns.Columns)
        if (numbers.contains(column.Hint))
            column.Alignment = kAlignRight;
    TColumnLayoutFile::Apply(*this, columns);
    return true;
}
