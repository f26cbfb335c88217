/*
 * Reads the ASF attributes of a WMA file into a list of owned TWMAAttributeInternal records, lets
 * tag writers change them, and writes them back. ReadStream turns each stored attribute into a
 * record with fromFile, parses "WM/Picture" and "WM/Text" binary payloads into the record's
 * picture and user-text frames, and notes the first index of each. Edits go through
 * AddStringAttribute, UpdateItem, RemoveAttribute and AddPictureFromAPIC. ApplyChanges then
 * rereads the file, removes the names it is about to write, and adds the string texts and pictures
 * of the list again. Index results are positions in the list, and entries after an erased one move
 * down; FFirstPicture and FFirstTXXX are set only by ReadStream.
 */
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

#include "foundation/AnsiCodePage.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/wma/ASFAttributeFile.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// Lookups, removals and the WM/Track skip in ApplyChanges use this case-blind test, so "wm/author"
// and "WM/Author" are one name there; ReadStream's own tests for "WM/Picture" and "WM/Text"
// compare case-sensitively.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A record counts as a picture by the size its picture frame reports, not by its name. A record
// from AddPictureFromAPIC, which has no name, counts; a named "WM/Picture" record whose frame
// stayed empty does not.
bool holdsPicture(const TWMAAttributeInternal& AAttribute)
{
    return AAttribute.APIC->PictureSize() > 0;
}

// The name is trimmed, so a stored " WM/Picture " still matches the exact comparisons in
// ReadStream. A DWORD track number 3 becomes the string "3" with the string type, so ApplyChanges
// removes it and writes it back as a string attribute.
std::unique_ptr<TWMAAttributeInternal> fromFile(const AsfAttribute& AAttribute)
{
    auto attribute = std::make_unique<TWMAAttributeInternal>();
    attribute->Name = AAttribute.name.trimmed();
    if (sameName(attribute->Name, QStringLiteral("WM/TrackNumber"))
        && AAttribute.type == AsfDataType::DWord) {
        // Track numbers are handled as texts ("3/12") everywhere else.
        attribute->DataType = int(AsfDataType::String);
        attribute->StringContent = QString::number(AAttribute.number);
        return attribute;
    }
    attribute->DataType = int(AAttribute.type);
    attribute->StringContent = AAttribute.text();
    // Only a Boolean attribute with a nonzero number sets this; every other type leaves it false.
    attribute->BooleanContent = AAttribute.type == AsfDataType::Bool && AAttribute.number != 0;
    // The value goes through quint32 before int, so a DWORD of 0xFFFFFFFF is stored as -1.
    if (AAttribute.type == AsfDataType::DWord || AAttribute.type == AsfDataType::Word)
        attribute->IntegerContent = int(quint32(AAttribute.number));
    // For example, a QWORD of 0x100000005 is kept as 5.
    if (AAttribute.type == AsfDataType::QWord)
        attribute->QWordContent = quint32(AAttribute.number);
    return attribute;
}

} // namespace

// Every record gets both frames at once, so the code here dereferences APIC and TXXX without null
// checks, including for records that are neither pictures nor user texts.
TWMAAttributeInternal::TWMAAttributeInternal()
    : APIC(std::make_unique<TDRVID3v2AttachedPictureField>(QString(), false))
    , TXXX(std::make_unique<TDRVID3v2TXXXWXXXField>(QString(), false))
{
}

// The destructor is defaulted here, where both frame types are complete, because the header only
// forward-declares them and the unique_ptr members cannot destroy an incomplete type.
TWMAAttributeInternal::~TWMAAttributeInternal() = default;

TZEZOziroveRivorez::TZEZOziroveRivorez() = default;
TZEZOziroveRivorez::~TZEZOziroveRivorez() = default;

// Walks the whole list on each call, so the count follows every edit since the last read.
int TZEZOziroveRivorez::PictureCount() const
{
    return int(std::count_if(FAttributeList.begin(), FAttributeList.end(),
        [](const std::unique_ptr<TWMAAttributeInternal>& a) { return holdsPicture(*a); }));
}

// Opens the file read-only for the length of the call and hands the stream to ReadStream, which
// does all the work.
bool TZEZOziroveRivorez::ReadFile(const QString& AFilename, bool /*ALog*/)
{
    FileStream stream(AFilename, FileStream::Mode::Read);
    // A file that cannot be opened reads as a failed load, as one that is no ASF file does.
    return ReadStream(stream, AFilename);
}

// All state is reset before reading, so a failed read leaves an empty list, both first indices at
// -1 and ErrorDuringLoad set, not the previous file's attributes.
bool TZEZOziroveRivorez::ReadStream(Stream& AStream, const QString& AFilename)
{
    FAttributeList.clear();
    FFirstPicture = -1;
    FFirstTXXX = -1;
    FErrorDuringLoad = false;

    AsfAttributeFile file;
    // Only EAsfFileError is turned into a false result. Any other exception passes to the caller
    // with the list already cleared.
    try {
        file.read(AStream, AFilename);
    } catch (const EAsfFileError&) {
        FErrorDuringLoad = true;
        return false;
    }
    FAttributeList.reserve(std::size_t(file.attributes().size()));
    for (const AsfAttribute& stored : file.attributes()) {
        std::unique_ptr<TWMAAttributeInternal> attribute = fromFile(stored);
        // This is the position the record will take after push_back below, so FFirstPicture and
        // FFirstTXXX name the record itself.
        const int index = int(FAttributeList.size());
        if (attribute->Name == QLatin1String("WM/Picture")) {
            // The first "WM/Picture" index is noted even when its payload does not parse.
            // GetFirstPictureIndex can then point at a record that GetNextPictureIndex and
            // PictureCount skip.
            if (FFirstPicture < 0)
                FFirstPicture = index;
            AsfPicture picture;
            // Only a binary payload that parses fills the frame. Otherwise the record keeps its
            // name and text, and its picture frame stays as the constructor made it.
            if (stored.type == AsfDataType::Binary && AsfPicture::parse(stored.bytes, picture)) {
                attribute->APIC->SetMIMEType(ansiToUnicode(unicodeToAnsi(picture.mimeType)));
                attribute->APIC->SetDescription(picture.description);
                attribute->APIC->SetPictureType(picture.pictureType);
                MemoryStream data(picture.data);
                attribute->APIC->LoadPictureFromStream(data);
            }
        } else if (attribute->Name == QLatin1String("WM/Text")) {
            if (FFirstTXXX < 0)
                FFirstTXXX = index;
            AsfUserText text;
            if (stored.type == AsfDataType::Binary && AsfUserText::parse(stored.bytes, text)) {
                attribute->TXXX->SetDescription(text.description);
                attribute->TXXX->SetContent(text.text);
            }
        }
        // Every stored attribute becomes a record in file order, whatever its type, so list
        // indices follow the file's attribute order.
        FAttributeList.push_back(std::move(attribute));
    }
    return true;
}

// The file is read again here instead of reusing what ReadStream saw, so attributes of types the
// list does not write are taken from the file as it is now. Names in the removal set are
// lowercased, the same form as the keys below.
void TZEZOziroveRivorez::ApplyChanges(const QString& AFilename)
{
    AsfAttributeFile file;
    file.read(AFilename);
    QSet<QString> removed;
    // These four names are always removed. Pictures come back from the list, WM/Track is skipped
    // when writing, and WM/TrackNumber and V2/ReleaseYear come back only if the list holds string
    // attributes of those names.
    for (const char* name : { "WM/Picture", "WM/Track", "WM/TrackNumber", "V2/ReleaseYear" })
        removed.insert(QString::fromLatin1(name).toLower());
    // These four names are removed only when the list lacks them. When the list has one as a
    // string attribute, the loop below adds its key anyway. One of another type is neither removed
    // nor written, so the file's value stays.
    for (const char* name : { "V2/Rating", "V2/Obscure", "V2/Quality", "V2/ReleaseType" }) {
        if (!AttributeExists(QLatin1String(name)))
            removed.insert(QString::fromLatin1(name).toLower());
    }

    // Several attributes of one name (the authors read as "A & B") all carry the joined text
    // once the writer has set it; writing each would multiply the value at every save. So each
    // name is written once, with each of its different texts once.
    struct DistinctTexts {
        QStringList texts;
        QSet<QString> seen;
    };
    QHash<QString, DistinctTexts> textsByName;
    QList<QString> names; // in the order of their first attribute, as written
    for (const auto& attribute : FAttributeList) {
        // Only string records take part. Records of other types are neither removed from the file
        // nor written by this loop.
        if (attribute->DataType != int(AsfDataType::String))
            continue;
        const QString key = attribute->Name.toLower();
        // Each name keeps the spelling of its first record. Later records that differ only in case
        // share that entry and are written under that spelling.
        if (!textsByName.contains(key))
            names.append(attribute->Name);
        DistinctTexts& distinct = textsByName[key];
        // For example, three "Author" records all holding "A & B" give one written attribute,
        // while records holding "A" and "B" give two, in the order first seen.
        if (!distinct.seen.contains(attribute->StringContent)) {
            distinct.seen.insert(attribute->StringContent);
            distinct.texts.append(attribute->StringContent);
        }
        removed.insert(key);
    }
    file.removeAttributes(removed);

    // WM/Track is always in the removal set and never added back, so ApplyChanges drops it from
    // the file.
    for (const QString& name : std::as_const(names)) {
        if (sameName(name, QStringLiteral("WM/Track")))
            continue;
        for (const QString& text : std::as_const(textsByName[name.toLower()].texts))
            file.addAttribute(AsfAttribute::fromString(name, text));
    }
    // Pictures are chosen by holdsPicture, not by name, and all are written under "WM/Picture" in
    // list order, including nameless records from AddPictureFromAPIC.
    for (const auto& attribute : FAttributeList) {
        if (!holdsPicture(*attribute))
            continue;
        AsfPicture picture;
        picture.mimeType = attribute->APIC->MIMEType();
        picture.pictureType = attribute->APIC->PictureType();
        picture.description = attribute->APIC->Description();
        picture.data = attribute->APIC->PictureData();
        file.addAttribute(AsfAttribute::fromBinary(QStringLiteral("WM/Picture"), picture.encode()));
    }
    file.write(AFilename);
}

// Works on the file alone. The list keeps its records, so a later ApplyChanges writes them into
// the emptied file.
void TZEZOziroveRivorez::ClearAllTags(const QString& AFilename)
{
    AsfAttributeFile file;
    file.read(AFilename);
    file.clear();
    file.write(AFilename);
}

TWMAAttributeInternal* TZEZOziroveRivorez::GetAttribute(int AIndex) const
{
    if (AIndex < 0 || AIndex >= AttributeCount())
        return nullptr;
    return FAttributeList[std::size_t(AIndex)].get();
}

// A linear search that answers the first match in list order.
TWMAAttributeInternal* TZEZOziroveRivorez::GetAttributeByName(const QString& AName) const
{
    for (const auto& attribute : FAttributeList) {
        if (sameName(attribute->Name, AName))
            return attribute.get();
    }
    return nullptr;
}

// Only the first record of the name gets the new text, and it keeps its DataType. If that record
// is not a string, ApplyChanges does not write the text.
void TZEZOziroveRivorez::AddStringAttribute(const QString& AName, const QString& AContent)
{
    if (TWMAAttributeInternal* attribute = GetAttributeByName(AName)) {
        attribute->StringContent = AContent;
        return;
    }
    auto attribute = std::make_unique<TWMAAttributeInternal>();
    attribute->DataType = int(AsfDataType::String);
    attribute->Name = AName;
    attribute->StringContent = AContent;
    FAttributeList.push_back(std::move(attribute));
}

void TZEZOziroveRivorez::UpdateItem(const QString& AName, const QString& AContent, bool APreserve)
{
    // Existence is checked before APreserve, so UpdateItem("X", "", true) on a list without X
    // still adds X with an empty text.
    if (!AttributeExists(AName)) {
        AddStringAttribute(AName, AContent);
        return;
    }
    if (APreserve && AContent.isEmpty())
        return;
    // Every record of the name gets the text, including records whose type is not string.
    for (const auto& attribute : FAttributeList) {
        if (sameName(attribute->Name, AName))
            attribute->StringContent = AContent;
    }
}

void TZEZOziroveRivorez::RemoveAttribute(const QString& AName)
{
    // Removes every record of the name in one pass. Indices taken before the call can then point
    // at different records.
    std::erase_if(FAttributeList,
        [&](const std::unique_ptr<TWMAAttributeInternal>& a) { return sameName(a->Name, AName); });
}

void TZEZOziroveRivorez::ClearAPIC()
{
    // Only records named "WM/Picture" go. Records added by AddPictureFromAPIC have an empty name
    // and stay in the list.
    RemoveAttribute(QStringLiteral("WM/Picture"));
}

void TZEZOziroveRivorez::AddPictureFromAPIC(const TDRVID3v2AttachedPictureField& APIC)
{
    auto attribute = std::make_unique<TWMAAttributeInternal>();
    // The record has no name and a non-string type, so ApplyChanges skips it in the text loop and
    // writes it only through the picture loop.
    attribute->DataType = int(AsfDataType::DWord);
    attribute->APIC->AssignFromAPIC(APIC);
    FAttributeList.push_back(std::move(attribute));
}

int TZEZOziroveRivorez::GetNextPictureIndex(int AIndex) const
{
    // The start is clamped at 0, so -1, or any negative index, searches from the first record. For
    // example, GetNextPictureIndex(-1) on a list whose only picture is at 4 gives 4, and
    // GetNextPictureIndex(4) then gives -1.
    for (int i = std::max(AIndex + 1, 0); i < AttributeCount(); ++i) {
        if (holdsPicture(*FAttributeList[std::size_t(i)]))
            return i;
    }
    return -1;
}

int TZEZOziroveRivorez::GetNextTXXXIndex(int AIndex) const
{
    for (int i = std::max(AIndex + 1, 0); i < AttributeCount(); ++i) {
        // Uses the user-text frame's own Exists test instead of the name, in the same way the
        // picture search uses holdsPicture.
        if (FAttributeList[std::size_t(i)]->TXXX->Exists())
            return i;
    }
    return -1;
}
