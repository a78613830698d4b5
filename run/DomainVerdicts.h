#pragma once
// The domain verdicts of one position, kept by the stored bytes they were
// drawn from. A verdict depends on nothing but the bytes of the field and of
// its depende field in the record (the field layouts, the table's settings,
// the number and date formats and the domain stay fixed while a file is
// read), so a verdict found once holds for every later record that repeats
// those bytes. Coded fields take few distinct values, so most records find
// their verdict here and skip reading the values and building the search key.
//
// Direct-mapped: a slot per hash of the bytes, holding the bytes themselves,
// so a verdict is only ever given back for exactly the bytes it was found
// for; a newer verdict takes the slot of an older one. Only positions whose
// field and depende field hold at most kMaxBytes bytes each are kept.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "table/FieldWords.h"

namespace kvr {

class TDomainVerdicts {
 public:
  static constexpr size_t kMaxBytes = 8;

  // The bytes of the field and those of its depende field (none when the
  // domain has no depende), each zero-padded to a word. The lengths are the
  // same for every record of a file, so the padding cannot make two
  // different byte strings alike.
  struct TBytes {
    uint64_t value = 0, depends = 0;
    bool operator==(const TBytes&) const = default;
  };
  // Requires both sizes <= kMaxBytes.
  static TBytes Pack(std::string_view value, std::string_view depends) {
    return {WordOf(value), WordOf(depends)};
  }

  // The verdict kept for the bytes, if there is one.
  std::optional<bool> Find(const TBytes& bytes) const {
    const TSlot& slot = slots_[SlotOf(bytes)];
    if (slot.used && slot.bytes == bytes) return slot.verdict;
    return std::nullopt;
  }
  void Keep(const TBytes& bytes, bool verdict) { slots_[SlotOf(bytes)] = {bytes, true, verdict}; }

 private:
  static constexpr int kSlotBits = 7;

  // Up to eight bytes as a little-endian number (the first byte lowest),
  // read in at most two overlapping loads: overlapping bytes land on
  // themselves.
  static uint64_t WordOf(std::string_view bytes) {
    const char* p = bytes.data();
    const size_t n = bytes.size();
    if (n >= 4) return words::HalfWord(p) | uint64_t{words::HalfWord(p + n - 4)} << (8 * (n - 4));
    const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
    return n > 0 ? byte(0) | byte(n / 2) | byte(n - 1) : 0;
  }

  // Multiplicative hashing: the top bits of the mixed words pick the slot.
  static size_t SlotOf(const TBytes& bytes) {
    const uint64_t mixed = bytes.value ^ (bytes.depends * 0xC2B2AE3D27D4EB4Full);
    return static_cast<size_t>(mixed * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits));
  }

  struct TSlot {
    TBytes bytes;
    bool used = false;
    bool verdict = false;
  };
  std::array<TSlot, size_t{1} << kSlotBits> slots_{};
};

}  // namespace kvr
