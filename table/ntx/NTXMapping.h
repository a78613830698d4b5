#pragma once
// TNTXMapping: the pages of an NTX file reached through one shared mapping
// of the file, so that the page cache reads and writes them without a
// system call each. The kernel writes the pages back and drops them when it
// likes; they are file pages, not the process's private memory.
//
// The mapping spans the largest file a 32-bit page offset can name (address
// space only). A store is made only into bytes the file holds: the cache
// reserves them first (Reserve, ahead of the pages it appends, so a full
// disk is an error there and never a fault at a store; the reserved pages
// are made writable in one call, not a fault each), and Trim cuts the file
// back to the bytes the cache has written.
//
// Another process may still cut the file short while it is mapped; touching
// a mapped page past the new end then raises SIGBUS. A handler of the
// process, installed with the first mapping, puts a page of zeros in the
// place of any page of a live mapping that faults, in whatever thread
// touched it, and marks the mapping Faulted (before the zeros can be read
// by any thread), so that the access goes on and
// the cache raises its read or write error at its next page or check. A
// fault outside every mapping is left to the disposition that was there
// before. A faulted mapping never reads or writes the file again through
// the page that faulted: its bytes are lost, and the file with them.
#include <atomic>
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
  // Cuts the file to size bytes; false on failure, and when the file holds
  // fewer than size bytes (another process cut it: bytes written are lost).
  bool Trim(int64_t size);
  // The bytes that may be touched: the file's size as reserved or trimmed.
  int64_t Reserved() const { return reserved_; }
  // Whether a page of the mapping faulted because the file was cut short.
  // The reads made before are not moved after the look: a reader that got
  // a lost page's zeros finds the mark.
  bool Faulted() const {
    std::atomic_thread_fence(std::memory_order_acquire);
    return faulted_->load(std::memory_order_relaxed);
  }

 private:
  void Populate(int64_t from, int64_t to) const;
  TNTXMapping(TProxyStream& stream, uint8_t* base, int64_t size, std::atomic<bool>* faulted)
      : stream_(stream), base_(base), reserved_(size), faulted_(faulted) {}

  TProxyStream& stream_;
  uint8_t* base_;
  int64_t reserved_;  // the file's size as the mapping has made it
  std::atomic<bool>* faulted_;  // the flag of the mapping's place among the live ones
};

}  // namespace kvr
