#include "platform/audio/ProgramOutput.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A program that takes no audio for this long while still running is taken to be hung.
constexpr int kWriteStallMs = 60000;
// How often a wait for a program that takes no audio looks for a stop request.
constexpr int kPollStepMs = 20;
constexpr int kPipeBytes = 1024 * 1024;
constexpr int kBatchWaitMs = 50;

// The process groups of the programs running, by their leader's id; 0 is a free slot. Plain
// atomics, so that a signal handler may read them. A program that finds no free slot still runs,
// only out of endAll's reach; a slot is freed before its leader is reaped, while the group's id
// is still its own.
constexpr int kGroupSlots = 64;
std::atomic<pid_t> gGroups[kGroupSlots];
std::atomic<bool> gEnding{false};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void trackGroup(pid_t group)
{
    for (auto& slot : gGroups) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, group))
            return;
    }
}

void untrackGroup(pid_t group)
{
    for (auto& slot : gGroups) {
        pid_t mine = group;
        if (slot.compare_exchange_strong(mine, 0))
            return;
    }
}

// Ends the group of a program not yet reaped: its leader, and whatever it started that is left.
void endGroup(pid_t group)
{
    untrackGroup(group);
    ::kill(-group, SIGKILL);
}

void ignoreBrokenPipes()
{
    // A program that exits early must show up as a failed write, not end this process.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

} // namespace

QStringList splitCommandLine(const QString& commandLine)
{
    QStringList parts;
    QString current;
    bool inQuotes = false;
    bool inArgument = false;
    for (const QChar c : commandLine) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            inArgument = true; // "" is an empty argument
        } else if (!inQuotes && (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')) {
            if (inArgument)
                parts.append(current);
            current.clear();
            inArgument = false;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    if (inArgument)
        parts.append(current);
    return parts;
}

QString withoutTerminalCodes(const QString& text)
{
    // Control sequences (ESC [ ... final byte), operating-system commands (ESC ] ... BEL or ESC \)
    // and the short escapes (ESC, any intermediate bytes, one final byte).
    static const QRegularExpression codes(
        QStringLiteral("\x1B(?:\\[[0-?]*[ -/]*[@-~]|\\][^\x07\x1B]*(?:\x07|\x1B\\\\)?|[ -/]*[0-~])"));
    return QString(text).remove(codes);
}

std::unique_ptr<ProgramOutput> ProgramOutput::start(const QString& commandLine, int sampleRate, int channels,
                                                    int bytesPerSample, EncoderStopRequest stop)
{
    return start(splitCommandLine(commandLine), sampleRate, channels, bytesPerSample, std::move(stop));
}

std::unique_ptr<ProgramOutput> ProgramOutput::start(const QStringList& parts, int sampleRate, int channels,
                                                    int bytesPerSample, EncoderStopRequest stop)
{
    if (parts.isEmpty() || parts.first().isEmpty() || gEnding.load())
        return nullptr;
    ignoreBrokenPipes();

    std::vector<QByteArray> encoded;
    for (const QString& part : parts)
        encoded.push_back(QFile::encodeName(part));
    std::vector<char*> argv;
    for (QByteArray& part : encoded)
        argv.push_back(part.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return nullptr;
    int errorEnds[2];
    if (pipe2(errorEnds, O_CLOEXEC) != 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    // Progress on standard output has no reader; standard error is kept for a failure's message.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);
    // Nothing else of ours: a descriptor a library left inheritable (a file, a pipe someone reads
    // to its end) would be held open by the encoder and by whatever it starts, for as long as they run.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A group of its own, which is ended with the program: what it starts cannot outlive it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const bool searchPath = !encoded.front().contains('/');
    const int spawned = searchPath ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                                   : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    close(errorEnds[1]);
    if (spawned == 0) {
        trackGroup(pid);
        // endAll came between the look above and the tracking: it did not see this group.
        if (gEnding.load()) {
            endGroup(pid);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    if (spawned != 0 || gEnding.load()) {
        close(pipeEnds[1]);
        close(errorEnds[0]);
        return nullptr;
    }

    std::unique_ptr<ProgramOutput> output(new ProgramOutput);
    output->m_pid = pid;
    output->m_stop = std::move(stop);
    output->m_input = pipeEnds[1];
    output->m_errors = errorEnds[0];
    fcntl(output->m_input, F_SETFL, fcntl(output->m_input, F_GETFL) | O_NONBLOCK);
    // A larger pipe lets the decoder run ahead of the encoder instead of taking turns with it.
    fcntl(output->m_input, F_SETPIPE_SZ, kPipeBytes);
    output->m_pipeBytes = std::max(4096, fcntl(output->m_input, F_GETPIPE_SZ));
    fcntl(output->m_errors, F_SETFL, fcntl(output->m_errors, F_GETFL) | O_NONBLOCK);
    // The length is not known yet: the header says so, and the program reads to the end of its input.
    const QByteArray header = makeWavHeader(sampleRate, channels, kUnknownWavDataSize, bytesPerSample);
    // A program that has already closed its input loses this and everything after it; the
    // encoder then shows as stopped and its stop as failed, like one that stops later.
    output->write(header.constData(), header.size());
    return output;
}

ProgramOutput::~ProgramOutput()
{
    finish();
    if (m_errors >= 0)
        close(m_errors);
}

// Reads what the program has written to its standard error so far, keeping only the tail; a
// program must never block on a full error pipe while we wait for it to take audio.
void ProgramOutput::drainErrors()
{
    if (m_errors < 0)
        return;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(m_errors, buffer, sizeof buffer);
        if (got > 0) {
            m_errorTail.append(buffer, static_cast<int>(got));
            if (m_errorTail.size() > kErrorTailBytes)
                m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) { // the program and everything it started have closed it
            close(m_errors);
            m_errors = -1;
        }
        return;
    }
}

QString ProgramOutput::failureDetail() const
{
    QString text = withoutTerminalCodes(QString::fromLocal8Bit(m_errorTail));
    // Progress lines end in carriage returns; only the last state of each line is of interest.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        const QString last = line.section(u'\r', -1).trimmed();
        if (!last.isEmpty())
            lines.append(last);
    }
    return lines.join(u'\n');
}

bool ProgramOutput::write(const char* data, qint64 bytes)
{
    if (m_input < 0) {
        m_lostAudio = true;
        return false;
    }
    QElapsedTimer stalled;
    stalled.start();
    while (bytes > 0) {
        const ssize_t written = ::write(m_input, data, static_cast<size_t>(bytes));
        if (written > 0) {
            data += written;
            bytes -= written;
            stalled.restart();
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // The program is busy; wait while it lives and takes audio now and then.
            pollfd ready[2] = {{m_input, POLLOUT, 0}, {m_errors, POLLIN, 0}};
            poll(ready, m_errors >= 0 ? 2 : 1, kPollStepMs);
            drainErrors();
            if (stopRequested() || reap(false, 0) || stalled.elapsed() > kWriteStallMs) {
                kill();
                break;
            }
            // Let the program take a good part of what is queued before writing more: waking for
            // every page it reads costs more than the audio itself.
            int queued = 0;
            for (int i = 0; i < kBatchWaitMs && ioctl(m_input, FIONREAD, &queued) == 0 && queued > m_pipeBytes / 2; ++i)
                usleep(1000);
            continue;
        }
        break; // EPIPE: the program has closed its input or exited
    }
    if (bytes > 0) {
        m_lostAudio = true;
        if (m_input >= 0) {
            close(m_input);
            m_input = -1;
        }
        reap(true, 1000);
        return false;
    }
    return true;
}

// True once nothing reads the program's input any more: what is still in the pipe then is lost.
bool ProgramOutput::inputClosedByProgram() const
{
    if (m_input < 0)
        return false;
    pollfd state{m_input, 0, 0};
    return poll(&state, 1, 0) > 0 && (state.revents & POLLERR);
}

bool ProgramOutput::finish(int exitWaitMs)
{
    // The pipe may hold audio the program has not read yet. It is given time to read it, so that
    // a program that closes its input or exits instead shows as having lost audio.
    QElapsedTimer draining;
    draining.start();
    while (m_input >= 0 && !stopRequested()) {
        int unread = 0;
        if (ioctl(m_input, FIONREAD, &unread) != 0 || unread == 0)
            break;
        if (inputClosedByProgram() || reap(false, 0)) {
            m_lostAudio = true;
            break;
        }
        if (draining.elapsed() > exitWaitMs)
            break;
        drainErrors();
        usleep(2000);
    }
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
    if (!m_exited && m_pid > 0 && (stopRequested() || !reap(true, exitWaitMs))) {
        kill();
        m_succeeded = false;
    }
    return m_succeeded && !m_lostAudio;
}

bool ProgramOutput::stopRequested() const
{
    return gEnding.load() || (m_stop && m_stop->load());
}

void ProgramOutput::endAll()
{
    gEnding.store(true);
    for (auto& slot : gGroups) {
        const pid_t group = slot.load();
        if (group > 0)
            ::kill(-group, SIGKILL);
    }
}

bool ProgramOutput::isRunning()
{
    if (inputClosedByProgram()) {
        m_lostAudio = true; // a large pipe may have taken audio the program will never read
        return false;
    }
    return m_input >= 0 && !reap(false, 0);
}

// True once the program has exited (and its status is kept); waits up to waitMs when asked, and
// not at all once a stop is requested.
bool ProgramOutput::reap(bool wait, int waitMs)
{
    if (m_exited || m_pid <= 0)
        return true;
    QElapsedTimer timer;
    timer.start();
    while (true) {
        drainErrors();
        // Looked at without reaping: what the program left running in its group is ended first,
        // while the group's id cannot yet go to another.
        siginfo_t info {};
        const int looked = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (looked == 0 && info.si_pid == m_pid) {
            endGroup(m_pid);
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            drainErrors();
            m_exited = true;
            m_succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return true;
        }
        if (looked < 0 && errno != EINTR) {
            untrackGroup(m_pid);
            m_exited = true; // not our child any more; nothing left to wait for
            m_succeeded = false;
            return true;
        }
        if (!wait || timer.elapsed() >= waitMs || stopRequested())
            return false;
        usleep(5000);
    }
}

void ProgramOutput::kill()
{
    if (m_pid > 0 && !m_exited) {
        endGroup(m_pid);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_exited = true;
        m_succeeded = false;
    }
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
}
