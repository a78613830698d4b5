#pragma once
// TFindingsSort: rows of a findings spool (JSON Lines, FindingsLineReader.h)
// put in the order of a key of each row's finding, a slice of work at a
// time, so that whoever shows a million rows stays responsive while they
// are sorted. The rows are named by where their lines start in the spool,
// in the file's order; the sorted order is a scratch file of those starts
// (platform/ScratchFile.h), read a window at a time. The keys are sorted
// in bounded memory (platform/OffsetSort.h): rows with equal keys keep the
// file's order.
// Private memory: the sort's batch while sorting, one window of starts
// after; nothing grows with the rows but the caller's own list of starts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileLines.h"
#include "platform/OffsetSort.h"
#include "platform/ScratchFile.h"
#include "run/findings/Finding.h"
#include "run/findings/FindingsLineReader.h"

namespace kvr {

class TFindingsSort {
 public:
  // Sets key to the finding's sort key (compared as unsigned bytes).
  using TKeyOf = std::function<void(const TFinding& finding, std::string& key)>;

  // starts: the rows' line starts in the spool open as fd, ascending; both
  // outlive the sort. scratchFolder: the file system's name of the folder
  // of the scratch files.
  TFindingsSort(int fd, const std::vector<int64_t>& starts, TKeyOf keyOf, bool descending,
                const std::string& scratchFolder);

  // One slice of the work (a block of the spool read, or a share of the
  // merge); false once the order is whole or the sort failed.
  bool Step();
  bool Done() const { return done_; }
  // The system's errno of a failure of the scratch files; 0 while none.
  int Failure() const { return failure_; }
  // Once done: the line start of the row in place row of the order.
  int64_t Start(uint64_t row);

 private:
  void Feed(int64_t start, const std::string& line);
  bool Merge();
  bool Fail();

  const std::vector<int64_t>& starts_;
  TKeyOf keyOf_;
  TFileLines lines_;
  TFindingsLineReader reader_;
  std::optional<TOffsetSort> sort_;
  std::size_t nextRow_ = 0;  // of starts_, the next to be read
  std::string key_;
  bool feeding_ = true, done_ = false;
  int failure_ = 0;
  TScratchFile order_;
  std::vector<int64_t> window_;  // of order_, from row windowStart_
  uint64_t windowStart_ = 0;
};

}  // namespace kvr
