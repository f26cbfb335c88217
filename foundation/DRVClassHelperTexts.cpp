// The helper class's text operations: counting, cutting, padding, escapes and encodings.

#include "foundation/ClassHelperDetail.h"
#include "foundation/DRVClassHelper.h"

#include <QCoreApplication>

using namespace classhelper;

namespace {

// The scrambler's key: one hexadecimal digit per password character.
constexpr char16_t kPasswordKey[] = u"601B81A592B64BF8230345613470DDADF1BABCC41402D87E7EC49701B23692BD"
                                    u"4064C0DF762681E239E950816132B5D4C8CD88EB59305700E1627A6243F4A47D";
// The static_assert ties this count to the literal, so a key of another size fails to compile.
constexpr qsizetype kPasswordKeyLength = 128;
static_assert(sizeof(kPasswordKey) / sizeof(char16_t) == kPasswordKeyLength + 1);

// Longer passwords than the key go round the key again.
QChar scrambled(QChar c, qsizetype position)
{
    // XOR with the key character's UTF-16 code at position modulo 128 (position 130 uses index 2);
    // applying it twice restores the text.
    return QChar(char16_t(c.unicode() ^ kPasswordKey[position % kPasswordKeyLength]));
}

bool isAsciiLetterOrDigit(uint c)
{
    // ASCII only: accented letters and other scripts fail and get percent-coded by the callers.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

QString percentCode(uint value)
{
    // Uppercase, at least two digits; 0x100 gives "%100".
    return u'%' + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString padded(const QString& text, int length, bool left)
{
    // Length 0 means 8; wider text is never cut.
    const int width = length == 0 ? 8 : length;
    if (text.size() >= width)
        return text;
    const QString blanks(width - text.size(), u' ');
    return left ? blanks + text : text + blanks;
}

} // namespace

QString TDRVClassHelper::RemoveTrailingComma(const QString& AText)
{
    // Only one trailing comma goes: "a,," becomes "a,".
    return AText.endsWith(u',') ? AText.chopped(1) : AText;
}

int TDRVClassHelper::CountOccurances(const QString& AString, QChar AChar)
{
    return int(AString.count(AChar));
}

int TDRVClassHelper::CountCharMatches(QChar AChar, const QString& AString)
{
    // Counts cuts, not separators: each cut also swallows the character after the separator,
    // and one more cut follows the last separator ("a,bcd" gives 2, ",,," gives 2).
    QString s = AString;
    int count = 0;
    // Primed with the first search, so text without AChar, or empty text, gives 0.
    qsizetype position = s.indexOf(AChar) + 1;
    while (!s.isEmpty() && position > 0) {
        position = s.indexOf(AChar) + 1;
        s.remove(0, position + 1);
        ++count;
    }
    return count;
}

QChar TDRVClassHelper::LowCase(QChar AChar)
{
    // Only ASCII A to Z are lowered, by adding 32; every other character comes back unchanged.
    return AChar >= u'A' && AChar <= u'Z' ? QChar(char16_t(AChar.unicode() + 32)) : AChar;
}

QString TDRVClassHelper::ReportPadString(const QString& AString, int ALength)
{
    return padded(AString, ALength, false);
}

QString TDRVClassHelper::ReportPadStringLeft(const QString& AString, int ALength)
{
    return padded(AString, ALength, true);
}

void TDRVClassHelper::SeparateStrings(const QString& s, const QString& sep, QStringList& StrLst)
{
    // Cleared first; an empty sep or a text without it gives one piece, so the list is never
    // empty.
    StrLst.clear();
    QString rest = s;
    qsizetype at;
    while (!sep.isEmpty() && (at = rest.indexOf(sep)) >= 0) {
        // Sep "::" splits "a::b" into "a" and ":b", each passed through trimBlanks.
        StrLst.append(trimBlanks(rest.left(at)));
        // Only the separator's first character goes with the piece.
        rest.remove(0, at + 1);
    }
    StrLst.append(trimBlanks(rest));
}

QString TDRVClassHelper::StripString(const QString& s, const QString& chrs)
{
    QString result = s;
    // Only a two-character chrs acts, as an opening and closing pair; otherwise the text is only
    // trimmed.
    if (chrs.size() == 2) {
        const QChar opening = chrs.at(0);
        const QChar closing = chrs.at(1);
        // A lone opening character is still deleted ("a(b" gives "ab"); a closing one first stops
        // the loop (")a(b" gives ")ab").
        qsizetype open = result.indexOf(opening);
        if (open >= 0)
            result.remove(open, 1);
        qsizetype close = result.indexOf(closing);
        // The opening character is already gone, so the span runs from its place through the
        // closing one: "a(b)c(d)e" gives "ace".
        while (open >= 0 && close >= 0 && open < close) {
            result.remove(open, close - open + 1);
            open = result.indexOf(opening);
            if (open >= 0)
                result.remove(open, 1);
            close = result.indexOf(closing);
        }
    }
    return trimBlanks(result);
}

QString TDRVClassHelper::CutString(const QString& WholeWord, const QString& StartWord, const QString& EndWord)
{
    // EndWord is searched after StartWord and kept: "x<a>y</a>z" gives "<a>y</a>"; a missing word
    // gives empty text.
    const qsizetype start = WholeWord.indexOf(StartWord);
    if (start < 0)
        return {};
    const qsizetype end = WholeWord.indexOf(EndWord, start + StartWord.size());
    if (end < 0)
        return {};
    return WholeWord.mid(start, end + EndWord.size() - start);
}

bool TDRVClassHelper::ContainsUnicode(const QString& AString)
{
    // Tests UTF-16 units, so each half of a surrogate pair also counts as above 255.
    return std::any_of(AString.cbegin(), AString.cend(), [](QChar c) { return c.unicode() > 255; });
}

int TDRVClassHelper::FindItemInStringList(const QString& AItem, const QStringList& AList)
{
    // Case-insensitive by lowering both sides; the first match's index, or -1.
    const QString item = AItem.toLower();
    for (qsizetype i = 0; i < AList.size(); ++i) {
        if (AList.at(i).toLower() == item)
            return int(i);
    }
    return -1;
}

QString TDRVClassHelper::ConvStr(const QString& s)
{
    QString result = s;
    // '&' goes first so the ampersands of the references added below are not escaped again.
    result.replace(u'&', QLatin1String("&amp;"));
    result.replace(u'<', QLatin1String("&lt;"));
    result.replace(u'>', QLatin1String("&gt;"));
    result.replace(u'\'', QLatin1String("&apos;"));
    result.replace(u'"', QLatin1String("&quot;"));
    result.replace(u' ', QLatin1String("&#32;"));
    result.replace(u'@', QLatin1String("&#64;"));
    return result;
}

QString TDRVClassHelper::ConvStrExt(const QString& s)
{
    QString result;
    // ConvStr's references are ASCII and pass; controls except CR and LF, and units 180 to 255,
    // become decimal references (tab gives "&#9;").
    for (const QChar c : ConvStr(s)) {
        const char16_t u = c.unicode();
        if ((u < 32 && u != 13 && u != 10) || (u >= 180 && u <= 255))
            result += QStringLiteral("&#%1;").arg(uint(u));
        else
            result += c;
    }
    return result;
}

QString TDRVClassHelper::EscapeQuotation(const QString& AString)
{
    QString inner = AString;
    // Existing backslashes stay: it's gives 'it\'s'.
    inner.replace(u'\'', QLatin1String("\\'"));
    return u'\'' + inner + u'\'';
}

QString TDRVClassHelper::br2nl(const QString& str)
{
    QString result = str;
    // Case is ignored, but "<br/>" without the space is left.
    result.replace(QLatin1String("<p>"), QLatin1String("\r\n\r\n"), Qt::CaseInsensitive);
    result.replace(QLatin1String("<br />"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    result.replace(QLatin1String("<br>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    return result;
}

bool TDRVClassHelper::XMLToBool(const QString& AString)
{
    // Only "yes" in any case is true; "true" or "1" give false.
    return AString.toUpper() == QLatin1String("YES");
}

QString TDRVClassHelper::BoolToXML(bool ABool)
{
    return ABool ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString TDRVClassHelper::NullString(bool ABool)
{
    return ABool ? QStringLiteral("1") : QStringLiteral("NULL");
}

QString TDRVClassHelper::PrepareURLValue(const QString& ASubject, const QString& ACharForSpace)
{
    QString result = ASubject;
    // ACharForSpace goes in last, so it is never encoded: "a b&c" with "+" gives "a+b%26c".
    result.replace(QLatin1String("&"), QLatin1String("%26"), Qt::CaseInsensitive);
    result.replace(QLatin1String(","), QLatin1String("%2C"), Qt::CaseInsensitive);
    result.replace(QLatin1String("!"), QLatin1String("%21"), Qt::CaseInsensitive);
    result.replace(QString(QChar(0xE4)), QLatin1String("%C3%A4"), Qt::CaseInsensitive);
    result.replace(QString(QChar(0xFC)), QLatin1String("%C3%BC"), Qt::CaseInsensitive);
    result.replace(QLatin1String("'"), QLatin1String("%27"), Qt::CaseInsensitive);
    result.replace(QLatin1String(" "), ACharForSpace, Qt::CaseInsensitive);
    return result;
}

QString TDRVClassHelper::URLEncode(const QString& AURL)
{
    static const QString kEscaped = QStringLiteral(" #%*+<>");
    QString result;
    for (const QChar c : AURL) {
        // Controls, units from 8364 up and the seven listed characters are coded by unit value; a
        // space gives "%20".
        if (c.unicode() < 32 || c.unicode() >= 8364 || kEscaped.contains(c))
            result += percentCode(c.unicode());
        else
            result += c;
    }
    return result;
}

QString TDRVClassHelper::ParamsEncode(const QString& ASrc, bool ALastFmEncode)
{
    QString source = ASrc;
    // With the flag, spaces become '+' and '&' becomes "%26" first; the loop keeps letters, digits
    // and '+', so "a b&" gives "a+b%2526".
    if (ALastFmEncode) {
        source.replace(u' ', u'+');
        source.replace(QLatin1String("&"), QLatin1String("%26"));
    }
    QString result;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (isAsciiLetterOrDigit(c.unicode()) || (ALastFmEncode && c == u'+')) {
            result += c;
        } else if (ALastFmEncode && c == u'%' && QStringView(source).mid(i + 1, 2) == u"26") {
            // The ampersand encoded above is encoded once more.
            result += QLatin1String("%2526");
            // Skips "26"; a "%26" already in ASrc is coded the same way.
            i += 2;
        } else {
            result += percentCode(c.unicode());
        }
    }
    return result;
}

QByteArray TDRVClassHelper::LastFMParamsEncode(const QByteArray& ASource)
{
    QByteArray result;
    // Byte by byte, so each byte of multi-byte UTF-8 gets its own code; '-' gives "%2D".
    for (const char c : ASource) {
        const auto b = static_cast<unsigned char>(c);
        if (isAsciiLetterOrDigit(b))
            result += c;
        else
            result += percentCode(b).toLatin1();
    }
    return result;
}

QByteArray TDRVClassHelper::LastFMParamsEncodeEx(const QByteArray& ASource)
{
    QByteArray result;
    // A space gives the code of '+', and '&' the code of its own code.
    for (const char c : ASource) {
        if (c == ' ')
            result += "%2B";
        else if (c == '&')
            result += "%2526";
        else
            result += LastFMParamsEncode(QByteArray(1, c));
    }
    return result;
}

QString TDRVClassHelper::ExtractVideoURL(const QString& AURL)
{
    static const QString kWatch = QStringLiteral("youtube.com/watch?");
    // The kept text ends with the slash before "watch?", then "v/" and all after the first '='
    // anywhere in AURL: ".../watch?v=abc&t=5" ends in "v/abc&t=5".
    const qsizetype at = AURL.indexOf(kWatch, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype slash = at + kWatch.size() - QStringLiteral("watch?").size();
    const qsizetype equals = AURL.indexOf(u'=');
    return AURL.left(slash) + QLatin1String("v/") + (equals < 0 ? QString() : AURL.mid(equals + 1));
}

QString TDRVClassHelper::GetParamValue(const QString& AParamName)
{
    if (!QCoreApplication::instance())
        return {};
    const QStringList arguments = QCoreApplication::arguments();
    // Index 0 is skipped; /Mode=Fast, asked for as "mode", gives "fast": the leading '/' is
    // optional, names ignore case, the value is lowered and the first match wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const qsizetype equals = argument.indexOf(u'=');
        if (equals < 0)
            continue;
        QString name = argument.left(equals);
        if (name.startsWith(u'/'))
            name.remove(0, 1);
        if (name.compare(AParamName, Qt::CaseInsensitive) == 0)
            return argument.toLower().mid(equals + 1);
    }
    return {};
}

QString TDRVClassHelper::EncryptDecryptPassword(const QString& APassword)
{
    // Output has the input's length and may hold any unit, NUL included.
    QString result(APassword.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < APassword.size(); ++i)
        result[i] = scrambled(APassword.at(i), i);
    return result;
}

QString TDRVClassHelper::EncryptDecryptPasswordEx(const QString& APassword, bool AEncode)
{
    if (AEncode) {
        // An empty password gives empty text, one character one number.
        QStringList values;
        for (qsizetype i = 0; i < APassword.size(); ++i)
            values.append(QString::number(scrambled(APassword.at(i), i).unicode()));
        return values.join(u';');
    }
    // An empty text is the encoding of an empty password, not of one character 0.
    if (APassword.isEmpty())
        return {};
    const QStringList pieces = APassword.split(u';');
    QString result;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        bool ok = false;
        const int value = pieces.at(i).toInt(&ok);
        // Each piece is restored at its own index; a non-number counts as 0.
        result += scrambled(QChar(char16_t(ok ? value : 0)), i);
    }
    return result;
}
