#pragma once
// The text conventions of the run: trimming removes the characters of codes
// 0 to 32 at both ends; upper-casing changes only the letters a to z; memory
// table columns keep at most their width of characters.
#include <string>
#include <string_view>

#include "platform/AsciiCase.h"

namespace kvr {

// Inline: every check of a record trims its text.
inline std::string_view TrimView(std::string_view text) {
  const auto trimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}
inline std::string Trim(std::string_view text) { return std::string(TrimView(text)); }
// Only the trailing characters of codes 0 to 32 removed.
inline std::string_view TrimRightView(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}
inline std::string TrimRight(std::string_view text) { return std::string(TrimRightView(text)); }
inline std::string CutText(std::string_view text, size_t width) {
  return std::string(text.substr(0, width));
}

}  // namespace kvr
