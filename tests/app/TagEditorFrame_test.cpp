/*
 * Drives the tag editor grid through real key presses, mouse clicks and the clipboard, then checks
 * the model's stored values, the shown texts and the refusal messages. The Grid fixture builds on
 * GridFrame, which supplies the frame under test along with its focus, selection and settling
 * helpers. Its own helpers add rows by start and end time, open a cell's editor with Enter, and
 * type into whichever widget the editor routes keys to. Tests that commit times first set the
 * session's total length, because the fit checks compare against it. A few plain tests call the
 * time conversion and fit functions directly.
 */
#include "GridTestSupport.h"

#include "app/TagCellEditors.h"
#include "app/TrackDialogs.h"
#include "engine/CUEFileReader.h"
#include "uikit/DRVSpinEditXP.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <QTest>

#include <cmath>

using gridtest::GridFrame;

namespace {

// Fixture whose helpers build rows and operate editors the way a user would, so that commits pass
// through the same key handling as in the application.
class Grid : public GridFrame {
protected:
    // Rows of a split: (start, end) pairs with titles.
    void addRows(std::initializer_list<std::pair<double, double>> ATimes)
    {
        // Rows are appended in the given order with the times as given, so a pair with equal start
        // and end makes a row of length zero.
        for (const auto& [start, end] : ATimes)
            frame->AddSplitItemWithMS(start, end);
    }
    void addTitles(const QStringList& ATitles)
    {
        for (const QString& title : ATitles) {
            // rowCount is read before the row is added, so the nth title (counting from 0) runs
            // from n*10 to n*10+5. For example, the third title runs from 20 to 25. The returned
            // row index then receives the title.
            const int row = frame->AddSplitItemWithMS(frame->Model()->rowCount() * 10.0, frame->Model()->rowCount() * 10.0 + 5);
            frame->SetContent(QStringLiteral("cn_title"), title, row);
        }
    }
    // Reads titles in the model's current row order, so after a header click the list shows the
    // sorted order.
    QStringList titles() const
    {
        QStringList list;
        for (int row = 0; row < frame->Model()->rowCount(); ++row)
            list << frame->GetContent(QStringLiteral("cn_title"), row);
        return list;
    }
    // Reads a column's value as a double; for time columns this is seconds.
    double seconds(int ARow, const char* AField) const
    {
        return frame->GetContentDouble(QString::fromLatin1(AField), ARow);
    }
    QWidget* editor() const { return frame->EditorWidget(); }
    // Opens the editor on a cell with Enter, as a user does.
    QWidget* openEditor(int ARow, const char* AField)
    {
        focus(ARow, AField);
        QTest::keyClick(frame->VST(), Qt::Key_Return);
        // Returns whatever editor the frame opened, or null when the cell opened none.
        return editor();
    }
    QLineEdit* openTimeEditor(int ARow, const char* AField)
    {
        // qobject_cast gives null when the editor is not a line edit, which callers check before
        // using it.
        return qobject_cast<QLineEdit*>(openEditor(ARow, AField));
    }
    // Types into the open editor's focus field and ends with the key given.
    void typeAndEnd(const QString& AText, Qt::Key AEnd = Qt::Key_Return, Qt::KeyboardModifiers AModifiers = {})
    {
        // A compound editor forwards key input to its focus proxy, so typing goes there when one
        // exists.
        QWidget* target = editor()->focusProxy() ? editor()->focusProxy() : editor();
        // For a combo box the text belongs in its line edit, which takes precedence over the focus
        // proxy.
        if (auto* combo = qobject_cast<QComboBox*>(editor()))
            target = combo->lineEdit();
        if (auto* line = qobject_cast<QLineEdit*>(target))
            line->clear();
        QTest::keyClicks(target, AText);
        QTest::keyClick(target, AEnd, AModifiers);
        // Run after the end key, so that callers read the cell only once the commit or cancel has
        // been handled.
        settle();
    }
};

TEST_F(Grid, TimesShowWholeMillisecondsAndLengthFollows)
{
    addRows({ { 0.0, 5.002 }, { 5.002, 5.002 } });
    EXPECT_EQ(shown(0, "cn_startofs"), QStringLiteral("00:00.000"));
    EXPECT_EQ(shown(0, "cn_endofs"), QStringLiteral("00:05.002"));
    EXPECT_EQ(shown(0, "cn_lengthd"), QStringLiteral("00:05.002"));
    // A part of length 0 has an empty length cell.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(frame->Model()->Cell(1, column("cn_lengthd"))));
    // 6000.9999 seconds rounds to 6001.000, which is 100 minutes and 1 second. Minutes keep
    // counting past 59 rather than rolling into an hours field.
    EXPECT_EQ(TTagEditorModel::TimeText(6000.9999), QStringLiteral("100:01.000"));
}

TEST_F(Grid, TimeEditorAcceptsTimesInsideTheSourceOnly)
{
    VLKGlobal->Session()->SetTotalLength(215.734);
    addRows({ { 10.0, 200.0 } });
    struct Case {
        const char* typed;
        double expectedEnd;
        bool refused;
    };
    // The cases run in order, and a refused value leaves the previous end in place. That is why
    // the refused rows expect 215.7 from the first case. "03:35.735" is 215.735, past the length
    // of 215.734. "00:10.000" equals the start of 10. The short form "3:20.5" is read as 200.5.
    const Case cases[] = {
        { "03:35.700", 215.7, false },
        { "03:35.735", 215.7, true },
        { "00:10.000", 215.7, true },
        { "00:09.000", 215.7, true },
        { "3:20.5", 200.5, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        ASSERT_NE(openTimeEditor(0, "cn_endofs"), nullptr);
        // Ctrl+Return commits the typed text; the editor must close whether the value is accepted
        // or refused.
        typeAndEnd(QString::fromLatin1(c.typed), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(frame->IsEditing());
        EXPECT_NEAR(seconds(0, "cn_endofs"), c.expectedEnd, 1e-9);
        EXPECT_NEAR(seconds(0, "cn_lengthd"), c.expectedEnd - 10.0, 1e-9);
        // A refusal posts exactly one message and an accepted value posts none; messages is
        // cleared at the start of each case.
        EXPECT_EQ(messages.size(), c.refused ? 1 : 0);
    }
    // Once every case has finished, no edit control may remain registered with the session.
    EXPECT_EQ(VLKGlobal->Session()->EditControl(), nullptr);
}

// A time no file can reach (a hostile sheet's start) never fits, however it rounds to 64 bits.
TEST(TimeFits, TimesPastAnyLengthNeverFit)
{
    const double times[] = { 4.5e24, 1e300, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN() };
    for (const double t : times) {
        SCOPED_TRACE(t);
        // Both checks must refuse every value listed, NaN and infinity included; the track check
        // uses a start of 10.
        EXPECT_FALSE(TimeFitsInSource(t, 215.7));
        EXPECT_FALSE(TrackFitsInSource(10.0, t, 215.7));
    }
}

// A source whose length lies inside a millisecond: its length as shown is the last time that fits,
// in the grid's cells, in the model's own check and in the track dialog alike.
TEST_F(Grid, TheSourcesLengthAsShownFitsInCellsAndDialogsAlike)
{
    // 215.7346 rounds to the millisecond as 03:35.735. Typed back, that reads as 215.735, which is
    // above the raw total but must still fit, while 03:35.736 must not.
    const double total = 215.7346; // shown "03:35.735"
    VLKGlobal->Session()->SetTotalLength(total);
    addRows({ { 10.0, total } });
    struct Case {
        const char* typed;
        bool fits;
    };
    const Case cases[] = { { "03:35.735", true }, { "03:35.736", false }, { "03:35.734", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // ReadTimeText turns minute:second text into seconds, e.g. "03:35.735" becomes 215.735.
        const double typed = TPropertyEditLink::ReadTimeText(QString::fromLatin1(c.typed));
        EXPECT_EQ(TimeFitsInSource(typed, total), c.fits);
        EXPECT_EQ(TrackFitsInSource(10.0, typed, total), c.fits);

        messages.clear();
        ASSERT_NE(openTimeEditor(0, "cn_endofs"), nullptr);
        typeAndEnd(QString::fromLatin1(c.typed), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(messages.size(), c.fits ? 0 : 1);

        // The track dialog gets the same total and must enable OK in exactly the cases where the
        // grid accepts the value.
        TAddEditTSForm dialog(total);
        dialog.StartMaskEdit->SetSeconds(10.0);
        dialog.EndMaskEdit->SetSeconds(typed);
        // Called after both mask edits are set, so that the dialog evaluates the length and the OK
        // button from the new pair.
        dialog.UpdateLength();
        EXPECT_EQ(dialog.OKButton->isEnabled(), c.fits);
    }
    // Committing the unchanged end of the last track stores it again.
    frame->SetContent(QStringLiteral("cn_endofs"), total, 0);
    messages.clear();
    QLineEdit* edit = openTimeEditor(0, "cn_endofs");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("03:35.735"));
    // Committing the unchanged text reads back 215.735, which must not be refused against the raw
    // 215.7346.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u' ').toStdString();
    EXPECT_FALSE(frame->IsEditing());
}

// The model keeps its rules whoever writes: a refused value leaves the cell as it was.
TEST_F(Grid, TheModelRefusesWhatBreaksItsRules)
{
    VLKGlobal->Session()->SetTotalLength(100);
    addRows({ { 10.0, 20.0 } });
    TTagEditorModel& model = *frame->Model();
    const QModelIndex start = model.index(0, column("cn_startofs"));
    const QModelIndex end = model.index(0, column("cn_endofs"));
    // 100.001 is past the length of 100, and 5.0 lies before the start of 10. A start of 20 equals
    // the end, and a track needs its end strictly after its start.
    EXPECT_FALSE(model.setData(end, 100.001, Qt::EditRole));
    EXPECT_FALSE(model.setData(end, 5.0, Qt::EditRole));
    EXPECT_FALSE(model.setData(start, 20.0, Qt::EditRole));
    EXPECT_EQ(seconds(0, "cn_startofs"), 10.0);
    EXPECT_EQ(seconds(0, "cn_endofs"), 20.0);
    // EditRefusal gives the message for the rule a value would break, matching what the grid
    // shows.
    EXPECT_EQ(model.EditRefusal(end, 5.0), QStringLiteral("The end of a track must lie after its start."));
    EXPECT_EQ(model.EditRefusal(end, 101.0), QStringLiteral("The time lies beyond the end of the file."));
    // An end exactly at the file's length fits.
    EXPECT_TRUE(model.setData(end, 100.0, Qt::EditRole));
    EXPECT_EQ(seconds(0, "cn_endofs"), 100.0);
    // Text columns are not subject to the time rules.
    EXPECT_TRUE(model.setData(model.index(0, column("cn_artist")), QStringLiteral("Nina"), Qt::EditRole));
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_artist"), 0), QStringLiteral("Nina"));
}

TEST_F(Grid, StartAfterEndIsRefusedWithItsOwnText)
{
    VLKGlobal->Session()->SetTotalLength(100);
    addRows({ { 10.0, 20.0 } });
    openTimeEditor(0, "cn_startofs");
    // A start equal to the end is reported with the end-after-start text, and the start stays at
    // 10.
    typeAndEnd(QStringLiteral("00:20.000"), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), QStringLiteral("The end of a track must lie after its start."));
    EXPECT_EQ(seconds(0, "cn_startofs"), 10.0);
}

TEST(TimeEditor, EveryMillisecondSurvives)
{
    for (int ms = 0; ms < 1000; ++ms) {
        // Values 62.000 through 62.999 cover every millisecond. They are compared after llround of
        // the value times 1000, so floating error below half a millisecond still passes.
        const double value = 62 + ms / 1000.0;
        const double back = TPropertyEditLink::ReadTimeText(TPropertyEditLink::TimeEditorText(value));
        ASSERT_EQ(std::llround(back * 1000), 62000 + ms) << ms;
    }
}

TEST_F(Grid, UpAndDownStepATenthOfASecond)
{
    VLKGlobal->Session()->SetTotalLength(100);
    addRows({ { 59.95, 70.0 }, { 0.05, 1.0 } });
    QLineEdit* edit = openTimeEditor(0, "cn_startofs");
    ASSERT_NE(edit, nullptr);
    // Up adds 0.1 s: 59.95 becomes 60.05. The editor writes minutes with four digits, unlike the
    // two-digit cells.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("0001:00.050"));
    // Escape discards the stepped value, so the stored start stays 59.95.
    QTest::keyClick(edit, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(frame->IsEditing());
    EXPECT_NEAR(seconds(0, "cn_startofs"), 59.95, 1e-9);

    edit = openTimeEditor(1, "cn_startofs");
    // Down from 0.05 stops at zero instead of going to -0.05.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("0000:00.000"));
}

TEST_F(Grid, TypedTextIsCapitalizedAndEnterMovesOn)
{
    VLKGlobal->Session()->SetUseCapitalizer(true);
    addRows({ { 0, 1 }, { 1, 2 }, { 2, 3 } });
    focus(1, "cn_artist");
    // A printable key on a focused cell opens the editor with that character typed and the cursor
    // after it.
    QTest::keyClick(frame->VST(), Qt::Key_T);
    auto* combo = qobject_cast<QComboBox*>(editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("t"));
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 1);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("he long road"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    settle();
    // With the capitalizer on, the committed text is capitalized word by word, and Return moves
    // focus one row down.
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_artist"), 1), QStringLiteral("The Long Road"));
    EXPECT_EQ(frame->VST()->currentIndex().row(), 2);

    openEditor(2, "cn_artist");
    // Shift+Return commits and moves up a row, while Ctrl+Return below commits and stays on the
    // row.
    typeAndEnd(QStringLiteral("x"), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(frame->VST()->currentIndex().row(), 1);
    openEditor(1, "cn_artist");
    typeAndEnd(QStringLiteral("y"), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(frame->VST()->currentIndex().row(), 1);
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_artist"), 1), QStringLiteral("Y"));
}

TEST_F(Grid, EditorsOpenByKindWithTheCellsValue)
{
    addRows({ { 0, 1 } });
    frame->SetContent(QStringLiteral("cn_year"), qint32(2009), 0);
    TContentCacheManager::GetInstance()->AddCacheItem(QStringLiteral("cn_genre"), QStringLiteral("Rock"));

    focus(0, "cn_year");
    // A key on the year cell opens a spin edit holding the stored 2009 rather than the key,
    // limited to four digits.
    QTest::keyClick(frame->VST(), Qt::Key_5, Qt::KeypadModifier);
    auto* spin = qobject_cast<TDRVSpinEditXP*>(editor());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->Value(), 2009);
    EXPECT_EQ(spin->MaxLength(), 4);
    frame->PerformCancelEditing();

    focus(0, "cn_genre");
    // The genre combo opens with the typed key as its text and a list of one entry, after one
    // genre was added to the cache.
    QTest::keyClick(frame->VST(), Qt::Key_5, Qt::KeypadModifier);
    auto* combo = qobject_cast<QComboBox*>(editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("5"));
    EXPECT_EQ(combo->count(), 1);
    frame->PerformCancelEditing();

    // Read-only columns open nothing.
    focus(0, "cn_lengthd");
    QTest::keyClick(frame->VST(), Qt::Key_Return);
    EXPECT_FALSE(frame->IsEditing());
}

TEST_F(Grid, FocusChangeCancelsTheEdit)
{
    addRows({ { 0, 1 }, { 1, 2 } });
    frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("Kept"), 0);
    // Changing the focused cell while editing must cancel the edit: the typed text is dropped and
    // the session's edit control is cleared.
    auto* combo = qobject_cast<QComboBox*>(openEditor(0, "cn_title"));
    ASSERT_NE(combo, nullptr);
    combo->setEditText(QStringLiteral("Lost"));
    focus(1, "cn_title");
    settle();
    EXPECT_FALSE(frame->IsEditing());
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_title"), 0), QStringLiteral("Kept"));
    EXPECT_EQ(VLKGlobal->Session()->EditControl(), nullptr);
}

TEST_F(Grid, TabEscapeSelectAllAndDoubleClick)
{
    addRows({ { 0, 1 }, { 1, 2 } });
    frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("Kept"), 0);
    auto* combo = qobject_cast<QComboBox*>(openEditor(0, "cn_title"));
    ASSERT_NE(combo, nullptr);
    combo->setEditText(QStringLiteral("Lost"));
    // Tab cancels rather than commits, then moves focus to the next column (cn_subtitle) on the
    // same row.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    settle();
    EXPECT_FALSE(frame->IsEditing());
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_title"), 0), QStringLiteral("Kept"));
    EXPECT_EQ(frame->VST()->currentIndex().column(), column("cn_subtitle"));
    EXPECT_EQ(frame->VST()->currentIndex().row(), 0);
    QTest::keyClick(frame->VST(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(frame->VST()->currentIndex().column(), column("cn_title"));

    combo = qobject_cast<QComboBox*>(openEditor(0, "cn_title"));
    combo->setEditText(QStringLiteral("Lost"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(frame->IsEditing());
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_title"), 0), QStringLiteral("Kept"));

    // Ctrl+A selects every row, two here.
    QTest::keyClick(frame->VST(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(frame->VST()->selectionModel()->selectedRows().size(), 2);

    focus(1, "cn_artist");
    const QRect r = frame->VST()->visualRect(cell(1, "cn_artist"));
    // A click followed by a double click on a cell opens its combo editor.
    QTest::mouseClick(frame->VST()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(frame->VST()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_NE(qobject_cast<QComboBox*>(editor()), nullptr);
}

TEST_F(Grid, SortingIsStableNaturalAndByValue)
{
    addTitles({ QStringLiteral("Track 10"), QStringLiteral("b"), QStringLiteral("Track 2"), QStringLiteral("B"), QStringLiteral("a") });
    // The ascending sort is natural and case-insensitive: "Track 2" comes before "Track 10". "b"
    // and "B" keep their insertion order because the sort is stable.
    frame->HeaderClick(column("cn_title"));
    EXPECT_EQ(titles(), (QStringList { "a", "b", "B", "Track 2", "Track 10" }));
    frame->HeaderClick(column("cn_title"));
    // The descending sort reverses the unequal keys but still keeps "b" before "B", so ties are
    // never reversed.
    EXPECT_EQ(titles(), (QStringList { "Track 10", "Track 2", "b", "B", "a" }));

    // The direction stays with a new sort column; a second click flips it.
    const double starts[] = { 30, 5, 100, 7, 12 };
    // Rows are now in descending title order, so the starts go to Track 10=30, Track 2=5, b=100,
    // B=7, a=12.
    for (int row = 0; row < 5; ++row)
        frame->Model()->WriteCell(row, column("cn_startofs"), starts[row]);
    // The first click on a new column keeps the descending direction: b(100), Track 10(30), a(12),
    // B(7), Track 2(5).
    frame->HeaderClick(column("cn_startofs"));
    EXPECT_EQ(titles(), (QStringList { "b", "Track 10", "a", "B", "Track 2" }));
    frame->HeaderClick(column("cn_startofs"));
    EXPECT_EQ(titles(), (QStringList { "Track 2", "B", "a", "Track 10", "b" }));
}

TEST_F(Grid, PasteFillsTheFocusedColumnOfSelectedRows)
{
    addRows({ { 0, 70 }, { 1, 70 }, { 2, 70 }, { 3, 70 }, { 4, 70 }, { 5, 70 } });
    struct Case {
        const char* field;
        const char* clipboard;
        const char* expectedShown;
    };
    // The cases run in order and build on each other. "abc" is refused, so the start keeps
    // 01:02.500 from the previous case. "12.25" is read as seconds. "12abc" empties the year, and
    // blank text leaves 1999 in place.
    const Case cases[] = {
        { "cn_artist", "Nina", "Nina" },
        { "cn_startofs", "01:02.500", "01:02.500" },
        { "cn_startofs", "abc", "01:02.500" },
        { "cn_startofs", "12.25", "00:12.250" },
        { "cn_year", "12abc", "" },
        { "cn_year", "1999", "1999" },
        { "cn_year", "  ", "1999" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.clipboard);
        selectRows({ 0, 1, 2, 3, 4 }, c.field);
        // Row 5 lies outside the selection, and its cell must compare equal before and after each
        // paste.
        const TCellValue outside = frame->Model()->Cell(5, column(c.field));
        QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        QTest::keyClick(frame->VST(), Qt::Key_V, Qt::ControlModifier);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(shown(row, c.field), QString::fromLatin1(c.expectedShown)) << row;
        EXPECT_TRUE(frame->Model()->Cell(5, column(c.field)) == outside);
    }
    // Row 5's year was never pasted, so it keeps 0.
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_year"), 5), 0);
    // The pasted start of 12.25 recomputes the length of row 0 against its end of 70.
    EXPECT_NEAR(seconds(0, "cn_lengthd"), 70 - 12.25, 1e-9);
    // A paste is recorded as a manual change.
    EXPECT_EQ(frame->Model()->ChangedBy(0, column("cn_artist")), TChangedByCommand::cbcManual);
    // The year once pasted as text that is no number holds -1.
    selectRows({ 5 }, "cn_year");
    QApplication::clipboard()->setText(QStringLiteral("x"));
    frame->PasteIntoSelection();
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_year"), 5), -1);
}

TEST_F(Grid, CopyAndCutKeepMilliseconds)
{
    addRows({ { 1000.123, 1200 } });
    focus(0, "cn_startofs");
    QTest::keyClick(frame->VST(), Qt::Key_C, Qt::ControlModifier);
    // Copying a time puts plain seconds with milliseconds on the clipboard, not the minute:second
    // text.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1000.123"));
    frame->SetContent(QStringLiteral("cn_year"), qint32(2009), 0);
    focus(0, "cn_year");
    frame->CutFocusedCell();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2009"));
    // A cut year holds -1, the same as a year pasted from non-numeric text.
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_year"), 0), -1);
    focus(0, "cn_startofs");
    frame->CutFocusedCell();
    // A cut start becomes 0, and the length grows to the full end of 1200.
    EXPECT_EQ(seconds(0, "cn_startofs"), 0.0);
    EXPECT_EQ(seconds(0, "cn_lengthd"), 1200.0);
}

TEST_F(Grid, DeleteClearsByKind)
{
    addRows({ { 5, 10 }, { 10, 20 } });
    frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("x"), 0);
    frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("y"), 1);
    selectRows({ 0, 1 }, "cn_title");
    QTest::keyClick(frame->VST(), Qt::Key_Delete);
    EXPECT_EQ(titles(), (QStringList { "", "" }));
    selectRows({ 0, 1 }, "cn_startofs");
    // Delete empties text cells but leaves time cells unchanged.
    QTest::keyClick(frame->VST(), Qt::Key_Delete);
    EXPECT_EQ(seconds(0, "cn_startofs"), 5.0);
    EXPECT_EQ(seconds(1, "cn_startofs"), 10.0);
}

TEST_F(Grid, ApplyCopiesTheFocusedValue)
{
    addTitles({ "a", "b", "c", "d" });
    focus(1, "cn_title");
    // With false, the focused value is copied to every row.
    frame->ApplyFocusedValue(false);
    EXPECT_EQ(titles(), (QStringList { "b", "b", "b", "b" }));

    frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("z"), 2);
    focus(2, "cn_title");
    // With true, only the focused row and the rows below it take the value; rows 0 and 1 keep "b".
    frame->ApplyFocusedValue(true);
    EXPECT_EQ(titles(), (QStringList { "b", "b", "z", "z" }));

    frame->SetContent(QStringLiteral("cn_title"), QStringLiteral("first"), 1);
    selectRows({ 1, 2, 3 }, "cn_title");
    // Ctrl+D copies the first selected row's value into the other selected rows, and row 0 is
    // untouched.
    QTest::keyClick(frame->VST(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(titles(), (QStringList { "b", "first", "first", "first" }));

    // An applied end makes the length anew, and an end before the start empties it.
    focus(0, "cn_endofs");
    // Row 0's end of 5 goes to every row. Row 3 starts at 30, after that end, so its length is
    // empty, while row 0 (start 0) gets a length of 5.
    frame->ApplyFocusedValue(false);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(frame->Model()->Cell(3, column("cn_lengthd"))));
    EXPECT_NEAR(seconds(0, "cn_lengthd"), 5.0, 1e-9);
}

TEST_F(Grid, SwitchExchangesTexts)
{
    VLKGlobal->Session()->SetUseCapitalizer(true);
    addRows({ { 0, 1 } });
    // WriteCell stores the text as given; only the switch below applies the capitalizer.
    frame->Model()->WriteCell(0, column("cn_title"), QStringLiteral("the title"));
    frame->Model()->WriteCell(0, column("cn_artist"), QStringLiteral("ARTIST"));
    focus(0, "cn_title");
    // The switch exchanges title and artist and capitalizes both: "ARTIST" becomes "Artist" and
    // "the title" becomes "The Title".
    frame->SwitchWithArtistAction->trigger();
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_title"), 0), QStringLiteral("Artist"));
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_artist"), 0), QStringLiteral("The Title"));
}

TEST_F(Grid, CueRowsAndChecks)
{
    TCUEItem one;
    one.Artist = QStringLiteral("A");
    one.Title = QStringLiteral("B");
    one.Offset = 0;
    one.SongLength = 61.5;
    TCUEItem two = one;
    two.Offset = 61.5;
    // The album text goes onto every CUE row, and indexes are 1-based.
    frame->AddCUEItems({ one, two }, QStringLiteral("Album"));
    ASSERT_EQ(frame->Model()->rowCount(), 2);
    EXPECT_EQ(shown(1, "cn_index"), QStringLiteral("2"));
    // The second item's end is its offset plus its length: 61.5 + 61.5 = 123 s, which shows as
    // 02:03.000.
    EXPECT_EQ(shown(1, "cn_endofs"), QStringLiteral("02:03.000"));
    EXPECT_EQ(shown(0, "cn_album"), QStringLiteral("Album"));
    EXPECT_EQ(frame->Model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    frame->SelectNoneAction->trigger();
    EXPECT_EQ(frame->Model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    TGridColumn puid;
    puid.Hint = QStringLiteral("cn_puid");
    frame->Model()->AddColumn(puid);
    frame->Model()->Node(1).PUID = QStringLiteral(" 1234 ");
    frame->Model()->Node(0).PUID = QStringLiteral("  ");
    // A PUID of only spaces counts as absent, while one with surrounding spaces counts as present.
    EXPECT_EQ(shown(0, "cn_puid"), QStringLiteral("No"));
    EXPECT_EQ(shown(1, "cn_puid"), QStringLiteral("Yes"));
    frame->Model()->SetMarkItemsWithoutPUID(true);
    EXPECT_EQ(cell(0, "cn_puid").data(Qt::BackgroundRole).value<QColor>(), QColor(255, 201, 201));
    EXPECT_FALSE(cell(1, "cn_puid").data(Qt::BackgroundRole).isValid());

    // Position 70 lies in the second track (61.5 to 123), so the active index is 1; reset gives
    // -1.
    frame->SetActiveTrackByPosition(70);
    EXPECT_EQ(frame->Model()->ActiveTrackIndex(), 1);
    frame->ResetActivePlayingIndex();
    EXPECT_EQ(frame->Model()->ActiveTrackIndex(), -1);
}

TEST_F(Grid, ScreenshotOfRows)
{
    addTitles({ "the long road", "party", "x" });
    // Position 12 lies in the second title's row, which runs from 10 to 15.
    frame->SetActiveTrackByPosition(12);
    frame->Model()->SetPaintActiveTrack(true);
    const QString folder = QStringLiteral(VLK_BINARY_DIR "/screenshots/app");
    QDir().mkpath(folder);
    const QImage image = frame->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The image is saved under the build folder; the test only checks that grabbing the frame
    // produced an image.
    image.save(folder + QStringLiteral("/tag-grid.png"));
}

} // namespace
