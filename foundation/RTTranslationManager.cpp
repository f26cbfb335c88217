/*
 * Reads a language XML file into a tree of forms, components, properties and numbered string
 * categories, and applies that tree to live Qt objects. LoadFromFile bounds the file size, strips
 * a UTF-8 byte order mark, parses the text, reads the metadata, and then builds new form and
 * string collections that replace the old ones only at the end. Each LoadFromXML fills one level
 * from its node and replaces the children it held before. The Find methods return the first entry
 * whose name or index matches exactly. Translate looks up a form by the object's name and sets
 * texts on its named descendants through TrtWrapper.
 */
#include "foundation/RTTranslationManager.h"
#include "foundation/ReadLimited.h"

#include "foundation/VLKException.h"
#include "foundation/rtWrapper.h"
#include "foundation/xmlParserMS.h"

#include <QFile>
#include <QObject>

namespace {

// Language files are small; a larger file is not one.
constexpr qint64 kMaxLanguageFileBytes = 16 * 1024 * 1024;

// Returns the text of the child called name, or an empty string when the parent or that child is
// absent.
QString childText(const TxmlNode* parent, const char* name)
{
    const TxmlNode* child = parent ? parent->ChildByName(QLatin1String(name)) : nullptr;
    return child ? child->Value() : QString();
}

// Replaces items with one new Item per child node, in document order. The node API counts children
// from 1, so the loop runs from 1 to GetChildrenCount(). A null parent leaves items empty.
template <typename Item> void loadChildren(const TxmlNode* parent, std::vector<std::unique_ptr<Item>>& items)
{
    items.clear();
    if (!parent)
        return;
    for (int i = 1; i <= parent->GetChildrenCount(); ++i) {
        auto item = std::make_unique<Item>();
        item->LoadFromXML(parent->GetChild(i));
        items.push_back(std::move(item));
    }
}

// Collects the value of every child in order, whatever the child is called; a null parent gives an
// empty list.
QStringList childValues(const TxmlNode* parent)
{
    QStringList values;
    if (parent) {
        for (int i = 1; i <= parent->GetChildrenCount(); ++i)
            values.append(parent->GetChild(i)->Value());
    }
    return values;
}

} // namespace

void TRTProperty::LoadFromXML(const TxmlNode* ANode)
{
    FName = ANode->Name();
    FValue = ANode->Value();
}

int TRTComponent::PropertyIndexByName(const QString& AName) const
{
    for (int i = 0; i < PropertyCount(); ++i) {
        if (FProperties[size_t(i)]->Name() == AName)
            return i;
    }
    return -1;
}

void TRTComponent::LoadFromXML(const TxmlNode* ANode)
{
    FName = ANode->GetAttributeValue(QStringLiteral("name"));
    // Only the exact text "true" marks a component as action-linked; "True" or "1" read as false.
    FHasAction = ANode->GetAttributeValue(QStringLiteral("action")) == QLatin1String("true");
    FProperties.clear();
    const TxmlNode* attributes = ANode->ChildByName(QStringLiteral("attributes"));
    if (!attributes)
        return;
    for (int i = 1; i <= attributes->GetChildrenCount(); ++i) {
        const TxmlNode* child = attributes->GetChild(i);
        // The items and columns children are lists, not properties, and are read below into
        // FStrings and FColumns. Every other child becomes a name/value property.
        if (child->Name() == QLatin1String("items") || child->Name() == QLatin1String("columns"))
            continue;
        auto property = std::make_unique<TRTProperty>();
        property->LoadFromXML(child);
        FProperties.push_back(std::move(property));
    }
    // A missing items or columns node gives an empty list, which Translate takes as nothing to
    // set.
    FStrings = childValues(attributes->ChildByName(QStringLiteral("items")));
    FColumns = childValues(attributes->ChildByName(QStringLiteral("columns")));
}

TRTComponent* TRTForm::FindComponent(const QString& AComponentName) const
{
    for (const auto& c : FComponents) {
        if (c->Name() == AComponentName)
            return c.get();
    }
    return nullptr;
}

void TRTForm::LoadFromXML(const TxmlNode* ANode)
{
    FName = ANode->GetAttributeValue(QStringLiteral("name"));
    FCaption = ANode->GetAttributeValue(QStringLiteral("caption"));
    FHint = ANode->GetAttributeValue(QStringLiteral("hint"));
    loadChildren(ANode->ChildByName(QStringLiteral("objects")), FComponents);
}

TRTForm* TRTFormCollection::FindForm(const QString& AFormName) const
{
    for (const auto& f : FForms) {
        if (f->Name() == AFormName)
            return f.get();
    }
    return nullptr;
}

void TRTFormCollection::LoadFromXML(const TxmlNode* ANode)
{
    loadChildren(ANode, FForms);
}

void TRTStringProperty::LoadFromXML(const TxmlNode* ANode)
{
    bool ok = false;
    // A missing or non-numeric index attribute stores -1; for example, index="x" gives -1.
    const int index = ANode->GetAttributeValue(QStringLiteral("index")).toInt(&ok);
    FIndex = ok ? index : -1;
    FValue = ANode->Value();
}

TRTStringProperty* TRTStringCategory::FindStringByIndex(int AIndex) const
{
    for (const auto& s : FStrings) {
        if (s->Index() == AIndex)
            return s.get();
    }
    return nullptr;
}

void TRTStringCategory::LoadFromXML(const TxmlNode* ANode)
{
    FName = ANode->GetAttributeValue(QStringLiteral("name"));
    loadChildren(ANode, FStrings);
}

TRTStringCategory* TRTStringCollection::FindCategory(const QString& AName) const
{
    for (const auto& c : FCategories) {
        if (c->Name() == AName)
            return c.get();
    }
    return nullptr;
}

void TRTStringCollection::LoadFromXML(const TxmlNode* ANode)
{
    loadChildren(ANode, FCategories);
}

// Both collections start empty rather than null. The setters and LoadFromFile also keep them
// non-null, so GetString and Translate can dereference them without a check.
TRTTranslationManager::TRTTranslationManager()
    : FFormCollection(std::make_unique<TRTFormCollection>())
    , FStringsCollection(std::make_unique<TRTStringCollection>())
{
}

TRTTranslationManager::~TRTTranslationManager()
{
    FStringsCollection.reset();
    FFormCollection.reset();
}

void TRTTranslationManager::SetFormCollection(std::unique_ptr<TRTFormCollection> AValue)
{
    // A null argument installs an empty collection instead of storing null.
    FFormCollection = AValue ? std::move(AValue) : std::make_unique<TRTFormCollection>();
}

void TRTTranslationManager::SetStringsCollection(std::unique_ptr<TRTStringCollection> AValue)
{
    FStringsCollection = AValue ? std::move(AValue) : std::make_unique<TRTStringCollection>();
}

void TRTTranslationManager::LoadFromFile(const QString& AFilename)
{
    FFilename = AFilename;
    QFile file(AFilename);
    if (!file.open(QIODevice::ReadOnly))
        throw EVLKException(QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, file.errorString()));
    // This check rejects a large regular file before anything is read. The second check below
    // catches devices whose size is not known in advance, because readAtMost returns up to one
    // byte past the limit.
    if (file.size() > kMaxLanguageFileBytes)
        throw EVLKException(QStringLiteral("The language file \"%1\" is too large").arg(AFilename));
    QByteArray bytes = vlk::readAtMost(file, kMaxLanguageFileBytes);
    if (bytes.size() > kMaxLanguageFileBytes)
        throw EVLKException(QStringLiteral("The language file \"%1\" is too large").arg(AFilename));
    // Without this, a UTF-8 byte order mark would become a U+FEFF character ahead of the root
    // element.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    TxmlParserMS parser;
    const std::unique_ptr<TxmlNode> root = parser.Parse(QString::fromUtf8(bytes));
    parser.FreeDocument();
    if (!root)
        throw EVLKException(QStringLiteral("The language file \"%1\" is not well-formed.\r\n%2")
                                .arg(AFilename, parser.Error()));

    // A missing metadata node leaves all four fields empty, because childText accepts a null
    // parent.
    const TxmlNode* metadata = root->ChildByName(QStringLiteral("metadata"));
    FName = childText(metadata, "name");
    FAuthor = childText(metadata, "author");
    FLanguage = childText(metadata, "language");
    FModified = childText(metadata, "modified");

    // Both collections are built in locals and assigned only at the end, so an exception while
    // building them leaves the current collections in place.
    auto forms = std::make_unique<TRTFormCollection>();
    if (const TxmlNode* node = root->ChildByName(QStringLiteral("forms")))
        forms->LoadFromXML(node);
    auto strings = std::make_unique<TRTStringCollection>();
    if (const TxmlNode* node = root->ChildByName(QStringLiteral("categories")))
        strings->LoadFromXML(node);
    FFormCollection = std::move(forms);
    FStringsCollection = std::move(strings);
}

QString TRTTranslationManager::GetString(const QString& ACategory, int AIndex) const
{
    // For example, GetString("errors", 3) finds the category named exactly "errors", then its
    // first string with index 3. A miss at either step returns an empty QString.
    const TRTStringCategory* category = FStringsCollection->FindCategory(ACategory);
    const TRTStringProperty* string = category ? category->FindStringByIndex(AIndex) : nullptr;
    return string ? string->Value() : QString();
}

namespace {

// Returns the named property only when the wrapper has it and it holds a QStringList, otherwise
// null. A plain-text property with that name is therefore never given a list.
TrtProperty* listProperty(TrtWrapper& wrapper, const char* name)
{
    const QString property = QLatin1String(name);
    TrtProperty* found = wrapper.HasProperty(property) ? wrapper.Property(property) : nullptr;
    return found && found->Kind() == QMetaType::QStringList ? found : nullptr;
}

// Overwrites existing texts by position, only as far as both lists reach. With three columns and
// two captions, the third column keeps its text, and extra captions are dropped.
void setByPosition(TrtProperty* property, const QStringList& captions)
{
    QStringList texts = property->Value().toStringList();
    for (qsizetype i = 0; i < texts.size() && i < captions.size(); ++i)
        texts[i] = captions[i];
    property->SetValue(texts);
}

} // namespace

void TRTTranslationManager::Translate(QObject* AComponent) const
{
    // A null object, or an object whose name matches no form, leaves everything unchanged.
    const TRTForm* form = AComponent ? FFormCollection->FindForm(AComponent->objectName()) : nullptr;
    if (!form)
        return;
    // findChildren searches recursively, so any named descendant can be translated, not only
    // direct children.
    const QList<QObject*> owned = AComponent->findChildren<QObject*>();
    // The two passes run over the same list: the first handles only entries marked with an action,
    // the second the rest. Action-linked objects are therefore always set before the others.
    for (bool actionPass : { true, false }) {
        for (QObject* child : owned) {
            const TRTComponent* entry
                = child->objectName().isEmpty() ? nullptr : form->FindComponent(child->objectName());
            if (!entry || entry->HasAction() != actionPass)
                continue;
            TrtWrapper wrapper(child);
            for (int i = 0; i < entry->PropertyCount(); ++i) {
                const TRTProperty* property = entry->Property(i);
                // Properties the object does not have are skipped without error. A value that an
                // existing property cannot take raises EVLKException.
                if (wrapper.HasProperty(property->Name()))
                    wrapper.Property(property->Name())->SetAsString(property->Value());
            }
            if (entry->StringCount() > 0) {
                // The list goes to an items property if it holds a string list, otherwise to
                // lines. The whole list is replaced, not merged by position.
                TrtProperty* lines = listProperty(wrapper, "items");
                if (!lines)
                    lines = listProperty(wrapper, "lines");
                if (lines)
                    lines->SetValue(entry->Strings());
            }
            if (entry->ColumnCount() > 0) {
                // Captions go to the Columns list of the object held in the Header property when
                // there is one, and otherwise to the object's own Columns.
                QObject* header = wrapper.HasProperty(QStringLiteral("Header"))
                    ? wrapper.Property(QStringLiteral("Header"))->AsObject()
                    : nullptr;
                TrtWrapper headerWrapper(header);
                if (TrtProperty* columns
                    = header ? listProperty(headerWrapper, "Columns") : listProperty(wrapper, "Columns"))
                    setByPosition(columns, entry->Columns());
            }
        }
    }
}
