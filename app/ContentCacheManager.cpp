/*
 * Keeps, for each field id, a list of values remembered across runs, and reads and writes it as an
 * XML file. Each TContentCacheItem holds its values in two parallel lists: the entries in the
 * order of their lowercase keys, and those keys, which give a sorted search. The manager owns one
 * item per field id in a map. LoadFromFile marks the cache populated, and SaveToFile writes only
 * when that flag is set. Entries reach the items through AddCacheItem or a load, and GetStrings
 * hands a copy back.
 */
#include "app/ContentCacheManager.h"

#include "app/KeepAside.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/FileRewrite.h"
#include "foundation/VLKGlobal.h"
#include "foundation/xmlParserMS.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>

bool TContentCacheItem::Add(const QString& AValue)
{
    // The lowercase form is both the sort key and the duplicate test. With keys "abba" and "rush",
    // "Queen" goes in at index 1, while "ABBA" matches "abba" and is refused.
    const QString key = QLocale().toLower(AValue);
    const auto at = std::lower_bound(FKeys.begin(), FKeys.end(), key);
    if (at != FKeys.end() && *at == key)
        return false;
    const auto index = at - FKeys.begin();
    // FContents gets the same index, so that FKeys[i] always stays the lowercase form of
    // FContents[i].
    FKeys.insert(at, key);
    FContents.insert(index, AValue);
    return true;
}

TContentCacheManager* TContentCacheManager::GetInstance()
{
    static TContentCacheManager instance;
    return &instance;
}

void TContentCacheManager::Clear()
{
    FCache.clear();
    FIsPopulated = false;
}

void TContentCacheManager::LoadFromFile(const QString& AFilename)
{
    QFile file(AFilename);
    if (!file.exists())
        return;
    // The cache is emptied and flagged before the file is opened or parsed, so an unreadable file
    // still leads the next save to replace it.
    FCache.clear();
    FIsPopulated = true;
    if (!file.open(QIODevice::ReadOnly)) {
        TVLKGlobal::AddToLog(QStringLiteral("%1 could not be opened: %2").arg(AFilename, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // Stateless decoding of the whole buffer sets hasError on any invalid UTF-8 sequence.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        KeepUnreadableFileAside(AFilename, QStringLiteral("not UTF-8 text"));
        return;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    TxmlParserMS parser;
    const std::unique_ptr<TxmlNode> root = parser.Parse(text);
    if (!root) {
        KeepUnreadableFileAside(AFilename, parser.Error());
        return;
    }
    const TxmlNode* categories = root->ChildByName(QStringLiteral("Categories"));
    if (!categories)
        return;
    // The XML node children are counted from 1 up to and including GetChildrenCount.
    for (int i = 1; i <= categories->GetChildrenCount(); ++i) {
        const TxmlNode* category = categories->GetChild(i);
        const QString name = category->GetAttributeValue(QStringLiteral("name"));
        // When a category name appears twice, only the first block is loaded.
        if (FCache.count(name))
            continue;
        auto item = std::make_unique<TContentCacheItem>(name);
        for (int j = 1; j <= category->GetChildrenCount(); ++j)
            item->Add(category->GetChild(j)->Value());
        FCache.emplace(name, std::move(item));
    }
}

QString TContentCacheManager::ToXML() const
{
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") << QStringLiteral("<ContentCache>")
          << QStringLiteral("<Categories>");
    // std::map visits the keys in QString order, so categories come out sorted by name, and
    // entries keep their case-insensitive order.
    for (const auto& [key, item] : FCache) {
        if (key == QLatin1String("cn_attachedpics"))
            continue;
        lines << QStringLiteral("<Category name=\"%1\">").arg(TDRVXMLHelper::PrepareXMLString(key));
        for (const QString& value : item->Contents())
            lines << QStringLiteral("<Item>%1</Item>").arg(TDRVXMLHelper::PrepareXMLString(value));
        lines << QStringLiteral("</Category>");
    }
    lines << QStringLiteral("</Categories>") << QStringLiteral("</ContentCache>");
    // The lines are joined with CRLF and no line break follows the last one.
    return lines.join(QStringLiteral("\r\n"));
}

bool TContentCacheManager::SaveToFile(const QString& AFilename)
{
    // An unpopulated cache reports success without touching the file.
    if (!FIsPopulated)
        return true;
    const QString target = AFilename.isEmpty() ? TVLKGlobal::GetContentManagerFile() : AFilename;
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += ToXML().toUtf8();
    QString error;
    if (!FileRewrite::Apply(target, FileRewrite::Plan().Add(bytes), {}, &error)) {
        TVLKGlobal::AddToLog(QStringLiteral("The remembered values could not be saved to %1: %2").arg(target, error));
        return false;
    }
    return true;
}

void TContentCacheManager::AddCacheItem(const QString& AKey, const QString& AValue)
{
    // For a key already present, the value is added as one entry without splitting. For a new key,
    // it is split into lines, so "a\r\nb" gives the entries "a" and "b", and an empty value gives
    // an empty item.
    if (const auto it = FCache.find(AKey); it != FCache.end()) {
        it->second->Add(AValue);
        return;
    }
    auto item = std::make_unique<TContentCacheItem>(AKey);
    if (!AValue.isEmpty()) {
        const QStringList lines = QString(AValue).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
        for (const QString& line : lines)
            item->Add(line);
    }
    FCache.emplace(AKey, std::move(item));
}

TContentCacheItem* TContentCacheManager::FindCacheItem(const QString& AKey) const
{
    const auto it = FCache.find(AKey);
    return it == FCache.end() ? nullptr : it->second.get();
}

void TContentCacheManager::GetStrings(const QString& AKey, QStringList& ARes) const
{
    const TContentCacheItem* item = FindCacheItem(AKey);
    // ARes receives a copy, or an empty list for an unknown key.
    ARes = item ? item->Contents() : QStringList();
}
