#include "table/ntx/NTXBuffers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "table/ntx/NTXHeader.h"

namespace kvr {

TNTXPageRef& TNTXPageRef::operator=(TNTXPageRef&& other) noexcept {
  if (this != &other) {
    Release();
    cache_ = other.cache_;
    block_ = other.block_;
    data_ = other.data_;
    other.block_ = nullptr;
    other.data_ = nullptr;
  }
  return *this;
}

void TNTXPageRef::MarkChanged() {
  if (!block_) return cache_->NoteChanged(data_);
  const size_t page = size_t(data_ - block_->data) / kNTXPageSize;
  block_->changed[page] = true;
}

void TNTXPageRef::Release() {
  if (block_) cache_->Unlock(*block_);
  block_ = nullptr;
  data_ = nullptr;
}

TNTXBuffers::TNTXBuffers(TProxyStream& stream, std::string fileName)
    : stream_(stream), fileName_(TextOfOsPath(fileName)) {}

void TNTXBuffers::SetLimits(TLimitIndexPages& limits, uint32_t recordCount, int halfPage) {
  if (limits.PagesPerBuffer < 1)
    throw Exception("TNTXBuffers.SetLimits: PagesPerBuffer must be at least 1");
  if (!blocks_.empty() && limits.PagesPerBuffer != pagesPerBuffer_)
    throw Exception("TNTXBuffers.SetLimits: PagesPerBuffer cannot change while pages are cached");
  type_ = limits.LimitPagesType;
  pagesPerBuffer_ = limits.PagesPerBuffer;
  if (type_ == TLimitBuffersType::lbtAuto) {
    const double levels = std::log(double(recordCount) + 100000.0) / std::log(halfPage + 1.0);
    limits.LimitBuffers = int(std::nearbyint(levels)) * 3;
  }
  limitBuffers_ = limits.LimitBuffers;
}

TNTXPageRef TNTXBuffers::GetNTXBuffer(uint32_t pageOffset, bool read) {
  if (MappingFaulted()) read ? Fail("GetNTXBuffer", "Read error in") : Fail("Flash", "Write error in");
  if (Direct()) return DirectRef(pageOffset, read);
  const uint32_t blockOffset = pageOffset - pageOffset % BlockBytes();
  const TSlots::iterator place = SortedPlace(blockOffset);
  TNTXBuffer* block;
  if (place != blocks_.end() && place->offset == blockOffset) {
    block = place->block;
    ++place->lockCount;
    ++place->useCount;
  } else {
    const bool limited = type_ != TLimitBuffersType::lbtUnlimited;
    block = limited && int(blocks_.size()) >= limitBuffers_ ? Reuse(blockOffset, place)
                                                            : NewBlock(blockOffset, place);
    Take(*block);
  }
  TNTXPageRef ref(this, block, block->data + (pageOffset - blockOffset));
  LoadPage(*block, (pageOffset - blockOffset) / kNTXPageSize, read);  // a failure unlocks
  return ref;
}

// The first block of the list at or after blockOffset.
TNTXBuffers::TSlots::iterator TNTXBuffers::SortedPlace(uint32_t blockOffset) {
  return std::lower_bound(blocks_.begin(), blocks_.end(), blockOffset,
                          [](const TSlot& slot, uint32_t offset) { return slot.offset < offset; });
}

void TNTXBuffers::Unlock(TNTXBuffer& block) {
  const TSlots::iterator slot = SortedPlace(block.offset);
  if (slot != blocks_.end() && slot->block == &block && slot->lockCount > 0) --slot->lockCount;
}

// The unlocked block with the lowest use count (the first in list order on
// a tie) gets its changed pages written and moves to blockOffset's place in
// the list, which is place before the move.
TNTXBuffer* TNTXBuffers::Reuse(uint32_t blockOffset, TSlots::iterator place) {
  TSlots::iterator chosen = blocks_.end();
  uint64_t lowest = UINT64_MAX;  // above every use count: a locked block is never chosen
  for (auto slot = blocks_.begin(); slot != blocks_.end(); ++slot) {
    const uint64_t use = slot->lockCount == 0 ? slot->useCount : UINT64_MAX;
    if (use < lowest) {
      lowest = use;
      chosen = slot;
    }
  }
  if (chosen == blocks_.end())
    throw Exception(
        "TNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers! Increase "
        "LimitPages property.");
  TNTXBuffer* block = chosen->block;
  WriteBack(*block);
  block->offset = blockOffset;
  PlaceBytes(*block);
  const TSlot taken{blockOffset, chosen->useCount + 1, 1, block};
  // The slots between the old place and the new one close up.
  if (chosen < place) {
    std::copy(chosen + 1, place, chosen);
    *(place - 1) = taken;
  } else {
    std::copy_backward(place, chosen, chosen + 1);
    *place = taken;
  }
  return block;
}

TNTXBuffer* TNTXBuffers::NewBlock(uint32_t blockOffset, TSlots::iterator place) {
  auto block = std::make_unique<TNTXBuffer>();
  block->offset = blockOffset;
  block->changed.assign(size_t(pagesPerBuffer_), false);
  block->loaded.assign(size_t(pagesPerBuffer_), false);
  PlaceBytes(*block);
  // Owned first: should the slot then fail to go in, the block is only an
  // unused one, never a slot without its block.
  TNTXBuffer* const made = owned_.emplace_back(std::move(block)).get();
  blocks_.insert(place, TSlot{blockOffset, 1, 1, made});
  return made;
}

void TNTXBuffers::KnowFileEnd() {
  if (fileEnd_ < 0 && (fileEnd_ = stream_.Size()) < 0) Fail("GetNTXBuffer", "Read error in", errno);
}

// The page at `at` with its bytes past the file's end zeroed (a page being
// appended); the mapping's room for them is reserved first.
uint8_t* TNTXBuffers::Zeroed(int64_t at, uint8_t* data) {
  const int64_t present = std::clamp<int64_t>(fileEnd_ - at, 0, kNTXPageSize);
  if (present == kNTXPageSize) return data;
  if (mapping_ && !mapping_->Reserve(at + kNTXPageSize)) Fail("Flash", "Write error in", errno);
  std::fill(data + present, data + kNTXPageSize, uint8_t(0));
  return data;
}

// A page straight from the mapping: it must exist whole to be read; one
// being allocated past the end is zeroed.
TNTXPageRef TNTXBuffers::DirectRef(uint32_t pageOffset, bool read) {
  KnowFileEnd();
  if (read) CheckWhole(pageOffset);
  return TNTXPageRef(this, nullptr, Zeroed(pageOffset, mapping_->At(pageOffset)));
}

void TNTXBuffers::CheckWhole(uint32_t pageOffset) const {
  if (int64_t(pageOffset) + kNTXPageSize > fileEnd_) Fail("GetNTXBuffer", "Page beyond the end of");
}

bool TNTXBuffers::ShareForReading() {
  if (!Direct()) return false;
  KnowFileEnd();
  return true;
}

// What GetNTXBuffer does for a page to read from the mapping, the file's
// size known: a whole page within the file is served as it is.
const uint8_t* TNTXBuffers::SharedPage(uint32_t pageOffset) const {
  if (MappingFaulted()) Fail("GetNTXBuffer", "Read error in");
  CheckWhole(pageOffset);
  return mapping_->At(pageOffset);
}

// A changed page of the mapping is the file's at once.
void TNTXBuffers::NoteChanged(const uint8_t* page) {
  fileEnd_ = std::max<int64_t>(fileEnd_, (page - mapping_->At(0)) + kNTXPageSize);
}

// A block of a mapped cache is its pages' place in the mapping; any other
// has bytes of its own.
void TNTXBuffers::PlaceBytes(TNTXBuffer& block) {
  if (mapping_) {
    block.data = mapping_->At(block.offset);
    return;
  }
  block.own.resize(BlockBytes());
  block.data = block.own.data();
}

bool TNTXBuffers::MapFile() {
  if (!blocks_.empty()) return false;
  mapping_ = TNTXMapping::Map(stream_);
  return mapping_ != nullptr;
}

const uint8_t* TNTXBuffers::MappedPage(uint32_t pageOffset) const noexcept {
  if (!Direct() || int64_t(pageOffset) + kNTXPageSize > mapping_->Reserved()) return nullptr;
  return mapping_->At(pageOffset);
}

void TNTXBuffers::Clear() {
  TrimMappedFile();
  blocks_.clear();
  owned_.clear();
  fileEnd_ = -1;
}

// The file of a mapped cache, cut back to the bytes written back: what it
// holds beyond them was only reserved, or stored into pages not written
// back yet (dropped pages are lost, as without the mapping).
void TNTXBuffers::TrimMappedFile() {
  if (MappingFaulted()) Fail("Flash", "Write error in");
  if (mapping_ && fileEnd_ >= 0 && !mapping_->Trim(fileEnd_)) Fail("Flash", "Write error in", errno);
}

// A block taken for new pages holds none of them yet.
void TNTXBuffers::Take(TNTXBuffer& block) {
  std::fill(block.changed.begin(), block.changed.end(), false);
  std::fill(block.loaded.begin(), block.loaded.end(), false);
}

// Reads a page of the block when it is not held yet: the part of it that
// exists in the file, the rest (a page being appended) zeros. A page wanted
// for reading must exist whole.
void TNTXBuffers::LoadPage(TNTXBuffer& block, size_t page, bool read) {
  if (block.loaded[page]) return;
  KnowFileEnd();
  const int64_t at = int64_t(block.offset) + int64_t(page) * kNTXPageSize;
  const int64_t present = std::clamp<int64_t>(fileEnd_ - at, 0, kNTXPageSize);
  if (read && present < kNTXPageSize) Fail("GetNTXBuffer", "Page beyond the end of");
  uint8_t* data = Zeroed(at, block.data + page * kNTXPageSize);
  if (!mapping_ && present > 0 && (stream_.Seek(at, TSeekOrigin::soBeginning) != at ||
                                   stream_.Read(data, present) != present))
    Fail("GetNTXBuffer", "Read error in", errno);
  block.loaded[page] = true;
}

void TNTXBuffers::WriteBack(TNTXBuffer& block) {
  const auto first = std::find(block.changed.begin(), block.changed.end(), true);
  if (first == block.changed.end()) return;
  const auto last = std::find(block.changed.rbegin(), block.changed.rend(), true).base();
  for (auto page = first; page != last; ++page)
    LoadPage(block, size_t(page - block.changed.begin()), false);  // a gap between changed pages
  const int64_t from = int64_t(first - block.changed.begin()) * kNTXPageSize;
  const int64_t bytes = int64_t(last - first) * kNTXPageSize;
  if (!mapping_ && (stream_.Seek(block.offset + from, TSeekOrigin::soBeginning) != block.offset + from ||
                    stream_.Write(block.data + from, bytes) != bytes))
    Fail("Flash", "Write error in", errno);
  fileEnd_ = std::max(fileEnd_, block.offset + from + bytes);
  std::fill(block.changed.begin(), block.changed.end(), false);
}

void TNTXBuffers::WriteBackAll() {
  for (const TSlot& slot : blocks_) WriteBack(*slot.block);
  TrimMappedFile();
}

void TNTXBuffers::Fail(const char* operation, const char* what, int osError) const {
  TErrorContext context = TErrorContext::OfIoError(osError);
  context.file = fileName_;
  throw Exception(fmt::format("TNTXBuffers.{}: {} \"{}\"", operation, what, fileName_), std::move(context));
}

}  // namespace kvr
