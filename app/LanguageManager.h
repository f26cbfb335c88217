#pragma once

#include <QString>

// The kinds of template files the list dialog knows, in their stored order.
enum class TTemplateType {
    ttUndefined, ttFRW, ttRTW, ttAFEColumns, ttDBEColumns, ttDTE, ttTranslation, ttActions,
    ttDatabaseQueryBuilder, ttCustomEditor, ttAudioCDEditor, ttTrackListEditor, ttAlbumBrowser,
    ttAdvancedQueries, ttSubtracks, ttDeviceSync, ttCDRipper, ttAlbumDetailColumns, ttIpodColumns,
    ttTrackDownload, ttFN2T
};

// Which language file is active and what language a file holds.
class TLanguageManager {
public:
    TLanguageManager() = delete;
    // The stored "ActiveLanguage"; ADefaultPath is not consulted.
    static QString GetLanguageFile(const QString& ADefaultPath);
    // The language name from the file's metadata; empty when the file is unreadable or has none.
    static QString GetActiveLanguage(const QString& AFilename);
    static void LoadLanguageFile(const QString& AFilename, QString& AStringsFile);
    static QString GetActiveLanguageBugString() { return {}; }
};

// The header attributes of XML template files.
class TTemplateParser {
public:
    TTemplateParser() = delete;
    static QString GetDescription(const QString& AFilename);
    static QString GetTemplateType(const QString& AFilename);
    static bool VerifyTemplate(const QString& AFilename, const QString& AID, QString& ADescription, QString& AVersion);
};
