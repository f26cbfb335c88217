/*
 * Implements a BASS-style handle API over file decoders, CD tracks, channel encoders, WMA file
 * encoders and one sound output. All shared state sits in AudioEngineState behind one mutex, and a
 * single counter issues the handles of channels, encoders and WMA encoders alike. Each public call
 * records its outcome in a thread-local code and detail through fail, failWith or succeed, so
 * errorGetCode reports the calling thread's last call. A channel is either decode-only, read by
 * channelGetData or channelGetLevel, or played by the output, whose end handler frees auto-free
 * channels. Encoders hang on channels and are finished outside the engine lock, because finishing
 * may wait on a program.
 */
#include "platform/audio/AudioEngine.h"

#include "platform/audio/AudioChannel.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/CdAudio.h"
#include "platform/audio/FFmpegCalls.h"
#include "platform/audio/PeakLevels.h"
#include "platform/audio/ProgramOutput.h"
#include "platform/audio/RateConvertingOutput.h"
#include "platform/audio/WmaFileEncoder.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Failure value for quint32 calls where 0 can be a real answer, such as getConfig, channelGetLevel
// and cdSetInterface.
constexpr quint32 kFailed32 = 0xFFFFFFFFu;
// setConfig clamps the update period to 5..100 ms but keeps a value of 0 as 0.
constexpr int kDefaultUpdatePeriodMs = 100;
constexpr int kMinUpdatePeriodMs = 5;
constexpr int kMaxUpdatePeriodMs = 100;
// Upper bound of the global stream volume and also its starting value, so streams start at full
// volume.
constexpr int kMaxVolume = 10000;

// Each thread sees only the outcome of its own last call; it starts at BASS_OK.
thread_local int t_error = BASS_OK;
// Words some failures add to the code; every fail, failWith and succeed clears them first, so a
// caller must set them after that call.
thread_local QString t_errorDetail;

// A WMA encoder has its own mutex, so writes and the close of one file run in turn without holding
// the engine mutex. The shared_ptr keeps the entry alive for a write still running after
// wmaEncodeClose has erased it from the map.
struct WmaEntry {
    std::mutex mutex;
    std::unique_ptr<WmaFileEncoder> encoder;
};

// The drive and zero-based track a CD channel plays; cdStreamCreate refuses a second stream on a
// drive that already has one here.
struct CdStream {
    quint32 drive;
    quint32 track;
};

// What a file stream's file lacks: said in words, and the length its header promises.
struct Damage {
    // Built by damageText and returned by channelGetDamage.
    QString text;
    // The promised frames times the frame bytes, in the byte unit the channel calls use.
    qint64 promisedBytes = 0;
};

} // namespace

// Lock order: mutex, then a channel's mutex, then an encoder's; the sound device's list after mutex.
struct AudioEngineState {
    // Guards every map below, output, updatePeriod and volume.
    std::mutex mutex;
    // One counter for channels, encoders and WMA encoders, so an encoder handle never equals a
    // live channel handle; encodeSetPaused, encodeWrite and encodeStop rely on that to accept
    // either kind. 0 is the failure value.
    quint32 nextHandle = 0x10000;
    // Lookups copy the shared_ptr, so a channel freed by another thread stays alive for the call
    // that already found it.
    std::map<quint32, std::shared_ptr<AudioChannel>> channels;
    // Keyed by encoder handle; an attached encoder is also in its channel's own list, and one
    // whose channel went stays here, unattached.
    std::map<quint32, std::shared_ptr<ChannelEncoder>> encoders;
    std::map<quint32, std::shared_ptr<WmaEntry>> wmaEncoders;
    std::map<quint32, CdStream> cdStreams;
    std::map<quint32, Damage> damage; // of file streams whose file holds less than its header says
    // Null until init succeeds and again after free; playing channels need it, decode-only ones do
    // not.
    std::unique_ptr<AudioOutput> output;
    int updatePeriod = kDefaultUpdatePeriodMs;
    int volume = kMaxVolume;
};

namespace {

using Engine = AudioEngineState;

// Failure for calls that return bool: sets the code, clears the detail, returns false.
bool fail(int code)
{
    t_error = code;
    t_errorDetail.clear();
    return false;
}

// Same as fail for any return type: the caller picks the failure value, such as 0, -1 or
// kFailed32.
template <typename T>
T failWith(int code, T value)
{
    t_error = code;
    t_errorDetail.clear();
    return value;
}

// Marks the call as successful on this thread and passes its result through.
template <typename T>
T succeed(T value)
{
    t_error = BASS_OK;
    t_errorDetail.clear();
    return value;
}

// What is wrong with a file that could not be opened, in words, naming the file.
QString openFailureText(const QString& file, AudioDecoder::OpenError error)
{
    const QFileInfo info(file);
    switch (error) {
    case AudioDecoder::OpenError::FileNotOpened:
        if (!info.exists())
            return QStringLiteral("The file \"%1\" does not exist.").arg(file);
        if (info.isDir())
            return QStringLiteral("\"%1\" is a folder, not a file.").arg(file);
        if (!info.isReadable())
            return QStringLiteral("The file \"%1\" cannot be read: permission denied.").arg(file);
        return QStringLiteral("The file \"%1\" could not be opened.").arg(file);
    case AudioDecoder::OpenError::CodecNotAvailable:
        return QStringLiteral("The audio in \"%1\" is coded in a way this program cannot decode.").arg(file);
    case AudioDecoder::OpenError::OutOfMemory:
        return QStringLiteral("There was not enough memory to open \"%1\".").arg(file);
    case AudioDecoder::OpenError::FormatNotRecognised:
    case AudioDecoder::OpenError::None:
        break;
    }
    if (info.size() == 0)
        return QStringLiteral("The file \"%1\" is empty: it holds no audio.").arg(file);
    return QStringLiteral("The file \"%1\" holds no audio of a kind this program reads, or it is damaged.")
        .arg(file);
}

// Frames as seconds with one decimal: 132300 frames at 44100 Hz gives "3.0 s".
QString secondsText(qint64 frames, int rate)
{
    return QStringLiteral("%1 s").arg(double(frames) / rate, 0, 'f', 1);
}

// A file whose header promises audio it does not hold: none at all cannot be opened, some can.
QString damageText(const QString& file, qint64 promised, qint64 present, int rate)
{
    if (present == 0)
        return QStringLiteral(
            "The file \"%1\" is damaged: its header promises %2 of audio, but no audio follows it.")
            .arg(file, secondsText(promised, rate));
    return QStringLiteral(
        "The file \"%1\" is damaged: its audio ends after %2, %3 before the %4 its header promises; "
        "the rest is missing.")
        .arg(file, secondsText(present, rate), secondsText(promised - present, rate),
            secondsText(promised, rate));
}

// Holds the engine mutex only for the lookup; the caller then locks the channel on its own, which
// keeps the engine-then-channel order.
std::shared_ptr<AudioChannel> findChannel(Engine& e, quint32 handle)
{
    const std::lock_guard lock(e.mutex);
    const auto found = e.channels.find(handle);
    return found == e.channels.end() ? nullptr : found->second;
}

std::shared_ptr<ChannelEncoder> findEncoder(Engine& e, quint32 handle)
{
    const std::lock_guard lock(e.mutex);
    const auto found = e.encoders.find(handle);
    return found == e.encoders.end() ? nullptr : found->second;
}

// 0 when no output is open; takes the engine mutex, so a caller must not hold a channel lock.
int outputRate(Engine& e)
{
    const std::lock_guard lock(e.mutex);
    return e.output ? e.output->rate() : 0;
}

// Ends encoders outside every lock but their own: a program may take a moment to write its end.
// What a failed output said about it is collected into detail.
bool finishEncoders(const std::vector<std::shared_ptr<ChannelEncoder>>& encoders, QString* detail = nullptr)
{
    bool allFinished = true;
    for (const auto& encoder : encoders) {
        const std::lock_guard lock(encoder->mutex);
        if (encoder->output) {
            if (!encoder->output->finish()) {
                allFinished = false;
                if (detail) {
                    const QString said = encoder->output->failureDetail();
                    if (!said.isEmpty())
                        *detail += (detail->isEmpty() ? QString() : QStringLiteral("\n")) + said;
                }
            }
            encoder->output.reset();
        }
    }
    return allFinished;
}

// Takes a channel out of the engine; its auto-free encoders are returned to be finished, the others
// stay, unattached, until they are moved or stopped.
std::vector<std::shared_ptr<ChannelEncoder>> unregisterChannel(Engine& e, const std::shared_ptr<AudioChannel>& channel)
{
    // The caller holds the engine mutex; the channel lock is taken inside it, keeping the lock
    // order. The channel is removed from the maps and the output before it is marked stopped, so
    // the output no longer reads it. Non-auto-free encoders stay in e.encoders, unattached, where
    // encodeSetChannel can attach them again.
    std::vector<std::shared_ptr<ChannelEncoder>> ending;
    e.channels.erase(channel->handle());
    e.cdStreams.erase(channel->handle());
    e.damage.erase(channel->handle());
    if (e.output)
        e.output->remove(channel.get());
    const std::lock_guard lock(channel->mutex());
    channel->setPlayState(AudioChannel::PlayState::Stopped);
    for (const auto& encoder : channel->encoders()) {
        encoder->channel.reset();
        if (encoder->autoFree) {
            e.encoders.erase(encoder->handle);
            ending.push_back(encoder);
        }
    }
    channel->encoders().clear();
    return ending;
}

// The channel is unregistered under the engine lock but its auto-free encoders are finished after
// that lock is dropped; the call succeeds even if a finish fails.
bool freeChannel(Engine& e, quint32 handle)
{
    std::vector<std::shared_ptr<ChannelEncoder>> ending;
    {
        const std::lock_guard lock(e.mutex);
        const auto found = e.channels.find(handle);
        if (found == e.channels.end())
            return fail(BASS_ERROR_HANDLE);
        const std::shared_ptr<AudioChannel> channel = found->second;
        ending = unregisterChannel(e, channel);
    }
    finishEncoders(ending);
    return succeed(true);
}

// A playing channel needs an open output; auto-free is honoured only for playing channels, since
// only the output's end handler frees a channel. A CD record makes cdStreamGetTrack and the
// one-stream-per-drive check work.
quint32 registerChannel(Engine& e, std::unique_ptr<PcmSource> source, quint32 flags, const CdStream* cd)
{
    const bool decodeOnly = (flags & BASS_STREAM_DECODE) != 0;
    const std::lock_guard lock(e.mutex);
    if (!decodeOnly && !e.output)
        return failWith<quint32>(BASS_ERROR_INIT, 0);
    const quint32 handle = e.nextHandle++;
    e.channels[handle] = std::make_shared<AudioChannel>(handle, std::move(source), decodeOnly,
                                                        !decodeOnly && (flags & BASS_STREAM_AUTOFREE));
    if (cd)
        e.cdStreams[handle] = *cd;
    return succeed(handle);
}

// Truncates to whole frames: 10 bytes at a block align of 4 give 2 frames.
qint64 framesFor(const AudioChannel& channel, qint64 bytes)
{
    return bytes / channel.blockAlign();
}

} // namespace

AudioEngine& AudioEngine::instance()
{
    // One engine per process, built on first use.
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine() : m_state(std::make_unique<AudioEngineState>()) {}

AudioEngine::~AudioEngine() = default;

// A second init fails with ALREADY; a freq of 0 opens the device at 44100 Hz.
bool AudioEngine::init(int device, quint32 freq, quint32 /*flags*/, void* /*window*/, const void* /*classId*/)
{
    Engine& e = (*m_state);
    const std::lock_guard lock(e.mutex);
    if (e.output)
        return fail(BASS_ERROR_ALREADY);
    if (device < -1)
        return fail(BASS_ERROR_DEVICE);
    std::unique_ptr<AudioOutput> output = AudioOutput::open(device, freq > 0 ? static_cast<int>(freq) : 44100);
    // Decoding needs no device, so its libraries load whatever the device did; only now, as the
    // device's own library has loaded on this thread: the two loadings would wait for each other.
    vlk::platform::PreloadFFmpeg();
    // The FFmpeg preload above runs whether or not the device opened; only then is a failed device
    // reported.
    if (!output)
        return fail(BASS_ERROR_DEVICE);
    output->setUpdatePeriod(e.updatePeriod);
    output->setVolume(e.volume);
    // The handler takes a raw state pointer, and freeChannel takes the engine mutex itself; only
    // auto-free channels are freed when they end.
    output->setEndHandler([state = m_state.get()](const std::shared_ptr<AudioChannel>& channel) {
        if (channel->autoFree())
            freeChannel(*state, channel->handle());
    });
    e.output = std::move(output);
    return succeed(true);
}

// Everything is detached under the engine lock: every channel, every encoder, attached or not, and
// every WMA encoder. The output is destroyed and the encoders finished only after that lock is
// released.
bool AudioEngine::free()
{
    Engine& e = (*m_state);
    std::unique_ptr<AudioOutput> output;
    std::vector<std::shared_ptr<ChannelEncoder>> ending;
    std::vector<std::shared_ptr<WmaEntry>> wma;
    {
        const std::lock_guard lock(e.mutex);
        if (!e.output)
            return fail(BASS_ERROR_INIT);
        // A copy, because unregisterChannel erases from e.channels while the loop runs.
        const auto channels = e.channels;
        for (const auto& [handle, channel] : channels) {
            const auto autoFreed = unregisterChannel(e, channel);
            ending.insert(ending.end(), autoFreed.begin(), autoFreed.end());
        }
        for (const auto& [handle, encoder] : e.encoders)
            ending.push_back(encoder);
        e.encoders.clear();
        for (const auto& [handle, entry] : e.wmaEncoders)
            wma.push_back(entry);
        e.wmaEncoders.clear();
        output = std::move(e.output);
    }
    output.reset(); // stops the device and its threads before the channels go
    finishEncoders(ending);
    for (const auto& entry : wma) {
        const std::lock_guard lock(entry->mutex);
        if (entry->encoder)
            entry->encoder->close();
        entry->encoder.reset();
    }
    return succeed(true);
}

// The code of the calling thread's last call.
int AudioEngine::errorGetCode()
{
    return t_error;
}

QString AudioEngine::errorGetDetail()
{
    return t_errorDetail;
}

// Empty when no damage was recorded: the file held all its header promised, or the channel is not
// a file stream.
QString AudioEngine::channelGetDamage(quint32 handle)
{
    const std::lock_guard lock((*m_state).mutex);
    const auto found = (*m_state).damage.find(handle);
    return found == (*m_state).damage.end() ? QString() : found->second.text;
}

// Bytes the header promised for a damaged file stream; -1 when none was recorded. Only the byte
// mode is known.
qint64 AudioEngine::channelGetPromisedLength(quint32 handle, quint32 mode)
{
    if (mode != BASS_POS_BYTE)
        return failWith<qint64>(BASS_ERROR_NOTAVAIL, -1);
    const std::lock_guard lock((*m_state).mutex);
    const auto found = (*m_state).damage.find(handle);
    return found == (*m_state).damage.end() ? -1 : found->second.promisedBytes;
}

// Plugins are not supported; every call fails.
quint32 AudioEngine::pluginLoad(const QString& /*file*/, quint32 /*flags*/)
{
    return failWith<quint32>(BASS_ERROR_NOTAVAIL, 0);
}

quint32 AudioEngine::getConfig(quint32 option)
{
    Engine& e = (*m_state);
    const std::lock_guard lock(e.mutex);
    switch (option) {
    case BASS_CONFIG_UPDATEPERIOD:
        return succeed(static_cast<quint32>(e.updatePeriod));
    case BASS_CONFIG_GVOL_STREAM:
        return succeed(static_cast<quint32>(e.volume));
    default:
        return failWith(BASS_ERROR_ILLTYPE, kFailed32);
    }
}

bool AudioEngine::setConfig(quint32 option, quint32 value)
{
    Engine& e = (*m_state);
    const std::lock_guard lock(e.mutex);
    switch (option) {
    case BASS_CONFIG_UPDATEPERIOD:
        // 200 becomes 100, 1 becomes 5, 0 stays 0; an open output takes the new period at once.
        e.updatePeriod = value == 0 ? 0 : static_cast<int>(std::clamp<quint32>(value, kMinUpdatePeriodMs, kMaxUpdatePeriodMs));
        if (e.output)
            e.output->setUpdatePeriod(e.updatePeriod);
        return succeed(true);
    case BASS_CONFIG_GVOL_STREAM:
        // Volumes over 10000 are refused rather than clamped.
        if (value > kMaxVolume)
            return fail(BASS_ERROR_ILLPARAM);
        e.volume = static_cast<int>(value);
        if (e.output)
            e.output->setVolume(e.volume);
        return succeed(true);
    default:
        return fail(BASS_ERROR_ILLTYPE);
    }
}

// Only a whole file named by path is accepted. For a playing stream the output is checked before
// paying to open the file; registerChannel checks again under the lock.
quint32 AudioEngine::streamCreateFile(bool mem, const QString& file, quint64 offset, quint64 length, quint32 flags)
{
    if (mem || offset != 0 || length != 0)
        return failWith<quint32>(BASS_ERROR_NOTAVAIL, 0);
    if (!(flags & BASS_STREAM_DECODE)) {
        const std::lock_guard lock((*m_state).mutex);
        if (!(*m_state).output)
            return failWith<quint32>(BASS_ERROR_INIT, 0);
    }
    // Depth above 16 bits only for decode channels that ask for it.
    const bool keepDepth = (flags & BASS_STREAM_DECODE) && (flags & BASS_STREAM_SOURCE_DEPTH);
    AudioDecoder::OpenError error = AudioDecoder::OpenError::None;
    // A decoding channel is read from start to end (the scan, the split): frames may decode in parallel.
    const bool frameThreads = flags & BASS_STREAM_DECODE;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(file, &error, keepDepth, frameThreads);
    if (!decoder) {
        switch (error) {
        case AudioDecoder::OpenError::FileNotOpened:
            failWith<quint32>(BASS_ERROR_FILEOPEN, 0);
            break;
        case AudioDecoder::OpenError::CodecNotAvailable:
            failWith<quint32>(BASS_ERROR_CODEC, 0);
            break;
        case AudioDecoder::OpenError::OutOfMemory:
            failWith<quint32>(BASS_ERROR_MEM, 0);
            break;
        default:
            failWith<quint32>(BASS_ERROR_FILEFORM, 0);
            break;
        }
        // The detail is set after failWith, which clears it.
        t_errorDetail = openFailureText(file, error);
        return 0;
    }
    // Must run before length(): it cuts a length the file does not hold down to what it holds.
    decoder->findAudioEnd();
    // Only a length the header states is checked: the length of a source measured by its packets
    // would cost a pass over the file before the first sample.
    const qint64 promised = decoder->promisedLength();
    // present is left 0 when the header states no length, so no damage is recorded for such a
    // source.
    const qint64 present = promised > 0 ? decoder->length() : 0;
    const int rate = decoder->sampleRate();
    // A header that promises audio with none present: the open fails with the damage text.
    if (promised > 0 && present == 0) {
        failWith<quint32>(BASS_ERROR_FILEFORM, 0);
        t_errorDetail = damageText(file, promised, present, rate);
        return 0;
    }
    // Taken before the decoder is moved into the channel.
    const qint64 frameBytes = qint64(decoder->channels()) * decoder->bytesPerSample();
    const quint32 handle = registerChannel(*m_state, std::move(decoder), flags, nullptr);
    // Damage is recorded only for a registered channel whose file holds less than promised, in
    // bytes for channelGetPromisedLength.
    if (handle != 0 && present < promised) {
        const std::lock_guard lock((*m_state).mutex);
        (*m_state).damage[handle] = { damageText(file, promised, present, rate), promised * frameBytes };
    }
    return handle;
}

bool AudioEngine::streamFree(quint32 handle)
{
    return freeChannel(*m_state, handle);
}

// A paused or playing channel only resumes unless restart is asked. Otherwise the source is
// rewound when restarting or at its end, the output buffer is refilled, and the channel is added
// to the output while the engine lock is held.
bool AudioEngine::channelPlay(quint32 handle, bool restart)
{
    Engine& e = (*m_state);
    const std::lock_guard lock(e.mutex);
    const auto found = e.channels.find(handle);
    if (found == e.channels.end())
        return fail(BASS_ERROR_HANDLE);
    const std::shared_ptr<AudioChannel> channel = found->second;
    if (channel->decodeOnly())
        return fail(BASS_ERROR_DECODE);
    if (!e.output)
        return fail(BASS_ERROR_INIT);
    {
        const std::lock_guard channelLock(channel->mutex());
        const AudioChannel::PlayState state = channel->playState();
        if (state != AudioChannel::PlayState::Stopped && !restart) {
            channel->setPlayState(AudioChannel::PlayState::Playing);
            return succeed(true);
        }
        // A stream played to its end plays again from the start.
        if (restart || channel->source().atEnd())
            channel->source().seek(0);
        channel->restartPlayback();
        channel->refill(e.output->rate(), e.output->bufferFrames());
        channel->setPlayState(AudioChannel::PlayState::Playing);
    }
    e.output->add(channel);
    return succeed(true);
}

bool AudioEngine::channelPause(quint32 handle)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return fail(BASS_ERROR_HANDLE);
    if (channel->decodeOnly())
        return fail(BASS_ERROR_DECODE);
    const std::lock_guard lock(channel->mutex());
    if (channel->playState() != AudioChannel::PlayState::Playing)
        return fail(BASS_ERROR_NOPLAY);
    channel->setPlayState(AudioChannel::PlayState::Paused);
    return succeed(true);
}

// The channel leaves the output under the engine lock, and the output's rate is kept for the
// channel step, which runs under only the channel lock. rate stays 0 when no output is open.
bool AudioEngine::channelStop(quint32 handle)
{
    Engine& e = (*m_state);
    std::shared_ptr<AudioChannel> channel;
    int rate = 0;
    {
        const std::lock_guard lock(e.mutex);
        const auto found = e.channels.find(handle);
        if (found == e.channels.end())
            return fail(BASS_ERROR_HANDLE);
        channel = found->second;
        if (channel->decodeOnly())
            return fail(BASS_ERROR_DECODE);
        if (e.output) {
            e.output->remove(channel.get());
            rate = e.output->rate();
        }
    }
    {
        const std::lock_guard lock(channel->mutex());
        if (channel->playState() != AudioChannel::PlayState::Stopped) {
            // What was buffered but not heard is played again by the next play.
            const qint64 heard = channel->playedPosition(rate);
            channel->setPlayState(AudioChannel::PlayState::Stopped);
            channel->source().seek(heard);
            channel->restartPlayback();
        }
    }
    // An auto-free channel is freed by stopping it.
    if (channel->autoFree())
        return freeChannel(*m_state, handle);
    return succeed(true);
}

// A decode channel counts as playing until its source reaches its end; a playing channel the
// output starves reports STALLED.
quint32 AudioEngine::channelIsActive(quint32 handle)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return failWith(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    if (channel->decodeOnly()) {
        const std::lock_guard lock(channel->mutex());
        return succeed(channel->source().atEnd() ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING);
    }
    switch (channel->playState()) {
    case AudioChannel::PlayState::Playing:
        return succeed(channel->starved() ? BASS_ACTIVE_STALLED : BASS_ACTIVE_PLAYING);
    case AudioChannel::PlayState::Paused:
        return succeed(BASS_ACTIVE_PAUSED);
    default:
        return succeed(BASS_ACTIVE_STOPPED);
    }
}

qint64 AudioEngine::channelGetLength(quint32 handle, quint32 mode)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return failWith<qint64>(BASS_ERROR_HANDLE, -1);
    if (mode != BASS_POS_BYTE)
        return failWith<qint64>(BASS_ERROR_NOTAVAIL, -1);
    const std::lock_guard lock(channel->mutex());
    // Frames times block align; length() may finish the decoder's packet table, a pass over the
    // file.
    return succeed(channel->source().length() * channel->blockAlign());
}

qint64 AudioEngine::channelGetPosition(quint32 handle, quint32 mode)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return failWith<qint64>(BASS_ERROR_HANDLE, -1);
    if (mode != BASS_POS_BYTE)
        return failWith<qint64>(BASS_ERROR_NOTAVAIL, -1);
    // Read before the channel lock: outputRate takes the engine mutex, which must come before a
    // channel's.
    const int rate = channel->decodeOnly() ? 0 : outputRate(*m_state);
    const std::lock_guard lock(channel->mutex());
    if (channel->decodeOnly() || channel->playState() == AudioChannel::PlayState::Stopped)
        return succeed(channel->source().position() * channel->blockAlign());
    // A playing or paused channel reports what has been heard, not how far it has decoded.
    return succeed(channel->playedPosition(rate) * channel->blockAlign());
}

bool AudioEngine::channelSetPosition(quint32 handle, qint64 position, quint32 mode)
{
    Engine& e = (*m_state);
    std::shared_ptr<AudioChannel> channel = findChannel(*m_state, handle);
    if (!channel)
        return fail(BASS_ERROR_HANDLE);
    if (mode != BASS_POS_BYTE)
        return fail(BASS_ERROR_NOTAVAIL);
    if (position < 0)
        return fail(BASS_ERROR_POSITION);
    // Rate and buffer size are taken under the engine lock before the channel is locked, for the
    // same lock order.
    int rate = 0;
    qint64 bufferFrames = 0;
    if (!channel->decodeOnly()) {
        const std::lock_guard lock(e.mutex);
        if (e.output) {
            rate = e.output->rate();
            bufferFrames = e.output->bufferFrames();
        }
    }
    const std::lock_guard lock(channel->mutex());
    // Bytes are truncated to whole frames; a seek the source cannot land, such as a refused seek
    // from the start, fails with POSITION.
    if (!channel->source().seek(framesFor(*channel, position)))
        return fail(BASS_ERROR_POSITION);
    if (!channel->decodeOnly()) {
        channel->restartPlayback();
        // Only a channel that plays or pauses, with an output, refills its buffer at once.
        if (channel->playState() != AudioChannel::PlayState::Stopped && rate > 0)
            channel->refill(rate, bufferFrames);
    }
    return succeed(true);
}

qint64 AudioEngine::channelSeconds2Bytes(quint32 handle, double seconds)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return failWith<qint64>(BASS_ERROR_HANDLE, -1);
    if (!(seconds > 0)) // also NaN
        return succeed<qint64>(0);
    // The small allowance keeps a time that is a whole sample from landing one sample early
    // through rounding (60.0 s stays 2646000 samples at 44.1 kHz).
    const double frames = std::floor(seconds * channel->sampleRate() + 1e-6);
    return succeed(static_cast<qint64>(frames) * channel->blockAlign());
}

double AudioEngine::channelBytes2Seconds(quint32 handle, qint64 bytes)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return failWith(BASS_ERROR_HANDLE, -1.0);
    // Not rounded to frames: 264600 bytes at block align 4 and 44100 Hz give 1.5 s.
    return succeed(static_cast<double>(bytes) / static_cast<double>(channel->blockAlign()) / channel->sampleRate());
}

quint32 AudioEngine::channelGetLevel(quint32 handle)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return failWith(BASS_ERROR_HANDLE, kFailed32);
    // A playing channel reports the level last measured on its output; it fails unless playing.
    if (!channel->decodeOnly()) {
        if (channel->playState() != AudioChannel::PlayState::Playing)
            return failWith<quint32>(BASS_ERROR_NOPLAY, 0);
        return succeed(channel->lastLevel());
    }
    // Decode channels are measured only as 16-bit PCM.
    if (channel->bytesPerSample() != 2)
        return failWith(BASS_ERROR_NOTAVAIL, kFailed32);
    const int channels = channel->channelCount();
    const qint64 frames = levelReadingFrames(channel->sampleRate());
    thread_local std::vector<qint16> block;
    block.resize(static_cast<size_t>(frames * channels));
    const std::lock_guard lock(channel->mutex());
    // The reading consumes the block: the source advances and readAndFeed hands the frames on, as
    // channelGetData does.
    const qint64 got = channel->readAndFeed(block.data(), frames);
    if (got <= 0)
        return failWith<quint32>(BASS_ERROR_ENDED, 0);
    return succeed(peakLevels(block.data(), got * channels, channels));
}

qint32 AudioEngine::channelGetData(quint32 handle, void* buffer, quint32 length)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return failWith<qint32>(BASS_ERROR_HANDLE, -1);
    if (!channel->decodeOnly())
        return failWith<qint32>(BASS_ERROR_NOTAVAIL, -1);
    if (!buffer)
        return failWith<qint32>(BASS_ERROR_ILLPARAM, -1);
    // Capped so the byte count returned fits a qint32, then rounded down to whole frames; a length
    // under one frame returns 0.
    const qint64 frames = std::min<qint64>(length, 0x7FFFFFFF) / channel->blockAlign();
    if (frames == 0)
        return succeed<qint32>(0);
    qint64 got = 0;
    {
        const std::lock_guard lock(channel->mutex());
        got = channel->readAndFeed(buffer, frames);
    }
    // Nothing left to read is reported as ENDED with -1.
    if (got <= 0)
        return failWith<qint32>(BASS_ERROR_ENDED, -1);
    return succeed(static_cast<qint32>(got * channel->blockAlign()));
}

bool AudioEngine::channelGetInfo(quint32 handle, BASS_CHANNELINFO* info)
{
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return fail(BASS_ERROR_HANDLE);
    if (!info)
        return fail(BASS_ERROR_ILLPARAM);
    info->freq = channel->sampleRate();
    info->chans = channel->channelCount();
    // Bits from the sample width: 2 bytes give 16.
    info->bits = channel->bytesPerSample() * 8;
    return succeed(true);
}

quint32 AudioEngine::encodeStart(quint32 channelHandle, const QString& commandLine, quint32 flags, const void* proc,
                          void* /*user*/, quint32 encoderRate)
{
    // Callback encoders are not supported.
    if (proc)
        return failWith<quint32>(BASS_ERROR_NOTAVAIL, 0);
    // With the PCM flag the command line is taken as the WAV file to write.
    if (flags & BASS_ENCODE_PCM)
        return attachEncoder(channelHandle, flags, encoderRate, [&commandLine](int rate, int channels, int sampleBytes) {
            return std::unique_ptr<EncoderOutput>(WavFileOutput::create(commandLine, rate, channels, sampleBytes));
        });
    // Otherwise the command line is split into arguments and run as a program.
    return encodeStart(channelHandle, splitCommandLine(commandLine), flags, encoderRate);
}

quint32 AudioEngine::encodeStart(quint32 channelHandle, const QStringList& command, quint32 flags, quint32 encoderRate,
                                 EncoderStopRequest stop)
{
    // A program command has no WAV form, so the PCM flag is refused here.
    if (flags & BASS_ENCODE_PCM)
        return failWith<quint32>(BASS_ERROR_ILLPARAM, 0);
    return attachEncoder(channelHandle, flags, encoderRate, [&command, &stop](int rate, int channels, int sampleBytes) {
        return std::unique_ptr<EncoderOutput>(ProgramOutput::start(command, rate, channels, sampleBytes, stop));
    });
}

// The output is made with the encoder's rate and, when that differs from the channel's, wrapped so
// it converts from the channel rate. It is built outside the engine lock, so the channel is looked
// up again under the lock; if it was freed meanwhile, the new output is finished and the call
// fails.
quint32 AudioEngine::attachEncoder(quint32 channelHandle, quint32 flags, quint32 encoderRate,
                                   const OutputMaker& makeOutput)
{
    const auto channel = findChannel(*m_state, channelHandle);
    if (!channel)
        return failWith<quint32>(BASS_ERROR_HANDLE, 0);
    const int rate = channel->sampleRate();
    const int channels = channel->channelCount();
    const int sampleBytes = channel->bytesPerSample();
    const int outputRate = encoderRate > 0 ? static_cast<int>(encoderRate) : rate;
    std::unique_ptr<EncoderOutput> output = makeOutput(outputRate, channels, sampleBytes);
    if (!output)
        return failWith<quint32>(BASS_ERROR_CREATE, 0);
    if (outputRate != rate) {
        output = RateConvertingOutput::create(std::move(output), rate, outputRate, channels, sampleBytes);
        if (!output)
            return failWith<quint32>(BASS_ERROR_FORMAT, 0);
    }

    auto encoder = std::make_shared<ChannelEncoder>();
    encoder->output = std::move(output);
    encoder->sampleRate = rate;
    encoder->channels = channels;
    encoder->bytesPerSample = sampleBytes;
    encoder->autoFree = (flags & BASS_ENCODE_AUTOFREE) != 0;
    Engine& e = (*m_state);
    {
        const std::lock_guard lock(e.mutex);
        if (e.channels.count(channelHandle)) {
            encoder->handle = e.nextHandle++;
            encoder->channel = channel;
            e.encoders[encoder->handle] = encoder;
            const std::lock_guard channelLock(channel->mutex());
            channel->encoders().push_back(encoder);
            return succeed(encoder->handle);
        }
    }
    finishEncoders({encoder}); // the channel was freed meanwhile
    return failWith<quint32>(BASS_ERROR_HANDLE, 0);
}

// The channel must match the encoder's rate, channels and sample width exactly. Attaching to the
// channel it already has does nothing; otherwise it leaves its previous channel's list first, that
// channel's lock released before the new one is taken.
bool AudioEngine::encodeSetChannel(quint32 encoderHandle, quint32 channelHandle)
{
    Engine& e = (*m_state);
    const std::lock_guard lock(e.mutex);
    const auto encoderFound = e.encoders.find(encoderHandle);
    const auto channelFound = e.channels.find(channelHandle);
    if (encoderFound == e.encoders.end() || channelFound == e.channels.end())
        return fail(BASS_ERROR_HANDLE);
    const std::shared_ptr<ChannelEncoder> encoder = encoderFound->second;
    const std::shared_ptr<AudioChannel> channel = channelFound->second;
    if (channel->sampleRate() != encoder->sampleRate || channel->channelCount() != encoder->channels ||
        channel->bytesPerSample() != encoder->bytesPerSample)
        return fail(BASS_ERROR_FORMAT);
    if (const auto previous = encoder->channel.lock()) {
        if (previous == channel)
            return succeed(true);
        const std::lock_guard previousLock(previous->mutex());
        auto& list = previous->encoders();
        list.erase(std::remove(list.begin(), list.end(), encoder), list.end());
    }
    const std::lock_guard channelLock(channel->mutex());
    channel->encoders().push_back(encoder);
    encoder->channel = channel;
    return succeed(true);
}

// The handle may name one encoder or a channel, whose encoders all pause or resume.
bool AudioEngine::encodeSetPaused(quint32 handle, bool paused)
{
    if (const auto encoder = findEncoder(*m_state, handle)) {
        encoder->paused.store(paused);
        return succeed(true);
    }
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return fail(BASS_ERROR_HANDLE);
    const std::lock_guard lock(channel->mutex());
    for (const auto& encoder : channel->encoders())
        encoder->paused.store(paused);
    return succeed(true);
}

// A channel handle writes to each of its encoders; the write comes before && so every encoder is
// written even after one fails, and any failure gives ENDED.
bool AudioEngine::encodeWrite(quint32 handle, const void* buffer, quint32 length)
{
    if (!buffer && length > 0)
        return fail(BASS_ERROR_ILLPARAM);
    const auto* bytes = static_cast<const char*>(buffer);
    if (const auto encoder = findEncoder(*m_state, handle)) {
        if (!encoder->write(bytes, length))
            return fail(BASS_ERROR_ENDED);
        return succeed(true);
    }
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return fail(BASS_ERROR_HANDLE);
    const std::lock_guard lock(channel->mutex());
    bool written = true;
    for (const auto& encoder : channel->encoders())
        written = encoder->write(bytes, length) && written;
    return written ? succeed(true) : fail(BASS_ERROR_ENDED);
}

// An encoder handle stops that encoder; a channel handle stops all of that channel's. Either way
// they are finished outside the locks, and the joined failure words become the detail.
bool AudioEngine::encodeStop(quint32 handle)
{
    Engine& e = (*m_state);
    std::vector<std::shared_ptr<ChannelEncoder>> ending;
    {
        const std::lock_guard lock(e.mutex);
        const auto encoderFound = e.encoders.find(handle);
        if (encoderFound != e.encoders.end()) {
            const std::shared_ptr<ChannelEncoder> encoder = encoderFound->second;
            e.encoders.erase(encoderFound);
            if (const auto channel = encoder->channel.lock()) {
                const std::lock_guard channelLock(channel->mutex());
                auto& list = channel->encoders();
                list.erase(std::remove(list.begin(), list.end(), encoder), list.end());
            }
            encoder->channel.reset();
            ending.push_back(encoder);
        } else {
            const auto channelFound = e.channels.find(handle);
            if (channelFound == e.channels.end())
                return fail(BASS_ERROR_HANDLE);
            const std::lock_guard channelLock(channelFound->second->mutex());
            ending = channelFound->second->encoders();
            channelFound->second->encoders().clear();
            for (const auto& encoder : ending) {
                e.encoders.erase(encoder->handle);
                encoder->channel.reset();
            }
        }
    }
    QString detail;
    if (!finishEncoders(ending, &detail)) {
        fail(BASS_ERROR_ENCODER_FAILED);
        t_errorDetail = detail;
        return false;
    }
    return succeed(true);
}

// For a channel: playing if any encoder plays, else paused if any is paused, else stopped, also
// when it has none.
quint32 AudioEngine::encodeIsActive(quint32 handle)
{
    auto stateOf = [](ChannelEncoder& encoder) {
        if (!encoder.running())
            return BASS_ACTIVE_STOPPED;
        return encoder.paused.load() ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING;
    };
    if (const auto encoder = findEncoder(*m_state, handle))
        return succeed(stateOf(*encoder));
    const auto channel = findChannel(*m_state, handle);
    if (!channel)
        return failWith(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    const std::lock_guard lock(channel->mutex());
    quint32 state = BASS_ACTIVE_STOPPED;
    for (const auto& encoder : channel->encoders()) {
        const quint32 one = stateOf(*encoder);
        if (one == BASS_ACTIVE_PLAYING)
            return succeed(one);
        if (one == BASS_ACTIVE_PAUSED)
            state = one;
    }
    return succeed(state);
}

// The bitrate is capped to the int range before it reaches the encoder.
quint32 AudioEngine::wmaEncodeOpenFile(quint32 freq, quint32 chans, quint32 /*flags*/, quint32 bitrate, const QString& file)
{
    WmaFileEncoder::OpenError error = WmaFileEncoder::OpenError::None;
    auto encoder = WmaFileEncoder::open(file, static_cast<int>(freq), static_cast<int>(chans),
                                        static_cast<int>(std::min<quint32>(bitrate, 0x7FFFFFFF)), &error);
    if (!encoder)
        return failWith<quint32>(error == WmaFileEncoder::OpenError::NotSupported ? BASS_ERROR_NOTAVAIL
                                                                                  : BASS_ERROR_CREATE,
                                 0);
    auto entry = std::make_shared<WmaEntry>();
    entry->encoder = std::move(encoder);
    Engine& e = (*m_state);
    const std::lock_guard lock(e.mutex);
    const quint32 handle = e.nextHandle++;
    e.wmaEncoders[handle] = entry;
    return succeed(handle);
}

bool AudioEngine::wmaEncodeWrite(quint32 handle, const void* buffer, quint32 length)
{
    return wmaEncodeWriteFormat(handle, buffer, length, 0, 0);
}

// A freq or chans of 0 means the encoder's own. Input is 16-bit and rounded down to whole frames:
// 10 bytes of stereo give 2 frames, 8 bytes. The copy into a qint16 vector gives the encoder
// aligned samples.
bool AudioEngine::wmaEncodeWriteFormat(quint32 handle, const void* buffer, quint32 length, quint32 freq, quint32 chans)
{
    std::shared_ptr<WmaEntry> entry;
    {
        const std::lock_guard lock((*m_state).mutex);
        const auto found = (*m_state).wmaEncoders.find(handle);
        if (found != (*m_state).wmaEncoders.end())
            entry = found->second;
    }
    if (!entry)
        return fail(BASS_ERROR_HANDLE);
    if (!buffer && length > 0)
        return fail(BASS_ERROR_ILLPARAM);
    if (freq > 384000 || chans > 32)
        return fail(BASS_ERROR_FORMAT);
    const std::lock_guard lock(entry->mutex);
    // Null once wmaEncodeClose has closed the entry a writer still holds.
    if (!entry->encoder)
        return fail(BASS_ERROR_HANDLE);
    const int rate = freq ? static_cast<int>(freq) : entry->encoder->sampleRate();
    const int channels = chans ? static_cast<int>(chans) : entry->encoder->channels();
    const qint64 frames = static_cast<qint64>(length) / (channels * 2);
    if (frames == 0)
        return succeed(true);
    std::vector<qint16> aligned(static_cast<size_t>(frames * channels));
    std::memcpy(aligned.data(), buffer, aligned.size() * sizeof(qint16));
    if (!entry->encoder->write(aligned.data(), frames, rate, channels))
        return fail(BASS_ERROR_UNKNOWN);
    return succeed(true);
}

// The entry leaves the map under the engine lock and is closed under its own, so a write in
// progress finishes first.
bool AudioEngine::wmaEncodeClose(quint32 handle)
{
    std::shared_ptr<WmaEntry> entry;
    {
        const std::lock_guard lock((*m_state).mutex);
        const auto found = (*m_state).wmaEncoders.find(handle);
        if (found == (*m_state).wmaEncoders.end())
            return fail(BASS_ERROR_HANDLE);
        entry = found->second;
        (*m_state).wmaEncoders.erase(found);
    }
    const std::lock_guard lock(entry->mutex);
    const bool closed = entry->encoder && entry->encoder->close();
    entry->encoder.reset();
    return closed ? succeed(true) : fail(BASS_ERROR_ENCODER_FAILED);
}

// The list ends with a 0 and stays valid until this thread's next call; variable-bitrate lists are
// not available.
const quint32* AudioEngine::wmaEncodeGetRates(quint32 freq, quint32 chans, quint32 flags)
{
    thread_local std::vector<quint32> rates;
    if (flags & BASS_WMA_ENCODE_RATES_VBR)
        return failWith<const quint32*>(BASS_ERROR_NOTAVAIL, nullptr);
    rates = WmaFileEncoder::supportedBitrates(static_cast<int>(std::min<quint32>(freq, 0x7FFFFFFF)),
                                              static_cast<int>(std::min<quint32>(chans, 0x7FFFFFFF)));
    if (rates.empty())
        return failWith<const quint32*>(BASS_ERROR_NOTAVAIL, nullptr);
    rates.push_back(0);
    return succeed<const quint32*>(rates.data());
}

namespace {

// Every CD call opens the drive afresh, so nothing holds a drive between calls but its streams.
std::shared_ptr<CdDisc> openCd(quint32 drive)
{
    // The drive number indexes the list of CD devices; a drive with no disc gives NOCD, other
    // failures DEVICE.
    const QList<QByteArray> devices = cdDriveDevices();
    if (drive >= static_cast<quint32>(devices.size()))
        return failWith<std::shared_ptr<CdDisc>>(BASS_ERROR_DEVICE, nullptr);
    CdDisc::OpenError error = CdDisc::OpenError::None;
    auto disc = CdDisc::open(devices[static_cast<int>(drive)], &error);
    if (!disc)
        return failWith<std::shared_ptr<CdDisc>>(error == CdDisc::OpenError::NoDisc ? BASS_ERROR_NOCD
                                                                                    : BASS_ERROR_DEVICE,
                                                 nullptr);
    return disc;
}

} // namespace

quint32 AudioEngine::cdSetInterface(quint32 iface)
{
    // Only interface 0 is accepted.
    if (iface != 0)
        return failWith(BASS_ERROR_NOTAVAIL, kFailed32);
    return succeed<quint32>(0);
}

// One stream per drive. Tracks count from 0 and are checked against the disc; a track that opens
// as no audio gives NOTAUDIO.
quint32 AudioEngine::cdStreamCreate(quint32 drive, quint32 track, quint32 flags)
{
    {
        const std::lock_guard lock((*m_state).mutex);
        for (const auto& [handle, stream] : (*m_state).cdStreams) {
            if (stream.drive == drive)
                return failWith<quint32>(BASS_ERROR_ALREADY, 0);
        }
    }
    const auto disc = openCd(drive);
    if (!disc)
        return 0;
    if (track >= static_cast<quint32>(disc->trackCount()))
        return failWith<quint32>(BASS_ERROR_CDTRACK, 0);
    auto source = disc->openTrack(static_cast<int>(track));
    if (!source)
        return failWith<quint32>(BASS_ERROR_NOTAUDIO, 0);
    const CdStream cd{drive, track};
    return registerChannel(*m_state, std::move(source), flags, &cd);
}

bool AudioEngine::cdGetInfo(quint32 drive, BASS_CD_INFO* info)
{
    if (!info)
        return fail(BASS_ERROR_ILLPARAM);
    const QList<QByteArray> devices = cdDriveDevices();
    if (drive >= static_cast<quint32>(devices.size()))
        return fail(BASS_ERROR_DEVICE);
    CdDriveInfo hardware;
    if (!readCdDriveInfo(devices[static_cast<int>(drive)], &hardware))
        return fail(BASS_ERROR_DEVICE);
    info->vendor = hardware.vendor;
    info->product = hardware.product;
    info->rev = hardware.revision;
    // The drive index is reported in place of a drive letter.
    info->letter = static_cast<int>(drive);
    return succeed(true);
}

qint32 AudioEngine::cdGetTracks(quint32 drive)
{
    const auto disc = openCd(drive);
    if (!disc)
        return -1;
    return succeed(disc->trackCount());
}

qint64 AudioEngine::cdGetTrackLength(quint32 drive, quint32 track)
{
    const auto disc = openCd(drive);
    if (!disc)
        return -1;
    const qint64 sectors = track < static_cast<quint32>(disc->trackCount()) ? disc->trackSectors(static_cast<int>(track)) : -1;
    if (sectors < 0)
        return failWith<qint64>(BASS_ERROR_CDTRACK, -1);
    // Sectors times the bytes of one CD sector.
    return succeed(sectors * CdDisc::kSectorBytes);
}

qint32 AudioEngine::cdStreamGetTrack(quint32 handle)
{
    const std::lock_guard lock((*m_state).mutex);
    const auto found = (*m_state).cdStreams.find(handle);
    if (found == (*m_state).cdStreams.end())
        return failWith<qint32>((*m_state).channels.count(handle) ? BASS_ERROR_NOTAVAIL : BASS_ERROR_HANDLE, -1);
    // Track in the low 16 bits, drive above: drive 1, track 3 gives 0x10003. A channel that is not
    // a CD stream gives NOTAVAIL, an unknown handle HANDLE.
    return succeed(static_cast<qint32>(found->second.track | (found->second.drive << 16)));
}

bool AudioEngine::cdRelease(quint32 drive)
{
    // Only the drive number is checked; nothing holds a drive between calls, so there is nothing
    // to release.
    if (drive >= static_cast<quint32>(cdDriveDevices().size()))
        return fail(BASS_ERROR_DEVICE);
    return succeed(true);
}
