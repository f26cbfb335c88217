/*
 * Reads and writes the ID3v2 frames of one tag, one class per kind of frame, all built on a common
 * base field. Loading goes through LoadFromStream, which reads the frame's bytes, undoes
 * unsynchronisation and hands them to TakeData. The text-like frames decode those bytes in
 * LoadFromData, repairing layouts other writers got wrong. Saving goes through SaveToStream:
 * PrepareForSave may rename the key or change the content, CalculateFrameSize sets FFrameSize for
 * the header, and WriteData writes the body. CalculateFrameSize and WriteData pick the encoding
 * with the same EncodingForTexts call, so the size in the header matches the bytes written.
 */
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"

#include "foundation/DRVXMLHelper.h"
#include "foundation/TextTrim.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/ID3v2TagHelper.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"

#include <algorithm>

namespace {

using H = TID3v2TagHelper;

// The data of a frame whose text bytes start at offset: the part before the encoding's terminator
// and, in rest, what follows it.
QByteArray takeTerminated(const QByteArray& data, qsizetype offset, quint8 encoding, QByteArray& rest)
{
    // QByteArray::mid answers an empty array when offset lies past the end, so a frame too short
    // for its fixed fields yields an empty text and an empty rest.
    return H::SplitAtTerminator(data.mid(offset), encoding, &rest);
}

// Texts of the encodings that use 16-bit units can carry a terminator or a mark of a second value;
// neither belongs to the text.
QString dropStrayUnits(QString text)
{
    text.remove(QChar(0xFEFF));
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// Values 0 to 3 are the four ID3v2 text encodings; 0 and 3 use single-byte units, 1 and 2 use
// 16-bit units, which is how the loaders below group them.
bool isKnownEncoding(quint8 encoding)
{
    return encoding <= 3;
}

// A UTF-16 text starts with its byte-order mark: a mark right after the three language bytes,
// followed by a terminator, places the description there, whatever the language bytes are.
bool markedDescriptionAfterLanguage(const QByteArray& AData, quint8 AEncoding)
{
    const ByteView data(AData);
    // Only encoding 1 carries a byte-order mark; offset 4 is the first byte after the encoding
    // byte and the three language bytes.
    if (AEncoding != 1 || !(data.matches(4, "\xFF\xFE") || data.matches(4, "\xFE\xFF")))
        return false;
    const QByteArray afterLanguage = AData.mid(4);
    // SplitAtTerminator answers a shorter array only when it found a terminator, so the mark must
    // be followed by one somewhere.
    return H::SplitAtTerminator(afterLanguage, AEncoding, nullptr).size() < afterLanguage.size();
}

// A zero second byte may mean a frame written without its language, whose description starts
// right there, or merely an odd language (0, "e", 0 or three zeros). The shift is taken only when
// the bytes then read as description, terminator and text, and a text holds no terminator of its
// own (trailing ones aside); otherwise the frame has its normal layout.
bool languageLeftOut(const QByteArray& AData, quint8 AEncoding)
{
    // A marked description at offset 4 proves the language is present, so it wins over the
    // zero-byte hint.
    if (ByteView(AData).at(1) != 0 || markedDescriptionAfterLanguage(AData, AEncoding))
        return false;
    // An unknown encoding cannot be tested further; the shift is assumed, and LoadFromData then
    // rejects the encoding anyway.
    if (!isKnownEncoding(AEncoding))
        return true;
    QByteArray afterDescription;
    H::SplitAtTerminator(AData.mid(2), AEncoding, &afterDescription);
    QByteArray afterText;
    const QByteArray text = H::SplitAtTerminator(afterDescription, AEncoding, &afterText);
    // No terminator after the text. For example, encoding 0 with bytes 0,0,'D',0,'t','x' gives
    // description "D" and text "tx", so the language counts as left out.
    if (text.size() == afterDescription.size())
        return true;
    // Only zero bytes may follow the text's terminator; any other byte means the shifted reading
    // left a second value, so the normal layout is kept.
    return std::all_of(afterText.begin(), afterText.end(), [](char c) { return c == 0; });
}

// The first three characters of a language as three bytes; a shorter one is filled with zeros.
QByteArray languageBytes(const QString& language)
{
    QByteArray bytes = language.left(3).toLatin1();
    // For example "EN" becomes 'E','N',0, and "ENGL" becomes "ENG".
    bytes.resize(3, '\0');
    return bytes;
}

QString escaped(const QString& text)
{
    return TDRVXMLHelper::PrepareXMLString(text);
}

QString replaceLineBreaks(QString text)
{
    // Pairs are first turned into single line feeds so the second step does not double them;
    // "a\r\nb\nc" becomes "a\r\nb\r\nc". A lone carriage return is left as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

} // namespace

TDRVID3v2BaseTagField::TDRVID3v2BaseTagField(const QString& AKey, bool AExists)
    : TDRVAbstractTagField(AKey, AExists)
{
}

// An empty AKey takes the header's key. The size is clamped into 0 to INT_MAX so it fits the int
// field.
TDRVID3v2BaseTagField::TDRVID3v2BaseTagField(const TID3v2FrameHeader& AFrameHeader, const QString& AKey)
    : TDRVAbstractTagField(AKey.isEmpty() ? AFrameHeader.Key() : AKey, false)
    , FFrameSize(int(qBound(qint64(0), AFrameHeader.Size(), qint64(INT_MAX))))
    , FDataLengthIndicator(AFrameHeader.DataLengthIndicator())
{
}

// Version 2.2 headers carry three-letter keys, which are converted to the four-letter form; no
// data-length indicator is taken here.
TDRVID3v2BaseTagField::TDRVID3v2BaseTagField(const TID3v22FrameHeader& AFrameHeader, const QString& AKey)
    : TDRVAbstractTagField(AKey.isEmpty() ? TID3v2TagHelper::ConvertID3v22Key(AFrameHeader.Key()) : AKey, false)
    , FFrameSize(int(qBound(qint64(0), AFrameHeader.Size(), qint64(INT_MAX))))
{
}

void TDRVID3v2BaseTagField::LoadFromStream(Stream& AStream, bool AUnsynchronization)
{
    // The position is recorded before the read moves it.
    FOffsetInStream = AStream.position();
    // The stream may deliver fewer bytes than the header announced.
    QByteArray data = AStream.read(qMax(FFrameSize, 0));
    if (AUnsynchronization)
        TID3v2TagHelper::UnsynchronizeData(data);
    // After unsynchronisation is undone, FFrameSize holds the count actually handed on, not the
    // header's value.
    FFrameSize = int(data.size());
    TakeData(std::move(data));
}

void TDRVID3v2BaseTagField::SaveToStream(Stream& AStream, TID3v2TagModes ATagModes)
{
    // PrepareForSave can rename the key, for example TDRC to TYER, so it must run before the
    // header takes Key().
    PrepareForSave(ATagModes);
    CalculateFrameSize(ATagModes);
    // The key is cut or zero-padded to exactly four bytes.
    QByteArray header = Key().left(4).toLatin1();
    header.resize(4, '\0');
    const quint32 size = quint32(qMax(FFrameSize, 0));
    // Version 2.4 tags store the size synchsafe; other versions store it as a plain big-endian
    // 32-bit number.
    header += ATagModes.contains(tmSaveID3v24) ? ByteEncode::synchSafeUInt32(size) : ByteEncode::uint32BE(size);
    // The two flag bytes are always written as zeros.
    header += QByteArray(2, '\0');
    AStream.write(header);
    WriteData(AStream, ATagModes);
}

QString TDRVID3v2BaseTagField::ToString() const
{
    return QStringLiteral("Key: %1, Class: %2, Exists: %3").arg(Key(), ClassName(), BoolText(Exists()));
}

QString TDRVID3v2BaseTagField::ToXML() const
{
    // Absent fields add nothing to the XML.
    if (!Exists())
        return {};
    return QStringLiteral("  <TagField name=\"%1\"/>").arg(Key());
}

// ---- text frames

bool TDRVID3v2TextField::GetExists() const
{
    // A tempo exists only when it parses as a positive number; "0", "000" and "abc" all count as
    // absent.
    if (Key() == QLatin1String("TBPM")) {
        int tempo = 0;
        return H::ParseDecimal(FContent, tempo) && tempo > 0;
    }
    return !FContent.isEmpty();
}

void TDRVID3v2TextField::LoadFromData(const QByteArray& AData)
{
    // Content is cleared first, so empty data or an unknown encoding leaves an empty field.
    FContent.clear();
    if (AData.isEmpty())
        return;
    const ByteView data(AData);
    FTextEncoding = data.at(0);
    const QByteArray body = AData.mid(1);
    QString text;
    if (FTextEncoding == 0 || FTextEncoding == 3) {
        // Some writers put a data-length indicator and unsynchronised UTF-16 into a frame without
        // saying so in its flags; the pattern of indicator and mark gives them away.
        const ByteView b(body);
        // In this pattern, frame bytes 0 to 3 are the indicator, byte 4 is the real encoding 1,
        // and the text from byte 5 starts FF 00 FE. That is a byte-order mark with the zero
        // inserted by unsynchronisation, which the next step removes.
        if (b.size() >= 7 && b.at(0) == 0 && b.at(1) == 0 && b.at(3) == 0x01 && b.at(4) == 0xFF && b.at(5) == 0
            && b.at(6) == 0xFE) {
            QByteArray unicode = AData.mid(5);
            H::UnsynchronizeData(unicode);
            text = dropStrayUnits(H::DecodeText(unicode, 1));
        } else {
            text = H::DecodeText(body, FTextEncoding);
        }
    } else if (FTextEncoding == 1 || FTextEncoding == 2) {
        // The 16-bit encodings may carry marks and a trailing terminator, which are removed.
        text = dropStrayUnits(H::DecodeText(body, FTextEncoding));
    } else {
        // The value 255 marks an encoding that could not be read.
        FTextEncoding = 255;
        return;
    }
    // Lists of people and several artists keep their zero separators between entries.
    const QString& key = Key();
    // Every other key loses all zero characters, wherever they stand.
    if (key != QLatin1String("TMCL") && key != QLatin1String("TIPL") && key != QLatin1String("TPE1"))
        text.remove(QChar(0));

    if (key == QLatin1String("TBPM")) {
        int tempo = 0;
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        // A tempo without a dot that does not parse becomes "000", which GetExists treats as
        // absent. One of more than three characters loses its last two, for example "12000"
        // becomes "120".
        if (dot < 0) {
            if (!H::ParseDecimal(text, tempo))
                text = QStringLiteral("000");
            else if (trimBlanks(text).size() > 3)
                text.chop(2); // a tempo stored times 100
        } else if (H::ParseDecimal(text.left(dot), tempo) && tempo > 0) {
            text = text.left(dot);
        }
    }
    FContent = trimBlanks(text);
}

void TDRVID3v2TextField::PrepareForSave(TID3v2TagModes ATagModes)
{
    // TDRC becomes TYER for any version below 2.4. TIPL becomes IPLS for such versions too, and
    // also in compatible mode.
    if (Key() == QLatin1String("TDRC") && !ATagModes.contains(tmSaveID3v24))
        SetKey(QStringLiteral("TYER"));
    if (Key() == QLatin1String("TIPL") && (!ATagModes.contains(tmSaveID3v24) || ATagModes.contains(tmCompatible)))
        SetKey(QStringLiteral("IPLS"));
    // This mirrors the load-side cut, so "120" is written as "12000". It changes FContent itself,
    // not only the bytes written.
    if (Key() == QLatin1String("TBPM") && ATagModes.contains(tmSavePCDJBPM))
        FContent = trimBlanks(FContent) + QStringLiteral("00");
}

void TDRVID3v2TextField::CalculateFrameSize(TID3v2TagModes ATagModes)
{
    const quint8 encoding = H::EncodingForTexts({ FContent }, ATagModes);
    // One encoding byte plus the content, written without a terminator.
    FFrameSize = 1 + H::EncodedLength(FContent, encoding, false);
}

void TDRVID3v2TextField::WriteData(Stream& AStream, TID3v2TagModes ATagModes)
{
    // FTextEncoding is updated to the encoding actually written.
    FTextEncoding = H::EncodingForTexts({ FContent }, ATagModes);
    AStream.write(QByteArray(1, char(FTextEncoding)));
    H::WriteEncodedString(AStream, FContent, FTextEncoding);
}

QString TDRVID3v2TextField::ToString() const
{
    return QStringLiteral("Key: %1, Content: %2, Class: %3, Exists: %4")
        .arg(Key(), FContent, ClassName(), BoolText(Exists()));
}

QString TDRVID3v2TextField::ToXML() const
{
    if (!Exists())
        return {};
    QString shown = FContent;
    const QString& key = Key();
    // Only TCON, TMED, TMCL, TIPL and TRCK are translated for display; other keys show their raw
    // content.
    if (key == QLatin1String("TCON")) {
        shown = H::TranslateGenre(shown);
    } else if (key == QLatin1String("TMED")) {
        shown = H::TranslateMedia(shown);
    } else if (key == QLatin1String("TMCL") || key == QLatin1String("TIPL")) {
        shown = TDRVAudioFileHelper::SplitNullSeparatedList(shown).replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    } else if (key == QLatin1String("TRCK")) {
        const TDRVAudioFileTrackRecord track = TDRVAudioFileHelper::SplitTrackIntoParts(shown);
        // Negative track parts are shown as 0.
        shown = QStringLiteral("%1/%2").arg(qMax(track.Current, 0)).arg(qMax(track.Total, 0));
    }
    return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>").arg(key, escaped(shown));
}

// ---- URL frames

void TDRVID3v2WebField::LoadFromData(const QByteArray& AData)
{
    // URL frames carry no encoding byte; the whole frame is the Latin-1 address.
    FURL = QString::fromLatin1(AData);
}

void TDRVID3v2WebField::CalculateFrameSize(TID3v2TagModes)
{
    // The size is the Latin-1 byte length, matching what WriteData writes.
    FFrameSize = int(FURL.toLatin1().size());
}

void TDRVID3v2WebField::WriteData(Stream& AStream, TID3v2TagModes)
{
    AStream.write(FURL.toLatin1());
}

QString TDRVID3v2WebField::ToString() const
{
    return QStringLiteral("Key: %1, URL: %2, Class: %3, Exists: %4").arg(Key(), FURL, ClassName(), BoolText(Exists()));
}

QString TDRVID3v2WebField::ToXML() const
{
    if (!Exists())
        return {};
    return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>").arg(Key(), escaped(FURL.trimmed()));
}

// ---- TXXX and WXXX

bool TDRVID3v2TXXXWXXXField::GetExists() const
{
    // WXXX needs only content; TXXX needs both a description and content, except for the
    // descriptions treated specially below.
    if (Key() == QLatin1String("WXXX"))
        return !FContent.isEmpty();
    // A value of "0" for these two descriptions counts as absent, and the AlbumID description
    // never exists.
    if (FDescription == QLatin1String("#Velkin Rating") && FContent == QLatin1String("0"))
        return false;
    if (FDescription == QLatin1String("ReleaseType") && FContent == QLatin1String("0"))
        return false;
    if (FDescription == QLatin1String("#Velkin2 AlbumID"))
        return false;
    return !FDescription.isEmpty() && !FContent.isEmpty();
}

void TDRVID3v2TXXXWXXXField::Clear()
{
    FDescription.clear();
    FContent.clear();
}

void TDRVID3v2TXXXWXXXField::LoadFromData(const QByteArray& AData)
{
    FDescription.clear();
    FContent.clear();
    if (AData.isEmpty())
        return;
    FTextEncoding = quint8(AData.at(0));
    // An unknown encoding leaves description and content empty.
    if (!isKnownEncoding(FTextEncoding)) {
        FTextEncoding = 255;
        return;
    }
    QByteArray rest;
    const QByteArray description = takeTerminated(AData, 1, FTextEncoding, rest);
    // In single-byte encodings the description is trimmed on the right and the content on both
    // sides.
    if (FTextEncoding == 0 || FTextEncoding == 3) {
        FDescription = trimBlanksRight(H::DecodeText(description, FTextEncoding));
        FContent = trimBlanks(H::DecodeText(rest, FTextEncoding));
    } else if (AData.size() > 4) {
        FDescription = dropStrayUnits(trimBlanksRight(H::DecodeText(description, FTextEncoding)));
        FContent = dropStrayUnits(H::DecodeText(rest, FTextEncoding));
    }
}

void TDRVID3v2TXXXWXXXField::CalculateFrameSize(TID3v2TagModes ATagModes)
{
    const quint8 encoding = H::EncodingForTexts({ FDescription, FContent }, ATagModes);
    // One encoding byte, the description with its terminator, and the content without one.
    FFrameSize = 1 + H::EncodedLength(FDescription, encoding, true) + H::EncodedLength(FContent, encoding, false);
}

void TDRVID3v2TXXXWXXXField::WriteData(Stream& AStream, TID3v2TagModes ATagModes)
{
    FTextEncoding = H::EncodingForTexts({ FDescription, FContent }, ATagModes);
    AStream.write(QByteArray(1, char(FTextEncoding)));
    H::WriteEncodedStringNullterminated(AStream, FDescription, FTextEncoding);
    H::WriteEncodedString(AStream, FContent, FTextEncoding);
}

QString TDRVID3v2TXXXWXXXField::ToString() const
{
    return QStringLiteral("Key: %1, Description: %2, Content: %3, Class: %4, Exists: %5")
        .arg(Key(), FDescription, FContent, ClassName(), BoolText(Exists()));
}

QString TDRVID3v2TXXXWXXXField::ToXML() const
{
    if (!Exists())
        return {};
    QString description = FDescription.toUpper();
    QString content = FContent;
    // The description was uppercased above, so the comparison uses the uppercased constant; the
    // match ignores case.
    if (description == QStringLiteral("#Velkin2 Rating").toUpper()) {
        description = QStringLiteral("#VELKIN RATING");
        content = TDRVAudioFileHelper::UpsizeSmallRating(content);
    } else if (description == QStringLiteral("#Velkin2 MixTag").toUpper()) {
        // The sub-track list is XML of its own and goes in as it is, without its declaration.
        const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        const qsizetype at = content.indexOf(declaration);
        if (at >= 0)
            content.remove(at, declaration.size());
        // Description and content go in unescaped here, unlike the other branch.
        return QStringLiteral("  <TagField name=\"%1\" description=\"%2\">%3</TagField>").arg(Key(), description, content);
    }
    return QStringLiteral("  <TagField name=\"%1\" description=\"%2\" content=\"%3\"/>")
        .arg(Key(), escaped(description), escaped(content));
}

// ---- COMM

bool TDRVID3v2CommentField::IsMusicMatchFrame() const
{
    return FDescription.contains(QLatin1String("MusicMatch_"));
}

bool TDRVID3v2CommentField::IsMediaMonkeyFrame() const
{
    // The language must be exactly "ENG" or "XXX"; the comparison is case-sensitive.
    return (FLanguage == QLatin1String("ENG") || FLanguage == QLatin1String("XXX"))
        && FDescription.contains(QLatin1String("Songs-DB_"));
}

bool TDRVID3v2CommentField::IsNative() const
{
    // A frame is native unless one of the two checks above matches or its description is exactly
    // "Catalog Number".
    return !IsMusicMatchFrame() && !IsMediaMonkeyFrame() && FDescription != QLatin1String("Catalog Number");
}

void TDRVID3v2CommentField::Clear()
{
    // Clear also marks the encoding unread, unlike TXXX's Clear.
    FTextEncoding = 255;
    FLanguage.clear();
    FDescription.clear();
    FContent.clear();
}

void TDRVID3v2CommentField::LoadFromData(const QByteArray& AData)
{
    FLanguage.clear();
    FDescription.clear();
    FContent.clear();
    const ByteView data(AData);
    FTextEncoding = data.at(0);
    // Without a language, the description starts at byte 2, right after the encoding byte and the
    // zero.
    qsizetype offset = 2;
    const bool hasLanguage = !languageLeftOut(AData, FTextEncoding);
    if (hasLanguage) {
        FLanguage = QString::fromLatin1(data.bytes(1, 3));
        offset = 4;
    }
    FLanguage = trimBlanks(FLanguage);
    // The language is read before the encoding is checked, so it survives an unknown encoding.
    if (!isKnownEncoding(FTextEncoding)) {
        FTextEncoding = 255;
        return;
    }
    QByteArray rest;
    const QByteArray description = takeTerminated(AData, offset, FTextEncoding, rest);
    if (FTextEncoding == 0 || FTextEncoding == 3) {
        const QString text = trimBlanksRight(H::DecodeText(description, FTextEncoding));
        // Descriptions name the value; characters outside plain Latin text mark a broken one.
        FDescription = text;
        // Every character below 0x20 or above 0xC0 becomes '_'; for example, a description holding
        // a tab shows '_' in its place.
        for (QChar& c : FDescription) {
            if (c.unicode() < 0x20 || c.unicode() > 0xC0)
                c = QLatin1Char('_');
        }
        // When the language was left out, the content is taken from the description's own text;
        // left() with the -1 from indexOf keeps the whole string.
        const QString content = hasLanguage ? H::DecodeText(rest, FTextEncoding) : text;
        FContent = trimBlanks(content.left(content.indexOf(QChar(0))));
    } else {
        const QString text = dropStrayUnits(trimBlanksRight(H::DecodeText(description, FTextEncoding)));
        const bool hasControl
            = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 0x1F; });
        // In 16-bit encodings a description holding any control character from 1 to 0x1F is
        // dropped entirely, not repaired.
        FDescription = hasControl ? QString() : text;
        FContent = trimBlanks(dropStrayUnits(H::DecodeText(rest, FTextEncoding)));
    }
}

void TDRVID3v2CommentField::CalculateFrameSize(TID3v2TagModes ATagModes)
{
    const quint8 encoding = H::EncodingForTexts({ FDescription, FContent }, ATagModes);
    // The 4 counts the encoding byte and the three language bytes.
    FFrameSize = 4 + H::EncodedLength(FDescription, encoding, true) + H::EncodedLength(FContent, encoding, false);
}

void TDRVID3v2CommentField::WriteData(Stream& AStream, TID3v2TagModes ATagModes)
{
    FTextEncoding = H::EncodingForTexts({ FDescription, FContent }, ATagModes);
    AStream.write(QByteArray(1, char(FTextEncoding)));
    const QString language = trimBlanks(FLanguage);
    // A blank language is written as "ENG"; others are cut or zero-padded to three bytes.
    AStream.write(languageBytes(language.isEmpty() ? QStringLiteral("ENG") : language));
    H::WriteEncodedStringNullterminated(AStream, FDescription, FTextEncoding);
    H::WriteEncodedString(AStream, FContent, FTextEncoding);
}

QString TDRVID3v2CommentField::ToString() const
{
    return QStringLiteral("Key: %1, Language: %2, Description: %3, Content: %4, IsMediaMonkey: %5, IsMMJB: %6, "
                          "Class: %7, Exists: %8, IsNative: %9")
        .arg(Key(), FLanguage, FDescription, FContent, BoolText(IsMediaMonkeyFrame()),
             BoolText(IsMusicMatchFrame()), ClassName(), BoolText(Exists()), BoolText(IsNative()));
}

QString TDRVID3v2CommentField::ToXML() const
{
    if (!Exists())
        return {};
    return QStringLiteral("  <TagField name=\"%1\" description=\"%2\" content=\"%3\"/>")
        .arg(Key(), escaped(FDescription.toUpper()), TDRVXMLHelper::PrepareXMLStringWithBR(FContent));
}

// ---- USLT

void TDRVID3v2USLTField::LoadFromData(const QByteArray& AData)
{
    FLanguage.clear();
    FDescription.clear();
    FContent.clear();
    const ByteView data(AData);
    FTextEncoding = data.at(0);
    // Unlike COMM, lyrics always take bytes 1 to 3 as the language, with no check for a left-out
    // one.
    FLanguage = QString::fromLatin1(data.bytes(1, 3));
    if (!isKnownEncoding(FTextEncoding)) {
        FTextEncoding = 255;
        return;
    }
    QByteArray rest;
    const QByteArray description = takeTerminated(AData, 4, FTextEncoding, rest);
    FDescription = dropStrayUnits(trimBlanksRight(H::DecodeText(description, FTextEncoding)));
    // Line breaks in lyrics are normalised to carriage return and line feed.
    FContent = replaceLineBreaks(dropStrayUnits(H::DecodeText(rest, FTextEncoding)));
}

void TDRVID3v2USLTField::CalculateFrameSize(TID3v2TagModes ATagModes)
{
    // This sets FLanguage itself, so the field keeps "ENG" after a save.
    if (FLanguage.isEmpty())
        FLanguage = QStringLiteral("ENG");
    const quint8 encoding = H::EncodingForTexts({ FDescription, FContent }, ATagModes);
    FFrameSize = 4 + H::EncodedLength(FDescription, encoding, true) + H::EncodedLength(FContent, encoding, false);
}

void TDRVID3v2USLTField::WriteData(Stream& AStream, TID3v2TagModes ATagModes)
{
    FTextEncoding = H::EncodingForTexts({ FDescription, FContent }, ATagModes);
    AStream.write(QByteArray(1, char(FTextEncoding)));
    AStream.write(languageBytes(FLanguage.isEmpty() ? QStringLiteral("ENG") : FLanguage));
    H::WriteEncodedStringNullterminated(AStream, FDescription, FTextEncoding);
    H::WriteEncodedString(AStream, FContent, FTextEncoding);
}

QString TDRVID3v2USLTField::ToString() const
{
    return QStringLiteral("Key: %1, Language: %2, Description: %3, Content: %4, Class: %5, Exists: %6")
        .arg(Key(), FLanguage, FDescription, FContent, ClassName(), BoolText(Exists()));
}

QString TDRVID3v2USLTField::ToXML() const
{
    if (!Exists())
        return {};
    return QStringLiteral("  <TagField name=\"%1\" language=\"%2\" description=\"%3\" content=\"%4\"/>")
        .arg(Key(), escaped(FLanguage), escaped(FDescription), TDRVXMLHelper::PrepareXMLStringWithBR(FContent));
}

// ---- UFID

void TDRVID3v2UFIDField::LoadFromData(const QByteArray& AData)
{
    QByteArray rest;
    // The owner runs up to the first zero byte; everything after it is kept byte for byte as
    // Latin-1 text.
    FOwnerID = trimBlanksRight(QString::fromLatin1(H::SplitAtTerminator(AData, 0, &rest)));
    FContent = QString::fromLatin1(rest);
}

void TDRVID3v2UFIDField::CalculateFrameSize(TID3v2TagModes)
{
    // Owner, one terminator byte, then the content.
    FFrameSize = int(FOwnerID.toLatin1().size()) + 1 + int(FContent.toLatin1().size());
}

void TDRVID3v2UFIDField::WriteData(Stream& AStream, TID3v2TagModes)
{
    AStream.write(FOwnerID.toLatin1() + QByteArray(1, '\0') + FContent.toLatin1());
}

// ---- POPM

void TDRVID3v2POPMField::LoadFromData(const QByteArray& AData)
{
    QByteArray rest;
    // The first zero byte ends the owner; the rating and counter follow.
    FEmail = trimBlanksRight(QString::fromLatin1(H::SplitAtTerminator(AData, 0, &rest)));
    // Owners written as UTF-16 leave their mark bytes in front.
    if (FEmail.startsWith(QStringLiteral(u"\u00FF\u00FE")))
        FEmail.remove(0, 2);
    if (FEmail.startsWith(QStringLiteral(u"\u00FE\u00FF")))
        FEmail.remove(0, 2);
    // The owner name is matched without regard to case and replaced.
    if (FEmail.compare(QLatin1String("Velkin Archivist"), Qt::CaseInsensitive) == 0)
        FEmail = QStringLiteral("Default");
    const ByteView tail(rest);
    // The rating is the first byte after the terminator; the counter keeps all remaining bytes
    // raw.
    FRating = tail.at(0);
    FCounter = rest.mid(1);
}

void TDRVID3v2POPMField::PrepareForSave(TID3v2TagModes)
{
    FEmail = trimBlanks(FEmail);
}

void TDRVID3v2POPMField::CalculateFrameSize(TID3v2TagModes)
{
    // The owner is trimmed here as PrepareForSave trims FEmail, so the size matches what WriteData
    // writes.
    FFrameSize = int(trimBlanks(FEmail).toLatin1().size()) + 1 + 1 + int(FCounter.size());
}

void TDRVID3v2POPMField::WriteData(Stream& AStream, TID3v2TagModes)
{
    AStream.write(FEmail.toLatin1() + QByteArray(1, '\0') + QByteArray(1, char(FRating)) + FCounter);
}

QString TDRVID3v2POPMField::ToString() const
{
    return QStringLiteral("Key: %1, EMail: %2, Rating: %3, Counter-len: %4, Class: %5, Exists: %6")
        .arg(Key(), FEmail, QString::number(FRating), QString::number(FCounter.size()), ClassName(),
             BoolText(Exists()));
}

// ---- PCNT

void TDRVID3v2PCNTField::LoadFromData(const QByteArray& AData)
{
    // At least four bytes, most significant first; a counter beyond 32 bits is held at the maximum.
    quint64 value = 0;
    // For example 00 00 01 00 gives 256. Five bytes 01 00 00 00 00 exceed 32 bits after the last
    // shift and are held at 0xFFFFFFFF. Empty data gives 0.
    for (char byte : AData) {
        value = (value << 8) | quint8(byte);
        if (value > 0xFFFFFFFFu) {
            value = 0xFFFFFFFFu;
            break;
        }
    }
    FCounter = quint32(value);
}

void TDRVID3v2PCNTField::CalculateFrameSize(TID3v2TagModes)
{
    // The counter is always written in exactly four bytes, so a longer counter read in is written
    // back in four.
    FFrameSize = 4;
}

void TDRVID3v2PCNTField::WriteData(Stream& AStream, TID3v2TagModes)
{
    AStream.write(ByteEncode::uint32BE(FCounter));
}

QString TDRVID3v2PCNTField::ToString() const
{
    return QStringLiteral("Key: %1, Counter: %2, Class: %3, Exists: %4")
        .arg(Key(), QString::number(FCounter), ClassName(), BoolText(Exists()));
}

QString TDRVID3v2PCNTField::ToXML() const
{
    if (!Exists())
        return {};
    return QStringLiteral("  <TagField name=\"%1\" counter=\"%2\"/>").arg(Key(), QString::number(FCounter));
}

// ---- any other frame

void TDRVID3v2UndefinedField::CalculateFrameSize(TID3v2TagModes)
{
    // Frames of any other kind are written back byte for byte as they were read.
    FFrameSize = int(FData.size());
}

void TDRVID3v2UndefinedField::WriteData(Stream& AStream, TID3v2TagModes)
{
    AStream.write(FData);
}

QString TDRVID3v2UndefinedField::ToString() const
{
    return QStringLiteral("Key: %1, Datalength: %2, Class: %3, Exists: %4")
        .arg(Key(), QString::number(FData.size()), ClassName(), BoolText(Exists()));
}
