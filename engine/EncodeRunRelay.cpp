/*
 * Passes each encode report to its handler on the receiver's thread, and waits until the handler
 * returns.
 */
#include "engine/EncodeRunRelay.h"

#include <QThread>

TEncodeRunRelay::TEncodeRunRelay(QObject* AReceiver, Handler AOnProgress, Handler AOnDone)
    : FReceiver(AReceiver), FOnProgress(std::move(AOnProgress)), FOnDone(std::move(AOnDone))
{
}

void TEncodeRunRelay::EncodeProgress(TEncodeWaitThread& AThread)
{
    relay(FOnProgress, AThread);
}

void TEncodeRunRelay::EncodeDone(TEncodeWaitThread& AThread)
{
    relay(FOnDone, AThread);
}

void TEncodeRunRelay::relay(const Handler& AHandler, TEncodeWaitThread& AThread)
{
    QObject* receiver = FReceiver.data();
    if (!AHandler || !receiver)
        return;
    // A blocking queued call into the current thread would deadlock, so here the handler runs
    // directly.
    if (receiver->thread() == QThread::currentThread()) {
        AHandler(AThread);
        return;
    }
    // Capturing by reference holds because the blocking call returns only after the lambda has
    // run.
    QMetaObject::invokeMethod(receiver, [&AHandler, &AThread] { AHandler(AThread); }, Qt::BlockingQueuedConnection);
}
