#include "app/MainFormHooks.h"
#include "app/SplitAction.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "app/TrackDialogs.h"
#include "app/VLKMainForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "support/test_support.h"
#include "uikit/UISeams.h"
#include "../foundation/UserFolders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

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
        form->OutputToSameFolderCheckBox->setChecked(false);
        form->SaveToFolderEdit->setText(out.path());
        form->PostAnalyseCheckBox->setChecked(false);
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
    f.OutputToSameFolderCheckBox->setChecked(true);
    Row(0, 1, QStringLiteral("A"), QStringLiteral("B"));
    f.SplitAction->trigger();
    EXPECT_EQ(vlktest::readFileBytes(source), before);
    EXPECT_TRUE(QFileInfo::exists(src.file(QStringLiteral("01 - A - B (1).flac"))));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("01 - A - B (1).flac"))) << messages[0].toStdString();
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
    for (const QString& folder : { out.file(QStringLiteral("missing")), QString() }) {
        messages.clear();
        f.SaveToFolderEdit->setText(folder);
        f.SplitAction->trigger();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("\"%1\"").arg(folder))) << messages[0].toStdString();
    }
    EXPECT_TRUE(entries(out.path()).isEmpty());

    // An end not after the start is listed as skipped; the good row still splits.
    f.SaveToFolderEdit->setText(out.path());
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
        f.PostAnalyseCheckBox->setChecked(true);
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
    while (!closed && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(u' ').toStdString();
    EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
}

} // namespace
