/*
 * Runs the method on the context object's thread and waits for it; on that thread it calls
 * directly, since a blocking queued call there would deadlock.
 */
#include "foundation/UIThreadCall.h"

#include <QThread>

void TQueuedUIThreadCall::Call(const std::function<void()>& AMethod)
{
    QObject* context = FContext.data();
    if (!context)
        return;
    if (context->thread() == QThread::currentThread()) {
        AMethod();
        return;
    }
    QMetaObject::invokeMethod(context, AMethod, Qt::BlockingQueuedConnection);
}
