/*
 * Escapes text for XML with every character above 127 as a numeric reference, undoes that
 * escaping, and converts between UTF-16 text and byte strings in which each QChar holds one byte.
 * PrepareXMLString can decode such a byte string with DecodeUTF8 first, escapes it through
 * escapeToSevenBit, and doubles backslashes and codes spaces on request. AddStringToList wraps the
 * result in an element line, and UnPrepareXMLString reverses the markup references, the numeric
 * ones for controls and 128 to 255, and the doubling. Other methods add XML or JSON-like lines to
 * a caller's list, percent-code, read text files by byte order mark and code search strings; no
 * state is kept.
 */
#include "foundation/DRVXMLHelper.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/ConvertError.h"
#include "foundation/VLKException.h"

#include <QFile>
#include <QStringDecoder>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point starting at index i (a surrogate pair counts as one); i is moved past it.
// A lone surrogate gives the replacement character: no encoding can carry it.
char32_t takeCodePoint(const QString& s, qsizetype& i)
{
    const char16_t u = s.at(i).unicode();
    ++i;
    if (QChar::isHighSurrogate(u) && i < s.size() && QChar::isLowSurrogate(s.at(i).unicode()))
        return QChar::surrogateToUcs4(u, s.at(i++).unicode());
    if (QChar::isSurrogate(u))
        return kReplacementCharacter;
    return u;
}

// A numeric reference that every XML parser accepts: one per code point, never to a surrogate
// or to the two non-characters XML excludes.
void appendReference(QString& out, char32_t codePoint)
{
    if (codePoint == 0xFFFE || codePoint == 0xFFFF)
        codePoint = kReplacementCharacter;
    out += QStringLiteral("&#%1;").arg(uint(codePoint));
}

// Returns true when c is one of the six markup characters and its reference was appended.
bool appendMarkupReference(QString& out, QChar c)
{
    switch (c.unicode()) {
    case u'&':
        out += QLatin1String("&amp;");
        return true;
    case u'<':
        out += QLatin1String("&lt;");
        return true;
    case u'>':
        out += QLatin1String("&gt;");
        return true;
    case u'\'':
        out += QLatin1String("&apos;");
        return true;
    case u'"':
        out += QLatin1String("&quot;");
        return true;
    case u'@':
        out += QLatin1String("&#64;");
        return true;
    default:
        return false;
    }
}

// Markup characters become references, control characters are dropped (line breaks kept on
// request), everything above 127 becomes a numeric reference.
QString escapeToSevenBit(const QString& text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // Tested before the markup and control cases; takeCodePoint moves i itself, so the loop
        // must not. A pair for U+1F600 gives one reference, "&#128512;".
        if (c.unicode() >= 128) {
            appendReference(out, takeCodePoint(text, i));
            continue;
        }
        ++i;
        if (appendMarkupReference(out, c))
            continue;
        // Controls are dropped, CR and LF kept only with keepLineBreaks; the tab goes too.
        if (c.unicode() < 32) {
            if (keepLineBreaks && (c == u'\r' || c == u'\n'))
                out += c;
            continue;
        }
        out += c;
    }
    return out;
}

void appendUtf8Bytes(QString& out, char32_t cp)
{
    // Each QChar gets one byte, 0..255, so the result is a byte string: 0xE9 gives 0xC3 0xA9.
    auto add = [&out](uint byte) { out += QChar(char16_t(byte & 0xFF)); };
    if (cp < 0x80) {
        add(cp);
    } else if (cp < 0x800) {
        add(0xC0 | (cp >> 6));
        add(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        add(0xE0 | (cp >> 12));
        add(0x80 | ((cp >> 6) & 0x3F));
        add(0x80 | (cp & 0x3F));
    } else {
        add(0xF0 | (cp >> 18));
        add(0x80 | ((cp >> 12) & 0x3F));
        add(0x80 | ((cp >> 6) & 0x3F));
        add(0x80 | (cp & 0x3F));
    }
}

QString hexCode(uint value, int minDigits)
{
    return QStringLiteral("%1").arg(value, minDigits, 16, QLatin1Char('0')).toUpper();
}

// Lines as a text list reads them: CR, LF and CR LF each end a line; a final line break adds
// no empty line.
QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            ++i;
            // CR LF ends one line, not two; "a\n\nb" still gives "a", "" and "b".
            if (c == u'\r' && i < text.size() && text.at(i) == u'\n')
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

QString TDRVXMLHelper::GetXMLProcessingInstruction()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
}

QString TDRVXMLHelper::PrepareXMLString(
    const QString& AString, bool AConvertSlash, bool ADecodeUTF8, bool AConvertSpace)
{
    // Escaping runs before the slash and space steps, so the '&' of "&#32;" is not escaped again;
    // controls, CR and LF included, are dropped.
    QString result = escapeToSevenBit(ADecodeUTF8 ? DecodeUTF8(AString) : AString, false);
    if (AConvertSlash)
        result.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    if (AConvertSpace)
        result.replace(QLatin1String(" "), QLatin1String("&#32;"));
    return result;
}

QString TDRVXMLHelper::PrepareXMLString(const QByteArray& AString, bool AConvertSlash, bool ADecodeUTF8)
{
    return PrepareXMLString(ansiToUnicode(AString), AConvertSlash, ADecodeUTF8, false);
}

QString TDRVXMLHelper::PrepareXMLStringWithBR(const QString& AString)
{
    // Line breaks survive escaping only to be replaced: each CR LF becomes the escaped text of a
    // <br/> tag, while a lone CR or LF stays raw.
    return escapeToSevenBit(AString, true).replace(QLatin1String("\r\n"), QLatin1String("&lt;br/&gt;"));
}

QString TDRVXMLHelper::UnPrepareXMLString(const QString& AString)
{
    QString s = AString;
    // References are undone before "&amp;", which comes last so "&amp;lt;" turns into "&lt;"
    // rather than into "<".
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#64;"), QLatin1String("@"));

    // Only the references the escaping of 8-bit text makes come back as characters: controls
    // other than CR and LF, and 128..255. Leading zeros are not ours, so they stay.
    QString decoded;
    decoded.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (s.at(i) == u'&' && i + 3 < s.size() && s.at(i + 1) == u'#') {
            qsizetype end = i + 2;
            // Up to four ASCII digits (isDigit alone would accept other scripts) between "&#" and
            // ';'.
            while (end < s.size() && end - i < 6 && s.at(end).isDigit() && s.at(end).unicode() < 128)
                ++end;
            const qsizetype digits = end - i - 2;
            // A leading zero blocks decoding unless it is the only digit, so "&#0;" decodes and
            // "&#09;" stays.
            if (digits > 0 && end < s.size() && s.at(end) == u';' && (digits == 1 || s.at(i + 2) != u'0')) {
                const int n = s.mid(i + 2, digits).toInt();
                // Only the ranges escaping produces come back: "&#233;" gives one character, while
                // "&#10;", "&#32;" and "&#300;" stay as text.
                if ((n < 32 && n != 10 && n != 13) || (n >= 128 && n <= 255)) {
                    decoded += QChar(char16_t(n));
                    i = end + 1;
                    continue;
                }
            }
        }
        decoded += s.at(i++);
    }

    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    decoded.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return decoded;
}

QString TDRVXMLHelper::DecodeUTF8(const QString& Source)
{
    QString out;
    out.reserve(Source.size());
    const qsizetype n = Source.size();
    qsizetype i = 0;
    while (i < n) {
        const uint lead = Source.at(i).unicode();
        if (lead < 128) {
            out += Source.at(i++);
            continue;
        }
        // A truncated or malformed sequence ends decoding: the text so far comes back and the rest
        // is dropped.
        if (n - i < 2)
            break;
        uint value;
        qsizetype last;
        // Bit 0x20 of the lead picks the three-byte form. C3 A9 gives (3 << 6) | 0x29 = 0xE9; E2
        // 82 AC gives 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        if (lead & 0x20) {
            const uint second = Source.at(i + 1).unicode();
            if ((second & 0xC0) != 0x80 || n - i < 3)
                break;
            value = ((lead & 0x1F) << 6) | (second & 0x3F);
            last = i + 2;
        } else {
            value = lead & 0x3F;
            last = i + 1;
        }
        const uint tail = Source.at(last).unicode();
        if ((tail & 0xC0) != 0x80)
            break;
        out += QChar(char16_t(((value << 6) | (tail & 0x3F)) & 0xFFFF));
        i = last + 1;
    }
    return out;
}

void TDRVXMLHelper::AddStringToList(
    QStringList& AList, const QString& AName, const QString& AValue, bool ACDATA)
{
    // The CDATA form inserts AValue unescaped; the other escapes it, "a<b" under name "t" giving
    // "<t>a&lt;b</t>". AName is used raw, and both arguments are filled in one pass of arg, so a
    // "%1" inside the value is not replaced again.
    if (ACDATA)
        AList.append(QStringLiteral("<%1><![CDATA[%2]]></%1>").arg(AName, AValue));
    else
        AList.append(QStringLiteral("<%1>%2</%1>").arg(AName, PrepareXMLString(AValue)));
}

void TDRVXMLHelper::AddStringToListNoPreserve(QStringList& AList, const QString& AName, const QString& AValue)
{
    // Line breaks become the escaped <br/> text instead of being dropped.
    AList.append(QStringLiteral("<%1>%2</%1>").arg(AName, PrepareXMLStringWithBR(AValue)));
}

void TDRVXMLHelper::AddIntToList(QStringList& AList, const QString& AName, int AValue)
{
    AList.append(QStringLiteral("<%1>%2</%1>").arg(AName, QString::number(AValue)));
}

void TDRVXMLHelper::AddBoolToList(QStringList& AList, const QString& AName, bool AValue)
{
    AddStringToList(AList, AName, AValue ? QStringLiteral("true") : QStringLiteral("false"), false);
}

namespace {

void appendJsonMember(QStringList& list, const QString& name, const QString& value, bool isLast)
{
    // Every value, numbers and booleans included, is written quoted and unescaped: "n" with 5
    // gives "n":"5". The comma goes on all but the member marked last.
    list.append(QStringLiteral("\"%1\":\"%2\"").arg(name, value));
    if (!isLast)
        list.last() += u',';
}

} // namespace

void TDRVXMLHelper::AddStringToListJSON(
    QStringList& AList, const QString& AName, const QString& AValue, bool ACDATA, bool AIsLast)
{
    if (!ACDATA) {
        appendJsonMember(AList, AName, AValue, AIsLast);
        return;
    }
    // With ACDATA the line is an XML CDATA element, not a JSON member; the comma rule still holds.
    AddStringToList(AList, AName, AValue, true);
    if (!AIsLast)
        AList.last() += u',';
}

void TDRVXMLHelper::AddBoolToListJSON(QStringList& AList, const QString& AName, bool AValue, bool AIsLast)
{
    appendJsonMember(AList, AName, AValue ? QStringLiteral("true") : QStringLiteral("false"), AIsLast);
}

void TDRVXMLHelper::AddIntToListJSON(QStringList& AList, const QString& AName, int AValue, bool AIsLast)
{
    appendJsonMember(AList, AName, QString::number(AValue), AIsLast);
}

QString TDRVXMLHelper::EncodeUTF8(const QString& Source)
{
    QString out;
    out.reserve(Source.size());
    // Output holds one byte per QChar; a lone surrogate becomes the replacement character's bytes
    // EF BF BD.
    for (qsizetype i = 0; i < Source.size();)
        appendUtf8Bytes(out, takeCodePoint(Source, i));
    return out;
}

QString TDRVXMLHelper::EncodeUTF8URL(const QString& Source, bool ASpaceIsPlus)
{
    static const QString kEscaped = QStringLiteral("#%*+<>");
    QString out;
    for (qsizetype i = 0; i < Source.size();) {
        const QChar c = Source.at(i);
        // Space gives "+" or "%20"; controls and other ASCII pass unchanged.
        if (c == u' ') {
            out += ASpaceIsPlus ? QStringLiteral("+") : QStringLiteral("%20");
            ++i;
        } else if (kEscaped.contains(c)) {
            out += u'%' + hexCode(c.unicode(), 2);
            ++i;
        } else if (c.unicode() > 127) {
            QString bytes;
            // Each UTF-8 byte of the code point is coded, 0xE9 giving "%C3%A9"; takeCodePoint
            // advances i.
            appendUtf8Bytes(bytes, takeCodePoint(Source, i));
            for (const QChar b : std::as_const(bytes))
                out += u'%' + hexCode(b.unicode(), 2);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString TDRVXMLHelper::ReadUTF8Doc(const QString& AFilename)
{
    QFile file(AFilename);
    if (!file.open(QIODevice::ReadOnly))
        throw EVLKException(QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, file.errorString()));
    const QByteArray bytes = file.readAll();

    QString text;
    // A byte order mark picks UTF-8, UTF-16LE or UTF-16BE and is dropped; without one the bytes go
    // through ansiToUnicode.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
    else
        text = ansiToUnicode(bytes);

    QString result;
    // Lines are rejoined with CR LF, so every line, the last included, ends in CR LF and mixed
    // endings become one kind; an empty file gives empty text.
    for (const QString& line : splitTextLines(text))
        result += line + QLatin1String("\r\n");
    return result;
}

QString TDRVXMLHelper::StringToUTF8XML(const QString& AString, bool AReplaceCRLF)
{
    QString out;
    out.reserve(AString.size());
    for (const QChar c : AString) {
        // NUL is kept as the reference "&#0;"; other controls are dropped, and CR and LF too when
        // AReplaceCRLF is set. Characters above 127 stay as they are.
        if (c.unicode() == 0) {
            out += QLatin1String("&#0;");
            continue;
        }
        if (appendMarkupReference(out, c))
            continue;
        if (c.unicode() >= 32 || (!AReplaceCRLF && (c == u'\r' || c == u'\n')))
            out += c;
    }
    return out;
}

QString TDRVXMLHelper::WSToHTML(const QString& AString)
{
    if (AString.isEmpty())
        return {};
    const bool byteOrderMark = AString.size() >= 2
        && (((AString.at(0).unicode() & 0xFF) == 0xFF && (AString.at(1).unicode() & 0xFF) == 0xFE)
            || ((AString.at(0).unicode() & 0xFF) == 0xFE && (AString.at(1).unicode() & 0xFF) == 0xFF));
    if (!byteOrderMark) {
        QString s = AString;
        return s.replace(QChar(26), QChar(u' '));
    }
    QString out;
    out.reserve(AString.size());
    for (qsizetype i = 0; i < AString.size();) {
        const QChar c = AString.at(i);
        if (c.unicode() >= 256) {
            appendReference(out, takeCodePoint(AString, i));
            continue;
        }
        // The first two units get no special treatment; units from 256 up become references and
        // unit 150 a hyphen.
        out += c.unicode() == 150 ? QChar(u'-') : c;
        ++i;
    }
    return out;
}

QString TDRVXMLHelper::WSToHTMLEx(const QString& AString)
{
    QString out;
    out.reserve(AString.size());
    for (const QChar c : AString) {
        // Units of 128 and above become '%' plus at least two hex digits, 0x100 giving "%100".
        if (c.unicode() < 128)
            out += c;
        else
            out += u'%' + hexCode(c.unicode(), 2);
    }
    return out;
}

void TDRVXMLHelper::FlattenHTMLDoc(QStringList& ADoc, bool ARemoveATags)
{
    static const QStringList kStyleTags = { QStringLiteral("<b>"), QStringLiteral("</b>"),
        QStringLiteral("<u>"), QStringLiteral("</u>"), QStringLiteral("<i>"), QStringLiteral("</i>") };
    static const QStringList kLinkTags
        = { QStringLiteral("<a>"), QStringLiteral("</a>"), QStringLiteral("<A>"), QStringLiteral("</A>") };
    // No tag holds a line break, so line by line is the same as over the whole text.
    for (QString& line : ADoc) {
        // Only these exact tags go; "<B>" or "<a href=...>" stay, and link tags only when
        // ARemoveATags is set.
        for (const QString& tag : kStyleTags)
            line.remove(tag, Qt::CaseSensitive);
        if (ARemoveATags) {
            for (const QString& tag : kLinkTags)
                line.remove(tag, Qt::CaseSensitive);
        }
    }
}

QString TDRVXMLHelper::GetSearchExpression(const QString& AString)
{
    QStringList codes;
    codes.reserve(AString.size());
    // Decimal UTF-16 codes joined by commas: "Ab" gives "65,98".
    for (const QChar c : AString)
        codes.append(QString::number(c.unicode()));
    return codes.join(u',');
}

QString TDRVXMLHelper::ParseSearchExpression(const QString& AString)
{
    QString text = AString;
    // Every '%' is removed first, so the output of GetSearchExpression wrapped in '%' reads back:
    // "%65,98%" gives "%Ab%".
    text.remove(u'%');
    QString chars;
    // Empty text would split into one empty piece that fails parsing, so it gives "%%" instead;
    // any piece not a number 0..65535 throws.
    if (!text.isEmpty()) {
        for (const QString& piece : text.split(u',')) {
            bool ok = false;
            const int code = piece.toInt(&ok, 10);
            if (!ok || code < 0 || code > 0xFFFF)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(piece));
            chars += QChar(char16_t(code));
        }
    }
    return u'%' + chars + u'%';
}
