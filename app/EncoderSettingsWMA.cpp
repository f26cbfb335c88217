/*
 * Builds the WMA encoding dialog, whose bitrate lists come from the encoder for the chosen
 * frequency and channel count instead of fixed items. A process-wide lister supplies those rates;
 * it starts as the audio engine's query and can be swapped through SetRateLister. Changing the
 * frequency or channels refills both lists through UpdateBitrates, which also forces the mode that
 * still has rates. FNoAdjust holds that refill off while LoadSettings sets both combo boxes, so
 * the lists are built once, from the loaded pair, before the stored rates are looked up.
 * StoreSettings turns the displayed item texts back into numbers.
 */
#include "app/EncoderSettingsDialogs.h"

#include "platform/audio/AudioEngine.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// More rates than any encoder lists; guards against a list that lost its end mark.
constexpr size_t kMaxRates = 256;

// The engine answers a zero-terminated array. Copying stops at the terminator, after kMaxRates
// values, or at once when the pointer is null, which gives an empty list.
std::vector<quint32> engineRates(int AFrequency, int AChannels, bool AVBR)
{
    std::vector<quint32> rates;
    const quint32* list = BASS_WMA_EncodeGetRates(static_cast<quint32>(AFrequency), static_cast<quint32>(AChannels),
        AVBR ? BASS_WMA_ENCODE_RATES_VBR : 0u);
    for (; list && *list && rates.size() < kMaxRates; ++list)
        rates.push_back(*list);
    return rates;
}

// As a function-local static it is created on first use and shared by every WMA form.
TWMASettingsForm::RateLister& rateLister()
{
    static TWMASettingsForm::RateLister lister = engineRates;
    return lister;
}

// Follows the frequency list's order. Index -1, from a frequency the list lacks, also maps to
// 44100.
int frequencyOfIndex(int AIndex)
{
    return AIndex == 1 ? 48000 : 44100;
}

int channelsOfIndex(int AIndex)
{
    // Positions 1 and 2 are the 5.1 and 7.1 items, so 6 and 8 channels; any other position means
    // 2.
    return AIndex == 1 ? 6 : AIndex == 2 ? 8 : 2;
}

int indexOfChannels(int AChannels)
{
    // The inverse of channelsOfIndex: any count other than 6 or 8 selects the 2-channel item.
    return AChannels == 6 ? 1 : AChannels == 8 ? 2 : 0;
}

// A list item as a number: "128 kbps" and "75" both read; AOther when it is none.
int rateOfItem(const QString& AText, int AOther)
{
    QString text = AText;
    // Only the first " kbps" is removed. Example: "128 kbps" becomes "128" and reads 128, while ""
    // or "abc" gives AOther.
    const qsizetype unit = text.indexOf(QStringLiteral(" kbps"));
    if (unit >= 0)
        text.remove(unit, 5);
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : AOther;
}

} // namespace

TWMASettingsForm::RateLister TWMASettingsForm::SetRateLister(RateLister ALister)
{
    RateLister previous = rateLister();
    // An empty lister puts the engine's query back, so rateLister() is never left empty.
    rateLister() = ALister ? std::move(ALister) : RateLister(engineRates);
    return previous;
}

TWMASettingsForm::TWMASettingsForm(QWidget* AParent)
    : TEncoderSettingsForm(QStringLiteral("WMASettingsForm"), QStringLiteral("WMA Encoding Options"),
          QStringLiteral("Configure the options for WMA encoding"), QSize(479, 375), AParent)
{
    auto* root = new QVBoxLayout(EmbedPanel());
    auto* group = new QGroupBox(QStringLiteral(" Encoder options "), this);
    auto* grid = new QGridLayout(group);
    FrequencyComboBox = new QComboBox(group);
    FrequencyComboBox->setObjectName(QStringLiteral("FrequencyComboBox"));
    FrequencyComboBox->addItems({ QStringLiteral("44100"), QStringLiteral("48000") });
    ChannelsComboBox = new QComboBox(group);
    ChannelsComboBox->setObjectName(QStringLiteral("ChannelsComboBox"));
    ChannelsComboBox->addItems({ QStringLiteral("2 channels"), QStringLiteral("5.1 channels"), QStringLiteral("7.1 channels") });
    CBRRadioButton = new QRadioButton(QStringLiteral("Constant bitrate"), group);
    CBRRadioButton->setObjectName(QStringLiteral("CBRRadioButton"));
    CBRLabel = new QLabel(QStringLiteral("Bitrate (kbps):"), group);
    CBRLabel->setObjectName(QStringLiteral("CBRLabel"));
    CBRComboBox = new QComboBox(group);
    CBRComboBox->setObjectName(QStringLiteral("CBRComboBox"));
    VBRRadioButton = new QRadioButton(QStringLiteral("Variable bitrate"), group);
    VBRRadioButton->setObjectName(QStringLiteral("VBRRadioButton"));
    VBRLabel = new QLabel(QStringLiteral("Quality (higher value = better quality)"), group);
    VBRLabel->setObjectName(QStringLiteral("VBRLabel"));
    VBRComboBox = new QComboBox(group);
    VBRComboBox->setObjectName(QStringLiteral("VBRComboBox"));
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Frequency"), group), row, 0);
    grid->addWidget(FrequencyComboBox, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Channels"), group), row, 0);
    grid->addWidget(ChannelsComboBox, row++, 1);
    grid->addWidget(CBRRadioButton, row++, 0, 1, 2);
    grid->addWidget(CBRLabel, row, 0);
    grid->addWidget(CBRComboBox, row++, 1);
    grid->addWidget(VBRRadioButton, row++, 0, 1, 2);
    grid->addWidget(VBRLabel, row, 0);
    grid->addWidget(VBRComboBox, row++, 1);
    root->addWidget(group);
    root->addStretch(1);
    // currentIndexChanged also fires on programmatic changes, which is why LoadSettings sets
    // FNoAdjust around its own changes.
    for (QComboBox* c : { FrequencyComboBox, ChannelsComboBox })
        connect(c, &QComboBox::currentIndexChanged, this, &TWMASettingsForm::UpdateBitrates);
    for (QRadioButton* b : { CBRRadioButton, VBRRadioButton })
        connect(b, &QAbstractButton::clicked, this, &TWMASettingsForm::UpdateUI);
    TranslateControls();
}

bool TWMASettingsForm::WMASettings(QWidget* AParent, TWMAEncodeParams& ASettings)
{
    TWMASettingsForm form(AParent);
    form.LoadSettings(ASettings);
    return StoreOnOK(form, ASettings);
}

void TWMASettingsForm::LoadSettings(const TWMAEncodeParams& ASettings)
{
    (ASettings.IsCBR ? CBRRadioButton : VBRRadioButton)->setChecked(true);
    // Suppresses the two refills the next lines would trigger. A frequency not in the list gives
    // findText -1, which clears the selection and is read as 44100.
    FNoAdjust = true;
    ChannelsComboBox->setCurrentIndex(indexOfChannels(ASettings.Channels));
    FrequencyComboBox->setCurrentIndex(FrequencyComboBox->findText(QString::number(ASettings.Frequency)));
    FNoAdjust = false;
    // If one list comes back empty, this overrides the mode just loaded.
    UpdateBitrates();
    // A stored rate the encoder does not offer keeps the first offered one that UpdateBitrates chose.
    const int cbr = CBRComboBox->findText(QStringLiteral("%1 kbps").arg(ASettings.CBRBitrate));
    if (cbr >= 0)
        CBRComboBox->setCurrentIndex(cbr);
    const int vbr = VBRComboBox->findText(QString::number(ASettings.VBRBitrate));
    if (vbr >= 0)
        VBRComboBox->setCurrentIndex(vbr);
    UpdateUI();
}

void TWMASettingsForm::StoreSettings(TWMAEncodeParams& ASettings) const
{
    ASettings.Frequency = frequencyOfIndex(FrequencyComboBox->currentIndex());
    ASettings.Channels = channelsOfIndex(ChannelsComboBox->currentIndex());
    ASettings.IsCBR = CBRRadioButton->isChecked();
    // A list the encoder left empty offered no choice: the stored rate stays.
    if (CBRComboBox->count() > 0)
        ASettings.CBRBitrate = rateOfItem(CBRComboBox->currentText(), -1);
    if (VBRComboBox->count() > 0)
        ASettings.VBRBitrate = rateOfItem(VBRComboBox->currentText(), 100);
}

void TWMASettingsForm::UpdateBitrates()
{
    if (FNoAdjust)
        return;
    const int frequency = frequencyOfIndex(FrequencyComboBox->currentIndex());
    const int channels = channelsOfIndex(ChannelsComboBox->currentIndex());
    // Both lists are rebuilt from scratch, so earlier selections are lost. Integer division
    // truncates: 127999 would show as "127 kbps".
    CBRComboBox->clear();
    VBRComboBox->clear();
    for (const quint32 value : rateLister()(frequency, channels, false))
        CBRComboBox->addItem(QStringLiteral("%1 kbps").arg(value / 1000));
    for (const quint32 value : rateLister()(frequency, channels, true))
        VBRComboBox->addItem(QString::number(value));
    // A mode whose list is empty cannot be chosen.
    CBRRadioButton->setEnabled(CBRComboBox->count() > 0);
    VBRRadioButton->setEnabled(VBRComboBox->count() > 0);
    // The first offered rate is selected; an empty list gets no selection.
    CBRComboBox->setCurrentIndex(CBRComboBox->count() > 0 ? 0 : -1);
    VBRComboBox->setCurrentIndex(VBRComboBox->count() > 0 ? 0 : -1);
    // A mode the encoder offers nothing for cannot stay chosen.
    if (VBRComboBox->count() == 0)
        CBRRadioButton->setChecked(true);
    else if (CBRComboBox->count() == 0)
        VBRRadioButton->setChecked(true);
    UpdateUI();
}

void TWMASettingsForm::UpdateUI()
{
    // A list and its label are usable only when their mode is checked and the list has items.
    const bool cbr = CBRRadioButton->isChecked() && CBRComboBox->count() > 0;
    const bool vbr = VBRRadioButton->isChecked() && VBRComboBox->count() > 0;
    CBRComboBox->setEnabled(cbr);
    CBRLabel->setEnabled(cbr);
    VBRComboBox->setEnabled(vbr);
    VBRLabel->setEnabled(vbr);
}
