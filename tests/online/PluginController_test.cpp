/*
 * Tests the plug-in host against plug-ins that are shell scripts in a temporary folder: each
 * answers --describe with an XML description and chosen sub-commands with canned documents,
 * failures, crashes, floods or hangs. PluginFolder writes the scripts and loads a host with its
 * limits for describing and calling; the tests then check what is listed, how names are found and
 * which downloads return text. The last test builds the host through the application context and
 * checks the order of its log entries.
 */
#include "OnlineTestSupport.h"

#include "foundation/IntegerList.h"
#include "foundation/Logger.h"
#include "foundation/UserFolders.h"
#include "online/PluginController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace {

// Answers of the test plug-ins: a lyrics document, an album-review document and so on.
QString describe(const char* name, const char* type, std::initializer_list<const char*> kinds)
{
    // The type argument fills both the type attribute and the minor version, so type "0" gives
    // version "1.0"; each kind becomes one supports element.
    QString xml = QStringLiteral("<plugin name=\"%1\" version=\"1.%2\" type=\"%2\">")
                      .arg(QString::fromUtf8(name), QLatin1String(type));
    for (const char* kind : kinds)
        xml += QStringLiteral("<supports kind=\"%1\"/>").arg(QLatin1String(kind));
    return xml + QStringLiteral("</plugin>");
}

class PluginFolder {
public:
    // A plug-in program: a shell script that answers --describe and its sub-commands.
    void add(const QString& file, const QString& description, const QString& commands)
    {
        // Unknown sub-commands exit with status 2; the description sits inside single quotes and
        // is printed through '%s', so its own % signs are not read as formats.
        const QString script = QStringLiteral(
            "#!/bin/sh\ncase \"$1\" in\n--describe) printf '%s' '%1';;\n%2\n*) exit 2;;\nesac\n")
                                   .arg(description, commands);
        const QString path = dir.file(file);
        ASSERT_TRUE(vlktest::writeFileBytes(path, script.toUtf8()));
        // Owner read, write and execute make the script runnable; a file without the execute bit
        // is not listed, as the 60-not-executable file shows.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Limits a plug-in meets on a busy machine; the tests of the limits pass short ones to
    // stand-ins that never answer.
    std::unique_ptr<TPluginController> load(
        int ADescribeMs = vlktest::kGenerousWaitMs, int ACallMs = vlktest::kGenerousWaitMs)
    {
        // The folder is passed with a trailing slash.
        auto host = TPluginController::CreateWithDirectory(dir.path() + QLatin1Char('/'));
        // Limits are set before ReadPlugins, which runs each plug-in's --describe.
        host->SetManagerTimeouts(ADescribeMs, ACallMs);
        host->ReadPlugins();
        return host;
    }

    vlktest::TempDir dir;
};

// Prints the id and data arguments as "$2|$3" inside a lyrics document, so a test sees both arrive
// unchanged.
const char* kLyricsAnswer
    = "lyrics) printf '<lyrics><framework-version>2</framework-version><x/><t>%s|%s</t></lyrics>' \"$2\" "
      "\"$3\";;";

// Every query answers empty or -1, and the album-review list is emptied even though it held an
// entry.
void expectEmptyEverywhere(const TPluginController& host)
{
    EXPECT_EQ(host.CachedCount(), 0);
    EXPECT_EQ(host.VisiblePluginCount(), 0);
    EXPECT_EQ(host.GetPluginIndexByName(QStringLiteral("a")), -1);
    EXPECT_FALSE(host.AnyPluginsSupportingLyrics());
    QStringList names { QStringLiteral("stale") };
    host.GetAllPluginsSupportingAlbumReview(names);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(host.DownloadLyricsResult(0, QStringLiteral("id"), QStringLiteral("data")), QString());
    EXPECT_EQ(host.DownloadAlbumReviewUsingAllPlugins(QStringLiteral("a"), QStringLiteral("t")), QString());
    EXPECT_EQ(host.DownloadAudioCD(QStringLiteral("/dev/cdrom")), QString());
    EXPECT_EQ(host.DownloadAudioCDInfo(0, QStringLiteral("/dev/cdrom")), QString());
}

} // namespace

TEST(PluginController, WithoutManagerFolderOrPluginsEverythingIsEmpty)
{
    // A missing folder gives no engine and empty answers both before and after reading.
    auto unloaded = TPluginController::CreateWithDirectory(QStringLiteral("/nonexistent/Plugins/"));
    EXPECT_EQ(unloaded->NETPluginEngine(), nullptr);
    expectEmptyEverywhere(*unloaded);
    unloaded->ReadPlugins();
    expectEmptyEverywhere(*unloaded);

    PluginFolder empty;
    // A folder holding only a non-executable text file still yields no plug-ins.
    ASSERT_TRUE(vlktest::writeFileBytes(empty.dir.file(QStringLiteral("readme.txt")), "not a program"));
    expectEmptyEverywhere(*empty.load());
}

TEST(PluginController, ListsWhatEachPluginDescribes)
{
    PluginFolder folder;
    folder.add(QStringLiteral("10-lyrics"), describe("Alpha Lyrics", "0", { "lyrics" }),
        QString::fromUtf8(kLyricsAnswer));
    folder.add(QStringLiteral("20-none"), describe("alpha plain", "0", {}), QString());
    folder.add(QStringLiteral("40-malformed"), QStringLiteral("<plugin name=\"Broken\""), QString());
    folder.add(QStringLiteral("50-internal"),
        describe(
            "Internal Info", "2", { "artist-info", "track-info-files", "album-review", "configuration" }),
        QString());
    ASSERT_TRUE(vlktest::writeFileBytes(folder.dir.file(QStringLiteral("60-not-executable")), "#!/bin/sh\n"));

    // Of five files the malformed description and the non-executable file drop out, leaving three;
    // the one of internal type 2 is counted but not visible, giving 2.
    const auto host = folder.load();
    ASSERT_EQ(host->CachedCount(), 3);
    EXPECT_EQ(host->PluginCount(), 3);
    EXPECT_EQ(host->VisiblePluginCount(), 2);
    const std::vector<TNetPlugin>& list = host->Plugins();
    EXPECT_EQ(list[0].PluginName, QStringLiteral("Alpha Lyrics"));
    EXPECT_EQ(list[0].Version, QStringLiteral("1.0"));
    EXPECT_EQ(list[0].Filename, QFileInfo(folder.dir.file(QStringLiteral("10-lyrics"))).absoluteFilePath());
    EXPECT_EQ(list[0].SupportString, QStringLiteral("Lyrics"));
    EXPECT_EQ(list[1].SupportString, QString());
    // Kinds become display names in a fixed order, not the order the description lists them.
    EXPECT_EQ(list[2].SupportString,
        QStringLiteral("Track Information (files),Configuration,Artist/Group Information,Album Review"));
    EXPECT_EQ(list[2].InternalPluginType, 2);

    // Name search ignores case and matches part of a name: "ALPHA" finds both of the first two and
    // returns the first, and the malformed plug-in was never listed.
    EXPECT_EQ(host->GetPluginIndexByName(QStringLiteral("ALPHA")), 0);
    EXPECT_EQ(host->GetPluginIndexByName(QStringLiteral("Plain")), 1);
    EXPECT_EQ(host->GetPluginIndexByName(QStringLiteral("Broken")), -1);

    QStringList names;
    host->GetAllPluginsSupportingLyrics(names);
    EXPECT_EQ(names, QStringList { QStringLiteral("Alpha Lyrics") });
    EXPECT_TRUE(host->AnyPluginsSupportingLyrics());
    // Each call replaces the list's contents, so the lyrics entry does not linger.
    host->GetAllPluginsSupportingArtistInfo(names, false);
    EXPECT_TRUE(names.isEmpty()) << "internal plug-ins are left out";
    host->GetAllPluginsSupportingArtistInfo(names, true);
    EXPECT_EQ(names, QStringList { QStringLiteral("Internal Info") });
    host->GetAllPluginsSupportingTrackInfo(names);
    EXPECT_TRUE(names.isEmpty());

    // Holding 5 before the call, the list comes back empty because no lyrics plug-in is selected.
    TIntegerList selected;
    selected.Add(5);
    host->GetSelectedLyricsPluginsAsList(selected);
    EXPECT_EQ(selected.Count(), 0);
}

// A plug-in that never describes itself is given up at the limit and not listed.
TEST(PluginController, AHangingDescriptionIsGivenUpAtTheLimit)
{
    PluginFolder folder;
    folder.add(QStringLiteral("30-hangs"), QString(), QString());
    // The script written by add is replaced with one that turns into a long sleep, so --describe
    // never answers.
    ASSERT_TRUE(vlktest::writeFileBytes(folder.dir.file(QStringLiteral("30-hangs")),
        "#!/bin/sh\nexec sleep " + QByteArray::number(vlktest::kNeverAnswersSeconds) + "\n"));
    QElapsedTimer clock;
    clock.start();
    // A 300 ms describe limit must end the hang well inside the generous wait.
    const auto host = folder.load(300);
    EXPECT_LT(clock.elapsed(), vlktest::kGenerousWaitMs) << "the hanging plug-in was not given up";
    EXPECT_EQ(host->CachedCount(), 0);
}

TEST(PluginController, ADownloadRunsThePluginWithItsArguments)
{
    PluginFolder folder;
    folder.add(
        QStringLiteral("10-lyrics"), describe("Lyrics", "0", { "lyrics" }), QString::fromUtf8(kLyricsAnswer));
    folder.add(
        QStringLiteral("20-fails"), describe("Fails", "0", { "lyrics" }), QStringLiteral("lyrics) exit 1;;"));
    folder.add(QStringLiteral("30-crashes"), describe("Crashes", "0", { "lyrics" }),
        QStringLiteral("lyrics) kill -SEGV $$;;"));
    folder.add(QStringLiteral("40-floods"), describe("Floods", "0", { "lyrics" }),
        QStringLiteral("lyrics) head -c 100000000 /dev/zero;;"));
    folder.add(QStringLiteral("50-slow"), describe("Slow", "0", { "lyrics" }),
        QStringLiteral("lyrics) exec sleep %1;;").arg(vlktest::kNeverAnswersSeconds));
    const auto host = folder.load();
    // All five describe themselves, so all are counted; only their lyrics commands differ.
    ASSERT_EQ(host->CachedCount(), 5);

    // Spaces, non-ASCII text and quotes each arrive as one argument and come back unchanged.
    EXPECT_EQ(host->DownloadLyricsResult(0, QStringLiteral("id 1"), QStringLiteral("Ünïcode \"data\"")),
        QStringLiteral("id 1|Ünïcode \"data\""));
    // Exit status 1, death by signal, 100 MB of zero bytes and an index of -1 each give an empty
    // result.
    for (int index : { 1, 2, 3, -1 })
        EXPECT_EQ(host->DownloadLyricsResult(index, QStringLiteral("a"), QStringLiteral("b")), QString())
            << index;

    // The slow one never answers: its request ends at a short limit.
    const auto hurried = folder.load(vlktest::kGenerousWaitMs, 300);
    ASSERT_EQ(hurried->CachedCount(), 5);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(hurried->DownloadLyricsResult(4, QStringLiteral("a"), QStringLiteral("b")), QString());
    EXPECT_LT(clock.elapsed(), vlktest::kGenerousWaitMs);
}

TEST(PluginController, TheReviewWalkStopsAtTheFirstReviewDocument)
{
    PluginFolder folder;
    // The last plug-in touches this file when asked, so its absence shows the walk stopped before
    // it.
    const QString marker = folder.dir.file(QStringLiteral("asked"));
    folder.add(QStringLiteral("10-no-review"), describe("NoReview", "0", {}),
        QStringLiteral("album-review) exit 3;;"));
    folder.add(QStringLiteral("20-other-doc"), describe("Other", "0", { "album-review" }),
        QStringLiteral("album-review) printf "
                       "'<album><framework-version>2</framework-version><title>x</title></album>';;"));
    folder.add(QStringLiteral("30-empty-review"), describe("Empty", "0", { "album-review" }),
        QStringLiteral(
            "album-review) printf '<album-review><framework-version>2</framework-version><a/><t>no data "
            "found</t></album-review>';;"));
    folder.add(QStringLiteral("40-review"), describe("Review", "0", { "album-review" }),
        QStringLiteral("album-review) touch '%1'; printf "
                       "'<album-review><framework-version>2</framework-version><a/><t>%s by "
                       "%s</t></album-review>' \"$2\" \"$3\";;")
            .arg(marker));
    // The walk passes over the plug-in that lists no album-review and the one answering another
    // document type, then stops at the no-data review, which yields empty text without asking the
    // last one.
    auto host = folder.load();
    EXPECT_EQ(host->DownloadAlbumReviewUsingAllPlugins(QStringLiteral("Artist"), QStringLiteral("Title")),
        QString());
    EXPECT_FALSE(QFileInfo::exists(marker));

    // With the empty reviewer removed and the folder reread, the walk reaches the last one; "Title
    // by Artist" shows the title is passed before the artist.
    QFile::remove(folder.dir.file(QStringLiteral("30-empty-review")));
    host->ReadPlugins();
    EXPECT_EQ(host->DownloadAlbumReviewUsingAllPlugins(QStringLiteral("Artist"), QStringLiteral("Title")),
        QStringLiteral("Title by Artist"));
}

TEST(PluginController, AudioCDInformationIsTheWholeAnswerUnlessItIsEmpty)
{
    PluginFolder folder;
    // Answers cd-info with a titled album only for /dev/sr0 and with a no-data document for any
    // other drive.
    folder.add(QStringLiteral("10-cd"), describe("CD", "0", { "audio-cd-info", "track-info-audio-cd" }),
        QStringLiteral("cd-info) if [ \"$2\" = /dev/sr0 ]; then printf "
                       "'<album><framework-version>2</framework-version><title>Disc</title></album>'; "
                       "else printf '<album><framework-version>2</framework-version><s>No data "
                       "found</s></album>'; fi;;\n"
                       "cd-search) printf '<r><l><hit><title>t</title><id>1</id></hit></l></r>';;"));
    folder.add(QStringLiteral("20-no-cd"), describe("NoCD", "0", {}),
        QStringLiteral("cd-info) printf '<album/>';;"));
    const auto host = folder.load();
    // The whole answer comes back verbatim, while the no-data answer for sr1 counts as empty.
    EXPECT_EQ(host->DownloadAudioCDInfo(0, QStringLiteral("/dev/sr0")),
        QStringLiteral("<album><framework-version>2</framework-version><title>Disc</title></album>"));
    EXPECT_EQ(host->DownloadAudioCDInfo(0, QStringLiteral("/dev/sr1")), QString());
    // The second plug-in answers cd-info but lists no CD kind, so it is not asked.
    EXPECT_EQ(host->DownloadAudioCDInfo(1, QStringLiteral("/dev/sr0")), QString())
        << "not reported as supported";
    EXPECT_EQ(host->DownloadAudioCD(QStringLiteral("/dev/sr0")), QString()) << "no plug-in is ever selected";
}

TEST(PluginController, TheApplicationContextMakesThisHost)
{
    UserFolders folders;
    // Installed before the context exists so InitializePlugins builds this host; the factory is
    // cleared once the context ends.
    TPluginController::InstallAsContextHost();
    QString journal;
    {
        ApplicationLifetime run;
        // The journal path is taken while the context lives, to be read after it ends.
        journal = LogJournal()->fileName();
        VLKGlobal->InitializePlugins();
        auto* host = dynamic_cast<TPluginController*>(VLKGlobal->PluginController());
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->Directory(), folders.programFolder() + QStringLiteral("Plugins/"));
        EXPECT_EQ(host->CachedCount(), 0) << "nothing is read before it is asked for";

        const QString plugin = folders.programFolder() + QStringLiteral("Plugins/lyrics");
        ASSERT_TRUE(QDir().mkpath(folders.programFolder() + QStringLiteral("Plugins")));
        // A script with no case handling prints its description whatever the argument.
        ASSERT_TRUE(vlktest::writeFileBytes(plugin, "#!/bin/sh\nprintf '<plugin name=\"Words\"/>'\n"));
        QFile::setPermissions(
            plugin, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Reads the folder now, since nothing was read at start-up.
        host->EnsurePlugins();
        EXPECT_EQ(host->PluginCount(), 1);
    }
    TVLKGlobal::SetPluginHostFactory(nullptr);
    const QString text = QString::fromUtf8(vlktest::readFileBytes(journal));
    // The entry names the folder without its trailing slash and ends in CRLF; the three entries
    // must appear in this order.
    const qsizetype init = text.indexOf(
        QStringLiteral("InitPluginEngine: ") + folders.programFolder() + QStringLiteral("Plugins\r\n"));
    const qsizetype after = text.indexOf(QStringLiteral("AfterInit"));
    const qsizetype found = text.indexOf(QStringLiteral("PluginFound: Words"));
    EXPECT_TRUE(init >= 0 && after > init && found > after) << text.toStdString();
}
