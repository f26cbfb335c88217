/*
 * Tests the file properties dialog against real audio files: each test builds a
 * TFilePropertiesForm, calls Populate or one of the static Display entry points, and reads back
 * labels, picture rows and actions. Expected values come from outside tools: ffprobe gives length,
 * sample rate and bitrate, date gives local time, and python mutagen writes and reads tags, so the
 * dialog is checked against readers other than its own. A file's hash, mode and modification time
 * are captured before each run and compared afterwards to show the dialog leaves the file as it
 * was. MessageBoxes swaps the message box handler for one scope so a test can answer prompts and
 * count them.
 */
#include "app/APICEditForm.h"
#include "app/FilePropertiesForm.h"
#include "app/FilePropertiesFrame.h"
#include "app/TagExaminerFrame.h"
#include "PropertiesTestSupport.h"

#include "foundation/ToolFileList.h"
#include "foundation/VelkinBrowserEventManager.h"
#include "foundation/VelkinEventListener.h"
#include "foundation/VLKGlobal.h"
#include "uikit/ImageList.h"
#include "uikit/ResourceDataModule.h"
#include "uikit/UISeams.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>

namespace {

// Values already in the form the dialog shows them: duration as "mm:ss", sample rate with a " Hz"
// suffix, and both bitrates in kbps.
struct ProbeValues {
    QString duration;
    QString sampleRate;
    double streamKbps = 0;
    double formatKbps = 0;
};

ProbeValues probe(const QString& AFile)
{
    const vlktest::ToolResult r = vlktest::runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
          QStringLiteral("-show_entries"), QStringLiteral("format=duration,bit_rate:stream=sample_rate,bit_rate"),
          QStringLiteral("-of"), QStringLiteral("json"), AFile });
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    // The int cast truncates, so a stream of 3.99 seconds gives 3 and shows as "00:03".
    const int seconds = int(root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble());
    const QJsonObject stream = root.value(QStringLiteral("streams")).toArray().at(0).toObject();
    const QString rate = stream.value(QStringLiteral("sample_rate")).toString();
    // The width of 2 only pads and never cuts, so 125 minutes prints as "125:00".
    return { QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0')),
             rate + QStringLiteral(" Hz"), stream.value(QStringLiteral("bit_rate")).toString().toDouble() / 1000,
             root.value(QStringLiteral("format")).toObject().value(QStringLiteral("bit_rate")).toString().toDouble() / 1000 };
}

// Expected picture row: type is the number stored under PictureTypeRole, and width and height are
// the picture's pixel size.
struct PictureExpectation {
    const char* description;
    int type;
    int width;
    int height;
};

// One row per file kind. noPictureKind means the dialog must hide its picture list and say the
// file cannot hold pictures. In that case pictures stays empty and is not checked.
struct KindCase {
    const char* file;
    QList<int> iconSlots; // x of each filled slot
    QList<PictureExpectation> pictures;
    bool noPictureKind;
    // ffmpeg writes WavPack without the RIFF header the WavPack analyser reads its values from.
    bool streamValuesRead = true;
    // ffprobe takes the length of a Musepack SV8 stream from its first packets and falls short.
    const char* lengthByDecoder = nullptr;
    // Which of ffprobe's bitrates the file's own average matches: the stream's, or for formats
    // whose stream entry is nominal or missing the whole file's; None where ffprobe has no length.
    enum { Stream, Format, None } bitrateFrom = Stream;
};

// Treats the tag icon strip as eight 16x16 slots across 128 pixels. It returns the x of each slot
// that has any pixel differing from the slot's own top-left pixel. Example: drawings in the first
// and third slots give {0, 32}. The strip must be at least 128 by 16 pixels.
QList<int> filledSlots(const QImage& AStrip)
{
    QList<int> filled;
    for (int x = 0; x < 128; x += 16) {
        // An empty slot is the plain background all over.
        bool drawn = false;
        // Both loops stop as soon as one differing pixel is found.
        for (int dx = 0; dx < 16 && !drawn; ++dx)
            for (int y = 0; y < 16 && !drawn; ++y)
                drawn = AStrip.pixel(x + dx, y) != AStrip.pixel(x, 0);
        if (drawn)
            filled << x;
    }
    return filled;
}

// The modification time is kept to the nanosecond, so a rewrite with identical bytes still shows
// up as a change.
struct FileState {
    QByteArray hash;
    mode_t mode = 0;
    timespec mtime {};
};

// Neither the open nor the stat result is checked. A missing file therefore gives the hash of
// empty data, and its mode and time stay zero.
FileState stateOf(const QString& AFile)
{
    FileState s;
    QFile f(AFile);
    f.open(QIODevice::ReadOnly);
    s.hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    struct stat st {};
    ::stat(QFile::encodeName(AFile).constData(), &st);
    s.mode = st.st_mode;
    s.mtime = st.st_mtim;
    return s;
}

// Uses non-fatal checks so each differing field is reported on its own, with the file path added
// to each failure.
void expectUnchanged(const FileState& ABefore, const QString& AFile)
{
    const FileState after = stateOf(AFile);
    EXPECT_EQ(after.hash, ABefore.hash) << AFile.toStdString();
    EXPECT_EQ(after.mode, ABefore.mode) << AFile.toStdString();
    EXPECT_EQ(after.mtime.tv_sec, ABefore.mtime.tv_sec) << AFile.toStdString();
    EXPECT_EQ(after.mtime.tv_nsec, ABefore.mtime.tv_nsec) << AFile.toStdString();
}

// Answers every message box with AAnswer and counts them.
class MessageBoxes {
public:
    // Installs a handler that records each box's text and returns AAnswer, and keeps the previous
    // handler so the destructor can put it back. The lambda captures this, so the object must
    // outlive every box shown while it is installed. Nested instances restore in reverse order.
    explicit MessageBoxes(int AAnswer = QMessageBox::Ok)
    {
        m_old = vlk::ui::SetMessageBoxHandler([this, AAnswer](const vlk::ui::MessageBoxRequest& r) {
            texts << r.text;
            return AAnswer;
        });
    }
    ~MessageBoxes() { vlk::ui::SetMessageBoxHandler(m_old); }
    QStringList texts;

private:
    vlk::ui::MessageBoxHandler m_old;
};

} // namespace

// For each file kind this checks stream values against ffprobe and the bitrate to within 5%. It
// also checks the path and name split, the filled icon slots and each picture row. Screenshots of
// the overview and pictures pages are saved. Finally it requires that no message box appeared and
// that the file is unchanged.
TEST(FilePropertiesForm, OverviewIconsAndPicturesPerFileKind)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    // Example rows: tone.flac expects icons in slots 0 and 32 and compares its bitrate with
    // ffprobe's format entry. tone.mpc replaces ffprobe's length with "00:03" and skips the
    // bitrate check.
    const KindCase cases[] = {
        { "tone.mp3", { 0, 16 }, { { "Back", 4, 100, 100 }, { "Front", 3, 400, 100 } }, false },
        { "tone.flac", { 0, 32 }, { { "One", 3, 400, 100 }, { "Two", 200, 100, 100 } }, false, true, nullptr, KindCase::Format },
        { "tone.ogg", { 32 }, {}, true, true, nullptr, KindCase::Format },
        { "tone.m4a", { 96 }, { { "", 0, 100, 100 } }, false },
        { "tone.wma", { 80 }, { { "Wma cover", 3, 100, 100 } }, false },
        { "tone.wav", { 112 }, {}, true },
        { "tone.wv", { 48 }, { { "front.png", 3, 400, 100 } }, false, false, nullptr, KindCase::None },
        { "tone.mpc", { 48 }, { { "back.png", 4, 100, 100 } }, false, true, "00:03", KindCase::None },
        { "tone.aac", {}, {}, true },
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = folder + QString::fromLatin1(c.file);
        const FileState before = stateOf(file);
        // Declared outside the inner block so it still counts any box raised while the form is
        // destroyed at the end of that block.
        MessageBoxes boxes;
        {
            TFilePropertiesForm form;
            form.Populate(file);
            const ProbeValues expected = probe(file);
            if (c.streamValuesRead) {
                EXPECT_EQ(form.ValueLabel(QStringLiteral("SongLengthLabel"))->text(),
                          c.lengthByDecoder ? QString::fromLatin1(c.lengthByDecoder) : expected.duration);
                EXPECT_EQ(form.ValueLabel(QStringLiteral("FRequencyLabel"))->text(), expected.sampleRate);
            }
            const QString bitrate = form.ValueLabel(QStringLiteral("BitrateLabel"))->text();
            EXPECT_TRUE(bitrate.endsWith(QStringLiteral(" kbps"))) << bitrate.toStdString();
            if (c.bitrateFrom != KindCase::None) {
                // Averages over slightly different spans (headers, padding) differ by a few percent.
                const double reference = c.bitrateFrom == KindCase::Stream ? expected.streamKbps : expected.formatKbps;
                // Example: "128 kbps" loses its 5-character " kbps" suffix and gives 128. Against
                // a reference of 130, any value from 123.5 to 136.5 passes.
                EXPECT_NEAR(bitrate.chopped(5).toDouble(), reference, reference * 0.05) << bitrate.toStdString();
            }
            // folder is used directly as a prefix to the file name, so the path shown must include
            // the trailing separator.
            EXPECT_EQ(form.PathEdit()->text(), folder);
            EXPECT_EQ(form.FilenameEdit()->text(), QString::fromLatin1(c.file));
            EXPECT_EQ(filledSlots(form.TagsImage()), c.iconSlots);

            QTreeWidget* list = form.PictureList();
            if (c.noPictureKind) {
                EXPECT_TRUE(list->isHidden());
                EXPECT_EQ(form.PictureStaticLabel()->text(), QStringLiteral("This file cannot hold pictures."));
            } else {
                ASSERT_EQ(list->topLevelItemCount(), c.pictures.size());
                for (int i = 0; i < c.pictures.size(); ++i) {
                    const QTreeWidgetItem* row = list->topLevelItem(i);
                    EXPECT_EQ(row->data(0, TFilePropertiesForm::DescriptionRole).toString(),
                              QString::fromUtf8(c.pictures[i].description));
                    EXPECT_EQ(row->data(0, TFilePropertiesForm::PictureTypeRole).toInt(), c.pictures[i].type);
                    EXPECT_EQ(row->data(0, TFilePropertiesForm::WidthRole).toInt(), c.pictures[i].width);
                    EXPECT_EQ(row->data(0, TFilePropertiesForm::HeightRole).toInt(), c.pictures[i].height);
                    const QString copy = row->data(0, TFilePropertiesForm::FilenameRole).toString();
                    // Each row's picture is copied to disk under a name starting with "prop_",
                    // inside PictureFolder.
                    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("prop_")));
                    EXPECT_TRUE(copy.startsWith(TFilePropertiesForm::PictureFolder()));
                }
            }
            form.show();
            proptest::saveScreenshot(form, QStringLiteral("properties-overview-") + QFileInfo(file).suffix());
            // Page index 2 is the pictures page, the same page the picture-mode entry opens in the
            // last test.
            form.PageControl()->setCurrentIndex(2);
            proptest::saveScreenshot(form, QStringLiteral("properties-pictures-") + QFileInfo(file).suffix());
        }
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
        expectUnchanged(before, file);
    }
}

// For a file that does not exist, the path and name are still split. Every value label stays
// empty, the picture list is hidden behind "Not available", and the tag examiner tree has no rows.
TEST(FilePropertiesForm, MissingFileShowsOnlyItsPlace)
{
    vlktest::TempDir dir;
    TFilePropertiesForm form;
    form.Populate(dir.file(QStringLiteral("gone.mp3")));
    // dir.path() has no trailing slash, but the dialog shows one.
    EXPECT_EQ(form.PathEdit()->text(), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(form.FilenameEdit()->text(), QStringLiteral("gone.mp3"));
    for (const char* name : { "CreatedLabel", "ModifiedLabel", "SongLengthLabel", "BitrateLabel", "FormatLabel",
                              "TrackGainLabel" })
        EXPECT_TRUE(form.ValueLabel(QString::fromLatin1(name))->text().isEmpty()) << name;
    EXPECT_TRUE(form.PictureList()->isHidden());
    EXPECT_EQ(form.PictureStaticLabel()->text(), QStringLiteral("Not available"));
    EXPECT_EQ(form.TagExaminerFrame()->VST()->topLevelItemCount(), 0);
}

// The dialog's buttons and its examiner's Copy show pictures from the slots the dialog names.
TEST(FilePropertiesForm, ButtonsAndMenuItemsShowTheirPictures)
{
    TFilePropertiesForm form;
    auto* explore = form.findChild<QPushButton*>(QStringLiteral("DRVBitBtn1"));
    ASSERT_NE(explore, nullptr);
    EXPECT_FALSE(explore->icon().isNull());
    auto* toolbar = form.findChild<QToolBar*>(QStringLiteral("PicsTBXToolbar"));
    ASSERT_NE(toolbar, nullptr);
    // Only buttons that carry a default action are checked; any other tool button in the toolbar
    // is skipped.
    for (QToolButton* button : toolbar->findChildren<QToolButton*>()) {
        if (!button->defaultAction())
            continue;
        EXPECT_FALSE(button->defaultAction()->icon().isNull()) << button->defaultAction()->text().toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }
    // An action with an "ImageIndex" property takes its picture from that slot of the small PNG
    // image list. At least 12 pixels with alpha above 128 are required, so a blank or nearly
    // transparent slot fails.
    for (QAction* action : form.findChildren<QAction*>()) {
        const QVariant slot = action->property("ImageIndex");
        if (!slot.isValid())
            continue;
        const QImage image = TResourceDataModule::Get().SmallPngImageList().Image(slot.toInt());
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GE(opaque, 12) << action->text().toStdString() << " in slot " << slot.toInt();
    }
    auto* copy = form.TagExaminerFrame()->findChild<QAction*>(QStringLiteral("CopyValueAction"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->property("ImageIndex").toInt(), 39);
    EXPECT_FALSE(copy->icon().isNull());
}

// The gains a tool wrote show as "%g dB"; a file without them shows 0 dB.
TEST(FilePropertiesForm, ReplayGainShowsInDecibels)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    vlktest::TempDir dir;
    const QString file = dir.file(QStringLiteral("gain.ogg"));
    // Works on a copy in a temporary folder because the mutagen call below rewrites the file.
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("tone.ogg"), file));
    TFilePropertiesForm plain;
    plain.Populate(file);
    EXPECT_EQ(plain.ValueLabel(QStringLiteral("TrackGainLabel"))->text(), QStringLiteral("0 dB"));

    // mutagen writes both gain tags into the Vorbis comments. A nonzero exit fails the test and
    // prints the tool's stderr.
    const vlktest::ToolResult tagged = vlktest::runTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
          QStringLiteral("import sys; from mutagen.oggvorbis import OggVorbis; f = OggVorbis(sys.argv[1]); "
                         "f['REPLAYGAIN_TRACK_GAIN'] = '-6.20 dB'; f['REPLAYGAIN_ALBUM_GAIN'] = '+1.50 dB'; f.save()"),
          file });
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err.constData();
    TFilePropertiesForm form;
    form.Populate(file);
    // "-6.20 dB" reprinted with %g loses its trailing zero. "+1.50 dB" also loses its plus sign,
    // giving "1.5 dB".
    EXPECT_EQ(form.ValueLabel(QStringLiteral("TrackGainLabel"))->text(), QStringLiteral("-6.2 dB"));
    EXPECT_EQ(form.ValueLabel(QStringLiteral("AlbumGaniLabel"))->text(), QStringLiteral("1.5 dB"));
}

// Sets the file's modification time, switches TZ, and compares the dialog's text with what date
// prints for the same instant in that zone. The two Berlin rows cover both sides of the
// daylight-saving change.
TEST(FilePropertiesForm, ModifiedTimeFollowsTheZoneWithDaylightSaving)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    // qgetenv returns a null array when TZ is unset, which lets the restore step below tell
    // "unset" apart from "set to empty".
    const QByteArray savedTz = qgetenv("TZ");
    struct Case {
        const char* zone;
        qint64 mtime;
    } cases[] = {
        { "Asia/Kolkata", 1751366730 }, // 2025-07-01 10:45:30 UTC: +5:30
        { "Europe/Berlin", 1751366730 }, // summer: +2
        { "Europe/Berlin", 1736937000 }, // 2025-01-15 10:30:00 UTC, winter: +1
    };
    const QString file = folder + QStringLiteral("tone.ogg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Sets both the access and modification times to the same whole second.
        const timespec times[2] = { { time_t(c.mtime), 0 }, { time_t(c.mtime), 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        qputenv("TZ", c.zone);
        // tzset makes the C library in this process reread TZ before the dialog formats the time.
        // The date child process reads TZ from the environment.
        tzset();
        const vlktest::ToolResult date = vlktest::runTool(QStringLiteral("date"),
            { QStringLiteral("-d"), QStringLiteral("@%1").arg(c.mtime), QStringLiteral("+%Y-%m-%d %H:%M:%S") });
        const QDateTime expected = QDateTime::fromString(QString::fromLatin1(date.out.trimmed()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        TFilePropertiesForm form;
        form.Populate(file);
        const QString shown = form.ValueLabel(QStringLiteral("ModifiedLabel"))->text();
        // The date must start the label in the system locale's short format. The time may appear
        // anywhere in the label as 24-hour HH:mm:ss.
        EXPECT_TRUE(shown.startsWith(QLocale::system().toString(expected.date(), QLocale::ShortFormat))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(expected.time().toString(QStringLiteral("HH:mm:ss")))) << shown.toStdString();
    }
    // Puts TZ back as it was, removing it entirely if it was unset before.
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

// Runs once on a 0444 copy and once on a 0644 copy. The checkboxes must reflect the state but stay
// disabled, and neither file may change.
TEST(FilePropertiesForm, ReadOnlyStateIsShownAndNeverWritten)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    vlktest::TempDir dir;
    for (bool readOnly : { true, false }) {
        SCOPED_TRACE(readOnly);
        const QString file = dir.file(readOnly ? QStringLiteral("ro.mp3") : QStringLiteral("rw.mp3"));
        ASSERT_TRUE(QFile::copy(folder + QStringLiteral("tone.mp3"), file));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), readOnly ? 0444 : 0644), 0);
        const FileState before = stateOf(file);
        {
            TFilePropertiesForm form;
            form.Populate(file);
            // Read-only means this user may not write it (the superuser may write a 0444 file).
            EXPECT_EQ(form.ROCheckBox()->isChecked(), ::access(QFile::encodeName(file).constData(), W_OK) != 0);
            EXPECT_FALSE(form.ROCheckBox()->isEnabled());
            EXPECT_FALSE(form.HiddenCheckBox()->isChecked());
            EXPECT_FALSE(form.HiddenCheckBox()->isEnabled());
        }
        // Checked after the form's scope ends, so any write made while the form is destroyed would
        // also be caught.
        expectUnchanged(before, file);
    }
}

// The cases scale the longer side down to 128 while keeping the aspect ratio, and leave pictures
// within 128 as they are. Example: 400x100 gives 128x32. 129x3 gives 128 by 2.98, and the expected
// 3 shows the result is rounded, not truncated.
TEST(FilePropertiesForm, ThumbnailSizes)
{
    const struct {
        QSize source;
        QSize thumb;
    } cases[] = {
        { { 400, 100 }, { 128, 32 } }, { { 100, 100 }, { 100, 100 } }, { { 100, 400 }, { 32, 128 } },
        { { 300, 300 }, { 128, 128 } }, { { 129, 3 }, { 128, 3 } },   { { 128, 128 }, { 128, 128 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFilePropertiesForm::ThumbnailSize(c.source), c.thumb) << c.source.width() << "x" << c.source.height();
}

// LoadPictureThumbnail returns whether a thumbnail was made. tiny.png is refused silently.
// huge.png is refused with exactly one message starting "The picture could not be loaded: ".
TEST(FilePropertiesForm, PictureLoadingRefusesTinyAndReportsBrokenPictures)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    TFilePropertiesForm form;
    const struct {
        const char* file;
        bool loads;
        int messages;
        QSize thumb;
    } cases[] = {
        { "wide.png", true, 0, { 128, 32 } },
        { "square.png", true, 0, { 100, 100 } },
        { "tiny.png", false, 0, {} },
        { "huge.png", false, 1, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MessageBoxes boxes;
        QTreeWidgetItem row;
        // The thumbnail is stored on the row under ThumbnailRole, which is read below only when
        // loading succeeded.
        EXPECT_EQ(form.LoadPictureThumbnail(&row, folder + QString::fromLatin1(c.file)), c.loads);
        EXPECT_EQ(boxes.texts.size(), c.messages);
        if (c.messages) {
            EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("The picture could not be loaded: ")));
        }
        if (c.loads) {
            EXPECT_EQ(row.data(0, TFilePropertiesForm::ThumbnailRole).value<QImage>().size(), c.thumb);
        }
    }
}

// Edits the second FLAC picture through TAPICEditForm. The row must take the new description, type
// and picture, while the file on disk stays byte for byte the same.
TEST(FilePropertiesForm, EditedPictureShowsInTheRowButTheFileStaysAsItWas)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    vlktest::TempDir dir;
    const QString file = dir.file(QStringLiteral("edit.flac"));
    ASSERT_TRUE(QFile::copy(folder + QStringLiteral("tone.flac"), file));
    const FileState before = stateOf(file);
    TFilePropertiesForm form;
    form.Populate(file);
    QTreeWidget* list = form.PictureList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    list->topLevelItem(1)->setSelected(true);
    // The handler is registered before F2 is pressed, so it runs when the editor opens modally
    // from that key.
    proptest::onNextModal<TAPICEditForm>([&](TAPICEditForm& editor) {
        // Type 200 has no name of its own, so the combo box shows it with its number.
        EXPECT_EQ(editor.PictureTypeComboBox()->currentText(), QStringLiteral("Unknown (200)"));
        editor.DescriptionEdit()->setText(QStringLiteral("Renamed"));
        editor.PictureTypeComboBox()->setCurrentIndex(4);
        editor.PictureEdit()->setText(folder + QStringLiteral("wide.png"));
        EXPECT_TRUE(editor.OKButton()->isEnabled());
        editor.OKButton()->click();
    });
    QTest::keyClick(list, Qt::Key_F2);
    const QTreeWidgetItem* row = list->topLevelItem(1);
    EXPECT_EQ(row->data(0, TFilePropertiesForm::DescriptionRole).toString(), QStringLiteral("Renamed"));
    // Combo index 4 must map to picture type 4.
    EXPECT_EQ(row->data(0, TFilePropertiesForm::PictureTypeRole).toInt(), 4);
    // The width now comes from wide.png, which the thumbnail test shows is 400 wide.
    EXPECT_EQ(row->data(0, TFilePropertiesForm::WidthRole).toInt(), 400);
    expectUnchanged(before, file);

    const vlktest::ToolResult mutagen = vlktest::runTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
          QStringLiteral("import sys; from mutagen.flac import FLAC; "
                         "print([(p.desc, int(p.type), len(p.data)) for p in FLAC(sys.argv[1]).pictures])"),
          file });
    // mutagen still reads the original descriptions, types and data lengths, so the edit lives
    // only in the dialog.
    EXPECT_EQ(mutagen.out.trimmed(), QByteArray("[('One', 3, 414), ('Two', 200, 238)]"));
}

// For this MP4 file, Add stays disabled while the one cover row exists and becomes enabled once
// the row is deleted. Neither step touches the file.
TEST(FilePropertiesForm, CoverOfAnMP4FileBlocksAddUntilDeleted)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    const QString file = folder + QStringLiteral("tone.m4a");
    const FileState before = stateOf(file);
    TFilePropertiesForm form;
    form.Populate(file);
    QTreeWidget* list = form.PictureList();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_FALSE(form.AddPictureAction()->isEnabled());
    list->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(form.DeletePicturesAction()->isEnabled());
    {
        MessageBoxes no(QMessageBox::No);
        // Answering No keeps the row, and exactly one prompt is shown.
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(no.texts.size(), 1);
        EXPECT_EQ(list->topLevelItemCount(), 1);
    }
    // View original and Explore hand the picture copy and the folder to the desktop.
    QList<QUrl> opened;
    // The URL opener is replaced with a recorder and reset afterwards with an empty function.
    TVLKGlobal::SetUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    form.ViewOriginalAction()->trigger();
    form.ExplorePathActionExecute();
    TVLKGlobal::SetUrlOpener({});
    ASSERT_EQ(opened.size(), 2);
    // The first URL is the picture's copy on disk and the second is the file's folder. cleanPath
    // removes the trailing slash before comparing.
    EXPECT_EQ(opened[0].toLocalFile(), list->topLevelItem(0)->data(0, TFilePropertiesForm::FilenameRole).toString());
    EXPECT_EQ(QDir::cleanPath(opened[1].toLocalFile()), QDir::cleanPath(folder));

    // Stays installed for the rest of the test, so any later prompt is answered Yes.
    MessageBoxes yes(QMessageBox::Yes);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(form.AddPictureAction()->isEnabled());
    EXPECT_FALSE(form.DeletePicturesAction()->isEnabled());
    expectUnchanged(before, file);
}

// Each of the three pictures must get its own existing copy in PictureFolder, even when its
// description cannot serve as a file name. The third description is 150 repeats of the character
// U+00E9.
TEST(FilePropertiesForm, DescriptionsThatMakeNoFileNameStillGiveTheirRows)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    TFilePropertiesForm form;
    form.Populate(folder + QStringLiteral("odd-names.flac"));
    QTreeWidget* list = form.PictureList();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    QStringList copies;
    for (int i = 0; i < 3; ++i) {
        const QString copy = list->topLevelItem(i)->data(0, TFilePropertiesForm::FilenameRole).toString();
        EXPECT_TRUE(QFileInfo(copy).isFile()) << copy.toStdString();
        // absolutePath has no trailing slash, while PictureFolder ends with one.
        EXPECT_EQ(QFileInfo(copy).absolutePath() + QLatin1Char('/'), TFilePropertiesForm::PictureFolder()) << copy.toStdString();
        EXPECT_EQ(list->topLevelItem(i)->data(0, TFilePropertiesForm::WidthRole).toInt(), 100);
        copies << copy;
    }
    copies.removeDuplicates();
    EXPECT_EQ(copies.size(), 3);
    EXPECT_EQ(list->topLevelItem(2)->data(0, TFilePropertiesForm::DescriptionRole).toString(), QString(150, QChar(0xE9)));
}

// Damaged files must still open and show their name and file-system modified time, whatever the
// tag reader managed to read.
TEST(FilePropertiesForm, DamagedTagsOpenWithWhatCouldBeRead)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    vlktest::TempDir dir;
    const QByteArray bytes = vlktest::readFileBytes(folder + QStringLiteral("tone.mp3"));
    QByteArray lying = bytes;
    // An ID3v2 frame header is a 4-byte ID followed by a 4-byte size, so the byte at frame + 4 is
    // the most significant byte of that size.
    const qsizetype frame = lying.indexOf("APIC");
    ASSERT_GT(frame, 0);
    lying[frame + 4] = char(0x7F); // a picture frame claiming far more bytes than the tag holds
    QByteArray tagSize = bytes;
    // In an ID3v2 header, bytes 6 to 9 hold the tag size, so byte 6 is its most significant byte.
    tagSize[6] = char(0x7F); // a tag claiming to run far past the end of the file
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        { "lying-frame.mp3", lying },
        { "lying-tag.mp3", tagSize },
        { "cut-in-tag.mp3", bytes.left(300) },
        { "cut-in-picture.flac", vlktest::readFileBytes(folder + QStringLiteral("tone.flac")).left(1200) },
        { "cut-in-cover.m4a", vlktest::readFileBytes(folder + QStringLiteral("tone.m4a")).left(48000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(vlktest::writeFileBytes(file, c.data));
        MessageBoxes boxes;
        TFilePropertiesForm form;
        form.Populate(file);
        EXPECT_EQ(form.FilenameEdit()->text(), QString::fromLatin1(c.name));
        // A non-empty modified time shows that file-system values are still filled in when tag
        // parsing fails.
        EXPECT_FALSE(form.ValueLabel(QStringLiteral("ModifiedLabel"))->text().isEmpty());
    }
}

// DisplayPropertiesMF walks a two-file list. Back is disabled on the first file and Next is
// disabled on the last.
TEST(FilePropertiesForm, BackAndNextStepThroughAList)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    TToolFileList files;
    files.AddFile(folder + QStringLiteral("tone.mp3"), 0, false);
    files.AddFile(folder + QStringLiteral("tone.ogg"), 0, false);
    QStringList seen;
    proptest::onNextModal<TFilePropertiesForm>([&](TFilePropertiesForm& f) {
        seen << f.FilenameEdit()->text();
        EXPECT_FALSE(f.BackAction()->isEnabled());
        EXPECT_TRUE(f.NextAction()->isEnabled());
        f.NextAction()->trigger();
        seen << f.FilenameEdit()->text();
        EXPECT_TRUE(f.BackAction()->isEnabled());
        EXPECT_FALSE(f.NextAction()->isEnabled());
        // Triggering a disabled QAction does nothing, so this stays on tone.ogg, and the Back
        // after it returns to tone.mp3.
        f.NextAction()->trigger();
        f.BackAction()->trigger();
        seen << f.FilenameEdit()->text();
        f.accept();
    });
    TFilePropertiesForm::DisplayPropertiesMF(&files, false);
    EXPECT_EQ(seen, QStringList({ QStringLiteral("tone.mp3"), QStringLiteral("tone.ogg"), QStringLiteral("tone.mp3") }));

}

TEST(FilePropertiesForm, SingleFileEntryOpensThePictureModeAndCastsItsEvents)
{
    PROPTEST_REQUIRE_FIXTURES(folder);
    // Collects each notification's type and value in the order the event manager delivers them.
    struct Recorder : IVelkinEventListener {
        QList<QPair<quint16, QVariant>> events;
        QString GetListenerName() const override { return QStringLiteral("recorder"); }
        void OnNotification(quint16 AType, const QVariant& AValue, QObject*) override { events.append({ AType, AValue }); }
    };
    ASSERT_TRUE(BrowserEventManager);
    auto recorder = std::make_shared<Recorder>();
    // Held through a shared_ptr and removed by its listener name at the end of the test.
    BrowserEventManager->RegisterListener(recorder);
    const QString file = folder + QStringLiteral("tone.mp3");
    const struct {
        bool picMode;
        bool refresh;
        QList<quint16> events;
    } cases[] = {
        { false, false, {} },
        { true, false, { qePicturesUpdated } },
        { true, true, { dvgRefreshViews, qePicturesUpdated } },
    };
    for (const auto& c : cases) {
        // Labels the three cases 0, 2 and 3.
        SCOPED_TRACE(c.picMode * 2 + c.refresh);
        recorder->events.clear();
        int pageShown = -1;
        bool navigationVisible = true;
        proptest::onNextModal<TFilePropertiesForm>([&](TFilePropertiesForm& f) {
            pageShown = f.PageControl()->currentIndex();
            navigationVisible = f.BackAction()->isVisible() || f.NextAction()->isVisible();
            // The refresh flag set before accept decides whether dvgRefreshViews is cast. In
            // picture mode, qePicturesUpdated follows, carrying the file path.
            f.FilePropertiesFrame()->SetRefreshNeeded(c.refresh);
            f.accept();
        });
        TFilePropertiesForm::DisplayProperties(file, c.picMode);
        EXPECT_EQ(pageShown, c.picMode ? 2 : 0);
        // With a single file, neither Back nor Next is visible.
        EXPECT_FALSE(navigationVisible);
        QList<quint16> types;
        for (const auto& e : recorder->events)
            types << e.first;
        EXPECT_EQ(types, c.events);
        if (c.picMode) {
            EXPECT_EQ(recorder->events.last().second.toString(), file);
        }
    }
    BrowserEventManager->UnregisterListener(QStringLiteral("recorder"));
}
