/*
 * Turns the update service's HTTP reply into an UpdateReply and keeps the update-check schedule in
 * the registry. RequestUpdateReply fetches the update address into a memory receiver capped at
 * kMaxUpdateReplyBytes. ClassifyUpdateReply then checks, in order, overflow, completion, status
 * 200 and HTML, before it reads the trimmed UTF-8 text as up to date or as a new version. The
 * schedule functions read "now" through a replaceable clock held under a mutex, turn it into a day
 * number, and store the next check day and the user's choices.
 */
#include "online/UpdateCheck.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/ClassHelperDetail.h"
#include "foundation/OleDate.h"
#include "foundation/TextTrim.h"
#include "online/OnlineEndpoints.h"

#include <cmath>
#include <mutex>

namespace {

const QString kNoUpdates = QStringLiteral("No updates found.");
constexpr int kOneWeek = 7;
constexpr int kOneMonth = 30;

std::mutex g_clockMutex;
UpdateSchedule::Clock g_clock;

bool looksLikeHtml(const HttpResponse& response, const QByteArray& body)
{
    // "text/html; charset=utf-8" still matches, because only the start of the trimmed content type
    // is compared and case is ignored.
    if (response.contentType.trimmed().startsWith(QLatin1String("text/html"), Qt::CaseInsensitive))
        return true;
    // When the header does not say HTML, a body whose trimmed start is '<', bare or after the
    // three-byte prefix, still counts as a page.
    const QByteArray start = body.trimmed();
    return start.startsWith('<') || start.startsWith("\xEF\xBB\xBF<");
}

UpdateReply noAnswer(const QString& reason)
{
    UpdateReply reply;
    reply.reason = reason;
    return reply;
}

} // namespace

UpdateReply ClassifyUpdateReply(const HttpResponse& AResponse, const QByteArray& ABody, bool AOverflowed)
{
    // Overflow comes first, because a cut-off body would otherwise pass as version text.
    if (AOverflowed)
        return noAnswer(QStringLiteral("The reply is longer than %1 bytes").arg(kMaxUpdateReplyBytes));
    if (!AResponse.completed)
        return noAnswer(AResponse.error);
    // A redirect is not followed, and only a plain answer can be one.
    if (AResponse.status != 200)
        return noAnswer(QStringLiteral("HTTP status %1").arg(AResponse.status));
    if (looksLikeHtml(AResponse, ABody))
        return noAnswer(QStringLiteral("The reply is an HTML page"));
    const QString text = trimBlanks(QString::fromUtf8(ABody));
    if (text.isEmpty())
        return noAnswer(QStringLiteral("The reply is empty"));
    UpdateReply reply;
    reply.text = text;
    // Case is ignored, so "NO UPDATES FOUND." is UpToDate, while any other text, even "No updates
    // found" without the dot, is NewVersion.
    reply.kind = QString::compare(text, kNoUpdates, Qt::CaseInsensitive) == 0 ? UpdateReplyKind::UpToDate
                                                                              : UpdateReplyKind::NewVersion;
    return reply;
}

UpdateReply RequestUpdateReply(const HttpProxy& AProxy, const std::atomic<bool>* ACancel)
{
    HttpMemoryReceiver body(kMaxUpdateReplyBytes);
    const HttpResponse response = HttpClient::get(OnlineEndpoints::UpdateCheckRequest(AProxy), body, ACancel);
    return ClassifyUpdateReply(response, body.body(), body.overflowed());
}

QString NewVersionQuestion(const QString& AReply)
{
    return AReply + QStringLiteral("\r\rWould you like to download and install the new version now?\r\r")
        + QStringLiteral(
            "If you choose to download and install the new version, this application will be closed.");
}

namespace UpdateSchedule {

void SetClock(Clock AClock)
{
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(AClock);
}

QDateTime Now()
{
    std::lock_guard lock(g_clockMutex);
    // The clock is called while the lock is held, so a clock function must not call SetClock or
    // Now itself.
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

int TodayDayNumber()
{
    // The OLE date is a day count with the time as a fraction, so 45000.7 becomes 45001, and an
    // exact noon (45000.5) goes to the even day, 45000.
    return int(std::nearbyint(dateTimeToOleDate(Now())));
}

void StoreNextUpdateCheck(TACRegistryUnit& ARegistry)
{
    const int interval = ARegistry.GetInteger(QStringLiteral("UpdateCheckInterval"), -1);
    // With interval 7 and today 45000 this stores 45007; a missing interval reads as -1 and stores
    // 44999, a day already past.
    ARegistry.SetInteger(QStringLiteral("NextUpdateCheck"), interval + TodayDayNumber());
}

int IntervalItemForStored(int AInterval)
{
    // Only exactly 30 maps to item 1; 7, -1 or any other number maps to item 0.
    return AInterval == kOneMonth ? 1 : 0;
}

void StoreChoices(TACRegistryUnit& ARegistry, bool ADisable, int AIntervalItem)
{
    ARegistry.SetBoolean(QStringLiteral("AutoCheckForUpdates"), !ADisable);
    // Any other item, such as -1 for no selection, leaves the stored interval as it is, while
    // AutoCheckForUpdates is always written.
    if (AIntervalItem == 0)
        ARegistry.SetInteger(QStringLiteral("UpdateCheckInterval"), kOneWeek);
    else if (AIntervalItem == 1)
        ARegistry.SetInteger(QStringLiteral("UpdateCheckInterval"), kOneMonth);
}

} // namespace UpdateSchedule
