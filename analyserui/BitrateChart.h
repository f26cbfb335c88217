#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// The bar chart of one file's bitrate distribution: one bar per bitrate in ascending order, its
// mark above it and a legend line per bar on the right. Painted by hand: one bar series does not
// justify a chart library.
class TBitrateChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        int Bitrate = 0;
        int Count = 0;
        bool operator==(const Bar&) const = default;
    };
    using TextOf = std::function<QString(const Bar&)>;

    explicit TBitrateChart(QWidget* AParent = nullptr);

    // Sorts the bars by bitrate.
    void SetBars(std::vector<Bar> ABars);
    void Clear();
    const std::vector<Bar>& Bars() const { return FBars; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString& ATitle);
    // The texts of a bar's mark and of its legend line.
    void SetMarkText(TextOf AText) { FMarkText = std::move(AText); }
    void SetLegendText(TextOf AText) { FLegendText = std::move(AText); }
    QString MarkText(int AIndex) const;
    QString LegendText(int AIndex) const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    std::vector<Bar> FBars;
    QString FTitle;
    TextOf FMarkText;
    TextOf FLegendText;
};
