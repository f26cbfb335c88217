/*
 * Runs one update check through the windows interface: it maps the stored interval to a list item,
 * asks the user, and stores the answer before anything else happens. The service is asked only
 * when automatic checks are still on after that store and the user chose to proceed; the busy
 * cursor covers just the job. Each return path stores the next check day first.
 */
#include "online/UpdateCheckFlow.h"

#include "foundation/ACRegistryUnit.h"
#include "online/OnlineEndpoints.h"
#include "online/UpdateCheck.h"

#include <QDebug>

bool RunUpdateCheck(TACRegistryUnit& ARegistry, UpdateCheckWindows& AWindows, const QString& ANoAnswerText)
{
    const int item = UpdateSchedule::IntervalItemForStored(
        ARegistry.GetInteger(QStringLiteral("UpdateCheckInterval"), -1));
    const UpdateCheckWindows::Choices choices = AWindows.askChoices(item);
    if (!choices.accepted) {
        UpdateSchedule::StoreNextUpdateCheck(ARegistry);
        return false;
    }
    UpdateSchedule::StoreChoices(ARegistry, choices.disable, choices.intervalItem);

    bool result = false;
    // The flag is read after the choices are stored, so it reflects what was just saved.
    if (ARegistry.GetBoolean(QStringLiteral("AutoCheckForUpdates")) && choices.perform) {
        AWindows.setBusy(true);
        const auto request
            = std::make_shared<TUpdateRequestJob>(OnlineEndpoints::ProxyFromSettings(ARegistry));
        const bool answered = AWindows.RunJob(request);
        // Cleared before any message box appears, so the hourglass never shows over one.
        AWindows.setBusy(false);
        // Stopped by the program's end: nothing more to say.
        if (!answered) {
            UpdateSchedule::StoreNextUpdateCheck(ARegistry);
            return false;
        }
        const UpdateReply& reply = request->Reply();
        switch (reply.kind) {
        case UpdateReplyKind::NoAnswer:
            // Why goes to the developer's output only; the user sees the translated message.
            qWarning().noquote() << reply.reason;
            qWarning().noquote() << "UpdateCheckError";
            AWindows.showError(ANoAnswerText);
            break;
        case UpdateReplyKind::UpToDate:
            AWindows.showInformation(reply.text);
            break;
        case UpdateReplyKind::NewVersion:
            // The only place the result can become true.
            result = AWindows.confirm(NewVersionQuestion(reply.text));
            break;
        }
    }
    UpdateSchedule::StoreNextUpdateCheck(ARegistry);
    return result;
}
