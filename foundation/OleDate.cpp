#include "foundation/OleDate.h"

#include <cmath>

namespace {

constexpr double kMillisecondsPerDay = 86400000.0;
// Far beyond any date a file or a tag holds, well inside what QDate can count.
constexpr double kLargestDayCount = 1e8;

QDate baseDay()
{
    return QDate(1899, 12, 30);
}

} // namespace

TDateTime dateTimeToOleDate(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    const QDateTime local = value.toLocalTime();
    const qint64 days = baseDay().daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / kMillisecondsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime oleDateToDateTime(TDateTime value)
{
    if (!std::isfinite(value) || std::fabs(value) > kLargestDayCount)
        return {};
    const double whole = std::trunc(value);
    qint64 ms = std::llround(std::fabs(value - whole) * kMillisecondsPerDay);
    qint64 days = qint64(whole);
    // Rounding may carry a time just short of midnight into the next day (the time of day
    // counts forwards on both sides of the base day).
    if (ms >= qint64(kMillisecondsPerDay)) {
        ms -= qint64(kMillisecondsPerDay);
        days += 1;
    }
    return QDateTime(baseDay().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}
