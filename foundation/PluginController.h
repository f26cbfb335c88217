#pragma once

#include <QString>

#include <functional>
#include <memory>

// The metadata plug-in host as the application context keeps it. The host itself lives in a
// library above foundation; that library installs a factory, so foundation never links it.
class PluginHost {
public:
    virtual ~PluginHost() = default;
    // The folder the plug-ins are looked for in, with a trailing "/".
    virtual QString Directory() const = 0;
    // Plug-ins listed so far; none until they are first read.
    virtual int PluginCount() const = 0;
};

// Makes the host for a plug-in folder; the context calls it from InitializePlugins.
using PluginHostFactory = std::function<std::unique_ptr<PluginHost>(const QString& ADirectory)>;
