/*
 * Maps an ID3v2 frame ID to the kind of frame class it is read into. A fixed hash of specific IDs
 * is looked up first. Only when the ID is absent there are the families tried, in order: listed
 * text IDs, listed URL IDs, the X/Y/Z experimental prefix, then single names. Anything else is
 * Unknown.
 */
#include "taglib/tags/id3v2/ID3v2FrameTable.h"

#include "taglib/tags/id3v2/ID3v2TagHelper.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include <QHash>

namespace ID3v2FrameTable {

using H = TID3v2TagHelper;

namespace {

const QHash<QString, Entry>& frameTable()
{
    using I = TID3v2TagIterator;
    // Built once, on the first call, as a function-local static. Opaque entries also name the
    // iterator method that files the frame in its side list; the others leave that pointer null.
    static const QHash<QString, Entry> table = {
        { QStringLiteral("APIC"), { Kind::Picture } },
        { QStringLiteral("COMM"), { Kind::Comment } },
        { QStringLiteral("TXXX"), { Kind::UserText } },
        { QStringLiteral("WXXX"), { Kind::UserUrl } },
        { QStringLiteral("USLT"), { Kind::Lyrics } },
        { QStringLiteral("AENC"), { Kind::Opaque, &I::AddAENCFrame } },
        { QStringLiteral("ASPI"), { Kind::Opaque, &I::AddASPIFrame } },
        { QStringLiteral("COMR"), { Kind::Opaque, &I::AddCOMRFrame } },
        { QStringLiteral("ENCR"), { Kind::Opaque, &I::AddENCRFrame } },
        { QStringLiteral("EQU2"), { Kind::Opaque, &I::AddEQU2Frame } },
        { QStringLiteral("GEOB"), { Kind::Opaque, &I::AddGEOBFrame } },
        { QStringLiteral("GRID"), { Kind::Opaque, &I::AddGRIDFrame } },
        { QStringLiteral("LINK"), { Kind::Opaque, &I::AddLINKFrame } },
        { QStringLiteral("PRIV"), { Kind::Opaque, &I::AddPRIVFrame } },
        { QStringLiteral("SEEK"), { Kind::Opaque, &I::AddSEEKFrame } },
        { QStringLiteral("SIGN"), { Kind::Opaque, &I::AddSIGNFrame } },
        { QStringLiteral("SYLT"), { Kind::Opaque, &I::AddSYLTFrame } },
        { QStringLiteral("USER"), { Kind::Opaque, &I::AddUSERFrame } },
        { QStringLiteral("MCDI"), { Kind::MusicCdId } },
        { QStringLiteral("POPM"), { Kind::Popularimeter } },
        { QStringLiteral("UFID"), { Kind::UniqueId } },
        { QStringLiteral("PCNT"), { Kind::PlayCounter } },
    };
    return table;
}

} // namespace

// Examples: "PCNT" is found in the table and gives PlayCounter. "TIT2" misses the table and is a
// listed text frame. "XSOP" falls through to Experimental. "TFEA" is on no helper list, so it
// reaches its own test.
Entry EntryOf(const QString& AKey)
{
    const auto found = frameTable().constFind(AKey);
    if (found != frameTable().constEnd())
        return *found;
    if (H::IsID3v2TextFrame(AKey))
        return { Kind::Text };
    if (H::IsID3v2WebFrame(AKey))
        return { Kind::Url };
    if (H::IsExperimentalFrame(AKey))
        return { Kind::Experimental };
    if (AKey == QLatin1String("TFEA"))
        return { Kind::FeaturedArtist };
    if (AKey == QLatin1String("TYER") || AKey == QLatin1String("TORY") || AKey == QLatin1String("IPLS"))
        return { Kind::Renamed };
    return { Kind::Unknown };
}

} // namespace ID3v2FrameTable
