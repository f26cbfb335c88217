/*
 * Fixture bases for grid tests. GridWorld creates the application context, empties the content
 * cache, and answers every message box with OK while recording its text. GridFrame adds a shown,
 * active tag editor frame with the default columns, plus helpers that address cells by field name.
 * TearDown undoes SetUp in reverse order: the frame goes before the context, and the cache is
 * cleared on both sides of each test.
 */
#pragma once

#include "app/ColumnLayout.h"
#include "app/MainFormSettings.h"
#include "app/ContentCacheManager.h"
#include "app/TagEditorFrame.h"
#include "foundation/UserFolders.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "uikit/UISeams.h"
#include "uikit/VirtualButtonTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace gridtest {

// A user's private folders, the application context and the message boxes answered OK and
// recorded, as the main window runs the grid.
class GridWorld : public testing::Test {
protected:
    void SetUp() override
    {
        lifetime = std::make_unique<ApplicationLifetime>();
        TContentCacheManager::GetInstance()->Clear();
        // The previous handler is kept so TearDown can put it back. Tests read messages to see
        // which boxes were raised.
        previousHandler = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& ARequest) {
            messages.append(ARequest.text);
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override
    {
        vlk::ui::SetMessageBoxHandler(previousHandler);
        TContentCacheManager::GetInstance()->Clear();
        lifetime.reset();
    }

    // Runs three passes so that events posted while one pass is handled also get processed.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> lifetime;
    vlk::ui::MessageBoxHandler previousHandler;
    QStringList messages;
};

// A grid with the default columns, shown offscreen.
class GridFrame : public GridWorld {
protected:
    void SetUp() override
    {
        GridWorld::SetUp();
        frame = std::make_unique<TTagEditorFrame>();
        TVLKMainFormSettings::CreateDefaultColumns(*frame);
        frame->resize(1280, 400);
        frame->show();
        // Shortcuts of the frame's actions fire only in the active window.
        frame->activateWindow();
        // The frame's action shortcuts fire only in the active window, so focus is set on the tree
        // once the window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->VST()->setFocus();
    }
    void TearDown() override
    {
        frame.reset();
        GridWorld::TearDown();
    }

    int column(const char* AField) const { return frame->FindColumnByField(QString::fromLatin1(AField)); }
    QModelIndex cell(int ARow, const char* AField) const { return frame->Model()->index(ARow, column(AField)); }
    QString shown(int ARow, const char* AField) const { return cell(ARow, AField).data().toString(); }
    // Makes the cell current and selects its whole row, replacing any earlier selection.
    void focus(int ARow, const char* AField) const
    {
        frame->VST()->selectionModel()->setCurrentIndex(
            cell(ARow, AField), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Clears the selection, then adds each listed row in turn; the last row listed ends up as the
    // current index.
    void selectRows(std::initializer_list<int> ARows, const char* AField) const
    {
        auto* selection = frame->VST()->selectionModel();
        selection->clearSelection();
        for (int row : ARows)
            selection->setCurrentIndex(cell(row, AField), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::unique_ptr<TTagEditorFrame> frame;
};

} // namespace gridtest
