#pragma once
// Dates and times as serial numbers: whole days since 30 December 1899 plus
// the time of day as a fraction (the representation the generic value and the
// date fields use), with the conversions and the pattern formatting the
// report needs.
#include <cstdint>
#include <string>

namespace kvr {

using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
// False when year/month/day is no Gregorian date of years 1..9999.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec = 0);

// Formats with a Qt-style pattern (see Locale.h).
std::string FormatDateTimePattern(const std::string& pattern, TDateTime value);

// The user's short date, a blank and the long time; the time is left out when
// the value is exactly midnight.
std::string DateTimeToStr(TDateTime value);
// The user's short date format.
std::string DateToStr(TDateTime value);

// Reads a text in the user's short date format (the order of d, M and y in the
// pattern; any non-digit separator). False when it is no date.
bool TryStrToDate(const std::string& text, TDateTime& result);

}  // namespace kvr
