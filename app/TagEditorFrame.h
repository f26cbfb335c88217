#pragma once

#include "app/ACSimpleCapitalizer.h"
#include "app/TagCellEditors.h"
#include "app/TagEditorModel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class TCUEItem;
class TDVFN2TClass;
class TDRVAudioFile;
class TToolFileList;
class TVirtualButtonTree;
class TStaticAlbumData;

// The track list of the main window: one row per track of the split, one column per field.
// Edits cells in place, sorts, copies and pastes, and writes each checked row's tag cache files.
class TTagEditorFrame : public QWidget, public TCellEditorHost {
    Q_OBJECT
public:
    explicit TTagEditorFrame(QWidget* AParent = nullptr);
    ~TTagEditorFrame() override;

    TVirtualButtonTree* VST() const { return FVST; }
    TTagEditorModel* Model() const { return FModel; }
    QMenu* VSTSpTBXPopupMenu() const { return FPopupMenu; }

    void EnableCheckboxes();
    // Column captions by position from the active language's texts for the form named like the
    // frame; columns the form does not name keep theirs.
    void TranslateColumns();
    void SetParentNotifyEvent(std::function<void(QObject*)> AEvent) { FParentNotifyEvent = std::move(AEvent); }

    // ---- adding rows
    void AddCUEItems(const QList<TCUEItem>& AList, const QString& AAlbum);
    int AddSplitItem(double AOffset, double ALength);
    int AddSplitItemWithMS(double AStart, double AEnd);
    // A row from an audio file, after AParent when given (else at the end), without check box.
    // Loading raises as the facade does for a missing file.
    int AddFileItem(TDRVAudioFile& AF, const QString& AFilename, int AParent = -1);

    // ---- typed writes and reads (forwarded to the model)
    bool SetContent(const QString& AName, const QString& AValue, int ARow, bool AVisibleOnly = false,
        bool AAllowEmpty = false);
    bool SetContent(const QString& AName, qint32 AValue, int ARow, bool AVisibleOnly = false);
    bool SetContent(const QString& AName, double AValue, int ARow, bool AVisibleOnly = false);
    QString GetContent(const QString& AName, int ARow) const { return FModel->GetContent(AName, ARow); }
    qint32 GetContentInt(const QString& AName, int ARow) const { return FModel->GetContentInt(AName, ARow); }
    double GetContentDouble(const QString& AName, int ARow) const { return FModel->GetContentDouble(AName, ARow); }
    int FindColumnByField(const QString& AField) const { return FModel->FindColumnByField(AField); }

    // ---- tag cache files and remembered values
    // Failures are answered false; with AReason the reason is handed back, else it is shown through
    // the message-box seam. The split goes on either way.
    bool CreateCacheFileForNode(
        int ARow, const QString& AID3v2File, const QString& AID3v1File, QString* AReason = nullptr);
    bool StoreTextualContents();

    // ---- playing row
    void SetActiveTrackByPosition(double APosition);
    void ResetActivePlayingIndex();
    bool PaintActiveTrack() const { return FModel->PaintActiveTrack(); }
    void SetPaintActiveTrack(bool AValue) { FModel->SetPaintActiveTrack(AValue); }

    // ---- editing
    void PerformCancelEditing();
    void PerformEndEditing();
    bool IsEditing() const { return FEditor != nullptr; }
    QWidget* EditorWidget() const { return FEditor; }

    // ---- popup actions
    void ApplyFocusedValue(bool ADownOnly);
    void SwitchColumnValues(int AWith);
    void CopyFocusedCell();
    void PasteIntoSelection();
    void CutFocusedCell();
    void CheckAll(bool AChecked);
    void SelectEntireRow();
    void HeaderClick(int AColumn);

    // ---- extraction: splits the focused column's text of each selected row into other fields
    // Null when the engine failed to start; the extract actions then match nothing.
    TDVFN2TClass* ExtractEngine() const { return FExtractDataFN2T.get(); }
    void ExtractWithTemplate(const QString& ATemplate);

    // ---- import and snapshots
    // A FreeDB record's bytes as text: UTF-8 when they are valid UTF-8, else ISO-8859-1.
    static QString DecodeFreeDBRecord(const QByteArray& ABytes);
    // Writes a FreeDB record into the existing rows; rows beyond its titles get no title.
    void PopulateFromFreeDB(const QString& AData);
    void CorrectFreeDBTrackNumbers();
    // Rows for the audio tracks of a CD; without a drive or disc the reason is logged and the rows stay.
    void PopulateFromAudioCDTOC(int ADrive, bool ACheckboxes);
    QString CDDrive() const { return FCDDrive; }
    // Rebuilds the columns from the stored column layout; a layout the reader refuses (or no file)
    // keeps the current columns and is logged. AFilename is not consulted.
    bool LoadColumns(const QString& AFilename = QString());
    void StoreOriginalData();
    // Restores each row's cells by field id from its snapshot; new columns and rows keep theirs.
    void RestoreData();
    void ApplyContentToColumn(const QString& AContent, const QString& AColumn);
    void ApplyContentToColumnInt(qint32 AContent, const QString& AColumn);
    QString GetSelectedAlbum() const;
    QString GetSelectedArtist() const;
    int GetCheckedCount() const;
    // True when every row with data has one and the same non-empty artist.
    bool GetSameArtist() const;
    qint32 GetContentIntByID(int AID, int ARow) const { return FModel->GetContentIntByID(AID, ARow); }
    double GetContentDoubleByID(int AID, int ARow) const { return FModel->GetContentDoubleByID(AID, ARow); }
    void SetMarkItemsWithoutPUID(bool AValue);
    // One checked row from a CUE track and the texts around it.
    void AddCUEItem(const TCUEItem& AItem, const QString& AAlbum, const QString& ARemix, const QString& ASubtitle,
        const QString& AGenre);
    // Four made-up CD tracks, for trying the grid without a drive.
    void TestPopulateAudioData(bool ACheckboxes);
    // Fills the rows in order from the first album of a plug-in result document and takes its
    // album-level values; a document without an album (not XML, an error answer) writes nothing.
    // False when nothing was written.
    bool PopulateFromXML(const QString& AData, TStaticAlbumData& AStaticAlbumData);
    // ID3v2 and ID3v1 caches of the n-th checked row under the n-th item's cache names; checked rows
    // beyond the list's end get none. A failed save is shown and the next row follows. Answers the
    // number of rows whose caches were written.
    int CreateCacheFiles(const TToolFileList& AExternalFileList, const TStaticAlbumData* AStaticAlbumData);
    // Texts are copied as they stand (empty without a column); a number of 0 or less (an empty cell,
    // no column) is not stored, so the facade keeps its own.
    void ApplyRowToAudioFile(int ARow, TDRVAudioFile& AF) const;

    QAction* ApplyAction = nullptr;
    QAction* ApplyDownAction = nullptr;
    QAction* SwitchWithArtistAction = nullptr;
    QAction* SwitchWithTitleAction = nullptr;
    QAction* SwitchWithAlbumAction = nullptr;
    QAction* SwitchWithRemixAction = nullptr;
    QAction* SwitchWithSubtitleAction = nullptr;
    QAction* SelectAllAction = nullptr;
    QAction* SelectNoneAction = nullptr;
    QAction* CopyAction = nullptr;
    QAction* PasteAction = nullptr;
    QAction* CutAction = nullptr;
    QAction* SelectEntireRowAction = nullptr;
    QAction* ExtractRemixAction = nullptr;
    QAction* ExtractSubtitleAction = nullptr;
    QAction* ExtractArtistTitleAction = nullptr;
    QAction* ExtractArtistTitleSlashAction = nullptr;
    QAction* ExtractTitleArtistAction = nullptr;
    QAction* ExtractTitleArtistSlashAction = nullptr;

    // TCellEditorHost
    void EndEditRequested(int AMove) override;
    void CancelEditRequested() override;
    void FocusTreeRequested() override;
    void TabRequested(bool ABackwards) override;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void createActions();
    void createExtractActions();
    void CreateExtractEngine();
    bool keyDown(QKeyEvent* AKey);
    void openEditor(const QModelIndex& AIndex, const QString& AFirstCharacter);
    void moveFocusedColumn(bool ABackwards);
    void finishEdit();
    // The rows of the selection, in row order.
    QList<int> selectedRows() const;
    void writeTime(int ARow, int AColumn, double ASeconds);
    void afterTimeWrite(int ARow, int AColumn);
    void clearCell(int ARow, int AColumn, bool AClearTime);

    TVirtualButtonTree* FVST;
    TTagEditorModel* FModel;
    TPropertyEditLink* FDelegate;
    QMenu* FPopupMenu;
    TReleaseTypeFields FReleaseTypeList;
    int FOldActiveTrack = -1;
    QPointer<QWidget> FEditor;
    QPersistentModelIndex FEditNode;
    std::function<void(QObject*)> FParentNotifyEvent;
    Qt::SortOrder FSortDirection = Qt::AscendingOrder;
    bool FCheckboxes = false;
    std::unique_ptr<TDVFN2TClass> FExtractDataFN2T;
    std::vector<TVLQEditNode> FOriginalData;
    QStringList FOriginalColumns;
    QString FCDDrive;
    QString selectedOrFirst(const QString& AField) const;
};
