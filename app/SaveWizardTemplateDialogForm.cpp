/*
 * Shows a modal list of template files of one kind, sorted by caption, with each file's path kept
 * in a hidden second column. The constructor builds the widgets and then fills the list.
 * LoadWizardTemplate adapts that same form for picking, runs it and reads the path of the selected
 * row. Selection changes drive the description field and the enabled state of OK and Delete, and
 * deleting a file refills the whole list. GetTemplateNames builds a dialog it never shows, only to
 * read the filled list, and GetTemplateType maps a file's identifier to a template kind.
 */
#include "app/SaveWizardTemplateDialogForm.h"

#include "app/AppTexts.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/RecursiveScan.h"
#include "foundation/VLKGlobal.h"
#include "uikit/ElidedLabel.h"
#include "uikit/UISeams.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using vlk::app::MiscFormat;
using vlk::app::MiscText;

namespace {

// Column 0 holds the caption the user sees; this hidden column holds the full path, which
// selection, lookup and delete all read.
constexpr int kFileColumn = 1;

// Rows sort by caption as a user reads them, whatever the case.
class TemplateItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // QTreeWidget sorting calls this, and it always compares the captions in column 0. For
    // example, "english" sorts before "German" although a case-sensitive compare would put it
    // after.
    bool operator<(const QTreeWidgetItem& AOther) const override
    {
        return text(0).compare(AOther.text(0), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

TSaveWizardTemplateDialogForm::TSaveWizardTemplateDialogForm(QWidget* AOwner, TTemplateType AType, const QString& ARootFolder)
    : TUIBaseForm(QStringLiteral("SaveWizardTemplateDialogForm"), AOwner)
    , FType(AType)
    , FRootFolder(ARootFolder)
{
    SetCaption(QStringLiteral("SaveWizardTemplateDialogForm"));
    setMinimumSize(520, 442);
    resize(512, 408);
    auto* layout = new QVBoxLayout(EmbedPanel());
    TemplatesListView = new QTreeWidget(EmbedPanel());
    TemplatesListView->setObjectName(QStringLiteral("TemplatesListView"));
    TemplatesListView->setColumnCount(2);
    TemplatesListView->setColumnHidden(kFileColumn, true);
    TemplatesListView->setRootIsDecorated(false);
    TemplatesListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TemplatesListView->setSelectionMode(QAbstractItemView::SingleSelection);
    TemplatesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Headers do not react to clicks, so the user cannot change the ascending caption order that
    // FillTemplateList sets.
    TemplatesListView->header()->setSectionsClickable(false);
    TemplatesListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    TemplatesListView->setHeaderLabels({ MiscText(GetTrIndex(20), "Language"), QString() });
    layout->addWidget(TemplatesListView);
    auto* descriptionRow = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("&Description:"), EmbedPanel());
    Label2->setObjectName(QStringLiteral("Label2"));
    DescriptionEdit = new QLineEdit(EmbedPanel());
    DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    Label2->setBuddy(DescriptionEdit);
    descriptionRow->addWidget(Label2);
    descriptionRow->addWidget(DescriptionEdit);
    layout->addLayout(descriptionRow);
    WarningImage = new QLabel(EmbedPanel());
    WarningImage->hide();
    WarningLabel = new QLabel(
        QStringLiteral("A template with that name already exists. It will be overwritten if you press OK"), EmbedPanel());
    QFont bold = WarningLabel->font();
    bold.setBold(true);
    WarningLabel->setFont(bold);
    WarningLabel->setObjectName(QStringLiteral("WarningLabel"));
    WarningLabel->hide();
    layout->addWidget(WarningImage);
    layout->addWidget(WarningLabel);

    auto* buttons = new QHBoxLayout(ButtonStrip());
    DeleteAction = new QAction(QStringLiteral("Delete"), this);
    DeleteAction->setObjectName(QStringLiteral("DeleteAction"));
    // Delete and OK stay disabled until a row is selected; TemplatesListViewSelectItem enables
    // them, and it enables OK only in load mode.
    DeleteAction->setEnabled(false);
    DeleteButton = new QPushButton(ButtonStrip());
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    vlk::app::FollowAction(DeleteButton, DeleteAction);
    connect(DeleteAction, &QAction::triggered, this, [this] { DeleteActionExecute(); });
    OKButton = new QPushButton(QStringLiteral("OK"), ButtonStrip());
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), ButtonStrip());
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(DeleteButton);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(TemplatesListView, &QTreeWidget::itemSelectionChanged, this, [this] { TemplatesListViewSelectItem(); });
    connect(TemplatesListView, &QTreeWidget::itemDoubleClicked, this, [this] { TemplatesListViewDblClick(); });
    // The list is filled last, so its rows already exist when the constructor returns;
    // GetTemplateNames reads them without ever showing the dialog.
    TranslateControls();
    FillTemplateList();
}

// Remaps three indices and passes every other one through unchanged: 20 gives 51, 539 gives 52,
// 540 gives 53, and 42 stays 42.
int TSaveWizardTemplateDialogForm::GetTrIndex(int AIndex)
{
    switch (AIndex) {
    case 20: return 51;
    case 539: return 52;
    case 540: return 53;
    default: return AIndex;
    }
}

void TSaveWizardTemplateDialogForm::FillTemplateList()
{
    // FFileList only grows through AddTemplateFile, so it is cleared together with the rows to
    // stay in step with them.
    FFileList.clear();
    TemplatesListView->clear();
    if (FType == TTemplateType::ttTranslation) {
        FDir = TVLKGlobal::GetLanguagePath();
        FID = QStringLiteral("#Velkin2_translation_file");
    }
    // FDir is set above only for translation templates. With any other kind it stays empty here,
    // and the list stays empty.
    if (FDir.isEmpty())
        return;
    TRecursiveScan scan;
    scan.AddSingleDirectory(FDir, QStringLiteral("*.xml;"));
    // Sorting is switched off while rows are added so that each insert does not re-sort. It is
    // then sorted once, ascending, through TemplateItem's operator<.
    TemplatesListView->setSortingEnabled(false);
    for (const QString& path : scan.FileList())
        AddTemplateFile(path);
    TemplatesListView->setSortingEnabled(true);
    TemplatesListView->sortByColumn(0, Qt::AscendingOrder);
}

// A language file is listed under its language name, with the index file skipped. Any other file
// must pass VerifyTemplate against FID, or it is not listed. When the caption comes out empty, the
// file name stands in, so a bare "de.xml" shows as "de.xml".
void TSaveWizardTemplateDialogForm::AddTemplateFile(const QString& APath)
{
    QString caption;
    if (FType == TTemplateType::ttTranslation) {
        // The index of the language files is no language.
        if (APath.contains(QLatin1String("_trindex.xml")))
            return;
        caption = TDRVXMLHelper::UnPrepareXMLString(TLanguageManager::GetActiveLanguage(APath));
    } else {
        QString description;
        QString version;
        if (!TTemplateParser::VerifyTemplate(APath, FID, description, version))
            return;
        caption = TDRVXMLHelper::UnPrepareXMLString(description);
    }
    if (caption.isEmpty())
        caption = QFileInfo(APath).fileName();
    FFileList.append(APath);
    new TemplateItem(TemplatesListView, QStringList{caption, APath});
}

// Compares full paths ignoring case, and the first match wins. With no match the selection is left
// as it was. Selecting the row emits itemSelectionChanged, which updates the description and
// buttons.
void TSaveWizardTemplateDialogForm::SelectByFilename(const QString& AFilename)
{
    for (int i = 0; i < TemplatesListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = TemplatesListView->topLevelItem(i);
        if (item->text(kFileColumn).compare(AFilename, Qt::CaseInsensitive) == 0) {
            TemplatesListView->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
}

QString TSaveWizardTemplateDialogForm::GetSelectedFilename() const
{
    const QList<QTreeWidgetItem*> selected = TemplatesListView->selectedItems();
    // Single selection means at most one row is selected; an empty string means none.
    return selected.isEmpty() ? QString() : selected.first()->text(kFileColumn);
}

void TSaveWizardTemplateDialogForm::TemplatesListViewSelectItem()
{
    const QList<QTreeWidgetItem*> selected = TemplatesListView->selectedItems();
    DescriptionEdit->setText(selected.isEmpty() ? QString() : selected.first()->text(0));
    // Outside load mode OK keeps whatever state it already has.
    if (FLoadMode)
        OKButton->setEnabled(!selected.isEmpty());
    DeleteAction->setEnabled(!selected.isEmpty());
}

void TSaveWizardTemplateDialogForm::TemplatesListViewDblClick()
{
    // In Qt, click() on a disabled button does nothing. So outside load mode, where OK stays
    // disabled, a double click does not accept.
    if (!TemplatesListView->selectedItems().isEmpty())
        OKButton->click();
}

// Asks Yes or No about the selected caption, then removes the file at the hidden path. It rebuilds
// the list from disc rather than removing just the one row.
void TSaveWizardTemplateDialogForm::DeleteActionExecute()
{
    const QList<QTreeWidgetItem*> selected = TemplatesListView->selectedItems();
    if (selected.isEmpty())
        return;
    const QString question = MiscFormat(243, "Do you really want to delete the template %s?", {selected.first()->text(0)});
    if (vlk::ui::ShowMessageBox(this, windowTitle(), question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QFile::remove(selected.first()->text(kFileColumn));
    FillTemplateList();
}

int TSaveWizardTemplateDialogForm::LoadWizardTemplate(
    TTemplateType AType, QString& AFilename, QString& ADescription, const QString& ARootFolder)
{
    TSaveWizardTemplateDialogForm dialog(nullptr, AType, ARootFolder);
    if (AType == TTemplateType::ttTranslation) {
        const QString title = MiscText(GetTrIndex(539), "Select language");
        dialog.SetCaption(title);
        dialog.ToolNameLabel()->setText(title);
        dialog.HeaderInfoLabel()->setText(MiscText(GetTrIndex(540), "Choose the language of the user interface"));
        dialog.DeleteButton->hide();
        dialog.SelectByFilename(AFilename);
    } else {
        dialog.SetCaption(MiscText(40, "Load template"));
        dialog.ToolNameLabel()->setText(MiscText(42, "Load template"));
        dialog.HeaderInfoLabel()->setText(MiscText(43, "Choose a template"));
    }
    // SelectByFilename ran before load mode was on, so its selection change left OK disabled.
    // Calling the handler again after setting the flag enables OK for the preselected row.
    dialog.FLoadMode = true;
    dialog.TemplatesListViewSelectItem();
    // The hidden edit still receives the selected caption, and that caption is what comes back as
    // ADescription.
    dialog.DescriptionEdit->hide();
    dialog.Label2->hide();
    dialog.TemplatesListView->setFixedHeight(289);
    const int result = dialog.exec();
    // Answers 2 for Cancel or close and 1 for OK, the same codes SaveWizardTemplate uses.
    if (result != QDialog::Accepted)
        return 2;
    // The path as it is on disc: a forced extension would name a file that may not exist.
    AFilename = dialog.GetSelectedFilename();
    ADescription = dialog.DescriptionEdit->text();
    return 1;
}

// Appends to the given lists and never clears them; the two lists grow in step, one entry per
// listed row, in sorted order.
void TSaveWizardTemplateDialogForm::GetTemplateNames(TTemplateType AType, QStringList& ADescriptionList, QStringList& AFileList)
{
    TSaveWizardTemplateDialogForm dialog(nullptr, AType, QString());
    for (int i = 0; i < dialog.TemplatesListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = dialog.TemplatesListView->topLevelItem(i);
        // A single ampersand would be read as a mnemonic marker where these captions are shown, so
        // each one is doubled: "R&B" becomes "R&&B".
        ADescriptionList.append(QString(item->text(0)).replace(QLatin1String("&"), QLatin1String("&&")));
        AFileList.append(item->text(kFileColumn));
    }
}

// The identifier read from the file must match one entry exactly, case included; anything else, an
// empty identifier among them, gives ttUndefined.
TTemplateType TSaveWizardTemplateDialogForm::GetTemplateType(const QString& AFilename)
{
    static const QList<std::pair<QString, TTemplateType>> kinds = {
        {QStringLiteral("#Velkin2_rename_template"), TTemplateType::ttFRW},
        {QStringLiteral("#Velkin2_removetags_template"), TTemplateType::ttRTW},
        {QStringLiteral("#v2_columns_afe"), TTemplateType::ttAFEColumns},
        {QStringLiteral("#v2_columns_dbe"), TTemplateType::ttDBEColumns},
        {QStringLiteral("#v2dtetemplate"), TTemplateType::ttDTE},
        {QStringLiteral("#Velkin2_translation_file"), TTemplateType::ttTranslation},
        {QStringLiteral("#Velkin2_action_file"), TTemplateType::ttActions},
        {QStringLiteral("#velkin_device_sync"), TTemplateType::ttDeviceSync},
        {QStringLiteral("#v2_columns_ad"), TTemplateType::ttAlbumDetailColumns},
        {QStringLiteral("#v2_columns_ipod"), TTemplateType::ttIpodColumns},
        {QStringLiteral("#velkin_fn2t"), TTemplateType::ttFN2T}};
    const QString id = TTemplateParser::GetTemplateType(AFilename);
    for (const auto& [text, kind] : kinds)
        if (text == id)
            return kind;
    return TTemplateType::ttUndefined;
}
