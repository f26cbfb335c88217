// Tags from an ID3v2 cache into the moov/udta/meta atom of an MP4 file.

#include "taglib/facade/DRVAudioFile.h"

#include "taglib/facade/TagWriterSupport.h"
#include "taglib/formats/mp4/M4AFile.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/FileErrors.h"
#include "taglib/model/ParseStop.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/mp4/M4ATag.h"

#include <QtEndian>

#include <limits>
#include <utility>

using namespace TagWriterSupport;

namespace {

// The movie atom is rebuilt in memory; its tables grow with the length of the recording, a few
// megabytes for hours of audio, so this is far beyond any real file.
constexpr qint64 MaximumMovieSize = 512 * 1024 * 1024;

[[noreturn]] void refuse(const QString& AFilename, const QString& AReason)
{
    throw EDRVAudioFile(QStringLiteral("Cannot write tags into \"%1\": %2").arg(AFilename, AReason));
}

// The child of AParent with that name; nullptr when none (or when AParent is nullptr).
TM4AAtom* childNamed(const TM4AFile& AFile, const TM4AAtom* AParent, const char* AName)
{
    for (int i = 0; AParent && i < AFile.AtomCount(); ++i) {
        TM4AAtom* atom = AFile.GetAtom(i);
        if (atom->ParentID == AParent->ID && atom->Name == QLatin1String(AName))
            return atom;
    }
    return nullptr;
}

TM4AAtom* topLevelMovie(const TM4AFile& AFile)
{
    for (int i = 0; i < AFile.AtomCount(); ++i) {
        TM4AAtom* atom = AFile.GetAtom(i);
        if (atom->ParentID < 0 && atom->Name == QLatin1String("moov"))
            return atom;
    }
    return nullptr;
}

// Whether the atoms the walk recorded inside AParent fill it exactly. A walk that stopped at a
// lying size leaves atoms out, and a track it never reached would keep chunk offsets that no
// longer point at its audio once the media data moves.
bool childrenFill(const TM4AFile& AFile, const TM4AAtom* AParent)
{
    qint64 next = AParent->Offset + AParent->HeaderSize;
    for (int i = 0; i < AFile.AtomCount(); ++i) {
        const TM4AAtom* atom = AFile.GetAtom(i);
        if (atom->ParentID != AParent->ID)
            continue;
        if (atom->Offset != next)
            return false;
        next += qint64(atom->Size);
    }
    return next == AParent->Offset + qint64(AParent->Size);
}

bool movieIsWhole(const TM4AFile& AFile, const TM4AAtom* AMovie)
{
    if (!childrenFill(AFile, AMovie))
        return false;
    for (int i = 0; i < AFile.AtomCount(); ++i) {
        const TM4AAtom* atom = AFile.GetAtom(i);
        const bool trackContainer = atom->Name == QLatin1String("trak") || atom->Name == QLatin1String("mdia")
            || atom->Name == QLatin1String("minf") || atom->Name == QLatin1String("stbl");
        if (trackContainer && !childrenFill(AFile, atom))
            return false;
    }
    return true;
}

// Where in the movie the new meta atom goes: the bytes [Start, End) of the file it replaces (an
// empty range inserts), and the atoms around it whose sizes change.
struct Splice {
    qint64 Start = 0;
    qint64 End = 0;
    QByteArray Bytes;
    QList<const TM4AAtom*> Enclosing;
};

QByteArray atomHeader(const char* AName, quint32 ASize)
{
    QByteArray header(8, '\0');
    qToBigEndian(ASize, header.data());
    header.replace(4, 4, AName);
    return header;
}

// Whether the bytes at AAt (an offset into AMovie) up to AEnd hold no atom: a size smaller than a
// header or running past AEnd, or too few bytes for a header.
bool holdsNoAtom(const ByteView& AMovie, qint64 AAt, qint64 AEnd)
{
    if (AEnd - AAt < 8)
        return true;
    quint64 size = AMovie.uint32BE(AAt);
    qint64 header = 8;
    if (size == 1) {
        if (AEnd - AAt < 16)
            return true;
        size = AMovie.uint64BE(AAt + 8);
        header = 16;
    }
    return size < quint64(header) || size > quint64(AEnd - AAt);
}

// When the new tag fits into the old one and the free atoms right behind it in udta, a free atom
// takes the rest: nothing moves, and only the tag's bytes need writing. Bytes behind them in udta
// that hold no atom (what a save that failed part way leaves) are replaced too, fitting or not:
// kept, they would stay in the file for good.
void fillFreeSpace(const TM4AFile& AFile, Splice& ASplice, const QByteArray& AMovie, qint64 AMovieStart)
{
    if (ASplice.Enclosing.size() != 2)
        return;
    const TM4AAtom* udta = ASplice.Enclosing.first();
    qint64 end = ASplice.End;
    for (bool grown = true; grown;) {
        grown = false;
        for (int i = 0; i < AFile.AtomCount(); ++i) {
            const TM4AAtom* atom = AFile.GetAtom(i);
            if (atom->ParentID == udta->ID && atom->Offset == end && atom->Name == QLatin1String("free")) {
                end += qint64(atom->Size);
                grown = true;
            }
        }
    }
    const qint64 udtaEnd = udta->Offset + qint64(udta->Size);
    if (end < udtaEnd && holdsNoAtom(AMovie, end - AMovieStart, udtaEnd - AMovieStart)) {
        ParseStopped("MP4",
            QStringLiteral("the %1 bytes at %2 behind the tag in 'udta' hold no atom; they are left out")
                .arg(udtaEnd - end)
                .arg(end));
        end = udtaEnd;
        ASplice.End = end;
    }
    const qint64 room = end - ASplice.Start - ASplice.Bytes.size();
    if (room != 0 && (room < 8 || room > qint64(std::numeric_limits<quint32>::max())))
        return;
    if (room > 0)
        ASplice.Bytes += atomHeader("free", quint32(room)) + QByteArray(room - 8, '\0');
    ASplice.End = end;
}

// An atom among the children of a meta atom: where it starts in the meta atom's bytes, its size and
// its type.
struct Child {
    qint64 At = 0;
    qint64 Size = 0;
    QByteArray Type;
};

// The children of the meta atom whose bytes are AMeta (its header and version included), in order;
// false when they do not fill it exactly, each with an 8-byte header.
bool metaChildren(const QByteArray& AMeta, QList<Child>& AChildren)
{
    const ByteView meta(AMeta);
    if (AMeta.size() < 12 || meta.uint32BE(0) != quint64(AMeta.size()) || AMeta.mid(4, 4) != "meta")
        return false;
    for (qint64 at = 12; at < AMeta.size();) {
        if (AMeta.size() - at < 8)
            return false;
        const qint64 size = meta.uint32BE(at);
        if (size < 8 || size > AMeta.size() - at)
            return false;
        AChildren.append({ at, size, AMeta.mid(at + 4, 4) });
        at += size;
    }
    return true;
}

QByteArray freeAtom(qint64 ASize)
{
    return atomHeader("free", quint32(ASize)) + QByteArray(ASize - 8, '\0');
}

// How the item list in the file's meta atom AOld (at AAt of the file) becomes the one of the new
// meta atom ANew within the old atom's own room, in steps over the file that leave every reader
// the old list or the new one whatever step fails (see FileRewrite::ApplyInSteps). The old atom
// holds the handler, perhaps a free atom an earlier save left, the list and perhaps a free atom
// (the tag's padding). The new list is written into the body of one of the free atoms, where no
// reader looks, and one header written within one sector switches to it: the free atom before the
// old list becomes the new list, or the old list (with the free atom before it) becomes a free atom
// that reaches up to the new list behind it. What is left of the old list is then cleared. A list of
// the old one's size that changes within one sector is written where it is. Empty when no free
// atom holds the new list, or anything but the list would change.
InPlaceSteps stepsIntoFreeSpace(const QByteArray& AOld, qint64 AAt, const QByteArray& ANew)
{
    QList<Child> old;
    QList<Child> fresh;
    if (!metaChildren(AOld, old) || !metaChildren(ANew, fresh) || old.size() < 2 || fresh.size() < 2
        || old.first().Type != "hdlr" || fresh.first().Type != "hdlr" || fresh.at(1).Type != "ilst"
        || AOld.mid(old.first().At, old.first().Size) != ANew.mid(fresh.first().At, fresh.first().Size))
        return {};
    qsizetype next = 1;
    const Child* before = old.at(next).Type == "free" ? &old.at(next++) : nullptr;
    if (next >= old.size() || old.at(next).Type != "ilst")
        return {};
    const Child& list = old.at(next++);
    const Child* after = next < old.size() && old.at(next).Type == "free" ? &old.at(next++) : nullptr;
    if (next != old.size())
        return {};
    const QByteArray items = ANew.mid(fresh.at(1).At, fresh.at(1).Size);
    const qint64 length = items.size();
    const qint64 start = before ? before->At : list.At;
    const qint64 end = AOld.size();

    InPlaceSteps result;
    QByteArray now = AOld;
    const auto step = [&](const QByteArray& ANext) {
        const QList<FileRewrite::Patch> patches = Changes(now, ANext, AAt);
        if (!patches.isEmpty())
            result.Steps.append(patches);
        now = ANext;
    };
    if (length == list.Size) {
        const QList<FileRewrite::Patch> patches = Changes(AOld.mid(list.At, length), items, AAt + list.At);
        const qint64 first = patches.isEmpty() ? 0 : patches.first().At;
        const qint64 last = patches.isEmpty() ? 0 : patches.last().At + patches.last().Bytes.size();
        if (patches.isEmpty()) {
            // Nothing changes: the list's first byte is written again, so that the save still dates
            // the file.
            result.Steps = { { FileRewrite::Patch { AAt + list.At, items.left(1) } } };
            result.Switch = 0;
            return result;
        }
        if (FileRewrite::WithinOneSector(first, last - first)) {
            result.Steps = { { FileRewrite::Patch { first, items.mid(first - AAt - list.At, last - first) } } };
            result.Switch = 0;
            return result;
        }
    }
    if (!FileRewrite::WithinOneSector(AAt + start, 8))
        return {};
    QByteArray target = AOld;
    if (before && before->Size >= length + 8) {
        // Into the free atom before the list: its header becomes the new list's.
        target.replace(start, length, items);
        target.replace(start + length, end - start - length, freeAtom(end - start - length));
        QByteArray first = now;
        first.replace(start + 8, length, target.mid(start + 8, length));
        step(first);
    } else if (after && (after->Size == length + 8 || after->Size >= length + 16)) {
        // Into the free atom behind the list: the list, with the free atom before it, becomes a
        // free atom reaching up to the new list.
        const qint64 at = after->At + 8;
        target.replace(start, at - start, freeAtom(at - start));
        target.replace(at, length, items);
        if (end > at + length)
            target.replace(at + length, end - at - length, freeAtom(end - at - length));
        QByteArray first = now;
        first.replace(at, end - at, target.mid(at));
        step(first);
    } else {
        return {};
    }
    result.Switch = result.Steps.size();
    result.Steps.append({ FileRewrite::Patch { AAt + start, target.mid(start, 8) } });
    now.replace(start, 8, target.mid(start, 8));
    step(target);
    return result;
}

} // namespace

void TDRVAudioFile::MapPropertiesToM4ATag(TM4ATag& ATag, TDRVAudioFile& ASource, bool AWithSubtracks)
{
    ATag.PrepareForSave();
    if (AWithSubtracks) {
        while (ATag.IndexOfField(QStringLiteral("sutr")) >= 0)
            ATag.ClearSubtracks();
    }
    TDRVAudioFile& s = ASource;
    const auto text
        = [&ATag](const QString& AKey, const QString& AValue) { ATag.SetContentByKey(AKey, AValue); };
    const auto number
        = [&ATag](const QString& AKey, int AValue) { ATag.SetIntegerContentByKey(AKey, qint16(AValue)); };
    const auto track = [&ATag](const QString& AKey, int ACurrent, int ATotal) {
        TDRVAudioFileTrackRecord record;
        record.Current = ACurrent;
        record.Total = ATotal;
        ATag.SetTrackContentByKey(AKey, record);
    };
    text(QString::fromUtf8("\u00A9nam"), s.Title());
    text(QString::fromUtf8("\u00A9ART"), s.Artist());
    text(QString::fromUtf8("\u00A9too"), s.SoftwareSettings());
    text(QString::fromUtf8("\u00A9alb"), s.Album());
    text(QString::fromUtf8("\u00A9day"), DateText(s.RecordingDate()));
    text(QString::fromUtf8("\u00A9gen"), s.Genre());
    track(QStringLiteral("trkn"), s.CurrentTrack(), s.TotalTrack());
    bool isNumber = false;
    const int bpm = s.BPM().toInt(&isNumber);
    number(QStringLiteral("tmpo"), isNumber ? bpm : 0);
    track(QStringLiteral("disk"), s.CurrentCD(), s.TotalCD());
    text(QStringLiteral("v2ra"), RatingText(s));
    number(QStringLiteral("rati"), s.Rating());
    number(QStringLiteral("obsc"), s.Obscure());
    text(QStringLiteral("soaa"), s.AlbumArtistSortOrder());
    text(QString::fromUtf8("\u00A9cmt"), s.Comment());
    text(QString::fromUtf8("\u00A9lyr"), s.Lyrics());
    text(QStringLiteral("orch"), s.BandOrchestra());
    text(QString::fromUtf8("\u00A9wrt"), s.Composer());
    text(QStringLiteral("cond"), s.Conductor());
    text(QString::fromUtf8("\u00A9cpy"), s.Copyright());
    text(QString::fromUtf8("\u00A9enc"), s.EncodedBy());
    text(QStringLiteral("lyrt"), s.Lyricist());
    text(QStringLiteral("mood"), s.Mood());
    text(QStringLiteral("labl"), s.Publisher());
    text(QString::fromUtf8("\u00A9ope"), s.OriginalArtist());
    text(QStringLiteral("aurl"), s.ArtistURL());
    text(QStringLiteral("surl"), s.AudioFileURL());
    text(QStringLiteral("olyr"), s.OriginalLyricist());
    text(QString::fromUtf8("\u00A9grp"), s.ContentGroupDescription());
    text(QStringLiteral("rurl"), s.RadioStationURL());
    text(QStringLiteral("temp"), s.Tempo());
    text(QStringLiteral("tit3"), s.SubTitle());
    text(QStringLiteral("aART"), s.AlbumArtist());
    text(QStringLiteral("remx"), s.Remix());
    text(QStringLiteral("feat"), FeaturedArtistText(s));
    const TReleaseType releaseType = s.ReleaseType();
    number(QStringLiteral("rtyp"), int(releaseType));
    if (IsCompilationType(releaseType))
        ATag.SetBooleanByKey(QStringLiteral("cpil"), true);
    text(QStringLiteral("soal"), s.AlbumSortOrder());
    text(QStringLiteral("soar"), s.ArtistSortOrder());
    text(QStringLiteral("sonm"), s.TitleSortOrder());
    text(QStringLiteral("biog"), s.Biography());
    text(QStringLiteral("orfn"), s.OriginalFilename());
    text(QStringLiteral("pref"), s.Preference());
    text(QStringLiteral("situ"), s.Situation());
    text(QStringLiteral("stud"), s.Studio());
    text(QStringLiteral("otit"), s.OriginalTitle());
    text(QStringLiteral("mlng"), s.Language());
    text(QStringLiteral("pose"), s.PartOfSeries());
    if (AWithSubtracks)
        text(QStringLiteral("sutr"), s.Subtracks());
    text(QStringLiteral("rely"), DateText(s.ReleaseDate()));
    number(QStringLiteral("qual"), int(s.Quality()));
    text(QStringLiteral("astt"), s.AlbumSubtitle());
    text(QStringLiteral("oyer"), DateText(s.OriginalRecordingDate()));
    text(QStringLiteral("agui"), s.GetAlbumID());
    text(QStringLiteral("tmed"), s.Media());
    text(QStringLiteral("curl"), s.CommercialURL());
    text(QStringLiteral("owne"), s.Owner());
    text(QStringLiteral("pron"), s.ProducedNotice());
    text(QStringLiteral("purl"), s.PublisherURL());
    text(QStringLiteral("tipl"), s.TIPL());
    text(QStringLiteral("tmcl"), s.TMCL());
    text(QStringLiteral("muar"), s.MultipleArtists());
    text(QStringLiteral("vcf1"), s.CustomTagField1());
    text(QStringLiteral("vcf2"), s.CustomTagField2());
    text(QStringLiteral("vcf3"), s.CustomTagField3());
    text(QStringLiteral("vcf4"), s.CustomTagField4());
    text(QStringLiteral("vcf5"), s.CustomTagField5());
    text(QStringLiteral("tkey"), s.InitialKey());
    text(QStringLiteral("ISRC"), s.ISRC());
    text(QStringLiteral("cat#"), s.CatalogNumber());
    text(QStringLiteral("puid"), s.PUID());
    const ID3v2Identifiers ids = IdentifiersOfID3v2(s);
    const auto freeForm = [&ATag](const char* AName, const QString& AValue) {
        if (!AValue.isEmpty())
            ATag.SetCustomContentByKey(QString::fromLatin1(AName), AValue);
    };
    freeForm("Acoustid Fingerprint", ids.AcoustIDFingerprint);
    freeForm("MusicBrainz Artist Id", ids.MusicBrainzArtistID);
    freeForm("MusicBrainz Album Id", ids.MusicBrainzAlbumID);
    freeForm("MusicBrainz Track Id", ids.MusicBrainzRecordingID);
    const TID3v2TagIterator* pictures = s.ID3v2Iterator();
    for (int i = 0; pictures && i < pictures->APICCount(); ++i)
        ATag.SetPictureContentByKey(QStringLiteral("covr"), pictures->GetAPIC(i));
}

void TDRVAudioFile::WriteM4ATagToFileFromID3v2Tag(
    const QString& AFilename, const QString& AID3v2CacheName, bool ACopyOriginalFields)
{
    TM4AFile atoms;
    atoms.LoadSTCO = true;
    TM4ATag tag;
    QByteArray movie;
    qint64 movieStart = 0;
    qint64 fileSize = 0;
    Splice splice;
    // Where the movie's own meta atom lies (offset, size); size 0 when it has none.
    std::pair<qint64, qint64> oldMeta { 0, 0 };
    {
        FileStream file(AFilename, FileStream::Mode::Read);
        if (!file.isOpen())
            throw EFOpenError(
                QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, file.errorString()));
        fileSize = file.size();
        atoms.LoadFromStream(file, AFilename, 0);
        const TM4AAtom* moov = topLevelMovie(atoms);
        if (!moov)
            refuse(AFilename, QStringLiteral("it holds no movie atom (moov)"));
        movieStart = moov->Offset;
        if (moov->Size > quint64(MaximumMovieSize) || qint64(moov->Size) > fileSize - movieStart)
            refuse(AFilename, QStringLiteral("its movie atom is larger than the file"));
        if (!movieIsWhole(atoms, moov))
            refuse(AFilename, QStringLiteral("the sizes of its movie atoms do not add up"));
        file.setPosition(movieStart);
        movie = file.read(qint64(moov->Size));
        if (movie.size() != qint64(moov->Size))
            refuse(AFilename, QStringLiteral("its movie atom cannot be read"));

        // Only the movie's own tag is ours; a meta atom inside a track belongs to that track.
        const TM4AAtom* udta = childNamed(atoms, moov, "udta");
        const TM4AAtom* meta = childNamed(atoms, udta, "meta");
        const TM4AAtom* firstChild = atoms.FirstChildAtom(udta);
        if (meta) {
            tag.LoadFromStream(&file, AFilename, meta->Offset + meta->HeaderSize, TSeekOrigin::soBeginning);
            if (meta->HeaderSize == 8)
                oldMeta = { meta->Offset, qint64(meta->Size) };
            splice = { meta->Offset, meta->Offset + qint64(meta->Size), {}, { udta, moov } };
        } else if (firstChild && firstChild->Name == QLatin1String("free")) {
            splice
                = { firstChild->Offset, firstChild->Offset + qint64(firstChild->Size), {}, { udta, moov } };
        } else if (udta) {
            const qint64 end = udta->Offset + qint64(udta->Size);
            splice = { end, end, {}, { udta, moov } };
        } else {
            // Readers that take every meta for a full box lose their way in the version-less,
            // key-indexed one that phones put into moov and never reach what follows it: the new
            // udta goes in front of that box, which stays as it is.
            const TM4AAtom* phoneMeta = childNamed(atoms, moov, "meta");
            const qint64 at = phoneMeta ? phoneMeta->Offset : movieStart + qint64(moov->Size);
            splice = { at, at, {}, { moov } };
        }
    }

    TDRVAudioFile working(false, false, false);
    LoadCache(working, AID3v2CacheName);
    MapPropertiesToM4ATag(tag, working, ACopyOriginalFields);
    MemoryStream meta;
    tag.SaveToStream(meta);
    splice.Bytes = meta.bytes();

    // A new item list that fits the tag's own padding goes there in place, in steps that leave the
    // old list or the new one. A file its owner cannot write is refused at Create with nothing
    // touched: the rewrite below takes it.
    if (oldMeta.second > 0) {
        const InPlaceSteps steps
            = stepsIntoFreeSpace(movie.mid(oldMeta.first - movieStart, oldMeta.second), oldMeta.first, meta.bytes());
        QString why;
        FileRewrite::Step failedAt = FileRewrite::Step::Write;
        if (!steps.Steps.isEmpty()) {
            if (FileRewrite::ApplyInSteps(AFilename, steps.Steps, steps.Switch, {}, &why, &failedAt))
                return;
            if (failedAt == FileRewrite::Step::Sync)
                throw EDRVAudioFile(why); // saved: no "cannot write" in front of it
            if (failedAt != FileRewrite::Step::Create)
                throw EDRVAudioFile(QStringLiteral("Cannot write file \"%1\". %2").arg(AFilename, why));
        }
    }
    if (splice.Enclosing.size() == 1)
        splice.Bytes.prepend(atomHeader("udta", quint32(8 + splice.Bytes.size())));
    fillFreeSpace(atoms, splice, movie, movieStart);
    const qint64 delta = splice.Bytes.size() - (splice.End - splice.Start);

    // Sizes first, in the old bytes: every header lies before the splice, so nothing moves yet.
    for (const TM4AAtom* atom : splice.Enclosing) {
        const qint64 at = atom->Offset - movieStart;
        const qint64 size = qint64(atom->Size) + delta;
        if (atom->HeaderSize == 16) {
            qToBigEndian(quint64(size), movie.data() + at + 8);
        } else {
            if (size > qint64(std::numeric_limits<quint32>::max()))
                refuse(AFilename, QStringLiteral("the %1 atom would pass 4 GiB").arg(atom->Name));
            qToBigEndian(quint32(size), movie.data() + at);
        }
    }

    // Every chunk of every track that lies behind the splice moves with it.
    const qint64 movieEnd = movieStart + movie.size();
    for (int t = 0; delta != 0 && t < atoms.ChunkOffsetAtomCount(); ++t) {
        TM4ASTCOAtom* table = atoms.GetChunkOffsetAtom(t);
        const int width = table->Is64Bit() ? 8 : 4;
        const qint64 first = table->Offset + 8;
        if (!table->Complete() || first < movieStart
            || qint64(table->EntryCount()) * width > movieEnd - first)
            refuse(AFilename, QStringLiteral("a chunk offset table cannot be read in full"));
        for (int e = 0; e < table->EntryCount(); ++e) {
            const qint64 value = qint64(table->GetChunkOffset(e)->Offset);
            if (value < splice.Start)
                continue;
            const qint64 shifted = value + delta;
            char* entry = movie.data() + (first - movieStart) + qint64(e) * width;
            if (width == 8) {
                qToBigEndian(quint64(shifted), entry);
            } else {
                if (shifted > qint64(std::numeric_limits<quint32>::max()))
                    refuse(AFilename, QStringLiteral("a chunk offset would pass 4 GiB"));
                qToBigEndian(quint32(shifted), entry);
            }
        }
    }

    const qint64 cutStart = splice.Start - movieStart;
    const qint64 cutEnd = splice.End - movieStart;
    const QByteArray newMovie = movie.left(cutStart) + splice.Bytes + movie.mid(cutEnd);
    // The movie atom leads to the tag: a new one that fits is written in place only where that
    // cannot tear the old (one change inside one sector).
    Rewrite(AFilename,
        { Piece::Range(0, movieStart), Piece::Of(newMovie), Piece::Range(movieEnd, fileSize - movieEnd) }, false, {},
        { { movieStart, movieEnd - movieStart } });
}
