#include "uikit/UISeams.h"

#include <gtest/gtest.h>

using namespace vlk::ui;

TEST(UISeams, MessageBoxHandlerAnswersAndIsRestored)
{
    MessageBoxRequest seen;
    auto previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        seen = r;
        return int(QMessageBox::No);
    });
    const int answer = ShowMessageBox(nullptr, "Caption", "Text", QMessageBox::Question,
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_EQ(seen.caption, "Caption");
    EXPECT_EQ(seen.text, "Text");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
    auto mine = SetMessageBoxHandler(std::move(previous));
    EXPECT_TRUE(bool(mine));
}

TEST(UISeams, FileDialogShortFormsCarryTheirKindAndCancelIsEmpty)
{
    std::vector<FileDialogKind> kinds;
    QStringList answer{"/tmp/a.mp3", "/tmp/b.mp3"};
    auto previous = SetFileDialogHandler([&](const FileDialogRequest& r) {
        kinds.push_back(r.kind);
        if (r.selectedFilter)
            *r.selectedFilter = "MP3 (*.mp3)";
        return answer;
    });
    QString filter;
    EXPECT_EQ(GetOpenFileName(nullptr, "Open", "/tmp", "MP3 (*.mp3)", &filter), "/tmp/a.mp3");
    EXPECT_EQ(filter, "MP3 (*.mp3)");
    EXPECT_EQ(GetOpenFileNames(nullptr, "Open"), answer);
    EXPECT_EQ(GetSaveFileName(nullptr, "Save"), "/tmp/a.mp3");
    EXPECT_EQ(GetExistingDirectory(nullptr, "Folder"), "/tmp/a.mp3");
    EXPECT_EQ(kinds, (std::vector<FileDialogKind>{FileDialogKind::OpenFile, FileDialogKind::OpenFiles,
                                                   FileDialogKind::SaveFile, FileDialogKind::PickFolder}));
    answer.clear();
    EXPECT_TRUE(GetOpenFileName(nullptr, "Open").isEmpty());
    EXPECT_TRUE(GetExistingDirectory(nullptr, "Folder").isEmpty());
    SetFileDialogHandler(std::move(previous));
}
