// Rows in every list the skin paints, in each state a user sees them in (selected, holding the focus
// frame, under the mouse, and all three right after a click), at scale 1 and 1.5: the text must read
// on what is behind it. Pictures go into the build folder for a look by eye.

#include "GridTestSupport.h"
#include "PropertiesTestSupport.h"

#include "app/BrowseForFolderForm.h"
#include "app/FilePropertiesForm.h"
#include "app/SaveWizardTemplateDialogForm.h"
#include "app/TagExaminerFrame.h"
#include "engine/CUEFileReader.h"
#include "support/PictureChecks.h"
#include "uikit/VLZ2010Skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <optional>


namespace {

// Where the text of a cell is drawn, in device pixels of a picture of the view's viewport: the
// cell less its icon and a margin for the focus frame and the painters' borders.
QRect textArea(const QAbstractItemView& AView, const QModelIndex& AIndex, double ARatio)
{
    QRect cell = AView.visualRect(AIndex).adjusted(3, 3, -3, -3);
    if (!AIndex.data(Qt::DecorationRole).isNull())
        cell.setLeft(cell.left() + 22);
    return QRect(QPoint(int(cell.left() * ARatio), int(cell.top() * ARatio)),
        QPoint(int((cell.right() + 1) * ARatio) - 1, int((cell.bottom() + 1) * ARatio) - 1));
}

// The states of a row a user sees, alone and together. Right after a click the row is selected,
// its cell holds the focus frame and the mouse rests on it.
struct RowState {
    const char* name;
    bool selected;
    bool focused;
    bool hovered;
};
const RowState kRowStates[] = {
    { "plain", false, false, false },
    { "selected", true, false, false },
    { "selected-hovered", true, false, true },
    { "selected-focused", true, true, false },
    { "focused", false, true, false },
    { "hovered", false, false, true },
};

// Until the row has stayed in view and in its place for a while: a tree still sorting what it
// loaded moves its rows, and a row that moves between the mouse and the picture shows no state.
void waitUntilSteady(QAbstractItemView& AView, const QPersistentModelIndex& AIndex)
{
    QRect last;
    int still = 0;
    const bool steady = QTest::qWaitFor([&] {
        const QRect now = AView.visualRect(AIndex);
        if (!AView.viewport()->rect().contains(now)) {
            AView.scrollTo(AIndex);
            still = 0;
            return false;
        }
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 10;
    }, vlktest::kGenerousWaitMs);
    ASSERT_TRUE(steady) << "the row stays in view and in its place";
}

// Where the view was last told the mouse rests: a move of the mouse reaches the view as a hover
// event through the event loop.
class HoverSeen final : public QObject {
public:
    explicit HoverSeen(QWidget& AViewport) : m_viewport(AViewport) { AViewport.installEventFilter(this); }
    ~HoverSeen() override { m_viewport.removeEventFilter(this); }
    std::optional<QPoint> at;

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::HoverEnter || AEvent->type() == QEvent::HoverMove)
            at = static_cast<QHoverEvent*>(AEvent)->position().toPoint();
        else if (AEvent->type() == QEvent::HoverLeave)
            at.reset();
        return false;
    }

private:
    QWidget& m_viewport;
};

// A picture of the view with AIndex's row in AState; the clicked state comes from a real click.
QImage showInState(QAbstractItemView& AView, const QPersistentModelIndex& AIndex, const RowState& AState, bool AClick,
    const HoverSeen& AHover)
{
    QWidget* viewport = AView.viewport();
    const auto onTheRow = [&] { return AHover.at && AView.indexAt(*AHover.at) == AIndex; };
    // The mouse leaves the row, and the row its selection and focus.
    QTest::mouseMove(AView.window(), QPoint(AView.window()->width() - 1, AView.window()->height() - 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !onTheRow(); }, vlktest::kGenerousWaitMs)) << "the mouse leaves the row";
    AView.selectionModel()->clearSelection();
    AView.selectionModel()->setCurrentIndex(AIndex, QItemSelectionModel::NoUpdate);
    AView.clearFocus();
    const QPoint centre = AView.visualRect(AIndex).center();
    if (AClick) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
        QTest::mouseMove(viewport, centre);
    } else {
        if (AState.selected)
            AView.selectionModel()->select(AIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (AState.focused)
            AView.setFocus();
        if (AState.hovered)
            QTest::mouseMove(viewport, centre);
    }
    if (AState.hovered) {
        EXPECT_TRUE(QTest::qWaitFor(onTheRow, vlktest::kGenerousWaitMs)) << "the view learns that the mouse rests on the row";
    }
    EXPECT_EQ(AView.visualRect(AIndex).center(), centre) << "the row stays in its place";
    EXPECT_EQ(AView.selectionModel()->isSelected(AIndex), AState.selected);
    EXPECT_EQ(AView.hasFocus() && AView.currentIndex() == AIndex, AState.focused);
    return viewport->grab().toImage();
}

// Shows the row of AIndex in every state, and the clicked row, and checks its text against what
// is behind it.
void expectReadableInEveryState(QAbstractItemView& AView, const QPersistentModelIndex& AIndex, const QString& AName)
{
    ASSERT_TRUE(AIndex.isValid());
    QWidget* window = AView.window();
    window->show();
    window->activateWindow();
    // Focus reaches a view only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, vlktest::kGenerousWaitMs));
    waitUntilSteady(AView, AIndex);
    const HoverSeen hover(*AView.viewport());
    const double ratio = window->devicePixelRatioF();
    QColor plain;
    const RowState clicked { "clicked", true, true, true };
    std::vector<std::pair<RowState, bool>> states;
    for (const RowState& state : kRowStates)
        states.emplace_back(state, false);
    states.emplace_back(clicked, true);
    for (const auto& [state, click] : states) {
        SCOPED_TRACE(std::string(state.name) + " at scale " + std::to_string(ratio));
        const QImage shot = showInState(AView, AIndex, state, click, hover);
        proptest::saveScreenshot(*window, QStringLiteral("row-%1-%2-%3").arg(AName, QLatin1String(state.name)).arg(ratio));
        const vlktest::TextContrast found = vlktest::textContrast(shot, textArea(AView, AIndex, shot.devicePixelRatio()));
        EXPECT_GE(found.inkPixels, 10) << "the row's text shows";
        EXPECT_GE(found.ratio, 4.5) << "text " << found.text.name().toStdString() << " on "
                                    << found.background.name().toStdString();
        // The selection is the skin's pale one, not the platform's dark highlight.
        EXPECT_GT(found.background.lightness(), 160) << found.background.name().toStdString();
        if (!state.selected && !state.focused && !state.hovered) {
            plain = found.background;
        } else if (state.selected || state.hovered) {
            EXPECT_NE(found.background, plain) << "the row shows its state";
        }
    }
}

// Runs the child case AChild at scale 1 and 1.5; the parent itself checks nothing.
void atBothScales(const char* AChild)
{
    for (const double ratio : { 1.0, 1.5 }) {
        SCOPED_TRACE(ratio);
        vlktest::runInScreenChild(QStringLiteral("SelectedRowsChild.") + QLatin1String(AChild), 1366, 768, ratio);
    }
}

// The skin the program runs with, for the length of one test.
class SelectedRowsChild : public gridtest::GridWorld {
protected:
    void SetUp() override
    {
        if (!vlktest::inScreenChild())
            GTEST_SKIP() << "runs in a child at each scale";
        GridWorld::SetUp();
        previousStyle = QApplication::style()->name();
        ASSERT_TRUE(TSkinManager::SetSkin(QString::fromLatin1(TVLZ2010Skin::kSkinName)));
    }
    void TearDown() override
    {
        TVLKGlobal::SetProgramFolder(QString());
        QApplication::setStyle(QStyleFactory::create(previousStyle));
        GridWorld::TearDown();
    }
    QString previousStyle;
};

// Each list in a child at scale 1 and 1.5.
TEST(SelectedRows, TheTrackGridReadsInEveryRowState)
{
    if (!vlktest::inScreenChild())
        atBothScales("TrackGrid");
}

TEST(SelectedRows, TheLanguageListReadsInEveryRowState)
{
    if (!vlktest::inScreenChild())
        atBothScales("LanguageList");
}

TEST(SelectedRows, TheFolderTreeReadsInEveryRowState)
{
    if (!vlktest::inScreenChild())
        atBothScales("FolderTree");
}

TEST(SelectedRows, TheFilePropertiesListsReadInEveryRowState)
{
    if (!vlktest::inScreenChild())
        atBothScales("FilePropertiesLists");
}

TEST_F(SelectedRowsChild, TrackGrid)
{
    TTagEditorFrame frame;
    TVLKMainFormSettings::CreateDefaultColumns(frame);
    frame.resize(900, 300);
    QList<TCUEItem> items;
    for (const char* title : { "Overture", "Finale", "Coda" }) {
        TCUEItem item;
        item.Artist = QStringLiteral("Ensemble");
        item.Title = QString::fromLatin1(title);
        item.Offset = 60.0 * items.size();
        item.SongLength = 60;
        items.append(item);
    }
    frame.AddCUEItems(items, QStringLiteral("Album"));
    const int title = frame.FindColumnByField(QStringLiteral("cn_title"));
    ASSERT_GE(title, 0);
    expectReadableInEveryState(*frame.VST(), frame.Model()->index(1, title), QStringLiteral("track-grid"));
}

TEST_F(SelectedRowsChild, LanguageList)
{
    QTemporaryDir program;
    TVLKGlobal::SetProgramFolder(program.path() + QLatin1Char('/'));
    QDir(program.path()).mkpath(QStringLiteral("Languages"));
    for (const char* language : { "Deutsch", "English", "Fran\xC3\xA7" "ais" }) {
        QFile f(program.path() + QStringLiteral("/Languages/") + QString::fromUtf8(language) + QStringLiteral(".xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<language><metadata><name>n</name><author>a</author><language>") + language
            + "</language></metadata></language>");
    }
    {
        TSaveWizardTemplateDialogForm dialog(nullptr, TTemplateType::ttTranslation, QString());
        QTreeWidget* list = dialog.TemplatesListView;
        ASSERT_EQ(list->topLevelItemCount(), 3);
        expectReadableInEveryState(*list, list->model()->index(1, 0), QStringLiteral("language-list"));
    }
}

TEST_F(SelectedRowsChild, FolderTree)
{
    vlktest::TempDir dir;
    const QString deep = dir.path() + QStringLiteral("/Music/Classical");
    ASSERT_TRUE(QDir().mkpath(deep));
    QStringList loaded;
    TBrowseForFolderForm form;
    // The tree lists the temporary folder, where other programs make and remove folders at any
    // time: the rows above the one shown would move under the mouse. What it listed stays put.
    form.Model()->setOption(QFileSystemModel::DontWatchForChanges);
    QObject::connect(form.Model(), &QFileSystemModel::directoryLoaded, &form,
        [&loaded](const QString& APath) { loaded.append(QDir::cleanPath(APath)); });
    form.BrowseTo(deep);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.SelectedPath() == deep; }, vlktest::kGenerousWaitMs));
    // Every folder on the way is listed whole, else its rows still come in above the one shown.
    QStringList onTheWay;
    for (QString folder = QFileInfo(deep).path(); !onTheWay.contains(folder); folder = QFileInfo(folder).path())
        onTheWay.append(folder);
    const auto notLoaded = [&] {
        QStringList missing;
        for (const QString& folder : std::as_const(onTheWay))
            if (!loaded.contains(folder))
                missing.append(folder);
        return missing;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return notLoaded().isEmpty(); }, vlktest::kGenerousWaitMs))
        << "not loaded: " << notLoaded().join(QStringLiteral(", ")).toStdString();
    expectReadableInEveryState(*form.VET(), form.VET()->currentIndex(), QStringLiteral("folder-tree"));
}

TEST_F(SelectedRowsChild, FilePropertiesLists)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    TFilePropertiesForm form;
    form.Populate(folder + QStringLiteral("tone.mp3"));
    const auto showPageOf = [&form](QWidget* AList) {
        for (int i = 0; i < form.PageControl()->count(); ++i)
            if (form.PageControl()->widget(i)->isAncestorOf(AList))
                form.PageControl()->setCurrentIndex(i);
    };
    QTreeWidget* frames = form.TagExaminerFrame()->VST();
    ASSERT_GT(frames->topLevelItemCount(), 0);
    showPageOf(frames);
    // A frame's content: the first column holds the tree's branches.
    QModelIndex content;
    for (QTreeWidgetItemIterator it(frames); *it && !content.isValid(); ++it)
        if (!(*it)->text(1).isEmpty()) {
            frames->expandItem((*it)->parent());
            content = frames->model()->index(frames->indexFromItem(*it).row(), 1, frames->indexFromItem(*it).parent());
        }
    expectReadableInEveryState(*frames, content, QStringLiteral("tag-frames"));

    QTreeWidget* pictures = form.PictureList();
    ASSERT_GT(pictures->topLevelItemCount(), 0);
    showPageOf(pictures);
    expectReadableInEveryState(*pictures, pictures->model()->index(0, 1), QStringLiteral("pictures"));
}

} // namespace
