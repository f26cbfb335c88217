/*
 * Tests the MP4 atom reader on byte images built in memory and on files made by an encoder.
 * LoadedFile ties a MemoryStream to a TM4AFile and loads it once; the tests then read the flat
 * atom list, the stream properties taken from mvhd, stsd and mdat, the chunk offset tables, and
 * the in-place rewrites ConvertAtomToFree and CreateMETAAtom. TM4AHelper's byte readers, writers
 * and name tables are checked on their own first. The last suite compares duration, rate, channels
 * and bitrate with ffprobe for both placements of moov.
 */
#include "taglib/formats/mp4/M4AFile.h"

#include "taglib/M4ATestFiles.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

#include <gtest/gtest.h>

using namespace m4atest;

namespace {

// Declares stream before file, so the stream is built before the constructor body loads from it
// and is destroyed after the file. The rewrite tests need it to stay alive because they write back
// through it.
struct LoadedFile {
    MemoryStream stream;
    TM4AFile file;

    explicit LoadedFile(const QByteArray& bytes, bool loadSTCO = false,
        const QString& name = QStringLiteral("song.m4a"))
        : stream(bytes)
    {
        // LoadSTCO has to be set before the load. With the default false, no chunk offset atoms
        // are kept (see ChunkOffsetAtomCount() == 0 further down).
        file.LoadSTCO = loadSTCO;
        file.LoadFromStream(stream, name, 0);
    }

    // Gives the atom names in list order, which is the order the walk met them. Children follow
    // their parent, so expected lists read like a depth-first walk.
    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < file.AtomCount(); ++i)
            list << file.GetAtom(i)->Name;
        return list;
    }

    // A missing name also yields "-", because FindAtomByName returns nullptr and
    // ParentAtom(nullptr) returns nullptr.
    QString parentOf(const QString& name) const
    {
        const TM4AAtom* parent = file.ParentAtom(file.FindAtomByName(name));
        return parent ? parent->Name : QStringLiteral("-");
    }
};

TEST(M4AHelper, NumbersAndTextsFromTheStream)
{
    // Twelve bytes: 3 bytes, then 5 bytes that read as 0 but still advance to 8, then 4 bytes of
    // 16.16 fixed point. 0x0001 is the whole part and 0x8000/65536 = 0.5 the fraction, giving 1.5.
    MemoryStream s(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x00\x01\x80\x00", 12));
    EXPECT_EQ(TM4AHelper::GetBytes(s, 3), 0x010203u);
    EXPECT_EQ(TM4AHelper::GetBytes(s, 5), 0u) << "a count beyond 4 answers 0";
    EXPECT_EQ(s.position(), 8) << "but its bytes are consumed";
    EXPECT_DOUBLE_EQ(TM4AHelper::GetFP16(s), 1.5);
    // The stream is exhausted here, and a read past the end answers 0 rather than failing.
    EXPECT_EQ(TM4AHelper::GetBytes(s, 4), 0u) << "nothing left";

    // GetString maps each byte to one character, so 0xA9 becomes ©. GetStringUTF8 decodes, so the
    // pair C3 A4 becomes ä. A length of 10 past the 3 remaining bytes only returns what is there.
    MemoryStream text(QByteArray("\xA9nam\xC3\xA4x", 7));
    EXPECT_EQ(TM4AHelper::GetString(text, 4), QString::fromUtf8("\u00A9nam"));
    EXPECT_EQ(TM4AHelper::GetStringUTF8(text, 10), QString::fromUtf8("\u00E4x"));

    // Swaps the byte order of a 32-bit value.
    EXPECT_EQ(TM4AHelper::ConvertCardinalToBigEndian(0x11223344u), 0x44332211u);
}

TEST(M4AHelper, WritesBigEndianAndAnsiTypes)
{
    MemoryStream s;
    // The size goes out big-endian and the name one byte per character, so © is written as 0xA9.
    // The 16-bit -2 becomes FF FE, and é is written as the single byte E9.
    TM4AHelper::WriteAtomHeader(s, QString::fromUtf8("\u00A9ART"), 0x01020304);
    TM4AHelper::WriteBigEndian16Bit(s, -2);
    TM4AHelper::WriteByte(s, 7);
    TM4AHelper::WriteString(s, QString::fromUtf8("\u00E9t"));
    EXPECT_EQ(s.bytes(), QByteArray("\x01\x02\x03\x04\xA9" "ART\xFF\xFE\x07\xE9t", 13));
}

TEST(M4AHelper, KindTables)
{
    const QString nam = QString::fromUtf8("\u00A9nam");
    EXPECT_TRUE(TM4AHelper::IsTextAtom(nam));
    EXPECT_TRUE(TM4AHelper::IsTextAtom(QStringLiteral("v2ra")));
    EXPECT_FALSE(TM4AHelper::IsTextAtom(QStringLiteral("NAM")));
    // The lookups are case-sensitive: "NAM" and "isrc" are not text atoms.
    EXPECT_FALSE(TM4AHelper::IsTextAtom(QStringLiteral("isrc"))) << "names compare with case";
    EXPECT_TRUE(TM4AHelper::IsTrackAtom(QStringLiteral("disk")));
    EXPECT_TRUE(TM4AHelper::IsInteger16Atom(QStringLiteral("rati")));
    EXPECT_TRUE(TM4AHelper::IsBooleanAtom(QStringLiteral("cpil")));
    EXPECT_TRUE(TM4AHelper::IsPictureAtom(QStringLiteral("covr")));
    EXPECT_TRUE(TM4AHelper::IsCustomAtom(QStringLiteral("----")));
    EXPECT_TRUE(TM4AHelper::IsContainerAtom(QStringLiteral("stbl")));
    // meta is known but is not a container, which is why the walk does not descend into it.
    EXPECT_FALSE(TM4AHelper::IsContainerAtom(QStringLiteral("meta")));
    EXPECT_TRUE(TM4AHelper::IsKnownAtom(QStringLiteral("meta")));
    EXPECT_FALSE(TM4AHelper::IsKnownAtom(QStringLiteral("mdat")));

    EXPECT_EQ(TM4AHelper::GetAtomName(QStringLiteral("dref")), QStringLiteral("Data refrence atom"));
    EXPECT_EQ(TM4AHelper::GetAtomName(QStringLiteral("mdat")), QStringLiteral("<Unknown>"));

    // The flag for the text atoms shown is 1, except tit3, which gets 0. The int16 flag is 21 for
    // tmpo and 0 for gnre.
    EXPECT_EQ(TM4AHelper::GetFlagsForTextAtom(nam), 1u);
    EXPECT_EQ(TM4AHelper::GetFlagsForTextAtom(QStringLiteral("aART")), 1u);
    EXPECT_EQ(TM4AHelper::GetFlagsForTextAtom(QStringLiteral("aart")), 1u);
    EXPECT_EQ(TM4AHelper::GetFlagsForTextAtom(QStringLiteral("tit3")), 0u);
    EXPECT_EQ(TM4AHelper::GetFlagsForInt16Atom(QStringLiteral("tmpo")), 21u);
    EXPECT_EQ(TM4AHelper::GetFlagsForInt16Atom(QStringLiteral("gnre")), 0u);
}

TEST(M4AFile, WalkListsTopLevelAndContainerAtomsWithTheirParents)
{
    // The user data holds a meta atom with a ©nam data entry. The walk records meta but not its
    // contents.
    const QByteArray udta = meta(atom(c("nam"), data(1, "T")));
    // Sixteen zero bytes follow the file, then a junk atom. The walk must stop at the zeros and
    // never reach junk.
    LoadedFile f(smallFile(udta) + QByteArray(16, '\0') + atom("junk", "after the padding"));

    EXPECT_TRUE(f.file.Exists());
    EXPECT_EQ(f.names(),
        QStringList({ "ftyp", "moov", "mvhd", "trak", "mdia", "hdlr", "minf", "stbl", "stsd", "stco", "udta",
            "meta", "mdat" }))
        << "the walk stops at the zero padding, and meta's hdlr and ilst are not descended into";
    EXPECT_EQ(f.parentOf("meta"), QStringLiteral("udta"));
    EXPECT_EQ(f.parentOf("udta"), QStringLiteral("moov"));
    EXPECT_EQ(f.parentOf("moov"), QStringLiteral("-"));
    // Each atom's ID equals its index in the list.
    for (int i = 0; i < f.file.AtomCount(); ++i)
        EXPECT_EQ(f.file.GetAtom(i)->ID, i);
    EXPECT_EQ(f.file.FirstChildAtom(f.file.FindAtomByName("stbl"))->Name, QStringLiteral("stsd"));
    EXPECT_EQ(f.file.FirstChildAtom(f.file.FindAtomByName("mdat")), nullptr);
    EXPECT_EQ(f.file.FindAtomByName("ilst"), nullptr);
    EXPECT_EQ(f.file.ParentAtom(nullptr), nullptr);
    // Offset is the position of the atom's 4-byte size field, which is 4 bytes before its name.
    EXPECT_EQ(f.file.FindAtomByName("meta")->Offset, smallFile(udta).indexOf("meta") - 4);
    EXPECT_EQ(f.file.FindAtomByName("stsd")->ToString(), QStringLiteral("Sample description atom"));
}

TEST(M4AFile, StreamPropertiesFromMovieHeaderSampleDescriptionAndMediaData)
{
    // The second argument sizes the media data: 16000 body bytes plus the 8-byte header give the
    // 16008 checked below.
    LoadedFile f(smallFile(QByteArray(), 16000));
    EXPECT_EQ(f.file.Duration(), 10u);
    EXPECT_EQ(f.file.SampleRate(), 44100u);
    EXPECT_EQ(f.file.Channels(), 2);
    EXPECT_EQ(f.file.BitsPerSample(), 16u);
    EXPECT_EQ(f.file.ProfileName(), QStringLiteral("AAC"));
    EXPECT_EQ(f.file.FileSize(), 16008) << "the size of the media data atom";
    // 16008 bytes × 8 / 10 s = 12806 bit/s, which rounds to 13 kbit/s.
    EXPECT_EQ(f.file.Bitrate(), 13u) << "16008 bytes in 10 s";
    EXPECT_EQ(f.file.FileType(), QStringLiteral("M4A"));
    EXPECT_EQ(f.file.Version(), QStringLiteral("AAC"));
}

TEST(M4AFile, DurationRoundsHalvesToEvenForBothMovieHeaderVersions)
{
    struct Case {
        QByteArray mvhd;
        quint32 seconds;
    };
    // Duration is the mvhd duration over the time scale, rounded half to even. 2500/1000 = 2.5
    // gives 2, 3500/1000 = 3.5 gives 4, and 1000/600 ≈ 1.67 gives 2.
    const Case cases[] = {
        { mvhd0(1000, 2500), 2 },
        { mvhd0(1000, 3500), 4 },
        { mvhd0(600, 1000), 2 },
        { mvhd1(44100, 44100ull * 7), 7 },
        // A duration beyond 32 bits, as version 1 exists for: 200000 s at 48 kHz.
        { mvhd1(48000, 48000ull * 200000), 200000 },
        { mvhd0(0, 5000), 0 }, // a zero time scale leaves the duration alone
    };
    // Each file is only ftyp and a moov holding mvhd, so Duration comes from the movie header
    // alone.
    for (const Case& c : cases) {
        LoadedFile f(atom("ftyp", "M4A ") + atom("moov", c.mvhd));
        EXPECT_EQ(f.file.Duration(), c.seconds) << c.mvhd.toHex().toStdString();
    }
    LoadedFile v1(atom("ftyp", "M4A ") + atom("moov", mvhd1(48000, 48000ull * 200000)));
    // Version 1 keeps the full 64-bit duration, here 9 600 000 000, which would not fit 32 bits.
    EXPECT_EQ(v1.file.MVHDAtom().Version, 1);
    EXPECT_EQ(v1.file.MVHDAtom().TimeScale, 48000u);
    EXPECT_EQ(v1.file.MVHDAtom().Duration, 48000ull * 200000);
}

TEST(M4AFile, ProfileAndAudioFieldsFromTheSampleDescription)
{
    struct Case {
        QByteArray entry;
        QString profile;
        quint32 rate;
        quint8 channels;
    };
    // The audioEntry arguments are the entry type, channels, bits, 16-bit rate, vendor and any
    // trailing boxes. alac maps to the profile "Unknown", and its rate is masked because the entry
    // field is only 16 bits wide.
    const Case cases[] = {
        { audioEntry("mp4a", 1, 16, 22050), "AAC", 22050, 1 },
        { audioEntry("mp4s", 2, 16, 48000), "MPEG4 multiplexed stream", 48000, 2 },
        { audioEntry("alac", 2, 24, 96000 & 0xFFFF), "Unknown", 96000 & 0xFFFF, 2 },
        // The entry's own field says 2; the decoder configuration of the AAC stream says 1 or 6.
        { audioEntry("mp4a", 2, 16, 44100, QByteArray(4, '\0'), esds(QByteArray::fromHex("1208"))), "AAC", 44100, 1 },
        { audioEntry("mp4a", 2, 16, 48000, QByteArray(4, '\0'), atom("wave", "") + esds(QByteArray::fromHex("11B0"))),
            "AAC", 48000, 6 },
        // A vendor that is not zero: the audio fields are not read.
        { audioEntry("mp4a", 2, 16, 44100, "appl"), "AAC", 0, 0 },
    };
    for (const Case& c : cases) {
        const QByteArray bytes = atom("ftyp", "M4A ")
            + atom("moov", mvhd0(1, 1) + track("soun", stsd({ c.entry }), stco({})));
        LoadedFile f(bytes);
        EXPECT_EQ(f.file.ProfileName(), c.profile);
        EXPECT_EQ(f.file.SampleRate(), c.rate) << c.profile.toStdString();
        EXPECT_EQ(f.file.Channels(), c.channels) << c.profile.toStdString();
    }
}

// The rate, channels and bits a decoder puts out, from the codec's own configuration box where the
// sample entry's fields say something else: AAC with SBR (announced by its object type or by the
// sync extension after the core) plays at twice the core rate, and mono with SBR in stereo unless
// parametric stereo is ruled out; FLAC and ALAC carry rates the 16-bit field cannot hold.
TEST(M4AFile, RateChannelsAndBitsAreWhatTheDecoderPutsOut)
{
    // A STREAMINFO block whose contents stand for 96 kHz and 24 bits. The fLaC entry's own rate
    // field is 0 or 48000.
    const QByteArray streamInfo96k24Bits
        = QByteArray::fromHex("100010000000000000001770037000005dc000000000000000000000000000000000");
    // Builds a dfLa full atom holding one FLAC metadata block. The first byte sets the last-block
    // bit 0x80 with the block type, then comes a 24-bit big-endian length (be32 without its top
    // byte), then the block itself.
    const auto dfLa = [](quint8 blockType, const QByteArray& block) {
        return fullAtom(
            "dfLa", 0, 0, QByteArray(1, char(0x80 | blockType)) + be32(quint32(block.size())).mid(1) + block);
    };
    // An ALAC configuration: the bit depth is the 24 the test expects, and it ends with the 32-bit
    // rate 96000, which the 16-bit entry field cannot hold.
    const QByteArray alacConfig = be32(4096) + QByteArray(1, '\0') + QByteArray(1, char(24))
        + QByteArray::fromHex("280a0e") + QByteArray(1, char(2)) + QByteArray::fromHex("00ff") + be32(0)
        + be32(0) + be32(96000);
    struct Case {
        const char* name;
        QByteArray entry;
        quint32 rate;
        quint8 channels;
        quint32 bits;
    };
    const Case cases[] = {
        { "explicit SBR",
            audioEntry("mp4a", 2, 16, 22050, QByteArray(4, '\0'), esds(QByteArray::fromHex("2b8a0800"))),
            44100, 2, 16 },
        { "explicit parametric stereo",
            audioEntry("mp4a", 2, 16, 22050, QByteArray(4, '\0'), esds(QByteArray::fromHex("eb8a0800"))),
            44100, 2, 16 },
        { "sync extension, SBR present",
            audioEntry("mp4a", 2, 16, 22050, QByteArray(4, '\0'), esds(QByteArray::fromHex("138856e5a0"))),
            44100, 2, 16 },
        { "sync extension, SBR absent",
            audioEntry("mp4a", 2, 16, 22050, QByteArray(4, '\0'), esds(QByteArray::fromHex("138856e500"))),
            22050, 1, 16 },
        { "sync extension, SBR without parametric stereo",
            audioEntry(
                "mp4a", 2, 16, 22050, QByteArray(4, '\0'), esds(QByteArray::fromHex("138856e5a54800"))),
            44100, 1, 16 },
        // An SBR rate equal to the core's doubles nothing.
        { "sync extension, SBR at the core rate",
            audioEntry("mp4a", 2, 16, 22050, QByteArray(4, '\0'), esds(QByteArray::fromHex("138856e5b8"))),
            22050, 1, 16 },
        { "stereo SBR over a 48 kHz core",
            audioEntry("mp4a", 2, 16, 48000, QByteArray(4, '\0'), esds(QByteArray::fromHex("119056e580"))),
            96000, 2, 16 },
        { "escaped rate",
            audioEntry("mp4a", 2, 16, 8000, QByteArray(4, '\0'), esds(QByteArray::fromHex("1780562210"))),
            44100, 2, 16 },
        // A configuration cut short reads as zeros past its end: the core rate stays.
        { "configuration cut short",
            audioEntry("mp4a", 2, 16, 22050, QByteArray(4, '\0'), esds(QByteArray::fromHex("13"))), 22050, 2,
            16 },
        { "FLAC, rate only in STREAMINFO",
            audioEntry("fLaC", 2, 16, 0, QByteArray(4, '\0'), dfLa(0, streamInfo96k24Bits)), 96000, 2, 24 },
        { "FLAC, first block not STREAMINFO",
            audioEntry("fLaC", 2, 16, 48000, QByteArray(4, '\0'), dfLa(4, streamInfo96k24Bits)), 48000, 2,
            16 },
        { "FLAC, STREAMINFO cut short",
            audioEntry("fLaC", 2, 16, 48000, QByteArray(4, '\0'), dfLa(0, streamInfo96k24Bits.left(12))),
            48000, 2, 16 },
        { "ALAC",
            audioEntry(
                "alac", 2, 16, 96000 & 0xFFFF, QByteArray(4, '\0'), fullAtom("alac", 0, 0, alacConfig)),
            96000, 2, 24 },
    };
    // Each entry sits alone in stsd. Rate, channels and bits must come from its codec box where
    // one applies.
    for (const Case& c : cases) {
        const QByteArray bytes
            = atom("ftyp", "M4A ") + atom("moov", mvhd0(1, 1) + track("soun", stsd({ c.entry }), stco({})));
        LoadedFile f(bytes);
        EXPECT_EQ(f.file.SampleRate(), c.rate) << c.name;
        EXPECT_EQ(f.file.Channels(), c.channels) << c.name;
        EXPECT_EQ(f.file.BitsPerSample(), c.bits) << c.name;
    }
}

TEST(M4AFile, SoundTrackIsPreferredOverAVideoTrackBeforeIt)
{
    // A video sample entry with 640×480 at its width and height fields. Its track comes first, yet
    // the sound track after it must supply the audio properties.
    const QByteArray video = QByteArray(6, '\0') + be16(1) + QByteArray(16, '\0') + be16(640) + be16(480)
        + QByteArray(50, '\0');
    const QByteArray bytes = atom("ftyp", "mp42")
        + atom("moov",
            mvhd0(1000, 1000) + track("vide", stsd({ atom("avc1", video) }), stco({ 100 }))
                + track("soun", stsd({ audioEntry("mp4a", 2, 16, 48000) }), stco({ 200 })));
    LoadedFile f(bytes);
    EXPECT_EQ(f.file.ProfileName(), QStringLiteral("AAC"));
    EXPECT_EQ(f.file.SampleRate(), 48000u);
    EXPECT_EQ(f.file.Channels(), 2);
}

TEST(M4AFile, LastEntryOfSeveralSampleDescriptionsCounts)
{
    // Two entries at 8000 and 32000 Hz. The rate read is the later one, so each entry overwrites
    // the fields of the one before.
    const QByteArray bytes = atom("ftyp", "M4A ")
        + atom("moov",
            track("soun", stsd({ audioEntry("mp4a", 1, 16, 8000), audioEntry("mp4a", 2, 16, 32000) }), stco({})));
    LoadedFile f(bytes);
    EXPECT_EQ(f.file.SampleRate(), 32000u);
    EXPECT_EQ(f.file.STSDAtom().NumberOfEntries, 2u);
}

TEST(M4AFile, BitrateOfALargeMediaDataAtomDoesNotOverflow)
{
    // The media data atom claims 600 MB; the file is cut short, as a truncated download is.
    const QByteArray bytes = atom("ftyp", "M4A ") + atom("moov", mvhd0(1, 3600)) + be32(600000000) + "mdat";
    LoadedFile f(bytes);
    // 600000000 × 8 is 4.8e9, which is past 32 bits. The result is 4.8e9 / 3600 s / 1000 ≈ 1333
    // kbit/s, so the product must be taken wide.
    EXPECT_EQ(f.file.Bitrate(), 1333u);
    // FileSize is the size claimed by the mdat header, not the bytes actually present.
    EXPECT_EQ(f.file.FileSize(), 600000000);
}

TEST(M4AFile, VariableRateIsAnyRateOffTheList)
{
    TM4AFile f;
    // IsVBR is true for any rate not in TM4AFile's list. Going by these cases, 128, 388 and 448
    // are on it, while 129, 384 and 0 are not.
    const std::pair<quint32, bool> cases[] = { { 128, false }, { 129, true }, { 388, false }, { 384, true },
        { 448, false }, { 0, true } };
    for (const auto& [rate, vbr] : cases) {
        f.SetBitrate(rate);
        EXPECT_EQ(f.IsVBR(), vbr) << rate;
    }
}

TEST(M4AFile, ProtectedVersionByExtension)
{
    const QByteArray bytes = smallFile();
    // The .m4p extension marks the file as protected, compared without case. The bytes are the
    // same in all three loads.
    EXPECT_EQ(LoadedFile(bytes, false, "/x/a.m4p").file.Version(), QStringLiteral("AAC (Protected)"));
    EXPECT_EQ(LoadedFile(bytes, false, "/x/a.M4P").file.Version(), QStringLiteral("AAC (Protected)"));
    EXPECT_EQ(LoadedFile(bytes, false, "/x/a.m4a").file.Version(), QStringLiteral("AAC"));
}

TEST(M4AFile, MovieAfterMediaData)
{
    const QByteArray ftyp = atom("ftyp", "M4A ");
    const QByteArray moov = atom("moov", mvhd0(1, 1));
    const QByteArray mdat = atom("mdat", "x");
    EXPECT_TRUE(LoadedFile(ftyp + mdat + moov).file.MOOVAtomAppearsAfterMDATAtom());
    EXPECT_FALSE(LoadedFile(ftyp + moov + mdat).file.MOOVAtomAppearsAfterMDATAtom());
    // With no mdat at all the answer is true. On a file that was never loaded the list is empty
    // and the answer is false.
    EXPECT_TRUE(LoadedFile(ftyp + moov).file.MOOVAtomAppearsAfterMDATAtom()) << "no mdat at all";
    EXPECT_FALSE(TM4AFile().MOOVAtomAppearsAfterMDATAtom()) << "empty list";
}

TEST(M4AFile, ConvertAtomToFreeOverwritesTypeAndBodyOnly)
{
    const QByteArray before = atom("aaaa", "1234");
    const QByteArray target = atom("meta", QByteArray(92, 'x'));
    const QByteArray after = atom("zzzz", "5678");
    // Atoms on both sides of the target let the test see that only the target's bytes change.
    LoadedFile f(atom("ftyp", "M4A ") + before + target + after);
    const TM4AAtom* meta = f.file.FindAtomByName("meta");
    ASSERT_NE(meta, nullptr);
    // The size is the 8-byte header plus 92 body bytes.
    ASSERT_EQ(meta->Size, 100u);
    f.file.ConvertAtomToFree(meta, f.stream);
    // The size field is kept, the type becomes "free" and the body is zeroed. The neighbouring
    // atoms are byte-for-byte unchanged.
    EXPECT_EQ(f.stream.bytes(), atom("ftyp", "M4A ") + before + be32(100) + "free" + QByteArray(92, '\0') + after);
    EXPECT_EQ(f.file.FindAtomByName("meta"), meta) << "the list is not changed";
}

TEST(M4AFile, ConvertAtomToFreeNeverGrowsTheFile)
{
    // meta claims 5000 bytes, but only 10 follow. Zeroing must stop at the end of the stream
    // instead of extending it.
    const QByteArray bytes = atom("ftyp", "M4A ") + be32(5000) + "meta" + QByteArray(10, 'x');
    LoadedFile f(bytes);
    f.file.ConvertAtomToFree(f.file.FindAtomByName("meta"), f.stream);
    EXPECT_EQ(f.stream.size(), bytes.size());
}

TEST(M4AFile, CreateMETAAtomTakesOverTheFreeAtomOpeningUserData)
{
    // A free atom of 300 bytes opens udta. CreateMETAAtom renames that list entry to meta and
    // changes no byte in the stream.
    LoadedFile withFree(smallFile(freeAtom(300) + atom("xyz ", "")));
    TM4AAtom* created = withFree.file.CreateMETAAtom();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Name, QStringLiteral("meta"));
    EXPECT_EQ(created->Size, 300u);
    EXPECT_EQ(withFree.file.FindAtomByName("meta"), created);
    EXPECT_EQ(withFree.stream.bytes(), smallFile(freeAtom(300) + atom("xyz ", ""))) << "the file is untouched";

    // The free atom is taken only when it is the first child of udta. If it comes later, or udta
    // is empty or absent, the result is nullptr.
    EXPECT_EQ(LoadedFile(smallFile(atom("xyz ", "") + freeAtom(300))).file.CreateMETAAtom(), nullptr);
    EXPECT_EQ(LoadedFile(smallFile(QByteArray(""))).file.CreateMETAAtom(), nullptr) << "empty udta";
    EXPECT_EQ(LoadedFile(smallFile()).file.CreateMETAAtom(), nullptr) << "no udta";
}

TEST(M4AFile, EveryChunkOffsetTableOfEveryTrackIsRead)
{
    // Two tracks: one with a 32-bit stco of three entries, and one with a 64-bit co64. Both tables
    // are kept, in file order.
    const QByteArray bytes = atom("ftyp", "M4B ")
        + atom("moov",
            mvhd0(1000, 1000) + track("soun", stsd({ audioEntry("mp4a", 2, 16, 44100) }), stco({ 40, 4000, 9000 }))
                + track("text", stsd({}), co64({ 0x100000000ull, 77 })))
        + atom("mdat", "x");

    LoadedFile without(bytes);
    EXPECT_EQ(without.file.ChunkOffsetAtomCount(), 0);
    // Even without LoadSTCO, STCOAtom() returns an object, holding zero entries.
    EXPECT_EQ(without.file.STCOAtom()->NumberOfEntries, 0u);

    LoadedFile f(bytes, true);
    ASSERT_EQ(f.file.ChunkOffsetAtomCount(), 2);
    TM4ASTCOAtom* first = f.file.GetChunkOffsetAtom(0);
    EXPECT_EQ(f.file.STCOAtom(), first);
    EXPECT_FALSE(first->Is64Bit());
    EXPECT_TRUE(first->Complete());
    EXPECT_EQ(first->NumberOfEntries, 3u);
    // 8 header bytes + 4 version/flags + 4 count + 3 × 4 offsets = 28.
    EXPECT_EQ(first->Size, 28u);
    EXPECT_EQ(first->Offset, bytes.indexOf("stco") + 4) << "the position of the version byte";
    EXPECT_EQ(first->GetChunkOffset(2)->Offset, 9000u);
    // An index past the last entry gives nullptr.
    EXPECT_EQ(first->GetChunkOffset(3), nullptr);

    TM4ASTCOAtom* second = f.file.GetChunkOffsetAtom(1);
    EXPECT_TRUE(second->Is64Bit());
    EXPECT_EQ(second->NumberOfEntries, 2u);
    EXPECT_EQ(second->GetChunkOffset(0)->Offset, 0x100000000ull);
    EXPECT_EQ(second->GetChunkOffset(1)->Offset, 77u);

    // Entries are changed through the returned pointer, with no copy in between. Rewriting the
    // file later depends on this.
    first->GetChunkOffset(0)->Offset = 41;
    EXPECT_EQ(f.file.STCOAtom()->GetChunkOffset(0)->Offset, 41u) << "callers change entries in place";
}

TEST(M4AFile, ChunkOffsetCountBeyondItsAtomIsNotBelieved)
{
    // Claims 1000000 entries but holds two.
    const QByteArray lying = fullAtom("stco", 0, 0, be32(1000000) + be32(5) + be32(6));
    // The file is loaded with LoadSTCO so the table is parsed.
    LoadedFile f(atom("ftyp", "M4A ") + atom("moov", track("soun", stsd({}), lying)), true);
    ASSERT_EQ(f.file.ChunkOffsetAtomCount(), 1);
    // The count is cut to the two entries the atom's size can hold, and Complete() reports the
    // shortfall.
    EXPECT_EQ(f.file.STCOAtom()->NumberOfEntries, 2u);
    EXPECT_FALSE(f.file.STCOAtom()->Complete());
}

TEST(M4AFile, MalformedSizesEndTheWalkSoundly)
{
    const QByteArray ftyp = atom("ftyp", "M4A ");
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList names;
    };
    // Each case lists the names the walk must still record. An atom too small for its header, or
    // running past its parent, ends the walk at that level.
    const Case cases[] = {
        { "a child smaller than its header", ftyp + atom("moov", be32(4) + "trak" + mvhd0(1, 1)) + atom("mdat", ""),
            { "ftyp", "moov" } },
        { "a child running past its parent",
            ftyp + atom("moov", be32(400) + "trak" + QByteArray(8, '\0')) + atom("mdat", ""), { "ftyp", "moov" } },
        { "a top-level atom smaller than its header", ftyp + be32(3) + "moov" + atom("mdat", ""), { "ftyp" } },
        { "a top-level size 0 runs to the end of the file", ftyp + be32(0) + "mdat" + QByteArray(100, 'x'),
            { "ftyp", "mdat" } },
        { "a 64-bit size", ftyp + be32(1) + "mdat" + be64(24) + QByteArray(8, 'x') + atom("moov", ""),
            { "ftyp", "mdat", "moov" } },
        { "four closing zero bytes in user data", ftyp + atom("moov", atom("udta", atom("abcd", "") + be32(0)))
                + atom("mdat", ""),
            { "ftyp", "moov", "udta", "abcd", "mdat" } },
        { "a header cut off by the end of the file", ftyp + atom("moov", "") + QByteArray("\0\0\0", 3),
            { "ftyp", "moov" } },
        { "a first atom smaller than its header", be32(2) + "ftyp" + atom("moov", ""), { "ftyp" } },
    };
    for (const Case& c : cases) {
        LoadedFile f(c.bytes);
        EXPECT_TRUE(f.file.Exists()) << c.what;
        EXPECT_EQ(f.names(), c.names) << c.what;
    }
    // The same 64-bit mdat alone checks the header size and the size read.
    const QByteArray large = ftyp + be32(1) + "mdat" + be64(24) + QByteArray(8, 'x');
    LoadedFile f(large);
    EXPECT_EQ(f.file.FindAtomByName("mdat")->HeaderSize, 16);
    EXPECT_EQ(f.file.FindAtomByName("mdat")->Size, 24u);
}

TEST(M4AFile, DeepNestingIsNotFollowedForever)
{
    // Five thousand traks nested inside one another, far deeper than the walk follows.
    QByteArray nested = atom("mvhd", "");
    for (int i = 0; i < 5000; ++i)
        nested = atom("trak", nested);
    LoadedFile f(atom("ftyp", "M4A ") + atom("moov", nested) + atom("mdat", "x"));
    // ftyp, moov and mdat, plus as many nested traks as MaxAtomDepth allows.
    EXPECT_EQ(f.file.AtomCount(), 2 + 1 + TM4AFile::MaxAtomDepth);
    // mdat is still recorded at the top level, with no parent, after the walk gives up on the deep
    // chain.
    EXPECT_EQ(f.file.FindAtomByName("mdat")->ParentID, -1) << "the walk goes on after the deep atom";
}

TEST(M4AFile, ShortOrEmptyStreamIsNoMP4)
{
    // An empty stream and a header cut off after two name bytes both leave the list empty and
    // Exists() false.
    for (const QByteArray& bytes : { QByteArray(), QByteArray("\0\0\0\x08" "ft", 6) }) {
        LoadedFile f(bytes);
        EXPECT_FALSE(f.file.Exists());
        EXPECT_EQ(f.file.AtomCount(), 0);
    }
}

TEST(M4AFile, SecondLoadStartsAFreshList)
{
    TM4AFile f;
    MemoryStream a(smallFile(meta(QByteArray())));
    f.LoadFromStream(a, "a.m4a", 0);
    MemoryStream b(atom("ftyp", "M4A ") + atom("mdat", ""));
    // Loading into the same object again must drop the first file's atoms, including its meta.
    f.LoadFromStream(b, "b.m4a", 0);
    EXPECT_EQ(f.AtomCount(), 2);
    EXPECT_EQ(f.FindAtomByName("meta"), nullptr);
}

// The parameter is true when moov is placed before mdat (faststart).
class M4AFileFromEncoder : public ::testing::TestWithParam<bool> { };

// Duration, sample rate, channels and bitrate agree with ffprobe, whether the movie atom comes
// before the media data or after it.
TEST_P(M4AFileFromEncoder, AgreesWithFFprobe)
{
    // The test is skipped when ffmpeg or ffprobe is not available to make and measure the files.
    if (!haveTools())
        VLK_SKIP_WITHOUT_TOOL("ffmpeg or ffprobe missing");
    const bool faststart = GetParam();
    vlktest::TempDir dir;
    struct Case {
        double seconds;
        int rate;
        int channels;
    };
    // Three encodes at different lengths, rates and channel counts.
    for (const Case& c : { Case { 7.0, 44100, 2 }, Case { 12.4, 22050, 1 }, Case { 3.6, 48000, 2 } }) {
        const QString path = dir.file(QStringLiteral("tone-%1.m4a").arg(c.rate));
        ASSERT_TRUE(makeM4A(path, c.seconds, faststart, c.rate, c.channels));
        const QJsonObject probe = ffprobe(path);
        const QJsonObject stream = probe["streams"].toArray().at(0).toObject();
        const double duration = probe["format"].toObject()["duration"].toString().toDouble();
        const double bitrate = stream["bit_rate"].toString().toDouble() / 1000.0;

        FileStream s(path, FileStream::Mode::Read);
        ASSERT_TRUE(s.isOpen());
        TM4AFile f;
        f.LoadFromStream(s, path, 0);
        EXPECT_TRUE(f.Exists());
        EXPECT_EQ(f.MOOVAtomAppearsAfterMDATAtom(), !faststart);
        // std::nearbyint in the default rounding mode rounds half to even, as Duration does.
        EXPECT_EQ(f.Duration(), quint32(std::nearbyint(duration))) << duration;
        EXPECT_EQ(f.SampleRate(), quint32(stream["sample_rate"].toString().toInt()));
        EXPECT_EQ(f.Channels(), stream["channels"].toInt());
        // Our rate is the media data over whole seconds, ffprobe's the encoder's average.
        EXPECT_NEAR(double(f.Bitrate()), bitrate * duration / f.Duration(), bitrate * 0.05)
            << "ffprobe " << bitrate << " kbit/s";
        EXPECT_EQ(f.ProfileName(), QStringLiteral("AAC"));
    }
}

// Runs the suite with moov last and moov first, named by the placement.
INSTANTIATE_TEST_SUITE_P(MoovPlacement, M4AFileFromEncoder, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "MoovFirst" : "MoovLast"; });

} // namespace
