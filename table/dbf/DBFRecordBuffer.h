#pragma once
// TDBFRecordBuffer: the read-ahead buffer under a table's forward cursor.
//
// It holds K = capacity whole records read in one piece from the data area
// (records of `recordLength` bytes from `dataStart`, numbered from 1), and a
// position within them: -1 before the first, n (the number held) just past
// the last. Records held are consecutive, so the number of slot i is
// first + i. Next() refills from the record after the last one held when the
// position runs off the end; when the refill brings no whole record the
// position stays just past the last (the block may then hold torn bytes, so
// whoever needs the last record keeps a copy of it).
// Bytes after the last whole record (0x1A, a torn record) are never served.
//
// Record numbers stop at 0xFFFFFFFF (the width of a bookmark). A failed read
// raises "TSmartDBF.GetRecord: Read error" with the file name.
#include <algorithm>
#include <cstdint>
#include <string>

#include "table/dbf/ProxyStream.h"

namespace kvr {

// Data files are read at least this many bytes (whole records) at a time,
// whatever smaller buffer size a table asks for: a read then brings many
// records for one system call, and memory stays one fixed block per table.
constexpr int kReadAheadBytes = 64 * 1024;

// The whole records one read brings for a buffer of bufferSize bytes (at
// least one record of recordLength bytes, so at least one record).
inline int ReadAheadRecords(int bufferSize, int recordLength) {
  return std::max(bufferSize, kReadAheadBytes) / recordLength;
}

class TDBFRecordBuffer {
 public:
  // The buffer's block (capacity x recordLength bytes, at least) is the
  // caller's and must outlive the buffer's use.
  TDBFRecordBuffer(TProxyStream& stream, uint8_t* block, int64_t dataStart, int recordLength,
                   int capacity);

  // Loads records from 1 and positions before the first.
  void First();
  // Advances; false (position just past the last) when no record follows.
  bool Next() {
    if (position_ + 1 >= count_) return Refill();
    ++position_;
    return true;
  }
  // Whether the next Next() reads the file again (the block's bytes change).
  bool RefillDue() const { return position_ + 1 >= count_; }
  // Holds the one record image given (recordLength bytes, read by the
  // caller) as record recNo and positions on it; the next Next() reads on
  // from the record after it.
  void Hold(uint32_t recNo, const uint8_t* image);

  const uint8_t* Current() const { return block_ + static_cast<int64_t>(position_) * recordLength_; }
  uint32_t CurrentRecNo() const { return first_ + static_cast<uint32_t>(position_); }

 private:
  // Reads up to capacity whole records starting at record recNo into the
  // block; returns how many came (0 leaves the old contents' count alone).
  int Fill(uint32_t recNo);
  bool Refill();

  TProxyStream& stream_;
  uint8_t* block_;
  int64_t dataStart_;
  int recordLength_;
  int capacity_;
  uint32_t first_ = 1;  // number of slot 0
  int count_ = 0;       // records held
  int position_ = -1;
};

}  // namespace kvr
