#pragma once

#include <QString>

#include <functional>

class QWidget;
class TToolFileList;

// What the main window asks of windows and jobs that are built elsewhere. Each is one call; an
// empty one means that part is not in this build: its action stays disabled and nothing pretends
// it ran.
struct TMainFormHooks {
    // The update check; true when the user asked for the new installer.
    std::function<bool(QWidget*)> CheckForUpdates;
    struct DownloadResult {
        bool Success = false;
        // The downloaded file, checked by the download itself.
        QString Filename;
        // Why it failed, for the user.
        QString Reason;
        // The user cancelled it or the program ended it: there is nothing to say.
        bool Cancelled = false;
    };
    // Downloads the installer with its own progress dialog.
    std::function<DownloadResult(QWidget*)> DownloadUpdate;
    // The sibling-product dialog.
    std::function<void(QWidget*)> ShowGetVelkin;
    // The options dialog; true when the user asked there for the new installer.
    std::function<bool(QWidget*)> ConfigureOptions;
    // Analyses the files of the list.
    std::function<void(QWidget*, const TToolFileList&)> AnalyseFileList;
    // The split road, the track dialogs and the encoder settings dialogs.
    std::function<void(QWidget*)> Split;
    std::function<void(QWidget*)> AddTracks;
    std::function<void(QWidget*, int)> EditTrack;
    std::function<void(QWidget*)> AddTimeStamp;
    std::function<bool(QWidget*, int)> EncoderOptions;
    // Removes what the last split left in its private folder.
    std::function<void()> DeleteTempFiles;
    // Stops the window's running split as Cancel's Yes does, without asking, and waits for it
    // (bounded); false when it is still running.
    std::function<bool(QWidget*)> StopSplit;
};

// The hooks every main window made from now on uses.
TMainFormHooks& MainFormHooks();

// The update check, the installer download and the sibling-product dialog of this build.
void InstallOnlineHooks();

// The analyser window for the files of a list: offered in order, scanned, then shown unless the
// scan was cancelled; a list it can check none of gets an information box instead.
void AnalyseFileList(QWidget* AOwner, const TToolFileList& AList);
void InstallAnalyserHooks();

// The options dialog of this build.
void InstallOptionsHooks();
