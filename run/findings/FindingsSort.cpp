/*
 * Orders the rows of a findings file by a key without holding them all in memory. Repeated calls
 * to Step first feed each wanted line's key and start offset to the sorter, then write the sorted
 * offsets to order_ in batches. Start looks up a row's offset there through a small window. A
 * failure drops the sorter and ends the stepping.
 */
#include "run/findings/FindingsSort.h"

#include <algorithm>
#include <cerrno>

#include "platform/Exception.h"

namespace kvr {

namespace {

constexpr std::size_t kSortMemory = std::size_t(4) << 20;  // the sort's batch
constexpr std::size_t kMergedPerStep = 1 << 16;            // starts written out per step
constexpr std::size_t kWindowRows = 4096;                  // starts read back at a time

}  // namespace

TFindingsSort::TFindingsSort(int fd, const std::vector<int64_t>& starts, TKeyOf keyOf, bool descending,
                             const std::string& scratchFolder)
    : starts_(starts), keyOf_(std::move(keyOf)), lines_(fd) {
  sort_.emplace(scratchFolder, kSortMemory, descending);
  if (!order_.Create(scratchFolder)) Fail();
}

bool TFindingsSort::Fail() {
  // failure_ doubles as the failed flag, so it must not stay 0 when errno was not set.
  failure_ = errno != 0 ? errno : EIO;
  sort_.reset();
  return false;
}

// A row whose line no longer reads as a finding (which the run never
// writes) sorts with an empty key rather than vanish from the order.
void TFindingsSort::Feed(int64_t start, const std::string& line) {
  while (nextRow_ < starts_.size() && starts_[nextRow_] < start) ++nextRow_;
  // Both sequences must ascend. With starts 0 and 80, a line at 40 matches neither and is passed
  // over. The failure test comes first because sort_ is gone after Fail while the block may still
  // deliver lines.
  if (failure_ != 0 || nextRow_ == starts_.size() || starts_[nextRow_] != start) return;
  ++nextRow_;
  key_.clear();
  try {
    keyOf_(reader_.Parse(line), key_);
  } catch (const Exception&) {
    // Drops any part of the key written before the exception.
    key_.clear();
  }
  if (!sort_->Add(key_, uint64_t(start))) Fail();
}

bool TFindingsSort::Step() {
  if (done_ || failure_ != 0) return false;
  if (!feeding_) return Merge();
  const bool more = nextRow_ < starts_.size() &&
                    lines_.NextBlock([this](int64_t start, const std::string& line) { Feed(start, line); });
  if (failure_ != 0) return false;
  if (!more) {
    feeding_ = false;
    // Finish runs once, after the last Add and before the first Next.
    if (!sort_->Finish()) return Fail();
  }
  return true;
}

bool TFindingsSort::Merge() {
  std::vector<int64_t> merged;
  merged.reserve(kMergedPerStep);
  for (uint64_t start; merged.size() < kMergedPerStep && sort_->Next(start);) merged.push_back(int64_t(start));
  if (!merged.empty() && !order_.Append(merged.data(), merged.size() * sizeof(int64_t))) return Fail();
  // A full batch may have been the last: 65536 rows take a second call, which merges none and
  // ends.
  if (merged.size() == kMergedPerStep) return true;
  done_ = true;
  sort_.reset();
  return false;
}

int64_t TFindingsSort::Start(uint64_t row) {
  if (row < windowStart_ || row >= windowStart_ + window_.size()) {
    const uint64_t rows = order_.Size() / sizeof(int64_t);
    if (row >= rows) return -1;
    // With 6000 rows, row 5000 loads the window from 4096, holding 1904 offsets.
    windowStart_ = row / kWindowRows * kWindowRows;
    window_.resize(std::size_t(std::min<uint64_t>(kWindowRows, rows - windowStart_)));
    if (!order_.Read(windowStart_ * sizeof(int64_t), window_.data(), window_.size() * sizeof(int64_t))) {
      // An empty window matches no row, so the next call reads again.
      window_.clear();
      return -1;
    }
  }
  return window_[std::size_t(row - windowStart_)];
}

}  // namespace kvr
