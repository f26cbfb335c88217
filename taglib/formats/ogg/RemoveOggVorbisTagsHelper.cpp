#include "taglib/formats/ogg/RemoveOggVorbisTagsHelper.h"

#include "foundation/TextTrim.h"
#include "taglib/formats/ogg/OggCommentPage.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/vorbis/OggCommentEditor.h"
#include "taglib/tags/vorbis/VorbisText.h"

namespace {

// Only the start of long texts is looked at.
constexpr qsizetype kLookedAt = 500;

QString decodeTrimmed(const QByteArray& ABytes)
{
    return trimBlanks(QString::fromUtf8(ABytes.left(kLookedAt)));
}

// The vendor of a comment packet whose block spans pages, read through the comment editor.
QByteArray vendorThroughEditor(const QString& AFilename)
{
    FileStream file(AFilename, FileStream::Mode::Read);
    OggCommentEditor editor;
    if (!file.isOpen()
        || editor.open([&file](char* buffer, qint64 size) { return file.read(buffer, size); }) != 0)
        return {};
    return editor.comments()->vendor ? QByteArray(editor.comments()->vendor) : QByteArray();
}

} // namespace

bool TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(const QString& AFilename)
{
    TRemoveOggVorbisTagsHelper helper;
    helper.ReadFromFile(AFilename);
    return helper.ClearTag(AFilename);
}

bool TRemoveOggVorbisTagsHelper::ReadFromFile(const QString& FileName)
{
    *this = TRemoveOggVorbisTagsHelper();
    FileStream file(FileName, FileStream::Mode::Read);
    if (!file.isOpen())
        return false;
    FFileSize = file.size();
    OggCommentPage layout;
    if (!layout.Read(file, LeadingID3v2Size(file)))
        return false;
    FVendor = decodeTrimmed(layout.Vendor);
    for (const QByteArray& comment : layout.Comments) {
        const qsizetype equals = comment.indexOf('=');
        if (equals < 0)
            continue;
        const QString name = VorbisText::UpperAscii(QString::fromLatin1(comment.left(equals)));
        const QString value = decodeTrimmed(comment.mid(equals + 1));
        if (name == QLatin1String("TITLE"))
            FTitle = value;
        else if (name == QLatin1String("ARTIST") || (name == QLatin1String("PERFORMER") && FArtist.isEmpty()))
            FArtist = value;
        else if (name == QLatin1String("ALBUM"))
            FAlbum = value;
        else if (name == QLatin1String("TRACKNUMBER"))
            FTrack = quint16(std::max(0, VorbisText::ToIntDef(value, 0)));
        else if (name == QLatin1String("DATE"))
            FDate = value;
        else if (name == QLatin1String("GENRE"))
            FGenre = value;
        else if (name == QLatin1String("COMMENT") || (name == QLatin1String("DESCRIPTION") && FComment.isEmpty()))
            FComment = value;
    }
    return true;
}

bool TRemoveOggVorbisTagsHelper::ClearTag(const QString& FileName)
{
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FTrack = 0;
    FDate.clear();
    FGenre.clear();
    FComment.clear();

    OggCommentPage layout;
    qint64 leading = 0;
    {
        FileStream file(FileName, FileStream::Mode::Read);
        if (!file.isOpen())
            return false;
        leading = LeadingID3v2Size(file);
        if (!layout.Read(file, leading) || !layout.SecondPageIntact)
            return false;
    }
    // The vendor is kept byte for byte; only a packet spanning pages needs the editor to find it.
    const QByteArray vendor = layout.CommentsEnd >= 0 ? layout.Vendor : vendorThroughEditor(FileName);
    QByteArray head("\x03vorbis", 7);
    head += ByteEncode::uint32LE(quint32(vendor.size()));
    head += vendor;
    head += ByteEncode::uint32LE(0);
    QString error;
    // An ID3v2 tag in front of the stream is a tag too, which other players show: it goes with
    // the comments.
    if (layout.CanRewriteInPlace(head.size()))
        return OggCommentRewrite::InPlace(FileName, layout, head, false, error, leading);
    if (leading > 0)
        return false; // the editor would have to be trusted to drop it: the removal says it did not
    return OggCommentRewrite::ThroughEditor(FileName, head + '\x01', false, error);
}
