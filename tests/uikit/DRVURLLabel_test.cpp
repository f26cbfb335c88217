/*
 * Checks the link label's hover look and its click path. Enter and leave events are sent straight
 * to the label, and slots on mouseEntered and mouseLeft read the font colour at the moment each
 * signal fires. The click test binds a QAction whose trigger hands an address to a replaced URL
 * opener, then counts clicks and recorded addresses.
 */
#include "uikit/DRVURLLabel.h"
#include "UiTestSupport.h"

#include "foundation/VLKGlobal.h"

#include <QAction>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vlk::ui;

namespace {

// Sends the enter event synchronously at local point (2, 2), with the global point mapped from the
// widget, so the label has reacted by the time this returns and no real pointer is needed.
void enter(QWidget& w)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&w, &event);
}

// A bare Leave event carries no position, so none is built.
void leave(QWidget& w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&w, &event);
}

} // namespace

TEST(DRVURLLabel, HoverLookComesAndGoesAfterTheEvents)
{
    TDRVURLLabel label;
    label.setText("Open the report");
    label.resize(150, 20);
    EXPECT_EQ(label.FontColor(), clBlue);
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    uitest::grabbed(label, "link-label-normal");

    // The slots record FontColor when the signal fires, which shows whether the signal comes
    // before or after the look changes.
    TColor colourSeenOnEnter = clNone;
    QObject::connect(&label, &TDRVURLLabel::mouseEntered, [&] { colourSeenOnEnter = label.FontColor(); });
    TColor colourSeenOnLeave = clNone;
    QObject::connect(&label, &TDRVURLLabel::mouseLeft, [&] { colourSeenOnLeave = label.FontColor(); });

    enter(label);
    EXPECT_EQ(colourSeenOnEnter, clBlue) << "the enter event runs before the look changes";
    EXPECT_EQ(label.FontColor(), clRed);
    EXPECT_FALSE(label.font().underline());
    // The hover background is compared through ColorToRGB, so Color() is expected in converted
    // form rather than as the system colour clBtnFace.
    EXPECT_EQ(label.Color(), ColorToRGB(clBtnFace));
    uitest::grabbed(label, "link-label-hover");

    leave(label);
    EXPECT_EQ(colourSeenOnLeave, clRed) << "the leave event runs before the look is restored";
    EXPECT_EQ(label.FontColor(), clBlue);
    EXPECT_TRUE(label.font().underline());

    // A change made between visits survives the next visit.
    label.SetFontColor(0x008000);
    // This visit starts from 0x008000, not from the initial blue, so leave must restore whatever
    // colour was in force when the pointer entered.
    enter(label);
    leave(label);
    EXPECT_EQ(label.FontColor(), 0x008000u);
}

TEST(DRVURLLabel, AClickRunsTheBoundActionWhichHandsTheAddressOverOnce)
{
    QStringList opened;
    // The opener records each address and reports success, so no desktop program starts; it is
    // reset to nullptr at the end.
    TVLKGlobal::SetUrlOpener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    QAction action("Visit the site");
    // The label never sees the address; it reaches the opener only through the action's triggered
    // slot.
    QObject::connect(&action, &QAction::triggered,
                     [] { TVLKGlobal::ExecuteDocument("http://example.invalid/help", QString()); });
    TDRVURLLabel label;
    label.SetAction(&action);
    // SetAction takes the action's text as the label's text.
    EXPECT_EQ(label.text(), "Visit the site");
    label.resize(150, 20);
    label.show();
    // QTest mouse events need a shown, exposed widget to arrive as real clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicks(&label, &TDRVURLLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(opened, QStringList{"http://example.invalid/help"});

    // The press lands inside, but the release at x = 500 falls outside the 150-pixel-wide label.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(500, 5));
    EXPECT_EQ(clicks.count(), 1) << "a release outside is no click";
    TVLKGlobal::SetUrlOpener(nullptr);
}
