/*
 * Builds the options dialog and moves its settings between the controls and the registry.
 * ConfigureOptions creates one dialog, fills it with LoadSettings, runs it modally and calls
 * StoreSettings only when it closes with OK. Capitalization words are one '|'-joined string in the
 * registry and one word per line in the memo, so LoadSettings and StoreSettings convert in
 * opposite directions. Changing the language and choosing an update both close the dialog with
 * reject, so other edits are dropped; the update choice reaches the caller through
 * FDownloadUpdate. A process-wide slot can replace the update check.
 */
#include "app/VLKOptionsForm.h"

#include "app/AppTexts.h"
#include "app/BrowseForFolderForm.h"
#include "app/LanguageManager.h"
#include "app/SaveWizardTemplateDialogForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/FileVersion.h"
#include "foundation/VLKGlobal.h"
#include "online/UpdateCheckForm.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/DesktopOpen.h"
#include "uikit/ElidedLabel.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Process-wide slot for a replacement update check. The function-local static is created on first
// use and starts empty, so the real update dialog runs until SetUpdateCheck installs something.
TVLKOptionsForm::UpdateCheck& updateCheck()
{
    static TVLKOptionsForm::UpdateCheck check;
    return check;
}

// Answers null when no global object exists. Every settings method here checks the result and does
// nothing without a registry.
TACRegistryUnit* registry()
{
    return VLKGlobal ? VLKGlobal->Reg() : nullptr;
}

} // namespace

// Every control is created as a child of the base form's panels, so the form's widget tree owns
// them. The grid has three columns: rows 5 and 6 are label, value and button, and the other rows
// span all three columns.
TVLKOptionsForm::TVLKOptionsForm(QWidget* AOwner)
    : TUIBaseForm(QStringLiteral("VLKOptionsForm"), AOwner, false)
{
    SetCaption(QStringLiteral("Options"));
    resize(536, 459);
    HeaderInfoLabel()->setText(QStringLiteral("Configure Velkin Audio Diradudo"));
    BuildNumberLabel = new QLabel(TopHeaderPanel());
    BuildNumberLabel->setObjectName(QStringLiteral("BuildNumberLabel"));
    BuildNumberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    HeaderLine()->addWidget(BuildNumberLabel);

    auto* grid = new QGridLayout(EmbedPanel());
    Label1 = new QLabel(QStringLiteral("Capitalization options"), EmbedPanel());
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = new QLabel(QStringLiteral("The following characters separates a word"), EmbedPanel());
    Label2->setObjectName(QStringLiteral("Label2"));
    CharCapEdit = new QLineEdit(EmbedPanel());
    CharCapEdit->setObjectName(QStringLiteral("CharCapEdit"));
    Label3 = new QLabel(
        QStringLiteral("The following words will be capitalized as defined in the list (Separate words on new lines)"),
        EmbedPanel());
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    WordsMemo = new QPlainTextEdit(EmbedPanel());
    WordsMemo->setObjectName(QStringLiteral("WordsMemo"));
    WordsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label4 = new QLabel(QStringLiteral("Active Language:"), EmbedPanel());
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(bold);
    ActiveLanguageLabel = new QLabel(EmbedPanel());
    ActiveLanguageLabel->setObjectName(QStringLiteral("ActiveLanguageLabel"));
    ActiveLanguageLabel->setFixedWidth(200);
    ChangeLangAction = new QAction(QStringLiteral("Change..."), this);
    ChangeLangAction->setObjectName(QStringLiteral("ChangeLangAction"));
    BrowseTempAction = new QAction(QStringLiteral("Browse..."), this);
    BrowseTempAction->setObjectName(QStringLiteral("BrowseTempAction"));
    Button1 = new QPushButton(ChangeLangAction->text(), EmbedPanel());
    Button1->setObjectName(QStringLiteral("Button1"));
    Label5 = new QLabel(QStringLiteral("Temp path:"), EmbedPanel());
    Label5->setObjectName(QStringLiteral("Label5"));
    TempPathEdit = new QLineEdit(EmbedPanel());
    TempPathEdit->setObjectName(QStringLiteral("TempPathEdit"));
    TempPathEdit->setReadOnly(true);
    Button2 = new QPushButton(BrowseTempAction->text(), EmbedPanel());
    Button2->setObjectName(QStringLiteral("Button2"));
    Label6 = new QLabel(QStringLiteral("Click here to get Velkin Archivist Premium at a 50% discount!"), EmbedPanel());
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setCursor(Qt::PointingHandCursor);
    // A plain label has no click signal. The filter installed here lets eventFilter turn a
    // left-button release into Label6Click.
    Label6->installEventFilter(this);
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(Label2, 1, 0, 1, 3);
    grid->addWidget(CharCapEdit, 2, 0, 1, 3);
    grid->addWidget(Label3, 3, 0, 1, 3);
    grid->addWidget(WordsMemo, 4, 0, 1, 3);
    grid->addWidget(Label4, 5, 0);
    grid->addWidget(ActiveLanguageLabel, 5, 1);
    grid->addWidget(Button1, 5, 2);
    grid->addWidget(Label5, 6, 0);
    grid->addWidget(TempPathEdit, 6, 1);
    grid->addWidget(Button2, 6, 2);
    grid->addWidget(Label6, 7, 0, 1, 3);

    auto* buttons = new QHBoxLayout(ButtonStrip());
    CheckForUpdatesButton = new QPushButton(QStringLiteral("Check for Updates..."), ButtonStrip());
    CheckForUpdatesButton->setObjectName(QStringLiteral("CheckForUpdatesButton"));
    OKButton = new QPushButton(QStringLiteral("OK"), ButtonStrip());
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK is pressed by Enter in the line edits, which accepts the dialog.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), ButtonStrip());
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(CheckForUpdatesButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    // The buttons show their actions' captions, translated ones included.
    vlk::app::FollowAction(Button1, ChangeLangAction);
    vlk::app::FollowAction(Button2, BrowseTempAction);
    connect(ChangeLangAction, &QAction::triggered, this, [this] { ChangeLangActionExecute(); });
    connect(BrowseTempAction, &QAction::triggered, this, [this] { BrowseTempActionExecute(); });
    connect(CheckForUpdatesButton, &QPushButton::clicked, this, [this] { CheckForUpdatesButtonClick(); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Called after every control and action exists, so the translation finds all of them in place.
    TranslateControls();
}

// Swaps the slot's content and answers the old one, so a caller can install a check and later put
// the previous one back. An empty function makes CheckForUpdatesButtonClick fall back to the real
// dialog.
TVLKOptionsForm::UpdateCheck TVLKOptionsForm::SetUpdateCheck(UpdateCheck ACheck)
{
    UpdateCheck previous = updateCheck();
    updateCheck() = std::move(ACheck);
    return previous;
}

bool TVLKOptionsForm::ConfigureOptions(bool* ADownloadUpdate)
{
    // The dialog is an ownerless local, so it and all its controls are destroyed when this
    // function returns.
    TVLKOptionsForm dialog;
    dialog.LoadSettings();
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Settings are written only on Accepted. A reject leaves the registry as it was, apart from
    // what ChangeLangActionExecute stored itself; this includes the reject that follows a language
    // change or an update choice.
    if (ok)
        dialog.StoreSettings();
    // The flag is reported whatever the outcome. An update choice closes with reject, so ok is
    // false while the flag is true.
    if (ADownloadUpdate)
        *ADownloadUpdate = dialog.FDownloadUpdate;
    return ok;
}

void TVLKOptionsForm::LoadSettings()
{
    // The palette steps run before the registry check, so they apply even when no registry exists.
    // In that case the fields, build number and language label stay empty.
    QPalette navy = Label6->palette();
    navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    Label6->setPalette(navy);
    BuildNumberLabel->setPalette(HeaderInfoLabel()->palette());
    TACRegistryUnit* reg = registry();
    if (!reg)
        return;
    CharCapEdit->setText(reg->GetString(QStringLiteral("AS_CharCapitalization")));
    // For example, a stored value "DJ|MC" shows as the two lines DJ and MC.
    WordsMemo->setPlainText(reg->GetString(QStringLiteral("AS_WordCapitalization")).replace(QLatin1Char('|'), QLatin1Char('\n')));
    TempPathEdit->setText(reg->GetString(QStringLiteral("AS_TempPath")));
    BuildNumberLabel->setText(GetVersionText());
    // An empty or nonexistent language file falls back to native.xml in the language folder before
    // the active language is named.
    QString file = TLanguageManager::GetLanguageFile(QString());
    if (file.isEmpty() || !QFileInfo::exists(file))
        file = TVLKGlobal::GetLanguagePath() + QStringLiteral("native.xml");
    ActiveLanguageLabel->setText(TLanguageManager::GetActiveLanguage(file));
}

void TVLKOptionsForm::StoreSettings()
{
    TACRegistryUnit* reg = registry();
    if (!reg)
        return;
    reg->SetString(QStringLiteral("AS_TempPath"), TempPathEdit->text());
    reg->SetString(QStringLiteral("AS_CharCapitalization"), CharCapEdit->text());
    // The memo's line breaks, whatever their kind, are the list's separators.
    QString words = WordsMemo->toPlainText();
    // "\r\n" must be replaced first; otherwise the bare '\n' step would leave a '\r' before each
    // '|'.
    words.replace(QLatin1String("\r\n"), QLatin1String("|"));
    words.replace(QLatin1Char('\n'), QLatin1Char('|'));
    reg->SetString(QStringLiteral("AS_WordCapitalization"), words);
}

void TVLKOptionsForm::BrowseTempActionExecute()
{
    QString folder;
    // The current path is the starting folder. The edit changes only when the folder form reports
    // a choice, and the new path is stored only if the dialog is later accepted.
    if (TBrowseForFolderForm::SelectFolder(TempPathEdit->text(), folder, true, false))
        TempPathEdit->setText(folder);
}

void TVLKOptionsForm::ChangeLangActionExecute()
{
    TACRegistryUnit* reg = registry();
    if (!reg)
        return;
    // The current registry value is handed in and, on a result of 1, holds the chosen file. Any
    // other result leaves both the registry and the dialog untouched.
    QString file = reg->GetString(QStringLiteral("ActiveLanguage"));
    QString description;
    if (TSaveWizardTemplateDialogForm::LoadWizardTemplate(TTemplateType::ttTranslation, file, description, QString()) != 1)
        return;
    reg->SetString(QStringLiteral("ActiveLanguage"), file);
    // VLKGlobal cannot be null here, since reg came from it.
    VLKGlobal->SetNeedsRestart(true);
    // The language takes effect after a restart; the other edits of this dialog are dropped.
    reject();
}

void TVLKOptionsForm::CheckForUpdatesButtonClick()
{
    const UpdateCheck& check = updateCheck();
    // An installed check receives this dialog as its widget, while the real dialog is given this
    // dialog's parent instead.
    const bool install = check ? check(this) : TUpdateCheckForm::CheckForUpdates(parentWidget());
    if (!install)
        return;
    // Nothing is downloaded from here: the main window closes first, with its confirmation.
    FDownloadUpdate = true;
    reject();
}

void TVLKOptionsForm::Label6Click()
{
    vlk::ui::ExecuteDocument(this, TVLKGlobal::GetDiscountURL());
}

bool TVLKOptionsForm::eventFilter(QObject* AObject, QEvent* AEvent)
{
    // Only a left-button release on Label6 counts as a click and is consumed. Every other event
    // goes on to the base form's filter.
    if (AObject == Label6 && AEvent->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        Label6Click();
        return true;
    }
    return TUIBaseForm::eventFilter(AObject, AEvent);
}
