/*
 * Hands out heap blocks and keeps their ownership in one mutex-guarded map from owner pointer to
 * block list, which frees them singly or per owner.
 */
#include "table/dbf/DBFMemMgr.h"

#include "platform/Exception.h"

namespace kvr {

TDBFMemMgr& TDBFMemMgr::Instance() {
  static TDBFMemMgr registry;
  return registry;
}

uint8_t* TDBFMemMgr::Alloc(const void* owner, size_t size) {
  if (size == 0) throw Exception("TDBFOneAlloc: Can not allocate 0 bytes memory!");
  auto block = std::make_unique<uint8_t[]>(size);  // value-initialised: zeros
  // Taken before the move below empties `block`; the address stays valid when the list grows,
  // since only the unique_ptrs move.
  uint8_t* address = block.get();
  std::lock_guard lock(mutex_);
  blocks_[owner].push_back(std::move(block));
  return address;
}

void TDBFMemMgr::Free(const void* owner, const uint8_t* block) {
  std::lock_guard lock(mutex_);
  auto held = blocks_.find(owner);
  if (held == blocks_.end()) return;
  auto& list = held->second;
  std::erase_if(list, [block](const auto& b) { return b.get() == block; });
  // Owners without blocks keep no entry; `list` dangles after this.
  if (list.empty()) blocks_.erase(held);
}

void TDBFMemMgr::FreeAll(const void* owner) {
  std::lock_guard lock(mutex_);
  blocks_.erase(owner);
}

size_t TDBFMemMgr::BlockCount(const void* owner) const {
  std::lock_guard lock(mutex_);
  auto held = blocks_.find(owner);
  return held == blocks_.end() ? 0 : held->second.size();
}

}  // namespace kvr
