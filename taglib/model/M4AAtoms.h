#pragma once

#include "taglib/model/Stream.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Big-endian reads and writes and the tables of atom kinds shared by the MP4 analyser, its items
// and its tag. Atom types are four single-byte characters in the ANSI code page, so "\u00A9nam"
// stands for the bytes A9 6E 61 6D. Every reader takes what the stream still holds: a read at the
// end gives fewer bytes (numbers then count the bytes that were there), never an error.
class TM4AHelper {
public:
    TM4AHelper() = delete;

    // ACount bytes as an unsigned big-endian number for counts 1 to 4; other counts consume
    // their bytes all the same and answer 0.
    static quint32 GetBytes(Stream& AStream, quint8 ACount);
    // A 16.16 fixed-point number.
    static double GetFP16(Stream& AStream);
    static QString GetString(Stream& AStream, int ACount);
    static QString GetStringUTF8(Stream& AStream, int ACount);

    static void WriteBigEndian(Stream& AStream, qint32 ASize);
    static void WriteBigEndian16Bit(Stream& AStream, qint16 ASize);
    static void WriteByte(Stream& AStream, quint8 AValue);
    // The text in the ANSI code page, without length or terminator.
    static void WriteString(Stream& AStream, const QString& AString);
    // The size, then the first four characters of the name (padded with blanks when shorter, so
    // that a header is always eight bytes).
    static void WriteAtomHeader(Stream& AStream, const QString& AName, quint32 ASize);
    static quint32 ConvertCardinalToBigEndian(quint32 ACardinal);

    // Four type bytes as a name, and back.
    static QString AtomNameFromBytes(const QByteArray& AType);
    static QByteArray AtomNameToBytes(const QString& AName);

    // "<Unknown>" for a type without a display name.
    static QString GetAtomName(const QString& AName);
    // Names compare exactly, with case.
    static bool IsContainerAtom(const QString& AName);
    static bool IsKnownAtom(const QString& AName);
    static bool IsTextAtom(const QString& AName);
    static bool IsTrackAtom(const QString& AName);
    static bool IsInteger16Atom(const QString& AName);
    static bool IsBooleanAtom(const QString& AName);
    static bool IsPictureAtom(const QString& AName);
    static bool IsCustomAtom(const QString& AName);
    // The data type of a text item: 1 for "\u00A9..." names and "aART" (any case), else 0.
    static quint32 GetFlagsForTextAtom(const QString& AName);
    // The data type of a 16-bit integer item: 21 for "tmpo", else 0.
    static quint32 GetFlagsForInt16Atom(const QString& AName);
};

// One atom (box) of an MP4 file as the tree walk met it.
class TM4AAtom {
public:
    explicit TM4AAtom(const QString& AKey = QString(), bool AExists = false);
    virtual ~TM4AAtom();
    TM4AAtom(const TM4AAtom&) = delete;
    TM4AAtom& operator=(const TM4AAtom&) = delete;

    QString Key;
    bool FExists;
    QString Name;
    // The whole atom with its header. 64-bit because an atom may carry an extended size.
    quint64 Size = 0;
    // Where the header begins.
    qint64 Offset = 0;
    // 8, or 16 for an atom whose size follows its type as a 64-bit number.
    int HeaderSize = 8;
    int ID = -1;
    int ParentID = -1;

    virtual quint64 AtomSize() const { return Size; }
    QString ToString() const { return TM4AHelper::GetAtomName(Name); }
    // Reads the header at the position and leaves the stream after it; false when the stream
    // ended inside the header.
    virtual bool LoadFromStream(Stream& AStream);
    // Where the atom's body ends, saturated rather than overflowing.
    qint64 EndOffset() const;
};

// One entry of a chunk offset table; the writer shifts Offset in place.
class TChunkOffset {
public:
    quint64 Offset = 0;
};

// A chunk offset table: "stco" with 32-bit entries or "co64" with 64-bit entries.
class TM4ASTCOAtom : public TM4AAtom {
public:
    using TM4AAtom::TM4AAtom;

    quint8 Version = 0;
    quint32 Flags = 0;
    quint32 NumberOfEntries = 0;
    void SetVersion(quint8 AValue) { Version = AValue; }
    void SetFlags(quint32 AValue) { Flags = AValue; }
    void SetNumberOfEntries(quint32 AValue) { NumberOfEntries = AValue; }

    bool Is64Bit() const { return Name == QLatin1String("co64"); }
    int EntryCount() const { return int(FEntries.size()); }
    TChunkOffset* GetChunkOffset(int Index);
    // True when every entry the table claims was read; a writer must not shift an incomplete table.
    bool Complete() const { return FComplete; }

    // Reads the table from the version byte at the position (8 bytes past the header); Offset
    // becomes that position. Name and Size must hold the atom's type and size before the call:
    // entries beyond the atom or the stream are not read, so that a lying count cannot ask for
    // more than the file holds. NumberOfEntries then counts the entries read.
    bool LoadFromStream(Stream& AStream) override;

private:
    std::vector<TChunkOffset> FEntries;
    bool FComplete = false;
};

// The fields of one sample description entry.
struct TSampleDescriptionTable {
    quint32 Size = 0;
    QString DataFormat;
    quint32 Reserved = 0;
    quint32 ReferenceIndex = 0;
    quint32 EncoderVersion = 0;
    quint32 EncoderRevision = 0;
    QString EncoderVendor;
    quint32 AudioChannels = 0;
    quint32 AudioBitDepth = 0;
    quint32 AudioCompressionID = 0;
    quint32 AudioPacketSize = 0;
    quint32 AudioSampleRate = 0;
};

// The sample description ("stsd"); holds the values of the last entry read.
class TM4ASTSDAtom : public TM4AAtom {
public:
    using TM4AAtom::TM4AAtom;

    quint8 Version = 0;
    quint32 NumberOfEntries = 0;
    quint32 Flags = 0;
    TSampleDescriptionTable SampleDescriptionTable;

    // Reads the body from the version byte; Size must hold the atom's size. Entries are read by
    // their own size fields and only as far as the atom reaches.
    bool LoadFromStream(Stream& AStream) override;
};

// The movie header ("mvhd"); version 1 carries 64-bit times and duration.
class TM4AMVHDAtom : public TM4AAtom {
public:
    using TM4AAtom::TM4AAtom;

    quint8 Version = 0;
    quint64 ModifyTime = 0;
    quint64 Duration = 0;
    quint32 TimeScale = 0;
    quint64 CreationTime = 0;
    quint32 Flags = 0;
    // The two 16-bit halves of the preferred rate that follows the duration; unused.
    qint16 LanguageID = 0;
    qint16 Quality = 0;
    void SetVersion(quint8 AValue) { Version = AValue; }
    void SetModifyTime(quint64 AValue) { ModifyTime = AValue; }
    void SetDuration(quint64 AValue) { Duration = AValue; }
    void SetTimeScale(quint32 AValue) { TimeScale = AValue; }
    void SetCreationTime(quint64 AValue) { CreationTime = AValue; }
    void SetFlags(quint32 AValue) { Flags = AValue; }
    void SetLanguageID(qint16 AValue) { LanguageID = AValue; }
    void SetQuality(qint16 AValue) { Quality = AValue; }

    // Reads the body from the version byte; false when the stream ends before the duration.
    bool LoadFromStream(Stream& AStream) override;
};

namespace M4AAtoms {
// Rounds to the nearest whole number, halves to even, clamped into 32 bits.
quint32 RoundToUInt32(double value);
} // namespace M4AAtoms
