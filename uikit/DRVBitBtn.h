#pragma once

#include <QPointer>
#include <QMenu>
#include <QPushButton>

class QAction;
class TImageList;

enum TTextAlignment { taLeft, taCenter };
enum TImageAlignment { iaLeft, iaRight, iaTop, iaBottom, iaCenter };

// A push button of our own look: themed (or a classic frame under the plain "Windows" style), an
// image from an image list beside or above its caption, a hot look under the mouse, and an
// optional drop-down menu opened below its lower left corner after a left click.
class TDRVBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
public:
    explicit TDRVBitBtn(QWidget* AParent = nullptr);

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue);
    const TImageList* ImageList() const { return FImageList; }
    void SetImageList(const TImageList* AList);
    TTextAlignment TextAlignment() const { return FTextAlignment; }
    void SetTextAlignment(TTextAlignment AValue);
    // Only iaTop is told apart; every other value puts the image at the left.
    TImageAlignment ImageAlignment() const { return FImageAlignment; }
    void SetImageAlignment(TImageAlignment AValue);
    void SetImageMarginRight(int AValue) { FImageMarginRight = AValue; update(); }
    QMenu* DropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(QMenu* AMenu);
    // Takes the action's text, enabled state and image index (its property "ImageIndex"); a
    // checked action shows the button as the default one; a click triggers it.
    void SetAction(QAction* AAction);
    bool MouseInControl() const { return FMouseInControl; }

    // The client point where the drop-down menu opens: the lower left corner.
    virtual QPoint GetDropDownPoint() const;
    virtual void DropDown(const QPoint& AScreenPoint);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    void paintThemed(QPainter& p);
    void paintClassic(QPainter& p);
    void paintDropDownMark(QPainter& p, bool AClassicPressed) const;
    bool hasImage() const;
    bool actionChecked() const;
    void syncFromAction();

    int FImageIndex = -1;
    const TImageList* FImageList = nullptr;
    TTextAlignment FTextAlignment = taCenter;
    TImageAlignment FImageAlignment = iaLeft;
    int FImageMarginRight = 0;
    QPointer<QMenu> FDropDownMenu;
    QPointer<QAction> FAction;
    bool FMouseInControl = false;
    bool FIsFocused = false;
};
