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

constexpr bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
// 0 for a month outside 1..12.
constexpr int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

namespace date_detail {
// Days before each month (1..12) in a year counted from March, so that a
// leap day falls at the year's end.
constexpr unsigned kMarchDaysBefore[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
// Days in each month (1..12) of a common year.
constexpr unsigned kCommonMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days from 1 January of year 0 (proleptic Gregorian) to a valid date of
// years 1..9999, through March-based years; unsigned, as the March-based
// year is never negative. (y / 100 / 4 is y / 400.)
constexpr unsigned DaysFromValidCivil(unsigned y, unsigned m, unsigned d) {
  y -= m <= 2;
  const unsigned centuries = y / 100;
  return y * 365 + y / 4 - centuries + centuries / 4 + kMarchDaysBefore[m] + d - 1;
}
// Serial 0 is 30 December 1899.
constexpr int64_t kEpochDays = DaysFromValidCivil(1899, 12, 30);
}  // namespace date_detail

// False when year/month/day is no Gregorian date of years 1..9999. Inline:
// the date fields' readers encode a date per field read. (Only the 29th of
// February needs the leap-year rule.)
inline bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const auto m = static_cast<unsigned>(month), d = static_cast<unsigned>(day);
  if (d > date_detail::kCommonMonthDays[m] && !(m == 2 && d == 29 && IsLeapYear(year))) return false;
  const auto days = date_detail::DaysFromValidCivil(static_cast<unsigned>(year), m, d);
  result = static_cast<double>(static_cast<int64_t>(days) - date_detail::kEpochDays);
  return true;
}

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
