/*
 * Declares the modal properties dialog and its two static ways in: DisplayProperties for one file
 * and DisplayPropertiesMF for a whole TToolFileList, each taking the picture-mode flag that the
 * form keeps in FPicMode. Populate loads one file name into the pages. The private builders
 * buildOverview and buildPictures create the page widgets, and the inline accessors return those
 * widget and action pointers as they are. The picture page is a tree whose rows hold their values
 * under the PictureRoles.
 */
#pragma once

#include "app/PictureTypeList.h"
#include "uikit/UIBaseForm.h"

#include <QDateTime>
#include <QImage>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFilePropertiesFrame;
class TTagExaminerFrame;
class TToolFileList;

// The modal viewer of one audio file: place, dates, stream values and tag kinds; every tag field;
// the attached pictures. It never changes the file it shows.
class TFilePropertiesForm : public TUIBaseForm {
    Q_OBJECT
public:
    // Data roles of a picture row.
    enum PictureRoles {
        // Starting at Qt::UserRole + 1 keeps these roles apart from Qt's own item roles, and each
        // later role counts up by one, so ThumbnailRole is Qt::UserRole + 6.
        DescriptionRole = Qt::UserRole + 1,
        PictureTypeRole,
        FilenameRole,
        WidthRole,
        HeightRole,
        ThumbnailRole
    };

    explicit TFilePropertiesForm(QWidget* AParent = nullptr);

    // Both entry points are static, so a caller opens the dialog without holding a form object.
    static void DisplayProperties(const QString& AFilename, bool APicMode);
    static void DisplayPropertiesMF(TToolFileList* AFileList, bool APicMode);

    void Populate(const QString& AFilename);

    // Local time with daylight saving, the locale's short date and long time; no time at midnight.
    static QString FileTimeText(const QDateTime& ATime);
    // At most 128 x 128, keeping the proportions.
    static QSize ThumbnailSize(const QSize& ASource);
    // The folder where the "prop_" picture copies go; private to this run.
    static QString PictureFolder();

    QTabWidget* PageControl() const { return FPageControl; }
    QLabel* ValueLabel(const QString& AName) const;
    QLineEdit* PathEdit() const { return FPathEdit; }
    QLineEdit* FilenameEdit() const { return FFilenameEdit; }
    QCheckBox* ROCheckBox() const { return FROCheckBox; }
    QCheckBox* HiddenCheckBox() const { return FHiddenCheckBox; }
    QImage TagsImage() const { return FTagsImage; }
    QTreeWidget* PictureList() const { return FVSTAPIC; }
    QLabel* PictureStaticLabel() const { return FPictureStaticLabel; }
    TTagExaminerFrame* TagExaminerFrame() const { return FTagExaminerFrame; }
    QAction* AddPictureAction() const { return FAddPictureAction; }
    QAction* EditPictureAction() const { return FEditPictureAction; }
    QAction* DeletePicturesAction() const { return FDeletePicturesAction; }
    QAction* ViewOriginalAction() const { return FViewOriginalAction; }
    QAction* BackAction() const { return FBackAction; }
    QAction* NextAction() const { return FNextAction; }
    bool RefreshNeeded() const;
    TFilePropertiesFrame* FilePropertiesFrame() const { return FFilePropertiesFrame; }

    bool LoadPictureThumbnail(QTreeWidgetItem* ARow, const QString& AFilename);
    QString GetDescriptions() const;

    void ExplorePathActionExecute();
    void ViewOriginalActionExecute();
    void AddPictureActionExecute();
    void EditPictureActionExecute();
    void DeletePicturesActionExecute();
    void BackActionExecute();
    void NextActionExecute();
    void VSTAPICChange();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void buildOverview(QWidget* APage);
    void buildPictures(QWidget* APage);
    void clearValues();
    void fillFileValues(const QString& AFilename);
    void PopulatePictures();
    void AddPictureRow(const QString& ADescription, const QString& AFilename, int AType);
    void ApplyPictureChanges() { }
    void UpdateNavigation();
    void ROCheckBoxClick(bool AChecked);

    bool FPicMode = false;
    int FActiveIndex = 0;
    TToolFileList* FFileList = nullptr;
    bool FCanTag = true;
    bool FNotAvailable = false;
    QString FFilename;
    TPictureTypeList FPictureTypeList;
    QImage FTagsImage;

    // The widget and action pointers below start null and stay null until the pages and actions
    // are built; the accessors above hand them out unchecked.
    QTabWidget* FPageControl = nullptr;
    QLineEdit* FPathEdit = nullptr;
    QLineEdit* FFilenameEdit = nullptr;
    QCheckBox* FROCheckBox = nullptr;
    QCheckBox* FHiddenCheckBox = nullptr;
    QLabel* FTagsImageLabel = nullptr;
    QList<QLabel*> FValueLabels;
    TTagExaminerFrame* FTagExaminerFrame = nullptr;
    TFilePropertiesFrame* FFilePropertiesFrame = nullptr;
    QTreeWidget* FVSTAPIC = nullptr;
    QWidget* FBottomPanel = nullptr;
    QLabel* FPictureStaticLabel = nullptr;
    QAction* FExplorePathAction = nullptr;
    QAction* FViewOriginalAction = nullptr;
    QAction* FAddPictureAction = nullptr;
    QAction* FEditPictureAction = nullptr;
    QAction* FDeletePicturesAction = nullptr;
    QAction* FBackAction = nullptr;
    QAction* FNextAction = nullptr;
};
