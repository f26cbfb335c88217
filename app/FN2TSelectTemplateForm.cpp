/*
 * Shows a dialog where the user picks a template for one file name, or writes an own one, and sees
 * what that template takes from the name. Prepare fills the read-only name field and the template
 * list. Selecting a row, or typing in the own-template edit, runs the facade's matcher on the full
 * file name and fills the preview labels from the result. The Codes menu inserts a code at the
 * remembered caret, each edit runs the match again, and a matching own template can be saved into
 * the facade's settings. Once the dialog is accepted, ChosenTemplate gives the typed template
 * before the selected row.
 */
#include "app/FN2TSelectTemplateForm.h"

#include "app/DVFN2TClass.h"
#include "foundation/ACTranslationEngine.h"
#include "uikit/DRVGraphicHelper.h"
#include "uikit/ElidedLabel.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct CodeItem {
    const char* Caption;
    const char* Code;
};

// Captions and codes for the Codes menu, in menu order. Picking an item inserts its code at the
// caret; the "[Delete]" code marks a part the engine leaves out of the values.
const CodeItem kCodes[] = {{"Artist", "%art"}, {"Album artist", "%aar"}, {"Title", "%tit"}, {"Subtitle", "%sti"},
    {"Remix", "%rmx"}, {"Comment", "%com"}, {"Album", "%alb"}, {"Album subtitle", "%ast"}, {"Current track", "%ctr"},
    {"Total tracks", "%ttr"}, {"Current CD", "%ccd"}, {"Total CDs", "%tcd"}, {"Release year", "%rly"},
    {"Recording year", "%rcy"}, {"Band/orchestra", "%bor"}, {"Conductor", "%con"}, {"Genre", "%gen"},
    {"Mood", "%mod"}, {"Situation", "%sit"}, {"Language", "%lan"}, {"Tempo", "%tem"}, {"BPM", "%bpm"},
    {"Composer", "%cmp"}, {"Lyricist", "%lyr"}, {"Part of series", "%pos"}, {"Catalog number", "%cat"},
    {"Copyright", "%cop"}, {"Preference", "%pre"}, {"Studio", "%stu"}, {"Media", "%med"}, {"Produced", "%pro"},
    {"Publisher", "%pub"}, {"Grouping", "%gro"}, {"Encoded by", "%enc"}, {"Software settings", "%sse"},
    {"File owner", "%fow"}, {"Original artist", "%oar"}, {"Original title", "%oti"}, {"Original year", "%oyr"},
    {"Original lyricist", "%olr"}, {"Original filename", "%ofn"}, {"ISRC", "%isr"}, {"[Delete]", "%del"}};

// The first item inserts nothing; "&&" shows as an ampersand and inserts one.
const CodeItem kSymbols[] = {{" -", ""}, {"BLANK", " "}, {"BLANK - BLANK", " - "}, {"(", "("}, {")", ")"},
    {"[", "["}, {"]", "]"}, {"_", "_"}, {".", "."}, {"&&", "&"}, {"vs", "vs"}, {"and", "and"}, {"feat", "feat"}};

struct PreviewItem {
    const char* Caption;
    const char* Code;
    const char* Name;
};

// showPreview reads entry i for PreviewLabels[i], so this order and the order in which the labels
// are built must stay the same.
const PreviewItem kPreview[] = {{"Artist:", "%art", "ArtistLabel"}, {"Title:", "%tit", "TitleLabel"},
    {"Subtitle:", "%sti", "SubtitleLabel"}, {"Remix:", "%rmx", "RemixLabel"}, {"Comment:", "%com", "CommentLabel"},
    {"Album:", "%alb", "AlbumLabel"}, {"Current track:", "%ctr", "CurrentTrackLabel"},
    {"Total tracks:", "%ttr", "TotalTracksLabel"}, {"Current CD:", "%ccd", "CurrentCDLabel"},
    {"Total CDs:", "%tcd", "TotalCDsLabel"}, {"BPM:", "%bpm", "BPMLabel"},
    {"Recording year:", "%rcy", "RecordingYearLabel"}, {"Release year:", "%rly", "ReleaseYearLabel"}};

// With 7 rows per column pair, the 13 entries fill the first pair with 7 and the second with 6.
constexpr int kPreviewRows = 7;

// The label starts hidden and fixed at 16 by 16. Both match images get one shared slot as parent
// and sit on top of each other, and UserTemplateEditChange shows at most one of them.
QLabel* matchImage(const char* AResource, const char* AName, QWidget* AParent)
{
    auto* label = new QLabel(AParent);
    label->setObjectName(QLatin1String(AName));
    label->setPixmap(QPixmap::fromImage(TDRVGraphicHelper::LoadPNGResource(QLatin1String(AResource), QStringLiteral("PNG"))));
    label->setFixedSize(16, 16);
    label->hide();
    return label;
}

} // namespace

TFN2TSelectTemplateForm::TFN2TSelectTemplateForm(TDVFN2TClass* AFacade, QWidget* AOwner)
    : TUIBaseForm(QStringLiteral("FN2TSelectTemplateForm"), AOwner)
    , FFacade(AFacade)
{
    const QString caption = QStringLiteral("Select Filename To Tag template");
    SetCaption(caption);
    HeaderInfoLabel()->setText(QStringLiteral("Choose the template that fits the file name, or write your own"));
    setMinimumSize(560, 520);
    resize(600, 560);

    auto* layout = new QVBoxLayout(EmbedPanel());
    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("File name:"), EmbedPanel());
    ActiveFilenameEdit = new QLineEdit(EmbedPanel());
    ActiveFilenameEdit->setObjectName(QStringLiteral("ActiveFilenameEdit"));
    // The field only displays the stripped name; matching uses the full name kept in
    // FActiveFilename.
    ActiveFilenameEdit->setReadOnly(true);
    fileLabel->setBuddy(ActiveFilenameEdit);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(ActiveFilenameEdit, 1);
    layout->addLayout(fileRow);

    TemplateListView = new QTreeWidget(EmbedPanel());
    TemplateListView->setObjectName(QStringLiteral("TemplateListView"));
    TemplateListView->setColumnCount(1);
    TemplateListView->setHeaderLabels({QStringLiteral("Matching templates")});
    TemplateListView->setRootIsDecorated(false);
    TemplateListView->setSelectionMode(QAbstractItemView::SingleSelection);
    TemplateListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TemplateListView->header()->setSectionsClickable(false);
    layout->addWidget(TemplateListView, 1);

    auto* userRow = new QHBoxLayout;
    auto* userLabel = new QLabel(QStringLiteral("Own template:"), EmbedPanel());
    UserTemplateEdit = new QLineEdit(EmbedPanel());
    UserTemplateEdit->setObjectName(QStringLiteral("UserTemplateEdit"));
    userLabel->setBuddy(UserTemplateEdit);
    // Both images share one slot, so the edit keeps its width whichever shows.
    auto* imageSlot = new QWidget(EmbedPanel());
    imageSlot->setFixedSize(16, 16);
    GreenImage = matchImage("FN2T_OK", "GreenImage", imageSlot);
    RedImage = matchImage("FN2T_NOT_OK", "RedImage", imageSlot);
    CodesButton = new QPushButton(QStringLiteral("Codes"), EmbedPanel());
    CodesButton->setObjectName(QStringLiteral("CodesButton"));
    SaveAction = new QAction(QStringLiteral("Save"), this);
    SaveAction->setObjectName(QStringLiteral("SaveAction"));
    // Save starts disabled and becomes enabled only while the typed template matches. The button
    // follows the action through the connections below.
    SaveAction->setEnabled(false);
    SaveButton = new QPushButton(SaveAction->text(), EmbedPanel());
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setEnabled(false);
    userRow->addWidget(userLabel);
    userRow->addWidget(UserTemplateEdit, 1);
    userRow->addWidget(imageSlot);
    userRow->addWidget(CodesButton);
    userRow->addWidget(SaveButton);
    layout->addLayout(userRow);

    auto* preview = new QGroupBox(QStringLiteral("Preview"), EmbedPanel());
    auto* grid = new QGridLayout(preview);
    int index = 0;
    for (const PreviewItem& item : kPreview) {
        // Entries fill down, then across. Index 9 lands at row 9 % 7 = 2 in column (9 / 7) * 2 =
        // 2, with its value in column 3.
        const int row = index % kPreviewRows;
        const int column = (index / kPreviewRows) * 2;
        auto* captionLabel = new QLabel(QLatin1String(item.Caption), preview);
        auto* value = new QLabel(preview);
        value->setObjectName(QLatin1String(item.Name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(150);
        grid->addWidget(captionLabel, row, column);
        grid->addWidget(value, row, column + 1);
        PreviewLabels.append(value);
        ++index;
    }
    // Only the value columns stretch, so the captions keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(preview);

    auto* buttons = new QHBoxLayout(ButtonStrip());
    OKButton = new QPushButton(QStringLiteral("OK"), ButtonStrip());
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), ButtonStrip());
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    buildCodesMenu();
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // QAction::changed also fires on enabled changes, which keeps the button's state equal to the
    // action's.
    connect(SaveAction, &QAction::changed, SaveButton, [this] { SaveButton->setEnabled(SaveAction->isEnabled()); });
    connect(SaveButton, &QPushButton::clicked, SaveAction, &QAction::trigger);
    connect(SaveAction, &QAction::triggered, this, [this] { SaveActionExecute(); });
    connect(TemplateListView, &QTreeWidget::currentItemChanged, this, [this] { TemplateListViewFocusChanged(); });
    connect(TemplateListView, &QTreeWidget::itemDoubleClicked, this, [this] { TemplateListViewDblClick(); });
    connect(UserTemplateEdit, &QLineEdit::textChanged, this, [this] { UserTemplateEditChange(); });
    // The caret is remembered wherever it goes (typing, keys, clicks): the edit loses focus to the
    // Codes button, and a code must land where the user left off.
    connect(UserTemplateEdit, &QLineEdit::cursorPositionChanged, this,
        [this](int, int ANew) { FCaretPosition = ANew; });

    // Clears every preview label before the first Prepare.
    showPreview(nullptr);
    TranslateControls();
}

void TFN2TSelectTemplateForm::buildCodesMenu()
{
    CodesMenu = new QMenu(CodesButton);
    CodesMenu->setObjectName(QStringLiteral("CodesMenu"));
    const auto add = [this](QMenu* AMenu, const CodeItem& AItem) {
        QAction* action = AMenu->addAction(QString::fromUtf8(AItem.Caption));
        const QString code = QString::fromUtf8(AItem.Code);
        // Each action captures its own code by value, so the entry that was picked decides what
        // InsertCode receives.
        connect(action, &QAction::triggered, this, [this, code] { InsertCode(code); });
    };
    for (const CodeItem& item : kCodes)
        add(CodesMenu, item);
    CodesMenu->addSeparator();
    QMenu* symbols = CodesMenu->addMenu(QStringLiteral("Symbols"));
    symbols->setObjectName(QStringLiteral("SymbolsMenu"));
    for (const CodeItem& item : kSymbols)
        add(symbols, item);
    CodesButton->setMenu(CodesMenu);
}

void TFN2TSelectTemplateForm::Prepare(const QString& AFilename, const QStringList& AList)
{
    FActiveFilename = AFilename;
    QString shown;
    // Mode 0 shows the whole path and mode 1 the part after the last '/', or all of it when there
    // is none; for example, "/music/A - B.mp3" shows as "A - B.mp3". Any other mode leaves the
    // shown name empty.
    switch (FFacade->Settings().FullPathParsing()) {
    case 0:
        shown = AFilename;
        break;
    case 1:
        shown = AFilename.mid(AFilename.lastIndexOf(QLatin1Char('/')) + 1);
        break;
    default:
        break;
    }
    // Only the shown text is stripped; templates are still matched against the unstripped
    // FActiveFilename.
    ActiveFilenameEdit->setText(FFacade->GetStrippedFilename(shown));
    TemplateListView->clear();
    // Each row is owned by the tree, and clear() deletes the old rows when Prepare runs again.
    for (const QString& line : AList)
        new QTreeWidgetItem(TemplateListView, QStringList{line});
}

QString TFN2TSelectTemplateForm::ChosenTemplate() const
{
    // Typed text wins over a selected row, even when it does not match.
    if (!UserTemplateEdit->text().isEmpty())
        return UserTemplateEdit->text();
    const QList<QTreeWidgetItem*> selected = TemplateListView->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

TFN2TResultSetPtr TFN2TSelectTemplateForm::match(const QString& ATemplate) const
{
    TFN2TResultSetPtr result = FFacade->GetResultSetByTemplate(ATemplate, FActiveFilename);
    // A result that exists but did not match becomes null, so callers need to test only for null.
    return result && result->Matched() ? result : nullptr;
}

void TFN2TSelectTemplateForm::showPreview(const TFN2TResultSetPtr& AResult)
{
    // PreviewLabels and kPreview share indices, and a null result empties every label.
    for (qsizetype i = 0; i < PreviewLabels.size(); ++i)
        PreviewLabels.at(i)->setText(AResult ? AResult->Value(QLatin1String(kPreview[i].Code)) : QString());
}

void TFN2TSelectTemplateForm::TemplateListViewFocusChanged()
{
    QTreeWidgetItem* item = TemplateListView->currentItem();
    // When the current item goes away, the preview is emptied.
    showPreview(item ? match(item->text(0)) : nullptr);
}

void TFN2TSelectTemplateForm::TemplateListViewDblClick()
{
    // Accepting goes through the OK button so that the same accept path runs, and only when a row
    // is selected.
    if (!TemplateListView->selectedItems().isEmpty())
        OKButton->click();
}

void TFN2TSelectTemplateForm::UserTemplateEditChange()
{
    {
        // Leaving the row must not redraw the preview from the row's template.
        const QSignalBlocker blocker(TemplateListView);
        TemplateListView->clearSelection();
        TemplateListView->setCurrentItem(nullptr);
    }
    const QString text = UserTemplateEdit->text();
    // An empty edit clears the preview and shows neither image. Text that matches shows green and
    // enables Save, and text that does not shows red and disables it.
    const TFN2TResultSetPtr result = text.isEmpty() ? nullptr : match(text);
    showPreview(result);
    GreenImage->setVisible(result != nullptr);
    RedImage->setVisible(!text.isEmpty() && !result);
    SaveAction->setEnabled(result != nullptr);
}

void TFN2TSelectTemplateForm::InsertCode(const QString& ACode)
{
    // Symbols with an empty code, like the first one, insert nothing.
    if (ACode.isEmpty())
        return;
    QString text = UserTemplateEdit->text();
    // The stored caret is clamped because the text may have shrunk since it was recorded. With
    // "%art - " and the caret at 7, inserting "%tit" gives "%art - %tit" with the caret at 11.
    const int at = std::clamp(FCaretPosition, 0, int(text.size()));
    text.insert(at, ACode);
    // setText fires textChanged, so the match, preview and images update at once. It also moves
    // the caret to the end, which is why the caret is placed again right after.
    UserTemplateEdit->setText(text);
    UserTemplateEdit->setCursorPosition(at + int(ACode.size()));
    FCaretPosition = at + int(ACode.size());
}

void TFN2TSelectTemplateForm::SaveActionExecute()
{
    const QString typed = UserTemplateEdit->text();
    if (typed.isEmpty())
        return;
    TDVFN2TSettings& settings = FFacade->Settings();
    // A template already in the list, ignoring case, is not added a second time.
    if (settings.UserDefinedTemplatesList().contains(typed, Qt::CaseInsensitive))
        return;
    QStringList templates = settings.UserDefinedTemplatesList();
    templates.append(typed);
    settings.SetUserDefinedTemplatesList(templates);
    // The settings hold the longer list before SaveTemplateFile is called, so the save sees the
    // new template.
    FFacade->SaveTemplateFile(true);
}

QString TFN2TSelectTemplateForm::SelectFN2TTemplate(const QString& AFilename, const QStringList& AList)
{
    // The dialog lives on the stack and is destroyed on return, while the process-wide facade it
    // uses outlives it.
    TFN2TSelectTemplateForm dialog(TDVFN2TClass::GetInstance());
    dialog.Prepare(AFilename, AList);
    // Cancelling, or closing the dialog, answers empty even when a template was typed or selected.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.ChosenTemplate();
}
