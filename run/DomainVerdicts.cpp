#include "run/DomainVerdicts.h"

namespace kvr {

// Byte by byte into the words (little-endian order): the words stay in
// registers, where a copy through memory would be read back at once.
TDomainVerdicts::TBytes TDomainVerdicts::Pack(std::string_view value, std::string_view depends) {
  TBytes bytes;
  size_t at = 0;
  for (std::string_view part : {value, depends})
    for (char c : part) {
      bytes.words[at / 8] |= uint64_t{static_cast<unsigned char>(c)} << (8 * (at % 8));
      ++at;
    }
  return bytes;
}

// Multiplicative hashing: the top bits of the mixed words pick the slot.
size_t TDomainVerdicts::SlotOf(const TBytes& bytes) {
  const uint64_t mixed = bytes.words[0] ^ (bytes.words[1] * 0xC2B2AE3D27D4EB4Full);
  return static_cast<size_t>(mixed * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits));
}

std::optional<bool> TDomainVerdicts::Find(const TBytes& bytes) const {
  const TSlot& slot = slots_[SlotOf(bytes)];
  if (slot.used && slot.bytes == bytes) return slot.verdict;
  return std::nullopt;
}

void TDomainVerdicts::Keep(const TBytes& bytes, bool verdict) {
  slots_[SlotOf(bytes)] = {bytes, true, verdict};
}

}  // namespace kvr
