#pragma once

#include <QString>
#include <QStringList>

// The display names of the 21 attached-picture types, by type number. Tags may carry numbers
// up to 255; those get a numbered fallback name instead of an error.
class TPictureTypeList {
public:
    static constexpr int kCount = 21;

    TPictureTypeList();
    QString GetFieldByID(int AIndex) const;
    // -1 when absent; compared ignoring case.
    int GetIndex(const QString& AString) const;
    static QString GetFields();
    // "Unknown (%d)" translated, for a type number outside the list.
    static QString FallbackName(int AType);

private:
    QStringList FFieldList;
};
