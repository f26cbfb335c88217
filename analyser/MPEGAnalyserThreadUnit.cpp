/*
 * Runs the scan of a list of files on a job thread, producing one result item per file. Run posts
 * progress before each file, analyses it and keeps the result until the shared stop flag is set.
 * AnalyseFile tests FLAC files with the flac tool and MPEG files with one checker object reused
 * for every file. The MPEG files' bitrate items are kept in FBRFilesList and found again by index.
 */
#include "analyser/MPEGAnalyserThreadUnit.h"

#include "analyser/FLACTester.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "taglib/facade/DRVAudioFile.h"

namespace {

constexpr const char* UndefinedText = "<Undefined>";

QString orUndefined(const QString& text) { return text.isEmpty() ? QString::fromLatin1(UndefinedText) : text; }

} // namespace

TMP3AnalyzeThread::TMP3AnalyzeThread(const QStringList& AFileList)
    : FFileList(AFileList)
{
    // Without a context (a headless caller) the tool on the search path is used.
    FFLACPath = VLKGlobal && !VLKGlobal->Session()->FLACPath().isEmpty() ? VLKGlobal->Session()->FLACPath()
                                                                          : QStringLiteral("flac");
}

void TMP3AnalyzeThread::Run(TJobContext& AContext)
{
    // FStop is also passed into the FLAC test, so a stop can end a running flac.
    for (int i = 0; i < FFileList.size() && !FStop; ++i) {
        if (FProgressHandler)
            AContext.Post([handler = FProgressHandler,
                              progress = TMP3AnalyzeProgress { i, FFileList.at(i) }] { handler(progress); });
        auto result = AnalyseFile(FFileList.at(i));
        // A file whose test the stop ended has no verdict.
        if (FStop)
            break;
        FResultList.push_back(std::move(result));
    }
}

std::unique_ptr<TMPEGAnalyzeItem> TMP3AnalyzeThread::AnalyseFile(const QString& AFilename)
{
    auto result = std::make_unique<TMPEGAnalyzeItem>();
    TMPEGNode& node = result->Item;
    node.BadAPICTags = false;
    // One unreadable file must not end the scan: it keeps its message and the next file follows.
    try {
        if (TDRVClassHelper::IsFLACFile(AFilename)) {
            TFLACTester tester;
            node.HasFLACError = !tester.TestFile(FFLACPath, AFilename, &FStop);
            if (node.HasFLACError) {
                node.Quality = qrBad;
                node.FLACError = orUndefined(tester.ErrorMessage());
                node.FLACState = orUndefined(tester.DecoderState());
            } else {
                node.Quality = qrGood;
            }
            // A separate load only checks for an ID3v2 tag; a failed load leaves FLACHasID3v2
            // unchanged.
            TDRVAudioFile audioFile(false, false, false);
            if (audioFile.LoadFromFile(AFilename))
                node.FLACHasID3v2 = audioFile.GetTags().ID3v2;
        } else if (TDRVClassHelper::IsMPEGFile(AFilename)) {
            auto bitrates = std::make_unique<TBitrateItem>();
            TMPEGCheckerObject& checker = FMPEGCheckerObject;
            checker.CheckMPEG(AFilename, bitrates.get(), node.BadAPICTags);
            node.Quality = checker.Rating();
            // A VBR file the checker did not detect as VBR is rated medium at best.
            if (checker.IsVBRButNotDetected() && node.Quality == qrGood)
                node.Quality = qrMedium;
            node.Report = checker.ExtractReport();
            node.IllegalStartData = checker.BadLeadingData();
            // The bitrate list needs more than three entries to call a CBR-looking file VBR.
            node.CBRButVBR = (checker.IsVBRButNotDetected() || checker.IncorrectVBR())
                && bitrates->FNumberList.size() > 3;
            node.SyncErrors = checker.SyncErrors();
            node.BadLastFrame = !checker.IsComplete();
            node.StartOffset = checker.MPEGStart();
            node.Bitrate = quint32(checker.CalculatedBitrate());
            node.NullFile = checker.NullFile();
            node.BadAPE = checker.BadAPE();
            node.FileSize = checker.AudioSize();
            node.BrokenXINGHeader = checker.BrokenXINGHeader();
            node.VBRFile = checker.IsVBR();
            node.IsVBRButNotDetected = checker.IsVBRButNotDetected();
            FBRFilesList.push_back(std::move(bitrates));
            // BRCIndex points at this file's item in FBRFilesList, which grows by one per MPEG
            // file.
            node.BRCIndex = int(FBRFilesList.size()) - 1;
        }
    } catch (const std::exception& e) {
        // A failure discards everything set so far. The item reports not scanned and has no
        // bitrate item. The message comes from EVLKException when the error is one.
        node = TMPEGNode();
        node.Quality = qrNotScanned;
        node.BRCIndex = -1;
        const auto* own = dynamic_cast<const EVLKException*>(&e);
        node.ScanError = own ? own->message() : QString::fromLocal8Bit(e.what());
    }
    return result;
}
