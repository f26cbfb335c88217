/*
 * Builds the common dialog frame and decides where, and at what size, it first opens. The
 * constructor lays out the panels, styles and translates them, then passes the form to VLKGlobal
 * through its FormGeometry methods. FNormalSize holds the last normal-state size; the constructor,
 * setFormWidth/setFormHeight, resizeEvent and PlaceOnScreen all write it, and formWidth/formHeight
 * report it. centreOnScreen records a position and clears FPlaced, so the next show from hidden
 * runs PlaceOnScreen, which fits the form and its frame into a screen with FittedIntoArea or
 * CentredInArea.
 */
#include "uikit/UIBaseForm.h"

#include "foundation/ACTranslationEngine.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/DRVGraphicHelper.h"
#include "uikit/ElidedLabel.h"
#include "uikit/StyleManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>

using namespace vlk::ui;

QRect vlk::ui::FittedIntoArea(const QRect& ARect, const QRect& AArea, const QMargins& AFrame)
{
    const QRect inner = AArea.marginsRemoved(AFrame);
    // With no room left inside the frame, or nothing to place, the rect comes back unchanged.
    if (!inner.isValid() || ARect.isEmpty())
        return ARect;
    QRect result(ARect.topLeft(), ARect.size().boundedTo(inner.size()));
    // The size is bounded to the inner area first, so each clamp's upper bound is never below its
    // lower one. The +1 is there because QRect::right() is left()+width()-1. Example: an inner
    // area spanning x 0..1919 and a rect 800 wide at left 1500 give a clamp to 0..1120, so the
    // rect moves to 1120.
    result.moveLeft(std::clamp(result.left(), inner.left(), inner.right() - result.width() + 1));
    result.moveTop(std::clamp(result.top(), inner.top(), inner.bottom() - result.height() + 1));
    return result;
}

QRect vlk::ui::CentredInArea(QSize ASize, const QRect& AArea, const QMargins& AFrame)
{
    const QRect inner = AArea.marginsRemoved(AFrame);
    if (!inner.isValid() || ASize.isEmpty())
        return QRect(AArea.topLeft(), ASize);
    const QSize size = ASize.boundedTo(inner.size());
    // Example: an inner area 1920 wide from x 0 and a size 800 wide give a left of (1920-800)/2 =
    // 560; a size 2000 wide is first cut to 1920 and starts at 0.
    const QPoint topLeft(inner.left() + (inner.width() - size.width()) / 2,
        inner.top() + (inner.height() - size.height()) / 2);
    return QRect(topLeft, size);
}

TUIBaseForm::TUIBaseForm(const QString& AName, QWidget* AParent, bool ASizeable)
    : QDialog(AParent)
    , FSizeable(ASizeable)
{
    // formName() returns the object name, so it is set before the form is passed to VLKGlobal
    // below.
    setObjectName(AName);
    setWindowTitle(QStringLiteral("UIBaseForm"));
    // Every panel and label is created here, so this must run before any line below that uses
    // them.
    buildLayout();
    resize(526, 204);
    FNormalSize = size();
    FTopHeader->SetIsNavBar(true);
    FBackground->SetIsRibbon(true);

    TDRVStyleManager* style = TDRVStyleManager::GetInstance();
    style->ApplyStyleToControls(this, hhLeaveAsIs);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(style->DialogColor()));
    setPalette(palette);
    if (VLKGlobal && VLKGlobal->TM())
        VLKGlobal->TM()->Translate(this);
    style->ApplyTitleUI(FToolNameLabel, FHeaderInfoLabel);
    // The header copies the window title only after translation, so it shows the translated
    // caption.
    FToolNameLabel->setText(windowTitle());
    // The classic look has no themed label background: the gradient must show through.
    if (!TDRVGraphicHelper::ThemesEnabled()) {
        FToolNameLabel->setAutoFillBackground(false);
        FHeaderInfoLabel->setAutoFillBackground(false);
    }
    // This runs after the default size is set, so whatever it applies through setFormWidth,
    // setFormHeight or setMaximized is not overwritten by the constructor.
    if (VLKGlobal)
        VLKGlobal->SetFormDimensions(*this);
}

TUIBaseForm::~TUIBaseForm()
{
    if (VLKGlobal)
        VLKGlobal->StoreFormDimensions(*this);
}

void TUIBaseForm::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The header is 56 pixels high and its description line 15; both grow with a font that needs
    // more, so that no descender or accent of the title and the description is cut.
    FTopHeader = new TDRVGradientPanel(this);
    FTopHeader->setObjectName(QStringLiteral("TopHeaderDRVGradientPanel"));
    FTopHeader->setMinimumHeight(56);
    // With a fixed vertical policy the header takes no share of extra height; all of it goes to
    // the background panel.
    FTopHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* header = new QVBoxLayout(FTopHeader);
    header->setContentsMargins(11, 13, 11, 0);
    header->setSpacing(0);
    FToolNameLabel = new QLabel(FTopHeader);
    FToolNameLabel->setObjectName(QStringLiteral("ToolNameLabel"));
    FHeaderInfoLabel = new TElidedLabel(Qt::ElideRight, FTopHeader);
    FHeaderInfoLabel->setObjectName(QStringLiteral("HeaderInfoLabel"));
    FHeaderInfoLabel->setMinimumHeight(15);
    FHeaderInfoLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Their colours are set apart from the form's, so the style step must pass them by.
    SetControlTag(FToolNameLabel, 1);
    SetControlTag(FHeaderInfoLabel, 1);
    header->addWidget(FToolNameLabel, 0, Qt::AlignLeft | Qt::AlignTop);
    // The stretch pushes the description line to the bottom of the header, below the title.
    header->addStretch(1);
    FHeaderLine = new QHBoxLayout();
    FHeaderLine->setSpacing(6);
    // Stretch 1 gives the description whatever width the widgets a descendant adds to its right
    // leave over.
    FHeaderLine->addWidget(FHeaderInfoLabel, 1);
    header->addLayout(FHeaderLine);
    outer->addWidget(FTopHeader);

    FBackground = new TDRVGradientPanel(this);
    FBackground->setObjectName(QStringLiteral("BGDRVGradientPanel"));
    auto* background = new QVBoxLayout(FBackground);
    background->setContentsMargins(11, 3, 11, 0);
    background->setSpacing(0);
    outer->addWidget(FBackground, 1);

    FBorderPanel = new TDRVGradientPanel(FBackground);
    FBorderPanel->setObjectName(QStringLiteral("BorderPanel"));
    FBorderPanel->SetBeginColor(clWhite);
    FBorderPanel->SetEndColor(clWhite);
    // This panel rounds two corners, and FBottomBorder rounds the other two with the flags
    // swapped.
    FBorderPanel->SetRoundCorners(true, true, false, false);
    FBorderPanel->SetRoundingColors(clWhite, 0x515151);
    // The embed panel keeps 3 pixels left and right, 4 on top; the bottom frame spans the width.
    auto* border = new QVBoxLayout(FBorderPanel);
    border->setContentsMargins(0, 4, 0, 0);
    border->setSpacing(0);
    auto* embedRow = new QHBoxLayout();
    embedRow->setContentsMargins(3, 0, 3, 0);
    background->addWidget(FBorderPanel, 1);

    FEmbedPanel = new QWidget(FBorderPanel);
    FEmbedPanel->setObjectName(QStringLiteral("EmbedPanel"));
    QPalette white = FEmbedPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    FEmbedPanel->setPalette(white);
    // Without auto-fill, the white Window colour set above would not be painted behind the
    // descendant's controls.
    FEmbedPanel->setAutoFillBackground(true);
    embedRow->addWidget(FEmbedPanel);
    border->addLayout(embedRow, 1);

    FBottomBorder = new TDRVGradientPanel(FBorderPanel);
    FBottomBorder->setObjectName(QStringLiteral("BottomBorderPanel"));
    FBottomBorder->setFixedHeight(4);
    FBottomBorder->SetBeginColor(clWhite);
    FBottomBorder->SetEndColor(clWhite);
    FBottomBorder->SetRoundCorners(false, false, true, true);
    FBottomBorder->SetRoundingColors(clWhite, 0x5A5A5A);
    border->addWidget(FBottomBorder);

    FButtonStrip = new QWidget(FBackground);
    FButtonStrip->setObjectName(QStringLiteral("ButtonStrip"));
    FButtonStrip->setFixedHeight(39);
    background->addWidget(FButtonStrip);
}

void TUIBaseForm::SetCaption(const QString& ACaption)
{
    // Only the window title changes; the header label keeps its old text until TranslateControls
    // copies the title again.
    setWindowTitle(ACaption);
}

void TUIBaseForm::TranslateControls()
{
    if (VLKGlobal && VLKGlobal->TM())
        VLKGlobal->TM()->Translate(this);
    FToolNameLabel->setText(windowTitle());
}

bool TUIBaseForm::isMaximized() const
{
    return windowState() & Qt::WindowMaximized;
}

QSize TUIBaseForm::availableSize() const
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the limit is INT_MAX, so std::min in setFormWidth and setFormHeight
    // leaves the request as it is.
    return screen ? screen->availableGeometry().size() : QSize(INT_MAX, INT_MAX);
}

void TUIBaseForm::setFormWidth(int AWidth)
{
    const int width = std::min(AWidth, availableSize().width());
    // The cut value is stored even while the form is maximized, so formWidth reports it; only a
    // normal window is resized at once.
    FNormalSize.setWidth(width);
    if (!isMaximized())
        resize(width, height());
}

void TUIBaseForm::setFormHeight(int AHeight)
{
    const int height = std::min(AHeight, availableSize().height());
    FNormalSize.setHeight(height);
    if (!isMaximized())
        resize(width(), height);
}

void TUIBaseForm::setMaximized(bool AMaximized)
{
    if (AMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~Qt::WindowMaximized);
}

void TUIBaseForm::centreOnScreen()
{
    const QScreen* screen = placementScreen();
    if (!screen)
        return;
    // The form is moved now, with no frame margins. FCentredAt remembers this point so that
    // PlaceOnScreen can tell whether the form was moved before its first show.
    move(CentredInArea(size(), screen->availableGeometry()).topLeft());
    FCentredAt = pos();
    // Clearing FPlaced makes the next show from hidden place the form again, even if it was shown
    // before.
    FPlaced = false;
}

QScreen* TUIBaseForm::placementScreen() const
{
    if (QWidget* parent = parentWidget())
        return parent->window()->screen();
    const QWidget* active = QApplication::activeWindow();
    // The form may already be the active window; it is skipped so that its own screen does not
    // decide.
    if (active && active != this)
        return active->screen();
    return QGuiApplication::primaryScreen();
}

void TUIBaseForm::PlaceOnScreen()
{
    QScreen* screen = placementScreen();
    if (!screen)
        return;
    // This is taken before anything below changes the geometry.
    const bool movedOnPurpose = pos() != FCentredAt;
    // Before its first show a window's frame is known only to some platforms; otherwise the frame
    // of the window it opens from is the best guess, as the window manager draws both alike.
    create();
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QWidget* reference = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (frame.isNull() && reference && reference != this && reference->isVisible()) {
        const QRect outer = reference->frameGeometry();
        const QRect inner = reference->geometry();
        // Example: a reference frame of (100,100)-(899,699) around a client area of
        // (108,131)-(891,691) gives margins of 8, 31, 8 and 8.
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom());
    }
    if (movedOnPurpose) {
        // A form moved on purpose stays on the screen that holds its centre. If no screen holds
        // it, the placement screen is kept.
        if (QScreen* at = QGuiApplication::screenAt(geometry().center()))
            screen = at;
    }
    const QRect area = screen->availableGeometry();
    // The frame margins shrink the area, so the borders drawn outside geometry() also stay on
    // screen.
    const QRect place = movedOnPurpose ? FittedIntoArea(geometry(), area, frame) : CentredInArea(size(), area, frame);
    // A minimum size larger than the screen would keep the window from being cut.
    if (place.size() != size())
        setMinimumSize(minimumSize().boundedTo(place.size()));
    setGeometry(place);
    FNormalSize = place.size();
}

void TUIBaseForm::setVisible(bool AVisible)
{
    // Placement happens only on a show from hidden that has not been placed yet, and only in the
    // normal state.
    if (AVisible && !FPlaced && !isVisible()
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        // FPlaced is set first so that later shows keep wherever the form was left; only
        // centreOnScreen clears it.
        FPlaced = true;
        PlaceOnScreen();
    }
    QDialog::setVisible(AVisible);
}

void TUIBaseForm::keyPressEvent(QKeyEvent* AEvent)
{
    if (FIgnoreEscape && AEvent->key() == Qt::Key_Escape) {
        // Accepting the event and not passing it on keeps QDialog from rejecting, and so closing,
        // the form on Escape.
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

void TUIBaseForm::resizeEvent(QResizeEvent* AEvent)
{
    // Only a normal window's size is the one to remember and to restore to.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        FNormalSize = size();
    QDialog::resizeEvent(AEvent);
}

void TUIBaseForm::showEvent(QShowEvent* AEvent)
{
    // A fixed dialog is frozen at the size it has at each show, after placement and the stored
    // dimensions have acted.
    if (!FSizeable)
        setFixedSize(size());
    QDialog::showEvent(AEvent);
}
