/*
 * Tests the options dialog. The fixture points the program folder at a temporary folder holding
 * two language files, and swaps in an update check that counts its calls and returns a chosen
 * answer. configure() opens the modal dialog and lets a lambda act on it from a zero-delay timer,
 * so tests read the registry only after ConfigureOptions returns. The tests cover what OK stores
 * in the registry and in the options file, and what Cancel and a language change leave alone. They
 * also cover the update choice and the discount link, and, in a screen child at two scales, that
 * no label's text is cut.
 */
#include "GridTestSupport.h"

#include "app/VLKOptionsForm.h"
#include "foundation/ACRegistryUnit.h"
#include "support/test_support.h"
#include "uikit/VLZ2010Skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

class Options : public gridtest::GridWorld {
protected:
    void SetUp() override
    {
        GridWorld::SetUp();
        TVLKGlobal::SetProgramFolder(program.path() + QLatin1Char('/'));
        // The dialog and the language picker list the files in this folder: native.xml names
        // itself "English" and Test.xml "Testish".
        QDir(program.path()).mkpath(QStringLiteral("Languages"));
        write(QStringLiteral("native.xml"), "English");
        write(QStringLiteral("Test.xml"), "Testish");
        // The old check is kept so TearDown can put it back; installUpdate stands for the user's
        // answer, and updateChecks counts the calls.
        previousCheck = TVLKOptionsForm::SetUpdateCheck([this](QWidget*) {
            ++updateChecks;
            return installUpdate;
        });
    }
    void TearDown() override
    {
        // Restores the global check and program folder so later tests see neither the lambda
        // capturing this fixture nor a deleted temporary folder.
        TVLKOptionsForm::SetUpdateCheck(previousCheck);
        TVLKGlobal::SetProgramFolder(QString());
        GridWorld::TearDown();
    }
    void write(const QString& AName, const char* ALanguage)
    {
        QFile f(language(AName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A minimal language file: the text of metadata/language is the name that the label and
        // the picker show.
        f.write(QByteArray("<language><metadata><name>n</name><author>a</author><language>") + ALanguage
            + "</language></metadata></language>");
    }
    QString language(const QString& AName) const { return program.path() + QStringLiteral("/Languages/") + AName; }
    QString get(const char* AKey) const { return VLKGlobal->Reg()->GetString(QString::fromLatin1(AKey)); }

    // Runs the dialog; AAct works on it while it is open.
    bool configure(std::function<void(TVLKOptionsForm&)> AAct, bool* ADownload = nullptr)
    {
        // A zero-delay timer fires only once ConfigureOptions has entered the dialog's own event
        // loop, so the dialog is then the active modal widget; capturing by reference holds
        // because configure blocks until it returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TVLKOptionsForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            AAct(*dialog);
            // Without this, a dialog that AAct left open would keep ConfigureOptions from ever
            // returning.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Returns true only when OK closed the dialog; ADownload, when given, receives whether an
        // update was chosen.
        return TVLKOptionsForm::ConfigureOptions(ADownload);
    }

    QTemporaryDir program;
    TVLKOptionsForm::UpdateCheck previousCheck;
    int updateChecks = 0;
    bool installUpdate = false;
};

TEST_F(Options, OkStoresAllThreeAndTheFileHoldsThem)
{
    QString shownLanguage;
    const bool ok = configure([&](TVLKOptionsForm& ADialog) {
        shownLanguage = ADialog.ActiveLanguageLabel->text();
        ADialog.CharCapEdit->setText(QStringLiteral("-."));
        ADialog.WordsMemo->setPlainText(QStringLiteral("a\nb"));
        ADialog.TempPathEdit->setText(QStringLiteral("/tmp/x/"));
        // A picture of the filled-in dialog, for a person to look at.
        ADialog.grab().save(QStringLiteral(VLK_BINARY_DIR "/options-dialog.png"));
        ADialog.OKButton->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shownLanguage, QStringLiteral("English")) << "no active language: the native file's name";
    EXPECT_EQ(get("AS_WordCapitalization"), QStringLiteral("a|b"));
    EXPECT_EQ(get("AS_CharCapitalization"), QStringLiteral("-."));
    EXPECT_EQ(get("AS_TempPath"), QStringLiteral("/tmp/x/"));

    // The context writes "Options.dat" when it ends; the file must hold what OK stored.
    lifetime.reset();
    // The file check needs xmllint; the registry checks above run without it.
    VLK_REQUIRE_TOOL(QStringLiteral("xmllint"));
    for (const auto& [key, expected] : { std::pair { "AS_WordCapitalization", "a|b" },
             std::pair { "AS_CharCapitalization", "-." }, std::pair { "AS_TempPath", "/tmp/x/" } }) {
        // string(//item[@name='AS_TempPath']) prints that item's text, for example "/tmp/x/";
        // trimmed() drops any line end xmllint adds.
        const auto r = vlktest::runTool(QStringLiteral("xmllint"),
            { QStringLiteral("--xpath"), QStringLiteral("string(//item[@name='%1'])").arg(QLatin1String(key)),
                TVLKGlobal::OptionsFilename() });
        EXPECT_EQ(r.exitCode, 0) << key;
        EXPECT_EQ(r.out.trimmed(), QByteArray(expected)) << key;
    }
}

TEST_F(Options, ShowsTheActiveLanguageOrTheNativeOne)
{
    // An existing active file shows its own name, while no active file or a deleted one falls back
    // to the native file's name.
    const struct {
        QString active;
        const char* shown;
    } cases[] = {
        { language(QStringLiteral("Test.xml")), "Testish" }, { QString(), "English" },
        { program.path() + QStringLiteral("/Languages/gone.xml"), "English" }, // a file deleted since
    };
    for (const auto& c : cases) {
        VLKGlobal->Reg()->SetString(QStringLiteral("ActiveLanguage"), c.active);
        QString shown;
        configure([&](TVLKOptionsForm& ADialog) { shown = ADialog.ActiveLanguageLabel->text(); });
        EXPECT_EQ(shown, QLatin1String(c.shown)) << c.active.toStdString();
    }
}

TEST_F(Options, MemoShowsTheStoredWordsOneALine)
{
    // Each "|" becomes a line break in the memo, so "DJ|MC|" shows as "DJ\nMC\n", and OK joins the
    // lines back with "|".
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_WordCapitalization"), QStringLiteral("DJ|MC|"));
    QString memo;
    configure([&](TVLKOptionsForm& ADialog) {
        memo = ADialog.WordsMemo->toPlainText();
        ADialog.OKButton->click();
    });
    EXPECT_EQ(memo, QStringLiteral("DJ\nMC\n"));
    EXPECT_EQ(get("AS_WordCapitalization"), QStringLiteral("DJ|MC|")) << "a trailing line break stays a trailing |";

    // Text pasted from elsewhere may bring CR LF breaks: one "|" each, no stray CR.
    configure([](TVLKOptionsForm& ADialog) {
        ADialog.WordsMemo->setPlainText(QStringLiteral("DJ\r\nMC\r\nUK"));
        ADialog.OKButton->click();
    });
    EXPECT_EQ(get("AS_WordCapitalization"), QStringLiteral("DJ|MC|UK"));
}

TEST_F(Options, CancelStoresNothing)
{
    const QStringList keys { QStringLiteral("AS_CharCapitalization"), QStringLiteral("AS_WordCapitalization"),
        QStringLiteral("AS_TempPath") };
    QStringList before;
    // The values are compared before and after, so the test holds whatever the fixture stored.
    for (const QString& key : keys)
        before << VLKGlobal->Reg()->GetString(key);
    EXPECT_FALSE(configure([](TVLKOptionsForm& ADialog) {
        ADialog.CharCapEdit->setText(QStringLiteral("x"));
        ADialog.WordsMemo->setPlainText(QStringLiteral("y\nz"));
        ADialog.TempPathEdit->setText(QStringLiteral("/elsewhere/"));
        ADialog.CancelButton->click();
    }));
    QStringList after;
    for (const QString& key : keys)
        after << VLKGlobal->Reg()->GetString(key);
    EXPECT_EQ(after, before);
}

TEST_F(Options, LanguageChangeStoresOnlyTheLanguageAndAsksForARestart)
{
    VLKGlobal->Reg()->SetString(QStringLiteral("ActiveLanguage"), language(QStringLiteral("native.xml")));
    const QString before = get("AS_CharCapitalization");
    QString shownLanguage;
    const bool ok = configure([&](TVLKOptionsForm& ADialog) {
        shownLanguage = ADialog.ActiveLanguageLabel->text();
        ADialog.CharCapEdit->setText(QStringLiteral("lost"));
        // Queued before Button1 is clicked, this timer runs once the language picker's own modal
        // loop has started.
        QTimer::singleShot(0, [] {
            auto* picker = QApplication::activeModalWidget();
            ASSERT_TRUE(picker);
            auto* list = picker->findChild<QTreeWidget*>(QStringLiteral("TemplatesListView"));
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == QLatin1String("Testish"))
                    list->setCurrentItem(list->topLevelItem(i));
            // Picking a language closes the options dialog without storing its edits, so the
            // "lost" edit stays out of the registry.
            picker->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        });
        ADialog.Button1->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(shownLanguage, QStringLiteral("English"));
    EXPECT_EQ(get("ActiveLanguage"), language(QStringLiteral("Test.xml")));
    EXPECT_TRUE(VLKGlobal->NeedsRestart());
    EXPECT_EQ(get("AS_CharCapitalization"), before);
    // Clears the global flag so later tests do not start with a restart pending.
    VLKGlobal->SetNeedsRestart(false);
}

TEST_F(Options, UpdateChoiceClosesTheDialogWithoutDownloading)
{
    // Starts true so the check shows that ConfigureOptions sets it to false.
    bool download = true;
    EXPECT_FALSE(configure([](TVLKOptionsForm& ADialog) { ADialog.CheckForUpdatesButton->click(); }, &download));
    EXPECT_EQ(updateChecks, 1);
    EXPECT_FALSE(download) << "no newer version chosen: the dialog stays until closed";

    // The check now reports that the user chose an update: the dialog closes itself,
    // ConfigureOptions still returns false, and download turns true.
    installUpdate = true;
    bool closedByCheck = false;
    EXPECT_FALSE(configure(
        [&](TVLKOptionsForm& ADialog) {
            ADialog.CheckForUpdatesButton->click();
            // Read straight after the click, before configure's own reject could close the dialog.
            closedByCheck = !ADialog.isVisible();
        },
        &download));
    EXPECT_TRUE(closedByCheck);
    EXPECT_TRUE(download) << "the caller hands over to the update after its own closing";
}

TEST_F(Options, DiscountLinkGoesThroughTheOpener)
{
    QStringList opened;
    // Records each URL instead of opening it; the default opener is put back before asserting, so
    // a failed assertion cannot leave the recorder set.
    TVLKGlobal::SetUrlOpener([&](const QUrl& AUrl) {
        opened << AUrl.toString();
        return true;
    });
    configure([](TVLKOptionsForm& ADialog) { ADialog.Label6Click(); });
    TVLKGlobal::SetUrlOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(TVLKGlobal::GetDiscountURL()).toString());
}

// The pixels that the label's text adds to the label, in device pixels of a picture of the label.
QRect textInk(QLabel& ALabel)
{
    // Both pictures are in RGB32, so pixel() compares like with like; pixels that differ with and
    // without the text are its ink, and their union is its bounding box.
    const QImage with = ALabel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString text = ALabel.text();
    ALabel.setText(QString());
    const QImage without = ALabel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Restores the text, so the label reads the same after the measurement.
    ALabel.setText(text);
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Every label of the window, the header's title and description among them, in the skin at scale
// 1 and 1.5: the whole text shows, the descenders of "p" and "g" too.
TEST_F(Options, EveryLabelShowsItsWholeText)
{
    // The parent only starts a child per scale, so the child itself skips this case.
    if (vlktest::inScreenChild())
        GTEST_SKIP();
    for (const double ratio : { 1.0, 1.5 }) {
        SCOPED_TRACE(ratio);
        // Each child runs OptionsLookChild.Labels on a 1366 by 768 screen at the given scale.
        vlktest::runInScreenChild(QStringLiteral("OptionsLookChild.Labels"), 1366, 768, ratio);
    }
}

class OptionsLookChild : public Options { };

TEST_F(OptionsLookChild, Labels)
{
    if (!vlktest::inScreenChild())
        GTEST_SKIP() << "runs in a child at each scale";
    // SetSkin changes the application style; it is put back at the end so other tests keep theirs.
    const QString previousStyle = QApplication::style()->name();
    ASSERT_TRUE(TSkinManager::SetSkin(QString::fromLatin1(TVLZ2010Skin::kSkinName)));
    configure([](TVLKOptionsForm& dialog) {
        // Grabbing before the window is exposed would measure a dialog that is not laid out yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const double ratio = dialog.devicePixelRatioF();
        dialog.grab().save(QStringLiteral(VLK_BINARY_DIR "/screenshots/app/options-%1.png").arg(ratio));
        int checked = 0;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
            const QRect laidOut = textInk(*label);
            // The same label with room to spare above and below.
            const QSize size = label->size(), least = label->minimumSize(), most = label->maximumSize();
            label->setMinimumSize(0, 0);
            label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            label->resize(size.width(), size.height() + 40);
            const QRect whole = textInk(*label);
            label->setMinimumSize(least);
            label->setMaximumSize(most);
            label->resize(size);
            ASSERT_FALSE(whole.isEmpty());
            // A cut text has less ink height in its laid-out size: say 11 pixels against 14 with
            // room to spare; the message divides by ratio to give the ink height in the label's
            // own pixels.
            EXPECT_EQ(laidOut.height(), whole.height())
                << "the text is cut: " << size.height() << " pixels high for ink " << whole.height() / ratio << " high";
            ++checked;
        }
        // At least 8 labels must have been measured, so a dialog with nothing visible cannot pass.
        EXPECT_GE(checked, 8);
    });
    QApplication::setStyle(QStyleFactory::create(previousStyle));
}

} // namespace
