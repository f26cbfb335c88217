/*
 * Implements the skin as a proxy over a base style. FillOptions builds a map from component and
 * state to a SkinOption (body fill, borders, text colour). The draw overrides look up an option
 * and pass it to PaintOption, and fall back to the base style for whatever they do not handle.
 * Colours come from a table mixed from system colours, so the constructor fills it once and an
 * application event filter refills it on every palette change. Widgets carrying kPaintedProperty
 * go to TVLZ2010Painter instead. TSkinRegistry keeps named factories in a function-local map, and
 * TSkinManager installs one of them as the application style.
 */
#include "uikit/VLZ2010Skin.h"

#include "uikit/DRVGraphicHelper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

using namespace vlk::ui;
using C = SkinComponent;
using S = SkinState;

// Mixes p percent of a with the rest of b in each channel, rounded to nearest and clamped. For red
// 200 and 100 with p 35: (7000 + 6500 + 50) / 100 = 135. System colours are resolved first, so
// their flag bits never enter the arithmetic.
TColor blend(TColor a, TColor b, int p)
{
    a = ColorToRGB(a), b = ColorToRGB(b);
    auto ch = [p](int x, int y) { return std::clamp((p * x + (100 - p) * y + 50) / 100, 0, 255); };
    return MakeColor(ch(RedOf(a), RedOf(b)), ch(GreenOf(a), GreenOf(b)), ch(BlueOf(a), BlueOf(b)));
}

// Adds n to each channel, clamped to 0..255; a channel of 250 lightened by 15 gives 255.
TColor lighten(TColor a, int n)
{
    a = ColorToRGB(a);
    auto ch = [n](int x) { return std::clamp(x + n, 0, 255); };
    return MakeColor(ch(RedOf(a)), ch(GreenOf(a)), ch(BlueOf(a)));
}

// Colours left out default to clNone, which PaintOption skips.
SkinEntry entry(int type, TColor c1, TColor c2 = clNone, TColor c3 = clNone, TColor c4 = clNone)
{
    return SkinEntry{type, {c1, c2, c3, c4}};
}

// Disabled wins over everything else. Checked is tested before sunken, so a pushed checked button
// shows as checked. Hover or selection makes any state hot.
SkinState stateOf(const QStyleOption* AOption)
{
    const QStyle::State s = AOption->state;
    if (!(s & QStyle::State_Enabled))
        return S::Disabled;
    const bool hot = s & (QStyle::State_MouseOver | QStyle::State_Selected);
    if (s & QStyle::State_On)
        return hot ? S::CheckedAndHotTrack : S::Checked;
    if (s & QStyle::State_Sunken)
        return S::Pushed;
    return hot ? S::HotTrack : S::Normal;
}

// The list-item state a row of a view is painted in: a selected row pale, stronger under the
// mouse; the row under the mouse lighter still. Normal and disabled rows keep the view's own
// background.
SkinState rowState(const QStyleOption* AOption)
{
    // Selection is tested first, because stateOf ignores selection unless State_On is also set.
    if (AOption->state & QStyle::State_Selected)
        return (AOption->state & QStyle::State_MouseOver) ? S::CheckedAndHotTrack : S::Checked;
    return stateOf(AOption);
}

// Only hot, pushed and checked rows get the skin's body; the rest are left to the base style.
bool paintsRow(SkinState AState)
{
    return AState != S::Normal && AState != S::Disabled;
}

// A selected or hot row's text reads on the row as well as a plain row's dark grey text on white
// (7.5:1), with room for the antialiased edges of thin strokes.
constexpr double kRowTextContrast = 7.0;

// Only widgets whose painter property is true are routed to TVLZ2010Painter.
bool painted(const QWidget* AWidget)
{
    return AWidget && AWidget->property(TVLZ2010Painter::kPaintedProperty).toBool();
}

// The skin itself is registered the first time the registry is used, built over the Fusion style.
struct SkinRegistryData {
    std::map<QString, TSkinRegistry::Factory> factories;
    SkinRegistryData()
    {
        factories[QString::fromLatin1(TVLZ2010Skin::kSkinName)] = [] {
            return new TVLZ2010Skin(QStyleFactory::create(QStringLiteral("Fusion")));
        };
    }
};

SkinRegistryData& registry()
{
    // Built on first use, so a registration made from another static initializer still finds the
    // map ready.
    static SkinRegistryData data;
    return data;
}

} // namespace

void TSkinRegistry::Register(const QString& AName, Factory AFactory)
{
    // Registering a name that already exists replaces its factory.
    registry().factories[AName] = std::move(AFactory);
}

QStringList TSkinRegistry::Names()
{
    // Names come out in the map's sorted order.
    QStringList names;
    for (const auto& [name, factory] : registry().factories)
        names << name;
    return names;
}

QStyle* TSkinRegistry::Create(const QString& AName)
{
    const auto it = registry().factories.find(AName);
    // An unknown name gives nullptr; otherwise every call makes a new style from the factory.
    return it == registry().factories.end() ? nullptr : it->second();
}

namespace {

struct ActiveSkin {
    QString name;
    // QPointer becomes null once the application deletes this style, so the comparisons below
    // never use a dangling pointer.
    QPointer<QStyle> style;
};

ActiveSkin& activeSkin()
{
    static ActiveSkin active;
    return active;
}

} // namespace

bool TSkinManager::SetSkin(const QString& AName)
{
    ActiveSkin& active = activeSkin();
    // Nothing changes while the same skin is still the application's style. If another style has
    // been set since, the skin is created again.
    if (active.style && active.style == QApplication::style() && active.name == AName)
        return true;
    QStyle* style = TSkinRegistry::Create(AName);
    if (!style)
        return false;
    // The application owns its style from here on and deletes the one before.
    QApplication::setStyle(style);
    // The name and style are recorded only after a style was created, so a failed request leaves
    // the earlier record as it was.
    active.name = AName;
    active.style = style;
    return true;
}

QString TSkinManager::CurrentSkin()
{
    const ActiveSkin& active = activeSkin();
    // Returns an empty name whenever the application style is not the one this manager installed.
    return active.style && active.style == QApplication::style() ? active.name : QString();
}

TVLZ2010Skin::TVLZ2010Skin(QStyle* ABase)
    : QProxyStyle(ABase)
{
    // The option map must exist before the first paint. The filter keeps it in step with the
    // palette, because system colours are resolved only when the table is filled.
    FillOptions();
    if (qApp)
        qApp->installEventFilter(this);
}

bool TVLZ2010Skin::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A palette change rebuilds the options. The event still goes on to the base class, so it is
    // not consumed here.
    if (AWatched == qApp && AEvent->type() == QEvent::ApplicationPaletteChange)
        FillOptions();
    return QProxyStyle::eventFilter(AWatched, AEvent);
}

void TVLZ2010Skin::FillColorTable()
{
    // System colours are read once here, and every entry below is a fixed mix of them. For
    // example, c[1] is 35 percent button face and 65 percent window.
    const TColor btnface = ColorToRGB(clBtnFace), window = ColorToRGB(clWindow);
    const TColor btnshadow = ColorToRGB(clBtnShadow), highlightC = ColorToRGB(clHighlight);
    const TColor btntext = ColorToRGB(clBtnText);
    auto& c = FColors;
    c[0] = btnface;
    c[1] = blend(btnface, window, 35);
    c[2] = blend(btnface, window, 20);
    c[3] = blend(btnface, window, 95);
    c[4] = blend(btnshadow, window, 70);
    c[5] = blend(btnface, window, 62);
    c[6] = blend(btnface, window, 15);
    c[7] = blend(btnface, btnshadow, 20);
    c[8] = highlightC;
    c[9] = blend(btntext, btnshadow, 15);
    // Each pair holds equal values and serves as a gradient's start and end, so those gradients
    // come out flat.
    c[10] = c[11] = blend(highlightC, blend(btnface, window, 50), 10);
    c[12] = c[13] = blend(highlightC, window, 50);
    c[14] = c[15] = blend(highlightC, window, 30);
    c[16] = blend(btnface, window, 16);
    c[17] = blend(btnface, window, 42);
    // Entries 18 and 19 repeat 4 and 5; together with 20 they make up the button borders.
    c[18] = c[4];
    c[19] = c[5];
    c[20] = blend(btnshadow, window, 40);
    c[21] = 0xFFFFFF;
    c[22] = blend(btnshadow, window, 70);
}

void TVLZ2010Skin::copyStates(SkinComponent AFrom, SkinComponent ATo)
{
    // Only states present in AFrom are copied, and they overwrite ATo. The copy is taken at call
    // time, so later edits to AFrom never reach ATo.
    for (S s : {S::Normal, S::Disabled, S::HotTrack, S::Pushed, S::Checked, S::CheckedAndHotTrack}) {
        const auto it = FOptions.find({AFrom, s});
        if (it != FOptions.end())
            FOptions[{ATo, s}] = it->second;
    }
}

void TVLZ2010Skin::FillOptions()
{
    FSkinName = QString::fromLatin1(kSkinName);
    // The map is cleared first, so a palette change leaves no options built from the old colours.
    FOptions.clear();
    FillColorTable();
    const auto& c = FColors;
    const TColor white = 0xFFFFFF;

    set(C::Dock, S::Normal, {entry(2, c[0], c[1]), {}, clNone});
    set(C::DockablePanel, S::Normal, {entry(0, c[6]), entry(1, white, c[3]), clNone});
    set(C::DockablePanelTitleBar, S::Normal, {entry(0, white), {}, white});
    set(C::Panel, S::Normal, {entry(0, c[6]), entry(2, c[22], c[22]), clNone});
    set(C::Popup, S::Normal, {entry(0, c[6]), entry(0, c[7], c[7]), clNone});
    set(C::StatusBar, S::Normal, {entry(1, c[2], c[3]), {}, clNone});
    set(C::Diradudo, S::Normal, {entry(1, c[2], c[3]), {}, clNone});
    set(C::Toolbar, S::Normal, {entry(1, c[2], c[3]), entry(2, c[5], c[4]), clNone});
    set(C::Window, S::Normal, {entry(0, c[6]), entry(0, c[9], c[9], c[9], c[9]), clNone});
    set(C::WindowTitleBar, S::Normal, {entry(0, c[9]), {}, ColorToRGB(clBtnHighlight)});
    set(C::Gutter, S::Normal, {entry(0, 0xEFEFEF, white), {}, clNone});
    // Grips and separators share one option: colour 1 is the dark dot or line, colour 2 the light
    // one beside it.
    for (C grip : {C::ToolbarGrip, C::StatusBarGrip, C::Separator})
        set(grip, S::Normal, {entry(0, c[4], c[21]), {}, clNone});
    set(C::ToolbarItem, S::HotTrack, {entry(1, c[14], c[15]), entry(0, c[8], c[8]), clNone});
    set(C::ToolbarItem, S::Pushed, {entry(1, c[12], c[13]), entry(0, c[8], c[8]), clNone});
    set(C::ToolbarItem, S::Checked, {entry(1, c[10], c[11]), entry(0, c[8], c[8]), clNone});
    set(C::ToolbarItem, S::CheckedAndHotTrack, {entry(1, c[12], c[13]), entry(0, c[8], c[8]), clNone});
    set(C::OpenToolbarItem, S::Normal, {entry(1, c[16], c[17]), entry(0, c[7], c[7]), clNone});

    // At this point ToolbarItem has only its four highlight states. Menu items therefore get the
    // same highlights but no text colours; those are set further down.
    copyStates(C::ToolbarItem, C::MenuBarItem);
    copyStates(C::ToolbarItem, C::MenuItem);

    // A type-1 border: the outer frame in entry 18 on all sides, the inner frame in 19 at top and
    // left and 20 at bottom and right.
    const SkinEntry buttonBorders = entry(1, c[18], c[18], c[19], c[20]);
    set(C::Button, S::Normal, {entry(1, c[2], c[3]), buttonBorders, clNone});
    set(C::Button, S::Disabled, {entry(1, c[2], c[3]), buttonBorders, clNone});
    set(C::Button, S::HotTrack, {entry(1, c[14], c[15]), buttonBorders, clNone});
    set(C::Button, S::Pushed, {entry(1, c[12], c[13]), buttonBorders, clNone});
    set(C::Button, S::Checked, {entry(1, c[10], c[11]), buttonBorders, clNone});
    set(C::Button, S::CheckedAndHotTrack, {entry(1, lighten(c[12], 15), c[13]), buttonBorders, clNone});

    // ListItem copies the toolbar highlights as well; rowState never asks it for Normal or
    // Disabled.
    copyStates(C::ToolbarItem, C::ListItem);
    copyStates(C::ToolbarItem, C::CheckBox);
    // Normal and Disabled receive borders only. When their body has a negative type, the indicator
    // code falls back to a window-coloured fill.
    at(C::CheckBox, S::Normal).borders = entry(0, c[22], c[22]);
    at(C::CheckBox, S::Disabled).borders = entry(0, c[22], c[22]);
    // The copy is made after the border edits above, so radio buttons get them too.
    copyStates(C::CheckBox, C::RadioButton);

    // The outer colours are clNone, so only the inner one-pixel frame is drawn.
    at(C::EditFrame, S::Normal).borders = entry(1, clNone, clNone, c[3], c[3]);
    at(C::EditFrame, S::Disabled).borders = entry(1, clNone, clNone, ColorToRGB(clBtnShadow), ColorToRGB(clBtnShadow));
    at(C::EditFrame, S::HotTrack).borders = entry(1, clNone, clNone, c[3], c[3]);

    // Edit buttons take the toolbar highlights, and in the normal state their own gradient and a
    // window-coloured frame.
    copyStates(C::ToolbarItem, C::EditButton);
    at(C::EditButton, S::Normal).body = entry(1, c[2], c[3]);
    at(C::EditButton, S::Normal).borders = entry(0, ColorToRGB(clWindow), ColorToRGB(clWindow));

    // Tabs have no Normal entry, so drawControl paints TabBackground for a tab that is neither
    // selected nor hovered.
    const SkinEntry grey = entry(0, c[22], c[22]);
    set(C::Tab, S::HotTrack, {entry(1, c[14], c[15]), grey, clNone});
    set(C::Tab, S::Checked, {entry(0, c[6]), grey, clNone});
    set(C::Tab, S::CheckedAndHotTrack, {entry(1, c[14], c[15]), grey, clNone});
    set(C::TabBackground, S::Normal, {entry(0, c[6]), grey, clNone});
    set(C::ProgressBar, S::Normal, {entry(0, c[6], white), grey, clNone});
    set(C::ProgressBar, S::HotTrack, {entry(0, c[0]), grey, clNone});
    // The slider groove uses these two states through TrackBar.
    copyStates(C::ProgressBar, C::TrackBar);
    set(C::TrackBarButton, S::Normal, {entry(0, c[0]), grey, clNone});
    set(C::TrackBarButton, S::Pushed, {entry(1, c[12], c[13]), grey, clNone});
    set(C::Header, S::Normal, {entry(1, c[2], c[3]), entry(0, c[19], c[20]), clNone});
    set(C::Header, S::HotTrack, {entry(1, c[14], c[15]), entry(0, c[19], c[20]), clNone});

    set(C::MenuBar, S::Normal, {entry(1, 0x000000, 0x090909), {}, clNone});
    // These set menu-bar item text per state, drawn over the menu bar's own body set just above.
    at(C::MenuBarItem, S::Normal).text = 0xCDCDCD;
    at(C::MenuBarItem, S::HotTrack).text = 0x555555;
    at(C::MenuBarItem, S::Pushed).text = 0x555555;
    at(C::MenuBarItem, S::Disabled).text = 0x8D8D8D;

    set(C::StatusBar, S::Normal, {entry(1, 0x8B8B8B, 0x6A6A6A), {}, clNone});
    set(C::StatusBarGrip, S::Normal, {entry(0, 0x8F8F8F, white), {}, clNone});

    // These are set after the copies, so only MenuItem and ToolbarItem get these text colours.
    at(C::MenuItem, S::Disabled).text = 0x8D8D8D;
    at(C::ToolbarItem, S::Disabled).text = 0xBFBFBF;
    for (S s : {S::Normal, S::HotTrack, S::Pushed, S::Checked, S::CheckedAndHotTrack}) {
        at(C::MenuItem, s).text = 0x555555;
        at(C::ToolbarItem, s).text = 0x555555;
    }
    at(C::MenuItem, S::Normal).borders.colors[0] = white;
    at(C::MenuItem, S::Disabled).borders.colors[0] = white;
}

SkinOption TVLZ2010Skin::Option(SkinComponent AComponent, SkinState AState) const
{
    const auto it = FOptions.find({AComponent, AState});
    // A pair with no entry gives a default option; callers test for a body type below zero to
    // detect it.
    return it == FOptions.end() ? SkinOption{} : it->second;
}

TColor TVLZ2010Skin::GetTextColor(SkinComponent AComponent, SkinState AState) const
{
    // A hot or pushed dockable title bar always writes its text in this fixed colour, whatever the
    // map holds.
    if (AComponent == C::DockablePanelTitleBar && (AState == S::HotTrack || AState == S::Pushed))
        return 0xFFFFFF;
    return Option(AComponent, AState).text;
}

void TVLZ2010Skin::UpdateDockableCaption(QWidget* ADockWidget, const QString& ACaption)
{
    if (!ADockWidget)
        return;
    // The title is cleared and the caption moved into the tool tip. The painter then draws the
    // tool tip as the panel's hint text.
    ADockWidget->setWindowTitle(QString());
    ADockWidget->setToolTip(ACaption);
    ADockWidget->update();
}

void TVLZ2010Skin::PaintOption(QPainter& APainter, const QRect& ARect, const SkinOption& AOption)
{
    const SkinEntry& body = AOption.body;
    // Body type 0 is a flat fill, type 1 a gradient from colour 1 to colour 2, and type 2 a blend
    // drawn column by column from left to right. Any other type draws no body.
    switch (body.type) {
    case 0:
        TDRVGraphicHelper::FillRectEx(APainter, ARect, body.colors[0]);
        break;
    case 1:
        TDRVGraphicHelper::PaintGradient(APainter, ARect, body.colors[0], body.colors[1]);
        break;
    case 2:
        // Type 2 draws nothing when either end is clNone.
        if (body.colors[0] == clNone || body.colors[1] == clNone)
            break;
        for (int x = 0; x < ARect.width(); ++x) {
            // The colour at column x is a + (b - a) * x / den, so the first column is a and the
            // last is exactly b. With width 1, den is 1 and the single column is a.
            const int den = std::max(ARect.width() - 1, 1);
            const TColor a = ColorToRGB(body.colors[0]), b = ColorToRGB(body.colors[1]);
            APainter.fillRect(QRect(ARect.left() + x, ARect.top(), 1, ARect.height()),
                              ToQColor(MakeColor(RedOf(a) + (RedOf(b) - RedOf(a)) * x / den,
                                                 GreenOf(a) + (GreenOf(b) - GreenOf(a)) * x / den,
                                                 BlueOf(a) + (BlueOf(b) - BlueOf(a)) * x / den)));
        }
        break;
    default:
        break;
    }
    const SkinEntry& b = AOption.borders;
    // Lines that are zero-sized or clNone are skipped, so empty rects and unused colours draw
    // nothing.
    auto line = [&](int x, int y, int w, int h, TColor col) {
        if (col != clNone && w > 0 && h > 0)
            APainter.fillRect(QRect(x, y, w, h), ToQColor(col));
    };
    const QRect r = ARect;
    switch (b.type) {
    // Type 0 is a single frame: colour 1 on the top and left, colour 2 on the bottom and right.
    case 0:
        line(r.left(), r.top(), r.width(), 1, b.colors[0]);
        line(r.left(), r.top(), 1, r.height(), b.colors[0]);
        line(r.left(), r.bottom(), r.width(), 1, b.colors[1]);
        line(r.right(), r.top(), 1, r.height(), b.colors[1]);
        break;
    case 1: {
        // In type 1 the outer frame stops one pixel short of each corner, giving cut corners; for
        // a 10 x 10 rect the top edge covers x 1 to 8. A full inner frame in colours 3 and 4 lies
        // one pixel inside it.
        line(r.left() + 1, r.top(), r.width() - 2, 1, b.colors[0]);
        line(r.left(), r.top() + 1, 1, r.height() - 2, b.colors[0]);
        line(r.left() + 1, r.bottom(), r.width() - 2, 1, b.colors[1]);
        line(r.right(), r.top() + 1, 1, r.height() - 2, b.colors[1]);
        const QRect in = r.adjusted(1, 1, -1, -1);
        line(in.left(), in.top(), in.width(), 1, b.colors[2]);
        line(in.left(), in.top(), 1, in.height(), b.colors[2]);
        line(in.left(), in.bottom(), in.width(), 1, b.colors[3]);
        line(in.right(), in.top(), 1, in.height(), b.colors[3]);
        break;
    }
    // Type 2 draws the top and bottom lines only.
    case 2:
        line(r.left(), r.top(), r.width(), 1, b.colors[0]);
        line(r.left(), r.bottom(), r.width(), 1, b.colors[1]);
        break;
    default:
        break;
    }
}

void TVLZ2010Skin::polish(QWidget* AWidget)
{
    // Without WA_Hover these widgets get no State_MouseOver, and the hot states would never be
    // chosen.
    if (qobject_cast<QToolButton*>(AWidget) || qobject_cast<QMenuBar*>(AWidget))
        AWidget->setAttribute(Qt::WA_Hover);
    // The row under the mouse takes the list item's hot look: the view has to hear of the mouse.
    if (auto* view = qobject_cast<QAbstractItemView*>(AWidget))
        view->viewport()->setAttribute(Qt::WA_Hover);
    QProxyStyle::polish(AWidget);
}

void TVLZ2010Skin::drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                                 const QWidget* AWidget) const
{
    QPainter& p = *APainter;
    switch (AElement) {
    case PE_PanelToolBar:
        // A marked tool bar is drawn by the painter using its tag. The PaintDefault result is
        // ignored, since that step never asks for a default.
        if (painted(AWidget)) {
            bool paintDefault = true;
            TVLZ2010Painter::DrawToolbarBackground(p, AOption->rect, ControlTag(AWidget), pstPrePaint, paintDefault);
        } else {
            PaintOption(p, AOption->rect, Option(C::Toolbar, S::Normal));
        }
        return;
    case PE_PanelMenuBar:
        PaintOption(p, AOption->rect, Option(C::MenuBar, S::Normal));
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        PaintOption(p, AOption->rect, Option(C::Popup, S::Normal));
        return;
    case PE_PanelStatusBar:
        PaintOption(p, AOption->rect, Option(C::StatusBar, S::Normal));
        return;
    case PE_PanelButtonTool: {
        // The edit-button property is tested first, so an edit button inside a painted tool bar
        // keeps the edit-button look.
        if (AWidget && AWidget->property(kEditButtonProperty).toBool()) {
            PaintOption(p, AOption->rect, Option(C::EditButton, stateOf(AOption)));
            return;
        }
        // A tool button counts as painted when it or its parent carries the property. If the
        // painter leaves the item to its default, the toolbar item option below is used.
        if (painted(AWidget) || painted(AWidget ? AWidget->parentWidget() : nullptr)) {
            bool paintDefault = false;
            TVLZ2010Painter::DrawButtonItem(p, AOption->rect, TVLZ2010Painter::ItemInfoFromOption(AOption, AWidget),
                                            pstPrePaint, paintDefault, this);
            if (!paintDefault)
                return;
        }
        PaintOption(p, AOption->rect, Option(C::ToolbarItem, stateOf(AOption)));
        return;
    }
    case PE_PanelButtonCommand:
        PaintOption(p, AOption->rect, Option(C::Button, stateOf(AOption)));
        return;
    case PE_IndicatorToolBarHandle:
        paintGrip(p, AOption->rect, Option(C::ToolbarGrip, S::Normal), AOption->state & State_Horizontal);
        return;
    case PE_FrameDockWidget:
        // Only the dockable panel's borders are drawn, with an empty body, so the panel's contents
        // are not covered.
        PaintOption(p, AOption->rect, SkinOption{{}, Option(C::DockablePanel, S::Normal).borders, clNone});
        return;
    case PE_PanelItemViewItem: {
        const SkinState state = rowState(AOption);
        // Normal and disabled rows fall through to the base style.
        if (!paintsRow(state))
            break;
        PaintOption(p, AOption->rect, Option(C::ListItem, state));
        return;
    }
    case PE_FrameFocusRect:
        // A focused cell is framed one pixel inside its own border, in the highlight colour; the
        // base style's tinted fill would darken the cell under its text.
        if (AOption->state & State_Item) {
            PaintOption(p, AOption->rect.adjusted(1, 1, -1, -1), SkinOption{{}, entry(0, FColors[8], FColors[8]), clNone});
            return;
        }
        break;
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        const bool radio = AElement == PE_IndicatorRadioButton;
        const SkinComponent component = radio ? C::RadioButton : C::CheckBox;
        const QStyle::State s = AOption->state;
        // Checked is not one of the states here: the box shows only disabled, pushed, hot or
        // normal, and the mark is drawn on top separately.
        SkinState state = !(s & State_Enabled) ? S::Disabled : (s & State_Sunken) ? S::Pushed
            : (s & State_MouseOver) ? S::HotTrack : S::Normal;
        SkinOption option = Option(component, state);
        if (option.body.type < 0)
            option.body = entry(0, ColorToRGB(clWindow));
        PaintOption(p, AOption->rect, option);
        // A box in the NoChange state that is not also on gets the partial bar. The mark sits two
        // pixels inside the frame, and a radio button's dot one pixel further in.
        if (s & (State_On | State_NoChange)) {
            QStyleOption mark = *AOption;
            mark.rect = AOption->rect.adjusted(2, 2, -2, -2);
            if (radio)
                p.fillRect(mark.rect.adjusted(1, 1, -1, -1), ToQColor(clWindowText));
            else
                paintCheckMark(p, mark.rect, (s & State_NoChange) && !(s & State_On));
        }
        return;
    }
    case PE_FrameLineEdit: {
        // Focus counts as hot, so a focused edit keeps the hot frame after the mouse leaves.
        const SkinState s = !(AOption->state & State_Enabled) ? S::Disabled
            : (AOption->state & (State_MouseOver | State_HasFocus)) ? S::HotTrack : S::Normal;
        PaintOption(p, AOption->rect, SkinOption{{}, Option(C::EditFrame, s).borders, clNone});
        return;
    }
    case PE_IndicatorToolBarSeparator: {
        const SkinEntry e = Option(C::Separator, S::Normal).body;
        const QRect r = AOption->rect;
        // In a horizontal tool bar the separator is two vertical lines at the centre, colour 1
        // then colour 2, with two pixels left free at each end. Otherwise it is the same pair of
        // lines laid horizontally.
        if (AOption->state & State_Horizontal) {
            p.fillRect(QRect(r.center().x(), r.top() + 2, 1, r.height() - 4), ToQColor(e.colors[0]));
            p.fillRect(QRect(r.center().x() + 1, r.top() + 2, 1, r.height() - 4), ToQColor(e.colors[1]));
        } else {
            p.fillRect(QRect(r.left() + 2, r.center().y(), r.width() - 4, 1), ToQColor(e.colors[0]));
            p.fillRect(QRect(r.left() + 2, r.center().y() + 1, r.width() - 4, 1), ToQColor(e.colors[1]));
        }
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
}

void TVLZ2010Skin::drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                               const QWidget* AWidget) const
{
    QPainter& p = *APainter;
    switch (AElement) {
    case CE_ToolBar:
        // The base style draws nothing for a tool bar outside a main window; every tool bar of
        // the program takes the skin's background.
        proxy()->drawPrimitive(PE_PanelToolBar, AOption, APainter, AWidget);
        return;
    case CE_MenuBarEmptyArea:
        PaintOption(p, AOption->rect, Option(C::MenuBar, S::Normal));
        return;
    case CE_MenuBarItem:
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption);
        if (!item)
            break;
        const bool onBar = AElement == CE_MenuBarItem;
        // A menu-bar item first repaints the bar's body behind itself, so its highlight is drawn
        // over that body.
        if (onBar)
            PaintOption(p, AOption->rect, Option(C::MenuBar, S::Normal));
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            // Separators keep the base style's drawing.
            QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
            return;
        }
        const SkinComponent component = onBar ? C::MenuBarItem : C::MenuItem;
        const SkinState state = stateOf(AOption);
        if (!onBar && item->maxIconWidth > 0) {
            // The icon gutter: colour 1 of the gutter option, its right edge in colour 2.
            const SkinEntry gutter = Option(C::Gutter, S::Normal).body;
            const QRect r(AOption->rect.left(), AOption->rect.top(), item->maxIconWidth, AOption->rect.height());
            p.fillRect(r, ToQColor(gutter.colors[0]));
            p.fillRect(QRect(r.right() + 1, r.top(), 1, r.height()), ToQColor(gutter.colors[1]));
        }
        bool paintDefault = true;
        // Painted menus go to the painter first, and its PaintDefault decides whether the skin's
        // own option is drawn as well.
        if (painted(AWidget))
            TVLZ2010Painter::DrawButtonItem(p, AOption->rect, TVLZ2010Painter::ItemInfoFromOption(AOption, AWidget),
                                            pstPrePaint, paintDefault, this);
        if (paintDefault)
            PaintOption(p, AOption->rect, Option(component, state));
        // The base style draws text, icon and marks only; the highlight is ours.
        QStyleOptionMenuItem plain = *item;
        plain.state &= ~(State_Selected | State_Sunken | State_MouseOver);
        const TColor text = GetTextColor(component, state);
        // A clNone text colour leaves the item's palette colours unchanged.
        if (text != clNone) {
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                plain.palette.setColor(role, ToQColor(text));
        }
        if (onBar) {
            // Menu-bar text is drawn centred here and the base style is not called, so it adds no
            // highlight of its own.
            drawItemText(APainter, plain.rect, Qt::AlignCenter | Qt::TextShowMnemonic, plain.palette,
                         plain.state & State_Enabled, plain.text, QPalette::ButtonText);
            return;
        }
        QProxyStyle::drawControl(AElement, &plain, APainter, AWidget);
        return;
    }
    case CE_DockWidgetTitle: {
        const auto* dock = qstyleoption_cast<const QStyleOptionDockWidget*>(AOption);
        // A marked dock widget's title area comes from the painter. A non-empty title is written
        // over it in white, 4 pixels in from the left and 16 from the right.
        if (dock && painted(AWidget)) {
            bool paintDefault = true;
            TVLZ2010Painter::DrawDockablePanel(p, AOption->rect, ControlTag(AWidget), dock->title,
                                               AWidget->toolTip(), pstPrePaint, paintDefault);
            if (!dock->title.isEmpty()) {
                QPalette palette = dock->palette;
                palette.setColor(QPalette::WindowText, Qt::white);
                drawItemText(APainter, dock->rect.adjusted(4, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, palette,
                             true, dock->title, QPalette::WindowText);
            }
            return;
        }
        // Otherwise the title-bar option is painted, and break hands the title text to the base
        // style to draw on top.
        PaintOption(p, AOption->rect, Option(C::DockablePanelTitleBar, stateOf(AOption)));
        break;
    }
    case CE_SizeGrip:
        paintGrip(p, AOption->rect, Option(C::StatusBarGrip, S::Normal), false);
        return;
    case CE_Splitter:
        PaintOption(p, AOption->rect, Option(C::Diradudo, S::Normal));
        return;
    case CE_ProgressBarGroove:
        PaintOption(p, AOption->rect, Option(C::ProgressBar, S::Normal));
        return;
    case CE_ItemViewItem: {
        // The base style writes a selected row in the highlighted-text colour, which belongs to a
        // dark selection. On the skin's pale selection and hot rows the row keeps its own text
        // colour, darkened where the row's body would leave it faint. The view's palette stays as
        // it is, so an editor open in the view keeps its colours.
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(AOption);
        const SkinState state = rowState(AOption);
        if (!item || !paintsRow(state))
            break;
        const SkinEntry body = Option(C::ListItem, state).body;
        QStyleOptionViewItem readable = *item;
        // For each group the row's text is checked against both body colours in turn, so it reads
        // on either end of a gradient.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            QColor text = item->palette.color(group, QPalette::Text);
            for (const TColor c : {body.colors[0], body.colors[1]})
                if (c != clNone)
                    text = ReadableOn(text, ToQColor(c), kRowTextContrast);
            readable.palette.setColor(group, QPalette::Text, text);
            readable.palette.setColor(group, QPalette::HighlightedText, text);
        }
        // Disabled text stays faint: it is meant to be.
        readable.palette.setBrush(QPalette::Disabled, QPalette::HighlightedText,
                                  item->palette.brush(QPalette::Disabled, QPalette::Text));
        QProxyStyle::drawControl(AElement, &readable, APainter, AWidget);
        return;
    }
    case CE_HeaderSection:
        PaintOption(p, AOption->rect,
                    Option(C::Header, (AOption->state & (State_MouseOver | State_Sunken)) ? S::HotTrack : S::Normal));
        return;
    case CE_TabBarTabShape: {
        const bool selected = AOption->state & State_Selected;
        const bool hot = AOption->state & State_MouseOver;
        const SkinState s = selected ? (hot ? S::CheckedAndHotTrack : S::Checked) : hot ? S::HotTrack : S::Normal;
        const SkinOption option = Option(C::Tab, s);
        // A tab with no option of its own for its state, which is the normal tab, takes the tab
        // background.
        if (option.body.type < 0)
            PaintOption(p, AOption->rect, Option(C::TabBackground, S::Normal));
        else
            PaintOption(p, AOption->rect, option);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
}

void TVLZ2010Skin::drawComplexControl(ComplexControl AControl, const QStyleOptionComplex* AOption,
                                      QPainter* APainter, const QWidget* AWidget) const
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(AOption);
    // Only sliders are drawn here; every other complex control goes to the base style.
    if (AControl != CC_Slider || !slider) {
        QProxyStyle::drawComplexControl(AControl, AOption, APainter, AWidget);
        return;
    }
    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, AWidget);
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, AWidget);
    const bool horizontal = slider->orientation == Qt::Horizontal;
    // The track is 4 pixels thick and centred across the groove; for a groove centred at y 10 it
    // covers rows 8 to 11.
    const QRect track = horizontal ? QRect(groove.left(), groove.center().y() - 2, groove.width(), 4)
                                   : QRect(groove.center().x() - 2, groove.top(), 4, groove.height());
    // The track is hot only while the mouse is over the groove, not over the handle.
    const bool hot = (slider->state & State_MouseOver) && (slider->activeSubControls & SC_SliderGroove);
    PaintOption(*APainter, track, Option(C::TrackBar, hot ? S::HotTrack : S::Normal));
    // The handle shows as pushed only while the press is on the handle itself.
    const bool pushed = (slider->state & State_Sunken) && (slider->activeSubControls & SC_SliderHandle);
    PaintOption(*APainter, handle, Option(C::TrackBarButton, pushed ? S::Pushed : S::Normal));
}

void TVLZ2010Skin::paintCheckMark(QPainter& APainter, const QRect& ARect, bool APartial)
{
    // The base style has no mark of its own for a check box's tick: a tick, or a bar for the
    // partly checked state, in the window text colour.
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset places the antialiased strokes on pixel centres.
    const QRectF r = QRectF(ARect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (APartial) {
        // The partial state is a two-pixel bar across the middle, one pixel short of each side.
        APainter.fillRect(QRectF(r.left() + 1, r.center().y() - 1, r.width() - 2, 2), ToQColor(clWindowText));
    } else {
        // The stroke width grows with the box: a 12-pixel rect gives an 11-wide r and a width of
        // 11 / 6, about 1.83. Small boxes keep 1.5.
        QPen pen(ToQColor(clWindowText), std::max(1.5, r.width() / 6));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        APainter.setPen(pen);
        // The three points, at 10, 40 and 90 percent across, make the tick's short and long
        // strokes.
        const QPointF points[] = { { r.left() + r.width() * 0.1, r.top() + r.height() * 0.5 },
            { r.left() + r.width() * 0.4, r.top() + r.height() * 0.8 },
            { r.left() + r.width() * 0.9, r.top() + r.height() * 0.15 } };
        APainter.drawPolyline(points, 3);
    }
    APainter.restore();
}

void TVLZ2010Skin::paintGrip(QPainter& APainter, const QRect& ARect, const SkinOption& AOption, bool AAcross)
{
    // Dots of two pixels: colour 1 with colour 2 beside it, every 4 pixels along the grip.
    const SkinEntry& e = AOption.body;
    const QColor dark = ToQColor(e.colors[0]), light = ToQColor(e.colors[1]);
    const QPoint c = ARect.center();
    // Five dots sit at offsets -8, -4, 0, 4 and 8 from the centre. AAcross lays them out
    // vertically, otherwise they run horizontally.
    for (int i = -2; i <= 2; ++i) {
        const QPoint at = AAcross ? QPoint(c.x() - 1, c.y() + 4 * i) : QPoint(c.x() + 4 * i, c.y() - 1);
        APainter.fillRect(QRect(at, QSize(2, 2)), dark);
        // The light square is offset one pixel down and to the right, so the dark colour remains
        // on each dot's top and left pixels.
        APainter.fillRect(QRect(at + QPoint(1, 1), QSize(2, 2)), light);
        APainter.fillRect(QRect(at, QSize(1, 1)), dark);
    }
}
