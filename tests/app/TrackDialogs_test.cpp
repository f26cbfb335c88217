#include "GridTestSupport.h"
#include "PropertiesTestSupport.h"
#include "app/TrackDialogs.h"
#include "uikit/DRVSpinEditXP.h"

#include <QApplication>
#include <QDataStream>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using TrackRows = gridtest::GridFrame;

struct Span {
    double start;
    double end;
};

std::vector<Span> rows(const TTagEditorFrame& AFrame)
{
    std::vector<Span> out;
    for (int r = 0; r < AFrame.Model()->rowCount(); ++r)
        out.push_back({ AFrame.GetContentDouble(QStringLiteral("cn_startofs"), r),
            AFrame.GetContentDouble(QStringLiteral("cn_endofs"), r) });
    return out;
}

void expectRows(const TTagEditorFrame& AFrame, const std::vector<Span>& AExpected)
{
    const std::vector<Span> got = rows(AFrame);
    ASSERT_EQ(got.size(), AExpected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].start, AExpected[i].start, 1e-9) << i;
        EXPECT_NEAR(got[i].end, AExpected[i].end, 1e-9) << i;
    }
}

// Equal parts replace the list and end at the true end; fixed lengths append, with a remainder
// row only when something is left.
TEST_F(TrackRows, PartsCoverTheSourceWithoutAnEmptyRemainder)
{
    frame->AddSplitItemWithMS(1, 2);
    AddEqualParts(*frame, 3, 100.7);
    expectRows(*frame, { { 0, 33 }, { 33, 66 }, { 66, 100.7 } });

    frame->Model()->Clear();
    frame->AddSplitItemWithMS(1, 2);
    AddPartsBySeconds(*frame, 60, 300);
    expectRows(*frame, { { 1, 2 }, { 0, 60 }, { 60, 120 }, { 120, 180 }, { 180, 240 }, { 240, 300 } });

    frame->Model()->Clear();
    AddPartsBySeconds(*frame, 60, 300.5);
    ASSERT_EQ(rows(*frame).size(), 6u);
    EXPECT_NEAR(rows(*frame).back().start, 300, 1e-9);
    EXPECT_NEAR(rows(*frame).back().end, 300.5, 1e-9);

    // Counts and lengths that divide by nothing add nothing.
    frame->Model()->Clear();
    AddEqualParts(*frame, 0, 10);
    AddPartsBySeconds(*frame, 0, 10);
    EXPECT_EQ(frame->Model()->rowCount(), 0);
}

TEST_F(TrackRows, TimeTextReadsAndShowsBackTheSame)
{
    TTimeStampEdit edit;
    edit.Edit->setText(QStringLiteral("0061:05.250"));
    EXPECT_DOUBLE_EQ(edit.Seconds(), 3665.25);
    edit.SetSeconds(edit.Seconds());
    EXPECT_EQ(edit.Edit->text(), QStringLiteral("0061:05.250"));
    edit.UpButton->click();
    EXPECT_DOUBLE_EQ(edit.Seconds(), 3666.25);
    edit.SetSeconds(0.5);
    edit.DownButton->click();
    EXPECT_DOUBLE_EQ(edit.Seconds(), 0);
}

// The time-stamp dialog allows OK only for a track inside the source; an earlier end is raised.
TEST_F(TrackRows, TimeStampDialogRefusesATrackBeyondTheSource)
{
    struct Case {
        double start, end;
        bool ok;
    } cases[] = {
        { 0, 100, true },
        { 10, 100.5, false }, // ends after the source, though shorter than it
        { 0, 100.001, false },
        { 50, 40, true },     // the end is raised to the start
    };
    for (const Case& c : cases) {
        TAddEditTSForm form(100);
        form.StartMaskEdit->SetSeconds(c.start);
        form.EndMaskEdit->SetSeconds(c.end);
        form.UpdateLength();
        EXPECT_EQ(form.OKButton->isEnabled(), c.ok) << c.start << "-" << c.end;
        EXPECT_EQ(form.ErrorLabel->isHidden(), c.ok);
        EXPECT_GE(form.EndMaskEdit->Seconds(), form.StartMaskEdit->Seconds());
    }
}

// Each way of opening the time-stamp dialog names it in the title bar and in its header.
TEST_F(TrackRows, TimeStampDialogShowsItsCaptionInTheHeader)
{
    const std::pair<const char*, std::function<TVLKTimeStamp()>> ways[] = {
        { "Add track", [] { return TAddEditTSForm::AddTimestamp(nullptr, 100); } },
        { "Edit track", [] { return TAddEditTSForm::EditTimestamp(nullptr, { 10, 20, true }, 100); } },
    };
    for (const auto& [caption, open] : ways) {
        QStringList shown;
        QTimer::singleShot(0, [&shown] {
            auto* form = qobject_cast<TAddEditTSForm*>(QApplication::activeModalWidget());
            if (!form)
                return;
            shown = { form->windowTitle(), form->ToolNameLabel()->text() };
            form->reject();
        });
        EXPECT_FALSE(open().IsSet);
        EXPECT_EQ(shown, QStringList(2, QString::fromLatin1(caption))) << caption;
    }
}

// The add-tracks dialog refuses counts and lengths that make no rows, and tracks past the end.
TEST_F(TrackRows, AddTracksDialogRefusesWhatCannotBeSplit)
{
    struct Case {
        const char* what;
        std::function<void(TVLKAddItemsForm&)> set;
        bool refused;
    } cases[] = {
        { "2 parts", [](TVLKAddItemsForm& f) { f.PartsDRVSpinEditXP->SetValue(2); }, false },
        { "0 parts", [](TVLKAddItemsForm& f) { f.PartsDRVSpinEditXP->SetValue(0); }, true },
        { "no count", [](TVLKAddItemsForm& f) { f.PartsDRVSpinEditXP->SetSpinEditText(QString()); }, true },
        { "101 parts of 100.7 s", [](TVLKAddItemsForm& f) { f.PartsDRVSpinEditXP->SetValue(101); }, true },
        { "part of 0 s", [](TVLKAddItemsForm& f) {
              f.TimeMaskEdit->SetSeconds(0);
              f.SecsRadioButton->setChecked(true);
          }, true },
        { "part of 60 s", [](TVLKAddItemsForm& f) {
              f.TimeMaskEdit->SetSeconds(60);
              f.SecsRadioButton->setChecked(true);
          }, false },
        { "track past the end", [](TVLKAddItemsForm& f) {
              f.StartMaskEdit->SetSeconds(90);
              f.EndMaskEdit->SetSeconds(101);
          }, true },
    };
    for (const Case& c : cases) {
        TVLKAddItemsForm form(QString(), 100.7);
        c.set(form);
        messages.clear();
        form.accept();
        EXPECT_EQ(form.result() != QDialog::Accepted, c.refused) << c.what;
        EXPECT_EQ(messages.size(), c.refused ? 1 : 0) << c.what;
    }
    TVLKAddItemsForm form(QString(), 100.7);
    form.PartsDRVSpinEditXP->SetValue(3);
    const TSplitAddResult r = form.Result();
    EXPECT_EQ(r.AddItemsMode, samParts);
    EXPECT_EQ(r.NumberParts, 3);
    EXPECT_FALSE(r.Cancelled);
}

// The parts field is the project's spin edit: its arrows step from 2, a press on an arrow enters
// the field and so chooses equal parts, and a minus sign cannot be typed.
TEST_F(TrackRows, AddTracksPartsFieldIsTheSpinEdit)
{
    TVLKAddItemsForm form(QString(), 100.7);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TDRVSpinEditXP* parts = form.PartsDRVSpinEditXP;
    EXPECT_EQ(parts->SpinEditText(), QStringLiteral("2"));
    EXPECT_EQ(parts->size(), QSize(80, 21)) << "the layout must not squeeze or stretch the control";
    EXPECT_TRUE(form.SingleTrackRadioButton->isChecked());

    QTest::mouseClick(parts->SpinButton()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(parts->Value(), 3);
    EXPECT_TRUE(parts->Edit()->hasFocus());
    EXPECT_TRUE(form.PartsRadioButton->isChecked());

    // Entering the field by keyboard chooses equal parts again, without a change of its value.
    form.SingleTrackRadioButton->setChecked(true);
    form.SingleTrackRadioButton->setFocus();
    parts->Edit()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(form.PartsRadioButton->isChecked());
    EXPECT_EQ(parts->Value(), 3);

    parts->Edit()->selectAll();
    QTest::keyClicks(parts->Edit(), QStringLiteral("-12"));
    EXPECT_EQ(parts->SpinEditText(), QStringLiteral("12"));
    QTest::keyClick(parts->Edit(), Qt::Key_Down);
    EXPECT_EQ(parts->Value(), 11);
    proptest::saveScreenshot(form, QStringLiteral("add-tracks-dialog"));
    const TSplitAddResult r = form.Result();
    EXPECT_EQ(r.AddItemsMode, samParts);
    EXPECT_EQ(r.NumberParts, 11);
}

// 16-bit stereo silence of AFrames frames at 44.1 kHz.
QByteArray silentWav(quint32 AFrames)
{
    const quint32 data = AFrames * 4;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(44100) << quint32(44100 * 4) << quint16(4)
        << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    return wav + QByteArray(int(data), '\0');
}

// A sheet replaces the rows; its last track ends where the audio truly ends, not at a whole
// second, and the sheet's title becomes every row's album. An unreadable sheet keeps the rows.
TEST_F(TrackRows, ACueSheetReplacesTheRowsAndEndsAtTheAudiosEnd)
{
    vlktest::TempDir dir;
    const QString audio = dir.file(QStringLiteral("a.wav"));
    const QString sheet = dir.file(QStringLiteral("a.cue"));
    ASSERT_TRUE(vlktest::writeFileBytes(audio, silentWav(88641))); // 2.01 s
    ASSERT_TRUE(vlktest::writeFileBytes(sheet,
        "TITLE \"Album\"\nFILE \"a.wav\" WAVE\n"
        "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"A\"\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"B\"\n    INDEX 01 00:01:37\n"));
    frame->AddSplitItemWithMS(0.5, 1);
    EXPECT_FALSE(LoadCUEFile(*frame, dir.file(QStringLiteral("missing.cue")), audio));
    expectRows(*frame, { { 0.5, 1 } });

    ASSERT_TRUE(LoadCUEFile(*frame, sheet, audio));
    expectRows(*frame, { { 0, 1 + 37 / 75.0 }, { 1 + 37 / 75.0, 2.01 } });
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(frame->GetContent(QStringLiteral("cn_album"), row), QStringLiteral("Album"));
    EXPECT_EQ(frame->GetContent(QStringLiteral("cn_title"), 1), QStringLiteral("Two"));
}

} // namespace
