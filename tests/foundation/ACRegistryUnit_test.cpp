/*
 * Tests a settings store that holds typed key/value items with built-in defaults. The tests cover
 * the typed getters and their fall-backs, saving to a 7-bit XML file and loading it back, what
 * happens to unreadable or unwritable files, and taking the language default from machine-wide
 * settings. Each test builds a UserFolders before the store. The save helper writes the file and
 * splits it into CRLF lines, so later checks can look for whole item lines.
 */
#include "foundation/ACRegistryUnit.h"

#include "UserFolders.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/FileRewrite.h"
#include "foundation/Logger.h"
#include "foundation/MSXMLHelper.h"
#include "foundation/OleDate.h"
#include "foundation/VLKSession.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A written settings file, held three ways: its path (for the permission and lint checks), its raw
// bytes, and those bytes split into lines.
struct Saved {
    QString file;
    QByteArray bytes;
    QStringList lines;
};

// Writes reg to file and returns what landed on disc. A failed save is recorded as a non-fatal
// expectation, so the calling test goes on. The bytes are read as Latin-1; the saved file is
// expected to be 7-bit, so each byte becomes one character.
Saved save(TACRegistryUnit& reg, const QString& file)
{
    EXPECT_TRUE(reg.SaveSettings(file));
    Saved s { file, vlktest::readFileBytes(file), {} };
    // Splitting on CRLF leaves one empty element after the closing "\r\n". The line totals checked
    // later count it.
    s.lines = QString::fromLatin1(s.bytes).split(QStringLiteral("\r\n"));
    return s;
}

} // namespace

TEST(ACRegistryUnit, EveryBuiltInDefaultIsPresentWithItsType)
{
    UserFolders folders;
    TACRegistryUnit reg;
    using T = TRegValueType;
    // Each sample gives a key, the type it must have and its default as text. Booleans are stored
    // as "-1" for true and "0" for false, as the PostAnalyse check in the next test shows.
    const struct {
        const char* key;
        T type;
        const char* value;
    } samples[] = {
        { "ActiveEncoderType", T::rtInteger, "3" },
        { "OutputToSameFolder", T::rtBoolean, "0" },
        { "AutoCheckForUpdates", T::rtBoolean, "-1" },
        { "ProxyPort", T::rtInteger, "80" },
        { "ProxyPassword", T::rtString, "" },
        { "ActiveLanguage", T::rtString, "" },
        { "WMA_Frequency", T::rtInteger, "44100" },
        { "VLXRightSidebarWidth", T::rtInteger, "236" },
        { "AS_Volume", T::rtInteger, "127" },
        { "AS_CharCapitalization", T::rtString, "-) ./:([]\"" },
        { "AddFolderFormats", T::rtString,
            "*.MP3;*.MP2;*.MPC;*.MP+;*.OGG;*.WMA;*.flac;*.fla;*.ape;*.m4a;*.m4p;*.mp4;*.m4b;*.wav;*.wave;*."
            "wv;*.wvc;*.aac" },
    };
    // The built-in table has exactly 53 keys. A missing or duplicated default changes this count.
    EXPECT_EQ(reg.Keys().size(), 53);
    for (const auto& s : samples) {
        const TRegValueItem* item = reg.Item(QLatin1String(s.key));
        ASSERT_NE(item, nullptr) << s.key;
        EXPECT_EQ(item->ValueType, s.type) << s.key;
        EXPECT_EQ(item->Value, QString::fromLatin1(s.value)) << s.key;
        // The default is a separate item from the current one, so setting a value cannot change
        // what DefaultItem reports.
        EXPECT_NE(reg.DefaultItem(QLatin1String(s.key)), item);
    }
    // This default is the platform's music folder, not a fixed string, so it is compared with
    // MyMusicPath itself.
    EXPECT_EQ(reg.GetString(QStringLiteral("SaveToFolder")), TDRVClassHelper::MyMusicPath());
    // Every temporary folder default ends with a slash and names a folder that already exists.
    for (const char* key : { "TempPath", "AJ_TempPath", "AS_TempPath" }) {
        const QString temp = reg.GetString(QLatin1String(key));
        EXPECT_TRUE(temp.endsWith(QLatin1Char('/')) && QFileInfo(temp).isDir()) << temp.toStdString();
    }
    // The list ends with a '|' separator, so splitting it gives 41 parts: 40 words and one empty
    // part at the end.
    const QStringList words = reg.GetString(QStringLiteral("AS_WordCapitalization")).split(QLatin1Char('|'));
    EXPECT_EQ(words.size(), 41);
    EXPECT_TRUE(words.last().isEmpty());
    EXPECT_EQ(words.first(), QStringLiteral("ABBA"));
    EXPECT_EQ(words[40 - 1], QStringLiteral("vs"));

    // Today's day number (rounded, so after midday the next day) plus 30.
    const int next = reg.GetInteger(QStringLiteral("NextUpdateCheck"), -1);
    // The floor of the OLE date is today's whole day number. For example, 45000.7 gives 45000, so
    // the stored default must be 45030 or 45031.
    const int today = int(std::floor(dateTimeToOleDate(QDateTime::currentDateTime())));
    EXPECT_TRUE(next == today + 30 || next == today + 31) << next;

    // The session's filter for all audio files is AddFolderFormats with ";*.cue" added.
    TVLKSession session;
    EXPECT_EQ(session.AllAudioFilesFilter(),
        reg.GetString(QStringLiteral("AddFolderFormats")) + QStringLiteral(";*.cue"));
    EXPECT_FALSE(session.DotNet35Installed());
}

TEST(ACRegistryUnit, ReadsFallBackAsTheTypedGettersPromise)
{
    UserFolders folders;
    TACRegistryUnit reg;
    // An integer key that holds non-numeric text makes GetInteger return the caller's default (-1)
    // instead of 0.
    reg.SetString(QStringLiteral("ActiveEncoderType"), QStringLiteral("abc"));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("ActiveEncoderType"), -1), -1);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Unknown"), -1), -1);
    EXPECT_EQ(reg.GetString(QStringLiteral("Unknown")), QString());
    EXPECT_FALSE(reg.PropertyExists(QStringLiteral("Unknown")));
    // Setting an integer on a key that does not exist creates it. Reading it as a string gives the
    // decimal text.
    reg.SetInteger(QStringLiteral("Size"), -42);
    EXPECT_EQ(reg.GetString(QStringLiteral("Size")), QStringLiteral("-42"));

    // Any number other than zero is true ("2.5"), and any form of zero is false ("0.0"). True and
    // false are matched without regard to case. Other words, such as "yes", and the empty string
    // are false.
    const struct {
        const char* text;
        bool value;
    } booleans[] = { { "-1", true }, { "0", false }, { "2.5", true }, { "0.0", false }, { "TRUE", true },
        { "false", false }, { "yes", false }, { "", false } };
    for (const auto& b : booleans) {
        reg.SetString(QStringLiteral("Flag"), QString::fromLatin1(b.text));
        EXPECT_EQ(reg.GetBoolean(QStringLiteral("Flag")), b.value) << b.text;
    }
    EXPECT_FALSE(reg.GetBoolean(QStringLiteral("Unknown")));
    // SetBoolean stores true as "-1", the same form the boolean defaults use.
    reg.SetBoolean(QStringLiteral("PostAnalyse"), true);
    EXPECT_EQ(reg.GetString(QStringLiteral("PostAnalyse")), QStringLiteral("-1"));
    // Keys compare with case.
    reg.SetInteger(QStringLiteral("as_volume"), 5);
    // The lower-case write created a separate key, so AS_Volume still holds its default of 127.
    EXPECT_EQ(reg.GetInteger(QStringLiteral("AS_Volume"), -1), 127);
}

TEST(ACRegistryUnit, SavedFileIsSevenBitXmlWithOneItemPerKey)
{
    UserFolders folders;
    TACRegistryUnit reg;
    reg.SetString(QStringLiteral("AS_Volume"), QStringLiteral("100"));
    // This key and value hold XML special characters, Latin-1 and non-Latin-1 letters, a character
    // outside the Basic Multilingual Plane and a CRLF. Together they exercise every escaping rule.
    reg.SetString(QStringLiteral("Dlg\u00e9"),
        QStringLiteral("R&B <\"x\"> 'y' @ Caf\u00e9 \u20ac ") + QString::fromUcs4(U"\U0001F600")
            + QStringLiteral("\r\nend"));
    const Saved s = save(reg, folders.root() + QStringLiteral("/Options.dat"));
    EXPECT_TRUE(s.bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n"));
    EXPECT_TRUE(s.bytes.endsWith("</items>\r\n"));
    // Every byte is below 0x80. Characters beyond ASCII are written as numeric references, even
    // though the file declares ISO-8859-1.
    for (char c : s.bytes)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    // 54 items (the 53 defaults plus the new key), 3 lines for the declaration and the items tags,
    // and 1 empty part after the final CRLF.
    EXPECT_EQ(s.lines.size(), 54 + 3 + 1);
    EXPECT_TRUE(s.lines.contains(QStringLiteral("<item name=\"ActiveEncoderType\" type=\"2\">3</item>")));
    // A key that exists keeps its type whatever setter wrote it.
    EXPECT_TRUE(s.lines.contains(QStringLiteral("<item name=\"AS_Volume\" type=\"2\">100</item>")));
    // & < > " ' become named entities. '@' and every non-ASCII character become decimal
    // references; the emoji becomes one reference to its code point, not two surrogates. The CR
    // and LF are dropped from the value.
    EXPECT_TRUE(
        s.lines.contains(QStringLiteral("<item name=\"Dlg&#233;\" type=\"1\">R&amp;B &lt;&quot;x&quot;&gt; "
                                        "&apos;y&apos; &#64; Caf&#233; &#8364; &#128512;end</item>")));
    // The file holds the proxy password: only its owner may read it.
    EXPECT_EQ(QFileInfo(s.file).permissions()
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    // A successful save leaves no "~" copy beside the file.
    EXPECT_FALSE(QFileInfo::exists(s.file + QLatin1Char('~')));
    // Well-formedness is checked by xmllint only where that tool is installed.
    if (vlktest::toolAvailable(QStringLiteral("xmllint"))) {
        const auto r = vlktest::runTool(QStringLiteral("xmllint"), { QStringLiteral("--noout"), s.file });
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    }
}

TEST(ACRegistryUnit, ValuesAndUnknownKeysSurviveALoadAndSave)
{
    UserFolders folders;
    const QString file = folders.root() + QStringLiteral("/Options.dat");
    // The hand-written file holds an unknown key with spaces around an entity, an out-of-range
    // type, an item with no type, an item with no name, a built-in key saved as a string,
    // references, and a comment before the closing tag.
    ASSERT_TRUE(vlktest::writeFileBytes(file,
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n"
        "<item name=\"Foreign\" type=\"1\">  kept &amp; spaced  </item>\r\n"
        "<item name=\"Odd\" type=\"300\">x</item>\r\n"
        "<item name=\"NoType\">y</item>\r\n"
        "<item type=\"1\">nameless</item>\r\n"
        "<item name=\"AS_Volume\" type=\"1\">90</item>\r\n"
        "<item name=\"Text\" type=\"1\">Caf&#233; &#8364; &#128512;</item>\r\n"
        "<!-- a comment --></items>\r\n"));
    TACRegistryUnit reg;
    reg.LoadSettings(file);
    // Leading and trailing spaces are kept exactly, and &amp; is decoded.
    EXPECT_EQ(reg.GetString(QStringLiteral("Foreign")), QStringLiteral("  kept & spaced  "));
    // A built-in key keeps its integer type even though the file says type 1.
    EXPECT_EQ(reg.Item(QStringLiteral("AS_Volume"))->ValueType, TRegValueType::rtInteger);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("AS_Volume"), -1), 90);
    EXPECT_EQ(reg.GetString(QStringLiteral("Text")),
        QStringLiteral("Caf\u00e9 \u20ac ") + QString::fromUcs4(U"\U0001F600"));
    // The type is kept modulo 256: 300 becomes 44.
    EXPECT_EQ(int(reg.Item(QStringLiteral("Odd"))->ValueType), 300 % 256);
    // An item without a type attribute is loaded as rtUndefined.
    EXPECT_EQ(reg.Item(QStringLiteral("NoType"))->ValueType, TRegValueType::rtUndefined);
    // The nameless item does not create an empty key.
    EXPECT_FALSE(reg.PropertyExists(QString()));

    const Saved s = save(reg, file);
    EXPECT_TRUE(
        s.lines.contains(QStringLiteral("<item name=\"Foreign\" type=\"1\">  kept &amp; spaced  </item>")));
    // A second store loaded from the re-saved file must give the same string for every key and the
    // same key count. That shows a load followed by a save loses nothing, unknown keys included.
    TACRegistryUnit again;
    again.LoadSettings(file);
    for (const QString& key : reg.Keys())
        EXPECT_EQ(again.GetString(key), reg.GetString(key)) << key.toStdString();
    EXPECT_EQ(again.Keys().size(), reg.Keys().size());
}

TEST(ACRegistryUnit, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    UserFolders folders;
    const QString file = folders.root() + QStringLiteral("/Options.dat");
    // This file has no declaration and no closing tags, so it cannot be parsed.
    const QByteArray broken = "<items><item name=\"ActiveEncoderType\" type=\"2\">7</item>";
    ASSERT_TRUE(vlktest::writeFileBytes(file, broken));
    TACRegistryUnit reg;
    reg.LoadSettings(file);
    // The failed parse leaves the built-in 3 in place, not the 7 from the file.
    EXPECT_EQ(reg.GetInteger(QStringLiteral("ActiveEncoderType"), -1), 3);
    // The unreadable file is moved aside to ".bad" rather than left where the next save would
    // overwrite it.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(vlktest::readFileBytes(file + QStringLiteral(".bad")), broken);
    // A later save writes a new main file and leaves the ".bad" copy byte for byte as it was.
    save(reg, file);
    EXPECT_EQ(vlktest::readFileBytes(file + QStringLiteral(".bad")), broken);

    // A missing file is simply no settings.
    TACRegistryUnit fresh;
    // A missing file loads without error and leaves only the 53 defaults.
    fresh.LoadSettings(folders.root() + QStringLiteral("/none.dat"));
    EXPECT_EQ(fresh.Keys().size(), 53);
}

TEST(ACRegistryUnit, AFailedSaveLeavesTheOldFileAndIsLogged)
{
    UserFolders folders;
    // The journal runs during both saves so that their failures can be counted in its file.
    StartJournal();
    const QString journal = LogJournal()->fileName();
    TACRegistryUnit reg;
    // An ordinary file used as a folder makes the first save fail before anything is written.
    const QString blocker = folders.root() + QStringLiteral("/file");
    ASSERT_TRUE(vlktest::writeFileBytes(blocker, "x"));
    EXPECT_FALSE(reg.SaveSettings(blocker + QStringLiteral("/Options.dat")));

    // The new file cannot be written beside the old one (a full disc): the old file stays whole.
    const QString file = folders.root() + QStringLiteral("/Options.dat");
    ASSERT_TRUE(vlktest::writeFileBytes(file, "old"));
    // The hook singles out the Write step, as on a full disc. It is cleared straight after the
    // save so that it cannot affect later saves or tests.
    FileRewrite::SetFailureHook([](FileRewrite::Step AStep) { return AStep != FileRewrite::Step::Write; });
    const bool saved = reg.SaveSettings(file);
    FileRewrite::SetFailureHook({});
    EXPECT_FALSE(saved);
    EXPECT_EQ(vlktest::readFileBytes(file), QByteArray("old"));
    StopJournal(0);
    // Exactly two journal entries: one for each failed save.
    EXPECT_EQ(QString::fromUtf8(vlktest::readFileBytes(journal))
                  .count(QStringLiteral("Settings could not be saved")),
        2);
}

TEST(ACRegistryUnit, TheLanguageDefaultComesFromTheMachineWideSettings)
{
    UserFolders folders;
    // Before any machine-wide value exists, the installed language reads as empty.
    EXPECT_EQ(TACRegistryUnit::ReadInstalledLanguage(), QString());
    {
        // Kept in its own scope so that the QSettings object is destroyed, and its value synced to
        // storage, before the store reads it.
        QSettings machine(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Dravonic Software"),
            QStringLiteral("VLK"));
        machine.setValue(QStringLiteral("Active Language"), QStringLiteral("/opt/vlk/Languages/de.xml"));
    }
    // A store built after the machine-wide value is written takes that value as its ActiveLanguage
    // default.
    TACRegistryUnit reg;
    EXPECT_EQ(reg.GetString(QStringLiteral("ActiveLanguage")), QStringLiteral("/opt/vlk/Languages/de.xml"));
}
