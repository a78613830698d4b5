#pragma once
// TDBFMemMgr: the process-wide registry of the buffers the tables take. Every
// block is recorded with its owner (the table that asked for it), so a table
// gives back everything it took with one FreeAll at close, whatever path the
// close came by (a normal close or a failed open).
//
// Blocks are zero-filled. A request for 0 bytes raises
//   "TDBFOneAlloc: Can not allocate 0 bytes memory!"
// The registry is safe to use from several threads; the tables themselves
// are not.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kvr {

class TDBFMemMgr {
 public:
  static TDBFMemMgr& Instance();

  // A new zero-filled block of size bytes, owned by owner until freed.
  uint8_t* Alloc(const void* owner, size_t size);
  // Gives back one block of owner; a block owner does not hold is ignored.
  void Free(const void* owner, const uint8_t* block);
  // Gives back every block owner holds.
  void FreeAll(const void* owner);
  // The number of live blocks owner holds.
  size_t BlockCount(const void* owner) const;

 private:
  mutable std::mutex mutex_;
  std::map<const void*, std::vector<std::unique_ptr<uint8_t[]>>> blocks_;
};

}  // namespace kvr
