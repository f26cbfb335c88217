#include "analyser/MPEGAnalyserThreadUnit.h"

#include "analyser/FLACTester.h"
#include "foundation/UIThreadCall.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "taglib/facade/DRVAudioFile.h"

namespace {

constexpr const char* UndefinedText = "<Undefined>";

QString orUndefined(const QString& text) { return text.isEmpty() ? QString::fromLatin1(UndefinedText) : text; }

} // namespace

TMP3AnalyzeThread::TMP3AnalyzeThread(const QStringList& AFileList, TBitrateList& ABitrateList,
    TAnalyzeResultList& AResultList, TUIThreadCall& AUIThreadCall)
    : FBRFilesList(ABitrateList)
    , FResultList(AResultList)
    , FFileList(AFileList)
    , FUIThreadCall(AUIThreadCall)
{
    // Without a context (a headless caller) the tool on the search path is used.
    FFLACPath = VLKGlobal && !VLKGlobal->Session()->FLACPath().isEmpty() ? VLKGlobal->Session()->FLACPath()
                                                                          : QStringLiteral("flac");
}

TMP3AnalyzeThread::~TMP3AnalyzeThread()
{
    requestInterruption();
    wait();
}

void TMP3AnalyzeThread::run()
{
    Execute();
}

void TMP3AnalyzeThread::Execute()
{
    for (FIterator = 0; FIterator < FFileList.size() && !isInterruptionRequested() && !FStop; ++FIterator) {
        FActiveFilename = FFileList.at(FIterator);
        if (FThreadMethod)
            FUIThreadCall.Call(FThreadMethod);
        FResultList.push_back(AnalyseFile(FActiveFilename));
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
            node.HasFLACError = !tester.TestFile(FFLACPath, AFilename);
            if (node.HasFLACError) {
                node.Quality = qrBad;
                node.FLACError = orUndefined(tester.ErrorMessage());
                node.FLACState = orUndefined(tester.DecoderState());
            } else {
                node.Quality = qrGood;
            }
            TDRVAudioFile audioFile(false, false, false);
            if (audioFile.LoadFromFile(AFilename))
                node.FLACHasID3v2 = audioFile.GetTags().ID3v2;
        } else if (TDRVClassHelper::IsMPEGFile(AFilename)) {
            auto bitrates = std::make_unique<TBitrateItem>();
            TMPEGCheckerObject& checker = FMPEGCheckerObject;
            checker.CheckMPEG(AFilename, bitrates.get(), node.BadAPICTags);
            node.Quality = checker.Rating();
            if (checker.IsVBRButNotDetected() && node.Quality == qrGood)
                node.Quality = qrMedium;
            node.Report = checker.ExtractReport();
            node.IllegalStartData = checker.BadLeadingData();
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
            node.BRCIndex = int(FBRFilesList.size()) - 1;
        }
    } catch (const std::exception& e) {
        node = TMPEGNode();
        node.Quality = qrNotScanned;
        node.BRCIndex = -1;
        const auto* own = dynamic_cast<const EVLKException*>(&e);
        node.ScanError = own ? own->message() : QString::fromLocal8Bit(e.what());
    }
    return result;
}

TMP3AnalyzeWaitThread::TMP3AnalyzeWaitThread(const QStringList& AFileList, TBitrateList& ABitrateList,
    TAnalyzeResultList& AResultList, TUIThreadCall& AUIThreadCall)
    : FIteratorMax(int(AFileList.size()))
    , FAnalyzeThread(std::make_unique<TMP3AnalyzeThread>(AFileList, ABitrateList, AResultList, AUIThreadCall))
{
    FAnalyzeThread->SetThreadMethod([this] { RelayProgress(); });
}

TMP3AnalyzeWaitThread::~TMP3AnalyzeWaitThread()
{
    TerminateThread();
    wait();
}

void TMP3AnalyzeWaitThread::run()
{
    FAnalyzeThread->start();
    FAnalyzeThread->wait();
}

void TMP3AnalyzeWaitThread::TerminateThread()
{
    FAborted = true;
    FAnalyzeThread->requestInterruption();
}

void TMP3AnalyzeWaitThread::RelayProgress()
{
    FActiveFilename = FAnalyzeThread->ActiveFilename();
    FIterator = FAnalyzeThread->Iterator();
    if (FThreadMethod)
        FThreadMethod();
}
