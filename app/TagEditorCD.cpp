// Rows from the audio tracks of a CD.
#include "app/TagEditorFrame.h"

#include "foundation/VLKGlobal.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/CdAudio.h"
#include "uikit/VirtualButtonTree.h"

#include <cmath>

namespace {

// Turns a BASS error code into the library's text for the log; any code not listed gets the
// catch-all text.
QString explanation(int ACode)
{
    switch (ACode) {
    case 1: return QStringLiteral("There is insufficient memory.");
    case 6:
        return QStringLiteral("The sample format is not supported by the device/drivers. If the stream is more than "
                              "stereo or the BASS_SAMPLE_FLOAT flag is used, it could be that they are not supported.");
    case 8: return QStringLiteral("BASS_Init has not been successfully called.");
    case 12: return QStringLiteral("There is no CD in the drive.");
    case 13: return QStringLiteral("track is invalid.");
    case 14: return QStringLiteral("A stream using this drive already exists.");
    case 17: return QStringLiteral("The track is not an audio track.");
    case 20:
        return QStringLiteral("The BASS_CD_SUBCHANNEL and BASS_CD_C2ERRORS flags cannot be used without the "
                              "BASS_STREAM_DECODE flag or with the BASS_SAMPLE_FLOAT flag. See BASS_CD_StreamCreateEx.");
    case 23: return QStringLiteral("drive is invalid.");
    case 37:
        return QStringLiteral("Reading sub-channel data and/or C2 error info is not supported by the drive, or a read "
                              "offset is in effect. In case of the latter, see BASS_CD_StreamCreateEx.");
    case 42:
        return QStringLiteral("The specified SPEAKER flags are invalid. The device/drivers do not support them, they "
                              "are attempting to assign a stereo stream to a mono speaker or 3D functionality is enabled.");
    default: return QStringLiteral("Some other mystery problem!");
    }
}

// CD audio: 44100 Hz, 16 bit, two channels.
constexpr double kBytesPerSecond = 176400.0;
constexpr quint32 kDecodeUnicode = 0x80200000;

} // namespace

void TTagEditorFrame::PopulateFromAudioCDTOC(int ADrive, bool ACheckboxes)
{
    BASS_CD_INFO info;
    const QList<QByteArray> devices = cdDriveDevices();
    // The index must fall within the device list and BASS must report info for it. Otherwise the
    // log gets the invalid-drive text and the rows are left untouched.
    if (ADrive < 0 || ADrive >= devices.size() || !BASS_CD_GetInfo(quint32(ADrive), &info)) {
        TVLKGlobal::AddToLog(QStringLiteral("CDRIP: Drive: %1 %2").arg(ADrive).arg(explanation(23)));
        return;
    }
    // Drives have no letters here: the device path names the drive.
    FCDDrive = QString::fromLocal8Bit(devices.at(ADrive));
    TVLKGlobal::AddToLog(QStringLiteral("CDRIP: Drive: ") + FCDDrive);
    const qint32 count = BASS_CD_GetTracks(quint32(ADrive));
    TVLKGlobal::AddToLog(QStringLiteral("CDRIP: TotalTracks: %1").arg(count));
    // A negative count is BASS's failure result; its error code is logged as text.
    if (count < 0) {
        // No disc: the rows stay as they were.
        TVLKGlobal::AddToLog(explanation(BASS_ErrorGetCode()));
        // The drive is released on this early exit as well as at the end.
        BASS_CD_Release(quint32(ADrive));
        return;
    }
    // Rows are cleared only once a track count is known, so a failed read keeps the old rows.
    FModel->Clear();
    for (qint32 track = 0; track < count; ++track) {
        bool audio = false;
        // Each track is probed by opening a decode stream. It counts as audio only when the stream
        // opens and its track query does not return -1. The stream is freed at once, since only
        // the probe's result is used.
        const quint32 stream = BASS_CD_StreamCreate(quint32(ADrive), quint32(track), kDecodeUnicode);
        if (stream != 0) {
            audio = BASS_CD_StreamGetTrack(stream) != -1;
            if (!audio)
                TVLKGlobal::AddToLog(QStringLiteral("BASS_CD_StreamGetTrack error: %1").arg(BASS_ErrorGetCode()));
            BASS_StreamFree(stream);
        } else {
            const int code = BASS_ErrorGetCode();
            TVLKGlobal::AddToLog(QStringLiteral("BASS_CD_StreamCreate error: %1").arg(code));
            TVLKGlobal::AddToLog(explanation(code));
        }
        // Skipped tracks still take their number: if track 2 is skipped, the next row is track 3.
        if (!audio) {
            TVLKGlobal::AddToLog(QStringLiteral("CDRip: Track not added: %1").arg(track));
            continue;
        }
        const int row = FModel->AppendRow(ACheckboxes ? TRowCheck::Checked : TRowCheck::None);
        // Bytes are turned into rounded whole seconds: 35,280,000 bytes / 176,400 = 200 s; 176,500
        // bytes gives 1.0006, so 1 s.
        const qint32 seconds = qint32(std::lround(double(BASS_CD_GetTrackLength(quint32(ADrive), quint32(track))) / kBytesPerSecond));
        SetContent(QStringLiteral("cn_length"), double(seconds), row);
        SetContent(QStringLiteral("cn_path"), FCDDrive, row);
        // Track index 2 gives "track03.cda" and title "track03": one-based, two zero-padded
        // digits.
        SetContent(QStringLiteral("cn_filename"), QStringLiteral("track%1.cda").arg(track + 1, 2, 10, QLatin1Char('0')), row);
        SetContent(QStringLiteral("cn_title"), QStringLiteral("track%1").arg(track + 1, 2, 10, QLatin1Char('0')), row);
        SetContent(QStringLiteral("cn_currenttrack"), qint32(track + 1), row);
        // The total is the drive's count, which includes tracks skipped as not audio.
        SetContent(QStringLiteral("cn_totaltracks"), qint32(count), row);
        TVLKGlobal::AddToLog(QStringLiteral("CDRIP: Length of track: %1").arg(seconds));
    }
    BASS_CD_Release(quint32(ADrive));
    // The view is repainted once, after all rows are filled.
    FVST->viewport()->update();
}
