#include "table/ntx/NTXFile.h"

#include <cerrno>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/ByteOrder.h"
#include "platform/Cp1252.h"
#include "platform/Exception.h"
#include "table/ntx/NTXKeyOrder.h"

namespace kvr {

TNTXFile::TNTXFile(TProxyStream& stream, TNTXHeader& header, std::string fileName)
    : stream_(stream),
      header_(header),
      fileName_(TextOfOsPath(fileName)),
      geometry_(header.Geometry()),
      cache_(stream, std::move(fileName)),
      search_(new TSearchContext(false)) {}

void TNTXFile::WriteAt(int64_t offset, const void* data, int64_t size) {
  if (stream_.Seek(offset, TSeekOrigin::soBeginning) == offset && stream_.Write(data, size) == size) return;
  TErrorContext context = TErrorContext::OfIoError(errno);
  context.file = fileName_;
  throw Exception(fmt::format("TNTXFile.WriteHeader: Write error in \"{}\"", fileName_), std::move(context));
}

void TNTXFile::FailTooLarge() const {
  TErrorContext context = TErrorContext::OfIoError(EFBIG);
  context.file = fileName_;
  throw Exception(
      fmt::format("\xcdndice grande demais (o formato NTX n\xe3o passa de 4 GiB): \"{}\"", fileName_),
      std::move(context));
}

void TNTXFile::WriteHeader() { WriteAt(0, header_.Data(), kNTXPageSize); }

void TNTXFile::StartEmptyTree() {
  ForgetDescents();
  geometry_ = header_.Geometry();
  WriteHeader();
  nextPage_ = kNTXPageSize;
  updateMode_ = true;
  uint32_t root = 0;
  AllocatePage(root);
  header_.SetRoot(root);
}

// New pages are appended at the next page position; the free list is never
// filled, since keys are never deleted.
TNTXPageRef TNTXFile::AllocatePage(uint32_t& offset) {
  ForgetDescents();
  if (nextPage_ + kNTXPageSize > maxFileSize_) FailTooLarge();
  offset = uint32_t(nextPage_);
  nextPage_ += kNTXPageSize;
  TNTXPageRef ref = cache_.GetNTXBuffer(offset, false);
  View(ref).Format();
  ref.MarkChanged();
  return ref;
}

// Whether (key, recNo) sorts before an item; equal keys sort by record
// number, so two entries never tie.
bool TNTXFile::Before(const uint8_t* key, uint32_t recNo, const uint8_t* itemKey,
                      uint32_t itemRecNo) const {
  const int d = CompareNTXKeys(key, itemKey, geometry_.keySize, Descending);
  return d < 0 || (d == 0 && itemRecNo >= recNo);
}

// The number of the page's n items that sort before (key, recNo).
int TNTXFile::InsertPosition(const TNTXPage& page, int n, uint32_t recNo, const uint8_t* key) const {
  auto greater = [&](int i) {
    const uint8_t* slot = page.Slot(i);
    return !Before(key, recNo, TNTXPage::KeyOf(slot), TNTXPage::RecNoOf(slot));
  };
  if (n == 0 || !greater(0)) return 0;
  int lo = 0, hi = n;
  while ((hi - lo) / 2 != 0) {
    const int mid = (lo + hi) / 2;
    if (greater(mid))
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

void TNTXFile::InsertKey(uint32_t recNo, const uint8_t* key) {
  TOrderedInsertion(*this).Insert(recNo, key);
}

// A new root holding the one item promoted out of the old root.
void TNTXFile::GrowRoot(const TPromotion& up) {
  uint32_t newRoot = 0;
  TNTXPageRef ref = AllocatePage(newRoot);
  TNTXPage root = View(ref);
  root.SetItem(0, up.child, up.recNo, up.key);
  root.SetRightmost(1, up.right);
  root.SetCount(1);
  header_.SetRoot(newRoot);
}

void TNTXFile::TOrderedInsertion::Insert(uint32_t recNo, const uint8_t* key) try {
  file_.ForgetDescents();
  while (!path_.empty() && path_.back().limitKey &&
         !file_.Before(key, recNo, path_.back().limitKey, path_.back().limitRecNo))
    path_.pop_back();
  Descend(recNo, key);
  if (!Place(recNo, key)) path_.clear();
} catch (const TNTXBadPage&) {
  file_.cache_.FailBadPage();
}

// From the deepest page of the path (the root when it is empty) down to the
// page where the entry goes: the one whose slot at the insertion position
// has no child.
void TNTXFile::TOrderedInsertion::Descend(uint32_t recNo, const uint8_t* key) {
  if (path_.empty()) {
    const uint32_t root = file_.header_.Root();
    file_.CheckStep(root, 0);
    path_.push_back(TStep{file_.cache_.GetNTXBuffer(root, true), root, 0, nullptr, 0});
  }
  for (;;) {
    TStep& step = path_.back();
    const TNTXPage page = file_.View(step.ref);
    page.Prefetch();
    const int n = page.Count();
    step.p = file_.InsertPosition(page, n, recNo, key);
    const uint8_t* slot = page.Slot(step.p);
    const uint32_t child = TNTXPage::ChildOf(slot);
    if (!child) return;
    const bool rightmost = step.p == n;
    const uint8_t* limitKey = rightmost ? step.limitKey : TNTXPage::KeyOf(slot);
    const uint32_t limitRecNo = rightmost ? step.limitRecNo : TNTXPage::RecNoOf(slot);
    file_.CheckStep(child, path_.size());
    TNTXPageRef ref = file_.cache_.GetNTXBuffer(child, true);
    path_.push_back(TStep{std::move(ref), child, 0, limitKey, limitRecNo});
  }
}

// Puts the entry into the last page of the path; a full page splits and
// hands an item up to its parent, up to a new root. A page that split is let
// go before its parent takes the item, so each split, and the new root, is
// made with only the pages above it locked, as a descent from the root
// would hold them. False when a page split.
bool TNTXFile::TOrderedInsertion::Place(uint32_t recNo, const uint8_t* key) {
  TItem item{0, recNo, key};
  uint32_t right = 0;
  TPromotion up;
  while (!path_.empty()) {
    TStep& step = path_.back();
    TNTXPage page = file_.View(step.ref);
    step.ref.MarkChanged();
    if (const int n = page.Count(); n < file_.geometry_.maxItems) {
      TNTXFile::Place(page, n, step.p, item, right);
      return !up.present;
    }
    up = file_.Split(step.ref, step.offset, step.p, item, right);
    item = TItem{up.child, up.recNo, up.key};
    right = up.right;
    path_.pop_back();
  }
  file_.GrowRoot(up);
  return false;
}

// Puts item at position p of a page of n items with room: the spare slot
// behind the rightmost child moves to p. A right page from a split below
// becomes the child of the slot after the item.
void TNTXFile::Place(TNTXPage& page, int n, int p, const TItem& item, uint32_t right) {
  const uint16_t spare = page.SlotOffset(n + 1);
  for (int i = n + 1; i > p; --i) page.SetSlotOffset(i, page.SlotOffset(i - 1));
  page.SetSlotOffset(p, spare);
  page.SetItem(p, item.child, item.recNo, item.key);
  if (right) page.SetChild(p + 1, right);
  page.SetCount(n + 1);
}

// Splits a full page: the old page keeps items 0 .. half-1, a new page takes
// items half .. max-1 and the rightmost child; the item goes into its half;
// then the first item of the larger half (the new page's first, or the old
// page's last) is promoted with the old page as its child.
TNTXFile::TPromotion TNTXFile::Split(TNTXPageRef& ref, uint32_t pageOffset, int p,
                                     const TItem& item, uint32_t right) {
  const int half = geometry_.halfPage, max = geometry_.maxItems;
  TNTXPage oldPage = View(ref);
  uint32_t newOffset = 0;
  TNTXPageRef newRef = AllocatePage(newOffset);
  TNTXPage newPage = View(newRef);
  std::memcpy(newPage.Data(), oldPage.Data(), kNTXPageSize);
  oldPage.SetCount(half);
  oldPage.SetRightmost(half, oldPage.Child(half));
  uint16_t offsets[kNTXPageSize / 2];
  for (int i = 0; i <= max; ++i) offsets[i] = oldPage.SlotOffset((i + half) % (max + 1));
  for (int i = 0; i <= max; ++i) newPage.SetSlotOffset(i, offsets[i]);
  newPage.SetCount(max - half);
  const int oldCount = p < half ? half + 1 : half, newCount = max - oldCount + 1;
  if (p < half)
    Place(oldPage, half, p, item, right);
  else
    Place(newPage, max - half, p - half, item, right);

  TPromotion up;
  up.present = true;
  up.child = pageOffset;
  up.right = newOffset;
  if (oldCount < newCount) {
    const int n = newCount;
    const uint8_t* first = newPage.Slot(0);
    up.recNo = TNTXPage::RecNoOf(first);
    std::memcpy(up.key, TNTXPage::KeyOf(first), size_t(geometry_.keySize));
    oldPage.SetRightmost(oldCount, TNTXPage::ChildOf(first));
    const uint16_t removed = newPage.SlotOffset(0);
    for (int i = 0; i < n; ++i) newPage.SetSlotOffset(i, newPage.SlotOffset(i + 1));
    newPage.SetSlotOffset(n, removed);
    newPage.SetCount(n - 1);
  } else {
    const int last = oldCount - 1;
    const uint8_t* promoted = oldPage.Slot(last);
    up.recNo = TNTXPage::RecNoOf(promoted);
    std::memcpy(up.key, TNTXPage::KeyOf(promoted), size_t(geometry_.keySize));
    oldPage.SetRightmost(last, TNTXPage::ChildOf(promoted));
    oldPage.SetCount(last);
  }
  return up;
}

uint32_t TNTXFile::SeekEntry(std::string_view text, bool partial, bool softSeek, uint32_t recNo,
                             const TAcceptance& accept) try {
  if (!updateMode_ && !BeingCreated) RefreshHeaderPrefix();
  return Seek(*search_, text, partial, softSeek, recNo, accept);
} catch (const TNTXBadPage&) {
  cache_.FailBadPage();
}

uint32_t TNTXFile::SeekEntry(TSearchContext& context, std::string_view text, bool partial,
                             bool softSeek, uint32_t recNo, const TAcceptance& accept) try {
  return Seek(context, text, partial, softSeek, recNo, accept);
} catch (const TNTXBadPage&) {
  cache_.FailBadPage();
}

bool TNTXFile::ShareForSearches() {
  if (!updateMode_ || BeingCreated || !cache_.ShareForReading()) return false;
  sharedPages_ = FilePages();
  return true;
}

// Pages not written back yet lie past the end the cache knows (a build's).
uint64_t TNTXFile::FilePages() {
  return uint64_t(std::max<int64_t>(cache_.FileEnd(), int64_t(nextPage_))) / kNTXPageSize;
}

uint32_t TNTXFile::Seek(TSearchContext& context, std::string_view text, bool partial, bool softSeek,
                        uint32_t recNo, const TAcceptance& accept) {
  const int length = int(std::min<size_t>(text.size(), size_t(geometry_.keySize)));
  if (!partial && !softSeek && length < geometry_.keySize) return 0;
  const auto* searched = reinterpret_cast<const uint8_t*>(text.data());
  const TDescent* descent = recNo == 0 ? TakeDescent(context, searched, length) : nullptr;
  context.pagesLeft = context.shared ? sharedPages_ : FilePages();
  const uint32_t found =
      Search(context, header_.Root(), text, length, softSeek, recNo, accept, descent, 0);
  cache_.CheckMappedReads();  // the last page read may have been lost
  return found;
}

// The first item of the page whose key the text does not sort after, over
// length bytes; the items before it are the ones the search passes over.
// Keys are in order, and comparing over fewer bytes keeps that order: the
// text sorts after a first run of the items and after none of the rest, so
// a binary search finds the end of that run. A guess (a position, -1 for
// none) is tried first: one comparison there tells on which side of it the
// answer lies, and one more whether it is the guess or the item after it,
// as it is for a search that follows a near one. The answer is the same
// whatever the guess.
int TNTXFile::FirstNotBefore(const TNTXPage& page, int n, const uint8_t* text, int length,
                             int guess) const {
  auto after = [&](int i) { return CompareNTXKeys(text, page.Key(i), length, Descending) > 0; };
  int lo = 0, hi = n;
  if (guess >= 0 && guess <= n) {
    if (guess < n && after(guess)) {
      lo = guess + 1;
      if (lo == n || !after(lo)) return lo;
      ++lo;
    } else {
      hi = guess;
      if (hi == 0 || after(hi - 1)) return hi;
      --hi;
    }
  }
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (after(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void TNTXFile::TSearchContext::NotePath(uint32_t pageOffset, size_t level, int position) {
  if (lastPath.size() <= level) lastPath.resize(level + 1);
  lastPath[level] = {pageOffset, position};
}

TNTXPage TNTXFile::ReadPage(const TSearchContext& context, uint32_t pageOffset, TNTXPageRef& ref,
                            bool prefetched) {
  uint8_t* data = nullptr;
  if (context.shared) {
    data = const_cast<uint8_t*>(cache_.SharedPage(pageOffset));  // only read
  } else {
    ref = cache_.GetNTXBuffer(pageOffset, true);
    data = ref.Data();
  }
  const TNTXPage page(data, geometry_);
  if (!prefetched) page.Prefetch();
  return page;
}

const TNTXFile::TDescent* TNTXFile::TakeDescent(TSearchContext& context, const uint8_t* text,
                                                int length) const {
  if (context.descentsAt != changes_) return nullptr;
  for (size_t k = context.nextDescent; k < context.descentCount; ++k) {
    const TDescent& d = context.descents[k];
    if (d.length == length && std::memcmp(d.text, text, size_t(length)) == 0) {
      context.nextDescent = k + 1;
      return &d;
    }
  }
  return nullptr;
}

// The position depends only on the page's bytes and the text, and the tree
// has not changed since the descent was kept, so the kept one is the same.
int TNTXFile::StartOf(const TSearchContext& context, const TNTXPage& page, int n,
                      uint32_t pageOffset, const uint8_t* text, int length, const TDescent* descent,
                      size_t level) const {
  if (Kept(descent, pageOffset, level)) return descent->steps[level].second;
  return FirstNotBefore(page, n, text, length, context.PathGuess(pageOffset, level));
}

uint32_t TNTXFile::Search(TSearchContext& context, uint32_t pageOffset, std::string_view text,
                          int length, bool softSeek, uint32_t recNo, const TAcceptance& accept,
                          const TDescent* descent, size_t level) {
  CheckStep(pageOffset, level);
  if (context.pagesLeft == 0) cache_.FailBadPage();  // a page read twice: a cycle
  --context.pagesLeft;
  TNTXPageRef ref;
  const TNTXPage page = ReadPage(context, pageOffset, ref, Kept(descent, pageOffset, level));
  const auto* searched = reinterpret_cast<const uint8_t*>(text.data());
  const int n = page.Count();
  const int start =
      recNo == 0 ? StartOf(context, page, n, pageOffset, searched, length, descent, level) : 0;
  if (recNo == 0) context.NotePath(pageOffset, level, start);
  for (int i = start; i < n; ++i) {
    const uint8_t* slot = page.Slot(i);
    const int d = CompareNTXKeys(searched, TNTXPage::KeyOf(slot), length, Descending);
    const uint32_t itemRecNo = TNTXPage::RecNoOf(slot);
    int e = d;
    if (recNo > 0 && d == 0) e = itemRecNo < recNo ? 1 : itemRecNo == recNo ? 0 : -1;
    if (e > 0) continue;
    if (const uint32_t child = TNTXPage::ChildOf(slot))
      if (const uint32_t found =
              Search(context, child, text, length, softSeek, recNo, accept, descent, level + 1))
        return found;
    if (d == 0 || softSeek) {
      if (accept(itemRecNo)) return itemRecNo;
      continue;
    }
    return 0;
  }
  const uint32_t rightmost = page.Child(n);
  return rightmost
             ? Search(context, rightmost, text, length, softSeek, recNo, accept, descent, level + 1)
             : 0;
}

void TNTXFile::PrefetchSearches(const std::vector<std::string_view>& texts) {
  PrefetchSearches(*search_, texts);
}

void TNTXFile::PrefetchSearches(TSearchContext& context, const std::vector<std::string_view>& texts) try {
  std::vector<uint32_t> pages(texts.size(), header_.Root());
  std::vector<TDescent>& descents = context.descents;
  if (descents.size() < texts.size()) descents.resize(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    TDescent& d = descents[i];
    d.length = int(std::min<size_t>(texts[i].size(), size_t(geometry_.keySize)));
    std::memcpy(d.text, texts[i].data(), size_t(d.length));
    d.steps.clear();
  }
  context.descentCount = texts.size();
  context.nextDescent = 0;
  context.descentsAt = changes_;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (!pages[i]) continue;
      TDescent& d = descents[i];
      const size_t level = d.steps.size();
      CheckStep(pages[i], level);
      const uint8_t* data = cache_.MappedPage(pages[i]);
      if (!data) {
        pages[i] = 0;
        continue;
      }
      const TNTXPage page(const_cast<uint8_t*>(data), geometry_);  // only read
      const int n = page.Count();
      const TDescent* before = i > 0 ? &descents[i - 1] : nullptr;
      const int guess = before && level < before->steps.size() && before->steps[level].first == pages[i]
                            ? before->steps[level].second
                            : context.PathGuess(pages[i], level);
      const int p = FirstNotBefore(page, n, d.text, d.length, guess);
      d.steps.emplace_back(pages[i], p);
      pages[i] = n > 0 ? page.Child(p) : 0;
      if (const uint8_t* child = pages[i] ? cache_.MappedPage(pages[i]) : nullptr) {
        TNTXPage(const_cast<uint8_t*>(child), geometry_).Prefetch();
        deeper = true;
      }
    }
  }
} catch (const TNTXBadPage&) {
  cache_.FailBadPage();
}

bool TNTXFile::FirstKey(std::string& key, uint32_t& recNo) try {
  uint32_t offset = header_.Root();
  for (size_t level = 0;; ++level) {
    CheckStep(offset, level);
    TNTXPageRef ref = cache_.GetNTXBuffer(offset, true);
    const TNTXPage page = View(ref);
    const uint8_t* first = page.Slot(0);
    if (const uint32_t child = TNTXPage::ChildOf(first)) {
      offset = child;
      continue;
    }
    if (page.Count() == 0) return false;
    key.assign(reinterpret_cast<const char*>(TNTXPage::KeyOf(first)), size_t(geometry_.keySize));
    recNo = TNTXPage::RecNoOf(first);
    return true;
  }
} catch (const TNTXBadPage&) {
  cache_.FailBadPage();
}

// Another writer may have changed the file since its pages were cached: a
// new version in the header empties the cache.
void TNTXFile::RefreshHeaderPrefix() {
  uint8_t prefix[kNTXHeaderPrefixSize];
  if (stream_.Seek(0, TSeekOrigin::soBeginning) != 0 ||
      stream_.Read(prefix, sizeof prefix) != int64_t(sizeof prefix))
    throw Exception(fmt::format("TNTXFile.SeekEntry: Read error in \"{}\"", fileName_),
                    TErrorContext::OfFile(fileName_));
  if (ReadLE16(prefix + 2) != header_.Version()) {
    cache_.Clear();
    ForgetDescents();
  }
  std::memcpy(header_.Data(), prefix, sizeof prefix);
}

void TNTXFile::EnterUpdateMode() {
  if (updateMode_) return;
  const int64_t size = stream_.Size();
  if (size < 0)
    throw Exception(fmt::format("TNTXFile.EnterUpdateMode: Read error in \"{}\"", fileName_),
                    TErrorContext::OfFile(fileName_));
  nextPage_ = uint64_t(size);
  updateMode_ = true;
}

void TNTXFile::LeaveUpdateMode() {
  if (!updateMode_) return;
  updateMode_ = false;
  cache_.WriteBackAll();
  if (BeingCreated) return;
  header_.SetVersion(header_.Version() <= 65530 ? uint16_t(header_.Version() + 1) : 0);
  WriteAt(0, header_.Data(), kNTXHeaderPrefixSize);
}

}  // namespace kvr
