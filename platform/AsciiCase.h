#pragma once
// ASCII case: only the letters a to z and A to Z change; every other byte,
// the Windows-1252 letters above 127 included, stays as it is. Index bag
// names, expression words and code-page names are compared this way, and
// field names are upper-cased this way as the header is read; a lookup of a
// field by name folds the whole Windows-1252 case instead (Cp1252.h).
#include <string>
#include <string_view>

namespace kvr {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiUpperText(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace kvr
