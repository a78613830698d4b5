#pragma once
// Numbers of fixed width read from and written to bytes in a stated order,
// whatever the host's: little-endian (the lowest byte first), as the DBF
// and NTX files store their counts, offsets and record numbers, and as the
// eight-byte words of FieldWords.h are taken; big-endian (the highest byte
// first), where bytes are to compare as a number in the order they stand.
// The bytes need no alignment.
#include <bit>
#include <cstdint>
#include <cstring>

namespace kvr {

namespace byte_order_detail {

template <typename T>
T Load(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

inline uint16_t Swap(uint16_t value) { return __builtin_bswap16(value); }
inline uint32_t Swap(uint32_t value) { return __builtin_bswap32(value); }
inline uint64_t Swap(uint64_t value) { return __builtin_bswap64(value); }

// The same conversion serves both ways: to the host's order and back.
template <typename T>
T FromLittle(T value) {
  if constexpr (std::endian::native == std::endian::big) return Swap(value);
  return value;
}

template <typename T>
T FromBig(T value) {
  if constexpr (std::endian::native == std::endian::little) return Swap(value);
  return value;
}

}  // namespace byte_order_detail

inline uint16_t ReadLE16(const void* p) {
  return byte_order_detail::FromLittle(byte_order_detail::Load<uint16_t>(p));
}
inline uint32_t ReadLE32(const void* p) {
  return byte_order_detail::FromLittle(byte_order_detail::Load<uint32_t>(p));
}
inline uint64_t ReadLE64(const void* p) {
  return byte_order_detail::FromLittle(byte_order_detail::Load<uint64_t>(p));
}
inline uint16_t ReadBE16(const void* p) {
  return byte_order_detail::FromBig(byte_order_detail::Load<uint16_t>(p));
}
inline uint64_t ReadBE64(const void* p) {
  return byte_order_detail::FromBig(byte_order_detail::Load<uint64_t>(p));
}

inline void WriteLE16(void* p, uint16_t value) {
  value = byte_order_detail::FromLittle(value);
  std::memcpy(p, &value, sizeof value);
}
inline void WriteLE32(void* p, uint32_t value) {
  value = byte_order_detail::FromLittle(value);
  std::memcpy(p, &value, sizeof value);
}

}  // namespace kvr
