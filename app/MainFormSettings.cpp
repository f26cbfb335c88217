/*
 * Loads and saves the main window's settings through one table of SettingKey entries, each binding
 * a stored key to a field of a TMainFormValues. Loading forces each integer into its range or back
 * to the key's default, and saving writes the keys in the same table order. The column layout
 * lives in its own file: it is read with a size limit and parsed, an unreadable copy is kept
 * aside, and the defaults stand in for a missing or bad file. Saving goes through a
 * write-and-rename plan. The captions of the twelve default columns always come from the active
 * language, numbered from 1 in table order.
 */
#include "app/MainFormSettings.h"
#include "foundation/ReadLimited.h"

#include "app/ColumnLayout.h"
#include "app/KeepAside.h"
#include "engine/OutputFormats.h"
#include "app/TagEditorFrame.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/FileRewrite.h"
#include "foundation/VLKGlobal.h"

#include <QFile>

#include <vector>

namespace {

struct DefaultColumn {
    const char* Field;
    int Width;
};

// The position in this array is the column's caption number minus one, so reordering it changes
// which column text each default column gets; cn_index is 40 wide and the rest are 100.
constexpr DefaultColumn kDefaultColumns[] = { { "cn_index", 40 }, { "cn_startofs", 100 }, { "cn_endofs", 100 },
    { "cn_lengthd", 100 }, { "cn_artist", 100 }, { "cn_title", 100 }, { "cn_subtitle", 100 }, { "cn_remix", 100 },
    { "cn_album", 100 }, { "cn_genre", 100 }, { "cn_comment", 100 }, { "cn_year", 100 } };

// The caption of default column ANumber (from 1) in the active language.
QString defaultCaption(int ANumber, const QString& AField)
{
    // Without a global object the raw field name becomes the caption, for example "cn_artist".
    return VLKGlobal ? VLKGlobal->TM()->ColumnString(ANumber) : AField;
}

// A stored integer inside [AMin, AMax], else the store's own default for the key.
int boundedInteger(const TACRegistryUnit& AReg, const QString& AKey, int AMin, int AMax)
{
    // Every range in the settings table starts at 0 or above, so the sentinel -1 read for a
    // missing key always fails the test and takes the fallback. For example, a stored AS_Volume of
    // 300 lies outside 0..255 and also reads as the default.
    const int value = AReg.GetInteger(AKey, -1);
    if (value >= AMin && value <= AMax)
        return value;
    const TRegValueItem* fallback = AReg.DefaultItem(AKey);
    // A key with no registered default gives AMin, so a bad WMA_Frequency would become 8000.
    return fallback ? fallback->Value.toInt() : AMin;
}

} // namespace

namespace {

// One stored key and where its value lives: load and save walk the same table, so the order of
// saving and the ranges of loading are written once.
struct SettingKey {
    const char* Key;
    // Type decides which one of Text, Number and Flag is set; the other two stay null, and Min and
    // Max only matter for integers.
    enum Kind { String, Integer, Boolean } Type;
    int Min = 0;
    int Max = 0;
    QString* Text = nullptr;
    int* Number = nullptr;
    bool* Flag = nullptr;
};

// The entries point into V, so the table is only valid while V lives; load and save each build it
// on the object they are filling or reading.
std::vector<SettingKey> settingKeys(TMainFormValues& V)
{
    using K = SettingKey;
    // The braces fill the fields in declaration order, so text sets only the fifth field (Text),
    // number sets Number, and flag sets Flag.
    const auto text = [](const char* key, QString& v) { return K { key, K::String, 0, 0, &v }; };
    const auto number = [](const char* key, int& v, int min, int max) { return K { key, K::Integer, min, max, nullptr, &v }; };
    const auto flag = [](const char* key, bool& v) { return K { key, K::Boolean, 0, 0, nullptr, nullptr, &v }; };
    return {
        text("SaveToFolder", V.SaveToFolder),
        number("ActiveEncoderType", V.ActiveEncoderType, 0, TVLKMainFormSettings::EncoderTypeCount() - 1),
        flag("OutputToSameFolder", V.OutputToSameFolder),
        flag("AS_ShowWaveForm", V.ShowWaveForm),
        number("AS_Volume", V.Volume, 0, 255),
        flag("PostAnalyse", V.PostAnalyse),
        flag("MP3_EncodeInCBR", V.FMP3Settings.EncodeInCBR),
        number("MP3_CBRPreset", V.FMP3Settings.CBRPreset, 0, 5),
        number("MP3_VBRPreset", V.FMP3Settings.VBRPreset, 0, 4),
        flag("MP3_UseMP3Gain", V.FMP3Settings.UseMP3Gain),
        flag("MP3_UseTrackGain", V.FMP3Settings.UseMP3TrackGain),
        flag("MP3_VerboseGain", V.FMP3Settings.VerboseMP3Gain),
        number("FLAC_Compression", V.FFLACSettings.FLACCompression, 0, 8),
        flag("FLAC_UseFLACGain", V.FFLACSettings.UseFLACGain),
        flag("FLAC_VerboseGain", V.FFLACSettings.VerboseFLACGain),
        number("MPC_Quality", V.FMPCSettings.Quality, 0, 4),
        number("OGG_Quality", V.FOggSettings.OggQuality, 0, 10),
        flag("OGG_UseVorbisGain", V.FOggSettings.UseVorbisGain),
        flag("OGG_UseTrackGain", V.FOggSettings.UseVorbisTrackGain),
        flag("OGG_VerboseGain", V.FOggSettings.VerboseVorbisGain),
        number("WAVPACK_Quality", V.FWAVPackSettings.Quality, 0, 1),
        flag("WAVPACK_UseVolumeGain", V.FWAVPackSettings.UseWVPackGain),
        flag("WAVPACK_UseTrackGain", V.FWAVPackSettings.UseWVPackTrackGain),
        flag("WAVPACK_VerboseGain", V.FWAVPackSettings.VerboseWVPackGain),
        number("WMA_Frequency", V.FWMASettings.Frequency, 8000, 192000),
        number("WMA_Channels", V.FWMASettings.Channels, 1, 8),
        flag("WMA_EncodeInCBR", V.FWMASettings.IsCBR),
        number("WMA_CBRBitrate", V.FWMASettings.CBRBitrate, 1, 1536),
        number("WMA_VBRBitrate", V.FWMASettings.VBRBitrate, 0, 100),
        number("AAC_VBRQuality", V.FAACSettings.VBRQuality, 0, 10),
        number("MP4_VBRQuality", V.FMP4Settings.VBRQuality, 0, 10),
        number("M4A_VBRQuality", V.FM4ASettings.VBRQuality, 0, 10),
        flag("AS_CapitalizeWords", V.UseCapitalizer),
    };
}

} // namespace

TEncoderMode TMainFormValues::EncoderMode() const
{
    // An index outside the list gives a null format and therefore emUnknown.
    const TOutputFormat* format = OutputFormatAt(ActiveEncoderType);
    return format ? format->Mode : emUnknown;
}

TEncodeParams TMainFormValues::EncodeSettings(TEncoderMode AMode) const
{
    // Every per-format record is copied whatever AMode is; AMode only tells the run which record
    // to use.
    TEncodeParams params;
    params.EncoderMode = AMode;
    params.MP3EncodeParams = FMP3Settings;
    params.FLACEncodeParams = FFLACSettings;
    params.MPCEncodeParams = FMPCSettings;
    params.OggEncodeParams = FOggSettings;
    params.WAVPackEncodeParams = FWAVPackSettings;
    params.WMAEncodeParams = FWMASettings;
    params.AACEncodeParams = FAACSettings;
    params.MP4EncodeParams = FMP4Settings;
    params.M4AEncodeParams = FM4ASettings;
    return params;
}

int TVLKMainFormSettings::EncoderTypeCount()
{
    return int(OutputFormats().size());
}

TMainFormValues TVLKMainFormSettings::LoadSettings()
{
    TMainFormValues values;
    // Without a global object the member initialisers stand, for example ActiveEncoderType 3 and
    // Volume 127.
    if (!VLKGlobal)
        return values;
    const TACRegistryUnit& reg = *VLKGlobal->Reg();
    // The table was built on values itself, so each case writes straight into the result.
    for (const SettingKey& k : settingKeys(values)) {
        const QString key = QString::fromLatin1(k.Key);
        switch (k.Type) {
        case SettingKey::String:
            *k.Text = reg.GetString(key);
            break;
        case SettingKey::Integer:
            *k.Number = boundedInteger(reg, key, k.Min, k.Max);
            break;
        case SettingKey::Boolean:
            *k.Flag = reg.GetBoolean(key);
            break;
        }
    }
    // The album-gain flags are not stored: they are the other choice of the track-gain flags.
    values.FMP3Settings.UseMP3AlbumGain = !values.FMP3Settings.UseMP3TrackGain;
    values.FOggSettings.UseVorbisAlbumGain = !values.FOggSettings.UseVorbisTrackGain;
    values.FWAVPackSettings.UseWVPackAlbumGain = !values.FWAVPackSettings.UseWVPackTrackGain;
    return values;
}

bool TVLKMainFormSettings::SaveSettings(const TMainFormValues& AValues, TTagEditorFrame& AFrame)
{
    if (VLKGlobal) {
        TACRegistryUnit& reg = *VLKGlobal->Reg();
        // The copy exists because the table needs non-const fields; it is only read from here.
        TMainFormValues values = AValues;
        for (const SettingKey& k : settingKeys(values)) {
            const QString key = QString::fromLatin1(k.Key);
            switch (k.Type) {
            case SettingKey::String:
                reg.SetString(key, *k.Text);
                break;
            case SettingKey::Integer:
                reg.SetInteger(key, *k.Number);
                break;
            case SettingKey::Boolean:
                reg.SetBoolean(key, *k.Flag);
                break;
            }
        }
    }
    // The grid's text values are stored before the layout is written and the result is held first,
    // so both steps run even when one fails, and the answer is true only when both succeed. This
    // part runs even without a global object.
    const bool stored = AFrame.StoreTextualContents();
    return SaveColumnLayout(AFrame) && stored;
}

void TVLKMainFormSettings::CreateDefaultColumns(TTagEditorFrame& AFrame)
{
    std::vector<TGridColumn> columns;
    // Numbering from 1 matches the caption numbers that defaultCaption passes to ColumnString.
    int number = 1;
    for (const DefaultColumn& d : kDefaultColumns) {
        TGridColumn c;
        c.Hint = QString::fromLatin1(d.Field);
        c.Text = defaultCaption(number, c.Hint);
        c.Width = d.Width;
        c.Options = coVisible | coResizable | coDraggable;
        columns.push_back(c);
        ++number;
    }
    TColumnLayout layout;
    layout.Columns = std::move(columns);
    // Identity positions 0..11 show the columns in the table's order.
    for (qint32 i = 0; i < qint32(layout.Columns.size()); ++i)
        layout.Positions.push_back(i);
    TColumnLayoutFile::Apply(AFrame, layout);
}

void TVLKMainFormSettings::LoadColumnLayout(TTagEditorFrame& AFrame, const QString& AFilename)
{
    const QString name = AFilename.isEmpty() ? TVLKGlobal::ColumnsFilename() : AFilename;
    QFile file(name);
    // A missing file is the normal first run: defaults are used and nothing is logged.
    if (!file.exists()) {
        CreateDefaultColumns(AFrame);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        TVLKGlobal::AddToLog(QStringLiteral("%1 could not be opened: %2").arg(name, file.errorString()));
        CreateDefaultColumns(AFrame);
        return;
    }
    // The largest valid layout is far below this; a bigger file is damaged and not read whole.
    constexpr qint64 kLargestLayout = 1 << 20;
    const QByteArray bytes = vlk::readAtMost(file, kLargestLayout);
    file.close();
    QString reason;
    std::optional<TColumnLayout> layout;
    // The read is capped at the limit, so a result longer than kLargestLayout can only come from
    // an oversized file, which is rejected without parsing.
    if (bytes.size() > kLargestLayout)
        reason = QStringLiteral("larger than any layout");
    else
        layout = TColumnLayoutFile::Read(bytes, &reason);
    if (!layout) {
        // The bad file is renamed before the defaults take effect, so a later save of the defaults
        // does not overwrite it.
        KeepUnreadableFileAside(name, reason);
        CreateDefaultColumns(AFrame);
        return;
    }
    TColumnLayoutFile::Apply(AFrame, *layout);
    // This runs after Apply so the active language's captions replace the ones restored from the
    // file.
    CaptionDefaultColumns(AFrame);
}

void TVLKMainFormSettings::CaptionDefaultColumns(TTagEditorFrame& AFrame)
{
    TTagEditorModel* model = AFrame.Model();
    for (int number = 1; number <= int(std::size(kDefaultColumns)); ++number) {
        const QString field = QString::fromLatin1(kDefaultColumns[number - 1].Field);
        const int column = model->FindColumnByField(field);
        // A default column the stored layout does not hold gives -1 and is skipped, so a layout
        // without cn_year just loses that caption.
        if (column >= 0)
            model->setHeaderData(column, Qt::Horizontal, defaultCaption(number, field), Qt::DisplayRole);
    }
}

bool TVLKMainFormSettings::SaveColumnLayout(const TTagEditorFrame& AFrame, const QString& AFilename)
{
    const QString name = AFilename.isEmpty() ? TVLKGlobal::ColumnsFilename() : AFilename;
    QString error;
    // The frame's current layout is captured, turned into file contents and written through a
    // one-entry rewrite plan; on failure the error text explains why in the log.
    if (!FileRewrite::Apply(name, FileRewrite::Plan().Add(TColumnLayoutFile::Write(TColumnLayoutFile::Capture(AFrame))), {}, &error)) {
        TVLKGlobal::AddToLog(QStringLiteral("The column layout could not be saved to %1: %2").arg(name, error));
        return false;
    }
    return true;
}
