#pragma once

#include <QList>
#include <QString>

#include <exception>

// One failed tag save, as the run reports it.
class TSaveErrorItem {
public:
    QString ExceptionMessage;
    QString ExceptionClass;
    QString ExceptionFile;
    QString CallStack;
    bool IsWMAError = false;
    bool IsFLACError = false;
    bool IsUnableToDelete = false;
};

// Error lists own their items.
using TSaveErrorList = QList<TSaveErrorItem>;

// The checks around a save that the system keeps for other callers: nothing sets its fields here,
// so it never changes a file's attributes and always lets the save go on.
class TCacheHandler {
public:
    TCacheHandler() = default;
    // The argument is kept for callers that pass it; it changes nothing.
    explicit TCacheHandler(bool ADeleteFiles);
    ~TCacheHandler();
    TCacheHandler(const TCacheHandler&) = delete;
    TCacheHandler& operator=(const TCacheHandler&) = delete;

    bool CheckSavePossible(const QString& AFilename, bool AVerbose, bool& AIsEFOpenError, bool& AIsReadOnly);

private:
    QString FFilename;
    QString FPlayedFilename;
    bool FAttributeChanged = false;
};

// The one save step that turns a track's tag cache files into real tags of its audio file.
class TThrededTagUpdateManager {
public:
    TThrededTagUpdateManager() = delete;

    // Writes the caches into AFilename with the writer of its own tag kind and deletes them (and the
    // APEv2 cache beside the ID3v2 cache) on success. A failure is never thrown: the result is
    // false, the caches stay, and the failure goes into AErrorList, or without a list into a
    // tag-exception file and the journal. ADatabaseID is kept for callers and not consulted.
    static bool ApplyCachedTags(const QString& AFilename, const QString& AID3v2CacheFile,
        const QString& AID3v1CacheFile, const QString& ALyrics3CacheFile, int ADatabaseID,
        bool AUseAPE2AndID3v2, bool AIgnoreReadOnly, bool ACopyOriginalTags, bool AVerbose,
        TSaveErrorList* AErrorList);

    // The report of a failed save with the current call stack; written to the logs folder when ASave.
    static QString DumpCallstack(const QString& AFilename, const std::exception& AException, bool ASave);

    // The kind of the last failure of this thread's last call (each thread keeps its own).
    static bool LastSaveWasOpenError();
    static bool LastSaveWasCreateError();
    // Asks the MPEG rewrite to drop an ID3v1 tag that no cache replaces.
    static bool ClearID31OnSave();
    static void SetClearID31OnSave(bool AValue);
};
