#pragma once

#include "uikit/ImageList.h"

#include <QIcon>

#include <functional>

class QPainter;

// The shared list of small icons (444 slots of 16 x 16) that windows address by index. A window
// registers a drawing of its own or an icon of the desktop's theme for each index it uses; the
// other slots stay transparent.
class TResourceDataModule {
public:
    static constexpr int kSmallImageCount = 444;
    // Installed with the program; asked when the desktop has no theme or its theme lacks a name.
    static constexpr const char* kFallbackIconTheme = "Adwaita";
    using Drawing = std::function<void(QPainter&)>;

    TResourceDataModule();
    ~TResourceDataModule();
    TResourceDataModule(const TResourceDataModule&) = delete;
    TResourceDataModule& operator=(const TResourceDataModule&) = delete;

    // Drawn into every module made afterwards and into the live one; on a 16 x 16 transparent image.
    static void RegisterDrawing(int AIndex, const QString& AName, Drawing ADrawing);
    // The slot shows the icon of that freedesktop name (see ThemeIcon).
    static void RegisterThemeIcon(int AIndex, const QString& AIconName);
    // The icon of a freedesktop name from the desktop's theme, else from the fallback theme; null
    // when neither has it.
    static QIcon ThemeIcon(const QString& AIconName);
    // A slot as an icon: its theme icon, sharp at every size, or else its 16 x 16 image.
    static QIcon SlotIcon(int AIndex);
    // The live module; one is made on first use while the start-up block has made none.
    static TResourceDataModule& Get();

    const TImageList& SmallPngImageList() const { return FSmallPngImageList; }
    // Creates ADest with its missing parents and writes every icon as "<ADest>/NNNN.png";
    // raises EVLKException naming the folder or file that could not be written.
    void ExportSmallList(const QString& ADest) const;

private:
    void draw(int AIndex, const QString& AName, const Drawing& ADrawing);

    TImageList FSmallPngImageList;
};

// The one module while it exists; made by the start-up block after the main window.
extern TResourceDataModule* ResourceDataModule;
