/*
 * Checks TVLKGlobal, the program-wide context, inside the private world that UserFolders builds.
 * The tests cover the per-user and program folders, copying of factory templates, start-up that
 * needs the reference language file, the journal that ApplicationLifetime writes, the labeling
 * stylesheet built from the MP3AXSL strings, the temporary folders and unique names, stored dialog
 * sizes, natural string order, fixed addresses, shell operations and file version parts. Hooks
 * such as the plugin host factory and the URL opener are global, so each test that sets one resets
 * it to nullptr.
 */
#include "foundation/VLKGlobal.h"

#include "UserFolders.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/FileVersion.h"
#include "foundation/Logger.h"
#include "foundation/MSXMLHelper.h"
#include "foundation/PluginController.h"
#include "foundation/VLKException.h"
#include "foundation/VLKSession.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

namespace {

// A FormGeometry that only keeps width, height and maximized in fields and counts centreOnScreen
// calls, so a test can read what TVLKGlobal set.
class FakeDialog : public FormGeometry {
public:
    QString formName() const override { return QStringLiteral("TestDialog"); }
    bool isSizeable() const override { return sizeable; }
    bool isMaximized() const override { return maximized; }
    int formWidth() const override { return width; }
    int formHeight() const override { return height; }
    void setFormWidth(int w) override { width = w; }
    void setFormHeight(int h) override { height = h; }
    void setMaximized(bool m) override { maximized = m; }
    void centreOnScreen() override { ++centred; }

    bool sizeable = true;
    bool maximized = false;
    int width = 300;
    int height = 200;
    int centred = 0;
};

// Overwrites the copied native.xml with a minimal language file and splices the given text into
// its categories. A failed ASSERT here returns only from this helper.
void writeNative(const UserFolders& folders, const char* mp3axsl)
{
    ASSERT_TRUE(vlktest::writeFileBytes(folders.nativeFile(),
        QByteArray("<language><metadata><name>English</name><author>a</author><language>English</language>"
                   "<modified>m</modified></metadata><forms/><categories>")
            + mp3axsl + "</categories></language>"));
}

} // namespace

TEST(VLKGlobal, WellKnownFoldersAndFilesLieInThePerUserFolder)
{
    UserFolders folders;
    const QString base = folders.userBase();
    // Passing true stops at the vendor folder; the default adds the product folder.
    EXPECT_EQ(TVLKGlobal::GetUserBasePath(true), folders.root() + QStringLiteral("/home/Dravonic Software/"));
    EXPECT_EQ(TVLKGlobal::GetUserBasePath(), base);
    EXPECT_EQ(TVLKGlobal::GetCommonBasePath(), folders.commonBase());
    EXPECT_EQ(TVLKGlobal::GetLogsFolder(), base + QStringLiteral("logs/"));
    // Asking for the logs folder also creates it.
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("logs")).isDir());
    // GetJournalFolder gives the same folder without the trailing slash.
    EXPECT_EQ(GetJournalFolder() + QLatin1Char('/'), TVLKGlobal::GetLogsFolder());
    EXPECT_EQ(TVLKGlobal::GetTemplatePath(), base + QStringLiteral("Templates/"));
    EXPECT_EQ(TVLKGlobal::OptionsFilename(), base + QStringLiteral("Options.dat"));
    EXPECT_EQ(TVLKGlobal::ColumnsFilename(), base + QStringLiteral("vlk-columns.dat"));
    EXPECT_EQ(TVLKGlobal::GetContentManagerFile(), base + QStringLiteral("content-cache.xml"));
    EXPECT_EQ(TVLKGlobal::ExtractFN2TFilename(), base + QStringLiteral("Templates/ExtractDataSettings.xml"));
    EXPECT_EQ(TVLKGlobal::FN2TFilename(), base + QStringLiteral("Templates/FilenameToTagSettings.xml"));
    // The encoder, language and plugin folders hang off the program folder set by UserFolders.
    EXPECT_EQ(TVLKGlobal::GetEncoderPaths(), folders.programFolder() + QStringLiteral("Encoders/"));
    EXPECT_EQ(TVLKGlobal::GetLanguagePath(), folders.programFolder() + QStringLiteral("Languages/"));
    EXPECT_EQ(TVLKGlobal::GetPluginsPath(), folders.programFolder() + QStringLiteral("Plugins/"));
}

TEST(VLKGlobal, FactoryTemplatesAreCopiedWithoutOverwriting)
{
    UserFolders folders;
    const QString factory = folders.commonBase() + QStringLiteral("Templates/");
    ASSERT_TRUE(QDir().mkpath(factory + QStringLiteral("sub")));
    ASSERT_TRUE(vlktest::writeFileBytes(factory + QStringLiteral("mpega.xsl"), "factory"));
    ASSERT_TRUE(vlktest::writeFileBytes(factory + QStringLiteral("sub/x.xml"), "factory x"));
    ASSERT_TRUE(vlktest::writeFileBytes(factory + QStringLiteral("empty.xml"), QByteArray()));
    const QString user = folders.userBase() + QStringLiteral("Templates/");

    // The first GetUserBasePath copies the common Templates tree, subfolders included, into the
    // user's Templates folder.
    TVLKGlobal::GetUserBasePath();
    EXPECT_EQ(vlktest::readFileBytes(user + QStringLiteral("mpega.xsl")), QByteArray("factory"));
    EXPECT_EQ(vlktest::readFileBytes(user + QStringLiteral("sub/x.xml")), QByteArray("factory x"));
    // A zero-length factory file is not copied.
    EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("empty.xml")));

    ASSERT_TRUE(vlktest::writeFileBytes(user + QStringLiteral("mpega.xsl"), "mine"));
    ASSERT_TRUE(QFile::remove(user + QStringLiteral("sub/x.xml")));
    // A second copy leaves the user's changed file alone and brings back only the removed one.
    TVLKGlobal::CopyFactoryTemplates();
    EXPECT_EQ(vlktest::readFileBytes(user + QStringLiteral("mpega.xsl")), QByteArray("mine"));
    EXPECT_EQ(vlktest::readFileBytes(user + QStringLiteral("sub/x.xml")), QByteArray("factory x"));
}

TEST(VLKGlobal, WithoutTheReferenceLanguageFileNothingStarts)
{
    UserFolders folders;
    ASSERT_TRUE(QFile::remove(folders.nativeFile()));
    try {
        // Building the context needs native.xml, so this constructor is expected to throw.
        ApplicationLifetime run;
        FAIL() << "the context was made";
    } catch (const EVLKException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File not found: ") + folders.nativeFile());
    }
    // After the failure the global context stays null and the journal is closed.
    EXPECT_EQ(VLKGlobal, nullptr);
    EXPECT_EQ(LogJournal(), nullptr);
    QStringList journals = QDir(folders.userBase() + QStringLiteral("logs")).entryList(QDir::Files);
    ASSERT_EQ(journals.size(), 1);
    const QString text = QString::fromUtf8(
        vlktest::readFileBytes(folders.userBase() + QStringLiteral("logs/") + journals[0]));
    // Even a failed start leaves one journal file, whose last line records exit code 1.
    EXPECT_TRUE(text.endsWith(QStringLiteral("[System ] Process terminated with exit code 1\r\n")));
}

TEST(VLKGlobal, ARunStartsInOrderAndSavesItsSettingsAtTheEnd)
{
    UserFolders folders;
    QString journal;
    {
        ApplicationLifetime run;
        ASSERT_NE(VLKGlobal, nullptr);
        journal = LogJournal()->fileName();
        EXPECT_TRUE(VLKGlobal->TM()->Loaded());
        // Only the last segment of the FLAC path is checked, so the test does not depend on where
        // the tool lies.
        EXPECT_EQ(VLKGlobal->Session()->FLACPath().section(QLatin1Char('/'), -1), QStringLiteral("flac"));
        EXPECT_FALSE(VLKGlobal->NeedsRestart());
        EXPECT_EQ(VLKGlobal->PluginController(), nullptr);
        VLKGlobal->InitializePlugins();
        // Without a factory, InitializePlugins makes no controller.
        EXPECT_EQ(VLKGlobal->PluginController(), nullptr) << "no host without a factory";
        TVLKGlobal::SetPluginHostFactory([](const QString& folder) {
            struct Host : PluginHost {
                QString folder;
                QString Directory() const override { return folder; }
                int PluginCount() const override { return 0; }
            };
            auto host = std::make_unique<Host>();
            host->folder = folder;
            return host;
        });
        VLKGlobal->InitializePlugins();
        // The factory is reset at once so later tests get no host; the controller made with it
        // stays.
        TVLKGlobal::SetPluginHostFactory(nullptr);
        ASSERT_NE(VLKGlobal->PluginController(), nullptr);
        EXPECT_EQ(
            VLKGlobal->PluginController()->Directory(), folders.programFolder() + QStringLiteral("Plugins/"));
        EXPECT_EQ(VLKGlobal->PluginController()->PluginCount(), 0);
        VLKGlobal->Reg()->SetString(QStringLiteral("ProxyUser"), QStringLiteral("someone"));
        // This code appears in the journal's last line.
        run.setExitCode(4);
    }
    // Leaving the scope saves the settings to Options.dat and clears the global context.
    EXPECT_EQ(VLKGlobal, nullptr);
    TACRegistryUnit reg;
    reg.LoadSettings(folders.userBase() + QStringLiteral("Options.dat"));
    EXPECT_EQ(reg.GetString(QStringLiteral("ProxyUser")), QStringLiteral("someone"));

    QStringList lines = QString::fromUtf8(vlktest::readFileBytes(journal))
                            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.mid(21);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[Start  ] Process \"")));
    EXPECT_EQ(lines[1], QStringLiteral("[Info   ] Native: ") + folders.nativeFile());
    // No user language file is configured, so this line ends after the colon.
    EXPECT_EQ(lines[2], QStringLiteral("[Info   ] LanguageFile: "));
    EXPECT_EQ(lines[3], QStringLiteral("[Info   ] Before load native"));
    EXPECT_EQ(lines[4], QStringLiteral("[Info   ] After load native"));
    EXPECT_EQ(lines[5], QStringLiteral("[System ] Process terminated with exit code 4"));
}

TEST(VLKGlobal, LabelingStylesheetHoldsTheEscapedLabelsInOrder)
{
    UserFolders folders;
    writeNative(
        folders, "<c name=\"MP3AXSL\"><s>Bitrate</s><s>R&amp;B &lt;live&gt;</s><s>Caf\xC3\xA9</s></c>");
    TVLKGlobal context;
    const QString file = folders.userBase() + QStringLiteral("Templates/labeling.xsl");
    const QByteArray bytes = vlktest::readFileBytes(file);
    // The file starts with a UTF-8 byte order mark, which is cut off before decoding.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // Seven pieces: six CRLF-ended lines and the empty piece after the final CRLF.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                       "xmlns:color=\"")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\" version=\"1.0\">")));
    // Labels become variables numbered T_001, T_002, and so on, in the order of their s elements.
    EXPECT_EQ(lines[2], QStringLiteral("<xsl:variable name=\"T_001\">Bitrate</xsl:variable>"));
    EXPECT_EQ(lines[3], QStringLiteral("<xsl:variable name=\"T_002\">R&amp;B &lt;live&gt;</xsl:variable>"));
    EXPECT_EQ(lines[4], QStringLiteral("<xsl:variable name=\"T_003\">Caf\u00e9</xsl:variable>"));
    EXPECT_EQ(lines[5], QStringLiteral("</xsl:stylesheet>"));
    EXPECT_EQ(lines[6], QString());

    auto doc = TMSXMLHelper::NewXMLDoc(false);
    // The written file must also load as XML and compile as a stylesheet, and the escaped value
    // reads back unescaped.
    ASSERT_TRUE(doc->load(file)) << doc->parseError().toStdString();
    auto xslt = TMSXMLHelper::NewXSLTemplate();
    EXPECT_TRUE(xslt->setStylesheet(*doc)) << xslt->errorText().toStdString();
    EXPECT_EQ(
        doc->selectSingleNode(QStringLiteral("//*[@name='T_002']")).text(), QStringLiteral("R&B <live>"));
}

TEST(VLKGlobal, TheLabelingStylesheetIsWrittenOnlyWhenItsLabelsChanged)
{
    UserFolders folders;
    writeNative(folders, "<c name=\"MP3AXSL\"><s>Bitrate</s></c>");
    const QString file = folders.userBase() + QStringLiteral("Templates/labeling.xsl");
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    // Sets the file's modification time three days back. Opening it ReadWrite does not truncate
    // it.
    auto touchOld = [&] {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    };
    auto modified = [&] { return QFileInfo(file).fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch(); };
    { TVLKGlobal first; }
    touchOld();
    { TVLKGlobal same; }
    // Unchanged labels leave the modification time alone, so the file was not rewritten.
    EXPECT_EQ(modified(), old.toSecsSinceEpoch()) << "the same labels rewrote the file";

    writeNative(folders, "<c name=\"MP3AXSL\"><s>Bit rate</s></c>");
    { TVLKGlobal changed; }
    EXPECT_NE(modified(), old.toSecsSinceEpoch());
    EXPECT_TRUE(vlktest::readFileBytes(file).contains("Bit rate"));

    // A file that only begins with the stylesheet, or is damaged, is written again.
    const QByteArray whole = vlktest::readFileBytes(file);
    // A file with extra bytes at the end, one that is one byte short, and an empty one are each
    // rewritten to exactly the expected content.
    for (const QByteArray& bytes : { whole + "tail", whole.left(whole.size() - 1), QByteArray() }) {
        vlktest::writeFileBytes(file, bytes);
        { TVLKGlobal again; }
        EXPECT_EQ(vlktest::readFileBytes(file), whole);
    }
}

TEST(VLKGlobal, AnEmptyLabelCategoryGivesThreeLines)
{
    // An MP3AXSL category with no strings and no category at all both give three lines: the
    // declaration, the opening tag and the closing tag.
    for (const char* categories : { "<c name=\"MP3AXSL\"/>", "" }) {
        UserFolders folders;
        writeNative(folders, categories);
        TVLKGlobal context;
        const QByteArray bytes
            = vlktest::readFileBytes(folders.userBase() + QStringLiteral("Templates/labeling.xsl"));
        // The three bytes of the byte order mark are skipped before counting CRLFs.
        EXPECT_EQ(QString::fromUtf8(bytes.mid(3)).count(QStringLiteral("\r\n")), 3) << categories;
    }
}

TEST(VLKGlobal, TheTemporaryFolderIsTheSettingWithASeparator)
{
    UserFolders folders;
    TVLKGlobal context;
    TACRegistryUnit* reg = context.Reg();
    const struct {
        const char* stored;
        QString expected;
    } cases[] = {
        { "", TACRegistryUnit::SystemTempPath() },
        { "   ", TACRegistryUnit::SystemTempPath() },
        { "/var/tmp/vlk", QStringLiteral("/var/tmp/vlk/") },
        { "/var/tmp/vlk/", QStringLiteral("/var/tmp/vlk/") },
    };
    for (const auto& c : cases) {
        reg->SetString(QStringLiteral("AS_TempPath"), QString::fromLatin1(c.stored));
        EXPECT_EQ(context.GetTempPath(), c.expected) << c.stored;
    }
}

// cleanPath removes a trailing slash, so absolutePath gives the parent folder: "/a/b/" becomes
// "/a/b" and then "/a".
QString parentOf(const QString& AFolder)
{
    return QFileInfo(QDir::cleanPath(AFolder)).absolutePath();
}

// Every temporary name lies in one folder of this run, private to the user, inside the
// configured temporary folder; what others keep beside it is never touched, and the folder goes
// with the context.
TEST(VLKGlobal, TemporaryNamesLieInThisRunsPrivateFolder)
{
    UserFolders folders;
    vlktest::TempDir shared;
    // Files that look like the program's own temporary names, placed beside the private folder;
    // none of them may be touched.
    const QStringList others = { QStringLiteral("prop_x.jpg"), QStringLiteral("te_other.txt"),
        QStringLiteral("x.ID32"), QStringLiteral("{00000000-0000-0000-0000-000000000000}.ID31") };
    for (const QString& name : others)
        ASSERT_TRUE(vlktest::writeFileBytes(shared.file(name), "someone else's"));
    QString folder;
    {
        ApplicationLifetime run;
        TVLKGlobal& context = *VLKGlobal;
        context.Reg()->SetString(QStringLiteral("AS_TempPath"), shared.path());
        folder = context.GetPrivateTempPath();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_EQ(parentOf(folder), QDir::cleanPath(shared.path()));
        EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // Only the owner may read, write or enter the private folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(context.GetPrivateTempPath(), folder) << "one folder for the whole run";

        // An upper-case GUID in braces, as in the cache names of the file list.
        const QString guid = QStringLiteral("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
        const struct {
            QString name;
            QString pattern;
        } names[] = {
            { context.GetUniqueID32Filename(), guid + QStringLiteral("\\.ID32") },
            { context.GetUniqueID31Filename(), guid + QStringLiteral("\\.ID31") },
            { context.GetUniqueLyrics3Filename(), guid + QStringLiteral("\\.L32") },
            { context.GetUniquePictureFilename(QStringLiteral("jpg"), QStringLiteral("prop_")),
                QStringLiteral("prop_") + guid + QStringLiteral("\\.jpg") },
            { context.GetUniquePictureFilename(QStringLiteral("png"), QStringLiteral("te_")),
                QStringLiteral("te_") + guid + QStringLiteral("\\.png") },
        };
        for (const auto& n : names)
            EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(folder) + n.pattern
                            + QLatin1Char('$'))
                            .match(n.name)
                            .hasMatch())
                << n.name.toStdString();
        // Each call makes a new name.
        EXPECT_NE(context.GetUniqueID32Filename(), context.GetUniqueID32Filename());

        // Emptying removes only our folder; the next name makes a fresh one.
        ASSERT_TRUE(vlktest::writeFileBytes(context.GetUniqueID32Filename(), "cache"));
        // Removes the private folder with the file written into it; the next GetPrivateTempPath
        // makes a new folder with a different name.
        context.DeletePrivateTempFiles();
        EXPECT_FALSE(QFileInfo::exists(folder));
        const QString next = context.GetPrivateTempPath();
        EXPECT_TRUE(QFileInfo(next).isDir());
        EXPECT_NE(next, folder);
        folder = next;
        ASSERT_TRUE(vlktest::writeFileBytes(context.GetUniqueID31Filename(), "cache"));

        // Removed from outside while the program runs: made again, not written into the void.
        QDir(folder).removeRecursively();
        EXPECT_TRUE(QFileInfo(context.GetPrivateTempPath()).isDir());
        folder = context.GetPrivateTempPath();
    }
    // Ending ApplicationLifetime removes the private folder and leaves exactly the four other
    // files.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder goes with the context";
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(shared.file(name))) << name.toStdString();
    QDir sharedDir(shared.path());
    EXPECT_EQ(sharedDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), others.size());
}

// Another temporary folder chosen while the program runs is used from the next temporary name on;
// files already made in the earlier private folder stay until the private folders are removed.
TEST(VLKGlobal, ATemporaryFolderChosenWhileRunningIsUsedForTheNextNames)
{
    UserFolders folders;
    vlktest::TempDir first;
    vlktest::TempDir second;
    ApplicationLifetime run;
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_TempPath"), first.path());
    // GetPrivateTempPath is static and reads the setting at each call.
    const QString earlier = TVLKGlobal::GetPrivateTempPath();
    EXPECT_EQ(parentOf(earlier), QDir::cleanPath(first.path()));
    const QString cache = VLKGlobal->GetUniqueID32Filename();
    ASSERT_TRUE(vlktest::writeFileBytes(cache, "in use"));

    VLKGlobal->Reg()->SetString(QStringLiteral("AS_TempPath"), second.path());
    const QString later = TVLKGlobal::GetPrivateTempPath();
    EXPECT_EQ(parentOf(later), QDir::cleanPath(second.path()));
    EXPECT_TRUE(VLKGlobal->GetUniqueID31Filename().startsWith(later));
    // Changing the setting leaves a file made in the earlier folder in place.
    EXPECT_EQ(vlktest::readFileBytes(cache), "in use");

    // One call removes both private folders, the earlier and the later.
    TVLKGlobal::DeletePrivateTempFiles();
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_FALSE(QFileInfo::exists(later));
}

// A temporary folder that does not exist or cannot be written: the private folder is made in the
// system's temporary folder instead, and the names never lie in the working folder.
TEST(VLKGlobal, AnUnusableTemporaryFolderFallsBackToTheSystemOne)
{
    UserFolders folders;
    vlktest::TempDir shared;
    ApplicationLifetime run;
    VLKGlobal->Reg()->SetString(QStringLiteral("AS_TempPath"), shared.file(QStringLiteral("missing")));
    const QString folder = TVLKGlobal::GetPrivateTempPath();
    ASSERT_FALSE(folder.isEmpty());
    // The configured folder does not exist, so the private folder goes under the system's
    // temporary folder.
    EXPECT_EQ(parentOf(folder), QDir::cleanPath(TACRegistryUnit::SystemTempPath()));
    EXPECT_TRUE(VLKGlobal->GetUniqueID32Filename().startsWith(folder));
    // The fallback does not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(shared.file(QStringLiteral("missing"))));
}

TEST(VLKGlobal, DialogSizesAreRememberedUnderTheDialogName)
{
    UserFolders folders;
    TVLKGlobal context;
    TACRegistryUnit* reg = context.Reg();
    const QString key = QStringLiteral("TestDialog");

    // Maximised with nothing stored yet: the normal size, never "0|0|1|".
    FakeDialog dialog;
    dialog.maximized = true;
    // With nothing stored yet, a maximised dialog stores its current size, 300 by 200, with the
    // flag 1.
    context.StoreFormDimensions(dialog);
    EXPECT_EQ(reg->GetString(key), QStringLiteral("300|200|1|"));

    dialog = FakeDialog();
    dialog.width = 640;
    dialog.height = 480;
    context.StoreFormDimensions(dialog);
    // Stored as "width|height|maximised|", with 1 or 0 for the flag.
    EXPECT_EQ(reg->GetString(key), QStringLiteral("640|480|0|"));
    dialog.maximized = true;
    dialog.width = 700;
    context.StoreFormDimensions(dialog);
    // While maximised, the current width 700 is stored with the flag 1.
    EXPECT_EQ(reg->GetString(key), QStringLiteral("700|480|1|"));

    const struct {
        const char* stored;
        bool sizeable;
        int width, height;
        bool maximized;
    } restores[] = {
        { "640|480|1|", true, 640, 480, true }, { "640|480|0|", true, 640, 480, false },
        { "0|-5|1|", true, 300, 200, true }, // no size of 0 or less
        { "abc|480|", true, 300, 480, false }, { "800|600|x|", true, 800, 600, false },
        { "800|600|1|", false, 300, 200, false }, // not sizeable: only centred
    };
    for (const auto& r : restores) {
        reg->SetString(key, QString::fromLatin1(r.stored));
        FakeDialog d;
        d.sizeable = r.sizeable;
        context.SetFormDimensions(d);
        EXPECT_EQ(d.width, r.width) << r.stored;
        EXPECT_EQ(d.height, r.height) << r.stored;
        EXPECT_EQ(d.maximized, r.maximized) << r.stored;
        EXPECT_EQ(d.centred, 1) << r.stored;
    }
    reg->SetString(key, QString());
    FakeDialog unsized;
    // With an empty setting the dialog is still centred and keeps its size.
    context.SetFormDimensions(unsized);
    EXPECT_EQ(unsized.centred, 1);
    EXPECT_EQ(unsized.width, 300);
}

TEST(VLKGlobal, NamesCompareInNaturalOrder)
{
    UserFolders folders;
    TVLKGlobal context;
    // Numbers inside names compare by value, so 2 sorts before 10.
    EXPECT_LT(context.CompareString(QStringLiteral("Track 2.mp3"), QStringLiteral("Track 10.mp3")), 0);
    EXPECT_GT(context.CompareString(QStringLiteral("b"), QStringLiteral("A")), 0);
    EXPECT_EQ(context.CompareString(QStringLiteral("same"), QStringLiteral("same")), 0);
}

TEST(VLKGlobal, AddressesHaveTheirFixedPathsAndQueries)
{
    // Four dotted numbers with the build padded to at least four digits, as the 0077 in the
    // FileVersion test shows.
    const QString version = QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d{4,}");
    EXPECT_FALSE(TVLKGlobal::GetBaseURL().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(TVLKGlobal::GetBaseURL())
        + QStringLiteral("/application_check_updates\\.php\\?vlz_version=") + version
        + QStringLiteral("&custom_build_id=1&product_version_state_id=1&product_id=10$"))
                    .match(TVLKGlobal::GetUpdatesURL())
                    .hasMatch())
        << TVLKGlobal::GetUpdatesURL().toStdString();
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("/\\?utm_source=velkin-audio-diradudo&utm_medium=software&utm_content=") + version
        + QStringLiteral("&utm_campaign=Velkin-Audio-Diradudo$"))
                    .match(TVLKGlobal::GetAppSiteURL())
                    .hasMatch());
    EXPECT_TRUE(
        TVLKGlobal::GetDownloadURL().endsWith(QStringLiteral("/products/velkin-audio-diradudo.aspx")));
    EXPECT_TRUE(TVLKGlobal::GetDiscountURL().endsWith(
        QStringLiteral("/vlk-landing.html?utm_source=velkin-audio-diradudo&utm_medium=software&utm_content=%s"
                       "&utm_campaign=Velkin-Audio-Diradudo")));
}

TEST(VLKGlobal, ShellOperationsOpenAddressesDocumentsAndPrograms)
{
    vlktest::TempDir dir;
    QList<QUrl> opened;
    // Every address, document and folder goes to this opener rather than to the desktop, so the
    // test can record them.
    TVLKGlobal::SetUrlOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const QString document = dir.file(QStringLiteral("report.html"));
    ASSERT_TRUE(vlktest::writeFileBytes(document, "<html/>"));
    const QString program = dir.file(QStringLiteral("installer.sh"));
    const QString marker = dir.file(QStringLiteral("ran"));
    // Renamed into place when whole: the shell creates a file before it writes into it.
    const QByteArray part = marker.toUtf8() + ".part";
    // The script writes its arguments into the marker file.
    ASSERT_TRUE(vlktest::writeFileBytes(
        program, "#!/bin/sh\necho \"$@\" > '" + part + "' && mv '" + part + "' '" + marker.toUtf8() + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The scheme is written in capitals and the arguments are ignored; QUrl gives the scheme back
    // in lower case.
    TVLKGlobal::ExecuteDocument(QStringLiteral("HTTP://www.example.org/page"), QStringLiteral("ignored"));
    TVLKGlobal::ExecuteDocument(document, QString());
    TVLKGlobal::ExploreFolder(dir.path());
    // A program is started with its arguments and not passed to the opener; the quotes are
    // consumed, so the script receives the two words without them.
    TVLKGlobal::ExecuteDocument(program, QStringLiteral("/SILENT \"two words\""));
    // The opener is global, so it is reset before any check can fail.
    TVLKGlobal::SetUrlOpener(nullptr);

    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("http://www.example.org/page"));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(document));
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(dir.path()));
    // The program runs on its own, so the test polls until the marker appears.
    ASSERT_TRUE(vlktest::waitUntil([&marker] { return QFile::exists(marker); })) << "the program never ran";
    EXPECT_EQ(vlktest::readFileBytes(marker), QByteArray("/SILENT two words\n"));
}

TEST(FileVersion, OnlyTheRunningProgramHasAVersion)
{
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1.77"));
    // Every output starts at 9, so the test can see which ones the call wrote.
    quint16 major = 9, minor = 9, release = 9, build = 9;
    // For the running program the parts come from the application version.
    EXPECT_TRUE(GetFileVersionParts(runningProgramPath(), major, minor, release, build));
    EXPECT_EQ(std::vector<int>({ major, minor, release, build }), std::vector<int>({ 2, 5, 1, 77 }));
    EXPECT_EQ(GetVersionText(), QStringLiteral("2.5.1  (Build 77)"));
    // The build is padded to four digits in the updates address.
    EXPECT_TRUE(TVLKGlobal::GetUpdatesURL().contains(QStringLiteral("vlz_version=2.5.1.0077&")));

    quint16 untouched = 9;
    // For any other file the call returns false and leaves every output unchanged.
    EXPECT_FALSE(GetFileVersionParts(QStringLiteral("/bin/sh"), untouched, untouched, untouched, untouched));
    EXPECT_EQ(untouched, 9);
    QCoreApplication::setApplicationVersion(QStringLiteral("not.a.version"));
    // A version that is not four numbers also returns false and leaves the outputs alone.
    EXPECT_FALSE(GetFileVersionParts(runningProgramPath(), untouched, untouched, untouched, untouched));
    EXPECT_EQ(untouched, 9);
    // Restores the saved version so later tests see the real one.
    QCoreApplication::setApplicationVersion(saved);
}
