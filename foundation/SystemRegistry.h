#pragma once

#include <QString>

// Read-only lookups in the machine-wide settings that stand for the local-machine registry: the
// key "SOFTWARE\Org\App" is the system-scope settings of organisation "Org" and application "App"
// (on Linux /etc/xdg/Org/App.conf). Nothing is ever written. Absent keys and values read as absent.
bool readSystemRegistryString(const QString& AKeyPath, const QString& AValueName, QString& AValue);
