#pragma once
// A view over one 1024-byte tree page of an NTX file.
//
//   offset 0             2 bytes  item count n (0 .. maximum items)
//   offset 2             2 bytes each, maximum + 1 of them: the byte offset,
//                        within the page, of slot 0 .. slot maximum
//   behind the offsets   item slots of I = K + 8 bytes:
//                          4 bytes child page offset (0 = none)
//                          4 bytes record number (1-based)
//                          K bytes key, no terminator
//
// Items 0 .. n-1 in key order are the slots named by offsets 0 .. n-1; the
// slot named by offset n carries only its child: the subtree of keys greater
// than the page's last key. Slots never move; inserting and splitting permute
// the offset array.
//
// The page may be a mapped file's own bytes, which another process can
// change at any time, so the count and each slot offset are read once, into
// a local that is checked and then the only one used: a count above the
// maximum, or an offset that puts part of a slot past the page's end, throws
// TNTXBadPage, which the file turns into its cache's read error naming the
// file. Every access is then inside the page whatever its bytes.
#include <cstdint>
#include <cstring>

#include "platform/ByteOrder.h"
#include "table/ntx/NTXHeader.h"

namespace kvr {

// A page no tree of the file holds; never leaves the file's own functions.
struct TNTXBadPage {};

class TNTXPage {
 public:
  TNTXPage(uint8_t* data, const TNTXGeometry& g) : p_(data), g_(&g) {}

  uint8_t* Data() const { return p_; }
  // Asks for every cache line of the page at once: a search then probes
  // slots scattered over the page, and fetching the lines together costs
  // about one memory round trip instead of one per probe.
  void Prefetch() const {
    for (int at = 0; at < kNTXPageSize; at += 64) __builtin_prefetch(p_ + at);
  }
  // 0 .. maximum items.
  int Count() const {
    const int n = ReadLE16(p_);
    if (n > g_->maxItems) throw TNTXBadPage{};
    return n;
  }
  void SetCount(int n) { WriteLE16(p_, uint16_t(n)); }

  // Slot named by offset position i (0 .. maximum), wholly inside the page.
  uint8_t* Slot(int i) const {
    const int offset = SlotOffset(i);
    if (offset > kNTXPageSize - g_->itemSize) throw TNTXBadPage{};
    return p_ + offset;
  }
  // The offset as the page holds it, unchecked: only to be moved within the
  // offset array (Slot checks it where it is used).
  uint16_t SlotOffset(int i) const { return ReadLE16(p_ + 2 + 2 * i); }
  void SetSlotOffset(int i, uint16_t v) { WriteLE16(p_ + 2 + 2 * i, v); }

  // The fields of a slot Slot gave.
  static uint32_t ChildOf(const uint8_t* slot) { return ReadLE32(slot); }
  static uint32_t RecNoOf(const uint8_t* slot) { return ReadLE32(slot + 4); }
  static const uint8_t* KeyOf(const uint8_t* slot) { return slot + 8; }

  uint32_t Child(int i) const { return ChildOf(Slot(i)); }
  void SetChild(int i, uint32_t v) { WriteLE32(Slot(i), v); }
  uint32_t RecNo(int i) const { return RecNoOf(Slot(i)); }
  const uint8_t* Key(int i) const { return KeyOf(Slot(i)); }

  void SetItem(int i, uint32_t child, uint32_t recNo, const uint8_t* key) {
    uint8_t* s = Slot(i);
    WriteLE32(s, child);
    WriteLE32(s + 4, recNo);
    std::memcpy(s + 8, key, size_t(g_->keySize));
  }
  // The rightmost-child slot: only its child offset means anything, so the
  // rest is written as zeros for readers that look at it.
  void SetRightmost(int i, uint32_t child) {
    uint8_t* s = Slot(i);
    std::memset(s, 0, size_t(g_->itemSize));
    WriteLE32(s, child);
  }

  // A fresh page: no items, slots laid out in order behind the offset array,
  // no rightmost child.
  void Format() {
    SetCount(0);
    for (int i = 0; i <= g_->maxItems; ++i)
      SetSlotOffset(i, uint16_t(2 * g_->maxItems + 4 + i * g_->itemSize));
    SetRightmost(0, 0);
  }

 private:
  uint8_t* p_;
  const TNTXGeometry* g_;
};

}  // namespace kvr
