/*
 * Derives page geometry from a key size and converts it and fixed-width texts to and from the
 * header image; stored geometry is read back as is, not recomputed.
 */
#include "table/ntx/NTXHeader.h"

#include <algorithm>
#include <cstring>

namespace kvr {

TNTXGeometry TNTXGeometry::ForKeySize(int keySize) {
  TNTXGeometry g;
  g.keySize = keySize;
  g.itemSize = keySize + 8;
  // K = 8: I = 16, 1004 / 18 gives 55, so halfPage is 27 and maxItems 54.
  const int fit = (kNTXPageSize - g.itemSize - 4) / (g.itemSize + 2);
  g.halfPage = fit / 2;
  g.maxItems = 2 * g.halfPage;
  return g;
}

TNTXGeometry TNTXHeader::Geometry() const {
  TNTXGeometry g;
  g.itemSize = Word(12);
  g.keySize = Word(14);
  g.maxItems = Word(18);
  g.halfPage = Word(20);
  return g;
}

void TNTXHeader::SetGeometry(const TNTXGeometry& g) {
  SetWord(12, uint16_t(g.itemSize));
  SetWord(14, uint16_t(g.keySize));
  SetWord(18, uint16_t(g.maxItems));
  SetWord(20, uint16_t(g.halfPage));
}

std::string TNTXHeader::Text(int at, int size) const {
  const char* p = reinterpret_cast<const char*>(image_.data() + at);
  // A field without a NUL ends at size.
  return std::string(p, strnlen(p, size_t(size)));
}

void TNTXHeader::SetText(int at, int size, const std::string& s) {
  uint8_t* p = image_.data() + at;
  // Clears any longer earlier text; the copy stops at size - 1, keeping a final NUL.
  std::memset(p, 0, size_t(size));
  std::memcpy(p, s.data(), std::min(s.size(), size_t(size - 1)));
}

}  // namespace kvr
