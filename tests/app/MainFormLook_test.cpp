// The main window as a user sees it: the skin on, a picture on every button, the stored size kept,
// accented capitals whole in the grid and the fields, the empty list's hint once. Pictures go into
// the build folder for a look by eye.

#include "app/APICEditForm.h"
#include "app/BrowseForFolderForm.h"
#include "app/TagEditorFrame.h"
#include "app/VLKMainForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/VLKGlobal.h"
#include "support/PictureChecks.h"
#include "support/test_support.h"
#include "uikit/DRVBitBtn.h"
#include "uikit/DRVBitmapButton.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/ImageList.h"
#include "uikit/StyleManager.h"
#include "uikit/UISeams.h"
#include "uikit/VLZ2010Skin.h"
#include "uikit/VirtualButtonTree.h"
#include "../foundation/UserFolders.h"
#include "../uikit/UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The titles whose accents the grid must show whole, each beside its plain twin.
const char* const kTitles[] = { "Överture", "Overture", "Élan", "Elan", "Ångström", "Angstrom" };
// The same for the single-line fields.
const char* const kFieldTexts[] = { "Überture", "Uberture", "Élan", "Elan", "Ångström", "Angstrom" };

// A 12-second tone and a sheet with one track per title, made once per run.
class Album {
public:
    static Album& Get()
    {
        static Album album;
        return album;
    }
    bool Ready() const { return FReady; }
    QString Sheet() const { return FDir.file(QStringLiteral("album.cue")); }
    QString Audio() const { return FDir.file(QStringLiteral("album.flac")); }

private:
    Album()
    {
        if (!vlktest::toolAvailable(QStringLiteral("ffmpeg")))
            return;
        const auto r = vlktest::runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:sample_rate=44100:duration=12"), QStringLiteral("-ac"), QStringLiteral("2"),
                QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-y"), FDir.file(QStringLiteral("album.flac")) });
        QByteArray sheet = "PERFORMER \"Ensemble\"\r\nTITLE \"Accents\"\r\nFILE \"album.flac\" WAVE\r\n";
        int track = 0;
        for (const char* title : kTitles) {
            ++track;
            sheet += QStringLiteral("  TRACK %1 AUDIO\r\n    TITLE \"%2\"\r\n    INDEX 01 00:%3:00\r\n")
                         .arg(track, 2, 10, QLatin1Char('0'))
                         .arg(QString::fromUtf8(title))
                         .arg((track - 1) * 2, 2, 10, QLatin1Char('0'))
                         .toUtf8();
        }
        FReady = r.exitCode == 0 && vlktest::writeFileBytes(Sheet(), sheet);
    }
    vlktest::TempDir FDir;
    bool FReady = false;
};

QImage grabOf(QWidget* AWidget, const QRect& ARect = {})
{
    return AWidget->grab(ARect.isNull() ? AWidget->rect() : ARect).toImage().convertToFormat(QImage::Format_RGB32);
}

std::string Text(const QSize& ASize)
{
    return std::to_string(ASize.width()) + " x " + std::to_string(ASize.height());
}

bool near(const QColor& AColour, QRgb AExpected, int ATolerance = 3)
{
    return std::abs(AColour.red() - qRed(AExpected)) <= ATolerance
        && std::abs(AColour.green() - qGreen(AExpected)) <= ATolerance
        && std::abs(AColour.blue() - qBlue(AExpected)) <= ATolerance;
}

// Pixels of AImage that differ from ABackground by more than a trace.
int inkPixels(const QImage& AImage, const QColor& ABackground)
{
    int count = 0;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x) {
            const QColor c = AImage.pixelColor(x, y);
            if (std::abs(c.red() - ABackground.red()) + std::abs(c.green() - ABackground.green())
                    + std::abs(c.blue() - ABackground.blue())
                > 60)
                ++count;
        }
    return count;
}

// The first row (from the top) holding ink (antialiased accents are light grey), or -1.
int inkTop(const QImage& AImage)
{
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (qGray(AImage.pixel(x, y)) < 210)
                return y;
    return -1;
}

class MainFormLook : public testing::Test {
protected:
    void SetUp() override
    {
        if (!Album::Get().Ready()) {
            if (vlktest::toolsRequired())
                FAIL() << "ffmpeg is needed to make the test audio";
            GTEST_SKIP() << "ffmpeg missing";
        }
        lifetime = std::make_unique<ApplicationLifetime>();
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("ShowGetVLZ"), false);
        previousHandler = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& ARequest) {
            messages.append(ARequest.text);
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override
    {
        form.reset();
        vlk::ui::SetMessageBoxHandler(previousHandler);
        lifetime.reset();
    }
    // The window shown with the album open and its rows in the grid.
    TVLKMainForm& OpenAlbum()
    {
        form = std::make_unique<TVLKMainForm>();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_TRUE(form->OpenSourceFile(Album::Get().Sheet())) << messages.join(u'\n').toStdString();
        form->WaitForScan();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return *form;
    }

    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> lifetime;
    std::unique_ptr<TVLKMainForm> form;
    vlk::ui::MessageBoxHandler previousHandler;
    QStringList messages;
};

TEST_F(MainFormLook, TheSkinPaintsTheToolbarsAndTheGridHeader)
{
    TVLKMainForm& f = OpenAlbum();
    ASSERT_EQ(f.TagEditorFrame()->Model()->rowCount(), int(std::size(kTitles)));
    ASSERT_TRUE(grabOf(&f).save(QStringLiteral(VLK_BINARY_DIR "/mainwindow-album.png")));

    EXPECT_NE(qobject_cast<TVLZ2010Skin*>(QApplication::style()), nullptr) << "the application's style is the skin";

    // The main toolbar's background: the painter's white to #DADADA gradient with its corner pixels.
    auto* toolbar = f.findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    ASSERT_NE(toolbar, nullptr);
    const QImage bar = grabOf(toolbar);
    const int x = bar.width() - 4;
    EXPECT_TRUE(near(bar.pixelColor(x, 1), 0xFFFFFF)) << bar.pixelColor(x, 1).name().toStdString();
    EXPECT_TRUE(near(bar.pixelColor(x, bar.height() - 1), 0xDADADA)) << bar.pixelColor(x, bar.height() - 1).name().toStdString();
    EXPECT_TRUE(near(bar.pixelColor(0, 0), 0xF5F5F5, 1)) << bar.pixelColor(0, 0).name().toStdString();

    // Every header section of the grid, the loaded columns too: the header painter's gradient from
    // white at the top to #DFDFDF at the bottom, and its two-pixel separator at the right edge.
    QHeaderView* header = f.TagEditorFrame()->VST()->header();
    const QImage head = grabOf(header);
    int checked = 0;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionSize(logical) < 8)
            continue;
        const int left = header->sectionViewportPosition(logical);
        const int right = left + header->sectionSize(logical) - 1;
        if (right >= head.width())
            continue;
        ++checked;
        SCOPED_TRACE(header->model()->headerData(logical, Qt::Horizontal).toString().toStdString());
        EXPECT_TRUE(near(head.pixelColor(left + 2, 1), 0xFFFFFF, 4)) << head.pixelColor(left + 2, 1).name().toStdString();
        EXPECT_TRUE(near(head.pixelColor(left + 2, head.height() - 2), 0xDFDFDF, 4))
            << head.pixelColor(left + 2, head.height() - 2).name().toStdString();
        EXPECT_TRUE(near(head.pixelColor(right, head.height() / 2), 0xBABABA, 12))
            << head.pixelColor(right, head.height() / 2).name().toStdString();
    }
    EXPECT_GE(checked, 3);

    // A checked row's box shows its tick in the skin too.
    QTreeView* tree = f.TagEditorFrame()->VST();
    const QRect cell = tree->visualRect(tree->model()->index(0, 0));
    ASSERT_EQ(tree->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    const QImage box = grabOf(tree->viewport(), QRect(cell.left(), cell.top(), 22, cell.height()));
    EXPECT_GE(inkPixels(box, Qt::white), 10);

    // Fonts: the grid and the program's default font are the style manager's window font, the
    // "Track list" header its caption font in white, the waveform's texts white in the default font.
    const TDRVStyleManager& style = *TDRVStyleManager::GetInstance();
    EXPECT_EQ(f.TagEditorFrame()->VST()->font().family(), style.WindowFontName());
    EXPECT_EQ(QApplication::font().family(), style.WindowFontName());
    auto* trackHeader = f.findChild<TDRVGradientPanel*>(QStringLiteral("TrackListHeaderPanel"));
    ASSERT_NE(trackHeader, nullptr);
    EXPECT_EQ(trackHeader->font().family(), style.CaptionFontName());
    for (QLabel* label : { f.HoverPosLabel, f.PlayingLabel, f.WavFTopLabel }) {
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white)) << label->objectName().toStdString();
        EXPECT_EQ(label->font().family(), QApplication::font().family()) << label->objectName().toStdString();
    }
}

TEST_F(MainFormLook, EveryButtonShowsAPicture)
{
    TVLKMainForm& f = OpenAlbum();
    ASSERT_TRUE(f.WavFormPanel->isVisible());
    ASSERT_TRUE(f.DRVBitBtn1->isVisible());

    // Each visible toolbar button carries its action's picture, drawn beside or above its caption.
    int buttons = 0;
    for (QToolButton* button : f.findChildren<QToolButton*>()) {
        QAction* action = button->defaultAction();
        if (!button->isVisible() || !action || action->text().isEmpty())
            continue;
        ++buttons;
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_NE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
        ASSERT_FALSE(action->icon().isNull());
        const QImage picture = action->icon().pixmap(16, 16).toImage();
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                opaque += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GE(opaque, 12);
    }
    EXPECT_GE(buttons, 15) << "the main toolbar's nine and the player's six";

    // The waveform's buttons: a picture strip of 18-pixel frames whose shown frame is not blank.
    const QColor panel = f.WavFormPanel->palette().color(QPalette::Window);
    for (TDRVBitmapButton* button : { f.ZoomDRVBitmapButton, f.MarkStartDRVBitmapButton, f.MarkEndDRVBitmapButton }) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_FALSE(button->Picture().isNull());
        EXPECT_EQ(Text(button->size()), "18 x 18");
        EXPECT_TRUE(button->isVisible());
        const QImage shot = grabOf(button->parentWidget(), button->geometry());
        EXPECT_GE(inkPixels(shot, panel), 18 * 18 / 2);
    }
    EXPECT_TRUE(f.ZoomDRVBitmapButton->TwoState());
    EXPECT_EQ(f.ZoomDRVBitmapButton->Picture().height(), 8 * 18);

    // The Split button: its image above the caption, taken from the shared image list.
    ASSERT_NE(f.DRVBitBtn1->ImageList(), nullptr);
    ASSERT_NE(f.DRVBitBtn1->ImageIndex(), -1);
    EXPECT_EQ(f.DRVBitBtn1->ImageAlignment(), iaTop);
    const QImage split = grabOf(f.DRVBitBtn1, QRect((f.DRVBitBtn1->width() - 16) / 2, 14, 16, 16));
    EXPECT_GE(inkPixels(split, f.DRVBitBtn1->palette().color(QPalette::Button)), 12);
    ASSERT_TRUE(grabOf(f.WavFormPanel).save(QStringLiteral(VLK_BINARY_DIR "/mainwindow-waveform-buttons.png")));
}

TEST_F(MainFormLook, TheNoTracksHintShowsOnceCentredAfterResizesAndScrolls)
{
    // The audio without a sheet: the list shows, with no tracks in it.
    form = std::make_unique<TVLKMainForm>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(form->OpenSourceFile(Album::Get().Audio())) << messages.join(u'\n').toStdString();
    form->WaitForScan();
    QTreeView* tree = form->TagEditorFrame()->VST();
    ASSERT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->model()->rowCount(), 0);
    const QColor base = tree->palette().color(QPalette::Base);
    const auto expectOneCentredHint = [&](const char* AWhen) {
        SCOPED_TRACE(AWhen);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QImage list = grabOf(tree->viewport());
        ASSERT_TRUE(list.save(QStringLiteral(VLK_BINARY_DIR "/mainwindow-empty-%1.png").arg(QLatin1String(AWhen))));
        // The bold line and the line under it, each one band of ink, and nothing more.
        EXPECT_EQ(vlktest::inkBands(list, list.rect(), base), 2);
        const QRect ink = vlktest::inkBounds(list, list.rect(), base);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(ink.center().x(), list.width() / 2, 3) << "ink " << ink.left() << " to " << ink.right()
                                                           << " in a list " << list.width() << " wide";
        EXPECT_LT(ink.bottom(), 80) << "the hint starts 20 pixels below the list's top";
    };
    expectOneCentredHint("shown");
    form->resize(form->width() - 150, form->height() - 100);
    expectOneCentredHint("smaller");
    form->resize(form->width() + 120, form->height() + 80);
    expectOneCentredHint("larger");
    QScrollBar* across = tree->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0) << "the columns are wider than the list";
    across->setValue(across->maximum() / 2);
    expectOneCentredHint("scrolled");
}

TEST(MainFormSize, TheStoredSizeComesBackAndIsCutToTheScreen)
{
    if (vlktest::inScreenChild())
        GTEST_SKIP();
    vlktest::runInScreenChild(QStringLiteral("MainFormSizeChild.*"), 1366, 768);
}

TEST(MainFormSizeChild, StoredSizes)
{
    if (!vlktest::inScreenChild())
        GTEST_SKIP() << "runs in a child with a 1366 x 768 screen";
    UserFolders folders;
    ApplicationLifetime lifetime;
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 768));
    // A size larger than the screen is cut so that the window and its frame fill the screen.
    const struct {
        const char* stored;
        QSize expected;
        bool withFrame;
    } cases[] = {
        { "1000|700|0|", QSize(1000, 700), false },
        { "3000|2000|0|", QSize(1366, 768), true },
        { "", QSize(800, 590), false },
        { "300|200|0|", QSize(800, 590), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        VLKGlobal->Reg()->SetString(QStringLiteral("VLKMainForm"), QString::fromLatin1(c.stored));
        TVLKMainForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(20);
        EXPECT_EQ(Text(c.withFrame ? form.frameGeometry().size() : form.size()), Text(c.expected));
        form.hide();
    }
}

TEST(MainFormRows, AccentedCapitalsStayInsideTheirRows)
{
    if (vlktest::inScreenChild())
        GTEST_SKIP();
    for (const double ratio : { 1.0, 1.5 }) {
        SCOPED_TRACE(ratio);
        vlktest::runInScreenChild(QStringLiteral("MainFormRowsChild.*"), 1366, 768, ratio);
    }
}

class MainFormRowsChild : public MainFormLook { };

TEST_F(MainFormRowsChild, Accents)
{
    if (!vlktest::inScreenChild())
        GTEST_SKIP() << "runs in a child at each scale";
    // A window tall enough for the picture to show every row.
    VLKGlobal->Reg()->SetString(QStringLiteral("VLKMainForm"), QStringLiteral("1000|740|0|"));
    TVLKMainForm& f = OpenAlbum();
    QTreeView* tree = f.TagEditorFrame()->VST();
    const QAbstractItemModel* model = tree->model();
    int titleColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Title") && !tree->isColumnHidden(c))
            titleColumn = c;
    ASSERT_GE(titleColumn, 0);
    ASSERT_EQ(model->rowCount(), int(std::size(kTitles)));
    const double ratio = f.devicePixelRatioF();
    ASSERT_TRUE(grabOf(&f).save(QStringLiteral(VLK_BINARY_DIR "/mainwindow-accents-%1.png").arg(ratio)));

    // Each accented title against its plain twin in the same column: the accent is ink above the
    // plain capital's top, inside the row.
    for (int row = 0; row < model->rowCount(); row += 2) {
        SCOPED_TRACE(kTitles[row]);
        ASSERT_EQ(model->index(row, titleColumn).data().toString(), QString::fromUtf8(kTitles[row]));
        tree->scrollTo(model->index(row, titleColumn), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const QRect accented = tree->visualRect(model->index(row, titleColumn));
        const QRect plain = tree->visualRect(model->index(row + 1, titleColumn));
        ASSERT_EQ(accented.height(), plain.height());
        // Only the first letter: the rest of both titles may differ too ("Ångström").
        const int letter = tree->fontMetrics().horizontalAdvance(QStringLiteral("W")) + 6;
        const QImage a = grabOf(tree->viewport(), QRect(accented.left(), accented.top(), letter, accented.height()));
        const QImage p = grabOf(tree->viewport(), QRect(plain.left(), plain.top(), letter, plain.height()));
        const int plainTop = inkTop(p);
        const int accentTop = inkTop(a);
        ASSERT_GE(plainTop, 0);
        EXPECT_LT(accentTop, plainTop - int(ratio)) << "row height " << accented.height() << " at scale " << ratio;
        EXPECT_GT(accentTop, 0) << "the accent touches the row's top edge: it may be cut";
    }
}


// Accented capitals whole in the single-line fields of the windows at scale 1 and 1.5: the main
// window's "Save to folder", the folder picker's custom folder, the picture dialog's description.
TEST(WindowFields, AccentedCapitalsStayInsideTheField)
{
    if (vlktest::inScreenChild())
        GTEST_SKIP();
    for (const double ratio : { 1.0, 1.5 }) {
        SCOPED_TRACE(ratio);
        vlktest::runInScreenChild(QStringLiteral("WindowFieldsChild.*"), 1366, 768, ratio);
    }
}

class WindowFieldsChild : public MainFormLook { };

TEST_F(WindowFieldsChild, Accents)
{
    if (!vlktest::inScreenChild())
        GTEST_SKIP() << "runs in a child at each scale";
    // The main window's options show once a source is open.
    form = std::make_unique<TVLKMainForm>();
    ASSERT_TRUE(form->OpenSourceFile(Album::Get().Audio())) << messages.join(u'\n').toStdString();
    TBrowseForFolderForm picker;
    picker.CustomFolderPanel()->show();
    TAPICEditForm picture;
    const struct {
        const char* name;
        QWidget* window;
        QLineEdit* field;
    } cases[] = {
        { "save-to-folder", form.get(), &vlktest::control<QLineEdit>(*form, "SaveToFolderEdit") },
        { "custom-folder", &picker, picker.CustomEdit() },
        { "picture-description", &picture, picture.DescriptionEdit() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window));
        QLineEdit* edit = c.field;
        ASSERT_TRUE(edit->isVisible());
        const double ratio = c.window->devicePixelRatioF();
        const QRect clip = uitest::lineEditTextClip(*edit);
        const int letter = edit->fontMetrics().horizontalAdvance(QStringLiteral("W")) + 4;
        // The first letter of the text, over the field's whole height, in device pixels.
        const QRect firstLetter(int(clip.left() * ratio), 0, int(letter * ratio), int(edit->height() * ratio));
        const auto inkTopOf = [&](const char* AText) {
            edit->setText(QString::fromUtf8(AText));
            edit->setCursorPosition(0);
            QCoreApplication::processEvents();
            const QImage shot = grabOf(edit);
            shot.save(QStringLiteral(VLK_BINARY_DIR "/field-%1-%2-%3.png")
                          .arg(QLatin1String(c.name), QString::fromUtf8(AText))
                          .arg(ratio));
            return inkTop(shot.copy(firstLetter));
        };
        for (size_t i = 0; i < std::size(kFieldTexts); i += 2) {
            SCOPED_TRACE(kFieldTexts[i]);
            const int accentTop = inkTopOf(kFieldTexts[i]);
            const int plainTop = inkTopOf(kFieldTexts[i + 1]);
            ASSERT_GE(plainTop, 0);
            EXPECT_LT(accentTop, plainTop - int(ratio)) << "the accent shows above the capital";
            EXPECT_GT(accentTop, int(clip.top() * ratio))
                << "the accent reaches the top of the text area: it is cut (field " << edit->height()
                << " high, asks for " << edit->sizeHint().height() << ", text area from " << clip.top() << ", scale " << ratio << ")";
        }
        c.window->hide();
    }
}

} // namespace
