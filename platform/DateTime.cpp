#include "platform/DateTime.h"

#include <cmath>
#include <vector>

#include "platform/Exception.h"
#include "platform/Locale.h"
#include "platform/NumberText.h"

namespace kvr {

namespace {

constexpr int64_t kMsecPerDay = 86400000;

// Days from 1 January of year 0 (proleptic Gregorian) to the given date,
// counting through March-based years so that leap days fall at year end.
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Serial 0 is 30 December 1899.
constexpr int64_t kEpoch = DaysFromCivil(1899, 12, 30);
// Serials of 1 January 1 and 31 December 9999, the dates this type holds.
constexpr int64_t kFirstSerial = DaysFromCivil(1, 1, 1) - kEpoch;
constexpr int64_t kLastSerial = DaysFromCivil(9999, 12, 31) - kEpoch;

using date_detail::DaysFromValidCivil;
static_assert(DaysFromValidCivil(1, 1, 1) == DaysFromCivil(1, 1, 1));
static_assert(date_detail::kEpochDays == kEpoch);
static_assert(DaysFromValidCivil(2000, 2, 29) == DaysFromCivil(2000, 2, 29));
static_assert(DaysFromValidCivil(2100, 3, 1) == DaysFromCivil(2100, 3, 1));
static_assert(DaysFromValidCivil(9999, 12, 31) == DaysFromCivil(9999, 12, 31));
// The month tables against the full count, on the first and last day of
// every month of a common and a leap year.
constexpr bool MonthTablesAgree() {
  for (unsigned year : {2023u, 2024u})
    for (unsigned m = 1; m <= 12; ++m) {
      const unsigned last = static_cast<unsigned>(DaysInMonth(static_cast<int>(year), static_cast<int>(m)));
      for (unsigned d : {1u, last})
        if (DaysFromValidCivil(year, m, d) != DaysFromCivil(year, m, d)) return false;
    }
  return true;
}
static_assert(MonthTablesAgree());

// The time of day in whole milliseconds; a negative serial keeps its time
// as the positive fraction (-1.25 is 29 December 1899, 06:00).
int64_t MsecOfDay(TDateTime value) {
  const double fraction = std::fabs(value - std::trunc(value));
  const int64_t ms = std::llround(fraction * kMsecPerDay);
  return ms >= kMsecPerDay ? kMsecPerDay - 1 : ms;
}

// Appends a non-negative number with at least `width` digits, zero-padded.
void AppendNumber(std::string& out, int value, size_t width) { AppendPaddedNumber(out, value, width, '0'); }

struct TDateTimeParts {
  int year, month, day, hour, minute, second, msec;
};

// Appends one run of a pattern letter (e.g. "dd") with the value it stands
// for: one letter the plain number, more letters two digits (y: "yy" two,
// else four; z: "zzz" three).
void AppendField(std::string& out, char letter, size_t count, const TDateTimeParts& t,
                 bool twelveHour) {
  const size_t width = count == 1 ? 1 : 2;
  switch (letter) {
    // Name forms (ddd, MMMM) are not produced: the locale layer gives only
    // numeric date patterns, and longer runs print two digits.
    case 'd': return AppendNumber(out, t.day, width);
    case 'M': return AppendNumber(out, t.month, width);
    case 'y':
      if (count == 2) return AppendNumber(out, t.year % 100, 2);
      return AppendNumber(out, t.year, 4);
    case 'H':
    case 'h': {
      int h = t.hour;
      if (letter == 'h' && twelveHour) h = t.hour % 12 == 0 ? 12 : t.hour % 12;
      return AppendNumber(out, h, width);
    }
    case 'm': return AppendNumber(out, t.minute, width);
    case 's': return AppendNumber(out, t.second, width);
    case 'z': return AppendNumber(out, t.msec, count == 1 ? 1 : 3);
    default: out.append(count, letter);
  }
}

// The longest run of a pattern letter that forms one field.
size_t MaxRun(char letter) {
  switch (letter) {
    case 'd': case 'M': case 'y': return 4;
    case 'z': return 3;
    default: return 2;
  }
}

// Appends the quoted literal that starts at the quote at `open` ("''" is
// one quote, inside or outside a quoted text); returns the index after it.
size_t AppendQuoted(const std::string& pattern, size_t open, std::string& out) {
  if (pattern.compare(open, 2, "''") == 0) {
    out += '\'';
    return open + 2;
  }
  size_t i = open + 1;
  while (i < pattern.size()) {
    if (pattern[i] != '\'') {
      out += pattern[i++];
    } else if (pattern.compare(i, 2, "''") == 0) {
      out += '\'';
      i += 2;
    } else {
      return i + 1;
    }
  }
  return i;
}

// Whether the pattern holds an AM/PM marker outside quotes (then h and hh
// count hours 1..12).
bool HasAmPm(const std::string& pattern) {
  bool quoted = false;
  for (char c : pattern) {
    if (c == '\'') quoted = !quoted;
    else if (!quoted && (c == 'A' || c == 'a')) return true;
  }
  return false;
}

bool IsPatternLetter(char c) {
  return c == 'd' || c == 'M' || c == 'y' || c == 'H' || c == 'h' || c == 'm' || c == 's' ||
         c == 'z';
}

}  // namespace

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  if (!std::isfinite(value) || value < kFirstSerial - 1 || value > kLastSerial + 1) {
    year = month = day = 0;
    return;
  }
  CivilFromDays(static_cast<int64_t>(std::trunc(value)) + kEpoch, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  if (!std::isfinite(value)) {
    hour = minute = second = msec = 0;
    return;
  }
  const int64_t ms = MsecOfDay(value);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) throw Exception("Invalid argument to date encode");
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    throw Exception("Invalid argument to time encode");
  const double time =
      static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMsecPerDay;
  return date < 0 ? date - time : date + time;
}

std::string FormatDateTimePattern(const std::string& pattern, TDateTime value) {
  TDateTimeParts t;
  DecodeDate(value, t.year, t.month, t.day);
  DecodeTime(value, t.hour, t.minute, t.second, t.msec);
  const bool twelveHour = HasAmPm(pattern);
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      i = AppendQuoted(pattern, i, out);
    } else if (c == 'A' || c == 'a') {  // "A" / "AP": AM or PM, "a" / "ap" lower case
      const bool morning = t.hour < 12;
      out += c == 'A' ? (morning ? "AM" : "PM") : (morning ? "am" : "pm");
      i += i + 1 < pattern.size() && (pattern[i + 1] == 'P' || pattern[i + 1] == 'p') ? 2 : 1;
    } else if (IsPatternLetter(c)) {
      size_t count = 1;
      while (i + count < pattern.size() && pattern[i + count] == c && count < MaxRun(c)) ++count;
      AppendField(out, c, count, t, twelveHour);
      i += count;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string DateToStr(TDateTime value) {
  return FormatDateTimePattern(FormatSettings().ShortDateFormat, value);
}

std::string DateTimeToStr(TDateTime value) {
  std::string text = DateToStr(value);
  if (std::isfinite(value) && MsecOfDay(value) != 0) {
    text += ' ';
    text += FormatDateTimePattern(FormatSettings().LongTimeFormat, value);
  }
  return text;
}

bool TryStrToDate(std::string_view text, TDateTime& result) {
  // The order in which day, month and year appear in the short date format.
  std::string order;
  for (char c : FormatSettings().ShortDateFormat)
    if ((c == 'd' || c == 'M' || c == 'y') && order.find(c) == std::string::npos) order += c;
  if (order.size() != 3) order = "dMy";

  std::vector<std::string> groups;
  bool inDigits = false;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (digit && !inDigits) groups.emplace_back();
    if (digit) groups.back() += c;
    inDigits = digit;
  }
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  const bool bordersAreDigits = first != std::string::npos && text[first] >= '0' &&
                                text[first] <= '9' && text[last] >= '0' && text[last] <= '9';
  if (groups.size() != 3 || !bordersAreDigits) return false;

  int year = 0, month = 0, day = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (groups[i].size() > 4) return false;
    const int v = std::stoi(groups[i]);
    if (order[i] == 'd') day = v;
    else if (order[i] == 'M') month = v;
    else year = groups[i].size() <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
  }
  return TryEncodeDate(year, month, day, result);
}

}  // namespace kvr
