#include "engine/EncodeThread.h"

#include <QDir>

// The finishing steps of a run (tags, final names, ReplayGain, moves) come here; until then the
// outputs stay where the run wrote them.

void TEncodeThread::FinishSplitRun(const std::vector<const TSplitCUEItem*>& ACompletedTracks, const QString& AJobFolder)
{
    AddToLog(QStringLiteral("Split done: %1 tracks complete in %2").arg(ACompletedTracks.size()).arg(AJobFolder));
}

void TEncodeThread::FinishFileRun(const QString& AWorkFolder)
{
    AddToLog(QStringLiteral("Encoding done: outputs in %1").arg(AWorkFolder));
    // A folder left empty (every output went to the temporary folder) has no further use.
    QDir().rmdir(AWorkFolder);
}
