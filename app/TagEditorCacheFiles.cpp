// Tag caches for the checked rows of a job file list, with album-level values over the rows'.
#include "app/TagEditorFrame.h"

#include "foundation/ToolFileList.h"
#include "foundation/VLKException.h"
#include "foundation/VLKGlobal.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/facade/V2DataTypes.h"
#include "uikit/UISeams.h"

namespace {

constexpr quint32 kCachePadding = 2048;

// Album values replace the row's values only when set. Empty texts, a ReleaseType of -1 and a year
// of 0 or less leave the row's values standing.
void applyAlbumData(const TStaticAlbumData& AAlbum, TDRVAudioFile& AF)
{
    // Pairs of an album value and the setter that stores it, walked by the loop below.
    const std::pair<const QString&, void (TDRVAudioFile::*)(const QString&)> texts[] = {
        { AAlbum.Album, &TDRVAudioFile::SetAlbum },
        { AAlbum.AlbumSubtitle, &TDRVAudioFile::SetAlbumSubtitle },
        { AAlbum.AlbumArtist, &TDRVAudioFile::SetAlbumArtist },
        { AAlbum.Genre, &TDRVAudioFile::SetGenre },
        { AAlbum.Publisher, &TDRVAudioFile::SetPublisher },
        { AAlbum.CatalogNumber, &TDRVAudioFile::SetCatalogNumber },
        { AAlbum.AlbumArtistSO, &TDRVAudioFile::SetAlbumArtistSortOrder },
        { AAlbum.AlbumSO, &TDRVAudioFile::SetAlbumSortOrder },
    };
    for (const auto& [value, setter] : texts)
        if (!value.isEmpty())
            (AF.*setter)(value);
    if (AAlbum.ReleaseType != -1)
        AF.SetReleaseType(TReleaseType(AAlbum.ReleaseType));
    // Only the year is set on the date; the row's recording date is left as it was.
    if (AAlbum.RelYear > 0) {
        TDRVAudioFileDateRecord date;
        date.Year = AAlbum.RelYear;
        AF.SetReleaseDate(date);
    }
}

} // namespace

void TTagEditorFrame::ApplyRowToAudioFile(int ARow, TDRVAudioFile& AF) const
{
    const auto text = [this, ARow](const char* AField) { return GetContent(QLatin1String(AField), ARow); };
    // An empty cell reads 0 and a field without a column -1; neither is a number to store, and the
    // facade would keep them as they are ("-1" as the track, 255 as the rating).
    const auto number = [this, ARow, &AF](const char* AField, void (TDRVAudioFile::*ASetter)(int)) {
        const qint32 value = GetContentInt(QLatin1String(AField), ARow);
        if (value > 0)
            (AF.*ASetter)(value);
    };
    // Text setters get whatever the cell holds, empty cells included.
    AF.SetArtist(text("cn_artist"));
    AF.SetTitle(text("cn_title"));
    AF.SetRemix(text("cn_remix"));
    AF.SetSubTitle(text("cn_subtitle"));
    AF.SetAlbum(text("cn_album"));
    AF.SetGenre(text("cn_genre"));
    // A year above 0 sets both the release date and the recording date, with only the year filled
    // in.
    const qint32 year = GetContentInt(QStringLiteral("cn_year"), ARow);
    if (year > 0) {
        TDRVAudioFileDateRecord date;
        date.Year = year;
        AF.SetReleaseDate(date);
        AF.SetRecordingDate(date);
    }
    AF.SetComment(text("cn_comment"));
    number("cn_currcd", &TDRVAudioFile::SetCurrentCD);
    number("cn_totalcd", &TDRVAudioFile::SetTotalCD);
    number("cn_currenttrack", &TDRVAudioFile::SetCurrentTrack);
    number("cn_totaltracks", &TDRVAudioFile::SetTotalTrack);
    AF.SetAlbumSubtitle(text("cn_albumsubtitle"));
    AF.SetAlbumArtist(text("cn_albumartist"));
    AF.SetCatalogNumber(text("cn_catalognr"));
    AF.SetPublisher(text("cn_publisher"));
    AF.SetISRC(text("cn_isrc"));
    AF.SetComposer(text("cn_composer"));
    AF.SetCopyright(text("cn_copyright"));
    AF.SetEncodedBy(text("cn_encodedby"));
    AF.SetConductor(text("cn_conductor"));
    number("cn_rating", &TDRVAudioFile::SetRating);
    // Release type follows the number rule: 0 or less is not stored.
    const qint32 releaseType = GetContentInt(QStringLiteral("cn_reltype"), ARow);
    if (releaseType > 0)
        AF.SetReleaseType(TReleaseType(releaseType));
}

int TTagEditorFrame::CreateCacheFiles(
    const TToolFileList& AExternalFileList, const TStaticAlbumData* AStaticAlbumData)
{
    // item counts checked rows and indexes the file list, so the kth checked row gets the kth
    // file's cache names and unchecked rows use no slot.
    int item = 0;
    int written = 0;
    for (int row = 0; row < FModel->rowCount(); ++row) {
        if (FModel->Node(row).Check != TRowCheck::Checked)
            continue;
        // Stops at the first checked row beyond the list. The log reports all checked rows against
        // the list size.
        if (item >= AExternalFileList.Count()) {
            TVLKGlobal::AddToLog(QStringLiteral("Tag caches: more checked rows (%1) than files in the list "
                                                "(%2); the rows beyond the list get none")
                                     .arg(GetCheckedCount())
                                     .arg(AExternalFileList.Count()));
            break;
        }
        const int index = item++;
        try {
            TDRVAudioFile file(false, false, false);
            file.SetPaddingSize(kCachePadding);
            // Starts from a file object without tags, then applies the row's values.
            file.InvalidateTags(true, true, false, false, false);
            ApplyRowToAudioFile(row, file);
            // Album data is applied after the row, so set album values win over the row's.
            if (AStaticAlbumData)
                applyAlbumData(*AStaticAlbumData, file);
            // The ID3v2 and ID3v1 caches are written under the file list's names for this index.
            file.SaveID3v2CacheAsFile(AExternalFileList.GetID3v2CacheFilename(index), true);
            file.SaveID3v1CacheAsFile(AExternalFileList.GetID3v1CacheFilename(index), false, false);
            ++written;
        } catch (const EVLKException& e) {
            vlk::ui::ShowMessageBox(this, QString(), e.message(), QMessageBox::Information, QMessageBox::Ok);
        } catch (const std::exception& e) {
            vlk::ui::ShowMessageBox(
                this, QString(), QString::fromLocal8Bit(e.what()), QMessageBox::Information, QMessageBox::Ok);
        }
    }
    // Counts only rows whose two saves both finished without an exception; it can be less than the
    // checked count.
    return written;
}
