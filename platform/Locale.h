#pragma once
// The user's regional settings as the program reads them once at start-up:
// separators, short date and long time patterns and the case-sensitive
// collation of texts. A plain struct, so tests can install fixed settings;
// QtLocale.h fills it from the user's environment (LC_ALL / LANG).
//
// Texts here are Windows-1252 bytes. Date and time patterns use Qt's pattern
// letters (d dd M MM yy yyyy H HH h hh m mm s ss z zzz AP ap A a; other characters
// literal, '...' quotes literal text).
#include <functional>
#include <string>
#include <string_view>

namespace kvr {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string ShortDateFormat = "dd/MM/yyyy";
  std::string LongTimeFormat = "HH:mm:ss";
  // Three-way, case-sensitive comparison in the locale's collation order.
  // Empty means plain unsigned byte order.
  std::function<int(std::string_view, std::string_view)> CompareText;

  // CompareText, or CompareBytes when it is empty; safe from any thread
  // (calls of CompareText take turns).

  int Compare(std::string_view a, std::string_view b) const;

  // The C locale: "." and ",", dd/MM/yyyy, HH:mm:ss, byte order.
  static TFormatSettings C();
  // A fixed Brazilian locale for tests: "," and ".", dd/MM/yyyy, HH:mm:ss,
  // byte order unless a collation is installed.
  static TFormatSettings Brazilian();
};

// Plain unsigned byte order (a prefix first): <0, 0 or >0.
int CompareBytes(std::string_view a, std::string_view b);

// The process-wide settings every layer formats and parses with.
const TFormatSettings& FormatSettings();
void SetFormatSettings(TFormatSettings settings);

}  // namespace kvr
