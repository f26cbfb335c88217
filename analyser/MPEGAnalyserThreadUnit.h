#pragma once

#include "analyser/MPEGCheckerObjectUnit.h"
#include "analyser/V2DataTypesUnit.h"
#include "foundation/LongJob.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using TBitrateList = std::vector<std::unique_ptr<TBitrateItem>>;
using TAnalyzeResultList = std::vector<std::unique_ptr<TMPEGAnalyzeItem>>;

// The file a scan is about to check: its position counted from 0 and its name.
struct TMP3AnalyzeProgress {
    int Iterator = 0;
    QString ActiveFilename;
};

// The analyser's scan as a long job: checks one file after the other and appends one result per
// file, in the order of the names, to a list of its own. MPEG files go through the stream
// checker, FLAC files through the FLAC tester; any other file, and one that cannot be read, is
// not scanned. Before each file a copy of the progress is posted to the window. A stop ends a
// running FLAC test and the loop before its next file. The lists are the window's to read once
// the job has ended.
class TMP3AnalyzeThread final : public TJob {
public:
    explicit TMP3AnalyzeThread(const QStringList& AFileList);

    // Runs on the window's thread for each file.
    void SetProgressHandler(std::function<void(const TMP3AnalyzeProgress&)> AHandler)
    {
        FProgressHandler = std::move(AHandler);
    }
    void Run(TJobContext& AContext) override;
    void Stop() override { FStop = true; }

    // One file's result; the loop calls it for every name.
    std::unique_ptr<TMPEGAnalyzeItem> AnalyseFile(const QString& AFilename);

    TBitrateList& BitrateList() { return FBRFilesList; }
    TAnalyzeResultList& ResultList() { return FResultList; }

private:
    QString FFLACPath;
    TBitrateList FBRFilesList;
    TAnalyzeResultList FResultList;
    TMPEGCheckerObject FMPEGCheckerObject;
    QStringList FFileList;
    std::function<void(const TMP3AnalyzeProgress&)> FProgressHandler;
    std::atomic<bool> FStop = false;
};
