/*
 * A tag-editing grid: a tree view over a `TTagEditorModel`, with a `TPropertyEditLink` delegate
 * for in-place edits and a popup menu of actions. Rows come from CUE items, split points or audio
 * files, and each field is written by name through `SetContent` into the model. The open edit
 * lives in `FEditor` and `FEditNode`: `openEditor` sets them, `EndEditRequested` stores through
 * the delegate before `finishEdit` clears them, and the cancel paths only call `finishEdit`. Key
 * presses reach `keyDown` through the event filter installed on the view. The constructor builds
 * the actions, including the Extract submenu, before it starts the extract engine and translates
 * the frame.
 */
#include "app/TagEditorFrame.h"

#include "app/ContentCacheManager.h"
#include "app/DVFN2TClass.h"
#include "engine/CUEFileReader.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKException.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/DRVAbstractFile.h"
#include "uikit/StyleManager.h"
#include "uikit/UISeams.h"
#include "uikit/VLKColors.h"
#include "uikit/VSTHeaderPainter.h"
#include "uikit/VirtualButtonTree.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <set>

namespace {

// Writing either offset column through `writeTime` or `ApplyFocusedValue` makes `afterTimeWrite`
// recompute the row's length.
const QString kStart = QStringLiteral("cn_startofs");
const QString kEnd = QStringLiteral("cn_endofs");

// A time a person pastes: seconds as Copy gives them, or "m:ss.zzz" up to "mmmm:ss.zzz".
bool parsePastedTime(const QString& AText, double& ASeconds)
{
    // Matches 1–4 digits of minutes, 1–2 of seconds and an optional 1–3 digit fraction: "3:05.25"
    // is read by `ReadTimeText`, while "3:5:00" fails.
    static const QRegularExpression stamp(QStringLiteral("^\\d{1,4}:\\d{1,2}(\\.\\d{1,3})?$"));
    if (stamp.match(AText).hasMatch()) {
        ASeconds = TPropertyEditLink::ReadTimeText(AText);
        return true;
    }
    // Plain seconds such as "185.5" become 185.5. Signs, spaces or other text fail both patterns,
    // so the function returns false and `ASeconds` keeps the caller's value.
    static const QRegularExpression seconds(QStringLiteral("^\\d{1,9}(\\.\\d+)?$"));
    if (seconds.match(AText).hasMatch()) {
        ASeconds = AText.toDouble();
        return true;
    }
    return false;
}

} // namespace

TTagEditorFrame::TTagEditorFrame(QWidget* AParent)
    : QWidget(AParent)
    , FVST(new TVirtualButtonTree(this))
    , FModel(new TTagEditorModel(this))
    , FDelegate(new TPropertyEditLink(this, this))
    , FPopupMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("TagEditorFrame"));
    FPopupMenu->setObjectName(QStringLiteral("VSTSpTBXPopupMenu"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FVST);
    FVST->setObjectName(QStringLiteral("VST"));
    FVST->setModel(FModel);
    FVST->setItemDelegate(FDelegate);
    FVST->setRootIsDecorated(false);
    FVST->setUniformRowHeights(true);
    FVST->setAllColumnsShowFocus(false);
    FVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    FVST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view never starts edits itself. Only `openEditor` does, reached from a double-click on
    // the current cell, Enter, or a typed letter or digit.
    FVST->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FVST->setTabKeyNavigation(true);
    FVST->setContextMenuPolicy(Qt::CustomContextMenu);
    FVST->header()->setSectionsMovable(true);
    FVST->header()->setSectionsClickable(true);
    FVST->header()->setSortIndicatorShown(true);
    // An indicator of -1 shows no sorted column until the first `HeaderClick`.
    FVST->header()->setSortIndicator(-1, Qt::AscendingOrder);
    FVST->header()->setStretchLastSection(false);
    FVST->header()->setFixedHeight(20);
    // The filter sends the view's key presses to `keyDown` before the view handles them.
    FVST->installEventFilter(this);
    // Gives the model a callback into the view's hidden-column state, so the model can ask without
    // holding the view.
    FModel->SetColumnHiddenQuery([this](int AColumn) { return FVST->isColumnHidden(AColumn); });
    TVSTHeaderPainter::PrepareColumns(FVST);
    // Odd rows take the style's colour; the view fills each row once, not cell by cell.
    QPalette palette = FVST->palette();
    palette.setColor(QPalette::AlternateBase, vlk::ui::ToQColor(TVelkinStyleManager::GetInstance()->OddRowColor()));
    palette.setColor(QPalette::Text, QColor(85, 85, 85));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    FVST->setPalette(palette);
    FVST->setAlternatingRowColors(true);

    connect(FVST->header(), &QHeaderView::sectionClicked, this, &TTagEditorFrame::HeaderClick);
    connect(FVST, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& AIndex) {
        if (AIndex == FVST->currentIndex())
            openEditor(AIndex, {});
    });
    // A focus change cancels an open edit; it never stores.
    connect(FVST->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (FEditor)
            PerformCancelEditing();
    });
    connect(FVST, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& APos) { FPopupMenu->popup(FVST->viewport()->mapToGlobal(APos)); });
    createActions();
    // This runs after `createActions`, because `createExtractActions` only builds the menu entries
    // and they need the engine when triggered. A failure here only logs.
    CreateExtractEngine();
    // Only now do the popup's actions exist for a language file to reach.
    if (VLKGlobal && VLKGlobal->TM())
        VLKGlobal->TM()->Translate(this);
}

TTagEditorFrame::~TTagEditorFrame()
{
    // The session's edit control is cleared only if it is still this frame's editor, so a control
    // set by another frame is left alone.
    if (VLKGlobal && FEditor && VLKGlobal->Session()->EditControl() == FEditor)
        VLKGlobal->Session()->SetEditControl(nullptr);
}

void TTagEditorFrame::createActions()
{
    // `WidgetWithChildrenShortcut` together with `addAction` keeps each shortcut live while focus
    // is anywhere inside this frame.
    const auto make = [this](const char* AName, const QString& AText, auto ASlot) {
        auto* action = new QAction(AText, this);
        action->setObjectName(QLatin1String(AName));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, ASlot);
        return action;
    };
    ApplyAction = make("ApplyAction", QStringLiteral("Apply"), [this] { ApplyFocusedValue(false); });
    ApplyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ApplyDownAction = make("ApplyDownAction", QStringLiteral("Apply down"), [this] { ApplyFocusedValue(true); });
    // These numbers index the name table in `SwitchColumnValues`: 1 artist, 2 album, 3 title, 4
    // remix, 5 subtitle.
    SwitchWithArtistAction = make("SwitchWithArtistAction", QStringLiteral("Switch with artist"), [this] { SwitchColumnValues(1); });
    SwitchWithTitleAction = make("SwitchWithTitleAction", QStringLiteral("Switch with title"), [this] { SwitchColumnValues(3); });
    SwitchWithAlbumAction = make("SwitchWithAlbumAction", QStringLiteral("Switch with album"), [this] { SwitchColumnValues(2); });
    SwitchWithRemixAction = make("SwitchWithRemixAction", QStringLiteral("Switch with remix"), [this] { SwitchColumnValues(4); });
    SwitchWithSubtitleAction = make("SwitchWithSubtitleAction", QStringLiteral("Switch with subtitle"), [this] { SwitchColumnValues(5); });
    SelectAllAction = make("SelectAllAction", QStringLiteral("Select all"), [this] { CheckAll(true); });
    SelectNoneAction = make("SelectNoneAction", QStringLiteral("Clear selection"), [this] { CheckAll(false); });
    CopyAction = make("CopyAction", QStringLiteral("Copy"), [this] { CopyFocusedCell(); });
    CopyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    PasteAction = make("PasteAction", QStringLiteral("Paste"), [this] { PasteIntoSelection(); });
    PasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    CutAction = make("CutAction", QStringLiteral("Cut"), [this] { CutFocusedCell(); });
    CutAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    SelectEntireRowAction = make("SelectEntireRowAction", QStringLiteral("Select entire row"), [this] { SelectEntireRow(); });

    FPopupMenu->addAction(ApplyAction);
    FPopupMenu->addAction(ApplyDownAction);
    FPopupMenu->addSeparator();
    createExtractActions();
    QMenu* switchMenu = FPopupMenu->addMenu(QStringLiteral("Switch"));
    switchMenu->addActions({ SwitchWithArtistAction, SwitchWithTitleAction, SwitchWithAlbumAction,
        SwitchWithRemixAction, SwitchWithSubtitleAction });
    FPopupMenu->addSeparator();
    FPopupMenu->addAction(SelectAllAction);
    FPopupMenu->addAction(SelectNoneAction);
    FPopupMenu->addSeparator();
    FPopupMenu->addActions({ CopyAction, PasteAction, CutAction });
}

void TTagEditorFrame::EnableCheckboxes()
{
    FCheckboxes = true;
}

void TTagEditorFrame::TranslateColumns()
{
    if (VLKGlobal && VLKGlobal->TM())
        VLKGlobal->TM()->TranslateColumnsByName(this, objectName());
}

// ---- rows

void TTagEditorFrame::AddCUEItems(const QList<TCUEItem>& AList, const QString& AAlbum)
{
    // The grid is rebuilt from scratch, so `cn_index` runs 1..n in list order.
    FModel->Clear();
    for (const TCUEItem& item : AList)
        AddCUEItem(item, AAlbum, QString(), QString(), QString());
}

void TTagEditorFrame::AddCUEItem(
    const TCUEItem& AItem, const QString& AAlbum, const QString& ARemix, const QString& ASubtitle, const QString& AGenre)
{
    // Each Add method sets `cbcUnchanged` before writing, while Delete and Paste set `cbcManual`
    // before theirs.
    FModel->SetChangedByMode(TChangedByCommand::cbcUnchanged);
    const int row = FModel->AppendRow(TRowCheck::Checked);
    SetContent(QStringLiteral("cn_artist"), AItem.Artist, row);
    SetContent(QStringLiteral("cn_title"), AItem.Title, row);
    SetContent(QStringLiteral("cn_lengthd"), AItem.SongLength, row);
    SetContent(QStringLiteral("cn_index"), qint32(row + 1), row);
    SetContent(QStringLiteral("cn_album"), AAlbum, row);
    SetContent(QStringLiteral("cn_remix"), ARemix, row);
    SetContent(QStringLiteral("cn_subtitle"), ASubtitle, row);
    SetContent(QStringLiteral("cn_genre"), AGenre, row);
    SetContent(kStart, AItem.Offset, row);
    // The end offset is start plus length: an offset of 120.0 and a length of 185.5 store an end
    // of 305.5.
    SetContent(kEnd, AItem.Offset + AItem.SongLength, row);
    SetContent(QStringLiteral("cn_currcd"), qint32(AItem.CurrentCD), row);
    SetContent(QStringLiteral("cn_totalcd"), qint32(AItem.TotalCDs), row);
}

int TTagEditorFrame::AddSplitItem(double AOffset, double ALength)
{
    FModel->SetChangedByMode(TChangedByCommand::cbcUnchanged);
    const int row = FModel->AppendRow(TRowCheck::Checked);
    SetContent(QStringLiteral("cn_lengthd"), ALength, row);
    SetContent(QStringLiteral("cn_index"), qint32(row + 1), row);
    SetContent(kStart, AOffset, row);
    SetContent(kEnd, AOffset + ALength, row);
    return row;
}

int TTagEditorFrame::AddSplitItemWithMS(double AStart, double AEnd)
{
    FModel->SetChangedByMode(TChangedByCommand::cbcUnchanged);
    const int row = FModel->AppendRow(TRowCheck::Checked);
    SetContent(kStart, AStart, row);
    SetContent(kEnd, AEnd, row);
    // Unlike `AddSplitItem`, the length here is derived from the two offsets: 60.0 to 245.5 gives
    // 185.5.
    SetContent(QStringLiteral("cn_lengthd"), AEnd - AStart, row);
    SetContent(QStringLiteral("cn_index"), qint32(row + 1), row);
    return row;
}

int TTagEditorFrame::AddFileItem(TDRVAudioFile& AF, const QString& AFilename, int AParent)
{
    FModel->SetChangedByMode(TChangedByCommand::cbcUnchanged);
    AF.LoadFromFile(AFilename, false);
    // A valid parent row gets the file inserted directly below it; otherwise the file is appended.
    // Either way the row has no checkbox, so `CheckAll` skips it.
    const int row = AParent >= 0 && AParent < FModel->rowCount() ? FModel->InsertRow(AParent + 1, TRowCheck::None)
                                                                  : FModel->AppendRow(TRowCheck::None);
    const QFileInfo info(AFilename);
    // The path is stored with native separators and a trailing separator.
    SetContent(QStringLiteral("cn_path"), QDir::toNativeSeparators(info.absolutePath()) + QDir::separator(), row);
    SetContent(QStringLiteral("cn_filename"), info.fileName(), row);
    SetContent(QStringLiteral("cn_artist"), AF.Artist(), row);
    SetContent(QStringLiteral("cn_title"), AF.Title(), row);
    SetContent(QStringLiteral("cn_remix"), AF.Remix(), row);
    SetContent(QStringLiteral("cn_subtitle"), AF.SubTitle(), row);
    SetContent(QStringLiteral("cn_album"), AF.Album(), row);
    SetContent(QStringLiteral("cn_genre"), AF.Genre(), row);
    SetContent(QStringLiteral("cn_currcd"), qint32(AF.CurrentCD()), row);
    SetContent(QStringLiteral("cn_totalcd"), qint32(AF.TotalCD()), row);
    int year = AF.ReleaseDate().Year;
    // A release year below 1 falls back to the recording date's year.
    if (year < 1)
        year = AF.RecordingDate().Year;
    SetContent(QStringLiteral("cn_year"), qint32(year), row);
    const TDRVAbstractFile* stream = AF.ActiveFileClass();
    SetContent(QStringLiteral("cn_length"), double(stream->Duration()), row);
    SetContent(QStringLiteral("cn_bitrate"), double(stream->Bitrate()), row);
    SetContent(QStringLiteral("cn_format"), stream->FileType(), row);
    SetContent(QStringLiteral("cn_size"), double(info.size()), row);
    // The PUID is kept on the row's node rather than in a column.
    FModel->Node(row).PUID = AF.PUID();
    return row;
}

bool TTagEditorFrame::SetContent(
    const QString& AName, const QString& AValue, int ARow, bool AVisibleOnly, bool AAllowEmpty)
{
    return FModel->SetContent(AName, AValue, ARow, AVisibleOnly, AAllowEmpty);
}

bool TTagEditorFrame::SetContent(const QString& AName, qint32 AValue, int ARow, bool AVisibleOnly)
{
    return FModel->SetContent(AName, AValue, ARow, AVisibleOnly);
}

bool TTagEditorFrame::SetContent(const QString& AName, double AValue, int ARow, bool AVisibleOnly)
{
    return FModel->SetContent(AName, AValue, ARow, AVisibleOnly);
}

// ---- cache files and remembered values

bool TTagEditorFrame::CreateCacheFileForNode(
    int ARow, const QString& AID3v2File, const QString& AID3v1File, QString* AReason)
{
    // The reason reports the row 1-based: `ARow` 4 gives "row 5".
    if (ARow < 0 || ARow >= FModel->rowCount()) {
        if (AReason)
            *AReason = QStringLiteral("row %1 does not exist").arg(ARow + 1);
        return false;
    }
    QString reason;
    try {
        TDRVAudioFile file(false, false, false);
        // The tags start invalidated and the comments cleared before the grid's values are set.
        file.InvalidateTags(true, true, false, false, false);
        file.ClearComments(true);
        file.SetISRC(GetContent(QStringLiteral("cn_isrc"), ARow));
        file.SetTitle(GetContent(QStringLiteral("cn_title"), ARow));
        file.SetSubTitle(GetContent(QStringLiteral("cn_subtitle"), ARow));
        file.SetRemix(GetContent(QStringLiteral("cn_remix"), ARow));
        file.SetArtist(GetContent(QStringLiteral("cn_artist"), ARow));
        file.SetAlbum(GetContent(QStringLiteral("cn_album"), ARow));
        file.SetComment(GetContent(QStringLiteral("cn_comment"), ARow));
        file.SetGenre(GetContent(QStringLiteral("cn_genre"), ARow));
        file.SetCurrentCD(GetContentInt(QStringLiteral("cn_currcd"), ARow));
        file.SetTotalCD(GetContentInt(QStringLiteral("cn_totalcd"), ARow));
        const qint32 year = GetContentInt(QStringLiteral("cn_year"), ARow);
        // A year of -1, which `clearCell` writes into an emptied value cell, sets no dates.
        // Otherwise both dates take this year with the month and day from `RecordingDate`.
        if (year >= 0) {
            const TDRVAudioFileDateRecord recorded = file.RecordingDate();
            TDRVAudioFileDateRecord date;
            date.Year = year;
            date.Month = recorded.Month;
            date.Day = recorded.Day;
            file.SetReleaseDate(date);
            file.SetRecordingDate(date);
        }
        // The track number follows the row's current position, so re-sorting the grid renumbers
        // the cached tags.
        file.SetCurrentTrack(ARow + 1);
        file.SetTotalTrack(FModel->rowCount());
        file.SaveID3v2CacheAsFile(AID3v2File, true);
        file.SaveID3v1CacheAsFile(AID3v1File, false, false);
        return true;
    } catch (const EVLKException& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    }
    // With `AReason` the caller gets the text; without it the user sees a message box.
    if (AReason)
        *AReason = reason;
    else
        vlk::ui::ShowMessageBox(this, QString(), reason, QMessageBox::Information, QMessageBox::Ok);
    return false;
}

bool TTagEditorFrame::StoreTextualContents()
{
    TContentCacheManager* cache = TContentCacheManager::GetInstance();
    cache->SetPopulated(true);
    const auto& columns = FModel->Columns();
    for (int column = 0; column < int(columns.size()); ++column) {
        // Only visible text columns are cached, one entry per row, including empty values.
        if (FVST->isColumnHidden(column) || FModel->ColumnKind(column) != TVTEditNodeType::entText)
            continue;
        for (int row = 0; row < FModel->rowCount(); ++row)
            cache->AddCacheItem(columns[size_t(column)].Hint, GetContent(columns[size_t(column)].Hint, row));
    }
    return cache->SaveToFile(QString());
}

// ---- playing row

void TTagEditorFrame::SetActiveTrackByPosition(double APosition)
{
    for (int row = 0; row < FModel->rowCount(); ++row) {
        // The bounds are inclusive and the first matching row wins: with rows at 0–180 and
        // 180–300, position 180 selects row 0.
        if (GetContentDouble(kStart, row) <= APosition && APosition <= GetContentDouble(kEnd, row)) {
            FModel->SetActiveTrackIndex(row);
            // The model is always told the index, but the view repaints only when the playing row
            // changes.
            if (row == FOldActiveTrack)
                return;
            FOldActiveTrack = row;
            FVST->viewport()->update();
            return;
        }
    }
}

void TTagEditorFrame::ResetActivePlayingIndex()
{
    // -1 makes the next `SetActiveTrackByPosition` repaint for whatever row it finds.
    FOldActiveTrack = -1;
    FModel->SetActiveTrackIndex(-1);
}

// ---- editing

void TTagEditorFrame::openEditor(const QModelIndex& AIndex, const QString& AFirstCharacter)
{
    // One editor at a time. Invalid or read-only cells are ignored.
    if (FEditor || !AIndex.isValid() || !(FModel->flags(AIndex) & Qt::ItemIsEditable))
        return;
    FVST->scrollTo(AIndex);
    FVST->edit(AIndex);
    // If the view made no widget for the cell, `FEditor` stays null and no edit is tracked.
    FEditor = FVST->indexWidget(AIndex);
    if (!FEditor)
        return;
    FEditNode = AIndex;
    if (!AFirstCharacter.isEmpty())
        TPropertyEditLink::TypeFirstCharacter(FEditor, AFirstCharacter);
}

void TTagEditorFrame::finishEdit()
{
    // The fields are cleared before the editor is closed, so any call back into
    // `PerformCancelEditing` meanwhile finds no editor and returns.
    QWidget* editor = FEditor;
    const QModelIndex at = FEditNode;
    FEditor = nullptr;
    FEditNode = QPersistentModelIndex();
    if (VLKGlobal)
        VLKGlobal->Session()->SetEditControl(nullptr);
    // The view may have closed the editor itself on a focus change.
    if (editor && at.isValid() && FVST->indexWidget(at) == editor)
        FDelegate->CloseEditor(editor);
    FVST->setFocus();
    FVST->viewport()->update();
}

void TTagEditorFrame::EndEditRequested(int AMove)
{
    if (!FEditor)
        return;
    const QModelIndex at = FEditNode;
    if (at.isValid()) {
        // The value is stored through the delegate, then the row's length is recomputed in case an
        // offset changed.
        FDelegate->EndEdit(FEditor, at);
        FModel->UpdateLength(at.row());
    }
    finishEdit();
    const QList<int> rows = selectedRows();
    // `AMove` 1 moves down one row and 2 moves up; any other value stays put. The focused column
    // is kept. With rows 3 and 5 selected, moving down deselects row 3 and selects row 4 as
    // current, and row 5 stays selected.
    if (!rows.isEmpty() && (AMove == 1 || AMove == 2)) {
        const int target = rows.first() + (AMove == 1 ? 1 : -1);
        if (target >= 0 && target < FModel->rowCount()) {
            const int column = std::max(0, at.column());
            QItemSelectionModel* selection = FVST->selectionModel();
            selection->select(FModel->index(rows.first(), 0),
                QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            selection->setCurrentIndex(FModel->index(target, column),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // The parent is notified after every stored edit, whether or not the selection moved.
    if (FParentNotifyEvent)
        FParentNotifyEvent(this);
}

void TTagEditorFrame::CancelEditRequested()
{
    PerformCancelEditing();
}

void TTagEditorFrame::FocusTreeRequested()
{
    FVST->setFocus();
}

void TTagEditorFrame::TabRequested(bool ABackwards)
{
    // Tab discards the open edit rather than storing it, then moves focus.
    PerformCancelEditing();
    moveFocusedColumn(ABackwards);
}

void TTagEditorFrame::moveFocusedColumn(bool ABackwards)
{
    // Tab walks the cells of the focused row in display order, as the list shows them.
    const QModelIndex current = FVST->currentIndex();
    if (!current.isValid())
        return;
    const QHeaderView* header = FVST->header();
    // Walks display positions from the current one, skipping hidden sections. It stops at either
    // end without wrapping.
    for (int position = header->visualIndex(current.column()) + (ABackwards ? -1 : 1);
         position >= 0 && position < header->count(); position += ABackwards ? -1 : 1) {
        const int column = header->logicalIndex(position);
        if (!header->isSectionHidden(column)) {
            // `NoUpdate` moves only the focused cell; the row selection stays as it was.
            FVST->selectionModel()->setCurrentIndex(current.siblingAtColumn(column), QItemSelectionModel::NoUpdate);
            return;
        }
    }
}

void TTagEditorFrame::PerformCancelEditing()
{
    if (FEditor)
        finishEdit();
}

void TTagEditorFrame::PerformEndEditing()
{
    // 0 stores the edit without moving the selection.
    EndEditRequested(0);
}

bool TTagEditorFrame::eventFilter(QObject* AObject, QEvent* AEvent)
{
    // Returning true swallows the key, so the view never sees keys that `keyDown` handled.
    if (AObject == FVST && AEvent->type() == QEvent::KeyPress)
        return keyDown(static_cast<QKeyEvent*>(AEvent));
    return QWidget::eventFilter(AObject, AEvent);
}

bool TTagEditorFrame::keyDown(QKeyEvent* AKey)
{
    const QModelIndex current = FVST->currentIndex();
    const int key = AKey->key();
    // The keypad flag is removed so keypad keys compare like the main keyboard in the checks
    // below.
    const Qt::KeyboardModifiers modifiers = AKey->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter during an edit, or with no focused cell, is passed on to the view.
        if (!current.isValid() || FEditor)
            return false;
        openEditor(current, {});
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        moveFocusedColumn(key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier));
        return true;
    }
    if (key == Qt::Key_Delete) {
        if (current.column() < 0)
            return false;
        // Delete empties the focused column in every selected row but leaves time cells as they
        // are, since `AClearTime` is false.
        FModel->SetChangedByMode(TChangedByCommand::cbcManual);
        for (int row : selectedRows())
            clearCell(row, current.column(), false);
        FVST->viewport()->update();
        return true;
    }
    // The filter sees these keys before the shortcuts can, so it triggers the actions itself.
    if (modifiers == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X)) {
        (key == Qt::Key_C ? CopyAction : key == Qt::Key_V ? PasteAction : CutAction)->trigger();
        return true;
    }
    if (modifiers == Qt::ControlModifier && key == Qt::Key_A) {
        if (!current.isValid() || FEditor)
            return false;
        SelectEntireRow();
        return true;
    }
    // Only letters and digits start an edit. Other keys fall through to the view.
    const bool typed = (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z);
    if (!typed || !current.isValid() || FEditor)
        return false;
    QString character = AKey->text();
    if ((AKey->modifiers() & Qt::KeypadModifier) || character.isEmpty() || !character.at(0).isPrint())
        character = key <= Qt::Key_9 ? QString(QChar(key)) : QString(QChar(key)).toLower();
    openEditor(current, character);
    return true;
}

// ---- popup actions

QList<int> TTagEditorFrame::selectedRows() const
{
    // The selection holds one index per cell; the set reduces them to unique rows in ascending
    // order.
    std::set<int> rows;
    for (const QModelIndex& i : FVST->selectionModel()->selectedIndexes())
        rows.insert(i.row());
    return QList<int>(rows.begin(), rows.end());
}

void TTagEditorFrame::afterTimeWrite(int ARow, int AColumn)
{
    const QString& field = FModel->Columns().at(size_t(AColumn)).Hint;
    if (field == kStart || field == kEnd)
        FModel->UpdateLength(ARow);
}

void TTagEditorFrame::writeTime(int ARow, int AColumn, double ASeconds)
{
    // Zero or a negative time stores an empty value rather than 0.
    FModel->WriteCell(ARow, AColumn, ASeconds > 0 ? TCellValue(ASeconds) : TCellValue());
    afterTimeWrite(ARow, AColumn);
}

void TTagEditorFrame::clearCell(int ARow, int AColumn, bool AClearTime)
{
    switch (FModel->ColumnKind(AColumn)) {
    case TVTEditNodeType::entText:
        FModel->WriteCell(ARow, AColumn, QString());
        break;
    case TVTEditNodeType::entValue:
        // -1 and a rating of 0 are what this code writes for an emptied value or rating cell.
        FModel->WriteCell(ARow, AColumn, qint32(-1));
        break;
    case TVTEditNodeType::entRating:
        FModel->WriteCell(ARow, AColumn, quint8(0));
        break;
    case TVTEditNodeType::entMSLength:
        if (AClearTime)
            writeTime(ARow, AColumn, 0.0);
        break;
    default:
        break;
    }
}

void TTagEditorFrame::ApplyFocusedValue(bool ADownOnly)
{
    // Any open edit is stored first, so the value being applied includes it.
    PerformEndEditing();
    const QModelIndex current = FVST->currentIndex();
    const int column = current.column();
    if (column < 0)
        return;
    const QList<int> selected = selectedRows();
    QList<int> targets;
    TCellValue value;
    // With fewer than two rows selected, the focused cell's value goes to every row (Apply) or
    // from the first selected row down (Apply down). With two or more, the first selected row's
    // value goes to the selected rows only. With rows 2, 4 and 7 selected, row 2's value is
    // written to rows 4 and 7.
    if (selected.size() < 2) {
        if (!current.isValid())
            return;
        value = FModel->Cell(current.row(), column);
        const int from = ADownOnly ? (selected.isEmpty() ? current.row() : selected.first()) : 0;
        for (int row = from; row < FModel->rowCount(); ++row)
            targets.append(row);
    } else {
        value = FModel->Cell(selected.first(), column);
        targets = selected;
    }
    for (int row : targets) {
        FModel->WriteCell(row, column, value);
        afterTimeWrite(row, column);
    }
    FVST->viewport()->update();
    FVST->setFocus();
}

void TTagEditorFrame::SwitchColumnValues(int AWith)
{
    // Index 0 is a placeholder, so `AWith` maps straight to a name.
    static const char* const names[] = { "", "cn_artist", "cn_album", "cn_title", "cn_remix", "cn_subtitle" };
    if (AWith < 1 || AWith > 5)
        return;
    const int column = FVST->currentIndex().column();
    if (column < 0 || FModel->ColumnKind(column) != TVTEditNodeType::entText)
        return;
    const QString focused = FModel->Columns().at(size_t(column)).Hint;
    const QString other = QString::fromLatin1(names[AWith]);
    for (int row : selectedRows()) {
        const QString a = GetContent(focused, row);
        const QString b = GetContent(other, row);
        // `AAllowEmpty` is true, so an empty value still swaps and clears the other field.
        SetContent(focused, b, row, false, true);
        SetContent(other, a, row, false, true);
    }
    FVST->viewport()->update();
}

void TTagEditorFrame::CopyFocusedCell()
{
    const QModelIndex current = FVST->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    const int column = current.column();
    QString text;
    switch (FModel->ColumnKind(column)) {
    case TVTEditNodeType::entText:
        text = FModel->DisplayText(row, column);
        break;
    case TVTEditNodeType::entValue:
        text = QString::number(FModel->GetContentIntByID(column, row));
        break;
    case TVTEditNodeType::entMSLength:
        // Times are copied in seconds, which `parsePastedTime` accepts back as plain seconds.
        text = TTagEditorModel::SecondsText(FModel->GetContentDoubleByID(column, row));
        break;
    case TVTEditNodeType::entRating:
        // Ratings are shrunk for the clipboard, and Paste upsizes them again.
        text = QString::number(TDRVClassHelper::DownsizeRating(quint8(FModel->GetContentIntByID(column, row))));
        break;
    default:
        return;
    }
    QApplication::clipboard()->setText(text);
}

void TTagEditorFrame::PasteIntoSelection()
{
    const int column = FVST->currentIndex().column();
    if (column < 0)
        return;
    FModel->SetChangedByMode(TChangedByCommand::cbcManual);
    const QString text = QApplication::clipboard()->text().trimmed();
    if (text.isEmpty())
        return;
    const TVTEditNodeType kind = FModel->ColumnKind(column);
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    for (int row : selectedRows()) {
        switch (kind) {
        case TVTEditNodeType::entText:
            FModel->WriteCell(row, column, text);
            break;
        case TVTEditNodeType::entValue:
            // Text that is not a whole number stores -1, the empty value.
            FModel->WriteCell(row, column, qint32(isNumber ? number : -1));
            break;
        case TVTEditNodeType::entMSLength: {
            // Text that is no time leaves the cell alone rather than setting it to 0.
            double seconds = 0;
            if (parsePastedTime(text, seconds))
                writeTime(row, column, seconds);
            break;
        }
        case TVTEditNodeType::entRating:
            FModel->WriteCell(row, column,
                quint8(isNumber && number >= 0 && number <= 255 ? TDRVClassHelper::UpsizeRating(quint8(number)) : 0));
            break;
        default:
            break;
        }
    }
    FVST->viewport()->update();
}

void TTagEditorFrame::CutFocusedCell()
{
    const QModelIndex current = FVST->currentIndex();
    if (!current.isValid())
        return;
    CopyFocusedCell();
    // Unlike Delete, Cut also clears a time cell, setting it to an empty value.
    clearCell(current.row(), current.column(), true);
    FVST->viewport()->update();
}

void TTagEditorFrame::CheckAll(bool AChecked)
{
    for (int row = 0; row < FModel->rowCount(); ++row)
        if (FModel->Node(row).Check != TRowCheck::None)
            FModel->setData(FModel->index(row, 0), AChecked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TTagEditorFrame::SelectEntireRow()
{
    FVST->selectAll();
}

void TTagEditorFrame::HeaderClick(int AColumn)
{
    if (AColumn < 0 || AColumn >= FModel->columnCount())
        return;
    PerformCancelEditing();
    // Clicking the sorted column again flips the direction; a new column sorts in the direction
    // last used.
    if (AColumn == FModel->SortColumn())
        FSortDirection = FSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FModel->SortByColumn(AColumn, FSortDirection);
    FVST->header()->setSortIndicator(AColumn, FSortDirection);
}
