/*
 * Turns file names into tag values by matching them against templates made of literal text and
 * "%xxx" codes, and cleans names before matching. parseTemplate splits a template into code and
 * literal tokens. matchForward then walks the text once from the left, giving each code the text
 * up to the separator that follows it. MatchTemplate runs that same pass on reversed tokens and
 * reversed text when the settings ask for greedy mode. The template lookups and StripFilename read
 * the FSettings that LoadSettingsFile fills, and engines come from a replaceable process-wide
 * factory through CoCorvantaFN2TLib::Create.
 */
#include "app/FN2TEngine.h"

#include "foundation/TextTrim.h"
#include "foundation/VLKException.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// The codes parseTemplate recognises after a '%'. Any other three letters, unknown codes included,
// stay literal text. They are kept lowercase because the template's letters are lowercased before
// the lookup.
const QStringList& knownCodes()
{
    static const QStringList codes = {QStringLiteral("art"), QStringLiteral("aar"), QStringLiteral("tit"),
        QStringLiteral("sti"), QStringLiteral("rmx"), QStringLiteral("com"), QStringLiteral("alb"),
        QStringLiteral("ast"), QStringLiteral("ctr"), QStringLiteral("ttr"), QStringLiteral("ccd"),
        QStringLiteral("tcd"), QStringLiteral("rly"), QStringLiteral("rcy"), QStringLiteral("bor"),
        QStringLiteral("con"), QStringLiteral("gen"), QStringLiteral("mod"), QStringLiteral("sit"),
        QStringLiteral("lan"), QStringLiteral("tem"), QStringLiteral("bpm"), QStringLiteral("cmp"),
        QStringLiteral("lyr"), QStringLiteral("pos"), QStringLiteral("cat"), QStringLiteral("cop"),
        QStringLiteral("pre"), QStringLiteral("stu"), QStringLiteral("med"), QStringLiteral("pro"),
        QStringLiteral("pub"), QStringLiteral("gro"), QStringLiteral("enc"), QStringLiteral("sse"),
        QStringLiteral("fow"), QStringLiteral("oar"), QStringLiteral("oti"), QStringLiteral("oyr"),
        QStringLiteral("olr"), QStringLiteral("ofn"), QStringLiteral("isr"), QStringLiteral("del")};
    return codes;
}

bool isNumberCode(const QString& ACode)
{
    // Codes whose values must be only ASCII digits, or matchForward rejects the whole match. They
    // are stored with the '%' because they are compared against Token::Text.
    static const QStringList numbers = {QStringLiteral("%ctr"), QStringLiteral("%ttr"), QStringLiteral("%ccd"),
        QStringLiteral("%tcd"), QStringLiteral("%rly"), QStringLiteral("%rcy"), QStringLiteral("%bpm")};
    return numbers.contains(ACode);
}

struct Token {
    bool IsCode = false;
    QString Text; // the code ("%art") or the literal
};

// Consecutive literal characters merge into one token. For example, "%Art - %tit.x" gives code
// "%art", literal " - ", code "%tit" and literal ".x", while "%xyz" stays literal because xyz is
// not a known code.
QList<Token> parseTemplate(const QString& ATemplate)
{
    QList<Token> tokens;
    auto addLiteral = [&tokens](QChar c) {
        if (tokens.isEmpty() || tokens.last().IsCode)
            tokens.append({false, QString()});
        tokens.last().Text += c;
    };
    for (qsizetype i = 0; i < ATemplate.size();) {
        // A code needs all three letters present, so a '%' among the template's last three
        // characters stays literal.
        if (ATemplate.at(i) == u'%' && i + 3 < ATemplate.size()
            && knownCodes().contains(ATemplate.mid(i + 1, 3).toLower())) {
            tokens.append({true, QLatin1Char('%') + ATemplate.mid(i + 1, 3).toLower()});
            i += 4;
        } else {
            addLiteral(ATemplate.at(i++));
        }
    }
    return tokens;
}

QString reversed(const QString& AText)
{
    QString r = AText;
    std::reverse(r.begin(), r.end());
    return r;
}

bool isBlank(QChar c)
{
    // Every code unit up to the space counts as blank, control characters included; other Unicode
    // spaces do not.
    return c.unicode() <= 0x20;
}

// Finds needles in one text, remembering each needle's last answer: the next search from a later
// position reuses it, so a template with many separators scans the text once per distinct needle.
class Finder {
public:
    // The text is cut at AEnd, so a separator is never found inside the trailing literal that
    // matchForward has already claimed.
    Finder(const QString& AText, qsizetype AEnd)
        : FText(QStringView(AText).left(AEnd))
    {
    }
    qsizetype find(const QString& ANeedle, qsizetype AFrom)
    {
        auto it = FMemo.find(ANeedle);
        // Because the text never changes, a stored answer still holds when it came from an earlier
        // or equal start and lies at or after AFrom. It also holds when the needle was absent from
        // that earlier start.
        if (it != FMemo.end() && it->From <= AFrom && (it->Found < 0 || it->Found >= AFrom))
            return it->Found;
        // A start past the end is possible when the previous separator ended the text; it answers
        // -1 directly.
        const qsizetype found = AFrom > FText.size() ? -1 : FText.indexOf(ANeedle, AFrom, Qt::CaseInsensitive);
        FMemo.insert(ANeedle, {AFrom, found});
        return found;
    }

private:
    struct Answer {
        qsizetype From;
        qsizetype Found;
    };
    QStringView FText;
    QHash<QString, Answer> FMemo;
};

// Matches tokens left to right; each separator takes its spaced occurrence when there is one,
// else its first.
std::optional<QList<std::pair<QString, QString>>> matchForward(const QList<Token>& ATokens, const QString& AText)
{
    QList<std::pair<QString, QString>> values;
    if (ATokens.isEmpty())
        return std::nullopt;
    qsizetype first = 0;
    qsizetype last = ATokens.size();
    qsizetype pos = 0;
    qsizetype end = AText.size();
    // A leading literal must open the text, compared case-insensitively, and values start after
    // it.
    if (!ATokens.first().IsCode) {
        const QString& lead = ATokens.first().Text;
        if (!AText.startsWith(lead, Qt::CaseInsensitive))
            return std::nullopt;
        pos = lead.size();
        ++first;
    }
    // A trailing literal must close the text and is cut off. The length check stops it overlapping
    // the leading literal, so template "a%arta" fails on the text "a".
    if (last > first && !ATokens.last().IsCode) {
        const QString& tail = ATokens.last().Text;
        if (end - pos < tail.size() || !AText.endsWith(tail, Qt::CaseInsensitive))
            return std::nullopt;
        end -= tail.size();
        --last;
    }
    // With no code left between them, the template held only literals, and they match just when
    // they cover the text exactly.
    if (first >= last)
        return pos == end ? std::optional(values) : std::nullopt;

    Finder finder(AText, end);
    for (qsizetype i = first; i < last; ++i) {
        const Token& code = ATokens.at(i);
        qsizetype valueEnd = end;
        qsizetype next = end;
        if (i + 1 < last && !ATokens.at(i + 1).IsCode) {
            const QString& literal = ATokens.at(i + 1).Text;
            // A separator is bare when it has visible text and no blank at either end, like "-".
            // Preferring its spaced form keeps hyphens inside a value. With "%art-%tit" and "Jay-Z
            // - Song", " - " is found at 5, which gives "Jay-Z" and "Song" instead of "Jay" and "Z
            // - Song".
            const bool bare = !literal.trimmed().isEmpty() && !isBlank(literal.front()) && !isBlank(literal.back());
            qsizetype at = -1;
            qsizetype length = literal.size();
            if (bare) {
                const QString spaced = QLatin1Char(' ') + literal + QLatin1Char(' ');
                // Searching from pos + 1 leaves at least one character for the value.
                at = finder.find(spaced, pos + 1);
                length = spaced.size();
            }
            if (at < 0) {
                at = finder.find(literal, pos + 1);
                length = literal.size();
            }
            // A missing separator fails the whole template; there is no retry with another split.
            if (at < 0)
                return std::nullopt;
            valueEnd = at;
            next = at + length;
            ++i; // the literal is used up
        } else if (i + 1 < last) {
            // Codes written side by side: this one takes a single character.
            qsizetype p = pos;
            // Blanks are skipped so that the single character is the first visible one. For
            // example, "%ctr%tit" on "1Intro" gives "1" and "Intro".
            while (p < end && isBlank(AText.at(p)))
                ++p;
            valueEnd = std::min(end, p + 1);
            next = valueEnd;
        }
        // A value that is empty after trimming, such as a code with only blanks before its
        // separator, fails the match.
        const QString value = trimBlanks(AText.mid(pos, valueEnd - pos));
        if (value.isEmpty())
            return std::nullopt;
        // Only ASCII digits pass, so "07" is accepted while "7a" and "VII" fail.
        if (isNumberCode(code.Text)
            && !std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        values.append({code.Text, value});
        pos = next;
    }
    return values;
}

std::unique_ptr<ICorvantaFN2TLib> makeOwnEngine()
{
    return std::make_unique<TFN2TEngine>();
}

CoCorvantaFN2TLib::Factory& factory()
{
    // The process-wide factory starts as makeOwnEngine; SetFactory swaps it and Create calls it.
    static CoCorvantaFN2TLib::Factory f = makeOwnEngine;
    return f;
}

} // namespace

void TFN2TEngine::LoadSettingsFile(const QString& AFilename)
{
    QFile file(AFilename);
    // The file is opened only to fail early with a readable message; LoadFromFile does the actual
    // reading.
    if (!file.open(QIODevice::ReadOnly))
        throw EVLKException(QStringLiteral("Cannot read the filename to tag settings %1").arg(AFilename));
    file.close();
    FSettings.LoadFromFile(AFilename);
}

TFN2TResultSetPtr TFN2TEngine::MatchTemplate(const QString& ATemplate, const QString& AText)
{
    // The result starts unmatched, and every failure below returns it as it is, so callers get
    // Matched() false rather than null.
    auto result = std::make_shared<ICorvantaFN2TResultSet>();
    QList<Token> tokens = parseTemplate(ATemplate);
    const QString text = trimBlanks(AText);
    std::optional<QList<std::pair<QString, QString>>> values;
    if (FSettings.GreedyMode()) {
        // Greedy is the same pass from the right: each separator's last occurrence.
        std::reverse(tokens.begin(), tokens.end());
        for (Token& t : tokens)
            if (!t.IsCode)
                t.Text = reversed(t.Text);
        // Reversing the tokens, their literals and the text turns each separator's last occurrence
        // into its first. For example, "%art - %tit" on "A - B - C" gives "A - B" and "C"; the
        // values are reversed back afterwards.
        values = matchForward(tokens, reversed(text));
        if (values)
            for (auto& v : *values)
                v.second = reversed(v.second);
    } else {
        values = matchForward(tokens, text);
    }
    // A template without any code never counts as a match, even when its literals equal the text.
    if (!values || !std::any_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.IsCode; }))
        return result;
    result->FMatched = true;
    // %del drops its part of the name. For a code used twice, the value inserted last stays: the
    // rightmost in normal mode, and the leftmost in greedy mode, since greedy values arrive in
    // reversed order.
    for (const auto& [code, value] : *values)
        if (code != QLatin1String("%del"))
            result->FValues.insert(code, value);
    return result;
}

bool TFN2TEngine::CheckTemplate(const QString& ATemplate, const QString& AText)
{
    return MatchTemplate(ATemplate, AText)->Matched();
}

QString TFN2TEngine::GetMatchingTemplates(const QString& AText)
{
    QStringList matching;
    for (const QString& t : FSettings.UserDefinedTemplatesList())
        if (CheckTemplate(t, AText))
            matching.append(t);
    // Matching templates are listed in settings order, one per line, and the result is empty when
    // none matches.
    return matching.join(QLatin1Char('\n'));
}

QString TFN2TEngine::GetTemplateForName(const QString& AText)
{
    // The first matching template in settings order wins, and the answer is empty when none does.
    for (const QString& t : FSettings.UserDefinedTemplatesList())
        if (CheckTemplate(t, AText))
            return t;
    return {};
}

QString TFN2TEngine::StripFilename(const QString& AText)
{
    static const QStringList audioExtensions = {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac"),
        QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("m4a"),
        QStringLiteral("aac"), QStringLiteral("wma"), QStringLiteral("ape"), QStringLiteral("mpc"),
        QStringLiteral("wv"), QStringLiteral("aif"), QStringLiteral("aiff")};
    QString s = AText;
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    // Only a known audio extension after the last dot is dropped. "Song.mp3" becomes "Song", while
    // "Mr. Song" and "Song.txt" keep their dots.
    if (dot >= 0 && audioExtensions.contains(s.mid(dot + 1).toLower()))
        s.truncate(dot);
    // Replacements run in list order, each one seeing the output of those before it.
    for (const TFN2TReplacementItem& item : FSettings.ReplaceList())
        if (!item.Original.isEmpty())
            s.replace(item.Original, item.Replacement, Qt::CaseInsensitive);
    for (const QString& word : FSettings.RemoveList()) {
        if (trimBlanks(word).isEmpty())
            continue;
        // The lookarounds take the word only where no word character touches it, so "live" is cut
        // from "Song live" but not from "Olive".
        const QRegularExpression whole(QStringLiteral("(?<!\\w)%1(?!\\w)").arg(QRegularExpression::escape(word)),
            QRegularExpression::CaseInsensitiveOption);
        s.remove(whole);
    }
    s = trimBlanks(s);
    // Trimming first lets a suffix match even after removals left blanks at the end. Each end word
    // is tried once in list order, so a suffix that appears twice loses only one copy.
    for (const QString& word : FSettings.RemoveEndList()) {
        const QString w = trimBlanks(word);
        if (!w.isEmpty() && s.endsWith(w, Qt::CaseInsensitive))
            s = trimBlanks(s.left(s.size() - w.size()));
    }
    // Removals can leave gaps inside the name, and each run of two or more whitespace characters
    // becomes one space.
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
    s.replace(blanks, QStringLiteral(" "));
    return trimBlanks(s);
}

std::unique_ptr<ICorvantaFN2TLib> CoCorvantaFN2TLib::Create()
{
    // A factory that answers null becomes an exception here, never a null engine.
    std::unique_ptr<ICorvantaFN2TLib> engine = factory()();
    if (!engine)
        throw EVLKException(QStringLiteral("The filename to tag engine is not available"));
    return engine;
}

CoCorvantaFN2TLib::Factory CoCorvantaFN2TLib::SetFactory(Factory AFactory)
{
    Factory previous = factory();
    // An empty factory is never stored, so Create always has something to call.
    factory() = AFactory ? std::move(AFactory) : Factory(makeOwnEngine);
    return previous;
}
