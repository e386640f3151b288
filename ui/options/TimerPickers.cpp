/*
 * Converts timer date-times to and from the pickers' QDateTime by copying the calendar and clock
 * fields one by one, with UTC as the time spec in both directions, so the fields come back as
 * stored.
 */
#include "TimerPickers.h"

QDateTime PickerDateTime(TDateTime Value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  if (!DecodeDateTime(Value, year, month, day, hour, minute, second, ms)) return {};
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

TDateTime FromPickerDateTime(const QDateTime& Value) {
  if (!Value.isValid()) return 0;
  const QDateTime utc = Value.toUTC();
  const QDate date = utc.date();
  const QTime time = utc.time();
  return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                        time.second(), time.msec());
}
