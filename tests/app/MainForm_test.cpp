/*
 * Drives TVLKMainForm from end to end: opening audio and cue sheets, refusing damaged input in
 * words, the peak scan and waveform, playing and seeking, marking splits with the mouse, closing
 * and saving, the update hand-over, the delayed building of panels and the start of the audio
 * engine. Test audio comes from the Sources singleton, which ffmpeg fills once per process. The
 * MainForm fixture creates an ApplicationLifetime for each test, turns off update checks and sends
 * every message box into `messages`, answering with `answer`. Most tests call Open, then Load,
 * which waits for the scan and requires wsReady. Free tests check the form's static file helpers,
 * and CrashReports checks the report writer.
 */
#include "../foundation/QtPrinters.h"
#include "../foundation/UserFolders.h"
#include "app/CrashReporter.h"
#include "app/EncoderSettingsDialogs.h"
#include "app/MainFormHooks.h"
#include "app/SplitAction.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "app/TrackDialogs.h"
#include "app/VLKMainForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/Logger.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/EncoderOutput.h"
#include "support/PictureChecks.h"
#include "support/test_support.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/ElidedLabel.h"
#include "uikit/UISeams.h"
#include "uikit/VirtualButtonTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Audio made once per run with ffmpeg: a 200 s file silent but for a full-scale burst at 100 s,
// a silent 60 s file, a silent 3.5-hour file, and a three-track sheet on the 200 s file.
class Sources {
public:
    // A function-local static, so the ffmpeg work runs at the first call and every later test in
    // the process shares its files.
    static Sources& Get()
    {
        static Sources s;
        return s;
    }
    // False when ffmpeg or ffprobe is missing or either the burst or the short file failed to
    // encode; Long and Sheet have no effect on it.
    bool Ready() const { return FReady; }
    QString Burst() const { return FDir.file(QStringLiteral("burst.flac")); }
    QString Short() const { return FDir.file(QStringLiteral("short.flac")); }
    // Three and a half hours take long to encode: made for the cases that open it, not for every
    // run of the program (ctest runs it as several shards).
    QString Long()
    {
        const QString path = FDir.file(QStringLiteral("long.flac"));
        // Made only on first request and only when the sources are ready. A failed encode removes
        // any partial output so a later call tries again. The path is returned even when the file
        // is missing, so Load then fails on it.
        if (FReady && !QFile::exists(path) && !make(QStringLiteral("anullsrc=r=44100:cl=stereo:d=12600"), path))
            QFile::remove(path);
        return path;
    }
    QString Sheet() const { return FDir.file(QStringLiteral("three.cue")); }
    QString Dir() const { return FDir.path(); }

private:
    // Returns early with FReady false when either tool is absent; in that case no sheet is written
    // either.
    Sources()
    {
        if (!vlktest::toolAvailable(QStringLiteral("ffmpeg")) || !vlktest::toolAvailable(QStringLiteral("ffprobe")))
            return;
        // A 10 ms full-scale pulse on both channels at 100 s in 200 s of silence. Because of `&&`,
        // the short file is encoded only if the burst succeeded.
        FReady = make(QStringLiteral("aevalsrc='if(between(t,100,100.01),1,0)|if(between(t,100,100.01),1,0)':s=44100:d=200"),
                     Burst())
            && make(QStringLiteral("anullsrc=r=44100:cl=stereo:d=60"), Short());
        // Cue times are mm:ss:ff with 75 frames to the second: 01:10:37 is 70 + 37/75 ≈ 70.493 s
        // and 02:20:74 is 140 + 74/75 ≈ 140.987 s, the starts checked in
        // CueSheetRowsReopeningAndAMissingAudioFile.
        vlktest::writeFileBytes(Sheet(),
            "TITLE \"Burst\"\r\nFILE \"burst.flac\" WAVE\r\n"
            "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 01:10:37\r\n"
            "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 02:20:74\r\n");
    }
    // Encodes a lavfi source graph to FLAC, overwriting AOut; only the exit code counts as
    // success.
    static bool make(const QString& AGraph, const QString& AOut)
    {
        const auto r = vlktest::runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), AGraph, QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-y"), AOut },
            300000);
        return r.exitCode == 0;
    }
    // Holds every generated file; it lives as long as the singleton, that is until the process
    // ends.
    vlktest::TempDir FDir;
    bool FReady = false;
};

// A copy of a FLAC file that keeps only AKept of the audio after its header: its STREAMINFO still
// promises the whole length.
QString cutFlac(const QString& ASource, double AKept, const QString& ATarget)
{
    // Reads the whole file; the result is undefined for a source that is not FLAC.
    const QByteArray bytes = vlktest::readFileBytes(ASource);
    qsizetype at = 4; // "fLaC"
    // Walks the metadata blocks after the marker. Each header is four bytes: the top bit of the
    // first marks the last block and the next three give a big-endian length, so a header 80 00 00
    // 22 ends the list and moves `at` on by 4 + 34 = 38. The walk also stops when fewer than four
    // bytes remain.
    for (bool last = false; !last && at + 4 <= bytes.size();) {
        last = (quint8(bytes[at]) & 0x80) != 0;
        at += 4 + ((quint8(bytes[at + 1]) << 16) | (quint8(bytes[at + 2]) << 8) | quint8(bytes[at + 3]));
    }
    // Keeps all metadata plus AKept of the bytes after it, rounded down: 0 leaves the header
    // alone, and 0.5 keeps the first half of the audio frames.
    vlktest::writeFileBytes(ATarget, bytes.left(at + qsizetype((bytes.size() - at) * AKept)));
    return ATarget;
}

QString journalText(const QString& APath)
{
    QFile file(APath);
    // Gives an empty string when the file cannot be opened, so later contains() checks fail
    // instead of throwing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

double probeDuration(const QString& AFile)
{
    const auto r = vlktest::runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
            QStringLiteral("-of"), QStringLiteral("csv=p=0"), AFile });
    return QString::fromUtf8(r.out).trimmed().toDouble();
}

class MainForm : public testing::Test {
protected:
    void SetUp() override
    {
        // FAIL() returns from SetUp, so the skip is reached only when the tools are optional.
        if (!Sources::Get().Ready()) {
            if (vlktest::toolsRequired())
                FAIL() << "ffmpeg and ffprobe are needed to make the test audio";
            GTEST_SKIP() << "ffmpeg or ffprobe missing";
        }
        lifetime = std::make_unique<ApplicationLifetime>();
        // Update checks are switched off before any form exists;
        // UpdateCheckRunsFromTheDayBeforeItIsDue and the update tests switch them back on.
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("ShowGetVLZ"), false);
        // Records the text of each box and returns `answer`, which tests change to steer yes/no
        // questions. The handler that was in place is kept so TearDown can restore it.
        previousHandler = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& ARequest) {
            messages.append(ARequest.text);
            return answer;
        });
    }
    void TearDown() override
    {
        // The form goes first, while the hooks and the lifetime it uses still exist. The hooks are
        // then reset so no lambda holding a test's locals is called later, and the lifetime is
        // destroyed last.
        form.reset();
        MainFormHooks() = TMainFormHooks();
        vlk::ui::SetMessageBoxHandler(previousHandler);
        lifetime.reset();
    }

    TVLKMainForm& Open()
    {
        // Assigning destroys any form an earlier Open made.
        form = std::make_unique<TVLKMainForm>();
        form->show();
        settle();
        return *form;
    }
    void Load(const QString& AFile)
    {
        // On failure the message carries every box shown so far. WaitForScan blocks until the peak
        // scan ends, and the state must then be wsReady.
        ASSERT_TRUE(form->OpenSourceFile(AFile)) << messages.join(u'\n').toStdString();
        form->WaitForScan();
        settle();
        ASSERT_EQ(form->WAVState(), wsReady);
    }
    // A fixed five rounds of processEvents, enough for events posted in reply to other events; it
    // does not wait for time to pass.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void SelectRow(int ARow)
    {
        // ClearAndSelect with Rows replaces the selection with the whole row, as a click would.
        QTreeView* tree = form->TagEditorFrame()->VST();
        tree->selectionModel()->select(
            tree->model()->index(ARow, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
    }
    // Plays from where the player stands until it has played ASeconds more, with the event loop
    // running; true when the position got there no faster than time passed (the device's buffer
    // may run a little ahead). A loaded machine only makes it take longer.
    bool playsOnFor(double ASeconds) const
    {
        QElapsedTimer clock;
        clock.start();
        const double from = form->PlayPosition();
        // Waits up to the generous limit for the position to pass from + ASeconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->PlayPosition() >= from + ASeconds; }, vlktest::kGenerousWaitMs))
            << "the position stays at " << form->PlayPosition();
        const double moved = form->PlayPosition() - from;
        // 0.3 s of slack allows for the device buffer: after 1.1 s of wall time a move of up to
        // 1.4 s passes.
        EXPECT_LE(moved, clock.elapsed() / 1000.0 + 0.3) << "the position runs ahead of time";
        // True only when both the minimum distance and the time bound hold; the EXPECTs above
        // report each side on its own.
        return moved >= ASeconds && moved <= clock.elapsed() / 1000.0 + 0.3;
    }

    // Declared before `lifetime`, so it is constructed before the lifetime and destroyed after it.
    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> lifetime;
    std::unique_ptr<TVLKMainForm> form;
    vlk::ui::MessageBoxHandler previousHandler;
    QStringList messages;
    // Message boxes answer Ok unless a test sets otherwise.
    int answer = QMessageBox::Ok;
};

TEST_F(MainForm, StartsWithItsTextsAndTheOutputFormatRules)
{
    // The encoder-options hook is replaced by a stub that returns true before the form is made.
    MainFormHooks().EncoderOptions = [](QWidget*, int) { return true; };
    TVLKMainForm& f = Open();
    EXPECT_EQ(f.HeaderInfoLabel()->text(), QStringLiteral("No source file selected"));
    for (const char* name : { "SelectSourceFileAction", "PlayAction", "ZoomAction", "TogglePlayPauseAction", "SplitAction" })
        EXPECT_NE(f.findChild<QAction*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(f.SelectSourceFileAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(f.TogglePlayPauseAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
    // Nothing that belongs to a window not in this build pretends to work.
    EXPECT_FALSE(f.SplitAction->isEnabled());
    EXPECT_FALSE(f.OptionsAction->isEnabled());
    EXPECT_FALSE(f.DEClientPanel->isVisible());

    struct Case {
        const char* Item;
        bool PostAnalyseShown;
        bool EncoderOptions;
    };
    // The post-analyse box is checked once; the loop then shows that hiding it for a format does
    // not clear it.
    vlktest::control<QCheckBox>(f, "PostAnalyseCheckBox").setChecked(true);
    // Post-analyse is shown for MP3 and FLAC only, and encoder options are enabled for every
    // listed format except Wave.
    for (const Case& c : { Case { "MP3", true, true }, Case { "FLAC", true, true }, Case { "Wave", false, false },
             Case { "AAC", false, true }, Case { "WMA", false, true } }) {
        f.EncodeToComboBox->setCurrentText(QString::fromLatin1(c.Item));
        EXPECT_EQ(!vlktest::control<QCheckBox>(f, "PostAnalyseCheckBox").isHidden(), c.PostAnalyseShown)
            << c.Item;
        EXPECT_EQ(f.EncoderOptionsAction->isEnabled(), c.EncoderOptions) << c.Item;
        EXPECT_TRUE(vlktest::control<QCheckBox>(f, "PostAnalyseCheckBox").isChecked()) << c.Item;
    }
    f.EncodeToComboBox->setCurrentText(QStringLiteral("Wave"));
    EXPECT_EQ(f.ActiveEncoderSettingsLabel->text(), QStringLiteral("Wave"));
    EXPECT_EQ(f.GetSelectedEncoderMode(), emToWAVE);
}

TEST_F(MainForm, UpdateCheckRunsFromTheDayBeforeItIsDue)
{
    // Today's day number on the scale NextUpdateCheck is stored on here.
    const qint64 today = QDate::currentDate().toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    struct Case {
        qint64 Next;
        bool Runs;
    };
    // A due day in the past, today or tomorrow gives one check; two days ahead gives none.
    for (const Case& c : { Case { today - 3, true }, Case { today, true }, Case { today + 1, true }, Case { today + 2, false } }) {
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("AutoCheckForUpdates"), true);
        VLKGlobal->Reg()->SetInteger(QStringLiteral("NextUpdateCheck"), int(c.Next));
        int checks = 0;
        // Counts the calls through the captured reference; it returns false and is reassigned in
        // each iteration.
        MainFormHooks().CheckForUpdates = [&checks](QWidget*) {
            ++checks;
            return false;
        };
        Open();
        EXPECT_EQ(checks, c.Runs ? 1 : 0) << "day offset " << c.Next - today;
        // The form is destroyed so the next Open builds a new one that reads the newly stored day.
        form.reset();
    }
}

TEST_F(MainForm, OpensAFlacAtFullPrecisionAndFindsItsOnlyPeak)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Burst());
    // The length must match ffprobe's to within 1 ms.
    EXPECT_NEAR(f.TotalLength(), probeDuration(Sources::Get().Burst()), 0.001);
    EXPECT_NEAR(VLKGlobal->Session()->TotalLength(), f.TotalLength(), 1e-9);
    const double spp = f.SecondsPerPeak();
    ASSERT_GT(spp, 0);
    // The peak cell that holds 100 s: with spp = 0.05 it is int(2000) + 1 = 2001. Cells within one
    // of it may carry the pulse.
    const int burst = int(100 / spp) + 1;
    // Every other cell on both channels must be exactly zero, since the rest of the file is
    // digital silence.
    for (int i = 0; i <= kWavPeakCount; ++i) {
        if (std::abs(i - burst) <= 1)
            continue;
        ASSERT_EQ(f.WaveBufL()[size_t(i)], 0) << "peak " << i;
        ASSERT_EQ(f.WaveBufR()[size_t(i)], 0) << "peak " << i;
    }
    int top = 0;
    for (int i = burst - 1; i <= burst + 1; ++i)
        top = std::max<int>(top, f.WaveBufL()[size_t(i)]);
    // The pulse is full scale, so the highest of the three cells reaches at least 32000.
    EXPECT_GE(top, 32000);
    EXPECT_TRUE(f.DEClientPanel->isVisible());
    EXPECT_TRUE(f.HeaderInfoLabel()->text().endsWith(QStringLiteral("burst.flac")));

    // The picture of the window: the burst's column carries the peak colours, the rest does not.
    const QImage shot = f.grab().toImage();
    // The picture is saved, read back and must have the window's size.
    ASSERT_TRUE(shot.save(QStringLiteral(VLK_BINARY_DIR "/mainwindow-waveform.png")));
    const QImage png(QStringLiteral(VLK_BINARY_DIR "/mainwindow-waveform.png"));
    EXPECT_EQ(png.size(), f.size());
    const QImage& wave = f.ComposedBuffer();
    // The column of 100 s in the composed waveform, read five pixels above the middle line.
    const int x = int(std::round(f.ColumnOfPosition(100)));
    int peakish = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = wave.pixelColor(x + dx, wave.height() / 2 - 5);
        // A pixel counts as peak-coloured when its red exceeds its green by more than 40.
        if (c.red() > c.green() + 40)
            ++peakish;
    }
    EXPECT_GE(peakish, 1);
    // Half that column, around 50 s, is silent: red and green differ by less than 10.
    const QColor flat = wave.pixelColor(x / 2, wave.height() / 2 - 5);
    EXPECT_LT(std::abs(flat.red() - flat.green()), 10);
}

// The README's "First split" picture: an album opened through its CUE sheet, ready to split. The
// picture goes to <build>/screenshots/app/first-split.png; with VLK_UPDATE_DOC_SCREENSHOTS=1 it is
// also copied over docs/first-split.png (scripts/update-doc-screenshots.sh does both).
TEST_F(MainForm, AnAlbumOpenedFromItsSheetIsReadyToSplit)
{
    vlktest::TempDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("Northern Lights"));
    const QString folder = dir.file(QStringLiteral("Northern Lights"));
    const QString audio = folder + QStringLiteral("/Northern Lights.flac");
    const QString sheet = folder + QStringLiteral("/Northern Lights.cue");
    // Three minutes of a tone whose loudness rises and falls, so that the waveform looks like music.
    const auto made = vlktest::runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc='0.9*sin(2*PI*220*t)*(0.4+0.3*sin(2*PI*t/7)+0.25*sin(2*PI*t/17))"
                           "*(1-0.9*between(t,61.5,62.5)-0.9*between(t,129.5,130.5))':s=44100:c=stereo:d=180"),
            QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-y"), audio });
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The sheet uses LF line ends, unlike the shared sheet's CRLF.
    ASSERT_TRUE(vlktest::writeFileBytes(sheet,
        "PERFORMER \"The Example Band\"\nTITLE \"Northern Lights\"\nFILE \"Northern Lights.flac\" WAVE\n"
        "  TRACK 01 AUDIO\n    TITLE \"Overture\"\n    PERFORMER \"The Example Band\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    TITLE \"Aurora\"\n    PERFORMER \"The Example Band\"\n    INDEX 01 01:02:00\n"
        "  TRACK 03 AUDIO\n    TITLE \"Long Night\"\n    PERFORMER \"The Example Band\"\n    INDEX 01 02:10:00\n"));

    // The actions the program's start gives the window, so that the picture shows them enabled.
    InstallAnalyserHooks();
    // All hooks are installed before Open so the form sees them when it is built.
    InstallOptionsHooks();
    InstallSplitHooks();
    InstallTrackDialogHooks();
    InstallEncoderSettingsHooks();
    TVLKMainForm& f = Open();
    Load(sheet);
    TTagEditorFrame& grid = *f.TagEditorFrame();
    // Each of the sheet's three tracks becomes a row with its title and the album from the sheet's
    // TITLE.
    ASSERT_EQ(grid.Model()->rowCount(), 3);
    const QStringList titles = { QStringLiteral("Overture"), QStringLiteral("Aurora"), QStringLiteral("Long Night") };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(grid.GetContent(QStringLiteral("cn_title"), row), titles[row]) << row;
        EXPECT_EQ(grid.GetContent(QStringLiteral("cn_album"), row), QStringLiteral("Northern Lights")) << row;
    }
    f.EncodeToComboBox->setCurrentText(QStringLiteral("FLAC"));
    // The output folder is set by hand so the picture shows a folder rather than "same folder".
    vlktest::control<QCheckBox>(f, "OutputToSameFolderCheckBox").setChecked(false);
    vlktest::control<QLineEdit>(f, "SaveToFolderEdit").setText(QStringLiteral("/home/me/Music"));
    SelectRow(0);
    settle();

    const QString shot = QStringLiteral(VLK_BINARY_DIR "/screenshots/app/first-split.png");
    QDir().mkpath(QFileInfo(shot).absolutePath());
    const QImage picture = f.grab().toImage();
    ASSERT_TRUE(picture.save(shot));
    EXPECT_EQ(QImage(shot).size(), f.size());
    // QFile::copy does not overwrite an existing file, hence the remove before it.
    if (qgetenv("VLK_UPDATE_DOC_SCREENSHOTS") == "1") {
        const QString doc = QStringLiteral(VLK_SOURCE_DIR "/docs/first-split.png");
        QDir().mkpath(QFileInfo(doc).absolutePath());
        QFile::remove(doc);
        ASSERT_TRUE(QFile::copy(shot, doc)) << doc.toStdString();
    }
}

TEST_F(MainForm, CueSheetRowsReopeningAndAMissingAudioFile)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Sheet());
    TTagEditorFrame& grid = *f.TagEditorFrame();
    ASSERT_EQ(grid.Model()->rowCount(), 3);
    // The sheet's INDEX times in seconds: 0, 70.493 and 140.987.
    const double starts[] = { 0, 70 + 37 / 75.0, 140 + 74 / 75.0 };
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_startofs"), i), starts[i], 0.001) << i;
    // A track ends where the next begins, and the last ends at the length of the audio.
    EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_endofs"), 0), starts[1], 0.001);
    EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_endofs"), 2), f.TotalLength(), 0.001);
    // The source is the audio the sheet names, looked up in the sheet's folder.
    EXPECT_EQ(f.SourceFilename(), Sources::Get().Burst());

    // A sheet naming a missing file, one that cannot be read: the box, and nothing changes.
    const QString missing = Sources::Get().Dir() + QStringLiteral("/missing.cue");
    vlktest::writeFileBytes(missing, "FILE \"nothere.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    messages.clear();
    EXPECT_FALSE(f.OpenSourceFile(missing));
    // The box text is MiscString(55), a newline and the full path of the file looked for, resolved
    // against the sheet's folder.
    EXPECT_EQ(messages, QStringList { VLKGlobal->TM()->MiscString(55) + QStringLiteral("\n") + Sources::Get().Dir()
                            + QStringLiteral("/nothere.flac") })
        << "the box names the file looked for";
    // The failed open leaves the rows, the source and the ready state as they were.
    EXPECT_EQ(grid.Model()->rowCount(), 3);
    EXPECT_EQ(f.SourceFilename(), Sources::Get().Burst());
    EXPECT_EQ(f.WAVState(), wsReady);

    Load(Sources::Get().Burst());
    // Opening plain audio replaces the sheet's rows with none.
    EXPECT_EQ(grid.Model()->rowCount(), 0);
}

// A sheet chosen in the add-tracks dialog that cannot be used says why, in the words opening it
// from the window uses, and leaves the rows.
TEST_F(MainForm, AddTracksSaysWhyASheetCannotBeUsed)
{
    InstallTrackDialogHooks();
    TVLKMainForm& f = Open();
    Load(Sources::Get().Short());
    // One row, which must still be the only one after each refused sheet.
    f.TagEditorFrame()->AddSplitItemWithMS(0.5, 1);
    vlktest::TempDir dir;
    const QString prose = dir.file(QStringLiteral("prose.cue"));
    vlktest::writeFileBytes(prose, "Dear diary,\ntoday I ripped a CD.\n");
    // A file that is not a sheet, and a sheet path that was never written.
    for (const QString& sheet : { prose, dir.file(QStringLiteral("missing.cue")) }) {
        SCOPED_TRACE(sheet.toStdString());
        messages.clear();
        ASSERT_FALSE(f.OpenSourceFile(sheet));
        ASSERT_EQ(messages.size(), 1);
        // The message opening the sheet from the window gives, to compare with the dialog's.
        const QString fromWindow = messages.first();

        messages.clear();
        // Runs once the modal dialog's event loop has started; it picks the CUE option, fills in
        // the sheet and accepts. If no modal dialog is active it does nothing. Capturing `sheet`
        // by reference holds because trigger() blocks until the dialog closes.
        QTimer::singleShot(0, [&sheet] {
            auto* dialog = qobject_cast<TVLKAddItemsForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->CUERadioButton->setChecked(true);
            dialog->CUEEdit->setText(sheet);
            dialog->accept();
        });
        f.AddSplitPartsAction->trigger();
        EXPECT_EQ(messages, QStringList { fromWindow });
        EXPECT_EQ(f.TagEditorFrame()->Model()->rowCount(), 1);
    }
}

TEST_F(MainForm, BadInputShowsTheBoxAndChangesNothing)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Short());
    const double length = f.TotalLength();
    vlktest::TempDir dir;
    QByteArray noise(4096, '\0');
    // A fixed byte pattern that is not valid audio in any format the program reads.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) & 0xFF);
    vlktest::writeFileBytes(dir.file(QStringLiteral("noise.mp3")), noise);
    vlktest::writeFileBytes(dir.file(QStringLiteral("text.mp3")), "Shopping list:\n- milk\n- bread\n");
    vlktest::writeFileBytes(dir.file(QStringLiteral("empty.flac")), QByteArray());
    cutFlac(Sources::Get().Short(), 0, dir.file(QStringLiteral("header only.flac")));
    // A folder whose name ends in .flac.
    QDir(dir.path()).mkdir(QStringLiteral("folder.flac"));
    // Each says what is wrong in words, with the file's name; none is a bare error number.
    const QString noAudio = QStringLiteral("The file \"%1\" holds no audio of a kind this program reads, or it is damaged.");
    std::vector<std::pair<QString, QString>> cases = {
        { dir.file(QStringLiteral("noise.mp3")), noAudio },
        { dir.file(QStringLiteral("text.mp3")), noAudio },
        { dir.file(QStringLiteral("empty.flac")),
            QStringLiteral("The file \"%1\" is empty: it holds no audio.") },
        { dir.file(QStringLiteral("header only.flac")),
            QStringLiteral("The file \"%1\" is damaged: its header promises 60.0 s of audio, but no audio "
                           "follows it.") },
        { dir.file(QStringLiteral("folder.flac")), QStringLiteral("\"%1\" is a folder, not a file.") },
        { dir.file(QStringLiteral("gone.flac")), QStringLiteral("The file \"%1\" does not exist.") },
    };
    // Root can read a file with mode 0, so the permission case runs only for other users.
    if (geteuid() != 0) {
        QFile::copy(Sources::Get().Short(), dir.file(QStringLiteral("locked.flac")));
        ::chmod(dir.file(QStringLiteral("locked.flac")).toLocal8Bit().constData(), 0);
        cases.push_back({ dir.file(QStringLiteral("locked.flac")),
            QStringLiteral("The file \"%1\" cannot be read: permission denied.") });
    }
    // Each refusal returns false, shows exactly one box with the path filled in, and leaves the
    // short file open at its length and ready.
    for (const auto& [bad, said] : cases) {
        messages.clear();
        EXPECT_FALSE(f.OpenSourceFile(bad)) << bad.toStdString();
        EXPECT_EQ(messages, QStringList { said.arg(bad) });
        EXPECT_EQ(f.SourceFilename(), Sources::Get().Short());
        EXPECT_EQ(f.TotalLength(), length);
        EXPECT_EQ(f.WAVState(), wsReady);
    }
}

// A FLAC file cut off after its header, opened itself or through a sheet, is refused in words;
// one cut off in the middle opens with the audio it holds and says what is missing, and a sheet
// on it leaves out the tracks past the audio's end and says which.
TEST_F(MainForm, CutOffFlacOpensWithWhatItHoldsOrIsNamedAsDamaged)
{
    TVLKMainForm& f = Open();
    vlktest::TempDir dir;
    const QString headerOnly
        = cutFlac(Sources::Get().Short(), 0, dir.file(QStringLiteral("header only.flac")));
    const QString half = cutFlac(Sources::Get().Short(), 0.5, dir.file(QStringLiteral("half.flac")));
    // Writes `<audio>.cue` with tracks starting at 0, 20 and 50 s on the given audio.
    const auto sheetOn = [&](const char* AAudio) {
        const QString sheet = dir.file(QLatin1String(AAudio) + QStringLiteral(".cue"));
        vlktest::writeFileBytes(sheet,
            QByteArray("FILE \"") + AAudio + "\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                + "  TRACK 02 AUDIO\n    INDEX 01 00:20:00\n  TRACK 03 AUDIO\n    INDEX 01 00:50:00\n");
        return sheet;
    };

    const QString noAudio = QStringLiteral(
        "The file \"%1\" is damaged: its header promises 60.0 s of audio, but no audio follows it.")
                                .arg(headerOnly);
    // The damaged file and a sheet on it give the same message, which names the audio file, and no
    // source is open afterwards.
    for (const QString& file : { headerOnly, sheetOn("header only.flac") }) {
        messages.clear();
        EXPECT_FALSE(f.OpenSourceFile(file)) << file.toStdString();
        EXPECT_EQ(messages, QStringList { noAudio });
        EXPECT_TRUE(f.SourceFilename().isEmpty());
    }

    // Silence compresses evenly: half the bytes hold about half the audio.
    messages.clear();
    ASSERT_TRUE(f.OpenSourceFile(half));
    ASSERT_EQ(messages.size(), 1);
    // The path is escaped because it is placed inside a regular expression.
    const QRegularExpression said(
        QStringLiteral("^The file \"%1\" is damaged: its audio ends after ([0-9.]+) s, "
                       "([0-9.]+) s before the 60.0 s its header promises; the rest is missing.$")
            .arg(QRegularExpression::escape(half)));
    const QRegularExpressionMatch match = said.match(messages[0]);
    ASSERT_TRUE(match.hasMatch()) << messages[0].toStdString();
    const double held = match.captured(1).toDouble();
    EXPECT_GT(held, 20);
    EXPECT_LT(held, 40);
    // The missing part is 60 − held within 0.11, since each of the two numbers is printed to one
    // decimal.
    EXPECT_NEAR(match.captured(2).toDouble(), 60 - held, 0.11);
    // The length known at opening stays after the scan.
    EXPECT_NEAR(f.TotalLength(), held, 0.06);
    f.WaitForScan();
    settle();
    EXPECT_EQ(f.WAVState(), wsReady);
    EXPECT_NEAR(f.TotalLength(), held, 0.06) << "the scan decodes what the opening found";

    messages.clear();
    // With at most 40 s of audio, the track starting at 50 s is left out, leaving 2 rows.
    ASSERT_TRUE(f.OpenSourceFile(sheetOn("half.flac")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("The file \"%1\" is damaged: its audio ends after ").arg(half)))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(
        QStringLiteral("\n\nThese tracks of the sheet were left out:\n"
                       "Track 03: INDEX 01 00:50:00 is at or after the end of the audio (")))
        << messages[0].toStdString();
    EXPECT_EQ(f.TagEditorFrame()->Model()->rowCount(), 2);
    // The scan is waited for so it has ended before the form is destroyed.
    f.WaitForScan();
}

// A sheet on a source cut short, FLAC or WAV: the opening message says where the audio ends, the
// track it ends inside keeps the length the sheet gives it (so that a split refuses it rather than
// making it short), and the track past the end is left out. A whole WAV says nothing.
TEST_F(MainForm, TheTrackACutSourceEndsInsideKeepsItsLengthFromTheSheet)
{
    TVLKMainForm& f = Open();
    vlktest::TempDir dir;
    // 60 s of 44.1 kHz stereo at four bytes a frame: 60 × 44100 × 4 = 10,584,000 zero bytes after
    // the header.
    const QByteArray wav = makeWavHeader(44100, 2, 60 * 44100 * 4) + QByteArray(60 * 44100 * 4, '\0');
    vlktest::writeFileBytes(dir.file(QStringLiteral("whole.wav")), wav);
    // The 44-byte header, 25 s of frames and 3 more bytes: three bytes are less than one four-byte
    // frame, so the audio is exactly 25.000 s.
    vlktest::writeFileBytes(dir.file(QStringLiteral("cut.wav")), wav.left(44 + 25 * 44100 * 4 + 3));
    cutFlac(Sources::Get().Short(), 0.5, dir.file(QStringLiteral("cut.flac")));
    const struct {
        const char* audio;
        bool cut;
    } cases[] = { { "whole.wav", false }, { "cut.wav", true }, { "cut.flac", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audio);
        const QString audio = dir.file(QLatin1String(c.audio));
        const QString sheet = dir.file(QStringLiteral("sheet.cue"));
        vlktest::writeFileBytes(sheet,
            QByteArray("FILE \"") + c.audio + "\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                + "  TRACK 02 AUDIO\n    INDEX 01 00:20:00\n  TRACK 03 AUDIO\n    INDEX 01 00:50:00\n");
        messages.clear();
        // The same sheet path is rewritten and opened for each source.
        ASSERT_TRUE(f.OpenSourceFile(sheet));
        f.WaitForScan();
        settle();
        TTagEditorFrame& grid = *f.TagEditorFrame();
        if (!c.cut) {
            EXPECT_EQ(messages, QStringList());
            EXPECT_EQ(grid.Model()->rowCount(), 3);
            continue;
        }
        ASSERT_EQ(messages.size(), 1);
        // The end of the audio with three decimals, as the track line prints it.
        const QString end = QString::number(f.TotalLength(), 'f', 3);
        if (QLatin1String(c.audio) == "cut.wav") {
            EXPECT_EQ(end, QStringLiteral("25.000")) << "a partial frame is not audio";
        }
        EXPECT_TRUE(
            messages[0].startsWith(QStringLiteral("The file \"%1\" is damaged: its audio ends after %2 s, ")
                                       .arg(audio, QString::number(f.TotalLength(), 'f', 1))))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(
            QStringLiteral("\n\nThe audio ends inside this track of the sheet, so a split does not make it:\n"
                           "Track 02: 00:20.000 to 00:50.000, the audio ends at 00:%1\n\n")
                .arg(end.rightJustified(6, QLatin1Char('0')))))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(
            QStringLiteral("\n\nThese tracks of the sheet were left out:\n"
                           "Track 03: INDEX 01 00:50:00 is at or after the end of the audio (")))
            << messages[0].toStdString();
        // Track 2 keeps its 20 to 50 s range and length of 30 s from the sheet although the audio
        // ends inside it; track 3 is dropped.
        ASSERT_EQ(grid.Model()->rowCount(), 2);
        EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_endofs"), 0), 20, 0.001);
        EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_endofs"), 1), 50, 0.001);
        EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_lengthd"), 1), 30, 0.001);
    }
}

// Tracks a sheet leaves out are listed in one message after opening, each with why; the journal
// keeps its own lines about them.
TEST_F(MainForm, TracksASheetLeavesOutAreListedInOneMessage)
{
    // The journal is started before Open; with no journal the name is empty and journalText gives
    // an empty string.
    StartJournal();
    const QString journal = LogJournal() ? LogJournal()->fileName() : QString();
    TVLKMainForm& f = Open();
    vlktest::TempDir dir;
    ASSERT_TRUE(QFile::copy(Sources::Get().Burst(), dir.file(QStringLiteral("album.flac"))));
    const QString sheet = dir.file(QStringLiteral("album.cue"));
    // 00:05:75 is refused because frames run from 0 to 74; track 6's time does not parse; 03:20:00
    // is the end of the 200 s audio. Tracks 1, 2 and 4 remain.
    vlktest::writeFileBytes(sheet,
        "FILE \"album.flac\" WAVE\n"
        "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:20:00\n"
        "  TRACK 03 AUDIO\n    INDEX 01 00:05:75\n"
        "  TRACK 04 AUDIO\n    INDEX 01 01:00:00\n"
        "  TRACK 05 AUDIO\n    TITLE \"No index\"\n"
        "  TRACK 06 AUDIO\n    INDEX 01 1:2x:00\n"
        "  TRACK 07 AUDIO\n    INDEX 01 03:20:00\n"
        "  TRACK 08 AUDIO\n    INDEX 01 04:00:00\n");
    messages.clear();
    ASSERT_TRUE(f.OpenSourceFile(sheet));
    f.WaitForScan();
    settle();
    EXPECT_EQ(f.TagEditorFrame()->Model()->rowCount(), 3);
    EXPECT_EQ(messages,
        QStringList {
            QStringLiteral("These tracks of the sheet were left out:\n"
                           "Track 03: INDEX 01 00:05:75 is not a valid time\n"
                           "Track 05: it has no INDEX 01 or INDEX 00\n"
                           "Track 06: INDEX 01 1:2x:00 is not a valid time\n"
                           "Track 07: INDEX 01 03:20:00 is at or after the end of the audio (03:20:00)\n"
                           "Track 08: INDEX 01 04:00:00 is at or after the end of the audio (03:20:00)") });
    // The journal is stopped before its file is read.
    StopJournal(0);
    const QString logged = journalText(journal);
    for (const char* line : { "Track 03 (line 6) has no readable INDEX time and was left out",
             "Track 08 (line 16) starts at or after the end of the audio and was left out" })
        EXPECT_TRUE(logged.contains(QLatin1String(line))) << line;
}

TEST_F(MainForm, PlayerPlaysPausesSeeksAndStops)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Burst());
    f.PlayAction->trigger();
    ASSERT_EQ(f.PlayerState(), vlkPlaying);
    // The player must move a full second while playing.
    EXPECT_TRUE(playsOnFor(1.0));

    f.PauseAction->trigger();
    // The state is refreshed before it is read.
    f.UpdatePlayerState();
    EXPECT_EQ(f.PlayerState(), vlkPaused);
    const double held = f.PlayPosition();
    // Nothing to wait for: a paused player must not move while time passes.
    QTest::qWait(400);
    EXPECT_NEAR(f.PlayPosition(), held, 0.02);
    // Ctrl+Space, the shortcut of TogglePlayPauseAction, resumes playing.
    QTest::keyClick(&f, Qt::Key_Space, Qt::ControlModifier);
    f.UpdatePlayerState();
    EXPECT_EQ(f.PlayerState(), vlkPlaying);

    const double before = f.PlayPosition();
    f.FFWAction->trigger();
    // Fast-forward moves 5 s, within 0.3 s.
    EXPECT_NEAR(f.PlayPosition(), before + 5, 0.3);
    f.RewAction->trigger();
    f.RewAction->trigger();
    // Two rewinds from about 6 s bring the position under 1 s and never below 0.
    EXPECT_GE(f.PlayPosition(), 0);
    EXPECT_LT(f.PlayPosition(), 1.0);

    // Three seconds before the end, a fast-forward runs past it and the player stops.
    f.PlayFrom(false, f.TotalLength() - 3);
    f.FFWAction->trigger();
    f.UpdatePlayerState();
    EXPECT_EQ(f.PlayerState(), vlkStopped);

    // A click while stopped sets the marker without sound; the next Play starts there.
    const int x = int(std::round(f.ColumnOfPosition(30)));
    QTest::mouseClick(f.WFPaintBox, Qt::LeftButton, {}, QPoint(x, 10));
    // The tolerance is one screen column: an unzoomed column covers SecondsPerPeak × kWavPeakCount
    // / width seconds.
    EXPECT_NEAR(f.StoredMarkerPos(), 30, f.SecondsPerPeak() * (double(kWavPeakCount) / f.WFPaintBox->width()) + 1e-9);
    f.UpdatePlayerState();
    EXPECT_EQ(f.PlayerState(), vlkStopped);
    const double marker = f.StoredMarkerPos();
    f.PlayAction->trigger();
    EXPECT_NEAR(f.PlayPosition(), marker, 0.3);
    f.StopAction->trigger();
}

TEST_F(MainForm, LongSourcePlaysPastTwoGigabytes)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Long());
    EXPECT_NEAR(f.TotalLength(), 12600, 0.001);
    // 3 × 3600 + 25 × 60 = 12300 s, five minutes before the end; as 16-bit stereo at 44.1 kHz that
    // is 12300 × 176400 ≈ 2.17e9 bytes in.
    f.PlayFrom(false, 3 * 3600 + 25 * 60);
    f.PlayAction->trigger();
    EXPECT_NEAR(f.PlayPosition(), 12300, 0.3);
    EXPECT_TRUE(playsOnFor(0.3));
    f.StopAction->trigger();
}

TEST_F(MainForm, ShiftClicksMarkTheTimeDrawnUnderThePointer)
{
    for (const QString& file : { Sources::Get().Burst(), Sources::Get().Short() }) {
        for (bool zoomed : { false, true }) {
            TVLKMainForm& f = Open();
            Load(file);
            f.TagEditorFrame()->AddSplitItemWithMS(5, f.TotalLength() - 5);
            SelectRow(0);
            if (zoomed) {
                f.ZoomAction->trigger();
                f.ScrollBar1->setValue(100);
            }
            // The time one screen column stands for: one peak when zoomed, kWavPeakCount / width
            // peaks otherwise.
            const double peak = f.SecondsPerPeak() * (zoomed ? 1.0 : double(kWavPeakCount) / f.WFPaintBox->width());
            const int x = f.WFPaintBox->width() / 8;
            const double drawn = f.PositionAtColumn(x);
            ASSERT_GT(drawn, 0);
            // The column-to-time mapping must round-trip at x to within one column.
            ASSERT_NEAR(f.ColumnOfPosition(drawn), x, 1.0);
            // Shift with the left button sets the selected row's start; shift with the right
            // button sets its end.
            QTest::mouseClick(f.WFPaintBox, Qt::LeftButton, Qt::ShiftModifier, QPoint(x, 20));
            TTagEditorFrame& grid = *f.TagEditorFrame();
            EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_startofs"), 0), drawn, peak);
            const int xe = f.WFPaintBox->width() / 4;
            QTest::mouseClick(f.WFPaintBox, Qt::RightButton, Qt::ShiftModifier, QPoint(xe, 20));
            const double end = grid.GetContentDouble(QStringLiteral("cn_endofs"), 0);
            EXPECT_NEAR(end, f.PositionAtColumn(xe), peak);
            // The length column follows start and end to within 10 ms.
            EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_lengthd"), 0),
                end - grid.GetContentDouble(QStringLiteral("cn_startofs"), 0), 0.01);
            if (!zoomed) {
                const double start = grid.GetContentDouble(QStringLiteral("cn_startofs"), 0);
                // A shift-click at column 0 of the unzoomed view leaves the start as it was.
                QTest::mouseClick(f.WFPaintBox, Qt::LeftButton, Qt::ShiftModifier, QPoint(0, 20));
                EXPECT_EQ(grid.GetContentDouble(QStringLiteral("cn_startofs"), 0), start);
            }
            // Rows are cleared and the form destroyed, so each file and zoom pair starts anew.
            f.TagEditorFrame()->Model()->Clear();
            form.reset();
        }
    }
}

TEST_F(MainForm, PlayingPastTheRightEdgeOfAZoomedViewJumpsIt)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Burst());
    f.ZoomAction->trigger();
    ASSERT_TRUE(f.Zoomed());
    // The time at the last visible column; playing begins half a second past it.
    const double edge = f.PositionAtColumn(f.WFPaintBox->width() - 1);
    f.PlayFrom(false, edge + 0.5);
    f.PlayAction->trigger();
    // Drawing the cursor scrolls the view, so the play position falls inside the visible columns.
    f.DrawPlayCursor();
    EXPECT_GT(f.ScrollBar1->value(), 0);
    const double x = f.ColumnOfPosition(f.PlayPosition());
    EXPECT_GE(x, 0);
    EXPECT_LT(x, f.WFPaintBox->width());
    f.StopAction->trigger();
}

TEST_F(MainForm, ASecondFileOpenedMidScanShowsItsOwnWaveform)
{
    TVLKMainForm& f = Open();
    // The long file is still being scanned when the next file is opened.
    ASSERT_TRUE(f.OpenSourceFile(Sources::Get().Long()));
    ASSERT_EQ(f.WAVState(), wsScanning);
    Load(Sources::Get().Burst());
    settle();
    EXPECT_NEAR(f.TotalLength(), probeDuration(Sources::Get().Burst()), 0.001);
    int nonZero = 0;
    for (quint16 v : f.WaveBufL())
        nonZero += v != 0;
    // Only the burst's one to three cells are non-zero, as when the file is opened alone.
    EXPECT_GE(nonZero, 1);
    EXPECT_LE(nonZero, 3);
}

TEST_F(MainForm, ClosingMidScanEndsAtOnceAndWritesTheSettings)
{
    TVLKMainForm& f = Open();
    ASSERT_TRUE(f.OpenSourceFile(Sources::Get().Long()));
    f.EncodeToComboBox->setCurrentText(QStringLiteral("FLAC"));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(f.close());
    // Closing during the scan takes less than two seconds.
    EXPECT_LT(t.elapsed(), 2000);
    // FLAC is stored as encoder type 1, and the layout file is written on closing.
    EXPECT_EQ(VLKGlobal->Reg()->GetInteger(QStringLiteral("ActiveEncoderType"), -1), 1);
    EXPECT_TRUE(QFile::exists(TVLKGlobal::ColumnsFilename()));
}

TEST_F(MainForm, ClosingWithRowsAsksAndNoKeepsTheWindow)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Sheet());
    f.EncodeToComboBox->setCurrentText(QStringLiteral("WMA"));
    // Answering No to the closing question keeps the window open and saves nothing: WMA is not
    // stored as 9 and no layout file appears.
    answer = QMessageBox::No;
    messages.clear();
    EXPECT_FALSE(f.close());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), VLKGlobal->TM()->MiscString(7));
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(VLKGlobal->Reg()->GetInteger(QStringLiteral("ActiveEncoderType"), -1), 9);
    EXPECT_FALSE(QFile::exists(TVLKGlobal::ColumnsFilename()));
    // Answering Yes closes and stores WMA as 9.
    answer = QMessageBox::Yes;
    EXPECT_TRUE(f.close());
    EXPECT_EQ(VLKGlobal->Reg()->GetInteger(QStringLiteral("ActiveEncoderType"), -1), 9);
}

} // namespace

namespace {

TEST(MainFormFiles, OpenFilterMatchesNamesInEitherCase)
{
    const QString filter = TVLKMainForm::OpenDialogFilter(QStringLiteral("All supported files"), QStringLiteral("*.mp3;*.flac;*.cue;"));
    // The text between the first '(' and the final ')': the patterns, separated by spaces.
    const QString inside = filter.section(QLatin1Char('('), 1).chopped(1);
    for (const char* name : { "x.flac", "x.FLAC", "x.Mp3", "a.cue", "A.CUE" }) {
        bool any = false;
        for (const QString& p : inside.split(QLatin1Char(' ')))
            any = any || QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
                             .match(QString::fromLatin1(name)).hasMatch();
        // "x.Mp3" has mixed case, which neither pattern is meant to catch.
        EXPECT_EQ(any, std::string(name) != "x.Mp3") << name;
    }
    // The description given comes first, followed by the pattern list.
    EXPECT_TRUE(filter.startsWith(QStringLiteral("All supported files (")));
}

TEST(MainFormFiles, DropsBringAudioFilesOnly)
{
    vlktest::TempDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub/deeper"));
    for (const char* name : { "a.flac", "sub/b.mp3", "sub/deeper/c.FLAC", "sub/notes.txt" })
        vlktest::writeFileBytes(dir.file(QString::fromLatin1(name)), "x");
    const QString filter = QStringLiteral("*.mp3;*.flac;");
    // A folder is searched through its subfolders: a.flac, sub/b.mp3 and sub/deeper/c.FLAC count,
    // and the text file does not.
    const QStringList all = TVLKMainForm::DroppedAudioFiles(dir.path(), filter);
    EXPECT_EQ(all.size(), 3) << all.join(u',').toStdString();
    // A single file outside the filter, a single matching file and a missing path give none,
    // itself and none.
    EXPECT_EQ(TVLKMainForm::DroppedAudioFiles(dir.file(QStringLiteral("sub/notes.txt")), filter), QStringList());
    EXPECT_EQ(TVLKMainForm::DroppedAudioFiles(dir.file(QStringLiteral("a.flac")), filter),
        QStringList { dir.file(QStringLiteral("a.flac")) });
    EXPECT_EQ(TVLKMainForm::DroppedAudioFiles(dir.file(QStringLiteral("missing.flac")), filter), QStringList());
}

} // namespace

namespace {

class CrashReports : public testing::Test {
protected:
    void SetUp() override
    {
        lifetime = std::make_unique<ApplicationLifetime>();
        // Every box is recorded and answered Ok; no test audio is needed here.
        previous = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& ARequest) {
            messages.append(ARequest.text);
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override
    {
        vlk::ui::SetMessageBoxHandler(previous);
        lifetime.reset();
    }
    QStringList reports() const
    {
        // Report files are those in the logs folder whose names match "exception *.txt".
        return QDir(TVLKGlobal::GetLogsFolder()).entryList({ QStringLiteral("exception *.txt") }, QDir::Files);
    }
    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> lifetime;
    vlk::ui::MessageBoxHandler previous;
    QStringList messages;
};

TEST_F(CrashReports, AnExceptionIsShownAndItsStackWritten)
{
    // Writes a report for a named exception class and message with the current stack and returns
    // its path.
    const QString file = vlk::crash::ReportException(
        QStringLiteral("ECUEFileError"), QStringLiteral("bad sheet"), vlk::crash::CurrentStack());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("An error has occured. ")));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("Class: ECUEFileError \nMessage: bad sheet")));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(reports().size(), 1);
    const QString name = QFileInfo(file).fileName();
    // The file name must hold no '/' or ':'.
    EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')));
    // The report must contain "test_app".
    EXPECT_TRUE(vlktest::readFileBytes(file).contains("test_app"));
}

TEST_F(CrashReports, TerminateWritesTheFileAndEnds)
{
    // The "fast" style forks the child without re-running the program, so the child inherits the
    // logs folder set up by this fixture.
    GTEST_FLAG_SET(death_test_style, "fast");
    const vlktest::ChildTempFolder childTemp;
    // An empty pattern accepts any standard error output; the child only has to die.
    EXPECT_DEATH(
        {
            vlk::crash::InstallFatalHandlers();
            std::terminate();
        },
        "");
    const QStringList files = reports();
    // The parent then finds exactly one report, named "exception fatal …", whose text opens with
    // the line for an unhandled termination.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("exception fatal ")));
    EXPECT_TRUE(vlktest::readFileBytes(TVLKGlobal::GetLogsFolder() + files.first())
                    .startsWith("Terminated by an exception nothing handled\n"));
}

TEST_F(MainForm, DamagedFilesAtStartGiveDefaults)
{
    // The lifetime is ended so the damaged files are in place before a new one reads them.
    lifetime.reset();
    const QString base = folders.userBase();
    QDir().mkpath(base);
    for (const QString& name : { QStringLiteral("Options.dat"), QStringLiteral("vlk-columns.dat") })
        vlktest::writeFileBytes(base + name, QByteArray("\x01\x02garbage<<<", 12));
    lifetime = std::make_unique<ApplicationLifetime>();
    // Written after the new lifetime exists, since the path comes from TVLKGlobal.
    vlktest::writeFileBytes(TVLKGlobal::GetContentManagerFile(), "<not xml");
    TVLKMainForm& f = Open();
    // The grid falls back to its default twelve columns and the encoder to MP3.
    EXPECT_EQ(f.TagEditorFrame()->Model()->columnCount(), 12);
    EXPECT_EQ(f.EncodeToComboBox->currentText(), QStringLiteral("MP3"));
}

TEST_F(MainForm, AFailedSaveAtClosingIsShownOnceAndTheWindowCloses)
{
    TVLKMainForm& f = Open();
    // A folder where the layout file belongs cannot be replaced by a file.
    QDir().mkpath(TVLKGlobal::ColumnsFilename());
    vlktest::writeFileBytes(TVLKGlobal::ColumnsFilename() + QStringLiteral("/keep"), "x");
    messages.clear();
    EXPECT_TRUE(f.close());
    // The failed layout save produces one box, and close() still returns true.
    EXPECT_EQ(messages.size(), 1);
}

} // namespace

namespace {

TEST_F(MainForm, WebsiteWithoutABrowserSaysSo)
{
    Open();
    QList<QUrl> opened;
    // The opener records the URL and reports failure, as when no browser can be started.
    TVLKGlobal::SetUrlOpener([&opened](const QUrl& AUrl) {
        opened << AUrl;
        return false;
    });
    messages.clear();
    form->WebsiteAction->trigger();
    // The default opener is restored before the checks, so an ASSERT leaving early cannot leave
    // this one installed.
    TVLKGlobal::SetUrlOpener({});
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(messages.size(), 1) << "only the standard error output heard of it";
    // The box names the URL that could not be opened.
    EXPECT_EQ(messages.first(), QStringLiteral("No web browser could be started to open ") + opened.first().toString());
}

TEST_F(MainForm, UpdateHandOverOpensTheFolderOnlyAfterAnAgreedClose)
{
    vlktest::TempDir downloads;
    const QString installer = downloads.file(QStringLiteral("newvlw.exe"));
    vlktest::writeFileBytes(installer, "installer");
    struct Case {
        const char* What;
        bool Success;
        bool WithRows;
        int Answer;
        bool Closes;
    };
    // A failed download keeps the window; a successful one closes it, and with rows present the
    // closing question decides.
    for (const Case& c : { Case { "failed download", false, false, QMessageBox::Yes, false },
             Case { "agreed close", true, false, QMessageBox::Yes, true },
             Case { "rows, answered No", true, true, QMessageBox::No, false },
             Case { "rows, answered Yes", true, true, QMessageBox::Yes, true } }) {
        QList<QUrl> opened;
        TVLKGlobal::SetUrlOpener([&opened](const QUrl& AUrl) {
            opened << AUrl;
            return true;
        });
        VLKGlobal->SetNeedsRestart(false);
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("AutoCheckForUpdates"), true);
        // Day 0 lies far in the past, so the check is due when the form is shown.
        VLKGlobal->Reg()->SetInteger(QStringLiteral("NextUpdateCheck"), 0);
        MainFormHooks().CheckForUpdates = [](QWidget*) { return true; };
        // Gives the installer's path on success and a reason on failure.
        MainFormHooks().DownloadUpdate = [&c, &installer](QWidget*) {
            TMainFormHooks::DownloadResult r;
            r.Success = c.Success;
            r.Filename = c.Success ? installer : QString();
            r.Reason = c.Success ? QString() : QStringLiteral("The server did not answer.");
            return r;
        };
        answer = c.Answer;
        messages.clear();
        form = std::make_unique<TVLKMainForm>();
        if (c.WithRows) {
            ASSERT_TRUE(form->OpenSourceFile(Sources::Get().Short()));
            form->TagEditorFrame()->AddSplitItemWithMS(0, 10);
        }
        // Showing the form runs the update check.
        form->show();
        settle();
        // On closing, the restart flag is set and the folder holding the installer is opened,
        // exactly once.
        EXPECT_EQ(!form->isVisible(), c.Closes) << c.What;
        EXPECT_EQ(VLKGlobal->NeedsRestart(), c.Closes) << c.What;
        if (c.Closes) {
            ASSERT_EQ(opened.size(), 1) << c.What;
            EXPECT_EQ(opened.first().toLocalFile(), downloads.path()) << c.What;
        } else {
            EXPECT_TRUE(opened.isEmpty()) << c.What;
        }
        if (!c.Success) {
            // A failed download shows the reason the hook gave.
            EXPECT_TRUE(messages.contains(QStringLiteral("The server did not answer."))) << c.What;
        }
        // `answer` goes back to Yes before the next case.
        answer = QMessageBox::Yes;
        form.reset();
        TVLKGlobal::SetUrlOpener({});
    }
}

} // namespace

namespace {

// An update asked for in the options is fetched only after the window agreed to close; without
// that choice nothing is fetched and the window stays.
TEST_F(MainForm, OptionsUpdateChoiceDownloadsOnlyAfterTheWindowClosed)
{
    for (const bool chosen : { false, true }) {
        SCOPED_TRACE(chosen);
        VLKGlobal->SetNeedsRestart(false);
        int downloads = 0;
        bool visibleAtDownload = true;
        // The options dialog is stubbed to report whether an update was chosen.
        MainFormHooks().ConfigureOptions = [chosen](QWidget*) { return chosen; };
        MainFormHooks().DownloadUpdate = [&](QWidget*) {
            ++downloads;
            // Records whether the window was still visible when the download began.
            visibleAtDownload = form->isVisible();
            return TMainFormHooks::DownloadResult{ false, QString(), QStringLiteral("offline") };
        };
        TVLKMainForm& f = Open();
        ASSERT_TRUE(f.OptionsAction->isEnabled());
        f.OptionsAction->trigger();
        settle();
        EXPECT_EQ(downloads, chosen ? 1 : 0);
        if (chosen) {
            // When chosen, the download comes only after the window has closed, and it happens
            // exactly once.
            EXPECT_FALSE(visibleAtDownload);
        }
        EXPECT_EQ(f.isVisible(), !chosen);
        form.reset();
    }
}

TEST_F(MainForm, TabInTheWindowCancelsACellEdit)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Short());
    TTagEditorFrame& grid = *f.TagEditorFrame();
    grid.AddSplitItemWithMS(0, 10);
    grid.SetContent(QStringLiteral("cn_title"), QStringLiteral("Kept"), 0);
    // The window and the tree take focus so the key clicks reach the grid.
    f.activateWindow();
    grid.VST()->setFocus();
    grid.VST()->setCurrentIndex(grid.Model()->index(0, grid.FindColumnByField(QStringLiteral("cn_title"))));
    // Return opens the title cell's editor, which here is a combo box.
    QTest::keyClick(grid.VST(), Qt::Key_Return);
    ASSERT_TRUE(grid.IsEditing());
    auto* combo = qobject_cast<QComboBox*>(grid.EditorWidget());
    ASSERT_NE(combo, nullptr);
    combo->setEditText(QStringLiteral("Lost"));
    // Tab in the editor ends the edit without keeping "Lost"; the cell still reads "Kept".
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    settle();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetContent(QStringLiteral("cn_title"), 0), QStringLiteral("Kept"));
}

} // namespace

namespace {

// The audio engine is not needed for the window's first picture: it starts once the window has
// been drawn, or at the first play when that comes sooner.
TEST_F(MainForm, TheAudioEngineStartsOnceTheWindowHasBeenDrawn)
{
    // The engine is one per process; an earlier test of this program may have left it started.
    BASS_Free();
    // BASS_Free is called first to stop any engine left running. Freeing again fails with
    // BASS_ERROR_INIT only when nothing was started, so building the form did not start the
    // engine.
    form = std::make_unique<TVLKMainForm>();
    settle();
    EXPECT_FALSE(BASS_Free()) << "the engine was started before the window was shown";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    settle();
    // After the window has been exposed, a second BASS_Init fails with BASS_ERROR_ALREADY, which
    // shows the form has started the engine.
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << "the engine was not started after the first picture";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MainForm, PlayingBeforeTheWindowIsShownStartsTheAudioEngine)
{
    BASS_Free();
    form = std::make_unique<TVLKMainForm>();
    ASSERT_TRUE(form->OpenSourceFile(Sources::Get().Short()));
    // Play before the window is shown starts the engine on demand, with no error box.
    form->PlayAction->trigger();
    form->UpdatePlayerState();
    EXPECT_EQ(form->PlayerState(), vlkPlaying);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    form->StopAction->trigger();
    // The scan is waited for so it ends before teardown.
    form->WaitForScan();
}

TEST_F(MainForm, PanelsBuiltAfterTheFirstPictureLookAsThoseBuiltAtOnce)
{
    // The program builds what its first picture does not show once that picture is drawn; the
    // window must look the same, empty and with a source open, either way.
    const auto pictures = [&](TPanelBuild ABuild) {
        // The engine is freed for each build so both runs start alike.
        BASS_Free();
        form = std::make_unique<TVLKMainForm>(nullptr, ABuild);
        // Only an AtOnce form has its panels before show().
        EXPECT_EQ(form->PanelsBuilt(), ABuild == TPanelBuild::AtOnce);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Events are processed until the delayed panels exist.
        EXPECT_TRUE(vlktest::waitUntil([&] {
            settle();
            return form->PanelsBuilt();
        }));
        settle();
        const QImage empty = form->grab().toImage();
        EXPECT_TRUE(form->OpenSourceFile(Sources::Get().Short()));
        form->WaitForScan();
        settle();
        const QImage open = form->grab().toImage();
        form.reset();
        return std::pair { empty, open };
    };
    const auto atOnce = pictures(TPanelBuild::AtOnce);
    const auto later = pictures(TPanelBuild::AfterFirstPaint);
    later.second.save(QStringLiteral(VLK_BINARY_DIR "/mainwindow-panels-built-later.png"));
    // QImage equality compares every pixel, both empty and with the short file open.
    EXPECT_EQ(later.first, atOnce.first) << "the empty window";
    EXPECT_EQ(later.second, atOnce.second) << "the window with a source";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MainForm, AnActionOrACloseBeforeThePanelsExistBuildsThemFirst)
{
    int asked = -1;
    MainFormHooks().EncoderOptions = [&](QWidget*, int AIndex) {
        asked = AIndex;
        return true;
    };
    form = std::make_unique<TVLKMainForm>(nullptr, TPanelBuild::AfterFirstPaint);
    ASSERT_FALSE(form->PanelsBuilt());
    // Before the panels are built, the combo pointer is null.
    EXPECT_EQ(form->EncodeToComboBox, nullptr);
    form->EncoderOptionsAction->setEnabled(true);
    // Triggering the action builds the panels first; the hook then receives the combo's current
    // index.
    form->EncoderOptionsAction->trigger();
    ASSERT_TRUE(form->PanelsBuilt());
    EXPECT_EQ(asked, form->EncodeToComboBox->currentIndex());

    // Settings changed in one window survive a window closed before it was ever drawn.
    vlktest::control<QLineEdit>(*form, "SaveToFolderEdit").setText(QStringLiteral("/home/me/Music"));
    form->VolumeTrackBar->setValue(40);
    form->TagEditorFrame()->VST()->header()->resizeSection(4, 171);
    // Closing saves the folder, the volume and the width of column 4.
    form->close();
    // A second form closed before its panels were ever built must not overwrite what the first
    // saved.
    form = std::make_unique<TVLKMainForm>(nullptr, TPanelBuild::AfterFirstPaint);
    form->close();
    // A third form reads back the first form's values.
    form = std::make_unique<TVLKMainForm>();
    EXPECT_EQ(vlktest::control<QLineEdit>(*form, "SaveToFolderEdit").text(), QStringLiteral("/home/me/Music"));
    EXPECT_EQ(form->VolumeTrackBar->value(), 40);
    EXPECT_EQ(form->TagEditorFrame()->VST()->header()->sectionSize(4), 171);
}

TEST_F(MainForm, VolumeSliderSetsTheStreamVolume)
{
    TVLKMainForm& f = Open();
    // The position is scaled to the engine's 0–10000 stream volume: 128 × 10000 / 255 = 5019.6,
    // stored as 5019.
    for (const auto& [position, volume] : { std::pair { 255, 10000u }, std::pair { 128, 5019u }, std::pair { 0, 0u } }) {
        f.VolumeTrackBar->setValue(position);
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_STREAM), volume) << position;
    }
}

TEST_F(MainForm, HoverPositionShowsOnlyOnceTheScanHasEnded)
{
    TVLKMainForm& f = Open();
    ASSERT_TRUE(f.OpenSourceFile(Sources::Get().Long()));
    // During the scan, hovering shows no position.
    f.WFPaintBoxMouseMove(100);
    EXPECT_FALSE(f.HoverPosLabel->isVisibleTo(&f));
    Load(Sources::Get().Short());
    f.WFPaintBoxMouseMove(100);
    EXPECT_TRUE(f.HoverPosLabel->isVisibleTo(&f));
    // After the scan, the label ends with the total length of the 60 s file, "/01:00".
    EXPECT_TRUE(f.HoverPosLabel->text().endsWith(QStringLiteral("/01:00"))) << f.HoverPosLabel->text().toStdString();
    f.WFPaintBoxMouseLeave();
    EXPECT_FALSE(f.HoverPosLabel->isVisibleTo(&f));
}

// The waveform's header and the grid's Start and End columns show a row's times alike: to the
// nearest millisecond, carried into the seconds and minutes. Each end here showed a millisecond
// less in the header than in the grid.
TEST_F(MainForm, TheWaveformHeaderShowsTheTimesTheGridShows)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Burst());
    const struct {
        double start;
        double end;
        const char* caption;
    } cases[] = {
        { 0.0, 2.9999999, "Track 1: 00:00.000 - 00:03.000" },
        { 2.9999999, 5.002, "Track 2: 00:03.000 - 00:05.002" },
        { 5.002, 59.9996, "Track 3: 00:05.002 - 01:00.000" },
        { 59.9996, 179.9865, "Track 4: 01:00.000 - 02:59.987" },
    };
    TTagEditorFrame& grid = *f.TagEditorFrame();
    for (const auto& c : cases)
        grid.AddSplitItemWithMS(c.start, c.end);
    const int startColumn = grid.FindColumnByField(QStringLiteral("cn_startofs"));
    const int endColumn = grid.FindColumnByField(QStringLiteral("cn_endofs"));
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        SelectRow(row);
        EXPECT_EQ(f.WaveformTitlePanel->Caption(), QString::fromLatin1(cases[row].caption));
        // The caption must also equal the grid's own display text for the row's start and end.
        EXPECT_EQ(f.WaveformTitlePanel->Caption(),
            QStringLiteral("Track %1: %2 - %3")
                .arg(row + 1)
                .arg(grid.Model()->DisplayText(row, startColumn), grid.Model()->DisplayText(row, endColumn)));
    }
}

} // namespace

namespace {

TEST_F(MainForm, AnEmptyTrackListShowsItsHintBehindTheRows)
{
    TVLKMainForm& f = Open();
    Load(Sources::Get().Short());
    QWidget* viewport = f.TagEditorFrame()->VST()->viewport();
    // Ink in the band of the hint's second line, below where a first row ends.
    const auto hintShows = [&] {
        QCoreApplication::processEvents();
        const QImage shot = viewport->grab().toImage();
        const QColor base = viewport->palette().color(QPalette::Base);
        // Looks for any pixel that differs from the base colour in a 16-pixel band starting 42
        // pixels down.
        return !vlktest::inkBounds(shot, QRect(0, 42, shot.width(), 16), base).isEmpty();
    };
    // The hint shows with no rows, disappears once a row is added and returns after the rows are
    // cleared.
    EXPECT_TRUE(hintShows());
    f.TagEditorFrame()->AddSplitItemWithMS(0, 10);
    EXPECT_FALSE(hintShows());
    f.TagEditorFrame()->Model()->Clear();
    EXPECT_TRUE(hintShows());
}

} // namespace
