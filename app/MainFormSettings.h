#pragma once

#include "engine/EncoderUnitTypesUnit.h"

#include <QString>

class TTagEditorFrame;

// The values the main window keeps in the settings store: its controls and the per-format
// encoder records (only the fields that have keys; paths and custom arguments are never stored).
struct TMainFormValues {
    QString SaveToFolder;
    // Index in the output-format list; 3 is "MP3".
    int ActiveEncoderType = 3;
    bool OutputToSameFolder = false;
    bool ShowWaveForm = true;
    // 0..255.
    int Volume = 127;
    bool PostAnalyse = false;
    bool UseCapitalizer = true;
    TMP3EncodeParams FMP3Settings;
    TFLACEncodeParams FFLACSettings;
    TMPCEncodeParams FMPCSettings;
    TOggEncodeParams FOggSettings;
    TWAVPackEncodeParams FWAVPackSettings;
    TWMAEncodeParams FWMASettings;
    TAACEncodeParams FAACSettings;
    TAACEncodeParams FMP4Settings;
    TAACEncodeParams FM4ASettings;

    // The output format at ActiveEncoderType; emUnknown outside the list.
    TEncoderMode EncoderMode() const;
    // The encoder records as one run's parameters for AMode, the one place that maps them.
    TEncodeParams EncodeSettings(TEncoderMode AMode) const;
};

// What the main window keeps between runs: the column layout file and its default columns.
class TVLKMainFormSettings {
public:
    TVLKMainFormSettings() = delete;

    // The length of the output-format list.
    static int EncoderTypeCount();

    // Reads the window's keys; a stored integer outside what its control or record takes reads
    // as the key's default.
    static TMainFormValues LoadSettings();
    // Writes the window's keys in their order, has the grid store its text values into the
    // remembered values and save them, then writes the column layout file. False when a file
    // could not be written (the reason is logged).
    static bool SaveSettings(const TMainFormValues& AValues, TTagEditorFrame& AFrame);

    // The twelve default columns with captions from the column texts.
    static void CreateDefaultColumns(TTagEditorFrame& AFrame);
    // The captions of the default columns the grid holds, from the active language: a stored
    // layout keeps the captions of the language it was saved in.
    static void CaptionDefaultColumns(TTagEditorFrame& AFrame);
    // From AFilename (default: the per-user "vlk-columns.dat"); a missing file gives the
    // defaults, an unreadable one is kept as "<name>.bad" and gives the defaults too. The
    // default columns of a stored layout take their captions from the active language.
    static void LoadColumnLayout(TTagEditorFrame& AFrame, const QString& AFilename = {});
    // Writes beside the file and renames; false (and logged) when that failed.
    static bool SaveColumnLayout(const TTagEditorFrame& AFrame, const QString& AFilename = {});
};
