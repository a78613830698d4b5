#pragma once
// The text conventions of the run: trimming removes the characters of codes
// 0 to 32 at both ends (Trim.h); upper-casing changes only the letters a to z
// (AsciiCase.h); memory table columns keep at most their width of characters.
#include <string>
#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/Trim.h"

namespace kvr {

inline std::string CutText(std::string_view text, size_t width) {
  return std::string(text.substr(0, width));
}

}  // namespace kvr
