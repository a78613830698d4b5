#include "table/ntx/NTXTreeWriter.h"

#include <algorithm>
#include <cstring>

namespace kvr {

TNTXTreeWriter::TNTXTreeWriter(TNTXFile& file) : file_(file), geometry_(file.geometry_) {}

// (M + 1)^height - 1, held at the largest number once it passes any count.
uint64_t TNTXTreeWriter::Capacity(int height) const {
  constexpr uint64_t kHuge = uint64_t(1) << 62;
  uint64_t c = 1;
  for (int i = 0; i < height && c < kHuge; ++i) c *= uint64_t(geometry_.maxItems) + 1;
  return std::min(c, kHuge) - 1;
}

void TNTXTreeWriter::Write(uint64_t count, const TNext& next) {
  if (count == 0) return;
  int height = 1;
  while (Capacity(height) < count) ++height;
  pages_.assign(size_t(height), std::vector<uint8_t>(kNTXPageSize));
  file_.ForgetDescents();
  file_.nextPage_ = kNTXPageSize;  // the empty root is the first page written over
  file_.header_.SetRoot(WriteSubtree(height, count, next));
}

// Writes the subtree of count entries and the given height; returns the
// offset of its top page.
uint32_t TNTXTreeWriter::WriteSubtree(int height, uint64_t count, const TNext& next) {
  std::vector<uint8_t>& bytes = pages_[size_t(height - 1)];
  std::fill(bytes.begin(), bytes.end(), 0);
  TNTXPage page(bytes.data(), geometry_);
  page.Format();
  uint32_t recNo = 0;
  const uint8_t* key = nullptr;
  int items = int(count);
  if (height == 1) {
    for (int i = 0; i < items; ++i) {
      next(recNo, key);
      page.SetItem(i, 0, recNo, key);
    }
    page.SetRightmost(items, 0);
  } else {
    // k items leave k + 1 subtrees room for n - k entries when
    // (k + 1) * below + k >= n: the fewest is n div (below + 1).
    const uint64_t below = Capacity(height - 1);
    items = int(std::max<uint64_t>(1, count / (below + 1)));
    const uint64_t rest = count - uint64_t(items), share = rest / uint64_t(items + 1);
    const uint64_t larger = rest % uint64_t(items + 1);
    for (int i = 0; i <= items; ++i) {
      const uint32_t child = WriteSubtree(height - 1, share + (uint64_t(i) < larger ? 1 : 0), next);
      if (i == items) {
        page.SetRightmost(i, child);
      } else {
        next(recNo, key);
        page.SetItem(i, child, recNo, key);
      }
    }
  }
  page.SetCount(items);
  uint32_t offset = 0;
  TNTXPageRef ref = file_.AllocatePage(offset);
  std::memcpy(ref.Data(), page.Data(), kNTXPageSize);
  ref.MarkChanged();
  return offset;
}

}  // namespace kvr
