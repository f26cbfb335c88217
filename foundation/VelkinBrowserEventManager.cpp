/*
 * Creates the browser bus while static objects start and clears its global before deleting it at
 * exit. Also formats second counts as colon-separated fields.
 */
#include "foundation/VelkinBrowserEventManager.h"

TVelkinBrowserEventManager* BrowserEventManager = nullptr;

namespace {

struct BrowserBusLifetime {
    BrowserBusLifetime() { BrowserEventManager = new TVelkinBrowserEventManager; }
    ~BrowserBusLifetime()
    {
        TVelkinBrowserEventManager* bus = BrowserEventManager;
        BrowserEventManager = nullptr;
        delete bus;
    }
} browserBusLifetime;

// At least two digits, the sign in front of them.
QString twoDigits(int value)
{
    // Widening to qint64 keeps qAbs from overflowing at the lowest int. For -5, digits is "05" and
    // the result is "-05".
    const QString digits = QStringLiteral("%1").arg(qAbs(qint64(value)), 2, 10, QLatin1Char('0'));
    return value < 0 ? u'-' + digits : digits;
}

} // namespace

QString FormatSecondsAsTime(int ASeconds, bool AIncludeHours)
{
    // For 3725 seconds with hours this gives 01:02:05; without hours it gives 62:05.
    if (AIncludeHours)
        return twoDigits(ASeconds / 3600) + u':' + twoDigits(ASeconds % 3600 / 60) + u':'
            + twoDigits(ASeconds % 60);
    return twoDigits(ASeconds / 60) + u':' + twoDigits(ASeconds % 60);
}
