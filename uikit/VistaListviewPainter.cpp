/*
 * Paints highlighted list and tree rows: a two-colour gradient body plus a border shaped by
 * whether the cell is the first, last, middle or only cell of its row, so a row's cells form one
 * frame. Each colour set is a five-entry row: outer border, inner border, corner pixels, and the
 * gradient's end and start. The paint mode, built from the selected and hot flags, picks a row of
 * kTable, of a darker copy of it, or one of two fixed rows.
 */
#include "uikit/VistaListviewPainter.h"

#include "uikit/DRVGraphicHelper.h"

#include <QPainter>
#include <QStyleOptionViewItem>

#include <array>

namespace {

using namespace vlk::ui;
using Row = std::array<TColor, 5>;

// Rows 0 to 2 serve DrawVSTListItem and rows 3 to 5 DrawAPItem, each for paint mode values 1 to 3.
constexpr std::array<Row, 6> kTable{{
    {0xFCF2DA, 0xFFFDF9, 0xFEFAF1, 0xFFFCF7, 0xFFF7EA},
    {0xFEDF9A, 0xFEFCF7, 0xFEF3D9, 0xFEF9F2, 0xFDF0D6},
    {0xFCE7B7, 0xFEFAF3, 0xFEF6E4, 0xFEF7E9, 0xFBE9C5},
    {0xECE3FF, 0xFCFBFF, 0xF8F5FF, 0xFAF8FF, 0xF4EFFF},
    {0xCEBBF4, 0xFBFAFF, 0xECE3FF, 0xF6F2FF, 0xEAE0FF},
    {0xDBCAFF, 0xF8F5FF, 0xF1EBFF, 0xF2ECFF, 0xE1D3FF},
}};
constexpr Row kSelectedGreen{0xB7FCC6, 0xF3FEF5, 0xE4FEE9, 0xC6FBCF, 0xE7FDEB};
constexpr Row kSkippedYellow{0xB7FCED, 0xF3FEFC, 0xE4FEF9, 0xCAFCF3, 0xE4FDF9};

// Every channel times 0.95, truncated; in integers so that 240 gives 228 exactly.
std::array<Row, 6> makeDark()
{
    std::array<Row, 6> dark{};
    for (size_t r = 0; r < kTable.size(); ++r)
        for (size_t c = 0; c < 5; ++c) {
            const TColor v = kTable[r][c];
            // For example a channel of 255 gives 24225 / 100, truncated to 242.
            dark[r][c] = MakeColor(RedOf(v) * 95 / 100, GreenOf(v) * 95 / 100, BlueOf(v) * 95 / 100);
        }
    return dark;
}

const std::array<Row, 6>& darkTable()
{
    // Built once, on first use, and shared by every later call.
    static const std::array<Row, 6> dark = makeDark();
    return dark;
}

void px(QPainter& p, int x, int y, TColor c)
{
    p.fillRect(QRect(x, y, 1, 1), ToQColor(c));
}

void hline(QPainter& p, int x0, int x1, int y, TColor c)
{
    if (x1 >= x0)
        p.fillRect(QRect(x0, y, x1 - x0 + 1, 1), ToQColor(c));
}

// A reversed range draws nothing: for a cell 3 pixels high at y 0, firstBorder's inner vertical
// line runs from 1 to 0 and is skipped.
void vline(QPainter& p, int x, int y0, int y1, TColor c)
{
    if (y1 >= y0)
        p.fillRect(QRect(x, y0, 1, y1 - y0 + 1), ToQColor(c));
}

// The left-hand cell: outer line along top, left and bottom, both left corner pixels in the window
// colour, the inner line one pixel in, and row[2] on two diagonal pixels at each left corner; the
// right side stays open for the next cell.
void firstBorder(QPainter& p, const QRect& r, const Row& row)
{
    const int L = r.left(), T = r.top(), R = r.right() + 1, B1 = r.bottom();
    const TColor window = ColorToRGB(clWindow);
    hline(p, L, R - 1, T, row[0]);
    vline(p, L, T, B1 - 1, row[0]);
    hline(p, L, R - 1, B1, row[0]);
    px(p, L, T, window), px(p, L, B1, window);
    vline(p, L + 1, T + 1, B1 - 2, row[1]);
    hline(p, L + 1, R - 2, T + 1, row[1]);
    hline(p, L + 1, R - 2, B1 - 1, row[1]);
    px(p, L + 1, T + 1, row[2]), px(p, L + 1, B1 - 1, row[2]);
    px(p, L + 2, T + 2, row[2]), px(p, L + 2, B1 - 2, row[2]);
}

// The mirror image for the right-hand cell, open on the left.
void lastBorder(QPainter& p, const QRect& r, const Row& row)
{
    const int L = r.left(), T = r.top(), R1 = r.right(), B1 = r.bottom();
    const TColor window = ColorToRGB(clWindow);
    hline(p, L, R1, T, row[0]);
    vline(p, R1, T, B1 - 1, row[0]);
    hline(p, L, R1, B1, row[0]);
    px(p, R1, T, window), px(p, R1, B1, window);
    hline(p, L + 1, R1 - 1, T + 1, row[1]);
    vline(p, R1 - 1, T + 1, B1 - 2, row[1]);
    hline(p, L + 1, R1 - 1, B1 - 1, row[1]);
    px(p, R1 - 1, T + 1, row[2]), px(p, R1 - 1, B1 - 1, row[2]);
    px(p, R1 - 2, T + 2, row[2]), px(p, R1 - 2, B1 - 2, row[2]);
}

// A cell between others gets only the top and bottom lines, with no side edges.
void middleBorder(QPainter& p, const QRect& r, const Row& row)
{
    const int L = r.left(), T = r.top(), R = r.right() + 1, B1 = r.bottom();
    hline(p, L, R - 1, T, row[0]);
    hline(p, L, R - 1, B1, row[0]);
    hline(p, L + 1, R - 2, T + 1, row[1]);
    hline(p, L + 1, R - 2, B1 - 1, row[1]);
    px(p, R - 1, T + 1, row[2]), px(p, R - 1, B1 - 1, row[2]);
}

void paintRow(QPainter& p, const QRect& r, const Row& row, bool first, bool last, bool aqua)
{
    // AAqua only chooses which gradient helper fills the body from row[4] to row[3].
    if (aqua)
        TDRVGraphicHelper::FillGradient(p, r, row[4], row[3]);
    else
        TDRVGraphicHelper::FillGradientNormal(p, r, row[4], row[3]);
    if (first && last) {
        firstBorder(p, r, row);
        lastBorder(p, r, row);
        // lastBorder's full-width lines paint over some of the left corner pixels firstBorder set,
        // so those are set again.
        const int L = r.left(), T = r.top(), B1 = r.bottom();
        const TColor window = ColorToRGB(clWindow);
        px(p, L, T, window), px(p, L, B1, window);
        px(p, L + 1, T + 1, row[2]), px(p, L + 1, B1 - 1, row[2]);
        px(p, L + 2, T + 2, row[2]), px(p, L + 2, B1 - 2, row[2]);
    } else if (first) {
        firstBorder(p, r, row);
    } else if (last) {
        lastBorder(p, r, row);
    } else {
        middleBorder(p, r, row);
    }
}

// Selection promotes normal to selected and hover to hover-selected; modes that already include
// selection stay as they are.
TVelkinPaintNodeType withSelection(TVelkinPaintNodeType AMode, bool ASelected)
{
    if (ASelected && AMode == vpntNormal)
        return vpntSelected;
    if (ASelected && AMode == vpntHover)
        return vpntHoverSelected;
    return AMode;
}

} // namespace

TVelkinPaintNodeType TVistaListviewPainter::GetPaintMode(const QStyleOptionViewItem& AOption)
{
    return GetPaintMode(AOption.state & QStyle::State_Selected, AOption.state & QStyle::State_MouseOver);
}

TVelkinPaintNodeType TVistaListviewPainter::GetPaintMode(bool ASelected, bool AHot)
{
    // Selected adds 2 and hot adds 1: selected and hot gives 3, hot alone 1, neither 0.
    return TVelkinPaintNodeType((ASelected ? 2 : 0) + (AHot ? 1 : 0));
}

void TVistaListviewPainter::DrawVSTListItem(QPainter& APainter, const QRect& ARect, TVelkinPaintNodeType AMode,
                                            bool AIsFirst, bool AIsLast, bool AAqua, bool, bool)
{
    if (AMode == vpntNormal)
        return;
    // Mode value m uses row m - 1; for example selected and hot (3) uses row 2.
    paintRow(APainter, ARect, kTable[AMode - 1], AIsFirst, AIsLast, AAqua);
}

void TVistaListviewPainter::DrawAPItem(QPainter& APainter, const QRect& ARect, TVelkinPaintNodeType AMode,
                                       bool AIsFirst, bool AIsLast, bool ASelected, bool AUseDark)
{
    const TVelkinPaintNodeType mode = withSelection(AMode, ASelected);
    if (mode == vpntNormal)
        return;
    // Here the same modes take rows 3 to 5: mode 3 uses row 5, from the darker copy when AUseDark.
    paintRow(APainter, ARect, (AUseDark ? darkTable() : kTable)[mode + 2], AIsFirst, AIsLast, false);
}

void TVistaListviewPainter::DrawSelectedItem(QPainter& APainter, const QRect& ARect, TVelkinPaintNodeType AMode,
                                             bool AIsFirst, bool AIsLast, bool ASelected, bool)
{
    if (withSelection(AMode, ASelected) != vpntNormal)
        paintRow(APainter, ARect, kSelectedGreen, AIsFirst, AIsLast, false);
}

void TVistaListviewPainter::DrawSkippedItem(QPainter& APainter, const QRect& ARect, TVelkinPaintNodeType AMode,
                                            bool AIsFirst, bool AIsLast, bool ASelected, bool)
{
    if (withSelection(AMode, ASelected) != vpntNormal)
        paintRow(APainter, ARect, kSkippedYellow, AIsFirst, AIsLast, false);
}

TColor TVistaListviewPainter::GetBorderColor()
{
    return kTable[0][OuterBorder];
}

TColor TVistaListviewPainter::GetElementColor(int AMode, int AElement, bool ADark)
{
    // An out-of-range mode or element gives clNone instead of reading outside the table.
    if (AMode < 0 || AMode > 5 || AElement < 0 || AElement > 4)
        return clNone;
    return (ADark ? darkTable() : kTable)[AMode][AElement];
}
