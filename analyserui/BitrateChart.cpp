/*
 * Paints a bitrate histogram with plain QPainter calls. SetBars stores the bars sorted by
 * ascending bitrate. paintEvent lays out a title strip, a legend column on the right and the bars
 * in the remaining plot area. Mark and legend texts come from optional callbacks, defaulting to
 * the bare bitrate or count. Each setter calls update(), so a change appears on the next paint.
 */
#include "analyserui/BitrateChart.h"

#include <QPainter>

#include <algorithm>

namespace {

const QColor BarColor(0xC6, 0xC6, 0xFF);
const QColor MarkBackground(0xE4, 0xE4, 0xE4);
// The share of each bar's slot that the bar fills; the rest is the gap between bars.
constexpr double BarWidthShare = 0.55;
// Padding in pixels around the drawing area and between its parts.
constexpr int Margin = 8;

} // namespace

TBitrateChart::TBitrateChart(QWidget* AParent)
    : QWidget(AParent)
{
    // Fills a white background so the chart is not painted over the parent's colour.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumSize(200, 150);
}

void TBitrateChart::SetBars(std::vector<Bar> ABars)
{
    // A stable sort keeps bars of equal bitrate in the order they were given.
    std::stable_sort(
        ABars.begin(), ABars.end(), [](const Bar& a, const Bar& b) { return a.Bitrate < b.Bitrate; });
    FBars = std::move(ABars);
    update();
}

void TBitrateChart::Clear()
{
    FBars.clear();
    update();
}

void TBitrateChart::SetTitle(const QString& ATitle)
{
    FTitle = ATitle;
    update();
}

QString TBitrateChart::MarkText(int AIndex) const
{
    if (AIndex < 0 || AIndex >= int(FBars.size()))
        return {};
    // An out-of-range index answers empty; without a callback the mark is the plain bitrate
    // number.
    return FMarkText ? FMarkText(FBars[size_t(AIndex)]) : QString::number(FBars[size_t(AIndex)].Bitrate);
}

QString TBitrateChart::LegendText(int AIndex) const
{
    if (AIndex < 0 || AIndex >= int(FBars.size()))
        return {};
    return FLegendText ? FLegendText(FBars[size_t(AIndex)]) : QString::number(FBars[size_t(AIndex)].Count);
}

void TBitrateChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    QRect area = rect().adjusted(Margin, Margin, -Margin, -Margin);

    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(Qt::black);
    const int titleHeight = p.fontMetrics().height();
    // The title is drawn even without bars, and its strip plus one margin is taken from the top of
    // the area.
    p.drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignCenter, FTitle);
    area.setTop(area.top() + titleHeight + Margin);
    if (FBars.empty())
        return;

    p.setFont(font());
    const QFontMetrics fm = p.fontMetrics();
    int legendWidth = 0;
    for (int i = 0; i < int(FBars.size()); ++i)
        legendWidth = std::max(legendWidth, fm.horizontalAdvance(LegendText(i)));
    // Widest legend line plus two margins, capped at a third of the area. E.g. a 300 px line in a
    // 600 px area gives min(316, 200) = 200, and longer lines are elided.
    legendWidth = std::min(legendWidth + 2 * Margin, area.width() / 3);
    const QRect legend(area.right() - legendWidth + 1, area.top(), legendWidth, area.height());
    for (int i = 0; i < int(FBars.size()); ++i) {
        const QRect line(
            legend.left() + Margin, legend.top() + i * fm.height(), legendWidth - Margin, fm.height());
        // Lines that would reach below the legend are dropped, not wrapped.
        if (line.bottom() > legend.bottom())
            break;
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(LegendText(i), Qt::ElideRight, line.width()));
    }

    QRect plot(area.left(), area.top(), area.width() - legendWidth - Margin, area.height());
    const int markHeight = fm.height() + 2;
    // One text line plus 2 px is kept free above the plot, so the tallest bar's mark still fits
    // inside the widget.
    plot.setTop(plot.top() + markHeight);
    const int maxCount = std::max_element(FBars.begin(), FBars.end(), [](const Bar& a, const Bar& b) {
        return a.Count < b.Count;
    })->Count;
    // Every bar gets an equal slot. E.g. 4 bars in 400 px give a slot of 100 and a bar of 55 px
    // starting 22 px into its slot.
    const double slot = double(plot.width()) / double(FBars.size());
    const int barWidth = std::max(1, int(slot * BarWidthShare));
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    for (int i = 0; i < int(FBars.size()); ++i) {
        const Bar& bar = FBars[size_t(i)];
        // Heights scale to the largest count, so the tallest bar fills the plot; when every count
        // is zero all bars are flat.
        const int height = maxCount > 0 ? int(double(plot.height()) * bar.Count / maxCount) : 0;
        const int x = plot.left() + int(slot * i + (slot - barWidth) / 2);
        const QRect barRect(x, plot.bottom() - height, barWidth, height);
        p.fillRect(barRect, BarColor);
        p.setPen(Qt::black);
        p.drawRect(barRect);
        const QString mark = MarkText(i);
        const int markWidth = fm.horizontalAdvance(mark) + 4;
        // The mark is centred on the bar and sits right on its top edge, 4 px wider than its text.
        const QRect markRect(
            x + barWidth / 2 - markWidth / 2, barRect.top() - markHeight, markWidth, markHeight - 1);
        p.fillRect(markRect, MarkBackground);
        p.drawText(markRect, Qt::AlignCenter, mark);
    }
}
