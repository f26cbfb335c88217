#pragma once

#include "uikit/UIBaseForm.h"

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The modal folder picker: the folder tree from "/", a New folder button and an optional line
// for a typed folder. Results end in one "/".
class TBrowseForFolderForm : public TUIBaseForm {
    Q_OBJECT
public:
    explicit TBrowseForFolderForm(QWidget* AParent = nullptr);

    // False and an empty result on Cancel or without a usable folder. ANewButton is not consulted:
    // New folder is always offered.
    static bool SelectFolder(const QString& AInitial, QString& AResult, bool ANewButton, bool ACustomVisible);

    // Expands towards AFolder as the model loads it and selects it; a missing folder selects its
    // nearest existing parent.
    void BrowseTo(const QString& AFolder);
    // The selected folder, or "" when none.
    QString SelectedPath() const;
    // The chosen folder with one trailing "/", the typed one first; "" when none.
    QString ResultPath() const;
    void NewButtonClick();

    QTreeView* VET() const { return FVET; }
    QFileSystemModel* Model() const { return FModel; }
    QLineEdit* CustomEdit() const { return FCustomEdit; }
    QWidget* CustomFolderPanel() const { return FCustomFolderPanel; }
    QPushButton* NewButton() const { return FNewButton; }
    QPushButton* OKButton() const { return FOKButton; }
    QPushButton* CancelButton() const { return FCancelButton; }

private:
    void continueBrowse();
    void directoryLoaded(const QString& APath);

    QTreeView* FVET = nullptr;
    QFileSystemModel* FModel = nullptr;
    QWidget* FCustomFolderPanel = nullptr;
    QLineEdit* FCustomEdit = nullptr;
    QPushButton* FNewButton = nullptr;
    QPushButton* FOKButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    QString FTarget;
    // The folder whose loading the walk waits for.
    QString FWaitingFor;
};

// APath with exactly one trailing "/" ("/" stays "/"); "" stays "".
QString WithOneTrailingSlash(const QString& APath);
