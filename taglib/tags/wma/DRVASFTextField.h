#pragma once

#include "taglib/model/DRVAbstractTagField.h"

// A string attribute of a WMA file. WMA attributes are read and written by name through the
// attribute manager, never from a stream, so the stream operations do nothing.
class TDRVASFTextField : public TDRVAbstractTextField {
public:
    using TDRVAbstractTextField::TDRVAbstractTextField;

    int TagLength() const { return FTagLength; }
    int Flags() const { return FFlags; }

    void LoadFromStream(Stream& /*AStream*/, bool /*AUnsynchronization*/) override { }
    void SaveToStream(Stream& /*AStream*/) override { }

private:
    int FTagLength = 0;
    int FFlags = 0;
};

// A DWORD, WORD, QWORD or Boolean attribute of a WMA file. Unlike other number fields it exists
// with the value 0 (a Boolean false, a rating of 0).
class TDRVASFValueField : public TDRVAbstractValueField {
public:
    using TDRVAbstractValueField::TDRVAbstractValueField;

    int TagLength() const { return FTagLength; }
    int Flags() const { return FFlags; }

    bool GetExists() const override { return Content() >= 0; }
    void LoadFromStream(Stream& /*AStream*/, bool /*AUnsynchronization*/) override { }
    void SaveToStream(Stream& /*AStream*/) override { }

private:
    int FTagLength = 0;
    int FFlags = 0;
};
