#pragma once

#include "online/UpdateCheckFlow.h"
#include "uikit/UIBaseForm.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The update-check dialog: the user proceeds, skips this time (asking again in a week or a
// month) or turns automatic checks off; "Options..." edits the proxy.
class TUpdateCheckForm : public TUIBaseForm, public UpdateCheckWindows {
    Q_OBJECT
public:
    explicit TUpdateCheckForm(QWidget* AOwner = nullptr);

    // The whole check; true only when a newer version exists and the user wants it installed.
    // The dialog is centred on AMainWindow when one is given.
    static bool CheckForUpdates(QWidget* AMainWindow = nullptr);

    void UpdateUI();
    void OptionsButtonClick();

    Choices askChoices(int AIntervalItem) override;
    void setBusy(bool ABusy) override;
    void showError(const QString& AText) override;
    void showInformation(const QString& AText) override;
    bool confirm(const QString& AText) override;
    // On the job runner, the window's events going on meanwhile.
    bool RunJob(const std::shared_ptr<TJob>& AJob) override;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QRadioButton* PerformRadioButton;
    QRadioButton* SkipRadioButton;
    QLabel* AskLabel;
    QComboBox* AskComboBox;
    QRadioButton* DisableRadioButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* OptionsButton;
};
