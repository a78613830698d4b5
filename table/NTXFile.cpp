#include "table/NTXFile.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/Exception.h"
#include "table/NTXKeyOrder.h"

namespace kvr {

TNTXFile::TNTXFile(TProxyStream& stream, TNTXHeader& header, std::string fileName)
    : stream_(stream),
      header_(header),
      fileName_(fileName),
      geometry_(header.Geometry()),
      cache_(stream, std::move(fileName)) {}

void TNTXFile::WriteAt(int64_t offset, const void* data, int64_t size) {
  if (stream_.Seek(offset, TSeekOrigin::soBeginning) != offset ||
      stream_.Write(data, size) != size)
    throw Exception(fmt::format("TNTXFile.WriteHeader: Write error in \"{}\"", fileName_));
}

void TNTXFile::WriteHeader() { WriteAt(0, header_.Data(), kNTXPageSize); }

void TNTXFile::StartEmptyTree() {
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
  offset = nextPage_;
  nextPage_ += kNTXPageSize;
  TNTXPageRef ref = cache_.GetNTXBuffer(offset, false);
  View(ref).Format();
  ref.MarkChanged();
  return ref;
}

// The number of items that sort before (key, recNo); equal keys sort by
// record number, so two entries never tie.
int TNTXFile::InsertPosition(const TNTXPage& page, uint32_t recNo, const uint8_t* key) const {
  const int n = page.Count();
  auto greater = [&](int i) {
    const int d = CompareNTXKeys(key, page.Key(i), geometry_.keySize, Descending);
    return d > 0 || (d == 0 && page.RecNo(i) < recNo);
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
  const uint32_t oldRoot = header_.Root();
  const TPromotion up = InsertInto(oldRoot, recNo, key);
  if (!up.present) return;
  uint32_t newRoot = 0;
  TNTXPageRef ref = AllocatePage(newRoot);
  TNTXPage root = View(ref);
  root.SetItem(0, oldRoot, up.recNo, up.key);
  root.SetRightmost(1, up.right);
  root.SetCount(1);
  header_.SetRoot(newRoot);
}

// Inserts into the subtree at pageOffset; a page that had to split hands
// back the item promoted out of it and its new right sibling.
TNTXFile::TPromotion TNTXFile::InsertInto(uint32_t pageOffset, uint32_t recNo,
                                          const uint8_t* key) {
  TNTXPageRef ref = cache_.GetNTXBuffer(pageOffset, true);
  TNTXPage page = View(ref);
  const int p = InsertPosition(page, recNo, key);
  TItem item{0, recNo, key};
  uint32_t right = 0;
  TPromotion below;
  if (const uint32_t child = page.Child(p)) {
    below = InsertInto(child, recNo, key);
    if (!below.present) return below;
    item = TItem{below.child, below.recNo, below.key};
    right = below.right;
  }
  ref.MarkChanged();
  if (page.Count() < geometry_.maxItems) {
    Place(page, p, item, right);
    return TPromotion{};
  }
  return Split(ref, pageOffset, p, item, right);
}

// Puts item at position p of a page with room: the spare slot behind the
// rightmost child moves to p. A right page from a split below becomes the
// child of the slot after the item.
void TNTXFile::Place(TNTXPage& page, int p, const TItem& item, uint32_t right) {
  const int n = page.Count();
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
  if (p < half)
    Place(oldPage, p, item, right);
  else
    Place(newPage, p - half, item, right);

  TPromotion up;
  up.present = true;
  up.child = pageOffset;
  up.right = newOffset;
  if (oldPage.Count() < newPage.Count()) {
    const int n = newPage.Count();
    up.recNo = newPage.RecNo(0);
    std::memcpy(up.key, newPage.Key(0), size_t(geometry_.keySize));
    oldPage.SetRightmost(oldPage.Count(), newPage.Child(0));
    const uint16_t removed = newPage.SlotOffset(0);
    for (int i = 0; i < n; ++i) newPage.SetSlotOffset(i, newPage.SlotOffset(i + 1));
    newPage.SetSlotOffset(n, removed);
    newPage.SetCount(n - 1);
  } else {
    const int last = oldPage.Count() - 1;
    up.recNo = oldPage.RecNo(last);
    std::memcpy(up.key, oldPage.Key(last), size_t(geometry_.keySize));
    oldPage.SetRightmost(last, oldPage.Child(last));
    oldPage.SetCount(last);
  }
  return up;
}

uint32_t TNTXFile::SeekEntry(std::string_view text, bool partial, bool softSeek, uint32_t recNo,
                             const TAcceptance& accept) {
  if (!updateMode_ && !BeingCreated) RefreshHeaderPrefix();
  const int length = int(std::min<size_t>(text.size(), size_t(geometry_.keySize)));
  if (!partial && !softSeek && length < geometry_.keySize) return 0;
  return Search(header_.Root(), text, length, softSeek, recNo, accept);
}

// The first item of the page whose key the text does not sort after, over
// length bytes; the items before it are the ones the search passes over.
// Keys are in order, and comparing over fewer bytes keeps that order, so a
// binary search finds it.
int TNTXFile::FirstNotBefore(const TNTXPage& page, const uint8_t* text, int length) const {
  int lo = 0, hi = page.Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (CompareNTXKeys(text, page.Key(mid), length, Descending) > 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

uint32_t TNTXFile::Search(uint32_t pageOffset, std::string_view text, int length, bool softSeek,
                          uint32_t recNo, const TAcceptance& accept) {
  TNTXPageRef ref = cache_.GetNTXBuffer(pageOffset, true);
  const TNTXPage page = View(ref);
  const auto* searched = reinterpret_cast<const uint8_t*>(text.data());
  const int n = page.Count();
  for (int i = recNo == 0 ? FirstNotBefore(page, searched, length) : 0; i < n; ++i) {
    const int d = CompareNTXKeys(searched, page.Key(i), length, Descending);
    int e = d;
    if (recNo > 0 && d == 0) e = page.RecNo(i) < recNo ? 1 : page.RecNo(i) == recNo ? 0 : -1;
    if (e > 0) continue;
    if (const uint32_t child = page.Child(i))
      if (const uint32_t found = Search(child, text, length, softSeek, recNo, accept))
        return found;
    if (d == 0 || softSeek) {
      if (accept(page.RecNo(i))) return page.RecNo(i);
      continue;
    }
    return 0;
  }
  const uint32_t rightmost = page.Child(n);
  return rightmost ? Search(rightmost, text, length, softSeek, recNo, accept) : 0;
}

bool TNTXFile::FirstKey(std::string& key, uint32_t& recNo) {
  uint32_t offset = header_.Root();
  for (;;) {
    TNTXPageRef ref = cache_.GetNTXBuffer(offset, true);
    const TNTXPage page = View(ref);
    if (const uint32_t child = page.Child(0)) {
      offset = child;
      continue;
    }
    if (page.Count() == 0) return false;
    key.assign(reinterpret_cast<const char*>(page.Key(0)), size_t(geometry_.keySize));
    recNo = page.RecNo(0);
    return true;
  }
}

// Another writer may have changed the file since its pages were cached: a
// new version in the header empties the cache.
void TNTXFile::RefreshHeaderPrefix() {
  uint8_t prefix[kNTXHeaderPrefixSize];
  if (stream_.Seek(0, TSeekOrigin::soBeginning) != 0 ||
      stream_.Read(prefix, sizeof prefix) != int64_t(sizeof prefix))
    throw Exception(fmt::format("TNTXFile.SeekEntry: Read error in \"{}\"", fileName_));
  if (TNTXHeader::ReadWord(prefix + 2) != header_.Version()) cache_.Clear();
  std::memcpy(header_.Data(), prefix, sizeof prefix);
}

void TNTXFile::EnterUpdateMode() {
  if (updateMode_) return;
  const int64_t size = stream_.Size();
  if (size < 0) throw Exception(fmt::format("TNTXFile.EnterUpdateMode: Read error in \"{}\"", fileName_));
  nextPage_ = uint32_t(size);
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
