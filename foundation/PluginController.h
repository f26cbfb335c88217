#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// The metadata plug-in controller as the application context makes it: it knows the folder its
// plug-ins are looked for in and holds an owning list of them, which stays empty until the
// plug-ins are first needed. Making it reads no plug-in and touches no file.
class TPluginController {
public:
    static std::unique_ptr<TPluginController> CreateWithDirectory(const QString& ADirectory);

    const QString& Directory() const { return FDirectory; }
    int PluginCount() const { return int(FPlugins.size()); }

private:
    explicit TPluginController(const QString& ADirectory)
        : FDirectory(ADirectory)
    {
    }

    QString FDirectory;
    std::vector<std::unique_ptr<QObject>> FPlugins;
};
