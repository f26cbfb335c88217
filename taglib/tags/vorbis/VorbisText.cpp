/*
 * Upper-cases ASCII letters only, leaving letters such as "ä" unchanged. Parses whole base-10
 * numbers with a fallback.
 */
#include "taglib/tags/vorbis/VorbisText.h"

namespace VorbisText {

QString UpperAscii(const QString& AText)
{
    QString result = AText;
    for (QChar& c : result)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

int ToIntDef(const QString& AText, int AFallback)
{
    bool ok = false;
    const int value = AText.toInt(&ok, 10);
    return ok ? value : AFallback;
}

} // namespace VorbisText
