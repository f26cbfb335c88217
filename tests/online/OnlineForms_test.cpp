#include "OnlineTestSupport.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/UserFolders.h"
#include "online/GetVLZForm.h"
#include "online/OnlineEndpoints.h"
#include "online/ProgressForm.h"
#include "online/ProxyForm.h"
#include "online/UpdateCheck.h"
#include "online/UpdateCheckForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(VLK_BINARY_DIR "/screenshots/online");
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Runs AStep on the next modal window of type T as soon as it shows; gives up after ten seconds.
template <typename T> void whenShown(std::function<void(T&)> AStep)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, AStep] {
        if (T* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            AStep(*window);
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

void pressKey(QWidget& widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

void clickLabel(QLabel& label)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, label.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&label, &press);
    QCoreApplication::sendEvent(&label, &release);
}

class OnlineWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        run = std::make_unique<ApplicationLifetime>();
        TVLKGlobal::SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        UpdateSchedule::SetClock([] { return QDateTime(QDate(2026, 3, 14), QTime(9, 30)); });
    }
    void TearDown() override
    {
        UpdateSchedule::SetClock(nullptr);
        TVLKGlobal::SetUrlOpener(nullptr);
        run.reset();
    }

    TACRegistryUnit& reg() const { return *VLKGlobal->Reg(); }

    const int today = int(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 14)));
    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> run;
    std::vector<QUrl> opened;
};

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
                EXPECT_EQ(f.AskComboBox->currentIndex(), 0);
                f.SkipRadioButton->click();
                f.OKButton->click();
            },
            7, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reg().SetInteger(QStringLiteral("UpdateCheckInterval"), c.storedInterval);
        reg().SetBoolean(QStringLiteral("AutoCheckForUpdates"), true);
        whenShown<TUpdateCheckForm>(c.answer);
        EXPECT_FALSE(TUpdateCheckForm::CheckForUpdates());
        EXPECT_EQ(reg().GetInteger(QStringLiteral("UpdateCheckInterval"), -1), c.interval);
        EXPECT_EQ(reg().GetBoolean(QStringLiteral("AutoCheckForUpdates")), c.autoCheck);
        EXPECT_EQ(reg().GetInteger(QStringLiteral("NextUpdateCheck"), -1), today + c.interval);
    }
}

TEST_F(OnlineWindows, TheProxyDialogStoresWhatWasTypedOnlyOnOK)
{
    reg().SetString(QStringLiteral("ProxyAddress"), QStringLiteral("proxy.example"));
    reg().SetInteger(QStringLiteral("ProxyPort"), 3128);
    whenShown<TProxyForm>([](TProxyForm& f) {
        EXPECT_EQ(f.ProxyAddressEdit->text(), QStringLiteral("proxy.example"));
        EXPECT_EQ(f.ProxyPortEdit->value(), 3128);
        EXPECT_EQ(f.ProxyPasswordNameEdit->echoMode(), QLineEdit::Password);
        f.ProxyUserNameEdit->setText(QStringLiteral("u"));
        f.ProxyPasswordNameEdit->setText(QStringLiteral("p@ss:w/%"));
        f.ProxyPortEdit->setValue(8080);
        saveScreenshot(f, QStringLiteral("proxy"));
        f.OKButton->click();
    });
    TProxyForm::ChangeProxySettings();
    EXPECT_EQ(reg().GetString(QStringLiteral("ProxyUser")), QStringLiteral("u"));
    EXPECT_EQ(reg().GetString(QStringLiteral("ProxyPassword")), QStringLiteral("p@ss:w/%"));
    EXPECT_EQ(reg().GetInteger(QStringLiteral("ProxyPort"), -1), 8080);

    whenShown<TProxyForm>([](TProxyForm& f) {
        f.ProxyAddressEdit->clear();
        f.CancelButton->click();
    });
    TProxyForm::ChangeProxySettings();
    EXPECT_EQ(reg().GetString(QStringLiteral("ProxyAddress")), QStringLiteral("proxy.example"));
}

TEST_F(OnlineWindows, TheSiblingDialogRemembersTheBoxAndOpensTheLinkEachTime)
{
    for (bool check : { true, false }) {
        whenShown<TGetVLZForm>([check](TGetVLZForm& f) {
            EXPECT_EQ(f.size(), QSize(536, 278));
            EXPECT_EQ(f.HeaderInfoLabel()->text(), TVLKGlobal::GetBaseURL());
            pressKey(f, Qt::Key_Escape);
            EXPECT_TRUE(f.isVisible()) << "Escape closed the dialog";
            clickLabel(*f.Label3);
            clickLabel(*f.Label3);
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
    TGetVLZForm again;
    EXPECT_FALSE(again.DNSACheckBox->isChecked());
}

TEST_F(DownloadWindows, AnInstallerIsShownInItsFolderAndNeverRun)
{
    vlktest::TempDir source;
    vlktest::TempDir temp;
    reg().SetString(QStringLiteral("AS_TempPath"), temp.path());
    const QByteArray payload(2000000, 'x');
    ASSERT_TRUE(vlktest::writeFileBytes(source.file(QStringLiteral("setup.bin")), "MZ" + payload));
    TestWebServer server(QJsonObject { { QString::fromLatin1(OnlineEndpoints::kInstallerPath),
        QJsonObject { { QStringLiteral("file"), source.file(QStringLiteral("setup.bin")) },
            // Late enough for the test to watch the bar from the start.
            { QStringLiteral("delay"), 0.5 }, { QStringLiteral("type"), QStringLiteral("application/octet-stream") } } } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    // A file of the installer's name planted beside the private folders is never opened.
    ASSERT_TRUE(vlktest::writeFileBytes(temp.file(QStringLiteral("newvlw.exe")), "planted"));

    int maxSeen = -1;
    whenShown<TProgressForm>([&maxSeen](TProgressForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Downloading, please wait"));
        QObject::connect(f.Progressbar, &QProgressBar::valueChanged,
            [&maxSeen, &f](int) { maxSeen = f.Progressbar->maximum(); });
    });
    EXPECT_TRUE(TProgressForm::DownloadUpdate(nullptr));
    EXPECT_EQ(maxSeen, 2000002);
    EXPECT_TRUE(VLKGlobal->NeedsRestart());
    ASSERT_EQ(opened.size(), 1u);
    const QString folder = opened[0].toLocalFile();
    EXPECT_NE(QDir(folder).absolutePath(), QDir(temp.path()).absolutePath());
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
    EXPECT_EQ(vlktest::readFileBytes(folder + QStringLiteral("/newvlw.exe")), "MZ" + payload);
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

    QString said;
    whenShown<QMessageBox>([&said](QMessageBox& box) {
        said = box.text();
        box.accept();
    });
    EXPECT_FALSE(TProgressForm::DownloadUpdate(nullptr));
    EXPECT_TRUE(said.contains(QStringLiteral("404"))) << said.toStdString();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(VLKGlobal->NeedsRestart());
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { QStringLiteral("newvlw.exe") });
}
