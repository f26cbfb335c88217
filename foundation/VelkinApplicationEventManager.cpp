#include "foundation/VelkinApplicationEventManager.h"

TVelkinApplicationEventManager* ApplicationEventManager = nullptr;

namespace {

// Created with the program's static objects; at the end the global is cleared before the bus
// goes away, so that late callers see null instead of a freed bus.
struct ApplicationBusLifetime {
    ApplicationBusLifetime() { ApplicationEventManager = new TVelkinApplicationEventManager; }
    ~ApplicationBusLifetime()
    {
        TVelkinApplicationEventManager* bus = ApplicationEventManager;
        ApplicationEventManager = nullptr;
        delete bus;
    }
} applicationBusLifetime;

} // namespace
