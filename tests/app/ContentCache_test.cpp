/*
 * Tests the remembered-values cache, a singleton that keeps a list of strings for each field id
 * and saves them as an XML file. The tests cover adding values (case duplicates, sorting, line
 * splitting), the XML that is written and its escaping, and reading back, including duplicate
 * categories and damaged files. They also cover a failed rewrite and the populated flag that gates
 * saving. Each test reaches the cache through GetInstance and reads one id's list back through
 * GetStrings.
 */
#include "GridTestSupport.h"

#include "foundation/FileRewrite.h"
#include "support/test_support.h"

#include <QFile>

using gridtest::GridWorld;

namespace {

class RememberedValues : public GridWorld {
protected:
    TContentCacheManager& cache() { return *TContentCacheManager::GetInstance(); }
    QStringList values(const char* AKey)
    {
        QStringList list;
        // GetStrings fills the list passed in, so each call starts from a new empty list.
        cache().GetStrings(QString::fromLatin1(AKey), list);
        return list;
    }
    QString file() const { return TVLKGlobal::GetContentManagerFile(); }
};

TEST_F(RememberedValues, FirstSpellingStaysAndListsStaySorted)
{
    cache().AddCacheItem(QStringLiteral("cn_artist"), QStringLiteral("Nina"));
    // "NINA" and "émile" differ from stored values only by case, so they are dropped and the first
    // spelling stays; the expected order puts "abba" before "Nina", so the sort ignores case.
    cache().AddCacheItem(QStringLiteral("cn_artist"), QStringLiteral("NINA"));
    cache().AddCacheItem(QStringLiteral("cn_artist"), QStringLiteral("abba"));
    cache().AddCacheItem(QString::fromUtf8("cn_artist"), QString::fromUtf8("ÉMILE"));
    cache().AddCacheItem(QString::fromUtf8("cn_artist"), QString::fromUtf8("émile"));
    EXPECT_EQ(values("cn_artist"), (QStringList { QStringLiteral("abba"), QStringLiteral("Nina"), QString::fromUtf8("ÉMILE") }));
}

TEST_F(RememberedValues, FirstValueOfANewIdIsSplitIntoLines)
{
    // The first value for a new id is split at line breaks, one entry per line.
    cache().AddCacheItem(QStringLiteral("cn_title"), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(values("cn_title"), (QStringList { QStringLiteral("one"), QStringLiteral("two") }));
    cache().AddCacheItem(QStringLiteral("cn_album"), QString());
    EXPECT_TRUE(values("cn_album").isEmpty());
    // An empty first value gives no entries, but a second empty value for the now-known id adds
    // one empty string, so the split applies only to an id's first value.
    cache().AddCacheItem(QStringLiteral("cn_album"), QString());
    EXPECT_EQ(values("cn_album"), QStringList { QString() });
}

TEST_F(RememberedValues, RoundTripThroughTheFile)
{
    const QString tom = QString::fromUtf8("Tom & Jerry é");
    const QString party = QString::fromUtf8("Party 🎉");
    // Without this flag SaveToFile writes nothing, as NothingIsSavedUnlessPopulated shows.
    cache().SetPopulated(true);
    cache().AddCacheItem(QStringLiteral("cn_artist"), tom);
    cache().AddCacheItem(QStringLiteral("cn_title"), party);
    cache().AddCacheItem(QStringLiteral("cn_attachedpics"), QStringLiteral("cover.jpg"));
    cache().AddCacheItem(QStringLiteral("cn_\"odd<id>"), QStringLiteral("x"));
    // A lone surrogate cannot be written as a reference an XML reader accepts.
    cache().AddCacheItem(QStringLiteral("cn_comment"), QString(QChar(0xD800)) + u'z');
    // An empty name saves to the default file that file() returns.
    ASSERT_TRUE(cache().SaveToFile(QString()));

    const QByteArray bytes = vlktest::readFileBytes(file());
    // The file starts with a UTF-8 byte order mark and uses CRLF line ends.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ContentCache>\r\n"));
    // Each non-ASCII character is written as one decimal reference for its whole code point, the
    // emoji as &#127881; rather than two surrogate halves, and the lone surrogate as &#65533;;
    // attribute values escape quotes and angle brackets, and cn_attachedpics values are not
    // written at all.
    EXPECT_TRUE(bytes.contains("<Item>Tom &amp; Jerry &#233;</Item>"));
    EXPECT_TRUE(bytes.contains("<Item>Party &#127881;</Item>"));
    EXPECT_TRUE(bytes.contains("<Item>&#65533;z</Item>"));
    EXPECT_TRUE(bytes.contains("<Category name=\"cn_&quot;odd&lt;id&gt;\">"));
    EXPECT_FALSE(bytes.contains("cover.jpg"));

    // The well-formedness check runs only where xmllint is installed, and its absence fails the
    // test only when tools are required.
    if (vlktest::toolAvailable(QStringLiteral("xmllint"))) {
        const vlktest::ToolResult lint = vlktest::runTool(QStringLiteral("xmllint"), { QStringLiteral("--noout"), file() });
        EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    } else if (vlktest::toolsRequired()) {
        FAIL() << "missing xmllint";
    }

    cache().Clear();
    cache().LoadFromFile(file());
    // Loading a file marks the cache populated again after Clear.
    EXPECT_TRUE(cache().IsPopulated());
    EXPECT_EQ(values("cn_artist"), QStringList { tom });
    EXPECT_EQ(values("cn_title"), QStringList { party });
    EXPECT_EQ(values("cn_\"odd<id>"), QStringList { QStringLiteral("x") });
    EXPECT_EQ(cache().FindCacheItem(QStringLiteral("cn_attachedpics")), nullptr);
}

TEST_F(RememberedValues, FirstOfTwoCategoriesWithOneNameWins)
{
    // The loader does not check element names: the wrong root and wrapper names still load, and
    // the nameless <C> element becomes a category under the empty id holding "no name"; of the two
    // cn_genre categories only the first is kept.
    vlktest::writeFileBytes(file(),
        "<?xml version=\"1.0\"?><Root><categories><Category name=\"cn_genre\"><Item>Rock</Item></Category>"
        "<Category name=\"cn_genre\"><Item>Jazz</Item></Category><C><V>no name</V></C></categories></Root>");
    cache().LoadFromFile(file());
    EXPECT_EQ(values("cn_genre"), QStringList { QStringLiteral("Rock") });
    EXPECT_EQ(values(""), QStringList { QStringLiteral("no name") });
}

TEST_F(RememberedValues, UnreadableFileIsKeptAsideAndThisRunsValuesSaved)
{
    // A file cut off inside an attribute, a file whose character references make it unreadable,
    // and a few bytes that form no complete document.
    const QByteArray damaged[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ContentCache>\r\n<Categories>\r\n<Category name=\"cn_ar",
        "<ContentCache><Categories><Category name=\"cn_title\"><Item>&#55357;&#57225;</Item></Category></Categories></ContentCache>",
        "\xFF\xFE<\x00",
    };
    for (const QByteArray& bytes : damaged) {
        cache().Clear();
        QFile::remove(file() + QStringLiteral(".bad"));
        ASSERT_TRUE(vlktest::writeFileBytes(file(), bytes));
        cache().LoadFromFile(file());
        // The unreadable file is moved aside to ".bad" with its bytes unchanged, and the cache is
        // still marked populated so that values gathered in this run get saved.
        EXPECT_FALSE(QFile::exists(file()));
        EXPECT_EQ(vlktest::readFileBytes(file() + QStringLiteral(".bad")), bytes);
        EXPECT_TRUE(cache().IsPopulated());

        cache().AddCacheItem(QStringLiteral("cn_artist"), QStringLiteral("Nina"));
        ASSERT_TRUE(cache().SaveToFile(QString()));
        cache().Clear();
        cache().LoadFromFile(file());
        EXPECT_EQ(values("cn_artist"), QStringList { QStringLiteral("Nina") });
        // Saving writes a new file and leaves the ".bad" copy alone.
        EXPECT_EQ(vlktest::readFileBytes(file() + QStringLiteral(".bad")), bytes);
    }
}

TEST_F(RememberedValues, FailedWriteKeepsTheOldFile)
{
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("content-cache.xml"));
    cache().SetPopulated(true);
    cache().AddCacheItem(QStringLiteral("cn_artist"), QStringLiteral("Old"));
    ASSERT_TRUE(cache().SaveToFile(target));
    const QByteArray before = vlktest::readFileBytes(target);
    // The new file cannot be written beside the old one (a full disc).
    cache().AddCacheItem(QStringLiteral("cn_artist"), QStringLiteral("New"));
    // The hook answers false only for the Write step; the save must then fail without touching the
    // target, so the old bytes remain.
    FileRewrite::SetFailureHook([](FileRewrite::Step AStep) { return AStep != FileRewrite::Step::Write; });
    const bool saved = cache().SaveToFile(target);
    // Cleared right after the call and before any assertion can end the test, so later saves run
    // without the hook.
    FileRewrite::SetFailureHook({});
    EXPECT_FALSE(saved);
    EXPECT_EQ(vlktest::readFileBytes(target), before);
}

TEST_F(RememberedValues, NothingIsSavedUnlessPopulated)
{
    cache().AddCacheItem(QStringLiteral("cn_artist"), QStringLiteral("Nina"));
    // An unpopulated cache reports success while writing no file, and loading the missing file
    // does not set the flag.
    EXPECT_TRUE(cache().SaveToFile(QString()));
    EXPECT_FALSE(QFile::exists(file()));
    cache().LoadFromFile(file());
    EXPECT_FALSE(cache().IsPopulated());
}

} // namespace
