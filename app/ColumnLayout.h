#pragma once

#include "app/TagEditorModel.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class TTagEditorFrame;

// Our bits of a column's option set as stored in the layout file.
enum TColumnOption : quint16 {
    coVisible = 0x0001,
    coResizable = 0x0002,
    coDraggable = 0x0004,
    coUseCaptionAlignment = 0x0008,
};

// The track list's header as the layout file "vlk-columns.dat" holds it: columns in index
// order, the display order, and the header's own values. All integers 32-bit little-endian.
struct TColumnLayout {
    std::vector<TGridColumn> Columns;
    // For each display position the column index.
    std::vector<qint32> Positions;
    qint32 DefaultColumnWidth = 50;
    qint32 AutoSizeIndex = -1;
    qint32 BackgroundColor = 0;
    qint32 Height = 20;
    qint32 Options = 0;
    qint32 Style = 0;
    qint32 FontColor = 0;
    qint32 FontHeight = 0;
    QString FontName;
    qint32 FontPitch = 0;
    qint32 FontStyle = 0;
    qint32 MainColumn = 0;
    qint32 SortColumn = -1;
    qint32 SortDirection = 0;
    qint32 ParentFont = 0;
    qint32 MaxHeight = 10000;
    qint32 MinHeight = 10;
    qint32 DefaultHeight = 20;
    qint32 MaxHeightPercent = 0;
    qint32 MaxWidthPercent = 0;
    qint32 MinHeightPercent = 0;
    qint32 MinWidthPercent = 0;
};

class TColumnLayoutFile {
public:
    static constexpr qint32 kMarker = -1;
    static constexpr qint32 kVersion = 6;
    static constexpr qint32 kMaxWidth = 10000;

    static QByteArray Write(const TColumnLayout& ALayout);
    // Null, with the reason, for anything but a whole, consistent layout of known field ids.
    static std::optional<TColumnLayout> Read(const QByteArray& ABytes, QString* AReason = nullptr);

    // The frame's header as it stands (the sort column always written as none).
    static TColumnLayout Capture(const TTagEditorFrame& AFrame);
    static void Apply(TTagEditorFrame& AFrame, const TColumnLayout& ALayout);
};
