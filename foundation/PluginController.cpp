/*
 * Creates a controller for a plug-in folder, owned by the caller.
 */
#include "foundation/PluginController.h"

std::unique_ptr<TPluginController> TPluginController::CreateWithDirectory(const QString& ADirectory)
{
    return std::unique_ptr<TPluginController>(new TPluginController(ADirectory));
}
