// The MP4 atom tree walk with its chunk offset tables, then the tag of the "meta" atom it found,
// as the facade reads an MP4 file.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/mp4/M4AFile.h"
#include "taglib/tags/mp4/M4ATag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TM4AFile file;
    file.LoadSTCO = true;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), 0); });
    fuzz::exerciseFile(file);
    for (int i = 0; i < file.ChunkOffsetAtomCount(); ++i) {
        TM4ASTCOAtom* table = file.GetChunkOffsetAtom(i);
        for (int e = 0; e < table->EntryCount(); ++e)
            (void)table->GetChunkOffset(e)->Offset;
    }
    (void)file.MOOVAtomAppearsAfterMDATAtom();
    if (TM4AAtom* meta = file.FindAtomByName(QStringLiteral("meta"))) {
        TM4ATag tag;
        fuzz::tolerate([&] {
            tag.LoadFromStream(&stream, QString(), meta->Offset + meta->HeaderSize, TSeekOrigin::soBeginning);
        });
        fuzz::exerciseTag(tag);
    }
    return 0;
}
