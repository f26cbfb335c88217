#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

// Stored as its ordinal; a file may hold any byte, which is kept as it is.
enum class TRegValueType : quint8 { rtUndefined = 0, rtString = 1, rtInteger = 2, rtBoolean = 3 };

class TRegValueItem {
public:
    TRegValueItem(TRegValueType AType, const QString& AValue)
        : ValueType(AType)
        , Value(AValue)
    {
    }
    static std::unique_ptr<TRegValueItem> CreateItem(TRegValueType AType, const QString& AValue)
    {
        return std::make_unique<TRegValueItem>(AType, AValue);
    }
    // The item's line of "Options.dat", escaped to 7-bit text.
    QString ToXML(const QString& AKey) const;

    TRegValueType ValueType;
    QString Value;
};

// The typed settings store of the whole system, kept in "Options.dat" in the per-user folder.
// Every built-in default is present from construction on; reads never fail (a missing or
// unreadable value gives the default, empty text, false or the caller's fallback).
// Booleans are stored as "-1" and "0", integers as decimal text. Keys compare with case.
class TACRegistryUnit {
public:
    TACRegistryUnit();
    ~TACRegistryUnit();
    TACRegistryUnit(const TACRegistryUnit&) = delete;
    TACRegistryUnit& operator=(const TACRegistryUnit&) = delete;

    // The application context passes its options file. A file that does not parse is kept aside under
    // its name with ".bad" appended and the defaults apply. Saving writes beside the file and
    // moves over it, readable by the owner only (it holds the proxy password); a failure is
    // logged and leaves the old file as it was.
    void LoadSettings(const QString& AFilename);
    bool SaveSettings(const QString& AFilename);

    QString GetString(const QString& AName) const;
    int GetInteger(const QString& AName, int ADefault) const;
    bool GetBoolean(const QString& AName) const;
    // A key that exists keeps its type; a new one takes the type of the setter.
    void SetString(const QString& AName, const QString& AValue);
    void SetInteger(const QString& AName, int AValue);
    void SetBoolean(const QString& AName, bool AValue);
    bool PropertyExists(const QString& AName) const;

    // Changes with every value set or loaded, and differs between stores: a reader that keeps what
    // it derived from the settings knows by it when to derive again.
    quint64 Revision() const { return FRevision; }

    // Current keys in the order they were first entered.
    const QStringList& Keys() const { return FKeyOrder; }
    const TRegValueItem* Item(const QString& AName) const;
    const TRegValueItem* DefaultItem(const QString& AName) const;

    // The machine-wide default of "ActiveLanguage", empty when absent.
    static QString ReadInstalledLanguage();
    // The system temporary folder with a trailing "/".
    static QString SystemTempPath();

private:
    void addDefault(const QString& AName, TRegValueType AType, const QString& AValue);
    void bumpRevision();
    void setValue(const QString& AName, TRegValueType ANewType, const QString& AValue);
    const TRegValueItem* effectiveItem(const QString& AName) const;

    std::map<QString, std::unique_ptr<TRegValueItem>> FKeyList;
    std::map<QString, std::unique_ptr<TRegValueItem>> FDefaultKeyList;
    QStringList FKeyOrder;
    quint64 FRevision = 0;
};
