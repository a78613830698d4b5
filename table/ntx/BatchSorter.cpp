#include "table/ntx/BatchSorter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "table/ntx/NTXKeyOrder.h"
#include "table/ntx/PrefixRadixSort.h"

namespace kvr {

TBatchSorter::TBatchSorter(int keySize, size_t capacity, bool descending, bool unique)
    : keySize_(keySize),
      capacity_(std::max<size_t>(capacity, 1)),
      descending_(descending),
      unique_(unique) {}

// The batch's memory grows with its entries up to the capacity, so that a
// small table's build takes little of it.
void TBatchSorter::Add(uint32_t recNo, const uint8_t* key) {
  if (count_ == recNos_.size()) {
    const size_t grown = std::min(capacity_, std::max<size_t>(1024, 2 * count_));
    keys_.resize(grown * size_t(keySize_));
    recNos_.resize(grown);
  }
  std::memcpy(&keys_[count_ * size_t(keySize_)], key, size_t(keySize_));
  if (count_ > 0 && recNo <= recNos_[count_ - 1]) recNosAscending_ = false;
  recNos_[count_] = recNo;
  ++count_;
}

// Keys of at most sixteen bytes are told apart by their prefixes alone.
int TBatchSorter::KeyOrder(const TSortItem& a, const TSortItem& b) const {
  if (a.prefix != b.prefix) return (a.prefix < b.prefix) != descending_ ? -1 : 1;
  return keySize_ > 16 ? CompareNTXKeys(KeyOfEntry(a.entry), KeyOfEntry(b.entry), keySize_, descending_) : 0;
}

bool TBatchSorter::EntryBefore(const TSortItem& a, const TSortItem& b) const {
  const int d = KeyOrder(a, b);
  return d != 0 ? d < 0 : recNos_[a.entry] < recNos_[b.entry];
}

void TBatchSorter::Sort() {
  order_.resize(count_);
  for (uint32_t entry = 0; entry < count_; ++entry)
    order_[entry] = TSortItem{NTXKeyPrefix(KeyOfEntry(entry), keySize_), entry};
  if (recNosAscending_) {
    SortByRadix();
  } else {
    SortByComparisons();
  }
  if (unique_)
    order_.erase(std::unique(order_.begin(), order_.end(),
                             [&](const TSortItem& a, const TSortItem& b) { return KeyOrder(a, b) == 0; }),
                 order_.end());
  sorted_ = true;
}

void TBatchSorter::SortByComparisons() {
  std::sort(order_.begin(), order_.end(),
            [&](const TSortItem& a, const TSortItem& b) { return EntryBefore(a, b); });
}

// The radix sort is stable, and the entries came in ascending record
// number: equal prefixes stay in that order. Longer keys of equal prefixes
// are then put in order by comparisons, a run of them at a time.
void TBatchSorter::SortByRadix() {
  PrefixRadixSort(order_, radixScratch_, descending_);
  if (keySize_ > 16)
    SortEqualPrefixes(order_, [&](const TSortItem& a, const TSortItem& b) { return EntryBefore(a, b); });
}

void TBatchSorter::Clear() {
  count_ = 0;
  recNosAscending_ = true;
  order_.clear();
  sorted_ = false;
}

}  // namespace kvr
