#pragma once

#include "foundation/LongJob.h"

#include <QString>

class TACRegistryUnit;

// What the update check asks of its windows; the update-check dialog implements it, tests
// answer it directly. The request runs as a job the windows carry (RunJob).
class UpdateCheckWindows : public TJobHost {
public:
    struct Choices {
        // Closed with OK; anything else (Cancel, Escape, the close box) is false.
        bool accepted = false;
        bool perform = true;
        bool disable = false;
        // The interval list's item: 0 "One week", 1 "One month", -1 none.
        int intervalItem = 0;
    };

    virtual ~UpdateCheckWindows() = default;
    // Shows the dialog with the interval list on AIntervalItem, modally.
    virtual Choices askChoices(int AIntervalItem) = 0;
    // The hourglass while the request runs.
    virtual void setBusy(bool ABusy) = 0;
    virtual void showError(const QString& AText) = 0;
    virtual void showInformation(const QString& AText) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool confirm(const QString& AText) = 0;
};

// The whole check: the user's choices are stored, the service is asked when checks are on and
// the user chose to proceed, its answer is shown, and the next check day is advanced whatever
// happened. True only when a newer version exists and the user wants it installed.
// ANoAnswerText is the message for a check that got no usable answer.
bool RunUpdateCheck(TACRegistryUnit& ARegistry, UpdateCheckWindows& AWindows, const QString& ANoAnswerText);
