#include "app/ACSimpleCapitalizer.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/VLKGlobal.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <bitset>
#include <vector>

namespace {

// Settings come from the context's store; before it exists (tools, benchmarks) from a store
// holding only the built-in defaults.
const TACRegistryUnit& settings()
{
    if (VLKGlobal)
        return *VLKGlobal->Reg();
    static const TACRegistryUnit defaults;
    return defaults;
}

// Code points of a text; a lone surrogate stays one unit of its own.
std::vector<char32_t> codePoints(const QString& AText)
{
    std::vector<char32_t> out;
    out.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t u = AText.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < AText.size() && QChar::isLowSurrogate(AText.at(i + 1).unicode())) {
            out.push_back(QChar::surrogateToUcs4(u, AText.at(i + 1).unicode()));
            ++i;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

void append(QString& AOut, char32_t ACodePoint)
{
    if (ACodePoint > 0xFFFF) {
        AOut += QChar(QChar::highSurrogate(ACodePoint));
        AOut += QChar(QChar::lowSurrogate(ACodePoint));
    } else {
        AOut += QChar(char16_t(ACodePoint));
    }
}

QString fromCodePoint(char32_t ACodePoint)
{
    QString s;
    append(s, ACodePoint);
    return s;
}

// Turkic languages case i and I differently; everywhere else ASCII letters need no locale call.
bool asciiIsPlain(const QLocale& ALocale)
{
    return ALocale.language() != QLocale::Turkish && ALocale.language() != QLocale::Azerbaijani;
}

char32_t convertOne(const QLocale& ALocale, char32_t AChar, bool AUpper)
{
    if (AChar < 0x80 && asciiIsPlain(ALocale)) {
        if (AUpper)
            return AChar >= 'a' && AChar <= 'z' ? AChar - 32 : AChar;
        return AChar >= 'A' && AChar <= 'Z' ? AChar + 32 : AChar;
    }
    if (AChar <= 0xFFFF && QChar::isSurrogate(AChar))
        return AChar;
    const QString source = fromCodePoint(AChar);
    const QString converted = AUpper ? ALocale.toUpper(source) : ALocale.toLower(source);
    const std::vector<char32_t> points = codePoints(converted);
    return points.size() == 1 ? points.front() : AChar;
}

// What the capitalizer derives from the settings and the default locale, kept per thread until
// either changes: reading the store and lowering the fixed spellings on every call would cost more
// than the capitalizing itself.
struct CapitalizerSetup {
    quint64 Revision = 0;
    QLocale Locale;
    bool AsciiPlain = true;
    QString Delimiters;
    std::vector<char32_t> DelimiterPoints;
    std::bitset<128> AsciiDelimiters;
    QStringList Words;
    QHash<QString, qsizetype> BySmallForm; // the first entry of equal small forms wins
};

const CapitalizerSetup& setup()
{
    thread_local CapitalizerSetup cached;
    const TACRegistryUnit& store = settings();
    const QLocale locale;
    if (cached.Revision == store.Revision() && cached.Locale == locale)
        return cached;
    CapitalizerSetup fresh;
    fresh.Revision = store.Revision();
    fresh.Locale = locale;
    fresh.AsciiPlain = asciiIsPlain(locale);
    fresh.Delimiters = store.GetString(QStringLiteral("AS_CharCapitalization"));
    if (!fresh.Delimiters.contains(u' '))
        fresh.Delimiters.prepend(u' ');
    fresh.DelimiterPoints = codePoints(fresh.Delimiters);
    for (const char32_t c : fresh.DelimiterPoints) {
        if (c < 0x80)
            fresh.AsciiDelimiters.set(c);
    }
    fresh.Words = TACSimpleCapitalizer::FixedSpellings(store.GetString(QStringLiteral("AS_WordCapitalization")));
    // insert() keeps the last; walk backwards so the first entry of equal small forms wins.
    for (qsizetype i = fresh.Words.size() - 1; i >= 0; --i)
        fresh.BySmallForm.insert(locale.toLower(fresh.Words.at(i)), i);
    cached = std::move(fresh);
    return cached;
}

bool isAscii(const QString& AText)
{
    const auto* units = reinterpret_cast<const char16_t*>(AText.constData());
    char16_t any = 0;
    for (qsizetype i = 0; i < AText.size(); ++i)
        any |= units[i];
    return any < 0x80;
}

char16_t asciiLower(char16_t c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

char16_t asciiUpper(char16_t c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// The capitalizing of ASCII text under a locale that cases ASCII as ASCII, without a code point
// list or a locale call. The text comes back shared, not copied, when nothing changes.
QString capitalizeAscii(const QString& AText, const CapitalizerSetup& ASetup)
{
    QString result = AText;
    const auto* in = reinterpret_cast<const char16_t*>(AText.constData());
    char16_t* out = nullptr;
    char16_t previousLowered = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = in[i];
        const char16_t wanted = i == 0 || ASetup.AsciiDelimiters.test(previousLowered) ? asciiUpper(c) : asciiLower(c);
        previousLowered = asciiLower(c);
        if (wanted == c)
            continue;
        if (!out)
            out = reinterpret_cast<char16_t*>(result.data());
        out[i] = wanted;
    }
    return result;
}

// Replaces the ASCII words found among the fixed spellings; the small form of a word is made in
// one reused buffer.
QString convertAsciiWords(const QString& AText, const CapitalizerSetup& ASetup)
{
    if (ASetup.BySmallForm.isEmpty())
        return AText;
    thread_local QString key;
    QString result;
    bool changed = false;
    const auto* in = reinterpret_cast<const char16_t*>(AText.constData());
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        key.resize(end - start);
        char16_t* k = reinterpret_cast<char16_t*>(key.data());
        for (qsizetype i = start; i < end; ++i)
            k[i - start] = asciiLower(in[i]);
        const auto at = ASetup.BySmallForm.constFind(key);
        const QStringView word(in + start, end - start);
        if (at != ASetup.BySmallForm.cend() && ASetup.Words.at(*at) != word) {
            if (!changed) {
                result.reserve(AText.size() + 16);
                result.append(QStringView(in, start));
                changed = true;
            }
            result += ASetup.Words.at(*at);
        } else if (changed) {
            result += word;
        }
    };
    for (qsizetype i = 0; i < AText.size(); ++i) {
        if (in[i] < 0x80 && ASetup.AsciiDelimiters.test(in[i])) {
            flush(i);
            if (changed)
                result += QChar(in[i]);
            start = i + 1;
        }
    }
    flush(AText.size());
    return changed ? result : AText;
}

} // namespace

char32_t TACSimpleCapitalizer::InternalUpCase(char32_t AChar)
{
    return convertOne(QLocale(), AChar, true);
}

char32_t TACSimpleCapitalizer::InternalLowCase(char32_t AChar)
{
    return convertOne(QLocale(), AChar, false);
}

QStringList TACSimpleCapitalizer::FixedSpellings(const QString& ASetting)
{
    // Every "|" ends an entry; empty entries in the middle count, the one after the last bar is
    // no entry.
    QString text = ASetting;
    text.replace(u'|', u'\n');
    QStringList list = text.split(u'\n');
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

QString TACSimpleCapitalizer::DoCapitalize(const QString& AString, bool AUseCapitalizer)
{
    if (!AUseCapitalizer || AString.isEmpty())
        return AString;
    QString s = AString;
    if (s.contains(QChar(0x00A0)))
        s.remove(QChar(0x00A0));
    if (s.isEmpty())
        return {};
    const CapitalizerSetup& current = setup();
    if (current.AsciiPlain && isAscii(s))
        return convertAsciiWords(capitalizeAscii(s, current), current);

    const std::vector<char32_t>& delimiters = current.DelimiterPoints;
    const auto isDelimiter = [&delimiters](char32_t c) {
        return std::find(delimiters.begin(), delimiters.end(), c) != delimiters.end();
    };
    const QLocale& locale = current.Locale;
    std::vector<char32_t> lowered = codePoints(s);
    for (char32_t& c : lowered)
        c = convertOne(locale, c, false);
    QString result;
    result.reserve(s.size());
    append(result, convertOne(locale, codePoints(s.left(2)).front(), true));
    for (size_t i = 1; i < lowered.size(); ++i)
        append(result, isDelimiter(lowered[i - 1]) ? convertOne(locale, lowered[i], true) : lowered[i]);
    return CaseConvertWords(result);
}

QString TACSimpleCapitalizer::CaseConvertWords(const QString& AString)
{
    if (AString.isEmpty())
        return {};
    const CapitalizerSetup& current = setup();
    if (current.AsciiPlain && isAscii(AString))
        return convertAsciiWords(AString, current);
    const QString& delimiters = current.Delimiters;
    const QLocale& locale = current.Locale;

    QString result;
    result.reserve(AString.size());
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        const QString word = AString.mid(start, end - start);
        const auto at = current.BySmallForm.constFind(locale.toLower(word));
        result += at != current.BySmallForm.cend() ? current.Words.at(*at) : word;
    };
    for (qsizetype i = 0; i < AString.size(); ++i) {
        if (delimiters.contains(AString.at(i))) {
            flush(i);
            result += AString.at(i);
            start = i + 1;
        }
    }
    flush(AString.size());
    return result;
}

TReleaseTypeFields::TReleaseTypeFields()
{
    FFieldList = GetFields().split(u'\n');
}

QString TReleaseTypeFields::GetName(int AIndex) const
{
    return AIndex >= 0 && AIndex < FFieldList.size() ? FFieldList.at(AIndex) : FFieldList.at(0);
}

QString TReleaseTypeFields::GetFields()
{
    return QStringLiteral(
        "No Releasetype\nSingle/Maxi\nAlbum\nAnthology\nBootleg\nSampler\nSoundtrack\nLive Performance\n"
        "Compilation\nAudio Book\nSound Effects\nVideo\nDVD\nDigital\nEP");
}

QString TReleaseTypeFields::GetReleaseTypeName(int AIndex)
{
    return TReleaseTypeFields().GetName(AIndex);
}
