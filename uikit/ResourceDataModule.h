#pragma once

#include "uikit/ImageList.h"

#include <functional>

class QPainter;

// The shared list of small icons (444 slots of 16 x 16) that windows address by index. Every icon
// is drawn by our own code: a window registers the drawing for each index it uses; the other
// slots stay transparent.
class TResourceDataModule {
public:
    static constexpr int kSmallImageCount = 444;
    using Drawing = std::function<void(QPainter&)>;

    TResourceDataModule();
    ~TResourceDataModule();
    TResourceDataModule(const TResourceDataModule&) = delete;
    TResourceDataModule& operator=(const TResourceDataModule&) = delete;

    // Drawn into every module made afterwards and into the live one; on a 16 x 16 transparent image.
    static void RegisterDrawing(int AIndex, const QString& AName, Drawing ADrawing);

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
