#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TFN2TReplacementItem {
    QString Original;
    QString Replacement;
    bool operator==(const TFN2TReplacementItem&) const = default;
};

// The filename-to-tag engine's settings as kept in its settings file. The program only reads,
// keeps and writes them; what they mean is the engine's business.
class TDVFN2TSettings {
public:
    // Empties the lists; a file that does not load leaves them empty and the other values as they were.
    void LoadFromFile(const QString& AFilename);
    // Written beside the file and renamed over it; a failure is logged and answered false.
    bool SaveToFile(const QString& AFilename, bool AExtractMode) const;
    // The file's exact bytes.
    QByteArray ToBytes(bool AExtractMode) const;

    int FullPathParsing() const { return FFullPathParsing; }
    void SetFullPathParsing(int AValue) { FFullPathParsing = AValue; }
    bool GreedyMode() const { return FGreedyMode; }
    void SetGreedyMode(bool AValue) { FGreedyMode = AValue; }
    const QStringList& RemoveList() const { return FRemoveList; }
    void SetRemoveList(const QStringList& AValue) { FRemoveList = AValue; }
    const QStringList& RemoveEndList() const { return FRemoveEndList; }
    void SetRemoveEndList(const QStringList& AValue) { FRemoveEndList = AValue; }
    const QList<TFN2TReplacementItem>& ReplaceList() const { return FReplaceList; }
    void SetReplaceList(const QList<TFN2TReplacementItem>& AValue) { FReplaceList = AValue; }
    const QStringList& UserDefinedTemplatesList() const { return FUserDefinedTemplatesList; }
    void SetUserDefinedTemplatesList(const QStringList& AValue) { FUserDefinedTemplatesList = AValue; }

    // Appends an older settings document's words, pairs and templates; false when it does not load.
    bool ImportOldDocument(const QString& AFilename);

private:
    int FFullPathParsing = 0;
    bool FGreedyMode = false;
    QStringList FRemoveList;
    QStringList FRemoveEndList;
    QList<TFN2TReplacementItem> FReplaceList;
    QStringList FUserDefinedTemplatesList;
};
