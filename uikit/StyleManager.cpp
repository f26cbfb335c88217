/*
 * Holds two process-wide style managers, each built on first use in a function-local pointer and
 * freed on request. Both read the desktop's fonts through a provider that tests can replace.
 * TDRVStyleManager derives its window and caption fonts once, at construction, and normalises them
 * for the screen's resolution. ApplyStyleToControls then walks a form: it sets fonts class by
 * class on every child, marks toolbars and menus for the skin's painter, styles the form itself
 * and finally the named parts of the base dialog. TVelkinStyleManager holds the browser font and a
 * set of colours that lists read and settings change.
 */
#include "uikit/StyleManager.h"

#include "uikit/VLZ2010Skin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

using namespace vlk::ui;

SystemFontProvider& fontProvider()
{
    // Only SetSystemFontProvider replaces this, and only instances made afterwards read it.
    static SystemFontProvider provider = CurrentSystemFonts;
    return provider;
}

std::unique_ptr<TDRVStyleManager>& styleInstance()
{
    // FreeInstance empties this, and the next GetInstance builds again, reading the provider anew.
    static std::unique_ptr<TDRVStyleManager> instance;
    return instance;
}

std::unique_ptr<TVelkinStyleManager>& velkinInstance()
{
    static std::unique_ptr<TVelkinStyleManager> instance;
    return instance;
}

// A point size wins. A pixel size is converted at ADpi: 16 px at 96 dpi is 12 points, at 144 dpi
// 8. A font with neither counts as 8.
int pointsOf(const QFont& AFont, int ADpi)
{
    if (AFont.pointSize() > 0)
        return AFont.pointSize();
    if (AFont.pixelSize() > 0)
        return int(std::lround(AFont.pixelSize() * 72.0 / ADpi));
    return 8;
}

QFont tahoma8()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

// Above 96 pixels per inch the fonts become "Tahoma" 11 pixels high, which reads as 8 points; at
// any resolution a font above 9 points is cut to 9 points, 12 pixels.
void normalise(QFont& AFont, int& APoints, int ADpi)
{
    // At 120 dpi, 10 points becomes 11-pixel Tahoma and counts as 8. At 96 dpi, 12 points keeps
    // its family and becomes 12 pixels, counting as 9.
    if (ADpi > 96) {
        AFont.setFamily(QStringLiteral("Tahoma"));
        AFont.setPixelSize(11);
        APoints = 8;
    }
    if (APoints > 9) {
        AFont.setPixelSize(12);
        APoints = 9;
    }
}

QWidget* namedChild(QWidget* AForm, const char* AName)
{
    // findChild searches every level below the form by object name and answers null when there is
    // none.
    return AForm->findChild<QWidget*>(QLatin1String(AName));
}

bool hasAncestorClass(const QObject* AObject, const char* AClassName)
{
    // The search starts at the superclass, so only classes derived from the named one match, not
    // the named class itself.
    for (const QMetaObject* meta = AObject->metaObject()->superClass(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), AClassName) == 0)
            return true;
    return false;
}

} // namespace

SystemFontInfo CurrentSystemFonts()
{
    SystemFontInfo info;
    info.generalFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    info.titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        info.logicalDpi = int(std::lround(screen->logicalDotsPerInch()));
    return info;
}

bool IsFormOrFrame(const QObject* AObject)
{
    const auto* widget = qobject_cast<const QWidget*>(AObject);
    if (!widget)
        return false;
    // Any top-level widget counts, and so do dialogs and main windows even when embedded.
    return widget->isWindow() || qobject_cast<const QDialog*>(widget) || qobject_cast<const QMainWindow*>(widget)
        || widget->property("VlkFrame").toBool();
}

TDRVStyleManager* TDRVStyleManager::GetInstance()
{
    if (!styleInstance())
        styleInstance().reset(new TDRVStyleManager());
    return styleInstance().get();
}

void TDRVStyleManager::FreeInstance()
{
    styleInstance().reset();
}

void TDRVStyleManager::SetSystemFontProvider(SystemFontProvider AProvider)
{
    // An empty provider restores the default, so the provider is never empty when it is called.
    fontProvider() = AProvider ? std::move(AProvider) : SystemFontProvider(CurrentSystemFonts);
}

TDRVStyleManager::TDRVStyleManager()
{
    const SystemFontInfo info = fontProvider()();
    FLogicalDpi = info.logicalDpi;
    // Invalid fonts are replaced by Tahoma 8 before their size is read; both are then normalised.
    FWindowFont = info.generalValid ? info.generalFont : tahoma8();
    FWindowFontSize = pointsOf(FWindowFont, FLogicalDpi);
    FCaptionFont = info.titleValid ? info.titleFont : tahoma8();
    FCaptionFontSize = pointsOf(FCaptionFont, FLogicalDpi);
    normalise(FWindowFont, FWindowFontSize, FLogicalDpi);
    normalise(FCaptionFont, FCaptionFontSize, FLogicalDpi);
    FDialogColor = 0xF0F0F0;
}

void TDRVStyleManager::applyWindowFont(QWidget* AWidget) const
{
    QFont font = AWidget->font();
    // Only family and size are copied, so the widget keeps its own weight and style; the pixel
    // size that normalise set takes precedence over points.
    font.setFamily(FWindowFont.family());
    if (FWindowFont.pixelSize() > 0)
        font.setPixelSize(FWindowFont.pixelSize());
    else
        font.setPointSize(FWindowFontSize);
    AWidget->setFont(font);
}

void TDRVStyleManager::perClassStep(QObject* AObject) const
{
    auto* widget = qobject_cast<QWidget*>(AObject);
    if (!widget)
        return;
    // Forms, frames and the four button and box classes get the window font. Other widget classes
    // stay as they are.
    if (IsFormOrFrame(widget) || qobject_cast<QCheckBox*>(widget) || qobject_cast<QComboBox*>(widget)
        || qobject_cast<QRadioButton*>(widget) || qobject_cast<QPushButton*>(widget)) {
        applyWindowFont(widget);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A label with a Tag keeps the look its window gave it.
        if (ControlTag(label) == 0) {
            applyWindowFont(label);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
            label->setPalette(palette);
        }
    }
}

void TDRVStyleManager::ApplyStyleToControls(QObject* AControl, TDRVStyleManagerHeaderHandling AHeaders)
{
    // The header choice is stored even when there is nothing to style.
    FHeaderStyle = AHeaders;
    if (!AControl)
        return;
    // A single widget gets only its own class step and no toolbar marking.
    if (!IsFormOrFrame(AControl)) {
        perClassStep(AControl);
        return;
    }
    // The order matters. Children come first and the form after them, and the base dialog step
    // runs last, so the caption family and bold on the title label are set after its window font.
    for (QWidget* child : AControl->findChildren<QWidget*>())
        perClassStep(child);
    ApplySpTBXStyles(AControl);
    perClassStep(AControl);
    if (hasAncestorClass(AControl, "TDialogBaseForm"))
        dialogBaseStep(static_cast<QWidget*>(AControl));
}

void TDRVStyleManager::dialogBaseStep(QWidget* AForm) const
{
    if (QWidget* title = namedChild(AForm, "TitleLabel")) {
        QFont font = title->font();
        font.setFamily(FCaptionFont.family());
        font.setBold(true);
        title->setFont(font);
    }
    if (QWidget* top = namedChild(AForm, "TopPanel")) {
        QPalette palette = top->palette();
        palette.setColor(QPalette::Window, ToQColor(clWindow));
        top->setPalette(palette);
        top->setAutoFillBackground(true);
    }
    if (QWidget* image = namedChild(AForm, "DialogImage"))
        image->move(AForm->contentsRect().width() - image->width() - 8, image->y());
    QPalette palette = AForm->palette();
    // Tag 1 selects a fixed dark colour and any other tag the button-face colour.
    palette.setColor(QPalette::Window, ToQColor(ControlTag(AForm) == 1 ? 0x393939 : clBtnFace));
    AForm->setPalette(palette);
}

void TDRVStyleManager::ApplySpTBXStyles(QObject* AControl)
{
    if (!AControl)
        return;
    auto step = [](QObject* AObject) {
        // The menu bar's items take the painter; its background stays the skin's own.
        if (qobject_cast<QToolButton*>(AObject) || qobject_cast<QMenu*>(AObject) || qobject_cast<QMenuBar*>(AObject)
            || qobject_cast<QDockWidget*>(AObject) || qobject_cast<QToolBar*>(AObject))
            AObject->setProperty(TVLZ2010Painter::kPaintedProperty, true);
    };
    // An object that is not a widget is treated as a container, so its descendants are marked. A
    // plain widget marks only itself, and findChildren leaves out the container itself.
    const bool container = IsFormOrFrame(AControl) || !qobject_cast<QWidget*>(AControl);
    if (!container) {
        step(AControl);
        return;
    }
    for (QObject* child : AControl->findChildren<QObject*>())
        step(child);
}

void TDRVStyleManager::ApplyTitleUI(QLabel* ATitle, QLabel* AHeader)
{
    if (ATitle) {
        QFont font(QStringLiteral("Arial"));
        // 12 points at 96 dpi or less, 11 above.
        font.setPointSize(FLogicalDpi <= 96 ? 12 : 11);
        font.setBold(true);
        ATitle->setFont(font);
        QPalette palette = ATitle->palette();
        palette.setColor(QPalette::WindowText, ToQColor(0xFFFFFF));
        ATitle->setPalette(palette);
    }
    if (AHeader) {
        QPalette palette = AHeader->palette();
        palette.setColor(QPalette::WindowText, ToQColor(0xB3B3B3));
        AHeader->setPalette(palette);
    }
}

TVelkinStyleManager* TVelkinStyleManager::GetInstance()
{
    if (!velkinInstance()) {
        velkinInstance().reset(new TVelkinStyleManager());
        // Run once on creation, because the constructor leaves the settings colours at zero.
        velkinInstance()->UpdateSettings();
    }
    return velkinInstance().get();
}

void TVelkinStyleManager::FreeInstance()
{
    velkinInstance().reset();
}

TVelkinStyleManager::TVelkinStyleManager()
{
    const SystemFontInfo info = fontProvider()();
    FSystemMenuFont = info.generalFont;
    FBrowsersFontName = FSystemMenuFont.family();
    // Above 96 dpi the size is fixed at 9. Otherwise the system font's points are capped at 9: 10
    // points at 96 dpi becomes 9.
    FBrowsersFontSize = info.logicalDpi > 96 ? 9 : pointsOf(FSystemMenuFont, info.logicalDpi);
    if (FBrowsersFontSize > 9)
        FBrowsersFontSize = 9;
    FBrowsersNumItemsColor = 0xCE6500;
    FVSTHeaderFontColor = 0x333333;
    FHeaderColorStart = 0xFFFFFF;
    FHeaderColorEnd = 0xDFDFDF;
    FTreeHeaderColor = 0x79632B;
    FTELockedColor = 0xFEFEEE;
    FTEChangedColor = 0xEFFFEF;
    FTEFN2TColor = 0xFFEFDF;
    FGroupLineColor = 0xDEDEDE;
}

void TVelkinStyleManager::UpdateSettings()
{
    // The constructor's colours and the text colours are not touched here, so values set through
    // their setters survive.
    FWarningColor = 0xEFEFFF;
    FOddRowColor = 0xFAFAFA;
    FEvenRowColor = 0xFFFFFF;
    FSearchStartGradient = 0xFCFCFC;
    FSearchEndGradient = 0xC1BDB8;
    FSearchFrameColor = 0xFCFCFC;
    FSearchBorderColor = 0xB4B2AB;
    FBorderColor = 0xB3ADAB;
    FAlbumPlaylistGradientStart = 0xEFF1EF;
    FAlbumPlaylistGradientEnd = 0xFFFFFF;
    FDiradudoColor = 0xFCFCFC;
    FPanelColor = 0x191919;
    FAlbumPlaylistGradientEndDisabled = 0x000000;
}

void TVelkinStyleManager::ApplyBrowserFont(QFont& AFont, TColor& AColor) const
{
    AFont.setFamily(FSystemMenuFont.family());
    // When the system font has neither size, AFont keeps its own. AColor is FTextColor, which
    // stays 0 until SetTextColor.
    if (FSystemMenuFont.pointSize() > 0)
        AFont.setPointSize(FSystemMenuFont.pointSize());
    else if (FSystemMenuFont.pixelSize() > 0)
        AFont.setPixelSize(FSystemMenuFont.pixelSize());
    AFont.setBold(FSystemMenuFont.bold());
    AFont.setItalic(FSystemMenuFont.italic());
    AFont.setUnderline(FSystemMenuFont.underline());
    AFont.setStrikeOut(FSystemMenuFont.strikeOut());
    AColor = FTextColor;
}
