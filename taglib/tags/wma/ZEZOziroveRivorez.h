#pragma once

#include <QString>

#include <memory>
#include <vector>

class Stream;

class TDRVID3v2AttachedPictureField;
class TDRVID3v2TXXXWXXXField;

// One WMA attribute as the tag library sees it. DataType uses the Windows Media numbering:
// 0 DWORD, 1 string, 2 binary, 3 Boolean, 4 QWORD, 5 WORD (6 GUID is listed but not interpreted).
class TWMAAttributeInternal {
public:
    TWMAAttributeInternal();
    ~TWMAAttributeInternal();
    TWMAAttributeInternal(const TWMAAttributeInternal&) = delete;
    TWMAAttributeInternal& operator=(const TWMAAttributeInternal&) = delete;

    int DataType = 1;
    QString Name;
    QString StringContent;
    bool BooleanContent = false;
    int IntegerContent = 0;
    // The low 32 bits of a QWORD value.
    quint32 QWordContent = 0;
    // The picture of a "WM/Picture" attribute, the description and text of a "WM/Text" attribute;
    // empty frames otherwise.
    std::unique_ptr<TDRVID3v2AttachedPictureField> APIC;
    std::unique_ptr<TDRVID3v2TXXXWXXXField> TXXX;
};

// The WMA attributes of one file: read from the file, changed by the tag writers (texts by name,
// pictures from ID3v2 picture frames) and written back. The ASF header work is done by
// AsfAttributeFile; pictures travel between the two in memory.
class TZEZOziroveRivorez {
public:
    TZEZOziroveRivorez();
    ~TZEZOziroveRivorez();
    TZEZOziroveRivorez(const TZEZOziroveRivorez&) = delete;
    TZEZOziroveRivorez& operator=(const TZEZOziroveRivorez&) = delete;

    int AttributeCount() const { return int(FAttributeList.size()); }
    // Attributes whose picture frame holds a picture.
    int PictureCount() const;
    // Whether the last ReadFile met a file it could not read.
    bool ErrorDuringLoad() const { return FErrorDuringLoad; }

    // Replaces the list with the attributes of the file; false (with ErrorDuringLoad) when the
    // file cannot be read as an ASF file. ALog has no effect.
    bool ReadFile(const QString& AFilename, bool ALog = false);
    // The same from a stream already open on the file; AFilename only names it in messages.
    bool ReadStream(Stream& AStream, const QString& AFilename);
    // Writes the string attributes and the pictures of the list into the file, replacing those of
    // the same names; attributes of other types in the file stay as they are. A text that several
    // attributes of one name hold is written once. Raises EAsfFileError when the file cannot be
    // rewritten (it is then unchanged).
    void ApplyChanges(const QString& AFilename);
    // Removes every stored attribute of the file; the list is not involved.
    void ClearAllTags(const QString& AFilename);

    // nullptr outside the list.
    TWMAAttributeInternal* GetAttribute(int AIndex) const;
    // The first attribute of the name, ignoring case; nullptr when none.
    TWMAAttributeInternal* GetAttributeByName(const QString& AName) const;
    bool AttributeExists(const QString& AName) const { return GetAttributeByName(AName) != nullptr; }
    bool AnyTags() const { return AttributeCount() > 0; }

    // Sets the text of the first attribute of the name, or appends a string attribute.
    void AddStringAttribute(const QString& AName, const QString& AContent);
    // Sets the text of every attribute of the name (an empty AContent with APreserve changes
    // nothing), or adds one when there is none.
    void UpdateItem(const QString& AName, const QString& AContent, bool APreserve);
    void RemoveAttribute(const QString& AName);
    void ClearAPIC();
    void AddPictureFromAPIC(const TDRVID3v2AttachedPictureField& APIC);

    int GetFirstPictureIndex() const { return FFirstPicture; }
    int GetFirstTXXXIndex() const { return FFirstTXXX; }
    // The next index after AIndex whose picture frame holds a picture (text frame exists); -1 when none.
    int GetNextPictureIndex(int AIndex) const;
    int GetNextTXXXIndex(int AIndex) const;

private:
    int FFirstPicture = -1;
    int FFirstTXXX = -1;
    std::vector<std::unique_ptr<TWMAAttributeInternal>> FAttributeList;
    bool FErrorDuringLoad = false;
};
