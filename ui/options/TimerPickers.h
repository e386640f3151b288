#pragma once
// The timer page's date and time pickers hold the timers' date-times, which
// are box time without a time zone: the pickers work in UTC, so that no
// daylight-saving gap or doubled hour of the PC's zone touches them.

#include <QDateTime>

#include "DateTime.h"

// Value as a picker's date-time; an invalid QDateTime for a value outside
// the calendar.
QDateTime PickerDateTime(TDateTime Value);
// A picker's date-time back (0 for an invalid one).
TDateTime FromPickerDateTime(const QDateTime& Value);
