#include "foundation/FileRewrite.h"

#include "support/JournalCapture.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using FileRewrite::Plan;
using FileRewrite::Step;
using vlktest::readFileBytes;
using vlktest::writeFileBytes;

namespace {

const QByteArray Original("0123456789abcdefghij");

// Injected failures must never outlive the test that set them.
struct HookGuard {
    explicit HookGuard(std::function<bool(Step)> AHook) { FileRewrite::SetFailureHook(std::move(AHook)); }
    ~HookGuard() { FileRewrite::SetFailureHook({}); }
};

int modeBits(const QString& APath)
{
    struct stat info {};
    return ::stat(QFile::encodeName(APath).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QStringList entries(const QString& AFolder)
{
    return QDir(AFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// A name of up to 255 bytes of UTF-8 (the file system's limit, whatever the characters) takes
// "~" behind it; a longer one gives up whole characters at its end to make room. Only the last
// part of the path counts.
TEST(FileRewrite, TemporaryNameStaysWithinTheNameLimit)
{
    const auto x = [](int ACount) { return QString(ACount, u'x'); };
    const QString e = QStringLiteral("\u00e9"); // two bytes
    const QString clef = QString::fromUcs4(U"\U0001D11E"); // four bytes, two UTF-16 units
    struct Case {
        const char* name;
        QString file;
        QString expected;
    };
    const Case cases[] = {
        {"short", QStringLiteral("/m/a.wav"), QStringLiteral("/m/a.wav~")},
        {"254 bytes", "/m/" + x(250) + ".wav", "/m/" + x(250) + ".wav~"},
        {"255 bytes", "/m/" + x(251) + ".wav", "/m/" + x(251) + ".wa~"},
        {"255 bytes in 130 characters", "/m/" + e.repeated(125) + ".flac",
            "/m/" + e.repeated(125) + ".fla~"},
        {"a two-byte character last", "/m/" + x(253) + e, "/m/" + x(253) + "~"},
        {"a four-byte character last", "/m/" + x(251) + clef, "/m/" + x(251) + "~"},
        {"a long folder", "/" + x(300) + "/a.wav", "/" + x(300) + "/a.wav~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileRewrite::TemporaryName(c.file), c.expected) << c.name;
}

TEST(FileRewrite, PlansGiveTheirBytes)
{
    const FileRewrite::Producer produced = [](const FileRewrite::Sink& AOut, QString&) {
        return AOut("P", 1) && AOut("QR", 2);
    };
    struct Case {
        const char* name;
        Plan plan;
        QByteArray expected;
    };
    const Case cases[] = {
        {"head, ranges and tail", Plan().Add("<").Copy(0, 3).Copy(17, 3).Add(">"), "<012hij>"},
        {"whole original", Plan().Copy(0, Original.size()), Original},
        {"empty plan empties the file", Plan(), ""},
        {"a range read twice", Plan().Copy(5, 2).Copy(5, 2), "5656"},
        {"head prepended last", Plan().Copy(10, 2).Prepend("H"), "Hab"},
        {"produced part between ranges", Plan().Copy(0, 1).Produce(produced).Copy(19, 1), "0PQRj"},
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString target = dir.file(QStringLiteral("a.flac"));
        ASSERT_TRUE(writeFileBytes(target, Original));
        QString error;
        EXPECT_TRUE(FileRewrite::Apply(target, c.plan, {}, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(readFileBytes(target), c.expected) << c.name;
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.flac")}) << c.name;
    }
}

// Whatever fails, the target keeps every byte it had and no "~" file is left beside it.
TEST(FileRewrite, FailuresLeaveTheTargetWhole)
{
    const FileRewrite::Producer refusing = [](const FileRewrite::Sink& AOut, QString& AWhy) {
        AOut("x", 1);
        AWhy = QStringLiteral("encoder gave up");
        return false;
    };
    struct Case {
        const char* name;
        std::optional<Step> failingStep;
        Plan plan;
        const char* errorPart;
    };
    const Plan ordinary = Plan().Add(QByteArray(100000, 'h')).Copy(0, 20).Add("t");
    const Case cases[] = {
        {"temporary file cannot be created", Step::Create, ordinary, "cannot create"},
        {"short write (full disc)", Step::Write, ordinary, "cannot write"},
        {"sync refused", Step::Sync, ordinary, "to disc"},
        {"rename refused", Step::Rename, ordinary, "cannot replace"},
        {"range past the end", std::nullopt, Plan().Add("h").Copy(15, 6), "cannot copy"},
        {"negative range", std::nullopt, Plan().Copy(-1, 3), "cannot copy"},
        {"producer fails", std::nullopt, Plan().Add("h").Produce(refusing), "encoder gave up"},
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString target = dir.file(QStringLiteral("a.ogg"));
        ASSERT_TRUE(writeFileBytes(target, Original));
        // A "~" file may be a user's backup: the save is not its to remove.
        ASSERT_TRUE(writeFileBytes(FileRewrite::TemporaryName(target), "mine"));
        HookGuard guard([&](Step AStep) { return !c.failingStep || AStep != *c.failingStep; });
        QString error;
        EXPECT_FALSE(FileRewrite::Apply(target, c.plan, {}, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(readFileBytes(target), Original) << c.name;
        EXPECT_EQ(readFileBytes(FileRewrite::TemporaryName(target)), QByteArray("mine")) << c.name;
        EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("a.ogg"), QStringLiteral("a.ogg~")}))
            << c.name;
    }
}

// The real thing behind the write hook: a disc with too little room for the new file.
TEST(FileRewrite, FullDiscLeavesTheTargetWhole)
{
    vlktest::TempDir dir;
    if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{QFile::encodeName(dir.path())};
    const QString target = dir.file(QStringLiteral("a.wav"));
    ASSERT_TRUE(writeFileBytes(target, Original));
    QString error;
    EXPECT_FALSE(FileRewrite::Apply(target, Plan().Add(QByteArray(1 << 20, 'x')).Copy(0, 20), {}, &error));
    EXPECT_EQ(readFileBytes(target), Original);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.wav")});
}

TEST(FileRewrite, ModeAndTimeOfTheTarget)
{
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.m4a"));
    ASSERT_TRUE(writeFileBytes(target, Original));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }

    ASSERT_TRUE(FileRewrite::Apply(target, Plan().Copy(0, 4), {true, {}}));
    // A read-only file comes back writable for its owner, its other bits kept.
    EXPECT_EQ(modeBits(target), 0640);
    // The time goes through a two-second form.
    EXPECT_LE(std::abs(QFileInfo(target).lastModified().secsTo(old)), 2);

    ASSERT_TRUE(FileRewrite::Apply(target, Plan().Copy(0, 4), {false, QFileDevice::ReadOwner | QFileDevice::WriteOwner}));
    EXPECT_GT(QFileInfo(target).lastModified().secsTo(QDateTime::currentDateTime()), -5);
    EXPECT_LT(QFileInfo(target).lastModified().secsTo(QDateTime::currentDateTime()), 60);
    EXPECT_EQ(modeBits(target), 0600);
}

TEST(FileRewrite, NewFileWithoutTarget)
{
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("labeling.xsl"));
    ASSERT_TRUE(FileRewrite::Apply(target, Plan().Add("<xsl/>")));
    EXPECT_EQ(readFileBytes(target), QByteArray("<xsl/>"));
    EXPECT_EQ(modeBits(target), 0644);
    QString error;
    EXPECT_FALSE(FileRewrite::Apply(dir.file(QStringLiteral("none.wav")), Plan().Copy(0, 1), {}, &error));
    EXPECT_TRUE(error.contains(QLatin1String("none.wav")));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("none.wav~"))));
}

TEST(FileRewrite, EmptyNameWritesNothingInTheWorkingFolder)
{
    vlktest::TempDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // A file a user keeps under that name must survive.
    writeFileBytes(QStringLiteral("~"), "mine");
    QString error;
    Step failedAt = Step::Rename;
    const bool written = FileRewrite::Apply(QString(), Plan().Add("x"), {}, &error, &failedAt);
    QDir::setCurrent(previous);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(failedAt, Step::Create);
    EXPECT_EQ(readFileBytes(dir.file(QStringLiteral("~"))), QByteArray("mine"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("~")});
}

// A name at the limit is rewritten beside itself, whatever its "~" name would be: one that takes
// its characters' bytes to the limit, one whose "~" name is the name itself, one whose "~" name is
// a user's file.
TEST(FileRewrite, NamesAtTheLimitAreRewrittenBesideThemselves)
{
    const QString e = QStringLiteral("\u00e9");
    struct Case {
        const char* name;
        QString file;
        bool tildeTaken;
    };
    const Case cases[] = {
        {"255 bytes in 130 characters", e.repeated(125) + QStringLiteral(".flac"), false},
        {"255 bytes ending in ~", QString(250, u'n') + QStringLiteral(".ogg~"), false},
        {"255 bytes, the ~ name taken", QString(251, u'n') + QStringLiteral(".wav"), true},
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString target = dir.file(c.file);
        ASSERT_EQ(QFile::encodeName(c.file).size(), 255) << c.name;
        ASSERT_TRUE(writeFileBytes(target, Original)) << c.name;
        QStringList before = entries(dir.path());
        if (c.tildeTaken) {
            ASSERT_TRUE(writeFileBytes(FileRewrite::TemporaryName(target), "mine")) << c.name;
            before = entries(dir.path());
        }
        QString error;
        EXPECT_TRUE(FileRewrite::Apply(target, Plan().Add("h").Copy(0, 20), {}, &error))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(readFileBytes(target), "h" + Original) << c.name;
        EXPECT_EQ(entries(dir.path()), before) << c.name;
        if (c.tildeTaken) {
            EXPECT_EQ(readFileBytes(FileRewrite::TemporaryName(target)), QByteArray("mine")) << c.name;
        }
    }
}

namespace {

// Every entry of a folder, with what it is: a file's bytes, a link's target, or a folder.
QMap<QString, QByteArray> folderState(const QString& AFolder)
{
    QMap<QString, QByteArray> state;
    const QDir folder(AFolder);
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& entry : folder.entryInfoList(all)) {
        if (entry.isSymLink())
            state.insert(entry.fileName(), "link to " + QFile::encodeName(entry.symLinkTarget()));
        else if (entry.isDir())
            state.insert(entry.fileName(), "folder");
        else
            state.insert(entry.fileName(), readFileBytes(entry.filePath()));
    }
    return state;
}

bool isLink(const QString& APath)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(APath).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

// A save touches only its own file: whatever lies under the temporary names beside the target (a
// user's backup "song.flac~", several of them, a folder, a link) stays as it was.
TEST(FileRewriteBeside, FilesUnderTheTemporaryNamesAreLeftAlone)
{
    struct Case {
        const char* name;
        QStringList files;
        QStringList folders;
        QList<std::pair<QString, QString>> links; // name, target
    };
    const Case cases[] = {
        {"a backup", {QStringLiteral("song.flac~")}, {}, {}},
        {"two backups", {QStringLiteral("song.flac~"), QStringLiteral("song.flac~1")}, {}, {}},
        {"a folder", {}, {QStringLiteral("song.flac~")}, {}},
        {"a link to another file", {QStringLiteral("other.flac")}, {},
            {{QStringLiteral("song.flac~"), QStringLiteral("other.flac")}}},
        {"a link to nothing", {}, {}, {{QStringLiteral("song.flac~"), QStringLiteral("gone.flac")}}},
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString target = dir.file(QStringLiteral("song.flac"));
        ASSERT_TRUE(writeFileBytes(target, Original));
        for (const QString& name : c.files)
            ASSERT_TRUE(writeFileBytes(dir.file(name), "kept: " + name.toUtf8()));
        for (const QString& name : c.folders)
            ASSERT_TRUE(QDir(dir.path()).mkdir(name));
        for (const auto& [name, to] : c.links)
            ASSERT_TRUE(QFile::link(to, dir.file(name)));
        auto expected = folderState(dir.path());
        expected[QStringLiteral("song.flac")] = "new " + Original;

        QString error;
        EXPECT_TRUE(FileRewrite::Apply(target, Plan().Add("new ").Copy(0, 20), {}, &error))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(folderState(dir.path()), expected) << c.name;
    }
}

// Every step of a rewrite fails in turn, a user's "~" file beside the target: the target holds
// its old bytes, or, when only the folder's flush after the rename failed, its new ones, which is
// reported at Sync in words that say it is saved. No temporary file is left, the "~" file is kept.
TEST(FileRewriteBeside, EveryStepFailingInTurnLeavesOldOrNewBytesAndNothingElse)
{
    const Plan plan = Plan().Add(QByteArray(100000, 'h')).Copy(0, 20).Add("t");
    const QByteArray written = QByteArray(100000, 'h') + Original + "t";
    struct Case {
        Step step;
        int occurrence;
        Step failedAt;
        bool saved;
        const char* errorPart;
    };
    const Case cases[] = {
        {Step::Create, 1, Step::Create, false, "cannot create"},
        {Step::Write, 1, Step::Write, false, "cannot write"},
        {Step::Write, 2, Step::Write, false, "cannot copy"},
        {Step::Write, 3, Step::Write, false, "cannot write"},
        {Step::Sync, 1, Step::Write, false, "to disc"},
        {Step::Rename, 1, Step::Rename, false, "cannot replace"},
        // The folder's flush, once the rename landed.
        {Step::Rename, 2, Step::Sync, true, "is saved, but could not be flushed to disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << int(c.step) << " #" << c.occurrence);
        vlktest::TempDir dir;
        const QString target = dir.file(QStringLiteral("a.ogg"));
        ASSERT_TRUE(writeFileBytes(target, Original));
        ASSERT_TRUE(writeFileBytes(dir.file(QStringLiteral("a.ogg~")), "mine"));
        int seen = 0;
        QByteArray atFailure;
        QString error;
        Step failedAt = Step::Create;
        bool result = true;
        {
            HookGuard guard([&](Step AStep) {
                if (AStep != c.step || ++seen != c.occurrence)
                    return true;
                atFailure = readFileBytes(target);
                return false;
            });
            result = FileRewrite::Apply(target, plan, {}, &error, &failedAt);
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(failedAt, c.failedAt);
        EXPECT_TRUE(error.contains(QLatin1String(c.errorPart))) << error.toStdString();
        EXPECT_EQ(readFileBytes(target), c.saved ? written : Original);
        // The folder is flushed once the new file is in place, not before.
        EXPECT_EQ(atFailure, c.saved ? written : Original);
        EXPECT_EQ(readFileBytes(dir.file(QStringLiteral("a.ogg~"))), QByteArray("mine"));
        EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("a.ogg"), QStringLiteral("a.ogg~")}));
    }
}

// A save through a link (or a chain of them, relative to each link's folder) lands on the file
// the link leads to: the link stays a link, and nothing is left in either folder.
TEST(FileRewriteBeside, ALinkIsFollowedToItsFile)
{
    const auto rewrite = [](const QString& AFile) {
        return FileRewrite::Apply(AFile, Plan().Add("new ").Copy(0, 20));
    };
    const auto inPlace = [](const QString& AFile) {
        return FileRewrite::ApplyInPlaceWhenItFits(AFile, Plan().Copy(0, 5).Add("XY").Copy(7, 13));
    };
    const auto inSteps = [](const QString& AFile) {
        return FileRewrite::ApplyInSteps(AFile, {{{5, "XY"}}}, 0);
    };
    struct Case {
        const char* name;
        const char* link;
        std::function<bool(const QString&)> save;
        QByteArray expected;
    };
    const Case cases[] = {
        {"rewritten through a link", "song.flac", rewrite, "new " + Original},
        {"rewritten through a chain of links", "chain.flac", rewrite, "new " + Original},
        {"in place through a link", "song.flac", inPlace, "01234XY789abcdefghij"},
        {"in steps through a chain of links", "chain.flac", inSteps, "01234XY789abcdefghij"},
    };
    // Each case in a folder of its own: a failed one would leave a file where the links were.
    const auto makeFolders = [](const vlktest::TempDir& ADir) {
        const QDir folder(ADir.path());
        return folder.mkdir(QStringLiteral("real")) && folder.mkdir(QStringLiteral("links"))
            && writeFileBytes(ADir.file(QStringLiteral("real/song.flac")), Original)
            && QFile::setPermissions(ADir.file(QStringLiteral("real/song.flac")),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup)
            && QFile::link(QStringLiteral("../real/song.flac"), ADir.file(QStringLiteral("links/song.flac")))
            && QFile::link(QStringLiteral("song.flac"), ADir.file(QStringLiteral("links/chain.flac")));
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        ASSERT_TRUE(makeFolders(dir));
        const QString real = dir.file(QStringLiteral("real/song.flac"));
        const auto links = folderState(dir.file(QStringLiteral("links")));
        // Relative to the working folder, as a name on a command line would be.
        const QString previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.file(QStringLiteral("links"))));
        const bool saved = c.save(QString::fromLatin1(c.link));
        QDir::setCurrent(previous);
        EXPECT_TRUE(saved) << c.name;
        EXPECT_EQ(readFileBytes(real), c.expected) << c.name;
        EXPECT_EQ(modeBits(real), 0640) << c.name;
        EXPECT_EQ(folderState(dir.file(QStringLiteral("links"))), links) << c.name;
        EXPECT_EQ(entries(dir.file(QStringLiteral("real"))), QStringList{QStringLiteral("song.flac")})
            << c.name;
    }

    vlktest::TempDir dir;
    ASSERT_TRUE(makeFolders(dir));
    // A link to a file not made yet: the file is made where it leads.
    const QString link = dir.file(QStringLiteral("links/labeling.xsl"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/labeling.xsl"), link));
    ASSERT_TRUE(FileRewrite::Apply(link, Plan().Add("<xsl/>")));
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(readFileBytes(dir.file(QStringLiteral("real/labeling.xsl"))), QByteArray("<xsl/>"));

    // A loop of links leads nowhere: the save fails at Create and touches neither.
    const QString loop = dir.file(QStringLiteral("links/loop.flac"));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop2.flac"), loop));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop.flac"), dir.file(QStringLiteral("links/loop2.flac"))));
    Step failedAt = Step::Write;
    QString error;
    EXPECT_FALSE(FileRewrite::Apply(loop, Plan().Add("x"), {}, &error, &failedAt));
    EXPECT_EQ(failedAt, Step::Create);
    EXPECT_TRUE(error.contains(QLatin1String("loop.flac"))) << error.toStdString();
    EXPECT_TRUE(isLink(loop));
}

namespace {

QByteArray attributeOf(const QString& APath, const char* AName)
{
    QByteArray value(256, '\0');
    const QByteArray path = QFile::encodeName(APath);
    const ssize_t size = ::getxattr(path.constData(), AName, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray("<none>") : value.left(size);
}

// A group other than the one a new file of this process gets, that the process may give a file;
// 0 when there is none.
gid_t anotherGroup()
{
    if (::geteuid() == 0)
        return ::getegid() == 4322 ? 4323 : 4322;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] != ::getegid())
            return groups[i];
    }
    return 0;
}

} // namespace

// A rewrite keeps what the file carries besides its bytes and mode: its extended attributes (a
// desktop's comment and rating), its group, and as root its owner.
TEST(FileRewriteBeside, ExtendedAttributesOwnerAndGroupAreKept)
{
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.flac"));
    ASSERT_TRUE(writeFileBytes(target, Original));
    const QByteArray native = QFile::encodeName(target);
    const QByteArray comment("from the radio");
    if (::setxattr(native.constData(), "user.xdg.comment", comment.constData(), size_t(comment.size()), 0)
        != 0) {
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes: "
                     << std::strerror(errno);
    }
    ASSERT_EQ(::setxattr(native.constData(), "user.baloo.rating", "8", 1, 0), 0);
    const bool root = ::geteuid() == 0;
    // Without a second group (and not root), the group is the one the new file gets anyway.
    const gid_t group = anotherGroup();
    if (group != 0 || root) {
        ASSERT_EQ(::chown(native.constData(), root ? 4321 : uid_t(-1), group), 0);
    }
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    struct stat before {};
    ASSERT_EQ(::stat(native.constData(), &before), 0);

    ASSERT_TRUE(FileRewrite::Apply(target, Plan().Add("new ").Copy(0, 20)));
    EXPECT_EQ(readFileBytes(target), "new " + Original);
    EXPECT_EQ(attributeOf(target, "user.xdg.comment"), comment);
    EXPECT_EQ(attributeOf(target, "user.baloo.rating"), QByteArray("8"));
    struct stat after {};
    ASSERT_EQ(::stat(native.constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "rewritten, not written in place";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// What a saver may not give the new file (another owner, a group it is not in) is said in the
// journal; the save itself goes through.
TEST(FileRewriteBeside, WhatCannotBeKeptIsSaidInTheJournal)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a file whose owner its saver cannot give";
    vlktest::JournalCapture journal;
    vlktest::TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString target = dir.file(QStringLiteral("a.flac"));
    ASSERT_TRUE(writeFileBytes(target, Original));
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
    // The saver is another user: the journal, open already, takes its lines.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(FileRewrite::Apply(target, Plan().Add("new ").Copy(0, 20)) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save goes through";
    EXPECT_EQ(readFileBytes(target), "new " + Original);
    QFile file(LogJournal()->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(file.readAll());
    for (const QString& what : {QStringLiteral("owner"), QStringLiteral("group")}) {
        const QString line = QStringLiteral("The %1 of \"%2\" could not be kept: Operation not permitted");
        EXPECT_TRUE(lines.contains(line.arg(what, target)))
            << what.toStdString() << " in:\n" << lines.toStdString();
    }
}

using FileRewrite::ApplyInPlaceWhenItFits;

// Original = "0123456789abcdefghij": the ranges stand for audio, the bytes for a tag.
TEST(FileRewriteInPlace, WritesOnlyTheBytesWhenEveryRangeStays)
{
    struct Case {
        const char* name;
        Plan plan;
        bool inPlace;
        QByteArray expected;
    };
    const Case cases[] = {
        {"tag in the middle, same size", Plan().Copy(0, 5).Add("XY").Copy(7, 13), true, "01234XY789abcdefghij"},
        {"tag at the end grows", Plan().Copy(0, 15).Add("TAIL+MORE"), true, "0123456789abcdeTAIL+MORE"},
        {"tag at the end shrinks", Plan().Copy(0, 15).Add("T"), true, "0123456789abcdeT"},
        {"tail dropped", Plan().Copy(0, 12), true, "0123456789ab"},
        {"head equal to the file, tag behind", Plan().Add("0123").Copy(4, 16).Add("!"), true,
            "0123456789abcdefghij!"},
        {"a range that moves", Plan().Add("XY").Copy(0, 20), false, "XY0123456789abcdefghij"},
        {"a tag that outgrows its room", Plan().Copy(0, 5).Add("XYZ").Copy(7, 13), false, "01234XYZ789abcdefghij"},
        {"given bytes alone", Plan().Add("new file"), false, "new file"},
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString target = dir.file(QStringLiteral("a.flac"));
        ASSERT_TRUE(writeFileBytes(target, Original));
        const ino_t before = vlktest::inodeOf(target);
        QString error;
        ASSERT_TRUE(ApplyInPlaceWhenItFits(target, c.plan, {}, {}, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(readFileBytes(target), c.expected) << c.name;
        EXPECT_EQ(vlktest::inodeOf(target) == before, c.inPlace) << c.name;
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.flac")}) << c.name;
    }
    // Apply itself always rewrites.
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.flac"));
    ASSERT_TRUE(writeFileBytes(target, Original));
    const ino_t before = vlktest::inodeOf(target);
    ASSERT_TRUE(FileRewrite::Apply(target, Plan().Copy(0, 5).Add("XY").Copy(7, 13)));
    EXPECT_NE(vlktest::inodeOf(target), before);
}

// Writing in place gives up the whole-or-nothing of the rewrite for the written bytes only: a
// write that stops part way may leave the tag half written, but the ranges (the audio) are never
// touched. A placeholder goes first and the bytes it covers last, so that between the two the
// file holds the placeholder.
TEST(FileRewriteInPlace, AFailurePartWayNeverTouchesTheRanges)
{
    const QByteArray audio(300000, 'a');
    const QByteArray oldTag = QByteArray("HEAD") + QByteArray(5000, 'o');
    const QByteArray newTag = QByteArray("HEAD") + QByteArray(5000, 'n');
    const qint64 tagAt = audio.size();
    // The header's first two bytes stay as they were: the end must have them, not the placeholder's.
    const QByteArray newHead = QByteArray("HEad") + QByteArray(5000, 'n');
    const FileRewrite::Placeholder pad{tagAt, tagAt + oldTag.size(), [](qint64, bool) { return QByteArray("PAD!"); }};
    struct Case {
        const char* name;
        QByteArray tag;
        FileRewrite::Placeholder placeholder;
        std::optional<int> failingWrite;
        bool failingSync;
        QByteArray expectedTag;
    };
    const Case cases[] = {
        {"the tag's write stores half", newTag, {}, 1, false, newTag.left(2504) + oldTag.mid(2504)},
        {"sync refused", newTag, {}, std::nullopt, true, newTag},
        {"placeholder's write fails whole", newHead, pad, 1, false, oldTag},
        {"tag behind the placeholder stores half", newHead, pad, 2, false,
            "PAD!" + newHead.mid(4, 2500) + oldTag.mid(2504)},
        {"the covered bytes' write fails whole", newHead, pad, 3, false, "PAD!" + newHead.mid(4)},
        {"placeholder not synced", newHead, pad, std::nullopt, true, "PAD!" + oldTag.mid(4)},
        {"placeholder, written whole", newHead, pad, std::nullopt, false, newHead},
        // A change inside one sector is one write that lands whole: no placeholder goes first.
        {"one sector", oldTag.left(100) + "NEW" + oldTag.mid(103), pad, std::nullopt, true,
            oldTag.left(100) + "NEW" + oldTag.mid(103)},
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString target = dir.file(QStringLiteral("a.wav"));
        ASSERT_TRUE(writeFileBytes(target, audio + oldTag + audio));
        const ino_t before = vlktest::inodeOf(target);
        int writes = 0;
        HookGuard guard([&](Step AStep) {
            if (AStep == Step::Sync)
                return !c.failingSync;
            return AStep != Step::Write || ++writes != c.failingWrite;
        });
        QString error;
        Step failedAt = Step::Create;
        const bool written = ApplyInPlaceWhenItFits(target,
            Plan().Copy(0, audio.size()).Add(c.tag).Copy(tagAt + oldTag.size(), audio.size()), {}, c.placeholder,
            &error, &failedAt);
        EXPECT_EQ(written, !c.failingWrite && !c.failingSync) << c.name;
        if (!written) {
            // Sync: every byte was written and only the last flush failed.
            EXPECT_EQ(failedAt, c.failingSync && c.expectedTag == c.tag ? Step::Sync : Step::Write) << c.name;
            EXPECT_TRUE(error.contains(QLatin1String(c.failingWrite ? "cannot write" : "to disc")))
                << c.name << ": " << error.toStdString();
        }
        const QByteArray after = readFileBytes(target);
        ASSERT_EQ(after.size(), audio.size() * 2 + oldTag.size()) << c.name;
        EXPECT_EQ(after.left(audio.size()), audio) << c.name;
        EXPECT_EQ(after.right(audio.size()), audio) << c.name;
        EXPECT_EQ(after.mid(tagAt, oldTag.size()), c.expectedTag) << c.name;
        EXPECT_EQ(vlktest::inodeOf(target), before) << c.name;
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("a.wav")}) << c.name;
    }
}

// With its old tag named, a write in place never leaves the target with that tag torn: it writes
// what lies clear of it, flushes, and switches with one change inside one sector; a plan that
// needs more of the old tag written is rewritten beside the target. Every write and flush fails in
// turn; after each failure the target holds its old tag whole, or the new file whole.
TEST(FileRewriteInPlace, AnOldTagIsNeverTornByAFailure)
{
    const QByteArray audio(300000, 'a');
    const QByteArray oldTag = QByteArray("TAG1") + QByteArray(5000, 'o');
    const QByteArray room(6000, '\0');
    const qint64 tagAt = audio.size();
    const QByteArray before = audio + oldTag + room + audio;
    const QList<std::pair<qint64, qint64>> oldTagRange{{tagAt, oldTag.size()}};
    struct Case {
        const char* name;
        Plan plan;
        bool inPlace;
    };
    // The switch: the old tag's header becomes one that skips it, the new tag is in the room.
    const QByteArray newTag = QByteArray("TAG2") + QByteArray(5500, 'n');
    const Case cases[] = {
        {"new tag over the old one", Plan().Copy(0, tagAt).Add(newTag.left(oldTag.size())).Copy(tagAt + oldTag.size(),
                                         room.size() + audio.size()),
            false},
        {"new tag in the room, then one switch",
            Plan().Copy(0, tagAt).Add("SKIP").Copy(tagAt + 4, oldTag.size() - 4).Add(newTag)
                .Copy(tagAt + oldTag.size() + newTag.size(), room.size() - newTag.size() + audio.size()),
            true},
        {"one change inside one sector", Plan().Copy(0, tagAt).Add("TAG1" + QByteArray(96, 'o') + "NEW")
                                             .Copy(tagAt + 103, oldTag.size() - 103 + room.size() + audio.size()),
            true},
        {"a shrinking tag at the end", Plan().Copy(0, tagAt).Add("TAG2"), false},
        {"two changes in the old tag", Plan().Copy(0, tagAt).Add("SKIP").Copy(tagAt + 4, 2000).Add("X")
                                           .Copy(tagAt + 2005, oldTag.size() - 2005 + room.size() + audio.size()),
            false},
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString target = dir.file(QStringLiteral("a.wv"));
        // The new file, as it is when nothing fails.
        ASSERT_TRUE(writeFileBytes(target, before));
        FileRewrite::Options options;
        options.OldTag = oldTagRange;
        const ino_t inode = vlktest::inodeOf(target);
        ASSERT_TRUE(ApplyInPlaceWhenItFits(target, c.plan, options)) << c.name;
        EXPECT_EQ(vlktest::inodeOf(target) == inode, c.inPlace) << c.name;
        const QByteArray after = readFileBytes(target);
        for (const Step step : {Step::Write, Step::Sync}) {
            for (int failing = 1;; ++failing) {
                SCOPED_TRACE(testing::Message() << c.name << (step == Step::Write ? ", write " : ", flush ") << failing);
                ASSERT_LT(failing, 10);
                ASSERT_TRUE(writeFileBytes(target, before));
                int steps = 0;
                bool written = false;
                QString error;
                Step failedAt = Step::Create;
                {
                    HookGuard guard([&](Step AStep) { return AStep != step || ++steps != failing; });
                    written = ApplyInPlaceWhenItFits(target, c.plan, options, {}, &error, &failedAt);
                }
                const QByteArray now = readFileBytes(target);
                if (written) {
                    EXPECT_EQ(now, after);
                    break;
                }
                EXPECT_TRUE(now == after || now.mid(tagAt, oldTag.size()) == oldTag)
                    << "the old tag is torn and the new file is not whole";
                if (now == after) {
                    EXPECT_TRUE(error.contains(QLatin1String("is saved, but could not be flushed to disc"))) << error.toStdString();
                }
                EXPECT_EQ(failedAt == Step::Sync, now == after && c.inPlace);
                EXPECT_EQ(now.left(audio.size()), audio);
            }
        }
    }
}

// A read-only target is rewritten as before, and comes back writable with the new bytes.
TEST(FileRewriteInPlace, TargetThatCannotBeOpenedIsRewritten)
{
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.wv"));
    ASSERT_TRUE(writeFileBytes(target, Original));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const ino_t before = vlktest::inodeOf(target);
    ASSERT_TRUE(ApplyInPlaceWhenItFits(target, Plan().Copy(0, 19).Add("!")));
    EXPECT_EQ(readFileBytes(target), QByteArray("0123456789abcdefghi!"));
    EXPECT_NE(vlktest::inodeOf(target), before);
    EXPECT_EQ(modeBits(target), 0640);

    // A refused open falls back to the rewrite, whose own create then fails: nothing changes.
    ASSERT_TRUE(writeFileBytes(target, Original));
    HookGuard guard([](Step AStep) { return AStep != Step::Create; });
    Step failedAt = Step::Write;
    EXPECT_FALSE(ApplyInPlaceWhenItFits(target, Plan().Copy(0, 19).Add("!"), {}, {}, nullptr, &failedAt));
    EXPECT_EQ(failedAt, Step::Create);
    EXPECT_EQ(readFileBytes(target), Original);
}

TEST(FileRewriteInPlace, TimeIsKeptOnlyWhenAsked)
{
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.m4a"));
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    for (const bool keep : {true, false}) {
        ASSERT_TRUE(writeFileBytes(target, Original));
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // The same bytes again: nothing needs writing, yet an unkept time is the save's.
        FileRewrite::Options options;
        options.KeepFileTime = keep;
        ASSERT_TRUE(ApplyInPlaceWhenItFits(target, Plan().Copy(0, 10).Add("abcdefghij"), options));
        EXPECT_EQ(readFileBytes(target), Original);
        EXPECT_EQ(std::abs(QFileInfo(target).lastModified().secsTo(old)) <= 2, keep) << keep;
    }
}

// A change in steps: the new tag goes where readers skip it, one byte switches to it, the old
// tag's bytes are cleared. A failure at any write or flush leaves the old tag or the new one, and
// the bytes behind both tags untouched; only a failed flush of the switch reports a saved file.
TEST(FileRewriteSteps, AFailureAtAnyStepLeavesTheOldTagOrTheNew)
{
    const QByteArray oldTag(1000, 'o');
    const QByteArray newTag(1000, 'n');
    const QByteArray audio(3000, 'a');
    const QByteArray before = "O" + QByteArray(99, '.') + oldTag + QByteArray(1000, '\0') + audio;
    const auto reads = [&](const QByteArray& AFile) {
        if (AFile.mid(2100) != audio)
            return QStringLiteral("audio damaged");
        if (AFile.at(0) == 'O' && AFile.mid(100, 1000) == oldTag)
            return QStringLiteral("old");
        if (AFile.at(0) == 'N' && AFile.mid(1100, 1000) == newTag)
            return QStringLiteral("new");
        return QStringLiteral("torn");
    };
    const QList<QList<FileRewrite::Patch>> steps = { { { 1100, newTag } }, { { 0, "N" } }, { { 100, QByteArray(1000, '\0') } } };
    const QByteArray after = "N" + QByteArray(99, '.') + QByteArray(1000, '\0') + newTag + audio;
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("a.flac"));
    ASSERT_TRUE(writeFileBytes(target, before));
    ASSERT_TRUE(FileRewrite::ApplyInSteps(target, steps, 1));
    ASSERT_EQ(readFileBytes(target), after);

    for (const Step step : { Step::Write, Step::Sync }) {
        for (int failing = 1; failing <= 3; ++failing) {
            SCOPED_TRACE(testing::Message() << (step == Step::Write ? "write " : "flush ") << failing);
            ASSERT_TRUE(writeFileBytes(target, before));
            const ino_t inode = vlktest::inodeOf(target);
            int count = 0;
            QString error;
            Step failedAt = Step::Create;
            bool saved = false;
            {
                HookGuard guard([&](Step AStep) { return AStep != step || ++count != failing; });
                saved = FileRewrite::ApplyInSteps(target, steps, 1, {}, &error, &failedAt);
            }
            const QByteArray now = readFileBytes(target);
            EXPECT_EQ(vlktest::inodeOf(target), inode);
            // Clearing the old tag is tidying up: its failure is not the save's.
            EXPECT_EQ(saved, failing == 3);
            EXPECT_EQ(reads(now), saved || (step == Step::Sync && failing == 2) ? "new" : "old");
            if (!saved) {
                EXPECT_EQ(failedAt, step == Step::Sync && failing == 2 ? Step::Sync : Step::Write);
                EXPECT_EQ(error.contains(QLatin1String("is saved, but could not be flushed to disc")),
                    failedAt == Step::Sync)
                    << error.toStdString();
            }
        }
    }
}

// What cannot be written in steps is refused before anything is written, at Create, so that the
// caller can still rewrite the file: a switch that spans two sectors or is more than one write, a
// change outside the file, a target that cannot be opened for writing.
TEST(FileRewriteSteps, WhatCannotBeWrittenInStepsTouchesNothing)
{
    struct Case {
        const char* name;
        QList<QList<FileRewrite::Patch>> steps;
        qsizetype switchAt;
        bool readOnly;
    };
    const QList<FileRewrite::Patch> fill = { { 600, QByteArray(100, 'x') } };
    const Case cases[] = {
        { "a switch across a sector's end", { fill, { { 510, "ABCD" } } }, 1, false },
        { "a switch of two writes", { fill, { { 0, "A" }, { 2, "B" } } }, 1, false },
        { "no switch", { fill }, 1, false },
        { "a change behind the end", { { { 1020, QByteArray(10, 'x') } }, { { 0, "A" } } }, 1, false },
        { "a read-only target", { fill, { { 0, "A" } } }, 1, true },
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString target = dir.file(QStringLiteral("a.flac"));
        const QByteArray before(1024, 'b');
        ASSERT_TRUE(writeFileBytes(target, before));
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
        }
        Step failedAt = Step::Write;
        QString error;
        EXPECT_FALSE(FileRewrite::ApplyInSteps(target, c.steps, c.switchAt, {}, &error, &failedAt)) << c.name;
        EXPECT_EQ(failedAt, Step::Create) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(readFileBytes(target), before) << c.name;
    }
}
