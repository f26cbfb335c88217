#pragma once

#include "platform/audio/EncoderOutput.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

// The audio engine: decoding streams read block by block, playing streams, levels, encoders fed
// from a stream (a WAV file, or a program reading WAV data on its standard input), WMA files and
// audio CDs. Every call may come from any thread; the error of the last call on a thread is read
// with BASS_ErrorGetCode. Handles are never reused, so a call on a freed handle fails quietly.
//
// Positions and lengths count bytes of interleaved PCM at the file's own rate and channel count,
// 16-bit unless a deeper source is asked to keep its depth; they are exact: position 0 is the first sample a decode from the start gives, a seek
// lands on the very sample asked for, and the length is what a decode from the start gives.

constexpr quint32 BASS_UNICODE = 0x80000000u;    // accepted and ignored: names are QStrings
constexpr quint32 BASS_STREAM_DECODE = 0x200000u; // read with BASS_ChannelGetData, never played
constexpr quint32 BASS_STREAM_AUTOFREE = 0x40000u; // freed when stopped or played to the end
// With BASS_STREAM_DECODE: an integer source deeper than 16 bits decodes at its own depth, as
// packed 24-bit or 32-bit samples (BASS_ChannelGetInfo tells which); positions count those bytes.
constexpr quint32 BASS_STREAM_SOURCE_DEPTH = 0x1000000u;
constexpr quint32 BASS_ENCODE_PCM = 0x40u;        // the "command line" is a WAV file to write
constexpr quint32 BASS_ENCODE_AUTOFREE = 0x40000u; // stopped and freed with its channel
constexpr quint32 BASS_WMA_ENCODE_RATES_VBR = 0x10000u;
constexpr quint32 BASS_POS_BYTE = 0;

constexpr quint32 BASS_CONFIG_UPDATEPERIOD = 1; // ms between refills of playing buffers; 0 = none
constexpr quint32 BASS_CONFIG_GVOL_STREAM = 5;  // volume of every stream, 0 to 10000

constexpr quint32 BASS_ACTIVE_STOPPED = 0;
constexpr quint32 BASS_ACTIVE_PLAYING = 1;
constexpr quint32 BASS_ACTIVE_STALLED = 2;
constexpr quint32 BASS_ACTIVE_PAUSED = 3;

constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;   // the new channel's rate or channel count differ
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;     // playing needs BASS_Init; decoding does not
constexpr int BASS_ERROR_NOCD = 12;
constexpr int BASS_ERROR_CDTRACK = 13;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_NOTAUDIO = 17;
constexpr int BASS_ERROR_ILLTYPE = 19;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_DEVICE = 23;
constexpr int BASS_ERROR_NOPLAY = 24;
constexpr int BASS_ERROR_CREATE = 33;  // the output file or the encoder program could not be made
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_DECODE = 38;  // a decoding channel cannot be played
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_CODEC = 44;
constexpr int BASS_ERROR_ENDED = 45;
// An encoder program exited with a failure, was killed after not exiting in time, or a WAV or
// WMA file could not be completed.
constexpr int BASS_ERROR_ENCODER_FAILED = 2200;
constexpr int BASS_ERROR_UNKNOWN = -1;

struct BASS_CHANNELINFO {
    int freq = 0;
    int chans = 0;
    int bits = 16; // bits per sample of the channel's data: 16, 24 or 32
};

struct BASS_CD_INFO {
    QString vendor;
    QString product;
    QString rev;
    int letter = -1; // the drive's number; there are no drive letters here
};

struct AudioEngineState;

// The engine behind the calls below: each call is the method of the same name on instance(), the
// one engine of the process. Every method may come from any thread; the error of the last call on
// a thread is read with errorGetCode.
class AudioEngine {
public:
    static AudioEngine& instance();
    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    bool init(int device, quint32 freq, quint32 flags, void* window, const void* classId);
    bool free();
    int errorGetCode();
    QString errorGetDetail();
    QString channelGetDamage(quint32 handle);
    qint64 channelGetPromisedLength(quint32 handle, quint32 mode);
    quint32 pluginLoad(const QString& file, quint32 flags);
    quint32 getConfig(quint32 option);
    bool setConfig(quint32 option, quint32 value);
    quint32 streamCreateFile(bool mem, const QString& file, quint64 offset, quint64 length, quint32 flags);
    bool streamFree(quint32 handle);
    bool channelPlay(quint32 handle, bool restart);
    bool channelPause(quint32 handle);
    bool channelStop(quint32 handle);
    quint32 channelIsActive(quint32 handle);
    qint64 channelGetLength(quint32 handle, quint32 mode);
    qint64 channelGetPosition(quint32 handle, quint32 mode);
    bool channelSetPosition(quint32 handle, qint64 position, quint32 mode);
    qint64 channelSeconds2Bytes(quint32 handle, double seconds);
    double channelBytes2Seconds(quint32 handle, qint64 bytes);
    quint32 channelGetLevel(quint32 handle);
    qint32 channelGetData(quint32 handle, void* buffer, quint32 length);
    bool channelGetInfo(quint32 handle, BASS_CHANNELINFO* info);
    quint32 encodeStart(quint32 channel, const QString& commandLine, quint32 flags, const void* proc, void* user,
                        quint32 rate = 0);
    quint32 encodeStart(quint32 channel, const QStringList& command, quint32 flags, quint32 rate = 0,
                        EncoderStopRequest stop = {});
    bool encodeSetChannel(quint32 encoder, quint32 channel);
    bool encodeSetPaused(quint32 handle, bool paused);
    bool encodeWrite(quint32 handle, const void* buffer, quint32 length);
    bool encodeStop(quint32 handle);
    quint32 encodeIsActive(quint32 handle);
    quint32 wmaEncodeOpenFile(quint32 freq, quint32 chans, quint32 flags, quint32 bitrate, const QString& file);
    bool wmaEncodeWrite(quint32 handle, const void* buffer, quint32 length);
    bool wmaEncodeWriteFormat(quint32 handle, const void* buffer, quint32 length, quint32 freq, quint32 chans);
    bool wmaEncodeClose(quint32 handle);
    const quint32* wmaEncodeGetRates(quint32 freq, quint32 chans, quint32 flags);
    quint32 cdSetInterface(quint32 iface);
    quint32 cdStreamCreate(quint32 drive, quint32 track, quint32 flags);
    bool cdGetInfo(quint32 drive, BASS_CD_INFO* info);
    qint32 cdGetTracks(quint32 drive);
    qint64 cdGetTrackLength(quint32 drive, quint32 track);
    qint32 cdStreamGetTrack(quint32 handle);
    bool cdRelease(quint32 drive);

private:
    using OutputMaker = std::function<std::unique_ptr<EncoderOutput>(int rate, int channels, int sampleBytes)>;
    // The encoder's WAV data is at encoderRate (0: the channel's own), converted on the way.
    quint32 attachEncoder(quint32 channel, quint32 flags, quint32 encoderRate, const OutputMaker& makeOutput);

    std::unique_ptr<AudioEngineState> m_state;
};

// device -1: the default sound device, 0: no sound. Without a sound device the engine plays into a
// silent clock, so that playback still runs; decoding never needs a device. Starts loading the
// decoding libraries in the background, so that the first file opened need not wait for them.
bool BASS_Init(int device, quint32 freq, quint32 flags, void* window, const void* classId);
// Stops and frees every stream and encoder (encoders finish their files).
bool BASS_Free();
int BASS_ErrorGetCode();
// What the failing part said about the last call's failure on this thread, when it said anything:
// for BASS_ERROR_ENCODER_FAILED, the last lines an encoder program wrote to its standard error;
// for a file stream that could not be made, what is wrong with the file, in words naming it.
QString BASS_ErrorGetDetail();
// For a file stream whose file holds less audio than its header promises (a file cut off), what
// is missing, in words naming the file; the stream gives the audio there is. Empty otherwise.
QString BASS_ChannelGetDamage(quint32 handle);
// For such a stream, the length in bytes its file's header promises (more than BASS_ChannelGetLength
// gives); -1 for any other.
qint64 BASS_ChannelGetPromisedLength(quint32 handle, quint32 mode);
// Every format is built in; there is nothing to load. Always 0 (BASS_ERROR_NOTAVAIL).
quint32 BASS_PluginLoad(const QString& file, quint32 flags);
quint32 BASS_GetConfig(quint32 option); // 0xFFFFFFFF for an unknown option
bool BASS_SetConfig(quint32 option, quint32 value);

// mem must be false; offset and length must be 0. Returns the channel, or 0.
quint32 BASS_StreamCreateFile(bool mem, const QString& file, quint64 offset, quint64 length, quint32 flags);
bool BASS_StreamFree(quint32 handle);

bool BASS_ChannelPlay(quint32 handle, bool restart);
bool BASS_ChannelPause(quint32 handle);
bool BASS_ChannelStop(quint32 handle);
// A decoding channel is playing while it has audio left. 0 for an invalid handle.
quint32 BASS_ChannelIsActive(quint32 handle);

// -1 on failure.
qint64 BASS_ChannelGetLength(quint32 handle, quint32 mode);
qint64 BASS_ChannelGetPosition(quint32 handle, quint32 mode);
// The position is rounded down to a whole sample; a position beyond the length fails.
bool BASS_ChannelSetPosition(quint32 handle, qint64 position, quint32 mode);
// Whole samples, rounded down; -1 for an invalid handle.
qint64 BASS_ChannelSeconds2Bytes(quint32 handle, double seconds);
double BASS_ChannelBytes2Seconds(quint32 handle, qint64 bytes);

// Left peak in the low 16 bits, right in the high 16 bits, each 0 to 32768 (a mono channel gives
// the same peak twice). A decoding channel reads and passes on the next 20 ms for it, and gives 0
// once it has ended; a playing one tells what it played last. 0xFFFFFFFF for an invalid handle.
quint32 BASS_ChannelGetLevel(quint32 handle);
// Reads the next bytes of a decoding channel, whole samples only, fewer only at its end, and
// feeds them to every running, unpaused encoder on it. -1 on failure or at the end.
qint32 BASS_ChannelGetData(quint32 handle, void* buffer, quint32 length);
bool BASS_ChannelGetInfo(quint32 handle, BASS_CHANNELINFO* info);

// Starts an encoder on a channel. With BASS_ENCODE_PCM, commandLine is the name of a WAV file
// whose sizes are written when the encoder stops. Otherwise it is split into a program and its
// arguments (double quotes group, no shell) and the program is started with WAV data on its
// standard input: a header with an unknown length, then the channel's audio. Callbacks are not
// offered: proc must be null. Returns the encoder, or 0.
quint32 BASS_Encode_Start(quint32 channel, const QString& commandLine, quint32 flags, const void* proc,
                          void* user);
// BASS_Encode_Start for an encoder that takes another sample rate than the channel's: its WAV
// data is at rate (0: the channel's own), converted from the channel's audio on the way.
quint32 BASS_Encode_StartAtRate(quint32 channel, const QString& commandLine, quint32 flags, quint32 rate);
// The same with the program and its arguments one by one (not for BASS_ENCODE_PCM): no quoting
// stands between a path and the program. The encoder's WAV data is at rate (0: the channel's
// own), converted on the way. Once stop is set, no wait for the program lasts: it is killed,
// with whatever it started, and its stop fails.
quint32 BASS_Encode_Start(quint32 channel, const QStringList& command, quint32 flags, quint32 rate = 0,
                          EncoderStopRequest stop = {});
// Moves an encoder to another channel with the same rate and channel count.
bool BASS_Encode_SetChannel(quint32 encoder, quint32 channel);
// An encoder handle, or a channel for all its encoders.
bool BASS_Encode_SetPaused(quint32 handle, bool paused);
// Writes audio to an encoder (or to every encoder of a channel), paused or not.
bool BASS_Encode_Write(quint32 handle, const void* buffer, quint32 length);
// Ends an encoder (or every encoder of a channel): a WAV file gets its sizes, a program gets the
// end of its input and is waited for, so that its file is complete when this returns. False, with
// BASS_ERROR_ENCODER_FAILED, when an encoder failed.
bool BASS_Encode_Stop(quint32 handle);
// For a channel: playing when one of its encoders runs unpaused, paused when they all are paused.
// An encoder whose program has exited is stopped.
quint32 BASS_Encode_IsActive(quint32 handle);

// Opens a WMA file taking 16-bit PCM. bitrate is in bits per second and must be one that
// BASS_WMA_EncodeGetRates lists (the encoder has no variable-bitrate mode). Returns the encoder, or 0.
quint32 BASS_WMA_EncodeOpenFile(quint32 freq, quint32 chans, quint32 flags, quint32 bitrate, const QString& file);
// 16-bit audio at the encoder's rate and channel count.
bool BASS_WMA_EncodeWrite(quint32 handle, const void* buffer, quint32 length);
// 16-bit audio at the rate and channel count given (0 for the encoder's own), converted on the way.
bool BASS_WMA_EncodeWriteFormat(quint32 handle, const void* buffer, quint32 length, quint32 freq, quint32 chans);
bool BASS_WMA_EncodeClose(quint32 handle);
// A zero-ended list of bitrates in bits per second, or null when there is none (always for
// BASS_WMA_ENCODE_RATES_VBR). Valid until the next call on the same thread.
const quint32* BASS_WMA_EncodeGetRates(quint32 freq, quint32 chans, quint32 flags);

// CD drives are numbered from 0 in the order the system lists them, tracks from 0.
quint32 BASS_CD_SetInterface(quint32 iface); // only 0; -1 otherwise
quint32 BASS_CD_StreamCreate(quint32 drive, quint32 track, quint32 flags);
bool BASS_CD_GetInfo(quint32 drive, BASS_CD_INFO* info);
qint32 BASS_CD_GetTracks(quint32 drive);              // -1 on failure
qint64 BASS_CD_GetTrackLength(quint32 drive, quint32 track); // bytes; -1 on failure
// The track in the low 16 bits and the drive in the high 16 bits; -1 for a stream not on a CD.
qint32 BASS_CD_StreamGetTrack(quint32 handle);
bool BASS_CD_Release(quint32 drive);
