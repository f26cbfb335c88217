/*
 * Reads and writes a Lyrics3 v2.00 block and holds its fields in FTagList. LoadFromStream finds
 * the trailer ending at the given offset and steps back by the trailer's size to "LYRICSBEGIN". It
 * then walks fields of id, five-digit length and bytes, turning IMG into an image field and each
 * other accepted id into a text field. Render builds the block again: a freshly computed IND field
 * first, every stored field but IND after it, then the size and end marker; SaveToStream writes
 * that. Field text is read as UTF-8 with a Latin-1 fallback and written as UTF-8.
 */
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"

#include "foundation/DRVXMLHelper.h"
#include "foundation/TextTrim.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/ParseStop.h"
#include "taglib/model/TagFieldList.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

const QByteArray BeginMarker = QByteArrayLiteral("LYRICSBEGIN");
const QByteArray EndMarker = QByteArrayLiteral("LYRICS200");
// Six digits of size, then "LYRICS200".
constexpr qint64 TrailerSize = 15;
constexpr int SizeDigits = 6;
constexpr int FieldSizeDigits = 5;
// The largest length five decimal digits can hold; fieldBytes cuts content to it so the size never
// needs a sixth digit.
constexpr int MaxFieldBytes = 99999;

// Only these ids become fields; an unknown id advances the walk past its three bytes alone, so the
// walk goes on reading from its size digits.
const std::array<QByteArray, 8> AcceptedIDs = { QByteArrayLiteral("IND"), QByteArrayLiteral("LYR"),
    QByteArrayLiteral("INF"), QByteArrayLiteral("AUT"), QByteArrayLiteral("EAL"), QByteArrayLiteral("EAR"),
    QByteArrayLiteral("ETT"), QByteArrayLiteral("IMG") };

bool isAcceptedID(const QByteArray& id)
{
    return std::find(AcceptedIDs.cbegin(), AcceptedIDs.cend(), id) != AcceptedIDs.cend();
}

// The decimal value of a run of digits; -1 when any byte is not a digit (signs and blanks are not
// part of these sizes).
qint64 digitsValue(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return -1;
    qint64 value = 0;
    for (char c : bytes) {
        if (c < '0' || c > '9')
            return -1;
        // "00012" builds up as 0, 0, 0, 1, 12; six digits at most stay far below the qint64 range.
        value = value * 10 + (c - '0');
    }
    return value;
}

// Fields are meant to be UTF-8; older writers stored Latin-1, which is kept rather than mangled.
QString decodeFieldText(const QByteArray& bytes)
{
    // Stateless, so that a sequence cut off at the end counts as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // One bad sequence sends the whole field to Latin-1: a lone byte 0xE9 is not UTF-8 and reads
    // back as "é".
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// At most max bytes of UTF-8, never ending inside a character (a cut character would make the
// whole field read back as Latin-1).
QByteArray cutUtf8(const QByteArray& bytes, int max)
{
    if (bytes.size() <= max)
        return bytes;
    int end = max;
    // Bytes of the form 10xxxxxx continue a character, so stepping back over them lands the cut on
    // a lead byte: "abcé" (a b c C3 A9) with max 4 sees A9 at index 4 and keeps "abc".
    while (end > 0 && (quint8(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

QByteArray digits(qint64 value, int width)
{
    // Render and fieldBytes need exactly width characters here, since LoadFromStream reads fixed
    // runs of SizeDigits and FieldSizeDigits digits back through digitsValue.
    return TDRVAudioFileHelper::ZeroPadString(int(value), width).toLatin1();
}

QStringList linesOf(const QString& text)
{
    // Static, so it is built once; "\r\n" comes first in the alternation so a CR LF pair counts as
    // one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The three IND flags: lyrics present, lyrics with time stamps, and an unused 0.
QByteArray indicatorFlags(const TDRVLyrics3v2Tag& tag)
{
    // A line counts as time-stamped when it holds both '[' and ']': "[00:12]Hello" gives "110", no
    // lyrics gives "000".
    const QStringList lines = linesOf(tag.GetContentByKey(QStringLiteral("LYR")));
    bool timeStamped = false;
    for (const QString& line : lines)
        timeStamped = timeStamped || (line.contains(u'[') && line.contains(u']'));
    QByteArray flags;
    flags += lines.isEmpty() ? '0' : '1';
    flags += (!lines.isEmpty() && timeStamped) ? '1' : '0';
    flags += '0';
    return flags;
}

// Key, five-digit length of the cut UTF-8 content, then the content: key "ETT" with text "Hi"
// gives "ETT00002Hi".
QByteArray fieldBytes(const QString& key, const QString& text)
{
    const QByteArray content = cutUtf8(text.toUtf8(), MaxFieldBytes);
    return key.toUtf8() + digits(content.size(), FieldSizeDigits) + content;
}

} // namespace

QString TDRVLyrics3v2TextField::ToXML() const
{
    // Only LYR goes through PrepareXMLStringWithBR so its line breaks survive in the attribute.
    if (!SameTagKey(Key(), QStringLiteral("LYR")))
        return TDRVAbstractTextField::ToXML();
    return QStringLiteral("  <TagField name=\"%1\" language=\"\" description=\"\" content=\"%2\"/>")
        .arg(Key(), TDRVXMLHelper::PrepareXMLStringWithBR(Content()));
}

TDRVLyrics3v2ImageField::TDRVLyrics3v2ImageField(const QString& AKey, bool AExists)
    : TDRVAbstractTagField(AKey, AExists)
{
}

// Replaces every link; missing parts come out empty through value(), so "a.jpg||Cover" gives file
// a.jpg, description Cover and no time stamp. An empty line inside the text gives a link with no
// file name, which EncodedLinks leaves out.
void TDRVLyrics3v2ImageField::SetContent(const QString& AValue)
{
    FLinkedImageList.clear();
    for (const QString& line : linesOf(AValue)) {
        const QStringList parts = line.split(QStringLiteral("||"));
        TInternalLyrics3ImageItem item;
        item.Filename = parts.value(0);
        item.Description = parts.value(1);
        item.TimeStamp = parts.value(2);
        FLinkedImageList.append(item);
    }
}

QString TDRVLyrics3v2ImageField::EncodedLinks() const
{
    QStringList lines;
    for (const TInternalLyrics3ImageItem& item : FLinkedImageList) {
        if (item.Filename.isEmpty())
            continue;
        QString line = item.Filename + QStringLiteral("||");
        // The time stamp is written only when set and not "[00:00]", and then the description slot
        // stays even when empty: {a.jpg, "", "[01:00]"} gives "a.jpg||||[01:00]", while {a.jpg,
        // "Cover", "[00:00]"} gives "a.jpg||Cover".
        if (!item.TimeStamp.isEmpty() && item.TimeStamp != QLatin1String("[00:00]"))
            line += item.Description + QStringLiteral("||") + item.TimeStamp;
        else if (!item.Description.isEmpty())
            line += item.Description;
        lines.append(line);
    }
    return trimBlanksRight(lines.join(QStringLiteral("\r\n")));
}

QString TDRVLyrics3v2ImageField::ToString() const
{
    return QStringLiteral("Key: %1, #Images: %2, Class: %3, Exists: %4")
        .arg(Key(), QString::number(Count()), ClassName(), Exists() ? QStringLiteral("-1") : QStringLiteral("0"));
}

TDRVLyrics3v2Tag::TDRVLyrics3v2Tag()
{
    // The list must exist before the iterator, which is given its pointer.
    FTagList = std::make_unique<TagFieldList>(true);
    FTagIterator = std::make_unique<TAbstractTagIterator>(FTagList.get());
}

void TDRVLyrics3v2Tag::LoadFromStream(
    Stream* AStream, const QString& /*AFilename*/, qint64 AOffset, TSeekOrigin ASeekOrigin)
{
    // Reset first, so any early return leaves an empty tag that does not exist.
    FTagList->clear();
    FTagSize = 0;
    SetExists(false);
    SetOffsetInStream(0);
    if (!AStream)
        return;

    // The position seek answers is taken as the end of the tag, so the trailer occupies the 15
    // bytes before it.
    const qint64 tagEnd = AStream->seek(AOffset, ASeekOrigin);
    if (tagEnd < TrailerSize || tagEnd > AStream->size())
        return;
    const qint64 trailerStart = tagEnd - TrailerSize;
    AStream->setPosition(trailerStart);
    const ByteView trailer = AStream->read(TrailerSize);
    // The trailer's bytes from index 6 must be "LYRICS200"; anything else means no tag here and
    // nothing is marked.
    if (!trailer.matches(SizeDigits, EndMarker))
        return;

    const qint64 size = digitsValue(trailer.bytes(0, SizeDigits));
    // Covers both non-digits (-1) and a zero size; FTagSize stays 0.
    if (size <= 0) {
        // A trailer without a usable size still marks a tag, one we cannot walk.
        SetExists(true);
        SetOffsetInStream(tagEnd);
        return;
    }
    // The size counts from "LYRICSBEGIN" to the end of the last field; it must lead back to that
    // marker inside the stream.
    if (size < BeginMarker.size() || size > trailerStart) {
        ParseStopped("Lyrics3", QStringLiteral("the tag size %1 does not fit the file").arg(size));
        return;
    }
    // With tagEnd 1000 and size 200, the trailer starts at 985, the tag at 785, and FTagSize
    // becomes 215.
    const qint64 tagStart = trailerStart - size;
    AStream->setPosition(tagStart);
    const ByteView body = AStream->read(size);
    // A short read also fails here, since body must hold all size bytes.
    if (body.size() != size || !body.startsWith(BeginMarker)) {
        ParseStopped("Lyrics3", QStringLiteral("no \"LYRICSBEGIN\" where the size leads"));
        return;
    }

    qint64 pos = BeginMarker.size();
    while (pos < size) {
        if (!body.has(pos, 3))
            break;
        const QByteArray id = body.bytes(pos, 3);
        pos += 3;
        if (!isAcceptedID(id))
            continue;
        if (!body.has(pos, FieldSizeDigits))
            break;
        const qint64 length = digitsValue(body.bytes(pos, FieldSizeDigits));
        pos += FieldSizeDigits;
        // Non-digit length bytes are passed over and the walk looks for an id right after them.
        if (length < 0)
            continue;
        // A length that runs past the body ends the walk; the fields read so far are kept and the
        // tag still counts as present.
        if (!body.has(pos, length))
            break;
        const QString text = decodeFieldText(body.bytes(pos, length));
        pos += length;
        const QString key = QString::fromLatin1(id);
        if (id == "IMG") {
            // An IMG field holding only blanks adds no field.
            if (!text.trimmed().isEmpty()) {
                auto* field = new TDRVLyrics3v2ImageField(key, true);
                field->SetContent(text);
                FTagList->add(field);
            }
        } else {
            // An IND field read here is stored like any text field; Render skips it and writes its
            // own.
            auto* field = new TDRVLyrics3v2TextField(key, true);
            field->SetContent(text);
            FTagList->add(field);
        }
    }
    FTagSize = quint32(size + TrailerSize);
    SetOffsetInStream(tagStart);
    SetExists(true);
}

QByteArray TDRVLyrics3v2Tag::Render() const
{
    // IND always comes first with length 3 and flags drawn from the LYR field now held.
    QByteArray out = BeginMarker + "IND" + digits(3, FieldSizeDigits) + indicatorFlags(*this);
    for (const TDRVAbstractTagField* field : *FTagList) {
        if (SameTagKey(field->Key(), QStringLiteral("IND")))
            continue;
        // Fields of any other class are left out of the block.
        if (const auto* image = dynamic_cast<const TDRVLyrics3v2ImageField*>(field))
            out += fieldBytes(image->Key(), image->EncodedLinks());
        else if (const auto* text = dynamic_cast<const TDRVLyrics3v2TextField*>(field))
            out += fieldBytes(text->Key(), text->Content());
    }
    // The size counts from "LYRICSBEGIN" up to the last field, not the trailer, as LoadFromStream
    // expects: an empty tag is 11 + 8 + 3 = 22 bytes, giving "000022LYRICS200".
    out += digits(out.size(), SizeDigits) + EndMarker;
    return out;
}

void TDRVLyrics3v2Tag::SaveToStream(Stream& AStream)
{
    AStream.write(Render());
}

QString TDRVLyrics3v2Tag::GetContentByKey(const QString& AKey) const
{
    // The first field with the key; an IMG image field is not a text field and gives empty.
    const auto* text = dynamic_cast<const TDRVLyrics3v2TextField*>(FindField(AKey));
    return text ? text->Content() : QString();
}

void TDRVLyrics3v2Tag::SetContentByKey(const QString& AKey, const QString& AValue)
{
    TDRVAbstractTagField* field = FindField(AKey);
    if (!field) {
        auto* added = new TDRVLyrics3v2TextField(AKey, true);
        added->SetContent(AValue);
        FTagList->add(added);
    } else if (auto* text = dynamic_cast<TDRVLyrics3v2TextField*>(field)) {
        text->SetContent(AValue);
    }
}

void TDRVLyrics3v2Tag::Clear()
{
    // Only the fields go; FTagSize, the offset and the exists flag keep their values.
    FTagList->clear();
}
