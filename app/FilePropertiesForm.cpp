/*
 * Builds and runs a modal properties dialog for one audio file, or for a file list stepped through
 * with Back and Next. The constructor creates the actions first, then three tabs: overview values,
 * the tag examiner and attached pictures, with page indexes 0, 1 and 2. Populate resets and
 * refills all three for one filename. File times and audio values come from QFileInfo and
 * TDRVAudioFile, and pictures are extracted to a temporary folder and listed as rows. Each row
 * keeps its data in custom roles on column 0, which PictureRowDelegate reads to paint both
 * columns. Picture actions depend on selection and FCanTag and end in ApplyPictureChanges, while
 * the static Display functions run the dialog and afterwards cast browser notifications.
 */
#include "app/FilePropertiesForm.h"

#include "app/APICEditForm.h"
#include "app/AppTexts.h"
#include "app/FilePropertiesFrame.h"
#include "app/TagExaminerFrame.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "foundation/VelkinBrowserEventManager.h"
#include "foundation/VelkinEventListener.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/DRVAbstractFile.h"
#include "taglib/tags/apev2/APEv2TagIterator.h"
#include "taglib/tags/apev2/DRVAPE2TextField.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/mp4/DRVM4ATextField.h"
#include "taglib/tags/mp4/M4ATagIterator.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/wma/WMATagIterator.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/ElidedLabel.h"
#include "uikit/ResourceDataModule.h"
#include "uikit/StyleManager.h"
#include "uikit/UISeams.h"
#include "uikit/VSTHeaderPainter.h"
#include "uikit/VistaListviewPainter.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using vlk::app::MiscFormat;
using vlk::app::MiscText;

namespace {

// The longest side a thumbnail is scaled down to; smaller pictures keep their size and are never
// enlarged.
constexpr int kThumbnailSide = 128;
// Row height and image column width: the thumbnail is drawn 3 pixels in from the cell's corner, so
// 3 + 128 + 3 = 134 leaves an even margin.
constexpr int kRowHeight = 134;
// Pictures narrower and shorter than this are dropped: 4x4 is skipped, while 4x10 is kept because
// only one side is under the limit.
constexpr int kSmallestPicture = 5;

// Slot x, tag kind and icon of the tags strip.
struct TagSlot {
    // Left edge in the strip; slots sit 16 pixels apart, so eight of them fill the 128-pixel strip
    // exactly.
    int x;
    // Pointer to the TContainedTags flag that decides whether this slot is drawn.
    bool TContainedTags::*kind;
    // Slot in the shared small image list that the badge is registered under and later read from.
    int image;
    // Two letters printed on the badge.
    const char* letters;
    // Badge fill colour as ARGB.
    QRgb colour;
};

// The positions are fixed, so a missing tag leaves a gap and each kind always shows in the same
// place.
const TagSlot kTagSlots[] = {
    { 0, &TContainedTags::ID3v2, 113, "v2", 0xFF2F6FB5 },
    { 16, &TContainedTags::ID3v1, 112, "v1", 0xFF5B8FD0 },
    { 32, &TContainedTags::VorbisComments, 431, "Vo", 0xFFB5562F },
    { 48, &TContainedTags::APEv2, 417, "Ap", 0xFF2F9E5B },
    { 64, &TContainedTags::Lyrics3v2, 116, "Ly", 0xFF8A4FB5 },
    { 80, &TContainedTags::WMA, 427, "Wm", 0xFF1F7F8F },
    { 96, &TContainedTags::M4A, 421, "M4", 0xFF9E8A2F },
    { 112, &TContainedTags::WAV, 425, "Wa", 0xFF6F6F6F },
};

// The function-local static runs the lambda once per process, so later forms reuse the drawings
// and do not register them again.
void registerTagIcons()
{
    static const bool registered = [] {
        for (const TagSlot& slot : kTagSlots) {
            const QString letters = QString::fromLatin1(slot.letters);
            const QColor colour = QColor::fromRgba(slot.colour);
            // Each drawing is a rounded coloured badge with the letters centred in white, sized
            // for a 16-pixel icon.
            TResourceDataModule::RegisterDrawing(slot.image, letters, [letters, colour](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                p.drawRoundedRect(QRectF(0.5, 1.5, 15, 13), 3, 3);
                QFont f = p.font();
                f.setPixelSize(8);
                f.setBold(true);
                p.setFont(f);
                p.setPen(Qt::white);
                p.drawText(QRect(0, 1, 16, 14), Qt::AlignCenter, letters);
            });
        }
        // The value only drives the one-time initialisation and is otherwise unused.
        return true;
    }();
    (void)registered;
}

// Reads from the shared image list, so registerTagIcons must have run first; the constructor calls
// it before any strip is drawn.
QImage tagIcon(int AIndex)
{
    return TResourceDataModule::Get().SmallPngImageList().Image(AIndex);
}

// The pictures of the dialog's actions: slot of the shared image list and freedesktop icon name.
struct ActionImage {
    // Pointer to the form's action member, dereferenced on this in the constructor loop.
    QAction* TFilePropertiesForm::*Action;
    // Image list slot the theme icon is registered under; it is also stored as the action's
    // ImageIndex property.
    int Slot;
    // Icon name looked up in the freedesktop theme.
    const char* Icon;
};

// RGB888 has no alpha, so the strip is first filled with the caller's background colour and each
// badge is drawn over it for every tag flag that is set.
QImage tagsStrip(const TContainedTags& ATags, const QColor& ABackground)
{
    QImage strip(128, 16, QImage::Format_RGB888);
    strip.fill(ABackground);
    QPainter p(&strip);
    for (const TagSlot& slot : kTagSlots)
        if (ATags.*slot.kind)
            p.drawImage(slot.x, 0, tagIcon(slot.image));
    return strip;
}

// One line of a picture row, cut with "..." when it does not fit the band.
void drawCellText(QPainter& APainter, const QString& AText, const QRect& ARect)
{
    if (AText.isEmpty())
        return;
    const QString shown = APainter.fontMetrics().elidedText(AText, Qt::ElideRight, ARect.width());
    APainter.drawText(ARect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

// Paints both columns of a picture row from data stored on column 0 and fixes every row at
// kRowHeight.
class PictureRowDelegate : public QStyledItemDelegate {
public:
    // FNames is held by reference and must outlive the delegate; the form passes its own
    // FPictureTypeList.
    PictureRowDelegate(const TPictureTypeList& ANames, QObject* AParent)
        : QStyledItemDelegate(AParent)
        , FNames(ANames)
    {
    }

    // Only the height is forced; the width comes from the base class.
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
        size.setHeight(kRowHeight);
        return size;
    }

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        APainter->save();
        // AddPictureRow stores every value on column 0, so the description cell reads them from
        // its sibling.
        const QModelIndex first = AIndex.siblingAtColumn(0);
        // The list background and selection look are drawn first, and the text and image go on top
        // of them.
        TVistaListviewPainter::DrawVSTListItem(*APainter, AOption.rect, TVistaListviewPainter::GetPaintMode(AOption),
                                               AIndex.column() == 0, AIndex.column() == 1, false);
        // Column 0 draws the thumbnail, and any other column draws four text bands.
        const QRect cell = AOption.rect;
        if (AIndex.column() == 0) {
            const QImage thumb = first.data(TFilePropertiesForm::ThumbnailRole).value<QImage>();
            APainter->drawImage(cell.topLeft() + QPoint(3, 3), thumb);
        } else {
            TDRVStyleManager* sm = TDRVStyleManager::GetInstance();
            QFont font(sm->WindowFontName());
            font.setPointSize(sm->WindowFontSize());
            font.setBold(true);
            APainter->setFont(font);
            APainter->setPen(AOption.palette.color(QPalette::WindowText));
            // Band from ATop to ABottom below the cell top, inset 6 pixels on each side; band(18,
            // 36) covers top+18 to top+36.
            const auto band = [&](int ATop, int ABottom) {
                return QRect(QPoint(cell.left() + 6, cell.top() + ATop), QPoint(cell.right() - 6, cell.top() + ABottom));
            };
            QString description = first.data(TFilePropertiesForm::DescriptionRole).toString();
            // A picture without a description still gets a visible first line.
            if (description.isEmpty())
                description = MiscText(72, "(no description)");
            drawCellText(*APainter, description, band(0, 18));
            font.setBold(false);
            APainter->setFont(font);
            // The stored picture type number is mapped to its name by the form's picture type
            // list.
            drawCellText(*APainter, FNames.GetFieldByID(first.data(TFilePropertiesForm::PictureTypeRole).toInt()),
                         band(18, 36));
            // Width and height are the full picture's size recorded by LoadPictureThumbnail, not
            // the thumbnail's.
            drawCellText(*APainter, MiscFormat(29, "Width: %d pixels", { first.data(TFilePropertiesForm::WidthRole).toLongLong() }),
                         band(36, 50));
            drawCellText(*APainter, MiscFormat(30, "Height: %d pixels", { first.data(TFilePropertiesForm::HeightRole).toLongLong() }),
                         band(50, 66));
        }
        // Undoes the font and pen changes so the next cell starts clean.
        APainter->restore();
    }

private:
    const TPictureTypeList& FNames;
};

// The object name is the key ValueLabel searches for, so it must be unique among the value labels.
QLabel* valueLabel(const QString& AName, QWidget* AParent)
{
    auto* label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Order matters: the icon drawings are registered before any strip, and the actions exist before
// buildOverview and buildPictures, which copy their icons and text and attach them.
TFilePropertiesForm::TFilePropertiesForm(QWidget* AParent)
    : TUIBaseForm(QStringLiteral("FilePropertiesForm"), AParent)
{
    registerTagIcons();
    SetCaption(QStringLiteral("Properties"));
    ToolNameLabel()->setText(windowTitle());
    HeaderInfoLabel()->setText(QStringLiteral("The selected file's properties are displayed below"));
    setMinimumSize(724, 645);
    resize(708, 606);

    FExplorePathAction = new QAction(QStringLiteral("Explore..."), this);
    FViewOriginalAction = new QAction(QStringLiteral("View original"), this);
    // View, Edit and Delete start disabled and are switched on by VSTAPICChange when a row is
    // selected.
    FViewOriginalAction->setEnabled(false);
    FAddPictureAction = new QAction(QStringLiteral("Add picture..."), this);
    FEditPictureAction = new QAction(QStringLiteral("Edit picture..."), this);
    FEditPictureAction->setEnabled(false);
    FDeletePicturesAction = new QAction(QStringLiteral("Delete pictures..."), this);
    FDeletePicturesAction->setEnabled(false);
    FBackAction = new QAction(QStringLiteral("< Back"), this);
    FNextAction = new QAction(QStringLiteral("Next >"), this);
    // Each entry registers a theme icon in its slot and then gives that slot's icon to the named
    // action.
    const ActionImage images[] = { { &TFilePropertiesForm::FExplorePathAction, 152, "folder-open" },
        { &TFilePropertiesForm::FViewOriginalAction, 26, "zoom-original" },
        { &TFilePropertiesForm::FAddPictureAction, 6, "list-add" },
        { &TFilePropertiesForm::FEditPictureAction, 179, "accessories-text-editor" },
        { &TFilePropertiesForm::FDeletePicturesAction, 133, "edit-delete" } };
    for (const ActionImage& image : images) {
        TResourceDataModule::RegisterThemeIcon(image.Slot, QString::fromLatin1(image.Icon));
        (this->*image.Action)->setProperty("ImageIndex", image.Slot);
        (this->*image.Action)->setIcon(TResourceDataModule::SlotIcon(image.Slot));
    }
    connect(FExplorePathAction, &QAction::triggered, this, &TFilePropertiesForm::ExplorePathActionExecute);
    connect(FViewOriginalAction, &QAction::triggered, this, &TFilePropertiesForm::ViewOriginalActionExecute);
    connect(FAddPictureAction, &QAction::triggered, this, &TFilePropertiesForm::AddPictureActionExecute);
    connect(FEditPictureAction, &QAction::triggered, this, &TFilePropertiesForm::EditPictureActionExecute);
    connect(FDeletePicturesAction, &QAction::triggered, this, &TFilePropertiesForm::DeletePicturesActionExecute);
    connect(FBackAction, &QAction::triggered, this, &TFilePropertiesForm::BackActionExecute);
    connect(FNextAction, &QAction::triggered, this, &TFilePropertiesForm::NextActionExecute);

    // Tab order is relied on elsewhere: the Display functions open index 2 for picture mode.
    FPageControl = new QTabWidget(EmbedPanel());
    FPageControl->setObjectName(QStringLiteral("PageControl1"));
    auto* embed = new QVBoxLayout(EmbedPanel());
    embed->setContentsMargins(4, 4, 4, 4);
    embed->addWidget(FPageControl);

    auto* overview = new QWidget;
    buildOverview(overview);
    FPageControl->addTab(overview, QStringLiteral("Overview"));
    FTagExaminerFrame = new TTagExaminerFrame;
    FTagExaminerFrame->TopPanel()->hide();
    FTagExaminerFrame->SetColumnCaptions({ MiscText(742, "Tag frame"), MiscText(743, "Content"),
                                           MiscText(744, "Extended properties") });
    FPageControl->addTab(FTagExaminerFrame, QStringLiteral("Detailed file && tag information"));
    auto* pictures = new QWidget;
    buildPictures(pictures);
    FPageControl->addTab(pictures, QStringLiteral("Attached pictures"));
    // The page title's doubled ampersand is a mnemonic escape: it shows as one.

    auto* buttons = new QHBoxLayout(ButtonStrip());
    // The buttons copy the action text once; visibility and enabled state are kept in step by the
    // changed handlers below.
    auto* back = new QPushButton(FBackAction->text(), ButtonStrip());
    back->setObjectName(QStringLiteral("Button1"));
    auto* next = new QPushButton(FNextAction->text(), ButtonStrip());
    next->setObjectName(QStringLiteral("Button2"));
    auto* ok = new QPushButton(QStringLiteral("OK"), ButtonStrip());
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(back, &QPushButton::clicked, FBackAction, &QAction::trigger);
    connect(next, &QPushButton::clicked, FNextAction, &QAction::trigger);
    // A push button does not follow a QAction on its own, so each change of the action is copied
    // to the button; using the button as context drops the connection when the button is
    // destroyed.
    connect(FBackAction, &QAction::changed, back, [back, this] {
        back->setVisible(FBackAction->isVisible());
        back->setEnabled(FBackAction->isEnabled());
    });
    connect(FNextAction, &QAction::changed, next, [next, this] {
        next->setVisible(FNextAction->isVisible());
        next->setEnabled(FNextAction->isEnabled());
    });
    // OK only closes the dialog; picture changes are applied as each action runs.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(back);
    buttons->addWidget(next);
    buttons->addStretch();
    buttons->addWidget(ok);
    // The base frame translated itself before these controls existed.
    if (VLKGlobal && VLKGlobal->TM())
        VLKGlobal->TM()->Translate(this);
}

// Fills the first tab; every value label is appended to FValueLabels so clearValues and ValueLabel
// can reach it.
void TFilePropertiesForm::buildOverview(QWidget* APage)
{
    auto* layout = new QVBoxLayout(APage);
    auto* place = new QFormLayout;
    FPathEdit = new QLineEdit(APage);
    FPathEdit->setObjectName(QStringLiteral("PathEdit"));
    FPathEdit->setReadOnly(true);
    auto* explore = new QPushButton(FExplorePathAction->icon(), FExplorePathAction->text(), APage);
    explore->setObjectName(QStringLiteral("DRVBitBtn1"));
    connect(explore, &QPushButton::clicked, FExplorePathAction, &QAction::trigger);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(FPathEdit);
    pathRow->addWidget(explore);
    place->addRow(QStringLiteral("File path:"), pathRow);
    FFilenameEdit = new QLineEdit(APage);
    FFilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    FFilenameEdit->setReadOnly(true);
    place->addRow(QStringLiteral("File name:"), FFilenameEdit);
    layout->addLayout(place);

    // Each caption and name pair gets a selectable label whose object name is the lookup key for
    // ValueLabel.
    const auto addValues = [&](const QList<QPair<const char*, const char*>>& ARows) {
        auto* form = new QFormLayout;
        for (const auto& [caption, name] : ARows) {
            QLabel* label = valueLabel(QString::fromLatin1(name), APage);
            FValueLabels << label;
            form->addRow(QString::fromLatin1(caption), label);
        }
        layout->addLayout(form);
    };
    addValues({ { "Created:", "CreatedLabel" }, { "Modified:", "ModifiedLabel" }, { "Accessed:", "AccessedLabel" } });
    auto* boxes = new QHBoxLayout;
    // Toggling this box writes file permissions through ROCheckBoxClick, so code that only shows
    // state blocks its signals.
    FROCheckBox = new QCheckBox(QStringLiteral("Read-only"), APage);
    FROCheckBox->setObjectName(QStringLiteral("ROCheckBox"));
    FHiddenCheckBox = new QCheckBox(QStringLiteral("Hidden"), APage);
    FHiddenCheckBox->setObjectName(QStringLiteral("HiddenCheckBox"));
    // The hidden flag is only shown and never editable; it has no handler.
    FHiddenCheckBox->setEnabled(false);
    connect(FROCheckBox, &QCheckBox::toggled, this, &TFilePropertiesForm::ROCheckBoxClick);
    boxes->addWidget(FROCheckBox);
    boxes->addWidget(FHiddenCheckBox);
    boxes->addStretch();
    layout->addLayout(boxes);
    addValues({ { "Song length:", "SongLengthLabel" }, { "Bitrate:", "BitrateLabel" }, { "Frequency:", "FRequencyLabel" },
                { "File size:", "FilesizeLabel" }, { "VBR:", "VBRLabel" }, { "Format:", "FormatLabel" } });
    auto* tagsRow = new QFormLayout;
    FTagsImageLabel = new QLabel(APage);
    FTagsImageLabel->setObjectName(QStringLiteral("TagsImage"));
    // Matches the 128x16 strip produced by tagsStrip.
    FTagsImageLabel->setFixedSize(128, 16);
    tagsRow->addRow(QStringLiteral("Tags:"), FTagsImageLabel);
    layout->addLayout(tagsRow);
    // Play counts, library membership and playlists are never shown: their rows are left out and
    // the gain rows take their place.
    addValues({ { "Track gain:", "TrackGainLabel" }, { "Album gain:", "AlbumGaniLabel" } });
    // This label is not in FValueLabels, so clearValues leaves it alone and ValueLabel cannot find
    // it.
    auto* bulk = valueLabel(QStringLiteral("BulkModeLabel"), APage);
    layout->addWidget(bulk);
    // The frame stays hidden but is still asked by RefreshNeeded after the dialog closes.
    FFilePropertiesFrame = new TFilePropertiesFrame(APage);
    FFilePropertiesFrame->hide();
    layout->addWidget(FFilePropertiesFrame);
    layout->addStretch();
}

// Builds the pictures tab: a centred message label that replaces the list when no pictures can be
// shown, a toolbar strip and the picture list.
void TFilePropertiesForm::buildPictures(QWidget* APage)
{
    auto* layout = new QVBoxLayout(APage);
    FPictureStaticLabel = new QLabel(APage);
    FPictureStaticLabel->setObjectName(QStringLiteral("PictureStaticLabel"));
    FPictureStaticLabel->setAlignment(Qt::AlignCenter);
    FPictureStaticLabel->hide();
    layout->addWidget(FPictureStaticLabel);
    FBottomPanel = new QWidget(APage);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* strip = new QHBoxLayout(FBottomPanel);
    strip->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QToolBar(FBottomPanel);
    toolbar->setObjectName(QStringLiteral("PicsTBXToolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(16, 16));
    // Add, Edit and Delete stay off the toolbar and menu: the dialog is a viewer. They still run
    // from the keyboard (Delete, F2) and a double click.
    toolbar->addAction(FViewOriginalAction);
    strip->addWidget(toolbar);
    layout->addWidget(FBottomPanel);

    FVSTAPIC = new QTreeWidget(APage);
    FVSTAPIC->setObjectName(QStringLiteral("VSTAPIC"));
    FVSTAPIC->setColumnCount(2);
    FVSTAPIC->setHeaderLabels({ QStringLiteral("Image"), QStringLiteral("Description") });
    // Setting the column width equal to the row height makes the image cell square.
    FVSTAPIC->setColumnWidth(0, kRowHeight);
    FVSTAPIC->setColumnWidth(1, 534);
    // Several rows can be selected: Delete removes them all, while View and Edit act only on the
    // first selected row.
    FVSTAPIC->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FVSTAPIC->setSelectionBehavior(QAbstractItemView::SelectRows);
    FVSTAPIC->setRootIsDecorated(false);
    FVSTAPIC->setUniformRowHeights(true);
    // The delegate is parented to the tree, so it is destroyed with the tree.
    FVSTAPIC->setItemDelegate(new PictureRowDelegate(FPictureTypeList, FVSTAPIC));
    // Right-clicking offers only the actions added to the tree, here View original.
    FVSTAPIC->setContextMenuPolicy(Qt::ActionsContextMenu);
    FVSTAPIC->addAction(FViewOriginalAction);
    // Lets eventFilter catch Delete and F2 before the tree handles them.
    FVSTAPIC->installEventFilter(this);
    connect(FVSTAPIC, &QTreeWidget::itemSelectionChanged, this, &TFilePropertiesForm::VSTAPICChange);
    // A double click calls EditPictureActionExecute directly, which only checks that a row is
    // selected.
    connect(FVSTAPIC, &QTreeWidget::itemDoubleClicked, this, [this] { EditPictureActionExecute(); });
    layout->addWidget(FVSTAPIC);
}

// The answer comes from the hidden properties frame and is read by the Display functions after
// exec returns.
bool TFilePropertiesForm::RefreshNeeded() const
{
    return FFilePropertiesFrame->RefreshNeeded();
}

// Linear search by object name that returns nullptr when nothing matches; callers dereference the
// result, so the names must match buildOverview exactly, including FRequencyLabel and
// AlbumGaniLabel.
QLabel* TFilePropertiesForm::ValueLabel(const QString& AName) const
{
    for (QLabel* label : FValueLabels)
        if (label->objectName() == AName)
            return label;
    return nullptr;
}

// An invalid time gives an empty string; otherwise the time is converted to local time and the
// time part is dropped at exactly midnight, so 00:00:00 shows only the short date.
QString TFilePropertiesForm::FileTimeText(const QDateTime& ATime)
{
    if (!ATime.isValid())
        return {};
    const QDateTime local = ATime.toLocalTime();
    const QLocale locale = QLocale::system();
    QString text = locale.toString(local.date(), QLocale::ShortFormat);
    if (local.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(local.time(), QLocale::LongFormat);
    return text;
}

// Keeps the aspect ratio with the longer side at 128: 640x480 gives 128x96, 300x600 gives
// round(300*128/600) = 64, so 64x128, and a square 256x256 takes the second branch and gives
// 128x128.
QSize TFilePropertiesForm::ThumbnailSize(const QSize& ASource)
{
    if (ASource.width() <= kThumbnailSide && ASource.height() <= kThumbnailSide)
        return ASource;
    if (ASource.width() > ASource.height())
        return { kThumbnailSide, int(std::lround(double(ASource.height()) * kThumbnailSide / ASource.width())) };
    return { int(std::lround(double(ASource.width()) * kThumbnailSide / ASource.height())), kThumbnailSide };
}

QString TFilePropertiesForm::PictureFolder()
{
    // The run's private folder, so copies of one file's pictures never meet another program's.
    return TVLKGlobal::GetPrivateTempPath();
}

// Blocking signals keeps the unchecking from reaching ROCheckBoxClick and changing the file's
// permissions.
void TFilePropertiesForm::clearValues()
{
    for (QLabel* label : FValueLabels)
        label->clear();
    FTagsImage = QImage();
    FTagsImageLabel->clear();
    const QSignalBlocker block(FROCheckBox);
    FROCheckBox->setChecked(false);
    FHiddenCheckBox->setChecked(false);
}

// FFilename is set first because PopulatePictures and ROCheckBoxClick read it.
void TFilePropertiesForm::Populate(const QString& AFilename)
{
    FFilename = AFilename;
    clearValues();
    const QFileInfo info(AFilename);
    // The path gets a trailing slash, and ExplorePathActionExecute passes this text on unchanged.
    FPathEdit->setText(info.absolutePath() + QLatin1Char('/'));
    FFilenameEdit->setText(info.fileName());
    // For a missing file the values stay cleared, the tag examiner is not refilled, and
    // FNotAvailable is only cleared on the existing-file path.
    if (info.exists()) {
        FNotAvailable = false;
        // A tag examiner failure is only logged, so the overview values are still filled.
        try {
            FTagExaminerFrame->PopulateFromFile(AFilename);
        } catch (const EVLKException& e) {
            TVLKGlobal::AddToLog(QStringLiteral("Tag examiner: %1").arg(e.message()));
        }
        fillFileValues(AFilename);
    }
    PopulatePictures();
    // Both boxes end up disabled after every Populate, so on this form they only display state.
    FROCheckBox->setEnabled(false);
    FHiddenCheckBox->setEnabled(false);
}

// File times come from QFileInfo, and an invalid one such as an unknown birth time shows as empty.
void TFilePropertiesForm::fillFileValues(const QString& AFilename)
{
    const QFileInfo info(AFilename);
    ValueLabel(QStringLiteral("CreatedLabel"))->setText(FileTimeText(info.birthTime()));
    ValueLabel(QStringLiteral("ModifiedLabel"))->setText(FileTimeText(info.lastModified()));
    ValueLabel(QStringLiteral("AccessedLabel"))->setText(FileTimeText(info.lastRead()));
    {
        // Showing the state must not write it back.
        const QSignalBlocker block(FROCheckBox);
        // A file that cannot be written shows as read-only.
        FROCheckBox->setChecked(!info.isWritable());
    }

    // Audio values are filled only when a concrete file class was loaded; gains and the tags strip
    // are filled either way, and an exception leaves the remaining labels empty from clearValues.
    try {
        TDRVAudioFile file(false, false, false);
        file.LoadFromFile(AFilename, false);
        if (const TDRVAbstractFile* a = file.ActiveFileClass()) {
            ValueLabel(QStringLiteral("SongLengthLabel"))->setText(TDRVClassHelper::FormatTime(qint64(a->Duration()), false));
            // A bitrate of 192 shows as "192 kbps".
            ValueLabel(QStringLiteral("BitrateLabel"))->setText(QStringLiteral("%1 kbps").arg(a->Bitrate()));
            ValueLabel(QStringLiteral("FRequencyLabel"))->setText(QStringLiteral("%1 Hz").arg(a->SampleRate()));
            ValueLabel(QStringLiteral("FilesizeLabel"))->setText(TDRVClassHelper::FixSize(a->FileSize(), 2));
            ValueLabel(QStringLiteral("VBRLabel"))->setText(a->IsVBR() ? MiscText(26, "Yes") : MiscText(27, "No"));
            ValueLabel(QStringLiteral("FormatLabel"))->setText(a->Version());
        }
        // %g keeps short values short: -6.5 shows as "-6.5 dB" and 0 as "0 dB".
        ValueLabel(QStringLiteral("TrackGainLabel"))->setText(QString::asprintf("%g dB", file.ReplayTrackGain()));
        ValueLabel(QStringLiteral("AlbumGaniLabel"))->setText(QString::asprintf("%g dB", file.ReplayAlbumGain()));
        // The strip's gaps are filled with the palette's Base colour so they blend into the label.
        FTagsImage = tagsStrip(file.GetTags(), palette().color(QPalette::Base));
        FTagsImageLabel->setPixmap(QPixmap::fromImage(FTagsImage));
    } catch (const EVLKException& e) {
        TVLKGlobal::AddToLog(QStringLiteral("Properties of \"%1\": %2").arg(AFilename, e.message()));
    }
}

// Starts from the current permissions so other bits are kept; checking removes the owner and user
// write bits, and unchecking adds them back.
void TFilePropertiesForm::ROCheckBoxClick(bool AChecked)
{
    QFile::Permissions permissions = QFile::permissions(FFilename);
    if (AChecked)
        permissions &= ~(QFile::WriteOwner | QFile::WriteUser);
    else
        permissions |= QFile::WriteOwner | QFile::WriteUser;
    QFile::setPermissions(FFilename, permissions);
}

// Resets the tab to list view, then fills it from only the first tag kind, in the chain order
// below, that holds pictures.
void TFilePropertiesForm::PopulatePictures()
{
    FVSTAPIC->clear();
    FVSTAPIC->show();
    FBottomPanel->show();
    FPictureStaticLabel->hide();
    const QString name = FFilename;
    // Without a global session object the setting counts as off, and MPEG files are then not
    // APE-capable.
    const bool useAPEOnMPEG = VLKGlobal && VLKGlobal->Session() && VLKGlobal->Session()->UseAPE2AndID3v1();
    const bool apeCapable = TDRVClassHelper::IsAPEFile(name) || TDRVClassHelper::IsMPEGPlusFile(name)
        || TDRVClassHelper::IsWAVPackFile(name) || (TDRVClassHelper::IsMPEGFile(name) && useAPEOnMPEG);
    const bool pictureCapable = TDRVClassHelper::IsMPEGFile(name) || TDRVClassHelper::IsM4AFile(name)
        || TDRVClassHelper::IsFLACFile(name) || TDRVClassHelper::IsWMAFile(name) || apeCapable;
    // Hides the list and toolbar and shows the message label instead.
    const auto noPictures = [this](const QString& AText) {
        FVSTAPIC->hide();
        FBottomPanel->hide();
        FPictureStaticLabel->setText(AText);
        FPictureStaticLabel->show();
    };

    if (!QFileInfo::exists(name)) {
        noPictures(MiscText(70, "Not available"));
    } else if (!pictureCapable) {
        noPictures(MiscText(71, "This file cannot hold pictures."));
    } else {
        // Each picture is saved into the private temp folder with the prefix, and its row keeps
        // that copy's path for viewing and editing.
        try {
            const QString folder = PictureFolder();
            const QString prefix = QStringLiteral("prop_");
            TDRVAudioFile file(false, false, false);
            file.LoadFromFile(name, false);
            const TContainedTags tags = file.GetTags();
            TM4ATagIterator* m4a = file.M4AIterator();
            TVorbisCommentTagIterator* vorbis = file.VorbisCommentIterator();
            TAPEv2TagIterator* ape = file.APEv2Iterator();
            TWMATagIterator* wma = file.ASFIterator();
            TID3v2TagIterator* id3 = file.ID3v2Iterator();
            // The APE picture type is masked to its low byte before it is stored.
            const auto addApe = [&] {
                for (int i = 0; i < ape->APICCount(); ++i)
                    if (const TDRVAPE2ImageField* p = ape->GetAPIC(i))
                        AddPictureRow(p->ImageDescription(), p->SavePictureToFilename(folder, i, false, false, prefix),
                                      p->PictureType() & 0xFF);
            };
            // M4A pictures carry no description or type, so an empty text and 0 are stored, and
            // Add stays enabled only while the list is empty and FCanTag is set.
            if (tags.M4A && m4a && m4a->APICCount() > 0) {
                for (int i = 0; i < m4a->APICCount(); ++i)
                    if (TPictureDataAtom* p = m4a->GetAPIC(i))
                        AddPictureRow(QString(), p->SavePictureToFilename(folder, false, prefix), 0);
                FAddPictureAction->setEnabled(FVSTAPIC->topLevelItemCount() == 0 && FCanTag);
            } else if (tags.VorbisComments && vorbis && vorbis->APICCount() > 0) {
                for (int i = 0; i < vorbis->APICCount(); ++i)
                    if (const TFLACPicture* p = vorbis->GetAPIC(i))
                        AddPictureRow(p->Description(), p->SavePictureToFilename(folder, i, false, false, prefix),
                                      int(p->PictureType() & 0xFF));
            } else if (apeCapable && ape && ape->APICCount() > 0) {
                addApe();
            } else if (tags.WMA && wma && wma->APICCount() > 0) {
                for (int i = 0; i < wma->APICCount(); ++i)
                    if (const TDRVID3v2AttachedPictureField* p = wma->GetAPIC(i))
                        AddPictureRow(p->Description(), p->SavePictureToFilename(folder, i, false, false, prefix),
                                      p->PictureType());
            } else if (id3 && id3->APICCount() > 0) {
                for (int i = 0; i < id3->APICCount(); ++i)
                    if (const TDRVID3v2AttachedPictureField* p = id3->GetAPIC(i))
                        AddPictureRow(p->Description(), p->SavePictureToFilename(folder, i, false, false, prefix),
                                      p->PictureType());
            } else if (TDRVClassHelper::IsMPEGFile(name) && ape && ape->APICCount() > 0) {
                addApe();
            }
        } catch (const EVLKException& e) {
            TVLKGlobal::AddToLog(QStringLiteral("Pictures of \"%1\": %2").arg(name, e.message()));
        }
    }
    // Columns are prepared on every path, including when the list is hidden.
    TVSTHeaderPainter::PrepareColumns(FVSTAPIC);
    // For APE files all editing actions end up disabled, whatever the branches above enabled.
    if (TDRVClassHelper::IsAPEFile(name)) {
        FAddPictureAction->setEnabled(false);
        FEditPictureAction->setEnabled(false);
        FDeletePicturesAction->setEnabled(false);
    }
}

// Every value goes on column 0, where the delegate reads it; a row whose thumbnail fails is
// deleted, which also removes it from the tree.
void TFilePropertiesForm::AddPictureRow(const QString& ADescription, const QString& AFilename, int AType)
{
    auto* row = new QTreeWidgetItem(FVSTAPIC);
    row->setData(0, DescriptionRole, ADescription);
    row->setData(0, FilenameRole, AFilename);
    row->setData(0, PictureTypeRole, AType);
    if (!LoadPictureThumbnail(row, AFilename))
        delete row;
}

// Reads the header size first so tiny pictures are rejected without decoding; a read failure shows
// an error box and returns false.
bool TFilePropertiesForm::LoadPictureThumbnail(QTreeWidgetItem* ARow, const QString& AFilename)
{
    QImageReader reader(AFilename);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && full.width() < kSmallestPicture && full.height() < kSmallestPicture)
        return false;
    // A scaled read lets the decoder skip what the thumbnail does not need; a header claiming a
    // huge picture is never decoded at full size.
    if (full.isValid())
        reader.setScaledSize(ThumbnailSize(full));
    QImage image = reader.read();
    if (image.isNull()) {
        vlk::ui::ShowMessageBox(this, windowTitle(), MiscText(69, "The picture could not be loaded: ") + reader.errorString(),
                                QMessageBox::Critical);
        return false;
    }
    // The header size is preferred; when it is unknown, the decoded image's size is used, which is
    // full size because no scaled size was set.
    const QSize size = full.isValid() ? full : image.size();
    if (size.width() < kSmallestPicture && size.height() < kSmallestPicture)
        return false;
    // A second scaling is needed only when the decoder did not already return the thumbnail size,
    // as when the header size was unknown.
    const QSize thumb = ThumbnailSize(image.size());
    if (thumb != image.size())
        image = image.scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ARow->setData(0, ThumbnailRole, image);
    // The stored width and height are the picture's full size, not the thumbnail's.
    ARow->setData(0, WidthRole, size.width());
    ARow->setData(0, HeightRole, size.height());
    return true;
}

// Each description is followed by CRLF, the last one included, and an empty list gives an empty
// string; the result goes to the picture editor.
QString TFilePropertiesForm::GetDescriptions() const
{
    QString text;
    for (int i = 0; i < FVSTAPIC->topLevelItemCount(); ++i)
        text += FVSTAPIC->topLevelItem(i)->data(0, DescriptionRole).toString() + QStringLiteral("\r\n");
    return text;
}

// Viewing needs only a selection, while editing and deleting also need FCanTag.
void TFilePropertiesForm::VSTAPICChange()
{
    const bool selected = !FVSTAPIC->selectedItems().isEmpty();
    FViewOriginalAction->setEnabled(selected);
    FEditPictureAction->setEnabled(selected && FCanTag);
    FDeletePicturesAction->setEnabled(selected && FCanTag);
}

// Delete and F2 on the list are always consumed even when their action is disabled, so the tree
// never handles them; all other events go to the base class.
bool TFilePropertiesForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FVSTAPIC && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Delete) {
            if (FDeletePicturesAction->isEnabled())
                DeletePicturesActionExecute();
            return true;
        }
        if (key == Qt::Key_F2) {
            if (FEditPictureAction->isEnabled())
                EditPictureActionExecute();
            return true;
        }
    }
    return TUIBaseForm::eventFilter(AWatched, AEvent);
}

// Opens the folder text shown in the path box, which ends with a slash.
void TFilePropertiesForm::ExplorePathActionExecute()
{
    TVLKGlobal::ExploreFolder(FPathEdit->text());
}

// Opens the first selected row's extracted copy with the system's default handler.
void TFilePropertiesForm::ViewOriginalActionExecute()
{
    const QList<QTreeWidgetItem*> selected = FVSTAPIC->selectedItems();
    if (!selected.isEmpty())
        TVLKGlobal::ExecuteDocument(selected.first()->data(0, FilenameRole).toString(), QString());
}

// ModifyPicture returning 1 counts as confirmed, and only then is a row added; ApplyPictureChanges
// runs whether or not the edit was confirmed.
void TFilePropertiesForm::AddPictureActionExecute()
{
    QString description;
    QString filename;
    quint8 type = 3;
    if (TAPICEditForm::ModifyPicture(false, GetDescriptions(), TDRVClassHelper::IsM4AFile(FFilename), QString(),
                                     QString(), 3, description, filename, type)
        == 1) {
        AddPictureRow(description, filename, type);
        FVSTAPIC->viewport()->update();
    }
    ApplyPictureChanges();
}

// The type is passed both as the starting value and as the output argument.
void TFilePropertiesForm::EditPictureActionExecute()
{
    const QList<QTreeWidgetItem*> selected = FVSTAPIC->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.first();
    QString description;
    QString filename;
    quint8 type = quint8(row->data(0, PictureTypeRole).toInt());
    if (TAPICEditForm::ModifyPicture(true, GetDescriptions(), TDRVClassHelper::IsM4AFile(FFilename),
                                     row->data(0, DescriptionRole).toString(), row->data(0, FilenameRole).toString(),
                                     type, description, filename, type)
        == 1) {
        // If the new picture cannot be loaded, the row keeps its old description, file and
        // thumbnail.
        if (LoadPictureThumbnail(row, filename)) {
            row->setData(0, DescriptionRole, description);
            row->setData(0, FilenameRole, filename);
            row->setData(0, PictureTypeRole, int(type));
        }
        FVSTAPIC->viewport()->update();
    }
    ApplyPictureChanges();
}

// Asks first and returns unless the answer is Yes.
void TFilePropertiesForm::DeletePicturesActionExecute()
{
    if (vlk::ui::ShowMessageBox(this, windowTitle(),
                                MiscText(401, "Do you really want to delete the selected pictures?"),
                                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Deleting the items removes them from the tree.
    qDeleteAll(FVSTAPIC->selectedItems());
    ApplyPictureChanges();
    // An M4A file can take a picture again once its list is empty.
    if (TDRVClassHelper::IsM4AFile(FFilename))
        FAddPictureAction->setEnabled(FVSTAPIC->topLevelItemCount() == 0 && FCanTag);
    // Recomputes the action states for the now-changed selection.
    VSTAPICChange();
}

// Does nothing without a file list or at the first file; otherwise steps back and repopulates the
// whole form.
void TFilePropertiesForm::BackActionExecute()
{
    if (!FFileList || FActiveIndex <= 0)
        return;
    --FActiveIndex;
    Populate(FFileList->GetFilename(FActiveIndex));
    UpdateNavigation();
}

// Stops at the last index; with Count 3, index 2 cannot advance.
void TFilePropertiesForm::NextActionExecute()
{
    if (!FFileList || FActiveIndex + 1 >= FFileList->Count())
        return;
    ++FActiveIndex;
    Populate(FFileList->GetFilename(FActiveIndex));
    UpdateNavigation();
}

// With Count 3 and index 2, Back is enabled and Next is disabled; without a file list the actions
// are left as they are.
void TFilePropertiesForm::UpdateNavigation()
{
    if (!FFileList)
        return;
    FBackAction->setEnabled(FActiveIndex > 0);
    FNextAction->setEnabled(FActiveIndex < FFileList->Count() - 1);
}

// Runs the dialog modally for one file with navigation hidden; picture mode opens tab 2 and
// afterwards casts qePicturesUpdated for that file, besides a refresh notice when the frame asks
// for one.
void TFilePropertiesForm::DisplayProperties(const QString& AFilename, bool APicMode)
{
    TFilePropertiesForm form;
    form.Populate(AFilename);
    form.FPageControl->setCurrentIndex(APicMode ? 2 : 0);
    form.FBackAction->setVisible(false);
    form.FNextAction->setVisible(false);
    form.exec();
    if (BrowserEventManager) {
        if (form.RefreshNeeded())
            BrowserEventManager->CastNotification(dvgRefreshViews, QString(), nullptr);
        if (APicMode)
            BrowserEventManager->CastNotification(qePicturesUpdated, AFilename, nullptr);
    }
}

// A null or empty list shows nothing; the form starts at index 0, hides navigation for a single
// file and afterwards casts only the refresh notice, with no picture update notice.
void TFilePropertiesForm::DisplayPropertiesMF(TToolFileList* AFileList, bool APicMode)
{
    if (!AFileList || AFileList->Count() == 0)
        return;
    TFilePropertiesForm form;
    form.FPicMode = APicMode;
    form.FActiveIndex = 0;
    form.FFileList = AFileList;
    form.Populate(AFileList->GetFilename(0));
    form.FPageControl->setCurrentIndex(APicMode ? 2 : 0);
    form.UpdateNavigation();
    if (AFileList->Count() == 1) {
        form.FBackAction->setVisible(false);
        form.FNextAction->setVisible(false);
    }
    form.exec();
    if (BrowserEventManager && form.RefreshNeeded())
        BrowserEventManager->CastNotification(dvgRefreshViews, QString(), nullptr);
}
