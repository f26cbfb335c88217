#pragma once

#include <functional>

// How a worker runs a method on the user-interface thread and waits for it to return, so that
// the method may read the worker's state without a lock. Tests answer it in place.
class TUIThreadCall {
public:
    virtual ~TUIThreadCall() = default;
    virtual void Call(const std::function<void()>& AMethod) = 0;
};
