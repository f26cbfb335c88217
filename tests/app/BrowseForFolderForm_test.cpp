/*
 * Tests the folder picker TBrowseForFolderForm. It covers the trailing-slash helper, selecting a
 * deep initial folder, falling back to the nearest existing parent, the typed custom folder and
 * Cancel in the static SelectFolder, numbering and renaming a new folder, and a folder without
 * permissions. Modal runs go through proptest::onNextModal, whose callback drives the dialog
 * before SelectFolder returns. Because the tree selects its target only as folders load, every
 * check of the selection polls with waitForSelection instead of reading it once.
 */
#include "app/BrowseForFolderForm.h"
#include "PropertiesTestSupport.h"

#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Waits until the picker has selected a folder (it expands level by level as folders load).
bool waitForSelection(TBrowseForFolderForm& AForm, const QString& AExpected)
{
    // Returns false on timeout; some callers assert the result and others go on to compare
    // SelectedPath themselves.
    return QTest::qWaitFor([&] { return AForm.SelectedPath() == AExpected; }, vlktest::kGenerousWaitMs);
}

} // namespace

TEST(BrowseForFolderForm, TrailingSlash)
{
    const struct {
        const char* in;
        // Runs of slashes collapse to one, root stays a single slash, and an empty string stays
        // empty.
        const char* out;
    } cases[] = { { "/", "/" }, { "/tmp", "/tmp/" }, { "/tmp/", "/tmp/" }, { "/tmp//", "/tmp/" }, { "", "" }, { "//", "/" } };
    for (const auto& c : cases)
        EXPECT_EQ(WithOneTrailingSlash(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(BrowseForFolderForm, SelectsTheInitialFolderAndReturnsItWithOneSlash)
{
    vlktest::TempDir dir;
    const QString deep = dir.path() + QStringLiteral("/a/b/c");
    ASSERT_TRUE(QDir().mkpath(deep));
    QString result;
    QString selected;
    proptest::onNextModal<TBrowseForFolderForm>([&](TBrowseForFolderForm& f) {
        // The wait result is ignored here, and the EXPECT_EQ on selected below reports a timeout.
        waitForSelection(f, deep);
        selected = f.SelectedPath();
        proptest::saveScreenshot(f, QStringLiteral("folder-picker"));
        f.OKButton()->click();
    });
    // The initial folder goes in with a slash, is selected without it, and comes back with exactly
    // one.
    EXPECT_TRUE(TBrowseForFolderForm::SelectFolder(deep + QLatin1Char('/'), result, true, false));
    EXPECT_EQ(selected, deep);
    EXPECT_EQ(result, deep + QLatin1Char('/'));
}

TEST(BrowseForFolderForm, MissingInitialFolderSelectsItsNearestParent)
{
    vlktest::TempDir dir;
    TBrowseForFolderForm form;
    // Neither gone nor deeper exists, so the picker climbs back to the temporary folder itself.
    form.BrowseTo(dir.path() + QStringLiteral("/gone/deeper"));
    EXPECT_TRUE(waitForSelection(form, dir.path()));
}

TEST(BrowseForFolderForm, TypedCustomFolderWinsAndCancelGivesNothing)
{
    vlktest::TempDir dir;
    QString result = QStringLiteral("stale");
    proptest::onNextModal<TBrowseForFolderForm>([&](TBrowseForFolderForm& f) {
        EXPECT_TRUE(f.CustomFolderPanel()->isVisibleTo(&f));
        // The typed path does not exist and is still returned unchecked, with a trailing slash
        // added.
        f.CustomEdit()->setText(QStringLiteral("/not/checked"));
        f.OKButton()->click();
    });
    // With the last argument true, the custom-folder panel is visible, as the callback asserts.
    EXPECT_TRUE(TBrowseForFolderForm::SelectFolder(dir.path(), result, true, true));
    EXPECT_EQ(result, QStringLiteral("/not/checked/"));

    proptest::onNextModal<TBrowseForFolderForm>([&](TBrowseForFolderForm& f) { f.CancelButton()->click(); });
    // Cancel gives false and clears result, which still holds "/not/checked/" from the previous
    // call.
    EXPECT_FALSE(TBrowseForFolderForm::SelectFolder(dir.path(), result, true, false));
    EXPECT_TRUE(result.isEmpty());
}

TEST(BrowseForFolderForm, NewFolderIsNumberedWhenTakenAndOpenedForRenaming)
{
    vlktest::TempDir dir;
    // Taking the name "New Folder" first forces the new folder to be numbered "(2)".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("New Folder")));
    TBrowseForFolderForm form;
    form.show();
    form.BrowseTo(dir.path());
    ASSERT_TRUE(waitForSelection(form, dir.path()));
    form.NewButtonClick();
    const QString created = dir.path() + QStringLiteral("/New Folder (2)");
    EXPECT_TRUE(QFileInfo(created).isDir());
    EXPECT_EQ(form.SelectedPath(), created);
    // The in-place editor sits on the new row, its name selected for typing over.
    auto* line = form.VET()->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("New Folder (2)"));
    line->setText(QStringLiteral("Renamed"));
    // Return commits the edit, and the rename reaches the disk later, so the test polls for it.
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(dir.path() + QStringLiteral("/Renamed")).isDir(); }, vlktest::kGenerousWaitMs));
}

TEST(BrowseForFolderForm, UnreadableFolderIsShownButNotEntered)
{
    // Root ignores permission bits, so mode 0 would not keep it out of the folder.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    vlktest::TempDir dir;
    const QString locked = dir.path() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked + QStringLiteral("/inside")));
    // Mode 0 makes "inside" unreachable, so the selection should stop at the locked folder itself.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    TBrowseForFolderForm form;
    form.BrowseTo(locked + QStringLiteral("/inside"));
    EXPECT_TRUE(waitForSelection(form, locked));
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}
