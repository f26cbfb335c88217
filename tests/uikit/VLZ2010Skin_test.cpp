/*
 * Tests for the skin style and its painter. They cover lookup of the skin by name, colour tables
 * that refill when the palette changes, and the toolbar, menu item and split button painters drawn
 * straight into images. They also grab whole widgets once the skin is applied. Most tests paint
 * into a white QImage or grab a shown widget, save a screenshot under the build folder, and
 * compare single pixels as uppercase "#RRGGBB" strings. Tests that change the palette or the
 * application style put the old one back, because every test in the process shares the one
 * QApplication. Each probe depends on exact pixel positions inside fixed-size rectangles, so
 * changing the painter's geometry moves what a probe reads.
 */
#include "uikit/StyleManager.h"
#include "uikit/VLZ2010Skin.h"
#include "UiTestSupport.h"
#include "support/PictureChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QDockWidget>
#include <QMainWindow>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionMenuItem>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace vlk::ui;
using uitest::hexAt;

TEST(VLZ2010Skin, RegisteredByNameAndColoursFollowThePalette)
{
    EXPECT_TRUE(TSkinRegistry::Names().contains("Velkin Archivist 2010"));
    // An unknown name yields nullptr rather than some fallback style.
    EXPECT_EQ(TSkinRegistry::Create("no such skin"), nullptr);
    // The test holds the created style in a unique_ptr, so the style is deleted when the test
    // ends.
    std::unique_ptr<QStyle> style(TSkinRegistry::Create("Velkin Archivist 2010"));
    auto* skin = qobject_cast<TVLZ2010Skin*>(style.get());
    ASSERT_NE(skin, nullptr);

    // The application palette is saved first so it can be put back below; later tests would
    // otherwise see the grey button colour.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(palette);
    // Colors() is read right after setPalette with no call in between, so the skin must refill its
    // table on the palette change itself. The Dock body's second colour must match the same entry.
    EXPECT_EQ(skin->Colors()[1], 0xFAFAFAu) << "refilled when the palette changes";
    EXPECT_EQ(skin->Option(SkinComponent::Dock, SkinState::Normal).body.colors[1], 0xFAFAFAu);
    // A mid-grey Button role reads back unchanged as entry 0: 0x80, 0x80, 0x80 gives 0x808080.
    palette.setColor(QPalette::Button, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(palette);
    EXPECT_EQ(skin->Colors()[0], 0x808080u);
    QApplication::setPalette(saved);

    // These text colours are checked after the saved palette is restored.
    EXPECT_EQ(skin->GetTextColor(SkinComponent::MenuBarItem, SkinState::Normal), 0xCDCDCDu);
    EXPECT_EQ(skin->GetTextColor(SkinComponent::MenuItem, SkinState::Disabled), 0x8D8D8Du);
    EXPECT_EQ(skin->GetTextColor(SkinComponent::ToolbarItem, SkinState::Disabled), 0xBFBFBFu);
    EXPECT_EQ(skin->GetTextColor(SkinComponent::DockablePanelTitleBar, SkinState::Pushed), 0xFFFFFFu);
    EXPECT_EQ(skin->Option(SkinComponent::MenuItem, SkinState::Normal).borders.colors[0], 0xFFFFFFu);
}

// Each case paints a 40 x 24 background for one tag and reads one pixel. Rows 0 and 23 are the
// first and last rows, and columns 0, 1 and 2 probe the left edge.
TEST(VLZ2010Painter, ToolbarBackgroundByTag)
{
    const struct {
        int tag;
        QPoint at;
        const char* colour;
    } cases[] = {
        {0, {10, 0}, "#FCFCFC"}, {0, {10, 23}, "#DADDE3"},
        {1, {10, 0}, "#FFFFFF"}, {1, {10, 23}, "#DADADA"}, {1, {0, 0}, "#F5F5F5"}, {1, {1, 0}, "#F4F4F4"},
        {1, {0, 23}, "#F3F3F3"}, {1, {2, 21}, "#E4E4E4"},
        {2, {10, 0}, "#D4D4D4"}, {2, {10, 1}, "#FEFEFE"}, {2, {10, 22}, "#F4F4F4"},
        {3, {0, 0}, "#F3F3F3"}, {3, {0, 23}, "#F5F5F5"},
    };
    for (const auto& c : cases) {
        const QImage image = uitest::paintInto(40, 24, [&](QPainter& p) {
            bool paintDefault = true;
            // The painter is called directly in the pre-paint stage, with no style or widget
            // involved.
            TVLZ2010Painter::DrawToolbarBackground(p, QRect(0, 0, 40, 24), c.tag, pstPrePaint, paintDefault);
            // False means the painter drew the whole background itself and nothing default
            // follows.
            EXPECT_FALSE(paintDefault);
        });
        EXPECT_EQ(hexAt(image, c.at.x(), c.at.y()), c.colour) << "tag " << c.tag << " at " << c.at.x() << "," << c.at.y();
    }
}

// Options are built the way Qt hands them to a style. They are turned into TSpTBXMenuItemInfo and
// then painted, so both the conversion and the drawing are checked together.
TEST(VLZ2010Painter, MenuItemStatesFromStyleOptions)
{
    QMenu menu;
    // Probes: y 0 the outer frame, y 1 the inner frame, y 20 the gradient's last row.
    struct Case {
        const char* name;
        QStyle::State state;
        bool checked;
        int gutter;
        bool paintDefault;
        QPoint probe;
        // clNone means the probe must stay the white that paintInto starts from.
        TColor colour; // clNone: left white
    } cases[] = {
        {"plain", QStyle::State_Enabled, false, 0, true, {50, 10}, clNone},
        {"hot outer", QStyle::State_Enabled | QStyle::State_Selected, false, 0, false, {50, 0}, 0xEBBEA0},
        {"hot inner", QStyle::State_Enabled | QStyle::State_Selected, false, 0, false, {50, 1}, 0xFBF8EE},
        {"disabled", QStyle::State_None, false, 0, false, {50, 10}, clNone},
        {"disabled hot outer", QStyle::State_Selected, false, 0, false, {50, 0}, 0xD9D9D9},
        {"disabled hot inner", QStyle::State_Selected, false, 0, false, {50, 1}, 0xF0F0F0},
        // Checked with a gutter: only the 22-pixel check area is highlighted, with no inner frame.
        {"checked", QStyle::State_Enabled, true, 20, false, {10, 20}, 0xFBDABE},
        {"checked outside", QStyle::State_Enabled, true, 20, false, {50, 10}, clNone},
        {"checked hot item", QStyle::State_Enabled | QStyle::State_Selected, true, 20, false, {50, 1}, 0xFBF8EE},
        {"checked hot area", QStyle::State_Enabled | QStyle::State_Selected, true, 20, false, {10, 20}, 0xF0D1B6},
    };
    for (const Case& c : cases) {
        QStyleOptionMenuItem option;
        // initFrom copies the menu's palette, font and direction. The state is then replaced
        // whole, so the enabled or active flags that initFrom set do not leak into the case.
        option.initFrom(&menu);
        option.rect = QRect(0, 0, 100, 22);
        option.state = c.state;
        option.menuItemType = QStyleOptionMenuItem::Normal;
        option.checkType = c.checked ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
        option.checked = c.checked;
        // maxIconWidth serves as the gutter width. With 20, a checked item highlights its check
        // area (probe at x 10) but leaves x 50 white.
        option.maxIconWidth = c.gutter;
        const TSpTBXMenuItemInfo info = TVLZ2010Painter::ItemInfoFromOption(&option, &menu);
        // The flag starts at the opposite of the expected value. A painter that never writes it
        // therefore fails the check.
        bool paintDefault = !c.paintDefault;
        const QImage image = uitest::paintInto(100, 22, [&](QPainter& p) {
            TVLZ2010Painter::DrawButtonItem(p, option.rect, info, pstPrePaint, paintDefault);
        });
        // Spaces become hyphens for the file name, e.g. "checked hot area" saves
        // menu-item-checked-hot-area.png.
        uitest::saveScreenshot(image, QStringLiteral("menu-item-%1").arg(QString(c.name).replace(' ', '-')));
        EXPECT_EQ(paintDefault, c.paintDefault) << c.name;
        EXPECT_EQ(hexAt(image, c.probe.x(), c.probe.y()), uitest::hexOf(c.colour == clNone ? clWhite : c.colour)) << c.name;
    }
}

// The style is set on the window, the tool bar and the menu bar one by one, because
// QWidget::setStyle has no effect on child widgets.
TEST(VLZ2010Skin, ThemedWindowScreenshot)
{
    std::unique_ptr<QStyle> style(TSkinRegistry::Create("Velkin Archivist 2010"));
    QMainWindow window;
    window.setStyle(style.get());
    auto* bar = window.addToolBar("Main");
    bar->setStyle(style.get());
    // Tag 1 selects the same toolbar background that the painter test probes for tag 1.
    SetControlTag(bar, 1);
    bar->addAction("Open");
    bar->addAction("Split");
    auto* fileMenu = window.menuBar()->addMenu("File");
    fileMenu->addAction("Open");
    window.menuBar()->setStyle(style.get());
    // Applied only once the tool bar and menu exist, so both are present when it runs.
    TDRVStyleManager::GetInstance()->ApplySpTBXStyles(&window);
    window.resize(300, 120);
    window.show();
    const QImage image = uitest::grabbed(window, "skin-main-window");
    // The probe is the menu bar's second row, in window coordinates, halfway across the 300-pixel
    // window.
    EXPECT_EQ(hexAt(image, 150, window.menuBar()->y() + 1), "#000000") << "menu bar body starts black";
}

// Each lambda fills a style option by hand, with no initFrom, and calls the skin's drawPrimitive
// or drawControl. Most expected values are read from the skin's own tables, so the test checks
// that each element uses the right entry rather than which colour that entry holds. The expected
// column is evaluated once, when the array is built.
TEST(VLZ2010Skin, EveryDrawnComponentTakesItsTableColours)
{
    std::unique_ptr<QStyle> style(TSkinRegistry::Create("Velkin Archivist 2010"));
    auto* skin = qobject_cast<TVLZ2010Skin*>(style.get());
    ASSERT_NE(skin, nullptr);
    using C = SkinComponent;
    using S = SkinState;
    // Each element is drawn into a 40 x 20 picture; the probe is a body pixel of the expected entry.
    const struct {
        const char* name;
        std::function<void(QPainter&, const QStyle&)> draw;
        QPoint probe;
        TColor expected;
    } cases[] = {
        {"push button hot",
         [](QPainter& p, const QStyle& s) {
             QStyleOptionButton o;
             o.rect = QRect(0, 0, 40, 20);
             o.state = QStyle::State_Enabled | QStyle::State_MouseOver;
             s.drawPrimitive(QStyle::PE_PanelButtonCommand, &o, &p);
         },
         {20, 2}, skin->Option(C::Button, S::HotTrack).body.colors[0]},
        {"status bar",
         [](QPainter& p, const QStyle& s) {
             QStyleOption o;
             o.rect = QRect(0, 0, 40, 20);
             s.drawPrimitive(QStyle::PE_PanelStatusBar, &o, &p);
         },
         {20, 0}, 0x8B8B8B},
        {"menu bar",
         [](QPainter& p, const QStyle& s) {
             QStyleOption o;
             o.rect = QRect(0, 0, 40, 20);
             s.drawPrimitive(QStyle::PE_PanelMenuBar, &o, &p);
         },
         {20, 19}, 0x090909},
        {"popup menu",
         [](QPainter& p, const QStyle& s) {
             QStyleOption o;
             o.rect = QRect(0, 0, 40, 20);
             s.drawPrimitive(QStyle::PE_PanelMenu, &o, &p);
         },
         {20, 10}, skin->Colors()[6]},
        {"splitter",
         [](QPainter& p, const QStyle& s) {
             QStyleOption o;
             o.rect = QRect(0, 0, 40, 20);
             s.drawControl(QStyle::CE_Splitter, &o, &p);
         },
         {20, 0}, skin->Colors()[2]},
        {"selected list row",
         [](QPainter& p, const QStyle& s) {
             QStyleOptionViewItem o;
             o.rect = QRect(0, 0, 40, 20);
             o.state = QStyle::State_Enabled | QStyle::State_Selected;
             s.drawPrimitive(QStyle::PE_PanelItemViewItem, &o, &p);
         },
         {20, 1}, skin->Colors()[10]},
        {"progress groove",
         [](QPainter& p, const QStyle& s) {
             QStyleOptionProgressBar o;
             o.rect = QRect(0, 0, 40, 20);
             s.drawControl(QStyle::CE_ProgressBarGroove, &o, &p);
         },
         {20, 10}, skin->Colors()[6]},
        {"unchecked check box",
         [](QPainter& p, const QStyle& s) {
             QStyleOptionButton o;
             o.rect = QRect(0, 0, 13, 13);
             o.state = QStyle::State_Enabled | QStyle::State_Off;
             // A 13 x 13 indicator, probed on its left column halfway down.
             s.drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p);
         },
         {0, 5}, skin->Colors()[22]},
        {"selected tab",
         [](QPainter& p, const QStyle& s) {
             QStyleOptionTab o;
             o.rect = QRect(0, 0, 40, 20);
             o.state = QStyle::State_Enabled | QStyle::State_Selected;
             s.drawControl(QStyle::CE_TabBarTabShape, &o, &p);
         },
         {20, 10}, skin->Colors()[6]},
        {"header section",
         [](QPainter& p, const QStyle& s) {
             QStyleOptionHeader o;
             o.rect = QRect(0, 0, 40, 20);
             o.state = QStyle::State_Enabled;
             s.drawControl(QStyle::CE_HeaderSection, &o, &p);
         },
         {20, 0}, skin->Colors()[19]},
        {"menu gutter",
         [](QPainter& p, const QStyle& s) {
             QStyleOptionMenuItem o;
             o.rect = QRect(0, 0, 40, 20);
             o.state = QStyle::State_Enabled;
             o.menuItemType = QStyleOptionMenuItem::Normal;
             // A 16-pixel icon width gives the item a gutter; the probe at x 3 lies inside it.
             o.maxIconWidth = 16;
             s.drawControl(QStyle::CE_MenuItem, &o, &p);
         },
         {3, 10}, 0xEFEFEF},
    };
    for (const auto& c : cases) {
        // The skin is dereferenced so the lambdas draw through the QStyle interface, as widgets
        // would.
        const QImage image = uitest::paintInto(40, 20, [&](QPainter& p) { c.draw(p, *skin); });
        uitest::saveScreenshot(image, QStringLiteral("skin-%1").arg(QString(c.name).replace(' ', '-')));
        EXPECT_EQ(hexAt(image, c.probe.x(), c.probe.y()), uitest::hexOf(c.expected)) << c.name;
    }
}

// ComboRect covers the right 20 pixels of an 80-wide item, so the arrow and the hot frame belong
// to that part only.
TEST(VLZ2010Painter, SplitPartAndItsArrow)
{
    TSpTBXMenuItemInfo info;
    info.ComboPart = cpSplitLeft;
    info.ComboRect = QRect(60, 0, 20, 22);
    info.HasArrow = true;
    info.HotTrack = true;
    bool paintDefault = true;
    const QImage image = uitest::paintInto(80, 22, [&](QPainter& p) {
        TVLZ2010Painter::DrawButtonItem(p, QRect(0, 0, 80, 22), info, pstPrePaint, paintDefault);
    });
    uitest::saveScreenshot(image, "split-item");
    EXPECT_FALSE(paintDefault);
    // The arrow centre is worked out from the part: x = (60 + 80) / 2 - 1 = 69 and y = 22 / 2 - 1
    // = 10. The tip is probed at (69, 11) and the left wing at (67, 9).
    const int x = (60 + 80) / 2 - 1, y = (0 + 22) / 2 - 1;
    EXPECT_EQ(hexAt(image, x, y + 1), uitest::hexOf(clWindowText)) << "tip of the arrow";
    EXPECT_EQ(hexAt(image, x - 2, y - 1), uitest::hexOf(clWindowText));
    // (70, 0) is the top row inside the split part.
    EXPECT_EQ(hexAt(image, 70, 0), uitest::hexOf(0xEBBEA0)) << "the part's outer frame";

    // Resetting to a default info clears HotTrack and HasArrow. The flag starts false, so only the
    // painter setting it true passes.
    info = TSpTBXMenuItemInfo();
    info.ComboPart = cpSplitLeft;
    info.ComboRect = QRect(60, 0, 20, 22);
    paintDefault = false;
    uitest::paintInto(80, 22, [&](QPainter& p) {
        TVLZ2010Painter::DrawButtonItem(p, QRect(0, 0, 80, 22), info, pstPrePaint, paintDefault);
    });
    EXPECT_TRUE(paintDefault) << "a quiet split part is left to the default painting";
    bool post = false;
    // Post-paint with HotTrack on must hand back to the default painting and leave (70, 0) white.
    const QImage untouched = uitest::paintInto(80, 22, [&](QPainter& p) {
        info.HotTrack = true;
        TVLZ2010Painter::DrawButtonItem(p, QRect(0, 0, 80, 22), info, pstPostPaint, post);
    });
    EXPECT_TRUE(post) << "after painting the default look always follows";
    EXPECT_EQ(hexAt(untouched, 70, 0), "#FFFFFF");
}

TEST(VLZ2010Painter, DockableCaptionTravelsAsTheHint)
{
    std::unique_ptr<QStyle> style(TSkinRegistry::Create("Velkin Archivist 2010"));
    QMainWindow window;
    // The dock is parented to the window, which deletes it.
    auto* dock = new QDockWidget("Layout title", &window);
    dock->setStyle(style.get());
    SetControlTag(dock, 5);
    // The property and tag 5 mark the dock for the painter; tag 5 picks the title row colour
    // probed below.
    dock->setProperty(TVLZ2010Painter::kPaintedProperty, true);
    dock->setWidget(new QWidget(dock));
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    // The caption goes into the tool tip while the window title is left empty.
    TVLZ2010Skin::UpdateDockableCaption(dock, "Scanned files");
    EXPECT_EQ(dock->windowTitle(), "");
    EXPECT_EQ(dock->toolTip(), "Scanned files");
    window.resize(300, 200);
    window.show();
    // The window must be exposed before grabbing, so the dock has its final size and layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = uitest::grabbed(*dock, "dock-title");
    EXPECT_EQ(hexAt(image, dock->width() / 2, 1), uitest::hexOf(0xFDFDFD)) << "tag 5 title row";
}

TEST(SkinManager, SetsANamedSkinOnceAndRefusesAnUnknownOne)
{
    QStyle* before = QApplication::style();
    const QString beforeName = before->name();
    // A refused name must leave the application style object untouched.
    EXPECT_FALSE(TSkinManager::SetSkin("no such skin"));
    EXPECT_EQ(QApplication::style(), before);

    ASSERT_TRUE(TSkinManager::SetSkin(TVLZ2010Skin::kSkinName));
    QStyle* skin = QApplication::style();
    EXPECT_NE(qobject_cast<TVLZ2010Skin*>(skin), nullptr);
    EXPECT_EQ(TSkinManager::CurrentSkin(), TVLZ2010Skin::kSkinName);
    // Asking for the skin already in use returns true and keeps the same style object, rather than
    // creating a new one.
    ASSERT_TRUE(TSkinManager::SetSkin(TVLZ2010Skin::kSkinName));
    EXPECT_EQ(QApplication::style(), skin) << "asking again keeps the style in use";

    // Tool bars outside a main window take the painter's background; a checked box shows a tick.
    QWidget window;
    auto* bar = new QToolBar(&window);
    SetControlTag(bar, 1);
    bar->addAction("Open");
    bar->setGeometry(0, 0, 200, 30);
    auto* on = new QCheckBox("On", &window);
    on->setChecked(true);
    on->setGeometry(0, 40, 60, 20);
    auto* off = new QCheckBox("On", &window);
    off->setGeometry(0, 70, 60, 20);
    TDRVStyleManager::GetInstance()->ApplySpTBXStyles(&window);
    window.resize(220, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = uitest::grabbed(window, "skin-toolbar-and-check-boxes");
    // (190, 29) is the last row of the 30-high tool bar and (0, 0) its corner. They match the tag
    // 1 colours from the painter test at (10, 23) and (0, 0).
    EXPECT_EQ(hexAt(image, 190, 29), "#DADADA");
    EXPECT_EQ(hexAt(image, 0, 0), "#F5F5F5");
    // Counts dark pixels (lightness under 128) in the check indicator. The indicator is moved into
    // window coordinates by the box's position and shrunk by 2 pixels on each side, so the
    // indicator's own frame is not counted. A checked box needs at least 6 such pixels; an
    // unchecked one needs none.
    auto ink = [&](QCheckBox* ABox) {
        QStyleOptionButton option;
        option.initFrom(ABox);
        const QRect box = ABox->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, ABox)
                              .translated(ABox->pos())
                              .adjusted(2, 2, -2, -2);
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                dark += image.pixelColor(x, y).lightness() < 128;
        return dark;
    };
    EXPECT_GE(ink(on), 6);
    EXPECT_EQ(ink(off), 0);

    // Another style is put back by name. The test expects CurrentSkin to follow the live
    // application style, not the last SetSkin call.
    QApplication::setStyle(QStyleFactory::create(beforeName));
    EXPECT_EQ(TSkinManager::CurrentSkin(), QString()) << "another style replaced the skin";
}

namespace {

// The states a row of a list shows, alone and together: right after a click a row is selected,
// holds the focus frame and is under the mouse.
struct RowState {
    // Used both in trace messages and in screenshot file names.
    const char* name;
    bool selected;
    bool focused;
    bool hovered;
};
// "clicked" is all three states at once, the state a row is left in after a click.
const RowState kRowStates[] = {
    { "selected", true, false, false },
    { "selected-hovered", true, false, true },
    { "selected-focused", true, true, false },
    { "clicked", true, true, true },
    { "focused", false, true, false },
    { "hovered", false, false, true },
};

// Puts the cell AIndex of AView into AState as a user would: a selection, the keyboard focus, the
// mouse resting over the cell.
void showRowState(QAbstractItemView& AView, const QModelIndex& AIndex, const RowState& AState)
{
    // Hover is set on the viewport, because that is the widget item views track the mouse in.
    QWidget* viewport = AView.viewport();
    // The pointer is parked in the window's corner first, so hover left over from the previous
    // state is cleared.
    QTest::mouseMove(AView.window(), AView.window()->rect().bottomRight());
    // NoUpdate moves the current index, where the focus frame is drawn, without touching the
    // selection.
    AView.selectionModel()->setCurrentIndex(AIndex, QItemSelectionModel::NoUpdate);
    if (AState.selected)
        AView.selectionModel()->select(AIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        AView.selectionModel()->clearSelection();
    if (AState.focused)
        AView.setFocus();
    else
        AView.clearFocus();
    if (AState.hovered)
        QTest::mouseMove(viewport, AView.visualRect(AIndex).center());
    // Delivers the pending hover and focus events before the caller renders.
    QApplication::processEvents();
}

} // namespace

// Every kind of item view, with the platform's white highlighted-text colour in its palette, in
// every state of a row, at scale 1 and 1.5: the text reads on what the skin paints behind it, and
// an editor open in the view keeps the colours of its own dark selection.
TEST(VLZ2010Skin, SelectedRowsAreWrittenInTheirTextColour)
{
    // One style object is shared by the three views; each view is shown as its own top-level
    // window.
    std::unique_ptr<QStyle> skin(TSkinRegistry::Create(TVLZ2010Skin::kSkinName));
    auto list = std::make_unique<QListWidget>();
    list->addItems({ "Overture", "Finale", "Coda" });
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(2);
    for (const char* name : { "Overture", "Finale", "Coda" })
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList { name, name }));
    auto table = std::make_unique<QTableWidget>(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            table->setItem(r, c, new QTableWidgetItem(QStringLiteral("Finale %1").arg(r)));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    const struct {
        const char* name;
        QAbstractItemView* view;
    } cases[] = { { "list", list.get() }, { "tree", tree.get() }, { "table", table.get() } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAbstractItemView& view = *c.view;
        view.setStyle(skin.get());
        QPalette palette = view.palette();
        // Grey text and white highlighted text in the palette. White text on the skin's pale
        // selection would fail the contrast check, so the check only passes if the skin chooses a
        // readable text colour.
        palette.setColor(QPalette::Text, QColor(0x55, 0x55, 0x55));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        view.setPalette(palette);
        view.resize(300, 150);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QModelIndex index = view.model()->index(1, 0);
        for (const RowState& state : kRowStates) {
            showRowState(view, index, state);
            for (const double ratio : { 1.0, 1.5 }) {
                SCOPED_TRACE(std::string(state.name) + " at scale " + std::to_string(ratio));
                // The image is sized in device pixels. setDevicePixelRatio makes render scale
                // logical coordinates to fit.
                QImage shot(view.viewport()->size() * ratio, QImage::Format_RGB32);
                shot.setDevicePixelRatio(ratio);
                view.viewport()->render(&shot);
                uitest::saveScreenshot(shot, QStringLiteral("skin-row-%1-%2-%3").arg(c.name, state.name).arg(ratio));
                // The cell is shrunk by 3 pixels to leave out borders and the focus frame.
                const QRect cell = view.visualRect(index).adjusted(3, 3, -3, -3);
                // Converts logical pixels to device pixels. The right edge uses (right + 1) *
                // ratio - 1, so the last device pixel of the last logical pixel is included: right
                // 96 at 1.5 gives int(145.5) - 1 = 144.
                const QRect area(QPoint(int(cell.left() * ratio), int(cell.top() * ratio)),
                    QPoint(int((cell.right() + 1) * ratio) - 1, int((cell.bottom() + 1) * ratio) - 1));
                const vlktest::TextContrast found = vlktest::textContrast(shot, area);
                // At least 10 ink pixels ensure text was actually found before its contrast is
                // judged.
                EXPECT_GE(found.inkPixels, 10);
                EXPECT_GE(found.ratio, 4.5) << found.text.name().toStdString() << " on " << found.background.name().toStdString();
                EXPECT_GT(found.background.lightness(), 160) << "the skin's pale selection";
                if (state.selected || state.hovered) {
                    // Only states with a selection or hover must differ from the Base colour;
                    // focus alone may leave the background as it is.
                    EXPECT_NE(found.background, view.palette().color(QPalette::Base)) << "the row shows its state";
                }
            }
        }

        // The editor takes its colours from the view: its selected text stays light on its
        // own dark selection.
        view.openPersistentEditor(index);
        // Finds the first QLineEdit under the viewport, which is the persistent editor just
        // opened.
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->palette().color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));
        view.closePersistentEditor(index);
        view.hide();
    }
}


// Single-line fields at the height they ask for, in the skin, in the program's window font and in
// a large one: an accent above a capital lies inside the text area, with room above it.
TEST(VLZ2010Skin, SingleLineFieldsHoldAccentedCapitalsWhole)
{
    // Sizes 11, 13 and 20 pixels are each tried in a fresh window.
    std::unique_ptr<QStyle> skin(TSkinRegistry::Create(TVLZ2010Skin::kSkinName));
    for (const int pixels : { 11, 13, 20 }) {
        QWidget window;
        window.setStyle(skin.get());
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(pixels);
        window.setFont(font);
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* combo = new QComboBox(&window);
        combo->setEditable(true);
        // The combo's inner line edit is styled as well, because setStyle does not reach child
        // widgets.
        for (QWidget* w : std::initializer_list<QWidget*> { edit, combo, combo->lineEdit() })
            w->setStyle(skin.get());
        layout->addWidget(edit);
        layout->addWidget(combo);
        layout->addStretch(1);
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (QLineEdit* field : { edit, combo->lineEdit() }) {
            SCOPED_TRACE(std::string(field == edit ? "line edit " : "combo box ") + std::to_string(pixels) + " px");
            const QRect clip = uitest::lineEditTextClip(*field);
            // A strip from the left of the text clip, as wide as "W" plus 4 and as tall as the
            // field, so only the first letter's ink is measured.
            const QRect firstLetter(clip.left(), 0, field->fontMetrics().horizontalAdvance(QStringLiteral("W")) + 4, field->height());
            // The cursor is put at 0 so the text is not scrolled. Focus is cleared so no text
            // cursor is drawn in the strip. Returns -1 when the strip holds no ink.
            const auto inkTopOf = [&](const char* AText) {
                field->setText(QString::fromUtf8(AText));
                field->setCursorPosition(0);
                field->clearFocus();
                QApplication::processEvents();
                const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
                uitest::saveScreenshot(shot, QStringLiteral("skin-field-%1-%2").arg(pixels).arg(field == edit ? "edit" : "combo"));
                const QRect ink = vlktest::inkBounds(shot, firstLetter, Qt::white, 45);
                return ink.isEmpty() ? -1 : ink.top();
            };
            for (const auto& [accented, plain] : { std::pair { "Überture", "Uberture" }, { "Élan", "Elan" }, { "Ångström", "Angstrom" } }) {
                SCOPED_TRACE(accented);
                const int accentTop = inkTopOf(accented);
                const int plainTop = inkTopOf(plain);
                ASSERT_GE(plainTop, 0);
                // The accent must start at least 2 pixels above the plain capital's top.
                EXPECT_LT(accentTop, plainTop - 1) << "the accent shows above the capital";
                // It must also start strictly below the clip's top; touching the top row means the
                // accent is cut off.
                EXPECT_GT(accentTop, clip.top()) << "the accent reaches the top of the text area (" << clip.top() << " to "
                                                 << clip.bottom() << " in a field " << field->height() << " high): it is cut";
            }
        }
    }
}
