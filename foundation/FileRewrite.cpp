#include "foundation/FileRewrite.h"

#include "foundation/DRVClassHelper.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

class Writer {
public:
    explicit Writer(QFile& AFile) : FFile(AFile) {}

    bool write(const char* AData, qint64 ASize)
    {
        if (!allowed(Step::Write)) {
            // What a full disc or a crash does: part of the bytes land, the rest do not. A write
            // within one sector lands whole or not at all.
            FFile.write(AData, ASize > SectorSize ? ASize / 2 : 0);
            return false;
        }
        // A short write is tried on: the next one fails with the system's reason (a full disc).
        for (qint64 done = 0; done < ASize;) {
            const qint64 written = FFile.write(AData + done, ASize - done);
            if (written <= 0)
                return false;
            done += written;
        }
        return true;
    }

private:
    QFile& FFile;
};

bool copyRange(QFile& ASource, qint64 AFrom, qint64 ALength, Writer& AOut)
{
    if (AFrom < 0 || ALength < 0 || AFrom > ASource.size() || ALength > ASource.size() - AFrom)
        return false;
    if (!ASource.seek(AFrom))
        return false;
    constexpr qint64 BlockSize = 256 * 1024;
    QByteArray block(int(std::min(BlockSize, std::max<qint64>(ALength, 1))), Qt::Uninitialized);
    for (qint64 left = ALength; left > 0;) {
        const qint64 want = std::min<qint64>(left, block.size());
        if (ASource.read(block.data(), want) != want || !AOut.write(block.constData(), want))
            return false;
        left -= want;
    }
    return true;
}

// "cannot write" the file, with the system's reason (a full disc) when it gave one.
QString cannotWrite(const QFile& AOut)
{
    if (AOut.error() == QFileDevice::NoError)
        return QStringLiteral("cannot write %1").arg(AOut.fileName());
    return QStringLiteral("cannot write %1: %2").arg(AOut.fileName(), AOut.errorString());
}

// Writes every piece of the plan into the open temporary file.
bool writePlan(const QString& ATarget, const Plan& APlan, QFile& AOut, QString& AError)
{
    Writer out(AOut);
    QFile source(ATarget);
    for (const Plan::Piece& piece : APlan.Pieces()) {
        if (piece.Kind == Plan::Piece::Kind::Produced) {
            QString why;
            const Sink sink = [&out](const char* AData, qint64 ASize) { return out.write(AData, ASize); };
            if (!piece.Produce(sink, why)) {
                AError = why.isEmpty() ? cannotWrite(AOut) : why;
                return false;
            }
        } else if (piece.Kind == Plan::Piece::Kind::Range) {
            if (!source.isOpen() && !source.open(QIODevice::ReadOnly)) {
                AError = QStringLiteral("cannot read %1: %2").arg(ATarget, source.errorString());
                return false;
            }
            if (!copyRange(source, piece.From, piece.Length, out)) {
                AError = QStringLiteral("cannot copy %1 bytes at %2 of %3").arg(piece.Length).arg(piece.From).arg(ATarget);
                return false;
            }
        } else if (!out.write(piece.Bytes.constData(), piece.Bytes.size())) {
            AError = cannotWrite(AOut);
            return false;
        }
    }
    if (!AOut.flush()) {
        AError = QStringLiteral("cannot write %1: %2").arg(AOut.fileName(), AOut.errorString());
        return false;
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

// Writes those bytes of the plan that differ from what the target holds at their place, cuts the
// target to the plan's size and flushes it to disc. Answers false with AOpened false when the
// target could not be opened for writing (nothing was touched).
bool writeInPlace(const QString& ATarget, const Plan& APlan, const Options& AOptions,
    const Placeholder& cover, QString& AError, Step& AStep, bool& AOpened)
{
    AStep = Step::Create;
    AOpened = false;
    const auto time = AOptions.KeepFileTime ? TDRVClassHelper::GetCreatedFileDate(ATarget) : 0;
    QFile file(ATarget);
    // A read-only file is rewritten, which leaves it writable for its owner, whoever runs us
    // (root could open it for writing as it is).
    struct stat info {};
    if (::stat(QFile::encodeName(ATarget).constData(), &info) != 0 || !(info.st_mode & S_IWUSR))
        return false;
    if (!allowed(Step::Create) || !file.open(QIODevice::ReadWrite))
        return false;
    AOpened = true;
    AStep = Step::Write;
    QList<Span> spans;
    qint64 newSize = 0;
    if (!changedSpans(file, APlan, spans, newSize, AError))
        return false;

    Writer out(file);
    const auto put = [&](qint64 AAt, const QByteArray& ABytes) {
        return ABytes.isEmpty() || (file.seek(AAt) && out.write(ABytes.constData(), ABytes.size()));
    };
    const auto sync = [&] {
        return file.flush() && allowed(Step::Sync) && ::fdatasync(file.handle()) == 0;
    };
    const auto failed = [&] {
        AError = QStringLiteral("cannot write %1: %2").arg(ATarget, file.errorString());
        return false;
    };
    // With a placeholder, the file stays readable while the tag is half written: the placeholder
    // goes first and reaches the disc, the bytes it covers go last.
    const qint64 coverEnd = cover.At + cover.Bytes.size();
    // One change inside one sector lands whole or not at all: it needs no placeholder (a retitled
    // track in place is one write and one flush).
    const bool oneSector = spans.size() == 1 && newSize == file.size()
        && spans.first().At / SectorSize == (spans.first().At + spans.first().Bytes.size() - 1) / SectorSize;
    const bool covered
        = !spans.isEmpty() && !oneSector && !cover.Bytes.isEmpty() && cover.At >= 0 && coverEnd <= newSize;
    QByteArray coveredBytes;
    if (covered) {
        // What belongs there in the end: the old bytes, where the plan keeps them, and the new.
        if (!file.seek(cover.At))
            return failed();
        coveredBytes = file.read(cover.Bytes.size());
        coveredBytes.resize(cover.Bytes.size());
        if (!put(cover.At, cover.Bytes) || !sync())
            return failed();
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
    if (covered && (!sync() || !put(cover.At, coveredBytes)))
        return failed();
    if (!file.flush() || (newSize != file.size() && !file.resize(newSize)))
        return failed();
    if (!sync()) {
        AError = QStringLiteral("cannot write %1 to disc").arg(ATarget);
        return false;
    }
    // A save that changed no byte is still a save: the file's time says so, as a rewrite's would.
    if (!AOptions.KeepFileTime)
        ::futimens(file.handle(), nullptr);
    file.close();
    if (time != 0)
        TDRVClassHelper::SetCreatedFileDate(ATarget, time);
    return true;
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
        if (AError)
            *AError = QStringLiteral("No file name given");
        if (AFailedAt)
            *AFailedAt = Step::Create;
        return false;
    }
    const QString temporary = TemporaryName(ATarget);
    if (temporary == ATarget) {
        // A long name that already ends in "~": writing the "temporary" would empty the target.
        if (AError)
            *AError = QStringLiteral("cannot create a temporary file beside %1: the name is its own")
                          .arg(ATarget);
        if (AFailedAt)
            *AFailedAt = Step::Create;
        return false;
    }
    QString why;
    Step step = Step::Create;
    const auto fail = [&](const QString& AWhy) {
        if (AError)
            *AError = AWhy;
        if (AFailedAt)
            *AFailedAt = step;
        QFile::remove(temporary);
        return false;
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
    if (!ATarget.isEmpty() && FitsInPlace(APlan)) {
        QString why;
        Step step = Step::Create;
        bool opened = false;
        if (writeInPlace(ATarget, APlan, AOptions, APlaceholder, why, step, opened))
            return true;
        if (opened) {
            if (AError)
                *AError = why;
            if (AFailedAt)
                *AFailedAt = step;
            return false;
        }
    }
    return Apply(ATarget, APlan, AOptions, AError, AFailedAt);
}

void SetFailureHook(std::function<bool(Step)> AHook)
{
    failureHook() = std::move(AHook);
}

} // namespace FileRewrite
