#pragma once

#include "taglib/model/DRVAbstractFile.h"

#include <QString>

#include <array>

// The first audio frame found in the stream.
struct TMPEGFrameData {
    bool Found = false;
    // Offset of the frame inside the search window in which it was found, not in the file.
    qint32 Position = 0;
    // Frame length in bytes.
    quint16 Size = 0;
    // The six bytes after the header are all zero (the side information of a VBR header frame).
    bool Xing = false;
    std::array<quint8, 4> Data {};
    quint8 VersionID = 0;
    quint8 LayerID = 0;
    // True when a CRC follows the header (the header's protection bit is 0).
    bool ProtectionBit = false;
    quint16 BitRateID = 0;
    quint16 SampleRateID = 0;
    bool PaddingBit = false;
    bool PrivateBit = false;
    quint8 ModeID = 0;
    quint8 ModeExtensionID = 0;
    bool CopyrightBit = false;
    bool OriginalBit = false;
    quint8 EmphasisID = 0;
    // Filled only by the frame-by-frame check of the stream analyser.
    quint32 VerifiedBitrate = 0;
};

// The Xing or VBRI header of the first frame.
struct TMPEGVBRData {
    bool Found = false;
    // "Xing" or "VBRI".
    QString ID;
    qint32 Frames = 0;
    qint32 Bytes = 0;
    quint8 Scale = 0;
    // The encoder text stored after a Xing header (one character per byte); empty for VBRI.
    QString VendorID;
};

// Stream properties of MPEG audio (MPEG 1, 2 and 2.5, Layers I to III) from the first frame and
// its VBR header. It reads a bounded amount whatever the file size: the zero skip, a few search
// windows and one block at the end.
class TDRVAudioFileMPEGFile : public TDRVAbstractFile {
public:
    // AOffset is the size of the leading ID3v2 tag (0 without one). Content never raises: a stream
    // without an acceptable frame leaves Exists false.
    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return FVBR.Found; }
    QString GetFileType() const override { return QStringLiteral("MPEG"); }

    quint16 FrameSize() const { return FFrame.Size; }
    const TMPEGFrameData& Frame() const { return FFrame; }
    const TMPEGVBRData& VBR() const { return FVBR; }

private:
    qint64 FID3v2Size = 0;
    TMPEGFrameData FFrame;
    TMPEGVBRData FVBR;
    // The encoder text found at the end of the file ("LAME3.97", "GOGO").
    QString FVendorID;
    // Where the first frame begins in the file; the length of the audio is measured from here.
    qint64 FFramePositionInFile = 0;
};
