#pragma once

#include "uikit/VLKColors.h"

#include <QPoint>
#include <QWidget>

class QPainter;
class QRubberBand;

enum TGradientStyle { gsHorizontal, gsVertical, gsVerticalCenter, gsHorizontalCenter, gsElliptic, gsRectangle };
enum TWhoToMove { mwNone, mwSelf, mwParent };
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A panel that paints its whole surface: a gradient in one of six styles or one of three fixed
// looks (ribbon, nav bar, search panel), rounded corners, caption, bevels, grip and a gradient
// border. It can move itself or its parent window when dragged.
class TDRVGradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDRVGradientPanel(QWidget* AParent = nullptr);

    // Rows from Color1 (top) to Color2 (bottom) on any painter.
    static void PaintGradient(QPainter& APainter, const QRect& ARect, TColor Color1, TColor Color2);

    bool NativeColors() const { return FNativeColors; }
    void SetNativeColors(bool AValue) { FNativeColors = AValue; }
    TWhoToMove MoveWho() const { return FMoveWho; }
    void SetMoveWho(TWhoToMove AValue) { FMoveWho = AValue; }
    // System colours are stored as the plain value they have when set.
    TColor BeginColor() const { return FBeginColor; }
    void SetBeginColor(TColor AValue);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor AValue);
    TGradientStyle GradientStyle() const { return FGradientStyle; }
    void SetGradientStyle(TGradientStyle AValue);
    void SetRoundCorners(bool ALeftTop, bool ARightTop, bool ALeftBottom, bool ARightBottom);
    // The panel's own colour over the colour outside the corners.
    void SetRoundingColors(TColor AForeground, TColor ABackground);
    bool IsRibbon() const { return FIsRibbon; }
    void SetIsRibbon(bool AValue);
    bool IsNavBar() const { return FIsNavBar; }
    void SetIsNavBar(bool AValue) { FIsNavBar = AValue; }
    bool IsSearchPanel() const { return FIsSearchPanel; }
    void SetIsSearchPanel(bool AValue) { FIsSearchPanel = AValue; }
    void SetGradientBorder(bool AValue) { FGradientBorder = AValue; }
    void SetPaintGrip(bool AValue) { FPaintGrip = AValue; }
    void SetCaptionXOffset(int AValue) { FCaptionXOffset = AValue; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& AValue);
    void SetAlignment(Qt::Alignment AValue) { FAlignment = AValue; }
    void SetBevels(TPanelBevel AOuter, TPanelBevel AInner, int AWidth);
    // Which edge the panel is docked to; the grip is drawn only for top, bottom, left or right.
    void SetDockEdge(Qt::Edge AEdge) { FDockEdge = AEdge; FHasDockEdge = true; }
    // With NativeColors on, takes the theme's colours again; repaints in every case.
    void FlushColorCache();

    // The panel's picture as painted, for the painters that reuse it.
    QImage Render() const;

signals:
    // The pointer entered or left the panel.
    void entered();
    void left();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void paintStyledGradient(QPainter& p, int W, int H) const;
    void paintNavBar(QPainter& p, int W, int H) const;
    void paintRibbon(QPainter& p, int W, int H) const;
    void paintSearchPanel(QPainter& p, int W, int H) const;
    void paintPanel(QPainter& p) const;
    void paintCorners(QPainter& p, int W, int H) const;
    void paintCaption(QPainter& p, int W, int H) const;
    void paintBevels(QPainter& p, int W, int H) const;
    void paintGrip(QPainter& p, int W, int H) const;
    void paintGradientBorder(QPainter& p, int W, int H) const;
    QWidget* moveTarget() const;

    QPoint FPressPoint;
    QRect FMoveRect;
    bool FMoving = false;
    QRubberBand* FOutline = nullptr;
    TWhoToMove FMoveWho = mwNone;
    TColor FBeginColor = 0xE6AA8C;
    TColor FEndColor = 0x0C8764;
    TGradientStyle FGradientStyle = gsVertical;
    bool FNativeColors = false;
    bool FNativeColorsApplied = false;
    bool FPaintGrip = false;
    TColor FGripDark = 0, FGripMiddle = 0, FGripLight = 0;
    bool FIsRibbon = false;
    bool FRoundLeftTopCorner = false, FRoundRightTopCorner = false;
    bool FRoundLeftBottomCorner = false, FRoundRightBottomCorner = false;
    TColor FRoundingBGColor = 0, FRoundingFGColor = 0;
    bool FIsNavBar = false, FIsSearchPanel = false, FGradientBorder = false;
    int FCaptionXOffset = 7;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    TPanelBevel FBevelOuter = bvNone, FBevelInner = bvNone;
    int FBevelWidth = 1;
    Qt::Edge FDockEdge = Qt::TopEdge;
    bool FHasDockEdge = false;
};
