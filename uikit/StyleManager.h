#pragma once

#include "uikit/VLKColors.h"

#include <QFont>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QObject;
class QWidget;

enum TDRVStyleManagerHeaderHandling { hhLeaveAsIs, hhAlwaysHeaders, hhNeverHeader };

// What the desktop tells about its fonts; replaceable so tests can set the resolution and fonts.
struct SystemFontInfo {
    QFont generalFont; // the message font
    QFont titleFont;   // the small caption font
    bool generalValid = true;
    bool titleValid = true;
    int logicalDpi = 96;
};
using SystemFontProvider = std::function<SystemFontInfo()>;
// Reads QFontDatabase::systemFont and the primary screen's logical resolution.
SystemFontInfo CurrentSystemFonts();

// A form, frame or dialog for the styling steps: a window, or a widget marked as a frame with the
// dynamic property "VlkFrame" (an embedded area that is styled as a whole, like a form).
bool IsFormOrFrame(const QObject* AObject);

// The process-wide window and caption fonts, the dialog colour and the styling steps.
class TDRVStyleManager {
public:
    static TDRVStyleManager* GetInstance();
    // Frees the instance; the next GetInstance makes a new one (the end of a run, and tests).
    static void FreeInstance();
    // Takes effect for instances made afterwards.
    static void SetSystemFontProvider(SystemFontProvider AProvider);

    QString WindowFontName() const { return FWindowFont.family(); }
    int WindowFontSize() const { return FWindowFontSize; }
    QString CaptionFontName() const { return FCaptionFont.family(); }
    int CaptionFontSize() const { return FCaptionFontSize; }
    TColor CaptionFontColor() const { return 0xFFFFFF; }
    const QFont& CaptionFont() const { return FCaptionFont; }
    const QFont& WindowFont() const { return FWindowFont; }
    TColor DialogColor() const { return FDialogColor; }
    int LogicalDpi() const { return FLogicalDpi; }

    // Fonts of a form or frame and of every widget below it, or of one widget.
    void ApplyStyleToControls(QObject* AControl, TDRVStyleManagerHeaderHandling AHeaders = hhLeaveAsIs);
    // Hands the toolbars, their items, menus and dock widgets below AControl (or AControl alone)
    // to the toolbar painter of the skin.
    void ApplySpTBXStyles(QObject* AControl);
    // The two header labels of the base dialog.
    void ApplyTitleUI(QLabel* ATitle, QLabel* AHeader);

private:
    TDRVStyleManager();
    void applyWindowFont(QWidget* AWidget) const;
    void perClassStep(QObject* AObject) const;
    void dialogBaseStep(QWidget* AForm) const;

    QFont FCaptionFont;
    QFont FWindowFont;
    int FWindowFontSize = 8;
    int FCaptionFontSize = 8;
    int FLogicalDpi = 96;
    TDRVStyleManagerHeaderHandling FHeaderStyle = hhLeaveAsIs;
    TColor FDialogColor = 0xF0F0F0;
};

// The list and browser font and the fixed colours the lists, grids and progress windows read.
class TVelkinStyleManager {
public:
    static TVelkinStyleManager* GetInstance();
    static void FreeInstance();

    // Sets the thirteen colours that follow the settings back to their values.
    void UpdateSettings();
    // The browser font's face, size and style, in TextColor.
    void ApplyBrowserFont(QFont& AFont, TColor& AColor) const;

    const QFont& SystemMenuFont() const { return FSystemMenuFont; }
    QString BrowsersFontName() const { return FBrowsersFontName; }
    void SetBrowsersFontName(const QString& v) { FBrowsersFontName = v; }
    int BrowsersFontSize() const { return FBrowsersFontSize; }
    void SetBrowsersFontSize(int v) { FBrowsersFontSize = v; }
    TColor BrowsersNumItemsColor() const { return FBrowsersNumItemsColor; }
    void SetBrowsersNumItemsColor(TColor v) { FBrowsersNumItemsColor = v; }
    TColor VSTHeaderFontColor() const { return FVSTHeaderFontColor; }
    TColor HeaderColorStart() const { return FHeaderColorStart; }
    TColor HeaderColorEnd() const { return FHeaderColorEnd; }
    TColor TreeHeaderColor() const { return FTreeHeaderColor; }
    TColor TELockedColor() const { return FTELockedColor; }
    void SetTELockedColor(TColor v) { FTELockedColor = v; }
    TColor TEChangedColor() const { return FTEChangedColor; }
    void SetTEChangedColor(TColor v) { FTEChangedColor = v; }
    TColor TEFN2TColor() const { return FTEFN2TColor; }
    void SetTEFN2TColor(TColor v) { FTEFN2TColor = v; }
    TColor GroupLineColor() const { return FGroupLineColor; }
    void SetGroupLineColor(TColor v) { FGroupLineColor = v; }
    TColor WarningColor() const { return FWarningColor; }
    void SetWarningColor(TColor v) { FWarningColor = v; }
    TColor OddRowColor() const { return FOddRowColor; }
    void SetOddRowColor(TColor v) { FOddRowColor = v; }
    TColor EvenRowColor() const { return FEvenRowColor; }
    void SetEvenRowColor(TColor v) { FEvenRowColor = v; }
    TColor SearchStartGradient() const { return FSearchStartGradient; }
    TColor SearchEndGradient() const { return FSearchEndGradient; }
    TColor SearchFrameColor() const { return FSearchFrameColor; }
    TColor SearchBorderColor() const { return FSearchBorderColor; }
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor v) { FBorderColor = v; }
    TColor AlbumPlaylistGradientStart() const { return FAlbumPlaylistGradientStart; }
    void SetAlbumPlaylistGradientStart(TColor v) { FAlbumPlaylistGradientStart = v; }
    TColor AlbumPlaylistGradientEnd() const { return FAlbumPlaylistGradientEnd; }
    void SetAlbumPlaylistGradientEnd(TColor v) { FAlbumPlaylistGradientEnd = v; }
    TColor AlbumPlaylistGradientEndDisabled() const { return FAlbumPlaylistGradientEndDisabled; }
    void SetAlbumPlaylistGradientEndDisabled(TColor v) { FAlbumPlaylistGradientEndDisabled = v; }
    TColor DiradudoColor() const { return FDiradudoColor; }
    void SetDiradudoColor(TColor v) { FDiradudoColor = v; }
    TColor PanelColor() const { return FPanelColor; }
    void SetPanelColor(TColor v) { FPanelColor = v; }
    bool ItalicizeOfflineFiles() const { return FItalicizeOfflineFiles; }
    void SetItalicizeOfflineFiles(bool v) { FItalicizeOfflineFiles = v; }
    TColor OfflineTextColor() const { return FOfflineTextColor; }
    void SetOfflineTextColor(TColor v) { FOfflineTextColor = v; }
    TColor TagsBackgroundColor() const { return FTagsBackgroundColor; }
    void SetTagsBackgroundColor(TColor v) { FTagsBackgroundColor = v; }
    TColor NoTagsBackgroundColor() const { return FNoTagsBackgroundColor; }
    void SetNoTagsBackgroundColor(TColor v) { FNoTagsBackgroundColor = v; }
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor v) { FTextColor = v; }
    TColor TextColorVST() const { return FTextColorVST; }
    void SetTextColorVST(TColor v) { FTextColorVST = v; }
    TColor TextColorVSTHover() const { return FTextColorVSTHover; }
    void SetTextColorVSTHover(TColor v) { FTextColorVSTHover = v; }
    TColor TextColorVSTBulk() const { return FTextColorVSTBulk; }
    void SetTextColorVSTBulk(TColor v) { FTextColorVSTBulk = v; }

private:
    TVelkinStyleManager();

    TColor FAlbumPlaylistGradientEndDisabled = 0, FOddRowColor = 0, FEvenRowColor = 0;
    bool FItalicizeOfflineFiles = false;
    TColor FOfflineTextColor = 0, FTagsBackgroundColor = 0, FNoTagsBackgroundColor = 0, FTextColor = 0;
    TColor FAlbumPlaylistGradientStart = 0, FAlbumPlaylistGradientEnd = 0, FDiradudoColor = 0;
    TColor FSearchEndGradient = 0, FSearchStartGradient = 0, FSearchBorderColor = 0, FSearchFrameColor = 0;
    TColor FPanelColor = 0, FTreeHeaderColor = 0, FWarningColor = 0, FBorderColor = 0;
    QFont FSystemMenuFont;
    QString FBrowsersFontName;
    TColor FBrowsersNumItemsColor = 0, FVSTHeaderFontColor = 0, FHeaderColorStart = 0, FHeaderColorEnd = 0;
    int FBrowsersFontSize = 0;
    TColor FTELockedColor = 0, FTEChangedColor = 0, FTEFN2TColor = 0, FGroupLineColor = 0;
    TColor FTextColorVST = 0, FTextColorVSTHover = 0, FTextColorVSTBulk = 0;
};
