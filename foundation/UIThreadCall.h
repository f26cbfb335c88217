#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// How a worker runs a method on the user-interface thread and waits for it to return, so that
// the method may read the worker's state without a lock. Tests answer it in place.
class TUIThreadCall {
public:
    virtual ~TUIThreadCall() = default;
    virtual void Call(const std::function<void()>& AMethod) = 0;
};

// Runs the method in the thread of a context object (the window's), blocking the caller; called
// from that thread itself it runs at once. A context that is gone runs nothing.
class TQueuedUIThreadCall final : public TUIThreadCall {
public:
    explicit TQueuedUIThreadCall(QObject* AContext)
        : FContext(AContext)
    {
    }
    void Call(const std::function<void()>& AMethod) override;

private:
    QPointer<QObject> FContext;
};
