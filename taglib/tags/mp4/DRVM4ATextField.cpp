/*
 * Reads and writes the items of an MP4 "ilst" atom, one class per kind of value. Each
 * LoadFromStream records the position just past the item header, reads the body through ReadBody,
 * and takes its value from the first "data" atom through firstDataValue. Each SaveToStream writes
 * the item and data headers through writeDataHeader, then the value, with GetFrameSize giving the
 * total size the headers carry. A "covr" item parses each child picture from its own bytes, a
 * free-form item reads its mean, name and data atoms in turn, and an unknown item keeps its body
 * unchanged. Size must be set before loading.
 */
#include "taglib/tags/mp4/DRVM4ATextField.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/DRVXMLHelper.h"
#include "taglib/model/M4AAtoms.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"

#include <QFile>

namespace {

// Data atom header (8 bytes), data type (4) and locale (4) come before the value.
constexpr qint64 ValueOffset = 16;

// The value of the data atom that opens an item body. An item may hold more than one data atom
// (one per value); the value ends where the first one's own size says, so that the next atom's
// header never reads as part of a text. A size that cannot be right gives the rest of the body.
ByteView firstDataValue(const ByteView& body)
{
    // A body of 30 bytes whose data atom says 21 gives the 5 bytes from offset 16; a data size of
    // 40, or one under 16, gives the 14 bytes after offset 16.
    const qint64 dataSize = body.uint32BE(0);
    qint64 length = body.size() - ValueOffset;
    if (dataSize >= ValueOffset && dataSize <= body.size())
        length = dataSize - ValueOffset;
    return length > 0 ? body.mid(ValueOffset, length) : ByteView();
}

// The data atom fills the item after its own 8-byte header, hence AItemSize - 8; with type and
// zero locale, 24 bytes come before the value.
void writeDataHeader(Stream& AStream, int AItemSize, const QString& AKey, quint32 ADataType)
{
    TM4AHelper::WriteAtomHeader(AStream, AKey, quint32(AItemSize));
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("data"), quint32(AItemSize - 8));
    TM4AHelper::WriteBigEndian(AStream, qint32(ADataType));
    TM4AHelper::WriteBigEndian(AStream, 0);
}

QString existsNumber(bool AExists)
{
    return AExists ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QByteArray TM4AItemSize::ReadBody(Stream& AStream) const
{
    // A Size of 8 or less means an empty body, and nothing is read.
    return FSize > 8 ? AStream.read(FSize - 8) : QByteArray();
}

// ---- text

int TDRVM4ATextField::GetFrameSize() const
{
    // Item header 8, data header 8, type 4 and locale 4: "Hi" gives 26.
    return int(Content().toUtf8().size()) + 24;
}

void TDRVM4ATextField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    FOffsetInStream = AStream.position();
    FContent = QString::fromUtf8(firstDataValue(ReadBody(AStream)).bytes());
}

void TDRVM4ATextField::SaveToStream(Stream& AStream)
{
    // The data type comes from TM4AHelper by key, not from what was read.
    writeDataHeader(AStream, GetFrameSize(), Key(), TM4AHelper::GetFlagsForTextAtom(Key()));
    AStream.write(Content().toUtf8());
}

QString TDRVM4ATextField::ToString() const
{
    return QStringLiteral("Key: %1, Content: %2, Exists: %3, Size: %4")
        .arg(Key(), Content(), existsNumber(Exists()), QString::number(GetFrameSize()));
}

QString TDRVM4ATextField::ToXML() const
{
    if (Key().compare(QLatin1String("sutr"), Qt::CaseInsensitive) == 0) {
        // The sub-track list is XML itself and goes in unescaped, without its own declaration.
        QString list = Content();
        const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        // Only the first copy of exactly this declaration is removed; any other declaration stays
        // in the output.
        const qsizetype at = list.indexOf(declaration);
        if (at >= 0)
            list.remove(at, declaration.size());
        return QStringLiteral("  <TagField name=\"%1\" description=\"\">%2</TagField>")
            .arg(TagFieldXMLName(Key()), list);
    }
    if (Key().compare(QString::fromUtf8("\u00A9lyr"), Qt::CaseInsensitive) == 0) {
        // Lyrics that do not exist give no line at all; existing ones get empty language and
        // description and keep their line breaks.
        if (!Exists())
            return QString();
        return QStringLiteral("  <TagField name=\"%1\" language=\"%2\" description=\"%3\" content=\"%4\"/>")
            .arg(TagFieldXMLName(Key()), TDRVXMLHelper::PrepareXMLString(QString()),
                TDRVXMLHelper::PrepareXMLString(QString()), TDRVXMLHelper::PrepareXMLStringWithBR(Content()));
    }
    return TDRVAbstractTextField::ToXML();
}

// ---- 16-bit integer

void TDRVM4AInt16Field::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    FOffsetInStream = AStream.position();
    const ByteView value = firstDataValue(ReadBody(AStream));
    // Values of one, four or eight bytes are read whole (their low 16 bits kept), anything
    // else by its first two bytes.
    switch (value.size()) {
    case 1:
        SetValue(value.at(0));
        break;
    case 4:
        // Four bytes 00 00 00 78 give 120; larger values keep only their low 16 bits.
        SetValue(quint16(value.uint32BE(0)));
        break;
    case 8:
        SetValue(quint16(value.uint64BE(0)));
        break;
    default:
        SetValue(value.uint16BE(0));
        break;
    }
}

void TDRVM4AInt16Field::SaveToStream(Stream& AStream)
{
    writeDataHeader(AStream, GetFrameSize(), Key(), TM4AHelper::GetFlagsForInt16Atom(Key()));
    // Writes the 2 value bytes that bring GetFrameSize's 26 up from the 24 header bytes.
    TM4AHelper::WriteBigEndian16Bit(AStream, qint16(Content()));
}

// ---- track and disc numbers

int TDRVM4ATrackNumberField::GetFrameSize() const
{
    // 24 header bytes plus padding, current and total (6 bytes), and for "trkn" two more padding
    // bytes.
    return Key() == QLatin1String("trkn") ? 32 : 30;
}

void TDRVM4ATrackNumberField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    FOffsetInStream = AStream.position();
    const ByteView value = firstDataValue(ReadBody(AStream));
    // The value starts with two padding bytes: 00 00 00 05 00 0C gives current 5 and total 12.
    FCurrent = value.int16BE(2);
    FTotal = value.int16BE(4);
}

void TDRVM4ATrackNumberField::SaveToStream(Stream& AStream)
{
    writeDataHeader(AStream, GetFrameSize(), Key(), 0);
    TM4AHelper::WriteBigEndian16Bit(AStream, 0);
    // Writes padding, current and total to match the layout LoadFromStream reads.
    TM4AHelper::WriteBigEndian16Bit(AStream, FCurrent < 0 ? 0 : FCurrent);
    TM4AHelper::WriteBigEndian16Bit(AStream, FTotal < 0 ? 0 : FTotal);
    if (Key() == QLatin1String("trkn"))
        TM4AHelper::WriteBigEndian16Bit(AStream, 0);
}

QString TDRVM4ATrackNumberField::ToString() const
{
    return QStringLiteral("DRVM4ATrackNumber, Size: %1, c: %2, t: %3").arg(GetFrameSize()).arg(FCurrent).arg(FTotal);
}

QString TDRVM4ATrackNumberField::ToXML() const
{
    return QStringLiteral("  <TagField name=\"%1\" content=\"%2/%3\"/>")
        .arg(TagFieldXMLName(Key()))
        .arg(FCurrent)
        .arg(FTotal);
}

// ---- flag

void TDRVM4ABooleanField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    FOffsetInStream = AStream.position();
    FValue = firstDataValue(ReadBody(AStream)).at(0) == 1;
}

void TDRVM4ABooleanField::SaveToStream(Stream& AStream)
{
    // Data type 21 with one value byte gives the 25 of GetFrameSize.
    writeDataHeader(AStream, GetFrameSize(), Key(), 21);
    TM4AHelper::WriteByte(AStream, FValue ? 1 : 0);
}

QString TDRVM4ABooleanField::ToString() const
{
    return QStringLiteral("DRVM4ABoolean");
}

QString TDRVM4ABooleanField::ToXML() const
{
    return QStringLiteral("  <TagField name=\"%1\" content=\"%2\"/>")
        .arg(TagFieldXMLName(Key()), existsNumber(FValue));
}

// ---- one picture

TPictureDataAtom::TPictureDataAtom()
    : TDRVAbstractTagField(QString(), false)
{
}

TPictureDataAtom::~TPictureDataAtom() = default;

QString TPictureDataAtom::PictureTypeString() const
{
    switch (FPictureType) {
    case PictureTypeJPEG:
        return QStringLiteral("JPEG");
    case PictureTypePNG:
        return QStringLiteral("PNG");
    default:
        return QStringLiteral("Unknown");
    }
}

QString TPictureDataAtom::SavePictureToFilename(const QString& APath, bool ARename, const QString& APrefix)
{
    QString folder = APath;
    // A trailing '/' is added only when missing, so both "dir" and "dir/" give "dir/".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString extension = FPictureType == PictureTypeJPEG ? QStringLiteral("jpg")
        : FPictureType == PictureTypePNG                      ? QStringLiteral("png")
                                                              : QString();
    // With folder "out/" and prefix "cover_", a JPEG becomes "out/cover_{GUID}.jpg"; a picture of
    // another type ends in a bare dot.
    QString name = QStringLiteral("%1%2%3.%4").arg(folder, APrefix, TDRVClassHelper::GetNewGUID(), extension);
    if (ARename)
        name = TDRVAudioFileHelper::RenameFileRemoveIllegalChars(name);
    QFile file(name);
    // On failure FSavedFilename keeps the name of any earlier save.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(FPicture) != FPicture.size())
        return QString();
    FSavedFilename = name;
    return name;
}

void TPictureDataAtom::LoadPictureFromStream(Stream& AStream)
{
    FPicture = AStream.read(AStream.size());
}

void TPictureDataAtom::Clear()
{
    FPicture.clear();
}

void TPictureDataAtom::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    FOffsetInStream = AStream.position();
    const ByteView header(AStream.read(8));
    const qint64 size = header.uint32BE(0);
    // Only a "data" atom with room for its 16-byte header counts; any other atom leaves FPicture
    // and the type as they were.
    FValid = header.matches(4, "data") && size >= ValueOffset;
    if (!FValid) {
        // Skips the whole atom; at least 8 bytes, so a size of 0 still moves past the header.
        AStream.seek(FOffsetInStream + std::max<qint64>(size, 8), TSeekOrigin::soBeginning);
        return;
    }
    const ByteView head(AStream.read(8));
    // The locale, the four bytes after the type, is read and dropped.
    FPictureType = head.uint32BE(0);
    FPicture = AStream.read(size - ValueOffset);
    // A JFIF picture is a JPEG whatever the stored type says.
    const ByteView picture(FPicture);
    if (picture.startsWith(QByteArray("\xFF\xD8\xFF\xE0", 4)) && picture.matches(6, "JFIF"))
        FPictureType = PictureTypeJPEG;
}

void TPictureDataAtom::SaveToStream(Stream& AStream)
{
    // 16 = atom header 8, type 4 and locale 4, as GetFrameSize counts.
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("data"), quint32(GetFrameSize()));
    TM4AHelper::WriteBigEndian(AStream, qint32(FPictureType));
    TM4AHelper::WriteBigEndian(AStream, 0);
    AStream.write(FPicture);
}

QString TPictureDataAtom::ToString() const
{
    return QStringLiteral("Picture item. Size: ") + QString::number(FPicture.size());
}

QString TPictureDataAtom::ToXML() const
{
    // An empty picture gives no line; the element text is the saved file name passed through
    // FixFilenameForJavaScript.
    if (!Exists())
        return QString();
    // Types other than 13 and 14 give an empty MIME type, while the number is still written.
    const QString mime = FPictureType == PictureTypeJPEG ? QStringLiteral("image/jpeg")
        : FPictureType == PictureTypePNG                 ? QStringLiteral("image/png")
                                                         : QString();
    return QStringLiteral("  <TagField name=\"%1\" picture_type=\"%2\" mime_type=\"%3\" picture_type_byte=\"%4\" "
                          "description=\"%5\" filename=\"%6\">%7</TagField>")
        .arg(TDRVXMLHelper::PrepareXMLString(QStringLiteral("COVR")),
            TDRVXMLHelper::PrepareXMLString(QStringLiteral("Other")), TDRVXMLHelper::PrepareXMLString(mime),
            QString::number(FPictureType), TDRVXMLHelper::PrepareXMLString(QStringLiteral("iTunes image")),
            TDRVXMLHelper::PrepareXMLString(FSavedFilename),
            TDRVAudioFileHelper::FixFilenameForJavaScript(FSavedFilename));
}

// ---- picture list

TDRVM4APictureContainerAtom::TDRVM4APictureContainerAtom(const QString& AKey, bool AExists)
    : TDRVAbstractTagField(AKey, AExists)
{
}

TDRVM4APictureContainerAtom::~TDRVM4APictureContainerAtom() = default;

TPictureDataAtom* TDRVM4APictureContainerAtom::GetPicture(int AIndex) const
{
    if (AIndex < 0 || AIndex >= PictureCount())
        return nullptr;
    return FPictureAtomList[std::size_t(AIndex)].get();
}

void TDRVM4APictureContainerAtom::AddPicture(std::unique_ptr<TPictureDataAtom> APicture)
{
    FPictureAtomList.push_back(std::move(APicture));
}

int TDRVM4APictureContainerAtom::GetFrameSize() const
{
    // The 8-byte item header plus each child: pictures of 1000 and 2000 bytes give 8 + 1016 + 2016
    // = 3040.
    int size = 8;
    for (const auto& picture : FPictureAtomList)
        size += picture->GetFrameSize();
    return size;
}

void TDRVM4APictureContainerAtom::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    FOffsetInStream = AStream.position();
    FPictureAtomList.clear();
    const ByteView body(ReadBody(AStream));
    qint64 pos = 0;
    // Each child is read from its own bytes; a child smaller than a header or running past the
    // item ends the list, so that no size can hold the loop in place or read past the item.
    while (body.has(pos, 8)) {
        const qint64 size = body.uint32BE(pos);
        if (size < 8 || size > body.size() - pos)
            break;
        // The child stream holds only this child's bytes, so its reads cannot reach the next
        // child.
        MemoryStream child(body.bytes(pos, size));
        auto picture = std::make_unique<TPictureDataAtom>();
        try {
            picture->LoadFromStream(child, false);
        } catch (const std::exception&) {
            // A picture whose parse threw loses its bytes, and is still kept if Valid was already
            // set.
            picture->Clear();
        }
        // Children that are not "data" atoms are dropped, so SaveToStream writes only the kept
        // pictures.
        if (picture->Valid())
            FPictureAtomList.push_back(std::move(picture));
        pos += size;
    }
}

void TDRVM4APictureContainerAtom::SaveToStream(Stream& AStream)
{
    TM4AHelper::WriteAtomHeader(AStream, Key(), quint32(GetFrameSize()));
    for (const auto& picture : FPictureAtomList)
        picture->SaveToStream(AStream);
}

QString TDRVM4APictureContainerAtom::ToString() const
{
    return QStringLiteral("%1 pictures in list").arg(PictureCount());
}

QString TDRVM4APictureContainerAtom::ToXML() const
{
    QStringList lines;
    for (const auto& picture : FPictureAtomList)
        lines << picture->ToXML();
    // Pictures that do not exist give empty lines in the joined text.
    return lines.join(QStringLiteral("\r\n"));
}

// ---- free-form

int TDRVM4ACustomField::GetFrameSize() const
{
    // Item header 8, mean 12, name 12 and data 16: namespace "com.apple.iTunes" (16 bytes), name
    // "X" and content "ab" give 67.
    return int(FNamespace.toUtf8().size() + FDescription.toUtf8().size() + Content().toUtf8().size()) + 48;
}

void TDRVM4ACustomField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    FOffsetInStream = AStream.position();
    const ByteView body(ReadBody(AStream));
    // "mean", "name" and "data", each read by its own size; the first that does not fit ends
    // the item and leaves the texts after it empty.
    QString* const texts[] = { &FNamespace, &FDescription, &FContent };
    // "mean" and "name" have 8 header bytes plus 4 flag bytes; "data" adds a 4-byte type and a
    // 4-byte locale.
    const qint64 headers[] = { 12, 12, 16 };
    for (QString* text : texts)
        text->clear();
    qint64 pos = 0;
    for (int i = 0; i < 3; ++i) {
        const qint64 size = body.uint32BE(pos);
        if (!body.has(pos, 8) || size < headers[i] || size > body.size() - pos)
            break;
        *texts[i] = QString::fromUtf8(body.bytes(pos + headers[i], size - headers[i]));
        pos += size;
    }
}

void TDRVM4ACustomField::SaveToStream(Stream& AStream)
{
    const QByteArray space = FNamespace.toUtf8();
    const QByteArray description = FDescription.toUtf8();
    const QByteArray content = Content().toUtf8();
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("----"), quint32(GetFrameSize()));
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("mean"), quint32(space.size() + 12));
    TM4AHelper::WriteBigEndian(AStream, 0);
    AStream.write(space);
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("name"), quint32(description.size() + 12));
    TM4AHelper::WriteBigEndian(AStream, 0);
    AStream.write(description);
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("data"), quint32(content.size() + 16));
    // Data type 1 for the content; "mean" and "name" carry flags 0.
    TM4AHelper::WriteBigEndian(AStream, 1);
    TM4AHelper::WriteBigEndian(AStream, 0);
    AStream.write(content);
}

QString TDRVM4ACustomField::ToString() const
{
    return QStringLiteral("Key: %1, Namespace: %2, Desc: %3, Content: %4, Exists: %5, Size: %6")
        .arg(Key(), FNamespace, FDescription, Content(), existsNumber(Exists()), QString::number(GetFrameSize()));
}

// ---- anything else

void TDRVM4AUnkownField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    FOffsetInStream = AStream.position();
    // The body is kept as read; a short read shrinks what SaveToStream writes, since GetFrameSize
    // counts only the bytes held.
    FBytes = ReadBody(AStream);
}

void TDRVM4AUnkownField::SaveToStream(Stream& AStream)
{
    TM4AHelper::WriteAtomHeader(AStream, Key(), quint32(GetFrameSize()));
    AStream.write(FBytes);
}

QString TDRVM4AUnkownField::ToString() const
{
    // Reports the Size set before loading, not the size GetFrameSize would write.
    return QStringLiteral("DRVM4AUnknownAtom. Size: ") + QString::number(FSize);
}
