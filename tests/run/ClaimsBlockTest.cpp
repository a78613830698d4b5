// A block of claims processed by a worker and settled on the run's thread
// lists what the block looked up on one thread lists, also when another
// process damaged the index: the first entry naming a record past the risks
// table (the look-up the worker leaves to the run's thread, which finds the
// policy's second risk) and the file cut short under its mapping (the
// look-ups done again there, each failing).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "run/ClaimsBlock.h"
#include "table/ntx/NTXSearcher.h"
#include "tests/ntx/NtxFixture.h"
#include "tests/support/DbfBuilder.h"

namespace kvr::test {
namespace {

enum class TDamage { None, RecordPastTheTable, CutShort };

class ClaimsBlock : public TNtxTest {
 protected:
  // The block's log lines, after its error when it ends with one.
  std::string ListOnce(TDamage damage, bool worker) {
    std::vector<TRisk> risks;
    for (int i = 0; i < 600; ++i) risks.push_back({fmt::format("{:06}", i * 7919 % 300), "1", i % 9 == 0 && i < 300});
    auto table = Open(RisksFile(risks));
    Build(*table);
    const std::string index = dir_.Path("apolice.ntx");
    // The first entry, of the first leaf: its policy is claimed, its record
    // damaged.
    const std::string bytes = ReadFileBytes(index);
    uint32_t slot = DWord(bytes, 4) + Word(bytes, DWord(bytes, 4) + 2);
    while (const uint32_t child = DWord(bytes, slot)) slot = child + Word(bytes, child + 2);
    firstPolicy_ = bytes.substr(slot + 8, 6);
    if (damage == TDamage::RecordPastTheTable) {
      std::fstream file(index, std::ios::in | std::ios::out | std::ios::binary);
      uint8_t recNo[4];
      WriteLE32(recNo, 90000);
      file.seekp(slot + 4).write(reinterpret_cast<const char*>(recNo), 4);
    }
    if (damage == TDamage::CutShort) {
      EXPECT_EQ(::truncate(index.c_str(), 1024), 0);
    }
    TDbfBuilder b;
    b.Field("TIPO", 'N', 1).Field("CLASSE", 'C', 2).Field("APOLICE", 'C', 20).Field("ENDOSSO", 'C', 10);
    b.Field("ITEM", 'C', 6).Field("COBERTURA", 'C', 3).Field("UF", 'C', 2);
    for (int i = 0; i < 200; ++i)
      b.Record({"1", "01",  i == 50 ? firstPolicy_ : fmt::format("{:06}", i * 31 % 400), "0", "1", "010", "SP"});
    std::ofstream(dir_.Path("sinistros.dbf"), std::ios::binary) << b.Bytes();
    TDBFNTX claims("tbSinistros");
    claims.DBFFileName = dir_.Path("sinistros.dbf");
    claims.AccessMode.SetAccessMode(16);
    claims.SetDeleted = true;
    claims.Open();
    TClaimKeyFields keyFields;
    TClaimsBlock block(*table, claims, keyFields, 0);
    TResultLog log;
    TMissingClaims missing(log, nullptr, claims, "sinistros.dbf");
    std::string out;
    try {
      if (worker) {
        block.FillRecords();
        const auto searcher = TNTXSearcher::Of(*table);
        const auto line = TClaimLine::FindIfPresent(claims);
        block.Process(*searcher, &*line);
        block.Settle(searcher->PagesLost());
      } else {
        block.Fill();
        block.LookUp();
      }
      block.ListMissing(missing);
    } catch (const Exception& e) {
      out = "error " + e.Message() + "\n";
    }
    for (const std::string& line : log.Lines()) out += line + "\n";
    return out;
  }

  std::string firstPolicy_;  // of the entry damaged
};

TEST_F(ClaimsBlock, AWorkersBlockListsWhatOneThreadLists) {
  for (const TDamage damage : {TDamage::None, TDamage::RecordPastTheTable, TDamage::CutShort}) {
    SCOPED_TRACE(int(damage));
    const std::string alone = ListOnce(damage, false);
    EXPECT_EQ(alone.rfind("error ", 0) == 0, damage == TDamage::CutShort) << alone.substr(0, 200);
    EXPECT_EQ(ListOnce(damage, true), alone);
    EXPECT_EQ(alone.find("01     " + firstPolicy_), std::string::npos) << alone.substr(0, 200);
  }
}

}  // namespace
}  // namespace kvr::test
