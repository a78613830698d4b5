#pragma once
// Trimming as the system does it everywhere (field names in a header, the
// texts a run checks, the expression functions ALLTRIM, LTRIM and RTRIM):
// the characters of codes 0 to 32, blanks and control characters alike, go
// from the ends. The views point into the text they are given.
#include <string>
#include <string_view>

namespace kvr {

constexpr bool IsTrimmedChar(char c) { return static_cast<unsigned char>(c) <= 32; }

constexpr std::string_view TrimLeftView(std::string_view text) {
  while (!text.empty() && IsTrimmedChar(text.front())) text.remove_prefix(1);
  return text;
}
constexpr std::string_view TrimRightView(std::string_view text) {
  while (!text.empty() && IsTrimmedChar(text.back())) text.remove_suffix(1);
  return text;
}
// Inline: every check of a record trims its text.
constexpr std::string_view TrimView(std::string_view text) { return TrimRightView(TrimLeftView(text)); }
inline std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

}  // namespace kvr
