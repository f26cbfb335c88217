/*
 * Tests the two style managers against a faked desktop. FakeDesktop installs a system font
 * provider and frees both singleton instances, so the next GetInstance builds them from the fonts
 * and resolution it was given; its destructor removes the provider and frees them again. The tests
 * check the derived font names and sizes, which controls ApplyStyleToControls restyles, and the
 * dialog-base step that depends on a class ancestor. They also check which objects
 * ApplySpTBXStyles marks for painting, the colours of the title labels and which colours
 * UpdateSettings resets.
 */
#include "uikit/StyleManager.h"
#include "uikit/VLZ2010Skin.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace vlk::ui;

namespace {

// Makes both managers anew from the fonts and resolution given, and puts the desktop's back after.
class FakeDesktop {
public:
    FakeDesktop(int ADpi, const QString& AFamily, int APoints, bool AValid = true)
    {
        // The lambda copies the arguments so that it outlives the constructor. Both managers are
        // freed after the provider is set, because an instance built earlier would keep the old
        // fonts.
        TDRVStyleManager::SetSystemFontProvider([=] {
            SystemFontInfo info;
            info.generalFont = QFont(AFamily, APoints);
            info.titleFont = QFont(AFamily, APoints);
            info.generalValid = info.titleValid = AValid;
            info.logicalDpi = ADpi;
            return info;
        });
        TDRVStyleManager::FreeInstance();
        TVelkinStyleManager::FreeInstance();
    }
    ~FakeDesktop()
    {
        // The provider is cleared before the instances are freed, so tests that follow do not
        // inherit the fake fonts.
        TDRVStyleManager::SetSystemFontProvider(nullptr);
        TDRVStyleManager::FreeInstance();
        TVelkinStyleManager::FreeInstance();
    }
};

// A form class whose ancestor carries the name the dialog-base step looks for.
class TDialogBaseForm : public QDialog {
    Q_OBJECT
};
// DerivedDialog has TDialogBaseForm as an ancestor, while a TDialogBaseForm object is the named
// class itself and not a descendant of it.
class DerivedDialog : public TDialogBaseForm {
    Q_OBJECT
};

} // namespace

TEST(StyleManager, FontsFollowResolutionAndAreCappedAtNinePoints)
{
    // Each row gives a desktop resolution, family, size and validity, then the fonts expected from
    // them. At 96 dpi a size of 9 or less stays in points, while 10 is capped to 9 and given as 12
    // pixels. At 120 dpi, or with invalid desktop fonts, the window font becomes Tahoma 8, and the
    // browser font keeps the desktop family at up to 9 points.
    const struct {
        int dpi;
        const char* family;
        int points;
        bool valid;
        const char* windowName;
        int windowSize;
        int windowPixels; // -1: given in points
        int browserSize;
    } cases[] = {
        {96, "DejaVu Sans", 9, true, "DejaVu Sans", 9, -1, 9},
        {96, "DejaVu Sans", 8, true, "DejaVu Sans", 8, -1, 8},
        {96, "DejaVu Sans", 10, true, "DejaVu Sans", 9, 12, 9},
        {120, "DejaVu Sans", 9, true, "Tahoma", 8, 11, 9},
        {96, "DejaVu Sans", 9, false, "Tahoma", 8, -1, 9},
    };
    for (const auto& c : cases) {
        // Each iteration builds a fresh FakeDesktop, so the managers read that row's fonts and are
        // freed again when the iteration ends.
        FakeDesktop desktop(c.dpi, c.family, c.points, c.valid);
        const TDRVStyleManager* style = TDRVStyleManager::GetInstance();
        const std::string label = std::to_string(c.dpi) + "/" + std::to_string(c.points) + (c.valid ? "" : " failed");
        EXPECT_EQ(style->WindowFontName(), c.windowName) << label;
        EXPECT_EQ(style->WindowFontSize(), c.windowSize) << label;
        EXPECT_EQ(style->WindowFont().pixelSize(), c.windowPixels) << label;
        // The caption font size is expected to equal the window font size in every row.
        EXPECT_EQ(style->CaptionFontSize(), c.windowSize) << label;
        EXPECT_EQ(style->DialogColor(), 0xF0F0F0u);
        EXPECT_EQ(TVelkinStyleManager::GetInstance()->BrowsersFontSize(), c.browserSize) << label;
        EXPECT_EQ(TVelkinStyleManager::GetInstance()->BrowsersFontName(), c.family) << label;
    }
}

TEST(StyleManager, LabelsWithATagKeepTheirLookAndFormsGetTheWindowFont)
{
    FakeDesktop desktop(96, "DejaVu Serif", 9);
    QDialog form;
    auto* plain = new QLabel("plain", &form);
    auto* tagged = new QLabel("tagged", &form);
    auto* check = new QCheckBox("check", &form);
    // Only one label gets the tag, and both labels get the same mono font and red text, so any
    // difference after styling comes from the tag alone.
    SetControlTag(tagged, 1);
    for (QLabel* label : {plain, tagged}) {
        label->setFont(QFont("DejaVu Sans Mono", 14));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(palette);
    }
    // The untagged label takes the desktop family at 9 points and the window-text colour, while
    // the tagged one keeps its mono font and red text. The check box and the form itself also take
    // the window font.
    TDRVStyleManager::GetInstance()->ApplyStyleToControls(&form);
    EXPECT_EQ(plain->font().family(), "DejaVu Serif");
    EXPECT_EQ(plain->font().pointSize(), 9);
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), ToQColor(clWindowText));
    EXPECT_EQ(tagged->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(tagged->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(check->font().family(), "DejaVu Serif");
    EXPECT_EQ(form.font().pointSize(), 9);
}

TEST(StyleManager, DialogBaseStepRunsOnlyForDescendantsOfTheNamedClass)
{
    FakeDesktop desktop(96, "DejaVu Sans", 9);
    DerivedDialog derived;
    TDialogBaseForm own;
    // Both forms get tag 1 and a TitleLabel before styling, so the only difference between them is
    // whether TDialogBaseForm is an ancestor.
    for (QDialog* form : {static_cast<QDialog*>(&derived), static_cast<QDialog*>(&own)}) {
        SetControlTag(form, 1);
        auto* title = new QLabel("Title", form);
        title->setObjectName("TitleLabel");
        TDRVStyleManager::GetInstance()->ApplyStyleToControls(form);
    }
    // Only the descendant gets the dark window colour and a bold title.
    EXPECT_EQ(derived.palette().color(QPalette::Window), QColor(0x39, 0x39, 0x39));
    EXPECT_TRUE(derived.findChild<QLabel*>("TitleLabel")->font().bold());
    EXPECT_NE(own.palette().color(QPalette::Window), QColor(0x39, 0x39, 0x39));
    EXPECT_FALSE(own.findChild<QLabel*>("TitleLabel")->font().bold());
}

TEST(StyleManager, ToolbarsAndItemsGoToThePainter)
{
    QDialog form;
    auto* bar = new QToolBar(&form);
    auto* menuBar = new QMenuBar(&form);
    auto* menu = new QMenu(&form);
    auto* label = new QLabel(&form);
    // The tool bar, menu bar and menu are each expected to carry the painter's property
    // afterwards, and the plain label is not.
    TDRVStyleManager::GetInstance()->ApplySpTBXStyles(&form);
    for (QObject* o : {static_cast<QObject*>(bar), static_cast<QObject*>(menuBar), static_cast<QObject*>(menu)})
        EXPECT_TRUE(o->property(TVLZ2010Painter::kPaintedProperty).toBool()) << o->metaObject()->className();
    EXPECT_FALSE(label->property(TVLZ2010Painter::kPaintedProperty).toBool());
}

TEST(StyleManager, TitleUiAndSecondUpdateSettingsRestoreColours)
{
    FakeDesktop desktop(120, "DejaVu Sans", 9);
    QLabel title, header;
    // At 120 dpi the title is expected in Arial 11, bold and white, and the header text in grey.
    TDRVStyleManager::GetInstance()->ApplyTitleUI(&title, &header);
    EXPECT_EQ(title.font().family(), "Arial");
    EXPECT_EQ(title.font().pointSize(), 11);
    EXPECT_TRUE(title.font().bold());
    EXPECT_EQ(title.palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(header.palette().color(QPalette::WindowText), QColor(0xB3, 0xB3, 0xB3));

    TVelkinStyleManager* velkin = TVelkinStyleManager::GetInstance();
    // Both colours are overwritten before UpdateSettings runs. The odd row colour then goes back
    // to its default, while the locked colour keeps the value set here.
    velkin->SetOddRowColor(0x123456);
    velkin->SetTELockedColor(0x654321);
    velkin->UpdateSettings();
    EXPECT_EQ(velkin->OddRowColor(), 0xFAFAFAu);
    EXPECT_EQ(velkin->TELockedColor(), 0x654321u) << "constructor colours are not reset";
}

#include "StyleManager_test.moc"
