#include "foundation/FileRewrite.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/Logger.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileRewrite {

namespace {

std::function<bool(Step)>& failureHook()
{
    static std::function<bool(Step)> hook;
    return hook;
}

bool allowed(Step AStep)
{
    const auto& hook = failureHook();
    return !hook || hook(AStep);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

constexpr qint64 SectorSize = 512;
// Ranges are copied in steps of this size, and each finished step is handed to the disc at once,
// so that the sync before the rename waits for little more than the last step.
constexpr qint64 CopyStep = 8 * 1024 * 1024;

// Writes at positions of its own (pwrite, copy_file_range with offsets), so that it shares no file
// offset or buffer with reads of the same file through a QFile.
class Writer {
public:
    explicit Writer(int AFd) : FFd(AFd) {}

    void seek(qint64 AAt) { FAt = FHandedToDisc = AAt; }

    bool write(const char* AData, qint64 ASize)
    {
        if (!allowed(Step::Write)) {
            // What a full disc or a crash does: part of the bytes land, the rest do not. A write
            // within one sector lands whole or not at all.
            put(AData, ASize > SectorSize ? ASize / 2 : 0);
            FError = ENOSPC;
            return false;
        }
        // A short write is tried on: the next one fails with the system's reason (a full disc).
        return put(AData, ASize);
    }

    // Copies ALength bytes from AFrom of ASource: inside the kernel where the file system allows
    // (sharing blocks where it can), through a buffer elsewhere.
    bool copy(int ASource, qint64 AFrom, qint64 ALength)
    {
        for (qint64 left = ALength; left > 0;) {
            qint64 want = std::min(left, CopyStep);
            const bool failing = !allowed(Step::Write);
            if (failing)
                want /= 2;
            const qint64 copied = copyStep(ASource, AFrom, want);
            if (copied != want || failing) {
                if (copied >= 0 && FError == 0)
                    FError = failing ? ENOSPC : EIO;
                return false;
            }
            AFrom += copied;
            left -= copied;
            handToDisc();
        }
        return true;
    }

    QString error() const { return QString::fromLocal8Bit(std::strerror(FError)); }

private:
    bool put(const char* AData, qint64 ASize)
    {
        for (qint64 done = 0; done < ASize;) {
            const ssize_t written = ::pwrite(FFd, AData + done, size_t(ASize - done), FAt);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                FError = written < 0 ? errno : ENOSPC;
                return false;
            }
            done += written;
            FAt += written;
        }
        handToDisc();
        return true;
    }

    // Bytes copied, short when the source ends early; -1 on an error.
    qint64 copyStep(int ASource, qint64 AFrom, qint64 ASize)
    {
        qint64 done = 0;
        while (FKernelCopy && done < ASize) {
            loff_t in = AFrom + done;
            loff_t out = FAt;
            const ssize_t got = ::copy_file_range(ASource, &in, FFd, &out, size_t(ASize - done), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                FKernelCopy = false; // no use between these files: the buffer does it
                break;
            }
            if (got < 0) {
                FError = errno;
                return -1;
            }
            if (got == 0)
                return done;
            done += got;
            FAt += got;
        }
        if (done == ASize)
            return done;
        QByteArray block(int(std::min<qint64>(ASize - done, 1024 * 1024)), Qt::Uninitialized);
        while (done < ASize) {
            const ssize_t got = ::pread(ASource, block.data(), size_t(std::min<qint64>(block.size(), ASize - done)), AFrom + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                FError = errno;
                return -1;
            }
            if (got == 0 || !put(block.constData(), got))
                return got == 0 ? done : -1;
            done += got;
        }
        return done;
    }

    void handToDisc()
    {
        if (FAt - FHandedToDisc < CopyStep)
            return;
        // Starts the write-back without waiting for it; the sync at the end reports any failure.
        ::sync_file_range(FFd, FHandedToDisc, FAt - FHandedToDisc, SYNC_FILE_RANGE_WRITE);
        FHandedToDisc = FAt;
    }

    int FFd;
    qint64 FAt = 0;
    qint64 FHandedToDisc = 0;
    bool FKernelCopy = true;
    int FError = 0;
};

// "cannot write" the file, with the system's reason (a full disc).
QString cannotWrite(const QString& AName, const Writer& AOut)
{
    return QStringLiteral("cannot write %1: %2").arg(AName, AOut.error());
}

// Writes every piece of the plan into the open temporary file AName.
bool writePlan(const QString& ATarget, const Plan& APlan, int AOut, const QString& AName, QString& AError)
{
    Writer out(AOut);
    int source = -1;
    qint64 sourceSize = 0;
    const auto closeSource = qScopeGuard([&] {
        if (source >= 0)
            ::close(source);
    });
    for (const Plan::Piece& piece : APlan.Pieces()) {
        if (piece.Kind == Plan::Piece::Kind::Produced) {
            QString why;
            const Sink sink = [&out](const char* AData, qint64 ASize) { return out.write(AData, ASize); };
            if (!piece.Produce(sink, why)) {
                AError = why.isEmpty() ? cannotWrite(AName, out) : why;
                return false;
            }
        } else if (piece.Kind == Plan::Piece::Kind::Range) {
            if (source < 0) {
                source = ::open(QFile::encodeName(ATarget).constData(), O_RDONLY | O_CLOEXEC);
                struct stat info {};
                if (source < 0 || ::fstat(source, &info) != 0) {
                    AError = QStringLiteral("cannot read %1: %2").arg(ATarget, systemError());
                    return false;
                }
                sourceSize = info.st_size;
            }
            if (piece.From < 0 || piece.Length < 0 || piece.From > sourceSize || piece.Length > sourceSize - piece.From
                || !out.copy(source, piece.From, piece.Length)) {
                AError = QStringLiteral("cannot copy %1 bytes at %2 of %3").arg(piece.Length).arg(piece.From).arg(ATarget);
                return false;
            }
        } else if (!out.write(piece.Bytes.constData(), piece.Bytes.size())) {
            AError = cannotWrite(AName, out);
            return false;
        }
    }
    return true;
}

// APath with ASuffix behind its name; a name that would then be too long for the file system
// gives up whole characters at its end to make room (the one rule every name we make follows).
QString withSuffix(const QString& APath, const QString& ASuffix)
{
    const qsizetype slash = APath.lastIndexOf(QLatin1Char('/'));
    return APath.left(slash + 1) + TDRVClassHelper::FitFilename(APath.mid(slash + 1), ASuffix);
}

// Creates the temporary file beside ATarget under a name nothing else has: the "~" name when it
// is free, else "~1", "~2"... A file of such a name may be a user's backup, so an existing one is
// never opened; nor is ATarget itself (a name at the limit that ends in "~" is its own "~" name).
int createTemporary(const QString& ATarget, QString& AName, QString& AError)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        AName = withSuffix(ATarget, attempt == 0 ? QStringLiteral("~") : QStringLiteral("~%1").arg(attempt));
        if (AName == ATarget)
            continue;
        // Nobody else may read it before it gets the target's mode.
        const int fd
            = ::open(QFile::encodeName(AName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            AError = QStringLiteral("cannot create %1: %2").arg(AName, systemError());
            return -1;
        }
    }
    AError
        = QStringLiteral("cannot create a temporary file beside %1: every name tried is taken").arg(ATarget);
    return -1;
}

// The file a save through ATarget is meant for: ATarget, or where its chain of links leads (a
// relative link counting from its own folder), so that the new file replaces that file and every
// link stays a link. A link to a file not made yet leads to where it is to be made.
bool followLinks(const QString& ATarget, QString& AFile, QString& AError)
{
    AFile = ATarget;
    // The kernel's own limit on links followed in one path.
    for (int links = 0; links <= 40; ++links) {
        const QByteArray native = QFile::encodeName(AFile);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        QByteArray to(PATH_MAX, '\0');
        const ssize_t length = ::readlink(native.constData(), to.data(), size_t(to.size()));
        if (length < 0) {
            AError = QStringLiteral("cannot follow the link %1: %2").arg(AFile, systemError());
            return false;
        }
        const QString next = QFile::decodeName(to.left(length));
        AFile = next.startsWith(QLatin1Char('/'))
            ? next
            : AFile.left(AFile.lastIndexOf(QLatin1Char('/')) + 1) + next;
    }
    AError = QStringLiteral("cannot follow the link %1: %2")
                 .arg(ATarget, QString::fromLocal8Bit(std::strerror(ELOOP)));
    return false;
}

mode_t modeOf(QFileDevice::Permissions APermissions)
{
    const std::pair<QFileDevice::Permission, mode_t> bits[] = { { QFileDevice::ReadOwner, S_IRUSR },
        { QFileDevice::WriteOwner, S_IWUSR }, { QFileDevice::ExeOwner, S_IXUSR },
        { QFileDevice::ReadGroup, S_IRGRP }, { QFileDevice::WriteGroup, S_IWGRP },
        { QFileDevice::ExeGroup, S_IXGRP }, { QFileDevice::ReadOther, S_IROTH },
        { QFileDevice::WriteOther, S_IWOTH }, { QFileDevice::ExeOther, S_IXOTH } };
    mode_t mode = 0;
    for (const auto& [permission, bit] : bits) {
        if (APermissions.testFlag(permission))
            mode |= bit;
    }
    return mode;
}

// A value of an extended attribute, read whole however it grows meanwhile; false with errno set.
bool readAttribute(const QByteArray& AFile, const char* AName, QByteArray& AValue)
{
    for (;;) {
        const ssize_t size = ::getxattr(AFile.constData(), AName, nullptr, 0);
        if (size < 0)
            return false;
        AValue.resize(size);
        const ssize_t got = ::getxattr(AFile.constData(), AName, AValue.data(), size_t(AValue.size()));
        if (got >= 0) {
            AValue.truncate(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// The names of AFile's extended attributes, each ended by a zero byte; false with errno set.
bool attributeNames(const QByteArray& AFile, QByteArray& ANames)
{
    for (;;) {
        const ssize_t size = ::listxattr(AFile.constData(), nullptr, 0);
        if (size < 0)
            return false;
        ANames.resize(size);
        const ssize_t got = ::listxattr(AFile.constData(), ANames.data(), size_t(ANames.size()));
        if (got >= 0) {
            ANames.truncate(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// Gives the new file (open as AOut) the owner, group and extended attributes the old one AFile
// has (its desktop's comment, rating, tags...), as far as the saver may. What cannot be kept does
// not stop the save; it is said in the journal, naming the file as the caller did (ATarget).
// Attributes outside the user's own kind (security, system, trusted) belong to the system, which
// may refuse to have them copied: those go unsaid.
void keepOwnerAndAttributes(const QString& ATarget, const QString& AFile, const struct stat& AOld, int AOut)
{
    const auto note = [&ATarget](const QString& AWhat, int AErrno) {
        LogMessage(QStringLiteral("The %1 of \"%2\" could not be kept: %3")
                       .arg(AWhat, ATarget, QString::fromLocal8Bit(std::strerror(AErrno))),
            elWarning, false);
    };
    // The owner first: a change of owner takes away what the attributes give (file capabilities).
    struct stat now {};
    if (::fstat(AOut, &now) == 0 && (now.st_uid != AOld.st_uid || now.st_gid != AOld.st_gid)) {
        const bool owner = now.st_uid != AOld.st_uid;
        const bool group = now.st_gid != AOld.st_gid;
        if (::fchown(AOut, owner ? AOld.st_uid : uid_t(-1), group ? AOld.st_gid : gid_t(-1)) != 0) {
            const int why = errno;
            if (owner)
                note(QStringLiteral("owner"), why);
            // Only root gives a file away; a group of its own the saver may still give it.
            if (group && (!owner || ::fchown(AOut, uid_t(-1), AOld.st_gid) != 0))
                note(QStringLiteral("group"), owner ? errno : why);
        }
    }
    const QByteArray file = QFile::encodeName(AFile);
    QByteArray names;
    if (!attributeNames(file, names)) {
        if (errno != ENOTSUP)
            note(QStringLiteral("extended attributes"), errno);
        return;
    }
    for (qsizetype at = 0; at < names.size();) {
        const qsizetype end = names.indexOf('\0', at);
        const QByteArray name = names.mid(at, (end < 0 ? names.size() : end) - at);
        at = end < 0 ? names.size() : end + 1;
        if (name.isEmpty())
            continue;
        QByteArray value;
        if (readAttribute(file, name.constData(), value)
            && ::fsetxattr(AOut, name.constData(), value.constData(), size_t(value.size()), 0) == 0)
            continue;
        if (name.startsWith("user."))
            note(QStringLiteral("extended attribute %1").arg(QString::fromUtf8(name)), errno);
    }
}

// Flushes the folder that holds AFile, so that a rename in it reaches the disc. A file system that
// keeps no folder to flush (EINVAL) has nothing to lose.
bool syncFolder(const QString& AFile)
{
    const qsizetype slash = AFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : AFile.left(slash + 1);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

struct Span {
    qint64 At;
    QByteArray Bytes;
};

// The parts of the plan's given bytes that differ from what the target holds at their place;
// false (and AError) when a range is not in the target or it cannot be read.
bool changedSpans(QFile& AFile, const Plan& APlan, QList<Span>& ASpans, qint64& ANewSize, QString& AError)
{
    const qint64 oldSize = AFile.size();
    qint64 at = 0;
    for (const Plan::Piece& piece : APlan.Pieces()) {
        if (piece.Kind == Plan::Piece::Kind::Range) {
            if (piece.Length < 0 || piece.From > oldSize || piece.Length > oldSize - piece.From) {
                AError = QStringLiteral("cannot copy %1 bytes at %2 of %3")
                             .arg(piece.Length)
                             .arg(piece.From)
                             .arg(AFile.fileName());
                return false;
            }
            at += piece.Length;
            continue;
        }
        const QByteArray& bytes = piece.Bytes;
        QByteArray old;
        if (at < oldSize) {
            if (!AFile.seek(at)) {
                AError = QStringLiteral("cannot read %1: %2").arg(AFile.fileName(), AFile.errorString());
                return false;
            }
            old = AFile.read(std::min<qint64>(bytes.size(), oldSize - at));
        }
        // Only the span that changes is written: equal headers around a tag stay untouched.
        qint64 first = 0;
        while (first < old.size() && old.at(first) == bytes.at(first))
            ++first;
        qint64 last = bytes.size();
        if (last == old.size()) {
            while (last > first && old.at(last - 1) == bytes.at(last - 1))
                --last;
        }
        if (first < last)
            ASpans.append({ at + first, bytes.mid(first, last - first) });
        at += bytes.size();
    }
    ANewSize = at;
    return true;
}

bool overlaps(qint64 AAt, qint64 ALength, const QList<std::pair<qint64, qint64>>& ARanges)
{
    for (const auto& [from, length] : ARanges) {
        if (AAt < from + length && from < AAt + ALength)
            return true;
    }
    return false;
}

// Takes out of ASpans the one change that touches the old tag, the switch to the new one; false
// when the plan cannot be written in place without tearing the old tag: more than one change
// touches it, the one does not lie within one sector, or the file is cut before it is switched.
bool takeSwitch(QList<Span>& ASpans, qint64 AOldSize, qint64 ANewSize, const QList<std::pair<qint64, qint64>>& AOldTag,
    std::optional<Span>& ASwitch)
{
    for (qsizetype i = 0; i < ASpans.size();) {
        const Span& span = ASpans.at(i);
        if (!overlaps(span.At, span.Bytes.size(), AOldTag)) {
            ++i;
            continue;
        }
        if (ASwitch || span.At / SectorSize != (span.At + span.Bytes.size() - 1) / SectorSize)
            return false;
        ASwitch = span;
        ASpans.removeAt(i);
    }
    return ANewSize >= AOldSize || (!ASwitch && !overlaps(ANewSize, AOldSize - ANewSize, AOldTag));
}

// Opens the target for writing in place. A read-only file is rewritten instead, which leaves it
// writable for its owner, whoever runs us (root could open it for writing as it is).
bool openInPlace(const QString& ATarget, QFile& AFile)
{
    struct stat info {};
    if (::stat(QFile::encodeName(ATarget).constData(), &info) != 0 || !(info.st_mode & S_IWUSR))
        return false;
    return allowed(Step::Create) && AFile.open(QIODevice::ReadWrite);
}

// Closes a file written in place. A save that changed no byte is still a save: the file's time
// says so, as a rewrite's would, unless the caller keeps the times (ATime, when not 0).
void closeInPlace(const QString& ATarget, QFile& AFile, const Options& AOptions, TDateTime ATime)
{
    if (!AOptions.KeepFileTime)
        ::futimens(AFile.handle(), nullptr);
    AFile.close();
    if (ATime != 0)
        TDRVClassHelper::SetCreatedFileDate(ATarget, ATime);
}

// Writes those bytes of the plan that differ from what the target holds at their place, cuts the
// target to the plan's size and flushes it to disc. Answers false with AOpened false when the
// target could not be opened for writing (nothing was touched).
bool writeInPlace(const QString& ATarget, const Plan& APlan, const Options& AOptions,
    const Placeholder& APlaceholder, QString& AError, Step& AStep, bool& AOpened)
{
    AStep = Step::Create;
    AOpened = false;
    const auto time = AOptions.KeepFileTime ? TDRVClassHelper::GetCreatedFileDate(ATarget) : 0;
    QFile file(ATarget);
    if (!openInPlace(ATarget, file))
        return false;
    AOpened = true;
    AStep = Step::Write;
    QList<Span> spans;
    qint64 newSize = 0;
    if (!changedSpans(file, APlan, spans, newSize, AError))
        return false;
    std::optional<Span> switchToNew;
    if (!takeSwitch(spans, file.size(), newSize, AOptions.OldTag, switchToNew)) {
        AOpened = false; // nothing written: the rewrite beside the target does it
        return false;
    }

    Writer out(file.handle());
    const auto put = [&](qint64 AAt, const QByteArray& ABytes) {
        out.seek(AAt);
        return ABytes.isEmpty() || out.write(ABytes.constData(), ABytes.size());
    };
    const auto failed = [&] {
        AError = cannotWrite(ATarget, out);
        return false;
    };
    // A refused flush says so, not what the last write said.
    const auto sync = [&] {
        if (allowed(Step::Sync) && ::fdatasync(file.handle()) == 0)
            return true;
        AError = QStringLiteral("cannot write %1 to disc").arg(ATarget);
        return false;
    };
    // With a placeholder, the file stays readable while the tag is half written: the placeholder
    // goes first and reaches the disc, the bytes it covers go last.
    const Placeholder& cover = APlaceholder;
    const QByteArray coverBytes = cover.Header();
    const qint64 coverEnd = cover.At + coverBytes.size();
    // One change inside one sector lands whole or not at all: it needs no placeholder (a retitled
    // track in place is one write and one flush).
    const bool oneSector = spans.size() == 1 && newSize == file.size()
        && spans.first().At / SectorSize == (spans.first().At + spans.first().Bytes.size() - 1) / SectorSize;
    const bool covered = !spans.isEmpty() && !oneSector && !coverBytes.isEmpty() && coverEnd <= newSize && !switchToNew
        && !overlaps(cover.At, coverBytes.size(), AOptions.OldTag);
    QByteArray coveredBytes;
    if (covered) {
        // What belongs there in the end: the old bytes, where the plan keeps them, and the new.
        if (!file.seek(cover.At))
            return failed();
        coveredBytes = file.read(coverBytes.size());
        coveredBytes.resize(coverBytes.size());
        if (!put(cover.At, coverBytes))
            return failed();
        if (!sync())
            return false;
        for (const Span& span : std::as_const(spans)) {
            const qint64 from = std::max(span.At, cover.At);
            const qint64 to = std::min(span.At + span.Bytes.size(), coverEnd);
            if (from < to)
                coveredBytes.replace(from - cover.At, to - from, span.Bytes.mid(from - span.At, to - from));
        }
    }
    for (const Span& span : std::as_const(spans)) {
        if (!covered || span.At + span.Bytes.size() <= cover.At || span.At >= coverEnd) {
            if (!put(span.At, span.Bytes))
                return failed();
            continue;
        }
        if (!put(span.At, span.Bytes.left(std::max<qint64>(0, cover.At - span.At)))
            || !put(coverEnd, span.Bytes.mid(std::max<qint64>(0, coverEnd - span.At))))
            return failed();
    }
    if (covered && !sync())
        return false;
    if (covered && !put(cover.At, coveredBytes))
        return failed();
    // The new bytes are on the disc before the old tag gives way to them.
    if (switchToNew) {
        if (!spans.isEmpty() && !sync())
            return false;
        if (!put(switchToNew->At, switchToNew->Bytes))
            return failed();
    }
    if (newSize != file.size() && ::ftruncate(file.handle(), newSize) != 0) {
        AError = QStringLiteral("cannot write %1: %2").arg(ATarget, systemError());
        return false;
    }
    if (!sync()) {
        AError = QStringLiteral("%1 is saved, but could not be flushed to disc").arg(ATarget);
        AStep = Step::Sync;
        return false;
    }
    closeInPlace(ATarget, file, AOptions, time);
    return true;
}

// What a failed save hands its caller: why, and at which step.
bool reportFailure(const QString& AWhy, Step AStep, QString* AError, Step* AFailedAt)
{
    if (AError)
        *AError = AWhy;
    if (AFailedAt)
        *AFailedAt = AStep;
    return false;
}

} // namespace

bool FitsInPlace(const Plan& APlan)
{
    qint64 at = 0;
    bool copiesSomething = false;
    for (const Plan::Piece& piece : APlan.Pieces()) {
        if (piece.Kind == Plan::Piece::Kind::Produced)
            return false;
        if (piece.Kind == Plan::Piece::Kind::Range) {
            if (piece.From != at)
                return false;
            copiesSomething = true;
            at += piece.Length;
        } else {
            at += piece.Bytes.size();
        }
    }
    // A plan of given bytes alone is a new file, which is never written over the old one.
    return copiesSomething;
}

QString TemporaryName(const QString& AFilename)
{
    return withSuffix(AFilename, QStringLiteral("~"));
}

Plan& Plan::Add(const QByteArray& ABytes)
{
    if (!ABytes.isEmpty())
        FPieces.append(Piece{Piece::Kind::Bytes, ABytes, 0, 0, {}});
    return *this;
}

Plan& Plan::Copy(qint64 AFrom, qint64 ALength)
{
    if (ALength != 0)
        FPieces.append(Piece{Piece::Kind::Range, {}, AFrom, ALength, {}});
    return *this;
}

Plan& Plan::Produce(Producer AProducer)
{
    FPieces.append(Piece{Piece::Kind::Produced, {}, 0, 0, std::move(AProducer)});
    return *this;
}

Plan& Plan::Prepend(const QByteArray& ABytes)
{
    if (!ABytes.isEmpty())
        FPieces.prepend(Piece{Piece::Kind::Bytes, ABytes, 0, 0, {}});
    return *this;
}

qint64 Plan::KnownSize() const
{
    qint64 size = 0;
    for (const Piece& piece : FPieces)
        size += piece.Kind == Piece::Kind::Range ? piece.Length : piece.Bytes.size();
    return size;
}

bool Apply(const QString& ATarget, const Plan& APlan, const Options& AOptions, QString* AError, Step* AFailedAt)
{
    if (ATarget.isEmpty()) {
        // Without a name the temporary would be a bare "~" in the working folder.
        return reportFailure(QStringLiteral("No file name given"), Step::Create, AError, AFailedAt);
    }
    QString why;
    QString target;
    if (!followLinks(ATarget, target, why))
        return reportFailure(why, Step::Create, AError, AFailedAt);
    struct stat old {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    mode_t mode = exists ? (old.st_mode & 0777) | S_IWUSR : S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
    if (AOptions.Permissions)
        mode = modeOf(*AOptions.Permissions);

    Step step = Step::Create;
    if (!allowed(Step::Create)) {
        errno = EACCES;
        return reportFailure(QStringLiteral("cannot create %1: %2").arg(TemporaryName(target), systemError()),
            step, AError, AFailedAt);
    }
    QString temporary;
    int out = createTemporary(target, temporary, why);
    if (out < 0)
        return reportFailure(why, step, AError, AFailedAt);
    const auto closeOut = qScopeGuard([&] {
        if (out >= 0)
            ::close(out);
    });
    // Until the rename the temporary file is this save's own, and goes when it fails.
    const auto fail = [&](const QString& AWhy) {
        ::unlink(QFile::encodeName(temporary).constData());
        return reportFailure(AWhy, step, AError, AFailedAt);
    };

    step = Step::Write;
    if (!writePlan(target, APlan, out, temporary, why))
        return fail(why);
    if (exists)
        keepOwnerAndAttributes(ATarget, target, old, out);
    // After the owner: a change of owner may take away bits of the mode.
    if (::fchmod(out, mode) != 0)
        return fail(QStringLiteral("cannot give %1 its mode: %2").arg(temporary, systemError()));
    if (AOptions.KeepFileTime && exists) {
        // Best effort: a time that cannot be carried over does not stop the rewrite.
        const auto time = TDRVClassHelper::GetCreatedFileDate(target);
        if (time != 0)
            TDRVClassHelper::SetCreatedFileDate(temporary, time);
    }
    if (!allowed(Step::Sync) || ::fsync(out) != 0)
        return fail(QStringLiteral("cannot write %1 to disc").arg(temporary));
    const int closing = out;
    out = -1;
    if (::close(closing) != 0)
        return fail(QStringLiteral("cannot write %1: %2").arg(temporary, systemError()));

    // rename() replaces the target in one step; QFile::rename would refuse an existing target.
    step = Step::Rename;
    if (!allowed(Step::Rename)) {
        errno = EACCES;
        return fail(QStringLiteral("cannot replace %1: %2").arg(ATarget, systemError()));
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1: %2").arg(ATarget, systemError()));
    // The new file is in place: from here nothing is removed, and a failure says the file is saved.
    // The folder's flush belongs to the rename, for the failure hook: it makes the rename last.
    if (!allowed(Step::Rename) || !syncFolder(target)) {
        return reportFailure(QStringLiteral("%1 is saved, but could not be flushed to disc").arg(ATarget),
            Step::Sync, AError, AFailedAt);
    }
    return true;
}

bool ApplyInPlaceWhenItFits(const QString& ATarget, const Plan& APlan, const Options& AOptions,
    const Placeholder& APlaceholder, QString* AError, Step* AFailedAt)
{
    QString why;
    Step step = Step::Create;
    const auto failed = [&] { return reportFailure(why, step, AError, AFailedAt); };
    if (!ATarget.isEmpty() && FitsInPlace(APlan)) {
        bool opened = false;
        if (writeInPlace(ATarget, APlan, AOptions, APlaceholder, why, step, opened))
            return true;
        if (opened)
            return failed();
    }
    return Apply(ATarget, APlan, AOptions, AError, AFailedAt);
}

bool WithinOneSector(qint64 AAt, qint64 ALength)
{
    return AAt >= 0 && ALength > 0 && AAt / SectorSize == (AAt + ALength - 1) / SectorSize;
}

bool ApplyInSteps(const QString& ATarget, const QList<QList<Patch>>& ASteps, qsizetype ASwitch,
    const Options& AOptions, QString* AError, Step* AFailedAt)
{
    QString why;
    Step step = Step::Create;
    const auto failed = [&] { return reportFailure(why, step, AError, AFailedAt); };
    const bool switchIsOneSector = ASwitch >= 0 && ASwitch < ASteps.size() && ASteps.at(ASwitch).size() == 1
        && WithinOneSector(ASteps.at(ASwitch).first().At, ASteps.at(ASwitch).first().Bytes.size());
    if (!switchIsOneSector) {
        why = QStringLiteral("cannot write %1 in place: its tag would be torn").arg(ATarget);
        return failed();
    }
    const auto time = AOptions.KeepFileTime ? TDRVClassHelper::GetCreatedFileDate(ATarget) : 0;
    QFile file(ATarget);
    if (!openInPlace(ATarget, file)) {
        why = QStringLiteral("cannot open %1 for writing: %2").arg(ATarget, file.errorString());
        return failed();
    }
    for (const QList<Patch>& patches : ASteps) {
        for (const Patch& patch : patches) {
            if (patch.At < 0 || patch.Bytes.isEmpty() || patch.Bytes.size() > file.size() - patch.At) {
                why = QStringLiteral("cannot write %1 in place: a change lies outside it").arg(ATarget);
                return failed();
            }
        }
    }
    Writer out(file.handle());
    for (qsizetype i = 0; i < ASteps.size(); ++i) {
        const bool tidying = i > ASwitch;
        step = Step::Write;
        bool written = true;
        for (const Patch& patch : ASteps.at(i)) {
            out.seek(patch.At);
            if (!out.write(patch.Bytes.constData(), patch.Bytes.size())) {
                written = false;
                break;
            }
        }
        if (written)
            step = Step::Sync;
        if (!written || !allowed(Step::Sync) || ::fdatasync(file.handle()) != 0) {
            if (tidying)
                break;
            if (!written)
                why = cannotWrite(ATarget, out);
            else if (i < ASwitch)
                why = QStringLiteral("cannot write %1 to disc").arg(ATarget);
            else
                why = QStringLiteral("%1 is saved, but could not be flushed to disc").arg(ATarget);
            if (i < ASwitch)
                step = Step::Write;
            return failed();
        }
    }
    closeInPlace(ATarget, file, AOptions, time);
    return true;
}

bool ApplyPatches(const QString& ATarget, const QList<Patch>& APatches, const Options& AOptions, QString* AError,
    Step* AFailedAt)
{
    QString why;
    Step step = Step::Create;
    const auto failed = [&] { return reportFailure(why, step, AError, AFailedAt); };
    const auto time = AOptions.KeepFileTime ? TDRVClassHelper::GetCreatedFileDate(ATarget) : 0;
    QFile file(ATarget);
    if (!openInPlace(ATarget, file)) {
        why = QStringLiteral("cannot open %1 for writing: %2").arg(ATarget, file.errorString());
        return failed();
    }
    step = Step::Write;
    for (qint64 size = file.size(); const Patch& patch : APatches) {
        if (patch.At < 0 || patch.At > size) {
            why = QStringLiteral("cannot write %1 in place: a change lies outside it").arg(ATarget);
            return failed();
        }
        size = patch.Bytes.isEmpty() ? patch.At : std::max(size, patch.At + patch.Bytes.size());
    }
    Writer out(file.handle());
    for (const Patch& patch : APatches) {
        if (patch.Bytes.isEmpty()) {
            // A refused cut fails as a full disc would make a write fail.
            const bool refused = !allowed(Step::Write);
            if (refused || ::ftruncate(file.handle(), patch.At) != 0) {
                why = QStringLiteral("cannot write %1: %2")
                          .arg(ATarget, refused ? QString::fromLocal8Bit(std::strerror(ENOSPC)) : systemError());
                return failed();
            }
            continue;
        }
        out.seek(patch.At);
        if (!out.write(patch.Bytes.constData(), patch.Bytes.size())) {
            why = cannotWrite(ATarget, out);
            return failed();
        }
    }
    step = Step::Sync;
    if (!allowed(Step::Sync) || ::fdatasync(file.handle()) != 0) {
        why = QStringLiteral("cannot write %1 to disc").arg(ATarget);
        return failed();
    }
    closeInPlace(ATarget, file, AOptions, time);
    return true;
}

QByteArray Placeholder::Header() const
{
    if (At < 0 || !Filler)
        return {};
    const qint64 header = Filler(0, true).size();
    return Until - At - header >= 0 ? Filler(Until - At - header, true) : QByteArray();
}

void SetFailureHook(std::function<bool(Step)> AHook)
{
    failureHook() = std::move(AHook);
}

} // namespace FileRewrite
