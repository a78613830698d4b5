#pragma once
// TRunMerge: the entries of sorted runs handed out in index order, through
// a tree of losers: each entry costs one comparison per level of the tree
// (the base-2 logarithm of the runs), against two per level of a heap.
// An entry is the record number (4 bytes, little-endian), then the key;
// each run is in index order (CompareNTXKeys over the key size, equal keys
// in ascending record number), and the runs hold distinct record numbers.
// unique hands out only the first of equal keys.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

// The bytes of a run's entries: begin .. end - 1.
struct TRunBytes {
  const uint8_t* begin;
  const uint8_t* end;
};

constexpr size_t kRunRecNoBytes = 4;

class TRunMerge {
 public:
  TRunMerge(int keySize, bool descending, bool unique)
      : keySize_(keySize), stride_(size_t(keySize) + kRunRecNoBytes), descending_(descending),
        unique_(unique) {}

  // Starts over with runs, whose bytes stay until the merge ends.
  void Start(const std::vector<TRunBytes>& runs);
  // The next entry in order; false after the last. key points into its run.
  bool Next(uint32_t& recNo, const uint8_t*& key);

 private:
  // A run's next entry, with its key's NTXKeyPrefix; exhausted when at == end.
  struct TCursor {
    TNTXKeyPrefix prefix;
    const uint8_t* at;
    const uint8_t* end;
  };
  bool Before(size_t a, size_t b) const;

  const int keySize_;
  const size_t stride_;
  const bool descending_, unique_;
  // losers_[node] for the inner nodes 1 .. n - 1 of a tree whose leaf i is
  // node n + i; winner_ is the least cursor.
  std::vector<TCursor> cursors_;
  std::vector<size_t> losers_;
  size_t winner_ = 0;
  const uint8_t* lastKey_ = nullptr;  // the latest key handed out
};

}  // namespace kvr
