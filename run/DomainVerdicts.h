#pragma once
// The domain verdicts of one position, kept by the stored bytes they were
// drawn from. A verdict depends on nothing but the bytes of the field and of
// its depende field in the record (the field layouts, the file's settings
// and the domain stay fixed while a file is read), so a verdict found once
// holds for every later record that repeats those bytes. Coded fields take
// few distinct values, so most records find their verdict here and skip
// reading the values and building the search key.
//
// Direct-mapped: a slot per hash of the bytes, holding the bytes themselves,
// so a verdict is only ever given back for exactly the bytes it was found
// for; a newer verdict takes the slot of an older one. Only positions whose
// two fields together hold at most kMaxBytes bytes are kept.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kvr {

class TDomainVerdicts {
 public:
  static constexpr size_t kMaxBytes = 16;

  // The bytes of the field, then those of its depende field (none when the
  // domain has no depende), zero-padded to kMaxBytes. The two lengths are the
  // same for every record of a file, so the padding cannot make two different
  // pairs alike.
  struct TBytes {
    uint64_t words[2] = {0, 0};
    bool operator==(const TBytes&) const = default;
  };
  // Requires value.size() + depends.size() <= kMaxBytes.
  static TBytes Pack(std::string_view value, std::string_view depends);

  // The verdict kept for the bytes, if there is one.
  std::optional<bool> Find(const TBytes& bytes) const;
  void Keep(const TBytes& bytes, bool verdict);

 private:
  static constexpr int kSlotBits = 7;
  static size_t SlotOf(const TBytes& bytes);

  struct TSlot {
    TBytes bytes;
    bool used = false;
    bool verdict = false;
  };
  std::array<TSlot, size_t{1} << kSlotBits> slots_{};
};

}  // namespace kvr
