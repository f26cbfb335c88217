#pragma once

#include "foundation/VLKGlobal.h"

#include <QDialog>

class QLabel;
class TDRVGradientPanel;
class TElidedLabel;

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

    QString formName() const override { return objectName(); }
    bool isSizeable() const override { return FSizeable; }
    bool isMaximized() const override;
    int formWidth() const override { return FNormalSize.width(); }
    int formHeight() const override { return FNormalSize.height(); }
    // A size larger than the screen is cut to the screen.
    void setFormWidth(int AWidth) override;
    void setFormHeight(int AHeight) override;
    void setMaximized(bool AMaximized) override;
    void centreOnScreen() override;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void buildLayout();
    QSize availableSize() const;

    bool FSizeable;
    bool FIgnoreEscape = false;
    QSize FNormalSize;
    TDRVGradientPanel* FTopHeader = nullptr;
    TDRVGradientPanel* FBackground = nullptr;
    TDRVGradientPanel* FBorderPanel = nullptr;
    TDRVGradientPanel* FBottomBorder = nullptr;
    QWidget* FEmbedPanel = nullptr;
    QWidget* FButtonStrip = nullptr;
    QLabel* FToolNameLabel = nullptr;
    TElidedLabel* FHeaderInfoLabel = nullptr;
};
