// Searchers of an index on threads of their own: the keys, answers and
// errors of the table's PrepareKeySearch and FindKey, whatever the order
// and the threads; the look-ups they leave to the table's thread; and the
// tables whose index they cannot search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "table/ntx/NTXSearcher.h"
#include "tests/ntx/NtxFixture.h"

namespace kvr::test {
namespace {

std::string Key(const std::string& apolice, const std::string& item) {
  return fmt::format("{:<20}{:<6}", apolice, item);
}

// What a look-up gives: its record (0: none), or its error's text.
std::string Outcome(const std::function<std::optional<uint32_t>()>& lookUp) {
  try {
    const std::optional<uint32_t> found = lookUp();
    return found ? std::to_string(*found) : "left to the table's thread";
  } catch (const Exception& e) {
    return e.Message();
  }
}

class NtxSearcher : public TNtxTest {
 protected:
  std::string FindKey(TDBFNTX& t, const std::string& value) {
    return Outcome([&] { return t.FindKey({TValue::FromString(value)}); });
  }
  // Each value's outcome through searcher, looked up in prefetched groups
  // of sixteen, in the order given.
  static std::vector<std::string> Search(TNTXSearcher& searcher, const std::vector<std::string>& values) {
    std::vector<TDBFNTX::TKeySearch> searches;
    for (const std::string& v : values) searches.push_back(searcher.Prepare({TValue::FromString(v)}));
    std::vector<std::string> outcomes;
    for (size_t i = 0; i < searches.size(); ++i) {
      if (i % 16 == 0) {
        std::vector<const TDBFNTX::TKeySearch*> group;
        for (size_t g = i; g < std::min(searches.size(), i + 16); ++g) group.push_back(&searches[g]);
        searcher.Prefetch(group);
      }
      outcomes.push_back(Outcome([&] { return searcher.Find(searches[i]); }));
    }
    return outcomes;
  }
  // The bytes at `at` of the index file, written through a descriptor of
  // its own, as another process would.
  void Overwrite(uint32_t at, uint32_t value) {
    const int fd = ::open(dir_.Path("apolice.ntx").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    uint8_t bytes[4];
    WriteLE32(bytes, value);
    EXPECT_EQ(::pwrite(fd, bytes, 4, at), 4);
    ::close(fd);
  }
};

TEST_F(NtxSearcher, SearchersOnThreadsAnswerAsFindKey) {
  std::vector<TRisk> risks;
  std::mt19937 rng(11);
  for (int i = 0; i < 6000; ++i)
    risks.push_back({fmt::format("{:010}", rng() % 4000), fmt::format("{}", rng() % 3), i % 7 == 0});
  auto t = Open(RisksFile(risks));
  Build(*t);
  // Whole keys, the policy alone and its first digits (prefixes), keys
  // of deleted risks only, and keys in no risk.
  std::vector<std::string> values = {"", "0", "zzz"};
  for (int i = 0; i < 1500; ++i) {
    const TRisk& r = risks[rng() % risks.size()];
    values.push_back(Key(r.apolice, r.item));
    values.push_back(i % 3 == 0 ? r.apolice : r.apolice.substr(0, 7));
    values.push_back(Key(fmt::format("{:010}", 4000 + rng() % 100), "1"));
  }
  std::vector<std::string> expected;
  for (const std::string& v : values) expected.push_back(FindKey(*t, v));
  ASSERT_NE(std::count(expected.begin(), expected.end(), "0"), 0);
  constexpr int kThreads = 4;
  std::vector<std::unique_ptr<TNTXSearcher>> searchers;
  for (int k = 0; k < kThreads; ++k) ASSERT_TRUE(searchers.emplace_back(TNTXSearcher::Of(*t)));
  std::vector<std::vector<std::string>> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([&, k] {
      // Each thread in an order of its own: the values turned by k.
      std::vector<std::string> turned = values;
      std::rotate(turned.begin(), turned.begin() + k * 997, turned.end());
      outcomes[k] = Search(*searchers[k], turned);
      std::rotate(outcomes[k].begin(), outcomes[k].end() - k * 997, outcomes[k].end());
    });
  for (std::thread& thread : threads) thread.join();
  for (int k = 0; k < kThreads; ++k) EXPECT_EQ(outcomes[k], expected) << "thread " << k;
}

// A child pointer off a page boundary and a record number past the table,
// written by another process, and the file cut short under its mapping.
TEST_F(NtxSearcher, ErrorsAreFindKeysAndALookUpNeedingARecordIsLeft) {
  enum class TDamage { BadChild, RecordPastTheTable, CutShort };
  struct TCase {
    const char* what;
    TDamage damage;
    const char* searcherGives;  // nullptr: what FindKey gives
  };
  const TCase cases[] = {
      {"a bad child", TDamage::BadChild, nullptr},
      {"a record past the table", TDamage::RecordPastTheTable, "left to the table's thread"},
      {"cut short", TDamage::CutShort, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TRisk> risks;
    for (int i = 0; i < 400; ++i) risks.push_back({fmt::format("{:06}", i * 7919 % 400), "1"});
    auto t = Open(RisksFile(risks));
    Build(*t);
    auto searcher = TNTXSearcher::Of(*t);
    ASSERT_TRUE(searcher);
    // The root's first item: its child, its record and its key.
    const std::string bytes = ReadFileBytes(dir_.Path("apolice.ntx"));
    const uint32_t root = DWord(bytes, 4);
    const uint32_t slot = root + Word(bytes, root + 2);
    const std::string rootKey = bytes.substr(slot + 8, 26);
    if (c.damage == TDamage::BadChild) Overwrite(slot, root + 100);
    if (c.damage == TDamage::RecordPastTheTable) Overwrite(slot + 4, 90000);
    if (c.damage == TDamage::CutShort) {
      EXPECT_EQ(::truncate(dir_.Path("apolice.ntx").c_str(), 1024), 0);
    }
    const std::string searched = c.damage == TDamage::BadChild ? Key("000000", "1") : rootKey;
    const std::string expected = FindKey(*t, searched);
    EXPECT_EQ(expected.rfind(c.damage == TDamage::RecordPastTheTable ? "0" : "TNTX", 0), 0u) << expected;
    const TDBFNTX::TKeySearch search = searcher->Prepare({TValue::FromString(searched)});
    EXPECT_EQ(Outcome([&] { return searcher->Find(search); }), c.searcherGives ? c.searcherGives : expected);
    EXPECT_EQ(searcher->PagesLost(), c.damage == TDamage::CutShort);
    t->Indexes().Delete(0);
    t->DBFIndexDefs().Delete(0);
    t->Close();
  }
}

// A table that lets others write, and a table without an active index.
TEST_F(NtxSearcher, NoSearcherWhereThePagesCannotBeShared) {
  std::ofstream(dir_.Path("riscos.dbf"), std::ios::binary) << RisksFile({{"1", "1"}, {"2", "1"}});
  TDBFNTX shared("tbRiscos");
  shared.DBFFileName = dir_.Path("riscos.dbf");
  shared.AccessMode.SetAccessMode(64);
  shared.Open();
  EXPECT_FALSE(TNTXSearcher::Of(shared));
  Build(shared);
  EXPECT_EQ(FindKey(shared, "1"), "1");
  EXPECT_FALSE(TNTXSearcher::Of(shared));
  shared.Close();
  auto exclusive = Open(RisksFile({{"1", "1"}}), "outros.dbf");
  EXPECT_FALSE(TNTXSearcher::Of(*exclusive));
}

}  // namespace
}  // namespace kvr::test
