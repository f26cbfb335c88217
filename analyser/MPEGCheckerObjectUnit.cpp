/*
 * Checks one MPEG audio file and writes what it finds as lines of an XML report, adding to an
 * error score as it goes. CheckMPEG uses the tag reader to bound the audio and find the first
 * frame. It then judges the bytes before that frame, the VBR header's duration and frame count,
 * and every frame header in one walk. With reporting on it also builds the bitrate histogram and a
 * verdict from the score. HeaderReader feeds the walk from a large read-ahead buffer and, after
 * damage, jumps to the next 0xFF byte. The report stays open until ExtractReport or GetLogData
 * closes it, and RemoveLeadingCrapData reuses the same start and first-frame search to cut the
 * bytes between them.
 */
#include "analyser/MPEGCheckerObjectUnit.h"

#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/VLKException.h"
#include "foundation/VLKGlobal.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"
#include "taglib/model/ByteView.h"
#include "foundation/FileRewrite.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Leading data is read in blocks of this size so a long run of junk is never loaded whole.
constexpr qint64 LeadingBlockSize = 65536;
// Added to the score when the junk before the first frame is shorter than SmallLeadingData; longer
// junk adds only 1 (e.g. 10000 junk bytes add 100, 20000 add 1).
constexpr int BadLeadingDataScore = 100;
constexpr qint64 SmallLeadingData = 16384;
// Each finding in the summary (undetected VBR, bad pictures, wrong VBR header, no frames, broken
// XING header) adds this, so any one of them alone rates the file bad.
constexpr int FindingScore = 100;
// Bytes between the audio start and the first frame that mark a RIFF/WAVE header to be skipped
// instead of judged as junk.
constexpr int WAVEHeaderSize = 72;
// The VBR header's duration may miss the estimate from the file size by this much.
constexpr double VBRToleranceSeconds = 20;
// Tolerance as a share of the header's duration or of the walked frame count; it wins over the
// fixed value once that share is larger.
constexpr double VBRToleranceShare = 0.01;
constexpr int VBRFrameCountTolerance = 2;
// A stream whose most common bitrate holds at most this share of the frames changes bitrate.
constexpr double SingleBitrateShare = 99.0;
// An undetected VBR stream is scored only when the caller's item holds more than this many
// distinct bitrates.
constexpr int MaxBitratesOfCBR = 3;

QString xml(const QString& text) { return TDRVXMLHelper::PrepareXMLString(text); }

// ID3v1 is passed with a fixed size of 128; an absent tag always reports size 0 whatever size is
// passed.
QString tagLine(const char* element, bool present, qint64 size)
{
    return present ? QStringLiteral("  <%1 value=\"1\" size=\"%2\"/>").arg(QLatin1String(element)).arg(size)
                   : QStringLiteral("  <%1 value=\"0\" size=\"0\"/>").arg(QLatin1String(element));
}

QString valueLine(const char* element, const QString& value)
{
    return QStringLiteral("  <%1 value=\"%2\"/>").arg(QLatin1String(element), value);
}

// The full path as the report's script-facing attribute wants it: apostrophes and parentheses
// escaped with a backslash, backslashes doubled.
QString scriptPath(const QString& path)
{
    // The apostrophe is parked as '|' so the XML escaping does not touch it, and is turned into \'
    // at the end.
    QString s = path;
    s.replace(QLatin1Char('\''), QLatin1Char('|'));
    s = TDRVXMLHelper::PrepareXMLString(s, true);
    s.replace(QLatin1String("("), QLatin1String("\\("));
    s.replace(QLatin1String(")"), QLatin1String("\\)"));
    s.replace(QLatin1String("|"), QLatin1String("\\'"));
    return s;
}

// The walk's view of the audio: four bytes at a time from large blocks read ahead, never past the
// end of the audio data.
class HeaderReader {
public:
    // end is the first byte past the audio; no read ever crosses it.
    HeaderReader(Stream& stream, qint64 end)
        : m_stream(stream)
        , m_end(end)
    {
    }

    // The four bytes at position, null when they are not all inside the audio data.
    const char* at(qint64 position)
    {
        // Written as m_end - position so that a position close to the end cannot overflow the sum.
        if (position < 0 || m_end - position < 4)
            return nullptr;
        // The buffer is reloaded from position whenever it does not hold all four bytes, so a
        // header straddling two blocks is still read whole.
        if (position < m_start || position + 4 > m_start + m_length) {
            if (!load(position) || m_length < 4)
                return nullptr;
        }
        return m_block.data() + (position - m_start);
    }

    // Decodes the header at position; past the audio data the decoder is handed a null pointer.
    void read(TMPEGFrame& frame, qint64 position) { DecodeFrameHeader(frame, at(position), position); }

    // Used to confirm a searched header: the frame it announces must be followed by another valid
    // header.
    bool validAt(qint64 position)
    {
        TMPEGFrame probe;
        read(probe, position);
        return probe.FIsValid;
    }

    // The first position from position on where a header could start (every header starts with
    // a byte 0xFF and needs four bytes), or the end of the audio data when there is none.
    qint64 nextCandidate(qint64 position)
    {
        const qint64 last = m_end - 4; // the last position with four bytes
        while (position >= 0 && position <= last) {
            if (position < m_start || position >= m_start + m_length) {
                if (!load(position) || m_length == 0)
                    break;
            }
            // Stopping at last + 1 keeps any 0xFF found at a position that still has four bytes
            // behind it.
            const qint64 limit = std::min(m_start + m_length, last + 1);
            const char* from = m_block.data() + (position - m_start);
            const void* found = std::memchr(from, 0xFF, size_t(limit - position));
            if (found)
                return position + (static_cast<const char*>(found) - from);
            // Continues at the block end, which falls outside the buffer and makes the next pass
            // load a fresh block there.
            position = limit;
        }
        return m_end;
    }

private:
    bool load(qint64 position)
    {
        m_stream.setPosition(position);
        // The block is at most 1 MiB and never extends past the audio end.
        m_block.resize(size_t(std::min(BlockSize, m_end - position)));
        m_length = m_stream.read(m_block.data(), qint64(m_block.size()));
        m_start = position;
        // A read of zero bytes reports failure so callers stop instead of looping on an empty
        // block.
        return m_length > 0;
    }

    static constexpr qint64 BlockSize = 1 << 20;
    Stream& m_stream;
    qint64 m_end;
    qint64 m_start = 0;
    qint64 m_length = 0;
    std::vector<char> m_block;
};

} // namespace

QString TNumberItem::PercentOf(int AMax) const
{
    // Avoids the division by zero in PercentOfAsDouble and prints a plain "0".
    if (AMax == 0)
        return QStringLiteral("0");
    return QLocale().toString(PercentOfAsDouble(AMax), 'f', 2);
}

// E.g. 3 frames of 1000 give 0.3, printed by PercentOf as 0.30 in the locale's format.
double TNumberItem::PercentOfAsDouble(int AMax) const { return AMax == 0 ? 0 : double(Count) / AMax * 100; }

TMPEGCheckerObject::TMPEGCheckerObject()
    : FAF(std::make_unique<TDRVAudioFile>(false, false, false))
{
    // Started here so a report extracted before any check is still a well-formed, empty Analysis
    // element.
    StartReport();
}

TMPEGCheckerObject::~TMPEGCheckerObject() = default;

TQualityRating TMPEGCheckerObject::RatingForScore(int AScore)
{
    // A score of 1 (one sync error or long leading junk) is medium; 3 sync errors give poor; any
    // finding worth FindingScore gives bad.
    if (AScore <= 0)
        return qrGood;
    if (AScore == 1)
        return qrMedium;
    if (AScore < 8)
        return qrPoor;
    return qrBad;
}

QString TMPEGCheckerObject::QualityText(TQualityRating ARating)
{
    static const char* const English[] = { "", "Good", "Medium", "Poor", "Bad" };
    if (ARating == qrNotScanned)
        return {};
    // Headless callers without an application context still get a readable verdict.
    if (!VLKGlobal)
        return QString::fromLatin1(English[ARating]);
    // The rating shifted by one picks the translated text.
    return VLKGlobal->TM()->MPEGAString(int(ARating) + 1);
}

void TMPEGCheckerObject::StartReport()
{
    // The closing tag is never stored, so later steps can keep appending inside Analysis.
    FReportLog.clear();
    FReportLog.append(TDRVXMLHelper::GetXMLProcessingInstruction());
    FReportLog.append(QStringLiteral("<Analysis>"));
}

QString TMPEGCheckerObject::ExtractReport() const
{
    QString text;
    for (const QString& line : FReportLog)
        text += line + QStringLiteral("\r\n");
    return text + QStringLiteral("</Analysis>");
}

void TMPEGCheckerObject::GetLogData(QStringList& slst) const
{
    slst.append(FReportLog);
    slst.append(QStringLiteral("</Analysis>"));
}

QString TMPEGCheckerObject::CheckMPEG(const QString& AFilename, TBitrateItem* ABitrateItem, bool ABadPics)
{
    // Resets the per-file state this checker is reused with, so nothing from the previous file
    // leaks into the new verdict.
    FNullFile = false;
    // Without a bitrate item the overview, distribution and summary are skipped and an empty
    // string is returned, but the walk and its score still run.
    FReportingOn = ABitrateItem != nullptr;
    FMPEGErrorScore = 0;
    StartReport();
    FTags = 0;
    FBadLeadingData = false;
    FLeadingBytes = 0;
    FBrokenXINGHeader = false;
    FXingEnd = 0;
    FXingExpectedOffset = 0;
    // -1 keeps IsComplete false when the walk counts no frame.
    FLastFrameEnd = -1;
    FSyncsRead = 0;
    FAudioFramesRead = 0;

    if (!FAF->LoadFromFile(AFilename, false))
        throw EVLKException(QStringLiteral("Could not open file (%1)").arg(AFilename));
    TDRVAudioFileMPEGFile* mpeg = FAF->MPEGObject();
    FIsVBR = mpeg && mpeg->Exists() && mpeg->GetIsVBR();
    // Caps the time given to sync errors; 0 without MPEG data.
    FDurationCap = mpeg && mpeg->Exists() ? mpeg->Duration() : 0;
    FAF->GetTags();
    FBadAPE = FAF->APEv2Tag().Exists() && FAF->APEv2Tag().BadHeader();
    FTagSizes.ID3v2 = FAF->ID3v2Tag().Exists() ? FAF->ID3v2Tag().Size() : 0;
    FTagSizes.ID3v1 = FAF->ID3v1Tag().Exists();
    FTagSizes.Lyrics3v2 = FAF->Lyrics3Tag().Exists() ? FAF->Lyrics3Tag().Size() : 0;
    FTagSizes.APEv2 = FAF->APEv2Tag().Exists() ? FAF->APEv2Tag().Size() : 0;

    FileStream stream;
    if (!stream.open(AFilename, FileStream::Mode::Read))
        throw EVLKException(QStringLiteral("Could not open file (%1): %2").arg(AFilename, stream.errorString()));
    // Positions are kept as 32-bit values, so sizes beyond that range are clamped.
    FFileSize = quint32(std::min<qint64>(stream.size(), UINT32_MAX));
    FMPEGStart = static_cast<quint32>(std::min<qint64>(FAF->AudioStartPosition(), FFileSize));
    // Clamping the end between start and file size keeps FMPEGSize from wrapping below zero.
    FMPEGEnd = static_cast<quint32>(std::clamp<qint64>(FAF->AudioEndPosition(), FMPEGStart, FFileSize));
    FMPEGSize = FMPEGEnd - FMPEGStart;

    const quint32 firstSync = FMPEGInfoClass.Decode2(stream, FTagSizes.ID3v2, FTagSizes.ID3v1);
    const bool haveFirstFrame = FMPEGInfoClass.Frame().Found;

    FHasLeadingWAVEHeader = false;
    // Only a first frame exactly WAVEHeaderSize bytes after the audio start is tested for a RIFF
    // header; then the audio start moves past it and those bytes are not judged as junk.
    if (haveFirstFrame && firstSync >= FMPEGStart && firstSync - FMPEGStart == WAVEHeaderSize) {
        stream.setPosition(FMPEGStart);
        const ByteView riff(stream.read(32));
        if (riff.matches(0, "RIFF") && riff.matches(8, "WAVE") && riff.matches(12, "fmt")) {
            FMPEGStart += WAVEHeaderSize;
            FHasLeadingWAVEHeader = true;
        }
    }
    // Without a first frame there is no boundary to judge the leading bytes against.
    if (haveFirstFrame)
        CheckLeadingData(stream, firstSync);

    FDetectedVersion = FMPEGInfoClass.MPEGVersion();
    FIncorrectVBR = false;
    if (FMPEGInfoClass.VBR())
        CheckVBRHeader();
    if (FReportingOn)
        WriteOverview(AFilename);

    FMPEGSyncErrors = 0;
    FSyncsRead = ScanFrames(stream);
    if (FMPEGInfoClass.VBR())
        CheckVBRFrameCount();
    WriteMPEGHeader(firstSync);
    if (!FReportingOn)
        return {};

    FReportLog.append(WriteBitrateDistribution(*ABitrateItem));
    FNullFile = FNumberList.empty();
    if (FIsVBRButNotDetected && ABitrateItem->FNumberList.size() > MaxBitratesOfCBR)
        FMPEGErrorScore += FindingScore;
    if (ABadPics)
        FMPEGErrorScore += FindingScore;
    if (FIncorrectVBR)
        FMPEGErrorScore += FindingScore;
    if (FNullFile)
        FMPEGErrorScore += FindingScore;
    if (FBrokenXINGHeader)
        FMPEGErrorScore += FindingScore;
    WriteSummary(ABadPics);
    return QualityText(Rating());
}

void TMPEGCheckerObject::CheckLeadingData(FileStream& AStream, quint32 AFirstSync)
{
    FLeadingBytes = 0;
    FBadLeadingData = false;
    if (AFirstSync <= FMPEGStart)
        return;
    // Read in blocks: leading data may be megabytes long.
    bool allZero = true;
    // Stops at the first block holding a non-zero byte; later blocks need not be read.
    for (qint64 at = FMPEGStart; at < AFirstSync && allZero; at += LeadingBlockSize) {
        AStream.setPosition(at);
        const QByteArray block = AStream.read(std::min<qint64>(LeadingBlockSize, AFirstSync - at));
        // A short read ends the loop with allZero still true, so bytes that could not be read
        // count as zero.
        if (block.isEmpty())
            break;
        allZero = std::all_of(block.cbegin(), block.cend(), [](char c) { return c == 0; });
    }
    if (allZero) {
        // Zero padding is not an error: the audio simply starts at the first frame.
        FMPEGStart = AFirstSync;
        // Keeps the end at or after the new start so the size does not wrap.
        FMPEGEnd = std::max(FMPEGEnd, FMPEGStart);
        FMPEGSize = FMPEGEnd - FMPEGStart;
        return;
    }
    FBadLeadingData = true;
    // E.g. audio start 1000 and first frame at 5000 give 4000 leading bytes, below
    // SmallLeadingData, so the score rises by 100.
    FLeadingBytes = AFirstSync - FMPEGStart;
    FMPEGErrorScore += FLeadingBytes < SmallLeadingData ? BadLeadingDataScore : 1;
}

void TMPEGCheckerObject::CheckVBRHeader()
{
    // Every tag around the audio, the APEv2 tag included, is no part of the stream the header
    // describes.
    const qint64 tags = FTagSizes.ID3v2 + (FTagSizes.ID3v1 ? 128 : 0) + FTagSizes.Lyrics3v2 + FTagSizes.APEv2;
    const double bits = double(FMPEGInfoClass.FileSize() - tags) * 8;
    double rate = FMPEGInfoClass.BitrateExact();
    // A rate of zero or less falls back to 80 kbit/s so the estimate stays finite.
    if (rate <= 0)
        rate = 80;
    // bits over kbit/s over 1000 gives seconds: 5,000,000 bytes with a 128-byte tag at 128 kbit/s
    // give about 312.5 s, inside 300 ± 20 s, so the header passes.
    const double estimate = bits / rate / 1000;
    const double d = FMPEGInfoClass.Duration();
    // The fixed 20 s apply up to a 2000 s duration; beyond that 1 % of the duration is allowed.
    const double tolerance = std::max(VBRToleranceSeconds, VBRToleranceShare * d);
    FIncorrectVBR = estimate < d - tolerance || estimate > d + tolerance;
}

void TMPEGCheckerObject::CheckVBRFrameCount()
{
    // The duration test measures the header against its own mean frame size, so a wrong frame
    // count with a matching byte count passes it; the walk's count does not.
    const qint64 claimed = FMPEGInfoClass.VBRFrame().Frames;
    const qint64 walked = FAudioFramesRead;
    const double tolerance = std::max<double>(VBRFrameCountTolerance, VBRToleranceShare * double(walked));
    // E.g. 10,000 walked frames allow a difference of 100, so a header claiming 10,150 is marked
    // incorrect.
    if (std::abs(double(claimed - walked)) > tolerance)
        FIncorrectVBR = true;
}

void TMPEGCheckerObject::WriteOverview(const QString& AFilename)
{
    const QFileInfo info(AFilename);
    QString folder = info.absolutePath();
    // The folder always ends in a slash so that Path plus Filename gives the full name.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    FReportLog.append(QStringLiteral("<Overview>"));
    FReportLog.append(valueLine("Path", xml(folder)));
    FReportLog.append(valueLine("Filename", xml(info.fileName())));
    FReportLog.append(valueLine("FullFilename", scriptPath(AFilename)));
    FReportLog.append(valueLine("Filesize", QString::number(FFileSize)));
    FReportLog.append(tagLine("ID3v1", FTagSizes.ID3v1, 128));
    FReportLog.append(tagLine("ID3v2", FTagSizes.ID3v2 > 0, FTagSizes.ID3v2));
    FReportLog.append(tagLine("L3v2", FTagSizes.Lyrics3v2 > 0, FTagSizes.Lyrics3v2));
    FReportLog.append(tagLine("APE2", FTagSizes.APEv2 > 0, FTagSizes.APEv2));
    FReportLog.append(QStringLiteral("</Overview>"));
    FReportLog.append(QStringLiteral("<MPEGOverview>"));
    FReportLog.append(valueLine("Start", QString::number(FMPEGStart)));
    FReportLog.append(valueLine("End", QString::number(FMPEGEnd)));
    FReportLog.append(valueLine("Size", QString::number(FMPEGSize)));
    FReportLog.append(valueLine(
        "Length", TDRVClassHelper::FormatTime(qint64(std::nearbyint(FMPEGInfoClass.Duration())), false)));
    FReportLog.append(valueLine("Bitrate", QString::number(FMPEGInfoClass.Bitrate())));
    FReportLog.append(valueLine("VBR", FMPEGInfoClass.VBR() ? QStringLiteral("1") : QStringLiteral("0")));
    FReportLog.append(valueLine("Encoder", xml(FMPEGInfoClass.EncoderText())));
    FReportLog.append(valueLine("Channels", xml(FMPEGInfoClass.Channels())));
    FReportLog.append(valueLine("Emphasis", xml(FMPEGInfoClass.Emphasis())));
    FReportLog.append(valueLine("TotalFrames", QString::number(FMPEGInfoClass.TotalFrames())));
    FReportLog.append(valueLine("Version", xml(FMPEGInfoClass.MPEGVersion())));
    FReportLog.append(valueLine("Layer", xml(FMPEGInfoClass.MPEGLayer())));
    FReportLog.append(QStringLiteral("</MPEGOverview>"));
}

int TMPEGCheckerObject::ScanFrames(FileStream& AStream)
{
    FReportLog.append(QStringLiteral("<MPEGSyncErrors>"));
    // The histogram and its sums are rebuilt for each walk; they are the only per-frame data the
    // walk keeps.
    FBitrateCounts.clear();
    FBitrateSum = 0;
    FBitrateEntries = 0;
    FFirstFrame = TMPEGFrame();
    const qint64 end = FMPEGEnd;
    qint64 position = FMPEGStart;
    bool first = true;
    bool afterError = false;
    bool audioSeen = false;
    // A header met by searching (at the start, after damage, after the VBR header's fields) is
    // taken only when its frame leads to another header or ends the audio exactly; one met by
    // jumping from a frame is taken as it stands.
    bool searching = true;
    int count = 0;
    TMPEGFrame frame;
    HeaderReader reader(AStream, end);
    // The walk ends once fewer than four bytes of audio are left.
    while (position < end && end - position >= 4) {
        reader.read(frame, position);
        bool valid = frame.FIsValid;
        const qint64 frameEnd = position + qint64(frame.FFrameLength);
        // A searched header also passes when its frame ends exactly at the audio end, so the last
        // frame after damage is still counted.
        if (valid && searching)
            valid = frameEnd == end || reader.validAt(frameEnd);
        if (valid) {
            // The VBRI, Xing and LAME readers start right after the four header bytes.
            AStream.setPosition(position + 4);
            if (first) {
                // Only the first accepted frame is read for these headers; its results feed the
                // report and the broken-XING finding.
                ReadVBRIHeader(frame, AStream);
                ReadXingHeader(frame, AStream);
                ReadLAMETag(frame, AStream);
                FBrokenXINGHeader = frame.FIsXing && frame.FErrorInXingHeader;
                FXingEnd = frame.FXingEndPos;
                FXingExpectedOffset = frame.FExpectedXingOffset;
                FFirstFrame = frame;
            }
            first = false;
            // count includes the Xing frame, while FAudioFramesRead and the histogram count only
            // audio frames.
            ++count;
            FLastFrameEnd = frameEnd;
            if (!frame.FIsXing) {
                audioSeen = true;
                ++FAudioFramesRead;
                ++FBitrateCounts[int(frame.FBitrate)];
                FBitrateSum += frame.FBitrate;
                ++FBitrateEntries;
                position = frameEnd;
                searching = false;
            } else {
                // The walk goes on from where the header readers left the stream.
                position = AStream.position();
                searching = true;
            }
            afterError = false;
            continue;
        }
        // One error is logged per damaged run, only after audio has been seen, not for blank
        // frames, and not within the last few bytes of the audio.
        if (!afterError && !frame.FIsBlank && audioSeen && end - (position + 4) > 4)
            AddSyncError(position + 4, count);
        afterError = true;
        searching = true;
        // Until a header is found again nothing more is reported: go straight to the next byte
        // that could start one.
        position = reader.nextCandidate(position + 1);
    }
    FReportLog.append(QStringLiteral("</MPEGSyncErrors>"));
    WriteLAMETag(FFirstFrame, FReportLog);
    WriteXingTag(FFirstFrame, FReportLog);
    WriteVBRITag(FFirstFrame, FReportLog);
    return count;
}

void TMPEGCheckerObject::AddSyncError(qint64 APosition, int ACount)
{
    ++FMPEGSyncErrors;
    // The grade follows the running count: the first error is low, the second to seventh medium,
    // the eighth on high.
    const char* grade = FMPEGSyncErrors == 1 ? "low" : FMPEGSyncErrors < 8 ? "medium" : "high";
    FReportLog.append(QStringLiteral("  <MPEGSyncError score=\"%1\">").arg(QLatin1String(grade)));
    FReportLog.append(QStringLiteral("    <Position>%1</Position>").arg(APosition));
    FReportLog.append(QStringLiteral("    <SyncNo>%1</SyncNo>").arg(ACount));
    FReportLog.append(QStringLiteral("    <Time>%1</Time>").arg(SyncErrorTimeText(APosition)));
    FReportLog.append(QStringLiteral("    <TimeInSeconds>%1</TimeInSeconds>").arg(SyncErrorSeconds(APosition)));
    FReportLog.append(QStringLiteral("  </MPEGSyncError>"));
    // Each logged sync error adds 1 to the score, so two of them already rate the file poor.
    FMPEGErrorScore += 1;
}

int TMPEGCheckerObject::MeanKbit() const
{
    // E.g. 3 frames summing 416 kbit/s give a mean of 138.67, rounded to 139.
    return FBitrateEntries == 0 ? 0 : int(std::nearbyint(double(FBitrateSum) / double(FBitrateEntries)));
}

// Seconds of audio before a position, counted from the first audio byte at the mean rate so far.
double TMPEGCheckerObject::SecondsAt(qint64 APosition) const
{
    const int avg = MeanKbit();
    if (avg == 0)
        return 0;
    // E.g. 160,000 bytes past the audio start at 128 kbit/s give 10 seconds; positions before the
    // start count as 0.
    const double seconds = double(std::max<qint64>(0, APosition - FMPEGStart)) * 8 / avg / 1000;
    // Capped at the decoder's duration so a wrong mean cannot place an error past the end.
    return std::min(seconds, double(FDurationCap));
}

QString TMPEGCheckerObject::SyncErrorTimeText(qint64 APosition) const
{
    const double seconds = SecondsAt(APosition);
    // E.g. 75.4 seconds give "01:15"; seconds are truncated, not rounded.
    const int minutes = int(seconds / 60);
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(int(seconds - 60.0 * minutes), 2, 10, QLatin1Char('0'));
}

int TMPEGCheckerObject::SyncErrorSeconds(qint64 APosition) const
{
    const int t = int(SecondsAt(APosition));
    // Reports two seconds earlier than the error, never below 0: 10 s gives 8, and 2 s or less
    // gives 0.
    return t <= 2 ? 0 : t - 2;
}

void TMPEGCheckerObject::WriteMPEGHeader(quint32 AFirstSync)
{
    FReportLog.append(QStringLiteral("<MPEGHeader>"));
    FReportLog.append(valueLine("FirstSync", QString::number(AFirstSync)));
    FReportLog.append(valueLine("NumberOfSyncs", QString::number(FSyncsRead)));
    FReportLog.append(valueLine("CompleteFile", IsComplete() ? QStringLiteral("1") : QStringLiteral("0")));
    FReportLog.append(valueLine("BadLeadingData", QString::number(FBadLeadingData ? FLeadingBytes : 0)));
    FReportLog.append(QStringLiteral("</MPEGHeader>"));
}

QString TMPEGCheckerObject::WriteBitrateDistribution(TBitrateItem& ABitrateItem)
{
    FNumberList.clear();
    // The map yields bitrates in ascending order, which is the order of the report's items.
    for (const auto& [kbit, frames] : FBitrateCounts)
        FNumberList.emplace_back(kbit, frames);
    FCalculatedBitrate = MeanKbit();
    // Clamped so the percentages can use the int-based TNumberItem helpers.
    const int entries = int(std::min<qint64>(FBitrateEntries, INT32_MAX));
    if (FNumberList.empty()) {
        FIsVBRButNotDetected = false;
    } else {
        const auto largest = std::max_element(FNumberList.cbegin(), FNumberList.cend(),
            [](const TNumberItem& a, const TNumberItem& b) { return a.Count < b.Count; });
        // E.g. 990 of 1000 frames at one rate hold 99.00 %, which counts as changing bitrate when
        // the decoder saw no VBR; 995 frames (99.5 %) do not.
        FIsVBRButNotDetected = FNumberList.size() > 1 && largest->PercentOfAsDouble(entries) <= SingleBitrateShare
            && !FMPEGInfoClass.VBR();
    }
    // The histogram is kept in ascending bitrate order already.
    QString text = QStringLiteral("<BitrateDistribution CalculatedBitrate=\"%1\">\r\n").arg(FCalculatedBitrate);
    text += QStringLiteral("  <Items>\r\n");
    for (const TNumberItem& item : FNumberList) {
        text += QStringLiteral("    <Item>\r\n");
        text += QStringLiteral("      <Bitrate value=\"%1\"/>\r\n").arg(item.Number);
        text += QStringLiteral("      <Count value=\"%1\"/>\r\n").arg(item.Count);
        text += QStringLiteral("      <Percent value=\"%1\"/>\r\n").arg(item.PercentOf(entries));
        text += QStringLiteral("    </Item>\r\n");
        // The caller's item receives every bitrate of this file for the chart.
        ABitrateItem.FNumberList.push_back(item);
    }
    text += QStringLiteral("  </Items>\r\n");
    text += QStringLiteral("</BitrateDistribution>\r\n");
    return text;
}

void TMPEGCheckerObject::WriteSummary(bool ABadPics)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    FReportLog.append(QStringLiteral("<Summary>"));
    FReportLog.append(valueLine("MPEGErrors", QString::number(FMPEGSyncErrors)));
    FReportLog.append(valueLine("BadVBR", flag(FIsVBRButNotDetected)));
    FReportLog.append(valueLine("BadVBRHeader", flag(FIncorrectVBR)));
    FReportLog.append(valueLine("LeadingBytes", QString::number(FBadLeadingData ? FLeadingBytes : 0)));
    FReportLog.append(valueLine("BadAPIC", flag(ABadPics)));
    FReportLog.append(valueLine("NullFile", flag(FNullFile)));
    FReportLog.append(valueLine("BrokenXING", flag(FBrokenXINGHeader)));
    FReportLog.append(QStringLiteral("</Summary>"));
}

void TMPEGCheckerObject::RemoveLeadingCrapData(const QString& AFilename)
{
    FMPEGErrorScore = 0;
    StartReport();
    FTags = 0;
    TDRVAudioFile audioFile(false, false, false);
    if (!audioFile.LoadFromFile(AFilename, false))
        throw EVLKException(QStringLiteral("Could not open file (%1)").arg(AFilename));
    // Only the ID3v2 size and the ID3v1 presence are needed to locate the first frame.
    const qint64 id3v2Size = audioFile.ID3v2Tag().Exists() ? audioFile.ID3v2Tag().Size() : 0;
    const bool id3v1 = audioFile.ID3v1Tag().Exists();
    {
        FileStream source;
        if (!source.open(AFilename, FileStream::Mode::Read))
            throw EVLKException(QStringLiteral("Could not open file (%1)").arg(AFilename));
        FFileSize = quint32(std::min<qint64>(source.size(), UINT32_MAX));
        FMPEGStart = static_cast<quint32>(std::min<qint64>(audioFile.AudioStartPosition(), FFileSize));
        FMPEGEnd = static_cast<quint32>(std::clamp<qint64>(audioFile.AudioEndPosition(), FMPEGStart, FFileSize));
        FMPEGSize = FMPEGEnd - FMPEGStart;
        const quint32 firstSync = FMPEGInfoClass.Decode2(source, id3v2Size, id3v1);
        // Without a frame there is no audio to keep; cutting would destroy the file.
        if (!FMPEGInfoClass.Frame().Found || firstSync <= FMPEGStart)
            return;
        const qint64 rest = source.size() - firstSync;
        // Closed before the rewrite so the file is no longer held open while it is replaced.
        source.close();
        FileRewrite::Plan plan;
        // Keeps everything up to the audio start (the ID3v2 tag) and everything from the first
        // frame to the end, dropping only the bytes in between.
        plan.Copy(0, FMPEGStart).Copy(firstSync, rest);
        QString why;
        if (!FileRewrite::Apply(AFilename, plan, {}, &why))
            throw EVLKException(QStringLiteral("Could not write file (%1): %2").arg(AFilename, why));
    }
}
