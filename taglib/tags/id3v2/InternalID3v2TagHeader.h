#pragma once

#include "taglib/tags/id3v2/ID3v2TagModes.h"

#include <QString>

class Stream;

// The 10-byte header in front of every ID3v2 tag. Sizes count the bytes after this header.
class TInternalID3v2TagHeader {
public:
    // Version 4.0, size -1, no flags, not found.
    TInternalID3v2TagHeader() = default;

    // Reads a header at the stream's position. A size that claims more than the stream holds
    // marks the header broken, so the tag is not trusted.
    void LoadFromStream(Stream& AStream);
    void SaveToStream(Stream& AStream) const;
    // Prepares the header for a write: the new size, version 2.4 or 2.3 by the modes, no flags.
    void Update(int ANewTagSize, TID3v2TagModes ATagModes);
    // Header included; 0 when no tag was found. A footer is not counted.
    int SizeOnDisc() const;
    bool ValidTag() const;
    void AdjustTagSize(int ANewSize) { FTagSize = ANewSize; }

    bool Exists() const { return FExists; }
    quint8 MajorVersion() const { return FMajorVersion; }
    quint8 MinorVersion() const { return FMinorVersion; }
    int TagSize() const { return FTagSize; }
    bool Unsynchronisation() const { return FUnsynchronisation; }
    bool ExtendedHeader() const { return FExtendedHeader; }
    bool Experimental() const { return FExperimental; }
    bool FooterPresent() const { return FFooterPresent; }
    bool BrokenHeader() const { return FBrokenHeader; }

private:
    bool FExists = false;
    quint8 FMajorVersion = 4;
    quint8 FMinorVersion = 0;
    int FTagSize = -1;
    bool FUnsynchronisation = false;
    bool FExtendedHeader = false;
    bool FExperimental = false;
    bool FFooterPresent = false;
    bool FBrokenHeader = false;
};

// Where the audio begins when ID3v2 tags stand back to back from AOffset (a tagger that put its
// tag in front without removing the old one): the end of the last valid tag, its footer counted.
// AOffset itself when no valid tag starts there; never past the end of the stream.
qint64 EndOfStackedID3v2Tags(Stream& AStream, qint64 AOffset);

// The optional extended header after the tag header; only its length is used, to skip it.
class TInternalID3v2ExtendedHeader {
public:
    TInternalID3v2ExtendedHeader() = delete;
    // Called with the stream just after the tag header; leaves it at the first frame.
    static void Decode(Stream& AStream, quint8 AMajorVersion);
};

// The 6-byte frame header of version 2.2 tags: a three-character ID and a 24-bit size.
class TID3v22FrameHeader {
public:
    explicit TID3v22FrameHeader(const QString& AKey = QString());

    void Invalidate();
    bool IsPadding() const;
    void LoadFromStream(Stream& AStream);

    bool Exist() const { return FExist; }
    void SetExist(bool AValue) { FExist = AValue; }
    const QString& Key() const { return FKey; }
    void SetKey(const QString& AKey) { FKey = AKey; }
    qint64 Size() const { return FSize; }
    void SetSize(qint64 ASize) { FSize = ASize; }

private:
    bool FExist = false;
    QString FKey;
    qint64 FSize = 0;
};

// The 10-byte frame header of version 2.3 and 2.4 tags. The size is sync-safe in 2.4 tags and
// plain in 2.3 tags; the flag bits sit at different places in the two versions.
class TID3v2FrameHeader {
public:
    explicit TID3v2FrameHeader(const QString& AKey = QString());

    void Invalidate();
    bool IsPadding() const;
    // tmTrueID3v24 in the modes says the tag is a 2.4 tag.
    void LoadFromStream(Stream& AStream, TID3v2TagModes ATagMode);

    bool Exist() const { return FExist; }
    void SetExist(bool AValue) { FExist = AValue; }
    const QString& Key() const { return FKey; }
    void SetKey(const QString& AKey) { FKey = AKey; }
    qint64 Size() const { return FSize; }
    void SetSize(qint64 ASize) { FSize = ASize; }
    // The four bytes of the size field read as characters: a frame ID standing where a size was
    // expected gives away a frame that really begins four bytes further on.
    const QString& FirstFourBytesAsString() const { return FFirstFourBytesAsString; }

    bool TagAlterPreservation() const { return FTagAlterPreservation; }
    void SetTagAlterPreservation(bool AValue) { FTagAlterPreservation = AValue; }
    bool FileAlterPreservation() const { return FFileAlterPreservation; }
    void SetFileAlterPreservation(bool AValue) { FFileAlterPreservation = AValue; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool AValue) { FReadOnly = AValue; }
    bool Compression() const { return FCompression; }
    void SetCompression(bool AValue) { FCompression = AValue; }
    bool Encryption() const { return FEncryption; }
    void SetEncryption(bool AValue) { FEncryption = AValue; }
    bool GroupingIdentity() const { return FGroupingIdentity; }
    void SetGroupingIdentity(bool AValue) { FGroupingIdentity = AValue; }
    bool Unsynchronization() const { return FUnsynchronization; }
    void SetUnsynchronization(bool AValue) { FUnsynchronization = AValue; }
    bool DataLengthIndicator() const { return FDataLengthIndicator; }
    void SetDataLengthIndicator(bool AValue) { FDataLengthIndicator = AValue; }

private:
    bool FExist = false;
    QString FKey;
    qint64 FSize = 0;
    bool FTagAlterPreservation = false;
    bool FFileAlterPreservation = false;
    bool FReadOnly = false;
    bool FCompression = false;
    bool FEncryption = false;
    bool FGroupingIdentity = false;
    QString FFirstFourBytesAsString;
    bool FUnsynchronization = false;
    bool FDataLengthIndicator = false;
};
