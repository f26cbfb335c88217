// The tag grid with 10,000 rows beside a QStandardItemModel in a plain QTreeView holding the same
// texts: load, sort, scroll-paint, storing the remembered values, memory per row. Medians of
// alternated runs with their spread.
//
//   bench_grid [--no-capitalizer]
#include "app/ContentCacheManager.h"
#include "app/MainFormSettings.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "bench/BenchSupport.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "uikit/VirtualButtonTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

constexpr int kRows = 10000;
constexpr int kArtists = 500;
constexpr int kFrames = 50;
constexpr int kRuns = 5;

struct RowTexts {
    QString Artist, Title, Album, Genre, Comment;
    int Year;
    double Start, End;
};

std::vector<RowTexts> makeTexts()
{
    const char* words[] = { "love", "night", "road", "fire", "river", "dance", "heart", "city", "blue", "dream",
        "summer", "rain", "gold", "light", "storm", "home", "silver", "wild", "echo", "shadow" };
    const char* genres[] = { "rock", "pop", "jazz", "electronic", "hip hop", "classical", "folk", "metal" };
    std::vector<RowTexts> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const int a = (i * 7919) % kArtists;
        RowTexts r;
        r.Artist = QStringLiteral("the %1 %2 band %3").arg(QLatin1String(words[a % 20]), QLatin1String(words[a / 20 % 20])).arg(a);
        r.Title = QStringLiteral("%1 of the %2 (part %3)").arg(QLatin1String(words[i % 20]), QLatin1String(words[i / 7 % 20])).arg(i % 13);
        r.Album = QStringLiteral("live at the %1 %2").arg(QLatin1String(words[a / 3 % 20])).arg(a / 10);
        r.Genre = QLatin1String(genres[a % 8]);
        r.Comment = QStringLiteral("recorded %1").arg(1990 + a % 30);
        r.Year = 1990 + a % 30;
        r.Start = ((i * 104729) % kRows) * 240.0 + 0.123;
        r.End = r.Start + 200.5;
        rows.push_back(r);
    }
    return rows;
}

double paintFramesOnce(QAbstractScrollArea& AView)
{
    QScrollBar* bar = AView.verticalScrollBar();
    QImage image(AView.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer t;
    t.start();
    for (int frame = 0; frame < kFrames; ++frame) {
        bar->setValue(bar->maximum() * frame / kFrames);
        // Offscreen windows are never exposed; rendering runs the same paint event.
        AView.viewport()->render(&image);
    }
    return t.elapsed() / 1000.0;
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// One run's times in seconds, and its heap growth while loading.
struct Times {
    double Load = 0, SortArtist = 0, SortStart = 0, Paint = 0, Store = 0;
    size_t HeapBytes = 0;
    bool Stored = true;
};

Times runGrid(const std::vector<RowTexts>& texts)
{
    Times times;
    auto frame = std::make_unique<TTagEditorFrame>();
    TVLKMainFormSettings::CreateDefaultColumns(*frame);
    frame->resize(1280, 800);
    frame->show();
    const size_t heapBefore = heapInUse();
    QElapsedTimer t;
    t.start();
    for (const RowTexts& r : texts) {
        const int row = frame->AddSplitItemWithMS(r.Start, r.End);
        frame->SetContent(QStringLiteral("cn_artist"), r.Artist, row);
        frame->SetContent(QStringLiteral("cn_title"), r.Title, row);
        frame->SetContent(QStringLiteral("cn_album"), r.Album, row);
        frame->SetContent(QStringLiteral("cn_genre"), r.Genre, row);
        frame->SetContent(QStringLiteral("cn_comment"), r.Comment, row);
        frame->SetContent(QStringLiteral("cn_year"), qint32(r.Year), row);
    }
    times.Load = t.elapsed() / 1000.0;
    times.HeapBytes = heapInUse() - heapBefore;
    t.restart();
    frame->HeaderClick(frame->FindColumnByField(QStringLiteral("cn_artist")));
    times.SortArtist = t.elapsed() / 1000.0;
    t.restart();
    frame->HeaderClick(frame->FindColumnByField(QStringLiteral("cn_startofs")));
    times.SortStart = t.elapsed() / 1000.0;
    times.Paint = paintFramesOnce(*frame->VST());
    t.restart();
    times.Stored = frame->StoreTextualContents();
    times.Store = t.elapsed() / 1000.0;
    return times;
}

// The peer holds the same texts as display strings in a model with its view attached and shown
// from the start, as the grid's is; the time columns sort by their numbers, as the grid's do.
Times runPeer(const std::vector<RowTexts>& texts)
{
    constexpr int kNumberRole = Qt::UserRole + 1;
    Times times;
    auto model = std::make_unique<QStandardItemModel>(0, 12);
    QTreeView peer;
    peer.setModel(model.get());
    peer.setRootIsDecorated(false);
    peer.setUniformRowHeights(true);
    peer.resize(1280, 800);
    peer.show();
    const size_t heapBefore = heapInUse();
    QElapsedTimer t;
    t.start();
    const auto timeItem = [](double ASeconds) {
        auto* item = new QStandardItem(TTagEditorModel::TimeText(ASeconds));
        item->setData(ASeconds, kNumberRole);
        return item;
    };
    for (const RowTexts& r : texts) {
        QList<QStandardItem*> items;
        items << new QStandardItem(QString::number(model->rowCount() + 1)) << timeItem(r.Start) << timeItem(r.End)
              << timeItem(r.End - r.Start) << new QStandardItem(r.Artist) << new QStandardItem(r.Title)
              << new QStandardItem() << new QStandardItem() << new QStandardItem(r.Album) << new QStandardItem(r.Genre)
              << new QStandardItem(r.Comment) << new QStandardItem(QString::number(r.Year));
        items.front()->setCheckable(true);
        items.front()->setCheckState(Qt::Checked);
        model->appendRow(items);
    }
    times.Load = t.elapsed() / 1000.0;
    times.HeapBytes = heapInUse() - heapBefore;
    t.restart();
    model->setSortRole(Qt::DisplayRole);
    model->sort(4);
    times.SortArtist = t.elapsed() / 1000.0;
    t.restart();
    model->setSortRole(kNumberRole);
    model->sort(1);
    times.SortStart = t.elapsed() / 1000.0;
    times.Paint = paintFramesOnce(peer);
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("home"));
    QDir(home.path()).mkpath(QStringLiteral("program/Languages"));
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/home")).toUtf8());
    QFile::copy(QStringLiteral(VLK_SOURCE_DIR "/resources/Languages/native.xml"),
        home.path() + QStringLiteral("/program/Languages/native.xml"));
    TVLKGlobal::SetProgramFolder(home.path() + QStringLiteral("/program/"));
    ApplicationLifetime lifetime;
    const bool capitalize = !app.arguments().contains(QStringLiteral("--no-capitalizer"));
    VLKGlobal->Session()->SetUseCapitalizer(capitalize);

    const std::vector<RowTexts> texts = makeTexts();
    // Alternated runs, each on a fresh grid and a fresh peer: the machine is shared, so a slow
    // moment hits both sides alike and shows in the spread.
    std::vector<Times> grid;
    std::vector<Times> peer;
    for (int run = 0; run < kRuns; ++run) {
        grid.push_back(runGrid(texts));
        peer.push_back(runPeer(texts));
    }
    const auto column = [](const std::vector<Times>& ARuns, double Times::*AField) {
        std::vector<double> values;
        for (const Times& times : ARuns)
            values.push_back(times.*AField);
        return values;
    };
    std::printf("rows: %d (%d artists), capitalizer %s, %d alternated runs: median (spread)\n", kRows, kArtists,
        capitalize ? "on" : "off", kRuns);
    std::printf("%-28s %20s %20s %8s\n", "", "grid", "peer", "ratio");
    const auto row = [&](const char* AName, double Times::*AField) {
        const std::vector<double> ours = column(grid, AField);
        const std::vector<double> theirs = column(peer, AField);
        std::printf("%-28s %9.3f %-10s %9.3f %-10s %8.2f\n", AName, bench::median(ours), qPrintable(bench::spread(ours)),
            bench::median(theirs), qPrintable(bench::spread(theirs)), bench::median(ours) / bench::median(theirs));
    };
    row("load (s)", &Times::Load);
    row("sort by artist (s)", &Times::SortArtist);
    row("sort by start (s)", &Times::SortStart);
    row("paint 50 frames (s)", &Times::Paint);
    const std::vector<double> store = column(grid, &Times::Store);
    const bool stored = std::all_of(grid.begin(), grid.end(), [](const Times& times) { return times.Stored; });
    std::printf("%-28s %9.3f %-10s %20s\n", "store remembered values (s)", bench::median(store),
        qPrintable(bench::spread(store)), stored ? "" : "FAILED");
    std::printf("%-28s %20zu %20zu\n", "heap bytes per row", grid.front().HeapBytes / kRows, peer.front().HeapBytes / kRows);
    return stored ? 0 : 1;
}
