#pragma once

#include <QString>

class QWidget;

namespace vlk::ui {

// A document, web address or folder handed to the desktop through TVLKGlobal. When no browser,
// file manager or program could be started for it, the user is told in a message box (the
// message-box seam) rather than the standard error output nobody reads. True when it was started.
bool ExecuteDocument(QWidget* AParent, const QString& AFilename, const QString& AParams = {});
bool ExploreFolder(QWidget* AParent, const QString& AFolder);

} // namespace vlk::ui
