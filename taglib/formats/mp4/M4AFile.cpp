/*
 * Reads an MP4 file's atoms into one flat list, works out its stream properties, and offers
 * lookups and in-place edits over that list. LoadFromStream walks the top-level atoms and goes
 * down into the known container atoms. Each recorded atom gets an ID equal to its index in the
 * list and keeps its parent's ID, so parent and child lookups go by index and scan the list. After
 * the walk, the duration, channel layout, sample rate and bitrate come from the "mvhd", "stsd" and
 * "mdat" atoms, and the chunk offset tables are read when LoadSTCO is set. The lookups and edits
 * only make sense after a load.
 */
#include "taglib/formats/mp4/M4AFile.h"

#include "foundation/AnsiCodePage.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ConvertAtomToFree zeroes a body in pieces of this size: a 200 KiB body takes four writes of 64,
// 64, 64 and 8 KiB.
constexpr qint64 ZeroBlockSize = 64 * 1024;

const QByteArray ZeroType(4, '\0');

// A type of four zero bytes marks padding, not a real atom.
bool isZeroType(const TM4AAtom& atom)
{
    return TM4AHelper::AtomNameToBytes(atom.Name) == ZeroType;
}

} // namespace

// ---- TM4AFile

TM4AFile::TM4AFile()
    : FEmptySTCOAtom(std::make_unique<TM4ASTCOAtom>())
    , FMVHDAtom(std::make_unique<TM4AMVHDAtom>())
    , FSTSDAtom(std::make_unique<TM4ASTSDAtom>())
{
}

TM4AFile::~TM4AFile() = default;

// The index equals the atom's ID, because AddAtom sets the ID to the count before it appends.
TM4AAtom* TM4AFile::GetAtom(int Index) const
{
    if (Index < 0 || Index >= AtomCount())
        return nullptr;
    return FAtoms[std::size_t(Index)].get();
}

TM4ASTCOAtom* TM4AFile::STCOAtom() const
{
    // The empty table stands in for a missing one, so callers never get nullptr here.
    return FChunkOffsetAtoms.empty() ? FEmptySTCOAtom.get() : FChunkOffsetAtoms.front().get();
}

TM4ASTCOAtom* TM4AFile::GetChunkOffsetAtom(int Index) const
{
    if (Index < 0 || Index >= ChunkOffsetAtomCount())
        return nullptr;
    return FChunkOffsetAtoms[std::size_t(Index)].get();
}

void TM4AFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    // The walk starts at byte 0 whatever AOffset says.
    AStream.seek(0, TSeekOrigin::soBeginning);
    // Both lists are rebuilt, so a second load does not add to the first.
    FAtoms.clear();
    FChunkOffsetAtoms.clear();
    FExists = false;

    auto first = std::make_unique<TM4AAtom>();
    // A stream shorter than one header leaves FExists false and sets no properties.
    if (!first->LoadFromStream(AStream)) {
        ParseStopped("MP4", QStringLiteral("the file is shorter than an atom header"));
        return;
    }
    const bool firstSizeUsable = CheckSize(*first, AStream.size(), true);
    // The first atom is added directly, not walked, so its children are not recorded. When its
    // size is unusable it is still kept, but nothing after it is read.
    const TM4AAtom* firstAtom = AddAtom(std::move(first), nullptr);
    FExists = true;

    try {
        if (firstSizeUsable) {
            AStream.seek(firstAtom->EndOffset(), TSeekOrigin::soBeginning);
            while (AStream.position() < AStream.size()) {
                            auto atom = std::make_unique<TM4AAtom>();
                // A short header or a zero type ends the top-level walk. Whatever was read so far
                // stays in the list.
                if (!atom->LoadFromStream(AStream) || isZeroType(*atom))
                    break;
                if (!CheckSize(*atom, AStream.size(), true))
                    break;
                if (WalkAtom(AStream, std::move(atom), nullptr, 0) == WalkStep::EndWalk)
                    break;
            }
        }
    } catch (const std::exception&) {
        // Only exceptions from the stream become EM4AFile. Malformed sizes stop the walk through
        // ParseStopped and never raise.
        throw EM4AFile(QStringLiteral("Could not read file \"%1\"").arg(AFilename));
    }

    // Properties come from whatever part of the walk finished, even after an early break.
    ComputeStreamProperties(AStream);
    // The protected label depends only on a ".m4p" suffix, in any letter case.
    const bool isProtected = QFileInfo(AFilename).suffix().compare(QLatin1String("m4p"), Qt::CaseInsensitive) == 0;
    FVersion = isProtected ? QStringLiteral("AAC (Protected)") : QStringLiteral("AAC");
}

bool TM4AFile::CheckSize(TM4AAtom& AAtom, qint64 AParentEnd, bool ATopLevel) const
{
    // At the top level, AParentEnd is the stream size. For example, an atom at offset 1000 in a
    // 5000-byte file gets size 4000. The max keeps the size at least one header long.
    if (AAtom.Size == 0 && ATopLevel && AAtom.HeaderSize == 8) {
        // Size 0: the atom runs to the end of the file.
        AAtom.Size = quint64(std::max<qint64>(AParentEnd - AAtom.Offset, 8));
        return true;
    }
    // A size below the header length would put EndOffset at or before the header itself, so the
    // walk could never move forward.
    if (AAtom.Size < quint64(AAtom.HeaderSize)) {
        ParseStopped("MP4", QStringLiteral("atom '%1' at %2 is smaller than its header").arg(AAtom.Name).arg(AAtom.Offset));
        return false;
    }
    // A child must fit in its parent. With the parent ending at 500, an atom at 480 with size 32
    // is refused, because 32 > 20. Top-level atoms larger than the file are allowed; the loop ends
    // once the seek passes the end.
    if (!ATopLevel && AAtom.Size > quint64(AParentEnd - AAtom.Offset)) {
        ParseStopped("MP4", QStringLiteral("atom '%1' at %2 runs past its parent").arg(AAtom.Name).arg(AAtom.Offset));
        return false;
    }
    return true;
}

TM4AAtom* TM4AFile::AddAtom(std::unique_ptr<TM4AAtom> AAtom, const TM4AAtom* AParent)
{
    // The ID is set before the push, so it equals the index that GetAtom uses.
    AAtom->ID = AtomCount();
    AAtom->ParentID = AParent ? AParent->ID : -1;
    FAtoms.push_back(std::move(AAtom));
    return FAtoms.back().get();
}

TM4AFile::WalkStep TM4AFile::WalkAtom(
    Stream& AStream, std::unique_ptr<TM4AAtom> AAtom, const TM4AAtom* AParent, int ADepth)
{
    // The cap is checked before adding, so the list never grows past MaxAtomCount.
    if (AtomCount() >= MaxAtomCount) {
        ParseStopped("MP4", QStringLiteral("more than %1 atoms; the walk ends").arg(MaxAtomCount));
        return WalkStep::EndWalk;
    }
    TM4AAtom* atom = AddAtom(std::move(AAtom), AParent);
    // At MaxAtomDepth, a container is still recorded but its contents are skipped.
    if (TM4AHelper::IsKnownAtom(atom->Name) && TM4AHelper::IsContainerAtom(atom->Name) && ADepth < MaxAtomDepth) {
        const WalkStep step = ReadChildren(AStream, atom, ADepth + 1);
        if (step == WalkStep::EndWalk)
            return step;
    }
    // The stream jumps to the atom's stated end, whatever its children used. This skips trailing
    // bytes the children did not cover.
    AStream.seek(atom->EndOffset(), TSeekOrigin::soBeginning);
    return WalkStep::Continue;
}

TM4AFile::WalkStep TM4AFile::ReadChildren(Stream& AStream, const TM4AAtom* AParent, int ADepth)
{
    const qint64 end = AParent->EndOffset();
    while (AStream.position() < end) {
        // Fewer bytes than a header (the four zero bytes that may close a user data atom) end
        // the container, not the walk.
        if (end - AStream.position() < 8)
            return WalkStep::Continue;
        auto atom = std::make_unique<TM4AAtom>();
        if (!atom->LoadFromStream(AStream))
            return WalkStep::EndWalk;
        // Zero padding inside a container is passed over header by header.
        if (isZeroType(*atom))
            continue;
        if (!CheckSize(*atom, end, false))
            return WalkStep::EndWalk;
        if (WalkAtom(AStream, std::move(atom), AParent, ADepth) == WalkStep::EndWalk)
            return WalkStep::EndWalk;
    }
    return WalkStep::Continue;
}

QByteArray TM4AFile::HandlerTypeOfTrack(Stream& AStream, const TM4AAtom* AAtom) const
{
    // The handler is found by climbing from the atom to its enclosing "mdia" and then looking for
    // an "hdlr" child there.
    const TM4AAtom* media = AAtom;
    while (media && media->Name != QLatin1String("mdia"))
        media = ParentAtom(media);
    if (!media)
        return QByteArray();
    for (const auto& atom : FAtoms) {
        if (atom->ParentID == media->ID && atom->Name == QLatin1String("hdlr")) {
            // Version and flags, a predefined word, then the handler type.
            AStream.seek(atom->Offset + atom->HeaderSize + 8, TSeekOrigin::soBeginning);
            // With an 8-byte header, this reads bytes 16 to 19 of the atom, which needs a size of
            // at least 20.
            return atom->Size >= quint64(atom->HeaderSize) + 12 ? AStream.read(4) : QByteArray();
        }
    }
    return QByteArray();
}

const TM4AAtom* TM4AFile::SoundSampleDescription(Stream& AStream) const
{
    const TM4AAtom* first = nullptr;
    for (const auto& atom : FAtoms) {
        if (atom->Name != QLatin1String("stsd"))
            continue;
        if (!first)
            first = atom.get();
        // The first "stsd" is kept as the fallback, for when no sound track is found.
        if (HandlerTypeOfTrack(AStream, atom.get()) == "soun")
            return atom.get();
    }
    return first;
}

void TM4AFile::LoadChunkOffsetTables(Stream& AStream)
{
    for (const auto& atom : FAtoms) {
        if (atom->Name != QLatin1String("stco") && atom->Name != QLatin1String("co64"))
            continue;
        // The copied ID and ParentID let a writer match each table to its atom in the list.
        auto table = std::make_unique<TM4ASTCOAtom>();
        table->Name = atom->Name;
        table->Size = atom->Size;
        table->HeaderSize = atom->HeaderSize;
        table->ID = atom->ID;
        table->ParentID = atom->ParentID;
        AStream.seek(atom->Offset + atom->HeaderSize, TSeekOrigin::soBeginning);
        table->LoadFromStream(AStream);
        FChunkOffsetAtoms.push_back(std::move(table));
    }
}

void TM4AFile::ComputeStreamProperties(Stream& AStream)
{
    if (const TM4AAtom* mvhd = FindAtomByName(QStringLiteral("mvhd"))) {
        FMVHDAtom = std::make_unique<TM4AMVHDAtom>();
        FMVHDAtom->Name = mvhd->Name;
        FMVHDAtom->Size = mvhd->Size;
        FMVHDAtom->HeaderSize = mvhd->HeaderSize;
        AStream.seek(mvhd->Offset + mvhd->HeaderSize, TSeekOrigin::soBeginning);
        // For example, Duration 1323000 at TimeScale 44100 gives 30 seconds. A zero TimeScale
        // leaves FDuration unchanged.
        if (FMVHDAtom->LoadFromStream(AStream) && FMVHDAtom->TimeScale > 0)
            FDuration = M4AAtoms::RoundToUInt32(double(FMVHDAtom->Duration) / double(FMVHDAtom->TimeScale));
    }

    if (const TM4AAtom* stsd = SoundSampleDescription(AStream)) {
        FSTSDAtom = std::make_unique<TM4ASTSDAtom>();
        FSTSDAtom->Name = stsd->Name;
        FSTSDAtom->Size = stsd->Size;
        FSTSDAtom->HeaderSize = stsd->HeaderSize;
        AStream.seek(stsd->Offset + stsd->HeaderSize, TSeekOrigin::soBeginning);
        FSTSDAtom->LoadFromStream(AStream);
        const TSampleDescriptionTable& table = FSTSDAtom->SampleDescriptionTable;
        // Only the low byte of the channel count is kept.
        FChannels = quint8(table.AudioChannels & 0xFF);
        FBitsPerSample = table.AudioBitDepth;
        FSampleRate = table.AudioSampleRate;
        if (table.DataFormat == QLatin1String("mp4a"))
            FProfileName = QStringLiteral("AAC");
        else if (table.DataFormat == QLatin1String("mp4s"))
            FProfileName = QStringLiteral("MPEG4 multiplexed stream");
        else
            FProfileName = QStringLiteral("Unknown");
    }

    if (LoadSTCO)
        LoadChunkOffsetTables(AStream);

    if (const TM4AAtom* mdat = FindAtomByName(QStringLiteral("mdat"))) {
        // The bitrate is the mdat size in kbit/s over the duration: 4,800,000 bytes over 300 s
        // gives 128. FFileSize holds the mdat size, clamped to the qint64 range.
        FBitrate = FDuration == 0 ? 0 : M4AAtoms::RoundToUInt32(double(mdat->Size) * 8.0 / double(FDuration) / 1000.0);
        FFileSize = qint64(std::min<quint64>(mdat->Size, quint64(std::numeric_limits<qint64>::max())));
    }
}

bool TM4AFile::GetIsVBR() const
{
    static const QSet<quint32> constantRates
        = { 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 388, 448 };
    // The stream counts as VBR unless the bitrate is one of these values: 128 gives false, 129
    // gives true.
    return !constantRates.contains(FBitrate);
}

TM4AAtom* TM4AFile::FindAtomByName(const QString& AName) const
{
    for (const auto& atom : FAtoms) {
        if (atom->Name == AName)
            return atom.get();
    }
    return nullptr;
}

TM4AAtom* TM4AFile::MovieMetaAtom() const
{
    // Each atom is tested as the "meta" end of a top-level moov/udta/meta chain. The first match
    // in file order wins.
    for (const auto& meta : FAtoms) {
        const TM4AAtom* udta = ParentAtom(meta.get());
        const TM4AAtom* moov = ParentAtom(udta);
        if (meta->Name == QLatin1String("meta") && udta && udta->Name == QLatin1String("udta") && moov
            && moov->Name == QLatin1String("moov") && moov->ParentID < 0)
            return meta.get();
    }
    return nullptr;
}

TM4AAtom* TM4AFile::ParentAtom(const TM4AAtom* AAtom) const
{
    if (!AAtom || AAtom->ParentID < 0)
        return nullptr;
    return GetAtom(AAtom->ParentID);
}

TM4AAtom* TM4AFile::FirstChildAtom(const TM4AAtom* AAtom) const
{
    if (!AAtom)
        return nullptr;
    for (const auto& atom : FAtoms) {
        if (atom->ParentID == AAtom->ID)
            return atom.get();
    }
    return nullptr;
}

TM4AAtom* TM4AFile::CreateMETAAtom()
{
    // Only the first child of the first "udta" in the list is taken. Renaming it changes the list,
    // not the file.
    TM4AAtom* child = FirstChildAtom(FindAtomByName(QStringLiteral("udta")));
    if (!child || child->Name != QLatin1String("free"))
        return nullptr;
    child->Name = QStringLiteral("meta");
    return child;
}

void TM4AFile::ConvertAtomToFree(const TM4AAtom* Atom, Stream& AStream) const
{
    if (!Atom)
        return;
    // The type field sits 4 bytes into the header, after the size.
    AStream.seek(Atom->Offset + 4, TSeekOrigin::soBeginning);
    AStream.write(QByteArrayLiteral("free"));
    // The body is zeroed only as far as the stream reaches: a lying size must not grow the file.
    AStream.seek(Atom->Offset + Atom->HeaderSize, TSeekOrigin::soBeginning);
    // For example, an atom at 100 with size 50 and an 8-byte header, in a 130-byte stream, has
    // bytes 108 to 129 zeroed, 22 bytes in all.
    qint64 left = std::min<qint64>(Atom->EndOffset(), AStream.size()) - AStream.position();
    const QByteArray zeros(qint64(std::min<qint64>(std::max<qint64>(left, 0), ZeroBlockSize)), '\0');
    while (left > 0) {
        const qint64 put = AStream.write(zeros.constData(), std::min<qint64>(left, zeros.size()));
        // A failed or empty write ends the loop, which leaves the rest of the body as it was.
        if (put <= 0)
            break;
        left -= put;
    }
}

bool TM4AFile::MOOVAtomAppearsAfterMDATAtom() const
{
    int mdat = -1;
    int moov = -1;
    for (const auto& atom : FAtoms) {
        if (atom->Name == QLatin1String("mdat"))
            mdat = atom->ID;
        else if (atom->Name == QLatin1String("moov"))
            moov = atom->ID;
    }
    // With "moov" but no "mdat", this answers true (-1 < ID). With neither, it answers false.
    return mdat < moov;
}
