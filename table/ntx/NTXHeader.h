#pragma once
// The 1024-byte header page of a Clipper NTX index file and the page
// geometry derived from its key size. All integers are little-endian.
//
//   offset size field
//      0    2  signature (6; 7 for Clipper 5.2 and 5.3)
//      2    2  version: update counter, advanced when update mode is left
//      4    4  root page offset
//      8    4  first free page offset (0 = none)
//     12    2  item size I = K + 8
//     14    2  key size K
//     16    2  key decimals
//     18    2  maximum items per page
//     20    2  half page
//     22  256  key expression, NUL-terminated
//    278    1  unique flag        279  1  reserved (0)
//    280    1  descending flag    281  1  reserved (0)
//    282  256  FOR expression, NUL-terminated
//    538    9  order name: at most 8 characters and a NUL
//    547  477  zero
#include <array>
#include <cstdint>
#include <string>

#include "platform/ByteOrder.h"

namespace kvr {

inline constexpr int kNTXPageSize = 1024;
// A page must hold at least two items.
inline constexpr int kNTXMaxKeySize = 330;
// The expression fields hold 255 characters and their terminator.
inline constexpr int kNTXMaxExpressionLength = 255;
inline constexpr int kNTXMaxOrderNameLength = 8;
// The part of the header rewritten when update mode is left.
inline constexpr int kNTXHeaderPrefixSize = 12;
// Page offsets are 32-bit: the last page of a file starts 1024 bytes below
// 4 GiB, so no file grows past this size.
inline constexpr uint64_t kNTXMaxFileSize = uint64_t(1) << 32;

// Item size I = K + 8; m = (1024 - I - 4) div (I + 2) items fit beside the
// offset array; the page is used for 2 * (m div 2) of them so that a split
// leaves two halves of equal size.
struct TNTXGeometry {
  int keySize = 0;
  int itemSize = 0;
  int maxItems = 0;
  int halfPage = 0;
  static TNTXGeometry ForKeySize(int keySize);
};

class TNTXHeader {
 public:
  TNTXHeader() { Clear(); }
  void Clear() { image_.fill(0); }

  uint8_t* Data() { return image_.data(); }
  const uint8_t* Data() const { return image_.data(); }

  uint16_t Signature() const { return Word(0); }
  void SetSignature(uint16_t v) { SetWord(0, v); }
  uint16_t Version() const { return Word(2); }
  void SetVersion(uint16_t v) { SetWord(2, v); }
  uint32_t Root() const { return DWord(4); }
  void SetRoot(uint32_t v) { SetDWord(4, v); }
  uint32_t FreeList() const { return DWord(8); }
  void SetFreeList(uint32_t v) { SetDWord(8, v); }
  uint16_t KeyDecimals() const { return Word(16); }
  void SetKeyDecimals(uint16_t v) { SetWord(16, v); }

  // Fields 12, 14, 18 and 20 as one geometry.
  TNTXGeometry Geometry() const;
  void SetGeometry(const TNTXGeometry& g);

  // Texts longer than their field are cut by these setters; callers refuse
  // them beforehand where a cut would lose meaning.
  std::string KeyExpression() const { return Text(22, 256); }
  void SetKeyExpression(const std::string& s) { SetText(22, 256, s); }
  std::string ForExpression() const { return Text(282, 256); }
  void SetForExpression(const std::string& s) { SetText(282, 256, s); }
  std::string OrderName() const { return Text(538, 9); }
  void SetOrderName(const std::string& s) { SetText(538, 9, s); }

  bool Unique() const { return image_[278] != 0; }
  void SetUnique(bool v) { image_[278] = v ? 1 : 0; }
  bool Descending() const { return image_[280] != 0; }
  void SetDescending(bool v) { image_[280] = v ? 1 : 0; }

 private:
  uint16_t Word(int at) const { return ReadLE16(image_.data() + at); }
  uint32_t DWord(int at) const { return ReadLE32(image_.data() + at); }
  void SetWord(int at, uint16_t v) { WriteLE16(image_.data() + at, v); }
  void SetDWord(int at, uint32_t v) { WriteLE32(image_.data() + at, v); }
  std::string Text(int at, int size) const;
  void SetText(int at, int size, const std::string& s);

  std::array<uint8_t, kNTXPageSize> image_;
};

}  // namespace kvr
