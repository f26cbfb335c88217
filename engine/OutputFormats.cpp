/*
 * Holds a fixed table with one entry per output format and answers every format question from it:
 * lookups by mode or by list index, and the encoder command line for a destination. Each entry
 * pairs constant facts (name, extension, default program, gain tool) with function pointers that
 * read the matching settings record out of TEncodeParams. AAC, MP4 and M4A share their program,
 * argument and text functions, which pick their record by EncoderMode through aacRecord. The
 * table's order is the list index, so moving an entry changes what a stored index means.
 */
#include "engine/OutputFormats.h"

#include "engine/EncodeThread.h"
#include "platform/audio/ProgramOutput.h"

#include <array>

namespace {

// Custom options are split like a command line, so several options typed as one text become
// separate arguments.
QStringList options(const QString& AText)
{
    return splitCommandLine(AText);
}

// Chooses the settings record by mode; emToAAC and any other mode fall through to AACEncodeParams.
const TAACEncodeParams& aacRecord(const TEncodeParams& AParams)
{
    if (AParams.EncoderMode == emToMP4)
        return AParams.MP4EncodeParams;
    return AParams.EncoderMode == emToM4A ? AParams.M4AEncodeParams : AParams.AACEncodeParams;
}

// Placeholders for entries without an encoder program; noGain gives a request whose Use is false,
// so no gain step runs.
QString none(const TEncodeParams&)
{
    return {};
}

QStringList noArguments(const TEncodeParams&, const QString&, int)
{
    return {};
}

TReplayGainRequest noGain(const TEncodeParams&)
{
    return {};
}

// The "-" makes lame read the WAV from standard input, and the destination follows as the output
// file.
QStringList mp3Arguments(const TEncodeParams& AParams, const QString& ADestination, int)
{
    const TMP3EncodeParams& r = AParams.MP3EncodeParams;
    QString text = r.CustomLameParams;
    if (text.isEmpty())
        text = r.LamePreset.isEmpty() ? GetLameArguments(r) : r.LamePreset;
    return options(text) << QStringLiteral("-") << ADestination;
}

QStringList flacArguments(const TEncodeParams& AParams, const QString& ADestination, int)
{
    const TFLACEncodeParams& r = AParams.FLACEncodeParams;
    // flac's "-f" allows replacing an existing destination, and the trailing "-" reads the audio
    // from standard input.
    const QString text = r.CustomString.isEmpty() ? QStringLiteral("-%1").arg(r.FLACCompression) : r.CustomString;
    return options(text) << QStringLiteral("-f") << QStringLiteral("-o") << ADestination << QStringLiteral("-");
}

QStringList oggArguments(const TEncodeParams& AParams, const QString& ADestination, int)
{
    const TOggEncodeParams& r = AParams.OggEncodeParams;
    // With no custom text, OggQuality 4 gives "-q 4"; the output option comes before the "-"
    // input.
    const QString text = r.CustomString.isEmpty() ? QStringLiteral("-q %1").arg(r.OggQuality) : r.CustomString;
    return options(text) << QStringLiteral("-o") << ADestination << QStringLiteral("-");
}

QStringList mpcArguments(const TEncodeParams& AParams, const QString& ADestination, int)
{
    // Without --overwrite the encoder may stop and ask on its standard input, which is the audio.
    const TMPCEncodeParams& r = AParams.MPCEncodeParams;
    // Custom options get "-" appended; the options from GetMPCArguments are used as they come.
    const QStringList quality
        = r.CustomString.isEmpty() ? options(GetMPCArguments(r)) : options(r.CustomString) << QStringLiteral("-");
    return QStringList { QStringLiteral("--overwrite") } + quality << ADestination;
}

QStringList wavPackArguments(const TEncodeParams& AParams, const QString& ADestination, int)
{
    const TWAVPackEncodeParams& r = AParams.WAVPackEncodeParams;
    const QStringList quality = r.CustomString.isEmpty() ? options(GetWAVPackArguments(r))
                                                         : options(r.CustomString) << QStringLiteral("-");
    // The output option goes last, after either set of quality options.
    return quality + QStringList { QStringLiteral("-o"), ADestination };
}

QStringList aacArguments(const TEncodeParams& AParams, const QString& ADestination, int ASourceRate)
{
    const TAACEncodeParams& r = aacRecord(AParams);
    // ffmpeg prints errors only, replaces an existing destination, and reads a WAV stream from
    // standard input.
    QStringList args = { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
        QStringLiteral("wav"), QStringLiteral("-i"), QStringLiteral("-") };
    args += options(r.CustomString.isEmpty() ? GetAACArguments(r) : r.CustomString);
    // Raw AAC is written with the ADTS muxer; no container, so no time scale is needed.
    if (AParams.EncoderMode == emToAAC)
        return args << QStringLiteral("-f") << QStringLiteral("adts") << ADestination;
    // A time scale of the sample rate lets the edit list count samples exactly.
    args << QStringLiteral("-movie_timescale") << QString::number(ASourceRate);
    // MP4 uses the "mp4" muxer and M4A the "ipod" one; both take the time scale set just before.
    return args << QStringLiteral("-f") << (AParams.EncoderMode == emToMP4 ? QStringLiteral("mp4") : QStringLiteral("ipod"))
                << ADestination;
}

QString aacText(const TEncodeParams& AParams)
{
    // The table name, "AAC", "MP4" or "M4A", goes into the settings line; a mode without an entry
    // gives an empty name.
    const TOutputFormat* format = OutputFormat(AParams.EncoderMode);
    return GetAACSettingsText(aacRecord(AParams), format ? QString::fromLatin1(format->Name) : QString());
}

QString aacProgram(const TEncodeParams& AParams)
{
    return aacRecord(AParams).FAACLocation;
}

// Musepack's encoder refuses every other rate.
constexpr int kMPCRates[] = { 32000, 37800, 44100, 48000 };

// In the order of the main window's list, which the stored "ActiveEncoderType" index counts in.
const std::array<TOutputFormat, 10> kFormats = { {
    { emToAAC, "AAC", ".aac", "ffmpeg", "", TReplayGainFormat::MP3, false, false, aacProgram,
        aacArguments, aacText, noGain, {} },
    { emToFLAC, "FLAC", ".flac", "flac", "metaflac", TReplayGainFormat::FLAC, true, true,
        [](const TEncodeParams& p) { return p.FLACEncodeParams.FLACLocation; }, flacArguments,
        [](const TEncodeParams& p) { return GetFLACSettingsText(p.FLACEncodeParams); },
        [](const TEncodeParams& p) {
            // FLAC's request always asks for track gain; only Use and the tool path come from the
            // settings.
            const TFLACEncodeParams& r = p.FLACEncodeParams;
            return TReplayGainRequest { r.UseFLACGain, r.MetaFlacPath, true };
        }, {} },
    { emToM4A, "M4A", ".m4a", "ffmpeg", "", TReplayGainFormat::MP3, false, false, aacProgram,
        aacArguments, aacText, noGain, {} },
    { emToMP3, "MP3", ".mp3", "lame", "mp3gain", TReplayGainFormat::MP3, false, true,
        [](const TEncodeParams& p) { return p.MP3EncodeParams.LameLocation; }, mp3Arguments,
        [](const TEncodeParams& p) { return GetMP3SettingsText(p.MP3EncodeParams); },
        [](const TEncodeParams& p) {
            // UseMP3AlbumGain is not read here; the request's TrackGain is exactly
            // UseMP3TrackGain.
            const TMP3EncodeParams& r = p.MP3EncodeParams;
            return TReplayGainRequest { r.UseMP3Gain, r.MP3GainPath, r.UseMP3TrackGain };
        }, {} },
    { emToMP4, "MP4", ".mp4", "ffmpeg", "", TReplayGainFormat::MP3, false, false, aacProgram,
        aacArguments, aacText, noGain, {} },
    { emToMPC, "MPC", ".mpc", "mpcenc", "", TReplayGainFormat::MP3, false, false,
        [](const TEncodeParams& p) { return p.MPCEncodeParams.MPCEncLocation; }, mpcArguments,
        [](const TEncodeParams& p) { return GetMPCSettingsText(p.MPCEncodeParams); }, noGain, kMPCRates },
    { emToOgg, "Ogg Vorbis", ".ogg", "oggenc", "vorbisgain", TReplayGainFormat::Ogg, false,
        false, [](const TEncodeParams& p) { return p.OggEncodeParams.OggLocation; }, oggArguments,
        [](const TEncodeParams& p) { return GetOggSettingsText(p.OggEncodeParams); },
        [](const TEncodeParams& p) {
            const TOggEncodeParams& r = p.OggEncodeParams;
            return TReplayGainRequest { r.UseVorbisGain, r.VorbisGainPath, r.UseVorbisTrackGain };
        }, {} },
    { emToWAVE, "Wave", ".wav", "", "", TReplayGainFormat::MP3, true, false, none, noArguments,
        [](const TEncodeParams&) { return QStringLiteral("Wave"); }, noGain, {} },
    { emToWAVPack, "WAVPack", ".wv", "wavpack", "wvgain", TReplayGainFormat::WavPack, true,
        false, [](const TEncodeParams& p) { return p.WAVPackEncodeParams.WAVPackLocation; }, wavPackArguments,
        [](const TEncodeParams& p) { return GetWAVPackSettingsText(p.WAVPackEncodeParams); },
        [](const TEncodeParams& p) {
            const TWAVPackEncodeParams& r = p.WAVPackEncodeParams;
            return TReplayGainRequest { r.UseWVPackGain, r.WVPackGainPath, r.UseWVPackTrackGain };
        }, {} },
    { emToWMA, "WMA", ".wma", "", "", TReplayGainFormat::MP3, false, false, none, noArguments,
        // The decoder leaves out up to a block of 2048 frames at the start and the end.
        [](const TEncodeParams& p) { return GetWMASettingsText(p.WMAEncodeParams); }, noGain, {}, 2 * 2048 },
} };

} // namespace

// A view over the static table; valid for the whole program run.
std::span<const TOutputFormat> OutputFormats()
{
    return kFormats;
}

// A linear search over the ten entries; the first entry with the mode wins.
const TOutputFormat* OutputFormat(TEncoderMode AMode)
{
    for (const TOutputFormat& f : kFormats)
        if (f.Mode == AMode)
            return &f;
    return nullptr;
}

// For example, index 3 gives the MP3 entry, and 10 or -1 gives null.
const TOutputFormat* OutputFormatAt(int AIndex)
{
    return AIndex >= 0 && AIndex < int(kFormats.size()) ? &kFormats[size_t(AIndex)] : nullptr;
}

int OutputFormatIndex(TEncoderMode AMode)
{
    const TOutputFormat* f = OutputFormat(AMode);
    // The pointer difference is the list position; for example emToFLAC gives 1.
    return f ? int(f - kFormats.data()) : -1;
}

QStringList EncoderCommand(const TEncodeParams& AParams, const QString& ADestination, int ASourceRate)
{
    const TOutputFormat* f = OutputFormat(AParams.EncoderMode);
    // Wave and WMA have an empty Program text, so they get an empty command.
    if (!f || !*f->Program)
        return {};
    const QString configured = f->ConfiguredProgram(AParams);
    // An empty configured path falls back to the entry's name; for example, MP4 with no
    // FAACLocation looks up "ffmpeg".
    const QString program
        = configured.isEmpty() ? TEncodeThread::DefaultEncoderLocation(QString::fromLatin1(f->Program)) : configured;
    return QStringList { program } + f->Arguments(AParams, ADestination, ASourceRate);
}
