#pragma once
// Dates and times as serial numbers: whole days since 30 December 1899 plus
// the time of day as a fraction (the representation the generic value and the
// date fields use), with the conversions and the pattern formatting the
// report needs.
#include <cstdint>
#include <string>
#include <string_view>

namespace kvr {

using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
// False when year/month/day is no Gregorian date of years 1..9999.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// The parts of a serial; all 0 for NaN, the infinities and serials outside
// years 1..9999. The time of a negative serial is its fraction's magnitude.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// Raises kvr::Exception ("Invalid argument to date encode" / "... time
// encode") for parts that form no date or time.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec = 0);

// Formats with a Qt-style pattern (see Locale.h): d dd M MM yy yyyy H HH h hh
// m mm s ss z zzz AP ap A a, '...' literal text and '' for a quote. Name forms
// (ddd, MMM) print the two-digit number.
std::string FormatDateTimePattern(const std::string& pattern, TDateTime value);

// The user's short date, a blank and the long time; the time is left out when
// the value is exactly midnight.
std::string DateTimeToStr(TDateTime value);
// The user's short date format.
std::string DateToStr(TDateTime value);

// Reads a text in the user's short date format: three groups of digits in the
// order of d, M and y in the pattern, separated by any non-digits, blanks
// allowed around. A year of one or two digits is 2000-2049 below 50, else
// 1950-1999. False when it is no date.
bool TryStrToDate(std::string_view text, TDateTime& result);

}  // namespace kvr
