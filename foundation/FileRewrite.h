#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Every file the program rebuilds (a tag writer's audio file, a settings or template file) is
// written beside the target under a temporary name and then renamed over it in one step, so a
// failure at any point leaves the target as it was and no temporary file behind. A save touches
// only its own file: no other file beside it is opened, and a link is followed to the file it
// leads to.
namespace FileRewrite {

// The name the temporary file is given when it is free: the target's name with "~" appended. A
// name that would then pass the file system's limit of 255 bytes (of UTF-8, not characters) gives
// up whole characters at its end to make room. Only the last part of the path counts.
QString TemporaryName(const QString& AFilename);

// Receives a produced part of the new file; answers false when the bytes could not be written.
using Sink = std::function<bool(const char* AData, qint64 ASize)>;
// Writes its part of the new file into the sink; answers false (and may set the error) on failure.
using Producer = std::function<bool(const Sink& AOut, QString& AError)>;

// What the new file consists of, in order: bytes given here, ranges copied from the target as it
// is now, and parts produced while writing (an encoder that streams its output).
class Plan {
public:
    Plan& Add(const QByteArray& ABytes);
    // Copies ALength bytes from AFrom of the current target; a range the target does not hold in
    // full makes the rewrite fail rather than write a shorter file.
    Plan& Copy(qint64 AFrom, qint64 ALength);
    Plan& Produce(Producer AProducer);
    // Puts bytes before everything planned so far: a head that gives the size of what follows.
    Plan& Prepend(const QByteArray& ABytes);

    // Bytes the plan writes, not counting produced parts.
    qint64 KnownSize() const;

    struct Piece {
        enum class Kind { Bytes, Range, Produced } Kind;
        QByteArray Bytes;
        qint64 From = 0;
        qint64 Length = 0;
        Producer Produce;
    };
    const QList<Piece>& Pieces() const { return FPieces; }

private:
    QList<Piece> FPieces;
};

// A header written over the target before a tag is written in place: it turns everything from
// At up to Until into filler, so that the file stays readable while the tag is half written (a
// FLAC padding block reaching the audio, the footer of an empty APEv2 tag over a first tag).
struct Placeholder {
    qint64 At = -1;
    qint64 Until = -1;
    // The header that turns the ALength bytes behind it into filler, ALast when no header follows
    // behind them; empty when no header can say so (too long). Every header is the same size.
    std::function<QByteArray(qint64 ALength, bool ALast)> Filler;

    QByteArray Header() const;
};

struct Options {
    // Carries the target's last-write time over to the new file.
    bool KeepFileTime = false;
    // Mode of the new file; by default the target's own, made writable for its owner (a read-only
    // file is rewritten as a writable one), or read-write for the owner and readable by all when
    // there is no target yet.
    std::optional<QFileDevice::Permissions> Permissions;
    // Where the target holds what its readers take for its tag now (from, length), the headers
    // that lead to it included. A write in place then never tears it: the new bytes that lie
    // clear of it are written and flushed first, then at most one change within one sector of it
    // switches to the new tag. A plan that needs more of it written, or cuts it off before that
    // switch, is rewritten beside the target instead (Apply), and no placeholder is written over
    // it. Empty: the plan's bytes may be written anywhere.
    QList<std::pair<qint64, qint64>> OldTag = {};
};

// The steps at which a rewrite can fail; tests inject a failure at each. For the failure hook a
// rewrite's Rename is two steps: the rename itself, then the flush of the folder that makes it
// last. A failure is reported at Sync only when the target holds the new bytes, though perhaps not
// yet on the disc: a write in place put down every byte of the plan and its last flush failed, or
// a rewrite's rename landed and the folder's flush failed.
enum class Step { Create, Write, Sync, Rename };

// Whether the plan leaves every copied range where it is in the target and produces nothing
// while writing: then it can be written in place.
bool FitsInPlace(const Plan& APlan);

// Writes the plan beside ATarget, gives it the target's owner, group and extended attributes (as
// far as the saver may: what cannot be kept is said in the journal and does not fail the save),
// its mode (and time), syncs it to disc, renames it over ATarget and flushes the folder. Where
// ATarget is a link, the file it leads to (through a chain of links) is the one rewritten, in its
// own folder; the link stays. The new file is created under TemporaryName when that name is free,
// else under another free name ("~1", "~2"...) beside it, never over an existing file, and it is
// removed on any failure before the rename. Ranges are copied inside the kernel where the file
// system allows (blocks shared where it can), and what is written goes to the disc while the rest
// is still being written, so that the sync waits for little more than the end. Answers false
// with AError saying why and AFailedAt at which step; the target is then untouched, unless only
// the folder's flush failed (Sync: the target is the new file).
bool Apply(const QString& ATarget, const Plan& APlan, const Options& AOptions = {}, QString* AError = nullptr,
    Step* AFailedAt = nullptr);

// As Apply, but when the plan fits in place (a tag that fits where the old one was), only the
// bytes that differ are written into the target itself, flushed to disc, and the target is cut to
// the new size; the copied ranges (the audio) are never written. A failure part way may then
// damage the written bytes but nothing the plan copies. APlaceholder, when given, is written and
// flushed before anything else and the plan's own bytes at its place last. Create is opening the
// target for writing; a target that cannot be opened so (read-only) is rewritten by Apply, as is
// every plan that does not fit.
bool ApplyInPlaceWhenItFits(const QString& ATarget, const Plan& APlan, const Options& AOptions = {},
    const Placeholder& APlaceholder = {}, QString* AError = nullptr, Step* AFailedAt = nullptr);

// One write of a change made in steps over the target itself.
struct Patch {
    qint64 At = 0;
    QByteArray Bytes;
};

// Whether ALength bytes at AAt lie within one sector of the disc: such a write lands whole or not
// at all.
bool WithinOneSector(qint64 AAt, qint64 ALength);

// Writes a change into the target in steps, each step's patches flushed to disc before the next
// begins, so that a failure leaves the file as one of the layouts between steps; the audio is
// never written. Step ASwitch is the one that makes readers take the new tag: it must be one patch
// within one sector. A failure before it has landed fails the save with the old tag in place; a
// failed flush of it is reported at Sync (the file holds the new tag); the steps behind it only
// tidy up (filler that held the old tag), and their failure is not the save's. A target that
// cannot be opened for writing fails at Create with nothing touched: Apply can still rewrite it.
bool ApplyInSteps(const QString& ATarget, const QList<QList<Patch>>& ASteps, qsizetype ASwitch,
    const Options& AOptions = {}, QString* AError = nullptr, Step* AFailedAt = nullptr);

// Writes the patches into the target itself and flushes it, as one step: a patch without bytes
// cuts the target at At, one that reaches past the end lengthens it. Nothing is done to keep a
// tag whole: for a small tag at the end that the caller puts back the same way when a later step
// of its save fails. A target that cannot be opened for writing fails at Create with nothing
// touched; Write when a patch failed (part of it may have landed), Sync when only the flush did.
bool ApplyPatches(const QString& ATarget, const QList<Patch>& APatches, const Options& AOptions = {},
    QString* AError = nullptr, Step* AFailedAt = nullptr);

// Called before each step; answering false makes that step fail as the system would (a write then
// stores only part of its bytes, as on a full disc). An empty hook restores normal work.
void SetFailureHook(std::function<bool(Step)> AHook);

} // namespace FileRewrite
