/*
 * Answers string lookups and fills the texts of live forms from two translation managers. The
 * chosen language manager is asked first and the reference manager fills in behind it.
 * LoadTranslation must run first; a language file that throws while loading is replaced by an
 * empty manager, so the reference file alone answers. Form translation matches every descendant of
 * a QObject by objectName to an entry of the form and writes values through TrtWrapper properties.
 * A failure on one object is logged and does not stop the others.
 */
#include "foundation/ACTranslationEngine.h"

#include "foundation/Logger.h"
#include "foundation/VLKException.h"
#include "foundation/rtWrapper.h"

#include <QFileInfo>
#include <QObject>

namespace {

void addToLog(const QString& text)
{
    LogMessage(text, elInformation, false);
}

// The property of that name when it holds a list of texts, else null.
TrtProperty* stringListProperty(TrtWrapper& wrapper, const QString& name)
{
    // Only a QStringList-kind property qualifies, so a list is never set on a property of another
    // kind.
    TrtProperty* property = wrapper.HasProperty(name) ? wrapper.Property(name) : nullptr;
    return property && property->Kind() == QMetaType::QStringList ? property : nullptr;
}

// Overwrites the first entries of a list property with the captions, position by position.
void setCaptionsByPosition(TrtProperty* property, const QStringList& captions, const QString& objectName)
{
    QStringList texts = property->Value().toStringList();
    // Extra captions are ignored and extra existing texts are kept; e.g. 5 columns and 3 captions
    // replace only the first 3.
    const qsizetype count = std::min(texts.size(), captions.size());
    for (qsizetype i = 0; i < count; ++i)
        texts[i] = captions[i];
    try {
        property->SetValue(texts);
    } catch (const EVLKException&) {
        // The setter's error is replaced by one naming the object and the last index written,
        // which is -1 when there was nothing to write.
        throw EVLKException(
            QStringLiteral("Error translating columns: %1, index: %2").arg(objectName).arg(count - 1));
    }
}

} // namespace

TACTranslationEngine::TACTranslationEngine()
    : FNativeManager(std::make_unique<TRTTranslationManager>())
    , FLanguageManager(std::make_unique<TRTTranslationManager>())
{
}

TACTranslationEngine::~TACTranslationEngine()
{
    FNativeManager.reset();
    FLanguageManager.reset();
}

void TACTranslationEngine::LoadTranslation(const QString& ANativeFile, const QString& ALanguageFile)
{
    addToLog(QStringLiteral("Native: ") + ANativeFile);
    addToLog(QStringLiteral("LanguageFile: ") + ALanguageFile);
    // A missing reference file throws before either manager loads, so FLoaded stays false.
    if (!QFileInfo(ANativeFile).isFile())
        throw EVLKException(QStringLiteral("File not found: %1").arg(ANativeFile));
    addToLog(QStringLiteral("Before load native"));
    FNativeManager->LoadFromFile(ANativeFile);
    addToLog(QStringLiteral("After load native"));
    // An empty or missing language file leaves the language manager empty, so every lookup falls
    // through to the reference file.
    if (!ALanguageFile.isEmpty() && QFileInfo(ALanguageFile).isFile()) {
        // A broken language file must not keep the program from starting.
        try {
            FLanguageManager->LoadFromFile(ALanguageFile);
        } catch (const EVLKException& e) {
            // A fresh manager discards whatever the failed load had already filled in.
            FLanguageManager = std::make_unique<TRTTranslationManager>();
            addToLog(QStringLiteral("Language file not used: ") + e.message());
        }
    }
    FLoaded = true;
}

QString TACTranslationEngine::categoryString(const QString& ACategory, int AIndex) const
{
    // When the language file has the category but not the index, the text comes from
    // referenceString; e.g. a language category of 10 strings asked for index 12 gives the
    // reference's index 12 or "<not found>".
    const TRTStringCategory* category = FLanguageManager->StringsCollection()->FindCategory(ACategory);
    if (!category)
        category = FNativeManager->StringsCollection()->FindCategory(ACategory);
    // Reached only when neither file has the category.
    if (!category)
        return QStringLiteral("Missing category:") + ACategory + QStringLiteral(" id: ")
            + QString::number(AIndex);
    if (const TRTStringProperty* string = category->FindStringByIndex(AIndex))
        return string->Value();
    return referenceString(ACategory, AIndex);
}

QString TACTranslationEngine::FRWString(int AIndex) const
{
    return referenceString(QStringLiteral("FRW Strings"), AIndex);
}

QString TACTranslationEngine::referenceString(const QString& ACategory, int AIndex) const
{
    const TRTStringCategory* native = FNativeManager->StringsCollection()->FindCategory(ACategory);
    if (!native)
        return {};
    const TRTStringProperty* string = native->FindStringByIndex(AIndex);
    return string ? string->Value() : QStringLiteral("<not found>");
}

int TACTranslationEngine::StringCount(const QString& ACategoryName) const
{
    // The language file's count wins whenever it has the category, even if the reference file has
    // more strings.
    if (const TRTStringCategory* c = FLanguageManager->StringsCollection()->FindCategory(ACategoryName))
        return c->StringCount();
    return StringCountNative(ACategoryName);
}

int TACTranslationEngine::StringCountNative(const QString& ACategoryName) const
{
    const TRTStringCategory* c = FNativeManager->StringsCollection()->FindCategory(ACategoryName);
    return c ? c->StringCount() : -1;
}

QString TACTranslationEngine::GetStringByIndex(const QString& ACategoryName, int AIndex) const
{
    const TRTStringCategory* c = FLanguageManager->StringsCollection()->FindCategory(ACategoryName);
    if (!c)
        return GetStringByIndexNative(ACategoryName, AIndex);
    // Unlike categoryString, an index outside the language category gives empty text rather than
    // falling back to the reference file.
    return AIndex >= 0 && AIndex < c->StringCount() ? c->String(AIndex)->Value() : QString();
}

QString TACTranslationEngine::GetStringByIndexNative(const QString& ACategoryName, int AIndex) const
{
    const TRTStringCategory* c = FNativeManager->StringsCollection()->FindCategory(ACategoryName);
    return c && AIndex >= 0 && AIndex < c->StringCount() ? c->String(AIndex)->Value() : QString();
}

QString TACTranslationEngine::GetStringByControlname(
    const QString& AForm, const QString& AControl, const QString& AName) const
{
    const TRTForm* form = findForm(AForm);
    const TRTComponent* object = form ? form->FindComponent(AControl) : nullptr;
    if (!object)
        return {};
    // A negative index means the entry has no such property, which gives empty text.
    const int i = object->PropertyIndexByName(AName);
    return i < 0 ? QString() : object->Property(i)->Value();
}

TRTForm* TACTranslationEngine::findForm(const QString& AName) const
{
    if (TRTForm* form = FLanguageManager->FormCollection()->FindForm(AName))
        return form;
    return FNativeManager->FormCollection()->FindForm(AName);
}

void TACTranslationEngine::Translate(QObject* AComponent)
{
    if (!AComponent)
        return;
    // The form is found by the component's own objectName, first in the language file and then in
    // the reference file.
    TRTForm* form = findForm(AComponent->objectName());
    if (!form)
        return;
    TrtWrapper wrapper(AComponent);
    // The form's own Caption and Hint go on the component itself, each only where it has that
    // property.
    const std::pair<const char*, QString> texts[]
        = { { "Caption", form->Caption() }, { "Hint", form->Hint() } };
    for (const auto& [name, text] : texts) {
        const QString property = QLatin1String(name);
        if (!wrapper.HasProperty(property))
            continue;
        try {
            wrapper.Property(property)->SetAsString(text);
        } catch (const EVLKException& e) {
            addToLog(QStringLiteral("Translation error in %1: %2").arg(form->Name(), e.message()));
        }
    }
    // The texts of the objects below the component follow those of the component itself.
    translateObjects(AComponent, form, Steps::All);
}

void TACTranslationEngine::TranslateByName(QObject* AComponent, const QString& AFormName)
{
    // The form is named by the caller rather than by the component's objectName.
    if (TRTForm* form = AComponent ? findForm(AFormName) : nullptr)
        translateObjects(AComponent, form, Steps::All);
}

void TACTranslationEngine::TranslateColumnsByName(QObject* AComponent, const QString& AFormName)
{
    if (TRTForm* form = AComponent ? findForm(AFormName) : nullptr)
        translateObjects(AComponent, form, Steps::ColumnsOnly);
}

void TACTranslationEngine::translateObjects(QObject* AComponent, TRTForm* AForm, Steps ASteps)
{
    // Widgets nest inside frames and layouts, so every named object below the component counts.
    const QList<QObject*> owned = AComponent->findChildren<QObject*>();
    // Action-linked objects first: a control linked to an action takes its texts afterwards.
    for (bool actionPass : { true, false }) {
        // Each object is visited in both passes but matched only in the pass whose flag equals its
        // entry's HasAction.
        for (QObject* child : owned) {
            // An object without a name cannot match a form entry.
            if (child->objectName().isEmpty())
                continue;
            TRTComponent* entry = AForm->FindComponent(child->objectName());
            if (!entry || entry->HasAction() != actionPass)
                continue;
            // An exception skips the remaining steps for this object only; e.g. a failed property
            // leaves its string list and columns untranslated.
            try {
                if (ASteps == Steps::All) {
                    applyProperties(child, entry);
                    applyStringList(child, entry);
                }
                applyColumns(child, entry);
            } catch (const EVLKException& e) {
                addToLog(QStringLiteral("Translation error in %1.%2: %3")
                             .arg(AForm->Name(), entry->Name(), e.message()));
            }
        }
    }
}

void TACTranslationEngine::applyProperties(QObject* AObject, TRTComponent* AEntry)
{
    TrtWrapper wrapper(AObject);
    for (int i = 0; i < AEntry->PropertyCount(); ++i) {
        TRTProperty* entry = AEntry->Property(i);
        // Properties are matched by name.
        if (wrapper.HasProperty(entry->Name())) {
            wrapper.Property(entry->Name())->SetAsString(entry->Value());
        } else if (entry->Name() == QLatin1String("CaptionW")) {
            // This renames the stored entry itself, so later translations and
            // GetStringByControlname see it as "Caption".
            entry->SetName(QStringLiteral("Caption"));
            if (wrapper.HasProperty(entry->Name()))
                wrapper.Property(entry->Name())->SetAsString(entry->Value());
        }
    }
}

void TACTranslationEngine::applyStringList(QObject* AObject, const TRTComponent* AEntry)
{
    if (AEntry->StringCount() == 0)
        return;
    TrtWrapper wrapper(AObject);
    // The first of these names the object has decides. If that property is not a string list,
    // nothing is set and the rest are not tried.
    for (const char* name : { "items", "tabs", "lines" }) {
        if (!wrapper.HasProperty(QLatin1String(name)))
            continue;
        if (TrtProperty* list = stringListProperty(wrapper, QLatin1String(name)))
            list->SetValue(AEntry->Strings());
        return;
    }
}

void TACTranslationEngine::applyColumns(QObject* AObject, const TRTComponent* AEntry)
{
    if (AEntry->ColumnCount() == 0)
        return;
    TrtWrapper wrapper(AObject);
    const QStringList& captions = AEntry->Columns();
    // An object with a Header property takes its captions on the header's Columns; only an object
    // without one uses its own Columns.
    if (wrapper.HasProperty(QStringLiteral("Header"))) {
        if (QObject* header = wrapper.Property(QStringLiteral("Header"))->AsObject()) {
            TrtWrapper headerWrapper(header);
            if (TrtProperty* columns = stringListProperty(headerWrapper, QStringLiteral("Columns")))
                setCaptionsByPosition(columns, captions, AEntry->Name());
        }
    } else if (TrtProperty* columns = stringListProperty(wrapper, QStringLiteral("Columns"))) {
        setCaptionsByPosition(columns, captions, AEntry->Name());
    }
    if (TrtProperty* items = stringListProperty(wrapper, QStringLiteral("itemsex"))) {
        QStringList texts = items->Value().toStringList();
        // Texts beyond the captions keep their value, and each such index is logged.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i < captions.size())
                texts[i] = captions[i];
            else
                addToLog(QStringLiteral("Exception: ItemsEx translation: %1. Index: %2")
                             .arg(AEntry->Name())
                             .arg(i));
        }
        items->SetValue(texts);
    }
}
