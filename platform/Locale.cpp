#include "platform/Locale.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace kvr {

int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  // An empty view may hold a null pointer, which memcmp must not be given even for length 0.
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);  // memcmp is unsigned
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// An installed collation (a Qt collator) is not safe to call from several
// threads at once: worker threads that evaluate expressions take turns.
int TFormatSettings::Compare(std::string_view a, std::string_view b) const {
  if (!CompareText) return CompareBytes(a, b);
  static std::mutex collating;
  std::lock_guard<std::mutex> turn(collating);
  return CompareText(a, b);
}

TFormatSettings TFormatSettings::C() { return TFormatSettings{}; }

TFormatSettings TFormatSettings::Brazilian() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  return s;
}

namespace {
TFormatSettings& Current() {
  static TFormatSettings settings;
  return settings;
}
}  // namespace

const TFormatSettings& FormatSettings() { return Current(); }
void SetFormatSettings(TFormatSettings settings) { Current() = std::move(settings); }

}  // namespace kvr
