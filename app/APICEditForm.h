#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The small editor of one attached picture: which picture file, its description and type. It
// only returns the user's choices; it reads no picture and writes no file.
class TAPICEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TAPICEditForm(QWidget* AParent = nullptr);

    // 1 for OK, 2 for Cancel (also when showing the dialog failed). A type outside the 21 known
    // ones is offered as an extra entry and returned unless the user picks another.
    static int ModifyPicture(bool AModifying, const QString& ADescriptions, bool AM4AMode,
                             const QString& ADescription, const QString& AFilename, quint8 AInType,
                             QString& ADesc, QString& APictureFilename, quint8& AType);

    QLineEdit* PictureEdit() const { return FPictureEdit; }
    QLineEdit* DescriptionEdit() const { return FDescriptionEdit; }
    QComboBox* PictureTypeComboBox() const { return FPictureTypeComboBox; }
    QPushButton* OKButton() const { return FOKButton; }
    QPushButton* BrowseButton() const { return FBrowseButton; }

    void ChangeHandler();
    void BrowseButtonClick();

private:
    QString FOrgDescription;
    bool FModifying = false;
    QStringList FDescriptions;
    QString FFilename;
    bool FM4AMode = false;
    bool FInitialised = false;
    QLineEdit* FPictureEdit = nullptr;
    QLineEdit* FDescriptionEdit = nullptr;
    QComboBox* FPictureTypeComboBox = nullptr;
    QLabel* FDescLabel = nullptr;
    QLabel* FTypeLabel = nullptr;
    QPushButton* FBrowseButton = nullptr;
    QPushButton* FOKButton = nullptr;
    QPushButton* FCancelButton = nullptr;
};
