/*
 * Reports failures in two ways. For exceptions caught in the event loop, it shows a message box
 * and writes the stack to a log file, and the program keeps running. For terminate and fatal
 * signals, it writes the report using only low-level calls that do not allocate.
 * InstallFatalHandlers has to run first: it stores the file-name prefix in a fixed buffer, which
 * the handlers then read. TVLKApplication::notify is the point where escaping exceptions enter
 * ReportException.
 */
#include "app/CrashReporter.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/VLKException.h"
#include "foundation/VLKGlobal.h"
#include "uikit/UISeams.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace vlk::crash {

namespace {

// Stack captures, both normal and fatal, record at most this many frames.
constexpr int kMaxFrames = 64;
// Filled before any crash, so that the signal handler needs no allocation.
char gFatalPrefix[4096] = {};

void writeAll(int AFd, const char* AText)
{
    size_t left = std::strlen(AText);
    // write may store only part of the text, so the loop continues from where it stopped. It gives
    // up on an error or a zero-byte write.
    while (left > 0) {
        const ssize_t n = ::write(AFd, AText, left);
        if (n <= 0)
            return;
        AText += n;
        left -= size_t(n);
    }
}

// Signal-safe: the file name is the prefix and the seconds since the epoch in decimal.
void writeFatalReport(const char* AReason)
{
    // The prefix stays empty when InstallFatalHandlers was never called, or when the prefix did
    // not fit, and then no report is written.
    if (gFatalPrefix[0] == 0)
        return;
    // The extra 32 bytes hold up to 20 decimal digits of the time plus ".txt" and the terminating
    // null.
    char path[sizeof gFatalPrefix + 32];
    std::strcpy(path, gFatalPrefix);
    char digits[24];
    int n = 0;
    // The digits come out least significant first, so 1234 is stored as "4321" and copied back
    // reversed. The n == 0 test makes a time of 0 still produce "0".
    for (unsigned long long t = (unsigned long long)std::time(nullptr); n == 0 || t > 0; t /= 10)
        digits[n++] = char('0' + t % 10);
    size_t at = std::strlen(path);
    while (n > 0)
        path[at++] = digits[--n];
    std::strcpy(path + at, ".txt");
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, AReason);
    writeAll(fd, "\n");
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

void onFatalSignal(int ASignal)
{
    writeFatalReport(ASignal == SIGSEGV ? "Fatal signal SIGSEGV"
            : ASignal == SIGABRT        ? "Fatal signal SIGABRT"
            : ASignal == SIGFPE         ? "Fatal signal SIGFPE"
            : ASignal == SIGBUS         ? "Fatal signal SIGBUS"
                                        : "Fatal signal");
    // The default action is restored and the signal raised again, so the process ends the way that
    // signal normally ends it.
    std::signal(ASignal, SIG_DFL);
    std::raise(ASignal);
}

void onTerminate()
{
    // The default action comes first, so abort does not pass through onFatalSignal and write a
    // second report.
    std::signal(SIGABRT, SIG_DFL);
    writeFatalReport("Terminated by an exception nothing handled");
    std::abort();
}

} // namespace

QString CurrentStack()
{
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // backtrace_symbols returns one allocated array, which std::free releases. When it returns
    // null, the text is empty.
    char** symbols = backtrace_symbols(frames, count);
    QString text;
    for (int i = 0; symbols && i < count; ++i)
        text += QString::fromLocal8Bit(symbols[i]) + QLatin1Char('\n');
    std::free(symbols);
    return text;
}

QString ReportException(const QString& AClassName, const QString& AMessage, const QString& AStack)
{
    vlk::ui::ShowMessageBox(nullptr, QStringLiteral("Velkin Audio Diradudo"),
        QStringLiteral("An error has occured. \nPlease report it through %1 with the file named below.\n\n"
                       "Detailed information:\nClass: %2 \nMessage: %3")
            .arg(TVLKGlobal::GetAppSiteURL(), AClassName, AMessage),
        QMessageBox::Critical);
    const QString stamp = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // The locale's short date and time can contain characters that a file name may not, such as
    // '/' or ':', and these are replaced with "_".
    const QString name = TDRVClassHelper::ReplaceIllegalChars(QStringLiteral("exception %1.txt").arg(stamp), QStringLiteral("_"));
    const QString path = TVLKGlobal::GetLogsFolder() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(AStack.toUtf8());
    // The path is returned only when open and write both succeeded.
    return file.error() == QFileDevice::NoError ? path : QString();
}

void InstallFatalHandlers()
{
    const QByteArray prefix = (TVLKGlobal::GetLogsFolder() + QStringLiteral("exception fatal ")).toLocal8Bit();
    // The prefix is copied together with its terminating null, and only when it fits entirely.
    if (size_t(prefix.size()) < sizeof gFatalPrefix)
        std::memcpy(gFatalPrefix, prefix.constData(), size_t(prefix.size()) + 1);
    std::set_terminate(onTerminate);
    for (int s : { SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS })
        std::signal(s, onFatalSignal);
}

} // namespace vlk::crash

bool TVLKApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const EVLKException& e) {
        vlk::crash::ReportException(QString::fromLatin1(e.className()), e.message(), vlk::crash::CurrentStack());
    } catch (const std::exception& e) {
        vlk::crash::ReportException(QString::fromLatin1(typeid(e).name()), QString::fromLocal8Bit(e.what()),
            vlk::crash::CurrentStack());
    }
    // After an exception has been reported, the event counts as not handled.
    return false;
}
