#pragma once
// TBatchSorter: the batch of an index build. Collects up to a fixed number
// of (record number, key) entries and hands them out in ascending key order
// (CompareNTXKeys over the key size; equal keys in ascending record number),
// so that consecutive insertions into the tree touch the same pages.
// Memory: capacity * (key size + 20) bytes, fixed when it is made.
#include <cstdint>
#include <functional>
#include <vector>

namespace kvr {

class TBatchSorter {
 public:
  using TVisit = std::function<void(uint32_t recNo, const uint8_t* key)>;

  // unique: of entries with equal keys only the first (lowest record
  // number) is handed out.
  TBatchSorter(int keySize, size_t capacity, bool descending, bool unique);

  bool Full() const { return count_ == capacity_; }
  size_t Count() const { return count_; }
  void Add(uint32_t recNo, const uint8_t* key);
  // Visits the entries in order, then empties the batch.
  void Drain(const TVisit& visit);

 private:
  const uint8_t* Key(uint32_t entry) const { return &keys_[size_t(entry) * size_t(keySize_)]; }

  int keySize_;
  size_t capacity_;
  bool descending_, unique_;
  size_t count_ = 0;
  std::vector<uint8_t> keys_;
  std::vector<uint32_t> recNos_;
  // An entry and its key's NTXKeyPrefix: most comparisons of the sort are
  // settled by the numbers, without reaching the keys.
  struct TSortItem {
    uint64_t prefix;
    uint32_t entry;
  };
  std::vector<TSortItem> order_;
};

}  // namespace kvr
