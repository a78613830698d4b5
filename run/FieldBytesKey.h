#pragma once
// A record's field bytes as one 64-bit key. The run remembers what it made
// of a field's bytes (a verdict, a code, a company match) by those bytes
// themselves (the fields' byte views, table/dbf/DBFFieldBytes.h); every
// record of a file lays its fields out alike, so keys built from the same
// fields in the same order are equal exactly when the bytes are, the zero
// bytes above a short key included.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/FieldWords.h"

namespace kvr {

inline constexpr size_t kWordBytes = 8;

// Up to eight bytes as a little-endian number (the first byte lowest), read
// in at most two overlapping loads: overlapping bytes land on themselves.
inline uint64_t WordOf(std::string_view bytes) {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  if (n >= 4) return words::HalfWord(p) | uint64_t{words::HalfWord(p + n - 4)} << (8 * (n - 4));
  const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
  return n > 0 ? byte(0) | byte(n / 2) | byte(n - 1) : 0;
}

// A key of the bytes of several parts, one after the other, in one word
// (the first byte lowest). The caller sees to it that the parts hold at
// most kWordBytes bytes in all.
class TKeyOfBytes {
 public:
  TKeyOfBytes& Add(std::string_view part) {
    if (!part.empty()) key_ |= WordOf(part) << (8 * at_);
    at_ += part.size();
    return *this;
  }
  uint64_t Key() const { return key_; }

 private:
  uint64_t key_ = 0;
  size_t at_ = 0;
};

}  // namespace kvr
