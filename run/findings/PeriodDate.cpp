/*
 * Turns eight-digit bounds into dates through one strict parser, on which both the ISO text and
 * the day-after test rest, so a text that is no date is never compared as one.
 */
#include "run/findings/PeriodDate.h"

#include <algorithm>
#include <cstdio>

namespace kvr {

namespace {

// Expects digits only, which PeriodDate checks first; at most four come in, so the value cannot
// overflow.
int Digits(std::string_view text) {
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<TDateTime> PeriodDate(std::string_view text) {
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  TDateTime date;
  if (!TryEncodeDate(Digits(text.substr(0, 4)), Digits(text.substr(4, 2)), Digits(text.substr(6, 2)), date))
    return std::nullopt;
  return date;
}

std::string PeriodIsoText(std::string_view text) {
  const std::optional<TDateTime> date = PeriodDate(text);
  if (!date) return std::string(text);
  int year, month, day;
  DecodeDate(*date, year, month, day);
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
  return iso;
}

bool PeriodFollows(std::string_view previousEnd, std::string_view start) {
  const std::optional<TDateTime> end = PeriodDate(previousEnd), begin = PeriodDate(start);
  // Adding 1 moves a date by one day: 20240229 is followed by 20240301.
  return end && begin && *begin == *end + 1;
}

}  // namespace kvr
