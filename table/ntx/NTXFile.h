#pragma once
// TNTXFile: the B-tree of one open NTX file over its stream, its header image
// and its page cache: page allocation, insertion with page splits and root
// growth, the lookup with the caller's acceptance test, the first key, and
// update mode with the header's version counter.
//
// Keys are exactly K bytes (header field 14), ordered by CompareNTXKeys;
// equal keys are ordered by ascending record number. Trees are only grown:
// no key is ever deleted, so the free list stays empty.
//
// The file may have been changed by another process (a mapped page is the
// file's own bytes), so every descent and walk is bounded: a page whose
// offset is not a page of the tree (inside the header page, or not on a
// page boundary), a descent deeper than kMaxDepth levels, or a lookup that
// reads more pages than the file holds (a cycle of child pointers) raises
// the cache's read error naming the file; so does a page whose item count
// or slot offsets lead outside it (TNTXBadPage, turned into that error by
// each function that reads pages).
//
// A page is never allocated past the file's largest size (kNTXMaxFileSize,
// the reach of a page offset): the allocation raises the error "Índice
// grande demais (o formato NTX não passa de 4 GiB)" naming the file, with
// the system's reason for a file too large (EFBIG), as a full disk's write
// error comes; nothing is written over the file's own pages.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf/ProxyStream.h"
#include "table/ntx/NTXBuffers.h"
#include "table/ntx/NTXHeader.h"
#include "table/ntx/NTXPage.h"

namespace kvr {

class TNTXFile {
 public:
  using TAcceptance = std::function<bool(uint32_t recNo)>;
  // What a run of searches keeps between them to make the next one cheap
  // (the latest descent, the descents a hint found): the file keeps one for
  // its own searches, a thread searching beside others has its own.
  class TSearchContext;

  // fileName names the file in error messages. The header image belongs to
  // the caller (the order) and must outlive this object.
  TNTXFile(TProxyStream& stream, TNTXHeader& header, std::string fileName);

  TNTXBuffers& Cache() { return cache_; }
  bool Descending = false;
  // Set while a build runs: leaving update mode then keeps the version.
  bool BeingCreated = false;

  // Writes the whole header at offset 0 and allocates the empty root page
  // at 1024, in update mode; pages are then appended from 2048.
  void StartEmptyTree();
  void WriteHeader();

  void InsertKey(uint32_t recNo, const uint8_t* key);

  // Insertions of entries that come in ascending order (key, then record
  // number), as a sorted batch does. The pages from the root down
  // to the last entry's page stay locked between insertions, and the next
  // entry starts at the deepest of them whose key range holds it: the same
  // page a descent from the root would reach, so the tree is the one
  // InsertKey would build. A split anywhere lets go of the whole path, each
  // page as it splits, so a cache too small for the locked pages raises at
  // the same entries as descents from the root do. Nothing else may use
  // the file while a run holds pages.
  class TOrderedInsertion {
   public:
    explicit TOrderedInsertion(TNTXFile& file) : file_(file) {}
    void Insert(uint32_t recNo, const uint8_t* key);

   private:
    // A page of the path and the upper limit of its key range: the parent's
    // item above the child taken (nullptr: no limit).
    struct TStep {
      TNTXPageRef ref;
      uint32_t offset;
      int p;  // insertion position of the latest entry
      const uint8_t* limitKey;
      uint32_t limitRecNo;
    };
    void Descend(uint32_t recNo, const uint8_t* key);
    bool Place(uint32_t recNo, const uint8_t* key);

    TNTXFile& file_;
    std::vector<TStep> path_;  // root first
  };
  // The first entry in key order, then record order, whose key begins with
  // the first min(|text|, K) bytes of text (with recNo > 0: whose record
  // number is not below recNo among equal keys) and whose record accept
  // takes; 0 when none. Without partial or softSeek a text shorter than K
  // never matches. With softSeek the first accepted entry not before text
  // is taken. Searches in key order are cheapest: each page of a descent
  // is searched from the position the previous search had there.
  uint32_t SeekEntry(std::string_view text, bool partial, bool softSeek, uint32_t recNo,
                     const TAcceptance& accept);
  // Brings the pages the searches for texts will descend through into the
  // processor's cache, a level at a time for all of them, so their memory
  // waits overlap; only when the cache serves pages from a mapping. A hint:
  // reads nothing through the cache and changes nothing in the tree. The
  // position each level's page gave is kept, so that the searches for these
  // texts that follow (in this order) start there without searching the
  // page again; any change to the tree forgets them.
  void PrefetchSearches(const std::vector<std::string_view>& texts);
  // Searches from several threads at once, each with a context of its own:
  // ShareForSearches readies the file (on the thread that owns it) and
  // tells whether it can be searched so: only with its pages served
  // straight from a mapping, in update mode (no other process writes it)
  // and outside a build. From then until the last such search has ended
  // nothing may change the file, and of its other functions only SeekEntry
  // and PrefetchSearches with the file's own context may run, on one
  // thread. The answers and errors are those of the calls without context.
  bool ShareForSearches();
  uint32_t SeekEntry(TSearchContext& context, std::string_view text, bool partial, bool softSeek,
                     uint32_t recNo, const TAcceptance& accept);
  void PrefetchSearches(TSearchContext& context, const std::vector<std::string_view>& texts);
  // The first entry of the tree; false when the tree is empty.
  bool FirstKey(std::string& key, uint32_t& recNo);

  bool UpdateMode() const { return updateMode_; }
  // Changed pages then stay in the cache; new pages go at the file's end.
  void EnterUpdateMode();
  // Writes changed pages back and, outside a build, advances the version
  // (0 after 65531) and rewrites the first 12 header bytes.
  void LeaveUpdateMode();

  // No tree of this file grows this deep: every page but the root holds at
  // least halfPage >= 1 items, so each level below the root at least
  // doubles the keys, and 2^32 - 1 keys (the most record numbers there are)
  // need fewer than 33 levels whatever the key size.
  static constexpr size_t kMaxDepth = 64;

  // The largest size of the files opened from now on: kNTXMaxFileSize, or
  // less for a test that reaches the limit with a few pages.
  static void SetMaxFileSize(uint64_t bytes) { maxFileSizeOfNewFiles_ = bytes; }

 private:
  friend class TNTXTreeWriter;
  struct TItem {
    uint32_t child = 0;
    uint32_t recNo = 0;
    const uint8_t* key = nullptr;
  };
  struct TPromotion {
    bool present = false;
    uint32_t child = 0, recNo = 0, right = 0;
    uint8_t key[kNTXMaxKeySize];
  };

  TNTXPage View(const TNTXPageRef& ref) const { return TNTXPage(ref.Data(), geometry_); }
  // A page to read, fetched (and, from a block, locked) in ref, or, for a
  // shared context, read straight from the mapping; its cache lines asked
  // for at once unless a hint has asked for them already.
  TNTXPage ReadPage(const TSearchContext& context, uint32_t pageOffset, TNTXPageRef& ref,
                    bool prefetched);
  TNTXPageRef AllocatePage(uint32_t& offset);
  [[noreturn]] void FailTooLarge() const;
  bool Before(const uint8_t* key, uint32_t recNo, const uint8_t* itemKey, uint32_t itemRecNo) const;
  int InsertPosition(const TNTXPage& page, int n, uint32_t recNo, const uint8_t* key) const;
  void GrowRoot(const TPromotion& up);
  static void Place(TNTXPage& page, int n, int p, const TItem& item, uint32_t right);
  TPromotion Split(TNTXPageRef& ref, uint32_t pageOffset, int p, const TItem& item,
                   uint32_t right);
  // The page's count n is read once by the caller, checked, and passed on.
  int FirstNotBefore(const TNTXPage& page, int n, const uint8_t* text, int length, int guess) const;
  // A search's first descent as PrefetchSearches found it: from the root,
  // each level's page and the FirstNotBefore position of the text in it.
  struct TDescent {
    uint8_t text[kNTXMaxKeySize];
    int length = 0;
    std::vector<std::pair<uint32_t, int>> steps;
  };
  // The descent the context kept for a search of text over length bytes:
  // the first match from the next unused one on, nullptr when none matches
  // or the tree has changed since.
  const TDescent* TakeDescent(TSearchContext& context, const uint8_t* text, int length) const;
  // Whether the kept descent went through the page at pageOffset as its
  // level-th (and so asked for its lines).
  static bool Kept(const TDescent* descent, uint32_t pageOffset, size_t level) {
    return descent && level < descent->steps.size() && descent->steps[level].first == pageOffset;
  }
  // FirstNotBefore of the page at pageOffset, the level-th of a descent,
  // from the kept descent when it went through that page.
  int StartOf(const TSearchContext& context, const TNTXPage& page, int n, uint32_t pageOffset,
              const uint8_t* text, int length, const TDescent* descent, size_t level) const;
  // Every kept descent is of the tree before a change.
  void ForgetDescents() { ++changes_; }

  // The pages the file holds, those not written back yet included.
  uint64_t FilePages();
  uint32_t Seek(TSearchContext& context, std::string_view text, bool partial, bool softSeek,
                uint32_t recNo, const TAcceptance& accept);
  uint32_t Search(TSearchContext& context, uint32_t pageOffset, std::string_view text, int length,
                  bool softSeek, uint32_t recNo, const TAcceptance& accept, const TDescent* descent,
                  size_t level);
  // The page at pageOffset as the level-th page of a descent (0: the
  // root): raises the read error unless it may be a page of the tree.
  void CheckStep(uint32_t pageOffset, size_t level) const {
    if (pageOffset % kNTXPageSize != 0 || pageOffset == 0 || level >= kMaxDepth) cache_.FailBadPage();
  }
  void RefreshHeaderPrefix();
  void WriteAt(int64_t offset, const void* data, int64_t size);

  TProxyStream& stream_;
  TNTXHeader& header_;
  std::string fileName_;
  TNTXGeometry geometry_;
  TNTXBuffers cache_;
  // Where the next page goes: past the last offset a page may have once
  // the file is full, so it is wider than an offset.
  uint64_t nextPage_ = 0;
  inline static std::atomic<uint64_t> maxFileSizeOfNewFiles_{kNTXMaxFileSize};
  const uint64_t maxFileSize_ = maxFileSizeOfNewFiles_;
  bool updateMode_ = false;
  uint64_t changes_ = 0;      // changes to the tree so far
  uint64_t sharedPages_ = 0;  // the pages the file holds, as ShareForSearches found
  std::unique_ptr<TSearchContext> search_;  // the file's own
};

class TNTXFile::TSearchContext {
 public:
  TSearchContext() = default;

 private:
  friend class TNTXFile;
  explicit TSearchContext(bool shared) : shared(shared) {}
  // The latest search's descent as a guess for the next one's: searches
  // come in key order, and a page a level holds the next position near the
  // previous one.
  int PathGuess(uint32_t pageOffset, size_t level) const {
    return level < lastPath.size() && lastPath[level].first == pageOffset ? lastPath[level].second : -1;
  }
  void NotePath(uint32_t pageOffset, size_t level, int position);

  bool shared = true;  // pages read straight from the mapping
  // The descents of the latest PrefetchSearches (the first descentCount;
  // the rest are kept for their memory), the next one to use, and the
  // file's count of changes when they were found.
  std::vector<TDescent> descents;
  size_t descentCount = 0, nextDescent = 0;
  uint64_t descentsAt = 0;
  // Each level's page and FirstNotBefore position of the latest search, a
  // page's latest when the search went down through several.
  std::vector<std::pair<uint32_t, int>> lastPath;
  // The pages the current lookup may still read: no more than the file holds.
  uint64_t pagesLeft = 0;
};

}  // namespace kvr
