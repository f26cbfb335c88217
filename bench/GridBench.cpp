// The tag grid with 10,000 rows beside a QStandardItemModel in a plain QTreeView holding the same
// texts: load, sort, scroll-paint, storing the remembered values, heap per row. Each side runs in a
// process of its own (this program again with --side), so that neither inherits the other's heap or
// caches; the sides of a pair run in alternating order. It prints medians and spreads of each side
// and of the pairs' own ratios.
//
//   bench_grid [--no-capitalizer] [--runs N]           (default: 5 pairs)
//   bench_grid --side grid|peer [--no-capitalizer]     one run of one side; prints its figures
#include "app/ContentCacheManager.h"
#include "app/MainFormSettings.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "bench/BenchSupport.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "uikit/VirtualButtonTree.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>

namespace {

// kRows rows share kArtists artist numbers; since 7919 and 500 have no common factor, each stretch
// of 500 rows gives every artist once, so each artist has 20 rows.
constexpr int kRows = 10000;
constexpr int kArtists = 500;
constexpr int kFrames = 50;
constexpr int kDefaultRuns = 5;

// One row's cell texts and numbers, fed unchanged to both sides.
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
        // Row 1: a = 7919 % 500 = 419, and words[19] with words[419 / 20 % 20 = 0] give "the
        // shadow love band 419"; the first arg fills %1 and %2, the second %3.
        r.Artist = QStringLiteral("the %1 %2 band %3").arg(QLatin1String(words[a % 20]), QLatin1String(words[a / 20 % 20])).arg(a);
        // Row 1 gives "night of the love (part 1)"; titles follow the row number, not the artist.
        r.Title = QStringLiteral("%1 of the %2 (part %3)").arg(QLatin1String(words[i % 20]), QLatin1String(words[i / 7 % 20])).arg(i % 13);
        // Row 1: a / 3 % 20 = 19 and a / 10 = 41 give "live at the shadow 41".
        r.Album = QStringLiteral("live at the %1 %2").arg(QLatin1String(words[a / 3 % 20])).arg(a / 10);
        r.Genre = QLatin1String(genres[a % 8]);
        r.Comment = QStringLiteral("recorded %1").arg(1990 + a % 30);
        r.Year = 1990 + a % 30;
        // 104729 % 10000 = 4729 shares no factor with 10000, so every row gets a different
        // multiple of 240 s and the start order differs from the row order; row 1 starts at 4729 *
        // 240 + 0.123 = 1134960.123 s. The product stays below 2^31 for i < 10000.
        r.Start = ((i * 104729) % kRows) * 240.0 + 0.123;
        r.End = r.Start + 200.5;
        rows.push_back(r);
    }
    return rows;
}

// Scrolls to kFrames evenly spaced positions and renders the viewport into one image at each,
// returning seconds with millisecond resolution.
double paintFramesOnce(QAbstractScrollArea& AView)
{
    QScrollBar* bar = AView.verticalScrollBar();
    QImage image(AView.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer t;
    t.start();
    for (int frame = 0; frame < kFrames; ++frame) {
        // Frame 25 lands at half the maximum and the last, 49, at 98 %, so the very bottom is
        // never drawn.
        bar->setValue(bar->maximum() * frame / kFrames);
        // Offscreen windows are never exposed; rendering runs the same paint event.
        AView.viewport()->render(&image);
    }
    return t.elapsed() / 1000.0;
}

size_t heapInUse()
{
    malloc_trim(0);
    // uordblks counts the bytes glibc's malloc currently has allocated; callers take the
    // difference around a load.
    return mallinfo2().uordblks;
}

// One run's times in seconds, and its heap growth while loading.
struct Times {
    double Load = 0, SortArtist = 0, SortStart = 0, Paint = 0, Store = 0;
    size_t HeapBytes = 0;
    // Stays true on the peer side, which has no store step; main checks it only for grid runs.
    bool Stored = true;
};

Times runGrid(const std::vector<RowTexts>& texts)
{
    Times times;
    // The frame and its columns exist and are shown before the heap baseline, so only the rows'
    // cost lands in HeapBytes.
    auto frame = std::make_unique<TTagEditorFrame>();
    TVLKMainFormSettings::CreateDefaultColumns(*frame);
    frame->resize(1280, 800);
    frame->show();
    const size_t heapBefore = heapInUse();
    QElapsedTimer t;
    t.start();
    for (const RowTexts& r : texts) {
        // Each row is added with its start and end, then filled field by field through the
        // returned row index.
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
    // Each sort is timed as a header click on the column found by its field name; the second
    // starts from artist order.
    frame->HeaderClick(frame->FindColumnByField(QStringLiteral("cn_artist")));
    times.SortArtist = t.elapsed() / 1000.0;
    t.restart();
    frame->HeaderClick(frame->FindColumnByField(QStringLiteral("cn_startofs")));
    times.SortStart = t.elapsed() / 1000.0;
    // Paints after both sorts, so the rows stand in start order, as the peer's do.
    times.Paint = paintFramesOnce(*frame->VST());
    t.restart();
    // A false result fails the whole benchmark in main, while the time is still reported.
    times.Stored = frame->StoreTextualContents();
    times.Store = t.elapsed() / 1000.0;
    return times;
}

// The peer holds the same texts as display strings in a model with its view attached and shown
// from the start, as the grid's is; the time columns sort by their numbers, as the grid's do.
Times runPeer(const std::vector<RowTexts>& texts)
{
    // The time columns also hold their seconds under this role, so sorting by it compares numbers
    // rather than the formatted texts.
    constexpr int kNumberRole = Qt::UserRole + 1;
    Times times;
    // Twelve columns, in the order the items are appended below: artist is column 4 and start
    // column 1.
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
        // The first cell is the 1-based row number, read from rowCount before this row is
        // appended; two cells stay empty.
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
    // Artist sorts by its shown text, start by the stored number.
    model->setSortRole(Qt::DisplayRole);
    model->sort(4);
    times.SortArtist = t.elapsed() / 1000.0;
    t.restart();
    model->setSortRole(kNumberRole);
    model->sort(1);
    times.SortStart = t.elapsed() / 1000.0;
    // The peer has no store step, so Store stays 0 and is never printed for it.
    times.Paint = paintFramesOnce(peer);
    return times;
}

// One run of one side in this process, printed as one line of figures for the parent to read.
int runSide(int argc, char** argv, bool grid)
{
    // Set before QApplication is made, which is when the platform plugin is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The data home and program folder live in this temporary directory, declared before lifetime
    // so that it outlives it and is removed at the end.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("home"));
    QDir(home.path()).mkpath(QStringLiteral("program/Languages"));
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/home")).toUtf8());
    QFile::copy(QStringLiteral(VLK_SOURCE_DIR "/resources/Languages/native.xml"),
        home.path() + QStringLiteral("/program/Languages/native.xml"));
    TVLKGlobal::SetProgramFolder(home.path() + QStringLiteral("/program/"));
    ApplicationLifetime lifetime;
    VLKGlobal->Session()->SetUseCapitalizer(!app.arguments().contains(QStringLiteral("--no-capitalizer")));
    const std::vector<RowTexts> texts = makeTexts();
    const Times times = grid ? runGrid(texts) : runPeer(texts);
    // Seven space-separated fields, in the order runChild reads them back; the stored flag is 1 or
    // 0.
    std::printf("%.6f %.6f %.6f %.6f %.6f %zu %d\n", times.Load, times.SortArtist, times.SortStart, times.Paint,
        times.Store, times.HeapBytes, times.Stored ? 1 : 0);
    return 0;
}

// Runs this executable with --side and the capitalizer flag, forwarding its errors; ATimes is only
// written when the child exits normally with code 0 and printed exactly seven fields.
bool runChild(const QString& ASide, bool ACapitalize, Times& ATimes)
{
    QStringList args { QStringLiteral("--side"), ASide };
    if (!ACapitalize)
        args << QStringLiteral("--no-capitalizer");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    // trimmed drops the final newline, so the last field compares equal to "1".
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 7)
        return false;
    ATimes.Load = fields[0].toDouble();
    ATimes.SortArtist = fields[1].toDouble();
    ATimes.SortStart = fields[2].toDouble();
    ATimes.Paint = fields[3].toDouble();
    ATimes.Store = fields[4].toDouble();
    ATimes.HeapBytes = fields[5].toULongLong();
    ATimes.Stored = fields[6] == "1";
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // --side is looked for before any application object exists, since runSide makes its own
    // QApplication; a value other than grid runs the peer.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--side") == 0)
            return runSide(argc, argv, std::strcmp(argv[i + 1], "grid") == 0);
    }
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool capitalize = !args.contains(QStringLiteral("--no-capitalizer"));
    int runs = kDefaultRuns;
    // Index 0 is the program itself; a value of 0, or one that is not a number, becomes 1.
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size())
        runs = std::max(1, args[at + 1].toInt());

    // Pairs whose order alternates, each side a fresh process: the machine is shared, so a slow
    // moment hits both sides of a pair alike and shows in the spread.
    std::vector<Times> grid;
    std::vector<Times> peer;
    for (int run = 0; run < runs; ++run) {
        Times ours;
        Times theirs;
        for (int side = 0; side < 2; ++side) {
            // Run 0 runs grid then peer, run 1 peer then grid, and so on.
            const bool gridSide = (run + side) % 2 == 0;
            if (!runChild(gridSide ? QStringLiteral("grid") : QStringLiteral("peer"), capitalize, gridSide ? ours : theirs)) {
                std::fprintf(stderr, "the %s run failed\n", gridSide ? "grid" : "peer");
                return 1;
            }
        }
        grid.push_back(ours);
        peer.push_back(theirs);
    }
    // Gathers one field of every run as doubles, for any numeric member of Times.
    const auto column = [](const std::vector<Times>& ARuns, auto Times::*AField) {
        std::vector<double> values;
        for (const Times& times : ARuns)
            values.push_back(static_cast<double>(times.*AField));
        return values;
    };
    std::printf("rows: %d (%d artists), capitalizer %s, %d pairs, each side a process of its own, the order\n"
                "alternating: median (spread)\n",
        kRows, kArtists, capitalize ? "on" : "off", runs);
    std::printf("%-28s %20s %20s %20s\n", "", "grid", "peer", "paired ratio");
    // Each row prints both sides' figures and those of the pair-by-pair ratios, the grid's value
    // with the peer's of the same pair.
    const auto row = [&](const char* AName, auto Times::*AField, int ADecimals) {
        const std::vector<double> ours = column(grid, AField);
        const std::vector<double> theirs = column(peer, AField);
        std::printf("%-28s %20s %20s %20s\n", AName, qPrintable(bench::figure(ours, ADecimals)),
            qPrintable(bench::figure(theirs, ADecimals)), qPrintable(bench::figure(bench::pairedRatios(ours, theirs))));
    };
    row("load (s)", &Times::Load, 3);
    row("sort by artist (s)", &Times::SortArtist, 3);
    row("sort by start (s)", &Times::SortStart, 3);
    row("paint 50 frames (s)", &Times::Paint, 3);
    // Index 0 holds the grid's runs, 1 the peer's; 12,000,000 bytes over 10,000 rows shows as 1200
    // per row.
    std::vector<double> heapPerRow[2];
    for (int side = 0; side < 2; ++side) {
        for (const Times& times : side == 0 ? grid : peer)
            heapPerRow[side].push_back(static_cast<double>(times.HeapBytes) / kRows);
    }
    std::printf("%-28s %20s %20s %20s\n", "heap bytes per row", qPrintable(bench::figure(heapPerRow[0], 0)),
        qPrintable(bench::figure(heapPerRow[1], 0)), qPrintable(bench::figure(bench::pairedRatios(heapPerRow[0], heapPerRow[1]))));
    // Only the grid stores, so only its runs decide the exit code.
    const bool stored = std::all_of(grid.begin(), grid.end(), [](const Times& times) { return times.Stored; });
    std::printf("%-28s %20s %20s\n", "store remembered values (s)", qPrintable(bench::figure(column(grid, &Times::Store), 3)),
        stored ? "" : "FAILED");
    return stored ? 0 : 1;
}
