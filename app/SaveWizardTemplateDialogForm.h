#pragma once

#include "app/LanguageManager.h"
#include "uikit/UIBaseForm.h"

#include <QStringList>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// A modal list of the template files of one kind; the program uses it to pick a language file.
class TSaveWizardTemplateDialogForm : public TUIBaseForm {
    Q_OBJECT
public:
    TSaveWizardTemplateDialogForm(QWidget* AOwner, TTemplateType AType, const QString& ARootFolder);

    // The pick dialog; answers the dialog's result (1 OK). On OK AFilename is the picked file's path
    // as it is on disc and ADescription its caption.
    static int LoadWizardTemplate(TTemplateType AType, QString& AFilename, QString& ADescription, const QString& ARootFolder);
    // Saving templates is not offered: answers Cancel at once.
    static int SaveWizardTemplate(TTemplateType, QString&, QString&, const QString&) { return 2; }
    static void GetTemplateNames(TTemplateType AType, QStringList& ADescriptionList, QStringList& AFileList);
    static TTemplateType GetTemplateType(const QString& AFilename);
    static QString GetDescription(const QString& AFilename) { return TTemplateParser::GetDescription(AFilename); }
    static int GetTrIndex(int AIndex);

    QTreeWidget* TemplatesListView = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* DescriptionEdit = nullptr;
    QLabel* WarningImage = nullptr;
    QLabel* WarningLabel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QAction* DeleteAction = nullptr;

private:
    void TemplatesListViewSelectItem();
    void TemplatesListViewDblClick();
    void DeleteActionExecute();
    void FillTemplateList();
    void AddTemplateFile(const QString& APath);
    void SelectByFilename(const QString& AFilename);
    QString GetSelectedFilename() const;

    QStringList FFileList;
    bool FLoadMode = false;
    QString FID;
    QString FDir;
    TTemplateType FType;
    QString FRootFolder;
};
