#pragma once

#include <QString>
#include <QVariant>

class QObject;

// Event numbers of the buses. Only the two the system announces carry names here; the other
// numbers up to 155 are free for views that subscribe.
enum TVelkinEvent : quint16 {
    heNone = 0,
    qePicturesUpdated = 96,
    dvgRefreshViews = 118,
};

// Something that hears the announcements of an event bus.
class IVelkinEventListener {
public:
    virtual ~IVelkinEventListener() = default;
    virtual QString GetListenerName() const = 0;
    virtual void OnNotification(quint16 AEventType, const QVariant& AValue, QObject* AObject) = 0;
};
