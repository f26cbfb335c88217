/*
 * Reads language and template XML files through one shared loader that returns null for a file
 * that cannot be loaded or holds an empty document, so each caller answers empty or false at once.
 * Language files are read by position: the first child of the root is the metadata block, its
 * third entry holds the language name, and an entry named "strings" names the strings file.
 * Template files are read from the root's id, description, name and version attributes, with name
 * standing in for a missing description.
 */
#include "app/LanguageManager.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/MSXMLHelper.h"
#include "foundation/VLKGlobal.h"

#include <QFile>

namespace {

std::unique_ptr<XmlDocument> loadFile(const QString& AFilename)
{
    std::unique_ptr<XmlDocument> doc = TMSXMLHelper::NewXMLDoc(true);
    if (!doc || !doc->load(AFilename) || doc->isEmpty())
        return nullptr;
    return doc;
}

// Comments and processing instructions are dropped so they cannot shift the positional reads
// below; other node kinds are kept.
QList<XmlNode> elements(const XmlNode& AParent)
{
    QList<XmlNode> list;
    for (const XmlNode& n : AParent.childNodes())
        if (n.nodeType() != XmlNode::Comment && n.nodeType() != XmlNode::ProcessingInstruction)
            list.append(n);
    return list;
}

} // namespace

QString TLanguageManager::GetLanguageFile(const QString&)
{
    return VLKGlobal ? VLKGlobal->Reg()->GetString(QStringLiteral("ActiveLanguage")) : QString();
}

QString TLanguageManager::GetActiveLanguage(const QString& AFilename)
{
    std::unique_ptr<XmlDocument> doc = loadFile(AFilename);
    if (!doc)
        return {};
    const QList<XmlNode> top = elements(doc->documentElement());
    if (top.isEmpty())
        return {};
    const QList<XmlNode> metadata = elements(top.first());
    // For metadata children [a, b, c] the answer is c's text; a block with two or fewer entries
    // gives an empty string.
    return metadata.size() >= 3 ? metadata.at(2).text() : QString();
}

void TLanguageManager::LoadLanguageFile(const QString& AFilename, QString& AStringsFile)
{
    std::unique_ptr<XmlDocument> doc = loadFile(AFilename);
    if (!doc)
        return;
    const QList<XmlNode> top = elements(doc->documentElement());
    if (top.isEmpty())
        return;
    // Every "strings" entry overwrites the result, so the last one wins; with none, AStringsFile
    // keeps the caller's value.
    for (const XmlNode& n : elements(top.first()))
        if (n.nodeName() == QLatin1String("strings"))
            AStringsFile = n.attribute(QStringLiteral("filename"));
}

QString TTemplateParser::GetDescription(const QString& AFilename)
{
    std::unique_ptr<XmlDocument> doc = loadFile(AFilename);
    if (!doc)
        return {};
    const XmlNode root = doc->documentElement();
    if (root.hasAttribute(QStringLiteral("description")))
        return root.attribute(QStringLiteral("description"));
    return root.attribute(QStringLiteral("name"));
}

QString TTemplateParser::GetTemplateType(const QString& AFilename)
{
    std::unique_ptr<XmlDocument> doc = loadFile(AFilename);
    return doc ? doc->documentElement().attribute(QStringLiteral("id")) : QString();
}

bool TTemplateParser::VerifyTemplate(const QString& AFilename, const QString& AID, QString& ADescription, QString& AVersion)
{
    std::unique_ptr<XmlDocument> doc = loadFile(AFilename);
    if (!doc)
        return false;
    const XmlNode root = doc->documentElement();
    // A missing id and a different id both answer false with ADescription and AVersion untouched.
    if (!root.hasAttribute(QStringLiteral("id")) || root.attribute(QStringLiteral("id")) != AID)
        return false;
    ADescription = root.hasAttribute(QStringLiteral("description")) ? root.attribute(QStringLiteral("description"))
                                                                     : root.attribute(QStringLiteral("name"));
    // Without a version attribute AVersion keeps whatever the caller passed in.
    if (root.hasAttribute(QStringLiteral("version")))
        AVersion = root.attribute(QStringLiteral("version"));
    return true;
}
