#pragma once
// TNTXTreeWriter: writes the tree of a fresh NTX file (StartEmptyTree)
// bottom-up from its entries in index order, instead of inserting them one
// by one from the root: each page is filled in key order and written once,
// when it is complete, each level from the one below.
//
// The shape depends only on the number of entries N and the page's maximum
// M: the tree is of the least height h whose capacity (M + 1)^h - 1 holds N;
// a page of height h > 1 holding n entries takes the fewest items that
// leave its h - 1 high subtrees room for the rest, which share it evenly
// (the first ones one more). Every leaf is then at depth h - 1 and every page
// but the root holds at least half a page. Pages are appended from 1024 in
// the order they complete (children before their parent), so the root is
// the last; no entries leave the empty root as it was. A tree that would
// pass the file's largest size raises the file's too-large error.
#include <cstdint>
#include <functional>
#include <vector>

#include "table/ntx/NTXFile.h"

namespace kvr {

class TNTXTreeWriter {
 public:
  // Hands out the next entry; called exactly N times.
  using TNext = std::function<void(uint32_t& recNo, const uint8_t*& key)>;

  explicit TNTXTreeWriter(TNTXFile& file);
  void Write(uint64_t count, const TNext& next);

 private:
  uint32_t WriteSubtree(int height, uint64_t count, const TNext& next);
  uint64_t Capacity(int height) const;

  TNTXFile& file_;
  TNTXGeometry geometry_;
  // The page being filled at each height, below the ones above it.
  std::vector<std::vector<uint8_t>> pages_;
};

}  // namespace kvr
