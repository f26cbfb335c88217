// A CUE sheet read in memory, once with a short WAV file chosen as the audio, once finding the
// audio the sheet names, so that both the parse and the item building see every input. The audio's
// length is given: opening the audio would cost more than everything else together.
#include "engine/CUEFileReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Long enough for the seeds' track times.
constexpr double AudioSeconds = 240;

// Reads everything a reader offers, as the main window does.
void use(const TCUEFileReader& reader)
{
    volatile double sink = reader.MainArtist().size() + reader.MainTitle().size()
        + reader.MainFilename().size() + reader.Warnings().join(QString()).size()
        + reader.LeftOutTracks().join(QString()).size();
    for (const auto& item : reader.CUEItems())
        sink = sink + item->Artist.size() + item->Title.size() + item->Offset + item->SongLength;
}

} // namespace

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    // The sheets name "source.wav" beside them; only its existence matters.
    static const QString source = [] {
        const QString path = fuzz::scratchPath(QStringLiteral("source.wav"));
        fuzz::writeAll(path, QByteArrayLiteral("RIFF"));
        return path;
    }();
    static const QString sheet = fuzz::scratchPath(QStringLiteral("input.cue"));
    const QByteArray bytes = fuzz::bytesOf(data, size);
    fuzz::tolerate([&] { use(*TCUEFileReader::CreateFromBytes(bytes, sheet, source, AudioSeconds)); });
    fuzz::tolerate([&] { use(*TCUEFileReader::CreateFromBytes(bytes, sheet, QString(), AudioSeconds)); });
    return 0;
}
