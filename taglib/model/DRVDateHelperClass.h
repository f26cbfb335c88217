#pragma once

#include "foundation/OleDate.h"

#include <QString>

// Splits the date texts found in tags (2009, 2009-05, 2009-05-12, 2009-05-12T20:15:00...) into
// their parts, optionally filling the missing ones from the clock and bringing them into range.
// Only the constructor and ParseStringToISO8601Date(text, false) matter to the tag library; the
// conversions between dates and the user's mask serve date entry.
//
// The parts are texts, empty when the parsed text did not hold them. Without filling out they are
// the raw cuts at fixed positions, neither checked nor padded (12.05.2009 cuts "12.0", ".2", "09").
class TDRVDateHelperClass {
public:
    // Builds order and masks from the default locale's short date format and its separator.
    TDRVDateHelperClass();

    // Sets the six parts from AString; the returned text stays empty (callers read the parts).
    QString ParseStringToISO8601Date(const QString& AString, bool AFillOut);

    const QString& Year() const { return FYear; }
    const QString& Month() const { return FMonth; }
    // The day part (the property keeps its historical name).
    const QString& Date() const { return FDay; }
    const QString& Hour() const { return FHour; }
    const QString& Minute() const { return FMinute; }
    const QString& Second() const { return FSecond; }

    // The letters D, M and Y in the user's order joined by the date separator, e.g. "D.M.Y".
    QString Order() const;
    // e.g. "DD.MM.YYYY".
    const QString& Mask() const { return FMask; }
    // An input mask for date entry, e.g. "!99.99.9999;1;0".
    const QString& NumericalMask() const { return FNumericalMask; }
    // A sample date in the user's order, e.g. "01.01.2001".
    const QString& DateString() const { return FDateString; }

    // "YYYYMMDD" of the date.
    QString ConvertDateToStr(TDateTime ADate) const;
    // That text as a number, 0 when it is not one.
    int ConvertDateToInt(TDateTime ADate) const;
    // Reads s by the positions of Y, M and D in Mask; a part that is not a number counts as 2001,
    // 1 or 1. An impossible date raises EConvertError.
    TDateTime ConvertStrToDate(const QString& s) const;
    // A YYYYMMDD date (as number or text) written in the user's Mask.
    QString ConvertIntToStr(int i) const;
    QString ConvertString(const QString& s) const;

private:
    void FillOut();

    QString FDateString;
    QString FNumericalMask;
    QString FMask;
    QString FOrder;
    QString FSeparator;
    QString FYear;
    QString FMonth;
    QString FDay;
    QString FHour;
    QString FMinute;
    QString FSecond;
};

// A text holding only an optional sign and decimal digits, within the int range; otherwise ok is
// false. Stricter than QString::toInt, which also accepts surrounding blanks.
int ParseStrictDecimal(const QString& AText, bool* ok);
