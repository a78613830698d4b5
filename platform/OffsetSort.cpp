/*
 * Orders offsets by key with an external merge sort that stays in memory while one batch is
 * enough. Add fills the batch and spills it as a sorted run when the budget would be exceeded;
 * Finish has to follow the last Add, and Next then yields one offset per call. An empty runEnds_
 * marks the in-memory case, and both Finish and Next branch on it. In a merge the heap's keys are
 * views into the mapped scratch file, so the mapping has to outlive the last Next.
 */
#include "platform/OffsetSort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kvr {

namespace {

constexpr size_t kPairHead = sizeof(uint64_t) + sizeof(uint32_t);  // a run's pair: offset, key size, key

}  // namespace

TOffsetSort::TOffsetSort(std::string scratchFolder, size_t memoryBytes, bool descending)
    : scratchFolder_(std::move(scratchFolder)), memoryBytes_(memoryBytes), descending_(descending) {
  // Reserved once, so neither grows past the budget by doubling.
  keys_.reserve(memoryBytes_);
  batch_.reserve(memoryBytes_ / sizeof(TEntry) + 1);
}

bool TOffsetSort::Before(const TPair& a, const TPair& b) const {
  const int order = a.key.compare(b.key);
  if (order != 0) return descending_ ? order > 0 : order < 0;
  // Ties go by offset upwards in both directions, which also makes the result independent of
  // std::sort being unstable.
  return a.offset < b.offset;
}

TOffsetSort::TPair TOffsetSort::PairOf(const TEntry& entry) const {
  return {std::string_view(keys_).substr(entry.keyAt, entry.keySize), entry.offset};
}

bool TOffsetSort::Add(std::string_view key, uint64_t offset) {
  // The sum counts the key bytes and one TEntry per pair, the new one included: with 16-byte
  // entries, a budget of 100 and 20-byte keys, the third pair gives 40 + 20 + 48 = 108 and spills
  // the first two. An empty batch takes any key, even one larger than the budget.
  if (!batch_.empty() && keys_.size() + key.size() + (batch_.size() + 1) * sizeof(TEntry) > memoryBytes_ &&
      !WriteRun())
    return false;
  batch_.push_back({offset, uint32_t(keys_.size()), uint32_t(key.size())});
  keys_.append(key);
  return true;
}

void TOffsetSort::SortBatch() {
  std::sort(batch_.begin(), batch_.end(),
            [this](const TEntry& a, const TEntry& b) { return Before(PairOf(a), PairOf(b)); });
}

// The batch, sorted, appended to the scratch file a block at a time.
bool TOffsetSort::WriteRun() {
  if (!scratch_.IsOpen() && !scratch_.Create(scratchFolder_)) return false;
  SortBatch();
  std::string block;
  for (const TEntry& entry : batch_) {
    char head[kPairHead];
    std::memcpy(head, &entry.offset, sizeof entry.offset);
    std::memcpy(head + sizeof entry.offset, &entry.keySize, sizeof entry.keySize);
    block.append(head, kPairHead).append(keys_, entry.keyAt, entry.keySize);
    if (block.size() >= (size_t(1) << 16)) {
      if (!scratch_.Append(block.data(), block.size())) return false;
      block.clear();
    }
  }
  if (!scratch_.Append(block.data(), block.size())) return false;
  runEnds_.push_back(scratch_.Size());
  batch_.clear();
  keys_.clear();
  return true;
}

bool TOffsetSort::Read(TCursor& cursor) {
  // A run ends on a pair boundary, so too few bytes for a head means it is exhausted.
  if (size_t(cursor.end - cursor.next) < kPairHead) return false;
  uint32_t size;
  std::memcpy(&cursor.pair.offset, cursor.next, sizeof(uint64_t));
  std::memcpy(&size, cursor.next + sizeof(uint64_t), sizeof size);
  cursor.pair.key = std::string_view(reinterpret_cast<const char*>(cursor.next + kPairHead), size);
  cursor.next += kPairHead + size;
  return true;
}

bool TOffsetSort::Finish() {
  if (runEnds_.empty()) {
    SortBatch();
    return true;
  }
  // The remaining pairs become the last run, so the merge has one kind of source.
  if (!batch_.empty() && !WriteRun()) return false;
  const uint8_t* mapped = scratch_.Map();
  if (!mapped) {
    if (errno == 0) errno = ENOMEM;
    return false;
  }
  uint64_t start = 0;
  for (const uint64_t end : runEnds_) {
    TCursor cursor{{}, mapped + start, mapped + end};
    if (Read(cursor)) heap_.push_back(cursor);
    start = end;
  }
  // Starts at the last parent: with 5 runs, at 1, then 0.
  for (size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
  return true;
}

void TOffsetSort::SiftDown(size_t i) {
  for (;;) {
    size_t least = i;
    for (const size_t child : {2 * i + 1, 2 * i + 2})
      if (child < heap_.size() && Before(heap_[child].pair, heap_[least].pair)) least = child;
    if (least == i) return;
    std::swap(heap_[i], heap_[least]);
    i = least;
  }
}

bool TOffsetSort::Next(uint64_t& offset) {
  if (runEnds_.empty()) {
    if (nextInBatch_ == batch_.size()) return false;
    offset = batch_[nextInBatch_++].offset;
    return true;
  }
  if (heap_.empty()) return false;
  // Taken first, because Read overwrites the root's pair with the run's next one.
  offset = heap_[0].pair.offset;
  if (!Read(heap_[0])) {
    heap_[0] = heap_.back();
    heap_.pop_back();
  }
  if (!heap_.empty()) SiftDown(0);
  return true;
}

}  // namespace kvr
