#pragma once
// Copies of short byte runs in a few fixed-size moves: cheaper than a library
// call for the lengths of most field texts.
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace kvr {

// Copies n <= 32 bytes in two fixed-size moves that overlap as needed.
inline void CopyShort(char* to, const char* from, size_t n) {
  const auto two = [&](auto width) {
    std::memcpy(to, from, width);
    std::memcpy(to + n - width, from + n - width, width);
  };
  if (n >= 16) two(std::integral_constant<size_t, 16>());
  else if (n >= 8) two(std::integral_constant<size_t, 8>());
  else if (n >= 4) two(std::integral_constant<size_t, 4>());
  else if (n > 0) to[0] = from[0], to[n / 2] = from[n / 2], to[n - 1] = from[n - 1];
}

}  // namespace kvr
