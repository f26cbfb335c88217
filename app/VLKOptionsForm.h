#pragma once

#include "uikit/UIBaseForm.h"

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The options dialog: capitalizer words, the temporary folder, the language and the update check.
class TVLKOptionsForm : public TUIBaseForm {
    Q_OBJECT
public:
    explicit TVLKOptionsForm(QWidget* AOwner = nullptr);

    // True when closed with OK (the settings are then stored). ADownloadUpdate (when given) tells
    // whether the user chose to install a newer version: the caller closes the program through its
    // confirmed closing sequence first and hands over to the update after that.
    static bool ConfigureOptions(bool* ADownloadUpdate = nullptr);

    // The update check run by "Check for Updates..."; true when a newer version is to be installed.
    using UpdateCheck = std::function<bool(QWidget*)>;
    // Replaces the check (tests answer it); an empty one restores the real dialog. Answers the previous one.
    static UpdateCheck SetUpdateCheck(UpdateCheck ACheck);

    QLabel* BuildNumberLabel = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* CharCapEdit = nullptr;
    QLabel* Label3 = nullptr;
    QPlainTextEdit* WordsMemo = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* ActiveLanguageLabel = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* TempPathEdit = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* CheckForUpdatesButton = nullptr;
    QAction* ChangeLangAction = nullptr;
    QAction* BrowseTempAction = nullptr;

    void BrowseTempActionExecute();
    void ChangeLangActionExecute();
    void CheckForUpdatesButtonClick();
    void Label6Click();

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void LoadSettings();
    void StoreSettings();

    bool FDownloadUpdate = false;
};
