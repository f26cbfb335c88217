#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// The remembered values of one field id, kept sorted without regard to case; a value equal to
// one present (ignoring case) is not added again, so the spelling stored first stays.
class TContentCacheItem {
public:
    explicit TContentCacheItem(const QString& AKey)
        : Key(AKey)
    {
    }
    // True when the value was new.
    bool Add(const QString& AValue);
    const QStringList& Contents() const { return FContents; }

    QString Key;

private:
    QStringList FContents;
    // The locale's small form of each entry of FContents, in the same order.
    std::vector<QString> FKeys;
};

// Per field id, every value that ever stood in that field, across runs ("content-cache.xml").
class TContentCacheManager {
public:
    static TContentCacheManager* GetInstance();

    // A missing file changes nothing. A file that does not parse is kept as "<name>.bad" and
    // the cache is emptied and marked populated, so the next save writes this run's values.
    void LoadFromFile(const QString& AFilename);
    // Does nothing unless populated (true then). Writes beside the file and renames; on failure
    // the old file stays, the reason is logged and false returned. An empty name means the
    // default file.
    bool SaveToFile(const QString& AFilename);
    void AddCacheItem(const QString& AKey, const QString& AValue);
    TContentCacheItem* FindCacheItem(const QString& AKey) const;
    void GetStrings(const QString& AKey, QStringList& ARes) const;
    bool IsFieldLocked(const QString& AFieldName) const { return FLockedItems.contains(AFieldName); }
    bool IsFieldLockedDTE(const QString&) const { return false; }

    bool IsPopulated() const { return FIsPopulated; }
    void SetPopulated(bool AValue) { FIsPopulated = AValue; }
    // Forgets everything; the process-wide instance starts over (tests, a new window).
    void Clear();

    // The file's text, without the byte-order mark.
    QString ToXML() const;

private:
    std::map<QString, std::unique_ptr<TContentCacheItem>> FCache;
    bool FIsPopulated = false;
    QStringList FLockedItems;
};
