#pragma once

#include "taglib/model/AbstractTagIterator.h"

#include <QList>
#include <QString>

class TDRVAbstractTagField;
class TDRVID3v2AttachedPictureField;
class TDRVID3v2CommentField;
class TDRVID3v2POPMField;
class TDRVID3v2TXXXWXXXField;
class TDRVID3v2UFIDField;
class TDRVID3v2USLTField;

// Walks the frame list of one ID3v2 tag and keeps, beside it, one list per frame ID that may occur
// more than once, so that a TXXX of a given description or the front cover is found without a walk.
// The side lists only refer to frames of the tag's list: whoever adds or removes frames there calls
// UpdateFieldLinks before the next lookup.
class TID3v2TagIterator : public TAbstractTagIterator {
public:
    // CreateWithContainer.
    explicit TID3v2TagIterator(TagFieldList* AList);

#define VLK_ID3V2_SIDE_LIST(ID, TYPE)                                                                            \
    void Add##ID##Frame(TYPE* AFrame) { F##ID##List.append(AFrame); }                                            \
    int ID##Count() const { return int(F##ID##List.size()); }

    VLK_ID3V2_SIDE_LIST(AENC, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(APIC, TDRVID3v2AttachedPictureField)
    VLK_ID3V2_SIDE_LIST(ASPI, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(COMM, TDRVID3v2CommentField)
    VLK_ID3V2_SIDE_LIST(COMR, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(ENCR, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(EQU2, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(GEOB, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(GRID, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(LINK, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(PRIV, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(POPM, TDRVID3v2POPMField)
    VLK_ID3V2_SIDE_LIST(SEEK, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(SIGN, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(SYLT, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(UFID, TDRVID3v2UFIDField)
    VLK_ID3V2_SIDE_LIST(USER, TDRVAbstractTagField)
    VLK_ID3V2_SIDE_LIST(TXXX, TDRVID3v2TXXXWXXXField)
    VLK_ID3V2_SIDE_LIST(USLT, TDRVID3v2USLTField)
    VLK_ID3V2_SIDE_LIST(WXXX, TDRVID3v2TXXXWXXXField)
#undef VLK_ID3V2_SIDE_LIST

    // The frame at an index of a side list; nullptr outside it.
    TDRVID3v2AttachedPictureField* GetAPIC(int AIndex) const { return FAPICList.value(AIndex); }
    TDRVID3v2CommentField* GetCOMM(int AIndex) const { return FCOMMList.value(AIndex); }
    TDRVID3v2TXXXWXXXField* GetTXXX(int AIndex) const { return FTXXXList.value(AIndex); }
    TDRVID3v2TXXXWXXXField* GetWXXX(int AIndex) const { return FWXXXList.value(AIndex); }
    TDRVID3v2UFIDField* GetUFID(int AIndex) const { return FUFIDList.value(AIndex); }
    TDRVID3v2POPMField* GetPOPM(int AIndex) const { return FPOPMList.value(AIndex); }
    TDRVID3v2USLTField* GetUSLT(int AIndex) const { return FUSLTList.value(AIndex); }

    // Each answers the first match in tag order; nullptr or -1 when none. Descriptions and owners
    // compare ignoring case.
    TDRVID3v2TXXXWXXXField* FindTXXXFrame(const QString& ADescription) const;
    TDRVID3v2TXXXWXXXField* FindWXXXFrame(const QString& ADescription) const;
    TDRVID3v2UFIDField* FindUFIDFrame(const QString& ADescription) const;
    TDRVID3v2CommentField* FindCOMMFrame(const QString& ADescription) const;
    TDRVID3v2POPMField* FindPOPMFrame(const QString& AName) const;
    int FindAPICIndexForType(int AType) const;
    int FindAPICIndexByTypeAndDescription(int AType, const QString& ADescription) const;

    // Reloads the first front cover (type 3) from the file, or adds one described "Autocreated".
    void AddAPICFrontFromFile(const QString& AFilename);
    // The same for the artist picture (type 8); a new one is described with the artist.
    void AddAPICArtistFromFile(const QString& AFilename, const QString& AArtist);

    void ClearAll();
    // Forgets a frame that is about to leave the tag, in every side list, the loader's included.
    void RemoveFrameLinks(const TDRVAbstractTagField* AFrame);
    // Rebuilds the picture, comment, TXXX, USLT, WXXX, POPM and UFID lists from the frame list; the
    // other lists are only filled by the loader.
    void UpdateFieldLinks();

    // Comments the user wrote, as opposed to other programs' private values.
    int GetNumberOfNativeComments() const;
    int NumberOfNativeComments() const { return GetNumberOfNativeComments(); }

    // The frames were read from a 2.3 tag and converted (TYER, TORY, IPLS).
    bool ContainsConvertedID3v23Tags() const { return FContainsConvertedID3v23Tags; }
    void SetContainsConvertedID3v23Tags(bool AValue) { FContainsConvertedID3v23Tags = AValue; }

private:
    void AddPictureFromFile(const QString& AFilename, quint8 AType, const QString& ADescription);

    QList<TDRVAbstractTagField*> FAENCList;
    QList<TDRVID3v2AttachedPictureField*> FAPICList;
    QList<TDRVAbstractTagField*> FASPIList;
    QList<TDRVID3v2CommentField*> FCOMMList;
    QList<TDRVAbstractTagField*> FCOMRList;
    QList<TDRVAbstractTagField*> FENCRList;
    QList<TDRVAbstractTagField*> FEQU2List;
    QList<TDRVAbstractTagField*> FGEOBList;
    QList<TDRVAbstractTagField*> FGRIDList;
    QList<TDRVAbstractTagField*> FLINKList;
    QList<TDRVAbstractTagField*> FPRIVList;
    QList<TDRVID3v2POPMField*> FPOPMList;
    QList<TDRVAbstractTagField*> FSEEKList;
    QList<TDRVAbstractTagField*> FSIGNList;
    QList<TDRVAbstractTagField*> FSYLTList;
    QList<TDRVID3v2UFIDField*> FUFIDList;
    QList<TDRVAbstractTagField*> FUSERList;
    QList<TDRVID3v2TXXXWXXXField*> FTXXXList;
    QList<TDRVID3v2USLTField*> FUSLTList;
    QList<TDRVID3v2TXXXWXXXField*> FWXXXList;
    bool FContainsConvertedID3v23Tags = false;
};
