// The helper class's times, dates, artist and title texts, presets and values.

#include "foundation/ClassHelperDetail.h"
#include "foundation/ConvertError.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/IntegerList.h"

#include <array>
#include <cmath>

using namespace classhelper;

namespace {

int numberOr(const QString& text, int fallback)
{
    bool ok = false;
    // Base 10; any text that does not parse as a whole gives the fallback.
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

[[noreturn]] void throwIndexError(qsizetype index)
{
    // The message carries the number of pieces found, "1|2" giving 2.
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

QString TDRVClassHelper::FixSizeEx(qint64 i)
{
    // Input is in MB; the division truncates, so 1536 gives "1 GB".
    if (i < 1024)
        return QStringLiteral("%1 MB").arg(i);
    return QStringLiteral("%1 GB").arg(i / 1024);
}

QString TDRVClassHelper::FormatDisplayTime(
    const QString& AElapsed, const QString& ATotal, const QString& ARemaining, TPlayerDisplayMode AType)
{
    switch (AType) {
    case pdmRemainingTotal:
        return ARemaining + u'/' + ATotal;
    case pdmElapsedTotal:
        return AElapsed + u'/' + ATotal;
    case pdmElapsedRemaining:
        return AElapsed + u'/' + ARemaining;
    }
    // An unknown mode gives empty text.
    return {};
}

QString TDRVClassHelper::FormatDisplayTimeMinimal(
    const QString& AElapsed, const QString& ATotal, const QString& ARemaining, TPlayerDisplayMode AType)
{
    Q_UNUSED(ATotal);
    switch (AType) {
    case pdmRemainingTotal:
        return ARemaining;
    case pdmElapsedTotal:
        return AElapsed;
    case pdmElapsedRemaining:
        // This mode shows nothing in the minimal form.
        return {};
    }
    return {};
}

QString TDRVClassHelper::FriendlyDisplayTime(qint64 i)
{
    // Seconds in; 90061 gives 1 day, 1 hour, 1 minute, 1 second. Lower units show even at zero,
    // 3600 giving "1 hours, 0 minutes, 0 seconds".
    const qint64 days = i / 86400;
    const qint64 hours = i % 86400 / 3600;
    const qint64 minutes = i % 3600 / 60;
    const qint64 seconds = i % 60;
    if (days > 0)
        return QStringLiteral("%1 days, %2 hours, %3 minutes, %4 seconds")
            .arg(days)
            .arg(hours)
            .arg(minutes)
            .arg(seconds);
    if (hours > 0)
        return QStringLiteral("%1 hours, %2 minutes, %3 seconds").arg(hours).arg(minutes).arg(seconds);
    return QStringLiteral("%1 minutes, %2 seconds").arg(minutes).arg(seconds);
}

int TDRVClassHelper::TextLengthToInt(const QString& ALength)
{
    // Fixed places of "HH:MM:SS": 0-1, 3-4 and 6-7, separators unchecked, bad pieces 0. "01:02:03"
    // gives 3723, while "2:03" gives 180.
    return numberOr(ALength.mid(0, 2), 0) * 3600 + numberOr(ALength.mid(3, 2), 0) * 60
        + numberOr(ALength.mid(6, 2), 0);
}

void TDRVClassHelper::ExtractTimeFromString(const QString& AString, int& AH, int& AM, int& ASec)
{
    // -1 marks a missing or bad value; one piece is seconds, two are minutes and seconds, more
    // than three leave all three -1. Empty text gives 0, 0, -1.
    AH = AM = ASec = -1;
    const QStringList parts = AString.split(u':');
    switch (parts.size()) {
    case 1:
        AH = 0;
        AM = 0;
        ASec = numberOr(parts.at(0), -1);
        break;
    case 2:
        AH = 0;
        AM = numberOr(parts.at(0), -1);
        ASec = numberOr(parts.at(1), -1);
        break;
    case 3:
        AH = numberOr(parts.at(0), -1);
        AM = numberOr(parts.at(1), -1);
        ASec = numberOr(parts.at(2), -1);
        break;
    default:
        break;
    }
}

void TDRVClassHelper::GetWindowSize(const QString& AString, int& l, int& t, int& w, int& h)
{
    const QStringList parts = AString.split(u'|');
    // Fewer than four '|' pieces throw, extra pieces are ignored; bad numbers fall back to 0 for
    // the position and 320 by 240 for the size.
    if (parts.size() < 4)
        throwIndexError(parts.size());
    l = numberOr(parts.at(0), 0);
    t = numberOr(parts.at(1), 0);
    w = numberOr(parts.at(2), 320);
    h = numberOr(parts.at(3), 240);
}

TDateTime TDRVClassHelper::StringToDate(const QString& ADate)
{
    const QStringList parts = ADate.split(u'-');
    // Fewer than three '-' pieces throw; bad pieces fall back to the defaults in the call, and a
    // date QDate rejects, such as month 13, throws EConvertError.
    if (parts.size() < 3)
        throwIndexError(parts.size());
    const QDate date(numberOr(parts.at(0), 2012), numberOr(parts.at(1), 1), numberOr(parts.at(2), 1));
    if (!date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // Whole days from the fixed base day, so consecutive days differ by 1.0 and there is no time
    // fraction.
    return double(QDate(1899, 12, 30).daysTo(date));
}

TDateTime TDRVClassHelper::UnixDateTimeToDateTime(double UnixDateTime)
{
    constexpr double kUnixEpochDay = 25569.0;
    // 86400 seconds give 25570.0.
    return kUnixEpochDay + UnixDateTime / 86400.0;
}

QString TDRVClassHelper::GetMonthName(int AMonth)
{
    static const std::array<const char*, 12> kMonths = { "January", "February", "March", "April", "May",
        "June", "July", "August", "September", "October", "November", "December" };
    // 1-based; anything outside 1..12 gives empty text.
    return AMonth >= 1 && AMonth <= 12 ? QString::fromLatin1(kMonths[AMonth - 1]) : QString();
}

QString TDRVClassHelper::GetWeekDayName(int ADay)
{
    static const std::array<const char*, 7> kDays
        = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    // 1 is Sunday; outside 1..7 gives empty text.
    return ADay >= 1 && ADay <= 7 ? QString::fromLatin1(kDays[ADay - 1]) : QString();
}

int TDRVClassHelper::Min(int A, int B)
{
    return A < B ? A : B;
}

QString TDRVClassHelper::GetArtistString(
    const QString& AArtist, const QString& AFeaturedArtist, const QString& AFunction)
{
    // ("X", "Y", "with") gives "X with Y"; an empty AFunction leaves two spaces.
    if (AFeaturedArtist.isEmpty())
        return AArtist;
    return AArtist + u' ' + AFunction + u' ' + AFeaturedArtist;
}

QString TDRVClassHelper::GetAlbumString(const QString& ATitle, const QString& ASubtitle)
{
    return ASubtitle.isEmpty() ? ATitle : ATitle + QLatin1String(" [") + ASubtitle + u']';
}

QString TDRVClassHelper::SplitSecondaryArtistString(const QString& ASource, QString& ACommand, QString& AName)
{
    // In order of precedence: the first marker of the list that occurs decides, wherever it
    // stands, also inside a word.
    static const struct {
        const char* marker;
        const char* command;
    } kMarkers[] = {
        { "FEAT.", "feat." },
        { "FEATURING", "feat." },
        { "FEAT", "feat." },
        { "FT.", "feat." },
        { "VS.", "vs." },
        { "VS ", "vs." },
        { "PRES.", "presents" },
        { "PRES ", "presents" },
        { "PRESENTS", "presents" },
        { "MEETS", "meets" },
        { "AND", "and" },
        { "&", "&" },
    };
    ACommand.clear();
    AName.clear();
    // Longer markers come before their prefixes: "FEAT." and "FEATURING" before "FEAT", so "Alpha
    // feat. Beta" gives "Alpha" with command "feat." and name "Beta", not a name starting with "."
    // or "uring".
    for (const auto& m : kMarkers) {
        const QLatin1String marker(m.marker);
        const qsizetype at = ASource.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        ACommand = QString::fromLatin1(m.command);
        AName = trimBlanks(ASource.mid(at + marker.size()));
        return trimBlanksRight(ASource.left(at));
    }
    // No marker leaves ACommand and AName empty.
    return ASource;
}

QString TDRVClassHelper::GetSortOrderString(const QString& AString, bool AExtendedMode)
{
    QStringList words = AString.split(u' ');
    // Splits on single spaces; "a b c" in extended mode gives "c, a b", one word or normal mode
    // the text unchanged.
    if (words.size() < 2 || !AExtendedMode)
        return AString;
    const QString last = words.takeLast();
    return last + QLatin1String(", ") + words.join(u' ');
}

QString TDRVClassHelper::GetLAMEPreset(int AIndex)
{
    switch (AIndex) {
    case 6:
        return QStringLiteral("--alt-preset medium");
    case 7:
        return QStringLiteral("--alt-preset standard");
    case 8:
        return QStringLiteral("--alt-preset extreme");
    default:
        // Other indices take the bitrate, 1 giving "-b 128" and 3 or any unknown index "-b 192".
        return QStringLiteral("-b %1").arg(GetBitrateOfLAMEPreset(AIndex));
    }
}

int TDRVClassHelper::GetBitrateOfLAMEPreset(int AIndex)
{
    switch (AIndex) {
    case 0:
        return 96;
    case 1:
        return 128;
    case 2:
        return 160;
    case 4:
        return 256;
    case 5:
        return 320;
    case 6:
    case 7:
    case 8:
        // These presets have no fixed bitrate.
        return -1;
    default:
        return 192;
    }
}

double TDRVClassHelper::GetPreampValue(int AIndex)
{
    if (AIndex < 0)
        return 1.0;
    if (AIndex <= 14)
        return 2.0 - AIndex / 14.0;
    // Past the end of the table the last step holds.
    return 1.0 - (std::min(AIndex, 30) - 15) / 30.0;
}

quint8 TDRVClassHelper::DownsizeObscure(quint8 AObscure)
{
    return DownsizeRating(AObscure);
}

quint8 TDRVClassHelper::UpsizeObscure(quint8 AObscure)
{
    return UpsizeRating(AObscure);
}

int TDRVClassHelper::GetAlbumRating(int ARating)
{
    // Rounds to half steps of 51 with thresholds 0.25 and 0.75: 128 is 2.51 steps, rounded to 2.5,
    // giving trunc(127.5) = 127; at most 5 steps (255); negative ratings count as 0.
    const double value = std::max(ARating, 0) / 51.0;
    double stars = std::trunc(value);
    const double fraction = value - stars;
    if (fraction >= 0.75)
        stars += 1.0;
    else if (fraction >= 0.25)
        stars += 0.5;
    return int(std::trunc(std::min(stars, 5.0) * 51.0));
}
