/*
 * Collects fixed-size keys and their record numbers in flat arrays, then hands them out sorted.
 * Add takes the next slot without checking for room, so the caller must drain once Full is true.
 * Drain sorts small items that refer to the slots, leaving the keys in place, and resets the count
 * for reuse.
 */
#include "table/ntx/BatchSorter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

TBatchSorter::TBatchSorter(int keySize, size_t capacity, bool descending, bool unique)
    : keySize_(keySize),
      capacity_(std::max<size_t>(capacity, 1)),
      descending_(descending),
      unique_(unique),
      keys_(capacity_ * size_t(keySize)),
      recNos_(capacity_),
      order_(capacity_) {}

void TBatchSorter::Add(uint32_t recNo, const uint8_t* key) {
  std::memcpy(&keys_[count_ * size_t(keySize_)], key, size_t(keySize_));
  recNos_[count_] = recNo;
  ++count_;
}

void TBatchSorter::Drain(const TVisit& visit) {
  const auto first = order_.begin(), last = order_.begin() + std::ptrdiff_t(count_);
  for (uint32_t entry = 0; entry < count_; ++entry)
    order_[entry] = TSortItem{NTXKeyPrefix(Key(entry), keySize_), entry};
  std::sort(first, last, [this](const TSortItem& a, const TSortItem& b) {
    if (a.prefix != b.prefix) return descending_ ? a.prefix > b.prefix : a.prefix < b.prefix;
    const int d = CompareNTXKeys(Key(a.entry), Key(b.entry), keySize_, descending_);
    // Record numbers ascend even in a descending sort, so the unique pass keeps the lowest.
    return d != 0 ? d < 0 : recNos_[a.entry] < recNos_[b.entry];
  });
  const uint8_t* previous = nullptr;
  for (auto it = first; it != last; ++it) {
    const uint8_t* key = Key(it->entry);
    // Sorting made equal keys neighbours, so comparing with the last key handed out is enough.
    if (unique_ && previous && CompareNTXKeys(key, previous, keySize_, descending_) == 0) continue;
    visit(recNos_[it->entry], key);
    previous = key;
  }
  count_ = 0;
}

}  // namespace kvr
