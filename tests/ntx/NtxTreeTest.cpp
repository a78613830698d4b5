// The NTX storage layer: page geometry, splits and root growth, key order,
// lookups with the acceptance test, update mode and the page cache.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <random>

#include <fmt/format.h>

#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "table/ntx/NTXFile.h"
#include "table/ntx/KeySort.h"
#include "table/ntx/NTXKeyOrder.h"
#include "table/ntx/NTXTreeWriter.h"
#include "tests/ntx/NtxFixture.h"

namespace kvr::test {
namespace {

TEST(NtxGeometry, FollowsFromTheKeySize) {
  struct Case { int key, item, max, half; };
  for (const Case c : {Case{26, 34, 26, 13}, Case{32, 40, 22, 11}, Case{330, 338, 2, 1},
                       Case{8, 16, 54, 27}, Case{1, 9, 90, 45}}) {
    const TNTXGeometry g = TNTXGeometry::ForKeySize(c.key);
    EXPECT_EQ(g.itemSize, c.item) << c.key;
    EXPECT_EQ(g.maxItems, c.max) << c.key;
    EXPECT_EQ(g.halfPage, c.half) << c.key;
  }
}

// The key order byte by byte, and the prefixes of the sorts: the first unequal bytes unsigned, nothing
// after a NUL of the stored key, only the given length; the difference may
// lie inside or after a group of eight equal bytes.
TEST(NtxKeyOrder, FirstUnequalByteDecidesUpToANulOfTheStoredKey) {
  const struct {
    std::string a, b;
    int length, result;
  } cases[] = {
      {"0001000000123400", "0001000000123400", 16, 0},
      {"0001000000123400", "0001000000124400", 16, '3' - '4'},
      {"0001000B", "0001000A", 8, 1},
      {"00010000A", "00010000B", 8, 0},             // the difference lies past the length
      {"000100001", "00010000\xe9", 9, '1' - 0xE9},  // unsigned bytes
      {std::string("0001\0XYZ", 8), std::string("0001\0ABC", 8), 8, 0},  // stops after the NUL
      {std::string("0001\0AAAX", 9), std::string("0001\0AAAY", 9), 9, 0},  // a NUL in equal bytes
      {"0001000000XYZ", std::string("0001000000\0BC", 13), 13, 'X'},
      {std::string("00010000\0BC", 11), "00010000ABC", 11, -'A'},  // a NUL of a alone counts
      {std::string("0002\0XYZ", 8), std::string("0001\0ABC", 8), 8, 1},  // before the NUL
      {"0001000\xe9", "00010001", 8, 0xE9 - '1'},  // unsigned inside a group of eight
      {"ABC", "ABD", 0, 0},
      {"ABCDEFG", "ABCDEFH", 7, -1},
      {"0001000000123400X", "0001000000123400Y", 17, 'X' - 'Y'},  // past sixteen bytes
      {"00010000000\xe9", "00010000000A", 12, 0xE9 - 'A'},  // unsigned in the second word
  };
  for (const auto& c : cases) {
    const auto* a = reinterpret_cast<const uint8_t*>(c.a.data());
    const auto* b = reinterpret_cast<const uint8_t*>(c.b.data());
    EXPECT_EQ(CompareNTXKeys(a, b, c.length, false), c.result) << c.a << " / " << c.b;
    EXPECT_EQ(CompareNTXKeys(a, b, c.length, true), -c.result) << c.a << " / " << c.b;
    // The prefixes the sorts compare first agree wherever they differ, and
    // decide alone for keys of up to sixteen bytes.
    const TNTXKeyPrefix pa = NTXKeyPrefix(a, c.length), pb = NTXKeyPrefix(b, c.length);
    if (pa != pb || c.length <= 16) {
      EXPECT_EQ(pa < pb, c.result < 0) << c.a << " / " << c.b;
      EXPECT_EQ(pa == pb, c.result == 0) << c.a << " / " << c.b;
    }
  }
}

TEST(NtxCacheLimits, AutoLimitGrowsWithTheLogarithmOfTheRecordCount) {
  TProxyStream unused;
  TNTXBuffers cache(unused, "x.ntx");
  struct Case { uint32_t records; int blocks; };
  for (const Case c : {Case{0, 12}, Case{43739, 12}, Case{43740, 15}, Case{1912353, 15},
                       Case{1912354, 18}}) {
    TLimitIndexPages limits;
    cache.SetLimits(limits, c.records, 13);
    EXPECT_EQ(limits.LimitBuffers, c.blocks) << c.records;
  }
}

// A miss in a full cache reuses the unlocked block used least, the one at
// the lowest offset on a tie, whatever order the blocks were made in; only
// that block's changed page reaches the file. Blocks here hold one page,
// each fetched in turn (numbers are pages), and page 9 then misses.
TEST(NtxCacheReuse, TakesTheLeastUsedUnlockedBlockLowestOffsetFirst) {
  struct Case { std::vector<int> fetches; int locked, written; };
  for (const Case& c : {Case{{0, 1, 2}, -1, 0}, Case{{2, 1, 0}, -1, 0}, Case{{0, 0, 1, 2}, -1, 1},
                        Case{{2, 1, 0, 0, 1}, -1, 2}, Case{{0, 1, 2}, 0, 1}}) {
    TTempDir dir;
    TProxyStream stream;
    stream.FileName = dir.Path("c.ntx");
    ASSERT_TRUE(stream.Create());
    TNTXBuffers cache(stream, stream.FileName);
    TLimitIndexPages three{TLimitBuffersType::lbtLimited, 3, 1};
    cache.SetLimits(three, 0, 13);
    TNTXPageRef held;
    for (const int page : c.fetches) {
      TNTXPageRef ref = cache.GetNTXBuffer(uint32_t(page) * 1024, false);
      ref.Data()[0] = uint8_t('a' + page);
      ref.MarkChanged();
      if (page == c.locked) held = std::move(ref);
    }
    cache.GetNTXBuffer(9 * 1024, false);
    std::string expected = std::string(size_t(c.written) * 1024, '\0') + char('a' + c.written);
    expected.resize(size_t(c.written + 1) * 1024, '\0');
    EXPECT_EQ(ReadFileBytes(stream.FileName), expected) << c.fetches.size() << " " << c.written;
  }
}

// The build's sort hands every entry back in index order (equal keys by
// record number; unique keeps the lowest), from one batch or merged from
// runs of a scratch file, whatever order the entries were added in (a
// build adds them in record order) and whether the runs are sorted on
// workers or not: for short keys, for keys that share their first sixteen
// bytes, and for keys whose bytes after a NUL differ (equal keys).
TEST(NtxKeySort, EntriesComeBackInIndexOrderWhateverTheOrderAdded) {
  struct TKeys {
    int size;
    std::function<std::string(uint32_t)> make;
  };
  const std::vector<TKeys> kinds = {
      {10, [](uint32_t n) { return fmt::format("{:010}", n % 900); }},
      {24, [](uint32_t n) { return fmt::format("SHARED-PREFIX-16{:08}", n % 900); }},
      {12, [](uint32_t n) { return fmt::format("{:04}", n % 30) + '\0' + fmt::format("{:07}", n % 10000000); }},
  };
  std::mt19937 rng(13);
  for (const TKeys& kind : kinds)
    for (const bool inRecordOrder : {false, true}) {
      std::vector<TNtxEntry> added;
      for (uint32_t r = 1; r <= 3000; ++r) added.push_back({kind.make(rng()), r});
      if (!inRecordOrder) std::shuffle(added.begin(), added.end(), rng);
      const size_t size = size_t(kind.size);
      auto keyOrder = [&](const TNtxEntry& a, const TNtxEntry& b, bool descending) {
        return CompareNTXKeys(reinterpret_cast<const uint8_t*>(a.key.data()),
                              reinterpret_cast<const uint8_t*>(b.key.data()), kind.size, descending);
      };
      for (const bool descending : {false, true})
        for (const bool unique : {false, true})
          for (const size_t memory : {size_t(1) << 20, size_t(1000), size_t(1)})
            for (const unsigned workers : {0u, 3u}) {
              const auto at = ::testing::Message() << kind.size << inRecordOrder << descending << unique
                                                   << memory << workers;
              TTempDir dir;
              TWorkerPool pool(workers);
              TKeySort sort(kind.size, memory, descending, unique, dir.Dir(), "x.ntx", &pool);
              for (const TNtxEntry& e : added) sort.Add(e.recNo, reinterpret_cast<const uint8_t*>(e.key.data()));
              std::vector<TNtxEntry> expected = added;
              std::sort(expected.begin(), expected.end(), [&](const TNtxEntry& a, const TNtxEntry& b) {
                const int d = keyOrder(a, b, descending);
                return d != 0 ? d < 0 : a.recNo < b.recNo;
              });
              if (unique)
                expected.erase(std::unique(expected.begin(), expected.end(),
                                           [&](const TNtxEntry& a, const TNtxEntry& b) {
                                             return keyOrder(a, b, descending) == 0;
                                           }),
                               expected.end());
              ASSERT_EQ(sort.Finish(), expected.size()) << at;
              std::vector<TNtxEntry> got;
              uint32_t recNo = 0;
              const uint8_t* key = nullptr;
              while (sort.Next(recNo, key))
                got.push_back({std::string(reinterpret_cast<const char*>(key), size), recNo});
              EXPECT_EQ(got, expected) << at;
            }
    }
}

// A tree over a fresh file in a temporary folder, with keys of keySize bytes.
class NtxTree : public ::testing::Test {
 protected:
  void Start(int keySize, TLimitIndexPages limits = Unlimited(), bool mapped = false) {
    path_ = dir_.Path("t.ntx");
    stream_.FileName = path_;
    ASSERT_TRUE(stream_.Create());
    header_.SetSignature(6);
    header_.SetVersion(1);
    header_.SetGeometry(TNTXGeometry::ForKeySize(keySize));
    file_ = std::make_unique<TNTXFile>(stream_, header_, path_);
    file_->BeingCreated = true;
    if (mapped) {
      ASSERT_TRUE(file_->Cache().MapFile());
    }
    file_->Cache().SetLimits(limits, 0, header_.Geometry().halfPage);
    file_->StartEmptyTree();
  }
  static TLimitIndexPages Unlimited() { return {TLimitBuffersType::lbtUnlimited, 0, 4}; }
  void Insert(uint32_t recNo, std::string key) {
    key.resize(size_t(header_.Geometry().keySize), ' ');
    file_->InsertKey(recNo, reinterpret_cast<const uint8_t*>(key.data()));
  }
  // Writes everything out as the end of a build does.
  void Finish() {
    file_->LeaveUpdateMode();
    file_->WriteHeader();
    file_->Cache().Clear();
    file_->BeingCreated = false;
  }
  uint32_t Seek(const std::string& text, bool partial, bool soft = false, uint32_t recNo = 0,
                TNTXFile::TAcceptance accept = [](uint32_t) { return true; }) {
    return file_->SeekEntry(text, partial, soft, recNo, accept);
  }
  static std::string Key(int i) { return fmt::format("K{:05}", i); }
  // The file's first 1024 bytes, read alone (the file may be 4 GiB, sparse).
  std::string HeaderPage() const {
    std::string bytes(1024, '\0');
    std::ifstream(path_, std::ios::binary).read(bytes.data(), 1024);
    return bytes;
  }

  TTempDir dir_;
  std::string path_;
  TProxyStream stream_;
  TNTXHeader header_;
  std::unique_ptr<TNTXFile> file_;
};

TEST_F(NtxTree, TwentySixKeysFillTheRootAndTheTwentySeventhSplitsIt) {
  Start(26);
  for (int i = 1; i <= 26; ++i) Insert(uint32_t(i), Key(i));
  EXPECT_EQ(header_.Root(), 1024u);
  Insert(27, Key(27));
  Finish();
  const std::string b = ReadFileBytes(path_);
  ASSERT_EQ(b.size(), 4096u);
  EXPECT_EQ(DWord(b, 4), 3072u);
  EXPECT_EQ(Word(b, 1024), 13);
  EXPECT_EQ(Word(b, 2048), 13);
  ASSERT_EQ(Word(b, 3072), 1);
  const size_t rootItem = 3072 + Word(b, 3072 + 2);
  EXPECT_EQ(DWord(b, rootItem), 1024u);
  EXPECT_EQ(DWord(b, rootItem + 4), 14u);
  EXPECT_EQ(b.substr(rootItem + 8, 6), Key(14));
  const size_t rootRight = 3072 + Word(b, 3072 + 4);
  EXPECT_EQ(DWord(b, rootRight), 2048u);
  // Rightmost-child slots carry nothing but the child offset.
  for (const size_t page : {size_t(1024), size_t(2048), size_t(3072)}) {
    const size_t slot = page + Word(b, page + 2 + 2 * Word(b, page));
    EXPECT_EQ(b.substr(slot + 4, 30), std::string(30, '\0')) << page;
  }
  std::vector<TNtxEntry> expected;
  for (int i = 1; i <= 27; ++i) expected.push_back({Key(i) + std::string(20, ' '), uint32_t(i)});
  EXPECT_EQ(ReadNtxEntries(path_), expected);
}

TEST_F(NtxTree, RandomInsertionsComeOutInKeyThenRecordOrder) {
  Start(8);
  std::mt19937 rng(7);
  std::vector<TNtxEntry> expected;
  for (uint32_t r = 1; r <= 5000; ++r) {
    const std::string key = fmt::format("{:08}", rng() % 900);  // many duplicates
    expected.push_back({key, r});
  }
  std::vector<TNtxEntry> shuffled = expected;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  for (const TNtxEntry& e : shuffled) Insert(e.recNo, e.key);
  Finish();
  std::sort(expected.begin(), expected.end(),
            [](const TNtxEntry& a, const TNtxEntry& b) { return std::tie(a.key, a.recNo) < std::tie(b.key, b.recNo); });
  EXPECT_EQ(ReadNtxEntries(path_), expected);
}

TEST_F(NtxTree, LookupsMatchTheLeadingBytesOfTheKey) {
  Start(4);
  for (const auto& [r, k] : {std::pair{1u, "ABCD"}, {2u, "ABD "}, {3u, "B   "}, {4u, "ABCD"}})
    Insert(r, k);
  struct Case { std::string text; bool partial, soft; uint32_t expected; };
  for (const Case& c : {Case{"ABCD", false, false, 1}, Case{"ABC", false, false, 0},
                        Case{"ABC", true, false, 1}, Case{"ABD", true, false, 2},
                        Case{"ABCDXYZ", false, false, 1}, Case{"", true, false, 1},
                        Case{"AA", true, false, 0}, Case{"AA", true, true, 1},
                        Case{"AC", true, true, 3}, Case{"C", true, true, 0},
                        Case{"b", true, false, 0}})
    EXPECT_EQ(Seek(c.text, c.partial, c.soft), c.expected)
        << "'" << c.text << "' partial " << c.partial << " soft " << c.soft;
  EXPECT_EQ(Seek("ABCD", false, true, 2), 4u);  // from record 2 on among equal keys
}

// The key order written out plainly, for the expected answers: a against
// b byte by byte as unsigned values over at most length bytes, stopping
// after a NUL in b.
int PlainKeyOrder(const std::string& a, const std::string& b, size_t length, bool descending) {
  for (size_t i = 0; i < length && i < a.size() && i < b.size(); ++i) {
    const int d = int(static_cast<uint8_t>(a[i])) - int(static_cast<uint8_t>(b[i]));
    if (d != 0) return descending ? -d : d;
    if (b[i] == '\0') break;
  }
  return 0;
}

// Partial and exact lookups on a tree of several levels with many
// duplicates, some keys cut short by a NUL, in both directions, against the
// entries in index order: the answer is the first entry whose leading bytes
// match and whose record is accepted. The same for the tree built entry by
// entry and for the one written bottom-up, and whatever the order of the
// lookups: as drawn, or sorted either way in groups whose pages are
// prefetched first, as the claims check looks its claims up (each search
// then starts from the previous one's positions).
TEST_F(NtxTree, LookupsFindTheFirstAcceptedMatchInIndexOrder) {
  for (const bool descending : {false, true})
    for (const bool bottomUp : {false, true}) {
      Start(6);
      file_->Descending = descending;
      std::mt19937 rng(11);
      std::vector<TNtxEntry> entries;
      for (uint32_t r = 1; r <= 2000; ++r) {
        std::string key = fmt::format("{:03}", rng() % 300) + "ABC";
        if (r % 97 == 0) key[3] = '\0';
        entries.push_back({key, r});
        if (!bottomUp) Insert(r, key);
      }
      std::stable_sort(entries.begin(), entries.end(), [&](const TNtxEntry& a, const TNtxEntry& b) {
        const int d = PlainKeyOrder(a.key, b.key, 6, descending);
        return d != 0 ? d < 0 : a.recNo < b.recNo;
      });
      size_t next = 0;
      if (bottomUp)
        TNTXTreeWriter(*file_).Write(entries.size(), [&](uint32_t& recNo, const uint8_t*& key) {
          recNo = entries[next].recNo;
          key = reinterpret_cast<const uint8_t*>(entries[next++].key.data());
        });
      Finish();
      const auto accept = [](uint32_t r) { return r % 3 != 0; };
      std::vector<std::string> texts;
      std::vector<uint32_t> expected;
      for (int probe = 0; probe < 400; ++probe) {
        texts.push_back((fmt::format("{:03}", rng() % 310) + "ABC").substr(0, rng() % 7));
        expected.push_back(0);
        for (const TNtxEntry& e : entries)
          if (PlainKeyOrder(texts.back(), e.key, texts.back().size(), descending) == 0 && accept(e.recNo)) {
            expected.back() = e.recNo;
            break;
          }
      }
      std::vector<size_t> order(texts.size());
      std::iota(order.begin(), order.end(), size_t(0));
      const auto check = [&](const char* how, bool prefetch) {
        for (size_t at = 0; at < order.size(); ++at) {
          if (prefetch && at % 16 == 0) {
            std::vector<std::string_view> group;
            for (size_t g = at; g < std::min(order.size(), at + 16); ++g) group.push_back(texts[order[g]]);
            file_->PrefetchSearches(group);
          }
          const size_t i = order[at];
          EXPECT_EQ(Seek(texts[i], true, false, 0, accept), expected[i])
              << "'" << texts[i] << "' " << how << " " << descending << " " << bottomUp;
        }
      };
      check("as drawn", false);
      std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return texts[a] < texts[b]; });
      check("ascending", true);
      std::reverse(order.begin(), order.end());
      check("descending", true);
      file_.reset();
      stream_.Close();
    }
}

TEST_F(NtxTree, AnEmptyTreeFindsNothing) {
  Start(26);
  EXPECT_EQ(Seek("", true), 0u);
  EXPECT_EQ(Seek("", true, true), 0u);
  std::string key;
  uint32_t recNo = 0;
  EXPECT_FALSE(file_->FirstKey(key, recNo));
}

TEST_F(NtxTree, RefusedDuplicatesAreSkippedAcrossPages) {
  Start(26);
  for (uint32_t r = 1; r <= 200; ++r) Insert(r, r % 2 ? "SAME" : "OTHER");
  Finish();
  for (const uint32_t firstLive : {1u, 3u, 101u, 199u}) {
    const auto accept = [&](uint32_t r) { return r >= firstLive; };
    EXPECT_EQ(Seek("SAME", true, false, 0, accept), firstLive);
  }
  EXPECT_EQ(Seek("SAME", true, false, 0, [](uint32_t) { return false; }), 0u);
  std::string key;
  uint32_t recNo = 0;
  ASSERT_TRUE(file_->FirstKey(key, recNo));
  EXPECT_EQ(recNo, 2u);
}

TEST_F(NtxTree, LeavingUpdateModeAdvancesTheVersionOutsideABuild) {
  Start(26);
  Insert(1, "A");
  Finish();
  EXPECT_EQ(Word(ReadFileBytes(path_), 2), 1);  // a build keeps its version
  struct Case { uint16_t before, after; };
  for (const Case c : {Case{1, 2}, Case{65530, 65531}, Case{65531, 0}, Case{65535, 0}}) {
    header_.SetVersion(c.before);
    file_->EnterUpdateMode();
    file_->LeaveUpdateMode();
    EXPECT_EQ(Word(ReadFileBytes(path_), 2), c.after) << c.before;
  }
}

TEST_F(NtxTree, ExhaustedCacheRaisesTheGetNTXBufferMessage) {
  Start(26);
  for (uint32_t r = 1; r <= 27; ++r) Insert(r, Key(int(r)));
  Finish();
  TLimitIndexPages one{TLimitBuffersType::lbtLimited, 1, 1};
  file_->Cache().SetLimits(one, 0, 13);
  try {
    Seek(Key(1), true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "TNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers! Increase "
              "LimitPages property.");
  }
}

TEST_F(NtxTree, UnchangedBlocksAreReusedWithoutWriting) {
  Start(26);
  for (uint32_t r = 1; r <= 60; ++r) Insert(r, Key(int(r)));
  Finish();
  const std::string before = ReadFileBytes(path_);
  TLimitIndexPages two{TLimitBuffersType::lbtLimited, 2, 1};
  file_->Cache().SetLimits(two, 0, 13);
  file_->EnterUpdateMode();
  for (int round = 0; round < 3; ++round)
    for (uint32_t r = 1; r <= 60; r += 7) EXPECT_EQ(Seek(Key(int(r)), true), r);
  EXPECT_LE(file_->Cache().BlockCount(), 2u);
  EXPECT_EQ(ReadFileBytes(path_), before);
}

// Scattered insertions through a small cache, first in the build and then
// in update mode over the written file: blocks of several pages are then
// reused while only some of their pages were read, and written back with
// unread pages between changed ones.
TEST_F(NtxTree, InsertionsThroughASmallCacheKeepTheTreeWhole) {
  const TLimitIndexPages limits[] = {{TLimitBuffersType::lbtLimited, 6, 1},
                                     {TLimitBuffersType::lbtLimited, 6, 4},
                                     {TLimitBuffersType::lbtLimited, 8, 2}};
  for (const TLimitIndexPages& limit : limits) {
    Start(26, limit);
    std::vector<TNtxEntry> expected;
    const auto insert = [&](uint32_t r) {
      const std::string key = fmt::format("{:026}", (r * 7919) % 4001);
      expected.push_back({key, r});
      Insert(r, key);
    };
    for (uint32_t r = 1; r <= 3000; ++r) insert(r);
    Finish();
    TLimitIndexPages again = limit;
    file_->Cache().SetLimits(again, 0, 13);
    file_->EnterUpdateMode();
    for (uint32_t r = 3001; r <= 4000; ++r) insert(r);
    file_->LeaveUpdateMode();
    std::sort(expected.begin(), expected.end(),
              [](const TNtxEntry& a, const TNtxEntry& b) { return a.key < b.key; });
    EXPECT_EQ(ReadNtxEntries(path_), expected) << limit.LimitBuffers << " x " << limit.PagesPerBuffer;
    file_.reset();
    stream_.Close();
  }
}

// A build inserts each sorted batch through one ordered run, which starts
// an entry at the deepest page of the last path whose range holds it: the
// file must be byte for byte the one that inserting each entry from the
// root builds, with splits at every level, duplicate keys, both orders,
// batches of one and of many, and caches small enough that the locked path
// takes most of them.
TEST_F(NtxTree, OrderedRunsBuildTheFileThatSingleInsertionsBuild) {
  struct Case { int keySize; bool descending; size_t batch; TLimitIndexPages limits; };
  for (const Case& c : {Case{26, false, 1927, Unlimited()}, Case{8, false, 300, Unlimited()},
                        Case{8, true, 300, Unlimited()}, Case{26, false, 1, Unlimited()},
                        Case{26, false, 500, {TLimitBuffersType::lbtLimited, 7, 4}},
                        Case{4, true, 64, {TLimitBuffersType::lbtLimited, 9, 1}}}) {
    std::mt19937 rng(5);
    std::vector<TNtxEntry> entries;
    for (uint32_t r = 1; r <= 6000; ++r)
      entries.push_back({fmt::format("{:0{}}", rng() % 2500, c.keySize), r});
    std::string files[2];
    for (const bool ordered : {false, true}) {
      Start(c.keySize, c.limits);
      file_->Descending = c.descending;
      for (size_t from = 0; from < entries.size(); from += c.batch) {
        std::vector<TNtxEntry> batch(entries.begin() + std::ptrdiff_t(from),
                                     entries.begin() + std::ptrdiff_t(std::min(from + c.batch, entries.size())));
        std::sort(batch.begin(), batch.end(), [&](const TNtxEntry& a, const TNtxEntry& b) {
          const int d = CompareNTXKeys(reinterpret_cast<const uint8_t*>(a.key.data()),
                                       reinterpret_cast<const uint8_t*>(b.key.data()), c.keySize, c.descending);
          return d != 0 ? d < 0 : a.recNo < b.recNo;
        });
        TNTXFile::TOrderedInsertion run(*file_);
        for (const TNtxEntry& e : batch) {
          const auto* key = reinterpret_cast<const uint8_t*>(e.key.data());
          if (ordered)
            run.Insert(e.recNo, key);
          else
            file_->InsertKey(e.recNo, key);
        }
      }
      Finish();
      files[ordered] = ReadFileBytes(path_);
      file_.reset();
      stream_.Close();
    }
    EXPECT_GT(files[0].size(), 100u * 1024) << c.keySize;  // a tree of several levels
    EXPECT_TRUE(files[0] == files[1]) << c.keySize << " " << c.descending << " " << c.batch;
  }
}

// Pages of two items make a tree some ten levels deep. A split lets go of
// the page below it before its parent takes the promoted item, and the new
// root is made with no page locked, as when each entry descends from the
// root: a cache of ten three-page blocks is then enough for the build,
// entry by entry or in one ordered run.
TEST_F(NtxTree, SplitsInAnOrderedRunLockNoMorePagesThanADescent) {
  for (const bool ordered : {false, true}) {
    Start(330, {TLimitBuffersType::lbtLimited, 10, 3});
    std::vector<TNtxEntry> expected;
    {
      TNTXFile::TOrderedInsertion run(*file_);
      for (uint32_t r = 1; r <= 1500; ++r) {
        expected.push_back({fmt::format("{:0330}", r), r});
        const auto* key = reinterpret_cast<const uint8_t*>(expected.back().key.data());
        ASSERT_NO_THROW(ordered ? run.Insert(r, key) : file_->InsertKey(r, key)) << r;
      }
    }
    Finish();
    EXPECT_EQ(ReadNtxEntries(path_), expected) << ordered;
    file_.reset();
    stream_.Close();
  }
}

// The bottom-up writer for every count of entries around the capacities of
// one, two and three levels, with two, eight and twenty-six items a page:
// the entries come back in order from a balanced tree (ReadNtxEntries
// checks the depths and that pages are at least half full) of the least
// height, whose first page is at 1024 and whose root is the last.
TEST_F(NtxTree, SortedEntriesMakeABalancedTreeOfTheLeastHeight) {
  for (const int keySize : {330, 100, 26}) {
    const uint64_t m = uint64_t(TNTXGeometry::ForKeySize(keySize).maxItems);
    std::vector<uint64_t> counts;
    for (uint64_t n = 0; n <= 2 * m + 3; ++n) counts.push_back(n);
    for (const uint64_t capacity : {(m + 1) * (m + 1) - 1, (m + 1) * (m + 1) * (m + 1) - 1})
      for (uint64_t n = capacity - 2; n <= capacity + 2; ++n) counts.push_back(n);
    for (const uint64_t n : counts) {
      Start(keySize);
      std::vector<TNtxEntry> entries;
      for (uint32_t r = 1; r <= n; ++r) entries.push_back({fmt::format("{:0{}}", r * 3, keySize), r});
      size_t next = 0;
      TNTXTreeWriter(*file_).Write(n, [&](uint32_t& recNo, const uint8_t*& key) {
        recNo = entries[next].recNo;
        key = reinterpret_cast<const uint8_t*>(entries[next++].key.data());
      });
      Finish();
      const std::string b = ReadFileBytes(path_);
      EXPECT_EQ(ReadNtxEntries(path_), entries) << keySize << " " << n;
      EXPECT_EQ(DWord(b, 4), b.size() - 1024) << keySize << " " << n;
      int height = 0;
      for (uint64_t capacity = 0; capacity < n; capacity = (capacity + 1) * (m + 1) - 1) ++height;
      int depth = 0;
      for (uint32_t page = DWord(b, 4); page != 0; page = DWord(b, page + Word(b, page + 2))) ++depth;
      EXPECT_EQ(depth, std::max(height, 1)) << keySize << " " << n;
      file_.reset();
      stream_.Close();
    }
  }
}

TEST_F(NtxTree, AShortWriteNamesTheFile) {
  Start(26);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 8192;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string message;
  try {
    for (uint32_t r = 1; r <= 400; ++r) Insert(r, Key(int(r)));
    file_->LeaveUpdateMode();
  } catch (const Exception& e) {
    message = e.Message();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(message.find("Write error"), std::string::npos) << message;
  EXPECT_NE(message.find(path_), std::string::npos) << message;
}

// A file may not grow past its largest size, whichever path allocates its
// pages: the allocation that would pass it raises the too-large error naming
// the file, as a full disk's write error comes, and what was allocated until
// then is written below the limit, over none of the file's own pages. With
// the format's own 4 GiB, reached over a sparse file, a page offset would
// otherwise wrap round to the header. Keys of 26 bytes: 27 entries take a
// root and two leaves.
TEST_F(NtxTree, NoPageIsAllocatedPastTheLargestFileSize) {
  enum class TPath { Insertions, BottomUp, InsertionsNearTheFormatsLimit };
  struct TCase {
    TPath path;
    uint64_t maxFileSize;
    uint32_t entries;
    bool fits;
  };
  const TCase cases[] = {
      {TPath::Insertions, 4096, 27, true},
      {TPath::Insertions, 4095, 27, false},
      {TPath::Insertions, 4096, 40, true},
      {TPath::Insertions, 6144, 200, false},
      {TPath::BottomUp, 4096, 27, true},
      {TPath::BottomUp, 4095, 27, false},
      {TPath::BottomUp, 2048, 0, true},
      {TPath::BottomUp, 40960, 2000, false},
      {TPath::InsertionsNearTheFormatsLimit, kNTXMaxFileSize, 27 + 200, false},
  };
  for (const TCase& c : cases) {
    const std::string row = fmt::format("path {} limit {} entries {}", int(c.path), c.maxFileSize, c.entries);
    std::vector<TNtxEntry> entries;
    for (uint32_t r = 1; r <= c.entries; ++r) entries.push_back({Key(int(r)) + std::string(20, ' '), r});
    std::string header, message;
    TErrorContext context;
    {
      const TNtxMaxFileSize limit(c.maxFileSize);
      Start(26);
      header = HeaderPage();
      try {
        if (c.path == TPath::BottomUp) {
          size_t next = 0;
          TNTXTreeWriter(*file_).Write(entries.size(), [&](uint32_t& recNo, const uint8_t*& key) {
            recNo = entries[next].recNo;
            key = reinterpret_cast<const uint8_t*>(entries[next++].key.data());
          });
        }
        for (const TNtxEntry& e : entries) {
          if (c.path == TPath::BottomUp) break;
          if (c.path == TPath::InsertionsNearTheFormatsLimit && e.recNo == 28) {
            // Three pages below the limit: two more splits fit, the third not.
            Finish();
            header = HeaderPage();
            ASSERT_TRUE(stream_.Truncate(int64_t(kNTXMaxFileSize) - 2048)) << row;
            file_->EnterUpdateMode();
          }
          Insert(e.recNo, e.key);
        }
      } catch (const Exception& e) {
        message = e.Message();
        context = e.Context();
      }
      file_->Cache().WriteBackAll();  // as a build given up does
    }
    const int64_t size = stream_.Size();
    EXPECT_LE(uint64_t(size), c.maxFileSize) << row;
    EXPECT_EQ(HeaderPage(), header) << row;
    if (c.fits) {
      EXPECT_EQ(message, "") << row;
      Finish();
      EXPECT_EQ(ReadNtxEntries(path_), entries) << row;
    } else {
      EXPECT_EQ(message, "\xcdndice grande demais (o formato NTX n\xe3o passa de 4 GiB): \"" + path_ + "\"")
          << row;
      EXPECT_EQ(ContextText(context), "Erro no arquivo \"" + path_ + "\": arquivo grande demais.") << row;
      if (c.path == TPath::InsertionsNearTheFormatsLimit) {
        EXPECT_EQ(uint64_t(size), kNTXMaxFileSize) << row;
      }
    }
    file_.reset();
    stream_.Close();
  }
}

TEST_F(NtxTree, APageMissingFromTheFileNamesTheFile) {
  Start(26);
  for (uint32_t r = 1; r <= 27; ++r) Insert(r, Key(int(r)));
  Finish();
  ASSERT_TRUE(stream_.Truncate(2048));
  try {
    Seek(Key(1), true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(path_), std::string::npos) << e.Message();
  }
}

// Another process cutting a mapped index short, at each step of its life:
// the pages lost must give the cache's error naming the file, never SIGBUS,
// and a lookup never answers from the zeros that replace them.
TEST_F(NtxTree, AMappedFileCutShortGivesTheCachesErrorNeverAFault) {
  enum class TCut { WhileInserting, BeforeWritingBack, BeforeLookups };
  struct TCase {
    TCut when;
    int64_t size;  // the file's size after the cut
    TLimitIndexPages limits;
  };
  const TLimitIndexPages limited{TLimitBuffersType::lbtLimited, 8, 4};
  const TCase cases[] = {
      {TCut::WhileInserting, 0, Unlimited()},
      {TCut::WhileInserting, 4096, Unlimited()},
      {TCut::WhileInserting, 0, limited},
      {TCut::BeforeWritingBack, 2048, Unlimited()},
      {TCut::BeforeWritingBack, 0, limited},
      {TCut::BeforeLookups, 0, Unlimited()},
      {TCut::BeforeLookups, 3072, Unlimited()},
  };
  for (const TCase& c : cases) {
    const std::string row = fmt::format("cut {} to {}", int(c.when), c.size);
    Start(26, c.limits, true);
    // Through a descriptor of its own, as another process would.
    const auto cut = [&] { ASSERT_EQ(::truncate(path_.c_str(), c.size), 0) << row; };
    std::string message;
    try {
      for (uint32_t r = 1; r <= 400; ++r) {
        if (r == 200 && c.when == TCut::WhileInserting) cut();
        Insert(r, Key(int(r * 7919 % 400)));
      }
      if (c.when == TCut::BeforeWritingBack) cut();
      Finish();
      if (c.when == TCut::BeforeLookups) cut();
      for (int i = 0; i < 400; ++i) EXPECT_NE(Seek(Key(i), true), 0u) << row << " key " << i;
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message.rfind("TNTX", 0), 0u) << row << ": " << message;
    EXPECT_NE(message.find(" \"" + path_ + "\""), std::string::npos) << row << ": " << message;
    file_.reset();
    stream_.Close();
  }
}

// Child pointers that another process or a hostile file points where no
// page of the tree is, and item counts or slot offsets that lead outside a
// page: every descent and walk gives the cache's error naming the file,
// never a stack overflow, an endless loop or a read outside a page. The
// tree is a root over two leaves of 13 items (26 at most, 34-byte slots);
// the first child of a page, or the left leaf's count or first slot offset,
// is changed in the file itself.
TEST_F(NtxTree, DamagedTreesGiveTheReadError) {
  enum class TAt { RootsFirstChild, LeftLeafsFirstChild, HeaderRoot, LeftLeafsCount, LeftLeafsFirstSlot };
  enum class TTo { Root, Offset };
  struct TCase {
    const char* name;
    TAt at;
    TTo to;
    uint32_t offset;
    const char* error;
  };
  const char* const readError = "TNTXBuffers.GetNTXBuffer: Read error in";
  const TCase cases[] = {
      {"self-cycle", TAt::RootsFirstChild, TTo::Root, 0, readError},
      {"two-page cycle", TAt::LeftLeafsFirstChild, TTo::Root, 0, readError},
      {"child at the header page", TAt::RootsFirstChild, TTo::Offset, 512, readError},
      {"child off a page boundary", TAt::RootsFirstChild, TTo::Offset, 3 * 1024 + 100, readError},
      {"root at the header page", TAt::HeaderRoot, TTo::Offset, 0, readError},
      {"child past the end", TAt::RootsFirstChild, TTo::Offset, 1000 * 1024,
       "TNTXBuffers.GetNTXBuffer: Page beyond the end of"},
      {"count one above the maximum", TAt::LeftLeafsCount, TTo::Offset, 27, readError},
      {"count 65535", TAt::LeftLeafsCount, TTo::Offset, 65535, readError},
      {"slot past the page", TAt::LeftLeafsFirstSlot, TTo::Offset, 1024, readError},
      {"slot straddling the page end", TAt::LeftLeafsFirstSlot, TTo::Offset, 1024 - 34 + 1, readError},
      {"slot offset 65535", TAt::LeftLeafsFirstSlot, TTo::Offset, 65535, readError},
  };
  const auto refuseAll = [](uint32_t) { return false; };
  const std::pair<const char*, std::function<void()>> walks[] = {
      {"seek", [&] { Seek(Key(1), true); }},
      {"walk of the whole tree", [&] { Seek("", true, true, 0, refuseAll); }},
      {"seek from a record", [&] { Seek(Key(1), true, false, 1); }},
      {"first key",
       [&] {
         std::string key;
         uint32_t recNo = 0;
         file_->FirstKey(key, recNo);
       }},
      {"prefetched seek",
       [&] {
         const std::string text = Key(1);
         file_->PrefetchSearches({text});
         Seek(text, true);
       }},
      {"insertion",
       [&] {
         file_->EnterUpdateMode();
         Insert(99, Key(0));
       }},
  };
  for (const bool mapped : {false, true})
    for (const TCase& c : cases)
      for (const auto& [walk, run] : walks) {
        const std::string row = fmt::format("{}, {}, mapped {}", c.name, walk, mapped);
        Start(26, Unlimited(), mapped);
        for (uint32_t r = 1; r <= 27; ++r) Insert(r, Key(int(r)));
        Finish();
        // Through a descriptor of its own, as another process would.
        const int fd = ::open(path_.c_str(), O_RDWR);
        ASSERT_GE(fd, 0) << row;
        const auto read32 = [&](uint32_t at) {
          uint8_t b[4] = {};
          EXPECT_EQ(::pread(fd, b, 4, at), 4) << row;
          return ReadLE32(b);
        };
        // The child of a page's first item: its slot's offset is the page's
        // first entry of the offset array.
        const auto firstChildAt = [&](uint32_t page) {
          uint8_t b[2] = {};
          EXPECT_EQ(::pread(fd, b, 2, page + 2), 2) << row;
          return page + ReadLE16(b);
        };
        const uint32_t root = header_.Root();
        const uint32_t leftLeaf = read32(firstChildAt(root));
        const uint32_t at = c.at == TAt::HeaderRoot            ? 4
                            : c.at == TAt::RootsFirstChild      ? firstChildAt(root)
                            : c.at == TAt::LeftLeafsFirstChild  ? firstChildAt(leftLeaf)
                            : c.at == TAt::LeftLeafsCount       ? leftLeaf
                                                                : leftLeaf + 2;
        // Counts and slot offsets are 16-bit, child offsets 32-bit.
        const bool word = c.at == TAt::LeftLeafsCount || c.at == TAt::LeftLeafsFirstSlot;
        uint8_t value[4];
        WriteLE32(value, c.to == TTo::Root ? root : c.offset);
        if (word) WriteLE16(value, uint16_t(c.offset));
        const size_t size = word ? 2 : 4;
        ASSERT_EQ(::pwrite(fd, value, size, at), ssize_t(size)) << row;
        ::close(fd);
        if (c.at == TAt::HeaderRoot) header_.SetRoot(c.offset);  // an insertion reads no header
        try {
          run();
          ADD_FAILURE() << row << ": no error";
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), fmt::format("{} \"{}\"", c.error, path_)) << row;
          EXPECT_EQ(e.Context().file, path_) << row;
        }
        file_.reset();
        stream_.Close();
      }
}

}  // namespace
}  // namespace kvr::test
