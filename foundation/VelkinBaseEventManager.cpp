#include "foundation/VelkinBaseEventManager.h"

#include <algorithm>

void TVelkinBaseEventManager::RegisterListener(std::shared_ptr<IVelkinEventListener> AListener)
{
    FRegisteredListeners.push_back(std::move(AListener));
}

void TVelkinBaseEventManager::UnregisterListener(const QString& AListenerName)
{
    const auto it = std::find_if(FRegisteredListeners.begin(), FRegisteredListeners.end(),
        [&AListenerName](const std::shared_ptr<IVelkinEventListener>& listener) {
            return listener && listener->GetListenerName() == AListenerName;
        });
    if (it != FRegisteredListeners.end())
        FRegisteredListeners.erase(it);
}

void TVelkinBaseEventManager::UnregisterAllListeners()
{
    FRegisteredListeners.clear();
}

void TVelkinBaseEventManager::CastNotification(quint16 AEventType, const QVariant& AValue, QObject* AObject)
{
    if (!FEnabled)
        return;
    // A listener may register or unregister listeners while it is told: work on a snapshot
    // (which also keeps each listener alive through its own call) and skip those removed.
    const QVariant value = AValue;
    const auto snapshot = FRegisteredListeners;
    for (const auto& listener : snapshot) {
        if (!listener
            || std::find(FRegisteredListeners.begin(), FRegisteredListeners.end(), listener)
                == FRegisteredListeners.end())
            continue;
        listener->OnNotification(AEventType, value, AObject);
    }
}
