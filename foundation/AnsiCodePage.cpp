#include "foundation/AnsiCodePage.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <iconv.h>
#include <uchardet.h>

namespace {

// Characters of the bytes 0x80..0x9F; the others are Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

int byteOfCharacter(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return int(0x80 + i);
    }
    return -1;
}

} // namespace

QString ansiToUnicode(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = QChar(u >= 0x80 && u < 0xA0 ? kHighControls[u - 0x80] : char16_t(u));
    }
    return text;
}

QByteArray unicodeToAnsi(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int b = byteOfCharacter(c.unicode());
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

namespace {

struct LanguageCodePage {
    const char* language;
    const char* codePage;
};

// The code page Windows gives each language's non-Unicode programs.
constexpr LanguageCodePage kLanguageCodePages[] = {
    { "ru", "CP1251" }, { "uk", "CP1251" }, { "be", "CP1251" }, { "bg", "CP1251" }, { "sr", "CP1251" },
    { "pl", "CP1250" }, { "cs", "CP1250" }, { "sk", "CP1250" }, { "hu", "CP1250" }, { "hr", "CP1250" },
    { "sl", "CP1250" }, { "ro", "CP1250" },
    { "el", "CP1253" }, { "tr", "CP1254" }, { "he", "CP1255" }, { "ar", "CP1256" }, { "fa", "CP1256" },
    { "lt", "CP1257" }, { "lv", "CP1257" }, { "et", "CP1257" },
    { "vi", "CP1258" }, { "th", "CP874" }, { "ja", "CP932" }, { "ko", "CP949" },
    { "zh_TW", "CP950" }, { "zh", "GB18030" },
};

// How much of a file's start decides whether it is UTF-16 without a byte-order mark.
constexpr qsizetype kUtf16ProbeBytes = 32;

// Plain ASCII text in UTF-16 has a zero in every other byte: the high bytes, which come second in
// little-endian order.
bool looksLikeUtf16(const QByteArray& bytes, bool littleEndian)
{
    const qsizetype probe = std::min(bytes.size(), kUtf16ProbeBytes) & ~qsizetype(1);
    if (probe < 2)
        return false;
    bool anyText = false;
    for (qsizetype i = 0; i < probe; i += 2) {
        const char high = littleEndian ? bytes[i + 1] : bytes[i];
        const char low = littleEndian ? bytes[i] : bytes[i + 1];
        if (high != 0)
            return false;
        anyText = anyText || low != 0;
    }
    return anyText;
}

// The detector guesses wildly from a handful of letters; below this many bytes outside ASCII its
// answer is only one reading among the others.
constexpr qsizetype kMinDetectionBytes = 16;

qsizetype bytesOutsideAscii(const QByteArray& bytes)
{
    return std::count_if(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The code page the detector names for bytes that are not UTF-8; empty where it names none.
QString detectedCodePage(const QByteArray& bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    const QString name = QString::fromLatin1(uchardet_get_charset(detector.get()));
    // Text files are written by Windows programs: their Latin-1 is Windows-1252, which also has
    // characters where Latin-1 has control codes.
    if (name.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("CP1252");
    if (name.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

// The pages short text is read in after the user's own: those most sheets from other systems use.
// Single-byte pages come first: their text read as a double-byte page is often plausible Han, while
// double-byte text read in them is strewn with signs and case changes. Greek and KOI8-R text read in
// the pages before them changes case in mid-word.
constexpr const char* kCommonLegacyCodePages[] = { "CP1252", "CP1251", "CP1250", "ISO-8859-2", "CP1253",
    "KOI8-R", "SHIFT_JIS", "EUC-KR", "GB18030", "BIG5" };

bool isAscii(char32_t c)
{
    return c < 0x80;
}

bool isLetter(char32_t c)
{
    return QChar::isLetter(c);
}

// Japanese writes one word in kanji and kana: they count as one script. Letters that every script
// shares (Common, Inherited) side with none.
int scriptOf(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    switch (script) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return QChar::Script_Han;
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown:
        return -1;
    default:
        return script;
    }
}

// A character outside ASCII that is neither a letter, a mark, a digit nor a space; apostrophes
// belong inside words. Superscripts and fractions are signs: they are what Central European letters
// turn into in a Western page ("W¹sy").
bool isSign(char32_t c)
{
    if (isAscii(c) || c == U'\u2019' || c == U'\u2018' || c == U'\u02BC')
        return false;
    return !QChar::isLetter(c) && QChar::category(c) != QChar::Number_DecimalDigit && !QChar::isMark(c)
        && !QChar::isSpace(c);
}

// Half-width katakana and box drawing: what the bytes of other pages become in Japanese and Russian
// DOS pages; no title is written in them.
bool isOtherPagesBytes(char32_t c)
{
    return (c >= U'\uFF61' && c <= U'\uFF9F') || (c >= U'\u2500' && c <= U'\u259F');
}

// Bytes the page lacks (iconv rejects those), control codes, private-use and unassigned characters,
// other pages' bytes.
bool hasUnreadableCharacter(const std::vector<char32_t>& text)
{
    return std::any_of(text.begin(), text.end(), [](char32_t c) {
        const QChar::Category category = QChar::category(c);
        return c == U'\uFFFD' || category == QChar::Other_PrivateUse || category == QChar::Other_NotAssigned
            || (category == QChar::Other_Control && c != U'\t' && c != U'\r' && c != U'\n')
            || isOtherPagesBytes(c);
    });
}

// The letters outside ASCII come from one script.
bool lettersShareOneScript(const std::vector<char32_t>& text)
{
    int found = -1;
    for (const char32_t c : text) {
        const int script = !isAscii(c) && isLetter(c) ? scriptOf(c) : -1;
        if (script < 0)
            continue;
        if (found >= 0 && script != found)
            return false;
        found = script;
    }
    return true;
}

// Each word is of one script ("Bj" and "rk" around a Cyrillic letter are not), and a word of two or
// more Latin letters none of which is in ASCII is another script read in a Western page ("Çâåçäà").
bool wordsArePlausible(const std::vector<char32_t>& text)
{
    for (std::size_t start = 0; start < text.size();) {
        if (!isLetter(text[start]) && !QChar::isMark(text[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        int script = -1;
        bool mixed = false;
        bool anyAscii = false;
        qsizetype letters = 0;
        for (; end < text.size() && (isLetter(text[end]) || QChar::isMark(text[end])); ++end) {
            if (!isLetter(text[end]))
                continue;
            ++letters;
            anyAscii = anyAscii || isAscii(text[end]);
            const int letterScript = scriptOf(text[end]);
            if (letterScript >= 0) {
                mixed = mixed || (script >= 0 && letterScript != script);
                script = letterScript;
            }
        }
        if (mixed || (script == QChar::Script_Latin && letters >= 2 && !anyAscii))
            return false;
        start = end;
    }
    return true;
}

// Text other pages' bytes were read into is strewn with signs: more of them than letters outside
// ASCII, signs between two letters; and its case changes in mid-word: a small letter followed by a
// capital, or a capital after a letter and before a small one ("ВЯкх" is Greek in a Cyrillic page).
bool signsAndCaseArePlausible(const std::vector<char32_t>& text)
{
    qsizetype signs = 0;
    qsizetype letters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        letters += !isAscii(c) && isLetter(c);
        if (i > 0 && (!isAscii(c) || !isAscii(text[i - 1]))
            && QChar::category(text[i - 1]) == QChar::Letter_Lowercase
            && QChar::category(c) == QChar::Letter_Uppercase)
            return false;
        if (i > 1 && (!isAscii(c) || !isAscii(text[i - 1])) && isLetter(text[i - 2])
            && QChar::category(text[i - 1]) == QChar::Letter_Uppercase
            && QChar::category(c) == QChar::Letter_Lowercase)
            return false;
        if (!isSign(c))
            continue;
        ++signs;
        if (i > 0 && isLetter(text[i - 1])) {
            std::size_t next = i;
            while (next < text.size() && isSign(text[next]))
                ++next;
            if (next < text.size() && isLetter(text[next]))
                return false;
        }
    }
    return letters == 0 || signs <= letters;
}

// Whether a reading of short text looks like text of its maker's language rather than another
// page's bytes: letters of one script in words that make sense, no unreadable characters.
bool isPlausibleReading(const QString& reading)
{
    const QList<uint> units = reading.toUcs4();
    const std::vector<char32_t> text(units.begin(), units.end());
    return !hasUnreadableCharacter(text) && lettersShareOneScript(text) && wordsArePlausible(text)
        && signsAndCaseArePlausible(text);
}

// Korean is written in Hangul: Han letters without any Hangul in the common Korean page are most
// often Chinese text read in it. (A Korean user's own page is the Windows one, which is not judged so.)
bool isHanWithoutHangul(const QString& reading)
{
    bool han = false;
    for (const uint c : reading.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Hangul)
            return false;
        han = han || script == QChar::Script_Han;
    }
    return han;
}

// Text the detector cannot judge read in each candidate page: the user's own first, then the common
// legacy ones, the detector's guess last; the first plausible reading is taken.
std::optional<QString> plausibleReading(
    const QByteArray& bytes, const QString& language, const QString& detected)
{
    QStringList pages = { windowsCodePageOfLanguage(language) };
    for (const char* page : kCommonLegacyCodePages)
        pages << QLatin1String(page);
    pages << detected;
    pages.removeAll(QString());
    pages.removeDuplicates();
    for (const QString& page : pages) {
        QString text;
        if (!codePageToUnicode(bytes, page, &text) || !isPlausibleReading(text))
            continue;
        if (page == QLatin1String("EUC-KR") && isHanWithoutHangul(text))
            continue;
        return text;
    }
    return std::nullopt;
}

QString decodeWith(QStringConverter::Encoding encoding, const QByteArray& bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

QString userLanguage()
{
    for (const char* name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString windowsCodePageOfLanguage(const QString& language)
{
    // "ll_TT.charset@modifier": only the language and territory matter.
    QString name = language.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    for (const auto& entry : kLanguageCodePages) {
        const QString key = QLatin1String(entry.language);
        const bool withTerritory = key.contains(QLatin1Char('_'));
        const QString part = withTerritory ? name : name.section(QLatin1Char('_'), 0, 0);
        if (part.compare(key, Qt::CaseInsensitive) == 0)
            return QLatin1String(entry.codePage);
    }
    return QStringLiteral("CP1252");
}

bool codePageToUnicode(const QByteArray& bytes, const QString& codePage, QString* text)
{
    const iconv_t converter = iconv_open("UTF-8", codePage.toLatin1().constData());
    if (converter == iconv_t(-1))
        return false;
    QByteArray utf8;
    QByteArray input = bytes; // iconv takes a non-const input pointer
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    char buffer[4096];
    bool ok = true;
    // A last pass with no input writes what a stateful code page still holds.
    for (bool flushing = false;;) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = flushing ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                       : iconv(converter, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, qsizetype(out - buffer));
        if (result != size_t(-1)) {
            if (flushing)
                break;
            flushing = true;
        } else if (errno != E2BIG) {
            ok = false; // EILSEQ: a sequence the page lacks; EINVAL: cut off at the end
            break;
        }
    }
    iconv_close(converter);
    if (ok)
        *text = QString::fromUtf8(utf8);
    return ok;
}

QString textOfUnknownEncoding(const QByteArray& bytes, const QString& language)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, bytes.mid(2));
    if (looksLikeUtf16(bytes, true))
        return decodeWith(QStringConverter::Utf16LE, bytes);
    if (looksLikeUtf16(bytes, false))
        return decodeWith(QStringConverter::Utf16BE, bytes);

    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // The detector's answer stands when it had enough text to judge and its page takes the bytes;
    // otherwise, and when it names no page, each page's reading is weighed.
    const QString detected = detectedCodePage(bytes);
    if (bytesOutsideAscii(bytes) >= kMinDetectionBytes && !detected.isEmpty()
        && codePageToUnicode(bytes, detected, &text))
        return text;
    if (std::optional<QString> reading = plausibleReading(bytes, language, detected))
        return *reading;
    if (codePageToUnicode(bytes, windowsCodePageOfLanguage(language), &text))
        return text;
    return ansiToUnicode(bytes);
}
