#pragma once

#include "foundation/VelkinEventListener.h"

#include <memory>
#include <vector>

// Announces events to every registered listener, in registration order. The bus shares the
// ownership of its listeners. Used from the user-interface thread only.
class TVelkinBaseEventManager {
public:
    TVelkinBaseEventManager() = default;
    virtual ~TVelkinBaseEventManager() = default;
    TVelkinBaseEventManager(const TVelkinBaseEventManager&) = delete;
    TVelkinBaseEventManager& operator=(const TVelkinBaseEventManager&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

    void RegisterListener(std::shared_ptr<IVelkinEventListener> AListener);
    // Removes the first listener of that exact name; nothing when there is none.
    void UnregisterListener(const QString& AListenerName);
    void UnregisterAllListeners();
    // Each listener registered when the call begins hears the event once, unless it is
    // unregistered before its turn; listeners added meanwhile hear the next one.
    void CastNotification(quint16 AEventType, const QVariant& AValue, QObject* AObject);

private:
    std::vector<std::shared_ptr<IVelkinEventListener>> FRegisteredListeners;
    bool FEnabled = true;
};
