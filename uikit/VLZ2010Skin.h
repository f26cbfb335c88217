#pragma once

#include "uikit/VLKColors.h"
#include "uikit/VLZ2010Painter.h"

#include <QProxyStyle>
#include <QRect>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QPainter;

enum class SkinComponent {
    Dock, DockablePanel, DockablePanelTitleBar, Panel, Popup, StatusBar, Diradudo, Toolbar, Window,
    WindowTitleBar, Gutter, ToolbarGrip, StatusBarGrip, Separator, ToolbarItem, OpenToolbarItem, MenuBar,
    MenuBarItem, MenuItem, Button, ListItem, CheckBox, RadioButton, EditFrame, EditButton, Tab, TabBackground,
    ProgressBar, TrackBar, TrackBarButton, Header,
};
enum class SkinState { Normal, Disabled, HotTrack, Pushed, Checked, CheckedAndHotTrack };

// Body types: 0 solid colour 1; 1 vertical gradient colour 1 (top) to colour 2; 2 horizontal
// gradient colour 1 (left) to colour 2. Border types, all one pixel wide:
//   0 a rectangle, top and left edges in colour 1, bottom and right in colour 2;
//   1 the same with its four corner pixels left out (a rounded look), and a second rectangle one
//     pixel inside with top and left in colour 3, bottom and right in colour 4;
//   2 only the top line in colour 1 and the bottom line in colour 2.
// Type -1 and clNone colours draw nothing.
struct SkinEntry {
    int type = -1;
    std::array<TColor, 4> colors{vlk::ui::clNone, vlk::ui::clNone, vlk::ui::clNone, vlk::ui::clNone};
};
struct SkinOption {
    SkinEntry body;
    SkinEntry borders;
    TColor text = vlk::ui::clNone;
};

// The system's skin for toolbars, menus, docks and the common controls: one table of body,
// border and text colours per component and state, derived from the palette and refilled when the
// application palette changes. What Qt draws, and from which entry:
//   tool bar, tool button, menu bar and its items, menu and its items with their icon gutter,
//   status bar and size grip, tool bar handle and separator, push button, check box, radio
//   button, line edit frame, the spin edit's arrows (edit button), tab, progress bar, slider
//   (track bar and its handle), header section, splitter ("diradudo"), item view row (list item)
//   with its text, dock widget frame and title.
// The dock area, floating tool windows, plain panels and the open tool button have entries but
// no Qt element of their own; they keep the base style's look.
class TVLZ2010Skin : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr const char* kSkinName = "Velkin Archivist 2010";
    // A tool button marked with this property is drawn as an edit field's button.
    static constexpr const char* kEditButtonProperty = "VlkEditButton";

    explicit TVLZ2010Skin(QStyle* ABase = nullptr);

    QString SkinName() const { return FSkinName; }
    const std::array<TColor, 23>& Colors() const { return FColors; }
    // The option of a component in a state; an empty option when the skin does not define it.
    SkinOption Option(SkinComponent AComponent, SkinState AState) const;
    // White for the dockable panel's title bar when hot or pushed; else the option's text colour.
    TColor GetTextColor(SkinComponent AComponent, SkinState AState) const;
    void FillColorTable();
    void FillOptions();

    // The dock widget's title is then drawn from its tool tip by the painter, not by Qt.
    static void UpdateDockableCaption(QWidget* ADockWidget, const QString& ACaption);
    // Paints an option's body and borders into ARect.
    static void PaintOption(QPainter& APainter, const QRect& ARect, const SkinOption& AOption);
    // A grip of dots in the option's two body colours, along the rectangle or across it.
    static void paintGrip(QPainter& APainter, const QRect& ARect, const SkinOption& AOption, bool AAcross);
    // A check box's tick in ARect, or its bar when APartial.
    static void paintCheckMark(QPainter& APainter, const QRect& ARect, bool APartial);

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget = nullptr) const override;
    void drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                     const QWidget* AWidget = nullptr) const override;
    void drawComplexControl(ComplexControl AControl, const QStyleOptionComplex* AOption, QPainter* APainter,
                            const QWidget* AWidget = nullptr) const override;
    void polish(QWidget* AWidget) override;
    using QProxyStyle::polish;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void set(SkinComponent c, SkinState s, const SkinOption& o) { FOptions[{c, s}] = o; }
    SkinOption& at(SkinComponent c, SkinState s) { return FOptions[{c, s}]; }
    void copyStates(SkinComponent AFrom, SkinComponent ATo);

    QString FSkinName;
    std::array<TColor, 23> FColors{};
    std::map<std::pair<SkinComponent, SkinState>, SkinOption> FOptions;
};

// The skins the program knows by name.
class TSkinRegistry {
public:
    using Factory = std::function<QStyle*()>;
    static void Register(const QString& AName, Factory AFactory);
    static QStringList Names();
    // A new style for the name, or null for an unknown name.
    static QStyle* Create(const QString& AName);
};

// The skin the program shows: the application's style, made from a registered skin.
class TSkinManager {
public:
    // Makes the named skin the application's style (once: asking again for the skin in use
    // changes nothing); false, and nothing changed, for a name the registry does not know.
    static bool SetSkin(const QString& AName);
    // The name of the skin in use; empty while the application shows its plain style.
    static QString CurrentSkin();
};
