#pragma once
// TBatchSorter: one batch of an index build's keys in memory. Collects up
// to a fixed number of (record number, key) entries and puts them in
// ascending key order (CompareNTXKeys over the key size; equal keys in
// ascending record number). Entries added in ascending record number (as a
// build adds them) are put in order by a radix sort of their key prefixes,
// others by comparisons; the order is the same.
// Memory: up to capacity * (key size + 52) bytes, as entries come.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

class TBatchSorter {
 public:
  // unique: of entries with equal keys only the first (lowest record
  // number) is kept by Sort.
  TBatchSorter(int keySize, size_t capacity, bool descending, bool unique);

  int KeySize() const { return keySize_; }
  size_t Capacity() const { return capacity_; }
  bool Full() const { return count_ == capacity_; }
  // Entries added, or after Sort the entries kept.
  size_t Count() const { return sorted_ ? order_.size() : count_; }
  // Only while the batch is not sorted.
  void Add(uint32_t recNo, const uint8_t* key);
  // Orders the entries; Entry then names them in order.
  void Sort();
  uint32_t RecNo(size_t i) const { return recNos_[order_[i].entry]; }
  const uint8_t* Key(size_t i) const { return KeyOfEntry(order_[i].entry); }
  // Empties the batch for the next entries.
  void Clear();

 private:
  const uint8_t* KeyOfEntry(uint32_t entry) const {
    return &keys_[size_t(entry) * size_t(keySize_)];
  }

  int keySize_;
  size_t capacity_;
  bool descending_, unique_;
  size_t count_ = 0;
  bool sorted_ = false;
  bool recNosAscending_ = true;  // of the entries added
  std::vector<uint8_t> keys_;
  std::vector<uint32_t> recNos_;
  // An entry and its key's NTXKeyPrefix: most comparisons of the sort are
  // settled by the numbers, without reaching the keys.
  struct TSortItem {
    TNTXKeyPrefix prefix;
    uint32_t entry;
  };
  std::vector<TSortItem> order_, radixScratch_;
  void SortByComparisons();
  void SortByRadix();
  // The entries' keys in order: negative, zero or positive.
  int KeyOrder(const TSortItem& a, const TSortItem& b) const;
  // The entries in order: by key, equal keys by record number.
  bool EntryBefore(const TSortItem& a, const TSortItem& b) const;
};

}  // namespace kvr
