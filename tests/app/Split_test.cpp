#include "../foundation/UserFolders.h"
#include "PropertiesTestSupport.h"
#include "SigtermTestSupport.h"
#include "app/MainFormHooks.h"
#include "app/MainFormSettings.h"
#include "app/SplitAction.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "app/TrackDialogs.h"
#include "app/VLKMainForm.h"
#include "app/VLKOptionsForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "platform/audio/EncoderOutput.h"
#include "support/SmallDisc.h"
#include "support/test_support.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/UISeams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include <unistd.h>

namespace {

constexpr int kFlacIndex = 1;

// A stereo source whose samples count up, so a gap or an overlap between tracks changes the bytes.
bool makeCountingFlac(const QString& AOut, double ASeconds)
{
    const auto r = vlktest::runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("aevalsrc='(mod(n\\,65536)-32768)/32768|(32767-mod(n\\,65536))/32768':s=44100:d=%1")
                .arg(ASeconds),
            QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-sample_fmt"), QStringLiteral("s16"),
            QStringLiteral("-y"), AOut },
        120000);
    return r.exitCode == 0;
}

// A stereo source of white noise, which no encoder makes much smaller: its tracks fill a disc as
// their length says.
bool makeNoiseFlac(const QString& AOut, double ASeconds, int ARate = 44100)
{
    const auto r = vlktest::runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("aevalsrc='random(0)*2-1|random(1)*2-1':s=%1:d=%2").arg(ARate).arg(ASeconds),
            QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-sample_fmt"), QStringLiteral("s16"),
            QStringLiteral("-y"), AOut },
        120000);
    return r.exitCode == 0;
}

QByteArray pcm(const QStringList& AFiles)
{
    QByteArray all;
    for (const QString& f : AFiles)
        all += vlktest::runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), f, QStringLiteral("-f"),
                QStringLiteral("s16le"), QStringLiteral("-") })
                   .out;
    return all;
}

// "title|artist|album|n/N" as mutagen reads them; a total kept in its own field joins the number.
QString mutagenTags(const QString& AFile)
{
    const auto r = vlktest::runTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import mutagen,sys\nf=mutagen.File(sys.argv[1],easy=True)\n"
                           "g=lambda k:(f.get(k) or [''])[0]\n"
                           "n=g('tracknumber')\n"
                           "t='' if '/' in n else g('tracktotal') or g('totaltracks')\n"
                           "print('|'.join([g('title'),g('artist'),g('album'),n+('/'+t if t else '')]))"),
            AFile });
    return QString::fromUtf8(r.out).trimmed();
}

QStringList entries(const QString& AFolder)
{
    return QDir(AFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The album every format is split from, made once for the program: 180.4 s whose samples count
// up, and a sheet of three tracks beside it, one starting on a CUE frame (01:02:37).
struct Album {
    QString source;
    QString sheet;
};

const Album& album()
{
    static vlktest::TempDir folder;
    static const Album made = [] {
        Album a { folder.file(QStringLiteral("album.flac")), folder.file(QStringLiteral("album.cue")) };
        if (!makeCountingFlac(a.source, 180.4)
            || !vlktest::writeFileBytes(a.sheet,
                "TITLE \"Sheet Album\"\nPERFORMER \"Sheet Artist\"\nFILE \"album.flac\" WAVE\n"
                "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"P1\"\n    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"P2\"\n    INDEX 01 01:02:37\n"
                "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    PERFORMER \"P3\"\n    INDEX 01 02:10:00\n"))
            a = {};
        return a;
    }();
    return made;
}

class Split : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : { "ffmpeg", "flac" })
            VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
        // Whatever earlier tests of this program left in the run's folder is not this split's.
        TVLKGlobal::DeletePrivateTempFiles();
        lifetime = std::make_unique<ApplicationLifetime>();
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("ShowGetVLZ"), false);
        VLKGlobal->Reg()->SetString(QStringLiteral("AS_TempPath"), temp.path());
        previousHandler = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& ARequest) {
            messages.append(ARequest.text);
            return ARequest.icon == QMessageBox::Question ? answer : int(QMessageBox::Ok);
        });
        InstallSplitHooks();
        InstallTrackDialogHooks();
    }
    void TearDown() override
    {
        form.reset();
        DeleteSplitTempFiles();
        MainFormHooks() = TMainFormHooks();
        vlk::ui::SetMessageBoxHandler(previousHandler);
        lifetime.reset();
    }
    TVLKMainForm& Open(const QString& ASource)
    {
        form = std::make_unique<TVLKMainForm>();
        form->show();
        EXPECT_TRUE(form->OpenSourceFile(ASource)) << messages.join(u'\n').toStdString();
        form->WaitForScan();
        QCoreApplication::processEvents();
        form->EncodeToComboBox->setCurrentIndex(kFlacIndex);
        vlktest::control<QCheckBox>(*form, "OutputToSameFolderCheckBox").setChecked(false);
        vlktest::control<QLineEdit>(*form, "SaveToFolderEdit").setText(out.path());
        vlktest::control<QCheckBox>(*form, "PostAnalyseCheckBox").setChecked(false);
        // The capitalizer would rewrite the artists the names are checked against.
        if (form->UseCapitalizerAction->isChecked())
            form->UseCapitalizerAction->trigger();
        return *form;
    }
    void Row(double AStart, double AEnd, const QString& AArtist, const QString& ATitle)
    {
        Row(form->TagEditorFrame()->AddSplitItemWithMS(AStart, AEnd), AArtist, ATitle);
    }
    // Sets a row's artist and title, empty ones too.
    void Row(int ARow, const QString& AArtist, const QString& ATitle)
    {
        TTagEditorFrame& grid = *form->TagEditorFrame();
        grid.SetContent(QStringLiteral("cn_artist"), AArtist, ARow, false, true);
        grid.SetContent(QStringLiteral("cn_title"), ATitle, ARow, false, true);
    }
    void SelectMode(TEncoderMode AMode)
    {
        for (int i = 0; i < form->EncodeToComboBox->count(); ++i) {
            form->EncodeToComboBox->setCurrentIndex(i);
            if (form->GetSelectedEncoderMode() == AMode)
                return;
        }
        ADD_FAILURE() << "no such format in the list";
    }
    // The album in two tracks of 150 s and the rest, no message said yet.
    TVLKMainForm& OpenAlbumOfTwo()
    {
        TVLKMainForm& f = Open(album().source);
        Row(0, 150, QStringLiteral("A"), QStringLiteral("One"));
        Row(150, f.TotalLength(), QStringLiteral("A"), QStringLiteral("Two"));
        messages.clear();
        return f;
    }
    // What the run's private folder holds.
    QStringList leftInPrivateFolder() const { return entries(TVLKGlobal::GetPrivateTempPath()); }

    UserFolders folders;
    vlktest::TempDir temp;
    vlktest::TempDir out;
    vlktest::TempDir src;
    std::unique_ptr<ApplicationLifetime> lifetime;
    std::unique_ptr<TVLKMainForm> form;
    vlk::ui::MessageBoxHandler previousHandler;
    QStringList messages;
    int answer = QMessageBox::Yes;
};

// The progress dialog's labels and bars sit on its gradient MainPanel, white at the top and the
// album list's light grey at the bottom, and the labels let the gradient show through.
TEST(TranscodeProgressForm, ProgressSitsOnTheGradientMainPanel)
{
    TTranscodeProgressForm dialog;
    dialog.Label3->setText(QStringLiteral("Please wait. Transcoding files."));
    dialog.Label5->setText(QStringLiteral("01 - The Example Band - Overture.flac"));
    dialog.ProgressBar2->setValue(40);
    dialog.Label4->setText(QStringLiteral("00:25 / 01:02"));
    dialog.ProgressBar1->setMaximum(3);
    dialog.ProgressBar1->setValue(0);
    dialog.Label2->setText(QStringLiteral("Track 1 of 3"));
    dialog.MinimizeButton->setVisible(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    proptest::saveScreenshot(dialog, QStringLiteral("transcode-progress"));

    TDRVGradientPanel* panel = dialog.MainPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("MainPanel"));
    EXPECT_EQ(panel->width(), dialog.width());
    for (QWidget* w : std::initializer_list<QWidget*> { dialog.Label3, dialog.Label5, dialog.ProgressBar2, dialog.Label4,
             dialog.Label1, dialog.ProgressBar1, dialog.Label2 })
        EXPECT_EQ(w->parentWidget(), panel) << w->objectName().toStdString();
    EXPECT_NE(dialog.CancelButton->parentWidget(), panel);

    const QImage shown = dialog.grab().toImage();
    const QPoint top = panel->mapTo(&dialog, QPoint(panel->width() - 2, 0));
    const QPoint bottom = panel->mapTo(&dialog, QPoint(panel->width() - 2, panel->height() - 1));
    EXPECT_EQ(shown.pixelColor(top).name(), QStringLiteral("#ffffff"));
    EXPECT_EQ(shown.pixelColor(bottom).name(), QStringLiteral("#eff1ef"));
    // Beside the short bold caption the label is transparent: the panel's gradient shows there.
    const QRect caption = dialog.Label1->geometry();
    const QPoint besideCaption(caption.right() - 2, caption.center().y());
    EXPECT_EQ(shown.pixelColor(panel->mapTo(&dialog, besideCaption)), panel->grab().toImage().pixelColor(besideCaption));
    EXPECT_NE(shown.pixelColor(panel->mapTo(&dialog, besideCaption)), dialog.palette().color(QPalette::Window));
}

// The run's parameters: the window's records, custom LAME parameters as the preset, a quiet Ogg
// gain, each tool as the format list names it, and the split's items, source and folders.
TEST(SplitParams, TheWindowsRecordsWithEachFormatsToolsAndTheSplitsItems)
{
    TMainFormValues values;
    values.FMP3Settings.CustomLameParams = QStringLiteral("-V 2 --vbr-new");
    values.FOggSettings.VerboseVorbisGain = true;
    values.FWAVPackSettings.VerboseWVPackGain = true;
    values.FFLACSettings.FLACCompression = 8;
    TSplitCUEItemList items;
    TToolFileList files;
    const TEncodeParams p = BuildSplitParams(values, emToFLAC, QStringLiteral("/music/album.flac"),
        QStringLiteral("/out"), QStringLiteral("/tmp/job"), items, files);
    EXPECT_EQ(p.MP3EncodeParams.LamePreset, QStringLiteral("-V 2 --vbr-new"));
    EXPECT_TRUE(p.MP3EncodeParams.CustomLameParams.isEmpty());
    EXPECT_FALSE(p.OggEncodeParams.VerboseVorbisGain);
    EXPECT_TRUE(p.WAVPackEncodeParams.VerboseWVPackGain) << "only the Ogg gain is made quiet";
    EXPECT_EQ(p.FLACEncodeParams.FLACCompression, 8);
    const struct {
        const char* field;
        QString path;
        const char* tool;
    } tools[] = {
        { "LameLocation", p.MP3EncodeParams.LameLocation, "lame" },
        { "MP3GainPath", p.MP3EncodeParams.MP3GainPath, "mp3gain" },
        { "MPCEncLocation", p.MPCEncodeParams.MPCEncLocation, "mpcenc" },
        { "OggLocation", p.OggEncodeParams.OggLocation, "oggenc" },
        { "VorbisGainPath", p.OggEncodeParams.VorbisGainPath, "vorbisgain" },
        { "FLACLocation", p.FLACEncodeParams.FLACLocation, "flac" },
        { "MetaFlacPath", p.FLACEncodeParams.MetaFlacPath, "metaflac" },
        { "WAVPackLocation", p.WAVPackEncodeParams.WAVPackLocation, "wavpack" },
        { "WVPackGainPath", p.WAVPackEncodeParams.WVPackGainPath, "wvgain" },
        { "AAC", p.AACEncodeParams.FAACLocation, "ffmpeg" },
        { "MP4", p.MP4EncodeParams.FAACLocation, "ffmpeg" },
        { "M4A", p.M4AEncodeParams.FAACLocation, "ffmpeg" },
    };
    for (const auto& t : tools)
        EXPECT_EQ(QFileInfo(t.path).fileName(), QString::fromLatin1(t.tool)) << t.field;
    EXPECT_TRUE(p.SplitMode);
    EXPECT_EQ(p.EncoderMode, emToFLAC);
    EXPECT_EQ(p.SplitSourceFile, QStringLiteral("/music/album.flac"));
    EXPECT_EQ(p.SplitList, &items);
    EXPECT_EQ(p.FileList, &files);
    EXPECT_EQ(p.SplitLocalFolder, QStringLiteral("/tmp/job/"));
    EXPECT_EQ(p.CustomFolder, QStringLiteral("/out/"));
    EXPECT_TRUE(p.OverwriteExistingFiles);
    EXPECT_TRUE(p.AppendNumberOnExistingFiles);
}

TEST(SplitNames, ArtistAndTitleBecomeASafeNumberedName)
{
    struct Case {
        int position;
        const char* artist;
        const char* title;
        TEncoderMode mode;
        const char* expected;
    } cases[] = {
        { 1, "AC/DC", "Back: In Black", emToFLAC, "/o/01 - AC_DC - Back_ In Black.flac" },
        { 3, "a\\b*c?d\"e<f>g|h", "T", emToMP3, "/o/03 - a_b_c_d_e_f_g_h - T.mp3" },
        { 12, "", "", emToM4A, "/o/12 - Unknown artist - Unknown title.m4a" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitOutputName(QStringLiteral("/o"), c.position, QString::fromUtf8(c.artist),
                      QString::fromUtf8(c.title), c.mode),
            QString::fromUtf8(c.expected));
}

// Long titles and control characters: a name the file system takes, cut in whole characters after
// the track number, with the extension and room for a " (1)"; the caller learns it was shortened.
TEST(SplitLongNames, ANameTooLongForTheFileSystemIsShortenedAfterTheNumber)
{
    const QString cyrillic = QString(300, QChar(0x0416));
    const QString cjk = QString(86, QChar(0x6F22));
    QString emoji;
    for (int i = 0; i < 70; ++i)
        emoji += QStringLiteral("\U0001F600");
    struct Case {
        const char* name;
        QString title;
        TEncoderMode mode;
        QString expected;
        bool shortened;
    } cases[] = {
        // "05 - Art - " takes 11 bytes; with the extension and " (1)" the rest is what is left of 255.
        { "300 Cyrillic letters", cyrillic, emToFLAC, "05 - Art - " + cyrillic.left(117) + ".flac", true },
        { "86 CJK characters", cjk, emToMP3, "05 - Art - " + cjk.left(78) + ".mp3", true },
        { "emoji", emoji, emToOgg, "05 - Art - " + emoji.left(2 * 59) + ".ogg", true },
        { "exactly 255 bytes", QString(239, u't'), emToFLAC, "05 - Art - " + QString(239, u't') + ".flac", false },
        { "one byte over", QString(240, u't'), emToFLAC, "05 - Art - " + QString(235, u't') + ".flac", true },
        { "a tab from a sheet", "Tab\there", emToFLAC, "05 - Art - Tab_here.flac", false },
        { "other controls", QString(QChar(1)) + "a\nb\rc\x7F", emToMP3, "05 - Art - _a_b_c_.mp3", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool shortened = !c.shortened;
        const QString path = SplitOutputName(QStringLiteral("/o"), 5, QStringLiteral("Art"), c.title, c.mode, &shortened);
        EXPECT_EQ(path, "/o/" + c.expected);
        EXPECT_LE(path.mid(3).toUtf8().size(), 255);
        EXPECT_EQ(shortened, c.shortened);
    }
}

double probedSeconds(const QString& AFile)
{
    const auto r = vlktest::runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), AFile });
    bool ok = false;
    const double seconds = QString::fromUtf8(r.out).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// The album opened from its sheet, split to each format: the names, the tags every file carries,
// lossless samples that join back into the source's, lossy lengths within their encoder's padding.
TEST_F(Split, TheAlbumSplitsIntoNamedTaggedTracksInEveryFormat)
{
    for (const char* tool : { "ffprobe", "lame", "oggenc", "/usr/bin/python3" })
        VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
    ASSERT_FALSE(album().source.isEmpty());
    vlktest::writeFileBytes(temp.file(QStringLiteral("te_other.txt")), "someone else's");
    vlktest::writeFileBytes(temp.file(QStringLiteral("x.ID32")), "someone else's");
    TVLKMainForm& f = Open(album().sheet);
    TTagEditorFrame& grid = *f.TagEditorFrame();
    ASSERT_EQ(grid.Model()->rowCount(), 3);
    // The last track ends at the source's true end, not at its whole seconds.
    const double bounds[] = { 0, 62 + 37 / 75.0, 130, 180.4 };
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_startofs"), row), bounds[row], 0.001) << row;
        EXPECT_NEAR(grid.GetContentDouble(QStringLiteral("cn_endofs"), row), bounds[row + 1], 0.001) << row;
    }
    EXPECT_NEAR(f.TotalLength(), 180.4, 1e-6);
    Row(0, QStringLiteral("AC/DC"), QStringLiteral("Back: In Black"));
    Row(1, QStringLiteral("Лето"), QStringLiteral("Song"));
    grid.SetContent(QStringLiteral("cn_subtitle"), QStringLiteral("Live"), 1);
    grid.SetContent(QStringLiteral("cn_remix"), QStringLiteral("Edit"), 1);
    Row(2, QString(), QString());
    const QStringList stems = { QStringLiteral("01 - AC_DC - Back_ In Black."),
        QStringLiteral("02 - Лето - Song [Live] (Edit)."), QStringLiteral("03 - Unknown artist - Unknown title.") };
    const QStringList tags = { QStringLiteral("Back: In Black|AC/DC|Sheet Album|1/3"),
        QStringLiteral("Song|Лето|Sheet Album|2/3"), QStringLiteral("||Sheet Album|3/3") };

    // Lossy encoders add up to a few frames of priming and padding to each track.
    const struct {
        TEncoderMode mode;
        const char* ext;
        double padding;
    } formats[] = {
        { emToFLAC, "flac", 0 },
        { emToMP3, "mp3", 0.06 }, // a frame and the encoder's and decoder's delays
        { emToOgg, "ogg", 0.001 }, // granule positions trim to the sample
        { emToM4A, "m4a", 0.025 }, // one AAC frame; the edit list trims the rest
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.ext);
        SelectMode(format.mode);
        messages.clear();
        for (const QString& e : entries(out.path()))
            QFile::remove(out.file(e));
        ASSERT_TRUE(f.SplitAction->isEnabled());
        f.SplitAction->trigger();

        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        QStringList names;
        for (const QString& stem : stems)
            names << stem + QString::fromLatin1(format.ext);
        ASSERT_EQ(entries(out.path()), names) << entries(out.path()).join(u'|').toStdString();
        QStringList files;
        for (const QString& n : names)
            files << out.file(n);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mutagenTags(files[i]), tags[i]) << names[i].toStdString();
        if (format.mode == emToFLAC) {
            EXPECT_TRUE(pcm(files) == pcm({ album().source }));
            for (const QString& file : files)
                EXPECT_EQ(vlktest::runTool(QStringLiteral("flac"), { QStringLiteral("-t"), QStringLiteral("-s"), file })
                              .exitCode,
                    0);
        } else {
            for (int i = 0; i < 3; ++i) {
                const double length = bounds[i + 1] - bounds[i];
                const double probed = probedSeconds(files[i]);
                EXPECT_GE(probed, length - 0.001) << names[i].toStdString();
                EXPECT_LE(probed, length + format.padding) << names[i].toStdString();
            }
        }
        EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
        EXPECT_TRUE(f.SplitAction->isEnabled());
    }

    // Unchecked rows keep their numbers; nothing is made for them.
    for (const QString& e : entries(out.path()))
        QFile::remove(out.file(e));
    SelectMode(emToFLAC);
    grid.Model()->Node(1).Check = TRowCheck::Unchecked;
    f.SplitAction->trigger();
    EXPECT_EQ(entries(out.path()), QStringList({ stems[0] + QStringLiteral("flac"), stems[2] + QStringLiteral("flac") }));

    // Someone else's temporary files survive the runs and the window's closing, which removes ours.
    const QString ours = TVLKGlobal::GetPrivateTempPath();
    f.close();
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(temp.file(QStringLiteral("te_other.txt"))));
    EXPECT_TRUE(QFileInfo::exists(temp.file(QStringLiteral("x.ID32"))));
}

// A track named like its source goes beside it under the next free name; the source stays.
TEST_F(Split, TheSourceIsNeverOverwritten)
{
    const QString source = src.file(QStringLiteral("01 - A - B.flac"));
    ASSERT_TRUE(makeCountingFlac(source, 2));
    const QByteArray before = vlktest::readFileBytes(source);
    TVLKMainForm& f = Open(source);
    vlktest::control<QCheckBox>(f, "OutputToSameFolderCheckBox").setChecked(true);
    Row(0, 1, QStringLiteral("A"), QStringLiteral("B"));
    f.SplitAction->trigger();
    EXPECT_EQ(vlktest::readFileBytes(source), before);
    EXPECT_TRUE(QFileInfo::exists(src.file(QStringLiteral("01 - A - B (1).flac"))));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("01 - A - B (1).flac"))) << messages[0].toStdString();
}

// A title of 200 Cyrillic words (about 1800 bytes) cannot be a file name: the track is placed
// under the name cut to fit, without the blank the cut leaves, its tags keep the whole title, and
// the summary names the shortened name under its own heading. A tab in a title becomes "_" in the
// name, as FAT file systems want. A row that was really not split is listed under its heading.
TEST_F(Split, ATitleTooLongForTheFileSystemIsPlacedUnderAShortenedName)
{
    for (const char* tool : { "lame", "/usr/bin/python3" })
        VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
    const QString source = src.file(QStringLiteral("two.flac"));
    ASSERT_TRUE(makeCountingFlac(source, 2));
    const QString word = QStringLiteral("\u041B\u0435\u0442\u043E"); // nine bytes with its blank
    const QString title = QString(word + u' ').repeated(200).chopped(1);
    const QString shortenedHeading
        = QStringLiteral("Some track names were shortened to fit the file system:\n");
    const QString notSplitHeading = QStringLiteral("Some tracks were not split as asked:\n");
    TVLKMainForm& f = Open(source);
    Row(0, 1, QStringLiteral("Probe Artist"), title);
    Row(1, f.TotalLength(), QStringLiteral("Art"), QStringLiteral("Tab\there"));
    // 255 bytes less the extension and room for " (1)": 20 bytes of number and artist, then 25
    // words and a blank for FLAC, and one letter more for MP3.
    const QString prefix = QStringLiteral("01 - Probe Artist - ");
    const struct {
        TEncoderMode mode;
        const char* ext;
        QString shortened;
    } cases[] = {
        { emToFLAC, ".flac", prefix + title.left(25 * 5 - 1) + QStringLiteral(".flac") },
        { emToMP3, ".mp3", prefix + title.left(25 * 5 + 1) + QStringLiteral(".mp3") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        SelectMode(c.mode);
        messages.clear();
        for (const QString& e : entries(out.path()))
            QFile::remove(out.file(e));
        f.SplitAction->trigger();

        const QString tabbed = QStringLiteral("02 - Art - Tab_here") + QLatin1String(c.ext);
        ASSERT_EQ(entries(out.path()), QStringList({ c.shortened, tabbed }))
            << messages.join(u'\n').toStdString();
        EXPECT_EQ(
            mutagenTags(out.file(c.shortened)).section(u'|', 0, 1), title + QStringLiteral("|Probe Artist"));
        EXPECT_EQ(mutagenTags(out.file(tabbed)).section(u'|', 0, 0), QStringLiteral("Tab\there"));
        // Every track was split: the summary says only that a name was shortened.
        EXPECT_EQ(messages,
            QStringList { shortenedHeading
                + QStringLiteral(
                    "Track 01: its name is too long for the file system, so it was shortened to %1.")
                      .arg(c.shortened) });
        EXPECT_FALSE(QFileInfo::exists(folders.userBase() + QStringLiteral("Kept"))) << "nothing had to be kept";
        EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
    }

    // A row without a usable end next to it: each list under its own heading.
    Row(1.5, 1.5, QStringLiteral("Art"), QStringLiteral("Empty"));
    messages.clear();
    f.SplitAction->trigger();
    EXPECT_EQ(messages,
        QStringList { notSplitHeading
            + QStringLiteral("Track 03: skipped, its end is empty or does not lie after its start.\n\n")
            + shortenedHeading
            + QStringLiteral("Track 01: its name is too long for the file system, so it was shortened to %1.")
                  .arg(cases[1].shortened) });
}

// What cannot be split is said before any work, or listed after it with the others done.
TEST_F(Split, BadRowsAndFoldersAreRefusedOrListed)
{
    const QString source = src.file(QStringLiteral("s.flac"));
    ASSERT_TRUE(makeCountingFlac(source, 3));
    TVLKMainForm& f = Open(source);
    Row(0, 1, QStringLiteral("A"), QStringLiteral("One"));
    f.TagEditorFrame()->Model()->Node(0).Check = TRowCheck::Unchecked;
    f.SplitAction->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("No track is checked: check the tracks to split."));
    EXPECT_TRUE(leftInPrivateFolder().isEmpty());

    f.TagEditorFrame()->Model()->Node(0).Check = TRowCheck::Checked;
    messages.clear();
    vlktest::control<QLineEdit>(f, "SaveToFolderEdit").setText(QString());
    f.SplitAction->trigger();
    EXPECT_EQ(messages, QStringList { QStringLiteral("The output folder \"\" does not exist or cannot be written to.") });

    // A missing folder is offered to be made: No returns to the window, Yes makes it and splits.
    const QString missing = out.file(QStringLiteral("new/music"));
    const QString question
        = QStringLiteral("The output folder \"%1\" does not exist. Do you want to create it?").arg(missing);
    vlktest::control<QLineEdit>(f, "SaveToFolderEdit").setText(missing);
    messages.clear();
    answer = QMessageBox::No;
    f.SplitAction->trigger();
    EXPECT_EQ(messages, QStringList { question });
    EXPECT_TRUE(entries(out.path()).isEmpty());
    messages.clear();
    answer = QMessageBox::Yes;
    f.SplitAction->trigger();
    EXPECT_EQ(messages, QStringList { question });
    EXPECT_EQ(entries(missing), QStringList { QStringLiteral("01 - A - One.flac") });
    ASSERT_TRUE(QDir(out.file(QStringLiteral("new"))).removeRecursively());

    // An end not after the start is listed as skipped; the good row still splits.
    vlktest::control<QLineEdit>(f, "SaveToFolderEdit").setText(out.path());
    Row(2, 2, QStringLiteral("A"), QStringLiteral("Two"));
    messages.clear();
    f.SplitAction->trigger();
    EXPECT_EQ(entries(out.path()), QStringList { QStringLiteral("01 - A - One.flac") });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Track 02: skipped"))) << messages[0].toStdString();
}

// A row added with Insert on an empty list is split at once; Edit track changes its times.
TEST_F(Split, TheFirstInsertedRowEnablesSplitAndEditChangesIt)
{
    const QString source = src.file(QStringLiteral("s.flac"));
    ASSERT_TRUE(makeCountingFlac(source, 3));
    TVLKMainForm& f = Open(source);
    ASSERT_FALSE(f.SplitAction->isEnabled());
    auto answerWith = [](double AStart, double AEnd) {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<TAddEditTSForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->StartMaskEdit->SetSeconds(AStart);
            dialog->EndMaskEdit->SetSeconds(AEnd);
            dialog->UpdateLength();
            dialog->OKButton->click();
        });
    };
    answerWith(0.5, 2);
    f.AddTimeStampAction->trigger();
    ASSERT_EQ(f.TagEditorFrame()->Model()->rowCount(), 1);
    EXPECT_TRUE(f.SplitAction->isEnabled());
    answerWith(1, 2.5);
    MainFormHooks().EditTrack(&f, 0);
    EXPECT_DOUBLE_EQ(f.TagEditorFrame()->GetContentDouble(QStringLiteral("cn_startofs"), 0), 1);
    EXPECT_DOUBLE_EQ(f.TagEditorFrame()->GetContentDouble(QStringLiteral("cn_endofs"), 0), 2.5);
}

// An encoder that is not installed: each track says so, and nothing is reported done.
TEST_F(Split, AMissingEncoderIsNamedForEachTrack)
{
    const QString source = src.file(QStringLiteral("s.flac"));
    ASSERT_TRUE(makeCountingFlac(source, 3));
    TVLKMainForm& f = Open(source);
    Row(0, 1, QStringLiteral("A"), QStringLiteral("One"));
    Row(1, 2, QStringLiteral("A"), QStringLiteral("Two"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", src.path().toUtf8());
    f.SplitAction->trigger();
    qputenv("PATH", path);
    EXPECT_TRUE(entries(out.path()).isEmpty());
    ASSERT_EQ(messages.size(), 1);
    for (const char* name : { "01 - A - One.flac", "02 - A - Two.flac" })
        EXPECT_TRUE(messages[0].contains(QString::fromLatin1(name))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("flac"))) << messages[0].toStdString();
    // One line per track, under the heading.
    EXPECT_EQ(messages[0].count(u'\n'), 2) << messages[0].toStdString();
    EXPECT_TRUE(leftInPrivateFolder().isEmpty());
}

// Cancel pauses and asks: No lets the run finish and be analysed, Yes closes at once and leaves
// nothing behind, and nothing is analysed.
TEST_F(Split, CancelAsksAndYesLeavesNothing)
{
    ASSERT_FALSE(album().source.isEmpty());
    for (const int reply : { int(QMessageBox::No), int(QMessageBox::Yes) }) {
        SCOPED_TRACE(reply == QMessageBox::Yes ? "Yes" : "No");
        TVLKMainForm& f = Open(album().source);
        Row(0, 150, QStringLiteral("A"), QStringLiteral("One"));
        Row(150, f.TotalLength(), QStringLiteral("A"), QStringLiteral("Two"));
        vlktest::control<QCheckBox>(f, "PostAnalyseCheckBox").setChecked(true);
        QStringList analysed;
        MainFormHooks().AnalyseFileList = [&analysed](QWidget*, const TToolFileList& AList) {
            for (int i = 0; i < AList.Count(); ++i)
                analysed << QFileInfo(AList.GetFilename(i)).fileName();
        };
        answer = reply;
        messages.clear();
        bool clicked = false;
        bool shownAfterAnswer = false;
        // The dialog is not translated itself: its buttons show the window's actions' captions,
        // which a language file may have changed.
        f.StopThreadAction->setText(QStringLiteral("Abbrechen"));
        f.MinimizeAction->setText(QStringLiteral("Verkleinern"));
        QStringList buttons;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TTranscodeProgressForm*>(QApplication::activeModalWidget());
            if (dialog && !clicked && dialog->ProgressBar2->value() > 0) {
                clicked = true;
                buttons = { dialog->CancelButton->text(), dialog->MinimizeButton->text() };
                dialog->CancelButton->click();
                shownAfterAnswer = dialog->isVisible();
            }
        });
        poll.start(2);
        f.SplitAction->trigger();
        poll.stop();
        ASSERT_TRUE(clicked);
        EXPECT_EQ(buttons, (QStringList { QStringLiteral("Abbrechen"), QStringLiteral("Verkleinern") }));
        EXPECT_EQ(shownAfterAnswer, reply == QMessageBox::No) << "Yes closes the dialog at once";
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages[0], QStringLiteral("Do you really want to cancel the transcoding?"));
        const QStringList made = { QStringLiteral("01 - A - One.flac"), QStringLiteral("02 - A - Two.flac") };
        if (reply == QMessageBox::Yes) {
            EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(u' ').toStdString();
            EXPECT_TRUE(analysed.isEmpty()) << analysed.join(u' ').toStdString();
        } else {
            EXPECT_EQ(entries(out.path()), made);
            EXPECT_EQ(analysed, made);
        }
        EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(leftInPrivateFolder().isEmpty());
        EXPECT_TRUE(f.SplitAction->isEnabled());
        for (const QString& e : entries(out.path()))
            QFile::remove(out.file(e));
        form.reset();
    }
}

// The window told to end while a split runs (as SIGTERM does) stops the split as Cancel's Yes
// does, asks nothing, leaves no track and no temporary file, and closes.
TEST_F(Split, ClosingWithoutQuestionsStopsARunningSplit)
{
    ASSERT_FALSE(album().source.isEmpty());
    TVLKMainForm& f = Open(album().source);
    Row(0, 150, QStringLiteral("A"), QStringLiteral("One"));
    Row(150, f.TotalLength(), QStringLiteral("A"), QStringLiteral("Two"));
    messages.clear();
    bool asked = false;
    bool closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TTranscodeProgressForm*>(QApplication::activeModalWidget());
        if (dialog && !asked && dialog->ProgressBar2->value() > 0) {
            asked = true;
            f.CloseWithoutQuestions([&closed] { closed = true; });
        }
    });
    poll.start(2);
    f.SplitAction->trigger();
    poll.stop();
    ASSERT_TRUE(asked);
    QElapsedTimer clock;
    clock.start();
    while (!closed && clock.elapsed() < vlktest::kGenerousWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(u' ').toStdString();
    EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
}

// A logout during a split ends the program without waiting for the split, through the window's
// own clean-up: no track and nothing in the private folder is left. The encoder takes its input
// slowly, so that a split waited for would take minutes.
TEST_F(Split, SigtermDuringASplitEndsTheProgramWithoutWaitingForIt)
{
    VLK_REQUIRE_TOOL(QStringLiteral("/usr/bin/python3"));
    ASSERT_FALSE(album().source.isEmpty());
    // Made in the child only, which then finds the real encoder on the path it inherits.
    std::optional<vlktest::StandInProgram> slow;
    ExpectSigtermEndsTheJobWithoutWaitingForIt(
        [this, &slow]() -> TVLKMainForm& {
            const QByteArray flac = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("flac")));
            slow.emplace(QStringLiteral("flac"),
                "/usr/bin/python3 -c 'import sys, time\n"
                "while True:\n"
                "    b = sys.stdin.buffer.read(65536)\n"
                "    if not b: break\n"
                "    sys.stdout.buffer.write(b); sys.stdout.flush(); time.sleep(0.2)' | '"
                    + flac + "' \"$@\"\n");
            return OpenAlbumOfTwo();
        },
        [](TVLKMainForm& AWindow) { AWindow.SplitAction->trigger(); },
        [] {
            auto* dialog = qobject_cast<TTranscodeProgressForm*>(QApplication::activeModalWidget());
            return dialog && dialog->ProgressBar2->value() > 0;
        },
        [this] { return entries(out.path()) + leftInPrivateFolder(); });
}

// A lame that never exits once it has written its track, having started a program of its own; a
// line of Notes() for each encoder that has begun to wait. Made where it is used: a death test's
// child finds the real encoder on the path it inherits.
class HungLame {
public:
    HungLame()
        : FReal(QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("lame"))))
        , FStandIn(QStringLiteral("lame"), "'" + FReal + "' \"$@\"\n" + vlktest::neverExitsAfterwards(Notes()))
    {
    }
    bool Installed() const { return !FReal.isEmpty() && FStandIn.installed(); }
    QString Notes() const { return FNotes.file(QStringLiteral("hung")); }
    // The processes of the hung encoders still running once they have had time to end; they are
    // ended then, so that a failure leaves nothing running (a death test's parent would wait for
    // them, as they hold its pipe).
    QStringList StillRunning() const
    {
        vlktest::waitUntil([this] { return vlktest::stillRunning(Notes()).isEmpty(); }, vlktest::kPromptMs);
        const QStringList running = vlktest::stillRunning(Notes());
        for (const QString& id : running)
            ::kill(pid_t(id.toInt()), SIGKILL);
        return running;
    }

private:
    vlktest::TempDir FNotes;
    QByteArray FReal;
    vlktest::StandInProgram FStandIn;
};

// Cancel's Yes while the split waits for an encoder that never exits ends the split at once, ends
// the encoder with what it started and leaves no track and no temporary file.
TEST_F(Split, CancelWhileAnEncoderHangsEndsAtOnceAndLeavesNothing)
{
    VLK_REQUIRE_TOOL(QStringLiteral("lame"));
    ASSERT_FALSE(album().source.isEmpty());
    const HungLame hung;
    ASSERT_TRUE(hung.Installed());
    TVLKMainForm& f = OpenAlbumOfTwo();
    SelectMode(emToMP3);
    bool clicked = false;
    QElapsedTimer clock;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TTranscodeProgressForm*>(QApplication::activeModalWidget());
        if (dialog && !clicked && vlktest::linesIn(hung.Notes()) == 1) {
            clicked = true;
            clock.start();
            dialog->CancelButton->click();
        }
    });
    poll.start(2);
    f.SplitAction->trigger();
    poll.stop();
    ASSERT_TRUE(clicked);
    EXPECT_LT(clock.elapsed(), vlktest::kPromptMs);
    EXPECT_EQ(hung.StillRunning(), QStringList());
    EXPECT_EQ(vlktest::linesIn(hung.Notes()), 1) << "a second track was begun";
    EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(u' ').toStdString();
    EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
    EXPECT_TRUE(f.SplitAction->isEnabled());
}

// A logout or Ctrl+C while the split waits for an encoder that never exits ends the program at
// once, and no process of the split outlives it.
TEST_F(Split, SigtermAndSigintWhileAnEncoderHangsEndTheProgramAndTheEncoder)
{
    VLK_REQUIRE_TOOL(QStringLiteral("lame"));
    ASSERT_FALSE(album().source.isEmpty());
    for (const int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        std::optional<HungLame> hung;
        ExpectSigtermEndsTheJobWithoutWaitingForIt(
            [this, &hung]() -> TVLKMainForm& {
                hung.emplace();
                TVLKMainForm& f = OpenAlbumOfTwo();
                SelectMode(emToMP3);
                return f;
            },
            [](TVLKMainForm& AWindow) { AWindow.SplitAction->trigger(); },
            [&hung] { return hung && vlktest::linesIn(hung->Notes()) == 1; },
            [this, &hung] { return entries(out.path()) + leftInPrivateFolder() + hung->StillRunning(); }, signal);
    }
}

// A flac that ends slowly: the real encoder, then a second's pause before it exits, after which
// it notes when the folder it wrote into has gone, as a clean-up under a live encoder does.
class SlowEndingFlac {
public:
    SlowEndingFlac()
        : FPath(qgetenv("PATH"))
    {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("flac"));
        const QString script
            = QStringLiteral("#!/bin/sh\nout=\nprev=\n"
                             "for a in \"$@\"; do [ \"$prev\" = \"-o\" ] && out=$a; prev=$a; done\n"
                             "'%1' \"$@\"\nrc=$?\nsleep 1\n"
                             "[ -d \"$(dirname \"$out\")\" ] || echo \"$out\" >> '%2'\nexit $rc\n")
                  .arg(real, FMarker);
        FInstalled = !real.isEmpty()
            && vlktest::writeFileBytes(FBin.file(QStringLiteral("flac")), script.toUtf8())
            && QFile::setPermissions(
                FBin.file(QStringLiteral("flac")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (FInstalled)
            qputenv("PATH", FBin.path().toUtf8() + ':' + FPath);
    }
    ~SlowEndingFlac() { qputenv("PATH", FPath); }
    bool Installed() const { return FInstalled; }
    // The outputs whose folder was gone before their encoder had ended.
    QString Orphans() const { return QString::fromUtf8(vlktest::readFileBytes(FMarker)).trimmed(); }

private:
    vlktest::TempDir FBin;
    QString FMarker = FBin.file(QStringLiteral("orphans.txt"));
    QByteArray FPath;
    bool FInstalled = false;
};

// Cancel's Yes is given while the first track encodes and AThen runs right after the answer, while
// the cancelled run still ends; the split's own call has returned when this returns.
void CancelAndThen(TVLKMainForm& AForm, QStringList& AMessages, const std::function<void()>& AThen)
{
    const QString question = QStringLiteral("Do you really want to cancel the transcoding?");
    const vlk::ui::MessageBoxHandler outer
        = vlk::ui::SetMessageBoxHandler([&](const vlk::ui::MessageBoxRequest& ARequest) {
              AMessages.append(ARequest.text);
              if (ARequest.text == question)
                  QTimer::singleShot(0, AThen);
              return ARequest.icon == QMessageBox::Question ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
          });
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TTranscodeProgressForm*>(QApplication::activeModalWidget());
        if (dialog && !clicked && dialog->ProgressBar2->value() > 0) {
            clicked = true;
            dialog->CancelButton->click();
        }
    });
    poll.start(2);
    AForm.SplitAction->trigger();
    poll.stop();
    vlk::ui::SetMessageBoxHandler(outer);
    EXPECT_TRUE(clicked);
}

// The window closed while a cancelled split still ends (a user may, or a program's close): its
// clean-up waits for the split, so the ending encoder's folder is never taken from under it,
// and nothing is left.
TEST_F(Split, ClosingTheWindowWhileACancelledSplitEndsWaitsForIt)
{
    ASSERT_FALSE(album().source.isEmpty());
    SlowEndingFlac flac;
    ASSERT_TRUE(flac.Installed());
    TVLKMainForm& f = OpenAlbumOfTwo();
    CancelAndThen(f, messages, [&f] { f.close(); });
    EXPECT_EQ(flac.Orphans(), QString()) << "the job folder was removed while its encoder still ran";
    EXPECT_FALSE(f.isVisible());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages[0], QStringLiteral("Do you really want to cancel the transcoding?"));
    EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(u' ').toStdString();
    EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
}

// The program quitting while a cancelled split still ends: every event loop then returns at
// once, yet the split waits for its worker (bounded) and the program does not hang on it. Run
// in a child process, since a quit cannot be taken back in this one; a hang ends it by alarm.
using SplitDeathTest = Split;
TEST_F(SplitDeathTest, QuittingWhileACancelledSplitEndsNeitherHangsNorCleansUnderIt)
{
    ASSERT_FALSE(album().source.isEmpty());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const vlktest::ChildTempFolder childTemp;
    EXPECT_EXIT(
        {
            alarm(vlktest::kHangGuardSeconds);
            SlowEndingFlac flac;
            OpenAlbumOfTwo();
            CancelAndThen(*form, messages, [] { QCoreApplication::exit(0); });
            const QString left = (entries(out.path()) + leftInPrivateFolder()).join(u' ');
            std::fprintf(stderr, "orphans: %s\nleft: %s\n", qPrintable(flac.Orphans()), qPrintable(left));
            std::_Exit(flac.Installed() && flac.Orphans().isEmpty() && left.isEmpty() ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

// The output disc fills up at the second track: the first is in place, the second is kept out of
// the run's reach, where the message says, whole.
TEST_F(Split, ATrackTheFullOutputDiscCannotTakeIsKeptWhereTheMessageSays)
{
    const QString source = src.file(QStringLiteral("noise.flac"));
    ASSERT_TRUE(makeNoiseFlac(source, 4));
    // Room for the first track, not for the second: a quarter of the audio behind the encoder's
    // own seek table and padding (flac sizes both for a long stream when the length is unknown,
    // about 110 KB here), against three quarters behind the same.
    vlktest::SmallDisc disc(QFileInfo(source).size() * 3 / 4);
    VLK_REQUIRE_SMALL_DISC(disc);
    TVLKMainForm& f = Open(source);
    vlktest::control<QLineEdit>(f, "SaveToFolderEdit").setText(disc.path());
    Row(0, 1, QStringLiteral("A"), QStringLiteral("Small"));
    Row(1, 4, QStringLiteral("A"), QStringLiteral("Large"));
    f.SplitAction->trigger();

    EXPECT_EQ(entries(disc.path()), QStringList { QStringLiteral("01 - A - Small.flac") })
        << "no part of the second track is left on the full disc";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("No space left on device"))) << messages[0].toStdString();
    const QRegularExpressionMatch kept
        = QRegularExpression(QStringLiteral("is kept as \"([^\"]+)\"")).match(messages[0]);
    ASSERT_TRUE(kept.hasMatch()) << messages[0].toStdString();
    EXPECT_EQ(kept.captured(1), folders.userBase() + QStringLiteral("Kept/02 - A - Large.flac"));
    EXPECT_TRUE(leftInPrivateFolder().isEmpty());
    const QByteArray whole = pcm({ source });
    EXPECT_TRUE(pcm({ kept.captured(1) }) == whole.mid(44100 * 4, 3 * 44100 * 4))
        << "the kept track decodes to its three seconds";
    EXPECT_TRUE(pcm({ disc.file(QStringLiteral("01 - A - Small.flac")) }) == whole.left(44100 * 4));
}

// The temporary folder chosen in Options is used from the next split on; when it is full, the
// message names it and says so, whether the source's copy or a track did not fit.
TEST_F(Split, AFullTemporaryFolderChosenInOptionsIsNamedAtTheNextSplit)
{
    const QString source = src.file(QStringLiteral("noise.flac"));
    ASSERT_TRUE(makeNoiseFlac(source, 4));
    const qint64 size = QFileInfo(source).size();
    TVLKMainForm& f = Open(source);
    Row(0, 1, QStringLiteral("A"), QStringLiteral("One"));
    Row(1, 4, QStringLiteral("A"), QStringLiteral("Two"));
    f.SplitAction->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const struct {
        const char* name;
        qint64 discBytes;
        QStringList made;
    } cases[] = {
        { "the source's copy does not fit", size * 6 / 10, {} },
        // The copy and the first quarter fit, the other three quarters do not.
        { "the second track does not fit", size * 16 / 10, { QStringLiteral("01 - A - One.flac") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& e : entries(out.path()))
            QFile::remove(out.file(e));
        vlktest::SmallDisc disc(c.discBytes);
        VLK_REQUIRE_SMALL_DISC(disc);
        QTimer::singleShot(0, [&disc] {
            auto* dialog = qobject_cast<TVLKOptionsForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->TempPathEdit->setText(disc.path());
            dialog->OKButton->click();
        });
        ASSERT_TRUE(TVLKOptionsForm::ConfigureOptions());
        messages.clear();
        f.SplitAction->trigger();
        ASSERT_EQ(messages.size(), 1);
        const QString full
            = QStringLiteral("The temporary folder \"%1\" is full: No space left on device").arg(disc.path());
        EXPECT_TRUE(messages[0].contains(full)) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains(QStringLiteral("Unknown error"))) << messages[0].toStdString();
        EXPECT_EQ(entries(out.path()), c.made);
        EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
        DeleteSplitTempFiles();
    }
}

// The temporary folder fills in the middle of the second track, and its encoder exits as if it had
// finished (the Ogg and Musepack encoders and FFmpeg's MP4 writer do): the cut-short track is not
// placed, and the summary names it and the full folder. The first track is placed whole.
TEST_F(Split, ATrackCutShortByAFullTemporaryFolderIsNotPlaced)
{
    for (const char* tool : { "oggenc", "mpcenc", "ffprobe" })
        VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
    // The run's copy of the source goes when the tracks are encoded: then the tag writers find the
    // 10 MB they ask for before they write.
    const QString source = src.file(QStringLiteral("noise.flac"));
    ASSERT_TRUE(makeNoiseFlac(source, 150));
    const qint64 sourceSize = QFileInfo(source).size();
    TVLKMainForm& f = Open(source);
    Row(0, 2, QStringLiteral("A"), QStringLiteral("One"));
    Row(2, 12, QStringLiteral("A"), QStringLiteral("Two"));
    const struct {
        TEncoderMode mode;
        const char* ext;
    } formats[] = { { emToOgg, "ogg" }, { emToMPC, "mpc" }, { emToM4A, "m4a" } };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.ext);
        SelectMode(format.mode);
        const QString one = QStringLiteral("01 - A - One.") + QString::fromLatin1(format.ext);
        const QString two = QStringLiteral("02 - A - Two.") + QString::fromLatin1(format.ext);
        // With room, to learn the tracks' sizes.
        VLKGlobal->Reg()->SetString(QStringLiteral("AS_TempPath"), temp.path());
        for (const QString& e : entries(out.path()))
            QFile::remove(out.file(e));
        messages.clear();
        f.SplitAction->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        ASSERT_EQ(entries(out.path()), QStringList({ one, two }));
        const qint64 oneSize = QFileInfo(out.file(one)).size();
        const qint64 twoSize = QFileInfo(out.file(two)).size();
        // The source's copy and the first track fit, and this share of the second track; the tags'
        // caches and each file's last page take a few pages more.
        for (const double share : { 0.3, 0.6, 0.9 }) {
            SCOPED_TRACE(share);
            for (const QString& e : entries(out.path()))
                QFile::remove(out.file(e));
            vlktest::SmallDisc disc(sourceSize + oneSize + qint64(twoSize * share) + 16 * 1024);
            VLK_REQUIRE_SMALL_DISC(disc);
            VLKGlobal->Reg()->SetString(QStringLiteral("AS_TempPath"), disc.path());
            messages.clear();
            f.SplitAction->trigger();
            EXPECT_EQ(entries(out.path()), QStringList { one }) << "the cut-short track is not placed";
            EXPECT_EQ(messages.size(), 1);
            const QString said = messages.value(0);
            const QString full
                = QStringLiteral("%1: The temporary folder \"%2\" is full: No space left on device").arg(two, disc.path());
            EXPECT_TRUE(said.contains(full)) << said.toStdString();
            EXPECT_FALSE(said.contains(one)) << said.toStdString();
            EXPECT_GE(pcm({ out.file(one) }).size() / 4, 2 * 44100);
            EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
            DeleteSplitTempFiles();
        }
    }
}

// An album of 42.5 s cut short before it is opened, split from its sheet into FLAC tracks: the
// tracks before the cut are placed whole and exact, the one the audio ends inside is not placed and
// the summary names it with where the audio ends, and those after it were left out at opening. A
// WAV cut inside a sample frame splits as the same WAV cut on the frame before.
TEST_F(Split, ASourceCutBeforeOpeningPlacesOnlyItsWholeTracks)
{
    constexpr qint64 kFrames = 425 * 44100 / 10;
    QByteArray album(int(kFrames * 4), '\0');
    for (qint64 n = 0; n < kFrames; ++n) {
        const qint16 left = qint16(n % 65536 - 32768);
        const qint16 right = qint16(32767 - n % 65536);
        std::memcpy(album.data() + n * 4, &left, 2);
        std::memcpy(album.data() + n * 4 + 2, &right, 2);
    }
    const QByteArray wav = makeWavHeader(44100, 2, quint32(album.size())) + album;
    const QString wholeWav = src.file(QStringLiteral("whole.wav"));
    vlktest::writeFileBytes(wholeWav, wav);
    // 17.0 s of the WAV, then the same and 3 bytes of the next frame.
    vlktest::writeFileBytes(src.file(QStringLiteral("cut.wav")), wav.left(44 + 17 * 44100 * 4));
    vlktest::writeFileBytes(src.file(QStringLiteral("mid-frame.wav")), wav.left(44 + 17 * 44100 * 4 + 3));
    const QString flac = src.file(QStringLiteral("whole.flac"));
    ASSERT_EQ(vlktest::runTool(
                  QStringLiteral("flac"), { QStringLiteral("-s"), QStringLiteral("-o"), flac, wholeWav })
                  .exitCode,
        0);
    const QByteArray flacBytes = vlktest::readFileBytes(flac);
    vlktest::writeFileBytes(src.file(QStringLiteral("cut.flac")), flacBytes.left(flacBytes.size() * 6 / 10));

    const double starts[] = { 0, 10, 15, 21 + 37 / 75.0, 30 };
    const char* const titles[] = { "One", "Two", "Three", "Four", "Five" };
    QByteArray tracks;
    for (int i = 0; i < 5; ++i)
        tracks += QStringLiteral(
            "  TRACK %1 AUDIO\n    TITLE \"%2\"\n    PERFORMER \"P\"\n    INDEX 01 00:%3:%4\n")
                      .arg(i + 1, 2, 10, QLatin1Char('0'))
                      .arg(QLatin1String(titles[i]))
                      .arg(int(starts[i]), 2, 10, QLatin1Char('0'))
                      .arg(qRound((starts[i] - int(starts[i])) * 75), 2, 10, QLatin1Char('0'))
                      .toLatin1();

    struct Outcome {
        QStringList placed;
        QString summary;
        QList<QByteArray> pcm;
    };
    const auto split = [&](const char* AAudio) {
        Outcome outcome;
        const QString sheet = src.file(QStringLiteral("album.cue"));
        vlktest::writeFileBytes(sheet, QByteArray("FILE \"") + AAudio + "\" WAVE\n" + tracks);
        for (const QString& e : entries(out.path()))
            QFile::remove(out.file(e));
        messages.clear();
        TVLKMainForm& f = Open(sheet);
        EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        messages.clear();
        const double end = f.TotalLength();
        f.SplitAction->trigger();
        outcome.placed = entries(out.path());
        outcome.summary = messages.join(u'\n');
        for (const QString& name : outcome.placed)
            outcome.pcm << pcm({ out.file(name) });
        // Each track before the cut is placed, and is exactly its slice of the source.
        int crossing = 0;
        while (crossing < 5 && starts[crossing + 1] <= end)
            ++crossing;
        EXPECT_EQ(outcome.placed.size(), crossing);
        for (int i = 0; i < outcome.placed.size() && i < crossing; ++i) {
            const qint64 first = qRound64(starts[i] * 44100);
            const qint64 last = qRound64(starts[i + 1] * 44100);
            EXPECT_EQ(outcome.placed[i],
                QStringLiteral("%1 - P - %2.flac")
                    .arg(i + 1, 2, 10, QLatin1Char('0'))
                    .arg(QLatin1String(titles[i])));
            EXPECT_TRUE(outcome.pcm.value(i) == album.mid(int(first * 4), int((last - first) * 4))) << i;
        }
        const qint64 endMs = qRound64(end * 1000);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(outcome.summary.contains(
            QStringLiteral("%1 - P - %2.flac: The source ends inside the track, at 00:%3.%4")
                .arg(crossing + 1, 2, 10, QLatin1Char('0'))
                .arg(QLatin1String(titles[crossing]))
                .arg(endMs / 1000, 2, 10, QLatin1Char('0'))
                .arg(endMs % 1000, 3, 10, QLatin1Char('0'))))
            << outcome.summary.toStdString();
        form.reset();
        DeleteSplitTempFiles();
        return outcome;
    };
    {
        SCOPED_TRACE("cut FLAC");
        split("cut.flac");
    }
    Outcome cut;
    {
        SCOPED_TRACE("cut WAV");
        cut = split("cut.wav");
        EXPECT_EQ(cut.placed.size(), 2);
        EXPECT_TRUE(cut.summary.contains(
            QStringLiteral("03 - P - Three.flac: The source ends inside the track, at 00:17.000")))
            << cut.summary.toStdString();
    }
    {
        SCOPED_TRACE("WAV cut inside a frame");
        const Outcome midFrame = split("mid-frame.wav");
        EXPECT_EQ(midFrame.placed, cut.placed);
        EXPECT_EQ(midFrame.summary, cut.summary);
        EXPECT_TRUE(midFrame.pcm == cut.pcm);
    }
}

// Musepack takes 32, 37.8, 44.1 and 48 kHz only: a source at another rate is converted to the
// nearest of a whole ratio, and a 44.1 kHz source stays as it is.
TEST_F(Split, MusepackTracksAreMadeFromSourcesOfAnyRate)
{
    for (const char* tool : { "mpcenc", "ffprobe" })
        VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
    const struct {
        int from;
        int to;
    } cases[] = { { 44100, 44100 }, { 88200, 44100 }, { 96000, 48000 }, { 176400, 44100 }, { 192000, 48000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const QString source = src.file(QStringLiteral("source-%1.flac").arg(c.from));
        ASSERT_TRUE(makeNoiseFlac(source, 2, c.from));
        TVLKMainForm& f = Open(source);
        SelectMode(emToMPC);
        Row(0, 0.5, QStringLiteral("A"), QStringLiteral("One"));
        Row(0.5, 2, QStringLiteral("A"), QStringLiteral("Two"));
        for (const QString& e : entries(out.path()))
            QFile::remove(out.file(e));
        messages.clear();
        f.SplitAction->trigger();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        const QStringList names = { QStringLiteral("01 - A - One.mpc"), QStringLiteral("02 - A - Two.mpc") };
        ASSERT_EQ(entries(out.path()), names);
        const double lengths[] = { 0.5, 1.5 };
        for (int i = 0; i < 2; ++i) {
            const auto rate = vlktest::runTool(QStringLiteral("ffprobe"),
                { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    QStringLiteral("stream=sample_rate"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                    out.file(names[i]) });
            EXPECT_EQ(QString::fromUtf8(rate.out).trimmed().toInt(), c.to) << names[i].toStdString();
            // Whole frames of 1152 samples: the encoder's padding, and one that FFmpeg's decoder
            // makes of the tag after the audio.
            const double decoded = double(pcm({ out.file(names[i]) }).size() / 4) / c.to;
            EXPECT_GE(decoded, lengths[i] - 0.001) << names[i].toStdString();
            EXPECT_LE(decoded, lengths[i] + 3 * 1152.0 / c.to + 0.001) << names[i].toStdString();
        }
        form.reset();
    }
}

} // namespace
