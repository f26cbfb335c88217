#pragma once

#include "engine/EncodeWaitThread.h"

#include <QObject>
#include <QPointer>

#include <functional>

// Hands a run's reports to the thread of a receiving object (the window's), each by a blocking
// call, so that the run waits while the receiver reads its progress, as the user interface of a
// run expects. The receiver's thread must keep handling events until EncodeDone has arrived; a
// receiver that is gone gets nothing.
class TEncodeRunRelay : public TEncodeRunListener {
public:
    using Handler = std::function<void(TEncodeWaitThread&)>;

    TEncodeRunRelay(QObject* AReceiver, Handler AOnProgress, Handler AOnDone);

    void EncodeProgress(TEncodeWaitThread& AThread) override;
    void EncodeDone(TEncodeWaitThread& AThread) override;

private:
    void relay(const Handler& AHandler, TEncodeWaitThread& AThread);

    QPointer<QObject> FReceiver;
    Handler FOnProgress;
    Handler FOnDone;
};
