#pragma once

#include "app/FN2TEngine.h"
#include "uikit/UIBaseForm.h"

#include <QList>
#include <QStringList>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class TDVFN2TClass;

// Lets the user pick the template that fits a file name from those that match, or write an own
// one, with a preview of what each template takes from the name.
class TFN2TSelectTemplateForm : public TUIBaseForm {
    Q_OBJECT
public:
    // AFacade matches, strips and keeps the user templates; it must outlive the dialog.
    explicit TFN2TSelectTemplateForm(TDVFN2TClass* AFacade, QWidget* AOwner = nullptr);

    // The chosen template (the typed one before the selected row), empty when cancelled. Works on
    // the process-wide facade.
    static QString SelectFN2TTemplate(const QString& AFilename, const QStringList& AList);

    // Shows AFilename as the facade's parse mode asks and lists the templates.
    void Prepare(const QString& AFilename, const QStringList& AList);
    // What OK answers: the typed template, else the selected row's, else empty.
    QString ChosenTemplate() const;

    QLineEdit* ActiveFilenameEdit = nullptr;
    QTreeWidget* TemplateListView = nullptr;
    QLineEdit* UserTemplateEdit = nullptr;
    QPushButton* CodesButton = nullptr;
    QMenu* CodesMenu = nullptr;
    QLabel* GreenImage = nullptr;
    QLabel* RedImage = nullptr;
    QAction* SaveAction = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // The 13 preview values, in the order the form shows them (artist first, release year last).
    QList<QLabel*> PreviewLabels;

private:
    void TemplateListViewFocusChanged();
    void TemplateListViewDblClick();
    void UserTemplateEditChange();
    void InsertCode(const QString& ACode);
    void SaveActionExecute();
    void buildCodesMenu();
    // Null when the template does not match or the engine failed.
    TFN2TResultSetPtr match(const QString& ATemplate) const;
    void showPreview(const TFN2TResultSetPtr& AResult);

    TDVFN2TClass* FFacade;
    QString FActiveFilename;
    int FCaretPosition = 0;
};
