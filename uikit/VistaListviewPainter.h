#pragma once

#include "uikit/VLKColors.h"

#include <QRect>

class QPainter;
class QStyleOptionViewItem;

enum TVelkinPaintNodeType { vpntNormal = 0, vpntHover = 1, vpntSelected = 2, vpntHoverSelected = 3 };

// Paints list rows (or one cell of a row) by state: a soft gradient with a double border and
// rounded corners. A row painted cell by cell closes its frame with the first and last cells.
class TVistaListviewPainter {
public:
    TVistaListviewPainter() = delete;

    enum Element { OuterBorder = 0, InnerBorder = 1, Corner = 2, Top = 3, Bottom = 4 };

    // Selected adds 2, the row under the mouse adds 1.
    static TVelkinPaintNodeType GetPaintMode(const QStyleOptionViewItem& AOption);
    static TVelkinPaintNodeType GetPaintMode(bool ASelected, bool AHot);
    // The plain palette (table rows 1 to 3); AAqua takes the two-phase glass gradient.
    static void DrawVSTListItem(QPainter& APainter, const QRect& ARect, TVelkinPaintNodeType AMode, bool AIsFirst,
                                bool AIsLast, bool AAqua, bool AUseDark = false, bool AForceThemes = false);
    // The second palette (table rows 4 to 6), or its darker copy.
    static void DrawAPItem(QPainter& APainter, const QRect& ARect, TVelkinPaintNodeType AMode, bool AIsFirst,
                           bool AIsLast, bool ASelected, bool AUseDark);
    // Fixed green whatever the state (nothing for a plain, unselected row).
    static void DrawSelectedItem(QPainter& APainter, const QRect& ARect, TVelkinPaintNodeType AMode, bool AIsFirst,
                                 bool AIsLast, bool ASelected, bool AUseDark = false);
    // Fixed yellow, as DrawSelectedItem.
    static void DrawSkippedItem(QPainter& APainter, const QRect& ARect, TVelkinPaintNodeType AMode, bool AIsFirst,
                                bool AIsLast, bool ASelected, bool AUseDark = false);
    static TColor GetTextColor(TColor ATextColor) { return ATextColor; }
    static TColor GetBorderColor();
    // Row AMode (0 to 5: table rows 1 to 6), column AElement; clNone outside the table.
    static TColor GetElementColor(int AMode, int AElement, bool ADark = false);
};
