/*
 * Keeps blocks of adjacent index pages in memory, so that the tree code works on pages through
 * references instead of reading the file each time. A reference holds a lock on its block, and a
 * locked block is not picked for reuse. Changes stay in memory, flagged per page, until the block
 * is reused or WriteBackAll runs. SetLimits has to come before the first page request, because
 * block size and the number of blocks follow from it.
 */
#include "table/NTXBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "platform/Exception.h"
#include "table/NTXHeader.h"

namespace kvr {

// The old lock is given back first, and the source is emptied so that one lock is not released
// twice.
TNTXPageRef& TNTXPageRef::operator=(TNTXPageRef&& other) noexcept {
  if (this != &other) {
    Release();
    block_ = other.block_;
    data_ = other.data_;
    other.block_ = nullptr;
    other.data_ = nullptr;
  }
  return *this;
}

void TNTXPageRef::MarkChanged() {
  const size_t page = size_t(data_ - block_->data.data()) / kNTXPageSize;
  block_->changed[page] = true;
}

void TNTXPageRef::Release() {
  if (block_ && block_->lockCount > 0) --block_->lockCount;
  block_ = nullptr;
  data_ = nullptr;
}

TNTXBuffers::TNTXBuffers(TProxyStream& stream, std::string fileName)
    : stream_(stream), fileName_(std::move(fileName)) {}

void TNTXBuffers::SetLimits(TLimitIndexPages& limits, uint32_t recordCount, int halfPage) {
  if (limits.PagesPerBuffer < 1)
    throw Exception("TNTXBuffers.SetLimits: PagesPerBuffer must be at least 1");
  // The size of a block fixes both its buffer and the offsets it may start at, so cached blocks
  // would not match a new size.
  if (!blocks_.empty() && limits.PagesPerBuffer != pagesPerBuffer_)
    throw Exception("TNTXBuffers.SetLimits: PagesPerBuffer cannot change while pages are cached");
  type_ = limits.LimitPagesType;
  pagesPerBuffer_ = limits.PagesPerBuffer;
  if (type_ == TLimitBuffersType::lbtAuto) {
    // Estimates the tree depth and allows three blocks per level, which the caller gets back in
    // limits: no records and a halfPage of 9 give log(100000) / log(10) = 5 levels, so 15 blocks.
    const double levels = std::log(double(recordCount) + 100000.0) / std::log(halfPage + 1.0);
    limits.LimitBuffers = int(std::nearbyint(levels)) * 3;
  }
  limitBuffers_ = limits.LimitBuffers;
}

TNTXBuffer* TNTXBuffers::Find(uint32_t blockOffset) const {
  auto it = std::lower_bound(blocks_.begin(), blocks_.end(), blockOffset,
                             [](const auto& b, uint32_t off) { return b->offset < off; });
  return it != blocks_.end() && (*it)->offset == blockOffset ? it->get() : nullptr;
}

TNTXPageRef TNTXBuffers::GetNTXBuffer(uint32_t pageOffset, bool read) {
  const uint32_t blockOffset = pageOffset - pageOffset % BlockBytes();
  TNTXBuffer* block = Find(blockOffset);
  if (block) {
    ++block->lockCount;
    ++block->useCount;
  } else {
    const bool limited = type_ != TLimitBuffersType::lbtUnlimited;
    auto taken = limited && int(blocks_.size()) >= limitBuffers_ ? TakeBlockForReuse() : NewBlock();
    taken->offset = blockOffset;
    // The pointer is taken before the move and stays valid, since only ownership passes to the
    // list.
    block = taken.get();
    Insert(std::move(taken));
    Load(*block, pageOffset, read);
  }
  return TNTXPageRef(block, block->data.data() + (pageOffset - blockOffset));
}

std::unique_ptr<TNTXBuffer> TNTXBuffers::TakeBlockForReuse() {
  auto chosen = blocks_.end();
  // Picks the unlocked block with the fewest uses; on a tie the lowest offset wins.
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
    if ((*it)->lockCount == 0 && (chosen == blocks_.end() || (*it)->useCount < (*chosen)->useCount))
      chosen = it;
  if (chosen == blocks_.end())
    throw Exception(
        "TNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers! Increase "
        "LimitPages property.");
  // Written while still in the list: if this throws, the block and its change flags are kept.
  WriteBack(**chosen);
  auto block = std::move(*chosen);
  blocks_.erase(chosen);
  ++block->useCount;
  block->lockCount = 1;
  return block;
}

std::unique_ptr<TNTXBuffer> TNTXBuffers::NewBlock() const {
  auto block = std::make_unique<TNTXBuffer>();
  block->useCount = 1;
  block->lockCount = 1;
  block->changed.assign(size_t(pagesPerBuffer_), false);
  block->data.resize(BlockBytes());
  return block;
}

void TNTXBuffers::Insert(std::unique_ptr<TNTXBuffer> block) {
  auto at = std::lower_bound(blocks_.begin(), blocks_.end(), block->offset,
                             [](const auto& b, uint32_t off) { return b->offset < off; });
  blocks_.insert(at, std::move(block));
}

// Reads the block's pages that exist in the file; the rest (pages being
// appended) start as zeros.
void TNTXBuffers::Load(TNTXBuffer& block, uint32_t pageOffset, bool read) {
  std::fill(block.changed.begin(), block.changed.end(), false);
  std::fill(block.data.begin(), block.data.end(), uint8_t(0));
  const int64_t size = stream_.Size();
  if (size < 0) Fail("GetNTXBuffer", "Read error");
  const int64_t present = std::clamp<int64_t>(size - block.offset, 0, BlockBytes());
  // A page to be read must lie wholly in the file; one being appended (read false) need not.
  if (read && int64_t(pageOffset - block.offset) + kNTXPageSize > present)
    Fail("GetNTXBuffer", "Page beyond the end of");
  if (present == 0) return;
  if (stream_.Seek(block.offset, TSeekOrigin::soBeginning) != int64_t(block.offset) ||
      stream_.Read(block.data.data(), present) != present)
    Fail("GetNTXBuffer", "Read error in");
}

void TNTXBuffers::WriteBack(TNTXBuffer& block) {
  const auto first = std::find(block.changed.begin(), block.changed.end(), true);
  if (first == block.changed.end()) return;
  // One write covers the first to the last changed page, with unchanged ones between: flags
  // 0,1,0,1 write three pages starting at page 1.
  const auto last = std::find(block.changed.rbegin(), block.changed.rend(), true).base();
  const int64_t from = int64_t(first - block.changed.begin()) * kNTXPageSize;
  const int64_t bytes = int64_t(last - first) * kNTXPageSize;
  if (stream_.Seek(block.offset + from, TSeekOrigin::soBeginning) != block.offset + from ||
      stream_.Write(block.data.data() + from, bytes) != bytes)
    Fail("Flash", "Write error in");
  std::fill(block.changed.begin(), block.changed.end(), false);
}

void TNTXBuffers::WriteBackAll() {
  // Blocks are in offset order, so appended pages reach the file from low to high; locked blocks
  // are written too.
  for (const auto& b : blocks_) WriteBack(*b);
}

void TNTXBuffers::Fail(const char* operation, const char* what) const {
  throw Exception(fmt::format("TNTXBuffers.{}: {} \"{}\"", operation, what, fileName_));
}

}  // namespace kvr
