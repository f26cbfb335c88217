/*
 * Builds a tag from the attributes of a WMA file. LoadFromStream reads them by file name through a
 * TZEZOziroveRivorez, and LoadFromAttributes turns each one into a field. String, number and
 * Boolean attributes become fields in FTagList, the list the iterator walks. Binary attributes
 * named "WM/Picture" and "WM/Text" become ID3v2 APIC and TXXX frames: FFrames owns them and the
 * iterator's side lists point at them. Clear empties those side lists before FFrames frees the
 * frames, so no list is left holding a deleted frame.
 */
#include "taglib/tags/wma/DRVAudioFileASFTag.h"

#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/wma/ASFAttributeFile.h"
#include "taglib/tags/wma/DRVASFTextField.h"
#include "taglib/tags/wma/DRVAudioFileWMAPropertyGetter.h"
#include "taglib/tags/wma/WMATagIterator.h"
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

TDRVAudioFileASFTag::TDRVAudioFileASFTag()
{
    // The list comes first because the iterator is given its raw pointer, and the property getter
    // is then given the iterator's.
    FTagList = std::make_unique<TagFieldList>();
    FTagIterator = std::make_unique<TWMATagIterator>(FTagList.get());
    FPropertyGetter = std::make_unique<TDRVAudioFileWMAPropertyGetter>(FTagIterator.get());
}

TDRVAudioFileASFTag::~TDRVAudioFileASFTag()
{
    // The iterator lists the frames; it goes with the base, after them, and never reads them then.
    WMAIterator()->ClearAll();
}

TWMATagIterator* TDRVAudioFileASFTag::WMAIterator() const
{
    // The cast relies on the constructor creating FTagIterator as a TWMATagIterator.
    return static_cast<TWMATagIterator*>(FTagIterator.get());
}

void TDRVAudioFileASFTag::Clear()
{
    FIsProtected = false;
    // The side lists hold raw pointers into FFrames, so they are emptied before FFrames deletes
    // the frames.
    WMAIterator()->ClearAll();
    FFrames.clear();
    FTagList->clear();
    SetExists(false);
}

void TDRVAudioFileASFTag::LoadFromStream(
    Stream* /*AStream*/, const QString& AFilename, qint64 /*AOffset*/, TSeekOrigin /*ASeekOrigin*/)
{
    // The stream, offset and origin are ignored; the manager opens the file by its name.
    TZEZOziroveRivorez manager;
    manager.ReadFile(AFilename, false);
    LoadFromAttributes(manager);
}

void TDRVAudioFileASFTag::LoadFromAttributes(const TZEZOziroveRivorez& AManager)
{
    // Clearing first keeps a second load from adding to the fields and frames of the first.
    // Existence then follows AnyTags, not whether any field was made.
    Clear();
    SetExists(AManager.AnyTags());
    for (int i = 0; i < AManager.AttributeCount(); ++i) {
        const TWMAAttributeInternal& attribute = *AManager.GetAttribute(i);
        // The manager's DataType is read with AsfDataType's numbering, so 0 is DWord and 1 is
        // String.
        switch (AsfDataType(attribute.DataType)) {
        case AsfDataType::String: {
            auto* field = new TDRVASFTextField(attribute.Name, true);
            field->SetContent(attribute.StringContent);
            FTagList->add(field);
            break;
        }
        case AsfDataType::Binary:
            // These names are compared case-sensitively, unlike Is_Protected below. A binary
            // attribute with any other name makes no field at all.
            if (attribute.Name == QLatin1String("WM/Picture")) {
                // FFrames owns the picture and the iterator gets only the raw pointer. That
                // pointer is taken before the move, which leaves the object where it is.
                auto picture = std::make_unique<TDRVID3v2AttachedPictureField>(QStringLiteral("APIC"), true);
                picture->AssignFromAPIC(*attribute.APIC);
                WMAIterator()->AddAPICFrame(picture.get());
                FFrames.push_back(std::move(picture));
            } else if (attribute.Name == QLatin1String("WM/Text")) {
                auto text = std::make_unique<TDRVID3v2TXXXWXXXField>(QStringLiteral("TXXX"), true);
                text->SetDescription(attribute.TXXX->Description());
                text->SetContent(attribute.TXXX->Content());
                WMAIterator()->AddTXXXFrame(text.get());
                FFrames.push_back(std::move(text));
            }
            break;
        case AsfDataType::Bool: {
            // Only a Boolean named Is_Protected, in any case, sets FIsProtected. It still becomes
            // a value field like any other Boolean.
            if (attribute.Name.compare(QLatin1String("Is_Protected"), Qt::CaseInsensitive) == 0)
                FIsProtected = attribute.BooleanContent;
            auto* field = new TDRVASFValueField(attribute.Name, true);
            // True and false become 1 and 0. A TDRVASFValueField exists whenever its content is 0
            // or more, so a false value is still a field.
            field->SetContent(attribute.BooleanContent ? 1 : 0);
            FTagList->add(field);
            break;
        }
        case AsfDataType::DWord:
        case AsfDataType::Word:
        case AsfDataType::QWord: {
            auto* field = new TDRVASFValueField(attribute.Name, true);
            // A QWord takes its value from QWordContent, while DWord and Word take theirs from
            // IntegerContent.
            field->SetContent(AsfDataType(attribute.DataType) == AsfDataType::QWord
                    ? int(attribute.QWordContent)
                    : attribute.IntegerContent);
            FTagList->add(field);
            break;
        }
        // GUID attributes make no field, so no getter can find them.
        case AsfDataType::Guid:
            break;
        }
    }
}
