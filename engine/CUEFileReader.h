#pragma once

#include "foundation/VLKException.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// One track read from a CUE sheet; times in seconds from the start of the audio.
class TCUEItem {
public:
    QString Artist;
    QString Title;
    double SongLength = 0;
    double Offset = 0;
    // The reader leaves both 0.
    int CurrentCD = 0;
    int TotalCDs = 0;
};

// A sheet that cannot be read, or a file that is no CUE sheet.
class ECUEFileError : public EVLKException {
public:
    using EVLKException::EVLKException;
    const char* className() const noexcept override { return "ECUEFileError"; }
};

// Reads a CUE sheet: the audio file it points to, the album title and artist, and one item per
// track. It is tolerant: what it cannot use is passed over and said in Warnings, so that one bad
// line costs at most its own track.
class TCUEFileReader {
public:
    // CreateWithFilename. ASourceFile, when not empty, is the audio used in place of the one the
    // sheet names (its length ends the last track). Throws ECUEFileError.
    static std::unique_ptr<TCUEFileReader> CreateWithFilename(
        const QString& AFilename, const QString& ASourceFile);
    // As CreateWithFilename for a sheet held in memory: ABytes are what the file AFilename would
    // hold (the name still places the audio the sheet names and stands in messages), and the
    // audio's length in seconds is known, so that no audio is opened. Throws ECUEFileError.
    static std::unique_ptr<TCUEFileReader> CreateFromBytes(
        const QByteArray& ABytes, const QString& AFilename, const QString& ASourceFile, double AAudioLength);
    // The audio file the sheet names, found as ReadCUEFile finds it; the audio itself is not read.
    static QString GetSourceFilename(const QString& AFilename);

    TCUEFileReader(const TCUEFileReader&) = delete;
    TCUEFileReader& operator=(const TCUEFileReader&) = delete;

    // Replaces everything read before. With ASkipParse only the sheet's own values are read, and
    // no items are made.
    void ReadCUEFile(const QString& AFilename, const QString& ASourceFile, bool ASkipParse);

    const std::vector<std::unique_ptr<TCUEItem>>& CUEItems() const { return FCUEList; }
    const QString& MainArtist() const { return FMainArtist; }
    const QString& MainTitle() const { return FMainTitle; }
    // The audio file as found; when it was not found, as the sheet names it, in the sheet's folder.
    const QString& MainFilename() const { return FMainFilename; }
    // What the last read passed over or guessed, one sentence each.
    const QStringList& Warnings() const { return FWarnings; }
    // The sheet's tracks the last read left out, one "Track 03: why" each, for the user; the
    // same are among the Warnings.
    const QStringList& LeftOutTracks() const { return FLeftOutTracks; }

private:
    TCUEFileReader() = default;
    // ReadCUEFile with the sheet's bytes (when ABytes is set) and the audio's length given.
    void Read(const QString& AFilename, const QString& ASourceFile, bool ASkipParse, const QByteArray* ABytes,
        std::optional<double> AAudioLength);

    std::vector<std::unique_ptr<TCUEItem>> FCUEList;
    QString FMainArtist;
    QString FMainTitle;
    QString FMainFilename;
    QStringList FWarnings;
    QStringList FLeftOutTracks;
};
