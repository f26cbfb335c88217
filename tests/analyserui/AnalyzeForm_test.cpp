// The analyser window on real encoder output: verdicts, the side bar of the focused file, saving,
// deleting, cancelling, and the checked texts.
#include "analyser/MPEGReportProducerUnit.h"
#include "analyserui/AnalyserTexts.h"
#include "analyserui/BitrateChart.h"
#include "analyserui/MPEGAnalyzeForm.h"
#include "analyserui/MPEGFileList.h"
#include "foundation/CheckedFormat.h"
#include "foundation/IntegerList.h"
#include "foundation/MSXMLHelper.h"
#include "foundation/UserFolders.h"
#include "foundation/QtPrinters.h"
#include "foundation/VLKSession.h"
#include "support/test_support.h"
#include "uikit/ElidedLabel.h"
#include "uikit/UISeams.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <unistd.h>

namespace {

// The audio every test offers, made once per run from generated noise.
struct Audio {
    // Owns every made file; the function-local static in audio() keeps it until the program ends.
    vlktest::TempDir dir;
    // True only when every encoding step succeeded; the derived files are written only then.
    bool ok = false;
    QString vbr, cbr, overwritten, garbage, noXing, flac, flippedFlac, flacWithID3v2, wav;

    QString path(const char* name) const { return dir.file(QString::fromLatin1(name)); }
    static bool run(const QString& program, const QStringList& args)
    {
        return vlktest::runTool(program, args).exitCode == 0;
    }

    Audio()
    {
        if (!vlktest::missingTools(
                { QStringLiteral("ffmpeg"), QStringLiteral("lame"), QStringLiteral("flac") })
                 .isEmpty())
            return;
        // The WAV is 3 + 3 + 1 + 3 = 10 seconds long, made stereo by -ac 2. lame encodes it twice,
        // as VBR with -V2 and at a constant 128 kbit/s. flac encodes it once, with -f allowing
        // overwrite.
        wav = path("noise.wav");
        vbr = path("clean V2.mp3");
        cbr = path("clean 128.mp3");
        flac = path("good.flac");
        // Tone, loud noise, silence and soft noise: a VBR encoder spreads these over many bitrates.
        ok = run(QStringLiteral("ffmpeg"),
                 { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:duration=3:sample_rate=44100"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral(
                         "anoisesrc=color=white:duration=3:sample_rate=44100:amplitude=0.6:seed=3"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("anullsrc=r=44100:cl=mono:d=1"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("anoisesrc=color=pink:duration=3:sample_rate=44100:amplitude=0.3:seed=5"),
                     QStringLiteral("-filter_complex"), QStringLiteral("[0][1][2][3]concat=n=4:v=0:a=1"),
                     QStringLiteral("-ac"), QStringLiteral("2"), wav })
            && run(QStringLiteral("lame"), { QStringLiteral("--quiet"), QStringLiteral("-V2"), wav, vbr })
            && run(QStringLiteral("lame"),
                { QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, cbr })
            && run(QStringLiteral("flac"),
                { QStringLiteral("-s"), QStringLiteral("-f"), wav, QStringLiteral("-o"), flac });
        // Each program in the chain runs only if the one before it exited with 0; any failure
        // leaves ok false and no derived file is made.
        if (!ok)
            return;
        const QByteArray bytes = vlktest::readFileBytes(vbr);
        QByteArray damaged = bytes;
        // 300 bytes in the middle of the VBR file are replaced with 'U', damage the scan rates as
        // medium.
        damaged.replace(damaged.size() / 2, 300, QByteArray(300, 'U'));
        overwritten = write("overwritten.mp3", damaged);
        // The two literals, of 10 and 16 bytes, make a 26-byte tag block placed before the audio.
        // In garbage.mp3 it is followed by 100 'G' bytes before the unchanged VBR stream.
        const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x10", 10)
            + QByteArray("TIT2\x00\x00\x00\x06\x00\x00\x00Title", 16);
        garbage = write("garbage.mp3", id3 + QByteArray(100, 'G') + bytes);
        // The first frame of a lame file is its Xing header.
        const qint64 second = bytes.indexOf(QByteArray("\xFF\xFB", 2), bytes.indexOf("Xing") + 4);
        // Keeping only the bytes from that sync pair onward drops the Xing frame and everything
        // before it.
        noXing = write("no xing.mp3", bytes.mid(second));
        QByteArray flacBytes = vlktest::readFileBytes(flac);
        // Inverts every bit of the middle byte of the FLAC file.
        flacBytes[flacBytes.size() / 2] = char(flacBytes[flacBytes.size() / 2] ^ 0xFF);
        flippedFlac = write("flipped.flac", flacBytes);
        // Built from the already flipped bytes, so this file is both tagged and damaged.
        flacWithID3v2 = write("tagged flipped.flac", id3 + flacBytes);
    }
    QString write(const char* name, const QByteArray& bytes) const
    {
        vlktest::writeFileBytes(path(name), bytes);
        return path(name);
    }
};

const Audio& audio()
{
    // Made on the first call only, so the encoders run once per test program.
    static const Audio made;
    return made;
}

// FAIL() returns from the test, so when tools are required the skip is never reached; the do-while
// makes the macro act as one statement.
#define NEED_AUDIO()                                                                                         \
    do {                                                                                                     \
        if (!audio().ok) {                                                                                   \
            if (vlktest::toolsRequired())                                                                    \
                FAIL() << "ffmpeg, lame or flac missing";                                                    \
            GTEST_SKIP() << "ffmpeg, lame or flac missing";                                                  \
        }                                                                                                    \
    } while (false)

void saveScreenshot(QWidget& AWidget, const QString& AName)
{
    const QString folder = QStringLiteral(VLK_BINARY_DIR "/screenshots/analyserui");
    QDir().mkpath(folder);
    AWidget.grab().toImage().save(folder + QLatin1Char('/') + AName + QStringLiteral(".png"));
}

// The whole screen as a person sees it: the window drawn at its place on an empty desktop, its
// frame outlined, so that a window running off the screen shows in the picture.
void saveScreenPicture(QWidget& AWindow, const QString& AName)
{
    // The picture is the size of the screen, so any part of the window beyond the screen is cut
    // off and shows as missing.
    const QRect screen = AWindow.screen()->geometry();
    QImage picture(screen.size(), QImage::Format_RGB32);
    picture.fill(QColor(0x40, 0x50, 0x60));
    QPainter painter(&picture);
    // Window and frame positions are global; subtracting the screen's top left puts them onto the
    // picture.
    painter.drawPixmap(AWindow.geometry().topLeft() - screen.topLeft(), AWindow.grab());
    painter.setPen(Qt::yellow);
    // adjusted(0,0,-1,-1) keeps the outline's right and bottom edges on the frame's last pixels
    // rather than one past them.
    painter.drawRect(AWindow.frameGeometry().translated(-screen.topLeft()).adjusted(0, 0, -1, -1));
    painter.end();
    const QString folder = QStringLiteral(VLK_BINARY_DIR "/screenshots/analyserui");
    QDir().mkpath(folder);
    picture.save(folder + QLatin1Char('/') + AName + QStringLiteral(".png"));
}

// A user's folders and the application context; message boxes and file dialogs are answered here.
class AnalyzeForm : public testing::Test {
protected:
    void SetUp() override
    {
        lifetime = std::make_unique<ApplicationLifetime>();
        // Every box's text is recorded and answered with boxAnswer, which is Yes unless a test
        // changes it.
        oldBoxes = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& r) {
            boxes.append(r.text);
            return int(boxAnswer);
        });
        // Every dialog request is recorded; an empty dialogAnswer gives an empty list, otherwise a
        // list holding that one path.
        oldDialogs = vlk::ui::SetFileDialogHandler([this](const vlk::ui::FileDialogRequest& r) {
            dialogs.append(r);
            return dialogAnswer.isEmpty() ? QStringList() : QStringList { dialogAnswer };
        });
    }
    void TearDown() override
    {
        vlk::ui::SetMessageBoxHandler(oldBoxes);
        vlk::ui::SetFileDialogHandler(oldDialogs);
        // The folder picker is static, so it is reset here; otherwise it would outlive the locals
        // a test's picker captured.
        TMPEGAnalyzeForm::SetFolderPicker({});
        lifetime.reset();
    }

    // A window with the files offered and scanned.
    std::unique_ptr<TMPEGAnalyzeForm> scanned(const QStringList& AFiles)
    {
        // Each file is offered through AddFileCallback, and ScanFiles runs before the form is
        // returned.
        auto form = std::make_unique<TMPEGAnalyzeForm>();
        for (const QString& f : AFiles)
            form->AddFileCallback(f, 255);
        form->ScanFiles();
        return form;
    }
    QList<int> qualities(const TMPEGAnalyzeForm& AForm) const
    {
        QList<int> out;
        // One quality per row, in row order, as ints so lists compare directly.
        for (const TMPEGNode& n : AForm.Model()->Nodes())
            out.append(int(n.Quality));
        return out;
    }

    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> lifetime;
    vlktest::TempDir dir;
    QStringList boxes;
    QMessageBox::StandardButton boxAnswer = QMessageBox::Yes;
    QList<vlk::ui::FileDialogRequest> dialogs;
    QString dialogAnswer;
    vlk::ui::MessageBoxHandler oldBoxes;
    vlk::ui::FileDialogHandler oldDialogs;
};

TEST_F(AnalyzeForm, SixOfEightOffersAreScannedAndPaintedByVerdict)
{
    NEED_AUDIO();
    const Audio& a = audio();
    auto form = std::make_unique<TMPEGAnalyzeForm>();
    // Eight offers; the WAV and the missing file are refused, so the six accepted files are the
    // first six, in order.
    const QStringList offers = { a.vbr, a.cbr, a.overwritten, a.garbage, a.flac, a.flippedFlac, a.wav,
        dir.file(QStringLiteral("missing.mp3")) };
    QList<bool> taken;
    for (const QString& f : offers)
        taken.append(form->AddFileCallback(f, 255));
    EXPECT_EQ(taken, (QList<bool> { true, true, true, true, true, true, false, false }));
    ASSERT_EQ(form->GetFileCount(), 6);

    QList<int> progress;
    QString lastStatus;
    // Called once per scanned file with its 1-based number and the total; offers[n - 1] matches
    // only because the accepted files lead the list.
    QObject::connect(form.get(), &TMPEGAnalyzeForm::scanProgress, form.get(), [&](int n, int count) {
        progress.append(n);
        EXPECT_EQ(count, 6);
        lastStatus = form->SmallProgress()->StaticLabel()->text();
        EXPECT_EQ(form->SmallProgress()->FilenameLabel()->toolTip(), offers[n - 1]);
    });
    form->ScanFiles();
    EXPECT_FALSE(form->ScanAborted());
    EXPECT_EQ(progress, (QList<int> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(lastStatus, QStringLiteral("Analysing file 6 of 6"));
    // Once ScanFiles returns, the progress dialog no longer exists.
    EXPECT_TRUE(form->SmallProgress() == nullptr) << "the progress dialog frees itself";
    // The VBR, CBR and good FLAC files are good, the overwritten VBR is medium, and the garbage
    // file and the flipped FLAC are bad.
    EXPECT_EQ(qualities(*form), (QList<int> { qrGood, qrGood, qrMedium, qrBad, qrGood, qrBad }));
    TIntegerList result;
    form->GetResultAsList(result);
    QList<int> flags;
    for (int i = 0; i < result.Count(); ++i)
        flags.append(result.Get(i));
    // GetResultAsList gives 0 for each good row and 1 for every other row, so the medium row
    // counts as 1.
    EXPECT_EQ(flags, (QList<int> { 0, 0, 1, 1, 0, 1 }));
    // A hidden action reads as disabled; shown, it tells the state the scan gave it.
    QAction* fixErrors = form->Action(QStringLiteral("FixErrorsAction"));
    EXPECT_FALSE(fixErrors->isVisible());
    // Made visible only long enough to read the enabled state the scan set, then hidden again.
    fixErrors->setVisible(true);
    EXPECT_TRUE(fixErrors->isEnabled());
    fixErrors->setVisible(false);
    EXPECT_TRUE(boxes.isEmpty());

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // No selection and no current row, so each row is painted in its plain verdict colour with no
    // highlight.
    form->VST()->clearSelection();
    form->VST()->setCurrentIndex(QModelIndex());
    QApplication::processEvents();
    saveScreenshot(*form, QStringLiteral("verdicts"));
    // A row's middle, right of its text, against what the painter alone draws there.
    const QImage grabbed = form->VST()->viewport()->grab().toImage();
    auto expected = [&](int ARow) {
        const QRect rect = form->VST()->visualRect(form->Model()->index(ARow));
        QImage own(grabbed.size(), grabbed.format());
        own.fill(Qt::white);
        QPainter p(&own);
        // The reference is the delegate's own background for this verdict, drawn unselected and
        // unfocused onto white.
        TMPEGRowDelegate::PaintBackground(p, rect, form->Model()->Node(ARow).Quality, false, false);
        p.end();
        // 12 pixels left of the row's right edge, at its vertical centre, lies right of the text,
        // where only background shows.
        const QPoint at(rect.right() - 12, rect.center().y());
        return std::pair { own.pixelColor(at), grabbed.pixelColor(at) };
    };
    const auto [goodOwn, goodGrabbed] = expected(0);
    EXPECT_EQ(goodGrabbed, goodOwn);
    EXPECT_GT(goodOwn.green(), goodOwn.red()) << "green";
    const auto [badOwn, badGrabbed] = expected(3);
    EXPECT_EQ(badGrabbed, badOwn);
    // Rows 0 and 3 are good and bad, so their colours have to differ.
    EXPECT_NE(badOwn, goodOwn);
}

struct FocusCase {
    const char* name;
    // Pointer to the Audio member that holds this row's file, read as a.*(c.file).
    QString Audio::*file;
    TQualityRating quality;
    const char* syncs; // "" for a FLAC row
    int xingText; // MPEGA index, 0 for none
    bool flacPanel;
    bool id3v2Note;
    // The expected enabled states of actSave, actVBRFix, actRemoveStartBytes,
    // TaskDeleteAPETagAction and TaskDeleteFileAction, in that order.
    bool save, vbrFix, removeStart, deleteAPE, deleteFile;
};

TEST_F(AnalyzeForm, FocusedRowFillsTheSideBarAndEnablesItsActions)
{
    NEED_AUDIO();
    const Audio& a = audio();
    // Rows follow this order, so row i is cases[i], and the vanishing file becomes the row after
    // the last case.
    const FocusCase cases[] = {
        { "clean", &Audio::vbr, qrGood, "0 errors", 27, false, false, true, false, false, false, false },
        { "garbage", &Audio::garbage, qrBad, "0 errors", 27, false, false, true, false, true, false, false },
        { "no VBR header", &Audio::noXing, qrBad, "0 errors", 26, false, false, true, true, false, false,
            false },
        { "good FLAC", &Audio::flac, qrGood, "", 0, true, false, false, false, false, false, false },
        { "failed FLAC with ID3v2", &Audio::flacWithID3v2, qrBad, "", 0, true, true, false, false, false,
            false, false },
    };
    QStringList files;
    for (const FocusCase& c : cases)
        files.append(a.*(c.file));
    // A file that vanishes between the offer and the scan stays unscanned.
    const QString vanishing = dir.file(QStringLiteral("vanishing.mp3"));
    // Copied before the offer and removed after it, so AddFileCallback accepts the file and the
    // scan then finds it gone.
    QFile::copy(a.vbr, vanishing);
    files.append(vanishing);
    auto form = std::make_unique<TMPEGAnalyzeForm>();
    for (const QString& f : files)
        ASSERT_TRUE(form->AddFileCallback(f, 255));
    QFile::remove(vanishing);
    form->ScanFiles();
    // ToggleRSBAction makes WebPanel visible, as checked below.
    form->Action(QStringLiteral("ToggleRSBAction"))->trigger();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->WebPanel()->isVisible());
    EXPECT_FALSE(form->PlayerToolbar()->isVisible());

    for (int row = 0; row < int(std::size(cases)); ++row) {
        const FocusCase& c = cases[row];
        SCOPED_TRACE(c.name);
        form->FocusRow(row);
        const TMPEGNode& node = form->Model()->Node(row);
        EXPECT_EQ(node.Quality, c.quality);
        EXPECT_EQ(form->Label(QStringLiteral("SmryFilenameLabel"))->text(), files[row]);
        // The quality label shows MPEGA text number quality + 1.
        EXPECT_EQ(form->Label(QStringLiteral("SmryQualityLabel"))->text(),
            vlk::analyser::MPEGAText(int(c.quality) + 1));
        if (!c.flacPanel) {
            EXPECT_EQ(
                form->Label(QStringLiteral("SmryIncorrectSyncsLabel"))->text(), QString::fromLatin1(c.syncs));
            EXPECT_EQ(form->Label(QStringLiteral("SmryIncorrectXingLabel"))->text(),
                vlk::analyser::MPEGAText(c.xingText));
        }
        // FLAC rows show the FLAC panel instead of the page tabs, and MPEG rows the reverse.
        EXPECT_EQ(form->FLACPanel()->isVisible(), c.flacPanel);
        EXPECT_EQ(form->PageControl()->isVisible(), !c.flacPanel);
        EXPECT_EQ(form->Action(QStringLiteral("actSave"))->isEnabled(), c.save);
        EXPECT_EQ(form->Action(QStringLiteral("actVBRFix"))->isEnabled(), c.vbrFix);
        EXPECT_EQ(form->Action(QStringLiteral("actRemoveStartBytes"))->isEnabled(), c.removeStart);
        EXPECT_EQ(form->Action(QStringLiteral("TaskDeleteAPETagAction"))->isEnabled(), c.deleteAPE);
        EXPECT_EQ(form->Action(QStringLiteral("TaskDeleteFileAction"))->isEnabled(), c.deleteFile);
        if (c.flacPanel) {
            QLabel* note = form->Label(QStringLiteral("FLACID3v2Label"));
            EXPECT_EQ(note->isVisible(), c.id3v2Note);
            EXPECT_EQ(form->Label(QStringLiteral("FLACErrorLabel"))->isVisible(), node.HasFLACError);
            EXPECT_EQ(form->Label(QStringLiteral("FLACErrorSummaryLabel"))->text(),
                vlk::analyser::MPEGAText(node.HasFLACError ? 35 : 34));
            if (c.id3v2Note) {
                EXPECT_EQ(note->y(), node.HasFLACError ? 136 : 29);
            }
        }
        saveScreenshot(*form, QStringLiteral("focus-%1").arg(row));
    }

    // The unscanned row: nothing to save, the worker's reason in the summary, no chart.
    const int last = int(std::size(cases));
    EXPECT_EQ(form->Model()->Node(last).Quality, qrNotScanned);
    // Row 2 is focused first so the chart has bars; the empty chart after focusing the unscanned
    // row shows that focusing clears the old bars.
    form->FocusRow(2);
    ASSERT_FALSE(form->Chart()->Bars().empty());
    form->FocusRow(last);
    EXPECT_FALSE(form->Action(QStringLiteral("actSave"))->isEnabled());
    EXPECT_EQ(form->Label(QStringLiteral("SmryFilenameLabel"))->text(), vanishing);
    EXPECT_FALSE(form->Label(QStringLiteral("SmryQualityLabel"))->text().isEmpty());
    // For an unscanned row the quality label shows the scan's error text instead of a verdict.
    EXPECT_EQ(form->Label(QStringLiteral("SmryQualityLabel"))->text(), form->Model()->Node(last).ScanError);
    EXPECT_TRUE(form->Chart()->Bars().empty());
}

TEST_F(AnalyzeForm, ReportPageAndChartOfTheFocusedFile)
{
    NEED_AUDIO();
    const Audio& a = audio();
    // Another program's page of the same pattern; named per process, as test programs run side by side.
    const QString other = QDir::temp().filePath(
        QStringLiteral("mp3a_other%1.html").arg(QCoreApplication::applicationPid()));
    // A page outside the window's private folder, which closing the window has to leave alone.
    vlktest::writeFileBytes(other, "<html></html>");
    QString page;
    {
        // The form lives only inside this block; its destruction at the closing brace has to take
        // the pages and their folder with it.
        auto form = scanned({ a.overwritten, a.vbr });
        form->FocusRow(0);
        page = form->CurrentPage();
        ASSERT_FALSE(page.isEmpty());
        EXPECT_TRUE(QFileInfo(page).fileName().startsWith(QLatin1String("mp3a_")));
        EXPECT_TRUE(QFile::exists(page));
        const QString shown = form->EmbeddedWB()->document()->toPlainText();
        EXPECT_TRUE(shown.contains(QFileInfo(a.overwritten).fileName()));
        XmlDocument doc;
        doc.loadXML(form->Model()->Node(0).Report);
        // The Time of each sync error in the node's XML report has to appear in the page text.
        const auto times = doc.selectNodes(QStringLiteral("//MPEGSyncError/Time"));
        ASSERT_FALSE(times.empty());
        for (const XmlNode& t : times)
            EXPECT_TRUE(shown.contains(t.text())) << t.text().toStdString();

        form->FocusRow(1);
        EXPECT_NE(form->CurrentPage(), page) << "every focus renders a new page";
        const TMPEGNode& node = form->Model()->Node(1);
        TMPEGCheckerObject checker;
        TBitrateItem own;
        // A separate check of the same file gives the bitrate counts the chart should show.
        checker.CheckMPEG(a.vbr, &own, false);
        std::vector<TBitrateChart::Bar> bars;
        for (const TNumberItem& item : own.FNumberList)
            bars.push_back({ item.Number, item.Count });
        // Sorted by ascending bitrate, the order the chart's bars are compared in.
        std::sort(bars.begin(), bars.end(), [](auto& x, auto& y) { return x.Bitrate < y.Bitrate; });
        // More than three distinct bitrates shows that the VBR encode spread its frames.
        EXPECT_GT(bars.size(), 3u);
        EXPECT_EQ(form->Chart()->Bars(), bars);
        // The node's average bitrate equals the checker's calculated bitrate, and it appears in
        // the chart title.
        EXPECT_EQ(node.Bitrate, quint32(checker.CalculatedBitrate()));
        EXPECT_EQ(form->Chart()->Title(),
            QStringLiteral("Bitrate distribution (average %1 kbit/s)").arg(node.Bitrate));
        EXPECT_EQ(form->Chart()->MarkText(0), QStringLiteral("%1 kbit/s").arg(bars[0].Bitrate));
        EXPECT_EQ(form->Chart()->LegendText(0),
            QStringLiteral("%1 frames at %2 kbit/s").arg(bars[0].Count).arg(bars[0].Bitrate));
        // Toggling the panel and selecting the chart tab are only for the screenshot.
        form->Action(QStringLiteral("ToggleRSBAction"))->trigger();
        form->PageControl()->setCurrentWidget(form->Chart());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        saveScreenshot(*form, QStringLiteral("chart"));
    }
    EXPECT_FALSE(QFile::exists(page));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(page).path())) << "the private folder goes with the window";
    EXPECT_TRUE(QFile::exists(other));
    QFile::remove(other);
}

TEST_F(AnalyzeForm, SaveActions)
{
    NEED_AUDIO();
    const Audio& a = audio();
    auto form = scanned({ a.vbr, a.garbage, a.flippedFlac, a.overwritten });
    form->FocusRow(0);

    // The answer has no extension; the save adds .html, as single.html below shows.
    dialogAnswer = dir.file(QStringLiteral("single"));
    form->Action(QStringLiteral("actSave"))->trigger();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].caption, QStringLiteral("Save MP3 Analyzer Report"));
    // The dialog starts at the focused file's base name with .html.
    EXPECT_EQ(QFileInfo(dialogs[0].directory).fileName(), QStringLiteral("clean V2.html"));
    const QString single = dir.file(QStringLiteral("single.html"));
    ASSERT_TRUE(QFile::exists(single));
    // xmllint is optional here unless tools are required.
    if (vlktest::toolAvailable(QStringLiteral("xmllint")))
        EXPECT_EQ(vlktest::runTool(QStringLiteral("xmllint"),
                      { QStringLiteral("--html"), QStringLiteral("--noout"), single })
                      .exitCode,
            0);
    else if (vlktest::toolsRequired())
        ADD_FAILURE() << "xmllint missing";

    // A folder where a page should go is reported by name and the others are still written.
    const QString out = dir.file(QStringLiteral("all"));
    // garbage.html is made a non-empty folder, so writing that one page fails.
    QDir().mkpath(out + QStringLiteral("/garbage.html/inside"));
    // Returns true with out as the folder, for every later call until TearDown resets it.
    TMPEGAnalyzeForm::SetFolderPicker([&](QString& folder) {
        folder = out;
        return true;
    });
    form->Action(QStringLiteral("actSaveAll"))->trigger();
    ASSERT_EQ(boxes.size(), 1);
    // One box: MPEGAText(12) followed by the full path that could not be written; the other three
    // pages are still saved.
    EXPECT_EQ(boxes[0], vlk::analyser::MPEGAText(12) + out + QStringLiteral("/garbage.html"));
    for (const char* name : { "clean V2.html", "flipped.html", "overwritten.html" })
        EXPECT_TRUE(QFile::exists(out + QLatin1Char('/') + QLatin1String(name))) << name;

    dialogAnswer = dir.file(QStringLiteral("bad"));
    // Lists only the bad rows, the garbage file and the flipped FLAC, one path per line with a
    // newline after each; the medium-rated overwritten file is left out.
    form->Action(QStringLiteral("SaveAllRedToFileAction"))->trigger();
    EXPECT_EQ(vlktest::readFileBytes(dir.file(QStringLiteral("bad.txt"))),
        (a.garbage + QLatin1Char('\n') + a.flippedFlac + QLatin1Char('\n')).toUtf8());

    // With no bad row the file is still created, and it is empty.
    auto clean = scanned({ a.vbr });
    dialogAnswer = dir.file(QStringLiteral("none.txt"));
    clean->Action(QStringLiteral("SaveAllRedToFileAction"))->trigger();
    EXPECT_TRUE(QFile::exists(dialogAnswer));
    EXPECT_EQ(QFileInfo(dialogAnswer).size(), 0);
}

// Files whose names differ only in their extension or their folder each keep a report of their own
// within one save; a report left in the folder by an earlier save is replaced, as before.
TEST_F(AnalyzeForm, SaveAllReportsGivesEveryFileItsOwnPage)
{
    NEED_AUDIO();
    const Audio& a = audio();
    // Copies a source to a relative path under dir and creates its subfolder first.
    const auto place = [this](const QString& ASource, const char* AName) {
        const QString path = dir.file(QString::fromLatin1(AName));
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(ASource, path)) << AName;
        return path;
    };
    const struct {
        const char* layout;
        std::vector<std::pair<QString, const char*>> files; // source, placed as
        // The expected page names, in row order.
        QStringList pages;
    } cases[] = {
        { "same base name, other extension", { { a.flac, "x/X.flac" }, { a.vbr, "x/X.mp3" } },
            { "X.html", "X (1).html" } },
        { "same name, other folder",
            { { a.vbr, "a/track.mp3" }, { a.garbage, "b/track.mp3" }, { a.cbr, "c/TRACK.mp3" } },
            { "track.html", "track (1).html", "TRACK (2).html" } },
    };
    // In the first case X.flac and X.mp3 share the base name X, so the second becomes X (1).html.
    // In the second, track, track and TRACK in three folders become track, track (1) and TRACK
    // (2), numbered without regard to case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        QStringList files;
        for (const auto& [source, name] : c.files)
            files << place(source, name);
        auto form = scanned(files);
        const QString out = dir.file(QStringLiteral("reports ") + QLatin1String(c.layout));
        QDir().mkpath(out);
        // Left by an earlier save: overwritten, not numbered around.
        vlktest::writeFileBytes(out + QLatin1Char('/') + c.pages.first(), "old page");
        TMPEGAnalyzeForm::SetFolderPicker([&](QString& folder) {
            folder = out;
            return true;
        });
        form->Action(QStringLiteral("actSaveAll"))->trigger();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
        QStringList expected = c.pages;
        // Sorted case-insensitively to match the order entryList is asked for below.
        expected.sort(Qt::CaseInsensitive);
        // Exactly the expected pages: the old file was overwritten instead of pushing the names to
        // higher numbers.
        EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase), expected);
        // Each name holds its own row's page: the page that row gives alone.
        for (qsizetype i = 0; i < c.pages.size(); ++i) {
            const TMPEGNode& node = form->Model()->Node(int(i));
            const QString alone = dir.file(QStringLiteral("alone.html"));
            // Renders the row alone with the producer that fits its type, FLAC rows through
            // CreateFLACReport.
            ASSERT_FALSE((files[i].endsWith(QLatin1String(".flac"))
                    ? TMPEGReportProducer::CreateFLACReport(node, alone)
                    : TMPEGReportProducer::CreateReport(node.Report, alone))
                             .isEmpty());
            EXPECT_EQ(
                vlktest::readFileBytes(out + QLatin1Char('/') + c.pages[i]), vlktest::readFileBytes(alone))
                << c.pages[i].toStdString();
        }
    }
}

TEST_F(AnalyzeForm, DeleteRemovesOnlyTheRowsWhoseFilesWentAway)
{
    NEED_AUDIO();
    const Audio& a = audio();
    QStringList files;
    for (const char* name : { "one.mp3", "two.mp3", "three.mp3" }) {
        files.append(dir.file(QString::fromLatin1(name)));
        // Three identical CBR copies under different names.
        QFile::copy(a.cbr, files.last());
    }
    auto form = scanned(files);
    // The second file became a folder with something in it after the scan.
    QFile::remove(files[1]);
    // files[1] is now a folder holding a subfolder, so deleting it as a file cannot succeed.
    QDir().mkpath(files[1] + QStringLiteral("/keep"));
    form->VST()->selectAll();

    // Answering No to the confirmation deletes nothing and keeps all three rows.
    boxAnswer = QMessageBox::No;
    form->Action(QStringLiteral("actDelete"))->trigger();
    EXPECT_EQ(form->GetFileCount(), 3);
    EXPECT_TRUE(QFile::exists(files[0]));

    boxAnswer = QMessageBox::Yes;
    boxes.clear();
    form->Action(QStringLiteral("actDelete"))->trigger();
    // Answering Yes gives the confirmation, MPEGAText(16), and then one box that names only the
    // file that failed.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], vlk::analyser::MPEGAText(16));
    EXPECT_TRUE(boxes[1].contains(files[1]));
    EXPECT_FALSE(boxes[1].contains(files[0]));
    EXPECT_FALSE(QFile::exists(files[0]));
    EXPECT_FALSE(QFile::exists(files[2]));
    // The rows of deleted files are removed; the failed file remains as the only row.
    ASSERT_EQ(form->GetFileCount(), 1);
    EXPECT_EQ(form->Model()->Node(0).Filename, files[1]);
}

// FLAC files whose test takes a tenth of a second each, so that a scan of them is still under way
// when the window reacts to its progress.
class SlowFLACFiles {
public:
    SlowFLACFiles(const vlktest::TempDir& ADir, int ACount)
    {
        VLKGlobal->Session()->SetFLACPath(QString());
        for (int i = 0; i < ACount; ++i) {
            files.append(ADir.file(QStringLiteral("slow %1.flac").arg(i)));
            // Four marker bytes and 64 zero bytes; the installed flac program does the testing, so
            // the content does not matter beyond the form accepting it.
            vlktest::writeFileBytes(files.last(), QByteArray("fLaC") + QByteArray(64, '\0'));
        }
    }
    // The installed flac program only sleeps for 0.1 s, so each file's test takes at least that
    // long.
    vlktest::StandInProgram flac { QStringLiteral("flac"), "sleep 0.1\n" };
    QStringList files;
};

TEST_F(AnalyzeForm, CancelOnTheThirdOfFiveLeavesEveryRowUnscanned)
{
    for (const char* how : { "Cancel button", "close box" }) {
        SCOPED_TRACE(how);
        // Fresh files and a fresh flac program for each way of cancelling.
        SlowFLACFiles slow(dir, 5);
        ASSERT_TRUE(slow.flac.installed());
        auto form = std::make_unique<TMPEGAnalyzeForm>();
        for (const QString& f : slow.files)
            ASSERT_TRUE(form->AddFileCallback(f, 255));
        int seen = 0;
        // At the third file the dialog is closed or its Cancel button clicked, from inside the
        // progress signal while the scan runs.
        QObject::connect(form.get(), &TMPEGAnalyzeForm::scanProgress, form.get(), [&](int n, int) {
            seen = n;
            if (n != 3)
                return;
            if (QLatin1String(how) == QLatin1String("close box"))
                form->SmallProgress()->close();
            else
                QTest::mouseClick(form->SmallProgress()->CancelButton(), Qt::LeftButton);
        });
        form->ScanFiles();
        EXPECT_TRUE(form->ScanAborted());
        EXPECT_EQ(seen, 3) << "no file after the third";
        // Five rows, the scan stopped at file 3, and all five rows read as not scanned, including
        // the two tested before the cancel.
        EXPECT_EQ(qualities(*form), QList<int>(5, qrNotScanned));
    }
}

// Quitting the program during a scan ends every event loop: the window must neither hang nor
// leave the worker running. Run in a child process, since a quit cannot be taken back in this one.
TEST_F(AnalyzeForm, QuittingDuringAScanNeitherHangsNorLeavesTheWorkerRunning)
{
    // Threadsafe death tests run the test binary again for the child instead of forking a process
    // that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const vlktest::ChildTempFolder childTemp;
    // The child exits with 7 only if ScanFiles returned, reported an abort and saw fewer than 50
    // files; std::_Exit leaves without running destructors.
    EXPECT_EXIT(
        {
            alarm(vlktest::kHangGuardSeconds); // a hang ends the child with SIGALRM
            SlowFLACFiles slow(dir, 50);
            TMPEGAnalyzeForm form;
            for (const QString& f : slow.files)
                form.AddFileCallback(f, 255);
            int seen = 0;
            QObject::connect(&form, &TMPEGAnalyzeForm::scanProgress, &form, [&seen](int n, int) {
                seen = n;
                // At the third file the application is told to quit, which ends the event loop
                // ScanFiles is running in.
                if (n == 3)
                    QCoreApplication::exit(0);
            });
            form.ScanFiles();
            std::_Exit(form.ScanAborted() && seen < 50 ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

// A large FLAC file takes its test long; Cancel ends the running test program instead of waiting
// for it, so the window returns at once and nothing the worker uses is freed under it.
TEST_F(AnalyzeForm, CancelDuringALongFLACTestEndsTheTestProgramAndReturnsAtOnce)
{
    // The pid is renamed into place whole: the test reads it as soon as the name appears.
    vlktest::StandInProgram flac(
        QStringLiteral("flac"), "d=$(dirname \"$0\")\necho $$ > \"$d/pid.part\"\nmv \"$d/pid.part\" \"$d/pid\"\n"
            + QByteArray(vlktest::kWaitWhileTheCallerLives));
    // The installed program writes its pid to pid.part, renames it to pid, then waits for as long
    // as its caller lives.
    ASSERT_TRUE(flac.installed());
    VLKGlobal->Session()->SetFLACPath(QString());
    const QString file = dir.file(QStringLiteral("large.flac"));
    vlktest::writeFileBytes(file, QByteArray("fLaC") + QByteArray(4096, '\0'));
    TMPEGAnalyzeForm form;
    ASSERT_TRUE(form.AddFileCallback(file, 255));
    QElapsedTimer clock;
    clock.start();
    qint64 cancelledAt = -1;
    QTimer poll;
    // Runs every 10 ms in the event loop ScanFiles runs, and clicks Cancel once, as soon as the
    // pid file exists and the dialog is up.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (cancelledAt < 0 && QFile::exists(flac.file(QStringLiteral("pid"))) && form.SmallProgress()) {
            cancelledAt = clock.elapsed();
            QTest::mouseClick(form.SmallProgress()->CancelButton(), Qt::LeftButton);
        }
    });
    poll.start(10);
    form.ScanFiles();
    const qint64 returned = clock.elapsed();
    ASSERT_GE(cancelledAt, 0) << "the test program never started";
    // ScanFiles has to return within kPromptMs of the click.
    EXPECT_LT(returned - cancelledAt, vlktest::kPromptMs);
    EXPECT_TRUE(form.ScanAborted());
    const pid_t pid = pid_t(vlktest::readFileBytes(flac.file(QStringLiteral("pid"))).trimmed().toInt());
    ASSERT_GT(pid, 0);
    QElapsedTimer gone;
    gone.start();
    // kill with signal 0 only tests whether the process exists; it is polled until it fails or
    // kPromptMs passes.
    while (::kill(pid, 0) == 0 && gone.elapsed() < vlktest::kPromptMs)
        QThread::msleep(10);
    EXPECT_NE(::kill(pid, 0), 0) << "the test program still runs";
}

// Many small files: every one is reported to the progress dialog, and a cancel stops at once.
TEST_F(AnalyzeForm, TwoThousandFilesKeepTheProgressLiveAndCancelAnswersWithinOneFile)
{
    // Each file is 2048 'G' bytes.
    const QByteArray junk(2048, 'G');
    QStringList files;
    for (int i = 0; i < 2000; ++i) {
        files.append(dir.file(QStringLiteral("junk %1.mp3").arg(i)));
        vlktest::writeFileBytes(files.last(), junk);
    }
    // stopAt 0 never matches, since file numbers start at 1, so that pass scans all 2000 files;
    // 1000 stops halfway.
    for (int stopAt : { 0, 1000 }) {
        SCOPED_TRACE(stopAt);
        auto form = std::make_unique<TMPEGAnalyzeForm>();
        for (const QString& f : files)
            ASSERT_TRUE(form->AddFileCallback(f, 255));
        int seen = 0;
        int barValue = 0;
        QObject::connect(form.get(), &TMPEGAnalyzeForm::scanProgress, form.get(), [&](int n, int) {
            // Every file is reported once, in order, with no number skipped.
            EXPECT_EQ(n, seen + 1);
            seen = n;
            // The bar's value equals the file number at each signal.
            barValue = form->SmallProgress()->ProgressBar()->value();
            if (n == stopAt)
                form->Action(QStringLiteral("StopScanThreadAction"))->trigger();
        });
        form->ScanFiles();
        EXPECT_EQ(seen, stopAt ? stopAt : 2000);
        EXPECT_EQ(barValue, seen);
        EXPECT_EQ(form->ScanAborted(), stopAt != 0);
        // Cancelling keeps all 2000 rows; only the scan stops.
        EXPECT_EQ(form->GetFileCount(), 2000);
    }
}

// The window used to open at a fixed point, sized after the base dialog's layout, and ran off the
// bottom of a laptop's screen; it opens centred with its frame inside the screen's free area.
TEST_F(AnalyzeForm, ScreenPlacementKeepsTheWindowOnTheScreen)
{
    // Fails at once if the screen is not the size the test expects.
    ASSERT_EQ(vlktest::screenSizeMismatch(), QString());
    TMPEGAnalyzeForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect area = form.screen()->availableGeometry();
    saveScreenPicture(form, QStringLiteral("analyser-on-screen-%1x%2").arg(area.width()).arg(area.height()));
    const QRect shown = form.frameGeometry();
    EXPECT_TRUE(area.contains(shown)) << ::testing::PrintToString(shown) << " outside " << ::testing::PrintToString(area);
    // The frame's centre lies within one pixel of the free area's centre on each axis.
    EXPECT_LE(std::abs(shown.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(shown.center().y() - area.center().y()), 1);
    // 914 by 645, bounded by the free area minus the frame's extra size. For instance, with a
    // frame adding 2 by 30 pixels, an 800 by 600 area gives 798 by 570, while a 1366 by 728 area
    // leaves 914 by 645 unchanged.
    EXPECT_EQ(form.size(), QSize(914, 645).boundedTo(area.size() - (shown.size() - form.size())));
}

TEST_F(AnalyzeForm, FLACFilesAreRefusedWithOneWarningWhenTheToolIsMissing)
{
    NEED_AUDIO();
    const Audio& a = audio();
    // With a FLAC path that does not exist, both FLAC offers are refused and the MP3 is still
    // taken.
    VLKGlobal->Session()->SetFLACPath(dir.file(QStringLiteral("no-such-flac")));
    TMPEGAnalyzeForm form;
    EXPECT_FALSE(form.AddFileCallback(a.flac, 255));
    EXPECT_FALSE(form.AddFileCallback(a.flippedFlac, 255));
    EXPECT_TRUE(form.AddFileCallback(a.vbr, 255));
    form.ScanFiles();
    // Two refused files give a single warning box, MPEGAText(36).
    form.ShowFLACWarning();
    EXPECT_EQ(boxes, QStringList { vlk::analyser::MPEGAText(36) });
    EXPECT_EQ(form.GetFileCount(), 1);
}

TEST_F(AnalyzeForm, SilentAnalysisAndNamesOutOfTheOrdinary)
{
    NEED_AUDIO();
    const Audio& a = audio();
    QStringList files;
    // Greek and accented letters, both kinds of quote, and a line break inside a name.
    for (const char* name : { "Ωμέγα ünïcode.mp3", "quote \" and ' .mp3", "new\nline.mp3" }) {
        files.append(dir.file(QString::fromUtf8(name)));
        ASSERT_TRUE(QFile::copy(a.vbr, files.last())) << name;
    }
    files.append(a.garbage);
    files.append(a.wav);
    TIntegerList result;
    // The WAV is skipped, so there are four results: 0 for each of the three clean copies and 1
    // for the garbage file.
    TMPEGAnalyzeForm::AnalyseFilesSilent(files, result);
    ASSERT_EQ(result.Count(), 4);
    EXPECT_EQ((QList<int> { result.Get(0), result.Get(1), result.Get(2), result.Get(3) }),
        (QList<int> { 0, 0, 0, 1 }));

    auto form = scanned(files);
    ASSERT_EQ(form->GetFileCount(), 4);
    for (int row = 0; row < 3; ++row) {
        form->FocusRow(row);
        EXPECT_EQ(form->Label(QStringLiteral("SmryFilenameLabel"))->text(), files[row]);
        EXPECT_EQ(form->Model()->Node(row).Quality, qrGood);
    }
    form->FocusRow(0);
    EXPECT_TRUE(form->EmbeddedWB()->document()->toPlainText().contains(QFileInfo(files[0]).fileName()));
}

// The class entry shows the window modally; the properties and the sibling page go out through seams.
TEST_F(AnalyzeForm, ModalEntryPropertiesAndTheLink)
{
    NEED_AUDIO();
    const Audio& a = audio();
    int rows = -1;
    int quality = -1;
    QStringList properties;
    QList<QUrl> opened;
    // A timer without a parent, deleted through deleteLater once it has found the window.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // AnalyseFiles blocks in the modal window's loop, so the timer finds the window there and acts
    // inside it before accept closes it.
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        auto* form = qobject_cast<TMPEGAnalyzeForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        timer->stop();
        timer->deleteLater();
        rows = form->GetFileCount();
        quality = int(form->Model()->Node(0).Quality);
        form->FocusRow(0);
        form->Action(QStringLiteral("PropertiesAction"))->trigger();
        // The timer fires only inside AnalyseFiles, after both handlers below are set, so this
        // click reaches the URL opener the test installed.
        QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("DRVURLLabel2")), Qt::LeftButton);
        form->accept();
    });
    timer->start();
    const auto oldProperties
        = TMPEGAnalyzeForm::SetPropertiesHandler([&](const QString& f) { properties.append(f); });
    TVLKGlobal::SetUrlOpener([&](const QUrl& u) {
        opened.append(u);
        return true;
    });
    // Files separated by CRLF and LF; the WAV is refused, leaving one row, and the entry returns 0
    // after accept.
    EXPECT_EQ(
        TMPEGAnalyzeForm::AnalyseFiles(a.vbr + QStringLiteral("\r\n") + a.wav + QStringLiteral("\n")), 0);
    TVLKGlobal::SetUrlOpener({});
    TMPEGAnalyzeForm::SetPropertiesHandler(oldProperties);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(quality, int(qrGood));
    EXPECT_EQ(properties, QStringList { a.vbr });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(TVLKGlobal::GetBaseURL()));
}

// Translators' format strings for the window's texts: a pattern that does not fit its values
// gives the English text, never a half-filled one.
TEST(AnalyserTexts, BadTranslationsStillReadWell)
{
    struct Case {
        const char* translated;
        int index;
        QVariantList args;
        const char* expected;
    };
    // Each case formats a translated pattern with the English NativeMPEGAText as fallback; a
    // pattern that does not fit its arguments gives the English result.
    const Case cases[] = {
        { "%d errors", 25, { 3 }, "3 errors" },
        { "%s errors", 25, { 3 }, "3 errors" },
        { "%d of %d", 25, { 3 }, "3 errors" },
        { "100%", 25, { 3 }, "3 errors" },
        { "", 25, { 3 }, "3 errors" },
        { "%n", 25, { 3 }, "3 errors" },
        { "%1:d/%0:d", 29, { 2, 5 }, "5/2" },
        { "%d kbit/s average", 9, { 192u }, "192 kbit/s average" },
        { "%d x %d", 15, { 40, 128 }, "40 x 128" },
    };
    // The %1:d/%0:d case picks arguments by index: argument 1 (5) first, then argument 0 (2),
    // which gives 5/2.
    for (const Case& c : cases) {
        EXPECT_EQ(vlk::CheckedFormat(
                      QString::fromUtf8(c.translated), vlk::analyser::NativeMPEGAText(c.index), c.args),
            QString::fromUtf8(c.expected))
            << c.translated;
    }
}

} // namespace
