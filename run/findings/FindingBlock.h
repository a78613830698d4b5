#pragma once
// Findings copied into one buffer, so that they outlive the call that
// handed them over (a TFinding's texts are views into the run's buffers,
// valid only during that call). Each finding is packed as its numbers and
// the sizes of its texts, then the texts' bytes, one after the other.
//
// Memory: the buffer holds `capacity` bytes. A finding larger than that
// (texts of character fields reach 64 KiB) goes into an empty block alone,
// which grows for it and keeps that size: at most the largest finding's.
#include <cstddef>
#include <vector>

#include "run/findings/Finding.h"

namespace kvr {

class TFindingBlock {
 public:
  explicit TFindingBlock(size_t capacity);

  // Copies the finding in after the others; false, copying nothing, when it
  // does not fit in what is left (never in an empty block).
  bool Add(const TFinding& finding);
  bool Empty() const { return used_ == 0; }
  void Clear() { used_ = 0; }
  // Hands the findings to `sink` in the order they were added; their texts
  // are views into the block, valid until it is cleared.
  void HandTo(TFindingSink& sink) const;

 private:
  std::vector<char> bytes_;
  size_t used_ = 0;
};

}  // namespace kvr
