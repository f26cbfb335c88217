#pragma once

#include "uikit/VLKColors.h"

#include <QRect>

class QPainter;
class QTreeView;

// One look for the column headers of the lists: a light grey gradient per column, a darker one
// and bold text for the sorted column, a two-pixel separator at each column's right edge.
class TVSTHeaderPainter {
public:
    TVSTHeaderPainter() = delete;

    // Header font "Tahoma" 8 points, height 20, and the painter for every column's background.
    static void PrepareColumns(QTreeView* ATree);
    // One column's background; returns whether the caption is to be bold.
    static bool AdvancedHeaderDraw(QPainter& APainter, const QRect& ARect, bool AShowSortGlyph);
    static void PaintThumbnailColumn(QPainter& APainter, const QRect& ARect, bool ASeparator, bool ASortColumn);
    static void PaintGradient(QPainter& APainter, const QRect& ARect, TColor Color1, TColor Color2);
};
