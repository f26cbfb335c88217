#pragma once

#include <QList>
#include <QString>

class TDRVAudioFile;

// What the tag examiner lists for one file: the stream properties and every field of every tag
// kind the file holds, as stored. Kept apart from the tree so the rules can be checked directly.
struct TTagExaminerRow {
    QString FieldName;
    QString Content;
    QString Extended;
};

struct TTagExaminerGroup {
    QString GroupName;
    QList<TTagExaminerRow> Rows;
};

// The groups in the order they are shown, each group's rows sorted by name (locale-aware,
// case-sensitive, stable). Raises EDRVAudioFile when the file is missing.
QList<TTagExaminerGroup> ReadTagExaminerGroups(const QString& AFilename);

// The shown id of an ID3v2 text frame: three ids that tags converted from version 2.3 carry
// under their 2.4 names are shown under their old names.
QString ShownID3v2TextId(const QString& AKey, bool AConvertedFrom23);

// One group's rows in display order.
void SortTagExaminerRows(QList<TTagExaminerRow>& ARows);
