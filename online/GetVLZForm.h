#pragma once

#include "uikit/UIBaseForm.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Recommends the sibling music-manager product with a link to its discount page; the user can
// turn the dialog off. The choice is stored when the dialog is destroyed, however it closed.
class TGetVLZForm : public TUIBaseForm {
    Q_OBJECT
public:
    explicit TGetVLZForm(QWidget* AOwner = nullptr);
    ~TGetVLZForm() override;

    static void GetVelkin(QWidget* AParent = nullptr);

    void Label3Click();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QCheckBox* DNSACheckBox;
    QPushButton* CloseButton;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};
