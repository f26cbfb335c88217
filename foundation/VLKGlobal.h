#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class TACRegistryUnit;
class TACTranslationEngine;
class PluginHost;
class TVLKSession;
class TXPSorter;

// What the context needs of a dialog to remember its size; the base dialog implements it.
class FormGeometry {
public:
    virtual ~FormGeometry() = default;
    // The dialog's object name, which is also its settings key.
    virtual QString formName() const = 0;
    virtual bool isSizeable() const = 0;
    virtual bool isMaximized() const = 0;
    // The normal (not maximised) size, also while the form is maximised.
    virtual int formWidth() const = 0;
    virtual int formHeight() const = 0;
    virtual void setFormWidth(int AWidth) = 0;
    virtual void setFormHeight(int AHeight) = 0;
    virtual void setMaximized(bool AMaximized) = 0;
    virtual void centreOnScreen() = 0;
};

// The application context: one per process, reached through VLKGlobal while it exists. It owns
// the session flags, the translation engine and the settings store, and answers the well-known
// folders and files, temporary names, web addresses, dialog sizes, natural-order comparison,
// shell operations and logging. The folder and file-name operations and AddToLog are static:
// the settings store and the translation engine use them while VLKGlobal is still null.
class TVLKGlobal {
public:
    // Creates the session flags, the translation engine and the settings store, loads
    // "Options.dat" and the language files (raising "File not found: %s" without "native.xml"),
    // rewrites "labeling.xsl" and sets the FLAC tool path.
    TVLKGlobal();
    // Saves "Options.dat" and frees what it owns.
    ~TVLKGlobal();
    TVLKGlobal(const TVLKGlobal&) = delete;
    TVLKGlobal& operator=(const TVLKGlobal&) = delete;

    TVLKSession* Session() const { return FVLKSession.get(); }
    TACTranslationEngine* TM() const { return FTM.get(); }
    TACRegistryUnit* Reg() const { return FReg.get(); }
    bool NeedsRestart() const { return FNeedsRestart; }
    void SetNeedsRestart(bool AValue) { FNeedsRestart = AValue; }
    PluginHost* PluginController() const { return FPluginController.get(); }
    // Makes the plug-in host through the installed factory; without one there is no host.
    void InitializePlugins();
    static void SetPluginHostFactory(std::function<std::unique_ptr<PluginHost>(const QString&)> AFactory);

    // Folders end with "/". The user base lies below the XDG data home; asking for it copies the
    // factory templates when the user has no templates folder yet.
    static QString GetUserBasePath(bool ARootOnly = false);
    static QString GetCommonBasePath();
    // Created when missing.
    static QString GetLogsFolder();
    static QString GetTemplatePath();
    static QString OptionsFilename();
    static QString ColumnsFilename();
    static QString GetContentManagerFile();
    static QString ExtractFN2TFilename();
    static QString FN2TFilename();
    // The folder of the running program, unless a host set another one.
    static QString GetProgramFolder();
    static void SetProgramFolder(const QString& AFolder);
    static QString GetEncoderPaths();
    static QString GetLanguagePath();
    static QString GetPluginsPath();
    // The setting "AS_TempPath" with a trailing "/"; the system temporary folder when it is empty.
    QString GetTempPath() const;
    // This run's own folder, with a trailing "/": made on first use inside the context's
    // GetTempPath (the system temporary folder without a context or when that fails), mode 0700,
    // and removed with the context or at exit. Every temporary file of the program goes in it, so
    // nothing of another program is ever touched. When no folder can be made at all (logged), the
    // temporary folder itself, where GUID names still keep clear of others. Safe from worker threads.
    static QString GetPrivateTempPath();
    // Removes the private folder with everything in it; the next GetPrivateTempPath makes a new one.
    static void DeletePrivateTempFiles();

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case.
    static QString GetNewGUID();
    // Fresh names in the private folder.
    QString GetUniqueID32Filename() const;
    QString GetUniqueID31Filename() const;
    QString GetUniqueLyrics3Filename() const;
    QString GetUniquePictureFilename(const QString& AExt, const QString& APrefix) const;

    static QString GetBaseURL();
    static QString GetUpdatesURL();
    static QString GetAppSiteURL();
    static QString GetDownloadURL();
    // With its "%s" left unfilled.
    static QString GetDiscountURL();

    // The stored size "width|height|maximised|" under the dialog's name; the width and height
    // are always the normal size.
    void SetFormDimensions(FormGeometry& AForm) const;
    void StoreFormDimensions(FormGeometry& AForm) const;

    // Natural order when the system offers it, else without regard to case.
    int CompareString(const QString& AString1, const QString& AString2) const;

    // Opens a document, folder or web address with the user's default program; a program file
    // is started with AParams as its arguments. False when nothing could be started for it; the
    // windows tell the user (vlk::ui::ExecuteDocument).
    static bool ExecuteDocument(const QString& AFilename, const QString& AParams);
    static bool ExploreFolder(const QString& AFolder);
    // How addresses reach the desktop; the program sets QDesktopServices::openUrl.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void SetUrlOpener(UrlOpener AOpener);

    // Writes an Info line to the journal; ADetailedOnly is not consulted.
    static void AddToLog(const QString& AText, bool ADetailedOnly = false);

    void CreateMP3ALabelingFile() const;
    static void CopyFactoryTemplates();

private:
    QString uniqueName(const QString& AFormat) const;

    QString FActiveLanguage;
    std::unique_ptr<TVLKSession> FVLKSession;
    std::unique_ptr<TACTranslationEngine> FTM;
    std::unique_ptr<TACRegistryUnit> FReg;
    std::unique_ptr<TXPSorter> FXPSortObj;
    bool FNeedsRestart = false;
    std::unique_ptr<PluginHost> FPluginController;
};

// The one context; null before it is fully made and again from the start of its end.
extern TVLKGlobal* VLKGlobal;

// The start and end of a run, in the order the program needs: the journal opens, the context is
// made; at the end the context is freed (saving the settings) and the journal closes with the
// exit code. Making the context may raise; the journal then closes with exit code 1.
class ApplicationLifetime {
public:
    ApplicationLifetime();
    ~ApplicationLifetime();
    ApplicationLifetime(const ApplicationLifetime&) = delete;
    ApplicationLifetime& operator=(const ApplicationLifetime&) = delete;

    void setExitCode(int AExitCode) { m_exitCode = AExitCode; }

private:
    int m_exitCode = 0;
};
