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
      recNos_(capacity_) {
  order_.reserve(capacity_);
}

void TBatchSorter::Add(uint32_t recNo, const uint8_t* key) {
  std::memcpy(&keys_[count_ * size_t(keySize_)], key, size_t(keySize_));
  recNos_[count_] = recNo;
  ++count_;
}

void TBatchSorter::Sort() {
  order_.resize(count_);
  for (uint32_t entry = 0; entry < count_; ++entry)
    order_[entry] = TSortItem{NTXKeyPrefix(KeyOfEntry(entry), keySize_), entry};
  std::sort(order_.begin(), order_.end(), [this](const TSortItem& a, const TSortItem& b) {
    if (a.prefix != b.prefix) return descending_ ? a.prefix > b.prefix : a.prefix < b.prefix;
    const int d = CompareNTXKeys(KeyOfEntry(a.entry), KeyOfEntry(b.entry), keySize_, descending_);
    return d != 0 ? d < 0 : recNos_[a.entry] < recNos_[b.entry];
  });
  if (unique_)
    order_.erase(std::unique(order_.begin(), order_.end(),
                             [this](const TSortItem& a, const TSortItem& b) {
                               return a.prefix == b.prefix &&
                                      CompareNTXKeys(KeyOfEntry(b.entry), KeyOfEntry(a.entry),
                                                     keySize_, descending_) == 0;
                             }),
                 order_.end());
  sorted_ = true;
}

void TBatchSorter::Clear() {
  count_ = 0;
  order_.clear();
  sorted_ = false;
}

}  // namespace kvr
