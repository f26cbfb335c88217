// An ASF (WMA) file: the analyser's header objects and stream properties, then the attributes of
// the content description, extended content description and metadata objects, which the analyser
// reads from its stream and the tag by file name.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/asf/DRVAudioFileWMAFile.h"
#include "taglib/tags/wma/DRVAudioFileASFTag.h"

#include <QFile>

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchPath(QStringLiteral("input.wma"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAudioFileWMAFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, path, 0); });
    fuzz::exerciseFile(file);

    TDRVAudioFileASFTag tag;
    fuzz::tolerate([&] { tag.LoadFromStream(nullptr, path, 0, TSeekOrigin::soBeginning); });
    fuzz::exerciseTag(tag);

    // The facade's way: the tag takes the attributes the analyser read.
    TDRVAudioFileASFTag shared;
    fuzz::tolerate([&] { shared.LoadFromAttributes(file.WMAManager()); });
    fuzz::exerciseTag(shared);
    return 0;
}
