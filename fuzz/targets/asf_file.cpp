// The WMA analyser and the WMA tag over one file: the ASF header walk, the codec list and every
// attribute object. Both read by file name, so the input goes through a temporary file.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/asf/DRVAudioFileWMAFile.h"
#include "taglib/tags/wma/DRVAudioFileASFTag.h"

#include <QFile>
#include <QTemporaryFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return 0;
    MemoryStream stream(bytes);
    TDRVAudioFileWMAFile analyser;
    fuzz::tolerate([&] { analyser.LoadFromStream(stream, file.fileName(), 0); });
    fuzz::exerciseFile(analyser);
    TDRVAudioFileASFTag tag;
    fuzz::tolerate([&] { tag.LoadFromStream(nullptr, file.fileName(), 0, TSeekOrigin::soCurrent); });
    fuzz::exerciseTag(tag);
    return 0;
}
