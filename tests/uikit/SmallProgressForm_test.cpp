/*
 * Exercises the small progress dialog and the resource module through their public calls. The
 * first two tests drive one TSmallProgressForm through SetParams, ShowMarquee, ActivateFilename,
 * UpdateUI and close, and check the bar, labels, title, widths and busy cursor after each step.
 * The order of those steps matters because state such as a hidden bar carries over from one call
 * to the next. The last two tests register a drawing or a theme icon before constructing
 * TResourceDataModule, so the module holds it, and then check the exported PNG files and the theme
 * lookups. The theme test changes the global QIcon settings and puts them back at its end.
 */
#include "uikit/SmallProgressForm.h"
#include "uikit/ElidedLabel.h"
#include "uikit/ResourceDataModule.h"
#include "UiTestSupport.h"

#include "foundation/VLKException.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(SmallProgressForm, SetParamsFollowsItsSteps)
{
    // The form has no parent, so the test owns it and deletes it itself at the end.
    QPointer<TSmallProgressForm> form = new TSmallProgressForm();
    form->setWindowTitle("Before");
    QProgressBar* bar = form->ProgressBar();

    // A new maximum of 10 sets the range to 1..10 with the position at 3, and an empty caption
    // leaves the window title as it was.
    form->SetParams(3, 10, "Scanning", "");
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(form->StaticLabel()->text(), "Scanning");
    EXPECT_EQ(form->windowTitle(), "Before") << "an empty caption keeps the title";

    // The minimum is moved by hand and SetParams is then called with the same maximum of 10, which
    // shows that the range is reset only when the maximum changes.
    bar->setMinimum(0);
    form->SetParams(5, 10, "Same maximum", "Caption");
    EXPECT_EQ(bar->minimum(), 0) << "the same maximum leaves the range alone";
    EXPECT_EQ(bar->value(), 5);
    EXPECT_EQ(form->windowTitle(), "Caption");

    // A negative maximum hides both the bar and the cancel button, and a later positive maximum on
    // its own does not show them again.
    form->SetParams(0, -1, "No bar", "");
    EXPECT_FALSE(bar->isVisibleTo(form));
    EXPECT_FALSE(form->CancelButton()->isVisibleTo(form));
    form->SetParams(1, 20, "Still hidden", "");
    EXPECT_FALSE(bar->isVisibleTo(form)) << "only a marquee brings the bar back";

    // ShowMarquee shows the marquee bar at the width the test expects. The next SetParams then
    // brings back the normal bar and the cancel button and hides the marquee.
    form->ShowMarquee(true);
    EXPECT_EQ(form->MarqueeBar()->width(), 329);
    form->SetParams(2, 20, "Back", "");
    EXPECT_TRUE(bar->isVisibleTo(form));
    EXPECT_TRUE(form->CancelButton()->isVisibleTo(form));
    EXPECT_FALSE(form->MarqueeBar()->isVisibleTo(form));

    // After SetParams(2, 20, ...), UpdateUI rewrites the static label as item 3 of 20, one above
    // the stored position.
    form->UpdateUI();
    EXPECT_EQ(form->StaticLabel()->text(), "Item 3 of 20");
    delete form.data();
}

TEST(SmallProgressForm, FilenameModeWidensTheBarAndClosingFreesTheDialogAndTheCursor)
{
    QPointer<TSmallProgressForm> form = new TSmallProgressForm();
    form->SetParams(0, 4, "Analysing", "");
    // Filename mode is turned on after SetParams with a maximum of 4. The test expects a wider
    // bar, a hidden cancel button and a fixed height of 72.
    form->ActivateFilename(true);
    // The path is longer than the label, so once the dialog is shown the label is expected to cut
    // it with a trailing ellipsis.
    form->FilenameLabel()->setText("/a/very/long/path/that/cannot/fit/into/the/small/label/of/this/dialog/"
                                   "even/when/it/is/wide/enough/for/most/names/track-01.mp3");
    EXPECT_EQ(form->ProgressBar()->width(), 412);
    EXPECT_FALSE(form->CancelButton()->isVisibleTo(form));
    EXPECT_EQ(form->height(), 72);
    // Showing the dialog is expected to set an application override cursor with the wait shape.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_TRUE(form->FilenameLabel()->ShownText().contains(QChar(0x2026)));
    uitest::grabbed(*form, "small-progress");
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Closing must both remove the override cursor and schedule the dialog's deletion. Posted
    // DeferredDelete events are flushed here so that the QPointer can be seen to go null.
    form->close();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor goes with the dialog";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "a closed dialog frees itself";
}

TEST(ResourceDataModule, ExportWritesEverySlotIntoANewNestedFolder)
{
    // The drawing is registered before the module is built, so slot 5 holds a red 12x12 square at
    // (2, 2) in a 16x16 image, which covers the centre pixel (8, 8).
    TResourceDataModule::RegisterDrawing(5, "red square", [](QPainter& p) { p.fillRect(2, 2, 12, 12, Qt::red); });
    TResourceDataModule module;
    EXPECT_EQ(ResourceDataModule, &module);
    EXPECT_EQ(module.SmallPngImageList().Count(), 444);
    vlktest::TempDir dir;
    const QString dest = dir.file("nested/icons");
    // The export creates the missing nested folders and names each file after its slot in four
    // zero-padded digits, for example slot 5 as 0005.png. No 0444.png must appear, because the
    // list runs from 0 to 443.
    module.ExportSmallList(dest);
    // Only slot 5 was drawn, so its centre pixel is opaque while slots 0 and 443 are transparent
    // there.
    for (int i : {0, 5, 443}) {
        const QImage image(QStringLiteral("%1/%2.png").arg(dest).arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_FALSE(image.isNull()) << i;
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(image.pixelColor(8, 8).alpha(), i == 5 ? 255 : 0) << i;
    }
    EXPECT_FALSE(QFileInfo::exists(dest + "/0444.png"));

    // A plain file named blocker stands where a folder is needed, so creating blocker/inside fails
    // and the export throws EVLKException.
    vlktest::writeFileBytes(dir.file("blocker"), "x");
    EXPECT_THROW(module.ExportSmallList(dir.file("blocker/inside")), EVLKException);
}

TEST(ResourceDataModule, ThemeIconsComeFromTheDesktopThemeElseFromTheFallbackTheme)
{
    // The fallback theme is detected by its index file. When it is missing, the test fails if
    // tools are required and is skipped otherwise.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/icons/Adwaita/index.theme"))) {
        if (vlktest::toolsRequired())
            FAIL() << "the fallback icon theme is not installed";
        GTEST_SKIP() << "the fallback icon theme is not installed";
    }
    // Asking once lets the module prepare the search paths before the test adds its own.
    TResourceDataModule::ThemeIcon(QStringLiteral("zoom-in"));
    // The search paths and theme name are saved after that first lookup so they can be restored at
    // the end.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();

    // A desktop theme with one icon of its own, which names no fallback of its own.
    vlktest::TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Desk/16x16/actions"));
    // The index declares a single fixed 16-pixel actions folder and inherits hicolor rather than
    // the fallback theme, so finding zoom-in later shows that the module adds its own fallback.
    vlktest::writeFileBytes(dir.file("Desk/index.theme"),
        "[Icon Theme]\nName=Desk\nInherits=hicolor\nDirectories=16x16/actions\n\n"
        "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.file("Desk/16x16/actions/vlk-own-icon.png")));
    QIcon::setThemeSearchPaths(QStringList(paths) << dir.path());
    QIcon::setThemeName(QStringLiteral("Desk"));

    // Asking for the icon that only Desk holds returns its red image.
    const QImage own = TResourceDataModule::ThemeIcon(QStringLiteral("vlk-own-icon")).pixmap(16, 16).toImage();
    EXPECT_EQ(own.pixelColor(8, 8), QColor(Qt::red)) << "the desktop's theme comes first";
    const QIcon fallback = TResourceDataModule::ThemeIcon(QStringLiteral("zoom-in"));
    ASSERT_FALSE(fallback.isNull()) << "a name the desktop's theme lacks comes from the fallback theme";
    // A name that neither theme holds gives a null icon.
    EXPECT_TRUE(TResourceDataModule::ThemeIcon(QStringLiteral("vlk-no-such-icon")).isNull());

    // A slot holding a theme icon shows it in the list and as a sharp icon at other sizes.
    TResourceDataModule::RegisterThemeIcon(7, QStringLiteral("zoom-in"));
    TResourceDataModule module;
    const QImage slot = module.SmallPngImageList().Image(7);
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += slot.pixelColor(x, y).alpha() > 128;
    EXPECT_GE(opaque, 20);
    EXPECT_EQ(module.SmallPngImageList().Name(7), QStringLiteral("zoom-in"));
    // At 32 pixels the slot icon must be wider than 16, which an icon made only from the list's
    // 16-pixel image would not be.
    EXPECT_GT(TResourceDataModule::SlotIcon(7).pixmap(32, 32).width(), 16) << "not the list's 16-pixel image scaled";

    // The global icon settings are restored so that later tests see the theme as it was.
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(paths);
}
