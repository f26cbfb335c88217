/*
 * Exercises TIntegerList: positional editing, position checks, the sorted flag, Find under each
 * duplicate mode, min/max bounds with their messages, and copying and comparing. The helpers build
 * lists from literals and capture the text of a thrown EOutOfRange so expected messages can be
 * compared exactly.
 */
#include "foundation/IntegerList.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace {

TIntegerList listOf(std::initializer_list<int> values)
{
    TIntegerList list;
    for (const int v : values)
        list.Add(v);
    return list;
}

// Returns the message of a thrown EOutOfRange. Other exception types propagate, and a call that
// throws nothing yields a marker text so the comparison fails visibly.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EOutOfRange& e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

TEST(IntegerList, BasicEditingAndReading)
{
    TIntegerList list = listOf({ 1, -2, 3 });
    EXPECT_EQ(list.CommaString(), "1,-2,3");
    // Positions past the end read as -1 rather than throwing, unlike the negative position checked
    // in the next test.
    EXPECT_EQ(list.Get(3), -1);
    EXPECT_EQ(list.Get(100), -1);
    // Trace: 9,1,-2,3 after Insert, then 3,1,-2,9 after Exchange, 1,3,-2,9 after Move and 1,3,9
    // after Delete.
    list.Insert(0, 9);
    list.Exchange(0, 3);
    list.Move(0, 1);
    list.Delete(2);
    EXPECT_EQ(list.CommaString(), "1,3,9");
    list.Put(1, 4);
    EXPECT_EQ(list.IndexOf(4), 1);
    EXPECT_EQ(list.IndexOf(5), -1);
    list.Clear();
    EXPECT_EQ(list.CommaString(), "");
    EXPECT_EQ(list.IndexOf(0), -1);
}

TEST(IntegerList, PositionsOutsideTheListAreRejected)
{
    TIntegerList list = listOf({ 1, 2 });
    EXPECT_THROW(list.Get(-1), EListError);
    EXPECT_THROW(list.Put(2, 0), EListError);
    EXPECT_THROW(list.Delete(2), EListError);
    EXPECT_THROW(list.Exchange(0, 2), EListError);
    EXPECT_THROW(list.Move(-1, 0), EListError);
    EXPECT_THROW(list.Insert(3, 0), EListError);
    // Each rejected call must leave the contents untouched.
    EXPECT_EQ(list.CommaString(), "1,2");
}

TEST(IntegerList, SortedModeOnlyGuidesIndexOf)
{
    TIntegerList list = listOf({ 5, 1, 3 });
    list.SetSorted(true);
    EXPECT_EQ(list.CommaString(), "1,3,5");
    EXPECT_EQ(list.IndexOf(3), 1);
    // On a sorted list Add still appends at the end, here index 3. IndexOf's search over the now
    // unordered list then misses 2.
    EXPECT_EQ(list.Add(2), 3);
    EXPECT_EQ(list.CommaString(), "1,3,5,2");
    EXPECT_EQ(list.IndexOf(2), -1);
    list.Sort(); // nothing while already flagged sorted
    EXPECT_EQ(list.CommaString(), "1,3,5,2");
}

TEST(IntegerList, FindWithAndWithoutDuplicates)
{
    TIntegerList list = listOf({ 1, 4, 4, 4, 4, 9 });
    int index = -1;
    list.SetDuplicates(dupAccept);
    EXPECT_TRUE(list.Find(4, index));
    EXPECT_EQ(index, 1);
    list.SetDuplicates(dupIgnore);
    EXPECT_TRUE(list.Find(4, index));
    EXPECT_EQ(list.Get(index), 4);

    const struct {
        int value;
        int insertAt;
    } misses[] = { { 0, 0 }, { 2, 1 }, { 5, 5 }, { 10, 6 } };
    for (const auto& m : misses) {
        EXPECT_FALSE(list.Find(m.value, index));
        EXPECT_EQ(index, m.insertAt) << m.value;
    }
    TIntegerList empty;
    EXPECT_FALSE(empty.Find(3, index));
    EXPECT_EQ(index, 0);
}

TEST(IntegerList, BoundsFollowMinAndMax)
{
    TIntegerList low = listOf({ 3 });
    EXPECT_EQ(
        messageOf([&] { low.SetMin(5); }), "Unable to set new minimum value.\rList contains values below 5");
    EXPECT_EQ(low.Min(), 0);

    TIntegerList list = listOf({ 7 });
    list.SetMin(5);
    EXPECT_EQ(list.Min(), 5);
    // Raising the minimum above the maximum lifts the maximum with it; the end of this test shows
    // the reverse.
    EXPECT_EQ(list.Max(), 5);
    list.Add(-100); // equal bounds: none
    list.Delete(1);
    list.SetMax(9);
    EXPECT_EQ(messageOf([&] { list.Insert(0, 10); }), "Value must be within 5..9");
    EXPECT_EQ(messageOf([&] { list.Put(0, 4); }), "Value must be within 5..9");
    EXPECT_EQ(list.CommaString(), "7");
    EXPECT_EQ(
        messageOf([&] { list.SetMax(6); }), "Unable to set new maximum value.\rList contains values above 6");
    EXPECT_THROW(list.SetMax(2), EOutOfRange);
    list.Clear();
    list.SetMax(2);
    // Once the list is empty a maximum of 2 is accepted, and it drags the minimum of 5 down to it.
    EXPECT_EQ(list.Min(), 2);
}

TEST(IntegerList, AssignAddAndCompare)
{
    TIntegerList a = listOf({ 1, 2 });
    TIntegerList b = listOf({ 7 });
    b.Assign(a);
    EXPECT_TRUE(b.Equals(a));
    // Appending the list to itself adds only the two values present beforehand, giving four
    // values.
    b.AddIntegers(b);
    EXPECT_EQ(b.CommaString(), "1,2,1,2");
    EXPECT_FALSE(b.Equals(a));
    b.Assign(b);
    EXPECT_EQ(b.CommaString(), "1,2,1,2");
    // Equals compares order as well as values.
    EXPECT_FALSE(listOf({ 2, 1 }).Equals(a));
}

} // namespace
