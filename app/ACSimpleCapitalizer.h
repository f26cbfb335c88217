#pragma once

#include <QString>
#include <QStringList>

// Title case for tag text: the first letter and every letter after a delimiter become capitals,
// every other letter small, and whole words found in the fixed spellings take that spelling.
// Both lists are read from the settings once, and again after the settings or the default locale
// changed. Case changes go one code point for one
// under the default QLocale, so nothing is lost ("ß") and no surrogate pair is split.
class TACSimpleCapitalizer {
public:
    TACSimpleCapitalizer() = delete;

    static QString DoCapitalize(const QString& AString, bool AUseCapitalizer);
    static QString CaseConvertWords(const QString& AString);
    // The locale's capital of one code point, or the code point itself when the capital is not
    // exactly one code point.
    static char32_t InternalUpCase(char32_t AChar);
    static char32_t InternalLowCase(char32_t AChar);

    // The entries of the fixed-spelling setting, in order.
    static QStringList FixedSpellings(const QString& ASetting);
};

// Display names of the 15 release types, index = ordinal of TReleaseType; an index outside the
// list (a damaged tag) gives the first name. The picture type names live in PictureTypeList.h.
class TReleaseTypeFields {
public:
    TReleaseTypeFields();
    QString GetName(int AIndex) const;
    static QString GetFields();
    static QString GetReleaseTypeName(int AIndex);
    static int MaxCount() { return 15; }

private:
    QStringList FFieldList;
};
