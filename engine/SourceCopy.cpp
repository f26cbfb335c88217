/*
 * Copies one regular file to a target that must not exist yet, using the quickest way the
 * filesystem allows: first a reflink clone, then the kernel's copy_file_range, and last a plain
 * read and write loop. FileHandle closes each descriptor when its scope ends, and Release hands
 * one over so its close result can be checked. On any failure after the target is created, the
 * partial target is removed and the reason is passed out as errno text.
 */
#include "engine/SourceCopy.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor; -1 means nothing to close.
class FileHandle {
public:
    explicit FileHandle(int AFd) : Fd(AFd) {}
    ~FileHandle()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // Hands the descriptor over, to be closed by the caller.
    int Release()
    {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }
    int Fd;
};

QString errnoText(int AError) { return QString::fromLocal8Bit(std::strerror(AError)); }

// Errors after which copy_file_range is no use between these two files, but a plain copy may be.
bool kernelCopyUnsupported(int AError)
{
    return AError == EXDEV || AError == ENOSYS || AError == EOPNOTSUPP || AError == EINVAL || AError == EBADF
        || AError == ETXTBSY || AError == EPERM;
}

enum class Result { Done, Unsupported, Failed };

// With null offsets both descriptors' positions advance, so each pass asks for the bytes still
// missing.
Result kernelCopy(int AIn, int AOut, qint64 ASize, int* AError)
{
    qint64 done = 0;
    while (done < ASize) {
        const ssize_t got = ::copy_file_range(AIn, nullptr, AOut, nullptr, size_t(ASize - done), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *AError = errno;
            // Nothing written yet: the plain copy may still do it.
            return done == 0 && kernelCopyUnsupported(errno) ? Result::Unsupported : Result::Failed;
        }
        if (got == 0)
            break; // the source shrank: copy what there is, as a plain copy would
        done += got;
    }
    return Result::Done;
}

bool plainCopy(int AIn, int AOut, int* AError)
{
    // A 1 MiB block; a short write is resumed from where it stopped.
    std::vector<char> block(1024 * 1024);
    for (;;) {
        const ssize_t got = ::read(AIn, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *AError = errno;
            return false;
        }
        if (got == 0)
            return true;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(AOut, block.data() + written, size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                *AError = errno;
                return false;
            }
            written += put;
        }
    }
}

} // namespace

// AWhy may be null, and then the reason is dropped.
bool CopySourceFile(const QString& ASource, const QString& ATarget, QString* AWhy)
{
    const auto fail = [AWhy](int AError) {
        if (AWhy)
            *AWhy = errnoText(AError);
        return false;
    };
    const FileHandle in(::open(QFile::encodeName(ASource).constData(), O_RDONLY | O_CLOEXEC));
    if (in.Fd < 0)
        return fail(errno);
    struct stat info {};
    if (::fstat(in.Fd, &info) != 0)
        return fail(errno);
    // Directories, devices and pipes are refused with EINVAL.
    if (!S_ISREG(info.st_mode))
        return fail(EINVAL);
    const QByteArray target = QFile::encodeName(ATarget);
    int error = 0;
    bool copied = false;
    {
        // O_EXCL makes an existing target fail here, before anything would unlink it, so an
        // existing file is never touched; the new file is readable only by its owner.
        FileHandle out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.Fd < 0)
            return fail(errno);
        // The clone shares the source's blocks and needs no data pass; on any failure the kernel
        // copy is tried.
        if (::ioctl(out.Fd, FICLONE, in.Fd) == 0)
            copied = true;
        else {
            // Before the plain copy starts, the source is rewound and the target truncated, so it
            // begins at offset zero on an empty file.
            const Result kernel = kernelCopy(in.Fd, out.Fd, qint64(info.st_size), &error);
            if (kernel == Result::Done)
                copied = true;
            else if (kernel == Result::Unsupported)
                copied = ::lseek(in.Fd, 0, SEEK_SET) == 0 && ::ftruncate(out.Fd, 0) == 0 && plainCopy(in.Fd, out.Fd, &error);
        }
        // A write-back failure shows at close.
        if (copied && ::close(out.Release()) != 0) {
            // The close error replaces any earlier copy result.
            error = errno;
            copied = false;
        }
    }
    // A failed rewind or truncate leaves error at 0, so EIO is reported.
    if (!copied) {
        ::unlink(target.constData());
        return fail(error ? error : EIO);
    }
    return true;
}
