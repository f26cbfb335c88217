/*
 * Tests how the tag editor frame saves its column layout to a binary file and loads it back. It
 * covers the defaults used when no file exists, a full round trip of moved, resized, hidden and
 * added columns, and the handling of damaged files. The fixture builds a fresh frame for each test
 * on top of GridWorld. Its helpers read the header's display order and check the twelve default
 * columns. Damaged inputs are made by patching 32-bit little-endian values into a freshly saved
 * valid file. Each one must be moved to the file name with ".bad" appended, and the frame must
 * fall back to the defaults.
 */
#include "GridTestSupport.h"

#include "support/test_support.h"

#include <QFile>
#include <QtEndian>

using gridtest::GridWorld;

namespace {

class ColumnLayout : public GridWorld {
protected:
    void SetUp() override
    {
        GridWorld::SetUp();
        // The frame is created after GridWorld::SetUp and destroyed before its TearDown, so it
        // never outlives the world it was built in.
        frame = std::make_unique<TTagEditorFrame>();
    }
    void TearDown() override
    {
        frame.reset();
        GridWorld::TearDown();
    }
    QString file() const { return TVLKGlobal::ColumnsFilename(); }
    QStringList fieldsInDisplayOrder(const TTagEditorFrame& AFrame) const
    {
        QStringList list;
        const QHeaderView* header = AFrame.VST()->header();
        // Walks visual positions from left to right and maps each to its logical index, so the
        // list shows the order the user sees, not the model order; e.g. after the added column is
        // moved to position 0, the first entry is that column's hint.
        for (int position = 0; position < header->count(); ++position)
            list << AFrame.Model()->Columns().at(size_t(header->logicalIndex(position))).Hint;
        return list;
    }
    void expectDefaults(const TTagEditorFrame& AFrame) const
    {
        const auto& columns = AFrame.Model()->Columns();
        // ASSERT so that front() and back() below are never read on a list of the wrong size.
        ASSERT_EQ(columns.size(), 12u);
        EXPECT_EQ(columns.front().Hint, QStringLiteral("cn_index"));
        EXPECT_EQ(columns.back().Hint, QStringLiteral("cn_year"));
        EXPECT_EQ(AFrame.VST()->header()->sectionSize(0), 40);
    }
    // A valid layout with the default columns.
    QByteArray validFile()
    {
        // EXPECT rather than ASSERT, so a failed save still returns whatever bytes the file holds
        // and lets the caller go on.
        TVLKMainFormSettings::CreateDefaultColumns(*frame);
        EXPECT_TRUE(TVLKMainFormSettings::SaveColumnLayout(*frame));
        return vlktest::readFileBytes(file());
    }

    std::unique_ptr<TTagEditorFrame> frame;
};

TEST_F(ColumnLayout, NoFileGivesTheTwelveDefaultColumns)
{
    TVLKMainFormSettings::LoadColumnLayout(*frame);
    expectDefaults(*frame);
    const auto& columns = frame->Model()->Columns();
    EXPECT_EQ(columns[1].Text, QStringLiteral("Start"));
    EXPECT_EQ(columns[11].Text, QStringLiteral("Year"));
    EXPECT_EQ(frame->VST()->header()->sectionSize(4), 100);

    ASSERT_TRUE(TVLKMainFormSettings::SaveColumnLayout(*frame));
    // The saved file begins with the eight header bytes whose two halves the damaged-file cases
    // patch at offsets 0 and 4.
    EXPECT_TRUE(vlktest::readFileBytes(file()).startsWith(QByteArray::fromHex("FFFFFFFF06000000")));
}

TEST_F(ColumnLayout, MovedResizedHiddenAndAddedColumnsRoundTrip)
{
    TVLKMainFormSettings::CreateDefaultColumns(*frame);
    TGridColumn isrc;
    isrc.Hint = QStringLiteral("cn_isrc");
    isrc.Text = QString::fromUtf8("ISRC 🎉");
    isrc.Options = coVisible;
    const int added = frame->Model()->AddColumn(isrc);
    QHeaderView* header = frame->VST()->header();
    header->resizeSection(added, 77);
    header->moveSection(header->visualIndex(added), 0);
    header->resizeSection(5, 222);
    header->setSectionHidden(6, true);
    // Whatever sort this header click sets, the restored frame is expected to have neither a sort
    // column nor a sort indicator.
    frame->HeaderClick(5);
    const QStringList order = fieldsInDisplayOrder(*frame);
    ASSERT_TRUE(TVLKMainFormSettings::SaveColumnLayout(*frame));

    TTagEditorFrame restored;
    TVLKMainFormSettings::LoadColumnLayout(restored);
    EXPECT_EQ(fieldsInDisplayOrder(restored), order);
    const QHeaderView* h = restored.VST()->header();
    EXPECT_EQ(restored.Model()->Columns().at(size_t(added)).Text, QString::fromUtf8("ISRC 🎉"));
    // The added column keeps its logical index across the round trip, so its width is looked up at
    // the same index.
    EXPECT_EQ(h->sectionSize(added), 77);
    EXPECT_EQ(h->sectionSize(5), 222);
    EXPECT_TRUE(h->isSectionHidden(6));
    EXPECT_FALSE(h->isSectionHidden(5));
    EXPECT_EQ(h->sortIndicatorSection(), -1);
    EXPECT_EQ(restored.Model()->SortColumn(), -1);
}

// Writes one 32-bit value of the file at a byte offset.
QByteArray patched(QByteArray ABytes, int AOffset, qint32 AValue)
{
    // ABytes is taken by value, so each case patches its own copy and the valid bytes stay
    // unchanged; the four bytes are written little-endian starting at AOffset.
    qToLittleEndian(AValue, ABytes.data() + AOffset);
    return ABytes;
}

TEST_F(ColumnLayout, DamagedFilesAreKeptAsideAndGiveTheDefaults)
{
    const QByteArray valid = validFile();
    // Offsets in the valid file: the count at 8; the first column's text length at 12, its
    // text "#" at 16; hint length at 18, hint "cn_index" (8 units) from 22; width at 38.
    const int hintText = 22;
    // Each case is loaded from a file holding exactly these bytes: column counts that are out of
    // range, negative, maximal or zero, text lengths past the file or negative, widths of -1 and
    // 10001, and four stray bytes after a complete layout.
    std::vector<std::pair<std::string, QByteArray>> cases = {
        { "marker", patched(valid, 0, 0) },
        { "version", patched(valid, 4, 5) },
        { "count 97", patched(valid, 8, 97) },
        { "count -5", patched(valid, 8, -5) },
        { "count 2^31-1", patched(valid, 8, 0x7FFFFFFF) },
        { "count 0", patched(valid, 8, 0) },
        { "text length 0x7FFFFFFF", patched(valid, 12, 0x7FFFFFFF) },
        { "text length -1", patched(valid, 12, -1) },
        { "width -1", patched(valid, 38, -1) },
        { "width 10001", patched(valid, 38, 10001) },
        { "bytes after the end", valid + QByteArray(4, '\0') },
    };
    QByteArray bogus = valid;
    // "cn_index" and "cn_bogus" both have 8 UTF-16 units, so the 16 bytes at 22 are replaced in
    // place and the length at 18 stays correct, leaving only the unknown hint to reject.
    bogus.replace(hintText, 16, QByteArray("c\0n\0_\0b\0o\0g\0u\0s\0", 16));
    cases.emplace_back("cn_bogus", bogus);
    // The second column's hint made the first's: "cn_startofs" shortened to "cn_index" is not
    // possible in place, so the first hint becomes "cn_year", which the twelfth column holds.
    QByteArray repeated = valid;
    repeated.replace(hintText, 16, QByteArray("c\0n\0_\0y\0e\0a\0r\0\0\0", 16));
    // The hint length becomes 7 units and the two leftover bytes at 36 are removed, so the width
    // that sat at 38 now starts at 36 and the rest of the file keeps its layout.
    repeated = patched(repeated, 18, 7);
    repeated.remove(hintText + 14, 2);
    cases.emplace_back("repeated id", repeated);
    // The position table: two display positions name column 0. After the table come the default
    // width, 7 header values, the font name with its length and 13 more values.
    const int fontName = int(frame->VST()->header()->font().family().toUtf8().size());
    // Counting back from the end: 22 four-byte values (88 bytes), the font name's bytes, then the
    // table's 12 four-byte entries (48 bytes); with a 4-byte font name that is 88 + 4 + 48 = 140
    // bytes, so table is the offset of the first entry and table + 4 that of the second.
    const int table = valid.size() - 4 * (1 + 7 + 1 + 13) - fontName - 4 * 12;
    cases.emplace_back("position table", patched(valid, table + 4, 0));
    // Every prefix shorter than the file, from the empty file upward, must be rejected.
    for (int length = 0; length < valid.size(); ++length)
        cases.emplace_back("truncated to " + std::to_string(length), valid.left(length));

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Removing the earlier ".bad" first makes the check below see only what this case's load
        // produced.
        QFile::remove(file() + QStringLiteral(".bad"));
        ASSERT_TRUE(vlktest::writeFileBytes(file(), bytes));
        TTagEditorFrame loaded;
        TVLKMainFormSettings::LoadColumnLayout(loaded);
        expectDefaults(loaded);
        EXPECT_EQ(vlktest::readFileBytes(file() + QStringLiteral(".bad")), bytes);
        // The damaged file is moved aside, not copied, so the next load starts without it.
        EXPECT_FALSE(QFile::exists(file()));
    }
}

TEST_F(ColumnLayout, TheValidFileLoadsWithoutBeingKeptAside)
{
    const QByteArray valid = validFile();
    TTagEditorFrame loaded;
    TVLKMainFormSettings::LoadColumnLayout(loaded);
    expectDefaults(loaded);
    EXPECT_FALSE(QFile::exists(file() + QStringLiteral(".bad")));
    // Loading a valid file leaves its bytes exactly as they were.
    EXPECT_EQ(vlktest::readFileBytes(file()), valid);
}

} // namespace
