/*
 * Checks TDRVClassHelper's folder copying, folder operations, trash, file attributes, audio-disc
 * detection, file times, special folders and desktop opening against real files in a temporary
 * folder. ScopedEnvironment points HOME, XDG_DATA_HOME and PATH at that folder for one test and
 * puts the old values back when it goes out of scope, so trash and special folders land where the
 * test can look. touch builds a tree one file at a time and namesIn reads a folder back as a
 * sorted list. Each test makes its own TempDir, so none depends on the files of another.
 */
#include "foundation/DRVClassHelper.h"

#include "support/test_support.h"
#include "tests/foundation/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    // Only the first call for a name saves, so setting the same name twice still brings back the
    // value from before the test. std::optional tells an unset variable apart from one set to an
    // empty value, which the destructor must restore differently.
    void set(const char* name, const QByteArray& value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(
                name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    // Each saved name gets its old value back, or is removed if it was not set before the first
    // set call.
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// Makes the parent folders first, so a path several levels deep can be written in one call. The
// ASSERT inside a void helper ends only this helper on failure, and the calling test runs on.
void touch(const QString& path, const QByteArray& contents = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(vlktest::writeFileBytes(path, contents));
}

QStringList namesIn(const QString& folder)
{
    // Hidden entries are included and the list is sorted by name with case counting, which puts
    // B.MP3 before a.mp3.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ClassHelperFolders, CopyFolderContentsCopiesVisibleFilesWithoutOverwriting)
{
    vlktest::TempDir dir;
    const QString source = dir.file("src/");
    const QString target = dir.file("out/deeper/");
    // Names differ only in case or start with a dot, to show how the pattern and hidden files are
    // treated.
    for (const char* name :
        { "a.mp3", "B.MP3", ".hidden.mp3", "c.flac", "systemdb2007.dat", "SystemDB2007.dat" })
        touch(source + name, "new");
    // A file in a subfolder, which the first copy does not bring across.
    touch(source + "sub/d.mp3");
    touch(target + "a.mp3", "old");

    // The expected list shows that the pattern matches regardless of case, the hidden file is
    // skipped, the nested folder is not entered, the missing target folders are made and the
    // existing a.mp3 keeps its old contents.
    TDRVClassHelper::CopyFolderContents(source, target, false, "*.mp3", false);
    EXPECT_EQ(namesIn(target), QStringList({ "B.MP3", "a.mp3" }));
    EXPECT_EQ(vlktest::readFileBytes(target + "a.mp3"), "old");

    // Of the two .dat names that differ only in case, only one appears in the target afterwards.
    TDRVClassHelper::CopyFolderContents(source, target, true, "*.dat", true);
    EXPECT_EQ(namesIn(target), QStringList({ "B.MP3", "SystemDB2007.dat", "a.mp3" }));
}

TEST(ClassHelperFolders, FolderOperations)
{
    vlktest::TempDir dir;
    ScopedEnvironment env;
    // Trash goes below this data folder, so the test can find deleted items at xdg/Trash/files.
    env.set("XDG_DATA_HOME", dir.file("xdg").toLocal8Bit());
    // A file on another disc than the home folder goes to that disc's own trash: the home is put
    // beside the files, so that a temporary folder on a disc of its own (tmpfs) tests the same.
    env.set("HOME", dir.path().toLocal8Bit());
    touch(dir.file("album/a.mp3"));
    touch(dir.file("album/cd2/b.mp3"));
    touch(dir.file("target/keep.txt"));

    // A missing source and an operation name the helper does not know both fail, and neither
    // creates the target.
    EXPECT_FALSE(TDRVClassHelper::SHFile_DirOperations(
        "copy", false, true, true, false, dir.file("none"), dir.file("x")));
    EXPECT_FALSE(TDRVClassHelper::SHFile_DirOperations(
        "duplicate", false, true, true, false, dir.file("album"), dir.file("x")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("x")));

    // Into an existing folder; a second copy meets the first and gets a "Copy of" name.
    ASSERT_TRUE(TDRVClassHelper::SHFile_DirOperations(
        "copy", false, true, true, false, dir.file("album"), dir.file("target")));
    // The whole tree, subfolders included, is copied under the target with the source folder's own
    // name.
    EXPECT_TRUE(QFile::exists(dir.file("target/album/cd2/b.mp3")));
    // The operation name is matched without regard to case; the second argument asks for a new
    // name when the folder is already there.
    ASSERT_TRUE(TDRVClassHelper::SHFile_DirOperations(
        "COPY", true, true, true, false, dir.file("album"), dir.file("target")));
    EXPECT_TRUE(QFile::exists(dir.file("target/Copy of album/a.mp3")));
    // Without a new name the copies merge.
    touch(dir.file("album/new.mp3"));
    // With that argument off, the files in the existing copy stay and the new file is added beside
    // them.
    ASSERT_TRUE(TDRVClassHelper::SHFile_DirOperations(
        "COPY", false, true, true, false, dir.file("album"), dir.file("target")));
    EXPECT_EQ(namesIn(dir.file("target/album")), QStringList({ "a.mp3", "cd2", "new.mp3" }));

    ASSERT_TRUE(TDRVClassHelper::SHFile_DirOperations(
        "Rename", false, true, true, false, dir.file("album"), dir.file("renamed")));
    EXPECT_TRUE(QFile::exists(dir.file("renamed/cd2/b.mp3")));
    // Renaming onto a folder that already exists fails.
    EXPECT_FALSE(TDRVClassHelper::SHFile_DirOperations(
        "RENAME", false, true, true, false, dir.file("renamed"), dir.file("target")));

    // InternalMoveDir leaves nothing at the old path.
    ASSERT_TRUE(TDRVClassHelper::InternalMoveDir(dir.file("renamed"), dir.file("moved")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("renamed")));
    EXPECT_TRUE(QFile::exists(dir.file("moved/a.mp3")));

    // Delete takes an empty target and moves the folder into the trash rather than removing it, as
    // the next two checks show.
    ASSERT_TRUE(
        TDRVClassHelper::SHFile_DirOperations("delete", false, true, true, false, dir.file("moved"), ""));
    EXPECT_FALSE(QFileInfo::exists(dir.file("moved")));
    EXPECT_TRUE(QFile::exists(dir.file("xdg/Trash/files/moved/a.mp3")));
}

TEST(ClassHelperFolders, RecycleBin)
{
    vlktest::TempDir dir;
    ScopedEnvironment env;
    env.set("XDG_DATA_HOME", dir.file("xdg").toLocal8Bit());
    env.set("HOME", dir.path().toLocal8Bit()); // as above
    touch(dir.file("a.mp3"));
    touch(dir.file("b.mp3"));
    touch(dir.file("c.mp3"));
    // A missing file reports false; the list form has no result and passes over the missing entry
    // while moving the others.
    EXPECT_FALSE(TDRVClassHelper::DeleteFileToRecycleBin(dir.file("missing.mp3")));
    EXPECT_TRUE(TDRVClassHelper::DeleteFileToRecycleBin(dir.file("a.mp3")));
    TDRVClassHelper::DeleteFileListToRecycleBin(
        { dir.file("b.mp3"), dir.file("c.mp3"), dir.file("missing.mp3") });
    EXPECT_TRUE(QDir(dir.path()).entryList({ "*.mp3" }, QDir::Files).isEmpty());
    EXPECT_EQ(namesIn(dir.file("xdg/Trash/files")), QStringList({ "a.mp3", "b.mp3", "c.mp3" }));
}

TEST(ClassHelperFolders, NoTrashMeansNothingIsMoved)
{
    vlktest::TempDir dir;
    touch(dir.file("blocker"));
    ScopedEnvironment env;
    // A data folder below a plain file can never be made.
    env.set("XDG_DATA_HOME", dir.file("blocker/share").toLocal8Bit());
    touch(dir.file("a.mp3"));
    touch(dir.file("album/b.mp3"));
    // With no trash folder to move into, deleting fails and leaves both the file and the folder in
    // place.
    EXPECT_FALSE(TDRVClassHelper::DeleteFileToRecycleBin(dir.file("a.mp3")));
    EXPECT_FALSE(
        TDRVClassHelper::SHFile_DirOperations("DELETE", false, true, true, false, dir.file("album"), ""));
    EXPECT_TRUE(QFile::exists(dir.file("a.mp3")));
    EXPECT_TRUE(QFile::exists(dir.file("album/b.mp3")));
}

TEST(ClassHelperFolders, AttributesDrivesAndAudioDiscs)
{
    vlktest::TempDir dir;
    touch(dir.file("w.mp3"));
    touch(dir.file("r.mp3"));
    // Only read bits, so the owner cannot write; a missing file counts as read-only as well.
    ASSERT_TRUE(QFile::setPermissions(dir.file("r.mp3"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_FALSE(TDRVClassHelper::IsReadOnly(dir.file("w.mp3")));
    EXPECT_TRUE(TDRVClassHelper::IsReadOnly(dir.file("r.mp3")));
    EXPECT_TRUE(TDRVClassHelper::IsReadOnly(dir.file("missing.mp3")));

    // A local temporary folder is neither; a missing path is judged by the folder it would be in.
    EXPECT_FALSE(TDRVClassHelper::IsRemoteDrive(dir.file("missing/deeper.mp3")));
    EXPECT_FALSE(TDRVClassHelper::IsRemovableDrive(dir.file("w.mp3")));

    const QString disc = dir.file("disc/");
    EXPECT_FALSE(TDRVClassHelper::IsAudioCD(disc));
    // A RIFF header whose form type is CDDA makes the folder an audio disc; the explicit length of
    // 16 keeps the bytes after the NULs, which a plain C string would cut off.
    touch(disc + "track01.cda", QByteArray("RIFF\x2C\0\0\0CDDAfmt ", 16));
    EXPECT_TRUE(TDRVClassHelper::IsAudioCD(disc));
    // A WAVE form, or a file too short to hold a form type, is not enough.
    touch(disc + "track01.cda", "RIFF\x2C\0\0\0WAVE");
    EXPECT_FALSE(TDRVClassHelper::IsAudioCD(disc));
    touch(disc + "track01.cda", "RIFF");
    EXPECT_FALSE(TDRVClassHelper::IsAudioCD(disc));
}

TEST(ClassHelperFolders, FileTimes)
{
    vlktest::TempDir dir;
    touch(dir.file("t.mp3"));
    // Nine tenths of a second past an odd second, to show how the time read back is rounded.
    const QDateTime when(QDate(2020, 2, 29), QTime(23, 59, 59, 900), Qt::LocalTime);
    {
        QFile f(dir.file("t.mp3"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // setFileTime needs the file to be open.
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // The time comes back on an even second, 59.9 going down to 58, as in whole two-second steps.
    EXPECT_EQ(oleDateToDateTime(TDRVClassHelper::FileLastModified(dir.file("t.mp3"))),
        QDateTime(QDate(2020, 2, 29), QTime(23, 59, 58), Qt::LocalTime));
    const double now = dateTimeToOleDate(QDateTime::currentDateTime());
    // A missing path and a folder both give roughly the present time; the tolerance is five
    // seconds written in days.
    EXPECT_NEAR(TDRVClassHelper::FileLastModified(dir.file("missing")), now, 1.0 / 86400 * 5);
    EXPECT_NEAR(TDRVClassHelper::FileLastModified(dir.path()), now, 1.0 / 86400 * 5);

    // Packs a date and time the way a 32-bit DOS file stamp does: year offset, month and day in
    // the high half, hour, minute and halved seconds in the low half, so 26 seconds is stored as
    // 13.
    const auto dos = [](int y, int mo, int d, int h, int mi, int s) {
        return int(
            (quint32(((y - 1980) << 9) | (mo << 5) | d) << 16) | quint32((h << 11) | (mi << 5) | (s / 2)));
    };
    const QLocale locale = QLocale::system();
    const QString day = locale.toString(QDate(2021, 6, 15), QLocale::ShortFormat);
    // A time of day follows the locale's short date after a space; the checks look only for the
    // minutes, since the hour layout varies with the locale.
    const QString withTime = TDRVClassHelper::GetFileAgeString(dos(2021, 6, 15, 13, 45, 26));
    EXPECT_TRUE(withTime.startsWith(day + ' ')) << withTime.toStdString();
    EXPECT_TRUE(withTime.contains("45")) << withTime.toStdString();
    EXPECT_FALSE(withTime.contains("UTC")) << "no time-zone name";
    // Midnight shows the date alone; zero and a month of 13 give empty text.
    EXPECT_EQ(TDRVClassHelper::GetFileAgeString(dos(2021, 6, 15, 0, 0, 0)), day);
    EXPECT_EQ(TDRVClassHelper::GetFileAgeString(0), "");
    EXPECT_EQ(TDRVClassHelper::GetFileAgeString(dos(2021, 13, 40, 0, 0, 0)), "");
}

TEST(ClassHelperFolders, SpecialFoldersOfTheUser)
{
    vlktest::TempDir home;
    ScopedEnvironment env;
    env.set("HOME", home.path().toLocal8Bit());
    env.set("XDG_CONFIG_HOME", home.file(".config").toLocal8Bit());
    env.set("XDG_DATA_HOME", home.file(".local/share").toLocal8Bit());

    // Each folder path ends in a slash; the program and shared folders are fixed system paths, not
    // taken from HOME.
    EXPECT_EQ(TDRVClassHelper::DesktopPath(), home.file("Desktop/"));
    EXPECT_EQ(TDRVClassHelper::MyDocumentsPath(), home.file("Documents/"));
    EXPECT_EQ(TDRVClassHelper::ProgramFilesPath(), "/usr/");
    EXPECT_EQ(TDRVClassHelper::GetCommonFilesPath(), "/usr/share/");
    EXPECT_EQ(TDRVClassHelper::MyMusicVLZPath(), home.file("Music/Velkin Archivist 7/"));
    // Asking for the music folder path also makes that folder.
    EXPECT_TRUE(QFileInfo(home.file("Music/Velkin Archivist 7")).isDir());
    EXPECT_EQ(TDRVClassHelper::DesktopName(), "Desktop");
    EXPECT_EQ(TDRVClassHelper::MyDocumentsName(), "Documents");
    EXPECT_FALSE(TDRVClassHelper::GetMyComputerName().isEmpty());
    EXPECT_FALSE(TDRVClassHelper::ShowProperties(0, home.path()));
}

TEST(ClassHelperFolders, ExecuteAppOpensWithTheDesktopsProgram)
{
    vlktest::TempDir dir;
    const QString record = dir.file("opened.txt");
    const QString opener = dir.file("bin/xdg-open");
    // The shell creates a file before it writes into it: the record is renamed into place when whole.
    touch(opener,
        QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toLocal8Bit());
    ASSERT_TRUE(QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ScopedEnvironment env;
    // The fake opener comes first on PATH, so it is run in place of any other of that name.
    env.set("PATH", dir.file("bin").toLocal8Bit() + ':' + qgetenv("PATH"));

    TDRVClassHelper::ExecuteApp(dir.file("song one.mp3"));
    // ExecuteApp may return before the opener has run, so the test polls for its record.
    ASSERT_TRUE(vlktest::waitUntil([&record] { return QFile::exists(record); })) << "the opener never ran";
    // The file name with a space arrives as one argument.
    EXPECT_EQ(vlktest::readFileBytes(record), dir.file("song one.mp3").toLocal8Bit());
}

} // namespace
