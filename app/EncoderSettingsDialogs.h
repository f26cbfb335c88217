#pragma once

#include "engine/EncoderUnitTypesUnit.h"
#include "uikit/UIBaseForm.h"

#include <QtGlobal>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct TMainFormValues;

// The frame the seven encoder dialogs share: header texts, a fixed size, OK (the default) and Cancel.
// Each entry point loads its record into the controls and stores them back on OK only.
class TEncoderSettingsForm : public TUIBaseForm {
    Q_OBJECT
public:
    TEncoderSettingsForm(const QString& AName, const QString& ACaption, const QString& AHeaderText, QSize AClientSize,
        QWidget* AParent);

    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    // Shows AForm modally; on OK only its controls go into ASettings.
    template <typename TForm, typename TRecord> static bool StoreOnOK(TForm& AForm, TRecord& ASettings)
    {
        if (AForm.exec() != QDialog::Accepted)
            return false;
        AForm.StoreSettings(ASettings);
        return true;
    }
};

// " Normalization " with its check box and, for the formats that have them, the track/album choice.
struct TNormalizationGroup {
    QGroupBox* Group = nullptr;
    QCheckBox* UseNormCheckBox = nullptr;
    QRadioButton* TrackNormRadioButton = nullptr;
    QRadioButton* AlbumNormRadioButton = nullptr;
};

class TMP3SettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
public:
    explicit TMP3SettingsForm(QWidget* AParent = nullptr);
    static bool MP3Settings(QWidget* AParent, TMP3EncodeParams& ASettings, bool AShowNormalize);

    void LoadSettings(const TMP3EncodeParams& ASettings, bool AShowNormalize);
    void StoreSettings(TMP3EncodeParams& ASettings) const;
    void UpdateUI();

    QRadioButton* CBRRadioButton = nullptr;
    QComboBox* CBRComboBox = nullptr;
    QRadioButton* VBRRadioButton = nullptr;
    QComboBox* VBRComboBox = nullptr;
    QRadioButton* CustomRadioButton = nullptr;
    QLineEdit* CustomParamsEdit = nullptr;
    TNormalizationGroup Normalization;
};

class TMPCSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
public:
    explicit TMPCSettingsForm(QWidget* AParent = nullptr);
    static bool MPCSettings(QWidget* AParent, TMPCEncodeParams& ASettings);

    void LoadSettings(const TMPCEncodeParams& ASettings);
    void StoreSettings(TMPCEncodeParams& ASettings) const;

    QComboBox* QualityComboBox = nullptr;
    QLineEdit* CustomParamsEdit = nullptr;
};

class TOggSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
public:
    explicit TOggSettingsForm(QWidget* AParent = nullptr);
    static bool OggSettings(QWidget* AParent, TOggEncodeParams& ASettings, bool AShowNormalize);

    void LoadSettings(const TOggEncodeParams& ASettings, bool AShowNormalize);
    void StoreSettings(TOggEncodeParams& ASettings) const;
    void UpdateUI();

    QComboBox* QualityComboBox = nullptr;
    QLineEdit* CustomParamsEdit = nullptr;
    TNormalizationGroup Normalization;
};

class TFLACSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
public:
    explicit TFLACSettingsForm(QWidget* AParent = nullptr);
    static bool FLACSettings(QWidget* AParent, TFLACEncodeParams& ASettings, bool AShowNormalize);

    void LoadSettings(const TFLACEncodeParams& ASettings, bool AShowNormalize);
    void StoreSettings(TFLACEncodeParams& ASettings) const;

    QComboBox* QualityComboBox = nullptr;
    QLineEdit* CustomEdit = nullptr;
    TNormalizationGroup Normalization;
};

class TWAVPackSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
public:
    explicit TWAVPackSettingsForm(QWidget* AParent = nullptr);
    static bool WavPackSettings(QWidget* AParent, TWAVPackEncodeParams& ASettings, bool AShowNormalize);

    void LoadSettings(const TWAVPackEncodeParams& ASettings, bool AShowNormalize);
    void StoreSettings(TWAVPackEncodeParams& ASettings) const;
    void UpdateUI();

    QComboBox* QualityComboBox = nullptr;
    QLineEdit* CustomParamsEdit = nullptr;
    TNormalizationGroup Normalization;
};

class TWMASettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
public:
    // What the WMA encoder offers for a frequency and channel count: constant bitrates in bits per
    // second, or with AVBR the variable-bitrate quality values. The engine's list unless replaced.
    using RateLister = std::function<std::vector<quint32>(int AFrequency, int AChannels, bool AVBR)>;
    // Returns the lister it replaces; an empty one restores the engine's.
    static RateLister SetRateLister(RateLister ALister);

    explicit TWMASettingsForm(QWidget* AParent = nullptr);
    static bool WMASettings(QWidget* AParent, TWMAEncodeParams& ASettings);

    void LoadSettings(const TWMAEncodeParams& ASettings);
    void StoreSettings(TWMAEncodeParams& ASettings) const;
    void UpdateBitrates();
    void UpdateUI();

    QComboBox* FrequencyComboBox = nullptr;
    QComboBox* ChannelsComboBox = nullptr;
    QRadioButton* CBRRadioButton = nullptr;
    QLabel* CBRLabel = nullptr;
    QComboBox* CBRComboBox = nullptr;
    QRadioButton* VBRRadioButton = nullptr;
    QLabel* VBRLabel = nullptr;
    QComboBox* VBRComboBox = nullptr;

private:
    bool FNoAdjust = false;
};

// Serves AAC, MP4 and M4A; only the caption and header text differ.
class TAACSettingsForm : public TEncoderSettingsForm {
    Q_OBJECT
public:
    explicit TAACSettingsForm(TEncoderMode AType, QWidget* AParent = nullptr);
    static bool AACSettings(QWidget* AParent, TAACEncodeParams& ASettings, TEncoderMode AType);

    void LoadSettings(const TAACEncodeParams& ASettings);
    void StoreSettings(TAACEncodeParams& ASettings) const;

    QComboBox* VBRComboBox = nullptr;
    QLineEdit* CustomParamsEdit = nullptr;
};

// Opens the dialog of AMode on its record in AValues; false when cancelled or AMode has no settings.
bool EditEncoderSettings(QWidget* AParent, TEncoderMode AMode, TMainFormValues& AValues);

// Installs EncoderOptions into the main window's hooks.
void InstallEncoderSettingsHooks();
