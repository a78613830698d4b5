#pragma once
// The width rule of the memory tables' text columns (KeyedTable.h): a
// column keeps at most its width of characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace kvr {

inline std::string CutText(std::string_view text, size_t width) {
  return std::string(text.substr(0, width));
}

}  // namespace kvr
