#include "taglib/formats/wave/WAVTagInPlace.h"

#include "foundation/FileRewrite.h"
#include "foundation/VLKException.h"
#include "taglib/model/ByteView.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace RIFFChunks {

namespace {

using FileRewrite::Patch;

QByteArray padded(QByteArray ABytes)
{
    if (ABytes.size() % 2)
        ABytes.append('\0');
    return ABytes;
}

// The bytes that differ between two headers of one length, as one patch at AAt; none when equal.
std::optional<Patch> changed(qint64 AAt, const QByteArray& AOld, const QByteArray& ANew)
{
    qsizetype first = 0;
    while (first < AOld.size() && AOld.at(first) == ANew.at(first))
        ++first;
    if (first == AOld.size())
        return std::nullopt;
    qsizetype last = AOld.size();
    while (AOld.at(last - 1) == ANew.at(last - 1))
        --last;
    return Patch { AAt + first, ANew.mid(first, last - first) };
}

// A save written into the file itself in steps (FileRewrite::ApplyInSteps): the new tag chunks are
// put down where no reader looks (hidden in filler, or behind the old end of the file), then one
// write of a few bytes inside one sector switches readers to them, and the old ones become filler.
// The file is grown to Size first; once through, it is cut to CutTo when its RIFF size says so.
// Before the switch a failure takes back, in order, the patches of TakeBack (what the steps wrote
// inside the file that readers could see) and cuts the file back to its old length.
struct SteppedSave {
    QList<QList<Patch>> Steps;
    qsizetype Switch = -1;
    qint64 Size = 0;
    qint64 CutTo = 0;
    QList<Patch> TakeBack;
    // Where the steps put down the new tag chunks.
    qint64 GroupAt = 0;
    // Whether the patch is the one switch ApplyInSteps takes: one write inside one sector.
    static bool switches(const std::optional<Patch>& APatch)
    {
        return APatch && FileRewrite::WithinOneSector(APatch->At, APatch->Bytes.size());
    }
};

QByteArray riffSizeBytes(qint64 AFileSize)
{
    return ByteEncode::uint32LE(quint32(AFileSize - 8));
}

// The new tag chunks go into the filler at ATailAt, ARoom bytes long with its header: the first
// chunk's header, written over the filler's, switches; a filler header behind the chunks hides
// everything up to AEnd (the old tags). Then the file is cut behind the new chunks.
std::optional<SteppedSave> intoRoom(
    qint64 ATailAt, qint64 ARoom, const QByteArray& AHeader, qint64 AEnd, const QByteArray& AGroup)
{
    const qint64 groupEnd = ATailAt + AGroup.size();
    if (AGroup.size() + 8 > ARoom)
        return std::nullopt;
    const std::optional<Patch> switchPatch = changed(ATailAt, AHeader, AGroup.left(8));
    if (!SteppedSave::switches(switchPatch))
        return std::nullopt;
    SteppedSave save;
    save.Steps.append({ Patch {
        ATailAt + 8, AGroup.mid(8) + FillerId + ByteEncode::uint32LE(quint32(AEnd - groupEnd - 8)) } });
    save.Steps.append({ *switchPatch });
    save.Switch = 1;
    save.Steps.append({ Patch { 4, riffSizeBytes(groupEnd) } });
    save.Size = AEnd;
    save.CutTo = groupEnd;
    save.GroupAt = ATailAt;
    return save;
}

// The new tag chunks go behind the end of the file (AEnd, where the chunks end), hidden until the
// switch: behind a filler header that the switch makes part of the filler over the tail at
// ATailAt, or (no tail) behind a filler header of their own that the switch turns into theirs.
// An old tag chunk in front of other chunks (AOutside) becomes filler last: the switch then is its
// id, and the new chunks come into view just before it.
std::optional<SteppedSave> behindTheEnd(const QByteArray& AOldRIFFSize, qint64 AEnd, qint64 ATailAt,
    const QByteArray& ATailHeader, const std::optional<Chunk>& AOutside, const QByteArray& AGroup)
{
    const QByteArray hiddenHeader = FillerId + ByteEncode::uint32LE(quint32(AGroup.size() - 8));
    const bool wrapped = !AOutside && ATailAt < AEnd;
    const QByteArray appended = wrapped ? FillerId + ByteEncode::uint32LE(quint32(AGroup.size())) + AGroup
                                        : hiddenHeader + AGroup.mid(8);
    const qint64 newEnd = AEnd + appended.size();
    if (newEnd - 8 > qint64(std::numeric_limits<quint32>::max()))
        return std::nullopt;
    SteppedSave save;
    save.Size = newEnd;
    save.GroupAt = wrapped ? AEnd + 8 : AEnd;
    save.Steps.append({ Patch { AEnd, appended } });
    save.Steps.append({ Patch { 4, riffSizeBytes(newEnd) } });
    const std::optional<Patch> reveal = changed(AEnd, hiddenHeader, AGroup.left(8));
    if (AOutside) {
        const std::optional<Patch> switchPatch = changed(AOutside->At, AOutside->Id, FillerId);
        if (!reveal || !SteppedSave::switches(switchPatch))
            return std::nullopt;
        save.Steps.append({ *reveal });
        save.Steps.append({ *switchPatch });
        save.Switch = 3;
        // Nothing of the old tag stays readable in the filler.
        if (AOutside->Next - AOutside->At > 8)
            save.Steps.append(
                { Patch { AOutside->At + 8, QByteArray(AOutside->Next - AOutside->At - 8, '\0') } });
        save.TakeBack.append(Patch { AEnd, hiddenHeader });
    } else if (wrapped) {
        const std::optional<Patch> switchPatch
            = changed(ATailAt, ATailHeader, FillerId + ByteEncode::uint32LE(quint32(AEnd - ATailAt)));
        if (!SteppedSave::switches(switchPatch))
            return std::nullopt;
        save.Steps.append({ *switchPatch });
        save.Switch = 2;
        save.Steps.append({ Patch { ATailAt + 8, QByteArray(AEnd - ATailAt, '\0') } });
    } else {
        if (!SteppedSave::switches(reveal))
            return std::nullopt;
        save.Steps.append({ *reveal });
        save.Switch = 2;
    }
    save.TakeBack.append(Patch { 4, AOldRIFFSize });
    return save;
}

// The file's last-write time, to be put back where the save must not change it.
struct FileTime {
    bool Known = false;
    struct timespec Time { };

    static FileTime of(const QString& AFilename)
    {
        FileTime time;
        struct stat info { };
        time.Known = ::stat(QFile::encodeName(AFilename).constData(), &info) == 0;
        time.Time = info.st_mtim;
        return time;
    }
    void restore(const QString& AFilename) const
    {
        if (!Known)
            return;
        const struct timespec times[2] = { { 0, UTIME_OMIT }, Time };
        ::utimensat(AT_FDCWD, QFile::encodeName(AFilename).constData(), times, 0);
    }
};

QByteArray bytesAt(const QString& AFilename, qint64 AAt, qint64 ALength)
{
    QFile file(AFilename);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(AAt))
        return {};
    return file.read(ALength);
}

// After a save that failed before its switch: takes back what it wrote where readers look and
// cuts the file back to AOldSize. Answers what the file is left as, empty when as it was.
QString takeBack(const QString& AFilename, const SteppedSave& ASave, qint64 AOldSize)
{
    if (ASave.TakeBack.isEmpty()) {
        // Nothing written where readers look: what grew is only the pad byte of the last chunk.
        if (ASave.Size == AOldSize || QFile::resize(AFilename, AOldSize))
            return {};
        return QStringLiteral("; %1 could not be cut back to its old length of %2 bytes")
            .arg(AFilename)
            .arg(AOldSize);
    }
    QList<QList<Patch>> steps;
    for (const Patch& patch : ASave.TakeBack) {
        if (bytesAt(AFilename, patch.At, patch.Bytes.size()) != patch.Bytes)
            steps.append({ patch });
    }
    if (!steps.isEmpty())
        FileRewrite::ApplyInSteps(AFilename, steps, steps.size() - 1);
    // The RIFF size is the one write that has to be taken back for the file to be whole at its old
    // length; the new tag chunks behind the old end go with the cut.
    const Patch& riffSize = ASave.TakeBack.last();
    if (bytesAt(AFilename, riffSize.At, riffSize.Bytes.size()) == riffSize.Bytes) {
        if (QFile::resize(AFilename, AOldSize))
            return {};
        return QStringLiteral("; %1 could not be cut back to its old length of %2 bytes")
            .arg(AFilename)
            .arg(AOldSize);
    }
    for (const Patch& patch : ASave.TakeBack) {
        if (bytesAt(AFilename, patch.At, patch.Bytes.size()) != patch.Bytes)
            return QStringLiteral("; %1 is whole, with the new tag behind the old one").arg(AFilename);
    }
    return QStringLiteral(
        "; %1 is whole with its old tag, and %2 bytes of filler at its end could not be cut off")
        .arg(AFilename)
        .arg(ASave.Size - AOldSize);
}

// Runs a stepped save, cutting the file back to AOldSize where it grew and the save did not go
// through. False when the file could not be opened for writing (nothing changed): the rewrite
// then takes it. Raises the writer's error on a failure, saying what the file is left as. The
// file keeps AOldTime where it is left as it was, or with AKeepTime.
bool applySteps(const QString& AFilename, const SteppedSave& ASave, qint64 AOldSize, const FileTime& AOldTime,
    bool AKeepTime)
{
    const auto cutBack = [&] { return ASave.Size == AOldSize || QFile::resize(AFilename, AOldSize); };
    if (ASave.Size > AOldSize && !QFile::resize(AFilename, ASave.Size)) {
        cutBack();
        AOldTime.restore(AFilename);
        throw EVLKException(
            QStringLiteral("Error writing WAV file: cannot write %1: it cannot grow to %2 bytes")
                .arg(AFilename)
                .arg(ASave.Size));
    }
    QString why;
    FileRewrite::Step failedAt = FileRewrite::Step::Write;
    const bool saved = FileRewrite::ApplyInSteps(AFilename, ASave.Steps, ASave.Switch, {}, &why, &failedAt);
    // The cut tidies only: where the RIFF size was not written, the filler behind stays.
    if (saved && ASave.CutTo > 0 && bytesAt(AFilename, 4, 4) == riffSizeBytes(ASave.CutTo))
        QFile::resize(AFilename, ASave.CutTo);
    if (failedAt == FileRewrite::Step::Create && !saved) {
        cutBack();
        AOldTime.restore(AFilename);
        return false;
    }
    const QString left
        = saved || failedAt == FileRewrite::Step::Sync ? QString() : takeBack(AFilename, ASave, AOldSize);
    if (AKeepTime || (!saved && failedAt != FileRewrite::Step::Sync && left.isEmpty()))
        AOldTime.restore(AFilename);
    if (saved)
        return true;
    // A failed flush of the switch: the new tag is in the file, and the text says so.
    if (failedAt == FileRewrite::Step::Sync)
        throw EVLKException(why);
    throw EVLKException(QStringLiteral("Error writing WAV file: %1%2").arg(why, left));
}

} // namespace

bool saveTagInPlace(const QString& AFilename, const QList<Chunk>& AChunks, quint32 ARIFFSize,
    qint64 AFileSize, qint64 AEnd, const QByteArray& AList, const QByteArray& AID3v2, bool AModifyTime)
{
    const qsizetype tail = tailOf(AChunks);
    std::optional<Chunk> outside;
    bool dataSeen = false;
    for (qsizetype i = 0; i < tail; ++i) {
        const Chunk& chunk = AChunks.at(i);
        dataSeen = dataSeen || sameId(chunk.Id, QByteArrayLiteral("data"));
        if (!chunk.isTag())
            continue;
        if (outside)
            return false;
        outside = chunk;
    }
    const auto tailChunks = AChunks.mid(tail);
    const bool tailHasTag
        = std::any_of(tailChunks.begin(), tailChunks.end(), [](const Chunk& c) { return c.isTag(); });
    if (!dataSeen || (outside && tailHasTag))
        return false;
    struct stat info { };
    if (::stat(QFile::encodeName(AFilename).constData(), &info) != 0 || !(info.st_mode & S_IWUSR))
        return false;

    // The new tag chunks in the order of the old ones; an ID3 chunk only where there was one.
    QByteArray group;
    bool infoDone = false;
    bool id3Done = false;
    const auto id3Chunk = [&AID3v2](const QByteArray& AId) {
        return AID3v2.isEmpty() ? QByteArray()
                                : padded(AId + ByteEncode::uint32LE(quint32(AID3v2.size())) + AID3v2);
    };
    for (const Chunk& chunk : tailChunks) {
        if (chunk.Type == Chunk::Kind::Info && !infoDone) {
            group += padded(AList);
            infoDone = true;
        } else if (chunk.Type == Chunk::Kind::ID3 && !id3Done) {
            group += id3Chunk(chunk.Id);
            id3Done = true;
        }
    }
    if (!infoDone)
        group += padded(AList);
    if (outside && outside->Type == Chunk::Kind::ID3)
        group += id3Chunk(outside->Id);

    const qint64 tailAt = tail < AChunks.size() ? AChunks.at(tail).At : AEnd;
    const QByteArray tailHeader = tail < AChunks.size() ? AChunks.at(tail).header() : QByteArray();
    const FileTime time = FileTime::of(AFilename);

    // The same chunks with a change inside one sector (a retitle): that one write is the save. A
    // save that changes nothing writes one byte as it is, so that the file's time says it was saved.
    const bool sameLayout = !outside && AEnd == AFileSize && AEnd - tailAt == group.size()
        && std::none_of(tailChunks.begin(), tailChunks.end(),
            [](const Chunk& c) { return c.Type == Chunk::Kind::Filler; });
    const QByteArray old = sameLayout ? bytesAt(AFilename, tailAt, group.size()) : QByteArray();
    if (sameLayout && old.size() == group.size()) {
        qsizetype first = 0;
        while (first < group.size() && old.at(first) == group.at(first))
            ++first;
        qsizetype last = group.size();
        while (last > first && old.at(last - 1) == group.at(last - 1))
            --last;
        const Patch patch = first < last ? Patch { tailAt + first, group.mid(first, last - first) }
                                         : Patch { tailAt, group.left(1) };
        if (FileRewrite::WithinOneSector(patch.At, patch.Bytes.size())) {
            SteppedSave save;
            save.Steps.append({ patch });
            save.Switch = 0;
            save.Size = AFileSize;
            return applySteps(AFilename, save, AFileSize, time, !AModifyTime);
        }
    }

    std::optional<SteppedSave> save;
    if (!outside && tail < AChunks.size() && AChunks.at(tail).Type == Chunk::Kind::Filler
        && AEnd == AFileSize)
        save = intoRoom(tailAt, AChunks.at(tail).Next - tailAt, tailHeader, AEnd, group);
    if (!save)
        save = behindTheEnd(ByteEncode::uint32LE(ARIFFSize), AEnd, tailAt, tailHeader, outside, group);
    if (!save || !applySteps(AFilename, *save, AFileSize, time, !AModifyTime))
        return false;
    // The new chunks went behind the old ones: where the filler in front of them has room, they
    // move into it and the file is cut behind them, so that it does not grow with every save. The
    // save is through: a failure here leaves them where they are, in a whole file.
    if (save->CutTo == 0 && save->GroupAt > tailAt) {
        const qint64 room = save->GroupAt - tailAt;
        const QByteArray header = bytesAt(AFilename, tailAt, 8);
        std::optional<SteppedSave> move;
        if (header.startsWith(FillerId) && qint64(ByteView(header).uint32LE(4)) + 8 == room)
            move = intoRoom(tailAt, room, header, save->Size, group);
        if (move) {
            const FileTime saved = FileTime::of(AFilename);
            try {
                applySteps(AFilename, *move, save->Size, saved, true);
            } catch (const EVLKException&) {
            }
        }
    }
    return true;
}

} // namespace RIFFChunks
