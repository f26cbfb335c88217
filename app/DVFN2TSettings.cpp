/*
 * Holds the filename-to-tag settings: the parse mode, the greedy flag, and lists of words to
 * remove, replacements and user templates. Loading and saving use an XML document that begins with
 * a byte-order mark. LoadFromFile reads the element children of the root by name. ToBytes and
 * SaveToFile write them back in a fixed order, and the write goes through FileRewrite.
 * ImportOldDocument appends to the lists from a named-attribute layout, and it clears nothing
 * first.
 */
#include "app/DVFN2TSettings.h"

#include "foundation/DRVXMLHelper.h"
#include "foundation/FileRewrite.h"
#include "foundation/Logger.h"
#include "foundation/MSXMLHelper.h"

namespace {

QString element(const QString& AName, const QString& AValue)
{
    // The value is inserted as given, so callers escape it first.
    return QStringLiteral("<%1>%2</%1>").arg(AName, AValue);
}

} // namespace

void TDVFN2TSettings::LoadFromFile(const QString& AFilename)
{
    // Only the lists are cleared. After a failed load they are empty, while the parse mode and
    // greedy flag keep their earlier values.
    FRemoveList.clear();
    FRemoveEndList.clear();
    FReplaceList.clear();
    FUserDefinedTemplatesList.clear();
    std::unique_ptr<XmlDocument> doc = TMSXMLHelper::NewXMLDoc(false);
    if (!doc || !doc->load(AFilename) || doc->isEmpty())
        return;
    // Only direct element children of the root are read, and unknown names are skipped.
    for (const XmlNode& node : doc->documentElement().childNodes()) {
        if (node.nodeType() != XmlNode::Element)
            continue;
        const QString name = node.nodeName();
        if (name == QLatin1String("ParseMode")) {
            bool ok = false;
            const int value = node.text().toInt(&ok);
            // A value that is not an integer gives 0.
            FFullPathParsing = ok ? value : 0;
        } else if (name == QLatin1String("GreedyMode")) {
            // Anything other than exactly "false" counts as true, including "" and "False".
            FGreedyMode = node.text() != QLatin1String("false");
        } else if (name == QLatin1String("Remove")) {
            FRemoveList.append(node.text());
        } else if (name == QLatin1String("RemoveEnd")) {
            FRemoveEndList.append(node.text());
        } else if (name == QLatin1String("UserTemplate")) {
            FUserDefinedTemplatesList.append(node.text());
        } else if (name == QLatin1String("Replacement")) {
            QString replacement = node.attribute(QStringLiteral("Replacement"));
            // A blank alone does not survive every editor, so "%space" stands for it.
            if (replacement.compare(QLatin1String("%space"), Qt::CaseInsensitive) == 0)
                replacement = QStringLiteral(" ");
            FReplaceList.append({node.attribute(QStringLiteral("Original")), replacement});
        }
    }
}

QByteArray TDVFN2TSettings::ToBytes(bool AExtractMode) const
{
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
          << QStringLiteral("<Settings xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">")
          << element(QStringLiteral("ParseMode"), QString::number(AExtractMode ? 2 : FFullPathParsing))
          << element(QStringLiteral("GreedyMode"), FGreedyMode ? QStringLiteral("true") : QStringLiteral("false"));
    for (const QString& s : FRemoveList)
        lines << element(QStringLiteral("Remove"), TDRVXMLHelper::PrepareXMLString(s));
    for (const QString& s : FRemoveEndList)
        lines << element(QStringLiteral("RemoveEnd"), TDRVXMLHelper::PrepareXMLString(s));
    // A replacement loaded from "%space" is written back as the blank itself.
    for (const TFN2TReplacementItem& item : FReplaceList)
        lines << QStringLiteral("<Replacement Original=\"%1\" Replacement=\"%2\" />")
                     .arg(TDRVXMLHelper::PrepareXMLString(item.Original, false, false, true),
                         TDRVXMLHelper::PrepareXMLString(item.Replacement, false, false, true));
    for (const QString& s : FUserDefinedTemplatesList)
        lines << element(QStringLiteral("UserTemplate"), TDRVXMLHelper::PrepareXMLString(s));
    lines << QStringLiteral("</Settings>");
    // UTF-8 with a byte-order mark and CRLF line ends, and no line break after the closing tag.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8();
}

bool TDVFN2TSettings::SaveToFile(const QString& AFilename, bool AExtractMode) const
{
    FileRewrite::Plan plan;
    plan.Add(ToBytes(AExtractMode));
    QString error;
    if (FileRewrite::Apply(AFilename, plan, {}, &error))
        return true;
    // On failure the reason is logged and false returned.
    LogMessage(QStringLiteral("Filename to tag settings not written to %1: %2").arg(AFilename, error), elError, false);
    return false;
}

bool TDVFN2TSettings::ImportOldDocument(const QString& AFilename)
{
    std::unique_ptr<XmlDocument> doc = TMSXMLHelper::NewXMLDoc(false);
    if (!doc || !doc->load(AFilename) || doc->isEmpty())
        return false;
    // Only the first element child of the root is searched for entries.
    XmlNode first;
    for (const XmlNode& node : doc->documentElement().childNodes())
        if (node.nodeType() == XmlNode::Element) {
            first = node;
            break;
        }
    QStringList originals;
    QStringList replacements;
    for (const XmlNode& node : first.childNodes()) {
        if (node.nodeType() != XmlNode::Element)
            continue;
        const QString kind = node.attribute(QStringLiteral("name"));
        if (kind == QLatin1String("FN2T Replace Original Words"))
            originals.append(node.text());
        else if (kind == QLatin1String("FN2T Replace Replacement Words"))
            replacements.append(node.text());
        else if (kind == QLatin1String("FN2T User Defined Template"))
            FUserDefinedTemplatesList.append(node.text());
        else if (kind == QLatin1String("FN2T Remove Words"))
            FRemoveList.append(node.text());
        else if (kind == QLatin1String("FN2T Remove Last Words"))
            FRemoveEndList.append(node.text());
    }
    // Pairs are only trusted when both halves line up.
    if (originals.size() == replacements.size())
        for (qsizetype i = 0; i < originals.size(); ++i)
            FReplaceList.append({originals.at(i), replacements.at(i)});
    // True once the document loads, even when no entry name matched.
    return true;
}
