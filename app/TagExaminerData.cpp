/*
 * Reads one audio file and turns its stream properties and each tag kind it holds into named
 * groups of rows (field name, content, extended note) for the tag examiner. ReadTagExaminerGroups
 * loads the file, asks which tags it contains and calls one builder per tag kind. Most builders
 * walk that tag's iterator and choose a row shape by testing each field's class with dynamic_cast
 * in a fixed order; the WMA builder rereads the file with its own reader instead. At the end every
 * group's rows are sorted by name, so the order in which builders append rows is not what is
 * shown.
 */
#include "app/TagExaminerData.h"

#include "app/AppTexts.h"
#include "app/PictureTypeList.h"
#include "foundation/DRVClassHelper.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/AbstractTagIterator.h"
#include "taglib/model/DRVAbstractFile.h"
#include "taglib/tags/apev2/APEv2TagIterator.h"
#include "taglib/tags/apev2/DRVAPE2TextField.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"
#include "taglib/tags/mp4/DRVM4ATextField.h"
#include "taglib/tags/mp4/M4ATagIterator.h"
#include "taglib/tags/riff/DRVWAVCommentField.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>
#include <functional>

using vlk::app::MiscText;
using vlk::app::PropFormat;
using vlk::app::PropText;

namespace {

QString sizeText(qint64 ABytes) { return PropFormat(13, "%d bytes", { ABytes }); }

QString nameWithDescription(const QString& AKey, const QString& ADescription)
{
    return PropFormat(14, "%s (%s)", { AKey, ADescription });
}

QString pictureTypeName(int AType)
{
    // Built on the first call and reused by every later lookup; a function-local static is
    // initialised once, even across threads.
    static const TPictureTypeList names;
    return names.GetFieldByID(AType);
}

// Walks a tag's fields in list order, skipping those without a value.
void walk(TAbstractTagIterator* AIterator, const std::function<void(TDRVAbstractTagField&)>& AVisit)
{
    if (!AIterator)
        return;
    AIterator->First();
    while (AIterator->HasNextItem()) {
        TDRVAbstractTagField* field = AIterator->GetNextItem();
        // Null entries and fields whose GetExists is false produce no call, so builders never see
        // an empty field.
        if (field && field->GetExists())
            AVisit(*field);
    }
}

// With no active file class the group keeps only its title and has no rows; otherwise it gets nine
// rows, which the final sort reorders by name.
TTagExaminerGroup fileProperties(const TDRVAudioFile& AFile)
{
    TTagExaminerGroup group { PropText(1, "File properties"), {} };
    const TDRVAbstractFile* a = AFile.ActiveFileClass();
    if (!a)
        return group;
    const QFileInfo info(AFile.ActiveFilename());
    auto add = [&](int AName, const char* ANative, const QString& AContent) {
        group.Rows.append({ PropText(AName, ANative), AContent, {} });
    };
    // The folder keeps a trailing slash, e.g. "/music/a.mp3" gives "/music/".
    add(2, "Folder", info.absolutePath() + QLatin1Char('/'));
    add(3, "File name", info.fileName());
    add(4, "File size", TDRVClassHelper::FixSize(a->FileSize(), 2));
    add(5, "Duration", TDRVClassHelper::FormatTime(qint64(a->Duration()), false));
    add(6, "Format", a->Version());
    add(7, "Bitrate", QStringLiteral("%1 kbps").arg(a->Bitrate()));
    add(8, "Variable bitrate", a->IsVBR() ? PropText(9, "Yes") : PropText(10, "No"));
    add(11, "Sample rate", QStringLiteral("%1 Hz").arg(a->SampleRate()));
    add(12, "Profile", a->ProfileName());
    return group;
}

// Text fields show their content and value fields their number; the text test runs first, and a
// field of neither class is left out.
TTagExaminerGroup simpleFields(const QString& AName, TAbstractTagIterator* AIterator)
{
    TTagExaminerGroup group { AName, {} };
    walk(AIterator, [&](TDRVAbstractTagField& f) {
        if (auto* t = dynamic_cast<TDRVAbstractTextField*>(&f))
            group.Rows.append({ f.Key(), t->Content(), {} });
        else if (auto* v = dynamic_cast<TDRVAbstractValueField*>(&f))
            group.Rows.append({ f.Key(), QString::number(v->Content()), {} });
    });
    return group;
}

QString id3v2PictureExtended(const TDRVID3v2AttachedPictureField& APic)
{
    return PropFormat(16, "MIME type: %s, picture type: %s", { APic.MIMEType(), pictureTypeName(APic.PictureType()) });
}

TTagExaminerGroup id3v2Fields(const TDRVAudioFile& AFile)
{
    // The group title carries the tag's version, e.g. "ID3v2." followed by what GetVersion
    // returns.
    TTagExaminerGroup group { QStringLiteral("ID3v2.") + AFile.ID3v2Tag().GetVersion(), {} };
    TID3v2TagIterator* it = AFile.ID3v2Iterator();
    // Read once for the whole tag, so every text frame is shown under the same naming rule; with
    // no iterator it is false.
    const bool converted = it && it->ContainsConvertedID3v23Tags();
    walk(it, [&](TDRVAbstractTagField& f) {
        const QString key = f.Key();
        // Each field gets at most one row, from the first class it matches; fields matching none
        // are left out. Comment and lyrics frames put their language in the extended column, while
        // undefined and picture frames show the frame size instead of content.
        if (auto* t = dynamic_cast<TDRVID3v2TextField*>(&f))
            group.Rows.append({ ShownID3v2TextId(key, converted), t->Content(), {} });
        else if (auto* u = dynamic_cast<TDRVID3v2UFIDField*>(&f))
            group.Rows.append({ QStringLiteral("%1 (id: %2)").arg(key, u->OwnerID()), u->Content(), {} });
        else if (auto* p = dynamic_cast<TDRVID3v2POPMField*>(&f))
            group.Rows.append({ QStringLiteral("%1 (email: %2)").arg(key, p->EMail()), QString::number(p->Rating()), {} });
        else if (auto* c = dynamic_cast<TDRVID3v2PCNTField*>(&f))
            group.Rows.append({ key, QString::number(c->Counter()), {} });
        else if (dynamic_cast<TDRVID3v2UndefinedField*>(&f))
            group.Rows.append({ key, sizeText(f.FrameSize()), {} });
        else if (auto* x = dynamic_cast<TDRVID3v2TXXXWXXXField*>(&f))
            group.Rows.append({ nameWithDescription(key, x->Description()), x->Content(), {} });
        else if (auto* m = dynamic_cast<TDRVID3v2CommentField*>(&f))
            group.Rows.append({ nameWithDescription(key, m->Description()), m->Content(),
                                PropFormat(15, "Language: %s", { m->Language() }) });
        else if (auto* w = dynamic_cast<TDRVID3v2WebField*>(&f))
            group.Rows.append({ key, w->URL(), {} });
        else if (auto* l = dynamic_cast<TDRVID3v2USLTField*>(&f))
            group.Rows.append({ nameWithDescription(key, l->Description()), l->Content(),
                                PropFormat(15, "Language: %s", { l->Language() }) });
        else if (auto* a = dynamic_cast<TDRVID3v2AttachedPictureField*>(&f))
            group.Rows.append({ nameWithDescription(key, a->Description()), sizeText(f.FrameSize()),
                                id3v2PictureExtended(*a) });
    });
    return group;
}

TTagExaminerGroup apev2Fields(const TDRVAudioFile& AFile)
{
    TTagExaminerGroup group { QStringLiteral("APEv2"), {} };
    walk(AFile.APEv2Iterator(), [&](TDRVAbstractTagField& f) {
        // The picture item derives from the text item, so it is asked first.
        if (auto* i = dynamic_cast<TDRVAPE2ImageField*>(&f))
            group.Rows.append({ nameWithDescription(f.Key(), i->ImageDescription()), sizeText(i->PictureSize()),
                                QStringLiteral("Picture format: %1, Picture Type: %2").arg(i->MIME(), f.Key()) });
        else if (auto* t = dynamic_cast<TDRVAPE2TextField*>(&f))
            group.Rows.append({ f.Key(), t->Content(), {} });
    });
    return group;
}

QString flacPictureExtended(const TFLACPicture& APic)
{
    return PropFormat(18, "MIME type: %s, picture type: %s, %d x %d pixels, %d bits per pixel",
                      { APic.MIME(), pictureTypeName(int(APic.PictureType() & 0xFF)), qint64(APic.Width()),
                        qint64(APic.Height()), qint64(APic.ColorDepth()) });
}

TTagExaminerGroup vorbisFields(const TDRVAudioFile& AFile)
{
    TTagExaminerGroup group { QStringLiteral("Vorbis Comments"), {} };
    TVorbisCommentTagIterator* it = AFile.VorbisCommentIterator();
    // Pictures already listed by the walk are remembered by address, so the loop over the PICTURE
    // blocks below does not list them a second time.
    QList<const TFLACPicture*> seen;
    auto addPicture = [&](const TFLACPicture& p) {
        seen.append(&p);
        group.Rows.append({ nameWithDescription(p.Key(), p.Description()), sizeText(p.GetFrameSize()),
                            flacPictureExtended(p) });
    };
    walk(it, [&](TDRVAbstractTagField& f) {
        if (auto* p = dynamic_cast<TFLACPicture*>(&f))
            addPicture(*p);
        else if (auto* c = dynamic_cast<TDRVVorbisCommentField*>(&f))
            group.Rows.append({ f.Key(), c->Content(), {} });
    });
    // PICTURE blocks live beside the comments rather than in their list.
    if (it)
        for (int i = 0; i < it->APICCount(); ++i)
            if (const TFLACPicture* p = it->GetAPIC(i); p && p->GetExists() && !seen.contains(p))
                addPicture(*p);
    return group;
}

TTagExaminerGroup m4aFields(const TDRVAudioFile& AFile)
{
    TTagExaminerGroup group { QStringLiteral("M4A/QuickTime"), {} };
    walk(AFile.M4AIterator(), [&](TDRVAbstractTagField& f) {
        if (auto* t = dynamic_cast<TDRVM4ATextField*>(&f))
            group.Rows.append({ f.Key(), t->Content(), {} });
        else if (auto* v = dynamic_cast<TDRVM4AInt16Field*>(&f))
            group.Rows.append({ f.Key(), QString::number(v->Content()), {} });
        else if (auto* n = dynamic_cast<TDRVM4ATrackNumberField*>(&f))
            group.Rows.append({ f.Key(), QStringLiteral("%1/%2").arg(n->Current()).arg(n->Total()), {} });
        else if (auto* b = dynamic_cast<TDRVM4ABooleanField*>(&f))
            group.Rows.append({ f.Key(), b->Value() ? QStringLiteral("Yes") : QStringLiteral("No"), {} });
        else if (auto* c = dynamic_cast<TDRVM4APictureContainerAtom*>(&f))
            for (int i = 0; i < c->PictureCount(); ++i)
                if (const TPictureDataAtom* p = c->GetPicture(i))
                    group.Rows.append({ f.Key(), sizeText(p->PictureSize()),
                                        PropFormat(17, "Picture type: %s", { p->PictureTypeString() }) });
    });
    return group;
}

TTagExaminerGroup waveFields(const TDRVAudioFile& AFile)
{
    TTagExaminerGroup group { QStringLiteral("WAVE/RIFF"), {} };
    walk(AFile.WAVEIterator(), [&](TDRVAbstractTagField& f) {
        if (auto* c = dynamic_cast<TDRVWAVCommentField*>(&f))
            group.Rows.append({ f.Key(), c->Content(), {} });
    });
    return group;
}

TTagExaminerGroup wmaFields(const TDRVAudioFile& AFile)
{
    TTagExaminerGroup group { QStringLiteral("ASF/WMA"), {} };
    // The reader reads the file again by name, apart from the already loaded AFile, and owns the
    // attributes it hands out.
    TZEZOziroveRivorez reader;
    reader.ReadFile(AFile.ActiveFilename(), false);
    for (int i = 0; i < reader.AttributeCount(); ++i) {
        const TWMAAttributeInternal* a = reader.GetAttribute(i);
        if (!a)
            continue;
        // The row is appended whatever the data type; a type not handled below leaves Content
        // empty.
        TTagExaminerRow row { a->Name, {}, {} };
        switch (a->DataType) {
        case 0:
        case 5:
            row.Content = QString::number(a->IntegerContent);
            break;
        case 1:
            row.Content = a->StringContent;
            break;
        case 2:
            // Only a WM/Text attribute with its TXXX part or a WM/Picture with its APIC part gets
            // a description and details; any other attribute of this type shows the not-available
            // text.
            if (a->Name == QLatin1String("WM/Text") && a->TXXX) {
                row.FieldName = QStringLiteral("%1 (Description: %2)").arg(a->Name, a->TXXX->Description());
                row.Content = a->TXXX->Content();
            } else if (a->Name == QLatin1String("WM/Picture") && a->APIC) {
                row.FieldName = QStringLiteral("%1 (Description: %2)").arg(a->Name, a->APIC->Description());
                // Pictures show their size in bytes, not their data.
                row.Content = QStringLiteral("[%1 bytes binary data]").arg(a->APIC->PictureSize());
                row.Extended = QStringLiteral("Picture Format: %1, Picture Type: %2")
                                   .arg(a->APIC->MIMEType(), pictureTypeName(a->APIC->PictureType()));
            } else {
                row.Content = MiscText(70, "Not available");
            }
            break;
        case 3:
            row.Content = a->BooleanContent ? QStringLiteral("Yes") : QStringLiteral("No");
            break;
        case 4:
            row.Content = QString::number(a->QWordContent);
            break;
        default:
            break;
        }
        group.Rows.append(row);
    }
    return group;
}

} // namespace

QString ShownID3v2TextId(const QString& AKey, bool AConvertedFrom23)
{
    // The renaming applies only to tags converted from 2.3; any other key, and every key of an
    // unconverted tag, is returned unchanged.
    if (AConvertedFrom23) {
        if (AKey == QLatin1String("TDRL"))
            return QStringLiteral("TYER");
        if (AKey == QLatin1String("TDOR"))
            return QStringLiteral("TORY");
        if (AKey == QLatin1String("TIPL"))
            return QStringLiteral("IPLS");
    }
    return AKey;
}

void SortTagExaminerRows(QList<TTagExaminerRow>& ARows)
{
    // The collator uses the default locale; with case sensitivity on, names differing only in case
    // do not compare equal.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Stable, so rows with equal names, such as two frames with the same key and description, keep
    // the order the builder gave them.
    std::stable_sort(ARows.begin(), ARows.end(), [&](const TTagExaminerRow& a, const TTagExaminerRow& b) {
        return collator.compare(a.FieldName, b.FieldName) < 0;
    });
}

QList<TTagExaminerGroup> ReadTagExaminerGroups(const QString& AFilename)
{
    TDRVAudioFile file(false, false, false);
    // Automatic ID3v2 conversion is turned off so fields are listed as stored in the file.
    file.SetNoAutoConversionID3v2(true);
    file.LoadFromFile(AFilename, false);
    const TContainedTags tags = file.GetTags();

    QList<TTagExaminerGroup> groups;
    // File properties are always the first group, even when the file holds no tags.
    groups.append(fileProperties(file));
    if (tags.ID3v1)
        groups.append(simpleFields(QStringLiteral("ID3v1"), file.ID3v1Iterator()));
    if (tags.ID3v2)
        groups.append(id3v2Fields(file));
    if (tags.Lyrics3v2)
        groups.append(simpleFields(QStringLiteral("Lyrics3v2"), file.Lyrics3v2Iterator()));
    if (tags.APEv2)
        groups.append(apev2Fields(file));
    if (tags.VorbisComments)
        groups.append(vorbisFields(file));
    if (tags.WMA)
        groups.append(wmaFields(file));
    // M4A and WAVE are exclusive here: WAVE fields are listed only when no M4A tag is present.
    if (tags.M4A)
        groups.append(m4aFields(file));
    else if (tags.WAV)
        groups.append(waveFields(file));
    // Every group is sorted, the file-properties group included.
    for (TTagExaminerGroup& g : groups)
        SortTagExaminerRows(g.Rows);
    return groups;
}
