#pragma once

#include "taglib/model/DRVAbstractTagField.h"

#include <QString>

// One sub-chunk of a RIFF "INFO" list: a four-character key and a UTF-8 text stored with a
// terminating zero, padded to an even length.
class TDRVWAVCommentField : public TDRVAbstractTextField {
public:
    using TDRVAbstractTextField::TDRVAbstractTextField;

    // Keys whose fields hold numbers: such a field with the text "0" counts as unset.
    static bool IsNumericKey(const QString& AKey);
    // The keys the WAVE writer sets from the tag cache (compared as given).
    static bool IsManagedKey(const QString& AKey);

    // Bytes SaveToStream writes: header, text, terminator and pad.
    int Size() const;
    // True for fields the WAVE writer must carry over from the old tag, because it would not
    // write them again itself.
    bool IsCopyNeeded() const;

    bool GetExists() const override;
    int GetFrameSize() const override { return Size(); }
    // Reads the key, the size and the text at the stream's position; the pad byte is left to
    // the caller. A short read gives what was there.
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToXML() const override;
};
