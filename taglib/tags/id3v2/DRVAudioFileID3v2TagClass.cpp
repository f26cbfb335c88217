/*
 * Reads an ID3v2 tag from a stream into a list of frame fields, applies conversions after loading,
 * and writes the list back with a rebuilt header and padding. LoadFromStream reads the header,
 * undoes whole-tag unsynchronisation when needed, and hands a FrameWalk to the 2.2 or 2.3/2.4
 * walker. The 2.3/2.4 walker alternates NextFrame, which finds a header and repairs known size
 * damage, with ReadFrame, which turns the frame into a field, so that a damaged tag is read as far
 * as possible. FTagList owns every field; the tag iterator keeps side lists of some of those
 * fields, so each removal goes through RemoveFrameAt or is followed by UpdateFieldLinks.
 * SaveToStream runs the save conversions, writes the frames, then rewrites the header with the
 * final size.
 */
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"

#include "foundation/TextTrim.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/ParseStop.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2PropertyGetter.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2FrameTable.h"
#include "taglib/tags/id3v2/ID3v2TagHelper.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include <QSet>

#include <algorithm>

#include <memory>
#include <typeinfo>

namespace {

using H = TID3v2TagHelper;

// A tag body that must be de-unsynchronised is copied into memory; beyond this it is read in place.
constexpr qint64 kMaxUnsynchronisedTagBody = qint64(64) << 20;
// Frames of an unlisted ID beyond this are taken for a damaged size.
constexpr qint64 kMaxUnknownFrameSize = 128 * 1024;
constexpr qint64 kMaxExperimentalFrameSize = 1024 * 1024;
// The largest size four sync-safe bytes can hold (28 bits); the padding written on save is capped
// to it.
constexpr qint64 kMaxTagSize = (qint64(1) << 28) - 1;

// The ten ratings a POPM frame is normalised to, in ascending order; NormalizePOPMRating relies on
// that order to find the first step above a value.
const quint8 kRatingSteps[] = { 25, 51, 76, 102, 127, 153, 178, 204, 229, 255 };

// The low byte of a decimal text; 0 when it is not a number.
int lowByteOf(const QString& AText, bool* AIsNumber = nullptr)
{
    // Stays 0 when parsing fails, so non-numbers map to 0.
    int value = 0;
    const bool ok = H::ParseDecimal(AText, value);
    if (AIsNumber)
        *AIsNumber = ok;
    // Only the low byte is kept: "300" gives 300 & 0xFF = 44, and "5" gives 5.
    return ok ? (value & 0xFF) : 0;
}

// Reads the four bytes at APosition as a Latin-1 frame ID without moving the stream.
QString keyAt(Stream& AStream, qint64 APosition)
{
    const qint64 back = AStream.position();
    AStream.setPosition(APosition);
    QByteArray bytes = AStream.read(4);
    // The caller's position is restored before the result is built, so peeking never disturbs the
    // walk.
    AStream.setPosition(back);
    // Near the end of the stream fewer than four bytes come back; NUL padding keeps the key four
    // characters long.
    bytes.resize(4, '\0');
    return QString::fromLatin1(bytes);
}

// Gives the class name of the error for the wrapped load error: the class's own name for
// EVLKException, otherwise the runtime type name.
QString errorClassOf(const std::exception& AError)
{
    // The message is taken from the class's own accessor when it is an EVLKException, otherwise
    // from what().
    if (const auto* own = dynamic_cast<const EVLKException*>(&AError))
        return QString::fromLatin1(own->className());
    return QString::fromLatin1(typeid(AError).name());
}

QString errorMessageOf(const std::exception& AError)
{
    if (const auto* own = dynamic_cast<const EVLKException*>(&AError))
        return own->message();
    return QString::fromLocal8Bit(AError.what());
}

} // namespace

// Shared state of one walk over the frames of a tag; it lives for one LoadFrames call only.
struct TDRVAudioFileID3v2TagClass::FrameWalk {
    Stream& stream;
    // Where the tag header starts in the walked stream; 0 when walking the de-unsynchronised copy.
    qint64 tagStart;
    // Frame headers start below this.
    qint64 frameLimit;
    // No frame's data reaches beyond this: the end of the tag or of the file, whichever comes first.
    qint64 dataLimit;
    // Set when a NORM frame was met; after a 2.3/2.4 walk it triggers RepairSizeAfterNORM.
    bool normSeen = false;
    // A "COM " header right after NORM is a COMM frame with its last ID byte lost.
    bool afterNORM = false;
    // Start of the last header examined; NextFrame keeps each new start above it so the walk
    // always advances.
    qint64 previousStart = -1;
    // Spots where the one-byte-early APIC repair was tried; each is tried once.
    QSet<qint64> picRepairs;
};

// One frame the walk found: its header and the bytes of its data.
struct TDRVAudioFileID3v2TagClass::FrameAt {
    // The header's size is overwritten with the corrected data size before the frame is read.
    TID3v2FrameHeader header;
    qint64 start = 0;
    // Start of the frame data: 10 bytes past the header, or 14 when a data length indicator
    // precedes it.
    qint64 dataStart = 0;
    qint64 size = 0;
    // Where the following frame header is expected.
    qint64 next() const { return dataStart + size; }
};

namespace {

// The 2.4 frame that takes the place of a 2.3 one the system no longer writes.
QString renamedKey(const QString& AKey)
{
    // Called only for renamed frame kinds; any key other than TYER and TORY maps to TIPL.
    if (AKey == QLatin1String("TYER"))
        return QStringLiteral("TDRC");
    if (AKey == QLatin1String("TORY"))
        return QStringLiteral("TDOR");
    return QStringLiteral("TIPL");
}

// Adds the field to the tag's list and answers it, for the side list that refers to it too.
template <class Field>
Field* keep(TagFieldList& AList, std::unique_ptr<Field> AField)
{
    // The raw pointer is taken before ownership moves to the list and stays valid as long as the
    // list holds the field.
    Field* raw = AField.get();
    AList.add(AField.release());
    return raw;
}

// Builds a field of the given type for the header and loads its data from the stream's current
// position, which must be the frame's data start.
template <class Field>
std::unique_ptr<Field> readField(Stream& AStream, const TID3v2FrameHeader& AHeader, bool AUnsynchronised)
{
    auto field = std::make_unique<Field>(AHeader, QString());
    field->LoadFromStream(AStream, AUnsynchronised);
    return field;
}

} // namespace

// The list is created first because the iterator refers to it, and the getter refers to the
// iterator; all three are owned by this object, so none outlives the others.
TDRVAudioFileID3v2TagClass::TDRVAudioFileID3v2TagClass()
{
    FTagList = std::make_unique<TagFieldList>(true);
    auto iterator = std::make_unique<TID3v2TagIterator>(FTagList.get());
    auto getter = std::make_unique<TDRVAudioFileID3v2PropertyGetter>(iterator.get());
    FTagIterator = std::move(iterator);
    FPropertyGetter = std::move(getter);
    // The valid frame ID list is filled once per object.
    H::PopulateFrameList(FValidFrameIDList);
}

TDRVAudioFileID3v2TagClass::~TDRVAudioFileID3v2TagClass() = default;

TID3v2TagIterator* TDRVAudioFileID3v2TagClass::ID3v2Iterator() const
{
    // FTagIterator is only ever set in the constructor, to a TID3v2TagIterator, so the downcast
    // holds.
    return static_cast<TID3v2TagIterator*>(FTagIterator.get());
}

QString TDRVAudioFileID3v2TagClass::GetVersion() const
{
    // Major and minor version as "major.minor", for example "3.0".
    return QStringLiteral("%1.%2").arg(FMajorVersion).arg(FMinorVersion);
}

int TDRVAudioFileID3v2TagClass::GetSize() const
{
    // 0 when no valid tag was read, otherwise the header's size on disc.
    return Exists() ? FID3v2Header.SizeOnDisc() : 0;
}

QString TDRVAudioFileID3v2TagClass::GetContentByKey(const QString& AKey) const
{
    // Only the first field with the key is looked at; it yields text only when it is a text frame.
    const auto* frame = dynamic_cast<const TDRVID3v2TextField*>(FindField(AKey));
    return frame ? frame->Content() : QString();
}

bool TDRVAudioFileID3v2TagClass::ID3v2TagExists(Stream& AStream, int& ASize) const
{
    // Reads a header at the stream's current position, which therefore moves on; ASize is 0 when
    // no valid tag header is there.
    TInternalID3v2TagHeader header;
    header.LoadFromStream(AStream);
    ASize = header.ValidTag() ? header.SizeOnDisc() : 0;
    return header.ValidTag();
}

void TDRVAudioFileID3v2TagClass::LoadHeaderOnly(Stream& AStream, qint64 AOffset)
{
    // Frames of an earlier load are dropped and the iterator's side lists emptied, so only the
    // header describes this object afterwards.
    FTagList->clear();
    ID3v2Iterator()->ClearAll();
    AStream.seek(AOffset, TSeekOrigin::soBeginning);
    SetOffsetInStream(AOffset);
    FID3v2Header.LoadFromStream(AStream);
    FMajorVersion = FID3v2Header.MajorVersion();
    FMinorVersion = FID3v2Header.MinorVersion();
    SetExists(FID3v2Header.ValidTag());
}

// ---- loading

void TDRVAudioFileID3v2TagClass::LoadFromStream(Stream* AStream, const QString& AFilename, qint64 AOffset,
                                               TSeekOrigin ASeekOrigin)
{
    // Everything an earlier load left behind is reset before anything is read, so an early return
    // leaves an empty, non-existent tag.
    FFeatConverted = false;
    FHasConvertedMultipleArtists = false;
    FTagList->clear();
    ID3v2Iterator()->ClearAll();
    SetExists(false);
    // A null stream leaves the tag empty without raising.
    if (!AStream)
        return;
    Stream& stream = *AStream;
    stream.seek(AOffset, ASeekOrigin);
    // The tag's start is taken after the seek, so AOffset may count from any origin.
    const qint64 tagStart = stream.position();
    SetOffsetInStream(tagStart);
    FID3v2Header.LoadFromStream(stream);
    FMajorVersion = FID3v2Header.MajorVersion();
    FMinorVersion = FID3v2Header.MinorVersion();
    SetExists(FID3v2Header.ValidTag());
    if (!Exists())
        return;
    // The tmTrueID3v24 mode follows the version just read, both ways.
    if (FMajorVersion == 4)
        FID3v2TagModes.include(tmTrueID3v24);
    else
        FID3v2TagModes.exclude(tmTrueID3v24);

    try {
        // End of the tag as its header states it: 10 header bytes plus the stated size. With
        // tagStart 0, a stated size 1000 and a 500-byte file, tagEnd is 1010 but bodyLength is 500
        // - 10 = 490.
        const qint64 tagEnd = tagStart + 10 + FID3v2Header.TagSize();
        const qint64 bodyLength = qMin(tagEnd, stream.size()) - (tagStart + 10);
        // Only 2.2/2.3 tags use whole-tag unsynchronisation; bodies above 64 MiB are read in place
        // instead of being copied.
        if (FID3v2Header.Unsynchronisation() && FMajorVersion < 4 && bodyLength <= kMaxUnsynchronisedTagBody) {
            // Unsynchronisation of the whole tag (versions 2.2 and 2.3) is undone before the frames are
            // read; offsets then count in the copy.
            stream.setPosition(tagStart + 10);
            QByteArray body = stream.read(bodyLength);
            H::UnsynchronizeData(body);
            // Ten zero bytes stand in for the header, so positions in the copy keep the same
            // distance from the tag start as in the file.
            MemoryStream copy(QByteArray(10, '\0') + body);
            copy.setPosition(10);
            if (FID3v2Header.ExtendedHeader())
                TInternalID3v2ExtendedHeader::Decode(copy, FID3v2Header.MajorVersion());
            // Offsets in the copy do not match the file, so the NORM size repair is not allowed
            // here.
            LoadFrames(copy, 0, body.size(), copy.size(), false);
        } else {
            stream.setPosition(tagStart + 10);
            if (FID3v2Header.ExtendedHeader())
                TInternalID3v2ExtendedHeader::Decode(stream, FID3v2Header.MajorVersion());
            // The data limit is cut at the file's end so that a tag whose stated size runs past
            // the file cannot make a frame read beyond it.
            LoadFrames(stream, tagStart, tagStart + FID3v2Header.TagSize(), qMin(tagEnd, stream.size()), true);
        }
    } catch (const std::exception& error) {
        // Any error from decoding is rethrown as EDRVAudioFile, carrying the file name, the
        // original message and the original error class.
        throw EDRVAudioFile(QStringLiteral("Unable to decode tags for the file: \r%1\r\rOriginal error message: "
                                           "%2\rOriginal error class: %3")
                                .arg(AFilename, errorMessageOf(error), errorClassOf(error)));
    }

    // The conversions run in this order: the rating TXXX makes a POPM first, so the preference
    // comment is only used when no rating TXXX and no POPM exist, and normalising comes after both
    // have had their chance to create a POPM.
    if (!FID3v2TagModes.contains(tmNoFrameConversion)) {
        ConvertFeaturedArtist();
        ConvertRatingTXXXToPOPM();
        ConvertMusicMatchPreference();
        NormalizePOPMRating();
        SplitDiscFromTrack();
    }
}

void TDRVAudioFileID3v2TagClass::LoadFrames(Stream& AStream, qint64 ATagStart, qint64 AFrameLimit,
                                            qint64 ADataLimit, bool AAllowSizeRepair)
{
    // A fresh walk per load; the picture repair spots and the progress guard do not carry over
    // between loads.
    FrameWalk walk { AStream, ATagStart, AFrameLimit, ADataLimit, false, false, -1, {} };
    // 2.2 tags skip the multiple-artist conversion and the NORM size repair.
    if (FMajorVersion == 2) {
        LoadID3v22Frames(walk);
        return;
    }
    LoadID3v23Frames(walk);
    ConvertMultipleArtists();
    // Only in-place reads may repair the size, because the repair measures offsets against the
    // file.
    if (walk.normSeen && AAllowSizeRepair)
        RepairSizeAfterNORM(AStream, ATagStart);
}

void TDRVAudioFileID3v2TagClass::LoadID3v22Frames(FrameWalk& AWalk)
{
    Stream& stream = AWalk.stream;
    TID3v2TagIterator* iterator = ID3v2Iterator();
    // One header object is reused; each pass reloads it from the stream.
    TID3v22FrameHeader header;
    int headers = 0;
    while (stream.position() < AWalk.frameLimit) {
        // The cap on the number of headers bounds the time spent on damaged tags.
        if (++headers > MaxFrameCount) {
            ParseStopped("ID3v2", QStringLiteral("more than %1 frame headers; the rest is not read").arg(MaxFrameCount));
            return;
        }
        const qint64 start = stream.position();
        // A 2.2 frame header is 6 bytes; fewer bytes left means the stream has ended.
        if (stream.size() - start < 6)
            break;
        header.LoadFromStream(stream);
        const qint64 dataStart = start + 6;
        // A stated size beyond the data limit stops the walk with a report instead of reading past
        // the tag.
        if (header.Size() > AWalk.dataLimit - dataStart) {
            ParseStopped("ID3v2", QStringLiteral("frame %1 at %2 claims %3 bytes, more than the tag holds")
                                      .arg(header.Key()).arg(start).arg(header.Size()));
            break;
        }
        const qint64 next = dataStart + header.Size();
        const QString key = header.Key();
        // The frame's data is read only for the kinds handled below; other 2.2 frames are passed
        // over by the jump to next.
        if (H::IsID3v22TextFrame(key)) {
            auto frame = std::make_unique<TDRVID3v2TextField>(header, QString());
            frame->LoadFromStream(stream, false);
            // The compilation frame is not kept itself; when the unique_ptr goes out of scope it
            // deletes the field.
            if (key == QLatin1String("TCP")) {
                // A 2.2 compilation flag becomes the release kind "compilation".
                if (!iterator->FindTXXXFrame(QStringLiteral("ReleaseType")))
                    iterator->AddTXXXFrame(AppendTXXX(QStringLiteral("ReleaseType"), QStringLiteral("8")));
            } else {
                FTagList->add(frame.release());
            }
        } else if (key == QLatin1String("COM")) {
            auto frame = std::make_unique<TDRVID3v2CommentField>(header, QStringLiteral("COMM"));
            frame->LoadFromStream(stream, false);
            iterator->AddCOMMFrame(frame.get());
            FTagList->add(frame.release());
        } else if (key == QLatin1String("PIC") && header.Size() > 64) {
            auto frame = std::make_unique<TDRVID3v2AttachedPictureField>(header, QStringLiteral("APIC"));
            frame->LoadFromStreamID3v22(stream);
            iterator->AddAPICFrame(frame.get());
            FTagList->add(frame.release());
        }
        // The next header is always sought at dataStart + size, whatever the loader consumed.
        stream.setPosition(next);
    }
}

void TDRVAudioFileID3v2TagClass::LoadID3v23Frames(FrameWalk& AWalk)
{
    // The flag is set again only if a renamed 2.3 frame is read during this walk.
    ID3v2Iterator()->SetContainsConvertedID3v23Tags(false);
    FrameAt frame;
    int headers = 0;
    while (AWalk.stream.position() < AWalk.frameLimit) {
        if (++headers > MaxFrameCount) {
            ParseStopped("ID3v2", QStringLiteral("more than %1 frame headers; the rest is not read").arg(MaxFrameCount));
            return;
        }
        // NextFrame answers EndOfWalk, FrameFound, or a position from which to look for a header
        // again.
        const qint64 resume = NextFrame(AWalk, frame);
        if (resume == EndOfWalk)
            return;
        // After a found frame, ReadFrame says where the next header is; otherwise the walk resumes
        // where the repair said.
        AWalk.stream.setPosition(resume == FrameFound ? ReadFrame(AWalk, frame) : resume);
    }
}

qint64 TDRVAudioFileID3v2TagClass::NextFrame(FrameWalk& AWalk, FrameAt& AFrame)
{
    Stream& stream = AWalk.stream;
    qint64 start = stream.position();
    // Every repair steps back at most to a later spot than the last header; should one not, the
    // walk moves on by one byte, so it always ends.
    if (start <= AWalk.previousStart) {
        // Example: previousStart 100 and a repair asking for 96 makes the walk look at 101
        // instead.
        start = AWalk.previousStart + 1;
        if (start >= AWalk.frameLimit)
            return EndOfWalk;
        stream.setPosition(start);
    }
    AWalk.previousStart = start;
    // A 2.3/2.4 frame header takes 10 bytes; fewer left means the stream has ended.
    if (stream.size() - start < 10)
        return EndOfWalk; // the stream has ended
    TID3v2FrameHeader& header = AFrame.header;
    header.LoadFromStream(stream, FID3v2TagModes);
    // The COMM repair applies only to the header directly after NORM; the flag is cleared for all
    // others.
    if (AWalk.afterNORM && header.Key() == QLatin1String("COM "))
        header.SetKey(QStringLiteral("COMM"));
    AWalk.afterNORM = false;
    // May replace the header and move start one byte back.
    RepairOneByteEarlyPicture(AWalk, header, start);

    // Padding (zero bytes) ends the walk; any other unreadable ID is taken for garbage and the
    // search moves on by one byte.
    if (!H::IsValidID3v2Key(header.Key()))
        return header.IsPadding() ? EndOfWalk : start + 1; // resynchronise one byte further on
    AFrame.start = start;
    AFrame.dataStart = start + 10;
    AFrame.size = header.Size();
    // A data length indicator takes the first four data bytes: a stated size of 20 gives data at
    // start + 14 with 16 bytes, and a stated size under 4 gives 0.
    if (header.DataLengthIndicator()) {
        AFrame.dataStart += 4;
        AFrame.size = qMax<qint64>(AFrame.size - 4, 0);
    }
    // Known damage patterns decide where to continue before the size is checked against the tag's
    // bounds.
    const qint64 repaired = RepairFrameBounds(AWalk, AFrame);
    if (repaired != FrameFound)
        return repaired;
    if (AFrame.size > AWalk.dataLimit - AFrame.dataStart) {
        ParseStopped("ID3v2", QStringLiteral("frame %1 at %2 claims %3 bytes, more than the tag holds")
                                  .arg(header.Key()).arg(start).arg(AFrame.size));
        return EndOfWalk;
    }
    // Loaders read the header's size, so it must carry the corrected length.
    header.SetSize(AFrame.size);
    // Leaves the stream at the frame data, which is where ReadFrame's loaders expect it.
    stream.setPosition(AFrame.dataStart);
    return FrameFound;
}

void TDRVAudioFileID3v2TagClass::RepairOneByteEarlyPicture(FrameWalk& AWalk, TID3v2FrameHeader& AHeader, qint64& AStart)
{
    // A frame whose size said one byte too much leaves "PIC" of the next "APIC" here; that frame
    // starts one byte earlier. Tried once per spot, and only when it gives a real frame ID.
    static const QString picKey = QStringLiteral("PIC") + QChar(0);
    // Only a "PIC" plus NUL key qualifies, only when one byte back still lies past the 10-byte tag
    // header, and only once per position.
    if (AHeader.Key() != picKey || AStart - 1 < AWalk.tagStart + 10 || AWalk.picRepairs.contains(AStart - 1))
        return;
    // Recorded before trying, so a failed attempt is not tried again when the walk returns here.
    AWalk.picRepairs.insert(AStart - 1);
    TID3v2FrameHeader candidate;
    AWalk.stream.setPosition(AStart - 1);
    candidate.LoadFromStream(AWalk.stream, FID3v2TagModes);
    if (H::IsValidID3v2Key(candidate.Key())) {
        // The one-byte-earlier header replaces the one read, and the caller's start moves back
        // with it.
        AHeader = candidate;
        AStart -= 1;
    } else {
        // Leaves the stream just past the original header, as if the repair had never been tried.
        AWalk.stream.setPosition(AStart + 10);
    }
}

// Answers FrameFound when the frame looks sound, EndOfWalk to stop, or a position from which to
// look for the next header.
qint64 TDRVAudioFileID3v2TagClass::RepairFrameBounds(FrameWalk& AWalk, const FrameAt& AFrame)
{
    Stream& stream = AWalk.stream;
    // Checks frame IDs against the list of known IDs, which is stricter than the validity test
    // NextFrame uses.
    const auto isListed = [](const QString& AKey) { return H::IsListedFrameID(AKey); };
    const QString key = AFrame.header.Key();
    if (key == QLatin1String("NCON"))
        return isListed(keyAt(stream, AFrame.next())) ? AFrame.next() : EndOfWalk;
    // A one-byte WOAR frame is passed over by its single byte.
    if (key == QLatin1String("WOAR") && AFrame.size == 1)
        return AFrame.dataStart + 1;
    if (key == QLatin1String("NORM")) {
        // Its stated size cannot be trusted; the next frame follows 86 bytes on.
        AWalk.normSeen = true;
        AWalk.afterNORM = true;
        // 10 header bytes plus 86 data bytes past the frame start.
        return AFrame.start + 10 + 86;
    }
    // A two-byte COMM frame followed by a known ID or by one of the 2.3-only IDs listed here is
    // passed over; otherwise the general checks below apply.
    if (key == QLatin1String("COMM") && AFrame.size == 2) {
        const QString following = keyAt(stream, AFrame.dataStart + 2);
        if (isListed(following) || following == QLatin1String("TCMP") || following == QLatin1String("IPLS")
            || following == QLatin1String("TORY") || following == QLatin1String("TYER"))
            return AFrame.dataStart + 2;
    }
    // A frame ID where the size should be: the frame really begins there.
    if (isListed(AFrame.header.FirstFourBytesAsString()))
        return AFrame.start + 4;
    // The data begins with a frame: this frame's size is 0 or points past its real data.
    if (isListed(keyAt(stream, AFrame.dataStart)))
        return AFrame.dataStart;
    // No known damage: the frame is read as it stands.
    return FrameFound;
}

qint64 TDRVAudioFileID3v2TagClass::ReadFrame(FrameWalk& AWalk, const FrameAt& AFrame)
{
    Stream& stream = AWalk.stream;
    const TID3v2FrameHeader& header = AFrame.header;
    const QString key = header.Key();
    // Compressed or encrypted data is not decoded; the frame is kept as undefined bytes marked as
    // encoded, so it can be written back unchanged.
    if (header.Compression() || header.Encryption()) {
        auto frame = readField<TDRVID3v2UndefinedField>(stream, header, false);
        frame->SetEncodedContent(true);
        FTagList->add(frame.release());
        return AFrame.next();
    }
    // In fast decoding, frames of the fast-load set are passed over without reading.
    if (FFastDecoding && H::IsFastloadFrame(key))
        return AFrame.next();

    const ID3v2FrameTable::Entry entry = ID3v2FrameTable::EntryOf(key);
    switch (entry.kind) {
    // When no known ID sits at the expected next header, the walk resumes four bytes earlier.
    case ID3v2FrameTable::Kind::MusicCdId:
        // Dropped. Some writers count four bytes too many in its size.
        if (AFrame.size >= 4 && !H::IsListedFrameID(keyAt(stream, AFrame.next())))
            return AFrame.next() - 4;
        return AFrame.next();
    case ID3v2FrameTable::Kind::Experimental:
        // An empty experimental frame, or one of 1 MiB or more, is taken for a damaged header and
        // its data is searched again for a header.
        if (AFrame.size <= 0 || AFrame.size >= kMaxExperimentalFrameSize)
            return AFrame.dataStart;
        FTagList->add(readField<TDRVID3v2UndefinedField>(stream, header, false).release());
        return AFrame.next();
    // Frames of an unlisted ID over 128 KiB are treated as a false header: the walk resumes one
    // byte after its start.
    case ID3v2FrameTable::Kind::Unknown:
        if (AFrame.size > kMaxUnknownFrameSize)
            return AFrame.start + 1;
        FTagList->add(readField<TDRVID3v2UndefinedField>(stream, header, false).release());
        return AFrame.next();
    default:
        // Listed frames are read by kind; the walk continues after the stated data in any case.
        ReadListedFrame(stream, header, entry);
        return AFrame.next();
    }
}

void TDRVAudioFileID3v2TagClass::ReadListedFrame(Stream& AStream, const TID3v2FrameHeader& AHeader, const ID3v2FrameTable::Entry& AEntry)
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    // The frame's own unsynchronisation flag is passed to most loaders; UFID, PCNT and opaque
    // frames are always read without it.
    const bool unsynchronised = AHeader.Unsynchronization();
    switch (AEntry.kind) {
    case ID3v2FrameTable::Kind::Picture:
        // Picture frames of 32 bytes or less are passed over, and a loaded picture is kept only
        // when it reports that it exists.
        if (AHeader.Size() > 32) {
            auto frame = readField<TDRVID3v2AttachedPictureField>(AStream, AHeader, unsynchronised);
            if (frame->Exists()) {
                iterator->AddAPICFrame(frame.get());
                FTagList->add(frame.release());
            }
        }
        break;
    case ID3v2FrameTable::Kind::Comment: {
        auto frame = std::make_unique<TDRVID3v2CommentField>(AHeader, QString());
        // The comment field is told the tag's size before it loads.
        frame->SetTagSize(FID3v2Header.SizeOnDisc());
        frame->LoadFromStream(AStream, unsynchronised);
        // Comments that do not report existing after load are deleted with the unique_ptr.
        if (frame->Exists()) {
            iterator->AddCOMMFrame(frame.get());
            FTagList->add(frame.release());
        }
        break;
    }
    case ID3v2FrameTable::Kind::UserText:
        AddUserTextFrame(readField<TDRVID3v2TXXXWXXXField>(AStream, AHeader, unsynchronised));
        break;
    case ID3v2FrameTable::Kind::UserUrl:
        iterator->AddWXXXFrame(keep(*FTagList, readField<TDRVID3v2TXXXWXXXField>(AStream, AHeader, unsynchronised)));
        break;
    case ID3v2FrameTable::Kind::Lyrics:
        iterator->AddUSLTFrame(keep(*FTagList, readField<TDRVID3v2USLTField>(AStream, AHeader, unsynchronised)));
        break;
    case ID3v2FrameTable::Kind::Opaque:
        (iterator->*AEntry.sideList)(keep(*FTagList, readField<TDRVID3v2UndefinedField>(AStream, AHeader, false)));
        break;
    case ID3v2FrameTable::Kind::Popularimeter:
        iterator->AddPOPMFrame(keep(*FTagList, readField<TDRVID3v2POPMField>(AStream, AHeader, unsynchronised)));
        break;
    case ID3v2FrameTable::Kind::UniqueId:
        iterator->AddUFIDFrame(keep(*FTagList, readField<TDRVID3v2UFIDField>(AStream, AHeader, false)));
        break;
    case ID3v2FrameTable::Kind::PlayCounter:
        // Play counters and plain text or URL frames go into the list only; no side list refers to
        // them.
        keep(*FTagList, readField<TDRVID3v2PCNTField>(AStream, AHeader, false));
        break;
    case ID3v2FrameTable::Kind::Text:
        keep(*FTagList, readField<TDRVID3v2TextField>(AStream, AHeader, unsynchronised));
        break;
    case ID3v2FrameTable::Kind::Url:
        keep(*FTagList, readField<TDRVID3v2WebField>(AStream, AHeader, unsynchronised));
        break;
    case ID3v2FrameTable::Kind::FeaturedArtist:
    // These frames are turned into the frames the system uses rather than kept as read.
    case ID3v2FrameTable::Kind::Renamed:
        ReadConvertedFrame(AStream, AHeader);
        break;
    default:
        break;
    }
}

void TDRVAudioFileID3v2TagClass::AddUserTextFrame(std::unique_ptr<TDRVID3v2TXXXWXXXField> AFrame)
{
    // The old-style rating TXXX is renamed and its value moved from the 1–5 scale to 0–255: "4"
    // becomes "204".
    if (AFrame->Description() == QLatin1String("#Velkin2 Rating")) {
        AFrame->SetDescription(QStringLiteral("#Velkin Rating"));
        AFrame->SetContent(ConvertFiveStarRating(AFrame->Content()));
    }
    if (AFrame->Description() == QLatin1String("MOOD")) {
        // A MOOD TXXX becomes a TMOO text frame; the TXXX itself is dropped when the unique_ptr
        // goes out of scope.
        auto mood = std::make_unique<TDRVID3v2TextField>(QStringLiteral("TMOO"), true);
        mood->SetContent(AFrame->Content());
        FTagList->add(mood.release());
        return;
    }
    // Linked first, then handed to the list; the pointer stays valid because the list takes
    // ownership of the same object.
    ID3v2Iterator()->AddTXXXFrame(AFrame.get());
    FTagList->add(AFrame.release());
}

// Frames of older writers that become the frames the system uses.
void TDRVAudioFileID3v2TagClass::ReadConvertedFrame(Stream& AStream, const TID3v2FrameHeader& AHeader)
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    const QString key = AHeader.Key();
    // TFEA only seeds the featured-artist TXXX when none exists yet; the TFEA frame itself is not
    // kept.
    if (key == QLatin1String("TFEA")) {
        if (!iterator->FindTXXXFrame(QStringLiteral("#Velkin Featured Artist"))) {
            TDRVID3v2TextField featured(AHeader, QString());
            featured.LoadFromStream(AStream, false);
            iterator->AddTXXXFrame(AppendTXXX(QStringLiteral("#Velkin Featured Artist"), featured.Content()));
        }
        return;
    }
    // Marks the tag as holding converted 2.3 frames, which is set even when the new key exists and
    // nothing is added.
    iterator->SetContainsConvertedID3v23Tags(true);
    const QString newKey = renamedKey(key);
    // The first frame that maps to a new key wins; later ones and an existing 2.4 frame are not
    // overwritten.
    if (!FindField(newKey)) {
        auto frame = std::make_unique<TDRVID3v2TextField>(AHeader, newKey);
        frame->LoadFromStream(AStream, false);
        FTagList->add(frame.release());
    }
}

void TDRVAudioFileID3v2TagClass::RepairSizeAfterNORM(Stream& AStream, qint64 ATagStart)
{
    // Without frames there is nothing to measure from.
    if (FTagList->isEmpty())
        return;
    const auto* last = static_cast<const TDRVID3v2BaseTagField*>(FTagList->at(FTagList->count() - 1));
    // The search for the tag's real end starts right after the last field read.
    AStream.setPosition(last->OffsetInStream() + last->FrameSize());
    TID3v2FrameHeader header;
    // Headers are read until one is not padding or fewer than 10 bytes remain; the stated tag size
    // is changed only in the first case.
    while (AStream.remaining() >= 10) {
        header.LoadFromStream(AStream, FID3v2TagModes);
        if (!header.IsPadding()) {
            const qint64 size = AStream.position() - 17 - ATagStart;
            // A result that is not positive leaves the stated size as it is; large results are
            // capped at INT_MAX.
            if (size > 0)
                FID3v2Header.AdjustTagSize(int(qMin<qint64>(size, INT_MAX)));
            return;
        }
    }
}

// ---- conversions after loading

TDRVID3v2TextField* TDRVAudioFileID3v2TagClass::FirstTextFrame(const QString& AKey) const
{
    // Null when there is no field with the key or the first one is not a text frame.
    return dynamic_cast<TDRVID3v2TextField*>(FindField(AKey));
}

TDRVID3v2TextField* TDRVAudioFileID3v2TagClass::SetTextFrame(const QString& AKey, const QString& AContent)
{
    // Reuses the first frame with the key; a new one is appended only if none exists.
    TDRVID3v2TextField* frame = FirstTextFrame(AKey);
    if (!frame) {
        frame = new TDRVID3v2TextField(AKey, true);
        FTagList->add(frame);
    }
    frame->SetContent(AContent);
    return frame;
}

// Appends a new TXXX to the list only; callers link it via AddTXXXFrame or UpdateFieldLinks when
// it must be found through the iterator.
TDRVID3v2TXXXWXXXField* TDRVAudioFileID3v2TagClass::AppendTXXX(const QString& ADescription, const QString& AContent)
{
    auto* frame = new TDRVID3v2TXXXWXXXField(QStringLiteral("TXXX"), true);
    frame->SetDescription(ADescription);
    frame->SetContent(AContent);
    FTagList->add(frame);
    return frame;
}

void TDRVAudioFileID3v2TagClass::RemoveFrameAt(int AIndex)
{
    // The field is unlinked from the iterator's side lists before it is deleted, so none of them
    // points to freed memory.
    TDRVAbstractTagField* frame = FTagList->take(AIndex);
    ID3v2Iterator()->RemoveFrameLinks(frame);
    delete frame;
}

template <typename Predicate>
void TDRVAudioFileID3v2TagClass::RemoveFrames(Predicate APredicate, bool AFirstOnly)
{
    // The index is only advanced when nothing was removed, because removal moves the next field
    // into slot i.
    for (int i = 0; i < FTagList->count();) {
        if (APredicate(FTagList->at(i))) {
            RemoveFrameAt(i);
            if (AFirstOnly)
                return;
        } else {
            ++i;
        }
    }
}

// Maps the rating 1 to 5 onto 51, 102, 153, 204 and 255; every other value, non-numbers included,
// gives "0".
QString TDRVAudioFileID3v2TagClass::ConvertFiveStarRating(const QString& AValue)
{
    switch (lowByteOf(AValue)) {
    case 1:
        return QStringLiteral("51");
    case 2:
        return QStringLiteral("102");
    case 3:
        return QStringLiteral("153");
    case 4:
        return QStringLiteral("204");
    case 5:
        return QStringLiteral("255");
    default:
        return QStringLiteral("0");
    }
}

void TDRVAudioFileID3v2TagClass::ConvertFeaturedArtist()
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    const TDRVID3v2TXXXWXXXField* featured = iterator->FindTXXXFrame(QStringLiteral("#Velkin Featured Artist"));
    // Nothing is done without a featured-artist TXXX, or when a multiple-artists TXXX already
    // exists.
    if (!featured || iterator->FindTXXXFrame(QStringLiteral("#Velkin Multiple Artists")))
        return;
    QString multiple = featured->Content();
    TDRVID3v2TextField* artist = FirstTextFrame(QStringLiteral("TPE1"));
    // With TPE1 "A" and featured "B|C", the multiple-artists value becomes "|A|B|C" and TPE1
    // becomes "A B C"; with no or empty TPE1 the featured text is stored as it is.
    if (artist && !artist->Content().isEmpty()) {
        multiple = QLatin1Char('|') + artist->Content() + QLatin1Char('|') + featured->Content();
        artist->SetContent(artist->Content() + QLatin1Char(' ') + QString(featured->Content()).replace(QLatin1Char('|'), QLatin1Char(' ')));
    }
    AppendTXXX(QStringLiteral("#Velkin Multiple Artists"), multiple);
    // Only the first featured-artist TXXX is removed; its description is compared
    // case-insensitively.
    RemoveFrames(
        [](TDRVAbstractTagField* field) {
            const auto* text = dynamic_cast<const TDRVID3v2TXXXWXXXField*>(field);
            return text && text->Key() == QLatin1String("TXXX")
                && text->Description().compare(QLatin1String("#Velkin Featured Artist"), Qt::CaseInsensitive) == 0;
        },
        true);
    FFeatConverted = true;
    // Refreshes the side lists so the new TXXX can be found and the removed one is gone.
    iterator->UpdateFieldLinks();
}

void TDRVAudioFileID3v2TagClass::ConvertRatingTXXXToPOPM()
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    const TDRVID3v2TXXXWXXXField* rating = iterator->FindTXXXFrame(QStringLiteral("#Velkin Rating"));
    if (!rating)
        return;
    bool isNumber = false;
    // A non-numeric rating gives 0 and isNumber false.
    const int value = lowByteOf(rating->Content(), &isNumber);
    // With no POPM, a new one is added carrying the rating even when it is 0; an existing POPM is
    // overwritten only for a numeric value.
    if (iterator->POPMCount() == 0) {
        auto* popm = new TDRVID3v2POPMField(QStringLiteral("POPM"), false);
        popm->SetEMail(QStringLiteral("Default"));
        popm->SetRating(quint8(value));
        FTagList->add(popm);
        iterator->UpdateFieldLinks();
    } else if (isNumber) {
        iterator->GetPOPM(0)->SetRating(quint8(value));
    }
}

void TDRVAudioFileID3v2TagClass::ConvertMusicMatchPreference()
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    // An existing POPM wins over the preference comment.
    if (iterator->POPMCount() > 0)
        return;
    const TDRVID3v2CommentField* preference = iterator->FindCOMMFrame(QStringLiteral("MusicMatch_Preference"));
    if (!preference)
        return;
    // The match ignores case: "Very Good" and "4" both give 204.
    const QString word = preference->Content().toUpper();
    quint8 rating = 0;
    if (word == QLatin1String("EXCELLENT") || word == QLatin1String("5"))
        rating = 255;
    else if (word == QLatin1String("VERY GOOD") || word == QLatin1String("4"))
        rating = 204;
    else if (word == QLatin1String("GOOD") || word == QLatin1String("3"))
        rating = 153;
    else if (word == QLatin1String("FAIR") || word == QLatin1String("2"))
        rating = 102;
    else if (word == QLatin1String("POOR") || word == QLatin1String("1"))
        rating = 51;
    else if (word == QLatin1String("BAD TASTE"))
        rating = 25;
    // Unknown words leave the tag without a POPM.
    if (rating == 0)
        return;
    auto* popm = new TDRVID3v2POPMField(QStringLiteral("POPM"), false);
    popm->SetEMail(QStringLiteral("Default"));
    popm->SetRating(rating);
    FTagList->add(popm);
    iterator->UpdateFieldLinks();
}

// Ratings of other programs are moved onto the ten steps of five half stars, to the nearest step up
// (a step within three below counts as reached, so 100 reads as 102).
void TDRVAudioFileID3v2TagClass::NormalizePOPMRating()
{
    TDRVID3v2POPMField* popm = ID3v2Iterator()->GetPOPM(0);
    if (!popm)
        return;
    const int rating = popm->Rating();
    // 0 (no rating) and ratings already on a step stay as they are.
    if (rating == 0 || std::find(std::begin(kRatingSteps), std::end(kRatingSteps), rating) != std::end(kRatingSteps))
        return;
    quint8 target = 255;
    for (quint8 step : kRatingSteps) {
        // The first step above rating - 4 is taken: 100 gives 102, 200 gives 204, 1 gives 25, and
        // 254 gives 255.
        if (step > rating - 4) {
            target = step;
            break;
        }
    }
    popm->SetRating(target);
}

void TDRVAudioFileID3v2TagClass::SplitDiscFromTrack()
{
    TDRVID3v2TextField* track = FirstTextFrame(QStringLiteral("TRCK"));
    // A TRCK that does not report existing is left as it is.
    if (!track || !track->Exists())
        return;
    const QString content = track->Content();
    const qsizetype dash = content.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return;
    // "2-05" is disc 2, track 5; anything else before the dash ("-1/12") is no disc number.
    int disc = 0;
    // A disc number must be a positive decimal; "0-3" and "x-3" stay unchanged.
    if (!H::ParseDecimal(content.left(dash), disc) || disc <= 0)
        return;
    // Everything after the first dash becomes the track text: "2-05" leaves "05".
    track->SetContent(content.mid(dash + 1));
    // An existing TPOS is kept; the disc number taken from TRCK is then lost.
    if (!FindField(QStringLiteral("TPOS"))) {
        auto* position = new TDRVID3v2TextField(QStringLiteral("TPOS"), true);
        position->SetContent(QString::number(disc));
        FTagList->add(position);
    }
}

void TDRVAudioFileID3v2TagClass::ConvertMultipleArtists()
{
    TDRVID3v2TextField* artist = FirstTextFrame(QStringLiteral("TPE1"));
    // Only a TPE1 holding several values separated by NUL characters is converted.
    if (!artist || !artist->Content().contains(QChar(0)))
        return;
    QStringList pieces = artist->Content().split(QChar(0));
    // A trailing NUL leaves a last piece that is blank; it is dropped so "A\0B\0" gives the pieces
    // A and B.
    if (!pieces.isEmpty() && trimBlanks(pieces.last()).isEmpty())
        pieces.removeLast();
    // TPE1 becomes "A,B" even when a multiple-artists TXXX already exists.
    artist->SetContent(pieces.join(QLatin1Char(',')));
    TID3v2TagIterator* iterator = ID3v2Iterator();
    if (iterator->FindTXXXFrame(QStringLiteral("#Velkin Multiple Artists")))
        return;
    QStringList framed;
    // Each artist is framed by bars: A and B give "|A|,|B|".
    for (const QString& piece : pieces)
        framed.append(QLatin1Char('|') + piece + QLatin1Char('|'));
    iterator->AddTXXXFrame(AppendTXXX(QStringLiteral("#Velkin Multiple Artists"), framed.join(QLatin1Char(','))));
    FHasConvertedMultipleArtists = true;
}

// ---- saving

void TDRVAudioFileID3v2TagClass::SaveMusicMatchPreference()
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    // Only written when the mode asks for it and a POPM exists; the first POPM decides.
    if (!FID3v2TagModes.contains(tmSaveMMJBRating) || iterator->POPMCount() == 0)
        return;
    QString word;
    // Two steps share each word except FAIR and EXCELLENT; ratings off the steps, 0 included, give
    // an empty word.
    switch (iterator->GetPOPM(0)->Rating()) {
    case 25:
    case 51:
        word = QStringLiteral("BAD TASTE");
        break;
    case 76:
    case 102:
        word = QStringLiteral("POOR");
        break;
    case 127:
        word = QStringLiteral("FAIR");
        break;
    case 153:
    case 178:
        word = QStringLiteral("GOOD");
        break;
    case 204:
    case 229:
        word = QStringLiteral("VERY GOOD");
        break;
    case 255:
        word = QStringLiteral("EXCELLENT");
        break;
    default:
        break;
    }
    // An existing preference comment is overwritten; otherwise a new one is added and linked.
    if (TDRVID3v2CommentField* comment = iterator->FindCOMMFrame(QStringLiteral("MusicMatch_Preference"))) {
        comment->SetContent(word);
        return;
    }
    auto* comment = new TDRVID3v2CommentField(QStringLiteral("COMM"), false);
    comment->SetLanguage(QStringLiteral("XXX"));
    comment->SetDescription(QStringLiteral("MusicMatch_Preference"));
    comment->SetContent(word);
    FTagList->add(comment);
    iterator->UpdateFieldLinks();
}

void TDRVAudioFileID3v2TagClass::DropEqualSortOrders()
{
    // Only in the mode that writes sort orders differing from their base frame.
    if (!FID3v2TagModes.contains(tmSaveOnlyDifferingSO))
        return;
    const std::pair<const char*, const char*> pairs[] = { { "TSOA", "TALB" }, { "TSOP", "TPE1" }, { "TSOT", "TIT2" } };
    for (const auto& [sortKey, key] : pairs) {
        TDRVID3v2TextField* sortFrame = FirstTextFrame(QLatin1String(sortKey));
        const TDRVID3v2TextField* frame = FirstTextFrame(QLatin1String(key));
        // A sort frame equal to its base frame, ignoring case, is cleared rather than removed.
        if (sortFrame && sortFrame->Exists() && frame
            && sortFrame->Content().compare(frame->Content(), Qt::CaseInsensitive) == 0)
            sortFrame->Clear();
    }
    TID3v2TagIterator* iterator = ID3v2Iterator();
    const TDRVID3v2TXXXWXXXField* sortOrder = iterator->FindTXXXFrame(QStringLiteral("#Velkin Album Artist Sort Order"));
    const TDRVID3v2TXXXWXXXField* albumArtist = iterator->FindTXXXFrame(QStringLiteral("AlbumArtist"));
    // All album artist sort order TXXX frames are removed when the first equals the AlbumArtist
    // TXXX, ignoring case.
    if (sortOrder && albumArtist && sortOrder->Content().compare(albumArtist->Content(), Qt::CaseInsensitive) == 0) {
        RemoveFrames(
            [](TDRVAbstractTagField* field) {
                const auto* text = dynamic_cast<const TDRVID3v2TXXXWXXXField*>(field);
                return text && text->Key() == QLatin1String("TXXX")
                    && text->Description() == QLatin1String("#Velkin Album Artist Sort Order");
            },
            false);
        iterator->UpdateFieldLinks();
    }
}

void TDRVAudioFileID3v2TagClass::PrepareTSO2AndTCMP()
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    if (TDRVID3v2TXXXWXXXField* sortOrder = iterator->FindTXXXFrame(QStringLiteral("#Velkin Album Artist Sort Order"))) {
        // A non-empty sort order TXXX is written to TSO2; an empty one is filled from a non-empty
        // TSO2.
        if (!sortOrder->Content().isEmpty()) {
            SetTextFrame(QStringLiteral("TSO2"), sortOrder->Content());
        } else if (const TDRVID3v2TextField* tso2 = FirstTextFrame(QStringLiteral("TSO2"));
                   tso2 && !tso2->Content().isEmpty()) {
            sortOrder->SetContent(tso2->Content());
        }
    }
    const TDRVID3v2TXXXWXXXField* releaseType = iterator->FindTXXXFrame(QStringLiteral("ReleaseType"));
    // -1 when there is no release type TXXX, so it matches none of the kinds below.
    const int kind = releaseType ? lowByteOf(releaseType->Content()) : -1;
    // Samplers, soundtracks and compilations get TCMP "1"; any other release kind removes the
    // first TCMP.
    if (kind == int(TReleaseType::rtSampler) || kind == int(TReleaseType::rtSoundtrack)
        || kind == int(TReleaseType::rtCompilation)) {
        SetTextFrame(QStringLiteral("TCMP"), QStringLiteral("1"));
    } else {
        const int index = IndexOfKey(QStringLiteral("TCMP"));
        if (index >= 0)
            RemoveFrameAt(index);
    }
}

void TDRVAudioFileID3v2TagClass::ClearMusicMatchComments()
{
    for (const char* description :
         { "MusicMatch_Mood", "MusicMatch_Preference", "MusicMatch_Situation", "MusicMatch_Tempo" }) {
        // The comments are emptied, not removed; the fields stay in the list and in the side
        // lists.
        if (TDRVID3v2CommentField* comment = ID3v2Iterator()->FindCOMMFrame(QLatin1String(description)))
            comment->SetContent(QString());
    }
}

void TDRVAudioFileID3v2TagClass::DowngradeToID3v23()
{
    static const char* const kVersion24Only[]
        = { "TMCL", "TIPL", "TDRL", "TDTG", "TMOO", "TPRO", "TSOA", "TSOP", "TSOT", "TSST" };
    // Runs over every base tag field; other field types are passed over.
    for (TDRVAbstractTagField* field : *FTagList) {
        auto* frame = dynamic_cast<TDRVID3v2BaseTagField*>(field);
        if (!frame)
            continue;
        // Frames only 2.4 defines are cleared, not removed.
        for (const char* key : kVersion24Only) {
            if (frame->Key() == QLatin1String(key))
                frame->Clear();
        }
        // The 2.4 date frames are given back their 2.3 keys.
        if (frame->Key() == QLatin1String("TDRC"))
            frame->SetKey(QStringLiteral("TYER"));
        else if (frame->Key() == QLatin1String("TDOR"))
            frame->SetKey(QStringLiteral("TORY"));
    }
}

// Track and disc numbers whose current part is unset ("-1/12", "0", "-1") are written as "/12", or
// not at all when the total is unset too; other texts ("A1" on a record side) stay as they are.
void TDRVAudioFileID3v2TagClass::NormaliseTrackTexts()
{
    for (const char* key : { "TRCK", "TPOS" }) {
        TDRVID3v2TextField* frame = FirstTextFrame(QLatin1String(key));
        if (!frame)
            continue;
        const QString content = frame->Content();
        const qsizetype slash = content.indexOf(QLatin1Char('/'));
        int current = 0;
        // Texts whose current part is not a number, or is positive, stay as they are.
        if (!H::ParseDecimal(slash < 0 ? content : content.left(slash), current) || current > 0)
            continue;
        int total = 0;
        // "0/12" becomes "/12"; "0/x", "0/0" and "-1" become empty.
        if (slash >= 0 && H::ParseDecimal(content.mid(slash + 1), total) && total > 0)
            frame->SetContent(QLatin1Char('/') + QString::number(total));
        else
            frame->SetContent(QString());
    }
}

void TDRVAudioFileID3v2TagClass::OrderPictures()
{
    // Null for fields that are not pictures.
    const auto pictureAt = [this](int AIndex) {
        return dynamic_cast<TDRVID3v2AttachedPictureField*>(FTagList->at(AIndex));
    };
    int firstPicture = -1;
    for (int i = 0; i < FTagList->count() && firstPicture < 0; ++i) {
        if (pictureAt(i))
            firstPicture = i;
    }
    if (firstPicture >= 0) {
        // The first picture of type 0 and then the first of type 3 are moved to the first picture
        // slot, so type 3 ends in front of type 0. Pictures at 5 (type 4), 7 (type 0) and 9 (type
        // 3) end as 5 type 3, 6 type 0, 7 type 4.
        for (quint8 type : { quint8(0), quint8(3) }) {
            for (int i = firstPicture + 1; i < FTagList->count(); ++i) {
                const TDRVID3v2AttachedPictureField* picture = pictureAt(i);
                if (picture && picture->PictureType() == type) {
                    FTagList->insert(firstPicture, FTagList->take(i));
                    break;
                }
            }
        }
    }
    // Side lists are refreshed because moving fields changes their order.
    ID3v2Iterator()->UpdateFieldLinks();
}

void TDRVAudioFileID3v2TagClass::SaveToStream(Stream& AStream)
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    // The save conversions run before the size estimate and the writing, as they change what is
    // written.
    SaveMusicMatchPreference();
    DropEqualSortOrders();
    PrepareTSO2AndTCMP();
    ClearMusicMatchComments();
    // These TXXX frames are emptied, not removed.
    for (const char* description : { "#Velkin2 AlbumArtist", "#Velkin Album Artist Sort Order", "#Velkin Comment",
                                     "#Velkin2 PartOfSeries", "#Velkin Obscure", "#Velkin2 ReleaseType" }) {
        if (TDRVID3v2TXXXWXXXField* frame = iterator->FindTXXXFrame(QLatin1String(description)))
            frame->SetContent(QString());
    }
    const TDRVID3v2TextField* mood = FirstTextFrame(QStringLiteral("TMOO"));
    // When no mood is set, the mood comment and the MOOD TXXX are emptied too.
    if (!mood || mood->Content().isEmpty()) {
        if (TDRVID3v2CommentField* comment = iterator->FindCOMMFrame(QStringLiteral("MusicMatch_Mood")))
            comment->SetContent(QString());
        if (TDRVID3v2TXXXWXXXField* frame = iterator->FindTXXXFrame(QStringLiteral("MOOD")))
            frame->SetContent(QString());
    }
    // Unless the tag is to be written as 2.4 or in compatible mode, 2.4-only frames are cleared
    // and the dates renamed.
    if (!FID3v2TagModes.contains(tmCompatible) && !FID3v2TagModes.contains(tmSaveID3v24))
        DowngradeToID3v23();
    NormaliseTrackTexts();

    const qint64 tagStart = AStream.position();
    // An empty list writes nothing, not even a header, and only sets the flag.
    if (FTagList->isEmpty()) {
        FEmptyTagWritten = true;
        return;
    }
    // The first header carries an estimate from the frames' own sizes; it only reserves 10 bytes
    // and is rewritten once the real size is known.
    qint64 estimate = 0;
    for (TDRVAbstractTagField* field : *FTagList) {
        if (const auto* frame = dynamic_cast<const TDRVID3v2BaseTagField*>(field))
            estimate += frame->TotalFrameSize();
    }
    FID3v2Header.Update(int(qMin<qint64>(estimate, INT_MAX)), FID3v2TagModes);
    FID3v2Header.SaveToStream(AStream);
    // Pictures are reordered between the first header and the frames, so the ordered list is what
    // is written.
    OrderPictures();
    for (TDRVAbstractTagField* field : *FTagList) {
        auto* frame = dynamic_cast<TDRVID3v2BaseTagField*>(field);
        // Fields that do not report existing, such as cleared frames, are not written.
        if (frame && frame->Exists())
            frame->SaveToStream(AStream, FID3v2TagModes);
    }
    // Bytes written so far, the 10-byte header included.
    const qint64 written = AStream.position() - tagStart;
    // A tag cannot state more than a sync-safe size holds.
    const qint64 padding = qMin<qint64>(FPaddingSize, kMaxTagSize);
    FEmptyTagWritten = written == 10;
    if (FEmptyTagWritten) {
        // Only the header: it must not claim frame bytes that do not follow.
        FID3v2Header.Update(0, FID3v2TagModes);
    } else if (written < padding) {
        FID3v2Header.Update(int(padding), FID3v2TagModes);
        AStream.write(QByteArray(qsizetype(padding - written + 10), '\0'));
    } else {
        // Without padding, the stated size is the frame bytes alone.
        FID3v2Header.Update(int(written - 10), FID3v2TagModes);
    }
    // The final header overwrites the first one at the tag's start; afterwards the stream is left
    // at its end.
    AStream.setPosition(tagStart);
    FID3v2Header.SaveToStream(AStream);
    AStream.seek(0, TSeekOrigin::soEnd);
}

// ---- list operations

void TDRVAudioFileID3v2TagClass::AddTagItem(TDRVAbstractTagField* AItem)
{
    // The list takes the item over; it is not linked into the iterator's side lists here.
    FTagList->add(AItem);
}

void TDRVAudioFileID3v2TagClass::Clear()
{
    // The side lists are emptied before the list deletes the fields they point to.
    ID3v2Iterator()->ClearAll();
    FTagList->clear();
    SetExists(false);
}

void TDRVAudioFileID3v2TagClass::ClearComments(bool ANativeOnly)
{
    RemoveFrames(
        [ANativeOnly](TDRVAbstractTagField* field) {
            const auto* comment = dynamic_cast<const TDRVID3v2CommentField*>(field);
            // Removes all comments, or only those reporting themselves native when ANativeOnly is
            // set.
            return comment && (!ANativeOnly || comment->IsNative());
        },
        false);
}

void TDRVAudioFileID3v2TagClass::DeleteTXXXFrame(const QString& ADescription)
{
    // Only the first TXXX with exactly this description is removed; the comparison is
    // case-sensitive.
    RemoveFrames(
        [&ADescription](TDRVAbstractTagField* field) {
            const auto* text = dynamic_cast<const TDRVID3v2TXXXWXXXField*>(field);
            return text && text->Key() == QLatin1String("TXXX") && text->Description() == ADescription;
        },
        true);
    ID3v2Iterator()->UpdateFieldLinks();
}

void TDRVAudioFileID3v2TagClass::DeleteVelkinComment()
{
    DeleteTXXXFrame(QStringLiteral("Comment"));
}

void TDRVAudioFileID3v2TagClass::DeleteVelkinRatingTXXX()
{
    DeleteTXXXFrame(QStringLiteral("#Velkin Rating"));
}

void TDRVAudioFileID3v2TagClass::ClearPCNT()
{
    // Removes every field with the key PCNT.
    RemoveFrames([](TDRVAbstractTagField* field) { return field->Key() == QLatin1String("PCNT"); }, false);
}

void TDRVAudioFileID3v2TagClass::ClearPRIV()
{
    RemoveFrames([](TDRVAbstractTagField* field) { return field->Key() == QLatin1String("PRIV"); }, false);
}

void TDRVAudioFileID3v2TagClass::ClearTXXX()
{
    RemoveFrames([](TDRVAbstractTagField* field) { return field->Key() == QLatin1String("TXXX"); }, false);
}

void TDRVAudioFileID3v2TagClass::ClearPictures()
{
    RemoveFrames(
        [](TDRVAbstractTagField* field) { return dynamic_cast<TDRVID3v2AttachedPictureField*>(field) != nullptr; },
        false);
}

// 0xFFFFFFFF asks for one more play: a counter at 7 becomes 8, and with no counter a new one
// starts at 1.
void TDRVAudioFileID3v2TagClass::SetPCNT(quint32 AValue)
{
    for (TDRVAbstractTagField* field : *FTagList) {
        // Only the first PCNT field is looked at; when it is not an existing counter, a new
        // counter is appended instead.
        if (field->Key() != QLatin1String("PCNT"))
            continue;
        auto* counter = dynamic_cast<TDRVID3v2PCNTField*>(field);
        if (counter && counter->Exists()) {
            counter->SetCounter(AValue == 0xFFFFFFFFu ? counter->Counter() + 1 : AValue);
            return;
        }
        break;
    }
    auto* counter = new TDRVID3v2PCNTField(QStringLiteral("PCNT"), true);
    counter->SetCounter(AValue == 0xFFFFFFFFu ? 1 : AValue);
    FTagList->add(counter);
}

quint32 TDRVAudioFileID3v2TagClass::PCNTValue() const
{
    for (TDRVAbstractTagField* field : *FTagList) {
        if (field->Key() == QLatin1String("PCNT")) {
            const auto* counter = dynamic_cast<const TDRVID3v2PCNTField*>(field);
            // Only the first PCNT field counts; 0 when it is not an existing counter.
            return counter && counter->Exists() ? counter->Counter() : 0;
        }
    }
    return 0;
}

QString TDRVAudioFileID3v2TagClass::iTunesTSO2() const
{
    const TDRVID3v2TextField* frame = FirstTextFrame(QStringLiteral("TSO2"));
    return frame ? frame->Content() : QString();
}

TDRVAudioFileTrackRecord TDRVAudioFileID3v2TagClass::GetTrack() const
{
    const TDRVID3v2TextField* frame = FirstTextFrame(QStringLiteral("TRCK"));
    // The track text is split into its parts; no TRCK gives an empty record.
    return frame ? TDRVAudioFileHelper::SplitTrackIntoParts(frame->Content()) : TDRVAudioFileTrackRecord();
}

TDRVAudioFileTrackRecord TDRVAudioFileID3v2TagClass::GetCD() const
{
    const TDRVID3v2TextField* frame = FirstTextFrame(QStringLiteral("TPOS"));
    return frame ? TDRVAudioFileHelper::SplitTrackIntoParts(frame->Content()) : TDRVAudioFileTrackRecord();
}

void TDRVAudioFileID3v2TagClass::ConvertITunesTags()
{
    TID3v2TagIterator* iterator = ID3v2Iterator();
    // The AlbumArtist and sort order TXXX frames are copied into TPE2 and TSO2, creating them when
    // needed.
    if (const TDRVID3v2TXXXWXXXField* albumArtist = iterator->FindTXXXFrame(QStringLiteral("AlbumArtist")))
        SetTextFrame(QStringLiteral("TPE2"), albumArtist->Content());
    if (const TDRVID3v2TXXXWXXXField* sortOrder = iterator->FindTXXXFrame(QStringLiteral("#Velkin Album Artist Sort Order")))
        SetTextFrame(QStringLiteral("TSO2"), sortOrder->Content());
    const QString artist = PropertyGetter()->GetArtist();
    const QString title = PropertyGetter()->GetTitle();
    // Pictures without a description get "artist - title", or "No description" when either is
    // empty.
    const QString description = artist.isEmpty() || title.isEmpty() ? QStringLiteral("No description")
                                                                     : artist + QStringLiteral(" - ") + title;
    for (TDRVAbstractTagField* field : *FTagList) {
        auto* picture = dynamic_cast<TDRVID3v2AttachedPictureField*>(field);
        if (picture && picture->Description().isEmpty())
            picture->SetDescription(description);
    }
}

void TDRVAudioFileID3v2TagClass::DeleteMMJBRating()
{
    // The preference comment is emptied, not removed.
    if (TDRVID3v2CommentField* comment = ID3v2Iterator()->FindCOMMFrame(QStringLiteral("MusicMatch_Preference")))
        comment->SetContent(QString());
}
