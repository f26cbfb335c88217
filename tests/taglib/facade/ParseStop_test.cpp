/*
 * Loads a table of damaged files, one per audio or tag format, through TDRVAudioFile::LoadFromFile
 * and checks what each load writes to the journal. Each case writes its bytes under its own file
 * name in a new temporary directory and loads them while a JournalCapture is open. Exactly one
 * captured line must name the case's format and contain its reason text.
 */
#include "taglib/facade/DRVAudioFile.h"

#include "support/JournalCapture.h"

#include <gtest/gtest.h>

using vlktest::JournalCapture;

// A file of each kind, damaged where its reader looks first, leaves one line saying why.
TEST(ParseStop, EachDamagedFormatSaysWhyInTheJournal)
{
    struct Case {
        const char* file;
        QByteArray bytes;
        // Journal lines are picked by this text, so it decides which line the reason is checked
        // against.
        const char* format;
        // Only needs to appear somewhere in that line, not match it whole.
        const char* reason;
    };
    // 600 bytes of 'x' carry no format signature, so one buffer serves several readers as a file
    // whose leading bytes are wrong.
    const QByteArray noise(600, 'x');
    const Case cases[] = {
        {"a.mp3", noise, "MPEG", "no valid frame header"},
        {"a.ogg", "OggS" + QByteArray(23, '\0') + QByteArray(40, 'y'), "Ogg Vorbis", "no Vorbis identification"},
        {"a.flac", noise, "FLAC", "fLaC"},
        {"a.mpc", "MP+" + QByteArray(2, '\0'), "Musepack", "cut off"},
        {"a.ape", noise, "Monkey's Audio", "signature"},
        {"a.wv", noise, "WavPack", "RIFF/WAVE"},
        {"a.aac", noise, "AAC", "ADTS"},
        {"a.m4a", "\0\0\0", "MP4", "shorter than an atom header"},
        {"b.m4a", QByteArray::fromHex("0000001066747970") + QByteArray(8, 'm') + QByteArray::fromHex("00000010") + "moov"
                + QByteArray::fromHex("00000100") + "trak",
            "MP4", "runs past its parent"},
        {"a.wav", noise, "WAVE", "RIFF/WAVE"},
        {"a.wma", noise, "WMA", "ASF header"},
        {"c.mp3", QByteArray("ID3\x03\0\0\0\0\0\x14TIT2\0\0\x13\x88\0\0", 20) + noise, "ID3v2",
            "more than the tag holds"},
        {"d.mp3", noise + "APETAGEX" + QByteArray::fromHex("d0070000a086010001000000000000000000000000000000"), "APEv2",
            "does not fit"},
        {"e.mp3", noise + "999999LYRICS200", "Lyrics3", "does not fit"},
    };
    for (const Case& c : cases) {
        vlktest::TempDir dir;
        const QString path = dir.file(QString::fromLatin1(c.file));
        ASSERT_TRUE(vlktest::writeFileBytes(path, c.bytes));
        // A new capture for each case keeps lines from earlier cases out of this case's count.
        JournalCapture journal;
        TDRVAudioFile facade;
        try {
            facade.LoadFromFile(path);
        } catch (const EVLKException&) {
            // Some kinds also refuse the file; the journal line is what is looked at here.
        }
        const QStringList lines = journal.linesNaming(QString::fromLatin1(c.format));
        // Ends the test at the first case without exactly one line, since first() below needs a
        // line to exist.
        ASSERT_EQ(lines.size(), 1) << c.file << ": " << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.first().contains(QLatin1String(c.reason))) << c.file << ": " << lines.first().toStdString();
    }
}
