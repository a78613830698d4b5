#pragma once
// Verdicts kept by the stored bytes they were drawn from. The checks and
// statistics of a record judge fields whose verdict depends on nothing but
// their bytes in the record (the field layouts, the table's settings, the
// number and date formats and the rules stay fixed while a file is read), so
// a verdict found once holds for every later record that repeats those
// bytes. Coded fields take few distinct values, so most records find their
// verdict here and skip reading the values.
//
// The key is up to sixteen bytes of fields as two words (WordOf), laid out
// the same way for every record of a file, so the zero padding cannot make
// two different byte strings alike. Direct-mapped: a slot per hash of the
// key, holding the key itself, so a verdict is only ever given back for
// exactly the bytes it was found for; a newer verdict takes the slot of an
// older one. Memory is fixed: 2^SlotBits slots whatever the number of
// records; SlotBits is chosen for the number of distinct keys expected.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table/DBFDataSet.h"
#include "table/FieldWords.h"

namespace kvr {

struct TFieldBytes {
  uint64_t first = 0, second = 0;
  bool operator==(const TFieldBytes&) const = default;
};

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

// The field's bytes in a record image (not null).
inline std::string_view FieldBytes(const TField& field, const uint8_t* image) {
  const TDBFFieldDef& def = field.Def();
  return {reinterpret_cast<const char*>(image) + def.Offset, static_cast<size_t>(def.len)};
}

template <typename TVerdict, int SlotBits>
class TVerdictCache {
 public:
  // The verdict kept for the bytes, or null; valid until the next Keep.
  const TVerdict* Find(const TFieldBytes& bytes) const {
    const TSlot& slot = slots_[SlotOf(bytes)];
    return slot.used && slot.bytes == bytes ? &slot.verdict : nullptr;
  }
  void Keep(const TFieldBytes& bytes, const TVerdict& verdict) {
    slots_[SlotOf(bytes)] = {bytes, true, verdict};
  }

 private:
  // Multiplicative hashing: the top bits of the mixed words pick the slot.
  static size_t SlotOf(const TFieldBytes& bytes) {
    const uint64_t mixed = bytes.first ^ (bytes.second * 0xC2B2AE3D27D4EB4Full);
    return static_cast<size_t>(mixed * 0x9E3779B97F4A7C15ull >> (64 - SlotBits));
  }

  struct TSlot {
    TFieldBytes bytes;
    bool used = false;
    TVerdict verdict{};
  };
  std::array<TSlot, size_t{1} << SlotBits> slots_{};
};

}  // namespace kvr
