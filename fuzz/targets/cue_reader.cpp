// A CUE sheet read beside a short WAV file: once with that file chosen as the audio, once finding
// the audio the sheet names, so that both the parse and the item building see every input.
#include "engine/CUEFileReader.h"
#include "fuzz/FuzzSupport.h"

#include <QFile>

namespace {

// 240 s of mono silence at 1000 Hz: long enough for the seeds' track times, small to write.
QByteArray silentWav()
{
    constexpr quint32 rate = 1000, seconds = 240, dataBytes = rate * seconds * 2;
    QByteArray wav;
    auto put32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&wav](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
    wav.append("RIFF");
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    wav.append(QByteArray(dataBytes, '\0'));
    return wav;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads everything a reader offers, as the main window does.
void use(const TCUEFileReader& reader)
{
    volatile double sink = reader.MainArtist().size() + reader.MainTitle().size()
        + reader.MainFilename().size() + reader.Warnings().join(QString()).size();
    for (const auto& item : reader.CUEItems())
        sink = sink + item->Artist.size() + item->Title.size() + item->Offset + item->SongLength;
}

} // namespace

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    static const QString source = [] {
        const QString path = fuzz::scratchPath(QStringLiteral("source.wav"));
        writeFile(path, silentWav());
        return path;
    }();
    const QString sheet = fuzz::scratchPath(QStringLiteral("input.cue"));
    if (!writeFile(sheet, fuzz::bytesOf(data, size)))
        return 0;
    fuzz::tolerate([&] { use(*TCUEFileReader::CreateWithFilename(sheet, source)); });
    fuzz::tolerate([&] { use(*TCUEFileReader::CreateWithFilename(sheet, QString())); });
    return 0;
}
