#pragma once

#include <QString>

class QWidget;

// Run-time values several subsystems share during one run; they are not settings and are not
// saved. Every property is a plain field with a plain setter.
class TVLKSession {
public:
    TVLKSession();

    bool SaveITunesTags() const { return FSaveITunesTags; }
    void SetSaveITunesTags(bool AValue) { FSaveITunesTags = AValue; }
    bool ForceSubtrackConversion() const { return FForceSubtrackConversion; }
    void SetForceSubtrackConversion(bool AValue) { FForceSubtrackConversion = AValue; }
    bool UseAPE2AndID3v1() const { return FUseAPE2AndID3v1; }
    void SetUseAPE2AndID3v1(bool AValue) { FUseAPE2AndID3v1 = AValue; }
    bool IgnoreReadOnly() const { return FIgnoreReadOnly; }
    void SetIgnoreReadOnly(bool AValue) { FIgnoreReadOnly = AValue; }
    bool DetailedLogging() const { return FDetailedLogging; }
    void SetDetailedLogging(bool AValue) { FDetailedLogging = AValue; }
    const QString& FLACPath() const { return FFLACPath; }
    void SetFLACPath(const QString& AValue) { FFLACPath = AValue; }
    // The settings default "AddFolderFormats" with ";*.cue" added.
    const QString& AllAudioFilesFilter() const { return FAllAudioFilesFilter; }
    // The cell editor open in the tag grid; not owned, null when none is open.
    QWidget* EditControl() const { return FEditControl; }
    void SetEditControl(QWidget* AValue) { FEditControl = AValue; }
    bool DotNet35Installed() const { return FDotNet35Installed; }
    bool UseCapitalizer() const { return FUseCapitalizer; }
    void SetUseCapitalizer(bool AValue) { FUseCapitalizer = AValue; }
    // Seconds.
    double TotalLength() const { return FTotalLength; }
    void SetTotalLength(double AValue) { FTotalLength = AValue; }

private:
    bool FSaveITunesTags = false;
    bool FForceSubtrackConversion = false;
    bool FUseAPE2AndID3v1 = false;
    bool FIgnoreReadOnly = false;
    bool FDetailedLogging = false;
    QString FFLACPath;
    QString FAllAudioFilesFilter;
    QWidget* FEditControl = nullptr;
    bool FDotNet35Installed = false;
    bool FUseCapitalizer = false;
    double FTotalLength = 0;
};
