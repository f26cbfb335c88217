#pragma once

#include "foundation/VLKException.h"
#include "taglib/model/M4AAtoms.h"
#include "taglib/model/DRVAbstractFile.h"
#include "taglib/model/Stream.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// Raised when the atom walk of an MP4 file fails.
class EM4AFile : public EVLKException {
public:
    using EVLKException::EVLKException;
    const char* className() const noexcept override { return "EM4AFile"; }
};

// The stream analyser of MP4 containers (.m4a, .m4b, .mp4, .m4p) and the atom-level toolbox of
// the MP4 tag writer. The atoms of the top level and of the container atoms stand in one flat
// list in file order, each knowing its parent; the contents of all other atoms are skipped.
class TM4AFile : public TDRVAbstractFile {
public:
    // Guards against hostile files: a walk never records more atoms than this, nor descends
    // deeper than this.
    static constexpr int MaxAtomCount = 100000;
    static constexpr int MaxAtomDepth = 16;

    TM4AFile();
    ~TM4AFile() override;

    // Read the chunk offset tables during the load.
    bool LoadSTCO = false;

    int AtomCount() const { return int(FAtoms.size()); }
    // nullptr outside the list.
    TM4AAtom* GetAtom(int Index) const;

    // The first chunk offset table of the file (an empty one when LoadSTCO was not set or the
    // file has none).
    TM4ASTCOAtom* STCOAtom() const;
    // Every chunk offset table ("stco" and "co64") of every track in file order: a writer that
    // moves the media data must shift them all.
    int ChunkOffsetAtomCount() const { return int(FChunkOffsetAtoms.size()); }
    TM4ASTCOAtom* GetChunkOffsetAtom(int Index) const;

    // The movie header and sample description the stream properties came from.
    const TM4AMVHDAtom& MVHDAtom() const { return *FMVHDAtom; }
    const TM4ASTSDAtom& STSDAtom() const { return *FSTSDAtom; }

    // Walks the atoms from position 0 (AOffset is not used) and sets the stream properties.
    // Raises EM4AFile "Could not read file "%s"" when the walk fails; malformed sizes end the
    // walk quietly with what was read so far.
    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override;
    QString GetFileType() const override { return QStringLiteral("M4A"); }

    // Lookups answer nullptr instead of failing.
    TM4AAtom* FindAtomByName(const QString& AName) const;
    TM4AAtom* ParentAtom(const TM4AAtom* AAtom) const;
    TM4AAtom* FirstChildAtom(const TM4AAtom* AAtom) const;
    // The movie's own tag: the meta atom in the top-level moov/udta, never one that belongs to a
    // track, nor the key-indexed meta that phones put straight into moov.
    TM4AAtom* MovieMetaAtom() const;
    // Takes over the free atom that opens "udta" as the place of a new "meta" atom: renames it
    // in the list (the file is not touched) and answers it; nullptr when there is none.
    TM4AAtom* CreateMETAAtom();
    // Overwrites the atom's type with "free" and its body with zeros; the list is unchanged.
    void ConvertAtomToFree(const TM4AAtom* Atom, Stream& AStream) const;
    // True when the last "mdat" comes before the last "moov" in the list.
    bool MOOVAtomAppearsAfterMDATAtom() const;

private:
    enum class WalkStep { Continue, EndWalk };

    // Whether the size of a header just read is usable inside its parent (or, at the top level,
    // at all); a size 0 at the top level becomes the rest of the file.
    bool CheckSize(TM4AAtom& AAtom, qint64 AParentEnd, bool ATopLevel) const;
    TM4AAtom* AddAtom(std::unique_ptr<TM4AAtom> AAtom, const TM4AAtom* AParent);
    // Records the atom, reads the children of a container and leaves the stream after the atom.
    WalkStep WalkAtom(Stream& AStream, std::unique_ptr<TM4AAtom> AAtom, const TM4AAtom* AParent, int ADepth);
    WalkStep ReadChildren(Stream& AStream, const TM4AAtom* AParent, int ADepth);
    void ComputeStreamProperties(Stream& AStream);
    // The first sample description of a sound track, else the first one of any track.
    const TM4AAtom* SoundSampleDescription(Stream& AStream) const;
    QByteArray HandlerTypeOfTrack(Stream& AStream, const TM4AAtom* AAtom) const;
    void LoadChunkOffsetTables(Stream& AStream);

    std::vector<std::unique_ptr<TM4AAtom>> FAtoms;
    std::vector<std::unique_ptr<TM4ASTCOAtom>> FChunkOffsetAtoms;
    std::unique_ptr<TM4ASTCOAtom> FEmptySTCOAtom;
    std::unique_ptr<TM4AMVHDAtom> FMVHDAtom;
    std::unique_ptr<TM4ASTSDAtom> FSTSDAtom;
};
