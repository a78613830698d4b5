#pragma once
// TNTXBuffers: the page cache of one NTX file. Pages are cached in blocks
// (TNTXBuffer) of PagesPerBuffer consecutive 1024-byte pages that start at a
// multiple of PagesPerBuffer * 1024; the list of blocks is kept sorted by
// that offset. Every page is read and written through the cache.
//
// A page is fetched locked (TNTXPageRef); a locked block is never reused.
// With a limit (lbtAuto, lbtLimited) and the cache full, a miss reuses the
// unlocked block with the lowest use count (the first in list order on a
// tie), writing its changed pages first; a block without changed pages is
// reused as it is.
// Changed pages of a block are written as one piece, from its first to its
// last changed page. Every read and write is checked for its byte count; a
// short one raises kvr::Exception naming the file.
// A block's pages are read from the file one by one, when first asked for
// (a look-up wants one page of a block, seldom its neighbours); a page
// inside the range a write-back covers is read first if it has not been.
// What a page holds is the same as if the whole block had been read when it
// was taken: the cache is the only writer of its blocks' pages.
//
// A cache given a mapping of its file (MapFile) serves pages as the mapped
// file's own bytes: reading one and writing it back make no system call, and
// no page is copied into the process's memory. Under lbtLimited it keeps the
// same blocks, counts and errors (a block is its pages' place in the
// mapping). Under lbtAuto and lbtUnlimited, whose limits no descent reaches
// (a descent locks one page a level, far fewer than the auto limit), a page
// is handed out straight from the mapping, and a changed page counts as
// written at once. The file's space is reserved before a page past its end
// is touched, and the file is cut back to the bytes written when all are
// written back and when the cache is emptied, so it ends with the same size
// and bytes as without the mapping. Should another process cut the mapped
// file short, the pages lost read as zeros (NTXMapping.h) and the cache
// raises its read error at the next page fetched for reading or
// CheckMappedReads, its write error at the next page allocated, when
// writing back or cutting the file; nor does it cut a file back that is
// already shorter than the bytes it wrote.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "table/dbf/ProxyStream.h"
#include "table/ntx/NTXMapping.h"

namespace kvr {

enum class TLimitBuffersType { lbtAuto, lbtLimited, lbtUnlimited };

struct TLimitIndexPages {
  TLimitBuffersType LimitPagesType = TLimitBuffersType::lbtAuto;
  int LimitBuffers = 0;    // maximum number of blocks (auto: computed)
  int PagesPerBuffer = 4;  // pages per block
};

// A block's pages; its lock and use counts are kept in the cache's list.
struct TNTXBuffer {
  uint32_t offset = 0;  // file offset of the block's first page
  std::vector<bool> changed;  // per page
  std::vector<bool> loaded;   // per page: its bytes are valid
  uint8_t* data = nullptr;    // PagesPerBuffer * 1024 bytes: own, or the mapped file's
  std::vector<uint8_t> own;   // the bytes of a block of an unmapped cache
};

class TNTXBuffers;

// A locked page of the cache; unlocks its block when it goes.
class TNTXPageRef {
 public:
  TNTXPageRef() = default;
  TNTXPageRef(TNTXBuffers* cache, TNTXBuffer* block, uint8_t* data)
      : cache_(cache), block_(block), data_(data) {}
  TNTXPageRef(TNTXPageRef&& other) noexcept { *this = std::move(other); }
  TNTXPageRef& operator=(TNTXPageRef&& other) noexcept;
  ~TNTXPageRef() { Release(); }

  uint8_t* Data() const { return data_; }
  // A page handed out straight from a mapping has no block.
  void MarkChanged();
  void Release();

 private:
  TNTXBuffers* cache_ = nullptr;
  TNTXBuffer* block_ = nullptr;
  uint8_t* data_ = nullptr;
};

class TNTXBuffers {
 public:
  // fileName names the file in error messages.
  TNTXBuffers(TProxyStream& stream, std::string fileName);
  TNTXBuffers(const TNTXBuffers&) = delete;
  TNTXBuffers& operator=(const TNTXBuffers&) = delete;

  // Fixes the limits. lbtAuto computes LimitBuffers =
  // round-half-even(log base (halfPage + 1) of (recordCount + 100000)) * 3
  // and stores it back into limits. Cached pages are kept.
  void SetLimits(TLimitIndexPages& limits, uint32_t recordCount, int halfPage);

  // The page at pageOffset, locked. read = false for a page being
  // allocated: its bytes need not exist in the file yet.
  TNTXPageRef GetNTXBuffer(uint32_t pageOffset, bool read);

  // Serves the pages from a shared mapping of the stream's file from now
  // on; false (nothing changed) when the system refuses the mapping. Only
  // before the first page is fetched.
  bool MapFile();
  bool Mapped() const { return mapping_ != nullptr; }
  // The page's bytes in the mapping, for a hint that reads ahead; nullptr
  // when pages are not handed out straight from it (no mapping, lbtLimited)
  // or the page lies past the room reserved.
  const uint8_t* MappedPage(uint32_t pageOffset) const noexcept;
  // Whether pages are handed out straight from the mapping (see above).
  bool Direct() const { return mapping_ && type_ != TLimitBuffersType::lbtLimited; }

  // Raises the read error when a mapped page was lost to another process
  // cutting the file short: what was read since may be zeros.
  void CheckMappedReads() const {
    if (MappingFaulted()) Fail("GetNTXBuffer", "Read error in");
  }
  // Whether a mapped page was lost so (and no later read can be trusted).
  bool MappingFaulted() const { return mapping_ && mapping_->Faulted(); }

  // Readies the cache for readers on several threads at once, while nothing
  // changes the file: true when pages are handed out straight from the
  // mapping, the file's size then known (asked now if it is not).
  bool ShareForReading();
  // The page at pageOffset for reading, as GetNTXBuffer(pageOffset, true)
  // gives it and with its errors, touching nothing of the cache: safe on
  // any thread after ShareForReading returned true, while nothing changes
  // the file.
  const uint8_t* SharedPage(uint32_t pageOffset) const;

  // Raises the read error for a page that the file's tree should not lead
  // to: the file holds no tree this engine wrote.
  [[noreturn]] void FailBadPage() const { Fail("GetNTXBuffer", "Read error in"); }
  // The file's size as the cache knows it, its pages not written back yet
  // left out; asks the file once after it was emptied.
  int64_t FileEnd() {
    KnowFileEnd();
    return fileEnd_;
  }

  void WriteBackAll();
  // Drops every block without writing it, and forgets the file's size
  // (the next miss asks the file again).
  void Clear();
  size_t BlockCount() const { return blocks_.size(); }

 private:
  friend class TNTXPageRef;
  void Unlock(TNTXBuffer& block);
  TNTXPageRef DirectRef(uint32_t pageOffset, bool read);
  void NoteChanged(const uint8_t* page);
  void KnowFileEnd();
  // Raises unless the whole page lies within the file's known size.
  void CheckWhole(uint32_t pageOffset) const;
  uint8_t* Zeroed(int64_t at, uint8_t* data);

  // A block of the list with its offset and counts beside it, so that a
  // look-up and the scan at a reuse run over the list alone; moving a slot
  // is a plain copy.
  struct TSlot {
    uint32_t offset;
    uint32_t useCount;
    int lockCount;
    TNTXBuffer* block;
  };
  using TSlots = std::vector<TSlot>;

  uint32_t BlockBytes() const { return uint32_t(pagesPerBuffer_) * 1024u; }
  TSlots::iterator SortedPlace(uint32_t blockOffset);
  TNTXBuffer* Reuse(uint32_t blockOffset, TSlots::iterator place);
  TNTXBuffer* NewBlock(uint32_t blockOffset, TSlots::iterator place);
  void Take(TNTXBuffer& block);
  void PlaceBytes(TNTXBuffer& block);
  void TrimMappedFile();
  void LoadPage(TNTXBuffer& block, size_t page, bool read);
  void WriteBack(TNTXBuffer& block);
  // osError: the system's reason, when a call of it failed.
  [[noreturn]] void Fail(const char* operation, const char* what, int osError = 0) const;

  TProxyStream& stream_;
  std::string fileName_;
  TLimitBuffersType type_ = TLimitBuffersType::lbtUnlimited;
  int limitBuffers_ = 0;
  int pagesPerBuffer_ = 4;
  // The blocks, sorted by offset: found by a binary search, scanned in
  // this order at a reuse and when all are written back. A reuse happens
  // only under a limit, so the list it scans is short. A new block moves
  // the ones after its place; a build's new pages come last, at the end.
  TSlots blocks_;
  std::vector<std::unique_ptr<TNTXBuffer>> owned_;  // every block of the list, in no order
  // The file's size as the cache knows it: asked once, then grown by the
  // cache's own writes. Pages past it exist only in the cache.
  int64_t fileEnd_ = -1;
  std::unique_ptr<TNTXMapping> mapping_;
};

}  // namespace kvr
