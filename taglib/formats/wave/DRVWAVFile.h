#pragma once

#include <QList>

#include "taglib/model/DRVAbstractFile.h"

#include <QByteArray>
#include <QString>

class TDRVWavTag;

// The first 16 bytes of a "fmt " chunk.
struct TWaveFmtHeader {
    quint16 CompressionCode = 0;
    quint16 NumberOfChannels = 0;
    qint32 SampleRate = 0;
    qint32 AverageBytesPerSecond = 0;
    quint16 BlockAlign = 0;
    quint16 SignificantBytesperSample = 0; // bits per sample, whatever the name says
};

// The stream analyser of RIFF/WAVE files. It reads the format chunk and finds the "INFO" list
// (the file's tag), and saves a file with a new "INFO" list or without one.
class TDRVWAVFile : public TDRVAbstractFile {
public:
    // Where the sub-chunks of the first "INFO" list begin (just after "INFO"); 0 when none.
    qint64 LISTPosition = 0;
    // That "LIST" chunk's size field.
    quint32 LISTSize = 0;
    // The INFO lists behind the first, as LISTPosition and LISTSize give it; at most
    // MaxLaterLISTs. A field the first list lacks is read from them.
    QList<std::pair<qint64, quint32>> LaterLISTs;
    static constexpr int MaxLaterLISTs = 16;

    const TWaveFmtHeader& FormatHeader() const { return FFormat; }
    quint32 RIFFSize() const { return FRIFFSize; }
    // Whether the last load met a RIFF/WAVE header.
    bool Valid() const { return FValid; }

    // Reads the RIFF header at the start of the stream, then the chunks to the end of the stream,
    // whatever the RIFF size says, up to a chunk that runs past the end (read as far as it goes)
    // or bytes too few for a chunk; the journal says why the chunks ended early. AOffset goes to
    // the base only.
    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return false; }
    QString GetFileType() const override { return QStringLiteral("WAV"); }

    // Saves AWAVTag as the file's "INFO" list; later "INFO" lists are left out. An ID3 chunk
    // ("ID3 " or "id3 ", an ID3v2 tag that other players show) takes AID3v2 and is left out when
    // AID3v2 is empty, so that no tag in the file contradicts the saved one; none is added to a
    // file without one.
    // A whole file (its RIFF size its length) is saved in place, the audio never written: the new
    // tag chunks go behind the audio (into "JUNK" filler a save left there, or behind the end of
    // the file), one write inside one sector switches readers to them, and the old ones become
    // filler with nothing of them left; filler that ends the file is cut off, and tags that went
    // behind the end move into the room in front of them where it suffices. A list in front of the
    // audio (or of another chunk) becomes filler where it is. A save that fails before its switch
    // leaves the file as it was, appended bytes cut off again; the error says what is left where
    // that cannot be done. Any other file (damaged, more than one tag chunk in front of its audio,
    // no switch inside one sector, not to be opened for writing) is rewritten: the first list and
    // ID3 chunk are replaced where they are (a list is added at the end), filler behind the audio
    // is left out, and the RIFF size is written anew. Damage behind the audio that a save which failed part way leaves (a tag
    // chunk cut short or with a lying size, the remains of a longer tag, bytes too few for a chunk)
    // is left out by that rewrite, and the journal says so; a file whose audio's range is not
    // certain (the data chunk cut short, damage in front of it, a RIFF size ending before it, a
    // damaged chunk of another kind right behind it) is refused untouched. Raises EVLKException
    // "Error writing WAV file" on any failure. With AModifyTime false the file keeps its
    // modification time.
    static void SaveTag(
        const QString& AFilename, TDRVWavTag& AWAVTag, bool AModifyTime, const QByteArray& AID3v2 = QByteArray());
    // Rewrites the file as SaveTag's rewrite does, leaving every "INFO" list and every ID3 chunk out.
    static void DeleteTag(const QString& AFilename, bool AModifyTime);

private:
    TWaveFmtHeader FFormat;
    quint32 FRIFFSize = 0;
    bool FValid = false;
};
