#pragma once

#include "foundation/VLKGlobal.h"

#include <QDialog>
#include <QMargins>
#include <QRect>

class QHBoxLayout;
class QLabel;
class QScreen;
class TDRVGradientPanel;
class TElidedLabel;

namespace vlk::ui {

// Where a window of ASize opens: centred in AArea (a screen's available area) and, where it is
// larger, cut so that it and its frame AFrame fit.
QRect CentredInArea(QSize ASize, const QRect& AArea, const QMargins& AFrame = {});
// ARect moved, and cut where it is larger, so that it and its frame lie inside AArea.
QRect FittedIntoArea(const QRect& ARect, const QRect& AArea, const QMargins& AFrame = {});

} // namespace vlk::ui

// The common frame of the main window and the dialogs: a dark header strip with title and a
// one-line description, a gradient background around a white content area with rounded corners,
// a strip below it for the buttons, the system fonts, translated texts and a remembered size.
// Descendants put their controls into EmbedPanel() and their buttons into ButtonStrip().
class TUIBaseForm : public QDialog, public FormGeometry {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ windowTitle WRITE SetCaption)
public:
    // AName is the form's name: its settings key and its name in the language files. A fixed
    // dialog (ASizeable false) keeps its layout size whatever is stored.
    explicit TUIBaseForm(const QString& AName, QWidget* AParent = nullptr, bool ASizeable = true);
    // Stores the form's size under its name.
    ~TUIBaseForm() override;

    void SetCaption(const QString& ACaption);
    // The frame translates itself before a descendant's controls exist: a descendant calls this once
    // they do, so the language file reaches them, and the header shows the translated caption.
    void TranslateControls();
    // The main window stays open on Escape.
    void SetIgnoreEscape(bool AValue) { FIgnoreEscape = AValue; }

    TDRVGradientPanel* TopHeaderPanel() const { return FTopHeader; }
    TDRVGradientPanel* BackgroundPanel() const { return FBackground; }
    TDRVGradientPanel* BorderPanel() const { return FBorderPanel; }
    TDRVGradientPanel* BottomBorderPanel() const { return FBottomBorder; }
    QWidget* EmbedPanel() const { return FEmbedPanel; }
    QWidget* ButtonStrip() const { return FButtonStrip; }
    QLabel* ToolNameLabel() const { return FToolNameLabel; }
    TElidedLabel* HeaderInfoLabel() const { return FHeaderInfoLabel; }
    // The header's bottom line: the description, and whatever a descendant puts right of it.
    QHBoxLayout* HeaderLine() const { return FHeaderLine; }

    QString formName() const override { return objectName(); }
    bool isSizeable() const override { return FSizeable; }
    bool isMaximized() const override;
    int formWidth() const override { return FNormalSize.width(); }
    int formHeight() const override { return FNormalSize.height(); }
    // A size larger than the screen is cut to the screen.
    void setFormWidth(int AWidth) override;
    void setFormHeight(int AHeight) override;
    void setMaximized(bool AMaximized) override;
    // Marks the form to open centred; the place is taken when it is first shown, with the size the
    // descendant has given it by then.
    void centreOnScreen() override;
    // The first show places the form on the main window's screen (see PlaceOnScreen).
    void setVisible(bool AVisible) override;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void buildLayout();
    QSize availableSize() const;
    // The screen of the window this one belongs to: its parent's, else the active window's (the
    // main window, as dialogs are opened from it), else the primary one.
    QScreen* placementScreen() const;
    // Centred when nobody moved the form since centreOnScreen, otherwise kept where it was put;
    // either way moved and cut to fit the screen's available area.
    void PlaceOnScreen();

    bool FSizeable;
    bool FIgnoreEscape = false;
    bool FPlaced = false;
    // Where centreOnScreen put the form; a form found elsewhere at its first show was moved on purpose.
    QPoint FCentredAt;
    QSize FNormalSize;
    TDRVGradientPanel* FTopHeader = nullptr;
    TDRVGradientPanel* FBackground = nullptr;
    TDRVGradientPanel* FBorderPanel = nullptr;
    TDRVGradientPanel* FBottomBorder = nullptr;
    QWidget* FEmbedPanel = nullptr;
    QWidget* FButtonStrip = nullptr;
    QLabel* FToolNameLabel = nullptr;
    TElidedLabel* FHeaderInfoLabel = nullptr;
    QHBoxLayout* FHeaderLine = nullptr;
};
