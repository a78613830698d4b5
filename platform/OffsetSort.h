#pragma once
// TOffsetSort: file offsets put in the order of a byte-string key each,
// however many there are, in bounded memory. The (key, offset) pairs gather
// in one batch of a fixed byte budget; a full batch is sorted and appended
// as a sorted run to an unnamed scratch file (ScratchFile.h), and the runs
// are merged at the end through a mapping of that file, whose pages are the
// file's and not the process's private memory. A single batch is handed
// back from memory.
//
// Order: the keys compared as unsigned bytes, ascending or descending; equal
// keys in ascending offset, so offsets added in file order keep it among
// equal keys in either direction.
// Private memory: the batch's budget and one cursor per run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ScratchFile.h"

namespace kvr {

class TOffsetSort {
 public:
  // scratchFolder: the file system's name of the folder of the scratch
  // file ("" is the current folder); memoryBytes: the batch's budget.
  TOffsetSort(std::string scratchFolder, size_t memoryBytes, bool descending);

  // False, with errno set, when a full batch could not be written out.
  bool Add(std::string_view key, uint64_t offset);
  // No more pairs: false, with errno set, when the runs cannot be merged.
  bool Finish();
  // After Finish: the next offset in order; false after the last.
  bool Next(uint64_t& offset);

 private:
  struct TEntry {
    uint64_t offset;
    uint32_t keyAt, keySize;  // in keys_
  };
  // A pair of a run or of the batch.
  struct TPair {
    std::string_view key;
    uint64_t offset;
  };
  // A run's next pair in the mapped scratch file.
  struct TCursor {
    TPair pair;
    const uint8_t* next;  // the pair after it
    const uint8_t* end;
  };
  bool Before(const TPair& a, const TPair& b) const;
  TPair PairOf(const TEntry& entry) const;
  void SortBatch();
  bool WriteRun();
  static bool Read(TCursor& cursor);
  void SiftDown(size_t i);

  std::string scratchFolder_;
  size_t memoryBytes_;
  bool descending_;
  std::string keys_;
  std::vector<TEntry> batch_;
  TScratchFile scratch_;
  std::vector<uint64_t> runEnds_;  // byte offsets in the scratch file
  std::vector<TCursor> heap_;      // the runs not yet exhausted, least first
  size_t nextInBatch_ = 0;
};

}  // namespace kvr
