#pragma once

#include "uikit/VLKColors.h"

#include <QLabel>
#include <QPointer>

class QAction;

// A label that looks like a link: blue and underlined with a hand cursor; under the mouse it
// takes its hover look (font, font colour, background, alignment) and gives it back on leaving.
// It opens nothing itself: a click emits clicked() and runs the bound action.
class TDRVURLLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
public:
    explicit TDRVURLLabel(QWidget* AParent = nullptr);

    QFont HoverFont() const { return FHoverFont; }
    void SetHoverFont(const QFont& AFont) { FHoverFont = AFont; }
    TColor HoverFontColor() const { return FHoverFontColor; }
    void SetHoverFontColor(TColor AColor) { FHoverFontColor = AColor; }
    TColor HoverColor() const { return FHoverColor; }
    void SetHoverColor(TColor AColor) { FHoverColor = AColor; }
    Qt::Alignment HoverAlignment() const { return FHoverAlignment; }
    void SetHoverAlignment(Qt::Alignment AValue) { FHoverAlignment = AValue; }
    Qt::Alignment HoverLayout() const { return FHoverLayout; }
    void SetHoverLayout(Qt::Alignment AValue) { FHoverLayout = AValue; }

    // The label's own look: font colour and background.
    TColor FontColor() const;
    void SetFontColor(TColor AColor);
    TColor Color() const;
    void SetColor(TColor AColor);

    // Takes the action's text; a click triggers it.
    void SetAction(QAction* AAction);
    QAction* Action() const { return FAction; }

signals:
    // Before the look changes.
    void mouseEntered();
    // Before the look is given back.
    void mouseLeft();
    void clicked();

protected:
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    struct Look {
        Qt::Alignment horizontal;
        Qt::Alignment vertical;
        TColor color;
        QFont font;
        TColor fontColor;
    };
    Look currentLook() const;
    void applyLook(const Look& ALook);

    QFont FHoverFont;
    TColor FHoverFontColor = vlk::ui::clRed;
    TColor FHoverColor = vlk::ui::clBtnFace;
    Qt::Alignment FHoverAlignment = Qt::AlignLeft;
    Qt::Alignment FHoverLayout = Qt::AlignTop;
    Look FOrig;
    bool FHovering = false;
    bool FPressed = false;
    QPointer<QAction> FAction;
};
