/*
 * Builds the settings dialogs for MP3, Musepack, Ogg Vorbis, FLAC, WavPack and AAC/MP4/M4A
 * encoding on one shared frame, and routes the main window's encoder-options action to them. Each
 * format's static entry point builds its form on the stack, copies the record into the controls
 * with LoadSettings, and runs the form modally through StoreOnOK, which copies the controls back
 * with StoreSettings only when the user accepts. Helpers in the anonymous namespace build the
 * shared pieces: the options group with one list and a custom-parameter line, and the
 * normalization group, whose flags they map to check and radio buttons. EditEncoderSettings picks
 * the dialog and the record by encoder mode, and InstallEncoderSettingsHooks connects it to the
 * window's currently selected mode.
 */
#include "app/EncoderSettingsDialogs.h"

#include "app/AppTexts.h"
#include "app/MainFormHooks.h"
#include "app/MainFormSettings.h"
#include "app/VLKMainForm.h"
#include "foundation/ACTranslationEngine.h"
#include "uikit/ElidedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using vlk::app::MiscText;

namespace {

// Items are added in the given order, so an item's index is its position in AItems; the Load/Store
// methods exchange exactly that index with the records.
QComboBox* makeList(QWidget* AParent, const char* AName, const QStringList& AItems)
{
    auto* combo = new QComboBox(AParent);
    combo->setObjectName(QString::fromLatin1(AName));
    combo->addItems(AItems);
    return combo;
}

QLineEdit* makeEdit(QWidget* AParent, const char* AName)
{
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(QString::fromLatin1(AName));
    return edit;
}

// The caption is used as written, so any spaces padding it stay in the group's title.
QGroupBox* makeGroup(QWidget* AParent, const char* ACaption)
{
    return new QGroupBox(QString::fromLatin1(ACaption), AParent);
}

// The group below the encoder options; AWithChoice adds the track and album buttons.
TNormalizationGroup makeNormalization(QWidget* AParent, QVBoxLayout& ALayout, bool AWithChoice)
{
    // Without AWithChoice the two radio-button pointers stay null, so only loadNormalization,
    // which checks for that, may be used on such a group; storeNormalization and
    // enableNormalizationChoice need a group built with the choice.
    TNormalizationGroup g;
    g.Group = makeGroup(AParent, " Normalization ");
    g.Group->setObjectName(QStringLiteral("NormalizationGroupBox"));
    auto* box = new QVBoxLayout(g.Group);
    g.UseNormCheckBox = new QCheckBox(QStringLiteral("Use normalization"), g.Group);
    g.UseNormCheckBox->setObjectName(QStringLiteral("UseNormCheckBox"));
    box->addWidget(g.UseNormCheckBox);
    // Both buttons have g.Group as their parent, which makes them mutually exclusive.
    if (AWithChoice) {
        g.TrackNormRadioButton = new QRadioButton(QStringLiteral("Track normalization"), g.Group);
        g.TrackNormRadioButton->setObjectName(QStringLiteral("TrackNormRadioButton"));
        g.AlbumNormRadioButton = new QRadioButton(QStringLiteral("Album normalization"), g.Group);
        g.AlbumNormRadioButton->setObjectName(QStringLiteral("AlbumNormRadioButton"));
        box->addWidget(g.TrackNormRadioButton);
        box->addWidget(g.AlbumNormRadioButton);
    }
    ALayout.addWidget(g.Group);
    return g;
}

// The track and album flags count only with normalization on; otherwise both buttons come up
// unchecked. With both flags set, album wins: the buttons exclude each other.
void loadNormalization(TNormalizationGroup& AGroup, bool AUse, bool ATrack, bool AAlbum)
{
    // Example: with AUse on and both ATrack and AAlbum off, neither button is checked, and the
    // user must pick one.
    AGroup.UseNormCheckBox->setChecked(AUse);
    if (!AGroup.TrackNormRadioButton)
        return;
    // An exclusive button cannot be unchecked by setChecked(false).
    AGroup.TrackNormRadioButton->setAutoExclusive(false);
    AGroup.AlbumNormRadioButton->setAutoExclusive(false);
    AGroup.TrackNormRadioButton->setChecked(AUse && ATrack && !AAlbum);
    AGroup.AlbumNormRadioButton->setChecked(AUse && AAlbum);
    // Exclusivity comes back only after both states are set, so a user click switches between the
    // two buttons as usual.
    AGroup.TrackNormRadioButton->setAutoExclusive(true);
    AGroup.AlbumNormRadioButton->setAutoExclusive(true);
}

void storeNormalization(const TNormalizationGroup& AGroup, bool& AUse, bool& ATrack, bool& AAlbum)
{
    // The buttons are copied as they stand. With normalization off they are only disabled, not
    // unchecked, so a button the user checked earlier still stores its flag as true.
    AUse = AGroup.UseNormCheckBox->isChecked();
    ATrack = AGroup.TrackNormRadioButton->isChecked();
    AAlbum = AGroup.AlbumNormRadioButton->isChecked();
}

void enableNormalizationChoice(const TNormalizationGroup& AGroup)
{
    // This runs from the forms' UpdateUI, which is connected to the check box's clicks, so the
    // choice follows the box whenever the user toggles it.
    const bool on = AGroup.UseNormCheckBox->isChecked();
    AGroup.TrackNormRadioButton->setEnabled(on);
    AGroup.AlbumNormRadioButton->setEnabled(on);
}

// Only the height changes. Callers pass a height smaller than their constructor's size, which
// removes the space the hidden group took up.
void hideNormalization(TEncoderSettingsForm& AForm, const TNormalizationGroup& AGroup, int AClientHeight)
{
    AGroup.Group->setVisible(false);
    AForm.resize(AForm.width(), AClientHeight);
}

// The options group of the dialogs that offer one list and a line of custom parameters; answers
// the panel's layout, for the groups below it.
QVBoxLayout* makeListGroup(QWidget* AForm, QWidget* APanel, const char* ACaption, const char* AListName,
    const QString& AListLabel, const QStringList& AItems, const char* AEditName, const QString& AEditLabel,
    QComboBox*& AList, QLineEdit*& AEdit)
{
    // The list's label is added only when it is non-empty: MPC, Ogg and WavPack pass none, while
    // FLAC and AAC pass one. The options group is created with AForm as its parent and is
    // reparented into APanel when the root layout takes it.
    auto* root = new QVBoxLayout(APanel);
    QGroupBox* options = makeGroup(AForm, ACaption);
    auto* box = new QVBoxLayout(options);
    AList = makeList(options, AListName, AItems);
    AEdit = makeEdit(options, AEditName);
    if (!AListLabel.isEmpty())
        box->addWidget(new QLabel(AListLabel, options));
    box->addWidget(AList);
    box->addWidget(new QLabel(AEditLabel, options));
    box->addWidget(AEdit);
    root->addWidget(options);
    return root;
}

} // namespace

// The base form gets AName, and SetCaption, ToolNameLabel and HeaderInfoLabel all show ACaption or
// AHeaderText. Derived forms that translate or replace these texts do so after this runs.
TEncoderSettingsForm::TEncoderSettingsForm(const QString& AName, const QString& ACaption,
    const QString& AHeaderText, QSize AClientSize, QWidget* AParent)
    : TUIBaseForm(AName, AParent, false)
{
    SetCaption(ACaption);
    ToolNameLabel()->setText(ACaption);
    HeaderInfoLabel()->setText(AHeaderText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, ButtonStrip());
    OKButton = buttons->button(QDialogButtonBox::Ok);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Being the default button, OK is what Enter activates.
    OKButton->setDefault(true);
    CancelButton = buttons->button(QDialogButtonBox::Cancel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    (new QHBoxLayout(ButtonStrip()))->addWidget(buttons);
    // accepted and rejected end exec with Accepted or Rejected, which is the result StoreOnOK
    // tests.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(AClientSize);
}

// ---- MP3

TMP3SettingsForm::TMP3SettingsForm(QWidget* AParent)
    : TEncoderSettingsForm(QStringLiteral("MP3SettingsForm"), QStringLiteral("MP3 Encoding Options"),
        QStringLiteral("Configure the options for MP3 encoding"), QSize(432, 439), AParent)
{
    // CBR, VBR and Custom share the options group as their parent, so checking one unchecks the
    // other two.
    auto* root = new QVBoxLayout(EmbedPanel());
    QGroupBox* options = makeGroup(this, " Encoder options  ");
    auto* grid = new QGridLayout(options);
    CBRRadioButton = new QRadioButton(QStringLiteral("Constant bitrate"), options);
    CBRRadioButton->setObjectName(QStringLiteral("CBRRadioButton"));
    CBRComboBox = makeList(options, "CBRComboBox",
        { QStringLiteral("96 kbps"), QStringLiteral("128 kbps"), QStringLiteral("160 kbps"),
            QStringLiteral("192 kbps"), QStringLiteral("256 kbps"), QStringLiteral("320 kbps") });
    VBRRadioButton = new QRadioButton(QStringLiteral("Variable bitrate"), options);
    VBRRadioButton->setObjectName(QStringLiteral("VBRRadioButton"));
    VBRComboBox = makeList(options, "VBRComboBox",
        { QStringLiteral("96-128 kbps"), QStringLiteral("128-160 kbps"), QStringLiteral("160-192 kbps"),
            QStringLiteral("192-256 kbps"), QStringLiteral("256-320 kbps") });
    CustomRadioButton = new QRadioButton(QStringLiteral("Custom parameters"), options);
    CustomRadioButton->setObjectName(QStringLiteral("CustomRadioButton"));
    CustomParamsEdit = makeEdit(options, "CustomParamsEdit");
    grid->addWidget(CBRRadioButton, 0, 0);
    grid->addWidget(CBRComboBox, 0, 1);
    grid->addWidget(VBRRadioButton, 1, 0);
    grid->addWidget(VBRComboBox, 1, 1);
    grid->addWidget(CustomRadioButton, 2, 0, 1, 2);
    grid->addWidget(CustomParamsEdit, 3, 0, 1, 2);
    root->addWidget(options);
    Normalization = makeNormalization(this, *root, true);
    root->addStretch(1);
    // Only user clicks reach UpdateUI, because setChecked does not emit clicked. This is why
    // LoadSettings calls UpdateUI itself.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*> {
             CBRRadioButton, VBRRadioButton, CustomRadioButton, Normalization.UseNormCheckBox })
        connect(b, &QAbstractButton::clicked, this, &TMP3SettingsForm::UpdateUI);
    TranslateControls();
}

bool TMP3SettingsForm::MP3Settings(QWidget* AParent, TMP3EncodeParams& ASettings, bool AShowNormalize)
{
    // The form lives only for this call. The function answers true only when the dialog was
    // accepted, and only then has ASettings changed.
    TMP3SettingsForm form(AParent);
    form.LoadSettings(ASettings, AShowNormalize);
    return StoreOnOK(form, ASettings);
}

void TMP3SettingsForm::LoadSettings(const TMP3EncodeParams& ASettings, bool AShowNormalize)
{
    // CBR or VBR is chosen first. Custom parameters that are not empty then check Custom, and
    // exclusivity clears the other choice, so custom parameters win over EncodeInCBR.
    CBRRadioButton->setChecked(ASettings.EncodeInCBR);
    VBRRadioButton->setChecked(!ASettings.EncodeInCBR);
    // CBRPreset and VBRPreset are positions in the lists built by the constructor, for example 1
    // for "128 kbps".
    CBRComboBox->setCurrentIndex(ASettings.CBRPreset);
    VBRComboBox->setCurrentIndex(ASettings.VBRPreset);
    if (!ASettings.CustomLameParams.isEmpty()) {
        CustomRadioButton->setChecked(true);
        CustomParamsEdit->setText(ASettings.CustomLameParams);
    }
    loadNormalization(
        Normalization, ASettings.UseMP3Gain, ASettings.UseMP3TrackGain, ASettings.UseMP3AlbumGain);
    if (!AShowNormalize)
        hideNormalization(*this, Normalization, 324);
    // Needed because the setChecked calls above do not emit clicked, so otherwise no list would be
    // enabled or disabled to match.
    UpdateUI();
}

void TMP3SettingsForm::StoreSettings(TMP3EncodeParams& ASettings) const
{
    // With Custom checked, CBR is not, so EncodeInCBR is stored as false. On reload VBR is checked
    // first and then Custom overrides it, because the stored parameters are not empty.
    ASettings.EncodeInCBR = CBRRadioButton->isChecked();
    // Both presets are stored even while their list is disabled, so a preset that was not used
    // keeps its last position.
    ASettings.CBRPreset = CBRComboBox->currentIndex();
    ASettings.VBRPreset = VBRComboBox->currentIndex();
    storeNormalization(
        Normalization, ASettings.UseMP3Gain, ASettings.UseMP3TrackGain, ASettings.UseMP3AlbumGain);
    // Example: Custom with "  -V 2 " stores "-V 2". Any other choice stores an empty string, which
    // LoadSettings reads as "not custom". Custom text that is all spaces therefore also comes back
    // as "not custom".
    ASettings.CustomLameParams
        = CustomRadioButton->isChecked() ? CustomParamsEdit->text().trimmed() : QString();
}

void TMP3SettingsForm::UpdateUI()
{
    // Each input is usable only while its own radio button is checked.
    CBRComboBox->setEnabled(CBRRadioButton->isChecked());
    VBRComboBox->setEnabled(VBRRadioButton->isChecked());
    CustomParamsEdit->setEnabled(CustomRadioButton->isChecked());
    enableNormalizationChoice(Normalization);
}

// ---- Musepack

TMPCSettingsForm::TMPCSettingsForm(QWidget* AParent)
    : TEncoderSettingsForm(QStringLiteral("MPCSettingsForm"), QStringLiteral("MPC Encoding Options"),
        QStringLiteral("Configure the options for MPC encoding"), QSize(383, 254), AParent)
{
    // Musepack has no normalization. The list's positions 0 to 4 are the record's Quality values.
    auto* root = makeListGroup(this, EmbedPanel(), " Encoder options ", "QualityComboBox", QString(),
        { QStringLiteral("Low/Medium (~90 kbps)"), QStringLiteral("Medium (~130 kbps)"),
            QStringLiteral("High (~180 kbps)"), QStringLiteral("Excellent (~210 kbps)"),
            QStringLiteral("Insane (~240 kbps)") },
        "CustomParamsEdit", QStringLiteral("Custom parameters:"), QualityComboBox, CustomParamsEdit);
    root->addStretch(1);
    TranslateControls();
}

bool TMPCSettingsForm::MPCSettings(QWidget* AParent, TMPCEncodeParams& ASettings)
{
    TMPCSettingsForm form(AParent);
    form.LoadSettings(ASettings);
    return StoreOnOK(form, ASettings);
}

void TMPCSettingsForm::LoadSettings(const TMPCEncodeParams& ASettings)
{
    QualityComboBox->setCurrentIndex(ASettings.Quality);
    CustomParamsEdit->setText(ASettings.CustomString);
}

void TMPCSettingsForm::StoreSettings(TMPCEncodeParams& ASettings) const
{
    ASettings.Quality = QualityComboBox->currentIndex();
    // The text is stored untrimmed, unlike the MP3 custom parameters.
    ASettings.CustomString = CustomParamsEdit->text();
}

// ---- Ogg Vorbis

TOggSettingsForm::TOggSettingsForm(QWidget* AParent)
    : TEncoderSettingsForm(QStringLiteral("OggSettingsForm"), QStringLiteral("Ogg Vorbis Encoding Options"),
        QStringLiteral("Configure the options for Ogg Vorbis encoding"), QSize(432, 378), AParent)
{
    // There are eleven items, and position n shows quality n, so OggQuality ranges from 0 to 10.
    auto* root = makeListGroup(this, EmbedPanel(), " Encoder settings ", "QualityComboBox", QString(),
        { QStringLiteral("0 (~64 kbps (64-80 kbps))"), QStringLiteral("1 (~80 kbps (80-96 kbps))"),
            QStringLiteral("2 (~96 kbps (96-112 kbps))"), QStringLiteral("3 (~112 kbps (112-128 kbps))"),
            QStringLiteral("4 (~128 kbps (128-160 kbps))"), QStringLiteral("5 (~160 kbps (160-192 kbps))"),
            QStringLiteral("6 (~192 kbps (192-224 kbps))"), QStringLiteral("7 (~224 kbps (224-256 kbps))"),
            QStringLiteral("8 (~256 kbps (256-320 kbps))"), QStringLiteral("9 (~320 kbps (320-500 kbps))"),
            QStringLiteral("10 (~500 kbps (500-1000 kbps))") },
        "CustomParamsEdit", QStringLiteral("Custom parameters:"), QualityComboBox, CustomParamsEdit);
    Normalization = makeNormalization(this, *root, true);
    root->addStretch(1);
    // Only the check box needs a handler: it enables the track and album buttons, and those two
    // buttons change nothing else.
    connect(Normalization.UseNormCheckBox, &QAbstractButton::clicked, this, &TOggSettingsForm::UpdateUI);
    TranslateControls();
}

bool TOggSettingsForm::OggSettings(QWidget* AParent, TOggEncodeParams& ASettings, bool AShowNormalize)
{
    TOggSettingsForm form(AParent);
    form.LoadSettings(ASettings, AShowNormalize);
    return StoreOnOK(form, ASettings);
}

void TOggSettingsForm::LoadSettings(const TOggEncodeParams& ASettings, bool AShowNormalize)
{
    QualityComboBox->setCurrentIndex(ASettings.OggQuality);
    CustomParamsEdit->setText(ASettings.CustomString);
    loadNormalization(
        Normalization, ASettings.UseVorbisGain, ASettings.UseVorbisTrackGain, ASettings.UseVorbisAlbumGain);
    if (!AShowNormalize)
        hideNormalization(*this, Normalization, 250);
    UpdateUI();
}

void TOggSettingsForm::StoreSettings(TOggEncodeParams& ASettings) const
{
    ASettings.OggQuality = QualityComboBox->currentIndex();
    storeNormalization(
        Normalization, ASettings.UseVorbisGain, ASettings.UseVorbisTrackGain, ASettings.UseVorbisAlbumGain);
    ASettings.CustomString = CustomParamsEdit->text();
}

void TOggSettingsForm::UpdateUI()
{
    enableNormalizationChoice(Normalization);
}

// ---- FLAC

TFLACSettingsForm::TFLACSettingsForm(QWidget* AParent)
    : TEncoderSettingsForm(QStringLiteral("FLACSettingsForm"), QStringLiteral("FLAC Encoding Options"),
        QStringLiteral("Configure the options for FLAC encoding"), QSize(417, 339), AParent)
{
    // Nine compression levels: position n is level n, from 0 to 8.
    auto* root = makeListGroup(this, EmbedPanel(), " Encoder options ", "QualityComboBox",
        QStringLiteral("Compression"),
        { QStringLiteral("0 (Low)"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4 (Medium)"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
            QStringLiteral("8 (High)") },
        "CustomEdit", QStringLiteral("Custom parameters"), QualityComboBox, CustomEdit);
    // FLAC's group has only the check box. That is why this form has no UpdateUI and no
    // connection.
    Normalization = makeNormalization(this, *root, false);
    root->addStretch(1);
    TranslateControls();
}

bool TFLACSettingsForm::FLACSettings(QWidget* AParent, TFLACEncodeParams& ASettings, bool AShowNormalize)
{
    TFLACSettingsForm form(AParent);
    form.LoadSettings(ASettings, AShowNormalize);
    return StoreOnOK(form, ASettings);
}

void TFLACSettingsForm::LoadSettings(const TFLACEncodeParams& ASettings, bool AShowNormalize)
{
    CustomEdit->setText(ASettings.CustomString);
    QualityComboBox->setCurrentIndex(ASettings.FLACCompression);
    // The check box is set directly, because loadNormalization would add nothing for a group
    // without track and album buttons.
    Normalization.UseNormCheckBox->setChecked(ASettings.UseFLACGain);
    if (!AShowNormalize)
        hideNormalization(*this, Normalization, 248);
}

void TFLACSettingsForm::StoreSettings(TFLACEncodeParams& ASettings) const
{
    ASettings.FLACCompression = QualityComboBox->currentIndex();
    ASettings.UseFLACGain = Normalization.UseNormCheckBox->isChecked();
    ASettings.CustomString = CustomEdit->text();
}

// ---- WavPack

TWAVPackSettingsForm::TWAVPackSettingsForm(QWidget* AParent)
    : TEncoderSettingsForm(QStringLiteral("WAVPackSettingsForm"), QStringLiteral("WavPack Encoding Options"),
        QStringLiteral("Configure the options for WavPack encoding"), QSize(415, 367), AParent)
{
    // Two items: position 0 is fast mode and position 1 is high quality.
    auto* root = makeListGroup(this, EmbedPanel(), " Encoder options ", "QualityComboBox", QString(),
        { QStringLiteral("Fast mode"), QStringLiteral("High quality") }, "CustomParamsEdit",
        QStringLiteral("Custom parameters:"), QualityComboBox, CustomParamsEdit);
    Normalization = makeNormalization(this, *root, true);
    root->addStretch(1);
    connect(Normalization.UseNormCheckBox, &QAbstractButton::clicked, this, &TWAVPackSettingsForm::UpdateUI);
    TranslateControls();
}

bool TWAVPackSettingsForm::WavPackSettings(
    QWidget* AParent, TWAVPackEncodeParams& ASettings, bool AShowNormalize)
{
    TWAVPackSettingsForm form(AParent);
    form.LoadSettings(ASettings, AShowNormalize);
    return StoreOnOK(form, ASettings);
}

void TWAVPackSettingsForm::LoadSettings(const TWAVPackEncodeParams& ASettings, bool AShowNormalize)
{
    QualityComboBox->setCurrentIndex(ASettings.Quality);
    CustomParamsEdit->setText(ASettings.CustomString);
    loadNormalization(
        Normalization, ASettings.UseWVPackGain, ASettings.UseWVPackTrackGain, ASettings.UseWVPackAlbumGain);
    if (!AShowNormalize)
        hideNormalization(*this, Normalization, 250);
    UpdateUI();
}

void TWAVPackSettingsForm::StoreSettings(TWAVPackEncodeParams& ASettings) const
{
    ASettings.Quality = QualityComboBox->currentIndex();
    storeNormalization(
        Normalization, ASettings.UseWVPackGain, ASettings.UseWVPackTrackGain, ASettings.UseWVPackAlbumGain);
    ASettings.CustomString = CustomParamsEdit->text();
}

void TWAVPackSettingsForm::UpdateUI()
{
    enableNormalizationChoice(Normalization);
}

// ---- AAC, MP4, M4A

namespace {

QString aacCaption(TEncoderMode AType)
{
    // MP4 and M4A get their own texts. Any other mode, AAC included, gets the AAC caption.
    switch (AType) {
    case emToMP4:
        return MiscText(16, "MP4 Encoding Options");
    case emToM4A:
        return MiscText(17, "M4A Encoding Options");
    default:
        return MiscText(15, "AAC Encoding Options");
    }
}

QString aacHeaderText(TEncoderMode AType)
{
    switch (AType) {
    case emToMP4:
        return MiscText(19, "Configure the options for MP4 encoding");
    case emToM4A:
        return MiscText(20, "Configure the options for M4A encoding");
    default:
        return MiscText(18, "Configure the options for AAC encoding");
    }
}

} // namespace

TAACSettingsForm::TAACSettingsForm(TEncoderMode AType, QWidget* AParent)
    : TEncoderSettingsForm(
        QStringLiteral("AACSettingsForm"), aacCaption(AType), aacHeaderText(AType), QSize(383, 247), AParent)
{
    // Eleven quality steps; the selected position is the record's VBRQuality.
    auto* root = makeListGroup(this, EmbedPanel(), " Encoder settings ", "VBRComboBox",
        QStringLiteral("Quality:"),
        { QStringLiteral("~25-35 kbps"), QStringLiteral("~65-75 kbps"), QStringLiteral("~120-145 kbps"),
            QStringLiteral("~175-205 kbps"), QStringLiteral("~200-230 kbps"), QStringLiteral("~220-250 kbps"),
            QStringLiteral("~235-270 kbps"), QStringLiteral("~250-285 kbps"), QStringLiteral("~260-300 kbps"),
            QStringLiteral("~275-310 kbps"), QStringLiteral("~285-320 kbps") },
        "CustomParamsEdit", QStringLiteral("Custom parameters:"), VBRComboBox, CustomParamsEdit);
    root->addStretch(1);
    TranslateControls();
    // The three formats share one form name, so a translated caption must not win over the format's.
    setWindowTitle(aacCaption(AType));
    ToolNameLabel()->setText(windowTitle());
    HeaderInfoLabel()->setText(aacHeaderText(AType));
}

bool TAACSettingsForm::AACSettings(QWidget* AParent, TAACEncodeParams& ASettings, TEncoderMode AType)
{
    // AType chooses only the texts. The record passed in decides which format's values are edited.
    TAACSettingsForm form(AType, AParent);
    form.LoadSettings(ASettings);
    return StoreOnOK(form, ASettings);
}

void TAACSettingsForm::LoadSettings(const TAACEncodeParams& ASettings)
{
    VBRComboBox->setCurrentIndex(ASettings.VBRQuality);
    CustomParamsEdit->setText(ASettings.CustomString);
}

void TAACSettingsForm::StoreSettings(TAACEncodeParams& ASettings) const
{
    ASettings.VBRQuality = VBRComboBox->currentIndex();
    ASettings.CustomString = CustomParamsEdit->text();
}

// ---- the main window's action

bool EditEncoderSettings(QWidget* AParent, TEncoderMode AMode, TMainFormValues& AValues)
{
    // AAC, MP4 and M4A use the same form type but each edits its own record in AValues. Modes not
    // listed here answer false without showing anything.
    switch (AMode) {
    case emToMP3:
        return TMP3SettingsForm::MP3Settings(AParent, AValues.FMP3Settings, true);
    case emToMPC:
        return TMPCSettingsForm::MPCSettings(AParent, AValues.FMPCSettings);
    case emToOgg:
        return TOggSettingsForm::OggSettings(AParent, AValues.FOggSettings, true);
    case emToFLAC:
        return TFLACSettingsForm::FLACSettings(AParent, AValues.FFLACSettings, true);
    case emToWAVPack:
        return TWAVPackSettingsForm::WavPackSettings(AParent, AValues.FWAVPackSettings, true);
    case emToWMA:
        return TWMASettingsForm::WMASettings(AParent, AValues.FWMASettings);
    case emToAAC:
        return TAACSettingsForm::AACSettings(AParent, AValues.FAACSettings, emToAAC);
    case emToMP4:
        return TAACSettingsForm::AACSettings(AParent, AValues.FMP4Settings, emToMP4);
    case emToM4A:
        return TAACSettingsForm::AACSettings(AParent, AValues.FM4ASettings, emToM4A);
    default:
        return false;
    }
}

void InstallEncoderSettingsHooks()
{
    // The int argument is ignored. The hook answers false when AWindow is not the main form;
    // otherwise it edits the record of the encoder currently selected there.
    MainFormHooks().EncoderOptions = [](QWidget* AWindow, int) {
        auto* form = qobject_cast<TVLKMainForm*>(AWindow);
        return form && EditEncoderSettings(form, form->GetSelectedEncoderMode(), form->EditValues());
    };
}
