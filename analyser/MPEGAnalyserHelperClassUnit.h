#pragma once

#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"

#include <QString>
#include <QStringList>

#include <array>

class Stream;

// Ordinals equal the raw version and layer bits of a header.
enum TMPEGVersion : quint8 { verMPEG_25, verMPEG_Reserved, verMPEG_2, verMPEG_1 };
enum TMPEGLayer : quint8 { layReserved, layLayer3, layLayer2, layLayer1 };

// Decodes a file's first frame, its Xing or VBRI header and the encoder's trailing vendor text
// for the checker's overview, its VBR test and the position of the first frame. Reused for every
// file: each Decode2 starts from the reset state.
class TMPEGInfoClass {
public:
    TMPEGInfoClass() { Reset(); }

    void Assign(TMPEGInfoClass& obj) const;
    // Searches from AID3v2Size on and answers the absolute offset of the first frame (0 when none
    // is found; Frame().Found tells).
    quint32 Decode2(Stream& fsMP3Stream, qint64 AID3v2Size, bool AID3v1Exists);
    bool VerifySync(const std::array<quint8, 4>& AHeader);

    quint32 VerifiedBitrate() const { return FFrame.VerifiedBitrate; }
    int MPEGVersionAsInt() const { return FFrame.VersionID; }
    int MPEGLayerAsInt() const { return FFrame.LayerID; }

    const TMPEGVBRData& VBRFrame() const { return FVBR; }
    void SetVBRFrame(const TMPEGVBRData& AValue) { FVBR = AValue; }
    bool VBR() const { return FVBR.Found; }
    qint64 FileSize() const { return FFileLength; }
    void SetFileSize(qint64 AValue) { FFileLength = AValue; }
    QString MPEGVersion() const;
    QString MPEGLayer() const;
    // kbit/s: from the VBR header's mean frame size when it has a frame count, else the table's.
    quint16 Bitrate() const;
    // The same mean without rounding; the VBR test compares with it.
    double BitrateExact() const;
    quint16 Frequency() const;
    bool ProtectionBit() const { return FFrame.ProtectionBit; }
    bool PaddingBit() const { return FFrame.PaddingBit; }
    bool CopyrightBit() const { return FFrame.CopyrightBit; }
    bool OriginalBit() const { return FFrame.OriginalBit; }
    QString Channels() const;
    int ChannelsI() const { return FFrame.ModeID; }
    quint8 ModeExtension() const { return FFrame.ModeExtensionID; }
    QString Emphasis() const;
    int EmphasisID() const { return FFrame.EmphasisID; }
    double Duration() const;
    qint64 TotalFrames() const;
    int FrameSize() const { return FFrame.Size; }
    qint64 StartPosition() const { return FStartPosition; }
    const TMPEGFrameData& Frame() const { return FFrame; }
    void SetFrame(const TMPEGFrameData& AValue) { FFrame = AValue; }
    QString EncoderText() const;

private:
    void Reset();
    qint64 AudioBytes() const;

    qint64 FID32Size = 0;
    TMPEGFrameData FFrame;
    TMPEGVBRData FVBR;
    qint64 FFileLength = 0;
    QString FVendorID;
    qint64 FStartPosition = 0;
};

struct TXINGFlags {
    bool Frames = false;
    bool Bytes = false;
    bool TOC = false;
    bool Quality = false;
};

// One frame header as the checker's walk reads it, with the VBR headers of the first frame.
struct TMPEGFrame {
    bool FIsValid = false;
    TMPEGVersion FMPEGVersion = verMPEG_25;
    TMPEGLayer FMPEGLayer = layReserved;
    bool FCRCProtected = false;
    quint32 FBitrate = 0;
    quint32 FSampleRate = 0;
    bool FPadding = false;
    bool FPrivate = false;
    bool FStereo = false;
    bool FJointStereo = false;
    bool FCopyright = false;
    bool FOriginal = false;
    quint8 FEmphasis = 0;
    qint64 FOffset = 0;
    quint32 FSamplesPerFrame = 0;
    double FFrameLength = 0;
    double FFrameTime = 0;
    bool FIsXing = false;
    TXINGFlags FXINGFlags;
    bool FErrorInXingHeader = false;
    quint32 FXingFrames = 0;
    quint32 FXingBytes = 0;
    std::array<quint8, 100> FXingToc {};
    quint32 FXingQuality = 0;
    qint64 FXingEndPos = 0;
    quint32 FExpectedXingOffset = 0;
    bool FIsLAME = false;
    QString FLAMEString;
    QString FLameTagRevision;
    QString FLameVBRMethod;
    quint32 FLameLowpass = 0;
    bool FLame_nspsytune = false;
    bool FLame_nssafejoint = false;
    bool FLame_nogap_continued = false;
    bool FLame_nogap_continuation = false;
    quint8 FLameATH = 0;
    quint32 FLameMinimumBitrate = 0;
    quint32 FLameEncoderDelay = 0;
    quint32 FLamePaddedSamples = 0;
    quint8 FLameNoiseShaping = 0;
    QString FLameStereoMode;
    bool FLameUnwiseSettings = false;
    QString FLameInputFreq;
    QString FLameGain;
    QString FLameSurroundInfo;
    quint32 FLamePreset = 0;
    quint32 FLameLength = 0;
    bool FLameIsABR = false;
    bool FIsBlank = false;
    quint8 h_id = 0;
    quint8 h_mode = 0;
    bool FIsVBRI = false;
    quint16 FVBRIVersion = 0;
    quint16 FVBRIDelay = 0;
    quint16 FVBRIQuality = 0;
    quint32 FVBRIBytes = 0;
    quint32 FVBRIFrames = 0;
    quint16 FVBRITocEntries = 0;
    quint16 FVBRIScale = 0;
    quint16 FVBRISizePerEntry = 0;
    quint16 FVBRIFramesPerEntry = 0;
    quint32 FVBRITOCSize = 0;
};

// Reads the four bytes at the position and decodes them; the position moves past them. A header
// whose first eleven bits are not set, whose sample rate is unknown or that describes no frame
// (free-format or bad bitrate, reserved layer) is not valid. A short read is not valid either.
void ReadFrameHeader(TMPEGFrame& AFrame, Stream& AStream);
// The same on four bytes already read from AOffset; null bytes are a short read.
void DecodeFrameHeader(TMPEGFrame& AFrame, const char* AHeader, qint64 AOffset);
// The first frame's headers, called in this order with the position just after its header.
void ReadVBRIHeader(TMPEGFrame& AFrame, Stream& AStream);
void ReadXingHeader(TMPEGFrame& AFrame, Stream& AStream);
void ReadLAMETag(TMPEGFrame& AFrame, Stream& AStream);
// Report lines of each header; nothing when the header was not found.
void WriteLAMETag(const TMPEGFrame& AFrame, QStringList& AList);
void WriteXingTag(const TMPEGFrame& AFrame, QStringList& AList);
void WriteVBRITag(const TMPEGFrame& AFrame, QStringList& AList);

// The LAME gain byte as text: $80 and $00 are 0 dB, $85 is -7.5 dB.
QString LameGainText(quint8 AByte);
