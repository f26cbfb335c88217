#pragma once

#include <QWidget>

class QAction;
class QTreeWidget;

// The playlists and categories a file belongs to. This program keeps no library, so the
// properties dialog carries the frame hidden and never fills it.
class TFilePropertiesFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFilePropertiesFrame(QWidget* AParent = nullptr);

    // Nothing to look up without a library: fills nothing and answers false.
    bool Populate(const QString& AFilename, int ADBID);
    bool RefreshNeeded() const { return FRefreshNeeded; }
    void SetRefreshNeeded(bool AValue) { FRefreshNeeded = AValue; }

    QTreeWidget* VST() const { return FVST; }
    QTreeWidget* VSTCat() const { return FVSTCat; }
    QAction* PLSRemoveAction() const { return FPLSRemoveAction; }
    QAction* CatRemoveAction() const { return FCatRemoveAction; }

private:
    QTreeWidget* FVST = nullptr;
    QTreeWidget* FVSTCat = nullptr;
    QAction* FPLSRemoveAction = nullptr;
    QAction* FCatRemoveAction = nullptr;
    bool FRefreshNeeded = false;
};
