/*
 * Drives playback of the source file through the BASS audio library and keeps the window's player
 * state in step with it. Most actions first re-read the channel's state through UpdatePlayerState,
 * since a stream can end without the window's doing. Positions are kept in seconds and turned into
 * byte offsets for each seek. When nothing plays, a start creates a fresh stream from the file,
 * while a click that does not start only stores the spot in FStoredMarkerPos, which the next play
 * and the cursor use.
 */
#include "app/VLKMainForm.h"

#include "app/TagEditorFrame.h"
#include "platform/audio/AudioEngine.h"

#include <QScrollBar>
#include <QSlider>

#include <algorithm>

void TVLKMainForm::UpdatePlayerState()
{
    // Any state other than playing or paused, stalled included, counts as stopped.
    switch (BASS_ChannelIsActive(FBASSStream)) {
    case BASS_ACTIVE_PLAYING: FVLKPlayerState = vlkPlaying; break;
    case BASS_ACTIVE_PAUSED: FVLKPlayerState = vlkPaused; break;
    default: FVLKPlayerState = vlkStopped; break;
    }
    // While playing the view follows the cursor by itself.
    ScrollBar1->setEnabled(FVLKPlayerState != vlkPlaying);
}

bool TVLKMainForm::IsPlayingOrPaused()
{
    UpdatePlayerState();
    return FVLKPlayerState == vlkPlaying || FVLKPlayerState == vlkPaused;
}

double TVLKMainForm::PlayPosition() const
{
    // An error position of -1 is clamped to 0 before conversion.
    return BASS_ChannelBytes2Seconds(FBASSStream, std::max<qint64>(0, BASS_ChannelGetPosition(FBASSStream, BASS_POS_BYTE)));
}

void TVLKMainForm::PlayFrom(bool AStart, double APosition)
{
    const double position = std::clamp(APosition, 0.0, std::max(0.0, FTotalLength));
    FStoredMarkerPos = 0;
    UpdatePlayerState();
    if (FVLKPlayerState == vlkPlaying || FVLKPlayerState == vlkPaused) {
        BASS_ChannelSetPosition(FBASSStream, BASS_ChannelSeconds2Bytes(FBASSStream, position), BASS_POS_BYTE);
        if (AStart)
            BASS_ChannelPlay(FBASSStream, false);
    } else if (AStart) {
        InitAudioEngine();
        // A new stream is created each time playback starts from stopped; with the autofree flag
        // BASS frees it once playback stops or ends.
        FBASSStream = BASS_StreamCreateFile(false, FSourceFilename, 0, 0, BASS_UNICODE | BASS_STREAM_AUTOFREE);
        BASS_ChannelSetPosition(FBASSStream, BASS_ChannelSeconds2Bytes(FBASSStream, position), BASS_POS_BYTE);
        BASS_ChannelPlay(FBASSStream, false);
    } else {
        // Not playing and not starting: the position only becomes the marker that the next play
        // and the cursor use.
        FStoredMarkerPos = position;
    }
    DrawPlayCursor();
}

void TVLKMainForm::PlayActionExecute()
{
    const int row = FirstSelectedRow();
    // A selected track's start takes precedence over the stored marker.
    PlayFrom(true, row >= 0 ? FTagEditorFrame->GetContentDouble(QStringLiteral("cn_startofs"), row) : FStoredMarkerPos);
}

void TVLKMainForm::PauseActionExecute()
{
    UpdatePlayerState();
    if (FVLKPlayerState == vlkPlaying)
        BASS_ChannelPause(FBASSStream);
    else if (FVLKPlayerState == vlkPaused)
        BASS_ChannelPlay(FBASSStream, false);
    UpdatePlayerState();
}

void TVLKMainForm::StopActionExecute()
{
    if (IsPlayingOrPaused())
        BASS_ChannelStop(FBASSStream);
    UpdatePlayerState();
    if (FWAVState == wsReady) {
        DrawWaveform();
        DrawPlayCursor();
    }
}

void TVLKMainForm::FFWActionExecute()
{
    UpdatePlayerState();
    if (FVLKPlayerState != vlkPlaying)
        return;
    // Five seconds on; at 58 s of a 60 s file, 63 s is past the end, so playback stops instead.
    const double t = PlayPosition() + 5;
    if (t > FTotalLength)
        BASS_ChannelStop(FBASSStream);
    else
        BASS_ChannelSetPosition(FBASSStream, BASS_ChannelSeconds2Bytes(FBASSStream, t), BASS_POS_BYTE);
    UpdatePlayerState();
}

void TVLKMainForm::RewActionExecute()
{
    UpdatePlayerState();
    if (FVLKPlayerState != vlkPlaying)
        return;
    const double t = std::max(0.0, PlayPosition() - 5);
    BASS_ChannelSetPosition(FBASSStream, BASS_ChannelSeconds2Bytes(FBASSStream, t), BASS_POS_BYTE);
}

void TVLKMainForm::TogglePlayPauseActionExecute()
{
    if (IsPlayingOrPaused())
        PauseActionExecute();
    else
        PlayActionExecute();
}

void TVLKMainForm::VolumeTrackBarChange()
{
    // A value of 255 gives 10000 and 128 gives 5019, by integer division.
    BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, quint32(VolumeTrackBar->value() * 10000 / 255));
}

void TVLKMainForm::PlayerTimerTimer()
{
    if (FSourceFilename.isEmpty() || FClosing)
        return;
    UpdatePlayerState();
    DrawPlayCursor();
}
