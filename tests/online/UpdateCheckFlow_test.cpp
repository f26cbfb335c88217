/*
 * Drives RunUpdateCheck through ScriptedWindows, an UpdateCheckWindows that returns set dialog
 * choices, runs the request job on the test thread, and records busy calls and message boxes.
 * UpdateCheckRun pins the clock at 15:00 on a set day and reads NextUpdateCheck from a
 * TACRegistryUnit, so each test can check what the flow stored. The tests cover how each server
 * reply is shown, how dialog choices change the stored interval and the automatic flag, an
 * unreachable service, and a check stopped because the program is quitting.
 */
#include "OnlineTestSupport.h"

#include "foundation/ACRegistryUnit.h"
#include "online/UpdateCheck.h"
#include "online/UpdateCheckFlow.h"

#include <vector>

namespace {

const QString kCheckPath = QStringLiteral("/application_check_updates.php");

// Answers the dialog as told and records every box.
class ScriptedWindows : public UpdateCheckWindows {
public:
    // Returns the scripted choices and keeps the interval item the flow preselected, which the
    // choices test compares with the stored interval.
    Choices askChoices(int AIntervalItem) override
    {
        shownItem = AIntervalItem;
        return choices;
    }
    void setBusy(bool ABusy) override { busyCalls.push_back(ABusy); }
    // The request on this thread, or none when the program is taken to be quitting.
    bool RunJob(const std::shared_ptr<TJob>& AJob) override
    {
        // Stopping the job and returning false tells the flow that nothing ran; the stopped-check
        // test then expects no box.
        if (quitting) {
            AJob->Stop();
            return false;
        }
        // RunHere does the job's work on this thread, so the request has finished when RunJob
        // returns.
        vlktest::RunHere here;
        AJob->Run(here);
        return true;
    }
    void showError(const QString& AText) override { boxes.push_back(QStringLiteral("error:") + AText); }
    void showInformation(const QString& AText) override
    {
        boxes.push_back(QStringLiteral("information:") + AText);
    }
    bool confirm(const QString& AText) override
    {
        boxes.push_back(QStringLiteral("confirm:") + AText);
        return answerYes;
    }

    // In order, as the choices test uses them: false in the first field cancels, false in the
    // second skips asking the service, true in the third turns automatic checks off, and the last
    // is the interval item (0 one week, 1 one month, -1 none).
    Choices choices { true, true, false, 0 };
    bool answerYes = false;
    bool quitting = false;
    int shownItem = -2;
    std::vector<bool> busyCalls;
    QStringList boxes;
};

class UpdateCheckRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is pinned for every test and cleared in TearDown, so the next check day is
        // predictable.
        UpdateSchedule::SetClock([] { return QDateTime(QDate(2026, 3, 14), QTime(15, 0)); });
    }
    void TearDown() override { UpdateSchedule::SetClock(nullptr); }

    // Reads the stored next check day, or -1 when it was never written.
    int nextCheck() const { return reg.GetInteger(QStringLiteral("NextUpdateCheck"), -1); }

    // The clock stands at 15:00, so today counts as the next day.
    const int today = int(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 14))) + 1;
    TACRegistryUnit reg;
    ScriptedWindows windows;
};

class UpdateCheckRunWithServer : public UpdateCheckRun {
protected:
    void SetUp() override
    {
        UpdateCheckRun::SetUp();
        // The base SetUp runs first, so the clock is pinned before the program requirement is
        // checked.
        RequireProgram(QStringLiteral("/usr/bin/python3"));
    }
};

} // namespace

TEST_F(UpdateCheckRunWithServer, EveryReplyIsShownAndAdvancesTheNextCheck)
{
    const struct {
        const char* name;
        int status;
        const char* body;
        bool yes;
        bool result;
        const char* box;
    } cases[] = {
        { "current", 200, " no updates FOUND.\n", true, false, "information:no updates FOUND." },
        { "newer, Yes", 200, "Version 9.9 is out", true, true,
            "confirm:Version 9.9 is out\r\rWould you like to download and install the new version now?\r\r"
            "If you choose to download and install the new version, this application will be closed." },
        { "newer, No", 200, "Version 9.9 is out", false, false, nullptr },
        { "blank", 200, "  \r\n", true, false, "error:No answer" },
        { "server error", 500, "No updates found.", true, false, "error:No answer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWebServer server(QJsonObject { { kCheckPath,
            QJsonObject { { QStringLiteral("status"), c.status },
                { QStringLiteral("body"), QString::fromUtf8(c.body) } } } });
        ASSERT_TRUE(server.started());
        OnlineOverride use(server.base());
        // Resetting the next check day to 0 lets each row's stored value be its own.
        reg.SetInteger(QStringLiteral("NextUpdateCheck"), 0);
        windows.boxes.clear();
        windows.busyCalls.clear();
        windows.answerYes = c.yes;

        // The result is true only for a newer version the user agrees to install.
        EXPECT_EQ(RunUpdateCheck(reg, windows, QStringLiteral("No answer")), c.result);
        // Every row shows exactly one box, the declined newer version included; a blank body and a
        // 500 both show the text passed in.
        ASSERT_EQ(windows.boxes.size(), 1);
        if (c.box) {
            EXPECT_EQ(windows.boxes[0], QString::fromUtf8(c.box));
        }
        // Busy is switched on before the request and off after it.
        EXPECT_EQ(windows.busyCalls, (std::vector<bool> { true, false }));
        // The default choices pick item 0, one week, so each row stores today plus 7.
        EXPECT_EQ(nextCheck(), today + 7);
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST_F(UpdateCheckRun, DialogChoicesDecideWhatIsStoredAndWhetherTheServiceIsAsked)
{
    // No server: any request would end in an error box, which no row expects.
    OnlineOverride use(QStringLiteral("http://127.0.0.1:1"));
    // A stored 30 preselects item 1, and 7 or 14 preselect item 0. The chosen item then stores 7
    // or 30, while -1 keeps what was stored. Cancel leaves the interval and the flag unchanged but
    // still stores the next day.
    const struct {
        const char* name;
        int storedInterval;
        bool storedAuto;
        UpdateCheckWindows::Choices choices;
        int shownItem;
        int interval;
        bool autoCheck;
    } cases[] = {
        { "cancel stores only the next day", 30, true, { false, true, false, 0 }, 1, 30, true },
        { "skip with one month", 7, true, { true, false, false, 1 }, 0, 30, true },
        { "disable keeps the interval shown", 30, true, { true, false, true, 1 }, 1, 30, false },
        { "another interval shows one week", 14, true, { true, false, false, 0 }, 0, 7, true },
        { "no selection keeps the interval", 14, false, { true, false, false, -1 }, 0, 14, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reg.SetInteger(QStringLiteral("UpdateCheckInterval"), c.storedInterval);
        reg.SetBoolean(QStringLiteral("AutoCheckForUpdates"), c.storedAuto);
        windows.choices = c.choices;
        windows.boxes.clear();

        // No row asks the service, so the result is false and no box appears.
        EXPECT_FALSE(RunUpdateCheck(reg, windows, QStringLiteral("No answer")));
        EXPECT_EQ(windows.shownItem, c.shownItem);
        EXPECT_TRUE(windows.boxes.isEmpty());
        EXPECT_EQ(reg.GetInteger(QStringLiteral("UpdateCheckInterval"), -1), c.interval);
        EXPECT_EQ(reg.GetBoolean(QStringLiteral("AutoCheckForUpdates")), c.autoCheck);
        // The next check day follows the interval finally stored, in the cancel row too.
        EXPECT_EQ(nextCheck(), today + c.interval);
    }
}

TEST_F(UpdateCheckRun, ProceedingTurnsAutomaticChecksBackOnAndAnUnreachableServiceSaysSo)
{
    OnlineOverride use(QStringLiteral("http://127.0.0.1:1"));
    // Automatic checks start off; going ahead with the check turns them back on.
    reg.SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
    windows.choices = { true, true, false, 0 };
    EXPECT_FALSE(RunUpdateCheck(reg, windows, QStringLiteral("No answer")));
    EXPECT_TRUE(reg.GetBoolean(QStringLiteral("AutoCheckForUpdates")));
    // Port 1 on loopback has no listener, so the only box is the error with the text passed in.
    EXPECT_EQ(windows.boxes, QStringList { QStringLiteral("error:No answer") });
    EXPECT_EQ(nextCheck(), today + 7);
}

// A check the program's end stopped says nothing more; the next check day still advances.
TEST_F(UpdateCheckRun, ACheckStoppedByTheProgramsEndShowsNothing)
{
    OnlineOverride use(QStringLiteral("http://127.0.0.1:1"));
    reg.SetInteger(QStringLiteral("UpdateCheckInterval"), 7);
    // RunJob now stops the job instead of running it.
    windows.quitting = true;
    EXPECT_FALSE(RunUpdateCheck(reg, windows, QStringLiteral("No answer")));
    EXPECT_TRUE(windows.boxes.isEmpty()) << windows.boxes.join(u'\n').toStdString();
    EXPECT_EQ(windows.busyCalls, (std::vector<bool> { true, false }));
    EXPECT_EQ(nextCheck(), today + 7);
}
