#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Escaping of text for the XML the system writes by hand, and back. The escaped text is plain
// 7-bit text (every character above 127 becomes a numeric reference), so the files may declare
// ISO-8859-1 and be written as 8-bit text. Stateless; any thread may call it.
class TDRVXMLHelper {
public:
    TDRVXMLHelper() = delete;

    // <?xml version="1.0" encoding="ISO-8859-1"?> without a line break.
    static QString GetXMLProcessingInstruction();

    static QString PrepareXMLString(const QString& AString, bool AConvertSlash = false,
        bool ADecodeUTF8 = false, bool AConvertSpace = false);
    // 8-bit text, widened from the ANSI code page first.
    static QString PrepareXMLString(
        const QByteArray& AString, bool AConvertSlash = false, bool ADecodeUTF8 = false);
    // Keeps line breaks; every CR LF pair becomes "&lt;br/&gt;".
    static QString PrepareXMLStringWithBR(const QString& AString);
    static QString UnPrepareXMLString(const QString& AString);

    // Source holds one byte per character; decoding stops at the first malformed sequence.
    static QString DecodeUTF8(const QString& Source);

    static void AddStringToList(QStringList& AList, const QString& AName, const QString& AValue, bool ACDATA);
    static void AddStringToListNoPreserve(QStringList& AList, const QString& AName, const QString& AValue);
    static void AddIntToList(QStringList& AList, const QString& AName, int AValue);
    static void AddBoolToList(QStringList& AList, const QString& AName, bool AValue);
    static void AddStringToListJSON(
        QStringList& AList, const QString& AName, const QString& AValue, bool ACDATA, bool AIsLast);
    static void AddBoolToListJSON(QStringList& AList, const QString& AName, bool AValue, bool AIsLast);
    static void AddIntToListJSON(QStringList& AList, const QString& AName, int AValue, bool AIsLast);

    // UTF-8 bytes, one per character of the result.
    static QString EncodeUTF8(const QString& Source);
    static QString EncodeUTF8URL(const QString& Source, bool ASpaceIsPlus);
    // Throws EVLKException when the file cannot be read.
    static QString ReadUTF8Doc(const QString& AFilename);
    static QString StringToUTF8XML(const QString& AString, bool AReplaceCRLF);
    static QString WSToHTML(const QString& AString);
    static QString WSToHTMLEx(const QString& AString);
    static void FlattenHTMLDoc(QStringList& ADoc, bool ARemoveATags);
    static QString GetSearchExpression(const QString& AString);
    // Throws EConvertError for a piece that is not a number.
    static QString ParseSearchExpression(const QString& AString);
};
