/*
 * Fills the main window's track list in four ways (equal parts, parts of a fixed length, a CUE
 * sheet, or one track) and supplies the two dialogs that collect those choices. TVLKAddItemsForm
 * gathers the mode and its values, keeps itself open in its accept override while Refusal names a
 * problem, and hands back a TSplitAddResult. TAddEditTSForm asks for one track's start and end and
 * disables OK while the track does not fit the source. InstallTrackDialogHooks puts lambdas into
 * MainFormHooks that open these dialogs with the window's source length, apply the result to its
 * TTagEditorFrame and refresh the window's action states. Times are compared in whole milliseconds
 * through ms.
 */
#include "app/TrackDialogs.h"

#include "app/AppTexts.h"
#include "app/MainFormHooks.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "app/VLKMainForm.h"
#include "engine/CUEFileReader.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKException.h"
#include "foundation/VLKGlobal.h"
#include "uikit/ElidedLabel.h"
#include "uikit/UISeams.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

using vlk::app::FollowAction;
using vlk::app::MiscText;

namespace {

// Whole milliseconds, so that float noise never makes an extra or a missing row.
qint64 ms(double ASeconds)
{
    // llround rounds to the nearest millisecond rather than cutting off: 2.9999999 s gives 3000,
    // and 0.0004 s gives 0. Callers compare and divide these integers instead of the doubles.
    return qint64(std::llround(ASeconds * 1000.0));
}

} // namespace

void AddEqualParts(TTagEditorFrame& AFrame, int ACount, double ATotalLength)
{
    // A count below one leaves the list as it was, without even clearing it.
    if (ACount < 1)
        return;
    // The existing rows go first, so the new parts alone fill the list.
    AFrame.Model()->Clear();
    // Each part but the last gets the whole seconds of the even share: 3 parts of 100.5 s give len
    // 33, rows at 0 and 33 of 33 s each.
    const double len = std::trunc(ATotalLength / ACount);
    for (int i = 0; i < ACount - 1; ++i)
        AFrame.AddSplitItem(i * len, len);
    // The last part takes what is left, so in the example above it starts at 66 s and lasts 34.5
    // s. With ACount 1 the loop does nothing and this row spans 0 to ATotalLength.
    AFrame.AddSplitItem((ACount - 1) * len, ATotalLength - (ACount - 1) * len);
}

void AddPartsBySeconds(TTagEditorFrame& AFrame, double ALength, double ATotalLength)
{
    // A length that rounds to 0 ms or below would be a division by zero in the next line, so
    // nothing is added.
    if (ms(ALength) <= 0)
        return;
    // The number of full parts, counted in integer milliseconds: 100 s in 30 s parts gives 100000
    // / 30000 = 3.
    const qint64 n = ms(ATotalLength) / ms(ALength);
    // Each start is k times the length in seconds, so 30 s parts start at 0, 30 and 60, after any
    // rows already in the list.
    for (qint64 k = 0; k < n; ++k)
        AFrame.AddSplitItem(k * ALength, ALength);
    // The remainder row appears only when at least 1 ms is left. 100 s by 30 s leaves 10000 ms, a
    // 10 s row at 90 s. 90 s by 30 s leaves 0 and gives no extra row.
    if (ms(ATotalLength) - n * ms(ALength) > 0)
        AFrame.AddSplitItem(n * ALength, ATotalLength - n * ALength);
}

bool LoadCUEFile(TTagEditorFrame& AFrame, const QString& ACUEFile, const QString& ASourceFile, QString* AReason)
{
    std::unique_ptr<TCUEFileReader> sheet;
    try {
        // The reader may throw EVLKException; the catch turns it into false before the list is
        // touched.
        sheet = TCUEFileReader::CreateWithFilename(ACUEFile, ASourceFile);
    } catch (const EVLKException& e) {
        // AReason is optional; with null, the reason is dropped and only the false result remains.
        if (AReason)
            *AReason = e.message();
        return false;
    }
    // Cleared only after the sheet has been read, so a sheet that fails to read keeps the old
    // rows.
    AFrame.Model()->Clear();
    QList<TCUEItem> items;
    // The reader's items are dereferenced into a list of TCUEItem values, which the frame gets
    // while the reader still exists.
    for (const auto& item : sheet->CUEItems())
        items.append(*item);
    AFrame.AddCUEItems(items, sheet->MainTitle());
    // The reader's warnings do not stop the load; they only go to the log.
    for (const QString& w : sheet->Warnings())
        TVLKGlobal::AddToLog(w);
    return true;
}

TTimeStampEdit::TTimeStampEdit(QWidget* AParent) : QWidget(AParent)
{
    auto* layout = new QHBoxLayout(this);
    // No margins, so the edit lines up with the other controls of the dialogs' grids.
    layout->setContentsMargins(0, 0, 0, 0);
    Edit = new QLineEdit(this);
    // Four minute digits, two second digits and three millisecond digits; Seconds parses this
    // fixed layout back.
    Edit->setInputMask(QStringLiteral("0000:00.000"));
    UpButton = new QPushButton(QStringLiteral("+"), this);
    DownButton = new QPushButton(QStringLiteral("-"), this);
    layout->addWidget(Edit);
    layout->addWidget(UpButton);
    layout->addWidget(DownButton);
    // Shared by both buttons. The result is clamped at zero, so pressing - at 0000:00.500 gives 0,
    // not -0.5. changed is emitted by hand because text set from code raises no textEdited.
    auto step = [this](double ADelta) {
        SetSeconds(std::max(0.0, Seconds() + ADelta));
        emit changed();
    };
    connect(UpButton, &QPushButton::clicked, this, [step] { step(1); });
    connect(DownButton, &QPushButton::clicked, this, [step] { step(-1); });
    // textEdited fires on each typed change and editingFinished on Return or loss of focus, so a
    // listener such as UpdateLength can run several times for one edit.
    connect(Edit, &QLineEdit::textEdited, this, &TTimeStampEdit::changed);
    connect(Edit, &QLineEdit::editingFinished, this, &TTimeStampEdit::changed);
}

double TTimeStampEdit::Seconds() const
{
    // Parses the masked text through TDRVClassHelper::GetResultingTimeMS.
    return TDRVClassHelper::GetResultingTimeMS(Edit->text());
}

void TTimeStampEdit::SetSeconds(double ASeconds)
{
    // Formats with TDRVClassHelper::TimeStampToStr. The text is set from code, so no changed
    // signal is emitted.
    Edit->setText(TDRVClassHelper::TimeStampToStr(ASeconds));
}

// The base frame translated itself before the dialog's controls existed: they get their
// names, then the language file's texts, and the header shows the translated caption.
static void NameAndTranslate(TUIBaseForm& AForm, std::initializer_list<std::pair<QObject*, const char*>> ANames)
{
    for (const auto& [object, name] : ANames)
        object->setObjectName(QLatin1String(name));
    // Without the global object or its translation engine, the controls keep the English given in
    // the constructors.
    if (VLKGlobal && VLKGlobal->TM())
        VLKGlobal->TM()->Translate(&AForm);
    // Runs after the translation, so the header shows the translated window title.
    AForm.ToolNameLabel()->setText(AForm.windowTitle());
}

// A caption set when the dialog opens, also on its header.
static void SetDialogCaption(TUIBaseForm& AForm, const QString& ACaption)
{
    AForm.SetCaption(ACaption);
    AForm.ToolNameLabel()->setText(ACaption);
}

// FTotalLength is the source's length in seconds; UpdateLength checks both the offsets and the
// track's length against it.
TAddEditTSForm::TAddEditTSForm(double ATotalLength, QWidget* AParent)
    : TUIBaseForm(QStringLiteral("AddEditTSForm"), AParent, false), FTotalLength(ATotalLength)
{
    auto* grid = new QGridLayout(EmbedPanel());
    StartMaskEdit = new TTimeStampEdit(this);
    EndMaskEdit = new TTimeStampEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("Start offset"), this), 0, 0);
    grid->addWidget(StartMaskEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("End offset"), this), 1, 0);
    grid->addWidget(EndMaskEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("(mmmm:ss.ms)"), this), 2, 1);
    ResLengthLabel = new QLabel(this);
    grid->addWidget(ResLengthLabel, 3, 0, 1, 2);
    // Hidden until UpdateLength finds a track that does not fit.
    ErrorLabel = new QLabel(QStringLiteral("The total length is longer than the files length"), this);
    ErrorLabel->setStyleSheet(QStringLiteral("color: red"));
    ErrorLabel->setVisible(false);
    grid->addWidget(ErrorLabel, 4, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, ButtonStrip());
    // Kept so that UpdateLength can disable OK while the track is too long.
    OKButton = buttons->button(QDialogButtonBox::Ok);
    (new QHBoxLayout(ButtonStrip()))->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every change of either offset re-checks the track and updates the length label.
    for (TTimeStampEdit* e : { StartMaskEdit, EndMaskEdit })
        connect(e, &TTimeStampEdit::changed, this, &TAddEditTSForm::UpdateLength);
    // Runs last, once every named control exists.
    NameAndTranslate(*this, { { StartMaskEdit, "StartMaskEdit" }, { EndMaskEdit, "EndMaskEdit" },
                                { ResLengthLabel, "ResLengthLabel" }, { ErrorLabel, "ErrorLabel" } });
}

// An end before the start is moved up to it; the label shows the length between them.
static void ShowLength(TTimeStampEdit& AStart, TTimeStampEdit& AEnd, QLabel& ALabel, double& AStartSeconds, double& AEndSeconds)
{
    AStartSeconds = AStart.Seconds();
    AEndSeconds = AEnd.Seconds();
    if (AEndSeconds < AStartSeconds) {
        // The text is copied rather than the seconds, so both edits show the same characters. Text
        // set from code emits no changed signal, so UpdateLength is not entered again.
        AEnd.Edit->setText(AStart.Edit->text());
        // The caller also sees the moved end, so its check uses a track from start to start, of
        // length 0.
        AEndSeconds = AStartSeconds;
    }
    ALabel.setText(MiscText(48, "Length:") + QLatin1Char(' ') + TDRVClassHelper::TimeStampToStr(AEndSeconds - AStartSeconds));
}

void TAddEditTSForm::UpdateLength()
{
    double start = 0;
    double end = 0;
    ShowLength(*StartMaskEdit, *EndMaskEdit, *ResLengthLabel, start, end);
    // A track that ends after the source would silently give no file.
    const bool tooLong = ms(end - start) > ms(FTotalLength) || ms(end) > ms(FTotalLength);
    // Both whole-ms checks must pass. With a 200 s source, 150 s to 210 s lasts only 60 s but ends
    // at 210000 ms > 200000 ms, so the error shows and OK is disabled. An end of 200.0004 s rounds
    // to 200000 ms and still fits.
    ErrorLabel->setVisible(tooLong);
    OKButton->setEnabled(!tooLong);
}

TVLKTimeStamp TAddEditTSForm::AddTimestamp(QWidget* AParent, double ATotalLength)
{
    // A modal dialog on the stack; its edits are read after exec returns, before the dialog is
    // destroyed.
    TAddEditTSForm form(ATotalLength, AParent);
    SetDialogCaption(form, MiscText(49, "Add track"));
    // Run once before exec, so the label and the OK state match the starting values, both 0.
    form.UpdateLength();
    // Stays unset (IsSet false) when the dialog is cancelled, which the AddTimeStamp hook tests.
    TVLKTimeStamp result;
    if (form.exec() == QDialog::Accepted)
        result = { form.StartMaskEdit->Seconds(), form.EndMaskEdit->Seconds(), true };
    return result;
}

TVLKTimeStamp TAddEditTSForm::EditTimestamp(QWidget* AParent, const TVLKTimeStamp& AInput, double ATotalLength)
{
    TAddEditTSForm form(ATotalLength, AParent);
    SetDialogCaption(form, MiscText(47, "Edit track"));
    // The offsets are filled in before UpdateLength. An input whose end lies before its start
    // opens with the end moved up to the start.
    form.StartMaskEdit->SetSeconds(AInput.StartOffset);
    form.EndMaskEdit->SetSeconds(AInput.EndOffset);
    form.UpdateLength();
    TVLKTimeStamp result;
    if (form.exec() == QDialog::Accepted)
        result = { form.StartMaskEdit->Seconds(), form.EndMaskEdit->Seconds(), true };
    return result;
}

// FFolder is the folder of the source file, or empty when there is none; the CUE browse dialog
// starts there.
TVLKAddItemsForm::TVLKAddItemsForm(const QString& AFilename, double ATotalLength, QWidget* AParent)
    : TUIBaseForm(QStringLiteral("VLKAddItemsForm"), AParent, false)
    , FFolder(AFilename.isEmpty() ? QString() : QFileInfo(AFilename).absolutePath())
    , FTotalLength(ATotalLength)
{
    SetCaption(QStringLiteral("Add Tracks"));
    auto* grid = new QGridLayout(EmbedPanel());
    CUERadioButton = new QRadioButton(QStringLiteral("Create track parts from CUE file"), this);
    CUEEdit = new QLineEdit(this);
    CUEEdit->setReadOnly(true);
    SelectCueAction = new QAction(QStringLiteral("Browse..."), this);
    BrowseButton = new QPushButton(this);
    PartsRadioButton = new QRadioButton(QStringLiteral("Create tracks of equal lengths"), this);
    PartsDRVSpinEditXP = new QSpinBox(this);
    // The spin box takes counts of either sign. Refusal turns away those below 1 and those above
    // the source's whole seconds.
    PartsDRVSpinEditXP->setRange(-999999, 999999);
    // Starts at 2. Changing it also checks the parts option through the connection below.
    PartsDRVSpinEditXP->setValue(2);
    SecsRadioButton = new QRadioButton(QStringLiteral("Create tracks of same lengths  (mmmm:ss.ms)"), this);
    TimeMaskEdit = new TTimeStampEdit(this);
    SingleTrackRadioButton = new QRadioButton(QStringLiteral("Add single track (mmmm:ss.ms)"), this);
    // The single-track option is the one checked when the dialog opens.
    SingleTrackRadioButton->setChecked(true);
    StartMaskEdit = new TTimeStampEdit(this);
    EndMaskEdit = new TTimeStampEdit(this);
    ResLengthLabel = new QLabel(this);
    int row = 1;
    grid->addWidget(CUERadioButton, row++, 0, 1, 3);
    grid->addWidget(CUEEdit, row, 0, 1, 2);
    grid->addWidget(BrowseButton, row++, 2);
    grid->addWidget(PartsRadioButton, row++, 0, 1, 3);
    grid->addWidget(PartsDRVSpinEditXP, row, 0);
    grid->addWidget(new QLabel(QStringLiteral("parts"), this), row++, 1);
    grid->addWidget(SecsRadioButton, row++, 0, 1, 3);
    grid->addWidget(TimeMaskEdit, row++, 0, 1, 2);
    grid->addWidget(SingleTrackRadioButton, row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Start offset"), this), row, 0);
    grid->addWidget(StartMaskEdit, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("End offset"), this), row, 0);
    grid->addWidget(EndMaskEdit, row++, 1, 1, 2);
    grid->addWidget(ResLengthLabel, row++, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, ButtonStrip());
    (new QHBoxLayout(ButtonStrip()))->addWidget(buttons);
    // Wired to the overridden accept, not to QDialog's, so that Refusal can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TVLKAddItemsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Editing an option's value selects that option, so Result reports the mode whose value was
    // last touched.
    connect(PartsDRVSpinEditXP, &QSpinBox::valueChanged, PartsRadioButton, [this] { PartsRadioButton->setChecked(true); });
    connect(TimeMaskEdit, &TTimeStampEdit::changed, SecsRadioButton, [this] { SecsRadioButton->setChecked(true); });
    // Only the single-track edits feed the length label.
    for (TTimeStampEdit* e : { StartMaskEdit, EndMaskEdit })
        connect(e, &TTimeStampEdit::changed, this, &TVLKAddItemsForm::UpdateLength);
    FollowAction(BrowseButton, SelectCueAction);
    // A cancelled file dialog leaves the edit and the checked option as they were. A chosen file
    // fills the read-only edit and selects the CUE option.
    connect(SelectCueAction, &QAction::triggered, this, [this] {
        vlk::ui::FileDialogRequest request;
        request.kind = vlk::ui::FileDialogKind::OpenFile;
        request.parent = this;
        request.directory = FFolder;
        request.filter = QStringLiteral("CUE files (*.cue)");
        const QStringList chosen = vlk::ui::ShowFileDialog(request);
        if (chosen.isEmpty())
            return;
        CUEEdit->setText(chosen.first());
        CUERadioButton->setChecked(true);
    });
    NameAndTranslate(*this, { { CUERadioButton, "CUERadioButton" }, { CUEEdit, "CUEEdit" },
                                { SelectCueAction, "SelectCueAction" }, { PartsRadioButton, "PartsRadioButton" },
                                { PartsDRVSpinEditXP, "PartsDRVSpinEditXP" }, { SecsRadioButton, "SecsRadioButton" },
                                { TimeMaskEdit, "TimeMaskEdit" }, { SingleTrackRadioButton, "SingleTrackRadioButton" },
                                { StartMaskEdit, "StartMaskEdit" }, { EndMaskEdit, "EndMaskEdit" },
                                { ResLengthLabel, "ResLengthLabel" } });
    // The header shows the source's length, formatted by TDRVClassHelper::FormatTime.
    HeaderInfoLabel()->setText(
        MiscText(57, "Length of the source file:") + QLatin1Char(' ') + TDRVClassHelper::FormatTime(ATotalLength, false));
}

void TVLKAddItemsForm::UpdateLength()
{
    double start = 0;
    double end = 0;
    // start and end are not used here. The call is made for ShowLength's moving of the end and for
    // its label text.
    ShowLength(*StartMaskEdit, *EndMaskEdit, *ResLengthLabel, start, end);
}

QString TVLKAddItemsForm::Refusal() const
{
    // All three checks below give this same message.
    const QString beyond = MiscText(56, "The time lies beyond the end of the file.");
    // The CUE option matches none of these branches and is never refused here; a sheet that cannot
    // be used shows its reason in the AddTracks hook.
    if (PartsRadioButton->isChecked()) {
        const int parts = PartsDRVSpinEditXP->value();
        // The count is limited by the source's whole seconds. A 100.7 s source allows 1 to 100
        // parts, so 0 or 101 is refused.
        if (parts < 1 || parts > qint64(std::trunc(FTotalLength)))
            return beyond;
    } else if (SecsRadioButton->isChecked()) {
        const double len = TimeMaskEdit->Seconds();
        // The length must be at least 1 ms after rounding and no longer than the source, so
        // 0000:00.000 is refused.
        if (ms(len) <= 0 || ms(len) > ms(FTotalLength))
            return beyond;
    } else if (SingleTrackRadioButton->isChecked()) {
        // The same two limits as in TAddEditTSForm::UpdateLength: both the track's length and its
        // end must lie within the source.
        const double start = StartMaskEdit->Seconds();
        const double end = EndMaskEdit->Seconds();
        // A track beyond the end of the source would give no file at all.
        if (ms(end - start) > ms(FTotalLength) || ms(end) > ms(FTotalLength))
            return beyond;
    }
    // An empty string means the values can be used.
    return {};
}

void TVLKAddItemsForm::accept()
{
    // Runs first, so an end before the start is moved up to it before Refusal reads the offsets.
    UpdateLength();
    const QString refusal = Refusal();
    if (!refusal.isEmpty()) {
        // After the message the dialog stays open, with the values as they were entered.
        vlk::ui::ShowMessageBox(this, windowTitle(), refusal, QMessageBox::Critical);
        return;
    }
    QDialog::accept();
}

TSplitAddResult TVLKAddItemsForm::Result() const
{
    // Every field is filled whatever the mode, but StartOfs and EndOfs only for the single track.
    // The hook reads only the fields of the chosen mode.
    TSplitAddResult result;
    result.CUEFile = CUEEdit->text();
    result.NumberParts = PartsDRVSpinEditXP->value();
    result.NumberOfSeconds = TimeMaskEdit->Seconds();
    if (CUERadioButton->isChecked())
        result.AddItemsMode = samCUE;
    else if (PartsRadioButton->isChecked())
        result.AddItemsMode = samParts;
    else if (SecsRadioButton->isChecked())
        result.AddItemsMode = samSecs;
    else if (SingleTrackRadioButton->isChecked()) {
        result.AddItemsMode = samSingle;
        result.StartOfs = StartMaskEdit->Seconds();
        result.EndOfs = EndMaskEdit->Seconds();
    }
    // Set here because a default TSplitAddResult counts as cancelled.
    result.Cancelled = false;
    return result;
}

TSplitAddResult TVLKAddItemsForm::AddItems(QWidget* AParent, const QString& AFilename, double ATotalLength)
{
    TVLKAddItemsForm form(AFilename, ATotalLength, AParent);
    // A dialog that was not accepted gives the default result: Cancelled true and mode
    // samUndefined.
    if (form.exec() != QDialog::Accepted)
        return {};
    return form.Result();
}

void InstallTrackDialogHooks()
{
    TMainFormHooks& hooks = MainFormHooks();
    // Like the two hooks below, it does nothing when the widget is not a TVLKMainForm.
    hooks.AddTracks = [](QWidget* AWindow) {
        auto* form = qobject_cast<TVLKMainForm*>(AWindow);
        if (!form)
            return;
        // The dialog gets the window's source file and length; that length bounds every check in
        // it.
        const TSplitAddResult r = TVLKAddItemsForm::AddItems(form, form->SourceFilename(), form->TotalLength());
        if (r.Cancelled)
            return;
        TTagEditorFrame& grid = *form->TagEditorFrame();
        switch (r.AddItemsMode) {
        // The sheet is read against the window's source file. On failure its reason is shown, and
        // LoadCUEFile leaves the list unchanged.
        case samCUE:
            // A sheet that cannot be used is said as opening it from the main window says it.
            if (QString reason; !LoadCUEFile(grid, r.CUEFile, form->SourceFilename(), &reason))
                vlk::ui::ShowMessageBox(form, form->windowTitle(), reason, QMessageBox::Critical);
            break;
        case samParts:
            // Replaces the list with NumberParts rows spanning the whole source.
            AddEqualParts(grid, r.NumberParts, form->TotalLength());
            break;
        case samSecs:
            // Appends rows of NumberOfSeconds each to whatever the list already holds.
            AddPartsBySeconds(grid, r.NumberOfSeconds, form->TotalLength());
            break;
        case samSingle:
            // Adds one row from the two offsets through the frame's AddSplitItemWithMS.
            grid.AddSplitItemWithMS(r.StartOfs, r.EndOfs);
            break;
        case samUndefined:
            break;
        }
        // Recomputes the actions that depend on the rows, such as Split, after any of the modes.
        form->UpdateActionStates();
    };
    hooks.AddTimeStamp = [](QWidget* AWindow) {
        auto* form = qobject_cast<TVLKMainForm*>(AWindow);
        if (!form)
            return;
        // Cancelling gives an unset stamp, and nothing is added.
        const TVLKTimeStamp stamp = TAddEditTSForm::AddTimestamp(form, form->TotalLength());
        if (!stamp.IsSet)
            return;
        form->TagEditorFrame()->AddSplitItemWithMS(stamp.StartOffset, stamp.EndOffset);
        form->UpdateActionStates();
    };
    hooks.EditTrack = [](QWidget* AWindow, int ARow) {
        auto* form = qobject_cast<TVLKMainForm*>(AWindow);
        // A negative row means no selection (FirstSelectedRow gives -1), so no dialog opens.
        if (!form || ARow < 0)
            return;
        TTagEditorFrame& grid = *form->TagEditorFrame();
        TVLKTimeStamp input;
        // The dialog opens on the row's current start and end.
        input.StartOffset = grid.GetContentDouble(QStringLiteral("cn_startofs"), ARow);
        input.EndOffset = grid.GetContentDouble(QStringLiteral("cn_endofs"), ARow);
        const TVLKTimeStamp stamp = TAddEditTSForm::EditTimestamp(form, input, form->TotalLength());
        if (!stamp.IsSet)
            return;
        grid.SetContent(QStringLiteral("cn_startofs"), stamp.StartOffset, ARow);
        grid.SetContent(QStringLiteral("cn_endofs"), stamp.EndOffset, ARow);
        // The length column is derived from the new offsets: a track from 12.5 s to 40 s stores
        // 27.5 s.
        grid.SetContent(QStringLiteral("cn_lengthd"), stamp.EndOffset - stamp.StartOffset, ARow);
        // Redrawn so that the waveform shows the track's new bounds.
        form->DrawWaveform();
        form->UpdateActionStates();
    };
}
