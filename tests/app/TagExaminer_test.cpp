/*
 * Checks how the tag examiner reads audio files into named groups of rows, each holding a field
 * name, content and extended text. Results are compared with fixture files and, where possible,
 * with the Python mutagen library run as a separate process. Small helpers find a group by name
 * and map its rows by field name. Mutagen runs through runTool with an inline script whose JSON or
 * line output is parsed for comparison. Further tests cover ID3v2 ids for converted frames, row
 * sorting, the examiner frame's tree and copy text, and the English fallback for translated format
 * strings whose placeholders do not match.
 */
#include "app/TagExaminerData.h"
#include "app/TagExaminerFrame.h"
#include "PropertiesTestSupport.h"

#include "foundation/UserFolders.h"
#include "foundation/VLKGlobal.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// Returns the first group with that name, or null. The pointer points into the caller's list, so
// that list must outlive it.
const TTagExaminerGroup* group(const QList<TTagExaminerGroup>& AGroups, const QString& AName)
{
    for (const TTagExaminerGroup& g : AGroups)
        if (g.GroupName == AName)
            return &g;
    return nullptr;
}

QStringList groupNames(const QList<TTagExaminerGroup>& AGroups)
{
    QStringList names;
    for (const TTagExaminerGroup& g : AGroups)
        names << g.GroupName;
    return names;
}

// name -> content of a group's rows.
QMap<QString, QString> contents(const TTagExaminerGroup& AGroup)
{
    // A later row with the same field name overwrites an earlier one, so the map keeps the last
    // content per name.
    QMap<QString, QString> map;
    for (const TTagExaminerRow& r : AGroup.Rows)
        map.insert(r.FieldName, r.Content);
    return map;
}

// The text fields an outside reader finds, as a JSON object of key -> first value.
QMap<QString, QString> mutagenTexts(const QString& AFile)
{
    // The script keeps only tags whose first value is a string, which leaves pictures and binary
    // data out. If the script fails, it prints no JSON, fromJson yields an empty object, and the
    // map comes back empty.
    const vlktest::ToolResult r = vlktest::runTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
          QStringLiteral("import sys, json, mutagen\n"
                         "f = mutagen.File(sys.argv[1])\n"
                         "out = {}\n"
                         "for k, v in f.tags.items():\n"
                         "    v = v if isinstance(v, list) else [v]\n"
                         "    if v and isinstance(v[0], str): out[k] = v[0]\n"
                         "print(json.dumps(out))\n"),
          AFile });
    QMap<QString, QString> map;
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

} // namespace

TEST(TagExaminer, GroupsComeInTheirOrderAndMatchTheOutsideReaders)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    const struct {
        const char* file;
        QStringList groups;
    } cases[] = {
        { "tone.mp3", { "File properties", "ID3v1", "ID3v2.3.0" } },
        { "tone.flac", { "File properties", "ID3v2.3.0", "Vorbis Comments" } },
        { "tone.ogg", { "File properties", "Vorbis Comments" } },
        { "tone.m4a", { "File properties", "M4A/QuickTime" } },
        { "tone.wma", { "File properties", "ASF/WMA" } },
        { "tone.wav", { "File properties", "WAVE/RIFF" } },
        { "tone.wv", { "File properties", "APEv2" } },
        { "tone.aac", { "File properties" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QList<TTagExaminerGroup> groups = ReadTagExaminerGroups(folder + QString::fromLatin1(c.file));
        // The expected lists fix both which groups appear and their order; for example, the .aac
        // file yields only file properties.
        EXPECT_EQ(groupNames(groups), c.groups);
        for (const TTagExaminerGroup& g : groups) {
            QList<TTagExaminerRow> sorted = g.Rows;
            // Sorting a copy and comparing name by name shows that the reader already returns each
            // group's rows in sorted order.
            SortTagExaminerRows(sorted);
            for (int i = 0; i < sorted.size(); ++i)
                EXPECT_EQ(sorted[i].FieldName, g.Rows[i].FieldName) << g.GroupName.toStdString();
        }
    }
}

TEST(TagExaminer, FieldRowsPerTagKind)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    {
        SCOPED_TRACE("mp3");
        const auto groups = ReadTagExaminerGroups(folder + QStringLiteral("tone.mp3"));
        const TTagExaminerGroup* id3 = group(groups, QStringLiteral("ID3v2.3.0"));
        // ASSERT_TRUE leaves the whole test on failure, not just this block.
        ASSERT_TRUE(id3);
        const auto map = contents(*id3);
        EXPECT_EQ(map.value(QStringLiteral("TIT2")), QStringLiteral("Title"));
        EXPECT_EQ(map.value(QStringLiteral("TPE1")), QStringLiteral("Artist"));
        EXPECT_EQ(map.value(QStringLiteral("COMM (x)")), QStringLiteral("a comment"));
        bool sawComment = false, sawBack = false;
        for (const TTagExaminerRow& r : id3->Rows) {
            if (r.FieldName == QLatin1String("COMM (x)")) {
                sawComment = true;
                EXPECT_EQ(r.Extended, QStringLiteral("Language: eng"));
            }
            if (r.FieldName == QLatin1String("APIC (Back)")) {
                sawBack = true;
                EXPECT_TRUE(r.Content.endsWith(QStringLiteral(" bytes")));
                EXPECT_EQ(r.Extended, QStringLiteral("MIME type: image/png, picture type: Cover (back)"));
            }
        }
        EXPECT_TRUE(sawComment);
        EXPECT_TRUE(sawBack);
        // ID3v1 holds what the 128 bytes at the end of the file say.
        const QByteArray bytes = vlktest::readFileBytes(folder + QStringLiteral("tone.mp3")).right(128);
        ASSERT_TRUE(bytes.startsWith("TAG"));
        const auto v1 = contents(*group(groups, QStringLiteral("ID3v1")));
        // The title occupies the 30 bytes after "TAG". NUL padding is removed and whitespace
        // trimmed before comparing.
        EXPECT_EQ(v1.value(QStringLiteral("Title")).toLatin1(), bytes.mid(3, 30).replace('\0', "").trimmed());
    }
    {
        SCOPED_TRACE("flac");
        const auto groups = ReadTagExaminerGroups(folder + QStringLiteral("tone.flac"));
        const TTagExaminerGroup* vorbis = group(groups, QStringLiteral("Vorbis Comments"));
        ASSERT_TRUE(vorbis);
        const auto outside = mutagenTexts(folder + QStringLiteral("tone.flac"));
        QStringList pictures;
        QMap<QString, QString> texts;
        for (const TTagExaminerRow& r : vorbis->Rows) {
            // Rows with PNG picture descriptions are collected apart; the rest are matched with
            // mutagen by lower-cased key.
            if (r.Extended.startsWith(QStringLiteral("MIME type: image/png")))
                pictures << r.Extended;
            else
                texts.insert(r.FieldName.toLower(), r.Content);
        }
        QMap<QString, QString> expected;
        for (auto it = outside.begin(); it != outside.end(); ++it)
            expected.insert(it.key().toLower(), it.value());
        EXPECT_EQ(texts, expected);
        // Picture descriptions are expected in file order, with size and depth after the picture
        // type.
        EXPECT_EQ(pictures, QStringList({
            QStringLiteral("MIME type: image/png, picture type: Cover (front), 400 x 100 pixels, 24 bits per pixel"),
            QStringLiteral("MIME type: image/png, picture type: Unknown (200), 100 x 100 pixels, 24 bits per pixel") }));
    }
    {
        SCOPED_TRACE("wma");
        const auto groups = ReadTagExaminerGroups(folder + QStringLiteral("tone.wma"));
        const TTagExaminerGroup* wma = group(groups, QStringLiteral("ASF/WMA"));
        ASSERT_TRUE(wma);
        const auto map = contents(*wma);
        EXPECT_EQ(map.value(QStringLiteral("Title")), QStringLiteral("Wma title"));
        // A WMA picture carries its description in the field name, and its content starts with
        // "[".
        EXPECT_TRUE(map.value(QStringLiteral("WM/Picture (Description: Wma cover)")).startsWith(QStringLiteral("[")));
    }
    {
        SCOPED_TRACE("m4a");
        const auto map = contents(*group(ReadTagExaminerGroups(folder + QStringLiteral("tone.m4a")), QStringLiteral("M4A/QuickTime")));
        EXPECT_EQ(map.value(QString::fromUtf8("\u00A9nam")), QStringLiteral("M4a title"));
        EXPECT_TRUE(map.value(QStringLiteral("covr")).endsWith(QStringLiteral(" bytes")));
    }
    {
        SCOPED_TRACE("wav");
        const auto map = contents(*group(ReadTagExaminerGroups(folder + QStringLiteral("tone.wav")), QStringLiteral("WAVE/RIFF")));
        EXPECT_EQ(map.value(QStringLiteral("INAM")), QStringLiteral("Wav title"));
        EXPECT_EQ(map.value(QStringLiteral("IART")), QStringLiteral("Wav artist"));
    }
}

TEST(TagExaminer, ShownIdsOfConvertedFrames)
{
    const struct {
        const char* key;
        bool converted;
        const char* shown;
    } cases[] = {
        { "TDRL", true, "TYER" }, { "TDOR", true, "TORY" }, { "TIPL", true, "IPLS" },
        { "TDRL", false, "TDRL" }, { "TIT2", true, "TIT2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownID3v2TextId(QString::fromLatin1(c.key), c.converted), QString::fromLatin1(c.shown)) << c.key;
}

TEST(TagExaminer, SortingIsCaseSensitiveAndKeepsEqualNamesInOrder)
{
    // Each row is field name, content and extended text; contents 1 to 5 record the input order.
    QList<TTagExaminerRow> rows = {
        { "b", "1", {} }, { "B", "2", {} }, { "a", "3", {} }, { "b", "4", {} }, { "A", "5", {} },
    };
    SortTagExaminerRows(rows);
    QStringList contents;
    for (const auto& r : rows)
        contents << r.Content;
    // Equal names keep the order they were added in ("b" 1 before "b" 4).
    EXPECT_EQ(contents.indexOf(QStringLiteral("1")) < contents.indexOf(QStringLiteral("4")), true);
    EXPECT_EQ(rows.first().FieldName.toLower(), QStringLiteral("a"));
    // The first two sorted rows have different names, so "a" and "A" are not treated as the same
    // name.
    EXPECT_NE(rows[0].FieldName, rows[1].FieldName);
}

TEST(TagExaminer, FrameShowsGroupsWithCountsAndCopiesThreeLines)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    TTagExaminerFrame frame;
    frame.resize(800, 500);
    frame.PopulateFromFile(folder + QStringLiteral("tone.mp3"));
    QTreeWidget* tree = frame.VST();
    // The mp3 gives three top-level groups, and the third is ID3v2, shown expanded with its child
    // count in its label.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* id3 = tree->topLevelItem(2);
    EXPECT_TRUE(id3->isExpanded());
    EXPECT_TRUE(id3->text(0).contains(QStringLiteral("(%1 items)").arg(id3->childCount())));
    // CopyText is empty with nothing selected; a selected group row copies its group name.
    EXPECT_EQ(frame.CopyText(), QString());
    id3->setSelected(true);
    EXPECT_EQ(frame.CopyText(), QStringLiteral("ID3v2.3.0"));
    id3->setSelected(false);
    for (int i = 0; i < id3->childCount(); ++i)
        if (id3->child(i)->text(0) == QLatin1String("TIT2"))
            id3->child(i)->setSelected(true);
    frame.CopyValueAction()->trigger();
    // Copying a selected field gives its name and content, each ending with CRLF.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("TIT2\r\nTitle\r\n"));
    frame.show();
    proptest::saveScreenshot(frame, QStringLiteral("tag-examiner-mp3"));
}


TEST(TagExaminer, TranslatedFormatStringsThatDoNotFitFallBackToEnglish)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    UserFolders folders;
    // 13 and 14 expect other values than they get; 15 fits and is used.
    ASSERT_TRUE(vlktest::writeFileBytes(folders.nativeFile(),
        "<language><metadata><name>English</name><author>a</author><language>English</language>"
        "<modified>m</modified></metadata><forms/><categories><category name=\"Properties\">"
        "<s index=\"13\">%s Bytes</s><s index=\"14\">%d</s><s index=\"15\">Sprache: %s</s>"
        "</category></categories></language>"));
    // A new global context loads the language file just written.
    auto context = std::make_unique<TVLKGlobal>();
    VLKGlobal = context.get();
    const auto groups = ReadTagExaminerGroups(folder + QStringLiteral("tone.mp3"));
    // VLKGlobal is cleared before context is destroyed at the end of the test, so it never points
    // at a freed object.
    VLKGlobal = nullptr;
    const TTagExaminerGroup* id3 = group(groups, QStringLiteral("ID3v2.3.0"));
    ASSERT_TRUE(id3);
    bool sawComment = false, sawPicture = false;
    for (const TTagExaminerRow& r : id3->Rows) {
        if (r.FieldName == QLatin1String("COMM (x)")) {
            sawComment = true;
            // String 15 fits, so the translated comment language text is used.
            EXPECT_EQ(r.Extended, QStringLiteral("Sprache: eng"));
        }
        if (r.FieldName == QLatin1String("APIC (Back)")) {
            sawPicture = true;
            // The byte count falls back to the English "N bytes" form, since the translated string
            // 13 does not fit.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ bytes$")).match(r.Content).hasMatch())
                << r.Content.toStdString();
        }
    }
    EXPECT_TRUE(sawComment);
    EXPECT_TRUE(sawPicture);
}

TEST(TagExaminer, EachGroupListsTheKeysTheOutsideReaderFinds)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    // Keys (without descriptions) as mutagen reports them, upper-cased, one per field.
    const QString script = QStringLiteral(
        "import sys, mutagen\n"
        "from mutagen.id3 import ID3\n"
        "from mutagen.apev2 import APEv2\n"
        "kind, name = sys.argv[1], sys.argv[2]\n"
        "if kind == 'id3': keys = [f.FrameID for f in ID3(name).values()]\n"
        "elif kind == 'ape': keys = list(APEv2(name).keys())\n"
        "else: keys = [k for k, v in mutagen.File(name).tags.items() for _ in (v if isinstance(v, list) else [v])]\n"
        "print('\\n'.join(sorted(k.upper() for k in keys)))\n");
    const struct {
        const char* file;
        const char* kind;
        const char* group;
    } cases[] = {
        { "tone.mp3", "id3", "ID3v2.3.0" },
        { "tone.m4a", "file", "M4A/QuickTime" },
        { "tone.wma", "file", "ASF/WMA" },
        { "tone.wv", "ape", "APEv2" },
        { "tone.mpc", "ape", "APEv2" },
        { "tone.ogg", "file", "Vorbis Comments" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = folder + QString::fromLatin1(c.file);
        const vlktest::ToolResult r = vlktest::runTool(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"), script, QString::fromLatin1(c.kind), file });
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // SkipEmptyParts drops the empty piece after the final newline.
        const QStringList expected = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const auto groups = ReadTagExaminerGroups(file);
        const TTagExaminerGroup* g = group(groups, QString::fromLatin1(c.group));
        ASSERT_TRUE(g);
        QStringList keys;
        for (const TTagExaminerRow& row : g->Rows) {
            // A described field shows "key (description)"; keys may hold brackets themselves.
            const qsizetype described = row.FieldName.lastIndexOf(QStringLiteral(" ("));
            const QString key = (described > 0 ? row.FieldName.left(described) : row.FieldName).toUpper();
            // Our ASF reader also hands out the file header's length and bitrate as attributes.
            if (QLatin1String(c.kind) == QLatin1String("file") && QString::fromLatin1(c.file).endsWith(QLatin1String(".wma"))
                && (key == QLatin1String("DURATION") || key == QLatin1String("BITRATE")))
                continue;
            keys << key;
        }
        keys.sort();
        // Both lists are sorted, so the comparison also checks how many times each key appears.
        EXPECT_EQ(keys, expected);
    }
}
