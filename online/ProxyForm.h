#pragma once

#include "uikit/UIBaseForm.h"

class QLineEdit;
class QPushButton;
class TDRVSpinEditXP;

// Edits the four proxy settings the update check and the download use; nothing is checked.
class TProxyForm : public TUIBaseForm {
    Q_OBJECT
public:
    explicit TProxyForm(QWidget* AOwner = nullptr);

    // Shows the dialog modally and stores the settings only when it closes with OK.
    static void ChangeProxySettings(QWidget* AParent = nullptr);

    void LoadProxySettings();
    void SaveProxySettings();

    QLineEdit* ProxyAddressEdit;
    QLineEdit* ProxyUserNameEdit;
    QLineEdit* ProxyPasswordNameEdit;
    TDRVSpinEditXP* ProxyPortEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};
