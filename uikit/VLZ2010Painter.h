#pragma once

#include "uikit/VLKColors.h"

#include <QRect>
#include <QString>

class QPainter;
class QStyle;
class QStyleOption;
class QWidget;

enum TSpTBXComboPart { cpNone, cpCombo, cpSplitLeft, cpSplitRight };
enum TSpTBXPaintStage { pstPrePaint, pstPostPaint };

struct TSpTBXItemState {
    bool Pushed = false, Checked = false, HotTrack = false;
};

// What the toolbar painter knows of the item it paints.
struct TSpTBXMenuItemInfo {
    bool Enabled = true, HotTrack = false, Pushed = false, Checked = false, HasArrow = false;
    bool IsOnMenuBar = false, IsSplit = false, IsSunkenCaption = false, IsVertical = false, IsRadio = false;
    int GutterSize = 0;
    TSpTBXComboPart ComboPart = cpNone;
    QRect ComboRect;
    TSpTBXItemState ComboState;
};

// The toolbar painter's draw steps. ApplySpTBXStyles marks the widgets they serve with the
// property kPaintedProperty; the skin then calls these in place of its table.
class TVLZ2010Painter {
public:
    static constexpr const char* kPaintedProperty = "VlkPainter";
    TVLZ2010Painter() = delete;

    // Item state from Qt's style option (menu items, menu-bar items, tool buttons).
    static TSpTBXMenuItemInfo ItemInfoFromOption(const QStyleOption* AOption, const QWidget* AWidget);
    static void DrawButtonItem(QPainter& APainter, const QRect& ARect, const TSpTBXMenuItemInfo& AInfo,
                               TSpTBXPaintStage AStage, bool& PaintDefault, const QStyle* AStyle = nullptr);
    static void DrawToolbarBackground(QPainter& APainter, const QRect& ARect, int ATag, TSpTBXPaintStage AStage,
                                      bool& PaintDefault);
    static void DrawDockablePanel(QPainter& APainter, const QRect& ARect, int ATag, const QString& ACaption,
                                  const QString& AHint, TSpTBXPaintStage AStage, bool& PaintDefault);
};
