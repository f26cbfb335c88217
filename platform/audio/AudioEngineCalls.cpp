/*
 * Gives each BASS_ function a body that calls the AudioEngine method of the same name, in camel
 * case after the prefix, on AudioEngine::instance(), and returns its result unchanged. No state
 * lives here, so the engine's per-thread error code and its handle rules apply to these calls
 * exactly as they apply to the engine. Two overloads of BASS_Encode_Start differ only in taking
 * one command line or a list of program and arguments. BASS_Encode_StartAtRate reaches the
 * command-line method with its extra rate.
 */
#include "platform/audio/AudioEngine.h"

#include <utility>

// The calls as the rest of the program makes them: a thin layer over the one engine.

bool BASS_Init(int device, quint32 freq, quint32 flags, void* window, const void* classId)
{
    // Decoding does not depend on this call succeeding; a failure here only keeps channels from
    // being played.
    return AudioEngine::instance().init(device, freq, flags, window, classId);
}

bool BASS_Free()
{
    return AudioEngine::instance().free();
}

int BASS_ErrorGetCode()
{
    // The code belongs to the calling thread's last call, so it must be read on the thread that
    // made the failing call, before that thread calls the engine again.
    return AudioEngine::instance().errorGetCode();
}

QString BASS_ErrorGetDetail()
{
    return AudioEngine::instance().errorGetDetail();
}

QString BASS_ChannelGetDamage(quint32 handle)
{
    return AudioEngine::instance().channelGetDamage(handle);
}

qint64 BASS_ChannelGetPromisedLength(quint32 handle, quint32 mode)
{
    return AudioEngine::instance().channelGetPromisedLength(handle, mode);
}

quint32 BASS_PluginLoad(const QString& file, quint32 flags)
{
    return AudioEngine::instance().pluginLoad(file, flags);
}

quint32 BASS_GetConfig(quint32 option)
{
    return AudioEngine::instance().getConfig(option);
}

bool BASS_SetConfig(quint32 option, quint32 value)
{
    return AudioEngine::instance().setConfig(option, value);
}

quint32 BASS_StreamCreateFile(bool mem, const QString& file, quint64 offset, quint64 length, quint32 flags)
{
    return AudioEngine::instance().streamCreateFile(mem, file, offset, length, flags);
}

bool BASS_StreamFree(quint32 handle)
{
    return AudioEngine::instance().streamFree(handle);
}

bool BASS_ChannelPlay(quint32 handle, bool restart)
{
    return AudioEngine::instance().channelPlay(handle, restart);
}

bool BASS_ChannelPause(quint32 handle)
{
    return AudioEngine::instance().channelPause(handle);
}

bool BASS_ChannelStop(quint32 handle)
{
    return AudioEngine::instance().channelStop(handle);
}

quint32 BASS_ChannelIsActive(quint32 handle)
{
    return AudioEngine::instance().channelIsActive(handle);
}

qint64 BASS_ChannelGetLength(quint32 handle, quint32 mode)
{
    return AudioEngine::instance().channelGetLength(handle, mode);
}

qint64 BASS_ChannelGetPosition(quint32 handle, quint32 mode)
{
    return AudioEngine::instance().channelGetPosition(handle, mode);
}

bool BASS_ChannelSetPosition(quint32 handle, qint64 position, quint32 mode)
{
    // The rounding is to whole samples: for a 16-bit stereo channel, 4 bytes per sample, asking
    // for 1003 lands on 1000.
    return AudioEngine::instance().channelSetPosition(handle, position, mode);
}

qint64 BASS_ChannelSeconds2Bytes(quint32 handle, double seconds)
{
    // For example, at 44100 Hz 16-bit stereo, 1.5 s is 66150 samples of 4 bytes, so 264600 bytes.
    // 0.00001 s is 0.441 of a sample and rounds down to 0.
    return AudioEngine::instance().channelSeconds2Bytes(handle, seconds);
}

double BASS_ChannelBytes2Seconds(quint32 handle, qint64 bytes)
{
    return AudioEngine::instance().channelBytes2Seconds(handle, bytes);
}

quint32 BASS_ChannelGetLevel(quint32 handle)
{
    // To read it, take the low 16 bits for left and shift right by 16 for right. For example,
    // 0x40002000 is left 8192 and right 16384, a quarter and a half of 32768.
    return AudioEngine::instance().channelGetLevel(handle);
}

qint32 BASS_ChannelGetData(quint32 handle, void* buffer, quint32 length)
{
    // The count is whole samples, so for 16-bit stereo it is a multiple of 4: asking for 4099
    // bytes gives at most 4096.
    return AudioEngine::instance().channelGetData(handle, buffer, length);
}

bool BASS_ChannelGetInfo(quint32 handle, BASS_CHANNELINFO* info)
{
    return AudioEngine::instance().channelGetInfo(handle, info);
}

quint32 BASS_Encode_Start(quint32 channel, const QString& commandLine, quint32 flags, const void* proc, void* user)
{
    return AudioEngine::instance().encodeStart(channel, commandLine, flags, proc, user);
}

quint32 BASS_Encode_StartAtRate(quint32 channel, const QString& commandLine, quint32 flags, quint32 rate)
{
    // Null proc and user are passed because the command-line method takes no callbacks. The rate,
    // which plain BASS_Encode_Start leaves at 0 (the channel's own), comes from the caller.
    return AudioEngine::instance().encodeStart(channel, commandLine, flags, nullptr, nullptr, rate);
}

quint32 BASS_Encode_Start(quint32 channel, const QStringList& command, quint32 flags, quint32 rate,
                          EncoderStopRequest stop)
{
    // The stop request is taken by value and moved on. The engine uses it to cut short the wait
    // for the encoder program once it is set.
    return AudioEngine::instance().encodeStart(channel, command, flags, rate, std::move(stop));
}

bool BASS_Encode_SetChannel(quint32 encoder, quint32 channel)
{
    return AudioEngine::instance().encodeSetChannel(encoder, channel);
}

bool BASS_Encode_SetPaused(quint32 handle, bool paused)
{
    return AudioEngine::instance().encodeSetPaused(handle, paused);
}

bool BASS_Encode_Write(quint32 handle, const void* buffer, quint32 length)
{
    return AudioEngine::instance().encodeWrite(handle, buffer, length);
}

bool BASS_Encode_Stop(quint32 handle)
{
    return AudioEngine::instance().encodeStop(handle);
}

quint32 BASS_Encode_IsActive(quint32 handle)
{
    return AudioEngine::instance().encodeIsActive(handle);
}

quint32 BASS_WMA_EncodeOpenFile(quint32 freq, quint32 chans, quint32 flags, quint32 bitrate, const QString& file)
{
    return AudioEngine::instance().wmaEncodeOpenFile(freq, chans, flags, bitrate, file);
}

bool BASS_WMA_EncodeWrite(quint32 handle, const void* buffer, quint32 length)
{
    return AudioEngine::instance().wmaEncodeWrite(handle, buffer, length);
}

bool BASS_WMA_EncodeWriteFormat(quint32 handle, const void* buffer, quint32 length, quint32 freq, quint32 chans)
{
    return AudioEngine::instance().wmaEncodeWriteFormat(handle, buffer, length, freq, chans);
}

bool BASS_WMA_EncodeClose(quint32 handle)
{
    return AudioEngine::instance().wmaEncodeClose(handle);
}

const quint32* BASS_WMA_EncodeGetRates(quint32 freq, quint32 chans, quint32 flags)
{
    return AudioEngine::instance().wmaEncodeGetRates(freq, chans, flags);
}

quint32 BASS_CD_SetInterface(quint32 iface)
{
    return AudioEngine::instance().cdSetInterface(iface);
}

quint32 BASS_CD_StreamCreate(quint32 drive, quint32 track, quint32 flags)
{
    return AudioEngine::instance().cdStreamCreate(drive, track, flags);
}

bool BASS_CD_GetInfo(quint32 drive, BASS_CD_INFO* info)
{
    return AudioEngine::instance().cdGetInfo(drive, info);
}

qint32 BASS_CD_GetTracks(quint32 drive)
{
    return AudioEngine::instance().cdGetTracks(drive);
}

qint64 BASS_CD_GetTrackLength(quint32 drive, quint32 track)
{
    return AudioEngine::instance().cdGetTrackLength(drive, track);
}

qint32 BASS_CD_StreamGetTrack(quint32 handle)
{
    // For example, 0x00020005 is drive 2, track 5, both counted from 0.
    return AudioEngine::instance().cdStreamGetTrack(handle);
}

bool BASS_CD_Release(quint32 drive)
{
    return AudioEngine::instance().cdRelease(drive);
}
