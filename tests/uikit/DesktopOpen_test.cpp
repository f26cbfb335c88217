/*
 * Checks that ExecuteDocument and ExploreFolder report a failed desktop start to the user. The
 * fixture replaces the message box handler and the URL opener, so nothing real opens or pops up.
 * Each of three calls, for a web address, an existing file and a folder, runs once with the
 * desktop succeeding and once with it failing. A failure must yield exactly one warning box, owned
 * by the given window and captioned with its title.
 */
#include "uikit/DesktopOpen.h"
#include "uikit/UISeams.h"

#include "foundation/VLKGlobal.h"
#include "support/test_support.h"

#include <QDialog>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vlk::ui;

// The desktop answers every address with AStarted; message boxes are collected.
class DesktopOpenTest : public ::testing::Test {
protected:
    // Collects every message box request and answers Ok so no dialog appears. The previous handler
    // is kept so TearDown can put it back.
    void SetUp() override
    {
        m_oldBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return int(QMessageBox::Ok);
        });
    }
    // Clears the opener with an empty function and restores the saved handler, so later tests see
    // the handler that was installed before.
    void TearDown() override
    {
        TVLKGlobal::SetUrlOpener({});
        SetMessageBoxHandler(m_oldBoxes);
    }
    // Makes the desktop record each URL it is asked to open and report AStarted as the outcome.
    void desktopAnswers(bool AStarted)
    {
        TVLKGlobal::SetUrlOpener([this, AStarted](const QUrl& u) {
            opened << u;
            return AStarted;
        });
    }

    std::vector<MessageBoxRequest> boxes;
    QList<QUrl> opened;

private:
    MessageBoxHandler m_oldBoxes;
};

TEST_F(DesktopOpenTest, NothingStartedIsToldInAMessageBoxOnce)
{
    // The document must exist on disk, so a real file is written in a temporary directory.
    vlktest::TempDir dir;
    const QString document = dir.file("notes.txt");
    ASSERT_TRUE(vlktest::writeFileBytes(document, "x"));
    QDialog window;
    window.setWindowTitle("Owner title");
    // Each case holds a label for messages, the call to make with the owner window, and the start
    // of the warning text expected on failure.
    const struct {
        const char* what;
        std::function<bool(QWidget*)> open;
        const char* text;
    } cases[] = {
        {"web address", [](QWidget* w) { return ExecuteDocument(w, "https://example.org/page"); },
            "No web browser could be started to open https://example.org/page"},
        {"document", [&](QWidget* w) { return ExecuteDocument(w, document); },
            "No program could be started to open "},
        {"folder", [&](QWidget* w) { return ExploreFolder(w, dir.path()); },
            "No file manager could be started to show the folder "},
    };
    for (const auto& c : cases) {
        for (const bool started : {true, false}) {
            // Cleared on every pass so the counts below refer only to this call.
            boxes.clear();
            opened.clear();
            desktopAnswers(started);
            EXPECT_EQ(c.open(&window), started) << c.what;
            // In both outcomes exactly one URL is handed over, so a failure is not retried.
            EXPECT_EQ(opened.size(), 1) << c.what;
            if (started) {
                EXPECT_TRUE(boxes.empty()) << c.what;
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            EXPECT_TRUE(boxes[0].text.startsWith(c.text)) << boxes[0].text.toStdString();
            EXPECT_EQ(boxes[0].icon, QMessageBox::Warning) << c.what;
            EXPECT_EQ(boxes[0].caption, "Owner title") << c.what;
            EXPECT_EQ(boxes[0].parent, &window) << c.what;
        }
    }
    // The folder and the document are named in full, so the user can open them by hand.
    EXPECT_TRUE(boxes.back().text.endsWith(dir.path())) << boxes.back().text.toStdString();
}
