#pragma once

#include "foundation/VelkinBaseEventManager.h"

class TVelkinApplicationEventManager : public TVelkinBaseEventManager { };

// The application bus, alive from start-up until program end (null before and after).
extern TVelkinApplicationEventManager* ApplicationEventManager;
