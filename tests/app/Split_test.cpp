#include "app/MainFormHooks.h"
#include "app/SplitAction.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "app/TrackDialogs.h"
#include "app/VLKMainForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/VLKGlobal.h"
#include "support/test_support.h"
#include "uikit/UISeams.h"
#include "../foundation/UserFolders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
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

QString mutagenTags(const QString& AFile)
{
    const auto r = vlktest::runTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import mutagen,sys\nf=mutagen.File(sys.argv[1],easy=True)\n"
                           "print('|'.join(f.get(k,[''])[0] for k in ('title','artist','tracknumber')))"),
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
        TTagEditorFrame& grid = *form->TagEditorFrame();
        const int row = grid.AddSplitItemWithMS(AStart, AEnd);
        grid.SetContent(QStringLiteral("cn_artist"), AArtist, row);
        grid.SetContent(QStringLiteral("cn_title"), ATitle, row);
    }
    // Everything in the shared temporary folder but the split's private one, and what that holds.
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

// Three rows to FLAC: the names, the tags and the samples, which join back into the source's.
TEST_F(Split, CheckedRowsBecomeTaggedTracksThatJoinBackIntoTheSource)
{
    VLK_REQUIRE_TOOL(QStringLiteral("/usr/bin/python3"));
    const QString source = src.file(QStringLiteral("source.flac"));
    ASSERT_TRUE(makeCountingFlac(source, 6.4));
    vlktest::writeFileBytes(temp.file(QStringLiteral("te_other.txt")), "someone else's");
    vlktest::writeFileBytes(temp.file(QStringLiteral("x.ID32")), "someone else's");
    TVLKMainForm& f = Open(source);
    Row(0, 2, QStringLiteral("AC/DC"), QStringLiteral("Back: In Black"));
    Row(2, 4.3, QStringLiteral("Лето"), QStringLiteral("Song"));
    f.TagEditorFrame()->SetContent(QStringLiteral("cn_subtitle"), QStringLiteral("Live"), 1);
    f.TagEditorFrame()->SetContent(QStringLiteral("cn_remix"), QStringLiteral("Edit"), 1);
    Row(4.3, f.TotalLength(), QString(), QString());
    ASSERT_TRUE(f.SplitAction->isEnabled());
    f.SplitAction->trigger();

    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const QStringList names = { QStringLiteral("01 - AC_DC - Back_ In Black.flac"),
        QStringLiteral("02 - Лето - Song [Live] (Edit).flac"),
        QStringLiteral("03 - Unknown artist - Unknown title.flac") };
    ASSERT_EQ(entries(out.path()), names) << entries(out.path()).join(u'|').toStdString();
    QStringList files;
    for (const QString& n : names)
        files << out.file(n);
    EXPECT_EQ(pcm(files), pcm({ source }));
    for (const QString& file : files)
        EXPECT_EQ(vlktest::runTool(QStringLiteral("flac"), { QStringLiteral("-t"), QStringLiteral("-s"), file }).exitCode,
            0);
    EXPECT_EQ(mutagenTags(files[0]), QStringLiteral("Back: In Black|AC/DC|1/3"));
    EXPECT_EQ(mutagenTags(files[1]), QStringLiteral("Song|Лето|2/3"));
    EXPECT_TRUE(leftInPrivateFolder().isEmpty()) << leftInPrivateFolder().join(u' ').toStdString();
    EXPECT_TRUE(f.SplitAction->isEnabled());

    // Unchecked rows keep their numbers; nothing is made for them.
    for (const QString& file : files)
        QFile::remove(file);
    f.TagEditorFrame()->Model()->Node(1).Check = TRowCheck::Unchecked;
    f.SplitAction->trigger();
    EXPECT_EQ(entries(out.path()), QStringList({ names[0], names[2] }));

    // Someone else's temporary files survive the runs and the window's closing.
    answer = QMessageBox::Yes;
    f.close();
    form.reset();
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

// Cancel pauses and asks: No lets the run finish, Yes closes at once and leaves nothing behind.
TEST_F(Split, CancelAsksAndYesLeavesNothing)
{
    const QString source = src.file(QStringLiteral("long.flac"));
    ASSERT_TRUE(makeCountingFlac(source, 600));
    for (const int reply : { int(QMessageBox::No), int(QMessageBox::Yes) }) {
        SCOPED_TRACE(reply == QMessageBox::Yes ? "Yes" : "No");
        TVLKMainForm& f = Open(source);
        Row(0, 300, QStringLiteral("A"), QStringLiteral("One"));
        Row(300, f.TotalLength(), QStringLiteral("A"), QStringLiteral("Two"));
        answer = reply;
        messages.clear();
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
        f.SplitAction->trigger();
        poll.stop();
        ASSERT_TRUE(clicked);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages[0], QStringLiteral("Do you really want to cancel the transcoding?"));
        if (reply == QMessageBox::Yes)
            EXPECT_TRUE(entries(out.path()).isEmpty()) << entries(out.path()).join(u' ').toStdString();
        else
            EXPECT_EQ(entries(out.path()).size(), 2);
        EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(leftInPrivateFolder().isEmpty());
        EXPECT_TRUE(f.SplitAction->isEnabled());
        for (const QString& e : entries(out.path()))
            QFile::remove(out.file(e));
        form.reset();
    }
}

} // namespace
