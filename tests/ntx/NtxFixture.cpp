/*
 * Builds indexes through the engine and checks them without it: table helpers write DBF bytes to
 * the temporary folder, open them and create the index, while the decoder reads the resulting file
 * by offsets alone. A table must be open before its index is built. Broken tree rules are reported
 * as non-fatal expectations, so decoding goes on after one.
 */
#include "tests/ntx/NtxFixture.h"

#include <fstream>
#include <functional>
#include <set>

#include "tests/support/DbfBuilder.h"

namespace kvr::test {

std::ostream& operator<<(std::ostream& os, const TNtxEntry& e) {
  return os << "{\"" << e.key << "\", " << e.recNo << "}";
}

uint16_t Word(const std::string& b, size_t at) {
  // Low byte first: bytes 00 04 give 1024. The uint8_t casts keep bytes from 0x80 up from
  // sign-extending, and at() throws past the end.
  return uint16_t(uint8_t(b.at(at)) | uint8_t(b.at(at + 1)) << 8);
}

uint32_t DWord(const std::string& b, size_t at) { return Word(b, at) | uint32_t(Word(b, at + 2)) << 16; }

// Page: count, offsets of slots 0..max, slots of child (4), record (4), key.
std::vector<TNtxEntry> ReadNtxEntries(const std::string& path) {
  const std::string b = ReadFileBytes(path);
  const uint16_t keySize = Word(b, 14), maxItems = Word(b, 18), halfPage = Word(b, 20);
  std::vector<TNtxEntry> entries;
  std::set<int> leafDepths;
  size_t pages = 0;
  std::function<void(uint32_t, int)> walk = [&](uint32_t page, int depth) {
    ++pages;
    const uint16_t n = Word(b, page);
    EXPECT_LE(n, maxItems) << "page " << page;
    EXPECT_TRUE(depth == 0 || n >= halfPage) << "page " << page << " holds " << n;
    if (DWord(b, page + Word(b, page + 2)) == 0) leafDepths.insert(depth);
    // n keys have n + 1 children, so slot n gives only a child. Walking each child before its
    // slot's key yields tree order.
    for (uint16_t i = 0; i <= n; ++i) {
      const size_t slot = page + Word(b, page + 2 + 2 * i);
      if (const uint32_t child = DWord(b, slot)) walk(child, depth + 1);
      if (i < n) entries.push_back({b.substr(slot + 8, keySize), DWord(b, slot + 4)});
    }
  };
  walk(DWord(b, 4), 0);
  EXPECT_EQ(leafDepths.size(), 1u) << "leaves at different depths";
  // The header fills the first 1024 bytes: a 2048-byte file has one page.
  EXPECT_EQ(pages, b.size() / 1024 - 1) << "pages outside the tree";
  return entries;
}

std::unique_ptr<TDBFNTX> TNtxTest::Open(const std::string& bytes, const std::string& name,
                                        const std::string& component) {
  // The temporary stream closes with this statement, so the bytes are written before Open reads
  // them.
  std::ofstream(dir_.Path(name), std::ios::binary) << bytes;
  auto table = std::make_unique<TDBFNTX>(component);
  table->DBFFileName = dir_.Path(name);
  table->AccessMode.SetAccessMode(16);
  table->SetDeleted = true;
  table->Open();
  return table;
}

TNTXIndex& TNtxTest::Build(TDBFNTX& table, const std::string& key, const std::string& file) {
  auto& index = static_cast<TNTXIndex&>(table.Indexes().AddNamedIndex("apolice"));
  index.SetKeyExpresion(key);
  index.SetNTXFileName(dir_.Path(file));
  // Builds at once, so key and file name must already be set.
  index.SetCreateNow(true);
  return index;
}

bool TNtxTest::Seek(TDBFNTX& table, const std::string& value) {
  return table.SeekKey({TValue::FromString(value)});
}

std::string RisksFile(const std::vector<TRisk>& records, int apoliceWidth, int itemWidth) {
  TDbfBuilder b;
  b.Field("APOLICE", 'C', uint16_t(apoliceWidth)).Field("ITEM", 'C', uint16_t(itemWidth));
  for (const TRisk& r : records) b.Record({r.apolice, r.item}, r.deleted);
  return b.Bytes();
}

}  // namespace kvr::test
