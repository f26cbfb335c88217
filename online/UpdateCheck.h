#pragma once

#include "foundation/LongJob.h"
#include "online/HttpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

class TACRegistryUnit;

// What the update service said, once judged.
enum class UpdateReplyKind {
    // No usable answer: no connection, an error or redirect status, TLS refused, a time-out, a
    // blank or over-long reply, or an HTML page that a portal or proxy sent instead.
    NoAnswer,
    // "No updates found.": the running version is current.
    UpToDate,
    // Any other text, a message about the newer version.
    NewVersion,
};

struct UpdateReply {
    UpdateReplyKind kind = UpdateReplyKind::NoAnswer;
    // The trimmed reply, as the service spelled it (empty for NoAnswer).
    QString text;
    // Why there was no answer, for the debugger output.
    QString reason;
};

// Replies longer than this are not a version message.
inline constexpr qsizetype kMaxUpdateReplyBytes = 64 * 1024;

UpdateReply ClassifyUpdateReply(const HttpResponse& AResponse, const QByteArray& ABody, bool AOverflowed);

// The GET of the update address with the proxy, on the calling thread; ACancel, once set, aborts it.
UpdateReply RequestUpdateReply(const HttpProxy& AProxy, const std::atomic<bool>* ACancel = nullptr);

// The request as a long job, for a window to carry while its events go on.
class TUpdateRequestJob final : public TJob {
public:
    explicit TUpdateRequestJob(const HttpProxy& AProxy)
        : FProxy(AProxy)
    {
    }
    void Run(TJobContext&) override { FReply = RequestUpdateReply(FProxy, &FCancel); }
    void Stop() override { FCancel = true; }
    // Valid once Run has returned.
    const UpdateReply& Reply() const { return FReply; }

private:
    HttpProxy FProxy;
    std::atomic<bool> FCancel = false;
    UpdateReply FReply;
};

// The question put to the user when a newer version exists.
QString NewVersionQuestion(const QString& AReply);

namespace UpdateSchedule {

// Where "now" comes from; tests set a fixed clock, an empty one restores the real clock.
using Clock = std::function<QDateTime()>;
void SetClock(Clock AClock);
QDateTime Now();

// The current local date-time as a whole day number, halves to the even day.
int TodayDayNumber();

// "NextUpdateCheck" := the stored "UpdateCheckInterval" + today's day number.
void StoreNextUpdateCheck(TACRegistryUnit& ARegistry);

// The interval list's item for a stored interval: 30 shows "One month", anything else "One week".
int IntervalItemForStored(int AInterval);

// "AutoCheckForUpdates" := not ADisable; "UpdateCheckInterval" := 7 or 30 by the list's item;
// without a selected item (-1) the interval stays.
void StoreChoices(TACRegistryUnit& ARegistry, bool ADisable, int AIntervalItem);

} // namespace UpdateSchedule
