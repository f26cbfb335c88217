/*
 * Tests TUIBaseForm, the framed dialog base, against a private settings store and language file
 * that the BaseFormTest fixture sets up. A form stores its normal size under its own name as
 * width|height|maximised| when it is destroyed, and a form of the same name reads that size back
 * when it is constructed. The tests cover storing the size, stored values that are rejected,
 * translation of the caption and of controls built later, the look of the header and frame, and
 * placement on screen. CentredInArea and FittedIntoArea are tested as pure functions on given
 * rectangles, while the other placement tests show real windows and compare them with the primary
 * screen's available area.
 */
#include "uikit/UIBaseForm.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/ElidedLabel.h"
#include "UiTestSupport.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/UserFolders.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace vlk::ui;

namespace {

// A private settings store and language folder, reachable as VLKGlobal while the test runs.
class BaseFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language file holds a single form, TranslatedForm, with a caption and one object,
        // LateLabel, which the translation tests rely on.
        m_folders = std::make_unique<UserFolders>();
        ASSERT_TRUE(vlktest::writeFileBytes(m_folders->nativeFile(),
            "<language><metadata><name>English</name><author>a</author><language>English</language>"
            "<modified>m</modified></metadata><forms>"
            "<form name=\"TranslatedForm\" caption=\"Translated title\"><objects>"
            "<object name=\"LateLabel\"><attributes><Caption>Translated late</Caption></attributes></object>"
            "</objects></form>"
            "</forms><categories/></language>"));
        m_context = std::make_unique<TVLKGlobal>();
        // VLKGlobal points at the fixture's own context for as long as the test runs.
        VLKGlobal = m_context.get();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the context it points at is destroyed, so it never
        // points at a freed object.
        VLKGlobal = nullptr;
        m_context.reset();
        m_folders.reset();
    }
    // stored and store read and write the settings entry named after a form.
    QString stored(const QString& AName) const { return m_context->Reg()->GetString(AName); }
    void store(const QString& AName, const QString& AValue) { m_context->Reg()->SetString(AName, AValue); }

    std::unique_ptr<UserFolders> m_folders;
    std::unique_ptr<TVLKGlobal> m_context;
};

} // namespace

TEST_F(BaseFormTest, NormalSizeIsStoredAndComesBack)
{
    {
        // The inner scope destroys the form, which writes its size: 700x500, not maximised, is
        // stored as 700|500|0|.
        TUIBaseForm form("SizedForm");
        form.resize(700, 500);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    EXPECT_EQ(stored("SizedForm"), "700|500|0|");
    // A new form with the same name takes the stored size before it is shown.
    TUIBaseForm again("SizedForm");
    EXPECT_EQ(again.size(), QSize(700, 500));
}

TEST_F(BaseFormTest, MaximisedFormRemembersItsNormalSize)
{
    {
        TUIBaseForm form("MaxForm");
        form.resize(700, 500);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The form is maximised after it has been shown at 700x500, and the short wait lets the
        // state change arrive.
        form.showMaximized();
        QTest::qWait(20);
        ASSERT_TRUE(form.isMaximized());
    }
    // Even when the form is destroyed while maximised, the stored width and height are its normal
    // 700x500, followed by the flag 1.
    EXPECT_EQ(stored("MaxForm"), "700|500|1|") << "never 0|0|1|";
    TUIBaseForm again("MaxForm");
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(again.isMaximized());
    // Leaving the maximised state brings back the stored normal size.
    again.showNormal();
    QTest::qWait(20);
    EXPECT_EQ(again.size(), QSize(700, 500));
}

TEST_F(BaseFormTest, StoredSizesThatCannotApplyKeepTheLayout)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Each row gives a stored value, whether the form can be resized, and the size expected after
    // showing. A form that cannot be resized, text, and zero or negative sizes all keep the
    // layout's 526x204. An oversized value is cut until the frame fills the available area, and
    // 640|480 applies as stored.
    const struct {
        const char* value;
        bool sizeable;
        QSize expected;
    } cases[] = {
        {"900|900|0|", false, QSize(526, 204)},
        {"abc|x|", true, QSize(526, 204)},
        {"0|-5|0|", true, QSize(526, 204)},
        {"20000|20000|0|", true, QSize()}, // cut so that the window and its frame fit the screen
        {"640|480|0|", true, QSize(640, 480)},
    };
    for (const auto& c : cases) {
        store("CaseForm", c.value);
        TUIBaseForm form("CaseForm", nullptr, c.sizeable);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (c.expected.isValid())
            EXPECT_EQ(form.size(), c.expected) << c.value;
        else
            EXPECT_EQ(form.frameGeometry().size(), screen) << c.value;
        form.hide();
    }
}

TEST_F(BaseFormTest, TitleShowsTheTranslatedCaptionAndEscapeCanBeIgnored)
{
    // The caption of TranslatedForm comes from the language file and is shown both as the window
    // title and on the bold, white tool name label.
    TUIBaseForm form("TranslatedForm");
    EXPECT_EQ(form.windowTitle(), "Translated title");
    EXPECT_EQ(form.ToolNameLabel()->text(), "Translated title");
    EXPECT_TRUE(form.ToolNameLabel()->font().bold());
    EXPECT_EQ(form.ToolNameLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));

    // While Escape is ignored the key leaves the form visible, and once that is turned off the
    // same key closes it.
    form.SetIgnoreEscape(true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.SetIgnoreEscape(false);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(BaseFormTest, ControlsBuiltAfterTheFrameAreTranslatedAndTheHeaderFollowsTheCaption)
{
    // A descendant sets its own caption and builds its controls after the frame translated itself.
    TUIBaseForm form("TranslatedForm");
    // SetCaption and a label added to the embed panel after construction stay untranslated until
    // TranslateControls runs. That call then replaces the label's text by its object name and puts
    // the translated caption back over the one set by hand.
    form.SetCaption(QStringLiteral("Built title"));
    auto* late = new QLabel(QStringLiteral("Built late"), form.EmbedPanel());
    late->setObjectName(QStringLiteral("LateLabel"));
    EXPECT_EQ(late->text(), "Built late");
    EXPECT_EQ(form.ToolNameLabel()->text(), "Translated title");

    form.TranslateControls();
    EXPECT_EQ(late->text(), "Translated late");
    EXPECT_EQ(form.windowTitle(), "Translated title");
    // After translation the header label shows the same text as the window title.
    EXPECT_EQ(form.ToolNameLabel()->text(), form.windowTitle());
}

TEST_F(BaseFormTest, FrameLooksAsDesigned)
{
    TUIBaseForm form("LookForm");
    // Four copies of the sentence are wider than the header, so the info label is expected to end
    // in an ellipsis.
    form.HeaderInfoLabel()->setText(QString("A description long enough to be cut with an ellipsis at its end. ").repeated(4));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    uitest::grabbed(form, "base-dialog");
    // The header render is 56 pixels high, with its top and bottom rows at the given colours. The
    // border panel's pixels along its corner diagonal step from dark grey to near white.
    const QImage header = form.TopHeaderPanel()->Render();
    EXPECT_EQ(header.height(), 56);
    EXPECT_EQ(uitest::hexAt(header, 300, 0), "#090909");
    EXPECT_EQ(uitest::hexAt(header, 300, 55), "#353535");
    const QImage frame = form.BorderPanel()->Render();
    EXPECT_EQ(uitest::hexAt(frame, 0, 0), "#7B7B7B");
    EXPECT_EQ(uitest::hexAt(frame, 1, 1), "#F5F5F5");
    EXPECT_EQ(uitest::hexAt(frame, 3, 3), "#FEFEFE");
    // The border panel sits 11 pixels from the left and leaves 39 pixels under it on the
    // background panel, and the embed panel starts 3 pixels across and 4 down inside it.
    EXPECT_EQ(form.BorderPanel()->x(), 11);
    EXPECT_EQ(form.BackgroundPanel()->height() - form.BorderPanel()->geometry().bottom() - 1, 39);
    EXPECT_EQ(form.EmbedPanel()->mapTo(form.BorderPanel(), QPoint(0, 0)), QPoint(3, 4));
    EXPECT_TRUE(form.HeaderInfoLabel()->ShownText().endsWith(QChar(0x2026)));
}

// A larger title or description font makes the header taller, not its text cut: each label is as
// high as its font's line, and the two lie one above the other inside the header.
TEST_F(BaseFormTest, TheHeaderGrowsWithItsFonts)
{
    TUIBaseForm form("LargeFontForm");
    form.SetCaption(QStringLiteral("Options"));
    form.TranslateControls();
    form.HeaderInfoLabel()->setText(QStringLiteral("Configure the grouping"));
    // Pixel sizes of 30 and 24 are set after translation and before showing, so the layout made on
    // show has to make room for them.
    QFont title = form.ToolNameLabel()->font();
    title.setPixelSize(30);
    form.ToolNameLabel()->setFont(title);
    QFont info = form.HeaderInfoLabel()->font();
    info.setPixelSize(24);
    form.HeaderInfoLabel()->setFont(info);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    uitest::grabbed(form, "base-dialog-large-header");
    const QRect header = form.TopHeaderPanel()->rect();
    // Each label is checked against its own font's line height and against the header's rectangle.
    // The title must end above the top of the info label, and the header must be taller than its
    // usual 56 pixels.
    for (QLabel* label : { form.ToolNameLabel(), static_cast<QLabel*>(form.HeaderInfoLabel()) }) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(label->height(), label->fontMetrics().height());
        EXPECT_TRUE(header.contains(label->geometry())) << "header " << header.height() << " high";
    }
    EXPECT_LE(form.ToolNameLabel()->geometry().bottom(), form.HeaderInfoLabel()->geometry().top());
    EXPECT_GT(form.TopHeaderPanel()->height(), 56);
}

TEST_F(BaseFormTest, ClassicLookShowsTheGradientBehindTheHeaderLabels)
{
    // The current style's name is saved so that style can be restored after the Windows style is
    // tried.
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create("Windows"));
    {
        TUIBaseForm form("ClassicForm");
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QImage shown = uitest::grabbed(form, "base-dialog-classic");
        const QImage header = form.TopHeaderPanel()->Render();
        const QRect info = form.HeaderInfoLabel()->geometry();
        // At the centre of the info label the shown form must match the header's own render, which
        // means the label paints no background over the gradient. The title label must not fill
        // its background either.
        const QPoint probe(info.center().x(), info.center().y());
        EXPECT_EQ(uitest::hexAt(shown, probe.x(), probe.y()), uitest::hexAt(header, probe.x(), probe.y()));
        EXPECT_FALSE(form.ToolNameLabel()->autoFillBackground());
    }
    QApplication::setStyle(QStyleFactory::create(before));
}

TEST(BaseFormScreenPlacement, WindowsAreCentredAndCutToTheAvailableArea)
{
    // Two screens are modelled: a laptop at the origin, and a second screen to its right whose
    // available area starts 24 pixels down.
    const QRect laptop(0, 0, 1366, 768);
    const QRect right(1366, 24, 1920, 1056); // a second screen with a panel on top
    const QMargins frame(1, 29, 1, 1);
    // In the second case a 914x645 window with a frame of 1+1 by 29+1 is 916x675 in all, so
    // centring it in 1366x768 puts the frame at (225, 46) and the client area at (226, 75). In the
    // third case 1000 is cut to 768 - 30 = 738, which gives a client top of 29.
    const struct {
        QSize size;
        QRect area;
        QMargins frame;
        QRect expected;
    } centred[] = {
        {{526, 204}, laptop, {}, {420, 282, 526, 204}},
        {{914, 645}, laptop, frame, {226, 75, 914, 645}},
        // taller than the screen: cut to it, frame included
        {{724, 1000}, laptop, frame, {321, 29, 724, 738}},
        {{2000, 1000}, laptop, {}, laptop},
        {{800, 590}, right, frame, {1926, 271, 800, 590}},
    };
    for (const auto& c : centred)
        EXPECT_EQ(CentredInArea(c.size, c.area, c.frame), c.expected) << c.size.width() << "x" << c.size.height();

    // FittedIntoArea moves a rectangle back inside the area and cuts what cannot fit. A 400x300
    // rectangle at (1200, 600) moves to 1366 - 400 = 966 and 768 - 300 = 468, and one 1000 high is
    // cut to 768 and moved to the top.
    const struct {
        QRect rect;
        QRect area;
        QRect expected;
    } fitted[] = {
        {{100, 50, 400, 300}, laptop, {100, 50, 400, 300}},
        {{1200, 600, 400, 300}, laptop, {966, 468, 400, 300}},
        {{-50, -20, 400, 300}, laptop, {0, 0, 400, 300}},
        {{100, 300, 700, 1000}, laptop, {100, 0, 700, 768}},
        {{1300, 10, 400, 300}, right, {1366, 24, 400, 300}},
    };
    for (const auto& c : fitted)
        EXPECT_EQ(FittedIntoArea(c.rect, c.area), c.expected) << c.rect.x() << "," << c.rect.y();
}

// The fault: the form was centred while it still had the base layout's 526 x 204, so a descendant
// that grew afterwards opened at a fixed point and ran off the bottom of the screen.
TEST_F(BaseFormTest, ScreenPlacementTakesTheDescendantsFinalSize)
{
    // screenSizeMismatch must return an empty message before any placement is checked.
    ASSERT_EQ(vlktest::screenSizeMismatch(), QString());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Each size is set after construction. The tall case also sets a minimum taller than the
    // screen, so the form is expected to be cut even below its own minimum.
    const struct {
        const char* name;
        QSize size;
        QSize minimum;
    } cases[] = {
        {"GrownForm", {700, 500}, {}},
        {"TallForm", {724, area.height() + 300}, {724, area.height() + 200}},
        {"WideForm", {area.width() + 100, 400}, {}},
    };
    for (const auto& c : cases) {
        TUIBaseForm form(c.name);
        if (c.minimum.isValid())
            form.setMinimumSize(c.minimum);
        form.resize(c.size);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QRect shown = form.frameGeometry();
        // The frame size is the outer size minus the client size. The client size must be the
        // requested size bounded by the area less that frame, and the window must be centred to
        // within one pixel.
        const QSize frame = shown.size() - form.size();
        EXPECT_TRUE(area.contains(shown))
            << c.name << ": " << ::testing::PrintToString(shown) << " outside " << ::testing::PrintToString(area);
        EXPECT_EQ(form.size(), c.size.boundedTo(area.size() - frame)) << c.name;
        EXPECT_LE(std::abs(shown.center().x() - area.center().x()), 1) << c.name;
        EXPECT_LE(std::abs(shown.center().y() - area.center().y()), 1) << c.name;
    }
}

TEST_F(BaseFormTest, ScreenPlacementKeepsAFormMovedOnPurposeOnScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    TUIBaseForm form("MovedForm");
    form.resize(400, 300);
    // The form is placed so that its 400-pixel width runs past the right edge. On show it is
    // expected to shift left until its frame's right edge meets the area's, keeping its top and
    // its size.
    form.move(area.right() - 100, area.top() + 40);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.size(), QSize(400, 300));
    EXPECT_EQ(form.frameGeometry().right(), area.right());
    EXPECT_EQ(form.geometry().top(), area.top() + 40);
    form.hide();
    // After the form is hidden, a move to 10,10 inside the area is kept when it is shown again.
    form.move(area.topLeft() + QPoint(10, 10));
    form.show();
    EXPECT_EQ(form.pos(), area.topLeft() + QPoint(10, 10)) << "a form shown again stays where it was";
}
