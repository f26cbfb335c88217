/*
 * Tests the filename-to-tag matching engine, its XML settings file, the facade over both, and the
 * grid's Extract menu actions that write matched parts into cells. Engine cases run a template and
 * a text through MatchTemplate and compare the resulting code-to-value map. Settings cases check
 * the exact written bytes, read them back and probe the reading rules. Facade cases load templates
 * and drive the chooser callback. Grid cases build rows in a GridFrame fixture, focus a cell and
 * trigger menu actions by caption. A scripted engine, installed through
 * CoCorvantaFN2TLib::SetFactory, records each text it is asked about and can fail or give a preset
 * answer; its static state is reset in SetUp.
 */
#include "GridTestSupport.h"

#include "app/DVFN2TClass.h"
#include "app/FN2TEngine.h"
#include "foundation/FileRewrite.h"
#include "foundation/Logger.h"
#include "foundation/VLKException.h"
#include "support/test_support.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdlib>

using gridtest::GridFrame;

namespace {

// An unreadable or missing file yields an empty array rather than a failure, so callers can
// compare it against expected bytes directly.
QByteArray readAll(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on even
// when the file could not be opened.
void writeAll(const QString& APath, const QByteArray& ABytes)
{
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ABytes);
}

// ---- the engine on its own

struct MatchCase {
    const char* Template;
    const char* Text;
    // When true, the test first loads a settings file with GreedyMode on, so the last separator
    // splits the text: "A - B - C" gives "A - B" and "C" instead of "A" and "B - C".
    bool Greedy;
    // "code=value" pairs; empty when the template must not match.
    std::vector<std::pair<const char*, const char*>> Values;
};

class EngineMatch : public testing::TestWithParam<MatchCase> {};

// The whole expected map is checked, not just the listed codes: the size comparison fails if the
// engine stores any extra code, such as a "%del" value.
TEST_P(EngineMatch, SplitsTheWholeText)
{
    const MatchCase& c = GetParam();
    TFN2TEngine engine;
    QTemporaryDir dir;
    if (c.Greedy) {
        const QString path = dir.filePath(QStringLiteral("s.xml"));
        writeAll(path, "<Settings><GreedyMode>true</GreedyMode></Settings>");
        // Settings must be loaded before MatchTemplate, or greedy mode would not apply to this
        // call.
        engine.LoadSettingsFile(path);
    }
    const TFN2TResultSetPtr result = engine.MatchTemplate(QString::fromUtf8(c.Template), QString::fromUtf8(c.Text));
    ASSERT_TRUE(result);
    // An empty Values list in a case means the template is expected not to match, so Matched()
    // must agree with that.
    EXPECT_EQ(result->Matched(), !c.Values.empty());
    EXPECT_EQ(result->FValues.size(), qsizetype(c.Values.size()));
    for (const auto& [code, value] : c.Values)
        EXPECT_EQ(result->Value(QString::fromLatin1(code)), QString::fromUtf8(value)) << code;
}

// The cases cover a spaced versus a bare separator, greedy against non-greedy splitting, bracket
// kinds that must agree with the template's literal, case-insensitive literals, digit-only codes,
// dropped "%del" values, adjacent codes, and templates with no codes at all, which count as no
// match.
INSTANTIATE_TEST_SUITE_P(Templates, EngineMatch,
    testing::Values(MatchCase{"%art-%tit", "Artist - Title", false, {{"%art", "Artist"}, {"%tit", "Title"}}},
        MatchCase{"%art-%tit", "Artist-Title", false, {{"%art", "Artist"}, {"%tit", "Title"}}},
        // The spaced separator wins over a hyphen inside a name.
        MatchCase{"%art-%tit", "Ana-Lu - Song", false, {{"%art", "Ana-Lu"}, {"%tit", "Song"}}},
        MatchCase{"%art-%tit", "A - B - C", false, {{"%art", "A"}, {"%tit", "B - C"}}},
        MatchCase{"%art-%tit", "A - B - C", true, {{"%art", "A - B"}, {"%tit", "C"}}},
        MatchCase{"%art/%tit", "Artist / Title", false, {{"%art", "Artist"}, {"%tit", "Title"}}},
        MatchCase{"%tit (%rmx)", "Song (Club Mix)", false, {{"%tit", "Song"}, {"%rmx", "Club Mix"}}},
        MatchCase{"%tit (%rmx)", "Song [Club Mix]", false, {}},
        MatchCase{"%tit [%rmx]", "Song (Live) [Edit]", false, {{"%tit", "Song (Live)"}, {"%rmx", "Edit"}}},
        MatchCase{"%tit (%rmx)", "Song (Live) [Edit]", false, {}},
        MatchCase{"%art-%tit", "Song", false, {}},
        // Literals ignore case; codes need a character each.
        MatchCase{"%art FEAT %tit", "A feat B", false, {{"%art", "A"}, {"%tit", "B"}}},
        MatchCase{"%art-%tit", "-Title", false, {}},
        MatchCase{"%art-%tit", "Artist -  ", false, {}},
        // Number codes take digits only; "%del" is dropped.
        MatchCase{"%ctr. %art-%tit", "07. A - B", false, {{"%ctr", "07"}, {"%art", "A"}, {"%tit", "B"}}},
        MatchCase{"%tit (%rly)", "Song (abc)", false, {}},
        MatchCase{"%del - %art - %tit", "x - A - B", false, {{"%art", "A"}, {"%tit", "B"}}},
        // Codes side by side: the first takes one character.
        MatchCase{"%ccd%ctr %tit", "112 Song", false, {{"%ccd", "1"}, {"%ctr", "12"}, {"%tit", "Song"}}},
        MatchCase{"", "Song", false, {}}, MatchCase{"just text", "just text", false, {}}));

// Each call uses sizes that only a matcher in roughly linear time finishes. The cell is 1 << 20 =
// 1,048,576 'a' characters.
TEST(Engine, HostileSizesFinishInBoundedTime)
{
    TFN2TEngine engine;
    const QString cell(1 << 20, QLatin1Char('a'));
    QString manyCodes;
    // The loop produces 1000 "-" separators and 1001 codes. The cell has no hyphen, so the first
    // call must report no match.
    for (int i = 0; i < 1000; ++i)
        manyCodes += QStringLiteral("%art-");
    manyCodes += QStringLiteral("%tit");
    // Finishing is the test: a backtracking matcher would run for hours here and meet the run's time-out.
    EXPECT_FALSE(engine.MatchTemplate(manyCodes, cell)->Matched());
    // This template needs two " - " separators, but the cell ends with only one, so there is no
    // match.
    EXPECT_FALSE(engine.MatchTemplate(QStringLiteral("%art - %tit - %alb"), cell + QStringLiteral(" - x"))->Matched());
    // Repeating "b-" 1000 times and adding "c" gives exactly 1000 hyphens, so each %art takes one
    // "b" and %tit takes "c".
    EXPECT_TRUE(engine.MatchTemplate(manyCodes, QStringLiteral("b-").repeated(1000) + QStringLiteral("c"))->Matched());

    // A thousand different separators spread over a megabyte: no memo helps, each is looked for once.
    QString distinct;
    QString spread;
    // Each separator "#i#" is distinct and sits after 1000 'a's, so the text is over a megabyte
    // long and each separator occurs once, in template order.
    for (int i = 0; i < 1000; ++i) {
        distinct += QStringLiteral("%art#%1#").arg(i);
        spread += QString(1000, QLatin1Char('a')) + QStringLiteral("#%1#").arg(i);
    }
    distinct += QStringLiteral("%tit");
    spread += QLatin1Char('z');
    const TFN2TResultSetPtr result = engine.MatchTemplate(distinct, spread);
    EXPECT_TRUE(result->Matched());
    // After the last separator "#999#" only the trailing "z" is left, so the final %tit must hold
    // exactly that.
    EXPECT_EQ(result->Title(), QStringLiteral("z"));
}

// The settings file strips "www" from the start and "[promo]" from the end, and turns "_" into a
// space through the %SPACE token. The ".MP3" extension is removed, but "Song.txt" comes back
// unchanged.
TEST(Engine, StripAndTemplateLookupUseTheSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    writeAll(path,
        "<Settings><Remove>www</Remove><RemoveEnd>[promo]</RemoveEnd>"
        "<Replacement Original=\"_\" Replacement=\"%SPACE\" />"
        "<UserTemplate>%ctr. %art - %tit</UserTemplate><UserTemplate>%art - %tit</UserTemplate></Settings>");
    TFN2TEngine engine;
    engine.LoadSettingsFile(path);
    EXPECT_EQ(engine.StripFilename(QStringLiteral("www Artist_-_Song  [promo].MP3")), QStringLiteral("Artist - Song"));
    EXPECT_EQ(engine.StripFilename(QStringLiteral("Song.txt")), QStringLiteral("Song.txt"));
    // The first user template needs "." after the number, so "A - B" falls through to the second,
    // which is returned alone.
    EXPECT_EQ(engine.GetTemplateForName(QStringLiteral("A - B")), QStringLiteral("%art - %tit"));
    // All matching templates are joined with "\n" in the order the settings file lists them.
    EXPECT_EQ(engine.GetMatchingTemplates(QStringLiteral("01. A - B")),
        QStringLiteral("%ctr. %art - %tit\n%art - %tit"));
    EXPECT_EQ(engine.GetTemplateForName(QStringLiteral("nothing")), QString());
    // A missing file throws, unlike the malformed file in ReadingRules, which loads without an
    // exception.
    EXPECT_THROW(engine.LoadSettingsFile(dir.filePath(QStringLiteral("missing.xml"))), EVLKException);
}

// ---- the settings file

TDVFN2TSettings sampleSettings()
{
    // The values are chosen to need escaping in XML: an ampersand, a non-ASCII letter, angle
    // brackets, a space inside an attribute and double quotes.
    TDVFN2TSettings s;
    s.SetFullPathParsing(1);
    s.SetGreedyMode(true);
    s.SetRemoveList({QStringLiteral("R&B"), QStringLiteral("Caf\u00e9")});
    s.SetRemoveEndList({QStringLiteral("<end>")});
    s.SetReplaceList({{QStringLiteral("_"), QStringLiteral(" ")}, {QStringLiteral("a b"), QStringLiteral("\"c\"")}});
    s.SetUserDefinedTemplatesList({QStringLiteral("%art - %tit")});
    return s;
}

// The expected output starts with a UTF-8 byte order mark and uses CRLF line ends, with none after
// the closing tag. Characters are escaped as numeric references for "é" and for spaces in
// attributes. The stored parse mode 1 is written as 2 when ToBytes gets true, and as 1 when it
// gets false.
TEST(Settings, WrittenBytesAreExact)
{
    const QByteArray expected = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                "<Settings xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n"
                                "<ParseMode>2</ParseMode>\r\n"
                                "<GreedyMode>true</GreedyMode>\r\n"
                                "<Remove>R&amp;B</Remove>\r\n"
                                "<Remove>Caf&#233;</Remove>\r\n"
                                "<RemoveEnd>&lt;end&gt;</RemoveEnd>\r\n"
                                "<Replacement Original=\"_\" Replacement=\"&#32;\" />\r\n"
                                "<Replacement Original=\"a&#32;b\" Replacement=\"&quot;c&quot;\" />\r\n"
                                "<UserTemplate>%art - %tit</UserTemplate>\r\n"
                                "</Settings>";
    EXPECT_EQ(sampleSettings().ToBytes(true), expected);
    EXPECT_TRUE(sampleSettings().ToBytes(false).contains("<ParseMode>1</ParseMode>"));
}

// Saving with false keeps ParseMode at 1 when read back. The file is then checked for
// well-formedness by xmllint when the tool is present, and that part is skipped otherwise.
TEST(Settings, RoundTripAndOutsideReaderAgree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    ASSERT_TRUE(sampleSettings().SaveToFile(path, false));
    // The save goes through FileRewrite, so a successful save must leave no temporary file beside
    // the target.
    EXPECT_FALSE(QFileInfo::exists(FileRewrite::TemporaryName(path)));
    TDVFN2TSettings back;
    back.LoadFromFile(path);
    const TDVFN2TSettings want = sampleSettings();
    EXPECT_EQ(back.FullPathParsing(), 1);
    EXPECT_TRUE(back.GreedyMode());
    EXPECT_EQ(back.RemoveList(), want.RemoveList());
    EXPECT_EQ(back.RemoveEndList(), want.RemoveEndList());
    EXPECT_EQ(back.ReplaceList(), want.ReplaceList());
    EXPECT_EQ(back.UserDefinedTemplatesList(), want.UserDefinedTemplatesList());

    if (!vlktest::toolAvailable(QStringLiteral("xmllint")))
        VLK_SKIP_WITHOUT_TOOL("xmllint is missing");
    const auto r = vlktest::runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
}

// A non-numeric ParseMode reads as 0 and overwrites the preset 5. GreedyMode "False" still counts
// as greedy. The "%Space" token maps to a space regardless of case, and unknown elements are
// ignored.
TEST(Settings, ReadingRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    writeAll(path, "<Settings><ParseMode>x</ParseMode><GreedyMode>False</GreedyMode>"
                   "<Replacement Original=\"a\" Replacement=\"%Space\" /><Unknown>u</Unknown></Settings>");
    TDVFN2TSettings s;
    s.SetFullPathParsing(5);
    s.LoadFromFile(path);
    EXPECT_EQ(s.FullPathParsing(), 0);
    EXPECT_TRUE(s.GreedyMode()) << "only the exact \"false\" is not greedy";
    ASSERT_EQ(s.ReplaceList().size(), 1);
    EXPECT_EQ(s.ReplaceList().first().Replacement, QStringLiteral(" "));

    // A malformed file empties the lists and keeps the rest; the engine still matches with it.
    writeAll(path, "<Settings><Remove>x</Remove><GreedyMode>false");
    s.SetRemoveList({QStringLiteral("old")});
    s.LoadFromFile(path);
    EXPECT_TRUE(s.RemoveList().isEmpty());
    EXPECT_TRUE(s.GreedyMode());
    TFN2TEngine engine;
    engine.LoadSettingsFile(path);
    EXPECT_TRUE(engine.MatchTemplate(QStringLiteral("%art-%tit"), QStringLiteral("A-B"))->Matched());
}

TEST(Settings, FailedWriteIsReportedAndLeavesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    writeAll(path, "old");
    // The hook is told each FileRewrite step and answers the Rename step differently from the
    // others. The save must then report false and leave the earlier "old" content in place.
    FileRewrite::SetFailureHook([](FileRewrite::Step AStep) { return AStep != FileRewrite::Step::Rename; });
    EXPECT_FALSE(sampleSettings().SaveToFile(path, true));
    // The global hook is cleared before the checks, so later tests write files with no hook in
    // force.
    FileRewrite::SetFailureHook({});
    EXPECT_EQ(readAll(path), QByteArray("old"));
}

// The old format stores each list under an item name. Items with other names, like "something
// else", are ignored.
TEST(Facade, ConvertOldTemplateGivesTheLists)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.xml"));
    const QString converted = dir.filePath(QStringLiteral("new.xml"));
    writeAll(old, "<root><section>"
                  "<item name=\"FN2T Replace Original Words\">_</item>"
                  "<item name=\"FN2T Replace Replacement Words\">-</item>"
                  "<item name=\"FN2T User Defined Template\">%art - %tit</item>"
                  "<item name=\"FN2T Remove Words\">www</item>"
                  "<item name=\"FN2T Remove Last Words\">promo</item>"
                  "<item name=\"something else\">x</item>"
                  "</section></root>");
    // The facade is made with an empty settings path, so its only templates come from the
    // conversion.
    std::unique_ptr<TDVFN2TClass> facade = TDVFN2TClass::CreateWithTemplate(QString());
    facade->ConvertOldTemplate(old, converted);
    TDVFN2TSettings back;
    back.LoadFromFile(converted);
    EXPECT_EQ(back.UserDefinedTemplatesList(), QStringList{QStringLiteral("%art - %tit")});
    EXPECT_EQ(back.RemoveList(), QStringList{QStringLiteral("www")});
    EXPECT_EQ(back.RemoveEndList(), QStringList{QStringLiteral("promo")});
    EXPECT_EQ(back.ReplaceList(), (QList<TFN2TReplacementItem>{{QStringLiteral("_"), QStringLiteral("-")}}));
    // The facade's engine now matches with the converted templates.
    EXPECT_EQ(facade->GetResultSet(QStringLiteral("A - B"), false)->Artist(), QStringLiteral("A"));
    EXPECT_EQ(facade->ActiveTemplate(), QStringLiteral("%art - %tit"));
}

// "A - B" matches both spaced templates, so the chooser runs once and its last entry, "%tit -
// %art", makes "A" the title. "S (R)" matches only "%tit (%rmx)", so there is no second question,
// and "plain" matches none.
TEST(Facade, VerboseResultSetAsksOnlyWhenSeveralTemplatesMatch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    writeAll(path, "<Settings><UserTemplate>%art - %tit</UserTemplate><UserTemplate>%tit - %art</UserTemplate>"
                   "<UserTemplate>%tit (%rmx)</UserTemplate></Settings>");
    std::unique_ptr<TDVFN2TClass> facade = TDVFN2TClass::CreateWithTemplate(path);
    facade->LoadTemplateFile();
    int asked = 0;
    const auto choose = [&asked](const QString&, const QStringList& AList) {
        ++asked;
        return AList.last();
    };
    EXPECT_EQ(facade->GetResultSet(QStringLiteral("A - B"), true, choose)->Title(), QStringLiteral("A"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(facade->GetResultSet(QStringLiteral("S (R)"), true, choose)->Remix(), QStringLiteral("R"));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(facade->GetResultSet(QStringLiteral("plain"), true, choose)->Matched());
}

// ---- the grid's Extract actions

class GridExtract : public GridFrame {
protected:
    // Both numbers passed to AddSplitItemWithMS come from the current row count, so each row gets
    // distinct values. For example, the third row gets 20 and 25.
    int addRow(const QString& ATitle)
    {
        const int row = frame->AddSplitItemWithMS(frame->Model()->rowCount() * 10.0, frame->Model()->rowCount() * 10.0 + 5);
        frame->SetContent(QStringLiteral("cn_title"), ATitle, row);
        return row;
    }
    QAction* action(const char* ACaption) const
    {
        // Actions are found by their caption in the "ExtractMenu" submenu of the grid's popup
        // menu. The result is nullptr when no caption matches.
        for (QAction* a : frame->VSTSpTBXPopupMenu()->findChild<QMenu*>(QStringLiteral("ExtractMenu"))->actions())
            if (a->text() == QLatin1String(ACaption))
                return a;
        return nullptr;
    }
    QString get(int ARow, const char* AField) const { return frame->GetContent(QString::fromLatin1(AField), ARow); }
};

struct GridCase {
    const char* Action;
    const char* Cell;
    const char* Artist; // expected, after the row started with artist "old"
    const char* Title;
    const char* Remix;
    const char* Subtitle;
};

class GridExtractTable : public GridExtract, public testing::WithParamInterface<GridCase> {};

// The artist is set to "old" first, so cases expecting "old" prove that the action left the artist
// column untouched.
TEST_P(GridExtractTable, WritesTheParts)
{
    const GridCase& c = GetParam();
    const int row = addRow(QString::fromUtf8(c.Cell));
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("old"), row);
    focus(row, "cn_title");
    QAction* a = action(c.Action);
    ASSERT_TRUE(a) << c.Action;
    a->trigger();
    EXPECT_EQ(get(row, "cn_artist"), QString::fromUtf8(c.Artist));
    EXPECT_EQ(get(row, "cn_title"), QString::fromUtf8(c.Title));
    EXPECT_EQ(get(row, "cn_remix"), QString::fromUtf8(c.Remix));
    EXPECT_EQ(get(row, "cn_subtitle"), QString::fromUtf8(c.Subtitle));
}

// Unlike the engine case for "%tit (%rmx)", the remix action also accepts square brackets. The
// title-first actions write the second part as artist, and a cell with no separator leaves the row
// as it was.
INSTANTIATE_TEST_SUITE_P(Actions, GridExtractTable,
    testing::Values(GridCase{"Extract artist-title", "Artist - Title", "Artist", "Title", "", ""},
        GridCase{"Extract artist-title", "Artist-Title", "Artist", "Title", "", ""},
        GridCase{"Extract artist-title", "Ana-Lu - Song", "Ana-Lu", "Song", "", ""},
        GridCase{"Extract artist-title", "A - B - C", "A", "B - C", "", ""},
        GridCase{"Extract title-artist", "Title - Artist", "Artist", "Title", "", ""},
        GridCase{"Extract artist/title", "Artist / Title", "Artist", "Title", "", ""},
        GridCase{"Extract title/artist", "Title/Artist", "Artist", "Title", "", ""},
        GridCase{"Extract title (remix)", "Song (Club Mix)", "old", "Song", "Club Mix", ""},
        GridCase{"Extract title (remix)", "Song [Club Mix]", "old", "Song", "Club Mix", ""},
        GridCase{"Extract title (remix)", "Song (Live) [Edit]", "old", "Song (Live)", "Edit", ""},
        GridCase{"Extract title (subtitle)", "Song (Live)", "old", "Song", "", "Live"},
        GridCase{"Extract artist-title", "Song", "old", "Song", "", ""}));

// An engine that records what it is asked and answers as told.
class ScriptedEngine : public TFN2TEngine {
public:
    // The text is recorded before the fail check, so failing calls are still counted. With no
    // preset answer, the real matcher runs.
    TFN2TResultSetPtr MatchTemplate(const QString& ATemplate, const QString& AText) override
    {
        calls.append(AText);
        if (fail)
            throw EVLKException(QStringLiteral("engine failed"));
        return answer ? answer : TFN2TEngine::MatchTemplate(ATemplate, AText);
    }
    // These members are static because the grid builds its own engine through the factory, and the
    // test cannot reach that instance directly.
    static inline QStringList calls;
    static inline bool fail = false;
    static inline TFN2TResultSetPtr answer;
};

class GridExtractScripted : public GridExtract {
protected:
    // The shared state is cleared and the factory installed before the base SetUp, so anything
    // built there already gets a fresh ScriptedEngine.
    void SetUp() override
    {
        ScriptedEngine::calls.clear();
        ScriptedEngine::fail = false;
        ScriptedEngine::answer.reset();
        previous = CoCorvantaFN2TLib::SetFactory([] { return std::make_unique<ScriptedEngine>(); });
        GridExtract::SetUp();
    }
    void TearDown() override
    {
        // The earlier factory is restored only after the base teardown, so the frame is gone
        // before the factory changes back.
        GridExtract::TearDown();
        CoCorvantaFN2TLib::SetFactory(previous);
    }
    CoCorvantaFN2TLib::Factory previous;
};

// The engine is made to throw on every call. Only the non-empty cell reaches it, and the thrown
// exception leaves that row as it was without escaping trigger().
TEST_F(GridExtractScripted, EmptyCellsAndFailuresLeaveRowsAlone)
{
    const int empty = addRow(QString());
    const int failing = addRow(QStringLiteral("A - B"));
    selectRows({empty, failing}, "cn_title");
    ScriptedEngine::fail = true;
    action("Extract artist-title")->trigger();
    EXPECT_EQ(ScriptedEngine::calls, QStringList{QStringLiteral("A - B")}) << "the empty cell is never matched";
    EXPECT_EQ(get(failing, "cn_artist"), QString());
    EXPECT_EQ(get(failing, "cn_title"), QStringLiteral("A - B"));
}

// The preset answer ignores the template passed to ExtractWithTemplate. The year is written only
// when %rly is a number other than zero, while genre and album are copied as given.
TEST_F(GridExtractScripted, NumbersAndGenreFromTheResult)
{
    const int row = addRow(QStringLiteral("anything"));
    frame->SetContent(QStringLiteral("cn_year"), qint32(1999), row);
    auto answer = std::make_shared<ICorvantaFN2TResultSet>();
    answer->FMatched = true;
    answer->FValues = {{QStringLiteral("%rly"), QStringLiteral("abc")}, {QStringLiteral("%gen"), QStringLiteral("Jazz")}, {QStringLiteral("%alb"), QStringLiteral("Album")}};
    ScriptedEngine::answer = answer;
    focus(row, "cn_title");
    frame->ExtractWithTemplate(QStringLiteral("%tit"));
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_year"), row), 1999) << "a year that is no number writes nothing";
    EXPECT_EQ(get(row, "cn_genre"), QStringLiteral("Jazz"));
    EXPECT_EQ(get(row, "cn_album"), QStringLiteral("Album"));
    // The answer is shared through the pointer, so editing FValues here changes what the next call
    // returns.
    answer->FValues[QStringLiteral("%rly")] = QStringLiteral("2001");
    frame->ExtractWithTemplate(QStringLiteral("%tit"));
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_year"), row), 2001);
    answer->FValues[QStringLiteral("%rly")] = QStringLiteral("0");
    frame->ExtractWithTemplate(QStringLiteral("%tit"));
    EXPECT_EQ(frame->GetContentInt(QStringLiteral("cn_year"), row), 2001) << "zero writes nothing";
}


TEST_F(GridExtract, GridSettingsFileDecidesGreedyMode)
{
    // The grid reads its own settings file when it is built, so the frame is recreated after
    // writing the file and given default columns again.
    writeAll(TVLKGlobal::ExtractFN2TFilename(), "<Settings><GreedyMode>true</GreedyMode></Settings>");
    frame = std::make_unique<TTagEditorFrame>();
    TVLKMainFormSettings::CreateDefaultColumns(*frame);
    const int row = addRow(QStringLiteral("A - B - C"));
    focus(row, "cn_title");
    action("Extract artist-title")->trigger();
    EXPECT_EQ(get(row, "cn_artist"), QStringLiteral("A - B"));
    EXPECT_EQ(get(row, "cn_title"), QStringLiteral("C"));
}


// The factory throws, so the frame must start without an engine. The journal is stopped before the
// action is triggered, so the single "did not start" line comes from construction alone.
TEST_F(GridExtractScripted, EngineThatFailsToStartLeavesAWorkingGrid)
{
    CoCorvantaFN2TLib::SetFactory([]() -> std::unique_ptr<ICorvantaFN2TLib> {
        throw EVLKException(QStringLiteral("not registered"));
    });
    StartJournal();
    frame = std::make_unique<TTagEditorFrame>();
    const QString journal = LogJournal() ? LogJournal()->fileName() : QString();
    StopJournal(0);
    TVLKMainFormSettings::CreateDefaultColumns(*frame);
    EXPECT_EQ(frame->ExtractEngine(), nullptr);
    const int row = addRow(QStringLiteral("A - B"));
    focus(row, "cn_title");
    action("Extract artist-title")->trigger();
    EXPECT_EQ(get(row, "cn_title"), QStringLiteral("A - B"));
    EXPECT_EQ(QString::fromUtf8(readAll(journal)).count(QStringLiteral("did not start")), 1);
}

TEST_F(GridExtract, ExtractSubmenuSitsAfterApplyWithItsSeparator)
{
    // Separators are shown as "-", so their positions are checked together with the captions.
    const auto captions = [](const QMenu* AMenu) {
        QStringList list;
        for (const QAction* a : AMenu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    EXPECT_EQ(captions(frame->VSTSpTBXPopupMenu()).mid(0, 5),
        (QStringList{QStringLiteral("Apply"), QStringLiteral("Apply down"), QStringLiteral("-"),
            QStringLiteral("Extract"), QStringLiteral("Switch")}));
    EXPECT_EQ(captions(frame->VSTSpTBXPopupMenu()->findChild<QMenu*>(QStringLiteral("ExtractMenu"))),
        (QStringList{QStringLiteral("Extract title (remix)"), QStringLiteral("Extract title (subtitle)"),
            QStringLiteral("-"), QStringLiteral("Extract artist-title"), QStringLiteral("Extract artist/title"),
            QStringLiteral("Extract title-artist"), QStringLiteral("Extract title/artist")}));
}

// A whole-row selection with no current index gives no focused column, and the action writes
// nothing.
TEST_F(GridExtract, NoFocusedColumnDoesNothingAndCapitalizerApplies)
{
    const int row = addRow(QStringLiteral("some artist - some title"));
    frame->VST()->selectionModel()->clearCurrentIndex();
    frame->VST()->selectionModel()->select(frame->Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    action("Extract artist-title")->trigger();
    EXPECT_EQ(get(row, "cn_artist"), QString());

    // Session is global, so the capitalizer is turned off again right after the trigger, before
    // any check, so it does not leak into later tests.
    VLKGlobal->Session()->SetUseCapitalizer(true);
    focus(row, "cn_title");
    action("Extract artist-title")->trigger();
    VLKGlobal->Session()->SetUseCapitalizer(false);
    EXPECT_EQ(get(row, "cn_artist"), QStringLiteral("Some Artist"));
    EXPECT_EQ(get(row, "cn_title"), QStringLiteral("Some Title"));
}


// This fixture builds no frame, so the test can prepare the folders before constructing one.
class FreshMachine : public gridtest::GridWorld {};

TEST_F(FreshMachine, GridGetsTheShippedDefaultSettings)
{
    // Only the program's own folder holds the default; no shared copy exists.
    TVLKGlobal::SetProgramFolder(QStringLiteral(VLK_SOURCE_DIR "/resources/"));
    // Both settings files are removed, so the frame must copy the shipped default into place.
    QFile::remove(TVLKGlobal::FN2TFilename());
    QFile::remove(TVLKGlobal::ExtractFN2TFilename());
    TTagEditorFrame frame;
    // The program folder is reset once the frame exists, so later tests do not read the source
    // tree.
    TVLKGlobal::SetProgramFolder(QString());
    EXPECT_EQ(readAll(TVLKGlobal::ExtractFN2TFilename()),
        readAll(QStringLiteral(VLK_SOURCE_DIR "/resources/Templates/FilenameToTagSettings.xml")));
    ASSERT_TRUE(frame.ExtractEngine());
    EXPECT_FALSE(frame.ExtractEngine()->Settings().UserDefinedTemplatesList().isEmpty());
}

} // namespace
