/*
 * Reads, sizes and writes one sub-chunk of a RIFF INFO list, and decides how the WAVE writer and
 * the XML export treat it by its key. Two fixed key tables drive the decisions: a numeric key
 * makes "0" count as unset, and a key outside the managed table makes the field one to carry over.
 * Size mirrors the bytes SaveToStream emits, so the tag's total size matches what is written.
 * LoadFromStream reads the eight-byte header, then the text.
 */
#include "taglib/tags/riff/DRVWAVCommentField.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/TextTrim.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/Stream.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Keys looked up by GetExists: for these, the text "0" makes the field count as absent.
constexpr std::array<const char*, 9> NumericKeys
    = { "ICRD", "TRKN", "IRTD", "DISC", "RELT", "IBPM", "OBSC", "RECY", "QUAL" };

// Keys looked up by IsCopyNeeded: a field whose key is not here is carried over from the old tag.
constexpr std::array<const char*, 57> ManagedKeys = { "INAM", "IPRD", "TRKN", "IART", "ICMS", "ICMT", "IGNR",
    "ICRD", "ISTD", "ICOP", "ISRC", "CATN", "IMED", "ITCH", "ISFT", "IMUS", "IWRI", "COND", "BAOR", "PAOS",
    "IRTD", "SUBT", "ALSU", "FTAR", "DISC", "IBPM", "MOOD", "SITU", "PREF", "TMPO", "RELT", "ALBS", "ARTS",
    "TITS", "BIOG", "OWNE", "IAAR", "SBTR", "LYRI", "ORFN", "ORTI", "ORAR", "WART", "WAFL", "ILNG", "OLYR",
    "TDTG", "QUAL", "ORGY", "ALBI", "WCOM", "CGDE", "IPRO", "WPUB", "WRST", "TIPL", "TMCL" };

// A linear scan comparing case-sensitively against each Latin-1 entry, so "inam" is not found
// where "INAM" is.
template <std::size_t N> bool listHolds(const std::array<const char*, N>& AList, const QString& AKey)
{
    return std::any_of(AList.begin(), AList.end(), [&](const char* k) { return AKey == QLatin1String(k); });
}

// Keys are exactly four bytes on disc; a shorter key is filled with blanks as RIFF ids are.
QByteArray keyBytes(const QString& AKey)
{
    // A longer key is cut to four bytes and a shorter one padded: "ABCDE" gives "ABCD", "AB" gives
    // "AB" plus two blanks.
    QByteArray key = unicodeToAnsi(AKey).left(4);
    while (key.size() < 4)
        key.append(' ');
    return key;
}

} // namespace

bool TDRVWAVCommentField::IsNumericKey(const QString& AKey)
{
    return listHolds(NumericKeys, AKey);
}

bool TDRVWAVCommentField::IsManagedKey(const QString& AKey)
{
    return listHolds(ManagedKeys, AKey);
}

int TDRVWAVCommentField::Size() const
{
    // The data size counts the terminating zero. Example: "Rock" is 4 UTF-8 bytes plus 1 makes 5,
    // which is odd, so one pad byte is added: 8 + 5 + 1 = 14.
    const qint64 dataSize = qint64(FContent.toUtf8().size()) + 1;
    return int(8 + dataSize + (dataSize % 2));
}

bool TDRVWAVCommentField::IsCopyNeeded() const
{
    // SBTR is in the managed list yet is still carried over. Since IsManagedKey compares
    // case-sensitively, a lower-case key such as "inam" is carried over too.
    return Key().compare(QLatin1String("SBTR"), Qt::CaseInsensitive) == 0 || !IsManagedKey(Key());
}

bool TDRVWAVCommentField::GetExists() const
{
    // A numeric key holding "0" is unset, while any other key holding "0" exists: TRKN "0" gives
    // false, INAM "0" gives true.
    if (FContent.isEmpty())
        return false;
    return !(IsNumericKey(Key()) && FContent == QLatin1String("0"));
}

void TDRVWAVCommentField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    // The offset is taken before the header is consumed, so it points at the key.
    FOffsetInStream = AStream.position();
    const ByteView header(AStream.read(8));
    // A key ends at its first zero byte, so four zero bytes of slack make an empty key.
    QByteArray key = header.bytes(0, 4);
    const qsizetype zero = key.indexOf('\0');
    if (zero >= 0)
        key.truncate(zero);
    // With a short read the key is still set from whatever bytes came back.
    SetKey(ansiToUnicode(key));
    bool sizeRead = false;
    const quint32 size = header.uint32LE(4, &sizeRead);
    // Fewer than eight header bytes leave the field with an empty text.
    if (!sizeRead) {
        FContent.clear();
        return;
    }
    // Clamped so that a huge stored size does not turn negative as an int: 0xFFFFFFFF becomes
    // 2147483647.
    const int length = int(std::min<quint32>(size, std::numeric_limits<int>::max()));
    // The trim also drops the terminator and any run of zero bytes a writer left behind.
    FContent = trimBlanks(QString::fromUtf8(TDRVAudioFileHelper::GetFixedSizeStringUTF8(AStream, length)));
}

void TDRVWAVCommentField::SaveToStream(Stream& AStream)
{
    const QByteArray text = FContent.toUtf8();
    // The terminator is counted, and an odd count gets a pad so the next sub-chunk starts on an
    // even offset. "Jazz" gives 4 + 4 + 4 + 1 + 1 = 14 bytes, the same as Size.
    const quint32 dataSize = quint32(text.size()) + 1;
    QByteArray bytes = keyBytes(Key());
    bytes += ByteEncode::uint32LE(dataSize);
    bytes += text;
    bytes.append('\0');
    if (dataSize % 2)
        bytes.append('\0');
    AStream.write(bytes);
}

QString TDRVWAVCommentField::ToXML() const
{
    if (Key().compare(QLatin1String("SBTR"), Qt::CaseInsensitive) == 0) {
        // The sub-track list is an XML document of its own, inserted as it is.
        QString subtracks = FContent;
        const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        // Only the first exact copy of this declaration is removed; any other declaration stays in
        // the inserted text.
        const qsizetype at = subtracks.indexOf(declaration);
        if (at >= 0)
            subtracks.remove(at, declaration.size());
        // The description is left empty, and the sub-track text goes in without escaping.
        return QStringLiteral("  <TagField name=\"%1\" description=\"%2\">%3</TagField>")
            .arg(TagFieldXMLName(Key()), QString(), subtracks);
    }
    if (Key().compare(QLatin1String("LYRI"), Qt::CaseInsensitive) == 0) {
        // A lyrics field that does not exist gives no element at all. When it does exist, the
        // language and description stay empty and the content is escaped with line breaks kept.
        if (!Exists())
            return QString();
        return QStringLiteral("  <TagField name=\"%1\" language=\"%2\" description=\"%3\" content=\"%4\"/>")
            .arg(TagFieldXMLName(Key()), TDRVXMLHelper::PrepareXMLString(QString()),
                TDRVXMLHelper::PrepareXMLString(QString()), TDRVXMLHelper::PrepareXMLStringWithBR(FContent));
    }
    // Every other key uses the generic text-field XML.
    return TDRVAbstractTextField::ToXML();
}
