/*
 * Tests for a tree view that draws clickable buttons in some cells. A fixture gives the button
 * tree and a plain QTreeView the same 3 x 3 model and the same 80-pixel columns. Its callback puts
 * a 40-pixel button only in column 2. The tests drive the mouse with QTest: they count
 * buttonClicked signals through press, move and release sequences, and compare pixels of the
 * button tree against the plain tree.
 */
#include "uikit/VirtualButtonTree.h"
#include "UiTestSupport.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using uitest::hexAt;

namespace {

// Three rows, three columns; only column 2 holds a button, the left 40 pixels of the cell.
struct ButtonTreeFixture {
    // Both views share this model; it must outlive them, which member order guarantees.
    QStandardItemModel model{3, 3};
    TVirtualButtonTree tree;
    QTreeView plain;
    ButtonTreeFixture()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        // The cast lets both views go in one initializer list of QTreeView pointers.
        for (QTreeView* view : {static_cast<QTreeView*>(&tree), &plain}) {
            view->setModel(&model);
            view->setRootIsDecorated(false);
            view->header()->resizeSection(0, 80);
            view->header()->resizeSection(1, 80);
            // Three 80-pixel sections, so column 2 starts at x 160.
            view->header()->resizeSection(2, 80);
            view->resize(300, 150);
        }
        // The callback narrows the cell rectangle to 40 pixels and marks a button only on valid
        // nodes in column 2.
        tree.SetOnGetButtonInfo([](const QModelIndex& node, int column, QRect& rect, bool& has, QString& caption) {
            if (!node.isValid() || column != 2)
                return;
            rect.setWidth(40);
            has = true;
            caption = "Go";
        });
    }
    QPoint buttonCentre(int row) const
    {
        const QRect cell = tree.visualRect(model.index(row, 2));
        // 20 pixels in is the middle of the 40-pixel button.
        return QPoint(cell.left() + 20, cell.center().y());
    }
};

} // namespace

TEST(VirtualButtonTree, PressAndReleaseOnAButtonClicksOnceAndMovingOffCancels)
{
    ButtonTreeFixture f;
    f.tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.tree));
    QWidget* viewport = f.tree.viewport();
    QSignalSpy clicks(&f.tree, &TVirtualButtonTree::buttonClicked);

    // The pointer is moved before the press so the button is hot, as it would be for a real user.
    QTest::mouseMove(viewport, f.buttonCentre(1));
    QTest::mousePress(viewport, Qt::LeftButton, {}, f.buttonCentre(1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, f.buttonCentre(1));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 2);

    QTest::mouseMove(viewport, f.buttonCentre(0));
    QTest::mousePress(viewport, Qt::LeftButton, {}, f.buttonCentre(0));
    const QPoint elsewhere = f.tree.visualRect(f.model.index(0, 0)).center();
    QTest::mouseMove(viewport, elsewhere);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, elsewhere);
    // A press on a button that is released elsewhere emits nothing.
    EXPECT_EQ(clicks.count(), 1) << "released after moving off: nothing";

    // A press outside any button still counts once the pointer reaches one before the release.
    QTest::mousePress(viewport, Qt::LeftButton, {}, elsewhere);
    QTest::mouseMove(viewport, f.buttonCentre(2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, f.buttonCentre(2));
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(0).value<QModelIndex>().row(), 2);

    // 60 pixels into the cell lies past the 40-pixel button.
    QTest::mouseMove(viewport, f.tree.visualRect(f.model.index(2, 2)).topLeft() + QPoint(60, 5));
    EXPECT_FALSE(f.tree.NodeClicked().Node.isValid()) << "the cell right of the 40-pixel button is no button";
}

TEST(VirtualButtonTree, ButtonUnderThePointerIsRedAndOtherCellsArePlain)
{
    ButtonTreeFixture f;
    f.tree.show();
    f.plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.tree));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.plain));
    QTest::mouseMove(f.tree.viewport(), f.buttonCentre(1));
    const QImage withButtons = uitest::grabbed(*f.tree.viewport(), "button-tree-hot");
    const QImage plain = f.plain.viewport()->grab().toImage();

    const QRect hot = f.tree.visualRect(f.model.index(1, 2));
    EXPECT_EQ(hexAt(withButtons, hot.left() + 2, hot.bottom() - 1), "#FF0000");
    const QRect other = f.tree.visualRect(f.model.index(0, 2));
    EXPECT_NE(hexAt(withButtons, other.left() + 2, other.bottom() - 1), "#FF0000");
    // The first 160 pixels are columns 0 and 1, which must match the plain tree pixel for pixel.
    EXPECT_EQ(withButtons.copy(0, 0, 160, withButtons.height()), plain.copy(0, 0, 160, plain.height()))
        << "columns without buttons look as a plain tree draws them";
}
