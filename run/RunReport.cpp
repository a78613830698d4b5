#include "run/RunReport.h"

#include <cstdio>

namespace kvr {

std::string IsoDateText(int year, int month, int day) {
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

}  // namespace kvr
