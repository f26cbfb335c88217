#include "foundation/TextTrim.h"

namespace {

bool isBlank(QChar AChar)
{
    return AChar.unicode() <= u' ';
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
