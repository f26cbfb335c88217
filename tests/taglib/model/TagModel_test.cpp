/*
 * Exercises the shared tag model through small concrete subclasses: text and value fields that do
 * no stream I/O, a field that counts its own destructions, and a tag whose field list and iterator
 * are built in its constructor. Field tests pin how existence, the debug string and the XML line
 * follow from content. List tests pin ownership and out-of-range errors. Iterator tests pin where
 * the cursor starts and how key lookup ignores case over the tag's list, and the last test pins
 * record defaults and enum values.
 */
#include "taglib/model/AbstractTagIterator.h"
#include "taglib/model/DRVAbstractTagClass.h"
#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/model/TagFieldList.h"

#include <gtest/gtest.h>

// At global scope so that the class names in the display lines read plainly.
// The smallest concrete fields a format would write.
class TTestTextField : public TDRVAbstractTextField {
public:
    using TDRVAbstractTextField::TDRVAbstractTextField;
    // Goes through the base constructor with the flag set and then stores the content, so a field
    // built this way exists as soon as its content is non-empty.
    TTestTextField(const QString& key, const QString& content)
        : TDRVAbstractTextField(key, true)
    {
        SetValue(content);
    }
    // Stream methods are empty because these tests only touch in-memory state.
    void LoadFromStream(Stream&, bool) override { }
    void SaveToStream(Stream&) override { }
};

class TTestValueField : public TDRVAbstractValueField {
public:
    using TDRVAbstractValueField::TDRVAbstractValueField;
    void LoadFromStream(Stream&, bool) override { }
    void SaveToStream(Stream&) override { }
};

// Counts its destructions so that ownership mistakes show.
class TCountedField : public TTestTextField {
public:
    // Each destruction adds one to a counter the test owns. A count above the expected number
    // shows a double delete, and one below shows a field that was never deleted.
    TCountedField(const QString& key, int* deaths)
        : TTestTextField(key, QStringLiteral("x"))
        , m_deaths(deaths)
    {
    }
    ~TCountedField() override { ++*m_deaths; }

private:
    // Points at a local of the calling test, so the field must not outlive that test.
    int* m_deaths;
};

// The list is built before the iterator because the iterator keeps a pointer to it. The owns flag
// decides whether the list deletes fields added through list(). The other overrides return fixed
// values so that only list and lookup behaviour is under test.
class TTestTag : public TDRVAbstractTagClass {
public:
    explicit TTestTag(bool owns = true)
    {
        FTagList = std::make_unique<TagFieldList>(owns);
        FTagIterator = std::make_unique<TAbstractTagIterator>(FTagList.get());
    }
    TagFieldList& list() { return *FTagList; }
    QString GetVersion() const override { return {}; }
    int GetSize() const override { return 0; }
    void LoadFromStream(Stream*, const QString&, qint64, TSeekOrigin) override { }
    void SaveToStream(Stream&) override { }
    QString GetContentByKey(const QString& key) const override
    {
        // The found field is cast to a text field, so a missing key and a key held by a non-text
        // field both give an empty string.
        auto* f = dynamic_cast<TDRVAbstractTextField*>(FindField(key));
        return f ? f->Content() : QString();
    }
    int GetContentByKeyAsInteger(const QString&) const override { return -1; }
    bool GetIsEmpty() const override { return FTagList->isEmpty(); }
};

namespace {

TEST(TagFields, TextFieldExistsOnlyWithContent)
{
    // The inherited two-argument constructor leaves the content empty. In the debug string, -1
    // stands for true and 0 for false.
    TTestTextField f(QStringLiteral("TIT2"), true);
    EXPECT_FALSE(f.Exists()) << "the constructor flag alone does not make a value";
    f.SetContent(QStringLiteral("a<b"));
    EXPECT_TRUE(f.Exists());
    EXPECT_EQ(f.ToString(), QStringLiteral("Key: TIT2, Content: a<b, Class: TTestTextField, Exists: -1"));
    f.SetContent(QString());
    EXPECT_TRUE(f.ToString().endsWith(QStringLiteral("Exists: 0")));
}

TEST(TagFields, XmlLinesOnlyForExistingFieldsWithEscapedText)
{
    TTestTextField text(QStringLiteral("tit2"), QStringLiteral("a<b"));
    // The key is upper-cased in the name attribute and the content is escaped, so "tit2" with
    // "a<b" gives name TIT2 and content a&lt;b.
    EXPECT_EQ(text.ToXML(), QStringLiteral("  <TagField name=\"TIT2\" content=\"a&lt;b\"/>"));
    text.SetContent(QString::fromUtf8("\u00E9\u20AC"));
    // Characters outside ASCII become decimal character references: U+00E9 becomes &#233; and
    // U+20AC becomes &#8364;.
    EXPECT_EQ(text.ToXML(), QStringLiteral("  <TagField name=\"TIT2\" content=\"&#233;&#8364;\"/>"));
    text.SetContent(QString());
    // A field with no content yields an empty string, not a line.
    EXPECT_EQ(text.ToXML(), QString());

    // Keys come from files too: one holding a quote must not break the attribute.
    TTestTextField hostile(QStringLiteral("a\"b<"), QStringLiteral("x"));
    EXPECT_EQ(hostile.ToXML(), QStringLiteral("  <TagField name=\"A&quot;B&lt;\" content=\"x\"/>"));

    TTestValueField value(QStringLiteral("trck"), true);
    value.SetValue(12);
    EXPECT_EQ(value.ToXML(), QStringLiteral("  <TagField name=\"TRCK\" content=\"12\"/>"));
    // Zero and negative numbers count as absent, so neither writes a line.
    for (int v : { 0, -1 }) {
        value.SetValue(v);
        EXPECT_EQ(value.ToXML(), QString()) << v;
    }
}

TEST(TagFields, ToStringKeepsPercentSignsOfTheContent)
{
    // Keys and content made of %-placeholders must come out unchanged, not replaced by other parts
    // of the debug string.
    TTestTextField f(QStringLiteral("%1"), QStringLiteral("%2 %3"));
    EXPECT_TRUE(f.ToString().startsWith(QStringLiteral("Key: %1, Content: %2 %3, Class: ")));
}

TEST(TagFields, ValueFieldExistsOnlyAboveZero)
{
    TTestValueField f(QStringLiteral("TRCK"), true);
    // Any value up to zero, large negatives included, means absent; 7 is the first case that
    // exists.
    for (int v : { 0, -1, -200 }) {
        f.SetValue(v);
        EXPECT_FALSE(f.Exists()) << v;
    }
    f.SetValue(7);
    EXPECT_TRUE(f.Exists());
    EXPECT_EQ(f.ToString(), QStringLiteral("Key: TRCK, Content: 7, Class: TTestValueField, Exists: -1"));
}

TEST(TagFields, ValueFromTextIsMinusOneUnlessDecimal)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = { { "12", 12 }, { "-3", -3 }, { "0", 0 }, { "", -1 }, { "x", -1 }, { "1a", -1 },
        { "0x10", -1 }, { "99999999999", -1 } };
    TTestValueField f(QStringLiteral("K"), false);
    for (const auto& c : cases) {
        f.SetValueAsString(QString::fromLatin1(c.text));
        EXPECT_EQ(f.Content(), c.expected) << c.text;
    }
}

TEST(TagFieldList, OwningListDeletesAndBorrowingListDoesNot)
{
    int deaths = 0;
    {
        TagFieldList owning(true);
        // The owning list deletes on removeAt, so removing A raises the count to 1. take hands B
        // back undeleted and the test deletes it, so leaving the scope of the now empty list adds
        // nothing and the count ends at 2.
        owning.add(new TCountedField(QStringLiteral("A"), &deaths));
        owning.add(new TCountedField(QStringLiteral("B"), &deaths));
        owning.removeAt(0);
        EXPECT_EQ(deaths, 1);
        TDRVAbstractTagField* taken = owning.take(0);
        EXPECT_EQ(deaths, 1);
        delete taken;
    }
    EXPECT_EQ(deaths, 2);

    // kept lives on the stack, so a borrowing list that deleted it on clear or on destruction
    // would push the count past 2.
    TCountedField kept(QStringLiteral("C"), &deaths);
    {
        TagFieldList borrowing(false);
        borrowing.add(&kept);
        borrowing.clear();
        borrowing.add(&kept);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(TagFieldList, IndexErrorsRaiseInsteadOfReadingOutside)
{
    TagFieldList list;
    // Index 0 is outside an empty list, as are -1 for removeAt and 1 for insert. value is the
    // lookup that does not throw and returns null instead.
    EXPECT_THROW(list.at(0), EListError);
    EXPECT_THROW(list.removeAt(-1), EListError);
    EXPECT_THROW(list.insert(1, nullptr), EListError);
    EXPECT_EQ(list.value(3), nullptr);
    try {
        // The message carries the offending index in parentheses.
        list.at(5);
    } catch (const EListError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (5)"));
    }
}

TEST(TagIterator, WalksAfterFirstAndFailsPastTheEnd)
{
    TTestTag tag;
    TAbstractTagIterator& it = *tag.TagIterator();
    // On an empty list First leaves nothing to read, and reading past the end throws rather than
    // returning null.
    it.First();
    EXPECT_FALSE(it.HasNextItem());
    EXPECT_THROW(it.GetNextItem(), EListError);

    tag.list().add(new TTestTextField(QStringLiteral("A"), QStringLiteral("1")));
    tag.list().add(new TTestTextField(QStringLiteral("B"), QStringLiteral("2")));
    tag.list().add(new TTestTextField(QStringLiteral("C"), QStringLiteral("3")));
    // Fields added after the iterator was made are counted at once, because it reads the tag's
    // list through its pointer.
    EXPECT_EQ(it.Count(), 3) << "the iterator reads the list live";

    QStringList walked;
    // After First the walk starts at the first field, unlike a fresh iterator (see the next test).
    // It ends with the same throw as on the empty list.
    it.First();
    while (it.HasNextItem())
        walked << it.GetNextItem()->Key();
    EXPECT_EQ(walked, QStringList({ "A", "B", "C" }));
    EXPECT_THROW(it.GetNextItem(), EListError);
}

TEST(TagIterator, AFreshIteratorStartsAfterTheFirstField)
{
    TagFieldList list;
    list.add(new TTestTextField(QStringLiteral("A"), QStringLiteral("1")));
    list.add(new TTestTextField(QStringLiteral("B"), QStringLiteral("2")));
    // The first GetNextItem on a newly built iterator yields the second field, B. Code that walks
    // a fresh iterator without calling First therefore skips the first field.
    TAbstractTagIterator it(&list);
    ASSERT_TRUE(it.HasNextItem());
    EXPECT_EQ(it.GetNextItem()->Key(), QStringLiteral("B"));
}

TEST(TagIterator, KeyLookupIgnoresCaseTakesTheFirstAndKeepsTheCursor)
{
    TTestTag tag;
    tag.list().add(new TTestTextField(QStringLiteral("TPE1"), QStringLiteral("x")));
    tag.list().add(new TTestTextField(QStringLiteral("TIT2"), QStringLiteral("first")));
    tag.list().add(new TTestTextField(QStringLiteral("tit2"), QStringLiteral("second")));
    TAbstractTagIterator& it = *tag.TagIterator();
    // First followed by one GetNextItem consumes TPE1, so the next read is the first TIT2.
    it.First();
    it.GetNextItem();

    // Two keys match "tit2" when case is ignored; the lookup returns the earlier one, whose
    // content is "first".
    auto* found = dynamic_cast<TDRVAbstractTextField*>(it.GetIteratorItemByKey(QStringLiteral("tit2")));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Content(), QStringLiteral("first"));
    EXPECT_TRUE(it.ItemExists(QStringLiteral("Tpe1")));
    EXPECT_FALSE(it.ItemExists(QStringLiteral("TALB")));
    EXPECT_EQ(it.GetNextItem()->Key(), QStringLiteral("TIT2")) << "lookups leave the cursor alone";
    // GetItem takes an absolute index that does not depend on the cursor. Index 3 equals the
    // count, so it throws.
    EXPECT_EQ(it.GetItem(2)->Key(), QStringLiteral("tit2"));
    EXPECT_THROW(it.GetItem(3), EListError);

    // The tag's own lookups agree with the iterator: they ignore case, take the first match at
    // index 1, give -1 or null when the key is absent, and GetContentByKey reads that same first
    // TIT2.
    EXPECT_EQ(tag.IndexOfKey(QStringLiteral("Tit2")), 1);
    EXPECT_EQ(tag.IndexOfKey(QStringLiteral("TALB")), -1);
    EXPECT_EQ(tag.FindField(QStringLiteral("TALB")), nullptr);
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("tit2")), QStringLiteral("first"));
}

TEST(TagIterator, KeysWithCharactersAboveAsciiCompareIgnoringCase)
{
    TagFieldList list;
    // Case folding covers Latin-1 letters, so é and É compare equal. © has no case and must match
    // itself while the rest of the key differs in case.
    list.add(new TTestTextField(QString::fromUtf8("\u00A9nam"), QStringLiteral("t")));
    list.add(new TTestTextField(QString::fromUtf8("\u00E9T\u00C9"), QStringLiteral("u")));
    TAbstractTagIterator it(&list);
    EXPECT_TRUE(it.ItemExists(QString::fromUtf8("\u00A9NAM")));
    EXPECT_TRUE(it.ItemExists(QString::fromUtf8("\u00C9t\u00E9")));
}

TEST(TagClass, FreesItsListIteratorAndGetterOnce)
{
    // Two fields go in and two deaths follow once the tag is gone, so the tag's list deletes each
    // field exactly once.
    int deaths = 0;
    {
        TTestTag tag;
        tag.list().add(new TCountedField(QStringLiteral("A"), &deaths));
        tag.list().add(new TCountedField(QStringLiteral("B"), &deaths));
    }
    EXPECT_EQ(deaths, 2);
}

TEST(AudioFileRecords, DefaultsMarkEveryPartAbsent)
{
    // Every part of a track or date record defaults to -1, meaning absent.
    const TDRVAudioFileTrackRecord track;
    EXPECT_EQ(track.Current, -1);
    EXPECT_EQ(track.Total, -1);
    const TDRVAudioFileDateRecord date;
    EXPECT_EQ(date, (TDRVAudioFileDateRecord { -1, -1, -1, -1, -1, -1 }));
    // These enumerators are pinned to fixed integers, so renumbering any of them fails here.
    EXPECT_EQ(int(TReleaseType::rtEP), 14);
    EXPECT_EQ(int(TDRVAudioFileFileTypes::aftWavePack), 14);
    EXPECT_EQ(int(TTrackQuality::tqExcellent), 5);
    EXPECT_EQ(
        QString::fromLatin1(EDRVAudioFile(QStringLiteral("x")).className()), QStringLiteral("EDRVAudioFile"));
}

} // namespace
