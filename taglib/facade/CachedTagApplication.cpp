// The save step of a track: tag cache files into the audio file, by the file's own tag kind.

#include "taglib/facade/CachedTagApplication.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/Logger.h"
#include "foundation/VLKException.h"
#include "foundation/VLKGlobal.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/FileErrors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <atomic>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

namespace {

// Per thread, so each caller reads the outcome of its own thread's last ApplyCachedTags; both are
// reset at the start of each call.
thread_local bool lastSaveWasOpenError = false;
thread_local bool lastSaveWasCreateError = false;
// Shared by all threads; the MPEG writer reads it at each save, so a change affects later saves
// only.
std::atomic<bool> clearID31OnSave { false };

// How deep a failure's call stack is reported.
constexpr int MaximumStackDepth = 99;

// The cache file names of one save, handed to whichever writer matches. APEv2 is derived from the
// ID3v2 name.
struct CacheFiles {
    QString ID3v2;
    QString ID3v1;
    QString Lyrics3;
    // The APEv2 writers keep their own cache beside the ID3v2 cache.
    QString APEv2;
    bool CopyOriginalTags = false;
    bool IgnoreReadOnly = false;
};

using Writer = void (*)(TDRVAudioFile& AFacade, const QString& AFilename, const CacheFiles& ACaches);

// One kind of output file and the writer that puts tags into it.
struct WriterRow {
    // Receives the APEv2-target verdict, computed once per save, so that rows which ignore it can
    // share one signature.
    bool (*Matches)(const QString& AFilename, bool AAPEv2Target);
    // Null while the writer for this kind does not exist yet: the save is refused with a reason.
    Writer Write;
    // Whether a file of this kind that is open elsewhere must not be touched.
    bool RefuseFileInUse;
    // In the shown rows, only the generic APEv2 row and the MPEG row pass the caller's read-only
    // choice to the facade.
    bool SetsOverrideReadOnly;
    // Marks the MPEG writer's row, whose start and exceptions are also logged.
    bool IsMPEGRewrite;
    // The row of the APEv2 writer, which takes files of several kinds.
    bool IsAPEv2Writer;
};

bool isOgg(const QString& AFilename, bool)
{
    return TDRVClassHelper::IsOggFile(AFilename);
}
bool isMP4(const QString& AFilename, bool)
{
    return TDRVClassHelper::IsM4AFile(AFilename);
}
bool isWAV(const QString& AFilename, bool)
{
    return TDRVClassHelper::IsWAVEFile(AFilename);
}
bool isFLAC(const QString& AFilename, bool)
{
    return TDRVClassHelper::IsFLACFile(AFilename);
}
bool isMonkey(const QString& AFilename, bool)
{
    return TDRVClassHelper::IsAPEFile(AFilename);
}
bool isWMA(const QString& AFilename, bool)
{
    return TDRVClassHelper::IsWMAFile(AFilename);
}
// Goes by the precomputed verdict rather than by a name test, so it takes AAC, Musepack, WavPack
// and MPEG-with-APEv2 files that earlier rows did not match.
bool isOtherAPEv2Target(const QString&, bool AAPEv2Target)
{
    return AAPEv2Target;
}
bool isMPEG(const QString& AFilename, bool)
{
    return TDRVClassHelper::IsMPEGFile(AFilename);
}

void writeMPEGTags(TDRVAudioFile& AFacade, const QString& AFilename, const CacheFiles& ACaches)
{
    TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(3)"));
    // The MPEG write needs a loaded facade; a failed load is thrown as an open error, so
    // LastSaveWasOpenError becomes true.
    if (!AFacade.LoadFromFile(AFilename, false))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(AFilename));
    TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(4)"));
    AFacade.ApplyID3AndLyricsTagsToMPEGFile(AFilename, ACaches.ID3v2, ACaches.Lyrics3, ACaches.ID3v1,
        TThrededTagUpdateManager::ClearID31OnSave());
    TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(5)"));
    TVLKGlobal::AddToLog(QStringLiteral("Tags Applied"));
}

void writeOggTags(TDRVAudioFile& AFacade, const QString& AFilename, const CacheFiles& ACaches)
{
    AFacade.WriteVorbisTagToOGGFileFromID3v2Tag(AFilename, ACaches.ID3v2, ACaches.CopyOriginalTags);
}
void writeM4ATags(TDRVAudioFile& AFacade, const QString& AFilename, const CacheFiles& ACaches)
{
    AFacade.WriteM4ATagToFileFromID3v2Tag(AFilename, ACaches.ID3v2, ACaches.CopyOriginalTags);
}
void writeWAVTags(TDRVAudioFile& AFacade, const QString& AFilename, const CacheFiles& ACaches)
{
    AFacade.WriteTagToWAVFileFromID3v2Tag(AFilename, ACaches.ID3v2, ACaches.CopyOriginalTags);
}
void writeFLACTags(TDRVAudioFile& AFacade, const QString& AFilename, const CacheFiles& ACaches)
{
    AFacade.WriteVorbisTagToFLACFileFromID3v2Tag(AFilename, ACaches.ID3v2, ACaches.CopyOriginalTags);
}
void writeAPEv2Tags(TDRVAudioFile& AFacade, const QString& AFilename, const CacheFiles& ACaches)
{
    AFacade.WriteAPETagToFileFromID3v2Tag(
        AFilename, ACaches.ID3v1, ACaches.ID3v2, ACaches.APEv2, ACaches.CopyOriginalTags);
}
void writeWMATags(TDRVAudioFile& AFacade, const QString& AFilename, const CacheFiles& ACaches)
{
    // This writer takes a temp folder instead of the copy-original flag.
    AFacade.WriteASFTagToWMAFileFromID3v2Tag(AFilename, ACaches.ID3v2, TDRVAudioFileHelper::GetTempPath());
}

// First match decides; the APEv2 row comes before the MPEG row so that MPEG files asked to take
// APEv2 tags go there.
const WriterRow WriterRows[] = {
    { isOgg, writeOggTags, false, false, false, false },
    { isMP4, writeM4ATags, true, false, false, false },
    { isWAV, writeWAVTags, false, false, false, false },
    { isFLAC, writeFLACTags, false, false, false, false },
    { isMonkey, writeAPEv2Tags, false, false, false, true },
    { isWMA, writeWMATags, false, false, false, false },
    { isOtherAPEv2Target, writeAPEv2Tags, false, true, false, true },
    { isMPEG, writeMPEGTags, false, true, true, false },
};

// MPEG files count only when the caller asks for APEv2 beside ID3v2.
bool isAPEv2Target(const QString& AFilename, bool AUseAPE2AndID3v2)
{
    return TDRVClassHelper::IsAACFile(AFilename) || TDRVClassHelper::IsAPEFile(AFilename)
        || TDRVClassHelper::IsMPEGPlusFile(AFilename) || TDRVClassHelper::IsWAVPackFile(AFilename)
        || (TDRVClassHelper::IsMPEGFile(AFilename) && AUseAPE2AndID3v2);
}

// Looks only at the file name itself: "song.mpc" gives "MPC", while "a/b.c/track" gives an empty
// text.
QString upperExtension(const QString& AFilename)
{
    const QString name = QFileInfo(AFilename).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

// Replaces the extension only when the last dot comes after the last '/': "/t/x.id3" becomes
// "/t/x.ape2", and "/t.d/x" becomes "/t.d/x.ape2".
QString withExtension(const QString& AFilename, const QString& AExtension)
{
    const qsizetype slash = AFilename.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = AFilename.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? AFilename.left(dot) : AFilename) + AExtension;
}

QString exceptionClassName(const std::exception& AException)
{
    if (const auto* own = dynamic_cast<const EVLKException*>(&AException))
        return QString::fromLatin1(own->className());
    int status = 0;
    // __cxa_demangle returns malloc'd memory, hence std::free; on failure the raw type name is
    // used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(AException).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? QString::fromLatin1(name.get())
                               : QString::fromLatin1(typeid(AException).name());
}

QString exceptionMessage(const std::exception& AException)
{
    if (const auto* own = dynamic_cast<const EVLKException*>(&AException))
        return own->message();
    return QString::fromLocal8Bit(AException.what());
}

struct StackEntry {
    QString Unit;
    QString Class;
    QString Procedure;
};

// The module and, where the symbol table tells, the class and function of each frame.
QList<StackEntry> currentCallStack()
{
    // One extra slot because frame 0 is dropped, which leaves at most MaximumStackDepth reported
    // frames.
    void* frames[MaximumStackDepth + 1];
    const int count = ::backtrace(frames, MaximumStackDepth + 1);
    QList<StackEntry> entries;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        Dl_info info {};
        // A frame that dladdr cannot resolve is skipped entirely.
        if (!::dladdr(frames[i], &info))
            continue;
        StackEntry entry;
        if (info.dli_fname)
            entry.Unit = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        if (info.dli_sname) {
            int status = 0;
            std::unique_ptr<char, void (*)(void*)> demangled(
                abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
            QString name = status == 0 && demangled ? QString::fromLatin1(demangled.get())
                                                    : QString::fromLatin1(info.dli_sname);
            // Cuts off the argument list, then splits at the last "::": "ns::Cls::f(int)" gives
            // class "ns::Cls" and procedure "f"; a name without scope has an empty class.
            const qsizetype arguments = name.indexOf(QLatin1Char('('));
            if (arguments > 0)
                name.truncate(arguments);
            const qsizetype scope = name.lastIndexOf(QStringLiteral("::"));
            entry.Class = scope < 0 ? QString() : name.left(scope);
            entry.Procedure = scope < 0 ? name : name.mid(scope + 2);
        }
        entries.append(entry);
    }
    return entries;
}

// A name in the logs folder that no earlier report of the same second holds.
void saveReport(const QStringList& ALines)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    // The report's name uses the system locale's short date and long time; characters not allowed
    // in file names become '_'.
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), QLocale::LongFormat);
    const QString folder = TVLKGlobal::GetLogsFolder();
    const QString name = TDRVClassHelper::ReplaceIllegalChars(
        QStringLiteral("tagexception %1").arg(stamp), QStringLiteral("_"));
    // Up to 1000 tries. If another writer takes the unique name between the check and open, open
    // fails with the file existing and a new name is tried; after 1000 tries the report is
    // dropped.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QFile file(TDRVClassHelper::GetUniqueFilenameAppendNumber(
            folder, name + QStringLiteral(".txt"), QStringLiteral(".txt"), QString()));
        // NewOnly: another thread's report of the same second never gets overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Any other open failure is logged, and no report is written.
            if (file.exists())
                continue;
            LogMessage(QStringLiteral("Cannot write the tag exception report %1: %2")
                           .arg(file.fileName(), file.errorString()),
                elError, false);
            return;
        }
        file.write(ALines.join(QLatin1Char('\n')).toUtf8());
        return;
    }
}

// An empty name or a missing file is not an error; a failed removal is only logged and does not
// fail the save.
void deleteCache(const QString& AFilename)
{
    if (AFilename.isEmpty() || !QFileInfo::exists(AFilename))
        return;
    if (!QFile::remove(AFilename))
        LogMessage(QStringLiteral("Could not delete the tag cache %1").arg(AFilename), elError, false);
}

} // namespace

TCacheHandler::TCacheHandler(bool /*ADeleteFiles*/) { }

// Puts back the read-only attribute when FAttributeChanged says it was lifted.
TCacheHandler::~TCacheHandler()
{
    if (FAttributeChanged)
        TDRVAudioFileHelper::RestoreReadOnlyAttribute(FFilename, false);
}

// Always reports that a save is possible and leaves both flags unchanged.
bool TCacheHandler::CheckSavePossible(const QString&, bool, bool&, bool&)
{
    return true;
}

bool TThrededTagUpdateManager::LastSaveWasOpenError()
{
    return lastSaveWasOpenError;
}
bool TThrededTagUpdateManager::LastSaveWasCreateError()
{
    return lastSaveWasCreateError;
}
bool TThrededTagUpdateManager::ClearID31OnSave()
{
    return clearID31OnSave;
}
void TThrededTagUpdateManager::SetClearID31OnSave(bool AValue)
{
    clearID31OnSave = AValue;
}

bool TThrededTagUpdateManager::ApplyCachedTags(const QString& AFilename, const QString& AID3v2CacheFile,
    const QString& AID3v1CacheFile, const QString& ALyrics3CacheFile, int /*ADatabaseID*/,
    bool AUseAPE2AndID3v2, bool AIgnoreReadOnly, bool ACopyOriginalTags, bool AVerbose,
    TSaveErrorList* AErrorList)
{
    TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(1)"));
    lastSaveWasOpenError = false;
    lastSaveWasCreateError = false;
    // CD audio tracks count as saved with nothing written, and their caches are kept.
    if (TDRVClassHelper::IsCDAFile(AFilename))
        return true;

    CacheFiles caches;
    caches.ID3v2 = AID3v2CacheFile;
    caches.ID3v1 = AID3v1CacheFile;
    caches.Lyrics3 = ALyrics3CacheFile;
    // The APEv2 cache sits beside the ID3v2 cache with the extension ".ape2"; with no ID3v2 cache
    // the APEv2 writer picks its own temp name.
    caches.APEv2
        = AID3v2CacheFile.isEmpty() ? QString() : withExtension(AID3v2CacheFile, QStringLiteral(".ape2"));
    caches.CopyOriginalTags = ACopyOriginalTags;
    caches.IgnoreReadOnly = AIgnoreReadOnly;
    const bool apeTarget = isAPEv2Target(AFilename, AUseAPE2AndID3v2);

    bool result = true;
    try {
        const WriterRow* row = nullptr;
        // First match wins, in the table's order.
        for (const WriterRow& candidate : WriterRows) {
            if (candidate.Matches(AFilename, apeTarget)) {
                row = &candidate;
                break;
            }
        }
        // An ID3v2 tag in front of a file that is not MPEG audio would damage it.
        if (!row)
            throw EDRVAudioFile(
                QStringLiteral("Tags cannot be written into \"%1\": the kind of file is not known")
                    .arg(AFilename));
        // A writer takes a cache it cannot find for "nothing set" and would empty every tag of the
        // file; a named cache must be there. (Not a failure to open the target: retrying later
        // cannot bring it back.)
        if (!AID3v2CacheFile.isEmpty()) {
            // Opening only proves the file can be read; it closes when this scope ends.
            QFile cache(AID3v2CacheFile);
            if (!cache.open(QIODevice::ReadOnly))
                throw EDRVAudioFile(QStringLiteral("The tag cache \"%1\" of \"%2\" cannot be read: %3")
                                        .arg(AID3v2CacheFile, AFilename, cache.errorString()));
        }
        TDRVAudioFile facade(false, false, false);
        TCacheHandler handler;
        bool isOpenError = false;
        bool isReadOnly = false;
        // Its return value and both flags are not read afterwards.
        handler.CheckSavePossible(AFilename, AVerbose, isOpenError, isReadOnly);
        try {
            // In the shown table, only the MP4 row refuses files in use.
            if (row->RefuseFileInUse && TDRVClassHelper::IsFileInUse(AFilename))
                throw EFOpenError(
                    QStringLiteral("The file \"%1\" is in use by another program").arg(AFilename));
            if (!row->Write) {
                // For example, a ".wv" file in an APEv2 row would be reported as "WV (APEv2)".
                const QString kind = row->IsAPEv2Writer
                    ? QStringLiteral("%1 (APEv2)").arg(upperExtension(AFilename))
                    : upperExtension(AFilename);
                throw EDRVAudioFile(
                    QStringLiteral("Writing tags into %1 files is not supported yet").arg(kind));
            }
            if (row->IsMPEGRewrite)
                TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.ApplyCachedTags(2)"));
            if (row->SetsOverrideReadOnly)
                facade.SetOverrideReadOnly(AIgnoreReadOnly);
            row->Write(facade, AFilename, caches);
        } catch (const std::exception& error) {
            if (row->IsMPEGRewrite)
                TVLKGlobal::AddToLog(QStringLiteral("ApplyID3AndLyricsTagsToMPEGFileException: %1 %2")
                                         .arg(exceptionMessage(error), exceptionClassName(error)));
            // After the MPEG-specific log line, the same exception goes on to the outer handler.
            throw;
        }
    } catch (const std::exception& error) {
        result = false;
        // Sorted by exception type, so a caller can tell an open failure or a create failure from
        // other failures.
        lastSaveWasOpenError = dynamic_cast<const EFOpenError*>(&error) != nullptr;
        lastSaveWasCreateError = dynamic_cast<const EFCreateError*>(&error) != nullptr;
        const QString message = exceptionMessage(error);
        const QString className = exceptionClassName(error);
        // The stack is read here in the handler, so it lists the frames leading to this call, not
        // the throw site; the report goes to a file only when there is no error list.
        const QString callStack = DumpCallstack(AFilename, error, AErrorList == nullptr);
        if (AErrorList) {
            TSaveErrorItem item;
            item.ExceptionMessage = message;
            item.ExceptionClass = className;
            item.ExceptionFile = AFilename;
            item.CallStack = callStack;
            // Flagged only for an EOleException whose message contains an HRESULT code.
            item.IsWMAError = className == QLatin1String("EOleException")
                && message.contains(QLatin1String("HRESULT: 0x"));
            // True for any failure that is not an EFOpenError (case-insensitive) and whose message
            // lacks the FLAC-validity text.
            item.IsFLACError = !message.contains(QLatin1String("does not contain a valid FLAC"))
                && className.compare(QLatin1String("EFOpenError"), Qt::CaseInsensitive) != 0;
            item.IsUnableToDelete
                = message.compare(QLatin1String("Error writing FLAC file (Delete old)"), Qt::CaseInsensitive)
                == 0;
            AErrorList->append(item);
        } else {
            LogMessage(QStringLiteral("Could not apply tags to file: %1. Message: %2, Class: %3")
                           .arg(AFilename, message, className),
                elError, false);
        }
    }

    // Caches are deleted only after success, so a failed save leaves them in place for another
    // try.
    if (result) {
        deleteCache(caches.ID3v2);
        deleteCache(caches.ID3v1);
        deleteCache(caches.Lyrics3);
        deleteCache(caches.APEv2);
    }
    return result;
}

QString TThrededTagUpdateManager::DumpCallstack(
    const QString& AFilename, const std::exception& AException, bool ASave)
{
    QStringList lines;
    lines << QStringLiteral("Exception whilst saving file: ") + AFilename
          << QStringLiteral("Exception: ") + exceptionMessage(AException)
          << QStringLiteral("Exception-class: ") + exceptionClassName(AException)
          << QStringLiteral("<callstack-items>");
    for (const StackEntry& entry : currentCallStack()) {
        // Frames without a module name are left out of the report.
        if (entry.Unit.isEmpty())
            continue;
        // Each frame becomes one XML item; the line number is always 0.
        lines << QStringLiteral("<item>")
              << QStringLiteral("<unitname>%1</unitname>").arg(TDRVXMLHelper::PrepareXMLString(entry.Unit))
              << QStringLiteral("<class>%1</class>").arg(TDRVXMLHelper::PrepareXMLString(entry.Class))
              << QStringLiteral("<procedure>%1</procedure>")
                     .arg(TDRVXMLHelper::PrepareXMLString(entry.Procedure))
              << QStringLiteral("<line>%1</line>").arg(0) << QStringLiteral("</item>");
    }
    lines << QStringLiteral("</callstack-items>");
    if (ASave)
        saveReport(lines);
    return lines.join(QLatin1Char('\n'));
}
