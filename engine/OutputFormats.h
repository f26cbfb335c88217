#pragma once

// One entry per output format: everything the program knows about a format is read from here
// (the main window's list and labels, the encoder's arguments, the finishing steps, the split).

#include "engine/EncoderUnitTypesUnit.h"

#include <QString>
#include <QStringList>

#include <span>

// The formats that have a ReplayGain tool.
enum class TReplayGainFormat { MP3, FLAC, Ogg, WavPack };

// A format's ReplayGain step as its settings record asks for it.
struct TReplayGainRequest {
    bool Use = false;
    QString ToolPath;     // as configured; empty: the entry's tool, looked up like the encoders
    bool TrackGain = true;
};

struct TOutputFormat {
    TEncoderMode Mode;
    // The main window's list item; also the format's name in its settings texts.
    const char* Name;
    const char* Extension;
    // The encoder program run with WAV on its standard input; empty: encoded by the audio engine.
    const char* Program;
    // Empty when the format has no ReplayGain step.
    const char* GainTool;
    TReplayGainFormat GainFormat; // read only when GainTool is set
    // Lossless: a track decodes to exactly the source's PCM, at its bit depth.
    bool KeepsSourceDepth;
    // The stream analyser can check the output after a split.
    bool Analysable;
    // The encoder program as the settings record names it (may be empty).
    QString (*ConfiguredProgram)(const TEncodeParams& AParams);
    // The encoder's arguments after the program for one destination file, each its own item: no
    // quoting, so any character of a path reaches the program as it is. Custom options are split
    // like a command line, as the user typed them.
    QStringList (*Arguments)(const TEncodeParams& AParams, const QString& ADestination, int ASourceRate);
    // The one-line description the main window shows under the list.
    QString (*SettingsText)(const TEncodeParams& AParams);
    TReplayGainRequest (*ReplayGain)(const TEncodeParams& AParams);
    // The only sample rates the encoder takes; empty where it takes any.
    std::span<const int> AcceptedRates;
    // Frames at the output's rate that a decode of a whole track may lack, lost by the codec's own
    // framing at its ends; elsewhere a decode gives at least every frame the encoder was handed.
    int FramesLostAtEnds = 0;
};

// Every format, in the order of the main window's list.
std::span<const TOutputFormat> OutputFormats();
// The entry of a mode; null for emUnknown.
const TOutputFormat* OutputFormat(TEncoderMode AMode);
// The entry at a list index; null outside the list.
const TOutputFormat* OutputFormatAt(int AIndex);
// The list index of a mode; -1 for emUnknown.
int OutputFormatIndex(TEncoderMode AMode);

// The program and arguments of the encoder for one destination; empty for formats the audio
// engine encodes itself. The program is the configured one, else the entry's as found in the
// encoders folder or on the search path.
QStringList EncoderCommand(const TEncodeParams& AParams, const QString& ADestination, int ASourceRate);
