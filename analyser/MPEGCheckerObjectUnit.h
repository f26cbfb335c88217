#pragma once

#include "analyser/MPEGAnalyserHelperClassUnit.h"
#include "analyser/V2DataTypesUnit.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class FileStream;
class TDRVAudioFile;

// Frames of one bitrate.
class TNumberItem {
public:
    TNumberItem(int ANumber = 0, int ACount = 0)
        : Number(ANumber)
        , Count(ACount)
    {
    }
    // Count as a percentage of AMax with two decimals; "0" when AMax is 0.
    QString PercentOf(int AMax) const;
    double PercentOfAsDouble(int AMax) const;

    int Number; // kbit/s
    int Count;
};

// The bitrate distribution of one checked file, for the analyser window's chart.
class TBitrateItem {
public:
    std::vector<TNumberItem> FNumberList;
};

// Checks one MPEG audio file at a time: the audio between the tags, the bytes before the first
// frame, every frame header, the VBR header against the file size, the bitrate histogram, an
// error score and its verdict, all written as the lines of an XML report. One checker serves all
// files of one worker thread; it keeps nothing per frame, so its memory does not grow with the file.
class TMPEGCheckerObject {
public:
    TMPEGCheckerObject();
    ~TMPEGCheckerObject();
    TMPEGCheckerObject(const TMPEGCheckerObject&) = delete;
    TMPEGCheckerObject& operator=(const TMPEGCheckerObject&) = delete;

    // Answers the verdict's text (empty without ABitrateItem, which also switches the overview,
    // the distribution and the summary off). Raises when the file cannot be read.
    QString CheckMPEG(const QString& AFilename, TBitrateItem* ABitrateItem, bool ABadPics);
    // The report of the last check, closed with "</Analysis>".
    QString ExtractReport() const;
    void GetLogData(QStringList& slst) const;

    // True when the last counted frame ends exactly where the audio data ends.
    bool IsComplete() const { return FLastFrameEnd >= 0 && FLastFrameEnd == qint64(FMPEGEnd); }
    quint32 AudioSize() const { return FMPEGSize; }
    int SyncsRead() const { return FSyncsRead; }
    bool IsMPEG1() const { return FDetectedVersion == QLatin1String("MPEG 1"); }
    int MPEGVersion() const { return FMPEGInfoClass.MPEGVersionAsInt(); }
    int MPEGLayer() const { return FMPEGInfoClass.MPEGLayerAsInt(); }
    // Cuts the bytes between the ID3v2 tag and the first frame; the file is rebuilt beside
    // itself and renamed over. Nothing changes when no frame is found. Raises on a write failure.
    void RemoveLeadingCrapData(const QString& AFilename);

    bool NullFile() const { return FNullFile; }
    quint32 MPEGStart() const { return FMPEGStart; }
    quint32 MPEGEnd() const { return FMPEGEnd; }
    bool HasLeadingWAVEHeader() const { return FHasLeadingWAVEHeader; }
    void SetHasLeadingWAVEHeader(bool AValue) { FHasLeadingWAVEHeader = AValue; }
    quint32 LeadingBytes() const { return FLeadingBytes; }
    quint32 SyncErrors() const { return FMPEGSyncErrors; }
    int CalculatedBitrate() const { return FCalculatedBitrate; }
    bool BadLeadingData() const { return FBadLeadingData; }
    void SetBadLeadingData(bool AValue) { FBadLeadingData = AValue; }
    bool IsVBRButNotDetected() const { return FIsVBRButNotDetected; }
    void SetIsVBRButNotDetected(bool AValue) { FIsVBRButNotDetected = AValue; }
    bool IncorrectVBR() const { return FIncorrectVBR; }
    void SetIncorrectVBR(bool AValue) { FIncorrectVBR = AValue; }
    bool BadAPE() const { return FBadAPE; }
    void SetBadAPE(bool AValue) { FBadAPE = AValue; }
    bool BrokenXINGHeader() const { return FBrokenXINGHeader; }
    qint64 XINGEnd() const { return FXingEnd; }
    quint32 XingExpectedOffset() const { return FXingExpectedOffset; }
    bool IsVBR() const { return FIsVBR; }
    int ErrorScore() const { return FMPEGErrorScore; }
    // The verdict of the last check with reporting on, from the score alone.
    TQualityRating Rating() const { return RatingForScore(FMPEGErrorScore); }
    const TMPEGInfoClass& InfoClass() const { return FMPEGInfoClass; }

    // 0 good, 1 medium, 2 to 7 poor, 8 and more bad.
    static TQualityRating RatingForScore(int AScore);
    // The translated verdict text (MPEGA 2 to 5).
    static QString QualityText(TQualityRating ARating);

private:
    struct TagSizes {
        qint64 ID3v2 = 0;
        bool ID3v1 = false;
        qint64 Lyrics3v2 = 0;
        qint64 APEv2 = 0;
    };

    void StartReport();
    void CheckLeadingData(FileStream& AStream, quint32 AFirstSync);
    void CheckVBRHeader();
    void CheckVBRFrameCount();
    void WriteOverview(const QString& AFilename);
    int ScanFrames(FileStream& AStream);
    void WriteMPEGHeader(quint32 AFirstSync);
    QString WriteBitrateDistribution(TBitrateItem& ABitrateItem);
    void WriteSummary(bool ABadPics);
    void AddSyncError(qint64 APosition, int ACount);
    QString SyncErrorTimeText(qint64 APosition) const;
    int SyncErrorSeconds(qint64 APosition) const;
    double SecondsAt(qint64 APosition) const;
    int MeanKbit() const;

    std::vector<TNumberItem> FNumberList;
    // The walk's frame bitrates as a histogram (kbit/s to frames) with their sum, which answers
    // everything a list of every frame's bitrate would.
    std::map<int, int> FBitrateCounts;
    qint64 FBitrateSum = 0;
    qint64 FBitrateEntries = 0;
    qint64 FLastFrameEnd = -1;
    QStringList FReportLog;
    bool FIncorrectVBR = false;
    bool FIsVBRButNotDetected = false;
    std::unique_ptr<TDRVAudioFile> FAF;
    TMPEGInfoClass FMPEGInfoClass;
    quint8 FTags = 0;
    bool FNullFile = false;
    QString FDetectedVersion;
    quint32 FFileSize = 0;
    quint32 FMPEGStart = 0;
    quint32 FMPEGEnd = 0;
    quint32 FMPEGSize = 0;
    quint32 FLeadingBytes = 0;
    bool FHasLeadingWAVEHeader = false;
    int FMPEGErrorScore = 0;
    quint32 FMPEGSyncErrors = 0;
    bool FBrokenXINGHeader = false;
    int FSyncsRead = 0;
    int FAudioFramesRead = 0;
    int FCalculatedBitrate = 0;
    bool FBadLeadingData = false;
    bool FReportingOn = false;
    bool FBadAPE = false;
    qint64 FXingEnd = 0;
    quint32 FXingExpectedOffset = 0;
    bool FIsVBR = false;
    TagSizes FTagSizes;
    quint32 FDurationCap = 0;
    TMPEGFrame FFirstFrame;
};
