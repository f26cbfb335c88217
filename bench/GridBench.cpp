// The tag grid with 10,000 rows beside a QStandardItemModel in a plain QTreeView holding the same
// texts: load, sort, scroll-paint, storing the remembered values, memory per row.
#include "app/ContentCacheManager.h"
#include "app/MainFormSettings.h"
#include "app/TagEditorFrame.h"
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

// The best of three runs: the machine is shared and a run may be interrupted.
double paintFrames(QAbstractScrollArea& AView)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run)
        best = std::min(best, paintFramesOnce(AView));
    return best;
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
    VLKGlobal->Session()->SetUseCapitalizer(true);

    const std::vector<RowTexts> texts = makeTexts();

    // ---- the grid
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
    const double load = t.elapsed() / 1000.0;
    const size_t gridBytes = heapInUse() - heapBefore;
    t.restart();
    frame->HeaderClick(frame->FindColumnByField(QStringLiteral("cn_artist")));
    const double sortArtist = t.elapsed() / 1000.0;
    t.restart();
    frame->HeaderClick(frame->FindColumnByField(QStringLiteral("cn_startofs")));
    const double sortStart = t.elapsed() / 1000.0;
    const double gridPaint = paintFrames(*frame->VST());
    t.restart();
    const bool stored = frame->StoreTextualContents();
    const double store = t.elapsed() / 1000.0;

    // ---- the peer: the same texts as display strings
    const size_t peerBefore = heapInUse();
    t.restart();
    auto model = std::make_unique<QStandardItemModel>(0, 12);
    for (const RowTexts& r : texts) {
        QList<QStandardItem*> items;
        items << new QStandardItem(QString::number(model->rowCount() + 1))
              << new QStandardItem(TTagEditorModel::TimeText(r.Start)) << new QStandardItem(TTagEditorModel::TimeText(r.End))
              << new QStandardItem(TTagEditorModel::TimeText(r.End - r.Start)) << new QStandardItem(r.Artist)
              << new QStandardItem(r.Title) << new QStandardItem() << new QStandardItem() << new QStandardItem(r.Album)
              << new QStandardItem(r.Genre) << new QStandardItem(r.Comment) << new QStandardItem(QString::number(r.Year));
        items.front()->setCheckable(true);
        items.front()->setCheckState(Qt::Checked);
        model->appendRow(items);
    }
    const double peerLoad = t.elapsed() / 1000.0;
    const size_t peerBytes = heapInUse() - peerBefore;
    QTreeView peer;
    peer.setModel(model.get());
    peer.setRootIsDecorated(false);
    peer.setUniformRowHeights(true);
    peer.resize(1280, 800);
    peer.show();
    t.restart();
    model->sort(4);
    const double peerSortArtist = t.elapsed() / 1000.0;
    t.restart();
    model->sort(1);
    const double peerSortStart = t.elapsed() / 1000.0;
    const double peerPaint = paintFrames(peer);

    std::printf("rows: %d (%d artists)\n", kRows, kArtists);
    std::printf("%-28s %10s %10s\n", "", "grid", "peer");
    std::printf("%-28s %10.3f %10.3f\n", "load (s)", load, peerLoad);
    std::printf("%-28s %10.3f %10.3f\n", "sort by artist (s)", sortArtist, peerSortArtist);
    std::printf("%-28s %10.3f %10.3f\n", "sort by start (s)", sortStart, peerSortStart);
    std::printf("%-28s %10.3f %10.3f\n", "paint 50 frames (s)", gridPaint, peerPaint);
    std::printf("%-28s %10.3f %10s\n", "store remembered values (s)", store, stored ? "" : "FAILED");
    std::printf("%-28s %10zu %10zu\n", "heap bytes per row", gridBytes / kRows, peerBytes / kRows);
    return stored ? 0 : 1;
}
