#pragma once
// TKeySort: every (record number, key) entry of an index build handed back
// in index order (CompareNTXKeys over the key size; equal keys in ascending
// record number), however many there are, in whatever order they are
// added (chunk by chunk, say). They gather in one batch of fixed memory; a
// full batch is sorted and appended as a sorted run to a scratch file in
// the index file's folder, and the runs are then merged through a mapping
// of that file. Private memory: the batch and one cursor per run, whatever
// the number of records. A single batch is handed back from memory.
//
// A file the scratch cannot be made in or written to gives the write error
// of the index file (fileName), as a full disk does when the tree is written.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ScratchFile.h"
#include "table/ntx/BatchSorter.h"
#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

class TKeySort {
 public:
  // memoryBytes: the batch's memory (at least one entry); unique keeps only
  // the first entry of equal keys; scratchFolder: the file system's name of
  // the index file's folder; fileName names the index file in errors.
  TKeySort(int keySize, size_t memoryBytes, bool descending, bool unique, std::string scratchFolder,
           std::string fileName);

  void Add(uint32_t recNo, const uint8_t* key);
  // No more entries: returns how many Next will hand out, and starts there.
  uint64_t Finish();
  // The next entry in order; false after the last. key stays valid until
  // the sort goes.
  bool Next(uint32_t& recNo, const uint8_t*& key);

 private:
  // A run's next entry in the mapped scratch file, with its key's
  // NTXKeyPrefix.
  struct TCursor {
    TNTXKeyPrefix prefix;
    const uint8_t* at;
    const uint8_t* end;
  };
  size_t Stride() const { return size_t(batch_.KeySize()) + 4; }
  void WriteRun();
  void StartMerge();
  bool Before(const TCursor& a, const TCursor& b) const;
  void SiftDown(size_t i);
  bool NextMerged(uint32_t& recNo, const uint8_t*& key);
  [[noreturn]] void FailWrite() const;

  TBatchSorter batch_;
  bool descending_, unique_;
  std::string scratchFolder_, fileName_;
  TScratchFile scratch_;
  std::vector<uint64_t> runEnds_;  // byte offsets in the scratch file
  const uint8_t* mapped_ = nullptr;
  std::vector<TCursor> heap_;  // the runs not yet exhausted, least first
  size_t nextInBatch_ = 0;
  const uint8_t* lastKey_ = nullptr;  // the latest merged key handed out
};

}  // namespace kvr
