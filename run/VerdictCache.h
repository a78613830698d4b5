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
// older one. Memory is fixed by the number of slots, whatever the number of
// records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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

// Where a field's bytes lie in a record image.
struct TFieldSpan {
  size_t offset = 0, size = 0;

  static TFieldSpan Of(const TField& field) {
    return {static_cast<size_t>(field.Def().Offset), static_cast<size_t>(field.Def().len)};
  }
  // The bytes in an image (not null).
  std::string_view In(const uint8_t* image) const {
    return {reinterpret_cast<const char*>(image) + offset, size};
  }
};

template <typename TVerdict>
class TVerdictCache {
 public:
  // 2^slotBits slots (1..20), chosen for the number of distinct keys expected.
  explicit TVerdictCache(int slotBits)
      : shift_(64 - slotBits), slots_(size_t{1} << slotBits) {}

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
  size_t SlotOf(const TFieldBytes& bytes) const {
    const uint64_t mixed = bytes.first ^ (bytes.second * 0xC2B2AE3D27D4EB4Full);
    return static_cast<size_t>(mixed * 0x9E3779B97F4A7C15ull >> shift_);
  }

  struct TSlot {
    TFieldBytes bytes;
    bool used = false;
    TVerdict verdict{};
  };
  int shift_;
  std::vector<TSlot> slots_;
};

}  // namespace kvr
