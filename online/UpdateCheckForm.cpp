/*
 * Builds the update-check dialog and answers the windows interface that RunUpdateCheck drives.
 * askChoices shows it modally and reads the radio buttons and interval list. The message methods
 * show boxes on the form's parent widget. RunJob hands the request to a window job host. The three
 * radio buttons share one group, and each click reruns UpdateUI, so the interval list is usable
 * only while "Skip" is checked.
 */
#include "online/UpdateCheckForm.h"

#include "foundation/ACTranslationEngine.h"
#include "foundation/VLKGlobal.h"
#include "online/OnlineForms.h"
#include "online/ProxyForm.h"
#include "uikit/JobRunner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Word wrap lets the long sentences fold at the dialog's width instead of widening it.
QLabel* wrappedLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

TUpdateCheckForm::TUpdateCheckForm(QWidget* AOwner)
    : TUIBaseForm(QStringLiteral("UpdateCheckForm"), AOwner, false)
{
    SetCaption(QStringLiteral("Update Check - Velkin Audio Diradudo"));
    QWidget* embed = EmbedPanel();
    Label1 = wrappedLabel(embed, "Label1",
        QStringLiteral(
            "Velkin Audio Diradudo can contact the Corvanta Software server to check if there are any "
            "program updates available."));
    Label2 = wrappedLabel(embed, "Label2",
        QStringLiteral(
            "If you are running personal firewall software you may be asked to grant permission for "
            "Velkin Audio Diradudo to access the Internet."));
    Label3 = wrappedLabel(embed, "Label3",
        QStringLiteral("This process will not disclose any personal information and will not automatically "
                       "install new software on your computer."));
    PerformRadioButton = new QRadioButton(QStringLiteral("Proceed with Update Check"), embed);
    PerformRadioButton->setObjectName(QStringLiteral("PerformRadioButton"));
    SkipRadioButton = new QRadioButton(QStringLiteral("Skip Update Check this time"), embed);
    SkipRadioButton->setObjectName(QStringLiteral("SkipRadioButton"));
    AskLabel = new QLabel(QStringLiteral("Ask me again in:"), embed);
    AskLabel->setObjectName(QStringLiteral("AskLabel"));
    AskComboBox = new QComboBox(embed);
    AskComboBox->setObjectName(QStringLiteral("AskComboBox"));
    AskComboBox->addItems({ QStringLiteral("One week"), QStringLiteral("One month") });
    DisableRadioButton = new QRadioButton(QStringLiteral("Disable automatic Update Check"), embed);
    DisableRadioButton->setObjectName(QStringLiteral("DisableRadioButton"));
    // The group keeps exactly one of the three choices checked at a time.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* button : { PerformRadioButton, SkipRadioButton, DisableRadioButton }) {
        group->addButton(button);
        // Bound to clicked, which setChecked does not emit, so code that checks a button must call
        // UpdateUI itself.
        connect(button, &QRadioButton::clicked, this, &TUpdateCheckForm::UpdateUI);
    }

    OKButton = new QPushButton(QStringLiteral("OK"), ButtonStrip());
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), ButtonStrip());
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OptionsButton = new QPushButton(QStringLiteral("Options..."), ButtonStrip());
    OptionsButton->setObjectName(QStringLiteral("OptionsButton"));
    // OK and Cancel map onto accept and reject, so the exec result in askChoices tells whether the
    // dialog closed with OK.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(OptionsButton, &QPushButton::clicked, this, &TUpdateCheckForm::OptionsButtonClick);

    QVBoxLayout* content = onlineforms::contentLayout(*this);
    for (QLabel* label : { Label1, Label2, Label3 })
        content->addWidget(label);
    content->addWidget(PerformRadioButton);
    content->addWidget(SkipRadioButton);
    auto* ask = new QHBoxLayout;
    ask->addSpacing(20);
    ask->addWidget(AskLabel);
    ask->addWidget(AskComboBox);
    ask->addStretch();
    content->addLayout(ask);
    content->addWidget(DisableRadioButton);
    QHBoxLayout* buttons = onlineforms::buttonLayout(*this);
    buttons->addWidget(OptionsButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    onlineforms::finishForm(*this, QSize(526, 0), AOwner);

    // Proceed is the starting choice; the direct UpdateUI call disables the interval list to
    // match, since no click happened.
    PerformRadioButton->setChecked(true);
    UpdateUI();
}

void TUpdateCheckForm::UpdateUI()
{
    const bool skip = SkipRadioButton->isChecked();
    AskLabel->setEnabled(skip);
    AskComboBox->setEnabled(skip);
    // The list shows the window colour while it can be used, the button face while it cannot.
    QPalette colours = AskComboBox->palette();
    // The colour comes from the form's palette, not the list's already altered one, so switching
    // back to Skip restores the window colour.
    colours.setColor(QPalette::Base, palette().color(skip ? QPalette::Base : QPalette::Button));
    AskComboBox->setPalette(colours);
}

void TUpdateCheckForm::OptionsButtonClick()
{
    TProxyForm::ChangeProxySettings(this);
}

UpdateCheckWindows::Choices TUpdateCheckForm::askChoices(int AIntervalItem)
{
    // An item of -1 leaves the list with no selection, and currentIndex then reports -1 back. The
    // controls are read even after Cancel; the flow ignores them when accepted is false.
    AskComboBox->setCurrentIndex(AIntervalItem);
    Choices choices;
    choices.accepted = exec() == QDialog::Accepted;
    choices.perform = PerformRadioButton->isChecked();
    choices.disable = DisableRadioButton->isChecked();
    choices.intervalItem = AskComboBox->currentIndex();
    return choices;
}

void TUpdateCheckForm::setBusy(bool ABusy)
{
    // Qt stacks override cursors, so each busy call must be paired with a non-busy one, as the
    // flow does around the job.
    if (ABusy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TUpdateCheckForm::showError(const QString& AText)
{
    // Boxes are parented to the form's parent widget, since the dialog itself has already closed
    // when they appear.
    onlineforms::message(parentWidget(), AText, QMessageBox::Critical);
}

void TUpdateCheckForm::showInformation(const QString& AText)
{
    onlineforms::message(parentWidget(), AText, QMessageBox::Information);
}

bool TUpdateCheckForm::confirm(const QString& AText)
{
    // Any answer but Yes, including closing the box, counts as No.
    return onlineforms::message(
               parentWidget(), AText, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

bool TUpdateCheckForm::RunJob(const std::shared_ptr<TJob>& AJob)
{
    // A temporary job host runs the job; the form keeps no job state of its own.
    return TWindowJobHost().RunJob(AJob);
}

bool TUpdateCheckForm::CheckForUpdates(QWidget* AMainWindow)
{
    // The form lives on the stack for the whole check; the no-answer text comes from the
    // translation engine.
    TUpdateCheckForm form(AMainWindow);
    return RunUpdateCheck(*VLKGlobal->Reg(), form, VLKGlobal->TM()->MiscString(46));
}
