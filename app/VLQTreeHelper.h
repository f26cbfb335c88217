#pragma once

#include <QString>

// The kind of value a field id's cells hold and which editor edits them.
enum class TVTEditNodeType { entUndefined, entText, entValue, entMSLength, entRating, entRelType };

// Who wrote a cell last; stamped on every write.
enum class TChangedByCommand : quint8 { cbcUnchanged, cbcManual, cbcFN2T, cbcDownload };

// The vocabulary of per-track field ids ("cn_artist", ...): their edit kinds and read-only rule.
class TVLQTreeHelper {
public:
    TVLQTreeHelper() = delete;

    static TVTEditNodeType GetEditType(const QString& AColumnName);
    static bool IsReadOnly(const QString& AField);
    static QString GetAllFields();
    static QString GetColumnName(int ATag);
    // Every id of the vocabulary, whatever its kind (a stored layout may name only these).
    static bool IsKnownField(const QString& AField);
    // Whether typed or imported text of the field goes through the capitalizer: not for paths,
    // file names and ISRCs, whose capitals are part of the value.
    static bool IsCapitalized(const QString& AField);
    // The four sort-order ids whose editors are narrower.
    static bool IsSortOrderField(const QString& AField);
};
