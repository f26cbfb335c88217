// ReplayGain values as numbers, and their copies into the ID3v2 tag.

#include "taglib/facade/DRVAudioFile.h"

#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using FT = TDRVAudioFileFileTypes;

namespace {

// Keys under which the values are looked up in the Vorbis comment, the ID3v2 TXXX frames and the
// APEv2 tag, and copied unchanged by MapReplayGain.
const QString TrackGainKey = QStringLiteral("REPLAYGAIN_TRACK_GAIN");
const QString TrackPeakKey = QStringLiteral("REPLAYGAIN_TRACK_PEAK");
const QString AlbumGainKey = QStringLiteral("REPLAYGAIN_ALBUM_GAIN");
const QString AlbumPeakKey = QStringLiteral("REPLAYGAIN_ALBUM_PEAK");
const QString NormCommentDescription = QStringLiteral("iTunNORM");

// A gain louder than this is no value any tool writes.
constexpr double MaximumGain = 100.0;
// The iTunNORM fields are 16-bit loudness figures; the top one is kept free.
constexpr double MaximumNormValue = 65534.0;

// Numbers are written with "." whatever the user's locale: QString::number never consults it.
QString formatNumber(double AValue)
{
    return QString::number(AValue, 'g', 15);
}

} // namespace

// Returns 0 both for "no value" and for text that cannot be read, so callers cannot tell these
// apart from a real 0 dB gain. For gains, a trailing "dB" (any case, spaces allowed before it) is
// dropped. Commas become points. Text that is empty, not a finite number, or a gain above
// MaximumGain gives 0. Peaks have no upper limit. Example: " -7,5 dB" becomes "-7.5" and returns
// -7.5.
double TDRVAudioFile::ParseReplayGainText(const QString& AText, bool AIsGain)
{
    QString text = AText.trimmed();
    if (AIsGain)
        text.remove(QRegularExpression(QStringLiteral("\\s*dB$"), QRegularExpression::CaseInsensitiveOption));
    // Tools of every locale write either decimal point; QString::toDouble reads only ".".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    if (AIsGain && value > MaximumGain)
        return 0;
    return value;
}

// OGG and FLAC are read only from the Vorbis comment. Every other kind tries the ID3v2 TXXX frame
// first and falls back to APEv2 when there is no ID3v2 tag, no such frame, or the frame is empty.
QString TDRVAudioFile::ReplayGainText(const QString& AKey) const
{
    if (FActiveFileType == FT::aftOGG || FActiveFileType == FT::aftFLAC)
        return FVorbisTag->GetContentByKey(AKey);
    QString text;
    if (FID3v2Tag->Exists())
        if (const TDRVID3v2TXXXWXXXField* frame = FID3v2Tag->ID3v2Iterator()->FindTXXXFrame(AKey))
            text = frame->Content();
    if (text.isEmpty() && FAPEv2Tag->Exists())
        text = FAPEv2Tag->GetContentByKey(AKey);
    return text;
}

// Each of the four getters reads the raw text and parses it, so an absent or unreadable value
// reads as 0.
double TDRVAudioFile::ReplayTrackGain()
{
    return ParseReplayGainText(ReplayGainText(TrackGainKey), true);
}
double TDRVAudioFile::ReplayAlbumGain()
{
    return ParseReplayGainText(ReplayGainText(AlbumGainKey), true);
}
double TDRVAudioFile::ReplayTrackPeak()
{
    return ParseReplayGainText(ReplayGainText(TrackPeakKey), false);
}
double TDRVAudioFile::ReplayAlbumPeak()
{
    return ParseReplayGainText(ReplayGainText(AlbumPeakKey), false);
}

// True only when a TXXX frame under the upper-case key exists, whatever its content; a frame that
// holds empty or unreadable text still counts.
bool TDRVAudioFile::ID3v2TrackGain() const
{
    return FID3v2Tag->Exists() && FID3v2Tag->ID3v2Iterator()->FindTXXXFrame(TrackGainKey);
}
bool TDRVAudioFile::ID3v2TrackPeak() const
{
    return FID3v2Tag->Exists() && FID3v2Tag->ID3v2Iterator()->FindTXXXFrame(TrackPeakKey);
}
bool TDRVAudioFile::ID3v2AlbumGain() const
{
    return FID3v2Tag->Exists() && FID3v2Tag->ID3v2Iterator()->FindTXXXFrame(AlbumGainKey);
}
bool TDRVAudioFile::ID3v2AlbumPeak() const
{
    return FID3v2Tag->Exists() && FID3v2Tag->ID3v2Iterator()->FindTXXXFrame(AlbumPeakKey);
}

// Copies the stored text as it is, not reparsed, so a "dB" suffix or a comma survives. Album
// values go before track values, and empty ones are skipped.
void TDRVAudioFile::MapReplayGain()
{
    for (const QString& key : { AlbumGainKey, AlbumPeakKey, TrackGainKey, TrackPeakKey }) {
        const QString text = ReplayGainText(key);
        if (!text.isEmpty())
            AddTXXXItemToID3v2List(key, text);
    }
}

// factor = 10^(-gain/10), scaled by 1000 for the first pair and 2500 for the second, rounded,
// clamped to [0, 65534] and written as 8 upper-case hex digits. Example: a gain of -10 gives
// factor 10, so 10000 → "00002710" and 25000 → "000061A8". The other six fields are fixed, and the
// text begins with a space.
QString TDRVAudioFile::GetITunNORMText(double AGain)
{
    const double factor = std::pow(10.0, -AGain / 10.0);
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    const auto field = [&](double AScale) {
        const double value = std::min(std::nearbyint(AScale * factor), MaximumNormValue);
        return QStringLiteral("%1").arg(quint32(std::max(value, 0.0)), 8, 16, QLatin1Char('0')).toUpper();
    };
    const QString v1 = field(1000.0);
    const QString v2 = field(2500.0);
    return QStringLiteral(" %1 %1 %2 %2 00024CA8 00024CA8 00007FFF 00007FFF 00024CA8 00024CA8").arg(v1, v2);
}

// Each of the four values is written only when it parses to non-zero and no TXXX frame under its
// upper-case key exists yet; new frames use lower-case names. Returns whether anything was added.
bool TDRVAudioFile::ConvertReplayGainToID3v2(bool AWriteNORM)
{
    bool added = false;
    const double trackGain = ReplayTrackGain();
    if (trackGain != 0 && !ID3v2TrackGain()) {
        AddTXXXItemToID3v2List(QStringLiteral("replaygain_track_gain"), formatNumber(trackGain));
        if (AWriteNORM)
            AddCOMMItemToID3v2List(NormCommentDescription, GetITunNORMText(trackGain));
        added = true;
    }
    const double trackPeak = ReplayTrackPeak();
    if (trackPeak != 0 && !ID3v2TrackPeak()) {
        AddTXXXItemToID3v2List(QStringLiteral("replaygain_track_peak"), formatNumber(trackPeak));
        added = true;
    }
    const double albumGain = ReplayAlbumGain();
    if (albumGain != 0 && !ID3v2AlbumGain()) {
        AddTXXXItemToID3v2List(QStringLiteral("replaygain_album_gain"), formatNumber(albumGain));
        // The album gain's iTunNORM comment is added only when FindCOMMFrame finds none under the
        // album gain key; the track gain's comment has no such check.
        if (AWriteNORM && !FID3v2Tag->ID3v2Iterator()->FindCOMMFrame(AlbumGainKey))
            AddCOMMItemToID3v2List(NormCommentDescription, GetITunNORMText(albumGain));
        added = true;
    }
    const double albumPeak = ReplayAlbumPeak();
    if (albumPeak != 0 && !ID3v2AlbumPeak()) {
        AddTXXXItemToID3v2List(QStringLiteral("replaygain_album_peak"), formatNumber(albumPeak));
        added = true;
    }
    return added;
}
