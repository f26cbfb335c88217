#include "foundation/FileRewrite.h"

#include "foundation/DRVClassHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

// Writes every piece of the plan into the open temporary file.
bool writePlan(const QString& ATarget, const Plan& APlan, QFile& AOut, QString& AError)
{
    Writer out(AOut.handle());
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
                AError = why.isEmpty() ? cannotWrite(AOut.fileName(), out) : why;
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
            AError = cannotWrite(AOut.fileName(), out);
            return false;
        }
    }
    if (!allowed(Step::Sync) || ::fsync(AOut.handle()) != 0) {
        AError = QStringLiteral("cannot write %1 to disc").arg(AOut.fileName());
        return false;
    }
    return true;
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
    if (AFilename.size() < 256)
        return AFilename + QLatin1Char('~');
    return AFilename.left(AFilename.size() - 1) + QLatin1Char('~');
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
    const QString temporary = TemporaryName(ATarget);
    if (temporary == ATarget) {
        // A long name that already ends in "~": writing the "temporary" would empty the target.
        return reportFailure(
            QStringLiteral("cannot create a temporary file beside %1: the name is its own").arg(ATarget),
            Step::Create, AError, AFailedAt);
    }
    QString why;
    Step step = Step::Create;
    const auto fail = [&](const QString& AWhy) {
        QFile::remove(temporary);
        return reportFailure(AWhy, step, AError, AFailedAt);
    };

    const QFileInfo target(ATarget);
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (AOptions.Permissions)
        permissions = *AOptions.Permissions;
    else if (target.exists())
        permissions = target.permissions() | QFileDevice::WriteOwner;

    {
        QFile out(temporary);
        if (!allowed(Step::Create) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate, permissions))
            return fail(QStringLiteral("cannot create %1: %2").arg(temporary, out.errorString()));
        // A file left over from an earlier failure keeps its old mode; the new one must not.
        out.setPermissions(permissions);
        step = Step::Write;
        if (!writePlan(ATarget, APlan, out, why))
            return fail(why);
    }
    if (AOptions.KeepFileTime) {
        // Best effort: a time that cannot be carried over does not stop the rewrite.
        const auto time = TDRVClassHelper::GetCreatedFileDate(ATarget);
        if (time != 0)
            TDRVClassHelper::SetCreatedFileDate(temporary, time);
    }
    // rename() replaces the target in one step; QFile::rename would refuse an existing target.
    step = Step::Rename;
    if (!allowed(Step::Rename)
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(ATarget).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1: %2").arg(ATarget, systemError()));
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
