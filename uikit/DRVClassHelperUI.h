#pragma once

// The helper class's operations that draw or look at views; they live here because the foundation
// does not link Qt Widgets. Same names and rules as their foundation siblings.

#include "foundation/DRVClassHelper.h"

#include <QRect>
#include <QString>

class QAbstractItemView;
class QPainter;
class QTreeView;

class TDRVClassHelperUI {
public:
    TDRVClassHelperUI() = delete;

    // Paints the hint an empty list shows (bold header, regular hint, optional extra line, in bands
    // of 20, 20 and 40 pixels from AYOffset, centred across) and makes it the picture behind the
    // view's rows. The picture covers what the list shows: it is rendered again for each new size
    // of the list and stays in place when the list scrolls. Calling again changes the texts.
    static void PaintEmptyTextInGridEx(QAbstractItemView* AVT, const QString& AHeaderText, const QString& AHintText,
                                       const QString& AExtraText, int AYOffset);
    // Takes the hint away again (the list has rows).
    static void ClearEmptyTextInGrid(QAbstractItemView* AVT);
    // One line into ARect, shortened with "..." when too wide; nothing for an empty text.
    static void DoDrawText(QPainter& APainter, const QString& AText, const QRect& ARect);
    // The highest logical index of a visible column; 0 when none is visible.
    static int LastVisibleColumn(const QTreeView* ATree);
    static bool IsLastVisibleColumn(const QTreeView* ATree, int AColumn);
    // The canvas forms: a 32-bit device shows every colour, so they equal the plain forms.
    static TColor NewColor(QPainter& APainter, TColor clr, int Value);
    static TColor GetShadeColor(QPainter& APainter, TColor clr, int Value);
    static TColor GrayColor(QPainter& APainter, TColor clr, int Value);
};
