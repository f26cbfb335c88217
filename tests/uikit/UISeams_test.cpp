/*
 * Tests the seams through which message boxes and file dialogs can be answered by an installed
 * handler. Each Set...Handler call returns the handler it replaces, and each test puts that
 * handler back at its end. The last test installs an empty handler so that ShowMessageBox shows a
 * real QMessageBox. Because that call blocks until the box closes, the test inspects and closes
 * the box from a polling timer.
 */
#include "uikit/UISeams.h"

#include "UiTestSupport.h"
#include "support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vlk::ui;

TEST(UISeams, MessageBoxHandlerAnswersAndIsRestored)
{
    MessageBoxRequest seen;
    // The handler records the request and answers No, so the returned value shows that the
    // handler's answer takes the place of the default button Yes.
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
    // Putting the previous handler back returns the test's own one, which must be non-empty.
    auto mine = SetMessageBoxHandler(std::move(previous));
    EXPECT_TRUE(bool(mine));
}

TEST(UISeams, FileDialogShortFormsCarryTheirKindAndCancelIsEmpty)
{
    std::vector<FileDialogKind> kinds;
    QStringList answer{"/tmp/a.mp3", "/tmp/b.mp3"};
    // The handler writes a filter through the request's pointer when one is given, and returns the
    // same list whatever the kind.
    auto previous = SetFileDialogHandler([&](const FileDialogRequest& r) {
        kinds.push_back(r.kind);
        if (r.selectedFilter)
            *r.selectedFilter = "MP3 (*.mp3)";
        return answer;
    });
    QString filter;
    // Calls with a single result take the first entry of the list, so the save and folder dialogs
    // also give /tmp/a.mp3. The recorded kinds show which dialog kind each call asked for, in call
    // order.
    EXPECT_EQ(GetOpenFileName(nullptr, "Open", "/tmp", "MP3 (*.mp3)", &filter), "/tmp/a.mp3");
    EXPECT_EQ(filter, "MP3 (*.mp3)");
    EXPECT_EQ(GetOpenFileNames(nullptr, "Open"), answer);
    EXPECT_EQ(GetSaveFileName(nullptr, "Save"), "/tmp/a.mp3");
    EXPECT_EQ(GetExistingDirectory(nullptr, "Folder"), "/tmp/a.mp3");
    EXPECT_EQ(kinds, (std::vector<FileDialogKind>{FileDialogKind::OpenFile, FileDialogKind::OpenFiles,
                                                   FileDialogKind::SaveFile, FileDialogKind::PickFolder}));
    // An empty list stands for a cancelled dialog and gives an empty string.
    answer.clear();
    EXPECT_TRUE(GetOpenFileName(nullptr, "Open").isEmpty());
    EXPECT_TRUE(GetExistingDirectory(nullptr, "Folder").isEmpty());
    SetFileDialogHandler(std::move(previous));
}

// The real box, as the window's warnings show it: a word wider than any box (a time of 400 digits)
// wraps inside it, the box stays on the screen, and words that fit are not broken.
TEST(UISeams, ALongWordWrapsInsideTheRealMessageBox)
{
    // 400 nines followed by :00:00 make one word far wider than any screen.
    const QString longWord = QString(400, u'9') + QStringLiteral(":00:00");
    const QString path = QStringLiteral("/home/me/Music/Probe_Album/album.cue:");
    const QString text = QStringLiteral("These tracks of ") + path
        + QStringLiteral(" were left out:\nTrack 02: INDEX 01 ") + longWord
        + QStringLiteral(" is not a valid time");
    // With an empty handler installed, ShowMessageBox shows the real box.
    MessageBoxHandler previous = SetMessageBoxHandler({});
    bool seen = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(5);
    // The timer polls every 5 ms because ShowMessageBox blocks. Once a visible QMessageBox is the
    // active modal widget, it checks the box and closes it with Ok.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            // Never answered: a box that is not a QMessageBox would wait for ever.
            if (waited.elapsed() > vlktest::kGenerousWaitMs && QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
            return;
        }
        poll.stop();
        seen = true;
        uitest::grabbed(*box, QStringLiteral("messagebox-long-word"));
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE(box->width(), screen.width());
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label == nullptr) {
            ADD_FAILURE() << "no label in the box";
        } else {
            // The whole text is there, the long word with break chances only.
            QString shown = label->text();
            // Zero-width spaces are removed before the comparison, so break chances may be added
            // to the text but nothing else may change.
            shown.remove(QChar(0x200B));
            EXPECT_EQ(shown, text);
            EXPECT_TRUE(
                label->text().startsWith(QStringLiteral("These tracks of ") + path + " were left out:\n"));
            const QRect room = label->contentsRect();
            // The label's text, laid out with word wrap at the label's content width, must fit
            // within that width and height. This would not hold if the long word stayed unbroken.
            const QRect laidOut = QFontMetrics(label->font())
                                      .boundingRect(QRect(0, 0, room.width(), 100000),
                                          int(label->alignment()) | Qt::TextWordWrap, label->text());
            EXPECT_LE(laidOut.width(), room.width());
            EXPECT_LE(laidOut.height(), room.height());
            EXPECT_LE(label->mapTo(box, room.topRight()).x(), box->width());
        }
        // done(Ok) ends the modal loop, so ShowMessageBox returns Ok.
        box->done(QMessageBox::Ok);
    });
    poll.start();
    EXPECT_EQ(
        ShowMessageBox(nullptr, QStringLiteral("Caption"), text, QMessageBox::Warning), QMessageBox::Ok);
    EXPECT_TRUE(seen);
    SetMessageBoxHandler(std::move(previous));
}
