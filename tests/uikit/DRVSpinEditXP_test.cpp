/*
 * Tests of TDRVSpinEditXP, a numeric field with an arrow pair. A case table drives typing, arrow
 * clicks, arrow keys, Enter and leaving the field, then checks the resulting text, Value, State
 * and beep count. Further tests cover change signals, both ends of the 32-bit range, beeping when
 * read-only, widths and auto-repeat timing, disabling, and focus moving into the field when an
 * arrow is pressed. Beeps are counted by swapping in a handler through SetBeepHandler, which
 * returns the one it replaces so it can be put back.
 */
#include "uikit/DRVSpinEditXP.h"
#include "uikit/UISeams.h"
#include "UiTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Counts beeps for one test and puts the real beep back afterwards.
class BeepCounter {
public:
    // The handler SetBeepHandler replaces is kept and restored in the destructor, so each test's
    // counting ends with it.
    BeepCounter() { m_previous = vlk::ui::SetBeepHandler([this] { ++count; }); }
    ~BeepCounter() { vlk::ui::SetBeepHandler(std::move(m_previous)); }
    int count = 0;

private:
    vlk::ui::BeepHandler m_previous;
};

// The kinds of input the case table can drive.
enum class Input { Type, Up, Down, ArrowKeyUp, Enter, Leave };

} // namespace

TEST(DRVSpinEditXP, TypingArrowsAndLeavingFollowTheRules)
{
    const struct {
        const char* name;
        int min, max, start; // start 0 or less: an empty field
        Input input;
        const char* typed;
        const char* text;
        int value;
        bool state;
        int beeps;
    } cases[] = {
        {"digits without bounds", 0, 0, 0, Input::Type, "123", "123", 123, true, 0},
        {"minus sign refused", 0, 0, 0, Input::Type, "-", "", -1, false, 1},
        {"letter refused", 0, 0, 5, Input::Type, "a", "5", 5, false, 1},
        {"decimal separator refused", 0, 0, 1, Input::Type, ".5", "15", 15, true, 1},
        {"enter refused", 0, 0, 7, Input::Enter, "", "7", 7, false, 1},
        {"up on empty gives 1", 0, 0, 0, Input::Up, "", "1", 1, true, 0},
        {"down on empty stops at the minimum", 0, 0, 0, Input::Down, "", "0", 0, true, 0},
        {"down stops at 0", 0, 0, 1, Input::Down, "", "0", 0, true, 0},
        {"up has no upper bound", 0, 0, 999, Input::Up, "", "1000", 1000, true, 0},
        {"up stays at the 32-bit limit", 0, 0, INT_MAX, Input::Up, "", "2147483647", INT_MAX, false, 0},
        {"arrow key stays at the 32-bit limit", 0, 0, INT_MAX, Input::ArrowKeyUp, "", "2147483647", INT_MAX, false, 0},
        {"up stops at the maximum", 1, 10, 10, Input::Up, "", "10", 10, false, 0},
        {"leaving clamps to the maximum", 1, 10, 5, Input::Leave, "50", "10", 10, true, 0},
    };
    // Each case builds a fresh window with a second line edit that takes the focus for Leave.
    for (const auto& c : cases) {
        BeepCounter beeps;
        QWidget window;
        auto* spin = new TDRVSpinEditXP(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        spin->SetMinValue(c.min);
        spin->SetMaxValue(c.max);
        spin->SetDefault(c.start);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        spin->Edit()->setFocus();
        // The cursor is put at the end so typed digits follow the start value. For example, start
        // 1 plus the refused "." and an accepted "5" gives "15".
        spin->Edit()->end(false);
        switch (c.input) {
        case Input::Type:
            QTest::keyClicks(spin->Edit(), c.typed);
            break;
        case Input::Up:
            QTest::mouseClick(spin->SpinButton()->UpButton(), Qt::LeftButton);
            break;
        case Input::Down:
            QTest::mouseClick(spin->SpinButton()->DownButton(), Qt::LeftButton);
            break;
        case Input::ArrowKeyUp:
            QTest::keyClick(spin->Edit(), Qt::Key_Up);
            break;
        case Input::Enter:
            QTest::keyClick(spin->Edit(), Qt::Key_Return);
            break;
        case Input::Leave:
            // Leave clears the field, types "50" and moves the focus away. 50 is above the maximum
            // of 10 and is clamped to 10.
            spin->Edit()->clear();
            QTest::keyClicks(spin->Edit(), c.typed);
            other->setFocus();
            break;
        }
        EXPECT_EQ(spin->SpinEditText(), c.text) << c.name;
        EXPECT_EQ(spin->Value(), c.value) << c.name;
        EXPECT_EQ(spin->State(), c.state) << c.name;
        EXPECT_EQ(beeps.count, c.beeps) << c.name;
    }
}

TEST(DRVSpinEditXP, DefaultsChangesAndTheArrowPair)
{
    BeepCounter beeps;
    TDRVSpinEditXP spin;
    QSignalSpy changes(&spin, &TDRVSpinEditXP::changed);
    // A default of 0 leaves the field empty with State false. The change count is then cleared so
    // only the later edits count.
    spin.SetDefault(0);
    EXPECT_EQ(spin.SpinEditText(), "");
    EXPECT_FALSE(spin.State());
    changes.clear();
    spin.show();
    QTest::keyClicks(spin.Edit(), "4");
    EXPECT_TRUE(spin.State());
    EXPECT_EQ(changes.count(), 1);
    spin.SetNewValue(4);
    // SetNewValue(4) emits changed even though the text already reads "4".
    EXPECT_EQ(changes.count(), 2) << "a new value is reported even when the text stays";

    // Below the minimum the value reads -1 through non-numeric text; too long a number also.
    spin.SetSpinEditText("99999999999");
    EXPECT_EQ(spin.Value(), -1);

    // The bottom of the 32-bit range holds as the top does.
    spin.SetMinValue(INT_MIN);
    spin.SetMaxValue(0);
    // With the minimum at INT_MIN, neither the down arrow nor the Down key may step below it.
    spin.SetValue(INT_MIN);
    QTest::mouseClick(spin.SpinButton()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin.Value(), INT_MIN);
    QTest::keyClick(spin.Edit(), Qt::Key_Down);
    EXPECT_EQ(spin.Value(), INT_MIN);

    spin.Edit()->setReadOnly(true);
    QTest::mouseClick(spin.SpinButton()->UpButton(), Qt::LeftButton);
    // This is the first beep in this test, so the count of 1 comes from the read-only field alone.
    EXPECT_EQ(beeps.count, 1) << "a read-only field beeps instead of stepping";

    // By default the arrow pair sits flush at the right edge of the 80-pixel widget and the edit
    // fills the space up to it.
    EXPECT_EQ(spin.width(), 80);
    EXPECT_EQ(spin.SpinButton()->x() + spin.SpinButton()->width(), 80);
    EXPECT_EQ(spin.Edit()->width(), spin.SpinButton()->x());
    spin.AdjustWidth(120);
    EXPECT_EQ(spin.Edit()->width() + spin.SpinButton()->width(), 120);
    // The up arrow waits 400 ms before repeating, then repeats every 100 ms. The down arrow
    // repeats too.
    EXPECT_EQ(spin.SpinButton()->UpButton()->autoRepeatDelay(), 400);
    EXPECT_EQ(spin.SpinButton()->UpButton()->autoRepeatInterval(), 100);
    EXPECT_TRUE(spin.SpinButton()->DownButton()->autoRepeat());
    // Disabling the control disables both the arrow pair and the editor.
    spin.SetControlEnabled(false);
    EXPECT_FALSE(spin.SpinButton()->ControlEnabled());
    EXPECT_FALSE(spin.Edit()->EditorEnabled());
    uitest::grabbed(spin, "spin-edit-disabled");
}

// A press on an arrow enters the field, as in a dialog that reacts to the field being entered;
// without a focusable field the focus stays where it was.
TEST(DRVSpinEditXP, PressingAnArrowEntersTheField)
{
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* spin = new TDRVSpinEditXP(&window);
    spin->move(0, 40);
    window.show();
    // The window must be active before focus can move between its children.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (TTimerSpeedButton* arrow : { spin->SpinButton()->DownButton(), spin->SpinButton()->UpButton() }) {
        other->setFocus();
        ASSERT_TRUE(other->hasFocus());
        QTest::mouseClick(arrow, Qt::LeftButton);
        EXPECT_TRUE(spin->Edit()->hasFocus());
        EXPECT_EQ(spin->Edit()->selectedText(), QString()) << "a mouse entry does not select the text";
    }
    // With no focus control set, pressing an arrow leaves the focus on the other field.
    spin->SpinButton()->SetFocusControl(nullptr);
    other->setFocus();
    QTest::mouseClick(spin->SpinButton()->UpButton(), Qt::LeftButton);
    EXPECT_TRUE(other->hasFocus());
}
