#include "taglib/tags/vorbis/VorbisText.h"

namespace VorbisText {

QString TrimControl(const QString& AText)
{
    qsizetype begin = 0;
    qsizetype end = AText.size();
    while (begin < end && AText.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && AText.at(end - 1).unicode() <= 0x20)
        --end;
    return AText.mid(begin, end - begin);
}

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
