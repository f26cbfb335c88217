/*
 * A modal dialog for choosing one attached picture: a file, a description and a picture type.
 * ModifyPicture fills the form, shows it and copies the fields back on OK. ChangeHandler runs
 * after every edit and allows OK only when the file exists and, outside M4A mode, the description
 * clashes with none already in use. In M4A mode only the file counts, and description and type are
 * locked.
 */
#include "app/APICEditForm.h"

#include "app/PictureTypeList.h"
#include "uikit/UISeams.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The open-file filter lists every image format the installed Qt image plugins can read as "*.ext"
// patterns, followed by an all-files entry.
QString pictureFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Pictures (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

// An empty name fails before the file system is asked, and a folder of that name does not count as
// a picture file.
bool fileExists(const QString& AName)
{
    const QFileInfo info(AName);
    return !AName.isEmpty() && info.exists() && info.isFile();
}

} // namespace

TAPICEditForm::TAPICEditForm(QWidget* AParent)
    : QDialog(AParent)
{
    setObjectName(QStringLiteral("APICEditForm"));
    setWindowTitle(QStringLiteral("Attached picture"));
    setFixedSize(440, 228);

    auto* group = new QGroupBox(QStringLiteral(" Picture "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Picture:"), group), 0, 0);
    FPictureEdit = new QLineEdit(group);
    FPictureEdit->setObjectName(QStringLiteral("PictureEdit"));
    FBrowseButton = new QPushButton(QStringLiteral("Browse"), group);
    FBrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(FPictureEdit);
    pictureRow->addWidget(FBrowseButton);
    grid->addLayout(pictureRow, 0, 1);
    FDescLabel = new QLabel(QStringLiteral("Description:"), group);
    grid->addWidget(FDescLabel, 1, 0);
    FDescriptionEdit = new QLineEdit(group);
    FDescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    grid->addWidget(FDescriptionEdit, 1, 1);
    FTypeLabel = new QLabel(QStringLiteral("Picture type:"), group);
    grid->addWidget(FTypeLabel, 2, 0);
    FPictureTypeComboBox = new QComboBox(group);
    FPictureTypeComboBox->setObjectName(QStringLiteral("PictureTypeComboBox"));
    grid->addWidget(FPictureTypeComboBox, 2, 1);

    FOKButton = new QPushButton(QStringLiteral("OK"), this);
    FOKButton->setObjectName(QStringLiteral("OKButton"));
    FOKButton->setDefault(true);
    FOKButton->setEnabled(false);
    FCancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOKButton);
    buttons->addWidget(FCancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(FOKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FBrowseButton, &QPushButton::clicked, this, &TAPICEditForm::BrowseButtonClick);
    connect(FPictureEdit, &QLineEdit::textChanged, this, &TAPICEditForm::ChangeHandler);
    connect(FDescriptionEdit, &QLineEdit::textChanged, this, &TAPICEditForm::ChangeHandler);
    connect(FDescriptionEdit, &QLineEdit::editingFinished, this, &TAPICEditForm::ChangeHandler);

    // ChangeHandler returns early until this flag is set, so its first real check runs here, once
    // every widget it reads exists.
    FInitialised = true;
    ChangeHandler();
}

void TAPICEditForm::ChangeHandler()
{
    if (!FInitialised)
        return;
    const bool exists = fileExists(FPictureEdit->text());
    if (FM4AMode) {
        FOKButton->setEnabled(exists);
        return;
    }
    const QString description = FDescriptionEdit->text();
    // Keeping the description being edited is allowed whatever its case; any other description
    // must match none in use, case ignored. Example: with "Cover" in use, editing the picture
    // described "cover" may keep "COVER", while a new picture cannot take "cover".
    bool acceptable = FModifying && description.compare(FOrgDescription, Qt::CaseInsensitive) == 0;
    if (!acceptable)
        acceptable = !FDescriptions.contains(description, Qt::CaseInsensitive);
    FOKButton->setEnabled(acceptable && exists);
}

void TAPICEditForm::BrowseButtonClick()
{
    const QString chosen = vlk::ui::GetOpenFileName(this, windowTitle(), QFileInfo(FFilename).path(), pictureFilter());
    if (chosen.isEmpty())
        return;
    FPictureEdit->setText(chosen);
    ChangeHandler();
}

int TAPICEditForm::ModifyPicture(bool AModifying, const QString& ADescriptions, bool AM4AMode,
                                 const QString& ADescription, const QString& AFilename, quint8 AInType,
                                 QString& ADesc, QString& APictureFilename, quint8& AType)
{
    ADesc.clear();
    APictureFilename.clear();
    TAPICEditForm form;
    // The list arrives as one text, each description followed by a line break.
    QStringList descriptions = ADescriptions.split(QStringLiteral("\r\n"));
    // Without this, the empty entry after the last line break would put "" among the used
    // descriptions and forbid an empty one; "A\r\nB\r\n" gives just "A" and "B".
    if (!descriptions.isEmpty() && descriptions.last().isEmpty())
        descriptions.removeLast();
    form.FDescriptions = descriptions;
    form.FModifying = AModifying;
    form.FM4AMode = AM4AMode;
    form.FOrgDescription = ADescription;
    {
        // Signals stay blocked while the starting texts go in, so ChangeHandler does not judge
        // half-filled fields; it runs explicitly once the combo and locks are set.
        const QSignalBlocker blockDescription(form.FDescriptionEdit);
        const QSignalBlocker blockPicture(form.FPictureEdit);
        form.FDescriptionEdit->setText(ADescription);
        form.FPictureEdit->setText(AFilename);
    }
    TPictureTypeList names;
    for (int i = 0; i < TPictureTypeList::kCount; ++i)
        form.FPictureTypeComboBox->addItem(names.GetFieldByID(i), i);
    // A type number past the known list, say 40, gets an extra entry with its fallback name, so
    // findData can still select it and OK returns it unchanged.
    if (AInType >= TPictureTypeList::kCount)
        form.FPictureTypeComboBox->addItem(TPictureTypeList::FallbackName(AInType), int(AInType));
    form.FPictureTypeComboBox->setCurrentIndex(form.FPictureTypeComboBox->findData(int(AInType)));
    if (AM4AMode) {
        form.FDescriptionEdit->setEnabled(false);
        form.FDescLabel->setEnabled(false);
        form.FTypeLabel->setEnabled(false);
        form.FPictureTypeComboBox->setEnabled(false);
    }
    form.ChangeHandler();

    int result = 2;
    try {
        result = form.exec() == QDialog::Accepted ? 1 : 2;
    } catch (const std::exception&) {
        // A failure while the user works the dialog counts as Cancel: nothing was chosen.
        return 2;
    }
    // Only OK copies the fields back; on Cancel the outputs stay cleared and AType is untouched.
    if (result == 1) {
        form.ChangeHandler();
        ADesc = form.FDescriptionEdit->text();
        APictureFilename = form.FPictureEdit->text();
        // In M4A mode the type combo is disabled, so the incoming type passes through.
        AType = AM4AMode ? AInType : quint8(form.FPictureTypeComboBox->currentData().toInt());
    }
    return result;
}
