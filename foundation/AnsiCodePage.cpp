#include "foundation/AnsiCodePage.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <type_traits>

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

// The detector guesses wildly from a handful of letters; below this many bytes outside ASCII the
// user's own code page is the better guess.
constexpr qsizetype kMinDetectionBytes = 16;

// The code page the detector names for bytes that are not UTF-8; empty where it is unsure.
QString detectedCodePage(const QByteArray& bytes)
{
    const qsizetype high
        = std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (high < kMinDetectionBytes)
        return {};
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
    if (const QString detected = detectedCodePage(bytes);
        !detected.isEmpty() && codePageToUnicode(bytes, detected, &text))
        return text;
    if (codePageToUnicode(bytes, windowsCodePageOfLanguage(language), &text))
        return text;
    return ansiToUnicode(bytes);
}
