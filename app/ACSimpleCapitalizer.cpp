#include "app/ACSimpleCapitalizer.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/VLKGlobal.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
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

} // namespace

char32_t TACSimpleCapitalizer::InternalUpCase(char32_t AChar)
{
    return convertOne(QLocale(), AChar, true);
}

char32_t TACSimpleCapitalizer::InternalLowCase(char32_t AChar)
{
    return convertOne(QLocale(), AChar, false);
}

QString TACSimpleCapitalizer::Delimiters()
{
    QString d = settings().GetString(QStringLiteral("AS_CharCapitalization"));
    if (!d.contains(u' '))
        d.prepend(u' ');
    return d;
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
    s.remove(QChar(0x00A0));
    if (s.isEmpty())
        return {};
    const std::vector<char32_t> delimiters = codePoints(Delimiters());
    const auto isDelimiter = [&delimiters](char32_t c) {
        return std::find(delimiters.begin(), delimiters.end(), c) != delimiters.end();
    };

    const QLocale locale;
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

namespace {

// The fixed spellings by their small form, the first entry winning. The setting is read on every
// call; only the lowering of its entries is kept while the setting and the locale stay the same.
struct SpellingIndex {
    QString Raw;
    QString LocaleName;
    QStringList Words;
    QHash<QString, qsizetype> BySmallForm;
};

const SpellingIndex& spellingIndex(const QString& ARaw)
{
    thread_local SpellingIndex index;
    const QLocale locale;
    if (index.Raw == ARaw && index.LocaleName == locale.name() && !index.Raw.isNull())
        return index;
    index.Raw = ARaw;
    index.LocaleName = locale.name();
    index.Words = TACSimpleCapitalizer::FixedSpellings(ARaw);
    index.BySmallForm.clear();
    // insert() keeps the last; walk backwards so the first entry of equal small forms wins.
    for (qsizetype i = index.Words.size() - 1; i >= 0; --i)
        index.BySmallForm.insert(locale.toLower(index.Words.at(i)), i);
    return index;
}

} // namespace

QString TACSimpleCapitalizer::CaseConvertWords(const QString& AString)
{
    if (AString.isEmpty())
        return {};
    const QString delimiters = Delimiters();
    const QString raw = settings().GetString(QStringLiteral("AS_WordCapitalization"));
    const SpellingIndex& index = spellingIndex(raw);
    const QLocale locale;

    QString result;
    result.reserve(AString.size());
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        const QString word = AString.mid(start, end - start);
        const auto at = index.BySmallForm.constFind(locale.toLower(word));
        result += at != index.BySmallForm.cend() ? index.Words.at(*at) : word;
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
