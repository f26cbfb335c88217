#include "engine/FreeDBParser.h"

#include <QRegularExpression>

#include <map>
#include <optional>

namespace {

// A disc holds at most 99 tracks, numbered from 0 in the record.
constexpr int kLastTrackNumber = 98;

// "Artist / Album"; a name that holds a slash itself ("AC/DC / Back in Black") is kept whole when
// the blank-framed separator is there.
void splitDiscTitle(const QString& value, QString& artist, QString& album)
{
    qsizetype at = value.indexOf(QLatin1String(" / "));
    qsizetype width = 3;
    if (at < 0) {
        at = value.indexOf(QLatin1Char('/'));
        width = 1;
    }
    if (at < 0)
        return;
    artist = value.left(at).trimmed();
    album = value.mid(at + width).trimmed();
}

} // namespace

void TFreeDBParser::Parse(const QString& ARawData)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression trackTitle(
        QStringLiteral("^TTITLE(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = ARawData.split(lineBreak);
    if (lines.size() < 2)
        return;

    // Long values continue on further lines of the same key and are joined as they stand.
    std::optional<QString> discTitle;
    std::map<int, QString> titles;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toUpper();
        const QString value = line.mid(equals + 1);
        if (key == QLatin1String("DISCID")) {
            FDiscID = value.trimmed();
        } else if (key == QLatin1String("DTITLE")) {
            discTitle = discTitle.value_or(QString()) + value;
        } else if (key == QLatin1String("DYEAR")) {
            bool ok = false;
            const int year = value.trimmed().toInt(&ok, 10);
            FYear = ok ? year : -1;
        } else if (key == QLatin1String("DGENRE")) {
            FGenre = value.trimmed();
        } else if (const auto match = trackTitle.match(key); match.hasMatch()) {
            bool ok = false;
            const int number = match.captured(1).toInt(&ok, 10);
            if (ok && number <= kLastTrackNumber)
                titles[number] += value;
        }
    }

    if (discTitle)
        splitDiscTitle(*discTitle, FAlbumArtist, FAlbum);
    if (titles.empty())
        return;
    const int places = titles.rbegin()->first + 1;
    for (int number = 0; number < places; ++number) {
        const auto found = titles.find(number);
        FTitles << (found == titles.end() ? QString() : found->second.trimmed());
    }
}
