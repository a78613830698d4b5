#pragma once
// Verdicts kept by the stored bytes they were drawn from. The checks and
// statistics of a record judge fields whose verdict depends on nothing but
// their bytes in the record (the field layouts, the table's settings, the
// number and date formats, the current year and the rules stay fixed while
// a file is read), so a verdict found once holds for every later record
// that repeats those bytes. Coded fields take few distinct values, so most
// records find their verdict here and skip reading the values. Callers keep
// only verdicts reached without an error: bytes whose reading raises raise
// again at every record that holds them.
//
// The key is up to eight bytes of fields in one word (TKeyOfBytes), and a
// cache serves one set of fields of one file. Direct-mapped: a slot per
// hash of the key, holding the key itself, so a verdict is only ever given
// back for exactly the bytes it was found for; a newer verdict takes the
// slot of an older one. Memory is fixed by the number of slots, whatever
// the number of records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "run/FieldBytesKey.h"

namespace kvr {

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
