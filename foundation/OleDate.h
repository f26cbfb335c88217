#pragma once

#include <QDateTime>

// A date and time as days since 30 December 1899, the fraction being the time of day, in
// local time. Before the base day the fraction still counts forwards from midnight:
// -1.25 is 29 December 1899, 06:00.
using TDateTime = double;

// The local date and time of a value, to the millisecond.
TDateTime dateTimeToOleDate(const QDateTime& value);

// Local time; an invalid QDateTime for a value that names no day Qt can hold.
QDateTime oleDateToDateTime(TDateTime value);
