/*
 * Checks TVelkinBaseEventManager, the listener bus, through a fixture that registers
 * RecordingListener objects sharing one log. Each listener writes "name:type:value" when notified
 * and may run onCall inside that notification, so a test can change the bus while a cast is under
 * way. The tests cover delivery order, disabling, unregistering by name, shared ownership of
 * listeners, the two global buses, and FormatSecondsAsTime.
 */
#include "foundation/VelkinApplicationEventManager.h"
#include "foundation/VelkinBrowserEventManager.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes each call into a shared log and runs an optional action inside its notification.
class RecordingListener : public IVelkinEventListener {
public:
    RecordingListener(QString name, QStringList& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    QString GetListenerName() const override { return m_name; }
    void OnNotification(quint16 AEventType, const QVariant& AValue, QObject*) override
    {
        // Appends before running onCall, so a listener that unregisters itself in onCall still
        // leaves its entry.
        m_log.append(QStringLiteral("%1:%2:%3").arg(m_name).arg(AEventType).arg(AValue.toString()));
        if (onCall)
            onCall();
    }
    std::function<void()> onCall;

private:
    QString m_name;
    QStringList& m_log;
};

class EventBus : public ::testing::Test {
protected:
    // The bus keeps its own reference to the listener; the returned pointer only lets a test set
    // onCall afterwards.
    std::shared_ptr<RecordingListener> add(const QString& name)
    {
        auto listener = std::make_shared<RecordingListener>(name, log);
        bus.RegisterListener(listener);
        return listener;
    }
    TVelkinBaseEventManager bus;
    QStringList log;
};

TEST_F(EventBus, EveryListenerHearsEachEventOnceInOrder)
{
    // A cast with no listeners must do nothing, with no crash and no log entry.
    bus.CastNotification(dvgRefreshViews, QString(), nullptr); // nobody listening
    add("a");
    add("b");
    bus.CastNotification(qePicturesUpdated, QStringLiteral("/m/x.mp3"), nullptr);
    EXPECT_EQ(log, QStringList({ "a:96:/m/x.mp3", "b:96:/m/x.mp3" }));

    log.clear();
    bus.SetEnabled(false);
    bus.CastNotification(dvgRefreshViews, QString(), nullptr);
    EXPECT_TRUE(log.isEmpty());
    bus.SetEnabled(true);

    // A null listener and an unknown name must leave the bus working; only "b" is still heard
    // afterwards.
    bus.RegisterListener(nullptr);
    bus.UnregisterListener("nobody");
    bus.UnregisterListener("a");
    bus.CastNotification(dvgRefreshViews, QString(), nullptr);
    EXPECT_EQ(log, QStringList({ "b:118:" }));
}

TEST_F(EventBus, UnregisterRemovesOnlyTheFirstOfAName)
{
    add("twin");
    add("other");
    add("twin");
    bus.UnregisterListener("twin");
    // Of the two "twin" listeners, the one that remains answers after "other", in registration
    // order.
    bus.CastNotification(1, 0, nullptr);
    EXPECT_EQ(log, QStringList({ "other:1:0", "twin:1:0" }));
    log.clear();
    bus.UnregisterAllListeners();
    bus.CastNotification(1, 0, nullptr);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(EventBus, ChangesDuringDeliveryAreHonoured)
{
    auto first = add("first");
    add("second");
    add("third");
    first->onCall = [this] {
        bus.UnregisterListener("second");
        add("late");
    };
    // Removing "second" during the cast skips its pending call. The "late" listener added during
    // the cast is not called until the next cast, where it comes last.
    bus.CastNotification(5, 1, nullptr);
    EXPECT_EQ(log, QStringList({ "first:5:1", "third:5:1" })) << "removed not called, added not yet";

    log.clear();
    first->onCall = nullptr;
    bus.CastNotification(5, 2, nullptr);
    EXPECT_EQ(log, QStringList({ "first:5:2", "third:5:2", "late:5:2" }));
}

TEST_F(EventBus, SharesOwnershipOfItsListeners)
{
    std::weak_ptr<RecordingListener> watch;
    {
        auto self = add("self");
        watch = self;
        // The bus holds the last reference when the listener leaves during its own call.
        self->onCall = [this] { bus.UnregisterListener("self"); };
    }
    ASSERT_FALSE(watch.expired());
    bus.CastNotification(1, 0, nullptr);
    // Unregistering from inside its own call drops the last reference, so the listener is gone
    // once the cast returns.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(log, QStringList({ "self:1:0" }));
}

TEST(EventBuses, TwoBusesExistForTheRun)
{
    ASSERT_NE(ApplicationEventManager, nullptr);
    ASSERT_NE(BrowserEventManager, nullptr);
    // Both globals are compared as base pointers, which checks that they are two separate bus
    // objects.
    EXPECT_NE(static_cast<TVelkinBaseEventManager*>(ApplicationEventManager),
        static_cast<TVelkinBaseEventManager*>(BrowserEventManager));
    EXPECT_TRUE(BrowserEventManager->Enabled());
}

TEST(EventBuses, FormatSecondsAsTime)
{
    const struct {
        int seconds;
        bool hours;
        const char* text;
    } cases[] = {
        { 3725, true, "01:02:05" },
        { 3725, false, "62:05" },
        { 59, false, "00:59" },
        { 0, true, "00:00:00" },
        { 360000, true, "100:00:00" },
        { -65, false, "-01:-05" },
    };
    // For 3725 seconds, hours are 3725/3600 = 1 and minutes (3725%3600)/60 = 2, giving 01:02:05.
    // Without hours, the minutes are 62. Negative input gives -01:-05, with the sign on each part.
    for (const auto& c : cases)
        EXPECT_EQ(FormatSecondsAsTime(c.seconds, c.hours), c.text) << c.seconds;
}

} // namespace
