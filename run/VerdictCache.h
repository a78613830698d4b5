#pragma once
// Verdicts kept by the stored bytes they were drawn from. The checks and
// statistics of a record judge fields whose verdict depends on nothing but
// their bytes in the record (the field layouts, the table's settings, the
// number and date formats and the rules stay fixed while a file is read), so
// a verdict found once holds for every later record that repeats those
// bytes. Coded fields take few distinct values, so most records find their
// verdict here and skip reading the values.
//
// The key is up to eight bytes of fields in one word (TKeyOfBytes), laid out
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
// (the first byte lowest); the parts hold at most kWordBytes bytes in all.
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
  const TVerdict* Find(uint64_t key) const {
    const TSlot& slot = slots_[SlotOf(key)];
    return slot.used && slot.key == key ? &slot.verdict : nullptr;
  }
  void Keep(uint64_t key, const TVerdict& verdict) { slots_[SlotOf(key)] = {key, true, verdict}; }

 private:
  // Multiplicative hashing: the top bits of the product pick the slot.
  size_t SlotOf(uint64_t key) const {
    return static_cast<size_t>(key * 0x9E3779B97F4A7C15ull >> shift_);
  }

  struct TSlot {
    uint64_t key = 0;
    bool used = false;
    TVerdict verdict{};
  };
  int shift_;
  std::vector<TSlot> slots_;
};

}  // namespace kvr
