#pragma once
// Shared pieces of the index tests: a temporary folder with C-locale
// settings, risks tables opened as the claims check opens them, an
// independent decoder of NTX files that walks the tree on disk in key order,
// and a lowered largest size of NTX files.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Locale.h"
#include "table/ntx/DBFNTX.h"
#include "table/ntx/NTXFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedFormatSettings.h"
#include "tests/support/TempDir.h"

namespace kvr::test {

struct TNtxEntry {
  std::string key;
  uint32_t recNo = 0;
  bool operator==(const TNtxEntry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TNtxEntry& e);

// The entries of an NTX file in tree order, read straight from its bytes;
// also checks that every page holds at most the header's maximum and, but
// the root, at least half a page, that every leaf is at one depth and that
// every page of the file is in the tree.
std::vector<TNtxEntry> ReadNtxEntries(const std::string& path);
uint16_t Word(const std::string& bytes, size_t at);
uint32_t DWord(const std::string& bytes, size_t at);

class TNtxTest : public ::testing::Test {
 protected:
  TNtxTest() : settings_(TFormatSettings::C()) {}

  // A table opened read-only and exclusively, hiding deleted records, on the
  // DBF bytes written to name in the folder.
  std::unique_ptr<TDBFNTX> Open(const std::string& bytes, const std::string& name = "riscos.dbf",
                                const std::string& component = "tbRiscos");
  // AddNamedIndex "apolice", the key, the file, CreateNow: the claims check's build.
  TNTXIndex& Build(TDBFNTX& table, const std::string& key = "apolice+item",
                   const std::string& file = "apolice.ntx");
  // SeekKey with one text value.
  static bool Seek(TDBFNTX& table, const std::string& value);

  TScopedFormatSettings settings_;
  TTempDir dir_;
};

// A risks file of APOLICE C(20) and ITEM C(6); records {apolice, item,
// deleted}.
struct TRisk {
  std::string apolice, item;
  bool deleted = false;
};
std::string RisksFile(const std::vector<TRisk>& records, int apoliceWidth = 20, int itemWidth = 6);

// While it lives, the NTX files opened may not grow beyond its size instead
// of the format's 4 GiB.
class TNtxMaxFileSize {
 public:
  explicit TNtxMaxFileSize(uint64_t bytes) { TNTXFile::SetMaxFileSize(bytes); }
  ~TNtxMaxFileSize() { TNTXFile::SetMaxFileSize(kNTXMaxFileSize); }
  TNtxMaxFileSize(const TNtxMaxFileSize&) = delete;
  TNtxMaxFileSize& operator=(const TNtxMaxFileSize&) = delete;
};

}  // namespace kvr::test
