#include "foundation/FileRewrite.h"

#include "foundation/DRVClassHelper.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

class Writer {
public:
    explicit Writer(QFile& AFile) : FFile(AFile) {}

    bool write(const char* AData, qint64 ASize)
    {
        if (!allowed(Step::Write)) {
            // What a full disc does: part of the bytes land, the rest do not.
            FFile.write(AData, ASize / 2);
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

} // namespace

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

void SetFailureHook(std::function<bool(Step)> AHook)
{
    failureHook() = std::move(AHook);
}

} // namespace FileRewrite
