/*
 * Checks how AnalyseFileList hands a list to the analyser window, using a WAV and an MP3 that
 * ffmpeg generates. A list holding only the WAV produces a single message box and no form. A list
 * holding both opens the analyser modally with the MP3 alone. BoxRecorder replaces the message-box
 * handler for as long as it lives, so it spans both calls and its text count carries over from the
 * first to the second.
 */
#include "PropertiesTestSupport.h"
#include "analyserui/MPEGAnalyzeForm.h"
#include "app/MainFormHooks.h"
#include "foundation/IntegerList.h"
#include "foundation/ToolFileList.h"
#include "support/test_support.h"
#include "uikit/UISeams.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Records the text of each message box instead of showing it and answers Ok; the destructor puts
// back the handler that was active before.
struct BoxRecorder {
    BoxRecorder()
    {
        old = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& r) {
            texts << r.text;
            return int(QMessageBox::Ok);
        });
    }
    ~BoxRecorder() { vlk::ui::SetMessageBoxHandler(old); }
    QStringList texts;
    vlk::ui::MessageBoxHandler old;
};

} // namespace

// The main window's Analyse action hands its list to the analyser window: files it can check are
// scanned and shown; a list of files it cannot check gets one information box and no window.
TEST(AnalyserHandOver, CheckableFilesAreScannedAndShownOthersGetTheBox)
{
    VLK_REQUIRE_TOOL(QStringLiteral("ffmpeg"));
    vlktest::TempDir dir;
    const QString mp3 = dir.file(QStringLiteral("clean.mp3"));
    const QString wav = dir.file(QStringLiteral("plain.wav"));
    for (const QString& out : { mp3, wav }) {
        const auto made = vlktest::runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), out });
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    }

    BoxRecorder boxes;
    TToolFileList onlyWav;
    onlyWav.AddFile(wav, -1, true);
    AnalyseFileList(nullptr, onlyWav);
    // A list with no checkable file gets exactly one box for the whole list, not one per file.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("None of the files can be analysed")));

    TToolFileList both;
    both.AddFile(wav, -1, true);
    both.AddFile(mp3, -1, true);
    // Both start at -1 so that, if the modal hook never runs, the checks below fail.
    int shownFiles = -1;
    int verdicts = -1;
    // The hook acts on the next modal TMPEGAnalyzeForm while AnalyseFileList is blocked in it, and
    // reject closes that form.
    proptest::onNextModal<TMPEGAnalyzeForm>([&](TMPEGAnalyzeForm& form) {
        shownFiles = form.GetFileCount();
        TIntegerList results;
        form.GetResultAsList(results);
        verdicts = results.Count();
        form.reject();
    });
    AnalyseFileList(nullptr, both);
    // The WAV is left out, so the form holds one file and one verdict.
    EXPECT_EQ(shownFiles, 1);
    EXPECT_EQ(verdicts, 1);
    // Still 1 because the count includes the box from the first call.
    EXPECT_EQ(boxes.texts.size(), 1) << "a list with a checkable file gets no box";
}
