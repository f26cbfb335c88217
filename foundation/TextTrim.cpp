/*
 * Trims blanks and control characters from the ends of strings, and cuts text to a UTF-8 byte
 * budget at grapheme boundaries.
 */
#include "foundation/TextTrim.h"

#include <QTextBoundaryFinder>

namespace {

bool isBlank(QChar AChar)
{
    return AChar.unicode() <= u' ';
}

// The UTF-8 length of AText's units [AFrom, ATo). A pair of surrogates is one four-byte character;
// a lone half becomes the three-byte replacement character.
qsizetype utf8Length(const QString& AText, qsizetype AFrom, qsizetype ATo)
{
    qsizetype bytes = 0;
    for (qsizetype i = AFrom; i < ATo; ++i) {
        const QChar c = AText.at(i);
        if (c.unicode() < 0x80)
            bytes += 1;
        else if (c.unicode() < 0x800)
            bytes += 2;
        else if (c.isHighSurrogate() && i + 1 < ATo && AText.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace

QString trimBlanks(const QString& AText)
{
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && isBlank(AText.at(first)))
        ++first;
    while (last > first && isBlank(AText.at(last - 1)))
        --last;
    return AText.mid(first, last - first);
}

QString trimBlanksRight(const QString& AText)
{
    qsizetype last = AText.size();
    while (last > 0 && isBlank(AText.at(last - 1)))
        --last;
    return AText.left(last);
}

QString trimToUtf8Bytes(const QString& AText, qsizetype AMaxBytes)
{
    // Text that already fits is returned whole, without walking the boundaries.
    if (utf8Length(AText, 0, AText.size()) <= AMaxBytes)
        return AText;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, AText);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    // Clusters are taken in order, and each is kept only while its bytes still fit. With a budget
    // of 5, "aé" followed by a three-byte character keeps only "aé", since 3 + 3 exceeds 5.
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        const qsizetype more = utf8Length(AText, kept, next);
        // The comparison against the room left, AMaxBytes - bytes, never goes past the limit. A
        // zero or negative budget keeps nothing.
        if (more > AMaxBytes - bytes)
            break;
        bytes += more;
        kept = next;
    }
    return AText.left(kept);
}
