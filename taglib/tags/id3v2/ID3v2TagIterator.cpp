/*
 * Keeps per-frame-ID lists of pointers into the tag's frame list (FSourceList) and answers lookups
 * over them. The side lists own no frames. A new picture goes into both its side list and
 * FSourceList, which takes ownership. RemoveFrameLinks must run before a frame leaves FSourceList,
 * and UpdateFieldLinks rebuilds the seven typed lists from it after other changes. Each lookup
 * walks one side list in order and returns the first match.
 */
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include "taglib/model/TagFieldList.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"

#include <memory>

TID3v2TagIterator::TID3v2TagIterator(TagFieldList* AList) : TAbstractTagIterator(AList) { }

TDRVID3v2TXXXWXXXField* TID3v2TagIterator::FindTXXXFrame(const QString& ADescription) const
{
    // Case is ignored by comparing upper-cased copies, so "isrc" finds a TXXX described "ISRC".
    for (TDRVID3v2TXXXWXXXField* frame : FTXXXList) {
        if (frame->Description().toUpper() == ADescription.toUpper())
            return frame;
    }
    return nullptr;
}

TDRVID3v2TXXXWXXXField* TID3v2TagIterator::FindWXXXFrame(const QString& ADescription) const
{
    for (TDRVID3v2TXXXWXXXField* frame : FWXXXList) {
        if (frame->Description().toUpper() == ADescription.toUpper())
            return frame;
    }
    return nullptr;
}

TDRVID3v2UFIDField* TID3v2TagIterator::FindUFIDFrame(const QString& ADescription) const
{
    // Matches the owner identifier of each UFID frame, which is what the description argument is
    // compared with.
    for (TDRVID3v2UFIDField* frame : FUFIDList) {
        if (frame->OwnerID().toUpper() == ADescription.toUpper())
            return frame;
    }
    return nullptr;
}

TDRVID3v2CommentField* TID3v2TagIterator::FindCOMMFrame(const QString& ADescription) const
{
    for (TDRVID3v2CommentField* frame : FCOMMList) {
        if (frame->Description().compare(ADescription, Qt::CaseInsensitive) == 0)
            return frame;
    }
    return nullptr;
}

TDRVID3v2POPMField* TID3v2TagIterator::FindPOPMFrame(const QString& AName) const
{
    for (TDRVID3v2POPMField* frame : FPOPMList) {
        if (frame->EMail().compare(AName, Qt::CaseInsensitive) == 0)
            return frame;
    }
    return nullptr;
}

// Only the picture type counts, so of two front covers (type 3) with different descriptions the
// earlier one's index is returned.
int TID3v2TagIterator::FindAPICIndexForType(int AType) const
{
    for (int i = 0; i < FAPICList.size(); ++i) {
        if (FAPICList.at(i)->PictureType() == AType)
            return i;
    }
    return -1;
}

int TID3v2TagIterator::FindAPICIndexByTypeAndDescription(int AType, const QString& ADescription) const
{
    for (int i = 0; i < FAPICList.size(); ++i) {
        const TDRVID3v2AttachedPictureField* picture = FAPICList.at(i);
        if (picture->PictureType() == AType && picture->Description().compare(ADescription, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TID3v2TagIterator::AddPictureFromFile(const QString& AFilename, quint8 AType, const QString& ADescription)
{
    // An existing picture of this type is reloaded in place; ADescription is then ignored and the
    // frame keeps its own description.
    const int index = FindAPICIndexForType(AType);
    if (index >= 0) {
        FAPICList.at(index)->LoadPictureFromFile(AFilename);
        return;
    }
    // Until release hands the picture to FSourceList, the unique_ptr deletes it should a step
    // before leave by exception.
    auto picture = std::make_unique<TDRVID3v2AttachedPictureField>(QStringLiteral("APIC"), true);
    picture->SetDescription(ADescription);
    picture->SetPictureType(AType);
    picture->LoadPictureFromFile(AFilename);
    // The side list gets the raw pointer first; FSourceList then takes ownership, so both refer to
    // the same frame.
    FAPICList.append(picture.get());
    FSourceList->add(picture.release());
}

void TID3v2TagIterator::AddAPICFrontFromFile(const QString& AFilename)
{
    AddPictureFromFile(AFilename, 3, QStringLiteral("Autocreated"));
}

void TID3v2TagIterator::AddAPICArtistFromFile(const QString& AFilename, const QString& AArtist)
{
    // An empty artist name falls back to "Autocreated" as the description of a new picture.
    AddPictureFromFile(AFilename, 8, AArtist.isEmpty() ? QStringLiteral("Autocreated") : AArtist);
}

void TID3v2TagIterator::ClearAll()
{
    // Only pointers are dropped; the frames stay in FSourceList, so lookups find nothing until
    // UpdateFieldLinks or the loader refills the lists.
    FAENCList.clear();
    FAPICList.clear();
    FASPIList.clear();
    FCOMMList.clear();
    FCOMRList.clear();
    FENCRList.clear();
    FEQU2List.clear();
    FGEOBList.clear();
    FGRIDList.clear();
    FLINKList.clear();
    FPRIVList.clear();
    FPOPMList.clear();
    FSEEKList.clear();
    FSIGNList.clear();
    FSYLTList.clear();
    FUFIDList.clear();
    FUSERList.clear();
    FTXXXList.clear();
    FUSLTList.clear();
    FWXXXList.clear();
}

namespace {

template <typename T>
void removeFrom(QList<T*>& list, const TDRVAbstractTagField* frame)
{
    // Comparing as base pointers lets one template serve every typed list; removeIf drops each
    // entry at that address, duplicates included.
    list.removeIf([frame](T* entry) { return static_cast<const TDRVAbstractTagField*>(entry) == frame; });
}

} // namespace

void TID3v2TagIterator::RemoveFrameLinks(const TDRVAbstractTagField* AFrame)
{
    removeFrom(FAENCList, AFrame);
    removeFrom(FAPICList, AFrame);
    removeFrom(FASPIList, AFrame);
    removeFrom(FCOMMList, AFrame);
    removeFrom(FCOMRList, AFrame);
    removeFrom(FENCRList, AFrame);
    removeFrom(FEQU2List, AFrame);
    removeFrom(FGEOBList, AFrame);
    removeFrom(FGRIDList, AFrame);
    removeFrom(FLINKList, AFrame);
    removeFrom(FPRIVList, AFrame);
    removeFrom(FPOPMList, AFrame);
    removeFrom(FSEEKList, AFrame);
    removeFrom(FSIGNList, AFrame);
    removeFrom(FSYLTList, AFrame);
    removeFrom(FUFIDList, AFrame);
    removeFrom(FUSERList, AFrame);
    removeFrom(FTXXXList, AFrame);
    removeFrom(FUSLTList, AFrame);
    removeFrom(FWXXXList, AFrame);
}

void TID3v2TagIterator::UpdateFieldLinks()
{
    // Only these seven lists are rebuilt; the others keep whatever the loader put in them.
    FAPICList.clear();
    FCOMMList.clear();
    FTXXXList.clear();
    FUSLTList.clear();
    FWXXXList.clear();
    FPOPMList.clear();
    FUFIDList.clear();
    for (TDRVAbstractTagField* field : *FSourceList) {
        // Each field goes to the first list whose type it matches by dynamic_cast, so the order of
        // these tests decides where a field matching several types lands.
        if (auto* picture = dynamic_cast<TDRVID3v2AttachedPictureField*>(field)) {
            FAPICList.append(picture);
        } else if (auto* ufid = dynamic_cast<TDRVID3v2UFIDField*>(field)) {
            FUFIDList.append(ufid);
        } else if (auto* popm = dynamic_cast<TDRVID3v2POPMField*>(field)) {
            FPOPMList.append(popm);
        } else if (auto* comment = dynamic_cast<TDRVID3v2CommentField*>(field)) {
            FCOMMList.append(comment);
        } else if (auto* userText = dynamic_cast<TDRVID3v2TXXXWXXXField*>(field)) {
            // TXXX and WXXX share a class and are told apart by key; a field of that class with
            // any other key goes to neither list.
            if (userText->Key() == QLatin1String("TXXX"))
                FTXXXList.append(userText);
            else if (userText->Key() == QLatin1String("WXXX"))
                FWXXXList.append(userText);
        } else if (auto* lyrics = dynamic_cast<TDRVID3v2USLTField*>(field)) {
            FUSLTList.append(lyrics);
        }
    }
}

int TID3v2TagIterator::GetNumberOfNativeComments() const
{
    int count = 0;
    // Counts over the COMM side list, so the answer is current only once UpdateFieldLinks or the
    // loader has filled it.
    for (const TDRVID3v2CommentField* comment : FCOMMList) {
        if (comment->IsNative())
            ++count;
    }
    return count;
}
