/*
 * Drives the online dialogs through their static entry points while the fixture swaps the link
 * opener, the clock and the message-box handler for recorders, so each test can check the
 * registry, the boxes raised and the links opened. A modal dialog is answered by whenShown, which
 * must be armed before the blocking call that opens it. Network cases run against TestWebServer,
 * and OnlineOverride points the online addresses at it for one case. Selected states are saved as
 * screenshots in the build folder.
 */
#include "OnlineTestSupport.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/UserFolders.h"
#include "online/GetVLZForm.h"
#include "online/OnlineEndpoints.h"
#include "online/ProgressForm.h"
#include "online/ProxyForm.h"
#include "online/UpdateCheck.h"
#include "online/UpdateCheckForm.h"
#include "uikit/DRVSpinEditXP.h"
#include "uikit/ElidedLabel.h"
#include "uikit/UISeams.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// Writes a PNG of the widget's current rendering under the build folder's screenshots/online,
// creating the folder on first use; the save result is ignored, so a screenshot never affects the
// outcome.
void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(VLK_BINARY_DIR "/screenshots/online");
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Runs AStep on the next modal window of type T as soon as it shows; gives up after ten seconds.
template <typename T> void whenShown(std::function<void(T&)> AStep)
{
    // The timer has no parent and deletes itself through deleteLater, either when the window
    // appears or when it gives up, so the caller need not keep anything alive across the blocking
    // call that opens the dialog.
    auto* timer = new QTimer;
    // The counter is shared because the lambda is copied into the connection; at one poll every 10
    // ms, more than 1000 misses makes the ten-second limit.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, AStep] {
        // The dialog is created inside a static call the test cannot reach, so the active modal
        // window is polled; a modal window of another type is ignored and polling goes on.
        if (T* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopping before AStep keeps the step from running a second time on a later modal
            // window while AStep is still working.
            timer->stop();
            timer->deleteLater();
            AStep(*window);
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    // Ticks are only delivered while an event loop runs, which here is the modal dialog's own
    // loop.
    timer->start(10);
}

// Gives each test a fresh application context and replaces three global hooks with recorders;
// TearDown undoes them in reverse order and ends the context last.
class OnlineWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        run = std::make_unique<ApplicationLifetime>();
        // Links are recorded instead of opened, and each is reported as opened.
        TVLKGlobal::SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        // A fixed clock makes the next-check day predictable: it is always today plus the
        // resulting interval.
        UpdateSchedule::SetClock([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 30)); });
        // The previous handler is kept for TearDown; each box is recorded and answered with
        // boxAnswer, which a test sets before the call that raises the box.
        previousBoxes = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& r) {
            boxes.push_back(r);
            return int(boxAnswer);
        });
    }
    void TearDown() override
    {
        vlk::ui::SetMessageBoxHandler(previousBoxes);
        UpdateSchedule::SetClock(nullptr);
        TVLKGlobal::SetUrlOpener(nullptr);
        run.reset();
    }

    TACRegistryUnit& reg() const { return *VLKGlobal->Reg(); }

    // NextUpdateCheck is compared as a whole count of days from this starting day, so this is the
    // fixed clock's day in those units; tests expect today + interval.
    const int today = int(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 14)));
    // Lives for the whole test, covering the application context made in SetUp.
    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> run;
    std::vector<QUrl> opened;
    std::vector<vlk::ui::MessageBoxRequest> boxes;
    // Ok unless a case sets another answer, as the update-check cases do with Yes and No.
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;
    vlk::ui::MessageBoxHandler previousBoxes;
};

// Downloads need the Python web server; skipping in SetUp keeps the test body from running without
// it.
class DownloadWindows : public OnlineWindows {
protected:
    void SetUp() override
    {
        OnlineWindows::SetUp();
        RequireProgram(QStringLiteral("/usr/bin/python3"));
    }
};

} // namespace

TEST_F(OnlineWindows, TheUpdateDialogOffersTheIntervalOnlyWhenSkipping)
{
    TUpdateCheckForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Update Check - Velkin Audio Diradudo"));
    EXPECT_TRUE(form.PerformRadioButton->isChecked());
    EXPECT_FALSE(form.AskComboBox->isEnabled());
    EXPECT_FALSE(form.AskLabel->isEnabled());
    EXPECT_EQ(form.AskComboBox->count(), 2);
    EXPECT_TRUE(form.OKButton->isDefault());

    // Choosing Skip enables the interval picker and clears Perform, so the three choices act as
    // one exclusive group; Disable turns the picker off again.
    form.SkipRadioButton->click();
    EXPECT_TRUE(form.AskComboBox->isEnabled());
    EXPECT_TRUE(form.AskLabel->isEnabled());
    EXPECT_FALSE(form.PerformRadioButton->isChecked());
    form.show();
    saveScreenshot(form, QStringLiteral("update-check-skip"));
    form.DisableRadioButton->click();
    EXPECT_FALSE(form.AskComboBox->isEnabled());
}

TEST_F(OnlineWindows, TheDialogCasesStoreTheirChoices)
{
    // None of the cases performs a check; a closed local port keeps any request that did start off
    // the network.
    OnlineOverride nowhere(QStringLiteral("http://127.0.0.1:1"));
    const struct {
        const char* name;
        int storedInterval;
        std::function<void(TUpdateCheckForm&)> answer;
        int interval;
        bool autoCheck;
    } cases[] = {
        { "cancel", 30, [](TUpdateCheckForm& f) { f.CancelButton->click(); }, 30, true },
        { "skip with one month", 7,
            [](TUpdateCheckForm& f) {
                f.SkipRadioButton->click();
                // Index 1 is the one-month choice, stored as 30 although 7 was stored before.
                f.AskComboBox->setCurrentIndex(1);
                f.OKButton->click();
            },
            30, true },
        { "disable", 30,
            [](TUpdateCheckForm& f) {
                f.DisableRadioButton->click();
                f.OKButton->click();
            },
            30, false },
        { "stored 14 shows one week", 14,
            [](TUpdateCheckForm& f) {
                // A stored 14 matches neither choice and shows as index 0, one week; confirming
                // Skip stores 7.
                EXPECT_EQ(f.AskComboBox->currentIndex(), 0);
                f.SkipRadioButton->click();
                f.OKButton->click();
            },
            7, true },
    };
    // Each case seeds the interval, turns automatic checks on, answers the dialog and reads three
    // keys back; even Cancel moves NextUpdateCheck, e.g. the stored-14 case ends at today + 7 and
    // Cancel at today + 30.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reg().SetInteger(QStringLiteral("UpdateCheckInterval"), c.storedInterval);
        reg().SetBoolean(QStringLiteral("AutoCheckForUpdates"), true);
        whenShown<TUpdateCheckForm>(c.answer);
        // None of these answers performs a check, so none reports a newer version.
        EXPECT_FALSE(TUpdateCheckForm::CheckForUpdates());
        EXPECT_EQ(reg().GetInteger(QStringLiteral("UpdateCheckInterval"), -1), c.interval);
        EXPECT_EQ(reg().GetBoolean(QStringLiteral("AutoCheckForUpdates")), c.autoCheck);
        EXPECT_EQ(reg().GetInteger(QStringLiteral("NextUpdateCheck"), -1), today + c.interval);
    }
}

// The update check talks to the Python web server, so it is skipped in SetUp when the server
// cannot run.
class UpdateCheckDialog : public OnlineWindows {
protected:
    void SetUp() override
    {
        OnlineWindows::SetUp();
        RequireProgram(QStringLiteral("/usr/bin/python3"));
    }
};

TEST_F(UpdateCheckDialog, EveryAnswerGetsItsBoxAndTheNextCheckMovesOn)
{
    // Both the 404 and the time-out cases expect exactly this translated text, so the assert first
    // pins that index 46 still holds it.
    const QString noAnswer = VLKGlobal->TM()->MiscString(46);
    ASSERT_TRUE(noAnswer.startsWith(QStringLiteral("The update check failed"))) << noAnswer.toStdString();
    // A plain no-updates reply, trimmed of spaces and CRLF, gives an information box; any other
    // 200 body becomes a Yes/No question whose Yes makes CheckForUpdates return true; a 404 or a
    // reply slower than the limit gives the failure text.
    const struct {
        const char* name;
        int status;
        const char* body;
        double delay;
        QMessageBox::StandardButton answer;
        bool result;
        QMessageBox::Icon icon;
        QString text;
    } cases[] = {
        { "current", 200, "  No Updates Found. \r\n", 0, QMessageBox::Ok, false, QMessageBox::Information,
            QStringLiteral("No Updates Found.") },
        { "newer, Yes", 200, "Version 9.9 is out", 0, QMessageBox::Yes, true, QMessageBox::Question,
            NewVersionQuestion(QStringLiteral("Version 9.9 is out")) },
        { "newer, No", 200, "Version 9.9 is out", 0, QMessageBox::No, false, QMessageBox::Question,
            NewVersionQuestion(QStringLiteral("Version 9.9 is out")) },
        { "not found", 404, "No updates found.", 0, QMessageBox::Ok, false, QMessageBox::Critical, noAnswer },
        { "too late", 200, "Version 9.9 is out", vlktest::kNeverAnswersSeconds, QMessageBox::Ok, false,
            QMessageBox::Critical, noAnswer },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Status, body and delay are what the server sends back for this path.
        QJsonObject answer { { QStringLiteral("status"), c.status },
            { QStringLiteral("body"), QString::fromUtf8(c.body) }, { QStringLiteral("delay"), c.delay } };
        TestWebServer server(QJsonObject { { QStringLiteral("/application_check_updates.php"), answer } });
        ASSERT_TRUE(server.started());
        // A short limit only for the server that never answers; the others get the usual ones.
        OnlineOverride use(server.base(), c.delay > 0 ? 1000 : 0);
        // Zero makes the check due; every case, failure included, must move it to today + 30.
        reg().SetInteger(QStringLiteral("NextUpdateCheck"), 0);
        // Cleared per case so exactly one box is counted.
        boxes.clear();
        boxAnswer = c.answer;

        // While the request runs, the windows keep handling events under the hourglass.
        int ticks = 0;
        bool hourglass = false;
        QTimer ticker;
        // Counting ticks while the request runs shows that events kept being handled, and the flag
        // notes whether the wait cursor was ever up.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            hourglass = hourglass
                || (QApplication::overrideCursor()
                    && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        });
        // The ticker starts only on OK, so it counts only the time of the request.
        whenShown<TUpdateCheckForm>([&ticker](TUpdateCheckForm& f) {
            ticker.start(20);
            f.OKButton->click();
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(TUpdateCheckForm::CheckForUpdates(), c.result);
        // Even the server that never answers must finish within the prompt limit, thanks to the
        // 1000 ms limit set above.
        EXPECT_LT(clock.elapsed(), vlktest::kPromptMs);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, c.icon);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(reg().GetInteger(QStringLiteral("NextUpdateCheck"), -1), today + 30);
        // The override cursor is gone after every outcome, the time-out included.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (c.delay > 0) {
            // A 1000 ms limit with a 20 ms ticker allows about 50 ticks; ten is a floor that still
            // proves events ran during the wait.
            EXPECT_GE(ticks, 10);
            EXPECT_TRUE(hourglass);
        }
    }
}

TEST_F(OnlineWindows, TheProxyDialogStoresWhatWasTypedOnlyOnOK)
{
    reg().SetString(QStringLiteral("ProxyAddress"), QStringLiteral("proxy.example"));
    reg().SetInteger(QStringLiteral("ProxyPort"), 3128);
    // The dialog is filled from the stored address and port, and the password field hides what is
    // typed.
    whenShown<TProxyForm>([](TProxyForm& f) {
        EXPECT_EQ(f.ProxyAddressEdit->text(), QStringLiteral("proxy.example"));
        EXPECT_EQ(f.ProxyPortEdit->Value(), 3128);
        EXPECT_EQ(f.ProxyPasswordNameEdit->echoMode(), QLineEdit::Password);
        f.ProxyUserNameEdit->setText(QStringLiteral("u"));
        // A password full of @, :, / and % must come back from the registry exactly as typed.
        f.ProxyPasswordNameEdit->setText(QStringLiteral("p@ss:w/%"));
        f.ProxyPortEdit->SetValue(8080);
        saveScreenshot(f, QStringLiteral("proxy"));
        f.OKButton->click();
    });
    // Blocks in the dialog until the queued step clicks OK.
    TProxyForm::ChangeProxySettings();
    EXPECT_EQ(reg().GetString(QStringLiteral("ProxyUser")), QStringLiteral("u"));
    EXPECT_EQ(reg().GetString(QStringLiteral("ProxyPassword")), QStringLiteral("p@ss:w/%"));
    EXPECT_EQ(reg().GetInteger(QStringLiteral("ProxyPort"), -1), 8080);

    // Clearing the address and then cancelling must leave the stored address untouched.
    whenShown<TProxyForm>([](TProxyForm& f) {
        f.ProxyAddressEdit->clear();
        f.CancelButton->click();
    });
    TProxyForm::ChangeProxySettings();
    EXPECT_EQ(reg().GetString(QStringLiteral("ProxyAddress")), QStringLiteral("proxy.example"));
}

TEST_F(OnlineWindows, TheSiblingDialogRemembersTheBoxAndOpensTheLinkEachTime)
{
    // One pass with the box checked and one unchecked; ShowGetVLZ ends as the opposite of the box
    // each time.
    for (bool check : { true, false }) {
        whenShown<TGetVLZForm>([check](TGetVLZForm& f) {
            EXPECT_EQ(f.size(), QSize(536, 278));
            EXPECT_EQ(f.HeaderInfoLabel()->text(), TVLKGlobal::GetBaseURL());
            // Escape must leave this dialog open.
            QTest::keyClick(&f, Qt::Key_Escape);
            EXPECT_TRUE(f.isVisible()) << "Escape closed the dialog";
            // Each click on Label3 opens the link, so two clicks must record two equal links.
            QTest::mouseClick(f.Label3, Qt::LeftButton);
            QTest::mouseClick(f.Label3, Qt::LeftButton);
            EXPECT_TRUE(f.isVisible());
            f.DNSACheckBox->setChecked(check);
            if (check)
                saveScreenshot(f, QStringLiteral("sibling-product"));
            f.CloseButton->click();
        });
        opened.clear();
        TGetVLZForm::GetVelkin();
        EXPECT_EQ(reg().GetBoolean(QStringLiteral("ShowGetVLZ")), !check);
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0], opened[1]);
        EXPECT_TRUE(opened[0].query(QUrl::FullyDecoded).contains(QStringLiteral("utm_content=%s&")))
            << opened[0].toString().toStdString();
        EXPECT_TRUE(opened[0].path().endsWith(QStringLiteral("/vlk-landing.html")));
    }
    // After the unchecked pass a new dialog starts with the box unchecked, showing the stored
    // choice is read back.
    TGetVLZForm again;
    EXPECT_FALSE(again.DNSACheckBox->isChecked());
}

TEST_F(DownloadWindows, TheInstallerArrivesInAPrivateFolderAndIsNeverRun)
{
    vlktest::TempDir source;
    vlktest::TempDir temp;
    reg().SetString(QStringLiteral("AS_TempPath"), temp.path());
    // Two million bytes after the two-byte prefix make a 2000002-byte file, the progress maximum
    // and final value expected below.
    const QByteArray payload(2000000, 'x');
    ASSERT_TRUE(vlktest::writeFileBytes(source.file(QStringLiteral("setup.bin")), "MZ" + payload));
    TestWebServer server(QJsonObject { { QString::fromLatin1(OnlineEndpoints::kInstallerPath),
        QJsonObject { { QStringLiteral("file"), source.file(QStringLiteral("setup.bin")) },
            // Late enough for the test to watch the bar from the start.
            { QStringLiteral("delay"), 0.5 },
            { QStringLiteral("type"), QStringLiteral("application/octet-stream") } } } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    // A file of the installer's name planted beside the private folders is never opened.
    ASSERT_TRUE(vlktest::writeFileBytes(temp.file(QStringLiteral("newvlw.exe")), "planted"));

    int maxSeen = -1;
    int valueSeen = -1;
    // Title and bar text are checked once the dialog shows; the connection then keeps the last
    // maximum and value and takes one screenshot as the value first crosses half the maximum.
    whenShown<TProgressForm>([&maxSeen, &valueSeen](TProgressForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Downloading, please wait"));
        EXPECT_EQ(f.Progressbar->text(), QStringLiteral("0%"));
        QObject::connect(f.Progressbar, &QProgressBar::valueChanged, [&maxSeen, &valueSeen, &f](int value) {
            if (valueSeen < f.Progressbar->maximum() / 2 && value >= f.Progressbar->maximum() / 2)
                saveScreenshot(f, QStringLiteral("download-progress"));
            maxSeen = f.Progressbar->maximum();
            valueSeen = value;
        });
    });
    // Blocks in the progress dialog until the transfer ends.
    const DownloadUpdateResult result = TProgressForm::Download(nullptr);
    ASSERT_TRUE(result.succeeded) << result.error.toStdString();
    // The maximum is the full file size, 2000002, and the bar ends on it.
    EXPECT_EQ(maxSeen, 2000002);
    EXPECT_EQ(valueSeen, 2000002);
    // What to do with the installer is the main window's: nothing is opened, nothing run.
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(opened.empty());
    const QString folder = result.folder;
    // The result folder is a new subfolder directly inside AS_TempPath, not that folder itself, so
    // the planted newvlw.exe beside it is neither overwritten nor used.
    EXPECT_NE(QDir(folder).absolutePath(), QDir(temp.path()).absolutePath());
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
    EXPECT_EQ(result.filename, folder + QStringLiteral("/newvlw.exe"));
    // The saved installer matches the served file byte for byte.
    EXPECT_EQ(vlktest::readFileBytes(result.filename), "MZ" + payload);
}

TEST_F(DownloadWindows, AFailureSaysWhyAndOpensNothing)
{
    vlktest::TempDir temp;
    reg().SetString(QStringLiteral("AS_TempPath"), temp.path());
    TestWebServer server(QJsonObject { { QString::fromLatin1(OnlineEndpoints::kInstallerPath),
        QJsonObject { { QStringLiteral("status"), 404 } } } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    ASSERT_TRUE(vlktest::writeFileBytes(temp.file(QStringLiteral("newvlw.exe")), "planted"));

    const DownloadUpdateResult result = TProgressForm::Download(nullptr);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.cancelled);
    // The error text carries the status code, so the user can see why it failed.
    EXPECT_TRUE(result.error.contains(QStringLiteral("404"))) << result.error.toStdString();
    EXPECT_TRUE(opened.empty());
    // After a failure the temp folder holds only the planted file: no partial download or empty
    // private folder is left.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("newvlw.exe") });
}
