#pragma once

#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"

#include <QString>
#include <QStringList>

// Answers the generic tag properties from the attributes of a WMA file: the Windows Media names
// ("WM/...") and the system's own ("V2/...").
class TDRVAudioFileWMAPropertyGetter : public TDRVAudioFileAbstractPropertyGetter {
public:
    using TDRVAudioFileAbstractPropertyGetter::TDRVAudioFileAbstractPropertyGetter;

    VLK_OVERRIDE_TAG_PROPERTY_GETTERS

private:
    // The first field of the name (ignoring case) when it is a text field, else "".
    QString Text(const QString& AName) const;
    // The first field of the name when it is a value field, else -1.
    int Number(const QString& AName) const;
    TDRVAudioFileTrackRecord NumberPair(const QString& AName) const;
    // Every text field of the name, in order.
    QStringList Texts(const QString& AName) const;
    QString TextElse(const QString& AFirst, const QString& ASecond) const;
    // The text as a decimal number, 0 when absent or not a number.
    int TextNumber(const QString& AName) const;
};
