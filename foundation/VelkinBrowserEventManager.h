#pragma once

#include "foundation/VelkinBaseEventManager.h"

class TVelkinBrowserEventManager : public TVelkinBaseEventManager { };

// The browser bus, alive from start-up until program end (null before and after).
extern TVelkinBrowserEventManager* BrowserEventManager;

// "hh:mm:ss" (minutes 0 to 59) or "mm:ss" (minutes not limited); each field at least two
// digits; division truncates toward zero.
QString FormatSecondsAsTime(int ASeconds, bool AIncludeHours);
