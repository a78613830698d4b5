#pragma once
// TNTXMapping: the pages of an NTX file reached through one shared mapping
// of the file, so that the page cache reads and writes them without a
// system call each. The kernel writes the pages back and drops them when it
// likes; they are file pages, not the process's private memory.
//
// The mapping spans the largest file a 32-bit page offset can name (address
// space only). A store is made only into bytes the file holds: the cache
// reserves them first (Reserve, ahead of the pages it appends, so a full
// disk is an error there and never a fault at a store), and Trim cuts the
// file back to the bytes the cache has written.
#include <cstdint>
#include <memory>

#include "table/dbf/ProxyStream.h"

namespace kvr {

class TNTXMapping {
 public:
  // The mapping of the open stream's file; nullptr when the system refuses
  // it (the cache then reads and writes the file itself).
  static std::unique_ptr<TNTXMapping> Map(TProxyStream& stream);
  ~TNTXMapping();
  TNTXMapping(const TNTXMapping&) = delete;
  TNTXMapping& operator=(const TNTXMapping&) = delete;

  uint8_t* At(uint32_t offset) const { return base_ + offset; }
  // Makes the file hold bytes 0 .. end - 1, reserving in steps that grow
  // with the file; false when the disk is full.
  bool Reserve(int64_t end);
  // Cuts the file to size bytes; false on failure.
  bool Trim(int64_t size);
  // The bytes that may be touched: the file's size as reserved or trimmed.
  int64_t Reserved() const { return reserved_; }

 private:
  TNTXMapping(TProxyStream& stream, uint8_t* base, int64_t size)
      : stream_(stream), base_(base), reserved_(size) {}

  TProxyStream& stream_;
  uint8_t* base_;
  int64_t reserved_;  // the file's size as the mapping has made it
};

}  // namespace kvr
