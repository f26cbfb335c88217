// The analyser window as a user reads it with the program's skin on: the selected file's name on
// the pale selection, accented capitals whole in the report page at scale 1 and 1.5.
#include "analyserui/MPEGAnalyzeForm.h"
#include "analyserui/MPEGFileList.h"
#include "foundation/UserFolders.h"
#include "foundation/VLKGlobal.h"
#include "support/PictureChecks.h"
#include "support/test_support.h"
#include "uikit/UISeams.h"
#include "uikit/VLZ2010Skin.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Each accented name beside its plain twin.
const char* const kNames[] = { "Überture.mp3", "Uberture.mp3", "Élan.mp3", "Elan.mp3", "Ångström.mp3", "Angstrom.mp3" };

// One short MP3 under every name, made once per run.
struct NamedFiles {
    // Owns the made files; the function-local static in namedFiles keeps it alive until the
    // program ends.
    vlktest::TempDir dir;
    QStringList files;
    // Any failure, whether from ffmpeg or from one copy, returns early and leaves files shorter
    // than kNames, which ready() reports as not ready.
    NamedFiles()
    {
        const QString source = dir.file(QStringLiteral("source.mp3"));
        // Two seconds of a 440 Hz sine at 44.1 kHz, encoded with lame at 128 kbit/s; -y overwrites
        // an earlier source.
        const auto r = vlktest::runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2"), QStringLiteral("-c:a"),
                QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-y"), source });
        if (r.exitCode != 0)
            return;
        // Every name is a byte copy of the one source, so an accented name and its plain twin
        // differ only in their names.
        for (const char* name : kNames) {
            const QString file = dir.file(QString::fromUtf8(name));
            if (!QFile::copy(source, file))
                return;
            files << file;
        }
    }
    // True only when all six copies exist.
    bool ready() const { return files.size() == int(std::size(kNames)); }
};

const NamedFiles& namedFiles()
{
    // Built on the first call only, so ffmpeg runs once per test program however many tests ask
    // for the files.
    static const NamedFiles made;
    return made;
}

void saveLook(QWidget& AWidget, const QString& AName)
{
    // Pictures go under the build folder for a person to look at; nothing reads them back.
    const QString folder = QStringLiteral(VLK_BINARY_DIR "/screenshots/analyserui");
    QDir().mkpath(folder);
    AWidget.grab().toImage().save(folder + QLatin1Char('/') + AName + QStringLiteral(".png"));
}

// The window scanned with the skin on, as the program shows it.
class AnalyserLook : public testing::Test {
protected:
    void SetUp() override
    {
        // Without the six files the test is skipped before any window is made.
        if (!namedFiles().ready())
            VLK_SKIP_WITHOUT_TOOL("ffmpeg with the lame encoder is needed to make the test audio");
        lifetime = std::make_unique<ApplicationLifetime>();
        // Every message box is answered Ok without being shown, so a box raised while scanning
        // never waits for a click.
        previousBoxes = vlk::ui::SetMessageBoxHandler([](const vlk::ui::MessageBoxRequest&) { return int(QMessageBox::Ok); });
        // The style name is kept because the skin changes the application style; TearDown builds
        // the old style again from this name.
        previousStyle = QApplication::style()->name();
        ASSERT_TRUE(TSkinManager::SetSkin(QString::fromLatin1(TVLZ2010Skin::kSkinName)));
        form = std::make_unique<TMPEGAnalyzeForm>();
        for (const QString& f : namedFiles().files)
            form->AddFileCallback(f, 255);
        form->ScanFiles();
        form->resize(900, 700);
        // The window is shown, activated and exposed before any test grabs pictures of it.
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        // The window goes first, while the skin's style is still set and the context still lives.
        form.reset();
        QApplication::setStyle(QStyleFactory::create(previousStyle));
        vlk::ui::SetMessageBoxHandler(previousBoxes);
        lifetime.reset();
    }

    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> lifetime;
    std::unique_ptr<TMPEGAnalyzeForm> form;
    vlk::ui::MessageBoxHandler previousBoxes;
    QString previousStyle;
};

TEST_F(AnalyserLook, TheSelectedFileIsWrittenDarkOnThePaleSelection)
{
    // Runs only in the parent process; the screen children run the report test.
    if (vlktest::inScreenChild())
        GTEST_SKIP();
    QTreeView* list = form->VST();
    // Row 2 is Élan.mp3, an accented name, drawn on the selection colour with keyboard focus on
    // the list.
    form->FocusRow(2);
    list->setFocus();
    QCoreApplication::processEvents();
    saveLook(*form, QStringLiteral("selected-row-file-list"));
    const QImage shot = list->viewport()->grab().toImage();
    // The 4 by 3 pixel inset keeps the row's edges out of the measured area.
    const QRect row = list->visualRect(form->Model()->index(2)).adjusted(4, 3, -4, -3);
    const vlktest::TextContrast found = vlktest::textContrast(shot, row);
    // At least 10 ink pixels shows that text was found at all; 4.5 is the contrast ratio the text
    // has to reach against the selection.
    EXPECT_GE(found.inkPixels, 10);
    EXPECT_GE(found.ratio, 4.5) << "text " << found.text.name().toStdString() << " on "
                                << found.background.name().toStdString();
}

TEST(AnalyserReport, AccentedCapitalsStayInsideTheirLines)
{
    if (vlktest::inScreenChild())
        GTEST_SKIP();
    // One child per scale, each on a 1366 by 768 screen, running only the AnalyserReportChild
    // tests.
    for (const double ratio : { 1.0, 1.5 }) {
        SCOPED_TRACE(ratio);
        vlktest::runInScreenChild(QStringLiteral("AnalyserReportChild.*"), 1366, 768, ratio);
    }
}

class AnalyserReportChild : public AnalyserLook { };

TEST_F(AnalyserReportChild, Accents)
{
    // Skipped in the parent; only a child started at a given scale checks anything.
    if (!vlktest::inScreenChild())
        GTEST_SKIP() << "runs in a child at each scale";
    QTextBrowser* page = form->EmbeddedWB();
    // Shows the report panel if it is hidden, then brings the page tab forward so the page is laid
    // out and drawn.
    if (!form->WebPanel()->isVisible())
        form->Action(QStringLiteral("ToggleRSBAction"))->trigger();
    form->PageControl()->setCurrentWidget(page);
    const double ratio = form->devicePixelRatioF();
    // The file's name in the report's first table, the box of its line as the page laid it out,
    // and the ink of its first letter in a picture of the page.
    struct Line {
        QRect box; // device pixels
        int inkTop = -1;
    };
    const auto lineOf = [&](int ARow) {
        // Focusing a row renders that file's report into the browser, so the search below runs on
        // the new page.
        form->FocusRow(ARow);
        QCoreApplication::processEvents();
        const QString name = QString::fromUtf8(kNames[ARow]);
        const QTextCursor found = page->document()->find(name);
        EXPECT_FALSE(found.isNull()) << "the report names the file";
        QTextCursor at(page->document());
        // The cursor sits at the first letter of the name, and ensureCursorVisible scrolls it into
        // view before anything is measured.
        at.setPosition(found.selectionStart());
        page->setTextCursor(at);
        page->ensureCursorVisible();
        QCoreApplication::processEvents();
        const QRect cursor = page->cursorRect(at);
        // The block rectangle is in document coordinates; subtracting both scroll offsets brings
        // it to viewport coordinates, the same as cursorRect.
        const QRectF block = page->document()->documentLayout()->blockBoundingRect(at.block()).translated(
            -page->horizontalScrollBar()->value(), -page->verticalScrollBar()->value());
        // A box one W wide plus 2 pixels, enough to hold the first capital of the name.
        const int letter = QFontMetrics(at.charFormat().font()).horizontalAdvance(QStringLiteral("W")) + 2;
        const QImage shot = page->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QStringLiteral(VLK_BINARY_DIR "/screenshots/analyserui/report-%1-%2.png").arg(name).arg(ratio));
        Line line;
        // Logical pixels times the ratio give device pixels in the grab; at ratio 1.5 a cursor at
        // x = 20 becomes 30.
        const int left = int(cursor.left() * ratio);
        line.box = QRect(QPoint(left, int(std::round(block.top() * ratio))),
            QPoint(left + int(letter * ratio), int(std::round(block.bottom() * ratio)) - 1));
        // Look from above the line, over the cell's padding and spacing (a pixel each), but not as
        // far as the heading above the table: a glyph reaching out of its line shows there.
        const QRect ink = vlktest::inkBounds(shot, line.box.adjusted(0, -int(2 * ratio), 0, 0), Qt::white, 45);
        // -1 marks that no ink was found.
        line.inkTop = ink.isEmpty() ? -1 : ink.top();
        return line;
    };
    // Pairs (0,1), (2,3) and (4,5): the accented name first, its plain twin second.
    for (int row = 0; row + 1 < int(std::size(kNames)); row += 2) {
        SCOPED_TRACE(kNames[row]);
        const Line accented = lineOf(row);
        const Line plain = lineOf(row + 1);
        ASSERT_GE(plain.inkTop, 0);
        // The accent's ink has to start more than int(ratio) device pixels above the plain
        // capital's ink; at 1.5 that means at least 2 pixels higher.
        EXPECT_LT(accented.inkTop, plain.inkTop - int(ratio)) << "the accent shows above the capital";
        // It also has to start below the top of the line box, so the accent is drawn inside its
        // own line.
        EXPECT_GT(accented.inkTop, accented.box.top())
            << "the accent reaches out of its line (line " << accented.box.top() << " to " << accented.box.bottom()
            << ", ink from " << accented.inkTop << ", scale " << ratio << ")";
    }
}

} // namespace
