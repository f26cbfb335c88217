/*
 * Implements the shared ID3v2 text services over fixed lists of frame IDs. Each family question is
 * a linear scan of its list, compared exactly with case except in IsListedFrameID. Genre and media
 * texts are resolved through the genre and media lookup objects, and frame text is written,
 * measured, decoded and split by its encoding byte. For encodings 0, 1 and 3 the length functions
 * count the same bytes the write functions emit, so sizing with one and writing with the other
 * agree. The only state is the list PopulateFrameList builds once.
 */
#include "taglib/tags/id3v2/ID3v2TagHelper.h"

#include "taglib/model/Stream.h"
#include "taglib/tags/genres/GenreObject.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct KeyPair {
    const char* from;
    const char* to;
};

// Each 2.2 ID paired with its newer name. ConvertID3v22Key and IsID3v22TextFrame both scan this
// one table, so an ID added here is recognised and converted together.
constexpr KeyPair kID3v22Keys[] = {
    { "TT1", "TIT1" }, { "TT2", "TIT2" }, { "TT3", "TIT3" }, { "TP1", "TPE1" }, { "TP2", "TPE2" },
    { "TP3", "TPE3" }, { "TP4", "TPE4" }, { "TCM", "TCOM" }, { "TXT", "TEXT" }, { "TCO", "TCON" },
    { "TAL", "TALB" }, { "TYE", "TDRC" }, { "TPA", "TPOS" }, { "TRK", "TRCK" }, { "TMT", "TMED" },
    { "TBP", "TBPM" }, { "TCR", "TCOP" }, { "TPB", "TPUB" }, { "TEN", "TENC" }, { "TOF", "TOFN" },
    { "TOT", "TOAL" }, { "TOA", "TOPE" }, { "TOL", "TOLY" }, { "TOR", "TDOR" }, { "TCP", "TXXX" },
};

constexpr const char* kTextFrames[] = {
    "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TCMP", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG",
    "TENC", "TEXT", "TFLT", "TIPL", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMCL", "TMED",
    "TMOO", "TOAL", "TOFN", "TOLY", "TOPE", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPRO",
    "TPUB", "TRCK", "TRSN", "TRSO", "TSOA", "TSOP", "TSOT", "TSRC", "TSSE", "TSST", "TSO2", "TSTU",
};

constexpr const char* kWebFrames[] = { "WCOM", "WCOP", "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB" };

constexpr const char* kFastloadFrames[] = {
    "AENC", "ASPI", "COMR", "ENCR", "EQU2", "ETCO", "GEOB", "GRID", "LINK", "MCDI", "MLLT", "OWNE", "PRIV",
    "PCNT", "POSS", "RBUF", "RVA2", "RVRB", "SEEK", "SIGN", "SYLT", "SYTC", "UFID", "USLT", "USER",
};

constexpr const char* kValidFrames[] = {
    "AENC", "ASPI", "APIC", "COMM", "COMR", "ENCR", "EQU2", "ETCO", "GEOB", "GRID", "LINK", "MCDI", "MLLT",
    "OWNE", "PRIV", "PCNT", "POPM", "POSS", "RBUF", "RVA2", "RVRB", "SEEK", "SIGN", "SYLT", "SYTC", "TALB",
    "TBPM", "TCOM", "TCON", "TCOP", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG", "TENC", "TEXT", "TFLT",
    "TIPL", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMCL", "TMED", "TMOO", "TOAL", "TOFN", "TOLY",
    "TOPE", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPRO", "TPUB", "TRCK", "TRSN", "TRSO", "TSOA",
    "TSOP", "TSOT", "TSRC", "TSSE", "TSST", "TSTU", "TXXX", "TYER", "UFID", "USER", "USLT", "WCOM", "WCOP",
    "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB", "WXXX",
};
// Holds the list at 85 entries, so adding or dropping one stops the build until this count is
// changed too.
static_assert(std::size(kValidFrames) == 85);

// A linear scan. QString against QLatin1String compares character by character with case, so
// "tit2" is not found.
template <std::size_t N>
bool inList(const char* const (&list)[N], const QString& key)
{
    return std::any_of(std::begin(list), std::end(list),
                       [&](const char* entry) { return key == QLatin1String(entry); });
}

} // namespace

// PIC is tested apart from the table, so IsID3v22TextFrame answers false for it while this still
// converts it to APIC.
QString TID3v2TagHelper::ConvertID3v22Key(const QString& AKey)
{
    for (const KeyPair& pair : kID3v22Keys) {
        if (AKey == QLatin1String(pair.from))
            return QString::fromLatin1(pair.to);
    }
    if (AKey == QLatin1String("PIC"))
        return QStringLiteral("APIC");
    return {};
}

bool TID3v2TagHelper::IsID3v22TextFrame(const QString& AKey)
{
    return std::any_of(std::begin(kID3v22Keys), std::end(kID3v22Keys),
                       [&](const KeyPair& pair) { return AKey == QLatin1String(pair.from); });
}

bool TID3v2TagHelper::IsID3v2TextFrame(const QString& AKey)
{
    return inList(kTextFrames, AKey);
}

bool TID3v2TagHelper::IsID3v2WebFrame(const QString& AKey)
{
    return inList(kWebFrames, AKey);
}

bool TID3v2TagHelper::IsFastloadFrame(const QString& AKey)
{
    return inList(kFastloadFrames, AKey);
}

// Only the first character counts: "X", "XYZ1" and "Zzz" all qualify. The empty key is refused
// before at(0) is reached.
bool TID3v2TagHelper::IsExperimentalFrame(const QString& AKey)
{
    if (AKey.isEmpty())
        return false;
    const QChar first = AKey.at(0);
    return first == QLatin1Char('X') || first == QLatin1Char('Y') || first == QLatin1Char('Z');
}

// Letters must be upper case: "TIT2" and "XY12" pass, while "tit2", "TIT" and "TIT2 " fail.
bool TID3v2TagHelper::IsValidID3v2Key(const QString& AKey)
{
    if (AKey.size() != 4)
        return false;
    return std::all_of(AKey.begin(), AKey.end(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

bool TID3v2TagHelper::IsListedFrameID(QStringView AKey)
{
    // The list holds upper-case ASCII only; keys are read as Latin-1, where only ASCII letters
    // have an ASCII case partner.
    if (AKey.size() != 4)
        return false;
    char id[4];
    for (int i = 0; i < 4; ++i) {
        const char16_t c = AKey[i].unicode();
        if (c > 0x7F)
            return false;
        // Example: "tit2" folds to TIT2 and "Apic" to APIC, and both match. Every list entry is
        // four characters long, so memcmp over four bytes compares whole IDs.
        id[i] = char(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
    }
    return std::any_of(std::begin(kValidFrames), std::end(kValidFrames),
                       [&id](const char* frame) { return std::memcmp(frame, id, 4) == 0; });
}

void TID3v2TagHelper::PopulateFrameList(QStringList& AList)
{
    // Every ID3v2 tag object asks for this list, one per facade and so one per file read: it is
    // built once and shared (copied on write).
    static const QStringList frames = [] {
        QStringList list;
        for (const char* key : kValidFrames)
            list.append(QString::fromLatin1(key));
        return list;
    }();
    AList = frames;
}

QString TID3v2TagHelper::TranslateGenre(const QString& AGenre)
{
    if (AGenre.isEmpty())
        return {};
    QString result;
    QString text = AGenre;
    if (!text.startsWith(QLatin1Char('('))) {
        // Version 2.4 writes a reference as a bare number ("13"); text that merely begins with
        // digits ("2 Unlimited") is a name.
        const bool bareNumber = text.size() <= 3
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        const int number = bareNumber ? text.toInt() : -1;
        // A bare number above 255, or one with no name, falls through and is kept as the text
        // itself.
        const QString name
            = number >= 0 && number <= 0xFF ? TGenreObject().GetGenre(quint8(number)) : QString();
        if (!name.isEmpty())
            return name;
        result = text;
        text.clear();
    } else {
        const TGenreObject genres;
        // Each pass drops the first character, taken to be '(', and reads up to the next ')'. A
        // decimal reference is looked up by its low byte, so "(273)" names the same genre as
        // "(17)"; anything else is copied. "(RX)(CR)" ends as "RX, CR".
        while (text.contains(QLatin1Char('('))) {
            text.remove(0, 1);
            const qsizetype close = text.indexOf(QLatin1Char(')'));
            if (close < 0) {
                // An unclosed reference is kept as written, once.
                result += text + QStringLiteral(", ");
                text.clear();
                break;
            }
            const QString reference = text.left(close);
            int number = 0;
            if (ParseDecimal(reference, number))
                result += genres.GetGenre(quint8(number & 0xFF));
            else
                result += reference; // "RX" (remix) and "CR" (cover) stay as they are
            result += QStringLiteral(", ");
            text.remove(0, close + 1);
        }
    }
    if (!text.isEmpty()) {
        // "(17)Rock" repeats the referenced name as text; keep it once.
        if (QString(result).remove(QLatin1Char(',')).trimmed() == text)
            result = text;
        else
            result += text + QStringLiteral(", ");
    }
    // Every part was followed by ", ". Trimming drops the last space and chop the last comma, so
    // "A, B, " ends as "A, B".
    result = result.trimmed();
    if (result.endsWith(QLatin1Char(',')))
        result.chop(1);
    return result;
}

QString TID3v2TagHelper::TranslateMedia(const QString& AMedia)
{
    if (AMedia.isEmpty())
        return {};
    // Only a text opening with '(' is looked up, and an unknown code still comes back unchanged.
    if (AMedia.startsWith(QLatin1Char('('))) {
        const TMediaObject media;
        const QString full = media.GetFullMedia(AMedia);
        if (!full.isEmpty())
            return full;
    }
    return AMedia;
}

void TID3v2TagHelper::WriteEncodedString(Stream& AStream, const QString& AString, quint8 AEncoding)
{
    switch (AEncoding) {
    case 0:
        AStream.write(AString.toLatin1());
        break;
    // Each UTF-16 unit goes low byte first, after the FF FE mark. A character outside the BMP is
    // written as its two surrogate units.
    case 1: {
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : AString) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        AStream.write(bytes);
        break;
    }
    case 3:
        AStream.write(AString.toUtf8());
        break;
    default:
        break;
    }
}

void TID3v2TagHelper::WriteEncodedStringNullterminated(Stream& AStream, const QString& AString, quint8 AEncoding)
{
    WriteEncodedString(AStream, AString, AEncoding);
    // Encoding 2 and unknown values get neither text nor terminator, as in WriteEncodedString.
    if (AEncoding == 0 || AEncoding == 3)
        AStream.write(QByteArray(1, '\0'));
    else if (AEncoding == 1)
        AStream.write(QByteArray(2, '\0'));
}

// Example: "AB" with a terminator takes 2 + 4 + 2 = 8 bytes. It counts UTF-16 units, so a
// surrogate pair adds 4.
int TID3v2TagHelper::GetLengthOfUnicodeBOMString(const QString& AString, bool ANullTerminated)
{
    return 2 + 2 * int(AString.size()) + (ANullTerminated ? 2 : 0);
}

int TID3v2TagHelper::UnsynchronizeData(TDynByteArray& AData)
{
    qsizetype out = 0;
    // Example: FF 00 00 E0 becomes FF 00 E0. The test reads the previous byte of the input, so
    // only the first 00 after an FF is dropped. Writing at out never passes the reading position
    // at in.
    for (qsizetype in = 0; in < AData.size(); ++in) {
        if (in > 0 && AData.at(in) == '\0' && quint8(AData.at(in - 1)) == 0xFF)
            continue;
        AData[out++] = AData.at(in);
    }
    AData.truncate(out);
    return int(out);
}

bool TID3v2TagHelper::FitsLatin1(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

quint8 TID3v2TagHelper::EncodingForTexts(const QStringList& texts, TID3v2TagModes modes)
{
    // tmSaveUnicode forces 1 whatever the text. Otherwise an empty list, where all_of holds, gives
    // 0.
    if (modes.contains(tmSaveUnicode))
        return 1;
    return std::all_of(texts.begin(), texts.end(), FitsLatin1) ? 0 : 1;
}

// Encoding 0 counts one byte per UTF-16 unit and 3 counts the UTF-8 bytes ("é" plus terminator is
// 3). Encoding 1 uses the mark rule ("é" plus terminator is 6).
int TID3v2TagHelper::EncodedLength(const QString& text, quint8 encoding, bool terminated)
{
    if (encoding == 1)
        return GetLengthOfUnicodeBOMString(text, terminated);
    if (encoding == 3)
        return int(text.toUtf8().size()) + (terminated ? 1 : 0);
    return int(text.size()) + (terminated ? 1 : 0);
}

QString TID3v2TagHelper::DecodeText(const QByteArray& bytes, quint8 encoding)
{
    switch (encoding) {
    case 0:
        return QString::fromLatin1(bytes);
    case 1: {
        // The first byte decides the order. The text after the mark is cut to an even length, so a
        // stray odd byte is dropped: 7 body bytes decode as 6.
        if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            const bool bigEndian = quint8(bytes.at(0)) == 0xFE;
            auto decoder = QStringDecoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                                          QStringConverter::Flag::Stateless);
            const QByteArray body = bytes.mid(2);
            return decoder.decode(body.left(body.size() & ~qsizetype(1)));
        }
        // Without a mark the byte order is unknown; single bytes with the zero halves and mark
        // bytes dropped keep Latin letters of either order.
        QString text;
        for (char byte : bytes) {
            const quint8 value = quint8(byte);
            if (value != 0 && value < 0xFA)
                text.append(QChar(value));
        }
        return text;
    }
    case 2: {
        // Encoding 2 carries no mark and is always read big-endian, again cut to whole units.
        auto decoder = QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        return decoder.decode(bytes.left(bytes.size() & ~qsizetype(1)));
    }
    case 3:
        return QString::fromUtf8(bytes);
    default:
        return {};
    }
}

qsizetype TID3v2TagHelper::TerminatorAt(const QByteArray& bytes, quint8 encoding)
{
    const int width = TerminatorLength(encoding);
    // Steps by the terminator width, so a UTF-16 00 00 that straddles two units is passed over. In
    // 41 00 00 01 the zeros at offsets 1 and 2 are no terminator, and the search goes on.
    for (qsizetype i = 0; i + width <= bytes.size(); i += width) {
        if (bytes.at(i) == '\0' && (width == 1 || bytes.at(i + 1) == '\0'))
            return i;
    }
    return -1;
}

QByteArray TID3v2TagHelper::SplitAtTerminator(const QByteArray& bytes, quint8 encoding, QByteArray* rest)
{
    // With encoding 0, "ab\0cd" gives "ab" with rest "cd". A second terminator stays in rest for
    // the next split.
    const qsizetype at = TerminatorAt(bytes, encoding);
    if (at >= 0) {
        if (rest)
            *rest = bytes.mid(at + TerminatorLength(encoding));
        return bytes.left(at);
    }
    if (rest)
        rest->clear();
    return bytes;
}

bool TID3v2TagHelper::ParseDecimal(const QString& text, int& value)
{
    // Surrounding space is refused here, before toInt sees the text, so " 17" and "17 " fail while
    // "+5" and "-3" pass.
    if (text.isEmpty() || text.at(0).isSpace() || text.back().isSpace())
        return false;
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (!ok)
        return false;
    value = parsed;
    return true;
}
