/*
 * Implements the process-wide application context. The constructor builds the session, translation
 * engine and settings store in that order, loads the options, writes the labeling stylesheet and
 * finds the FLAC tool; the destructor saves the options and releases them in reverse order. Folder
 * and file names come from the program folder, the user data folder and the temporary-folder
 * setting. The private temporary folder and the URL opener are kept in file-level state, each
 * under its own mutex. ApplicationLifetime brackets the context with the journal, so construction
 * and teardown can both log.
 */
#include "foundation/VLKGlobal.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/FileRewrite.h"
#include "foundation/FileVersion.h"
#include "foundation/Logger.h"
#include "foundation/PluginController.h"
#include "foundation/ProductFolders.h"
#include "foundation/ReadLimited.h"
#include "foundation/RecursiveScan.h"
#include "foundation/VLKSession.h"
#include "foundation/XPSorter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

// Null until ApplicationLifetime has finished making the context, and set back to null before it
// is deleted.
TVLKGlobal* VLKGlobal = nullptr;

namespace {

// The implementer's choice of hosts; the paths and query keys after them are fixed.
const QString kSiblingProductSite = QStringLiteral("https://vlz.dravonic.example");
const QString kCompanySite = QStringLiteral("https://www.dravonic.example");
// Namespace written as xmlns:color into the generated labeling.xsl.
const QString kColourNamespace = QStringLiteral("https://www.dravonic.example/xsl/color");

// Set once before any worker runs.
QString g_programFolder;
// Guards only g_urlOpener; g_programFolder and g_pluginHostFactory are read and written without a
// lock.
std::mutex g_openerMutex;
TVLKGlobal::UrlOpener g_urlOpener;
// Installed by SetPluginHostFactory and called by InitializePlugins with the plug-ins folder; when
// it is empty there is no host.
PluginHostFactory g_pluginHostFactory;
// The run's private temporary folder; made on first use.
std::mutex g_privateTempMutex;
// Replacing or clearing this pointer deletes the folder with its contents, since QTemporaryDir
// removes itself on destruction by default.
std::unique_ptr<QTemporaryDir> g_privateTemp;
// The temporary folder setting the private folder was made for: one chosen since in Options gets
// a new private folder at the next use.
QString g_privateTempBase;
// Private folders of earlier settings: files made in them stay until they are all removed.
std::vector<std::unique_ptr<QTemporaryDir>> g_earlierPrivateTemps;

// Appends "/" only when it is missing, so "/opt/app" and "/opt/app/" both give "/opt/app/".
QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// "%d.%d.%d.%.4d" of the program's version.
QString programVersionForUrls()
{
    // Parts stay 0 when the version cannot be read; the build is padded to four digits, e.g. 2, 1,
    // 0, 7 gives "2.1.0.0007".
    quint16 major = 0, minor = 0, release = 0, build = 0;
    GetFileVersionParts(runningProgramPath(), major, minor, release, build);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(major)
        .arg(minor)
        .arg(release)
        .arg(build, 4, 10, QLatin1Char('0'));
}

// A stored size field; anything that is not a number reads as the fallback.
int sizeField(const QStringList& fields, int index, int fallback)
{
    bool ok = false;
    // An index past the end gives an empty string, which fails toInt and so also yields the
    // fallback.
    const int value = fields.value(index).toInt(&ok);
    return ok ? value : fallback;
}

QStringList sizeFields(const QString& stored)
{
    // Stored text ends with "|", so "800|600|1|" splits into four parts; dropping the empty last
    // one leaves three fields.
    QStringList fields = stored.split(QLatin1Char('|'));
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

QString escapeLabel(QString text)
{
    // The ampersand is replaced first; done later, it would turn the "&" of "&lt;" into
    // "&amp;lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

bool openUrl(const QUrl& url)
{
    // The opener is copied under the lock and called after the lock is released, so a slow opener
    // does not block SetUrlOpener, and an opener that calls SetUrlOpener itself does not deadlock
    // on the non-recursive mutex.
    TVLKGlobal::UrlOpener opener;
    {
        std::lock_guard lock(g_openerMutex);
        opener = g_urlOpener;
    }
    if (opener)
        return opener(url);
    // Without an installed opener, xdg-open is started detached; the result only says whether it
    // started.
    return QProcess::startDetached(QStringLiteral("xdg-open"), { url.toString() });
}

} // namespace

TVLKGlobal::TVLKGlobal()
{
    FVLKSession = std::make_unique<TVLKSession>();
    FTM = std::make_unique<TACTranslationEngine>();
    FReg = std::make_unique<TACRegistryUnit>();
    // Settings are loaded before anything reads them, because the active language on the next line
    // comes from them.
    FReg->LoadSettings(OptionsFilename());
    FActiveLanguage = FReg->GetString(QStringLiteral("ActiveLanguage"));
    // The translation must exist before CreateMP3ALabelingFile, which takes its labels from the
    // MP3AXSL category.
    FTM->LoadTranslation(GetLanguagePath() + QStringLiteral("native.xml"), FActiveLanguage);
    CreateMP3ALabelingFile();
    // Without a sorter, CompareString falls back to case-insensitive comparison.
    if (TXPSorter::XPSortingAvailable())
        FXPSortObj = std::make_unique<TXPSorter>();
    // A tool in the "Encoders" folder wins; otherwise the one on the search path.
    QString flac = GetEncoderPaths() + QStringLiteral("flac");
    // A flac in the Encoders folder that is not executable is passed over; when the search path
    // has none either, the Encoders path is kept anyway.
    if (!QFileInfo(flac).isExecutable()) {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("flac"));
        if (!found.isEmpty())
            flac = found;
    }
    FVLKSession->SetFLACPath(flac);
    SetDetailedLogging(FVLKSession->DetailedLogging());
}

TVLKGlobal::~TVLKGlobal()
{
    FPluginController.reset();
    FXPSortObj.reset();
    // A failure to save is logged by the store; nothing may escape a destructor.
    try {
        FReg->SaveSettings(OptionsFilename());
    } catch (...) {
        AddToLog(QStringLiteral("Settings could not be saved"));
    }
    DeletePrivateTempFiles();
    FReg.reset();
    FTM.reset();
    FVLKSession.reset();
}

void TVLKGlobal::InitializePlugins()
{
    // Calling this again replaces any earlier host; with no factory, the host is reset to none.
    FPluginController = g_pluginHostFactory ? g_pluginHostFactory(GetPluginsPath()) : nullptr;
}

void TVLKGlobal::SetPluginHostFactory(PluginHostFactory AFactory)
{
    g_pluginHostFactory = std::move(AFactory);
}

QString TVLKGlobal::GetUserBasePath(bool ARootOnly)
{
    if (ARootOnly)
        return userDataFolder(true);
    const QString base = userDataFolder();
    // The copy runs on any call where the user folder or its templates subfolder is missing;
    // CopyFactoryTemplates skips files that are already there.
    if (!QFileInfo(base).isDir() || !QFileInfo(base + kTemplatesFolderName).isDir())
        CopyFactoryTemplates();
    return base;
}

QString TVLKGlobal::GetCommonBasePath()
{
    return commonDataFolder();
}

QString TVLKGlobal::GetLogsFolder()
{
    const QString folder = GetUserBasePath() + kLogsFolderName + QLatin1Char('/');
    // mkpath runs on every call, so a logs folder removed during the run is made again.
    QDir().mkpath(folder);
    return folder;
}

QString TVLKGlobal::GetTemplatePath()
{
    return GetUserBasePath() + kTemplatesFolderName + QLatin1Char('/');
}

QString TVLKGlobal::OptionsFilename()
{
    return GetUserBasePath() + QStringLiteral("Options.dat");
}

QString TVLKGlobal::ColumnsFilename()
{
    return GetUserBasePath() + QStringLiteral("vlk-columns.dat");
}

QString TVLKGlobal::GetContentManagerFile()
{
    return GetUserBasePath() + QStringLiteral("content-cache.xml");
}

QString TVLKGlobal::ExtractFN2TFilename()
{
    return GetTemplatePath() + QStringLiteral("ExtractDataSettings.xml");
}

QString TVLKGlobal::FN2TFilename()
{
    return GetTemplatePath() + QStringLiteral("FilenameToTagSettings.xml");
}

QString TVLKGlobal::GetProgramFolder()
{
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return withSeparator(QFileInfo(runningProgramPath()).absolutePath());
}

void TVLKGlobal::SetProgramFolder(const QString& AFolder)
{
    // An empty folder clears the override, so GetProgramFolder returns to the running program's
    // folder.
    g_programFolder = AFolder.isEmpty() ? QString() : withSeparator(AFolder);
}

QString TVLKGlobal::GetEncoderPaths()
{
    return GetProgramFolder() + QStringLiteral("Encoders/");
}

QString TVLKGlobal::GetLanguagePath()
{
    return GetProgramFolder() + QStringLiteral("Languages/");
}

QString TVLKGlobal::GetPluginsPath()
{
    return GetProgramFolder() + QStringLiteral("Plugins/");
}

QString TVLKGlobal::GetTempPath() const
{
    // Trimmed, so a setting made only of spaces counts as empty.
    const QString stored = FReg->GetString(QStringLiteral("AS_TempPath")).trimmed();
    // Never the root folder: without a setting the system's temporary folder is used.
    return stored.isEmpty() ? TACRegistryUnit::SystemTempPath() : withSeparator(stored);
}

QString TVLKGlobal::GetNewGUID()
{
    return TDRVClassHelper::GetNewGUID();
}

QString TVLKGlobal::GetPrivateTempPath()
{
    const std::lock_guard lock(g_privateTempMutex);
    // Candidates in order are the AS_TempPath setting when a context exists, then the system
    // temporary folder; with an empty setting, both are the system folder.
    QStringList bases { TACRegistryUnit::SystemTempPath() };
    if (VLKGlobal)
        bases.prepend(VLKGlobal->GetTempPath());
    // A changed temporary-folder setting moves the current folder to g_earlierPrivateTemps instead
    // of deleting it, so files already handed out stay; a new folder is then made below.
    if (g_privateTemp && bases.first() != g_privateTempBase)
        g_earlierPrivateTemps.push_back(std::move(g_privateTemp));
    // Made again when something removed it from outside while the program ran.
    if (!g_privateTemp || !QFileInfo(g_privateTemp->path()).isDir()) {
        // QTemporaryDir replaces the X's with random characters, so each folder gets a distinct
        // name.
        const QString pattern = QStringLiteral("vlk-XXXXXX");
        g_privateTemp.reset();
        // The base is recorded as the first candidate even when the folder ends up in a later one,
        // so a fallback does not count as a change of setting on the next call.
        g_privateTempBase = bases.first();
        for (const QString& base : std::as_const(bases)) {
            auto dir = std::make_unique<QTemporaryDir>(base + pattern);
            if (dir->isValid()) {
                g_privateTemp = std::move(dir);
                break;
            }
            AddToLog(QStringLiteral("No private temporary folder could be made in %1: %2").arg(base, dir->errorString()));
        }
        // When every candidate fails, the bare temporary folder itself is returned.
        if (!g_privateTemp)
            return bases.first();
    }
    return withSeparator(g_privateTemp->path());
}

void TVLKGlobal::DeletePrivateTempFiles()
{
    const std::lock_guard lock(g_privateTempMutex);
    // Destroying the QTemporaryDir objects removes their folders and every file in them.
    g_privateTemp.reset();
    g_earlierPrivateTemps.clear();
}

QString TVLKGlobal::uniqueName(const QString& AFormat) const
{
    // Both placeholders are filled in one arg call, so a "%" in the folder name is never taken as
    // a placeholder; e.g. "%1%2.ID32" gives "<private folder>{GUID}.ID32".
    return AFormat.arg(GetPrivateTempPath(), GetNewGUID());
}

QString TVLKGlobal::GetUniqueID32Filename() const
{
    return uniqueName(QStringLiteral("%1%2.ID32"));
}

QString TVLKGlobal::GetUniqueID31Filename() const
{
    return uniqueName(QStringLiteral("%1%2.ID31"));
}

QString TVLKGlobal::GetUniqueLyrics3Filename() const
{
    return uniqueName(QStringLiteral("%1%2.L32"));
}

QString TVLKGlobal::GetUniquePictureFilename(const QString& AExt, const QString& APrefix) const
{
    // E.g. AExt "jpg" and APrefix "cover" give "<private folder>cover{GUID}.jpg"; the dot is added
    // here, so AExt comes without one.
    return GetPrivateTempPath() + APrefix + GetNewGUID() + QLatin1Char('.') + AExt;
}

QString TVLKGlobal::GetBaseURL()
{
    return kSiblingProductSite;
}

QString TVLKGlobal::GetUpdatesURL()
{
    // The update check carries the program version as vlz_version; the other query values are
    // fixed.
    return GetBaseURL() + QStringLiteral("/application_check_updates.php?vlz_version=")
        + programVersionForUrls()
        + QStringLiteral("&custom_build_id=1&product_version_state_id=1&product_id=10");
}

QString TVLKGlobal::GetAppSiteURL()
{
    return kCompanySite
        + QStringLiteral(
            "/?utm_source=velkin-audio-diradudo&utm_medium=software&utm_content=%1&utm_campaign=%2")
              .arg(programVersionForUrls(), QStringLiteral("Velkin-Audio-Diradudo"));
}

QString TVLKGlobal::GetDownloadURL()
{
    return kCompanySite + QStringLiteral("/products/velkin-audio-diradudo.aspx");
}

QString TVLKGlobal::GetDiscountURL()
{
    return kSiblingProductSite
        + QStringLiteral(
            "/vlk-landing.html?utm_source=velkin-audio-diradudo&utm_medium=software&utm_content=%s"
            "&utm_campaign=Velkin-Audio-Diradudo");
}

void TVLKGlobal::SetFormDimensions(FormGeometry& AForm) const
{
    // The dialog's name is the settings key; with no entry or a fixed-size dialog, only the
    // centring below happens.
    const QString stored = FReg->GetString(AForm.formName());
    if (!stored.isEmpty() && AForm.isSizeable()) {
        const QStringList fields = sizeFields(stored);
        constexpr int kMissing = -999;
        // A size of 0 or less would make the dialog vanish: it is ignored.
        const int width = sizeField(fields, 0, kMissing);
        const int height = sizeField(fields, 1, kMissing);
        if (width > 0)
            AForm.setFormWidth(width);
        if (height > 0)
            AForm.setFormHeight(height);
        // Two-field entries leave the maximised state alone; a third field of 1 maximises, and any
        // other number restores.
        if (fields.size() > 2) {
            const int maximised = sizeField(fields, 2, kMissing);
            if (maximised != kMissing)
                AForm.setMaximized(maximised == 1);
        }
    }
    AForm.centreOnScreen();
}

void TVLKGlobal::StoreFormDimensions(FormGeometry& AForm) const
{
    // The form reports its normal size also while maximised, so that reopening and then
    // restoring gives back the size the user had, never a 0 x 0 window.
    const QString text = QStringLiteral("%1|%2|%3|")
                             .arg(AForm.formWidth())
                             .arg(AForm.formHeight())
                             .arg(AForm.isMaximized() ? 1 : 0);
    // E.g. a maximised 800 x 600 dialog is stored as "800|600|1|"; sizeFields drops the trailing
    // "|" again when reading.
    FReg->SetString(AForm.formName(), text);
}

int TVLKGlobal::CompareString(const QString& AString1, const QString& AString2) const
{
    // XPSortingPossible is asked on each call, so the fallback may be used even when a sorter
    // exists.
    if (FXPSortObj && FXPSortObj->XPSortingPossible())
        return FXPSortObj->XPSort(AString1, AString2);
    return AString1.compare(AString2, Qt::CaseInsensitive);
}

bool TVLKGlobal::ExecuteDocument(const QString& AFilename, const QString& AParams)
{
    if (AFilename.toLower().contains(QLatin1String("http://")))
        return openUrl(QUrl(AFilename));
    const QFileInfo info(AFilename);
    // Only an existing executable file is started directly, with AParams split into arguments at
    // spaces and honouring quotes.
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(AFilename, QProcess::splitCommand(AParams));
    return openUrl(info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl::fromUserInput(AFilename));
}

bool TVLKGlobal::ExploreFolder(const QString& AFolder)
{
    return openUrl(QUrl::fromLocalFile(QFileInfo(AFolder).absoluteFilePath()));
}

void TVLKGlobal::SetUrlOpener(UrlOpener AOpener)
{
    std::lock_guard lock(g_openerMutex);
    g_urlOpener = std::move(AOpener);
}

void TVLKGlobal::AddToLog(const QString& AText, bool /*ADetailedOnly*/)
{
    LogMessage(AText, elInformation, false);
}

void TVLKGlobal::CreateMP3ALabelingFile() const
{
    QStringList lines;
    lines.append(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QStringLiteral("UTF-8")));
    lines.append(QStringLiteral("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                                "xmlns:color=\"%1\" version=\"1.0\">")
                     .arg(kColourNamespace));
    const QString category = QStringLiteral("MP3AXSL");
    const int count = FTM->StringCount(category);
    // Each label becomes a variable numbered from 1 with three digits: index 0 gives T_001, and
    // index 11 gives T_012.
    for (int i = 0; i < count; ++i) {
        // The labels are text: "&" or "<" in a translation must not break the stylesheet.
        lines.append(QStringLiteral("<xsl:variable name=\"T_%1\">%2</xsl:variable>")
                         .arg(i + 1, 3, 10, QLatin1Char('0'))
                         .arg(escapeLabel(FTM->GetStringByIndex(category, i))));
    }
    lines.append(QStringLiteral("</xsl:stylesheet>"));
    const QString folder = GetTemplatePath();
    QDir().mkpath(folder);
    // A UTF-8 byte order mark comes first, and every line, the last one included, ends with CR LF.
    const QByteArray bytes
        = "\xEF\xBB\xBF" + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    const QString file = folder + QStringLiteral("labeling.xsl");
    // The same labels as last time are already on disc: a rewrite would only cost the start a flush.
    if (QFile current(file); current.open(QIODevice::ReadOnly) && vlk::readAtMost(current, bytes.size()) == bytes)
        return;
    QString error;
    // A failure is only logged; the context is still made without a fresh labeling.xsl.
    if (!FileRewrite::Apply(file, FileRewrite::Plan().Add(bytes), {}, &error))
        AddToLog(QStringLiteral("labeling.xsl could not be written: ") + error);
}

void TVLKGlobal::CopyFactoryTemplates()
{
    const QString source = GetCommonBasePath() + kTemplatesFolderName + QLatin1Char('/');
    // userDataFolder is used instead of GetUserBasePath, which calls this function while the
    // templates folder is missing and would recurse.
    const QString target = userDataFolder() + kTemplatesFolderName + QLatin1Char('/');
    TRecursiveScan scan;
    scan.AddDirectories(source, QStringLiteral("*.*;"));
    for (const QString& file : scan.FileList()) {
        // The source prefix is cut out of each scanned path, e.g. source + "Sub/a.xml" becomes
        // target + "Sub/a.xml".
        const QString destination = target + QString(file).remove(file.indexOf(source), source.size());
        // Files the user already has are never replaced, so edited templates survive.
        if (QFileInfo::exists(destination))
            continue;
        QDir().mkpath(QFileInfo(destination).absolutePath());
        // QFile::copy never overwrites a file made there in the meantime.
        QFile::copy(file, destination);
    }
}

ApplicationLifetime::ApplicationLifetime()
{
    // The journal opens first so that the context's construction can log.
    StartJournal();
    try {
        VLKGlobal = new TVLKGlobal();
    } catch (...) {
        // On failure, VLKGlobal stays null, the journal closes with exit code 1 and the exception
        // goes on to the caller.
        StopJournal(1);
        throw;
    }
}

ApplicationLifetime::~ApplicationLifetime()
{
    TVLKGlobal* context = VLKGlobal;
    // Cleared before deleting, so code run during teardown sees no context.
    VLKGlobal = nullptr;
    delete context;
    // The exit code is the one given to setExitCode, or 0 when none was given.
    StopJournal(m_exitCode);
}
