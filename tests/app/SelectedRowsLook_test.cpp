// Selected rows in every list the skin paints, as a user sees them: the text of the selected row
// must read on the skin's pale selection. Pictures go into the build folder for a look by eye.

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
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>


namespace {

// Where the text of a cell is drawn, in device pixels of a picture of the view's viewport: the
// cell less its icon and a margin for the focus frame and the painters' borders.
QRect selectedTextArea(const QAbstractItemView& AView, const QModelIndex& AIndex, double ARatio)
{
    QRect cell = AView.visualRect(AIndex).adjusted(3, 3, -3, -3);
    if (!AIndex.data(Qt::DecorationRole).isNull())
        cell.setLeft(cell.left() + 22);
    return QRect(QPoint(int(cell.left() * ARatio), int(cell.top() * ARatio)),
        QPoint(int((cell.right() + 1) * ARatio) - 1, int((cell.bottom() + 1) * ARatio) - 1));
}

// Selects the row of AIndex as a user's click does, shows it, and checks the text against the
// selection behind it.
void expectReadableSelection(QAbstractItemView& AView, const QModelIndex& AIndex, const QString& AName)
{
    ASSERT_TRUE(AIndex.isValid());
    QWidget* window = AView.window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    AView.setFocus();
    AView.setCurrentIndex(AIndex);
    AView.selectionModel()->select(AIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A tree still loading its folders moves its rows: wait until the row stays in view.
    int steady = 0;
    for (int i = 0; i < 250 && steady < 5; ++i) {
        AView.scrollTo(AIndex);
        QTest::qWait(20);
        steady = AView.viewport()->rect().contains(AView.visualRect(AIndex)) ? steady + 1 : 0;
    }
    ASSERT_GE(steady, 5) << "the selected row stays in view";
    ASSERT_TRUE(AView.selectionModel()->isSelected(AIndex));
    proptest::saveScreenshot(*window, QStringLiteral("selected-row-") + AName);
    const QImage shot = AView.viewport()->grab().toImage();
    const vlktest::TextContrast found = vlktest::textContrast(shot, selectedTextArea(AView, AIndex, shot.devicePixelRatio()));
    EXPECT_GE(found.inkPixels, 10) << "the selected row's text shows";
    EXPECT_GE(found.ratio, 4.5) << "text " << found.text.name().toStdString() << " on "
                                << found.background.name().toStdString();
    // The selection is the skin's pale one, not the platform's dark highlight.
    EXPECT_GT(found.background.lightness(), 160) << found.background.name().toStdString();
}

// The skin the program runs with, for the length of one test.
class SelectedRows : public gridtest::GridWorld {
protected:
    void SetUp() override
    {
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

TEST_F(SelectedRows, TheTrackGridWritesTheSelectedRowDark)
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
    expectReadableSelection(*frame.VST(), frame.Model()->index(1, title), QStringLiteral("track-grid"));
}

TEST_F(SelectedRows, TheLanguageListWritesTheSelectedRowDark)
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
        expectReadableSelection(*list, list->model()->index(1, 0), QStringLiteral("language-list"));
    }
}

TEST_F(SelectedRows, TheFolderTreeWritesTheSelectedFolderDark)
{
    vlktest::TempDir dir;
    const QString deep = dir.path() + QStringLiteral("/Music/Classical");
    ASSERT_TRUE(QDir().mkpath(deep));
    TBrowseForFolderForm form;
    form.BrowseTo(deep);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.SelectedPath() == deep; }, 10000));
    expectReadableSelection(*form.VET(), form.VET()->currentIndex(), QStringLiteral("folder-tree"));
}

TEST_F(SelectedRows, TheFilePropertiesListsWriteTheSelectedRowDark)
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
    expectReadableSelection(*frames, content, QStringLiteral("tag-frames"));

    QTreeWidget* pictures = form.PictureList();
    ASSERT_GT(pictures->topLevelItemCount(), 0);
    showPageOf(pictures);
    expectReadableSelection(*pictures, pictures->model()->index(0, 1), QStringLiteral("pictures"));
}

} // namespace
